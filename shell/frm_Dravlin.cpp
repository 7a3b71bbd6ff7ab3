/*
 * Runs the main window from start to exit. FormCreate loads the settings and opens the databases;
 * the first show then queues FormShow, which logs a user in and applies the rights. Navigation
 * items and most menu entries end in RunCommand, which asks PassGate and then starts a program or
 * opens a window through openFeature. Opened windows are remembered in m_instances under their
 * command's variable, for reuse, marking and closing. FormClose asks every open window before it
 * releases the shared data module, so that module outlives the windows that read through it.
 */
#include "frm_Dravlin.h"
#include "platform/numbers/Numbers.h"

#include "Aliases.h"
#include "Clock.h"
#include "DatabaseSetup.h"
#include "FeatureRegistry.h"
#include "MainLook.h"
#include "NavBar.h"
#include "Settings.h"
#include "SiblingPrograms.h"
#include "WindowCloseRefusal.h"
#include "CommandRights.h"
#include "StartWait.h"
#include "dm_MMGroupAccess.h"
#include "frm_Term.h"
#include "uni_Common.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FbClient.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Memory.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/RunGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QDebug>
#include <QScreen>
#include <QStyle>
#include <QScopeGuard>
#include <QTime>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSystem *frmSystem = nullptr;
TfrmStartLoad *frmStartLoad = nullptr;
QStringList ImportRows;
QStringList ClipPluCode, ClipDescription, ClipLinkCode, ClipPluLinkId;
QList<double> ClipQty, ClipCost;
int ClipCount = 0;
// All three are compared with each other in PassGate, so the user's limits have to be in the form
// TimeNumber produces.
double TimeNow = 0, UserTimeFrom = 0, UserTimeTo = 0;

namespace {
// The "Form Opened" box is coloured blue whenever its text changes.
const QString FormOpenedStyle = QStringLiteral("QComboBox { background-color: blue; color: white; }");
const QString LevelDenied =
    QStringLiteral("Access Denied !\r\nUser was not allow to entry this section (LEVEL).");
const QString TimeDenied =
    QStringLiteral("Access Denied !\r\nUser was not allow to entry this section (TIME).");
const QString FormOpenedQuestion =
    QStringLiteral("Form Opened !\r\nWould you like to close all form now ?");

// The refusal of a document whose master data is missing.
QString MasterDataDenied(MasterCheck check)
{
    // There is no default branch, so the None case falls out of the switch to the empty text;
    // PassGate asks for a text only when a check is set.
    switch (check) {
    case MasterCheck::Customers:
        return QStringLiteral("Access Document Denied !\r\nNo Customer Master Record.");
    case MasterCheck::Suppliers:
        return QStringLiteral("Access Document Denied !\r\nNo Supplier Master Record.");
    case MasterCheck::Stores:
        return QStringLiteral("Access Document Denied !\r\nAt Least 2 Stores Then Able To Access The Document.");
    case MasterCheck::None:
        break;
    }
    return QString();
}
} // namespace

double TimeNumber(const QTime &time)
{
    // Adding 10 to hour and minute keeps both parts at two digits: 00:00 gives 1010, 09:05 gives
    // 1915 and 23:59 gives 3369. The minute part stays at 69 or below, so the numbers rise through
    // the day and can be compared directly.
    return (time.hour() + 10) * 100 + (time.minute() + 10);
}

QString DatabaseModeText(const QString &defaultServer, const QString &databaseServer)
{
    // Any server text other than exactly "LOCAL" counts as remote, and any default server other
    // than "C" gives T-Mode. "LOCAL" with "C" reads "[ Local Server ] C-Mode GDB".
    const QString server = databaseServer == "LOCAL" ? "[ Local Server ]" : "[ Remote Server ]";
    const QString mode = defaultServer != "C" ? " T-Mode GDB" : " C-Mode GDB";
    return server + mode;
}

QString StoreStatusText(const QString &store)
{
    return "[ Store ][ " + store + " ]";
}

QString MemoryGaugeColor(int load)
{
    // The limit itself is already red: 79 gives navy, 80 gives red. A negative load is navy too.
    return load >= 80 ? "red" : "navy";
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
    // The global is cleared only if it still points to this window, so destroying an older one
    // does not lose a newer one.
    if (frmStartLoad == this)
        frmStartLoad = nullptr;
}

void TfrmStartLoad::setStatus(const QString &text)
{
    // Carriage returns become blanks to keep the text on one line.
    StaticText1->setText(QString(text).replace('\r', ' ').trimmed());
    // Painted at once: during the start the event loop may not run for a while, and a queued
    // update would not show until it does.
    repaint();
}

// ---- main window: building ---------------------------------------------------------

TfrmSystem::TfrmSystem()
{
    // The global is set before anything is built, so code called during building can already reach
    // the window.
    frmSystem = this;
    EndSession();   // nobody is logged in to a new main window
    setObjectName("frmSystem");
    setWindowIcon(ProgramLogo(64, Title, true));
    buildWindow();
    placeOnScreen();
}

void TfrmSystem::placeOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        // Without a screen there is nothing to fit into, so a fixed size is used and the position
        // is left alone.
        resize(1022, 720);
        return;
    }
    // The frame is not known before the window is first shown: a title bar
    // and thin borders are assumed, so that the whole window fits.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // With a title bar of 20 the top margin is 28, since 24 is the least assumed; the client area
    // then becomes 8 narrower and 32 lower than the place found for the whole window.
    const QMargins frame(4, qMax(24, title) + 4, 4, 4);
    const QRect place = MainWindowFrame(screen->availableGeometry(), frame);
    resize(place.size().shrunkBy(frame));
    move(place.topLeft());
}

