// Pictures of the supplier return note's window at 1366 x 768, on a held
// note of a registered supplier with taxed lines, in both grid sizes and
// with the note list shown, for a person to look at. Not part of the test
// suite (it checks nothing); the pictures go to /tmp/shots/28.
#include "movements/frm_Movement.h"
#include "movements/SupplierReturnPosting.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/GroceryItems.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

const QString Folder = "/tmp/shots/28";

class SupplierReturnShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        // the installation's default pictures, as the program reads them
        QTY_PICTURE = "0.000";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.00";
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        RAT_PICTURE = "0.00";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nAUTO_CN_FORMAT=CN-\r\nSHOW_CURRENCY_DELIVERY=T\r\n"
                                   "ITEM_WITH_LPCOST_RETURN=T\r\n");
        movements::RegisterMovementKinds();
        movements::RegisterSupplierReturnWindow();
        const db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Head Office Warehouse', 'P1', 'T', 'F', '')");
        db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('MARY', 'Mary Ong',"
                      " 'STORES', 'x')");
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY) VALUES ('SUP01', 'Sunrise Traders',"
                      " 'GST-0042', 'USD')");
        db::exec(app, "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'US Dollar', 4.25, 1)");
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('T1', '1', 'TX', 'I', 'S', 6, 'T')");
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('T2', '1', 'ZR', 'I', 'Z', 0, 'T')");
        db::exec(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('Stock_Return_Setting',"
                      " 'Issue_Tax', 'TX|6')");
        testsupport::AddGroceryItems(app, stk);
    }
    // A held note of six taxed lines (one zero-rated) with a credit-note
    // number and a sub-total depreciation.
    QString heldNote(TdmMovement &dm, int round)
    {
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"),
                 "UPDATE AP_SRF SET S_SUPPLIER = 'SUP01', S_GST_NO = 'GST-0042', S_CUSTOMER = 'INV-88120',"
                 " S_CURRENCY = 'USD', S_LOCAL = 4.25, S_FOREIGN = 1, S_SALESPERSON = 'MARY',"
                 " S_REMARK = 'Damaged on delivery' WHERE S_ID = ?",
                 {id});
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i) {
            const QString code = QString("10000%1").arg(i);
            documents::LineInput l{code, "1", code + "-1", "955" + code + "0", double(i), 1.25 * i, 0,
                                   "Carton crushed", {}};
            l.values = {{"S_GST_CODE_I", i == 4 ? "ZR" : "TX"}, {"S_GST_PCN_I", i == 4 ? 0.0 : 6.0},
                        {"S_GST_TYPE_I", i == 4 ? "Z" : "S"}};
            lines.push_back(l);
        }
        dm.AddLines(id, "H", lines);
        db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_INVOICENO = ?, S_COSTTTLDISC = 4.5,"
                                   " S_COSTNETTTL = S_COSTTOTAL - 4.5 WHERE S_ID = ?",
                 {QString("CN-2612/%1").arg(round + 7, 4, 10, QChar('0')), id});
        return id;
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }
};

} // namespace

TEST_F(SupplierReturnShots, HeldNoteInBothGridSizes)
{
    TfrmSupplierRetrun f;
    TdmMovement &dm = f.dmMovement();
    for (int round = 0; round < 3; ++round)
        heldNote(dm, round);
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn.png");
    // the currency "=": the lines converted, the bar still up
    dm.tblMLedger().edit();
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn_Editing.png");
    f.findChild<QPushButton *>("SpeedButton1")->click();
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn_Currency.png");
    QTest::qWait(800);
    auto *gridSize = f.findChild<QPushButton *>("cxButtonGridSize");
    ASSERT_TRUE(gridSize);
    gridSize->click();
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn_GridSize.png");
    gridSize->click();
    f.ListViewing1->trigger();
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn_List.png");
}

// The header with fewer switches on: without the currency, without the tax
// panel, with neither; and a locked note naming the user who locked it.
TEST_F(SupplierReturnShots, HeaderWithEachSettingCombination)
{
    const struct {
        const char *file, *setup;
    } combos[] = {
        {"SupplierReturn_NoCurrency.png", "SHOW_GST_ALL=T\r\nITEM_WITH_LPCOST_RETURN=T\r\n"},
        {"SupplierReturn_NoGst.png", "SHOW_CURRENCY_DELIVERY=T\r\n"},
        {"SupplierReturn_Plain.png", ""},
    };
    for (const auto &c : combos) {
        env.writeFile("Setup.ini", QString("[GENERAL]\r\nAUTO_CN_FORMAT=CN-\r\n") + c.setup);
        TfrmSupplierRetrun f;
        heldNote(f.dmMovement(), 0);
        f.resize(1366, 768);
        f.show();
        testsupport::settleEvents();
        f.lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::saveWindowPicture(&f, Folder + "/" + c.file);
    }
    TfrmSupplierRetrun f;
    const QString id = heldNote(f.dmMovement(), 1);
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_STATUS = 'L', S_USER_POST = 'MARY' WHERE S_ID = ?", {id});
    db::exec(env.db("POSSTK"), "UPDATE AP_SRF_DETAIL SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(4);   // Locked
    testsupport::saveWindowPicture(&f, Folder + "/SupplierReturn_Locked.png");
}

// The note in the main window on a 1366 x 768 screen with the navigation bar
// shown, as opened and maximised: the navigator's captions whole.
TEST_F(SupplierReturnShots, InTheMainWindow)
{
    auto *f = new TfrmSupplierRetrun;
    heldNote(f->dmMovement(), 0);
    f->lvStockMainOL->setCurrentRow(1);   // Hold
    testsupport::shootInMainWindow(*window, *window->mdi(), f, testsupport::mainWindowShot("SupplierReturn"));
    // the header being edited: the mode shown in the top bar
    f->dmMovement().tblMLedger().edit();
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("SupplierReturn_Editing_InMainWindow_Maximised.png"));
    f->subWindow()->showNormal();
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("SupplierReturn_Editing_InMainWindow.png"));
    f->dmMovement().tblMLedger().cancel();
    // a smaller window: the top bar wraps, its captions stay whole
    f->subWindow()->resize(1000, 600);
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("SupplierReturn_1000x600_InMainWindow.png"));
    f->close();
    testsupport::settleEvents();
}
