/*
 * Takes the ticks set in the window, reads one snapshot of the current parent item and writes the
 * ticked parts of it into the child item, price and supplier tables. The window turns its list
 * into an array of flags and hands it to the update, which walks the children dataset and writes
 * one child at a time. Update and window share the data module's datasets, so the grids sit on the
 * same tables that the run moves through and edits. List position is the common key: captions,
 * field names and flags are all indexed by the tick enum. Child tables are opened before use, and
 * the window's destructor takes the grids off them before closing them.
 */
#include "items/frm_UpdateAll.h"

#include "items/ChildRules.h"
#include "items/ColourSize.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <optional>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

const QStringList &UpdateTickCaptions()
{
    // The order must match the UpdateTick enum, because the window uses a caption's position as
    // its tick number. Position 20, for example, is "Price Level" and equals TickPriceLevel. A
    // caption inserted here without the same change to the enum and the field list would make a
    // box copy the wrong data.
    static const QStringList captions = {
        "Description",   "ShortDescription", "Other Description",  "Unit Cost",           "Photo",
        "Shelf",         "UOM",              "Reorder Qty",        "Normal Qty",          "Min Qty",
        "Max Qty",       "Discountable",     "Active",             "Commission Rate %",   "Expire Date",
        "Brand",         "Category",         "Group",              "Department",          "Type",
        "Price Level",   "Point Redeem",     "Order Cost",         "S/N Tracking",        "Prompt Sales Person",
        "Quantity Per Receipt", "Point Given", "No Of Receipt Print", "Below Cost",       "Supplier"};
    return captions;
}

QStringList UpdateTickFields(int tick)
{
    // Indexed by tick like the captions: tick 7, "Reorder Qty", gives M_ORDQTY. The empty entries
    // at 20 and 29 hold the places of "Price Level" and "Supplier", so the entries after 20 keep
    // their positions.
    static const QStringList fields = {
        "M_DESC",       "M_SHORTDESC", "M_ODESC",      "M_UNITCOST",   "M_PHOTO",       "M_SHELF",
        "M_STOCKPACK",  "M_ORDQTY",    "M_NORMLEVEL",  "M_MINLEVEL",   "M_MAXLEVEL",    "M_DISCOUNT",
        "M_ACTIVE",     "M_COMMISSION", "M_EXPIRE",    "M_BRAND",      "M_CATEGORY",    "M_GROUP",
        "M_DEPARTMENT", "M_TYPE",      "",             "M_POINT",      "M_ORDERCOST",   "M_SN",
        "M_SALESPERSON", "M_QTY_PER_RCPT", "M_POINT_COLLECT", "M_NO_RECEIPT", "M_BELOWCOST", ""};
    // The photo is the one tick that copies two fields, so it is answered before the table lookup.
    if (tick == TickPhoto)
        return {"M_PHOTO", "M_PHOTO_NAME"};
    // An empty list means there is no field to copy. Ticks 20 and 29 end here, as do out-of-range
    // values such as -1 or 30, so a caller can loop over the result without a check of its own.
    if (tick < 0 || tick >= fields.size() || fields.at(tick).isEmpty())
        return {};
    return {fields.at(tick)};
}

// ---- the update ----------------------------------------------------------------------

ChildrenUpdate::ChildrenUpdate(TdmStock &dm) : m_dm(dm) {}

namespace {

// Removes every row of a detail, from the first; each delete runs its rules.
void removeAll(db::Table &rows)
{
    rows.first();
    // Goes back to the first row before each delete, so it does not depend on where a delete
    // leaves the cursor. The loop ends when the dataset is empty or when a delete throws, and the
    // exception then goes up to updateChild.
    while (!rows.isEmpty()) {
        rows.first();
        rows.remove();
    }
}

} // namespace

