// The purchase order's workbook reader and its three imports: lines as
// openpyxl reads the LibreOffice workbooks, merged rows, the cost rule's
// base, header values from the last row, the supplier of the second row,
// and a stopping row that leaves the order as it was.
#include "PurchaseFixture.h"

#include "purchasing/PurchaseImports.h"
#include "purchasing/PurchaseRules.h"
#include "platform/files/XlsxWriter.h"
#include "purchasing/dlg_ExcelGPO.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using documents::ImportRow;
using namespace purchasing;

namespace {

// A failed open is recorded and ends only this helper, since ASSERT_TRUE returns from the function
// it stands in; that is also why the helper returns void. The file is closed when f goes out of
// scope, so a reader called afterwards sees the whole text.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Each text begins with the row's number, and the fields follow it. The expected messages count
// columns after that number: in "2,P3,two" the quantity "two" is column 2.
std::vector<ImportRow> rows(const QStringList &texts)
{
    std::vector<ImportRow> result;
    for (const QString &t : texts)
        result.push_back(ImportRow::parse(t));
    return result;
}

// Workbooks LibreOffice makes from CSV texts, all in one run; false when it cannot.
bool convert(const QString &folder, const QStringList &csvs, const QString &format)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary folder keeps the run apart from a LibreOffice already open
    // under the user's own profile. The CSV paths come last, so one process converts the whole
    // batch.
    p.start(soffice, QStringList({"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--norestore",
                                  "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", folder}) + csvs);
    p.waitForFinished(240000);
    // Success is judged by the files made, not by the exit code: three.csv must have left
    // three.xlsx (or three.xls) in the folder, and one missing result fails the whole batch.
    for (const QString &csv : csvs)
        if (!QFile::exists(folder + "/" + QFileInfo(csv).completeBaseName() + "." + format))
            return false;
    return true;
}

// The reader's lines as openpyxl sees the .xlsx, each cell as text (a date
// as its ISO day), by the same rule: the leading filled headings (at most
// 20), rows down to the first empty column A.
QJsonArray openpyxlLines(const QString &xlsx)
{
    // Whole floats are printed without a fraction, so 3.0 becomes "3" and can be compared as text.
    // n stops at the first empty heading: SKU,QTY,,COST gives 2, and later columns are dropped
    // from the rows too. A row shorter than n is filled up with empty texts.
    const QString script =
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "def text(v):\n"
        "    if v is None: return ''\n"
        "    if hasattr(v, 'strftime'): return v.strftime('%Y-%m-%d')\n"
        "    if isinstance(v, float) and v.is_integer(): return str(int(v))\n"
        "    return str(v)\n"
        "rows = [[text(c.value) for c in r] for r in ws.iter_rows()]\n"
        "n = 0\n"
        "while n < 20 and n < len(rows[0]) and rows[0][n] != '': n += 1\n"
        "out = []\n"
        "for r in rows[:9999]:\n"
        "    if not r or r[0] == '': break\n"
        "    out.append([(r[c] if c < len(r) else '') for c in range(n)])\n"
        "print(json.dumps(out))\n";
    QProcess py;
    // With -c, Python puts "-c" in argv[0], so the workbook's path arrives as argv[1].
    py.start("/usr/bin/python3", {"-c", script, xlsx});
    py.waitForFinished(60000);
    // The function returns a value, so only the non-fatal EXPECT form compiles here. After a
    // failed script the output parses to an empty array, and the caller's check of the line count
    // ends the test.
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

// The two sides are not interchangeable: expected may hold an ISO day from the script, while read
// holds the reader's text in ShortDateFormat. A text such as "plain" is no ISO date, so it must
// match exactly.
bool sameCell(const QString &read, const QString &expected)
{
    if (read == expected)
        return true;
    const QDate iso = QDate::fromString(expected, Qt::ISODate);
    return iso.isValid() && QDate::fromString(read, ShortDateFormat) == iso;
}

} // namespace

