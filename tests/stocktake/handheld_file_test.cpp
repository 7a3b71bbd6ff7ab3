/*
 * Checks the rules that read and build handheld file names, the tables of kinds, states and code
 * kinds, and the ini files around them. The name rules are plain functions of their arguments, so
 * their tests need no fixture and list inputs beside expected results. The ini test works on real
 * files in a test environment: PdaPalm.ini is read into settings, while Setup.ini is read into a
 * ZebexLine that is written out again as ZebexDll.ini. Python's configparser reads that last file
 * back, so its format is judged by a parser other than the program's own.
 */
#include "stocktake/HandheldFile.h"
#include "stocktake/HandheldIni.h"

#include "platform/ini/IniFile.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace stocktake;

// The letter picks the rule. T, E, N and D want the name to begin with the store code, in either
// case, followed at once by "#", and take the rest up to the extension. P and O ignore the store
// code and take what lies between the first two signs: S01#SUP1#REF#9.#dp gives SUP1.
TEST(HandheldFile, TargetCodesByPrefixAndBySigns)
{
    struct {
        const char *letter, *name, *store, *target;
    } cases[] = {
        // prefix rule: "#" right after the store code
        {"T", "S01#A07.#dt", "S01", "A07"},
        {"T", "S01-141203.#dt", "S01", ""},         // no "#" after the prefix
        {"T", "S01-1#A07.#dt", "S01", ""},          // "#" later in the name does not count
        {"E", "s01#SUP1.#de", "S01", "SUP1"},
        {"N", "S01#SUP#2.#dn", "S01", "SUP#2"},     // the rest of the name, "#" included
        // delivery: the rule runs on the store code, not on the customer prefix
        {"D", "C001#X9.#dd", "S01", ""},
        {"D", "S01#X9.#dd", "S01", "X9"},
        // sign rule: the first two "#" before the extension
        {"P", "S01#SUP1#REF#9.#dp", "S01", "SUP1"},  // three "#": only the first two
        {"P", "S01#SUP1.#dp", "S01", "SUP1"},        // one: up to the extension
        {"P", "S01-1.#dp", "S01", ""},
        {"O", "S01#S02#XY.#do", "S01", "S02"},
        {"O", "X#S02.#do", "S01", "S02"},            // signs, not the prefix
    };
    for (const auto &c : cases)
        EXPECT_EQ(TargetCode(c.letter, c.name, c.store), QString(c.target)) << c.letter << " " << c.name;
}

TEST(HandheldFile, FileRemarkAndCaptionCode)
{
    // Ten characters after the second "#", the extension belonging to them.
    EXPECT_EQ(FileRemark("S01#S02#XY.#do"), "XY.#do");
    // Twelve letters follow the second sign, so the cut at ten drops KL and the extension.
    EXPECT_EQ(FileRemark("S01#S02#ABCDEFGHIJKL.#do"), "ABCDEFGHIJ");
    EXPECT_EQ(FileRemark("S01#S02#A#B.#do"), "A#B.#do");
    // The "#" inside the extension does not count as the second sign; otherwise the remark would
    // be "do".
    EXPECT_EQ(FileRemark("S01#S02.#do"), "");
    EXPECT_EQ(FileRemark("S01-1.#do"), "");

    // The name is cut at its first ".", then the text after the first "#" is taken, up to the next
    // "#" if there is one.
    EXPECT_EQ(CaptionCode("S01#A07.#dt"), "A07");
    EXPECT_EQ(CaptionCode("S01#A07#B.#dt"), "A07");
    EXPECT_EQ(CaptionCode("S01-141203.#dt"), "");
    EXPECT_EQ(CaptionCode("S01.x#A07.#dt"), ""); // cut at the first "."
}

TEST(HandheldFile, KindsStatesAndCodeKinds)
{
    ASSERT_EQ(HandheldKinds().size(), 8);
    QString letters;
    for (const HandheldKind &k : HandheldKinds()) {
        letters += k.letter;
        const QString l = k.letter.toLower();
        // Extension and masks all follow from the letter: T gives .#dt, *.#dt and *.#tt.
        EXPECT_EQ(k.extension, ".#d" + l);
        EXPECT_EQ(k.dataMask, "*" + k.extension);
        EXPECT_EQ(k.textMask, "*.#t" + l);
    }
    // Pins the order of the table as well as its letters.
    EXPECT_EQ(letters, "TPRENOSD");
    ASSERT_NE(HandheldKindOf("t"), nullptr);
    EXPECT_EQ(HandheldKindOf("T")->validationCaption(), "Data Details [Stock Take] - ");
    EXPECT_EQ(HandheldKindOf("O")->validationCaption(), "Data Details [Stock Transfer Out] - ");
    // An unknown letter gives a null pointer, so a caller must test the result before using it.
    EXPECT_EQ(HandheldKindOf("X"), nullptr);
    EXPECT_EQ(UpperExtension("S01-1.#dt"), ".#DT");

    // The two lists run in parallel. A blank state and an unknown one, Q, both give an empty text.
    const QStringList states{"N", "E", "V", "Y", "I", "H", " ", "Q"};
    const QStringList texts{"NPrepare", "NPlu", "Pass", "Updated", "Inactive", "NEnough", "", ""};
    for (int i = 0; i < states.size(); ++i)
        EXPECT_EQ(RecordStateText(states[i]), texts[i]) << states[i].toStdString();

    EXPECT_EQ(CodeKindLabel(CodeKindOf("P")), "Sku Code");
    EXPECT_EQ(CodeKindLabel(CodeKindOf("b")), "Barcode");
    EXPECT_EQ(CodeKindLabel(CodeKindOf("A")), "ALU");
    // A letter that matches no code kind falls back to all codes.
    EXPECT_EQ(CodeKindLabel(CodeKindOf("Z")), "All Code");

    EXPECT_EQ(DeliveryPrefix("S01", "C001"), "C001");
    // A blank customer prefix counts as none and the store code takes its place.
    EXPECT_EQ(DeliveryPrefix("S01", " "), "S01");
    const QDateTime when(QDate(2014, 12, 3), QTime(9, 5, 7));
    // The download name carries year and month but no day, then the time; the terminal's text name
    // carries the full date.
    EXPECT_EQ(DownloadFileName("S01", ".#dt", when), "S01-201412-090507.#dt");
    EXPECT_EQ(TerminalTextName("S01", "T", when), "S01-DT-20141203-090507.TXT");
}

