// Pictures of the document base window and the shared small windows at
// 1366 x 768, with sample rows, for a person to look at. Not part of the
// test suite (it checks nothing); the pictures go to /tmp/shots/17.
#include "../TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ApprovalFolder.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/dlg_SNEntry.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_PriceChange.h"
#include "documents/dlg_SupplierItem.h"
#include "documents/dlg_SupplierItemDoc.h"
#include "documents/dlg_StkMainInfo.h"
#include "documents/frm_StkMain.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include "tests/support/WindowPictures.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/dlg_SmallWindows.h"

#include <QApplication>
#include <QRadioButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include "platform/ui/MdiHost.h"
#include <QTableView>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

namespace {

const QString Folder = "/tmp/shots/17";

void settle()
{
    testsupport::settleEvents();
}

void shoot(QWidget *w, const QString &name)
{
    testsupport::saveWindowPicture(w, Folder + "/" + name + ".png");
}

void shootDialog(QWidget *w, const QString &name)
{
    testsupport::saveDialogPicture(w, Folder + "/" + name + ".png");
}

// Fixture that gives the windows something in two folders: the document in id is posted with six
// lines, and a second, empty one stays on hold.
class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        testkind::Register();
        testkind::AddStore(env.db("POSSYS"), "S01");
        for (int i = 1; i <= 6; ++i)
            testkind::AddItem(env.db("POSAPP"), QString("P%1").arg(i), 1.5 * i);
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
        id = dm->NewDocument();
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i)
            lines.push_back(testkind::Line(QString("P%1").arg(i), i * 2, 1.5 * i));
        dm->AddLines(id, "H", lines);
        documents::PostingSettings s;
        s.stockPost = "";
        // Without this the update would ask for confirmation first; here it is to run straight
        // through.
        s.confirm = false;
        documents::DocumentPosting(*dm, s).Update(id);
        // Made after the posting, so that the Hold folder is not empty when a window selects it.
        dm->NewDocument();
    }
    void TearDown() override
    {
        // The data module is released before the kind it works with is taken out of the register.
        dm.reset();
        documents::UnregisterKind("A");
        ProgramTest::TearDown();
    }
    std::unique_ptr<TdmStkMain> dm;
    QString id;
};

} // namespace

TEST_F(Shots, DocumentWindow)
{
    TfrmStkMain f(*dm);
    f.show();
    settle();
    f.lvStockMainOL->setCurrentRow(4);   // Locked
    shoot(&f, "StkMain_Locked");
    f.ListViewing1->trigger();
    f.lvStockMainOL->setCurrentRow(1);
    shoot(&f, "StkMain_Hold_List");
}

TEST_F(Shots, SmallWindows)
{
    // The history window gets the data module and no document number, so the posted document is
    // made current first.
    dm->CurrentId = id;
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    info.Prepare({"P2-1", "Store S01", "Supplier", "", "", "Quantity", ""});
    shootDialog(&info, "StkMainInfo");
    TdlgChangeDetails change;
    change.Prepare("GST Total", "0000000001,P1,Item P1,5.00,6.00");
    change.adjustSize();
    shootDialog(&change, "ChangeDetails");
    TdlgSpecialInst memo;
    QPushButton b;
    // The window is opened on behalf of a button, and the object name is the only thing set on
    // this stand-alone one.
    b.setObjectName("bbtnSpecialInst");
    dm->SelectFolder(documents::Folder::Locked);
    memo.Prepare("A", &b);
    shootDialog(&memo, "SpecialInst");
    // There is no WHERE, so every document, the posted one included, now waits for approval. It
    // has to stay the last step of this test, as the windows before it work with the posted
    // document.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_ASK_APPROVE = 'T', S_STATUS = 'H', S_REMARK = 'Waiting'");
    TdlgApprovalFolder folder(env.db("POSSTK"), env.db("POSAPP"));
    folder.Prepare("A");
    shootDialog(&folder, "ApprovalFolder");
}

