/*
 * Computes and writes the cost, price, tax and remark columns of a new line for the rule sets that
 * share them. The steps pass results to each other through the line: S_QTY has to be there first,
 * cost and price steps derive their totals from it, and tax steps read those totals. Running a tax
 * step before its total is written would tax 0 or an older figure.
 */
#include "LineValueRules.h"

namespace documents {

bool LineTaxOn(const LineSource &s, bool needsTaxNumber)
{
    return s.settings.SHOW_GST_ALL == "T" && (!needsTaxNumber || !s.header.gstNo.trimmed().isEmpty());
}

void SetCost(double cost, LineValues &line)
{
    line.set("S_COST", CostRounded(cost));
    line.set("S_COSTDISC", 0.0);
    // Multiplies the cost as stored, already rounded, so that the line agrees with itself: at two
    // digits, 3 pieces at 0.333 are stored as 0.33 and total 0.99, not 1.00.
    line.set("S_COSTTOTAL", CostRounded(line.number("S_QTY") * line.number("S_COST")));
}

void SetCostWithInputTax(const LineSource &s, double cost, LineValues &line)
{
    SetCost(cost, line);
    if (LineTaxOn(s, true))
        ApplyInputTax(s.app, s.item, line.number("S_COSTTOTAL"), line);
}

void SetSalesCost(const LineSource &s, bool useAverage, LineValues &line)
{
    const std::optional<double> average = useAverage ? StoreAverageCost(s.stk, s.store, s.item.plulinkid)
                                                     : std::nullopt;
    line.set("S_COST", CostRounded(average ? *average : s.item.unitCost));
    line.set("S_COSTTOTAL", CostRounded(line.number("S_QTY") * line.number("S_COST")));
}

// Without a price row S_PRICE keeps what the line held, or counts as 0 if unset, and S_TOTAL is
// still worked out from it.
std::optional<PriceRow> SetCustomerPrice(const LineSource &s, bool withOffer, LineValues &line)
{
    const auto row = UnitPriceRow(s.app, s.item.plulinkid, CustomerPriceLevel(s.app, s.header.ledger.customer));
    if (row)
        line.set("S_PRICE", withOffer && OfferRuns(*row, s.header.date) ? row->discPrice : row->price);
    line.set("S_DISCOUNT", 0.0);
    line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
    return row;
}

void SetStoreSellingPrice(const LineSource &s, LineValues &line)
{
    const auto row = FirstPriceRow(s.app, s.item.plulinkid, StoreDefaultPriceLevel(s.sys, s.store));
    line.set("S_PRICE", AmountRounded(row ? row->price : 0));
    line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
}

void SetDeliveryOfferRemark(const LineSource &s, const std::optional<PriceRow> &row, LineValues &line)
{
    if (s.settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY == "T" && row)
        line.set("S_REASON", OfferRuns(*row, s.header.date) ? OfferRemark(*row) : QString());
}

void SetQuotationOrOrderValues(const LineSource &s, bool useAverage, bool salesOrder, double due, LineValues &line)
{
    SetSalesCost(s, useAverage, line);
    SetCustomerPrice(s, false, line);
    if (LineTaxOn(s, false)) {
        // Needs the S_TOTAL that SetCustomerPrice has just written. The input side gets its code
        // alone, with no input tax worked out.
        ApplyOutputTax(s.app, s.item, line.number("S_TOTAL"), line);
        line.set("S_GST_CODE_I", s.item.gstCodeInput);
    }
    if (salesOrder)
        line.set("S_SEQNO_CALL", 0);
    line.set("S_SENTQTY", 0.0);
    line.set("S_DUEQTY", due);
}

// In quantity mode S_QTY is left as the caller set it. In cost mode the new cost is stored as
// given, without rounding.
void SetAdjustmentValues(const LineSource &s, bool costMode, double cost, LineValues &line)
{
    if (!costMode) {
        line.set("S_AVGCOST", 0.0);
        line.set("S_COST", 0.0);
        return;
    }
    line.set("S_QTY", 0.0);
    line.set("S_AVGCOST", CostRounded(StoreAverageCost(s.stk, s.store, s.item.plulinkid).value_or(0)));
    line.set("S_COST", cost);
}

} // namespace documents
