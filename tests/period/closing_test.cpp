// The month end and year end without a window: dates, settings, roll-overs,
// snapshots, serials, purges and the transaction over both databases.
#include "ClosingFixture.h"

#include "platform/db/Errors.h"

#include <QFile>
#include <QTextStream>

using namespace closingtest;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// The purge-until date by the closing windows' month table: the first day of
// the first kept month, by the cases of d = m - k, less one day.
QDate tableFormula(const QDate &closing, int k)
{
    // The first kept month is the closing month less k, plus one, so dd + 1 counts it from January
    // of the closing year; the branches bring it back into 1 to 12. For 31/12/2019 and k = 18, dd
    // is -6: month 7 of 2018, and the day before 01/07/2018 is 30/06/2018.
    const int m = closing.month(), y = closing.year(), dd = m - k;
    QDate first;
    // For dd from -24 to -13 this gives months 1 to 12 two years back. Below -24 the month would
    // be 0 or less and the date invalid, so callers must keep k at or under m + 24.
    if (dd < -12)
        first = QDate(y - 2, dd + 25, 1);
    else if (dd < 0)
        first = QDate(y - 1, dd + 13, 1);
    else if (dd == 0)
        first = QDate(y, 1, 1);
    else
        first = QDate(y, dd + 1, 1);
    // Stepping back one day from the first of a month finds the month's last day without a table
    // of lengths. For 29/02/2024 and k = 18, dd is -16, the first kept day 01/09/2022 and the
    // result 31/08/2022.
    return first.addDays(-1);
}

} // namespace

