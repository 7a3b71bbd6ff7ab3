// A Zebex download of 100,000 scanned lines (60,000 distinct codes, so
// 40,000 scans add to an earlier line) turned into a handheld data file
// through the File List dialog's "Z Download": the driver stand-in copies a
// prepared text as the terminal's FILE_DATA, the dialog reads and merges it
// and writes the new dBase file once. Target: under 5 s per download.
//
//   build/bench/handheld_download_bench
#include "HandheldBenchData.h"

#include "shell/Clock.h"
#include "shell/Settings.h"
#include "stocktake/HandheldIni.h"
#include "stocktake/ZebexDownload.h"
#include "stocktake/dlg_PdaPalmFileList.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

constexpr int Lines = 100000;
constexpr int Codes = 60000;

class CopyDriver : public stocktake::ZebexDriver {
public:
    explicit CopyDriver(QString source) : m_source(std::move(source)) {}
    void ExecZebexDll(const QString &programFolder) override
    {
        const stocktake::ZebexJob job = stocktake::ReadZebexDllIni(programFolder);
        QFile::remove(job.fileData);
        QFile::copy(m_source, job.fileData);
    }

private:
    QString m_source;
};

// The template in dbf's own code page, as the download's terminals leave it.
void makeTemplate(const QString &path)
{
    if (!bench::MakeHandheldTemplate(path, QString()))
        throw std::runtime_error("the template could not be made with python3-dbf");
}

void BM_ZebexDownload(benchmark::State &state)
{
    testsupport::TestEnv env(false);
    AppPath = env.appPath();
    const QString hand = env.path("Hand");
    QDir().mkpath(hand);
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=POS\r\n[POS]\r\nDESTINATION_DIR=" + hand + "\r\n");
    makeTemplate(QDir(hand).filePath("Template.dbf"));
    const QString text = env.path("scans.txt");
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        QByteArray all;
        for (int i = 0; i < Lines; ++i)
            all += "49" + QByteArray::number(1000000 + (i * 7919) % Codes) + "," + QByteArray::number(1 + i % 3) +
                   "\r\n";
        f.write(all);
    }
    stocktake::SetZebexDriver(std::make_shared<CopyDriver>(text));
    int second = 0;
    SetClockForTests([&] { return QDateTime(QDate(2014, 12, 3), QTime(9, 0, 0)).addSecs(second); });

    stocktake::TdlgPdaPalmFileList dialog;
    dialog.SetStockTake("S01");
    dialog.show();
    dialog.FormatGroup->button(stocktake::TdlgPdaPalmFileList::Zebex)->click();
    for (auto _ : state) {
        dialog.BitBtn5Click(true);
        ++second;
    }
    if (dialog.listedFiles().size() != int(state.iterations()))
        state.SkipWithError("a download made no file");
    state.SetItemsProcessed(state.iterations() * Lines);
    stocktake::SetZebexDriver(nullptr);
    SetClockForTests({});
}

} // namespace

BENCHMARK(BM_ZebexDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
