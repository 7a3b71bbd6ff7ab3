// Pictures of the delivery's print dialogs over the main window on a 1366 x
// 768 screen: the document print dialog on a delivery, on a return, opened
// for "DirectPrint To PDF", and the serial-number dialog with "S/N
// Tracking" ticked; and first pages of the six default layouts as PNG. The
// built-in layouts are also saved under their template names (the shipped
// templates in reports/Form are these files). Not part of the test suite;
// everything goes to $SHOTS_FOLDER, else /tmp/shots/62a.
#include "sales/SalesKinds.h"
#include "sales/dlg_DeliveryPrint.h"
#include "sales/dm_Sales.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/sales/SalesFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

using namespace sales;

namespace {

// Saves the built-in layouts as template files, then seeds a shop and makes one delivery and one
// return with serial numbers. The print dialogs are opened on those two documents, and each
// default layout is rendered from them to a PDF and a page image. All output goes below one
// folder, which is worked out once at the start. The template folder is filled before the FORM
// setting is pointed at it, and the documents exist before a dialog or layout asks for them.
QString folder()
{
    QString f = qEnvironmentVariable("SHOTS_FOLDER");
    // An unset variable and one set to nothing both read as empty, so both lead to the default
    // folder.
    if (f.isEmpty())
        f = QStringLiteral("/tmp/shots/62a");
    // Missing parent folders are created too, and a folder left from an earlier run is accepted.
    QDir().mkpath(f);
    return f;
}

} // namespace

class DeliveryPrintShots : public ProgramTest {};

