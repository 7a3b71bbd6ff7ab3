// Pictures of the stock transfer window at 1366 x 768 on a held transfer
// with priced and taxed lines, and of the windows its tools open (the
// destination list, the workbook reader of "Excel In"), for a person to
// look at. Not part of the test suite (it checks nothing); the pictures go
// to /tmp/shots/26.
#include "movements/TransferEntry.h"
#include "movements/frm_Movement.h"

#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Sql.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/GroceryItems.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

// One long test walks a single transfer window through its tools, saving a PNG into this folder at
// each stop. SetUp prepares number formats, settings, four stores, output taxes and items;
// heldTransfer then writes a finished document straight through the data module, without typing in
// the grid. The stages share one form, so each puts back what it changed (scroll position, list,
// menus, dialog hook) before the next picture. Their order therefore matters: a stage added in the
// middle has to leave the window as it found it.
const QString Folder = "/tmp/shots/26";

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        // These formats are globals, not members of the fixture, which is why TearDown empties
        // them again.
        AMT_PICTURE = "#,##0.00";
        QTY_PICTURE = "#,##0.##";
        COS_PICTURE = "#,##0.000";
        RAT_PICTURE = "#0.00";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_SELLING_PRICE_TRANSFER=Y\r\n"
                                   "SHOW_ITEM_REMARK_TRANSFER=T\r\nSHOW_AVG_COST_TRANSFER=T\r\n");
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        const db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
        const struct {
            const char *code, *desc, *level, *gst;
        } stores[] = {{"S01", "Head Office Warehouse", "P1", "M-0012345-6"},
                      {"S02", "Riverside Branch", "P2", "M-0023456-7"},
                      {"S03", "Hilltop Mall Kiosk", "P1", ""},
                      {"S04", "Airport Terminal 2", "P3", "M-0045678-9"}};
        for (const auto &s : stores)
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE, M_GST_NO) VALUES (?, ?, ?, 'T', 'F', '', ?)",
                     {s.code, s.desc, s.level, s.gst});
        // Each string holds the first four values of a row and is pasted into the statement as it
        // stands, quotes included. The first gives VALUES ('S001', 'SR', 'S', 6, '1', 'O', 'T').
        for (const char *tax : {"'S001', 'SR', 'S', 6", "'S002', 'ZR', 'Z', 0", "'S003', 'ES', 'E', 0", "'S004', 'OS', 'O', 0"})
            db::exec(app, QString("INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_TAX_GROUP, M_RATE, M_TAX_SYSTEM,"
                                  " M_TAX_TRANSACTION, M_ACTIVE) VALUES (%1, '1', 'O', 'T')").arg(tax));
        testsupport::AddGroceryItems(app, stk, 1.2, "M_STOCKPACK", "PCS");
    }
    void TearDown() override
    {
        AMT_PICTURE.clear();
        QTY_PICTURE.clear();
        COS_PICTURE.clear();
        RAT_PICTURE.clear();
        ProgramTest::TearDown();
        // Undoes the registration in SetUp, which runs again for every test of this fixture.
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }

    // A held transfer to S02 with six priced, taxed lines and its sums.
    QString heldTransfer(TdmMovement &dm)
    {
        const db::Database stk = env.db("POSSTK");
        const QString id = dm.NewDocument();
        // The tax number is the one SetUp gives store S02; the two have to be changed together.
        db::exec(stk, "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02', S_GST_NO = 'M-0023456-7',"
                      " S_REMARK = 'Weekly replenishment' WHERE S_ID = ?",
                 {id});
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i) {
            const QString code = QString("10000%1").arg(i);
            const double qty = i * 2, cost = 1.25 * i, price = 2.9 * i;
            // Tax is 6 percent rounded to cents: total * 6 is the tax in cents, and dividing by
            // 100 brings it back. For i = 1: 2 * 2.90 = 5.80, 34.8 rounds to 35, so the tax is
            // 0.35 and S_GST_PRICE 6.15.
            const double total = qty * price, tax = std::round(total * 6) / 100;
            // Only the second line gets a remark, so the picture shows lines with and without one.
            documents::LineInput in{code, "1", code + "-1", "955" + code + "0", qty, cost, price,
                                    i == 2 ? "01/12/2026 - 31/12/2026 (Default 6.20)" : QString(), {}};
            // Columns that LineInput has no member for go in by name. SR, S and 6 repeat tax S001
            // from SetUp, and the tax amount is worked out here, so a new rate means changing the
            // formula above too.
            in.values = {{"S_AVGCOST", 1.2 * i},    {"S_COSTTOTAL", qty * cost}, {"S_TOTAL", total},
                         {"S_DEFAULT_PRICE", price}, {"S_GST_CODE_O", "SR"},       {"S_GST_TYPE_O", "S"},
                         {"S_GST_PCN_O", 6},         {"S_GST_AMT_O", total},       {"S_GST_TAX_O", tax},
                         {"S_GST_PRICE", total + tax}};
            lines.push_back(in);
        }
        dm.AddLines(id, "H", lines);
        // Run after AddLines, because the sums are taken from the lines already stored.
        movements::UpdateTransferTotals(stk, id);
        return id;
    }
};

} // namespace

