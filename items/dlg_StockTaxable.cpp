/*
 * Shows the tax flags of MAS_STOCK rows in a grid and changes them singly or in bulk. Hand edits
 * go through m_stock, whose beforePost hook runs rowCheck, while the bulk buttons write through
 * the taxflags functions on the same connection and then refresh the table. The hidden check boxes
 * hold the on/off state that each bulk button flips. The tax system read in the constructor
 * decides whether a fourth flag is shown and whether flag combinations are checked.
 */
#include "items/dlg_StockTaxable.h"

#include "items/ItemToolWidgets.h"
#include "items/LinkageFilterBar.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Indexed from 0, while buttons and toggles count flags from 1, so flag n is TaxField[n - 1].
const QString TaxField[4] = {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"};
// One entry per grid column, in grid order, since TitleClick uses the clicked column as index.
// Clicking column 3 (Tax 1) gives M_TAX1;M_PLUCODE, so items with equal flags are listed by item
// code.
const QStringList SortIndex = {"M_PLUCODE",        "M_DESC;M_PLUCODE", "M_BARCODE;M_PLUCODE", "M_TAX1;M_PLUCODE",
                               "M_TAX2;M_PLUCODE", "M_TAX3;M_PLUCODE", "M_TAX4;M_PLUCODE"};

// Only "T" counts as on; any other content of the field reads as off.
taxflags::Flags flagsOf(const db::Dataset &row)
{
    taxflags::Flags flags;
    for (int k = 0; k < 4; ++k)
        flags[size_t(k)] = row.fieldByName(TaxField[k]).asTrimmed() == "T";
    return flags;
}

} // namespace

TdlgStockTaxable::TdlgStockTaxable(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgStockTaxable");
    setWindowTitle("Stock Taxable");
    m_app = db::connect("coStockTaxable", "POSAPP");

    m_stock = std::make_unique<db::Table>(m_app, "MAS_STOCK");
    m_stock->setObjectName("tblStock");
    m_stock->open();
    for (const char *f : {"M_PLUCODE", "M_DESC", "M_BARCODE"})
        m_stock->fieldByName(f).setReadOnly(true);
    // Runs for every post of this table, whether the grid or BitBtnClick starts it; an exception
    // from rowCheck stops the post.
    m_stock->beforePost = [this](db::Dataset &) { rowCheck(); };
    m_system = taxflags::ReadTaxSystem(m_app);

    auto *v = new QVBoxLayout(this);
    // filter bar
    m_filterBar = std::make_unique<LinkageFilterBar>(this, m_app, QString(), "Filter Stock");
    // Hands the bar's controls to the members of this class, so it has to come before CheckBox1 is
    // connected.
    m_filterBar->name(cbBrand, cbCategory, cbGroup, cbDepartment, CheckBox1);
    v->addLayout(m_filterBar->layout);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { ui::RunGuarded([this] { CheckBox1Click(); }); });

    // record bar with the bulk buttons over the tax columns
    auto *bar = new QHBoxLayout;
    // The four record buttons differ only in the Dataset member function passed as step, which the
    // click calls on m_stock under the guard.
    const auto move = [this, bar](const char *name, const char *caption, const char *hint,
                                  void (db::Dataset::*step)()) {
        auto *b = ui::makeButton(this, name, caption);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, step] {
            ui::RunGuarded([this, step] { (m_stock.get()->*step)(); });
        });
        bar->addWidget(b);
        return b;
    };
    btnFirst = move("btnFirst", "First", "First Record", &db::Dataset::first);
    btnPrior = move("btnPrior", "Prior", "Previous Record", &db::Dataset::prior);
    btnNext = move("btnNext", "Next", "Next Record", &db::Dataset::next);
    btnLast = move("btnLast", "Last", "Last Record", &db::Dataset::last);
    bar->addStretch(1);
    // Pointers to the member pointers let the loop fill the named controls. Button names run one
    // ahead of the flag: n = 1 makes BitBtn2 with the caption "Tax 1" and chkbox1.
    QPushButton **buttons[4] = {&BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5};
    QCheckBox **toggles[4] = {&chkbox1, &chkbox2, &chkbox3, &chkbox4};
    for (int n = 1; n <= 4; ++n) {
        auto *b = ui::makeButton(this, QStringLiteral("BitBtn%1").arg(n + 1), QStringLiteral("Tax %1").arg(n));
        b->setToolTip(QStringLiteral("Switch Tax %1 on or off for every listed item").arg(n));
        connect(b, &QPushButton::clicked, this, [this, n] { ui::RunGuarded([this, n] { BitBtnClick(n); }); });
        bar->addWidget(b);
        *buttons[n - 1] = b;
        // Never shown: it only remembers whether the last bulk press of flag n switched on or off.
        auto *t = ui::makeCheckBox(this, QStringLiteral("chkbox%1").arg(n), QString());
        t->hide();
        *toggles[n - 1] = t;
    }
    v->addLayout(bar);

    // The column order is tied to SortIndex and to the fixed column 6 (M_TAX4) that FormShow
    // hides.
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_stock,
                                 {ui::column("M_PLUCODE", "Plu Code", 15, ui::EditorKind::ReadOnly),
                                  ui::column("M_DESC", "Description", 30, ui::EditorKind::ReadOnly),
                                  ui::column("M_BARCODE", "Barcode", 15, ui::EditorKind::ReadOnly),
                                  ui::column("M_TAX1", "Tax 1", 6, ui::EditorKind::CheckBox),
                                  ui::column("M_TAX2", "Tax 2", 6, ui::EditorKind::CheckBox),
                                  ui::column("M_TAX3", "Tax 3", 6, ui::EditorKind::CheckBox),
                                  ui::column("M_TAX4", "Tax 4", 6, ui::EditorKind::CheckBox)},
                                 true);
    wwDBGrid1->setItemDelegateForColumn(0, new TintDelegate(QColor(128, 255, 128), wwDBGrid1));
    wwDBGrid1->setItemDelegateForColumn(1, new TintDelegate(QColor(254, 207, 251), wwDBGrid1));
    wwDBGrid1->setItemDelegateForColumn(2, new TintDelegate(QColor(254, 207, 251), wwDBGrid1));
    wwDBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(wwDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::RunGuarded([this, column] { TitleClick(column); }); });
    v->addWidget(wwDBGrid1, 1);

    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(ui::buttonRow({btnClose}));
    resize(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 760), 560);
}

