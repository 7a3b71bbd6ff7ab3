#pragma once
// The main window and the program-wide state its unit owns.
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QTime>
#include <QTimer>

class QMdiArea;
class QMenu;
class TdmMMGroupAccess;
namespace ui {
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
    void FormShow();

    // The logged-in user.
    QString UserCode, UserName, UserGroup, UserPassword, UserLabel;
    QString Version = QStringLiteral("10.44.21.3");
    QString Title = QStringLiteral("Dravlin Back Office");

    QString GetLanguageCode() const { return QString(); }
    ui::MdiHost *mdi() const { return m_mdi; }
    QLabel *statusPanel(int index) const { return m_panels.value(index); }
    QMenu *databaseServerMenu() const { return m_databaseServer; }
    // Exit without asking (used when start-up fails or the login is cancelled).
    void terminate();

    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FormClose();
    void buildWindow();
    void fillDatabaseServerMenu();

    QLabel *m_databaseDesc = nullptr;
    QMdiArea *m_area = nullptr;
    ui::MdiHost *m_mdi = nullptr;
    QList<QLabel *> m_panels;
    QMenu *m_databaseServer = nullptr;
    QTimer Timer1;
    bool m_shown = false;
    bool m_terminating = false;
};
