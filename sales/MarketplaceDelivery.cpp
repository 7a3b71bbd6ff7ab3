/*
 * Turns ticked marketplace order lines into held delivery orders, one delivery per order.
 * PostTickedOrders reduces the ticked lines to distinct orders, sets up a delivery module of its
 * own and runs WriteOrder for each order in a separate transaction. WriteOrder locks the order's
 * open lines, writes the header, adds the item lines with their tax and finally stores the
 * delivery's reference in the order lines, which marks them as taken. The first failing order ends
 * the run, while deliveries committed before it stay. DeliveryKindKeeper saves the delivery
 * window's shared state before the module is made and puts it back after the module is gone.
 */
#include "MarketplaceDelivery.h"
#include "platform/numbers/Numbers.h"

#include "DeliveryHeaderData.h"
#include "SalesHooks.h"
#include "SalesMoney.h"
#include "dm_Sales.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/OpenDocuments.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace sales {

const QString PostToDeliveryText = QStringLiteral("Are you sure want Post to delivery ?");
const QString PostingDoneText = QStringLiteral("Posting D/O Done.");

namespace {

// Null becomes an empty string, and padding is cut off so that codes compare equal.
QString text(const QVariant &v) { return v.toString().trimmed(); }
// Amounts and costs have separate digit settings, so tax and totals go through this one and cost
// totals through costGeneral.
double amtGeneral(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }

// The item behind a shop SKU: the first item row of that code.
struct MarketplaceItem {
    QString plucode, linkcode, plulinkid, barcode;
    double unitCost = 0;
    QString codeO, transO, typeO, codeI, transI, typeI;
};

class ItemLookup {
public:
    explicit ItemLookup(db::Database app) : m_app(app) {}
    // Each SKU is queried once per run, and an unknown one is remembered as an empty optional, so
    // it costs no second query either. The returned reference stays valid while further SKUs are
    // added, because inserting into a std::map does not move its elements.
    const std::optional<MarketplaceItem> &find(const QString &sku)
    {
        auto it = m_items.find(sku);
        if (it != m_items.end())
            return it->second;
        std::optional<MarketplaceItem> item;
        // Several rows can share one code; the ordering makes the choice repeatable, taking the
        // row with the lowest M_PLULINKID. The cast gives the parameter its own width of 100
        // characters instead of that of the compared column.
        const auto found = db::rows(m_app,
                                    "SELECT FIRST 1 M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST,"
                                    " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT,"
                                    " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK"
                                    " WHERE M_PLUCODE = CAST(? AS VARCHAR(100)) ORDER BY M_PLULINKID",
                                    {sku});
        if (!found.empty()) {
            const db::Row &r = found.front();
            item = MarketplaceItem{text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), r.at(4).toDouble(),
                                   text(r.at(5)),  text(r.at(6)), text(r.at(7)), text(r.at(8)), text(r.at(9)),
                                   text(r.at(10))};
        }
        return m_items.emplace(sku, std::move(item)).first->second;
    }

private:
    db::Database m_app;
    std::map<QString, std::optional<MarketplaceItem>> m_items;
};

// The delivery kind's shared state while the command's own module lives:
// the kind's hooks follow the newest module (its connections and
// settings), the kind's module variables are one set per letter, and the
// newest module becomes the open delivery document. All of it is the
// delivery window's again when the command's module is gone.
class DeliveryKindKeeper {
public:
    // Must run before the command's module is constructed, since that construction changes the
    // hooks and the open document that are saved here. If the hooks are not SalesHooks, the cast
    // gives null and they are neither saved nor restored.
    DeliveryKindKeeper()
        : m_hooks(std::dynamic_pointer_cast<SalesHooks>(documents::FindKind("D")->hooks)),
          m_window(documents::OpenDocumentOf("D")), m_state(TdmSalesDocument::State("D"))
    {
        if (m_hooks) {
            m_stk = m_hooks->stk;
            m_app = m_hooks->app;
            m_settings = m_hooks->settings;
        }
    }
    // After the command's module registered itself.
    void keepWindowCurrent() const
    {
        if (m_window)
            documents::ActivateOpenDocument("D", m_window);
    }
    // Expects the command's module to be destroyed already, so that nothing replaces the restored
    // hooks, state and open document afterwards.
    ~DeliveryKindKeeper()
    {
        if (m_hooks) {
            m_hooks->stk = m_stk;
            m_hooks->app = m_app;
            m_hooks->settings = m_settings;
        }
        TdmSalesDocument::State("D") = m_state;
        keepWindowCurrent();
    }

private:
    std::shared_ptr<SalesHooks> m_hooks;
    // Not owned; null when no delivery window was open, and then no document is activated again.
    TdmStkMain *m_window = nullptr;
    SalesModuleState m_state;
    db::Database m_stk, m_app;
    SalesSettings m_settings;
};

