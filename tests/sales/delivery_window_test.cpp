// The delivery order window: its folder filters with the sub-document and
// the user clauses, the sales orders it may be raised from, the commands of
// each folder, the print right, the printed line values, the line colours,
// the header's customer and sales-order rules, and both ways of clearing the
// lines (their serials and reservations with them).
#include "tests/support/LineStep.h"
#include "tests/support/HeldWrites.h"
#include "sales/SalesKinds.h"
#include "sales/frm_Delivery.h"
#include "sales/DeliveryPacking.h"
#include "sales/dlg_DeliveryPrint.h"
#include "sales/dlg_SendCommit.h"
#include "documents/DocumentPosting.h"

#include "documents/DocumentPrintParts.h"
#include "documents/PrintRefusal.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DatasetModel.h"
#include "shell/FeatureRegistry.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/RunProbe.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include <QHeaderView>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace sales;
using documents::Folder;

// Pins the text of the folder filter. The In Box leaves the status clause out, the other folders
// compare S_Status with their own letter. The sub-document counts only when the prefix flag is
// set: "DR" without it vanishes from the filter, while an empty one with it still gives
// S_SUB_DOCUMENT=''. The user clause comes last. Since the text is compared exactly, a change in
// spacing or in the case of a column name fails here.
TEST(DeliveryFilters, FolderFilterWithPrefixAndUserClause)
{
    // The three users cover the ways the list can be narrowed. A first member of 0 adds no clause,
    // as the value-initialised one shows. With 1, the flag decides what is compared: false matches
    // the user's code against S_SalesPerson, true matches the group's code against
    // S_APPROVE_NAME_1.
    const PickListUser none{}, seller{1, false, "U1", "G1"}, group{1, true, "U1", "G1"};
    struct Case {
        Folder folder;
        QString sub;
        bool prefix;
        PickListUser user;
        QString expected;
    };
    const std::vector<Case> cases{
        {Folder::Hold, "", false, none, "S_Document = 'D' and S_Status = 'H' and S_Store_From = 'S01'"},
        {Folder::Updated, "DR", false, none, "S_Document = 'D' and S_Status = 'P' and S_Store_From = 'S01'"},
        {Folder::Erased, "", false, none, "S_Document = 'D' and S_Status = 'T' and S_Store_From = 'S01'"},
        {Folder::Locked, "", false, none, "S_Document = 'D' and S_Status = 'L' and S_Store_From = 'S01'"},
        {Folder::InBox, "", false, none, "S_Document = 'D' and S_Store_From = 'S01'"},
        {Folder::Hold, "DR", true, none,
         "S_SUB_DOCUMENT='DR' And S_Document = 'D' and S_Status = 'H' and S_Store_From = 'S01'"},
        {Folder::InBox, "", true, none, "S_SUB_DOCUMENT='' And S_Document = 'D' and S_Store_From = 'S01'"},
        {Folder::Hold, "", false, seller,
         "S_Document = 'D' and S_Status = 'H' and S_Store_From = 'S01' and S_SalesPerson = 'U1'"},
        {Folder::Hold, "DR", true, group,
         "S_SUB_DOCUMENT='DR' And S_Document = 'D' and S_Status = 'H' and S_Store_From = 'S01' and "
         "S_APPROVE_NAME_1 = 'G1'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeliveryFolderFilter(c.folder, "S01", c.sub, c.prefix, c.user), c.expected);
    // a store code cannot end the quoted text
    EXPECT_EQ(DeliveryFolderFilter(Folder::InBox, "S'1", "", false, none),
              "S_Document = 'D' and S_Store_From = 'S''1'");
}

// Unlike the folder filter, this condition carries its data as bound values, so the order of the
// values must follow the question marks in the text: the valid date when the switch is on, then
// the store, then the user or the group. Adding a clause means adding its value at the same place.
TEST(DeliveryFilters, SalesOrdersValidDateOnlyUnderTheSwitch)
{
    const QString base =
        "S_Document = 'S' and S_Status = 'P' and S_Settle <> 'Y' and S_Settle <> 'C' and S_Store_From = ?";
    // A fixed day keeps the comparison exact. With the switch on the bound date is the day before,
    // 15 December, and the test is "greater than": an order valid until the 16th at midnight is
    // still offered on the 16th, one valid until the 15th is not.
    const QDate today(2026, 12, 16);
    PickCondition c = DeliveryOrderPickFilter("S01", false, today, {});
    EXPECT_EQ(c.sql, base);
    EXPECT_EQ(c.values, QVariantList{"S01"});
    c = DeliveryOrderPickFilter("S01", true, today, {1, false, "U1", "G1"});
    EXPECT_EQ(c.sql, "S_ValidDate > ? and " + base + " and S_SalesPerson = ?");
    // The count is asserted before the indexing below. The values must be the date, the store and
    // the user; a missing one would make the reads of the third value run past the end.
    ASSERT_EQ(c.values.size(), 3);
    EXPECT_EQ(c.values[0].toDateTime().date(), QDate(2026, 12, 15));   // yesterday, as a date
    EXPECT_EQ(c.values[2], "U1");
    // A link type of 2 also adds a user clause, so the rule is not tied to 1 alone. The group flag
    // then picks the column, and the group's code is the last value after the store.
    c = DeliveryOrderPickFilter("S01", false, today, {2, true, "U1", "G1"});
    EXPECT_EQ(c.sql, base + " and S_APPROVE_NAME_1 = ?");
    EXPECT_EQ(c.values.back(), "G1");
}

// The folder's caption and the document's status must agree: Hold with H, or Locked with L. Hold
// with status P is closed, and so is Updated with status H. A customer of blanks counts as none.
// In the Locked folder the stock-post value must also be yes, in either case of the letter, so "y"
// opens the lines and "N" does not.
TEST(DeliveryFilters, LineGridEditableOnlyHeldOrLockedWithCustomer)
{
    struct Case {
        QString caption, customer, status, stockPost;
        bool editable;
    };
    for (const Case &c : std::vector<Case>{{"Hold", "C1", "H", "", true},
                                           {"Hold", " ", "H", "", false},
                                           {"Hold", "C1", "P", "", false},
                                           {"Locked", "C1", "L", "y", true},
                                           {"Locked", "C1", "L", "N", false},
                                           {"Updated", "C1", "H", "Y", false},
                                           {"", "C1", "H", "Y", false}})
        EXPECT_EQ(DeliveryLineGridEditable(c.caption, c.customer, c.status, c.stockPost), c.editable)
            << c.caption.toStdString() << "/" << c.status.toStdString() << "/" << c.stockPost.toStdString();
}

// Works the printed figures out of a line's raw amounts. In the first case 10 off a total of 90 is
// 10 / (90 + 10), or 10 percent, and 2.5 for each of 4 pieces. Profit is 90 - 50 = 40, the default
// price gives 4 * 25 = 100, and the balance less transit is 7 - 2 = 5.
TEST(DeliveryPrinted, LineValues)
{
    // The rounding digits are program-wide, so the old values are kept here and put back after the
    // loop. The checks in the loop are EXPECTs, which do not leave the test, so the restore is
    // reached even when a figure is wrong.
    const int amt = AmtRoundDigits, cos = CosRoundDigits, rat = RatRoundDigits;
    // With -2 the figures are rounded to two decimals. That shows in the quantity 0 case, where
    // the percentage 5 / (30 + 5) comes out as 14.29.
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    struct Case {
        const char *name;
        PrintedLineInput in;
        PrintedLineValues out;
    };
    // qty, total, discount, costTotal, gst%, default price, balance, transit; incl, gst no
    const std::vector<Case> cases{
        {"exclusive, no tax number", {4, 90, 10, 50, 10, 25, 7, 2, "F", ""}, {90, 2.5, 10, 90, 40, 100, 5}},
        {"inclusive with tax number", {2, 110, 0, 60, 10, 0, 0, 0, "T", "GST1"}, {100, 0, 0, 100, 40, 0, 0}},
        {"inclusive without tax number", {2, 110, 0, 60, 10, 0, 0, 0, "T", ""}, {100, 0, 0, 100, 50, 0, 0}},
        {"quantity 0", {0, 30, 5, 10, 0, 3, 1, 0, "F", ""}, {0, 0, 14.29, 30, 20, 0, 1}},
        {"discount cancels the total", {1, -5, 5, 0, 0, 0, 0, 0, "F", ""}, {-5, 5, 0, -5, -5, 0, 0}},
    };
    // The tax-inclusive cases divide 110 by 1.10 to reach 100. With a tax number the profit starts
    // from that 100 and gives 100 - 60 = 40; without one it starts from the full 110 and gives 50.
    // The last two cases guard the divisions: a quantity of 0 gives a discount per piece of 0, and
    // a total of -5 with a discount of 5 gives a percentage of 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PrintedLineValues v = DeliveryPrintedLine(c.in);
        EXPECT_DOUBLE_EQ(v.netUnitPrice, c.out.netUnitPrice);
        EXPECT_DOUBLE_EQ(v.itemDisc, c.out.itemDisc);
        EXPECT_DOUBLE_EQ(v.percentage, c.out.percentage);
        EXPECT_DOUBLE_EQ(v.priceExclGst, c.out.priceExclGst);
        EXPECT_DOUBLE_EQ(v.profit, c.out.profit);
        EXPECT_DOUBLE_EQ(v.rspTotal, c.out.rspTotal);
        EXPECT_DOUBLE_EQ(v.balanceWh, c.out.balanceWh);
    }
    AmtRoundDigits = amt;
    CosRoundDigits = cos;
    RatRoundDigits = rat;
}

// The background depends on the field and the font on the two flags. A field without a colour of
// its own returns an invalid QColor instead of white or black, so a caller can tell "no colour"
// from a real one. The comparison by rgb() includes the alpha byte, and qRgb sets it to opaque.
TEST(DeliveryColours, ColumnsAndRowFont)
{
    struct Case {
        const char *field;
        QRgb rgb;
    };
    // the grid's BGR values as RGB
    for (const Case &c : std::vector<Case>{{"S_LOCALCOSTTOTAL", qRgb(0xFF, 0x80, 0x00)},
                                           {"S_LOCALCOST", qRgb(0xFF, 0x80, 0x00)},
                                           {"Alu", qRgb(0xD2, 0xF1, 0xFF)},
                                           {"NetUnitPrice", qRgb(0xCE, 0xE0, 0xCD)},
                                           {"Profit", qRgb(0xFE, 0xCF, 0xFB)},
                                           {"S_COST", qRgb(0xFF, 0xFF, 0x00)}})
        EXPECT_EQ(DeliveryLineColours(c.field, false, false).background.rgb(), c.rgb) << c.field;
    EXPECT_FALSE(DeliveryLineColours("S_QTY", false, false).background.isValid());
    EXPECT_FALSE(DeliveryLineColours("S_QTY", false, false).font.isValid());
    EXPECT_EQ(DeliveryLineColours("S_QTY", true, false).font, QColor(Qt::blue));
    EXPECT_EQ(DeliveryLineColours("S_QTY", false, true).font, QColor(0x80, 0, 0));
    EXPECT_EQ(DeliveryLineColours("S_QTY", true, true).font, QColor(0x80, 0, 0));   // maroon wins
}

// ---- the window ---------------------------------------------------------------------------

class DeliveryWindowTest : public DocumentWindowTest {
protected:
    // The document letter given to the base fixture is the same "D" that the delivery filters
    // compare S_Document with.
    DeliveryWindowTest() : DocumentWindowTest("D") {}
    void RegisterKindAndWindows() override
    {
        RegisterSalesKinds();
        RegisterSalesWindows();
    }
    // These values belong to the whole program, and tests of this class change them: the link-user
    // test sets UserLinkType to 1, and the serial entry test ends with SERIAL_NUMBER at "T". Left
    // as they were, they would alter the filters and the refusals seen by a test that runs later.
    // A test that changes another global has to look after it itself.
    void ResetGlobals() override
    {
        documents::UnregisterKind("Q");
        documents::UnregisterKind("S");
        UserLinkType = 0;
        NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "";
        SERIAL_NUMBER = "";
    }
    // The base set-up goes first because the inserts below need its databases. C1 is the customer
    // the tests lean on: price level P1, terms 30, sales person SP1 and an empty tax number. Its
    // currency comes from M_REGION, which is why that column holds USD and a matching exchange row
    // with the rates 1 and 4.2 is added.
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIPDESC, M_TERMS, M_SALESPERSON,"
                        " M_REGION, M_GST_NO) VALUES ('C1', 'Customer', 'P1', 'Ship C1', '30', 'SP1', 'USD', '')");
        db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('USD', 'Dollar', 1, 4.2)");
    }
    db::Database stk() { return env.db("POSSTK"); }
    db::Database app() { return env.db("POSAPP"); }
    // Writes one key of the GENERAL section in the set-up file. The tests call it before they open
    // the window, so a test that needs another value closes the window and opens a new one.
    void setup(const char *key, const QString &value) { ini::IniFile(SetupIni()).writeString("GENERAL", key, value); }
    // Opens the delivery window through the menu command, as the program does, and puts it on the
    // Hold folder. The right is granted once per test however often the window is reopened, which
    // is what m_granted remembers. When the command gives no delivery window the cast yields null,
    // so callers check the result before using it.
    TfrmDelivery *open()
    {
        if (!m_granted) {
            grant({"DELIVE"});
            m_granted = true;
        }
        auto *form = dynamic_cast<TfrmDelivery *>(window->RunCommand("biDeliveryOrderClick"));
        if (form)
            selectFolder(*form, Folder::Hold);
        return form;
    }
    // The folder's enum value is used as the row of the list, so the two orders must stay the
    // same. The selection handler is called directly after the row is set, so that the filter and
    // the buttons follow at once.
    void selectFolder(TfrmDelivery &form, Folder folder)
    {
        form.lvStockMainOL->setCurrentRow(int(folder));
        form.lvStockMainOLSelectItem(int(folder));
    }
    // A held delivery of C1, the window standing on it.
    QString held(TfrmDelivery &form, const QString &customer = "C1")
    {
        // The document is created by the module, but its customer is written straight into the
        // table, past the window's customer rules: no terms, rates or ship-to are copied. That is
        // why the datasets are refreshed afterwards. Both the header's position and CurrentId are
        // then set to the new document. An empty customer gives the tests their "no customer"
        // document.
        TdmSalesDocument &dm = form.module();
        const QString id = dm.NewSalesDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = ? WHERE S_ID = ?", {customer, id});
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        return id;
    }
    // An item needs its master row, a price at C1's level P1 and a stock row in S01. Its link id
    // is the code followed by "-00". Later figures start from the numbers set here: price 5, cost
    // 2, balance 100 and 10 already reserved. Passing "T" as the serial argument makes the item
    // serial-tracked.
    void addItem(const QString &plucode, const QString &serial = "F")
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM', ?, 0, 0, 'T')",
                 {plucode, plucode + "-00", "Item " + plucode, plucode + "-00",
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), serial});
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                        " M_OFQTY) VALUES (?, '00', 'P1', 5, ?, 1, 1)",
                 {plucode, plucode + "-00"});
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_COMMIT_OUT, S_AVGCOST) VALUES ('S01', ?, '00', ?, 100, 10, 2)",
                 {plucode, plucode + "-00"});
    }
    // Reads the quantity reserved for outgoing goods in store S01 directly from the table, so a
    // test sees what was saved and not what a dataset still holds.
    double commitOut(const QString &plulinkid)
    {
        return db::scalar(stk(), "SELECT S_COMMIT_OUT FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                          {plulinkid})
            .toDouble();
    }
    // The column name is joined into the statement because a name cannot be bound as a parameter;
    // the id is bound. Reading the table shows the saved header even while the window has edits
    // pending.
    QVariant header(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    // A posted sales order of C1 with its deposit and discount.
    QString salesOrder(const QString &refNo)
    {
        // The id is built from the number, so "0000000123" becomes "SO-0000000123". Status P and
        // settle N let the order through the pick filter. Its terms 60 and sales person SPO differ
        // from the customer's 30 and SP1, so a test can tell which of the two a value was copied
        // from. Only the header is made; a test that retrieves lines adds them itself.
        const QString id = "SO-" + refNo;
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_REFNO, S_STORE_FROM, S_STORE_KEY, S_STATUS,"
                        " S_SETTLE, S_CUSTOMER, S_USER, S_REMARK, S_MEMO, S_SHIPDESC, S_TERMS, S_SALESPERSON,"
                        " S_TOTALDISC, S_DEPOSIT, S_DATE) VALUES (?, 'S', ?, 'S01', 'S01', 'P', 'N', 'C1', 'UO',"
                        " 'Order remark', 'Order memo', 'Order ship', '60', 'SPO', 3, 20, ?)",
                 {id, refNo, QDateTime(QDate::currentDate(), QTime(0, 0))});
        return id;
    }
    std::string shown() { return env.dialogs().texts().join(" | ").toStdString(); }
    QStringList texts() { return env.dialogs().texts(); }
    bool m_granted = false;
};

