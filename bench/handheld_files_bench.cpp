// The handheld files out and in, each through its dialog as the user runs it:
//  - BM_ExportTransferOut: the OK of "Export To" for a transfer out of 10,000
//    lines (the lines read, the item descriptions looked up, the file built
//    in the template folder's Trash and copied to the export folder).
//    Target: under 2 s.
//  - BM_Z9000Wizard: the three pages of the Z9000 wizard over ten text files
//    of 10,000 lines each (100,000 lines, 20,000 codes), without shelves:
//    the lines loaded, the temporary file written (with its half-second
//    wait), the one output file with equal codes merged and the text files
//    moved to the backup folder. Target: under 5 s.
//  - BM_CombineCountFiles: "Combine >>" over 20 count files of 10,000
//    records each (20,000 codes) into a new stock-take file, the sources
//    deleted after it. Target: under 3 s.
// Each run's result (record count and summed quantity of the file written)
// is checked outside the timed part, so a broken run cannot look fast.
//
//   build/bench/handheld_files_bench
#include "HandheldBenchData.h"

#include "stocktake/dlg_ExportPdaFormat.h"
#include "stocktake/dlg_PdaPalmCombine.h"
#include "stocktake/dlg_Z9000FileList.h"

#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>

namespace {

constexpr int Lines = 10000;      // lines of the transfer out
constexpr int TextFiles = 10;     // Z9000 text files ...
constexpr int TextLines = 10000;  // ... of this many lines each
constexpr int Sources = 20;       // count files combined ...
constexpr int SourceRecords = 10000; // ... of this many records each
constexpr int Codes = 20000;      // distinct codes in the wizard's and the combine's input

using bench::appDb;
using bench::stkDb;

QString key(int i) { return QStringLiteral("P%1-1").arg(i, 6, 10, QChar('0')); }
QString code(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QChar('0')); }
QString templates() { return bench::env().path("Templates"); }
QString exportTo() { return bench::env().path("Export"); }
QString pda() { return bench::env().path("Pda"); }

void removeFolder(const QString &path) { QDir(path).removeRecursively(); }

// Records and summed QUANTITY of a data file; "" when it matches, else the fault.
QString checkTable(const QString &path, int records, double quantity)
{
    if (!QFile::exists(path))
        return "no file " + path;
    files::DbfTable t(path, files::DbfTable::Mode::ReadOnly);
    const QVector<int> all = t.records();
    double sum = 0;
    for (int r : all)
        sum += t.readNumber(r, "QUANTITY", numbers::LineQuantity);
    if (all.size() != records || std::abs(sum - quantity) > 0.001)
        return QStringLiteral("%1: %2 records, quantity %3; expected %4 and %5")
            .arg(path).arg(all.size()).arg(sum).arg(records).arg(quantity);
    return QString();
}

// The template (made by Python's dbf, as the terminals' tools make it) in the
// export's template folder and the handheld folder, and PdaPalm.ini naming
// both folders. Made once per binary.
void prepareFolders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    for (const QString &dir : {templates(), exportTo(), pda()})
        QDir().mkpath(dir);
    bench::MakeHandheldTemplate(templates() + "/Template.dbf");
    QFile::copy(templates() + "/Template.dbf", pda() + "/Template.dbf");
    QFile ini(bench::env().path("PdaPalm.ini"));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write(("[GENERAL]\r\nTEMPLATE_FILE_PATH=" + templates() + "\r\nEXPORT_TO=" + exportTo() +
               "\r\nIMPORT_FROM=\r\nDEFAULT_TARGET=SHOP\r\n[SHOP]\r\nDESTINATION_DIR=" + pda() + "\r\n")
                  .toUtf8());
}

// ---- export of a transfer out --------------------------------------------------------

// The items and a transfer out of `Lines` lines, line i of item i with
// quantity 1 + i % 3; its id. Made once.
QString prepareTransferOut()
{
    static QString id;
    if (!id.isEmpty())
        return id;
    id = "S01O0001";
    db::Transaction tx({appDb(), stkDb()});
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_STORE_FROM, S_STORE_TO, S_REFNO, S_REMARK)"
                      " VALUES (?, 'O', 'S01', 'S02', 'R7', 'VAN 3')",
             {id});
    for (int i = 0; i < Lines; ++i) {
        const QString sku = QStringLiteral("P%1").arg(i, 6, 10, QChar('0'));
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE,"
                 " M_GST_CODE_OUTPUT, M_GST_CODE_INPUT)"
                 " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'F', 'T',"
                 " 'SR', 'TX')",
                 {sku, key(i), "Item " + sku, "9" + sku, "A" + sku});
        db::exec(stkDb(),
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLULINKID, S_PLUCODE, S_BARCODE, S_QTY, S_LOCALCOST,"
                 " S_PRICE) VALUES (?, ?, ?, ?, ?, ?, 1.25, 4.5)",
                 {id, i + 1, key(i), sku, "9" + sku, 1 + i % 3});
    }
    tx.commit();
    return id;
}

