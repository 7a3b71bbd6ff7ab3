// Rows read for the document kinds' import tools: spreadsheet and CSV rows
// with their cells kept as a list, the code check, "All -> SKU", and the
// rows handed on.
#include "DocumentFixture.h"

#include "documents/ExcelDoc.h"
#include "documents/dlg_ExcelDoc.h"
#include "platform/files/XlsxWriter.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QTimer>
#include <QPushButton>

using namespace documents;

namespace {

// A failed open ends this helper only, since ASSERT_TRUE just returns from the function it stands
// in. The calling test runs on with the failure recorded, and its next read then finds no file.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is not opened in text mode, so "\r\n" in a test's text reaches the disk as typed. f
    // closes when the helper returns, which is before the caller reads the file back.
    f.write(text);
}

// Turns rows back into text, so that one comparison covers the row number, the cells and the
// quoting together.
QStringList texts(const std::vector<ImportRow> &rows)
{
    QStringList result;
    for (const ImportRow &row : rows)
        result << row.text();
    return result;
}

// The fixture the spreadsheet programs convert: numbers, an ISO date, empty
// cells, a cell holding a comma, and a hole in column A at row 5.
const QByteArray SampleCsv = "SKU,QTY,COST,DATE,NOTE\n"
                             "P1,3,2.5,2026-03-01,plain\n"
                             "P2,10,1.25,,\"red, large\"\n"
                             "P3,,4,2026-03-15,\n"
                             ",7,1,,after the hole\n"
                             "P4,1,1,,never read\n";

// A cell as read against openpyxl's text of it. A date matches as a date:
// the old binary format carries no format codes the reader can use, so its
// dates show in the program's date format.
bool sameCell(const QString &read, const QString &expected)
{
    // Numbers, notes and empty cells have to agree as text; the date reading below is tried for
    // what is left.
    if (read == expected)
        return true;
    const QDate iso = QDate::fromString(expected, Qt::ISODate);
    // The isValid test has to stay: text that is no date parses to a null QDate, and two null
    // dates are equal, so without it "abc" would match "xyz".
    return iso.isValid() && QDate::fromString(read, ShortDateFormat) == iso;
}

} // namespace

TEST(ImportRows, TextsFieldsAndTheirRoundTrip)
{
    struct Case {
        QString text;
        int number;
        QStringList cells;
    } cases[] = {
        {"1,P1,3,2.5,,", 1, {"P1", "3", "2.5", ""}},           // a spreadsheet row: every cell followed by ","
        {"4,P2,\"red, large\",9", 4, {"P2", "red, large", "9"}},  // the comma stays inside its cell
        {"7,P3,5", 7, {"P3", "5"}},
        {"2,\"say \"\"hi\"\"\",1", 2, {"say \"hi\"", "1"}},
    };
    for (const Case &c : cases) {
        // The comma at the end of a spreadsheet row closes its last cell and opens no new one:
        // "1,P1,3,2.5,," gives four cells, the fourth empty. The row still has to remember that
        // comma, because text() must give back the same string, while "7,P3,5" must come back
        // without one.
        const ImportRow row = ImportRow::parse(c.text);
        EXPECT_EQ(row.number, c.number);
        EXPECT_EQ(row.cells, c.cells) << c.text.toStdString();
        EXPECT_EQ(row.text(), c.text);
        // Asking for a field past the last cell gives empty text and is no error, so a short row
        // can be read like a full one.
        EXPECT_EQ(row.field(c.cells.size() + 1), "");
    }
    // Fields count from 1 and leave out the row number, so field 3 is the third cell. Splitting at
    // the comma inside the quotes would give the tail of "red, large" here instead of 9.
    EXPECT_EQ(ImportRow::parse("4,P2,\"red, large\",9").field(3), "9");
}

TEST(ImportRows, CsvSkipsBlankLinesAndKeepsCountingTheFilesLines)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("lines.csv");
    writeFile(csv, "P1,3\r\n\r\n   \r\nP2,\"1,5\",x\r\n");
    const std::vector<ImportRow> rows = ReadCsvRows(csv);
    EXPECT_EQ(texts(rows), QStringList({"1,P1,3", "4,P2,\"1,5\",x"}));
    EXPECT_EQ(rows[1].field(3), "x");
    EXPECT_THROW(ReadCsvRows(dir.filePath("missing.csv")), files::FileError);

    // a single row gets "0,0,0" before it, for callers that count rows minus one
    EXPECT_EQ(texts(RowsForCallers({rows[0]})), QStringList({"0,0,0", "1,P1,3"}));
    // Two rows are handed on as they are; the filler row is for a lone row.
    EXPECT_EQ(RowsForCallers(rows).size(), 2u);
}

