/*
 * Prints the stock movement documents: adjustment, production, return outwards, supplier return
 * note and transfer out. A table built once holds one entry per kind letter with its titles,
 * columns, signatures and logging switches, and the layout, the data and the dialog all read from
 * it. The dialog takes its entry by letter, picks a document type, derives the title and template
 * name from the type and the serial number box, and supplies layout, data and handlers when its
 * base class asks for them. Layout, display formats and handlers meet only through element names
 * such as "ppDBQty", so a renamed element must change in all three. The functions at the end open
 * the dialog or write the PDF without showing it, after checking that the kind has an entry.
 */
#include "dlg_MovementPrint.h"
#include "platform/numbers/Numbers.h"

#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/LedgerRules.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace movements {

namespace {

// Line columns shared by the members.
LineColumn col(const QString &caption, const QString &field, double width, const QString &element = QString(),
               bool numeric = false, bool visible = true)
{
    // The helper takes the width before the element name, while LineColumn stores the element
    // first, so the two swap places here. Columns without a format or handler can leave the
    // element name empty.
    return LineColumn{caption, field, element, width, numeric, visible};
}

// The item's attribute and size: lines of one colour-size item share its
// code and description and differ only here, so they are always printed.
std::vector<LineColumn> attrSizeColumns(double sizeWidth = 14)
{
    return {col("ATTR", "Color", 18, "ppDBAttr"), col("SIZE", "Size", sizeWidth, "ppDBSize")};
}

// Shared by production and transfer out, which add their quantity columns behind it. A change to
// these widths moves the columns of both documents.
std::vector<LineColumn> itemColumns()
{
    std::vector<LineColumn> columns = {col("NO", "LINE_NO", 10, "ppVariable1"), col("PLU CODE", "S_PLUCODE", 30),
                                       col("DESCRIPTION", "S_DESC", 50)};
    for (const LineColumn &c : attrSizeColumns())
        columns.push_back(c);
    return columns;
}

// Each entry is filled and then copied into the list, so a setting made after its push_back would
// be lost. The order of types inside an entry matters as well: the dialog addresses them by index.
std::vector<PrintMember> buildMembers()
{
    std::vector<PrintMember> all;
    // Formats name a picture kind, not the picture text. This table is built once, while pictureOf
    // reads the current picture settings each time a report asks for its formats.
    const std::vector<ElementFormat> qty = {{"ppDBQty", Picture::Quantity}};

    // A: the count shown as "n)", the running number present but hidden.
    std::vector<LineColumn> aHead = {col("NO", "LINE_COUNT", 10, "ppDBCount"),
                                     col("", "LINE_NO", 1, "ppVariable1", false, false),
                                     col("PLU CODE", "S_PLUCODE", 28), col("DESCRIPTION", "S_DESC", 40)};
    for (const LineColumn &c : attrSizeColumns())
        aHead.push_back(c);
    PrintMember a;
    a.letter = "A";
    a.dialogClass = "TdlgAdjustmentDoc";
    a.storeText = "M_ADJUST";
    a.userCaption = "PREPARE BY";
    a.userField = "S_USER";
    a.signatures = {"Authorised Signature(s)"};
    a.serialNames = true;
    a.continuationMark = true;
    PrintType aq;
    aq.choice = "Adjustment (Quantity)";
    aq.title = "Adjustment By Quantity";
    aq.base = "Adjustment";
    aq.snTitle = "Adjustment By Quantity With Serial Number";
    aq.snBase = "Adjustment SN";
    aq.report = "ppRAdjustment";
    aq.banner = "A D J U S T M E N T";
    aq.subBanner = "[ Q u a n t i t y ]";
    aq.serialMemo = "ppMemoSNQ";
    aq.serialLabel = "ppLbSNQ";
    aq.columns = aHead;
    aq.columns.push_back(col("QUANTITY", "S_QTY", 22, "ppDBQty", true));
    aq.columns.push_back(col("UOM", "UOM", 14));
    aq.columns.push_back(col("REASON", "S_REASON", 36));
    aq.formats = qty;
    // The copy brings along the banner, the user-facing switches and the formats of the quantity
    // type, so each value that must differ is set again below. A value later added to the quantity
    // type also reaches this one unless it is overridden here.
    PrintType ac = aq;
    ac.choice = "Adjustment (Average Cost)";
    ac.title = "Adjustment By Average Cost";
    ac.base = "Adjustment By Average Cost";
    ac.snTitle = "Adjustment By Average Cost With Serial Number";
    ac.snBase = "Adjustment By Average Cost SN";
    ac.report = "ppRAdjustmentC";
    ac.subBanner = "[ A v e r a g e   C o s t ]";
    ac.serialMemo = "ppMemoSNC";
    ac.serialLabel = "ppLbSNC";
    // Without a year folder, MovementPdfPath passes no year for this type. The next switch keeps
    // LogOutput from calling the base's logging for its previews and prints.
    ac.yearFolder = false;
    ac.logsPreviewAndPrint = false;
    ac.columns = aHead;
    // Index 3 is the description in aHead, after the count, the hidden number and the PLU code. It
    // shrinks from 40 to 34; putting a column in front of it in aHead would make this line narrow
    // the wrong one.
    ac.columns[3].width = 34;   // the description gives room to the second cost
    ac.columns.push_back(col("AVG.COST", "S_AVGCOST", 22, "ppDBText29", true));
    ac.columns.push_back(col("ADJ.TO", "S_COST", 22, "ppDBText30", true));
    ac.columns.push_back(col("REASON", "S_REASON", 30));
    ac.formats = {{"ppDBQty", Picture::Quantity}, {"ppDBText29", Picture::Cost}, {"ppDBText30", Picture::Cost}};
    a.types = {aq, ac};
    all.push_back(a);

    PrintMember c;
    c.letter = "C";
    c.dialogClass = "TdlgProductionDoc";
    c.storeText = "M_PRODUCE";
    c.userCaption = "PREPARE BY";
    c.userField = "S_USER";
    c.signatures = {"Authorised Signature(s)"};
    c.continuationMark = true;
    c.logsPrintDirect = true;
    c.snTrackingBox = false;
    c.listingLogLines = true;
    PrintType cp;
    cp.title = cp.base = "Production";
    cp.report = "ppRProduction";
    cp.banner = "P R O D U C T I O N";
    cp.columns = itemColumns();
    cp.columns.push_back(col("QUANTITY", "S_QTY", 30, "ppDBQty", true));
    cp.columns.push_back(col("UOM", "UOM", 20));
    cp.formats = qty;
    c.types = {cp};
    all.push_back(c);

    // The list covers the line amounts and also the three totals of the page footer, ppDBGTotal,
    // ppDBTDisc and ppDBNTotal, which are not among the columns below.
    const std::vector<ElementFormat> money = {{"ppDBQty", Picture::Quantity},   {"ppDBCost", Picture::Amount},
                                              {"ppDBDisc", Picture::Amount},    {"ppDBTotal", Picture::Amount},
                                              {"ppDBGTotal", Picture::Amount},  {"ppDBTDisc", Picture::Amount},
                                              {"ppDBNTotal", Picture::Amount}};
    std::vector<LineColumn> moneyColumns = {col("NO", "LINE_NO", 8, "ppVariable1"), col("PLU CODE", "S_PLUCODE", 24),
                                            col("DESCRIPTION", "S_DESC", 28)};
    for (const LineColumn &c : attrSizeColumns(12))
        moneyColumns.push_back(c);
    for (const LineColumn &c : {col("QUANTITY", "S_QTY", 16, "ppDBQty", true), col("UOM", "UOM", 10),
                                col("UNIT COST", "S_COST", 20, "ppDBCost", true),
                                col("DPRC", "S_COSTDISC", 16, "ppDBDisc", true),
                                col("TOTAL", "S_COSTTOTAL", 24, "ppDBTotal", true)})
        moneyColumns.push_back(c);
    PrintMember e;
    e.letter = "E";
    e.dialogClass = "TdlgReturnDoc";
    e.storeText = "M_RETURN";
    e.partyBlock = "SUPPLIER";
    e.storeKeyBlock = true;
    e.userCaption = "RETURN BY";
    e.userField = "S_SALESPERSON";
    e.signatures = {"Authorised Signature(s)", "Returned By", "Supplier's Signature(s)", "Received By"};
    e.serialNames = true;
    e.continuationMark = true;
    e.totals = true;
    e.totalsLastPageOnly = true;
    e.pdfNameWithInvoice = true;
    e.logsPrintDirect = true;
    PrintType er;
    er.title = er.base = "Return Outwards";
    er.snTitle = "Return Outwards With Serial Number";
    er.snBase = "Return Outwards SN";
    er.report = "ppRReturn";
    er.banner = "R E T U R N   O U T W A R D S";
    er.serialMemo = "ppMemoSN";
    er.serialLabel = "ppLbSN";
    er.columns = moneyColumns;
    er.formats = money;
    e.types = {er};
    all.push_back(e);

    // The supplier return note starts as a full copy of the return outwards, so it keeps the
    // supplier block, the four signatures, the cost totals and the PDF name with the invoice
    // number. The lines below switch off what it does not share.
    PrintMember n = e;
    n.letter = "N";
    n.dialogClass = "TdlgSupplierReturnDoc";
    n.serialNames = false;
    n.continuationMark = false;
    // With this off, no last-page rule is attached to the totals, in contrast to the return
    // outwards.
    n.totalsLastPageOnly = false;
    n.logsActivateAndDesign = false;
    n.snTrackingBox = false;
    PrintType nr = er;
    nr.title = nr.base = "Supplier Return Note";
    nr.snTitle.clear();
    nr.snBase.clear();
    nr.banner = "S U P P L I E R   R E T U R N   N O T E";
    // An empty memo name is the switch for serial numbers as a whole: the layout gets no memo, no
    // handler is attached and the serial table is not queried.
    nr.serialMemo.clear();
    nr.serialLabel.clear();
    n.types = {nr};
    all.push_back(n);

    PrintMember o;
    o.letter = "O";
    o.dialogClass = "TdlgTransferOutDoc";
    o.storeText = "M_TRFOUT";
    o.partyBlock = "STORETO";
    o.storeKeyBlock = true;
    o.userCaption = "PREPARE BY";
    o.userField = "S_USER";
    o.signatures = {"Authorised Signature(s)", "Transfer By", "Received By"};
    o.serialNames = true;
    o.continuationMark = true;
    PrintType ot;
    ot.title = ot.base = "Transfer Out";
    ot.snTitle = "Transfer Out With Serial Number";
    ot.snBase = "Transfer Out SN";
    ot.report = "ppRTransferOut";
    ot.banner = "T R A N S F E R   O U T";
    ot.serialMemo = "ppMemoSN";
    ot.serialLabel = "ppLbSN";
    ot.columns = itemColumns();
    ot.columns.push_back(col("QUANTITY", "S_QTY", 30, "ppDBQty", true));
    ot.columns.push_back(col("UOM", "UOM", 20));
    // The last argument makes the unit price invisible, yet its element has a name and a format
    // below, so it would print with the amount picture where it is made visible.
    ot.columns.push_back(col("UNIT PRICE", "S_PRICE", 24, "ppDBText22", true, false));
    ot.formats = {{"ppDBQty", Picture::Quantity}, {"ppDBText22", Picture::Amount}};
    o.types = {ot};
    all.push_back(o);
    return all;
}

// Turns the picture kind into the program's current picture text. The return after the switch is
// reached only by a value outside the enumeration and gives an empty picture.
QString pictureOf(Picture p)
{
    switch (p) {
    case Picture::Quantity: return QTY_PICTURE;
    case Picture::Cost: return COS_PICTURE;
    case Picture::Amount: return AMT_PICTURE;
    }
    return QString();
}

} // namespace

