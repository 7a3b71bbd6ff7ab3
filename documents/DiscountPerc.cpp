/*
 * Turns a percentage into discount amounts on the open document. ParsePercent gives the caller the
 * number; ApplyDiscountPercent then finds the mode's row in a table, runs its rule and, in the
 * same transaction, the totals step that sums up what the rule wrote. The commit comes only when
 * the rule returned an empty text. The rules find their document through dm.CurrentId, so it has
 * to stay the same for the whole call. Tables lets the same rule code work on the ledger or on the
 * supplier return note.
 */
#include "DiscountPerc.h"
#include "LayerWrites.h"
#include "platform/numbers/Numbers.h"
#include "shell/NumberBounds.h"

#include "LineLookups.h"
#include "dm_StkMain.h"
#include "uni_StockW.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QRegularExpression>
#include <functional>
#include <map>

namespace documents {

namespace {

enum class Digits { Amount, Cost };

double rounded(Digits digits, double value)
{
    return RoundValue(digits == Digits::Amount ? AmtRoundDigits : CosRoundDigits, GENERAL_ROUNDING_METHOD,
                      GENERAL_ROUNDING_CALCULATION, value);
}

const QString ZeroRateText = QStringLiteral("Invalid Exchange Rate !\r\nThe line's foreign rate is 0.");

// The cost side of a line after its discount changed: cost total and the
// input tax on it, in the database, rounded to 2 places.
QString costTotalsSql(const QString &lineTable)
{
    // The statement has no WHERE, so each caller must append one. It reads the stored S_COSTDISC,
    // which therefore has to be written first. With quantity 10, cost 5, discount 5 and tax 6
    // percent, the total is 45.00, the tax 2.70 and S_GST_COST 47.70. Only a null tax rate counts
    // as 0; a null quantity, cost or discount makes the results null.
    return "UPDATE " + lineTable + QStringLiteral(" SET S_COSTTOTAL = ROUND((S_QTY * S_COST) - S_COSTDISC, 2),"
    " S_GST_AMT_I = ROUND((S_QTY * S_COST) - S_COSTDISC, 2),"
    " S_GST_TAX_I = ROUND(((S_QTY * S_COST) - S_COSTDISC) * COALESCE(S_GST_PCN_I, 0) / 100, 2),"
    " S_GST_COST = ROUND((S_QTY * S_COST) - S_COSTDISC, 2)"
    " + ROUND(((S_QTY * S_COST) - S_COSTDISC) * COALESCE(S_GST_PCN_I, 0) / 100, 2)");
}
const QString CostTotalsSql = costTotalsSql("STK_SLEDGER");

// Where a mode writes: the ledger's tables, or the supplier return note's own.
struct Tables {
    QString header = QStringLiteral("STK_MLEDGER");
    QString lines = QStringLiteral("STK_SLEDGER");
};
const Tables Ledger;
const Tables SupplierReturn{QStringLiteral("AP_SRF"), QStringLiteral("AP_SRF_DETAIL")};

// For a line with a currency, localCost is the cost in that currency, and localCost / foreign *
// local gives cost; foreign is a divisor and must be tested for 0 first.
struct Line {
    double qty, price, cost, localCost, foreign, local;
    QString currency, gstPcnI;
};

Line readLine(TdmStkMain &dm, int seqNo, bool *found, const Tables &tables = Ledger)
{
    const std::vector<db::Row> r = db::rows(
        dm.stk(),
        "SELECT S_QTY, S_PRICE, S_COST, S_LOCALCOST, S_FOREIGN, S_LOCAL, S_CURRENCY FROM " + tables.lines +
            " WHERE S_ID = ? AND S_SEQNO = ?",
        {dm.CurrentId, seqNo});
    *found = !r.empty();
    if (r.empty())
        return {};
    const db::Row &x = r.front();
    // The values are taken by position, so the SELECT list, these indexes and the field order of
    // Line have to change together.
    return {x.at(0).toDouble(), x.at(1).toDouble(), x.at(2).toDouble(), x.at(3).toDouble(),
            x.at(4).toDouble(), x.at(5).toDouble(), x.at(6).toString(), QString()};
}

// Updates just the columns present in values, which must hold at least one, or the SET list would
// be empty. Column names go into the SQL as text, so they must come from the program; the values
// are bound in the order of their placeholders, with the document and line keys last.
void writeLine(TdmStkMain &dm, int seqNo, const LineValues &values, const Tables &tables = Ledger)
{
    QStringList sets;
    QVariantList bound;
    for (const auto &[column, value] : values.all()) {
        sets << column + " = ?";
        bound << value;
    }
    bound << dm.CurrentId << seqNo;
    db::exec(dm.stk(), "UPDATE " + tables.lines + " SET " + sets.join(", ") + " WHERE S_ID = ? AND S_SEQNO = ?",
             bound);
}

// A mode's rule: writes inside the caller's transaction; a refusal's text.
using Rule = std::function<QString(TdmStkMain &, double p, int seqNo, bool all)>;

// The returned rule keeps copies of the column names and tables, so it can outlive this call. It
// ignores the line number and the all flag: a stored base of 250 at 10 percent writes 25 to the
// header.
Rule subTotal(const QString &discColumn, const QString &baseColumn, Digits digits, const Tables &tables = Ledger)
{
    return [=](TdmStkMain &dm, double p, int, bool) {
        const double base = db::scalar(dm.stk(), "SELECT " + baseColumn + " FROM " + tables.header + " WHERE S_ID = ?",
                                       {dm.CurrentId})
                                .toDouble();
        db::exec(dm.stk(), "UPDATE " + tables.header + " SET " + discColumn + " = ? WHERE S_ID = ?",
                 {rounded(digits, base * p / 100), dm.CurrentId});
        return QString();
    };
}

// Q, S, D: the line's price discount and its total.
QString salesItem(TdmStkMain &dm, double p, int seqNo, bool)
{
    bool found = false;
    const Line l = readLine(dm, seqNo, &found);
    if (!found)
        return QString();
    LineValues v;
    v.set("S_DISCOUNT", rounded(Digits::Amount, l.price * l.qty * p / 100));
    // The total is taken from the discount already rounded, so the two stored figures add up to
    // price times quantity. For 3 at 9.99 and 10 percent, with amounts kept to 2 places, the
    // discount is 3.00 and the total 26.97.
    v.set("S_TOTAL", AmountRounded(l.price * l.qty - v.number("S_DISCOUNT")));
    writeLine(dm, seqNo, v);
    return QString();
}

QString costDiscountAll(TdmStkMain &dm, double p, const Tables &tables)
{
    db::exec(dm.stk(),
             "UPDATE " + tables.lines +
                 " SET S_COSTDISC = ROUND((S_QTY * S_COST * CAST(? AS DOUBLE PRECISION)) / 100, 2) WHERE S_ID = ?",
             {p, dm.CurrentId});
    // This has to be a second statement: the expressions of an UPDATE see the row as it was
    // before, so in one statement the totals would still use the old S_COSTDISC.
    db::exec(dm.stk(), costTotalsSql(tables.lines) + " WHERE S_ID = ?", {dm.CurrentId});
    return QString();
}

// R, E (cost digits) and N (amount digits): the line's cost discount, or every line's.
Rule costItem(Digits digits, const Tables &tables = Ledger)
{
    return [=](TdmStkMain &dm, double p, int seqNo, bool all) {
        if (all)
            return costDiscountAll(dm, p, tables);
        bool found = false;
        const Line l = readLine(dm, seqNo, &found, tables);
        if (!found)
            return QString();
        LineValues v;
        v.set("S_COSTDISC", rounded(digits, l.cost * l.qty * p / 100));
        writeLine(dm, seqNo, v, tables);
        // Runs after writeLine because the SQL takes the new discount from the stored row, not
        // from v.
        db::exec(dm.stk(), costTotalsSql(tables.lines) + " WHERE S_ID = ? AND S_SEQNO = ?", {dm.CurrentId, seqNo});
        return QString();
    };
}

// The supplier return note's header sums from its lines.
void supplierReturnTotals(TdmStkMain &dm)
{
    db::exec(dm.stk(),
             "UPDATE AP_SRF H SET"
             " S_QTY = (SELECT COALESCE(SUM(S_QTY), 0) FROM AP_SRF_DETAIL D WHERE D.S_ID = H.S_ID),"
             " S_COSTDISC = (SELECT COALESCE(SUM(S_COSTDISC), 0) FROM AP_SRF_DETAIL D WHERE D.S_ID = H.S_ID),"
             " S_COSTTOTAL = (SELECT COALESCE(SUM(S_COSTTOTAL + COALESCE(S_GST_TAX_I, 0)), 0) FROM AP_SRF_DETAIL D"
             "   WHERE D.S_ID = H.S_ID),"
             " S_LOCALCOSTTOTAL = (SELECT COALESCE(SUM(S_LOCALCOSTTOTAL), 0) FROM AP_SRF_DETAIL D WHERE D.S_ID = H.S_ID)"
             " WHERE H.S_ID = ?",
             {dm.CurrentId});
    // Needs its own statement, since S_COSTNETTTL is derived from the S_COSTTOTAL that the update
    // above has just stored.
    db::exec(dm.stk(), "UPDATE AP_SRF SET S_COSTNETTTL = S_COSTTOTAL - COALESCE(S_COSTTTLDISC, 0) WHERE S_ID = ?",
             {dm.CurrentId});
}

QString purchaseItem(TdmStkMain &dm, double p, int seqNo, bool all)
{
    const LedgerHeader header = dm.Header(dm.CurrentId);
    if (header.status == "P")
        all = true;   // a posted order takes the item discount on every line
    if (all) {
        const bool headerCurrency =
            !db::scalar(dm.stk(), "SELECT S_CURRENCY FROM STK_MLEDGER WHERE S_ID = ?", {dm.CurrentId})
                 .toString()
                 .trimmed()
                 .isEmpty();
        // the lines converted through their rate: all of them under a header
        // currency, else those with a currency of their own
        const QString converted = headerCurrency ? QStringLiteral("S_ID = ?")
                                                 : QStringLiteral("S_ID = ? AND COALESCE(S_CURRENCY, '') <> ''");
        // Tested before the first write because S_FOREIGN is the divisor further down. A null rate
        // counts as 0, and a single such line among those to be converted refuses the discount for
        // the whole document.
        if (db::exists(dm.stk(),
                       "SELECT 1 FROM STK_SLEDGER WHERE " + converted + " AND COALESCE(S_FOREIGN, 0) = 0",
                       {dm.CurrentId}))
            return ZeroRateText;
        db::exec(dm.stk(),
                 "UPDATE STK_SLEDGER SET S_LOCALCOSTDISC = ROUND(S_QTY * S_LOCALCOST * CAST(? AS DOUBLE PRECISION) / 100, 2),"
                 " S_RECVUNIT = ROUND(CAST(? AS DOUBLE PRECISION) / 100, 2) WHERE " + converted,
                 {p, p, dm.CurrentId});
        // Reads the S_LOCALCOSTDISC stored by the previous statement. With quantity 10, local cost
        // 4, 5 percent, S_FOREIGN 2 and S_LOCAL 3, that discount is 2.00, the local total 38.00
        // and S_COSTDISC 2 / 2 * 3 = 3.00.
        db::exec(dm.stk(),
                 "UPDATE STK_SLEDGER SET S_LOCALCOSTTOTAL = ROUND(S_QTY * S_LOCALCOST - S_LOCALCOSTDISC, 2),"
                 " S_COSTDISC = ROUND(S_LOCALCOSTDISC / S_FOREIGN * S_LOCAL, 2) WHERE " + converted,
                 {dm.CurrentId});
        // Without a header currency the updates above passed over the lines that have none of
        // their own; these take the discount straight from S_COST, with no rate involved.
        if (!headerCurrency)
            db::exec(dm.stk(),
                     "UPDATE STK_SLEDGER SET S_COSTDISC = ROUND(S_QTY * S_COST * CAST(? AS DOUBLE PRECISION) / 100, 2)"
                     " WHERE S_ID = ? AND COALESCE(S_CURRENCY, '') = ''",
                     {p, dm.CurrentId});
        // Comes last, when both groups of lines have their new S_COSTDISC.
        db::exec(dm.stk(), CostTotalsSql + " WHERE S_ID = ?", {dm.CurrentId});
        return QString();
    }
    bool found = false;
    const Line l = readLine(dm, seqNo, &found);
    if (!found)
        return QString();
    LineValues v;
    if (!l.currency.trimmed().isEmpty()) {
        if (l.foreign == 0)
            return ZeroRateText;
        // The discount is worked out in the line's currency and then converted, and S_COST is
        // derived again from the local cost. S_COSTTOTAL reads both back from v, so they must be
        // set before it. For quantity 10, local cost 4, 5 percent, foreign 2 and local 3: d is 2,
        // the local total 38, S_COST 6, S_COSTDISC 3 and S_COSTTOTAL 57.
        const double d = CostRounded(l.qty * l.localCost * p / 100);
        v.set("S_LOCALCOSTDISC", d);
        v.set("S_LOCALCOSTTOTAL",
              RoundValue(CosRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, l.qty * l.localCost - d));
        v.set("S_COST", CostRounded(l.localCost / l.foreign * l.local));
        v.set("S_COSTDISC", CostRounded(d / l.foreign * l.local));
        v.set("S_COSTTOTAL", CostRounded(l.qty * v.number("S_COST") - v.number("S_COSTDISC")));
    } else {
        // Without a currency there is nothing to convert, so the local columns receive the same
        // figures as the cost columns.
        const double d = CostRounded(l.cost * l.qty * p / 100);
        v.set("S_COSTDISC", d);
        v.set("S_COSTTOTAL", CostRounded(l.qty * l.cost - d));
        v.set("S_LOCALCOST", l.cost);
        v.set("S_LOCALCOSTDISC", d);
        v.set("S_LOCALCOSTTOTAL", v.get("S_COSTTOTAL"));
    }
    v.set("S_RECVUNIT", CostRounded(p / 100));
    writeLine(dm, seqNo, v);
    return QString();
}

// The table fills these fields by position, so their order matters. A row that leaves out the
// later ones offers no "all lines" and refreshes the totals through LayerWrites.
struct Mode {
    Rule rule;
    bool offersAll = false;
    std::function<void(TdmStkMain &)> totals = [](TdmStkMain &dm) { LayerWrites::UpdateTotals(dm, dm.CurrentId); };
};

// Built once, on the first call, and shared afterwards. A new mode needs just a row here; the N
// rows name their own totals step because their figures live in the supplier return tables.
const std::map<QString, Mode> &modes()
{
    static const std::map<QString, Mode> table = [] {
        std::map<QString, Mode> t;
        for (const char *letter : {"Q", "S", "D"}) {
            t[QString(letter) + "-S"] = {subTotal("S_TOTALDISC", "S_TOTAL", Digits::Amount)};
            t[QString(letter) + "-I"] = {salesItem};
        }
        for (const char *letter : {"P", "R", "E"})
            t[QString(letter) + "-S"] = {subTotal("S_COSTTTLDISC", "S_COSTTOTAL", Digits::Cost)};
        t["R-I"] = {costItem(Digits::Cost), true};
        t["E-I"] = {costItem(Digits::Cost), true};
        t["P-I"] = {purchaseItem, true};
        t["N-S"] = {subTotal("S_COSTTTLDISC", "S_COSTTOTAL", Digits::Amount, SupplierReturn), false,
                    supplierReturnTotals};
        t["N-I"] = {costItem(Digits::Amount, SupplierReturn), true, supplierReturnTotals};
        return t;
    }();
    return table;
}

} // namespace

std::optional<double> ParsePercent(const QString &text)
{
    // Accepts unsigned digits with at most one point: "12.", ".5" and " 7 " pass, while "-5",
    // "1,5", "1e2" and an empty text do not.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    // a percentage of a line: beyond 100 the discount exceeds the line, and
    // no more decimals than the setup keeps of a rate
    return numbers::accepted(text, bounds::Percent());
}

QString InvalidPercentText(const QString &text)
{
    return "Invalid Percentage !\r\n" + text.trimmed() + " is not a number.";
}

bool ModeOffersApplyToAll(const QString &mode)
{
    const auto found = modes().find(mode);
    return found != modes().end() && found->second.offersAll;
}

QString ApplyDiscountPercent(TdmStkMain &dm, const QString &mode, double p, int currentSeqNo, bool applyToAll,
                             const QString &shownStatus)
{
    const auto found = modes().find(mode);
    // An unknown mode or no open document writes nothing and returns the same empty text as
    // success.
    if (found == modes().end() || dm.CurrentId.isEmpty())
        return QString();
    db::Transaction tx(dm.stk());
    // the document still has the status the window shows
    if (!shownStatus.isEmpty() && !dm.LinesMayChange(dm.CurrentId, shownStatus, true))
        return DocumentChangedText;
    // The request for all lines is dropped for a mode that does not offer it, though a rule may
    // still widen its own scope, as purchaseItem does.
    const QString refusal = found->second.rule(dm, p, currentSeqNo, applyToAll && found->second.offersAll);
    if (!refusal.isEmpty())
        return refusal;
    found->second.totals(dm);
    tx.commit();
    return QString();
}

} // namespace documents
