/*
 * Turns the passed records of a handheld file into lines of an open purchase order. The work has
 * two phases: a loop first builds a list of line inputs with item, cost and price, and then the
 * order's AddLines takes the list in one call, after which the records are marked posted. A
 * failure in the first phase or a refusal by AddLines therefore leaves no record marked. Files of
 * the all-codes kind are costed with currency and discount by allCodesCost, the other kinds by the
 * simpler supplierCost.
 */
#include "HandheldPostingPurchase.h"

#include "HandheldBranchParts.h"

#include "purchasing/PurchaseHooks.h"
#include "purchasing/dm_Purchase.h"

#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <map>
#include <optional>

namespace handheld {

QString MissingRateText(int recordNo, const QString &code, const QString &rate)
{
    // recordNo counts from 1 for the reader, while the run's records count from 0; the caller adds
    // the 1. The rate argument is a whole sentence saying which rate is 0.
    return QStringLiteral("Exchange Rate Not Found !\r\nRecord ") + QString::number(recordNo) +
           QStringLiteral(" (Code : ") + code + QStringLiteral(")\r\n") + rate;
}

namespace {

const QString AllCodeNotFoundText = QStringLiteral("All Code Not Found !\r\nCode : ");

// The item fields a purchase line takes.
struct OrderItem {
    // As itemOf fills it, plulinkid is the key of the supplier link and price lookups, and
    // orderCost is the fallback when the supplier has no terms for the item.
    QString plucode, linkcode, plulinkid, barcode;
    double orderCost = 0;
};

// A date of the terms or the supplier; an unset one counts as day zero.
QDate dayOrZero(const QDateTime &date)
{
    // For the discount windows this means that an unset start leaves the window open backwards,
    // while an unset end closes it for an ordinary document day. With both unset no discount
    // applies.
    static const QDate zero(1899, 12, 30);
    return date.isValid() ? date.date() : zero;
}

class PurchasePosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        auto *order = dynamic_cast<TdmPurchase *>(run.document);
        if (!order)
            return false;
        const purchasing::PurchaseSettings &settings = order->Settings();
        // Checked before WriteRunDocument is entered, so a read-only order is refused with its
        // message before anything is written.
        if (settings.readOnly) {
            ui::showError(purchasing::ReadOnlyText);
            return false;
        }
        // the header stays the held document the dialog opened on, and is
        // held so until the run commits
        return branch::WriteRunDocument(*order, run,
                                        [&](documents::DocumentWriter &w) { return postLines(run, order, w); });
    }

private:
    bool postLines(PostingRun &run, TdmPurchase *order, documents::DocumentWriter &w)
    {
        const purchasing::PurchaseSettings &settings = order->Settings();
        // Supplies the supplier, the date that decides which special costs and discounts run, and
        // the order's own rates.
        const documents::LedgerHeader header = order->Header(run.id);
        const bool allCodes = IsAllCodes(run.codeKind);
        const QString notFound = allCodes                ? AllCodeNotFoundText
                                 : run.codeKind == "B" ? BarcodeNotFoundText
                                 : run.codeKind == "A" ? AluNotFoundText
                                                       : SkuNotFoundText;
        // lines and taken grow together: taken holds the record number behind the line at the same
        // position, kept back until AddLines has accepted the list.
        std::vector<documents::LineInput> lines;
        std::vector<int> taken;
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            branch::ReportProgress(run, i);
            const QString &state = run.states[size_t(i)];
            const Record &record = run.records[size_t(i)];
            // the item the validation tested the record as
            const QString key = ValidatedKey(run, i);
            if (allCodes) {
                // a record posted before validation ran is passed over silently;
                // any other without a key is named whatever its state
                if (state == StatePosted)
                    continue;
                // This test comes before the state test on purpose of order: a keyless record is
                // reported even if its state is not passed. The message does not end the run; the
                // loop goes on with the next record.
                if (key.isEmpty()) {
                    ui::showError(AllCodeNotFoundText + record.code.trimmed());
                    continue;
                }
                if (state != StatePassed)
                    continue;
            } else if (state != StatePassed) {
                continue;
            }
            // An empty key skips the query and is treated like an item that is gone, which for
            // SKU, barcode and ALU files shows the not-found text.
            const std::optional<OrderItem> item = key.isEmpty() ? std::nullopt : itemOf(*order, key);
            if (!item) {
                // all codes: an item gone since the validation is passed over silently
                if (!allCodes)
                    ui::showError(notFound + record.code.trimmed());
                continue;
            }
            // The quantity is rounded before it enters the line, so the cost and price totals
            // below are computed from the stored quantity.
            documents::LineInput line = baseLine(*item, settings.rounding.qty(record.quantity));
            if (allCodes) {
                QString missing;
                // Unlike a missing item, a missing rate stops the whole run. At this point neither
                // the remark nor a line has been written, and lines built for earlier records are
                // dropped.
                if (!allCodesCost(*order, header, *item, line, &missing)) {
                    ui::showError(MissingRateText(i + 1, record.code.trimmed(), missing));
                    return false;
                }
            } else {
                supplierCost(*order, header, *item, line);
            }
            // All-codes files get a price in either case; for the other kinds the setting decides,
            // and without it S_PRICE and S_TOTAL are not passed on. A missing price row counts as
            // price 0.
            if (allCodes || settings.showSellingPrice) {
                const std::optional<documents::PriceRow> row =
                    documents::FirstPriceRow(order->app(), item->plulinkid, settings.priceLevel);
                line.price = settings.rounding.price(row ? row->price : 0);
                line.values.emplace_back("S_PRICE", line.price);
                line.values.emplace_back("S_TOTAL", settings.rounding.price(line.price * line.qty));
            }
            lines.push_back(std::move(line));
            taken.push_back(i);
        }
        branch::AppendCaptionToRemark(w, run);
        // numbered, ruled and totalled by the order's own line rules; a
        // refusal there (a quantity out of range) writes nothing
        if (!lines.empty() && !order->AddLines(run.id, run.expectedStatus, lines))
            return false;
        // Done after AddLines has succeeded, so a refusal leaves the states and run.posted
        // unchanged.
        for (int i : taken)
            run.markPosted(i);
        return true;
    }

    std::optional<OrderItem> itemOf(TdmPurchase &order, const QString &key)
    {
        const auto rows = db::rows(order.app(), "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_ORDERCOST"
                                                " FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                   {key});
        // The item can be gone although validation resolved its key; the empty result lets the
        // caller pass the record over.
        if (rows.empty())
            return std::nullopt;
        const db::Row &r = rows.front();
        return OrderItem{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                         r.at(4).toDouble()};
    }

    static documents::LineInput baseLine(const OrderItem &item, double qty)
    {
        documents::LineInput line;
        line.plucode = item.plucode;
        line.linkcode = item.linkcode;
        line.plulinkid = item.plulinkid;
        line.barcode = item.barcode;
        line.qty = qty;
        // Nothing has been delivered on a new line, so the full quantity is due. Cost and price
        // entries are appended to these values later.
        line.values = {{"S_SENTQTY", 0.0}, {"S_DUEQTY", qty}};
        return line;
    }

    // SKU, barcode and ALU files: the terms' special, second or own cost,
    // else the item's order cost; no discount.
    static void supplierCost(TdmPurchase &order, const documents::LedgerHeader &header, const OrderItem &item,
                             documents::LineInput &line)
    {
        const purchasing::Rounding &r = order.Settings().rounding;
        const QDateTime date = documents::DayOf(header.date);
        const std::optional<purchasing::SupplierLink> link =
            purchasing::ReadSupplierLink(order.app(), header.supplier, item.plulinkid);
        double cost = item.orderCost;
        // The first match wins: a special cost within its dates, a second cost from its start on,
        // then the link's order cost. With item cost 8, link cost 7, second cost 6 and special
        // cost 5, the line takes 5 while the special runs and 6 afterwards if the second has
        // started. A link order cost of 0 counts as unset and leaves the item's cost.
        if (link) {
            if (link->specialCost && documents::DateBetween(date, link->specialFrom, link->specialTo))
                cost = *link->specialCost;
            else if (link->secondCost && link->secondFrom.isValid() && date >= link->secondFrom)
                cost = *link->secondCost;
            else if (link->orderCost != 0)
                cost = link->orderCost;
        }
        line.cost = r.cost(cost);
        line.values.emplace_back("S_COST", line.cost);
        line.values.emplace_back("S_COSTDISC", 0.0);
        line.values.emplace_back("S_COSTTOTAL", r.cost(line.qty * line.cost));
        line.values.emplace_back("S_RECVUNIT", 0.0);   // no discount rate
    }

    // All-codes files: the terms' cost in their currency (or the item's
    // order cost in the supplier's), the terms' or the supplier's discount
    // within its dates, and the currency's rates. False (the rate named)
    // when a rate to divide by is missing.
    static bool allCodesCost(TdmPurchase &order, const documents::LedgerHeader &header, const OrderItem &item,
                             documents::LineInput &line, QString *missing)
    {
        // missing is written without a null test just before a false return, so callers must pass
        // a valid pointer. The line may already hold its base values by then, and the caller
        // discards it.
        const purchasing::PurchaseSettings &settings = order.Settings();
        const purchasing::Rounding &r = settings.rounding;
        const QDateTime date = documents::DayOf(header.date);
        const QDate day = header.date;
        double cost = item.orderCost;
        QString currency;
        double discount = 0;
        bool termsDiscount = false;
        const std::optional<purchasing::SupplierLink> link =
            purchasing::ReadSupplierLink(order.app(), header.supplier, item.plulinkid);
        if (link) {
            currency = link->currency;
            // The terms' currency decides which amount is read. A special or second cost replaces
            // it below and is taken to be in that same currency, without conversion.
            cost = !currency.isEmpty() ? link->currencyAmount : link->orderCost;
            if (link->specialCost && documents::DateBetween(date, link->specialFrom, link->specialTo))
                cost = r.cost(*link->specialCost);
            else if (link->secondCost && link->secondFrom.isValid() && date >= link->secondFrom)
                cost = r.cost(*link->secondCost);
            if (day >= dayOrZero(link->discountFrom) && day <= dayOrZero(link->discountTo)) {
                discount = link->discount;
                // Records that the terms' window applied, not that it gave something: terms of 0
                // percent within their dates still keep the supplier's general discount away.
                termsDiscount = true;
            }
        }
        const purchasing::SupplierTerms supplier = purchasing::ReadSupplierTerms(order.app(), header.supplier);
        // Reached when the terms name no currency but the supplier has one. The cost is then
        // converted with the order's own rates: 10 with foreign 3 and local 4 becomes 7.50. The
        // zero test must come before the division.
        if (currency.isEmpty() && !supplier.currency.isEmpty()) {
            currency = supplier.currency;
            if (header.local == 0) {
                *missing = QStringLiteral("The order's local rate (S_LOCAL) is 0.");
                return false;
            }
            cost = r.cost(cost * header.foreign / header.local);
        }
        if (!termsDiscount && day >= dayOrZero(supplier.discountFrom) && day <= dayOrZero(supplier.discountTo))
            discount = supplier.discount;

        const double qty = line.qty;
        double unitCost = 0, costDisc = 0, costTotal = 0, localCost = 0, localDisc = 0, localTotal = 0;
        if (!currency.isEmpty()) {
            // These are the currency's own rates, not the header's. The foreign rate is the
            // divisor below, so a missing row or a 0 ends the run.
            const std::optional<purchasing::Rates> rates = purchasing::ReadRates(order.app(), currency);
            if (!rates || rates->foreign == 0) {
                *missing = QStringLiteral("The foreign rate (S_FOREIGN) of currency ") + currency + QStringLiteral(" is 0.");
                return false;
            }
            line.values.emplace_back("S_CURRENCY", currency);
            line.values.emplace_back("S_FOREIGN", rates->foreign);
            line.values.emplace_back("S_LOCAL", rates->local);
            // Here the local figures are those in the line's currency, and the unit cost is
            // converted from them. With cost 7.50, quantity 10, discount 10 percent, foreign 3 and
            // local 4: localDisc 7.50, localTotal 67.50, unitCost 10, costDisc 10, costTotal 90.
            // The steps are rounded one by one, and costTotal comes from the rounded unitCost, not
            // from localTotal, so the two can differ by rounding.
            localCost = cost;
            localDisc = r.cost(qty * localCost * discount / 100);
            localTotal = r.cost(qty * localCost - localDisc);
            unitCost = r.cost(localCost / rates->foreign * rates->local);
            costDisc = r.cost(localDisc / rates->foreign * rates->local);
            costTotal = r.cost(qty * unitCost - costDisc);
        } else {
            // With the setting on, the item's order cost overrides the terms' costs, yet the
            // discount found above still applies. Without a currency the local columns repeat the
            // main ones and no currency or rate columns are added.
            unitCost = settings.alwaysGeneralOrderCost ? item.orderCost : cost;
            costDisc = r.cost(qty * unitCost * discount / 100);
            costTotal = r.cost(qty * unitCost - costDisc);
            localCost = unitCost;
            localDisc = costDisc;
            localTotal = costTotal;
        }
        line.cost = unitCost;
        // S_RECVUNIT carries the discount as a fraction, so 10 percent is passed as 0.10. The
        // entries are appended behind the base values and any currency columns.
        line.values.insert(line.values.end(), {{"S_COST", unitCost},
                                               {"S_COSTDISC", costDisc},
                                               {"S_COSTTOTAL", costTotal},
                                               {"S_LOCALCOST", localCost},
                                               {"S_LOCALCOSTDISC", localDisc},
                                               {"S_LOCALCOSTTOTAL", localTotal},
                                               {"S_RECVUNIT", r.unitCost(discount / 100)}});
        return true;
    }
};

} // namespace

std::shared_ptr<PostingBranch> PurchaseBranch()
{
    // PurchasePosting keeps no fields, so nothing carries over from one run to the next.
    return std::make_shared<PurchasePosting>();
}

} // namespace handheld
