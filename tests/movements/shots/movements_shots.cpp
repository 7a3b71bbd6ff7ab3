// Pictures of the five movement document windows at 1366 x 768, each on a
// held document with a few lines, for a person to look at. Not part of the
// test suite (it checks nothing); the pictures go to /tmp/shots/24.
#include "movements/frm_Movement.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/GroceryItems.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/WindowPictures.h"

#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <QMdiSubWindow>
#include "platform/ui/MdiHost.h"

namespace {

// Opens the movement window for each document kind on freshly written held documents and saves it,
// alone or inside the main window. SetUp signs in a user, registers the document kinds and adds
// stores, a supplier and items; the modules made in the tests rely on all of these. The usual path
// is to make a TdmMovement for a letter, write a document through it and by SQL, pick the Hold row
// and take the picture. One test instead keys lines through the grid and opens the item list from
// a cell.
const QString Folder = "/tmp/shots/24";

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        ATTRIBUTE_SIZE = "T";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nITEM_REMARK_ADJUSTMENT=T\r\nITEM_REMARK_RETURN=T\r\n"
                                   "SHOW_ITEM_REMARK_TRANSFER=T\r\nSHOW_AVG_COST_TRANSFER=T\r\n");
        // The tests make modules by kind letter alone, so the kinds are registered before any
        // module exists.
        movements::RegisterMovementKinds();
        movements::RegisterAdjustmentWindow();
        movements::RegisterTransferWindow();
        const db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
        // Both stores get the same settings and differ only in name. Wrapping store in a QString
        // makes == compare the text; on two plain char pointers it would compare addresses.
        for (const char *store : {"S01", "S02"})
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                     {store, QString(store) == "S01" ? "Head Office Warehouse" : "Riverside Branch"});
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP01', 'Sunrise Traders')");
        testsupport::AddGroceryItems(app, stk);
    }
    void TearDown() override
    {
        // SetUp registers the kinds again for each test, so they are taken out here rather than
        // left over for the next one.
        ProgramTest::TearDown();
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }

    // An empty subDocument leaves the value NewDocument gave. The pictures are name.png for the
    // window and name_List.png after ListViewing1 is triggered.
    void shoot(const QString &letter, const QString &name, const QString &subDocument = QString())
    {
        TfrmMovement f(std::make_unique<TdmMovement>(letter, env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK")));
        TdmMovement &dm = f.dmMovement();
        // Two documents, so that the list has more than one row to show.
        for (int round = 0; round < 2; ++round) {
            const QString id = dm.NewDocument();
            db::exec(env.db("POSSTK"),
                     "UPDATE " + dm.kind().headerTable +
                         " SET S_SUPPLIER = 'SUP01', S_STORE_TO = 'S02', S_REMARK = 'Monthly count, aisle 4' WHERE S_ID = ?",
                     {id});
            if (!subDocument.isEmpty())
                db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {subDocument, id});
            std::vector<documents::LineInput> lines;
            for (int i = 1; i <= 6; ++i) {
                const QString code = QString("10000%1").arg(i);
                // For i = 3 this is code 100003, link 100003-1, barcode 9551000030 and the figures
                // 6, 3.75 and 7.5. The cast is needed because a braced list refuses an int
                // variable where a double is wanted.
                lines.push_back({code, "1", code + "-1", "955" + code + "0", double(i * 2), 1.25 * i, 2.5 * i,
                                 "Shelf recount", {}});
            }
            dm.AddLines(id, "H", lines);
        }
        f.resize(1366, 768);
        f.show();
        testsupport::settleEvents();
        // Rows count from 0, so this is the second one. It is picked after the documents are
        // written with state H.
        f.lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::saveWindowPicture(&f, Folder + "/" + name + ".png");
        f.ListViewing1->trigger();
        testsupport::saveWindowPicture(&f, Folder + "/" + name + "_List.png");
    }

    // The window in the main window on a 1366 x 768 screen with the
    // navigation bar shown: as opened, then maximised.
    void shootInMainWindow(const QString &letter, const QString &name)
    {
        window->resize(1366, 768);
        window->show();
        testsupport::settleEvents();
        // Made with new, unlike the local window in shoot(), because it is placed in the main
        // window's MDI area and closed there.
        auto *f = new TfrmMovement(
            std::make_unique<TdmMovement>(letter, env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK")));
        TdmMovement &dm = f->dmMovement();
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"),
                 "UPDATE " + dm.kind().headerTable +
                     " SET S_SUPPLIER = 'SUP01', S_STORE_TO = 'S02', S_REMARK = 'Monthly count, aisle 4' WHERE S_ID = ?",
                 {id});
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i) {
            const QString code = QString("10000%1").arg(i);
            lines.push_back({code, "1", code + "-1", "955" + code + "0", double(i * 2), 1.25 * i, 2.5 * i,
                             "Shelf recount", {}});
        }
        dm.AddLines(id, "H", lines);
        window->mdi()->show(f);
        f->lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::settleEvents();
        testsupport::saveAsShown(window.get(), Folder + "/" + name + "_InMainWindow.png");
        // subWindow() is used only after mdi()->show(f) has put the window into the MDI area.
        f->subWindow()->showMaximized();
        testsupport::settleEvents();
        testsupport::saveAsShown(window.get(), Folder + "/" + name + "_InMainWindow_Maximised.png");
        // InTheMainWindow calls this five times on one main window, so each document window is
        // closed, and the events run, before the next is opened.
        f->close();
        testsupport::settleEvents();
    }
};

} // namespace

