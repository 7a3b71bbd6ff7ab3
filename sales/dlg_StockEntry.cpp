/*
 * Collects stock items by range into an in-memory table, lets the user type quantities against
 * them and turns the rows with a quantity into document lines. StockRangeList owns that table;
 * StockEntryModel shows a copy of its rows and writes each accepted quantity back to it;
 * TdlgStockEntry drives both from its buttons. Prepare must run first, since it creates the list
 * and the model. Build can be repeated to add further ranges, and OK appends the lines itself only
 * for kind "O".
 */
#include "dlg_StockEntry.h"
#include "shell/NumberBounds.h"

#include "dm_Sales.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace sales {

const QString UserInsertDeniedText = QStringLiteral("User Insert Denied !");
const QString StockEntryCaption = QStringLiteral("Stock Entry Screen");

namespace {

QString text(const QVariant &v) { return v.toString().trimmed(); }
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }

// The item column of each range; constant names, never input.
const char *const RangeColumns[StockRangeCount] = {"M_BRAND", "M_CATEGORY", "M_GROUP", "M_DEPARTMENT",
                                                   "M_DEFAULT_SUPPLIER"};

// This order is a contract: rowOf reads by position (M_BALANCE is 8, M_ORIGPRICE is 18), and Build
// supplies 19 values in the same sequence. A column added or moved here must be changed in those
// two places as well, or values land in the wrong fields without an error.
const QString ListColumns = QStringLiteral(
    "M_PLUCODE, M_LINKCODE, M_PLULINKID, M_CS_ROW, M_CS_COL, M_DESC, M_COLOR, M_SIZE, M_BALANCE, M_BRAND,"
    " M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_SUPPLIER, M_COST, M_ORIGCOST, M_PRICE, M_ORIGPRICE");

// Expects a row selected with ListColumns. The texts need no trimming here because Build trimmed
// them before storing.
StockEntryRow rowOf(const QVariantList &r)
{
    StockEntryRow row;
    row.plucode = r.at(0).toString();
    row.linkcode = r.at(1).toString();
    row.plulinkid = r.at(2).toString();
    row.csRow = r.at(3).toInt();
    row.csCol = r.at(4).toInt();
    row.desc = r.at(5).toString();
    row.color = r.at(6).toString();
    row.size = r.at(7).toString();
    row.qty = r.at(8).toDouble();
    row.brand = r.at(9).toString();
    row.category = r.at(10).toString();
    row.group = r.at(11).toString();
    row.department = r.at(12).toString();
    row.shelf = r.at(13).toString();
    row.supplier = r.at(14).toString();
    row.cost = r.at(15).toDouble();
    row.origCost = r.at(16).toDouble();
    row.price = r.at(17).toDouble();
    row.origPrice = r.at(18).toDouble();
    return row;
}

} // namespace

// The cast gives the parameter a width of its own instead of one taken from M_CODE. A null level
// comes back as an empty string.
QString CustomerPriceLevel(db::Database app, const QString &customer)
{
    return text(db::scalar(app, "SELECT M_PRICELEVEL FROM MAS_CUSTOMER WHERE M_CODE = CAST(? AS VARCHAR(100))",
                           {customer.trimmed()}));
}

// The work table lives only as long as this object, so every list starts empty. The price level is
// fixed here and applies to all later builds.
StockRangeList::StockRangeList(db::Database app, const QString &priceLevel)
    : m_app(app), m_level(priceLevel.trimmed())
{
    m_work = std::make_unique<db::LocalDatabase>(QStringLiteral(":memory:"));
    m_work->exec("CREATE TABLE TMP_STOCK_SUPP (M_PLUCODE VARCHAR(15) NOT NULL, M_LINKCODE VARCHAR(40) NOT NULL,"
                 " M_PLULINKID VARCHAR(56) NOT NULL, M_CS_ROW INTEGER, M_CS_COL INTEGER, M_DESC VARCHAR(40),"
                 " M_COLOR VARCHAR(10), M_SIZE VARCHAR(10), M_BALANCE DOUBLE DEFAULT 0, M_BRAND VARCHAR(6),"
                 " M_CATEGORY VARCHAR(6), M_GROUP VARCHAR(6), M_DEPARTMENT VARCHAR(6), M_SHELF VARCHAR(20),"
                 " M_SUPPLIER VARCHAR(6), M_COST DOUBLE, M_ORIGCOST DOUBLE, M_PRICE DOUBLE, M_ORIGPRICE DOUBLE)");
    // Build's INSERT OR IGNORE depends on this index being unique. Without it a second build over
    // the same range would list the items twice and SetQuantity would update both rows.
    m_work->exec("CREATE UNIQUE INDEX TMP_STOCK_SUPP_ID ON TMP_STOCK_SUPP (M_PLULINKID)");
    m_work->exec("CREATE INDEX TMP_STOCK_SUPP_CODE ON TMP_STOCK_SUPP (M_PLUCODE, M_LINKCODE)");
}

