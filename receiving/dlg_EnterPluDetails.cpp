/*
 * Runs a modal grid in which a typed code is looked up and the item found fills the rest of its
 * row. Two objects work on the same table: m_work owns the database and answers counts and bulk
 * deletes, m_table edits the rows for the grid, so a change made through m_work has to be followed
 * by a refresh of m_table. PrepareEntry must run before codes are typed, because the lookup reads
 * the cost kind back from a status bar panel. OK refuses a row still being typed, then writes the
 * hand-over file and closes; Cancel drops such a row and writes nothing.
 */
#include "dlg_EnterPluDetails.h"

#include "dlg_ExcelContainerDESC.h"

#include "documents/SupplierItem.h"
#include "masters/GridEditors.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace receiving;

namespace {

// A link-like button of the dialog ("Delete All").
QPushButton *makeLink(QWidget *parent, const QString &name, const QString &caption)
{
    QPushButton *link = ui::makeButton(parent, name, caption);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet("QPushButton { color: #0000c0; text-decoration: underline; border: none; }");
    return link;
}

} // namespace

TdlgEnterPluDetails::TdlgEnterPluDetails(db::Database app, QWidget *parent, const QString &workFolder,
                                         const QString &userCode)
    : ui::ModalDialog(parent), m_app(app), m_links(documents::ItemLinks::OfUser())
{
    setObjectName("dlgEnterPluDetails");
    setWindowTitle("Item Entry Screen - All Code");
    const QString user = userCode.isEmpty() ? CurrentSession().UserCode() : userCode;
    const QString folder = workFolder.isEmpty() ? ContainerWorkTable::DefaultFolder() : workFolder;
    // The hand-over file depends on the user alone; a workFolder given by the caller moves only
    // the work table.
    m_handOver = HandOverFileOf(user);
    m_work = std::make_unique<AllCodeWorkTable>(AllCodeWorkTable::FileOf(folder, user));
    // a table left by a run that never closed is said and then used
    for (const QString &error : m_work->Create())
        ui::showError(error);
    m_table = std::make_unique<db::LocalTable>(m_work->database(), "PDoxTbl", "ID");
    m_table->open();
    m_table->fieldByName("ENTERCODE").onValidate = [this](db::Field &f) { ENTERCODEValidate(f); };
    if (!QTY_PICTURE.isEmpty())
        m_table->fieldByName("QTY").setDisplayFormat(QTY_PICTURE);
    // the cost as it is handed over when the installation gives no picture
    m_table->fieldByName("COST").setDisplayFormat(COS_PICTURE.isEmpty() ? QStringLiteral("#,##0.00") : COS_PICTURE);
    // a new row starts at its code
    m_table->afterInsert = [this](db::Dataset &ds) {
        // The grid is built further down and set to null in the destructor, so the handler tests
        // it first. Column 0 is ENTERCODE.
        if (wwDBGrid1 && ds.row() >= 0)
            wwDBGrid1->setCurrentIndex(wwDBGrid1->model()->index(ds.row(), 0));
    };
    m_table->afterPost = [this](db::Dataset &) { ShowRecordCount(); };
    m_table->afterDelete = [this](db::Dataset &) { ShowRecordCount(); };

    auto *layout = new QVBoxLayout(this);
    const auto ro = ui::EditorKind::ReadOnly;
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_table,
                                 {ui::column("ENTERCODE", "ENTERCODE", 20), ui::column("DESCR", "DESCR", 36, ro),
                                  ui::column("PLUCODE", "SKUCODE", 20, ro), ui::column("QTY", "QTY", 10),
                                  ui::column("COST", "COST", 12)},
                                 true);
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_table.get());
    // Enter moves to the next column; Insert and Delete insert and delete rows
    masters::MakeGridEditable(wwDBGrid1, DBNavigator1);
    // the description takes the room the dialog has
    wwDBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(wwDBGrid1, 1);

    Label1 = ui::makeLabel(this, "Label1", QString());
    lnkDelete = makeLink(this, "lnkDelete", "Delete");
    lnkDelete->hide();
    lnkDeleteAll = makeLink(this, "lnkDeleteAll", "Delete All");
    auto *bar = new QHBoxLayout;
    bar->addWidget(DBNavigator1);
    bar->addSpacing(12);
    bar->addWidget(Label1);
    bar->addStretch(1);
    bar->addWidget(lnkDelete);
    bar->addWidget(lnkDeleteAll);
    layout->addLayout(bar);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    // Qt lets Enter press an auto-default button of a dialog; these two are taken out of that
    // because Enter moves through the grid.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    for (size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = ui::makeLabel(StatusBar1, "StatusBar1Panel" + QString::number(i + 1), QString());
        Panels[i]->setFrameShape(QFrame::StyledPanel);
        Panels[i]->setMinimumWidth(Panels[i]->fontMetrics().averageCharWidth() * (i == 0 ? 24 : 10));
        StatusBar1->addWidget(Panels[i], i == 0 ? 2 : 1);
    }
    layout->addWidget(StatusBar1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(lnkDeleteAll, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { lnkDeleteAllClick(); }); });
    connect(lnkDelete, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { lnkDeleteClick(); }); });
    // The first count is asked for by hand, as afterPost and afterDelete come only with later
    // changes. It needs Label1 and m_work to exist.
    ShowRecordCount();
    resize(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 760), 480);
}