// One row of POS_ONLINESALESDTL, as read under the lock in WriteOrder.
struct OrderLine {
    QString orderItemId, orderNumber, sku;
    double itemPrice = 0;
};

// The tax of a delivery line: prices are tax-inclusive, so the output tax
// is taken out of the item price.
void LineTax(bool showGst, const QString &gstNo, const MarketplaceItem &item, const TaxCodes &taxes, double total,
             double costTotal, documents::LineInput &line)
{
    auto set = [&](const char *column, const QVariant &value) { line.values.emplace_back(column, value); };
    // Without tax display or a tax number on the header, only a zero percentage is written and the
    // other tax columns are not set.
    if (!showGst || gstNo.trimmed().isEmpty()) {
        set("S_GST_PCN_O", 0.0);
        return;
    }
    set("S_GST_CODE_O", item.codeO);
    set("S_GST_TRANS_O", item.transO);
    set("S_GST_TYPE_O", item.typeO);
    set("S_GST_CODE_I", item.codeI);
    set("S_GST_TRANS_I", item.transI);
    set("S_GST_TYPE_I", item.typeI);
    // A code missing from the active table still leaves its code, transaction and type on the
    // line, but no rate or amounts.
    if (auto o = taxes.output.find(item.codeO); o != taxes.output.end()) {
        const double rate = o->second.rate;
        // With a total of 106 and a rate of 6 this is 106 / 1.06 = 100, leaving 6 as tax. The tax
        // is taken from the unrounded net, so both parts are rounded only once.
        const double net = total / ((100 + rate) / 100);
        set("S_GST_PCN_O", rate);
        set("S_GST_AMT_O", amtGeneral(net));
        set("S_GST_TAX_O", amtGeneral(total - net));
    }
    if (auto i = taxes.input.find(item.codeI); i != taxes.input.end()) {
        // The cost is treated as exclusive of tax, unlike the price, so the tax is worked out on
        // top of it: a cost total of 50 at 6 percent gives 3.
        const double rate = i->second.rate;
        set("S_GST_AMT_I", costTotal);
        set("S_GST_PCN_I", rate);
        set("S_GST_TAX_I", amtGeneral(costTotal * rate / 100));
    }
    set("S_GST_PRICE", amtGeneral(total));
}

QString TakenByAnotherUser(const QString &orderNumber)
{
    return "The order " + orderNumber + " was written into a delivery order by another user.";
}