// The list is created on the first call and then stays unchanged for the life of the program.
// Pointers and references into it therefore remain valid, which the dialog relies on when it keeps
// m_member as a reference.
const std::vector<PrintMember> &PrintMembers()
{
    static const std::vector<PrintMember> members = buildMembers();
    return members;
}

// Compares the letter exactly, with case and blanks, and gives null for a kind without a print
// entry. The dialog's constructor dereferences the result, so the functions that open it test this
// first.
const PrintMember *PrintMemberOf(const QString &letter)
{
    for (const PrintMember &m : PrintMembers())
        if (m.letter == letter)
            return &m;
    return nullptr;
}

// Puts the trimmed invoice number before the document id and drops its first slash: "INV/12" with
// id "7" gives "INV12-7". A blank invoice number gives the id alone, without a leading dash.
QString InvoicePdfName(const QString &invoiceNo, const QString &id)
{
    QString invoice = invoiceNo.trimmed();
    if (invoice.isEmpty())
        return id;
    const int slash = invoice.indexOf('/');
    if (slash >= 0)
        invoice.remove(slash, 1);
    return invoice + "-" + id;
}

QString MovementPdfPath(const PrintMember &member, int type, const QString &root, const QString &kindFolder,
                        int year, const QString &id, const QString &invoiceNo, QString *refusal)
{
    // The name comes from what users typed: the shared rule keeps it a file of
    // the kind's folder.
    const QString name = member.pdfNameWithInvoice ? InvoicePdfName(invoiceNo, id) : id;
    // An empty optional means that the path has no year level. The checked access with at() throws
    // for a type index the kind does not have instead of reading past the list.
    const std::optional<int> yearFolder =
        member.types.at(size_t(type)).yearFolder ? std::optional<int>(year) : std::nullopt;
    return documents::DocumentPdfFile(root, yearFolder, kindFolder, name, refusal);
}

