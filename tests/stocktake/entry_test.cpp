// The stock-take data module: numbering by year and month, T's edit rule,
// the SKU validation against the prepared list (through the line dataset the
// window's grid edits), the header quantity and the lookup list joined over
// two databases.
#include "StockTakeFixture.h"

#include "documents/dm_StkMain.h"

using documents::Folder;

TEST_F(StockTakeTest, NumbersFollowYearAndMonthWhileTheCounterRunsOn)
{
    // The first four digits are replaced by the date's year and month and the last six are kept:
    // "2411000006" in December 2024 becomes "2412000006". A short number is padded, so "1" in
    // January 2031 gives "3101000001".
    EXPECT_EQ(stocktake::YearMonthNumber("2411000006", QDate(2024, 12, 3)), "2412000006");
    EXPECT_EQ(stocktake::YearMonthNumber("1", QDate(2031, 1, 31)), "3101000001");

    // Each case starts from a stored last number and gives the number expected next. In the last
    // case the six-digit counter stands at 999999 and starts again at 000001, not at 000000.
    const struct {
        QVariant last;        // the store's numbering row; null: none
        bool yearMonth;
        QString expected;
    } cases[] = {
        {QVariant(), false, "0000000001"},
        {QVariant(), true, "2412000001"},
        {"2411000005", true, "2412000006"},   // first of a new month: new YYMM, counter + 1
        {"2411000005", false, "2411000006"},  // plain counter
        {"9999999999", true, "2412000001"},
    };
    stocktake::RegisteredStockTakeHooks()->today = QDate(2024, 12, 3);
    for (const auto &c : cases) {
        // Both tables are emptied, because a document left by the previous case could already hold
        // the number expected in this one.
        db::exec(stk(), "DELETE FROM STK_REFERENCE");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
        if (!c.last.isNull())
            db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', 'T', ?)", {c.last});
        dm->YearMonthNumbers = c.yearMonth;
        const QString id = dm->NewDocument();
        EXPECT_EQ(column("STK_MLEDGER", "S_REFNO", id), c.expected) << c.last.toString().toStdString();
        EXPECT_EQ(id, "S01-T-" + c.expected + "-S01");
        // The numbering row stores the full number given out, with its year and month, so the next
        // document continues from it.
        EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'T'")
                      .toString(),
                  c.expected);
    }
}

// A numbering row a month ahead (a store's clock ahead, an exchanged
// document) does not stick the sequence: each new stock take gets a number
// of this month, and one that is taken already is passed over.
TEST_F(StockTakeTest, YearMonthNumbersGoOnPastARowAheadAndNumbersTaken)
{
    stocktake::RegisteredStockTakeHooks()->today = QDate(2024, 12, 3);
    dm->YearMonthNumbers = true;
    // The row lies in January 2025 while today is in December 2024. Only its counter 5 is carried
    // on, so the first new number is 2412000006.
    db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', 'T', '2501000005')");
    // This document is written past the module, so the numbering row knows nothing of 2412000007
    // and the number has to be found taken when its turn comes.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS)"
                    " VALUES ('S01-T-2412000007-S01', 'S01', 'T', '2412000007', 'H')");
    QStringList made;
    for (int i = 0; i < 3; ++i)
        made << dm->NewDocument();
    EXPECT_EQ(made, (QStringList{"S01-T-2412000006-S01", "S01-T-2412000008-S01", "S01-T-2412000009-S01"}));
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    // The row has moved back from 2501 to 2412 and holds the last number given, so it no longer
    // runs ahead.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'T'")
                  .toString(),
              "2412000009");
    // a typed number that exists is still refused
    EXPECT_EQ(dm->NewDocument("2412000008"), QString());
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Found !\r\nReference No. already exist."});
}