// A second run of the same command must return the same pointer: the open window is used again and
// no second one is made.
TEST_F(DeliveryWindowTest, CommandOpensOneRegisteredWindow)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(form->objectName(), "frmDelivery");
    EXPECT_EQ(form->windowTitle(), "Delivery Order");
    EXPECT_EQ(form->HeaderTitle(), "DELIVERY ORDER");
    EXPECT_EQ(window->RunCommand("biDeliveryOrderClick"), form);
}

// Runs once with each value of the setting, which drives both the check box and the sub-document
// clause of the filter. Without the prefix the filter text is the same for orders and returns, and
// only the title and the mode tell them apart. The second button must lead to the Hold folder of
// returns, and the first must bring the order title and filter back.
TEST_F(DeliveryWindowTest, SubDocumentButtonsTitleAndFilter)
{
    for (const bool prefix : {false, true}) {
        SCOPED_TRACE(prefix);
        setup("NEW_RETURN_REFNO_DELIVERY", prefix ? "T" : "F");
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ReturnNewRefNo->isChecked(), prefix);
        form->BitBtnDoc2Click();
        EXPECT_EQ(form->HeaderTitle(), "DELIVERY RETURN");
        EXPECT_EQ(form->SubDocument(), "DR");
        EXPECT_EQ(form->module().SubDocumentMode, "DR");
        EXPECT_EQ(form->SelectedFolder(), Folder::Hold);
        EXPECT_EQ(form->module().tblMLedger().filter(),
                  DeliveryFolderFilter(Folder::Hold, "S01", "DR", prefix, {}));
        form->BitBtnDoc1Click();
        EXPECT_EQ(form->HeaderTitle(), "DELIVERY ORDER");
        EXPECT_EQ(form->module().tblMLedger().filter(), DeliveryFolderFilter(Folder::Hold, "S01", "", prefix, {}));
        window->CloseAllForm1Click();
        // The event loop does not run between the rounds, so a deletion deferred by the close
        // would still be waiting. Sending those events now removes the old window, and the next
        // open() builds a new one that reads the changed setting. The other loops that reopen the
        // window do the same.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Checks the buttons and the line grid for a document of each folder. Update, trash and sales
// order go together, and they are open just where the lines can be edited. The hold button is open
// in the Erased folder alone. The Locked folder appears twice because it depends on STOCK_POST:
// "Y" opens it like Hold, "N" closes it entirely.
TEST_F(DeliveryWindowTest, ButtonTableFollowsTheFolder)
{
    struct Case {
        Folder folder;
        QString stockPost;
        bool lines, back, update;
    };
    const std::vector<Case> cases{{Folder::InBox, "Y", false, false, false},  {Folder::Hold, "Y", true, false, true},
                                  {Folder::Updated, "Y", false, false, false}, {Folder::Erased, "Y", false, true, false},
                                  {Folder::Locked, "Y", true, false, true},    {Folder::Locked, "N", false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.folder));
        STOCK_POST = c.stockPost;
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        const QString id = held(*form);
        // The status is written directly so that the document belongs to the folder under test.
        // The In Box has no status of its own, so its document gets H. Its lines stay closed all
        // the same, because the folder is judged as well as the status.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?",
                 {documents::FolderStatus(c.folder).isEmpty() ? "H" : documents::FolderStatus(c.folder), id});
        // The folder is chosen after the status is changed, so its filter finds the document. The
        // editability is then worked out again with the header standing on it.
        selectFolder(*form, c.folder);
        form->module().tblMLedger().locate("S_ID", id);
        form->ApplyLineGridEditability();
        EXPECT_EQ(form->bbtnHold1->isEnabled(), c.back);
        EXPECT_EQ(form->bbtnPost1->isEnabled(), c.update);
        EXPECT_EQ(form->bbtnTrash1->isEnabled(), c.update);
        EXPECT_EQ(form->bbtnSalesOrder->isEnabled(), c.update);
        EXPECT_EQ(form->wwDBGrid2->editTriggers() != QAbstractItemView::NoEditTriggers, c.lines);
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removes this round's header so that the next folder lists just its own document.
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
    }
}

