#include "dlg_PurchaseDoc.h"

#include "PurchaseHooks.h"
#include "dm_Purchase.h"

#include "documents/DocumentPosting.h"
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

namespace {

using report::BandKind;
using report::Element;
using report::ElementKind;

class Layout {
public:
    Element &add(report::Band &band, ElementKind kind, const QString &name, double x, double y, double w, double h)
    {
        Element e;
        e.kind = kind;
        e.name = name.isEmpty() ? "ppItem" + QString::number(++m_count) : name;
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = h;
        e.font.size = 8;
        band.elements.push_back(e);
        return band.elements.back();
    }
    Element &label(report::Band &band, double x, double y, double w, const QString &text, bool bold = false,
                   const QString &name = QString())
    {
        Element &e = add(band, ElementKind::Label, name, x, y, w, 4.5);
        e.text = text;
        e.font.bold = bold;
        return e;
    }
    Element &field(report::Band &band, double x, double y, double w, const QString &dataset, const QString &field,
                   const QString &name = QString())
    {
        Element &e = add(band, ElementKind::Field, name, x, y, w, 4.5);
        e.dataset = dataset;
        e.field = field;
        return e;
    }

private:
    int m_count = 0;
};

} // namespace

report::Template PurchaseOrderLayout()
{
    report::Template tpl;
    tpl.name = PurchasePrintTitle;
    tpl.page.paper = report::Paper::Letter;
    Layout b;
    const double width = tpl.pageWidth(), line = 4.5;

    // ---- page header: title, processing store, supplier and ship-to blocks, order block ----
    report::Band head;
    head.kind = BandKind::PageHeader;
    Element &title = b.label(head, 0, 0, width, "P U R C H A S E   O R D E R", true, "ppLblTitle");
    title.height = 8;
    title.font.size = 14;
    title.align = report::Align::Center;
    double y = 10;
    // the processing store's letterhead lines
    b.field(head, 0, y, 112, "DBStoreKey", "M_DESC").font.bold = true;
    y += line;
    for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"}) {
        b.field(head, 0, y, 112, "DBStoreKey", f);
        y += line;
    }
    b.label(head, 0, y, 12, "TEL :");
    b.field(head, 12, y, 44, "DBStoreKey", "M_TEL");
    b.label(head, 56, y, 12, "FAX :");
    b.field(head, 68, y, 44, "DBStoreKey", "M_FAX");
    y += line + 2;
    const double blocksTop = y;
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
    const double left = partyBlock(0, "[ SUPPLIER ]", "", "S_SUPPLIER", "DBSupplier");
    partyBlock(58, "[ SHIP TO ]", "", "S_STORE_FROM", "DBStore");
    // the order's block on the right
    const double rx = 116, capW = 30, valW = width - rx - capW;
    double ry = 10;
    const auto right = [&](const QString &caption, const QString &dataset, const QString &f,
                           const QString &format = QString()) {
        b.label(head, rx, ry, capW, caption, true);
        Element &e = b.field(head, rx + capW, ry, valW, dataset, f);
        e.format = format;
        ry += line;
    };
    right("DATE :", "", "S_DATE", "dd/mm/yyyy");
    b.label(head, rx, ry, capW, "OUR REF NO :", true);
    b.field(head, rx + capW, ry, 10, "DBStore", "M_PURCHASE");
    b.field(head, rx + capW + 10, ry, valW - 10, "", "S_REFNO");
    ry += line;
    b.label(head, rx, ry, capW, "PAGE :", true);
    Element &page = b.add(head, ElementKind::System, "ppSystemVariable1", rx + capW, ry, valW, line);
    page.system = report::SystemValue::PageOfPages;
    page.text = "%1 of %2";
    ry += line;
    right("ORDER BY", "", "S_SALESPERSON");
    right("VALID DATE", "", "S_VALIDDATE", "dd/mm/yyyy");
    right("SHIP DATE", "", "S_SHIPDATE", "dd/mm/yyyy");
    b.label(head, rx, ry, capW, "PRINT DATE :", true);
    Element &printed = b.add(head, ElementKind::System, "ppSystemVariable3", rx + capW, ry, valW, line);
    printed.system = report::SystemValue::PrintDate;
    printed.format = "dd/mm/yyyy";
    ry += line;
    right("TERMS", "", "S_TERMS");
    b.label(head, rx, ry, capW, "STATUS/KEY :", true);
    b.field(head, rx + capW, ry, 8, "", "S_STATUS");
    b.field(head, rx + capW + 8, ry, valW - 8, "", "S_STORE_KEY");
    ry += line;
    y = std::max(left, ry) + 1;
    b.label(head, 0, y, 20, "REMARK", true);
    b.field(head, 20, y, width - 20, "", "S_REMARK");
    y += line;
    head.height = y + 2;
    b.add(head, ElementKind::Line, "ppLine1", 0, head.height - 1, width, 0.5);
    tpl.bands.push_back(head);

    // ---- the lines ----
    struct Column {
        const char *caption, *field, *element;
        double width;
        bool numeric, visible;
    } columns[] = {{"NO", "LINE_NO", "ppVariable1", 9, false, true},
                   {"PLU CODE", "S_PLUCODE", "ppDBPlu", 26, false, true},
                   {"DESCRIPTION", "Description", "ppDBDesc", 52, false, true},
                   {"ATTR", "Color", "ppDBAttr", 12, false, false},
                   {"SIZE", "Size", "ppDBSize", 12, false, false},
                   {"QUANTITY", "S_QTY", "ppDBQty", 18, true, true},
                   {"UOM", "StockPack", "ppDBUom", 12, false, true},
                   {"UNIT COST", "S_COST", "ppDBCost", 22, true, true},
                   {"DISCOUNT", "S_COSTDISC", "ppDBDisc", 18, true, true},
                   {"TOTAL", "S_COSTTOTAL", "ppDBTotal", 24, true, true}};
    report::SubReport lines;
    lines.name = "Lines";
    lines.dataset = "DBSLedger";
    lines.masterField = "S_ID";
    lines.detailField = "S_ID";
    report::Band colHead;
    colHead.kind = BandKind::ColumnHeader;
    colHead.height = 7;
    report::Band detail;
    detail.kind = BandKind::Detail;
    detail.height = 5;
    double x = 0;
    for (const Column &c : columns) {
        Element &cap = b.label(colHead, x, 1, c.width, c.caption, true);
        cap.visible = c.visible;
        Element &f = b.field(detail, x, 0.5, c.width, "", c.field, c.element);
        f.visible = c.visible;
        if (c.numeric) {
            cap.align = report::Align::Right;
            f.align = report::Align::Right;
        }
        if (c.visible)
            x += c.width + (c.numeric ? 2 : 0);
    }
    b.add(colHead, ElementKind::Line, "ppLine2", 0, 6.2, width, 0.5);
    lines.bands = {colHead, detail};
    tpl.subReports.push_back(lines);
    report::Band main;
    main.kind = BandKind::Detail;
    main.height = 6;
    b.add(main, ElementKind::SubReport, "ppSubReport1", 0, 0, width, 5).subReport = "Lines";
    tpl.bands.push_back(main);

    // ---- summary: special instruction and signatures ----
    report::Band summary;
    summary.kind = BandKind::Summary;
    b.label(summary, 0, 2, 60, "SPECIAL INSTRUCTION", true);
    Element &memo = b.add(summary, ElementKind::Memo, "ppDBMemo1", 0, 7, width, 5);
    memo.field = "S_MEMO";
    memo.stretch = true;
    const QStringList signatures{"Authorised Signature(s)", "Prepare By", "Approved By", "Authorised Signature(s)"};
    const double sigW = width / signatures.size();
    for (int i = 0; i < signatures.size(); ++i) {
        b.add(summary, ElementKind::Line, QString(), i * sigW + 2, 26, sigW - 6, 0.5);
        b.label(summary, i * sigW + 2, 27, sigW - 6, signatures.at(i));
    }
    summary.height = 33;
    tpl.bands.push_back(summary);

    // ---- page footer: totals on the last page, the continuation mark on the others ----
    report::Band foot;
    foot.kind = BandKind::PageFooter;
    double fy = 1;
    const struct {
        const char *caption, *field, *element, *label;
    } totals[] = {{"SUB TOTAL :", "S_COSTTOTAL", "ppDBGTotal", "ppLblGTotal"},
                  {"SUB TOTAL DISCOUNT :", "S_COSTTTLDISC", "ppDBTDisc", "ppLblTDisc"},
                  {"GRAND TOTAL :", "S_COSTNETTTL", "ppDBNTotal", "ppLblNTotal"}};
    for (const auto &t : totals) {
        Element &l = b.label(foot, width - 90, fy, 56, t.caption, true, t.label);
        l.align = report::Align::Right;
        Element &f = b.field(foot, width - 32, fy, 32, "", t.field, t.element);
        f.align = report::Align::Right;
        fy += line;
    }
    b.label(foot, 0, 1, 60, "Continue To Next...", true, "ppLabel38");
    foot.height = fy + 1;
    tpl.bands.push_back(foot);
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