TEST(ClosingDates, ClosingAndPurgeUntilDates)
{
    // The argument may be any day of the month to close; the result is its last day. The two dates
    // cover a leap February and a December, where a step into the next month also changes the
    // year.
    EXPECT_EQ(period::MonthClosingDate(d(2024, 2, 1)), d(2024, 2, 29));
    EXPECT_EQ(period::MonthClosingDate(d(2023, 12, 5)), d(2023, 12, 31));
    EXPECT_EQ(period::YearClosingDate(2019), d(2019, 12, 31));
    // The rows reach the different branches of the month table: 31/01/2020 with 1 month and
    // 31/03/2020 with 3 give dd = 0 and end on the same 31/12/2019, while 31/12/2019 with 24 gives
    // dd = -12, the edge between one year back and two.
    const struct {
        QDate closing;
        int keep;
        QDate until;
    } cases[] = {
        {d(2019, 12, 31), 18, d(2018, 6, 30)}, {d(2020, 1, 31), 1, d(2019, 12, 31)},
        {d(2020, 3, 31), 3, d(2019, 12, 31)},  {d(2020, 1, 31), 18, d(2018, 7, 31)},
        {d(2024, 2, 29), 18, d(2022, 8, 31)},  {d(2019, 12, 31), 24, d(2017, 12, 31)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(period::PurgeUntilDate(c.closing, c.keep), c.until) << c.closing.toString().toStdString() << " " << c.keep;
}

// Every month end of 2019 to 2025 with 1 to 60 months to keep, against
// dateutil's month arithmetic (data/purge_until.py) and, where the windows'
// month table reaches (k up to m + 24), against that table.
TEST(ClosingDates, PurgeUntilAgreesWithDateutilAndTheMonthTable)
{
    QFile file(QStringLiteral(PERIOD_TEST_DATA) + "/purge_until.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    int lines = 0, tabled = 0;
    while (!in.atEnd()) {
        // A line holds the closing date, the months to keep and the expected date, the dates in
        // ISO form, parted by single spaces. A blank line splits into one part and stops the test
        // at the size check.
        const QStringList f = in.readLine().split(' ');
        ASSERT_EQ(f.size(), 3);
        const QDate closing = QDate::fromString(f[0], Qt::ISODate);
        const int k = f[1].toInt();
        const QDate expected = QDate::fromString(f[2], Qt::ISODate);
        // ASSERT stops at the first wrong line; with EXPECT one mistake in the arithmetic could
        // print thousands of failures.
        ASSERT_EQ(period::PurgeUntilDate(closing, k), expected) << f.join(' ').toStdString();
        // How far the table reaches depends on the closing month: k up to 25 for a January
        // closing, up to 36 for a December one. Larger values are checked against the file alone.
        if (k <= closing.month() + 24) {
            ASSERT_EQ(tableFormula(closing, k), expected) << f.join(' ').toStdString();
            ++tabled;
        }
        ++lines;
    }
    // The loop accepts a file of any length, even an empty one, so the 5040 lines are counted here
    // to catch a data file cut short.
    EXPECT_EQ(lines, 7 * 12 * 60);
    // This shows that the second comparison took place. In a full file 366 lines of each year are
    // within the table's reach, the sum of 25 to 36.
    EXPECT_GT(tabled, 0);
}

class ClosingSettingsTest : public ClosingTest {};

TEST_F(ClosingSettingsTest, ValuesNoSetupDialogWritesRefuseTheClosing)
{
    // An empty Setup.ini gives the defaults, 18 months and list 2. Fractions, words, zero and a
    // list number of 3 are refused instead of being replaced by a default. The year end reads
    // MONTH_TO_REMAIN_Y and does not look at CHECK_NOT_ALLOW_CLOSING_MONTH: the value 9 passes
    // there and the list stays 2.
    const struct {
        const char *text;
        ClosingKind kind;
        bool refused;
        // The two expected values count only when the closing is not refused; refused rows carry
        // zeros as fillers.
        int keep;
        int list;
    } cases[] = {
        {"", ClosingKind::Month, false, 18, 2},
        {"MONTH_TO_REMAIN=40\r\nCHECK_NOT_ALLOW_CLOSING_MONTH=1\r\n", ClosingKind::Month, false, 40, 1},
        {"MONTH_TO_REMAIN=1.5\r\n", ClosingKind::Month, true, 0, 0},
        {"MONTH_TO_REMAIN=abc\r\n", ClosingKind::Month, true, 0, 0},
        {"MONTH_TO_REMAIN=0\r\n", ClosingKind::Month, true, 0, 0},
        {"CHECK_NOT_ALLOW_CLOSING_MONTH=3\r\n", ClosingKind::Month, true, 0, 0},
        {"CHECK_NOT_ALLOW_CLOSING_MONTH=x\r\n", ClosingKind::Month, true, 0, 0},
        {"MONTH_TO_REMAIN_Y=24\r\nCHECK_NOT_ALLOW_CLOSING_MONTH=9\r\n", ClosingKind::Year, false, 24, 2},
        {"MONTH_TO_REMAIN_Y=2x\r\n", ClosingKind::Year, true, 0, 0},
    };
    for (const auto &c : cases) {
        setup(c.text);
        const period::ClosingSettings s = period::ReadClosingSettings(env.path("Setup.ini"), c.kind);
        // There is no separate flag for a refusal: a text in refusal means refused, an empty one
        // means that the other settings can be used.
        EXPECT_EQ(!s.refusal.isEmpty(), c.refused) << c.text;
        if (!c.refused) {
            EXPECT_EQ(s.monthsToKeep, c.keep) << c.text;
            EXPECT_EQ(s.outstandingList, c.list) << c.text;
        } else {
            // The refusal has to name the file, so that the user knows where the bad value stands.
            EXPECT_TRUE(s.refusal.contains("Setup.ini")) << s.refusal.toStdString();
        }
    }
}

// ---- roll-overs and snapshots ----------------------------------------------------------------

class RollOverTest : public ClosingTest {
protected:
    void SetUp() override
    {
        // A and B are the stores to be closed and C is the control that must come through
        // untouched. D, closed as well in checkRolledOver, is left without balance rows on
        // purpose.
        balanceRow("A", "I1", 1);
        balanceRow("A", "I2", 100);
        balanceRow("B", "I1", 200);
        balanceRow("C", "I1", 300);
        // C's snapshots of an earlier closing.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LMTH (S_STORE, S_PLULINKID, S_SALE) VALUES ('C', 'OLD', 9)");
        // The item OLD has no balance row, so a closing that emptied the whole snapshot table
        // instead of the closed stores' part would lose it for good.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LYR (S_STORE, S_PLULINKID, S_YSALE) VALUES ('C', 'OLD', 9)");
        // A's snapshot row of an item it no longer has.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LMTH (S_STORE, S_PLULINKID, S_SALE) VALUES ('A', 'GONE', 9)");
        // GONE is not among A's balance rows, so replacing snapshot rows item by item would leave
        // it behind. It goes only when the store's old rows are deleted before the copy.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LYR (S_STORE, S_PLULINKID, S_YSALE) VALUES ('A', 'GONE', 9)");
    }

    // Compares each row of the stores closed before and after: the listed
    // columns are zeroed, the opening follows the balance, the rest stays.
    void checkRolledOver(ClosingKind kind)
    {
        const bool month = kind == ClosingKind::Month;
        // These sets are the test's own statement of what a closing zeroes. S_BALANCE_PREV and
        // S_STKTAKE stand in both. A column in neither set and without a branch of its own below
        // is expected to stay as it was, so a new counter that a closing should zero has to be
        // added here.
        const QSet<QString> zeroed =
            month ? QSet<QString>{"S_SALE", "S_SALE_COST", "S_SALE_DISC", "S_SALE_AMT", "S_DELIVERY",
                                  "S_DELIVERY_AMT", "S_DELIVERY_COST", "S_DELIVERY_DISC", "S_RECEIVE",
                                  "S_RECEIVE_COST", "S_ADJUST", "S_ADJUST_COST", "S_RETURN", "S_RETURN_COST",
                                  "S_TRFIN", "S_TRFIN_COST", "S_TRFOUT", "S_TRFOUT_COST", "S_BALANCE_PREV",
                                  "S_STKTAKE", "S_HMSALE", "S_HMSALE_COST", "S_HMSALE_DISC", "S_HMSALE_AMT",
                                  "S_PROIN", "S_PROIN_COST", "S_PROOUT", "S_PROOUT_COST", "S_OUTBOUND",
                                  "S_OUTBOUND_AMT", "S_OUTBOUND_COST", "S_INBOUND", "S_INBOUND_AMT",
                                  "S_INBOUND_COST"}
                  : QSet<QString>{"S_YSALE", "S_YSALE_COST", "S_YSALE_DISC", "S_YSALE_AMT", "S_YDELIVERY",
                                  "S_YDELIVERY_AMT", "S_YDELIVERY_COST", "S_YDELIVERY_DISC", "S_YRECEIVE",
                                  "S_YRECEIVE_COST", "S_YADJUST", "S_YADJUST_COST", "S_YRETURN", "S_YRETURN_COST",
                                  "S_YTRFIN", "S_YTRFIN_COST", "S_YTRFOUT", "S_YTRFOUT_COST", "S_BALANCE_PREV",
                                  "S_STKTAKE", "S_YHMSALE", "S_YHMSALE_COST", "S_YHMSALE_DISC", "S_YHMSALE_AMT",
                                  "S_YPROIN", "S_YPROIN_COST", "S_YPROOUT", "S_YPROOUT_COST", "S_YOUTBOUND",
                                  "S_YOUTBOUND_AMT", "S_YOUTBOUND_COST", "S_YINBOUND", "S_YINBOUND_AMT",
                                  "S_YINBOUND_COST"};
        // The matching cost column is found by adding _COST to this name, S_OPENBAL_COST or
        // S_YOPENBAL_COST.
        const QString open = month ? "S_OPENBAL" : "S_YOPENBAL";
        const QString snapshot = month ? "STK_MOVEMENT_LMTH" : "STK_MOVEMENT_LYR";
        struct Key {
            QString store, id;
        };
        // The rows must be read before the closing, as they are the only record of the old values.
        // Entry i belongs to keys[i], which the loop after the closing relies on.
        std::vector<QMap<QString, QVariant>> before;
        const Key keys[] = {{"A", "I1"}, {"A", "I2"}, {"B", "I1"}, {"C", "I1"}};
        for (const Key &k : keys)
            before.push_back(row("STK_MOVEMENT", k.store, k.id));

        close(kind, {"A", "B", "D"}, month ? d(2024, 1, 31) : d(2024, 12, 31));

        for (size_t i = 0; i < 4; ++i) {
            const auto &was = before[i];
            const auto now = row("STK_MOVEMENT", keys[i].store, keys[i].id);
            const QString where = keys[i].store + "/" + keys[i].id;
            if (keys[i].store == "C") {
                // The whole row is compared, S_UPDATE included, so even a new time stamp on a
                // store that was not closed would fail.
                EXPECT_EQ(now, was) << "store C was not closed";
                continue;
            }
            // Going through the columns of the row as it was read, not through a fixed list, puts
            // each of them to one check. The zeroed set is asked first and the last branch takes
            // what is left, which is how an unwanted change to a column nobody listed comes to
            // light.
            for (auto it = was.begin(); it != was.end(); ++it) {
                const QString c = it.key();
                // The opening cost is worked out from the old row as balance times average cost: a
                // balance of 10 at 2.5 must open at 25. That product is compared with
                // EXPECT_DOUBLE_EQ, which allows for the last bits of rounding.
                const QVariant v = now.value(c);
                if (zeroed.contains(c))
                    EXPECT_EQ(v.toDouble(), 0.0) << where.toStdString() << " " << c.toStdString();
                else if (c == open)
                    EXPECT_EQ(v.toDouble(), was["S_BALANCE"].toDouble()) << c.toStdString();
                else if (c == open + "_COST")
                    EXPECT_DOUBLE_EQ(v.toDouble(), was["S_BALANCE"].toDouble() * was["S_AVGCOST"].toDouble());
                else if (c == "S_STKTAKE_FLAG")
                    EXPECT_EQ(v.toString(), "N");
                else if (c == "S_UPDATE")
                    EXPECT_GT(v.toDateTime(), it.value().toDateTime());
                else
                    EXPECT_EQ(v, it.value()) << where.toStdString() << " " << c.toStdString() << " left alone";
            }
            // The snapshot holds the row as it was, column by column.
            const auto copy = row(snapshot, keys[i].store, keys[i].id);
            // Without this check a missing snapshot row would pass unseen, as the loop over an
            // empty map compares nothing.
            ASSERT_FALSE(copy.isEmpty()) << where.toStdString();
            // The loop follows the snapshot's own columns, so a column found only in the live
            // table is not asked for here.
            for (auto it = copy.begin(); it != copy.end(); ++it) {
                if (it.key() != "S_UPDATE")
                    EXPECT_EQ(it.value(), was.value(it.key())) << where.toStdString() << " " << it.key().toStdString();
            }
            EXPECT_GT(copy["S_UPDATE"].toDateTime(), was["S_UPDATE"].toDateTime()) << "stamped at the copy";
        }
        // The two rows are I1 and I2. With GONE still there the count would be 3.
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM " + snapshot + " WHERE S_STORE = 'A'"), 2)
            << "the store's old snapshot rows are replaced";
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM " + snapshot + " WHERE S_STORE = 'C' AND S_PLULINKID = 'OLD'"),
                  1);
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM " + snapshot + " WHERE S_STORE = 'D'"), 0);
        // The three period rows are those of A, B and D; C, which was not closed, must not add a
        // fourth. The letter keeps month and year closings apart in the one table.
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ?",
                        {month ? "M" : "Y"}),
                  3)
            << "a store without balance rows still gets its period row";
    }

    testsupport::TestEnv &e() { return env; }
};