// The net balance's caption as each kind writes it: "Net Bal." on the
// delivery order.
TEST_F(DeliveryWindowTest, TheNetBalanceIsCaptionedNetBalWithItsFullStop)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    auto *edit = form->findChild<QWidget *>("edNetBalance");
    ASSERT_NE(edit, nullptr);
    // The caption is found through the label's buddy, so the label must stay tied to the edit box.
    // Comparing the whole list also shows that exactly one label belongs to it.
    QStringList captions;
    for (QLabel *l : form->findChildren<QLabel *>())
        if (l->buddy() == edit)
            captions << l->text();
    EXPECT_EQ(captions, QStringList{"Net Bal."});
}

// One setting governs two places that must agree: the header boxes for invoice number and account
// code, and the two line columns of the same kind. The columns are read from the list built out of
// the window's own settings.
TEST_F(DeliveryWindowTest, InvoiceFieldsHiddenUnderF)
{
    for (const char *value : {"F", "T"}) {
        setup("SHOW_INVOICE_DELIVERY", value);
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        form->show();
        const bool shown = QString(value) == "T";
        // isVisibleTo asks whether the box would show once the form does. It therefore reports a
        // box that was hidden on purpose, whatever the state of the windows around the form.
        EXPECT_EQ(form->InvoiceNo->isVisibleTo(form), shown) << value;
        EXPECT_EQ(form->AcctCode->isVisibleTo(form), shown) << value;
        const auto columns = SalesLineColumns("D", form->windowSettings());
        for (const SalesLineColumn &c : columns)
            if (c.field == "S_INVOICENO" || c.field == "S_ACCTCODE")
                EXPECT_EQ(c.shown, shown) << value;
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The document is on hold, so printing it depends on the right PRDELY. When the right is denied,
// it must have been asked exactly once and the refusal shown. When it is granted, the same
// document gets the print dialog.
TEST_F(DeliveryWindowTest, PrintNeedsPostedOrThePrintRight)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    held(*form);
    QStringList asked;
    // Replacing the access check lets the test record which codes are asked for and answer them
    // without touching the stored rights.
    form->hasAccess = [&](const QString &code) {
        asked << code;
        return false;
    };
    env.dialogs().clear();
    form->bbtnPrintClick();
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Not Allow To Print or Preview !\r\nOnly posted document can be print or preview."});
    EXPECT_EQ(asked, QStringList{"PRDELY"});
    form->hasAccess = [](const QString &code) { return code == "PRDELY"; };
    env.dialogs().clear();
    // the right opens the print dialog on the held document
    bool opened = false;
    // The handler is set up before the click because the print dialog is modal: the click does not
    // return until the dialog has been dealt with.
    reporttest::onModal<TdlgDeliveryPrint>([&](TdlgDeliveryPrint *) { opened = true; });
    form->bbtnPrintClick();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(env.dialogs().texts().contains(documents::PrintRefusalText));
}

TEST_F(DeliveryWindowTest, CustomerCopiesCurrencyRatesOnlyOnAnExistingHeader)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    // a new header takes the code alone, an existing one its rates too
    auto inserted = DeliveryCustomerValues(app(), "C1", true, "", 0);
    auto edited = DeliveryCustomerValues(app(), "C1", false, "", 0);
    // Returns an invalid variant when the column is not in the list. The tests can so tell "left
    // alone" from "set to an empty value", a difference that matters for the sales person: a link
    // user, or a header that already has one, must keep it.
    const auto find = [](const auto &values, const QString &column) -> QVariant {
        for (const auto &[c, v] : values)
            if (c == column)
                return v;
        return QVariant();
    };
    EXPECT_EQ(find(inserted, "S_CURRENCY"), "USD");
    EXPECT_FALSE(find(inserted, "S_LOCAL").isValid());
    EXPECT_DOUBLE_EQ(find(edited, "S_LOCAL").toDouble(), 4.2);
    EXPECT_DOUBLE_EQ(find(edited, "S_FOREIGN").toDouble(), 1.0);
    EXPECT_EQ(find(edited, "S_GST_NO"), "0");   // a customer without a tax number
    EXPECT_EQ(find(edited, "S_SHIPDESC").toString().trimmed(), "Ship C1");
    EXPECT_EQ(find(edited, "S_SALESPERSON").toString().trimmed(), "SP1");
    // the sales person stays for a link user and when one is set
    EXPECT_FALSE(find(DeliveryCustomerValues(app(), "C1", false, "", 1), "S_SALESPERSON").isValid());
    EXPECT_FALSE(find(DeliveryCustomerValues(app(), "C1", false, "SPX", 0), "S_SALESPERSON").isValid());
    EXPECT_TRUE(DeliveryCustomerValues(app(), "NONE", false, "", 0).empty());
}

// Compares the two ways of naming a sales order. A typed number goes through the exit handler of
// its box, which fills it up to ten digits and copies the order's header without its discount. An
// order chosen in the lookup brings the number and the amounts as well.
TEST_F(DeliveryWindowTest, SalesOrderTypedOrChosen)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString order = salesOrder("0000000123");
    // The order was added after the window had opened, so the list of orders is read again before
    // it is used.
    form->RefreshSalesOrders(true);
    const QString id = held(*form, "");
    db::Table &h = form->module().tblMLedger();

    // typed: zero-filled, a missing one refused
    h.edit();
    // "999" is filled up to "0000000999" before it is looked up. The filled number stays in the
    // field even though the order is not found and the message appears.
    h["S_REFNO_CALL"].setValue("999");
    form->DBEdit5Exit();
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000999");
    EXPECT_EQ(env.dialogs().last(), "Not Found !\r\nReference No. not exist.");
    // a known one copies customer, users, remarks, ship-to, terms and sales person, not the totals
    h["S_REFNO_CALL"].setValue("123");
    form->DBEdit5Exit();
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000123");
    EXPECT_EQ(h["S_CUSTOMER"].asTrimmed(), "C1");
    // SPO and "Order ship" are the order's own values; the customer's would be SP1 and "Ship C1".
    // This shows that the order wins over its customer's defaults.
    EXPECT_EQ(h["S_SALESPERSON"].asTrimmed(), "SPO");
    EXPECT_EQ(h["S_SHIPDESC"].asTrimmed(), "Order ship");
    EXPECT_DOUBLE_EQ(h["S_TOTALDISC"].asFloat(), 0.0);
    h.post();

    // chosen in the lookup: the number, the discount, the net total and the deposit at once
    const auto values = SalesOrderHeaderValues(stk(), app(), order, true, 50);
    std::map<QString, QVariant> byColumn(values.begin(), values.end());
    EXPECT_EQ(byColumn["S_REFNO_CALL"].toString().trimmed(), "0000000123");
    EXPECT_DOUBLE_EQ(byColumn["S_TOTALDISC"].toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(byColumn["S_NETTOTAL"].toDouble(), 47.0);
    EXPECT_DOUBLE_EQ(byColumn["S_DEPOSIT"].toDouble(), 20.0);
    EXPECT_EQ(byColumn["S_GST_NO"].toString(), "");   // empty from the order's customer
    EXPECT_FALSE(SalesOrderHeaderValues(stk(), app(), order, false).empty());
    // The lookup's list is exactly five entries longer than the one for a typed number. A column
    // added to one of the two lists alone has to be counted here too.
    EXPECT_EQ(SalesOrderHeaderValues(stk(), app(), order, false).size() + 5, values.size());
    EXPECT_EQ(header(id, "S_CUSTOMER").toString().trimmed(), "C1");
}

// Once a document has lines, the sales order fields and "Retrieve Document" close in each case
// tried. The customer box stays open only while changing it is allowed and no order is linked; ten
// zeros stand for no order. The test first checks the empty document, where they are all open, and
// then adds a line.
TEST_F(DeliveryWindowTest, HeaderFreezesWithLines)
{
    addItem("A1");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = held(*form);
    QAction *retrieve = form->findChild<QAction *>("RetrieveDocument1");
    ASSERT_NE(retrieve, nullptr);
    // without lines: customer, sales order lookup and "Retrieve Document" open
    form->LockHeaderFields(false);
    // isEnabledTo looks at the states below the group box and leaves out the box itself and
    // whatever holds it. The check so sees the lock on this field and not a group that is closed
    // for another reason.
    EXPECT_TRUE(form->wwDBLookupCombo13->isEnabledTo(form->GroupBox3));
    EXPECT_TRUE(form->SalesOrderPick->isEnabledTo(form->GroupBox5));
    EXPECT_TRUE(retrieve->isEnabled());
    ASSERT_GT(form->module().AddItem(id, "H", "A1"), 0);
    form->module().RefreshDatasets();
    struct Case {
        QString notAllow, refNoCall;
        bool customer;
    };
    for (const Case &c : std::vector<Case>{{"", "0000000000", true}, {"T", "0000000000", false}, {"", "0000000123", false}}) {
        NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = c.notAllow;
        // The number is put into the box and not into the header record, so the lock has to follow
        // what the box shows.
        form->DBEdit5->setText(c.refNoCall);
        form->LockHeaderFields(false);
        EXPECT_EQ(form->wwDBLookupCombo13->isEnabledTo(form->GroupBox3), c.customer) << c.notAllow.toStdString() << c.refNoCall.toStdString();
        EXPECT_FALSE(form->SalesOrderPick->isEnabledTo(form->GroupBox5));
        EXPECT_FALSE(form->DBEdit5->isEnabledTo(form->GroupBox5));
        EXPECT_FALSE(retrieve->isEnabled());
    }
}

// The rate is saved as the text that was typed, under the key TAX_RATE, and the box's tool tip
// changes to it at once. The value written to the file is read back through a new IniFile.
TEST_F(DeliveryWindowTest, SetDefaultWritesTheTaxRate)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    held(*form);
    form->TaxRate->setText("6.5");
    form->BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "Set Default Done!");
    EXPECT_EQ(ini::IniFile(SetupIni()).readString("GENERAL", "TAX_RATE", ""), "6.5");
    EXPECT_EQ(form->TaxRate->toolTip(), "6.5");
}

// The refusals come in a fixed order: the folder first, then the store's connection flag, and
// after both the "not available" message. The flag is changed in the table without refreshing the
// window, so the command has to read it anew at each click.
TEST_F(DeliveryWindowTest, MarketplaceEntryOnlyInHoldAndNotWhileConnected)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    selectFolder(*form, Folder::Updated);
    env.dialogs().clear();
    form->Lazada1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    selectFolder(*form, Folder::Hold);
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_CONNECT = 'T' WHERE M_CODE = 'S01'");
    env.dialogs().clear();
    form->Lazada1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"API connected by other user.\n\rPlease try again later."});
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_CONNECT = 'F' WHERE M_CODE = 'S01'");
    env.dialogs().clear();
    form->Lazada1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{NotAvailableText});
}