TfrmSystem::~TfrmSystem()
{
    // Windows still open (the program ended on a signal, a test ends) close
    // while the main window's lists they report to still exist.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Left to the base class, the child widgets would be destroyed after this class's own members,
    // and windows closing then would reach for m_instances when it is gone.
    delete takeCentralWidget();
    // Another main window may have taken over the global; then its session must not be ended by
    // this one's destruction.
    if (frmSystem == this) {
        frmSystem = nullptr;
        EndSession();
    }
}

// The order of the steps matters: the MDI host needs the panel it works in, the expanded states
// need the navigation groups, and buildMenus hands its finished menu bar to the host.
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
    buildTiles(central);
    layout->addWidget(m_iconPanel);

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    m_nav = new TNavBar(splitter);
    m_area = new TBackgroundPanel(splitter);
    m_area->setLogo(ProgramLogo(300, Title));
    splitter->addWidget(m_nav);
    splitter->addWidget(m_area);
    splitter->setStretchFactor(1, 1);
    splitter->setHandleWidth(3);
    splitter->setStyleSheet("QSplitter::handle { background: #000050; }");
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    m_mdi = new ui::MdiHost(m_area, this);
    connect(m_mdi, &ui::MdiHost::activeChildChanged, this, &TfrmSystem::markActiveItem);

    buildNavigation();
    applyExpandedStates();
    buildMenus();

    // The tool bar with the "Form Opened" list and the memory gauge is never shown.
    auto *tools = new QToolBar(this);
    tools->setObjectName("ToolBarHidden");
    // Though hidden, this box is the store behind FormOpened(): AddFormOpened and RemoveFormOpened
    // keep its entries, and PassGate reads them to decide whether to ask about closing windows.
    wwDBComboBox1 = new QComboBox(tools);
    wwDBComboBox1->setObjectName("wwDBComboBox1");
    wwDBComboBox1->setToolTip("Form Opened");
    // Editable, so that setEditText can show a caption, or none, without changing the entries.
    wwDBComboBox1->setEditable(true);
    tools->addWidget(wwDBComboBox1);
    MemoryGauge = new QProgressBar(tools);
    MemoryGauge->setObjectName("MemoryGauge");
    MemoryGauge->setRange(0, 100);
    tools->addWidget(MemoryGauge);
    addToolBar(tools);
    tools->hide();

    QStatusBar *status = statusBar();
    status->setObjectName("stbMainMenu");
    // panels apart from each other, each sunk in its own frame
    status->setStyleSheet("QStatusBar::item { border: none; }");
    // Other methods address the panels by position: 0 date and time, 1 database mode, 2 user, 3
    // licensee, 4 store. A new panel in the middle would shift them.
    for (int width : {132, 152, 196, 272, 50}) {
        auto *panel = new QLabel(status);
        panel->setObjectName(QString("stbPanel%1").arg(m_panels.size()));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        panel->setMinimumWidth(width);
        m_panels << panel;
        // The panel of width 272 is the one that takes the spare room; the others keep to what
        // they need.
        status->addWidget(panel, width == 272 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    // The interval is only set here; FormCreate starts the timer once the settings are loaded.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfrmSystem::Timer1Timer);
}

void TfrmSystem::buildTiles(QWidget *parent)
{
    m_iconPanel = new QFrame(parent);
    m_iconPanel->setObjectName("Panel1");
    m_iconPanel->setFixedHeight(86);
    // The captions stay white on every state of a tile: hovered, pressed,
    // clicked.
    m_iconPanel->setStyleSheet(
        "#Panel1 { background: black; }"
        " QToolButton { color: white; background: transparent; border: 1px solid transparent;"
        " border-radius: 4px; padding: 1px; }"
        " QToolButton:hover { background: #23305e; border-color: #5a78c8; }"
        " QToolButton:pressed { background: #3451b2; border-color: #8aa4e8; }"
        " QCheckBox { color: white; }");
    auto *row = new QHBoxLayout(m_iconPanel);
    row->setContentsMargins(4, 2, 4, 2);
    // The names serve three purposes: object name, key in m_tiles and the value PanelStoreClick
    // compares with each group's tile, so they have to match the group definitions.
    const struct { const char *name, *caption; } tiles[] = {
        {"PanelStore", "Store"}, {"PanelSecurity", "Security"}, {"PanelStaff", "Staff"},
        {"PanelPOS", "POS"}, {"PanelMaintenance", "Maintenance"},
        {"PanelDistribution", "Distribution"}, {"PanelInventory", "Inventory"},
        {"PanelStockReport", "Stock Report"}, {"PanelSalesReport", "Sales Report"},
        {"PanelViewAll", "View All"},
    };
    for (const auto &t : tiles) {
        auto *button = new QToolButton(m_iconPanel);
        button->setObjectName(t.name);
        button->setText(ButtonText(t.caption));
        button->setToolTip(t.caption);
        button->setIcon(ui::iconAtSize(TileIcon(t.name), 32));
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        // Without focus a click on a tile leaves the keyboard in the window the user is working
        // in.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // 75 x 57, wider where the caption needs it: no caption is cut
        const int captionWidth = button->fontMetrics().horizontalAdvance(t.caption) + 12;
        // A caption 80 pixels wide gives 92 with the margin of 12, so the tile grows past 75; one
        // of 50 gives 62 and stays at 75.
        button->setFixedSize(qMax(75, captionWidth), 57);
        row->addWidget(button);
        m_tiles.insert(t.name, button);
        // The handler keeps its own copy of the name, because the loop variable refers to a local
        // array that is gone when the tile is clicked.
        const QString name = t.name;
        connect(button, &QToolButton::clicked, this, [this, name] { PanelStoreClick(name); });
    }
    row->addStretch(1);
    CheckBoxHideIcon = new QCheckBox("Hide Icon", m_iconPanel);
    CheckBoxHideIcon->setObjectName("CheckBoxHideIcon");
    CheckBoxHideMenu = new QCheckBox("Hide Menu", m_iconPanel);
    CheckBoxHideMenu->setObjectName("CheckBoxHideMenu");
    row->addWidget(CheckBoxHideIcon);
    row->addWidget(CheckBoxHideMenu);
    // Both boxes share one handler, which reads the state of both and so does not need to know
    // which was clicked.
    connect(CheckBoxHideIcon, &QCheckBox::clicked, this, &TfrmSystem::CheckBoxHideMenuClick);
    connect(CheckBoxHideMenu, &QCheckBox::clicked, this, &TfrmSystem::CheckBoxHideMenuClick);
}

void TfrmSystem::buildNavigation()
{
    // Groups come first, since each item is added to a group looked up by name.
    for (const NavGroupDef &g : NavGroups())
        m_nav->addGroup(g.name, g.caption);
    // A command with an empty group name has no navigation item; it can still be run from a menu
    // or a tile.
    for (const FeatureCommand &c : FeatureCommands())
        if (*c.group)
            m_nav->group(c.group)->addItem(c.item, c.caption, ui::iconAtSize(NavItemIcon(c.item), 20));
    m_nav->fitToItems();
    // The handler name is made from the item name: a click on "biUser" runs "biUserClick".
    // RunCommand does nothing for a name that has no command.
    connect(m_nav, &TNavBar::itemClicked, this,
            [this](const QString &item) { RunCommand(item + "Click"); });
}

void TfrmSystem::applyExpandedStates()
{
    // The expanded states kept from the last run; Staff Management starts expanded.
    m_nav->group("bgStaffManagement")->setExpanded(true);
    // This method runs twice, once while the window is built and again from FormCreate, when the
    // loaded settings have filled these values.
    m_nav->group("bgStoreSetup")->setExpanded(dxMainMenuGroups.bgStoreSetup);
    m_nav->group("bgSecuritySetup")->setExpanded(dxMainMenuGroups.bgSecuritySetup);
    m_nav->group("bgPOSSetup")->setExpanded(dxMainMenuGroups.bgPOSSetup);
    m_nav->group("bgStockSetup")->setExpanded(dxMainMenuGroups.bgStockSetup);
    m_nav->group("bgStockAREntry")->setExpanded(dxMainMenuGroups.bgStockAREntry);
    m_nav->group("bgStockAPEntry")->setExpanded(dxMainMenuGroups.bgStockAPEntry);
}

void TfrmSystem::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu1");
    // Each entry is registered under its name in m_actions, where the rights, the group switches
    // and the link set-up find it. Names have to be unique: a second one would replace the first
    // in the map.
    const auto add = [this](QMenu *menu, const QString &name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        m_actions.insert(name, a);
        return a;
    };
    // The entry's name plus "Click" is the handler name, the same rule as for navigation items, so
    // one command can be reached both ways.
    const auto command = [this, add](QMenu *menu, const QString &name, const QString &caption) {
        QAction *a = add(menu, name, caption);
        connect(a, &QAction::triggered, this, [this, name] { RunCommand(name + "Click"); });
        return a;
    };
    const auto groupSwitch = [this, add](QMenu *menu, const QString &name, const QString &caption) {
        QAction *a = add(menu, name, caption);
        a->setCheckable(true);
        a->setChecked(true);
        // The triggered signal comes from a user's choice, not from setChecked. Setting the check
        // mark while loading Register.ini therefore does not write the file again.
        connect(a, &QAction::triggered, this, [this, name] { GroupSwitchClick(name); });
    };

    QMenu *file = bar->addMenu("&File");
    QMenu *maintenance = file->addMenu("Maintenence");
    groupSwitch(maintenance, "StoreSetup1", "Store Setup");
    groupSwitch(maintenance, "SecuritySetup1", "Security Setup");
    groupSwitch(maintenance, "POSSetup1", "POS Setup");
    groupSwitch(maintenance, "StockSetup1", "Stock Maintenance");
    QMenu *inventory = file->addMenu("Stock Inventory");
    groupSwitch(inventory, "StockAREntry1", "Stock Distribution");
    groupSwitch(inventory, "StockAPEntry1", "Stock Inventory");
    command(file, "Reporting1", "Dravlin Reporting");
    file->addSeparator();
    QMenu *links = file->addMenu("Applications Link");
    // The sibling programs' entries stay disabled until their programs are found.
    const auto link = [this, add](QMenu *menu, const QString &name, const QString &caption) {
        // SetupApplicationLinks enables the entry later, after the login, if the sibling program
        // is available.
        QAction *a = add(menu, name, caption);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, name] { miBarcodeClick(name); });
    };
    link(links, "miBarcode", "Barcode Module");
    link(links, "miScaleBridge", "Scale Bridge");
    links->addSeparator();
    link(links, "miPolling", "Polling Module");
    links->addSeparator();
    link(links, "miBackup", "Backup System");
    link(links, "miHouseKeeper", "House Keeper");
    command(links, "PromotionModule1", "Promotion Module");
    command(links, "BonusLinkModule", "BonusLink Module");
    command(links, "ApiIntegrationPull1", "Api-Integration - Pull");
    command(file, "EpayGateway1", "Epay Gateway");
    file->addSeparator();
    connect(add(file, "LogOnAsDifferentUser1", "&Switch User"), &QAction::triggered, this,
            &TfrmSystem::LogOnAsDifferentUser1Click);
    connect(add(file, "ChangePassword1", "&Change Password"), &QAction::triggered, this,
            &TfrmSystem::ChangePassword1Click);
    file->addSeparator();
    connect(add(file, "mmiExit", "Exit"), &QAction::triggered, this, &TfrmSystem::mmiExitClick);

    QMenu *tools = bar->addMenu("Inventory &Tools");
    command(tools, "Salesupdate1", "&Sales Update");
    tools->addSeparator();
    command(tools, "StockTakeClosing1", "Stock Take Closing");
    tools->addSeparator();
    command(tools, "MonthEnd1", "&Month End Processing");
    command(tools, "YearEnd1", "&Year End Processing");
    // kept hidden: nothing in the program shows it
    command(tools, "StoreOrderTools1", "Store &Order Tools")->setVisible(false);

    QMenu *preference = bar->addMenu("&Preference");
    command(preference, "ConfigureTools1", "&System Setup");
    command(preference, "InventoryTools1", "St&ock Setup");
    preference->addSeparator();
    command(preference, "TaxSystem1", "&Tax System");
    command(preference, "AccountCode1", "Account Code");
    preference->addSeparator();
    m_databaseServer = preference->addMenu("Database Server");
    m_databaseServer->setObjectName("DatabaseServer1");
    // The alias is used as the object name as well, so fillDatabaseServerMenu can work out the
    // caption from it later. These entries show information; no handler is connected to them.
    for (const char *alias : {"POSAPP", "POSSTK", "POSHIS", "POSSYS"})
        add(m_databaseServer, alias, alias);
    command(preference, "DatabaseTool1", "Database Tool");

    QMenu *windows = bar->addMenu("&Windows");
    windows->setObjectName("Windows1");
    connect(add(windows, "CloseAllForm1", "&Close All Windows"), &QAction::triggered, this,
            &TfrmSystem::CloseAllForm1Click);
    windows->addSeparator();
    connect(add(windows, "Cascade1", "C&ascade"), &QAction::triggered, this,
            &TfrmSystem::Cascade1Click);
    connect(add(windows, "Tile1", "&Vertical Tile"), &QAction::triggered, this,
            &TfrmSystem::Tile1Click);
    connect(add(windows, "Horizontal1", "&Horizontal Tile"), &QAction::triggered, this,
            &TfrmSystem::Horizontal1Click);

    // This entry sits directly on the bar, so it is registered by hand: the helper above adds to a
    // menu.
    QAction *exit = bar->addAction("Exit");
    exit->setObjectName("Exit2");
    m_actions.insert("Exit2", exit);
    connect(exit, &QAction::triggered, this, &TfrmSystem::Exit2Click);

    // Master-file windows put their own menus in front of the Windows menu.
    m_mdi->setMenuBar(bar, windows);
}

