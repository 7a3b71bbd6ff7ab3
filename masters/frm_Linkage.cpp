/*
 * Defines the classification masters and adds what each window needs beyond the editable grid. The
 * definition functions describe table, sorting, columns and listing, and the window constructors
 * hand them to the base class. A linkage window reads its protected rows on each show, makes the
 * missing ones through its own table, and later checks deletes against that same list. The group
 * window adds a second table of purchasers tied to the group table, which must let go of its
 * widgets before it is freed. The attribute window instead treats two fields as lists with one
 * entry per line, in the cell, in the editor and on paper.
 */
#include "masters/frm_Linkage.h"

#include "masters/GridEditors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the definition shared by the four linkages; the word also names the connections, so
// "Brand" gives "CoBrandDB" and "CoBrandStk". The listing word gives the template and title in the
// same way: "Brand.rtm" and "Brand Listing".
MasterFileDef LinkageDef(const QString &caption, const QString &word, const QString &table, const QString &stamp,
                         const QString &listingWord)
{
    using ui::EditorKind;
    MasterFileDef d(caption, word, table, "POSAPP", "Co" + word + "DB", "Co" + word + "Stk", stamp);
    d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
    d.listing = {listingWord, listingWord + ".rtm", listingWord + " Listing", {}};
    ui::GridColumn forecast = ui::column("M_FORECAST", "Forecast", 14);
    d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 45),
                 ui::column("M_ODESC", "Other Description", 45), forecast};
    d.logCancel = true;
    return d;
}

// A memo cell: one entry per line, typed in a box that opens over the rows
// below; Enter starts a new line, Tab leaves the cell.
class MemoCellDelegate : public masters::CellDelegate {
public:
    using masters::CellDelegate::CellDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QPlainTextEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Setting the text again would move the cursor to the start and drop the undo history, so
        // an equal text is left alone.
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QPlainTextEdit *>(editor)->toPlainText();
        // Leaving the cell without a change writes nothing to the model.
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text, Qt::EditRole);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        // The box is six rows high, or six text lines if that is more: a 20 pixel row with a 16
        // pixel font gives max(120, 96) = 120.
        r.setHeight(std::max(r.height() * 6, editor->fontMetrics().height() * 6));
        editor->setGeometry(r);
    }

protected:
    // Calls Qt's filter directly and so passes over the one of CellDelegate. Qt's filter leaves
    // Enter to a plain text box but still takes Tab as the end of the edit.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Enter belongs to the memo: a new entry
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The lines of a memo shown side by side in a one-line cell.
void ShowLinesInOne(db::Field &field)
{
    // Only the display text is joined: "S\r\nM\r\nL" shows as "S, M, L". When the text is asked
    // for other than for display, it comes back with its line breaks, which the memo editor needs
    // to show one entry per line.
    field.onGetText = [](const db::Field &f, bool displayText) {
        const QString text = f.asString();
        return displayText ? text.split('\n', Qt::SkipEmptyParts).replaceInStrings("\r", "").join(", ") : text;
    };
}

} // namespace

// The definition is built on the first call and lives until the program ends, so the returned
// reference stays valid for every window that uses it. The other definition functions work the
// same way.
const MasterFileDef &BrandDef()
{
    static const MasterFileDef def = LinkageDef("Brand Master", "Brand", "MAS_BRAND", "BRANDX", "Brand");
    return def;
}

const MasterFileDef &CategoryDef()
{
    static const MasterFileDef def = LinkageDef("Category Master", "Category", "MAS_CATEGORY", "CATEGO", "Category");
    return def;
}

const MasterFileDef &GroupDef()
{
    static const MasterFileDef def = LinkageDef("Group Master", "Group", "MAS_GROUP", "GROUPX", "Group");
    return def;
}

const MasterFileDef &DepartmentDef()
{
    static const MasterFileDef def =
        LinkageDef("Department Master", "Department", "MAS_DEPARTMENT", "DEPART", "Department");
    return def;
}

const MasterFileDef &ColorSizeDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Attribute & Size", "ColorSize", "MAS_COLORSIZE", "POSAPP", "CoColorSizeDB", "CoColorSizeStk",
                        "SIZEXX");
        // M_ODESC is a column here but not a sort field, unlike in the linkages.
        d.sortFields = {"M_CODE", "M_DESC"};
        // This listing names its own columns, because the two lists have to be printed beside the
        // code and descriptions.
        d.listing = {"Attribute Size",
                     "Attribute Size.rtm",
                     "Attribute & Size Listing",
                     {{"M_CODE", "CODE", 20, {}, report::Align::Left},
                      {"M_DESC", "DESCRIPTION", 40, {}, report::Align::Left},
                      {"M_ODESC", "OTHER DESCRIPTION", 40, {}, report::Align::Left},
                      {"M_ROW", "ATTRIBUTE", 38, {}, report::Align::Left},
                      {"M_COLUMN", "SIZE", 38, {}, report::Align::Left}}};
        d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 25),
                     ui::column("M_ODESC", "Other Description", 25), ui::column("M_ROW", "Attribute", 40),
                     ui::column("M_COLUMN", "Size", 40)};
        d.logCancel = true;
        return d;
    }();
    return def;
}

