#pragma once
// Rows read from a spreadsheet or a comma-separated file for the document
// kinds' import tools. A row keeps its source row number and its cells as a
// list, so a cell holding a comma never shifts the fields after it; its text
// form (the row number, then the cells, joined by ",") is what the user sees
// and edits, a cell with a comma or a quote shown in quotes.
#include "DocumentKind.h"

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace documents {

struct ImportRow {
    int number = 0;            // field 0: the source row number
    QStringList cells;         // fields 1 onward
    bool trailingComma = false;  // the text ends in "," (each spreadsheet cell is followed by one)

    // Field n counted from 0 (0: the row number); empty past the last.
    QString field(int n) const;
    QString text() const;
    // Reads a row back from its text (quotes respected).
    static ImportRow parse(const QString &text);
};

// The program-wide row list the import window fills and the callers read.
std::vector<ImportRow> &ImportRows();

// A workbook's first sheet (.xlsx or .xls, by content): the column count is
// one more than the leading filled cells of row 1 (at most 20 of them); rows
// are read from row 1 until the first whose column A is empty. FileError
// when the file is not a readable workbook.
// At most WorkbookRowLimit rows are read; `unread` receives how many rows
// after them held data and were left out.
constexpr int WorkbookRowLimit = 99999;
std::vector<ImportRow> ReadWorkbookRows(const QString &path, int *unread = nullptr);
// "Only the first 99999 rows were read; 2 rows were not imported."
QString RowsLeftUnreadText(int read, int unread);
// A comma-separated file: one row per non-blank line, numbered by its line in
// the file. FileError when it cannot be read.
// Streamed a line at a time (UTF-16 and bytes that are no UTF-8 refused by
// the one text reader, naming the line); at most WorkbookRowLimit rows and
// CsvHeldChars characters are kept, `unread` receiving how many non-blank
// lines were left out (without `unread`, a file with more is refused).
constexpr qint64 CsvHeldChars = 16LL * 1024 * 1024;
std::vector<ImportRow> ReadCsvRows(const QString &path, int *unread = nullptr);

// The rows (all but the first) whose field 1 is no item's code, barcode or
// ALU, each as its text + " ... [Error End]"; " * Clear * " when none.
QStringList CheckImportCodes(db::Database app, const std::vector<ImportRow> &rows);
// Rewrites field 1 of every row but the first to the item code its code,
// ALU or barcode names (an extra barcode names the item key's code part),
// "<ERROR>" when none; the replaced code is appended as ", <-" + code.
void ConvertImportCodesToSku(db::Database app, std::vector<ImportRow> &rows);
// What the OK button hands on: a single row gets the row "0,0,0" before it.
std::vector<ImportRow> RowsForCallers(std::vector<ImportRow> rows);

// Lines of an import: field 1 the item code (M_PLUCODE), field 2 the
// quantity. Rows whose code no item has are left out and their codes listed
// in unknown; the row "0,0,0" is skipped.
std::vector<LineInput> ImportLines(db::Database app, const std::vector<ImportRow> &rows, QStringList *unknown);

} // namespace documents