// Four cases walk through the conditions for serial entry: the program switch, the item's own
// tracking, the status H, and then the one that passes. Only that last case may reach the replaced
// serialEntry function.
TEST_F(DeliveryWindowTest, SerialEntryRefusals)
{
    addItem("A1");
    addItem("S1", "T");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = held(*form);
    ASSERT_GT(form->module().AddItem(id, "H", "A1"), 0);
    ASSERT_GT(form->module().AddItem(id, "H", "S1"), 0);
    // the In Box lists the document whatever its status
    selectFolder(*form, Folder::InBox);
    db::Table &lines = form->module().tblSLedger();
    QStringList opened;
    form->serialEntry = [&](const QString &doc, int seqNo, const QString &item, int qty, const QString &type) {
        opened << QString("%1/%2/%3/%4/%5").arg(doc == id).arg(seqNo).arg(item).arg(qty).arg(type);
    };
    struct Case {
        QString serialNumber, item, status;
        QString message;
    };
    for (const Case &c : std::vector<Case>{{"F", "S1-00", "H", "No Serial Number Tracking !"},
                                           {"T", "A1-00", "H", "No Serial Number Tracking !"},
                                           {"T", "S1-00", "P", "Edit Denied !\r\nOnly Hold document can edit."},
                                           {"T", "S1-00", "H", ""}}) {
        SERIAL_NUMBER = c.serialNumber;
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {c.status, id});
        // A refresh can leave the datasets on another row, so the header and then the line are
        // found again before the click. The command works on the current line.
        form->module().RefreshDatasets();
        ASSERT_TRUE(form->module().tblMLedger().locate("S_ID", id));
        ASSERT_TRUE(lines.locate("S_PLULINKID", c.item));
        env.dialogs().clear();
        form->SerialNumberEntry99Click();
        EXPECT_EQ(env.dialogs().last(), c.message) << c.item.toStdString();
    }
    EXPECT_EQ(opened, QStringList{"1/2/S1-00/1/NM"});
}

// Both ways of clearing give the committed lines' reservations back to their
// own balance rows and take the lines' serials with them.
TEST_F(DeliveryWindowTest, BothClearsReleaseCommitOutAndSerials)
{
    // Items and their stock rows are made once, outside the loop. What the first round gives back
    // is therefore still missing from the reservation in the second round, and each round has to
    // read its own starting figures.
    addItem("A1");
    addItem("B1");
    grant({"CLEARL"});   // Clear All Record asks its right however the kind wired it
    enum Way { ClearAll, ClearAllRecord };
    for (const Way way : {ClearAll, ClearAllRecord}) {
        SCOPED_TRACE(int(way));
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        const QString id = held(*form);
        // Clear All refuses a document without a reference number, so one is written here.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '0000000001' WHERE S_ID = ?", {id});
        // Two lines are needed: one with a reservation to give back and one without. The mark
        // COMMIT in S_SUPPLIER together with the 3 in S_FOC makes A1 a committed line, while B1
        // stays unmarked and its stock row must not move.
        ASSERT_GT(form->module().AddItem(id, "H", "A1"), 0);
        ASSERT_GT(form->module().AddItem(id, "H", "B1"), 0);
        // A1 committed 3, B1 not
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT', S_FOC = 3 WHERE S_ID = ? AND S_PLULINKID = 'A1-00'",
                 {id});
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'A1-00', 'SN-1')",
                 {id});
        // The mark, the quantity and the serial were written straight into the tables. The
        // datasets are refreshed so that the clearing sees them.
        form->module().RefreshDatasets();
        const double a = commitOut("A1-00"), b = commitOut("B1-00");
        env.dialogs().clear();
        // The two ways differ in what the user sees: Clear All asks and then reports that it is
        // done, the other asks its question and reports nothing. The effect on the tables must be
        // the same.
        if (way == ClearAll) {
            env.dialogs().answer(ui::Yes);
            form->BitBtn_Clear_AllClick();
            EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are You Sure Want to [CLEAR] All ?", "[CLEAR] All done !"}));
        } else {
            env.dialogs().answer(ui::Yes);
            form->ClearAllRecord1->trigger();
            EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want to Clear All ?"});
        }
        // In the first round A1 goes from 10 to 7. The whole quantity of B1 must stay, since a
        // release counted for the document as a whole, or booked on the wrong item, would show up
        // there.
        EXPECT_DOUBLE_EQ(commitOut("A1-00"), a - 3);
        EXPECT_DOUBLE_EQ(commitOut("B1-00"), b);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0.0);
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The checks come in a fixed order: a missing reference number, then a missing customer. With both
// in place but the document posted, the command ends without a message and without its question.
// Each step repairs the previous refusal, so the next check is the one that answers.
TEST_F(DeliveryWindowTest, ClearAllRefusals)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = held(*form, "");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", {id});
    form->module().RefreshDatasets();
    env.dialogs().clear();
    form->BitBtn_Clear_AllClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not Found !\r\nReference No. not exist."});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '0000000001' WHERE S_ID = ?", {id});
    form->module().RefreshDatasets();
    env.dialogs().clear();
    form->BitBtn_Clear_AllClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Customer Code Empty !\r\nPlease key in the customer code."});
    // a posted document: nothing happens
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_STATUS = 'P' WHERE S_ID = ?", {id});
    form->module().RefreshDatasets();
    env.dialogs().clear();
    form->BitBtn_Clear_AllClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

// Opening the window creates the folders it will write to, and a folder that cannot be made stops
// the window from opening. The PDF folders lie under the year, as in pdf/Y2026/Delivery. The
// export folder is made with its missing parents when its switch is on.
TEST_F(DeliveryWindowTest, CreationMakesItsFoldersOrDoesNotOpen)
{
    const QString pdf = env.path("pdf");
    const QString year = "Y" + QString::number(QDate::currentDate().year());
    ini::IniFile(env.path("Register.ini")).writeString("PRINTER", "DIRECT_PRINTER_PDF", pdf);
    setup("POSTING_EXPORT_CURRTOTOL_DELIVERY", "T");
    setup("POSTING_EXPORT_FOLDERNAME", env.path("export/deep"));
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    for (const char *sub : {"Delivery", "Invoice", "DeliveryReturn"})
        EXPECT_TRUE(QDir(pdf + "/" + year + "/" + sub).exists()) << sub;
    EXPECT_TRUE(QDir(env.path("export/deep")).exists());
    window->CloseAllForm1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // a file where a folder should be: the window does not open
    QFile blocker(env.path("blocker"));
    // An ordinary file takes the place of the parent folder, so creating anything below it must
    // fail. The PDF path is still the good one at this point, which leaves the export folder as
    // the cause.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString exportFolder = env.path("blocker/export");
    setup("POSTING_EXPORT_FOLDERNAME", exportFolder);
    env.dialogs().clear();
    EXPECT_EQ(window->RunCommand("biDeliveryOrderClick"), nullptr);
    EXPECT_TRUE(env.dialogs().texts().contains("Cannot create " + exportFolder))
        << env.dialogs().texts().join(" | ").toStdString();
    // With the export switched off its bad path no longer matters, and the PDF path is now the
    // blocked one. Exactly one message is expected, although several folders would have to be made
    // below it.
    setup("POSTING_EXPORT_CURRTOTOL_DELIVERY", "F");
    ini::IniFile(env.path("Register.ini")).writeString("PRINTER", "DIRECT_PRINTER_PDF", env.path("blocker"));
    env.dialogs().clear();
    EXPECT_EQ(window->RunCommand("biDeliveryOrderClick"), nullptr);
    ASSERT_EQ(env.dialogs().texts().size(), 1) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(env.dialogs().last().startsWith("Cannot CREATE ")) << env.dialogs().last().toStdString();
}

// "Stock Information" opens the delivery's history (PackingCommandsByKeys).
TEST_F(DeliveryWindowTest, StockRangeWaitsForItsDialog)
{
    // The command needs a customer, because the entry opens with that customer's price level. An
    // empty customer is refused. C1 passes its level P1 to the replaced stockRangeEntry function,
    // which records the calls.
    addItem("A1");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    held(*form, "");
    env.dialogs().clear();
    form->StockRangeEntry1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Customer Not Found !"});
    held(*form);
    form->wwDBLookupCombo13->edit()->setText("C1");
    env.dialogs().clear();
    QStringList levels;
    form->stockRangeEntry = [&](const QString &level) { levels << level; };
    form->StockRangeEntry1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(levels, QStringList{"P1"}) << "opened with the customer's price level";
}

// Choosing another store switches more than the code: the blocked flag, the costing check box, the
// folder and both filters follow. The window starts on Hold and must end on the In Box, whose
// filter has no status clause. The filter on the sales orders must name the new store too, or
// orders of the old one would be offered.
TEST_F(DeliveryWindowTest, StoreLookupSetsTheBlockedFlagAndListsTheInBox)
{
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE, M_LOCALCOST) VALUES ('S02', 'Store S02', 'P1', 'F', 'F', '', 'T')");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->StoreBlocked());
    EXPECT_FALSE(form->WarehouseCosting->isChecked());
    form->wwDBLookupComboDlg11->edit()->setText("S02");
    // Setting the text does not raise the list's close, so the handler is called by hand with true
    // for an accepted choice.
    form->wwDBLookupComboDlg11->OnCloseUp(*form->wwDBLookupComboDlg11, nullptr, true);
    EXPECT_EQ(form->module().Store, "S02");
    EXPECT_TRUE(form->StoreBlocked());
    EXPECT_TRUE(form->WarehouseCosting->isChecked());
    EXPECT_EQ(form->SelectedFolder(), Folder::InBox);
    EXPECT_EQ(form->module().tblMLedger().filter(), "S_Document = 'D' and S_Store_From = 'S02'");
    EXPECT_EQ(form->module().tblMSalesOrder2().filter(),
              "S_DOCUMENT = 'S' and S_STATUS = 'P' and S_STORE_FROM = 'S02'");
}

// The document has neither a customer nor a line. Copy then has no record to take and says so, and
// Paste stops at the missing customer.
TEST_F(DeliveryWindowTest, CopyAndPasteRefusals)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    held(*form, "");
    env.dialogs().clear();
    form->Copy1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Copy Record Not Available !"});
    env.dialogs().clear();
    form->Paste1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Customer Code Empty !\r\nPlease key in the customer code."});
}

// The filter is built once for the Hold folder and again when the button switches to returns. The
// exact comparison shows that the user's clause is not added a second time. The link type must be
// set before the window opens.
TEST_F(DeliveryWindowTest, LinkUserListsHisOwnDocumentsOnce)
{
    UserLinkType = 1;
    setup("NEW_RETURN_REFNO_DELIVERY", "T");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    form->BitBtnDoc2Click();
    EXPECT_EQ(form->module().tblMLedger().filter(),
              "S_SUB_DOCUMENT='DR' And S_Document = 'D' and S_Status = 'H' and S_Store_From = 'S01' and "
              "S_SalesPerson = 'U1'");
}