TEST_F(RollOverTest, MonthEndZeroesTheMonthCountersOfTheStoresClosed)
{
    // The year counters are not in the month's set, so the check for columns left alone covers
    // them.
    checkRolledOver(ClosingKind::Month);
}

TEST_F(RollOverTest, YearEndZeroesTheYearCountersAndLeavesTheMonthAlone)
{
    // The month counters fall under the check for columns left alone, apart from S_BALANCE_PREV
    // and S_STKTAKE, which both kinds of closing zero.
    checkRolledOver(ClosingKind::Year);
}

TEST_F(ClosingTest, MonthEndSettlesTheSerialsTheStockTakeMarked)
{
    // The serials start with status X, a value the closing does not set, so a changed status is
    // certain to come from the pass. The remark is what decides the new status.
    const char *sql = "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_REMARK_2) VALUES"
                      " ('I1', ?, ?, 'X', ?)";
    db::exec(stk(), sql, {"S1", "A", "FOUND"});
    db::exec(stk(), sql, {"S2", "A", "NOTFOUND"});
    db::exec(stk(), sql, {"S3", "A", "OTHER"});
    db::exec(stk(), sql, {"S4", "C", "FOUND"});
    close(ClosingKind::Month, {"A"}, d(2024, 1, 31));
    // front() needs at least one row; that holds because each serial number asked for was inserted
    // above, once.
    const auto serial = [&](const QString &sn) {
        return db::rows(stk(),
                        "SELECT S_STATUS, S_REMARK_1, S_REMARK_2, S_MODIFY_DATE FROM STK_MOVEMENT_SN WHERE S_SN = ?",
                        {sn})
            .front();
    };
    // FOUND becomes status F and NOTFOUND becomes L. The first remark records the closing date as
    // month and day, 01/31 for 31/01/2024, and the second, which held the mark, is emptied. The
    // modify date is the day of the pass, 15/12/2026, not the closing date.
    EXPECT_EQ(serial("S1"), (db::Row{"F", "MONTH-END-01/31", "", at(2026, 12, 15)}));
    EXPECT_EQ(serial("S2"), (db::Row{"L", "MONTH-END-01/31", "", at(2026, 12, 15)}));
    EXPECT_EQ(serial("S3").value(0).toString(), "X");
    EXPECT_EQ(serial("S4").value(0).toString(), "X") << "store C was not closed";
}