// The same four sheets are read as .xlsx, .xls and .csv, and what openpyxl finds in the .xlsx is
// the measure for all three. The reader must therefore give the same lines whatever the file
// format.
TEST(GpoReader, LibreOfficeWorkbooksGiveTheLinesOpenpyxlReads)
{
    QTemporaryDir dir;
    // lines counts the heading row as well: "wide" has one row of data and expects 2. fields is
    // the number of columns kept, which is 2 for "gap" although its heading row names three.
    struct Case {
        const char *name;
        QByteArray csv;
        int lines, fields;
    } cases[] = {
        // 3 headings and 2 rows: 3 lines of 3 fields, each ending ","
        {"three", "SKU,QTY,COST\nP1,3,2.5\nP2,4,\n", 3, 3},
        // numbers, a date, empty cells, a hole in column A that ends the reading
        {"hole", "SKU,QTY,DATE,NOTE\nP1,3,2026-03-01,plain\nP2,,,\n,7,2026-03-02,after the hole\nP4,1,,never\n", 3, 4},
        // a gap in the heading row cuts the columns there
        {"gap", "SKU,QTY,,COST\nP1,3,x,2\nP2,4,y,5\n", 3, 2},
        // more than 20 headings: 20 columns
        {"wide", "H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11,H12,H13,H14,H15,H16,H17,H18,H19,H20,H21,H22\n"
                 "P1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22\n", 2, 20},
    };
    QStringList csvs;
    for (const Case &c : cases) {
        csvs << dir.filePath(QString(c.name) + ".csv");
        writeFile(csvs.last(), c.csv);
    }
    ASSERT_TRUE(convert(dir.path(), csvs, "xlsx")) << "LibreOffice (soffice) missing or failed: run scripts/deps";
    ASSERT_TRUE(convert(dir.path(), csvs, "xls"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = dir.filePath(QString(c.name) + ".csv");
        const QString xlsx = dir.filePath(QString(c.name) + ".xlsx");
        const QString xls = dir.filePath(QString(c.name) + ".xls");
        const QJsonArray expected = openpyxlLines(xlsx);
        // Must be fatal: the loops below index expected by line number up to c.lines.
        ASSERT_EQ(expected.size(), c.lines);
        for (const QString &book : {xlsx, xls, csv}) {
            SCOPED_TRACE(book.toStdString());
            const QStringList lines = ReadGpoLines(book);
            ASSERT_EQ(lines.size(), c.lines);
            const std::vector<ImportRow> read = GpoRowsFromLines(lines);
            for (int r = 0; r < c.lines; ++r) {
                // The closing comma ends the last field and does not open another. "P2,4,,"
                // therefore holds three fields, P2, 4 and an empty one, as the size check on the
                // next line confirms.
                EXPECT_TRUE(lines[r].endsWith(',')) << lines[r].toStdString();
                ASSERT_EQ(read[size_t(r)].cells.size(), c.fields) << lines[r].toStdString();
                const QJsonArray cells = expected[r].toArray();
                for (int f = 0; f < c.fields; ++f)
                    EXPECT_TRUE(sameCell(GpoField(read[size_t(r)], f), cells[f].toString()))
                        << GpoField(read[size_t(r)], f).toStdString() << " vs " << cells[f].toString().toStdString();
            }
        }
    }
    EXPECT_EQ(ReadGpoLines(dir.filePath("three.xlsx")), QStringList({"SKU,QTY,COST,", "P1,3,2.5,", "P2,4,,"}));
}

// Reading a workbook fills only the memo; the shared ImportRows list gets its rows when
// BitBtn1Click takes over the memo's text. Each block makes its own dialog, so each starts with
// the list emptied.
TEST(GpoReader, OkHandsTheLinesOnCancelLeavesNothingAndBadFilesAreNamed)
{
    testsupport::TestEnv env(false);
    QTemporaryDir dir;
    const QString csv = dir.filePath("order.csv");
    writeFile(csv, "SKU,QTY,COST\nP1,3,2.5\nP2,4,\n");
    {
        // A leftover row is planted first, so that the empty list seen after the dialog's creation
        // proves the clearing.
        documents::ImportRows() = rows({"1,old"});
        TdlgExcelGPO dialog;
        EXPECT_TRUE(documents::ImportRows().empty());   // emptied at creation
        dialog.wwDBEdit1->setText(csv);
        dialog.cxButton2Click();
        EXPECT_EQ(dialog.Memo1->toPlainText(), "SKU,QTY,COST,\nP1,3,2.5,\nP2,4,,");
        dialog.reject();
        EXPECT_TRUE(documents::ImportRows().empty());
    }
    {
        TdlgExcelGPO dialog;
        dialog.wwDBEdit1->setText(csv);
        dialog.cxButton2Click();
        dialog.Memo1->setPlainText(dialog.Memo1->toPlainText() + "\nP3,1,9,");   // the memo is editable
        dialog.CheckBox1->setChecked(true);
        dialog.BitBtn1Click();
        // Four rows: the heading, P1 and P2 from the file, and the P3 line typed into the memo.
        // The heading is handed on like any other row.
        ASSERT_EQ(documents::ImportRows().size(), 4u);
        EXPECT_EQ(GpoField(documents::ImportRows()[0], 0), "SKU");   // field 0 is column A
        EXPECT_EQ(GpoField(documents::ImportRows()[3], 2), "9");
        EXPECT_FALSE(QFile::exists(csv));   // "Delete workbook after read"
    }
    {
        const QString bad = dir.filePath("bad.xlsx");
        writeFile(bad, "this is no workbook");
        TdlgExcelGPO dialog;
        dialog.Memo1->setPlainText("kept");
        dialog.wwDBEdit1->setText(bad);
        dialog.cxButton2Click();
        // A failed read must not clear the memo, since the user may have edited lines in it.
        EXPECT_EQ(dialog.Memo1->toPlainText(), "kept");
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().startsWith("Cannot read the workbook " + QDir::toNativeSeparators(bad)));
        dialog.wwDBEdit1->setText(dir.filePath("missing.xlsx"));
        dialog.cxButton2Click();   // a missing file does nothing
        EXPECT_EQ(env.dialogs().texts().size(), 1);
    }
}

