/*
 * Fills a tick list with the price levels and reads the source price once, at construction, from
 * the current row of the item window's price dataset. OK gathers the ticked codes in list order
 * and hands them with that source to copyprice::Copy. m_hasSource links the two halves: it stays
 * false when there was no row or the read failed, and OK then returns without copying. Later moves
 * in the grid do not change what is copied.
 */
#include "pricetools/dlg_CopyPriceRange.h"

#include "items/dm_Stock.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TdlgCopyPriceRange::TdlgCopyPriceRange(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgCopyPriceRange");
    setWindowTitle("Copy Price Range");
    auto *layout = new QVBoxLayout(this);
    lblHeader = ui::makeLabel(this, "lblHeader", QString());
    layout->addWidget(lblHeader);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({"Code", "Description", "Other Description"});
    ListView1->header()->resizeSection(0, 90);
    ListView1->header()->resizeSection(1, 200);
    layout->addWidget(ListView1, 1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Tick All");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Un-Tick");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "OK");
    BitBtn4 = ui::makeButton(this, "BitBtn4", "Cancel");
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn4}));
    resize(520, 380);
    // These two just set check states, so they run without the guard that the copy needs for its
    // database errors.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the level list and the source row of the price grid.
    ui::RunGuarded([this] {
        // An error in reading goes to the guard and the constructor still completes; m_hasSource
        // is then false.
        for (const db::Row &r : db::rows(m_dm.CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_PRICELEVEL "
                                                         "ORDER BY M_CODE")) {
            auto *item = new QTreeWidgetItem(ListView1, {r[0].toString(), r[1].toString(), r[2].toString()});
            // Setting a state is what makes Qt show the check box.
            item->setCheckState(0, Qt::Checked);
        }
        db::Dataset &price = *m_dm.tblStockPrice;
        // Item, level and both quantities are passed, so rows of one item and level that differ in
        // quantity are told apart.
        if (price.active() && !price.isEmpty())
            m_hasSource = copyprice::ReadSource(m_dm.CoStockDB, price.fieldByName("M_PLULINKID").asString(),
                                                price.fieldByName("M_LEVEL").asString(),
                                                price.fieldByName("M_QTY").asFloat(),
                                                price.fieldByName("M_OFQTY").asFloat(), &m_source);
        if (m_hasSource)
            lblHeader->setText(copyprice::HeaderText(m_source.level, m_source.price));
    });
}

void TdlgCopyPriceRange::tickAll(bool on)
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TdlgCopyPriceRange::BitBtn1Click()
{
    tickAll(true);
}

void TdlgCopyPriceRange::BitBtn2Click()
{
    tickAll(false);
}

// The codes come back in M_CODE order. The source row's own level is not left out when it is
// ticked.
QStringList TdlgCopyPriceRange::tickedLevels() const
{
    QStringList levels;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            levels << ListView1->topLevelItem(i)->text(0);
    return levels;
}

void TdlgCopyPriceRange::BitBtn3Click()
{
    const QStringList levels = tickedLevels();
    // Returns with the dialog open, so the user can tick a level and press OK again.
    if (levels.isEmpty() || !m_hasSource)
        return;
    if (!ui::confirm(copyprice::ConfirmQuestion)) {
        // Answering no closes the whole dialog as cancelled, not just the question.
        reject();
        return;
    }
    // All levels in one transaction: on an error nothing is written, every
    // level stays ticked and the dialog open (the guard shows the error).
    const int count = copyprice::Copy(m_dm.CoStockDB, m_source, levels, CurrentSession().UserCode());
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    ui::showInfo(copyprice::DoneMessage(count));
    accept();
}
