/*
 * Checks the shell's general helpers: rounding, padding and splitting of texts, barcode check
 * digits, number pictures, password strength, starting programs, emptying folders and writing a
 * grid to a comma file. Most tests run small tables of inputs through functions that need no
 * setup. Those that touch files or show messages create a TestEnv, whose folder holds the files
 * and whose dialog record is compared. The grid tests share a fixture with a small model and a
 * view on it.
 */
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array. The expected texts start with the byte mark,
// so a file that was never written fails the comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RoundValue, ModesDigitsAndSigns)
{
    // The digit count is a power of ten giving the step: -2 rounds to 0.01, 0 to 1 and 1 to 10.
    // Down means towards the lower number and up towards the higher, so -2.341 goes down to -2.35,
    // while truncation goes towards zero.
    struct Case { int digits; int mode; double value; double expected; };
    const Case cases[] = {
        // The nudge makes 2.345 (stored a hair below) round up to 2.35.
        {-2, RoundNearest, 2.345, 2.35},
        {-2, RoundNearest, 2.344, 2.34},
        {-2, RoundDown, 2.349, 2.34},
        {-2, RoundDown, 2.35, 2.35},
        {-2, RoundUp, 2.341, 2.35},
        {-2, RoundUp, 2.34, 2.34},
        // Binary noise above a step does not lift round-up to the next step.
        {-2, RoundUp, 1.2300000000001, 1.23},
        {-2, RoundTruncate, 2.349, 2.34},
        {-2, RoundTruncate, 1.23, 1.23},
        // Negative values: the nudge goes the same way whatever the sign.
        {-2, RoundNearest, -2.345, -2.34},
        {-2, RoundNearest, -2.346, -2.35},
        {-2, RoundDown, -2.341, -2.35},
        {-2, RoundUp, -2.349, -2.34},
        {-2, RoundTruncate, -2.349, -2.34},
        // Other digit counts: thousandths, units, tens.
        {-3, RoundNearest, 1.0005, 1.001},
        {0, RoundNearest, 2.5, 3},
        {0, RoundDown, 7.9, 7},
        {1, RoundNearest, 15, 20},
        {1, RoundUp, 11, 20},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundValue(c.digits, c.mode, true, c.value), c.expected)
            << "digits " << c.digits << " mode " << c.mode << " value " << c.value;
}

TEST(RoundValue, SwitchOffZeroAndUnknownModeLeaveTheValue)
{
    EXPECT_DOUBLE_EQ(RoundValue(-2, RoundNearest, false, 2.345), 2.345);
    EXPECT_DOUBLE_EQ(RoundValue(-2, RoundUp, true, 0.0), 0.0);
    // An unknown mode makes the rounding fail: the value comes back unnudged.
    EXPECT_DOUBLE_EQ(RoundValue(-2, 7, true, 2.345), 2.345);
    // Called directly, the same mode throws, while RoundValue hands back its input. Direct callers
    // must expect the exception.
    EXPECT_THROW(RoundToMode(1.0, -2, 7), std::invalid_argument);
}

TEST(Texts, PadRightAndLeft)
{
    // Blanks at both ends are removed before the width is applied, so the text counts as two
    // characters and gets two dots.
    EXPECT_EQ(PadR("  AB ", 4, '.'), "AB..");
    EXPECT_EQ(PadR("  AB ", 1, '.'), "A");
    EXPECT_EQ(PadL("  AB ", 4, '.'), "..AB");
    // A text that is too long loses its right end here too: padding on the left still keeps the
    // first characters.
    EXPECT_EQ(PadL("  AB ", 1, '.'), "A");
    EXPECT_EQ(PadR("\tAB\r\n", 2, '.'), "AB");
    EXPECT_EQ(PadR("AB", 0, '.'), "");
    // A negative width behaves like zero.
    EXPECT_EQ(PadL("AB", -1, '.'), "");
    EXPECT_EQ(PadL("", 3, '0'), "000");
}

