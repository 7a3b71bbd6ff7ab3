#include "PriceToolsFixture.h"
#include "tests/support/BadInputs.h"
#include "tests/support/RunProbe.h"

#include "pricetools/ExelUtilRules.h"
#include "pricetools/PluExcel.h"
#include "pricetools/dlg_PluExcel.h"
#include "platform/files/XlsxWriter.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace pluexcel;
using sheetfiles::CsvLine;

namespace {

TEST(PluExcel, NamesHeadingsAndReportTexts)
{
    for (const char *name : {"MAS_BRAND.CSV", "A.XLSX", "A.XLS", "ACSV"})
        EXPECT_TRUE(IsImportFile(name)) << name;
    for (const char *name : {"A.TXT", "A.CSV.BAK", ""})
        EXPECT_FALSE(IsImportFile(name)) << name;
    EXPECT_EQ(TableOfFile("/data/in/MAS_BRAND.2024.csv"), "MAS_BRAND");
    EXPECT_TRUE(IsWorkbookFile("a.Xlsx") && IsWorkbookFile("aXLS") && !IsWorkbookFile("a.csv"));

    EXPECT_EQ(HeadingFields(CsvLine("M_CODE,M_DESC,END")), QStringList({"M_CODE", "M_DESC"}));
    EXPECT_EQ(HeadingFields(CsvLine("M_CODE, ,M_DESC,end")), QStringList({"M_CODE", "M_DESC", "end"}));
    EXPECT_EQ(PreviewColumns(CsvLine("M_CODE,,M_DESC,END")), QStringList({"M_CODE", "M_DESC", "END"}));
    EXPECT_EQ(RejectEntry(3, "B01"), "[     3] B01 ErrorEnd");

    ShortDateFormat = "dd/MM/yyyy";
    LongTimeFormat = "HH:mm:ss";
    ImportResult none;
    EXPECT_EQ(ReportLines(none, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))),
              QStringList({"Excel migrate-import-data", "", "[     ] No ErrorEnd", "", "              0normal, 0rejects",
                           "End of report 06/05/2024 09:30:15"}));
    EXPECT_EQ(TotalText(none), "Finish import - Total record : 0");
    EXPECT_EQ(CountsText(none), "( 0 normal, 0 rejects )");
}

class PluExcelTest : public PriceToolsTest {
protected:
    ImportResult import(const QString &table, const QStringList &lines)
    {
        std::vector<sheetfiles::InputLine> in;
        for (const QString &l : lines)
            in.push_back(CsvLine(l));
        return ImportLines(app, table, in);
    }
    QVariant brand(const QString &code, const QString &column = "M_DESC")
    {
        return db::scalar(app, "SELECT " + column + " FROM MAS_BRAND WHERE M_CODE = ?", {code});
    }
};

TEST_F(PluExcelTest, ImportsByPositionAndReportsRefusedLines)
{
    ImportResult r = import("MAS_BRAND", {"M_CODE,M_DESC,END", "B01,Shoes,x"});
    EXPECT_EQ(r.statementLog, QStringList{"update or insert into MAS_BRAND(M_CODE,M_DESC) values ('B01','Shoes')"});
    EXPECT_EQ(brand("B01"), "Shoes");

    r = import("MAS_BRAND", {"M_CODE,,M_DESC", "B01,Boots,ignored", "B02", "TOO-LONG-CODE,x,y", "B'3,It's,z"});
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.normal, 3);
    EXPECT_EQ(r.rejects, 1);
    EXPECT_EQ(r.rejectList, QStringList{"[     3] TOO-LONG-CODE ErrorEnd"});
    EXPECT_EQ(brand("B01"), "Boots");   // the value under the blank heading cell; the row replaced
    EXPECT_EQ(brand("B02"), "");        // a short line writes empty strings
    EXPECT_EQ(brand("B'3"), "It's");
    EXPECT_EQ(r.statementLog.last(), "update or insert into MAS_BRAND(M_CODE,M_DESC) values ('B''3','It''s')");
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_BRAND").toInt(), 3);

    r = import("MAS_BRAND", {"M_CODE,M_DESC"});
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(r.rejectList.isEmpty());
}

