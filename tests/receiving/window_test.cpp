// The Stock Receive window behind the main window's command: its refusals
// and one window, the read-only caption, the folder buttons, the grid rule,
// the grid size, the purchase-order pick, the PDF folder, the print and
// approval refusals and the commands of later parts.
#include "receiving/frm_Receiving.h"
#include "tests/support/LineStep.h"
#include "shell/LookCboDlg2.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "ReceivingWindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace receiving;

// Opens the window the way the main window does and checks its buttons, captions, folders and
// commands. The fixture adds no supplier by itself, because one test needs the master table empty;
// a test that wants the window open calls addSupplier() and grant() first, since opening is
// refused without them. Several tests change program-wide values such as TimeNow, STORE_VIEW and
// UserLinkType, or the command registry.
class ReceivingWindowTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
    }
    void TearDown() override
    {
        ReceivingWindowFixture::TearDown();
    }
    void addSupplier() { db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')"); }
};

TEST_F(ReceivingWindowTest, TheCommandsRefusalsAndOneWindow)
{
    // Each case breaks one condition and meets the others, so the message can come from that
    // condition alone: no right, then the time 500, then no supplier.
    struct Case {
        QStringList rights;
        int time;
        bool supplier;
        const char *text;
    } cases[] = {
        {{}, 2000, true, "Access Denied !\r\nUser was not allow to entry this section (LEVEL)."},
        {{"RECEIV"}, 500, true, "Access Denied !\r\nUser was not allow to entry this section (TIME)."},
        {{"RECEIV"}, 2000, false, "Access Document Denied !\r\nNo Supplier Master Record."},
    };
    for (const Case &c : cases) {
        // Rights and suppliers are emptied for each case, as rows from the case before would
        // otherwise still count.
        db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
        db::exec(env.db("POSAPP"), "DELETE FROM MAS_SUPPLIER");
        if (!c.rights.isEmpty())
            grant(c.rights);
        if (c.supplier)
            addSupplier();
        TimeNow = c.time;
        EXPECT_EQ(window->RunCommand("biStockReceiveClick"), nullptr) << c.text;
        EXPECT_EQ(env.dialogs().last(), c.text);
    }
    TimeNow = 2000;
    // The last case left RECEIV granted and lacked only the supplier, so adding one is enough for
    // the window to open.
    addSupplier();
    QWidget *first = window->RunCommand("biStockReceiveClick");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<TfrmReceiving *>(first), nullptr);
    // The second command must hand back the window already open and not make another one.
    EXPECT_EQ(window->RunCommand("biStockReceiveClick"), first);
    EXPECT_EQ(first->windowTitle(), "Stock Receive");
}

TEST_F(ReceivingWindowTest, ReadOnlyCaptionAndRefusals)
{
    // The rights to hold, post and cancel are granted as well, so the refusals below come from
    // READRC and not from a missing right.
    grant({"RECEIV", "READRC", "HOLDDC", "POSTDC", "CANCDC"});
    addSupplier();
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Stock Receive (Read-Only)");
    // Each lambda has a type of its own; wrapping them in std::function gives the list a single
    // element type.
    for (const auto &command : {std::function<void()>([&] { form->bbtnHold1Click(); }),
                                std::function<void()>([&] { form->bbtnTrash1Click(); }),
                                std::function<void()>([&] { form->bbtnPost1Click(); }),
                                std::function<void()>([&] { form->bbtnPurchaseClick(); })}) {
        // The four commands give the same text, so without clearing, last() could still show the
        // message of the command before.
        env.dialogs().clear();
        command();
        EXPECT_EQ(env.dialogs().last(), "Access Denied -> Receiving Read-Only.");
    }
}

