#pragma once
// One table of texts no figure of the program takes, fed to every reader,
// tool box and setting that turns text into a number or a date: each must
// be refused with a message naming the field or the row (quoting at most a
// short part of the text), and nothing written.
#include <QString>
#include <QStringList>

namespace badinputs {

// Texts that are no quantity, cost or price of any line: not numbers, not
// finite, beyond every column, below every column's decimals, or written
// with a decimal comma.
inline QStringList Numbers()
{
    return {"nan",
            "inf",
            "-inf",
            "1e300",
            "-1e300",
            "1e-300",
            "12,5",
            "abc",
            "0x10",
            "12345678901234567890",
            "1.23456",
            QString(50000, QLatin1Char('9'))};
}

// The same for a line's quantity, which is also refused when empty or
// beyond 9,999,999 either way.
inline QStringList Quantities()
{
    return Numbers() + QStringList{"", "99999999999999", "10000000", "-10000000"};
}

// Texts that are no date of the program.
inline QStringList Dates()
{
    return {"31/02/2024", "00/01/2024", "01/13/2024", "01/01/99999", "01/01/0001", "1e3", "nan", "//",
            QString(5000, QLatin1Char('1'))};
}

// Month periods ("mm/yyyy") and years ("yyyy") that are none.
inline QStringList MonthPeriods()
{
    return {"12/99999", "13/2024", "00/2024", "1e1/2024", "nan", "12/0001", "2024"};
}
inline QStringList Years()
{
    return {"99999", "0001", "1e3", "nan", "20 24", "-2024"};
}

// The longest part of a refused text a message may quote, and a check.
constexpr int QuotedAtMost = 30;
inline bool quotesAtMostAShortPart(const QString &message)
{
    // no run of the same character longer than a short quote
    int run = 1;
    for (qsizetype i = 1; i < message.size(); ++i) {
        run = message.at(i) == message.at(i - 1) ? run + 1 : 1;
        if (run > QuotedAtMost)
            return false;
    }
    return message.size() < 2000;
}

} // namespace badinputs
