/*
 * Writes the lines of a spreadsheet or text file into one database table and words the result for
 * the screen and the report. The file name gives the table and the heading line the fields;
 * ImportLines looks up names and column types once, then converts and executes line by line inside
 * a single transaction. A refused line is noted and the loop goes on, while any other exception
 * rolls everything back. All that happened is gathered in an ImportResult, which the text
 * functions only read.
 */
#include "pricetools/PluExcel.h"
#include "platform/db/TextWidth.h"

#include "platform/db/Dataset.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/numbers/Dates.h"
#include "pricetools/ExelUtilRules.h"
#include "pricetools/TableNames.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QFileInfo>

#include <cmath>

namespace pluexcel {

namespace {

const int MaxHeadingCells = 1000;

// The share done as a whole percentage, rounded to the nearest: 1 of 3 gives 33, 2 of 3 gives 67.
// A total of 0 gives 0 instead of a division by zero.
int percent(qsizetype done, qsizetype of)
{
    return of > 0 ? int(std::lround(double(done) / double(of) * 100.0)) : 0;
}

} // namespace

// Compares case-sensitively, so the caller must pass the name in upper case; "brand.csv" as typed
// would be turned down.
bool IsImportFile(const QString &upperName)
{
    return upperName.endsWith(QStringLiteral("XLSX")) || upperName.endsWith(QStringLiteral("XLS")) ||
           upperName.endsWith(QStringLiteral("CSV"));
}

bool IsWorkbookFile(const QString &fileName)
{
    const QString upper = fileName.toUpper();
    return upper.endsWith(QStringLiteral("XLSX")) || upper.endsWith(QStringLiteral("XLS"));
}

QString TableOfFile(const QString &fileName)
{
    return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0);
}

std::vector<sheetfiles::InputLine> ReadFile(const QString &fileName)
{
    return sheetfiles::ReadInputLines(fileName, false, IsWorkbookFile(fileName));
}

QStringList PreviewColumns(const sheetfiles::InputLine &heading)
{
    QStringList columns;
    for (const QString &cell : heading.cells())
        if (!cell.trimmed().isEmpty())
            columns << cell;
    return columns;
}

// The cells keep their outer spaces, so messages trim them later. The limit counts cells looked
// at, not fields kept: blank cells among the first 1000 use up places. Only the exact text "END"
// is dropped; "End" stays a field.
QStringList HeadingFields(const sheetfiles::InputLine &heading)
{
    QStringList fields;
    for (int n = 0; n < MaxHeadingCells && n < heading.cellCount(); ++n) {
        const QString cell = heading.field(n);
        if (!cell.trimmed().isEmpty() && cell != QLatin1String("END"))
            fields << cell;
    }
    return fields;
}

bool BlankKey(const sheetfiles::InputLine &line)
{
    return line.field(0).trimmed().isEmpty();
}

QString RejectEntry(int index, const QString &firstColumn)
{
    return "[" + PadL(QString::number(index), 6, QLatin1Char(' ')) + "] " + firstColumn + " ErrorEnd";
}

QString UnloggedText(int unlogged)
{
    return "... " + QString::number(unlogged) + " more statements and messages not shown";
}

