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
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <malloc.h>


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
QString convertWithLibreOffice(const QString &source, const QString &format, const QString &folder,
                               bool fromCsv = true)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: run scripts/deps";
        return QString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--norestore"};
    if (fromCsv)
        args << "--infilter=CSV:44,34,76,1";
    args << "--convert-to" << format << "--outdir" << folder << source;
    p.start(soffice, args);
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

// A workbook as a spreadsheet program makes it: a barcode column of
// thirteen-digit numbers (shown "6.9393E+12" in a column of default width),
// figures of many decimals under a two-decimal format, and one date in the
// formats users pick. Written by openpyxl, then saved again by LibreOffice
// as .xlsx and as .xls: every copy reads back the values exactly.
TEST(Workbook, NumberAndDateCellsReadAsTheirValuesFromRealWorkbooks)
{
    QTemporaryDir dir;
    const QString made = dir.filePath("made.xlsx");
    const QString script =
        "import sys, datetime, openpyxl\n"
        "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Items'\n"
        "ws.append(['Code', 'Qty', 'Date'])\n"
        "rows = [(6939312345678, 1.23456, 'dd/mm/yyyy'), (9300000000017, 12.5, 'mm/dd/yyyy'),\n"
        "        (4006381333931, -7, 'yyyy-mm-dd'), (123, 1234567.125, 'd-mmm-yy'),\n"
        "        (5012345678900, 0.001, 'dd/mm/yyyy hh:mm')]\n"
        "for i, (code, qty, fmt) in enumerate(rows):\n"
        "    ws.append([code, qty, datetime.datetime(2027, 3, 4, 13, 30) if 'hh' in fmt else datetime.date(2027, 3, 4)])\n"
        "    ws.cell(row=i + 2, column=1).number_format = 'General'\n"
        "    ws.cell(row=i + 2, column=2).number_format = '#,##0.00'\n"
        "    ws.cell(row=i + 2, column=3).number_format = fmt\n"
        "wb.save(sys.argv[1])\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, made});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QDir(dir.path()).mkdir("lo");
    const QString again = convertWithLibreOffice(made, "xlsx", dir.filePath("lo"), false);
    const QString old = convertWithLibreOffice(made, "xls", dir.filePath("lo"), false);
    const QStringList codes{"6939312345678", "9300000000017", "4006381333931", "123", "5012345678900"};
    const QStringList quantities{"1.23456", "12.5", "-7", "1234567.125", "0.001"};
    for (const QString &path : {made, again, old}) {
        SCOPED_TRACE(path.toStdString());
        const files::Sheet sheet = files::readFirstSheet(path);
        ASSERT_EQ(sheet.rowCount(), 6);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(sheet.cell(r + 2, 1), codes[r]) << "row " << r + 2;
            EXPECT_EQ(sheet.cell(r + 2, 2), quantities[r]) << "row " << r + 2;
            EXPECT_EQ(sheet.cell(r + 2, 3), r == 4 ? "2027-03-04 13:30:00" : "2027-03-04") << "row " << r + 2;
        }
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

// A workbook of a header cell and one far-away cell (rows and columns from 0).
QString farCellWorkbook(const QString &path, int row, int column)
{
    files::XlsxWriter w(path);
    w.addSheet("Far");
    w.writeText(0, 0, "Store");
    w.writeNumber(row, column, 7);
    w.close();
    return path;
}

struct ChildRead {
    bool ran = false;
    bool refused = false;
    long peakKb = 0;
    int rows = 0, columns = 0;
    QString message;
};

// Reads the workbook in a fresh child process and reports its peak memory:
// the test process's own peak (or a forked copy of it) would hide what the
// read needs.
ChildRead readInChild(const QString &path)
{
    QProcess child;
    child.start(QStringLiteral(WORKBOOK_CHILD), {"read", path});
    ChildRead r;
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return r;
    const QList<QByteArray> parts = child.readAllStandardOutput().split('\n');
    if (parts.size() < 4)
        return r;
    r.ran = true;
    r.peakKb = parts[0].toLong();
    r.refused = parts[1] == "refused";
    r.rows = parts[2].toInt();
    r.columns = parts[3].toInt();
    r.message = parts.size() > 4 ? QString::fromUtf8(parts[4]) : QString();
    return r;
}

// A workbook of a few hundred KB whose sheet unpacks to about `megabytes`:
// a header row, then blank rows to the last one. Made by the child process,
// deflated as it is produced.
QString bombWorkbook(const QString &path, int megabytes)
{
    QProcess child;
    child.start(QStringLiteral(WORKBOOK_CHILD), {"bomb", path, QString::number(megabytes)});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        ADD_FAILURE() << "the workbook " << path.toStdString() << " was not made";
    return path;
}

TEST(Workbook, FarAwayCellsAreReadInBoundedMemoryOrRefusedBeforeReading)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QString path;
        bool refused;
        int rows, columns;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"last column of the last row", farCellWorkbook(dir.filePath("corner.xlsx"), 1048575, 16383), true, 0, 0,
         "reaches row 1,048,576 and column 16,384. A sheet is read up to row 1,048,576 and column 256"},
        {"first column of the last row", farCellWorkbook(dir.filePath("bottom.xlsx"), 1048575, 0), false, 1048576, 1,
         ""},
        {"last column allowed", farCellWorkbook(dir.filePath("side.xlsx"), 9, 255), false, 10, 256, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRead r = readInChild(c.path);
        ASSERT_TRUE(r.ran);
        EXPECT_LT(r.peakKb, 200 * 1024) << "peak " << r.peakKb << " KB";
        EXPECT_EQ(r.refused, c.refused) << r.message.toStdString();
        if (c.refused) {
            EXPECT_TRUE(r.message.contains(c.message)) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains("\"Far\"")) << r.message.toStdString();
        } else {
            EXPECT_EQ(r.rows, c.rows);
            EXPECT_EQ(r.columns, c.columns);
        }
    }

    // the sparse sheet answers like a full grid
    const files::Sheet bottom = files::readFirstSheet(dir.filePath("bottom.xlsx"));
    EXPECT_EQ(bottom.cellCount(), 2);
    EXPECT_EQ(bottom.cell(1, 1), "Store");
    EXPECT_EQ(bottom.cell(1048576, 1), "7");
    EXPECT_EQ(bottom.cell(500000, 1), QString());
    EXPECT_EQ(bottom.row(2), QStringList());
    const files::Sheet side = files::readFirstSheet(dir.filePath("side.xlsx"));
    EXPECT_EQ(side.row(10).size(), 256);
    EXPECT_EQ(side.row(10).last(), "7");
    EXPECT_EQ(side.row(1), QStringList{"Store"});

    // the old binary format builds its whole grid on opening: the range is
    // checked from the file before that
    const QString oldFar = convertWithLibreOffice(farCellWorkbook(dir.filePath("oldfar.xlsx"), 65535, 255), "xls",
                                                  dir.path(), false);
    ASSERT_FALSE(oldFar.isEmpty());
    const ChildRead old = readInChild(oldFar);
    ASSERT_TRUE(old.ran);
    EXPECT_LT(old.peakKb, 200 * 1024) << "peak " << old.peakKb << " KB";
    EXPECT_TRUE(old.refused);
    EXPECT_TRUE(old.message.contains("reaches row 65,536 and column 256")) << old.message.toStdString();
    EXPECT_TRUE(old.message.contains("at most 4,194,304 cells")) << old.message.toStdString();
}