TEST(ImportRows, WorkbookRowsStopAtAnEmptyColumnA)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("book.xlsx");
    files::XlsxWriter writer(book);
    writer.addSheet("Sheet1");
    const QStringList rows[] = {{"SKU", "QTY", "COST"}, {"P1", "3", ""}, {"P2", "4", "1,5"}, {"P9", "1", "2"}, {"", "5", "5"},
                                {"P3", "6", "6"}};
    // Empty texts are not written, so the sheet has real gaps. The width comes from the headings:
    // P1 has no COST, yet its row still gets four cells. The fifth sheet row has nothing in column
    // A, so reading ends there and P3 is not reached, though it is filled.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            if (!rows[r][c].isEmpty())
                writer.writeText(r, c, rows[r][c]);
    writer.close();
    // row 1 has three filled cells: four cell values, each followed by ","
    EXPECT_EQ(texts(ReadWorkbookRows(book)),
              QStringList({"1,SKU,QTY,COST,,", "2,P1,3,,,", "3,P2,4,\"1,5\",,", "4,P9,1,2,,"}));
}

TEST(ImportRows, WorkbooksMadeByLibreOfficeGiveTheRowsOpenpyxlReads)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // A missing tool fails the test and does not skip it, so a machine without the tools cannot
    // pass unnoticed.
    if (soffice.isEmpty() || !QFile::exists("/usr/bin/python3"))
        FAIL() << "LibreOffice (soffice) or python3-openpyxl missing: run scripts/deps";
    QTemporaryDir dir;
    const QString csv = dir.filePath("sample.csv");
    writeFile(csv, SampleCsv);
    // Both formats are made from the same CSV, so the .xls can be checked too: openpyxl does not
    // read that format, and its view of the .xlsx serves for both.
    for (const QString format : {"xlsx", "xls"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The profile lies in the temporary folder, so the conversion does not depend on the
        // user's own LibreOffice profile or on an office already running with it.
        p.start(soffice, {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless", "--norestore",
                          "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", dir.path(), csv});
        ASSERT_TRUE(p.waitForFinished(240000));
        // The converted file is the proof of success. The merged output of the program is printed
        // if it is not there.
        ASSERT_TRUE(QFile::exists(dir.filePath("sample." + format))) << p.readAll().toStdString();
    }
    // openpyxl's view of the .xlsx: each cell as text (dates as their day)
    const QString script =
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "def text(v):\n"
        "    if v is None: return ''\n"
        "    if hasattr(v, 'strftime'): return v.strftime('%Y-%m-%d')\n"
        "    if isinstance(v, float) and v.is_integer(): return str(int(v))\n"
        "    return str(v)\n"
        "print(json.dumps([[text(c.value) for c in r] for r in ws.iter_rows()]))\n";
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, dir.filePath("sample.xlsx")});
    ASSERT_TRUE(py.waitForFinished(60000));
    // The missing module gets a message of its own. Any other failure of the script leaves no JSON
    // to parse, so the array is empty and the size check below stops the test.
    if (py.exitCode() != 0 && py.readAllStandardError().contains("No module named 'openpyxl'"))
        FAIL() << "python3-openpyxl missing: run scripts/deps";
    const QJsonArray expected = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    // openpyxl returns the heading and all five data rows, also those from the hole on; the
    // program's reader must stop after four.
    ASSERT_EQ(expected.size(), 6);

    for (const QString format : {"xlsx", "xls"}) {
        SCOPED_TRACE(format.toStdString());
        const std::vector<ImportRow> rows = ReadWorkbookRows(dir.filePath("sample." + format));
        ASSERT_EQ(rows.size(), 4u);   // the hole in column A at row 5 ends the rows
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(rows[size_t(r)].number, r + 1);
            ASSERT_EQ(rows[size_t(r)].cells.size(), 6);   // five filled headings, plus one
            const QJsonArray cells = expected[r].toArray();
            // The CSV has five columns, so openpyxl has no sixth cell to offer. The extra cell of
            // the program's row is compared with empty text instead, without reading past the
            // array.
            for (int c = 0; c < 6; ++c)
                EXPECT_TRUE(sameCell(rows[size_t(r)].cells[c], c < cells.size() ? cells[c].toString() : QString()))
                    << rows[size_t(r)].cells[c].toStdString() << " at row " << r + 1 << " column " << c + 1;
        }
        // The empty date keeps its place between the commas, which is why the note stays in field
        // 5.
        EXPECT_EQ(rows[2].text(), "3,P2,10,1.25,,\"red, large\",,");
        EXPECT_EQ(rows[2].field(5), "red, large");
    }
}

