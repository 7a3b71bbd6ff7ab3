/*
 * Keeps a worksheet as sorted rows of packed cell text, picks the workbook reader by a file's
 * first bytes, and turns numbers under format codes into text. Cells enter a Sheet through
 * setCell, which is cheapest when they arrive row by row and left to right, and the lookups depend
 * on the order it maintains. Number text has two routes: formatNumber imitates what a spreadsheet
 * displays, while cellValueText uses the code just to tell dates from numbers and otherwise keeps
 * the value exact. Both routes share the tokenizer, the date test and the conversion of serial
 * days.
 */
#include "platform/files/Workbook.h"
#include "platform/files/CellValue.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace files {

// ---- the used range ------------------------------------------------------------------------

QString sheetTooLargeMessage(const QString &path, const QString &sheet, qint64 rows, qint64 columns)
{
    // The English locale groups digits the same way on whatever system runs this: 1048576 reads
    // "1,048,576".
    const QLocale english(QLocale::English);
    // The texts go in through one arg() call, so a "%3" inside a path or sheet name is not taken
    // for a placeholder.
    return QStringLiteral("Workbook %1 cannot be read: its sheet \"%2\" reaches row %3 and column %4. "
                          "A sheet is read up to row %5 and column %6.")
        .arg(path, sheet, english.toString(rows), english.toString(columns),
             english.toString(MaxSheetRows), english.toString(MaxSheetColumns));
}

// Binary search, so m_rows must stay ascending by number. The pointer goes into the vector and is
// good until a row is inserted. Null means that no entry exists for the row.
const Sheet::Row *Sheet::findRow(int row) const
{
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                               [](const Row &r, int n) { return r.number < n; });
    return it != m_rows.end() && it->number == row ? &*it : nullptr;
}

// A cell stores just where its text ends; it starts where the previous cell's text ends. With
// texts "abcde" and cells (1,3) and (4,5), index 1 gives "de", the text of column 4. The index
// must be below the number of cells.
QString Sheet::text(const Row &r, size_t index)
{
    const int start = index == 0 ? 0 : r.cells[index - 1].second;
    return r.texts.mid(start, r.cells[index].second - start);
}

// Searches the rows, then the row's cells. A missing row, a gap between cells and a position
// outside the range, zero or negative included, give the same empty text.
QString Sheet::cell(int row, int column) const
{
    const Row *r = findRow(row);
    if (!r)
        return QString();
    auto it = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                               [](const std::pair<int, int> &c, int n) { return c.first < n; });
    return it != r->cells.end() && it->first == column ? text(*r, size_t(it - r->cells.begin())) : QString();
}

QStringList Sheet::row(int row) const
{
    QStringList out;
    const Row *r = findRow(row);
    if (!r || r->cells.empty())
        return out;
    // The last cell's column is the final length, because the loop below fills the gaps: cells in
    // columns 1 and 4 give four entries, the middle two empty.
    out.reserve(r->cells.back().first);
    for (size_t i = 0; i < r->cells.size(); ++i) {
        while (out.size() < r->cells[i].first - 1)
            out << QString();
        out << text(*r, i);
    }
    return out;
}

// The texts are copied out before the row is emptied. The emptied row keeps its entry and number,
// so the order of m_rows holds and a second call gives an empty list. The row and column counts of
// the used range do not shrink; the cell count does.
QStringList Sheet::takeRow(int row)
{
    QStringList out = this->row(row);
    if (Row *r = findRow(row)) {
        m_cellCount -= qint64(r->cells.size());
        r->texts = QString();
        // Swapping with a temporary frees the vector's memory, which clear() would keep reserved.
        std::vector<std::pair<int, int>>().swap(r->cells);
    }
    return out;
}

void Sheet::squeeze()
{
    if (!m_rows.empty()) {
        m_rows.back().texts.squeeze();
        m_rows.back().cells.shrink_to_fit();
    }
}

