/*
 * Shows a modal dialog in which the user searches and filters items from a caller's SQL statement,
 * ticks rows, and gets back the barcode and link id of the ticked ones. One query object is
 * shared: the dialog closes, rewrites and reopens it, while the grid model reads cell values
 * straight from it. The model must therefore be reset after each run, which also drops the ticks,
 * since they are kept as row numbers. Rows reach the grid in steps as the view asks for them.
 * Execute runs the bare statement first, and Search or Filter then add their conditions to that
 * same statement.
 */
#include "promotions/dlg_PluSelected.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/uni_Common.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace promotions {

namespace {

// One grid column. Its position in the table below is its column number in the model, so captions,
// widths and cell lookups all follow the order of that table.
struct PickColumn {
    const char *caption;
    const char *field;
    int width;
};
// The first entry has no field because it is the tick box, drawn from the model's own set of ticks
// and not from the query.
const PickColumn PickColumns[] = {
    {"Selected", "", 60},          {"Sku Code", "M_PLUCODE", 110}, {"Description", "M_DESC", 200},
    {"Other Description", "M_ODESC", 150}, {"Barcode", "M_BARCODE", 120}, {"Color", "M_COLOR", 60},
    {"Size", "M_SIZE", 60},        {"Category", "M_CATEGORY", 70}, {"Brand", "M_BRAND", 70},
    {"Department", "M_DEPARTMENT", 80}, {"Group", "M_GROUP", 60},
};
constexpr int PickColumnCount = int(sizeof(PickColumns) / sizeof(PickColumns[0]));
constexpr int FetchStep = 256;

// "SKU CODE" ... and the column each searches.
struct SearchBy {
    const char *word;
    const char *column;
};
const SearchBy SearchColumns[] = {
    {"SKU CODE", "M_PluCode"}, {"DESCRIPTION", "M_DESC"}, {"OTHER DESCRIPTION", "M_ODESC"}, {"BARCODE", "M_BARCODE"}};
// The contains pattern ("%" + text + "%") is two characters longer than the
// text: typed apart from the column, a text that fills the column still fits.
const QString PatternParam = QStringLiteral("CAST(:PATTERN AS VARCHAR(1000))");

} // namespace

// ---- grid model --------------------------------------------------------------------------------

PickModel::PickModel(db::Query &query, QObject *parent) : QAbstractTableModel(parent), m_query(query) {}

// Called after the query was opened or closed. Ticks are row numbers of the old result and would
// point at other items in the new one, so they go too. m_rows is what the view has been told,
// which may be fewer rows than the query can still deliver.
void PickModel::reset()
{
    beginResetModel();
    m_ticked.clear();
    m_rows = m_query.active() ? m_query.knownRowCount() : 0;
    endResetModel();
}

void PickModel::setAllTicked(bool ticked)
{
    if (ticked) {
        // every row of the grid: the rows not yet read are read first
        if (m_query.active()) {
            m_query.recordCount();
            const int known = m_query.knownRowCount();
            if (known > m_rows) {
                // The view must hear of the new rows before m_rows grows. With 256 rows shown and
                // 1000 known, rows 256 to 999 are announced.
                beginInsertRows(QModelIndex(), m_rows, known - 1);
                m_rows = known;
                endInsertRows();
            }
        }
        for (int r = 0; r < m_rows; ++r)
            m_ticked.insert(r);
    } else {
        m_ticked.clear();
    }
    // Repaints the tick column alone. With no rows there is no last row to build an index from, so
    // nothing is sent.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, 0), {Qt::CheckStateRole});
}

QString PickModel::fieldOf(int column)
{
    return column >= 0 && column < PickColumnCount ? QString::fromLatin1(PickColumns[column].field) : QString();
}

int PickModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PickModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : PickColumnCount;
}

QString PickModel::text(int row, const QString &field) const
{
    // columns the caller's statement does not select stay empty
    const db::Field *f = m_query.findField(field);
    return f ? m_query.rowValue(row, f->index()).toString() : QString();
}

