/*
 * Gives typed access to one column of a dataset's current record and turns values into text and
 * back. The field keeps no value itself: reads take the slot at m_index in the dataset's buffer
 * through asVariant, and the typed getters convert what that returns. Writes run from setText
 * through the numeric limits to setValue, which converts to the column's type, stores the result,
 * runs the handlers and tells the dataset. What a write may do depends on the dataset's state, so
 * the dataset has to be editing, inserting or calculating first. The free functions at the end
 * format numbers and dates by picture and parse typed dates; the field's methods rely on them.
 */
#include "Field.h"
#include "platform/numbers/Numbers.h"
#include "Dataset.h"
#include "SaveChanges.h"
#include "platform/numbers/Dates.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace db {

// Keeps a plain pointer to the dataset, so the dataset must outlive the field. The name is stored
// in upper case, which is also how it appears in the error messages below.
Field::Field(Dataset &dataset, const QString &name, QMetaType::Type type, FieldKind kind)
    : m_dataset(&dataset), m_name(name.toUpper()), m_type(type), m_kind(kind)
{
}

bool Field::isNumeric() const
{
    switch (m_type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool Field::isDateTime() const
{
    return m_type == QMetaType::QDate || m_type == QMetaType::QDateTime || m_type == QMetaType::QTime;
}

QVariant Field::asVariant() const
{
    // An inactive dataset or an index outside the buffer yields an invalid QVariant, which the
    // typed getters turn into their empty result instead of an error. This test has to come before
    // the read is noted and before at(), which requires an index in range.
    if (!m_dataset->active() || m_index < 0 || m_index >= m_dataset->m_buffer.size())
        return QVariant();
    detail::NoteRead(*m_dataset, m_index);
    return m_dataset->m_buffer.at(m_index);
}

bool Field::isNull() const
{
    const QVariant v = asVariant();
    return v.isNull() || !v.isValid();
}

QString Field::asString() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return QString();
    switch (m_type) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads as 0.3 and not
        // 0.30000000000000004.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return formatDateTime("dd/mm/yyyy", QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        // A date with time follows m_displayFormat here, whereas a plain date above has a fixed
        // dd/mm/yyyy form whatever the field's formats are.
        return format(v, true);
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Strips trailing spaces only, such as the padding convert adds to fixed-length text. Leading
// spaces, tabs and line ends stay.
QString Field::asTrimmed() const
{
    QString s = asString();
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

qint64 Field::asInteger() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return 0;
    // llround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = numbers::readWhole(v.toString(), &ok, -qint64(numbers::LargestNumber), qint64(numbers::LargestNumber));
        // Blank text is let through without an error; other text that does not read as a whole
        // number within the limits throws, so a getter can fail on a stored string.
        if (!ok && !v.toString().trimmed().isEmpty())
            throw DatasetError("'" + numbers::quotedPart(v.toString()) + "' is not a valid integer value");
        return n;
    }
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = numbers::read(v.toString(), &ok, numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber});
        // Same rule as in asInteger: blank text passes, other unreadable or out-of-range text
        // throws.
        if (!ok && !v.toString().trimmed().isEmpty())
            throw DatasetError("'" + numbers::quotedPart(v.toString()) + "' is not a valid floating point value");
        return d;
    }
    return v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        // Text outside this list counts as false and does not throw. convert uses the same list
        // when it stores text into a Bool column, so the two must change together.
        return s == "T" || s == "Y" || s == "TRUE" || s == "YES" || s == "1";
    }
    return v.toBool();
}

QDate Field::asDate() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return parseDate(v.toString());
    return v.toDate();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = asVariant();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A bare time needs some day to form a valid QDateTime. format uses the same day for time
    // columns.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString)
        return parseDateTime(v.toString());
    return v.toDateTime();
}