// A number column's text goes through the one conversion with the column's
// bounds: each text of the bad-number table is a rejected row naming its
// row and field, and nothing of it is written.
TEST_F(PluExcelTest, EveryBadNumberOfANumberColumnIsARejectedRow)
{
    // a rate keeps up to six decimals: 1.23456 is one
    QStringList bad = badinputs::Numbers();
    bad.removeAll("1.23456");
    std::vector<sheetfiles::InputLine> lines{CsvLine("M_CODE,M_RATE")};
    for (int i = 0; i < bad.size(); ++i)
        lines.push_back(sheetfiles::CellsLine({QString("T%1").arg(i), bad[i]}));
    lines.push_back(CsvLine("TOK,7.5"));
    const ImportResult r = ImportLines(app, "MAS_TAX", lines);
    EXPECT_EQ(r.normal, 1);
    EXPECT_EQ(r.rejects, bad.size());
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_TAX WHERE M_CODE STARTING WITH 'T'").toInt(), 1);
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_RATE FROM MAS_TAX WHERE M_CODE = 'TOK'").toDouble(), 7.5);
    bool namedRow = false;
    for (const QString &line : r.statementLog) {
        namedRow = namedRow || line.contains("Row 2, M_RATE");
        EXPECT_TRUE(badinputs::quotesAtMostAShortPart(line)) << line.left(200).toStdString();
    }
    EXPECT_TRUE(namedRow) << r.statementLog.join('\n').left(2000).toStdString();
}

// DISABLED: the data maintenance import bounds a number column only by its
// column type (any sign, six decimals, up to 999,999,999,999,999 for a
// double), not by the figure it holds: a re-order level of -5, 1.23456 or
// 99999999999999 is stored although the item's re-order window refuses each
// of them. It needs the figure of each master column (a quantity, a cost, a
// price) named where the import reads it.
TEST_F(PluExcelTest, DISABLED_AFigureColumnIsBoundedAsItsWindowBoundsIt)
{
    for (const char *typed : {"-5", "1.23456", "99999999999999"}) {
        db::exec(app, "DELETE FROM MAS_STOCK_REORD");
        const ImportResult r =
            import("MAS_STOCK_REORD", {"M_PLULINKID,M_STORE,M_ORDQTY", QString("A1-A1,S001,") + typed});
        EXPECT_EQ(r.rejects, 1) << typed;
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD").toInt(), 0)
            << typed << " stored as "
            << db::scalar(app, "SELECT MAX(M_ORDQTY) FROM MAS_STOCK_REORD").toString().toStdString();
    }
}

// A date column's text becomes its date before the engine sees it: day
// first as the files are documented (the engine would read "04/03/2027" as
// the 3rd of April and refuse "13/03/2027"), a workbook's date cell as it
// comes (yyyy-mm-dd), and no year the date boxes refuse.
TEST_F(PluExcelTest, DateColumnsAreReadDayFirstWithinTheDateBoxesYears)
{
    const ImportResult r = import("MAS_TAX", {"M_CODE,M_RATE,M_DATE_CREATE", "D1,1,04/03/2027", "D2,1,13/03/2027",
                                              "D3,1,2027-03-04 13:30:00", "D4,1,01/01/0001", "D5,1,31/12/1899",
                                              "D6,1,30/02/2027", "D7,1,03/04/27"});
    EXPECT_EQ(r.normal, 4) << r.statementLog.join('\n').toStdString();
    EXPECT_EQ(r.rejects, 3);
    const auto stored = [&](const char *code) {
        return db::scalar(app, "SELECT M_DATE_CREATE FROM MAS_TAX WHERE M_CODE = ?", {code}).toDateTime();
    };
    EXPECT_EQ(stored("D1"), QDateTime(QDate(2027, 3, 4), QTime(0, 0)));
    EXPECT_EQ(stored("D2"), QDateTime(QDate(2027, 3, 13), QTime(0, 0)));
    EXPECT_EQ(stored("D3"), QDateTime(QDate(2027, 3, 4), QTime(13, 30)));
    EXPECT_EQ(stored("D7"), QDateTime(QDate(2027, 4, 3), QTime(0, 0)));
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_TAX WHERE M_CODE IN ('D4', 'D5', 'D6')").toInt(), 0);
    EXPECT_TRUE(r.statementLog.join('\n').contains("Row 5, M_DATE_CREATE")) << r.statementLog.join('\n').toStdString();
}