bool ChildrenUpdate::Run(const UpdateTicks &ticks)
{
    // The parent is read once, before anything is written, so all children get the same values.
    ColourSizeMatrix reader(m_dm);
    const coloursize::ParentSnapshot &parent = reader.ReadParentFields();
    // Without a parent there is nothing to copy. The run ends here with false, before a
    // transaction is started and without a message.
    if (parent.isNull())
        return false;
    m_parent = parent;
    db::Table &children = *m_dm.tblStock3;
    // Opens what is still closed, so a run does not rely on the window having opened these tables.
    for (db::Table *t : {m_dm.tblStock3, m_dm.tblStockPrice3, m_dm.tblStockSupp3})
        if (!t->active())
            t->open();
    const int total = children.recordCount();
    bool done = true;
    int k = 0;
    // One transaction for the run, a savepoint per child: a child is kept or
    // undone alone as with a commit per child, without a commit's forced
    // writes for every child. What was kept is committed however the run ends.
    db::Transaction transaction(runDatabases());
    m_error.clear();
    try {
        children.first();
        // With no children the body is never entered and the run still counts as done.
        while (!children.eof() && children.row() >= 0) {
            ++k;
            // The callback is optional. It is called before the child is written, so with three
            // children the first call reports 1 of 3 while none is finished yet.
            if (progress)
                progress(k, total, "...Writing " + children["M_COLOR"].asTrimmed() + " : " +
                                       children["M_SIZE"].asTrimmed() + "...");
            if (!updateChild(ticks)) {
                done = false;
                break;
            }
            children.next();
        }
    } catch (...) {
        // updateChild has already rolled back the child that failed, so this commit keeps only the
        // children before it. The exception then goes on to the caller.
        transaction.commit();
        throw;
    }
    transaction.commit();
    // m_error is set only by a database error. The message waits until after the commit, so the
    // transaction is not held open while the user reads it.
    if (!m_error.isEmpty())
        ui::showError(m_error);
    // one re-read of the item form's data for the whole run, back on the parent
    db::Table &item = *m_dm.tblStock;
    item.refresh();
    // Code and link code together find the parent again after the refresh. The item's price and
    // supplier tables are re-read after this step, with the parent as the current item.
    item.locate("M_PLUCODE;M_LINKCODE", {parent.text("M_PLUCODE"), parent.text("M_LINKCODE")});
    for (db::Table *t : {m_dm.tblStockPrice, m_dm.tblStockSupp})
        if (t->active() && !t->inEditMode())
            t->refresh();
    return done;
}

// The same list serves the run's transaction and the savepoints of each child. The two must agree,
// since a savepoint needs a running transaction in its database.
std::vector<db::Database> ChildrenUpdate::runDatabases() const
{
    // the history database takes part only when cost and price changes are logged
    if (m_dm.switches().STOCK_LOG == "T")
        return {m_dm.CoStockDB, m_dm.CoStockHisDB};
    return {m_dm.CoStockDB};
}

