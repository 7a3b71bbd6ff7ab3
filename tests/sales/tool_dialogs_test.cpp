// The dialogs of the sales tools: the ship address edited in place for the
// three sales documents, the quotation and sales-order stock histories, and
// the integration pull list.
#include "SalesFixture.h"

#include "sales/dlg_ApiIntgr_Pull.h"
#include "sales/dlg_ChangeAddr.h"
#include "documents/dlg_SupplierDocInfo.h"
#include "sales/dlg_SalesDocInfo.h"

#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBControls.h"
#include "tests/support/StockLogLines.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace sales;

// Switches the stock log on for each test, so that a test can count from the log lines how often a
// dialog was opened and closed. The other history tests build on this class.
class SalesToolDialogsTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
    }
    void TearDown() override
    {
        // Both settings are put back before the base tears down, so a value set in one test does
        // not reach the next.
        SetLogSettings(LogSettings());
        ENTER_TO_TAB.clear();
        SalesTest::TearDown();
    }
    // A module of the letter standing on a held document whose ship-to is filled.
    TdmSalesDocument &standing(const QString &letter, QString &id)
    {
        // The address is written by SQL behind the module's datasets, so they have to be refreshed
        // before the row is looked up. On return the header table stands on the document, and this
        // current row is what a bound dialog edits.
        TdmSalesDocument &m = module(letter);
        m.DataModuleCreate();
        id = document(m);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SHIPDESC = 'Main', S_SHIP1 = 'Old street', S_MEMO = 'Gate 2'"
                        " WHERE S_ID = ?",
                 {id});
        m.RefreshDatasets();
        // An EXPECT, because a fatal assertion can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(m.tblMLedger().locate("S_ID", id));
        return m;
    }
    void setup(const QString &key, const QString &value)
    {
        // The tests call this before they build the dialog that is to see the value.
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).writeString("GENERAL", key, value);
    }
};

// ---- the ship address ---------------------------------------------------------------------

TEST_F(SalesToolDialogsTest, ShipAddressCancelAndOk)
{
    // Each letter opens two dialogs, one ended by Cancel and one by OK. The log counts after the
    // loop rest on this.
    for (const QString letter : {"Q", "S", "D"}) {
        SCOPED_TRACE(letter.toStdString());
        QString id;
        TdmSalesDocument &m = standing(letter, id);
        db::Table &h = m.tblMLedger();
        // the document window: the header's field has the focus, the line grid below it
        QWidget window;
        auto *field = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        // Owned by the window and declared before the dialogs, so it outlives both of them in each
        // pass.
        QTableView &grid = *new QTableView(&window);
        layout->addWidget(&grid);
        window.show();
        QApplication::setActiveWindow(&window);
        // The focus starts away from the grid, so finding it on the grid later shows that the
        // dialog moved it there.
        field->setFocus();
        {
            // Cancel after a change: the old address again, the header still in edit
            TdlgChangeAddr dlg;
            dlg.Bind(h, letter, &grid);
            dlg.show();
            // Ten values: the description first, the first address line second, the memo last. The
            // seven between are empty because standing() fills only those three fields.
            EXPECT_EQ(dlg.Remembered(), (QStringList{"Main", "Old street", "", "", "", "", "", "", "", "Gate 2"}));
            // End puts the cursor behind the present text, so " 9" is appended: "Old street"
            // becomes "Old street 9". The table's field follows the typing at once, before a
            // button is pressed.
            QTest::keyClick(dlg.DBEdit2, Qt::Key_End);
            QTest::keyClicks(dlg.DBEdit2, " 9");
            EXPECT_EQ(h["S_SHIP1"].asTrimmed(), "Old street 9");
            dlg.DBMemo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(dlg.DBMemo1, "!");
            EXPECT_EQ(h["S_MEMO"].asTrimmed(), "Gate 2!");
            QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            // Cancel writes the remembered values back into the fields and does not end the edit.
            // The caller therefore still has an open edit afterwards, with the old text in it.
            EXPECT_TRUE(h.inEditMode());
            EXPECT_EQ(h["S_SHIP1"].asTrimmed(), "Old street");
            EXPECT_EQ(h["S_MEMO"].asTrimmed(), "Gate 2");
            // The bound control has to show the restored value too, not only the field behind it.
            EXPECT_EQ(dlg.DBEdit2->text().trimmed(), "Old street");
        }
        // the line grid has the focus afterwards
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(QApplication::focusWidget(), &grid);
        // Ends the edit that Cancel left open. Otherwise the second dialog would start on a header
        // already in edit.
        h.cancel();
        {
            // OK without typing: unchanged and not in edit
            TdlgChangeAddr dlg;
            dlg.Bind(h, letter, &grid);
            dlg.show();
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(h.inEditMode());
            EXPECT_EQ(h["S_SHIP1"].asTrimmed(), "Old street");
        }
        // Looked up by the document's id and not through the table the dialog was bound to.
        EXPECT_EQ(header(id, "S_SHIP1").toString().trimmed(), "Old street");
    }
    // Three letters with two dialogs each give six openings. Each has its matching close, whether
    // Cancel or OK ended the dialog.
    const QStringList actions = testsupport::StockLogActions(AppPath);
    EXPECT_EQ(actions.count("Activate"), 6);
    EXPECT_EQ(actions.count("Close"), 6);
}