QAction *TfrmSystem::action(const QString &name) const
{
    // An unknown name gives a null pointer, which callers have to expect.
    return m_actions.value(name);
}

QToolButton *TfrmSystem::tile(const QString &name) const
{
    return m_tiles.value(name);
}

// ---- start-up ----------------------------------------------------------------------

bool TfrmSystem::FormCreate(const QString &appPathIn)
{
    // Every list starts with one blank entry, so index 0 exists even before anything has been put
    // in.
    ClipPluCode = ClipDescription = ClipLinkCode = ClipPluLinkId = QStringList{QString()};
    ClipQty = ClipCost = QList<double>{0.0};
    ImportRows.clear();
    const QString appPath =
        appPathIn.isEmpty() ? QCoreApplication::applicationDirPath() : appPathIn;
    setWindowTitle(Title + " " + Version);

    // Comes before the setting globals are used for the logins, timeouts, caption and paths below.
    // A failure ends the start before any database is touched.
    if (!LoadSettings(appPath))
        return false;
    db::setAdminLogin({"SYSDBA", DATABASE_PASSWORD});
    db::setSecondLogin({"DEDYGP", DATABASE_PASSWORD_2});
    db::setLockTimeout(LOCK_TIMEOUT);
    // how long a call to a server waits for its answer before the network
    // is looked at (Register.ini [DATABASE] NETWORK_WAIT, seconds; 0 never)
    db::fb::setNetworkWait(
        ini::IniFile(appPath + "/Register.ini").readInteger("DATABASE", "NETWORK_WAIT", 60, 0, 3600));
    // A copy of the program hung on this machine holds the engine: the start
    // waits for it once, never once per database.
    db::fb::beginStart(START_WAIT);
    // The guard runs endStart on each way out of this method, the early returns included, so the
    // limited waiting does not stay in force after the start.
    const auto started = qScopeGuard([] { db::fb::endStart(); });
    qInfo().noquote() << QTime::currentTime().toString("HH:mm:ss")
                      << QString("The start waits at most %1 seconds for the databases (Register.ini [DATABASE] "
                                 "START_WAIT).")
                             .arg(START_WAIT);
    m_databaseDesc->setText(DATABASE_DESC);
    m_databaseDesc->setVisible(DatabaseDescVisible);
    applyExpandedStates();   // the states kept from the last run are known only now

    // Aliases are registered before the data module connects, because it connects by alias.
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
    // The licensee's picture goes first, then the one delivered with the program; with neither, an
    // empty pixmap leaves the panel without a picture.
    if (QFileInfo::exists(LICENSEE_PICTURE))
        picture = LICENSEE_PICTURE;
    else if (QFileInfo::exists(AppPath + "/Picture/System32/KivoPos.Bmp"))
        picture = AppPath + "/Picture/System32/KivoPos.Bmp";
    m_area->setPicture(picture.isEmpty() ? QPixmap() : QPixmap(picture));

    resolveLimboTransactions();

    Timer1.start();
    try {
        // If the constructor throws, the assignment does not happen and the global stays null, so
        // the Shared...Connection functions keep throwing a clear error.
        dmMMGroupAccess = new TdmMMGroupAccess(AppPath);
    } catch (const db::DbError &e) {
        ui::showError("Database Connection Failed !\r\n" + e.text());
        return false;
    }
    fillDatabaseServerMenu();
    // Called directly so that TimeNow holds the real time at once. Until the first tick it would
    // be 0, which lies below any number TimeNumber can give.
    Timer1Timer();
    return true;
}