// While editing, this is the value from m_oldBuffer, taken without noting a read. A record being
// inserted has no earlier value, so the result is invalid. In other states, or when the old buffer
// is too short for this index, the current value is returned.
QVariant Field::oldValue() const
{
    const Dataset &ds = *m_dataset;
    if (ds.m_state == Dataset::State::Edit && m_index < ds.m_oldBuffer.size())
        return ds.m_oldBuffer.at(m_index);
    if (ds.m_state == Dataset::State::Insert)
        return QVariant();
    return asVariant();
}

numbers::Allowed Field::columnRange() const
{
    // the most a column of any numeric kind keeps, narrowed by its type
    numbers::Allowed a{-1, -numbers::LargestNumber, numbers::LargestNumber};
    if (m_type == QMetaType::Short) {
        a.minimum = -32768;
        a.maximum = 32767;
    } else if (m_type == QMetaType::Int) {
        a.minimum = -2147483648.0;
        a.maximum = 2147483647.0;
    }
    // Zero or less in m_columnLargest means no further limit. A Short column with 999 there ends
    // up with -999 to 999, since the tighter bound wins on both sides.
    if (m_columnLargest > 0) {
        a.minimum = std::max(a.minimum, -m_columnLargest);
        a.maximum = std::min(a.maximum, m_columnLargest);
    }
    return a;
}

// Limits for typed numbers, used by setText. They are narrower than columnRange, which is what
// convert enforces, so a value the program passes to setValue is not held to m_minimum and
// m_maximum.
numbers::Allowed Field::allowedNumber() const
{
    numbers::Allowed a = columnRange();
    // A minimum above the maximum means that no limits apply, and the column's own range stands.
    if (m_minimum <= m_maximum) {
        a.minimum = std::max(a.minimum, m_minimum);
        a.maximum = std::min(a.maximum, m_maximum);
    }
    // The first source that answers wins: an explicit m_decimals of -1 or more, then 0 for types
    // other than Double and Float, then the edit picture, the display picture and last the
    // column's precision.
    if (m_decimals >= -1) {
        a.decimals = m_decimals;
    } else if (!isNumeric() || (m_type != QMetaType::Double && m_type != QMetaType::Float)) {
        a.decimals = 0;
    } else {
        a.decimals = numbers::pictureDecimals(m_editFormat);
        if (a.decimals < 0)
            a.decimals = numbers::pictureDecimals(m_displayFormat);
        if (a.decimals < 0 && m_precision > 0)
            a.decimals = m_precision;
    }
    return a;
}

