// Posting a transfer from S01 to S02 (1,000 and 10,000 lines, every tenth a
// package of two components, every fiftieth a serial-tracked item with one
// serial) through the engine, against the same writes as raw prepared
// statements in one transaction; and a clone paste of 5,000 lines.
#include "BenchEnv.h"

#include "documents/DocumentPosting.h"
#include "movements/TransferHooks.h"
#include "movements/TransferTools.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <map>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

enum class Kind { Normal, Package, Serial };
Kind kindOf(int i)
{
    return i % 10 == 9 ? Kind::Package : i % 50 == 7 ? Kind::Serial : Kind::Normal;
}

void addItem(const QString &code, const QString &type, const QString &serial)
{
    db::exec(appDb(),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
             " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1.5, 1.5, 0, ?, 0, 0, 0, 0, ?, ?)",
             {code, code + "-1", "Item " + code, code, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial});
}

// Starts at 1,000,000 because holdAgain does not put balances back: each posting takes a little
// more from S01, and the large start keeps the balance well above zero over many runs.
void balanceRow(const QString &store, const QString &code)
{
    db::exec(stkDb(),
             "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, S_TRFIN,"
             " S_TRFIN_COST, S_YTRFIN, S_YTRFIN_COST, S_TRFOUT, S_TRFOUT_COST, S_YTRFOUT, S_YTRFOUT_COST)"
             " VALUES (?, ?, '1', ?, 1000000, 1.5, 0, 0, 0, 0, 0, 0, 0, 0)",
             {store, code, code + "-1"});
}

struct Fixture {
    QString id;
    std::unique_ptr<TdmTransferOut> dm;
};

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    // Each new fixture size calls this, and the flag keeps the store rows from being inserted a
    // second time.
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    movements::RegisterMovementKinds();
    // With these two on, the raw benchmark has matching writes: S_AVGCOST in the receiving store's
    // rows, and the STK_MOVEMENT_SN updates.
    movements::RegisteredTransferHooks()->transfer.updateAvgCostStore = true;
    movements::RegisteredTransferHooks()->transfer.serialNumber = true;
    for (const char *store : {"S01", "S02"})
        db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, store});
}

// A held transfer of `lines` lines over as many items, every item (and
// component) with a row in both stores; made once per size.
Fixture &fixture(int lines)
{
    // kept to the end of the process: the modules' connections go with the environment
    static auto &made = *new std::map<int, Fixture>;
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    setUpOnce();
    // References into a std::map stay valid when other sizes are added later, so callers may hold
    // on to the returned fixture.
    Fixture &f = made[lines];
    // The size is part of the code because all fixtures share the same tables: T1000-5 and
    // T10000-5 are different items.
    const QString prefix = QStringLiteral("T%1-").arg(lines);
    {
        // The items and the stock rows live in two databases, so each has its own transaction, and
        // the loop below fills both before either is committed.
        db::Transaction app(appDb());
        db::Transaction stk(stkDb());
        for (int i = 0; i < lines; ++i) {
            const QString code = prefix + QString::number(i);
            const Kind kind = kindOf(i);
            addItem(code, kind == Kind::Package ? "HM" : "NM", kind == Kind::Serial ? "T" : "F");
            balanceRow("S01", code);
            balanceRow("S02", code);
            if (kind == Kind::Package)
                for (const char *part : {"A", "B"}) {
                    const QString component = code + part;
                    addItem(component, "NM", "F");
                    balanceRow("S01", component);
                    balanceRow("S02", component);
                    db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                                      " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, 2)",
                             {code, code + "-1", component, component + "-1"});
                }
            if (kind == Kind::Serial)
                db::exec(stkDb(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES (?, ?, 'S01', 'F')",
                         {code + "-1", "SN" + code});
        }
        app.commit();
        stk.commit();
    }
    f.dm = std::make_unique<TdmTransferOut>(sysDb(), appDb(), stkDb());
    f.dm->Store = "S01";
    f.id = f.dm->NewDocument();
    // The destination is written straight into the header, before the lines are added.
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02' WHERE S_ID = ?", {f.id});
    std::vector<documents::LineInput> input;
    for (int i = 0; i < lines; ++i) {
        const QString code = prefix + QString::number(i);
        // Quantity 1, cost 1.5 and average cost 1.6 come back as the fixed parameters of
        // BM_RawTransferWrites; change them in both places or the two benchmarks no longer write
        // the same values.
        input.push_back({code, "1", code + "-1", code, 1, 1.5, 2, QString(), {{"S_AVGCOST", 1.6}}});
    }
    f.dm->AddLines(f.id, "H", input);
    db::Transaction tx(stkDb());
    for (int i = 0; i < lines; ++i)
        if (kindOf(i) == Kind::Serial) {
            const QString code = prefix + QString::number(i);
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {f.id, i + 1, code + "-1", "SN" + code});
        }
    tx.commit();
    return f;
}

// Puts back the statuses and the serials only. Balances and transfer totals keep adding up from
// run to run, which leaves the number of rows written unchanged. The serial update has no WHERE
// and so resets the fixtures of every size, which is right because all serials start in S01 with
// status F.
void holdAgain(const QString &id)
{
    db::Transaction tx(stkDb());
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    // the serials go back to the source
    db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_STORE = 'S01', S_STATUS = 'F'");
    tx.commit();
}