// One order into one delivery, inside the caller's transaction; the new
// delivery's S_ID, empty when the order is skipped.
QString WriteOrder(TdmDelivery &dm, const MarketplacePostingCall &call, const MarketplaceTickedLine &first,
                   ItemLookup &items, const TaxCodes &taxes)
{
    db::Database stk = dm.stk();
    // Checked before anything is locked or numbered, so an unreadable date costs no delivery
    // number.
    const QDate date = MarketplaceOrderDate(first.createdAt);
    if (!date.isValid())
        throw std::runtime_error(("'" + first.createdAt + "' is not a valid date").toStdString());

    // The order's item lines not yet in a delivery, ticked or not, locked
    // before anything is written: a second run on the same order waits here
    // until the first one commits, then finds them taken and makes nothing.
    std::vector<OrderLine> orderLines;
    const bool locked = documents::RunPastWriteCollisions([&] {
        // The block may run again after a write collision; without clearing, rows gathered by the
        // earlier attempt would be in the list twice.
        orderLines.clear();
        for (const db::Row &r : db::rows(stk,
                                         "SELECT S_ORDERITEMID, S_ORDERNUMBER, S_SKU, S_ITEMPRICE FROM POS_ONLINESALESDTL"
                                         " WHERE S_ID = ? AND COALESCE(S_REFNO_CALL, '') = ''"
                                         " ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER WITH LOCK",
                                         {first.id}))
            orderLines.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2)), r.at(3).toDouble()});
    });
    // An empty result means that every line of the order got its reference after the ticked lines
    // were read, so it is reported in the same way as a failed lock.
    if (!locked || orderLines.empty())
        throw std::runtime_error(TakenByAnotherUser(first.orderNumber).toStdString());

    // the header: numbered and keyed by the module, then the order's values
    const QString id = dm.NewDocument();
    if (id.isEmpty())
        throw std::runtime_error("The delivery order could not be numbered.");
    // The customer's values come first and the order's values are laid over them below, so the
    // order wins where both name a column.
    std::vector<std::pair<QString, QVariant>> header{{"S_CUSTOMER", call.customer}};
    for (auto &value : DeliveryCustomerValues(dm.app(), call.customer, true, QString(), UserLinkType))
        header.push_back(std::move(value));
    const std::vector<std::pair<QString, QVariant>> order{
        {"S_REMARK", MarketplaceDeliveryRemark(first.orderNumber)},
        {"S_DATE", QDateTime(date, QTime(0, 0))},
        {"S_STATUS", "H"},
        // the user, in place of the customer's sales person
        {"S_SALESPERSON", dm.UserCode()},
        {"S_SETTLE", "N"},
        {"S_DEPOSIT", 0.0},
        {"S_DISCOUNT", 0.0},
        {"S_TOTALDISC", 0.0},
        // the lines carry the marketplace's tax-inclusive prices
        {"S_INCL_GST", "T"}};
    for (const auto &[column, value] : order) {
        // A column already present is overwritten in place rather than added a second time; this
        // is how the user's code replaces the customer's S_SALESPERSON.
        auto at = std::find_if(header.begin(), header.end(), [&](const auto &v) { return v.first == column; });
        if (at != header.end())
            at->second = value;
        else
            header.emplace_back(column, value);
    }
    // the header's values, and what the lines read of it, through the
    // document's writer in this transaction
    QString gstNo, refNo;
    const bool headerWritten = documents::WriteDocument(
        dm, id, QStringLiteral("H"),
        [&](documents::DocumentWriter &w) {
            documents::ColumnValues values;
            for (const auto &[column, value] : header)
                values.push_back({column, value});
            w.SetHeader(values);
            // Read back after SetHeader, so the lines are taxed by the number the header really
            // holds. S_REFNO is needed for the back reference.
            const db::Row stored = w.Header("S_GST_NO, S_REFNO");
            gstNo = stored.value(0).toString();
            refNo = stored.value(1).toString().trimmed();
        },
        true);
    if (!headerWritten)
        throw std::runtime_error("The delivery order could not be written.");
    // Store "A1" and reference "D0001" give "A1-D0001". The dash alone keeps the value from being
    // empty, and an empty S_REFNO_CALL is what marks an order line as still open.
    const QString backReference = dm.Store + "-" + refNo;

    std::vector<documents::LineInput> lines;
    // Holds the order lines that became delivery lines, for the back references below. The
    // pointers lead into orderLines, which must not change from here on.
    std::vector<const OrderLine *> written;
    for (const OrderLine &o : orderLines) {
        const std::optional<MarketplaceItem> &item = items.find(o.sku);
        // The rest of the order is still delivered, and a later run can pick up the line left out,
        // as its reference is still empty.
        if (!item)
            continue;   // no item code: left out, its reference stays empty
        documents::LineInput line;
        line.plucode = item->plucode;
        line.linkcode = item->linkcode;
        line.plulinkid = item->plulinkid;
        line.barcode = item->barcode;
        // Each order item row is delivered as one piece, which is why S_TOTAL equals the item
        // price and the cost total is simply the rounded unit cost.
        line.qty = 1;
        line.cost = item->unitCost;
        line.price = o.itemPrice;
        const double costTotal = costGeneral(item->unitCost);
        line.values = {{"S_SEQNO_CALL", 0},
                       {"S_CUSTOMER", call.customer},
                       // the header's status: listings of posted lines must
                       // not count a held document's goods
                       {"S_STATUS", "H"},
                       {"S_LABELQTY", 1.0},
                       {"S_AVGCOST", item->unitCost},
                       {"S_COSTTOTAL", costTotal},
                       {"S_TOTAL", o.itemPrice},
                       {"S_DEFAULT_PRICE", o.itemPrice}};
        LineTax(call.showGst, gstNo, *item, taxes, o.itemPrice, costTotal, line);
        lines.push_back(std::move(line));
        written.push_back(&o);
    }
    // the kind's line rules and the totals once, in this transaction
    if (!dm.AddLines(id, "H", lines))
        throw std::runtime_error("The delivery order's lines were refused.");
    for (const OrderLine *o : written) {
        // a line another user took meanwhile is not taken twice
        const int changed = db::exec(stk,
                                     "UPDATE POS_ONLINESALESDTL SET S_REFNO_CALL = ? WHERE S_ID = ? AND S_ORDERITEMID = ?"
                                     " AND S_ORDERNUMBER = ? AND COALESCE(S_REFNO_CALL, '') = ''",
                                     {backReference, first.id, o->orderItemId, o->orderNumber});
        // Exactly one row must take the reference. Any other count throws, which leaves the
        // caller's transaction uncommitted with the header and lines written so far.
        if (changed != 1)
            throw std::runtime_error(TakenByAnotherUser(first.orderNumber).toStdString());
    }
    return id;
}

} // namespace

QString MarketplaceDeliveryRemark(const QString &orderNumber) { return "LAZADA/" + orderNumber; }