// Small files whose sheet unpacks to hundreds of MB: read as a stream in
// bounded memory, or refused before the read when the sheet is too large.
TEST(Workbook, AWorkbookThatUnpacksFarBeyondItsSizeIsReadInBoundedMemoryOrRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        int megabytes;
        bool refused;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"a sheet of 200 MB of blank rows", 200, false, ""},
        {"a sheet of 300 MB", 300, true,
         "MB or more. A part is read up to 256 MB: save the sheet in smaller workbooks."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = bombWorkbook(dir.filePath(QString::number(c.megabytes) + ".xlsx"), c.megabytes);
        EXPECT_LT(QFileInfo(path).size(), 3 * 1024 * 1024);
        const ChildRead r = readInChild(path);
        ASSERT_TRUE(r.ran);
        EXPECT_LT(r.peakKb, 200 * 1024) << "peak " << r.peakKb << " KB";
        EXPECT_EQ(r.refused, c.refused) << r.message.toStdString();
        if (c.refused) {
            EXPECT_TRUE(r.message.contains(c.message)) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains("its part xl/worksheets/sheet1.xml unpacks to")) << r.message.toStdString();
        } else {
            // blank cells are no values: the used range is the header row
            EXPECT_EQ(r.rows, 1);
            EXPECT_EQ(r.columns, 2);
        }
    }
}