// Adds nothing to DocumentTest; gtest names a suite after its fixture class, so this gives the
// import tests a suite of their own.
class ImportCodesTest : public DocumentTest {};

TEST_F(ImportCodesTest, ChkErrorAndAllToSkuFindCodesBarcodesAndAlus)
{
    // The rows below reach their items by different ways: P1 by its code, BC2 by the item's
    // barcode, ALU2 by its ALU and EXTRA1 by the table of further barcodes. NOPE matches none of
    // them.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'ALU2', M_BARCODE = 'BC2' WHERE M_PLUCODE = 'P2'");
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P1-1', 'EXTRA1')");
    std::vector<ImportRow> rows = {ImportRow::parse("1,SKU,QTY,,"), ImportRow::parse("2,P1,3,,"),
                                   ImportRow::parse("3,BC2,4,,"),   ImportRow::parse("4,ALU2,5,,"),
                                   ImportRow::parse("5,EXTRA1,6,,"), ImportRow::parse("6,NOPE,7,,")};
    // the heading row is never checked; the extra barcode is not a code ChkError knows
    EXPECT_EQ(CheckImportCodes(app(), rows),
              QStringList({"5,EXTRA1,6,, ... [Error End]", "6,NOPE,7,, ... [Error End]"}));
    // The rows are changed in place. The code read from the file is kept as a note at the end,
    // also where it was the SKU already, as in "<-P1".
    ConvertImportCodesToSku(app(), rows);
    EXPECT_EQ(texts(rows), QStringList({"1,SKU,QTY,,", "2,P1,3,,, <-P1", "3,P2,4,,, <-BC2", "4,P2,5,,, <-ALU2",
                                        "5,P1,6,,, <-EXTRA1", "6,<ERROR>,7,,, <-NOPE"}));
    // The row ended with a comma, so adding the note leaves an empty fourth field before it:
    // "<ERROR>", 7, empty, empty, note. In a CSV row such as the one below, the note follows the
    // last cell directly and is field 3.
    EXPECT_EQ(rows[5].field(5), " <-NOPE");
    // a row without the trailing comma (a CSV row)
    std::vector<ImportRow> csv = {rows[0], ImportRow::parse("7,ALU2,5")};
    // The heading goes along in front because the heading row is passed over; the CSV row has to
    // stand behind it to be converted.
    ConvertImportCodesToSku(app(), csv);
    EXPECT_EQ(csv[1].text(), "7,P2,5, <-ALU2");
    // A check without errors still returns one line, so an empty list is not the sign of success.
    EXPECT_EQ(CheckImportCodes(app(), {rows[0], rows[1]}), QStringList({" * Clear * "}));
}

TEST_F(ImportCodesTest, ImportedLinesAreOneBatchWithTotalsOnce)
{
    const QString id = dm->NewDocument();
    dm->CurrentId = id;
    QStringList unknown;
    // There are three rows, so RowsForCallers adds no filler. The first of them is an item line
    // here, not a heading, and is imported like the others. NOPE is reported through the last
    // argument and does not hold back P1 and P2.
    const std::vector<LineInput> lines = ImportLines(
        app(), RowsForCallers({ImportRow::parse("2,P1,3,\"a, b\",,"), ImportRow::parse("3,NOPE,1"),
                               ImportRow::parse("4,P2,4.5")}),
        &unknown);
    EXPECT_EQ(unknown, QStringList({"NOPE"}));
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(dm->AddLines(id, "H", lines));
    // The header holds 3 + 4.5 = 7.5, the sum of the two known lines.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 7.5);
}

TEST_F(ImportCodesTest, CodesLongerThanAnyItemsAreNamedNotLookedUp)
{
    const QString longCode(10000, 'X');
    std::vector<ImportRow> rows = {ImportRow::parse("1,SKU,QTY,,"), ImportRow::parse("2," + longCode + ",3,,"),
                                   ImportRow::parse("3,P1,4,,")};
    // The heading is passed over and P1 is known, so the one entry belongs to the long code. It
    // gives the row and column instead of repeating 10,000 characters.
    const QStringList log = CheckImportCodes(app(), rows);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(" ... [Row 2, column 1: text longer than ")) << log[0].left(200).toStdString();
    // Conversion treats the long code like an unknown one and still goes on to the row after it.
    ConvertImportCodesToSku(app(), rows);
    EXPECT_EQ(rows[1].field(1), "<ERROR>");
    EXPECT_EQ(rows[2].field(1), "P1");
}