// An order number that does not exist is refused; a known one calls the retrieval. The number is
// changed in the table, so the datasets are refreshed before each click. "Retrieve Details" has to
// go the same way as the button, which the second count shows.
TEST_F(DeliveryWindowTest, SalesOrderButtonOpensTheRetrievalOfALinkedOrder)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    salesOrder("0000000123");
    const QString id = held(*form);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000999' WHERE S_ID = ?", {id});
    form->module().RefreshDatasets();
    env.dialogs().clear();
    form->bbtnSalesOrderClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not Found !\r\nReference No. not exist."});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000123' WHERE S_ID = ?", {id});
    form->module().RefreshDatasets();
    env.dialogs().clear();
    int opened = 0;
    form->salesOrderRetrieval = [&] { ++opened; };
    form->bbtnSalesOrderClick();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // "Retrieve Details" presses the button while it is enabled
    ASSERT_TRUE(form->bbtnSalesOrder->isEnabled());
    form->RetrieveDetails1Click();
    EXPECT_EQ(opened, 2);
}

// The packing commands as a user reaches them: "Send Commit" pressed with
// the space bar, then "Ready to Pack" dropped down by the keyboard and its
// first command chosen (after which "Send Commit" is refused); "Stock
// Information" opens the delivery's history.
TEST_F(DeliveryWindowTest, PackingCommandsByKeys)
{
    // Follows one document through three commands, and the state left by each matters to the next:
    // Send Commit reserves the line, Ready to Pack sets S_SETTLE from N to R, and R then blocks a
    // further Send Commit. The history opens last, on the same document.
    addItem("P1");
    TfrmDelivery *form = open();
    ASSERT_TRUE(form);
    form->resize(1366, 768);
    form->show();
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0) << env.dialogs().texts().join(" | ").toStdString();
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    // The commands work on the current line, so the test makes sure that the lines are open and
    // stand on this item before it sends a key. A failure here points at the preparation and not
    // at the command.
    ASSERT_TRUE(dm.tblSLedger().active() && !dm.tblSLedger().isEmpty());
    dm.tblSLedger().first();
    ASSERT_EQ(dm.tblSLedger()["S_PLUCODE"].asString().trimmed(), "P1") << dm.tblSLedger()["S_ID"].asString().toStdString();
    ASSERT_EQ(header(id, "S_SETTLE").toString(), "N");

    // The line has quantity 1, so the reservation goes from 10 to 11, and the line gets the mark
    // COMMIT in S_SUPPLIER.
    const double before = commitOut("P1-00");
    form->cxButton3->setFocus();
    QTest::keyClick(form->cxButton3, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), before + 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_SUPPLIER FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString(), "COMMIT");

    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);   // "Confirm To Ready Packing ?"
    // The drop-down menu runs its own event loop, so the key press that opens it would not return.
    // The timer fires inside that loop and sends the two keys that pick the first command. It must
    // be started before the button is pressed.
    QTimer::singleShot(200, [form] {
        QMenu *menu = form->ReadyToPackButton->menu();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    form->ReadyToPackButton->setFocus();
    QTest::keyClick(form->ReadyToPackButton, Qt::Key_Space);
    QTest::qWait(50);
    EXPECT_EQ(env.dialogs().texts(), QStringList{ReadyPackingQuestion});
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "R");

    // ready to pack, the document is the packing program's: no more marks
    env.dialogs().clear();
    form->cxButton3->setFocus();
    QTest::keyClick(form->cxButton3, Qt::Key_Space);
    EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
    // The refused press must leave the reservation of 11 as it was: it is neither counted twice
    // nor given back.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), before + 1);

    QString title;
    // Opening the history blocks until its dialog closes, so the title is read from a timer. The
    // dialog is found by its class name. The reject is queued, which lets this function finish
    // before the dialog goes away.
    QTimer::singleShot(200, [&title] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("TdlgDeliveryInfo")) {
                title = w->windowTitle();
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
    });
    QAction *information = form->findChild<QAction *>("StockInformation1");
    ASSERT_TRUE(information && information->isEnabled());
    EXPECT_EQ(information->shortcut(), QKeySequence("F11"));
    information->trigger();
    EXPECT_EQ(title, "Delivery Order - Stock History : Supply");
}

// A returned line (quantity below 0) reserves nothing: "Send Commit" by the
// space bar reserves the delivered line alone, the rebuild of the store
// finds the same, and deleting the returned line or erasing the document
// gives back exactly what was reserved.
TEST_F(DeliveryWindowTest, AReturnedLineReservesNothingWhateverGivesItBack)
{
    // The delivered line has quantity 2 and the returned one -3. Handled like the other, the
    // return would lower its item's reservation by 3 on sending and raise it by 3 on deletion. The
    // test looks at both stock rows after each step, so an error cannot cancel itself out unseen.
    addItem("P1");
    addItem("P2");
    TfrmDelivery *form = open();
    ASSERT_TRUE(form);
    form->resize(1366, 768);
    form->show();
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    const int delivered = dm.AddItem(id, "H", "P1");
    const int returned = dm.AddItem(id, "H", "P2");
    ASSERT_TRUE(delivered > 0 && returned > 0) << env.dialogs().texts().join(" | ").toStdString();
    ASSERT_TRUE(dm.ChangeLine(id, "H", delivered, LineField::Qty, 2));
    ASSERT_TRUE(dm.ChangeLine(id, "H", returned, LineField::Qty, -3));
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    dm.tblSLedger().first();
    env.dialogs().clear();
    // no other reservation in the store, so the rebuild below has only this one to find
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 0 WHERE S_STORE = 'S01'");
    // Both items start from the zero just written. Naming the starting values keeps the checks
    // below readable as "start plus what was reserved".
    const double p1 = 0, p2 = 0;

    form->cxButton3->setFocus();
    QTest::keyClick(form->cxButton3, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), p1 + 2);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), p2) << "a return lowered the store's outgoing commitment";
    // Both lines get the mark, the return too. The mark by itself therefore does not mean that
    // something is reserved; the sign of the quantity decides that.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_SUPPLIER = 'COMMIT'", {id})
                  .toInt(),
              2);

    DEFAULT_STORE = "S01";
    {
        // The rebuild works the store's reservations out again from the lines. It must arrive at
        // the same 2 and 0 as the button did, otherwise running it would change the figures of
        // correct documents. The block ends the dialog before the document is changed further.
        TdlgSendCommit rebuild(env.db("POSSYS"), stk());
        rebuild.show();
        env.dialogs().answer(ui::Ok);
        QTest::mouseClick(rebuild.BtnStart, Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), p1 + 2);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), p2) << "the rebuild reserved the return";

    // If the deletion gave back by quantity alone, taking off -3 would leave P2 at 3. Erasing the
    // document then returns the 2 that are still reserved for P1, which brings that row back to 0.
    ASSERT_TRUE(dm.DeleteLine(id, "H", returned));
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), p1 + 2);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), p2) << "the delete gave back what the return never reserved";
    // The posting starts from the program's settings with the confirmation turned off, so the
    // erase runs without a question.
    documents::PostingSettings quiet = documents::PostingSettings::FromProgram();
    quiet.confirm = false;
    grant({"CANCDC"});   // the erase asks its right of the clerk
    ASSERT_EQ(documents::DocumentPosting(dm, quiet).Erase(id), documents::PostingResult::Done)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), p1);
}

// Tools > "Batch Update > Hold" posts every held delivery of the list after
// its question; "Re-generate Invoice No." numbers a posted one that has none.
TEST_F(DeliveryWindowTest, BatchUpdateHoldAndInvoiceRegenerationFromTheToolsMenu)
{
    // Two held deliveries with one piece each take the stock from 100 to 98, so the balance shows
    // that both were posted. The second part needs a posted document without an invoice number,
    // and makes one by emptying the number of the first.
    addItem("P1");
    setup("SHOW_INVOICE_DELIVERY", "T");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const QString id = held(*form);
        ASSERT_GT(form->module().AddItem(id, "H", "P1"), 0) << env.dialogs().texts().join(" | ").toStdString();
        ids << id;
    }
    selectFolder(*form, Folder::Hold);
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    form->BatchUpdateHold1->trigger();
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(env.dialogs().texts().first(), "Are you sure want to Batch Update [Hold]?");
    for (const QString &id : ids)
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND "
                                       "S_PLULINKID = 'P1-00'").toDouble(),
                     98);

    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = NULL WHERE S_ID = ?", {ids[0]});
    // Posted documents are listed in the Updated folder. The header is placed on the document and
    // CurrentId set to it, so the command and its question name the right one.
    selectFolder(*form, Folder::Updated);
    form->module().tblMLedger().locate("S_ID", ids[0]);
    form->module().CurrentId = ids[0];
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    form->RegenerateInvoiceNo1->trigger();
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(env.dialogs().texts().first(), "Are you sure want to Re-generate Invoice No. for\n\r" + ids[0] + " ?");
    EXPECT_FALSE(header(ids[0], "S_INVOICENO").toString().trimmed().isEmpty());
}

// Esc, the close and every command of the window fired while the batch posts
// are refused: each delivery is posted once and the stock moves once.
TEST_F(DeliveryWindowTest, BatchUpdateHoldRefusesEscCloseAndASecondCommand)
{
    // The same batch as in the test before, but with the window disturbed while it runs. Statuses
    // and balance must come out as if nobody had touched it: a delivery posted a second time would
    // take the stock below 98.
    window->show();   // the held window is shown, as a user has it
    addItem("P1");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const QString id = held(*form);
        ASSERT_GT(form->module().AddItem(id, "H", "P1"), 0) << env.dialogs().texts().join(" | ").toStdString();
        ids << id;
    }
    selectFolder(*form, Folder::Hold);
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    {
        // The probe has to exist before the batch is started, because trigger() returns only when
        // the run is over. It is asked for its findings afterwards, while it is still in scope.
        testsupport::RunProbe probe;
        form->BatchUpdateHold1->trigger();
        probe.expectRefused(env.dialogs());
        // The run may hold the form itself or a window around it. Either keeps the user out, so
        // both are accepted.
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    EXPECT_EQ(env.dialogs().texts().filter("Batch Update [Hold]").size(), 1) << "asked once";
    for (const QString &id : ids)
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND "
                                       "S_PLULINKID = 'P1-00'").toDouble(),
                     98);
    // After the run the window must be usable again: still open, with its command and the main
    // window enabled.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->BatchUpdateHold1->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}

