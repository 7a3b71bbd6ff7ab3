/*
 * Drives opening stock on two levels: straight through opening::StoresWithoutBalance, Post and
 * SerialRemarks, and through the two dialogs that feed them. A quantity typed per store becomes a
 * STK_MOVEMENT row and, for a serial-numbered item, STK_MOVEMENT_SN rows whose serials come from a
 * callback. The tests share one item, A100, and four stores set up by the fixture, so grid rows 0
 * to 3 stand for stores 0001 to 0004. Results are read back from the database, and messages from
 * the list that env.dialogs() records.
 */
#include "ItemFixture.h"

#include "items/OpeningBalance.h"
#include "items/dlg_OpenBalance.h"
#include "items/dlg_OpenSN.h"
#include "items/dm_Stock.h"
#include "platform/db/Table.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

class OpenBalanceTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        // The expected figures depend on these settings: costs keep two decimals, so 3.333 is
        // stored as 3.33, and quantities keep three, so 1.235 is taken and 1.23456 refused.
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        CosRoundDigits = -2;
        QtyRoundDigits = -3;
        QTY_PICTURE = "0.000";
        for (const char *s : {"0001", "0002", "0003", "0004"})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, 'P1')",
                     {s, QString("Store ") + s});
        addItem("A100");
        // Must equal the cost in item(), so that posting directly and posting through the dialog
        // start from the same 3.333.
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 3.333 WHERE M_PLUCODE = 'A100'");
    }
    opening::Item item() const { return {"A100", "A100", "A100-A100", 3.333}; }
    int balanceRows()
    {
        return db::scalar(stk, "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLULINKID = 'A100-A100'").toInt();
    }
    // Counts the serials of all items and stores, so a serial a test plants itself is included.
    int serialRows() { return db::scalar(stk, "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(); }
    // Gives the store a row with balance 5, a figure no test posts as an opening, so an
    // overwritten row would show.
    void balanceRow(const QString &store)
    {
        db::exec(stk,
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE) "
                 "VALUES (?, 'A100', 'A100', 'A100-A100', 5)",
                 {store});
    }
    // The window on item A100 with the dialog made for it.
    std::unique_ptr<TdlgOpenBalance> dialog()
    {
        setup(QString());
        grant({"CHGMAS", "STKBAL"});
        TfrmStock &f = open();
        // The dialog takes its item from the data module's current record, so the cursor must
        // stand on A100 before the dialog is made.
        f.dm().tblStock->locate("M_PLUCODE", "A100");
        return std::make_unique<TdlgOpenBalance>(f.dm());
    }
};

// The row's existence decides, and the stores left come back in code order with their
// descriptions.
TEST_F(OpenBalanceTest, OnlyStoresWithoutABalanceRowAreOffered)
{
    balanceRow("0001");
    balanceRow("0002");
    const auto rows = opening::StoresWithoutBalance(env.db("POSSYS"), stk, "A100-A100");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].store, "0003");
    EXPECT_EQ(rows[0].desc, "Store 0003");
    EXPECT_EQ(rows[1].store, "0004");
}

TEST_F(OpenBalanceTest, OpeningRowsCarryBalanceCountersAndCost)
{
    balanceRow("0001");
    std::vector<opening::StoreRow> rows{{"0001", "", 7}, {"0002", "", 2.5}, {"0003", "", 0}, {"0004", "", -1}};
    int created = 0;
    EXPECT_EQ(opening::Post(stk, item(), rows, false, {}, QDate(2024, 5, 6), &created), opening::Outcome::Committed);
    EXPECT_EQ(created, 1);   // 0001 had a row; 0 and negative make none
    // One row is the planted 0001, the other the new 0002.
    EXPECT_EQ(balanceRows(), 2);
    EXPECT_DOUBLE_EQ(stock::Balance(stk, "0001", "A100-A100"), 5);   // untouched
    const db::Row r = db::rows(stk,
                               "SELECT S_AVGCOST, S_BALANCE, S_OPENBAL, S_OPENBAL_COST, S_YOPENBAL, S_YOPENBAL_COST, "
                               "S_PLUCODE, S_LINKCODE FROM STK_MOVEMENT WHERE S_STORE = '0002'")
                          .front();
    EXPECT_DOUBLE_EQ(r[0].toDouble(), 3.33);
    EXPECT_DOUBLE_EQ(r[1].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r[2].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 8.33);   // 3.33 x 2.5 = 8.325
    EXPECT_DOUBLE_EQ(r[4].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r[5].toDouble(), 8.33);
    EXPECT_EQ(r[6].toString().trimmed(), "A100");
    EXPECT_EQ(r[7].toString().trimmed(), "A100");
}

