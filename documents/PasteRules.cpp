/*
 * Turns a clipboard entry into the values of a document line, by the rules of the document's kind.
 * Each builder fills a PasteRuleSet with plain settings for the tests made before a line is
 * accepted and a fieldRules function that may write costs, prices and taxes. The functions hand
 * their context to the shared line helpers through source(). S_QTY must be on the line before
 * fieldRules runs, because amounts are worked from it, and taxes follow the totals they are based
 * on. FromSetupIni and ReadPasteHeader supply the switches and header values.
 */
#include "PasteRules.h"

#include "LineValueRules.h"

#include "platform/db/Sql.h"

#include "platform/ini/IniFile.h"
#include "shell/Settings.h"

namespace documents {

PasteSettings PasteSettings::FromSetupIni()
{
    // The upper-cased switches without a default of their own come back empty when the key is
    // absent, so their later comparisons with "T" or "Y" fail and the option is off.
    const ini::IniFile setup(SetupIni());
    auto upper = [&](const char *key, const QString &def = QString()) {
        return setup.readString("GENERAL", key, def).toUpper();
    };
    PasteSettings s;
    s.SHOW_GST_ALL = upper("SHOW_GST_ALL", "F");
    s.SET_AS_AVG_COST_QUOTATION = setup.readBool("GENERAL", "SET_AS_AVG_COST_QUOTATION", false);
    s.SET_AS_AVG_COST_SALES_ORDER = setup.readBool("GENERAL", "SET_AS_AVG_COST_SALES_ORDER", false);
    s.SET_AS_AVG_COST_DELIVERY = setup.readBool("GENERAL", "SET_AS_AVG_COST_DELIVERY", false);
    s.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY = upper("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY");
    s.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY = upper("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY");
    s.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER = upper("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER");
    s.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER = upper("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER");
    s.SHOW_SELLING_PRICE_TRANSFER = upper("SHOW_SELLING_PRICE_TRANSFER");
    s.SHOW_SELLING_PRICE_PURCHASE = upper("SHOW_SELLING_PRICE_PURCHASE");
    s.SHOW_SELLING_PRICE = upper("SHOW_SELLING_PRICE");
    // taken as read, not upper-cased
    s.PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST =
        setup.readString("GENERAL", "PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST", "T");
    return s;
}

namespace {

// The braces fill LineSource by position, so this order has to follow that struct's fields.
LineSource source(const PasteContext &c)
{
    return {c.sys, c.app, c.stk, c.store, c.header, c.settings, c.item};
}

bool taxOn(const PasteContext &c, bool needsTaxNumber)
{
    return LineTaxOn(source(c), needsTaxNumber);
}

void delivery(const PasteContext &c, LineValues &line)
{
    const LineSource s = source(c);
    // A "DR" line is stored with a negative quantity: a pasted 5 becomes -5, while an entry that
    // is already negative keeps its sign. The turn comes first so that the cost and price helpers
    // get the line with its final quantity.
    if (c.header.ledger.subDocument.toUpper() == "DR" && c.entry.qty > 0)
        line.set("S_QTY", -c.entry.qty);
    SetSalesCost(s, c.settings.SET_AS_AVG_COST_DELIVERY, line);
    // The price row is kept because the offer remark at the end is made from the same row.
    const auto row =
        SetCustomerPrice(s, c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY == "T", line);
    line.set("S_SEQNO_CALL", 0);
    // The tax follows the final total (the delivery's own save rule would
    // compute it again from that total anyway).
    if (taxOn(c, true))
        ApplyOutputTax(c.app, c.item, line.number("S_TOTAL"), line);
    SetDeliveryOfferRemark(s, row, line);
}

// The item's cost at the window's store: its local cost where the store keeps one.
double storeCost(const PasteContext &c)
{
    return StoreKeepsLocalCost(c.sys, c.store) ? c.item.localCost : c.item.unitCost;
}

void receiving(const PasteContext &c, LineValues &line)
{
    SetCostWithInputTax(source(c), storeCost(c), line);
    line.set("S_SEQNO_CALL", 0);
    if (c.settings.SHOW_SELLING_PRICE.toUpper() == "Y")
        SetStoreSellingPrice(source(c), line);
}

// Settles the unit cost, discount and currency first, then writes the amounts. The cost starts as
// the item's order cost and gives way to the supplier's terms for the item. Within those terms a
// special cost inside its dates wins over the second cost, which counts from its own start date.
void purchase(const PasteContext &c, LineValues &line)
{
    const QDateTime date = c.header.date;
    const double q = line.number("S_QTY");
    QString currency;
    double discount = 0;
    bool discountFound = false;
    double cost = CostRounded(c.item.orderCost);
    const auto terms = FindSupplierItemTerms(c.app, c.header.ledger.supplier, c.item.plulinkid);
    if (terms) {
        currency = terms->currency;
        // Terms with a currency give the cost in that currency; terms without one give it as an
        // order cost.
        cost = currency.isEmpty() ? terms->orderCost : terms->currencyAmt;
        if (DateBetween(date, terms->dateFrom, terms->dateTo) && terms->spcOrderCost)
            cost = CostRounded(*terms->spcOrderCost);
        else if (terms->costDate2.isValid() && terms->orderCost2 && date >= terms->costDate2)
            cost = CostRounded(*terms->orderCost2);
        // discountFound records that the item's own discount period applies, even when its
        // discount is 0, so the supplier's general discount below cannot replace it.
        if (DateBetween(date, terms->discountFrom, terms->discountTo)) {
            discount = terms->discount;
            discountFound = true;
        }
    }
    const auto supplier = FindSupplierTerms(c.app, c.header.ledger.supplier);
    // The supplier's currency counts only when the item's terms name none. The cost is then still
    // in local money and is turned into the currency here: with a rate of 1 foreign to 4 local, a
    // cost of 8 becomes 2.
    if ((!terms || terms->currency.isEmpty()) && supplier && !supplier->currency.isEmpty()) {
        currency = supplier->currency;
        // the document's rate; without one the cost stays unconverted
        if (c.header.local != 0)
            cost = CostRounded(c.header.foreign * cost / c.header.local);
    }
    if (!discountFound && supplier && DateBetween(date, supplier->dateFrom, supplier->dateTo))
        discount = supplier->discount;

    // The currency's amounts are worked out first and the local ones derived from them. For 10
    // units at 2 with 5 percent discount, S_LOCALCOSTDISC is 10 * 2 * 5 / 100 = 1 and
    // S_LOCALCOSTTOTAL is 19. S_COSTTOTAL is built from the converted, rounded unit cost and
    // discount, not by converting the 19, so that it agrees with the line's own figures.
    if (!currency.isEmpty()) {
        // a new purchase line carries the document's rate until a currency is found
        CurrencyRate rate{QString(), c.header.foreign, c.header.local};
        if (const auto found = FindCurrency(c.app, currency)) {
            rate = *found;
            line.set("S_CURRENCY", found->code);
            line.set("S_FOREIGN", found->foreign);
            line.set("S_LOCAL", found->local);
        } else {
            line.set("S_FOREIGN", rate.foreign);
            line.set("S_LOCAL", rate.local);
        }
        line.set("S_LOCALCOST", cost);
        line.set("S_LOCALCOSTDISC", CostRounded(q * cost * discount / 100));
        line.set("S_LOCALCOSTTOTAL", CostRounded(q * cost - line.number("S_LOCALCOSTDISC")));
        // A zero rate never divides: the cost stays in the currency's figures.
        line.set("S_COST", CostRounded(rate.toLocal(cost).value_or(cost)));
        line.set("S_COSTDISC",
                 CostRounded(rate.toLocal(line.number("S_LOCALCOSTDISC")).value_or(line.number("S_LOCALCOSTDISC"))));
        line.set("S_COSTTOTAL", CostRounded(q * line.number("S_COST") - line.number("S_COSTDISC")));
    } else {
        // Without a currency the switch decides between the supplier's cost and the item's general
        // order cost. The discount is taken from whichever ends up in S_COST, and the S_LOCAL...
        // fields are plain copies, so they must be set last.
        line.set("S_COST", cost);
        if (c.settings.PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST == "T")
            line.set("S_COST", c.item.orderCost);
        line.set("S_COSTDISC", CostRounded(q * line.number("S_COST") * discount / 100));
        line.set("S_COSTTOTAL", CostRounded(q * line.number("S_COST") - line.number("S_COSTDISC")));
        line.set("S_LOCALCOST", line.get("S_COST"));
        line.set("S_LOCALCOSTDISC", line.get("S_COSTDISC"));
        line.set("S_LOCALCOSTTOTAL", line.get("S_COSTTOTAL"));
    }
    if (taxOn(c, true))
        ApplyInputTax(c.app, c.item, line.number("S_COSTTOTAL"), line);
    if (c.settings.SHOW_SELLING_PRICE_PURCHASE == "T")
        SetStoreSellingPrice(source(c), line);
    // Nothing of a new line has been delivered yet, so the whole pasted quantity is due.
    line.set("S_SENTQTY", 0.0);
    line.set("S_DUEQTY", c.entry.qty);
}

void adjustment(const PasteContext &c, LineValues &line)
{
    // The entry's cost has a value only when the lines were copied from a kind whose rule set has
    // keepsCost.
    SetAdjustmentValues(source(c), c.header.ledger.subDocument.toUpper() == "AC", c.entry.cost, line);
}

void returnOutwards(const PasteContext &c, LineValues &line)
{
    SetCostWithInputTax(source(c), storeCost(c), line);
}

// Values the line at the item's unit cost and, when selling prices are shown, at the price level
// of the destination store rather than the sending one. Without that switch row stays empty and no
// offer remark is written either.
void transferOut(const PasteContext &c, LineValues &line)
{
    SetCost(c.item.unitCost, line);
    std::optional<PriceRow> row;
    if (c.settings.SHOW_SELLING_PRICE_TRANSFER == "Y") {
        row = UnitPriceRow(c.app, c.item.plulinkid, StoreDefaultPriceLevel(c.sys, c.header.ledger.storeTo));
        // A pasted line takes the destination's normal price, as a keyed one does.
        if (row) {
            line.set("S_PRICE", row->price);
            line.set("S_DEFAULT_PRICE", row->price);
        }
        // With a normal price of 10, a running offer of 8 and 3 units, the total is 30 when the
        // offer switch is off and 24 when it is on. S_DEFAULT_PRICE keeps the 10 in both cases.
        if (c.settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER != "T")
            line.set("S_TOTAL", AmountRounded(line.number("S_PRICE") * line.number("S_QTY")));
        else if (row) {
            if (OfferRuns(*row, c.header.date))
                line.set("S_PRICE", row->discPrice);
            line.set("S_TOTAL", AmountRounded(line.number("S_PRICE") * line.number("S_QTY")));
        }
    }
    // Both taxes are worked from the same S_TOTAL, so the price block has to come before them.
    if (taxOn(c, true)) {
        ApplyOutputTax(c.app, c.item, line.number("S_TOTAL"), line);
        ApplyInputTax(c.app, c.item, line.number("S_TOTAL"), line);
    }
    // Outside the offer's dates an empty remark is written, which clears any S_REASON already on
    // the line.
    if (c.settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER == "T" && row)
        line.set("S_REASON", OfferRuns(*row, c.header.date) ? OfferRemark(*row) : QString());
}

// Holders share one set through a pointer to const, so no document window can change the rules of
// another.
std::shared_ptr<const PasteRuleSet> make(PasteRuleSet set)
{
    return std::make_shared<const PasteRuleSet>(std::move(set));
}

} // namespace

std::shared_ptr<const PasteRuleSet> QuotationPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Customer;
    // Quotation and sales order share one filler; they differ in the average cost switch and in
    // the flag passed after it.
    s.fieldRules = [](const PasteContext &c, LineValues &l) {
        SetQuotationOrOrderValues(source(c), c.settings.SET_AS_AVG_COST_QUOTATION, false, c.entry.qty, l);
    };
    return make(s);
}

