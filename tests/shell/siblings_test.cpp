// Sibling programs: their argument texts, the enabling of the Applications
// Link entries, and real starts of small programs the tests write into the
// program folder (each writes its arguments to a file beside itself).
#include "platform/db/Connection.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/SiblingPrograms.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using testsupport::TestEnv;

// GoogleTest finds this overload through the type of its argument and prints a failed QString
// comparison as quoted text instead of raw contents.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

TEST(SiblingArguments, TextsAreExactlyWhatTheProgramsRead)
{
    // Each value follows its marker directly, with no blank between: user U, start time S, end
    // time E. The sibling programs parse this exact text, so a changed blank or order would break
    // them.
    EXPECT_EQ(ReportProgramArguments("SYSDBA", 1010, 9999), "-#USYSDBA -#S1010 -#E9999");
    EXPECT_EQ(ReportProgramArguments("U1", 1840, 2359), "-#UU1 -#S1840 -#E2359");
    EXPECT_EQ(SalesReportArguments("U1", "SECRET", "SH1"), "-U1 -SECRET -SH1 -0");
    EXPECT_EQ(EpayArguments(1708, "HQ", "U1"), "-1708 -HQ -T1 -U1 -ALL");
}

TEST(SiblingArguments, LaunchCodeWeighsPrintableCharactersByPosition)
{
    EXPECT_EQ(EpayLaunchCode(""), 0);
    // code * position * (position + addend)
    EXPECT_EQ(EpayLaunchCode("A"), 65 * 1 * (1 + EpayLaunchAddend));
    // Positions count from 1, so A weighs 65 * 1 * (1 + addend) and B 66 * 2 * (2 + addend).
    // Swapping two letters therefore changes the code.
    EXPECT_EQ(EpayLaunchCode("AB"), 65 * 1 * (1 + EpayLaunchAddend) + 66 * 2 * (2 + EpayLaunchAddend));
    // a tab adds nothing but still takes its position
    EXPECT_EQ(EpayLaunchCode("A\tB"), 65 * 1 * (1 + EpayLaunchAddend) + 66 * 3 * (3 + EpayLaunchAddend));
    // For 2000 tildes, code 126, the squares of the positions alone add up to about 336 billion,
    // far beyond 32 bits. The expected value is summed unsigned, where wrapping is defined, and
    // turned into a signed number only at the end.
    EXPECT_EQ(EpayLaunchCode(QString(2000, QChar('~'))), [] {
        quint32 sum = 0;
        for (quint32 p = 1; p <= 2000; ++p)
            sum += 126u * p * (p + EpayLaunchAddend);
        return qint32(sum);   // a long text wraps as a 32-bit sum
    }());
}

namespace {

// Builds the real main window on test databases, with small shell scripts standing in for the
// sibling programs. A test installs a script, starts it through the window and reads back the
// arguments it received.
class SiblingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto file = [this](const char *alias) { return env.dbFile(alias); };
        registerIni = "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n"
                      "POSSYS_SERVER=" + file("POSSYS") + "\r\nPOSAPP_SERVER=" + file("POSAPP") +
                      "\r\nPOSSTK_SERVER=" + file("POSSTK") + "\r\nPOSHIS_SERVER=" + file("POSHIS") +
                      "\r\nPOSSYS_FILE=" + file("POSSYS") + "\r\nPOSAPP_FILE=" + file("POSAPP") +
                      "\r\nPOSSTK_FILE=" + file("POSSTK") + "\r\nPOSHIS_FILE=" + file("POSHIS") +
                      "\r\nPOSTMP_FILE=" + file("POSTMP") + "\r\nPOSSTK_FILE_R=" + file("POSSTK") +
                      "\r\n[STORE]\r\nDEFAULT_STORE=HQ\r\n";
        env.writeFile("Register.ini", registerIni);
        env.writeFile("Setup.ini", "[APPLICATION_LINK]\r\nMIRT_REPORT=" + env.path("MirtReport") + "\r\n");
        // FormCreate is given the program folder and starts from the files in it, so both ini
        // files have to be written before this.
        window = std::make_unique<TfrmSystem>();
        ASSERT_TRUE(window->FormCreate(env.appPath())) << env.dialogs().last().toStdString();
        window->UserCode = "U1";
        // The time window is global state. These two numbers come back as -#S1010 and -#E9999 in
        // the report program's arguments.
        UserTimeFrom = 1010;
        UserTimeTo = 9999;
    }

    void TearDown() override
    {
        // Log settings are global too, and one test points them into its own folder, so they are
        // put back before that folder goes.
        SetLogSettings(LogSettings{});
        window->CloseAllForm1Click();
        delete dmMMGroupAccess;
        // The pointer is global. Clearing it after the delete keeps the next test from finding a
        // destroyed object.
        dmMMGroupAccess = nullptr;
        window.reset();
    }

    // Writes the base text plus the addition, not the file's present contents, so a second call
    // replaces what the first one added.
    void appendRegister(const QString &text) { env.writeFile("Register.ini", registerIni + text); }

    // A program that writes its arguments, one a line, to args-<name>.txt beside itself.
    void installProgram(const QString &name)
    {
        const QString path = env.path(name);
        // The script writes to a .tmp file and then renames it. The final name thus appears only
        // with its full contents, and a reader polling for it cannot see half the arguments.
        // Without arguments the file is empty but still exists.
        env.writeFile(name, "#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/args-$(basename \"$0\").txt\"\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    // The arguments the program received, once it has written them; nothing
    // when it did not run within the wait.
    std::optional<QString> argumentsOf(const QString &name, int waitMs = 5000)
    {
        // Nothing means the program did not run in time; an empty text means it ran without
        // arguments. The file of an earlier run is not removed, so a call after a second start may
        // return the first one's arguments.
        QFile f(env.path("args-" + name + ".txt"));
        QElapsedTimer t;
        t.start();
        while (!f.exists() && t.elapsed() < waitMs)
            QThread::msleep(20);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(f.readAll());
    }

    bool enabled(const char *action) { return window->action(action)->isEnabled(); }

    // Members are destroyed in reverse order, so the environment, declared first, outlives the
    // window that uses its files and databases.
    TestEnv env;
    QString registerIni;
    std::unique_ptr<TfrmSystem> window;
};

// A bare child window, there only to count as an open form.
class OpenForm : public ui::MdiChildForm {
public:
    OpenForm() { setWindowTitle("Store"); }
};

} // namespace

