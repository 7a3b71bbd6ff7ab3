/*
 * Lists posted purchase orders of one store, lets the user tick orders and type how much of their
 * lines to receive, and writes the selection into a receiving note. PrepareStore filters the
 * orders in m_po, and m_lines follows the current order; ticks live in m_ticked, typed selections
 * in the order lines themselves. Due All, the container update, OK and Cancel save open edits
 * before they write to the database. Both OK, once it has written, and Cancel end in
 * BtnCancelClick, which clears the selections and alone allows the window to close.
 */
#include "dlg_PurchaseUnretrv.h"

#include "documents/SourceSelection.h"
#include "documents/dm_StkMain.h"
#include "purchasing/PurchaseKind.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "purchasing/InvoicePrefixes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace receiving;

namespace {

// A grid of the dialog with a model of its own (ticks, colours).
template <class Model, class... Extra>
QTableView *gridWith(QWidget *parent, const QString &name, db::Dataset &ds, std::vector<ui::GridColumn> columns,
                     bool editable, Extra &&...extra)
{
    // The columns are passed here with widths in characters; they are scaled to pixels only
    // afterwards, for the model built below. A width of 18 at 7 pixels a character becomes 126.
    QTableView *grid = ui::makeDataGrid(parent, name, ds, columns, editable);
    ui::DatasetModel *plain = ui::gridModel(grid);
    const int ch = grid->fontMetrics().averageCharWidth();
    for (ui::GridColumn &c : columns)
        c.width *= ch;
    auto *model = new Model(ds, std::move(columns), grid, std::forward<Extra>(extra)...);
    model->attach(grid);
    // Deleted only after attach has put the new model in its place, so the grid never points at a
    // deleted model.
    delete plain;
    return grid;
}

// The orders with the dialog's ticks in the first column.
class OrdersModel : public ui::DatasetModel {
public:
    // ticked tells for an order's S_ID whether it is ticked, so the model keeps no copy of the
    // ticks and must be told through ticksChanged when they change.
    OrdersModel(db::Dataset &ds, std::vector<ui::GridColumn> columns, QObject *parent,
                std::function<bool(const QString &)> ticked)
        : ui::DatasetModel(ds, std::move(columns), parent), m_ticked(std::move(ticked))
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (column(index.column()).field != "Selected")
            return ui::DatasetModel::data(index, role);
        // The tick column shows a check box without text; its state comes from the callback and
        // not from the table's calculated field of the same name.
        if (role == Qt::DisplayRole)
            return QString();
        if (role != Qt::CheckStateRole)
            return QVariant();
        const int id = int(dataset().fieldNames().indexOf("S_ID"));
        return m_ticked(dataset().rowValue(index.row(), id).toString()) ? Qt::Checked : Qt::Unchecked;
    }
    void ticksChanged()
    {
        // An empty list has no cell to name: the last row would be -1. Column 0 is enough as long
        // as Selected stays the first column.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    }

private:
    std::function<bool(const QString &)> m_ticked;
};

// The order lines in the colours of their kinds of column.
class LinesModel : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the background is decided here; a column in none of the groups gets an empty value
        // and so the grid's own colour.
        if (role != Qt::BackgroundRole)
            return ui::DatasetModel::data(index, role);
        const QString f = column(index.column()).field;
        static const QStringList light{"S_DESC", "S_COLOR", "S_SIZE", "S_DUEQTY", "S_SENTQTY"};
        static const QStringList figures{"S_QTY", "S_COST", "S_COSTTOTAL"};
        static const QStringList cartons{"S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_CARTONTOTAL", "S_CBMTOTAL"};
        if (light.contains(f))
            return QColor(0xe3, 0xe3, 0xe3);
        if (figures.contains(f))
            return ui::fromBgr(15921906);
        if (cartons.contains(f))
            return ui::fromBgr(16502782);
        if (f == "S_SELQTY")
            return QColor(Qt::yellow);
        return QVariant();
    }
};

} // namespace