// Stores or replaces one cell while keeping rows and cells sorted. An empty text is ignored, even
// for a cell that already holds one, so this cannot clear a cell.
void Sheet::setCell(int row, int column, const QString &text)
{
    if (row < 1 || column < 1 || text.isEmpty())
        return;   // an empty cell does not widen the used range
    // cells come row by row, left to right: appending is the usual case
    const bool newLast = m_rows.empty() || m_rows.back().number < row;
    auto rowIt = newLast ? m_rows.end()
                         : std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                            [](const Row &r, int n) { return r.number < n; });
    if (rowIt == m_rows.end() || rowIt->number != row) {
        // Must run before the insertion below, while back() is still the finished row. A row
        // inserted among earlier ones trims nothing.
        if (newLast)
            squeeze();   // the row before is done
        rowIt = m_rows.insert(rowIt, Row{row, QString(), {}});
    }
    Row &r = *rowIt;
    auto &cells = r.cells;
    auto cellIt = !cells.empty() && cells.back().first < column
                      ? cells.end()
                      : std::lower_bound(cells.begin(), cells.end(), column,
                                         [](const std::pair<int, int> &c, int n) { return c.first < n; });
    // Where this cell's text begins, whether it replaces an old text or goes in between two
    // neighbours.
    const int start = cellIt == cells.begin() ? 0 : std::prev(cellIt)->second;
    // How far the texts to the right move. For a new cell it is the whole length; for a replaced
    // one, the difference. With texts "abcde" and ends 3 and 5, setting the first cell to "x"
    // makes it 1 - 3 = -2, the texts "xde" and the ends 1 and 3.
    int grown = int(text.size());
    if (cellIt != cells.end() && cellIt->first == column) {
        grown -= cellIt->second - start;
        r.texts.replace(start, cellIt->second - start, text);
        cellIt->second += grown;
        ++cellIt;
    } else {
        r.texts.insert(start, text);
        cellIt = cells.insert(cellIt, {column, start + grown});
        ++cellIt;
        ++m_cellCount;
    }
    // cellIt now stands just past the written cell. The ends after it must move by the same
    // amount, or text() would cut those cells at the wrong places.
    for (; cellIt != cells.end(); ++cellIt)
        cellIt->second += grown;
    m_lastRow = std::max(m_lastRow, row);
    m_columns = std::max(m_columns, column);
}

QString textTooLong(int row, int column, const QString &text, int width)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two against the
    // width.
    if (width <= 0 || text.size() <= width)
        return QString();
    return QStringLiteral("Row %1, column %2: text longer than %3 characters").arg(row).arg(column).arg(width);
}

namespace {

// Reads the signature and closes the file before handing the path on, as the chosen reader takes a
// path and not an open file. A file shorter than a signature matches neither and is refused like
// other content.
Sheet readSheet(const QString &path, bool active)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open file " + path + ".\r\n" + file.errorString());
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path, active);
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return readXls(path, active);
    throw FileError("File " + path + " is not an Excel workbook.");
}

} // namespace

Sheet readFirstSheet(const QString &path)
{
    return readSheet(path, false);
}

Sheet readActiveSheet(const QString &path)
{
    return readSheet(path, true);
}

// ---- number formats ------------------------------------------------------------------------