namespace {
// Runs the event loop in steps of 10 ms, at most 100 times, so it gives up after about a second.
// The condition is evaluated once more for the result; it is called repeatedly and should change
// nothing.
bool waitUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(10);
    return done();
}
// Looks the column up by its field, so the tests do not depend on the order of the columns. The
// number counts hidden columns as well. It is -1 when the field is missing or the grid has another
// kind of model.
int gridColumn(const TfrmDelivery &form, const QString &field)
{
    const auto *model = qobject_cast<const ui::DatasetModel *>(form.wwDBGrid2->model());
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    return -1;
}
} // namespace

// The item code box as a user types into it: Esc drops the line being
// entered; the code of a serial-tracked line takes no key but Enter, so it
// keeps its item and nothing is asked.
TEST_F(DeliveryWindowTest, ItemBoxKeysEscAndSerialLine)
{
    addItem("S1", "T");
    addItem("P2");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    // The test reads the focused widget to find the cell's editor, and that is null while no
    // window of the program is active. The wait makes sure that keys arrive where a user's would.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    ASSERT_GT(dm.AddItem(id, "H", "S1"), 0) << shown();
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    form->ApplyLineGridEditability();
    db::Table &lines = dm.tblSLedger();
    // Counts the saved lines in the table. Together with the grid's row count it shows that a
    // dropped line has left neither a record nor an empty row.
    const auto savedLines = [&] { return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(); };

    // Esc in the box of a new line: no line, nothing left in entry
    env.dialogs().clear();
    // Insert puts the lines into insert state and opens the code box with the focus in it. The box
    // is a temporary editor, so it is fetched again after each insert instead of being kept.
    form->wwDBNavigator33->button(TDBNavigator::Insert)->click();
    ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
    auto *code = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(code, nullptr);
    QTest::keyClicks(code, "P2");
    QTest::keyClick(code, Qt::Key_Escape);
    // The line may be dropped a little after the key press, so the test waits for the edit state
    // to end. The short wait after it gives late events time to act, in case one of them would
    // bring the row back.
    EXPECT_TRUE(waitUntil([&] { return !lines.inEditMode(); }));
    QTest::qWait(20);
    EXPECT_EQ(savedLines(), 1);
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 1);

    // Alt+Down drops the item list down (F4 is "Retrieve Details" in this
    // window); closed without a choice, the new line goes
    form->wwDBNavigator33->button(TDBNavigator::Insert)->click();
    ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
    code = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(code, nullptr);
    bool listShown = false;
    // The item list is modal, and Alt+Down does not return until it closes. The timer presses Esc
    // in it, and the flag proves that the list really appeared.
    QTimer::singleShot(200, [&listShown] {
        if (QWidget *list = QApplication::activeModalWidget()) {
            listShown = true;
            QTest::keyClick(list, Qt::Key_Escape);
        }
    });
    QTest::keyClick(code, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(listShown) << shown();
    EXPECT_TRUE(waitUntil([&] { return !lines.inEditMode(); }));
    QTest::qWait(20);
    EXPECT_EQ(savedLines(), 1);
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 1);

    // the serial-tracked line's code: typing and deleting change nothing, Enter leaves it
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    lines.first();
    ASSERT_EQ(lines["SN"].asTrimmed(), "T");
    form->wwDBGrid2->setFocus();
    // Places the cursor on the code of the saved line; F2 then opens its editor. The line belongs
    // to S1, whose tracking flag was checked just above.
    form->wwDBGrid2->setCurrentIndex(form->wwDBGrid2->model()->index(0, gridColumn(*form, "S_PLUCODE")));
    QTest::keyClick(form->wwDBGrid2, Qt::Key_F2);
    code = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(code, nullptr);
    const QString before = code->text();
    // Tries the different ways of changing the text: deleting backwards, typing, and deleting
    // forwards. A box that stopped letters alone would still fail here.
    QTest::keyClick(code, Qt::Key_End);
    QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClicks(code, "P2");
    QTest::keyClick(code, Qt::Key_Delete);
    EXPECT_EQ(code->text(), before);
    QTest::keyClick(code, Qt::Key_Return);
    QTest::qWait(30);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_PLUCODE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString().trimmed(), "S1");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << shown();
}

// "F.O.C. Item" is not listed in the Tools menu; its key F12 still makes
// the current line free of charge.
TEST_F(DeliveryWindowTest, FreeOfChargeHiddenButOnItsKey)
{
    // The action exists in the window but is not visible. The key is sent to the grid, which holds
    // the focus, and the price must fall from 5 to 0 with the header's total following. The
    // starting price is asserted first, so that a price of 0 cannot come from elsewhere.
    addItem("P1");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0) << shown();
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.tblSLedger().first();
    QAction *foc = form->findChild<QAction *>("FOCItem1");
    ASSERT_NE(foc, nullptr);
    EXPECT_FALSE(foc->isVisible());
    ASSERT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_PRICE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 5);
    form->wwDBGrid2->setFocus();
    QTest::keyClick(form->wwDBGrid2, Qt::Key_F12);
    // The new price is polled in the table, because the change may be saved only after the key
    // press has returned.
    EXPECT_TRUE(waitUntil([&] {
        return db::scalar(stk(), "SELECT S_PRICE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble() == 0;
    })) << shown();
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0);
}

// STORE_VIEW picks the store's name shown beside its code.
TEST_F(DeliveryWindowTest, StoreNameAsStoreViewAsks)
{
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_DESC = 'Main Store', M_ODESC = 'Other Name', M_SHORTDESC = 'MS'"
                               " WHERE M_CODE = 'S01'");
    // The setting is program-wide, so its value is kept and put back when the loop is done.
    const QString saved = STORE_VIEW;
    // "1" shows M_ODESC and "2" shows M_SHORTDESC. "0" and an empty setting both fall back to
    // M_DESC. The store has three different names, so a mix-up between the columns is seen.
    for (const auto &[view, name] : std::vector<std::pair<QString, QString>>{
             {"1", "Other Name"}, {"2", "MS"}, {"0", "Main Store"}, {"", "Main Store"}}) {
        STORE_VIEW = view;
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->StoreName->text(), name) << view.toStdString();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    STORE_VIEW = saved;
}

// SHOW_SEQ_NO "T": the line number is a fixed first column that stays in
// view when the grid is scrolled to its last column by the keyboard; "F":
// no number and no fixed column.
TEST_F(DeliveryWindowTest, LineNumberIsAFixedColumnUnderShowSeqNo)
{
    // The line number is column 0 of the model under both settings; the switch decides whether it
    // shows. Under "T" a second view lies over the left edge of the grid and shows that one
    // column, so it does not move when the grid scrolls sideways.
    addItem("P1");
    for (const char *value : {"T", "F"}) {
        SCOPED_TRACE(value);
        setup("SHOW_SEQ_NO", value);
        setup("SHOW_GST_ALL", "T");
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QString id = held(*form);
        ASSERT_GT(form->module().AddItem(id, "H", "P1"), 0) << shown();
        form->module().RefreshDatasets();
        form->module().tblMLedger().locate("S_ID", id);
        const int seq = gridColumn(*form, "S_SEQNO");
        ASSERT_EQ(seq, 0);
        if (QString(value) == "F") {
            EXPECT_TRUE(form->wwDBGrid2->isColumnHidden(0));
            EXPECT_EQ(form->FixedColumn, nullptr);
        } else {
            EXPECT_FALSE(form->wwDBGrid2->isColumnHidden(0));
            ASSERT_NE(form->FixedColumn, nullptr);
            EXPECT_TRUE(form->FixedColumn->isVisible());
            // The fixed view has the other columns in its model too, so they must be hidden one by
            // one. A column left visible would cover part of the grid.
            for (int c = 1; c < form->FixedColumn->model()->columnCount(); ++c)
                EXPECT_TRUE(form->FixedColumn->isColumnHidden(c)) << c;
            form->wwDBGrid2->setFocus();
            form->wwDBGrid2->setCurrentIndex(form->wwDBGrid2->model()->index(0, gridColumn(*form, "S_QTY")));
            QTest::keyClick(form->wwDBGrid2, Qt::Key_End);
            QTest::qWait(20);
            // A scroll position above 0 proves that End really moved the grid. Without this the
            // checks on the fixed column would pass on a grid that had never scrolled.
            EXPECT_GT(form->wwDBGrid2->horizontalScrollBar()->value(), 0);
            // the number stays where it was, as wide as its column, over the scrolled grid
            EXPECT_TRUE(form->FixedColumn->isVisible());
            EXPECT_EQ(form->FixedColumn->x(), form->wwDBGrid2->viewport()->x());
            // The widths must match, because the overlay covers the grid's own number column. A
            // wider one would hide part of the next column, and a narrower one would let the
            // scrolled cells show through beside it.
            EXPECT_EQ(form->FixedColumn->width(), form->wwDBGrid2->columnWidth(0));
            EXPECT_EQ(form->FixedColumn->model()->data(form->FixedColumn->model()->index(0, 0)).toString().trimmed(), "1");
            // a cell reached by the keyboard is never hidden under it
            QTest::keyClick(form->wwDBGrid2, Qt::Key_Home);
            QTest::keyClick(form->wwDBGrid2, Qt::Key_Right);
            QTest::qWait(20);
            const QModelIndex at = form->wwDBGrid2->currentIndex();
            // The grid does not know that something lies over its left edge. The current cell must
            // therefore start at or beyond the overlay's width, otherwise the user would be
            // working in a covered cell.
            EXPECT_GE(form->wwDBGrid2->columnViewportPosition(at.column()), form->FixedColumn->width());
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The lines and headers of this round are removed so that the next round's document is the
        // one listed.
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
    }
}

// The warehouse balances are read only while their column shows
// (SHOW_STKBAL_DELIVERY "T"), for the listed store; the line's balance shows
// either way.
TEST_F(DeliveryWindowTest, WarehouseBalancesOpenOnlyUnderTheirSwitch)
{
    // The balance table is opened only when the column needs it, so that the other windows of this
    // kind do not pay for reading it. The line's own Balance of 100 must not depend on that table,
    // which the "F" round shows.
    addItem("P1");
    for (const char *value : {"T", "F"}) {
        SCOPED_TRACE(value);
        setup("SHOW_STKBAL_DELIVERY", value);
        TfrmDelivery *form = open();
        ASSERT_NE(form, nullptr);
        const bool on = QString(value) == "T";
        db::Table &balances = form->module().tblMovementVW();
        EXPECT_EQ(balances.active(), on);
        if (on)
            EXPECT_EQ(balances.filter(), "S_Store = 'S01'");
        // The column stays in the model under both settings and is merely hidden, so it is looked
        // up by its field in either case.
        EXPECT_EQ(form->wwDBGrid2->isColumnHidden(gridColumn(*form, "BALANCEWH")), !on);
        const QString id = held(*form);
        ASSERT_GT(form->module().AddItem(id, "H", "P1"), 0) << shown();
        form->module().RefreshDatasets();
        form->module().tblMLedger().locate("S_ID", id);
        form->module().tblSLedger().first();
        EXPECT_DOUBLE_EQ(form->module().tblSLedger()["Balance"].asFloat(), 100);
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A customer typed into the box and left copies only its terms, tax number
// and sales person; picking one from the list copies the ship-to block and
// the currency as well.
TEST_F(DeliveryWindowTest, LeavingTheCustomerBoxCopiesTermsTaxNumberAndSalesPerson)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form, "");
    db::Table &h = form->module().tblMLedger();
    // The fields are prepared so that copying and leaving alone can be told apart: a typed ship-to
    // that must survive, an empty currency that must stay empty, and an empty sales person that
    // may be filled. A sales person already present would be kept and would prove nothing.
    h.edit();
    h["S_SHIPDESC"].setValue("Typed ship");
    h["S_CURRENCY"].setValue("");
    h["S_SALESPERSON"].setValue("");
    QLineEdit *box = form->wwDBLookupCombo13->edit();
    ASSERT_TRUE(box->isEnabled());
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, "C1");
    // Tab leaves the box and so starts the copying. The header must still be in edit afterwards:
    // the values are placed in the record but not saved.
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(h.inEditMode()) << shown();
    EXPECT_EQ(h["S_TERMS"].asTrimmed(), "30");
    EXPECT_EQ(h["S_GST_NO"].asTrimmed(), "0");
    EXPECT_EQ(h["S_SALESPERSON"].asTrimmed(), "SP1");
    EXPECT_EQ(h["S_SHIPDESC"].asTrimmed(), "Typed ship");
    EXPECT_EQ(h["S_CURRENCY"].asTrimmed(), "");
    // chosen from the list: the rest as well
    form->CustomerCloseUp();
    EXPECT_EQ(h["S_SHIPDESC"].asTrimmed(), "Ship C1");
    EXPECT_EQ(h["S_CURRENCY"].asTrimmed(), "USD");
    // Nothing was saved on the way, so cancelling drops the typed and the copied values alike. The
    // table still has its empty ship-to, although the record had held two different ones.
    h.cancel();
    EXPECT_EQ(header(id, "S_SHIPDESC").toString().trimmed(), "");
}

