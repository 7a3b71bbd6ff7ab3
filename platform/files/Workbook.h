#pragma once
// Spreadsheet workbooks read by what their cells hold: the first worksheet's
// used range, a text cell as its text, a number cell as its exact value and
// a date cell as its date (CellValue.h says how), never as the text a column
// of some width shows. Reads .xlsx (the zip package and its XML parts) and
// .xls (the old binary format); which one is decided by the file's content,
// not its name.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace files {

// A file that cannot be read or written; the message names the file.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The largest sheet read. A sheet reaching further is refused before its
// cells are read: a few far-away cells must not make the program build a
// grid of millions of empty ones.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 256;
// The old binary format is read into a whole grid of its used range, so its
// rows times columns are held to this as well.
constexpr qint64 MaxGridCells = 4 * 1024 * 1024;

// An .xlsx part is read as a stream, a chunk at a time; a part that unpacks
// to more than this is refused (a few MB of file can unpack to gigabytes).
constexpr qint64 MaxWorkbookPartBytes = 256LL * 1024 * 1024;
// The longest run between two tags of an .xlsx part: a cell's text is at
// most 32,767 characters, so a longer run is a damaged or hostile file.
constexpr qint64 MaxXmlToken = 1024 * 1024;
// What an .xlsx read may keep (shared texts, cell styles and cells, each
// counted at what it costs in memory).
constexpr qint64 MaxWorkbookHeldBytes = 128LL * 1024 * 1024;
// A number format code is at most 255 characters, and a workbook holds at
// most 64,000 cell styles (and so as many number formats): a styles part
// beyond either is refused before it is held.
constexpr int MaxFormatCodeLength = 255;
constexpr int MaxCellStyles = 64000;

// What one text held on its own costs (a shared text, a format code): the
// characters, the block's header and the allocator's rounding to 16 bytes
// (at least 32).
constexpr qint64 heldTextBytes(qint64 length)
{
    const qint64 block = 8 + 16 + 2 * (length + 1);
    return std::max<qint64>(32, (block + 15) / 16 * 16);
}
// A text's place in a list (24 bytes), doubled for the room a growing list
// keeps spare.
constexpr qint64 HeldListSlotBytes = 2 * 24;
// What a sheet holds for a cell besides its characters (two bytes each):
// its column and where its text ends in its row.
constexpr qint64 HeldCellSlotBytes = 8;
// What a sheet holds for a row besides its cells: its place in the sheet
// (56 bytes, doubled for the room the list keeps spare) and the two blocks
// of its texts and of its cells' places (their headers and the allocator's
// rounding: at most 41 and 23 bytes).
constexpr qint64 HeldRowBytes = 2 * 56 + 64;

// The refusal of a sheet beyond the limits above.
QString sheetTooLargeMessage(const QString &path, const QString &sheet, qint64 rows, qint64 columns);

// The used range of a worksheet from A1 to the last row and column that hold
// a value. Rows and columns count from 1, as a spreadsheet numbers them. Only
// the cells that hold a value are kept, and a row keeps its cells' texts in
// one block: memory follows the characters present, not the size of the
// range nor the number of cells.
class Sheet {
public:
    QString name;

    int rowCount() const { return m_lastRow; }
    int columnCount() const { return m_columns; }
    // The number of cells that hold a value.
    qint64 cellCount() const { return m_cellCount; }
    // The shown text of a cell; empty outside the range.
    QString cell(int row, int column) const;
    // One row's texts from column 1 to its last cell that holds a value (an
    // empty list for an empty row); cell() gives the empty ones beyond.
    QStringList row(int row) const;

    void setCell(int row, int column, const QString &text);
    // row() of the row, whose cells the sheet then lets go of: a reader that
    // turns the sheet into lines of its own holds each text once.
    QStringList takeRow(int row);
    // Lets go of the spare room the last row kept as it grew (a row is
    // trimmed so when the next one begins).
    void squeeze();

private:
    struct Row {
        int number;
        QString texts;                           // the cells' texts one after another
        std::vector<std::pair<int, int>> cells;  // column and where its text ends, by column
    };
    const Row *findRow(int row) const;
    Row *findRow(int row) { return const_cast<Row *>(std::as_const(*this).findRow(row)); }
    static QString text(const Row &r, size_t index);

    std::vector<Row> m_rows;   // by row number
    int m_lastRow = 0;
    int m_columns = 0;
    qint64 m_cellCount = 0;
};

// The first worksheet of an .xlsx or .xls workbook. FileError when the file is
// missing, is not a workbook, is damaged or is beyond the limits above.
Sheet readFirstSheet(const QString &path);
// The worksheet that was active (shown) when the workbook was last saved.
Sheet readActiveSheet(const QString &path);
Sheet readXlsx(const QString &path, bool activeSheet = false);
Sheet readXls(const QString &path, bool activeSheet = false);

// "Row 4, column 2: text longer than 20 characters" when the text does not
// fit a database column of `width` characters (0: any length fits); empty
// when it fits. Imports check every text this way before writing anything.
QString textTooLong(int row, int column, const QString &text, int width);

// The text a spreadsheet shows for a number under a number format code
// ("General", "0.00", "#,##0", "0%", "dd/mm/yyyy", ...). Dates count days
// from 30/12/1899, as spreadsheets do.
QString formatNumber(double value, const QString &formatCode);
// The format code of a built-in number format id (0 to 49); empty when the
// id has none.
QString builtInFormat(int id);

} // namespace files
