/*
 * Checks ini::IniFile against real files in a temporary folder. A test puts exact bytes on disk,
 * opens a handle on that path, and then compares either what the handle returns or the bytes it
 * leaves behind. Reading back raw bytes is what pins line endings, comments, code page and
 * untouched lines. GoogleTest builds a new fixture for each test, so no file carries over from one
 * test to the next.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    // Returns void because ASSERT_TRUE needs it; a failed open ends this helper but not the
    // calling test. The QFile closes on return, so the bytes are on disk before a handle looks at
    // them.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unopenable file gives an empty array, so a missing file and an empty one look the same to
    // the caller.
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, NamesCompareWithoutCaseAndBlanksAreCut)
{
    write("Setup.ini", "[General]\n  Qty Picture  =  0.000  \nQUOTED=\"a b\"\nEMPTY=\n");
    ini::IniFile file(path("Setup.ini"));
    EXPECT_TRUE(file.readable());
    EXPECT_EQ(file.readString("GENERAL", "qty picture", "x"), "0.000");
    EXPECT_EQ(file.readString("general", "QUOTED", "x"), "a b");
    // A key that is present with no value is an empty text, not the default.
    EXPECT_EQ(file.readString("GENERAL", "EMPTY", "x"), "");
    EXPECT_EQ(file.readString("GENERAL", "MISSING", "dflt"), "dflt");
    // The key exists in [General], but a lookup does not cross into another section, so the
    // default comes back.
    EXPECT_EQ(file.readString("OTHER", "QTY PICTURE", "dflt"), "dflt");
    EXPECT_TRUE(file.valueExists("GENERAL", "Qty Picture"));
    EXPECT_FALSE(file.valueExists("GENERAL", "MISSING"));
    EXPECT_TRUE(file.sectionExists("GENERAL"));
    // Names come back in file order and in the file's own spelling, including the key with no
    // value.
    EXPECT_EQ(file.keys("general"), QStringList({"Qty Picture", "QUOTED", "EMPTY"}));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsReadable)
{
    ini::IniFile file(path("none.ini"));
    // Absence is not an error, unlike a file that exists but cannot be read.
    EXPECT_TRUE(file.readable());
    EXPECT_EQ(file.readString("A", "B", "def"), "def");
    EXPECT_EQ(file.readInteger("A", "B", 7, 0, 10), 7);
    EXPECT_TRUE(file.readBool("A", "B", true));
    EXPECT_TRUE(file.sections().isEmpty());
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackWhenNotIntegers)
{
    write("a.ini", "[S]\nZERO=0\nONE=1\nMINUS=-3\nHEX=0x1F\nWORD=abc\nREAL=1.5\nBLANK=\n");
    ini::IniFile file(path("a.ini"));
    struct Case { const char *key; int integer; bool boolean; };
    // The default 42 matches none of the stored numbers, so a fallback is told apart from a parsed
    // value. 0x1F gives 16 + 15 = 31, -3 is true because it is not zero, and 1.5 is refused rather
    // than cut to 1.
    const Case cases[] = {
        {"ZERO", 0, false}, {"ONE", 1, true}, {"MINUS", -3, true}, {"HEX", 31, true},
        {"WORD", 42, true}, {"REAL", 42, true}, {"BLANK", 42, true}, {"NONE", 42, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(file.readInteger("S", c.key, 42, -10, 100), c.integer) << c.key;
        EXPECT_EQ(file.readBool("S", c.key, true), c.boolean) << c.key;
    }
    // The table's default is true, which a parsed word could also give; a default of false shows
    // that the answer really is the default.
    EXPECT_FALSE(file.readBool("S", "WORD", false));
}

TEST_F(IniFileTest, WritesGoThroughAtOnceKeepingLinesCommentsAndCrlf)
{
    write("Register.ini", "; machine settings\r\n[STORE]\r\nDEFAULT_STORE=S01\r\n\r\n[REPORT]\r\nLOG=x\r\n");
    ini::IniFile file(path("Register.ini"));
    file.writeString("store", "default_store", "S02");   // existing key, other case
    file.writeString("STORE", "MAIN_STORE", "Y");          // new key in an existing section
    file.writeBool("NEW", "FLAG", true);                    // new section
    // [NEW] already follows [REPORT] by now, so the key has to go in after LOG=x and not at the
    // end of the file.
    file.writeInteger("REPORT", "POSE_LOG", 0);
    // The handle is still alive here, so the writes cannot be waiting for its destructor.
    // MAIN_STORE lands before the blank line that ends its section, and DEFAULT_STORE keeps the
    // file's spelling.
    EXPECT_EQ(read("Register.ini"),
              "; machine settings\r\n[STORE]\r\nDEFAULT_STORE=S02\r\nMAIN_STORE=Y\r\n\r\n"
              "[REPORT]\r\nLOG=x\r\nPOSE_LOG=0\r\n[NEW]\r\nFLAG=1\r\n");
    // A second handle on the same file sees every write at once.
    ini::IniFile other(path("REGISTER.INI"));
    EXPECT_EQ(other.readString("STORE", "DEFAULT_STORE", ""), "S02");
    EXPECT_TRUE(other.readBool("NEW", "FLAG", false));
}

TEST_F(IniFileTest, LfFilesStayLf)
{
    write("a.ini", "[A]\nK=1\n");
    ini::IniFile file(path("a.ini"));
    file.writeString("A", "L", "2");
    EXPECT_EQ(read("a.ini"), "[A]\nK=1\nL=2\n");
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection)
{
    write("a.ini", "[A]\nK=1\nL=2\n[B]\nM=3\n[C]\nN=4\n");
    ini::IniFile file(path("a.ini"));
    file.deleteKey("a", "k");
    file.eraseSection("b");
    EXPECT_EQ(read("a.ini"), "[A]\nL=2\n[C]\nN=4\n");
    EXPECT_EQ(file.sections(), QStringList({"A", "C"}));
    file.deleteKey("X", "Y");   // nothing to delete: no error, no change
    EXPECT_EQ(read("a.ini"), "[A]\nL=2\n[C]\nN=4\n");
}

TEST_F(IniFileTest, PathWithBackslashesAndOtherCaseFindsTheFile)
{
    QDir(dir.path()).mkdir("Sub");
    write("Sub/Setup.ini", "[GENERAL]\nK=v\n");
    // The write below must go to the file that was found, not create a second one under the
    // spelling given here.
    ini::IniFile file(dir.path() + "\\sub\\SETUP.INI");
    EXPECT_EQ(file.readString("GENERAL", "K", ""), "v");
    file.writeString("GENERAL", "K", "w");
    EXPECT_EQ(read("Sub/Setup.ini"), "[GENERAL]\nK=w\n");
}

TEST_F(IniFileTest, UnreadableFilesGiveDefaultsAndAClearMessage)
{
    // The length is explicit because the text would otherwise end at the first NUL: 8 bytes of
    // text plus 3 binary ones make 11.
    write("binary.ini", QByteArray("[A]\nK=1\n\0\0\x01", 11));
    QDir(dir.path()).mkdir("folder.ini");
    write("locked.ini", "[A]\nK=1\n");
    // Root can open a file without any permission bits, so locked.ini joins the list only when a
    // trial open fails.
    QFile::setPermissions(path("locked.ini"), QFileDevice::Permissions());
    const bool canStillRead = QFile(path("locked.ini")).open(QIODevice::ReadOnly);   // running as root

    QStringList names{"binary.ini", "folder.ini"};
    if (!canStillRead)
        names << "locked.ini";
    for (const QString &name : names) {
        ini::IniFile file(path(name));
        EXPECT_FALSE(file.readable()) << name.toStdString();
        EXPECT_TRUE(file.errorText().contains(path(name))) << file.errorText().toStdString();
        EXPECT_EQ(file.readString("A", "K", "def"), "def");
        // Never overwritten blindly.
        EXPECT_THROW(file.writeString("A", "K", "2"), std::runtime_error);
    }
    EXPECT_EQ(read("binary.ini"), QByteArray("[A]\nK=1\n\0\0\x01", 11));
}

TEST_F(IniFileTest, WriteIntoMissingFolderThrowsNamingTheFile)
{
    ini::IniFile file(path("no/such/folder/a.ini"));
    try {
        file.writeString("A", "K", "1");
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("a.ini"), -1) << e.what();
    }
}

} // namespace

// Out of range means the default, not the nearest limit: BIG with 0 to 14 gives 5, not 14. The
// limits themselves are allowed, as EDGE shows.
TEST_F(IniFileTest, IntegersBeyondWhatTheyDriveReadAsTheDefault)
{
    // a count of digits or of list entries far beyond what it drives would
    // make a code of gigabytes or a list that never ends
    write("b.ini", "[S]\nBIG=2147483647\nHUGE=100000000\nNEG=-1\nHEXBIG=0x7FFFFFFF\nEDGE=14\n");
    ini::IniFile file(path("b.ini"));
    EXPECT_EQ(file.readInteger("S", "BIG", 5, 0, 14), 5);
    EXPECT_EQ(file.readInteger("S", "HUGE", 5, 4, 9), 5);
    EXPECT_EQ(file.readInteger("S", "NEG", 1, 1, 999999), 1);
    EXPECT_EQ(file.readInteger("S", "HEXBIG", 3, 0, 999), 3);
    EXPECT_EQ(file.readInteger("S", "EDGE", 5, 0, 14), 14);
}

TEST_F(IniFileTest, AProfileThatIsNotUtf8IsReadInTheWindowsCodePage)
{
    // what a Windows editor saves: the euro sign, curly quotes and an e acute
    write("cp.ini", "[S]\r\nCURRENCY=\x80\r\nTITLE=\x93" "Caf\xE9\x94\r\nN=1\r\n");
    // The bytes 0x80, 0x93, 0xE9 and 0x94 stand here without the sequences UTF-8 requires. The
    // literal is split after \x93 because the hex escape would otherwise swallow the letters of
    // "Caf".
    ini::IniFile file(path("cp.ini"));
    ASSERT_TRUE(file.readable()) << file.errorText().toStdString();
    EXPECT_EQ(file.readString("S", "CURRENCY", ""), QString(QChar(0x20AC)));
    EXPECT_EQ(file.readString("S", "TITLE", ""), QString::fromUtf8("\u201CCaf\u00E9\u201D"));
    // a write keeps the file in its code page, the other lines byte for byte
    file.writeString("S", "N", QString::fromUtf8("2\u20AC"));
    // The new euro sign is stored as the single byte 0x80, not as the three bytes of UTF-8.
    EXPECT_EQ(read("cp.ini"), QByteArray("[S]\r\nCURRENCY=\x80\r\nTITLE=\x93" "Caf\xE9\x94\r\nN=2\x80\r\n"));
    // a character the code page has no byte for is kept, not made a "?"
    file.writeString("S", "N", QString::fromUtf8("\u0416"));
    // New handles read from disk, so both the new character and the old euro sign must survive in
    // the same file.
    EXPECT_EQ(ini::IniFile(path("cp.ini")).readString("S", "N", ""), QString::fromUtf8("\u0416"));
    EXPECT_EQ(ini::IniFile(path("cp.ini")).readString("S", "CURRENCY", ""), QString(QChar(0x20AC)));

    // a byte the code page leaves undefined refuses the file, naming it and the line
    write("bad.ini", "[S]\nA=1\nB=x\x81y\n");
    ini::IniFile bad(path("bad.ini"));
    EXPECT_FALSE(bad.readable());
    EXPECT_TRUE(bad.errorText().contains(path("bad.ini"))) << bad.errorText().toStdString();
    EXPECT_TRUE(bad.errorText().contains("line 3")) << bad.errorText().toStdString();
    // A stands on a good line, yet it gives the default too: one bad byte refuses the whole file.
    EXPECT_EQ(bad.readString("S", "A", "def"), "def");
    EXPECT_THROW(bad.writeString("S", "A", "2"), std::runtime_error);
    EXPECT_EQ(read("bad.ini"), QByteArray("[S]\nA=1\nB=x\x81y\n"));
}