// The tax and currency tools as a user reaches them: Ctrl+G corrects the
// line's tax-inclusive total, "=" beside "Incl VAT/GST" pressed with the
// space bar asks first when the net balance is below zero, Ctrl+F2 moves
// the standard-rated lines to ES, "VAT/GST -> Adjust" and "Unit Price to
// Excl.TAX" from Tools > Change Details; letters typed into the tax code
// boxes choose nothing.
TEST_F(DeliveryWindowTest, TaxToolsByKeysAndMenus)
{
    // One line passes through the tools in turn, and each step starts from the figures left by the
    // one before unless the test writes new ones. The starting point is a price of 100 at 6
    // percent, so 6 tax and 106 including it. The order of the steps must be kept for the numbers
    // to hold.
    setup("SHOW_GST_ALL", "T");
    setup("SHOW_CURRENCY_DELIVERY", "T");
    for (const auto &[symbol, transaction, rate] :
         std::vector<std::tuple<QString, QString, double>>{{"SR", "O", 6}, {"S6", "O", 6}, {"TX", "I", 6}})
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                        " M_RATE, M_ACTIVE) VALUES (?, '1', ?, ?, 'S', ?, 'T')",
                 {symbol + transaction, symbol, transaction, rate});
    addItem("P1");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0) << shown();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-1' WHERE S_ID = ?", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 100, S_TOTAL = 100, S_GST_CODE_O = 'SR', S_GST_TYPE_O = 'S',"
                    " S_GST_PCN_O = 6, S_GST_AMT_O = 100, S_GST_TAX_O = 6, S_GST_PRICE = 106 WHERE S_ID = ?", {id});
    // The line was changed by SQL, so the header's totals are worked out again from it before the
    // datasets are refreshed.
    HeldTotals(dm, id);
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.tblSLedger().first();
    const auto lineValue = [&](const char *column) {
        return db::scalar(stk(), QString("SELECT ") + column + " FROM STK_SLEDGER WHERE S_ID = ?", {id});
    };

    // Ctrl+G: the change dialog with the line's figures, the difference into the tax
    QString title, values;
    // Stands in for the change dialog. It records the title and the comma-separated figures it is
    // given, hands back 107.00 as the new total, and returns true for accepted. The 1 above the
    // old total of 106 goes into the tax, which becomes 7, while the price stays at 100.
    form->changeDetails = [&](const QString &t, const QString &v, QString &newValue) {
        title = t;
        values = v;
        newValue = "107.00";
        return true;
    };
    form->wwDBGrid2->setFocus();
    QTest::keyClick(form->wwDBGrid2, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(title, "VAT/GST Total");
    EXPECT_EQ(values, header(id, "S_REFNO").toString().trimmed() + ",P1,Item P1,106.00,106.00,");
    EXPECT_DOUBLE_EQ(lineValue("S_GST_PRICE").toDouble(), 107);
    EXPECT_DOUBLE_EQ(lineValue("S_GST_TAX_O").toDouble(), 7);
    EXPECT_DOUBLE_EQ(lineValue("S_PRICE").toDouble(), 100);

    // "=": below a zero net balance the question first; Cancel changes nothing
    ASSERT_NE(form->cxButton4, nullptr);
    EXPECT_EQ(form->cxButton4->text(), "=");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DEPOSIT = 1000, S_INCL_GST = 'T' WHERE S_ID = ?", {id});
    // The deposit of 1000 is far above the line's total, so the net balance is below zero and the
    // question must come. The tax-inclusive flag set with it changes the sum once the user agrees.
    dm.RefreshDatasets();
    env.dialogs().clear();
    env.dialogs().answer(ui::Cancel);
    // pressed while the header is being edited: its changes are saved first
    form->wwDBNavigator1->button(TDBNavigator::Edit)->click();
    ASSERT_TRUE(form->cxButton4->isEnabled()) << shown();
    form->cxButton4->setFocus();
    QTest::keyClick(form->cxButton4, Qt::Key_Space);
    EXPECT_EQ(texts(), QStringList{"Net Balance Amount Below Zero !\n\r\n\rAre You Sure Want To Continue ?"});
    EXPECT_DOUBLE_EQ(lineValue("S_GST_TAX_O").toDouble(), 7);
    // (the header's save returns to the lines: the user presses again once
    // they are open)
    ASSERT_TRUE(testsupport::LineStepEnded(*form));
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    form->wwDBNavigator1->button(TDBNavigator::Edit)->click();
    form->cxButton4->setFocus();
    QTest::keyClick(form->cxButton4, Qt::Key_Space);
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts().last(), "VAT/GST Re-Calculate [DONE].");
    // The price of 100 now contains the tax: the net part is 100 / 1.06 = 94.34 and the rest,
    // 5.66, is tax. The total including tax is therefore 100 again and no longer 107.
    EXPECT_NEAR(lineValue("S_GST_TAX_O").toDouble(), 5.66, 0.005);   // 100 - 100 / 1.06, inclusive now
    EXPECT_DOUBLE_EQ(lineValue("S_GST_PRICE").toDouble(), 100);

    // letters typed into the tax code boxes choose nothing
    ASSERT_TRUE(testsupport::LineStepEnded(*form));
    // A closed combo box normally jumps to the entry that begins with the typed letter. Both boxes
    // must stay at index 0, and the line must keep its code, so a stray key cannot change the tax.
    for (QComboBox *box : {form->findChild<QComboBox *>("wwDBLookupComboTaxO"), form->wwDBLookupComboTaxI}) {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, "STX");
        EXPECT_EQ(box->currentIndex(), 0);
    }
    EXPECT_EQ(lineValue("S_GST_CODE_O").toString().trimmed(), "SR");

    // Tools > Change Details > "VAT/GST -> Adjust" with the chooser's answer
    QMenu *change = nullptr;
    for (QAction *a : form->Tools1->actions())
        if (a->menu() && a->text() == "Change Details")
            change = a->menu();
    ASSERT_NE(change, nullptr);
    QStringList captions;
    // Hidden commands are skipped, so the list is what the user sees, in that order.
    for (QAction *a : change->actions())
        if (a->isVisible())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{"VAT/GST Total", "VAT/GST -> Adjust", "Unit Price to Excl.TAX"}));
    // Stands in for the chooser. Its answer carries the divisor 1.06 and the change from SR to S6,
    // so the price becomes 100 / 1.06 = 94.34 after rounding to two decimals.
    form->gstAdjustChooser = [] { return QString("T,1.06,SR,S6"); };
    form->VATGSTAdjust1->trigger();
    EXPECT_EQ(lineValue("S_GST_CODE_O").toString().trimmed(), "S6");
    EXPECT_DOUBLE_EQ(lineValue("S_PRICE").toDouble(), 94.34);

    // Ctrl+F2 on the grid: SR lines to ES ("Test"); none are left, so only the message
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_CODE_O = 'SR', S_PRICE = 10.60 WHERE S_ID = ?", {id});
    dm.RefreshDatasets();
    env.dialogs().clear();
    form->wwDBGrid2->setFocus();
    // The line has just been set back to SR at 10.60. Moving it to ES takes the tax out of the
    // price as well: 10.60 / 1.06 = 10.00.
    QTest::keyClick(form->wwDBGrid2, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(texts(), QStringList{"Test"});
    EXPECT_EQ(lineValue("S_GST_CODE_O").toString().trimmed(), "ES");
    EXPECT_DOUBLE_EQ(lineValue("S_PRICE").toDouble(), 10.00);

    // "Unit Price to Excl.TAX": no TAX1, the prices stay
    env.dialogs().clear();
    form->UnitPricetoExclTAX1->trigger();
    EXPECT_EQ(texts(), QStringList{"Unit Price to Excl.TAX [DONE]."});
    EXPECT_DOUBLE_EQ(lineValue("S_PRICE").toDouble(), 10.00);

    // the currency "=" with no local rate changes nothing
    const auto before = db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id});
    ASSERT_NE(form->SpeedButton1, nullptr);
    form->SpeedButton1->click();
    EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id}), before);
}