// ---- the built-in layouts --------------------------------------------------------

namespace {

// One line of a header block: a caption and up to two fields of a dataset.
struct BlockLine {
    QString caption;
    // Empty stands for the same dataset from which the right block takes S_REFNO and S_DATE.
    QString dataset;
    // An entry written as "dataset.field" overrides the line's dataset for that one field, so a
    // single line can mix two sources.
    QStringList fields;
    bool heading = false;
};

// Builds the address lines of one store: description, three address lines, telephone and fax,
// under a heading if one is given. The contact line is left to the caller because the "[ PROCESS
// AT ]" block goes without it.
std::vector<BlockLine> storeBlock(const QString &heading, const QString &dataset)
{
    std::vector<BlockLine> b;
    if (!heading.isEmpty())
        b.push_back({heading, {}, {}, true});
    b.push_back({{}, dataset, {"M_DESC"}});
    for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"})
        b.push_back({{}, dataset, {f}});
    b.push_back({"TEL :", dataset, {"M_TEL"}});
    b.push_back({"FAX :", dataset, {"M_FAX"}});
    return b;
}

} // namespace

// Builds the complete default template in code from the kind's table entry. The serial form
// changes only the template's name here; the serial memo is laid out in both forms whenever the
// type names one.
report::Template BuiltInLayout(const PrintMember &member, int type, bool serialForm)
{
    using report::BandKind;
    using report::ElementKind;
    const PrintType &t = member.types.at(size_t(type));
    report::Template tpl;
    tpl.name = serialForm && !t.snTitle.isEmpty() ? t.snTitle : t.title;
    documents::LayoutBuilder b(documents::LayoutBuilder::Naming::CountEvery);
    const double width = tpl.pageWidth();
    const double line = 4.5;

    // ---- page header ----
    report::Band head;
    head.kind = BandKind::PageHeader;
    // The returned reference is used up before the next element joins the band. Keep that order
    // here and below, since adding an element may move the earlier ones.
    report::Element &banner = b.label(head, 0, 0, width, t.banner, true, "ppLblTitle");
    banner.height = 8;
    banner.font.size = 14;
    banner.align = report::Align::Center;
    if (!t.subBanner.isEmpty()) {
        report::Element &sub = b.label(head, 0, 8, width, t.subBanner, true, "ppLblSubTitle");
        sub.align = report::Align::Center;
        sub.font.size = 10;
    }
    // the party and store blocks, two side by side, the next ones under them
    std::vector<std::vector<BlockLine>> blocks;
    auto withContact = [](std::vector<BlockLine> block, const QString &dataset) {
        block.push_back({"CONTACT :", dataset, {"M_PTC"}});
        return block;
    };
    if (member.partyBlock == "SUPPLIER") {
        std::vector<BlockLine> supplier = {{"[ RETURN TO ]", {}, {}, true}, {{}, "DBSupplier", {"M_CODE", "M_DESC"}}};
        for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"})
            supplier.push_back({{}, "DBSupplier", {f}});
        supplier.push_back({"TEL :", "DBSupplier", {"M_TEL"}});
        supplier.push_back({"FAX :", "DBSupplier", {"M_FAX"}});
        blocks.push_back(withContact(supplier, "DBSupplier"));
        blocks.push_back(withContact(storeBlock("[ FROM STORE ]", "DBStore"), "DBStore"));
    } else if (member.partyBlock == "STORETO") {
        blocks.push_back(withContact(storeBlock("[ FROM STORE ]", "DBStore"), "DBStore"));
        blocks.push_back(withContact(storeBlock("[ TO STORE ]", "DBStoreTo"), "DBStoreTo"));
    } else {
        // The adjustment and production print their store on a single line: the code from the
        // header, then the description from DBStore through the dotted name.
        blocks.push_back({{"[ STORE ]", {}, {}, true}, {{}, "", {"S_STORE_FROM", "DBStore.M_DESC"}}});
    }
    if (member.storeKeyBlock)
        blocks.push_back(storeBlock("[ PROCESS AT ]", "DBStoreKey"));

    // The banner takes the first 8 units and a sub-banner starts right below it, so the blocks
    // begin at 15 with a sub-banner and at 10 without.
    const double top = t.subBanner.isEmpty() ? 10 : 15;
    const double leftWidth = 112;
    // Two or more blocks share the left area of 112: each is 112 / 2 - 2 = 54 wide and the second
    // column starts at 56, leaving a gap of 2. A single block gets the full 112.
    const double blockWidth = blocks.size() > 1 ? leftWidth / 2 - 2 : leftWidth;
    // Each column remembers where its last block ended, so a third block starts under the first
    // one whatever the height of the second. For a return, block 0 has 8 lines and ends at 10 + 8
    // * 4.5 = 46, and the "[ PROCESS AT ]" block starts in the same column at 48.
    double columnBottom[2] = {top, top};
    for (size_t n = 0; n < blocks.size(); ++n) {
        const int column = int(n % 2);
        const double x0 = column * (leftWidth / 2);
        double y = columnBottom[column] + (n >= 2 ? 2 : 0);
        for (const BlockLine &l : blocks[n]) {
            double x = x0;
            if (!l.caption.isEmpty()) {
                const double w = l.heading ? blockWidth : 17;
                b.label(head, x, y, w, l.caption, l.heading);
                x += w;
            }
            for (int i = 0; i < l.fields.size(); ++i) {
                QString ds = l.dataset, f = l.fields.at(i);
                if (f.contains('.')) {
                    ds = f.section('.', 0, 0);
                    f = f.section('.', 1);
                }
                // A field followed by another is a code and gets 14; the last one takes what is
                // left of the block. In the supplier line the code gets 14 and the description 54
                // - 14 = 40, while a telephone behind its caption of 17 gets 37.
                const double w = (i + 1 < l.fields.size()) ? 14 : x0 + blockWidth - x;
                b.field(head, x, y, w, ds, f);
                x += w;
            }
            // The step is taken for each block line, even if its field turns out empty at print
            // time, so the blocks keep a fixed height.
            y += line;
        }
        columnBottom[column] = y;
    }
    double y = std::max(columnBottom[0], columnBottom[1]);
    // Kept aside because y is reused for the right block, which starts again at the top. The
    // band's height later needs the lower end of both sides.
    const double leftBottom = y;

    // right block: reference, date, page, print date, status and key, user, remark, store text
    const double rx = leftWidth + 4, capW = 28, valW = width - rx - capW;
    y = top;
    // Places a bold caption with its field and moves y down one line, so the order of the calls is
    // the order on paper. Rows with two fields or a system value are placed by hand and must
    // advance y themselves.
    auto rightField = [&](const QString &caption, const QString &ds, const QString &f, const QString &fmt = QString()) {
        b.label(head, rx, y, capW, caption, true);
        report::Element &e = b.field(head, rx + capW, y, valW, ds, f);
        e.format = fmt;
        y += line;
        return &e;
    };
    rightField("OUR REF NO :", "", "S_REFNO");
    rightField("DATE :", "", "S_DATE", "dd/mm/yyyy");
    b.label(head, rx, y, capW, "PAGE :", true);
    report::Element &page = b.add(head, ElementKind::System, rx + capW, y, valW, line);
    page.system = report::SystemValue::PageOfPages;
    page.text = "%1 of %2";
    y += line;
    b.label(head, rx, y, capW, "PRINT DATE :", true);
    report::Element &printed = b.add(head, ElementKind::System, rx + capW, y, valW, line);
    printed.system = report::SystemValue::PrintDate;
    printed.format = "dd/mm/yyyy";
    y += line;
    b.label(head, rx, y, capW, "STATUS/KEY :", true);
    b.field(head, rx + capW, y, 8, "", "S_STATUS");
    b.field(head, rx + capW + 8, y, valW - 8, "", "S_STORE_KEY");
    y += line;
    b.label(head, rx, y, capW, member.userCaption, true);
    b.field(head, rx + capW, y, 16, "", member.userField);
    b.field(head, rx + capW + 16, y, valW - 16, "DBUser", "M_DESC");
    y += line;
    rightField("REMARK", "", "S_REMARK");
    // The store's two-letter preset for the kind ("1A" on a new store): printed
    // alone it read as a stray mark, so it stands under the store window's name
    // for it.
    rightField("DOC PRESET :", "DBStore", member.storeText);
    head.height = std::max(leftBottom, y) + 2;
    b.add(head, ElementKind::Line, 0, head.height - 1, width, 0.5);
    // The band is copied into the template here, so header elements have to be added before this
    // point.
    tpl.bands.push_back(head);

    // ---- the lines, each member's columns; the serials under a line ----
    report::Band &detail = documents::AddLines(tpl, b, t.columns);
    // Serials stand below the line's own columns, at 5. Label and memo start hidden and the memo
    // has no height; the serial handler attached in AttachPrintHandlers works on them by these
    // names. This has to be finished before the calls below add more bands to the template, as
    // detail refers to a band in it.
    if (!t.serialMemo.isEmpty()) {
        report::Element &lb = b.label(detail, 10, 5, 10, "SN : ", false, t.serialLabel);
        lb.visible = false;
        report::Element &memo = b.add(detail, ElementKind::Memo, 20, 5, width - 20, 0, t.serialMemo);
        memo.font.family = "Courier New";
        memo.visible = false;
    }

    // ---- summary: special instruction and signatures ----
    documents::AddSummary(tpl, b, member.signatures);

    // ---- page footer: totals, continuation mark, page ----
    documents::FooterLayout footer;
    if (member.totals)
        footer.totals = documents::CostTotals("SUB TOTAL DEPRECIATE :");
    // The label is named for each kind and only its visibility follows the switch;
    // AttachPrintHandlers uses the same switch before it lets the footer handler control that
    // name.
    footer.continuationName = "ppLblContinue";
    footer.continuationVisible = member.continuationMark;
    documents::AddPageFooter(tpl, b, footer);
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

// ---- the datasets --------------------------------------------------------------------

MovementPrintData::MovementPrintData(const MovementDescription &kind, db::Database sys, db::Database app,
                                     db::Database stk)
    : DocumentPrintData(sys, app, stk), m_kind(kind)
{
    // The destination store query is set up once and reopened with a new code for each document in
    // BeforeLines.
    m_storeTo = std::make_unique<db::Query>(sys, "SELECT * FROM MAS_STORE WHERE M_CODE = :M_CODE");
}

void MovementPrintData::SetSerials(int serialsPerRow, int serialWidth, bool withSerials)
{
    m_serialsPerRow = serialsPerRow;
    m_serialWidth = serialWidth;
    m_withSerials = withSerials;
}

void MovementPrintData::Load(const QString &id, bool sortBySku, int serialsPerRow, int serialWidth,
                             bool withSerials)
{
    // The serial settings must be in place before the base loads, because BeforeLines and
    // AddLineValues read them while the lines are collected.
    SetSerials(serialsPerRow, serialWidth, withSerials);
    DocumentPrintData::Load(id, sortBySku);
}

QString MovementPrintData::HeaderSql() const
{
    return "SELECT * FROM " + m_kind.kind.headerTable + " WHERE S_ID = :S_ID";
}

QString MovementPrintData::LineTable() const
{
    return m_kind.kind.lineTable;
}

// Names the header column that holds the user printed beside the caption, S_SALESPERSON for the
// returns and S_USER for the others. A kind without a print entry falls back to S_USER.
QString MovementPrintData::UserField() const
{
    const PrintMember *member = PrintMemberOf(m_kind.kind.letter);
    return member ? member->userField : QStringLiteral("S_USER");
}

QStringList MovementPrintData::datasetNames() const
{
    return DocumentPrintData::datasetNames() << QStringLiteral("DBStoreTo");
}

// Only the destination store is handled here; other names go to the base, so its datasets stay
// reachable. A dataset added to this class needs an entry both here and in datasetNames.
db::Dataset *MovementPrintData::dataset(const QString &name)
{
    return name == "DBStoreTo" ? m_storeTo.get() : DocumentPrintData::dataset(name);
}

void MovementPrintData::BeforeLines(const QString &id)
{
    // The query is closed before its parameter changes and then opened again, so that it is run
    // for this document's store and does not keep the rows of the previous one.
    m_storeTo->close();
    m_storeTo->paramByName("M_CODE") = HeaderValue("S_STORE_TO");
    m_storeTo->open();
    // the serial numbers of each line, in their table's order
    m_serials.clear();
    // The map was emptied before this test, so serials of an earlier document cannot appear when
    // serials are off. The key is the sequence number with the trimmed item key, so padding in the
    // column does not prevent the match in AddLineValues.
    if (m_withSerials)
        for (const db::Row &s : db::rows(m_stk, "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO, S_PLULINKID, S_SN",
                                         {id}))
            m_serials[{s.at(0).toInt(), s.at(1).toString().trimmed()}] << s.at(2).toString();
}

QStringList MovementPrintData::ExtraLineColumns() const
{
    // The names and the values appended in AddLineValues are matched by position, so both lists
    // must change together.
    return {"LINE_COUNT", "UOM", "SN_TEXT"};
}

void MovementPrintData::AddLineValues(const PrintLine &line, db::Row &out)
{
    // A line without serials gets an empty SN_TEXT and not a missing value, which keeps the row as
    // long as its column list. The third line's count becomes "3)", the form the adjustment
    // prints.
    const auto sn = m_serials.find({line.seqNo, line.plulinkid});
    out << QString::number(line.number) + ")" << line.unit
        << (sn == m_serials.end() ? QString()
                                  : documents::SerialMemo(sn->second, m_serialsPerRow, m_serialWidth).printed());
}

// Connects the run-time behaviour to a template by element name, whether it came from
// BuiltInLayout or from a file. It needs the same type index as the layout, since the serial
// element names differ between the two adjustment types.
void AttachPrintHandlers(report::Report &report, const PrintMember &member, int type, MovementPrintData &data)
{
    const PrintType &t = member.types.at(size_t(type));
    // Continuation mark on every page but the last; the return's totals on
    // the last page only.
    documents::FooterParts footer;
    if (member.continuationMark)
        footer.continuation = "ppLblContinue";
    if (member.totalsLastPageOnly)
        footer.lastPageOnly = {"ppDBGTotal", "ppDBTDisc", "ppDBNTotal", "ppLblGTotal", "ppLblTDisc", "ppLblNTotal"};
    documents::AttachFooterHandlers(report, data, footer);
    // The serial numbers under each line: the memo as high as its rows
    // (0.15 inch each), the band grown by as much; nothing for a line
    // without serials.
    if (!t.serialMemo.isEmpty())
        documents::AttachSerialMemoHandler(report, data.lines(), {t.serialMemo, t.serialLabel, "SN_TEXT", true, 5});
}

} // namespace movements

