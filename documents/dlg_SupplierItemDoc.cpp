/*
 * Prints the item entry grid as a listing for a purchase order, receiving or stock take. The
 * constructor copies the rows and their stock figures into an in-memory dataset and hands it to
 * the report dialog with a report name and template file chosen by mode. CreateTemplateWhenMissing
 * supplies a default layout, and PrepareReport fills its labels and, for a stock take with
 * serials, the memo under each item. The two are tied together by element names such as
 * ppLblSortBy and ppMemoSN, which must stay the same in both.
 */
#include "dlg_SupplierItemDoc.h"
#include "platform/numbers/Numbers.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QFileInfo>

using documents::EntryMode;

namespace {

// The constructor fills rows by position, so its 20 values must follow this order exactly.
// M_BALANCE is the quantity from the grid, S_BALANCE the stock balance.
const std::vector<db::MemoryDataset::Column> ListColumns = {
    {"M_BRAND"}, {"M_CATEGORY"}, {"M_GROUP"}, {"M_DEPARTMENT"}, {"M_SHELF"},
    {"M_PLUCODE"}, {"M_DESC"}, {"M_COLOR"}, {"M_SIZE"},
    {"M_BALANCE", QMetaType::Double}, {"M_COST", QMetaType::Double}, {"M_PRICE", QMetaType::Double},
    {"S_BALANCE", QMetaType::Double}, {"S_COMMIT_IN", QMetaType::Double}, {"S_COMMIT_OUT", QMetaType::Double},
    {"S_LPCOST", QMetaType::Double}, {"S_LPDATE", QMetaType::QDate},
    {"M_PLULINKID"}, {"M_LINKCODE"}, {"M_ORIGCOST", QMetaType::Double},
};

} // namespace

// Serials count only for a stock take; in another mode the flag is dropped, so the name, template
// and layout all follow the plain listing.
TdlgSupplierItemDoc::TdlgSupplierItemDoc(EntryMode mode, const std::vector<documents::SupplierItemRow> &rows,
                                         const QHash<QString, documents::StockFigures> &figures,
                                         const QString &sortBy, const QString &criteria, QWidget *parent,
                                         bool withSerials, QHash<QString, QStringList> serials)
    : TdlgReport(parent), m_mode(mode), m_withSerials(mode == EntryMode::StockTake && withSerials),
      m_serials(std::move(serials)), m_sortBy(sortBy), m_criteria(criteria)
{
    const ini::IniFile registerIni(RegisterIni());
    // A missing SN_COLUMN reads as 4 and a missing SN_LENGTH as 20; both are passed with their
    // permitted range, 1 to 100 and 1 to 1000.
    m_snColumn = numbers::setting("Register.ini GENERAL SN_COLUMN", registerIni.readString("GENERAL", "SN_COLUMN", "4"), 4, 1, 100);
    m_snLength = numbers::setting("Register.ini GENERAL SN_LENGTH", registerIni.readString("GENERAL", "SN_LENGTH", "20"), 20, 1, 1000);
    setObjectName("dlgSupplierItemDoc");
    m_rows.setObjectName("ppDBSupplierItem");
    m_rows.setColumns(ListColumns);
    std::vector<db::Row> data;
    data.reserve(rows.size());
    for (const documents::SupplierItemRow &r : rows) {
        const documents::StockFigures f = figures.value(r.plulinkid);
        // M_PRICE is left null, as is S_LPDATE without a valid date. Items missing from figures
        // get default-constructed ones.
        data.push_back({r.brand, r.category, r.group, r.department, r.shelf, r.plucode, r.desc, r.color, r.size,
                        r.balance, r.cost, QVariant(), f.balance, f.commitIn, f.commitOut, f.lpCost,
                        f.lpDate.isValid() ? QVariant(f.lpDate) : QVariant(), r.plulinkid, r.linkcode,
                        r.origCost});
    }
    m_rows.setRows(std::move(data));
    m_rows.open();
    // Comes last, when the dataset is open and the members that the template and report methods
    // read are set.
    ListingCreate(ReportName(mode, m_withSerials), TemplateFolder(FORM, "Form"), TemplateFile(mode, m_withSerials),
                  &m_rows);
}

TdlgSupplierItemDoc::~TdlgSupplierItemDoc() = default;

// withSerials matters only for a stock take, which leaves the switch and is named below it.
QString TdlgSupplierItemDoc::ReportName(EntryMode mode, bool withSerials)
{
    switch (mode) {
    case EntryMode::Purchase: return QStringLiteral("Item Entry Purchase Order");
    case EntryMode::Receiving: return QStringLiteral("Item Entry Receiving");
    case EntryMode::StockTake: break;
    }
    return withSerials ? QStringLiteral("Item Entry Stock Take With Serial Number")
                       : QStringLiteral("Item Entry Stock Take");
}

// The serial variant has a file name of its own, not its report name plus ".rtm". The others are
// derived: receiving gives "Item Entry Receiving.rtm".
QString TdlgSupplierItemDoc::TemplateFile(EntryMode mode, bool withSerials)
{
    if (mode == EntryMode::StockTake && withSerials)
        return QStringLiteral("Item Entry Stock Take SN.rtm");
    return ReportName(mode) + ".rtm";
}

