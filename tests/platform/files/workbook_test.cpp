#include "platform/files/GridExport.h"
#include "platform/files/Workbook.h"
#include "platform/files/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString dataFolder = QStringLiteral(DRAVLIN_FILES_TEST_DATA);

QString readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The fixture's fields, split as a spreadsheet program splits comma-separated
// text (a quoted field may hold a comma).
std::vector<QStringList> csvRows(const QString &path)
{
    std::vector<QStringList> rows;
    for (const QString &line : readAll(path).split('\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        bool quoted = false;
        for (QChar c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields << field;
                field.clear();
            } else if (c != '\r')
                field += c;
        }
        fields << field;
        rows.push_back(fields);
    }
    return rows;
}

// Converts a file with LibreOffice into the folder; the converted file's path.
QString convertWithLibreOffice(const QString &source, const QString &format, const QString &folder)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: run scripts/deps";
        return QString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--norestore",
                      "--infilter=CSV:44,34,76,1",
                      "--convert-to", format, "--outdir", folder, source});
    EXPECT_TRUE(p.waitForFinished(240000)) << "soffice did not finish";
    const QString out = folder + "/" + QFileInfo(source).completeBaseName() + "." + format;
    EXPECT_TRUE(QFile::exists(out)) << p.readAll().toStdString();
    return out;
}

// Every cell of the first sheet as openpyxl (the library spreadsheet scripts
// use) reads it: rows of values, numbers as numbers.
QJsonArray readWithOpenpyxl(const QString &path)
{
    const QString script =
        "import json, sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.worksheets[0]\n"
        "rows = [[c.value if not hasattr(c.value, 'isoformat') else c.value.isoformat() for c in r]"
        " for r in ws.iter_rows()]\n"
        "print(json.dumps({'title': ws.title, 'rows': rows}))\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    return doc.object().value("rows").toArray();
}

TEST(Workbook, ReadsWorkbooksMadeByLibreOfficeCellForCell)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("sample.csv");
    ASSERT_TRUE(QFile::copy(dataFolder + "/sample.csv", csv));
    const std::vector<QStringList> expected = csvRows(csv);
    ASSERT_EQ(expected.size(), 5u);

    for (const QString format : {"xlsx", "xls"}) {
        SCOPED_TRACE(format.toStdString());
        const QString book = convertWithLibreOffice(csv, format, dir.path());
        ASSERT_FALSE(book.isEmpty());
        const files::Sheet sheet = files::readFirstSheet(book);
        EXPECT_EQ(sheet.rowCount(), 5);
        EXPECT_EQ(sheet.columnCount(), 5);
        for (int r = 0; r < int(expected.size()); ++r)
            for (int c = 0; c < expected[size_t(r)].size(); ++c)
                EXPECT_EQ(sheet.cell(r + 1, c + 1), expected[size_t(r)][c])
                    << "row " << r + 1 << " column " << c + 1;
        EXPECT_EQ(sheet.cell(6, 1), QString());
        EXPECT_EQ(sheet.cell(1, 6), QString());
    }
}

TEST(Workbook, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    EXPECT_THROW(files::readFirstSheet(dir.filePath("missing.xlsx")), files::FileError);

    const QString text = dir.filePath("notes.xlsx");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text\n");
    f.close();
    try {
        files::readFirstSheet(text);
        FAIL() << "a text file was read as a workbook";
    } catch (const files::FileError &e) {
        EXPECT_TRUE(e.message().contains("is not an Excel workbook")) << e.message().toStdString();
    }

    // a zip that holds no workbook
    const QString zip = dir.filePath("empty.xlsx");
    QFile broken(zip);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'));
    broken.close();
    EXPECT_THROW(files::readFirstSheet(zip), files::FileError);
}

