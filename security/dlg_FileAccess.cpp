/*
 * Shows a user group's rights as tick lists, one per category, built from AccessCatalogue().
 * Opening an area loads the rights, ticks the entries held and hides the tabs of other areas; from
 * then on ItemChanged carries each tick into m_rights, and Save writes that set, not the widgets.
 * The query and the table are references from the caller and must outlive the dialog. Log lines go
 * to Memo1 and progress to lblStatus.
 */
#include "dlg_FileAccess.h"

#include "UserRights.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/frm_MasterFile.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString SaveQuestion = QStringLiteral("Are you sure want to [SAVE] ?");
const QString SaveDone = QStringLiteral("[SAVE] done !");

// The order here is the order of the tabs. The count also sizes m_pages, which is indexed by the
// enum value, so a new page must be added here or pageControls throws std::out_of_range for it.
const AccessPage AllPages[] = {AccessPage::SystemConfigure, AccessPage::DravlinSystem,
                               AccessPage::StockInventory, AccessPage::OfficeReporting,
                               AccessPage::MirtSystem};
} // namespace

QString AccessAreaButtonCaption(AccessArea area)
{
    switch (area) {
    case AccessArea::System: return QStringLiteral("Dravlin System");
    case AccessArea::Pos: return QStringLiteral("MIRT System");
    case AccessArea::Reporting: return QStringLiteral("Dravlin Reporting");
    }
    return QString();
}

TdlgFileAccess::TdlgFileAccess(db::Query &qryusr, db::Table &tblUserGroupAccess,
                               const QString &groupCode, QWidget *parent)
    : ui::ModalDialog(parent), m_qryusr(qryusr), m_tblUserGroupAccess(tblUserGroupAccess),
      m_rights(qryusr, tblUserGroupAccess, groupCode), m_group(groupCode)
{
    setObjectName("dlgFileAccess");
    setWindowTitle("Group Access");
    // The controls must come first, since FormCreate selects a category on every page and writes
    // to the label and the memo.
    buildControls();
    FormCreate();
}

TdlgFileAccess::~TdlgFileAccess() = default;

void TdlgFileAccess::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    layout->addWidget(PageControl1, 1);

    // Sized once before the loop, so the references taken into the vector stay valid while the
    // pages are filled.
    m_pages.resize(std::size(AllPages));
    for (AccessPage page : AllPages) {
        PageControls &pc = pageControls(page);
        pc.tab = new QWidget(PageControl1);
        auto *row = new QHBoxLayout(pc.tab);
        auto *panel = new QWidget(pc.tab);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        pc.stack = new QStackedWidget(pc.tab);
        row->addWidget(panel);
        row->addWidget(pc.stack, 1);
        PageControl1->addTab(pc.tab, AccessPageCaption(page));

        for (const AccessList &al : AccessCatalogue()) {
            if (al.page != page)
                continue;
            // The list's position within its page; button, stacked widget and pc.lists share this
            // index because the three are added together. The click handler captures it by value.
            const int index = int(pc.lists.size());
            auto *button = ui::make<QToolButton>(panel, QString("cat_") + al.listName);
            button->setText(QString::fromUtf8(al.category));
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this,
                    [this, page, index] { CategoryClick(page, index); });
            panelLayout->addWidget(button);
            pc.categories.push_back(button);

            auto *lv = ui::make<QListWidget>(pc.stack, QString::fromLatin1(al.listName));
            // Items are added in the order of al.entries, and LoadRights depends on it: item i
            // stands for entries[i]. Sorting or filtering the list widget would tick the wrong
            // rights.
            for (const AccessEntry &e : al.entries) {
                auto *item = new QListWidgetItem(AccessCaption(e), lv);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(Qt::Unchecked);
            }
            // Connected after the items are filled, so setting their first unticked state does not
            // run ItemChanged.
            connect(lv, &QListWidget::itemChanged, this, &TdlgFileAccess::ItemChanged);
            pc.stack->addWidget(lv);
            pc.lists.push_back(lv);
            m_lists.insert(QString::fromLatin1(al.listName), lv);
        }
        panelLayout->addStretch(1);
    }

    tsLog = new QWidget(PageControl1);
    auto *logLayout = new QVBoxLayout(tsLog);
    Memo1 = ui::make<QPlainTextEdit>(tsLog, "Memo1");
    Memo1->setReadOnly(true);
    logLayout->addWidget(Memo1);
    // This tab and the "+" tab are not in AllPages, so PrepareArea leaves them visible in every
    // area.
    PageControl1->addTab(tsLog, "Read/Write Log ");

    tsOther = new QWidget(PageControl1);
    auto *otherLayout = new QVBoxLayout(tsOther);
    lbOtherAreas = ui::make<QListWidget>(tsOther, "lbOtherAreas");
    otherLayout->addWidget(lbOtherAreas);
    PageControl1->addTab(tsOther, "+");

    lblStatus = ui::makeLabel(this, "lblStatus", QString());
    layout->addWidget(lblStatus);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "Save");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Tick All");
    BitBtn4 = ui::makeButton(this, "BitBtn4", "Un-Tick");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Close");
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn3, BitBtn4, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn4); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 520);
}

