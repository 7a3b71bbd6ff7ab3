#pragma once
// What the master listing tests share: an output that renders what a listing
// dialog would preview or print into a PDF, and the PDF's text as pdftotext
// reads it (layout kept).
#include "shell/dlg_Report.h"

#include <QDir>
#include <QProcess>
#include <QString>

class PdfOutput : public ReportOutput {
public:
    explicit PdfOutput(QString path) : m_path(std::move(path)) { install(this); }
    ~PdfOutput() override { install(nullptr); }
    void preview(report::Report &report, QWidget *) override
    {
        report.renderPdf(m_path);
        ++previews;
    }
    bool print(report::Report &report) override
    {
        report.renderPdf(m_path);
        ++prints;
        return true;
    }
    int previews = 0, prints = 0;

private:
    QString m_path;
};

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The templates shipped beside the program.
inline QString shippedFolder()
{
    return QDir(DRAVLIN_SCHEMA_DIR "/../reports/Listing").absolutePath();
}
