#pragma once
// The second line every document line's figures meet, whatever made the
// line (a window, a batch upload, a handheld file, an import, a dialog, a
// retrieval): its quantity, cost and price are within their bounds, never
// below the smallest unit the setup's decimals keep, and a figure handed as
// text (as a user typed it or a file brought it) at no more decimals than
// the setup keeps, refused naming the row and the field. The first line is
// the reader of each path; this one holds when a path forgot to read
// through it.
#include "DocumentKind.h"
#include "platform/numbers/Numbers.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace documents {

// The figure a line column holds (S_QTY a quantity, S_COST a cost, S_PRICE
// a price and the like); empty for a column that holds none of them.
std::optional<numbers::Allowed> LineFigureOf(const QString &column);
// The refusal of one column's value on the line numbered `row` ("Row 3,
// Quantity: ..."), quoting a short part of it; empty when it is allowed or
// the column holds no figure. A null value is no figure written.
QString LineFigureRefusal(const QString &column, const QVariant &value, qint64 row);
// The same for a line as entered: its qty, cost and price and the further
// columns that win over them.
QString LineFigureRefusal(const LineInput &line, qint64 row);
// The value a figure column stores once its refusal is empty: a text read
// as its number, a quantity without a double's noise; a worked-out cost or
// price and any other column's value as it is.
QVariant LineFigureStored(const QString &column, const QVariant &value);
// Throws db::DatasetError with the refusal when there is one.
void CheckLineFigure(const QString &column, const QVariant &value, qint64 row);
void CheckLineFigures(const LineInput &line, qint64 row);

} // namespace documents