TEST_F(SalesToolDialogsTest, ShipAddressEnterKey)
{
    // Set before the dialog is built and bound, so that it is in force for both.
    ENTER_TO_TAB = "T";
    QString id;
    TdmSalesDocument &m = standing("S", id);
    QTableView grid;
    TdlgChangeAddr dlg;
    dlg.Bind(m.tblMLedger(), "S", &grid);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // The focus checks below mean nothing until the dialog is the active window, so the test stops
    // here if it does not become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.DBEdit1->setFocus();
    QTest::keyClick(dlg.DBEdit1, Qt::Key_Return);
    // Return moves on to the next edit and does not press a button: the dialog is still open
    // afterwards.
    EXPECT_EQ(QApplication::focusWidget(), dlg.DBEdit2);
    EXPECT_TRUE(dlg.isVisible());
    dlg.DBMemo1->setFocus();
    dlg.DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg.DBMemo1, Qt::Key_Return);
    QTest::keyClicks(dlg.DBMemo1, "Back door");
    // In the memo Return keeps its usual meaning, a line break, even with ENTER_TO_TAB on. The
    // text is compared untrimmed.
    EXPECT_EQ(m.tblMLedger()["S_MEMO"].asString(), "Gate 2\nBack door");
    EXPECT_EQ(QApplication::focusWidget(), dlg.DBMemo1);
    // No button has ended the dialog, so the edit opened by typing is dropped here.
    m.tblMLedger().cancel();
}

// ---- the stock histories ------------------------------------------------------------------

class SalesHistoryTest : public SalesToolDialogsTest {
protected:
    // Posted lines of the item P1: C1 in S01 (twice), C2 in S01, C1 in S02; one held line of C1.
    QString postedHistory(TdmSalesDocument &m)
    {
        addCustomer("C2", "P1");
        QString current;
        for (const auto &[customer, store, post] :
             std::vector<std::tuple<QString, QString, bool>>{{"C1", "S01", true},
                                                             {"C1", "S01", true},
                                                             {"C2", "S01", true},
                                                             {"C1", "S02", true},
                                                             {"C1", "S01", false}}) {
            // Each line gets a document of its own, because the customer is chosen per document.
            const QString id = document(m, customer);
            EXPECT_GT(m.AddItem(id, "H", "P1"), 0);
            // Store and status are set directly on the line, so no posting runs; the headers keep
            // the status they were created with.
            db::exec(stk(), "UPDATE STK_SLEDGER SET S_STORE = ?, S_STATUS = ? WHERE S_ID = ?",
                     {store, post ? "P" : "H", id});
            current = id;
        }
        // The last document, the held one of C1, becomes the current one. The dialogs' customer
        // caption is expected to name its customer.
        m.CurrentId = current;
        return current;
    }
    int rows(TdlgSalesDocInfo &dlg)
    {
        // Counts the rows left under the filters in force at the moment of the call.
        return dlg.tblSLedgerInfo().recordCount();
    }
};

