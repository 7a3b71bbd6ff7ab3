/*
 * Prints quotations and sales orders, on paper or as PDF, from one set of code steered by the
 * document letter: "S" is the order, any other letter the quotation. salesLayout builds the
 * template, SalesPrintData supplies the header, its derived totals and the customer, and
 * AttachSalesPrintHandlers adds the rules that apply while bands are printed. TdlgSalesDocPrint
 * ties these together for the dialog, which the print hook and the direct PDF path both create
 * through dialogOf. Layout, handlers and display formats meet only through element names, so a
 * renamed element must be changed in each of them.
 */
#include "dlg_SalesDocPrint.h"

#include "SalesPosting.h"
#include "dm_Sales.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentPrintParts.h"
#include "platform/db/Query.h"
#include "shell/Session.h"
#include "shell/frm_FileMain.h"
#include "shell/Settings.h"

namespace sales {

const QString QuotationPrintTitle = QStringLiteral("Quotation");
const QString SalesOrderPrintTitle = QStringLiteral("Sales Order");

// The title also names the template and, with ".rtm" added, the file name given to CreateDocument:
// "S" gives "Sales Order" and "Sales Order.rtm".
QString PrintTitleOf(const QString &letter)
{
    return letter == "S" ? SalesOrderPrintTitle : QuotationPrintTitle;
}

using report::BandKind;
using report::Element;
using report::ElementKind;

namespace {

// the continuation mark's name in each letter's templates
QString continuationOf(const QString &letter)
{
    // Both the footer layout and the footer handlers ask here for the name, so the mark that is
    // drawn and the mark that is handled stay the same element.
    return letter == "S" ? QStringLiteral("ppLabel38") : QStringLiteral("ppLabel37");
}

// The tax summary: caption, amount field and its element, tax field.
struct TaxRow {
    // The tax figure has no element name of its own here: it is the amount's element name with
    // "Tax" appended, so ppDBExempted is paired with ppDBExemptedTax.
    const char *caption, *amount, *element, *tax;
};
// Drives the layout, the last-page list and the display formats alike, so a row added here reaches
// all three. The position numbers the caption element, counted from 1: "Exempted" is third and
// becomes ppLblTax3. The fields of the "Total" row are sums worked out in HeaderSql.
const TaxRow TaxRows[] = {
    {"Standard-Rated : ", "S_GST_AMT_S_O", "ppDBStandardRated", "S_GST_TAX_S_O"},
    {"Zero-Rated : ", "S_GST_AMT_Z_O", "ppDBZeroRated", "S_GST_TAX_Z_O"},
    {"Exempted : ", "S_GST_AMT_E_O", "ppDBExempted", "S_GST_TAX_E_O"},
    {"Out-of-Scope : ", "S_GST_AMT_O_O", "ppDBOutOfScope", "S_GST_TAX_O_O"},
    {"Total : ", "S_GST_AMT_O", "ppDBGSTSubTotal", "S_GST_TAX_O"},
};

// Both documents' layout: letterhead, customer and document blocks, the
// lines, the special instruction and signatures, and a footer with the
// totals and the tax summary.
report::Template salesLayout(const QString &letter)
{
    const bool order = letter == "S";
    report::Template tpl;
    tpl.name = PrintTitleOf(letter);
    tpl.page.paper = report::Paper::Letter;
    documents::LayoutBuilder b(documents::LayoutBuilder::Naming::CountUnnamed);
    const double width = tpl.pageWidth(), line = documents::LayoutBuilder::Line;

    report::Band head;
    head.kind = BandKind::PageHeader;
    documents::AddDocumentTitle(head, b, width, order ? "S A L E S   O R D E R" : "QUOTATION");
    double y = documents::AddStoreLetterhead(head, b, "DBStore", documents::DocumentBlock::Top);
    if (!order) {
        b.label(head, 0, y, 22, "GST NO.: ");
        b.field(head, 22, y, 60, "DBStore", "M_GST_NO");
        y += line;
    }
    y += 2;
    // the customer, and the order's ship-to block beside it
    double cy = y;
    // y stays at the common top of the customer and ship-to blocks while cy runs down the left
    // one; the ship-to block starts again from y.
    b.label(head, 0, cy, 54, order ? "[ INVOICE TO ]" : "[ CUSTOMER ]", true);
    cy += line;
    b.field(head, 0, cy, 16, "", "S_CUSTOMER");
    b.field(head, 16, cy, 38, "DBCustomer", "M_DESC");
    cy += line;
    for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"}) {
        b.field(head, 0, cy, 54, "DBCustomer", f);
        cy += line;
    }
    for (const auto &[caption, f] : {std::pair{"TEL :", "M_TEL"}, {"FAX :", "M_FAX"}, {"CONTACT :", "M_PTC"}}) {
        b.label(head, 0, cy, 17, caption);
        b.field(head, 17, cy, 37, "DBCustomer", f);
        cy += line;
    }
    if (order) {
        double sy = y;
        b.label(head, 58, sy, 54, "[ SHIP TO ]", true);
        sy += line;
        for (const char *f : {"S_SHIPDESC", "S_SHIP1", "S_SHIP2", "S_SHIP3"}) {
            b.field(head, 58, sy, 54, "", f);
            sy += line;
        }
        for (const auto &[caption, f] :
             {std::pair{"TEL :", "S_SHIPTEL"}, {"FAX :", "S_SHIPFAX"}, {"CONTACT :", "S_SHIPPTC"}}) {
            b.label(head, 58, sy, 17, caption);
            b.field(head, 75, sy, 37, "", f);
            sy += line;
        }
        // The header must end below the longer of the two blocks. Both now take eight lines
        // (heading, then seven rows), but a row added to one alone would otherwise run into what
        // follows.
        cy = std::max(cy, sy);
    }
    // the document's block on the right
    documents::DocumentBlock block(head, b, width);
    // Each call on the block takes the next row down, so the order of the calls is the order on
    // paper.
    block.row("DATE :", "S_DATE", "dd/mm/yyyy");
    block.reference("DBStore", order ? "M_ORDER" : "M_QUOTATION");
    block.page();
    block.row("SALES PERSON", "S_SALESPERSON");
    block.row("VALID DATE", "S_VALIDDATE", "dd/mm/yyyy");
    if (order) {
        // This row is placed by hand because it holds three values beside its caption: the prefix
        // in 10, the number in 24, and the date in what remains of the value width after those 34.
        // The four names are the ones AttachSalesPrintHandlers hides when there is no quotation.
        const double rx = documents::DocumentBlock::X, capW = documents::DocumentBlock::CaptionWidth,
                     valW = block.valueWidth(), ry = block.y();
        b.label(head, rx, ry, capW, "QUOTATION", true, "ppLblQuotation");
        b.field(head, rx + capW, ry, 10, "DBStore", "M_QUOTATION", "ppDBText30");
        b.field(head, rx + capW + 10, ry, 24, "", "S_REFNO_CALL", "ppDBText20");
        b.field(head, rx + capW + 34, ry, valW - 34, "", "QUOTATIONDATE", "ppDBText41").format = "dd/mm/yyyy";
        // The row above was drawn straight onto the band, so the block has to be moved past it;
        // otherwise SHIP DATE would be printed over it.
        block.skipRow();
        block.row("SHIP DATE", "S_SHIPDATE", "dd/mm/yyyy");
    }
    block.printDate();
    block.row("TERMS", "S_TERMS");
    block.statusAndKey();
    documents::CloseDocumentHeader(head, b, width, std::max(cy, block.y()) + 1);
    // The band is copied into the template, so anything added to head after this would not be
    // printed.
    tpl.bands.push_back(head);

