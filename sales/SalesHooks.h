#pragma once
// The hooks of the three sales kinds: one class whose differences come from
// the kind's row of SalesDifferences.
#include "SalesKinds.h"
#include "SalesMoney.h"

#include "documents/DocumentKind.h"
#include "platform/db/Dataset.h"

namespace sales {

// The customer's single-unit price of an item and its offer.
struct ItemPrice {
    bool hasRow = false;
    double price = 0;        // M_PRICE
    double offer = 0;        // M_DISCPRICE
    QDate from, to;
    bool offerActive = false;
    bool offerValidOn(const QDate &date) const { return hasRow && offerActive && from.isValid() && to.isValid() && date >= from && date <= to; }
    static ItemPrice Read(db::Database app, const QString &customer, const QString &plulinkid);
};
// The price a new line takes: the offer on its days when the offer switch
// is on (a delivery), the plain price otherwise; 0 without a price row.
double LinePrice(const SalesDifferences &d, const SalesSettings &settings, const ItemPrice &price, const QDate &date);

class SalesHooks : public documents::DocumentHooks {
public:
    explicit SalesHooks(const QString &letter) : d(Differences(letter)) {}
    const SalesDifferences &d;
    // Set by the open module of the kind.
    SalesSettings settings;
    db::Database stk, app;

    std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const override;
    documents::NewDocumentNumbering numbering(const TdmStkMain &document) const override;
    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    void updateTotals(const QString &id, db::Database stk) override;
    bool ownsTotals() const override { return true; }
    bool repricesLines() const override { return true; }
    std::vector<std::pair<QString, QVariant>> repriceLine(const documents::LedgerHeader &header,
                                                         const documents::LedgerLine &line,
                                                         db::Database app) override;
    documents::SerialRule serialRule(const documents::LedgerHeader &header, bool stockIn) const override;
    void deletingLines(TdmStkMain &document, const QString &id, int seqNo) override;
};

} // namespace sales