QVariant PickModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    // The tick column answers for the check state and nothing else, so it shows a box without text
    // beside it.
    if (index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(m_ticked.contains(index.row()) ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role == Qt::DisplayRole)
        return text(index.row(), fieldOf(index.column()));
    return {};
}

QVariant PickModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < PickColumnCount)
        return QString::fromLatin1(PickColumns[section].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PickModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This flag is what lets the view's standard delegate turn a click on the box into a setData
    // call with the check state role.
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Accepts a change of the tick and refuses other edits, so the item data itself stays read-only in
// the grid.
bool PickModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    if (value.toInt() == Qt::Checked)
        m_ticked.insert(index.row());
    else
        m_ticked.remove(index.row());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// True also when the query already holds rows the view has not been told of, since reading for
// another purpose can move the query ahead of m_rows.
bool PickModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query.active() && (m_query.canFetchMore() || m_query.knownRowCount() > m_rows);
}

// Asks the query for another step, then announces whatever it holds beyond m_rows. If 256 rows are
// shown and 300 are known afterwards, rows 256 to 299 are inserted; if nothing new came, the view
// hears nothing.
void PickModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query.active())
        return;
    m_query.fetchMore(FetchStep);
    const int known = m_query.knownRowCount();
    if (known <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, known - 1);
    m_rows = known;
    endInsertRows();
}

// ---- dialog ------------------------------------------------------------------------------------

