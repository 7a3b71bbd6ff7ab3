#pragma once
// Copy of one price row of an item to other price levels, without a window:
// at each target level the row of the same quantity and of-quantity is made
// or overwritten, and the item's change stamp moves so the tills take the
// new prices. All levels and the stamp are written in one transaction.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace copyprice {

inline const QString ConfirmQuestion = QStringLiteral("Are You Sure Want to Copy Price Range?");
QString DoneMessage(int count);
// "Price Level Reference : 1 (12.35)"
QString HeaderText(const QString &level, double price);

// The source row's columns the copy reads (null dates and times stay null).
struct Source {
    QString plucode, linkcode, key, level;
    double qty = 1, ofQty = 1;
    double price = 0, discPrice = 0, profit = 0, markUp = 0, markDown = 0, discPerc = 0, discAmt = 0;
    double discAmt2 = 0, discPrice2 = 0, discPerc2 = 0;
    QVariant dateFrom, dateTo, timeFrom, timeTo, dateFrom2, dateTo2, timeFrom2, timeTo2;
    QString dateActive, timeActive, dateActive2, timeActive2, mixMatch;
};

// The price row of the item at (level, qty, ofQty); false without one.
bool ReadSource(db::Database app, const QString &key, const QString &level, double qty, double ofQty, Source *out);

// Writes the source row, as it stands when the copy runs (read again WITH
// LOCK in the copy's transaction, by its key), at every level, in order, with
// the user; throws db::DbError with nothing written when one fails. Returns
// the levels written (0 when the source row no longer exists).
int Copy(db::Database app, const Source &source, const QStringList &levels, const QString &user);

} // namespace copyprice
