#pragma once
// The stock transfer's own rules while a document is written: an item taken
// on a line (typed or picked from the list) and priced at the destination
// store's level, the quantity and tax-code handlers, the destination store
// and its re-pricing question, and the header sums. The rules give the
// line's new values; the window or the data module writes them.
#include "MovementRules.h"
#include "MovementKinds.h"

#include "documents/DocumentKind.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace documents {
class DocumentWriter;
}

class TdmStkMain;
namespace documents {
class DocumentWriter;
}

namespace movements {

extern const QString DuplicateSkuText;       // "Dupliacte Sku Found !"
extern const QString RefreshPriceQuestion;   // "Would you like to refresh the item's price ?"

using LineValues = std::vector<std::pair<QString, QVariant>>;

// The switches the transfer's entry, posting and tools read.
struct TransferSettings {
    bool promptDuplicated = false;     // PROMPT_ALERT_MESSAGE_DUPLICATED_O "T"
    bool notAllowInactive = false;     // NOT_ALLOW_KEY_INACTIVE_ITEM "T"
    bool promptQtyNotEnough = false;   // PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH "T"
    bool notAcceptItem = false;        // NOT_ACCEPT_THE_ITEM "T"
    bool showSellingPrice = false;     // SHOW_SELLING_PRICE_TRANSFER "Y"
    bool offerPrice = false;           // CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER "T"
    bool offerRemark = false;          // DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER "T"
    bool showGstAll = false;           // SHOW_GST_ALL "T"
    bool updateAvgCostStore = false;   // UPDATE_AVG_COST_STORE "T" (not upper-cased)
    bool serialNumber = false;         // SERIAL_NUMBER "T"
    // From the program's settings and the window's Setup.ini.
    static TransferSettings FromProgram();
};

// An item offered to a line.
struct ItemEntry {
    bool picked = false;          // chosen from the list rather than typed
    QString code;                 // typed: the code as typed
    int csRow = 0, csCol = 0;     // typed: the line's colour-size position
    bool droppedDown = false;     // typed: the list was dropped down for this line (the position is the list's)
    QString plulinkid;            // picked: the list row's item
    QString pickedBarcode;        // picked: the row's extra barcode
    QString lineItem;             // picked: the line's current item (a serial item may not change)
    bool lineEditing = true;      // the line is being edited or inserted
    QString destination;          // the destination box's text
    // The line's values the rules may leave as they are.
    std::optional<double> currentDefaultPrice;
    std::optional<double> currentTotal;
    double currentTaxOut = 0, currentTaxIn = 0;
};

enum class EntryOutcome {
    Filled,         // `values` go into the line
    Refused,        // the typed code is refused (after its message)
    LineCancelled,  // the line is cancelled (after its message)
    OpenMatrix,     // the colour-size entry opens for `matrixCode`; the typed code is refused silently
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Refused;
    LineValues values;
    QString matrixCode;
};

// The values of a line a rule reads besides what it sets.
struct PricedLine {
    double qty = 1;
    std::optional<double> defaultPrice;   // S_DEFAULT_PRICE as it is
    std::optional<double> total;          // S_TOTAL as it is
};

class TransferEntry {
public:
    // store: the window's (the from) store.
    TransferEntry(db::Database sys, db::Database app, db::Database stk, QString store, TransferSettings settings);

    const TransferSettings &settings() const { return m_settings; }
    // Re-reads the store's balance snapshot (average costs of its rows).
    void RefreshBalanceSnapshot();
    // The window changed its store: the from store and its snapshot follow.
    void SetStore(const QString &store);

    // An item typed or picked on a line of the document; shows the
    // refusals and warnings and gives the line's new values.
    EntryResult EnterItem(const documents::LedgerHeader &header, const QString &gstNo, const ItemEntry &entry);

    // The quantity changed: cost total and price total.
    static LineValues QuantityChanged(double qty, double cost, double costDisc, double price);
    // The output tax code chosen in the grid.
    LineValues TaxCodeChosen(const QString &symbol, double total) const;
    // The active output tax codes a line may take (symbol, group's words,
    // rate), in symbol order.
    struct TaxChoice {
        QString symbol, group;
        double rate = 0;
    };
    std::vector<TaxChoice> OutputTaxCodes() const;
    // The destination's tax number (empty when the store or its number is missing).
    QString DestinationGstNo(const QString &store) const;

    // The price, total, default price and remark of an item at a level on
    // the document date (the entry's and the re-pricing's rule): `refresh`
    // zeroes the total where the re-pricing does. Empty when prices are off
    // and no remark is made.
    LineValues Pricing(const QString &plulinkid, const QString &level, const QDate &date, const PricedLine &line,
                       bool roundTotal, bool refresh) const;
    // The destination's default price level; `missing` when it is not found.
    QString LevelOf(const QString &store, const QString &missing) const;

private:
    bool balanceAccepted(const QString &plulinkid, const QString &type) const;

    db::Database m_sys, m_app, m_stk;
    QString m_store;
    TransferSettings m_settings;
    std::map<QString, double> m_avgCosts;   // the store's snapshot
};

// After a header save that changed the destination store of a document
// with lines: asks whether to re-price. Yes re-prices every line at the new
// destination (with its taxes); No writes only the destination into the
// lines, unless the save already did (linesTookIt). Both write only while
// the document is on hold. Returns whether it asked.
bool DestinationSaved(TdmStkMain &document, const QString &id, bool linesTookIt = false);
// The header's destination store written into every line of the document,
// through its writer (inside the write that holds it).
void LinesTakeDestination(documents::DocumentWriter &w);

// A line's output and input tax from the item's six tax columns (output
// code, transaction and group, then the input ones) on a total: the codes
// are copied; a code in the active list sets the taxable amount, rate and
// tax; a code outside it keeps the line's tax (currentOut, currentIn). The
// sums with tax are cost-rounded when `roundSums`.
LineValues LineTaxes(db::Database app, const QVariantList &codes, double total, double currentOut, double currentIn,
                     bool roundSums);

// The transfer's header sums: cost total, price total with output tax,
// quantity and the sixteen tax-group sums.
void UpdateTransferTotals(db::Database stk, const QString &id);

// The output and input tax of every line recomputed on its own rates, and
// the header sums, in one write of a held document (refused with the
// ledger's text once it is no longer on hold).
bool RecomputeLineTaxes(TdmStkMain &document, const QString &id);
// The taxes of every line from its total and rates (the tool's writes,
// without the totals), for a caller's transaction.
void WriteLineTaxes(documents::DocumentWriter &w);

} // namespace movements