TdlgPurchaseUnretrv::TdlgPurchaseUnretrv(TdmReceiving &dm, const QString &receivingId, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_receivingId(receivingId)
{
    setObjectName("dlgPurchaseUnretrv");
    setWindowTitle("Purchase Order - Un-Retrieve Purchase Invoice");

    // The supplier names come from the application connection and the orders from the stock one,
    // so the name is brought in by a lookup field and not by a join; the query is opened before
    // that field is defined.
    m_suppliers = std::make_unique<db::Query>(dm.app(), "Select M_CODE, M_DESC From MAS_SUPPLIER");
    m_suppliers->open();
    m_po = std::make_unique<db::Table>(dm.stk(), "STK_MLEDGER");
    m_po->setIndexFieldNames("S_REFNO");
    m_po->addLookupField("SuppDesc", QMetaType::QString, m_suppliers.get(), "S_SUPPLIER", "M_CODE", "M_DESC");
    m_po->addCalculatedField("Selected", QMetaType::QString, 1);
    m_po->addCalculatedField("RetrStatus", QMetaType::QString, 20);
    // RetrStatus is the readable form of S_SETTLE, worked out for display and not stored. Selected
    // gets no value here, as its ticks come from the model.
    m_po->onCalcFields = [](db::Dataset &ds) { ds["RetrStatus"].setValue(RetrievalStateText(ds["S_SETTLE"].asString())); };
    for (const char *name : {"S_DATE", "S_SHIPDATE", "S_VALIDDATE"})
        m_po->defineField(name).setDisplayFormat("dd/MM/yyyy");
    m_po->defineField("S_COSTTOTAL").setDisplayFormat("#,##0.00");
    // an order listed here is never added or removed through the dialog
    m_po->beforeInsert = m_po->beforeDelete = [](db::Dataset &) { throw db::Abort{}; };

    // the order's lines write only what a posted order keeps: the selection,
    // the container description and the stock number
    auto lines = std::make_unique<documents::DeclaredColumnsTable>(dm.stk(), purchasing::PurchaseKind());
    // A write of a line runs through writeLine, which decides whether it may go ahead. The hook is
    // set before the move because m_lines holds the table as a plain db::Table.
    lines->aroundWrite = [this](const std::function<void()> &write) { writeLine(write); };
    m_lines = std::move(lines);
    m_lines->setIndexFieldNames("S_ID;S_PLUCODE;S_LINKCODE;S_SEQNO");
    // Only the current order's lines are seen: those whose S_ID equals that of the row m_po stands
    // on, which is why S_ID leads the index.
    m_lines->setMasterSource(m_po.get(), "S_ID", "S_ID");
    for (const char *name : {"S_COST", "S_COSTTOTAL"})
        m_lines->defineField(name).setDisplayFormat("#,##0.00");
    // the lines belong to posted orders: deleting one would corrupt the
    // order's commitment and due quantities
    m_lines->beforeDelete = [](db::Dataset &) {
        ui::showError(PostedOrderLineText);
        throw db::Abort{};
    };
    m_lines->beforeInsert = [](db::Dataset &) { throw db::Abort{}; };

    buildControls();
    // creation: the last thirty days, the prefixes as stored
    wwDBDatePicker1->setDate(QDate::currentDate().addDays(-30));
    wwDBDatePicker2->setDate(QDate::currentDate());
    // The first entry is empty and stays current, so the first filter run passes an empty prefix.
    // It is added before the read so that it is there even if that fails.
    wwDBComboBox1->addItem(QString());
    try {
        wwDBComboBox1->addItems(purchasing::ReadInvoicePrefixes(dm.app()));
    } catch (const db::DbError &) {
        // the box offers what could be read
    }
    cxPageControl1->setCurrentIndex(0);
    // Page 2 is the third one added, S_TOARSYS; the index follows the order of the addTab calls in
    // buildControls.
    cxPageControl1->setTabVisible(2, false);
}

TdlgPurchaseUnretrv::~TdlgPurchaseUnretrv() = default;

void TdlgPurchaseUnretrv::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *filter = new QGroupBox(this);
    filter->setObjectName("PanelFilter");
    auto *row = new QHBoxLayout(filter);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel("Search Purchase#", filter));
    wwDBEdit1 = ui::makeEdit(filter, "wwDBEdit1", 10);
    wwDBEdit1->setFixedWidth(wwDBEdit1->fontMetrics().averageCharWidth() * 14);
    row->addWidget(wwDBEdit1);
    BtnSearch = ui::makeButton(filter, "BtnSearch", "Search");
    row->addWidget(BtnSearch);
    row->addSpacing(12);
    wwCheckBox1 = ui::makeCheckBox(filter, "wwCheckBox1", "Purchase Invoice");
    wwCheckBox1->setChecked(true);
    row->addWidget(wwCheckBox1);
    wwDBComboBox1 = ui::make<QComboBox>(filter, "wwDBComboBox1");
    wwDBComboBox1->setEditable(true);
    wwDBComboBox1->setMinimumContentsLength(10);
    wwDBComboBox1->setToolTip("Invoice prefix");
    row->addWidget(wwDBComboBox1);
    row->addSpacing(12);
    row->addWidget(new QLabel("Retr-Status:", filter));
    wwDBCboBoxComplete = ui::make<QComboBox>(filter, "wwDBCboBoxComplete");
    wwDBCboBoxComplete->addItems(RetrievalStates());
    // The filter is given the index and not the text, so positions in RetrievalStates() carry the
    // meaning; 4 is the starting choice, and toggleCurrent treats 0 as the completed orders.
    wwDBCboBoxComplete->setCurrentIndex(4);
    wwDBCboBoxComplete->installEventFilter(this);   // typed keys are ignored
    row->addWidget(wwDBCboBoxComplete);
    row->addSpacing(12);
    row->addWidget(new QLabel("Doc.Date:", filter));
    for (QDateEdit **picker : {&wwDBDatePicker1, &wwDBDatePicker2}) {
        *picker = ui::make<QDateEdit>(filter, picker == &wwDBDatePicker1 ? "wwDBDatePicker1" : "wwDBDatePicker2");
        (*picker)->setDisplayFormat("dd/MM/yyyy");
        (*picker)->setCalendarPopup(true);
        row->addWidget(*picker);
        if (picker == &wwDBDatePicker1)
            row->addWidget(new QLabel("To", filter));
    }
    BtnFilter = ui::makeButton(filter, "BtnFilter", "Filter");
    row->addWidget(BtnFilter);
    LabelCount = ui::makeLabel(filter, "LabelCount", " [ 0 ] ");
    row->addWidget(LabelCount);
    row->addStretch(1);
    DBText1 = ui::makeLabel(filter, "DBText1", QString());
    DBText1->setStyleSheet("font-weight: bold; color: navy;");
    row->addWidget(DBText1);
    layout->addWidget(filter);

    auto *middle = new QHBoxLayout;
    cxPageControl1 = ui::make<QTabWidget>(this, "cxPageControl1");
    const auto ro = ui::EditorKind::ReadOnly;
    tvSelected = gridWith<OrdersModel>(
        cxPageControl1, "tvSelected", *m_po,
        {ui::column("Selected", "Selected", 6, ro), ui::column("S_INVOICENO", "Purchase Invoice Num.", 18, ro),
         ui::column("S_REFNO", "Purchase#", 13, ro), ui::column("S_STORE_FROM", "Store", 5, ro),
         ui::column("S_SUPPLIER", "Supplier", 7, ro), ui::column("SuppDesc", "Supplier Name", 18, ro),
         ui::column("S_DATE", "Doc.Date", 10, ro), ui::column("S_SHIPDATE", "ETD-Ship Date", 10, ro),
         ui::column("S_VALIDDATE", "ETD-Validate", 10, ro), ui::column("S_QTY", "Qty", 7, ro),
         ui::column("S_COSTTOTAL", "Total", 10, ro), ui::column("S_REMARK", "Remark", 12, ro),
         ui::column("S_USER", "User", 6, ro), ui::column("RetrStatus", "Retr.Status", 11, ro)},
        false, [this](const QString &id) { return m_ticked.contains(id); });
    tvSelected->installEventFilter(this);
    cxPageControl1->addTab(tvSelected, "Purchase Invoice");
    const auto text = ui::EditorKind::Text;
    wwDBGrid2 = gridWith<LinesModel>(
        cxPageControl1, "wwDBGrid2", *m_lines,
        {ui::column("S_PLUCODE", "Sku Code", 12, ro), ui::column("S_DESC", "Description", 22, ro),
         ui::column("S_COLOR", "Attr", 6, ro), ui::column("S_SIZE", "Size", 5, ro),
         ui::column("S_QTY", "Quantity", 8, ro), ui::column("S_COST", "Order Cost", 9, ro),
         ui::column("S_COSTTOTAL", "Total", 10, ro), ui::column("S_DUEQTY", "DueQty", 7, ro),
         ui::column("S_SENTQTY", "SentQty", 7, ro), ui::column("S_SELQTY", "SelctQty", 8, text),
         ui::column("S_CONTAINERDESC", "ContainerDesc", 16, text), ui::column("S_STOCKNO", "Stock#", 10, text),
         ui::column("S_QTY_PER_BOX", "Qty/Box", 7, ro), ui::column("S_CBM_PER_CARTON", "Cbm/Carton", 8, ro),
         ui::column("S_CARTONTOTAL", "CartonTotl", 8, ro), ui::column("S_CBMTOTAL", "CbmTotl", 8, ro)},
        true);
    wwDBGrid2->installEventFilter(this);
    cxPageControl1->addTab(wwDBGrid2, "Detail");
    DBGrid1 = ui::makeDataGrid(cxPageControl1, "DBGrid1", *m_po,
                               {ui::column("S_REFNO", "Purchase#", 11, ro),
                                ui::column("S_INVOICENO", "Purchase Invoice Num.", 18, ro),
                                ui::column("S_TOARSYS", "Selct", 5, ui::EditorKind::CheckBox)},
                               true);
    cxPageControl1->addTab(DBGrid1, "S_TOARSYS");
    middle->addWidget(cxPageControl1, 1);

    // the buttons right of the pages; OK1 lies under OK, at its place and size
    auto *buttons = new QVBoxLayout;
    BtnTickAll = ui::makeButton(this, "BtnTickAll", "Tick All");
    BtnUntick = ui::makeButton(this, "BtnUntick", "Un-tick");
    Navigator = new TDBNavigator("Navigator", this);
    Navigator->setDataSource(m_po.get());
    Navigator->setReadOnly(true);
    for (TDBNavigator::Button b : {TDBNavigator::Insert, TDBNavigator::Delete, TDBNavigator::Edit, TDBNavigator::Post,
                                   TDBNavigator::Cancel, TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        Navigator->button(b)->hide();
    BtnDueAll = ui::makeButton(this, "BtnDueAll", "Due All");
    BtnOK = ui::makeButton(this, "BtnOK", "OK");
    BtnOK1 = ui::makeButton(this, "BtnOK1", "OK1");
    BtnOK1->hide();   // beneath OK
    BtnCancel = ui::makeButton(this, "BtnCancel", "Cancel");
    for (QWidget *w : QList<QWidget *>{BtnTickAll, BtnUntick, Navigator, BtnDueAll})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("ContainerDESC -> ", this));
    wwDBEdtContainerDESC = ui::makeEdit(this, "wwDBEdtContainerDESC", 40);
    wwDBEdtContainerDESC->setMinimumWidth(wwDBEdtContainerDESC->fontMetrics().averageCharWidth() * 34);
    wwDBEdtContainerDESC->installEventFilter(this);
    bottom->addWidget(wwDBEdtContainerDESC);
    BtnContainerDESC = ui::makeButton(this, "BtnContainerDESC", "Update ContainerDESC");
    bottom->addWidget(BtnContainerDESC);
    bottom->addSpacing(16);
    auto *note = new QLabel("* Fill SelectQty *", this);
    note->setStyleSheet("color: maroon; font-weight: bold;");
    bottom->addWidget(note);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    wwDBEdit1->installEventFilter(this);

    // The handlers that save edits run under RunGuarded, because a refused save leaves them by an
    // exception, db::Abort, which must not pass into Qt's event loop.
    connect(BtnSearch, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { acDataSearch1Execute(); }); });
    connect(BtnFilter, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { acFilter1Execute(); }); });
    connect(BtnTickAll, &QPushButton::clicked, this, [this] { cxButton3Click(true); });
    connect(BtnUntick, &QPushButton::clicked, this, [this] { cxButton3Click(false); });
    connect(BtnDueAll, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnDueAllClick(); }); });
    connect(BtnContainerDESC, &QPushButton::clicked, this,
            [this] { ui::RunGuarded([this] { acContainerDESCExecute(); }); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnOKClick(); }); });
    connect(BtnOK1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnOK1Click(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnCancelClick(); }); });
    connect(tvSelected, &QTableView::doubleClicked, this, [this] { tvSelectedCellDblClick(); });
    connect(m_po.get(), &db::Dataset::currentRowChanged, this, [this] {
        DBText1->setText(m_po->active() && !m_po->isEmpty() ? m_po->fieldByName("S_INVOICENO").asString() : QString());
    });
    resize(1350, 620);
}

