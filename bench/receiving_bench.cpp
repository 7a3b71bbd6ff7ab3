// Goods receiving: opening the Stock Receive window on its Hold folder with
// 200,000 items and 20,000 notes of the store; keying one line (item
// validation with its defaults, the save with the line's rules, the header
// totals) into a 1,000-line note. The note the window opens on has 200
// lines, so that the line grid's look-ups (unit, ALU, other description,
// balances) are read as the window shows them.
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "receiving/frm_Receiving.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QListWidget>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

void addItems(const QString &prefix, int count)
{
    db::Transaction tx(std::vector<db::Database>{appDb()});
    for (int i = 0; i < count; ++i) {
        const QString item = prefix + QString::number(i);
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0)",
                 {item, item + "-1", "Item " + item, item});
    }
    tx.commit();
}

// The store, the supplier, 200,000 items and 20,000 notes of the store, made once.
void prepare()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    AppPath = bench::env().appPath();
    bench::env().writeFile("Setup.ini", "[GENERAL]\r\nLAST_BALANCE_RECEIVE=T\r\nSHOW_ALU_ALL=T\r\nSHOW_OTHERDESC_ALL=T\r\n");
    DEFAULT_STORE = "S01";
    dmMMGroupAccess = new TdmMMGroupAccess(AppPath);   // the rights the window reads
    BeginSession("U1", "G1");
    receiving::RegisterReceivingKind();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    addItems("M", 200000);
    db::Transaction tx(std::vector<db::Database>{stkDb()});
    for (int i = 0; i < 20000; ++i) {
        const QString ref = QStringLiteral("%1").arg(500000 + i, 10, 10, QChar('0'));
        db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_SUPPLIER, S_REFNO_CALL, S_TRANSIT) VALUES (?, 'S01', 'R', ?, 'S01', ?,"
                          " CURRENT_DATE, 'SUP1', '0000000000', 'F')",
                 {"S01-R-" + ref + "-S01", ref, i % 4 == 0 ? "H" : "P"});
    }
    // the last held note, the one the Hold folder stands on, with its lines
    // and the items' balance rows
    for (int i = 0; i < 200; ++i) {
        const QString item = "M" + QString::number(i * 7);
        db::exec(stkDb(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_COST, S_COSTTOTAL, S_SUPPLIER, S_SEQNO_CALL)"
                          " VALUES ('S01-R-0000519996-S01', ?, 'R', 'S01', 'H', ?, '1', ?, 2, 3, 6, 'SUP1', 0)",
                 {i + 1, item, item + "-1"});
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_TRANSIT_OUT)"
                          " VALUES ('S01', ?, '1', ?, 10, 1)",
                 {item, item + "-1"});
    }
    tx.commit();
}

void openWindows(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        TfrmReceiving form;
        form.FormShow();
        form.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        benchmark::DoNotOptimize(form.dmReceiving().CurrentId);
        benchmark::DoNotOptimize(form.dmReceiving().tblSLedger()["BalanceWH"].asFloat());
    }
}

// The first opening in the process: connections made, pages of the
// databases not yet read, the item and supplier tables first opened.
void BM_FirstOpenReceivingWindow(benchmark::State &state)
{
    openWindows(state);
}

void BM_OpenReceivingWindow(benchmark::State &state)
{
    openWindows(state);
}

// A held note of 1,000 lines; each run keys one more line and takes it out
// again (outside the measured time).
void BM_KeyOneLine(benchmark::State &state)
{
    prepare();
    static std::unique_ptr<TdmReceiving> dm;
    static QString id;
    if (!dm) {
        dm = std::make_unique<TdmReceiving>(sysDb(), appDb(), stkDb());
        bench::clearBeforeExit([] { dm.reset(); });
        dm->Store = "S01";
        id = dm->NewDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> lines;
        for (int i = 0; i < 1000; ++i) {
            documents::LineInput l;
            l.plucode = "M" + QString::number(i);
            l.linkcode = "1";
            l.plulinkid = l.plucode + "-1";
            l.qty = 2;
            l.cost = 3;
            l.values = {{"S_SEQNO_CALL", 0}, {"S_COSTDISC", 0.0}};
            lines.push_back(l);
        }
        dm->AddLines(id, "H", lines);
    }
    int next = 0;
    for (auto _ : state) {
        const int seq = dm->AddItem(id, "H", "M" + QString::number(100000 + (next++ % 50000)));
        if (seq == 0)
            state.SkipWithError("the line was refused");
        state.PauseTiming();
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seq});
        state.ResumeTiming();
    }
    (void)dm.release();   // the databases go with the environment
}

} // namespace

BENCHMARK(BM_FirstOpenReceivingWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenReceivingWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // the access module is left to the end of the program: the databases
    // are gone with the environment
    return bench::runBenchmarks<QApplication>(argc, argv);
}
