#include "shell/frm_FileMain.h"
#include "shell/CopyDSRec.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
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

bool RunGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool UserHasAccess(const QString &code)
{
    return CurrentSession().HasAccess(code);
}

void WriteDateUpdate(db::Database stock, const QString &stampCode)
{
    db::execSql(stock,
                "UPDATE OR INSERT INTO MAS_DATE_UPDATE (M_FILE, M_UPDATE) VALUES (?, ?) MATCHING (M_FILE)",
                {stampCode, Now()});
}

// ---- TDBNavigator ----------------------------------------------------------------------

namespace {
struct NavButtonDef {
    const char *suffix;
    const char *hint;
};
const NavButtonDef NavButtons[TDBNavigator::ButtonCount] = {
    {"First", "Move to first record"},
    {"Prior", "Move to prior record"},
    {"Next", "Move to next record"},
    {"Last", "Move to last record"},
    {"Insert", "Insert new record"},
    {"Delete", "Delete current record"},
    {"Edit", "Edit current record"},
    {"Post", "Post changes of current record"},
    {"Cancel", "Cancel changes made to current record"},
    {"Refresh", "Refresh the contents of the dataset"},
    {"SaveBookmark", "Bookmark current record"},
    {"RestoreBookmark", "Go back to saved bookmark"},
};
const char *const NavGlyphs[TDBNavigator::ButtonCount] = {
    "|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb", "B", "\u21a9"};

QToolButton *makeToolButton(QWidget *parent, const QString &name, const QString &hint, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}
} // namespace

TDBNavigator::TDBNavigator(const QString &namePrefix, QWidget *parent) : QWidget(parent)
{
    setObjectName(namePrefix);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        QToolButton *b = makeToolButton(this, namePrefix + NavButtons[i].suffix, NavButtons[i].hint,
                                        QString::fromUtf8(NavGlyphs[i]));
        // held buttons repeat: 500 ms before the first repeat, then every 100 ms
        b->setAutoRepeatDelay(500);
        b->setAutoRepeatInterval(100);
        b->setAutoRepeat(i <= Last);
        b->setEnabled(false);
        const auto kind = Button(i);
        connect(b, &QToolButton::clicked, this, [this, kind] { BtnClick(kind); });
        row->addWidget(b);
        m_buttons[i] = b;
    }
}

QToolButton *TDBNavigator::addCustomButton(const QString &name, const QString &hint)
{
    QToolButton *b = makeToolButton(this, name, hint, hint);
    layout()->addWidget(b);
    return b;
}

void TDBNavigator::setDataSource(db::Dataset *dataset)
{
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    m_bookmark = {};
    if (dataset) {
        for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
            m_links << connect(dataset, signal, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::currentRowChanged, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowInserted, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowRemoved, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowsAppended, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

void TDBNavigator::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    db::Dataset *ds = m_dataset;
    const bool active = ds && ds->active();
    const bool editing = active && ds->inEditMode();
    const bool browsing = active && !editing;
    bool empty = true, atFirst = true, atLast = true;
    if (active) {
        empty = ds->row() < 0;
        atFirst = empty || ds->row() == 0;
        atLast = empty || (!ds->canFetchMore() && ds->row() >= ds->knownRowCount() - 1);
    }
    const bool canChange = active && !m_readOnly;
    m_buttons[First]->setEnabled(browsing && !atFirst);
    m_buttons[Prior]->setEnabled(browsing && !atFirst);
    m_buttons[Next]->setEnabled(browsing && !atLast);
    m_buttons[Last]->setEnabled(browsing && !atLast);
    m_buttons[Insert]->setEnabled(canChange);
    m_buttons[Delete]->setEnabled(canChange && browsing && !empty);
    m_buttons[Edit]->setEnabled(canChange && browsing && !empty);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
    m_buttons[SaveBookmark]->setEnabled(browsing && !empty);
    m_buttons[RestoreBookmark]->setEnabled(browsing && !m_bookmark.isNull());
}

void TDBNavigator::BtnClick(Button kind)
{
    db::Dataset *ds = m_dataset;
    if (!ds)
        return;
    const bool done = RunGuarded([&] {
        if (beforeAction)
            beforeAction(kind);
        switch (kind) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: ds->insert(); break;
        case Delete: ds->remove(); break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Cancel: ds->cancel(); break;
        case Refresh: ds->refresh(); break;
        case SaveBookmark: m_bookmark = ds->bookmark(); break;
        case RestoreBookmark:
            if (!m_bookmark.isNull())
                ds->gotoBookmark(m_bookmark);
            break;
        case ButtonCount: break;
        }
    });
    UpdateButtons();
    if (done && afterAction)
        afterAction(kind);
}

// ---- TDBEdit ---------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::Typed);
}