TEST_F(StockTakeTest, HeadersMayBeEditedInTheHoldFolderWithStatusHoldTrashOrLock)
{
    const QString id = document({});
    // An empty text means that the edit is allowed. The folder is checked as well as the status:
    // "H" is accepted in Hold and refused in the other two folders.
    const struct {
        Folder folder;
        QString status, text;
    } cases[] = {
        {Folder::Hold, "H", ""},
        {Folder::Hold, "T", ""},
        {Folder::Hold, "L", ""},
        {Folder::Hold, "P", "Edit Denied !\r\nOnly Hold document can edit."},
        {Folder::Updated, "H", "Edit Denied !\r\nInvalid status selection."},
        {Folder::InBox, "H", "Edit Denied !\r\nInvalid status selection."},
    };
    for (const auto &c : cases) {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {c.status, id});
        EXPECT_EQ(dm->HeaderEditDenied(c.folder, id), c.text) << c.status.toStdString() << int(c.folder);
    }
    // the header dataset's edit follows the rule: the window lists the
    // document in Hold while another user erases, locks or posts it
    const struct {
        Folder folder;
        QString status, text;
    } edits[] = {
        {Folder::Hold, "T", ""},
        {Folder::Hold, "L", ""},
        {Folder::Hold, "P", "Edit Denied !\r\nOnly Hold document can edit."},
        {Folder::Updated, "P", "Edit Denied !\r\nInvalid status selection."},
    };
    for (const auto &c : edits) {
        // The document must have a status that its folder lists when the folder is opened, or
        // locate() would not find it. For Hold that is "H"; the case's own status follows once the
        // row is loaded.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {c.folder == Folder::Hold ? "H" : c.status, id});
        dm->SelectFolder(c.folder);
        db::Table &headers = dm->tblMLedger();
        ASSERT_TRUE(headers.locate("S_ID", id));
        dm->CurrentId = id;
        // Changes the row behind the open dataset, as another user would. The refusal of "P"
        // therefore shows that the current status is read from the database and not from the
        // loaded row.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {c.status, id});
        env.dialogs().clear();
        try {
            // A refused edit throws db::Abort after showing its message. The exception is
            // swallowed so that the state and the message can be checked below.
            headers.edit();
        } catch (const db::Abort &) {
        }
        EXPECT_EQ(headers.state() == db::Dataset::State::Edit, c.text.isEmpty()) << c.status.toStdString();
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text}) << c.status.toStdString();
        // Leaves edit mode, so that the next case can select a folder with no edit pending.
        if (headers.state() == db::Dataset::State::Edit)
            headers.cancel();
    }
}

TEST_F(StockTakeTest, TypedCodesAreCheckedAgainstThePreparedList)
{
    addItem("P1", "NM", 2.0);
    // OLD is inactive but does get a prepared row below, so its refusal can come only from the
    // check for inactive items.
    addItem("OLD", "NM", 2.0, "F", "F");
    addItem("NP", "NM", 2.0);
    addItem("NR", "NM", 2.0);
    addItem("CS1", "CS", 2.0);
    // Row and column -1 make CS1 the master of a matrix item, the case in which the code opens the
    // matrix instead of becoming a line.
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = 'GRID', M_CS_ROW = -1, M_CS_COL = -1 WHERE M_PLUCODE = 'CS1'");
    setRow("P1", 1, 0, 0, "Y");
    setRow("OLD", 1, 0, 0, "Y");
    setRow("NP", 1, 0, 0, "N");
    setRow("CS1", 0, 0, 0, "Y");
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    const QString id = document({});
    QStringList matrixOpened;
    // Stands in for the matrix window and records the codes it was asked for, so the test needs no
    // window.
    dm->openMatrix = [&](const QString &code) { matrixOpened << code; };
    const struct {
        QString code, text;
        int lines;   // lines of the document afterwards
    } cases[] = {
        {"NOPE", "Sku Code Not Found !", 0},
        {"OLD", "Inactive Item !\r\nOnly active item allow to enter.", 0},
        {"NP", "Not A Prepared Item !", 0},   // flag "N"
        {"NR", "Not A Prepared Item !", 0},   // no row in the store
        {"CS1", "", 0},                       // the matrix takes over
        {"P1", "", 1},
    };
    // typed into a new line of the line dataset, as the window's grid does
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &lines = dm->tblSLedger();
    for (const auto &c : cases) {
        env.dialogs().clear();
        lines.append();
        try {
            // The refusal may come while the code is set or when the line is posted, so both calls
            // stand inside the try.
            lines["S_PLUCODE"].setText(c.code);
            lines.post();
        } catch (const db::Abort &) {
        }
        // A refused line is still being edited and would get in the way of the next append(), so
        // it is thrown away.
        if (lines.inEditMode())
            lines.cancel();
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList{} : QStringList{c.text}) << c.code.toStdString();
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), c.lines)
            << c.code.toStdString();
    }
    // Opened once, for CS1 only; the refused codes and the plain item never reach the matrix.
    EXPECT_EQ(matrixOpened, QStringList{"CS1"});
    EXPECT_EQ(column("STK_SLEDGER", "S_BARCODE", id), "BP1");
    // No quantity was typed, so the 1 is what a new line starts with.
    EXPECT_EQ(column("STK_SLEDGER", "S_QTY", id).toDouble(), 1);

    // an empty link code is never saved
    env.dialogs().clear();
    // The second field, the link code, is empty here. AddLine() gives the new line's number on
    // success, so 0 means that nothing was saved.
    EXPECT_EQ(dm->AddLine(id, "H", {"X", "", "X-1", "", 1, 0, 0, QString(), {}}), 0);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Sku Code Empty !\r\nPlease key in the sku code."});
}

