// The files a clerk may pick by mistake, or that come damaged or far larger
// than they look, through the imports that read them: the migration import
// (its read of a workbook or text, and its run against the application
// database with every row refused) and the handheld text reader. Each import
// runs once in a child process of its own (this program again), so that its
// peak resident memory is what the import needs; the figures are the child's
// peak, the size of what the import keeps (its lines' or codes' texts) and
// its message.
//
//   bad_files_bench                       all the files (made once, a few minutes)
//   bad_files_bench --child <kind> <path> one import (kind: read, migrate, handheld)
#include "BenchEnv.h"
#include "ChildReport.h"
#include "pricetools/PluExcel.h"
#include "platform/files/XlsxWriter.h"
#include "stocktake/ZebexDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// ---- the child: one import, its peak and what it keeps --------------------------------------

// The process's own peak (VmHWM): unlike the peak getrusage gives, it does
// not carry the parent's size across the start of the child.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

qint64 keptBytes(const std::vector<sheetfiles::InputLine> &lines)
{
    qint64 bytes = 0;
    for (const sheetfiles::InputLine &l : lines)
        bytes += 2 * l.text.size() + 4 * qint64(l.ends.size());
    return bytes;
}

// Prints the peak in KB, the kept bytes, then the message (one line).
int child(const QString &kind, const QString &path)
{
    qint64 kept = 0;
    QString message;
    try {
        if (kind == "read") {
            const std::vector<sheetfiles::InputLine> lines = pluexcel::ReadFile(path);
            kept = keptBytes(lines);
            message = QStringLiteral("read: %1 lines").arg(lines.size());
        } else if (kind == "migrate") {
            // the wizard's run: the file read, every row sent to the table
            // its name gives, the report kept
            testsupport::TestEnv env;
            const db::Database app = env.db("POSAPP");
            const long openedKb = peakKb();
            const std::vector<sheetfiles::InputLine> lines = pluexcel::ReadFile(path);
            kept = keptBytes(lines);
            const long readKb = peakKb();
            const pluexcel::ImportResult r = pluexcel::ImportLines(app, pluexcel::TableOfFile(path), lines);
            qint64 report = 0;
            for (const QString &s : r.statementLog + r.rejectList)
                report += 2 * s.size();
            kept += report;
            message = QStringLiteral("database open: peak %6 MB, file read: peak %7 MB; "
                                     "imported: %1 normal, %2 rejects, log of %3 lines, report %4 MB%5")
                          .arg(r.normal)
                          .arg(r.rejects)
                          .arg(r.statementLog.size())
                          .arg(double(report) / (1024 * 1024), 0, 'f', 1)
                          .arg(r.failure.isEmpty() ? QString() : "; " + r.failure)
                          .arg(openedKb / 1024)
                          .arg(readKb / 1024);
        } else if (kind == "handheld") {
            const QVector<stocktake::ScannedCode> codes = stocktake::ReadZebexText(path);
            for (const stocktake::ScannedCode &c : codes)
                kept += 2 * c.code.size() + qint64(sizeof(stocktake::ScannedCode));
            message = QStringLiteral("read: %1 codes").arg(codes.size());
        } else {
            return 1;
        }
    } catch (const std::exception &e) {
        message = "refused: " + QString::fromUtf8(e.what());
    }
    std::printf("%ld\n%lld\n%s\n", peakKb(), (long long)kept,
                message.simplified().toUtf8().constData());
    return 0;
}

// ---- the parent: the files, and each import run in its child --------------------------------

// A workbook made by the workbook test helper (a styles part of the size asked).
QString stylesBook(const QString &name, int formats, int formatLength, qint64 cellStyles)
{
    const QString path = bench::env().path(name);
    if (!QFile::exists(path)) {
        QProcess p;
        p.start(QStringLiteral(WORKBOOK_CHILD), {"styles", path, QString::number(formats),
                                                 QString::number(formatLength), QString::number(cellStyles)});
        p.waitForFinished(-1);
    }
    return path;
}

// A workbook of numbers inside every limit: a heading row, then rows x columns.
QString numbersBook(int rows, int columns)
{
    const QString path = bench::env().path("MAS_BRAND_NUMBERS.xlsx");
    if (QFile::exists(path))
        return path;
    files::XlsxWriter w(path);
    w.addSheet("Sheet1");
    w.writeText(0, 0, "M_CODE");
    w.writeText(0, 1, "M_DESC");
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            w.writeNumber(r, c, double((r * 31 + c * 7) % 100000));
    w.close();
    return path;
}

QString randomText(QRandomGenerator &random, int length)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        s[i] = QLatin1Char(letters[random.bounded(62)]);
    return s;
}

