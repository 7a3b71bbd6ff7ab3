/*
 * Lays out the printed purchase order and joins it to the shared document printing. The print
 * hook, the direct print to PDF and the PDF copy of a posting meet in orderDialog, which makes a
 * TdlgPurchaseDoc when the document belongs to a purchase module. That dialog's constructor calls
 * CreateDocument, and its overrides supply the data, the built-in layout and the footer handlers.
 * Layout and handlers are tied by element names, so both must agree on them.
 */
#include "dlg_PurchaseDoc.h"

#include "PurchaseHooks.h"
#include "dm_Purchase.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentPrintParts.h"
#include "documents/LedgerRules.h"
#include "documents/OpenDocuments.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace purchasing {

const QString PurchasePrintTitle = QStringLiteral("Purchase Order");
// the continuation mark's name in the order's templates
const QString PurchaseContinuationMark = QStringLiteral("ppLabel38");

using report::BandKind;
using report::Element;
using report::ElementKind;

report::Template PurchaseOrderLayout()
{
    report::Template tpl;
    tpl.name = PurchasePrintTitle;
    tpl.page.paper = report::Paper::Letter;
    documents::LayoutBuilder b(documents::LayoutBuilder::Naming::CountUnnamed);
    const double width = tpl.pageWidth(), line = documents::LayoutBuilder::Line;

    // ---- page header: title, processing store, supplier and ship-to blocks, order block ----
    report::Band head;
    head.kind = BandKind::PageHeader;
    documents::AddDocumentTitle(head, b, width, "P U R C H A S E   O R D E R");
    // the processing store's letterhead lines
    double y = documents::AddStoreLetterhead(head, b, "DBStoreKey", documents::DocumentBlock::Top) + 2;
    const double blocksTop = y;
    // Draws one party in eight lines (heading, code with name, three address lines, three
    // contacts) and returns the height below them. Each line is 54 wide, split 16 + 38 or 17 + 37
    // where it has two parts, so the second block at 58 leaves a gap of 4.
    const auto partyBlock = [&](double x0, const QString &heading, const QString &codeDataset, const QString &code,
                                const QString &dataset) {
        double yy = blocksTop;
        b.label(head, x0, yy, 54, heading, true);
        yy += line;
        b.field(head, x0, yy, 16, codeDataset, code);
        b.field(head, x0 + 16, yy, 38, dataset, "M_DESC");
        yy += line;
        for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"}) {
            b.field(head, x0, yy, 54, dataset, f);
            yy += line;
        }
        for (const auto &[caption, f] : {std::pair{"TEL :", "M_TEL"}, {"FAX :", "M_FAX"}, {"CONTACT :", "M_PTC"}}) {
            b.label(head, x0, yy, 17, caption);
            b.field(head, x0 + 17, yy, 37, dataset, f);
            yy += line;
        }
        return yy;
    };
    // One result is enough, as both blocks start at blocksTop and have the same number of lines.
    const double left = partyBlock(0, "[ SUPPLIER ]", "", "S_SUPPLIER", "DBSupplier");
    partyBlock(58, "[ SHIP TO ]", "", "S_STORE_FROM", "DBStore");
    // the order's block on the right
    documents::DocumentBlock block(head, b, width);
    block.row("DATE :", "S_DATE", "dd/mm/yyyy");
    block.reference("DBStore", "M_PURCHASE");
    block.page();
    block.row("ORDER BY", "S_SALESPERSON");
    block.row("VALID DATE", "S_VALIDDATE", "dd/mm/yyyy");
    block.row("SHIP DATE", "S_SHIPDATE", "dd/mm/yyyy");
    block.printDate();
    block.row("TERMS", "S_TERMS");
    block.statusAndKey();
    // The header ends below the deeper of the two sides: with the parties at 60 and the order
    // block at 66, it closes at 67.
    documents::CloseDocumentHeader(head, b, width, std::max(left, block.y()) + 1);
    tpl.bands.push_back(head);

    // ---- the lines ----
    documents::AddLines(tpl, b,
                        {{"NO", "LINE_NO", "ppVariable1", 9},
                         {"PLU CODE", "S_PLUCODE", "ppDBPlu", 26},
                         {"DESCRIPTION", "Description", "ppDBDesc", 52},
                         {"ATTR", "Color", "ppDBAttr", 12, false, false},
                         {"SIZE", "Size", "ppDBSize", 12, false, false},
                         {"QUANTITY", "S_QTY", "ppDBQty", 18, true},
                         {"UOM", "StockPack", "ppDBUom", 12},
                         {"UNIT COST", "S_COST", "ppDBCost", 22, true},
                         {"DISCOUNT", "S_COSTDISC", "ppDBDisc", 18, true},
                         {"TOTAL", "S_COSTTOTAL", "ppDBTotal", 24, true}},
                        "ppLine2", "ppSubReport1");

    // ---- summary: special instruction and signatures ----
    documents::AddSummary(tpl, b, {"Authorised Signature(s)", "Prepare By", "Approved By", "Authorised Signature(s)"},
                          "ppDBMemo1");

    // ---- page footer: totals on the last page, the continuation mark on the others ----
    documents::FooterLayout footer;
    footer.totals = documents::CostTotals("SUB TOTAL DISCOUNT :");
    // AttachPurchasePrintHandlers passes the same constant; a different name here would leave the
    // mark without its handler.
    footer.continuationName = PurchaseContinuationMark;
    footer.continuationAtTop = true;
    footer.pageNumber = false;
    documents::AddPageFooter(tpl, b, footer);
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

