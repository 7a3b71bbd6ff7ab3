// Spreadsheet workbooks of the size a head office imports and exports: a
// bulk re-order workbook of 10,000 items (item code, three store groups with
// two levels each, the store department) written as .xlsx and read back as
// shown texts, and a 10,000-row grid export of twelve columns.
#include "BenchEnv.h"
#include "platform/files/Workbook.h"
#include "platform/files/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr int Rows = 10000;

QString reOrderBook()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = bench::env().path("bulk.xlsx");
    files::XlsxWriter w(path);
    w.addSheet("Sheet1");
    const QStringList head = {"", "G1", "", "G2", "", "G3", "", "DEPT"};
    for (int c = 0; c < head.size(); ++c)
        w.writeText(0, c, head[c]);
    const QStringList captions = {"SKU", "ReOrd", "Norm", "ReOrd", "Norm", "ReOrd", "Norm", "Department"};
    for (int c = 0; c < captions.size(); ++c)
        w.writeText(1, c, captions[c]);
    for (int r = 0; r < Rows; ++r) {
        w.writeText(r + 2, 0, QString("A%1").arg(r, 6, 10, QChar('0')));
        for (int c = 1; c <= 6; ++c)
            w.writeNumber(r + 2, c, (r * 7 + c) % 50);
        w.writeText(r + 2, 7, "D1");
    }
    w.close();
    return path;
}

// Reading the bulk re-order workbook: every cell as the text it shows.
void BM_ReadReOrderWorkbook(benchmark::State &state)
{
    const QString path = reOrderBook();
    for (auto _ : state) {
        files::Sheet sheet = files::readFirstSheet(path);
        if (sheet.rowCount() != Rows + 2 || sheet.cell(Rows + 2, 1) != QString("A%1").arg(Rows - 1, 6, 10, QChar('0')))
            state.SkipWithError("the workbook did not read back");
        benchmark::DoNotOptimize(sheet);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadReOrderWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writing a grid export: texts, amounts with a format and dates.
void BM_WriteGridWorkbook(benchmark::State &state)
{
    const QString path = bench::env().path("export.xlsx");
    const files::CellStyle amount{false, 0, "#,##0.00"};
    const files::CellStyle date{false, 0, "dd/mm/yyyy"};
    const QDateTime day(QDate(2024, 7, 1), QTime(0, 0));
    for (auto _ : state) {
        files::XlsxWriter w(path);
        w.addSheet("Store Expenses");
        for (int r = 0; r < Rows; ++r) {
            w.writeText(r, 0, QString("S%1").arg(r % 200, 3, 10, QChar('0')));
            w.writeText(r, 1, "JAN");
            for (int c = 2; c < 11; ++c)
                w.writeNumber(r, c, r * 1.25 + c, amount);
            w.writeDateTime(r, 11, day.addDays(r % 365), date);
        }
        w.close();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_WriteGridWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
