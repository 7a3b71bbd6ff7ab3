// Preparing a store for a stock take over an item master of 50,000 items
// (45,000 plain items with a balance row each, 5,000 packages of two
// components, 1,000 serial-tracked items with 5 serials each in the store),
// through the preparation's data module, beside the same writes as plain
// prepared statements in one transaction over the stock and history
// databases. Arg 0: "Data New" without a filter; arg 1: "Add-On" with a
// filter of half the brands (a quarter of the rows prepared before).
// Targets: each run under 20 s, and within 2x of the plain statements.
//
//   build/bench/preparation_bench --benchmark_filter=Prepar
// With PHASES=1 in the environment each run prints the time of its phases.
#include "MovementBenchData.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "stocktake/dm_Preparation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>
#include <algorithm>

namespace {

constexpr int Items = 45000;        // M0 .. M44999, each with a row in S01
constexpr int Packages = 5000;      // HM0 .. HM4999, two components each
constexpr int SerialItems = 1000;   // M0 .. M999 are serial-tracked
constexpr int SerialsPerItem = 5;   // 5,000 serials in the store

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// History database, which holds the stock take lists MAS_STOCK_TAKE and MAS_STOCK_TAKE_SN; it
// shares a transaction with the stock database in resetStore and in the raw run.
db::Database hisDb() { return bench::env().db("POSHIS"); }

// Five padded digits, so 7 gives M00007. The SQL below cuts the number out with SUBSTRING FROM 2
// FOR 5, and the raw run takes the first six characters of a link id as the item code; both depend
// on this width.
QString plain(int i) { return QStringLiteral("M%1").arg(i, 5, 10, QChar('0')); }
QString package(int p) { return QStringLiteral("HM%1").arg(p, 4, 10, QChar('0')); }
// Items and packages cycle through B0 to B9 by their last digit, so a brand range covers an exact
// share and SQL can work out the brand as the number modulo 10.
QString brand(int i) { return QStringLiteral("B%1").arg(i % 10); }

// The brand value b also fills category, group, department and shelf, so one range works for all
// five filter columns. The link id is the code plus "-1", the key the stock rows, components and
// serials refer to.
void addItem(const QString &code, const QString &type, const QString &serial, const QString &b)
{
    db::exec(appDb(),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
             " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
             " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE, M_BRAND,"
             " M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_COLOR, M_SIZE)"
             " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, '2030-01-01', 0, 0, 0, 0, ?, ?, 'T',"
             " ?, ?, ?, ?, ?, 'BLUE', 'M')",
             {code, code + "-1", "Item " + code, "9" + code, "A" + code, type, serial, b, b, b, b, b});
}

// Both benchmarks call this, but the static flag lets the master be filled only once per process;
// resetStore puts the changing tables back between runs.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Items; ++i) {
        addItem(plain(i), "NM", i < SerialItems ? "T" : "F", brand(i));
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                          " VALUES ('S01', ?, '1', ?, 10, 1.25)",
                 {plain(i), plain(i) + "-1"});
    }
    for (int p = 0; p < Packages; ++p) {
        addItem(package(p), "HM", "F", brand(p));
        for (int part = 0; part < 2; ++part) {
            // Package p takes items 2p and 2p+1: HM0012 holds M00024 and M00025. With 5,000
            // packages the highest is M09999, so no item is in two packages and the modulo does
            // not wrap.
            const QString item = plain((p * 2 + part) % Items);
            db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                              " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, 1)",
                     {package(p), package(p) + "-1", item, item + "-1"});
        }
    }
    for (int i = 0; i < SerialItems; ++i)
        for (int s = 0; s < SerialsPerItem; ++s)
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN)"
                              " VALUES (?, ?, 'S01', 'F', 'S01')",
                     {plain(i) + "-1", QStringLiteral("SN%1-%2").arg(i).arg(s)});
    tx.commit();
}

const QDate MonthEnd(2026, 3, 31);