QString TdlgSupplierItemDoc::DocumentName(EntryMode mode)
{
    switch (mode) {
    case EntryMode::Purchase: return QStringLiteral("Purchase Order");
    case EntryMode::Receiving: return QStringLiteral("Receiving");
    case EntryMode::StockTake: break;
    }
    return QStringLiteral("Stock Take");
}

bool TdlgSupplierItemDoc::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo target(defaultFile);
    // A shipped template takes precedence; the layout below is built only when none could be
    // installed.
    if (InstallShippedTemplate(target.path(), "Form", target.fileName()))
        return true;
    std::vector<report::Column> columns{{"M_PLUCODE", "SKU CODE", 30}, {"M_DESC", "DESCRIPTION", 70},
                                        {"M_COLOR", "ATTRIBUTE", 24}, {"M_SIZE", "SIZE", 15},
                                        {"M_BALANCE", "QUANTITY", 22, QString(), report::Align::Right}};
    // a count list has no costs
    if (m_mode != EntryMode::StockTake)
        columns.push_back({"M_COST", "COST", 24, QString(), report::Align::Right});
    report::Template tpl = report::defaultListing(ReportName(m_mode, m_withSerials), columns);
    tpl.name = QFileInfo(defaultFile).completeBaseName();
    // the item's serials under its row, in a fixed-pitch font so they line up
    if (report::Band *detail = m_withSerials ? tpl.band(report::BandKind::Detail) : nullptr) {
        report::Element memo;
        memo.kind = report::ElementKind::Memo;
        memo.name = "ppMemoSN";
        // Starts at the old bottom edge of the row, so it lies below the fields. Height 0 with
        // stretch means it takes up room only when there are serials to print.
        memo.x = 10, memo.y = detail->height, memo.width = tpl.pageWidth() - 10, memo.height = 0;
        memo.font.family = "Courier New";
        memo.font.size = 8;
        memo.stretch = true;
        detail->elements.push_back(memo);
    }
    // what the list was narrowed and sorted by, under the company line
    if (report::Band *title = tpl.band(report::BandKind::Title)) {
        auto label = [](const QString &name, double x, double y, double width, const QString &text) {
            report::Element e;
            e.kind = report::ElementKind::Label;
            e.name = name;
            e.x = x, e.y = y, e.width = width, e.height = 5;
            e.text = text;
            e.font.size = 9;
            return e;
        };
        title->elements.push_back(label("ppLblDocumentCaption", 0, 19, 25, "DOCUMENT :"));
        // Left empty here; PrepareReport() finds the label by its name and sets the text for each
        // listing.
        title->elements.push_back(label("ppLblDocument", 26, 19, 60, QString()));
        title->elements.push_back(label("ppLblSortByCaption", 0, 25, 25, "SORT BY :"));
        title->elements.push_back(label("ppLblSortBy", 26, 25, 60, QString()));
        report::Element criteria = label("ppMemoCriteria", 0, 31, tpl.pageWidth(), QString());
        criteria.kind = report::ElementKind::Memo;
        criteria.stretch = true;
        criteria.height = 0;
        title->elements.push_back(criteria);
        // Makes room for the added lines: the labels end at 19 + 5 = 24 and 25 + 5 = 30, and the
        // criteria memo starts at 31 and stretches from there.
        title->height = 33;
    }
    report::saveTemplate(tpl, os::nativePath(defaultFile));
    return true;
}

void TdlgSupplierItemDoc::PrepareReport(report::Report &report)
{
    report.setLabel("ppLblSortBy", m_sortBy);
    report.setLabel("ppLblDocument", DocumentName(m_mode));
    report.setLabel("ppMemoCriteria", m_criteria);
    // the cost column follows the cost picture, whatever the template says
    QStringList costFields;
    // The names are gathered first and the formats set afterwards, so the bands are not changed
    // while they are being walked. Elements are matched by field, whatever they are called in the
    // template.
    for (const report::Band &band : report.templ().bands)
        for (const report::Element &e : band.elements)
            if (e.kind == report::ElementKind::Field && e.field == "M_COST")
                costFields << e.name;
    for (const QString &name : costFields)
        report.setDisplayFormat(name, COS_PICTURE);
    if (!m_withSerials)
        return;
    // before each row: that item's prepared serials, or an empty memo of no height
    report.onBeforeBand(report::BandKind::Detail, [this](report::Report &r, const report::BandContext &) {
        // The dataset's current row tells which item is about to print. Without one the key is
        // empty.
        const QString key = m_rows.row() >= 0 ? m_rows.fieldByName("M_PLULINKID").asString() : QString();
        const documents::SerialMemoText memo = documents::SerialMemo(m_serials.value(key), m_snColumn, m_snLength);
        // the memo stretches to its lines; the page lays them out at line feeds
        r.setLabel("ppMemoSN", memo.printed());
        // Set for every row, so a memo hidden for an item without serials comes back for the next
        // item that has some.
        r.setVisible("ppMemoSN", memo.rows > 0);
    });
}
