/*
 * Fills purchase orders from a supplier's stock levels and rewrites quantities, closing states and
 * dates of orders already posted. The generator loads its rows with ReadGeneratorInputs, decides
 * on them in PlanOrder without touching a database, and GeneratePurchaseOrder hands the result to
 * the data module. Adjustments start from an OrderLine read by ReadOrderLines: the close and undo
 * commands edit a copy and pass both to SaveAdjustedLine. Line changes hold the posted header
 * first, then compare the stored line with that snapshot, and only then write figures, so this
 * order of calls must stay. Header totals and commitment move in the same transaction.
 */
#include "PurchaseToolsData.h"

#include "PurchaseHooks.h"
#include "dm_Purchase.h"

#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QTime>
#include <cmath>
#include <stdexcept>

namespace purchasing {

namespace {

// Keeps NULL apart from a stored 0, which GeneratorCost needs: a special cost of 0 inside its
// period is used, while a NULL one falls through to the next cost.
std::optional<double> valueOrEmpty(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// NULL becomes an invalid QDateTime. Callers test isValid(), so a period with a missing end counts
// as no period rather than an open one.
QDateTime dateOrEmpty(const QVariant &v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// The pointer form of dynamic_cast gives null for other exception types instead of throwing, so
// they fall back to what(), read as UTF-8.
QString errorText(const std::exception &e)
{
    const auto *db = dynamic_cast<const db::DbError *>(&e);
    return db ? db->text() : QString::fromUtf8(e.what());
}

} // namespace

// ---- the order generator ---------------------------------------------------------------

const QString SufficientStockText =
    QStringLiteral("Sufficient Stock Level !\r\nNot required to issue Purchase Order.");

QString ReorderModeText(ReorderMode mode)
{
    return mode == ReorderMode::Reorder ? QStringLiteral("Stock Reorder Level") : QStringLiteral("Stock Alert Level");
}

// Loads everything PlanOrder needs, keyed by M_PLULINKID. Items and prices are limited to the
// supplier's links, balances to the store alone. A link whose item the filter drops stays in links
// but has no entry in items, and PlanOrder passes over it.
GeneratorInputs ReadGeneratorInputs(db::Database app, db::Database stk, const QString &supplier,
                                    const QString &store, const QString &priceLevel)
{
    GeneratorInputs in;
    for (const db::Row &r : db::rows(app,
                                     "SELECT M_PLULINKID, M_ORDERCOST, M_SPCORDERCOST, M_DATEFROM, M_DATETO,"
                                     " M_ORDERCOST2, M_COSTDATE2 FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = ?",
                                     {supplier})) {
        GeneratorLink l;
        l.plulinkid = r.at(0).toString();
        l.orderCost = valueOrEmpty(r.at(1));
        l.specialCost = valueOrEmpty(r.at(2));
        l.specialFrom = dateOrEmpty(r.at(3));
        l.specialTo = dateOrEmpty(r.at(4));
        l.secondCost = valueOrEmpty(r.at(5));
        l.secondFrom = dateOrEmpty(r.at(6));
        in.links.push_back(l);
    }
    // countable items only: no colour-size masters, non-inventory items or packages
    for (const db::Row &r : db::rows(
             app,
             "SELECT S.M_PLULINKID, S.M_PLUCODE, S.M_LINKCODE, S.M_DESC, S.M_ORDERCOST, S.M_ORDQTY, S.M_MINLEVEL,"
             " S.M_MAXLEVEL, S.M_NORMLEVEL, S.M_ACTIVE FROM MAS_STOCK S"
             " WHERE S.M_PLULINKID IN (SELECT L.M_PLULINKID FROM MAS_STOCK_SUPP L WHERE L.M_SUPPLIER = ?)"
             " AND S.M_CS_ROW >= 0 AND S.M_CS_COL >= 0 AND S.M_TYPE NOT IN ('SI', 'HM')",
             {supplier})) {
        GeneratorItem i;
        i.plulinkid = r.at(0).toString();
        i.plucode = r.at(1).toString().trimmed();
        i.linkcode = r.at(2).toString().trimmed();
        i.description = r.at(3).toString().trimmed();
        i.orderCost = r.at(4).toDouble();
        // A NULL level reads as 0 here and in the next three fields, so an item without a norm
        // level is handled like one whose norm level is 0.
        i.reorderLevel = r.at(5).toDouble();
        i.alertLevel = r.at(6).toDouble();
        i.maxLevel = r.at(7).toDouble();
        i.normLevel = r.at(8).toDouble();
        // Only "T" counts as active; NULL and other values make the item inactive, which matters
        // when settings.notAllowKeyInactiveItem is on.
        i.active = r.at(9).toString() == "T";
        in.items.insert(i.plulinkid, i);
    }
    for (const db::Row &r : db::rows(app,
                                     "SELECT P.M_PLULINKID, P.M_PRICE FROM MAS_STOCK_PRICE P WHERE P.M_LEVEL = ?"
                                     " AND P.M_PLULINKID IN (SELECT L.M_PLULINKID FROM MAS_STOCK_SUPP L"
                                     " WHERE L.M_SUPPLIER = ?)",
                                     {priceLevel, supplier})) {
        // The first non-zero price of an item wins: rows 0 then 4.50 give 4.50, rows 4.50 then
        // 5.00 keep 4.50. Prices of items filtered out above find no entry and are dropped.
        auto it = in.items.find(r.at(0).toString());
        if (it != in.items.end() && it->price == 0)
            it->price = r.at(1).toDouble();
    }
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_PLULINKID, S_BALANCE, S_COMMIT_IN, S_COMMIT_OUT FROM STK_MOVEMENT"
                                     " WHERE S_STORE = ?",
                                     {store}))
        in.balances.insert(r.at(0).toString(), {r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble()});
    return in;
}

double ReorderQuantity(ReorderMode mode, const GeneratorItem &item, const GeneratorBalance &balance, bool *noMultiple)
{
    if (noMultiple)
        *noMultiple = false;
    // Incoming commitment counts as stock, so goods already on order are not ordered again:
    // balance 15, incoming 10 and outgoing 8 give 17 available.
    const double available = balance.balance + balance.commitIn - balance.commitOut;
    const double level = mode == ReorderMode::Reorder ? item.reorderLevel : item.alertLevel;
    // Stock exactly at the level still qualifies; only stock above it needs nothing.
    if (available > level)
        return 0;
    // Guards the division below. It comes after the level test, so *noMultiple is set only for
    // items that really need ordering.
    if (item.normLevel == 0) {
        if (noMultiple)
            *noMultiple = true;
        return 0;
    }
    // Truncation keeps the order from passing the maximum: with maximum 100, available 17 and norm
    // level 12, 83 / 12 is 6.9, so 6 multiples or 72 are ordered, which brings stock to 89.
    // Rounding up would give 84 and 101.
    const double quantity = std::trunc((item.maxLevel - available) / item.normLevel) * item.normLevel;
    // A maximum at or below the available stock gives zero or less, which is returned as 0, no
    // line.
    return quantity > 0 ? quantity : 0;
}

// Picks the first cost that applies on the order date. With link cost 5.00, special cost 4.20 for
// 1 to 31 March and second cost 5.50 from 20 March, an order of 25 March costs 4.20, one of 5
// April 5.50 and one of 1 February 5.00.
double GeneratorCost(const GeneratorLink *link, double itemOrderCost, const QDateTime &date, const Rounding &r)
{
    if (!link)
        return r.cost(itemOrderCost);
    // The special cost needs both ends of its period, and both end dates belong to it.
    if (link->specialCost && link->specialFrom.isValid() && link->specialTo.isValid() && link->specialFrom <= date &&
        date <= link->specialTo)
        return r.cost(*link->specialCost);
    // The second cost has a start but no end; once begun it hides the link's ordinary cost for
    // good.
    if (link->secondCost && link->secondFrom.isValid() && date >= link->secondFrom)
        return r.cost(*link->secondCost);
    // Unlike the two costs above, a link cost of 0 counts as not set and falls through to the
    // item's cost.
    if (link->orderCost && *link->orderCost != 0)
        return r.cost(*link->orderCost);
    return itemOrderCost;   // taken as the item has it
}

// Works only on its arguments, so the same inputs, date and settings give the same order. Lines
// follow the order of the links. Items above their level and inactive items barred by the settings
// drop out silently; only those lacking a multiple or a cost are named in skipped.
GeneratedOrder PlanOrder(const GeneratorInputs &inputs, ReorderMode mode, const QDateTime &orderDate,
                         const PurchaseSettings &settings)
{
    const Rounding &r = settings.rounding;
    GeneratedOrder order;
    for (const GeneratorLink &link : inputs.links) {
        const auto item = inputs.items.constFind(link.plulinkid);
        const auto balance = inputs.balances.constFind(link.plulinkid);
        if (item == inputs.items.cend() || balance == inputs.balances.cend())
            continue;   // no item row or no balance row in the store: never ordered
        bool noMultiple = false;
        const double quantity = ReorderQuantity(mode, *item, *balance, &noMultiple);
        // Has to come before the quantity test: ReorderQuantity also returns 0 in this case, and
        // the item would otherwise vanish without being named.
        if (noMultiple) {
            order.skipped << item->plucode;
            continue;
        }
        if (quantity <= 0)
            continue;
        if (settings.notAllowKeyInactiveItem && !item->active)
            continue;
        const double cost = GeneratorCost(&link, item->orderCost, orderDate, r);
        // An order line is never generated at cost 0; the user gets the item code instead.
        if (cost == 0) {
            order.skipped << item->plucode;
            continue;
        }
        documents::LineInput line;
        line.plucode = item->plucode;
        line.linkcode = item->linkcode;
        line.plulinkid = item->plulinkid;
        line.qty = r.qty(quantity);
        line.cost = cost;
        line.price = r.price(item->price);
        // Totals are built from the already rounded quantity, cost and price, so they agree with
        // the figures on the line: 72 at cost 4.20 and price 6.50 gives S_COSTTOTAL 302.40 and
        // S_TOTAL 468.00. Nothing is received yet, so the whole quantity is due.
        line.values = {{"S_COSTDISC", 0.0},
                       {"S_COSTTOTAL", r.cost(line.qty * cost)},
                       {"S_TOTAL", r.price(line.price * line.qty)},
                       {"S_SENTQTY", 0.0},
                       {"S_DUEQTY", r.qty(quantity)}};
        order.lines.push_back(line);
    }
    return order;
}

// An empty list gives an empty string, which the caller takes as nothing to report.
QString SkippedItemsText(const QStringList &skipped)
{
    if (skipped.isEmpty())
        return QString();
    return "Not generated (no order multiple or no cost):\r\n" + skipped.join(", ");
}

// Supplier and store come from the order's header, so both must be filled in before this runs. A
// return of 0 means that nothing qualified or that AddLines refused the lines. Exceptions are not
// caught here and reach the caller.
int GeneratePurchaseOrder(TdmPurchase &dm, const QString &id, ReorderMode mode)
{
    const documents::LedgerHeader header = dm.Header(id);
    const PurchaseSettings &s = dm.Settings();
    const GeneratorInputs inputs = ReadGeneratorInputs(dm.app(), dm.stk(), header.supplier.trimmed(),
                                                       header.storeFrom.trimmed(), s.priceLevel);
    const GeneratedOrder order = PlanOrder(inputs, mode, documents::DayOf(header.date), s);
    int written = 0;
    if (!order.lines.empty()) {
        // one transaction: a refused line leaves the order as it was, so a
        // second run cannot order the first items twice
        if (!dm.AddLines(id, "H", order.lines))
            return 0;
        written = int(order.lines.size());
        // Logged only once AddLines has accepted the lines, so a refused order leaves no "Select"
        // entry.
        TryWriteStockLog("#3  ", dm.UserCode(), ReorderModeText(mode), "Select", AppPath, QString());
    }
    // A run that wrote lines and skipped nothing stays silent. Lines written with some items
    // skipped show the skipped list alone; no lines with some skipped show both texts, a blank
    // line apart.
    QString text = written == 0 ? SufficientStockText : QString();
    const QString skipped = SkippedItemsText(order.skipped);
    if (!skipped.isEmpty())
        text = text.isEmpty() ? skipped : text + "\r\n\r\n" + skipped;
    if (!text.isEmpty())
        ui::showInfo(text);
    return written;
}

// ---- adjustment of a posted order -------------------------------------------------------

const QString AdjustDeniedText = QStringLiteral("Access Denied.");
const QString LessThanSentText = QStringLiteral("Quantity Not Allow Less Than Sent QTY.");
const QString SearchNotFoundText = QStringLiteral("Search Item Not Found.");
const QString ChangeDoneText = QStringLiteral("Change ETD/ETA/Quantity Done.");

double WholeNumber(double value)
{
    // Follows the current floating-point rounding mode, by default to nearest with ties to even:
    // 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(value);   // half to even
}

// Lines and item descriptions come through two separate database handles, so the descriptions are
// fetched in a second query and matched by plulinkid. Codes and status are trimmed here, and the
// later comparisons in FindOrderLine, CanCloseLine and lineAsShown count on that.
std::vector<OrderLine> ReadOrderLines(db::Database stk, db::Database app, const QString &id)
{
    std::vector<OrderLine> lines;
    QStringList keys;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_STATUS, S_CURRENCY,"
                                     " S_SUPPLIER, S_QTY, S_SENTQTY, S_DUEQTY, S_LABELQTY, S_COST, S_LOCALCOST,"
                                     " S_AVGCOST, S_LOCAL, S_FOREIGN, S_RECVUNIT, S_COSTDISC, S_PRICE, S_GST_PCN_I,"
                                     " S_QTY_PER_BOX, S_CBM_PER_CARTON, S_DATE, S_ETD, S_ETA"
                                     " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                     {id})) {
        OrderLine l;
        // S_SEQNO together with the order's id addresses the line in every later single-line read
        // or write; the item code may occur on several lines.
        l.seqNo = r.at(0).toInt();
        l.plucode = r.at(1).toString().trimmed();
        l.linkcode = r.at(2).toString().trimmed();
        l.plulinkid = r.at(3).toString();
        l.status = r.at(4).toString().trimmed();
        l.currency = r.at(5).toString().trimmed();
        l.supplier = r.at(6).toString().trimmed();
        l.qty = r.at(7).toDouble();
        l.sentQty = r.at(8).toDouble();
        l.dueQty = r.at(9).toDouble();
        l.labelQty = r.at(10).toDouble();
        l.cost = r.at(11).toDouble();
        l.localCost = r.at(12).toDouble();
        l.avgCost = r.at(13).toDouble();
        l.local = r.at(14).toDouble();
        l.foreign = r.at(15).toDouble();
        l.recvUnit = r.at(16).toDouble();
        l.costDisc = r.at(17).toDouble();
        l.price = r.at(18).toDouble();
        l.gstRate = r.at(19).toDouble();
        l.qtyPerBox = r.at(20).toDouble();
        l.cbmPerCarton = r.at(21).toDouble();
        l.date = dateOrEmpty(r.at(22));
        l.etd = dateOrEmpty(r.at(23));
        l.eta = dateOrEmpty(r.at(24));
        lines.push_back(l);
        // Each key is collected once, so an item on several lines takes a single placeholder.
        if (!keys.contains(l.plulinkid))
            keys << l.plulinkid;
    }
    // the descriptions in one read of the item master
    if (!keys.isEmpty()) {
        // Reached only with at least one key, because an empty IN () list is not valid standard
        // SQL.
        QHash<QString, QString> names;
        QVariantList values;
        QStringList marks;
        for (const QString &k : keys) {
            values << k;
            marks << "?";
        }
        for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID, M_DESC FROM MAS_STOCK WHERE M_PLULINKID IN (" +
                                                  marks.join(",") + ")",
                                         values))
            names.insert(r.at(0).toString(), r.at(1).toString().trimmed());
        // A key without a row in the item master leaves the description empty; the line itself is
        // kept.
        for (OrderLine &l : lines)
            l.description = names.value(l.plulinkid);
    }
    return lines;
}