// Reads the date by position from text such as "2024-03-05 10:20:00": year from 0, month from 5,
// day from 8. The separators are not checked and whatever follows the day is ignored. Text that is
// too short or not numeric gives an invalid date, and so does "2023-02-30", which passes the range
// checks but is refused by QDate.
QDate MarketplaceOrderDate(const QString &createdAt)
{
    const QString t = createdAt.trimmed();
    if (t.size() < 10)
        return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = int(numbers::readWhole(t.mid(8, 2), &okDay, 1, 31)), month = int(numbers::readWhole(t.mid(5, 2), &okMonth, 1, 12)),
              year = int(numbers::readWhole(t.mid(0, 4), &okYear, 1, 9999));
    if (!okDay || !okMonth || !okYear)
        return {};
    return QDate(year, month, day);
}

// The search condition is joined with AND, so it must hold together as one operand, and
// search.values() must match its placeholders in order. Lines already delivered are returned too;
// PostTickedOrders passes over them by refNoCall.
std::vector<MarketplaceTickedLine> ReadTickedLines(db::Database stk, const MarketplaceSearch &search)
{
    std::vector<MarketplaceTickedLine> lines;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_ID, S_ORDERITEMID, S_SKU, S_CREATEDAT, S_ORDERNUMBER, S_REFNO_CALL"
                                     " FROM POS_ONLINESALESDTL WHERE " + search.condition() + " AND S_TICK = 'T'"
                                     " ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER",
                                     search.values()))
        lines.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4)), text(r.at(5))});
    return lines;
}

QStringList CollectTickedOrders(const std::vector<MarketplaceTickedLine> &lines)
{
    QStringList orders;
    std::set<QString> seen;
    // insert() reports true only for an id not seen before, so lines of the orders A, A, B, A give
    // A, B in order of first appearance.
    for (const MarketplaceTickedLine &l : lines)
        if (seen.insert(l.id).second)
            orders << l.id;
    return orders;
}

MarketplacePostingResult PostTickedOrders(db::Database sys, db::Database app, db::Database stk,
                                          const MarketplacePostingCall &call,
                                          const std::vector<MarketplaceTickedLine> &ticked)
{
    MarketplacePostingResult result;
    const QStringList orders = CollectTickedOrders(ticked);
    // Returns before the keeper and the module exist, so an empty selection leaves the delivery
    // window's shared state untouched.
    if (orders.isEmpty())
        return result;
    // Declared before module, because locals are destroyed in reverse order: the module goes
    // first, then the keeper restores the window's state. Swapping the two would restore it while
    // the module still lives.
    DeliveryKindKeeper keeper;
    std::unique_ptr<TdmDelivery> module;
    std::optional<TaxCodes> taxCodes;
    try {
        module = std::make_unique<TdmDelivery>(sys, app, stk);
        taxCodes = TaxCodes::Read(app);
    } catch (const std::exception &e) {
        // The module may have become the open document before the failure, for instance when only
        // the reading of the tax codes threw.
        keeper.keepWindowCurrent();
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // The command's module works through its own reference; the window stays the open delivery
    // document during the run.
    keeper.keepWindowCurrent();
    TdmDelivery &dm = *module;
    // Must be set before the first order, as WriteOrder builds the back reference from it.
    dm.Store = call.store;
    ItemLookup items(app);
    const TaxCodes &taxes = *taxCodes;
    const int n = int(orders.size());
    for (int i = 0; i < n; ++i) {
        // Reported before the order is written: three orders give 33, 67 and 100, and 100 appears
        // while the last one is still to be posted.
        if (call.progress)
            call.progress(int(std::lround(double(i + 1) / n * 100)));
        const QString &order = orders[i];
        const MarketplaceTickedLine *first = nullptr;
        // Takes the first ticked line that had no delivery when the lines were read. If there is
        // none, first stays null and the order is skipped without an error.
        for (const MarketplaceTickedLine &l : ticked)
            if (l.id == order && l.refNoCall.isEmpty()) {
                first = &l;
                break;
            }
        try {
            // an order behind an unknown first SKU is skipped whole
            if (!first || !items.find(first->sku))
                continue;
            // One transaction per order, so a failure undoes that order alone.
            db::Transaction tx(stk);
            const QString id = WriteOrder(dm, call, *first, items, taxes);
            tx.commit();
            // Added only after the commit, so the result names no delivery that was rolled back.
            result.deliveries << id;
        } catch (const std::exception &e) {
            // The messages thrown in WriteOrder were made with toStdString, which writes UTF-8, so
            // they are read back as UTF-8. The loop ends here and later orders are not tried.
            result.error = QString::fromUtf8(e.what());
            break;
        }
    }
    return result;
}

} // namespace sales