void TDBEdit::setDataField(db::Dataset *dataset, const QString &fieldName)
{
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    m_field = fieldName;
    if (dataset) {
        m_links << connect(dataset, &db::Dataset::stateChanged, this, &TDBEdit::RefreshFromField);
        m_links << connect(dataset, &db::Dataset::currentRowChanged, this, &TDBEdit::RefreshFromField);
        m_links << connect(dataset, &db::Dataset::rowsReset, this, &TDBEdit::RefreshFromField);
        m_links << connect(dataset, &db::Dataset::rowChanged, this, &TDBEdit::RefreshFromField);
    }
    RefreshFromField();
}

void TDBEdit::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBEdit::RefreshFromField()
{
    if (m_writing)
        return;
    db::Field *f = m_dataset && m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    setReadOnly(!f || f->readOnly() || m_datasetReadOnly);
    if (f && f->size() > 0)
        setMaxLength(f->size());
    const QString text = f && m_dataset->row() >= 0 ? f->editText() : QString();
    if (text != this->text())
        setText(text);
}

void TDBEdit::Typed(const QString &typed)
{
    if (!m_dataset)
        return;
    QString text = typed;
    if (m_upper && text != text.toUpper()) {
        const int pos = cursorPosition();
        text = text.toUpper();
        setText(text);
        setCursorPosition(pos);
    }
    m_writing = true;
    const bool ok = RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setText(text);
    });
    m_writing = false;
    if (!ok)
        RefreshFromField();
}

// ---- TfrmFileMain ----------------------------------------------------------------------

TfrmFileMain::TfrmFileMain(const QString &caption, QWidget *parent) : ui::MdiChildForm(parent)
{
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
    bbtnTrimLookup = DBNavigator1->addCustomButton("bbtnTrimLookup", "Trimming Search Record");
    bbtnCopy = DBNavigator1->addCustomButton("bbtnCopy", "Copy");
    bbtnPaste = DBNavigator1->addCustomButton("bbtnPaste", "Paste");
    bbtnPrint = DBNavigator1->addCustomButton("bbtnPrint", "Print");
    bbtnTrimLookup->setEnabled(false);
    bbtnPaste->setEnabled(false);
    bbtnClose = makeToolButton(Panel1, "bbtnClose", "Close", "Close");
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

    LDlgTrim = new TLookupDialog(this);
    LDlgTrim->setObjectName("LDlgTrim");
    LDlgTrim->Caption = "Trimming Search Record";
    LDlgTrim->DefaultFocus = true;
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
    QAction *hiddenSeparator = tools->addSeparator();
    hiddenSeparator->setObjectName("N5");
    hiddenSeparator->setVisible(false);
    addItem(tools, "ReportDesigner1", "Report Designer", QKeySequence(), btn(bbtnPrint))->setVisible(false);

    QMenu *page = addMergedMenu("&Page", "Page1");
    addItem(page, "Browse1", "Browse", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Browse1Click(); });
    addItem(page, "Edit1", "Edit", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { Edit1Click(); });
}

QAction *TfrmFileMain::menuItem(const QString &name) const
{
    return m_menuItems.value(name);
}

void TfrmFileMain::setDataSource(db::Dataset *dataset)
{
    DBNavigator1->setDataSource(dataset);
}

db::Dataset *TfrmFileMain::dataSource() const
{
    return DBNavigator1->dataSource();
}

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

void TfrmFileMain::FormClose(bool &canClose)
{
    if (frmSystem) {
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
    if (!CopyRec)
        return;
    RunGuarded([this] { CopyRec->Paste(); });
    RefreshRecord();
}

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

void TfrmFileMain::bbtnCloseClick()
{
    close();
}

void TfrmFileMain::DBNavigator1PostClick()
{
    DBNavigator1->setFocus();
}

void TfrmFileMain::DBNavigator1CancelClick()
{
    DBNavigator1->setFocus();
}
