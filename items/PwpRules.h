#pragma once
// Purchase-with-purchase offers: MAS_PURCHASE_AMOUNT (one row per offer, with
// its receipt amount range and optional date and time windows) and
// MAS_STOCK_PURC_AMT (the items an offer sells at a special price per price
// level, up to a maximum quantity). The rules of both datasets live here so
// that the window only shows them.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QObject>
#include <functional>

namespace db {
class Dataset;
}

inline const QString PwpOfferExistsMessage = QStringLiteral("Found !\r\nCode already exist.");
inline const QString PwpLevelExistsMessage = QStringLiteral(
    "Same Status Of Price Level Found !\r\nPlease insert another status of price level.");
inline const QString PwpSkuEmptyMessage = QStringLiteral("Sku Code Empty !\r\nPlease key in the sku code.");
inline const QString PwpSkuNotFoundMessage = QStringLiteral("Sku Code Not Found !");
inline const QString PwpCaption = QStringLiteral("By Receipt Amount");

class PwpRules {
public:
    // Prepares the datasets on the application connection (not opened).
    PwpRules(db::Database app, QObject *owner);

    db::Table *tblPAmt = nullptr;          // the offers by M_CODE
    db::Table *tblPAmtStk = nullptr;       // the items of the current offer
    db::Table *tblStockPWP = nullptr;      // every item except attribute-and-size parents
    db::Table *tblStkPricePWP = nullptr;   // single-unit price rows of the current offer item

    // Opens the four datasets; read-only refuses every change of the offers.
    void open(bool readOnly);
    void close();
    bool readOnly() const { return m_readOnly; }

    // The level a new offer item starts with (the first level in code order
    // unless this is set).
    QString currentLevel;
    QString CurrentLevel() const;

    // "Y" while the item was taken from the pick list; the attribute row and
    // size column of that item.
    QString PickedFromList = QStringLiteral("N");
    int PickedRow = 0, PickedCol = 0;

    // A typed code of an attribute-and-size parent opens the attribute-and-
    // size grid for the current offer; the typed code itself is abandoned.
    std::function<void(const QString &code)> attributeSizeGrid;
    // Called after an offer item is saved or deleted (the window focuses its grid).
    std::function<void()> offerItemChanged;
    // The window caption and user the activity log names.
    QString caption = PwpCaption;
    QString user;

    // The pick list closed with a choice: the row takes the item's codes
    // (and, when new, quantity 1, the current level and price 0).
    void ItemPicked(const QString &plucode, const QString &linkcode);

    // The item-code check, run when M_PLUCODE is typed.
    void ItemCodeTyped(db::Dataset &row);

private:
    void attach();
    void log(const QString &action, const QString &text) const;
    void refuseWhenReadOnly(db::Dataset &dataset);
    void requireDelete() const;
    QString itemText(const db::Dataset &row) const;

    db::Database m_app;
    bool m_readOnly = false;
    bool m_validating = true;
    QString m_deleting;
};

// The offer lines the attribute-and-size grid writes in offer mode: for
// each child given (link code, item key) a line of the offer at the level.
struct PwpLine {
    QString linkcode, plulinkid;
    double price = 0;
};
// Deletes the offer's lines of the item at the level, then writes the lines,
// all in one transaction (all or none).
void ReplaceOfferLines(db::Database app, const QString &offer, const QString &itemCode, const QString &level,
                       double maxQty, const std::vector<PwpLine> &lines);
