/*
 * Turns text into finite numbers and holds them to the limits of an Allowed. parse() reads the
 * text, check() judges the value and kept() rounds it, in that order. convert() runs these steps
 * and throws Refused, accepted() runs them and returns empty, and the readers for whole numbers,
 * settings and file fields are built on those two. checked() enters after parse() for values that
 * are already numbers. The only state kept between calls is the set of settings already logged,
 * guarded by a mutex.
 */
#include "platform/numbers/Numbers.h"

#include <QDebug>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace numbers {

namespace {

// The text of a limit as the message shows it: no exponent, no noise.
QString limitText(double value)
{
    // Six decimals are written and then trimmed: 1.500000 becomes "1.5" and 100.000000 becomes
    // "100". The loop stops once the point is gone, so the zeros of 100 itself stay.
    QString s = QString::number(value, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// a figure never keeps more than MostDecimals: a scale of 10^400 is no
// number, and every check made with it would pass
int keptDecimals(const Allowed &allowed)
{
    return std::min(allowed.decimals, MostDecimals);
}

double scaleOf(int decimals)
{
    return std::pow(10.0, std::clamp(decimals, 0, MostDecimals));
}

} // namespace

std::optional<double> parse(const QString &text)
{
    // thousands commas only between digit groups ("1,234.5"), as the
    // grids show numbers; a comma anywhere else is no number
    static const QRegularExpression number(
        R"(^[+-]?(\d{1,3}(,\d{3})+|\d+)?(\.\d*)?([eE][+-]?\d{1,4})?$)");
    const QString t = text.trimmed();
    if (t.isEmpty() || !number.match(t).hasMatch())
        return std::nullopt;
    // digits are needed before or after the point
    bool digit = false;
    // Each part of the pattern is optional, so "-", "." and "e5" all match it. Stopping at the
    // exponent keeps its digits from counting as the number's own.
    for (QChar c : t) {
        if (c.toLower() == QLatin1Char('e'))
            break;
        digit = digit || c.isDigit();
    }
    if (!digit)
        return std::nullopt;
    // The pattern has shown that the commas stand between groups of three, so dropping them cannot
    // change the value: "1,234.5" is read as 1234.5. The C locale keeps the point as the decimal
    // sign whatever the user's locale is.
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    // The pattern allows exponents of up to four digits, so 1e400 gets this far and is stopped
    // here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Fault check(double value, const Allowed &allowed)
{
    // This must come before the range test: a NaN compares false with both limits and would pass
    // as within them.
    if (!std::isfinite(value))
        return Fault::NotANumber;
    if (value < allowed.minimum || value > allowed.maximum)
        return Fault::OutOfRange;
    if (allowed.decimals >= 0) {
        // a number that is not zero is never kept as zero (1e-300)
        if (value != 0 && kept(value, allowed) == 0)
            return Fault::TooManyDecimals;
        // The value is scaled so that its permitted decimals become whole, and what is left over
        // is the excess. At two decimals 1.234 scales to 123.4, which is 0.4 from a whole number
        // against a tolerance of about 0.000012, and is refused. At three decimals
        // 0.30000000000000004 scales to about 300 and passes. The tolerance grows with the scaled
        // value because the spacing of doubles does too.
        const double scaled = value * scaleOf(keptDecimals(allowed));
        // a double's noise in the last digits is no decimal of its own
        if (std::fabs(scaled - std::round(scaled)) > 1e-7 * std::max(1.0, std::fabs(scaled)) + 1e-9)
            return Fault::TooManyDecimals;
    }
    return Fault::None;
}

double kept(double value, const Allowed &allowed)
{
    // Negative decimals mean no rounding. A value that is not finite is returned untouched, as
    // check() is the one to refuse it.
    if (allowed.decimals < 0 || !std::isfinite(value))
        return value;
    const double scale = scaleOf(keptDecimals(allowed));
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;   // no "-0"
}

QString quotedPart(const QString &text)
{
    // Trimming comes first, so surrounding blanks do not use up the quoted length. A longer text
    // shows 24 characters and three dots.
    const QString shown = text.trimmed();
    if (shown.size() <= QuotedLength)
        return shown;
    return shown.left(QuotedLength) + QStringLiteral("...");
}

QString refusal(Fault fault, const QString &text, const QString &name, const Allowed &allowed)
{
    const QString shown = quotedPart(text);
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::NotANumber:
        return "'" + shown + "' is not a valid number for field '" + name + "'.";
    case Fault::OutOfRange:
        return "'" + shown + "' is not a valid value for field '" + name + "'. The allowed range is " +
               limitText(allowed.minimum) + " to " + limitText(allowed.maximum) + ".";
    case Fault::TooManyDecimals:
        if (allowed.decimals == 0)
            return "'" + shown + "' is not a valid value for field '" + name + "'. It takes whole numbers only.";
        // The count named is the capped one that check() applied: a setup asking for 8 decimals is
        // reported as taking at most 6.
        return "'" + shown + "' is not a valid value for field '" + name + "'. It takes at most " +
               QString::number(keptDecimals(allowed)) + (keptDecimals(allowed) == 1 ? " decimal." : " decimals.");
    }
    // Reached only by a value outside the enumerators; it gives every path a result.
    return QString();
}

// The base class gets the finished message, while the fault, the full text and the limits are kept
// so that messageFor() can build the same refusal again under another name.
Refused::Refused(Fault fault, const QString &text, const QString &name, const Allowed &allowed)
    : db::DatasetError(refusal(fault, text, name, allowed)), m_fault(fault), m_typed(text), m_allowed(allowed)
{
}

QString Refused::messageFor(const QString &name) const
{
    return refusal(m_fault, m_typed, name, m_allowed);
}

double convert(const QString &text, const Allowed &allowed, const QString &name)
{
    const std::optional<double> value = parse(text);
    if (!value)
        throw Refused(Fault::NotANumber, text, name, allowed);
    if (const Fault fault = check(*value, allowed); fault != Fault::None)
        throw Refused(fault, text, name, allowed);
    return kept(*value, allowed);
}

std::optional<double> accepted(const QString &text, const Allowed &allowed)
{
    // These are the steps of convert() without the throw. The two must change together, or a text
    // would be accepted by one and refused by the other.
    const std::optional<double> value = parse(text);
    if (!value || check(*value, allowed) != Fault::None)
        return std::nullopt;
    return kept(*value, allowed);
}

double read(const QString &text, bool *ok, const Allowed &allowed)
{
    const std::optional<double> value = accepted(text, allowed);
    if (ok)
        *ok = value.has_value();
    // A refused text gives 0, which is also a proper number, so only *ok tells the two apart.
    return value.value_or(0.0);
}

double checked(double value, const Allowed &allowed, const QString &name)
{
    // Seventeen significant digits identify a double exactly, so the message can show more than
    // was entered: 0.1 is quoted as 0.10000000000000001.
    if (const Fault fault = check(value, allowed); fault != Fault::None)
        throw Refused(fault, QString::number(value, 'g', 17), name, allowed);
    return kept(value, allowed);
}

qint64 whole(const QString &text, qint64 minimum, qint64 maximum, const QString &name)
{
    // Zero decimals make convert() refuse "12.5" and return an already whole value, so llround()
    // only changes the type. The limits pass through double, which is exact for whole numbers up
    // to 2^53.
    const Allowed allowed{0, double(minimum), double(maximum)};
    return qint64(std::llround(convert(text, allowed, name)));
}

qint64 readWhole(const QString &text, bool *ok, qint64 minimum, qint64 maximum)
{
    const std::optional<double> value = accepted(text, Allowed{0, double(minimum), double(maximum)});
    if (ok)
        *ok = value.has_value();
    return value ? qint64(std::llround(*value)) : 0;
}

namespace {
// Once per setting and text: a setup is read again on every window that
// opens, and one bad key must not fill the log.
void logRefusedSetting(const QString &name, const QString &text, double fallback, const Allowed &allowed)
{
    static QMutex mutex;
    static QSet<QString> logged;
    // The null character separates the two parts, so name "ab" with text "c" and name "a" with
    // text "bc" remain different keys.
    const QString key = name + QChar(0) + text;
    {
        QMutexLocker lock(&mutex);
        // The size limit bounds the memory the set takes; once it is passed, further refusals are
        // not logged. The lock ends with this block, so the message is written without holding it.
        if (logged.contains(key) || logged.size() > 1000)
            return;
        logged.insert(key);
    }
    qWarning().noquote() << QStringLiteral("Setting %1: '%2' is not a value it takes (%3 to %4); %5 is used.")
                                .arg(name, quotedPart(text), limitText(allowed.minimum), limitText(allowed.maximum),
                                     limitText(fallback));
}
} // namespace

double setting(const QString &name, const QString &text, double fallback, const Allowed &allowed)
{
    const std::optional<double> value = accepted(text, allowed);
    // A blank text counts as a missing key and takes the fallback without a log entry.
    if (!value && !text.trimmed().isEmpty())
        logRefusedSetting(name, text, fallback, allowed);
    return value.value_or(fallback);
}

int setting(const QString &name, const QString &text, int fallback, int minimum, int maximum)
{
    // The double fallback and the Allowed select the other overload, so this is no recursion. The
    // fallback is not held to minimum and maximum; it is returned as given.
    return int(std::llround(setting(name, text, double(fallback), Allowed{0, double(minimum), double(maximum)})));
}

QString rowField(qint64 row, const QString &field)
{
    // The row goes in first, so a "%1" inside a field name is not taken for a place to fill.
    return QStringLiteral("Row %1, %2").arg(row).arg(field);
}

double fromFile(const QString &text, const Allowed &allowed, const QString &field, qint64 row)
{
    return convert(text, allowed, rowField(row, field));
}

int pictureDecimals(const QString &picture)
{
    // the first section (positive numbers), quoted literals skipped
    int decimals = -1;
    bool afterPoint = false;
    // A null character means no quote is open. While one is open everything up to the same quote
    // character is skipped, so a quoted point or semicolon has no effect, and a quote never closed
    // hides the rest of the picture.
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // The first placeholder turns -1 into 0, and only those after the point add to it:
            // "#,##0.000" gives 3, "0.##" gives 2 and "#,##0" gives 0.
            if (decimals < 0)
                decimals = 0;
            if (afterPoint)
                ++decimals;
        } else if (c == QLatin1Char('.')) {
            if (decimals < 0)
                decimals = 0;
            afterPoint = true;
        }
    }
    return decimals;
}

} // namespace numbers