TdlgFileAccess::PageControls &TdlgFileAccess::pageControls(AccessPage page)
{
    // at() checks the range and throws, where operator[] would read past the end.
    return m_pages.at(size_t(page));
}

const TdlgFileAccess::PageControls &TdlgFileAccess::pageControls(AccessPage page) const
{
    return m_pages.at(size_t(page));
}

QListWidget *TdlgFileAccess::list(const QString &listName) const
{
    // An unknown name gives a null pointer; the callers in this class pass names from the
    // catalogue the lists were built from.
    return m_lists.value(listName);
}

QWidget *TdlgFileAccess::page(AccessPage page) const
{
    return pageControls(page).tab;
}

QToolButton *TdlgFileAccess::categoryButton(AccessPage page, int index) const
{
    return pageControls(page).categories.at(size_t(index));
}

QListWidget *TdlgFileAccess::activeList(AccessPage page) const
{
    const PageControls &pc = pageControls(page);
    // Needs a page with at least one list; active is the index last set by CategoryClick.
    return pc.lists.at(size_t(pc.active));
}

void TdlgFileAccess::FormCreate()
{
    lblStatus->clear();
    // Each page starts on its first category, so activeList has a defined choice before any button
    // is clicked.
    for (AccessPage page : AllPages)
        CategoryClick(page, 0);
    if (m_qryusr.active() && !m_qryusr.isEmpty())
        addMemo("Reading | Normal End");
}

void TdlgFileAccess::CategoryClick(AccessPage page, int index)
{
    PageControls &pc = pageControls(page);
    pc.active = index;
    // Switches the view and marks the chosen button in bold and underline; ticks on the lists left
    // behind stay as they are and are still saved.
    pc.stack->setCurrentIndex(index);
    for (size_t i = 0; i < pc.categories.size(); ++i) {
        QFont font = pc.categories[i]->font();
        font.setBold(int(i) == index);
        font.setUnderline(int(i) == index);
        pc.categories[i]->setFont(font);
    }
}

void TdlgFileAccess::LoadRights()
{
    // One pass over the rows the query fetched; each entry is then a set lookup.
    m_rights.Load();
    for (const AccessList &al : AccessCatalogue()) {
        QListWidget *lv = list(QString::fromLatin1(al.listName));
        int ticked = 0;
        for (int i = 0; i < lv->count(); ++i) {
            // This extra line is written just before the entry with that index is looked up, so it
            // lands in the memo ahead of the list's own reading line.
            if (QLatin1String(al.listName) == QLatin1String("lvPosFunc") &&
                i == PosFunctionTaxLineAfter)
                addMemo(PosFunctionTaxLine);
            if (m_rights.holds(QString::fromLatin1(al.entries[size_t(i)].code))) {
                // A changed tick raises itemChanged, so ItemChanged sets the same right once more
                // in m_rights, which already holds it.
                lv->item(i)->setCheckState(Qt::Checked);
                ++ticked;
            }
        }
        // The number counts rights held in this list: three held codes put "3" behind the reading
        // line.
        addMemo(QString::fromUtf8(al.readingLine) + QString::number(ticked));
    }
}

void TdlgFileAccess::ItemChanged(QListWidgetItem *item)
{
    // The code is taken back out of the item's text, so that text must stay in the form
    // AccessCaption gave it.
    m_rights.set(AccessCodeOfCaption(item->text()), item->checkState() == Qt::Checked);
}

void TdlgFileAccess::fillOtherAreas()
{
    lbOtherAreas->clear();
    for (const AccessList &al : AccessCatalogue()) {
        // Pages of the shown area are skipped; what remains are ticked rights on hidden tabs,
        // listed so the user sees what the group holds elsewhere.
        if (AccessPageInArea(al.page, m_area))
            continue;
        QListWidget *lv = list(QString::fromLatin1(al.listName));
        for (int i = 0; i < lv->count(); ++i)
            if (lv->item(i)->checkState() == Qt::Checked)
                lbOtherAreas->addItem(lv->item(i)->text());
    }
}