// A workbook of one cell whose styles part holds the number formats given
// (each a code of the length given) and the cell styles given. Made by the
// child process, deflated as it is produced.
QString stylesWorkbook(const QString &path, int formats, int formatLength, qint64 cellStyles)
{
    QProcess child;
    child.start(QStringLiteral(WORKBOOK_CHILD), {"styles", path, QString::number(formats),
                                                 QString::number(formatLength), QString::number(cellStyles)});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        ADD_FAILURE() << "the workbook " << path.toStdString() << " was not made";
    return path;
}

// A styles part is held against the read's budget: number formats longer
// than a spreadsheet program writes, or more cell styles than a workbook
// holds, are refused with the workbook's message in bounded memory; up to
// the limits the workbook reads.
TEST(Workbook, AStylesPartBeyondWhatAWorkbookHoldsIsRefusedInBoundedMemory)
{
    QTemporaryDir dir;
    const QString formatTooLong = "number format of %1 characters; a number format has at most 255.";
    struct Case {
        const char *what;
        int formats, formatLength;
        qint64 cellStyles;
        QString message;   // empty: read
    };
    const std::vector<Case> cases = {
        {"240 number formats of a million characters", 240, 1000000, 1, formatTooLong.arg("1,000,000")},
        {"a number format of 256 characters", 1, 256, 1, formatTooLong.arg("256")},
        {"14 million cell styles", 1, 8, 14000000,
         "hold more than 64,000 cell styles; a workbook holds at most 64,000."},
        {"64,001 cell styles", 1, 8, 64001, "hold more than 64,000 cell styles"},
        {"64,000 cell styles and a number format of 255 characters", 1, 255, 64000, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = stylesWorkbook(dir.filePath("styles.xlsx"), c.formats, c.formatLength, c.cellStyles);
        EXPECT_LT(QFileInfo(path).size(), 1024 * 1024);
        const ChildRead r = readInChild(path);
        ASSERT_TRUE(r.ran);
        EXPECT_LT(r.peakKb, 64 * 1024) << "peak " << r.peakKb << " KB";
        EXPECT_EQ(r.refused, !c.message.isEmpty()) << r.message.toStdString();
        if (r.refused) {
            EXPECT_TRUE(r.message.startsWith("Workbook " + path + " cannot be read: its styles (xl/styles.xml) "))
                << r.message.toStdString();
            EXPECT_TRUE(r.message.contains(c.message)) << r.message.toStdString();
        } else {
            // the cell's value, whatever its style's built-in format "0.00" shows
            EXPECT_EQ(files::readFirstSheet(path).cell(1, 1), "12.5");
        }
    }
}

// The read's budget counts a held cell at no less than what it costs: the
// sheet a workbook reads to, measured as the allocator sees it, stays within
// its count, and not so far below it that a workbook within the limits is
// refused.
TEST(Workbook, TheHeldBudgetCountsWhatACellCosts)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        int rows, columns, length;
        bool numbers;   // else texts, each a shared text of the workbook
    } cases[] = {{"short numbers", 20000, 10, 1, true},   {"numbers", 20000, 10, 8, true},
                 {"codes", 20000, 10, 8, false},          {"wide rows", 1000, 256, 3, true},
                 {"descriptions", 5000, 4, 60, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString(c.what) + ".xlsx");
        {
            files::XlsxWriter w(path);
            w.addSheet("Cells");
            for (int r = 0; r < c.rows; ++r)
                for (int col = 0; col < c.columns; ++col) {
                    const QString text = QString::number(qint64(r) * c.columns + col + 1)
                                             .rightJustified(c.length, '1')
                                             .right(c.length);
                    if (c.numbers)
                        w.writeNumber(r, col, text.toDouble());
                    else
                        w.writeText(r, col, "T" + text.mid(1));
                }
            w.close();
        }
        // in use from the heap and in blocks of their own (a large list)
        const auto inUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return qint64(m.uordblks + m.hblkhd);
        };
        const qint64 before = inUse();
        const files::Sheet sheet = files::readFirstSheet(path);
        const qint64 measured = inUse() - before;
        const qint64 cells = qint64(c.rows) * c.columns;
        ASSERT_EQ(sheet.cellCount(), cells);
        // what the sheet keeps, and the shared texts held while it is read
        const qint64 held = c.rows * files::HeldRowBytes + cells * (files::HeldCellSlotBytes + 2 * c.length);
        const qint64 counted =
            held + (c.numbers ? 0 : cells * (files::HeldListSlotBytes + files::heldTextBytes(c.length)));
        EXPECT_LE(measured, counted) << measured / cells << " bytes a cell measured, " << counted / cells
                                     << " counted";
        EXPECT_GE(measured * 2, held) << measured / cells << " bytes a cell measured, " << held / cells
                                      << " held";
    }
}

