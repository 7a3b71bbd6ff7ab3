/*
 * Copies one price row of an item to other price levels. Copy() uses the caller's Source only to
 * find the row, reads it again under a lock, rounds and trims the values once, and writes that
 * same list to each target level by insert or update. ReadSource() runs the same query without the
 * lock. The SELECT's columns, the pointer arrays, the value list and the placeholders of both
 * statements are matched purely by position, so a change to one has to be carried through the
 * others.
 */
#include "pricetools/CopyPriceRange.h"

#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/uni_Common.h"

namespace copyprice {

QString DoneMessage(int count)
{
    return "Range Copy Price Level Done !\n\r\n\rRecord process : " + QString::number(count);
}

QString HeaderText(const QString &level, double price)
{
    return "Price Level Reference : " + level + " (" + db::formatFloat("#0.00", price) + ")";
}

namespace {

// Leaves *out untouched when no row matches. WITH LOCK holds the row only until the surrounding
// transaction ends, so a caller passing lock = true needs one open that spans its writes.
bool readSource(db::Database app, const QString &key, const QString &level, double qty, double ofQty, Source *out,
                bool lock)
{
    const auto rows = db::rows(
        app,
        "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE, M_DISCPRICE, M_PROFIT, "
        "M_MARKUP, M_MARKDOWN, M_DISCPERC, M_DISCAMT, M_DISCAMT2, M_DISCPRICE2, M_DISCPERC2, M_DATEFROM, M_DATETO, "
        "M_TIMEFROM, M_TIMETO, M_DATEFROM2, M_DATETO2, M_TIMEFROM2, M_TIMETO2, M_DATEACTIVE, M_TIMEACTIVE, "
        "M_DATEACTIVE2, M_TIMEACTIVE2, M_MIX_MATCH FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? "
        "AND M_QTY = ? AND M_OFQTY = ?" + QString(lock ? " WITH LOCK" : ""),
        {key, level, qty, ofQty});
    if (rows.empty())
        return false;
    const db::Row &r = rows.front();
    Source &s = *out;
    s.plucode = r[0].toString();
    s.linkcode = r[1].toString();
    s.key = r[2].toString();
    s.level = r[3].toString();
    // Columns 4 to 15 in SELECT order, from M_QTY to M_DISCPERC2. Swapping two pointers would swap
    // two figures without any error. A null number is read as 0.
    double *numbers[] = {&s.qty,    &s.ofQty,   &s.price,   &s.discPrice, &s.profit,     &s.markUp,
                         &s.markDown, &s.discPerc, &s.discAmt, &s.discAmt2, &s.discPrice2, &s.discPerc2};
    for (int i = 0; i < 12; ++i)
        *numbers[i] = r[4 + i].toDouble();
    // Columns 16 to 23, M_DATEFROM to M_TIMETO2. They stay QVariants so that a null is still
    // recognisable when day() and minute() look at it.
    QVariant *times[] = {&s.dateFrom, &s.dateTo, &s.timeFrom, &s.timeTo, &s.dateFrom2, &s.dateTo2, &s.timeFrom2,
                         &s.timeTo2};
    for (int i = 0; i < 8; ++i)
        *times[i] = r[16 + i];
    // Columns 24 to 28, M_DATEACTIVE to M_MIX_MATCH, copied on as text with no rounding or
    // trimming.
    QString *flags[] = {&s.dateActive, &s.timeActive, &s.dateActive2, &s.timeActive2, &s.mixMatch};
    for (int i = 0; i < 5; ++i)
        *flags[i] = r[24 + i].toString();
    return true;
}

} // namespace

bool ReadSource(db::Database app, const QString &key, const QString &level, double qty, double ofQty, Source *out)
{
    // Nothing holds the row after this read, so the result can be out of date by the time it is
    // used.
    return readSource(app, key, level, qty, ofQty, out, false);
}

namespace {

// Prices and figures are copied to two decimals, halves away from zero.
QVariant money(double v)
{
    return RoundValue(-2, RoundNearest, true, v);
}

// A null that still carries the date-time type, so the bound value has a type even without a date.
const QVariant NullTime = QVariant(QMetaType(QMetaType::QDateTime));

// A date is copied as a day; a time to the minute; a null stays null.
QVariant day(const QVariant &v)
{
    // Keeps the day and sets the time to midnight.
    return v.isNull() ? NullTime : QVariant(QDateTime(v.toDateTime().date(), QTime(0, 0)));
}

QVariant minute(const QVariant &v)
{
    if (v.isNull())
        return NullTime;
    const QDateTime t = v.toDateTime();
    // Drops seconds and milliseconds but keeps the date part: 14:37:52 becomes 14:37:00 on the
    // same day.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

} // namespace

int Copy(db::Database app, const Source &shown, const QStringList &levels, const QString &user)
{
    db::Transaction transaction(app);
    // The source row as it stands now, held until the copy commits: what the
    // dialog showed when it opened may have been changed by another user
    // since, and the copy must never put an older price back.
    Source s;
    // Only key, level and the two quantities of `shown` count here; its prices are ignored. The
    // early return comes before any write, so there is nothing to undo.
    if (!readSource(app, shown.key, shown.level, shown.qty, shown.ofQty, &s, true))
        return 0;   // the row is gone: there is nothing to copy
    // The values in the order of the update's assignments; the insert adds
    // the row's identity in front.
    const QVariantList values{money(s.price),      day(s.dateFrom),       day(s.dateTo),         minute(s.timeFrom),
                              minute(s.timeTo),    money(s.discPrice),    s.dateActive,          s.timeActive,
                              s.qty,               s.ofQty,               money(s.profit),       money(s.markUp),
                              money(s.markDown),   money(s.discPerc),     money(s.discAmt),      s.mixMatch,
                              user,                s.dateActive2,         s.timeActive2,         day(s.dateFrom2),
                              day(s.dateTo2),      minute(s.timeFrom2),   minute(s.timeTo2),     money(s.discAmt2),
                              money(s.discPrice2), money(s.discPerc2)};
    int count = 0;
    for (const QString &level : levels) {
        // The target is looked up by key, level and both quantities, so rows for other quantities
        // at that level are left alone. The check sees this transaction's own writes: a level
        // listed twice is inserted, then updated, and counts twice. If the source's own level is
        // listed, its row is found and rewritten with the rounded values.
        const bool found = db::exists(app,
                                      "SELECT M_PLUCODE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? "
                                      "AND M_QTY = ? AND M_OFQTY = ?",
                                      {s.key, level, s.qty, s.ofQty});
        if (!found) {
            // Four identity values plus the 26 in `values` fill the 30 placeholders; the last
            // column, M_UPDATE_PRICE, takes the server's time instead.
            db::exec(app,
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_DATEFROM, "
                     "M_DATETO, M_TIMEFROM, M_TIMETO, M_DISCPRICE, M_DATEACTIVE, M_TIMEACTIVE, M_QTY, M_OFQTY, "
                     "M_PROFIT, M_MARKUP, M_MARKDOWN, M_DISCPERC, M_DISCAMT, M_MIX_MATCH, M_USER, M_DATEACTIVE2, "
                     "M_TIMEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEFROM2, M_TIMETO2, M_DISCAMT2, M_DISCPRICE2, "
                     "M_DISCPERC2, M_UPDATE_PRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)",
                     QVariantList{s.plucode, s.linkcode, s.key, level} + values);
        } else {
            // Here `values` comes first, for the 26 assignments, and the six values of the WHERE
            // clause follow. M_QTY and M_OFQTY are set to the same values the clause matches, so
            // an update never moves a row to another quantity.
            db::exec(app,
                     "UPDATE MAS_STOCK_PRICE SET M_PRICE = ?, M_DATEFROM = ?, M_DATETO = ?, M_TIMEFROM = ?, "
                     "M_TIMETO = ?, M_DISCPRICE = ?, M_DATEACTIVE = ?, M_TIMEACTIVE = ?, M_QTY = ?, M_OFQTY = ?, "
                     "M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, M_DISCPERC = ?, M_DISCAMT = ?, M_MIX_MATCH = ?, "
                     "M_USER = ?, M_DATEACTIVE2 = ?, M_TIMEACTIVE2 = ?, M_DATEFROM2 = ?, M_DATETO2 = ?, "
                     "M_TIMEFROM2 = ?, M_TIMETO2 = ?, M_DISCAMT2 = ?, M_DISCPRICE2 = ?, M_DISCPERC2 = ?, "
                     "M_UPDATE_PRICE = CURRENT_TIMESTAMP WHERE M_PLUCODE = ? AND M_LINKCODE = ? AND M_PLULINKID = ? "
                     "AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                     values + QVariantList{s.plucode, s.linkcode, s.key, level, s.qty, s.ofQty});
        }
        ++count;
    }
    // The tills take only items whose stamp moved.
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = CURRENT_TIMESTAMP WHERE M_PLULINKID = ?", {s.key});
    // The commit makes the levels and the stamp visible together and releases the source row. An
    // empty level list also gets this far: only the stamp is written and the result is 0.
    transaction.commit();
    return count;
}

} // namespace copyprice