void TdlgFileAccess::PrepareArea(AccessArea area)
{
    // The order matters: fillOtherAreas reads both m_area and the check states that LoadRights
    // sets.
    m_area = area;
    LoadRights();
    fillOtherAreas();
    setWindowTitle("Group Access | " + AccessAreaButtonCaption(area) + " | " + m_group);
    for (AccessPage page : AllPages) {
        const int index = PageControl1->indexOf(pageControls(page).tab);
        PageControl1->setTabVisible(index, AccessPageInArea(page, area));
    }
    // Chosen after the visibility is set, so the dialog opens on the area's first page and not on
    // a tab that was just hidden.
    PageControl1->setCurrentWidget(pageControls(AccessAreaPages(area).front()).tab);
}

void TdlgFileAccess::ShowSystemArea()
{
    PrepareArea(AccessArea::System);
    exec();
}

void TdlgFileAccess::ShowPosArea()
{
    PrepareArea(AccessArea::Pos);
    exec();
}

void TdlgFileAccess::ShowReportingArea()
{
    PrepareArea(AccessArea::Reporting);
    exec();
}

void TdlgFileAccess::FormShow()
{
    LogActivity("#2  ", windowTitle(), "Activate");
}

void TdlgFileAccess::FormClose(bool &)
{
    LogActivity("#2  ", windowTitle(), "Close");
}

void TdlgFileAccess::BitBtn3Click(QPushButton *sender)
{
    // Any sender but BitBtn4 ticks. One list per page of the area changes, the category chosen
    // there, so pages behind the front tab are affected too while their other categories are not.
    // The changes reach m_rights through ItemChanged and wait there for Save.
    const Qt::CheckState state = sender == BitBtn4 ? Qt::Unchecked : Qt::Checked;
    for (AccessPage page : AccessAreaPages(m_area)) {
        QListWidget *lv = activeList(page);
        for (int i = 0; i < lv->count(); ++i)
            lv->item(i)->setCheckState(state);
    }
}

QStringList TdlgFileAccess::MemoLines() const
{
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty line, so an empty memo is answered with an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void TdlgFileAccess::addMemo(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TdlgFileAccess::setStatus(const QString &text)
{
    // "Reading" is shown as "* Reading *"; an empty text clears the label without leaving the
    // stars.
    lblStatus->setText(text.isEmpty() ? QString() : "* " + text + " *");
    // Save runs in the window's own thread, so the label is repainted only if events are let
    // through here. The pause, when set, holds up the save at every status.
    ui::pumpUnderRun(this);
    if (StatusPauseMs > 0)
        QThread::msleep(ulong(StatusPauseMs));
}

void TdlgFileAccess::BitBtn1Click()
{
    // Cleared before the question, so answering No still loses the earlier lines and leaves just
    // the heading.
    Memo1->clear();
    addMemo("XXXXX | BitBtn1Click(nil)");
    if (!ui::confirm(SaveQuestion))
        return;
    BitBtn1->setEnabled(false);
    // The log tab is brought to the front so that the lines Save writes can be followed.
    PageControl1->setCurrentWidget(tsLog);

    // Success is assumed at first; each catch below replaces it with the outcome that really came
    // about.
    db::RunOutcome told = db::finishedRun(SaveDone, QString());
    bool handled = false;   // the table's own error handler has told the user already
    try {
        // The guard lives only inside the try block, so it has ended before a catch runs or a
        // message is shown.
        ui::RunGuard run(this);
        m_rights.Save({[this](const QString &text) { setStatus(text); },
                       [this](const QString &line) { addMemo(line); }});
    } catch (const db::Abort &) {
        // Abort shows no second message, yet the outcome is still set, so the memo and the
        // activity log record the rollback.
        told = {db::CommitOutcome::RolledBack, QString(), db::RollBackWord};
        handled = true;
    } catch (const db::DbError &e) {
        // a commit the connection cut is told as the databases tell it
        told = db::failedRun(e, SaveDone, QString());
    }
    // Closed after success and failure alike, before the message waits for the user.
    m_tblUserGroupAccess.close();
    if (!handled)
        ui::showOutcome(told);
    if (told.outcome == db::CommitOutcome::Committed) {
        addMemo("XXXXX | BitBtn1Click(nil) [Normal End]");
    } else {
        addMemo("XXXXX | BitBtn1Click(nil) [" + told.logWord + "]");
        // Only an outcome other than Committed is logged here, with the group as the text.
        LogActivity("#3  ", windowTitle(), told.logWord, m_rights.group());
    }
    BitBtn1->setEnabled(true);
    setStatus(QString());
}