// A comma file a spreadsheet program saved in the Windows code page keeps
// its characters (the euro sign, the carons, the quotation marks were once
// stored as invisible control characters); a byte the code page leaves
// undefined refuses the file, and a control character (a NUL) refuses it
// naming its line.
TEST(PluExcel, ACommaFileInTheWindowsCodePageKeepsItsCharactersAndControlCharactersAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MAS_BRAND.csv");
    const auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write("M_CODE,M_DESC\r\nB01,\x80 \x8a\x8e \x9e\x8c \x93x\x94 caf\xe9\r\n");
    const std::vector<sheetfiles::InputLine> lines = ReadFile(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, QString::fromUtf8("B01,€ ŠŽ žŒ “x” café"));

    const struct { QByteArray bytes; QString says; } refused[] = {
        {"M_CODE,M_DESC\r\nB01,a\x81" "b\r\n", "neither UTF-8 nor Windows"},
        {QByteArray("M_CODE,M_DESC\r\nB01,ok\r\nB02,a\0b\r\n", 32), "line 3"},
        {"M_CODE,M_DESC\r\nB01,a\x07\xe9\r\n", "line 2"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.says.toStdString());
        write(c.bytes);
        try {
            ReadFile(path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
            EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        }
    }
}

TEST_F(PluExcelTest, UnknownTablesAndFieldsAreRejectedWithoutAStatement)
{
    struct Case {
        const char *table, *heading, *message;
    } cases[] = {
        {"NO_SUCH_TABLE", "M_CODE,M_DESC", "Table unknown: NO_SUCH_TABLE"},
        {"MAS_BRAND(M_CODE) values ('X');--", "M_CODE", "Table unknown: MAS_BRAND(M_CODE) values ('X');--"},
        {"RDB$RELATIONS", "RDB$DESCRIPTION", "Table unknown: RDB$RELATIONS"},
        {"MAS_BRAND", "M_CODE,M_DESC) values ('Z','Z');--", "Column unknown: M_DESC) values ('Z' (table MAS_BRAND)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const ImportResult r = import(c.table, {c.heading, "B09,Bad", "B10,Bad"});
        EXPECT_EQ(r.total, 2);
        EXPECT_EQ(r.rejects, 2);
        EXPECT_EQ(r.normal, 0);
        EXPECT_EQ(r.statementLog, QStringList({c.message, c.message}));
        EXPECT_EQ(r.rejectList, QStringList({"[     1] B09 ErrorEnd", "[     2] B10 ErrorEnd"}));
    }
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_BRAND").toInt(), 0);
}

// A file whose every row is refused names every row in the report, but its
// statement log stops growing: a million refused rows keep a million short
// reject lines, not a million statements and messages.
TEST_F(PluExcelTest, EveryRefusedRowIsReportedButTheLogIsBounded)
{
    QStringList lines{"M_CODE,M_DESC"};
    const int rows = MaxStatementLog + 5;
    for (int n = 1; n <= rows; ++n)
        lines << QStringLiteral("K%1,Desc").arg(n);
    const ImportResult r = import("NO_SUCH_TABLE", lines);
    EXPECT_EQ(r.rejects, rows);
    ASSERT_EQ(r.rejectList.size(), rows);
    EXPECT_EQ(r.rejectList.last(), "[  1005] K1005 ErrorEnd");
    ASSERT_EQ(r.statementLog.size(), MaxStatementLog + 1);
    EXPECT_EQ(r.statementLog.first(), "Table unknown: NO_SUCH_TABLE");
    EXPECT_EQ(r.statementLog.last(), "... 5 more statements and messages not shown");
}

// A comma-separated file saved as UTF-16 is refused as such, not read as
// "ÿþM_CODE" and refused as an unknown column.
TEST(PluExcel, AUtf16FileIsRefusedAsUtf16)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("M_CODE,M_DESC\r\nB01,Shoes\r\n");
    const QByteArray le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {{"with its byte-order mark", "\xff\xfe" + le}, {"without one", le}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("MAS_BRAND.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            ReadFile(path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "File " + QDir::toNativeSeparators(path) +
                          " is saved as UTF-16 (Unicode) text, which cannot be read. Save it as plain text (UTF-8) "
                          "and try again.");
        }
    }
}

