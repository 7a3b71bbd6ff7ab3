// Pictures of the quotation and sales-order windows (Hold folder, tax,
// cost and profit columns shown) inside the main window beside the
// navigation bar on a 1366 x 768 screen, as opened and maximised, with the
// item box open on a line being entered, and their print dialogs over the
// main window; for a person to look at. Not part of the test suite; the
// pictures go to $SHOTS_FOLDER, else /tmp/shots/49.
#include "sales/SalesKinds.h"
#include "sales/dlg_SalesDocPrint.h"
#include "sales/frm_SalesDocument.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

using namespace sales;

namespace {

QString folder()
{
    QString f = qEnvironmentVariable("SHOTS_FOLDER");
    if (f.isEmpty())
        f = QStringLiteral("/tmp/shots/49");
    QDir().mkpath(f);
    return f;
}

} // namespace

class SalesShots : public ProgramTest {};

TEST_F(SalesShots, QuotationAndSalesOrderWindows)
{
    const QString Folder = folder();
    // the built-in layouts as the shipped templates
    report::saveTemplate(QuotationLayout(), Folder + "/Quotation.rtm");
    report::saveTemplate(SalesOrderLayout(), Folder + "/Sales Order.rtm");
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    RAT_PICTURE = "0.00";
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    ini::IniFile setup(env.path("Setup.ini"));
    setup.writeString("GENERAL", "SHOW_GST_ALL", "T");
    for (const char *key : {"SHOW_UNIT_COST_QUOTATION", "SHOW_UNIT_COST_SALES_ORDER", "PROFIT_QUOTATION",
                            "PROFIT_SALES_ORDER"})
        setup.writeString("GENERAL", key, "1");
    RegisterSalesKinds();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_TERMS) VALUES"
                               " ('C1', 'Harbour Cafe', 'P1', '30D')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                               " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Green Tea 100s"};
    const char *packs[] = {"BAG", "BTL", "PKT", "PKT", "BOX"};
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_STOCKPACK)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0,"
                 " 'SR', 'O', 'S', ?)",
                 {code, code + "-00", names[i], "95500" + QString::number(i + 1), 2.5 + i, 2.5 + i, packs[i]});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                                   " M_QTY, M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 4.9 + 2 * i, code + "-00"});
    }
    // a user in session: the main window asks nobody to log in
    window->UserCode = "U1";
    window->UserGroup = "G1";
    struct Shot {
        QString letter, name;
    };
    for (const Shot &s : {Shot{"Q", "Quotation_Hold"}, Shot{"S", "SalesOrder_Hold"}}) {
        auto *f = s.letter == "Q" ? static_cast<TfrmSalesDocument *>(new TfrmQuotation) : new TfrmSalesOrder;
        TdmSalesDocument &dm = f->module();
        const QString id = dm.NewSalesDocument();
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_TERMS = '30D' WHERE S_ID = ?", {id});
        for (int i = 0; i < 5; ++i) {
            const int seq = dm.AddItem(id, "H", QString("P%1").arg(i + 1));
            dm.ChangeLine(id, "H", seq, LineField::Qty, 3 * (i + 1));
        }
        dm.ChangeLine(id, "H", 2, LineField::Discount, 1.5);
        f->lvStockMainOL->setCurrentRow(1);   // Hold
        f->lvStockMainOLSelectItem(1);
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        testsupport::shootInMainWindow(*window, *window->mdi(), f, Folder + "/" + s.name);

        // a line being entered: the code typed into the item box
        f->ApplyLineGridEditability();
        f->wwDBNavigator33->BtnClick(TDBNavigator::Insert);
        testsupport::settleEvents();
        if (auto *box = f->wwDBGrid2->findChild<TLookupComboDg *>("LookupComboDg1"))
            box->edit()->setText("P");
        testsupport::saveAsShown(window.get(), Folder + "/" + s.name + "_ItemBox.png");
        dm.tblSLedger().cancel();
        {
            // its print dialog, as the print button opens it
            std::unique_ptr<TdlgSalesDocPrint> print;
            if (s.letter == "S")
                print = std::make_unique<TdlgSalesOrderDoc>(dm, id, "/tmp/pdf");
            else
                print = std::make_unique<TdlgQuotationDoc>(dm, id, "/tmp/pdf");
            testsupport::saveDialogOverMainWindow(*window, print.get(),
                                                  Folder + "/" + s.letter + "_PrintDialog_OverMainWindow.png");
        }
        f->close();
        window->hide();
        testsupport::settleEvents();
    }
}
