// Vouchers, point adjustments and the loyalty export (at full size):
//   - the usage update over 1,000,000 payment rows of which 10,000 lie in the
//     range (1,000 vouchers used 10 times each), against the same writes made
//     by plain prepared statements in one transaction;
//   - a range of 100,000 vouchers checked and inserted, against a plain insert;
//   - a point adjustment over 20,000 customers with an open log row each,
//     against plain statements making the same rows;
//   - the loyalty export of 10,000 receipts with 50,000 lines (target < 5 s).
//
//   build/bench/voucher_bench --benchmark_filter='Usage'
//   build/bench/voucher_bench --benchmark_filter='Range'
//   build/bench/voucher_bench --benchmark_filter='Point'
//   build/bench/voucher_bench --benchmark_filter='Export'
//
// Sizes from the environment. By default a quick run (50,000 payments, a
// range of 10,000, 2,000 customers, 1,000 receipts: the binary within a
// minute); the full sizes, on one command line:
//   VOUCHER_BENCH_PAYMENTS=1000000 VOUCHER_BENCH_RANGE=100000
//   VOUCHER_BENCH_CUSTOMERS=20000 VOUCHER_BENCH_RECEIPTS=10000 build/bench/voucher_bench
//
// Every run puts its tables back (outside the timing) so that each run does
// the same work.
#include "bench/BenchEnv.h"
#include "platform/db/Sql.h"
#include "promotions/BlExport.h"
#include "promotions/PointAdjustData.h"
#include "promotions/VoucherData.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace promotions;

namespace {

// The SQL below writes these out as literals: makePayments loops to 10000 and 1000 and gives each
// voucher a count of 10, and resetUsage restores that 10. A change to either constant has to be
// made there as well.
constexpr int Vouchers = 1000;
constexpr int UsesPerVoucher = 10;
// the day's 10,000 voucher uses are among them
const int PaymentRows = std::max(Vouchers * UsesPerVoucher, bench::setting("VOUCHER_BENCH_PAYMENTS", 50000));
// At most 100,000: BM_RawRangeInsert numbers its ids from 7700000, so 100,000 of them end at
// 7799999, and the next would be 7800000, which the '77' filter in dropRange does not delete.
const int RangeSize = bench::setting("VOUCHER_BENCH_RANGE", 10000);
const int Customers = bench::setting("VOUCHER_BENCH_CUSTOMERS", 2000);
const int Receipts = bench::setting("VOUCHER_BENCH_RECEIPTS", 1000);
// makeReceipts works out receipt and sequence number with a literal 5 (i / 5 and MOD(i, 5)). The
// two must stay equal, or some receipts get no lines or some lines no receipt.
constexpr int LinesPerReceipt = 5;

// makePayments has the same day as a literal. It dates the other payments -1 - MOD(i, 300) days
// from it, so 1 to 300 days earlier (i = 0 gives 3 June), and a range of this one day takes in
// just the C2 uses.
const QDate UsageDay(2024, 6, 4);

// Payments, vouchers, receipts, customer balances and logs are in POSSTK; the customer and item
// masters and the loyalty setup are in POSAPP. A bench customer therefore has rows in both, tied
// by its code.
db::Database stk() { return bench::env().db("POSSTK"); }
db::Database app() { return bench::env().db("POSAPP"); }

// ---- usage ---------------------------------------------------------------------------------------

void makePayments()
{
    // The library calls a benchmark function again for each repetition, and both usage benchmarks
    // start here, so the flag keeps the rows from being inserted twice in one process.
    static bool made = false;
    if (made)
        return;
    // With the default 50,000 payments the loop below makes one block, 0 to 40,000; with 1,000,000
    // it makes twenty, the last from 950,000 to 990,000. With 10,000 or fewer it makes none.
    made = true;
    // 990,000 payments on other days, then the 10,000 voucher uses of the day
    // in blocks of 50,000 rows, each its own transaction: one statement of
    // a million inserts keeps an undo record of every row and crawls
    for (int start = 0; start < PaymentRows - Vouchers * UsesPerVoucher; start += 50000)
        db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = %1; BEGIN WHILE (i < %2) DO BEGIN "
                                "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, "
                                "PYMT_CLOSEDATE, PYMT_PAYAMT, PYMT_VCTYPE, PYMT_VCID, PYMT_VCUPDATE, PYMT_STATUS) "
                                "VALUES ('S01', 'C1', :i, 1, DATEADD(-1 - MOD(:i, 300) DAY TO TIMESTAMP "
                                "'2024-06-04 00:00:00'), 5, IIF(MOD(:i, 7) = 0, 'VC', 'CS'), 'X', 'F', 'NS'); "
                                "i = i + 1; END END")
                            .arg(start)
                            .arg(std::min(start + 50000, PaymentRows - Vouchers * UsesPerVoucher)));
    // MOD(i, 1000) deals the uses round the vouchers: i = 7, 1007, 2007 and so on up to 9007 all
    // pay with V000007, ten uses in all. PYMT_CTRNO 'C2' keeps these rows apart from the 'C1' rows
    // above; resetUsage and BM_RawUsageWrites pick them by it.
    db::exec(stk(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 10000) DO BEGIN "
                    "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, "
                    "PYMT_PAYAMT, PYMT_VCTYPE, PYMT_VCID, PYMT_VCUPDATE, PYMT_STATUS) VALUES ('S01', 'C2', :i, 1, "
                    "TIMESTAMP '2024-06-04 00:00:00', 5, 'VC', 'V' || LPAD(MOD(:i, 1000), 6, '0'), 'F', 'NS'); "
                    "i = i + 1; END END");
    // The ids are built as in the payments, V000000 to V000999, so each use finds its voucher, and
    // the balance of 10 is exactly what ten uses take.
    db::exec(stk(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000) DO BEGIN "
                    "INSERT INTO MAS_VOUCHER (M_ID, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT, M_STATUS) "
                    "VALUES ('V' || LPAD(:i, 6, '0'), 10, 0, 10, 'T'); i = i + 1; END END");
}