// The store as it stands before a run: balances 10, nothing prepared
// (or, for an Add-On, a quarter of the rows prepared and the month's row).
void resetStore(bool addOn)
{
    db::Transaction tx({stkDb(), hisDb()});
    // Package rows come from a run, not from prepare(), so they are removed here. This must come
    // before the Add-On update below, whose CAST would fail on them: characters 2 to 6 of HM0007-1
    // are M0007, not a number.
    db::exec(stkDb(), "DELETE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID STARTING WITH 'HM'");
    db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_BALANCE = 10, S_BALANCE_PREV = 0, S_STKTAKE = 0,"
                      " S_STKTAKE_FLAG = 'N' WHERE S_STORE = 'S01'");
    db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'F', S_REMARK_2 = NULL WHERE S_STORE = 'S01'");
    db::exec(stkDb(), "DELETE FROM STK_PERIOD_CLOSE");
    db::exec(hisDb(), "DELETE FROM MAS_STOCK_TAKE");
    db::exec(hisDb(), "DELETE FROM MAS_STOCK_TAKE_SN");
    if (addOn) {
        // SQL reads the old values on the right-hand side, so S_BALANCE_PREV gets 10 before
        // S_BALANCE becomes 0. Every fourth item is hit (M00000, M00004 and so on), 11,250 of the
        // 45,000 rows.
        db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_BALANCE_PREV = S_BALANCE, S_BALANCE = 0, S_STKTAKE_FLAG = 'Y'"
                          " WHERE S_STORE = 'S01' AND MOD(CAST(SUBSTRING(S_PLULINKID FROM 2 FOR 5) AS INTEGER), 4) = 0");
        // The raw Add-On run updates this row instead of inserting one, so it must exist, with the
        // same midnight timestamp. The memo needs some text, because appending to NULL would give
        // NULL.
        db::exec(stkDb(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, 'S01', 'P', 'x')",
                 {QDateTime(MonthEnd, QTime(0, 0))});
    }
    tx.commit();
}

// Passes brands B0 to B4, which is 22,500 plain items and 2,500 packages. The other four ranges
// are the same because addItem stores the brand in those columns too.
stocktake::PreparationRanges halfTheBrands()
{
    stocktake::PreparationRanges r;
    r.filtered = true;
    r.brandFrom = r.categoryFrom = r.groupFrom = r.departmentFrom = r.shelfFrom = "B0";
    r.brandTo = r.categoryTo = r.groupTo = r.departmentTo = r.shelfTo = "B4";
    return r;
}

void BM_Preparation(benchmark::State &state)
{
    prepare();
    const bool addOn = state.range(0) != 0;
    TdmPreparation dm(sysDb(), appDb(), stkDb(), hisDb());
    for (auto _ : state) {
        state.PauseTiming();
        // Runs with the clock paused and commits before timing resumes, so each iteration starts
        // from the same store and the reset is not measured.
        resetStore(addOn);
        state.ResumeTiming();
        TdmPreparation::RunRequest request;
        request.store = "S01";
        request.monthEnd = MonthEnd;
        request.addOn = addOn;
        request.user = "BENCH";
        if (addOn)
            request.ranges = halfTheBrands();
        QElapsedTimer phase;
        phase.start();
        if (qEnvironmentVariableIsSet("PHASES"))
            request.onLine = [&](const QString &line) {
                // restart() returns the time since the previous line and starts again, so each
                // figure is the time that led up to its line, not a running total.
                std::fprintf(stderr, "%6lld ms %s\n", phase.restart(), qPrintable(line.left(40)));
            };
        const auto outcome = dm.Run(request);
        if (outcome.result != TdmPreparation::Result::Done)
            state.SkipWithError(qPrintable("the run failed: " + outcome.error));
    }
    // Both benchmarks count the whole master of 50,000 for either argument, so their rates can be
    // compared argument by argument.
    state.SetItemsProcessed(state.iterations() * (Items + Packages));
}