TEST_F(Shots, SearchesAndPackageHistory)
{
    MAIN_STORE = "Y";
    testkind::AddStore(env.db("POSSYS"), "S02");
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_DESC = 'Harbour Road Branch' WHERE M_CODE = 'S02'");
    // Four more documents give the search several rows to list.
    for (int i = 0; i < 4; ++i)
        dm->NewDocument();
    // The remark ends in the document's own reference number, so that the rows of the search can
    // be told apart.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'Shelf count of aisle ' || S_REFNO");
    TfrmStkMain f(*dm);
    f.show();
    settle();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    // the store lookup and the trimming search, as their windows open
    const auto shootLookup = [](TLookupProperties &lookup, const QString &name) {
        lookup.OnInitDialog = [name](TfrmLookupDlg &w) {
            // The lookup runs as a modal window and would hold up the test. A timer of 0 ms fires
            // once its event loop is running, takes the picture and rejects the window, so that
            // the click returns. name is captured by value because shootLookup has ended by then.
            QTimer::singleShot(0, &w, [&w, name] {
                settle();
                shootDialog(&w, name);
                w.reject();
            });
        };
    };
    // The hook must be in place before the action is triggered, since trigger returns only after
    // the lookup has closed.
    shootLookup(*f.wwDBLookupComboDlg11, "StoreLookup");
    f.SelectStore1->trigger();
    shootLookup(*f.LDlgTrim, "TrimmingSearch");
    f.bbtnTrimLookup->click();
    MAIN_STORE = "";

    // the history of a package: its components' balances
    db::Database app = env.db("POSAPP"), stk = env.db("POSSTK");
    testkind::AddItem(app, "PK", 30);
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'HM', M_DESC = 'Phone starter pack' WHERE M_PLUCODE = 'PK'");
    // The components are three of the items added in SetUp; they only get a more telling
    // description and a link to the package.
    for (const auto &[component, desc] : {std::pair{"P1", "Handset"}, {"P2", "Charger"}, {"P3", "SIM card"}}) {
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE = ?", {desc, component});
        db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                      " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, 1)",
                 {component, QString(component) + "-1"});
    }
    // Each component has a balance row of its own at S01. P2 also has 1 unit committed, so that
    // this column is not zero throughout.
    for (const auto &[item, commitOut, balance] : {std::tuple{"P1", 0, 12}, {"P2", 1, 30}, {"P3", 0, 45}})
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_COMMIT_OUT, S_BALANCE)"
                      " VALUES ('S01', ?, '1', ?, ?, ?)",
                 {item, QString(item) + "-1", commitOut, balance});
    dm->CurrentId = id;
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    info.Prepare({"PK-1", "Store S01", "Supplier", "", "", "Quantity", ""});
    info.wwDBLookupCombo1->setCurrentIndex(1);
    shootDialog(&info, "StkMainInfo_Package");
}

TEST_F(Shots, RunningLog)
{
    // The setting is on file before the window is built and the posting starts.
    env.writeFile("Setup.ini", "[GENERAL]\r\nUPDATE_LEDGER_DESC=T\r\n");
    const QString held = dm->NewDocument();
    std::vector<documents::LineInput> lines;
    for (int i = 1; i <= 6; ++i)
        lines.push_back(testkind::Line(QString("P%1").arg(i), i, 1));
    dm->AddLines(held, "H", lines);
    TfrmStkMain f(*dm);
    f.show();
    settle();
    f.lvStockMainOL->setCurrentRow(1);
    // The row of the table and the current document are set separately and have to name the same
    // document, the one with lines, and not the empty one from SetUp.
    dm->tblMLedger().locate("S_ID", held);
    dm->CurrentId = held;
    // The cast is not checked at run time. It holds only as long as the kind registered as "A"
    // carries AddQuantityHooks.
    auto hooks = std::static_pointer_cast<testkind::AddQuantityHooks>(documents::FindKind("A")->hooks);
    bool shot = false;
    // The log window exists only while the posting runs, so the picture is taken from inside it,
    // when the hook is called for a line. The flag keeps the later lines from taking it again.
    hooks->onLine = [&](int) {
        if (auto *log = f.findChild<TdlgMemoLog *>(); log && !shot) {
            shot = true;
            settle();
            shootDialog(log, "RunningLog");
        }
    };
    // Queued before the click, because the question comes up inside the handler.
    env.dialogs().answer(ui::Yes);
    f.bbtnPost1Click();
    // The lambda refers to the window and the flag of this test, while the hooks live on in the
    // registered kind. It must be gone before those locals are.
    hooks->onLine = nullptr;
}

