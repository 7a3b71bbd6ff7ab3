/*
 * Prints a delivery as a delivery order, an invoice or a return, through either of two dialogs:
 * the document dialog and the serial-number dialog. DeliveryPrintDialog picks the dialog, whose
 * constructor picks the type from the sub-document; applyType then names the template. The
 * dialog's overrides supply what that template needs: a built-in layout, the data with its
 * computed columns, the page handlers and the number formats. Layout, handlers and formats meet
 * only through element names, so a name changed in one of them must be changed in the others.
 */
#include "dlg_DeliveryPrint.h"
#include "platform/numbers/Numbers.h"

#include "DeliveryFiles.h"
#include "SalesPosting.h"
#include "dm_Sales.h"
#include "frm_Delivery.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentPrintParts.h"
#include "platform/db/Sql.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>

namespace sales {

using report::BandKind;
using report::Element;
using report::ElementKind;

const DeliveryPrintDescription &DocumentPrintDescription()
{
    // The position in the template list is the type: 0 delivery order, 1 invoice, 2 return. The
    // object is built on the first call and kept until the program ends, so the reference returned
    // stays valid. The tracking list is left empty because the document dialog never shows the
    // tracking tick.
    static const DeliveryPrintDescription d{"dlgDeliveryInvoiceN",
                                            "Document *New*",
                                            false,
                                            {"Delivery Order_N", "Delivery Invoice_N", "Delivery Return_N"},
                                            {}};
    return d;
}

const DeliveryPrintDescription &SerialPrintDescription()
{
    // Both lists run in type order and must stay in step: with tracking on, type 1 moves from
    // "Invoice" to "Invoice SN" at the same position.
    static const DeliveryPrintDescription d{"dlgDeliveryInvoice",
                                            "Document",
                                            true,
                                            {"Delivery Order", "Invoice", "Delivery Return"},
                                            {"Delivery Order SN", "Invoice SN", "Delivery Return SN"}};
    return d;
}

QString DeliveryTypeCaption(int type, bool tracking)
{
    static const QString captions[] = {QStringLiteral("Delivery Order"), QStringLiteral("Invoice"),
                                       QStringLiteral("Delivery Return")};
    // The clamp keeps the index inside the three captions: -1 gives "Delivery Order" and 7 gives
    // "Delivery Return". With tracking, type 1 reads "Invoice With Serial Number".
    const QString &caption = captions[std::clamp(type, 0, 2)];
    return tracking ? caption + " With Serial Number" : caption;
}

QString DeliveryTypePdfFolder(int type)
{
    // The delivery order has no case of its own; it shares the default with values outside the
    // three types.
    switch (type) {
    case DeliveryInvoiceType: return QStringLiteral("Invoice");
    case DeliveryReturnType: return QStringLiteral("DeliveryReturn");
    default: return QStringLiteral("Delivery");
    }
}

QString DeliveryPdfName(const QString &invoiceNo, const QString &storeFrom, const QString &refNo,
                        const QString &customer)
{
    // Each code goes through FileNameCode on its own, before the hyphens are put in. If that
    // leaves the codes as they are, store 01, reference 000123 and customer C9 give
    // "01-D-000123-C9", and invoice number INV7 makes it "INV7-01-D-000123-C9". A blank invoice
    // number leaves out its hyphen too.
    const QString base = FileNameCode(storeFrom.trimmed()) + "-D-" + FileNameCode(refNo.trimmed()) + "-" +
                         FileNameCode(customer.trimmed());
    const QString invoice = invoiceNo.trimmed();
    return invoice.isEmpty() ? base : FileNameCode(invoice) + "-" + base;
}

// ---- layouts ---------------------------------------------------------------------------

namespace {

// One printed row of the tax summary: its caption, the header field it shows and the name of the
// element. The layout and DeliveryDisplayFormats both walk the same table, so a row added there is
// placed and formatted as an amount without further changes. The fields must be among those
// HeaderSql returns.
struct TaxRow {
    const char *caption, *field, *element;
};
// The tax summary of the invoices: the four groups' amounts, their sum, the tax and both together.
const TaxRow TaxRows[] = {
    {"Standard-Rated : ", "S_GST_AMT_S_O", "ppDBStandardRated"},
    {"Zero-Rated : ", "S_GST_AMT_Z_O", "ppDBZeroRated"},
    {"Exempted : ", "S_GST_AMT_E_O", "ppDBExempted"},
    {"Out-of-Scope : ", "S_GST_AMT_O_O", "ppDBOutOfScope"},
    {"Sub-Total : ", "S_GST_AMT_O", "ppDBGSTSubTotal"},
    {"GST Amt : ", "S_GST_TAX_O", "ppDBGSTAmt"},
    {"Total : ", "GST_TOTAL", "ppDBGSTTotal"},
};

// The names of the "continued" label and its box. The layout creates the elements under them and
// AttachDeliveryPrintHandlers shows or hides them by the same names.
const QString ContinueMark = QStringLiteral("ppLblContinue");
const QString ContinueShape = QStringLiteral("ppShapeContinue");

// The serial memo and its caption of a dialog's type (empty: none).
struct SerialParts {
    QString memo, label;
};
SerialParts serialParts(bool serialDialog, int type)
{
    // In the document dialog the delivery order alone carries serials, and without a caption. The
    // layout and the handlers both ask here, so that the handler looks for the memo the layout has
    // created; an empty memo name tells both to leave serials out.
    if (!serialDialog)
        return type == DeliveryOrderType ? SerialParts{"ppMemoSN", ""} : SerialParts{};
    switch (type) {
    case DeliveryOrderType: return {"ppMemoSNO", "ppLblSNO"};
    case DeliveryInvoiceType: return {"ppMemoSNI", ""};
    default: return {"ppMemoSNR", "ppLblSNR"};
    }
}

// A titled address block from x: the caption, then the name and address
// rows, then captioned rows; the y below it.
double addressBlock(report::Band &head, documents::LayoutBuilder &b, double x, double y, const QString &caption,
                    const std::vector<std::pair<QString, QString>> &rows,
                    const std::vector<std::tuple<QString, QString, QString>> &captioned)
{
    // The block is 54 wide; a captioned row gives 17 to the caption and the other 37 to the value.
    // A block with four rows and three captioned ones moves y down by eight lines, the title
    // included, and the caller uses the y returned to find the lowest point of the header.
    const double line = documents::LayoutBuilder::Line, w = 54;
    b.label(head, x, y, w, caption, true);
    y += line;
    for (const auto &[dataset, field] : rows) {
        b.field(head, x, y, w, dataset, field);
        y += line;
    }
    for (const auto &[cap, dataset, field] : captioned) {
        b.label(head, x, y, 17, cap);
        b.field(head, x + 17, y, w - 17, dataset, field);
        y += line;
    }
    return y;
}

// Builds the template of one dialog and type. The type must already be 0 to 2, since it indexes
// the template names; DeliveryPrintLayout clamps it. Bands are appended in the order header,
// lines, summary, footer, and the steps after AddSummary and AddPageFooter take the last band of
// the template as the one just added, so this order must hold.
report::Template layout(bool serialDialog, int type)
{
    const bool order = type == DeliveryOrderType, ret = type == DeliveryReturnType;
    const DeliveryPrintDescription &d = serialDialog ? SerialPrintDescription() : DocumentPrintDescription();
    report::Template tpl;
    tpl.name = d.templates[size_t(type)];
    tpl.page.paper = report::Paper::Letter;
    documents::LayoutBuilder b(documents::LayoutBuilder::Naming::CountUnnamed);
    const double width = tpl.pageWidth(), line = documents::LayoutBuilder::Line;

    report::Band head;
    head.kind = BandKind::PageHeader;
    // The conditions are read from the left: the order first, then the return of the serial
    // dialog. What remains, including the return of the document dialog, is titled as a tax
    // invoice.
    const QString title = order ? "D E L I V E R Y   O R D E R"
                          : ret && serialDialog ? "D E L I V E R Y   R E T U R N"
                                                : "T A X  I N V O I C E";
    documents::AddDocumentTitle(head, b, width, title);
    double y = documents::AddStoreLetterhead(head, b, "DBStore", documents::DocumentBlock::Top) + 2;

    // the customer billed (credited) and where the goods go (come from)
    const double cy = addressBlock(head, b, 0, y, serialDialog && ret ? "[ CREDIT NOTE TO ]" : "[ INVOICE TO ]",
                                   {{"", "S_CUSTOMER"}, {"DBCustomer", "M_DESC"}, {"DBCustomer", "M_ADDR1"},
                                    {"DBCustomer", "M_ADDR2"}, {"DBCustomer", "M_ADDR3"}},
                                   {{"TEL :", "DBCustomer", "M_TEL"},
                                    {"FAX :", "DBCustomer", "M_FAX"},
                                    {"CONTACT :", "DBCustomer", "M_PTC"}});
    double sy;
    // The two dialogs take the delivery address from different places: the serial dialog from the
    // S_SHIP fields stored on the document, the document dialog from the M_SHIP fields of the
    // customer record. An address changed on the document alone therefore shows in the serial
    // dialog's layouts and not in the other's.
    if (serialDialog)
        sy = addressBlock(head, b, 58, y, ret ? "[ RETURN FROM ]" : "[ SHIP TO ]",
                          {{"", "S_SHIPDESC"}, {"", "S_SHIP1"}, {"", "S_SHIP2"}, {"", "S_SHIP3"}},
                          {{"TEL :", "", "S_SHIPTEL"}, {"FAX :", "", "S_SHIPFAX"}, {"CONTACT :", "", "S_SHIPPTC"}});
    else
        sy = addressBlock(head, b, 58, y, "[ SHIP TO ]",
                          {{"DBCustomer", "M_SHIPDESC"}, {"DBCustomer", "M_SHIP1"}, {"DBCustomer", "M_SHIP2"},
                           {"DBCustomer", "M_SHIP3"}},
                          {{"TEL :", "DBCustomer", "M_SHIPTEL"},
                           {"FAX :", "DBCustomer", "M_SHIPFAX"},
                           {"PTC : ", "DBCustomer", "M_SHIPPTC"}});

    // the document's block on the right
    documents::DocumentBlock block(head, b, width);
    const double rx = documents::DocumentBlock::X, capW = documents::DocumentBlock::CaptionWidth;
    block.row("DATE :", "S_DATE", "dd/mm/yyyy");
    block.reference("DBStore", "M_DELIVERY");
    if (!order)
        block.row("INVOICE NO :", "S_INVOICENO");
    block.page();
    block.row("SALES PERSON", "S_SALESPERSON");
    block.row("TERMS", "S_TERMS");
    // This row is placed by hand because its value is made of three fields: 8 for the store's
    // order code, 20 for the reference and the rest of the value width for the date. Nothing here
    // moves the block's own position, so skipRow must follow or the next row would print over it.
    // The four elements are named so that a handler can hide them together.
    if (!(serialDialog && ret)) {
        const double valW = block.valueWidth(), ry = block.y();
        b.label(head, rx, ry, capW, "SALES ORDER", true, "ppLblSalesOrder");
        b.field(head, rx + capW, ry, 8, "DBStore", "M_ORDER", "ppDBText30");
        b.field(head, rx + capW + 8, ry, 20, "", "S_REFNO_CALL", "ppDBText20");
        b.field(head, rx + capW + 28, ry, valW - 28, "", "SalesOrderDate", "ppDBText41").format = "dd/mm/yyyy";
        block.skipRow();
    }
    // The invoice of the serial dialog also names the delivery it bills, with the document's own
    // reference and date, laid out in the same 8, 20 and remaining widths as the sales order row.
    if (serialDialog && type == DeliveryInvoiceType) {
        const double valW = block.valueWidth(), ry = block.y();
        b.label(head, rx, ry, capW, "DELIVERY ORDER", true);
        b.field(head, rx + capW, ry, 8, "DBStore", "M_DELIVERY");
        b.field(head, rx + capW + 8, ry, 20, "", "S_REFNO");
        b.field(head, rx + capW + 28, ry, valW - 28, "", "S_DATE").format = "dd/mm/yyyy";
        block.skipRow();
        block.row("INCL TAX :", "S_INCL_GST");
        block.row("[ GST NO ]", "S_GST_NO");
    }
    block.printDate();
    block.statusAndKey();
    // The header closes below the lowest of its three parts: the billing address, the shipping
    // address and the document block. If they end at 60, 56 and 72, it closes at 73.
    documents::CloseDocumentHeader(head, b, width, std::max({cy, sy, block.y()}) + 1);
    // The band is copied into the template here, so anything added to head afterwards would not be
    // printed.
    tpl.bands.push_back(head);

    // ---- the lines ----
    std::vector<documents::LineColumn> columns;
    // The column sets differ by data as well as by width. The document dialog reads PluDesc,
    // PluAttr, PluSize, PluUom and Price_ExclGST, which AddLineValues computes for each line; the
    // serial dialog reads Description, Color, Size, StockPack and the stored S_TOTAL. The delivery
    // order shows no prices in either dialog.
    if (!serialDialog && order)
        columns = {{"NO", "LINE_NO", "ppVariable1", 8},
                   {"SKU CODE", "S_PLUCODE", "ppDBPlu", 26},
                   {"DESCRIPTION", "PluDesc", "ppDBDesc", 54},
                   {"ATTR", "PluAttr", "ppDBAttr", 14},
                   {"SIZE", "PluSize", "ppDBSize", 12},
                   {"QUANTITY", "S_QTY", "ppDBQty", 18, true},
                   {"UNIT", "PluUom", "ppDBUom", 12},
                   {"BARCODE", "S_BARCODE", "ppDBBarcode", 30},
                   {"", "S_PLULINKID", "ppDBTextPlu", 20, false, false}};
    else if (!serialDialog)
        columns = {{"NO", "LINE_NO", "ppVariable1", 8},
                   {"SKU CODE", "S_PLUCODE", "ppDBPlu", 20},
                   {"DESCRIPTION", "PluDesc", "ppDBDesc", 30},
                   {"ATTR", "PluAttr", "ppDBAttr", 10},
                   {"SIZE", "PluSize", "ppDBSize", 8},
                   {"QTY", "S_QTY", "ppDBQty", 12, true},
                   {"UNIT", "PluUom", "ppDBUom", 10},
                   {"S.PRICE", "S_PRICE", "ppDBPrice", 15, true},
                   {"DISC", "S_DISCOUNT", "ppDBDisc", 12, true},
                   {"TOTAL", "Price_ExclGST", "ppDBTotal", 16, true},
                   {"TAX", "S_GST_TAX_O", "ppDBTaxAmt", 12, true},
                   {"TOTAL INCL.TAX", "S_GST_PRICE", "ppDBTaxPrice", 24, true}};
    else if (order)
        columns = {{"NO", "LINE_NO", "ppVariable1", 9},
                   {"PLU CODE", "S_PLUCODE", "ppDBPlu", 28},
                   {"DESCRIPTION", "Description", "ppDBDesc", 70},
                   {"ATTR", "Color", "ppDBAttr", 16},
                   {"SIZE", "Size", "ppDBSize", 14},
                   {"QUANTITY", "S_QTY", "ppDBQty", 20, true},
                   {"UOM", "StockPack", "ppDBUom", 14}};
    else if (type == DeliveryInvoiceType)
        columns = {{"NO", "LINE_NO", "ppVariable1", 8},
                   {"SKU CODE", "S_PLUCODE", "ppDBPlu", 22},
                   {"DESCRIPTION", "Description", "ppDBDesc", 42},
                   {"ATTR", "Color", "ppDBAttr", 12, false, false},
                   {"SIZE", "Size", "ppDBSize", 12, false, false},
                   {"QTY", "S_QTY", "ppDBQty", 12, true},
                   {"UOM", "StockPack", "ppDBUom", 10},
                   {"S.PRICE", "S_PRICE", "ppDBPrice", 16, true},
                   {"DISC", "S_DISCOUNT", "ppDBDisc", 12, true},
                   {"TOTAL", "S_TOTAL", "ppDBTotal", 16, true},
                   {"TAX", "S_GST_CODE_O", "ppDBTaxCode", 8},
                   {"", "S_GST_TAX_O", "ppDBTaxAmt", 10, true},
                   {"INCL TAX", "S_GST_PRICE", "ppDBTaxPrice", 16, true}};
    else
        columns = {{"NO", "LINE_NO", "ppVariable1", 9},
                   {"PLU CODE", "S_PLUCODE", "ppDBPlu", 26},
                   {"DESCRIPTION", "Description", "ppDBDesc", 52},
                   {"ATTR", "Color", "ppDBAttr", 12, false, false},
                   {"SIZE", "Size", "ppDBSize", 12, false, false},
                   {"QUANTITY", "S_QTY", "ppDBQty", 18, true},
                   {"UOM", "StockPack", "ppDBUom", 12},
                   {"UNIT PRICE", "S_PRICE", "ppDBPrice", 20, true},
                   {"DISCOUNT", "S_DISCOUNT", "ppDBDisc", 18, true},
                   {"TOTAL", "S_TOTAL", "ppDBTotal", 20, true}};
    // The reference points at a band inside the template, so the serial elements are added to it
    // now, before the summary and the footer are appended and could move it.
    report::Band &detail = documents::AddLines(tpl, b, columns, "ppLine2", "ppSubReport1");
    const SerialParts sn = serialParts(serialDialog, type);
    if (!sn.memo.isEmpty()) {
        // under the line: hidden until a line has serials, then as high as their rows
        if (!sn.label.isEmpty()) {
            // The caption covers 9 to 20 across and the memo begins at 20, so the two sit side by
            // side without overlapping.
            Element &label = b.label(detail, 9, 5, 11, "SN : ", true, sn.label);
            label.visible = false;
        }
        // The memo starts with no height and hidden; the serial handler opens it for a line that
        // has serials. A fixed-width font keeps the serial numbers of successive rows in line
        // under each other.
        Element &memo = b.add(detail, ElementKind::Memo, 20, 5, width - 20, 0, sn.memo);
        memo.font.family = "Courier New";
        memo.visible = false;
    }

    // ---- summary: the special instruction and the signatures ----
    QStringList signatures;
    if (!serialDialog)
        signatures = order ? QStringList{"PREPARE BY", "CHECKED BY"}
                           : QStringList{"PREPARE BY", "APPROVE BY", "RECEIVED BY"};
    else
        signatures = order ? QStringList{"Company Chop & Signature(s)", "Authorised Signature(s)"}
                           : QStringList{"Authorised Signature(s)"};
    documents::AddSummary(tpl, b, signatures, "ppDBMemo1");
    if (serialDialog && order) {
        // Both labels take the present height of the summary as their top, which puts them under
        // the signatures. The height grows only after both are placed; raised in between, it would
        // set the second label lower than the first.
        report::Band &summary = tpl.bands.back();
        b.label(summary, 0, summary.height, 100, "Received the above in good order and conditions");
        b.label(summary, 120, summary.height, 60, "For & on behalf of");
        summary.height += line + 1;
    }

    // ---- page footer ----
    documents::FooterLayout footer;
    if (!order)
        footer.totals = {{"SUB TOTAL :", "S_TOTAL", "ppDBGTotal", "ppLblGTotal"},
                         {"SUB TOTAL DISCOUNT :", "S_TOTALDISC", "ppDBTDisc", "ppLblTDisc"},
                         {"GRAND TOTAL :", "S_NETTOTAL", "ppDBNTotal", "ppLblNTotal"}};
    // The handlers test the same condition before they look for the mark, so the two must be
    // changed together. The document dialog's delivery order has no mark.
    if (serialDialog || !order)
        footer.continuationName = ContinueMark;
    footer.continuationAtTop = true;
    footer.pageNumber = false;
    documents::AddPageFooter(tpl, b, footer);
    report::Band &foot = tpl.bands.back();
    // The box is 40 wide and the label is moved to 2 with a width of 36, which leaves 2 free on
    // either side. The label is looked up after the box has been added, since adding an element
    // can move those already in the band.
    if (!serialDialog && !order) {
        // the document print dialog's mark: the label in a box
        Element &box = b.add(foot, ElementKind::Rect, 0, 0.5, 40, line + 1, ContinueShape);
        box.lineWidth = 0.3;
        if (Element *mark = tpl.findElement(ContinueMark)) {
            mark->x = 2;
            mark->width = 36;
        }
    }
    // The tax summary belongs to the invoice of both dialogs and to the document dialog's return.
    // Its seven rows start at 7, so with a line height of 4 they end at 35 and the footer is made
    // at least 36 high; a footer that is already higher keeps its height.
    if (type == DeliveryInvoiceType || (!serialDialog && ret)) {
        double ty = 7;
        for (const TaxRow &t : TaxRows) {
            b.label(foot, 0, ty, 30, t.caption, false);
            b.field(foot, 30, ty, 28, "", t.field, t.element).align = report::Align::Right;
            ty += line;
        }
        foot.height = std::max(foot.height, ty + 1);
    }
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

} // namespace

report::Template DeliveryPrintLayout(bool serialDialog, int type, const QString &name)
{
    // The clamp protects the index into the template names. A name passed in replaces the built-in
    // one, so the template can carry the name it was asked for by.
    report::Template tpl = layout(serialDialog, std::clamp(type, 0, 2));
    if (!name.isEmpty())
        tpl.name = name;
    return tpl;
}

// ---- data -------------------------------------------------------------------------------

DeliveryPrintData::DeliveryPrintData(db::Database sys, db::Database app, db::Database stk, bool serialDialog,
                                     int snColumn, int snLength)
    : SalesPrintData(sys, app, stk), m_serialDialog(serialDialog), m_column(snColumn), m_length(snLength)
{
}

QString DeliveryPrintData::HeaderSql() const
{
    // Each amount is wrapped in COALESCE because one null would make its whole sum null. Group
    // amounts of 100, 20, 0 and null with a tax of 7 give 120, 7 and a GST_TOTAL of 127. That
    // total spells out all eight fields again, since a select list cannot refer to its own
    // aliases. The subquery is cut to one row, as it must yield a single value, and gives null
    // when no sales order has the reference.
    return QStringLiteral(
        "SELECT H.*, CAST(COALESCE(H.S_NETTOTAL, 0) - COALESCE(H.S_DEPOSIT, 0) AS NUMERIC(18, 4)) AS NETBALANCE,"
        " (SELECT FIRST 1 O.S_DATE FROM STK_MLEDGER O WHERE O.S_DOCUMENT = 'S' AND O.S_STORE_FROM = H.S_STORE_FROM"
        " AND O.S_REFNO = H.S_REFNO_CALL) AS SALESORDERDATE,"
        " COALESCE(H.S_GST_AMT_S_O, 0) + COALESCE(H.S_GST_AMT_Z_O, 0) + COALESCE(H.S_GST_AMT_E_O, 0)"
        " + COALESCE(H.S_GST_AMT_O_O, 0) AS S_GST_AMT_O,"
        " COALESCE(H.S_GST_TAX_S_O, 0) + COALESCE(H.S_GST_TAX_Z_O, 0) + COALESCE(H.S_GST_TAX_E_O, 0)"
        " + COALESCE(H.S_GST_TAX_O_O, 0) AS S_GST_TAX_O,"
        " COALESCE(H.S_GST_AMT_S_O, 0) + COALESCE(H.S_GST_AMT_Z_O, 0) + COALESCE(H.S_GST_AMT_E_O, 0)"
        " + COALESCE(H.S_GST_AMT_O_O, 0) + COALESCE(H.S_GST_TAX_S_O, 0) + COALESCE(H.S_GST_TAX_Z_O, 0)"
        " + COALESCE(H.S_GST_TAX_E_O, 0) + COALESCE(H.S_GST_TAX_O_O, 0) AS GST_TOTAL"
        " FROM STK_MLEDGER H WHERE H.S_ID = :S_ID");
}

QString DeliveryPrintData::SkuOrder() const
{
    // the window's line query by item code; the serial dialog's line table
    // by code and link code
    return m_serialDialog ? QStringLiteral("S_ID, S_PLUCODE, S_LINKCODE") : QStringLiteral("S_ID, S_PLUCODE, S_SEQNO");
}

namespace {
// The window's printed line values, in the order AddLineValues gives them.
const QStringList PrintedFigures = {"NetUnitPrice", "ItemDisc",   "Percentage", "Price_ExclGST",
                                    "Profit",       "S_RSPTOTAL", "BALANCEWH"};
} // namespace

QStringList DeliveryPrintData::ExtraLineColumns() const
{
    // Twelve columns: four texts, the seven figures and the serial memo. AddLineValues appends its
    // values by position, so a column inserted here needs its value inserted there at the same
    // place.
    return QStringList{"PluDesc", "PluAttr", "PluSize", "PluUom"} + PrintedFigures + QStringList{"SerialMemo"};
}

QMetaType::Type DeliveryPrintData::ExtraLineColumnType(const QString &column) const
{
    // Whatever is not one of the printed figures is text. The comparison is case-sensitive, so the
    // names must be spelled exactly as in the list.
    return PrintedFigures.contains(column) ? QMetaType::Double : QMetaType::QString;
}

// Appends the computed values of one line to the row, one for each name in ExtraLineColumns and in
// that order.
void DeliveryPrintData::AddLineValues(const PrintLine &line, db::Row &out)
{
    // the document's serials are read once, then taken line by line
    if (m_serialsOf != line.id) {
        // The id tells which document both caches belong to. They are replaced together when a
        // line of another document arrives, so serials and balances never come from different
        // documents.
        m_serialsOf = line.id;
        m_lineSerials = DocumentLineSerials(m_stk, line.id);
        // the store's balances of the document's items, once too
        m_itemBalances = DocumentItemBalances(m_stk, HeaderValue("S_STORE_FROM"), line.id);
    }
    // A line that brings no way to read its stored fields counts as zero throughout, instead of
    // calling an empty function.
    const auto stored = [&line](const char *column) { return line.value ? line.value(column).toDouble() : 0.0; };
    PrintedLineInput in;
    in.qty = stored("S_QTY");
    in.total = stored("S_TOTAL");
    in.discount = stored("S_DISCOUNT");
    in.costTotal = stored("S_COSTTOTAL");
    in.gstPercent = stored("S_GST_PCN_O");
    in.defaultPrice = stored("S_DEFAULT_PRICE");
    // An item missing from the balances yields a pair of zeros, so it prints as having no stock
    // and nothing in transit.
    const std::pair<double, double> balance = m_itemBalances.value(line.plulinkid);
    in.balance = balance.first;
    in.transitOut = balance.second;
    in.inclGst = HeaderValue("S_INCL_GST");
    in.gstNo = HeaderValue("S_GST_NO");
    const PrintedLineValues v = DeliveryPrintedLine(in);
    out << line.description << line.color << line.size << line.unit << v.netUnitPrice << v.itemDisc << v.percentage
        << v.priceExclGst << v.profit << v.rspTotal << v.balanceWh
        << documents::SerialMemo(m_lineSerials.value(QString::number(line.seqNo) + "|" + line.plulinkid), m_column,
                                 m_length)
               .printed();
}

void AttachDeliveryPrintHandlers(bool serialDialog, int type, report::Report &report,
                                 documents::DocumentPrintData &data)
{
    const bool order = type == DeliveryOrderType;
    documents::FooterParts footer;
    // The same test as in the layout: the mark is named only where the footer was given one.
    if (serialDialog || !order)
        footer.continuation = ContinueMark;
    // In the serial dialog the totals and their captions are tied to the last page; on earlier
    // pages the "continued" mark stands without them.
    if (serialDialog && !order)
        footer.lastPageOnly = {"ppLblGTotal", "ppDBGTotal", "ppLblTDisc", "ppDBTDisc", "ppLblNTotal", "ppDBNTotal"};
    // the document print dialog's mark is a label in a box: the box goes with it
    if (!serialDialog && !order)
        footer.lastPageOnly.clear();
    documents::AttachFooterHandlers(report, data, footer);
    // Label and box are switched as a pair, so that no empty frame is left behind. On a document
    // of three pages they show on pages 1 and 2 and are gone on page 3.
    if (!serialDialog && !order)
        report.onBeforeBand(BandKind::PageFooter, [](report::Report &r, const report::BandContext &ctx) {
            for (const QString &e : {ContinueMark, ContinueShape})
                r.setVisible(e, !ctx.lastPage());
        });
    const SerialParts sn = serialParts(serialDialog, type);
    // The memo is fed from the SerialMemo column, the last value AddLineValues appends.
    if (!sn.memo.isEmpty())
        documents::AttachSerialMemoHandler(report, data.lines(), {sn.memo, sn.label, "SerialMemo", true, 5});
    if (serialDialog && order) {
        // a delivery raised from no sales order prints no sales-order reference
        const bool noOrder = NoQuotation(data.HeaderValue("S_REFNO_CALL"));
        // The flag is worked out once and captured by value, because the handler runs when the
        // pages are made, after this function has returned. The four names are those the layout
        // gives the sales order row, so the store's order code disappears along with the
        // reference.
        report.onBeforeBand(BandKind::PageHeader, [noOrder](report::Report &r, const report::BandContext &) {
            for (const char *e : {"ppLblSalesOrder", "ppDBText30", "ppDBText20", "ppDBText41"})
                r.setVisible(e, !noOrder);
        });
    }
}

namespace {

documents::PrintDialogMaker dialogOf(bool serialDialog)
{
    // The maker keeps its own copy of the flag and can be called later. It returns null when the
    // document is not a sales document, and DeliveryPrintDialog tests for that before using the
    // dialog.
    return [serialDialog](TdmStkMain &document, const QString &id, const QString &root,
                          QWidget *parent) -> std::unique_ptr<TdlgDocumentPrint> {
        auto *dm = dynamic_cast<TdmSalesDocument *>(&document);
        if (!dm)
            return nullptr;
        if (serialDialog)
            return std::make_unique<TdlgDeliveryInvoice>(*dm, id, root, parent);
        return std::make_unique<TdlgDeliveryInvoiceN>(*dm, id, root, parent);
    };
}

} // namespace

std::function<void(const documents::PrintRequest &)> DeliveryPrintDialog()
{
    return [](const documents::PrintRequest &request) {
        TdmStkMain *dm = request.document;
        if (!dm || dm->CurrentId.isEmpty())
            return;
        // A request for the PDF alone goes to the document dialog even when serial numbers are
        // switched on, since the serial dialog hides its "Print - PDF" button.
        const bool serialDialog = !request.directPdfOnly && SERIAL_NUMBER.trimmed().toUpper() == "T";
        std::unique_ptr<TdlgDocumentPrint> dlg = dialogOf(serialDialog)(
            *dm, dm->CurrentId, documents::PostingSettings::FromProgram().pdfFolder, request.parent);
        if (!dlg)
            return;
        // This has to come before exec, which does not return until the dialog is closed.
        if (request.directPdfOnly)
            dlg->DirectPdfOnly();
        dlg->exec();
    };
}

QString DirectPrintDeliveryToPdf(TdmSalesDocument &dm, const QString &id, const QString &pdfRoot)
{
    return documents::DirectPrintDocumentToPdf(dialogOf(false), dm, id, pdfRoot);
}

// The posting's PDF copy goes through the document print dialog's rules
// (its name and folder, not the posting's id-named file).
bool DeliveryHooks::printPdf(TdmStkMain &document, const QString &id, const QString &)
{
    auto *dm = dynamic_cast<TdmSalesDocument *>(&document);
    if (!dm)
        return false;
    // The posting gets true only when a path comes back; an empty one counts as no PDF.
    return !DirectPrintDeliveryToPdf(*dm, id, documents::PostingSettings::FromProgram().pdfFolder).isEmpty();
}

} // namespace sales

using namespace sales;

TdlgDeliveryPrint::TdlgDeliveryPrint(const DeliveryPrintDescription &description, TdmSalesDocument &dm,
                                     const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, id, pdfRoot, parent), m_description(description), m_delivery(dm)
{
    setObjectName(description.objectName);
    setWindowTitle(description.caption);
    BitBtnDirectPrint->setText("Print - PDF");
    // "Print - PDF" belongs to the document print dialog alone
    if (description.serialDialog)
        BitBtnDirectPrint->hide();

    RadioButton1 = new QRadioButton(DeliveryTypeCaption(DeliveryOrderType, false), rgDocument);
    RadioButton2 = new QRadioButton(DeliveryTypeCaption(DeliveryInvoiceType, false), rgDocument);
    RadioButton3 = new QRadioButton(DeliveryTypeCaption(DeliveryReturnType, false), rgDocument);
    int type = 0;
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton3}) {
        b->setObjectName(QStringLiteral("RadioButton%1").arg(type + 1));
        rgDocument->layout()->addWidget(b);
        // The lambda copies the value type has at this point, so the three buttons report 0, 1 and
        // 2 although the variable goes on counting.
        connect(b, &QRadioButton::clicked, this, [this, type] { RadioButton1Click(type); });
        ++type;
    }

    cbTracking = ui::makeCheckBox(this, "cbTracking", "S/N Tracking");
    if (auto *ticks = findChild<QHBoxLayout *>("layoutTicks"))
        ticks->insertWidget(1, cbTracking);
    cbTracking->setVisible(description.serialDialog && SERIAL_NUMBER.trimmed().toUpper() == "T");
    connect(cbTracking, &QCheckBox::clicked, this, [this] { cbTrackingClick(); });

    // The fallback depends on whether the setting is blank: a blank SN_COLUMN passes 4 and a blank
    // SN_LENGTH passes 20, while a filled one passes 0. Both results go into the print data
    // through MakeData, so they are read before applyType runs at the end.
    m_snColumn = numbers::setting("Register.ini GENERAL SN_COLUMN", SN_COLUMN, SN_COLUMN.trimmed().isEmpty() ? 4 : 0, 0, 100);
    m_snLength = numbers::setting("Register.ini GENERAL SN_LENGTH", SN_LENGTH, SN_LENGTH.trimmed().isEmpty() ? 20 : 0, 0, 1000);

    // a return prints only as a return, a delivery never as one
    m_subDocument = dm.Header(id).subDocument.trimmed().toUpper();
    const bool isReturn = m_subDocument == "DR";
    RadioButton1->setEnabled(!isReturn);
    RadioButton2->setEnabled(!isReturn);
    RadioButton3->setEnabled(isReturn);
    m_chosen = isReturn ? DeliveryReturnType : DeliveryOrderType;
    // Setting the check from code does not send the clicked signal, so applyType is called
    // explicitly to load the first template. It needs the chosen type, the buttons and the
    // tracking tick, and therefore comes last.
    button(m_chosen)->setChecked(true);
    applyType();
}

