#pragma once
// The value-setting steps a new line runs in each kind of document, shared
// by the two ways lines arrive in bulk: pasted from the line clipboard
// (PasteRules) and made from the cells of the attribute-and-size matrix
// (MatrixRules). Where the two differ, each rule set says so itself.
#include "LineLookups.h"
#include "PasteRules.h"

#include <optional>

namespace documents {

// What the steps read: the databases, the window's store, the header, the
// Setup.ini switches and the line's item.
struct LineSource {
    db::Database sys, app, stk;
    const QString &store;
    const PasteHeader &header;
    const PasteSettings &settings;
    const ItemRecord &item;
};

// SHOW_GST_ALL "T" and, where the kind asks for it, a tax number on the header.
bool LineTaxOn(const LineSource &s, bool needsTaxNumber);

// S_COST (rounded), no cost discount, S_COSTTOTAL.
void SetCost(double cost, LineValues &line);
// SetCost, then the input tax of the cost total while the tax is on (with
// a tax number).
void SetCostWithInputTax(const LineSource &s, double cost, LineValues &line);
// A sales line's cost: the store's average cost when useAverage and the
// store has a balance row, else the item's unit cost; S_COSTTOTAL follows.
void SetSalesCost(const LineSource &s, bool useAverage, LineValues &line);
// The price of the customer's level (unit row), with withOffer the offer
// price while the offer runs; no discount, S_TOTAL. Without a row no price
// is written. The row found, for the offer remark.
std::optional<PriceRow> SetCustomerPrice(const LineSource &s, bool withOffer, LineValues &line);
// The selling price at the store's default level (first row by quantity), S_TOTAL.
void SetStoreSellingPrice(const LineSource &s, LineValues &line);
// The delivery's remark: the offer's while it runs, else empty (with
// DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY "T" and a price row).
void SetDeliveryOfferRemark(const LineSource &s, const std::optional<PriceRow> &row, LineValues &line);

// Quotation and sales order: the sales cost, the customer's price, the
// output tax with the input code, nothing sent, due the quantity (the
// order also S_SEQNO_CALL 0).
void SetQuotationOrOrderValues(const LineSource &s, bool useAverage, bool salesOrder, double due, LineValues &line);
// Adjustment: by quantity no costs; by cost no quantity, the store's
// average cost and the new cost.
void SetAdjustmentValues(const LineSource &s, bool costMode, double cost, LineValues &line);

} // namespace documents
