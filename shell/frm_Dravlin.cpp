#include "frm_Dravlin.h"

#include "Aliases.h"
#include "Clock.h"
#include "Settings.h"
#include "dm_MMGroupAccess.h"
#include "uni_Common.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Memory.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmSystem *frmSystem = nullptr;
TfrmStartLoad *frmStartLoad = nullptr;
QStringList ImportRows;
QStringList ClipPluCode, ClipDescription, ClipLinkCode, ClipPluLinkId;
QList<double> ClipQty, ClipCost;
int ClipCount = 0;
double TimeNow = 0, UserTimeFrom = 0, UserTimeTo = 0;

double TimeNumber(const QTime &time)
{
    return QString("%1%2").arg(time.hour() + 10).arg(time.minute() + 10).toDouble();
}

QString DatabaseModeText(const QString &defaultServer, const QString &databaseServer)
{
    const QString server = databaseServer == "LOCAL" ? "[ Local Server ]" : "[ Remote Server ]";
    const QString mode = defaultServer != "C" ? " T-Mode GDB" : " C-Mode GDB";
    return server + mode;
}

QString StoreStatusText(const QString &store)
{
    return "[ Store ][ " + store + " ]";
}

// ---- loading window --------------------------------------------------------------

TfrmStartLoad::TfrmStartLoad()
{
    setObjectName("frmStartLoad");
    setWindowTitle("System Loading...");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(297, 78);
    setStyleSheet("background-color: #404040; color: white;");
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel("Loading...Please Wait", this);
    label->setAlignment(Qt::AlignCenter);
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName("StaticText1");
    layout->addWidget(label);
    layout->addWidget(StaticText1);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmStartLoad::~TfrmStartLoad()
{
    if (frmStartLoad == this)
        frmStartLoad = nullptr;
}

void TfrmStartLoad::setStatus(const QString &text)
{
    StaticText1->setText(QString(text).replace('\r', ' ').trimmed());
    repaint();
}

// ---- main window -------------------------------------------------------------------

TfrmSystem::TfrmSystem()
{
    frmSystem = this;
    setObjectName("frmSystem");
    resize(1022, 720);
    buildWindow();
}

TfrmSystem::~TfrmSystem()
{
    if (frmSystem == this)
        frmSystem = nullptr;
}

void TfrmSystem::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_databaseDesc = new QLabel(central);
    m_databaseDesc->setObjectName("DATABASE_DESC");
    m_databaseDesc->setStyleSheet(
        "background-color: #000080; color: yellow; font: 19px Tahoma; padding: 2px;");
    m_databaseDesc->hide();
    layout->addWidget(m_databaseDesc);
    m_area = new QMdiArea(central);
    m_area->setObjectName("Panel0");
    layout->addWidget(m_area, 1);
    setCentralWidget(central);
    m_mdi = new ui::MdiHost(m_area, this);

    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction *exit = file->addAction("E&xit");
    exit->setObjectName("mnuExit");
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu *preference = bar->addMenu("&Preference");
    m_databaseServer = preference->addMenu("Database Server");
    m_databaseServer->setObjectName("mnuDatabaseServer");
    for (const char *alias : {"POSAPP", "POSSTK", "POSHIS", "POSSYS"}) {
        QAction *item = m_databaseServer->addAction(alias);
        item->setObjectName(alias);
    }
    QMenu *window = bar->addMenu("&Window");
    window->setObjectName("mnuWindow");
    connect(window->addAction("&Cascade"), &QAction::triggered, m_mdi, &ui::MdiHost::cascade);
    connect(window->addAction("&Tile"), &QAction::triggered, m_mdi, [this] { m_mdi->tile(); });
    connect(window->addAction("Close &All"), &QAction::triggered, m_mdi, &ui::MdiHost::closeAll);
    m_mdi->setMenuBar(bar, window);

    QStatusBar *status = statusBar();
    status->setObjectName("stbMainMenu");
    for (int width : {132, 152, 196, 272, 50}) {
        auto *panel = new QLabel(status);
        panel->setMinimumWidth(width);
        m_panels << panel;
        status->addWidget(panel, width == 272 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfrmSystem::Timer1Timer);
}

bool TfrmSystem::FormCreate(const QString &appPathIn)
{
    ClipPluCode = ClipDescription = ClipLinkCode = ClipPluLinkId = QStringList{QString()};
    ClipQty = ClipCost = QList<double>{0.0};
    ImportRows.clear();
    const QString appPath =
        appPathIn.isEmpty() ? QCoreApplication::applicationDirPath() : appPathIn;
    setWindowTitle(Title + " " + Version);

    if (!LoadSettings(appPath))
        return false;
    db::setAdminLogin({"SYSDBA", DATABASE_PASSWORD});
    db::setSecondLogin({"DEDYGP", DATABASE_PASSWORD_2});
    m_databaseDesc->setText(DATABASE_DESC);
    m_databaseDesc->setVisible(DatabaseDescVisible);

    if (REREGISTER_DATABASE == "T") {
        const auto status = [](const QString &text) {
            if (frmStartLoad)
                frmStartLoad->setStatus(text);
        };
        if (!RegisterAliases(status))
            return false;
    }

    // Background picture of the main window.
    QString picture;
    if (QFileInfo::exists(LICENSEE_PICTURE))
        picture = LICENSEE_PICTURE;
    else if (QFileInfo::exists(AppPath + "/Picture/System32/KivoPos.Bmp"))
        picture = AppPath + "/Picture/System32/KivoPos.Bmp";
    if (!picture.isEmpty())
        m_area->setBackground(QPixmap(picture));

    Timer1.start();
    try {
        dmMMGroupAccess = new TdmMMGroupAccess(AppPath);
    } catch (const db::DbError &e) {
        ui::showError("Database Connection Failed !\r\n" + e.text());
        return false;
    }
    fillDatabaseServerMenu();
    Timer1Timer();
    return true;
}

void TfrmSystem::fillDatabaseServerMenu()
{
    for (QAction *item : m_databaseServer->actions())
        item->setText(AliasMenuCaption(item->objectName()));
}

void TfrmSystem::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        QMetaObject::invokeMethod(this, &TfrmSystem::FormShow, Qt::QueuedConnection);
    }
}

