// Scanner text (CINO memo) and Z9000 text files turned into handheld data
// files, read back by Python's dbf: the records, the names, the text kept for
// "Prior Rec", the backups, and a count file never replaced nor a malformed
// line half converted.
#include "stocktake/dlg_CinoScan.h"
#include "stocktake/dlg_PdaPalmFileList.h"
#include "stocktake/dlg_Z9000FileList.h"

#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "tests/support/BadEncodings.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/RunProbe.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace stocktake;
using handheld_dbf::makeTable;

namespace {

// Turns scanner text into handheld tables through two dialogs and compares the files and messages
// that result. TdlgCINOSCAN takes its text from a memo and writes a record for each line, while
// the Z9000 wizard reads text files in three steps, adds equal codes and moves the texts to a
// backup folder. SetUp fills the shared PdaKindState, which supplies the prefix, extension and
// folder of the CINO names, and fixes the clock that supplies the rest. Tests then check what was
// written, what stayed where it was and what the user was told.
class HandheldConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        folder = env.path("Pda");
        QDir().mkpath(folder);
        makeTable(folder + "/Template.DBF", {});
        // A reference is needed: the dialogs read the shared state, and a copy would change
        // nothing for them.
        PdaKindState &kind = CurrentPdaKind();
        kind.PdaPrefix = "S01";
        kind.PdaExtension = ".#dt";
        kind.HandheldFolder = folder;
        SetClockForTests([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
    }
    void TearDown() override { SetClockForTests({}); }
    QStringList records(const QString &path) { return handheld_dbf::recordTexts(path); }
    // ASSERT_TRUE can only be used in a function returning void, and it leaves this helper alone;
    // the calling test goes on after a failure.
    static void write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sorted by name, so lists can be compared directly; a folder that does not exist gives an
    // empty list.
    static QStringList files(const QString &dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }
    QStringList texts() { return env.dialogs().texts(); }

    testsupport::TestEnv env;
    QString folder;
};

// ---- CINO ----------------------------------------------------------------------------

TEST_F(HandheldConvert, CinoWritesOneRecordPerLineAndPriorRecRestoresTheText)
{
    // The text is typed key by key, so the memo's own handling of keys and Return is part of the
    // test.
    TdlgCINOSCAN dialog;
    QTest::keyClicks(dialog.Memo1, "A,2");
    QTest::keyClick(dialog.Memo1, Qt::Key_Return);
    QTest::keyClicks(dialog.Memo1, "B,1.5");
    QTest::keyClick(dialog.Memo1, Qt::Key_Return);
    QTest::keyClicks(dialog.Memo1, "A,3");
    // Kept before the click, to be compared with what the second dialog loads.
    const QString typed = dialog.Memo1->toPlainText();
    dialog.BitBtn1Click();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.WrittenFile, "S01-202603-140507.#dt");
    EXPECT_EQ(records(folder + "/S01-202603-140507.#dt"), QStringList({"A:2:N", "B:1.5:N", "A:3:N"}))
        << "equal codes are not merged";

    // A new dialog starts without the typed text, so what PriorRecClick shows can only come from
    // what the first one kept on disk.
    TdlgCINOSCAN again;
    env.dialogs().answer(ui::Yes);
    again.PriorRecClick();
    EXPECT_EQ(texts(), QStringList({"Are You Sure Want to Load Prior Rec ?"}));
    EXPECT_EQ(again.Memo1->toPlainText(), typed);

    // the same second again: the next free one, the first file untouched
    const QByteArray first = bytes(folder + "/S01-202603-140507.#dt");
    // The clock still says 14:05:07 and that name is taken, so the file gets 140508.
    again.BitBtn1Click();
    EXPECT_EQ(again.WrittenFile, "S01-202603-140508.#dt");
    EXPECT_EQ(bytes(folder + "/S01-202603-140507.#dt"), first);
    EXPECT_EQ(records(folder + "/S01-202603-140508.#dt").size(), 3);
}

