#include "tests/support/TermsShown.h"
#include "platform/db/Connection.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/MainLook.h"
#include "shell/NavBar.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QToolButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::TestEnv;

TEST(MainWindow, TimeNumbersAndStatusTexts)
{
    // Ten is added to the hours and to the minutes, and the two are written side by side: 8:30
    // gives 18 and 40, so 1840, and the seconds are dropped. The number thus has four digits even
    // at midnight, and later times give greater numbers, from 1010 to 3369.
    EXPECT_EQ(TimeNumber(QTime(0, 0)), 1010);
    EXPECT_EQ(TimeNumber(QTime(8, 30, 59)), 1840);
    EXPECT_EQ(TimeNumber(QTime(23, 59)), 3369);
    struct Case { const char *mode, *server, *text; };
    // Just "C" gives C-Mode and just "LOCAL" gives the local server. Anything else, small letters
    // and empty texts included, falls to T-Mode and the remote server.
    const Case cases[] = {
        {"C", "LOCAL", "[ Local Server ] C-Mode GDB"},
        {"C", "REMOTE", "[ Remote Server ] C-Mode GDB"},
        {"c", "LOCAL", "[ Local Server ] T-Mode GDB"},    // exact comparisons
        {"T", "local", "[ Remote Server ] T-Mode GDB"},
        {"", "", "[ Remote Server ] T-Mode GDB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatabaseModeText(c.mode, c.server), c.text) << c.mode << " " << c.server;
    // The store is set between two blanks, so a store of one blank shows as three.
    EXPECT_EQ(StoreStatusText(" "), "[ Store ][   ]");
}

namespace {
// Just the path of POSSYS is a parameter, so that a test can point it at a missing or damaged file
// while the other databases stay good.
QString registerIni(TestEnv &env, const QString &sysFile)
{
    return "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n"
           "POSSYS_SERVER=" + sysFile + "\r\nPOSSYS_FILE=" + sysFile + "\r\n"
           "POSAPP_SERVER=" + env.dbFile("POSAPP") + "\r\nPOSAPP_FILE=" + env.dbFile("POSAPP") + "\r\n"
           "POSSTK_SERVER=" + env.dbFile("POSSTK") + "\r\nPOSSTK_FILE=" + env.dbFile("POSSTK") + "\r\n"
           "POSHIS_SERVER=" + env.dbFile("POSHIS") + "\r\nPOSHIS_FILE=" + env.dbFile("POSHIS") + "\r\n"
           "POSTMP_FILE=" + env.dbFile("POSTMP") + "\r\n"
           "POSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n";
}
} // namespace

TEST(MainWindow, CreationOpensTheDatabasesOfRegisterIni)
{
    TestEnv env;
    // The alias table is one for the whole process; aliases of an earlier test would still name
    // the files of its environment.
    db::AliasTable::instance().clear();
    env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")));
    TfrmSystem window;
    ASSERT_TRUE(window.FormCreate(env.appPath())) << env.dialogs().last().toStdString();
    ASSERT_NE(dmMMGroupAccess, nullptr);
    const QList<QAction *> items = window.databaseServerMenu()->actions();
    // Four entries, one for each database registerIni() gives a POS..._SERVER path. POSTMP has a
    // file path alone and is not among them.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), env.dbFile("POSAPP"));
    EXPECT_EQ(items[3]->text(), env.dbFile("POSSYS"));
    EXPECT_EQ(window.windowTitle(), window.Title + " 10.44.21.3");
    // The window is not closed through its exit question here, so the access module is freed by
    // hand. The pointer must be set to null as well, because other tests compare it with null.
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
}

TEST(MainWindow, BadDatabasesEndStartUpWithAClearMessage)
{
    struct Case { const char *what; QString expectStart; };
    const Case cases[] = {
        {"missing", "Cannot Locate Firebird Data File : System FDB\r\n"},
        {"garbage", "Database Connection Failed !\r\n"},
    };
    for (const Case &c : cases) {
        TestEnv env;
        db::AliasTable::instance().clear();
        // For "missing" nothing is created at this path. For "garbage" the file exists, so
        // start-up gets past the search for it and fails at the connection, with the other
        // message.
        QString sysFile = env.path("data/SYS.FDB");
        if (QString(c.what) == "garbage") {
            QFile f(sysFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(16384, 'x'));
        }
        env.writeFile("Register.ini", registerIni(env, sysFile));
        TfrmSystem window;
        EXPECT_FALSE(window.FormCreate(env.appPath())) << c.what;
        // A failed start leaves no access module behind, so there is nothing to free in this test.
        EXPECT_EQ(dmMMGroupAccess, nullptr);
        // Just the start of the message is compared; what follows it is left open.
        EXPECT_TRUE(env.dialogs().last().startsWith(c.expectStart))
            << c.what << ": " << env.dialogs().last().toStdString();
        if (QString(c.what) == "garbage") {
            QFile f(sysFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(16384, 'x'));   // left as it was
        }
    }
}

TEST(MainWindow, OpensCentredAndWhollyOnTheScreen)
{
    // Left, top, right, bottom. The expected outer size of 1030 x 754 includes these margins,
    // which leaves 1022 x 720 for the content.
    const QMargins frame(4, 30, 4, 4);
    struct Case { QRect available, expected; };
    // Half of the room left over goes to each side: (1920 - 1030) / 2 = 445 and (1080 - 754) / 2 =
    // 163. In the second case 754 does not fit into 728, so the height is cut and the top is 0.
    // The third adds the corner of the free area: 100 + 168 = 268.
    const Case cases[] = {
        // a large screen: the design size, centred
        {{0, 0, 1920, 1080}, {445, 163, 1030, 754}},
        // 1366 x 768 with a task bar: as high as the free area, nothing off screen
        {{0, 0, 1366, 728}, {168, 0, 1030, 728}},
        // a free area that does not start at the screen's corner
        {{100, 40, 1366, 728}, {268, 40, 1030, 728}},
        // smaller than the design in both directions
        {{0, 0, 800, 600}, {0, 0, 800, 600}},
    };
    for (const Case &c : cases) {
        const QRect placed = MainWindowFrame(c.available, frame);
        EXPECT_EQ(placed, c.expected) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(c.available.contains(placed));
    }
}

TEST(MainWindow, TilesAndItemsShowPicturesAndTheirWholeCaptions)
{
    // No FormCreate() here: tiles and navigation bar exist once the window is constructed, so
    // neither databases nor settings are needed.
    TfrmSystem window;
    const auto shownAs = [](const QToolButton *b) {
        // an "&" shows as itself, never as the mark of an access key
        EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << b->text().toStdString();
        return QString(b->text()).replace("&&", "&");
    };
    const char *tiles[] = {"PanelStore", "PanelSecurity", "PanelStaff", "PanelPOS", "PanelMaintenance",
                           "PanelDistribution", "PanelInventory", "PanelStockReport", "PanelSalesReport",
                           "PanelViewAll"};
    for (const char *name : tiles) {
        SCOPED_TRACE(name);
        QToolButton *tile = window.tile(name);
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(TileIcon(name).name().isEmpty());   // a picture of the icon theme ...
        // actualSize() may answer with less than it is asked for but not more, so equality means
        // the icon really fills 32 x 32.
        EXPECT_EQ(tile->icon().actualSize(QSize(32, 32)), QSize(32, 32));   // ... of one size with the others
        EXPECT_GE(tile->width(), 75);
        // The width is measured on the caption as the user sees it, with "&&" as one "&", plus 6
        // pixels to spare.
        EXPECT_LE(tile->fontMetrics().horizontalAdvance(shownAs(tile)) + 6, tile->width());
    }
    int items = 0;
    for (const FeatureCommand &c : FeatureCommands()) {
        // A command without a group has no item in the navigation bar.
        if (!*c.group)
            continue;
        SCOPED_TRACE(c.item);
        QToolButton *item = window.navBar()->item(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(NavItemIcon(c.item).name().isEmpty());
        EXPECT_EQ(item->icon().actualSize(QSize(20, 20)), QSize(20, 20));
        EXPECT_EQ(shownAs(item), c.caption);
        EXPECT_LE(item->sizeHint().width(), window.navBar()->itemRoom());
        ++items;
    }
    // Guards the loop above: if the commands lost their groups, it would check nothing and still
    // pass.
    EXPECT_GT(items, 40);
    EXPECT_EQ(window.navBar()->item("biAttributeSize")->toolTip(), "Attribute & Size");
    // a name nobody gave a picture still gets one
    EXPECT_FALSE(NavItemIcon("biNoSuchItem").isNull());
    EXPECT_FALSE(TileIcon("PanelNoSuchTile").isNull());
}

TEST(MainWindow, BackgroundShowsTheLicenseesPictureOrNoneAndAlwaysTheLogo)
{
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "picture" : "no picture");
        TestEnv env;
        db::AliasTable::instance().clear();
        QString licensee;
        if (withPicture) {
            // The odd size of 40 x 30 is compared below, which shows that the panel keeps the
            // picture unscaled.
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            ASSERT_TRUE(picture.save(env.path("Shop.bmp")));
            licensee = "[LICENSEE]\r\nLICENSEE_PICTURE=" + env.path("Shop.bmp") + "\r\n";
        }
        env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")) + licensee);
        TfrmSystem window;
        ASSERT_TRUE(window.FormCreate(env.appPath())) << env.dialogs().last().toStdString();
        const QPixmap picture = window.backgroundPanel()->picture();
        EXPECT_EQ(picture.isNull(), !withPicture);
        if (withPicture) {
            EXPECT_EQ(picture.size(), QSize(40, 30));
        }
        EXPECT_FALSE(window.backgroundPanel()->logo().isNull());
        // A missing [LICENSEE] section is no error: start-up shows no message in either case.
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
    }
}

namespace {
class FakeWindow : public ui::MdiChildForm {
public:
    explicit FakeWindow(const QString &caption) { setWindowTitle(caption); }
};

// A created main window with the built-in administrator logged in, who
// opens the user-group and user windows (here stand-ins of them).
class AdministratorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::AliasTable::instance().clear();
        env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")));
        window = std::make_unique<TfrmSystem>();
        // A failed assertion in SetUp() keeps the test body from running, so the tests can use the
        // window without checking it first.
        ASSERT_TRUE(window->FormCreate(env.appPath()));
        window->UserCode = "SYSDBA";
        window->UserGroup = "XXXXXX";
        BeginSession("SYSDBA", "XXXXXX");
        // The user's hours cover the whole day in TimeNumber() form, 00:00 to 23:59, and TimeNow
        // is set by hand to a value between them. The result does not depend on when the tests
        // run.
        UserTimeFrom = 1010;
        UserTimeTo = 3369;
        TimeNow = 2000;
        RegisterFeature("TfrmUserGroup", [] { return new FakeWindow("User Group"); });
        RegisterFeature("TfrmUser", [this] {
            auto *w = new FakeWindow("User");
            // Remembered in a QPointer, which turns null when the window is destroyed; a plain
            // pointer could not show that.
            users = w;
            return w;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the session and the access module it works with still
        // exist. In a test that has already destroyed it, reset() does nothing.
        window.reset();
        EndSession();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
    }

    TestEnv env;
    std::unique_ptr<TfrmSystem> window;
    QPointer<QWidget> users;
};
} // namespace

TEST_F(AdministratorWindow, NavigationBarMarksTheItemOfTheActiveWindowOnly)
{
    // Gathers the marked items of all groups, so two marks at once would show as "a,b" and fail.
    // It also checks that currentItem() agrees with the marks.
    const auto marked = [&] {
        QStringList items;
        for (TNavGroup *g : window->navBar()->groups())
            for (QToolButton *i : g->items())
                if (i->property("current").toBool())
                    items << i->objectName();
        EXPECT_EQ(items.join(","), window->navBar()->currentItem());
        return items.join(",");
    };
    EXPECT_EQ(marked(), "");
    QWidget *groups = window->RunCommand("biUserGroupClick");
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(marked(), "biUserGroup");
    ASSERT_NE(window->RunCommand("biUserClick"), nullptr);
    EXPECT_EQ(marked(), "biUser");
    // back to the first window: its item again, and only its item
    EXPECT_EQ(window->RunCommand("biUserGroupClick"), groups);
    EXPECT_EQ(marked(), "biUserGroup");
    groups->close();
    // Closed windows are deleted later, through a posted event. No event loop runs in the test, so
    // the deletion is carried out here, before the marks are read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(marked(), "biUser");
    window->CloseAllForm1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(marked(), "");
}

// The program ended by a signal destroys its main window with windows open.
TEST_F(AdministratorWindow, DestroyedWithAWindowStillOpenFreesItCleanly)
{
    ASSERT_NE(window->RunCommand("biUserClick"), nullptr);
    ASSERT_FALSE(users.isNull());
    // Destroys the main window without close(), so no exit question comes up. The open user window
    // has to go with it, which the QPointer shows.
    window.reset();
    EXPECT_TRUE(users.isNull());
}

TEST(MainWindow, ExitAnsweredNoWritesNothing)
{
    TestEnv env;
    db::AliasTable::instance().clear();
    env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")));
    TfrmSystem window;
    ASSERT_TRUE(window.FormCreate(env.appPath()));
    // The answer is set before close(), which asks its question at once. With No the window stays,
    // Setup.ini is not written and the databases' access module is kept.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(QFile::exists(env.path("Setup.ini")));
    EXPECT_NE(dmMMGroupAccess, nullptr);
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(window.close());
    // A confirmed close frees the access module and sets the pointer to null itself, so this test
    // does not delete it as others do.
    EXPECT_EQ(dmMMGroupAccess, nullptr);
    QFile setup(env.path("Setup.ini"));
    ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(setup.readAll());
    EXPECT_TRUE(text.contains("[dxMainMenu]"));
    EXPECT_TRUE(text.contains("bgStockSetup=1"));
    EXPECT_TRUE(text.contains("bgStoreSetup=0"));
}

// The program itself, started in a program folder of its own, ends cleanly on
// SIGTERM and on Ctrl+C (SIGINT) while it waits in a dialog: it closes its
// connections and leaves with exit code 0, instead of the database client
// taking the signal and leaving the window up with dead connections.
TEST(MainWindow, TerminationSignalsEndTheProgramCleanly)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        TestEnv env;   // the files only: this process does not open them
        env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")) +
                                          "[REPORT]\r\nPOSE_LOG=1\r\n[LICENSEE]\r\nSHOW_TEXT=N\r\n");
        const QString program = env.path("dravlin");
        // Copied beside the Register.ini written above, so the program finds the test's settings
        // and not those of the build folder.
        ASSERT_TRUE(QFile::copy(DRAVLIN_PROGRAM, program));
        QDir().mkpath(env.path("run"));
        // The XDG rules ask for a runtime folder that its owner alone can use, so the rights are
        // set explicitly and do not depend on the umask.
        QFile::setPermissions(env.path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", env.path("run"));   // its own single-instance lock
        child.setProcessEnvironment(environment);
        child.start(program, {});
        ASSERT_TRUE(child.waitForStarted());

        // The terms window has written its line: the databases are open and
        // the program waits in the window's own event loop.
        ASSERT_TRUE(testsupport::waitForTermsWindow(child, env.appPath())) << child.readAllStandardError().toStdString();

        ::kill(pid_t(child.processId()), signalNumber);
        // The wait is limited to 20 seconds, so a program that ignores the signal fails the test
        // instead of holding up the run.
        ASSERT_TRUE(child.waitForFinished(20000)) << "the program did not end";
        // A process killed by the signal itself counts as CrashExit. Both checks together show
        // that the program caught the signal and left through its normal end.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }
}

// A window larger than the area beside the navigation bar is scrolled to; the
// main window keeps its size (it never outgrows the screen).
TEST_F(AdministratorWindow, AWindowLargerThanTheAreaNeverGrowsTheMainWindow)
{
    window->show();
    // Lets the layout settle, so the size taken next is the final one and a later difference comes
    // from the new window.
    QApplication::processEvents();
    const QSize before = window->size();
    auto *area = window->findChild<QMdiArea *>("Panel0");
    ASSERT_NE(area, nullptr);
    auto *big = new QWidget;
    // A minimum size, not just a size: the layout cannot shrink the window, so the area has to
    // scroll or push the main window larger.
    big->setMinimumSize(2400, 1600);
    area->addSubWindow(big)->show();
    QApplication::processEvents();
    EXPECT_EQ(window->size(), before);
    // The smallest size the layout asks for must fit a 1366 x 768 screen, even with the big window
    // open.
    EXPECT_LE(window->minimumSizeHint().width(), 1366);
    EXPECT_LE(window->minimumSizeHint().height(), 768);
}
