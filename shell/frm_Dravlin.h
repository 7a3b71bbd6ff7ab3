#pragma once
// The main window and the program-wide state its unit owns.
#include "FeatureCommands.h"
#include "Session.h"
#include "UserLinkFilter.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QTimer>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QMenu;
class QProgressBar;
class QToolButton;
class TBackgroundPanel;
class TNavBar;
class TNavGroup;
class TdmMMGroupAccess;
namespace ui {
class MdiChildForm;
class MdiHost;
}

// ---- program-wide variables ----------------------------------------------------

class TfrmSystem;
class TfrmStartLoad;
extern TfrmSystem *frmSystem;
extern TfrmStartLoad *frmStartLoad;
// Import rows of the stock documents' import tools, one comma-separated line each.
extern QStringList ImportRows;
// The line clipboard of the stock documents; an empty element 0 of
// ClipPluLinkId means nothing has been copied.
extern QStringList ClipPluCode, ClipDescription, ClipLinkCode, ClipPluLinkId;
extern QList<double> ClipQty, ClipCost;
extern int ClipCount;
// Times of day as time numbers: (hour + 10) * 100 + (minute + 10).
extern double TimeNow, UserTimeFrom, UserTimeTo;

double TimeNumber(const QTime &time);

// Status-bar texts.
QString DatabaseModeText(const QString &defaultServer, const QString &databaseServer);
QString StoreStatusText(const QString &store);
// Colour of the memory gauge for a memory load in percent.
QString MemoryGaugeColor(int load);

// ---- loading window --------------------------------------------------------------

class TfrmStartLoad : public QWidget {
    Q_OBJECT
public:
    TfrmStartLoad();
    ~TfrmStartLoad() override;
    QLabel *StaticText1 = nullptr;   // progress of the alias registration
    void setStatus(const QString &text);
};

// ---- main window -------------------------------------------------------------------

class TfrmSystem : public QMainWindow {
    Q_OBJECT
public:
    TfrmSystem();
    ~TfrmSystem() override;

    // Creation: settings, aliases, access data module, from the settings files
    // in appPath (the program's folder by default). False ends the program.
    bool FormCreate(const QString &appPath = QString());
    // First showing: terms, login, rights, status bar. False when the login was
    // cancelled (the program then ends).
    bool FormShow();

    // The logged-in user.
    QString UserCode, UserName, UserGroup, UserPassword, UserLabel;
    QString Version = QStringLiteral("10.44.21.3");
    QString Title = QStringLiteral("Dravlin Back Office");

    QString GetLanguageCode() const { return QString(); }
    void BuildUserLinkFilter() { ::BuildUserLinkFilter(); }
    void ApplyAccessRights();
    void SetupApplicationLinks();
    // Shows the login dialog; true when a user logged in.
    bool RunLogin();

    // ---- feature commands: gate, then open ----
    // Runs the command of a navigation item or menu entry by its handler name
    // ("biStoreRegionClick"). Returns the window it opened or brought to the front.
    QWidget *RunCommand(const QString &handler);
    // The gate: rights (asked of the session), time window, master data and
    // the close-all prompt. Shows the refusal and returns false.
    bool PassGate(const FeatureCommand &command);
    // Starts a sibling program a command names ("ReportProgram",
    // "InternalBilling", "EpayProgram") with the logged-in user.
    void StartProgram(const QString &program);
    // The shared handler of the Applications Link entries ("miBarcode" ...).
    void miBarcodeClick(const QString &entry);
    // Windows open beside the main window: its child windows and any other
    // visible window of the program.
    int OtherOpenForms() const;
    // The window a command's instance variable holds now, or nullptr.
    QWidget *instance(const QString &variable) const;

    // ---- navigation, tiles, window and user commands ----
    void GroupSwitchClick(const QString &switchAction);   // StoreSetup1Click ...
    void PanelStoreClick(const QString &tile);
    void CheckBoxHideMenuClick();
    // Asks every child window, and every window a command opened, to close;
    // false when one stayed open (it refused).
    bool CloseAllForm1Click();
    // Close All, and every other window of the program besides the main
    // window; true when none is left open.
    bool CloseEveryWindow();
    void Cascade1Click();
    void Tile1Click();
    void Horizontal1Click();
    void LogOnAsDifferentUser1Click();
    void ChangePassword1Click();
    void mmiExitClick() { close(); }
    // A termination signal (SIGTERM, Ctrl+C): ends the program at once without
    // a question. The connections close first, so that nothing written after
    // this point can be committed and the engine rolls back what was open;
    // then every event loop, the open dialogs' too, ends.
    void EndOnSignal();
    void Exit2Click() { close(); }
    void Timer1Timer();

    // ---- the "Form Opened" list of open master-file windows ----
    void AddFormOpened(const QString &caption);
    void RemoveFormOpened(const QString &caption);
    void SetCurrentFormOpened(const QString &caption);
    QStringList FormOpened() const;

    // ---- parts, for the subsystems and tests ----
    ui::MdiHost *mdi() const { return m_mdi; }
    TNavBar *navBar() const { return m_nav; }
    TBackgroundPanel *backgroundPanel() const { return m_area; }
    QAction *action(const QString &name) const;
    QToolButton *tile(const QString &name) const;
    QLabel *statusPanel(int index) const { return m_panels.value(index); }
    QMenu *databaseServerMenu() const { return m_databaseServer; }
    QCheckBox *CheckBoxHideIcon = nullptr;
    QCheckBox *CheckBoxHideMenu = nullptr;
    QProgressBar *MemoryGauge = nullptr;
    // Refreshes the user panel and the report label from the user fields.
    void ShowUser();
    // The company, the default store and the database mode in their panels.
    void ShowStatus();
    // Exit without asking (start-up failed or the first login was cancelled).
    void terminate();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FormClose();
    void buildWindow();
    void placeOnScreen();
    void markActiveItem(ui::MdiChildForm *form);
    void buildMenus();
    void buildNavigation();
    void applyExpandedStates();
    void buildTiles(QWidget *parent);
    void fillDatabaseServerMenu();
    void resolveLimboTransactions();
    void setGroupsVisible(bool visible);
    QWidget *openFeature(const FeatureCommand &command);
    void showFormOpenedBlue();

    QLabel *m_databaseDesc = nullptr;
    QFrame *m_iconPanel = nullptr;
    TNavBar *m_nav = nullptr;
    TBackgroundPanel *m_area = nullptr;
    ui::MdiHost *m_mdi = nullptr;
    QList<QLabel *> m_panels;
    QMenu *m_databaseServer = nullptr;
    QComboBox *wwDBComboBox1 = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QToolButton *> m_tiles;
    QHash<QString, QPointer<QWidget>> m_instances;
    QTimer Timer1;
    bool m_shown = false;
    bool m_terminating = false;
};