// Three cases that share one folder, each in a dialog of its own: an empty memo gives a table
// without records, a bad line gives no table and leaves the kept text alone, and a missing
// template is reported by its path.
TEST_F(HandheldConvert, CinoEmptyMemoBadLineAndMissingTemplate)
{
    {
        TdlgCINOSCAN dialog;
        dialog.BitBtn1Click();
        EXPECT_TRUE(records(folder + "/S01-202603-140507.#dt").isEmpty());
        // Checked apart from the records, so that an empty table is not mistaken for a missing
        // one.
        EXPECT_TRUE(QFile::exists(folder + "/S01-202603-140507.#dt"));
    }
    // Removed so that the next case can expect the template alone in the folder.
    QFile::remove(folder + "/S01-202603-140507.#dt");
    const QByteArray prior = bytes(env.path("Data/Log/Cino.txt"));
    {
        TdlgCINOSCAN dialog;
        dialog.Memo1->setPlainText("A,2\nB,x1\nC,1");
        dialog.BitBtn1Click();
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().at(0).contains("Line 2: B,x1")) << texts().at(0).toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(files(folder), QStringList({"Template.DBF"}));
        EXPECT_EQ(bytes(env.path("Data/Log/Cino.txt")), prior) << "the prior text stays";
    }
    env.dialogs().clear();
    QFile::remove(folder + "/Template.DBF");
    TdlgCINOSCAN dialog;
    dialog.Memo1->setPlainText("A,2");
    dialog.BitBtn1Click();
    EXPECT_EQ(texts(), QStringList({"File Not File!\n\r" + folder + "\\Template.DBF"}));
    EXPECT_TRUE(files(folder).isEmpty());
}

// Loading replaces the memo's text instead of adding to it, and CR LF becomes the single line feed
// the memo uses. A double click on the label makes a read-only memo editable and says so in the
// status bar.
TEST_F(HandheldConvert, CinoLoadsAChosenFileAndTheLabelUnlocksTheMemo)
{
    write(env.path("scan.csv"), "X,1\r\nY,2\r\n");
    TdlgCINOSCAN dialog;
    dialog.Memo1->setPlainText("old");
    env.dialogs().answerPath(env.path("scan.csv"));
    dialog.BitBtn3Click();
    EXPECT_EQ(dialog.Memo1->toPlainText(), "X,1\nY,2\n");
    dialog.Memo1->setReadOnly(true);
    QTest::mouseDClick(static_cast<QWidget *>(dialog.Label1), Qt::LeftButton);
    EXPECT_FALSE(dialog.Memo1->isReadOnly());
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), "Memo edit-able");
}

// Number parsers, Qt's among them, accept "nan" and "inf" as values, so a check that the text
// parses is not enough. A code that does not fit is refused rather than cut, since two long codes
// could become the same one.
TEST_F(HandheldConvert, CinoTakesOnlyFiniteQuantitiesAndWholeCodes)
{
    // Far longer than the 40 characters of CODE; the message quotes the first 60 and then dots, so
    // it stays readable.
    const QString longCode(300, 'C');
    struct Case {
        const char *what;
        QString memo;
        QString message;
    };
    const std::vector<Case> cases{
        {"nan", "A,2\nB,nan", "Line 2: B,nan"},
        {"inf", "A,inf", "Line 1: A,inf"},
        {"-inf", "A,-inf", "Line 1: A,-inf"},
        {"a code longer than its field", "A,2\n" + longCode + ",1",
         "Line 2: the code \"" + longCode.left(60) + "...\" is longer than the field CODE (40 characters)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.dialogs().clear();
        TdlgCINOSCAN dialog;
        dialog.Memo1->setPlainText(c.memo);
        dialog.BitBtn1->click();
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().at(0).contains(c.message)) << texts().at(0).toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(files(folder), QStringList({"Template.DBF"})) << "no data file";
    }
}

// A chosen file and the kept text are read by the program's one text reader:
// each bad encoding of the shared table is refused with its words and the
// memo keeps what it held; a memo line holding a control character is
// refused, so the text kept for "Prior Rec" always reads back.
TEST_F(HandheldConvert, CinoRefusesTheBadEncodingsAndKeepsOnlyTextItReadsBack)
{
    for (const badencodings::Case &c : badencodings::Cases()) {
        SCOPED_TRACE(c.what);
        env.dialogs().clear();
        write(env.path("scan.txt"), c.bytes);
        TdlgCINOSCAN dialog;
        // Text that is already there shows whether a refused file cleared or partly replaced the
        // memo.
        dialog.Memo1->setPlainText("old");
        env.dialogs().answerPath(env.path("scan.txt"));
        dialog.BitBtn3->click();
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().at(0).contains(c.refusal)) << texts().at(0).toStdString();
        EXPECT_EQ(dialog.Memo1->toPlainText(), "old");
    }
    env.dialogs().clear();
    TdlgCINOSCAN dialog;
    // An escape character cannot be seen in the memo, so the message gives its line and its code.
    dialog.Memo1->setPlainText(QString("A,2\nB") + QChar(0x1b) + ",1");
    dialog.BitBtn1->click();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().at(0).contains("Line 2: the text holds the control character 0x1b")) << texts().at(0).toStdString();
    EXPECT_EQ(files(folder), QStringList({"Template.DBF"}));
}

