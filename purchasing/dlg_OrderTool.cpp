/*
 * Leads the user through four pages: tick stores, name the handheld template folder, start, and
 * watch the log. The pages are tabs of which showPage leaves one visible, so movement goes through
 * Back and Next, and Next checks a page before leaving it. The current page is not stored but
 * derived from the tab control. The ticks live in the store list itself, where the tick buttons,
 * the region chooser and the check on page 1 share them.
 */
#include "dlg_OrderTool.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TickStoreText = QStringLiteral("Please tick a store !");

namespace purchasing {

// The folder is found in two steps: DEFAULT_TARGET in [GENERAL] names a section, and
// DESTINATION_DIR in that section is the folder. With DEFAULT_TARGET=PALM and
// DESTINATION_DIR=C:\Pda under [PALM] the result is "C:\Pda". A missing file, target or folder
// entry gives an empty string.
QString HandheldTemplateFolder(const QString &appPath)
{
    const QString path = os::findFile(os::joinPath(appPath, "PdaPalm.ini"));
    if (!os::fileExists(path))
        return QString();
    const ini::IniFile ini(path);
    const QString target = ini.readString("GENERAL", "DEFAULT_TARGET", QString()).trimmed();
    if (target.isEmpty())
        return QString();
    return ini.readString(target, "DESTINATION_DIR", QString()).trimmed();
}

// An empty result means the template is there; otherwise the result is the message to show. The
// path is built with a backslash and passed through nativePath for the check, while the message
// shows it as built.
QString TemplateMissingText(const QString &folder)
{
    if (os::fileExists(os::nativePath(folder + "\\Template.dbf")))
        return QString();
    return "File not found !\n\r" + folder + "\\Template.dbf";
}

} // namespace purchasing

