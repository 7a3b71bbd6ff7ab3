// Database Upgrade window: its pages and locations, a run over the machine's
// databases with its on-screen log and the day's log file.
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/DatabaseSetup.h"
#include "shell/FeatureRegistry.h"
#include "shell/Register.h"
#include "shell/Settings.h"
#include "shell/SideBar.h"
#include "shell/dlg_DbUpdate.h"
#include "tests/support/RunProbe.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TestEnv;

namespace {

class DbUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        SetClockForTests([] { return QDateTime(QDate(2016, 1, 20), QTime(9, 3, 4)); });
        // The stock database is one the first release made.
        QDir().mkpath(env.path("old"));
        oldStock = env.path("old/DRAVLIN_STK.FDB");
        CreateDatabaseFromSchema(QDir::cleanPath(QString(DRAVLIN_SCHEMA_DIR) + "/../tests/shell/schema44"),
                                 *FindLogicalDatabase("POSSTK"), oldStock);
        const auto file = [this](const char *alias) { return env.dbFile(alias); };
        env.writeFile("Register.ini", "[DATABASE]\r\nDATABASE_SERVER=LOCAL\r\n"
                                      "POSAPP_FILE=" + file("POSAPP") + "\r\nPOSHIS_FILE=" + file("POSHIS") +
                                      "\r\nPOSSTK_FILE=" + oldStock + "\r\nPOSSYS_FILE=" + file("POSSYS") +
                                      "\r\nPOSTMP_FILE=" + file("POSTMP") + "\r\nPOSAPP_SERVER=elsewhere:/app.fdb\r\n"
                                      "SERVER_NAME=\r\nPOSSTK_FILE_R=" + file("POSSTK") + "\r\n");
    }
    void TearDown() override { SetClockForTests({}); }

    std::unique_ptr<TdlgDbUpdate> open() { return std::make_unique<TdlgDbUpdate>(DRAVLIN_SCHEMA_DIR); }
    QString logFile() const { return env.path("Data/LOG/DbUpgrade/Log_160120.txt"); }
    QString read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestEnv env;
    QString oldStock;
};

} // namespace

TEST_F(DbUpdateTest, OpensOnTheLogWithEachDatabasesListAndLocation)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Database Upgrade");
    EXPECT_EQ(d->MemoLog->toPlainText(), "Welcome to Kivo Database Upgrade.\n20/01/2016 09:03:04 AM");
    EXPECT_EQ(d->PageControl1->currentWidget(), d->MemoLog);
    EXPECT_EQ(d->LogFileName(), logFile());

    // The ten databases in upgrade order; only the five live ones have panels.
    const QStringList panels = {"FDB Application File", "FDB History File", "FDB Stock File", "FDB System File",
                                "FDB Temporary File", "Zero Application File", "Zero History File",
                                "Zero Stock File", "Zero System File", "FDB Trading File"};
    ASSERT_EQ(d->Targets().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d->PanelSide->entry(i)->text(), panels[i]);
        EXPECT_EQ(d->PanelSide->entry(i)->isVisibleTo(d.get()), i < 5) << i;
    }
    EXPECT_EQ(d->LocationPanels[0]->text(), env.dbFile("POSAPP"));   // file keys on a local server
    EXPECT_EQ(d->LocationPanels[2]->text(), oldStock);
    EXPECT_EQ(d->LocationPanels[5]->text(), env.path("Data/Polling/ZEROAPP.FDB"));
    EXPECT_EQ(d->LocationPanels[9]->text(), env.dbFile("POSSTK"));
    // The stock page lists its items as they are written.
    const QList<UpgradeItem> stock = ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "stock");
    ASSERT_EQ(d->ItemLists[2]->count(), stock.size());
    for (int i = 0; i < stock.size(); ++i)
        EXPECT_EQ(d->ItemLists[2]->item(i)->text(), stock[i].number + "^" + stock[i].statement.simplified());

    d->PanelLogClick("PanelStk");
    EXPECT_EQ(d->PageControl1->currentIndex(), 3);
    EXPECT_EQ(d->PanelSide->entry(d->PanelSide->marked())->objectName(), "PanelStk");
    d->PanelLogClick("PanelLog");
    EXPECT_EQ(d->PageControl1->currentWidget(), d->MemoLog);

    // Zero databases lie in Data/KivoDrive when that folder exists; a
    // server connect text is used unless the server is local.
    QDir().mkpath(env.path("Data/KivoDrive"));
    env.writeFile("Register.ini", "[DATABASE]\r\nDATABASE_SERVER=REMOTE\r\nPOSAPP_SERVER=hq:/db/app.fdb\r\n"
                                  "SERVER_NAME=hq:\r\nPOSSTK_FILE_R=/db/trading.fdb\r\n");
    auto remote = open();
    EXPECT_EQ(remote->LocationPanels[0]->text(), "hq:/db/app.fdb");
    EXPECT_EQ(remote->LocationPanels[8]->text(), env.path("Data/KivoDrive/ZEROSYS.FDB"));
    EXPECT_EQ(remote->LocationPanels[9]->text(), "hq:/db/trading.fdb");
}