TEST(GpoReader, RowsBeyondTheLimitAreToldBeforeAnythingIsTaken)
{
    testsupport::TestEnv env(false);
    QTemporaryDir dir;
    const QString csv = dir.filePath("big.csv");
    QByteArray text = "SKU,QTY,COST\n";
    for (int i = 1; i <= 10050; ++i)
        text += "P" + QByteArray::number(i) + ",1,2\n";
    writeFile(csv, text);
    // Starts at a value that no count can have, so a reader that never sets it is noticed.
    int unread = -1;
    EXPECT_EQ(ReadGpoLines(csv, &unread).size(), 9999);
    // The heading counts as a row: 1 + 10050 = 10051 rows in the file, less the 9999 read, leaves
    // 52.
    EXPECT_EQ(unread, 52);
    const QString told = "Only the first 9999 rows were read; 52 rows were not imported.";
    // The unread count gets a thousands separator and the limit does not: 90,002 beside 9999.
    EXPECT_EQ(RowsLeftUnreadMessage(9999, 90002), "Only the first 9999 rows were read; 90,002 rows were not imported.");

    // the user stops: nothing is taken
    TdlgExcelGPO dialog;
    dialog.Memo1->setPlainText("kept");
    dialog.wwDBEdit1->setText(csv);
    // The answer has to be set before the click, because cxButton2Click asks its question before
    // it returns.
    env.dialogs().answer(ui::No);
    dialog.cxButton2Click();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith(told)) << env.dialogs().last().toStdString();
    EXPECT_EQ(dialog.Memo1->toPlainText(), "kept");
    // the user goes on: the rows read are taken
    env.dialogs().answer(ui::Yes);
    dialog.cxButton2Click();
    EXPECT_EQ(dialog.Memo1->toPlainText().split('\n').size(), 9999);

    // a workbook naming one far-away cell is refused, clicked from the event loop
    const QString far = dir.filePath("far.xlsx");
    {
        files::XlsxWriter w(far);
        w.writeText(0, 0, "SKU");
        // Row and column are counted from 0 here, so 1048575 and 16383 are the last row and column
        // an .xlsx sheet can have. The message counts from 1, hence 1,048,576 and 16,384.
        w.writeNumber(1048575, 16383, 1);
        w.close();
    }
    env.dialogs().clear();
    dialog.wwDBEdit1->setText(far);
    // The click is only queued here; processEvents on the next line delivers it, so the button's
    // handler runs inside event handling instead of being called directly.
    QTimer::singleShot(0, dialog.cxButton2, &QPushButton::click);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("reaches row 1,048,576 and column 16,384"))
        << env.dialogs().last().toStdString();
    dialog.wwDBEdit1->setText(csv);

    // a sheet within the limit asks nothing
    writeFile(csv, "SKU,QTY,COST\nP1,3,2.5\n");
    env.dialogs().clear();
    dialog.cxButton2Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    ReadGpoLines(csv, &unread);
    // unread still held 52 from the big file, so 0 shows that the reader sets the count even when
    // nothing is left over.
    EXPECT_EQ(unread, 0);
}

