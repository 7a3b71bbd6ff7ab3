#pragma once
// The price and cost log of an item: one MAS_STOCK_LOG row per item (history
// database) with three memos of fixed-width lines under a two-line header.
// Every writer in the program builds its lines here and appends them through
// AppendLogLine, so the layout is the same whoever changed the cost or price.
//
// Columns are cut or padded to fixed widths and separated by one blank:
//   cost memo:          Date 22, User 6, Old 10 (right), New 10 (right), From 20
//   price/offer memos:  Date 22, User 6, Level 6, Qty 10, Of Qty 10, Old 10,
//                       New 10 (the last four right-aligned), From 20
// The header's rule is as wide as a line: 72 and 101 characters.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

namespace stocklog {

enum class Memo { Cost, Price, OfferPrice };

// The column titles and the rule, each line ending in CR LF.
QString CostLogHeader();
QString PriceLogHeader();   // the selling-price and offer-price memos share it

// One line (no line end). The time is shown in the short date and long time
// formats; costs with the cost picture, prices with the amount picture and
// quantities with the quantity picture, after rounding to four decimals.
QString CostLogLine(const QDateTime &changed, const QString &user, double oldCost, double newCost,
                    const QString &from);
QString PriceLogLine(const QDateTime &changed, const QString &user, const QString &level, double qty,
                     double ofQty, double oldPrice, double newPrice, const QString &from);

// The memo with the line appended: the header starts an empty memo, else the
// old text is followed by CR LF.
QString AppendedMemo(const QString &memo, Memo which, const QString &line);

// Appends a line to a memo of the item's log row, making the row when the
// item has none. Throws db::DbError when the row cannot be written.
void AppendLogLine(db::Database history, const QString &pluLinkId, Memo which, const QString &line);

// The memo's current text (empty without a row).
QString ReadLogMemo(db::Database history, const QString &pluLinkId, Memo which);

// AppendLogLine inside the transaction the caller holds on the history
// connection (with the change the line records), so both are stored or
// neither is. The log row is locked before it is read.
void AppendLogLineWithin(db::Database history, const QString &pluLinkId, Memo which, const QString &line);

} // namespace stocklog