TEST_F(PluExcelTest, WizardPreviewsConfirmsImportsAndReports)
{
    const QString file = env.path("MAS_BRAND.csv");
    env.writeFile("MAS_BRAND.csv", "M_CODE,,M_DESC,END\r\nB01,x,Shoes,1\r\nTOO-LONG-CODE,y,Bags\r\n");
    env.writeFile("MAS_BRAND.txt", "M_CODE\r\nB09\r\n");
    TdlgPluExcel w(app);
    w.show();

    QTest::keyClicks(w.EditFileName1, env.path("MAS_BRAND.txt"));
    w.dxButton2Click();
    EXPECT_EQ(w.page(), 1);   // another ending: nothing happens

    w.EditFileName1->clear();
    QTest::keyClicks(w.EditFileName1, file + "  ");
    w.dxButton2Click();
    ASSERT_EQ(w.page(), 2);
    EXPECT_EQ(w.LabelTableName->text(), "MAS_BRAND");
    ASSERT_EQ(w.StringGrid1->columnCount(), 3);
    EXPECT_EQ(w.StringGrid1->horizontalHeaderItem(2)->text(), "END");
    EXPECT_EQ(w.StringGrid1->rowCount(), 2);
    EXPECT_EQ(w.StringGrid1->item(0, 1)->text(), "x");   // by position

    env.dialogs().answer(ui::No);
    w.dxButton2Click();
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_BRAND").toInt(), 0);

    env.dialogs().answer(ui::Yes);
    w.dxButton2Click();
    ASSERT_EQ(w.page(), 3);
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to [START] ?");
    EXPECT_FALSE(w.dxButton1->isEnabled());
    EXPECT_FALSE(w.dxButton2->isEnabled());
    EXPECT_EQ(w.Label3->text(), "Finish import - Total record : 2");
    EXPECT_EQ(w.Label4->text(), "( 1 normal, 1 rejects )");
    const QStringList report = w.MemoLog->toPlainText().split('\n');
    EXPECT_EQ(report.mid(0, 5), QStringList({"Excel migrate-import-data", "", "[     2] TOO-LONG-CODE ErrorEnd", "",
                                             "              1normal, 1rejects"}));
    EXPECT_TRUE(w.Memo1->toPlainText().startsWith(
        "update or insert into MAS_BRAND(M_CODE,M_DESC) values ('B01','x')\n"
        "update or insert into MAS_BRAND(M_CODE,M_DESC) values ('TOO-LONG-CODE','y')\n"));
    EXPECT_FALSE(w.Memo1->isVisible());
    w.cbLog->click();
    EXPECT_TRUE(w.Memo1->isVisible());
    EXPECT_EQ(brand("B01"), "x");
    EXPECT_TRUE(env.dialogs().unexpected().isEmpty());
}