    // ---- the lines ----
    if (order)
        documents::AddLines(tpl, b,
                            {{"NO", "LINE_NO", "ppVariable1", 9},
                             {"PLU CODE", "S_PLUCODE", "ppDBPlu", 26},
                             {"DESCRIPTION", "Description", "ppDBDesc", 58},
                             {"ATTR", "Color", "ppDBAttr", 12, false, false},
                             {"SIZE", "Size", "ppDBSize", 12, false, false},
                             {"QUANTITY", "S_QTY", "ppDBQty", 18, true},
                             {"UOM", "StockPack", "ppDBUom", 12},
                             {"UNIT PRICE", "S_PRICE", "ppDBPrice", 22, true},
                             {"DISCOUNT", "S_DISCOUNT", "ppDBDisc", 18, true},
                             {"TOTAL", "S_TOTAL", "ppDBTotal", 24, true}},
                            "ppLine2", "ppSubReport1");
    else
        documents::AddLines(tpl, b,
                            {{"NO", "LINE_NO", "ppVariable1", 8},
                             {"SKU CODE", "S_PLUCODE", "ppDBPlu", 18},
                             {"DESCRIPTION", "Description", "ppDBDesc", 30},
                             {"ATTR", "Color", "ppDBAttr", 12, false, false},
                             {"SIZE", "Size", "ppDBSize", 12, false, false},
                             {"QTY", "S_QTY", "ppDBQty", 14, true},
                             {"UOM", "StockPack", "ppDBUom", 10},
                             {"UNIT PRICE", "S_PRICE", "ppDBPrice", 18, true},
                             {"DISC", "S_DISCOUNT", "ppDBDisc", 14, true},
                             {"EXCL TAX", "S_TOTAL", "ppDBTotal", 18, true},
                             {"TAX", "S_GST_CODE_O", "ppDBTaxCode", 8},
                             {"TAX AMT", "S_GST_TAX_O", "ppDBTaxAmt", 14, true},
                             {"INCL TAX", "S_GST_PRICE", "ppDBTaxPrice", 18, true}},
                            "ppLine2", "ppSubReport1");