// Turns a value into the type the column holds, or throws; the record is not touched here. Null
// input gives an invalid QVariant, and so does empty text for a string column or blank text for a
// number, date, date and time or Bool column.
QVariant Field::convert(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Declared to return QVariant although it only throws, so that callers can write "return
    // fail(...)" in a function that must return a value.
    const auto fail = [&](const char *what) -> QVariant {
        throw DatasetError("'" + value.toString() + "' is not a valid " + what + " value");
    };
    switch (m_type) {
    case QMetaType::QString: {
        // A date going into a text column is written as dd/mm/yyyy, because QVariant's own
        // conversion would give the ISO form.
        QString s = value.typeId() == QMetaType::QDate
                        ? formatDateTime("dd/mm/yyyy", QDateTime(value.toDate(), QTime(0, 0)))
                        : value.toString();
        if (s.isEmpty())
            return QVariant();
        // Pads fixed-length text on the right: "AB" in a column of size 5 is stored as "AB" and
        // three spaces. Longer text is not cut.
        if (m_fixedChar && m_size > 0 && s.size() < m_size)
            s = s.leftJustified(m_size, QLatin1Char(' '));
        return s;
    }
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong: {
        qint64 n = 0;
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            bool ok = false;
            // The limits are the column's, so text that passes for a Short or Int column also fits
            // the int it is narrowed to below.
            n = numbers::readWhole(s, &ok, qint64(columnRange().minimum), qint64(columnRange().maximum));
            if (!ok)
                return fail("integer");
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // The double is checked before it is rounded, since llround has no defined result for
            // a number beyond the range of qint64. Seventeen digits in the message are enough to
            // identify the exact double.
            if (numbers::check(d, columnRange()) != numbers::Fault::None)
                throw numbers::Refused(numbers::check(d, columnRange()), QString::number(d, 'g', 17),
                                       displayLabel(), columnRange());
            n = qint64(std::llround(d));
        } else if (value.typeId() == QMetaType::Bool) {
            n = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                return fail("integer");
        }
        // Short columns are held as int as well; only LongLong keeps 64 bits.
        return m_type == QMetaType::LongLong ? QVariant(n) : QVariant(int(n));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = 0;
        QString shown;
        if (value.typeId() == QMetaType::QString) {
            // The text is kept as typed so that a refusal can quote it; a number that came in as a
            // number is quoted with 17 digits instead.
            shown = value.toString().trimmed();
            if (shown.isEmpty())
                return QVariant();
            const std::optional<double> parsed = numbers::parse(shown);
            if (!parsed)
                return fail("floating point");
            d = *parsed;
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                return fail("floating point");
            shown = QString::number(d, 'g', 17);
        }
        // what is not finite, or beyond what the column holds, never
        // reaches the record (a calculated field only shows it)
        if (m_kind == FieldKind::Data) {
            if (const numbers::Fault fault = numbers::check(d, columnRange()); fault != numbers::Fault::None)
                throw numbers::Refused(fault, shown, displayLabel(), columnRange());
        }
        // a NUMERIC keeps its decimals only, as the engine will store it
        if (m_precision > 0 && std::isfinite(d)) {
            // With a precision of 2, 1.239 becomes 123.9, rounds to 124 and is stored as 1.24. The
            // range check above sees the number before this rounding. A calculated field skips
            // that check, so d may still be infinite or NaN here, hence the isfinite test.
            const double scale = std::pow(10.0, m_precision);
            d = std::round(d * scale) / scale;
        }
        return d;
    }
    case QMetaType::QDate: {
        QDate d;
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            d = parseDate(value.toString());
        } else if (value.typeId() == QMetaType::QDateTime) {
            d = value.toDateTime().date();
        } else {
            d = value.toDate();
        }
        if (!d.isValid())
            return fail("date");
        return d;
    }
    case QMetaType::QDateTime: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            dt = parseDateTime(value.toString());
        } else if (value.typeId() == QMetaType::QDate) {
            dt = QDateTime(value.toDate(), QTime(0, 0));
        } else {
            dt = value.toDateTime();
        }
        if (!dt.isValid())
            return fail("date and time");
        return dt;
    }
    case QMetaType::QTime: {
        QTime t;
        // Tries hours, minutes and seconds, then hours and minutes, so "14:30" is read by the
        // second attempt as 14:30:00. QVariant's own conversion is the last resort for text and
        // the normal route for other types.
        if (value.typeId() == QMetaType::QString)
            t = QTime::fromString(value.toString().trimmed(), "h:mm:ss");
        if (!t.isValid() && value.typeId() == QMetaType::QString)
            t = QTime::fromString(value.toString().trimmed(), "h:mm");
        if (!t.isValid())
            t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid())
            return fail("time");
        return t;
    }
    case QMetaType::Bool: {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            if (s.isEmpty())
                return QVariant();
            return s == "T" || s == "Y" || s == "TRUE" || s == "YES" || s == "1";
        }
        return value.toBool();
    }
    case QMetaType::QByteArray:
        // Text goes in as UTF-8, matching asString and format, which decode the bytes as UTF-8.
        return value.typeId() == QMetaType::QString ? QVariant(value.toString().toUtf8())
                                                    : QVariant(value.toByteArray());
    default:
        return value;
    }
}

bool Field::readOnly() const
{
    return m_readOnly || m_programOwned || m_dataset->readOnly();
}

