/*
 * Builds one rule set per kind of document for lines made from matrix cells: limits, stock check,
 * and a function that fills the line's values. The public functions return a shared, read-only
 * set; its values function later receives the context of one cell and the line to fill. Those
 * functions mostly chain the shared steps of LineValueRules, with purchase and transfer adding
 * their own cost and price choices. Within them cost and price come before tax, because the tax is
 * worked out from totals read back from the line.
 */
#include "MatrixRules.h"

#include "LineValueRules.h"

namespace documents {

namespace {

std::shared_ptr<const MatrixRuleSet> make(MatrixRuleSet s)
{
    return std::make_shared<const MatrixRuleSet>(std::move(s));
}

// LineSource keeps references to the store, header, settings and item, so the result must not
// outlive what the context holds. Here it is used within the call that made it.
LineSource source(const MatrixContext &c)
{
    return {c.sys, c.app, c.stk, c.store, c.header, c.settings, c.child};
}

bool outputTaxOn(const MatrixContext &c, bool needsTaxNumber)
{
    return LineTaxOn(source(c), needsTaxNumber);
}

bool inputTaxOn(const MatrixContext &c)
{
    return LineTaxOn(source(c), true);
}

void outputTax(const MatrixContext &c, LineValues &line, bool withInputCode)
{
    ApplyOutputTax(c.app, c.child, line.number("S_TOTAL"), line);
    if (withInputCode)
        line.set("S_GST_CODE_I", c.child.gstCodeInput);
}

// The price row is kept from the price step so that the remark is judged on the same row without a
// second query. Tax has to follow SetCustomerPrice, which writes the S_TOTAL it reads.
void delivery(const MatrixContext &c, LineValues &line)
{
    const LineSource s = source(c);
    SetSalesCost(s, c.settings.SET_AS_AVG_COST_DELIVERY, line);
    const auto row =
        SetCustomerPrice(s, c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY == "T", line);
    if (outputTaxOn(c, false))
        outputTax(c, line, true);
    line.set("S_SEQNO_CALL", 0);
    SetDeliveryOfferRemark(s, row, line);
}

// The supplier's cost of the child on the order's date: special cost in
// its window, then the second cost from its date, then the supplier's
// order cost, then the item's; in the order's currency when it has one.
void purchase(const MatrixContext &c, LineValues &line)
{
    // The item's own order cost is the fallback, kept when the supplier has no row for the item or
    // none of the costs below applies.
    double cost = c.child.orderCost;
    if (const auto terms = FindSupplierItemTerms(c.app, c.header.ledger.supplier, c.child.plulinkid)) {
        const QDateTime &date = c.header.date;
        // On 15 March, with a special cost of 8 for 1 to 31 March and a second cost of 9 from 10
        // March, 8 wins; if the special cost is null, 9 does. A zero in either is used as a real
        // cost, but a zero supplier order cost falls back to the item's.
        if (terms->dateFrom.isValid() && terms->dateTo.isValid() && DateBetween(date, terms->dateFrom, terms->dateTo) &&
            terms->spcOrderCost)
            cost = *terms->spcOrderCost;
        else if (terms->costDate2.isValid() && date >= terms->costDate2 && terms->orderCost2)
            cost = *terms->orderCost2;
        else if (terms->orderCost != 0)
            cost = terms->orderCost;
    }
    // Rounded before the conversion and again after it. The conversion goes from local money to
    // the order's currency: a cost of 70 with foreign 100 and local 350 becomes 20.
    cost = CostRounded(cost);
    // a zero local rate leaves the cost unconverted rather than dividing by it
    if (!c.header.ledger.currency.trimmed().isEmpty() && c.header.local != 0)
        cost = CostRounded(cost * c.header.foreign / c.header.local);
    // the cost is rounded already: it goes in as it stands
    line.set("S_COST", cost);
    line.set("S_COSTDISC", 0.0);
    line.set("S_COSTTOTAL", CostRounded(line.number("S_QTY") * line.number("S_COST")));
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_COSTTOTAL"), line);
    if (c.settings.SHOW_SELLING_PRICE_PURCHASE.toUpper() == "T")
        SetStoreSellingPrice(source(c), line);
    line.set("S_SENTQTY", 0.0);
    line.set("S_DUEQTY", c.q);
}

void receiving(const MatrixContext &c, LineValues &line)
{
    SetCostWithInputTax(source(c), c.child.unitCost, line);
    line.set("S_SEQNO_CALL", 0);
    // This switch is on at "Y", while the purchase order's similar one is on at "T", so the two
    // tests cannot be merged.
    if (c.settings.SHOW_SELLING_PRICE.toUpper() == "Y")
        SetStoreSellingPrice(source(c), line);
}

// The cell's figure is passed as the cost. In cost mode it becomes S_COST and the quantity is set
// to 0; otherwise it is ignored here.
void adjustment(const MatrixContext &c, LineValues &line)
{
    SetAdjustmentValues(source(c), c.costMode, c.q, line);
}

void returnOutwards(const MatrixContext &c, LineValues &line)
{
    SetCostWithInputTax(source(c), c.child.unitCost, line);
}

void transferOut(const MatrixContext &c, LineValues &line)
{
    SetCost(c.child.unitCost, line);
    // the destination's level serves the price and the offer remark alike
    const QString level = StoreDefaultPriceLevel(c.sys, c.header.ledger.storeTo.trimmed());
    // Looked up even when no selling price is shown, because the remark below has its own switch
    // and needs the row too.
    const auto row = UnitPriceRow(c.app, c.child.plulinkid, level);
    if (c.settings.SHOW_SELLING_PRICE_TRANSFER.toUpper() == "Y") {
        // The two branches differ when there is no price row: without offer pricing S_TOTAL is
        // still worked out from the price the line holds, with it neither column is touched.
        if (c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER.toUpper() != "T") {
            if (row)
                line.set("S_PRICE", row->price);
            line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
        } else if (row) {
            line.set("S_PRICE", OfferRuns(*row, c.header.date) ? row->discPrice : row->price);
            line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
        }
    }
    // Unlike the delivery's remark step, this leaves S_REASON alone when no offer runs instead of
    // clearing it.
    if (c.settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER.toUpper() == "T" && row && OfferRuns(*row, c.header.date))
        line.set("S_REASON", OfferRemark(*row));
    // Both taxes are taken on S_TOTAL, so they must stay after the price step. When that step
    // wrote nothing, they use the total the line already held, or 0.
    if (outputTaxOn(c, true))
        outputTax(c, line, false);
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_TOTAL"), line);
}

} // namespace

// The header's value is trimmed and upper-cased but the rule's is not, so rules must be written in
// capitals: "ac " on the header matches "AC". A rule set that names no sub-document never enters
// cost mode, even if the header's is blank.
bool MatrixRuleSet::costMode(const LedgerHeader &header) const
{
    return !costModeSubDocument.isEmpty() && header.subDocument.trimmed().toUpper() == costModeSubDocument;
}

// For the named sub-document the range becomes symmetrical, from -maximum to maximum; otherwise
// the set's own minimum stands.
double MatrixRuleSet::minimumFor(const LedgerHeader &header) const
{
    if (!negativeSubDocument.isEmpty() && header.subDocument.trimmed().toUpper() == negativeSubDocument)
        return -maximum;
    return minimum;
}

std::shared_ptr<const MatrixRuleSet> QuotationMatrixRules()
{
    MatrixRuleSet s;
    s.values = [](const MatrixContext &c, LineValues &l) {
        SetQuotationOrOrderValues(source(c), c.settings.SET_AS_AVG_COST_QUOTATION, false, c.q, l);
    };
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> SalesOrderMatrixRules()
{
    MatrixRuleSet s;
    s.values = [](const MatrixContext &c, LineValues &l) {
        SetQuotationOrOrderValues(source(c), c.settings.SET_AS_AVG_COST_SALES_ORDER, true, c.q, l);
    };
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> DeliveryMatrixRules()
{
    MatrixRuleSet s;
    s.anySign = true;
    // "DR" is named twice on purpose-built fields: here it lowers the minimum to -maximum through
    // minimumFor(), and below it is the sub-document the stock check is skipped for.
    s.negativeSubDocument = "DR";
    s.stockCheck = MatrixStockCheck::Outgoing;
    s.stockCheckSkippedFor = "DR";
    s.values = delivery;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> PurchaseMatrixRules()
{
    MatrixRuleSet s;
    s.values = purchase;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> ReceivingMatrixRules()
{
    MatrixRuleSet s;
    s.values = receiving;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> AdjustmentMatrixRules()
{
    MatrixRuleSet s;
    s.anySign = true;
    // Makes costMode() true for "AC", where the cells hold costs instead of quantities.
    s.costModeSubDocument = "AC";
    s.minimum = -9999999;   // negative quantities take stock out
    s.stockCheck = MatrixStockCheck::IncomingNegative;
    s.values = adjustment;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> ReturnMatrixRules()
{
    MatrixRuleSet s;
    s.stockCheck = MatrixStockCheck::Outgoing;
    s.values = returnOutwards;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> TransferOutMatrixRules()
{
    MatrixRuleSet s;
    s.stockCheck = MatrixStockCheck::Outgoing;
    s.duplicateWarning = true;
    s.values = transferOut;
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> StockTakeMatrixRules()
{
    // Sets no values function, unlike the other kinds: a stock take gets no cost, price or tax
    // step from here.
    MatrixRuleSet s;
    s.maximum = 1e12;   // no limit of its own
    return make(s);
}

} // namespace documents
