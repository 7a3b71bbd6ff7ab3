/*
 * Edits the consignment flag and rate of stock items in a grid and can spread the current row's
 * setting over the filtered items. The check box turns the chosen conditions into the table's
 * filter and keeps them in `m_filter`, which the two All buttons pass to the bulk update, so grid
 * and update use the same conditions. Each bulk command goes through `startBulk`, the update
 * itself and `afterBulk`, in that order, so that a pending edit is saved first and the new values
 * are read back last.
 */
#include "items/dlg_FastTracking.h"

#include "items/ItemToolWidgets.h"
#include "items/LinkageFilterBar.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TdlgFastTracking::TdlgFastTracking(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgFastTracking");
    setWindowTitle("Fast Tracking");
    const db::Database app = dm.CoStockDB;
    // A table object of the dialog's own, apart from `m_dm.tblStock`, so the filter is set here
    // without being set there. Both have to be refreshed after a bulk update.
    m_stock = std::make_unique<db::Table>(app, "MAS_STOCK");
    m_stock->setObjectName("tblStock");
    m_stock->setIndexFieldNames("M_PLULINKID");
    m_stock->open();
    for (const char *f : {"M_PLUCODE", "M_DESC", "M_BARCODE"})
        m_stock->fieldByName(f).setReadOnly(true);
    m_stock->fieldByName("M_CONS_RATE").setDisplayFormat("#0.00");

    auto *v = new QVBoxLayout(this);
    ComboBox1 = ui::make<QComboBox>(this, "ComboBox1");
    ComboBox1->setToolTip("Filter Type");
    ComboBox1->addItems(consignment::TypeChoices());
    ComboBox1->setCurrentIndex(0);
    m_filterBar = std::make_unique<LinkageFilterBar>(this, app, "Filter ", "Filter",
                                                     std::initializer_list<QWidget *>{ComboBox1});
    // Sets the dialog's pointers to the bar's controls, so it has to run before `CheckBox1` is
    // connected below.
    m_filterBar->name(cbBrand, cbCategory, cbGroup, cbDepartment, CheckBox1);
    v->addLayout(m_filterBar->layout);
    // `clicked` answers the user and not `setChecked`, so code that ticks the box must call the
    // handler itself.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { ui::RunGuarded([this] { CheckBox1Click(); }); });

    auto *tools = new QHBoxLayout;
    btnAllFlag = ui::makeButton(this, "btnAllFlag", "All");
    btnAllFlag->setToolTip("Update All");
    btnAllRate = ui::makeButton(this, "btnAllRate", "All");
    btnAllRate->setToolTip("Update All");
    connect(btnAllFlag, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnAllFlagClick(); }); });
    connect(btnAllRate, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnAllRateClick(); }); });
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_stock.get());
    DBNavigator1->button(TDBNavigator::Insert)->hide();
    DBNavigator1->button(TDBNavigator::Delete)->hide();
    tools->addWidget(new QLabel("Consignment:", this));
    tools->addWidget(btnAllFlag);
    tools->addSpacing(8);
    tools->addWidget(new QLabel("Rate:", this));
    tools->addWidget(btnAllRate);
    tools->addSpacing(8);
    tools->addWidget(DBNavigator1);
    tools->addStretch(1);
    v->addLayout(tools);

    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_stock,
                                 {ui::column("M_PLUCODE", "Plu Code", 16, ui::EditorKind::ReadOnly),
                                  ui::column("M_DESC", "Description", 40, ui::EditorKind::ReadOnly),
                                  ui::column("M_BARCODE", "Barcode", 16, ui::EditorKind::ReadOnly),
                                  ui::column("M_CONS_FLAG", " Consignment", 12, ui::EditorKind::CheckBox),
                                  ui::column("M_CONS_RATE", "Consignment Rate", 12)},
                                 true);
    const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
    // Column 3, the check box, is left out and keeps the delegate it has, since a view uses one
    // delegate per column.
    for (int c : {0, 1, 2, 4})
        wwDBGrid1->setItemDelegateForColumn(c, new TintDelegate(info, wwDBGrid1, true));
    v->addWidget(wwDBGrid1, 1);

    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(ui::buttonRow({btnClose}));
    resize(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 760), 560);
}

TdlgFastTracking::~TdlgFastTracking()
{
    // The grid lets go of the table before it is closed, so the view does not read from it
    // meanwhile. An edit not yet posted is discarded, not saved.
    wwDBGrid1->setModel(nullptr);
    if (m_stock->inEditMode())
        m_stock->cancel();
    m_stock->close();
}

// Starts by dropping the old filter, so unticking leaves the table unfiltered and `m_filter`
// empty. Ticking takes the conditions as they stand at that moment; a type picked later has no
// effect until the box is clicked again.
void TdlgFastTracking::CheckBox1Click()
{
    m_stock->setFiltered(false);
    m_filter.reset();
    CheckBox1->setToolTip(QString());
    if (!CheckBox1->isChecked())
        return;
    consignment::Filter f;
    f.type = ComboBox1->currentIndex();
    f.linkage = m_filterBar->linkage();
    const QString expression = consignment::FilterExpression(f);
    m_filter = f;
    CheckBox1->setToolTip(expression);
    m_stock->setFilter(expression);
    m_stock->setFiltered(true);
}

// Posts the pending edit before asking, so the value taken from the current row is a saved one.
// The post stands even if the user then answers No.
bool TdlgFastTracking::startBulk(const QString &question)
{
    if (m_stock->inEditMode())
        m_stock->post();
    return ui::confirm(question);
}

void TdlgFastTracking::afterBulk()
{
    // a short pause before reading back, as the tills' readers expect
    {
        ui::RunGuard run(this);
        QEventLoop pause;
        QTimer::singleShot(250, &pause, &QEventLoop::quit);
        // Waits 250 ms while timers and repaints go on; clicks and keys are held back until the
        // pause is over, so no second command starts within it.
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_stock->refresh();
    m_dm.tblStock->refresh();
}

void TdlgFastTracking::btnAllFlagClick()
{
    if (!startBulk(consignment::FlagQuestion))
        return;
    // The flag written is what `NextFlag` makes of the current row's flag, so the row the cursor
    // stands on decides the value for all.
    consignment::CopyFlagToAll(m_dm.CoStockDB, m_filter,
                               consignment::NextFlag(m_stock->fieldByName("M_CONS_FLAG").asString()));
    afterBulk();
}

void TdlgFastTracking::btnAllRateClick()
{
    if (!startBulk(consignment::RateQuestion))
        return;
    // Here the current row's rate goes out unchanged: with the cursor on a row at 12.5, the update
    // is given 12.5.
    consignment::CopyRateToAll(m_dm.CoStockDB, m_filter, m_stock->fieldByName("M_CONS_RATE").asFloat());
    afterBulk();
}