// BM_RawUsageWrites marks the payments 'T' and takes every balance to 0, and BM_VoucherUsage wants
// all 10,000 uses counted in every run, so both call this with the clock stopped to start from
// unmarked payments and full balances.
void resetUsage()
{
    db::exec(stk(), "UPDATE POS_PAYMENT SET PYMT_VCUPDATE = 'F' WHERE PYMT_CTRNO = 'C2'");
    db::exec(stk(), "UPDATE MAS_VOUCHER SET M_USED_COUNT = 0, M_BALANCE_COUNT = 10, M_STATUS = 'T'");
    // the old row versions go now, not inside the next timed run
    db::exec(stk(), "SELECT COUNT(*) FROM POS_PAYMENT WHERE PYMT_CTRNO = 'C2'");
    // Without a WHERE the count goes through every voucher, which clears the versions left by the
    // update above; the number itself is not needed.
    db::scalar(stk(), "SELECT COUNT(*) FROM MAS_VOUCHER");
}

// The returned count is checked so that a run which passes over some uses ends as an error, not as
// a good time. Finding the payments among all the others is part of what is timed, since the
// function is given only the database and dates.
void BM_VoucherUsage(benchmark::State &state)
{
    makePayments();
    for (auto _ : state) {
        state.PauseTiming();
        resetUsage();
        state.ResumeTiming();
        const int counted = UpdateVoucherUsage(stk(), UsageDay, UsageDay, UsageDay);
        if (counted != Vouchers * UsesPerVoucher)
            state.SkipWithError("not every use was counted");
    }
}