bool TdlgPurchaseUnretrv::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only keys that yield a printable character are swallowed; arrow keys yield none and
        // still move through the list.
        if (watched == wwDBCboBoxComplete && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;   // the status is chosen from the list only
        if (watched == tvSelected && key->key() == Qt::Key_Space) {
            tvSelectedKeyDown(key);
            return true;
        }
        if (watched == wwDBGrid2 && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            wwDBGrid2KeyDown(key);
            return true;
        }
        // Returning true keeps Enter from going on to the dialog, where it could press a default
        // button.
        if ((watched == wwDBEdit1 || watched == wwDBEdtContainerDESC) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            wwDBEdit1KeyPress(key);
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}

int TdlgPurchaseUnretrv::ShowStore(const QString &storeCode)
{
    PrepareStore(storeCode);
    return exec();
}

void TdlgPurchaseUnretrv::PrepareStore(const QString &storeCode)
{
    // The store must be set before acFilter1Execute, which reads it from m_store; the column can
    // be sized to its contents only after that, when the rows are there.
    m_store = storeCode;
    setWindowTitle(windowTitle() + " | " + storeCode);
    acFilter1Execute();
    tvSelected->resizeColumnToContents(2);   // the whole purchase number
}

void TdlgPurchaseUnretrv::SaveEdits()
{
    // Posting a line passes through writeLine and may throw Abort; the caller then goes no
    // further, so nothing is written on top of an edit that was refused.
    for (db::Table *t : {m_po.get(), m_lines.get()})
        if (t->active() && t->inEditMode())
            t->post();
}

void TdlgPurchaseUnretrv::acFilter1Execute()
{
    // Edits are saved first, as a new filter may take their order out of the list.
    SaveEdits();
    UnretrievedFilter f;
    f.store = m_store;
    f.prefix = wwDBComboBox1->currentText();
    f.invoiceOnly = wwCheckBox1->isChecked();
    f.state = wwDBCboBoxComplete->currentIndex();
    f.from = wwDBDatePicker1->date();
    f.to = wwDBDatePicker2->date();
    m_po->setFilter(UnretrievedFilterText(f));
    m_po->setFiltered(true);
    // On the first run the orders are opened before the lines, which take their master row from
    // them; later runs find both open and only the filter changes.
    if (!m_po->active())
        m_po->open();
    if (!m_lines->active())
        m_lines->open();
    // Ticks belong to the list they were made in; if kept, they would let the buttons work on
    // orders no longer shown.
    m_ticked.clear();
    LabelCount->setText(" [ " + QString::number(ListedCount()) + " ] ");
    Navigator->UpdateButtons();   // every order is known now
    ticksChanged();
}

int TdlgPurchaseUnretrv::ListedCount()
{
    return m_po->active() ? m_po->recordCount() : 0;
}

void TdlgPurchaseUnretrv::acDataSearch1Execute()
{
    SaveEdits();
    // The typed number is padded first; the search runs in m_po with its present filter, and the
    // message names the padded number.
    const QString number = PaddedOrderNumber(wwDBEdit1->text());
    if (!m_po->locate("S_REFNO", number))
        ui::showError(OrderNotFoundText + number);
}

QStringList TdlgPurchaseUnretrv::Ticked() const
{
    QStringList ids(m_ticked.begin(), m_ticked.end());
    ids.sort();
    return ids;
}

void TdlgPurchaseUnretrv::ticksChanged()
{
    if (auto *model = dynamic_cast<OrdersModel *>(tvSelected->model()))
        model->ticksChanged();
}

void TdlgPurchaseUnretrv::cxButton3Click(bool tick)
{
    const int count = ListedCount();
    const int id = int(m_po->fieldNames().indexOf("S_ID"));
    // Every listed order is handled, whatever its status; inserting a ticked one or removing an
    // unticked one changes nothing.
    for (int r = 0; r < count; ++r) {
        const QString order = m_po->rowValue(r, id).toString();
        if (tick)
            m_ticked.insert(order);
        else
            m_ticked.remove(order);
    }
    ticksChanged();
}

void TdlgPurchaseUnretrv::toggleCurrent()
{
    // the ticks of completed orders stay as they are (Tick All still works)
    if (wwDBCboBoxComplete->currentIndex() == 0 || !m_po->active() || m_po->isEmpty())
        return;
    const QString order = m_po->fieldByName("S_ID").asString();
    // remove returns true if the order was ticked, and that already unticks it: from ticks A and
    // B, toggling B leaves A, and toggling it again gives A and B.
    if (!m_ticked.remove(order))
        m_ticked.insert(order);
    ticksChanged();
}

void TdlgPurchaseUnretrv::tvSelectedKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        toggleCurrent();
}

