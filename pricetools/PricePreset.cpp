/*
 * Changes the unit or offer prices of a range of items at one price level, with a preview and a
 * count to look at beforehand. Run reads the items page by page in key order, locks their price
 * rows, lets ApplyTask figure the new values in memory and writes them back with a log line per
 * item. ItemCondition serves the preview, the count and the run, so all three choose items by the
 * same rule. The run is one transaction: a price row the database refuses is undone alone, while
 * other errors end the run.
 */
#include "pricetools/PricePreset.h"
#include "platform/db/LostCommit.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cmath>
#include <stdexcept>

namespace pricepreset {

QString ConfirmMessage(int count)
{
    return "# Of Record Affected : " + QString::number(count) + "\r\n" + "Are you sure all the setting is correct ?";
}

QString TaskCaption(int task)
{
    static const char *const captions[] = {"Set Unit Price By %",  "Set Mark-Up Margin %", "Set Fixed Unit Price",
                                           "Set Offer Price By %", "Set Offer Price By -", "Set Fixed Offer Price"};
    return task >= 0 && task < 6 ? QString::fromLatin1(captions[task]) : QString();
}

// ---- figures ------------------------------------------------------------------------

void DeriveMarkUps(Figures &row, double cost, const pricemath::Rounding &r)
{
    // The profit must be set before the call. Cost 8, price 10 and profit 2 give a mark-up of 25
    // and a mark-down of 20. A cost or price of 0 would be divided by, so those cases get fixed
    // values: cost alone gives -100 and 0, price alone gives 0 and 100.
    const double p = row.price;
    if (cost == 0 && p == 0) {
        row.markUp = 0;
        row.markDown = 0;
    } else if (cost != 0 && p != 0) {
        row.markUp = r.rate(row.profit / cost * 100.0);
        row.markDown = r.rate(row.profit / p * 100.0);
    } else if (cost != 0) {
        row.markUp = -100;
        row.markDown = 0;
    } else {
        row.markUp = 0;
        row.markDown = 100;
    }
}

void DeriveDiscount(Figures &row, const pricemath::Rounding &r)
{
    // Refigures the discount from the offer price, which stays as it is when the unit price moves:
    // price 20 with offer price 15 gives amount 5 and 25 percent.
    row.discAmt = r.amount(row.price - row.discPrice);
    row.discPerc = row.price != 0 ? r.rate(row.discAmt / row.price * 100.0) : 0.0;
}

void ApplyTask(int task, const Inputs &in, Figures &row, double cost, const pricemath::Rounding &r)
{
    const double p = row.price;
    switch (task) {
    case UnitPriceByPercent:
        // 10 percent on 20 gives 22; with a cost of 11 the profit is 11, the mark-up 100 and the
        // mark-down 50. The order matters: the profit needs the new price, and the mark-ups need
        // the new profit.
        row.price = r.price(p + in.pricePercent * p / 100.0);
        row.profit = r.cost(row.price - cost);
        DeriveMarkUps(row, cost, r);
        DeriveDiscount(row, r);
        break;
    case MarkUpMargin:
        row.markUp = in.markUpPercent;
        // Here the mark-up is given and the price follows: cost 8 at 25 percent gives profit 2,
        // price 10 and mark-down 20. The mark-up stays as entered and is not refigured from the
        // rounded price.
        row.profit = cost != 0 ? r.cost(cost * row.markUp / 100.0) : 0.0;
        row.price = r.price(cost + row.profit);
        row.markDown = row.price != 0 ? r.rate(row.profit / row.price * 100.0) : 0.0;
        DeriveDiscount(row, r);
        break;
    case FixedUnitPrice:
        row.price = in.fixedPrice;
        row.profit = r.cost(row.price - cost);
        DeriveMarkUps(row, cost, r);
        DeriveDiscount(row, r);
        break;
    case OfferByPercent:
        // The percentage stays as entered, but the amount is taken from the rounded offer price so
        // that the two agree: 25 percent off 20 gives offer price 15 and amount 5.
        row.discPerc = in.discountPercent;
        row.discPrice = r.price(p - row.discPerc * p / 100.0);
        row.discAmt = r.amount(p - row.discPrice);
        break;
    case OfferByAmount:
        // The percentage below divides by the price, so a row priced 0 is left as it is.
        // PriceCondition already keeps such rows out of the offer tasks.
        if (p != 0) {
            row.discAmt = in.discountAmount;
            row.discPrice = r.price(p - row.discAmt);
            row.discPerc = r.rate(row.discAmt / p * 100.0);
        }
        break;
    case FixedOfferPrice:
        if (p != 0) {
            row.discPrice = in.fixedOffer;
            row.discAmt = r.amount(p - row.discPrice);
            row.discPerc = r.rate(row.discAmt / p * 100.0);
        }
        break;
    default:
        break;
    }
}

// ---- conditions -----------------------------------------------------------------------

Condition ItemCondition(const Settings &s)
{
    // Text and values are built in step: each ? takes the next entry of values, and both bounds of
    // a range are included. An empty text means no condition, so callers must then leave out their
    // WHERE or AND.
    Condition range;
    if (s.range.filter) {
        const Range &g = s.range;
        if (g.skuOnly) {
            range.sql = "S.M_PLUCODE >= ? AND S.M_PLUCODE <= ?";
            range.values = {g.skuFrom, g.skuTo};
        } else {
            range.sql = "S.M_BRAND >= ? AND S.M_BRAND <= ?\r\nAND S.M_CATEGORY >= ? AND S.M_CATEGORY <= ?\r\n"
                        "AND S.M_GROUP >= ? AND S.M_GROUP <= ?\r\nAND S.M_DEPARTMENT >= ? AND S.M_DEPARTMENT <= ?";
            range.values = {g.brandFrom, g.brandTo, g.categoryFrom, g.categoryTo,
                            g.groupFrom, g.groupTo, g.departmentFrom, g.departmentTo};
        }
    }
    // A mark-up on no cost would set the price to 0, so this task passes over items whose unit
    // cost is 0; a null cost fails the comparison too.
    if (s.task != MarkUpMargin)
        return range;
    Condition c{"S.M_UNITCOST <> 0", {}};
    if (!range.sql.isEmpty()) {
        c.sql += "\r\nAND " + range.sql;
        c.values = range.values;
    }
    return c;
}

Condition PriceCondition(const Settings &s)
{
    // The offer tasks and the percentage on the unit price start from the current price, so rows
    // priced 0 are left out. The mark-up and fixed price tasks set a price of their own and may
    // fill a 0.
    Condition c{"P.M_LEVEL = ? AND P.M_QTY = 1 AND P.M_OFQTY = 1", {s.level}};
    if (s.task != MarkUpMargin && s.task != FixedUnitPrice)
        c.sql += " AND P.M_PRICE <> 0";
    return c;
}

namespace {

QString where(const Condition &c)
{
    return c.sql.isEmpty() ? QString() : " WHERE " + c.sql;
}

double number(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// The value as the currency type holds it (four decimals).
double currency(double v)
{
    // 12.34567 becomes 123456.7, rounds to 123457 and comes back as 12.3457.
    return double(std::llround(v * 10000.0)) / 10000.0;
}

// Compared as the currency type holds them (ten-thousandths), so the binary
// noise of a price figured again the same way is no change.
bool priceChanged(double remembered, double now)
{
    // 10.00004 against 10 compares 100000 with 100000 and is no change; 10.0001 gives 100001 and
    // is one.
    return std::llround(remembered * 10000.0) != std::llround(now * 10000.0);
}

// One item of a page with its price row at the chosen level. When hasRow is false the item's own
// data still holds, but nothing may be written from its figures.
struct Item {
    PreviewItem shown;
    QString key, alu;
    double cost = 0;
    bool hasRow = false;
    double qty = 1, ofQty = 1;
    Figures figures;
};

// The page's price rows are read again WITH LOCK, so the figures a task
// starts from are the ones it writes over: another user's change waits for
// the run (or fails) instead of being overwritten from an older read.
void lockRows(db::Database app, const Condition &price, std::vector<Item> &items)
{
    // Needs the items in key order, since the first and the last key bound the rows locked. An
    // empty page has neither, hence the early return.
    if (items.empty())
        return;
    QHash<QString, Figures> locked;
    const QString sql = "SELECT P.M_PLULINKID, P.M_PRICE, P.M_PROFIT, P.M_MARKUP, P.M_MARKDOWN, P.M_DISCPRICE, "
                        "P.M_DISCAMT, P.M_DISCPERC FROM MAS_STOCK_PRICE P WHERE "
                        + price.sql + " AND P.M_PLULINKID >= ? AND P.M_PLULINKID <= ? WITH LOCK";
    for (const db::Row &r : db::rows(app, sql, price.values + QVariantList{items.front().key, items.back().key}))
        locked.insert(r.at(0).toString(), {number(r.at(1)), number(r.at(2)), number(r.at(3)), number(r.at(4)),
                                           number(r.at(5)), number(r.at(6)), number(r.at(7))});
    for (Item &it : items) {
        if (!it.hasRow)
            continue;
        const auto found = locked.constFind(it.key);
        // A row that vanished or stopped meeting the condition between the two reads drops out
        // here and is not written; the item itself stays in the run.
        it.hasRow = found != locked.constEnd();
        if (it.hasRow)
            it.figures = *found;
    }
}

// One page of the range after the key given, in key order: a run over the
// whole item file never holds it all in memory.
std::vector<Item> readItems(db::Database app, const Settings &s, const QString &afterKey, int page)
{
    // The price condition goes into the ON part of the join, so an item without a matching price
    // row still comes back, with nulls in the P columns. In the WHERE part it would drop such
    // items.
    const Condition item = ItemCondition(s), price = PriceCondition(s);
    QString where = " WHERE S.M_PLULINKID > ?";
    if (!item.sql.isEmpty())
        where += " AND (" + item.sql + ")";
    const QString sql =
        "SELECT FIRST " + QString::number(page)
        + " S.M_PLULINKID, S.M_PLUCODE, S.M_ALU, S.M_DESC, S.M_ODESC, S.M_COLOR, S.M_SIZE, S.M_UNITCOST, "
          "P.M_PLULINKID, P.M_PRICE, P.M_PROFIT, P.M_MARKUP, P.M_MARKDOWN, P.M_DISCPRICE, P.M_DISCAMT, P.M_DISCPERC, "
          "P.M_QTY, P.M_OFQTY FROM MAS_STOCK S LEFT JOIN MAS_STOCK_PRICE P ON P.M_PLULINKID = S.M_PLULINKID AND "
        + price.sql + where + " ORDER BY S.M_PLULINKID";
    std::vector<Item> items;
    // The values follow the order of the ? in the text: the join's level, then the key to start
    // after, then the item range.
    for (const db::Row &r : db::rows(app, sql, price.values + QVariantList{afterKey} + item.values)) {
        Item it;
        it.key = r.at(0).toString();
        it.shown = {r.at(1).toString(), r.at(3).toString(), r.at(4).toString(), r.at(5).toString(),
                    r.at(6).toString()};
        it.alu = r.at(2).toString();
        it.cost = number(r.at(7));
        it.hasRow = !r.at(8).isNull();
        if (it.hasRow) {
            // The braces fill Figures by position, so the select lists here and in lockRows must
            // both keep the order of its fields.
            it.figures = {number(r.at(9)),  number(r.at(10)), number(r.at(11)), number(r.at(12)),
                          number(r.at(13)), number(r.at(14)), number(r.at(15))};
            it.qty = number(r.at(16));
            it.ofQty = number(r.at(17));
        }
        items.push_back(std::move(it));
    }
    lockRows(app, price, items);
    return items;
}

} // namespace

QStringList MasterCodes(db::Database app, const QString &table)
{
    // A table name cannot be bound as a value and is joined into the statement, so only these five
    // names are let through; any other gives an empty list.
    static const QStringList masters{"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_PRICELEVEL"};
    if (!masters.contains(table))
        return {};
    QStringList codes;
    for (const db::Row &r : db::rows(app, "SELECT M_CODE FROM " + table + " ORDER BY M_CODE"))
        codes << r.at(0).toString();
    return codes;
}

QString LastItemCode(db::Database app)
{
    return db::scalar(app, "SELECT MAX(M_PLUCODE) FROM MAS_STOCK").toString();
}

std::vector<PreviewItem> PreviewItems(db::Database app, const Settings &s)
{
    const Condition item = ItemCondition(s);
    std::vector<PreviewItem> items;
    for (const db::Row &r : db::rows(app,
                                     "SELECT S.M_PLUCODE, S.M_DESC, S.M_ODESC, S.M_COLOR, S.M_SIZE FROM MAS_STOCK S"
                                         + where(item) + " ORDER BY S.M_PLULINKID",
                                     item.values))
        items.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                         r.at(4).toString()});
    return items;
}