TdlgDeliveryPrint::~TdlgDeliveryPrint() = default;

QRadioButton *TdlgDeliveryPrint::button(int type) const
{
    return type == DeliveryInvoiceType ? RadioButton2 : type == DeliveryReturnType ? RadioButton3 : RadioButton1;
}

bool TdlgDeliveryPrint::Tracking() const
{
    // The test is isHidden and not isVisible because the constructor already asks before the
    // dialog is on screen, when isVisible would be false for any child. A tick in a hidden box
    // does not count.
    return cbTracking && !cbTracking->isHidden() && cbTracking->isChecked();
}

void TdlgDeliveryPrint::applyType()
{
    const bool tracking = Tracking();
    const auto &names = tracking ? m_description.trackingTemplates : m_description.templates;
    // In the serial dialog with tracking ticked, type 1 asks for "Invoice SN.rtm" under the
    // caption "Invoice With Serial Number". BuiltInLayout takes the ending off again to find the
    // type.
    CreateDocument(DeliveryTypeCaption(m_chosen, tracking), names[size_t(m_chosen)] + ".rtm");
    // the listing's single type button gives way to the three of the delivery
    setDocumentItems({});
    // Checked again after the document and its list have been replaced, so that the buttons agree
    // with m_chosen.
    button(m_chosen)->setChecked(true);
}