TEST_F(Shots, SerialNumberEntry)
{
    const QString folder = "/tmp/shots/23";
    QDir().mkpath(folder);
    ATTRIBUTE_SIZE = "T";
    db::Database app = env.db("POSAPP"), stk = env.db("POSSTK");
    const QString doc = dm->NewDocument();
    testkind::AddItem(app, "PK", 30);
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'HM', M_DESC = 'Phone starter pack' WHERE M_PLUCODE = 'PK'");
    for (const auto &[component, desc, qty] : {std::tuple{"P1", "Handset", 1}, {"P2", "Battery", 2}}) {
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ?, M_SN = 'T', M_COLOR = 'Black', M_SIZE = 'STD'"
                      " WHERE M_PLUCODE = ?",
                 {desc, component});
        db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                      " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {component, QString(component) + "-1", qty});
    }
    // The order matters: the lines become numbers 1, 2 and 3, and the serials inserted below and
    // the three Prepare calls use these numbers directly.
    dm->AddLines(doc, "H", {testkind::Line("P3", 5), testkind::Line("P4", 3), testkind::Line("PK", 2)});
    // the register already holds one of the serials typed
    db::exec(stk, "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('P3-1', '356938035643809', 'S01', 'F')");
    for (const char *sn : {"A100", "A101", "A102", "A103", "A104"})
        db::exec(stk, "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, 2, 'P4-1', '', ?)",
                 {doc, sn});
    // Uses show and not exec, so no modal loop starts and the picture can be taken in the next
    // statements.
    const auto shot = [&](TdlgSNEntry &d, const QString &name) {
        d.show();
        settle();
        testsupport::saveDialogPicture(&d, folder + "/" + name + ".png");
        d.hide();
    };
    auto hooks = std::static_pointer_cast<testkind::AddQuantityHooks>(documents::FindKind("A")->hooks);
    // The dialog is given no rule, so it is set on the hooks of the kind before any dialog is
    // made. Receiving refuses a serial that is already in stock at the store.
    hooks->serialsIn = documents::SerialRule::Receiving();
    {   // a plain line: typed serials, checked, one in stock already and one typed twice
        TdlgSNEntry d(*dm);
        d.Prepare(doc, "NM", 5, "P3-1", 1);
        // Only the first serial can pass: the second is in the register, the third and fourth are
        // the same, and the fifth is blank. One picture thus shows several statuses.
        const char *typed[] = {"356938035643801", "356938035643809", "356938035643817", "356938035643817", ""};
        for (int i = 0; i < 5; ++i)
            d.entry().SetSerial(i, typed[i]);
        // The serials were set directly on the entry; the click runs the check that fills the
        // status column.
        d.BitBtn3Click();
        shot(d, "SNEntry_Checked");
    }
    {   // a line reduced from 5 units to 3: the saved serials with the Delete column
        TdlgSNEntry d(*dm);
        d.Prepare(doc, "NM", 3, "P4-1", 2);
        // Index 3 is A103. Ticking only this one shows a ticked and an unticked excess row, as
        // A104 remains.
        d.entry().SetDeleted(3, true);
        shot(d, "SNEntry_Excess");
    }
    {   // a package of two tracked components at quantity 2
        TdlgSNEntry d(*dm);
        // Two packages need 1 x 2 handsets and 2 x 2 batteries, six rows in all.
        d.Prepare(doc, "HM", 2, "PK-1", 3);
        shot(d, "SNEntry_Package");
    }
    ATTRIBUTE_SIZE.clear();
}