    documents::AddSummary(tpl, b,
                          order ? QStringList{"Authorised Signature(s)", "Customer's Signature(s)", "Approved By",
                                              "Purchase By"}
                                : QStringList{"Authorised Signature(s)"},
                          "ppDBMemo1");

    // ---- page footer: totals and the tax summary on the last page ----
    documents::FooterLayout footer;
    // Both letters use the same element names for their first three totals, though the fields
    // differ: ppDBTDisc is the total discount on an order but the added tax on a quotation. That
    // lets lastPageOnly and ReportFormats treat these names alike for both. Deposit and net
    // balance exist on the order only.
    if (order)
        footer.totals = {{"SUB TOTAL :", "S_TOTAL", "ppDBGTotal", "ppLblGTotal"},
                         {"SUB TOTAL DISCOUNT :", "S_TOTALDISC", "ppDBTDisc", "ppLblTDisc"},
                         {"GRAND TOTAL :", "S_NETTOTAL", "ppDBNTotal", "ppLblNTotal"},
                         {"LESS DEPOSIT :", "S_DEPOSIT", "ppDBDeposit", "ppLblDeposit"},
                         {"NET BALANCE :", "NETBALANCE", "ppVNetBalance", "ppLblNetBalance"}};
    else
        footer.totals = {{"TOTAL EXCL TAX:", "S_NETTOTAL", "ppDBNTotal", "ppLblNTotal"},
                         {"ADD TAX :", "S_GST_TAX_O", "ppDBTDisc", "ppLblTDisc"},
                         {"TOTAL INCL TAX:", "S_GST_AMT_O", "ppDBGTotal", "ppLblGTotal"}};
    footer.continuationName = continuationOf(letter);
    footer.continuationAtTop = true;
    footer.pageNumber = false;
    // The footer must be the last band when this returns, because the tax summary is added to
    // bands.back(). Adding another band while foot is in use could invalidate that reference.
    documents::AddPageFooter(tpl, b, footer);
    // the tax summary on the footer's left
    report::Band &foot = tpl.bands.back();
    double ty = 6;
    b.label(foot, 0, ty, 34, "Tax Summary", true, "ppLblTaxSummary");
    b.label(foot, 34, ty, 26, "Amount", true, "ppLblTaxAmount").align = report::Align::Right;
    b.label(foot, 60, ty, 22, "Tax", true, "ppLblTaxTax").align = report::Align::Right;
    ty += line;
    int row = 0;
    for (const TaxRow &t : TaxRows) {
        b.label(foot, 0, ty, 34, t.caption, false, "ppLblTax" + QString::number(++row));
        b.field(foot, 34, ty, 26, "", t.amount, t.element).align = report::Align::Right;
        b.field(foot, 60, ty, 22, "", t.tax, QString(t.element) + "Tax").align = report::Align::Right;
        ty += line;
    }
    // The height is only ever raised, so a taller totals block keeps its room. The summary itself
    // ends six lines below its start at 6: one heading and five tax rows.
    foot.height = std::max(foot.height, ty + 1);
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

// Names of the elements that the footer handlers keep for the last page. The caption numbers are
// counted just as in salesLayout, so both loops must run over TaxRows in the same order. A
// quotation has 24 names: nine fixed ones and three for each of the five tax rows; an order adds
// four for deposit and net balance.
QStringList lastPageOnly(const QString &letter)
{
    QStringList names = {"ppLblGTotal", "ppDBGTotal", "ppLblTDisc", "ppDBTDisc", "ppLblNTotal", "ppDBNTotal",
                         "ppLblTaxSummary", "ppLblTaxAmount", "ppLblTaxTax"};
    if (letter == "S")
        names << "ppLblDeposit" << "ppDBDeposit" << "ppLblNetBalance" << "ppVNetBalance";
    int row = 0;
    for (const TaxRow &t : TaxRows)
        names << "ppLblTax" + QString::number(++row) << t.element << QString(t.element) + "Tax";
    return names;
}

} // namespace

report::Template QuotationLayout() { return salesLayout("Q"); }
report::Template SalesOrderLayout() { return salesLayout("S"); }

// ---- data -------------------------------------------------------------------------------

QString SalesPrintData::HeaderSql() const
{
    // Null amounts count as 0, since a single null would make a whole sum null: a net total of 500
    // with no deposit gives a NETBALANCE of 500, with a deposit of 120 it gives 380. FIRST 1 keeps
    // the subquery to one row even if several quotations share store and number; with no match
    // QUOTATIONDATE is null.
    return QStringLiteral(
        "SELECT H.*, CAST(COALESCE(H.S_NETTOTAL, 0) - COALESCE(H.S_DEPOSIT, 0) AS NUMERIC(18, 4)) AS NETBALANCE,"
        " (SELECT FIRST 1 Q.S_DATE FROM STK_MLEDGER Q WHERE Q.S_DOCUMENT = 'Q' AND Q.S_STORE_FROM = H.S_STORE_FROM"
        " AND Q.S_REFNO = H.S_REFNO_CALL) AS QUOTATIONDATE,"
        " COALESCE(H.S_GST_AMT_S_O, 0) + COALESCE(H.S_GST_AMT_Z_O, 0) + COALESCE(H.S_GST_AMT_E_O, 0)"
        " + COALESCE(H.S_GST_AMT_O_O, 0) AS S_GST_AMT_O,"
        " COALESCE(H.S_GST_TAX_S_O, 0) + COALESCE(H.S_GST_TAX_Z_O, 0) + COALESCE(H.S_GST_TAX_E_O, 0)"
        " + COALESCE(H.S_GST_TAX_O_O, 0) AS S_GST_TAX_O"
        " FROM STK_MLEDGER H WHERE H.S_ID = :S_ID");
}

void SalesPrintData::BeforeLines(const QString &)
{
    // The query is created once and reused for later documents. It is closed before the new
    // customer code is set, so that opening it reads that customer and not the previous one. The
    // header must already be loaded, as the code comes from it.
    if (!m_customer)
        m_customer = std::make_unique<db::Query>(m_app, "SELECT * FROM MAS_CUSTOMER WHERE M_CODE = :M_CODE");
    m_customer->close();
    m_customer->paramByName("M_CODE") = HeaderValue("S_CUSTOMER");
    m_customer->open();
}

QStringList SalesPrintData::datasetNames() const
{
    return DocumentPrintData::datasetNames() << "DBCustomer";
}

// The customer dataset is null until BeforeLines has run for the first time. Its name has to match
// the one in datasetNames and the one the layout's fields are bound to.
db::Dataset *SalesPrintData::dataset(const QString &name)
{
    if (name == "DBCustomer")
        return m_customer.get();
    return DocumentPrintData::dataset(name);
}

void AttachSalesPrintHandlers(const QString &letter, report::Report &report, documents::DocumentPrintData &data)
{
    documents::AttachFooterHandlers(report, data, {continuationOf(letter), lastPageOnly(letter)});
    // The quotation layout has no reference row to hide, so the footer handlers are all it needs.
    if (letter != "S")
        return;
    // an order raised from no quotation prints no quotation reference
    const bool noQuotation = NoQuotation(data.HeaderValue("S_REFNO_CALL"));
    // The flag is read once, when the handlers are attached, so data must hold the document's
    // header by then. It is captured by value because the handler runs after this function has
    // returned.
    report.onBeforeBand(BandKind::PageHeader, [noQuotation](report::Report &r, const report::BandContext &) {
        for (const char *e : {"ppLblQuotation", "ppDBText30", "ppDBText20", "ppDBText41"})
            r.setVisible(e, !noQuotation);
    });
}

namespace {

// The letter's dialog on a sales module's document.
documents::PrintDialogMaker dialogOf(const QString &letter)
{
    return [letter](TdmStkMain &document, const QString &id, const QString &root,
                    QWidget *parent) -> std::unique_ptr<TdlgDocumentPrint> {
        // The hook hands over the general stock module; one that is not a sales document gets no
        // dialog, and the null pointer tells the caller so.
        auto *dm = dynamic_cast<TdmSalesDocument *>(&document);
        if (!dm)
            return nullptr;
        if (letter == "S")
            return std::make_unique<TdlgSalesOrderDoc>(*dm, id, root, parent);
        return std::make_unique<TdlgQuotationDoc>(*dm, id, root, parent);
    };
}

} // namespace

std::function<void(const documents::PrintRequest &)> SalesPrintDialog(const QString &letter)
{
    return documents::DocumentPrintHook(dialogOf(letter));
}

QString DirectPrintSalesToPdf(TdmSalesDocument &dm, const QString &id, const QString &pdfRoot)
{
    // The letter comes from the module itself, so a caller cannot ask for an order's print on a
    // quotation module.
    return documents::DirectPrintDocumentToPdf(dialogOf(dm.kind().letter), dm, id, pdfRoot);
}

// The posting's PDF copy goes through the print dialog's own rules.
bool QuotationHooks::printPdf(TdmStkMain &document, const QString &id, const QString &)
{
    auto *dm = dynamic_cast<TdmSalesDocument *>(&document);
    if (!dm)
        return false;
    // An empty result counts as no PDF made and is reported as false. The folder is read from the
    // program's settings at each call; the one passed in is not used.
    return !DirectPrintSalesToPdf(*dm, id, documents::PostingSettings::FromProgram().pdfFolder).isEmpty();
}

} // namespace sales