TEST_F(DeliveryPrintShots, PrintDialogsAndLayouts)
{
    const QString Folder = folder();
    // the built-in layouts under their template names
    QDir().mkpath(Folder + "/Form");
    // The document pass saves three layouts and the serial pass six, because only the serial
    // description's tracking names are used: nine saves in all.
    for (bool serial : {false, true}) {
        const DeliveryPrintDescription &d = serial ? SerialPrintDescription() : DocumentPrintDescription();
        for (int type = 0; type < 3; ++type) {
            // The same template name goes to the layout builder and into the file name, so the two
            // must be changed together.
            report::saveTemplate(DeliveryPrintLayout(serial, type, d.templates[size_t(type)]),
                                 Folder + "/Form/" + d.templates[size_t(type)] + ".rtm");
            if (serial)
                report::saveTemplate(DeliveryPrintLayout(serial, type, d.trackingTemplates[size_t(type)]),
                                     Folder + "/Form/" + d.trackingTemplates[size_t(type)] + ".rtm");
        }
    }
    DEFAULT_STORE = "S01";
    QTY_PICTURE = "#,##0.00";
    AMT_PICTURE = "#,##0.00";
    // The column count and length given here match the 4 and 20 passed to the print data further
    // down; keep them in step.
    SN_COLUMN = "4";
    SN_LENGTH = "20";
    FORM = Folder + "/Form";
    RegisterSalesKinds();
    db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ADDR1, M_ADDR2, M_TEL, M_DEFAULTPRICE, M_DEFAULT,"
                  " M_SALES_UPDATE, M_DOCUMENT_UPDATE, M_ORDER, M_DELIVERY) VALUES ('S01', 'Harbour Wholesale',"
                  " '12 Pier Road', 'Port Town', '555-0101', 'P1', 'T', 'F', '', 'SO', 'DO')");
    // The shipping name, address and contact differ from the main ones, so a picture shows which
    // set a layout printed.
    db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_ADDR1, M_ADDR2, M_TEL, M_PTC, M_SHIPDESC, M_SHIP1,"
                  " M_SHIPPTC, M_PRICELEVEL, M_TERMS) VALUES ('C1', 'Harbour Cafe', '4 Quay Side', 'Port Town',"
                  " '555-0199', 'Ann Lee', 'Harbour Cafe Store', '6 Dock Lane', 'Ben Ong', 'P1', '30D')");
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                  " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    const char *names[] = {"Espresso Machine", "Grinder 64mm", "Milk Jug 600ml"};
    const char *packs[] = {"UNIT", "UNIT", "PCS"};
    // Items count upwards in cost and downwards in price: for i = 2, P3 costs 252 and sells at 499
    // - 240 = 259, packed in PCS. Their output tax refers to the symbol SR of the tax row above,
    // not to its code SRO.
    for (int i = 0; i < 3; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_STOCKPACK, M_COLOR, M_SIZE)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0,"
                 " 'SR', 'O', 'S', ?, 'BLK', 'STD')",
                 {code, code + "-00", names[i], "95500" + QString::number(i + 1), 250.0 + i, 250.0 + i, packs[i]});
        db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                      " M_QTY, M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 499.0 - 120 * i, code + "-00"});
    }
    window->UserCode = "U1";
    window->UserGroup = "G1";

    TdmDelivery dm(sys, app, stk);
    FakeSalesForm form;
    // The module is handed the address of a local, so the form has to stay in scope while
    // documents are made.
    dm.Form = &form;
    // Makes one document with a line for each quantity and returns its id. The mode is set before
    // the document is created, since the same call makes both deliveries and returns. The mode and
    // the current id stay as the last call left them, so after both calls the module stands on the
    // return.
    const auto newDelivery = [&](const QString &sub, const std::vector<double> &quantities) {
        dm.SubDocumentMode = sub;
        const QString id = dm.NewSalesDocument();
        db::exec(stk, "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_TERMS = '30D', S_REMARK = 'Deliver before noon',"
                      " S_MEMO = 'Fragile: keep upright' WHERE S_ID = ?",
                 {id});
        for (size_t i = 0; i < quantities.size(); ++i) {
            // The sequence number returned for the new line is needed twice: to change its
            // quantity and to tie its serial numbers to it.
            const int seq = dm.AddItem(id, "H", QString("P%1").arg(i % 3 + 1));
            dm.ChangeLine(id, "H", seq, LineField::Qty, quantities[i]);
            // One serial number is stored per whole unit, except for P3, which gets none.
            // Quantities 9, 2 and 12 give SN1-0001 to SN1-0009, then SN2-0001 and SN2-0002, and
            // nothing for the third line. The return's quantities 2 and 1 repeat numbers that the
            // delivery already has.
            for (int n = 1; n <= int(quantities[i]) && i % 3 != 2; ++n)
                db::exec(stk, "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                         {id, seq, QString("P%1-00").arg(i % 3 + 1),
                          QString("SN%1-%2").arg(i + 1).arg(n, 4, 10, QChar('0'))});
        }
        dm.CurrentId = id;
        return id;
    };
    const QString id = newDelivery("", {9, 2, 12});
    const QString ret = newDelivery("DR", {2, 1});

    {
        TdlgDeliveryInvoiceN dlg(dm, id, "/tmp/pdf");
        testsupport::saveDialogOverMainWindow(*window, &dlg, Folder + "/DeliveryInvoiceN_Delivery.png");
    }
    {
        TdlgDeliveryInvoiceN dlg(dm, ret, "/tmp/pdf");
        testsupport::saveDialogOverMainWindow(*window, &dlg, Folder + "/DeliveryInvoiceN_Return.png");
    }
    {
        TdlgDeliveryInvoiceN dlg(dm, id, "/tmp/pdf");
        // The dialog is built in the usual way and switched to PDF only before the picture is
        // taken.
        dlg.DirectPdfOnly();
        testsupport::saveDialogOverMainWindow(*window, &dlg, Folder + "/DeliveryInvoiceN_DirectPdf.png");
    }
    {
        // This setting is global, so it is turned on before the serial dialog is built and cleared
        // again once the picture is saved; the layouts below are rendered without it.
        SERIAL_NUMBER = "T";
        TdlgDeliveryInvoice dlg(dm, id, "/tmp/pdf");
        dlg.cbTracking->setChecked(true);
        // Ticking the box from code does not emit clicked, so the click handler is called by hand
        // to bring the dialog up to date.
        dlg.cbTrackingClick();
        dlg.RadioButton1Click(DeliveryInvoiceType);
        testsupport::saveDialogOverMainWindow(*window, &dlg, Folder + "/DeliveryInvoice_Tracking.png");
        SERIAL_NUMBER.clear();
    }

    // first pages of the six layouts
    for (bool serial : {false, true})
        for (int type = 0; type < 3; ++type) {
            // The return layout is fed the return and the other two types the delivery, in both
            // the document and the serial pass.
            const QString doc = type == DeliveryReturnType ? ret : id;
            // Each layout gets fresh data, loaded before its report is built. It is declared ahead
            // of the report and so outlives it, which matters because the handlers are given this
            // same object.
            DeliveryPrintData data(sys, app, stk, serial, 4, 20);
            data.Load(doc, false);
            auto report = documents::MakeDocumentReport(DeliveryPrintLayout(serial, type), data, "Delivery",
                                                        DeliveryDisplayFormats());
            // The handlers have to be attached before rendering, or the PDF would be made without
            // them.
            AttachDeliveryPrintHandlers(serial, type, *report, data);
            const QString name = Folder + "/Layout_" + (serial ? "Serial" : "Document") + QString::number(type);
            report->renderPdf(name + ".pdf");
            // The converter reads the PDF just written, so the order is fixed. Both page limits
            // are 1, so longer documents still give a single image, and the tool adds the page
            // number and extension to the name itself.
            reporttest::run("pdftoppm", {"-r", "70", "-png", "-f", "1", "-l", "1", name + ".pdf", name});
        }
    window->hide();
    testsupport::settleEvents();
}