// Stores a value in the current record. In edit or insert mode the order is convert, store,
// validate, mark as changed, onChange, then fieldChanged. There is no comparison with the previous
// value, so setting the same value again still marks the field and runs the handlers.
void Field::setValue(const QVariant &value)
{
    Dataset &ds = *m_dataset;
    if (ds.m_state == Dataset::State::CalcFields) {
        // During calculation the rule is reversed: data columns are refused and the other kinds
        // may be written. Such a write skips validation, handlers and the changed flags, so
        // calculating does not make the record look modified.
        if (m_kind == FieldKind::Data)
            throw DatasetError("Field '" + m_name + "' cannot be modified while calculating");
        ds.m_buffer[m_index] = convert(value);
        return;
    }
    if (!ds.inEditMode())
        throw DatasetError("Dataset not in edit or insert mode");
    if (readOnly() || m_kind != FieldKind::Data)
        throw DatasetError("Field '" + m_name + "' cannot be modified");
    // Conversion comes before the slot is touched, so a value that cannot be converted throws with
    // the record unchanged.
    const QVariant converted = convert(value);
    QVariant &slot = ds.m_buffer[m_index];
    const QVariant previous = slot;
    // The new value is in place before onValidate runs, so a handler that reads this field sees
    // the value it has to judge.
    slot = converted;
    // what the field's rules read is what the values they set are worked out from
    if (onValidate && ds.handlersOn(FieldHandlers)) {
        try {
            detail::RecordRuleReads reads(ds);
            onValidate(*this);
        } catch (...) {
            // A throwing onValidate puts this field's previous value back; other fields the
            // handler has set keep their new values. The buffer is indexed again so as not to
            // depend on the slot reference still being valid after the handler has run.
            ds.m_buffer[m_index] = previous;
            throw;
        }
    }
    // Set after validation, so a rejected value leaves no mark. An exception from onChange is not
    // rolled back: the value and both flags stay, and fieldChanged is not reached.
    ds.m_changed[size_t(m_index)] = true;
    ds.m_modified = true;
    if (onChange && ds.handlersOn(FieldHandlers)) {
        detail::RecordRuleReads reads(ds);
        onChange(*this);
    }
    ds.fieldChanged(*this);
}