void TdlgDeliveryPrint::RadioButton1Click(int type)
{
    // A disabled button sends no clicks, but this method can also be called directly; the test
    // keeps a return from being switched to an order or invoice that way, and a delivery from
    // becoming a return.
    if (!button(type)->isEnabled())
        return;
    m_chosen = type;
    button(type)->setChecked(true);
    applyType();
}

void TdlgDeliveryPrint::cbTrackingClick()
{
    // An edit in progress is cancelled before the template changes, as it belongs to the template
    // being left.
    if (inEditMode())
        SBtnNewClick(SBtnCancel);
    const bool tracking = Tracking();
    for (int type : {DeliveryOrderType, DeliveryInvoiceType, DeliveryReturnType})
        button(type)->setText(DeliveryTypeCaption(type, tracking));
    applyType();
}

QString TdlgDeliveryPrint::PdfFolder() const
{
    return DeliveryTypePdfFolder(m_chosen);
}

QString TdlgDeliveryPrint::PdfFile(QString *refusal) const
{
    // The header is read again at each call, so an invoice number given since the dialog opened
    // gets into the file name. The year passed for the path is today's and not the document's.
    const documents::LedgerHeader h = m_delivery.Header(m_id);
    return documents::DocumentPdfPath(m_pdfRoot, QDate::currentDate().year(), PdfFolder(),
                                      DeliveryPdfName(h.invoiceNo, h.storeFrom, h.refNo, h.customer), refusal);
}

