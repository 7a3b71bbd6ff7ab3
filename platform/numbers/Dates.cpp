/*
 * Reads days, months, years and times of day from text. A pattern over the whole text settles the
 * shape, the captured digits become numbers, and QDate or QTime then decides whether the calendar
 * or clock has such a value. parseDateTime() hands its date part to parse(), so both take the same
 * spellings. Failure comes back as an invalid or empty value, and a caller that wants words for it
 * asks refusal().
 */
#include "platform/numbers/Dates.h"

#include "platform/numbers/Numbers.h"

#include <QRegularExpression>

namespace dates {

namespace {

// The digits of a part of a date, read by the one conversion.
int part(const QString &digits)
{
    // With nullptr no failure is reported, only 0 returned; the patterns capture one to four
    // digits, so the range up to 99999 always holds them.
    return int(numbers::readWhole(digits, nullptr, 0, 99999));
}

QDate within(const QDate &date)
{
    // An impossible day such as 31/02/2024 arrives here as an invalid QDate, so one test covers
    // both the calendar and the year range.
    if (!date.isValid() || date.year() < FirstYear || date.year() > LastYear)
        return QDate();
    return date;
}

} // namespace

QDate parse(const QString &text)
{
    static const QRegularExpression dayMonthYear(R"(^\s*(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2}|\d{4})\s*$)");
    static const QRegularExpression iso(R"(^\s*(\d{4})-(\d{2})-(\d{2})\s*$)");
    if (const QRegularExpressionMatch m = dayMonthYear.match(text); m.hasMatch()) {
        int y = part(m.captured(3));
        // The length of the text decides, not its value: "49" becomes 2049 and "50" becomes 1950,
        // while "0049" stays 49 and within() refuses it.
        if (m.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
        return within(QDate(y, part(m.captured(2)), part(m.captured(1))));
    }
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch())
        return within(QDate(part(m.captured(1)), part(m.captured(2)), part(m.captured(3))));
    return QDate();
}

QDateTime parseDateTime(const QString &text)
{
    static const QRegularExpression withTime(R"(^\s*(\S+)(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)");
    const QRegularExpressionMatch m = withTime.match(text);
    if (!m.hasMatch())
        return QDateTime();
    const QDate day = parse(m.captured(1));
    if (!day.isValid())
        return QDateTime();
    // No hour captured means the text was a date alone, which counts as midnight. A time that was
    // written but does not exist, such as 25:00, makes the whole text invalid.
    if (m.captured(2).isEmpty())
        return QDateTime(day, QTime(0, 0));
    const QTime time(part(m.captured(2)), part(m.captured(3)), m.captured(4).isEmpty() ? 0 : part(m.captured(4)));
    return time.isValid() ? QDateTime(day, time) : QDateTime();
}

QDate monthYear(const QString &text)
{
    static const QRegularExpression shape(R"(^\s*(\d{1,2})/(\d{4})\s*$)");
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return QDate();
    return within(QDate(part(m.captured(2)), part(m.captured(1)), 1));
}

std::optional<int> year(const QString &text)
{
    static const QRegularExpression shape(R"(^\s*(\d{4})\s*$)");
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int y = part(m.captured(1));
    if (y < FirstYear || y > LastYear)
        return std::nullopt;
    return y;
}

QString refusal(const QString &text, const QString &name, const QString &what)
{
    return "'" + numbers::quotedPart(text) + "' is not a valid " + what + " for field '" + name + "'.";
}

} // namespace dates
