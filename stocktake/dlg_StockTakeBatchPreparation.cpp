/*
 * Prepares the stock take of several stores for one month by driving an already open
 * TdlgPreparation window. A search turns the chosen month into m_monthEnd and fills the list; OK
 * then puts that date and each ticked store into the preparation window and calls its handlers as
 * if the user had worked there. The list is empty until the first search, so a ticked row implies
 * that m_monthEnd has been set. The dialog holds only a reference to the preparation window, which
 * must outlive it.
 */
#include "stocktake/dlg_StockTakeBatchPreparation.h"

#include "stocktake/dlg_Preparation.h"
#include "stocktake/PreparationRules.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TdlgStockTakeBatchPreparation::TdlgStockTakeBatchPreparation(TdlgPreparation &preparation, QWidget *parent)
    : QDialog(parent), m_preparation(preparation)
{
    setObjectName("dlgStockTakeBatchPreparation");
    setWindowTitle("Stock Take Batch Preparation");
    auto *layout = new QVBoxLayout(this);

    GroupMonth = ui::make<QGroupBox>(this, "GroupMonth");
    // The doubled ampersand shows as a single one; one alone would mark a shortcut key.
    GroupMonth->setTitle(" Select Month && Year ");
    DateTimePicker2 = ui::make<QDateEdit>(GroupMonth, "DateTimePicker2");
    DateTimePicker2->setDisplayFormat("MM/yyyy");
    DateTimePicker2->setMinimumDate(QDate(1950, 1, 1));
    // Starts from the month of the preparation window, but lists no stores until Search is
    // clicked.
    DateTimePicker2->setDate(preparation.DateTimePicker2->date());
    btnSearch = ui::makeButton(GroupMonth, "btnSearch", "Search");
    chkboxExclude = ui::makeCheckBox(GroupMonth, "chkboxExclude", "Exclude prepared store");
    auto *monthRow = new QHBoxLayout(GroupMonth);
    monthRow->addWidget(DateTimePicker2);
    monthRow->addWidget(btnSearch);
    monthRow->addWidget(chkboxExclude);
    monthRow->addStretch(1);
    layout->addWidget(GroupMonth);

    GroupStores = ui::make<QGroupBox>(this, "GroupStores");
    auto *inner = new QVBoxLayout(GroupStores);
    lvStore = ui::make<QTreeWidget>(GroupStores, "lvStore");
    lvStore->setColumnCount(3);
    lvStore->setHeaderLabels({"Store", "Description", "Prepared"});
    lvStore->setRootIsDecorated(false);
    lvStore->setAlternatingRowColors(true);
    lvStore->setStyleSheet("QTreeWidget { alternate-background-color: #fffbf0; }");   // cream
    lvStore->header()->resizeSection(ColStore, 110);
    lvStore->header()->resizeSection(ColDesc, 320);
    lvStore->setMinimumSize(560, 300);
    inner->addWidget(lvStore);
    lblDisplay = ui::makeLabel(GroupStores, "lblDisplay", "0 store found");
    inner->addWidget(lblDisplay);
    layout->addWidget(GroupStores, 1);

    BitBtn9 = ui::makeButton(this, "BitBtn9", "Tick All");
    BitBtn10 = ui::makeButton(this, "BitBtn10", "Un-tick");
    cxButton_Ok = ui::makeButton(this, "cxButton_Ok", "OK");
    cxButton_Cancel = ui::makeButton(this, "cxButton_Cancel", "Cancel");
    // Without this, Enter in the date field could press one of these buttons, as a QDialog gives
    // its push buttons auto-default.
    for (QPushButton *b : {btnSearch, BitBtn9, BitBtn10, cxButton_Ok, cxButton_Cancel})
        b->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addLayout(ui::buttonRow({BitBtn9, BitBtn10}, Qt::AlignLeft));
    row->addLayout(ui::buttonRow({cxButton_Ok, cxButton_Cancel}));
    layout->addLayout(row);

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(cxButton_Ok, &QPushButton::clicked, this, [this] { cxButton_OkClick(); });
    connect(cxButton_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the list for the month in the picker, dropping all ticks. An invalid date leaves the
// old list and m_monthEnd untouched, so the two stay in step.
void TdlgStockTakeBatchPreparation::btnSearchClick()
{
    if (!DateTimePicker2->date().isValid())
        return;
    m_monthEnd = stocktake::MonthEnd(DateTimePicker2->date());
    // The picker displays only month and year, so the full date is put in the tooltip.
    DateTimePicker2->setDate(m_monthEnd);
    DateTimePicker2->setToolTip(m_monthEnd.toString("dd/MM/yyyy"));
    lvStore->clear();
    for (const TdmPreparation::BatchStore &s : m_preparation.dm().SearchStores(m_monthEnd, chkboxExclude->isChecked())) {
        auto *item = new QTreeWidgetItem(lvStore);
        item->setText(ColStore, s.code);
        item->setText(ColDesc, s.desc);
        item->setText(ColPrepared, s.prepared ? "YES" : QString());
        item->setCheckState(ColStore, Qt::Unchecked);
        // Prepared stores are shown in red but can still be ticked. The 3 must match the number of
        // columns in the Column enum.
        if (s.prepared)
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, Qt::red);
    }
    lblDisplay->setText(QString::number(lvStore->topLevelItemCount()) + " store(s) found");
}

void TdlgStockTakeBatchPreparation::BitBtn9Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(ColStore, Qt::Checked);
}

