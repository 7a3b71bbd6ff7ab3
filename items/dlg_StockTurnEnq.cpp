/*
 * Builds the turnover window for the item window's current item, and the modal log of its average
 * costs. The turnover window owns its queries and three balance tables but shares the item
 * window's tables for the item, the month's balances and the strip. Signals of the shared item
 * table lead to FollowItem, which reads the queries for the item's key and refreshes header,
 * footers and strip. Column lists, footer cells and grid columns are matched by index, so they
 * have to keep one order.
 */
#include "items/dlg_StockTurnEnq.h"

#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A QPointer becomes null by itself when the window is deleted, which WA_DeleteOnClose does on
// closing, so instance() never returns a dead window.
QPointer<TdlgStockTurnEnq> theWindow;

// The setting is compared without regard to case or outer blanks: " latest " gives "Latest Cost",
// and any other value gives "Avg.Cost".
QString costCaption()
{
    return COST_METHOD.trimmed().toUpper() == "LATEST" ? QStringLiteral("Latest Cost") : QStringLiteral("Avg.Cost");
}

// Rows alternate between a very light blue and white.
class BlueRows : public ui::FieldTextDelegate {
public:
    using ui::FieldTextDelegate::FieldTextDelegate;

protected:
    // The colour follows the row's position in the view, not its data, so the stripes stay regular
    // after a new read: rows 0, 2, 4 are blue. The base call comes first because it fills the
    // option that is then changed.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        ui::FieldTextDelegate::initStyleOption(option, index);
        option->backgroundBrush = index.row() % 2 == 0 ? QColor(240, 251, 255) : QColor(Qt::white);
    }
};

// The one source for the grid's columns, the delegate loop and the footer, so a column added here
// appears in each of them. Month to date has 13 columns, the other periods 12. The field names are
// also the keys by which showFooter finds its texts.
std::vector<ui::GridColumn> turnoverColumns(turnover::Period p)
{
    std::vector<ui::GridColumn> c = {
        ui::column("S_STORE", "Store", 8),          ui::column("StoreDesc", "Description", 40),
        ui::column("TotalIn", "Total In", 11),      ui::column("TotalSale", "Total Sale", 10),
        ui::column("TotalSaleRate", "Sales Turn%", 10), ui::column("S_BALANCE", "Balance", 11),
        ui::column("TotalOut", "Total Out", 11),    ui::column("TotalRate", "Turn (%)", 9),
        ui::column("S_AVGCOST", costCaption(), 11), ui::column("BalVal", "Value", 11),
        ui::column("S_LPDATE", "L.P.Date", 10),     ui::column("S_LSDATE", "L.S.Date", 10)};
    if (p == turnover::MonthToDate)
        c.push_back(ui::column("S_TRANSIT_IN", "Transit In", 10));
    return c;
}

void setPictures(db::Dataset &q, turnover::Period p)
{
    // The yearly periods carry the prefix S_Y, the others S_, so the sales field is S_YSALE for
    // year to date and S_SALE for month to date.
    const QString y = p == turnover::YearToDate || p == turnover::LastYear ? "S_Y" : "S_";
    for (const char *c : {"DELIVERY", "RECEIVE", "ADJUST", "RETURN", "TRFIN", "TRFOUT", "SALE", "HMSALE", "PROIN",
                          "PROOUT", "OUTBOUND", "INBOUND"})
        q.fieldByName(y + c).setDisplayFormat(QTY_PICTURE);
    for (const char *f : {"TotalIn", "TotalSale", "S_BALANCE", "TotalOut"})
        q.fieldByName(f).setDisplayFormat(QTY_PICTURE);
    for (const char *f : {"TotalSaleRate", "TotalRate"})
        q.fieldByName(f).setDisplayFormat(RAT_PICTURE);
    for (const char *f : {"S_AVGCOST", "BalVal"})
        q.fieldByName(f).setDisplayFormat(COS_PICTURE);
    for (const char *f : {"S_LPDATE", "S_LSDATE"})
        q.fieldByName(f).setDisplayFormat("dd/mm/yyyy");
    // Looked up with findField because the transit field need not be in every period's result; a
    // null pointer just skips it.
    if (db::Field *transit = q.findField("S_TRANSIT_IN"))
        transit->setDisplayFormat(QTY_PICTURE);
}

} // namespace