TEST_F(Shots, ItemEntryScreen)
{
    const QString folder = "/tmp/shots/23";
    QDir().mkpath(folder);
    db::Database app = env.db("POSAPP"), stk = env.db("POSSTK");
    const char *names[] = {"Rice 5 kg", "Cooking oil 2 l", "Sugar 1 kg", "Tea leaves 250 g", "Milk powder 900 g"};
    // SP1 to SP5 are new items, each linked to the supplier SUP at an order cost of 3 to 7, so
    // that the supplier's list has rows.
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("SP%1").arg(i + 1);
        testkind::AddItem(app, code, 3.5 + i);
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE = ?", {names[i], code});
        db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                      " VALUES (?, '1', ?, 'SUP', ?)",
                 {code, code + "-1", 3 + i});
    }
    // One item is priced in a foreign currency, to show those columns filled beside rows that have
    // none.
    db::exec(app, "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'USD', M_CURRENCY_AMT = 1.25 WHERE M_PLUCODE = 'SP2'");
    const QString doc = dm->NewDocument();
    // Gives the document the same supplier that SetMode is told about below.
    db::exec(stk, "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP' WHERE S_ID = ?", {doc});
    TdlgSupplierItem screen(*dm);
    screen.SetMode(documents::EntryMode::Purchase, doc, "SUP", "Sunrise Traders", "S01");
    // The choice of items is made before the click that loads the list, as the click goes by it.
    screen.SupplierItems->setChecked(true);
    screen.BitBtn5Click();
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    m.setData(m.index(0, 9), "12");
    m.setData(m.index(1, 9), "4");
    screen.resize(1366, 768);
    screen.show();
    settle();
    testsupport::saveDialogPicture(&screen, folder + "/ItemEntryScreen.png");

    // receiving: the hint of F8 and the price change of the first row
    const char *insert = "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                         " M_PRICE, M_DISCPRICE) VALUES ('SP1', '1', 'SP1-1', ?, 1, 1, ?, ?)";
    // The three values are the level, the price and the discounted price. Only level 2 has a real
    // discount, 4.20 against 4.60; on the others both prices are equal.
    db::exec(app, insert, {"1", 4.90, 4.90});
    db::exec(app, insert, {"2", 4.60, 4.20});
    db::exec(app, insert, {"3", 4.40, 4.40});
    TdlgSupplierItem receiving(*dm);
    receiving.SetMode(documents::EntryMode::Receiving, doc, "SUP", "Sunrise Traders", "S01");
    receiving.AllItems->setChecked(true);
    receiving.BitBtn5Click();
    receiving.resize(1366, 768);
    receiving.show();
    settle();
    testsupport::saveDialogPicture(&receiving, folder + "/ItemEntryReceiving.png");
    documents::SupplierItemRow rice;
    // Takes a copy of the row, so the price window does not depend on the list. If SP1 were not
    // listed, rice would stay a default row.
    for (const documents::SupplierItemRow &r : receiving.list().Rows())
        if (r.plucode == "SP1")
            rice = r;
    TdlgPriceChange change(app, rice, &receiving);
    change.show();
    settle();
    testsupport::saveDialogPicture(&change, folder + "/PriceChange.png");
    // Closes the window without confirming, as only its picture is wanted.
    change.reject();
    TdlgSupplierItemDoc listing(documents::EntryMode::Receiving, receiving.list().Rows(), {}, "Sku Code", QString(),
                                &receiving);
    listing.show();
    settle();
    testsupport::saveDialogPicture(&listing, folder + "/ItemEntryListing.png");
    // the previewed report itself, as a PDF to look at
    struct PdfOutput : ReportOutput {
        QString path;
        // The object puts itself in place as the report output when it is made and takes itself
        // out when the test ends. In between, a preview is written to path as a PDF and opens no
        // window.
        PdfOutput() { install(this); }
        ~PdfOutput() override { install(nullptr); }
        void preview(report::Report &report, QWidget *) override { report.renderPdf(path); }
    } pdf;
    // preview reads the path when it is called, so it has to be set before the click.
    pdf.path = folder + "/ItemEntryListing.pdf";
    listing.BitBtn1Click();
}

TEST_F(Shots, AttrSizeInput)
{
    const QString folder = "/tmp/shots/22";
    QDir().mkpath(folder);
    db::Database app = env.db("POSAPP");
    testkind::AddItem(app, "POLO", 12);
    // Turns the item into one that is entered through a grid; M_CS names the grid inserted next.
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'CS', M_CS = 'CS1', M_CS_ROW = -1, M_CS_COL = -1"
                  " WHERE M_PLUCODE = 'POLO'");
    // Rows and columns are stored as text with one name per line: four colours by six sizes, so
    // the window shows a grid of 24 cells.
    db::exec(app, "INSERT INTO MAS_STOCK_CS (M_CS, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID)"
                  " VALUES ('CS1', 'POLO', ?, ?, '1', 'POLO-1')",
             {"Black\r\nWhite\r\nNavy\r\nRed", "XS\r\nS\r\nM\r\nL\r\nXL\r\nXXL"});
    const QString doc = dm->NewDocument();
    TdlgAttrSizeInput dialog(*dm, doc, "POLO");
    // The texts are formatted with the program's quantity picture, as entered quantities would be.
    // 12 and 1500 show a narrow and a wide value in the cells.
    dialog.setCellText(2, 1, db::formatFloat(QTY_PICTURE, 12));
    dialog.setCellText(3, 2, db::formatFloat(QTY_PICTURE, 1500));
    dialog.show();
    settle();
    testsupport::saveDialogPicture(&dialog, folder + "/AttrSizeInput.png");
}

