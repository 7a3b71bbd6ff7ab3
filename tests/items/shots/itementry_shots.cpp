// Pictures of the small item windows (extra barcodes and ALU codes, More
// Setting, shelf catalogue, new code) and the item window's Information and
// Incoming PO pages, for a person to look at; written to /tmp/shots/18b. Not
// part of the test suite (it checks nothing).
#include "../ItemCatalogue.h"
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/dlg_MoreSetting.h"
#include "items/dlg_NewStock.h"
#include "items/dlg_StockBarcode.h"
#include "items/frm_Shelf.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

namespace {

const QString Folder = "/tmp/shots/18b";

// Uses show() and not a modal exec(), which would wait for a person to close the window and hold
// up the test.
void shoot(QWidget *w, const QString &name)
{
    w->show();
    testsupport::saveAsShown(w, Folder + "/" + name + ".png");
}

// Adds nothing to ItemTest; it gives the pictures their own suite name. The unnamed namespace
// keeps the class apart from the Shots classes in the neighbouring files.
class Shots : public ItemTest {};

} // namespace

TEST_F(Shots, SmallItemWindows)
{
    // Creates missing parent folders too, and succeeds when the folder is already there.
    QDir().mkpath(Folder);
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "DELMAS"});
    db::exec(env.db("POSSYS"),
             "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S001', 'Kedai Maju Damansara', '1')");
    // Must come before the statements below: they update item I000000 or add rows under its link
    // id I000000-I000000.
    testsupport::FillItemCatalogue(app, stk, 200, DEFAULT_STORE);
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Fresh chicken breast per kg', M_TYPE = 'PW' WHERE M_PLUCODE = 'I000000'");
    // Three codes for one item, so that the barcode window has several rows to list.
    for (const char *code : {"9556789012344", "9556789012351", "20012345"})
        db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('I000000-I000000', ?)",
                 {QString(code)});
    db::exec(app, "INSERT INTO MAS_STOCK_ALU (M_PLULINKID, M_ALU) VALUES ('I000000-I000000', 'CHK-BRST-1KG')");
    db::exec(app, "INSERT INTO MAS_STOCK_WEIGHT (M_PLULINKID, M_STATUS) VALUES ('I000000-I000000', '00054000000000000000')");
    for (const auto &[code, desc] : {std::pair{"A01-1", "Aisle 1 upper shelf"}, std::pair{"A01-2", "Aisle 1 lower shelf"},
                                     std::pair{"CHILL-3", "Chiller 3"}, std::pair{"FRZ-01", "Freezer 1"}})
        db::exec(app, "INSERT INTO MAS_SHELF (M_CODE, M_DESC, M_ODESC) VALUES (?, ?, ?)",
                 {QString(code), QString(desc), QString(desc)});
    // One ledger row for the Incoming PO page, with the whole quantity still due: 24 ordered, 24
    // due, 0 sent.
    db::exec(stk,
             "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_REFNO, S_INVOICENO, S_SUPPLIER, S_DATE, S_PLULINKID, "
             "S_QTY, S_COST, S_DUEQTY, S_SENTQTY, S_STOCKNO) VALUES ('S001-P-0000000012-S001', 1, 'S001', 'P', 'H', '0000000012', "
             "'INV-2024-118', 'SUP001', '2024-05-02', 'I000000-I000000', 24, 3.2, 24, 0, 'ST-77')");
    // Written before open(), so that the item window starts with these settings.
    setup("AUTO_PLUCODE_PREFIX=2\r\nAUTO_PLUCODE_CODE=5", "[POS]\r\nPLU_WITH_WEIGHT=T\r\n");
    TfrmStock &f = open();
    f.resize(1366, 768);
    // The pages are nested: PageControl3 is switched between the two pictures while PageControl1
    // stays on TabSheet2.
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.PageControl3->setCurrentWidget(f.TabSheet6);
    shoot(&f, "ProductMaster-Information");
    f.PageControl3->setCurrentWidget(f.TabSheet8);
    shoot(&f, "ProductMaster-IncomingPO");

    // The dialogs have f as their parent but live on the stack. They are destroyed at the end of
    // the test, which takes them off the parent's list, so f does not delete them a second time.
    TdlgStockBarcode barcode(f.dm(), &f);
    shoot(&barcode, "StockBarcode");
    TdlgStockAlu alu(f.dm(), &f);
    shoot(&alu, "StockAlu");
    TdlgMoreSetting more(f.dm(), "F", "T", &f);
    shoot(&more, "MoreSetting");
    TdlgShelfMain shelf(f.dm(), &f);
    shoot(&shelf, "ShelfMain");
    // The callback does nothing, because the window is photographed and no code is ever accepted.
    TdlgNewStock code(f.dm(), [](const QString &) {}, &f);
    code.edCode->setText("20");
    shoot(&code, "NewStock");
}
