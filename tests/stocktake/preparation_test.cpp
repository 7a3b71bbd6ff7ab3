// The preparation and pre-listing runs on real databases: every row they
// write, the texts they leave, and a run that fails half-way.
#include "PreparationFixture.h"

#include "shell/StoreLock.h"
#include "tests/support/KilledPosting.h"
#include "stocktake/PreparationRules.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

using Result = TdmPreparation::Result;
using stocktake::MonthState;

namespace {

// Joins the text of every readable "Stock_*" file at any depth under the folder. The order of the
// files is not fixed, so callers should only look for a piece of text and not compare the whole.
QString stockLogText(const QString &folder)
{
    QString all;
    QDirIterator it(folder, {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

// The cases cover both century rules: 1900 is not a leap year and ends February on 28, while 2000
// is one and ends it on 29. A date that is already the last day must come back unchanged, and
// December must stay in its year.
TEST(PreparationRules, MonthEndsAsPythonsCalendarGivesThem)
{
    // calendar.monthrange(year, month)[1]
    const struct {
        int year, month, day, last;
    } cases[] = {{2024, 2, 10, 29}, {2023, 2, 28, 28}, {1900, 2, 1, 28}, {2000, 2, 29, 29}, {2026, 12, 15, 31},
                 {2026, 1, 31, 31}, {2026, 4, 1, 30},  {2026, 11, 30, 30}, {1950, 1, 1, 31}, {2099, 12, 31, 31}};
    for (const auto &c : cases)
        EXPECT_EQ(stocktake::MonthEnd(QDate(c.year, c.month, c.day)), QDate(c.year, c.month, c.last))
            << c.year << "-" << c.month;
}

// The notes are compared letter by letter, including the different spacing of "Filteration :- No"
// and "Filteration : - Yes".
TEST(PreparationRules, NoteAndElapsedTime)
{
    const QDateTime at(QDate(2026, 3, 14), QTime(9, 5, 7));
    EXPECT_EQ(stocktake::PreparationNote(at, "ADMIN", {}),
              "Date :- 14/03/2026 09:05:07\r\nUser :- ADMIN\r\nFilteration :- No");
    stocktake::PreparationRanges r;
    r.filtered = true;
    r.brandFrom = "B1";
    r.brandTo = "B9";
    // Only the upper end is set, so the missing lower end prints as nothing and leaves two spaces:
    // "...Category =  to C9".
    r.categoryTo = "C9";
    r.groupFrom = "G1";
    r.groupTo = "G2";
    r.departmentTo = "D1";
    r.shelfFrom = "S";
    r.shelfTo = "T";
    EXPECT_EQ(stocktake::PreparationNote(at, "ANN", r),
              "Date :- 14/03/2026 09:05:07\r\nUser :- ANN\r\nFilteration : - Yes\r\n...Brand = B1 to B9\r\n"
              "...Category =  to C9\r\n...Group = G1 to G2\r\n...Department =  to D1\r\n...Shelf = S to T");
    // 3 x 3600 + 4 x 60 + 5 seconds must read as 03:04:05, with each part padded to two digits.
    EXPECT_EQ(stocktake::ElapsedText(at, at.addSecs(3 * 3600 + 4 * 60 + 5)), "03:04:05");
    EXPECT_EQ(stocktake::ElapsedText(at, at), "00:00:00");
}

// The period rows are added one by one to show which kind wins. "M" closes the month even though
// "P" is there too, "P" alone makes it an Add-On, and "Q" changes nothing. Another store or
// another month is not affected.
TEST_F(PreparationTest, MonthCheckClosedPreparedOrNew)
{
    const QDate march(2026, 3, 31);
    EXPECT_EQ(dm->CheckMonth("S01", march), MonthState::DataNew);
    addPeriod(march, "Q");   // a pre-listing neither blocks nor counts
    EXPECT_EQ(dm->CheckMonth("S01", march), MonthState::DataNew);
    addPeriod(march, "P");
    EXPECT_EQ(dm->CheckMonth("S01", march), MonthState::AddOn);
    EXPECT_EQ(dm->CheckMonth("S02", march), MonthState::DataNew);
    addPeriod(march, "M");
    EXPECT_EQ(dm->CheckMonth("S01", march), MonthState::Closed);
    EXPECT_EQ(dm->CheckMonth("S01", QDate(2026, 4, 30)), MonthState::DataNew);
    // The closing row does not hide the preparation, so March is still the last prepared month. A
    // store without such a row gives an invalid date.
    EXPECT_EQ(dm->LastPrepared("S01", "P"), march);
    EXPECT_FALSE(dm->LastPrepared("S02", "P").isValid());
}

// Freezing moves the balance into previous and sets balance and counted to zero, so A1 goes from a
// balance of 5 to previous 5 and balance 0. The items are chosen to meet each way a row can be
// found, created or left out.
TEST_F(PreparationTest, DataNewFreezesCreatesAndListsEveryItem)
{
    addItem("A1");             // a row with stock
    addItem("A2");             // counted earlier ("K"): frozen again by a new count
    addItem("A3", "NM", 4.0);  // no row: created when "Skip Create All" is off
    addItem("C1");             // a component, also an item of its own, under two packages
    addItem("Z2");             // a component met under its package before it is met as an item
    addItem("H1", "HM", 9.0);
    addItem("H2", "HM", 7.0);
    addItem("S1", "SI");
    addParts("H1", {"C1", "Z2"});
    addParts("H2", {"C1"});
    // After the item come balance, flag, previous and counted, with the store last. Previous and
    // counted are 0 when left out.
    setRow("A1", 5, "N");
    setRow("A2", 8, "K", 3, 5);
    setRow("C1", 6, "N");
    setRow("H1", 2, "N", 1);
    setRow("X9", 4, "Y", 3, 1);   // an item not in the master: flag reset, nothing else
    setRow("A1", 11, "Y", 0, 0, "S02");

    auto r = request();
    // With this off, A3 gets a row although it had none. S1, of type SI, still gets none.
    r.skipCreateAll = false;
    QStringList lines;
    QString markDuring;
    // Reads the store's mark at the first progress line, while the run is still working.
    // Afterwards the mark is gone, so this is where the test can see the "X".
    r.onLine = [&](const QString &line) {
        lines << line;
        if (markDuring.isEmpty())
            markDuring = storeMark();
    };
    const auto outcome = dm->Run(r);
    ASSERT_EQ(outcome.result, Result::Done) << outcome.error.toStdString();
    EXPECT_EQ(markDuring, "X");
    EXPECT_EQ(storeMark(), "");

    // C1 is reached through H1, through H2 and as an item. A second freeze would move its new
    // balance of 0 over the frozen 6, so it may be frozen only once. The package H1 does not carry
    // its old balance of 2 into previous. New rows take the unit cost as average, as A3 and H2
    // show, except Z2, which is made as a component.
    const struct {
        const char *item;
        bool exists;
        double previous, balance, counted, average;
        const char *flag;
    } expected[] = {
        {"A1", true, 5, 0, 0, 1.25, "Y"}, {"A2", true, 8, 0, 0, 1.25, "Y"}, {"A3", true, 0, 0, 0, 4.0, "Y"},
        {"C1", true, 6, 0, 0, 1.25, "Y"},   // frozen once, by H1
        {"Z2", true, 0, 0, 0, 0, "Y"},      // made for its package: no average cost
        {"H1", true, 0, 0, 0, 1.25, "Y"}, {"H2", true, 0, 0, 0, 7.0, "Y"}, {"S1", false, 0, 0, 0, 0, ""},
        {"X9", true, 3, 4, 1, 1.25, "N"},
    };
    for (const auto &e : expected) {
        const Row got = row(e.item);
        EXPECT_EQ(got.exists, e.exists) << e.item;
        EXPECT_DOUBLE_EQ(got.previous, e.previous) << e.item;
        EXPECT_DOUBLE_EQ(got.balance, e.balance) << e.item;
        EXPECT_DOUBLE_EQ(got.counted, e.counted) << e.item;
        EXPECT_DOUBLE_EQ(got.average, e.average) << e.item;
        EXPECT_EQ(got.flag, e.flag) << e.item;
    }
    EXPECT_DOUBLE_EQ(row("A1", "S02").balance, 11) << "another store is not touched";
    EXPECT_EQ(row("A1", "S02").flag, "Y");

    // The list follows the item master and not the balance rows: S1 is in it without a row, and X9
    // is missing although it has one.
    EXPECT_EQ(listed(), QStringList({"A1", "A2", "A3", "C1", "H1", "H2", "S1", "Z2"}));
    // The listing holds its own copy of the item's details, so each copied column is compared with
    // what the master holds.
    const auto a1 = db::rows(his(), "SELECT M_DESC, M_BARCODE, M_ALU, M_TYPE, M_UNITCOST, M_COLOR, M_BRAND, M_PLULINKID"
                                    " FROM MAS_STOCK_TAKE WHERE M_CODE = 'S01' AND M_PLUCODE = 'A1'");
    ASSERT_EQ(a1.size(), 1u);
    EXPECT_EQ(a1[0][0].toString(), "Item A1");
    EXPECT_EQ(a1[0][1].toString(), "BA1");
    EXPECT_EQ(a1[0][2].toString(), "AA1");
    EXPECT_EQ(a1[0][3].toString(), "NM");
    EXPECT_DOUBLE_EQ(a1[0][4].toDouble(), 2.5);
    EXPECT_EQ(a1[0][5].toString(), "RED");
    EXPECT_EQ(a1[0][6].toString(), "B1");
    EXPECT_EQ(a1[0][7].toString(), "A1-1");

    // The note ends with an empty line, so that the note of a later run can be added directly
    // after it.
    EXPECT_EQ(periods(), QStringList({"2026-03-31|P|Date :- 14/03/2026 10:20:30\r\nUser :- ADMIN\r\n"
                                      "Filteration :- No\r\n\r\n"}));
    EXPECT_TRUE(lines.contains("Option Data [Data New]"));
    EXPECT_TRUE(lines.contains("Option Data [Data New] [Normal End]"));
    EXPECT_EQ(logActions(), QStringList({"Prepare"}));
    EXPECT_TRUE(stockLogText(env.appPath()).contains("S01 : Data New"));
}

// An ordinary item without a balance row is listed but gets no row when creation is skipped. The
// listing and the balances can therefore differ in their items.
TEST_F(PreparationTest, SkipCreateAllGivesNoRowToAnItemWithoutOne)
{
    addItem("A1");
    addItem("A2");
    addItem("C1");
    addItem("H1", "HM", 9.0);
    addParts("H1", {"C1"});
    setRow("A1", 5, "N");
    const auto outcome = dm->Run(request());   // ticked by default
    ASSERT_EQ(outcome.result, Result::Done) << outcome.error.toStdString();
    EXPECT_FALSE(row("A2").exists);
    EXPECT_EQ(listed(), QStringList({"A1", "A2", "C1", "H1"})) << "listed although it has no row";
    EXPECT_EQ(row("A1").flag, "Y");
    // a package and its components always get their rows
    EXPECT_EQ(row("H1").flag, "Y");
    // H1 had no row before, so its average is its unit cost of 9.0.
    EXPECT_DOUBLE_EQ(row("H1").average, 9.0);
    EXPECT_EQ(row("C1").flag, "Y");
}

// Both ends of the range belong to it: IN1 has brand B2 and IN2 has B3. An item outside loses its
// "Y" and leaves the count, but its quantities stay as they were.
TEST_F(PreparationTest, DataNewWithFilterDropsItemsOutsideTheRanges)
{
    addItem("IN1", "NM", 1, "B2", "T");
    addItem("IN2", "NM", 1, "B3");
    addItem("OUT", "NM", 1, "B7", "T");
    setRow("IN1", 3, "N");
    setRow("IN2", 4, "K", 2, 2);
    setRow("OUT", 9, "Y", 1);
    addSerial("IN1", "SN1", "F");
    addSerial("OUT", "SN2", "F");
    auto r = request();
    r.ranges = ranges("B2", "B3");
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    EXPECT_EQ(row("IN1").flag, "Y");
    EXPECT_DOUBLE_EQ(row("IN1").previous, 3);
    EXPECT_DOUBLE_EQ(row("IN2").previous, 4);
    EXPECT_EQ(row("OUT").flag, "N") << "out of the count";
    EXPECT_DOUBLE_EQ(row("OUT").balance, 9);
    EXPECT_DOUBLE_EQ(row("OUT").previous, 1);
    EXPECT_EQ(listed(), QStringList({"IN1", "IN2"}));
    // The text is the serial's status, a slash and its remark. "F" turning into "X" means that the
    // serial now waits for the count.
    EXPECT_EQ(serial("IN1", "SN1"), "X/");
    EXPECT_EQ(serial("OUT", "SN2"), "F/") << "only the serials of the ranges' items";
    EXPECT_EQ(listedSerials(), QStringList({"IN1:SN1"}));
    EXPECT_TRUE(periods().value(0).contains("Filteration : - Yes\r\n...Brand = B2 to B3\r\n"));
}

// The ranges pick an item, but none with serials. That empty selection must mean no serials at
// all; read as no filter, it would mark the serial of OUT.
TEST_F(PreparationTest, RangesWithoutSerialItemsMarkNoSerial)
{
    addItem("IN1", "NM", 1, "B2");
    addItem("OUT", "NM", 1, "B7", "T");
    addSerial("OUT", "SN2", "F");
    auto r = request();
    r.ranges = ranges("B2", "B3");
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    EXPECT_EQ(serial("OUT", "SN2"), "F/");
    EXPECT_TRUE(listedSerials().isEmpty());
}

// An Add-On decides by the flag of each row. "Y" and "K" rows keep their figures, and only the "N"
// row is frozen, from balance 6 to previous 6 and balance 0.
TEST_F(PreparationTest, AddOnKeepsPreparedRowsAndFreezesNewOnes)
{
    addItem("Y1");
    addItem("N1");
    addItem("K1");
    addItem("T1", "NM", 1, "B1", "T");
    setRow("Y1", 2, "Y", 7);   // prepared: counted 2 since
    setRow("N1", 6, "N");
    setRow("K1", 9, "K", 4, 5);
    // This row makes the month count as prepared, which CheckMonth confirms below before the run
    // is made as an Add-On.
    addPeriod(QDate(2026, 3, 31), "P", "first\r\n\r\n");
    addSerial("T1", "OLD", "X", "FOUND");   // found by this month's count
    addSerial("T1", "NEW", "F");
    // OLD is already listed and carries a count mark. The run must neither list it twice nor
    // replace that row, or the mark would be lost.
    db::exec(his(), "INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN, M_STATUS)"
                    " VALUES ('S01', 'T1', 'T1-1', 'OLD', 'F')");
    ASSERT_EQ(dm->CheckMonth("S01", QDate(2026, 3, 31)), MonthState::AddOn);
    QStringList lines;
    auto r = request(true);
    r.onLine = [&](const QString &line) { lines << line; };
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    EXPECT_DOUBLE_EQ(row("Y1").previous, 7);
    EXPECT_DOUBLE_EQ(row("Y1").balance, 2);
    EXPECT_DOUBLE_EQ(row("N1").previous, 6);
    EXPECT_DOUBLE_EQ(row("N1").balance, 0);
    EXPECT_EQ(row("N1").flag, "Y");
    EXPECT_EQ(row("K1").flag, "K") << "a counted row is left alone";
    EXPECT_DOUBLE_EQ(row("K1").balance, 9);
    EXPECT_EQ(serial("T1", "OLD"), "X/FOUND") << "an Add-On keeps this count's finds";
    EXPECT_EQ(serial("T1", "NEW"), "X/");
    EXPECT_EQ(listedSerials(), QStringList({"T1:NEW", "T1:OLD"}));
    EXPECT_EQ(db::scalar(his(), "SELECT M_STATUS FROM MAS_STOCK_TAKE_SN WHERE M_SN = 'OLD'").toString(), "F")
        << "the listed serial keeps its count mark";
    // The new note goes behind the first one in the same period row, so the month keeps a single
    // "P" row with its whole history.
    EXPECT_EQ(periods(), QStringList({"2026-03-31|P|first\r\n\r\nDate :- 14/03/2026 10:20:30\r\nUser :- ADMIN\r\n"
                                      "Filteration :- No\r\n\r\n"}));
    EXPECT_TRUE(lines.contains("Option Data [Add On] [Normal End]"));
    EXPECT_TRUE(stockLogText(env.appPath()).contains("S01 : Add-On"));
}

// OLD and GONE still wait with "X", so they stay in the count but lose their remarks. SOLD has
// status "T" and ELSE belongs to S02, so both keep what they had and stay off the list.
TEST_F(PreparationTest, DataNewEmptiesAnEarlierCountsFinds)
{
    // found by a count that no month end closed: the new count starts clean
    addItem("T1", "NM", 1, "B1", "T");
    addSerial("T1", "OLD", "X", "FOUND");
    addSerial("T1", "GONE", "X", "NOTFOUND");
    addSerial("T1", "NEW", "F");
    addSerial("T1", "SOLD", "T", "FOUND");
    addSerial("T1", "ELSE", "F", "", "S02");
    ASSERT_EQ(dm->Run(request()).result, Result::Done);
    EXPECT_EQ(serial("T1", "OLD"), "X/");
    EXPECT_EQ(serial("T1", "GONE"), "X/");
    EXPECT_EQ(serial("T1", "NEW"), "X/");
    EXPECT_EQ(serial("T1", "SOLD"), "T/FOUND");
    EXPECT_EQ(serial("T1", "ELSE"), "F/");
    EXPECT_EQ(listedSerials(), QStringList({"T1:GONE", "T1:NEW", "T1:OLD"}));
}

// The check covers the whole item master and not just the chosen ranges. One item with an empty
// barcode, ALU or link code stops full, filtered and pre-listing runs alike, before anything is
// written.
TEST_F(PreparationTest, AnItemWithAnEmptyCodeBlocksEveryRun)
{
    addItem("A1");
    setRow("A1", 5, "N");
    addItem("BAD", "NM", 1, "B9");
    struct Case {
        const char *column;
        bool filtered;
        bool preListing;
    } cases[] = {{"M_BARCODE", false, false}, {"M_ALU", true, false}, {"M_LINKCODE", true, true}};
    for (const Case &c : cases) {
        // Fills all three codes again before one is emptied, so the gap of the previous case is
        // gone and each column is tested by itself.
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'BBAD', M_ALU = 'ABAD', M_LINKCODE = '1' WHERE M_PLUCODE = 'BAD'");
        db::exec(app(), QString("UPDATE MAS_STOCK SET %1 = '' WHERE M_PLUCODE = 'BAD'").arg(c.column));
        const auto verify = dm->Verify();
        ASSERT_EQ(verify.size(), 1u) << c.column;
        EXPECT_EQ(verify[0].plucode, "BAD");
        auto r = request();
        r.preListing = c.preListing;
        if (c.filtered)
            r.ranges = ranges("B1", "B1");   // the item is outside the ranges, and still blocks
        EXPECT_EQ(dm->Run(r).result, Result::EmptyCodes) << c.column;
        EXPECT_EQ(row("A1").flag, "N");
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_TRUE(periods().isEmpty());
        // A run refused for empty codes must leave the store free for others.
        EXPECT_EQ(storeMark(), "");
    }
}

TEST_F(PreparationTest, BusyOrUnknownStoreIsLeftAlone)
{
    addItem("A1");
    setRow("A1", 5, "N");
    // The test takes the mark itself and so plays the other process. Run has to report the store
    // as busy and must not clear that mark on its way out.
    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "S").result, LockResult::Taken);
    EXPECT_EQ(dm->Run(request()).result, Result::StoreBusy);
    EXPECT_EQ(storeMark(), "S") << "another's mark stays";
    EXPECT_EQ(row("A1").flag, "N");
    auto r = request();
    r.store = "ZZ";
    EXPECT_EQ(dm->Run(r).result, Result::StoreNotFound);
    // An empty store code gets the same answer as an unknown one.
    r.store = "";
    EXPECT_EQ(dm->Run(r).result, Result::StoreNotFound);
}

// A pre-listing sets counted to 0 and the flag to "Y" on each of the four rows, even the counted
// C1. Balance and previous keep their values, since nothing is frozen here.
TEST_F(PreparationTest, PreListingFlagsWithoutTouchingBalances)
{
    addItem("A1");
    addItem("A2");
    addItem("C1");
    addItem("H1", "HM", 9.0);
    addParts("H1", {"C1"});
    setRow("A1", 5, "N", 2, 1);
    setRow("A2", 8, "Y", 3, 6);
    setRow("C1", 6, "K", 4, 2);
    setRow("H1", 2, "N", 1, 3);
    addPeriod(QDate(2026, 3, 31), "M");   // a closed month does not stop a pre-listing
    auto r = request();
    r.preListing = true;
    // Taken from the fixture's clock, which stands at 14 March 2026, so the period is 31 March.
    r.monthEnd = stocktake::MonthEnd(Now().date());
    QString markDuring;
    QStringList lines;
    r.onLine = [&](const QString &line) {
        lines << line;
        if (markDuring.isEmpty())
            markDuring = storeMark();
    };
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    // A pre-listing marks the store with "Y", where a preparation uses "X".
    EXPECT_EQ(markDuring, "Y");
    EXPECT_EQ(storeMark(), "");
    const struct {
        const char *item;
        double balance, previous;
    } kept[] = {{"A1", 5, 2}, {"A2", 8, 3}, {"C1", 6, 4}, {"H1", 2, 1}};
    for (const auto &k : kept) {
        EXPECT_DOUBLE_EQ(row(k.item).balance, k.balance) << k.item;
        EXPECT_DOUBLE_EQ(row(k.item).previous, k.previous) << k.item;
        EXPECT_DOUBLE_EQ(row(k.item).counted, 0) << k.item;
        EXPECT_EQ(row(k.item).flag, "Y") << k.item;
    }
    EXPECT_EQ(listed(), QStringList({"A1", "A2", "C1", "H1"}));
    EXPECT_TRUE(lines.contains("TakeLIST > MAS_STOCK_TAKE"));
    EXPECT_TRUE(lines.contains("tblPeriod+Data New"));
    const QString note = "Date :- 14/03/2026 10:20:30\r\nUser :- ADMIN\r\nFilteration :- No\r\n\r\n";
    // The pre-listing gets its own "Q" row beside the closing row, whose text must stay as it was.
    EXPECT_EQ(periods(), QStringList({"2026-03-31|M|old\r\n", "2026-03-31|Q|" + note}));

    // a second pre-listing of the month adds its note to the row
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    EXPECT_EQ(periods().value(1), "2026-03-31|Q|" + note + note);
    // The "Q" row does not reopen the month: it still counts as closed.
    EXPECT_EQ(dm->CheckMonth("S01", QDate(2026, 3, 31)), MonthState::Closed);
}

// A second connection holds one balance row, so the run fails after other rows could already be
// changed. Balances, serials, listing and periods must all come back, although they lie in more
// than one database.
TEST_F(PreparationTest, ARowHeldByAnotherUserRollsEverythingBack)
{
    // A short wait lets the run give up on the held row soon. The setting outlives this block, so
    // it is put back to 10 below.
    db::setLockTimeout(1);
    for (const QString &code : {"A1", "A2", "A3", "Z9"})
        addItem(code, "NM", 1, "B1", code == "A2" ? "T" : "F");
    setRow("A1", 5, "N");
    setRow("A2", 6, "K", 1, 2);
    setRow("Z9", 7, "N");   // the last item
    addSerial("A2", "SN1", "F");
    addSerial("A2", "SN0", "X", "FOUND");
    db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE) VALUES ('S01', 'OLD', '1')");
    addPeriod(QDate(2026, 2, 28), "P", "feb");

    db::Database other = db::connectDirect("CoOtherStk", env.dbFile("POSSTK"));
    {
        // The update is left uncommitted, and this is what keeps the row locked while the run
        // tries to change it. The block ends the transaction before the connection is closed.
        db::Transaction holding(other);
        db::exec(other, "UPDATE STK_MOVEMENT SET S_AVGCOST = 2 WHERE S_STORE = 'S01' AND S_PLULINKID = 'Z9-1'");
        auto r = request();
        r.skipCreateAll = false;
        const auto outcome = dm->Run(r);
        EXPECT_EQ(outcome.result, Result::RolledBack);
        EXPECT_TRUE(outcome.error.contains("lock", Qt::CaseInsensitive)) << outcome.error.toStdString();
        holding.rollback();
    }
    db::disconnect("CoOtherStk");
    db::setLockTimeout(10);

    EXPECT_EQ(row("A1").flag, "N");
    EXPECT_DOUBLE_EQ(row("A1").balance, 5);
    EXPECT_DOUBLE_EQ(row("A1").previous, 0);
    EXPECT_EQ(row("A2").flag, "K");
    EXPECT_DOUBLE_EQ(row("A2").balance, 6);
    // With creation switched on, A3 would have got a row. Its absence shows that inserted rows are
    // undone as well as changed ones.
    EXPECT_FALSE(row("A3").exists);
    EXPECT_EQ(serial("A2", "SN1"), "F/");
    EXPECT_EQ(serial("A2", "SN0"), "X/FOUND");
    // Only the row from before the run is listed, so none of the four items stayed behind in the
    // listing.
    EXPECT_EQ(listed(), QStringList({"OLD"}));
    EXPECT_EQ(periods(), QStringList({"2026-02-28|P|feb"}));
    EXPECT_EQ(storeMark(), "");
    // A failed run logs "Roll Back" and no "Prepare".
    EXPECT_EQ(logActions(), QStringList({"Roll Back"}));
    EXPECT_TRUE(stockLogText(env.appPath()).contains("Store : S01"));
}

// Of the 1601 keys only the last one exists, so it falls into the final chunk. The result of 1 is
// reached only if that chunk is sent too and its rows are counted.
TEST_F(PreparationTest, SerialKeysGoInChunksTheEngineAccepts)
{
    // more keys than one IN list may hold
    QStringList items;
    for (int i = 0; i < 1600; ++i)
        items << QString("K%1-1").arg(i, 5, 10, QChar('0'));
    addItem("T1", "NM", 1, "B1", "T");
    addSerial("T1", "SN1", "F");
    items << "T1-1";
    db::Transaction t(stk());
    EXPECT_EQ(stock::MarkSerialsForCount(stk(), "S01", items, true, QDate(2026, 3, 14)), 1);
    t.commit();
    EXPECT_EQ(serial("T1", "SN1"), "X/");
    // An empty list of keys marks nothing. It must not be taken as a request for all serials of
    // the store.
    EXPECT_EQ(stock::MarkSerialsForCount(stk(), "S01", QStringList(), true, QDate(2026, 3, 14)), 0);
}

// The file is named after the day, and the time is written on a 12-hour clock, so 15:04:05 becomes
// 03:04:05 PM.
TEST_F(PreparationTest, BatchLogLine)
{
    TdmPreparation::WriteBatchLog(env.appPath(), QDateTime(QDate(2026, 3, 14), QTime(15, 4, 5)),
                                  "[S01] - Store has been locked for other process");
    QFile f(env.path("Log/MassPreparation_Log/20260314.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(),
              "2026-03-14 03:04:05 PM [S01] - Store has been locked for other process");
}

// Unlike a failed run, a killed process cannot clean up after itself. Its uncommitted work must
// vanish, and its hold on the store must end with it.
TEST_F(PreparationTest, AKilledRunLeavesNothingAndFreesTheStore)
{
    SetLogSettings(LogSettings());   // the log file is not shared between processes
    addItem("A1", "NM", 1, "B1", "T");
    addItem("A2");
    addItem("H1", "HM");
    addParts("H1", {"A2"});
    setRow("A1", 5, "K", 2, 3);
    addSerial("A1", "SN1", "F");
    addSerial("A1", "SN0", "X", "FOUND");
    db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE) VALUES ('S01', 'OLD', '1')");

    QProcess child;
    // Waits until the child reports "preparing", so that the kill hits a run already under way. An
    // empty text means it got that far; otherwise the text gives the reason.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, PREPARATION_CHILD,
        {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), env.dbFile("POSHIS"), env.appPath()},
        "preparing");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(row("A1").flag, "K");
    EXPECT_DOUBLE_EQ(row("A1").balance, 5);
    EXPECT_DOUBLE_EQ(row("A1").previous, 2);
    EXPECT_FALSE(row("A2").exists);
    EXPECT_FALSE(row("H1").exists);
    EXPECT_EQ(serial("A1", "SN1"), "F/");
    EXPECT_EQ(serial("A1", "SN0"), "X/FOUND");
    EXPECT_EQ(listed(), QStringList({"OLD"}));
    EXPECT_TRUE(listedSerials().isEmpty());
    EXPECT_TRUE(periods().isEmpty());
    // "Taken" is the good answer here: the store could be had, so the dead process no longer
    // blocks it.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    // and the store prepares normally afterwards
    auto r = request();
    r.skipCreateAll = false;
    ASSERT_EQ(dm->Run(r).result, Result::Done);
    // The 5 is A1's original balance. Had the killed run left its freeze behind, the balance would
    // already be 0, and this run would have frozen that instead.
    EXPECT_DOUBLE_EQ(row("A1").previous, 5);
    EXPECT_EQ(row("A2").flag, "Y");
    EXPECT_EQ(listedSerials(), QStringList({"A1:SN0", "A1:SN1"}));
}