QString builtInFormat(int id)
{
    // Ids without an entry, such as 5 to 8, give an empty string, which formatNumber treats as
    // General. Ids 12 and 13 come back as General, so their numbers are shown as decimals.
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12:
    case 13: return QStringLiteral("General");
    // the short date and date-time follow the system's day/month/year
    case 14: return QStringLiteral("dd/mm/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("dd/mm/yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

namespace {

// One piece of a format section: a literal text or a run of format characters.
struct Token {
    bool literal;
    QString text;
};

// Splits a section into literals ("...", \x, _x, *x, [..]) and format characters.
std::vector<Token> tokenize(const QString &section, bool *elapsedHours)
{
    // Neighbouring pieces of one kind are merged, so tokens alternate between literal and code.
    // elapsedHours is set to true but not reset here: the caller must start it at false.
    std::vector<Token> out;
    auto literal = [&](const QString &t) {
        if (!out.empty() && out.back().literal)
            out.back().text += t;
        else
            out.push_back({true, t});
    };
    auto code = [&](QChar c) {
        if (!out.empty() && !out.back().literal)
            out.back().text += c;
        else
            out.push_back({false, QString(c)});
    };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == '"') {
            const int end = section.indexOf('"', i + 1);
            literal(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            // An unclosed quote takes the rest of the section and ends the loop.
            i = end < 0 ? section.size() : end;
        } else if (c == '\\' && i + 1 < section.size()) {
            literal(QString(section[++i]));
        } else if (c == '_' && i + 1 < section.size()) {
            ++i;
            // "_x" asks for a gap as wide as x; in plain text it becomes one space.
            literal(QStringLiteral(" "));
        } else if (c == '*' && i + 1 < section.size()) {
            ++i;   // fill character: nothing in a text
        } else if (c == '[') {
            const int end = section.indexOf(']', i + 1);
            const QString inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            // "[h]" and "[hh]" pass their letters on as an hour code and mark the hours as
            // elapsed. Other bracketed text, such as "[Red]", is dropped; its letters must not
            // reach the date test, where the "d" would make a number format a date.
            if (inside.compare("h", Qt::CaseInsensitive) == 0 || inside.compare("hh", Qt::CaseInsensitive) == 0) {
                *elapsedHours = true;
                for (QChar h : inside)
                    code(h);
            }
            i = end < 0 ? section.size() : end;
        } else {
            code(c);
        }
    }
    return out;
}

// One date or time letter outside the literals is enough. Quoted words do not count, so 0 "days"
// remains a number format.
bool isDateFormat(const std::vector<Token> &tokens)
{
    for (const Token &t : tokens) {
        if (t.literal)
            continue;
        for (QChar c : t.text) {
            const QChar l = c.toLower();
            if (l == 'y' || l == 'd' || l == 'h' || l == 's' || l == 'm')
                return true;
        }
    }
    return false;
}

QDateTime serialToDateTime(double serial)
{
    // Serial 60 is the 29th of February 1900 that never was; the days before
    // it count from the 31st of December 1899.
    const QDate base = serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    QDate date = base.addDays(qint64(days));
    // A fraction just under a whole day can round up to 86400000 ms, which is no valid time of
    // day. It becomes midnight of the next day.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatDate(double serial, const std::vector<Token> &tokens, bool elapsedHours)
{
    // Round to whole seconds first unless the format shows fractions.
    const QDateTime dt = serialToDateTime(serial);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString format;
    // Literals are fenced between two private-use characters so that the scan below copies them
    // whole instead of reading their letters as date codes.
    for (const Token &tk : tokens)
        format += tk.literal ? QString(QChar(0xE000)) + tk.text + QChar(0xE001) : tk.text;
    // Settled before the scan, because the hour usually comes ahead of the marker that decides
    // whether it is shown on a 12-hour clock.
    const bool ampm = format.contains("AM/PM", Qt::CaseInsensitive) || format.contains("A/P", Qt::CaseInsensitive);

    QString out;
    bool lastWasHour = false;
    const QLocale english(QLocale::English);
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QChar(0xE000)) {
            const int end = format.indexOf(QChar(0xE001), i);
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (format.mid(i, 5).compare("AM/PM", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? "AM" : "PM";
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare("A/P", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? "A" : "P";
            i += 3;
            continue;
        }
        const QChar l = c.toLower();
        // The length of a run of one letter, in either case, selects the form: "d" gives 5, "dd"
        // 05, "ddd" the short day name and longer runs the full one.
        int n = 1;
        while (i + n < format.size() && format[i + n].toLower() == l)
            ++n;
        if (l == 'y') {
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                          : QString::number(d.year()).rightJustified(4, '0');
        } else if (l == 'd') {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::number(d.day()).rightJustified(2, '0');
            else if (n == 3)
                out += english.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += english.dayName(d.dayOfWeek(), QLocale::LongFormat);
        } else if (l == 'h') {
            int hour = t.hour();
            // Elapsed hours include the whole days: serial 1.5 gives 1 * 24 + 12 = 36. On a
            // 12-hour clock, hours 0 and 12 show as 12 and 13 shows as 1.
            if (elapsedHours)
                hour = int(std::floor(serial)) * 24 + t.hour();
            else if (ampm)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += n == 1 ? QString::number(hour) : QString::number(hour).rightJustified(2, '0');
        } else if (l == 'm') {
            // minutes right after an hour or right before seconds, else the month
            int j = i + n;
            // Looks past punctuation to the next letter but stops at a literal. In "mm:ss" it
            // passes the colon, finds the "s" and takes "mm" as minutes; in "mm/yyyy" it finds the
            // "y" and takes the month.
            while (j < format.size() && !format[j].isLetter() && format[j] != QChar(0xE000))
                ++j;
            const bool minutes = lastWasHour || (j < format.size() && format[j].toLower() == 's');
            if (minutes || n > 5) {
                out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, '0');
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QString::number(d.month()).rightJustified(2, '0');
            } else if (n == 3) {
                out += english.monthName(d.month(), QLocale::ShortFormat);
            } else if (n == 4) {
                out += english.monthName(d.month(), QLocale::LongFormat);
            } else {
                // Five letters give the first letter of the month's name.
                out += english.monthName(d.month(), QLocale::LongFormat).left(1);
            }
        } else if (l == 's') {
            out += n == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, '0');
            // A point and zeros after the seconds show that many leading digits of the
            // milliseconds, cut and not rounded: 456 ms under "ss.00" gives ".45". n grows by the
            // point and the zeros so that they are not copied again.
            if (i + n < format.size() && format[i + n] == '.') {
                int z = 0;
                while (i + n + 1 + z < format.size() && format[i + n + 1 + z] == '0')
                    ++z;
                if (z > 0) {
                    const QString ms = QString::number(t.msec()).rightJustified(3, '0').left(z);
                    out += "." + ms;
                    n += 1 + z;
                }
            }
        } else {
            out += format.mid(i, n);
        }
        // Punctuation leaves the flag alone, so the colon in "h:mm" does not hide the hour from
        // the minutes. Another letter code clears it.
        if (l == 'h')
            lastWasHour = true;
        else if (c.isLetter())
            lastWasHour = false;
        i += n;
    }
    return out;
}

// The General format: whole numbers below 1e11 in full, very large and very small ones with an
// exponent, others rounded to about ten digits. Zero leaves by the whole-number branch and so does
// not reach the logarithm below.
QString generalNumber(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("#NUM!");
    if (value == std::floor(value) && std::fabs(value) < 1e11)
        return QString::number(qint64(value));
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e11 || magnitude < 1e-9) {
        QString s = QString::number(value, 'E', 5);   // 1.23457E+11
        const int e = s.indexOf('E');
        QString mantissa = s.left(e);
        // Trims zeros and then the point itself: "1.50000" becomes "1.5" and "1.00000" becomes
        // "1". Once the point is gone the loop stops, so digits before it are kept.
        while (mantissa.contains('.') && (mantissa.endsWith('0') || mantissa.endsWith('.')))
            mantissa.chop(1);
        QString exponent = s.mid(e + 1);   // +011 / -05
        const QChar sign = exponent[0];
        exponent = exponent.mid(1);
        // At least two exponent digits stay.
        while (exponent.size() > 2 && exponent.startsWith('0'))
            exponent.remove(0, 1);
        return mantissa + "E" + sign + exponent;
    }
    // ten significant digits at most, as a column of default width shows them
    const int integerDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    // 123.456 has three integer digits and so gets seven decimals. A value below one counts as
    // having one integer digit and gets nine. The maximum with zero covers eleven integer digits.
    const int decimals = std::max(0, 10 - integerDigits);
    QString s = QString::number(value, 'f', decimals);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s == "-0")
        s = "0";
    return s;
}

