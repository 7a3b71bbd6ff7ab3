#pragma once
// What a pasted clipboard line receives in each kind of document. A kind's
// description carries its rule set (data plus one field-rule function); the
// paste frame reads the set and never asks which kind it is pasting into.
// The builders below give the rule sets of the kinds that take part; a kind
// registers the one that is its own.
#include "DocumentKind.h"
#include "LineLookups.h"

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace documents {

// The Setup.ini [GENERAL] switches the document windows read when they are
// created and the paste rules use.
struct PasteSettings {
    QString SHOW_GST_ALL = "F";
    bool SET_AS_AVG_COST_QUOTATION = false;
    bool SET_AS_AVG_COST_SALES_ORDER = false;
    bool SET_AS_AVG_COST_DELIVERY = false;
    QString CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY;
    QString DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY;
    QString CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER;
    QString DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER;
    QString SHOW_SELLING_PRICE_TRANSFER;
    QString SHOW_SELLING_PRICE_PURCHASE;
    QString SHOW_SELLING_PRICE;
    // Taken as read: absent means "T".
    QString PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST = "T";

    static PasteSettings FromSetupIni();
};

// The header fields the rules read, beyond the posting's.
struct PasteHeader {
    LedgerHeader ledger;
    QDateTime date;        // S_DATE, full timestamp
    QString gstNo;         // S_GST_NO
    double foreign = 0, local = 0;  // the document rate S_FOREIGN, S_LOCAL
};

// The header fields of the document the line rules read (beyond the
// ledger's own): its date, tax number and rate.
PasteHeader ReadPasteHeader(db::Database stk, const LedgerHeader &ledger);

// One clipboard entry.
struct ClipEntry {
    QString plucode, description, linkcode, plulinkid;
    double qty = 0;
    double cost = 0;   // only from a kind whose rule set keeps costs
};

struct PasteContext {
    db::Database sys, app, stk;
    QString store;               // the window's store
    const PasteHeader &header;
    const PasteSettings &settings;
    const ClipEntry &entry;
    const ItemRecord &item;
};

// Which stock-on-hand test a kind makes before accepting a pasted line.
enum class StockCheck {
    None,
    Outgoing,     // the line takes stock out: balance - q (packages: each part, M_QTY x q)
    Incoming,     // only for q < 0: balance + q (packages: each part)
    Production,   // q > 0: each part, any type; q < 0: balance + q
};

// The party a paste needs on the header first.
enum class PasteParty { None, Customer, Supplier, DestinationStore };

struct PasteRuleSet {
    bool keepsCost = false;            // a copy keeps the lines' costs
    bool checksActiveItem = true;
    bool checksPreparedItem = false;   // the item's count flag at the store is "Y" or "K"
    QString onlyItemType;              // only items of this M_TYPE are found
    StockCheck stockCheck = StockCheck::None;
    QString stockCheckSkippedFor;      // a sub-document without the stock test
    PasteParty party = PasteParty::None;
    // Fills the line after S_PLUCODE, S_LINKCODE, S_PLULINKID and S_QTY := q.
    std::function<void(const PasteContext &, LineValues &)> fieldRules;
};

// The rule sets of the kinds that take part in the line clipboard.
std::shared_ptr<const PasteRuleSet> QuotationPasteRules();
std::shared_ptr<const PasteRuleSet> SalesOrderPasteRules();
std::shared_ptr<const PasteRuleSet> DeliveryPasteRules();
std::shared_ptr<const PasteRuleSet> PurchasePasteRules();
std::shared_ptr<const PasteRuleSet> ReceivingPasteRules();
std::shared_ptr<const PasteRuleSet> AdjustmentPasteRules();
std::shared_ptr<const PasteRuleSet> ProductionPasteRules();
std::shared_ptr<const PasteRuleSet> ReturnPasteRules();
std::shared_ptr<const PasteRuleSet> TransferOutPasteRules();
std::shared_ptr<const PasteRuleSet> StockTakePasteRules();

} // namespace documents