// A posting interrupted between the two phases of its commit left its
// transaction prepared in the databases it wrote; it is completed before
// anything reads them.
void TfrmSystem::resolveLimboTransactions()
{
    QStringList connectTexts;
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        // An alias without a server text is left out, as there is nothing to connect to.
        const QString text = db::AliasTable::instance().serverName(d.alias);
        if (!text.isEmpty())
            connectTexts << text;
    }
    for (const QString &line : db::resolveLimbo(connectTexts))
        qInfo().noquote() << QTime::currentTime().toString("HH:mm:ss") << line;
}

void TfrmSystem::fillDatabaseServerMenu()
{
    // The caption is derived from the object name, which stays the plain alias, so filling the
    // menu again gives a proper result.
    for (QAction *item : m_databaseServer->actions())
        item->setText(AliasMenuCaption(item->objectName()));
}

void TfrmSystem::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window can be shown again later, for example after being hidden; the flag keeps the login
    // to the first time.
    if (!m_shown) {
        m_shown = true;
        // Queued, so the show event is finished and the window can appear before FormShow opens
        // its modal dialogs. Running them here would block inside the event.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!FormShow())
                    terminate();
            },
            Qt::QueuedConnection);
    }
}

// Returns false when nobody logged in, and the caller then ends the program without asking. With a
// user code already set, the terms, the login and the rights are skipped.
bool TfrmSystem::FormShow()
{
    if (frmStartLoad)
        frmStartLoad->close();
    if (UserCode.isEmpty()) {
        if (TermsNeedShowing()) {
            TfrmTerm terms;
            terms.exec();
        }
        RunLogin();
        ShowUser();
        // The user code decides, not the result of RunLogin, because the rest of the program takes
        // an empty code to mean that nobody is logged in.
        if (UserCode.isEmpty())
            return false;
        ApplyAccessRights();
        ShowStatus();
    }
    // The result is not used: a missing default store is reported, but the user can go on, for
    // instance to define it.
    CheckDefaultStore(DEFAULT_STORE);
    // Comes after the rights, so the switches kept in Register.ini have the last word on which
    // groups are visible at the start.
    SetupApplicationLinks();
    TryWriteActivityLog("#1  ", UserCode, windowTitle(), "Activate", AppPath, "");
    return true;
}