QString formatPlainNumber(double value, const std::vector<Token> &tokens)
{
    // The run of format characters holding the placeholders is the number;
    // what stands before and after it is printed as it is.
    QString before, pattern, after;
    bool seenNumber = false;
    for (const Token &t : tokens) {
        if (t.literal) {
            (seenNumber ? after : before) += t.text;
            continue;
        }
        for (QChar c : t.text) {
            const bool placeholder = c == '0' || c == '#' || c == '?' || c == '.' || c == ',' || c == 'E'
                                     || c == 'e' || ((c == '+' || c == '-') && pattern.endsWith('E', Qt::CaseInsensitive));
            // The pattern closes once something stands after it; later placeholder characters are
            // printed as they are.
            if (placeholder && after.isEmpty()) {
                pattern += c;
                seenNumber = true;
            } else if (c == '@') {
                (seenNumber ? after : before) += generalNumber(value);
            } else {
                (seenNumber ? after : before) += c;
            }
        }
    }
    if (pattern.isEmpty())
        return before + after;
    const int percents = int((before + after).count('%'));
    // The percent sign stays in the text while the value is scaled: 0.125 under "0.0%" shows
    // "12.5%". This must precede the rounding to the pattern's decimals.
    for (int i = 0; i < percents; ++i)
        value *= 100;

    const int ePos = int(pattern.indexOf('E', 0, Qt::CaseInsensitive));
    if (ePos >= 0) {
        const QString mantissa = pattern.left(ePos);
        const int dot = int(mantissa.indexOf('.'));
        const int decimals = dot < 0 ? 0 : int(mantissa.size()) - dot - 1;
        // "0.00E+00" has two decimals and two exponent digits, so 12345 becomes "1.23E+04". A
        // negative exponent shows its minus in either case; a plus appears just when the pattern
        // has one after the E.
        QString s = QString::number(value, 'E', decimals);
        const int e = s.indexOf('E');
        QString exponent = s.mid(e + 2);
        const QString sign = s[e + 1] == '-' ? "-" : (pattern.mid(ePos + 1, 1) == "+" ? "+" : "");
        const int expDigits = std::max(1, int(pattern.size()) - ePos - 2);
        while (exponent.size() > expDigits && exponent.startsWith('0'))
            exponent.remove(0, 1);
        return before + s.left(e) + "E" + sign + exponent.rightJustified(expDigits, '0') + after;
    }

    const int dot = int(pattern.indexOf('.'));
    QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    // commas after the last digit placeholder scale by a thousand each
    while (intPart.endsWith(',') && dot < 0) {
        intPart.chop(1);
        value /= 1000;
    }
    // The trailing scaling commas are gone by now, so a comma that is left asks for grouping.
    // "#,##0," shows 1234567 as "1,235": one comma divides by a thousand and the other groups.
    const bool thousands = intPart.contains(',');
    int minInt = int(intPart.count('0'));
    const int maxDec = int(fracPart.count('0') + fracPart.count('#') + fracPart.count('?'));
    const int minDec = int(fracPart.count('0'));

    const bool negative = value < 0;
    // Rounds to the most decimals the pattern allows, then trims zeros down to those it requires:
    // 1.5 under "0.0#" is "1.50" first and "1.5" in the end.
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString integer = digits.section('.', 0, 0);
    QString fraction = digits.section('.', 1);
    while (fraction.size() > minDec && fraction.endsWith('0'))
        fraction.chop(1);
    // Without a "0" before the point, a zero integer part is not shown: 0.5 under "#.##" gives
    // ".5". The padding below does the opposite: 7 under "000" gives "007".
    if (integer == "0" && minInt == 0)
        integer.clear();
    while (integer.size() < minInt)
        integer.prepend('0');
    if (thousands) {
        // Works from the right, so an inserted comma does not shift the places still to come:
        // 1234567 becomes "1234,567" and then "1,234,567".
        for (int i = int(integer.size()) - 3; i > 0; i -= 3)
            integer.insert(i, ',');
    }
    // "0.##" of a whole number keeps its point, as spreadsheets show it
    const QString number = dot >= 0 ? integer + "." + fraction : integer;
    // A negative value that rounds to zero loses its minus: -0.001 under "0.00" shows "0.00".
    // Otherwise the minus goes ahead of the leading text, as in "-$5.00".
    const bool allZero = std::none_of(number.begin(), number.end(),
                                      [](QChar c) { return c >= '1' && c <= '9'; });
    return (negative && !allZero ? "-" : "") + before + number + after;
}

} // namespace

