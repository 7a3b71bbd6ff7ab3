// Posting the tills' sales: 100,000 lines of one store (20,000 receipts of
// five lines, 5,000 items, 30 close dates, 5 % of the items packages of three
// parts) through the engine, and 50 stores of 2,000 lines in one run, against
// the raw cost of the same balance and flag writes as prepared statements in
// one transaction.
#include "BenchEnv.h"

#include "period/SalesPosting.h"
#include "period/SalesUpdateRun.h"
#include "period/dm_StkUpdate.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDate>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

constexpr int Items = 5000;
constexpr int Dates = 30;
const QDate First(2026, 3, 1);

// Zero-padded to five digits: item 7 is I00007. The same string serves as product code and link id
// in every row made here, so sales lines, package parts and movement rows join on it directly.
QString itemId(int i) { return QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')); }
// Every twentieth number, so 250 of the 5,000 items that are sold are packages.
bool isPackage(int i) { return i % 20 == 0; }

// Both data sets sell from this one item master. The guard lets oneStore and fiftyStores each ask
// for it without inserting the same codes twice.
void makeItems()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    AppPath = bench::env().appPath();
    db::Transaction tx(appDb());
    // The three numbers past Items, I05000 to I05002, are the package parts. makeSales takes its
    // numbers modulo Items, so parts are never sold directly and move only through packages.
    for (int i = 0; i < Items + 3; ++i)
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_STOCKPACK) VALUES (?, '1', ?, 'item', ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, ?, 'F', 'PCS')",
                 {itemId(i), itemId(i), "B" + itemId(i), QDate(2030, 1, 1).startOfDay(), isPackage(i) ? "HM" : "NM"});
    // three parts per package: the last three items
    for (int i = 0; i < Items; ++i)
        if (isPackage(i))
            for (int p = 0; p < 3; ++p)
                db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                                  " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                         {itemId(i), itemId(i), itemId(Items + p), itemId(Items + p), p + 1});
    tx.commit();
}

// `receipts` receipts of five lines for a store.
void makeSales(const QString &store, int receipts)
{
    // The store row goes to POSSYS, which the transaction below does not cover: that one is on
    // POSSTK alone.
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES (?, 'store', 'P1', 'T', 'F', '')",
             {store});
    db::Transaction tx(stkDb());
    // Counts lines across the receipts of one store and starts again at 0 for the next, so stores
    // with equally many receipts sell the same items.
    int n = 0;
    for (int t = 1; t <= receipts; ++t) {
        // Receipts cycle through the dates: receipt 1 closes on 2 March, receipt 29 on 30 March
        // and receipt 30 on 1 March again.
        const QDateTime close = First.addDays(t % Dates).startOfDay();
        db::exec(stkDb(), "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_CLOSEDATE,"
                          " SALES_STATUS, SALES_UPDATE) VALUES (?, 'C1', ?, ?, 'NS', 'N')",
                 {store, t, close});
        for (int s = 1; s <= 5; ++s, ++n) {
            // 7919 shares no factor with 5,000, so 5,000 successive lines hit each item once, in
            // scattered order: 0, 2919, 838 and so on. With 100,000 lines each item is sold 20
            // times. The product still fits an int there (about 792 million); beyond some 271,000
            // lines per store it would not.
            const int i = (n * 7919) % Items;
            db::exec(stkDb(),
                     "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLULINKID,"
                     " SDTL_QTY, SDTL_NETPRICE, SDTL_DISCAMT, SDTL_DISCSUBTOTAL, SDTL_UNITCOST, SDTL_ITEMTYPE,"
                     " SDTL_STATUS, SDTL_UPDATE, SDTL_CLOSEDATE) VALUES (?, 'C1', ?, ?, ?, 1, 10, 1, 0.5, 2, ?, 'NS', 'N', ?)",
                     {store, t, s, itemId(i), isPackage(i) ? "HM" : "NM", close});
        }
    }
    tx.commit();
}