// Writes the item fields first, then replaces price rows and supplier links if ticked. True lets
// the run go on to the next child. A rule's refusal or a database error gives false, and other
// exceptions are passed on after the rollback.
bool ChildrenUpdate::updateChild(const UpdateTicks &ticks)
{
    db::Table &child = *m_dm.tblStock3;
    db::Table &prices = *m_dm.tblStockPrice3;
    db::Table &links = *m_dm.tblStockSupp3;
    // Each child from a savepoint: what a child's rules wrote before a refusal
    // is kept (the refusal comes before its own write); a database error
    // undoes that child alone.
    const std::vector<db::Database> databases = runDatabases();
    // The name is reused for each child, so a rollback reaches back only to the start of the
    // current one.
    for (const db::Database &d : databases)
        db::exec(d, "SAVEPOINT CHILD_UPDATE");
    const auto undo = [&] {
        for (const db::Database &d : databases)
            db::exec(d, "ROLLBACK TO SAVEPOINT CHILD_UPDATE");
        // Pending edits are dropped after the rollback, details before the child they belong to.
        // Otherwise a half-filled row would still be in edit mode when the child is refreshed.
        for (db::Table *t : {&links, &prices, &child})
            if (t->inEditMode())
                t->cancel();
        // The key is taken before the refresh, because it is needed to find the same child again
        // afterwards.
        const QString key = child["M_PLULINKID"].asString();
        child.refresh();
        child.locate("M_PLULINKID", key);
    };
    try {
        child.edit();
        for (int tick = 0; tick < UpdateTickCount; ++tick)
            if (ticks[size_t(tick)])
                for (const QString &field : UpdateTickFields(tick))
                    child[field].setValue(m_parent.value(field));
        child.post();

        if (ticks[TickPriceLevel]) {
            // The rows are replaced, not merged. A parent without price rows therefore leaves the
            // child with none.
            removeAll(prices);
            for (const QVariantMap &row : m_parent.priceRows) {
                prices.append();
                // the quantities go in an order that never has the quantity above the
                // "of" quantity on the way, so the deal's check does not refuse them
                const bool ofFirst = row.value("M_QTY").toDouble() > prices["M_OFQTY"].asFloat();
                const char *first = ofFirst ? "M_OFQTY" : "M_QTY", *second = ofFirst ? "M_QTY" : "M_OFQTY";
                // Profit, mark up, mark down, discount amount and discount price are shown in the
                // grid but are not among the copied fields.
                for (const char *field : {"M_LEVEL", "M_PRICE", first, second, "M_DISCPERC", "M_DATEACTIVE",
                                          "M_DATEFROM", "M_DATETO", "M_TIMEACTIVE", "M_TIMEFROM", "M_TIMETO",
                                          "M_MIX_MATCH"})
                    prices[field].setValue(row.value(field));
                prices.post();
            }
        }
        if (ticks[TickSupplier]) {
            removeAll(links);
            for (const QVariantMap &row : m_parent.supplierLinks) {
                links.append();
                for (const QString &field : coloursize::SnapshotSupplierFields())
                    links[field].setValue(row.value(field));
                links.post();
            }
        }
        return true;
    } catch (const db::Abort &) {
        for (db::Table *t : {&links, &prices, &child})
            if (t->inEditMode())
                t->cancel();
    } catch (const db::DbError &e) {
        undo();
        // shown once the run's transaction is over
        m_error = e.text();
    } catch (...) {
        undo();
        throw;
    }
    return false;
}

// ---- the window ----------------------------------------------------------------------

namespace {
// A QPointer turns null by itself when the window is destroyed, so instance() cannot return a
// dangling pointer.
QPointer<TfrmUpdateAll> openWindow;
}

TfrmUpdateAll *TfrmUpdateAll::instance()
{
    return openWindow.data();
}

