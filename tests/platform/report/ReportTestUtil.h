#pragma once
// Helpers of the report tests: reading back PDF files with the tools users'
// systems have (pdftotext, pdftoppm, zbarimg).
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace reporttest {

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF file, pages separated by form feeds.
inline QString pdfText(const QString &pdf, bool layout = true)
{
    QStringList args;
    if (layout)
        args << "-layout";
    args << pdf << "-";
    return run("pdftotext", args);
}

inline QStringList pdfPages(const QString &pdf)
{
    QStringList pages = pdfText(pdf).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Barcodes zbarimg reads on the first page rasterised at 300 dpi: "EAN-13:..." lines.
inline QStringList decodeBarcodes(const QString &pdf, const QString &workDir)
{
    const QString prefix = workDir + "/page";
    run("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", pdf, prefix});
    const QStringList images = QDir(workDir).entryList({"page*.png"}, QDir::Files, QDir::Name);
    if (images.isEmpty()) {
        ADD_FAILURE() << "pdftoppm wrote no image";
        return {};
    }
    int code = 0;
    const QString out = run("zbarimg", {"-q", workDir + "/" + images.first()}, &code);
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

} // namespace reporttest