TdlgPluSelected::TdlgPluSelected(db::Database app, QWidget *parent) : ui::ModalDialog(parent), m_app(app)
{
    setObjectName("dlgPluSelected");
    setWindowTitle("Search Record");
    // The model keeps a reference to this query object, so the query is made first and later
    // reused with new SQL instead of being replaced.
    m_query = std::make_unique<db::Query>(m_app);
    m_query->setObjectName("qryTmp");
    m_model = std::make_unique<PickModel>(*m_query);

    auto *top = new QGridLayout;
    edtSearch = ui::makeEdit(this, "edtSearch");
    edtSearch->installEventFilter(this);
    cbSearchBy = ui::make<QComboBox>(this, "cbSearchBy");
    for (const SearchBy &s : SearchColumns)
        cbSearchBy->addItem(s.word);
    top->addWidget(ui::makeLabel(this, "lblSearch", "Search Characters"), 0, 0);
    top->addWidget(edtSearch, 0, 1);
    top->addWidget(ui::makeLabel(this, "lblSearchBy", "Search by"), 0, 2);
    top->addWidget(cbSearchBy, 0, 3);
    const auto filterBox = [this, top](const char *name, const QString &caption, int column) {
        auto *box = ui::make<QComboBox>(this, name);
        box->setMinimumWidth(150);
        top->addWidget(ui::makeLabel(this, QString(name) + "Label", caption), 1, column);
        top->addWidget(box, 1, column + 1);
        return box;
    };
    cbCategory = filterBox("cbCategory", "Category", 0);
    cbBrand = filterBox("cbBrand", "Brand", 2);
    cbDepartment = filterBox("cbDepartment", "Department", 4);
    cbGroup = filterBox("cbGroup", "Group", 6);
    btnFilter = ui::makeButton(this, "btnFilter", "Filter");
    top->addWidget(btnFilter, 1, 8);

    tvSelected = ui::make<QTableView>(this, "tvSelected");
    tvSelected->setModel(m_model.get());
    tvSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvSelected->setSelectionBehavior(QAbstractItemView::SelectItems);
    tvSelected->verticalHeader()->setDefaultSectionSize(20);
    // Widths can be set only once the model is attached, because the header has no sections before
    // that.
    for (int c = 0; c < PickColumnCount; ++c)
        tvSelected->setColumnWidth(c, PickColumns[c].width);

    btnTickAll = ui::makeButton(this, "btnTickAll", "Tick All");
    btnUnTick = ui::makeButton(this, "btnUnTick", "Un-Tick");
    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnCancel = ui::makeButton(this, "btnCancel", "Cancel");
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnTickAll);
    buttons->addWidget(btnUnTick);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(tvSelected, 1);
    main->addLayout(buttons);
    resize(1160, 600);

    connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
    connect(btnTickAll, &QPushButton::clicked, this, [this] { btnTickAllClick(); });
    connect(btnUnTick, &QPushButton::clicked, this, [this] { btnUnTickClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // FormCreate: the filter lists are read once, when the dialog opens
    edtSearch->clear();
    cbSearchBy->setCurrentIndex(0);
    fillFilter(cbCategory, "Mas_Category");
    fillFilter(cbBrand, "Mas_Brand");
    fillFilter(cbDepartment, "Mas_Department");
    fillFilter(cbGroup, "Mas_Group");
}

TdlgPluSelected::~TdlgPluSelected()
{
    // Members are destroyed before the base class deletes the child widgets, so the view would
    // outlive its model; it is detached first.
    tvSelected->setModel(nullptr);
}

// Fills a filter box with entries such as "010 | Drinks", below the entry that means no filter.
// conditions() cuts the code back out at the bar, so the two must agree on this format. The table
// name goes into the SQL as it stands and must be a fixed name, as in the constructor.
void TdlgPluSelected::fillFilter(QComboBox *box, const QString &table)
{
    box->addItem(NoFilter);
    for (const db::Row &r : db::rows(m_app, "Select M_Code, M_Desc From " + table + " Order by M_Code")) {
        box->addItem(r.at(0).toString() + " | " + r.at(1).toString());
    }
    box->setCurrentIndex(0);
}

// The base statement must end before any Where or Order by, since the search and the filter append
// their own to it. It must also offer the columns they name, M_PluLinkId among them.
void TdlgPluSelected::Prepare(const QString &baseStatement)
{
    m_base = baseStatement;
    m_result.clear();
    run({m_base, {}});
}

std::vector<PickedItem> TdlgPluSelected::Execute(const QString &baseStatement)
{
    Prepare(baseStatement);
    // Leaving by any way other than OK gives an empty list. OK without a tick gives an empty list
    // as well, so the caller cannot tell the two apart.
    if (exec() != QDialog::Accepted)
        m_result.clear();
    return m_result;
}

// The filter boxes that have a choice, as column and code. The column name serves as the parameter
// name too, so a column may appear here once only.
std::vector<TdlgPluSelected::Condition> TdlgPluSelected::conditions() const
{
    std::vector<Condition> list;
    const std::pair<QComboBox *, const char *> boxes[] = {
        {cbCategory, "M_CATEGORY"}, {cbBrand, "M_BRAND"}, {cbDepartment, "M_DEPARTMENT"}, {cbGroup, "M_GROUP"}};
    for (const auto &[box, column] : boxes) {
        if (box->currentText() == NoFilter)
            continue;
        list.push_back({column, GetField(box->currentText(), "|", 0).trimmed()});
    }
    return list;
}

// Searching for "cola" by DESCRIPTION with category 010 gives "... Where M_DESC Like CAST(:PATTERN
// ...) AND M_CATEGORY=:M_CATEGORY Order by M_DESC" with the values "%cola%" and "010". Values are
// bound by position, so they must be added in the order their parameters appear in the SQL.
TdlgPluSelected::Statement TdlgPluSelected::SearchStatement() const
{
    const SearchBy &by = SearchColumns[std::max(0, cbSearchBy->currentIndex())];
    Statement s;
    s.sql = m_base + " Where " + by.column + " Like " + PatternParam;
    s.values << "%" + edtSearch->text() + "%";
    for (const Condition &c : conditions()) {
        s.sql += " AND " + c.column + "=:" + c.column;
        s.values << c.code;
    }
    s.sql += QString(" Order by ") + by.column;
    return s;
}

// Without a chosen filter the statement is empty, which btnFilterClick takes as nothing to run,
// even if a search text is typed. Here the filters come first and the pattern last, in the SQL and
// in the values alike.
TdlgPluSelected::Statement TdlgPluSelected::FilterStatement() const
{
    const std::vector<Condition> list = conditions();
    if (list.empty())
        return {};
    Statement s;
    // This fixed condition opens the Where clause, so each filter after it can start with And.
    s.sql = m_base + " Where M_PluLinkId<>'' ";
    for (const Condition &c : list) {
        s.sql += " And " + c.column + "=:" + c.column;
        s.values << c.code;
    }
    // A text of blanks alone counts as no text here, though a text that is used goes into the
    // pattern untrimmed.
    if (!edtSearch->text().trimmed().isEmpty()) {
        const SearchBy &by = SearchColumns[std::max(0, cbSearchBy->currentIndex())];
        s.sql += QString(" And ") + by.column + " Like " + PatternParam + " Order by " + by.column;
        s.values << "%" + edtSearch->text() + "%";
    } else {
        s.sql += " Order by M_PluCode";
    }
    return s;
}

// Replaces the rows shown. On a database error the query is closed before the model is reset, so
// the grid ends up empty and does not read from a failed result; the message follows after that.
void TdlgPluSelected::run(const Statement &statement)
{
    m_query->close();
    try {
        m_query->setSql(statement.sql);
        // Binds by position and stops at the shorter of the two lists; the base statement alone
        // comes with no values.
        for (int i = 0; i < statement.values.size() && i < m_query->paramCount(); ++i)
            m_query->param(i).setValue(statement.values.at(i));
        m_query->open();
    } catch (const db::DbError &e) {
        m_query->close();
        m_model->reset();
        ui::showError(e.text());
        return;
    }
    m_model->reset();
}

namespace {
// A search text the searched column cannot hold matches nothing and the
// engine refuses it: said at once, naming the box and the column, and the
// rows shown stay. True when refused.
bool searchTooLong(const db::Query &list, const QComboBox &by, const QLineEdit &text)
{
    const SearchBy &column = SearchColumns[std::max(0, by.currentIndex())];
    const db::Field *field = list.findField(QString(column.column).toUpper());
    const int length = int(text.text().size());
    // The width is taken from the result now open. If that result lacks the column, or the column
    // is not text or has no known size, the search goes ahead. For a column of 20 characters, a
    // text of 20 passes and one of 21 is refused.
    if (!field || !field->isString() || field->size() <= 0 || length <= field->size())
        return false;
    ui::showError(QStringLiteral("The text in \"Search\" is too long: %1 holds at most %2 characters.")
                      .arg(by.currentText())
                      .arg(field->size()));
    return true;
}
} // namespace

void TdlgPluSelected::SearchEnter()
{
    if (searchTooLong(*m_query, *cbSearchBy, *edtSearch))
        return;
    run(SearchStatement());
}

void TdlgPluSelected::btnFilterClick()
{
    const Statement s = FilterStatement();
    if (s.sql.isEmpty())
        return;
    // The length matters only when FilterStatement really used the text, so the test for blanks is
    // the same as there.
    if (!edtSearch->text().trimmed().isEmpty() && searchTooLong(*m_query, *cbSearchBy, *edtSearch))
        return;
    run(s);
}

void TdlgPluSelected::btnTickAllClick()
{
    m_model->setAllTicked(true);
}

void TdlgPluSelected::btnUnTickClick()
{
    m_model->setAllTicked(false);
}

// Collects the ticked rows in grid order, reading from the query while it is still open. A column
// the caller's statement does not select comes back as an empty string.
void TdlgPluSelected::btnOKClick()
{
    m_result.clear();
    const db::Field *barcode = m_query->findField("M_BARCODE");
    const db::Field *key = m_query->findField("M_PLULINKID");
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!m_model->ticked(r))
            continue;
        m_result.push_back({barcode ? m_query->rowValue(r, barcode->index()).toString() : QString(),
                            key ? m_query->rowValue(r, key->index()).toString() : QString()});
    }
    accept();
}

void TdlgPluSelected::btnCancelClick()
{
    m_result.clear();
    reject();
}

// Enter in the search box starts the search. Returning true keeps the key from reaching the
// dialog, where Enter could press a default button.
bool TdlgPluSelected::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SearchEnter();
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}

} // namespace promotions