// A failure late in the pass (the serial step) rolls back every step before
// it in both databases: snapshots, roll-overs, the stock-take list, the
// purges of stock and history; no period row.
TEST_F(ClosingTest, AFailureRollsBackBothDatabases)
{
    setup("FRONT_POS_SALES_TRANSACTION=1\r\nFRONT_POS_SALES_TRANSACTION_AUDIT_ROLL=1\r\n");
    // Each step gets a row it would change: balances to roll over, a stock-take line, an old sale
    // in stock and an old audit row in history. With nothing to change, a step that was not rolled
    // back would go unnoticed.
    balanceRow("A", "I1", 1);
    balanceRow("B", "I1", 50);
    db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE) VALUES ('A', 'I1', '1')");
    sale("A", 1, at(2018, 1, 5));
    audit("B", 1, at(2018, 1, 5));
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_REMARK_2) VALUES ('I1', 'S', 'B',"
                    " 'FOUND')");
    // The trigger refuses only rows of store B, and the one marked serial belongs to B, so the
    // pass breaks in its serial step.
    db::runScript(stk(), "CREATE EXCEPTION SERIAL_REFUSED 'serial refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER SN_REFUSE FOR STK_MOVEMENT_SN BEFORE UPDATE AS BEGIN\n"
                         "  IF (NEW.S_STORE = 'B') THEN EXCEPTION SERIAL_REFUSED;\n"
                         "END^\n"
                         "SET TERM ; ^\n");
    const auto before = row("STK_MOVEMENT", "A", "I1");
    QStringList statuses;
    period::ClosingObserver o;
    o.step = [&](const QString &s) { statuses << s; };
    EXPECT_THROW(close(ClosingKind::Month, {"A", "B"}, d(2024, 1, 31), 18, {}, o), db::DbError);
    // The last step announced must be the serial one. Otherwise the unchanged tables below could
    // simply mean that the pass failed before it reached them, and would say nothing about a
    // rollback.
    EXPECT_EQ(statuses.last(), "... Update Serial Number (STK_MOVEMENT_SN) ...");
    EXPECT_EQ(row("STK_MOVEMENT", "A", "I1"), before);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH"), 0);
    EXPECT_EQ(count(his(), "SELECT COUNT(*) FROM MAS_STOCK_TAKE"), 1);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 1);
    EXPECT_EQ(count(his(), "SELECT COUNT(*) FROM CTRAUDIT"), 1);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);
}

