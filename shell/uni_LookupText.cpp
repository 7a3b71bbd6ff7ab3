/*
 * Turns a typed text into a value of a field's type and recases or rewrites plain strings.
 * TextToFieldValue switches on the field's type and hands the text to the matching number, date or
 * time reader; a text the reader refuses ends in one shared exception that quotes it. ReplaceText
 * and ProperCase work on their arguments alone and keep no state between calls.
 */
#include "shell/uni_LookupText.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

QString ReplaceText(const QString &text, const QString &from, const QString &to)
{
    // QString::replace with an empty pattern would put `to` around every character, so the text
    // goes back as it came.
    if (from.isEmpty())
        return text;
    QString result = text;
    return result.replace(from, to);
}

QString ProperCase(const QString &text)
{
    static const QString breakers = QStringLiteral(" ,.;:-!?/{([<");
    QString result;
    result.reserve(text.size());
    bool upperNext = true;
    for (const QChar c : text) {
        result += upperNext ? c.toUpper() : c.toLower();
        // Digits, apostrophes and closing brackets are no breakers: "o'NEIL (uk)x" becomes "O'neil
        // (Uk)x".
        upperNext = breakers.contains(c);
    }
    return result;
}

QVariant TextToFieldValue(const db::Field &field, const QString &text)
{
    const auto fail = [&] {
        throw db::DatasetError("'" + text + "' is not a valid value for " + field.name());
    };
    switch (field.type()) {
    case QMetaType::QString:
        return text;
    case QMetaType::Bool: {
        // An empty text gives the null QChar, which matches none of the letters, so it reads as
        // false and does not fail.
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        return c == 'T' || c == 'Y' || c == 't' || c == 'y';
    }
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = numbers::readWhole(text, &ok, -qint64(numbers::LargestNumber), qint64(numbers::LargestNumber));
        if (!ok)
            fail();
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double v = numbers::read(text, &ok, numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber});
        if (!ok)
            fail();
        return v;
    }
    case QMetaType::QDate: {
        const QDate d = db::parseDate(text.trimmed());
        if (!d.isValid())
            fail();
        return d;
    }
    case QMetaType::QTime: {
        // "9:05" does not fit this pattern for want of seconds; the second one reads it as
        // 9:05:00.
        QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
        if (!t.isValid())
            fail();
        return t;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = db::parseDateTime(text.trimmed());
        if (!dt.isValid())
            fail();
        return dt;
    }
    default:
        return field.convert(text);
    }
}