// ---- Z9000 -----------------------------------------------------------------------------

class Z9000Wizard : public HandheldConvert {
protected:
    // The base runs first, since it makes the folder and the template that every run is given. The
    // backup folder is not made here: the wizard has to create it when it first moves a text.
    void SetUp() override
    {
        HandheldConvert::SetUp();
        data = env.path("Data/Zebex");
        backup = env.path("Data/ZebexBkp");
        QDir().mkpath(data);
    }
    // Runs the three pages; the wizard's result.
    int run(TdlgZ9000FileList &w, bool shelf, bool consolidate, const QStringList &untick = {})
    {
        w.Prepare("S01", data, folder + "/Template.DBF", ".#DT", shelf ? "T" : "F");
        w.cbConsolidate->setChecked(consolidate);
        // The items exist only after Prepare, and a name in untick that is not listed is passed
        // over without a word.
        for (int i = 0; i < w.CheckListBox1->count(); ++i)
            if (untick.contains(w.CheckListBox1->item(i)->text()))
                w.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        for (int page = 0; page < 3 && w.result() != QDialog::Accepted; ++page) {
            const int before = w.page();
            w.NextClick();
            if (w.page() == before && w.result() != QDialog::Accepted)
                break;
        }
        return w.result();
    }
    QString data, backup;
};

