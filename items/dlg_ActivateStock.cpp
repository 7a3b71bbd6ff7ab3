/*
 * Leads the user through four pages that choose stores for the current item and then create its
 * store records. The department and ticked groups give the candidate rows, the ticked candidates
 * are copied to the confirmation list, and the run takes its stores from that copy. The buttons
 * act on the current page, which is known only by its index in PageControl1. Once start() has
 * begun there is no way back: m_started and the disabled buttons leave closing the dialog as the
 * only step.
 */
#include "items/dlg_ActivateStock.h"

#include "items/ItemTools.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Points to the dialog built last, and is null once that one is destroyed.
TdlgActivateStock *dlgActivateStock = nullptr;

namespace {

// Both store lists come from here, so a row can be copied from one to the other cell by cell. The
// widths follow the font, and the uniform row height spares the tree from measuring each row.
QTreeWidget *storeList(QWidget *parent, const QString &name)
{
    auto *list = ui::make<QTreeWidget>(parent, name);
    list->setHeaderLabels({"Store", "Description", "Region", "Group"});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    const QFontMetrics fm = list->fontMetrics();
    list->setColumnWidth(0, fm.horizontalAdvance(QString(12, '0')));
    list->setColumnWidth(1, fm.horizontalAdvance(QString(40, 'x')));
    list->setColumnWidth(2, fm.horizontalAdvance(QString(10, '0')));
    return list;
}

// A candidate is one comma-separated line whose first four fields are store, description, region
// and group, in the order of the list's headers. A tree item shows a box only once a check state
// is set, so a row that is not checkable has none.
void addStore(QTreeWidget *list, const QString &candidate, bool checkable)
{
    QStringList cells;
    for (int i = 0; i < 4; ++i)
        cells << GetField(candidate, ",", i);
    auto *row = new QTreeWidgetItem(list, cells);
    if (checkable)
        row->setCheckState(0, Qt::Checked);
}

QLabel *heading(QWidget *parent, const QString &text)
{
    QLabel *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The pages are built before the data is loaded, because the loading at the end fills combo boxes
// and lists that the build methods create.
TdlgActivateStock::TdlgActivateStock(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    dlgActivateStock = this;
    setObjectName("dlgActivateStock");
    // Without a frame the window has no system title bar, so the strip below supplies the title
    // and the close button.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 8);

    // the title strip with its close picture
    auto *strip = new QWidget(this);
    strip->setObjectName("pnlTitle");
    // A plain child widget does not paint its own background; without this the strip's colour
    // would not show.
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, QColor(0x2f, 0x5d, 0x8a));
    p.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(p);
    auto *sh = new QHBoxLayout(strip);
    sh->setContentsMargins(8, 4, 4, 4);
    // The field is read only when the item table has a row; otherwise the title shows empty
    // brackets.
    const QString code = m_dm.tblStock->isEmpty() ? QString() : (*m_dm.tblStock)["M_PLUCODE"].asString();
    lbTitle = ui::makeLabel(strip, "lbTitle", "[" + code + "] Set activate");
    QFont tf = lbTitle->font();
    tf.setBold(true);
    lbTitle->setFont(tf);
    imgClose = ui::make<QToolButton>(strip, "imgClose");
    imgClose->setIcon(ui::themeIcon("window-close", QStyle::SP_TitleBarCloseButton));
    imgClose->setAutoRaise(true);
    sh->addWidget(lbTitle, 1);
    sh->addWidget(imgClose);
    v->addWidget(strip);
    setWindowTitle(lbTitle->text());

    // The order of these calls must match the values of Page, since page() casts the stack's index
    // to it and the buttons switch pages by those values.
    PageControl1 = ui::make<QStackedWidget>(this, "PageControl1");
    PageControl1->addWidget(buildSelection());
    PageControl1->addWidget(buildCandidates());
    PageControl1->addWidget(buildConfirmation());
    PageControl1->addWidget(buildLog());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(PageControl1, 1);
    btnBack = ui::makeButton(this, "btnBack", "Back");
    btnBack->setIcon(ui::themeIcon("go-previous", QStyle::SP_ArrowBack));
    btnNext = ui::makeButton(this, "btnNext", "Next");
    btnNext->setIcon(ui::themeIcon("go-next", QStyle::SP_ArrowForward));
    btnCancel = ui::makeButton(this, "btnCancel", "Cancel");
    btnCancel->setIcon(ui::themeIcon("process-stop", QStyle::SP_DialogCancelButton));
    body->addLayout(ui::buttonRow({btnBack, btnNext, btnCancel}));
    v->addLayout(body, 1);
    // Next is the button that loads candidates and starts the run, so it goes through the guard;
    // Back and the closing buttons only move between pages or end the dialog.
    connect(btnNext, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnNextClick(); }); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(imgClose, &QToolButton::clicked, this, &QDialog::reject);

