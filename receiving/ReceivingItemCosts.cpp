/*
 * Carries the cost of a received line onto its item, the item's supplier rows and its price levels
 * while a receiving is posted. RegisterReceivingItemCosts hands the posting one step for the
 * line's own item and one for a package component. Each step reads the item row, lets figure
 * functions that touch no database work out the new costs, gathers changed columns in an
 * ItemChange and passes both to saveItem. That writes the item, the cost memo and the W1 price,
 * and then the margins, which are figured from the rows just written. Settings, item rows and
 * supplier keys read once for the posting are shared by its lines through ItemCostPostingReads.
 */
#include "ReceivingItemCosts.h"
#include "platform/numbers/Numbers.h"

#include "documents/DocumentPosting.h"
#include "platform/db/SharedRows.h"
#include "platform/db/WriteConflicts.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLog.h"

#include <cmath>
#include <utility>
#include <vector>

namespace receiving {

// Goes both into the item's M_UNITCOST_FROM and into the memo line of a unit cost change.
const QString StockReceivingSource = QStringLiteral("Stock Receiving");
// Closes the memo line of a local cost change; W1CostMarker closes that of a W1 cost, so two lines
// with the same reference can be told apart.
const QString LocalCostMarker = QStringLiteral("WC..");
const QString W1CostMarker = QStringLiteral("UCW1");
const QString W1Level = QStringLiteral("W1");

// Copies the switches once, so the figure functions depend on plain values. The local-cost flag
// taken here is provisional: ItemCostSettingsOf replaces it with the store's own flag when the
// system database is at hand.
ItemCostSettings ItemCostSettings::From(const ReceivingSettings &settings)
{
    ItemCostSettings s;
    s.replaceUnitCostRecv = settings.is("REPLACE_UNIT_COST_RECV");
    s.replaceUnitCost = settings.is("REPLACE_UNIT_COST");
    s.replaceOrderCostRecv = settings.is("REPLACE_ORDER_COST_RECV");
    s.replaceSupplierOrderCostRecv = settings.is("REPLACE_SUPPLIER_ORDER_COST_RECV");
    s.byTotalOverQty = settings.is("UPDATE_COST_BY_TOTAL_DEVIDE_QTY");
    s.freeInDivision = settings.is("UPDATE_COST_BY_TOTAL_DEVIDE_FOC");
    s.updateDefaultSupplier = settings.is("UPDATE_DEFAULT_SUPPLIER");
    s.showExpired = settings.showExpired;
    s.profitInclTax = settings.is("ITEM_PROFIT_INCL_TAX");
    s.storeLocalCost = settings.storeLocalCost;
    s.rounding = settings.rounding;
    s.rateDigits = settings.digits.rate;
    s.costPicture = COS_PICTURE;
    return s;
}

// ---- figures ---------------------------------------------------------------------

namespace {
// Costs are kept to four decimals: binary noise below that is no difference.
bool sameCost(double a, double b)
{
    // Both sides are compared as whole ten-thousandths: 1.23446 and 1.23454 both become 12345 and
    // count as equal, while 1.2345 and 1.2346 differ.
    return std::llround(a * 10000.0) == std::llround(b * 10000.0);
}
} // namespace

// Throws CostDivisionError instead of letting an infinite cost reach the item row. The item code
// serves the message alone.
double DividedCost(double x, double by, const QString &plucode)
{
    if (by == 0)
        throw CostDivisionError(QStringLiteral("Division by zero !\r\nThe cost of item %1 is divided by a quantity of 0.")
                                    .arg(plucode.trimmed()));
    return x / by;
}

// Chooses the divisor and the discount by the two switches. With quantity 10, cost 5, discount 5
// and 2 free: both switches give 45 / 12 = 3.75, total over quantity alone 45 / 10 = 4.5, free
// goods alone 50 / 12 (the discount is left out), and neither gives the base.
double UnitCostByTotal(const ReceivedLine &line, bool byTotalOverQty, bool freeInDivision, double base,
                       const Rounding &r, const QString &plucode)
{
    const double x = line.qty * line.cost;
    // A line of no value keeps the base before any division is tried, so a quantity or cost of 0
    // does not raise the division error here.
    if (x == 0)
        return base;
    if (byTotalOverQty && freeInDivision)
        return r.cost(DividedCost(x - line.costDisc, line.qty + line.foc, plucode));
    if (byTotalOverQty)
        return line.qty != 0 ? r.cost((x - line.costDisc) / line.qty) : base;
    if (freeInDivision)
        return r.cost(DividedCost(x, line.qty + line.foc, plucode));
    return base;
}

// Starts from the item's present costs and changes just the fields the receipt replaces, so a
// caller can compare the result with the item column by column.
ReplacedCosts ReceiptCosts(const ReceivedLine &line, const ItemCostFields &item, const ItemCostSettings &s,
                           const QString &plucode)
{
    ReplacedCosts out;
    out.fields = item;
    // A line without value leaves the costs alone unless replaceUnitCost is set, and so does a
    // cost equal to the item's to four decimals. The result is then not marked as replaced, which
    // keeps ItemSaveRules from recording a cost change.
    if ((line.costTotal == 0 && !s.replaceUnitCost) || sameCost(line.cost, item.unitCost))
        return out;
    const Rounding &r = s.rounding;
    out.replaced = true;
    // Without local costs the unit cost itself is replaced, with the line's rounded cost as the
    // base, and the former cost travels along for M_UNITCOST_OLD.
    if (!s.storeLocalCost) {
        out.unitCostOld = item.unitCost;
        out.fields.unitCost =
            UnitCostByTotal(line, s.byTotalOverQty, s.freeInDivision, r.cost(line.cost), r, plucode);
        return out;
    }
    // With local costs the unit cost follows the W1 cost alone; 0 means none was given and the
    // unit cost stays.
    if (line.w1Cost != 0)
        out.fields.unitCost = r.cost(line.w1Cost);
    // The base of the local cost is the line total over the quantity: 110 for 10 pieces gives 11.
    // It is worked out before the switches are looked at, so a quantity of 0 throws here even if
    // the base would not be used.
    const double local = r.cost(DividedCost(line.costTotal, line.qty, plucode));
    out.fields.localCost = UnitCostByTotal(line, s.byTotalOverQty, s.freeInDivision, local, r, plucode);
    return out;
}

// Components are costed just when total over quantity is on and the line is marked with the cost
// effect "T"; a line total of 0 also needs replaceUnitCost, as in ReceiptCosts.
bool ComponentCostsApply(const ReceivedLine &line, const ItemCostSettings &s)
{
    return s.byTotalOverQty && s.replaceUnitCostRecv && line.costEffect.trimmed() == "T" &&
           (line.costTotal != 0 || s.replaceUnitCost);
}

// Spreads the line total over the single units in its packages: 5 packages of 12 units for 120
// give 120 / 60 = 2 a unit. No units per package, or no quantity, throws.
double ComponentUnitCost(const ReceivedLine &line, double unitsPerPackage, const Rounding &r,
                         const QString &plucode)
{
    return r.cost(DividedCost(line.costTotal, line.qty * unitsPerPackage, plucode));
}

// Unlike ReceiptCosts, the result is marked as replaced even when the cost is the same, so the
// component's user and cost date are stamped at each receipt. Whether a memo line follows is still
// decided by ItemSaveRules from the costs as displayed.
ReplacedCosts ComponentReceiptCosts(const ReceivedLine &line, double unitsPerPackage, const ItemCostFields &item,
                                    const ItemCostSettings &s, const QString &plucode)
{
    ReplacedCosts out;
    out.fields = item;
    out.replaced = true;
    const double u = ComponentUnitCost(line, unitsPerPackage, s.rounding, plucode);
    // One of the two costs is changed, by the store's mode. A cost equal to four decimals keeps
    // its stored figure, so setCosts finds no difference to write.
    if (!s.storeLocalCost) {
        if (!sameCost(item.unitCost, u)) {
            out.unitCostOld = item.unitCost;
            out.fields.unitCost = u;
        }
    } else if (!sameCost(item.localCost, u)) {
        out.fields.localCost = u;
    }
    return out;
}

// An item whose cost was never filled in counts as having cost 0, which lets the memo show a first
// cost as a change from 0.
double CapturedCost(const QVariant &value, const Rounding &r)
{
    if (value.isNull())
        return 0;
    return Amount4::FromValue(r.cost(value.toDouble())).value();
}

// ---- the cost memo -----------------------------------------------------------------

QString DottedReference(const QString &refNo)
{
    // Reference 12345 becomes R12345 followed by 14 dots, 20 characters in all.
    return PadR("R" + refNo, 20, QLatin1Char('.'));
}

QString SourceMemoLine(const QDateTime &when, const QString &user, double oldCost, double newCost,
                       const QString &source)
{
    return stocklog::CostLogLine(when, user, oldCost, newCost, source);
}

QString ReferenceMemoLine(const QDateTime &when, const QString &user, double oldCost, double newCost,
                          const QString &refNo, const QString &marker)
{
    // the From column holds exactly the 20 characters of the reference
    return stocklog::CostLogLine(when, user, oldCost, newCost, DottedReference(refNo)) + marker;
}

// Decides what a save records without writing it; saveItem carries the outcome out. The caller
// must have filled in the old costs as they stood before the save.
ItemSaveOutcome ItemSaveRules(const ItemSave &s)
{
    ItemSaveOutcome o;
    // a save that changes no cost (expiry, order cost, default supplier, a
    // free line) records no cost change
    if (!s.costsReplaced)
        return o;
    // Costs are compared as the picture displays them, so no memo line shows the same figure
    // twice. With a picture of two decimals, 1.001 and 1.004 would both read 1.00 and record
    // nothing.
    const auto shown = [&s](double v) { return db::formatFloat(s.costPicture, v); };
    if (!s.localStore) {
        if (shown(s.oldUnitCost) == shown(s.newUnitCost))
            return o;
        o.stamped = true;
        o.unitCostOld = s.oldUnitCost;
        o.memoLines << SourceMemoLine(s.when, s.user, s.oldUnitCost, s.newUnitCost, StockReceivingSource);
        return o;
    }
    // In a local-cost store the old cost that is stamped is the local one. This check and the W1
    // check below are independent, so one save can add two memo lines, one, or none.
    if (shown(s.oldLocalCost) != shown(s.shownLocalCost)) {
        o.stamped = true;
        o.unitCostOld = s.oldLocalCost;
        o.memoLines << ReferenceMemoLine(s.when, s.user, s.oldLocalCost, s.shownLocalCost, s.refNo, LocalCostMarker);
    }
    // The W1 cost is compared with the unit cost, not the local cost. When both read the same, the
    // W1 price is left as it is too.
    if (s.w1Cost == 0 || shown(s.oldUnitCost) == shown(s.w1Cost))
        return o;
    o.memoLines << ReferenceMemoLine(s.when, s.user, s.oldUnitCost, s.w1Cost, s.refNo, W1CostMarker);
    // Rounded to four decimals here and not by the installation's rounding: 2.34567 becomes
    // 2.3457.
    o.w1Price = std::round(s.w1Cost * 10000.0) / 10000.0;
    return o;
}

// ---- price rows --------------------------------------------------------------------

double NetPrice(double price, const std::optional<double> &rate)
{
    // Without a rate the price is taken as net already. With 10 % a price of 110 gives 110 / 1.1 =
    // 100.
    if (!rate)
        return price;
    const double factor = *rate / 100 + 1;
    if (factor == 0)
        throw CostDivisionError(QStringLiteral("Division by zero !\r\nAn output tax rate of -100 % leaves no net price."));
    return price / factor;
}

// Gives a rate just when the item is taxed, its output code is active, the TAX1 calculation is not
// 2 and profit is not figured with tax included. In the other cases NetPrice gets no rate and
// leaves the price whole.
std::optional<double> ProfitTaxRate(bool itemTaxed, const std::optional<double> &outputCodeRate,
                                    int tax1Calculation, bool profitInclTax)
{
    if (itemTaxed && outputCodeRate && tax1Calculation != 2 && !profitInclTax)
        return outputCodeRate;
    return std::nullopt;
}

// Example: price 110 with 10 % tax, row quantity 2 and unit cost 40 give net 100 and cost 80, so
// the profit is 20, the mark-up 20 / 80 = 25 % and the mark-down 20 / 100 = 20 %. A level costed
// on local cost uses that cost as the basis instead.
PriceRowFigures PriceRowMargins(double price, double rowQty, bool localCostLevel, double unitCost, double localCost,
                                const std::optional<double> &taxRate, const Rounding &r, int rateDigits,
                                const QString &plucode)
{
    // The row's cost is rounded with a fixed method and even when rounding is switched off; the
    // percentages below follow the installation's settings.
    const auto rowCost = [&](double each) { return RoundValue(r.costDigits, 0, true, rowQty * each); };
    const auto rate = [&](double v) { return RoundValue(rateDigits, r.method, r.enabled, v); };
    // "Total Cost" of the row always follows the unit cost
    const double cost = rowCost(unitCost);
    const double basis = localCostLevel ? rowCost(localCost) : cost;
    const double net = NetPrice(price, taxRate);
    PriceRowFigures f;
    f.profit = r.cost(net - basis);
    // With no unit cost there is a profit but no percentages, and this holds for a local-cost
    // level as well.
    if (cost == 0)
        return f;
    // Just a local-cost level can get here with a basis of 0, since for the others the basis is
    // the cost tested above.
    if (basis == 0)
        throw CostDivisionError(
            QStringLiteral("Division by zero !\r\nItem %1 has a price level costed on a local cost of 0.").arg(plucode.trimmed()));
    f.markUp = rate(f.profit / basis * 100);
    // A price of 0 has a net of 0, which cannot be divided by.
    f.markDown = price != 0 ? rate(f.profit / net * 100) : 0;
    return f;
}

// ---- the posting steps ------------------------------------------------------------

namespace {

// The item master row as the steps read it.
struct ItemRow {
    QString plucode;
    // Kept as read, so that an empty column can still be told from a cost of 0.
    QVariant unitCost, localCost;
    bool taxed = false;
    std::optional<double> outputCodeRate;   // empty: the output code is no active output tax code
    int tax1Calculation = 0;
    QVariant csRow, csCol;
};

// The item row's columns as the steps read them, S the item.
const QString ItemSelect = QStringLiteral(
    "SELECT S.M_PLUCODE, S.M_UNITCOST, S.M_LOCALCOST, S.M_TAX1, S.M_CS_ROW, S.M_CS_COL,"
    " (SELECT FIRST 1 COALESCE(T.M_RATE, 0) FROM MAS_TAX T WHERE T.M_TAX_SYMBOL = S.M_GST_CODE_OUTPUT"
    "  AND T.M_TAX_SYSTEM = '1' AND T.M_TAX_TRANSACTION = 'O' AND T.M_ACTIVE = 'T'),"
    " (SELECT FIRST 1 X.M_CALCULATION FROM MAS_TAX X WHERE X.M_CODE = 'TAX1'), S.M_PLULINKID"
    " FROM MAS_STOCK S");

// Reads by position and so must change together with ItemSelect. Column 8, the item key, is not
// taken here but is used by ReadItemCostPostingReads to file the rows.
ItemRow itemOf(const db::Row &r)
{
    ItemRow item;
    item.plucode = r.at(0).toString();
    item.unitCost = r.at(1);
    item.localCost = r.at(2);
    item.taxed = r.at(3).toString().trimmed() == "T";
    item.csRow = r.at(4);
    item.csCol = r.at(5);
    // Null means that no active output code was found; a code found without a rate arrives as 0
    // and does count as a rate.
    if (!r.at(6).isNull())
        item.outputCodeRate = r.at(6).toDouble();
    item.tax1Calculation = int(numbers::readWhole(r.at(7).toString(), nullptr, 0, 9));
    return item;
}

std::optional<ItemRow> readItem(db::Database app, const QString &plulinkid)
{
    const std::vector<db::Row> rows = db::rows(app, ItemSelect + " WHERE S.M_PLULINKID = ?", {plulinkid});
    if (rows.empty())
        return std::nullopt;
    return itemOf(rows.front());
}

// The line's item as the posting read it before its first line, once; read
// again when a line of it comes again (an earlier line may have saved it),
// and outside a posting.
std::optional<ItemRow> lineItem(const documents::PostingContext &context, const QString &plulinkid)
{
    ItemCostPostingReads *reads = PostingReadsOf(context);
    // The removal is both the test and the mark: it succeeds for the first line of an item and
    // fails for the next, which therefore reads the row afresh.
    if (!reads || !reads->itemsAsked.remove(plulinkid))
        return readItem(context.app, plulinkid);
    const auto it = reads->items.find(plulinkid);
    // The item was asked for and not found, so there is no such item and no second query is
    // needed.
    if (it == reads->items.end())
        return std::nullopt;
    // Converted before the erase, which destroys the row the iterator points to.
    const ItemRow item = itemOf(it->second);
    reads->items.erase(it);
    return item;
}

// The columns a save of the item row writes (names from this file only).
class ItemChange {
public:
    // Setting a column again replaces its value, because an UPDATE may not name a column twice.
    // M_UNITCOST_OLD relies on this: setCosts may set it and saveItem may then set it again. The
    // name is compared as text, not by address.
    void set(const char *column, const QVariant &value)
    {
        for (auto &[name, old] : m_values)
            if (qstrcmp(name, column) == 0) {
                old = value;
                return;
            }
        m_values.emplace_back(column, value);
    }
    bool empty() const { return m_values.empty(); }
    // Needs at least one column, or the statement would have an empty SET. saveItem sees to that
    // by setting M_UPDATE first.
    void write(db::Database app, const QString &plulinkid) const
    {
        QStringList sets;
        QVariantList values;
        for (const auto &[name, value] : m_values) {
            sets << QString::fromLatin1(name) + " = ?";
            values << value;
        }
        // The key is bound last because its placeholder stands after those of the columns.
        values << plulinkid;
        db::exec(app, "UPDATE MAS_STOCK SET " + sets.join(", ") + " WHERE M_PLULINKID = ?", values);
    }

private:
    // The names are held as bare pointers, so they must be string literals or outlive the change.
    std::vector<std::pair<const char *, QVariant>> m_values;
};

// Works from the costs as they are after the save and from the prices now in the table. The left
// join keeps rows whose level is unknown; these are costed on the unit cost.
void refigurePriceRows(db::Database app, const QString &plulinkid, const ItemRow &item, double unitCost,
                       double localCost, const ItemCostSettings &s)
{
    const std::optional<double> taxRate =
        ProfitTaxRate(item.taxed, item.outputCodeRate, item.tax1Calculation, s.profitInclTax);
    const std::vector<db::Row> rows =
        db::rows(app,
                 "SELECT P.M_LEVEL, P.M_QTY, P.M_OFQTY, P.M_PRICE, P.M_PROFIT, P.M_MARKUP, P.M_MARKDOWN, L.M_COSTTYPE"
                 " FROM MAS_STOCK_PRICE P LEFT JOIN MAS_PRICELEVEL L ON L.M_CODE = P.M_LEVEL"
                 " WHERE P.M_PLULINKID = ?",
                 {plulinkid});
    for (const db::Row &r : rows) {
        // The comparison below is exact, and an empty stored figure counts as different, so such a
        // row is written even when its new figures are 0.
        const PriceRowFigures f =
            PriceRowMargins(r.at(3).toDouble(), r.at(1).toDouble(), r.at(7).toString().trimmed() == "W", unitCost,
                            localCost, taxRate, s.rounding, s.rateDigits, item.plucode);
        // rows whose figures stand are left unwritten
        if (!r.at(4).isNull() && !r.at(5).isNull() && !r.at(6).isNull() &&
            f == PriceRowFigures{r.at(4).toDouble(), r.at(5).toDouble(), r.at(6).toDouble()})
            continue;
        // Level and both quantities are needed to address one row, as the item key alone covers
        // the whole price list.
        db::exec(app,
                 "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?"
                 " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                 {f.profit, f.markUp, f.markDown, plulinkid, r.at(0), r.at(1), r.at(2)});
    }
}

// Saves the item row with the receiving's save rules: the update stamp, the
// cost memo, the W1 price, then the price rows' margins.
void saveItem(documents::PostingContext &context, const QString &plulinkid, const ItemRow &item,
              const ReplacedCosts &costs, ItemChange &change, ItemSave rules, const ItemCostSettings &s)
{
    // The flags and costs are filled in here from the settings and the item as read. The caller
    // brings the rest: the local cost to show, the W1 cost, the reference, the time and the user.
    rules.localStore = s.storeLocalCost;
    rules.costsReplaced = costs.replaced;
    rules.oldUnitCost = CapturedCost(item.unitCost, s.rounding);
    rules.oldLocalCost = CapturedCost(item.localCost, s.rounding);
    rules.newUnitCost = costs.fields.unitCost;
    rules.costPicture = s.costPicture;
    const ItemSaveOutcome outcome = ItemSaveRules(rules);
    change.set("M_UPDATE", rules.when);
    if (costs.replaced) {
        change.set("M_USER", rules.user);
        change.set("M_UPDATE_COST", rules.when);
        change.set("M_UNITCOST_FROM", StockReceivingSource);
    }
    // Takes precedence over an old cost put there by setCosts, so the column agrees with the old
    // cost in the memo line.
    if (outcome.stamped)
        change.set("M_UNITCOST_OLD", outcome.unitCostOld);
    change.write(context.app, plulinkid);
    // A posting without the history database can go on while no memo line is due; otherwise it is
    // stopped, so that a cost change is not left without its memo.
    if (!outcome.memoLines.isEmpty() && !context.his.isValid())
        throw std::runtime_error("The item's cost memo needs the history database in the posting.");
    for (const QString &line : outcome.memoLines)
        stocklog::AppendLogLineWithin(context.his, plulinkid, stocklog::Memo::Cost, line);
    // Must come before the margins are refigured, since these read the W1 row's price back from
    // the table.
    if (outcome.w1Price)
        db::exec(context.app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = ? WHERE M_LEVEL = ? AND M_PLUCODE = ?",
                 {*outcome.w1Price, W1Level, item.plucode});
    refigurePriceRows(context.app, plulinkid, item, costs.fields.unitCost, costs.fields.localCost, s);
}

ItemCostFields fieldsOf(const ItemRow &item)
{
    return {item.unitCost.toDouble(), item.localCost.toDouble()};
}

// An exact comparison is enough: a cost that was not replaced is still the very figure copied from
// the item, so its column stays out of the UPDATE.
void setCosts(ItemChange &change, const ReplacedCosts &costs, const ItemCostFields &before)
{
    if (!costs.replaced)
        return;
    if (costs.fields.unitCost != before.unitCost)
        change.set("M_UNITCOST", costs.fields.unitCost);
    if (costs.fields.localCost != before.localCost)
        change.set("M_LOCALCOST", costs.fields.localCost);
    if (costs.unitCostOld)
        change.set("M_UNITCOST_OLD", *costs.unitCostOld);
}

// Runs of one write of a supplier row that met another store's committed change.
constexpr int ChangedRowAttempts = 5;

// The item's supplier row and the last receipt of the item from the supplier.
void supplierRows(documents::PostingContext &context, const ReceivedLine &line, const QString &supplier,
                  const std::optional<ItemRow> &item, const ItemCostSettings &s)
{
    const Rounding &r = s.rounding;
    const double cost = r.cost(line.cost);
    // the order cost and the last receipt are the latest receiving's: another
    // store's receiving of the item from the supplier that commits while this
    // one waits for the row is written over, not a reason to roll back
    int updated = 0;
    // The number of rows updated also tells whether the supplier row exists, which saves a
    // separate query.
    if (s.replaceSupplierOrderCostRecv)
        db::againOverCommittedChange(ChangedRowAttempts, [&] {
            updated = db::exec(context.app,
                               "UPDATE MAS_STOCK_SUPP SET M_ORDERCOST = ? WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                               {cost, line.plulinkid, supplier});
        });
    // the posting's read of the supplier's rows stands for a read of this one
    ItemCostPostingReads *reads = PostingReadsOf(context);
    // The rows read ahead belong to one supplier. A line of another supplier has to ask the
    // database.
    if (reads && reads->supplier != supplier)
        reads = nullptr;
    const bool known = s.replaceSupplierOrderCostRecv ? updated > 0
                       : reads ? reads->supplierItems.contains(line.plulinkid)
                               : db::exists(context.app,
                                            "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                                            {line.plulinkid, supplier});
    // A new row is made even when order costs are not to be replaced, and takes this receipt's
    // cost as its first order cost. An item that was not found gives the size grid 0 and 0.
    if (!known) {
        const QDateTime never(QDate(2050, 1, 1), QTime(0, 0)), always(QDate(1980, 1, 1), QTime(0, 0));
        // another store's receiving of the item may make the row first: then
        // it is there, and this one's order cost goes onto it when it should
        if (!db::insertUnlessPresent(context.app,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_CS_ROW, M_CS_COL,"
                 " M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_COUNTRY, M_CURRENCY)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?, ?, '', '')",
                 {line.plulinkid, line.plucode, line.linkcode, supplier, item ? item->csRow : QVariant(0),
                  item ? item->csCol : QVariant(0), cost, never, always, always}) &&
            s.replaceSupplierOrderCostRecv)
            db::againOverCommittedChange(ChangedRowAttempts, [&] {
                db::exec(context.app,
                         "UPDATE MAS_STOCK_SUPP SET M_ORDERCOST = ? WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                         {cost, line.plulinkid, supplier});
            });
        // Remembered so that a later line with the same item does not try to insert the row again.
        if (reads)
            reads->supplierItems.insert(line.plulinkid);
    }
    // Matched on item and supplier, so a later receipt overwrites the earlier one and no history
    // builds up here.
    const QString lastReceipt =
        "UPDATE OR INSERT INTO STK_STOCK_SUPP (S_PLULINKID, S_SUPPLIER, S_PLUCODE, S_LINKCODE, S_LPDATE, S_LPCOST,"
        " S_STORE, S_QTY, S_REFNO, S_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (S_PLULINKID, S_SUPPLIER)";
    const QVariantList receipt{line.plulinkid, supplier, line.plucode, line.linkcode, QDateTime(line.date, QTime(0, 0)),
                               cost, line.store.trimmed(), r.qty(line.qty), line.refNo, QDateTime::currentDateTime()};
    // the statement inserts what it does not see: another store's receiving
    // may have inserted the row meanwhile, and then this receipt is written over it
    db::againOverCommittedChange(ChangedRowAttempts, [&] {
        if (!db::insertUnlessPresent(context.stk, lastReceipt, receipt))
            db::exec(context.stk, lastReceipt, receipt);
    });
}

} // namespace

// Settings already read for the posting win, which spares each line the store query below.
// Otherwise they come from the registered receiving hooks or, failing these, from the program.
ItemCostSettings ItemCostSettingsOf(const documents::PostingContext &context)
{
    if (const ItemCostPostingReads *reads = PostingReadsOf(context); reads && reads->settings)
        return *reads->settings;
    const documents::RegisteredKind *kind = documents::FindKind("R");
    const std::shared_ptr<ReceivingHooks> hooks =
        kind ? std::dynamic_pointer_cast<ReceivingHooks>(kind->hooks) : nullptr;
    // hooks no window has given the installation's switches read them afresh
    ItemCostSettings s = ItemCostSettings::From(hooks && !hooks->settings.setup.isEmpty()
                                                    ? hooks->settings
                                                    : ReceivingSettings::FromProgram());
    // The flag of the header's store replaces the one in the settings. A store that is not found
    // yields an empty text and so counts as having no local costs.
    if (context.sys.isValid())
        s.storeLocalCost = db::scalar(context.sys, "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?",
                                      {context.header.storeFrom.trimmed()})
                               .toString()
                               .trimmed() == "T";
    return s;
}

// Meant to be read before the first line, since lineItem and supplierRows take its contents as the
// state before the posting's own writes.
ItemCostPostingReads ReadItemCostPostingReads(const documents::PostingContext &context, const QString &supplier,
                                              const QStringList &items)
{
    ItemCostPostingReads reads;
    reads.settings = ItemCostSettingsOf(context);
    reads.supplier = supplier.trimmed();
    // items the step saves are read by their line, just before the figures
    // written back are worked out from them; the others (read for their
    // supplier row's size grid only) are read here
    const ItemCostSettings &s = *reads.settings;
    // The opposite of the condition under which ItemAndSupplierCosts saves the item; the two must
    // change together. When items will be saved, itemsAsked stays empty and lineItem reads each
    // row itself.
    if (!s.replaceUnitCostRecv && !(s.updateDefaultSupplier && !reads.supplier.isEmpty())) {
        for (const db::Row &r : documents::RowsForKeys(context.app, ItemSelect, "S.M_PLULINKID", items))
            reads.items[r.at(8).toString()] = r;
        // Holds the keys that were not found too, so lineItem can tell a missing item from one
        // never asked for.
        reads.itemsAsked = QSet<QString>(items.begin(), items.end());
    }
    if (reads.supplier.isEmpty())
        return reads;
    // the supplier's rows of the items, each looked up by its whole key (with
    // the supplier outside the list the engine reads all the supplier's rows)
    for (const db::Row &r : documents::RowsForKeyPairs(context.app, "SELECT M_PLULINKID FROM MAS_STOCK_SUPP",
                                                       "M_SUPPLIER", reads.supplier, "M_PLULINKID", items))
        reads.supplierItems.insert(r.at(0).toString());
    return reads;
}

void ItemAndSupplierCosts(documents::PostingContext &context, const ReceivedLine &line)
{
    ItemAndSupplierCosts(context, line, ItemCostSettingsOf(context));
}

// The supplier rows are written even when the item is not found, and before the item is saved.
// Without a supplier on the line they are skipped.
void ItemAndSupplierCosts(documents::PostingContext &context, const ReceivedLine &line, const ItemCostSettings &s)
{
    const std::optional<ItemRow> item = lineItem(context, line.plulinkid);
    const QString supplier = line.supplier.trimmed();
    ItemChange change;
    ReplacedCosts costs;
    if (item) {
        // Set even when the costs step is off: a save for the default supplier alone still
        // refigures the margins and needs the present costs.
        costs.fields = fieldsOf(*item);
        if (s.replaceUnitCostRecv) {
            costs = ReceiptCosts(line, fieldsOf(*item), s, item->plucode);
            setCosts(change, costs, fieldsOf(*item));
            // a typed expiry date only; the column cannot be emptied into the item
            if (s.showExpired && line.expired.isValid())
                change.set("M_EXPIRE", QDateTime(line.expired, QTime(0, 0)));
            // The order cost takes the resulting unit cost, also where the receipt left that cost
            // unchanged or the store keeps local costs.
            if (s.replaceOrderCostRecv)
                change.set("M_ORDERCOST", s.rounding.cost(costs.fields.unitCost));
        }
        if (!supplier.isEmpty() && s.updateDefaultSupplier)
            change.set("M_DEFAULT_SUPPLIER", supplier);
    }
    if (!supplier.isEmpty())
        supplierRows(context, line, supplier, item, s);
    // the item is saved when the costs step ran, or for its default supplier
    if (item && (s.replaceUnitCostRecv || !change.empty())) {
        ItemSave rules;
        // The memo compares and shows the line's cost as entered, whereas a component passes the
        // local cost worked out for it.
        rules.shownLocalCost = line.cost;
        rules.w1Cost = line.w1Cost;
        rules.refNo = line.refNo;
        rules.when = QDateTime::currentDateTime();
        rules.user = context.user;
        saveItem(context, line.plulinkid, *item, costs, change, rules, s);
    }
}

void ComponentItemCosts(documents::PostingContext &context, const ReceivedLine &line,
                        const PackageComponent &component)
{
    ComponentItemCosts(context, line, component, ItemCostSettingsOf(context));
}

// Follows the same path as the line's own item but touches no supplier rows, expiry date or
// default supplier. An unknown component is passed over.
void ComponentItemCosts(documents::PostingContext &context, const ReceivedLine &line,
                        const PackageComponent &component, const ItemCostSettings &s)
{
    if (!ComponentCostsApply(line, s))
        return;
    // Read afresh each time, because an earlier line or component of the same posting may already
    // have changed this item.
    const std::optional<ItemRow> item = readItem(context.app, component.plulinkid);
    if (!item)
        return;
    const ReplacedCosts costs =
        ComponentReceiptCosts(line, component.unitsPerPackage, fieldsOf(*item), s, item->plucode);
    ItemChange change;
    setCosts(change, costs, fieldsOf(*item));
    if (s.replaceOrderCostRecv)
        change.set("M_ORDERCOST", s.rounding.cost(costs.fields.unitCost));
    ItemSave rules;
    rules.shownLocalCost = costs.fields.localCost;
    rules.refNo = line.refNo;
    rules.when = QDateTime::currentDateTime();
    rules.user = context.user;
    saveItem(context, component.plulinkid, *item, costs, change, rules, s);
}

// Has to run before a receiving is posted, as the posting finds these steps through
// RegisteredPostingSteps. Both steps use the overloads that look up the settings from the context.
void RegisterReceivingItemCosts()
{
    PostingSteps &steps = RegisteredPostingSteps();
    steps.itemAndSupplierCosts = [](documents::PostingContext &context, const ReceivedLine &line) {
        ItemAndSupplierCosts(context, line);
    };
    steps.componentItemCosts = [](documents::PostingContext &context, const ReceivedLine &line,
                                  const PackageComponent &component) { ComponentItemCosts(context, line, component); };
    // they write the item master, its prices and supplier rows, and the
    // history; no balance row
    steps.costStepsReadBalances = false;
}

} // namespace receiving
