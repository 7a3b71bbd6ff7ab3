#pragma once
// What the master listing tests share: an output that renders what a listing
// dialog would preview or print into a PDF, and the PDF's text as pdftotext
// reads it (layout kept).
#include "shell/dlg_Report.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QDir>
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
    // The text of the last rendered PDF, laid out as on the page.
    QString text() const { return reporttest::pdfText(m_path); }
    int previews = 0, prints = 0;

private:
    QString m_path;
};

inline QString pdfText(const QString &pdf)
{
    return reporttest::pdfText(pdf);
}

// The templates shipped beside the program.
inline QString shippedFolder()
{
    return QDir(DRAVLIN_SCHEMA_DIR "/../reports/Listing").absolutePath();
}
