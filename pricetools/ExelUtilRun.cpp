/*
 * Applies the lines of an update workbook to the item, price and barcode tables and adds cost and
 * offer changes to the history memos. Run builds a Runner for one call; its guarded method opens
 * the transaction, runs the body chosen for the kind, then commits or turns an exception into the
 * result. Within a body a line's statement is shown and then executed, and the item and cost kinds
 * go on to read the price rows under lock and rewrite their figures. All bodies report through one
 * RunResult, whose count and message are settled only once the outcome of the commit is known.
 */
#include "pricetools/ExelUtilRun.h"

#include "items/PriceImport.h"
#include "shell/NumberBounds.h"
#include "platform/db/Dataset.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "pricetools/TableNames.h"
#include "stock/StockLog.h"

#include <optional>
#include <stdexcept>

namespace exelutil {

namespace {

using sheetfiles::InputLine;

// Stands in the shown text only; the statement itself binds the time from now().
const QString ShownNow = QStringLiteral("'now'");
const QString HeadingMark = QStringLiteral("FIELD_NAME");
// Column 1 holds the mark, so a heading is read from column 2 to 100 and gives at most 99 fields.
const int MaxHeadingColumn = 100;

// A line's cost or price column: through the one conversion, never
// negative, at the cost picture's decimals; the refusal names the column.
double number(const InputLine &line, int column)
{
    return numbers::convert(line.column(column), bounds::Cost(), QStringLiteral("column %1").arg(column));
}

QString twoDecimals(double value)
{
    return db::formatFloat("#0.00", value);
}

// Bound as midnight at the start of the day, so the date columns get no time of day from the run.
QVariant day(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// The price rows of a code in the order of their key, held until the run
// commits: a row's profit figures are worked out from the price it has in
// this transaction, and another user's price change waits for the run
// instead of being left beside figures of the price it replaced.
const QString PriceRowsSql = QStringLiteral(
    "SELECT M_LINKCODE, M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLUCODE = ? "
    "ORDER BY M_LINKCODE, M_LEVEL, M_QTY, M_OFQTY WITH LOCK");
// Selects the same columns in the same order as PriceRowsSql, because writeRow takes the key from
// positions 0 to 3 whichever query the row came from.
const QString FirstLevelRowSql = QStringLiteral(
    "SELECT FIRST 1 M_LINKCODE, M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLUCODE = ? "
    "AND M_LEVEL = ? ORDER BY M_LINKCODE, M_LEVEL, M_QTY, M_OFQTY WITH LOCK");
const QString PriceRowKey = QStringLiteral(
    " WHERE M_PLUCODE = ? AND M_LINKCODE = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?");
// Joined from PriceRowKey when the program starts, so it has to stay below it: constants in one
// source file are initialised from top to bottom. The price is the first placeholder here and
// missing from WriteProfit; the rest of the order is the same in both.
const QString WritePriced = "UPDATE MAS_STOCK_PRICE SET M_PRICE = ?, M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?" +
                            PriceRowKey;
const QString WriteProfit = "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?" + PriceRowKey;

// Holds the run's inputs by reference and copies none of them, so a Runner must not outlive the
// call that made it. What changes during a run is kept in the RunResult passed to the bodies, not
// in members.
class Runner {
public:
    Runner(const std::vector<InputLine> &lines, const std::vector<bool> &ticked, const RunContext &c,
           const ShowLine &show)
        : m_lines(lines), m_ticked(ticked), c(c), m_show(show)
    {
    }

    // Other and Barcodes need the file as a whole, for headings that rule later lines and for a
    // check before any write, so they bring their own loops. The remaining kinds handle one line
    // at a time here, and an exception from any line leaves the loop and ends the run. The count
    // is of ticked lines, so a line whose code matches no item is counted too.
    RunResult run(Kind kind)
    {
        if (kind == Kind::Other)
            return guarded([this](RunResult &r) { other(r); });
        if (kind == Kind::Barcodes)
            return guarded([this](RunResult &r) { barcodes(r); });
        return guarded([this, kind](RunResult &r) {
            for (size_t i = StartsAtSecondLine(kind) ? 1 : 0; i < m_lines.size(); ++i) {
                if (!ticked(i))
                    continue;
                const InputLine &line = m_lines[i];
                ++r.count;   // a line whose statement fails is counted
                switch (kind) {
                case Kind::ItemDetail: itemDetail(line); break;
                case Kind::ItemDetail2: itemDetail2(line); break;
                case Kind::PriceCost: priceCost(line, true, r); break;
                case Kind::PriceCostNoOrderCost: priceCost(line, false, r); break;
                case Kind::Offer: offer(line, false); break;
                case Kind::Offer2: offer(line, true); break;
                default: run(PlainStatement(kind, line)); break;
                }
            }
        });
    }

private:
    // A line beyond the end of the tick list counts as not ticked.
    bool ticked(size_t i) const { return i < m_ticked.size() && m_ticked[i]; }
    void show(const QString &text) const
    {
        if (m_show)
            m_show(text);
    }
    QDateTime now() const { return c.now ? c.now() : QDateTime::currentDateTime(); }

    // The statement's text goes to the list before it runs.
    void run(const Statement &s) const
    {
        show(s.shown);
        db::exec(c.app, s.sql, s.values);
    }

    // One transaction for the run; a failure rolls all of it back.
    RunResult guarded(const std::function<void(RunResult &)> &body)
    {
        RunResult r;
        // begun inside the guard: a server lost before the run began is
        // the run's outcome too, told like any other
        std::optional<db::Transaction> transaction;
        try {
            transaction.emplace(std::vector<db::Database>{c.app, c.his});
            body(r);
            // Only the barcode check sets Refused, and it does so before its first write, so there
            // is nothing to commit. The message it left stands as the closing message.
            if (r.end == RunResult::End::Refused)
                return r;
            transaction->commit();
        } catch (const std::exception &e) {
            if (transaction)
                transaction->rollback();
            // a commit the connection cut may have gone through: what the
            // run says comes from what the databases tell
            const db::RunOutcome outcome = db::failedRun(e, doneMessage(r), QString());
            r.outcome = outcome.outcome;
            if (outcome.outcome == db::CommitOutcome::Committed) {
                show(outcome.message);
                r.message = outcome.message;
                return r;
            }
            failed(r, outcome, db::errorText(e));
            return r;
        }
        r.message = doneMessage(r);
        return r;
    }

    static QString doneMessage(const RunResult &r)
    {
        return r.end == RunResult::End::Counted ? CountMessage(r.count) : r.message;
    }

    // Rolled back: the error goes to the list and nothing was updated. Not
    // known: no count at all, the outcome's text instead.
    void failed(RunResult &r, const db::RunOutcome &outcome, const QString &error)
    {
        const bool rolledBack = outcome.outcome == db::CommitOutcome::RolledBack;
        show(rolledBack ? error : outcome.message);
        r.rolledBack = rolledBack;
        r.count = 0;
        r.end = RunResult::End::Counted;
        r.lastItemCode.clear();
        r.message = rolledBack ? CountMessage(0) : outcome.message;
    }

    // Updates exactly the row that was read, by its full key. With priced false the price is
    // neither bound nor written, so f.price is ignored. The values must keep the order of the
    // placeholders: figures first, then code, link code, level, quantity and offer quantity.
    void writeRow(const db::Row &row, const QString &code, const PriceFigures &f, bool priced) const
    {
        QVariantList values;
        if (priced)
            values << f.price;
        values << f.profit << f.markUp << f.markDown << code << row.at(0) << row.at(1) << row.at(2) << row.at(3);
        db::exec(c.app, priced ? WritePriced : WriteProfit, values);
    }

    // ---- item- and item2- ----

    void itemDetail(const InputLine &line) const
    {
        // All three numbers are read before the first statement, so a bad figure stops the line
        // before anything is shown or written for it.
        const double l = number(line, 6), u = number(line, 7), n = number(line, 8);
        const QString code = line.column(1), desc = line.column(2);
        const QString sql = "Update Mas_Stock Set M_DESC=?,M_ODESC=?,M_SHORTDESC=?,M_SIZE=?,M_NORMLEVEL=?,"
                            "M_ORDQTY=?,M_LOCALCOST=?,M_ORDERCOST=?,M_UNITCOST=?,M_UPDATE=? Where M_PluCode=?";
        // In the order of the first nine placeholders: the description fills three columns, and
        // the local cost fills both M_LOCALCOST and M_ORDERCOST. The costs are bound as
        // two-decimal text, while the price rows below work from the numbers as read.
        const QStringList texts{desc, desc, desc, line.column(3), line.column(4), line.column(5),
                                twoDecimals(l), twoDecimals(l), twoDecimals(u)};
        QVariantList values;
        QStringList shown;
        for (const QString &t : texts) {
            values << t;
            shown << Quoted(t);
        }
        values << now() << code;
        shown << ShownNow << Quoted(code);
        run({sql, values, Render(sql, shown)});

        // only the first NORM and the first W1 row of the code
        const std::vector<db::Row> norm = db::rows(c.app, FirstLevelRowSql, {code, QStringLiteral("NORM")});
        // A code without a NORM or W1 row gets none added; that step is passed over. With L 8, U
        // 10 and N 15 the NORM row is priced 15 with a profit of 5, and the W1 row 10 with a
        // profit of 2.
        if (!norm.empty())
            writeRow(norm.front(), code, NormRow(n, u, c.rounding), true);
        const std::vector<db::Row> w1 = db::rows(c.app, FirstLevelRowSql, {code, QStringLiteral("W1")});
        if (!w1.empty())
            writeRow(w1.front(), code, W1Row(u, l, c.rounding), true);
    }

    void itemDetail2(const InputLine &line) const
    {
        const double l = number(line, 5), u = number(line, 6);
        const QString code = line.column(1);
        const QString sql = "Update MAS_STOCK Set M_SIZE=?,M_NORMLEVEL=?,M_ORDQTY=?,M_LOCALCOST=?,M_ORDERCOST=?,"
                            "M_UNITCOST=?,M_UPDATE=? Where M_PluCode=?";
        const QStringList texts{line.column(2), line.column(3), line.column(4), twoDecimals(l), twoDecimals(l),
                                twoDecimals(u)};
        QVariantList values;
        QStringList shown;
        for (const QString &t : texts) {
            values << t;
            shown << Quoted(t);
        }
        values << now() << code;
        shown << ShownNow << Quoted(code);
        run({sql, values, Render(sql, shown)});

        // Unlike itemDetail this goes through all price rows of the code: each W1 row is priced at
        // the unit cost, and the others keep their price and have only their profit figures
        // renewed.
        for (const db::Row &row : db::rows(c.app, PriceRowsSql, {code})) {
            if (row.at(1).toString() == QLatin1String("W1"))
                writeRow(row, code, W1Row(u, l, c.rounding), true);
            else
                writeRow(row, code, OtherRowOverUnit(row.at(4).toDouble(), u, c.rounding), false);
        }
    }

    // ---- Cost2- and Cost3- ----

    void priceCost(const InputLine &line, bool orderCost, RunResult &r) const
    {
        const double l = number(line, 2), u = number(line, 3);
        const QString code = line.column(1), level = line.column(4);
        // Taken once, so that the memo lines and both time columns of the item carry the same
        // moment.
        const QDateTime stamp = now();

        // the cost memo, with the costs the item has before the update; the
        // row is taken as it is read, so that another user's run on the same
        // item cannot commit between this read and this run's write and leave
        // the memo an old cost that was no longer the item's
        const std::vector<db::Row> item = db::rows(
            c.app,
            "SELECT FIRST 1 M_PLULINKID, M_LOCALCOST, M_UNITCOST FROM MAS_STOCK WHERE M_PLUCODE = ? "
            "ORDER BY M_PLUCODE, M_LINKCODE WITH LOCK",
            {code});
        // A code without an item gets no memo and leaves the last item code as it was; the
        // statements below still run and match nothing in MAS_STOCK.
        if (!item.empty()) {
            const db::Row &it = item.front();
            const QString lines =
                stocklog::CostLogLine(stamp, c.user, it.at(1).toDouble(), l, CostFromWarehouse) + "\r\n" +
                stocklog::CostLogLine(stamp, c.user, it.at(2).toDouble(), u, CostFrom);
            // Written to the history database but inside the run's transaction, so a later failure
            // takes the memo back together with the costs.
            stocklog::AppendLogLineWithin(c.his, it.at(0).toString(), stocklog::Memo::Cost, lines);
            r.lastItemCode = code;
        }

        const QString sql = orderCost
                                ? "Update MAS_STOCK Set M_LOCALCOST=?,M_ORDERCOST=?,M_UNITCOST=?,"
                                  "M_UnitCost_Old=M_UNITCOST,M_UnitCost_From='Excel In',M_Update_Cost=?,"
                                  "M_UPDATE=? Where M_PluCode=?"
                                : "Update MAS_STOCK Set M_LOCALCOST=?,M_UNITCOST=?,"
                                  "M_UnitCost_Old=M_UNITCOST,M_UnitCost_From='Excel In',M_Update_Cost=?,"
                                  "M_UPDATE=? Where M_PluCode=?";
        // the columns written bare are the numbers already read
        QVariantList values{l};
        QStringList shown{line.column(2)};
        // The order cost adds a second placeholder right after the local cost, so the value and
        // the shown text must both be added here, before the unit cost.
        if (orderCost) {
            values << l;
            shown << line.column(2);
        }
        values << u << stamp << stamp << code;
        shown << line.column(3) << ShownNow << ShownNow << Quoted(code);
        run({sql, values, Render(sql, shown)});

        for (const db::Row &row : db::rows(c.app, PriceRowsSql, {code})) {
            // The level is compared exactly. If no row has the level in column 4, every row keeps
            // its price and only the profit figures change.
            if (row.at(1).toString() == level)
                writeRow(row, code, CostLevelRow(u, l, c.working, c.rounding), true);
            else
                writeRow(row, code, CostOtherRow(row.at(4).toDouble(), u, c.working, c.rounding), false);
        }
    }

    // ---- Offer- and Offer2- ----

    void offer(const InputLine &line, bool second) const
    {
        const QString code = line.column(1), level = line.column(2), x = line.column(3);
        const double price = number(line, 3);
        const QDate from = DayMonthYear(line.column(5)), to = DayMonthYear(line.column(6));
        if (!from.isValid())
            throw std::runtime_error(("'" + line.column(5) + "' is not a valid date").toStdString());
        if (!to.isValid())
            throw std::runtime_error(("'" + line.column(6) + "' is not a valid date").toStdString());
        // shown month first, as the offer's log line always was
        const QString firstDay = from.toString(QStringLiteral("M/d/yyyy")), lastDay = to.toString(QStringLiteral("M/d/yyyy"));
        // The suffix selects the second set of offer columns, M_DISCPRICE2 and its companions; the
        // first set has no suffix.
        const QString n = second ? QStringLiteral("2") : QString();
        // The amount and percentage are worked out by the database from the row's own price: with
        // M_PRICE 20 and an offer of 15 they are 5 and 25. The offer price is therefore bound
        // three times.
        const QString sql = "UPDATE MAS_STOCK_PRICE SET M_DISCPRICE" + n + "=?,M_DISCAMT" + n + "=M_PRICE-?,M_DISCPERC" +
                            n + "=Round((M_PRICE-?) / M_PRICE *100,2),M_DATEACTIVE" + n + "=?,M_DATEFROM" + n +
                            "=?,M_DATETO" + n + "=?  WHERE M_PLUCODE=? AND M_LEVEL=? AND M_QTY=1 AND M_OFQTY=1";
        const QStringList shown{x, x, x, Quoted(line.column(4)), Quoted(firstDay), Quoted(lastDay), Quoted(code),
                                Quoted(level)};
        const QDateTime stamp = now();
        run({sql, {price, price, price, line.column(4), day(from), day(to), code, level}, Render(sql, shown)});
        db::exec(c.app, "UPDATE MAS_STOCK SET M_UPDATE=? WHERE M_PLUCODE=?", {stamp, code});
        stocklog::AppendLogLineWithin(c.his, FindLinkId(c.app, code), stocklog::Memo::OfferPrice,
                                      OfferLogLine(stamp, c.user, level, second, price, firstDay, lastDay));
    }

    // ---- Bar- ----

    void barcodes(RunResult &r) const
    {
        // check pass: a barcode another item holds refuses the whole file
        for (size_t i = 1; i < m_lines.size(); ++i) {
            if (!ticked(i))
                continue;
            const InputLine &line = m_lines[i];
            const std::vector<db::Row> held = db::rows(
                c.app, "SELECT M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = ?", {line.column(2)});
            if (!held.empty() && held.front().at(0).toString() != line.column(1)) {
                r.end = RunResult::End::Refused;
                r.message = line.text + " \\ ErrorEnd";
                return;
            }
        }
        // Without a MATCHING clause Firebird looks for the existing row by the table's primary
        // key, so a pair that is already there is updated and not added twice.
        const QString sql = "UPDATE OR INSERT into MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?,?)";
        for (size_t i = 1; i < m_lines.size(); ++i) {
            if (!ticked(i))
                continue;
            const InputLine &line = m_lines[i];
            const QString key = line.column(1), barcode = line.column(2);
            show("UPDATE OR INSERT into MAS_STOCK_BARCODE VALUES (" + Quoted(key) + "," + Quoted(barcode) + ")");
            db::exec(c.app, sql, {key, barcode});
            // Found by link id, not by item code, because column 1 of this kind holds the item's
            // key.
            db::exec(c.app, "UPDATE MAS_STOCK SET M_UPDATE=? WHERE M_PLULINKID=?", {now(), key});
            ++r.count;
        }
        r.end = RunResult::End::Done;
        r.message = BarcodesDoneMessage;
    }

    // ---- Other- ----

    void other(RunResult &r) const
    {
        TableNames names(c.app);
        QStringList fields;   // the key field first
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const InputLine &line = m_lines[i];
            if (line.column(1) == HeadingMark) {
                fields.clear();
                // The first empty cell ends the heading, and fields to its right are not read.
                for (int col = 2; col <= MaxHeadingColumn && !line.column(col).isEmpty(); ++col)
                    fields << line.column(col);
                r.fields = fields;
                show("Calc..." + line.text);
                continue;
            }
            // Not a refused statement but a file that cannot be understood: this exception is not
            // caught in the loop, so it reaches guarded and rolls back the whole run.
            if (fields.isEmpty())
                throw std::runtime_error(
                    QString("Line %1: a data row before any FIELD_NAME heading row").arg(i + 1).toStdString());
            ++r.count;
            Statement s;
            const QString refusal = BuildAssignments(names, fields, line, &s);
            if (!refusal.isEmpty()) {
                show(refusal);
                continue;
            }
            show(s.shown);
            try {
                db::exec(c.app, s.sql, s.values);
            } catch (const db::DbError &e) {
                show(e.text());   // the engine has undone the statement; the run goes on
            }
        }
    }

public:
    // The statement of a data line under the heading's fields; a refusal
    // message when the table or a field is not the database's.
    static QString BuildAssignments(TableNames &names, const QStringList &fields, const InputLine &line,
                                    Statement *s)
    {
        const QString tableName = line.column(1);
        const QString table = names.table(tableName);
        if (table.isEmpty())
            return TableNames::UnknownTable(tableName);
        QStringList sets, shownSets;
        QVariantList values;
        for (int j = 1; j < fields.size(); ++j) {
            const QString field = names.field(table, fields.at(j));
            if (field.isEmpty())
                return TableNames::UnknownField(tableName, fields.at(j));
            // Column 1 is the table and column 2 the key's value, so field j stands in column j +
            // 2. Under the heading FIELD_NAME, CODE, SIZE, the size of a data line is field 1 and
            // comes from column 3.
            const QString value = line.column(j + 2);
            sets << db::quoteIdentifier(field) + "=?";
            shownSets << fields.at(j) + "=" + Quoted(value);
            values << value;
        }
        const QString key = names.field(table, fields.at(0));
        if (key.isEmpty())
            return TableNames::UnknownField(tableName, fields.at(0));
        // A heading with nothing but the key field would give an UPDATE with an empty SET list.
        if (sets.isEmpty())
            return "No field to update under the key field " + fields.at(0);
        // The key's value is bound last because the WHERE clause follows the assignments.
        values << line.column(2);
        s->sql = "UPDATE " + db::quoteIdentifier(table) + " SET " + sets.join(",") + " WHERE " +
                 db::quoteIdentifier(key) + "=?";
        s->values = values;
        s->shown = (" Update " + tableName + " Set " + shownSets.join(",") + " Where " + fields.at(0) + "=" +
                    Quoted(line.column(2)))
                       .trimmed();
        return {};
    }

private:
    // References to the arguments of Run, which stay alive until it returns, even the empty
    // default for show.
    const std::vector<InputLine> &m_lines;
    const std::vector<bool> &m_ticked;
    const RunContext &c;
    const ShowLine &m_show;
};

} // namespace

RunResult Run(Kind kind, const std::vector<InputLine> &lines, const std::vector<bool> &ticked,
              const RunContext &context, const ShowLine &show)
{
    Runner runner(lines, ticked, context, show);
    return runner.run(kind);
}

// An unknown code is answered with the text ERROR and not with an exception, so a caller that must
// tell the two apart has to compare the result.
QString FindLinkId(db::Database app, const QString &code)
{
    const std::vector<db::Row> found =
        db::rows(app, "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ?", {code});
    return found.empty() ? QStringLiteral("ERROR") : found.front().at(0).toString();
}

} // namespace exelutil