int CountItems(db::Database app, const Settings &s)
{
    const Condition item = ItemCondition(s);
    return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK S" + where(item), item.values).toInt();
}

// ---- the run log ------------------------------------------------------------------------

QStringList LogHead(const Settings &s, const QDateTime &start)
{
    // All the inputs are logged, also those the chosen task does not use; the date window, the
    // time window and the filter appear only when switched on.
    const auto money = [](double v) { return db::formatFloat("#0.00", v); };
    const OfferWindow &w = s.window;
    QStringList lines;
    lines << start.toString(ShortDateFormat + ' ' + LongTimeFormat);
    lines << "Price level : " + s.level;
    lines << "Task function : [" + QString::number(s.task) + "]" + TaskCaption(s.task);
    if (w.dateActive)
        lines << "Date from  : " + w.dateFrom.toString(ShortDateFormat) + " to " + w.dateTo.toString(ShortDateFormat);
    if (w.timeActive)
        lines << "Time from  : " + w.timeFrom.toString(LongTimeFormat) + " to " + w.timeTo.toString(LongTimeFormat);
    lines << "Unit Price % : " + money(s.inputs.pricePercent) << "Mark-Up %    : " + money(s.inputs.markUpPercent)
          << "Fixed U/Price: " + money(s.inputs.fixedPrice) << QString();
    lines << "Discount (%) : " + money(s.inputs.discountPercent)
          << "Discount (-) : " + money(s.inputs.discountAmount) << "Fixed O/Price: " + money(s.inputs.fixedOffer);
    if (s.range.filter) {
        const Range &g = s.range;
        lines << "Filter:-";
        if (g.skuOnly) {
            lines << "SKU : " + g.skuFrom + " to " + g.skuTo;
        } else {
            lines << "Brand : " + g.brandFrom + " to " + g.brandTo << "Category : " + g.categoryFrom + " to " + g.categoryTo
                  << "Group : " + g.groupFrom + " to " + g.groupTo
                  << "Department : " + g.departmentFrom + " to " + g.departmentTo;
        }
    }
    lines << QString();
    return lines;
}