// Only the search text is trimmed, as the stored codes already are. The comparison is
// case-sensitive.
int FindOrderLine(const std::vector<OrderLine> &lines, const QString &plucode)
{
    const QString code = plucode.trimmed();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].plucode == code)
            return int(i);
    return -1;
}

namespace {

// The incoming commitment of the line's own item row in the order's store,
// when the order's posting added commitment.
void moveCommitment(TdmPurchase &dm, const QString &id, const OrderLine &line, double delta)
{
    // The delta is signed, new quantity minus old. Zero, as in a settlement, returns before any
    // read.
    if (delta == 0)
        return;
    const std::vector<db::Row> h =
        db::rows(dm.stk(), "SELECT S_STORE_FROM, S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_ID = ?", {id});
    // An order whose posting added no commitment has none to correct; moving it anyway would put
    // the store's incoming figure out by the delta.
    if (h.empty() || h.front().at(1).toString() != "T")
        return;
    // The item's order cost is passed as a callable, so it is looked up only if AddCommitIn asks
    // for it.
    stock::AddCommitIn(dm.stk(), {h.front().at(0).toString().trimmed(), line.plucode, line.linkcode, line.plulinkid},
                       delta, [&] { return ItemOrderCost(dm.app(), line.plulinkid); });
}

QString refNoOf(TdmPurchase &dm, const QString &id)
{
    return db::scalar(dm.stk(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
}

// The line as the window read it: compared inside the writing transaction
// with the line locked, so what a receipt, a cancellation or a settlement
// changed since is never written over from the window's figures. False,
// naming the order, when it changed.
bool lineAsShown(TdmPurchase &dm, const QString &id, const OrderLine &shown)
{
    // WITH LOCK keeps the row from being changed by others until the transaction ends, so the
    // comparison still holds when the caller writes. The function must therefore run inside the
    // caller's open transaction.
    const std::vector<db::Row> now =
        db::rows(dm.stk(),
                 "SELECT S_QTY, S_SENTQTY, S_DUEQTY, S_STATUS FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?"
                 " WITH LOCK",
                 {id, shown.seqNo});
    // The tolerance absorbs noise in floating-point quantities. A NULL reads as 0, just as
    // ReadOrderLines read it, so it is not mistaken for a change.
    const auto same = [](const QVariant &stored, double value) { return std::abs(stored.toDouble() - value) < 1e-9; };
    if (!now.empty() && same(now.front().at(0), shown.qty) && same(now.front().at(1), shown.sentQty) &&
        same(now.front().at(2), shown.dueQty) && now.front().at(3).toString().trimmed() == shown.status)
        return true;
    // A line that no longer exists ends here too, reported as changed.
    ui::showError(OrderChangedText(refNoOf(dm, id)));
    return false;
}

} // namespace

QString OrderChangedText(const QString &orderRefNo)
{
    return documents::DocumentChangedText + "\r\n" + orderRefNo;
}

// Takes the new line by value because due quantity, discount rate and amounts are recomputed on
// it; the caller's copy keeps its old figures, so the window has to read the order again after a
// save.
bool SaveAdjustedLine(TdmPurchase &dm, const QString &id, const OrderLine &before, OrderLine l)
{
    const Rounding &r = dm.Settings().rounding;
    // Compared as whole numbers so that a mark-delete passes: with 4.4 received, CloseLine sets
    // the quantity to 4, which a plain comparison would refuse.
    if (WholeNumber(l.qty) < WholeNumber(l.sentQty)) {
        ui::showError(LessThanSentText);
        return false;
    }
    // Replaces whatever due quantity the caller put in the line.
    l.dueQty = l.qty - l.sentQty;
    try {
        // A discount amount without a rate: the rate is looked up first because the amounts below
        // are recomputed from it.
        if (l.recvUnit == 0 && l.costDisc != 0) {
            const documents::LedgerHeader header = dm.Header(id);
            const QDateTime date = documents::DayOf(header.date);
            const std::optional<SupplierLink> link = ReadSupplierLink(dm.app(), l.supplier, l.plulinkid);
            const SupplierTerms terms = ReadSupplierTerms(dm.app(), l.supplier);
            const auto within = [&](const QDateTime &from, const QDateTime &to) {
                return from.isValid() && to.isValid() && from <= date && date <= to;
            };
            // The item's own supplier link goes first: inside its period it wins even with a
            // discount of 0. The supplier's general terms are only the fallback. Percentages
            // become fractions, so 5 is stored as 0.05.
            if (link && within(link->discountFrom, link->discountTo))
                l.recvUnit = r.unitCost(link->discount / 100);
            else if (terms.discount != 0 && within(terms.discountFrom, terms.discountTo))
                l.recvUnit = r.cost(terms.discount / 100);
        }
        double localCostDisc = 0, localCostTotal = 0, costTotal = 0;
        // A line in a currency is reckoned in that currency and then converted. Quantity 10, local
        // cost 20 and rate 0.05 give a discount of 10 and a total of 190; with foreign 1 and local
        // 4, cost becomes 80, discount 40 and costTotal 760, which is 190 times 4.
        if (!l.currency.isEmpty()) {
            localCostDisc = r.cost(l.qty * l.localCost * l.recvUnit);
            localCostTotal = r.copy(l.qty * l.localCost - localCostDisc);
            // Avoids dividing by zero: without an exchange rate the line keeps its present cost
            // and discount.
            if (l.foreign != 0) {
                l.cost = r.cost(l.localCost / l.foreign * l.local);
                l.costDisc = r.cost(localCostDisc / l.foreign * l.local);
            }
            costTotal = r.cost(l.qty * l.cost - l.costDisc);
        } else {
            // Without a currency the local columns simply mirror the cost columns: quantity 10,
            // cost 8 and rate 0.05 give a discount of 4 and a total of 76 in both.
            l.costDisc = r.cost(l.qty * l.cost * l.recvUnit);
            costTotal = r.cost(l.qty * l.cost - l.costDisc);
            l.localCost = l.cost;
            localCostDisc = l.costDisc;
            localCostTotal = costTotal;
        }
        const InputTax tax = InputTaxOf(costTotal, l.gstRate, r);
        db::Transaction tx(dm.stk());
        // The order's header first, then the line, as a receipt holds them:
        // the order is still the posted one the dialog showed, from here to
        // the commit no receipt moves the line, and what the window showed is
        // compared with what the line holds now.
        if (!documents::HoldPostedDocument(dm.stk(), dm.kind(), id, true)) {
            ui::showError(OrderChangedText(refNoOf(dm, id)));
            return false;
        }
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::HeaderRow,
                                     {{"S_UPDATE", QDateTime::currentDateTime()}});
        if (!lineAsShown(dm, id, before)) {
            // The header's S_UPDATE was already written above, so the refusal has to take it back.
            tx.rollback();
            return false;
        }
        // S_SENTQTY is not among the columns: the received quantity is only compared here, never
        // written.
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, l.seqNo,
                                     {{"S_QTY", l.qty},
                                      {"S_DUEQTY", l.dueQty},
                                      {"S_STATUS", l.status},
                                      {"S_LABELQTY", l.labelQty},
                                      {"S_RECVUNIT", l.recvUnit},
                                      {"S_COST", l.cost},
                                      {"S_COSTDISC", l.costDisc},
                                      {"S_COSTTOTAL", costTotal},
                                      {"S_LOCALCOST", l.localCost},
                                      {"S_LOCALCOSTDISC", localCostDisc},
                                      {"S_LOCALCOSTTOTAL", localCostTotal},
                                      {"S_TOTAL", r.price(l.qty * l.price)},
                                      {"S_GST_AMT_I", tax.amount},
                                      {"S_GST_TAX_I", tax.tax},
                                      {"S_GST_COST", tax.costWithTax},
                                      {"S_EXPIRED", documents::DayOf(QDate::currentDate())}});
        dm.UpdatePostedTotals(id);
        // The difference of the rounded quantities, not the rounded difference: 10.4 changed to
        // 7.5 moves 8 - 10 = -2. It stands before the commit so that line and commitment are
        // stored together.
        moveCommitment(dm, id, l, WholeNumber(l.qty) - WholeNumber(before.qty));
        tx.commit();
    } catch (const std::exception &e) {
        ui::showError(errorText(e));
        return false;
    }
    return true;
}