class PurchaseImportTest : public PurchaseTest {
protected:
    // the order's lines as "code qty cost" in numbering order
    QStringList lineTexts(const QString &id)
    {
        // Each text starts with the line's S_SEQNO, as in "2 P2 5 4.5". The number shows whether a
        // line kept its place or was moved to the end.
        QStringList texts;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLUCODE, S_QTY, S_COST FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO", {id}))
            texts << QString("%1 %2 %3 %4").arg(r.at(0).toInt()).arg(r.at(1).toString().trimmed())
                         .arg(r.at(2).toDouble()).arg(r.at(3).toDouble());
        return texts;
    }
    // everything of the order, to show that a stopped import changed nothing
    QString snapshot(const QString &id)
    {
        // Takes all columns of the header and of the lines, with the lines in S_SEQNO order, so
        // that two snapshots of an unchanged order are equal texts.
        QString s;
        for (const db::Row &r : db::rows(stk(), "SELECT * FROM STK_MLEDGER WHERE S_ID = ?", {id}))
            for (const QVariant &v : r)
                s += v.toString() + "|";
        for (const db::Row &r : db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            for (const QVariant &v : r)
                s += v.toString() + "|";
        return s;
    }
};

TEST_F(PurchaseImportTest, ExcelInMergesRowsCostsByTheRuleAndTakesTheHeaderFromTheLastRow)
{
    const QString id = orderWith({});
    const std::vector<ImportRow> book = rows({
        "1,SKU,QTY,BOX,CBM,CARTONS,CBMT,COST,W1,INVOICE,SUPPLIER,DATE,ETD,ETA,",   // a title row: skipped
        "2,P1,2,,,,,0,,,,,,,",                // cost "0": the rule's cost (3)
        "3,P2,5,12,0.5,,,4.5,1.25,,,,,,",     // a cost of its own
        "4,P1,3,,,,,,,,,,,,",                 // the same item: added to its line, which moves to the end
        "5,NOPE,1,,,,,,,INV9,SUP1,05/03/2026,10/03/2026,20/03/2026,",   // skipped, yet the header's values
    });
    EXPECT_EQ(ExcelIn(*dm, id, book), ImportResult::Done);
    EXPECT_EQ(lineTexts(id), QStringList({"2 P2 5 4.5", "3 P1 5 3"}));
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "INV9");
    // Dates are read day first: 05/03/2026 is 5 March. They come from the row of the unknown item
    // NOPE, whose header values count although it makes no line.
    EXPECT_EQ(header(id, "S_DATE").toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(header(id, "S_VALIDDATE").toDate(), QDate(2026, 3, 20));
    // Only the two lines count, 5 + 5; the one piece of NOPE is left out.
    EXPECT_EQ(header(id, "S_QTY").toDouble(), 10);
    EXPECT_EQ(header(id, "S_COSTTOTAL").toDouble(), 5 * 4.5 + 5 * 3);
    // the lines took the saved header's values
    EXPECT_EQ(lines(id, "S_INVOICENO"), QVariantList({"INV9", "INV9"}));
    EXPECT_EQ(lines(id, "S_ETA").at(0).toDate(), QDate(2026, 3, 20));
    EXPECT_EQ(lines(id, "S_QTY_PER_BOX"), QVariantList({12.0, 0.0}));
    EXPECT_EQ(lines(id, "S_AVGCOST"), QVariantList({1.25, 0.0}));
    EXPECT_EQ(lines(id, "S_DUEQTY"), QVariantList({5.0, 5.0}));

    // a row of an item already on the order adds to it and moves it last
    EXPECT_EQ(ExcelIn(*dm, id, rows({"1,P2,1,,,,,,,,,,,,"})), ImportResult::Done);
    // P2 goes from 5 to 6 and from number 2 to 4. Its cost falls from 4.5 to 3, because the new
    // row's cost is empty and the rule's cost replaces the one on the line.
    EXPECT_EQ(lineTexts(id), QStringList({"3 P1 5 3", "4 P2 6 3"}));
    // The title row and the unknown item were passed over without any message.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(PurchaseImportTest, ExcelInTakesTheSupplierFromTheSecondRow)
{
    struct Case {
        QStringList rows;
        QString message;    // empty: imported
        QString supplier;   // the header's afterwards
    } cases[] = {
        {{"1,P1,1,,,,,,,,,,,,", "2,P2,1,,,,,,,,SUP1,,,,"}, "", "SUP1"},
        {{"1,P1,1,,,,,,,,SUP1,,,,", "2,P2,1,,,,,,,,,,,,"}, SupplierEmptyText, ""},
        {{"1,P1,1,,,,,,,,SUP1,,,,"}, SupplierEmptyText, ""},   // a single row has no second row
        {{"1,P1,1,,,,,,,,,,,,", "2,P2,1,,,,,,,,NOSUCH,,,,"}, SupplierErrorText, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows.join(" / ").toStdString());
        env.dialogs().clear();
        // A fresh order has neither supplier nor lines, so the outcome depends on the workbook
        // alone.
        const QString id = dm->NewDocument();
        const ImportResult result = ExcelIn(*dm, id, rows(c.rows));
        EXPECT_EQ(result, c.message.isEmpty() ? ImportResult::Done : ImportResult::Refused);
        EXPECT_EQ(env.dialogs().last(), c.message);
        EXPECT_EQ(header(id, "S_SUPPLIER").toString().trimmed(), c.supplier);
        // The P1 and P2 rows are good in themselves, yet a refusal over the supplier leaves the
        // order without lines.
        EXPECT_EQ(lines(id, "S_PLUCODE").size(), c.message.isEmpty() ? 2 : 0);
    }
}

TEST_F(PurchaseImportTest, TheSharedChecksRefuseWithTheirTexts)
{
    const QString held = orderWith({1});
    EXPECT_TRUE(ImportAllowed(*dm, held, true));
    const QString posted = orderWith({1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    EXPECT_FALSE(ImportAllowed(*dm, posted, true));
    EXPECT_EQ(env.dialogs().last(), "Edit Denied !\r\nOnly Hold document can edit.");
    EXPECT_FALSE(ImportAllowed(*dm, "S01-P-9999999999-S01", true));
    EXPECT_EQ(env.dialogs().last(), "Not Found !\r\nReference No. not exist.");
    set([](PurchaseSettings &s) { s.readOnly = true; });
    // The same order was allowed above, so the refusal comes from the read-only setting alone.
    EXPECT_FALSE(ImportAllowed(*dm, held, true));
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Purchase Order Read-Only.");
    EXPECT_TRUE(ImportAllowed(*dm, held, false));   // the four-column import has no read-only check
}

TEST_F(PurchaseImportTest, FourColumnsGoThroughTheLineRulesAndStopAtAnItemOnTheOrder)
{
    const QString id = orderWith({1});   // P1 is on the order
    // Gives P3 a unit cost unlike the usual 3, so that the value taken for its empty or zero W1
    // can be told apart.
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 2.25 WHERE M_PLUCODE = 'P3'");
    EXPECT_EQ(ExcelInFourColumns(*dm, id, rows({"1,SKU,QTY,COST,W1", "2,P2,2.5,,", "3,P3,2,5,0", "4,P4,1,0,7"})),
              ImportResult::Done);
    // P4's cost of 0 is replaced by 3, as an empty one is for P2. The quantity 2.5 is accepted
    // here, whereas ExcelIn stops at a fraction.
    EXPECT_EQ(lineTexts(id), QStringList({"1 P1 1 3", "2 P2 2.5 3", "3 P3 2 5", "4 P4 1 3"}));
    // P3's W1 of 0 gives way to its unit cost 2.25, while P4 keeps its own 7. mid(2) passes over
    // the lines of P1 and P2.
    EXPECT_EQ(lines(id, "S_AVGCOST").mid(2), QVariantList({2.25, 7.0}));
    EXPECT_EQ(header(id, "S_QTY").toDouble(), 6.5);

    // "SKU Found !" on row 3 stops it; the row before is not written either
    const QString before = snapshot(id);
    env.dialogs().clear();
    // ExcelIn would add the second P1 to its line; this import stops instead. P5 on the row before
    // is good, which makes it the row to look for in the snapshot.
    EXPECT_EQ(ExcelInFourColumns(*dm, id, rows({"1,SKU,QTY", "2,P5,1", "3,P1,1"})), ImportResult::Stopped);
    EXPECT_EQ(env.dialogs().texts(), QStringList({ImportStoppedText(3, "SKU Found !")}));
    EXPECT_EQ(snapshot(id), before);
}

TEST_F(PurchaseImportTest, PurchaseInfoInsertsLinesAndRunsTheHeaderStatement)
{
    const QString id = orderWith({1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = 'OLD' WHERE S_ID = ?", {id});
    ImportOptions options;
    // A fixed time lets S_UPDATE be compared exactly.
    options.now = QDateTime(QDate(2026, 4, 1), QTime(9, 30, 15));
    // These lines carry no row number and have no COST or W1 column, so the invoice is column 7
    // here and column 9 in ExcelIn.
    const std::vector<ImportRow> book = GpoRowsFromLines({
        "SKU,QTY,BOX,CBM,CARTONS,CBMT,INVOICE,SUPPLIER,DATE,ETD,ETA,",
        "P2,4,6,,,,,,,,,",
        "P3,1.5,,,,,INV7,SUP1,05/03/2026,06/03/2026,07/03/2026,",
    });
    EXPECT_EQ(PurchaseInfo(*dm, id, book, options), ImportResult::Done);
    EXPECT_EQ(lineTexts(id), QStringList({"1 P1 1 3", "2 P2 4 3", "3 P3 1.5 3"}));
    QStringList invoices;
    for (const QVariant &v : lines(id, "S_INVOICENO"))
        invoices << v.toString();
    // P2 shows OLD and not INV7: the lines take the header's invoice as it was before the last
    // row's values were written to it. In ExcelIn the lines get the new header values. P1, already
    // on the order, stays as it was.
    EXPECT_EQ(invoices, QStringList({"", "OLD", "INV7"}));   // the row's own, else the header's
    EXPECT_EQ(lines(id, "S_DATE").at(2).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(lines(id, "S_QTY_PER_BOX").at(1).toDouble(), 6);
    EXPECT_EQ(header(id, "S_UPDATE").toDateTime(), options.now);
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "INV7");
    EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), QDate(2026, 3, 6));
    EXPECT_EQ(header(id, "S_VALIDDATE").toDate(), QDate(2026, 3, 7));
    EXPECT_EQ(header(id, "S_QTY").toDouble(), 6.5);

    // a last row without header values changes only the time
    options.now = options.now.addSecs(60);
    EXPECT_EQ(PurchaseInfo(*dm, id, GpoRowsFromLines({"P4,1,"}), options), ImportResult::Done);
    EXPECT_EQ(header(id, "S_UPDATE").toDateTime(), options.now);
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "INV7");
}

TEST_F(PurchaseImportTest, ARowThatStopsAnImportLeavesTheOrderAsItWas)
{
    const QString id = orderWith({2});
    // The first case brings invoice X in its first row; KEEP makes it visible if that value
    // reached the header.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = 'KEEP' WHERE S_ID = ?", {id});
    struct Case {
        const char *name;
        // Held back as a function so that the import runs inside the loop, after the snapshot is
        // taken and the old messages are cleared.
        std::function<ImportResult()> run;
        QString message;
    } cases[] = {
        {"whole number", [&] { return ExcelIn(*dm, id, rows({"1,P1,1,,,,,,,X,,,,,", "2,P2,1,,,,,,,,,,,,",
                                                              "3,P3,2.5,,,,,,,,,,,,"})); },
         ImportStoppedText(3, "Row 3, column 2: '2.5' is not a whole number.")},
        {"date", [&] { return ExcelIn(*dm, id, rows({"1,P1,1,,,,,,,,,,,,", "2,P2,1,,,,,,,,,31/02/2026,,,"})); },
         ImportStoppedText(2, "Row 2, column 11: '31/02/2026' is not a date.")},
        {"four columns", [&] { return ExcelInFourColumns(*dm, id, rows({"1,P2,1", "2,P3,two"})); },
         ImportStoppedText(2, "Row 2, column 2: 'two' is not a number.")},
        {"purchase info", [&] { return PurchaseInfo(*dm, id, GpoRowsFromLines({"P2,1,", "P3,1,,,,,,,2026-13-01,,,"})); },
         ImportStoppedText(2, "Row 2, column 9: '2026-13-01' is not a date.")},
        // texts longer than their columns are named before anything is written
        {"long invoice", [&] { return PurchaseInfo(*dm, id, GpoRowsFromLines({"P2,1,", "P3,1,,,,," + QString(10000, 'I')})); },
         ImportStoppedText(2, "Row 2, column 7: text longer than 20 characters")},
        {"long supplier", [&] { return PurchaseInfo(*dm, id, GpoRowsFromLines({"P2,1,,,,,,SUPPLIER1"})); },
         ImportStoppedText(1, "Row 1, column 8: text longer than 6 characters")},
    };
    // One snapshot serves all the cases: each must leave the order equal to it, so the next begins
    // from the same state.
    const QString before = snapshot(id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.dialogs().clear();
        EXPECT_EQ(c.run(), ImportResult::Stopped);
        EXPECT_EQ(env.dialogs().texts(), QStringList({c.message}));
        EXPECT_EQ(snapshot(id), before);
    }
    // the corrected workbook then counts each row once
    EXPECT_EQ(ExcelIn(*dm, id, rows({"1,P1,1,,,,,,,,,,,,", "2,P2,1,,,,,,,,,,,,"})), ImportResult::Done);
    // P1 had 2 pieces and gets 1, making 3, under the new number 2; P2 follows as 3. Rows kept
    // from one of the stopped runs would show here as larger quantities or higher numbers.
    EXPECT_EQ(lineTexts(id), QStringList({"2 P1 3 3", "3 P2 1 3"}));
}

TEST_F(PurchaseImportTest, ProgressCountsRowsAndASingleRowNeedsNoDivision)
{
    const QString id = orderWith({});
    QList<int> seen;
    ImportOptions options;
    options.onProgress = [&](int percent) { seen << percent; };
    EXPECT_EQ(ExcelIn(*dm, id, rows({"1,P1,1,,,,,,,,,,,,", "2,P2,1,,,,,,,,,,,,", "3,P3,1,,,,,,,,,,,,"}), options),
              ImportResult::Done);
    // Progress is the row's place counted from 0 over the number of rows less one: 0/2, 1/2 and
    // 2/2 give 0, 50 and 100.
    EXPECT_EQ(seen, QList<int>({0, 50, 100}));
    seen.clear();
    EXPECT_EQ(PurchaseInfo(*dm, id, GpoRowsFromLines({"P4,1,"}), options), ImportResult::Done);
    // With a single row that divisor would be 0, so the import reports 100 directly.
    EXPECT_EQ(seen, QList<int>({100}));
    EXPECT_EQ(ExcelIn(*dm, id, {}), ImportResult::Empty);
}

TEST_F(PurchaseImportTest, PurchaseInfoCommandTellsOfAnEmptySupplierReadsAndImports)
{
    const QString id = dm->NewDocument();   // no supplier
    // Queued before the command starts, because cxButton1Click does not return while the reader is
    // open; the timer fires in the reader's own event loop and finds it as the active modal
    // window.
    QTimer::singleShot(0, [] {
        auto *reader = qobject_cast<TdlgExcelGPO *>(QApplication::activeModalWidget());
        ASSERT_NE(reader, nullptr);
        // The lines are put straight into the memo, so no workbook is needed.
        reader->Memo1->setPlainText("SKU,QTY,\nP1,2,\nP2,3,");
        reader->BitBtn1Click();
    });
    // The empty supplier is only told: unlike ExcelIn, which refuses such an order, this command
    // goes on and imports.
    EXPECT_EQ(cxButton1Click(*dm, id, nullptr, false), ImportResult::Done);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Supplier Code Empty !\r\nPlease key in the supplier code."}));
    EXPECT_EQ(lineTexts(id), QStringList({"1 P1 2 3", "2 P2 3 3"}));

    // Cancel in the reader imports nothing
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(cxButton1Click(*dm, id, nullptr, false), ImportResult::Empty);
    // The two lines of the first import are still there and none was added.
    EXPECT_EQ(lines(id, "S_PLUCODE").size(), 2);
}