// ---- the dialog ------------------------------------------------------------------------

using movements::PrintMember;
using movements::PrintType;

TdlgMovementDoc::TdlgMovementDoc(TdmMovement &dm, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, dm.CurrentId, pdfRoot, parent), m_dm(dm),
      m_member(*movements::PrintMemberOf(dm.kind().letter))
{
    // Drops the leading T of the class name, so "TdlgReturnDoc" gives the object name
    // "dlgReturnDoc".
    setObjectName(QString(m_member.dialogClass).mid(1));
    // the base's direct-PDF button under this dialog's name and caption
    BitBtn4 = BitBtnDirectPrint;
    BitBtn4->setObjectName("BitBtn4");
    BitBtn4->setText("Print - PDF");
    cbSN = ui::makeCheckBox(this, "cbSN", "SN Tracking");
    if (auto *ticks = findChild<QHBoxLayout *>("layoutTicks"))
        ticks->insertWidget(1, cbSN);
    // The clicked signal comes from the user's action only, so ticking the box from code does not
    // run this handler.
    if (m_member.logsActivateAndDesign)
        connect(cbSN, &QCheckBox::clicked, this, [this] { DesignBoxClick(); });

    // serial numbers per printed row and their width
    m_serialsPerRow = numbers::setting("Register.ini GENERAL SN_COLUMN", SN_COLUMN, 0, 0, 100);
    m_serialWidth = numbers::setting("Register.ini GENERAL SN_LENGTH", SN_LENGTH, 0, 0, 1000);
    // "SN Tracking" only where serials are tracked
    cbSN->setVisible(m_member.snTrackingBox && SERIAL_NUMBER == "T");
    // the document type
    if (m_member.types.size() > 1) {
        // Only the sub-document "AC", regardless of case and surrounding blanks, selects the
        // average cost type. Any other value, including an empty one, leads to the quantity type
        // at index 0.
        const bool byCost = m_dm.Header(m_id).subDocument.trimmed().toUpper() == "AC";
        setDocumentItems({});
        // a group of their own: the base's items come and go with the titles
        auto *types = new QWidget(rgDocument);
        auto *typesLayout = new QVBoxLayout(types);
        typesLayout->setContentsMargins(0, 0, 0, 0);
        RadioButton1 = new QRadioButton(m_member.types.at(0).choice, types);
        RadioButton1->setObjectName("RadioButton1");
        RadioButton2 = new QRadioButton(COST_METHOD == "LATEST" ? QStringLiteral("Adjustment (Latest Cost)")
                                                                : m_member.types.at(1).choice,
                                        types);
        RadioButton2->setObjectName("RadioButton2");
        typesLayout->addWidget(RadioButton1);
        typesLayout->addWidget(RadioButton2);
        rgDocument->layout()->addWidget(types);
        // only the document's own type can be printed
        (byCost ? RadioButton2 : RadioButton1)->setChecked(true);
        (byCost ? RadioButton1 : RadioButton2)->setEnabled(false);
        // Set directly because setChecked does not emit clicked, so RadioButton1Click has not run
        // at this point.
        m_type = byCost ? 1 : 0;
        RadioButton1->setText(m_member.types.at(0).title);
        RadioButton2->setText(m_member.types.at(1).title);
        connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
        connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    }
    // Toggled reacts to changes made by code as well as by the user. Qt emits it before clicked,
    // so title and template name are already up to date when DesignBoxClick runs.
    connect(cbSN, &QCheckBox::toggled, this, [this] { DeriveNames(); });
    // rights and the variant list (through the base)
    DeriveNames();
}

