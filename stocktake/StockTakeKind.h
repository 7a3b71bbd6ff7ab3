#pragma once
// The stock-take document (letter T): a store's count, limited to the items
// its preparation flagged. Posting adds each counted quantity to the balance
// the preparation froze, marks the item counted, and marks the store's
// serials waiting for the count found or not found.
#include "documents/DocumentKind.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace stocktake {

extern const QString AccessCode;               // "STOCKT"
extern const QString SkuNotFoundText;          // "Sku Code Not Found !"
extern const QString InactiveItemText;         // "Inactive Item !\r\nOnly active item allow to enter."
extern const QString NotPreparedText;          // "Not A Prepared Item !"
extern const QString SerialChangeDeniedText;   // "Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"
extern const QString NoSerialTrackingText;     // "No Serial Number Tracking !"
extern const QString SerialNumberErrorText;    // "Serial Number Error !"
extern const QString SerialsWithoutTrackingText;

// T's description.
documents::DocumentKind StockTakeKind();

// The number of a new header under "Ref.No. = YYMM000000": the year of
// `today` less 2000 and its month, two digits each, then the last six digits
// of the sequence's next number (the counter runs on across months).
QString YearMonthNumber(const QString &next, const QDate &today);

// What a posting of T reads once for the whole document.
struct CountItem {
    QString type;         // M_TYPE
    bool serial = false;  // M_SN "T"
    double unitCost = 0;
    QString plucode, linkcode, description;
};
struct CountComponent {
    QString plulinkid, plucode, linkcode;
    double qty = 0;       // M_QTY
    double unitCost = 0;
};
struct CountState {
    std::map<QString, CountItem> items;
    std::map<QString, std::vector<CountComponent>> components;   // by package key
    std::map<int, std::vector<std::pair<QString, QString>>> serials;   // seqNo -> (item key, serial)
    bool serialsWalked = false;
    bool tracking = false;   // SERIAL_NUMBER "T"
};

class StockTakeHooks : public documents::DocumentHooks {
public:
    documents::NewDocumentNumbering numbering(const TdmStkMain &document) const override;
    documents::SerialRule serialRule(const documents::LedgerHeader &header, bool stockIn) const override;
    bool checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app,
                                 db::Database stk) override;
    void beginPosting(documents::PostingContext &context) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    std::vector<std::pair<QString, QVariant>> postedLinesValues(const documents::PostingContext &context) override;
    void afterPostingLines(documents::PostingContext &context, bool posts) override;

    // The folder of the serial check's work file; empty: the program's.
    QString serialWorkFolder;
    // The date "today" means (tests set it); invalid: the clock's.
    QDate today;
    QDate Today() const { return today.isValid() ? today : QDate::currentDate(); }
};

// Registers T with the document framework (once, at start).
void RegisterStockTakeKind();
std::shared_ptr<StockTakeHooks> RegisteredStockTakeHooks();

} // namespace stocktake