ImportResult ImportLines(db::Database app, const QString &table, const std::vector<sheetfiles::InputLine> &lines,
                         const Progress &progress)
{
    ImportResult r;
    r.table = table;
    if (lines.empty())
        return r;
    const QStringList fields = HeadingFields(lines.front());

    // the names as the catalogue has them; a refusal is reported per line
    TableNames names(app);
    // The first unknown name fills this text and ends the checks. Nothing is thrown: each line
    // that would have been written is rejected with it instead, so three such lines give total 3,
    // rejects 3 and normal 0.
    QString refusal;
    QStringList columns;
    // Both lists get one entry per field checked, so index n means the same column here and in
    // fields. After a refusal they can be shorter than fields, but then no line reaches the
    // conversions.
    std::vector<std::optional<numbers::Allowed>> numberColumns;   // per field: what a number column takes
    std::vector<db::DateColumn> dateColumns;                        // per field: a date column's kind
    const QString stored = names.table(table);
    if (stored.isEmpty())
        refusal = TableNames::UnknownTable(table);
    for (const QString &f : fields) {
        if (!refusal.isEmpty())
            break;
        const QString name = names.field(stored, f);
        if (name.isEmpty())
            refusal = TableNames::UnknownField(table, f.trimmed());
        else
            columns << db::quoteIdentifier(name);
        numberColumns.push_back(name.isEmpty() ? std::nullopt : db::numberColumn(app, stored, name));
        dateColumns.push_back(name.isEmpty() ? db::DateColumn::None : db::dateColumn(app, stored, name));
    }
    QStringList marks;
    for (int n = 0; n < fields.size(); ++n)
        marks << QStringLiteral("?");
    // With no MATCHING clause Firebird matches on the primary key: a line whose key exists
    // overwrites the named columns of that row, any other line adds a row.
    const QString sql = refusal.isEmpty() ? "UPDATE OR INSERT INTO " + db::quoteIdentifier(stored) + " (" +
                                                columns.join(",") + ") VALUES (" + marks.join(",") + ")"
                                          : QString();
    // For the log only, with the names as the file gives them; this text is never executed.
    const QString shownHead = "update or insert into " + table + "(" + fields.join(",") + ") values (";

    // Keeps the log within its limit and counts the rest. A line the engine refuses uses two
    // places, its statement and its message, so 600 such lines fill the 1000 and leave 200
    // unlogged.
    const auto log = [&r](const QString &line) {
        if (r.statementLog.size() < MaxStatementLog)
            r.statementLog << line;
        else
            ++r.unlogged;
    };
    db::Transaction transaction(app);
    int shownPercent = -1;
    try {
        const qsizetype count = qsizetype(lines.size());
        for (qsizetype i = 1; i < count; ++i) {
            const sheetfiles::InputLine &line = lines[size_t(i)];
            // A row without its first value (the row's key, the one the
            // report names it by) writes nothing: a blank row of a workbook
            // or a text file is no record with an empty key.
            if (!fields.isEmpty() && BlankKey(line)) {
                ++r.blank;
                // Blank lines report only a changed percentage, so a long empty tail of a workbook
                // does not flood the caller with calls.
                const int now = percent(i, count);
                if (progress && now != shownPercent)
                    progress(shownPercent = now);
                continue;
            }
            QVariantList values;
            QStringList shown;
            for (int n = 0; n < fields.size(); ++n) {
                values << line.field(n);
                shown << exelutil::Quoted(line.field(n));
            }
            if (progress)
                progress(shownPercent = percent(i, count));
            if (shown.join(",").trimmed().isEmpty())
                continue;   // no field to write
            ++r.total;
            if (!refusal.isEmpty()) {
                log(refusal);
                r.rejectList << RejectEntry(int(i), line.field(0));
                ++r.rejects;
                continue;
            }
            // a number column's text goes through the one conversion with
            // the column's bounds before the engine sees it
            QString refused;
            // Ends at the first value refused, so a line yields one message. Blank text is passed
            // on as read, and i + 1 counts the heading as row 1.
            for (int n = 0; n < fields.size() && n < int(numberColumns.size()) && refused.isEmpty(); ++n) {
                if (!numberColumns[size_t(n)] || line.field(n).trimmed().isEmpty())
                    continue;
                try {
                    values[n] = numbers::fromFile(line.field(n), *numberColumns[size_t(n)], fields[n].trimmed(), i + 1);
                } catch (const numbers::Refused &e) {
                    refused = e.text();
                }
            }
            // a date column's text becomes its date here, day first (a
            // workbook's date cell is already yyyy-mm-dd), in the years the
            // date boxes take: the engine never guesses month or day
            for (int n = 0; n < fields.size() && n < int(dateColumns.size()) && refused.isEmpty(); ++n) {
                const db::DateColumn kind = dateColumns[size_t(n)];
                if (kind == db::DateColumn::None || line.field(n).trimmed().isEmpty())
                    continue;
                const QString text = line.field(n).trimmed();
                if (kind == db::DateColumn::Time) {
                    // Seconds are tried first, then hours and minutes alone: "9:05" fails the
                    // first pattern and passes the second.
                    QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
                    if (!t.isValid())
                        t = QTime::fromString(text, QStringLiteral("H:mm"));
                    if (t.isValid())
                        values[n] = t;
                    else
                        refused = numbers::rowField(i + 1, fields[n].trimmed()) + ": '" + numbers::quotedPart(text) +
                                  "' is not a time.";
                    continue;
                }
                const QDateTime when = dates::parseDateTime(text);
                if (!when.isValid())
                    refused = numbers::rowField(i + 1, fields[n].trimmed()) + ": '" + numbers::quotedPart(text) +
                              "' is not a date (day/month/year, years " + QString::number(dates::FirstYear) + " to " +
                              QString::number(dates::LastYear) + ").";
                else if (kind == db::DateColumn::Date)
                    values[n] = when.date();
                else
                    values[n] = when;
            }
            if (!refused.isEmpty()) {
                log(refused);
                r.rejectList << RejectEntry(int(i), line.field(0));
                ++r.rejects;
                continue;
            }
            if (r.statementLog.size() < MaxStatementLog)
                r.statementLog << (shownHead + shown.join(",") + ")").trimmed();
            else
                ++r.unlogged;   // not even built: the statement alone can be long
            // This inner handler keeps a refused statement away from the outer one, which would
            // roll back the lines already written.
            try {
                db::exec(app, sql, values);
                ++r.normal;
            } catch (const db::DbError &e) {
                // the engine has undone the statement; the import goes on
                log(e.text());
                r.rejectList << RejectEntry(int(i), line.field(0));
                ++r.rejects;
            }
            if (progress)
                progress(percent(i, count));
        }
        transaction.commit();
    } catch (const std::exception &e) {
        transaction.rollback();
        r.failure = e.what();
        r.statementLog << r.failure;   // always shown, whatever the log holds
        // The lines written are undone, so none may count as normal; total and rejects keep what
        // was met up to the failure.
        r.normal = 0;
    }
    // Added past the limit and after a failure's text, so the log can reach 1002 lines.
    if (r.unlogged > 0)
        r.statementLog << UnloggedText(r.unlogged);
    return r;
}

// The rejected lines, or one line saying there are none, come before the counts; the blank-row
// line appears only when rows were skipped.
QStringList ReportLines(const ImportResult &r, const QDateTime &end)
{
    QStringList lines{"Excel migrate-import-data", QString()};
    if (r.rejectList.isEmpty())
        lines << "[     ] No ErrorEnd";
    else
        lines << r.rejectList;
    lines << QString() << "              " + QString::number(r.normal) + "normal, " + QString::number(r.rejects) + "rejects";
    if (r.blank > 0)
        lines << "              " + BlankText(r);
    lines << "End of report " + end.toString(ShortDateFormat + ' ' + LongTimeFormat);
    return lines;
}

QString TotalText(const ImportResult &r)
{
    return "Finish import - Total record : " + QString::number(r.total);
}

QString CountsText(const ImportResult &r)
{
    return "( " + QString::number(r.normal) + " normal, " + QString::number(r.rejects) + " rejects )";
}

QString BlankText(const ImportResult &r)
{
    return QString::number(r.blank) + " blank rows skipped";
}

} // namespace pluexcel