TdlgMovementDoc::~TdlgMovementDoc() = default;

void TdlgMovementDoc::DeriveNames()
{
    const movements::PrintType &t = m_member.types.at(size_t(m_type));
    // The serial form needs a kind that has such names, a type with a serial title, and a box that
    // is both shown and ticked. It asks isHidden because isVisible would be false for every child
    // while the constructor runs, before the dialog is on screen.
    const bool serial = m_member.serialNames && !t.snTitle.isEmpty() && !cbSN->isHidden() && cbSN->isChecked();
    const QString title = serial ? t.snTitle : t.title;
    const QString base = serial ? t.snBase : t.base;
    // Nothing is rebuilt while the names stay the same. With the quantity adjustment, ticking the
    // box changes the base from "Adjustment" to "Adjustment SN", so the list is rebuilt for
    // "Adjustment SN.rtm".
    if (title == m_title && base == m_base)
        return;
    m_title = title;
    m_base = base;
    // The variant list always belongs to the title it prints under: entry i
    // of another title's list would print a variant file of this title that
    // may not exist.
    CreateDocument(m_title, m_base + ".rtm");
    // The two type buttons replace the base's own title items, so those are cleared again after
    // CreateDocument.
    if (RadioButton1)
        setDocumentItems({});
}

void TdlgMovementDoc::RadioButton1Click()
{
    // Both buttons share this handler, so it reads the state of the second one instead of relying
    // on which was clicked. Kinds with one type have no buttons and stay at index 0.
    m_type = RadioButton2 && RadioButton2->isChecked() ? 1 : 0;
    DeriveNames();
}