void TdlgPurchaseUnretrv::tvSelectedCellDblClick()
{
    toggleCurrent();
}

void TdlgPurchaseUnretrv::wwDBEdit1KeyPress(QKeyEvent *event)
{
    // Enter in either box searches the purchase number
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ui::RunGuarded([this] { acDataSearch1Execute(); });
}

// Called after writes made directly on the connection, which do not go through m_lines and would
// not show in the grid otherwise.
void TdlgPurchaseUnretrv::refreshLines()
{
    if (m_lines->active())
        m_lines->refresh();
}

void TdlgPurchaseUnretrv::writeLine(const std::function<void()> &write)
{
    // The selection, container description and stock number live in the
    // order's line, where another user of this dialog or of the order's
    // retrieval may have typed over them since the grid read the line: what
    // is written goes only over what the grid showed, compared with the line
    // held in the writing transaction.
    std::vector<std::pair<QString, QVariant>> shown;
    // Only fields changed in the grid are compared. If S_SELQTY was read as 3 and typed as 5,
    // shown holds 3: a stored 4 refuses the write, while a stock number that someone else changed
    // and that was not typed over here does not.
    for (const char *name : {"S_SELQTY", "S_CONTAINERDESC", "S_STOCKNO"}) {
        const db::Field &f = m_lines->fieldByName(name);
        if (f.value() != f.oldValue())
            shown.emplace_back(name, f.oldValue());
    }
    bool held = false;
    {
        // Check and write share one transaction, so the line cannot change between them. It ends
        // with this block, before the message below, so that the line is not held while the user
        // reads.
        db::Transaction tx(m_dm.stk());
        held = documents::LineStillHolds(m_dm.stk(), m_lines->fieldByName("S_ID").asString(),
                                         int(m_lines->fieldByName("S_SEQNO").asInteger()), shown);
        if (held) {
            write();
            tx.commit();
        }
    }
    if (held)
        return;
    ui::showError(documents::SelectionChangedText);
    // the line as it stands, once the refused save has left edit mode
    QTimer::singleShot(0, this, [this] {
        if (m_lines->inEditMode())
            m_lines->cancel();
        refreshLines();
    });
    // Tells the table that the post did not take place; a plain return would pass for a successful
    // write.
    throw db::Abort{};
}