QString ItemLogLine(const QString &code, const QString &alu, double price)
{
    return code + "," + alu + "," + db::formatFloat("#0.0000", price);
}

QString LogFolder(const QString &appPath)
{
    return QDir::cleanPath(appPath + "/Log/PricePreset") + "/";
}

QString LogFileName(const QDateTime &end)
{
    return end.toString("yyMMddhhmmss") + ".txt";
}

QString SaveLog(const QStringList &lines, const QString &folder, const QDateTime &end)
{
    // The folder must already exist, as opening a file does not create it. The text is joined
    // first, so one byte count tells whether all of it was accepted.
    const QString path = QDir(folder).filePath(LogFileName(end));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Cannot write " + path).toStdString());
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    if (file.write(text) != text.size())
        throw std::runtime_error(("Cannot write " + path).toStdString());
    return path;
}

// ---- the run ------------------------------------------------------------------------------

namespace {

// M_DISCPRICE is not among these columns: the unit price tasks leave the offer price alone and
// only refigure its discount.
const QString PriceColumns = "UPDATE MAS_STOCK_PRICE SET M_PRICE = ?, M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, "
                             "M_DISCAMT = ?, M_DISCPERC = ?";
const QString OfferColumns = "UPDATE MAS_STOCK_PRICE SET M_DISCPRICE = ?, M_DISCAMT = ?, M_DISCPERC = ?, "
                             "M_DATEACTIVE = ?, M_DATEFROM = ?, M_DATETO = ?, M_TIMEACTIVE = ?, M_TIMEFROM = ?, "
                             "M_TIMETO = ?";
// Starts with a comma because it is appended to the columns above, ahead of RowKey. Its four
// values must likewise be added before the key and the level.
const QString PriceHistory = ", M_USER = ?, M_UPDATE_PRICE = ?, M_PRICE_OLD = ?, M_PRICE_FROM = ?";
const QString OfferHistory = ", M_USER_DISCPRICE = ?, M_UPDATE_DISCPRICE = ?, M_DISCPRICE_OLD = ?, M_DISCPRICE_FROM = ?";
const QString RowKey = " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1";
const QString Savepoint = "SAVEPOINT PRESET_ROW";
const QString UndoRow = "ROLLBACK TO SAVEPOINT PRESET_ROW";
const int PageSize = 5000;

// Dates as days, times on the day the item window keeps them on; a date or
// time not given is written as null.
QVariant day(const QDate &d)
{
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
}

QVariant timeOfDay(const QTime &t)
{
    return t.isValid() ? QVariant(QDateTime(QDate(1899, 12, 30), t)) : QVariant(QMetaType(QMetaType::QDateTime));
}

// Writes one row with its memo lines; a DbError leaves the caller to undo it.
struct RowWriter {
    const RunContext &c;
    const Settings &s;