// A sale posted into a closed store's row after the pass began but before
// its roll-over is neither copied nor zeroed: the pass fails with the
// engine's update conflict, and the sale stays in the counters.
TEST_F(ClosingTest, APostingCommittedDuringThePassMakesItFail)
{
    balanceRow("A", "I1", 1);
    const double sale = row("STK_MOVEMENT", "A", "I1")["S_SALE"].toDouble();
    // The other user needs a connection of its own: an update made through the pass's connection
    // would belong to the pass's transaction and could not conflict with it.
    db::Database other = db::connectDirect("CoOtherUser", env.dbFile("POSSTK"));
    period::ClosingObserver o;
    // The observer is called from inside the pass, which places the other user's update at a fixed
    // point without threads or waiting. The step text must match exactly; if it is reworded the
    // update is not made, the pass succeeds and EXPECT_THROW reports it.
    o.step = [&](const QString &s) {
        if (s == "... Purge This Month Stock Movement ...")
            db::exec(other, "UPDATE STK_MOVEMENT SET S_SALE = S_SALE + 5 WHERE S_STORE = 'A'");
    };
    EXPECT_THROW(close(ClosingKind::Month, {"A"}, d(2024, 1, 31), 18, {}, o), db::DbError);
    db::disconnect("CoOtherUser");
    // The counter holds the old value plus 5: the failed pass has neither zeroed it nor written
    // its older reading over the other user's sale.
    EXPECT_EQ(row("STK_MOVEMENT", "A", "I1")["S_SALE"].toDouble(), sale + 5);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH"), 0);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);
}