// A line already closed, or with nothing left to receive, cannot be closed.
bool CanCloseLine(const OrderLine &line)
{
    return line.status != "T" && line.dueQty > 0;
}

QString LineQuestion(const QString &command, const OrderLine &line)
{
    return "Are you sure want to " + command + " the item ?\n\r" + line.plucode + "\n\r" + line.description;
}

// Both ways end in status "T". With 10 ordered and 4 received, a mark-delete cuts the quantity to
// 4 and releases 6 of the commitment, while a settlement keeps 10 ordered and 6 due and leaves the
// commitment alone.
bool CloseLine(TdmPurchase &dm, const QString &id, const OrderLine &line, LineClose how)
{
    if (!CanCloseLine(line))
        return false;
    OrderLine after = line;
    if (how == LineClose::MarkDelete) {
        // The old quantity is parked in labelQty, the only place UndoDelete can get it back from.
        after.labelQty = line.qty;
        after.qty = WholeNumber(line.sentQty);
    }
    after.status = "T";
    return SaveAdjustedLine(dm, id, line, after);
}

// A non-zero labelQty is the sign of a mark-delete, since a settlement does not set it.
bool CanUndoDelete(const OrderLine &line)
{
    return line.status == "T" && line.labelQty != 0;
}

// Reverses the mark-delete: labelQty 10 with 4 received gives quantity 10, 6 due and status "P",
// and SaveAdjustedLine adds the 6 back to the commitment.
bool UndoDelete(TdmPurchase &dm, const QString &id, const OrderLine &line)
{
    if (!CanUndoDelete(line))
        return false;
    OrderLine after = line;
    after.qty = line.labelQty;
    after.dueQty = line.labelQty - line.sentQty;
    after.status = "P";
    return SaveAdjustedLine(dm, id, line, after);
}