QString Field::format(const QVariant &v, bool forDisplay) const
{
    if (v.isNull() || !v.isValid())
        return QString();
    const QString &fmt = forDisplay ? m_displayFormat : (m_editFormat.isEmpty() ? QString() : m_editFormat);
    switch (m_type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        if (!fmt.isEmpty())
            return formatFloat(fmt, v.toDouble());
        if (m_type == QMetaType::Double || m_type == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case QMetaType::QDate:
        return formatDateTime(fmt.isEmpty() ? QString("dd/mm/yyyy") : fmt, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!fmt.isEmpty())
            return formatDateTime(fmt, dt);
        // Without a picture, midnight is taken to mean that there is no time part: 5 March 2024 at
        // 00:00:00 shows as 05/03/2024, while one second later shows 05/03/2024 00:00:01.
        if (dt.time() == QTime(0, 0))
            return formatDateTime("dd/mm/yyyy", dt);
        return formatDateTime("dd/mm/yyyy hh:nn:ss", dt);
    }
    case QMetaType::QTime:
        // formatDateTime returns nothing for an invalid QDateTime, so the time is given a day; a
        // picture made of time letters does not show it.
        return formatDateTime(fmt.isEmpty() ? QString("hh:nn:ss") : fmt, QDateTime(QDate(1899, 12, 30), v.toTime()));
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    // The handler replaces the formatting entirely and is also called for null values. Its second
    // argument tells display text (true) from edit text (false).
    if (onGetText)
        return onGetText(*this, true);
    return format(asVariant(), true);
}

QString Field::editText() const
{
    if (onGetText)
        return onGetText(*this, false);
    return format(asVariant(), false);
}

void Field::setText(const QString &text)
{
    // A handler takes over completely: nothing is stored unless it does so itself, and the numeric
    // limits below are not applied.
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    if (isNumeric()) {
        // Clearing a numeric field stores null, not zero.
        if (text.trimmed().isEmpty()) {
            setValue(QVariant());
            return;
        }
        // The typed number is checked against allowedNumber first; setValue then converts the
        // result again under the column's own limits.
        setValue(numbers::convert(text, allowedNumber(), displayLabel()));
        return;
    }
    setValue(text);
}

// Only records the lookup's settings; the dataset is neither opened nor checked here.
void Field::setLookup(Dataset *lookupDataset, const QString &keyFields, const QString &lookupKeyFields,
                      const QString &resultField)
{
    m_lookupDataset = lookupDataset;
    m_keyFields = keyFields;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = resultField;
}

// ---- formatting -------------------------------------------------------------

namespace {

// Splits a numeric picture into its sections, honouring quoted literals.
QStringList formatSections(const QString &format)
{
    // Quotes stay in the sections, since applyPicture needs them to tell literals from
    // placeholders. A quote is closed by the same character that opened it, so 0.00;"a;b" gives
    // two sections. The result has at least one entry, even for empty input.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// Renders the size of a value by one section and ignores its sign, which formatFloat handles. For
// "#,##0.00" and 1234.5 the scan finds one required integer digit, two required decimals and a
// thousands comma, giving "1,234.50".
QString applyPicture(const QString &picture, double value)
{
    // Find the digits part: from the first placeholder to the last.
    int first = -1, last = -1, point = -1;
    int intZeros = 0, fracZeros = 0, fracDigits = 0;
    bool thousands = false;
    QChar quote;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
            if (point < 0) {
                if (c == QLatin1Char('0'))
                    ++intZeros;
            } else {
                // fracDigits is how many decimals are rounded to, fracZeros how many must stay.
                // "0.0#" gives 2 and 1, so 1.5 is first written 1.50 and then trimmed to 1.5.
                ++fracDigits;
                if (c == QLatin1Char('0'))
                    fracZeros = fracDigits;
            }
        } else if (c == QLatin1Char('.') && point < 0) {
            point = i;
            if (first < 0)
                first = i;
            // The point belongs to the span the number replaces, so the picture "0." shows 5 as
            // "5" without a stray point.
            last = std::max(last, i);
        } else if (c == QLatin1Char(',') && first >= 0 && point < 0) {
            thousands = true;
        }
    }
    const auto literal = [](const QString &s) {
        QString out;
        QChar quote;
        for (QChar c : s) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders is pure text and the value does not appear in it, which lets
    // a zero section be a word or a dash.
    if (first < 0)
        return literal(picture);

    // Round half away from zero at fracDigits.
    const double scale = std::pow(10.0, fracDigits);
    // a relative nudge so that 2.675 shown with two decimals gives 2.68, as typed
    const double scaled = std::fabs(value) * scale;
    // 1.005 times 100 is 100.49999999999999 in binary and would round down; the nudge lifts it
    // just past 100.5, giving 1.01. Being relative, the nudge grows with the value.
    const double rounded = std::round(scaled + scaled * 1e-12) / scale;
    QString digits = QString::number(rounded, 'f', fracDigits);
    QString intPart = digits, fracPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    // Without a 0 before the point the leading zero is dropped: "#.00" shows 0.5 as ".50".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    // Grouping follows padding, so padded zeros are grouped too: "0,000" shows 5 as "0,005".
    if (thousands && intPart.size() > 3) {
        QString grouped;
        int count = 0;
        for (int i = intPart.size() - 1; i >= 0; --i) {
            grouped.prepend(intPart.at(i));
            if (++count % 3 == 0 && i > 0)
                grouped.prepend(QLatin1Char(','));
        }
        intPart = grouped;
    }
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += QLatin1Char('.') + fracPart;
    // "#.##" with 0 has lost both its integer zero and its decimals by now; a plain 0 is shown
    // instead of nothing.
    if (number.isEmpty())
        number = QStringLiteral("0");
    return literal(picture.left(first)) + number + literal(picture.mid(last + 1));
}

} // namespace

// The picture holds up to three sections split by semicolons: positive, negative and zero. An
// empty or absent negative section falls back to the first one with a minus in front, and without
// a zero section zero uses the first.
QString formatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = formatSections(format);
    const bool negative = value < 0;
    QString picture = sections.value(0);
    bool signInPicture = false;
    // A negative section brings its own sign, so no minus is added: "0.00;(0.00)" shows -5 as
    // "(5.00)".
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty()) {
        picture = sections.at(1);
        signInPicture = true;
    }
    // A value that rounds to zero uses the zero section when there is one.
    if (sections.size() > 2 && !sections.at(2).isEmpty()) {
        // Zero is judged by how the value looks in the first section. With 0.00;-0.00;"nil",
        // -0.004 renders as 0.00, the same as zero, and the result is nil. This comes before the
        // negative section is used, so tiny negatives land here too.
        const QString zero = applyPicture(sections.at(0), 0.0);
        if (applyPicture(sections.at(0), value) == zero)
            return applyPicture(sections.at(2), 0.0);
    }
    QString text = applyPicture(picture, value);
    if (negative && !signInPicture) {
        // no minus for a value that shows as zero
        bool allZero = true;
        for (QChar c : text)
            if (c.isDigit() && c != QLatin1Char('0'))
                allZero = false;
        // The minus goes in front of the whole text, literal prefix included.
        if (!allZero)
            text.prepend(QLatin1Char('-'));
    }
    return text;
}