// Puts all stores back to unposted, not just the one being measured. With STK_MOVEMENT emptied,
// every iteration has to create its balance rows anew, so the iterations do equal work.
void unpost()
{
    db::Transaction tx(stkDb());
    db::exec(stkDb(), "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'N'");
    db::exec(stkDb(), "UPDATE POS_SALES SET SALES_UPDATE = 'N'");
    db::exec(stkDb(), "DELETE FROM STK_MOVEMENT");
    db::exec(stkDb(), "DELETE FROM STK_DATE_UPDATE");
    // Has to precede the counts below: until the commit the old versions are still needed for a
    // rollback and cannot be cleared. The counts themselves are thrown away; reading every row is
    // the point.
    tx.commit();
    // sweep the old record versions outside the measured time
    db::scalar(stkDb(), "SELECT COUNT(*) FROM POS_SALESDTL");
    db::scalar(stkDb(), "SELECT COUNT(*) FROM POS_SALES");
}

// Shared by the engine and the raw benchmark, so both work on the same 20,000 x 5 = 100,000 lines.
void oneStore()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    makeItems();
    makeSales("S01", 20000);
}

// 50 stores x 400 receipts x 5 lines is again 100,000 lines, which keeps the rate comparable with
// the single store.
void fiftyStores()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    makeItems();
    for (int s = 0; s < 50; ++s)
        makeSales(QStringLiteral("M%1").arg(s, 2, 10, QLatin1Char('0')), 400);
}