    // creation: the groups (all ticked) and the first department
    ui::RunGuarded([this] {
        // The same group codes serve twice: as the filter choices of the second page and as the
        // tick list of the first.
        const QStringList groups = StoreGroupCodes(m_dm);
        ComboBox2->addItems(groups);
        if (!groups.isEmpty())
            ComboBox2->setCurrentIndex(0);
        for (const QString &g : groups) {
            auto *item = new QListWidgetItem(g, CheckListBox1);
            item->setCheckState(Qt::Checked);
        }
        // The blank entry, with an empty code, comes first, so index 1 is the first real
        // department; with no departments the selection stays on the blank one. The code is kept
        // as item data because the visible text joins three values.
        wwDBLookupCombo1->addItem(QString(), QString());
        for (const QStringList &d : StoreDepartmentRows(m_dm))
            wwDBLookupCombo1->addItem(d.value(0) + "   " + d.value(1) + "   " + d.value(2), d.value(0));
        wwDBLookupCombo1->setCurrentIndex(wwDBLookupCombo1->count() > 1 ? 1 : 0);
    });
    resize(QFontMetrics(font()).horizontalAdvance(QString(90, '0')), 480);
}

TdlgActivateStock::~TdlgActivateStock()
{
    // If a newer dialog has taken over the pointer, destroying this one must not clear it.
    if (dlgActivateStock == this)
        dlgActivateStock = nullptr;
}

QWidget *TdlgActivateStock::buildSelection()
{
    auto *page = new QWidget(this);
    page->setObjectName("tsSelection");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(page, "Select your Store Department"));
    wwDBLookupCombo1 = ui::make<QComboBox>(page, "wwDBLookupCombo1");
    wwDBLookupCombo1->setMinimumWidth(wwDBLookupCombo1->fontMetrics().horizontalAdvance(QString(60, 'x')));
    v->addWidget(wwDBLookupCombo1, 0, Qt::AlignLeft);
    v->addSpacing(8);
    v->addWidget(heading(page, "Select your Store Group"));
    CheckListBox1 = ui::make<QListWidget>(page, "CheckListBox1");
    v->addWidget(CheckListBox1, 1);
    return page;
}

// Ticking the group box or picking another group changes nothing by itself; the list is refilled
// only by the "..." button.
QWidget *TdlgActivateStock::buildCandidates()
{
    auto *page = new QWidget(this);
    page->setObjectName("tsCandidates");
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    cbGroup = ui::makeCheckBox(page, "cbGroup", "Group");
    ComboBox2 = ui::make<QComboBox>(page, "ComboBox2");
    ComboBox2->setMinimumWidth(ComboBox2->fontMetrics().horizontalAdvance(QString(10, '0')));
    btnGroupFilter = ui::makeButton(page, "btnGroupFilter", "...");
    btnGroupFilter->setFixedWidth(btnGroupFilter->fontMetrics().horizontalAdvance("....") + 16);
    top->addWidget(cbGroup);
    top->addWidget(ComboBox2);
    top->addWidget(btnGroupFilter);
    top->addStretch(1);
    btnTickAll = ui::makeButton(page, "btnTickAll", "Tick All");
    btnUnTick = ui::makeButton(page, "btnUnTick", "Un-Tick");
    btnChkCount = ui::makeButton(page, "btnChkCount", "Chk Count");
    top->addWidget(btnTickAll);
    top->addWidget(btnUnTick);
    top->addWidget(btnChkCount);
    v->addLayout(top);
    ListView1 = storeList(page, "ListView1");
    v->addWidget(ListView1, 1);
    connect(btnTickAll, &QPushButton::clicked, this, [this] { btnTickAllClick(); });
    connect(btnUnTick, &QPushButton::clicked, this, [this] { btnUnTickClick(); });
    connect(btnChkCount, &QPushButton::clicked, this, [this] { btnChkCountClick(); });
    connect(btnGroupFilter, &QPushButton::clicked, this, [this] { btnGroupFilterClick(); });
    return page;
}

// The rows here carry no boxes, so leaving a store out means going back to the candidates.
QWidget *TdlgActivateStock::buildConfirmation()
{
    auto *page = new QWidget(this);
    page->setObjectName("tsConfirmation");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(page, "These stores will be activated:"));
    ListView2 = storeList(page, "ListView2");
    v->addWidget(ListView2, 1);
    return page;
}

QWidget *TdlgActivateStock::buildLog()
{
    auto *page = new QWidget(this);
    page->setObjectName("tsLog");
    auto *v = new QVBoxLayout(page);
    MemoLog = ui::make<QPlainTextEdit>(page, "MemoLog");
    MemoLog->setReadOnly(true);
    // the values are at the end of each statement: wrapped, they stay in sight
    MemoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->addWidget(MemoLog, 1);
    return page;
}

