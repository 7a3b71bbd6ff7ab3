// Posting a stock take through the engine on real databases: the counted
// quantities, the package components, the serial marks, the lock, the
// checks before the transaction and the roll-back.
#include "StockTakeFixture.h"

using documents::DocumentPosting;
using documents::PostingResult;

namespace {

// Gives midnight, local time, at the start of a day. The posted dates compared with it therefore
// have to carry no time of day.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

} // namespace

// One posting of four lines shows what each item type does with its quantity. A line adds to what
// is already counted, and the balance becomes that counted total instead of growing from the old
// balance.
TEST_F(StockTakeTest, PostingCountsIntoTheFrozenBalancesAndPackagesIntoTheirComponents)
{
    addItem("P1", "NM", 2.0);
    addItem("P2", "NM", 4.5);
    addItem("SI1", "SI", 1.0);
    addItem("HM1", "HM", 9.0);
    addItem("X", "NM", 1.0);
    addItem("Y", "NM", 3.0);
    addParts("HM1", {{"X", 6}, {"Y", 12}});
    // The numbers are previous, counted and balance, then the flag. The line of 5 is added to the
    // 3 already counted, so counted and balance both end at 8 while the previous 10 stays frozen.
    setRow("P1", 10, 3, 3, "K");   // counted 3 by an earlier posted document
    setRow("SI1", 4, 0, 4, "Y");
    setRow("HM1", 0, 0, 0, "Y");
    setRow("X", 7, 0, 0, "Y");
    // P2 and Y have no row in the store
    const QString id = document({line("P1", 5), line("P2", 2), line("SI1", 9), line("HM1", 2)}, "FIRST AISLE");
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();

    const QDateTime counted = day(2026, 3, 14);
    // Rows that existed keep their average cost of 1.25 even where the item's unit cost differs,
    // as with P1 at 2.0. Only the rows made by the posting, P2 and Y, start from the unit cost.
    const struct {
        QString item;
        db::Row expected;   // previous, counted, balance, average cost, flag, count date
    } cases[] = {
        {"P1", {10.0, 8.0, 8.0, 1.25, "K", counted}},
        {"P2", {0.0, 2.0, 2.0, 4.5, "K", counted}},     // made with the line's quantity at the unit cost
        {"SI1", {4.0, 0.0, 4.0, 1.25, "Y", counted}},   // not counted on its own row
        {"HM1", {0.0, 0.0, 0.0, 1.25, "Y", counted}},   // the package row takes the date only
        {"X", {7.0, 12.0, 12.0, 1.25, "K", counted}},   // 2 x 6
        {"Y", {0.0, 24.0, 24.0, 3.0, "K", counted}},    // 2 x 12, a new row
    };
    for (const auto &c : cases) {
        const db::Row r = row(c.item);
        // Stops the test if the row is missing or incomplete, because the at() calls below need
        // all six columns.
        ASSERT_EQ(r.size(), 6u) << c.item.toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(r.at(i).toDouble(), c.expected.at(i).toDouble()) << c.item.toStdString() << " column " << i;
        // The flag is trimmed so that padding in the column cannot make the comparison fail.
        EXPECT_EQ(r.at(4).toString().trimmed(), c.expected.at(4).toString()) << c.item.toStdString();
        EXPECT_EQ(r.at(5).toDateTime(), c.expected.at(5).toDateTime()) << c.item.toStdString();
    }
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_USER_POST", id), dm->UserCode());
    // All four lines must be posted with the reason given to document(), including those of SI1
    // and HM1, whose own rows took no quantity.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'P'"
                                " AND S_REASON = 'FIRST AISLE'", {id}).toInt(), 4);
    // An empty mark means the posting has released the store for the next process.
    EXPECT_EQ(storeMark(), "");
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Post"}));
}