// The currency chosen while the header is being edited brings its rates;
// outside an edit nothing changes.
TEST_F(DeliveryWindowTest, CurrencyChosenBringsItsRatesOnlyWhenEditing)
{
    setup("SHOW_CURRENCY_DELIVERY", "T");
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    held(*form);
    db::Table &h = form->module().tblMLedger();
    form->wwDBNavigator1->button(TDBNavigator::Edit)->click();
    ASSERT_EQ(h.state(), db::Dataset::State::Edit) << shown();
    // The rate is set to 0 first, so the 4.2 found afterwards must have come from the choice.
    h["S_LOCAL"].setValue(0);
    form->wwDBLookupCombo8->edit()->setText("USD");
    // The handler is called with true for an accepted choice. It is the same call in both halves
    // of the test; only the state of the header differs, and outside an edit the rate must stay as
    // it was.
    form->wwDBLookupCombo8CloseUp(true);
    EXPECT_DOUBLE_EQ(h["S_LOCAL"].asFloat(), 4.2);
    EXPECT_DOUBLE_EQ(h["S_FOREIGN"].asFloat(), 1.0);
    form->wwDBNavigator1->button(TDBNavigator::Cancel)->click();
    // not being edited: the box changes nothing
    ASSERT_FALSE(h.inEditMode());
    const double kept = h["S_LOCAL"].asFloat();
    form->wwDBLookupCombo8->edit()->setText("USD");
    form->wwDBLookupCombo8CloseUp(true);
    EXPECT_DOUBLE_EQ(h["S_LOCAL"].asFloat(), kept);
}

// At the main window's first size (1022 x 720, navigation bar shown) the
// whole Dates box is within reach: the sales order's number is typed into
// its box key by key and brings the order's customer.
TEST_F(DeliveryWindowTest, TheSalesOrderBoxIsReachedAndTypedAtTheFirstSize)
{
    // At this size the window is too small to show everything, so the test first proves that the
    // box can be scrolled into view and then uses it. An assertion on the layout alone would not
    // show that the keys arrive.
    window->resize(1022, 720);
    window->show();
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    salesOrder("0000000123");
    form->RefreshSalesOrders(true);
    held(*form, "");
    QApplication::processEvents();

    // never cut by a box too small for it (what a scroll area holds is cut
    // only by its view); the scroll areas it sits in (the header's own, the
    // window's frame) scroll to it
    for (const QWidget *w = form->DBEdit5; w != form; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QScrollArea *>(w->parentWidget()->parentWidget());
        if (area && area->widget() == w)
            continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(QRect(w->mapTo(w->parentWidget(), QPoint()), w->size())))
            << w->objectName().toStdString();
    }
    auto *scroll = qobject_cast<QScrollArea *>(form->subWindow()->widget());
    ASSERT_NE(scroll, nullptr);
    // Scroll areas can be nested, so each one on the way up is asked to show the box, from the
    // inside outwards. The loop after it then measures the box against the viewport of each area.
    for (QWidget *w = form->DBEdit5->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(form->DBEdit5);
    QApplication::processEvents();
    for (QWidget *w = form->DBEdit5->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            const QRect inView(form->DBEdit5->mapTo(area->viewport(), QPoint()), form->DBEdit5->size());
            EXPECT_TRUE(area->viewport()->rect().contains(inView)) << area->objectName().toStdString();
        }

    form->module().tblMLedger().edit();
    QApplication::processEvents();
    ASSERT_TRUE(form->DBEdit5->isEnabled() && !form->DBEdit5->isReadOnly());
    form->DBEdit5->setFocus();
    QTest::keyClick(form->DBEdit5, Qt::Key_A, Qt::ControlModifier);   // the box's number, chosen whole
    QTest::keyClicks(form->DBEdit5, "123");
    EXPECT_EQ(form->DBEdit5->text().trimmed(), "123");
    // Leaving the box starts the lookup: "123" becomes "0000000123" and the order's customer is
    // copied into the record, which is then saved.
    QTest::keyClick(form->DBEdit5, Qt::Key_Tab);
    QApplication::processEvents();
    db::Table &h = form->module().tblMLedger();
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000123") << shown();
    EXPECT_EQ(h["S_CUSTOMER"].asTrimmed(), "C1");
    h.post();
}

// A delivery taken from a sales order as a clerk takes it on a maximised
// window on a 1366 x 768 screen: a new header, the order's number typed
// into its box, F3 chooses the order from the list, F4 retrieves its lines
// ("Due All", OK), and Update posts the delivery: the order's reservation
// is released, its lines are sent in full and it is settled.
TEST_F(DeliveryWindowTest, ADeliveryIsTakenFromASalesOrderByItsKeysAndReleasesTheReservation)
{
    // The reservation released at the end comes from the 10 that addItem puts on each stock row,
    // since the order below is inserted without reserving anything itself. Its two lines have 4
    // and 3 pieces, all due and none sent.
    addItem("P1");
    addItem("P2");
    const QString order = salesOrder("0000000123");
    for (const auto &[seq, plucode, qty] : {std::tuple{1, "P1", 4.0}, std::tuple{2, "P2", 3.0}})
        db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                        " S_PLULINKID, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_PRICE, S_DISCOUNT, S_TOTAL, S_COST,"
                        " S_COSTTOTAL) VALUES (?, ?, 'S01', 'S', 'P', ?, '00', ?, ?, ?, 0, 0, 5, 0, ?, 2, ?)",
                 {order, seq, plucode, QString(plucode) + "-00", qty, qty, qty * 5, qty * 2});
    window->resize(1366, 738);
    window->show();
    QApplication::setActiveWindow(window.get());
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    form->subWindow()->showMaximized();
    QApplication::processEvents();
    db::Table &h = form->module().tblMLedger();

    // the list of orders and the retrieval answered as the clerk answers them
    QStringList met;
    // Plays the clerk for the modal dialogs, which block the key press that opens them. Every 50
    // ms it looks for an open one and notes its class and object name. A dialog may be noted more
    // than once, so the checks below look for a name in the list and do not count.
    QTimer clerk;
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        met << QString(modal->metaObject()->className()) + "/" + modal->objectName();
        // Presses a button by its caption without the mnemonic sign, and only if it is visible and
        // enabled, as a user could. It reports whether one was found.
        const auto press = [modal](const QString &caption) {
            for (QPushButton *b : modal->findChildren<QPushButton *>())
                if (b->text().remove('&') == caption && b->isVisible() && b->isEnabled()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
            return false;
        };
        // The list is placed on the order by its number and confirmed with Return. In the
        // retrieval dialog "Due All" must come before OK, since it fills in the quantities to
        // take. Another dialog is rejected, so it cannot hold the test up for ever.
        if (auto *list = qobject_cast<TfrmLookupDlg *>(modal)) {
            list->dataset().locate("S_REFNO", "0000000123");
            QTest::keyClick(list->grdLookup, Qt::Key_Return);
        } else if (modal->objectName() == "dlgSalesOrder") {
            press("Due All");
            press("OK");
        } else {
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    clerk.start(50);

    // a new header; the order's number typed into its box, as far as Tab
    form->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    QApplication::processEvents();
    ASSERT_TRUE(h.inEditMode()) << shown();
    // (the clerk clicks into the box once the window has opened the lines)
    ASSERT_TRUE(testsupport::LineStepEnded(*form));
    auto *scroll = qobject_cast<QScrollArea *>(form->subWindow()->widget());
    ASSERT_NE(scroll, nullptr);
    // maximised, the box shows without scrolling
    const QRect box(form->DBEdit5->mapTo(scroll->viewport(), QPoint()), form->DBEdit5->size());
    // At the first size the box may need scrolling; maximised it must lie wholly inside the
    // viewport as it is.
    EXPECT_TRUE(scroll->viewport()->rect().contains(box));
    // clicked into: the zeros of no order are replaced by what is typed
    QTest::mouseClick(form->DBEdit5, Qt::LeftButton);
    QApplication::processEvents();
    QTest::keyClicks(form->DBEdit5, "123");
    QTest::keyClick(form->DBEdit5, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000123") << shown();
    EXPECT_EQ(h["S_CUSTOMER"].asTrimmed(), "C1");

    // F3: the order chosen from the list of the store's open orders
    const auto focused = [form]() -> QWidget * {
        // Keys go to whatever has the focus, as they do for a user, and to the form when nothing
        // has it. It is asked anew for each key, because the dialogs in between move the focus.
        return QApplication::focusWidget() ? QApplication::focusWidget() : form;
    };
    QTest::keyClick(focused(), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_TRUE(met.join(",").contains("TfrmLookupDlg/")) << met.join(", ").toStdString() << " | " << shown();
    EXPECT_DOUBLE_EQ(h["S_DEPOSIT"].asFloat(), 20);   // the order's deposit comes with the choice

    // F4: the order's lines, every due quantity taken
    window->activateWindow();   // back from the list, as the window manager does
    QApplication::processEvents();
    QTest::keyClick(focused(), Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_TRUE(met.join(",").contains("/dlgSalesOrder")) << met.join(", ").toStdString() << " | " << shown();
    const QString id = form->module().CurrentId;
    ASSERT_FALSE(id.isEmpty());
    const auto lines = db::rows(stk(), "SELECT S_PLUCODE, S_QTY, S_SEQNO_CALL FROM STK_SLEDGER WHERE S_ID = ?"
                                       " ORDER BY S_SEQNO",
                                {id});
    ASSERT_EQ(lines.size(), 2u) << shown() << met.join(", ").toStdString();
    EXPECT_EQ(lines[0].at(0).toString().trimmed(), "P1");
    EXPECT_DOUBLE_EQ(lines[0].at(1).toDouble(), 4);
    EXPECT_EQ(lines[0].at(2).toInt(), 1);
    EXPECT_EQ(lines[1].at(0).toString().trimmed(), "P2");
    EXPECT_DOUBLE_EQ(lines[1].at(1).toDouble(), 3);
    EXPECT_EQ(lines[1].at(2).toInt(), 2);
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 2);

    // Update: the reservation of the order's lines is released as they leave the store
    clerk.stop();
    env.dialogs().clear();
    // The answers are queued before the click because posting asks its questions while the click
    // is still running. Four are provided for the posting's questions.
    for (int i = 0; i < 4; ++i)
        env.dialogs().answer(ui::Yes);
    QTest::mouseClick(form->bbtnPost1, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(header(id, "S_STATUS").toString().trimmed(), "P") << shown();
    // The reservations fall by what was delivered, 10 - 4 = 6 and 10 - 3 = 7, and the stock of P1
    // falls from 100 to 96. Goods that left the store without this release would stay counted as
    // reserved.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 6);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 7);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-00'")
                         .toDouble(),
                     96);
    // Posting the delivery also writes back to the order: the sent quantities rise to 4 and 3 and
    // what is due falls to 0. With nothing left due the order becomes settled, and the pick
    // filter, which leaves out S_Settle 'Y', no longer offers it.
    const auto sent = db::rows(stk(), "SELECT S_SENTQTY, S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                               {order});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[0].at(0).toDouble(), 4);
    EXPECT_DOUBLE_EQ(sent[0].at(1).toDouble(), 0);
    EXPECT_DOUBLE_EQ(sent[1].at(0).toDouble(), 3);
    EXPECT_EQ(header(order, "S_SETTLE").toString().trimmed(), "Y");
}
