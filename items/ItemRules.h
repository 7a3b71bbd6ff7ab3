#pragma once
// The rules of an item record (`tblStock`): what a new item starts with, what a
// save checks and writes, and how an item is deleted with everything that
// hangs off it.
//
// A save writes the item row, a new item's balance row in the default store,
// its cost log lines and the after-save rows (supplier positions, remembered
// suppliers, automatic price levels, the extra barcode) in ONE transaction
// over the application, stock and history databases: a failure anywhere
// leaves none of them, and the item stays in insert or edit with what the
// user typed. A delete and its cascade are one transaction as well.
//
// The rules read a few things the item window shows beside the record (the
// exemption panel, the commission kind, the "keep" boxes ...) through the
// `entryState` hook; without a window they take the defaults of
// ItemEntryState. Work that belongs to other parts of the item master is
// reached through hooks registered here (automatic price levels, the package
// window).
#include "items/ItemSwitches.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdmStock;

namespace db {
class Dataset;
class Table;
class DbError;
enum class ErrorAction;
} // namespace db

// Which item window is active ("Stock" for the item window); decides whether
// a save adds the remembered suppliers and the automatic price levels.
extern QString ActiveItemWindow;

// Remembered as long as the program runs: the item last saved through the
// rules, and what the next new item takes when the switches
// SAVE_LINKAGE_FOR_NEXT_NEW_ITEM / SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM are "T".
extern QString LastSavedItemId;
extern QString NextItemBrand, NextItemCategory, NextItemGroup, NextItemDepartment, NextItemStockPack;
extern QStringList NextItemSuppliers;
// Forgets all of them (a new session of the tests).
void ForgetRememberedItemValues();

// What the item window shows beside the record.
struct ItemEntryState {
    bool fourTaxShown = true;       // the "Tax 4" box is visible: taxes 2 to 4 exclude each other
    bool serialShown = false;       // the "S/N Tracking" box is visible
    int commissionKind = 0;         // 0 "Percent", 1 "Amount": position 3 of M_STATUS
    bool copyToShelf = false;       // "Copy to Shelf"
    // the exemption and discount panel
    bool exemptAll = false, exemptSenior = false, exemptPwd = false;
    bool seniorDiscount = false, pwdDiscount = false;
    QString seniorPercent, pwdPercent;
    // the "keep" boxes: codes a new item takes (empty: not kept)
    QString keepBrand, keepCategory, keepGroup, keepDepartment, keepType;
};

// The 20-character status text: positions 1-2 kept from `oldStatus`, then the
// commission kind, padded with "0" to 20; position 8 the exemption, 9 and 10
// the discount flags, 11-15 and 16-20 the two percentages x 100. The
// exemption and the senior-citizen discount count only with `bir`; a PWD
// discount is stored whatever `bir` says. Percentages are rounded to two
// decimals so that they fit their five places.
QString ItemStatusText(const QString &oldStatus, const ItemEntryState &entry, bool bir);

// The message of the four-tax check, empty when the combination is allowed:
// at most one of taxes 2, 3 and 4, tax 1 with any of them.
QString FourTaxMessage(bool tax1, bool tax2, bool tax3, bool tax4);

class ItemRules {
public:
    explicit ItemRules(TdmStock &dm);

    // ---- hooks ----
    std::function<ItemEntryState()> entryState;
    // A refused save: the window shows the Record page and focuses the named
    // control ("DBEdit1", "DBEdit3", "DBEdit7", "type").
    std::function<void(const QString &control)> showRefusal;
    // Automatic price levels (AUTO_ADD_DEFINED_PRICE_LEVEL): a new row per
    // level for an item that has no price row yet. Called inside the save's
    // transaction after the item row is written, so the rows it writes on the
    // item's connections commit or roll back with the item; it must not ask
    // the user anything. The item module sets it to the price-level rules.
    std::function<void(db::Dataset &item, const QStringList &levels)> addAutoPriceLevels;
    // The package prompt's Yes: opens the package window of the saved item.
    std::function<void()> definePackage;
    // The caption the activity log names (the item window's).
    QString caption = QStringLiteral("Product Master");
    // The levels AUTO_ADD_DEFINED_PRICE_LEVEL adds, and whether the user's
    // group lacks CHGPRI (then none are added).
    QStringList autoPriceLevels;
    bool priceRightDenied = false;