TdlgActivateStock::Page TdlgActivateStock::page() const
{
    return Page(PageControl1->currentIndex());
}

// Gives the store codes, from the first column, in list order. A row without a box counts as not
// ticked, so this is of no use on the confirmation list.
QStringList TdlgActivateStock::tickedStores(const QTreeWidget *list)
{
    QStringList stores;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            stores << list->topLevelItem(i)->text(0);
    return stores;
}

// Rebuilds the rows from m_candidates, so the filter can be narrowed and widened without another
// database read. Every row comes back ticked, and ticks changed by hand before are lost. The group
// must equal the candidate's fourth field exactly.
void TdlgActivateStock::fillCandidates(bool byGroup)
{
    ListView1->clear();
    for (const QString &c : m_candidates)
        if (!byGroup || GetField(c, ",", 3) == ComboBox2->currentText())
            addStore(ListView1, c, true);
}

void TdlgActivateStock::btnNextClick()
{
    switch (page()) {
    case Selection: {
        QStringList groups;
        for (int i = 0; i < CheckListBox1->count(); ++i)
            if (CheckListBox1->item(i)->checkState() == Qt::Checked)
                groups << CheckListBox1->item(i)->text();
        // Runs each time this page is left, so going back and pressing Next again replaces the
        // candidates and the ticks made on them.
        m_candidates = ActivationCandidates(m_dm, wwDBLookupCombo1->currentData().toString(), groups);
        // Shows all candidates even if the group box is still ticked from an earlier visit.
        fillCandidates(false);
        PageControl1->setCurrentIndex(Candidates);
        break;
    }
    case Candidates: {
        // With nothing ticked the page simply stays, so the confirmation list is not reached
        // empty.
        if (tickedStores(ListView1).isEmpty())
            return;
        // The list may still hold rows from an earlier visit; without clearing it those stores
        // would be passed to the run as well.
        ListView2->clear();
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = ListView1->topLevelItem(i);
            if (row->checkState(0) == Qt::Checked)
                new QTreeWidgetItem(ListView2, {row->text(0), row->text(1), row->text(2), row->text(3)});
        }
        PageControl1->setCurrentIndex(Confirmation);
        break;
    }
    case Confirmation:
        // Declining the question leaves the page as it is, and Back still works.
        if (ui::confirm(ActivateQuestion))
            start();
        break;
    case Log:
        break;
    }
}

// Runs the activation and logs its progress. The buttons stay disabled and m_started stays set
// whether the run succeeds or fails, so another attempt needs a new dialog.
void TdlgActivateStock::start()
{
    MemoLog->clear();
    PageControl1->setCurrentIndex(Log);
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    m_started = true;
    // Taken from the confirmation list, which is what the user agreed to, and not from the ticks
    // on the page before.
    QStringList stores;
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        stores << ListView2->topLevelItem(i)->text(0);
    int created = 0;
    const bool done = ui::RunGuarded([&] {
        ui::RunGuard run(this);
        // Each statement is added to the log as it is reported, so after a failure the log still
        // shows how far the run came.
        created = ActivateStores(m_dm, stores, [this, &run](const QString &line) {
            MemoLog->appendPlainText(line.trimmed());
            run.pump();
        });
    });
    // A failed run has not returned its count, so `created` is still 0 and the closing message is
    // skipped.
    if (!done) {
        MemoLog->appendPlainText("No store record created.");
        return;
    }
    MemoLog->appendPlainText(QString::number(created) + " Store Record Created.");
    ui::showInfo(ActivateDoneMessage(created));
}

// Returning to the candidates keeps their ticks, as only Next on the first page or the group
// filter refills that list. On the first page nothing happens.
void TdlgActivateStock::btnBackClick()
{
    if (m_started)
        return;
    if (page() == Confirmation)
        PageControl1->setCurrentIndex(Candidates);
    else if (page() == Candidates)
        PageControl1->setCurrentIndex(Selection);
}

// Reaches only the rows now listed. Stores hidden by the group filter are not in the list at all,
// so they are neither ticked here nor carried to the confirmation.
void TdlgActivateStock::btnTickAllClick()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TdlgActivateStock::btnUnTickClick()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

// Counts the listed rows only: with 30 candidates filtered down to a group of 8, all ticked, it
// reports 8.
void TdlgActivateStock::btnChkCountClick()
{
    ui::showInfo(QString::number(tickedStores(ListView1).size()) + " Store Selected !");
}

// With the group box off this brings back every candidate, all ticked again.
void TdlgActivateStock::btnGroupFilterClick()
{
    fillCandidates(cbGroup->isChecked());
}