void BM_PostTransfer(benchmark::State &state)
{
    // Building the fixture can take far longer than a posting, but it happens before the loop and
    // so is not timed.
    Fixture &f = fixture(int(state.range(0)));
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A posted document is no longer on hold, so without this only the first run would have a
        // held transfer to post.
        holdAgain(f.id);
        state.ResumeTiming();
        if (documents::DocumentPosting(*f.dm, settings).Update(f.id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same writes: header status, per line both stores' rows (components
// and serials on both sides), then the lines' status.
void BM_RawTransferWrites(benchmark::State &state)
{
    // For 1,000 lines this makes 2,442 updates: two for each line, two more for each of 20
    // serials, four more for each of 100 packages, and one each for the header and the lines'
    // status.
    const int lines = int(state.range(0));
    Fixture &f = fixture(lines);
    const QString prefix = QStringLiteral("T%1-").arg(lines);
    // The amounts are added to what the row holds. The balance takes a negative quantity while the
    // transfer-out totals take the positive one.
    const QString out = QStringLiteral(
        "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_TRFOUT = S_TRFOUT + ?, S_TRFOUT_COST = S_TRFOUT_COST + ?,"
        " S_YTRFOUT = S_YTRFOUT + ?, S_YTRFOUT_COST = S_YTRFOUT_COST + ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    // S_AVGCOST is the exception here: it is overwritten with the given value, not added to.
    const QString in = QStringLiteral(
        "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_TRFIN = S_TRFIN + ?, S_TRFIN_COST = S_TRFIN_COST + ?,"
        " S_YTRFIN = S_YTRFIN + ?, S_YTRFIN_COST = S_YTRFIN_COST + ?, S_AVGCOST = ?, S_UPDATE = ?"
        " WHERE S_STORE = ? AND S_PLULINKID = ?");
    // a component's rows also take the codes the package names it by
    const QString partOut = QString(out).replace(", S_UPDATE", ", S_PLUCODE = ?, S_LINKCODE = ?, S_UPDATE");
    const QString partIn = QString(in).replace(", S_UPDATE", ", S_PLUCODE = ?, S_LINKCODE = ?, S_UPDATE");
    const QString serialOut = QStringLiteral(
        "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'T', S_MODIFY_DATE = ? WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE = ?");
    const QString serialIn = QStringLiteral(
        "UPDATE STK_MOVEMENT_SN SET S_STORE = ?, S_STATUS = 'F', S_MODIFY_DATE = ? WHERE S_PLULINKID = ? AND S_SN = ?");
    for (auto _ : state) {
        state.PauseTiming();
        holdAgain(f.id);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        // One timestamp for the whole run, so every row of a posting carries the same S_UPDATE.
        const QDateTime now = QDateTime::currentDateTime();
        const QDate today = now.date();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_USER_POST = '', S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'H'",
                 {now, f.id});
        for (int i = 0; i < lines; ++i) {
            const QString item = prefix + QString::number(i) + "-1";
            const Kind kind = kindOf(i);
            // A package's own rows are still updated, but with zero quantities, because its stock
            // moves through the components. Its S_AVGCOST in S02 is set to 1.6 all the same.
            const double q = kind == Kind::Package ? 0 : 1;
            db::exec(stkDb(), out, {-q, q, q * 1.5, q, q * 1.5, now, "S01", item});
            db::exec(stkDb(), in, {q, q, q * 1.5, q, q * 1.5, 1.6, now, "S02", item});
            if (kind == Kind::Serial) {
                const QString sn = "SN" + prefix + QString::number(i);
                // Must run before serialIn: it looks for the serial in S01, and after the move to
                // S02 it would match no row. The T it sets is then replaced by F in the
                // destination.
                db::exec(stkDb(), serialOut, {today, item, sn, "S01"});
                db::exec(stkDb(), serialIn, {"S02", today, item, sn});
            }
            if (kind == Kind::Package)
                for (const char *part : {"A", "B"}) {
                    const QString component = prefix + QString::number(i) + part + "-1";
                    // Drops the trailing -1, so T1000-9A-1 gives the plain code T1000-9A.
                    const QString code = component.chopped(2);
                    // One package times two of the component is 2 units, and 2 x 1.5 gives the
                    // cost of 3.0.
                    db::exec(stkDb(), partOut, {-2.0, 2.0, 3.0, 2.0, 3.0, code, "1", now, "S01", component});
                    db::exec(stkDb(), partIn, {2.0, 2.0, 3.0, 2.0, 3.0, 0.8, code, "1", now, "S02", component});
                }
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?", {now, f.id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_ClonePaste(benchmark::State &state)
{
    Fixture &source = fixture(int(state.range(0)));
    movements::CloneBuffer buffer;
    movements::ToolState shown;
    shown.destination = "S02";
    ui::ScriptedDialogs dialogs;
    // Copied once outside the loop; every run pastes the same buffer, so only the paste is timed.
    movements::CloneCopy(*source.dm, source.id, shown, buffer);
    const QString target = source.dm->NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02' WHERE S_ID = ?", {target});
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the target again, so each paste starts from a document without lines and does
        // not grow with the run count.
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {target});
        // Queued anew for each run, so that a paste finds a Yes waiting and does not depend on an
        // answer left from before.
        dialogs.answer(ui::Yes);
        state.ResumeTiming();
        if (movements::ClonePaste(*source.dm, target, shown, buffer) != int(buffer.records.size()))
            state.SkipWithError("the paste failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The engine and the raw writes take the same sizes and share one fixture per size, so their times
// can be set side by side. Each run calls holdAgain first, so neither depends on what the other
// left behind.
BENCHMARK(BM_PostTransfer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTransferWrites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClonePaste)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The order is not fixed, so no benchmark may count on another having run first; fixture()
    // builds its data for whichever asks first.
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::RandomInterleaving);
}
