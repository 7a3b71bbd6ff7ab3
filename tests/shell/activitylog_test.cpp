/*
 * Checks the text, the file location and the error handling of the activity and stock logs by
 * writing real files and reading them back. The clock is replaced by one that returns the
 * fixture's now, which makes time stamps, file names and month folders predictable. Log settings
 * outlive a single test: SetUp switches both logs on, some tests install their own, and TearDown
 * restores the defaults.
 */
#include "shell/Clock.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ActivityLogTest : public ::testing::Test {
protected:
    testsupport::TestEnv env{false};
    QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9)};

    void SetUp() override
    {
        // The lambda reads now at each call, so a test changes the date just by assigning to it.
        SetClockForTests([this] { return now; });
        LogSettings s;
        s.POSE_LOG = true;
        s.STOCKE_LOG = true;
        SetLogSettings(s);
    }
    void TearDown() override
    {
        // The installed lambda holds a pointer to this fixture and must be gone before the fixture
        // is destroyed.
        SetClockForTests({});
        SetLogSettings(LogSettings());
    }
    QString activityFile() const { return env.path("Log/Dravlin/2024/03/POS_20240305.000"); }
    // Every record ends in CR LF, so the split leaves one empty piece at the end, which is
    // dropped; empty records in between stay. A file that cannot be opened gives an empty list.
    QStringList lines(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.endsWith("\r\n"));
        QStringList result = text.split("\r\n");
        result.removeLast();
        return result;
    }
    void log(const QString &kind, const QString &user, const QString &caption, const QString &action,
             const QString &text = QString())
    {
        WriteActivityLog(kind, user, caption, action, env.appPath(), text);
    }
};

const QString dots(int n)
{
    return QString(n, '.');
}

// Kinds #1 and #2 fit the caption to 45 characters. #3, #9 and the empty kind fit it to 42 and add
// " ->", which makes 45 again. The user is padded to 6 but not cut, while the action is fitted to
// 10, so DesignPrint loses its last letter. #0 ignores its texts and writes an empty line.
TEST_F(ActivityLogTest, LinesOfEveryKindToTheCharacter)
{
    const QString caption45 = QString(45, 'C');
    log("#1  ", "ADMIN", "Main", "Login");
    log("#2  ", "SYSDBA", caption45 + "X", "Activate", "S01");
    log("#3  ", "U1234567", "Store", "Roll Back", "S01-R-0000000001-S01");
    log("#9", "", QString(43, 'A'), "DesignPrint", "x");
    log("", "U", "", "Post");
    log("#0  ", "ADMIN", "Main", "Close", "text");

    EXPECT_EQ(lines(activityFile()), QStringList({
        "14:07:09 [ADMIN.] Main" + dots(41) + " : {Login     } # ",
        "14:07:09 [SYSDBA] " + caption45 + " : {Activate  } # S01",
        "14:07:09 [U1234567] Store" + dots(37) + " -> : {Roll Back } # S01-R-0000000001-S01",
        "14:07:09 [......] " + QString(42, 'A') + " -> : {DesignPrin} # x",
        "14:07:09 [U.....] " + dots(42) + " -> : {Post      } # ",
        "",
    }));
}

TEST_F(ActivityLogTest, BraceStandsInTheSameColumnForBothLayouts)
{
    log("#2  ", "ADMIN1", "Stock Adjustment", "Activate");
    log("#3  ", "ADMIN1", "Stock Adjustment", "Post", "A-1");
    const QStringList l = lines(activityFile());
    ASSERT_EQ(l.size(), 2);
    // With a six-character user the brace is at index 66 both times: 9 for the time, 9 for the
    // user, 45 for the caption part and 3 for " : ".
    EXPECT_EQ(l[0].indexOf('{'), l[1].indexOf('{'));
}

TEST_F(ActivityLogTest, DayFileMonthFolderAndStockLogWithOwnRootAndExtension)
{
    log("#1  ", "ADMIN", "Main", "Login");
    log("#1  ", "ADMIN", "Main", "Logout");
    EXPECT_EQ(lines(activityFile()).size(), 2);   // the second call appends

    now = QDateTime(QDate(2024, 4, 1), QTime(0, 0, 1));
    log("#1  ", "ADMIN", "Main", "Login");
    EXPECT_EQ(lines(env.path("Log/Dravlin/2024/04/POS_20240401.000")).size(), 1);

    LogSettings s;
    // The root replaces the default Log folder, and its backslash must end up as a folder
    // separator, as the path read below shows.
    s.LOG = env.appPath() + "\\Logs";   // written Windows style in Register.ini
    s.LOG_EXT = "LOG";
    s.STOCKE_LOG = true;
    SetLogSettings(s);
    WriteStockLog("#3  ", "ADMIN", "Receiving", "Post", env.appPath(), "R-1");
    EXPECT_EQ(lines(env.path("Logs/Stock/2024/04/Stock_20240401.LOG")),
              QStringList({"00:00:01 [ADMIN.] Receiving" + dots(33) + " -> : {Post      } # R-1"}));
    // The activity log is off in these settings: nothing is written.
    WriteActivityLog("#1  ", "ADMIN", "Main", "Login", env.appPath(), "");
    EXPECT_FALSE(QDir(env.path("Logs/Dravlin")).exists());
}

TEST_F(ActivityLogTest, SwitchOffDoesNothingEvenWithAnUnusableRoot)
{
    env.writeFile("blocker", "a file where a folder should be");
    LogSettings s;
    // The root lies below a plain file, so creating it would fail. No exception means the switch
    // is tested before any folder is made.
    s.LOG = env.path("blocker/logs");
    SetLogSettings(s);
    EXPECT_NO_THROW(WriteActivityLog("#1  ", "A", "Main", "Login", env.appPath(), ""));
    EXPECT_NO_THROW(WriteStockLog("#1  ", "A", "Main", "Login", env.appPath(), ""));
}

TEST_F(ActivityLogTest, FolderThatCannotBeCreatedRaisesCannotCreate)
{
    env.writeFile("blocker", "a file where a folder should be");
    LogSettings s;
    s.LOG = env.path("blocker");
    s.POSE_LOG = true;
    s.STOCKE_LOG = true;
    SetLogSettings(s);
    try {
        WriteActivityLog("#1  ", "A", "Main", "Login", env.appPath(), "");
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot create " + env.path("blocker/Dravlin/2024/03/"));
    }
    // The variant for actions already done warns and goes on.
    EXPECT_FALSE(TryWriteStockLog("#3  ", "A", "Transfer", "Post", env.appPath(), "T-1"));
    // The one message comes from the Try call; the throwing variant before it shows none.
    EXPECT_EQ(env.dialogs().shown().size(), 1);
    EXPECT_EQ(env.dialogs().shown()[0].type, ui::MsgType::Warning);
    EXPECT_EQ(env.dialogs().last(), "Cannot create " + env.path("blocker/Stock/2024/03/"));
}

TEST_F(ActivityLogTest, FileThatCannotBeWrittenRaisesAnErrorNamingIt)
{
    QDir().mkpath(activityFile());   // a folder in place of the day's file
    try {
        log("#1  ", "A", "Main", "Login");
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(activityFile())) << e.what();
    }
    EXPECT_FALSE(TryWriteActivityLog("#1  ", "A", "Main", "Login", env.appPath(), ""));
    // Only the activity log's path is blocked. The stock log has its own folder and still
    // succeeds, so a single warning remains.
    EXPECT_TRUE(TryWriteStockLog("#1  ", "A", "Main", "Login", env.appPath(), ""));
    EXPECT_EQ(env.dialogs().texts().size(), 1);
}

} // namespace
