/*
 * Turns the passed records of a handheld run into sales order lines. postLines works in two
 * passes: the first finds items and checks quantities without adding a line, so one quantity out
 * of range stops the posting before AddLines. Between them costs and customer prices are read for
 * the distinct items, and the second pass computes money and tax for each line. All lines go in
 * through one AddLines call, and records are marked posted only after it succeeds.
 */
#include "HandheldPostingSalesOrder.h"

#include "HandheldBranchParts.h"
#include "HandheldPostingReturn.h"

#include "documents/LineLookups.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "sales/SalesMoney.h"
#include "sales/dm_Sales.h"

#include <map>

namespace handheld {

QString QuantityRangeText(double quantity)
{
    return QString::number(quantity, 'g', 12) +
           QStringLiteral(" is not a valid value for field 'Quantity'. The allowed range is 0.001 to 9999999.");
}

namespace {

using branch::ItemBy;

const std::vector<branch::Walk> &walks()
{
    // Built on the first call rather than at program start, because it copies texts defined in
    // other source files, whose initialisation order relative to this one is not fixed.
    static const std::vector<branch::Walk> table = branch::CodeKindWalks(SkuNotFoundText, AllCodeNotFoundText);
    return table;
}

class SalesOrderPosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        auto *doc = dynamic_cast<sales::TdmSalesDocument *>(run.document);
        if (!doc)
            return true;
        return branch::WriteRunDocument(*doc, run,
                                        [&](documents::DocumentWriter &w) { return postLines(run, doc, w); });
    }

private:
    bool postLines(PostingRun &run, sales::TdmSalesDocument *doc, documents::DocumentWriter &w)
    {
        db::Database stk = doc->stk();
        branch::AppendCaptionToRemark(w, run);
        const sales::SalesHeader header = sales::SalesHeader::Read(stk, run.id);
        const branch::Walk &walk = branch::ChooseWalk(walks(), run.codeKind, run.extension);
        const bool allCodes = walk.by == ItemBy::ResolvedKey;
        const ItemMaps items = LoadItemMaps(doc->app(), stk, {doc->Store, false, false});

        std::vector<int> taken;
        std::vector<const Item *> found;
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            branch::ReportProgress(run, i);
            const QString &state = run.states[size_t(i)];
            const QString code = run.records[size_t(i)].code.trimmed();
            if (allCodes && branch::UnresolvedUnderAllCodes(walk, run, i))
                continue;
            if (state != StatePassed)
                continue;
            const Item *item = branch::FindItem(items, walk, run, i);
            if (!item) {
                // all codes: the item gone since validation is passed over silently
                if (!allCodes)
                    ui::showError(walk.notFound + code);
                continue;
            }
            const double qty = documents::QtyRounded(run.records[size_t(i)].quantity);
            // The rounded quantity is tested, as that is what the line stores: where rounding
            // keeps three decimals, 0.0004 becomes 0 and is refused. A minimum above zero also
            // protects the later division by line.qty.
            if (qty < SalesOrderQtyMin || qty > SalesOrderQtyMax) {
                ui::showError(QuantityRangeText(qty));
                return false;
            }
            taken.push_back(i);
            found.push_back(item);
        }
        if (taken.empty())
            return true;

        const QStringList keys = branch::DistinctKeys(found);
        std::map<QString, double> avgCosts;
        // With the setting off the map stays empty and each line falls back to the item's unit
        // cost. An average that is present is used even when it is 0.
        if (doc->Settings().setAsAvgCost)
            avgCosts = branch::BalanceValues(stk, "S_AVGCOST", doc->Store, keys);
        // the customer's level, single-unit rows
        std::map<QString, double> prices;
        const QString level =
            db::scalar(doc->app(), "SELECT M_PRICELEVEL FROM MAS_CUSTOMER WHERE M_CODE = ?", {header.customer})
                .toString();
        // A customer without a price level leaves prices empty, so the lines get a price and total
        // of 0, as does an item lacking a single-unit row at that level.
        if (!level.trimmed().isEmpty())
            branch::ReadForKeys(doc->app(),
                                "SELECT M_PLULINKID, M_PRICE FROM MAS_STOCK_PRICE WHERE M_LEVEL = ? AND M_QTY = 1"
                                " AND M_OFQTY = 1%1",
                                "M_PLULINKID", {level}, keys, [&](const db::Row &r) {
                                    prices.emplace(r.at(0).toString(), r.at(1).toDouble());
                                });
        const sales::SalesDifferences &d = doc->differences();
        const sales::TaxCodes taxes = sales::TaxCodes::Read(doc->app());

        std::vector<documents::LineInput> lines;
        lines.reserve(taken.size());
        for (size_t k = 0; k < taken.size(); ++k) {
            const Item &item = *found[k];
            sales::SalesLine line;
            line.plucode = item.plucode;
            line.linkcode = item.linkcode;
            line.plulinkid = item.plulinkid;
            line.barcode = item.barcode;
            line.qty = documents::QtyRounded(run.records[size_t(taken[k])].quantity);
            auto avg = avgCosts.find(item.plulinkid);
            line.cost = documents::CostRounded(avg != avgCosts.end() ? avg->second : item.unitCost);
            line.costTotal = documents::CostRounded(line.qty * line.cost);
            auto price = prices.find(item.plulinkid);
            line.price = price != prices.end() ? price->second : 0;
            line.discount = 0;
            // With amounts kept to two decimals, 3 pieces at 3.333 give a total of 10.00, and the
            // price is then reset to 10.00 / 3 = 3.33. The total is not recomputed from that
            // price.
            line.total = documents::AmountRounded(line.qty * line.price - line.discount);
            // the total written derives the price from it, as for a keyed total
            line.price = documents::AmountRounded((line.total + line.discount) / line.qty);
            line.seqNoCall = 0;
            line.sentQty = 0;
            // Nothing has been sent on a new line, so the whole quantity is still due.
            line.dueQty = line.qty;
            // Placed after quantity, price and total are final and before line.values(d) gathers
            // the fields to store; moving it would tax unfinished figures or miss the stored
            // values.
            sales::TaxOnSave(d, doc->Settings().showGst, header, taxes, line);
            lines.push_back({line.plucode, line.linkcode, line.plulinkid, line.barcode, line.qty, line.cost,
                             line.price, line.reason, line.values(d)});
        }
        if (!doc->AddLines(run.id, run.expectedStatus, lines))
            return false;
        for (int n : taken)
            run.markPosted(n);
        return true;
    }
};

} // namespace

std::shared_ptr<PostingBranch> SalesOrderBranch()
{
    return std::make_shared<SalesOrderPosting>();
}

} // namespace handheld