// Walks the picture and replaces each run of a known letter, in either case, by a part of the date
// or time; the run's length picks the form. Month and day names are fixed English and do not
// follow the locale. An invalid value gives an empty string.
QString formatDateTime(const QString &format, const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const QString f = format;
    bool lastWasHour = false;
    int i = 0;
    const auto run = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    static const char *shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *longMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
    static const char *shortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *longDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // The marker switches hours to the 12-hour clock wherever it stands, so this must be known
    // before the first hour is written.
    const bool ampm = f.contains("am/pm", Qt::CaseInsensitive);
    while (i < f.size()) {
        const QChar c = f.at(i).toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote takes the rest of the picture as literal text.
            const int end = f.indexOf(f.at(i), i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // Tested before the letter runs, otherwise the m in the marker would be read as a month.
        if (f.mid(i, 5).compare("am/pm", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        const int n = run(c);
        if (c == QLatin1Char('d')) {
            // dayOfWeek counts from 1 for Monday, hence the minus one into the name tables.
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
            else if (n == 3) out += shortDays[d.dayOfWeek() - 1];
            else out += longDays[d.dayOfWeek() - 1];
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            // One or two m's after an hour mean minutes. In "dd/mm/yyyy hh:mm" the first mm is the
            // month and the second the minutes. Separators such as the colon leave lastWasHour
            // alone, which is what makes this work; three or more m's still give a month name.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
            } else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            else if (n == 3) out += shortMonths[d.month() - 1];
            else out += longMonths[d.month() - 1];
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('y')) {
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            i += n;
        } else if (c == QLatin1Char('h')) {
            int h = t.hour();
            if (ampm) {
                // Hour 0 becomes 12 and 13 becomes 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? QString::number(h) : QString::number(h).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = true;
        } else if (c == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('z')) {
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(t.msec());
            i += n;
        } else {
            out += f.at(i);
            ++i;
        }
    }
    return out;
}

QDate parseDate(const QString &text)
{
    return dates::parse(text);
}

// Accepts a date alone, which becomes midnight, a date and a time separated by a space, or as a
// fallback the ISO form such as 2024-03-05T14:30:00. Unreadable text gives an invalid QDateTime
// and no exception; convert turns that into an error, while asDateTime passes it on.
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    if (space < 0) {
        const QDate d = parseDate(t);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        return QDateTime::fromString(t, Qt::ISODate);
    }
    const QDate d = parseDate(t.left(space));
    // Seconds are optional, so "14:30" is read by the second format. The trim allows extra spaces
    // between date and time.
    QTime time = QTime::fromString(t.mid(space + 1).trimmed(), "h:mm:ss");
    if (!time.isValid())
        time = QTime::fromString(t.mid(space + 1).trimmed(), "h:mm");
    if (d.isValid() && time.isValid())
        return QDateTime(d, time);
    return QDateTime::fromString(t, Qt::ISODate);
}

} // namespace db