StockRangeList::~StockRangeList() = default;

// Adds to the list and does not replace it: building one brand and then another leaves both
// listed. With no range ticked, all active items with non-negative row and column numbers are
// taken.
int StockRangeList::Build(const StockRanges &ranges)
{
    // The price is the one for a quantity of 1 of 1 at the list's level. FIRST 1 keeps the
    // subselect to a single value should several price rows match. The result has no quantity
    // column, so its positions differ from ListColumns: 13 is the default supplier, 14 the cost
    // and 15 the price.
    QString sql = QStringLiteral(
        "SELECT S.M_PLUCODE, S.M_LINKCODE, S.M_PLULINKID, S.M_CS_ROW, S.M_CS_COL, S.M_DESC, S.M_COLOR, S.M_SIZE,"
        " S.M_BRAND, S.M_CATEGORY, S.M_GROUP, S.M_DEPARTMENT, S.M_SHELF, S.M_DEFAULT_SUPPLIER, S.M_UNITCOST,"
        " (SELECT FIRST 1 P.M_PRICE FROM MAS_STOCK_PRICE P WHERE P.M_PLULINKID = S.M_PLULINKID"
        "  AND P.M_LEVEL = CAST(? AS VARCHAR(100)) AND P.M_QTY = 1 AND P.M_OFQTY = 1)"
        " FROM MAS_STOCK S WHERE S.M_CS_ROW >= 0 AND S.M_CS_COL >= 0 AND S.M_ACTIVE = 'T'");
    // Parameters bind in the order of their marks in the text. The level comes first because the
    // price subselect stands before the WHERE clause; the range bounds are appended after it.
    QVariantList values{m_level};
    // one range: the first ticked, the others ignored
    for (int i = 0; i < StockRangeCount; ++i) {
        if (!ranges[size_t(i)].ticked)
            continue;
        // Both bounds are inclusive and compared as text, so "10" sorts before "9", and a From
        // above its To selects nothing. Only the column name is put into the text; the codes are
        // bound.
        sql += QStringLiteral(" AND S.%1 >= CAST(? AS VARCHAR(100)) AND S.%1 <= CAST(? AS VARCHAR(100))")
                   .arg(QLatin1String(RangeColumns[i]));
        values << ranges[size_t(i)].from.trimmed() << ranges[size_t(i)].to.trimmed();
        break;
    }
    std::vector<QVariantList> inserts;
    for (const db::Row &r : db::rows(m_app, sql, values)) {
        const double cost = r.at(14).toDouble();
        // An item without a price at this level is still listed, with price 0.
        const double price = r.at(15).isNull() ? 0.0 : r.at(15).toDouble();
        // The 0.0 after the size is the starting quantity, M_BALANCE. Cost and price are each
        // given twice, to fill the current and the original column with the same value.
        inserts.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2)), r.at(3).toInt(), r.at(4).toInt(),
                           text(r.at(5)), text(r.at(6)), text(r.at(7)), 0.0, text(r.at(8)), text(r.at(9)),
                           text(r.at(10)), text(r.at(11)), text(r.at(12)), text(r.at(13)), cost, cost, price, price});
    }
    // The result counts new rows, not matches. With 12 items listed and 10 found, of which 4 were
    // already there, the table grows to 18 and 6 is returned.
    const int before = Count();
    // an item already listed keeps its row and the quantity typed into it
    m_work->execEach("INSERT OR IGNORE INTO TMP_STOCK_SUPP (" + ListColumns +
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     inserts);
    return Count() - before;
}

std::vector<StockEntryRow> StockRangeList::Rows() const
{
    std::vector<StockEntryRow> rows;
    for (const QVariantList &r : m_work->rows("SELECT " + ListColumns + " FROM TMP_STOCK_SUPP ORDER BY M_PLUCODE, M_LINKCODE"))
        rows.push_back(rowOf(r));
    return rows;
}

int StockRangeList::Count() const
{
    return m_work->scalar("SELECT COUNT(*) FROM TMP_STOCK_SUPP").toInt();
}

