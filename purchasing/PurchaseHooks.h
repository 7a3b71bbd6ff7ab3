#pragma once
// The purchase order's hooks on the shared frames: a new header's defaults,
// the rules of a saved line, the checks before posting, the header's
// invoice number and commitment record, the per-line posting (item, store
// commitment, supplier link), Back and Erase of the due quantities, the
// header totals and the re-pricing after a supplier change.
#include "PurchaseKind.h"

#include "documents/DocumentKind.h"

namespace purchasing {

class PurchaseHooks : public documents::DocumentHooks {
public:
    // Set by the open order's data module.
    PurchaseSettings settings;

    std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const override;
    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    QStringList lineRuleColumns() const override;
    bool checkBeforePosting(const documents::LedgerHeader &header, db::Database stk) override;
    void beforePostingLines(documents::PostingContext &context, bool posts) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    QString backLinesExtra() const override { return QStringLiteral("S_DUEQTY = S_QTY"); }
    QString eraseLinesExtra() const override { return QStringLiteral("S_DUEQTY = 0"); }
    void updateTotals(const QString &id, db::Database stk) override;
    bool repricesLines() const override { return true; }
    // The posting's PDF copy, through the print dialog's rules.
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override;
    std::vector<std::pair<QString, QVariant>> repriceLine(const documents::LedgerHeader &header,
                                                         const documents::LedgerLine &line,
                                                         db::Database app) override;

    // The connections the line rules read (the open order's).
    db::Database app, stk;

    // The first line of the order that would take the store above the
    // item's maximum level, as the posting's refusal; empty when none.
    QString MaxLevelRefusal(const QString &id, const QString &store) const;
    // A line of `qty` that would take the store above the item's maximum
    // level (when the switch is on and no terminal file is loading): the
    // line's refusal; empty when it may be saved.
    QString LineMaxLevelRefusal(const QString &store, const QString &plulinkid, double qty) const;

};

// The supplier link of an item, the supplier's terms and the item's order
// cost, read for the cost rule.
std::optional<SupplierLink> ReadSupplierLink(db::Database app, const QString &supplier, const QString &plulinkid);
SupplierTerms ReadSupplierTerms(db::Database app, const QString &supplier);
double ItemOrderCost(db::Database app, const QString &plulinkid);
// The rates of a currency; empty when the exchange master lacks it.
std::optional<Rates> ReadRates(db::Database app, const QString &currency);
extern const QString UnknownCurrencyText;   // "Currency Not Found !\r\n" + code

// A line of `qty` of an item priced for the header's supplier: the cost
// rule's answer, the currency's rates and the line's figures. Throws
// std::runtime_error (UnknownCurrencyText and the code) for a currency the
// exchange master lacks.
struct PricedLine {
    OrderCost price;
    std::optional<Rates> rates;
    LineFigures figures;
    // The line's cost columns (cost, discount, total, their currency twins,
    // currency and rates) as stored.
    std::vector<std::pair<QString, QVariant>> costColumns() const;
};
PricedLine PriceForSupplier(db::Database app, const documents::LedgerHeader &header, const QString &plulinkid,
                            double itemOrderCost, double qty, const PurchaseSettings &settings);

} // namespace purchasing