void TfrmSystem::FormShow()
{
    if (frmStartLoad)
        frmStartLoad->close();
    UserLabel = "* [ " + UserGroup + " ] " + UserName + " *";
    m_panels[1]->setText(DatabaseModeText(DEFAULT_SERVER, DATABASE_SERVER));
    m_panels[2]->setText("[ " + UserGroup + " ] " + UserName);
    m_panels[3]->setText(LICENSEE_NAME);
    m_panels[4]->setText(StoreStatusText(DEFAULT_STORE));
    CheckDefaultStore(DEFAULT_STORE);
    TryWriteActivityLog("#1  ", UserCode, windowTitle(), "Activate", AppPath, "");
}

void TfrmSystem::Timer1Timer()
{
    const QDateTime now = Now();
    const int load = os::memoryLoadPercent();
    if (QProgressBar *gauge = findChild<QProgressBar *>("MemoryGauge"))
        gauge->setValue(load);
    m_panels[0]->setText(now.toString("dd/MM/yyyy") + " " + now.time().toString("HH:mm:ss"));
    TimeNow = TimeNumber(now.time());
}

void TfrmSystem::terminate()
{
    m_terminating = true;
    close();
}

bool TfrmSystem::FormClose()
{
    if (!ui::confirm("Are You Sure To Exit ?"))
        return false;
    try {
        ini::IniFile setup(SetupIni());
        setup.writeBool("dxMainMenu", "bgStoreSetup", dxMainMenuGroups.bgStoreSetup);
        setup.writeBool("dxMainMenu", "bgSecuritySetup", dxMainMenuGroups.bgSecuritySetup);
        setup.writeBool("dxMainMenu", "bgPOSSetup", dxMainMenuGroups.bgPOSSetup);
        setup.writeBool("dxMainMenu", "bgStockSetup", dxMainMenuGroups.bgStockSetup);
        setup.writeBool("dxMainMenu", "bgStockAREntry", dxMainMenuGroups.bgStockAREntry);
        setup.writeBool("dxMainMenu", "bgStockAPEntry", dxMainMenuGroups.bgStockAPEntry);
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromUtf8(e.what()));
    }
    ImportRows.clear();
    TryWriteActivityLog("#1  ", UserCode, windowTitle(), "Close", AppPath, "");
    TryWriteActivityLog("#0  ", UserCode, windowTitle(), "", AppPath, "");
    m_mdi->closeAll();
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
    return true;
}

void TfrmSystem::closeEvent(QCloseEvent *event)
{
    if (m_terminating) {
        Timer1.stop();
        event->accept();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    Timer1.stop();
    event->accept();
}