TEST(Texts, GetField)
{
    struct Case { const char *text; const char *delimiter; int index; const char *expected; };
    // Fields count from zero and empty ones keep their place, so the C in A,B,,C is field 3. An
    // index outside the text gives an empty result, which a caller cannot tell from an empty
    // field.
    const Case cases[] = {
        {"P001-L02", "-", 0, "P001"}, {"P001-L02", "-", 1, "L02"}, {"P001-L02", "-", 2, ""},
        {"A,B,,C", ",", 2, ""}, {"A,B,,C", ",", 3, "C"},
        {"A,B,", ",", 1, "B"}, {"A,B,", ",", 2, ""},
        {"", ",", 0, ""},
        {"A||B||C", "||", 2, "C"},                     // longer delimiter
        {"A\r\nX,B", ",", 1, "X"},                    // a line break splits a field
        {"A,B", ",", -1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetField(c.text, c.delimiter, c.index), c.expected) << c.text << " " << c.index;
}

TEST(Ean, CheckDigitsAgreeWithGs1)
{
    // Digits are weighted 1, 3, 1, 3 from the left: 20 + 3 * 23 = 89, and 1 is missing to the next
    // ten.
    EXPECT_EQ(Ean13CheckDigit("400638133393"), "1");
    EXPECT_EQ(Ean13CheckDigit("590123412345"), "7");
    EXPECT_EQ(Ean13CheckDigit("5901234123450999"), "7");   // extra characters ignored
    // With seven digits the weights start with 3: 3 * 24 + 14 = 86, so the check digit is 4.
    EXPECT_EQ(Ean8CheckDigit("9638507"), "4");
    EXPECT_EQ(Ean8CheckDigit("7351353"), "7");
    // The exception is caught by hand because its text matters too: it must name the offending
    // character.
    try {
        Ean13CheckDigit("59012341234X");
        FAIL() << "no conversion error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "'X' is not a valid integer value");
    }
}

TEST(Ean, CompleteEanCodeBySwitchAndKind)
{
    testsupport::TestEnv env(false);
    // Switches: P8, P13, B8, B13, A8, A13.
    EXPECT_EQ(CompleteEanCode("7351353", "P", "T", "F", "F", "F", "F", "F"), "73513537");
    // Kind P follows its own switch for the code's length. P8 is off, so the code stays as it is
    // although the five other switches are on.
    EXPECT_EQ(CompleteEanCode("7351353", "P", "F", "T", "T", "T", "T", "T"), "7351353");
    EXPECT_EQ(CompleteEanCode("590123412345", "B", "F", "F", "F", "T", "F", "F"), "5901234123457");
    EXPECT_EQ(CompleteEanCode("590123412345", "A", "F", "F", "F", "T", "F", "F"), "590123412345");
    EXPECT_EQ(CompleteEanCode("4006381333931", "A", "F", "F", "F", "F", "F", "T"), "4006381333931");
    // A code with a letter is left alone before any digit is calculated, so it raises no
    // conversion error even with every switch on.
    EXPECT_EQ(CompleteEanCode("73A1353", "P", "T", "T", "T", "T", "T", "T"), "73A1353");
    EXPECT_EQ(CompleteEanCode("123456", "P", "T", "T", "T", "T", "T", "T"), "123456");
    // Adding a missing check digit is silent. A message appears only when an existing digit is
    // replaced, as in the two calls below.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    EXPECT_EQ(CompleteEanCode("5901234123450", "P", "F", "T", "F", "F", "F", "F"), "5901234123457");
    EXPECT_EQ(CompleteEanCode("96385070", "B", "F", "F", "T", "F", "F", "F"), "96385074");
    EXPECT_EQ(env.dialogs().texts(),
              QStringList({"Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n"
                           "5901234123450 --> 5901234123457",
                           "Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n"
                           "96385070 --> 96385074"}));
}

TEST(Pictures, DecimalsAndFormats)
{
    EXPECT_EQ(PictureDecimals("0.000"), 3);
    EXPECT_EQ(PictureDecimals("0.00"), 2);
    EXPECT_EQ(PictureDecimals("#,##0"), 0);
    EXPECT_EQ(PictureDecimals("0."), 0);
    // With several points, the places after the last one count.
    EXPECT_EQ(PictureDecimals("0.00.000"), 3);
    EXPECT_EQ(DecimalFormat(3), "##0.000");
    EXPECT_EQ(DecimalFormat(0), "##0");
    EXPECT_EQ(DecimalFormat(-1), "##0");
}

TEST(OneLiners, IsStrongPassword)
{
    EXPECT_TRUE(IsStrongPassword("Abcdefg1"));
    EXPECT_FALSE(IsStrongPassword("abcdefg1"));
    EXPECT_FALSE(IsStrongPassword("ABCDEFG"));
    // Seven characters are too few, even with a capital, small letters and a digit.
    EXPECT_FALSE(IsStrongPassword("Abcdef1"));
}

TEST(SiblingPrograms, RunAndWaitSaysWhetherTheProgramStarted)
{
    testsupport::TestEnv env(false);
    const QString script = env.path("Tool.sh");
    env.writeFile("Tool.sh", "#!/bin/sh\nexit $1\n");
    // Without the execute permission the script could not be started, and the first check would
    // fail for the wrong reason.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(RunAndWait(script, " 0"));
    EXPECT_FALSE(RunAndWait(env.path("missing"), ""));
}

TEST(Folders, DeleteFolderFilesKeepsSubfolders)
{
    testsupport::TestEnv env(false);
    QDir(env.appPath()).mkpath("Work/Sub");
    env.writeFile("Work/a.txt", "a");
    // Names starting with a dot are hidden on Unix, and a plain QDir listing leaves them out, so
    // deleting them needs a listing that asks for hidden files.
    env.writeFile("Work/.hidden", "h");
    env.writeFile("Work/Sub/b.txt", "b");
    QFile::setPermissions(env.path("Work/a.txt"), QFileDevice::ReadOwner);
    DeleteFolderFiles(env.path("Work"));
    EXPECT_FALSE(QFile::exists(env.path("Work/a.txt")));
    EXPECT_FALSE(QFile::exists(env.path("Work/.hidden")));
    EXPECT_TRUE(QFile::exists(env.path("Work/Sub/b.txt")));
    DeleteFolderFiles(env.path("NoSuchFolder"));   // nothing to do, no error
}

// A spreadsheet program reads a comma file as UTF-8 only after this mark.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Holds two rows and three columns, the last one hidden. Its heading and its x values must not
// turn up in any exported file.
class GridToCsvTest : public ::testing::Test {
protected:
    testsupport::TestEnv env{false};
    QStandardItemModel model{0, 3};
    QTableView grid;

    void SetUp() override
    {
        model.setHorizontalHeaderLabels({"Code", "Name", "Secret"});
        addRow("A1", "Apple");
        addRow("B2", "Pear");
        grid.setModel(&model);
        // Columns can be hidden only once the view has a model, since before that the header has
        // no sections.
        grid.setColumnHidden(2, true);
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    void addRow(const QString &code, const QString &name)
    {
        // The model takes ownership of the items.
        model.appendRow({new QStandardItem(code), new QStandardItem(name), new QStandardItem("x")});
    }
};

TEST_F(GridToCsvTest, AllRowsWhenNothingIsSelectedAndTheCurrentRowStays)
{
    // NoUpdate moves the current cell without selecting it, so the selection stays empty and all
    // rows are written.
    grid.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::NoUpdate);
    GridToCsv(&grid, env.path("out.csv"));
    EXPECT_EQ(readAll(env.path("out.csv")), Bom + "Code,Name\r\nA1,Apple\r\nB2,Pear\r\n");
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridToCsvTest, SelectedRowsInTheOrderOfSelection)
{
    addRow("C3", "Plum");
    // The lower row is selected first, so the file must list C3 before A1, not in grid order.
    grid.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    GridToCsv(&grid, env.path("out.csv"));
    EXPECT_EQ(readAll(env.path("out.csv")), Bom + "Code,Name\r\nC3,Plum\r\nA1,Apple\r\n");
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridToCsvTest, FieldsWithCommasQuotesOrLineBreaksAreQuoted)
{
    addRow("C,3", "say \"hi\"");
    addRow("D4", "two\r\nlines");
    GridToCsv(&grid, env.path("out.csv"));
    // A field with a comma, quote or line break is put in quotes and its own quotes are doubled,
    // while D4 stays bare. The line break inside the field is kept as it is.
    EXPECT_EQ(readAll(env.path("out.csv")),
              Bom + "Code,Name\r\nA1,Apple\r\nB2,Pear\r\n\"C,3\",\"say \"\"hi\"\"\"\r\nD4,\"two\r\nlines\"\r\n");
}

TEST_F(GridToCsvTest, UnwritableFileRaisesAnError)
{
    // The export does not create missing folders; the caller must make sure that the target folder
    // exists.
    EXPECT_THROW(GridToCsv(&grid, env.path("no/such/folder/out.csv")), std::runtime_error);
}

} // namespace
