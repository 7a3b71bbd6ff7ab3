/*
 * Turns rows of a workbook or comma-separated file into document lines. Both readers yield
 * ImportRow values, whose text form can be shown, edited and parsed back. The code check and the
 * code conversion work on those rows against the stock tables, and ImportLines then builds the
 * lines by matching field 1 to M_PLUCODE alone. Rows that name their item by barcode or ALU
 * therefore need ConvertImportCodesToSku first. Row number 0 marks a filler row that yields no
 * line.
 */
#include "ExcelDoc.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "shell/NumberBounds.h"
#include "platform/db/TextWidth.h"
#include "platform/files/TextFile.h"
#include "platform/files/Workbook.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <unordered_map>

namespace documents {

namespace {

// The inverse of splitFields for one cell: a,b becomes "a,b" in quotes, and a lone quote inside is
// doubled so that it reads back as one.
QString quoted(const QString &cell)
{
    if (!cell.contains(',') && !cell.contains('"'))
        return cell;
    QString inner = cell;
    inner.replace("\"", "\"\"");
    return '"' + inner + '"';
}

// Splits one line into fields as a spreadsheet program splits comma-separated
// text: a quoted field may hold commas and doubled quotes.
QStringList splitFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            // Tested before the closing quote: a doubled quote adds one quote and skips its
            // partner, so "a""b" reads as a"b. In the other order the first of the pair would end
            // the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"')
                inQuotes = false;
            else
                field += c;
        } else if (c == '"' && field.isEmpty())
            inQuotes = true;
        else if (c == ',') {
            fields << field;
            field.clear();
        } else
            field += c;
    }
    // The last field has no comma after it, so it is added here, even when empty. The list thus
    // has at least one field, which parse relies on when it takes the first.
    fields << field;
    return fields;
}

} // namespace

QString ImportRow::field(int n) const
{
    if (n == 0)
        return QString::number(number);
    // Cells start at field 1, hence the shift by one: field(1) is cells[0].
    return n - 1 < cells.size() ? cells[n - 1] : QString();
}

QString ImportRow::text() const
{
    QString t = QString::number(number);
    for (const QString &cell : cells)
        t += ',' + quoted(cell);
    if (trailingComma)
        t += ',';
    return t;
}

ImportRow ImportRow::parse(const QString &text)
{
    QStringList fields = splitFields(text);
    ImportRow row;
    row.number = int(numbers::readWhole(fields.takeFirst(), nullptr, 0, INT_MAX));
    // For "7,A,5," the split gives 7, A, 5 and an empty field. That last one is only the trailing
    // comma, so it becomes the flag, and text() writes the same string again instead of gaining a
    // cell.
    if (!fields.isEmpty() && fields.last().isEmpty() && text.endsWith(',')) {
        fields.removeLast();
        row.trailingComma = true;
    }
    row.cells = fields;
    return row;
}

std::vector<ImportRow> &ImportRows()
{
    // One list for the life of the program, handed out by reference: a change made by one caller
    // is seen by the others.
    static std::vector<ImportRow> rows;
    return rows;
}

QString RowsLeftUnreadText(int read, int unread)
{
    return QStringLiteral("Only the first %1 rows were read; %2 rows were not imported.")
        .arg(read)
        .arg(QLocale(QLocale::English).toString(unread));
}

std::vector<ImportRow> ReadWorkbookRows(const QString &path, int *unread)
{
    const files::Sheet sheet = files::readFirstSheet(path);
    // Starts at 1, so with A1 to C1 filled four columns are read. Row 1 sets the width for all
    // rows; cells further right are not read.
    int columns = 1;
    for (int c = 1; c <= 20 && !sheet.cell(1, c).isEmpty(); ++c)
        ++columns;
    std::vector<ImportRow> rows;
    int r = 1;
    for (; r <= WorkbookRowLimit && !sheet.cell(r, 1).isEmpty(); ++r) {
        ImportRow row;
        row.number = r;
        row.trailingComma = true;
        for (int c = 1; c <= columns; ++c)
            row.cells << sheet.cell(r, c);
        rows.push_back(std::move(row));
    }
    // the rows the limit left out, up to the first empty one where reading
    // would have stopped anyway
    if (unread) {
        *unread = 0;
        // r is past the limit only when the limit ended the loop, not an empty cell. With 100001
        // filled rows r arrives as 100000 and two rows are counted.
        if (r > WorkbookRowLimit)
            for (; r <= sheet.rowCount() && !sheet.cell(r, 1).isEmpty(); ++r)
                ++*unread;
    }
    return rows;
}

std::vector<ImportRow> ReadCsvRows(const QString &path, int *unread)
{
    // streamed a line at a time: what is held is the rows kept, no more
    // than the workbook path keeps, and their characters within a budget
    std::vector<ImportRow> rows;
    qint64 held = 0;
    int left = 0;
    files::forEachTextFileLine(path, [&](const QString &line, int number) {
        if (line.trimmed().isEmpty())
            return;
        // Blank lines have already returned, so neither the kept rows nor the left-out count
        // includes them.
        if (int(rows.size()) >= WorkbookRowLimit || held + line.size() > CsvHeldChars) {
            ++left;
            return;
        }
        held += line.size();
        // The leading "0," fills the row number's place, so the line's first cell lands in field
        // 1; the real line number replaces the 0 just below.
        ImportRow row = ImportRow::parse("0," + line);
        row.number = number;
        rows.push_back(std::move(row));
    });
    // a caller that does not ask what was left out takes the whole file or
    // nothing: the file is refused, naming the row it reached
    if (!unread && left > 0)
        throw files::FileError(QStringLiteral("File %1: %2 rows were read and %3 more were not; the file is larger "
                                              "than an import takes at once. Please split it.")
                                   .arg(path)
                                   .arg(rows.size())
                                   .arg(left));
    if (unread)
        *unread = left;
    return rows;
}