// The six names are the labels and fields of the three totals. They are given as text, so renaming
// a total in the layout needs the same change here.
void AttachPurchasePrintHandlers(report::Report &report, documents::DocumentPrintData &data)
{
    documents::AttachFooterHandlers(
        report, data,
        {PurchaseContinuationMark, {"ppLblGTotal", "ppDBGTotal", "ppLblTDisc", "ppDBTDisc", "ppLblNTotal", "ppDBNTotal"}});
}

namespace {

// The order's dialog on a purchase module's document.
std::unique_ptr<TdlgDocumentPrint> orderDialog(TdmStkMain &document, const QString &id, const QString &root,
                                               QWidget *parent)
{
    // A document of another module gives a null pointer here, and the shared print code then
    // receives no dialog.
    auto *dm = dynamic_cast<TdmPurchase *>(&document);
    if (!dm)
        return nullptr;
    return std::make_unique<TdlgPurchaseDoc>(*dm, id, root, parent);
}

} // namespace

std::function<void(const documents::PrintRequest &)> PurchasePrintDialog()
{
    return documents::DocumentPrintHook(orderDialog);
}

// Uses the same orderDialog as the print hook, so both routes print by the same layout and
// handlers.
QString DirectPrintPurchaseToPdf(TdmPurchase &dm, const QString &id, const QString &pdfRoot)
{
    return documents::DirectPrintDocumentToPdf(orderDialog, dm, id, pdfRoot);
}

// The posting's PDF copy goes through the print dialog's own rules.
bool PurchaseHooks::printPdf(TdmStkMain &document, const QString &id, const QString &)
{
    // Tested here too, since the direct print takes a TdmPurchase; a document of another module
    // counts as not printed.
    auto *dm = dynamic_cast<TdmPurchase *>(&document);
    if (!dm)
        return false;
    // The returned path is the sign of success: an empty one means no file was written.
    return !DirectPrintPurchaseToPdf(*dm, id, documents::PostingSettings::FromProgram().pdfFolder).isEmpty();
}

} // namespace purchasing

using namespace purchasing;

TdlgPurchaseDoc::TdlgPurchaseDoc(TdmPurchase &dm, const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, id, pdfRoot, parent)
{
    setObjectName("dlgPurchaseDoc");
    // Called here and not in the base constructor, where virtual calls would not yet reach the
    // overrides of this class. The file name becomes "Purchase Order.rtm".
    CreateDocument(PurchasePrintTitle, PurchasePrintTitle + ".rtm");
}

TdlgPurchaseDoc::~TdlgPurchaseDoc() = default;

// Hands the caller a new data object to own, built on the three connections of the open purchase
// module.
std::unique_ptr<documents::DocumentPrintData> TdlgPurchaseDoc::MakeData()
{
    return std::make_unique<PurchasePrintData>(m_dm.sys(), m_dm.app(), m_dm.stk());
}

void TdlgPurchaseDoc::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    AttachPurchasePrintHandlers(report, data);
}