// Both documents use the same P1 row, one after the other. The second must end at a count of 1;
// had the first one counted its 5, the total would be 6.
TEST_F(StockTakeTest, LockingAndThePostDateRule)
{
    addItem("P1", "NM", 2.0);
    setRow("P1", 10, 0, 0, "Y");
    {
        // STOCK_POST not "Y": header and lines locked, nothing counted
        const QString id = document({line("P1", 5)});
        DocumentPosting engine(*dm, posting("N"));
        ASSERT_EQ(engine.Update(id), PostingResult::Done);
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "L");
        EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", id), "L");
        EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 0);
        EXPECT_EQ(row("P1").at(4).toString().trimmed(), "Y");
        // The count date belongs to the counting step, so a document that is only locked must
        // leave it empty.
        EXPECT_TRUE(row("P1").at(5).isNull());
    }
    {
        // REPLACE_DOC_DATE_WITH_POST_DATE "T": today on header, lines and the count date
        const QString id = document({line("P1", 1)});
        documents::PostingSettings s = posting();
        // Without this setting the count date would be the document's own date, as the first test
        // shows. With it, header, lines and balance row must all agree on the day of posting.
        s.replaceDocDate = true;
        DocumentPosting engine(*dm, s);
        ASSERT_EQ(engine.Update(id), PostingResult::Done);
        const QDateTime today = day(QDate::currentDate().year(), QDate::currentDate().month(), QDate::currentDate().day());
        EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDateTime(), today);
        EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDateTime(), today);
        EXPECT_EQ(row("P1").at(5).toDateTime(), today);
        EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 1);
    }
}

// The document lists B, C and D for item SN. Serials of the counted store that wait with status X
// are settled as FOUND or NOTFOUND, and an unknown one is added to the register.
TEST_F(StockTakeTest, SerialsAreMarkedFoundOrNotFoundInTheCountedStoreOnly)
{
    // Tracking needs both this switch and the item's own "T". Without the switch, serial rows on a
    // line make the posting roll back, as the last test here shows.
    SERIAL_NUMBER = "T";
    addItem("SN", "NM", 5.0, "T");
    // no longer tracked, so the check before posting passes its line of 0
    addItem("SZ", "NM", 5.0, "F");
    setRow("SN", 6, 0, 0, "Y");
    setRow("SZ", 1, 0, 0, "Y");
    addRegister("SN", "A", "S01", "X");                 // waiting, not counted: NOTFOUND (no remark at all)
    addRegister("SN", "B", "S01", "X", "OLD");          // waiting, counted: FOUND
    addRegister("SN", "C", "S02", "X");                 // another store's: left alone
    addRegister("SN", "E", "S01", "X", "FOUND");        // found by an earlier count: stays
    addRegister("SN", "F", "S01", "F");                 // not waiting for the count
    addRegister("SZ", "G", "S01", "X");                 // on a line of quantity 0
    // The 3 matches the three serials added below. For a tracked item a smaller number of serials
    // is refused before the transaction starts.
    const QString id = document({line("SN", 3), line("SZ", 0)});
    addSerials(id, 1, "SN", {"B", "C", "D"});           // D is not in the register
    addSerials(id, 2, "SZ", {"G"});
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();

    // C was listed on the document but is registered in S02, so it is neither marked nor copied to
    // S01. D gets "T" as its incoming document, while the serials already registered keep that
    // column empty.
    const struct {
        QString item, sn;
        QStringList expected;   // store, status, document in, remark 2
    } cases[] = {
        {"SN", "A", {"S01", "X", "", "NOTFOUND"}},
        {"SN", "B", {"S01", "X", "", "FOUND"}},
        {"SN", "C", {"S02", "X", "", ""}},
        {"SN", "D", {"S01", "X", "T", "FOUND"}},
        {"SN", "E", {"S01", "X", "", "FOUND"}},
        {"SN", "F", {"S01", "F", "", ""}},
        {"SZ", "G", {"S01", "X", "", "NOTFOUND"}},   // a line of 0 marks none of its serials found
    };
    for (const auto &c : cases)
        EXPECT_EQ(serial(c.item, c.sn), c.expected) << c.sn.toStdString();
    // The new register row carries the reference of the stock take that found it, so it can be
    // traced back to this document.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO_IN FROM STK_MOVEMENT_SN WHERE S_SN = 'D'").toString(),
              column("STK_MLEDGER", "S_REFNO", id));
    // Six serials were registered by the setup, and D makes seven.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(), 7) << "only D was inserted";
}

