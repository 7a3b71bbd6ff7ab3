#pragma once
// Writes .xlsx workbooks through libxlsxwriter: texts, numbers with a number
// format, dates, bold and indented cells, column widths. Rows and columns
// count from 0 here, as the library numbers them.
#include "platform/files/Workbook.h"

#include <QDateTime>
#include <QVariant>
#include <vector>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace files {

struct CellStyle {
    bool bold = false;
    int indent = 0;            // levels of indentation of the text
    QString numberFormat;      // "#,##0.00", "dd/mm/yyyy", ... empty: General
    bool operator==(const CellStyle &) const = default;
};

class XlsxWriter {
public:
    // Starts a workbook at path; the file is written by close().
    explicit XlsxWriter(const QString &path);
    ~XlsxWriter();   // a workbook not closed is thrown away
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // Adds a worksheet and makes it the one written to (names are cut to the
    // 31 characters a sheet name may have).
    void addSheet(const QString &name);
    // Makes the worksheet written to the one shown when the workbook opens.
    void activateSheet();

    void writeText(int row, int column, const QString &text, const CellStyle &style = {});
    void writeNumber(int row, int column, double value, const CellStyle &style = {});
    void writeDateTime(int row, int column, const QDateTime &value, const CellStyle &style);
    // A value by its type: numbers as numbers, dates as dates (with the
    // style's format, "dd/mm/yyyy" when it has none), anything else as text;
    // a null value leaves the cell empty.
    void write(int row, int column, const QVariant &value, const CellStyle &style = {});
    void setColumnWidth(int column, double characters);

    // Writes the file; FileError when it cannot.
    void close();

private:
    lxw_format *format(const CellStyle &style);
    void check(int error, const QString &what) const;

    QString m_path;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::vector<std::pair<CellStyle, lxw_format *>> m_formats;
};

} // namespace files