// A large workbook of texts that do not compress (each row's description of
// the length given; with `sameDescriptions` one of a hundred, held once),
// every row's code too long for the brand table: every row is refused by
// the database.
QString refusedBook(const QString &folder, int rows, int descriptionLength, bool sameDescriptions = false)
{
    QDir().mkpath(bench::env().path(folder));
    const QString path = bench::env().path(folder + "/MAS_BRAND.xlsx");
    if (QFile::exists(path))
        return path;
    QRandomGenerator random(92);
    files::XlsxWriter w(path);
    w.addSheet("Sheet1");
    w.writeText(0, 0, "M_CODE");
    w.writeText(0, 1, "M_DESC");
    QStringList descriptions;
    for (int n = 0; n < 100; ++n)
        descriptions << randomText(random, descriptionLength);
    for (int r = 1; r <= rows; ++r) {
        w.writeText(r, 0, randomText(random, 12));
        w.writeText(r, 1, sameDescriptions ? descriptions[r % 100] : randomText(random, descriptionLength));
    }
    w.close();
    return path;
}

// A handheld text of `lines` lines "code,quantity" over 10,000 codes.
QString handheldText(int lines)
{
    const QString path = bench::env().path("S01-DT-20241203-090507.TXT");
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 0; i < lines; ++i) {
        block += "A" + QByteArray::number(100000 + i % 10000) + "," + QByteArray::number(i % 9 + 1) + "\r\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return path;
}

QString utf16Csv()
{
    return bench::writeUtf16File(bench::env().path("MAS_BRAND_UNICODE.csv"), QStringLiteral("M_CODE,M_DESC\r\nB01,Shoes\r\n"));
}

// Runs the import in its child and reports the peak and what it keeps.
void runChild(benchmark::State &state, const QString &kind, const QString &path)
{
    const double fileMb = double(QFileInfo(path).size()) / (1024 * 1024);
    for (auto _ : state) {
        const auto report = bench::childReport(kind, path, 3);
        if (!report) {
            state.SkipWithError("the child did not report");
            return;
        }
        const QList<QByteArray> &out = *report;
        const double peakMb = out[0].toDouble() / 1024;
        const double keptMb = out[1].toDouble() / (1024 * 1024);
        state.counters["peak_MB"] = peakMb;
        state.counters["kept_MB"] = keptMb;
        state.counters["file_MB"] = fileMb;
        std::fprintf(stderr, "%-28s %-9s file %7.2f MB  peak %6.1f MB  kept %6.1f MB  %s\n",
                     qPrintable(QFileInfo(path).fileName()), qPrintable(kind), fileMb, peakMb, keptMb,
                     out[2].left(400).constData());
    }
}

void BM_StylesOfLongFormats(benchmark::State &state)
{
    // 240 number formats of a million characters each
    runChild(state, "read", stylesBook("MAS_BRAND_FORMATS.xlsx", 240, 1000000, 1));
}
BENCHMARK(BM_StylesOfLongFormats)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StylesOfManyCellStyles(benchmark::State &state)
{
    runChild(state, "read", stylesBook("MAS_BRAND_STYLES.xlsx", 1, 8, 14000000));
}
BENCHMARK(BM_StylesOfManyCellStyles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NumbersInsideTheLimits(benchmark::State &state)
{
    runChild(state, "read", numbersBook(bench::setting("BAD_FILES_NUMBER_ROWS", 250000), 10));
}
BENCHMARK(BM_NumbersInsideTheLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

// 50 MB of rows whose texts are more than a read may hold
void BM_EveryRowRefusedLarge(benchmark::State &state)
{
    runChild(state, "migrate", refusedBook("large", bench::setting("BAD_FILES_REFUSED_ROWS", 326378), 180));
}
BENCHMARK(BM_EveryRowRefusedLarge)->Unit(benchmark::kMillisecond)->Iterations(1);

// as many rows of codes and descriptions a workbook holds once each: read,
// and every row refused by the database
void BM_EveryRowRefusedImport(benchmark::State &state)
{
    runChild(state, "migrate", refusedBook("short", bench::setting("BAD_FILES_REFUSED_ROWS", 326378), 40, true));
}
BENCHMARK(BM_EveryRowRefusedImport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HandheldText(benchmark::State &state)
{
    runChild(state, "handheld", handheldText(bench::setting("BAD_FILES_HANDHELD_LINES", 4500000)));
}
BENCHMARK(BM_HandheldText)->Unit(benchmark::kMillisecond)->Iterations(1);

// refused at once: the peak is what the migration import's process needs
// with its database open and no file read
void BM_Utf16Text(benchmark::State &state)
{
    runChild(state, "migrate", utf16Csv());
}
BENCHMARK(BM_Utf16Text)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