TdlgStockTurnEnq *TdlgStockTurnEnq::instance()
{
    return theWindow.data();
}

TdlgStockTurnEnq::TdlgStockTurnEnq(TfrmStock &form, QWidget *parent) : QWidget(parent, Qt::Window), m_form(form)
{
    theWindow = this;
    setObjectName("dlgStockTurnEnq");
    setWindowTitle("Stock Area Turn Over Enquiry");
    // Closing frees the window, so callers should fetch it through instance() rather than keep a
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    TdmStock &dm = form.dm();
    // The turnover queries use the connection "CoBillPostDb" when it is already connected,
    // otherwise the item module's stock connection. The balance tables further down use the item
    // module's connection in either case.
    const db::Database stock =
        db::isConnected("CoBillPostDb") ? db::connection("CoBillPostDb") : dm.CoStockStkDB;
    m_queries = std::make_unique<turnover::TurnoverQueries>(stock, dm.tblStore);

    auto *v = new QVBoxLayout(this);
    // item header
    auto *head = new QHBoxLayout;
    lblPluCode = ui::makeLabel(this, "lblPluCode", QString());
    lblDesc = ui::makeLabel(this, "lblDesc", QString());
    for (QLabel *l : {lblPluCode, lblDesc}) {
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        l->setFont(f);
    }
    Edit1 = ui::makeEdit(this, "Edit1");
    Edit1->setPlaceholderText("Search your item here: ");
    Edit1->setFixedWidth(220);
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { ui::RunGuarded([this] { Edit1Enter(); }); });
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    // Bound to the item window's own table, so a move here moves the item window too and comes
    // back through currentRowChanged to FollowItem.
    DBNavigator1->setDataSource(dm.tblStock);
    DBNavigator1->setReadOnly(true);
    head->addWidget(lblPluCode);
    head->addSpacing(12);
    head->addWidget(lblDesc, 1);
    head->addWidget(new QLabel("Search your item here: ", this));
    head->addWidget(Edit1);
    head->addWidget(DBNavigator1);
    v->addLayout(head);

    // the item window's own per-store balances of the four periods
    const QString tables[3] = {"STK_MOVEMENT_LMTH", "STK_MOVEMENT", "STK_MOVEMENT_LYR"};
    // Same order as the table names above: prior month, year to date, last year. Month to date is
    // absent because its balances come from dm.tblMovement.
    const char *names[3] = {"tblSOHLmth", "tblSOHYTD", "tblSOHLYR"};
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<db::Table>(dm.CoStockStkDB, tables[i]);
        t->setObjectName(names[i]);
        t->setIndexFieldNames("S_PLULINKID;S_STORE");
        // Linking to the item table makes these balances follow the current item by themselves, so
        // FollowItem does not read them. The index starts with the linked field and then sorts by
        // store.
        t->setMasterSource(dm.tblStock, "M_PLULINKID", "S_PLULINKID");
        t->open();
        m_periodTables[size_t(i)] = std::move(t);
    }
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    // The position in this array is also the index of the tab title in PeriodTitles, so both must
    // list the periods in the same order.
    db::Dataset *balances[4] = {dm.tblMovement, m_periodTables[0].get(), m_periodTables[1].get(),
                                m_periodTables[2].get()};
    for (int p = 0; p < 4; ++p) {
        balanceGrids[size_t(p)] = ui::makeDataGrid(
            PageControl1, "dbgBalance" + QString::number(p), *balances[p],
            {ui::column("S_STORE", "Store", 8), ui::column("S_BALANCE", "Balance", 11),
             ui::column("S_AVGCOST", costCaption(), 11), ui::column("S_COMMIT_IN", "Commit In", 10)});
        PageControl1->addTab(balanceGrids[size_t(p)], turnover::PeriodTitles.at(p));
    }
    PageControl1->setMaximumHeight(170);
    v->addWidget(PageControl1);

    // the strip of the item window's current store row and item
    auto *stripGrid = new QGridLayout;
    // The captions are also the keys of the strip, and fillStrip must spell them exactly alike,
    // including the two blanks in "Total  Value". QHash's operator[] adds a null pointer for an
    // unknown key, and setText would then be called on it.
    const QStringList captions = {"Total Quantity", "Total  Value", "Wh. Cost",    "Unit Cost",
                                  "Order Cost",     "Wh.Balance",   "Est.Balance", "Transit In",
                                  "Transit Out",    "Commit In",    "Commit Out"};
    for (int i = 0; i < captions.size(); ++i) {
        auto *value = new QLabel(this);
        value->setFrameShape(QFrame::StyledPanel);
        // Room for ten digits, so the columns keep a usable width while the values are empty.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(10, '0')));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stripGrid->addWidget(new QLabel(captions[i], this), 0, i);
        stripGrid->addWidget(value, 1, i);
        strip.insert(captions[i], value);
    }
    v->addLayout(stripGrid);

    // this window's own turnover grids with their footers
    PageControl2 = ui::make<QTabWidget>(this, "PageControl2");
    for (int p = 0; p < 4; ++p) {
        const auto period = turnover::Period(p);
        // The query belongs to m_queries and the grid only shows it, which is why the destructor
        // detaches the grids.
        db::Query &rows = m_queries->perStore(period);
        auto *page = new QWidget(PageControl2);
        auto *pv = new QVBoxLayout(page);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(0);
        QTableView *grid = ui::makeDataGrid(page, "wwDBGrid" + QString::number(p + 1), rows, turnoverColumns(period));
        // One delegate serves all columns of the grid. A view does not take ownership of its
        // delegates, so the grid is made its parent.
        auto *blue = new BlueRows(grid);
        for (int c = 0; c < int(turnoverColumns(period).size()); ++c)
            grid->setItemDelegateForColumn(c, blue);
        // The footer is a separate one-row table with the same columns as the grid. It stays in
        // view while the rows scroll, but its widths and sideways position have to be kept in step
        // by hand.
        auto *footer = new QTableWidget(1, int(turnoverColumns(period).size()), page);
        footer->setObjectName("footer" + QString::number(p + 1));
        footer->horizontalHeader()->hide();
        footer->verticalHeader()->setFixedWidth(grid->verticalHeader()->width());
        footer->setVerticalHeaderLabels({QString()});
        // The footer has no scroll bars of its own on screen; the grid's horizontal bar drives it
        // through the connection below.
        footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
        footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 4);
        // Carries each width the user drags in the grid over to the footer, so that totals stay
        // under their columns.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                [footer](int i, int, int w) { footer->setColumnWidth(i, w); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(),
                &QScrollBar::setValue);
        pv->addWidget(grid, 1);
        pv->addWidget(footer);
        grids[size_t(p)] = grid;
        footers[size_t(p)] = footer;
        PageControl2->addTab(page, turnover::PeriodTitles.at(p));
    }
    v->addWidget(PageControl2, 1);

    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    v->addLayout(ui::buttonRow({btnClose}));

    // totals first, then the rows; read again on every move of the item window
    FollowItem();
    // Comes after the first FollowItem, since setPictures looks up the fields of the queries by
    // name and that call has read them.
    for (int p = 0; p < 4; ++p)
        setPictures(m_queries->perStore(turnover::Period(p)), turnover::Period(p));
    // Both signals are needed: one reports a move to another row, the other a change of state such
    // as the end of an edit, which can alter the shown item without a move. With this window as
    // context object the connections end when it is destroyed.
    connect(dm.tblStock, &db::Dataset::currentRowChanged, this, [this] { ui::RunGuarded([this] { FollowItem(); }); });
    connect(dm.tblStock, &db::Dataset::stateChanged, this, [this] { ui::RunGuarded([this] { FollowItem(); }); });
    resize(1300, 720);
}

