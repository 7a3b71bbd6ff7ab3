// Each text reader of the program on a 50 MB file, in a child process of
// its own (this program again) so that its peak resident memory is the
// reader's: the document windows' comma reader (Excel In, the batch return,
// the receiving and order imports), the item price import's reader (also
// the price tools'), the migration import's reader and the handheld text
// reader; a price file whose one field is 50 MB long; a UTF-16 file. Every
// peak must stay under 200 MB: a case above it fails.
//
//   reader_memory_bench                         every reader (files made once)
//   reader_memory_bench --child <kind> <path>   one read
#include "BenchEnv.h"
#include "ChildReport.h"
#include "documents/ExcelDoc.h"
#include "items/PriceImport.h"
#include "pricetools/PluExcel.h"
#include "stocktake/ZebexDownload.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

constexpr double PeakLimitMb = 200;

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

// Prints the peak in KB, then what the read gave (one line).
int child(const QString &kind, const QString &path)
{
    QString message;
    try {
        if (kind == "document") {
            int unread = 0;
            const auto rows = documents::ReadCsvRows(path, &unread);
            message = QStringLiteral("read: %1 rows, %2 left out").arg(rows.size()).arg(unread);
        } else if (kind == "price") {
            message = QStringLiteral("read: %1 lines").arg(priceimport::ReadLines(path).size());
        } else if (kind == "migration") {
            message = QStringLiteral("read: %1 lines").arg(pluexcel::ReadFile(path).size());
        } else if (kind == "handheld") {
            message = QStringLiteral("read: %1 codes").arg(stocktake::ReadZebexText(path).size());
        } else {
            return 1;
        }
    } catch (const std::exception &e) {
        message = "refused: " + QString::fromUtf8(e.what()).left(300);
    }
    std::printf("%ld\n%s\n", peakKb(), message.simplified().toUtf8().constData());
    return 0;
}

// A comma file of about `mb` MB: "code,quantity,cost" rows.
QString commaFile(const QString &name, int mb, bool heading = true)
{
    const QString path = bench::env().path(name);
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (heading)
        f.write("M_CODE,QTY,COST\r\n");
    QByteArray block;
    for (qint64 i = 0; f.size() < qint64(mb) * 1024 * 1024; ++i) {
        block += "A" + QByteArray::number(100000 + i % 10000) + "," + QByteArray::number(i % 9 + 1) + ",12.50\r\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return path;
}

// A price file whose second row's price field is `mb` MB long.
QString longFieldFile(int mb)
{
    const QString path = bench::env().path("PRICE_LONG_FIELD.csv");
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("M_PLUCODE,M_PRICE,M_LEVEL\r\nA100000,");
    const QByteArray block(1 << 20, '9');
    for (int i = 0; i < mb; ++i)
        f.write(block);
    f.write(",1\r\n");
    return path;
}

QString utf16File()
{
    return bench::writeUtf16File(bench::env().path("PRICE_UNICODE.csv"), QStringLiteral("M_PLUCODE,M_PRICE,M_LEVEL\r\nA100000,12.50,1\r\n"));
}

void runChild(benchmark::State &state, const QString &kind, const QString &path)
{
    const double fileMb = double(QFileInfo(path).size()) / (1024 * 1024);
    for (auto _ : state) {
        const auto report = bench::childReport(kind, path, 2);
        if (!report) {
            state.SkipWithError("the child did not report");
            return;
        }
        const QList<QByteArray> &out = *report;
        const double peakMb = out[0].toDouble() / 1024;
        state.counters["peak_MB"] = peakMb;
        state.counters["file_MB"] = fileMb;
        std::fprintf(stderr, "%-24s %-9s file %7.2f MB  peak %6.1f MB  %s\n", qPrintable(QFileInfo(path).fileName()),
                     qPrintable(kind), fileMb, peakMb, out[1].left(300).constData());
        if (peakMb >= PeakLimitMb)
            state.SkipWithError("the peak is 200 MB or more");
    }
}

const int FileMb = bench::setting("READER_MEMORY_MB", 50);

void BM_DocumentCommaReader(benchmark::State &state) { runChild(state, "document", commaFile("DOC_50MB.csv", FileMb)); }
BENCHMARK(BM_DocumentCommaReader)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PriceImportReader(benchmark::State &state) { runChild(state, "price", commaFile("DOC_50MB.csv", FileMb)); }
BENCHMARK(BM_PriceImportReader)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MigrationReader(benchmark::State &state) { runChild(state, "migration", commaFile("MAS_BRAND.csv", FileMb)); }
BENCHMARK(BM_MigrationReader)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HandheldReader(benchmark::State &state)
{
    runChild(state, "handheld", commaFile("S01-DT-20241203-090507.TXT", FileMb, false));
}
BENCHMARK(BM_HandheldReader)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PriceFileOfOneLongField(benchmark::State &state) { runChild(state, "price", longFieldFile(FileMb)); }
BENCHMARK(BM_PriceFileOfOneLongField)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Utf16PriceFile(benchmark::State &state) { runChild(state, "price", utf16File()); }
BENCHMARK(BM_Utf16PriceFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Utf16DocumentFile(benchmark::State &state) { runChild(state, "document", utf16File()); }
BENCHMARK(BM_Utf16DocumentFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