TEST_F(SalesHistoryTest, CaptionsAndFilters)
{
    for (const QString letter : {"Q", "S"}) {
        SCOPED_TRACE(letter.toStdString());
        TdmSalesDocument &m = module(letter);
        postedHistory(m);
        TdlgSalesDocInfo dlg(m, "S01");
        dlg.Fill("P1-00");
        EXPECT_EQ(dlg.windowTitle(), letter == "Q" ? "Quotation - Stock History" : "Sales Order - Stock History");
        EXPECT_EQ(dlg.CheckBox1->text(), "Only Store : [S01] : Store S01");
        EXPECT_EQ(dlg.CheckBox2->text(), "Only Customer : [C1] : Customer C1");
        // only the posted lines of the letter
        EXPECT_EQ(rows(dlg), 4);
        // The two boxes narrow together. Of the four posted lines the customer box drops the one
        // of C2, which leaves three; the store box then drops the one in S02, which leaves two.
        dlg.CheckBox2->setChecked(true);
        EXPECT_EQ(rows(dlg), 3);
        dlg.CheckBox1->setChecked(true);
        EXPECT_EQ(rows(dlg), 2);
        // The count alone could be right with the wrong lines, so each remaining row is checked as
        // well.
        for (dlg.tblSLedgerInfo().first(); !dlg.tblSLedgerInfo().eof(); dlg.tblSLedgerInfo().next()) {
            EXPECT_EQ(dlg.tblSLedgerInfo()["S_CUSTOMER"].asTrimmed(), "C1");
            EXPECT_EQ(dlg.tblSLedgerInfo()["S_STORE"].asTrimmed(), "S01");
        }
        // The next letter has to start from empty ledgers or its counts would include these lines.
        // C2 goes too, because postedHistory() adds it again. The reference m must not be used
        // after the modules are cleared.
        modules.clear();
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
        db::exec(app(), "DELETE FROM MAS_CUSTOMER WHERE M_CODE = 'C2'");
    }
    // the customer's condition before the store's
    using documents::NarrowedHistoryFilter, documents::PostedLinesFilter;
    EXPECT_EQ(NarrowedHistoryFilter(PostedLinesFilter("Q"), "S_Customer", true, "C1", true, "S01"),
              "S_Document = 'Q' and S_Status = 'P' and S_Customer = 'C1' and S_Store = 'S01'");
    // The quote in the name is doubled inside the SQL text. With its switch off the store is left
    // out, although a value is passed for it.
    EXPECT_EQ(NarrowedHistoryFilter(PostedLinesFilter("S"), "S_Customer", true, "O'Neil", false, "S01"),
              "S_Document = 'S' and S_Status = 'P' and S_Customer = 'O''Neil'");
}

TEST_F(SalesHistoryTest, SwitchesTitlesAndBalances)
{
    TdmSalesDocument &m = module("Q");
    postedHistory(m);
    // Different balances per store, with the dialog opened on S02.
    setBalance("P1-00", 5, 0, "S01");
    setBalance("P1-00", 7, 0, "S02");
    // The grid knows its columns by position, so the index is looked up by field name for the
    // dialog's member.
    const auto percentHidden = [](TdlgSalesDocInfo &dlg) {
        return dlg.wwDBGrid2->isColumnHidden(documents::HistoryColumnIndex(dlg.member(), "Percentage"));
    };
    {
        TdlgSalesDocInfo dlg(m, "S02");
        dlg.Fill("P1-00");
        // a normal item: the balances stand on the window's store
        EXPECT_EQ(dlg.qryQtyMove()["S_STORE"].asTrimmed(), "S02");
        EXPECT_FALSE(dlg.PackageView());
        EXPECT_FALSE(dlg.wwDBEdit3->isHidden());
        // "Disc (%)" hidden without SHOW_PERCENTAGE_FIGURE_ALL
        EXPECT_TRUE(percentHidden(dlg));
        // its title changes nothing; another title sorts by its column
        EXPECT_EQ(dlg.SortedColumn(), "S_DATE");
        // The click is ignored, and the sort stays on the date column the dialog opened with.
        dlg.wwDBGrid1TitleButtonClick("Percentage");
        EXPECT_EQ(dlg.SortedColumn(), "S_DATE");
        dlg.wwDBGrid1TitleButtonClick("S_QTY");
        EXPECT_EQ(dlg.SortedColumn(), "S_QTY");
        EXPECT_TRUE(dlg.wwDBGrid2->horizontalHeader()->isSortIndicatorShown());
    }
    // Written between the two dialogs: the first ran without these entries, the second is built
    // anew and sees them. Lower-case letters are accepted, "t" as on and "n" as off.
    setup("SHOW_PERCENTAGE_FIGURE_ALL", "t");
    setup("SHOW_ATTR_SIZE", "n");
    {
        TdlgSalesDocInfo dlg(m, "S01");
        dlg.Fill("P1-00");
        EXPECT_FALSE(percentHidden(dlg));
        EXPECT_TRUE(dlg.wwDBEdit3->isHidden());
        EXPECT_TRUE(dlg.Label4->isHidden());
    }
    // the sales order's titles carry no sort mark
    TdmSalesDocument &s = module("S");
    s.CurrentId = document(s);
    // No Fill here: the missing sort mark is checked on the newly built dialog.
    TdlgSalesDocInfo order(s, "S01");
    EXPECT_FALSE(order.wwDBGrid2->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(SalesHistoryTest, PackageComponentsByStore)
{
    // PK is the package, and the rows inserted below link K1 and K2 to it, one of each.
    addItem("PK", "HM", 1);
    addItem("K1", "NM", 1);
    addItem("K2", "NM", 1);
    for (const QString component : {"K1", "K2"})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '00', 'PK-00', ?, '00', ?, 1)",
                 {component, component + "-00"});
    // K2 gets no balance in S02, so the change of store must alter the number of rows, from two to
    // one, and not only the amounts.
    setBalance("K1-00", 3, 0, "S01");
    setBalance("K2-00", 4, 0, "S01");
    setBalance("K1-00", 8, 0, "S02");
    TdmSalesDocument &m = module("S");
    m.CurrentId = document(m);
    TdlgSalesDocInfo dlg(m, "S01");
    dlg.Fill("PK-00");
    ASSERT_TRUE(dlg.PackageView());
    EXPECT_TRUE(dlg.wwDBGrid1->isHidden());
    EXPECT_FALSE(dlg.wwDBGrid2->isHidden());
    EXPECT_EQ(dlg.ComponentKeys(), (QStringList{"K1-00", "K2-00"}));
    // The list opens on the store given to the constructor.
    EXPECT_EQ(dlg.cbStore->currentData().toString(), "S01");
    EXPECT_EQ(dlg.qryQtyMoveHM().recordCount(), 2);
    // another store chosen: its balances
    dlg.cbStore->setCurrentIndex(dlg.cbStore->findData("S02"));
    // The row read below must exist and be the only one, so a wrong count stops the test.
    ASSERT_EQ(dlg.qryQtyMoveHM().recordCount(), 1);
    dlg.qryQtyMoveHM().first();
    EXPECT_EQ(dlg.qryQtyMoveHM()["S_PLULINKID"].asTrimmed(), "K1-00");
    EXPECT_DOUBLE_EQ(dlg.qryQtyMoveHM()["S_BALANCE"].asFloat(), 8);
}