// Serial rows are tied to their line by document and line number, and a freed number is given out
// again. Deleting a line must therefore delete its serials too, or the next line would count them
// as its own.
TEST_F(StockTakeTest, ADeletedLinesSerialsAreNotInheritedByTheNextLineOfItsNumber)
{
    SERIAL_NUMBER = "T";
    addItem("SN", "NM", 5.0, "T");
    setRow("SN", 2, 0, 0, "Y");
    addRegister("SN", "A", "S01", "X");
    const QString id = document({line("SN", 1)});
    addSerials(id, 1, "SN", {"A"});
    ASSERT_TRUE(dm->DeleteLine(id, "H", 1));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
    // the new line takes the freed number 1 and counts another serial
    ASSERT_EQ(dm->AddLine(id, "H", line("SN", 1)), 1);
    addSerials(id, 1, "SN", {"Z"});
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(serial("SN", "A"), (QStringList{"S01", "X", "", "NOTFOUND"})) << "nobody counted A";
    EXPECT_EQ(serial("SN", "Z"), (QStringList{"S01", "X", "T", "FOUND"}));
}

// Each case fails at one check and must leave the header at "H", which is why the same good
// document can serve several cases in turn.
TEST_F(StockTakeTest, TheChecksBeforeTheTransactionInTheirOrder)
{
    SERIAL_NUMBER = "T";
    addItem("P1", "NM", 2.0);
    addItem("SN", "NM", 5.0, "T");
    setRow("P1", 1, 0, 0, "Y");
    setRow("SN", 1, 0, 0, "Y");
    const QString empty = document({});
    // Two pieces counted but only one serial given, which is what the serial check has to refuse.
    const QString serialShort = document({line("SN", 2)});
    addSerials(serialShort, 1, "SN", {"S1"});
    const QString good = document({line("P1", 1)});
    // This header has neither a reference nor lines. Its expected text is the one about the
    // reference, so that check has to come before the one for lines.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS) VALUES"
                    " ('S01-T--S01', 'S01', 'T', '', 'H')");
    const struct {
        QString what, id;
        documents::EditState state;
        bool confirm;
        QString text;
        PostingResult result;
    } cases[] = {
        {"header in edit", good, {true, false}, false, "Please Save The Document First", PostingResult::Refused},
        {"line in edit", good, {false, true}, false, "Please Save The Item First", PostingResult::Refused},
        {"no reference", "S01-T--S01", {}, false, "Not Found !\r\nReference No. not exist.", PostingResult::Refused},
        {"no lines", empty, {}, false, "Item Not Found !", PostingResult::Refused},
        {"short serials", serialShort, {}, false, "Plu Code : SN\r\nSerial Number Error !", PostingResult::Refused},
        {"question", good, {}, true, "Confirm To UPDATE The Document ?", PostingResult::Cancelled},
    };
    for (const auto &c : cases) {
        env.dialogs().clear();
        documents::PostingSettings s = posting();
        s.confirm = c.confirm;
        // The answer is queued only for the case that asks, so none is left over for a case that
        // shows a plain message. "No" gives Cancelled, which callers can tell from Refused.
        if (c.confirm)
            env.dialogs().answer(ui::No);
        DocumentPosting engine(*dm, s);
        EXPECT_EQ(engine.Update(c.id, QString(), c.state), c.result) << c.what.toStdString();
        EXPECT_EQ(env.dialogs().last(), c.text) << c.what.toStdString();
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", c.id), "H") << c.what.toStdString();
    }
    // a busy store: refused with the store named, nothing changed
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'O' WHERE M_CODE = 'S01'");
    env.dialogs().clear();
    DocumentPosting engine(*dm, posting());
    EXPECT_EQ(engine.Update(good), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Store has been locked for other process"});
    EXPECT_EQ(engine.BusyStore(), "S01");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", good), "H");
    // A refused posting must leave a mark it did not set. Clearing it would open the store while
    // the other process is still working.
    EXPECT_EQ(storeMark(), "O");
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 0);
}

