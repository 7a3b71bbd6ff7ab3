#pragma once
// Spreadsheet workbooks read the way a user sees them: the first worksheet's
// used range, each cell as the text it shows (a number through its number
// format, a date as a date). Reads .xlsx (the zip package and its XML parts)
// and .xls (the old binary format); which one is decided by the file's
// content, not its name.
#include <QString>
#include <QStringList>
#include <stdexcept>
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

// The used range of a worksheet from A1 to the last row and column that hold
// a value. Rows and columns count from 1, as a spreadsheet numbers them.
class Sheet {
public:
    QString name;

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // The shown text of a cell; empty outside the range.
    QString cell(int row, int column) const;
    // One row's texts, rowCount() x columnCount().
    QStringList row(int row) const;

    void setCell(int row, int column, const QString &text);

private:
    std::vector<QStringList> m_rows;
    int m_columns = 0;
};

// The first worksheet of an .xlsx or .xls workbook. FileError when the file is
// missing, is not a workbook or is damaged.
Sheet readFirstSheet(const QString &path);
Sheet readXlsx(const QString &path);
Sheet readXls(const QString &path);

// The text a spreadsheet shows for a number under a number format code
// ("General", "0.00", "#,##0", "0%", "dd/mm/yyyy", ...). Dates count days
// from 30/12/1899, as spreadsheets do.
QString formatNumber(double value, const QString &formatCode);
// The format code of a built-in number format id (0 to 49); empty when the
// id has none.
QString builtInFormat(int id);

} // namespace files