// ---- linkages ------------------------------------------------------------------------------

TfrmLinkage::TfrmLinkage(const MasterFileDef &def, const QString &defaultKey, QWidget *parent)
    : TfrmGridMaster(def, parent), m_defaultKey(defaultKey)
{
    tblMaster().fieldByName("M_FORECAST").setDisplayFormat(AMT_PICTURE);
}

// The check comes after the base class has shown the window, and runs again on each show, so a
// changed setting is picked up without making a new window.
void TfrmLinkage::FormShow()
{
    TfrmGridMaster::FormShow();
    CheckDefaultRows();
}

// Fills m_protected even for a user without CHGMAS, since BeforeDelete depends on it. Each row is
// handled on its own: the return inside the guarded step ends only that row, and a failure does
// not keep the next one from being tried. If both settings name one code, the second pass finds
// the row just made.
void TfrmLinkage::CheckDefaultRows()
{
    // 1. the codes the delete test protects, as the settings hold them now
    m_protected = LinkageDefaultRows(m_defaultKey);
    // 2. only a user who may change masters makes the missing rows
    if (!UserHasAccess("CHGMAS"))
        return;
    db::Table &t = tblMaster();
    for (const LinkageDefaultRow &row : m_protected) {
        const bool ok = RunGuarded([&] {
            // Asks the database rather than searching the open table, so the grid's cursor does
            // not move when nothing is missing.
            if (db::exists(masterConnection(), "SELECT M_CODE FROM " + def().table + " WHERE M_CODE = ?", {row.code}))
                return;
            // 3.-4. saved through the table: the save is stamped and logged
            t.append();
            t["M_CODE"].setValue(row.code);
            t["M_DESC"].setValue(row.desc);
            t["M_ODESC"].setValue(row.desc);
            t.post();
        });
        // A failed post leaves the table in its insert; it is cancelled so that the next row can
        // be appended.
        if (!ok && t.inEditMode())
            RunGuarded([&] { t.cancel(); });
    }
}

// Refuses to delete a row whose code is in the list read at the last show. Without the right, the
// test is skipped and the base class gives its own refusal, so the user is told of the missing
// right and not of the default row.
void TfrmLinkage::BeforeDelete()
{
    // the refusals of the pattern (no right to change or delete) come first
    if (!readOnly() && UserHasAccess("DELMAS")) {
        const QString code = tblMaster().fieldByName("M_CODE").asString();
        for (const LinkageDefaultRow &row : m_protected) {
            if (row.code == code) {
                ui::Dialogs::instance().message(DefaultLinkageDenied, ui::MsgType::Error, ui::Ok);
                // The message has been shown already; Abort just stops the delete before the base
                // class does its part.
                throw db::Abort{};
            }
        }
    }
    TfrmGridMaster::BeforeDelete();
}

TfrmBrand::TfrmBrand() : TfrmLinkage(BrandDef(), "DEFAULT_BRAND") {}
TfrmCategory::TfrmCategory() : TfrmLinkage(CategoryDef(), "DEFAULT_CATEGORY") {}
TfrmDepartment::TfrmDepartment() : TfrmLinkage(DepartmentDef(), "DEFAULT_DEPARTMENT") {}

// ---- groups and their purchasers ---------------------------------------------------------