    // ---- the item ----
    // Hooks the rules to the item table and the supplier links of the module.
    void Attach();
    void NewItem(db::Dataset &item);          // after the module's defaults
    void EditStarted(db::Dataset &item);      // the costs the edit starts from
    void BeforePost(db::Dataset &item);       // checks, then the whole save
    void AfterPost(db::Dataset &item);        // log, package prompt, messages
    void BeforeDelete(db::Dataset &item);     // guards, then the cascade with the row
    void AfterDelete(db::Dataset &item);
    // Saves the item in edit with its after-save work but without the save
    // checks (the default supplier emptied when its link goes).
    void SaveWithoutChecks(db::Dataset &item);

    // ---- items written by other code (the colour-size matrix's children) ----
    // What the after-save work reads of an item row.
    struct WrittenItem {
        QString key, pluCode, linkCode, type, remark, barcode;
        double unitCost = 0;
    };
    // The cost-log stamp of a save whose costs moved from the starting ones
    // (ten-thousandths): the item's fields to store with the row, and the
    // cost log lines.
    struct CostLog {
        std::vector<std::pair<QString, QVariant>> fields;
        QStringList lines;
    };
    CostLog CostLogOf(double startUnitCost, double unitCost, double startLocalCost, double localCost) const;
    // The work a save does once the row is written, for a row written by
    // other code: the new item's balance row, its cost log lines, the average
    // cost, the extra barcode row. Runs inside the caller's transaction over
    // the item's three databases. A message for the user ("Multiple Barcode
    // Found") is returned, not shown: the caller shows it after its commit.
    QString WriteAfterSave(const WrittenItem &item, const QStringList &costLines, bool inserting,
                           const QDateTime &now);

    // ---- the supplier links ----
    void SupplierTyped(db::Dataset &link);
    void CurrencyTyped(db::Dataset &link);
    void SupplierLinkPosted(db::Dataset &link);
    db::ErrorAction SupplierLinkPostError(db::Dataset &link, const db::DbError &error);
    void SupplierLinkDeleting(db::Dataset &link);
    void SupplierLinkDeleted(db::Dataset &link);

private:
    void refuse(const QString &message, const QString &control = QString(), bool okButton = false);
    void checkNewItem(db::Dataset &item);
    void checkItem(db::Dataset &item);
    void prepareRow(db::Dataset &item, bool inserting);
    void storeItem(db::Dataset &item, bool inserting);
    void afterStoreWrites(db::Dataset &item, bool inserting);
    void rememberSaved(db::Dataset &item, bool inserting);
    void insertRememberedSuppliers(const db::Dataset &item);
    void writeItemSatellites(const WrittenItem &item, const QStringList &costLines, bool inserting,
                             const QDateTime &now);
    void addExtraBarcode(const WrittenItem &item);
    static WrittenItem writtenOf(const db::Dataset &item);
    void holdForDelete(const QStringList &keys);
    void deleteCascade(const QStringList &keys);
    QStringList childrenOf(const db::Dataset &parent) const;
    ItemEntryState entry() const;
    void log(const QString &caption, const QString &action, const QString &text) const;

    TdmStock &m_dm;
    const ItemSwitches &m_switches;
    bool m_skipChecks = false;
    bool m_savedNew = false;
    QStringList m_costLines;        // cost log lines the save writes
    QList<db::Table *> m_touched;   // satellites the save wrote rows of
    QString m_afterSaveMessage;     // shown once the save is committed
    bool m_childrenDeleted = false;
    QString m_deletedText;
};

// Empties memos of the item's price and cost log (history database): the one
// given, or all three when `which` is empty. The last-change fields of the
// item and its price rows stay.
enum class StockLogMemo { Cost, Price, OfferPrice };
void ClearStockLogMemos(db::Database history, const QString &pluLinkId, const std::optional<StockLogMemo> &which);
