/*
 * Builds the base window for editing one master table: a navigator bar, a tab control with a
 * Browse page, and menus whose items mostly press the bar's own buttons. The dataset given to
 * setDataSource drives the navigator, the trimming search and the unsaved-record question on
 * closing. Showing, activating and closing the window keep the main window's list of open forms in
 * step, and activation and closing are also logged. The free functions ask the session for a right
 * and stamp the time of a master's last change.
 */
#include "shell/frm_FileMain.h"
#include "shell/CopyDSRec.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "shell/Clock.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The session is fetched on each call and nothing is kept here, so the answer follows whichever
// session is current.
bool UserHasAccess(const QString &code)
{
    return CurrentSession().HasAccess(code);
}

// Two kinds of collision are handled by separate layers: the inner call repeats over a change
// another user committed, while the outer loop catches the key violation of two first stamps. For
// example, when two users both insert a missing row, the loser's attempt 1 raises KeyViolation and
// attempt 2 runs the whole statement again, which can now match the winner's row.
void WriteDateUpdate(db::Database stock, const QString &stampCode)
{
    // Two users saving records of one master stamp the same row: the one
    // that waited for the other's stamp finds the row changed (or, for the
    // master's first stamp, made) and writes its own over it. The stamp
    // reads nothing of the row, so writing it again is what writing it
    // after the other would have done.
    constexpr int Attempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            db::againOverCommittedChange(Attempts, [&] {
                db::execSql(stock,
                            "UPDATE OR INSERT INTO MAS_DATE_UPDATE (M_FILE, M_UPDATE) VALUES (?, ?) MATCHING (M_FILE)",
                            {stampCode, Now()});
            });
            return;
        } catch (const db::KeyViolation &) {
            // With Attempts at 5, violations 1 to 4 go round again and the fifth is rethrown to
            // the caller. Errors of other types are not caught here and leave at once.
            if (attempt >= Attempts)
                throw;
        }
    }
}

// ---- TfrmFileMain ----------------------------------------------------------------------

TfrmFileMain::TfrmFileMain(const QString &caption, QWidget *parent) : ui::MdiChildForm(parent)
{
    // The order matters: the title must be set before it is entered in the list below, and
    // buildWindow must come before buildMenus because the menu handlers copy the button pointers
    // it creates.
    setObjectName("frmFileMain");
    setWindowTitle(caption);
    buildWindow();
    buildMenus();

    // 1. the caption joins the main window's "Form Opened" list
    if (frmSystem) {
        frmSystem->AddFormOpened(windowTitle());
        m_listed = true;
    }
    // 2. the trimming search starts with the program's default match
    LDlgTrim->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;
    // 3. the frame's own Close is greyed: the window closes through bbtnClose
    setCloseCommandEnabled(false);
}

// FormClose clears m_listed, so a window that closed normally is not removed a second time.
// Removal goes by caption, so the title must still be the one the constructor added.
TfrmFileMain::~TfrmFileMain()
{
    // a window destroyed without closing (its creation failed part-way)
    // leaves no entry behind
    if (m_listed && frmSystem)
        frmSystem->RemoveFormOpened(windowTitle());
}

void TfrmFileMain::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    DBNavigator1 = new TDBNavigator("DBNavigator1", Panel1);
    bbtnTrimLookup = DBNavigator1->addCustomButton("bbtnTrimLookup", "Trimming Search Record",
                                                   ui::themeIcon("edit-find", QStyle::SP_FileDialogContentsView));
    bbtnCopy = DBNavigator1->addCustomButton("bbtnCopy", "Copy", ui::themeIcon("edit-copy", QStyle::SP_FileIcon));
    bbtnPaste = DBNavigator1->addCustomButton("bbtnPaste", "Paste",
                                              ui::themeIcon("edit-paste", QStyle::SP_DialogApplyButton));
    bbtnPrint = DBNavigator1->addCustomButton("bbtnPrint", "Print",
                                              ui::themeIcon("document-print", QStyle::SP_DialogSaveButton));
    // Both start off: FormShow turns the search on, and the first Copy turns Paste on. Their menu
    // items follow, since they press these buttons.
    bbtnTrimLookup->setEnabled(false);
    bbtnPaste->setEnabled(false);
    bbtnClose = ui::makeToolButton(Panel1, "bbtnClose", "Close", "Close");
    bbtnClose->setIcon(ui::themeIcon("window-close", QStyle::SP_DialogCloseButton));
    bbtnClose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(DBNavigator1);
    bar->addStretch(1);
    bar->addWidget(bbtnClose);
    outer->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "Browse");
    outer->addWidget(PageControl1, 1);

    // The dialog is a child of the window, so Qt deletes it along with the window.
    LDlgTrim = new TLookupDialog(this);
    LDlgTrim->setObjectName("LDlgTrim");
    LDlgTrim->Caption = "Trimming Search Record";
    LDlgTrim->DefaultFocus = true;
    // Only an initial value; the constructor replaces it with DEFAULT_TRIMING_SEARCH_RECORD once
    // the window is built.
    LDlgTrim->DefaultMatch = "P";
    LDlgTrim->RegistryID = "LookupDialog";
    LDlgTrim->RegistryWrite = false;
    LDlgTrim->SetupIniID = "LookupDialog";
    LDlgTrim->SetupIniPath = "Setup.Ini";
    LDlgTrim->SetupIniWrite = false;

    connect(bbtnTrimLookup, &QToolButton::clicked, this, [this] { bbtnTrimLookupClick(); });
    connect(bbtnCopy, &QToolButton::clicked, this, [this] { bbtnCopyClick(); });
    connect(bbtnPaste, &QToolButton::clicked, this, [this] { bbtnPasteClick(); });
    connect(bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(); });
    connect(bbtnClose, &QToolButton::clicked, this, [this] { bbtnCloseClick(); });

    // Only these four navigator actions have a follow-up in the window; moving, deleting,
    // refreshing and bookmarks fall through to the default and need none.
    DBNavigator1->afterAction = [this](TDBNavigator::Button kind) {
        switch (kind) {
        case TDBNavigator::Insert: DBNavigator1InsertClick(); break;
        case TDBNavigator::Edit: DBNavigator1EditClick(); break;
        case TDBNavigator::Post: DBNavigator1PostClick(); break;
        case TDBNavigator::Cancel: DBNavigator1CancelClick(); break;
        default: break;
        }
    };
}