TEST_F(Shots, PreparedItemEntryScreen)
{
    const QString folder = "/tmp/shots/23";
    QDir().mkpath(folder);
    db::Database his = env.db("POSHIS");
    const char *names[] = {"Mobile phone X2", "Phone charger 20 W", "Rice 5 kg", "Sugar 1 kg"};
    // The rows of the prepared count come from the history database, so these codes need no items
    // in POSAPP.
    for (int i = 0; i < 4; ++i) {
        const QString code = QString("ST%1").arg(i + 1);
        db::exec(his,
                 "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BRAND, M_SHELF)"
                 " VALUES ('S01', ?, '1', ?, ?, 'B01', 'A-01')",
                 {code, code + "-1", names[i]});
    }
    // The counter is padded to four digits, so the serials run from 354120000001 to 354120000009.
    // There are nine, the same as the quantity typed for the first row further down.
    for (int i = 1; i <= 9; ++i)
        db::exec(his, "INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN) VALUES ('S01', ?, ?, ?)",
                 {"ST1-1", "ST1-1", QString("35412000%1").arg(i, 4, 10, QChar('0'))});
    const QString doc = dm->NewDocument();
    TdlgSupplierItem screen(*dm);
    // The history database is handed over before the mode is set and the list is loaded, since the
    // rows of a stock take come from there.
    screen.SetHistory(his);
    screen.SetMode(documents::EntryMode::StockTake, doc, "S01", "Store S01", "S01");
    screen.BitBtn5Click();
    screen.cbSNTracking->setChecked(true);
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    m.setData(m.index(0, 9), "9");
    screen.resize(1366, 768);
    screen.show();
    settle();
    testsupport::saveDialogPicture(&screen, folder + "/PreparedItemEntryScreen.png");
    // Unlike the listing for receiving, this one is also given the serials by item, so that the
    // report can print them.
    TdlgSupplierItemDoc listing(documents::EntryMode::StockTake, screen.list().Rows(), {}, "Sku Code", QString(),
                                &screen, true, screen.list().SerialsByItem());
    struct PdfOutput : ReportOutput {
        QString path;
        PdfOutput() { install(this); }
        ~PdfOutput() override { install(nullptr); }
        void preview(report::Report &report, QWidget *) override { report.renderPdf(path); }
    } pdf;
    pdf.path = folder + "/StockTakeListingSN.pdf";
    listing.BitBtn1Click();
}

// The base window inside the main window on a 1366 x 768 screen with the
// navigation bar shown, with header boxes and command buttons as many as a
// kind adds: opened, then maximised.
TEST_F(Shots, DocumentWindowInTheMainWindow)
{
    window->resize(1366, 768);
    window->show();
    settle();
    // Made with new, unlike the windows of the other tests, because it is handed over to the main
    // window's MDI host below and must outlive this scope. Nothing here deletes it.
    auto *f = new TfrmStkMain(*dm);
    const char *titles[] = {"Document", "Supplier", "Totals", "Remarks", "Currency"};
    int n = 0;
    // The boxes take their titles in the order of this list, so it must not become longer than
    // titles.
    for (QGroupBox *box : {f->GroupBox1, f->GroupBox3, f->GroupBox5, f->GroupBox2, f->GroupBox6}) {
        box->setTitle(titles[n++]);
        // The base window's boxes are bare, so a minimum size makes them take the room that filled
        // ones would.
        box->setMinimumSize(260, 90);
        box->show();
    }
    // The cast gives null if the group box has another type of layout, and the loop below uses the
    // result directly.
    auto *bar = qobject_cast<QHBoxLayout *>(f->GroupBox4->layout());
    // The index is looked up afresh for every button, as each insertion moves the Hold button one
    // place on. With Hold at 2, the first button goes to 2, Hold moves to 3 and the next button
    // goes there, so the captions keep their order.
    for (const char *caption : {"Clear All", "Excel In", "CONTAINER IN", "&Grid Size", "Special Instruction"})
        bar->insertWidget(bar->indexOf(f->bbtnHold1->parentWidget()), new QPushButton(caption, f->GroupBox4));
    window->mdi()->show(f);
    f->lvStockMainOL->setCurrentRow(1);
    settle();
    testsupport::saveAsShown(window.get(), Folder + "/StkMain_InMainWindow.png");
    window->mdi()->show(f, true);
    // Inside the MDI area it is the sub-window around the form that is maximised, not the form
    // itself.
    f->subWindow()->showMaximized();
    settle();
    testsupport::saveAsShown(window.get(), Folder + "/StkMain_InMainWindow_Maximised.png");
}