// Both texts go into one table named after Z1: A is 2+3 across the files, B is 1, and C with its
// empty quantity becomes a record with 0 instead of being dropped.
TEST_F(Z9000Wizard, WithoutShelfOneFileNamedAfterTheFirstListedFile)
{
    write(data + "/Z1.txt", "A,2\r\nB,1\r\n");
    write(data + "/Z2.txt", "A,3\r\nC,\r\n");
    TdlgZ9000FileList w;
    EXPECT_EQ(run(w, false, false), QDialog::Accepted);
    EXPECT_EQ(texts(), QStringList({"Done."}));
    EXPECT_EQ(records(folder + "/Z1.#DT"), QStringList({"A:5:N", "B:1:N", "C:0:N"}));
    EXPECT_EQ(files(backup), QStringList({"Z1.txt", "Z2.txt"}));
    EXPECT_TRUE(files(data).isEmpty()) << "text files moved, temporary files gone";
    // The temporary files are kept in folders below the data folder, so no folder may be left
    // there either.
    EXPECT_TRUE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// The first field is the shelf. Apart, S1 has A 2+1 and S2 has B 1 and A 4, so A appears in both
// files; consolidated, A is 2+1+4 in one file named ALL. Records keep the order in which their
// codes first appear.
TEST_F(Z9000Wizard, ShelvesGiveOneFilePerShelfOrOneConsolidated)
{
    struct Case {
        bool consolidate;
        std::map<QString, QStringList> outputs;
    };
    const std::vector<Case> cases{
        {false, {{"Z1#S1.#DT", {"A:3:N"}}, {"Z1#S2.#DT", {"B:1:N", "A:4:N"}}}},
        {true, {{"Z1#ALL.#DT", {"A:7:N", "B:1:N"}}}},
    };
    for (const Case &c : cases) {
        // Outputs of the case before are removed, because an existing output is refused.
        for (const QString &f : files(folder))
            if (f != "Template.DBF")
                QFile::remove(folder + "/" + f);
        write(data + "/Z1.txt", "S1,A,2\r\nS2,B,1\r\nS1,A,1\r\nS2,A,4\r\n");
        env.dialogs().clear();
        TdlgZ9000FileList w;
        EXPECT_EQ(run(w, true, c.consolidate), QDialog::Accepted) << c.consolidate;
        QStringList expected{"Template.DBF"};
        for (const auto &[name, rows] : c.outputs) {
            expected << name;
            EXPECT_EQ(records(folder + "/" + name), rows) << name.toStdString();
        }
        expected.sort();
        EXPECT_EQ(files(folder), expected);
    }
}

// Clicked through as a user does: a data file whose name holds a comma
// converts like any other, and files that hold no line say so and write
// nothing.
TEST_F(Z9000Wizard, ACommaInTheFileNameConvertsAndEmptyFilesSayWhy)
{
    // Works as run() does, but presses the real button, so the button's connection and enabled
    // state count too.
    const auto clickThrough = [](TdlgZ9000FileList &w) {
        for (int i = 0; i < 3 && w.result() != QDialog::Accepted; ++i) {
            const int before = w.page();
            QTest::mouseClick(w.btnNext, Qt::LeftButton);
            if (w.page() == before && w.result() != QDialog::Accepted)
                break;
        }
    };
    write(data + "/Z,1.txt", "A,2\r\nB,1\r\n");
    {
        TdlgZ9000FileList w;
        w.Prepare("S01", data, folder + "/Template.DBF", ".#DT", "F");
        w.show();
        clickThrough(w);
        EXPECT_EQ(w.result(), QDialog::Accepted) << texts().join(" | ").toStdString();
        EXPECT_EQ(texts(), QStringList({"Done."}));
        EXPECT_EQ(records(folder + "/Z,1.#DT"), QStringList({"A:2:N", "B:1:N"}));
    }

    env.dialogs().clear();
    // Blank lines and spaces only: the file is not empty on disk but holds nothing to convert.
    write(data + "/E.txt", "\r\n  \r\n");
    // Taken now because the folder already holds the table of the first part.
    const QStringList before = files(folder);
    TdlgZ9000FileList w;
    w.Prepare("S01", data, folder + "/Template.DBF", ".#DT", "F");
    w.show();
    clickThrough(w);
    EXPECT_EQ(texts(), QStringList({NothingToConvertText}));
    EXPECT_EQ(w.page(), 0);
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(files(folder), before) << "nothing written";
    EXPECT_EQ(files(data), QStringList({"E.txt"})) << "the empty file stays where it was";
}

// An empty quantity adds 0 and does not reset what was counted: 2+0+1 is 3. Z1 is unticked, so its
// Q is not read and it stays in the data folder, yet the output still takes its name because it is
// first in the list.
TEST_F(Z9000Wizard, AnEmptyQuantityKeepsTheRecordsAndUntickedFilesStay)
{
    write(data + "/Z1.txt", "Q,9\r\n");
    write(data + "/Z2.txt", "A,2\r\nA,\r\nA,1\r\n");
    TdlgZ9000FileList w;
    EXPECT_EQ(run(w, false, false, {"Z1.txt"}), QDialog::Accepted);
    EXPECT_EQ(records(folder + "/Z1.#DT"), QStringList({"A:3:N"})) << "named after the first listed file";
    EXPECT_EQ(files(data), QStringList({"Z1.txt"}));
    EXPECT_EQ(files(backup), QStringList({"Z2.txt"}));
}

// Two refusals at different steps. An existing output is met on the last page, when the table
// would be written; a malformed line is met on the first, when the texts are read. In both the
// texts stay in the data folder.
TEST_F(Z9000Wizard, AnExistingOutputOrAMalformedLineWritesNothing)
{
    write(data + "/Z1.txt", "A,2\r\n");
    makeTable(folder + "/Z1.#DT", {handheld_dbf::row("OLD", 5)});
    const QByteArray before = bytes(folder + "/Z1.#DT");
    {
        TdlgZ9000FileList w;
        EXPECT_NE(run(w, false, false), QDialog::Accepted);
        EXPECT_EQ(w.page(), 2);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().at(0).contains("Z1.#DT")) << texts().at(0).toStdString();
        EXPECT_EQ(bytes(folder + "/Z1.#DT"), before);
        EXPECT_EQ(files(data), QStringList({"Z1.txt"}));
        // The backup folder may not exist yet at this point; if it does, it must be empty.
        EXPECT_FALSE(QDir(backup).exists() && !files(backup).isEmpty());
    }
    QFile::remove(folder + "/Z1.#DT");
    env.dialogs().clear();
    write(data + "/Z2.txt", "B,1\r\nC,two\r\n");
    // Z1.txt is still there from the first part and is good, but one bad line in Z2 stops the
    // whole run, so Z1 gives no table either.
    TdlgZ9000FileList w;
    EXPECT_NE(run(w, false, false), QDialog::Accepted);
    EXPECT_EQ(w.page(), 0);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().at(0).contains("Z2.txt line 2: C,two")) << texts().at(0).toStdString();
    EXPECT_EQ(files(folder), QStringList({"Template.DBF"}));
    EXPECT_EQ(files(data), QStringList({"Z1.txt", "Z2.txt"}));
}