TEST_F(OpenBalanceTest, SerialsOfTheOpeningStockAreRegistered)
{
    QList<QPair<QString, int>> asked;
    // Stands in for the serial window: it notes each request and returns as many serials as asked
    // for, prefixed with the store so that no two stores share one.
    const opening::AskSerials ask = [&](const QString &store, int count) -> std::optional<QStringList> {
        asked << qMakePair(store, count);
        QStringList serials;
        for (int i = 1; i <= count; ++i)
            serials << store + "-SN" + QString::number(i);
        return serials;
    };
    // A fractional quantity asks for a whole number of serials: 1.4 asks for 1, which with the 3
    // of store 0001 makes the 4 rows checked below.
    std::vector<opening::StoreRow> rows{{"0001", "", 3}, {"0002", "", 1.4}};
    opening::Post(stk, item(), rows, true, ask, QDate(2024, 5, 6));
    EXPECT_EQ(asked, (QList<QPair<QString, int>>{{"0001", 3}, {"0002", 1}}));
    // Sorting by serial puts 0001-SN1 first, so sn[0] is a known row.
    const auto sn = db::rows(stk,
                             "SELECT S_SN, S_STORE, S_STORE_IN, S_STATUS, S_DATE_IN, S_MODIFY_DATE, S_REFNO_IN, "
                             "S_DOCUMENT_IN FROM STK_MOVEMENT_SN ORDER BY S_SN");
    ASSERT_EQ(sn.size(), 4u);
    EXPECT_EQ(sn[0][0].toString().trimmed(), "0001-SN1");
    EXPECT_EQ(sn[0][1].toString().trimmed(), "0001");
    EXPECT_EQ(sn[0][2].toString().trimmed(), "0001");
    EXPECT_EQ(sn[0][3].toString().trimmed(), "F");
    EXPECT_EQ(sn[0][4].toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(sn[0][5].toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(sn[0][6].toString().trimmed(), "000000000");
    EXPECT_EQ(sn[0][7].toString().trimmed(), "B");
}

TEST_F(OpenBalanceTest, SerialRemarksMarkDuplicatesAndEmptySerials)
{
    EXPECT_EQ(opening::SerialRemarks({"A", "B", "C"}), QStringList({"", "", ""}));
    // Remarks run parallel to the serials, and both holders of a repeated one are marked, not just
    // the later.
    EXPECT_EQ(opening::SerialRemarks({"A", "B", "A"}),
              QStringList({opening::DuplicateSerialRemark, "", opening::DuplicateSerialRemark}));
    // An empty serial gets the duplicate remark even when it is the only empty one.
    EXPECT_EQ(opening::SerialRemarks({"A", ""}), QStringList({"", opening::DuplicateSerialRemark}));
}

TEST_F(OpenBalanceTest, SerialEntryAcceptsOnlyUniqueFilledSerials)
{
    TdlgOpenSN entry;
    entry.SetStore("0002", 3);
    ASSERT_EQ(entry.wwDBGrid1->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(entry.wwDBGrid1->item(r, 0)->text(), QString::number(r + 1));
        EXPECT_EQ(entry.wwDBGrid1->item(r, 1)->text(), "0002");
    }
    // The third row stays empty, so all three rows are refused: two for sharing X1, one for having
    // no serial.
    entry.wwDBGrid1->item(0, 2)->setText("X1");
    entry.wwDBGrid1->item(1, 2)->setText("X1");
    entry.btnOKClick();
    EXPECT_FALSE(entry.Accepted);
    EXPECT_EQ(entry.Remarks(), QStringList({"Duplicate S/N Found", "Duplicate S/N Found", "Duplicate S/N Found"}));

    // Enter walks down the serial column and presses OK after the last row
    entry.wwDBGrid1->item(1, 2)->setText("X2");
    entry.wwDBGrid1->item(2, 2)->setText("X3");
    entry.wwDBGrid1->setCurrentCell(1, 2);
    // From row 1 this only moves to row 2; the second call, made on the last row, accepts the
    // entry.
    entry.GridEnter();
    EXPECT_EQ(entry.wwDBGrid1->currentRow(), 2);
    entry.GridEnter();
    EXPECT_TRUE(entry.Accepted);
    EXPECT_EQ(entry.Serials(), QStringList({"X1", "X2", "X3"}));
    EXPECT_EQ(entry.Remarks(), QStringList({"", "", ""}));
}

TEST_F(OpenBalanceTest, CancelledSerialEntryRollsEverythingBack)
{
    // Set before dialog() is called, because the dialog's serial check box follows the item's
    // M_SN.
    db::exec(app, "UPDATE MAS_STOCK SET M_SN = 'T' WHERE M_PLUCODE = 'A100'");
    auto dlg = dialog();
    EXPECT_TRUE(dlg->cbSN->isChecked());
    ASSERT_EQ(dlg->rows().size(), 4u);
    // Rows 2 and 3 keep quantity 0 and ask for no serials, hence exactly two requests.
    dlg->typeQuantity(0, "2");
    dlg->typeQuantity(1, "1");
    int asked = 0;
    dlg->askSerials = [&](const QString &store, int count) -> std::optional<QStringList> {
        ++asked;
        if (store == "0002")
            return std::nullopt;   // the user cancels the second store's entry
        QStringList s;
        for (int i = 0; i < count; ++i)
            s << "S" + QString::number(i);
        return s;
    };
    dlg->btnOKClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(env.dialogs().last(), "System Will Rollback Data");
    // Store 0001 had already been given its serials when 0002 was cancelled, yet it keeps no row
    // either: all stores of one opening stand or fall together.
    EXPECT_EQ(balanceRows(), 0);
    EXPECT_EQ(serialRows(), 0);
    // OK stays usable after a rollback, so the user can try again; after a successful posting it
    // is disabled.
    EXPECT_TRUE(dlg->btnOK->isEnabled());
}

TEST_F(OpenBalanceTest, SerialTheItemHasAlreadyRollsBackWithTheError)
{
    db::exec(app, "UPDATE MAS_STOCK SET M_SN = 'T' WHERE M_PLUCODE = 'A100'");
    // The serial sits in store 0009, outside the four offered, so the clash is on the item's
    // serial whatever the store.
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN) "
             "VALUES ('A100-A100', 'OLD1', '0009', 'T', '0009')");
    auto dlg = dialog();
    dlg->typeQuantity(0, "1");
    dlg->typeQuantity(1, "1");
    dlg->askSerials = [](const QString &store, int) -> std::optional<QStringList> {
        // The first store gets a fresh serial and the second the taken one, so the failure has to
        // undo NEW1 as well.
        return QStringList{store == "0001" ? "NEW1" : "OLD1"};
    };
    dlg->btnOKClick();
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back.")) << env.dialogs().last().toStdString();
    EXPECT_EQ(balanceRows(), 0);
    // The one left is the planted OLD1.
    EXPECT_EQ(serialRows(), 1);
    EXPECT_EQ(logCount("Roll Back"), 1);
    EXPECT_TRUE(logText().contains("A100"));
}