TEST(HandheldIni, DefaultsAndTheDriverFileReadBackByConfigparser)
{
    testsupport::TestEnv env(false);
    // Read before PdaPalm.ini is written, so these are the defaults.
    PdaPalmSettings none = PdaPalmSettings::read(env.appPath());
    EXPECT_EQ(none.asciiFilePattern, "None");
    EXPECT_EQ(none.sourceItemsOutput, "P");
    EXPECT_EQ(none.receiveCostPrice, "F");
    EXPECT_EQ(none.destinationDir, "");

    // Section and key names are partly in lower case to show that case does not matter.
    // DEFAULT_TARGET names the section DESTINATION_DIR is read from, here [pos]. The Z is handed
    // back unchanged.
    env.writeFile("PdaPalm.ini", "[general]\r\ndefault_target=POS\r\nIMPORT_FROM=C:\\In\r\n"
                                 "SOURCE_ITEMS_OUTPUT=Z\r\n[pos]\r\nDESTINATION_DIR=C:\\Hand\r\n");
    const PdaPalmSettings pda = PdaPalmSettings::read(env.appPath());
    EXPECT_EQ(pda.defaultTarget, "POS");
    EXPECT_EQ(pda.destinationDir, "C:\\Hand");
    EXPECT_EQ(pda.importFrom, "C:\\In");
    EXPECT_EQ(pda.sourceItemsOutput, "Z");

    // Setup.ini without [ZEBEX] gives the defaults; then with values.
    ini::IniFile setup(env.path("Setup.ini"));
    ZebexLine line = ZebexLine::read(setup);
    WriteZebexDllIni(env.appPath(), {"DOWNLOAD", line, "/p/Data/Zebex/S01-DT-1.TXT", "/p/Log/Zebex/20141203.txt"});
    // Setting optionxform to str keeps the keys as written; configparser would otherwise turn them
    // into lower case and the lookups below would find nothing.
    const QString script = "import configparser, json, sys\n"
                           "c = configparser.ConfigParser()\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1])\n"
                           "print(json.dumps(dict(c['ZEBEX'])))\n";
    QJsonObject keys =
        QJsonDocument::fromJson(handheld_dbf::runPython(script, {env.path("ZebexDll.ini")})).object();
    // Together with the nine pairs below, the count shows that no other key is written.
    EXPECT_EQ(keys.size(), 9);
    const std::pair<const char *, const char *> expected[] = {
        {"JOB", "DOWNLOAD"}, {"COM_PORT", "COM1"}, {"BAUD_RATE", "9600"},
        {"PARITY", "None"},  {"DATA_BIT", "8"},    {"STOP_BIT", "1"},
        {"DOWNLOAD_DELETE", "0"}, {"FILE_DATA", "/p/Data/Zebex/S01-DT-1.TXT"},
        {"FILE_LOG", "/p/Log/Zebex/20141203.txt"}};
    for (const auto &[key, value] : expected)
        EXPECT_EQ(keys[key].toString(), value) << key;

    setup.writeString("ZEBEX", "COM_PORT", "COM3");
    setup.writeString("ZEBEX", "BAUD_RATE", "115200");
    // The key is ZEBEX_DOWNLOAD_DELETE in Setup.ini but DOWNLOAD_DELETE in the driver's file.
    setup.writeString("ZEBEX", "ZEBEX_DOWNLOAD_DELETE", "1");
    line = ZebexLine::read(setup);
    // Writes over the file from the first run. Still nine keys, with JOB now DELETE, means the old
    // values were replaced; configparser would reject a key given twice in one section.
    WriteZebexDllIni(env.appPath(), {"DELETE", line, "f", "l"});
    keys = QJsonDocument::fromJson(handheld_dbf::runPython(script, {env.path("ZebexDll.ini")})).object();
    EXPECT_EQ(keys.size(), 9);
    EXPECT_EQ(keys["JOB"].toString(), "DELETE");
    EXPECT_EQ(keys["COM_PORT"].toString(), "COM3");
    EXPECT_EQ(keys["BAUD_RATE"].toString(), "115200");
    EXPECT_EQ(keys["DOWNLOAD_DELETE"].toString(), "1");
}