// Also holds for a line that is not closed but has nothing due.
bool CanUndoSettlement(const OrderLine &line)
{
    return line.status == "T" || line.dueQty <= 0;
}

// Only the status changes, so the commitment difference is 0; SaveAdjustedLine still recomputes
// the line's amounts.
bool UndoSettlement(TdmPurchase &dm, const QString &id, const OrderLine &line)
{
    if (!CanUndoSettlement(line))
        return false;
    OrderLine after = line;
    after.status = "P";
    return SaveAdjustedLine(dm, id, line, after);
}

// A date left empty keeps its stored value in lines and header. With neither date given, or when
// the order is no longer held as posted, the result is false without any message, so the caller
// has to tell the user.
bool MassChangeDates(TdmPurchase &dm, const QString &id, std::optional<QDate> etd, std::optional<QDate> eta,
                     bool header)
{
    if (!etd && !eta)
        return false;
    // the dates ticked, of the lines and of the header
    std::vector<std::pair<QString, QVariant>> lineDates, headerDates;
    if (etd) {
        // The same date has different column names: S_ETD on lines is S_SHIPDATE on the header,
        // and S_ETA below is S_VALIDDATE.
        lineDates.emplace_back("S_ETD", documents::DayOf(*etd));
        headerDates.emplace_back("S_SHIPDATE", documents::DayOf(*etd));
    }
    if (eta) {
        lineDates.emplace_back("S_ETA", documents::DayOf(*eta));
        headerDates.emplace_back("S_VALIDDATE", documents::DayOf(*eta));
    }
    try {
        db::Transaction tx(dm.stk());
        // a posted order: tested, and held, in the change's own transaction
        if (!documents::HoldPostedDocument(dm.stk(), dm.kind(), id))
            return false;
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::EveryLine, lineDates);
        if (header)
            documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::HeaderRow, headerDates);
        tx.commit();
    } catch (const std::exception &e) {
        ui::showError(errorText(e));
        return false;
    }
    return true;
}