// Generated bad texts through the wizard: every line is written or named in
// a message, a text file moves to the backup only when every output from it
// was written, and "Done." only when all were.
TEST_F(Z9000Wizard, BadTextsAreNamedAndNothingIsLostOrLeftHalfDone)
{
    // Bytes from a linear congruential generator with a fixed seed, so each run tests the same
    // noise. quint32 wraps around by definition, and the top byte is used because the low bits of
    // such a generator repeat quickly.
    QByteArray noise(50 * 1024, '\0');
    quint32 seed = 12345;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    struct Case {
        const char *what;
        bool shelf;
        QByteArray text;
        bool accepted;
        // For an accepted case this is not looked at.
        int page;                  // where the wizard stops when refused
        QString message;           // part of the one text shown
        std::map<QString, QStringList> outputs;
    };
    const QString longCode(300, 'C');
    // Most refusals come on page 0, where each line is checked alone. The sum is different:
    // 9999999 fits the field, but twice that, 19999998, does not, which shows only on page 2 when
    // the records are written. Shelves 1.5 and 1.6 must keep the part after the dot or both would
    // become one name. The byte-order mark is a literal of its own because the A after it would be
    // read as part of the hex escape, and the text with a NUL gives its length because it would
    // otherwise end there.
    const std::vector<Case> cases{
        {"shelves cut to one name", true, "1.5,A,2\r\n1.6,B,3\r\n", true, 0, "Done.",
         {{"Z1#1.5.#DT", {"A:2:N"}}, {"Z1#1.6.#DT", {"B:3:N"}}}},
        {"shelves differing in case", true, "a,A,2\r\nA,B,3\r\n", false, 0,
         "Z1.txt line 2: the shelves \"a\" and \"A\" would both be written to Z1#A.#DT", {}},
        {"a shelf that is no file name", true, "../x,A,2\r\n", false, 0,
         "Z1.txt line 1: ../x,A,2\r\nthe shelf \"../x\" cannot be part of a file name", {}},
        {"a quantity too large for its field", false, "A,2\r\nB,1e300\r\n", false, 0,
         "Z1.txt line 2: B,1e300\r\nthe quantity 1e300 does not fit the field QUANTITY", {}},
        {"nan", false, "A,nan\r\n", false, 0, "Z1.txt line 1: A,nan\r\nthe quantity \"nan\" is not a number", {}},
        {"inf", false, "A,2\r\nA,inf\r\n", false, 0, "line 2: A,inf\r\nthe quantity \"inf\" is not a number", {}},
        {"-inf", false, "A,-inf\r\n", false, 0, "the quantity \"-inf\" is not a number", {}},
        {"a sum too large for its field", false, "A,9999999\r\nA,9999999\r\n", false, 2,
         "Write item A: File", {}},
        {"a quantity beyond its bound", false, "A,2\r\nB,99999999999\r\n", false, 0,
         "Z1.txt line 2: B,99999999999\r\nthe quantity 99999999999 does not fit the field QUANTITY", {}},
        {"a code longer than its field", false, "A,1\r\n" + longCode.toLatin1() + ",2\r\n", false, 0,
         "line 2: " + longCode.left(80) + "...\r\nthe code is longer than the field CODE (40 characters)", {}},
        {"a code the data file cannot store", false, "\xd0\x96,1\r\n", false, 0,
         "line 1: \u0416,1\r\nthe code holds \"\u0416\", which the field CODE cannot store", {}},
        {"a lone CR between two records", false, "A,1\rB,2\r\nC,3\n", true, 0, "Done.",
         {{"Z1.#DT", {"A:1:N", "B:2:N", "C:3:N"}}}},
        {"a byte-order mark", false, "\xef\xbb\xbf" "A,1\r\n", true, 0, "Done.", {{"Z1.#DT", {"A:1:N"}}}},
        {"bytes that are not UTF-8", false, "A,1\r\nB\xff\xfe,2\r\n", false, 0, "Z1.txt, line 2: the text is not valid UTF-8", {}},
        {"a NUL inside a code", false, QByteArray("A\0B,1\r\n", 8), false, 0,
         "Z1.txt, line 1: the text holds the control character 0x00", {}},
        {"50 KB of random bytes", false, noise, false, 0, "Z1.txt, line ", {}},
    };
    // Each case starts with the template alone and an empty backup; the text of a refused case is
    // still in the data folder and is overwritten.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : files(folder))
            if (f != "Template.DBF")
                QFile::remove(folder + "/" + f);
        for (const QString &f : files(backup))
            QFile::remove(backup + "/" + f);
        write(data + "/Z1.txt", c.text);
        env.dialogs().clear();
        TdlgZ9000FileList w;
        EXPECT_EQ(run(w, c.shelf, false) == QDialog::Accepted, c.accepted);
        // One message exactly, so a refusal cannot be followed by "Done." and a success cannot
        // hide a warning.
        ASSERT_EQ(texts().size(), 1) << texts().join(" | ").toStdString();
        EXPECT_TRUE(texts().at(0).contains(c.message)) << texts().at(0).toStdString();
        QStringList expected{"Template.DBF"};
        for (const auto &[name, rows] : c.outputs) {
            expected << name;
            EXPECT_EQ(records(folder + "/" + name), rows) << name.toStdString();
        }
        expected.sort();
        // Comparing the whole folder also finds a file that should not be there, such as a partly
        // written table or one under a shortened shelf name.
        EXPECT_EQ(files(folder), expected) << "outputs written, none half done";
        if (c.accepted) {
            EXPECT_EQ(files(backup), QStringList({"Z1.txt"}));
            EXPECT_TRUE(files(data).isEmpty());
        } else {
            EXPECT_EQ(w.page(), c.page);
            // A refusal has to say either that a line is invalid or that no file was written, so
            // the user knows that nothing was converted.
            EXPECT_TRUE(texts().at(0).contains("Invalid Line !") || texts().at(0).contains("No data file was written"))
                << texts().at(0).toStdString();
            EXPECT_EQ(files(data), QStringList({"Z1.txt"})) << "the text stays for another run";
            EXPECT_TRUE(files(backup).isEmpty());
        }
    }
}

