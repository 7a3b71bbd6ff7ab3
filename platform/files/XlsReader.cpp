// .xls: the binary workbook format of the older spreadsheet programs, read
// through libfreexl. libfreexl builds the whole grid of a sheet's used range
// as it opens the file, so the ranges are read from the file first and a
// sheet beyond the limits is refused before libfreexl sees it.
#include "platform/files/CellValue.h"
#include "platform/files/Workbook.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QtEndian>
#include <freexl.h>

namespace files {

namespace {

// What the workbook stream tells before its cells are read.
struct BookFacts {
    struct SheetRange {
        QString name;
        qint64 rows = 0, columns = 0;
    };
    std::vector<SheetRange> sheets;
    int activeTab = 0;
    bool known = false;   // false: the container could not be followed
};

quint32 u32(const QByteArray &d, qint64 at)
{
    return at >= 0 && at + 4 <= d.size() ? qFromLittleEndian<quint32>(d.constData() + at) : 0xFFFFFFFFu;
}
quint16 u16(const QByteArray &d, qint64 at)
{
    return at >= 0 && at + 2 <= d.size() ? qFromLittleEndian<quint16>(d.constData() + at) : 0xFFFFu;
}

// The "Workbook" (or older "Book") stream of the compound file; empty when
// the container cannot be followed (libfreexl then says what is wrong).
QByteArray workbookStream(const QByteArray &file)
{
    if (file.size() < 512)
        return {};
    const int shift = u16(file, 0x1E);
    if (shift != 9 && shift != 12)
        return {};
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectorCount = (file.size() + sectorSize - 1) / sectorSize;
    auto sector = [&](quint32 n) { return (qint64(n) + 1) * sectorSize; };

    // the sectors of the allocation table, from the header and the DIFAT chain
    std::vector<quint32> fatSectors;
    const quint32 fatCount = u32(file, 0x2C);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, 0x4C + 4 * i));
    quint32 difat = u32(file, 0x44);
    for (qint64 guard = 0; difat < 0xFFFFFFFA && fatSectors.size() < fatCount && guard < sectorCount; ++guard) {
        const qint64 at = sector(difat);
        for (qint64 i = 0; i < sectorSize / 4 - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(file, at + 4 * i));
        difat = u32(file, at + sectorSize - 4);
    }
    std::vector<quint32> fat;
    fat.reserve(fatSectors.size() * size_t(sectorSize / 4));
    for (quint32 fs : fatSectors)
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            fat.push_back(u32(file, sector(fs) + 4 * i));
    auto chain = [&](quint32 start, qint64 unit, auto &&offsetOf, const std::vector<quint32> &table,
                     const QByteArray &source, qint64 size) {
        QByteArray out;
        for (qint64 guard = 0; start < 0xFFFFFFFA && start < table.size() && guard <= qint64(table.size())
                               && (size < 0 || out.size() < size);
             ++guard) {
            const qint64 at = offsetOf(start);
            if (at < 0 || at >= source.size())
                break;
            out += source.mid(at, unit);
            start = table[start];
        }
        if (size >= 0)
            out.truncate(size);
        return out;
    };
    auto bigOffset = [&](quint32 n) { return sector(n); };
    const QByteArray directory = chain(u32(file, 0x30), sectorSize, bigOffset, fat, file, -1);
    if (directory.size() < 128)
        return {};
    const quint32 cutoff = u32(file, 0x38);
    for (qint64 e = 0; e + 128 <= directory.size(); e += 128) {
        const int nameBytes = std::min<int>(u16(directory, e + 0x40), 64);
        const QString entryName = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(directory.constData() + e), std::max(0, nameBytes / 2 - 1));
        if (directory[e + 0x42] != 2
            || (entryName.compare("Workbook", Qt::CaseInsensitive) != 0
                && entryName.compare("Book", Qt::CaseInsensitive) != 0))
            continue;
        const quint32 start = u32(directory, e + 0x74);
        const qint64 size = u32(directory, e + 0x78);
        if (size >= cutoff)
            return chain(start, sectorSize, bigOffset, fat, file, size);
        // a small stream lives in the mini stream, chained by the mini table
        const QByteArray miniFatBytes = chain(u32(file, 0x3C), sectorSize, bigOffset, fat, file, -1);
        std::vector<quint32> miniFat;
        for (qint64 i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat.push_back(u32(miniFatBytes, i));
        const QByteArray mini = chain(u32(directory, 0x74), sectorSize, bigOffset, fat, file, u32(directory, 0x78));
        auto miniOffset = [](quint32 n) { return qint64(n) * 64; };
        return chain(start, 64, miniOffset, miniFat, mini, size);
    }
    return {};
}