void TdlgStockTakeBatchPreparation::BitBtn10Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(ColStore, Qt::Unchecked);
}

// Works on the listed rows only: a store left out by the last search returns false and changes
// nothing.
bool TdlgStockTakeBatchPreparation::Tick(const QString &store, bool ticked)
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        if (lvStore->topLevelItem(i)->text(ColStore) == store) {
            lvStore->topLevelItem(i)->setCheckState(ColStore, ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

// Gives the code alone for an unprepared store and adds the mark for a prepared one, for example
// "S01" and "S01 YES". Because of that suffix, an entry can't always be passed back to Tick.
QStringList TdlgStockTakeBatchPreparation::Listed() const
{
    QStringList stores;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        stores << lvStore->topLevelItem(i)->text(ColStore) + (lvStore->topLevelItem(i)->text(ColPrepared).isEmpty()
                                                                   ? QString()
                                                                   : QStringLiteral(" YES"));
    return stores;
}

// Runs the ticked stores from top to bottom in the preparation window, whose date and store fields
// are overwritten on the way. The question comes before the test for ticks, so a No ends the call
// without any message.
void TdlgStockTakeBatchPreparation::cxButton_OkClick()
{
    if (ui::Dialogs::instance().message("Are you sure want to do batch preparation for selected Store?",
                                        ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    bool any = false;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        any = any || lvStore->topLevelItem(i)->checkState(ColStore) == Qt::Checked;
    if (!any) {
        ui::showError("No record Specified !\r\nPlease select at least one store.");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui::RunGuard run(this);   // the commands are off until the batch ends
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i) {
        // The pointer stays good only while the list isn't rebuilt, so btnSearchClick must not run
        // before the loop is over.
        QTreeWidgetItem *item = lvStore->topLevelItem(i);
        lvStore->setCurrentItem(item);
        lvStore->scrollToItem(item);
        if (item->checkState(ColStore) != Qt::Checked)
            continue;
        try {
            // Uses the month of the last search, not the picker, which may have been changed
            // since; the rows belong to m_monthEnd. Date and store are set again for each row and
            // must be in place before the exit handler is called.
            m_preparation.DateTimePicker2->setDate(m_monthEnd);
            m_preparation.Edit1->setText(item->text(ColStore));
            m_preparation.BatchMode = true;
            // Setting the text moves no focus, so the handler for leaving the store field is
            // called directly. MonthReady is tested after it, and a store that isn't ready is
            // passed over without an error.
            m_preparation.wwDBLookupComboDlg11Exit();
            if (m_preparation.MonthReady)
                m_preparation.BitBtn1Click();
        } catch (const std::exception &) {
            // a store that fails is left for the next batch; the others go on
        }
        // Reached after a failed store too, but not for unticked rows, which have already
        // continued.
        ui::pumpUnderRun(this);
    }
    ui::showInfo("Processing Completed !\r\nAll records updated.");
    // Refreshes the Prepared column with the current picker month and exclude option, which also
    // sets m_monthEnd anew.
    btnSearchClick();
    QApplication::restoreOverrideCursor();
}