TEST_F(Shots, Adjustment) { shoot("A", "Adjustment"); }

// The adjustment with lines typed into the grid (the balance columns shown),
// then its item list dropped down from the code cell of a new line.
TEST_F(Shots, AdjustmentKeyedLinesAndItsItemList)
{
    // Written before the window below is made, so that it opens with these settings.
    env.writeFile("Setup.ini", "[GENERAL]\r\nITEM_REMARK_ADJUSTMENT=T\r\nPREVIEW_BALANCE_ADJUSTMENT=T\r\n"
                               "SHOW_ALU_ALL=T\r\nSHOW_BARCODE_ALL=T\r\n");
    const db::Database app = env.db("POSAPP");
    db::exec(app, "UPDATE MAS_STOCK SET M_ACTIVE = 'T', M_STOCKPACK = 'PCS', M_ALU = 'A-' || M_PLUCODE,"
                  " M_ODESC = M_DESC, M_SHORTDESC = SUBSTRING(M_DESC FROM 1 FOR 12), M_BRAND = 'B1'");
    // Gives each item its own barcode as a row here; the next insert gives 100002-1 a second one.
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) SELECT M_PLULINKID, M_BARCODE FROM MAS_STOCK");
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('100002-1', '4006381333931')");
    TfrmMovement f(std::make_unique<TdmMovement>("A", env.db("POSSYS"), app, env.db("POSSTK")));
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    TdmMovement &dm = f.dmMovement();
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'Damaged in delivery' WHERE S_ID = ?", {id});
    f.lvStockMainOL->setCurrentRow(1);
    // Puts the header table on the new document before any line is appended to the line table.
    dm.tblMLedger().locate("S_ID", id);
    db::Table &lines = dm.tblSLedger();
    QAbstractItemModel *model = f.wwDBGrid2->model();
    const auto *columns = ui::gridModel(f.wwDBGrid2);
    // Finds a grid column by field name, so the test does not depend on column order; -1 means
    // that no column has the field.
    const auto columnOf = [&](const QString &field) {
        for (int c = 0; c < columns->columnCount(); ++c)
            if (columns->column(c).field == field)
                return c;
        return -1;
    };
    const double quantities[] = {-3, 12, -1, 5};
    // The code goes in through the grid's model, as typing would, and the other fields straight
    // into the table. lines.row() is read after append(), so it points at the new row. Odd lines
    // are Damaged with -3 and -1, even ones Recount with 12 and 5.
    for (int i = 1; i <= 4; ++i) {
        ui::RunGuarded([&] {
            lines.append();
            model->setData(model->index(lines.row(), columnOf("S_PLUCODE")), QString("10000%1").arg(i));
            lines["S_QTY"].setValue(quantities[i - 1]);
            lines["S_REASON"].setValue(i % 2 ? "Damaged" : "Recount");
            lines.post();
        });
    }
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/AdjustmentKeyed.png");

    // a new line's code cell, its list dropped down
    ui::RunGuarded([&] { lines.append(); });
    const QModelIndex cell = model->index(lines.row(), columnOf("S_PLUCODE"));
    f.wwDBGrid2->setEditTriggers(QAbstractItemView::AllEditTriggers);
    f.wwDBGrid2->setCurrentIndex(cell);
    f.wwDBGrid2->edit(cell);
    testsupport::settleEvents();
    // The combo box is searched for by name once the cell is in edit mode and events have run. The
    // check ends the test here if it is not found, since the pointer is used below.
    auto *box = f.wwDBGrid2->findChild<TLookupComboDg *>("LookupComboDg1");
    ASSERT_NE(box, nullptr);
    // Set up before DropDown() because the pictures must be taken while the modal list is open.
    // The timer fires in the list's own event loop, saves the list and the window behind it, then
    // closes the list so that DropDown() can return. The references it captures stay valid because
    // this function is still running.
    QTimer::singleShot(400, [&] {
        if (QWidget *list = QApplication::activeModalWidget()) {
            testsupport::saveDialogPicture(list, Folder + "/AdjustmentItemList.png");
            testsupport::saveWindowPicture(&f, Folder + "/AdjustmentItemListWindow.png");
            list->close();
        }
    });
    box->DropDown();
}
TEST_F(Shots, AdjustmentByAverageCost) { shoot("A", "AdjustmentAvgCost", "AC"); }
TEST_F(Shots, Production) { shoot("C", "Production"); }
TEST_F(Shots, Return) { shoot("E", "Return"); }
TEST_F(Shots, SupplierReturn) { shoot("N", "SupplierReturn"); }
TEST_F(Shots, TransferOut) { shoot("O", "TransferOut"); }