TEST_F(ImportCodesTest, RowsBeyondTheLimitAreToldAndTheUserChooses)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("big.xlsx");
    {
        files::XlsxWriter w(book);
        w.writeText(0, 0, "SKU");
        w.writeText(0, 1, "QTY");
        // With the heading the sheet has 100,001 rows. 99,999 of them are read, which leaves the 2
        // reported as unread.
        for (int r = 1; r <= 100000; ++r) {
            w.writeText(r, 0, "P1");
            w.writeNumber(r, 1, 1);
        }
        w.close();
    }
    // Starts at a value no count can have, so the check below shows that the call has set it.
    int unread = -1;
    EXPECT_EQ(ReadWorkbookRows(book, &unread).size(), 99999u);
    EXPECT_EQ(unread, 2);
    EXPECT_EQ(RowsLeftUnreadText(9999, 90002), "Only the first 9999 rows were read; 90,002 rows were not imported.");

    TdlgExcelDoc dialog(app());
    dialog.Memo1->setPlainText("kept");
    // The answer is laid ready first, because the question comes up while ReadWorkbook is still
    // running. No has to leave the window's text as it was; Yes, further down, takes the rows that
    // were read.
    env.dialogs().answer(ui::No);
    dialog.ReadWorkbook(book);
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("Only the first 99999 rows were read; 2 rows were not imported."))
        << env.dialogs().last().toStdString();
    EXPECT_EQ(dialog.Memo1->toPlainText(), "kept");
    env.dialogs().answer(ui::Yes);
    dialog.ReadWorkbook(book);
    // 99,999 lines have 99,998 breaks between them.
    EXPECT_EQ(dialog.Memo1->toPlainText().count('\n'), 99998);

    // a workbook naming one far-away cell, chosen and read from the event loop
    const QString far = dir.filePath("far.xlsx");
    {
        files::XlsxWriter w(far);
        w.writeText(0, 0, "SKU");
        // The writer counts from 0, so this is row 1,048,576 and column 16,384, the last cell an
        // .xlsx sheet can have. Two cells are filled, but the sheet's extent is the whole grid.
        w.writeNumber(1048575, 16383, 1);
        w.close();
    }
    env.dialogs().clear();
    env.dialogs().answerPath(far);
    // The click runs inside processEvents, as a user's would. Qt does not carry exceptions through
    // its event loop, so the refusal has to arrive as a dialog and not as an error thrown out of
    // the slot.
    QTimer::singleShot(0, dialog.cxButton2, &QPushButton::click);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("reaches row 1,048,576 and column 16,384"))
        << env.dialogs().last().toStdString();
    EXPECT_EQ(dialog.Memo1->toPlainText().count('\n'), 99998) << "the rows read before stay";
}

TEST_F(ImportCodesTest, WindowHandsRowsOnAndTheFileListFiltersByMask)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("one.csv"), "P1,2\n");
    TdlgExcelDoc dialog(app());
    env.dialogs().answerPath(dir.filePath("one.csv"));
    dialog.cxButton7Click();
    EXPECT_EQ(dialog.wwDBEdit1->text(), dir.filePath("one.csv"));
    EXPECT_EQ(dialog.Memo1->toPlainText(), "1,P1,2");
    dialog.CheckBox1->setChecked(true);
    // Hands the rows over through ImportRows(), which outlives the window. This is a lone row, so
    // the filler comes before it.
    dialog.BitBtn1Click();
    EXPECT_EQ(texts(ImportRows()), QStringList({"0,0,0", "1,P1,2"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("one.csv")));   // deleted after read
    // Opening another window empties the shared rows, so a caller has to take them before that
    // happens.
    TdlgExcelDoc second(app());
    EXPECT_TRUE(ImportRows().empty());   // cleared when the window opens

    writeFile(dir.filePath("PO-SUP1.csv"), "x");
    writeFile(dir.filePath("PO-SUP2.csv"), "x");
    // The folder's name fits the mask as well; the count of 1 below shows that folders are left
    // out.
    QDir(dir.path()).mkdir("dir-SUP1.csv");
    TdlgExcelDocFileList list;
    list.Prepare(dir.path(), "*-SUP1.csv");
    EXPECT_EQ(list.windowTitle(), dir.path());
    ASSERT_EQ(list.ListBox1->count(), 1);
    EXPECT_EQ(list.ListBox1->item(0)->text(), "PO-SUP1.csv");
    // A second Prepare replaces the list; if it added to it, PO-SUP1.csv would still be there.
    list.Prepare(dir.path(), "*-SUP9.csv");
    EXPECT_EQ(list.ListBox1->count(), 0);
}
