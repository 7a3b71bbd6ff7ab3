#pragma once
// The one conversion of a text into a date, beside the one of numbers: what
// a user types, a tool asks or a file brings as a day, a month or a year is
// read strictly (month 1 to 12, a day the month has, a year the program and
// its databases can hold) and refused with a message naming the field;
// nothing is carried into a later month or clamped to the last year.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace dates {

// The years a date may have: the program's dates begin with the 1900s and
// the database holds no year beyond 9999.
constexpr int FirstYear = 1900;
constexpr int LastYear = 9999;

// A day/month/year text ("31/12/2024", "31/12/24", "31-12-2024",
// "31.12.2024") or an ISO date ("2024-12-31"); a two-digit year is 1950 to
// 2049. Invalid when the text is no such date or its year is beyond the
// years above.
QDate parse(const QString &text);
// A date as parse() reads it, optionally followed by a time of day
// ("04/03/2027 13:30", "2027-03-04 13:30:00", what a workbook's date cell
// gives); invalid when the date or the time is none.
QDateTime parseDateTime(const QString &text);
// "MM/yyyy" (or "M/yyyy"): the first day of that month; invalid otherwise.
QDate monthYear(const QString &text);
// "yyyy": the year when it is one the program holds.
std::optional<int> year(const QString &text);
// "'12/99999' is not a valid month for field 'Now Closing Month'." (what:
// "date", "month", "year"); the text quoted at most a short part.
QString refusal(const QString &text, const QString &name, const QString &what);

} // namespace dates