TEST_F(SiblingTest, EntriesFollowTheProgramFilesAndSwitches)
{
    // No program file has been installed yet, so every entry checked here has to be off.
    window->SetupApplicationLinks();
    for (const char *a : {"miBarcode", "miScaleBridge", "miPolling", "miBackup", "miHouseKeeper"})
        EXPECT_FALSE(enabled(a)) << a;

    installProgram(BarcodeModuleName);
    installProgram(BackupSystemName);      // file but no switch
    installProgram(HouseKeeperName);
    // Barcode gets no switch and is still enabled below: its file alone is enough. The housekeeper
    // has both file and switch, polling only the switch, and backup a file with its switch at 0.
    appendRegister("[APPLICATION_LINK]\r\nHOUSE_KEEPING=1\r\nPOLLING_MODULE=1\r\nBACKUP_SYSTEM=0\r\n");
    window->SetupApplicationLinks();
    EXPECT_TRUE(enabled("miBarcode"));
    EXPECT_FALSE(enabled("miScaleBridge"));
    EXPECT_FALSE(enabled("miPolling"));     // switch but no file
    EXPECT_FALSE(enabled("miBackup"));
    EXPECT_TRUE(enabled("miHouseKeeper"));

    // called at every showing: connected once, so one click starts one program
    window->SetupApplicationLinks();
    window->action("miBarcode")->trigger();
    EXPECT_EQ(argumentsOf(BarcodeModuleName), "-#C\n");
}

TEST_F(SiblingTest, HouseKeeperWaitsUntilTheOtherWindowsAreClosed)
{
    installProgram(HouseKeeperName);
    auto *form = new OpenForm;
    // Closing only hides a Qt widget by default. With this attribute it is deleted, and the test
    // keeps no pointer to free.
    form->setAttribute(Qt::WA_DeleteOnClose);
    window->mdi()->show(form);
    env.dialogs().answer(ui::No);
    window->miBarcodeClick("miHouseKeeper");
    EXPECT_EQ(window->mdi()->children().size(), 1);
    env.dialogs().answer(ui::Yes);
    window->miBarcodeClick("miHouseKeeper");
    EXPECT_EQ(env.dialogs().texts(), QStringList(2, "Form Opened !\r\nWould you like to close all form now ?"));
    EXPECT_TRUE(window->mdi()->children().isEmpty());
    // Yes closes the windows but does not go on to start the program. The wait is short because no
    // file is expected, and a passing test sits through all of it.
    EXPECT_FALSE(argumentsOf(HouseKeeperName, 300).has_value());
    window->miBarcodeClick("miHouseKeeper");   // chosen again with only the main window
    // An empty text, unlike no value, proves that the program ran and was given no arguments.
    EXPECT_EQ(argumentsOf(HouseKeeperName), "");
}

