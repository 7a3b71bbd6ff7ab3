#pragma once
// The migration import without a window: a file named after a table of the
// application database (MAS_BRAND.csv fills MAS_BRAND), its first line naming
// the fields, every further line one "update or insert" of its values.
//
// Table and field names are checked against the database's catalogue and
// quoted as identifiers; values are bound. The import is one transaction: a
// line the database refuses (or whose names are unknown) is undone alone and
// reported, the others are kept; any other failure undoes the whole import.
// A data line whose first value (the key the report names a line by) is
// blank writes nothing and is counted apart.
#include "platform/db/Connection.h"
#include "pricetools/SheetFiles.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <vector>

namespace pluexcel {

// Whether the upper-cased name ends in "XLSX", "XLS" or "CSV".
bool IsImportFile(const QString &upperName);
// Whether the name (any case) ends in "XLSX" or "XLS": read as a workbook.
bool IsWorkbookFile(const QString &fileName);
// The target table: the file name without its folder, up to its first ".".
QString TableOfFile(const QString &fileName);

// The file's lines as read (not trimmed).
std::vector<sheetfiles::InputLine> ReadFile(const QString &fileName);

// The preview's columns: the heading cells that are not blank ("END" kept).
QStringList PreviewColumns(const sheetfiles::InputLine &heading);
// The import's fields: the heading cells that are neither blank nor "END",
// among the first 1000.
QStringList HeadingFields(const sheetfiles::InputLine &heading);

// Whether a data line's first value, the key the report names it by, is
// blank: such a line writes nothing and is counted apart.
bool BlankKey(const sheetfiles::InputLine &line);

// The report line of a refused data line (index counted from 0, heading 0).
QString RejectEntry(int index, const QString &firstColumn);

struct ImportResult {
    QString table;
    int total = 0, normal = 0, rejects = 0;
    int blank = 0;              // data lines whose first value is blank: nothing written
    QStringList rejectList;
    // each statement, and each refusal's message, up to MaxStatementLog
    // lines; the lines beyond are counted and named by one line at the end
    QStringList statementLog;
    int unlogged = 0;
    QString failure;            // an error that ended the import (all undone)
};

// The statement log of an import keeps this many lines: a file of a
// million refused rows must not hold a million statements and messages (the
// reject list names every refused row by its line and key).
constexpr int MaxStatementLog = 1000;
// The log's last line when lines were left out of it.
QString UnloggedText(int unlogged);

// Called after each value and each line with the percentage done.
using Progress = std::function<void(int percent)>;

ImportResult ImportLines(db::Database app, const QString &table, const std::vector<sheetfiles::InputLine> &lines,
                         const Progress &progress = {});

// The report memo's lines of a finished import.
QStringList ReportLines(const ImportResult &r, const QDateTime &end);
QString TotalText(const ImportResult &r);    // "Finish import - Total record : " + total
QString CountsText(const ImportResult &r);   // "( n normal, m rejects )"
QString BlankText(const ImportResult &r);    // "n blank rows skipped"

inline const QString ConfirmText = QStringLiteral("Are you sure want to [START] ?");

} // namespace pluexcel
