#pragma once
// `TfrmFileMain`: the window every master-file maintenance window derives
// from (store groups, regions, terminal classes, user groups, users, ...).
//
// What the base gives a master window:
//   - the frame: an MDI child of the main window, shown maximised, whose
//     title-bar Close is greyed (the user closes through bbtnClose or Ctrl+X);
//   - Panel1, the top bar: the record navigator DBNavigator1 (twelve standard
//     buttons acting on the data source the subclass sets, then the custom
//     buttons bbtnTrimLookup, bbtnCopy, bbtnPaste, bbtnPrint) and bbtnClose;
//   - PageControl1 whose first page TabSheet1 ("Browse") holds the list grid;
//   - the menus "&Navigator", "&Tools" and "&Page", merged into the main
//     window's menu bar while the window is active, with their shortcuts;
//   - LDlgTrim, the trimming-search lookup dialog (match from the setting
//     DEFAULT_TRIMING_SEARCH_RECORD, no registry or Setup.ini persistence);
//   - the main window's "Form Opened" list: the caption is added at creation,
//     made current at each activation and removed at closing;
//   - the activity-log lines "#2  " Activate and Close.
//
// What a subclass adds: the navigator's data source (setDataSource), the
// lookup dataset of LDlgTrim, the click handlers of bbtnTrimLookup,
// bbtnPaste and bbtnPrint, its edit page, and its own work at closing.
// A subclass overriding a handler below calls the base handler first.
//
// The navigator and the data-aware edits are the platform's (platform/ui),
// as is the error display every handler runs its dataset actions through.
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MdiChildForm.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAction;
class QTabWidget;
class QToolButton;
class TCopyRec;
class TLookupDialog;

// Every window of the program runs its dataset actions through the one error
// display, and calls it by its short name.
using ui::RunGuarded;

// Does the logged-in user's group hold the access code (rights table of the
// access data module)? False when nobody is logged in.
bool UserHasAccess(const QString &code);

// Stamps a master file as changed: the MAS_DATE_UPDATE row of stampCode (on a
// connection to the stock database) gets the current local date and time
// (Now()), created when it is missing, in one "UPDATE OR INSERT" statement so
// that two users stamping a file for the first time at once both succeed.
// Throws db::DbError when the row cannot be written.
void WriteDateUpdate(db::Database stock, const QString &stampCode);

// ---- the base form ---------------------------------------------------------------------

class TfrmFileMain : public ui::MdiChildForm {
    Q_OBJECT
public:
    // The creation steps run here with the caption the subclass gives:
    // "Form Opened" entry, trimming-search match, greyed Close command.
    explicit TfrmFileMain(const QString &caption = QStringLiteral("File Maintenance"),
                          QWidget *parent = nullptr);
    ~TfrmFileMain() override;

    // ---- components ----
    QWidget *Panel1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QToolButton *bbtnTrimLookup = nullptr;
    QToolButton *bbtnCopy = nullptr;
    QToolButton *bbtnPaste = nullptr;
    QToolButton *bbtnPrint = nullptr;
    QToolButton *bbtnClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;          // "Browse"
    TLookupDialog *LDlgTrim = nullptr;
    TCopyRec *CopyRec = nullptr;            // set by forms that copy records

    // Menu items, by their captions: "&Navigator" (First1 ... Close1),
    // "&Tools" (SaveBookmark1 ... ReportDesigner1), "&Page" (Browse1, Edit1).
    QAction *menuItem(const QString &name) const;

    // The data source of the navigator (and of what the base does with it).
    void setDataSource(db::Dataset *dataset);
    db::Dataset *dataSource() const;

    // ---- handlers (subclasses call the base first) ----
    // Copy and Paste go through CopyRec when the form has one; after a paste
    // RefreshRecord shows the pasted values. The trimming search locates the
    // chosen code (M_CODE) in the form's data source.
    virtual void bbtnCopyClick();           // enables bbtnPaste, copies the record
    virtual void bbtnPasteClick();
    virtual void bbtnPrintClick() {}
    virtual void bbtnTrimLookupClick();
    virtual void RefreshRecord() {}
    virtual void bbtnCloseClick();          // closes the window
    virtual void DBNavigator1InsertClick() {}
    virtual void DBNavigator1EditClick() {}
    virtual void DBNavigator1PostClick();   // focus back to the navigator
    virtual void DBNavigator1CancelClick(); // focus back to the navigator
    virtual void Browse1Click() {}
    virtual void Edit1Click() {}

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;

    // Writes an activity-log line of the logged-in user with this window's
    // caption; a log that cannot be written is shown as an error.
    void WriteLog(const QString &kind, const QString &action, const QString &text = QString());

private:
    void buildWindow();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption,
                     const QKeySequence &shortcut, const std::function<void()> &handler);
    void clickButton(QToolButton *button);

    QHash<QString, QAction *> m_menuItems;
    bool m_listed = false;   // the caption is in the "Form Opened" list
};