// Stores the rounded quantity, which PendingLines later reads. The model applies the same rounding
// to its own copy, so both must keep using qtyGeneral.
void StockRangeList::SetQuantity(const QString &plulinkid, double qty)
{
    m_work->exec("UPDATE TMP_STOCK_SUPP SET M_BALANCE = ? WHERE M_PLULINKID = ?", {qtyGeneral(qty), plulinkid});
}

void StockRangeList::Clear()
{
    m_work->exec("DELETE FROM TMP_STOCK_SUPP");
}

// Rows left at zero are skipped; any other quantity counts, a negative one included. The list is
// only read, so it can be asked again after a refused append.
std::vector<documents::LineInput> StockRangeList::PendingLines() const
{
    std::vector<documents::LineInput> lines;
    for (const QVariantList &r : m_work->rows("SELECT " + ListColumns +
                                              " FROM TMP_STOCK_SUPP WHERE M_BALANCE <> 0 ORDER BY M_PLUCODE, M_LINKCODE")) {
        const StockEntryRow row = rowOf(r);
        documents::LineInput line;
        line.plucode = row.plucode;
        line.linkcode = row.linkcode;
        line.plulinkid = row.plulinkid;
        line.barcode = row.linkcode;
        line.qty = row.qty;
        line.cost = row.cost;
        line.price = row.price;
        // The totals come straight from the row without discount or further rounding: quantity 3
        // at price 2.50 and cost 1.20 gives S_TOTAL 7.50 and S_COSTTOTAL 3.60. The other fields
        // start at zero or empty.
        line.values = {{"S_DEFAULT_PRICE", row.price}, {"S_DISCOUNT", 0.0},   {"S_COSTDISC", 0.0},
                       {"S_TOTAL", row.qty * row.price}, {"S_COSTTOTAL", row.qty * row.cost},
                       {"S_RECVUNIT", 0.0},   {"S_SALEUNIT", 0.0},   {"S_SELQTY", 0.0},   {"S_DUEQTY", 0.0},
                       {"S_SENTQTY", 0.0},    {"S_LABELQTY", 0.0},   {"S_AVGCOST", 0.0},  {"S_SEQNO_CALL", 0},
                       {"S_STORE_TO", QString()}, {"S_REASON", QString()}, {"S_SUPPLIER", QString()}};
        lines.push_back(std::move(line));
    }
    return lines;
}

int StockRangeList::AppendLines(TdmSalesDocument &dm, const QString &id)
{
    return AppendRangeLines(dm, id, PendingLines());
}

// Tells three outcomes apart: 0 when there was nothing to write, -1 when the document refused the
// lines, otherwise the number of lines handed over. Callers must test for a negative value, as 0
// is no refusal.
int AppendRangeLines(TdmSalesDocument &dm, const QString &id, const std::vector<documents::LineInput> &lines)
{
    if (lines.empty())
        return 0;
    return dm.AddGuardedLines(id, lines) ? int(lines.size()) : -1;
}

// ---- the grid's model ------------------------------------------------------------------

const QColor StockEntryModel::CodeColour = QColor(0xFE, 0xCF, 0xFB);
const QColor StockEntryModel::TextColour = QColor(0xCE, 0xE0, 0xCD);

StockEntryModel::StockEntryModel(StockRangeList &list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
    reload();
}

// Takes a fresh copy of the table's rows. It must follow each Build or Clear, because the list
// does not notify the model. Quantities survive since they were stored when typed.
void StockEntryModel::reload()
{
    beginResetModel();
    m_rows = m_list.Rows();
    endResetModel();
}

// A valid parent gets 0 here and in columnCount, as a table's cells have no children.
int StockEntryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int StockEntryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 5; }

QVariant StockEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const StockEntryRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case PluCode: return r.plucode;
        case Description: return r.desc;
        case Color: return r.color;
        case Size: return r.size;
        // edited as text: a typed value that is no number reaches setData and is refused there
        case Qty: return role == Qt::EditRole ? QLocale().toString(r.qty) : QLocale().toString(r.qty, 'f', 2);
        }
        break;
    // The quantity column gets no colour of its own, which leaves it with the view's background
    // and sets the editable cells apart.
    case Qt::BackgroundRole:
        if (index.column() == PluCode)
            return CodeColour;
        if (index.column() != Qty)
            return TextColour;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Qty)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant StockEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const captions[] = {"Plu Code", "Description", "Color", "Size", "Qty"};
    return section >= 0 && section < 5 ? QString(captions[section]) : QVariant();
}