report::Template TdlgDeliveryPrint::BuiltInLayout(const QString &templateFile) const
{
    // The template's name decides the type, whichever radio button is chosen: "invoice sn.rtm" in
    // the serial dialog becomes "invoice sn" and matches type 1 regardless of case. A name found
    // in neither list gets the layout of the chosen type under its own name.
    const QString base = templateFile.endsWith(".rtm", Qt::CaseInsensitive) ? templateFile.chopped(4) : templateFile;
    for (int type = 0; type < 3; ++type)
        if (base.compare(m_description.templates[size_t(type)], Qt::CaseInsensitive) == 0 ||
            base.compare(m_description.trackingTemplates[size_t(type)], Qt::CaseInsensitive) == 0)
            return DeliveryPrintLayout(m_description.serialDialog, type, base);
    return DeliveryPrintLayout(m_description.serialDialog, m_chosen, base);
}

std::unique_ptr<documents::DocumentPrintData> TdlgDeliveryPrint::MakeData()
{
    return std::make_unique<DeliveryPrintData>(m_delivery.sys(), m_delivery.app(), m_delivery.stk(),
                                               m_description.serialDialog, m_snColumn, m_snLength);
}

void TdlgDeliveryPrint::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    // The handlers follow the chosen button and not the template's name, unlike BuiltInLayout,
    // which tries the name first.
    AttachDeliveryPrintHandlers(m_description.serialDialog, m_chosen, report, data);
}

documents::DisplayFormats TdlgDeliveryPrint::ReportFormats() const
{
    return DeliveryDisplayFormats();
}

documents::DisplayFormats sales::DeliveryDisplayFormats()
{
    // One list serves both dialogs and the three types, so some names are absent from a given
    // layout, as the prices are from a delivery order. Quantities and amounts have separate
    // pictures; the tax code column is left out because it holds a code.
    documents::DisplayFormats formats = {{"ppDBQty", QTY_PICTURE}};
    for (const char *name : {"ppDBPrice", "ppDBDisc", "ppDBTotal", "ppDBGTotal", "ppDBTDisc", "ppDBNTotal",
                             "ppDBTaxAmt", "ppDBTaxPrice"})
        formats.push_back({name, AMT_PICTURE});
    for (const TaxRow &t : TaxRows)
        formats.push_back({t.element, AMT_PICTURE});
    return formats;
}

void TdlgDeliveryPrint::DesignBoxClick()
{
    // only the serial-number dialog logs its designer tick
    if (m_description.serialDialog)
        TdlgDocumentPrint::DesignBoxClick();
}
