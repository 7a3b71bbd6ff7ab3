/*
 * Shows stock items with their re-order levels per store and changes the levels singly, per store
 * group for one item, or for many items from a workbook. TdlgProductStoreReOrder owns the
 * TdmStoreReOrder data module and lends it by reference to two modal dialogs, built on the stack
 * so that they cannot outlive it. TdlgStoreReordPdox edits a work table through
 * StoreGroupWorkModel and passes its rows to Update; TdlgPluBulk_IMPORT reads a workbook into
 * m_book and passes it on to BulkUpdate in a separate step. Handlers use the result of RunGuarded
 * to decide whether to go on.
 */
#include "masters/dlg_ProductStoreReOrder.h"
#include "platform/numbers/Numbers.h"

#include <QHash>
#include <optional>

#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

using ui::RunGuarded;

namespace {

// Columns painted yellow: the previous levels and who set them.
class YellowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The fill comes first because the base class draws the text and the selection over it;
        // the other way round the cell would be blank yellow.
        painter->fillRect(option.rect, QColor(255, 255, 170));
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Needs a grid that already has its DatasetModel. Field names are compared with their case here,
// unlike in GridColumnOf, and a name that matches no column is passed over.
void paintYellow(QTableView *grid, const QStringList &fields)
{
    ui::DatasetModel *m = ui::gridModel(grid);
    for (int c = 0; c < m->columnCount(); ++c)
        if (fields.contains(m->column(c).field))
            grid->setItemDelegateForColumn(c, new YellowDelegate(grid));
}

} // namespace

// ---- the level window -------------------------------------------------------------------------