// ---- purges -------------------------------------------------------------------------------------

TEST_F(ClosingTest, PurgesTakeTheRowsOnOrBeforeThePurgeUntilDateOfTheStoresClosed)
{
    // 31/12/2019 with 18 months to keep: purge until 30/06/2018.
    setup("FRONT_POS_SALES_TRANSACTION=1\r\n");
    // Sale 1 lies on the limit and goes, sale 2 one day after it and stays. Sale 3 has the same
    // date as sale 1 but belongs to store C, so only its store keeps it.
    sale("A", 1, at(2018, 6, 30));
    sale("A", 2, at(2018, 7, 1));
    sale("C", 3, at(2018, 6, 30));
    // These four have no switch of their own in this setup: FRONT_POS_SALES_TRANSACTION purges
    // them together with POS_SALES. Each gets one row of A dated 01/06/2018, before the limit.
    const QStringList tables = {"POS_PAYMENT", "POS_PAYSUMM", "POS_SALESDTL", "POS_TRANSVOID"};
    db::exec(stk(), "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE)"
                    " VALUES ('A', 'C1', 1, 1, ?)",
             {at(2018, 6, 1)});
    db::exec(stk(), "INSERT INTO POS_PAYSUMM (PYSUMM_STORE, PYSUMM_CTRNO, PYSUMM_CLOSEDATE, PYSUMM_SEQNO)"
                    " VALUES ('A', 'C1', ?, 1)",
             {at(2018, 6, 1)});
    db::exec(stk(), "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_CLOSEDATE)"
                    " VALUES ('A', 'C1', 1, 1, ?)",
             {at(2018, 6, 1)});
    db::exec(stk(), "INSERT INTO POS_TRANSVOID (TV_STORE, TV_CTRNO, TV_CLOSEDATE, TV_TRANSNO, TV_SEQNO)"
                    " VALUES ('A', 'C1', ?, 1, 1)",
             {at(2018, 6, 1)});
    // Other switches are off: these stay.
    audit("A", 1, at(2018, 1, 1));
    // The close date is well before the limit, so nothing but the switch can keep this row; the
    // same holds for the audit row and the customer log.
    db::exec(stk(), "INSERT INTO POS_CLOSEINFO (CI_STORE, CI_CTRNO, CI_CLOSEDATE, CI_SEQNO) VALUES ('A', 'C1', ?, 1)",
             {at(2018, 1, 1)});
    db::exec(stk(), "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_CLOSEDATE) VALUES"
                    " ('A', ?, 'C', ?)",
             {at(2018, 1, 1), at(2018, 1, 1)});

    close(ClosingKind::Month, {"A"}, d(2019, 12, 31));

    EXPECT_EQ(db::scalar(stk(), "SELECT LIST(SALES_TRANSNO) FROM POS_SALES ORDER BY 1").toString(), "2,3");
    for (const QString &t : tables)
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM " + t), 0) << t.toStdString();
    EXPECT_EQ(count(his(), "SELECT COUNT(*) FROM CTRAUDIT"), 1);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_CLOSEINFO"), 1);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM SAL_CUSTOMER_LOG"), 1);

    // The year end reads its own switches.
    setup("FRONT_POS_CUSTOMER_LOG_Y=1\r\nFRONT_POS_CLOSING_INFORMATION=1\r\n");
    // The customer log's switch now ends in _Y and its row goes. The closing information is
    // switched on without _Y, which is the month end's name, so the year end must leave that row
    // alone.
    close(ClosingKind::Year, {"A"}, d(2019, 12, 31), 18);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM SAL_CUSTOMER_LOG"), 0);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_CLOSEINFO"), 1);
}