TdlgEnterPluDetails::~TdlgEnterPluDetails()
{
    // the grid and the navigator go before the table they show, the table
    // before its file is removed
    DBNavigator1->setDataSource(nullptr);
    // Left to Qt, the grid would be deleted by the QWidget base destructor, which runs after the
    // members, and so after the table it shows.
    delete wwDBGrid1;
    wwDBGrid1 = nullptr;
    m_table.reset();
    m_work.reset();
}

// The panels have another order than the parameters: the cost kind, third here, goes to the fifth
// panel, Panels[4], where ENTERCODEValidate reads it.
void TdlgEnterPluDetails::PrepareEntry(const QString &documentKey, const QString &store, const QString &costKind,
                                       const QString &priceText, const QString &supplier)
{
    const QString panels[] = {documentKey, store, supplier, priceText, costKind};
    for (size_t i = 0; i < Panels.size(); ++i)
        Panels[i]->setText(panels[i].trimmed());
}

int TdlgEnterPluDetails::ShowEntry(const QString &documentKey, const QString &store, const QString &costKind,
                                   const QString &priceText, const QString &supplier)
{
    PrepareEntry(documentKey, store, costKind, priceText, supplier);
    return exec();
}

void TdlgEnterPluDetails::ShowRecordCount()
{
    Label1->setText("Record : " + QString::number(m_work->RowCount()));
}

// Runs when a code is entered. An unknown code leaves by db::Abort before any column of the row is
// touched; an inactive item clears the item columns but returns normally, which lets the code
// stand; an active item fills the row.
void TdlgEnterPluDetails::ENTERCODEValidate(db::Field &field)
{
    const QString typed = field.asTrimmed();
    if (typed.isEmpty())
        return;
    const std::optional<AnyCodeItem> item = FindItemByAnyCode(m_app, typed, m_links);
    if (!item) {
        ui::showError(CodeNotFoundText);
        throw db::Abort();
    }
    db::Dataset &row = field.dataset();
    if (!item->active) {
        // the typed code stays, without an item: it gives no line
        ui::showError(documents::InactiveItemText);
        // PLULINKID and the other item columns are emptied so that nothing of an item found
        // earlier in this row remains.
        for (const char *name : {"DESCR", "PLUCODE", "BARCODE", "ALU", "PLULINKID"})
            row[name].clear();
        return;
    }
    row["DESCR"].setValue(item->desc);
    row["PLUCODE"].setValue(item->plucode);
    row["BARCODE"].setValue(item->barcode);
    row["ALU"].setValue(item->alu);
    row["PLULINKID"].setValue(item->plulinkid);
    // Each successful lookup starts the quantity again: with 12 typed and the code then changed,
    // the row is back at 1.
    row["QTY"].setValue(1);
    // Any panel text other than UnitCostKind, an empty one included, gives the local cost.
    row["COST"].setValue(Panels[4]->text() == UnitCostKind ? item->unitCost : item->localCost);
    row["PRICE"].setValue(0);
}

// With no rows and none being typed, OK does nothing and the dialog stays open. A first row still
// being typed passes that test, so the user gets the message instead of silence.
void TdlgEnterPluDetails::BitBtn1Click()
{
    if (m_work->RowCount() == 0 && !m_table->inEditMode())
        return;
    if (m_table->inEditMode()) {
        ui::showError(SaveTheItemText);
        return;
    }
    // Written before accept(): if the writing throws, the dialog is not closed as accepted.
    WriteHandOverFile(m_handOver, HandOverRows(*m_work));
    accept();
}

void TdlgEnterPluDetails::cancelPendingRow()
{
    if (m_table->inEditMode())
        m_table->cancel();
}

void TdlgEnterPluDetails::BitBtn2Click()
{
    reject();
}

// Qt also calls reject() for Esc and for the window's close button, so the pending row is dropped
// here and not in BitBtn2Click.
void TdlgEnterPluDetails::reject()
{
    // nothing of the screen is kept: a row being typed goes with it
    cancelPendingRow();
    ui::ModalDialog::reject();
}

void TdlgEnterPluDetails::lnkDeleteAllClick()
{
    if (m_work->RowCount() == 0)
        return;
    if (ui::Dialogs::instance().message(DeleteAllQuestion, ui::MsgType::Information, ui::Yes | ui::No) != ui::Yes)
        return;
    // Done only after Yes, so that No leaves a row being typed untouched, and before the rows are
    // deleted underneath the dataset.
    cancelPendingRow();
    m_work->DeleteAll();
    // DeleteAll runs on m_work and not through m_table, so the dataset has to be read again and
    // the count renewed by hand.
    m_table->refresh();
    ShowRecordCount();
}

void TdlgEnterPluDetails::lnkDeleteClick()
{
    if (m_table->isEmpty())
        return;
    if (!ui::confirm("Are you sure want to DELETE " + m_table->fieldByName("ENTERCODE").asTrimmed() + "?"))
        return;
    // Removes the current row, the one whose code the question named; the count follows through
    // afterDelete.
    m_table->remove();
}