TdlgStockTurnEnq::~TdlgStockTurnEnq()
{
    // The queries and period tables are members and go before the child grids do, so no grid may
    // still hold them as its model.
    for (QTableView *g : grids)
        g->setModel(nullptr);
    for (QTableView *g : balanceGrids)
        g->setModel(nullptr);
}

// Safe to call at any time the item table is closed or empty: key and header texts are then empty.
void TdlgStockTurnEnq::FollowItem()
{
    db::Table &item = *m_form.dm().tblStock;
    const bool none = !item.active() || item.isEmpty();
    const QString key = none ? QString() : item.fieldByName("M_PLULINKID").asString();
    lblPluCode->setText(none ? QString() : item.fieldByName("M_PLUCODE").asTrimmed());
    lblDesc->setText(none ? QString() : item.fieldByName("M_DESC").asTrimmed());
    // Has to be worked out before read(), which takes over the new key. The test for an inactive
    // query makes the first call count as a move even if the keys are equal, so the footers are
    // filled once in any case.
    const bool moved = key != m_queries->itemKey() || !m_queries->perStore(turnover::MonthToDate).active();
    m_queries->read(key);
    if (moved)
        for (int p = 0; p < 4; ++p)
            showFooter(turnover::Period(p));
    // Done even without a move, because costs and balances of the same item can have changed.
    fillStrip();
}

