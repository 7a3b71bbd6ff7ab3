/*
 * Exercises the os helpers against the running system: path lookup in temporary folders, child
 * processes started through /bin/sh, lock files, the user's settings file and the memory load. The
 * process tests learn what a child did from the files it wrote, so they need a POSIX shell. The
 * settings folder is set through a static call and outlives a single test, so the test that
 * changes it sets it again before its temporary folder goes.
 */
#include "platform/os/Memory.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates or truncates the file in a folder that must already exist. It is closed on return, which
// matters for a script: Linux refuses to execute a file still open for writing.
void touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Paths, FindFileResolvesEachComponentWithoutCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Report/Forms");
    touch(dir.filePath("Report/Forms/Template.DBF"));
    touch(dir.filePath("Setup.ini"));

    EXPECT_EQ(os::findFile(dir.path() + "/setup.INI"), dir.filePath("Setup.ini"));
    // The result carries the spelling on disk for the folders as well as for the file name.
    EXPECT_EQ(os::findFile(dir.path() + "\\REPORT\\forms\\template.dbf"),
              dir.filePath("Report/Forms/Template.DBF"));
    EXPECT_TRUE(os::fileExists(dir.path() + "\\Setup.Ini"));
    EXPECT_FALSE(os::fileExists(dir.path() + "\\Report"));   // a folder is not a file
    // Nothing matches: the path given, made native.
    EXPECT_EQ(os::findFile(dir.path() + "\\Report\\None.ini"), dir.path() + "/Report/None.ini");
    EXPECT_FALSE(os::fileExists(dir.path() + "/none.ini"));
    EXPECT_FALSE(os::fileExists(""));
}

TEST(Paths, NativeAndJoin)
{
    EXPECT_EQ(os::nativePath("..\\MIRT\\x"), "../MIRT/x");
    EXPECT_EQ(os::joinPath("/a", "b.ini"), "/a/b.ini");
    EXPECT_EQ(os::joinPath("/a/", "b.ini"), "/a/b.ini");
    // Separators on both sides of the joint collapse into one. An empty folder, below, adds none,
    // so "b" does not turn into a path from the root.
    EXPECT_EQ(os::joinPath("C:\\a\\", "\\b"), "C:/a/b");
    EXPECT_EQ(os::joinPath("", "b"), "b");
}

TEST(Process, SplitCommandLineLikeWindows)
{
    // Quotes may open inside a word, so d"e f"g is one argument; "" is an empty argument, and a
    // doubled quote inside quotes is one literal quote.
    EXPECT_EQ(os::splitCommandLine(R"( a  "b c" d"e f"g "" "x""y")"),
              QStringList({"a", "b c", "de fg", "", "x\"y"}));
    EXPECT_TRUE(os::splitCommandLine("   ").isEmpty());
}