bool TfrmSystem::RunLogin()
{
    if (m_terminating)
        return false;   // ending on a signal: nobody logs in any more
    QWidget *window = CreateFeature("TdlgPassword");
    auto *dialog = qobject_cast<QDialog *>(window);
    // Covers both no window at all and a window that is not a dialog; deleting a null pointer does
    // nothing.
    if (!dialog) {
        delete window;
        return false;
    }
    const bool ok = dialog->exec() == QDialog::Accepted;
    delete dialog;
    // Acceptance alone is not enough: the login counts only if the user code has been filled as
    // well.
    return ok && !UserCode.isEmpty();
}

void TfrmSystem::ShowUser()
{
    // Called after failed or cancelled attempts too, so the panel always repeats what the globals
    // hold at that moment.
    m_panels[2]->setText("[ " + UserGroup + " ] " + UserName);
    UserLabel = "* [ " + UserGroup + " ] " + UserName + " *";
}

void TfrmSystem::ShowStatus()
{
    m_panels[3]->setText(LICENSEE_NAME);
    m_panels[4]->setText(StoreStatusText(DEFAULT_STORE));
    m_panels[1]->setText(DatabaseModeText(DEFAULT_SERVER, DATABASE_SERVER));
}

void TfrmSystem::SetupApplicationLinks()
{
    // The groups' visibility switches, kept per machine in Register.ini.
    const ini::IniFile registerIni(RegisterIni());
    for (const NavGroupDef &g : NavGroups()) {
        // A group without a switch has no entry in Register.ini, and its visibility is left as it
        // is.
        if (!*g.switchAction)
            continue;
        // A missing key means visible, so a new group appears on machines whose file does not know
        // it yet.
        const bool visible = registerIni.readBool("NAV_BAR", g.name, true);
        m_actions.value(g.switchAction)->setChecked(visible);
        m_nav->group(g.name)->setVisible(visible);
    }
    // The Applications Link entries, offered when their programs are there.
    for (const SiblingLink &link : SiblingLinks()) {
        if (QAction *entry = m_actions.value(link.action))
            entry->setEnabled(SiblingLinkEnabled(link, AppPath, RegisterIni()));
    }
}

// ---- rights ----------------------------------------------------------------------------

void TfrmSystem::ApplyAccessRights()
{
    // This also runs after a switch of user. Items hidden for the previous user are shown again
    // first; otherwise the new user would inherit those refusals.
    for (const FeatureCommand &c : FeatureCommands())
        if (*c.group)
            m_nav->item(c.item)->setVisible(true);
    m_nav->item("biGroupAccess")->setVisible(false);
    m_actions.value("StockTakeClosing1")->setEnabled(true);

    // The rights were read once by the login, into the session.
    const TSession &session = CurrentSession();
    for (const HiddenItem &h : HiddenItems()) {
        if (session.HasAccess(h.code))
            continue;
        // The same list names menu entries and navigation items. The menu is searched first: an
        // entry found there is disabled and stays in view, while a navigation item is hidden.
        if (QAction *a = m_actions.value(h.item))
            a->setEnabled(false);
        else if (QToolButton *item = m_nav->item(h.item))
            item->setVisible(false);
    }

    // Comes after the hiding above and overrides it for the groups and the two user items. Of the
    // groups only bgSecuritySetup is left expanded, and biGroupAccess stays hidden here as well.
    if (session.IsAdministrator()) {
        for (TNavGroup *g : m_nav->groups()) {
            g->setVisible(true);
            g->setExpanded(g->objectName() == "bgSecuritySetup");
        }
        m_nav->item("biUserGroup")->setVisible(true);
        m_nav->item("biUser")->setVisible(true);
        m_nav->item("biGroupAccess")->setVisible(false);
    }
}

// ---- feature commands ------------------------------------------------------------------