std::shared_ptr<const PasteRuleSet> SalesOrderPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Customer;
    s.fieldRules = [](const PasteContext &c, LineValues &l) {
        SetQuotationOrOrderValues(source(c), c.settings.SET_AS_AVG_COST_SALES_ORDER, true, c.entry.qty, l);
    };
    return make(s);
}

std::shared_ptr<const PasteRuleSet> DeliveryPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Customer;
    // delivery() makes a "DR" quantity negative, so the test for outgoing stock is left out for
    // that sub-document.
    s.stockCheck = StockCheck::Outgoing;
    s.stockCheckSkippedFor = "DR";
    s.fieldRules = delivery;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> PurchasePasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Supplier;
    s.fieldRules = purchase;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> ReceivingPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Supplier;
    s.fieldRules = receiving;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> AdjustmentPasteRules()
{
    PasteRuleSet s;
    // Keeping costs on a copy is what gives adjustment() an entry cost to work with.
    s.keepsCost = true;
    s.stockCheck = StockCheck::Incoming;
    s.stockCheckSkippedFor = "AC";
    s.fieldRules = adjustment;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> ProductionPasteRules()
{
    PasteRuleSet s;
    s.onlyItemType = "CP";
    s.stockCheck = StockCheck::Production;
    // The function does nothing but must be there: calling an empty std::function throws
    // std::bad_function_call.
    s.fieldRules = [](const PasteContext &, LineValues &) {};
    return make(s);
}

std::shared_ptr<const PasteRuleSet> ReturnPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::Supplier;
    s.stockCheck = StockCheck::Outgoing;
    s.fieldRules = returnOutwards;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> TransferOutPasteRules()
{
    PasteRuleSet s;
    s.party = PasteParty::DestinationStore;
    s.stockCheck = StockCheck::Outgoing;
    s.fieldRules = transferOut;
    return make(s);
}

std::shared_ptr<const PasteRuleSet> StockTakePasteRules()
{
    PasteRuleSet s;
    // A stock take swaps the usual active-item test for the test of the item's count flag, and
    // leaves the line's values as the paste set them.
    s.checksActiveItem = false;
    s.checksPreparedItem = true;
    s.fieldRules = [](const PasteContext &, LineValues &) {};
    return make(s);
}

// The columns are read by position, so the SELECT list and the indexes below must change together.
// When the ledger row is missing, the date stays invalid and the rate 0, and purchase() then skips
// its conversion by the header rate.
PasteHeader ReadPasteHeader(db::Database stk, const LedgerHeader &ledger)
{
    PasteHeader header;
    header.ledger = ledger;
    const std::vector<db::Row> found =
        db::rows(stk, "SELECT S_DATE, S_GST_NO, S_FOREIGN, S_LOCAL FROM STK_MLEDGER WHERE S_ID = ?", {ledger.id});
    if (!found.empty()) {
        header.date = found.front().at(0).toDateTime();
        header.gstNo = found.front().at(1).toString();
        header.foreign = found.front().at(2).toDouble();
        header.local = found.front().at(3).toDouble();
    }
    return header;
}

} // namespace documents