TEST(Workbook, TheActiveSheetIsReadWhereAsked)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("two.xlsx");
    {
        files::XlsxWriter w(book);
        w.addSheet("First");
        w.writeText(0, 0, "on the first");
        w.addSheet("Second");
        w.writeText(0, 0, "on the second");
        w.activateSheet();
        w.close();
    }
    const QString old = convertWithLibreOffice(book, "xls", dir.path(), false);
    for (const QString &path : {book, old}) {
        SCOPED_TRACE(path.toStdString());
        const files::Sheet first = files::readFirstSheet(path);
        EXPECT_EQ(first.name, "First");
        EXPECT_EQ(first.cell(1, 1), "on the first");
        const files::Sheet active = files::readActiveSheet(path);
        EXPECT_EQ(active.name, "Second");
        EXPECT_EQ(active.cell(1, 1), "on the second");
    }
}

TEST(Workbook, ABrokenOldWorkbookSaysWhatIsWrong)
{
    QTemporaryDir dir;
    // the old format's signature followed by rubbish, and a real one cut short
    const QString fake = dir.filePath("fake.xls");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, 'x'));
    f.close();
    QFile::copy(dataFolder + "/sample.csv", dir.filePath("cut.csv"));
    const QString whole = convertWithLibreOffice(dir.filePath("cut.csv"), "xls", dir.path());
    QFile w(whole);
    ASSERT_TRUE(w.open(QIODevice::ReadWrite));
    w.resize(w.size() / 3);
    w.close();
    for (const QString &path : {fake, whole}) {
        SCOPED_TRACE(path.toStdString());
        try {
            files::readFirstSheet(path);
            FAIL() << "a broken workbook was read";
        } catch (const files::FileError &e) {
            EXPECT_TRUE(e.message().contains("not an Excel workbook, or it is damaged or cut short"))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("error -")) << e.message().toStdString();
        }
    }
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

    // and our own reader gives the cells' values: the number, the date
    const files::Sheet sheet = files::readFirstSheet(file);
    EXPECT_EQ(sheet.name, "Stores");
    EXPECT_EQ(sheet.cell(4, 3), "1250.5");
    EXPECT_EQ(sheet.cell(4, 4), "2024-01-31");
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

    // texts XML cannot hold (control characters, a lone surrogate) are left
    // out; everything else, tabs, line breaks and characters beyond the
    // basic plane included, is written and read back by a strict reader
    files::ExportTable odd = twoLevelTable();
    odd.title = QStringLiteral("Sto\x01res");
    odd.columns[1].caption = QStringLiteral("Desc\x0Bription");
    odd.rows[0].texts = {QStringLiteral("0\x00" "01"), QStringLiteral("Main\tSt\x0C") + QChar(0xD800) +
                                                         QStringLiteral("\nreet \U0001F600 \u00E9")};
    QFile oddFile(files::exportTable(odd, dir.filePath("odd.xml")));
    ASSERT_TRUE(oddFile.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&oddFile);
    QStringList read;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (reader.name() == u"Grid")
                read << reader.attributes().value("title").toString();
            else if (reader.name() == u"Column" || reader.name() == u"Cell")
                read << reader.readElementText();
        }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_GE(read.size(), 5);
    EXPECT_EQ(read.mid(0, 3), QStringList({"Stores", "Code", "Description"}));
    EXPECT_EQ(read.mid(3, 2), QStringList({"001", QStringLiteral("Main\tSt\nreet \U0001F600 \u00E9")}));

    EXPECT_EQ(files::exportFileName(dir.filePath("plain")), dir.filePath("plain.xlsx"));
    EXPECT_THROW(files::exportTable(t, dir.filePath("no/such/folder/g.txt")), files::FileError);
}

} // namespace