// The sheets' names and used ranges and the active tab, from the records of
// the workbook stream.
BookFacts readBookFacts(const QString &path)
{
    BookFacts facts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray stream = workbookStream(f.readAll());
    if (stream.isEmpty())
        return facts;
    std::vector<std::pair<quint32, QString>> bounds;   // BOF offset, name
    qint64 at = 0;
    // the globals: sheet list and the window's active tab, up to their EOF
    while (at + 4 <= stream.size()) {
        const quint16 type = u16(stream, at), length = u16(stream, at + 2);
        const qint64 data = at + 4;
        if (type == 0x0085 && length >= 8) {   // BOUNDSHEET
            const quint32 bof = u32(stream, data);
            const int chars = quint8(stream[data + 6]);
            QString name;
            if (length >= 8 + chars) {
                const bool wide = length > 7 + chars && (quint8(stream[data + 7]) & 1);
                if (wide && length >= 8 + 2 * chars)
                    name = QString::fromUtf16(reinterpret_cast<const char16_t *>(stream.constData() + data + 8), chars);
                else
                    name = QString::fromLatin1(stream.constData() + data + 8, chars);
            }
            bounds.push_back({bof, name});
        } else if (type == 0x003D && length >= 12) {   // WINDOW1
            facts.activeTab = u16(stream, data + 10);
        } else if (type == 0x000A) {   // EOF of the globals
            break;
        }
        at = data + length;
    }
    for (const auto &[bof, name] : bounds) {
        BookFacts::SheetRange range;
        range.name = name;
        for (qint64 p = bof; p + 4 <= stream.size();) {
            const quint16 type = u16(stream, p), length = u16(stream, p + 2);
            if (type == 0x0200) {   // DIMENSION: first row, last row + 1, first column, last column + 1
                if (length >= 14) {
                    range.rows = u32(stream, p + 8);
                    range.columns = u16(stream, p + 14);
                } else if (length >= 10) {
                    range.rows = u16(stream, p + 6);
                    range.columns = u16(stream, p + 10);
                }
                break;
            }
            if (type == 0x000A)
                break;
            p += 4 + length;
        }
        facts.sheets.push_back(range);
    }
    facts.known = true;
    return facts;
}

// What a libfreexl failure means to the user.
QString openFailure(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("it is too large to read");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("it holds no workbook");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("its texts are in a character set that cannot be read");
    default:
        return QStringLiteral("it is not an Excel workbook, or it is damaged or cut short");
    }
}

class XlsHandle {
public:
    explicit XlsHandle(const QString &path) : m_path(path)
    {
        const int rc = freexl_open(path.toLocal8Bit().constData(), &m_handle);
        if (rc != FREEXL_OK) {
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            throw FileError("Cannot open workbook " + path + ": " + openFailure(rc) + ".");
        }
    }
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle &) = delete;
    XlsHandle &operator=(const XlsHandle &) = delete;

    const void *get() const { return m_handle; }
    void check(int rc, const QString &what) const
    {
        if (rc != FREEXL_OK)
            throw FileError("Workbook " + m_path + " is damaged: " + what + ".");
    }

private:
    QString m_path;
    const void *m_handle = nullptr;
};

// freexl gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD hh:mm:ss";
// they are kept so, as the .xlsx reader gives a date cell (a reader turns
// them into its column's date with no guess of day or month).
QString dateText(const char *text, bool withTime)
{
    const QString s = QString::fromUtf8(text);
    if (withTime) {
        const QDateTime dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
        return dt.isValid() ? dt.toString("yyyy-MM-dd HH:mm:ss") : s;
    }
    const QDate d = QDate::fromString(s, "yyyy-MM-dd");
    return d.isValid() ? d.toString("yyyy-MM-dd") : s;
}

} // namespace

Sheet readXls(const QString &path, bool activeSheet)
{
    const BookFacts facts = readBookFacts(path);
    // every sheet's grid is built on opening, so each is held to the limits
    for (const BookFacts::SheetRange &range : facts.sheets) {
        if (range.rows > MaxSheetRows || range.columns > MaxSheetColumns || range.rows * range.columns > MaxGridCells)
            throw FileError(sheetTooLargeMessage(path, range.name, range.rows, range.columns)
                            + QStringLiteral(" In this older format a sheet holds at most %1 cells in its range.")
                                  .arg(QLocale(QLocale::English).toString(MaxGridCells)));
    }
    XlsHandle xls(path);
    unsigned int sheetCount = 0;
    freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    const unsigned short index =
        activeSheet && facts.known && facts.activeTab > 0 && unsigned(facts.activeTab) < sheetCount
            ? static_cast<unsigned short>(facts.activeTab) : 0;
    xls.check(freexl_select_active_worksheet(xls.get(), index), "its worksheet cannot be read");
    Sheet sheet;
    const char *name = nullptr;
    if (freexl_get_worksheet_name(xls.get(), index, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    xls.check(freexl_worksheet_dimensions(xls.get(), &rows, &columns), "its worksheet has no range");
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            xls.check(freexl_get_cell_value(xls.get(), r, c, &cell), "a cell cannot be read");
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = exactNumberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                text = dateText(cell.value.text_value, false);
                break;
            case FREEXL_CELL_DATETIME:
                text = dateText(cell.value.text_value, true);
                break;
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            sheet.setCell(int(r) + 1, int(c) + 1, text);
        }
    }
    sheet.squeeze();
    return sheet;
}

} // namespace files
