#pragma once
// The one conversion every number a user types or a file brings goes
// through before anything is written: a plain decimal number (an exponent
// is read as files write it; "nan", "inf", hexadecimal and the like are
// not numbers), finite, within what its column and its kind take, with no
// more decimals than its setup allows. What fails is refused with a
// message naming the field (or the file's row); nothing is rounded away
// in silence.
#include "platform/db/Errors.h"

#include <QString>
#include <optional>

namespace numbers {

// The largest magnitude a typed number may have where nothing smaller is
// set: fifteen digits, what a double holds exactly (a twenty-digit cost
// would be kept as 1e+20).
constexpr double LargestNumber = 999999999999999.0;
// Where several kinds of document bound a line's quantity.
constexpr double LargestQuantity = 9999999.0;
// The most characters of a refused text a message quotes: a file's field
// may be megabytes long, and the message is read, not scrolled.
constexpr int QuotedLength = 24;

// The most decimals a figure keeps: a setup's picture showing more (a
// picture of 400 decimals) is refused when the setup is read.
constexpr int MostDecimals = 6;

// What a number may be. There is no default: every reader names the figure
// it reads (a quantity, a cost, a count, a number of digits) with its
// column's and its setup's limits, so nothing finite gets through merely
// because nobody bounded it.
struct Allowed {
    int decimals;   // decimals it keeps; -1: any a double holds
    double minimum;
    double maximum;
    constexpr Allowed(int decimals_, double minimum_, double maximum_)
        : decimals(decimals_), minimum(minimum_), maximum(maximum_)
    {
    }
};

// A whole number of at most `digits` digits, never negative (a code's
// number, a count of digits a code column holds).
constexpr Allowed Digits(int digits)
{
    double largest = 1;
    for (int i = 0; i < digits && i < 15; ++i)
        largest *= 10;
    return Allowed{0, 0, largest - 1};
}

enum class Fault {
    None,
    NotANumber,      // not a decimal number, or not finite
    OutOfRange,      // beyond minimum or maximum
    TooManyDecimals, // more decimals than it keeps
};

// The number a text holds: digits with an optional sign, decimal point,
// thousands commas and exponent. Empty when it holds no such number (nan,
// inf, 0x10, "1,2.3.4", blanks only) or its value is not finite (1e400).
std::optional<double> parse(const QString &text);
// What is wrong with a value (Fault::None when it is allowed). A value
// whose only excess decimals are a double's noise (0.30000000000000004
// at three decimals) is not refused.
Fault check(double value, const Allowed &allowed);
// The value as it is kept: rounded at its decimals (only a double's noise
// is taken away once check() has passed it).
double kept(double value, const Allowed &allowed);
// The message refusing `text` for the field named `name`.
QString refusal(Fault fault, const QString &text, const QString &name, const Allowed &allowed);

// A refused number: the message names the field; messageFor() names it
// otherwise (a grid's column caption, a file's row).
class Refused : public db::DatasetError {
public:
    Refused(Fault fault, const QString &text, const QString &name, const Allowed &allowed);
    Fault fault() const { return m_fault; }
    const QString &typed() const { return m_typed; }
    QString messageFor(const QString &name) const;

private:
    Fault m_fault;
    QString m_typed;
    Allowed m_allowed;
};

// Text to the number kept, or Refused naming `name`.
double convert(const QString &text, const Allowed &allowed, const QString &name);
// The number a text holds when it is allowed (kept as convert() keeps it);
// empty when convert() would refuse it. For readers that word their own
// refusal (a file's row and column).
std::optional<double> accepted(const QString &text, const Allowed &allowed);
// The same as a drop-in for a reader that words its own refusal as it read
// with QString::toDouble: the number kept, *ok false (and 0) when refused.
double read(const QString &text, bool *ok, const Allowed &allowed);
// The text as a refusal quotes it: trimmed, cut at QuotedLength with "...".
QString quotedPart(const QString &text);

// What a line of any document kind takes as its quantity, and a money
// amount of two decimals that is never negative.
constexpr Allowed LineQuantity{-1, -LargestQuantity, LargestQuantity};
constexpr Allowed Amount{2, 0, LargestNumber};

// A whole number (a count, a code's number, a year): the same door with no
// decimals, within minimum and maximum; Refused naming `name`.
qint64 whole(const QString &text, qint64 minimum, qint64 maximum, const QString &name);
// The same for a reader that words its own refusal: *ok false (and 0) when
// it would be refused.
qint64 readWhole(const QString &text, bool *ok, qint64 minimum, qint64 maximum);
// A setting kept as text (an INI key) named `name` ("Setup.ini GENERAL
// STORE_LEN"): its number when it is allowed, the fallback when the key is
// missing or holds no allowed number (as a profile read takes a key it
// cannot read). A value refused is written to the log once per name and
// text, so a bad key is found without flooding the log.
double setting(const QString &name, const QString &text, double fallback, const Allowed &allowed);
int setting(const QString &name, const QString &text, int fallback, int minimum, int maximum);
// A number a file brings for a column: Refused naming the file's row and
// the field ("Row 12, Quantity: ...").
double fromFile(const QString &text, const Allowed &allowed, const QString &field, qint64 row);
// The name of a file's field at a row, as fromFile() words it.
QString rowField(qint64 row, const QString &field);

// A value already a number (a cell a workbook holds as a number), checked
// the same way; Refused names `name` with the value as text.
double checked(double value, const Allowed &allowed, const QString &name);

// The decimals a picture such as "#,##0.000" or "0.##" shows (-1 when the
// picture holds no number placeholder).
int pictureDecimals(const QString &picture);

} // namespace numbers