QAction *TfrmFileMain::addItem(QMenu *menu, const QString &name, const QString &caption,
                               const QKeySequence &shortcut, const std::function<void()> &handler)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // the shortcut works while the focus is inside this window, so that two
    // open master windows never compete for the same keys
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut limited to a widget and its children needs the action attached to that widget;
    // being in the menu alone would not tie the keys to this window.
    addAction(a);
    connect(a, &QAction::triggered, this, handler);
    m_menuItems.insert(name, a);
    return a;
}

void TfrmFileMain::clickButton(QToolButton *button)
{
    // a menu item does what a click on its button does, and nothing while
    // the button is off
    if (button->isEnabled())
        button->click();
}

void TfrmFileMain::buildMenus()
{
    using B = TDBNavigator::Button;
    // Looks the navigator button up when the item is triggered, whereas btn below keeps the
    // pointer it is given now, so that button must already exist.
    auto nav = [this](B kind) { return [this, kind] { clickButton(DBNavigator1->button(kind)); }; };
    auto btn = [this](QToolButton *b) { return [this, b] { clickButton(b); }; };

    QMenu *navigator = addMergedMenu("&Navigator", "Navigator1");
    addItem(navigator, "First1", "First", QKeySequence(Qt::CTRL | Qt::Key_PageUp), nav(B::First));
    addItem(navigator, "Prior1", "Prior", QKeySequence(Qt::CTRL | Qt::Key_Up), nav(B::Prior));
    addItem(navigator, "Next1", "Next", QKeySequence(Qt::CTRL | Qt::Key_Down), nav(B::Next));
    addItem(navigator, "Last1", "Last", QKeySequence(Qt::CTRL | Qt::Key_PageDown), nav(B::Last));
    navigator->addSeparator();
    addItem(navigator, "Insert1", "Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert), nav(B::Insert));
    addItem(navigator, "Delete1", "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete), nav(B::Delete));
    // Named Edit2 because Edit1 is the item on the Page menu; menuItem finds items by these names,
    // so they must stay distinct.
    addItem(navigator, "Edit2", "Edit", QKeySequence(Qt::CTRL | Qt::Key_Return), nav(B::Edit));
    navigator->addSeparator();
    addItem(navigator, "Post1", "Post", QKeySequence(Qt::CTRL | Qt::Key_End), nav(B::Post));
    addItem(navigator, "Cancel1", "Cancel", QKeySequence(Qt::CTRL | Qt::Key_N), nav(B::Cancel));
    navigator->addSeparator();
    addItem(navigator, "Refresh1", "Refresh", QKeySequence(Qt::CTRL | Qt::Key_Home), nav(B::Refresh));
    navigator->addSeparator();
    addItem(navigator, "Print1", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), btn(bbtnPrint));
    navigator->addSeparator();
    addItem(navigator, "Close1", "Close", QKeySequence(Qt::CTRL | Qt::Key_X), btn(bbtnClose));

    QMenu *tools = addMergedMenu("&Tools", "Tools1");
    addItem(tools, "SaveBookmark1", "Save Bookmark", QKeySequence(Qt::CTRL | Qt::Key_S), nav(B::SaveBookmark));
    addItem(tools, "RestoreBookmark1", "Restore Bookmark", QKeySequence(Qt::CTRL | Qt::Key_R),
            nav(B::RestoreBookmark));
    tools->addSeparator();
    addItem(tools, "TrimmingSearchRecord1", "Trimming Search Record", QKeySequence(Qt::CTRL | Qt::Key_F),
            btn(bbtnTrimLookup));
    tools->addSeparator();
    addItem(tools, "CopyRecord1", "Copy Record", QKeySequence(Qt::CTRL | Qt::Key_O), btn(bbtnCopy));
    addItem(tools, "PasteRecord1", "Paste Record", QKeySequence(Qt::CTRL | Qt::Key_E), btn(bbtnPaste));
    // The separator and the item after it start hidden. The item is still registered, so menuItem
    // can return it to code that wants to show it.
    QAction *hiddenSeparator = tools->addSeparator();
    hiddenSeparator->setObjectName("N5");
    hiddenSeparator->setVisible(false);
    addItem(tools, "ReportDesigner1", "Report Designer", QKeySequence(), btn(bbtnPrint))->setVisible(false);

    QMenu *page = addMergedMenu("&Page", "Page1");
    // The Page items call their handlers directly, with no button whose disabled state could hold
    // them back.
    addItem(page, "Browse1", "Browse", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Browse1Click(); });
    addItem(page, "Edit1", "Edit", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { Edit1Click(); });
}