TEST_F(DbUpdateTest, StartUpgradesEveryDatabaseAndAppendsTheLogFile)
{
    auto d = open();
    env.dialogs().answer(ui::No);
    d->PanelStartClick("PanelStart");
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Start [UPGRADE] ?");
    EXPECT_FALSE(QFile::exists(logFile()));

    env.dialogs().answer(ui::Yes);
    d->PanelStartClick("PanelStart");
    EXPECT_FALSE(d->Running());
    const QStringList lines = d->MemoLog->toPlainText().split('\n');
    const int stockVersion = UpgradedVersion(ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "stock"), SchemaVersion);
    // The old stock database is brought up to date, the others are current,
    // the missing zero databases cannot be reached.
    EXPECT_TRUE(lines.contains("> Connecting..." + oldStock));
    EXPECT_TRUE(lines.contains("> Database v44 found"));
    EXPECT_TRUE(lines.contains(QString("> Write Database Update Tmp_VERSION Set M_VERSION=%1")
                                   .arg(stockVersion, 4, 10, QChar('0'))));
    EXPECT_EQ(lines.filter("- Connection Error").size(), 4);
    EXPECT_TRUE(lines.filter(QRegularExpression("^- Update")).isEmpty());
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"<", "<  End <20/01/2016 09:03:04 AM"}));
    const QString name = "CoUpgraded";
    EXPECT_EQ(DatabaseVersion(db::connectDirect(name, oldStock)), stockVersion);
    db::disconnect(name);

    // The day's log file holds the run; a second run adds only its own lines.
    const QString first = read(logFile());
    EXPECT_TRUE(first.startsWith("Welcome to Kivo Database Upgrade.\r\n20/01/2016 09:03:04 AM\r\n"));
    EXPECT_TRUE(first.endsWith("<  End <20/01/2016 09:03:04 AM\r\n"));
    env.dialogs().answer(ui::Yes);
    d->PanelStartClick("PanelStart");
    const QString both = read(logFile());
    EXPECT_TRUE(both.startsWith(first));
    EXPECT_EQ(both.count("Welcome to Kivo Database Upgrade."), 1);
    EXPECT_EQ(both.count("<  End <"), 2);
    EXPECT_EQ(both.mid(first.size()).count("> Database > Up-to-date"), 6);

    // A new window of the same day appends its whole text.
    auto again = open();
    env.dialogs().answer(ui::Yes);
    again->PanelStartClick("PanelStart");
    EXPECT_EQ(read(logFile()).count("Welcome to Kivo Database Upgrade."), 2);

    d->PanelStartClick("PanelClose");
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

// Esc, the close and clicks of Start and Close in the side bar fired while
// the upgrade runs are refused or do nothing: the run is logged once and
// the window stays open until Close is clicked after it.
TEST_F(DbUpdateTest, TheUpgradeRefusesEscCloseAndASecondStart)
{
    auto d = open();
    d->show();
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe([&d](QWidget *) {
            for (const char *name : {"PanelStart", "PanelClose"}) {
                EXPECT_FALSE(d->PanelSide->entry(name)->isEnabled()) << name << " is a command the run holds";
                QTest::mouseClick(d->PanelSide->entry(name), Qt::LeftButton);
            }
        });
        d->PanelStartClick("PanelStart");
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("Are you sure want to Start [UPGRADE] ?").size(), 1) << "asked once";
    EXPECT_EQ(read(logFile()).count("<  End <"), 1);
    EXPECT_EQ(d->MemoLog->toPlainText().count("<  End <"), 1);
    EXPECT_FALSE(d->Running());
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->PanelSide->entry("PanelClose"), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

// A failing statement and a list that cannot be read are both said in the
// window, not only in the file, and the run ends as usual.
TEST_F(DbUpdateTest, FailuresShowInTheWindowAndTheRunEnds)
{
    const QString lists = env.path("lists");
    QDir().mkpath(lists + "/stock");
    QDir().mkpath(lists + "/system");
    env.writeFile("lists/stock/upgrade.txt", "0045^UPDATE_ERR STK_MLEDGER\n0045^CREATE TABLE T_OK (A INTEGER)\n");
    env.writeFile("lists/system/upgrade.txt", "0045^SELECT 1 FROM RDB$DATABASE\n45^SELECT 1 FROM RDB$DATABASE\n");
    TdlgDbUpdate d(lists);
    EXPECT_TRUE(d.MemoLog->toPlainText().contains("- " + lists + "/system/upgrade.txt, line 2: an item starts with"))
        << d.MemoLog->toPlainText().toStdString();
    env.dialogs().answer(ui::Yes);
    d.PanelStartClick("PanelStart");
    EXPECT_FALSE(d.Running());
    const QString memo = d.MemoLog->toPlainText();
    EXPECT_TRUE(memo.contains("- Update 0045(0) Reading > ERROR > UPDATE_ERR STK_MLEDGER")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("> Write Database Update Tmp_VERSION Set M_VERSION=0045"));
    EXPECT_TRUE(memo.endsWith("<  End <20/01/2016 09:03:04 AM"));
    EXPECT_TRUE(read(logFile()).contains("- Update 0045(0) Reading > ERROR > UPDATE_ERR STK_MLEDGER"));
    // Closing is refused only while a run is going.
    d.PanelStartClick("PanelClose");
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(DbUpdateTest, ALogFolderThatCannotBeMadeStopsTheWindow)
{
    env.writeFile("Data", "a file where the folder should be");
    try {
        TdlgDbUpdate d(DRAVLIN_SCHEMA_DIR);
        ADD_FAILURE() << "the window opened";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString(e.what()), "Cannot create " + env.path("Data/LOG/DbUpgrade"));
    }
    // Through the login's button the failure is shown and no window opens.
    RegisterShellWindows();
    EXPECT_EQ(CreateFeature("TdlgDbUpdate"), nullptr);
    EXPECT_EQ(env.dialogs().last(), "Cannot create " + env.path("Data/LOG/DbUpgrade"));
}