// ---- change of ETD, ETA and quantity ----------------------------------------------------

bool QuantityChangeable(const OrderLine &line)
{
    // Judged on the rounded quantity: 0.5 received rounds to 0 and still allows a change, 0.6
    // rounds to 1 and does not.
    return WholeNumber(line.sentQty) == 0;
}

// The dates go to all lines and the header on each call; the commitment and the line's amounts are
// touched only when the quantity really changed. On a line with goods received, a different
// quantity is ignored without a message and the dates are still saved.
bool ChangeEtdEtaQuantity(TdmPurchase &dm, const QString &id, const OrderLine &line, const QDate &etd,
                          const QDate &eta, double quantity, const std::function<void(const QString &)> &progress)
{
    // An empty progress is allowed; calling an empty std::function would throw, hence the test.
    const auto say = [&](const QString &text) {
        if (progress)
            progress(QTime::currentTime().toString("hh:mm:ss AP") + text);
    };
    const Rounding &r = dm.Settings().rounding;
    // the quantity as typed decides: an untouched box is no change, however
    // the installation rounds quantities
    const bool changed = QuantityChangeable(line) && std::abs(quantity - line.qty) > 1e-9;
    try {
        db::Transaction tx(dm.stk());
        // The order is still the posted one the window showed, and its line
        // still what the dialog read: the commitment moves by the difference
        // from that line, and the header stays held until the commit.
        if (!documents::HoldPostedDocument(dm.stk(), dm.kind(), id) || !lineAsShown(dm, id, line))
            return false;
        // The base is the snapshot's quantity, which lineAsShown has just confirmed: 10 changed to
        // 12 moves +2.
        if (changed)
            moveCommitment(dm, id, line, r.qty(quantity) - line.qty);
        // Progress lines are sent as the steps run, whether or not the quantity changed, and
        // nothing they name is stored until the commit.
        say(" > Change S_COMMIT_IN");
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::EveryLine,
                                     {{"S_ETD", documents::DayOf(etd)}, {"S_ETA", documents::DayOf(eta)}});
        say(" > Change ETD/ETA");
        if (changed) {
            // The figures come from the data module, not from the OrderLine, and only the quantity
            // is replaced before Recalculate derives the rest.
            LineFigures f = dm.Figures(id, line.seqNo);
            f.qty = r.qty(quantity);
            if (f.recvUnit < 0)
                f.recvUnit = 0;   // a rate never derived is none
            // A line without its own currency takes the header's, so either one is enough to
            // reckon in currency.
            const bool inCurrency = !line.currency.isEmpty() || !dm.Header(id).currency.trimmed().isEmpty();
            Recalculate(f, Figure::Qty, false, inCurrency, r);
            // Needs the costTotal that Recalculate has just set, so it cannot move above that
            // call.
            const InputTax tax = InputTaxOf(f.costTotal, line.gstRate, r);
            documents::WriteAfterPosting(dm.stk(), dm.kind(), id, line.seqNo,
                                         {{"S_QTY", f.qty},
                                          {"S_DUEQTY", f.dueQty},
                                          {"S_COSTDISC", f.costDisc},
                                          {"S_COSTTOTAL", f.costTotal},
                                          {"S_LOCALCOSTDISC", f.localCostDisc},
                                          {"S_LOCALCOSTTOTAL", f.localCostTotal},
                                          {"S_TOTAL", f.total},
                                          {"S_GST_AMT_I", tax.amount},
                                          {"S_GST_TAX_I", tax.tax},
                                          {"S_GST_COST", tax.costWithTax}});
        }
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::HeaderRow,
                                     {{"S_SHIPDATE", documents::DayOf(etd)},
                                      {"S_VALIDDATE", documents::DayOf(eta)},
                                      {"S_UPDATE", QDateTime::currentDateTime()}});
        dm.UpdatePostedTotals(id);
        say(" > Change Data/Summary");
        tx.commit();
    } catch (const std::exception &e) {
        ui::showError(errorText(e));
        return false;
    }
    // Sent after the commit, so the closing message never appears for a change that was not
    // stored.
    say(" - Change ETD/ETA/Quantity Done");
    return true;
}

// ---- the printed order ---------------------------------------------------------------

QString PurchasePrintData::LineCondition() const
{
    // The IS NULL part is needed because in SQL a comparison with NULL is not true: S_STATUS <>
    // 'T' alone would also drop lines without a status. For a header status other than "P" the
    // condition is empty.
    return HeaderValue("S_STATUS") == "P" ? QStringLiteral("(S_STATUS IS NULL OR S_STATUS <> 'T')") : QString();
}

} // namespace purchasing