TdlgStockTaxable::~TdlgStockTaxable()
{
    // m_stock is a member and is destroyed before the child widgets, so the grid must let go of
    // its model first.
    wwDBGrid1->setModel(nullptr);
}

// n runs from 1 to 4 and is not checked here; the same holds for bulkButton.
QCheckBox *TdlgStockTaxable::toggle(int n) const
{
    QCheckBox *const t[4] = {chkbox1, chkbox2, chkbox3, chkbox4};
    return t[n - 1];
}

QPushButton *TdlgStockTaxable::bulkButton(int n) const
{
    QPushButton *const b[4] = {BitBtn2, BitBtn3, BitBtn4, BitBtn5};
    return b[n - 1];
}

void TdlgStockTaxable::FormShow()
{
    // Runs its work once, since a second pass would append the caption suffix to the title again.
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(windowTitle() + taxflags::CaptionSuffix(m_system));
    if (!m_system.fourFlags()) {
        m_stock->fieldByName("M_TAX4").setVisible(false);
        wwDBGrid1->setColumnHidden(6, true);
        BitBtn5->hide();
    }
    tickFirstSetFlag();
}

taxflags::Linkage TdlgStockTaxable::boxes() const
{
    return m_filterBar->linkage();
}

// Aligns a toggle with the data, so that the first press goes the other way: if the first row has
// M_TAX2 on and M_TAX1 off, chkbox2 is ticked and the first press of "Tax 2" switches the flag
// off. With an empty list no toggle is touched.
void TdlgStockTaxable::tickFirstSetFlag()
{
    if (m_stock->isEmpty())
        return;
    const taxflags::Flags flags = flagsOf(*m_stock);
    for (int k = 0; k < 4; ++k)
        if (flags[size_t(k)]) {
            toggle(k + 1)->setChecked(true);
            return;
        }
}

// Combinations are checked only in a system with four flags. An empty text from RowRefusal means
// the row may be saved.
void TdlgStockTaxable::rowCheck()
{
    if (!m_system.fourFlags())
        return;
    const QString message = taxflags::RowRefusal(flagsOf(*m_stock));
    if (message.isEmpty())
        return;
    ui::showError(message);
    // The user has already seen the message; the exception is there to stop the post.
    throw db::Abort();
}

void TdlgStockTaxable::CheckBox1Click()
{
    // Filtering is off while the expression is replaced, so the old filter state and the new
    // expression are not mixed.
    m_stock->setFiltered(false);
    m_stock->setFilter(taxflags::FilterExpression(CheckBox1->isChecked(), boxes()));
    m_stock->setFiltered(true);
    m_stock->first();
    tickFirstSetFlag();
}

void TdlgStockTaxable::TitleClick(int column)
{
    if (column < 0 || column >= SortIndex.size())
        return;
    // Leaves edit mode before the index changes and the cursor moves to the first row.
    m_stock->checkBrowseMode();
    m_stock->setIndexFieldNames(SortIndex.at(column));
    m_stock->first();
}

void TdlgStockTaxable::BitBtnClick(int n)
{
    // Posting comes before the toggle flips, so a refused row leaves the toggle as it was.
    if (m_stock->inEditMode())
        m_stock->post();   // a refused row stops the button here
    QCheckBox *t = toggle(n);
    t->setChecked(!t->isChecked());
    // Switching off, or a system without four flags, takes one call for all items. Switching on
    // with four flags can be refused for a row, so it goes key by key below.
    if (!t->isChecked() || !m_system.fourFlags()) {
        // the boxes as they stand now, whatever the last "Filter Stock" applied
        taxflags::SetFlagForAll(m_app, n, t->isChecked(), CheckBox1->isChecked(), boxes());
        m_stock->refresh();
        return;
    }
    // every listed row in the list's filter and order, written in one pass
    const QStringList keys = taxflags::ListedKeys(m_app, m_stock->filtered() ? m_stock->filter() : QString(),
                                                  m_stock->indexFieldNames());
    // One time for the whole pass, used again for M_UPDATE of a refused row.
    const QDateTime now = Now();
    const taxflags::LoopResult result = taxflags::SwitchOnRowByRow(m_app, n, keys, now);
    m_stock->refresh();
    // An empty key means that no row was refused.
    if (result.refusedKey.isEmpty()) {
        m_stock->first();
        return;
    }
    // the refused row stays in edit with its new flag until corrected or cancelled
    m_stock->locate("M_PLULINKID", result.refusedKey);
    m_stock->edit();
    // The value comes from SwitchOnValue and the row's present flags, so it can be "F" as well as
    // "T".
    m_stock->fieldByName(TaxField[n - 1]).setValue(taxflags::SwitchOnValue(n, flagsOf(*m_stock)) ? "T" : "F");
    m_stock->fieldByName("M_UPDATE").setValue(now);
    ui::showError(result.message);
}