using namespace sales;

TdlgSalesDocPrint::TdlgSalesDocPrint(TdmSalesDocument &dm, const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, id, pdfRoot, parent), m_letter(dm.kind().letter)
{
    setObjectName(m_letter == "S" ? "dlgSalesOrderDoc" : "dlgQuotationDoc");
    // Called in this constructor's body and not left to the base class, because m_letter and this
    // class's overrides are not yet in place while the base is being constructed.
    CreateDocument(PrintTitleOf(m_letter), PrintTitleOf(m_letter) + ".rtm");
}

TdlgSalesDocPrint::~TdlgSalesDocPrint() = default;

QString TdlgSalesDocPrint::PdfFolder() const
{
    // Written without a blank, unlike the printed title "Sales Order", so the title cannot stand
    // in for it.
    return m_letter == "S" ? QStringLiteral("SalesOrder") : QStringLiteral("Quotation");
}

report::Template TdlgSalesDocPrint::BuiltInLayout(const QString &) const
{
    return m_letter == "S" ? SalesOrderLayout() : QuotationLayout();
}

std::unique_ptr<documents::DocumentPrintData> TdlgSalesDocPrint::MakeData()
{
    return std::make_unique<SalesPrintData>(m_dm.sys(), m_dm.app(), m_dm.stk());
}

void TdlgSalesDocPrint::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    AttachSalesPrintHandlers(m_letter, report, data);
}

documents::DisplayFormats TdlgSalesDocPrint::ReportFormats() const
{
    // One list serves both letters, so it also names elements that only one layout has, such as
    // ppDBDeposit on the order and ppDBTaxAmt on the quotation. A new amount element needs an
    // entry here to get the amount picture.
    documents::DisplayFormats formats = {{"ppDBQty", QTY_PICTURE}};
    for (const char *name : {"ppDBPrice", "ppDBDisc", "ppDBTotal", "ppDBGTotal", "ppDBTDisc", "ppDBNTotal",
                             "ppDBDeposit", "ppVNetBalance", "ppDBTaxAmt", "ppDBTaxPrice"})
        formats.push_back({name, AMT_PICTURE});
    for (const TaxRow &t : TaxRows) {
        formats.push_back({t.element, AMT_PICTURE});
        formats.push_back({QString(t.element) + "Tax", AMT_PICTURE});
    }
    return formats;
}