// ---- the integration pull -----------------------------------------------------------------

TEST_F(SalesToolDialogsTest, IntegrationPullList)
{
    {
        // no rows: an empty list whose buttons still work
        TdlgApiIntgr_Pull dlg(app());
        EXPECT_TRUE(dlg.Items().isEmpty());
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        env.dialogs().answer(ui::Ok);
        QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
        EXPECT_EQ(env.dialogs().texts(), QStringList{PullQuestionText});
    }
    // The blanks around the value are not part of the item: the list is expected to show it
    // trimmed.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES"
                    " ('API_INTEGRATION', 'Mas_Stock', '  Stock Maintenance  ')");
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES"
                    " ('API_INTEGRATION', 'MasXPrice', 'Price')");   // "_" stands for any character
    // This row has the right section, but its key does not fit the pattern, so it stays out of the
    // list.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES"
                    " ('API_INTEGRATION', 'Url', 'http://x')");
    // Here the key would fit, but the section is another one, so it stays out as well.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES"
                    " ('OTHER', 'Mas_Customer', 'Customer')");
    // Reads the whole table sorted by section and key, so that two readings can be compared
    // without regard to the order of the rows.
    const auto settings = [&] {
        QStringList all;
        for (const db::Row &r : db::rows(app(), "SELECT M_SECTION, M_KEYNAME, M_KEYVALUE FROM MAS_SETTINGS ORDER BY 1, 2"))
            all << r.at(0).toString() + "|" + r.at(1).toString() + "|" + r.at(2).toString();
        return all;
    };
    const QStringList before = settings();
    TdlgApiIntgr_Pull dlg(app());
    EXPECT_EQ(dlg.Items(), (QStringList{"Stock Maintenance", "Price"}));
    // The list opens with all its items ticked, so None is pressed before All; otherwise the click
    // on All would show nothing.
    EXPECT_EQ(dlg.Ticked(), dlg.Items());
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(dlg.Ticked().isEmpty());
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dlg.Ticked(), dlg.Items());
    // Forgets the question of the first dialog, so that the count below covers this one only.
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().shown().size(), 1);
    EXPECT_EQ(env.dialogs().shown().front().buttons, ui::No | ui::Ok);
    // Answering Ok leaves the settings table exactly as it was.
    EXPECT_EQ(settings(), before);
}