QString PurchasePdfPath(const QString &root, int year, const QString &id, QString *refusal)
{
    return documents::DocumentPdfPath(root, year, "Purchase", id, refusal);
}

void AttachPurchasePrintHandlers(report::Report &report, documents::DocumentPrintData &data)
{
    report::collapseMissingPictures(report, data.StoreValue("M_HEADER"), data.StoreValue("M_FOOTER"));
    report.onBeforeBand(BandKind::PageFooter, [](report::Report &r, const report::BandContext &ctx) {
        const bool last = ctx.pageCount == 0 || ctx.lastPage();
        r.setVisible("ppLabel38", !last);
        for (const char *name : {"ppLblGTotal", "ppDBGTotal", "ppLblTDisc", "ppDBTDisc", "ppLblNTotal", "ppDBNTotal"})
            r.setVisible(name, last);
    });
}

std::function<void(const documents::PrintRequest &)> PurchasePrintDialog()
{
    return [](const documents::PrintRequest &request) {
        auto *dm = dynamic_cast<TdmPurchase *>(request.document);
        if (!dm || dm->CurrentId.isEmpty())
            return;
        if (!request.directPdfOnly && !UserHasAccess(PrintHeldCode)) {
            const QString status = dm->Header(dm->CurrentId).status;
            if (status != "P" && status != "L") {
                ui::showError("Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");
                return;
            }
        }
        TdlgPurchaseDoc dlg(*dm, dm->CurrentId, documents::PostingSettings::FromProgram().pdfFolder, request.parent);
        if (request.directPdfOnly)
            dlg.DirectPdfOnly();
        dlg.exec();
    };
}