TEST(Workbook, NumbersShowThroughTheirFormats)
{
    struct Case {
        double value;
        const char *format;
        const char *shown;
    };
    const Case cases[] = {
        {100, "General", "100"},
        {1.5, "General", "1.5"},
        {0.1 + 0.2, "General", "0.3"},
        {-7, "General", "-7"},
        {123456789012.0, "General", "1.23457E+11"},
        {1234.5, "0.00", "1234.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
        {0, "0.00;-0.00;\"zero\"", "zero"},
        {0.256, "0%", "26%"},
        {0.256, "0.0%", "25.6%"},
        {3, "0.##", "3."},
        {3.14159, "#0.00", "3.14"},
        {5, "000", "005"},
        {1234.5, "0.00E+00", "1.23E+03"},
        {45657, "dd/mm/yyyy", "31/12/2024"},
        {45657, "d-mmm-yy", "31-Dec-24"},
        {45657.75, "dd/mm/yyyy hh:mm", "31/12/2024 18:00"},
        {0.395833333333, "hh:mm", "09:30"},
        {0.395833333333, "h:mm AM/PM", "9:30 AM"},
        {1.0625, "[h]:mm", "25:30"},
        {45657, "mmmm yyyy", "December 2024"},
        {59, "dd/mm/yyyy", "28/02/1900"},
        {61, "dd/mm/yyyy", "01/03/1900"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(files::formatNumber(c.value, c.format), QString(c.shown)) << c.format << " of " << c.value;
    EXPECT_EQ(files::builtInFormat(14), QString("dd/mm/yyyy"));
}

files::ExportTable twoLevelTable()
{
    files::ExportTable t;
    t.title = "Stores";
    t.columns = {{"Code", 8, {}}, {"Description", 30, {}}};
    files::ExportRow store;
    store.values = {"001", "Main Street"};
    store.texts = {"001", "Main Street"};
    t.rows.push_back(store);
    files::ExportRow header;
    header.kind = files::ExportRow::Header;
    header.level = 1;
    header.columns = {{"Month", 6, {}}, {"Rent", 12, "#,##0.00"}, {"Date", 12, "dd/mm/yyyy"}};
    t.rows.push_back(header);
    files::ExportRow line;
    line.level = 1;
    line.values = {"JAN", 1250.5, QDate(2024, 1, 31)};
    line.texts = {"JAN", "1,250.50", "31/01/2024"};
    t.rows.push_back(line);
    files::ExportRow caption;
    caption.kind = files::ExportRow::Caption;
    caption.texts = {"Store : 002 <Mall>"};
    t.rows.push_back(caption);
    return t;
}

TEST(GridExport, AWorkbookOpensInOpenpyxlWithTheSameValues)
{
    QTemporaryDir dir;
    const QString file = files::exportTable(twoLevelTable(), dir.filePath("stores.xls"));
    EXPECT_EQ(file, dir.filePath("stores.xlsx"));
    const QJsonArray rows = readWithOpenpyxl(file);
    ASSERT_EQ(rows.size(), 5);
    auto cell = [&](int r, int c) -> QJsonValue { return rows.at(r).toArray().at(c); };
    EXPECT_EQ(cell(0, 0).toString(), "Code");
    EXPECT_EQ(cell(0, 1).toString(), "Description");
    EXPECT_EQ(cell(1, 0).toString(), "001");
    EXPECT_EQ(cell(1, 1).toString(), "Main Street");
    EXPECT_TRUE(cell(2, 0).isNull());
    EXPECT_EQ(cell(2, 1).toString(), "Month");
    EXPECT_EQ(cell(2, 2).toString(), "Rent");
    EXPECT_EQ(cell(3, 1).toString(), "JAN");
    EXPECT_DOUBLE_EQ(cell(3, 2).toDouble(), 1250.5);
    EXPECT_EQ(cell(3, 3).toString(), "2024-01-31T00:00:00");
    EXPECT_EQ(cell(4, 0).toString(), "Store : 002 <Mall>");

    // and our own reader shows the cells as formatted
    const files::Sheet sheet = files::readFirstSheet(file);
    EXPECT_EQ(sheet.name, "Stores");
    EXPECT_EQ(sheet.cell(4, 3), "1,250.50");
    EXPECT_EQ(sheet.cell(4, 4), "31/01/2024");
}

TEST(GridExport, HtmlTextAndXmlHoldTheShownTexts)
{
    QTemporaryDir dir;
    const files::ExportTable t = twoLevelTable();

    const QString html = files::exportTable(t, dir.filePath("g.html"));
    const QString page = readAll(html);
    EXPECT_TRUE(page.contains("<th>Code</th><th>Description</th>"));
    EXPECT_TRUE(page.contains("<td></td><td>JAN</td><td>1,250.50</td><td>31/01/2024</td>"));
    EXPECT_TRUE(page.contains("Store : 002 &lt;Mall&gt;"));

    const QString text = readAll(files::exportTable(t, dir.filePath("g.txt")));
    EXPECT_EQ(text, "Code Description\n001 Main Street\n Month Rent Date\n JAN 1,250.50 31/01/2024\n"
                    "Store : 002 <Mall>\n");

    const QString xml = readAll(files::exportTable(t, dir.filePath("g.xml")));
    EXPECT_TRUE(xml.contains("<Cell>1,250.50</Cell>"));
    EXPECT_TRUE(xml.contains("<Group level=\"0\">Store : 002 &lt;Mall&gt;</Group>"));

    EXPECT_EQ(files::exportFileName(dir.filePath("plain")), dir.filePath("plain.xlsx"));
    EXPECT_THROW(files::exportTable(t, dir.filePath("no/such/folder/g.txt")), files::FileError);
}

} // namespace