TEST_F(ReceivingWindowTest, FoldersGridRuleAndGridSize)
{
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
    addSupplier();
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    // Selecting the row that is already current signals nothing, so the list goes to another
    // folder and back. That makes the window load the note again, now with its supplier.
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    EXPECT_TRUE(form->bbtnPost1->isEnabled());
    EXPECT_TRUE(form->bbtnPurchase->isEnabled());
    // The note is already held, so the Hold button has nothing to offer, while Post and Purchase
    // are open.
    EXPECT_FALSE(form->bbtnHold1->isEnabled());
    EXPECT_NE(form->wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Locked with stock posted: the commands, never the lines
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    // The status was changed directly in the table; choosing the matching folder afterwards loads
    // the note in its new state.
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Locked));
    EXPECT_TRUE(form->bbtnPost1->isEnabled());
    EXPECT_EQ(form->wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Erased));
    // For an erased note the two buttons change places: Hold is open and Post is closed.
    EXPECT_TRUE(form->bbtnHold1->isEnabled());
    EXPECT_FALSE(form->bbtnPost1->isEnabled());

    // the approval folder only for a held note
    form->ApprovalFolderClick();
    // The erased note is still the current one, so the approval folder is refused.
    EXPECT_EQ(env.dialogs().last(), "Invalid Status Selected!\n\r\n\rPlease Select Hold Status");
    // printing a note that is not posted, without PRUNPS
    form->bbtnPrintClick();
    EXPECT_EQ(env.dialogs().last(),
              "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");

    // The window is shown and its events handled before measuring, because a layout gives its
    // panels their real heights only then.
    form->resize(1366, 768);
    form->show();
    QCoreApplication::processEvents();
    const int before = form->Panel4->height();
    form->GridSizeClick();
    QCoreApplication::processEvents();
    EXPECT_NE(form->Panel4->height(), before);
    form->GridSizeClick();
    QCoreApplication::processEvents();
    // The second click brings back the first height, and also as the panel's upper limit, so the
    // layout cannot stretch it beyond that.
    EXPECT_EQ(form->Panel4->maximumHeight(), before);
    EXPECT_EQ(form->Panel4->height(), before);
}

TEST_F(ReceivingWindowTest, LaterCommandsSayTheyAreNotAvailableUntilRegistered)
{
    grant({"RECEIV", "POSTDC"});
    addSupplier();
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    UnregisterWindowCommand("ExcelIn");   // the built command stands aside
    form->RunCommand("ExcelIn");
    EXPECT_EQ(env.dialogs().last(), "Not available yet");
    int ran = 0;
    // The comparison adds 1 only if the handler is given this very window, so ran also shows which
    // window was passed. The button click below reaches the same command that RunCommand() started
    // by name.
    RegisterWindowCommand("ExcelIn", [&](TfrmReceiving &w) { ran += &w == form; });
    form->BtnExcelIn->click();
    // The handler holds references to locals of this test and must not stay registered after they
    // are gone.
    UnregisterWindowCommand("ExcelIn");
    EXPECT_EQ(ran, 1);
}

TEST_F(ReceivingWindowTest, ThePdfFolderOfTheYear)
{
    grant({"RECEIV"});
    addSupplier();
    const QString root = env.path("pdf");
    env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + root + "\r\n");
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    // The year and a fixed folder are put below the root: for 2026 that is Y2026/Receiving.
    EXPECT_TRUE(form->PreparePdfFolder(root, 2026));
    EXPECT_TRUE(QDir(root + "/Y2026/Receiving").exists());
}