bool TfrmSystem::PassGate(const FeatureCommand &command)
{
    // The checks run from the command's right through the hidden item's right, the time and the
    // master data to the open windows. The question about closing windows comes last, so nobody
    // closes their work for a command that would then be refused. NoRights skips the first check
    // but not that of the hidden item.
    const AdminRule rule = (command.flags & AdminPasses) ? AdminRule::AdminPasses : AdminRule::RightsOnly;
    if (!(command.flags & NoRights)) {
        if (!CurrentSession().HasAccess(command.code, rule)) {
            if (!(command.flags & SilentRefusal))
                ui::showInfo(LevelDenied);
            return false;
        }
    }
    // the right that hides the command's item is the command's too: a tile,
    // a menu entry or a shortcut beside the hidden item is refused the same
    for (const HiddenItem &h : HiddenItems())
        if (qstrcmp(h.item, command.item) == 0 && !CurrentSession().HasAccess(h.code, rule)) {
            if (!(command.flags & SilentRefusal))
                ui::showInfo(LevelDenied);
            return false;
        }
    // Both limits are allowed. With 1915 to 2810, that is 09:05 to 18:00, a command at 18:00
    // passes and one at 18:01, number 2811, is refused. SilentRefusal has no effect on this
    // message.
    if (!(command.flags & NoTime) && (TimeNow < UserTimeFrom || TimeNow > UserTimeTo)) {
        ui::showInfo(TimeDenied);
        return false;
    }
    if (command.check != MasterCheck::None) {
        int rows = 0;
        try {
            rows = dmMMGroupAccess->MasterRows(command.check);
        } catch (const db::DbError &e) {
            ui::showError(e.text());
            // A failed count refuses the command; it is not taken for an empty table, which would
            // give the wrong message.
            return false;
        }
        // A single store is not enough for a document between stores, while one customer or
        // supplier is. MasterRows counts up to two, which is just enough for this comparison.
        if (rows < (command.check == MasterCheck::Stores ? 2 : 1)) {
            ui::showError(MasterDataDenied(command.check));
            return false;
        }
    }
    if (command.flags & CloseAllPrompt) {
        // Taken as a copy before anything closes, so the list in the question is the one the user
        // is asked about.
        const QStringList open = FormOpened();
        if (!open.isEmpty()) {
            QString question = FormOpenedQuestion;
            if (command.flags & CloseAllWithList) {
                question += "\r";
                for (const QString &entry : open)
                    question += "\r" + entry;
            }
            if (!ui::confirm(question))
                return false;
            // a window that stays open (it asked and was kept, or a run is
            // under way in it) keeps the command from opening
            if (!CloseAllForm1Click())
                return false;
        }
    }
    return true;
}

QWidget *TfrmSystem::RunCommand(const QString &handler)
{
    // The single way in for menu entries, navigation items and the stock report tile. The result
    // is the window left open; null stands for a refusal, a started program or a modal window that
    // has already closed.
    const FeatureCommand *command = FindFeatureCommand(handler);
    if (!command || command->kind == OpenKind::Nothing || m_terminating)
        return nullptr;
    // Nobody is logged in after a cancelled switch of user: log in first.
    if (UserCode.isEmpty()) {
        // A login made here continues with the command the user chose, after its rights have been
        // applied; PassGate then judges the new user.
        if (!RunLogin())
            return nullptr;
        ShowUser();
        ApplyAccessRights();
    }
    if (!PassGate(*command))
        return nullptr;
    if (command->kind == OpenKind::Program) {
        // For this kind the class name field holds the name of a program, not of a window.
        StartProgram(command->className);
        return nullptr;
    }
    return openFeature(*command);
}

void TfrmSystem::StartProgram(const QString &program)
{
    // A name not listed here starts nothing. The reporting program also needs a valid default
    // store, and CheckDefaultStore tells the user if there is none.
    if (program == "ReportProgram") {
        if (CheckDefaultStore(DEFAULT_STORE))
            StartReportProgram(UserCode, UserTimeFrom, UserTimeTo);
    } else if (program == "InternalBilling") {
        StartInternalBilling(AppPath, UserCode);
    } else if (program == "EpayProgram") {
        StartEpayProgram(UserCode, DEFAULT_STORE, Now().date());
    }
}

void TfrmSystem::miBarcodeClick(const QString &entry)
{
    const SiblingLink *link = FindSiblingLink(entry);
    if (!link)
        return;
    // The method returns here whatever the answer is, because windows may still refuse to close.
    if (link->fileName == HouseKeeperName && OtherOpenForms() > 0) {
        // The house keeper works on files the open windows hold: it starts
        // only when chosen again with the main window alone.
        if (ui::confirm(FormOpenedQuestion))
            CloseAllForm1Click();
        return;
    }
    StartSiblingLink(*link, AppPath);
}

int TfrmSystem::OtherOpenForms() const
{
    // Child windows inside the MDI area are not top-level widgets, so they are counted separately
    // from those in the loop.
    int count = int(m_mdi->children().size());
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isWindow())
            continue;
        // Tool tips, popups and splash screens are top-level widgets too, but of other types, and
        // do not count as open windows.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            ++count;
    }
    return count;
}

QWidget *TfrmSystem::instance(const QString &variable) const
{
    // Gives null both for a variable never used and for one whose window has been deleted, so
    // callers need just one test.
    return m_instances.value(variable).data();
}