// An unknown name gives a null pointer, so callers must check before using the result.
QAction *TfrmFileMain::menuItem(const QString &name) const
{
    return m_menuItems.value(name);
}

// Passing null still reaches the navigator, but no record is put under watch.
void TfrmFileMain::setDataSource(db::Dataset *dataset)
{
    DBNavigator1->setDataSource(dataset);
    // the record typed on the window's pages: closing asks what to do with it
    if (dataset)
        unsavedRecords().watch(*dataset, ui::OnClose::Ask);
}

db::Dataset *TfrmFileMain::dataSource() const
{
    return DBNavigator1->dataSource();
}

// A standard exception from the log is shown and goes no further, so a failed log entry does not
// stop the activation or closing that caused it. Without a main window the user code is logged as
// empty.
void TfrmFileMain::WriteLog(const QString &kind, const QString &action, const QString &text)
{
    try {
        WriteActivityLog(kind, frmSystem ? frmSystem->UserCode : QString(), windowTitle(), action,
                         AppPath, text);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

// ---- handlers ----------------------------------------------------------------------------

void TfrmFileMain::FormShow()
{
    // The window has a frame only when it sits in an MDI area; one shown on its own skips this
    // step.
    if (QMdiSubWindow *frame = subWindow(); frame && !frame->isMaximized())
        frame->showMaximized();
    DBNavigator1->setFocus();
    bbtnTrimLookup->setEnabled(true);
}

void TfrmFileMain::FormActivate()
{
    if (frmSystem)
        frmSystem->SetCurrentFormOpened(windowTitle());
    // The main window's background is its MDI area itself: nothing to hide.
    WriteLog("#2  ", "Activate");
}

// canClose is left as it came, so this step never refuses the close itself.
void TfrmFileMain::FormClose(bool &canClose)
{
    if (frmSystem) {
        // The current entry is cleared before the caption leaves the list, so the list is not left
        // pointing at a removed form.
        frmSystem->SetCurrentFormOpened(QString());
        frmSystem->RemoveFormOpened(windowTitle());
    }
    m_listed = false;
    WriteLog("#2  ", "Close");
}

void TfrmFileMain::bbtnCopyClick()
{
    bbtnPaste->setEnabled(true);
    if (CopyRec)
        RunGuarded([this] { CopyRec->Copy(); });
}

void TfrmFileMain::bbtnPasteClick()
{
    // Without a CopyRec there is nothing to paste, and the record is not refreshed either.
    if (!CopyRec)
        return;
    RunGuarded([this] { CopyRec->Paste(); });
    RefreshRecord();
}

// The dataset is checked before the dialog opens, so no search appears without one. Cancelling, or
// a result with no M_CODE value, leaves the dataset on its present record; otherwise the chosen
// code is located in the same field.
void TfrmFileMain::bbtnTrimLookupClick()
{
    RunGuarded([this] {
        if (!LDlgTrim || !dataSource() || !LDlgTrim->Execute(this))
            return;
        QVariant code;
        if (LDlgTrim->GetFieldValue("M_CODE", code))
            dataSource()->locate("M_CODE", code);
    });
}

// Uses the ordinary close, so the window's close handling runs just as for any other request, and
// the window can stay open if that is refused.
void TfrmFileMain::bbtnCloseClick()
{
    close();
}

// Runs after the navigator's Post, through afterAction, and takes the focus out of the edit field
// back to the bar; Cancel does the same.
void TfrmFileMain::DBNavigator1PostClick()
{
    DBNavigator1->setFocus();
}

void TfrmFileMain::DBNavigator1CancelClick()
{
    DBNavigator1->setFocus();
}
