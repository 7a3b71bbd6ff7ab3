#pragma once
// What a workbook's number cell holds, as the readers give it: its value, not
// the text a column of some width would show. A number is its exact value
// ("6939312345678" for a thirteen-digit code, "1.23456", "1e-300"); a cell
// with a date format is its date ("2027-03-04", "2027-03-04 13:30:00", a time
// alone "13:30:00"), so a reader turns it into the column's date without a
// day-or-month guess and without handing text to the engine.
#include <QString>

namespace files {

// The exact value of a number: every digit of a whole number of up to
// fifteen digits, otherwise the shortest text that reads back the same.
QString exactNumberText(double value);
// A number cell under its number format code: its date for a date format,
// its exact value otherwise.
QString cellValueText(double value, const QString &formatCode);

} // namespace files