// The same kind of empty document is refused with "Item Not Found !" in the test above. Here it
// must go through to "P" without a single dialog.
TEST_F(StockTakeTest, ABatchPostsADocumentWithoutLinesWithoutAsking)
{
    const QString empty = document({});
    documents::PostingSettings s = documents::PostingSettings::ForSender(documents::PostSender::Batch, posting());
    s.quiet = true;
    // Switches off the check for lines, which would otherwise refuse this document.
    s.testsLines = false;
    DocumentPosting engine(*dm, s);
    EXPECT_EQ(engine.Update(empty), PostingResult::Done);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", empty), "P");
}

// The failure comes from the database in the middle of the work, so balances, serials, lines and
// header all have to return to their earlier state together.
TEST_F(StockTakeTest, AFailureInTheTransactionLeavesEverythingAsBefore)
{
    SERIAL_NUMBER = "T";
    addItem("P1", "NM", 2.0);
    addItem("SN", "NM", 5.0, "T");
    addItem("P3", "NM", 2.0);
    setRow("P1", 1, 0, 0, "Y");
    setRow("SN", 1, 0, 0, "Y");
    setRow("P3", 1, 0, 0, "Y");
    addRegister("SN", "A", "S01", "X");
    addRegister("SN", "B", "S01", "X");
    const QString id = document({line("P1", 4), line("SN", 1), line("P3", 2)});
    addSerials(id, 2, "SN", {"A"});
    // The exception has to exist before the trigger that names it. The trigger refuses only
    // updates of P3's row, the document's last line, so the lines before it can already have been
    // changed when it fires.
    db::exec(stk(), "CREATE EXCEPTION E_TEST_FAIL 'last line refused'");
    db::exec(stk(), "CREATE TRIGGER T_TEST_FAIL FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P3-1') THEN EXCEPTION E_TEST_FAIL; END");
    DocumentPosting engine(*dm, posting());
    EXPECT_EQ(engine.Update(id), PostingResult::RolledBack);
    // Only the ending is compared, because the text before it comes from the failure itself.
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back."));
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt(), 3);
    for (const QString &item : {QString("P1"), QString("SN"), QString("P3")}) {
        EXPECT_DOUBLE_EQ(row(item).at(2).toDouble(), 0) << item.toStdString();
        EXPECT_EQ(row(item).at(4).toString().trimmed(), "Y") << item.toStdString();
    }
    // A was counted and B was not, so a finished posting would have marked them FOUND and
    // NOTFOUND. An empty remark on both shows that neither mark survived.
    EXPECT_EQ(serial("SN", "A"), (QStringList{"S01", "X", "", ""}));
    EXPECT_EQ(serial("SN", "B"), (QStringList{"S01", "X", "", ""}));
    EXPECT_EQ(storeMark(), "");
    // The log keeps "Post" although the posting was undone, and "Roll Back" follows it. The
    // store's mark is free again as well.
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Post", "Roll Back"}));
}

// SERIAL_NUMBER is not switched on here, so the serial check before the transaction lets the
// document pass. The serial rows are met only during posting, and the quantity of P1 has to be
// undone with the rest.
TEST_F(StockTakeTest, SerialRowsOfACountedLineWhileSerialsAreNotTrackedRollBackNamingTheLine)
{
    addItem("P1", "NM", 2.0);
    addItem("SN", "NM", 5.0, "T");
    setRow("P1", 1, 0, 0, "Y");
    setRow("SN", 1, 0, 0, "Y");
    const QString id = document({line("P1", 4), line("SN", 1)});
    addSerials(id, 2, "SN", {"A"});
    DocumentPosting engine(*dm, posting());
    EXPECT_EQ(engine.Update(id), PostingResult::RolledBack);
    // The message names SN, the line at fault, and not P1, which stands before it.
    EXPECT_EQ(env.dialogs().last(), "Plu Code : SN\r\n" + stocktake::SerialsWithoutTrackingText +
                                        "\r\nThe database will be roll back.");
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 0);
    // An empty list means the register has no such serial, so the posting left no new row for A.
    EXPECT_TRUE(serial("SN", "A").isEmpty());
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
}