TEST(Process, ExecAndWaitReturnsExitCodeRunsInTheProgramFolderAndKeepsCalling)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("Tool.sh");
    // The bar between $1 and $2 shows where the arguments were split, and the relative file names
    // show the working folder. The sleep leaves time for the callback.
    touch(script, "#!/bin/sh\npwd > where.txt\necho \"$1|$2\" > args.txt\nsleep 0.3\nexit 7\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    int calls = 0;
    EXPECT_EQ(os::execAndWait(dir.path() + "\\tool.SH", "\"one two\" three", [&] { ++calls; }, 50), 7);
    // 300 ms at an interval of 50 ms allows about six calls; asking for two leaves room on a slow
    // machine.
    EXPECT_GE(calls, 2);
    QFile where(dir.filePath("where.txt"));
    ASSERT_TRUE(where.open(QIODevice::ReadOnly));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(QString::fromUtf8(where.readAll()).trimmed()).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());
    QFile args(dir.filePath("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "one two|three\n");

    EXPECT_EQ(os::execAndWait(dir.filePath("missing"), ""), os::NotStartedExitCode);
    EXPECT_EQ(os::NotStartedExitCode, 99);
}

TEST(Process, RunAndWaitAndStartDetached)
{
    QTemporaryDir dir;
    EXPECT_TRUE(os::runAndWait("/bin/sh", "-c \"echo x > " + dir.filePath("ran.txt") + "\""));
    EXPECT_TRUE(QFile::exists(dir.filePath("ran.txt")));
    EXPECT_FALSE(os::runAndWait(dir.filePath("missing"), ""));
    EXPECT_FALSE(os::startDetached(dir.filePath("missing"), ""));
}

TEST(SingleInstance, SecondHolderSeesTheFirstAndAStaleLockIsTakenOver)
{
    // The process id keeps two test runs at the same time from sharing a lock.
    const QString name = "dravlin-test-" + QString::number(QCoreApplication::applicationPid());
    {
        os::SingleInstance first(name);
        EXPECT_FALSE(first.isRunning());
        os::SingleInstance second(name);
        EXPECT_TRUE(second.isRunning());
    }
    {
        os::SingleInstance again(name);   // the first one has gone
        EXPECT_FALSE(again.isRunning());
    }
    // A lock left behind by a process that no longer exists.
    const QString lockPath = os::SingleInstance(name).lockPath();
    // The unnamed instance above is gone by the end of its statement, so its lock no longer
    // interferes. The number is higher than any process id Linux hands out.
    touch(lockPath, "2147483646\nghost\n\n");
    os::SingleInstance taker(name);
    EXPECT_FALSE(taker.isRunning());
}

TEST(UserSettings, KeysAndNamesRoundTripInTheUsersFile)
{
    QTemporaryDir dir;
    // The folder does not exist yet, so the first write has to create it.
    os::UserSettings::setFolder(dir.filePath("config"));
    EXPECT_EQ(os::UserSettings::readString("KivoTMS\\Employee", "WorkFrom", "08:00"), "08:00");
    os::UserSettings::writeString("KivoTMS\\Employee", "WorkFrom", "09:30");
    os::UserSettings::writeInteger("KivoTMS\\Employee", "Hours", 8);
    EXPECT_EQ(os::UserSettings::readString("kivotms\\employee", "workfrom", ""), "09:30");
    EXPECT_EQ(os::UserSettings::readInteger("KivoTMS\\Employee", "Hours", 0, 0, 24), 8);
    EXPECT_TRUE(QFile::exists(os::UserSettings::filePath()));
    os::UserSettings::setFolder(QString());
}

TEST(Memory, LoadFromMeminfo)
{
    // 250 of 1000 kB available means 75 percent in use; counting MemFree would give 99. Without
    // MemAvailable the answer is -1.
    EXPECT_EQ(os::memoryLoadPercent("MemTotal: 1000 kB\nMemFree: 10 kB\nMemAvailable: 250 kB\n"), 75);
    EXPECT_EQ(os::memoryLoadPercent("MemTotal: 1000 kB\n"), -1);
    const int load = os::memoryLoadPercent();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

} // namespace

// A stored text made into one name: nothing climbs out of the folder it is
// joined to, and two texts never share a name.
TEST(SafeName, AStoredTextIsOneNameThatStaysInItsFolder)
{
    // Only a leading dot is escaped, which is enough to break "." and "..", while "a.b" stays
    // readable. Empty text becomes a bare "%", which cannot clash because a real percent sign
    // becomes "%25".
    const struct {
        QString text, name;
    } cases[] = {
        {"ANN", "ANN"},         {"Ann Lee", "Ann Lee"}, {"..", "%2E."},     {".", "%2E"},
        {"../..", "%2E.%2F.."}, {"a/b", "a%2Fb"},       {"a\\b", "a%5Cb"},  {"", "%"},
        {"%", "%25"},           {"C:", "C%3A"},         {"x\nz", "x%0Az"},  {"a.b", "a.b"},
    };
    QStringList names;
    for (const auto &c : cases) {
        const QString name = os::safeName(c.text);
        EXPECT_EQ(name, c.name) << c.text.toStdString();
        // cleanPath resolves dot components, so a name of ".." would leave "/" here instead of
        // "/base".
        EXPECT_EQ(QDir::cleanPath("/base/" + name).section('/', 0, 1), "/base") << c.text.toStdString();
        EXPECT_FALSE(name.contains('/') || name.contains('\\')) << c.text.toStdString();
        EXPECT_FALSE(names.contains(name)) << c.text.toStdString();
        names << name;
    }
}
