#pragma once
// Text routines of the lookup components: proper case for column titles and
// the conversion of a typed search text into a value of a field's type.
#include <QString>
#include <QVariant>

namespace db {
class Field;
}

// Every occurrence of `from` replaced by `to` (an empty `from` changes nothing).
QString ReplaceText(const QString &text, const QString &from, const QString &to);

// The first letter of the text and every letter following one of the
// characters " ,.;:-!?/{([<" in upper case, every other letter in lower case:
// "M CODE 2" -> "M Code 2".
QString ProperCase(const QString &text);

// The typed text as a value of the field's type: text as it is; integers;
// Boolean true when the first character is T, Y, t or y; float and currency;
// date, time and date-time as the program writes them (day/month/year).
// Throws db::DatasetError when the text is not a value of that type.
QVariant TextToFieldValue(const db::Field &field, const QString &text);