TfrmUpdateAll::TfrmUpdateAll(TdmStock &dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm), m_update(dm)
{
    setObjectName("frmUpdateAll");
    setWindowTitle(Caption);
    // Closing the window also deletes it, and the destructor then closes the datasets.
    setAttribute(Qt::WA_DeleteOnClose);
    // the other windows wait while this one is open
    setWindowModality(Qt::ApplicationModal);
    openWindow = this;
    UpdateAllWindowCaption = Caption;

    // The casts give the list one element type, as the tables are of different classes. The
    // children are opened before their price rows and supplier links, and the destructor closes
    // them in the reverse order.
    for (db::Dataset *d : {static_cast<db::Dataset *>(dm.tblColorSize), static_cast<db::Dataset *>(dm.tblStockCS),
                           static_cast<db::Dataset *>(dm.tblStock3), static_cast<db::Dataset *>(dm.tblStockPrice3),
                           static_cast<db::Dataset *>(dm.tblStockSupp3)})
        if (!d->active())
            d->open();
    dm.tblStock3->first();

    // figures shown with the settings' pictures
    dm.tblStock3->defineField("M_UNITCOST").setDisplayFormat(COS_PICTURE);
    dm.tblStockPrice3->defineField("M_PROFIT").setDisplayFormat(COS_PICTURE);
    for (const char *f : {"M_MAXLEVEL", "M_MINLEVEL", "M_NORMLEVEL", "M_ORDQTY"})
        dm.tblStock3->defineField(f).setDisplayFormat(QTY_PICTURE);
    for (const char *f : {"M_QTY", "M_OFQTY"})
        dm.tblStockPrice3->defineField(f).setDisplayFormat(QTY_PICTURE);
    for (const char *f : {"M_MARKUP", "M_MARKDOWN", "M_DISCPERC"})
        dm.tblStockPrice3->defineField(f).setDisplayFormat(RAT_PICTURE);
    for (const char *f : {"M_PRICE", "M_DISCAMT", "M_DISCPRICE"})
        dm.tblStockPrice3->defineField(f).setDisplayFormat(AMT_PICTURE);
    for (const char *f : {"M_DATEFROM", "M_DATETO"})
        dm.tblStockPrice3->defineField(f).setDisplayFormat("dd/mm/yyyy");

    auto *v = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    wwDBGrid1 = ui::makeDataGrid(
        split, "wwDBGrid1", *dm.tblStock3,
        {ui::column("M_BARCODE", "Barcode", 16), ui::column("M_DESC", "Description", 26),
         ui::column("M_COLOR", "Attribute", 10), ui::column("M_SIZE", "Size", 8),
         ui::column("M_UNITCOST", "Unit Cost", 10), ui::column("M_MAXLEVEL", "Max Level", 9),
         ui::column("M_MINLEVEL", "Min Level", 9), ui::column("M_NORMLEVEL", "Normal Order", 11),
         ui::column("M_ORDQTY", "Reorder Level", 11), ui::column("M_DISCOUNT", "Discountable", 11),
         ui::column("M_ACTIVE", "Active", 6), ui::column("M_SHELF", "Shelf", 8), ui::column("M_ALU", "ALU", 16)});
    wwDBGrid2 = ui::makeDataGrid(
        split, "wwDBGrid2", *dm.tblStockPrice3,
        {ui::column("M_LEVEL", "Price Level", 9), ui::column("M_QTY", "Quantity", 8),
         ui::column("M_OFQTY", "Of Quantity", 9), ui::column("M_PRICE", "Selling Price", 11),
         ui::column("M_PROFIT", "Profit Amt", 10), ui::column("M_MARKUP", "Mark Up %", 9),
         ui::column("M_MARKDOWN", "Mark Dw %", 9), ui::column("M_DISCPERC", "Discount %", 9),
         ui::column("M_DISCAMT", "Discount Amt", 10), ui::column("M_DISCPRICE", "Discount Price", 11),
         ui::column("M_DATEFROM", "Date From", 10), ui::column("M_DATETO", "Date To", 10),
         ui::column("M_MIX_MATCH", "Mix & Match", 10)});
    split->addWidget(wwDBGrid1);
    split->addWidget(wwDBGrid2);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName("CheckListBox1");
    // four columns, filled top to bottom
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setResizeMode(QListView::Adjust);
    CheckListBox1->setUniformItemSizes(true);
    // Items are added in tick order, so item i of the list is tick i. ticks() and setTicked() rely
    // on this.
    for (const QString &caption : UpdateTickCaptions()) {
        auto *item = new QListWidgetItem(caption, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Measured only now, because the size hints come from the items already in the list.
    const int rowHeight = CheckListBox1->sizeHintForRow(0);
    const int columnWidth = CheckListBox1->sizeHintForColumn(0) + 24;
    CheckListBox1->setGridSize(QSize(columnWidth, rowHeight));
    CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CheckListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four columns of eight rows give 32 places for the 30 boxes. The size is fixed because both
    // scroll bars are off and a box outside the area could not be reached.
    CheckListBox1->setFixedSize(columnWidth * 4 + 2 * CheckListBox1->frameWidth() + 8,
                                (rowHeight + 2) * 8 + 2 * CheckListBox1->frameWidth() + 8);

    auto *buttons = new QVBoxLayout;
    const auto button = [&](const QString &name, const QString &caption, const QString &icon,
                            QStyle::StandardPixmap fallback) {
        QPushButton *b = ui::makeButton(this, name, caption);
        b->setIcon(ui::themeIcon(icon, fallback));
        buttons->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", "Tick All", "object-select-symbolic", QStyle::SP_DialogYesButton);
    BitBtn2 = button("BitBtn2", "Un-Tick", "edit-clear-symbolic", QStyle::SP_DialogNoButton);
    buttons->addStretch(1);
    BitBtn3 = button("BitBtn3", "OK", "dialog-ok", QStyle::SP_DialogOkButton);
    BitBtn4 = button("BitBtn4", "Cancel", "dialog-cancel", QStyle::SP_DialogCancelButton);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckListBox1);
    bottom->addLayout(buttons);
    auto *status = new QVBoxLayout;
    Label1 = ui::makeLabel(this, "Label1", QString());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    status->addStretch(1);
    status->addWidget(Label1);
    status->addWidget(ProgressBar1);
    bottom->addLayout(status, 1);
    v->addLayout(bottom);
    busy(false);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // The click handler passes on exceptions from the run, so this button goes through the guard.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    // The run keeps the window's thread busy and does not return to the event loop between
    // children. The explicit repaints make each step visible, since setting the text or value
    // alone only schedules a paint.
    m_update.progress = [this](int done, int total, const QString &label) {
        Label1->setText(label);
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        Label1->repaint();
        ProgressBar1->repaint();
    };
    resize(1180, 640);
}

TfrmUpdateAll::~TfrmUpdateAll()
{
    // The grids are child widgets and outlive this destructor's body, so they are detached before
    // their datasets close.
    wwDBGrid1->setModel(nullptr);
    wwDBGrid2->setModel(nullptr);
    for (db::Dataset *d : {static_cast<db::Dataset *>(m_dm.tblStockSupp3),
                           static_cast<db::Dataset *>(m_dm.tblStockPrice3), static_cast<db::Dataset *>(m_dm.tblStock3),
                           static_cast<db::Dataset *>(m_dm.tblStockCS), static_cast<db::Dataset *>(m_dm.tblColorSize)})
        if (d != m_dm.tblStockCS && d->active())
            d->close();
    // Clears the pointer only if it still names this window, so a window created later stays
    // registered.
    if (openWindow == this)
        openWindow = nullptr;
    UpdateAllWindowCaption.clear();
}

UpdateTicks TfrmUpdateAll::ticks() const
{
    UpdateTicks t{};
    for (int i = 0; i < UpdateTickCount; ++i)
        t[size_t(i)] = CheckListBox1->item(i)->checkState() == Qt::Checked;
    return t;
}

void TfrmUpdateAll::setTicked(int tick, bool ticked)
{
    CheckListBox1->item(tick)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUpdateAll::BitBtn1Click()
{
    for (int i = 0; i < UpdateTickCount; ++i)
        setTicked(i, true);
}

void TfrmUpdateAll::BitBtn2Click()
{
    for (int i = 0; i < UpdateTickCount; ++i)
        setTicked(i, false);
}

// Switches between the running and the idle look. Going idle also empties the label and the bar,
// so the next run does not start with the last one's figures.
void TfrmUpdateAll::busy(bool running)
{
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn4})
        b->setEnabled(!running);
    Label1->setVisible(running);
    ProgressBar1->setVisible(running);
    if (!running) {
        Label1->clear();
        ProgressBar1->setValue(0);
    }
}

bool TfrmUpdateAll::BitBtn3Click()
{
    busy(true);
    Label1->setText("...Reading...");
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows an endless
    // busy animation.
    ProgressBar1->setMaximum(qMax(1, m_dm.tblStock3->recordCount()));
    ProgressBar1->setValue(0);
    bool done = false;
    try {
        // The boxes are read once, at the start, and the run works on that copy.
        done = m_update.Run(ticks());
    } catch (...) {
        // the window stays usable for another run or for closing
        busy(false);
        throw;
    }
    busy(false);
    return done;
}

// Only closes the window. Children written by an earlier run are already committed and keep their
// new values.
void TfrmUpdateAll::BitBtn4Click()
{
    close();
}

void TfrmUpdateAll::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for example after being hidden, but its opening is
    // logged a single time.
    if (!m_logged) {
        m_logged = true;
        TryWriteActivityLog("#2  ", CurrentSession().UserCode(), Caption, "Activate", AppPath, QString());
    }
}

void TfrmUpdateAll::closeEvent(QCloseEvent *event)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), Caption, "Close", AppPath, QString());
    QWidget::closeEvent(event);
}
