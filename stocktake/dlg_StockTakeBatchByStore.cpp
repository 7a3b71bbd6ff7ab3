/*
 * Lets the user tick stores in a list and runs a batch for each ticked one. ListStore fills the
 * rows from m_stk and takes the descriptions from m_sys; after that the check state of a row is
 * the only record of the user's choice, and cxButton_OkClick reads it back from the tree. The work
 * on a store is done by the runStore callback, which has to be set before OK is pressed. When the
 * run ends, the list is loaded again.
 */
#include "dlg_StockTakeBatchByStore.h"

#include "StockTakeBatch.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TdlgStockTakeBatchUpateByStore::TdlgStockTakeBatchUpateByStore(db::Database stk, db::Database sys, QWidget *parent,
                                                               stocktake::DocumentOwner owner)
    : QDialog(parent), m_stk(stk), m_sys(sys), m_owner(std::move(owner))
{
    setObjectName("dlgStockTakeBatchUpateByStore");
    setWindowTitle("Batch Update (Hold) By Store");
    auto *layout = new QVBoxLayout(this);
    GroupBox1 = ui::make<QGroupBox>(this, "GroupBox1");
    auto *inner = new QVBoxLayout(GroupBox1);
    lvStore = ui::make<QTreeWidget>(GroupBox1, "lvStore");
    lvStore->setColumnCount(2);
    lvStore->setHeaderLabels({"Store", "Description"});
    lvStore->setRootIsDecorated(false);
    lvStore->header()->resizeSection(0, 120);
    lvStore->header()->resizeSection(1, 360);
    lvStore->setMinimumSize(500, 280);
    inner->addWidget(lvStore);
    lblDisplay = ui::makeLabel(GroupBox1, "lblDisplay", QString());
    inner->addWidget(lblDisplay);
    layout->addWidget(GroupBox1);
    BitBtn9 = ui::makeButton(this, "BitBtn9", "Tick All");
    BitBtn10 = ui::makeButton(this, "BitBtn10", "Un-tick");
    cxButton_Ok = ui::makeButton(this, "cxButton_Ok", "OK");
    cxButton_Cancel = ui::makeButton(this, "cxButton_Cancel", "Cancel");
    auto *ticks = ui::buttonRow({BitBtn9, BitBtn10}, Qt::AlignLeft);
    auto *buttons = ui::buttonRow({cxButton_Ok, cxButton_Cancel});
    auto *row = new QHBoxLayout;
    row->addLayout(ticks);
    row->addLayout(buttons);
    layout->addLayout(row);
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(cxButton_Ok, &QPushButton::clicked, this, [this] { cxButton_OkClick(); });
    connect(cxButton_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes to lvStore and lblDisplay, which must exist by now.
    ListStore();
}

// Clearing deletes the old rows, so item pointers kept from before this call are invalid
// afterwards, and ticks are lost because each new row starts unchecked.
void TdlgStockTakeBatchUpateByStore::ListStore()
{
    lvStore->clear();
    for (const QString &store : stocktake::ListStore(m_stk, m_owner)) {
        // The row appends itself to the tree, which owns it. Column 0 holds the store code, the
        // key that Tick, Listed and the OK run read back.
        auto *item = new QTreeWidgetItem(lvStore);
        item->setText(0, store);
        item->setText(1, db::scalar(m_sys, "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {store}).toString());
        item->setCheckState(0, Qt::Unchecked);
    }
    lblDisplay->setText(QString::number(lvStore->topLevelItemCount()) + " store(s) found");
}

void TdlgStockTakeBatchUpateByStore::BitBtn9Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TdlgStockTakeBatchUpateByStore::BitBtn10Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

// Compares the code exactly, including case, and stops at the first match.
bool TdlgStockTakeBatchUpateByStore::Tick(const QString &store, bool ticked)
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        if (lvStore->topLevelItem(i)->text(0) == store) {
            lvStore->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

QStringList TdlgStockTakeBatchUpateByStore::Listed() const
{
    QStringList stores;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        stores << lvStore->topLevelItem(i)->text(0);
    return stores;
}

// lvStore is a child of GroupBox1 and is disabled with it, so ticks can't change during a run. The
// list type is spelled out because the pointers are of different widget classes.
void TdlgStockTakeBatchUpateByStore::EnableButton(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cxButton_Ok, cxButton_Cancel, GroupBox1, BitBtn9, BitBtn10})
        w->setEnabled(enabled);
}

// Asks first and checks for ticks second, so an empty choice is reported only after a Yes. Nothing
// is disabled until both tests have passed.
void TdlgStockTakeBatchUpateByStore::cxButton_OkClick()
{
    if (!ui::confirm(stocktake::ByStoreQuestionText))
        return;
    QStringList ticked;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        if (lvStore->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << lvStore->topLevelItem(i)->text(0);
    if (ticked.isEmpty()) {
        ui::showError(stocktake::NoStoreTickedText);
        return;
    }
    EnableButton(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Walks all rows, ticked or not, so the current row moves down the list as the run advances.
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvStore->topLevelItem(i);
        lvStore->setCurrentItem(item);
        lvStore->scrollToItem(item);
        // Calling an empty std::function would throw, so an unset runStore skips the row.
        if (item->checkState(0) != Qt::Checked || !runStore)
            continue;
        // an error of one store ends only that store's run
        try {
            runStore(item->text(0));
        } catch (...) {
        }
    }
    ui::showInfo(stocktake::BatchDoneText);
    if (runEnded)
        runEnded();
    // Reloads while the buttons are still off, since a run can change which stores belong in the
    // list.
    ListStore();
    EnableButton(true);
    QApplication::restoreOverrideCursor();
}