TEST_F(ReceivingWindowTest, SupplierChoiceStoreNameAndTheUsersOwnNotes)
{
    grant({"RECEIV", "HOLDDC"});
    addSupplier();
    // The currency row must exist for the supplier's USD to bring a rate: the 4.2 expected in
    // S_LOCAL is this row's M_LOCAL, not a value of the supplier.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('USD', 'Dollar', 1, 4.2)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS, M_GST_NO, M_CURRENCY)"
                               " VALUES ('SUP2', 'Overseas Supply', 'F', '60D', 'GST-2', 'USD')");
    // Gives the store different names, so the box shows which one was picked: view "2" takes
    // M_SHORTDESC, while view "0" shows "Store S01", which is neither of the two set here.
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_ODESC = 'Other Name', M_SHORTDESC = 'S-One' WHERE M_CODE = 'S01'");
    // STORE_VIEW outlives the window, so its old value is kept and put back below.
    const QString previousView = STORE_VIEW;
    STORE_VIEW = "2";
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DBEdit1->text(), "S-One");
    STORE_VIEW = "0";
    // A changed setting does not reach the box by itself; the name has to be shown again.
    form->showStoreName();
    EXPECT_EQ(form->DBEdit1->text(), "Store S01");
    STORE_VIEW = previousView;

    // a supplier typed or chosen while the note is edited brings its values
    // and its currency's rates
    TdmReceiving &dm = form->dmReceiving();
    const QString id = dm.NewDocument();
    dm.RefreshDatasets();
    db::Table &h = dm.tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    // Reads the saved row afresh, so it can be compared with the dataset's unsaved values. The
    // column name is put into the text because SQL cannot bind a name as a parameter.
    const auto stored = [&](const char *column) {
        return db::scalar(env.db("POSSTK"), QString("SELECT %1 FROM STK_MLEDGER WHERE S_ID = ?").arg(column), {id})
            .toString()
            .trimmed();
    };
    const QString supplierBefore = stored("S_SUPPLIER"), termsBefore = stored("S_TERMS"),
                  currencyBefore = stored("S_CURRENCY");
    // If the note already had SUP2, the checks after cancel and save could not tell a change from
    // none.
    ASSERT_NE(supplierBefore, "SUP2");
    // Cancel has to come first: it expects the old values in the table, and the saving pass
    // replaces them.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        // (the header left before returns to the lines: the user types
        // into its box once they are open)
        ASSERT_TRUE(testsupport::LineStepEnded(*form));
        h.edit();
        QLineEdit *box = form->wwDBLookupCombo8->edit();
        // Selecting the text makes the typed code replace the supplier in the box instead of being
        // added to it.
        box->selectAll();
        QTest::keyClicks(box, "SUP2");
        // Return takes the typed code as the choice. Terms, tax number and currency then come from
        // the supplier row, and the rate from the currency row.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(h["S_SUPPLIER"].asTrimmed(), "SUP2");
        EXPECT_EQ(h["S_TERMS"].asTrimmed(), "60D");
        EXPECT_EQ(h["S_GST_NO"].asTrimmed(), "GST-2");
        EXPECT_EQ(h["S_CURRENCY"].asTrimmed(), "USD");
        EXPECT_DOUBLE_EQ(h["S_LOCAL"].asFloat(), 4.2);
        EXPECT_EQ(form->SupplierName->text(), "Overseas Supply");
        // the choice is the header's being written: stored with its save,
        // dropped with its cancel
        EXPECT_EQ(stored("S_TERMS"), termsBefore);
        EXPECT_EQ(stored("S_SUPPLIER"), supplierBefore);
        if (save)
            h.post();
        else
            h.cancel();
        EXPECT_EQ(stored("S_SUPPLIER"), save ? "SUP2" : supplierBefore);
        EXPECT_EQ(stored("S_TERMS"), save ? "60D" : termsBefore);
        EXPECT_EQ(stored("S_CURRENCY"), save ? "USD" : currencyBefore);
    }
    // an untouched choice changes nothing
    h.edit();
    h["S_TERMS"].setValue("X");
    // False means that the list closed without a change. The terms "X" must then stay; filling in
    // the supplier's values again would bring back 60D.
    form->wwDBLookupCombo8CloseUp(false);
    EXPECT_EQ(h["S_TERMS"].asTrimmed(), "X");
    h.cancel();

    // a user with item links sees only the notes he ordered
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SALESPERSON = 'U9' WHERE S_ID = ?", {id});
    const QString other = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SALESPERSON = 'U1' WHERE S_ID = ?", {other});
    // With two notes, one ordered by U9 and one by U1, the link type narrows the list to the
    // user's own, U1. The filter is built when a folder is chosen, so the rows below are changed
    // after this is set.
    UserLinkType = 1;
    form->lvStockMainOL->setCurrentRow(0);
    form->lvStockMainOL->setCurrentRow(1);
    EXPECT_TRUE(h.filter().endsWith(" and S_SALESPERSON = 'U1'")) << h.filter().toStdString();
    EXPECT_EQ(h.recordCount(), 1);
    // UserLinkType is shared by the whole program, so it is set back to 0 or later tests would see
    // filtered lists.
    UserLinkType = 0;
}