// The baseline for BM_VoucherUsage: keys and voucher ids are read before the loop, so the clock
// covers only the 20,000 updates, two for each use, and the commit.
void BM_RawUsageWrites(benchmark::State &state)
{
    makePayments();
    std::vector<std::pair<int, QString>> uses;
    for (const db::Row &r : db::rows(stk(), "SELECT PYMT_TRANSNO, PYMT_VCID FROM POS_PAYMENT WHERE PYMT_CTRNO = 'C2'"))
        uses.emplace_back(r.at(0).toInt(), r.at(1).toString());
    const QDateTime day(UsageDay, QTime(0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        resetUsage();
        state.ResumeTiming();
        db::Transaction t(stk());
        for (const auto &[transNo, id] : uses) {
            db::exec(stk(), "UPDATE POS_PAYMENT SET PYMT_VCUPDATE = 'T' WHERE PYMT_STORE = 'S01' AND PYMT_CTRNO = 'C2' "
                            "AND PYMT_TRANSNO = ? AND PYMT_SEQNO = 1",
                     {transNo});
            // Each voucher is updated ten times, once for each use, so it goes from 0 used and 10
            // left to 10 used and 0 left.
            db::exec(stk(), "UPDATE MAS_VOUCHER SET M_USED_COUNT = M_USED_COUNT + 1, M_BALANCE_COUNT = M_BALANCE_COUNT - 1, "
                            "M_DATE_CHANGE = ? WHERE M_ID = ?",
                     {day, id});
        }
        t.commit();
    }
}

// ---- range --------------------------------------------------------------------------------------

void dropRange()
{
    // Both range benchmarks rely on ids beginning with 77, while the usage vouchers begin with V
    // and stay. The count then clears the deleted rows before the clock starts, as in resetUsage.
    db::exec(stk(), "DELETE FROM MAS_VOUCHER WHERE M_ID STARTING WITH '77'");
    db::scalar(stk(), "SELECT COUNT(*) FROM MAS_VOUCHER");
}

// Times the whole path from building the ids through checking them to inserting the rows. The ids
// of the previous run must be gone first, or the check would meet them again.
void BM_VoucherRange(benchmark::State &state)
{
    VoucherRangeInput in;
    // Ids made from this prefix have to start with 77, or dropRange would leave them behind for
    // the next run.
    in.prefix = "7700000";
    in.reference = "BENCH";
    in.amount = "0";
    in.totalCount = "1";
    in.quantity = QString::number(RangeSize);
    in.expiry = QDate(2025, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        dropRange();
        state.ResumeTiming();
        const auto rows = ValidateVoucherIds(stk(), VoucherRangeIds(in, VoucherRangeSettings()), in.reference);
        if (InsertVoucherRange(stk(), rows, in, "S01", QDate(2024, 6, 5)) != RangeSize)
            state.SkipWithError("the range was not inserted whole");
    }
}

// Writes as many rows as BM_VoucherRange, with the same store, reference, amount and count, but
// numbers the ids directly and checks none of them, so the gap between the two times shows what
// the range functions add.
void BM_RawRangeInsert(benchmark::State &state)
{
    const QDateTime day(QDate(2024, 6, 5), QTime(0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        dropRange();
        state.ResumeTiming();
        db::Transaction t(stk());
        for (int i = 0; i < RangeSize; ++i)
            db::exec(stk(),
                     "INSERT INTO MAS_VOUCHER (M_ID, M_STORE, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT, "
                     "M_BALANCE_COUNT, M_CHECK_EXPIRY, M_DATE_EXPIRY, M_STATUS, M_DATE_CREATE, M_DATE_CHANGE, M_LINKING) "
                     "VALUES (?, 'S01', 'BENCH', 0, 1, 0, 1, 'T', ?, 'T', ?, ?, 'F')",
                     {QString::number(7700000 + i), day, day, day});
        t.commit();
    }
}

// ---- point adjustment ------------------------------------------------------------------------------

QStringList makeCustomers()
{
    // The filled list doubles as the sign that the rows exist, so both point benchmarks and their
    // repetitions share one set of customers.
    static QStringList codes;
    if (!codes.isEmpty())
        return codes;
    db::exec(app(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                            "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_STATUS) VALUES ('K' || LPAD(:i, 6, '0'), "
                            "'Bench', '10'); i = i + 1; END END")
                        .arg(Customers));
    // The codes are built as in MAS_CUSTOMER above, so each customer picked from POSAPP has its
    // balance row in POSSTK.
    db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                            "INSERT INTO SAL_CUSTOMER_BAL (CB_CODE, CB_OPOINT, CB_POINTADJUST, CB_MPOINTADJUST, "
                            "CB_YPOINTADJUST, CB_TPOINT) VALUES ('K' || LPAD(:i, 6, '0'), 5, 0, 0, 0, 100); i = i + 1; "
                            "END END")
                        .arg(Customers));
    // Codes from K000000 on sort below ZZZ, so the range takes in every customer made above.
    // BM_PointAdjust compares its result with Customers, so no other customer may fall in the
    // range.
    codes = CustomersInRange(app(), QString(), "", "ZZZ");
    return codes;
}