TEST_F(Shots, TransferWindowAndItsTools)
{
    // The form takes ownership of the data module; dm below is only a reference and is good as
    // long as f lives.
    TfrmMovement f(std::make_unique<TdmMovement>("O", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK")));
    TdmMovement &dm = f.dmMovement();
    // A first transfer whose number is not kept: it gives the list a second entry, while the
    // pictures show the one made next.
    heldTransfer(dm);
    const QString id = heldTransfer(dm);
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    // Done after the Hold list is chosen, so that the choice of list cannot move the header off
    // this transfer.
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    testsupport::saveWindowPicture(&f, Folder + "/TransferOut.png");
    // the tax columns, at the grid's right end
    f.wwDBGrid2->horizontalScrollBar()->setValue(f.wwDBGrid2->horizontalScrollBar()->maximum());
    testsupport::saveWindowPicture(&f, Folder + "/TransferOut_Taxes.png");
    // Back to the left end, or the following pictures would start at the tax columns.
    f.wwDBGrid2->horizontalScrollBar()->setValue(0);
    f.ListViewing1->trigger();
    testsupport::saveWindowPicture(&f, Folder + "/TransferOut_List.png");
    f.ListViewing1->trigger();

    // the destination list, as the box drops it down
    auto *box = f.findChild<TLookupComboDg *>("wwDBLookupCombo16");
    // The hook has to be set before DropDown. The zero timer lets the dialog come up first and
    // fires from its event loop; reject then closes it so that the test can go on. With w as
    // context, the timer is dropped if the dialog goes first.
    box->OnInitDialog = [](TfrmLookupDlg &w) {
        QTimer::singleShot(0, &w, [&w] {
            testsupport::saveDialogPicture(&w, Folder + "/TransferOut_Destination.png");
            w.reject();
        });
    };
    box->DropDown();
    // Cleared so that a later opening of the box is not photographed and rejected as well.
    box->OnInitDialog = nullptr;

    // the Tools menu and the line grid's pop-up menu with the transfer's commands
    f.Tools1->popup(QPoint(300, 200));
    // popup returns at once, unlike exec, so the menu is still open here and has to be hidden by
    // hand afterwards.
    testsupport::saveDialogPicture(f.Tools1, Folder + "/TransferOut_ToolsMenu.png");
    f.Tools1->hide();
    f.ppmCopyPaste->popup(QPoint(300, 200));
    testsupport::saveDialogPicture(f.ppmCopyPaste, Folder + "/TransferOut_PopupMenu.png");
    f.ppmCopyPaste->hide();

    // the output tax box of a line, dropped down
    auto *model = f.wwDBGrid2->model();
    // The column is looked up by its caption, as its position depends on the grid's layout.
    // Without such a column, neither tax picture is made.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "VAT/GST") {
            f.wwDBGrid2->horizontalScrollBar()->setValue(f.wwDBGrid2->horizontalScrollBar()->maximum());
            // Row 1 counts from zero: the second line, item 100002.
            f.wwDBGrid2->setCurrentIndex(model->index(1, c));
            f.wwDBGrid2->edit(model->index(1, c));
            testsupport::settleEvents();
            // The combo box is the cell's editor and exists only while the cell is edited, so it
            // is looked for after edit and the settled events.
            if (auto *box = f.wwDBGrid2->findChild<QComboBox *>("wwDBLookupComboTaxO")) {
                box->showPopup();
                testsupport::settleEvents();
                // The dropped-down list is a top-level window of its own, so a picture of the
                // combo box or the form would not contain it.
                testsupport::saveDialogPicture(box->view()->window(), Folder + "/TransferOut_TaxBox.png");
                box->hidePopup();
            }
            // Taken with the list closed but the cell still in edit.
            testsupport::saveWindowPicture(&f, Folder + "/TransferOut_TaxEdit.png");
        }

    // the workbook reader "Excel In" opens
    TdlgExcelDoc reader(dm.app(), &f);
    testsupport::saveDialogPicture(&reader, Folder + "/TransferOut_ExcelIn.png");
}