void BM_PostStore100k(benchmark::State &state)
{
    oneStore();
    period::StorePostingInput in;
    in.store = "S01";
    in.from = First;
    // This is 31 March, a day past the last close date, so no sale lies on the edge of the range.
    in.thru = First.addDays(Dates);
    for (auto _ : state) {
        state.PauseTiming();
        unpost();
        state.ResumeTiming();
        const auto r = period::PostStoreSales({sysDb(), appDb(), stkDb()}, in);
        if (r.outcome != period::StorePostingResult::Outcome::Posted)
            state.SkipWithError("the posting failed");
    }
    // Follows from oneStore's receipts and the five lines of each; change it together with them.
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The same writes without the engine: one increment or insert per group,
// the package parts, the flags of lines and receipts, in one transaction.
void BM_RawWrites100k(benchmark::State &state)
{
    oneStore();
    // The upper bound is exclusive: 1 April at midnight, which takes in the whole of 31 March, the
    // engine run's last day.
    const QDateTime from = First.startOfDay(), after = First.addDays(Dates + 1).startOfDay();
    for (auto _ : state) {
        state.PauseTiming();
        unpost();
        // Read while the clock is stopped, so the raw figure holds writes only. An item's 20 sales
        // fall on three dates, which makes 15,000 groups of six or seven lines. The code below
        // picks columns by position: 0 date, 1 item, 2 type, 4 quantity, 5 net amount, 6 discount.
        const std::vector<db::Row> groups = db::rows(
            stkDb(),
            "SELECT SDTL_CLOSEDATE, SDTL_PLULINKID, SDTL_ITEMTYPE, SDTL_UNITCOST, SUM(SDTL_QTY), SUM(SDTL_NETPRICE),"
            " SUM(SDTL_DISCAMT) FROM POS_SALESDTL WHERE SDTL_STORE = 'S01' GROUP BY 1, 2, 3, 4 ORDER BY 2, 1");
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        const QDateTime now = QDateTime::currentDateTime();
        for (const db::Row &g : groups) {
            const double q = g.at(4).toDouble();
            const bool hm = g.at(2).toString() == "HM";
            // Update first, insert when no row was hit. After unpost an item's first date inserts
            // and its other two update. Cost is q * 2 because makeSales gives every line a unit
            // cost of 2. A package's own balance stays at 0, since its parts carry the stock.
            if (db::exec(stkDb(),
                         "UPDATE STK_MOVEMENT SET S_SALE = S_SALE + ?, S_YSALE = S_YSALE + ?, S_DSALE = S_DSALE + ?,"
                         " S_SALE_COST = S_SALE_COST + ?, S_YSALE_COST = S_YSALE_COST + ?, S_DSALE_COST = S_DSALE_COST + ?,"
                         " S_SALE_DISC = S_SALE_DISC + ?, S_YSALE_DISC = S_YSALE_DISC + ?, S_SALE_AMT = S_SALE_AMT + ?,"
                         " S_YSALE_AMT = S_YSALE_AMT + ?, S_BALANCE = S_BALANCE - ?, S_UPDATE = CURRENT_TIMESTAMP,"
                         " S_LSDATE = CASE WHEN S_LSDATE IS NULL OR S_LSDATE < ? THEN ? ELSE S_LSDATE END"
                         " WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                         {q, q, q, q * 2, q * 2, q * 2, g.at(6), g.at(6), g.at(5), g.at(5), hm ? 0.0 : q, g.at(0), g.at(0),
                          g.at(1)}) == 0)
                db::exec(stkDb(),
                         "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST, S_SALE,"
                         " S_SALE_COST, S_YSALE, S_YSALE_COST, S_DSALE, S_DSALE_COST, S_SALE_DISC, S_SALE_AMT,"
                         " S_YSALE_DISC, S_YSALE_AMT, S_BALANCE, S_UPDATE, S_LSDATE)"
                         " VALUES ('S01', ?, '1', ?, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?)",
                         {g.at(1), g.at(1), q, q * 2, q, q * 2, q, q * 2, g.at(6), g.at(5), g.at(6), g.at(5),
                          hm ? 0.0 : -q, g.at(0)});
            // Part p goes down by p + 1 per package, the quantities makeItems wrote to
            // MAS_STOCK_HM: seven packages take 7, 14 and 21. All packages share these three rows,
            // so only the first package group inserts them.
            if (hm)
                for (int p = 0; p < 3; ++p)
                    if (db::exec(stkDb(),
                                 "UPDATE STK_MOVEMENT SET S_HMSALE = S_HMSALE + ?, S_YHMSALE = S_YHMSALE + ?,"
                                 " S_BALANCE = S_BALANCE - ?, S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                                 {q * (p + 1), q * (p + 1), q * (p + 1), now, itemId(Items + p)}) == 0)
                        db::exec(stkDb(),
                                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_PLUCODE, S_LINKCODE, S_AVGCOST,"
                                 " S_BALANCE, S_HMSALE, S_YHMSALE, S_UPDATE) VALUES ('S01', ?, ?, '1', 2, ?, ?, ?, ?)",
                                 {itemId(Items + p), itemId(Items + p), -q * (p + 1), q * (p + 1), q * (p + 1), now});
        }
        db::exec(stkDb(), "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'T' WHERE SDTL_STORE = 'S01' AND SDTL_CLOSEDATE >= ?"
                          " AND SDTL_CLOSEDATE < ? AND SDTL_UPDATE <> 'T' AND SDTL_UPDATE <> 't'",
                 {from, after});
        db::exec(stkDb(), "UPDATE POS_SALES SET SALES_UPDATE = 'T' WHERE SALES_STORE = 'S01' AND SALES_CLOSEDATE >= ?"
                          " AND SALES_CLOSEDATE < ? AND SALES_UPDATE <> 'T'",
                 {from, after});
        // Inside the measured time, so the figure includes the cost of making the writes durable.
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The data module is made once, outside the loop, while each iteration builds a new run whose
// totals cover that iteration alone.
void BM_Run50Stores(benchmark::State &state)
{
    fiftyStores();
    period::TdmStkUpdate dm(sysDb(), appDb(), stkDb());
    for (auto _ : state) {
        state.PauseTiming();
        unpost();
        std::vector<period::RunStore> stores;
        for (int s = 0; s < 50; ++s)
            stores.push_back({QStringLiteral("M%1").arg(s, 2, 10, QLatin1Char('0')), true});
        state.ResumeTiming();
        period::SalesUpdateRun run(dm, stores);
        run.from = First;
        run.thru = First.addDays(Dates);
        run.Passes({"0", "0"});
        if (run.totals.stores != 50)
            state.SkipWithError("a store was not posted");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

} // namespace

// The iteration count is fixed because each one needs a long untimed reset, which the library's
// own search for a count would repeat many times. Real time is used since CPU time would leave out
// waits for the database.
BENCHMARK(BM_PostStore100k)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawWrites100k)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Run50Stores)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