    // Whether the row gets a memo line (the caller then takes a savepoint).
    struct Plan {
        bool priceLine = false, offerLine = false;
    };
    // At most one of the two becomes true, as a task is either an offer task or not. Without the
    // stock log both stay false, so neither the history columns nor a memo line is written.
    Plan plan(const Item &it, const Figures &next) const
    {
        Plan p;
        if (!s.stockLog)
            return p;
        p.priceLine = !IsOfferTask(s.task) && priceChanged(it.figures.price, next.price);
        p.offerLine = IsOfferTask(s.task) && priceChanged(it.figures.discPrice, next.discPrice);
        return p;
    }

    void write(const Item &it, const Figures &next, const Plan &p, const QDateTime &now) const
    {
        QString sql;
        QVariantList values;
        const QString from = IsOfferTask(s.task) ? OfferFrom : PriceFrom;
        const double old = currency(IsOfferTask(s.task) ? it.figures.discPrice : it.figures.price);
        if (!IsOfferTask(s.task)) {
            sql = PriceColumns;
            values = {next.price, next.profit, next.markUp, next.markDown, next.discAmt, next.discPerc};
            if (p.priceLine) {
                sql += PriceHistory;
                values << QString() << now << old << from;
            }
        } else {
            const OfferWindow &w = s.window;
            sql = OfferColumns;
            values = {next.discPrice, next.discAmt, next.discPerc,
                      QString(w.dateActive ? "T" : "F"), day(w.dateFrom), day(w.dateTo),
                      QString(w.timeActive ? "T" : "F"), timeOfDay(w.timeFrom), timeOfDay(w.timeTo)};
            if (p.offerLine) {
                sql += OfferHistory;
                values << QString() << now << old << from;
            }
        }
        values << it.key << s.level;
        db::exec(c.app, sql + RowKey, values);
        // The memo line follows the update, so it is tried only once the row itself was accepted;
        // if it fails, the caller undoes both.
        if (p.priceLine || p.offerLine) {
            const double fresh = p.priceLine ? next.price : next.discPrice;
            const QString line = stocklog::PriceLogLine(now, QString(), s.level, it.qty, it.ofQty, old,
                                                        currency(fresh), from);
            stocklog::AppendLogLineWithin(c.his, it.key,
                                          p.priceLine ? stocklog::Memo::Price : stocklog::Memo::OfferPrice, line);
        }
    }
};

} // namespace