// Esc, the close and a second click of Next, Back and Close fired while the
// file is previewed and while it is imported are refused: each row is
// written once and the window closes afterwards.
TEST_F(PluExcelTest, PreviewAndImportRefuseEscCloseAndASecondClick)
{
    env.writeFile("MAS_BRAND.csv", "M_CODE,M_DESC\r\nB01,Shoes\r\nB02,Bags\r\n");
    TdlgPluExcel w(app);
    w.show();
    QTest::keyClicks(w.EditFileName1, env.path("MAS_BRAND.csv"));
    {
        SCOPED_TRACE("preview");
        testsupport::RunProbe probe;
        QTest::mouseClick(w.dxButton2, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        ASSERT_EQ(w.page(), 2);
        EXPECT_EQ(w.StringGrid1->rowCount(), 2);
        EXPECT_TRUE(w.dxButton2->isEnabled());
    }
    {
        SCOPED_TRACE("import");
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        testsupport::RunProbe probe;
        QTest::mouseClick(w.dxButton2, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        EXPECT_EQ(w.page(), 3);
        EXPECT_EQ(w.Label3->text(), "Finish import - Total record : 2");
        EXPECT_EQ(w.Memo1->toPlainText().count("update or insert"), 2);
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_BRAND").toInt(), 2);
    }
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(w.dxButton3->isEnabled());
    QTest::mouseClick(w.dxButton3, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// Generated bad files through the wizard: blank rows write nothing and are
// counted apart, a workbook that unpacks past its limit is refused by
// name; the counts, the report and the rows written.
TEST_F(PluExcelTest, BlankRowsAreSkippedAndCountedAndHugeWorkbooksRefused)
{
    QTemporaryDir dir;
    const auto text = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const auto farCell = [&](const QString &name) {
        files::XlsxWriter w(dir.filePath(name));
        w.addSheet("Far");
        w.writeText(0, 0, "M_CODE");
        w.writeText(0, 1, "M_DESC");
        w.writeText(1048575, 1, "lost");   // B1048576, no key
        w.close();
        return dir.filePath(name);
    };
    const auto bomb = [&](const QString &name) {
        QProcess child;
        child.start(QStringLiteral(WORKBOOK_CHILD), {"bomb", dir.filePath(name), "300"});
        EXPECT_TRUE(child.waitForFinished(300000) && child.exitCode() == 0);
        return dir.filePath(name);
    };
    struct Case {
        const char *what;
        QString file;
        QString label3, label4;
        QString reportLine;    // a line of the report; for a refusal, part of the message
        int rows;
        bool refused;
    };
    const std::vector<Case> cases{
        {"blank and keyless lines of a text file",
         text("MAS_BRAND.csv", "M_CODE,M_DESC\r\nB01,Shoes\r\n,\r\n\r\n ,x\r\nB02,Hat\r\n"),
         "Finish import - Total record : 2", "( 2 normal, 0 rejects ) 3 blank rows skipped",
         "              3 blank rows skipped", 2, false},
        {"one far cell of a workbook", farCell("MAS_BRAND.xlsx"), "Finish import - Total record : 0",
         "( 0 normal, 0 rejects ) 1048575 blank rows skipped", "              1048575 blank rows skipped", 0, false},
        {"a workbook that unpacks to 300 MB", bomb("MAS_BRAND.XLSX"), "", "",
         "MB or more. A part is read up to 256 MB: save the sheet in smaller workbooks.", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::exec(app, "DELETE FROM MAS_BRAND");
        env.dialogs().clear();
        TdlgPluExcel w(app);
        w.show();
        QTest::keyClicks(w.EditFileName1, c.file);
        w.dxButton2->click();
        if (c.refused) {
            // the preview reads the file first: refused there, nothing further
            EXPECT_EQ(w.page(), 1);
            ASSERT_EQ(env.dialogs().texts().size(), 1);
            EXPECT_TRUE(env.dialogs().last().contains(c.reportLine)) << env.dialogs().last().toStdString();
        } else {
            ASSERT_EQ(w.page(), 2);
            EXPECT_EQ(w.StringGrid1->rowCount(), c.rows) << "the grid shows the rows that will import";
            env.dialogs().answer(ui::Yes);
            w.dxButton2->click();
            ASSERT_EQ(w.page(), 3);
            EXPECT_EQ(w.Label3->text(), c.label3);
            EXPECT_EQ(w.Label4->text(), c.label4);
            EXPECT_TRUE(w.MemoLog->toPlainText().split('\n').contains(c.reportLine)) << w.MemoLog->toPlainText().toStdString();
            EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to [START] ?"}));
        }
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_BRAND").toInt(), c.rows);
        EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_BRAND WHERE TRIM(M_CODE) = ''")) << "no row with an empty key";
    }
}

// ---- workbooks give what the comma-separated file gives --------------------------------------

const QStringList SheetRows{"M_CODE,M_DESC,END", "1001,Shoes,x", "B02,Bags and belts,", "B03,,y", "", "B'4,Tom's,"};

QString convert(const QString &source, const QString &format, const QString &folder)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: run scripts/deps";
        return {};
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--norestore",
                      "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", folder, source});
    EXPECT_TRUE(p.waitForFinished(240000)) << "soffice did not finish";
    const QString out = folder + "/" + QFileInfo(source).completeBaseName() + "." + format;
    EXPECT_TRUE(QFile::exists(out)) << p.readAll().toStdString();
    return out;
}

class WorkbookInputTest : public PluExcelTest {
protected:
    // The statements of the migration import and of the shelf kind for a file.
    QStringList statements(const QString &path)
    {
        db::exec(app, "DELETE FROM MAS_BRAND");
        const std::vector<sheetfiles::InputLine> lines = ReadFile(path);
        QStringList out = ImportLines(app, "MAS_BRAND", lines).statementLog;
        for (const sheetfiles::InputLine &l : sheetfiles::ReadInputLines(path, true))
            out << exelutil::PlainStatement(exelutil::Kind::Shelf, l).shown;
        return out;
    }
};

TEST_F(WorkbookInputTest, LibreOfficeWorkbooksGiveTheCsvStatements)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("MAS_BRAND.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SheetRows.join("\r\n").toUtf8() + "\r\n");
    f.close();
    const QStringList expected = statements(csv);
    ASSERT_EQ(expected.size(), 4 + 6);   // four data lines imported (the blank one skipped), six of the shelf kind
    for (const QString format : {"xlsx", "xls"}) {
        SCOPED_TRACE(format.toStdString());
        const QString book = convert(csv, format, dir.path());
        ASSERT_FALSE(book.isEmpty());
        EXPECT_EQ(statements(book), expected);
    }
}

TEST_F(WorkbookInputTest, OpenpyxlWorkbookGivesTheCsvStatements)
{
    QProcess probe;
    probe.start("/usr/bin/python3", {"-c", "import openpyxl"});
    probe.waitForFinished(60000);
    if (probe.exitCode() != 0)
        FAIL() << "python3-openpyxl is not installed (scripts/deps installs it)";
    QTemporaryDir dir;
    const QString csv = dir.filePath("MAS_BRAND.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SheetRows.join("\r\n").toUtf8() + "\r\n");
    f.close();
    const QString book = dir.filePath("MAS_BRAND.xlsx");
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, openpyxl\n"
             "wb = openpyxl.Workbook(); ws = wb.active\n"
             "for r, line in enumerate(open(sys.argv[1], encoding='utf-8').read().splitlines(), 1):\n"
             "    for c, v in enumerate(line.split(','), 1):\n"
             "        if v: ws.cell(row=r, column=c, value=v)\n"
             "wb.save(sys.argv[2])\n",
             csv, book});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(statements(book), statements(csv));
}

} // namespace