Qt::ItemFlags StockEntryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Qty)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returning false leaves both the table and the shown row as they were. An invalid index is
// refused too, since its column is -1 and not Qty.
bool StockEntryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != Qty || index.row() >= int(m_rows.size()))
        return false;
    bool ok = false;
    // a typed quantity through the one conversion, bounded as a line's
    double qty = value.typeId() == QMetaType::QString ? numbers::read(value.toString(), &ok, bounds::Quantity())
                                                      : value.toDouble(&ok);
    // numbers::read has already applied the bounds to a string; a value of another type gets the
    // same limits here.
    if (ok && value.typeId() != QMetaType::QString)
        ok = numbers::check(qty, bounds::Quantity()) == numbers::Fault::None;
    if (!ok)
        return false;   // not a number: the row keeps its quantity
    StockEntryRow &r = m_rows[size_t(index.row())];
    // The table is written before the copy in m_rows, so if the update throws, the grid does not
    // show a quantity that was never stored.
    m_list.SetQuantity(r.plulinkid, qty);
    r.qty = qtyGeneral(qty);
    emit dataChanged(index, index);
    return true;
}

} // namespace sales

// ---- the dialog ---------------------------------------------------------------------------

using namespace sales;

TdlgStockEntry::TdlgStockEntry(TdmSalesDocument &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgStockEntry");
    setWindowTitle(StockEntryCaption);
    auto *main = new QVBoxLayout(this);

    auto *panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    static const char *const captions[] = {"Brand From", "Category From", "Group From", "Department From",
                                           "Default Supplier From"};
    // The index i ties a row's tick and boxes to one range and must follow the order of
    // RangeColumns and of the tables in fillLookups. Box names run in pairs: range 0 has
    // wwDBLookupCombo1 and 2, range 4 has 9 and 10.
    for (int i = 0; i < StockRangeCount; ++i) {
        ticks[size_t(i)] = ui::makeCheckBox(panel, QString("CheckBox%1").arg(i + 1), captions[i]);
        fromBoxes[size_t(i)] = new QComboBox(panel);
        fromBoxes[size_t(i)]->setObjectName(QString("wwDBLookupCombo%1").arg(2 * i + 1));
        toBoxes[size_t(i)] = new QComboBox(panel);
        toBoxes[size_t(i)]->setObjectName(QString("wwDBLookupCombo%1").arg(2 * i + 2));
        for (QComboBox *box : {fromBoxes[size_t(i)], toBoxes[size_t(i)]}) {
            // Matches the unticked boxes at the start; toggled fires only on a change, so nothing
            // else would disable them.
            box->setEnabled(false);
            box->setMinimumWidth(260);
        }
        grid->addWidget(ticks[size_t(i)], i, 0);
        grid->addWidget(fromBoxes[size_t(i)], i, 1);
        grid->addWidget(new QLabel("To", panel), i, 2);
        grid->addWidget(toBoxes[size_t(i)], i, 3);
        connect(ticks[size_t(i)], &QCheckBox::toggled, this, [this, i] { CheckBox1Click(i); });
    }
    grid->setColumnStretch(4, 1);
    BitBtn1 = ui::makeButton(panel, "BitBtn1", "Build ...");
    BitBtn4 = ui::makeButton(panel, "BitBtn4", "Clear All ...");
    grid->addWidget(BitBtn1, 0, 5);
    grid->addWidget(BitBtn4, 1, 5);
    main->addWidget(panel);

    wwDBGrid1 = new QTableView(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(22);
    wwDBGrid1->installEventFilter(this);
    main->addWidget(wwDBGrid1, 1);

    auto *buttons = new QHBoxLayout;
    ItemCount = new QLabel(this);
    ItemCount->setObjectName("ItemCount");
    buttons->addWidget(ItemCount);
    buttons->addStretch(1);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "OK");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Cancel");
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    main->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    resize(900, 600);
}

TdlgStockEntry::~TdlgStockEntry() = default;

// The list must exist before the model, whose constructor already reads rows from it. Column
// widths are set after setModel because the header has no sections until then.
void TdlgStockEntry::Prepare(const QString &kind, const QString &priceLevel)
{
    m_kind = kind;
    m_list = std::make_unique<StockRangeList>(m_dm.app(), priceLevel);
    m_model = new StockEntryModel(*m_list, this);
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->setColumnWidth(StockEntryModel::PluCode, 130);
    wwDBGrid1->setColumnWidth(StockEntryModel::Description, 330);
    wwDBGrid1->setColumnWidth(StockEntryModel::Color, 90);
    wwDBGrid1->setColumnWidth(StockEntryModel::Size, 90);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui::RunGuarded([&] { fillLookups(); });
    showCount();
}

