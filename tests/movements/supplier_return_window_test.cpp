// The supplier return note's window parts: "Auto C/N No." on a held note,
// the depreciation entries' wording and guard, the issue-tax "=" only on a
// held note, the "Grid Size" button, the supplier, currency and line-tax
// pickers with the currency "=", the cost boxes, the header's figures and
// tax groups, the item picked from the line's list, and a discount typed
// into a line showing its Dprc (%).
#include "movements/frm_Movement.h"
#include "movements/ReturnPosting.h"

#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBNavigator.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/movements/OnHandSwitches.h"
#include "tests/support/GridTyping.h"
#include "tests/support/ProgramFixture.h"

#include "shell/LookCboDlg2.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

namespace {

// Each test drives a real TfrmSupplierRetrun over the fixture's databases and then reads the
// result back by SQL, so what the window saved is checked apart from what it shows. SetUp seeds a
// store, a supplier, a user and a grant and opens the window. note() puts a held note in front of
// the test, and reopen() rebuilds the window when a test needs other Setup.ini switches. The
// formatting pictures, rounding digits and entry switches are process-wide globals, so a test that
// sets one needs it put back before the next test runs.
class SupplierReturnWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use its databases and its main
        // window.
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        // The movement kinds and windows are registered before the form is built at the end of
        // SetUp; TearDown unregisters the kinds again, so each test starts from its own
        // registration.
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('SUP', 'Sunrise', 'G1')");
        // The user is set before the form is created. Later tests rely on U1 being the one a new
        // note is returned by and the one who posts it.
        window->UserCode = "U1";
        window->UserGroup = "G1";
        grant({"POSTDC"});
        form = std::make_unique<TfrmSupplierRetrun>();
        form->resize(1366, 700);
        form->show();
    }
    void TearDown() override
    {
        // The form is destroyed while the fixture's databases still exist, since its data module
        // and tables work on them. Only then are the globals cleared and the base torn down.
        form.reset();
        COS_PICTURE = AMT_PICTURE = QTY_PICTURE = QString();
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.clear();
        RatRoundDigits = AmtRoundDigits = 0;
        ProgramTest::TearDown();
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }
    // A held note of the window with one line of total 100, shown in Hold.
    QString note()
    {
        // The supplier is written straight into the stored header and the line is added before the
        // Hold folder is selected, so the row is found by locate with both in place. The line is 1
        // unit at 100, which gives the total of 100 that later figures such as 106 with tax or 20
        // converted start from. The checks are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        TdmMovement &dm = form->dmMovement();
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP' WHERE S_ID = ?", {id});
        EXPECT_TRUE(dm.AddLines(id, "H", {{"P1", "1", "P1-1", "P1", 1, 100, 0, QString(), {}}}));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        EXPECT_TRUE(dm.tblMLedger().locate("S_ID", id));
        // The current note is named explicitly as well as located, so the buttons and actions a
        // test fires next work on this id.
        dm.CurrentId = id;
        return id;
    }
    QString value(const QString &sql, const QString &id)
    {
        return db::scalar(env.db("POSSTK"), sql, {id}).toString();
    }
    // The window opened again on the installation's switches.
    void reopen(const QString &setup)
    {
        // The old window is gone before the file is rewritten and a new one is built from it.
        // Widget and table pointers taken from the old form die here, so a test must call this
        // before it looks any of them up.
        form.reset();
        env.writeFile("Setup.ini", "[GENERAL]\r\n" + setup);
        form = std::make_unique<TfrmSupplierRetrun>();
        form->resize(1366, 700);
        form->show();
    }
    void addItem(const QString &plucode, const QString &type, double unitCost, double localCost, int csRow = 0,
                 const QString &active = "T")
    {
        // The link id is the code plus "-1", so P1 becomes P1-1 and matches the line note() adds.
        // unitCost fills both the unit and the order cost, while localCost stays separate, which
        // lets a test tell which cost was taken. csRow fills both the row and the column, so -1
        // marks an attribute-and-size parent in both.
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE, M_CS,"
                 " M_CS_ROW, M_CS_COL) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, ?, 0, ?, 0, 0, 0, 0, ?, 'F', ?,"
                 " ?, ?, ?)",
                 {plucode, plucode + "-1", "Item " + plucode, plucode, unitCost, localCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, active, type == "CS" ? "C1" : "", csRow, csRow});
    }
    void addTax(const QString &symbol, const QString &group, double rate)
    {
        // The code is "T" plus the symbol, so TX is stored under TTX. The line holds the symbol,
        // and the two columns differ on purpose of the data here, not by chance of a match.
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                                   " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES (?, '1', ?, 'I', ?, ?, 'T')",
                 {"T" + symbol, symbol, group, rate});
    }
    // Gives null when the window has no such box, so callers assert the pointer before using it.
    TLookupComboDg *box(const char *name) const { return form->findChild<TLookupComboDg *>(name); }
    QString shown(const char *name) const
    {
        // A missing box yields a text no figure can equal, so the comparison fails with a readable
        // message instead of dereferencing null.
        auto *edit = form->findChild<QLineEdit *>(name);
        return edit ? edit->text() : QStringLiteral("<no box>");
    }
    // Owned here and replaced by reopen(); it must not outlive the fixture's databases.
    std::unique_ptr<TfrmMovement> form;
};

} // namespace