void TdlgMovementDoc::DesignBoxClick()
{
    if (!m_member.logsActivateAndDesign)
        return;
    // The qualified calls name the class whose handler runs. Kinds with listing log lines run the
    // handler of TdlgReport first and then the one of the direct base.
    if (m_member.listingLogLines)
        TdlgReport::cbDesignClick();
    TdlgDocumentPrint::DesignBoxClick();
}

void TdlgMovementDoc::FormShow()
{
    if (m_member.listingLogLines)
        TdlgReport::FormShow();
    // With this switch off, as for the supplier return note, the direct base's FormShow does not
    // run, so anything added there does not reach that kind.
    if (m_member.logsActivateAndDesign)
        TdlgDocumentPrint::FormShow();
}

void TdlgMovementDoc::FormClose(bool &canClose)
{
    // Both steps get the same canClose, so the second one sees what the first has decided. Unlike
    // at opening, the direct base's step runs for each kind.
    if (m_member.listingLogLines)
        TdlgReport::FormClose(canClose);
    TdlgDocumentPrint::FormClose(canClose);
}

report::Template TdlgMovementDoc::BuiltInLayout(const QString &) const
{
    const movements::PrintType &t = m_member.types.at(size_t(m_type));
    // The serial form is recognised by the base name: DeriveNames stores either the type's base or
    // its snBase. A type with a serial title therefore needs two different base names.
    return movements::BuiltInLayout(m_member, m_type, m_base != t.base);
}