QWidget *TfrmSystem::openFeature(const FeatureCommand &command)
{
    const QString variable = command.variable;
    QWidget *existing = instance(variable);
    // A request that arrives while the dialog is still running is dropped; no second one is
    // stacked on it.
    if (command.kind == OpenKind::ModalOnce && existing)
        return nullptr;
    // A window of kind Single is brought to the front again with whatever the user has in it. The
    // remaining kinds go on and create a new window each time.
    if (command.kind == OpenKind::Single && existing) {
        if (auto *child = qobject_cast<ui::MdiChildForm *>(existing))
            m_mdi->show(child);
        else {
            existing->show();
            existing->raise();
            existing->activateWindow();
        }
        return existing;
    }

    QWidget *window = CreateFeature(command.className);
    if (!window)
        return nullptr;
    // the window's commands need at least the right its command asked; a
    // command needing one of its own declares it on itself
    rights::Declare(window, {command.code});
    // Entered before exec, so a ModalOnce command chosen while its dialog is running finds it
    // above.
    m_instances.insert(variable, window);
    const bool modal = command.kind == OpenKind::Modal || command.kind == OpenKind::ModalOnce;
    if (modal) {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->exec();
        // The caller gets null for modal kinds, since the window no longer exists when exec has
        // returned.
        delete window;   // the instance variable empties itself
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (auto *child = qobject_cast<ui::MdiChildForm *>(window)) {
        child->setOnClosed([this, variable, child] {
            // The entry is removed only if it still belongs to this window. When a command has
            // opened A and then B under one variable, the entry is B's, and closing A must leave
            // it there.
            if (m_instances.value(variable) == child)
                m_instances.remove(variable);
        });
        m_mdi->show(child);
    } else {
        window->show();
    }
    return window;
}

// ---- navigation and tiles ----------------------------------------------------------

void TfrmSystem::GroupSwitchClick(const QString &switchAction)
{
    for (const NavGroupDef &g : NavGroups()) {
        if (switchAction != g.switchAction)
            continue;
        QAction *entry = m_actions.value(switchAction);
        m_nav->group(g.name)->setVisible(entry->isChecked());
        // The group has already changed on screen; if the file cannot be written, the user is
        // warned and the change holds for this run.
        try {
            ini::IniFile(RegisterIni()).writeBool("NAV_BAR", g.name, entry->isChecked());
        } catch (const std::exception &e) {
            ui::showWarning(QString::fromUtf8(e.what()));
        }
    }
}

void TfrmSystem::setGroupsVisible(bool visible)
{
    for (TNavGroup *g : m_nav->groups())
        g->setVisible(visible);
}

void TfrmSystem::PanelStoreClick(const QString &tileName)
{
    // Goes through RunCommand, so the tile is subject to the same gate as the menu entry
    // Reporting1.
    if (tileName == "PanelStockReport") {
        RunCommand("Reporting1Click");
        return;
    }
    if (tileName == "PanelSalesReport") {
        StartSalesReportProgram(UserCode);
        return;
    }
    // Everything is hidden first, then the groups of the chosen tile are shown, so the groups of
    // the previous tile disappear.
    setGroupsVisible(false);
    for (const NavGroupDef &g : NavGroups()) {
        if (tileName != "PanelViewAll" && tileName != g.tile)
            continue;
        // A tile does not bring back a group the user has switched off in the File menu, not even
        // View All. A group without a switch counts as switched on.
        const bool switchedOn = !*g.switchAction || m_actions.value(g.switchAction)->isChecked();
        m_nav->group(g.name)->setVisible(switchedOn);
    }
}

void TfrmSystem::CheckBoxHideMenuClick()
{
    m_nav->setVisible(!CheckBoxHideMenu->isChecked());
    const bool iconsShown = !CheckBoxHideIcon->isChecked();
    for (QToolButton *t : std::as_const(m_tiles))
        t->setVisible(iconsShown);
    // The strip shrinks to 33 and does not vanish: the check boxes stay reachable to bring the
    // tiles or the menu back.
    m_iconPanel->setFixedHeight(iconsShown ? 86 : 33);
}

// ---- windows ---------------------------------------------------------------------------

bool TfrmSystem::CloseAllForm1Click()
{
    // The result is true only if no window refused, and PassGate relies on that. MDI windows are
    // closed by the host; the loop below takes the rest and skips empty entries. Qt defers the
    // deletion of a window closed with WA_DeleteOnClose, so the entries stay valid during the
    // loop.
    bool allClosed = m_mdi->closeAll();
    // Ordinary windows opened by the commands close as well (they may refuse).
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it)
        if (it.value() && !qobject_cast<ui::MdiChildForm *>(it.value().data()) && !it.value()->close())
            allClosed = false;
    wwDBComboBox1->setEditText(QString());
    showFormOpenedBlue();
    return allClosed;
}

bool TfrmSystem::CloseEveryWindow()
{
    // The result can be ignored, as the count at the end finds any window that stayed open.
    CloseAllForm1Click();
    // and whatever else the windows opened beside themselves (a preview, a
    // window of a window's own): each asked, and may refuse
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            w->close();
    // A window that accepted the close is hidden at once, so it no longer counts even if its
    // deletion is still pending.
    return OtherOpenForms() == 0;
}

void TfrmSystem::showFormOpenedBlue()
{
    // The style is set again with each change of text, and the repaint makes it take effect
    // without waiting for the event loop.
    wwDBComboBox1->setStyleSheet(FormOpenedStyle);
    wwDBComboBox1->repaint();
}

void TfrmSystem::markActiveItem(ui::MdiChildForm *form)
{
    // the navigation item whose command opened the active window
    QString variable;
    for (auto it = m_instances.cbegin(); form && it != m_instances.cend(); ++it)
        if (it.value() == form) {
            // The map is searched from window to variable, and the variable then leads to the
            // command and its item.
            variable = it.key();
            break;
        }
    QString item;
    for (const FeatureCommand &c : FeatureCommands())
        if (!variable.isEmpty() && *c.group && variable == c.variable) {
            item = c.item;
            break;
        }
    // With no active window, or one opened by a command without a navigation item, the name passed
    // is empty.
    m_nav->setCurrentItem(item);
}

void TfrmSystem::Cascade1Click() { m_mdi->cascade(); }
void TfrmSystem::Tile1Click() { m_mdi->tile(Qt::Vertical); }
void TfrmSystem::Horizontal1Click() { m_mdi->tile(Qt::Horizontal); }