// Rebuilds the whole footer row of one period. A column that has no text in the hash gets an empty
// cell, since value() returns an empty string for an unknown key.
void TdlgStockTurnEnq::showFooter(turnover::Period p)
{
    const QHash<QString, QString> texts = turnover::FooterTexts(m_queries->totals(p), p);
    const auto columns = turnoverColumns(p);
    QTableWidget *footer = footers[size_t(p)];
    QTableView *grid = grids[size_t(p)];
    // New rows can change the width of the grid's row header, which would shift the footer against
    // the columns.
    footer->verticalHeader()->setFixedWidth(grid->verticalHeader()->width());
    for (int i = 0; i < int(columns.size()); ++i) {
        auto *cell = new QTableWidgetItem(texts.value(columns[size_t(i)].field));
        // Columns 0 and 1, store and description, are text and go left; the rest go right.
        cell->setTextAlignment(i <= 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        QFont f = cell->font();
        f.setBold(true);
        cell->setFont(f);
        // The table takes ownership of the cell and deletes the one it replaces, so repeated calls
        // do not pile up items.
        footer->setItem(0, i, cell);
        footer->setColumnWidth(i, grids[size_t(p)]->columnWidth(i));
    }
}

void TdlgStockTurnEnq::fillStrip()
{
    TdmStock &dm = m_form.dm();
    // Gives an empty text when the dataset is null, closed or empty, lacks the field, or holds a
    // null there, so a missing value shows as blank and not as zero.
    const auto text = [](db::Dataset *d, const char *field, const QString &picture) {
        if (!d || !d->active() || d->isEmpty() || !d->findField(field))
            return QString();
        db::Field &f = d->fieldByName(field);
        return f.isNull() ? QString() : db::formatFloat(picture, f.asFloat());
    };
    strip["Total Quantity"]->setText(text(dm.tblSOH, "S_BALANCE", QTY_PICTURE));
    // This value is computed from two fields, so it repeats the dataset checks that the helper
    // makes for single fields.
    if (dm.tblSOH && dm.tblSOH->active() && !dm.tblSOH->isEmpty())
        strip["Total  Value"]->setText(db::formatFloat(
            COS_PICTURE, turnover::BalanceValue(dm.tblSOH->fieldByName("S_BALANCE").asFloat(),
                                                dm.tblSOH->fieldByName("S_AVGCOST").asFloat())));
    else
        strip["Total  Value"]->clear();
    strip["Wh. Cost"]->setText(text(dm.tblStock, "M_LOCALCOST", COS_PICTURE));
    strip["Unit Cost"]->setText(text(dm.tblStock, "M_UNITCOST", COS_PICTURE));
    strip["Order Cost"]->setText(text(dm.tblStock, "M_ORDERCOST", COS_PICTURE));
    strip["Transit In"]->setText(text(dm.tblSOH, "S_TRANSIT_IN", QTY_PICTURE));
    strip["Transit Out"]->setText(text(dm.tblSOH, "S_TRANSIT_OUT", QTY_PICTURE));
    strip["Commit In"]->setText(text(dm.tblSOH, "S_COMMIT_IN", QTY_PICTURE));
    strip["Commit Out"]->setText(text(dm.tblSOH, "S_COMMIT_OUT", QTY_PICTURE));
}

// Puts the text into the item window's search box and runs its search there. The move it causes
// already reaches FollowItem by signal; the call at the end also covers a search that stays on the
// same item. If the search throws, the text stays in the box.
void TdlgStockTurnEnq::Edit1Enter()
{
    m_form.Edit4->setText(Edit1->text());
    m_form.ToolButton2Click(true);
    Edit1->clear();
    FollowItem();
}

// ---- average-cost log ------------------------------------------------------------------

TdlgAvgCostLog::TdlgAvgCostLog(TfrmStock &form, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgAvgCostLog");
    setWindowTitle("Average Cost Log");
    TdmStock &dm = form.dm();
    db::Table &store = *dm.tblMovement;
    // Without a current store row the log is asked for with an empty store and link code.
    const bool none = !store.active() || store.isEmpty();
    m_log = turnover::AverageCostLog(dm.CoStockHisDB, none ? QString() : store.fieldByName("S_STORE").asTrimmed(),
                                     none ? QString() : store.fieldByName("S_LINKCODE").asTrimmed());
    // The number formats are set before the grid is built on the query, on fields that the
    // returned query already has.
    for (const char *f : {"S_PRIORQTY", "S_RECVQTY"})
        m_log->fieldByName(f).setDisplayFormat(QTY_PICTURE);
    for (const char *f : {"S_PRIORCOST", "S_RECVCOST", "S_CALCAVGCOST"})
        m_log->fieldByName(f).setDisplayFormat(COS_PICTURE);

    auto *v = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *sku = ui::makeEdit(this, "edSku");
    sku->setText(dm.tblStock->fieldByName("M_PLUCODE").asTrimmed());
    sku->setReadOnly(true);
    auto *desc = ui::makeEdit(this, "edDesc");
    desc->setText(dm.tblStock->fieldByName("M_DESC").asTrimmed());
    desc->setReadOnly(true);
    head->addWidget(new QLabel("Sku", this));
    head->addWidget(sku);
    head->addWidget(desc, 1);
    v->addLayout(head);
    v->addWidget(new QLabel("Last Data: Balance, Avg.Cost      New Data: NewQty, NewCost", this));
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_log,
                                 {ui::column("S_ID", "Id#", 20), ui::column("S_STORE", "Store", 6),
                                  ui::column("S_DATE", "Date", 21), ui::column("S_PRIORQTY", "Balance", 10),
                                  ui::column("S_PRIORCOST", "Avg.Cost", 10), ui::column("S_RECVQTY", "NewQty", 10),
                                  ui::column("S_RECVCOST", "NewCost", 10),
                                  ui::column("S_CALCAVGCOST", "New.Avg.Cost", 10),
                                  ui::column("S_UPDATE", "Update", 21)});
    // date and time whole on one line
    wwDBGrid1->setWordWrap(false);
    // Width of a full date and time plus some padding. It is applied to columns 2 and 8, S_DATE
    // and S_UPDATE, and only ever widens them.
    const int stamp = wwDBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16;
    for (int c : {2, 8})
        wwDBGrid1->setColumnWidth(c, std::max(wwDBGrid1->columnWidth(c), stamp));
    v->addWidget(wwDBGrid1, 1);
    auto *close = ui::makeButton(this, "btnClose", "Close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(ui::buttonRow({close}));
    resize(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 700), 480);
}

TdlgAvgCostLog::~TdlgAvgCostLog()
{
    // The log query is a member and is destroyed before the grid, which must not keep it as its
    // model.
    wwDBGrid1->setModel(nullptr);
}
