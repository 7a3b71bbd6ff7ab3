#pragma once
// Renders what a listing dialog would preview or print into a PDF, and reads
// the PDF's text back with pdftotext.
#include "shell/dlg_Report.h"

#include <QProcess>
#include <QString>

class PdfCapture : public ReportOutput {
public:
    explicit PdfCapture(QString path) : m_path(std::move(path)) { install(this); }
    ~PdfCapture() override { install(nullptr); }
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
    QString text() const
    {
        QProcess p;
        p.start("pdftotext", {"-layout", m_path, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    int previews = 0, prints = 0;

private:
    QString m_path;
};