bool TdlgMovementDoc::CreateTemplateWhenMissing(const QString &defaultFile)
{
    // the kind's built-in layout, never a shipped file
    report::saveTemplate(BuiltInLayout(defaultFile), defaultFile);
    return true;
}

QString TdlgMovementDoc::PdfFolder() const
{
    return m_dm.description().kind.pdfFolder;
}

QString TdlgMovementDoc::PdfFile(QString *refusal) const
{
    // The year comes from today's date and not from the document's, so a December document printed
    // in January is placed under the new year. The invoice number is taken from the header at each
    // call.
    return movements::MovementPdfPath(m_member, m_type, m_pdfRoot, PdfFolder(), QDate::currentDate().year(), m_id,
                                      m_dm.Header(m_id).invoiceNo, refusal);
}

std::unique_ptr<documents::DocumentPrintData> TdlgMovementDoc::MakeData()
{
    // the store of keying is read with the header
    auto data = std::make_unique<movements::MovementPrintData>(m_dm.description(), m_dm.sys(), m_dm.app(), m_dm.stk());
    // Serials are read whenever the type has a serial memo, whether or not the box is ticked; the
    // box only decides which title and template are used.
    data->SetSerials(m_serialsPerRow, m_serialWidth, !m_member.types.at(size_t(m_type)).serialMemo.isEmpty());
    return data;
}