TfrmGroup::TfrmGroup() : TfrmLinkage(GroupDef(), "DEFAULT_GROUP")
{
    // The purchasers need the group table as their master, which exists only once the base
    // constructor has run.
    m_purchasers = std::make_unique<TdmGroupPurchaser>(masterConnection(), tblMaster());
    m_purchasers->SetReadOnly(readOnly());
    m_purchasers->Open();

    pnlPurchaser = new QWidget(TabSheet1);
    pnlPurchaser->setObjectName("pnlPurchaser");
    auto *layout = new QVBoxLayout(pnlPurchaser);
    layout->setContentsMargins(0, 4, 0, 0);
    navPurchaser = new TDBNavigator("navPurchaser", pnlPurchaser);
    navPurchaser->setDataSource(&tblPurchaser());
    navPurchaser->setReadOnly(readOnly());
    // Moving is left to the grid; the navigator keeps its other buttons.
    for (TDBNavigator::Button hidden : {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next,
                                        TDBNavigator::Last, TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navPurchaser->button(hidden)->hide();
    dbgPurchaser = ui::makeDataGrid(pnlPurchaser, "dbgPurchaser", tblPurchaser(),
                                    {ui::column("M_CODE", "Code", 30),
                                     ui::column("Purchaser", "Purchaser", 40, ui::EditorKind::ReadOnly)},
                                    !readOnly());
    if (!readOnly())
        masters::MakeGridEditable(dbgPurchaser, navPurchaser);
    // The entries come from a function, which refreshes the user query on each call so that new
    // users appear. Each entry pairs the code to store with the text to show: code U01,
    // description "Clerk" and user group "STORE" give "U01" and "U01  Clerk  STORE". If the query
    // fails, the list holds what was read until then, possibly nothing.
    masters::SetCellEditor(dbgPurchaser, "M_CODE", new masters::CodeListDelegate([this] {
                               QList<masters::CodeListDelegate::Entry> list;
                               RunGuarded([&] {
                                   db::Query &users = m_purchasers->qryUser();
                                   users.refresh();
                                   for (users.first(); !users.eof(); users.next())
                                       list.append({users["M_CODE"].asTrimmed(),
                                                    users["M_CODE"].asTrimmed() + "  " + users["M_DESC"].asTrimmed() +
                                                        "  " + users["M_USERGROUP"].asTrimmed()});
                               });
                               return list;
                           }));
    auto *title = new QLabel("Purchaser", pnlPurchaser);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addLayout(ui::buttonRow({navPurchaser}, Qt::AlignLeft));
    layout->addWidget(dbgPurchaser, 1);

    // the purchasers under the groups, the splitter between them
    auto *tabLayout = static_cast<QVBoxLayout *>(TabSheet1->layout());
    // The grid leaves the tab's layout before the splitter takes it over, as a widget must not be
    // managed by both. The cast relies on the tab having a vertical box layout.
    tabLayout->removeWidget(dbgMaster);
    auto *split = new QSplitter(Qt::Vertical, TabSheet1);
    split->setObjectName("splGroup");
    split->addWidget(dbgMaster);
    split->addWidget(pnlPurchaser);
    // The groups get the larger weight; Qt applies it to each widget's initial size, so 3 to 2 is
    // not an exact ratio of heights.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    tabLayout->addWidget(split);

    // Only "T" after trimming turns the panel on; a missing key counts as "F", and "t" or "1"
    // leave it off too. The setting affects only what is seen: the purchaser table is open either
    // way.
    const bool enabled =
        ini::IniFile(SetupIni()).readString("GENERAL", "GROUP_PURCHASER_ENABLE", "F").trimmed() == "T";
    pnlPurchaser->setVisible(enabled);
}

// m_purchasers is destroyed before Qt deletes the child widgets, so the grid and the navigator
// must drop its table here or they would be left pointing at freed data.
TfrmGroup::~TfrmGroup()
{
    dbgPurchaser->setModel(nullptr);
    navPurchaser->setDataSource(nullptr);
}

// The purchasers go over the master connection, the same one that DependentConnections names.
void TfrmGroup::DeleteDependents(const QString &code)
{
    m_purchasers->DeleteGroupPurchasers(code);
}

void TfrmGroup::AfterDelete()
{
    TfrmLinkage::AfterDelete();
    // The open purchaser table may still show rows that DeleteDependents removed, so it is read
    // again. The guard keeps a failed refresh from disturbing a delete that is already done.
    RunGuarded([this] { tblPurchaser().refresh(); });
}

// ---- attribute and size ----------------------------------------------------------------------

TfrmColorSize::TfrmColorSize() : TfrmGridMaster(ColorSizeDef())
{
    // M_CODE is not among the copied fields, because a copy needs a code of its own.
    CopyRec->Fields = {"M_COLUMN", "M_DESC", "M_ODESC", "M_ROW"};
    ShowLinesInOne(tblMaster().fieldByName("M_ROW"));
    ShowLinesInOne(tblMaster().fieldByName("M_COLUMN"));
    masters::SetCellEditor(dbgMaster, "M_ROW", new MemoCellDelegate);
    masters::SetCellEditor(dbgMaster, "M_COLUMN", new MemoCellDelegate);
}

// Gives the print command a dialog whose layout lets the two lists grow; the caller owns it.
TdlgMasterDoc *TfrmColorSize::CreateListing()
{
    return new TdlgColorSizeDoc(&tblMaster());
}

TdlgColorSizeDoc::TdlgColorSizeDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(ColorSizeDef().listing, dataset, parent)
{
    setObjectName("dlgColorSizeDoc");
}

report::Template TdlgColorSizeDoc::ColorSizeLayout()
{
    // Starts from the standard layout and changes only the two list elements, so the other columns
    // follow the definition. The layout must have a detail band, since the pointer is used
    // untested.
    report::Template tpl = DefaultLayout(ColorSizeDef().listing);
    // the lists print one entry per line, the line growing with them
    for (report::Element &e : tpl.band(report::BandKind::Detail)->elements) {
        if (e.field == "M_ROW" || e.field == "M_COLUMN") {
            e.kind = report::ElementKind::Memo;
            e.stretch = true;
        }
    }
    return tpl;
}