void TdlgPurchaseUnretrv::BtnDueAllClick()
{
    // A typed quantity is posted first; left open, it would later be compared with values that Due
    // All has changed and be refused.
    SaveEdits();
    BtnDueAll->setEnabled(false);
    SelectAllDue(m_dm.stk(), Ticked());
    refreshLines();
    BtnDueAll->setEnabled(true);
    ui::showInfo(DueAllDoneText);
}

void TdlgPurchaseUnretrv::acContainerDESCExecute()
{
    SaveEdits();
    // The text goes to the ticked orders and not to the current one; an empty box is passed on as
    // it is.
    SetContainerDescription(m_dm.stk(), Ticked(), wwDBEdtContainerDESC->text());
    refreshLines();
    ui::showInfo(ContainerDoneText);
}

void TdlgPurchaseUnretrv::writeAndFinish(const std::function<int()> &write)
{
    // Saved before the question, so the typed quantities are in the order lines when the write
    // starts.
    SaveEdits();
    if (ui::Dialogs::instance().message(WriteToReceivingText, ui::MsgType::Information, ui::Yes | ui::No) != ui::Yes)
        return;
    BtnOK->setEnabled(false);
    BtnOK1->setEnabled(false);
    // A negative result means nothing was written and the dialog stays open; zero or more closes
    // it.
    m_written = write();
    if (m_written < 0) {
        // nothing was written: the selections stay for another try
        BtnOK->setEnabled(true);
        BtnOK1->setEnabled(true);
        return;
    }
    // Closing goes through Cancel to clear the selections, so the dialog ends by reject() even
    // after a successful write; m_written holds the outcome.
    BtnCancelClick();
}

void TdlgPurchaseUnretrv::BtnOKClick()
{
    writeAndFinish([this] { return WriteSelectedLines(m_dm, m_receivingId, Ticked()); });
}

void TdlgPurchaseUnretrv::BtnOK1Click()
{
    writeAndFinish([this] { return WriteMarkedOrdersLines(m_dm, m_receivingId); });
}

void TdlgPurchaseUnretrv::BtnCancelClick()
{
    SaveEdits();
    BtnCancel->setEnabled(false);
    ClearSelections(m_dm.stk(), Ticked());
    BtnCancel->setEnabled(true);
    // Set only once the selections are cleared: FormClose answers with it, so a failed clearing
    // leaves the window open.
    m_mayClose = true;
    reject();
}

void TdlgPurchaseUnretrv::wwDBGrid2KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier))
        ui::showError(PostedOrderLineText);
}

void TdlgPurchaseUnretrv::FormClose(bool &canClose)
{
    // The close box is refused until BtnCancelClick has run, or selections would stay behind in
    // the order lines.
    canClose = m_mayClose;
}