namespace {

// A spreadsheet document in the open format's single-file form, written here
// cell by cell: what a user's spreadsheet program holds before it saves the
// workbook a reader gets.
QString flatSpreadsheet(const QStringList &rows)
{
    const auto dateStyle = [](const char *name, const QString &parts) {
        return QStringLiteral("<number:date-style style:name=\"%1\">%2</number:date-style>"
                              "<style:style style:name=\"c%1\" style:family=\"table-cell\" style:data-style-name=\"%1\"/>")
            .arg(QLatin1String(name), parts);
    };
    const QString day = "<number:day number:style=\"long\"/>", month = "<number:month number:style=\"long\"/>",
                  year = "<number:year number:style=\"long\"/>", slash = "<number:text>/</number:text>",
                  dash = "<number:text>-</number:text>";
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
               " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
               " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
               "<office:automatic-styles>") +
           dateStyle("dmy", day + slash + month + slash + year) + dateStyle("mdy", month + slash + day + slash + year) +
           dateStyle("ymd", year + dash + month + dash + day) +
           dateStyle("dmonyy", "<number:day/>" + dash + "<number:month number:textual=\"true\"/>" + dash + "<number:year/>") +
           dateStyle("dmyhm", day + slash + month + slash + year + "<number:text> </number:text><number:hours number:style=\"long\"/>"
                              "<number:text>:</number:text><number:minutes number:style=\"long\"/>") +
           "<number:number-style style:name=\"two\"><number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\""
           " number:grouping=\"true\"/></number:number-style>"
           "<style:style style:name=\"ctwo\" style:family=\"table-cell\" style:data-style-name=\"two\"/>"
           "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"Items\">" +
           rows.join(QString()) + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

QString textCell(const QString &text)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

QString numberCell(const QString &value, const QString &shown, const QString &style = QString())
{
    return "<table:table-cell" + (style.isEmpty() ? QString() : " table:style-name=\"" + style + "\"") +
           " office:value-type=\"float\" office:value=\"" + value + "\"><text:p>" + shown + "</text:p></table:table-cell>";
}

QString dateCell(const QString &value, const QString &style)
{
    return "<table:table-cell table:style-name=\"" + style + "\" office:value-type=\"date\" office:date-value=\"" + value +
           "\"><text:p>" + value + "</text:p></table:table-cell>";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

} // namespace

// Workbooks a spreadsheet program saves, from a document and from comma text
// this test writes: thirteen-digit codes in number cells, figures of more
// decimals than their format shows, a code of leading zeros held as text and
// dates under the formats users pick (day first, month first, year first,
// month names, with a time). Saved as .xlsx and as .xls by LibreOffice, each
// reads back every value exactly, a date as its date whatever it showed.
TEST(Workbook, WorkbooksSavedByASpreadsheetProgramReadBackExactly)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed, so no workbook can be made by a spreadsheet program";
    struct Row { const char *code, *qty, *shownQty, *date, *style, *read, *text; };
    const Row rows[] = {
        {"6939312345678", "1.23456", "1.23", "2027-03-04", "cdmy", "2027-03-04", "0012345"},
        {"9300000000017", "12.5", "12.50", "2026-12-25", "cmdy", "2026-12-25", "A-1"},
        {"4006381333931", "-7", "-7.00", "2027-01-31", "cymd", "2027-01-31", "x"},
        {"123", "1234567.125", "1,234,567.13", "2000-02-29", "cdmonyy", "2000-02-29", "000"},
        {"5012345678900", "0.001", "0.00", "2027-03-04T13:30:00", "cdmyhm", "2027-03-04 13:30:00", "y"},
    };
    QStringList xmlRows{"<table:table-row>" + textCell("Code") + textCell("Qty") + textCell("Date") + textCell("Text") +
                        "</table:table-row>"};
    for (const Row &r : rows)
        xmlRows << "<table:table-row>" + numberCell(r.code, r.code) + numberCell(r.qty, r.shownQty, "ctwo") +
                       dateCell(r.date, r.style) + textCell(r.text) + "</table:table-row>";

