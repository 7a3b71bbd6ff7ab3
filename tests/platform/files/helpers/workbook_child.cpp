// The second process of the workbook memory tests. A fresh program, so that
// its peak memory is what one read needs, whatever the test process holds.
//
//   workbook_child read <path>
//       reads the first sheet; prints the peak resident memory in KB, then
//       "read", rows and columns, or "refused", 0, 0 and the message
//   workbook_child bomb <path> <megabytes> [rows]
//       writes a workbook of a few hundred KB whose sheet unpacks to about
//       the megabytes given: a header row, then rows of blank cells up to
//       the row given (the sheet's last row by default), made as they are
//       deflated so that this process stays small too
//   workbook_child styles <path> <formats> <format length> <cell styles>
//       writes a workbook of one cell whose styles part holds the number
//       formats given, each a code of the length given, and the cell styles
//       given, made as they are deflated
#include "platform/files/Workbook.h"

#include <QByteArray>
#include <QString>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Produces the sheet's XML a piece at a time for libzip to deflate.
struct SheetSource {
    qint64 targetBytes = 0;
    int rows = 0;
    int row = 0;         // the last row produced
    int cellsPerRow = 1;
    QByteArray pending;
    QByteArray blankRow;
    qint64 produced = 0;
    bool closed = false;

    void refill()
    {
        if (row == 0) {
            pending = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CODE</t></is></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>QTY</t></is></c></row>";
            row = 1;
            return;
        }
        if (row < rows) {
            // a block of blank rows: cells with a style and no value
            for (int n = 0; n < 512 && row < rows; ++n) {
                ++row;
                // rows and cells without their numbers, as some writers
                // leave them: the same bytes again and again deflate to
                // almost nothing
                if (blankRow.isEmpty()) {
                    blankRow = "<row>";
                    for (int c = 0; c < cellsPerRow; ++c)
                        blankRow += "<c s=\"0\"/>";
                    blankRow += "</row>";
                }
                pending += blankRow;
            }
            return;
        }
        if (!closed) {
            pending = "</sheetData></worksheet>";
            closed = true;
        }
    }
};

// Produces a styles part a piece at a time: the number formats, then the
// cell styles.
struct StylesSource {
    int formats = 0;
    int formatLength = 0;
    qint64 styles = 0;
    int formatsMade = 0;
    qint64 stylesMade = 0;
    int step = 0;
    QByteArray pending;
    qint64 produced = 0;

    void refill()
    {
        if (step == 0) {
            pending = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<numFmts count=\"" + QByteArray::number(formats) + "\">";
            step = 1;
        } else if (step == 1 && formatsMade < formats) {
            pending = "<numFmt numFmtId=\"" + QByteArray::number(164 + formatsMade) + "\" formatCode=\""
                      + QByteArray(formatLength, '0') + "\"/>";
            ++formatsMade;
        } else if (step == 1) {
            pending = "</numFmts><cellXfs count=\"" + QByteArray::number(styles) + "\">";
            step = 2;
        } else if (step == 2 && stylesMade < styles) {
            for (int n = 0; n < 4096 && stylesMade < styles; ++n, ++stylesMade)
                pending += "<xf numFmtId=\"2\"/>";
        } else if (step == 2) {
            pending = "</cellXfs></styleSheet>";
            step = 3;
        }
    }
};

template <typename Source>
zip_int64_t sourceCallback(void *user, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *s = static_cast<Source *>(user);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ: {
        if (s->pending.isEmpty())
            s->refill();
        const zip_int64_t n = zip_int64_t(std::min<zip_uint64_t>(length, zip_uint64_t(s->pending.size())));
        memcpy(data, s->pending.constData(), size_t(n));
        s->pending.remove(0, qsizetype(n));
        s->produced += n;
        return n;
    }
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(nullptr, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

const char *const workbookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Counts\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char *const relationshipsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

bool addText(zip_t *zip, const char *name, const char *text)
{
    zip_source_t *src = zip_source_buffer(zip, text, strlen(text), 0);
    return src && zip_file_add(zip, name, src, ZIP_FL_OVERWRITE) >= 0;
}

// A new package at the path holding the workbook and its relationships to
// one sheet; nullptr when it cannot be made.
zip_t *openPackage(const char *path)
{
    int error = 0;
    zip_t *zip = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip) {
        addText(zip, "xl/workbook.xml", workbookXml);
        addText(zip, "xl/_rels/workbook.xml.rels", relationshipsXml);
    }
    return zip;
}

// Adds the part `source` makes, deflated as it is made, closes the package
// and prints what the part unpacks to.
template <typename Source>
int addStreamedAndClose(zip_t *zip, const char *name, Source &source)
{
    zip_source_t *src = zip_source_function(zip, sourceCallback<Source>, &source);
    const zip_int64_t index = zip_file_add(zip, name, src, ZIP_FL_OVERWRITE);
    if (index < 0)
        return 3;
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    if (zip_close(zip) != 0)
        return 4;
    std::printf("%lld\n", (long long)source.produced);
    return 0;
}

int bomb(const char *path, qint64 megabytes, int rows)
{
    zip_t *zip = openPackage(path);
    if (!zip)
        return 2;
    addText(zip, "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    static SheetSource sheet;
    sheet.rows = rows;
    sheet.targetBytes = megabytes * 1024 * 1024;
    // one blank cell is 10 bytes of XML
    sheet.cellsPerRow = int(std::max<qint64>(1, sheet.targetBytes / rows / 10));
    return addStreamedAndClose(zip, "xl/worksheets/sheet1.xml", sheet);
}

int styles(const char *path, int formats, int formatLength, qint64 cellStyles)
{
    zip_t *zip = openPackage(path);
    if (!zip)
        return 2;
    addText(zip, "xl/worksheets/sheet1.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>12.5</v></c></row></sheetData></worksheet>");
    static StylesSource source;
    source.formats = formats;
    source.formatLength = formatLength;
    source.styles = cellStyles;
    return addStreamedAndClose(zip, "xl/styles.xml", source);
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "bomb") == 0)
        return bomb(argv[2], atoll(argv[3]), argc >= 5 ? atoi(argv[4]) : files::MaxSheetRows);
    if (argc >= 6 && strcmp(argv[1], "styles") == 0)
        return styles(argv[2], atoi(argv[3]), atoi(argv[4]), atoll(argv[5]));
    if (argc < 3 || strcmp(argv[1], "read") != 0)
        return 1;
    QByteArray out;
    try {
        const files::Sheet sheet = files::readFirstSheet(QString::fromLocal8Bit(argv[2]));
        out = "read\n" + QByteArray::number(sheet.rowCount()) + "\n" + QByteArray::number(sheet.columnCount()) + "\n";
    } catch (const files::FileError &e) {
        out = "refused\n0\n0\n" + e.message().toUtf8().replace('\n', ' ').replace('\r', ' ');
    }
    std::printf("%ld\n%s", peakKb(), out.constData());
    return 0;
}