TEST_F(StockTakeTest, ASerialItemsLineKeepsItsCode)
{
    addItem("SN", "NM", 2.0, "T");
    addItem("P1", "NM", 2.0);
    setRow("SN", 1, 0, 0, "Y");
    setRow("P1", 1, 0, 0, "Y");
    addItem("P2", "NM", 2.0);
    // P2 is active and prepared, so the new code is valid in itself and a refusal can come only
    // from the line that is being changed.
    setRow("P2", 1, 0, 0, "Y");
    const QString id = document({line("SN", 1), line("P1", 1)});
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &lines = dm->tblSLedger();
    // a new code typed over each saved line's code
    const auto retype = [&](const QString &from) {
        env.dialogs().clear();
        // The line is found by its old code, so each call needs a line that still has the code it
        // starts from.
        EXPECT_TRUE(lines.locate("S_PLUCODE", from));
        lines.edit();
        try {
            lines["S_PLUCODE"].setText("P2");
            lines.post();
        } catch (const db::Abort &) {
        }
        if (lines.inEditMode())
            lines.cancel();
        return env.dialogs().texts();
    };
    EXPECT_EQ(retype("SN"), QStringList{"Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"});
    EXPECT_TRUE(retype("P1").isEmpty());
    // The link ids are read from the database and not from the dataset: the serial line keeps
    // "SN-1", while the other has moved to "P2-1", so the id follows a changed code.
    const auto keys = db::rows(stk(), "SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].at(0).toString(), "SN-1");
    EXPECT_EQ(keys[1].at(0).toString(), "P2-1");
}

TEST_F(StockTakeTest, TheHeaderQuantityIsTheRoundedSumAfterEverySaveAndDelete)
{
    addItem("P1", "NM", 2.0);
    addItem("P2", "NM", 2.0);
    setRow("P1", 1, 0, 0, "Y");
    setRow("P2", 1, 0, 0, "Y");
    const QString id = document({});
    const auto headerQty = [&] { return db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(); };
    // AddLine() returns the line number, 1 and then 2. The header follows at once: 1.25, then 1.25
    // + 2.5 = 3.75.
    ASSERT_EQ(dm->AddLine(id, "H", line("P1", 1.25)), 1);
    EXPECT_DOUBLE_EQ(headerQty(), 1.25);
    ASSERT_EQ(dm->AddLine(id, "H", line("P2", 2.5)), 2);
    EXPECT_DOUBLE_EQ(headerQty(), 3.75);
    ASSERT_TRUE(dm->DeleteLine(id, "H", 1));
    EXPECT_DOUBLE_EQ(headerQty(), 2.5);
    ASSERT_TRUE(dm->DeleteLine(id, "H", 2));
    EXPECT_DOUBLE_EQ(headerQty(), 0);
}

TEST_F(StockTakeTest, TheLookupListJoinsThePreparedListWithTheBarcodes)
{
    // The link code is the row and column put together, "12" for row 1 and column 2, while the
    // link id depends on the code alone. Both CS rows therefore share "CS-1".
    const auto prepared = [&](const QString &code, int row, int col, const QString &store = "S01") {
        db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_CS_ROW, M_CS_COL)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {store, code, QString::number(row) + QString::number(col), code + "-1", "Item " + code, row, col});
    };
    prepared("A", 0, 0);
    prepared("B", 0, 0);
    prepared("CS", -1, -1);
    prepared("CS", 1, 2);
    prepared("OTHER", 0, 0, "S02");
    // The barcodes go to POSAPP while the prepared list is in POSHIS, so the lookup has to bring
    // the two together by link id.
    for (const char *barcode : {"111", "112"})
        db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('A-1', ?)", {QString(barcode)});
    const auto codes = [&](bool byMaster) {
        QStringList out;
        for (const StockTakeLookupRow &r : dm->ItemLookup(byMaster))
            out << r.plucode + "/" + r.barcode + "/" + QString::number(r.csRow);
        return out;
    };
    // A has two barcodes and gives two rows, B has none and is still listed with an empty one, and
    // OTHER is left out as it belongs to S02. By master, CS appears as its -1 row.
    EXPECT_EQ(codes(true), (QStringList{"A/111/0", "A/112/0", "B//0", "CS//-1"}));
    // Without the master view CS appears as its cell in row 1 instead; plain items are the same in
    // both lists.
    EXPECT_EQ(codes(false), (QStringList{"A/111/0", "A/112/0", "B//0", "CS//1"}));
}