    QTemporaryDir dir;
    const QString document = dir.filePath("items.fods");
    writeFile(document, flatSpreadsheet(xmlRows).toUtf8());
    // the same as comma text, its date columns imported day first, month
    // first and year first as the import dialog's column types say
    const QString csv = dir.filePath("sheet.csv");
    writeFile(csv, "Code,Qty,DMY,MDY,YMD\n"
                   "6939312345678,1.23456,04/03/2027,03/04/2027,2027/03/04\n"
                   "9300000000017,-0.5,25/12/2026,12/25/2026,2026/12/25\n");

    for (const QString format : {"xlsx", "xls"}) {
        SCOPED_TRACE(format.toStdString());
        QDir(dir.path()).mkpath(format);
        const QString book = convertWithLibreOffice(document, format, dir.filePath(format), false);
        ASSERT_FALSE(book.isEmpty());
        const files::Sheet sheet = files::readFirstSheet(book);
        ASSERT_EQ(sheet.rowCount(), 6);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const Row &r = rows[i];
            EXPECT_EQ(sheet.cell(i + 2, 1), QString(r.code)) << "row " << i + 2;
            EXPECT_EQ(sheet.cell(i + 2, 2), QString(r.qty)) << "row " << i + 2;
            EXPECT_EQ(sheet.cell(i + 2, 3), QString(r.read)) << "row " << i + 2 << " " << r.style;
            EXPECT_EQ(sheet.cell(i + 2, 4), QString(r.text)) << "row " << i + 2;
        }

        QDir(dir.path()).mkpath("csv-" + format);
        const QString soffice = QStandardPaths::findExecutable("soffice");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(soffice, {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless", "--norestore",
                          "--infilter=CSV:44,34,76,1,1/1/2/1/3/4/4/3/5/5", "--convert-to", format, "--outdir",
                          dir.filePath("csv-" + format), csv});
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString fromCsv = dir.filePath("csv-" + format + "/sheet." + format);
        ASSERT_TRUE(QFile::exists(fromCsv)) << p.readAll().toStdString();
        const files::Sheet comma = files::readFirstSheet(fromCsv);
        ASSERT_EQ(comma.rowCount(), 3);
        const QStringList expected[] = {{"6939312345678", "1.23456", "2027-03-04", "2027-03-04", "2027-03-04"},
                                        {"9300000000017", "-0.5", "2026-12-25", "2026-12-25", "2026-12-25"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(comma.cell(r + 2, c + 1), expected[r][c]) << "comma row " << r + 2 << " column " << c + 1;
    }
}