namespace {

QLabel *boldLabel(QWidget *parent, const QString &name, const QString &text)
{
    QLabel *label = ui::makeLabel(parent, name, text);
    // The font is changed on a copy and must be set again, or the label would stay as it was.
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TdlgOrderTool::TdlgOrderTool(db::Database sys, const QString &appPath, QWidget *parent) : ui::ModalDialog(parent)
{
    setWindowTitle("Store Order Tool");
    auto *layout = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;

    // left panel: the tick buttons and the region chooser
    auto *left = new QVBoxLayout;
    cxButton1 = ui::makeButton(this, "cxButton1", "Tick All");
    cxButton1->setIcon(ui::themeIcon({"object-select-symbolic", "emblem-ok-symbolic"}, QStyle::SP_DialogYesButton));
    cxButton2 = ui::makeButton(this, "cxButton2", "Un-tick");
    cxButton2->setIcon(ui::themeIcon({"edit-clear-symbolic", "edit-clear"}, QStyle::SP_DialogNoButton));
    cxButton3 = ui::makeButton(this, "cxButton3", "Tick All Region");
    cxButton3->setIcon(ui::themeIcon({"mark-location-symbolic", "find-location"}, QStyle::SP_DialogYesButton));
    wwDBLookupCombo1 = new QComboBox(this);
    wwDBLookupCombo1->setObjectName("wwDBLookupCombo1");
    wwDBLookupCombo1->setEditable(true);
    // The empty first entry lets the user take back a region; cxButton3Click does nothing on an
    // empty text.
    wwDBLookupCombo1->addItem(QString());
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC FROM MAS_REGION ORDER BY M_CODE")) {
        // The list shows code and description, and the bare code is kept as item data for the
        // handler below.
        const QString code = r.at(0).toString().trimmed();
        wwDBLookupCombo1->addItem(code + "  " + r.at(1).toString().trimmed(), code);
    }
    connect(wwDBLookupCombo1, &QComboBox::activated, this, [this](int index) {
        // Replaces the chosen text by the code alone, since cxButton3Click compares the box with
        // the region column. Picking "N  North" leaves "N", which matches a store of region "N";
        // the full text would match none. A code typed by hand works the same way.
        wwDBLookupCombo1->setEditText(wwDBLookupCombo1->itemData(index).toString());
    });
    left->addWidget(cxButton1);
    left->addWidget(cxButton2);
    left->addSpacing(12);
    left->addWidget(ui::makeLabel(this, "LabelRegion", "Region :"));
    left->addWidget(wwDBLookupCombo1);
    left->addWidget(cxButton3);
    left->addStretch(1);
    middle->addLayout(left);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // page 1: the stores
    ListViewStore = new QTreeWidget(this);
    ListViewStore->setObjectName("ListViewStore");
    ListViewStore->setRootIsDecorated(false);
    ListViewStore->setHeaderLabels({"Store", "Description", "Region"});
    ListViewStore->setColumnWidth(0, 85);
    ListViewStore->setColumnWidth(1, 285);
    ListViewStore->setColumnWidth(2, 85);
    PageControl->addTab(ListViewStore, "Page 1");
    // page 2: the handheld folder
    auto *page2 = new QWidget(this);
    auto *p2 = new QVBoxLayout(page2);
    p2->addWidget(boldLabel(page2, "LabelPda", "PDA Palm Directories"));
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(ui::makeLabel(page2, "LabelTemplate", "Template.dbf Path :"));
    DirectoryEdit2 = ui::makeEdit(page2, "DirectoryEdit2");
    dirRow->addWidget(DirectoryEdit2, 1);
    DirectoryButton = ui::makeButton(page2, "DirectoryButton", QString());
    DirectoryButton->setIcon(ui::themeIcon({"folder-open", "folder"}, QStyle::SP_DirOpenIcon));
    DirectoryButton->setToolTip("Choose the folder");
    dirRow->addWidget(DirectoryButton);
    p2->addLayout(dirRow);
    p2->addStretch(1);
    PageControl->addTab(page2, "Page 2");
    connect(DirectoryButton, &QPushButton::clicked, this, [this] {
        const QString folder = ui::Dialogs::instance().chooseFolder("PDA Palm Directories", DirectoryEdit2->text());
        // An empty folder means the chooser was cancelled, and the present entry stays.
        if (!folder.isEmpty())
            DirectoryEdit2->setText(folder);
    });
    // page 3: the start
    auto *page3 = new QWidget(this);
    auto *p3 = new QVBoxLayout(page3);
    p3->addWidget(boldLabel(page3, "LabelStart", "Click [Next] to start"));
    p3->addStretch(1);
    PageControl->addTab(page3, "Page 3");
    // page 4: the job's log
    auto *page4 = new QWidget(this);
    auto *p4 = new QVBoxLayout(page4);
    Memo1 = new QPlainTextEdit(page4);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    p4->addWidget(Memo1, 1);
    Button1 = ui::makeButton(page4, "Button1", "Stop");
    Button1->setIcon(ui::themeIcon({"process-stop", "media-playback-stop"}, QStyle::SP_BrowserStop));
    p4->addLayout(ui::buttonRow({Button1}));
    PageControl->addTab(page4, "Page 4");
    middle->addWidget(PageControl, 1);
    layout->addLayout(middle, 1);

    cxButton4 = ui::makeButton(this, "cxButton4", "<< Back");
    cxButton4->setIcon(ui::themeIcon("go-previous", QStyle::SP_ArrowBack));
    cxButton5 = ui::makeButton(this, "cxButton5", "Next >>");
    cxButton5->setIcon(ui::themeIcon("go-next", QStyle::SP_ArrowForward));
    cxButton6 = makeCancelButton("cxButton6", "Close");
    cxButton6->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCloseButton));
    layout->addLayout(ui::buttonRow({cxButton4, cxButton5, cxButton6}));

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { cxButton4Click(); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { cxButton5Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // creation
    StopRequested = false;
    // Must follow the addTab calls, as showPage hides the tabs that exist at that moment.
    showPage(1);
    cxButton4->setEnabled(false);
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC, M_REGION FROM MAS_STORE ORDER BY M_CODE")) {
        // The texts are trimmed because they are used later as values: column 0 is what
        // TickedStores returns and column 2 is compared with the region code.
        auto *item = new QTreeWidgetItem(ListViewStore, {r.at(0).toString().trimmed(), r.at(1).toString().trimmed(),
                                                         r.at(2).toString().trimmed()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed even for an unticked store, as Qt draws no check box on an item that has no check
        // state.
        item->setCheckState(0, Qt::Unchecked);
    }
    // Just a proposal: it may be empty, and the user can change it on page 2, where Next checks
    // it.
    DirectoryEdit2->setText(purchasing::HandheldTemplateFolder(appPath));
    resize(760, 480);
}

// Pages count from 1 and tabs from 0, so page 3 is tab 2; showPage makes the opposite step.
int TdlgOrderTool::CurrentPage() const
{
    return PageControl->currentIndex() + 1;
}

// Hiding the tabs keeps the user from jumping past the checks in cxButton5Click. The current index
// is set last, because hiding the current tab can make the control move to another one, and
// CurrentPage relies on that index.
void TdlgOrderTool::showPage(int page)
{
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->setTabVisible(i, false);
    PageControl->setTabVisible(page - 1, true);
    PageControl->setCurrentIndex(page - 1);
}

// Covers the whole list whatever the region, so it also overwrites ticks set by hand or by
// cxButton3Click.
void TdlgOrderTool::setAllTicks(bool ticked)
{
    for (int i = 0; i < ListViewStore->topLevelItemCount(); ++i)
        ListViewStore->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TdlgOrderTool::cxButton1Click() { setAllTicks(true); }
void TdlgOrderTool::cxButton2Click() { setAllTicks(false); }

// Adds ticks and removes none, so several regions can be collected one after another, on top of
// stores ticked by hand. The comparison is exact and case-sensitive.
void TdlgOrderTool::cxButton3Click()
{
    const QString region = wwDBLookupCombo1->currentText().trimmed();
    if (region.isEmpty())
        return;
    for (int i = 0; i < ListViewStore->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListViewStore->topLevelItem(i);
        if (item->text(2) == region)
            item->setCheckState(0, Qt::Checked);
    }
}

// Reads the ticks from the list at each call and returns the codes in list order, which is the
// order of M_CODE from the query.
QStringList TdlgOrderTool::TickedStores() const
{
    QStringList stores;
    for (int i = 0; i < ListViewStore->topLevelItemCount(); ++i)
        if (ListViewStore->topLevelItem(i)->checkState(0) == Qt::Checked)
            stores << ListViewStore->topLevelItem(i)->text(0);
    return stores;
}

// Moves one page on if the present page allows it. A refused check returns at once, so the page
// and the buttons stay as they were. For example, page 1 without a tick shows TickStoreText and
// stays, and page 2 goes on only when Template.dbf is found in the named folder.
void TdlgOrderTool::cxButton5Click()
{
    switch (CurrentPage()) {
    case 1:
        if (TickedStores().isEmpty()) {
            ui::showError(TickStoreText);
            return;
        }
        showPage(2);
        break;
    case 2: {
        const QString missing = purchasing::TemplateMissingText(DirectoryEdit2->text().trimmed());
        if (!missing.isEmpty()) {
            ui::showError(missing);
            return;
        }
        showPage(3);
        break;
    }
    case 3:
        // The old log is cleared before its page appears. Moving and closing are locked before the
        // message, and Button1 is switched on again because an earlier stop has disabled it.
        Memo1->clear();
        showPage(4);
        cxButton4->setEnabled(false);
        cxButton5->setEnabled(false);
        cxButton6->setEnabled(false);
        // a new start may be stopped again
        Button1->setEnabled(true);
        StopRequested = false;
        ui::showInfo("Start JOB");
        RunJob();
        break;
    // Page 4 has no next page; returning here also skips the line that enables "<< Back".
    default:
        return;
    }
    // after every move "<< Back" is enabled, also right after the start
    cxButton4->setEnabled(true);
}

void TdlgOrderTool::RunJob()
{
    // nothing is read, written or logged yet
}

// Goes back without checks and keeps what was entered. The page is read again after the move: from
// page 2 it is then 1 and "<< Back" goes grey, from page 4 it is 3 and stays usable. "Next >>" is
// enabled because the start on page 3 had locked it.
void TdlgOrderTool::cxButton4Click()
{
    const int page = CurrentPage();
    if (page > 1)
        showPage(page - 1);
    cxButton4->setEnabled(CurrentPage() > 1);
    cxButton5->setEnabled(true);
}

// Undoes the lock set by the start, so the user can go back or close. Button1 disables itself, and
// the next start enables it again. The page does not change, so the log stays in view.
void TdlgOrderTool::Button1Click()
{
    StopRequested = true;
    Button1->setEnabled(false);
    cxButton4->setEnabled(true);
    cxButton5->setEnabled(true);
    cxButton6->setEnabled(true);
}