documents::DisplayFormats TdlgMovementDoc::ReportFormats() const
{
    documents::DisplayFormats formats;
    for (const movements::ElementFormat &f : m_member.types.at(size_t(m_type)).formats)
        formats.push_back({f.element, movements::pictureOf(f.picture)});
    return formats;
}

void TdlgMovementDoc::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    // The cast holds because MakeData creates this very type. If MakeData ever returned another
    // one, this line would have to change with it.
    movements::AttachPrintHandlers(report, m_member, m_type, static_cast<movements::MovementPrintData &>(data));
}

void TdlgMovementDoc::LogOutput(Output output)
{
    // The extra line is written for preview and print but not for a PDF, and it comes on top of
    // the base's logging below.
    if (m_member.listingLogLines && output != Output::Pdf)
        WriteLog("#3  ", DocumentType(), output == Output::Print ? "Print" : "Preview");
    // A PDF follows the kind's switch, preview and print follow the type's. A return outwards PDF
    // is logged, for instance, while previewing or printing an average cost adjustment is not.
    const bool logged = output == Output::Pdf ? m_member.logsPrintDirect
                                              : m_member.types.at(size_t(m_type)).logsPreviewAndPrint;
    if (logged)
        TdlgDocumentPrint::LogOutput(output);
}

namespace movements {

// Runs the dialog modally for the current document. True means that it was opened and closed
// again, not that something was printed; false means a kind without print entry, no current
// document or, in dialog mode, a status that does not allow printing.
bool ShowMovementPrint(QWidget *parent, const MovementDescription &kind, TdmMovement &dm, PrintMode mode,
                       const QString &pdfRoot)
{
    if (!PrintMemberOf(kind.kind.letter) || dm.CurrentId.isEmpty())
        return false;
    if (mode == PrintMode::Dialog) {
        if (!documents::PrintAllowed(dm.Header(dm.CurrentId).status, UserHasAccess))
            return false;
    }
    TdlgMovementDoc dlg(dm, pdfRoot, parent);
    // Has to come before exec, so that the dialog is already limited to the PDF when it appears.
    if (mode == PrintMode::DirectPdf)
        dlg.DirectPdfOnly();
    dlg.exec();
    return true;
}

// Gives the document window a print callback for one kind. For a kind without print entry the
// function object is empty, so it must be tested before it is called.
std::function<void(const documents::PrintRequest &)> MovementPrintDialog(const QString &letter)
{
    if (!PrintMemberOf(letter))
        return {};
    // The letter is captured by value because the callback outlives this call. The PDF folder is
    // read at each request, so a changed setting applies to the next print.
    return [letter](const documents::PrintRequest &request) {
        auto *dm = dynamic_cast<TdmMovement *>(request.document);
        const MovementDescription *kind = Description(letter);
        // A request whose document is not a movement, or a letter without a description, ends here
        // without opening anything.
        if (!dm || !kind)
            return;
        ShowMovementPrint(request.parent, *kind, *dm, request.directPdfOnly ? PrintMode::DirectPdf : PrintMode::Dialog,
                          documents::PostingSettings::FromProgram().pdfFolder);
    };
}

// Writes the PDF of the current document without showing the dialog, by building it and calling
// its print step directly. An unknown kind, no current document or a blank folder gives an empty
// string before anything is built; otherwise the result is what BitBtn1Click returns.
QString DirectPrintMovementToPdf(const MovementDescription &kind, TdmMovement &dm, const QString &pdfRoot)
{
    if (!PrintMemberOf(kind.kind.letter) || dm.CurrentId.isEmpty() || pdfRoot.trimmed().isEmpty())
        return QString();
    TdlgMovementDoc dlg(dm, pdfRoot);
    dlg.DirectPdfOnly();
    return dlg.BitBtn1Click(TdlgMovementDoc::Output::Pdf);
}

} // namespace movements
