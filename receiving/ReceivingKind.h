#pragma once
// The goods-receiving note (letter R) as a document-kind description, the
// installation's switches its rules and window read, and its hooks on the
// document framework: a new header's defaults, the rules of a saved line
// and the header totals.
#include "ReceivingRules.h"

#include "documents/DocumentKind.h"
#include "documents/PrintRefusal.h"

#include <QMap>
#include <QString>

namespace receiving {

// Access codes of the receiving note.
extern const QString AccessCode;      // "RECEIV": the window
extern const QString ReadOnlyCode;    // "READRC": the window is read-only
extern const QString CostCode;        // "INVCST": costs may be typed
inline const QString &PrintAnyCode = documents::PrintAnyStatusCode;   // "PRUNPS": a note of any status may be printed
extern const QString ReverseTransitCode;   // "RVTSIT": a transit may be reversed

// One switch of Setup.ini [GENERAL] the window reads when it is created:
// its key, its default and whether it is upper-cased after reading.
struct SetupKey {
    const char *key;
    const char *fallback;
    bool upper;
};
// The switches in the order they are read.
const std::vector<SetupKey> &SetupKeys();

struct ReceivingSettings {
    // The switches of SetupKeys() by key, as read.
    QMap<QString, QString> setup;
    QString value(const QString &key) const { return setup.value(key); }
    bool is(const QString &key, const QString &what = QStringLiteral("T")) const { return setup.value(key) == what; }

    bool readOnly = false;           // the group holds READRC
    bool costHidden = false;         // the group lacks INVCST
    bool storeLocalCost = false;     // the working store costs in the item's local cost
    bool notAllowKeyInactiveItem = false;
    bool notAllowSupplierInvoice = false;   // NOT_ALLOW_SUPP_INVC_RECV "T"
    bool showCurrency = false;       // SHOW_CURRENCY_DELIVERY "T"
    bool showExpired = false;        // SHOW_EXPIRED_RECEIVE "T"
    bool showOtherCost = false;      // SHOW_OTHER_COST_RECEIVE "T"
    bool showSellingPrice() const { return is("SHOW_SELLING_PRICE", "Y"); }
    bool showGstAll() const { return is("SHOW_GST_ALL"); }
    bool supplierCostSwitch() const { return is("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV"); }
    bool notAllowChangeRetrieved() const { return is("NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS"); }
    QString priceLevel = QStringLiteral("P1");
    Rounding rounding;
    ShownDigits digits;
    // From the file (the program folder's Setup.ini when empty) and the
    // program's settings.
    static ReceivingSettings FromProgram(const QString &setupFile = QString());
};

// The description of the receiving note.
documents::DocumentKind ReceivingKind();

class ReceivingHooks : public documents::DocumentHooks {
public:
    // Set by the open note's data module.
    ReceivingSettings settings;
    // While the retrieval or the posting writes lines, the rule that keeps a
    // note taken from an order from lines typed into the grid is off.
    bool bulkUpdate = false;
    db::Database stk;

    std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const override;
    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    QStringList lineRuleColumns() const override;
    void updateTotals(const QString &id, db::Database stk) override;
    // Serials typed on a note come into stock: one already in stock is refused.
    documents::SerialRule serialRule(const documents::LedgerHeader &, bool) const override
    {
        return documents::SerialRule::Receiving();
    }
    // The posting's PDF copy of the note, written without a window.
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override;
};

// Registers the receiving note and its hooks with the document framework.
void RegisterReceivingKind();

// Registers the posting as the receiving window's Update command and as the
// posting command of the other callers (ReceivingPosting.h).
void RegisterReceivingPosting();

} // namespace receiving
