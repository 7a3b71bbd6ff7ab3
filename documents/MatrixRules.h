#pragma once
// What a line made from a cell of the attribute-and-size matrix receives in
// each kind of document: which cells qualify, the stock-on-hand test, the
// transfer's duplicate warning, and the line's costs, prices, taxes and
// bookkeeping. A kind's description carries its rule set; the matrix reads
// the set and never asks which kind it fills.
#include "LineLookups.h"
#include "PasteRules.h"

#include <functional>
#include <memory>

namespace documents {

struct MatrixContext {
    db::Database sys, app, stk;
    QString store;               // the window's store
    const PasteHeader &header;
    const PasteSettings &settings;
    const ItemRecord &child;
    double q = 0;                // the cell
    bool costMode = false;       // the cell is a new unit cost
};

enum class MatrixStockCheck {
    None,
    Outgoing,          // balance - q >= 0
    IncomingNegative,  // only for q < 0 outside cost mode: balance + q >= 0
};

struct MatrixRuleSet {
    bool anySign = false;              // cells other than 0 qualify (else above 0)
    QString costModeSubDocument;       // a header of this sub-document takes costs
    double minimum = 0, maximum = 9999999;   // the cell editor's limits
    QString negativeSubDocument;       // a sub-document whose cells may be negative
    MatrixStockCheck stockCheck = MatrixStockCheck::None;
    QString stockCheckSkippedFor;      // a sub-document without the stock test
    bool duplicateWarning = false;     // with PROMPT_ALERT_MESSAGE_DUPLICATED_O "T"
    // Fills the line after its identity (parent code, child's link code,
    // key and barcode).
    std::function<void(const MatrixContext &, LineValues &)> values;

    bool costMode(const LedgerHeader &header) const;
    double minimumFor(const LedgerHeader &header) const;
};

std::shared_ptr<const MatrixRuleSet> QuotationMatrixRules();
std::shared_ptr<const MatrixRuleSet> SalesOrderMatrixRules();
std::shared_ptr<const MatrixRuleSet> DeliveryMatrixRules();
std::shared_ptr<const MatrixRuleSet> PurchaseMatrixRules();
std::shared_ptr<const MatrixRuleSet> ReceivingMatrixRules();
std::shared_ptr<const MatrixRuleSet> AdjustmentMatrixRules();
std::shared_ptr<const MatrixRuleSet> ReturnMatrixRules();
std::shared_ptr<const MatrixRuleSet> TransferOutMatrixRules();
std::shared_ptr<const MatrixRuleSet> StockTakeMatrixRules();

} // namespace documents