int TdlgStockEntry::ShowEntry(const QString &kind, const QString &priceLevel)
{
    Prepare(kind, priceLevel);
    return exec();
}

void TdlgStockEntry::fillLookups()
{
    static const char *const tables[] = {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SUPPLIER"};
    for (int i = 0; i < StockRangeCount; ++i) {
        // The supplier table's second description is in M_SHORTDESC, the other four have it in
        // M_ODESC. An item reads like "A1  Shoes  (Footwear)", with the bracket dropped when that
        // text is empty.
        const QString other = i == int(StockRangeKind::Supplier) ? "M_SHORTDESC" : "M_ODESC";
        const auto rows = db::rows(m_dm.app(), QString("SELECT M_CODE, M_DESC, %1 FROM %2 ORDER BY M_CODE")
                                                   .arg(other, QLatin1String(tables[i])));
        for (QComboBox *box : {fromBoxes[size_t(i)], toBoxes[size_t(i)]}) {
            box->clear();
            for (const db::Row &r : rows) {
                const QString code = r.at(0).toString().trimmed();
                QString shown = code + "  " + r.at(1).toString().trimmed();
                if (!r.at(2).toString().trimmed().isEmpty())
                    shown += "  (" + r.at(2).toString().trimmed() + ")";
                // The bare code goes in as item data, which is what Ranges reads; the shown text
                // is never parsed. Filling an empty box selects its first item, so From and To
                // both start on the first code and a newly ticked range covers just that one.
                box->addItem(shown, code);
            }
        }
    }
}

void TdlgStockEntry::showCount()
{
    ItemCount->setText("#Items: " + QString::number(m_model ? m_model->rowCount() : 0));
}

void TdlgStockEntry::CheckBox1Click(int range)
{
    const bool on = ticks[size_t(range)]->isChecked();
    fromBoxes[size_t(range)]->setEnabled(on);
    toBoxes[size_t(range)]->setEnabled(on);
}

// Codes of unticked ranges are passed along too; Build ignores them by the tick alone.
StockRanges TdlgStockEntry::Ranges() const
{
    StockRanges r;
    for (int i = 0; i < StockRangeCount; ++i) {
        r[size_t(i)].ticked = ticks[size_t(i)]->isChecked();
        r[size_t(i)].from = fromBoxes[size_t(i)]->currentData().toString();
        r[size_t(i)].to = toBoxes[size_t(i)]->currentData().toString();
    }
    return r;
}

void TdlgStockEntry::BitBtn1Click()
{
    if (!m_list)
        return;
    // Override cursors stack in Qt, so this call needs exactly one restore, done after the guarded
    // work.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui::RunGuarded([&] {
        m_list->Build(Ranges());
        m_model->reload();
    });
    QApplication::restoreOverrideCursor();
    showCount();
}

void TdlgStockEntry::BitBtn2Click()
{
    if (!m_list || m_model->rowCount() == 0)
        return;
    // leaving the cell takes a quantity still being typed
    wwDBGrid1->setCurrentIndex(QModelIndex());
    // For other kinds nothing is written here: the dialog closes as accepted with the quantities
    // still in m_list.
    if (m_kind != "O") {
        accept();
        return;
    }
    int written = 0;
    ui::RunGuarded([&] { written = m_list->AppendLines(m_dm, m_dm.CurrentId); });
    if (written < 0)
        return;   // the refusal was shown; the list stays for another try
    accept();
}

void TdlgStockEntry::BitBtn4Click()
{
    if (!m_list || m_model->rowCount() == 0)
        return;
    if (ui::Dialogs::instance().message(documents::ClearAllQuestionText, ui::MsgType::Confirmation,
                                        ui::Yes | ui::No) != ui::Yes)
        return;
    ui::RunGuarded([&] { m_list->Clear(); });
    // Reads the table again instead of just emptying the model, so the grid and the count show
    // what the list really holds.
    m_model->reload();
    showCount();
}

void TdlgStockEntry::TableTmpBeforeInsert()
{
    ui::showError(UserInsertDeniedText);
}

// Refuses the two keys by which a user would try to add a row: Insert, and Down on the last row.
// Returning true keeps the key from the grid. In an empty grid the current row is -1 and so is the
// row count minus 1, so Down brings the message there as well.
bool TdlgStockEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool insert = key->key() == Qt::Key_Insert;
        // (keys typed into an open editor go to the editor, not here)
        const bool pastLast = key->key() == Qt::Key_Down && m_model &&
                              wwDBGrid1->currentIndex().row() == m_model->rowCount() - 1;
        if (insert || pastLast) {
            TableTmpBeforeInsert();
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}
