#pragma once
// Listings rendered to a PDF instead of the preview or the printer, and read
// back as text with pdftotext, as a user's PDF reader would show them.
#include "shell/dlg_Report.h"

#include <QProcess>

class PdfListing : public ReportOutput {
public:
    explicit PdfListing(QString path) : m_path(std::move(path)) { install(this); }
    ~PdfListing() override { install(nullptr); }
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
