// Pictures of the stock-take window inside the main window (1366 x 768, the
// navigation bar shown) with a held document and both quantity columns, as
// opened and maximised, and of the by-store batch dialog and the batch
// progress window over the main window, for a person to look at. Not part of
// the test suite (it checks nothing); the pictures go to /tmp/shots/50.
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_StockTakeBatchByStore.h"
#include "stocktake/frm_StockTake.h"

#include "documents/dlg_BatchProgress.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

namespace {

// Shows the stock-take window and two of its batch dialogs with sample data and saves pictures of
// them. SetUp registers the document kind and adds three stores and eight items with a previous
// balance and a counted quantity. module() builds the data module with held documents, and the
// window takes that module over. The test photographs the window first and keeps it open behind
// the dialogs, then closes it before the fixture is torn down.
const QString Folder = "/tmp/shots/50";

class StockTakeShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        QTY_PICTURE = "0.000";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        // Rights are granted after BeginSession and before the window is built, so the window is
        // opened by a user who already holds them.
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        // Written before the window exists, so that the switch for the balance column is in place
        // when the window is built.
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_BALANCE_TAKE=T\r\n");
        stocktake::RegisterStockTakeKind();
        addStore("S01", "Harbour Street");
        addStore("S02", "Riverside Mall");
        addStore("S03", "Station Square");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('MARY',"
                                   " 'Mary Ong', 'STORES', 'x')");
        const QStringList names{"Blue cotton shirt", "Canvas tote bag",   "Ceramic mug 350 ml", "Desk lamp",
                                "Garden gloves",     "Linen napkins (4)", "Notebook A5",        "Steel water bottle"};
        // Previous balance is 10 + i and counted quantity i % 3, so the two columns differ in
        // every row: ST005 (i = 4) has 14 and 1. Only ST004 (i = 3) is a serial-number item.
        for (int i = 0; i < names.size(); ++i)
            addItem(code(i), names[i], 10 + i, i % 3, i == 3 ? "T" : "F");
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        // Removes the kind that SetUp registered, so that each test starts by registering it anew.
        documents::UnregisterKind("T");
        STOCK_POST.clear();
    }
    static QString code(int i) { return QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0')); }
    void addStore(const QString &store, const QString &name)
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE, M_STKTAKE) VALUES (?, ?, 'P1', 'T', 'F', '', 'Y')",
                 {store, name});
    }
    // Adds an item in two places: the master record, and its stock row in S01 only. The link id is
    // the code plus "-1" in both, which is what ties the two rows together.
    void addItem(const QString &plucode, const QString &desc, double prev, double counted, const QString &serial)
    {
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_STOCKPACK)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM', ?, 'UNIT')",
                 {plucode, plucode + "-1", desc, "955" + plucode, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), serial});
        // The counted quantity is bound twice, to S_STKTAKE and to S_BALANCE, so the current
        // balance equals the count while S_BALANCE_PREV keeps the earlier figure.
        db::exec(env.db("POSSTK"),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE_PREV, S_STKTAKE,"
                 " S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST) VALUES ('S01', ?, '1', ?, ?, ?, ?, 'Y', 2)",
                 {plucode, plucode + "-1", prev, counted, counted});
    }
    // A held count of every item in S01, and one held document in S02 and S03.
    std::unique_ptr<TdmStockTake> module()
    {
        auto dm = std::make_unique<TdmStockTake>(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
        dm->Store = "S01";
        // Store has to be set before this call, because the new document is made for the store the
        // module stands on. The returned id is used for the remark and the lines below.
        const QString id = dm->NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'AISLE 3 AND 4' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> lines;
        for (int i = 0; i < 8; ++i)
            lines.push_back({code(i), "1", code(i) + "-1", "955" + code(i), double(5 + i), 0, 0, QString(), {}});
        // Adds all eight lines at once with status H for held. Their quantities run from 5 for
        // ST001 to 12 for ST008.
        dm->AddLines(id, "H", lines);
        for (const QString &store : {QString("S02"), QString("S03")}) {
            dm->Store = store;
            dm->NewDocument();
        }
        // The loop above leaves the module on S03. Going back to S01 lets the window open on the
        // store that has the item lines.
        dm->Store = "S01";
        return dm;
    }
};

} // namespace

TEST_F(StockTakeShots, WindowInTheMainWindow)
{
    auto *f = new TfrmStockTake(module());
    // The Folder enumerator is used as a row number, so the list must keep its rows in the order
    // of the enum. Without the switch the held document might not be the one on view.
    f->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    testsupport::shootInMainWindow(*window, *window->mdi(), f, Folder + "/StockTake");
    // the header folded away by "&Grid Size"
    f->cxButtonGridSize->click();
    testsupport::saveAsShown(window.get(), Folder + "/StockTake_GridSize_InMainWindow_Maximised.png");
    // The button is a toggle: this second click brings the header back before the dialogs are
    // photographed over the window.
    f->cxButtonGridSize->click();

    {
        TdlgStockTakeBatchUpateByStore dialog(env.db("POSSTK"), env.db("POSSYS"), window.get());
        // Ticks one store of the three, so the picture shows both a ticked and an unticked row.
        dialog.Tick("S02");
        testsupport::saveDialogOverMainWindow(*window, &dialog, Folder + "/BatchByStore_OverMainWindow.png");
    }
    {
        TdlgBatchProgress progress(window.get());
        // No batch runs here. The texts are fixed samples passed straight to the progress window.
        progress.ShowDocument("S01", "0000000001", "1 / 3", "AISLE 3 AND 4");
        progress.ShowItem("ST004", "Desk lamp");
        testsupport::saveDialogOverMainWindow(*window, &progress, Folder + "/BatchProgress_OverMainWindow.png");
    }
    f->close();
    // Lets the events left by close() be handled now, while the databases and the main window
    // still exist; TearDown follows straight after.
    testsupport::settleEvents();
}