TEST_F(SupplierReturnWindowTest, AutoCreditNoteNumbersAHeldNoteOnce)
{
    const QString id = note();
    auto *autoCn = form->Process1->findChild<QAction *>("AutoCNNo1");
    ASSERT_TRUE(autoCn);
    autoCn->trigger();
    // The expected number is built with the program's own CreditNoteNumber from the prefix,
    // today's date and 1, so the test does not repeat the format.
    const QString number = movements::CreditNoteNumber("CN-", QDate::currentDate(), 1);
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF WHERE S_ID = ?", id), number);
    // The number has to reach the note's lines as well as its header.
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF_DETAIL WHERE S_ID = ?", id), number);
    // The second trigger meets a note that already has a number; it must neither draw a new one
    // nor raise a message.
    autoCn->trigger();
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF WHERE S_ID = ?", id), number) << "a numbered note keeps it";
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join('|').toStdString();
}

TEST_F(SupplierReturnWindowTest, DepreciationAndIssueTaxWaitForAHeldNote)
{
    const QString id = note();
    auto *item = form->findChild<QAction *>("ItemDiscountBy1");
    auto *sub = form->findChild<QAction *>("SubtotalDiscountBy1");
    ASSERT_TRUE(item && sub);
    EXPECT_EQ(item->text(), "Item Depreciate By %");
    EXPECT_EQ(sub->text(), "Sub Total Depreciate By %");

    // Only the stored status changes; the test leaves the window in the Hold folder and does not
    // refresh it. The refusal therefore has to come from the note's status, not from the folder in
    // view.
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    sub->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    // The code and rate are typed once and used by both clicks below, so the note's status is the
    // one thing that differs between them.
    form->wwDBEditTaxCode->setText("TX");
    form->wwDBEditTaxPct->setText("6");
    form->bbtnIssue_Tax->click();
    EXPECT_EQ(value("SELECT S_GST_TAX_I FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), 0)
        << "the button does nothing for a note not held";

    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    form->bbtnIssue_Tax->click();
    // The line's 100 plus 6 % tax is 106, from the same boxes that had no effect while the status
    // was L.
    EXPECT_DOUBLE_EQ(value("SELECT S_GST_COST FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), 106);
}

TEST_F(SupplierReturnWindowTest, GridSizeDoublesTheHeaderAndBringsItBack)
{
    auto *gridSize = form->findChild<QPushButton *>("cxButtonGridSize");
    ASSERT_TRUE(gridSize);
    // The height is measured on the window as shown rather than written as a number, so the test
    // holds for whatever the header's layout comes to. The second click must return exactly to it.
    const int designed = form->Panel4->height();
    gridSize->click();
    EXPECT_EQ(form->Panel4->height(), 2 * designed);
    gridSize->click();
    EXPECT_EQ(form->Panel4->height(), designed);
    EXPECT_TRUE(form->findChild<QPushButton *>("BitBtn1")) << "Excel In";
}

TEST_F(SupplierReturnWindowTest, TheSupplierCurrencyAndLineTaxPickersAndTheCurrencyRecompute)
{
    // The pickers are hidden or shown by these switches, so the window is reopened before any of
    // its boxes is looked up.
    reopen("SHOW_GST_ALL=T\r\nSHOW_CURRENCY_DELIVERY=T\r\n");
    // The rates are 4.5 and 5 local to 1 foreign. They differ so that the later check on S_LOCAL
    // shows which currency was applied.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4.5, 1)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('EUR', 'Euro', 5, 1)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY) VALUES ('SUP2', 'Sunset', 'G-7', 'USD')");
    addTax("TX", "S", 6);
    addTax("ZR", "Z", 0);
    const QString id = note();
    TLookupComboDg *supplier = box("wwDBLookupCombo6");
    TLookupComboDg *currency = box("wwDBLookupComboDlgCurr");
    TLookupComboDg *tax = box("wwDBLookupComboTaxI");
    auto *recompute = form->findChild<QPushButton *>("SpeedButton1");
    ASSERT_TRUE(supplier && currency && tax && recompute);
    EXPECT_TRUE(currency->isVisible() && recompute->isVisible()) << "SHOW_CURRENCY_DELIVERY";
    EXPECT_TRUE(tax->isVisible()) << "SHOW_GST_ALL";
    EXPECT_TRUE(tax->edit()->isReadOnly()) << "a symbol is picked, never typed";

    // the supplier of a saved note: tax number, currency and its rates
    db::Table &header = form->dmMovement().tblMLedger();
    header.edit();
    // The field is set first and the close-up handler is called directly, as if the list had been
    // closed with a choice. The handler fills the tax number, currency and rate from the supplier
    // now in the field.
    header["S_SUPPLIER"].setValue("SUP2");
    supplier->OnCloseUp(*supplier, nullptr, true);
    EXPECT_EQ(header["S_GST_NO"].asTrimmed(), "G-7");
    EXPECT_EQ(header["S_CURRENCY"].asTrimmed(), "USD");
    EXPECT_DOUBLE_EQ(header["S_LOCAL"].asFloat(), 4.5);
    EXPECT_EQ(shown("SupplierName"), "Sunset");
    // Picking a currency by itself must replace the rate the supplier brought: 4.5 from USD
    // becomes 5 from EUR.
    header["S_CURRENCY"].setValue("EUR");
    currency->OnCloseUp(*currency, nullptr, true);
    EXPECT_DOUBLE_EQ(header["S_LOCAL"].asFloat(), 5.0);

    // "=": the header is saved, the line converted at 5 local to 1; the
    // bar stays after the last line and goes half a second later
    recompute->click();
    // The header was still being edited when the button was clicked, so finding SUP2 on the stored
    // line shows that the header's changes were carried down to it.
    EXPECT_EQ(value("SELECT S_SUPPLIER FROM AP_SRF_DETAIL WHERE S_ID = ?", id).trimmed(), "SUP2");
    // The line's total of 100 at 5 local to 1 gives 100 / 5 = 20, and with a single line the
    // header's total is the same 20.
    EXPECT_DOUBLE_EQ(value("SELECT S_LOCALCOSTTOTAL FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), 20.0);
    EXPECT_EQ(value("SELECT S_CURRENCY FROM AP_SRF_DETAIL WHERE S_ID = ?", id).trimmed(), "EUR");
    EXPECT_DOUBLE_EQ(value("SELECT S_LOCALCOSTTOTAL FROM AP_SRF WHERE S_ID = ?", id).toDouble(), 20.0);
    EXPECT_TRUE(form->ProgressBar1->isVisible()) << "not hidden at once";
    // qWaitFor keeps the event loop running, which the delayed hiding needs. It returns as soon as
    // the bar is gone, and 5 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->ProgressBar1->isVisible(); }, 5000));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join('|').toStdString();

    // the line's tax: an active input code brings its group and rate
    db::Table &lines = form->dmMovement().tblSLedger();
    // TX gives 100 x 6 % = 6 and 106 with tax. ZR comes second so that its rate of 0 has to
    // overwrite the 6 and bring the cost back to 100.
    for (const auto &[symbol, group, taxAmount, withTax] :
         {std::tuple{"TX", "S", 6.0, 106.0}, std::tuple{"ZR", "Z", 0.0, 100.0}}) {
        lines.edit();
        lines["S_GST_CODE_I"].setValue(symbol);
        // The test does not post the line itself, yet the checks below read the stored row, so the
        // handler has to save the line as well as work out its tax.
        tax->OnCloseUp(*tax, nullptr, true);
        EXPECT_EQ(value("SELECT S_GST_TYPE_I FROM AP_SRF_DETAIL WHERE S_ID = ?", id).trimmed(), group) << symbol;
        EXPECT_DOUBLE_EQ(value("SELECT S_GST_TAX_I FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), taxAmount) << symbol;
        EXPECT_DOUBLE_EQ(value("SELECT S_GST_COST FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), withTax) << symbol;
    }

    // a note without lines: the recompute stops at its check
    const QString empty = form->dmMovement().NewDocument();
    // Supplier and rate are filled in so that the missing lines are what the recompute stops at.
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP2', S_LOCAL = 5 WHERE S_ID = ?", {empty});
    // The new note was changed behind the open tables, so they are reloaded before it can be
    // located.
    form->dmMovement().RefreshDatasets();
    ASSERT_TRUE(header.locate("S_ID", empty));
    form->dmMovement().CurrentId = empty;
    header.edit();   // the header's boxes take clicks while it is written
    recompute->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Item Not Found !"});
}

TEST_F(SupplierReturnWindowTest, TheCostBoxesDecideTheCostOfAnItemTyped)
{
    // The store's flag is set before the window is reopened, and it is what ticks the warehouse
    // box further down.
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    reopen("ITEM_WITH_LPCOST_RETURN=T\r\n");
    // The item carries three different costs: unit 2.5, warehouse 1.75 and, in the store's stock
    // row below, last purchase 3.1. The cost found on the saved line thus names its source.
    addItem("P1", "NM", 2.5, 1.75);
    db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                               " S_LPCOST) VALUES ('S01', 'P1', '1', 'P1-1', 50, 3.1)");
    auto *lpCost = form->findChild<QCheckBox *>("cbLPCOST");
    auto *warehouse = form->findChild<QCheckBox *>("DBCheckBox1");
    ASSERT_TRUE(lpCost && warehouse);
    EXPECT_EQ(lpCost->text(), "Item w/ LP COST");
    EXPECT_EQ(warehouse->text(), "WAREHOUSE COSTING");
    EXPECT_TRUE(lpCost->isVisible() && lpCost->isChecked()) << "ticked and shown by the setting";
    const QString id = note();
    EXPECT_TRUE(warehouse->isChecked()) << "the store's M_LOCALCOST";
    EXPECT_FALSE(warehouse->isEnabled()) << "shown, not chosen here";

    db::Table &lines = form->dmMovement().tblSLedger();
    // Types the item into a new line and saves it, then reads the cost of the line with the
    // highest S_SEQNO. That ordering skips the line note() made at cost 100 and, on the second
    // call, the line from the first.
    const auto typed = [&] {
        lines.append();
        lines["S_PLUCODE"].setText("P1");
        lines.post();
        return value("SELECT S_COST FROM AP_SRF_DETAIL WHERE S_ID = ? ORDER BY S_SEQNO DESC ROWS 1", id).toDouble();
    };
    EXPECT_DOUBLE_EQ(typed(), 3.1) << "the last-purchase cost of the store";
    lpCost->setChecked(false);
    // With the box cleared the store's warehouse costing decides, so 1.75 is taken and not the
    // unit cost of 2.5.
    EXPECT_DOUBLE_EQ(typed(), 1.75) << "the warehouse cost once the box is cleared";
}

TEST_F(SupplierReturnWindowTest, TheHeaderShowsItsFiguresByThePicturesWithTheTaxGroups)
{
    // The pictures and rounding are set before the window is reopened, so its boxes are built with
    // them. Digits of -2 round to two decimals.
    COS_PICTURE = AMT_PICTURE = "#,##0.00";
    RatRoundDigits = AmtRoundDigits = -2;
    reopen("SHOW_GST_ALL=T\r\n");
    TdmMovement &dm = form->dmMovement();
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP', S_GST_NO = 'G1' WHERE S_ID = ?", {id});
    documents::LineInput taxed{"P1", "1", "P1-1", "P1", 1, 1234.5, 0, QString(), {}};
    // The first line falls in group S, with 1 x 1,234.50 taxed at 6 %; the second in group Z, with
    // 2 x 10 = 20 at no tax. Group E gets no line and must still show 0.00 rather than an empty
    // box.
    taxed.values = {{"S_GST_CODE_I", "TX"}, {"S_GST_PCN_I", 6.0}, {"S_GST_TYPE_I", "S"}};
    documents::LineInput zero{"P2", "1", "P2-1", "P2", 2, 10, 0, QString(), {}};
    zero.values = {{"S_GST_CODE_I", "ZR"}, {"S_GST_PCN_I", 0.0}, {"S_GST_TYPE_I", "Z"}};
    ASSERT_TRUE(dm.AddLines(id, "H", {taxed, zero}));
    // The discount is written to the stored header before the Hold folder is selected, so the row
    // is read with it. The net follows from the stored total, which already contains the tax.
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_COSTTTLDISC = 131.91, S_COSTNETTTL = S_COSTTOTAL - 131.91"
                               " WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
    const struct {
        const char *box, *text;
    } cases[] = {
        {"DBEditSubTotal", "1,328.57"}, {"DBEditItemDprc", "0.00"},     {"DBEditSubDprc", "131.91"},
        {"DBEditGrdTotal", "1,196.66"}, {"DBEditPercentage", "9.93"},  {"DBEditGstS", "1,234.50"},
        {"DBEditGstZ", "20.00"},        {"DBEditGstE", "0.00"},         {"DBEditGstSubTotal", "1,254.50"},
        {"DBEditGstAmt", "74.07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.box), c.text) << c.box;
    EXPECT_TRUE(form->findChild<QLineEdit *>("DBEditSubTotal")->isReadOnly());
}

TEST_F(SupplierReturnWindowTest, AnItemPickedFromTheListGoesThroughTheNotesEntryRule)
{
    addItem("P1", "NM", 2.5, 1.75);
    // The -1 goes to both row and column, which together with type CS makes this the parent of a
    // matrix and not an item with a size of its own.
    addItem("CSP", "CS", 4, 4, -1);
    addItem("OLD", "NM", 3, 3, 0, "F");
    // Without this switch the inactive item below would not be the case under test; TearDown
    // clears it again.
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    const QString id = note();
    db::Table &lines = form->dmMovement().tblSLedger();
    // Counted after note() has added its line, so the cancelled line must bring the count back to
    // this and not to zero.
    const int before = lines.recordCount();

    // nothing picked: the new line goes
    lines.append();
    form->LookupComboDg1DropDown();
    form->LookupComboDg1CloseUp(nullptr);
    EXPECT_FALSE(lines.inEditMode());
    EXPECT_EQ(lines.recordCount(), before);

    // an attribute-and-size parent: the note has no matrix, nothing is taken
    lines.append();
    const movements::PickedListItem parent{"CSP", "CSP-1", QString(), -1, -1};
    // The new line stays open and blank, and the next pick below uses it. Appending another line
    // in between would change what that case tests.
    form->LookupComboDg1CloseUp(&parent);
    EXPECT_TRUE(lines.inEditMode());
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join('|').toStdString();

    // an inactive item: refused with its message, the line dropped
    const movements::PickedListItem inactive{"OLD", "OLD-1", QString(), 0, 0};
    // This pick lands on the line the parent left open, and refusing the item must also close that
    // line.
    form->LookupComboDg1CloseUp(&inactive);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Inactive Item !\r\nOnly active item allow to enter."});
    EXPECT_FALSE(lines.inEditMode());

    // a plain item with the list's extra barcode
    lines.append();
    // The picked barcode ALT-9 differs from the item's own, which addItem sets to P1, so the check
    // shows that the list's barcode wins.
    const movements::PickedListItem plain{"P1", "P1-1", "ALT-9", 0, 0};
    form->LookupComboDg1CloseUp(&plain);
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "P1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "ALT-9");
    EXPECT_DOUBLE_EQ(lines["S_QTY"].asFloat(), 1);
    // The store has no warehouse costing in this test, so the unit cost of 2.5 is taken and not
    // the local 1.75. The quantity starts at 1.
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 2.5);
    lines.post();
    EXPECT_EQ(value("SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_BARCODE = 'ALT-9'", id).toInt(), 1);
}

// Every combination of the switches that add header boxes: the window keeps
// to a 1366 x 768 screen, every box shown lies inside it, no caption or box
// is squeezed below what it needs, and the lines keep their room.
TEST_F(SupplierReturnWindowTest, TheHeaderFitsTheScreenWithEveryBoxTheSettingsShow)
{
    COS_PICTURE = AMT_PICTURE = "#,##0.00";
    const struct {
        bool currency, gst, lpCost;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                 {false, false, true},  {true, true, false},  {true, true, true}};
    for (const auto &c : cases) {
        QString setup;
        if (c.currency)
            setup += "SHOW_CURRENCY_DELIVERY=T\r\n";
        if (c.gst)
            setup += "SHOW_GST_ALL=T\r\n";
        if (c.lpCost)
            setup += "ITEM_WITH_LPCOST_RETURN=T\r\n";
        const std::string which = setup.isEmpty() ? std::string("no switch") : setup.toStdString();
        // Each combination needs its own window, and note() must follow because the header shows
        // its boxes for a note.
        reopen(setup);
        note();
        form->resize(1366, 768);
        // The new size reaches the child widgets through events, so the layout has to run before
        // anything is measured.
        QApplication::processEvents();
        EXPECT_LE(form->width(), 1366) << which;
        // The width alone could look right while the layout asks for more; the hint shows the
        // window can really be kept this narrow.
        EXPECT_LE(form->minimumSizeHint().width(), 1366) << which;

        auto *currency = form->findChild<QWidget *>("wwDBLookupComboDlgCurr");
        auto *gst = form->findChild<QWidget *>("PanelGST");
        auto *lpCost = form->findChild<QWidget *>("cbLPCOST");
        ASSERT_TRUE(currency && gst && lpCost);
        EXPECT_EQ(currency->isVisible(), c.currency) << which;
        EXPECT_EQ(form->findChild<QWidget *>("wwDBEditTotlCurr")->isVisible(), c.currency) << which;
        EXPECT_EQ(gst->isVisible(), c.gst) << which;
        EXPECT_EQ(lpCost->isVisible(), c.lpCost) << which;
        for (const char *name : {"wwDBLookupCombo6", "wwDBLookupCombo9", "DBEditUserPost", "DBEdit2", "DBEdit7",
                                 "DBEdit8", "DBEditCnInv", "DBEditGrdTotal", "DBCheckBox1", "DBMemoSpecial"})
            EXPECT_TRUE(form->findChild<QWidget *>(name)->isVisible()) << name << " " << which;
        auto *special = form->findChild<TDBMemo *>("DBMemoSpecial");
        ASSERT_TRUE(special);
        EXPECT_EQ(special->dataSource(), &form->dmMovement().tblMLedger()) << "the note's special instruction";
        EXPECT_GE(special->height(), special->fontMetrics().lineSpacing() * 3) << which;

        const QRect window = form->rect();
        int shown = 0;
        for (QWidget *w : form->Panel4->findChildren<QWidget *>()) {
            // Group boxes are frames around other boxes, labels are measured by their text further
            // down, and unnamed widgets are inner parts of other controls.
            if (!w->isVisible() || w->inherits("QGroupBox") || w->inherits("QLabel") || w->objectName().isEmpty())
                continue;
            // Boxes may sit inside nested frames, so their position is translated into the
            // window's coordinates before it is compared.
            const QRect at(w->mapTo(form.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(at)) << w->objectName().toStdString() << " " << which;
            // narrower than the box asks for (within the width it is allowed) is squeezed
            EXPECT_GE(w->width(), std::min(w->minimumSizeHint().width(), w->maximumWidth()))
                << w->objectName().toStdString() << " " << which;
            ++shown;
        }
        for (QLabel *label : form->Panel4->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            const QRect at(label->mapTo(form.get(), QPoint(0, 0)), label->size());
            EXPECT_TRUE(window.contains(at)) << label->text().toStdString() << " " << which;
            // The "&" marks a shortcut key and takes no width on screen, so it is left out of the
            // measured caption.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text().remove('&')))
                << label->text().toStdString() << " " << which;
        }
        // Guards the loop above: if the names or filters changed so that hardly any box was
        // visited, its checks would pass without testing anything.
        EXPECT_GT(shown, 20) << which;
        // the lines keep most of the screen below the header
        EXPECT_GE(form->wwDBGrid2->height(), 250) << which;

        // in the main window's area beside the navigation bar every box
        // shows whole, none cut off below the header, the navigator's
        // captions whole, and the lines keep a few rows (the window's frame
        // never squeezes it below what its layout needs: it scrolls instead)
        const int needed = form->hasHeightForWidth() ? form->heightForWidth(1130) : 0;
        // The height is 620 unless the layout needs more at this width: a need of 700 gives 1130 x
        // 700. The minimum hint can still enlarge either side.
        form->resize(QSize(1130, std::max(620, needed)).expandedTo(form->minimumSizeHint()));
        QApplication::processEvents();
        // This time the boxes are held against the header panel itself, not the window, so one cut
        // off at the panel's lower edge fails even though it would lie inside the window. Labels
        // are included here.
        const QRect header = form->Panel4->rect();
        for (QWidget *w : form->Panel4->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->inherits("QGroupBox") || w->objectName().isEmpty())
                continue;
            const QRect at(w->mapTo(form->Panel4, QPoint(0, 0)), w->size());
            EXPECT_TRUE(header.contains(at)) << "[" << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " in " << header.width() << "x" << header.height() << " form " << form->width() << "x" << form->height() << "] " << w->objectName().toStdString() << " at 1130 x 620 " << which;
        }
        for (QToolButton *b : form->wwDBNavigator1->findChildren<QToolButton *>())
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString() << " " << which;
            }
        EXPECT_GE(form->wwDBGrid2->height(), form->wwDBGrid2->verticalHeader()->defaultSectionSize() * 3) << which;
    }
}

TEST_F(SupplierReturnWindowTest, ReturnByIsAUserPickedWithItsNameAndUserPostingShowsWhoPosted)
{
    for (const auto &[code, name] : {std::pair{"U1", "Una Lee"}, std::pair{"U2", "Victor Tan"}})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, 'G1',"
                                   " 'secret')",
                 {code, name});
    // The window from SetUp was built before these users existed, so it is opened again to have
    // them in its picker.
    reopen("");
    addItem("P1", "NM", 2.5, 2.5);
    const QString id = note();
    TLookupComboDg *returnBy = box("wwDBLookupCombo9");
    ASSERT_TRUE(returnBy && returnBy->LookupTable);
    // The user table also holds passwords, and the picker's lookup must not carry that field into
    // the window.
    EXPECT_FALSE(returnBy->LookupTable->findField("M_PASSWORD")) << "codes and names only";
    EXPECT_TRUE(returnBy->LookupTable->findField("M_DESC"));
    EXPECT_EQ(returnBy->text(), "U1") << "a new note is returned by its user";
    EXPECT_EQ(shown("ReturnByName"), "Una Lee");

    // another user typed into the box is saved with the note, the name follows
    db::Table &header = form->dmMovement().tblMLedger();
    header.edit();
    // Without clearing, the typed text would be added to the U1 already in the box.
    returnBy->edit()->clear();
    QTest::keyClicks(returnBy->edit(), "U2");
    // The box hands its text to the field first and post then saves it. The order matters, since a
    // post before the hand-over would save the old user.
    returnBy->UpdateRecord();
    header.post();
    EXPECT_EQ(value("SELECT S_SALESPERSON FROM AP_SRF WHERE S_ID = ?", id).trimmed(), "U2");
    EXPECT_EQ(shown("ReturnByName"), "Victor Tan");

    // User Posting: shown, never typed; after the posting it names who posted
    auto *userPost = form->findChild<QLineEdit *>("DBEditUserPost");
    ASSERT_TRUE(userPost);
    EXPECT_TRUE(userPost->isReadOnly());
    EXPECT_EQ(userPost->text(), "");
    env.dialogs().clear();
    // The answer is queued before the click because the posting asks its question while the click
    // is still running.
    env.dialogs().answer(ui::Yes);
    form->bbtnPost1->click();
    EXPECT_EQ(value("SELECT S_STATUS FROM AP_SRF WHERE S_ID = ?", id).trimmed(), "L")
        << env.dialogs().texts().join('|').toStdString();
    // A posted note leaves the Hold folder, so the test changes to Locked and locates the note
    // again before it reads the boxes.
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Locked));
    ASSERT_TRUE(header.locate("S_ID", id));
    // U1 posted and U2 returns the goods; posting fills in the one without touching the other.
    EXPECT_EQ(userPost->text(), "U1");
    EXPECT_EQ(shown("ReturnByName"), "Victor Tan");
}

TEST_F(SupplierReturnWindowTest, TheSupplierPickerLocksOnceTheNoteHasLinesAndReturnByTakesTheFocus)
{
    // The window is already open and is not reopened, so the switch has to take effect when an
    // edit begins.
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "T";
    TLookupComboDg *supplier = box("wwDBLookupCombo6");
    TLookupComboDg *returnBy = box("wwDBLookupCombo9");
    ASSERT_TRUE(supplier && returnBy);
    TdmMovement &dm = form->dmMovement();
    db::Table &header = dm.tblMLedger();

    note();   // one line
    // Starting the edit is what locks the picker and places the focus. Each case cancels its edit
    // so that the next one starts afresh.
    header.edit();
    EXPECT_FALSE(supplier->isEnabled()) << "a note with lines keeps its supplier";
    EXPECT_EQ(form->focusWidget(), returnBy->edit());
    header.cancel();

    const QString empty = dm.NewDocument();
    dm.RefreshDatasets();
    ASSERT_TRUE(header.locate("S_ID", empty));
    header.edit();
    EXPECT_TRUE(supplier->isEnabled()) << "no lines yet";
    EXPECT_EQ(form->focusWidget(), supplier->edit());
    header.cancel();

    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.clear();
    // The same note now has a line, so the cleared switch is what leaves the supplier open to
    // change.
    ASSERT_TRUE(dm.AddLines(empty, "H", {{"P1", "1", "P1-1", "P1", 1, 100, 0, QString(), {}}}));
    dm.RefreshDatasets();
    ASSERT_TRUE(header.locate("S_ID", empty));
    header.edit();
    EXPECT_TRUE(supplier->isEnabled()) << "the installation lets the supplier change";
    header.cancel();
}

// A discount typed into a line's "Dprc (-)" cell shows in its "Dprc (%)"
// cell as a share of the line before it, where SHOW_OTHER_COST_RECEIVE
// asks for it (0 otherwise); the line's "@ Dprc(-)" is the discount a unit.
TEST_F(SupplierReturnWindowTest, ADiscountTypedIntoALineShowsItsDepreciationPercentage)
{
    // Keeps the two globals TearDown does not reset. The old values are copied when the object is
    // made, so it has to stand before the assignments below, and its destructor restores them even
    // when an ASSERT leaves the test early.
    struct Kept {
        int cos = CosRoundDigits;
        QString picture = RAT_PICTURE;
        ~Kept()
        {
            CosRoundDigits = cos;
            RAT_PICTURE = picture;
        }
    } kept;
    CosRoundDigits = RatRoundDigits = -2;
    RAT_PICTURE = COS_PICTURE = "#,##0.00";
    for (const auto &[otherCost, shownPercent] : {std::pair{true, "10.00"}, std::pair{false, "0.00"}}) {
        SCOPED_TRACE(otherCost ? "SHOW_OTHER_COST_RECEIVE=T" : "without it");
        // The switch is written with a small "t" here, so the test also requires that spelling to
        // count as on.
        reopen(QString("SHOW_PERCENTAGE_FIGURE_ALL=T\r\nSHOW_ITEM_DISCOUNT_DEPRECIATE=1\r\n") +
               (otherCost ? "SHOW_OTHER_COST_RECEIVE=t\r\n" : ""));
        TdmMovement &dm = form->dmMovement();
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP' WHERE S_ID = ?", {id});
        // 4 units at 25 make 100. A discount of 10 leaves 90, is 10 / 100 = 10 % of the line, and
        // comes to 10 / 4 = 2.5 a unit.
        ASSERT_TRUE(dm.AddLines(id, "H", {{"P1", "1", "P1-1", "P1", 4, 25, 0, QString(), {}}}));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
        ASSERT_TRUE(TypeIntoCell(*form->wwDBGrid2, 0, "Dprc (-)", "10"));
        EXPECT_EQ(CellText(*form->wwDBGrid2, 0, "Total"), "90.00");
        EXPECT_EQ(CellText(*form->wwDBGrid2, 0, "Dprc (%)"), shownPercent);
        EXPECT_DOUBLE_EQ(dm.tblSLedger()["ItemDprc"].asFloat(), 2.5);
    }
}

// An item short in the store is warned of once as it is typed into the note:
// the entry tests its one unit, and the line's save does not test it again.
TEST_F(SupplierReturnWindowTest, AnItemShortInTheStoreIsWarnedOfOnceWhenTypedAndSaved)
{
    // The stock switches are set before the window is opened and the item is typed.
    const OnHandSwitches warnOnly("T", "F");
    reopen("");
    addItem("P1", "NM", 2.5, 1.75);   // no balance in the store
    const QString id = note();
    db::Table &lines = form->dmMovement().tblSLedger();
    lines.append();
    // Cleared after the line is appended, so the list compared below holds just what typing and
    // saving raised.
    env.dialogs().clear();
    ASSERT_TRUE(TypeIntoCell(*form->wwDBGrid2, lines.row(), "Sku Code", "P1"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{movements::QtyNotEnoughText})
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_FALSE(lines.inEditMode()) << "Enter saved the line";
    // One line from note() and the one typed: the warning does not keep the line from being saved.
    EXPECT_EQ(value("SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ?", id), "2");
}