QString DirectPrintPurchaseToPdf(TdmPurchase &dm, const QString &id, const QString &pdfRoot)
{
    if (id.isEmpty() || pdfRoot.trimmed().isEmpty())
        return QString();
    TdlgPurchaseDoc dlg(dm, id, pdfRoot);
    dlg.DirectPdfOnly();
    return dlg.BitBtn1Click(TdlgPurchaseDoc::Output::Pdf);
}

// The posting's PDF copy goes through the print dialog's own rules.
bool PurchaseHooks::printPdf(TdmStkMain &document, const QString &id, const QString &)
{
    auto *dm = dynamic_cast<TdmPurchase *>(&document);
    if (!dm)
        return false;
    return !DirectPrintPurchaseToPdf(*dm, id, documents::PostingSettings::FromProgram().pdfFolder).isEmpty();
}

} // namespace purchasing

using namespace purchasing;

TdlgPurchaseDoc::TdlgPurchaseDoc(TdmPurchase &dm, const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, id, pdfRoot, parent)
{
    setObjectName("dlgPurchaseDoc");
    CreateDocument(PurchasePrintTitle, PurchasePrintTitle + ".rtm");
}

TdlgPurchaseDoc::~TdlgPurchaseDoc() = default;

std::unique_ptr<documents::DocumentPrintData> TdlgPurchaseDoc::MakeData()
{
    return std::make_unique<PurchasePrintData>(m_dm.sys(), m_dm.app(), m_dm.stk());
}

void TdlgPurchaseDoc::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    AttachPurchasePrintHandlers(report, data);
}