TEST_F(ClosingTest, TheOptionListShowsTheSwitches)
{
    // One switch is for the month end and one, with _Y, for the year end, so either list would
    // show a wrong tick if it read the other kind's switch.
    setup("FRONT_POS_ACTIVITIES_LOG=1\r\nOFFICE_LEDGER_DETAILS_Y=1\r\n");
    const auto on = period::SetupSwitches(env.path("Setup.ini"));
    const auto month = period::CheckPurge(ClosingKind::Month, on);
    ASSERT_EQ(month.size(), 9u);
    QStringList ticked;
    for (const auto &o : month)
        if (o.ticked)
            ticked << o.caption;
    // The first two captions are ticked although the setup names no switch for them; the
    // activities log owes its tick to the setup. The comparison also fixes the order of the
    // options.
    EXPECT_EQ(ticked, (QStringList{"Purge Month To Date Stock Movement", "Purge Stock Take Prepared Data (If Found)",
                                   "Purge MIRT Activities Log"}));
    const auto year = period::CheckPurge(ClosingKind::Year, on);
    // The size is asserted because the next checks take options by position. An option added to or
    // moved in the year list shifts these indexes.
    ASSERT_EQ(year.size(), 8u);
    EXPECT_TRUE(year[6].ticked) << year[6].caption.toStdString();
    EXPECT_FALSE(year[4].ticked);
}

// ---- last closings and outstanding lists ------------------------------------------------------