// Splits the code into sections, picks one by the value's sign, and formats the value as a date or
// a number by what that section holds.
QString formatNumber(double value, const QString &formatCode)
{
    QString code = formatCode.trimmed();
    if (code.isEmpty() || code.compare("General", Qt::CaseInsensitive) == 0 || code == "@")
        return generalNumber(value);

    // sections: positive;negative;zero;text
    QStringList sections;
    {
        QString current;
        bool quoted = false;
        for (int i = 0; i < code.size(); ++i) {
            const QChar c = code[i];
            if (c == '"')
                quoted = !quoted;
            // The escaped character is copied along with its backslash, so an escaped semicolon or
            // quote neither splits nor opens anything here and tokenize still sees the escape.
            if (c == '\\' && i + 1 < code.size()) {
                current += c;
                current += code[++i];
                continue;
            }
            if (c == ';' && !quoted) {
                sections << current;
                current.clear();
            } else {
                current += c;
            }
        }
        // Added even when empty, so there is at least one section and sections[0] exists.
        sections << current;
    }
    QString section = sections[0];
    bool signInSection = false;
    // A negative value with a section of its own is formatted by its size: -1234 under "#,##0
    // ;(#,##0)" shows "(1,234)". A zero needs a third section to be treated apart; otherwise the
    // first serves.
    if (value < 0 && sections.size() >= 2) {
        section = sections[1];
        value = -value;
        signInSection = true;
    } else if (value == 0 && sections.size() >= 3) {
        section = sections[2];
    }
    if (section.compare("General", Qt::CaseInsensitive) == 0)
        return generalNumber(value);

    bool elapsed = false;
    const std::vector<Token> tokens = tokenize(section, &elapsed);
    if (isDateFormat(tokens))
        return formatDate(value, tokens, elapsed);
    QString text = formatPlainNumber(value, tokens);
    if (signInSection && text.startsWith('-'))
        text.remove(0, 1);
    return text;
}

} // namespace files