TEST_F(SiblingTest, ReportProgramGetsTheUserAndTheTimeWindow)
{
    // the default store must exist first
    window->StartProgram("ReportProgram");
    EXPECT_EQ(env.dialogs().last(), "Default Store Code Not Found !\r\nPlease define the default store code.");
    EXPECT_FALSE(argumentsOf(ReportProgramName, 300).has_value());
    // HQ is the DEFAULT_STORE of the fixture's Register.ini. With the store in place the next
    // start gets as far as the missing file, which shows that the store is checked first.
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DEFAULTPRICE) VALUES ('HQ', 'P1')");
    window->StartProgram("ReportProgram");
    EXPECT_EQ(env.dialogs().last(), "Program file not found :\r\n" + env.path(ReportProgramName));
    installProgram(ReportProgramName);
    window->UserCode = "SYSDBA";
    window->StartProgram("ReportProgram");
    EXPECT_EQ(argumentsOf(ReportProgramName), "-#USYSDBA\n-#S1010\n-#E9999\n");
}

TEST_F(SiblingTest, SalesReportCarriesThePasswordOnlyForAUserWithARowAndNeverToALog)
{
    installProgram(MirtReportName);
    // Logging is switched on, so a password written to a log would leave a trace for the search
    // below.
    LogSettings logs;
    logs.LOG = env.path("Log");
    logs.POSE_LOG = true;
    logs.STOCKE_LOG = true;
    SetLogSettings(logs);
    // SH2 is inserted before SH1, yet SH1 is what gets passed on, so the shift does not simply
    // follow the order of insertion.
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_SHIFT (M_CODE) VALUES ('SH2')");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_SHIFT (M_CODE) VALUES ('SH1')");
    db::execSql(env.db("POSAPP"),
                "INSERT INTO MAS_USER (M_CODE, M_USERGROUP, M_PASSWORD) VALUES ('U1', 'G1', 'Pa55 word')");

    // the built-in administrator has no user row: nothing starts
    window->UserCode = "SYSDBA";
    // The user queries have to be opened for the current user before the click. SYSDBA has no row
    // in MAS_USER, and so no password to pass on.
    dmMMGroupAccess->OpenUserQueries("SYSDBA", "XXXXXX");
    window->PanelStoreClick("PanelSalesReport");
    EXPECT_FALSE(argumentsOf(MirtReportName, 300).has_value());

    window->UserCode = "U1";
    dmMMGroupAccess->OpenUserQueries("U1", "G1");
    window->PanelStoreClick("PanelSalesReport");
    // the program splits its command line at blanks, as it always has
    EXPECT_EQ(argumentsOf(MirtReportName), "-U1\n-Pa55\nword\n-SH1\n-0\n");

    QDirIterator it(env.appPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The argument files and the databases hold the password by design, so they are left out
        // of the search.
        if (path.contains("args-") || path.endsWith(".FDB", Qt::CaseInsensitive) || path.contains("/data/"))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Searches for the part before the blank, which would also be found if the password had
        // been split.
        EXPECT_FALSE(f.readAll().contains("Pa55")) << path.toStdString();
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SiblingTest, InternalBillingAndEpayStartOnlyWhenTheirFilesExist)
{
    window->StartProgram("InternalBilling");
    window->StartProgram("EpayProgram");
    // A path of blanks counts as no program, and the start does nothing and shows no message,
    // unlike the report program with its file missing.
    appendRegister("[GENERAL]\r\nEPAY=   \r\n");
    window->StartProgram("EpayProgram");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    installProgram(InternalBillingName);
    window->StartProgram("InternalBilling");
    EXPECT_EQ(argumentsOf(InternalBillingName), "U1\n");

    installProgram("EpayGateway");
    // The window was created long before this line is written, so the key is read at the start of
    // the program. The blanks around the path are trimmed.
    appendRegister("[GENERAL]\r\nEPAY= " + env.path("EpayGateway") + " \r\n");
    // The launch code is made from the current date, so the clock is held at 31 January 2024,
    // which gives the text 20240131.
    SetClockForTests([] { return QDateTime(QDate(2024, 1, 31), QTime(9, 0)); });
    window->StartProgram("EpayProgram");
    // The clock override is shared by the process and has to be lifted, or later tests would run
    // on that date.
    SetClockForTests({});
    EXPECT_EQ(argumentsOf("EpayGateway"),
              QString("-%1\n-HQ\n-T1\n-U1\n-ALL\n").arg(EpayLaunchCode("20240131")));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}