TEST_F(ClosingTest, OutstandingListsCountWhatIsOnHoldOrNotPostedByTheClosingDate)
{
    const char *doc = "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_STATUS, S_DATE) VALUES (?, ?, ?, ?, ?)";
    // Documents 1 to 3 are on hold with status H by 31/01/2024, the closing day itself included,
    // and count. Each of the other three fails for one reason only: its date, its status or its
    // store.
    db::exec(stk(), doc, {"1", "A", "R", "H", at(2024, 1, 31)});
    db::exec(stk(), doc, {"2", "A", "R", "H", at(2024, 1, 2)});
    db::exec(stk(), doc, {"3", "B", "O", "H", at(2024, 1, 2)});
    db::exec(stk(), doc, {"4", "A", "R", "H", at(2024, 2, 1)});   // the day after
    db::exec(stk(), doc, {"5", "A", "R", "P", at(2024, 1, 2)});   // posted
    db::exec(stk(), doc, {"6", "C", "R", "H", at(2024, 1, 2)});   // not closed
    // Status N and E count as not posted, T and t do not, so both cases of the letter are tried.
    // That leaves sales 1 and 2 of A and sale 5 of B; sale 6 is dated after the closing.
    sale("A", 1, at(2024, 1, 5), "N");
    sale("A", 2, at(2024, 1, 5), "E");
    sale("A", 3, at(2024, 1, 5), "t");
    sale("A", 4, at(2024, 1, 5), "T");
    sale("B", 5, at(2024, 1, 9), "E");
    sale("B", 6, at(2024, 2, 1), "N");

    const QDate closing = d(2024, 1, 31);
    // The last argument chooses the form of the list: false adds everything up in one line marked
    // ALL, true gives a line for each store and kind of document. The detail must come to the same
    // total, 2 for A and 1 for B.
    const auto held = period::HeldDocuments(stk(), {"A", "B"}, closing, false);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].store, "ALL");
    EXPECT_EQ(held[0].what, "ALL");
    EXPECT_EQ(held[0].count, 3);
    const auto heldDetail = period::HeldDocuments(stk(), {"A", "B"}, closing, true);
    ASSERT_EQ(heldDetail.size(), 2u);
    EXPECT_EQ(heldDetail[0].store + heldDetail[0].what + QString::number(heldDetail[0].count), "AR2");
    EXPECT_EQ(heldDetail[1].store + heldDetail[1].what + QString::number(heldDetail[1].count), "BO1");

    EXPECT_EQ(period::UnpostedReceipts(stk(), {"A", "B"}, closing, false)[0].count, 3);
    const auto receipts = period::UnpostedReceipts(stk(), {"A", "B"}, closing, true);
    ASSERT_EQ(receipts.size(), 2u);
    // Receipts are grouped by store and date, not by store and document: the two of A share
    // 05/01/2024 and make one line.
    EXPECT_EQ(receipts[0].store + " " + receipts[0].what + " " + QString::number(receipts[0].count),
              "A 05/01/2024 2");
    EXPECT_EQ(receipts[1].count, 1);
}

TEST_F(ClosingTest, TheLastClosingOfAStoreIsItsLatestRowOfTheKind)
{
    const char *sql = "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD) VALUES (?, ?, ?)";
    db::exec(stk(), sql, {at(2024, 1, 31), "A", "M"});
    db::exec(stk(), sql, {at(2024, 2, 29), "A", "M"});
    // This row is later than the month ends but of another kind. If the kind were not tested, the
    // last month end would come out as 31/03/2024 instead of 29/02/2024.
    db::exec(stk(), sql, {at(2024, 3, 31), "A", "P"});
    db::exec(stk(), sql, {at(2023, 12, 31), "A", "Y"});
    const auto months = period::LastClosings(stk(), ClosingKind::Month);
    // Two month ends of one store give a single entry, which holds the store's latest date.
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].second, d(2024, 2, 29));
    EXPECT_EQ(period::LastClosings(stk(), ClosingKind::Year)[0].second, d(2023, 12, 31));
}
