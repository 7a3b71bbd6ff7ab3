#pragma once
// The three sales documents (quotation Q, sales order S, delivery order D
// with its return "DR") as document-kind descriptions, their differences as
// data, the switches their windows read, and their hooks.
#include "documents/DocumentKind.h"

#include <QString>
#include <vector>

namespace sales {

// What sets the three documents apart, one row per letter.
struct SalesDifferences {
    QString letter;
    QString moduleClass;          // "TdmQuotation"
    QString stkDatabase;          // "CoQuotationStkDB"
    QString sysDatabase;
    QString appDatabase;
    bool isDelivery = false;      // the delivery's rules (D)
    // Header defaults
    bool refNoCall = false;       // S_REFNO_CALL "0000000000" (S, D)
    bool validDate = false;       // S_VALIDDATE today + VALID_DAYS (Q, S)
    bool shipDate = false;        // S_SHIPDATE today + CUST_SHIP_DAYS (S)
    bool costTotals = false;      // S_COSTTOTAL, S_COSTNETTTL 0 (Q, S)
    bool taxFields = false;       // S_TAXABLE, S_TAXAMT 0, S_TAXRATE the window's TAX_RATE (D)
    bool salesPersonAlways = false;   // S_SALESPERSON the user always (D), else only with item links
    bool emptyShipTo = false;     // the ship-to block and S_INVOICENO empty (D)
    // Lines
    bool dueQuantities = false;   // S_SENTQTY 0, S_DUEQTY 1 at entry, S_DUEQTY follows (Q, S)
    bool seqNoCall = false;       // S_SEQNO_CALL 0 at entry (S, D)
    // Money
    bool taxNeedsNumber = false;  // line tax only with the header's tax number, customer codes first, input tax (D)
    bool lineTaxInCost = true;    // the exclusive line tax in cost digits (Q, S); D: amount digits
    bool netTotalPriceRounding = true;   // S_NETTOTAL by price rounding (Q, D); S: general
    bool headerTaxRate = false;   // S_TAXABLE, S_TAXAMT, S_LOCALCOSTTOTAL (D)
    bool profitFromOutput = false;   // header profit from the output amount (S, D)
};
const SalesDifferences &Differences(const QString &letter);
std::vector<QString> SalesLetters();

// The switches a sales window reads from Setup.ini [GENERAL] when it is
// created, given to its data module.
struct SalesSettings {
    bool setAsAvgCost = false;      // SET_AS_AVG_COST_QUOTATION / _SALES_ORDER / _DELIVERY
    bool showGst = false;           // SHOW_GST_ALL upper-cased "T"
    QString inclTaxDefault = "F";   // FORM_INCL_TAX_O
    double taxRate = 0;             // TAX_RATE (D)
    QString newReturnRefNo = "F";   // NEW_RETURN_REFNO_DELIVERY (D)
    QString offerPrice;             // CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY, upper-cased
    QString offerRemark;            // DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY, upper-cased
    bool currencyVisible = false;   // SHOW_CURRENCY_DELIVERY "T": the currency panel
    bool showOtherCostReceive = false;   // SHOW_OTHER_COST_RECEIVE
    static SalesSettings FromProgram(const QString &letter);
};

// The delivery return's own numbering: on when the switch, upper-cased, is "T".
bool ReturnNumberingOn(const QString &newReturnRefNo);

// A whole-number setting of a new header (VALID_DAYS, CUST_SHIP_DAYS,
// TAX_RATE): a value that is not a number, or not one the key takes (days
// from 0 to 99,999, a rate from 0 to 100), counts as 0, with a warning naming
// the key and its value shown once per run.
double NumberSetting(const QString &key, const QString &value);
// "<key> "<value>" is not a number: 0 is used."
QString NotANumberText(const QString &key, const QString &value);

documents::DocumentKind QuotationKind();
documents::DocumentKind SalesOrderKind();
documents::DocumentKind DeliveryKind();

// Registers the three kinds and their hooks.
void RegisterSalesKinds();

} // namespace sales