// The same writes as plain prepared statements, row by row, with the item
// lists known beforehand: the flags reset, each item's row frozen, each
// package's row made and its components frozen, the serials marked, the
// lists rebuilt and the period row written.
void BM_RawPreparationWrites(benchmark::State &state)
{
    prepare();
    const bool addOn = state.range(0) != 0;
    struct Item {
        QString id, plucode, brand;
        bool package;
    };
    std::vector<Item> items;
    for (int i = 0; i < Items; ++i)
        items.push_back({plain(i) + "-1", plain(i), brand(i), false});
    for (int p = 0; p < Packages; ++p)
        items.push_back({package(p) + "-1", package(p), brand(p), true});
    // Puts ids in key order, with HM before M. Packages are therefore handled first, and their
    // components are already frozen when their own turn comes.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.id < b.id; });
    // Keeps a row from being frozen twice. M00000 is frozen through HM0000, its balance of 10
    // moving to S_BALANCE_PREV; on its own turn the flag is 'Y' and no row matches. Without this
    // condition the second pass would overwrite the 10 with 0. The first form skips a NULL flag,
    // the second accepts it.
    const QString rule = addOn ? " AND S_STKTAKE_FLAG = 'N'" : " AND S_STKTAKE_FLAG IS DISTINCT FROM 'Y'";
    const QString freeze = "UPDATE STK_MOVEMENT SET S_BALANCE_PREV = S_BALANCE, S_BALANCE = 0, S_STKTAKE = 0,"
                           " S_STKTAKE_FLAG = 'Y', S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?" + rule;
    const QString packageRow = "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_PLUCODE, S_LINKCODE,"
                               " S_AVGCOST, S_BALANCE, S_BALANCE_PREV, S_STKTAKE, S_STKTAKE_FLAG, S_UPDATE)"
                               " VALUES ('S01', ?, ?, '1', 2.5, 0, 0, 0, 'Y', ?) MATCHING (S_STORE, S_PLULINKID)";
    const QString list = "UPDATE OR INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_ODESC,"
                         " M_BARCODE, M_ALU, M_STOCKPACK, M_PLULINKID, M_LINKCODE, M_TYPE, M_CS_ROW, M_CS_COL,"
                         " M_SALEPACK, M_UNITCOST, M_CS, M_GROUP, M_DEPARTMENT, M_CATEGORY, M_BRAND, M_SHELF)"
                         " VALUES ('S01', ?, ?, 'BLUE', 'M', NULL, ?, ?, NULL, ?, '1', ?, NULL, NULL, NULL, 2.5, NULL,"
                         " ?, ?, ?, ?, ?) MATCHING (M_CODE, M_PLUCODE, M_LINKCODE)";
    const QString serialList = "UPDATE OR INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN)"
                               " VALUES ('S01', ?, ?, ?) MATCHING (M_STORE, M_PLULINKID, M_SN)";
    for (auto _ : state) {
        state.PauseTiming();
        resetStore(addOn);
        state.ResumeTiming();
        const QDateTime now = QDateTime::currentDateTime();
        db::Transaction tx({stkDb(), hisDb()});
        // Must come before the loop: a flag left at 'Y' would make the freeze pass over its row.
        if (!addOn)
            db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'N' WHERE S_STORE = 'S01'");
        for (const Item &item : items) {
            // Comparing as text works because the brands have a single digit.
            if (addOn && item.brand > "B4")
                continue;
            if (item.package) {
                db::exec(stkDb(), packageRow, {item.id, item.plucode, now});
                // Gets the package number back from its code and repeats the formula of prepare().
                // Components are frozen whatever their own brand: HM0003 is in B3 and passes the
                // filter, yet its items M00006 and M00007 are in B6 and B7.
                const int p = item.plucode.mid(2).toInt();
                for (int part = 0; part < 2; ++part)
                    db::exec(stkDb(), freeze, {now, plain((p * 2 + part) % Items) + "-1"});
            } else {
                db::exec(stkDb(), freeze, {now, item.id});
            }
        }
        // For an Add-On, number modulo 10 below 5 is the same filter as brands B0 to B4, which
        // marks 2,500 of the 5,000 serials. The CAST works because prepare() gives serials to
        // plain items only.
        db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'X', S_MODIFY_DATE = ? WHERE S_STATUS = 'F'"
                          " AND S_STORE = 'S01'" + QString(addOn ? " AND MOD(CAST(SUBSTRING(S_PLULINKID FROM 2 FOR 5)"
                                                                    " AS INTEGER), 10) < 5" : ""),
                 {now});
        if (!addOn) {
            // A NULL remark does not satisfy <> '', so only rows holding actual text are written.
            db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = '' WHERE S_STATUS = 'X' AND S_STORE = 'S01'"
                              " AND S_REMARK_2 <> ''");
            // Data New rebuilds the store's lists from nothing; an Add-On leaves them and relies
            // on the MATCHING clauses to update or add rows.
            db::exec(hisDb(), "DELETE FROM MAS_STOCK_TAKE WHERE M_CODE = 'S01'");
            db::exec(hisDb(), "DELETE FROM MAS_STOCK_TAKE_SN WHERE M_STORE = 'S01'");
        }
        for (const Item &item : items) {
            if (addOn && item.brand > "B4")
                continue;
            db::exec(hisDb(), list, {item.plucode, "Item " + item.plucode, "9" + item.plucode, "A" + item.plucode,
                                     item.id, item.package ? "HM" : "NM", item.brand, item.brand, item.brand,
                                     item.brand, item.brand});
        }
        // Has to follow the update that sets 'X', since that status picks the serials to list.
        for (const db::Row &r : db::rows(stkDb(), "SELECT S_PLULINKID, S_SN FROM STK_MOVEMENT_SN WHERE S_STATUS = 'X'"
                                                  " AND S_STORE = 'S01'"))
            db::exec(hisDb(), serialList, {r[0].toString().left(6), r[0], r[1]});
        if (addOn)
            db::exec(stkDb(), "UPDATE STK_PERIOD_CLOSE SET S_MEMO = S_MEMO || ? WHERE S_DATE = ? AND S_STORE = 'S01'"
                              " AND S_PERIOD = 'P'",
                     {"note", QDateTime(MonthEnd, QTime(0, 0))});
        else
            db::exec(stkDb(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, 'S01', 'P', ?)",
                     {QDateTime(MonthEnd, QTime(0, 0)), "note"});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * (Items + Packages));
}

} // namespace

// The iteration count is fixed at three per argument, so the library does not choose it from the
// measured time.
BENCHMARK(BM_Preparation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawPreparationWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::AsDeclared);
}