// Each customer with two open log rows of earlier days.
void resetLog()
{
    db::exec(stk(), "DELETE FROM SAL_CUSTOMER_LOG");
    db::exec(stk(), "DELETE FROM AR_CUSTOMER_POINT_ADJ");
    // Integer division pairs the rows: i = 6 and i = 7 both give K000003, dated 4 and 3 June.
    // CB_CLOSEDATE is left out and so stays null, which is how BM_RawPointWrites knows an open
    // row.
    db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                            "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_SALESAMT, CB_POINT, "
                            "CB_OPOINT, CB_POINTADJUST) VALUES ('S01', DATEADD(-1 - MOD(:i, 2) DAY TO TIMESTAMP "
                            "'2024-06-05 00:00:00'), 'K' || LPAD(:i / 2, 6, '0'), 10, 1, 5, 0); i = i + 1; END END")
                        .arg(2 * Customers));
    // The counts clear the rows deleted above and the balance versions left by the last run, so
    // that the next timed run does not pay for them.
    db::scalar(stk(), "SELECT COUNT(*) FROM SAL_CUSTOMER_LOG");
    db::scalar(stk(), "SELECT COUNT(*) FROM SAL_CUSTOMER_BAL");
}

// Picking the customers is not timed: the codes come from makeCustomers before the loop.
void BM_PointAdjust(benchmark::State &state)
{
    const QStringList codes = makeCustomers();
    // The date is one day after the newest log row of resetLog, so both rows of each customer
    // belong to earlier days.
    const PointAdjustment a{QDate(2024, 6, 5), "S01", "ANN", "", "ZZZ", "Bench", 50};
    for (auto _ : state) {
        state.PauseTiming();
        resetLog();
        state.ResumeTiming();
        if (AdjustPoints(stk(), codes, a, nullptr) != Customers)
            state.SkipWithError("not every customer was adjusted");
    }
}

