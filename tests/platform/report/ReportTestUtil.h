#pragma once
// Helpers of the report tests: reading back PDF files with the tools users'
// systems have (pdftotext, pdftoppm, zbarimg, pdfinfo), and a print dialog
// answered by the test.
#include "platform/report/Report.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <memory>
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

// Runs act on the dialog of type T as soon as it waits modally for the user,
// then closes it if act left it open, so that a failed check cannot leave
// the test waiting. When no such dialog waits within ten seconds, missing
// runs (by default it fails the test) and a T shown without being modal is
// closed.
template <class T>
void onModal(std::function<void(T *)> act,
             std::function<void()> missing = [] { ADD_FAILURE() << "no modal dialog appeared"; })
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, missing, ticks] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w && ++*ticks < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (w) {
            act(w);
            if (w->isVisible())
                w->reject();
            return;
        }
        missing();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(top); d && d->isVisible())
                d->reject();
    });
    timer->start();
}

// The page size line of pdfinfo: "Page size: 841.89 x 595.28 pts (A4)".
inline QString pdfPageSize(const QString &pdf)
{
    for (const QString &line : run("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Page size:"))
            return line.mid(10).trimmed();
    return QString();
}

// Answers the print dialog as a user would: prints to the PDF file `file`
// (the pages from..to when set, `copies` times) or, with no file, cancels.
// Records what the dialog was offered.
class ScriptedPrintChooser : public report::PrintChooser {
public:
    ScriptedPrintChooser() { install(this); }
    ~ScriptedPrintChooser() override { install(nullptr); }
    bool choose(QPrinter &printer, int pageCount, QWidget *) override
    {
        ++calls;
        offeredPrinter = printer.outputFileName().isEmpty() ? printer.printerName() : QString();
        offeredFile = printer.outputFileName();
        offeredPages = pageCount;
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setCopyCount(copies);
        return true;
    }
    QString file;
    int from = 0, to = 0, copies = 1;
    QString offeredPrinter, offeredFile;
    int offeredPages = 0, calls = 0;
};

} // namespace reporttest
