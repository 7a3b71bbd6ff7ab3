#pragma once
// Validation of a handheld data file: every record gets a state against the
// calling document's items and stock. The eight document kinds differ only
// in the data below (caption, target-code rule, resolution order, tests), so
// the rules are pure functions over records and keyed maps read once per
// run; the dialog reads the file, runs them and writes the states back in
// one pass.
#include "HandheldFile.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace handheld {

// Record states (UPDATED), as the data file defines them.
inline const QString &StateNew = stocktake::RecordState::New;   // new / not prepared
inline const QString &StateNotFound = stocktake::RecordState::NotFound;
inline const QString &StatePassed = stocktake::RecordState::Passed;
inline const QString &StatePosted = stocktake::RecordState::Posted;
inline const QString &StateInactive = stocktake::RecordState::Inactive;
inline const QString &StateNotEnough = stocktake::RecordState::NotEnough;

// One record of a data file, as far as validation and posting read it.
struct Record {
    QString code;
    double quantity = 0;
    QString updated;
    QString sn;
    double price = 0;
    double cost = 0;
};

enum class Resolution {
    ByCodeKind,             // P, B, A; anything else: SKU, ALU, barcode, barcode table
    ReceivingKinds,         // as ByCodeKind for P, B, A and Z; no state for another code kind
    TransferOutExtension,   // ".#DO" by code kind, ".#TO" by item key, no state otherwise
    StockTakeBarcodeFirst,  // P, B, A; all codes: barcode table first, then SKU/barcode/ALU
};

// One validation entry of a document kind.
struct ValidationEntry {
    QString letter;
    QString caption;            // followed by the file name
    Resolution resolution;
    bool quantityAboveZero;     // "E" for quantities of zero and below
    bool preparedTest;          // stock take
    bool stockTest;             // the not-enough test (when the setting is on)
    bool gstSwitch;             // the caller's GST switch ticks "GST"
    bool showPriceCost;         // "Cost = Price" shown
};
const std::vector<ValidationEntry> &ValidationEntries();
// nullptr for a letter without an entry.
const ValidationEntry *FindValidationEntry(const QString &letter);

// The kind's target code (and, for a transfer out, file remark) of a file,
// by the name rules of the handheld data file.
QString TargetCode(const ValidationEntry &entry, const QString &fileName, const QString &storeCode,
                   QString *remark = nullptr);

// ---- keyed maps ---------------------------------------------------------------

struct Item {
    QString plulinkid, plucode, linkcode, barcode, alu, type;
    bool active = true;
    double unitCost = 0;
};
struct Balance {
    double balance = 0;
    double commitOut = 0;
    QString stockTakeFlag;
};
struct Component {
    QString plulinkid;
    double qty = 0;
};

// The items, barcodes, balances and components a run reads, each once. A
// code several items share gives the lowest item key.
struct ItemMaps {
    std::vector<Item> items;
    QHash<QString, int> byKey, byPlu, byBarcode, byAlu;
    QHash<QString, QString> extraBarcodes;              // barcode -> item key
    QHash<QString, Balance> balances;                    // item key -> the store's row
    QHash<QString, std::vector<Component>> components;   // package key -> its components

    void addItem(const Item &item);
    const Item *byKeyOrNull(const QString &key) const;
    const Item *find(const QHash<QString, int> &map, const QString &code) const;
};
struct MapOptions {
    QString store;
    bool balances = false;     // the store's balance rows
    bool components = false;   // package components
};
ItemMaps LoadItemMaps(db::Database app, db::Database stk, const MapOptions &options);

// ---- validation -----------------------------------------------------------------

struct ValidationSettings {
    QString codeKind = QStringLiteral("P");
    bool notAllowInactive = false;    // NOT_ALLOW_KEY_INACTIVE_ITEM "T"
    bool promptNotEnough = false;     // PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH "T"
    QString subDocument;              // delivery: the header's S_SUB_DOCUMENT
    QString extension;                // upper case, ".#DO"
};

struct Counters {
    int records = 0, passed = 0, posted = 0, notFound = 0, inactive = 0, notEnough = 0, notPrepared = 0;
};

struct ValidationOutcome {
    std::vector<QString> states;   // one per record
    // All codes: one item key per record, "-1" when none (the posting reads
    // it by position); empty for the other code kinds.
    QStringList keys;
    Counters counters;
};

// The item key a code resolves to (empty when none) by the entry's order.
QString ResolveKey(const ValidationEntry &entry, const ItemMaps &maps, const ValidationSettings &settings,
                   const QString &code, bool *noState = nullptr);
// The stock take's all-codes order: the barcode table first, then the item's
// SKU code, barcode or ALU (the lowest key of those that match).
QString StockTakeAllCodesKey(const ItemMaps &maps, const QString &code);
bool IsAllCodes(const QString &codeKind);

ValidationOutcome ValidateRecords(const ValidationEntry &entry, const std::vector<Record> &records,
                                  const ItemMaps &maps, const ValidationSettings &settings);

} // namespace handheld
