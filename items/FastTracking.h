#pragma once
// Consignment fast tracking: the consignment flag and rate of the current
// item copied to every listed item at once. The list is narrowed by item
// type and linkage codes as they stood at the last click on "Filter"; the
// bulk statements take that same filter, every value bound.
#include "items/StockTaxable.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace consignment {

// The item-type choices, index 0 "All" without a condition.
const QStringList &TypeChoices();
// The type code of a choice ("NM" for "Normal Item"), empty for "All".
QString TypeCode(int index);

struct Filter {
    int type = 0;                 // index of the type choice
    taxflags::Linkage linkage;
};
// The list's filter expression, kept as the "Filter" box's hint.
QString FilterExpression(const Filter &filter);

// The flag copied to all: "F" from an item whose flag is "T", else "T".
QString NextFlag(const QString &currentFlag);

// Writes the flag or the rate to every item (no filter) or every item the
// filter lists, with the server's time as the change stamp; gives the rows written.
int CopyFlagToAll(db::Database app, const std::optional<Filter> &filter, const QString &flag);
int CopyRateToAll(db::Database app, const std::optional<Filter> &filter, double rate);

inline const QString FlagQuestion = QStringLiteral("Are you sure to update consignment flag?");
inline const QString RateQuestion = QStringLiteral("Are you sure to update consignment rate?");

} // namespace consignment