TEST_F(Shots, InTheMainWindow)
{
    // The first entry names std::pair, which fixes the element type, so the others can be plain
    // braces. The picture names get an _InMainWindow ending and do not overwrite those of shoot().
    for (const auto &[letter, name] : {std::pair{"A", "Adjustment"}, {"C", "Production"}, {"E", "Return"},
                                       {"N", "SupplierReturn"}, {"O", "TransferOut"}})
        shootInMainWindow(letter, name);
}

// The production window in the main window, as opened and maximised.
TEST_F(Shots, ProductionInTheMainWindow)
{
    auto *f = new TfrmMovement(std::make_unique<TdmMovement>("C", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK")));
    TdmMovement &dm = f->dmMovement();
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'Gift hampers for the fair' WHERE S_ID = ?", {id});
    std::vector<documents::LineInput> lines;
    for (int i = 1; i <= 6; ++i) {
        const QString code = QString("10000%1").arg(i);
        lines.push_back({code, "1", code + "-1", "955" + code + "0", double(i * 2), 1.25 * i, 2.5 * i, "", {}});
    }
    dm.AddLines(id, "H", lines);
    f->lvStockMainOL->setCurrentRow(1);   // Hold
    // The testsupport:: prefix is needed to reach the shared helper, as the fixture has a member
    // of the same name. The path comes from mainWindowShot(), not from Folder.
    testsupport::shootInMainWindow(*window, *window->mdi(), f, testsupport::mainWindowShot("Production"));
    f->close();
    testsupport::settleEvents();
}