namespace files {

// The shortest text that reads back as the same double, so 0.1 stays "0.1". Below 1e15 a whole
// number is exact in a double and fits the integer cast, which avoids exponent notation.
QString exactNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // a whole number of up to fifteen digits (a barcode) keeps every digit
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString cellValueText(double value, const QString &formatCode)
{
    // the first section decides whether the cell is a date
    QString section;
    bool quoted = false;
    // Follows the same quote and backslash rules as formatNumber, so a semicolon inside quotes
    // does not end the section early.
    for (int i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i];
        if (c == '"')
            quoted = !quoted;
        if (c == '\\' && i + 1 < formatCode.size()) {
            section += c;
            section += formatCode[++i];
            continue;
        }
        if (c == ';' && !quoted)
            break;
        section += c;
    }
    section = section.trimmed();
    // Infinities and NaN leave here, before the date conversion, which needs a finite serial.
    if (section.isEmpty() || section.compare("General", Qt::CaseInsensitive) == 0 || section == "@" ||
        !std::isfinite(value))
        return exactNumberText(value);
    bool elapsed = false;
    const std::vector<Token> tokens = tokenize(section, &elapsed);
    // An elapsed time is an amount and not a moment, so it stays a number: 1.5 under "[h]:mm:ss"
    // gives "1.5".
    if (elapsed || !isDateFormat(tokens))
        return exactNumberText(value);
    // "m" counts for neither, as it may mean months or minutes; the letters beside it decide.
    // "mmm-yy" is a day by its "y" and "mm:ss" a time by its "s".
    bool day = false, time = false;
    for (const Token &t : tokens) {
        if (t.literal)
            continue;
        for (QChar c : t.text) {
            const QChar l = c.toLower();
            day = day || l == 'y' || l == 'd';
            time = time || l == 'h' || l == 's';
        }
    }
    if (!day && !time)
        day = true;   // "mmm": a month of a date
    // The code chooses which parts are kept, not how they are written. Serial 45000.5 gives
    // "2023-03-15" under "dd/mm/yyyy", "12:00:00" under "h:mm" and "2023-03-15 12:00:00" under
    // both together.
    const QDateTime dt = serialToDateTime(value);
    if (day && time)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (day)
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace files
