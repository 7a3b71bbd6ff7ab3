/*
 * Runs LoadSettings on a program folder made for the test and compares the global settings it
 * fills with what the two ini files should give. A typical test writes Register.ini and Setup.ini,
 * queues an answer if a question is expected, loads, and then checks the globals, the dialogs
 * recorded by the environment and, for the master copy, the files left on disk. Files and answers
 * have to be in place before the load, because that one call does the reading, asking and copying.
 * The settings are globals shared by the whole process, so values are checked only after a fresh
 * load in the same test.
 */
#include "platform/ini/IniFile.h"
#include "shell/NumberBounds.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    testsupport::TestEnv env{false};

    // Both files exist but are empty at the start of each fixture test. A test about a missing
    // file therefore has to remove it first.
    void SetUp() override
    {
        env.writeFile("Register.ini", "");
        env.writeFile("Setup.ini", "");
    }
    // A file that cannot be opened reads as empty, the same as an empty file. Comparing with a
    // non-empty text therefore also proves that the file exists.
    QByteArray read(const QString &name) const
    {
        QFile f(env.path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes a file whose modification time lies an hour back, so that it
    // differs from a file written now.
    void writeOld(const QString &name, const QString &text)
    {
        env.writeFile(name, text);
        QFile f(env.path(name));
        // The file has to be open for setFileTime to work. ReadWrite keeps the text just written,
        // where WriteOnly alone would empty the file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
};

TEST_F(SettingsTest, EmptyFilesGiveTheDefaults)
{
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    EXPECT_EQ(AppPath, env.appPath());
    EXPECT_EQ(ReportProgramPath, env.appPath() + "/DravlinReport");
    EXPECT_EQ(RegisterIni(), env.appPath() + "/Register.ini");
    EXPECT_EQ(SetupIni(), env.appPath() + "/Setup.ini");
    EXPECT_EQ(MIRT_REPORT, "../MIRT/MirtReport");
    // These two defaults are a single blank, not an empty string, unlike STOCK_POST and MAIN_STORE
    // below. Code that tests them with isEmpty() would take the blank for a value.
    EXPECT_EQ(DEFAULT_STORE, " ");
    EXPECT_EQ(DEFAULT_PRINTER, " ");
    EXPECT_EQ(STOCK_POST, "");
    EXPECT_EQ(MAIN_STORE, "");
    EXPECT_EQ(QTY_PICTURE, "0.000");
    EXPECT_EQ(AMT_PICTURE, "0.00");
    EXPECT_EQ(RAT_PICTURE, "0.00");
    EXPECT_EQ(COS_PICTURE, "0.00");
    EXPECT_EQ(CUR_PICTURE, "0.0000");
    // The number settings are derived from the pictures: "0.000" has three digits after the point,
    // which gives 3 decimals, round digits of -3 and the format "##0.000".
    EXPECT_EQ(QtyDecimals, 3);
    EXPECT_EQ(QtyRoundDigits, -3);
    EXPECT_EQ(AmtRoundDigits, -2);
    EXPECT_EQ(RatRoundDigits, -2);
    EXPECT_EQ(CosRoundDigits, -2);
    EXPECT_EQ(CurRoundDigits, -4);
    EXPECT_EQ(QtyFormat, "##0.000");
    EXPECT_EQ(AmtFormat, "##0.00");
    EXPECT_EQ(COST_METHOD, "AVERAGE");
    EXPECT_EQ(DEFAULT_TRIMING_SEARCH_RECORD, "B");
    EXPECT_EQ(DEFAULT_TRIM_SEARCH, "P");
    EXPECT_EQ(SERIAL_NUMBER, "F");
    EXPECT_EQ(ENABLE_LINKAGE_ENTRY, "T");
    EXPECT_EQ(DEFAULT_MIX_MATCH, "N");
    EXPECT_EQ(DEFAULT_MIX_MATCH_QTY, 1);
    EXPECT_EQ(STORE_LEN, 4);
    EXPECT_EQ(SN_COLUMN, "4");
    EXPECT_EQ(SN_LENGTH, "20");
    EXPECT_EQ(DEFAULT_REPORT_DESIGN, "F");
    EXPECT_EQ(LICENSEE_NAME, "");
    EXPECT_EQ(LICENSEE_PICTURE, env.appPath() + "/Picture/Pos.bmp");
    EXPECT_FALSE(DatabaseDescVisible);
    EXPECT_FALSE(GENERAL_ROUNDING_CALCULATION);
    EXPECT_EQ(GENERAL_ROUNDING_METHOD, 0);
    EXPECT_FALSE(PurgePathOn);
    // The program holds no password of its own: without the keys there is none.
    EXPECT_EQ(DATABASE_PASSWORD, "");
    EXPECT_EQ(DATABASE_PASSWORD_2, "");
    // Without the keys, the hashes of the passwords the program always used.
    EXPECT_TRUE(CheckPasswordHash("DOVRELINT", ADMIN_PASSWORD_HASH));
    // The setting is checked through CheckPasswordHash and not compared as text, so the test
    // depends on which password is accepted and not on how the hash is written.
    EXPECT_TRUE(CheckPasswordHash("FROSTWINGLOP", ACCESS_PASSWORD_HASH));
    // The stock setup dialog's document options, with that dialog's defaults.
    EXPECT_EQ(STORE_VIEW, "0");
    EXPECT_EQ(AUTO_EFFECT_VALID_SHIPPING_DATE, "F");
    EXPECT_EQ(NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER, "T");
    EXPECT_EQ(NOT_ALLOW_CHANGE_REFERENCE_NO, "T");
    EXPECT_EQ(PROMPT_ALERT_MESSAGE_DUPLICATED_O, "F");
    EXPECT_EQ(CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT, "F");
    // Navigation groups: only Stock Setup and the purchasing entries start expanded.
    EXPECT_FALSE(dxMainMenuGroups.bgStoreSetup);
    EXPECT_FALSE(dxMainMenuGroups.bgSecuritySetup);
    EXPECT_FALSE(dxMainMenuGroups.bgPOSSetup);
    EXPECT_TRUE(dxMainMenuGroups.bgStockSetup);
    EXPECT_FALSE(dxMainMenuGroups.bgStockAREntry);
    EXPECT_TRUE(dxMainMenuGroups.bgStockAPEntry);
}

TEST_F(SettingsTest, MissingFilesGiveTheDefaultsToo)
{
    // SetUp has created both files, so they are removed here. A missing file is no error: it gives
    // the same defaults as an empty one and shows no dialog.
    QFile::remove(env.path("Register.ini"));
    QFile::remove(env.path("Setup.ini"));
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(DEFAULT_STORE, " ");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SettingsTest, ValuesAreReadUpperCasedOrTrimmedAsEachSettingSays)
{
    env.writeFile("Setup.ini",
                  "[GENERAL]\r\nQTY_PICTURE=#,##0\r\nAMT_PICTURE=0.00.000\r\ncost_method=latest\r\n"
                  "DEFAULT_MIX_MATCH=y\r\nDEFAULT_MIX_MATCH_QTY=abc\r\nDEFAULT_MIX_MATCH_OF_QTY=3\r\n"
                  "GENERAL_ROUNDING_CALCULATION=1\r\nGENERAL_ROUNDING_METHOD=2\r\n"
                  "PRICE_ROUNDING_CALCULATION=0\r\nPRICE_ROUNDING_METHOD=-1\r\n"
                  "NOT_ALLOW_CHANGE_REFERENCE_NO=f\r\nPROMPT_ALERT_MESSAGE_DUPLICATED_O=t\r\nSTORE_VIEW=2\r\n"
                  "[dxMainMenu]\r\nbgStoreSetup=1\r\nbgStockSetup=0\r\nbgStockAPEntry=x\r\n"
                  "[APPLICATION_LINK]\r\nMIRT_REPORT=C:\\Mirt\\Mirt.exe\r\n");
    env.writeFile("Register.ini",
                  "[STORE]\r\nDEFAULT_STORE=S01\r\nSTORE_LEN=6\r\nSTOCK_POST=Y\r\n"
                  "[REPORT]\r\nLISTING=  Report\\Listing  \r\n"
                  "[DATABASE]\r\nDATABASE_PASSWORD=other\r\nADMIN_PASSWORD_HASH=abc123\r\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    // "#,##0" has no decimal point, so it gives 0 decimals and 0 round digits. The format is built
    // anew from that count, which is why the thousands comma is gone from "##0".
    EXPECT_EQ(QtyDecimals, 0);
    EXPECT_EQ(QtyRoundDigits, 0);
    EXPECT_EQ(QtyFormat, "##0");
    // "0.00.000" has two points and reads as 3 decimals: the digits after the last point count,
    // not the two after the first.
    EXPECT_EQ(AmtDecimals, 3);
    // The file spells the key cost_method, so key names match in either case. The value is
    // upper-cased as it is read.
    EXPECT_EQ(COST_METHOD, "LATEST");
    // This value keeps its case, while NOT_ALLOW_CHANGE_REFERENCE_NO below turns "f" into "F".
    // Upper-casing belongs to the single setting, so code comparing a value has to know which kind
    // it has.
    EXPECT_EQ(DEFAULT_MIX_MATCH, "y");
    // Text that is no number falls back to the default 1 here without a message. The rounding
    // methods are stricter and stop the start.
    EXPECT_EQ(DEFAULT_MIX_MATCH_QTY, 1);
    EXPECT_EQ(DEFAULT_MIX_MATCH_OF_QTY, 3);
    EXPECT_TRUE(GENERAL_ROUNDING_CALCULATION);
    EXPECT_EQ(GENERAL_ROUNDING_METHOD, 2);
    EXPECT_FALSE(PRICE_ROUNDING_CALCULATION);
    // A negative rounding method is taken as written; only text that is no integer is refused.
    EXPECT_EQ(PRICE_ROUNDING_METHOD, -1);
    EXPECT_EQ(NOT_ALLOW_CHANGE_REFERENCE_NO, "F");
    EXPECT_EQ(PROMPT_ALERT_MESSAGE_DUPLICATED_O, "t");
    EXPECT_EQ(STORE_VIEW, "2");
    // Both flags are the reverse of their defaults, which shows that the file's 1 and 0 win over
    // them.
    EXPECT_TRUE(dxMainMenuGroups.bgStoreSetup);
    EXPECT_FALSE(dxMainMenuGroups.bgStockSetup);
    EXPECT_TRUE(dxMainMenuGroups.bgStockAPEntry);   // not an integer: the default
    // Backslashes in a configured path become forward slashes. LISTING below also loses the blanks
    // around it.
    EXPECT_EQ(MIRT_REPORT, "C:/Mirt/Mirt.exe");
    EXPECT_EQ(DEFAULT_STORE, "S01");
    EXPECT_EQ(STORE_LEN, 6);
    EXPECT_EQ(STOCK_POST, "Y");
    EXPECT_EQ(LISTING, "Report/Listing");
    EXPECT_EQ(DATABASE_PASSWORD, "other");
    EXPECT_EQ(ADMIN_PASSWORD_HASH, "abc123");
}

// A count or a picture beyond what it drives reads as its default: a
// quantity picture of 400 decimals once let the conversion take "nan", a
// store code length of 2,147,483,647 would pad every code to gigabytes.
TEST_F(SettingsTest, CountsAndPicturesBeyondWhatTheyDriveReadAsTheirDefaults)
{
    // Each value is readable as text or as a number but lies outside what is accepted: 400 and 7
    // decimals, a negative quantity, and the largest 32-bit signed integer.
    env.writeFile("Setup.ini", "[GENERAL]\r\nQTY_PICTURE=0." + QString(400, '0') +
                                   "\r\nCOS_PICTURE=0.0000000\r\nDEFAULT_MIX_MATCH_QTY=-1\r\n"
                                   "DEFAULT_MIX_MATCH_OF_QTY=2147483647\r\n");
    env.writeFile("Register.ini", "[STORE]\r\nSTORE_LEN=2147483647\r\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    // The picture itself is replaced, not only the count taken from it, so QTY_PICTURE and
    // QtyDecimals still agree.
    EXPECT_EQ(QTY_PICTURE, "0.000");
    EXPECT_EQ(QtyDecimals, 3);
    EXPECT_EQ(COS_PICTURE, "0.00");
    EXPECT_EQ(CosDecimals, 2);
    // The quantity bounds are asked for after the load, when QtyDecimals is back at 3. "1.2345"
    // has four decimals and is refused, and so is "nan".
    EXPECT_FALSE(numbers::accepted("nan", bounds::Quantity()).has_value());
    EXPECT_FALSE(numbers::accepted("1.2345", bounds::Quantity()).has_value());
    // -1 is too low and 2147483647 too high; both quantities return to 1 instead of being moved to
    // the nearest accepted value.
    EXPECT_EQ(DEFAULT_MIX_MATCH_QTY, 1);
    EXPECT_EQ(DEFAULT_MIX_MATCH_OF_QTY, 1);
    EXPECT_EQ(STORE_LEN, 4);
}

TEST_F(SettingsTest, RoundingMethodThatIsNotAnIntegerStopsTheStart)
{
    env.writeFile("Setup.ini", "[GENERAL]\nGENERAL_ROUNDING_METHOD=abc\n");
    EXPECT_FALSE(LoadSettings(env.appPath()));
    EXPECT_EQ(env.dialogs().texts(), QStringList({"'abc' is not a valid integer value"}));
    EXPECT_EQ(env.dialogs().shown()[0].type, ui::MsgType::Error);

    // The dialogs are compared as a whole list, so the first message has to be cleared before the
    // second load.
    env.dialogs().clear();
    // A key with nothing after the equals sign differs from an absent key. The absent key gives a
    // default, while the empty value is an error and is quoted as '' in the message.
    env.writeFile("Setup.ini", "[GENERAL]\nPRICE_ROUNDING_METHOD=\n");
    EXPECT_FALSE(LoadSettings(env.appPath()));
    EXPECT_EQ(env.dialogs().texts(), QStringList({"'' is not a valid integer value"}));
}

TEST_F(SettingsTest, CompanyNameTranslationAndTitle)
{
    // The first two fields are ini lines for the [LICENSEE] and [REPORT] sections, the last two
    // the expected LICENSEE_NAME and LICENSEE_REG.
    struct Case { const char *licensee; const char *report; const char *name; const char *reg; };
    // Case one asks for a translation without giving a name, so the fixed failure text appears,
    // and TITLE=1 keeps the registration. Case two takes the name Kedai, and TITLE=0 blanks the
    // registration. In case three a lower-case t does not count as T, so Shop stays, and a missing
    // TITLE blanks the registration as 0 does.
    const Case cases[] = {
        {"LICENSEE_NAME=Shop\nLICENSEE_REG=123-X\nTRANSLATE=T\n", "TITLE=1\n",
         "... Translate Fails ...", "123-X"},
        {"LICENSEE_NAME=Shop\nLICENSEE_REG=123-X\nTRANSLATE=T\nTRANSLATE_NAME=Kedai\n", "TITLE=0\n", "Kedai", ""},
        {"LICENSEE_NAME=Shop\nLICENSEE_REG=123-X\nTRANSLATE=t\nTRANSLATE_NAME=Kedai\n", "", "Shop", ""},
    };
    for (const Case &c : cases) {
        env.writeFile("Register.ini", QString("[LICENSEE]\n") + c.licensee + "[REPORT]\n" + c.report);
        ASSERT_TRUE(LoadSettings(env.appPath()));
        EXPECT_EQ(LICENSEE_NAME, c.name) << c.licensee;
        EXPECT_EQ(LICENSEE_REG, c.reg) << c.licensee;
    }
}

TEST_F(SettingsTest, PictureAndDatabaseDescription)
{
    QDir(env.appPath()).mkpath("Picture");
    // Two bytes are enough, because the test is about finding the file by name and not about
    // showing a picture.
    env.writeFile("Picture/Shop.BMP", "BM");
    env.writeFile("Register.ini", "[LICENSEE]\nLICENSEE_PICTURE=" + env.appPath() + "\\picture\\shop.bmp\n"
                                  "DATABASE_DESC=  Training data  \n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    // The ini file says \picture\shop.bmp, but the folder holds Picture/Shop.BMP. The setting
    // takes the spelling found on disk, since a case-sensitive file system would not open the
    // other one.
    EXPECT_EQ(LICENSEE_PICTURE, env.path("Picture/Shop.BMP"));
    EXPECT_EQ(DATABASE_DESC, "Training data");
    EXPECT_TRUE(DatabaseDescVisible);

    // A missing picture is replaced whether or not the replacement exists.
    env.writeFile("Register.ini", "[LICENSEE]\nLICENSEE_PICTURE=C:\\None\\x.bmp\nDATABASE_DESC=\"   \"\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(LICENSEE_PICTURE, env.appPath() + "/Picture/Pos.bmp");
    // The quoted description holds only blanks, so it counts as none and stays hidden.
    EXPECT_FALSE(DatabaseDescVisible);
}

TEST_F(SettingsTest, DatabaseKeysByModeAndServer)
{
    // Live and training keys have different values, and the training set is incomplete, so each
    // check shows which key a setting was read from.
    const QString keys =
        "POSTMP_FILE=tmp.fdb\nPOSSYS_SERVER=live:sys\nPOSAPP_SERVER=live:app\nPOSSTK_SERVER=live:stk\n"
        "POSHIS_SERVER=live:his\nPOSSYS_FILE=sys.fdb\nPOSHIS_FILE=his.fdb\n"
        "TRAINSYS_SERVER=train:sys\nTRAINSTK_FILE=tstk.fdb\n"
        "POS_PURGE_PATH=D:\\Purge\nPOS_PURGE_PATH_TF=1\nPOS_PURGE_PATH_R=\\\\srv\\purge\nPOS_PURGE_PATH_R_TF=0\n"
        "TRAIN_PURGE_PATH=T:\\Purge\nTRAIN_PURGE_PATH_TF=1\nREREGISTER_DATABASE=T\n";

    env.writeFile("Register.ini", "[DATABASE]\nDEFAULT_SERVER=C\nDATABASE_SERVER=LOCAL\n" + keys);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(TmpFile, "tmp.fdb");
    EXPECT_EQ(SysServer, "live:sys");
    EXPECT_EQ(AppServer, "live:app");
    EXPECT_EQ(StkServer, "live:stk");
    EXPECT_EQ(HisServer, "live:his");
    EXPECT_EQ(SysFile, "sys.fdb");
    EXPECT_EQ(HisFile, "his.fdb");
    // LOCAL takes POS_PURGE_PATH with its switch of 1. REMOTE, in the next load, takes the pair
    // with _R, whose switch is 0.
    EXPECT_EQ(PurgePath, "D:/Purge");
    EXPECT_TRUE(PurgePathOn);
    EXPECT_EQ(REREGISTER_DATABASE, "T");

    env.writeFile("Register.ini", "[DATABASE]\nDEFAULT_SERVER=C\nDATABASE_SERVER=REMOTE\n" + keys);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(PurgePath, "//srv/purge");
    EXPECT_FALSE(PurgePathOn);

    // A lower-case c is T mode: the training keys are read.
    env.writeFile("Register.ini", "[DATABASE]\nDEFAULT_SERVER=c\nDATABASE_SERVER=remote\n" + keys);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(DEFAULT_SERVER, "c");
    EXPECT_EQ(SysServer, "train:sys");
    // The keys hold no TRAINAPP_SERVER. The result is empty: the live key does not stand in for
    // it, and "live:app" from the load before does not linger.
    EXPECT_EQ(AppServer, "");
    EXPECT_EQ(StkFile, "tstk.fdb");
    // The temporary database has one key for both modes.
    EXPECT_EQ(TmpFile, "tmp.fdb");
    EXPECT_EQ(PurgePath, "T:/Purge");   // "remote" is not "REMOTE"
    EXPECT_TRUE(PurgePathOn);
}

TEST_F(SettingsTest, MasterCopyRefreshedOnYesKeepingTheOldAsBackup)
{
    QDir(env.appPath()).mkpath("Master");
    env.writeFile("Master/Setup.ini", "[GENERAL]\nCOST_METHOD=LATEST\n");
    // The question depends on the modification times, so the local file is dated an hour before
    // the master.
    writeOld("Setup.ini", "[GENERAL]\nCOST_METHOD=AVERAGE\n");
    // The path is written with backslashes and in another case than Master/Setup.ini, and still
    // has to be found.
    env.writeFile("Register.ini", "[DATABASE]\nLOAD_SETUP_INI_FILE=" + env.appPath() + "\\master\\SETUP.INI\n");

    env.dialogs().answer(ui::Yes);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(env.dialogs().texts(),
              QStringList({"Master Setup.ini File Changed !\r\nAre you sure to re-load Master Setup.ini File ?",
                           "Master Setup.ini File Changed !\r\nRe-load master setup.ini file successful."}));
    // LATEST comes from the master, so the copy is made before Setup.ini is read. In the other
    // order this start would still run on AVERAGE.
    EXPECT_EQ(COST_METHOD, "LATEST");
    EXPECT_EQ(read("Setup.ini"), "[GENERAL]\nCOST_METHOD=LATEST\n");
    EXPECT_EQ(read("Setup_.ini"), "[GENERAL]\nCOST_METHOD=AVERAGE\n");

    // The copy carries the master's time: the next start asks nothing.
    env.dialogs().clear();
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SettingsTest, MasterCopyDeclinedKeepsSetupWithoutFurtherMessage)
{
    env.writeFile("Master.ini", "[GENERAL]\nCOST_METHOD=LATEST\n");
    writeOld("Setup.ini", "[GENERAL]\nCOST_METHOD=AVERAGE\n");
    env.writeFile("Register.ini", "[DATABASE]\nLOAD_SETUP_INI_FILE=" + env.path("Master.ini") + "\n");
    env.dialogs().answer(ui::No);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    // The one dialog is the question itself. Answering No leaves both the file and its values
    // alone and makes no backup.
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(COST_METHOD, "AVERAGE");
    EXPECT_FALSE(QFile::exists(env.path("Setup_.ini")));
}

TEST_F(SettingsTest, MasterCopyReplacesAMissingLocalSetup)
{
    env.writeFile("Master.ini", "[GENERAL]\nCOST_METHOD=LATEST\n");
    QFile::remove(env.path("Setup.ini"));
    env.writeFile("Register.ini", "[DATABASE]\nLOAD_SETUP_INI_FILE=" + env.path("Master.ini") + "\n");
    env.dialogs().answer(ui::Yes);
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(COST_METHOD, "LATEST");
    // With no local file there is nothing to back up, so no Setup_.ini appears, and its absence
    // does not count as a failed backup.
    EXPECT_FALSE(QFile::exists(env.path("Setup_.ini")));
    EXPECT_EQ(env.dialogs().texts().last(),
              "Master Setup.ini File Changed !\r\nRe-load master setup.ini file successful.");
}

TEST_F(SettingsTest, MasterCopyBackupFailureStopsTheStart)
{
    env.writeFile("Master.ini", "[GENERAL]\nCOST_METHOD=LATEST\n");
    writeOld("Setup.ini", "[GENERAL]\nCOST_METHOD=AVERAGE\n");
    // The inner folder keeps Setup_.ini from being empty, so a plain delete cannot clear the name
    // for the backup.
    QDir(env.appPath()).mkpath("Setup_.ini/held");   // the backup name is taken by a folder
    env.writeFile("Register.ini", "[DATABASE]\nLOAD_SETUP_INI_FILE=" + env.path("Master.ini") + "\n");
    env.dialogs().answer(ui::Yes);
    EXPECT_FALSE(LoadSettings(env.appPath()));
    EXPECT_EQ(env.dialogs().last(), "Unable to create setup_.ini backup file.");
    // The backup comes before the overwrite. When it fails, the local settings are still whole and
    // the start is refused.
    EXPECT_EQ(read("Setup.ini"), "[GENERAL]\nCOST_METHOD=AVERAGE\n");
}

TEST_F(SettingsTest, MissingMasterIsIgnored)
{
    // A configured master that does not exist is passed over without a question, and the start
    // goes on with the local file.
    env.writeFile("Register.ini", "[DATABASE]\nLOAD_SETUP_INI_FILE=" + env.path("None.ini") + "\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SettingsTest, UnreadableSettingsFileStopsTheStartNamingIt)
{
    QFile::remove(env.path("Setup.ini"));
    // A folder of that name exists but cannot be read as a file, which, unlike a missing file,
    // stops the start. The file has to be removed first, or mkdir would fail.
    QDir(env.appPath()).mkdir("Setup.ini");
    EXPECT_FALSE(LoadSettings(env.appPath()));
    EXPECT_TRUE(env.dialogs().last().contains(env.path("Setup.ini"))) << env.dialogs().last().toStdString();
}

} // namespace

TEST(Settings, LockWaitComesFromRegisterIniWithTenSecondsByDefault)
{
    testsupport::TestEnv env(false);
    env.writeFile("Register.ini", "[DATABASE]\r\nLOCK_TIMEOUT=3\r\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    EXPECT_EQ(LOCK_TIMEOUT, 3);
    env.writeFile("Register.ini", "[DATABASE]\r\nDATABASE_PASSWORD=x\r\n");
    ASSERT_TRUE(LoadSettings(env.appPath()));
    // The second file has no LOCK_TIMEOUT. Getting 10 and not the 3 loaded before shows that each
    // load sets the default again.
    EXPECT_EQ(LOCK_TIMEOUT, 10);
}
