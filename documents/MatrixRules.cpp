#include "MatrixRules.h"

namespace documents {

namespace {

std::shared_ptr<const MatrixRuleSet> make(MatrixRuleSet s)
{
    return std::make_shared<const MatrixRuleSet>(std::move(s));
}

bool outputTaxOn(const MatrixContext &c, bool needsTaxNumber)
{
    return c.settings.SHOW_GST_ALL == "T" && (!needsTaxNumber || !c.header.gstNo.trimmed().isEmpty());
}

bool inputTaxOn(const MatrixContext &c)
{
    return c.settings.SHOW_GST_ALL == "T" && !c.header.gstNo.trimmed().isEmpty();
}

void costTotal(LineValues &line)
{
    line.set("S_COSTTOTAL", CostRounded(line.number("S_QTY") * line.number("S_COST") - line.number("S_COSTDISC")));
}

// Quotation, sales order, delivery: the store's average cost when the
// window asks for it and the store has a balance row, else the unit cost.
void salesCost(const MatrixContext &c, bool useAverage, LineValues &line)
{
    const std::optional<double> average = useAverage ? StoreAverageCost(c.stk, c.store, c.child.plulinkid)
                                                     : std::nullopt;
    line.set("S_COST", CostRounded(average ? *average : c.child.unitCost));
    line.set("S_COSTTOTAL", CostRounded(line.number("S_QTY") * line.number("S_COST")));
}

void unitCost(const MatrixContext &c, LineValues &line)
{
    line.set("S_COST", CostRounded(c.child.unitCost));
    line.set("S_COSTDISC", 0.0);
    costTotal(line);
}

void outputTax(const MatrixContext &c, LineValues &line, bool withInputCode)
{
    ApplyOutputTax(c.app, c.child, line.number("S_TOTAL"), line);
    if (withInputCode)
        line.set("S_GST_CODE_I", c.child.gstCodeInput);
}

// The price of the customer's level (unit row); with the offer rule the
// offer price while the offer runs. Without a row no price is written.
void customerPrice(const MatrixContext &c, bool withOffer, LineValues &line)
{
    const auto row = UnitPriceRow(c.app, c.child.plulinkid, CustomerPriceLevel(c.app, c.header.ledger.customer));
    if (row)
        line.set("S_PRICE", withOffer && OfferRuns(*row, c.header.date) ? row->discPrice : row->price);
    line.set("S_DISCOUNT", 0.0);
    line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE") - line.number("S_DISCOUNT")));
}

// The selling price at the store's default level, first row by quantity.
void storePrice(const MatrixContext &c, LineValues &line)
{
    const auto row = FirstPriceRow(c.app, c.child.plulinkid, StoreDefaultPriceLevel(c.sys, c.store));
    line.set("S_PRICE", AmountRounded(row ? row->price : 0));
    line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
}

void quotationOrOrder(const MatrixContext &c, LineValues &line, bool useAverage, bool salesOrder)
{
    salesCost(c, useAverage, line);
    customerPrice(c, false, line);
    if (outputTaxOn(c, false))
        outputTax(c, line, true);
    if (salesOrder)
        line.set("S_SEQNO_CALL", 0);
    line.set("S_SENTQTY", 0.0);
    line.set("S_DUEQTY", c.q);
}

void delivery(const MatrixContext &c, LineValues &line)
{
    salesCost(c, c.settings.SET_AS_AVG_COST_DELIVERY, line);
    customerPrice(c, c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY == "T", line);
    if (outputTaxOn(c, false))
        outputTax(c, line, true);
    line.set("S_SEQNO_CALL", 0);
    if (c.settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY == "T") {
        const auto row = UnitPriceRow(c.app, c.child.plulinkid, CustomerPriceLevel(c.app, c.header.ledger.customer));
        if (row)
            line.set("S_REASON", OfferRuns(*row, c.header.date) ? OfferRemark(*row) : QString());
    }
}

// The supplier's cost of the child on the order's date: special cost in
// its window, then the second cost from its date, then the supplier's
// order cost, then the item's; in the order's currency when it has one.
void purchase(const MatrixContext &c, LineValues &line)
{
    double cost = c.child.orderCost;
    if (const auto terms = FindSupplierItemTerms(c.app, c.header.ledger.supplier, c.child.plulinkid)) {
        const QDateTime &date = c.header.date;
        if (terms->dateFrom.isValid() && terms->dateTo.isValid() && DateBetween(date, terms->dateFrom, terms->dateTo) &&
            terms->spcOrderCost)
            cost = *terms->spcOrderCost;
        else if (terms->costDate2.isValid() && date >= terms->costDate2 && terms->orderCost2)
            cost = *terms->orderCost2;
        else if (terms->orderCost != 0)
            cost = terms->orderCost;
    }
    cost = CostRounded(cost);
    // a zero local rate leaves the cost unconverted rather than dividing by it
    if (!c.header.ledger.currency.trimmed().isEmpty() && c.header.local != 0)
        cost = CostRounded(cost * c.header.foreign / c.header.local);
    line.set("S_COST", cost);
    line.set("S_COSTDISC", 0.0);
    costTotal(line);
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_COSTTOTAL"), line);
    if (c.settings.SHOW_SELLING_PRICE_PURCHASE.toUpper() == "T")
        storePrice(c, line);
    line.set("S_SENTQTY", 0.0);
    line.set("S_DUEQTY", c.q);
}

void receiving(const MatrixContext &c, LineValues &line)
{
    unitCost(c, line);
    line.set("S_SEQNO_CALL", 0);
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_COSTTOTAL"), line);
    if (c.settings.SHOW_SELLING_PRICE.toUpper() == "Y")
        storePrice(c, line);
}

void adjustment(const MatrixContext &c, LineValues &line)
{
    if (!c.costMode) {
        line.set("S_AVGCOST", 0.0);
        line.set("S_COST", 0.0);
        return;
    }
    line.set("S_QTY", 0.0);
    line.set("S_AVGCOST", CostRounded(StoreAverageCost(c.stk, c.store, c.child.plulinkid).value_or(0)));
    line.set("S_COST", c.q);
}

void returnOutwards(const MatrixContext &c, LineValues &line)
{
    unitCost(c, line);
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_COSTTOTAL"), line);
}

void transferOut(const MatrixContext &c, LineValues &line)
{
    unitCost(c, line);
    // the destination's level serves the price and the offer remark alike
    const QString level = StoreDefaultPriceLevel(c.sys, c.header.ledger.storeTo.trimmed());
    const auto row = UnitPriceRow(c.app, c.child.plulinkid, level);
    if (c.settings.SHOW_SELLING_PRICE_TRANSFER.toUpper() == "Y") {
        if (c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER.toUpper() != "T") {
            if (row)
                line.set("S_PRICE", row->price);
            line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
        } else if (row) {
            line.set("S_PRICE", OfferRuns(*row, c.header.date) ? row->discPrice : row->price);
            line.set("S_TOTAL", AmountRounded(line.number("S_QTY") * line.number("S_PRICE")));
        }
    }
    if (c.settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER.toUpper() == "T" && row && OfferRuns(*row, c.header.date))
        line.set("S_REASON", OfferRemark(*row));
    if (outputTaxOn(c, true))
        outputTax(c, line, false);
    if (inputTaxOn(c))
        ApplyInputTax(c.app, c.child, line.number("S_TOTAL"), line);
}

} // namespace

bool MatrixRuleSet::costMode(const LedgerHeader &header) const
{
    return !costModeSubDocument.isEmpty() && header.subDocument.trimmed().toUpper() == costModeSubDocument;
}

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
        quotationOrOrder(c, l, c.settings.SET_AS_AVG_COST_QUOTATION, false);
    };
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> SalesOrderMatrixRules()
{
    MatrixRuleSet s;
    s.values = [](const MatrixContext &c, LineValues &l) {
        quotationOrOrder(c, l, c.settings.SET_AS_AVG_COST_SALES_ORDER, true);
    };
    return make(s);
}

std::shared_ptr<const MatrixRuleSet> DeliveryMatrixRules()
{
    MatrixRuleSet s;
    s.anySign = true;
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
    MatrixRuleSet s;
    s.maximum = 1e12;   // no limit of its own
    return make(s);
}

} // namespace documents