void TfrmSystem::AddFormOpened(const QString &caption)
{
    // A caption is listed once; adding it again changes nothing.
    if (wwDBComboBox1->findText(caption) < 0)
        wwDBComboBox1->addItem(caption);
}

void TfrmSystem::RemoveFormOpened(const QString &caption)
{
    const int index = wwDBComboBox1->findText(caption);
    // A caption that is not listed gives -1 and is ignored.
    if (index >= 0)
        wwDBComboBox1->removeItem(index);
}

void TfrmSystem::SetCurrentFormOpened(const QString &caption)
{
    // Changes the text shown and leaves the list of open forms alone.
    wwDBComboBox1->setEditText(caption);
    showFormOpenedBlue();
}

QStringList TfrmSystem::FormOpened() const
{
    QStringList list;
    for (int i = 0; i < wwDBComboBox1->count(); ++i)
        list << wwDBComboBox1->itemText(i);
    return list;
}

// ---- user commands -----------------------------------------------------------------------

void TfrmSystem::LogOnAsDifferentUser1Click()
{
    // a run under way in any window finishes first
    if (ui::RunGuard::refuseWhileAnyRuns() || RefuseWhileAWindowKeepsOpen())
        return;
    // If the user says No, the lines below are skipped and ShowUser just writes the unchanged name
    // again.
    if (ui::confirm("Are You Sure To Log Off ?")) {
        // Nothing of this user's work carries over to the next login: every
        // window closes first, and one that stays open (its user kept a
        // change, a run or a schedule of it is under way) keeps the user
        // logged in.
        if (!CloseEveryWindow()) {
            ShowUser();
            return;
        }
        // Logged before the code is cleared, since the entry has to name the user who leaves.
        TryWriteActivityLog("#1  ", UserCode, "Please type in your ID and password", "Logout",
                            AppPath, "");
        // Cleared before the dialog, because RunLogin and the test below take a filled code as
        // proof of a login; the old one would pass for a new one.
        UserCode.clear();
        if (RunLogin()) {
            ApplyAccessRights();
        } else if (UserCode.isEmpty()) {
            // Nobody is logged in now: the program closes unless the user says
            // No, and then everything stays as it is, the status panel too.
            close();
            // If the program stays open, the next command finds the empty code in RunCommand and
            // asks for a login first.
            return;
        }
    }
    ShowUser();
}

void TfrmSystem::ChangePassword1Click()
{
    if (!ui::confirm("Are You Sure To Change Password ?"))
        return;
    QWidget *window = CreateFeature("TdlgChangePassword");
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->exec();
    // Deleted whether or not it was a dialog that could be run; a null pointer does no harm.
    delete window;
    ShowUser();
}

void TfrmSystem::Timer1Timer()
{
    const QDateTime now = Now();
    const int load = os::memoryLoadPercent();
    // A negative load is shown as 0, because the gauge runs from 0 to 100.
    MemoryGauge->setValue(qMax(0, load));
    MemoryGauge->setStyleSheet("QProgressBar::chunk { background: " + MemoryGaugeColor(load) +
                               "; }");
    // Clears the last caption once no MDI window is left to report a new one.
    if (m_mdi->children().isEmpty())
        wwDBComboBox1->setEditText(QString());
    m_panels[0]->setText(now.toString("dd/MM/yyyy") + " " + now.time().toString("HH:mm:ss"));
    // Refreshed with each tick of a second, so the time limits in PassGate follow the clock while
    // the program stays open.
    TimeNow = TimeNumber(now.time());
}

// ---- shut-down ---------------------------------------------------------------------------

void TfrmSystem::EndOnSignal()
{
    // Set first: from here on closeEvent asks nothing, and RunCommand and RunLogin refuse to start
    // anything new.
    m_terminating = true;
    Timer1.stop();
    // Goes by the list of names, so it also reaches connections that other modules opened under
    // names of their own.
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    QCoreApplication::exit(0);
}

void TfrmSystem::terminate()
{
    // The flag makes closeEvent accept without FormClose and its questions, which is right when
    // nobody has logged in.
    m_terminating = true;
    close();
}

// Each question or window can stop the exit by returning false, and up to the last of them the
// data module is untouched. Settings, log entries and the release of the module follow once
// nothing can refuse any more.
bool TfrmSystem::FormClose()
{
    // a run under way in any window finishes first
    if (ui::RunGuard::refuseWhileAnyRuns() || RefuseWhileAWindowKeepsOpen())
        return false;
    if (!ui::confirm("Are You Sure To Exit ?"))
        return false;
    // a record still being typed in a window is saved, dropped or kept as
    // its window asks; kept, the program stays
    if (!m_mdi->settleUnsavedRecords())
        return false;
    // so does a window that refuses to close (a run or a schedule under way
    // in it): the program ends only with every window closed
    if (!CloseEveryWindow())
        return false;
    try {
        // Keeps which groups are expanded, for groups that have a switch. A failure to write is
        // shown as a warning and does not hold up the exit.
        ini::IniFile setup(SetupIni());
        for (const NavGroupDef &g : NavGroups())
            if (*g.switchAction)
                setup.writeBool("dxMainMenu", g.name, m_nav->group(g.name)->expanded());
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromUtf8(e.what()));
    }
    ImportRows.clear();
    TryWriteActivityLog("#1  ", UserCode, windowTitle(), "Close", AppPath, "");
    TryWriteActivityLog("#0  ", UserCode, windowTitle(), "", AppPath, "");
    // Every window is closed by now, so none should still be using the shared datasets. Deleting
    // the module also closes its four connections.
    delete dmMMGroupAccess;
    // With the pointer null, a late call to a Shared...Connection function throws an error and
    // does not reach into a deleted module.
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
        // The window stays and the timer goes on running, so the clock and the time limits remain
        // up to date.
        event->ignore();
        return;
    }
    Timer1.stop();
    event->accept();
}