namespace {

// The widest column a code is looked up in: a longer code names no item and
// is not looked up (the engine would refuse the comparison).
int codeWidth(db::Database app)
{
    int width = 0;
    for (const char *column : {"M_PLUCODE", "M_BARCODE", "M_ALU"})
        width = std::max(width, db::textWidth(app, "MAS_STOCK", column));
    return std::max(width, db::textWidth(app, "MAS_STOCK_BARCODE", "M_BARCODE"));
}

} // namespace

QStringList CheckImportCodes(db::Database app, const std::vector<ImportRow> &rows)
{
    QStringList log;
    const int width = codeWidth(app);
    for (size_t i = 1; i < rows.size(); ++i) {
        const QString code = rows[i].field(1);
        // A code wider than the columns is logged and skipped here, before it can reach a query.
        // Its text is cut to 40 characters.
        const QString tooLong = files::textTooLong(rows[i].number, 1, code, width);
        if (!tooLong.isEmpty()) {
            log << rows[i].text().left(40) + " ... [" + tooLong + "]";
            continue;
        }
        const bool known =
            db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ?", {code}) ||
            db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_BARCODE = ?", {code}) ||
            db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_ALU = ?", {code});
        if (!known)
            log << rows[i].text() + " ... [Error End]";
    }
    if (log.isEmpty())
        log << " * Clear * ";
    return log;
}

void ConvertImportCodesToSku(db::Database app, std::vector<ImportRow> &rows)
{
    const int width = codeWidth(app);
    for (size_t i = 1; i < rows.size(); ++i) {
        ImportRow &row = rows[i];
        const QString code = row.field(1);
        // An overlong code leaves sku empty without a query, and skips the second lookup too,
        // ending as "<ERROR>". A width of 0 or less turns the length test off.
        QString sku = width > 0 && code.size() > width ? QString() : db::scalar(app,
                                 "SELECT FIRST 1 M_PLUCODE FROM MAS_STOCK WHERE M_PLUCODE = ? OR M_ALU = ? OR M_BARCODE = ?",
                                 {code, code, code})
                          .toString();
        if (sku.isEmpty() && (width <= 0 || code.size() <= width)) {
            const QString key =
                db::scalar(app, "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = ?", {code})
                    .toString();
            // The item code is the key's part before the first hyphen: 1001-2 gives 1001.
            sku = key.isEmpty() ? QStringLiteral("<ERROR>") : key.section('-', 0, 0);
        }
        if (sku.isEmpty())
            sku = QStringLiteral("<ERROR>");
        if (row.cells.isEmpty())
            row.cells << sku;
        else
            row.cells[0] = sku;
        // the replaced code goes after the row's text: a trailing "," of the
        // row then separates an empty cell from it
        if (row.trailingComma)
            row.cells << QString();
        // Appended at the end so that the quantity stays in field 2: "3,ABC,5," with item code X1
        // becomes "3,X1,5,, <-ABC".
        row.cells << " <-" + code;
        row.trailingComma = false;
    }
}

std::vector<ImportRow> RowsForCallers(std::vector<ImportRow> rows)
{
    // The filler lets loops that begin at the second row reach the only real one. An empty list
    // stays empty.
    if (rows.size() == 1)
        rows.insert(rows.begin(), ImportRow{0, {"0", "0"}, false});
    return rows;
}

std::vector<LineInput> ImportLines(db::Database app, const std::vector<ImportRow> &rows, QStringList *unknown)
{
    // the item keys of the codes the rows name, read in one pass
    struct Key {
        QString linkcode, plulinkid, barcode;
    };
    std::unordered_map<QString, Key> keys;
    // One query serves the whole import, however many rows it has. If a code occurs twice, emplace
    // keeps the first item read.
    for (const db::Row &r : db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE FROM MAS_STOCK"))
        keys.emplace(r.at(0).toString(), Key{r.at(1).toString(), r.at(2).toString(), r.at(3).toString()});
    std::vector<LineInput> lines;
    lines.reserve(rows.size());
    for (const ImportRow &row : rows) {
        if (row.number == 0)
            continue;
        const QString code = row.field(1).trimmed();
        const auto found = keys.find(code);
        if (found == keys.end()) {
            // The caller may pass null when it does not want the list. A code found missing on
            // several rows is listed once for each.
            if (unknown)
                *unknown << code;
            continue;
        }
        LineInput line;
        line.plucode = code;
        line.linkcode = found->second.linkcode;
        line.plulinkid = found->second.plulinkid;
        line.barcode = found->second.barcode;
        line.qty = numbers::fromFile(row.field(2), bounds::Quantity(), QStringLiteral("Quantity"), row.number);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace documents