// Both wizards read the same text and stop on the last page, each with its temporary files written
// and both showing the name Z1.Tmp. Then one is taken back and rejected while the other finishes.
TEST_F(Z9000Wizard, TwoRunsKeepTheirOwnTemporaryFilesAndBackGoesBack)
{
    write(data + "/Z1.txt", "A,2\r\n");
    TdlgZ9000FileList one, two;
    for (TdlgZ9000FileList *w : {&one, &two}) {
        w->Prepare("S01", data, folder + "/Template.DBF", ".#DT", "F");
        w->NextClick();
        w->NextClick();
        ASSERT_EQ(w->page(), 2);
    }
    EXPECT_EQ(one.MemoTmp->toPlainText(), "Z1.Tmp");
    two.BackClick();
    EXPECT_EQ(two.page(), 1);
    two.BackClick();
    // Three steps back from page 2: the last one is pressed on page 0 and must stay there.
    two.BackClick();
    EXPECT_EQ(two.page(), 0);
    two.reject();
    one.NextClick();
    EXPECT_EQ(one.result(), QDialog::Accepted);
    // A stays 2. Reading the temporary files of both runs would give 4, and sharing them would
    // leave nothing to read after the other run was rejected.
    EXPECT_EQ(records(folder + "/Z1.#DT"), QStringList({"A:2:N"})) << "the other run's files were not read";
}

// Each of the wizard's three steps (reading the texts, the temporary files,
// the count files) refuses Esc, the close and a second click of Next, Back
// and the rest fired from inside it; the files are converted once.
TEST_F(Z9000Wizard, EachStepRefusesEscCloseAndASecondClick)
{
    write(data + "/Z1.txt", "A,2\r\nB,1\r\n");
    write(data + "/Z2.txt", "A,3\r\n");
    TdlgZ9000FileList w;
    w.Prepare("S01", data, folder + "/Template.DBF", ".#DT", "F");
    w.show();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        env.dialogs().clear();
        // A new probe for each step, made before the click, because the step runs inside
        // mouseClick.
        testsupport::RunProbe probe;
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // The third step accepts and closes the wizard, so only the first two can be checked for
        // the next page and a working button.
        if (step < 2) {
            EXPECT_EQ(w.page(), step + 1) << "one step forward";
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.btnNext->isEnabled());
        }
    }
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(env.dialogs().texts().last(), "Done.");
    // A is 2+3 and B is 1; a step carried out twice would show here as doubled counts or as a
    // refused output.
    EXPECT_EQ(records(folder + "/Z1.#DT"), QStringList({"A:5:N", "B:1:N"}));
    EXPECT_EQ(files(backup), QStringList({"Z1.txt", "Z2.txt"}));
}

} // namespace