void BM_ExportTransferOut(benchmark::State &state)
{
    prepareFolders();
    const QString id = prepareTransferOut();
    const QString name = "S01#S02#R7.#TO";
    double quantity = 0;
    for (int i = 0; i < Lines; ++i)
        quantity += 1 + i % 3;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(exportTo() + "/" + name);
        bench::env().dialogs().clear();
        {
            stocktake::TdlgExportPdaFormat dialog;
            dialog.SetDocument(appDb(), stkDb());
            dialog.Prepare("O", "EXPORT", name, id);
            state.ResumeTiming();
            dialog.BitBtn1Click();
            state.PauseTiming();
        }
        QString fault = bench::env().dialogs().texts().join(" | ");
        if (fault.isEmpty())
            fault = checkTable(exportTo() + "/" + name, Lines, quantity);
        if (!fault.isEmpty())
            state.SkipWithError(qPrintable(fault));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// ---- the Z9000 wizard ------------------------------------------------------------------

void BM_Z9000Wizard(benchmark::State &state)
{
    prepareFolders();
    const QString data = bench::env().path("Data/Zebex");
    const QString backup = bench::env().path("Data/ZebexBkp");
    // the text files' contents, made once: line j of file f counts code
    // (f * TextLines + j) % Codes with quantity 1 + j % 4
    std::vector<QByteArray> texts;
    double quantity = 0;
    for (int f = 0; f < TextFiles; ++f) {
        QByteArray text;
        for (int j = 0; j < TextLines; ++j) {
            text += code((f * TextLines + j) % Codes).toLatin1() + "," + QByteArray::number(1 + j % 4) + "\r\n";
            quantity += 1 + j % 4;
        }
        texts.push_back(text);
    }
    const QString output = pda() + "/Z00.#DT"; // named after the first listed text file
    for (auto _ : state) {
        state.PauseTiming();
        removeFolder(data);
        removeFolder(backup);
        QDir().mkpath(data);
        QFile::remove(output);
        for (int f = 0; f < TextFiles; ++f) {
            QFile file(data + QStringLiteral("/Z%1.txt").arg(f, 2, 10, QChar('0')));
            file.open(QIODevice::WriteOnly);
            file.write(texts[f]);
        }
        bench::env().dialogs().clear();
        QString fault;
        {
            stocktake::TdlgZ9000FileList w;
            w.Prepare("S01", data, pda() + "/Template.dbf", ".#DT", "F");
            w.cbConsolidate->setChecked(false);
            if (w.CheckListBox1->count() != TextFiles)
                fault = QStringLiteral("%1 text files listed").arg(w.CheckListBox1->count());
            state.ResumeTiming();
            for (int page = 0; page < 3 && w.result() != QDialog::Accepted && fault.isEmpty(); ++page)
                w.NextClick();
            state.PauseTiming();
            if (fault.isEmpty() && w.result() != QDialog::Accepted)
                fault = "the wizard did not finish: " + bench::env().dialogs().texts().join(" | ");
        }
        if (fault.isEmpty())
            fault = checkTable(output, Codes, quantity);
        if (fault.isEmpty() && QDir(backup).entryList(QDir::Files).size() != TextFiles)
            fault = "the text files were not moved to the backup folder";
        if (!fault.isEmpty())
            state.SkipWithError(qPrintable(fault));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TextFiles * TextLines);
}

// ---- the combine -----------------------------------------------------------------------

void BM_CombineCountFiles(benchmark::State &state)
{
    prepareFolders();
    // pristine sources, made once outside the handheld folder: record j of
    // source s counts code (s * SourceRecords + j) % Codes with quantity 1 + j % 5
    const QString pristine = bench::env().path("PristineCounts");
    QStringList names;
    double quantity = 0;
    QDir().mkpath(pristine);
    QFile::copy(pda() + "/Template.dbf", pristine + "/Template.dbf");
    for (int s = 0; s < Sources; ++s) {
        names << QStringLiteral("S01-2603-1000%1.#dc").arg(s, 2, 10, QChar('0'));
        files::DbfTable t(files::DbfTable::copyTemplate(pristine, names.last()));
        for (int j = 0; j < SourceRecords; ++j) {
            const int n = t.appendRecord();
            t.writeString(n, "CODE", code((s * SourceRecords + j) % Codes));
            t.writeNumber(n, "QUANTITY", 1 + j % 5);
            t.writeString(n, "UPDATED", "N");
            quantity += 1 + j % 5;
        }
        t.close();
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &n : QDir(pda()).entryList({"*.#dc", "*.#dt"}, QDir::Files))
            QFile::remove(pda() + "/" + n);
        for (const QString &n : names)
            QFile::copy(pristine + "/" + n, pda() + "/" + n);
        bench::env().dialogs().clear();
        QString fault, target;
        {
            stocktake::TdlgPdaPalmCombine dialog;
            dialog.Prepare("S01");
            target = dialog.edtTarget->text();
            if (dialog.sources().size() != Sources)
                fault = QStringLiteral("%1 sources listed").arg(dialog.sources().size());
            bench::env().dialogs().answer(ui::Yes);
            state.ResumeTiming();
            if (fault.isEmpty())
                dialog.BitBtn6Click();
            state.PauseTiming();
            if (fault.isEmpty() && bench::env().dialogs().last() != "PdaPalm Combine Done !")
                fault = "not combined: " + bench::env().dialogs().texts().join(" | ");
            if (fault.isEmpty() && !dialog.sources().isEmpty())
                fault = "the sources were not deleted";
        }
        if (fault.isEmpty())
            fault = checkTable(pda() + "/" + target, Codes, quantity);
        if (!fault.isEmpty())
            state.SkipWithError(qPrintable(fault));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Sources * SourceRecords);
}

} // namespace

BENCHMARK(BM_ExportTransferOut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Z9000Wizard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CombineCountFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