TEST_F(OpenBalanceTest, TypedQuantitiesAreBoundedAndOkStaysDisabled)
{
    auto dlg = dialog();
    EXPECT_FALSE(dlg->cbSN->isChecked());
    // more decimals than the setup keeps are refused, never rounded away
    for (const char *bad : {"1.23456", "1e-300"}) {
        dlg->typeQuantity(2, bad);
        EXPECT_TRUE(env.dialogs().last().contains("'Opening Balance'")) << bad;
        EXPECT_DOUBLE_EQ(dlg->rows()[2].qty, 0) << bad;
    }
    // Exactly the three decimals allowed, so it is kept and shown unchanged.
    dlg->typeQuantity(2, "1.235");
    EXPECT_DOUBLE_EQ(dlg->rows()[2].qty, 1.235);
    EXPECT_EQ(dlg->wwDBGrid1->item(2, 2)->text(), "1.235");
    dlg->typeQuantity(3, "abc");
    EXPECT_EQ(env.dialogs().last(), "'abc' is not a valid number for field 'Opening Balance'.");
    // beyond what a line's quantity holds, or no finite number: refused, the row keeps its quantity
    for (const char *bad : {"1e300", "99999999999999", "nan", "inf"}) {
        dlg->typeQuantity(3, bad);
        EXPECT_TRUE(env.dialogs().last().contains("'Opening Balance'")) << bad;
        EXPECT_DOUBLE_EQ(dlg->rows()[3].qty, 0) << bad;
    }
    EXPECT_DOUBLE_EQ(dlg->rows()[3].qty, 0);
    dlg->btnOKClick();
    EXPECT_FALSE(dlg->btnOK->isEnabled());
    EXPECT_DOUBLE_EQ(stock::Balance(stk, "0003", "A100-A100"), 1.235);
    // Only store 0003 had a quantity; the rows left at 0 create nothing.
    EXPECT_EQ(balanceRows(), 1);
    // a second opening offers only the stores still without a row
    auto again = std::make_unique<TdlgOpenBalance>(frm->dm());
    EXPECT_EQ(again->rows().size(), 3u);
}

TEST_F(OpenBalanceTest, ItemsThatKeepNoStockAreRefused)
{
    addItem("SI1", "SI");
    addItem("HM1", "HM");
    // Same type as CSC below; only the two numbers differ, and they decide whether the item keeps
    // stock.
    addItem("CSP", "CS", -1, -1);
    setup(QString());
    grant({"CHGMAS", "STKBAL"});
    TfrmStock &f = open();
    for (const QString code : {"SI1", "HM1", "CSP"}) {
        // Cleared on each pass so that the list compared holds this item's message alone.
        env.dialogs().clear();
        ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", code));
        OpenOpeningBalance(f);
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Non Inventory Item !"}) << code.toStdString();
    }
    // a colour-size child keeps stock: the dialog opens
    addItem("CSC", "CS", 1, 1, "CSC-RED");
    // CSC was added after the table was opened, so the table is read again before the item is
    // looked up.
    f.dm().tblStock->refresh();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "CSC"));
    env.dialogs().clear();
    QString opened;
    // Queued before the call because the dialog is modal and blocks it: the timer fires inside the
    // dialog's own event loop, notes the title and closes the window. Without it the test would
    // wait forever. If no dialog opens, the title stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = w->windowTitle();
            w->close();
        }
    });
    OpenOpeningBalance(f);
    EXPECT_EQ(opened, "Stock | Opening Balance");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

} // namespace