void BM_RawPointWrites(benchmark::State &state)
{
    const QStringList codes = makeCustomers();
    const QDateTime day(QDate(2024, 6, 5), QTime(0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        resetLog();
        state.ResumeTiming();
        db::Transaction t(stk());
        for (const QString &code : codes) {
            db::exec(stk(), "UPDATE SAL_CUSTOMER_BAL SET CB_POINTADJUST = CB_POINTADJUST + 50, CB_MPOINTADJUST = "
                            "CB_MPOINTADJUST + 50, CB_YPOINTADJUST = CB_YPOINTADJUST + 50, CB_TPOINT = CB_TPOINT + 50 "
                            "WHERE CB_CODE = ?",
                     {code});
            // With no GROUP BY the sums always give one row. The two open rows of resetLog, each
            // with sales of 10 and 1 point, become 20 and 2, and CB_POINTADJUST becomes 50 + 0 + 0
            // = 50.
            db::exec(stk(), "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_SALESAMT, CB_POINT, "
                            "CB_OPOINT, CB_POINTADJUST, CB_UPDATE) SELECT 'S01', ?, ?, SUM(CB_SALESAMT), SUM(CB_POINT), "
                            "10, 50 + SUM(CB_POINTADJUST), 'T' FROM SAL_CUSTOMER_LOG WHERE CB_STORE = 'S01' AND "
                            "CB_CLOSEDATE IS NULL AND CB_CODE = ?",
                     {day, code, code});
            // Must follow the insert, which sums the rows deleted here; the other way round the
            // sums would be null. The new row is dated the day itself, so the < spares it.
            db::exec(stk(), "DELETE FROM SAL_CUSTOMER_LOG WHERE CB_STORE = 'S01' AND CB_CLOSEDATE IS NULL AND "
                            "CB_CODE = ? AND CB_TRANSDATE < ?",
                     {code, day});
            // The values go in by column position, so this line depends on the column order of
            // AR_CUSTOMER_POINT_ADJ.
            db::exec(stk(), "INSERT INTO AR_CUSTOMER_POINT_ADJ VALUES (?, 'S01', ?, 'ANN', 50, 'Bench', CURRENT_TIMESTAMP)",
                     {day, code});
        }
        t.commit();
    }
}

// ---- loyalty export --------------------------------------------------------------------------------

void makeReceipts()
{
    // Filled once for all repetitions; BM_ExportReceipts has no reset and works on these same rows
    // each time.
    static bool made = false;
    if (made)
        return;
    made = true;
    // A thousand items, B000000 to B000999, each with its link id ending in -1. The receipt lines
    // below build code and link id by the same expressions, so every line has its item.
    db::exec(app(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000) DO BEGIN "
                    "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_COLOR, M_SIZE, "
                    "M_TYPE, M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, "
                    "M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, "
                    "M_QTY_PER_RCPT, M_BL_POINT, M_BL_AMOUNT) VALUES ('B' || LPAD(:i, 6, '0'), '1', "
                    "'B' || LPAD(:i, 6, '0') || '-1', 'Bench item', '', '', '', 'NM', '', 1, 1, 1, 1, 1, 1, 1, 0, 0, "
                    "TIMESTAMP '2080-01-01 00:00:00', 0, 0, 1, 0, 1, 2); i = i + 1; END END");
    // The period of 1 to 30 June takes in the receipts' day, 10 June, and each receipt's net sales
    // of 100 lie above the M_RCPTMINSPEND of 50.
    db::exec(app(), "INSERT INTO MAS_BL_SETUP (M_STORE, M_DATEFROM, M_DATETO, M_PLULINKID, M_ACTIVE, M_PLUCODE, "
                    "M_XPOINTS, M_RCPTMINSPEND) VALUES ('', TIMESTAMP '2024-06-01 00:00:00', "
                    "TIMESTAMP '2024-06-30 00:00:00', '', 'T', '', 2, 50)");
    // Each pass makes a receipt and its single payment under the same transaction number. The 100
    // equals the five lines of 20 made below, so change the amounts together.
    db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN ").arg(Receipts) +
                    "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME, "
                    "SALES_CLOSEDATE, SALES_STATUS, SALES_NETSALES, SALES_GROSS, SALES_OPENMEMB_TYPE, "
                    "SALES_OPENMEMB_CODE, SALES_TRANSNO_RF) VALUES ('S01', 'B1', :i, :i, "
                    "TIMESTAMP '2024-06-10 12:00:00', TIMESTAMP '2024-06-10 00:00:00', 'NS', 100, 100, 'BONUSLINK', "
                    "'M' || :i, ''); "
                    "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, "
                    "PYMT_STATUS, PYMT_PAYBYCODE, PYMT_MASCODE, PYMT_OPENMEMB_TYPE) VALUES ('S01', 'B1', :i, 1, "
                    "TIMESTAMP '2024-06-10 00:00:00', 'NS', 'CS', '', 'BONUSLINK'); i = i + 1; END END");
    db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN ")
                        .arg(Receipts * LinesPerReceipt) +
                    "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO, "
                    "SDTL_PLULINKID, SDTL_QTY, SDTL_NETPRICE, SDTL_STATUS, SDTL_CLOSEDATE, SDTL_OPENMEMB_TYPE, "
                    "SDTL_STK_GROUP) VALUES ('S01', 'B1', :i / 5, MOD(:i, 5) + 1, 'B' || LPAD(MOD(:i, 1000), 6, '0'), "
                    "'B' || LPAD(MOD(:i, 1000), 6, '0') || '-1', 1, 20, 'NS', TIMESTAMP '2024-06-10 00:00:00', "
                    "'BONUSLINK', 'G1'); i = i + 1; END END");
}

void BM_ExportReceipts(benchmark::State &state)
{
    makeReceipts();
    testsupport::TestEnv &env = bench::env();
    // Written anew on each call, and with one iteration to a repetition every timed run starts
    // from FILE_SEQNO=1.
    env.writeFile("OpenMemb.ini", "[BONUSLINK]\r\nFILE_SEQNO=1\r\nSOURCE=BEN\r\n");
    for (auto _ : state) {
        // Reading the receipts and writing the files are timed together. Day, store and 'B1' must
        // match what makeReceipts inserted, or the count below falls short.
        const BlEnquiry e = ReadBlEnquiry(stk(), QDate(2024, 6, 10), QDate(2024, 6, 10), "S01", "B1");
        const BlFiles files = ExportBl(app(), stk(), e, env.appPath(), QDate(2024, 6, 10));
        if (files.salesReceipts != Receipts)
            state.SkipWithError("not every receipt was exported");
    }
}

} // namespace

// One iteration to a repetition gives three separate times for each benchmark. Registration order
// is run order: the usage pair comes before the range pair, so its full counts and updates of
// MAS_VOUCHER meet only the 1,000 usage vouchers.
BENCHMARK(BM_VoucherUsage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RawUsageWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_VoucherRange)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RawRangeInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PointAdjust)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RawPointWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// The export has no plain-statement partner; its time is read against the target at the top.
BENCHMARK(BM_ExportReceipts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