TdlgProductStoreReOrder::TdlgProductStoreReOrder(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgProductStoreReOrder");
    setWindowTitle("Product | STORE RE-ORDER");
    // The data module has to exist before the grids and navigators below, which are bound to its
    // tables while they are built.
    m_data = std::make_unique<TdmStoreReOrder>();
    using ui::EditorKind;

    auto *layout = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    edtSearch = ui::makeEdit(this, "edtSearch", 15);
    edtSearch->setPlaceholderText("SKU Code");
    edtSearch->setMaximumWidth(fontMetrics().averageCharWidth() * 20);
    btnSearch = ui::make<QToolButton>(this, "btnSearch");
    btnSearch->setText("Search");
    navStock = new TDBNavigator("navStock", this);
    navStock->setDataSource(&m_data->tblStock());
    navStock->setReadOnly(true);
    for (auto kind : {TDBNavigator::Insert, TDBNavigator::Delete, TDBNavigator::Edit, TDBNavigator::Post,
                      TDBNavigator::Cancel, TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navStock->button(kind)->hide();
    search->addWidget(new QLabel("SKU Code", this));
    search->addWidget(edtSearch);
    search->addWidget(btnSearch);
    search->addSpacing(12);
    search->addWidget(navStock);
    search->addStretch(1);
    layout->addLayout(search);

    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", m_data->tblStock(),
                                 {ui::column("M_PLUCODE", "SkuCode", 15, EditorKind::ReadOnly),
                                  ui::column("M_DESC", "Description", 34, EditorKind::ReadOnly),
                                  ui::column("M_ODESC", "Other Description", 30, EditorKind::ReadOnly),
                                  ui::column("M_COLOR", "Attr", 10, EditorKind::ReadOnly),
                                  ui::column("M_SIZE", "Size", 8, EditorKind::ReadOnly),
                                  ui::column("M_BARCODE", "BarCode", 16, EditorKind::ReadOnly)});
    layout->addWidget(wwDBGrid1, 2);

    auto *switches = new QHBoxLayout;
    lblRecord = ui::make<QToolButton>(this, "lblRecord");
    lblRecord->setText("Record");
    lblActived = ui::make<QToolButton>(this, "lblActived");
    lblActived->setText("Actived");
    for (QToolButton *b : {lblRecord, lblActived}) {
        b->setAutoRaise(true);
        switches->addWidget(b);
    }
    switches->addStretch(1);
    layout->addLayout(switches);

    // The order in which pages are added gives their numbers: the levels become page 0 and the
    // balance page 1, as ShowPage and the two switch buttons expect.
    pages = ui::make<QStackedWidget>(this, "PageControl1");
    auto *levelsPage = ui::make<QWidget>(pages, "TabLevels");
    auto *levels = new QVBoxLayout(levelsPage);
    levels->setContentsMargins(0, 0, 0, 0);
    auto *levelBar = new QHBoxLayout;
    navLevels = new TDBNavigator("navLevels", levelsPage);
    navLevels->setDataSource(&m_data->tblStockOrder());
    for (auto kind : {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next, TDBNavigator::Last,
                      TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navLevels->button(kind)->hide();
    lblLevelCount = ui::makeLabel(levelsPage, "lblLevelCount", QString());
    btnRestructure = ui::makeButton(levelsPage, "btnRestructure", "RE-STRTUCTURE");
    lblLastChange = ui::makeLabel(levelsPage, "lblLastChange", "Last change:");
    btnBulkImport = ui::makeButton(levelsPage, "btnBulkImport", "+BULK IMPORT");
    btnSetZero = ui::makeButton(levelsPage, "btnSetZero", "[ ALL ] Set Zero");
    btnSetZero->hide();
    levelBar->addWidget(navLevels);
    levelBar->addWidget(lblLevelCount);
    levelBar->addSpacing(12);
    levelBar->addWidget(btnRestructure);
    levelBar->addWidget(lblLastChange);
    levelBar->addStretch(1);
    levelBar->addWidget(btnSetZero);
    levelBar->addWidget(btnBulkImport);
    levels->addLayout(levelBar);
    // The store and its four current levels can be typed; the columns marked (2), which hold the
    // previous levels, and the user are read-only.
    wwDBGrid2 = ui::makeDataGrid(levelsPage, "wwDBGrid2", m_data->tblStockOrder(),
                                 {ui::column("M_STORE", "Store", 7),
                                  ui::column("StoreName", "Description", 24, EditorKind::ReadOnly),
                                  ui::column("M_ORDQTY", "ReOrdlevel", 10), ui::column("M_NORMLEVL", "NormOrder", 10),
                                  ui::column("M_MINLEVEL", "MinLevel", 9), ui::column("M_MAXLEVEL", "MaxLevel", 9),
                                  ui::column("M_ORDQTY_2", "Reordlevel(2)", 12, EditorKind::ReadOnly),
                                  ui::column("M_NORMLEVL_2", "NormOrder(2)", 12, EditorKind::ReadOnly),
                                  ui::column("M_MINLEVEL_2", "MinLevel(2)", 11, EditorKind::ReadOnly),
                                  ui::column("M_MAXLEVEL_2", "MaxLevel(2)", 11, EditorKind::ReadOnly),
                                  ui::column("M_USER", "User", 7, EditorKind::ReadOnly)},
                                 true);
    paintYellow(wwDBGrid2, {"M_ORDQTY_2", "M_NORMLEVL_2", "M_MINLEVEL_2", "M_MAXLEVEL_2", "M_USER"});
    levels->addWidget(wwDBGrid2, 1);
    pages->addWidget(levelsPage);

    auto *balancePage = ui::make<QWidget>(pages, "TabActived");
    auto *balance = new QVBoxLayout(balancePage);
    balance->setContentsMargins(0, 0, 0, 0);
    auto *balanceBar = new QHBoxLayout;
    lblBalanceCount = ui::makeLabel(balancePage, "lblBalanceCount", QString());
    btnReCheck = ui::makeButton(balancePage, "btnReCheck", "Re-Check");
    balanceBar->addWidget(lblBalanceCount);
    balanceBar->addWidget(btnReCheck);
    balanceBar->addStretch(1);
    balance->addLayout(balanceBar);
    wwDBGrid3 = ui::makeDataGrid(balancePage, "wwDBGrid3", m_data->tblMovement(),
                                 {ui::column("S_STORE", "Store", 7, EditorKind::ReadOnly),
                                  ui::column("StoreName", "Description", 24, EditorKind::ReadOnly),
                                  ui::column("M_ORDQTY", "Reord Level", 11, EditorKind::ReadOnly),
                                  ui::column("M_NORMLEVL", "Norm Order", 11, EditorKind::ReadOnly),
                                  ui::column("M_MINLEVEL", "Min Level", 10, EditorKind::ReadOnly),
                                  ui::column("M_MAXLEVEL", "Max Level", 10, EditorKind::ReadOnly)});
    balance->addWidget(wwDBGrid3, 1);
    pages->addWidget(balancePage);
    layout->addWidget(pages, 2);

    btnClose = ui::makeButton(this, "btnClose", "Close");
    layout->addLayout(ui::buttonRow({btnClose}));

    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { btnSearchClick(); });
    connect(lblRecord, &QToolButton::clicked, this, [this] { ShowPage(0); });
    connect(lblActived, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(btnSetZero, &QPushButton::clicked, this, [this] { btnSetZeroClick(); });
    connect(btnRestructure, &QPushButton::clicked, this, [this] { btnRestructureClick(); });
    connect(btnReCheck, &QPushButton::clicked, this, [this] { btnReCheckClick(true); });
    connect(btnBulkImport, &QPushButton::clicked, this, [this] { btnBulkImportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    for (db::Dataset *ds : {static_cast<db::Dataset *>(&m_data->tblStock()),
                            static_cast<db::Dataset *>(&m_data->tblStockOrder()),
                            static_cast<db::Dataset *>(&m_data->tblMovement())}) {
        // The counts and the last-change label depend on the current row as well as on the set of
        // rows, so both signals are needed: moving to another store changes the date but not the
        // count.
        connect(ds, &db::Dataset::currentRowChanged, this, [this] { ShowCounts(); });
        connect(ds, &db::Dataset::rowsReset, this, [this] { ShowCounts(); });
    }
    edtSearch->clear();
    // Called once by hand, since no switch button has been clicked yet and neither would be bold.
    ShowPage(0);
    ShowCounts();
    resize(1000, 680);
}

// The data module is a member and is destroyed before the base class deletes the child widgets.
// Views and navigators are therefore detached here, while the tables still exist; a new grid or
// navigator on these tables has to be added to the lists.
TdlgProductStoreReOrder::~TdlgProductStoreReOrder()
{
    for (QTableView *v : {wwDBGrid1, wwDBGrid2, wwDBGrid3})
        v->setModel(nullptr);
    for (TDBNavigator *n : {navStock, navLevels})
        n->setDataSource(nullptr);
}

// Makes the two flat buttons act as tabs: the page is switched and the button that belongs to it
// is set in bold, 0 for lblRecord and 1 for lblActived.
void TdlgProductStoreReOrder::ShowPage(int page)
{
    pages->setCurrentIndex(page);
    QFont normal = font(), bold = font();
    bold.setBold(true);
    lblRecord->setFont(page == 0 ? bold : normal);
    lblActived->setFont(page == 1 ? bold : normal);
}

// Runs from dataset signals as well as from the handlers, so it has to cope with closed tables,
// which count as 0 rows. The guard keeps a database error from leaving a slot.
void TdlgProductStoreReOrder::ShowCounts()
{
    db::Table &levels = m_data->tblStockOrder();
    db::Table &balance = m_data->tblMovement();
    RunGuarded([&] {
        lblLevelCount->setText(QString::number(levels.active() ? levels.recordCount() : 0) + " row(s)");
        lblBalanceCount->setText(QString::number(balance.active() ? balance.recordCount() : 0) + " row(s)");
        // An open table can still be empty, and then there is no current row to read M_DATE_UPDATE
        // from; the label keeps its caption without a date.
        const bool have = levels.active() && levels.row() >= 0;
        lblLastChange->setText("Last change: " + (have ? levels.fieldByName("M_DATE_UPDATE").displayText() : QString()));
    });
}

void TdlgProductStoreReOrder::btnSearchClick()
{
    // Surrounding blanks are not part of the code, and a search for nothing ends here without a
    // message.
    const QString code = edtSearch->text().trimmed();
    if (code.isEmpty())
        return;
    bool found = false;
    RunGuarded([&] { found = m_data->SearchItem(code); });
    if (!found)
        ui::showError(ItemNotFoundMessage);
}

void TdlgProductStoreReOrder::btnSetZeroClick()
{
    RunGuarded([this] { m_data->SetZero(); });
    ShowCounts();
}

void TdlgProductStoreReOrder::btnRestructureClick()
{
    // Without a chosen item there is nothing to restructure, and a level row still being edited
    // has to be posted or cancelled first, because the tables are reopened afterwards.
    if (m_data->tblStockOrder().inEditMode() || m_data->Item().isEmpty())
        return;
    if (ui::Dialogs::instance().message(RestructureQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    // The dialog is built inside the guard because its constructor reads the database and throws
    // when it cannot create the work table.
    RunGuarded([this] {
        TdlgStoreReordPdox dialog(*m_data, this);
        dialog.exec();
    });
    // A guard of its own, so the tables are reopened after the dialog was cancelled or failed as
    // well as after an update.
    RunGuarded([this] { m_data->Reopen(); });
    ShowCounts();
}

// With byUser false both the question and the closing message are left out, so the same check can
// be run from code without stopping for an answer.
void TdlgProductStoreReOrder::btnReCheckClick(bool byUser)
{
    if (byUser
        && ui::Dialogs::instance().message(ReCheckQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    // The order of the two conditions matters: with byUser in front, a call from code would skip
    // the check itself and not just the message.
    if (RunGuarded([this] { m_data->ReCheck(); }) && byUser)
        ui::showInfo(ReCheckDoneMessage);
    ShowCounts();
}

void TdlgProductStoreReOrder::btnBulkImportClick()
{
    TdlgPluBulk_IMPORT dialog(*m_data, this);
    dialog.exec();
    // The dialog works on this window's own data module, so the counts are read again whether or
    // not anything was imported.
    ShowCounts();
}

// ---- the store-group work grid ------------------------------------------------------------------

namespace {
// One caption per column, in the order of the switch in data(). A new column also changes the 11
// in columnCount and headerData, and possibly the column ranges used for colour, alignment and
// editing.
const char *const WorkCaptions[] = {"GROUP",          "Reorder Level",  "Normal Order", "Min Level",
                                    "Max Level",      "Reorder Level2", "Normal Order2", "Min Level2",
                                    "Max Level2",     "User",           "Change"};
}

// The model keeps a reference to the work table, which has to outlive it, and shows its own copy
// of the rows, taken by reload().
StoreGroupWorkModel::StoreGroupWorkModel(TStoreGroupWork &work, QObject *parent)
    : QAbstractTableModel(parent), m_work(work)
{
    reload();
}

void StoreGroupWorkModel::reload()
{
    // A full reset, because the number and order of the rows may differ; views lose their current
    // cell and selection with it.
    beginResetModel();
    m_rows = m_work.Rows();
    endResetModel();
}

int StoreGroupWorkModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so for a valid parent the count is 0, as Qt asks of flat models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StoreGroupWorkModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 11;
}

QVariant StoreGroupWorkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const GroupLevels &g = m_rows[size_t(index.row())];
    // Columns 5 to 9 are the previous levels and their user, in the same yellow that the level
    // window uses. Column 9 is coloured but not right-aligned, as it holds text.
    if (role == Qt::BackgroundRole && index.column() >= 5 && index.column() <= 9)
        return QColor(255, 255, 170);
    if (role == Qt::TextAlignmentRole && index.column() >= 1 && index.column() <= 8)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit share the values below, so a cell editor opens with exactly what the cell
    // shows; other roles get nothing.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case 0: return g.group;
    case 1: return g.ordqty;
    case 2: return g.normlevl;
    case 3: return g.minlevel;
    case 4: return g.maxlevel;
    case 5: return g.ordqty2;
    case 6: return g.normlevl2;
    case 7: return g.minlevel2;
    case 8: return g.maxlevel2;
    case 9: return g.user;
    // With 11 columns this is column 10, the change column.
    default: return g.changed;
    }
}

QVariant StoreGroupWorkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 11)
        return QString(WorkCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags StoreGroupWorkModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The four current levels. setData relies on this range as well, since it uses the column less
    // one as an array index.
    if (index.column() >= 1 && index.column() <= 4)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes one typed level to the work table and then to the shown row. The value has to be a whole
// number from 0 to INT_MAX; anything else is reported and the cell keeps its old value.
bool StoreGroupWorkModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool ok = false;
    const int level = int(numbers::readWhole(value.toString(), &ok, 0, INT_MAX));
    if (!ok) {
        ui::showError("'" + value.toString() + "' is not a valid integer value");
        return false;
    }
    // A copy is changed first, so a refused write leaves the shown row as it was. SetLevels takes
    // all four levels at once; an edit in column 3 goes through levelOf[2] to minlevel and sends
    // the other three unchanged.
    GroupLevels g = m_rows[size_t(index.row())];
    int *levelOf[] = {&g.ordqty, &g.normlevl, &g.minlevel, &g.maxlevel};
    *levelOf[index.column() - 1] = level;
    if (!ui::RunGuarded([&] { m_work.SetLevels(g.id, g.ordqty, g.normlevl, g.minlevel, g.maxlevel); }))
        return false;
    m_rows[size_t(index.row())] = g;
    emit dataChanged(index, index);
    return true;
}

// Deletes by the row's id in the work table, not by its position. The ids come from m_rows, which
// stays as it is during the loop, so row + i keeps pointing at the intended rows until reload()
// fetches the new set.
bool StoreGroupWorkModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // A range that runs past the end is refused as a whole: with 5 rows, row 4 with count 2
    // deletes nothing.
    if (parent.isValid() || row < 0 || row + count > int(m_rows.size()))
        return false;
    return ui::RunGuarded([&] {
        for (int i = 0; i < count; ++i)
            m_work.DeleteRow(m_rows[size_t(row + i)].id);
        reload();
    });
}

// ---- the store-group dialog ---------------------------------------------------------------------

TdlgStoreReordPdox::TdlgStoreReordPdox(TdmStoreReOrder &levels, QWidget *parent)
    : ui::ModalDialog(parent), m_levels(levels)
{
    setObjectName("dlgStoreReordPdox");
    setWindowTitle("Create All Store Re-Order");
    const db::Database sys = dmMMGroupAccess->CoMainMenuDB();
    QStringList groups;
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE FROM MAS_STORETYPE ORDER BY M_CODE"))
        groups << r[0].toString();
    // The place of the work table is derived from the program's path and the code of the user who
    // is logged in.
    const QString folder = TStoreGroupWork::Folder(AppPath, CurrentSession().UserCode());

    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    lblItem = ui::makeLabel(this, "lblItem", levels.ItemCode() + "   " + levels.ItemDescription());
    QFont bold = lblItem->font();
    bold.setBold(true);
    lblItem->setFont(bold);
    // Never visible: it carries the item key that btnLoadHistoryClick and btnUpdateClick read,
    // whereas lblItem shows the code and description for the user.
    edtItemKey = ui::makeEdit(this, "edtItemKey");
    edtItemKey->setText(levels.Item());
    edtItemKey->hide();
    cbDepartment = ui::make<QComboBox>(this, "cbDepartment");
    // The empty first entry stands for no department and is what the dialog starts with;
    // Department() then returns an empty string.
    cbDepartment->addItem(QString(), QString());
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_STORE_DEPARTMENT ORDER BY M_CODE"))
        cbDepartment->addItem(r[0].toString() + "  " + r[1].toString() + "  " + r[2].toString(), r[0].toString());
    cbDepartment->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    btnLoadHistory = ui::makeButton(this, "btnLoadHistory", "LOAD HISTORY");
    head->addWidget(new QLabel("Item", this), 0, 0);
    head->addWidget(lblItem, 0, 1, 1, 2);
    head->addWidget(new QLabel("Store Department", this), 1, 0);
    head->addWidget(cbDepartment, 1, 1);
    head->addWidget(btnLoadHistory, 1, 2, Qt::AlignLeft);
    head->setColumnStretch(3, 1);
    layout->addLayout(head);

    dbgWork = ui::make<QTableView>(this, "dbgWork");
    layout->addWidget(dbgWork, 1);
    btnDeleteRow = ui::makeButton(this, "btnDeleteRow", "Delete Row");
    memProgress = ui::make<QPlainTextEdit>(this, "memProgress");
    memProgress->setReadOnly(true);
    memProgress->setMaximumHeight(fontMetrics().height() * 6);
    memProgress->hide();
    layout->addWidget(memProgress);
    btnUpdate = ui::makeButton(this, "btnUpdate", "Update");
    btnCancel = makeCancelButton();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDeleteRow);
    buttons->addStretch(1);
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnLoadHistory, &QPushButton::clicked, this, [this] { btnLoadHistoryClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(true); });
    connect(btnDeleteRow, &QPushButton::clicked, this, [this] { btnDeleteRowClick(); });
    resize(980, 460);

    // The work table with a row per store group; an error while filling it is
    // shown and the dialog keeps the rows made so far.
    try {
        m_work = std::make_unique<TStoreGroupWork>(folder, groups);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    if (!m_work)
        throw std::runtime_error(("Cannot create the work table in " + folder).toStdString());
    // The model takes a reference to the work table, so it can be made only after the check above
    // has shown that there is one.
    m_model = new StoreGroupWorkModel(*m_work, this);
    dbgWork->setModel(m_model);
    dbgWork->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    dbgWork->setAlternatingRowColors(true);
}

TdlgStoreReordPdox::~TdlgStoreReordPdox()
{
    // m_work is destroyed before the child widgets and the model refers to it, so the view is
    // taken off the model first.
    dbgWork->setModel(nullptr);
}

QString TdlgStoreReordPdox::Department() const
{
    // The item data is the bare code; the visible text also holds both descriptions.
    return cbDepartment->currentData().toString();
}

void TdlgStoreReordPdox::btnLoadHistoryClick()
{
    RunGuarded([this] {
        // The stored levels for the item and department go into the work table first. The grid
        // shows a copy of that table, so it would keep the old levels without the reload.
        m_work->LoadHistory(m_levels.History(edtItemKey->text(), Department()));
        m_model->reload();
    });
}

void TdlgStoreReordPdox::btnDeleteRowClick()
{
    const QModelIndex current = dbgWork->currentIndex();
    // With no current row there is nothing to delete; the model does its own guarding and
    // refreshes the view.
    if (current.isValid())
        m_model->removeRows(current.row(), 1);
}

void TdlgStoreReordPdox::btnUpdateClick(bool byUser)
{
    memProgress->show();
    QStringList progress;
    // The rows are read from the work table again and not taken from the model. If Update throws,
    // progress stays empty and ok is false, so the dialog remains open with the typed levels still
    // there.
    const bool ok = RunGuarded(
        [&] { progress = m_levels.Update(edtItemKey->text(), Department(), m_work->Rows()); });
    for (const QString &line : progress)
        memProgress->appendPlainText(line);
    if (!ok)
        return;
    if (byUser)
        ui::showInfo(UpdateDoneMessage);
    // Ends exec() in btnRestructureClick of the level window, which then reopens its tables to
    // show the new levels.
    accept();
}

// ---- the bulk import ----------------------------------------------------------------------------

TdlgPluBulk_IMPORT::TdlgPluBulk_IMPORT(TdmStoreReOrder &levels, QWidget *parent)
    : ui::ModalDialog(parent), m_levels(levels)
{
    setObjectName("dlgPluBulk_IMPORT");
    setWindowTitle("+Bulk IMPORT - Microsoft Excel");
    auto *layout = new QVBoxLayout(this);
    pages = ui::make<QStackedWidget>(this, "PageControl1");

    auto *importPage = ui::make<QWidget>(pages, "TabImport");
    auto *grid = new QGridLayout(importPage);
    edtFile = ui::makeEdit(importPage, "edtFile");
    edtFile->setText(QDir::homePath() + "/StoreReOrder.xlsx");
    btnFile = ui::make<QToolButton>(importPage, "btnFile");
    btnFile->setText("...");
    btnSample = ui::makeButton(importPage, "btnSample", "SAMPLE");
    btnRead = ui::makeButton(importPage, "btnRead", "Read comma-separated values");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("Workbook", importPage));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnFile);
    fileRow->addWidget(btnSample);
    fileRow->addWidget(btnRead);
    grid->addLayout(fileRow, 0, 0, 1, 2);
    memRead = ui::make<QPlainTextEdit>(importPage, "memRead");
    memLog = ui::make<QPlainTextEdit>(importPage, "memLog");
    for (QPlainTextEdit *m : {memRead, memLog}) {
        m->setReadOnly(true);
        // Each line of the read and log texts is one record, and without wrapping it stays on one
        // line.
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    grid->addWidget(memRead, 1, 0);
    grid->addWidget(memLog, 1, 1);
    lblProgress = ui::makeLabel(importPage, "lblProgress", QString());
    lblLines = ui::makeLabel(importPage, "lblLines", QString());
    grid->addWidget(lblProgress, 2, 0);
    grid->addWidget(lblLines, 2, 1);
    pages->addWidget(importPage);

    auto *samplePage = ui::make<QWidget>(pages, "TabSample");
    auto *sample = new QVBoxLayout(samplePage);
    auto *picture = ui::makeLabel(samplePage, "lblSample", QString());
    picture->setTextFormat(Qt::RichText);
    picture->setText(
        "<p>First worksheet of the workbook:</p>"
        "<table border='1' cellspacing='0' cellpadding='4'>"
        "<tr><td></td><td><b>G1</b></td><td></td><td><b>G2</b></td><td></td><td>Department</td></tr>"
        "<tr><td>SKU Code</td><td>Re-order</td><td>Normal</td><td>Re-order</td><td>Normal</td><td></td></tr>"
        "<tr><td>A100</td><td>10</td><td>20</td><td>5</td><td>8</td><td>D1</td></tr>"
        "<tr><td>A200</td><td>3</td><td>6</td><td>2</td><td>4</td><td>D1</td></tr></table>"
        "<p>Row 1 names a store group in the first column of each pair; row 2 holds captions; from row 3 "
        "each row is an item with its re-order level and normal order quantity per group and its store "
        "department in the last column.</p>");
    sample->addWidget(picture);
    sample->addStretch(1);
    pages->addWidget(samplePage);
    layout->addWidget(pages, 1);

    // Ticked from the start; its state is passed to BulkUpdate when the import runs.
    cbReCheck = ui::makeCheckBox(this, "cbReCheck", "RE-Check ACTIVE stock");
    cbReCheck->setChecked(true);
    btnRestructure = ui::makeButton(this, "btnRestructure", "RE-STRUCTURE >>");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbReCheck);
    buttons->addStretch(1);
    buttons->addWidget(btnRestructure);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnFile, &QToolButton::clicked, this, [this] { btnFileClick(); });
    connect(btnSample, &QPushButton::clicked, this, [this] { btnSampleClick(); });
    connect(btnRead, &QPushButton::clicked, this, [this] { btnReadClick(); });
    connect(btnRestructure, &QPushButton::clicked, this, [this] { btnRestructureClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    pages->setCurrentIndex(0);
    resize(900, 520);
}

void TdlgPluBulk_IMPORT::btnFileClick()
{
    const QString file = ui::Dialogs::instance().openFile(
        "Open", QString(), "Excel Workbook (*.xlsx);;Excel 97-2003 Workbook (*.xls);;All File (*)");
    // A cancelled file dialog gives an empty name, and the path already typed is kept.
    if (!file.isEmpty())
        edtFile->setText(file);
}

void TdlgPluBulk_IMPORT::btnSampleClick()
{
    // The same button shows the sample and goes back; while the sample is showing,
    // btnRestructureClick refuses to run.
    pages->setCurrentIndex(pages->currentIndex() == 0 ? 1 : 0);
}

void TdlgPluBulk_IMPORT::btnReadClick()
{
    const QString file = edtFile->text().trimmed();
    if (!QFileInfo::exists(file))
        return;
    // An emptied memLog makes btnRestructureClick return at once, so a read that fails below
    // leaves nothing that could be imported.
    memRead->clear();
    memLog->clear();
    btnRead->setEnabled(false);
    const QString start = QTime::currentTime().toString("hh:mm:ss AP");
    db::Database app = dmMMGroupAccess->CoMainMenuDBApp();
    try {
        BulkWidths widths;
        // The column widths are asked from the database and handed to the reader along with the
        // file, so no length is fixed in this code.
        widths.code = db::textWidth(app, "MAS_STOCK", "M_PLUCODE");
        widths.department = db::textWidth(app, "MAS_STOCK_REORD_LOG", "M_STORE_DEPARTMENT");
        // the clerk sees how far the read is, a few times a second
        QElapsedTimer shown;
        shown.start();
        // Calls that come less than 150 ms after the last shown text are dropped: after one at 0
        // ms, a call at 100 ms is skipped and one at 160 ms is shown. repaint() draws at once,
        // because the event loop does not run during the read.
        const auto progress = [&](const QString &text) {
            if (shown.elapsed() < 150)
                return;
            shown.restart();
            lblProgress->setText(text);
            lblProgress->repaint();
        };
        // The reader gets a function for looking up item keys and so needs no connection of its
        // own. m_book is assigned only when the whole read succeeds.
        m_book = ReadBulkWorkbook(file, [&](const QStringList &codes) { return BulkItemKeys(app, codes); }, widths,
                                  progress);
    } catch (const files::FileError &e) {
        // the spreadsheet's own text, then what is wrong with the file
        ui::showError("ExcelApp.Workbooks.OpenError\r\n" + e.message());
        return;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    } catch (const std::exception &e) {
        // Handlers are tried in order, so this general one has to stay last; further up it would
        // also catch more specific types derived from std::exception.
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    memRead->setPlainText(m_book.readLines.join('\n'));
    memLog->setPlainText(m_book.logLines.join('\n'));
    lblLines->setText(QString::number(m_book.logLines.size()) + " line(s)");
    lblProgress->setText(QString("Read line %1 of %1").arg(m_book.readLines.size()));
    ui::showInfo("EXCEL_READ done.\n\rStart Time= " + start + "\n\rEnd Time= "
                 + QTime::currentTime().toString("hh:mm:ss AP"));
}

void TdlgPluBulk_IMPORT::btnRestructureClick()
{
    // Needs a workbook that has been read, which a filled log shows, and the import page in front.
    if (memLog->toPlainText().isEmpty() || pages->currentIndex() != 0)
        return;
    // the whole workbook is checked before anything is written
    if (!m_book.problems.isEmpty()) {
        // With 13 problems the first 10 are listed, followed by "... and 3 more.", which keeps the
        // message box to a readable size.
        QStringList shown = m_book.problems.mid(0, 10);
        if (m_book.problems.size() > 10)
            shown << QString("... and %1 more.").arg(m_book.problems.size() - 10);
        ui::showError("Nothing was written.\r\n" + shown.join("\r\n"));
        return;
    }
    btnRestructure->setEnabled(false);
    QThread::msleep(250);
    const db::Database sys = dmMMGroupAccess->CoMainMenuDB();
    QStringList allGroups;
    RunGuarded([&] {
        for (const db::Row &r : db::rows(sys, "SELECT M_CODE FROM MAS_STORETYPE ORDER BY M_CODE"))
            allGroups << r[0].toString();
    });
    const int groupCount = int(m_book.groups.size());
    std::vector<TdmStoreReOrder::BulkItem> bulk;
    for (int k = 0; k < m_book.items.size(); ++k) {
        const QString item = m_book.items[k];
        // Entries marked as errors are left out of the run, but k still counts them, so the line
        // numbers worked out below stay right for the items after them.
        if (item.startsWith("ERROR-"))
            continue;
        // every store group, levels 1, with the workbook's values where it has them
        std::vector<GroupLevels> groups;
        // Starting from the groups in the database means that a group the workbook does not
        // mention still gets a row, with the default levels.
        for (const QString &g : allGroups) {
            GroupLevels levels;
            levels.group = g;
            groups.push_back(levels);
        }
        QString department;
        for (int i = 0; i < groupCount; ++i) {
            const QString line = m_book.logLines.value(i + k * groupCount);
            // Counted from 0, part 2 of the line is the department, part 3 the re-order level and
            // part 4 the normal order. The department is read again for each group and the last
            // one read is used for the item.
            department = line.section(',', 2, 2).trimmed();
            for (GroupLevels &g : groups) {
                if (g.group != m_book.groups[i])
                    continue;
                g.ordqty = int(numbers::readWhole(line.section(',', 3, 3), nullptr, 0, INT_MAX));
                g.normlevl = int(numbers::readWhole(line.section(',', 4, 4), nullptr, 0, INT_MAX));
            }
        }
        // The groups are moved, not copied; the vector is local to this pass and is not used
        // again.
        bulk.push_back({item, department, std::move(groups)});
    }
    // every item in one run: all of them are written, or (on an error) none
    const int total = int(bulk.size());
    const bool written = RunGuarded([&] {
        // Local to the lambda, so it ends when BulkUpdate returns and also when it throws.
        ui::RunGuard run(this);
        m_levels.BulkUpdate(bulk, cbReCheck->isChecked(), [&](int done) {
            // Reports every hundredth item and the last one: for 250 items the label changes at
            // 100, 200 and 250. Events are pumped at the same steps, as the label would otherwise
            // not be redrawn during the run.
            if (done % 100 == 0 || done == total) {
                lblProgress->setText(QString("RE-STRUCTURE %1 of %2").arg(done).arg(total));
                ui::pumpUnderRun(this);
            }
        });
    });
    // The guard has already dealt with the error, so the handler just leaves out the closing
    // message; the dialog stays open in both cases.
    if (!written)
        return;
    ui::showInfo("RE-STRUCTURE done.");
}