namespace {

// One item of the run: its log line, its row (when it has one) and its stamp.
void runItem(const RunContext &context, const Settings &s, const RowWriter &writer, const Item &it,
             const QDateTime &stamp, RunResult &result)
{
    // Logged before the change, with the price the item had, or 0 without a row. A failed row adds
    // a second line with the price it was to get.
    result.log << ItemLogLine(it.shown.plucode, it.alu, it.hasRow ? it.figures.price : 0.0);
    if (it.hasRow) {
        Figures next = it.figures;
        ApplyTask(s.task, s.inputs, next, it.cost, context.rounding);
        const RowWriter::Plan plan = writer.plan(it, next);
        // Two statements (row and memo) need a savepoint of their own; a
        // single update is undone by the engine's own savepoint when it fails.
        const bool twoWrites = plan.priceLine || plan.offerLine;
        if (twoWrites) {
            // The same name serves each row: in Firebird a savepoint set again under its name
            // replaces the earlier one, so they do not pile up over a long run.
            db::exec(context.app, Savepoint);
            db::exec(context.his, Savepoint);
        }
        try {
            writer.write(it, next, plan, stamp);
            ++result.rows;
        } catch (const db::DbError &) {
            if (twoWrites) {
                db::exec(context.app, UndoRow);
                db::exec(context.his, UndoRow);
            }
            result.log << ItemLogLine(it.shown.plucode, it.alu, next.price) + "..ErrorEnd";
            ++result.failedRows;
        }
    }
    // Stands outside the try, so a failure here ends the run. The item is stamped with or without
    // a price row, and also after a refused one; Run builds its proof of the commit on these
    // stamps.
    db::exec(context.app, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?", {stamp, it.key});
    ++result.items;
}

} // namespace

RunResult Run(const RunContext &context, const Settings &s, const ItemShown &shown)
{
    RunResult result;
    // The caller's clock when one is given, else the system time. It is asked again for each item,
    // so the stamps of a long run move on.
    const auto now = [&context] { return context.now ? context.now() : QDateTime::currentDateTime(); };
    result.log = LogHead(s, now());
    try {
        std::vector<db::Database> connections{context.app};
        if (s.stockLog)
            connections.push_back(context.his);
        db::Transaction transaction(connections);
        const RowWriter writer{context, s};
        int done = 0;
        QString lastKey;
        QVariantList stamped;   // the first and the last item it stamps
        // Each page starts after the last key of the one before. 12000 items come as 5000, 5000
        // and 2000, and a fourth, empty read ends the loop; the locks and changes of all pages
        // belong to one transaction.
        for (;;) {
            const std::vector<Item> items = readItems(context.app, s, lastKey, PageSize);
            if (items.empty())
                break;
            for (const Item &it : items) {
                if (shown)
                    shown(++done, it.shown);
                runItem(context, s, writer, it, now(), result);
                if (stamped.size() < 2)
                    stamped << it.key;
                else
                    stamped[1] = it.key;
            }
            lastKey = items.back().key;
        }
        // Without the price memos the run covers one database: a cut commit
        // is told by the items it stamped
        while (stamped.size() < 2)
            stamped << (stamped.isEmpty() ? QVariant(QString()) : stamped.front());
        // The proof's condition has two ?, so it needs exactly two values: a run of a single item
        // gives that key twice.
        transaction.commit(db::CommitProof(context.app, "MAS_STOCK", "M_PLULINKID IN (?, ?)", stamped));
        result.outcome = db::finishedRun(DoneMessage, QString());
    } catch (const std::exception &e) {
        // A commit the connection cut is told as the databases tell it
        // once they answer: kept whole, or not kept, or not known.
        result.outcome = db::failedRun(e, DoneMessage, QString());
        // An exception may arrive although the commit was kept; the counts are then true and
        // stand.
        if (result.outcome.outcome != db::CommitOutcome::Committed) {
            // Nothing of the run is known to stay: no counts; the log keeps
            // its lines to show where the run stopped.
            result.error = result.outcome.message;
            result.items = result.rows = 0;
        }
    }
    return result;
}

} // namespace pricepreset
