#pragma once
// The rules of an item's price rows (MAS_STOCK_PRICE): the cascades that keep
// price, profit, mark-up, mark-down and the offers consistent while a row is
// typed, the cost cascade over every row when the item's unit or warehouse
// cost changes, and what happens around a row's save and delete (defaults,
// mix-and-match correction, price history and its log lines, stamping the
// item for the tills, rights).
//
// The item data module owns one instance for the item's own rows
// (tblStockPrice); the colour-size windows bind their children's rows with
// BindChildRows when they exist.
#include "items/PriceMath.h"
#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <memory>

class TdmStock;
namespace db {
class Dataset;
class Table;
class Field;
class Transaction;
} // namespace db

inline const QString MixMatchToRequiredMessage =
    QStringLiteral("Mix && Match Define Denied !\r\nDefault value set to Every Required Qty.");
inline const QString MixMatchToNoneMessage = QStringLiteral("Mix && Match Define Denied !\r\nDefault value set to None.");
inline const QString SamePriceLevelMessage =
    QStringLiteral("Same Status Of Price Level Found !\r\nPlease insert another status of price level.");
inline const QString PriceDeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");
inline const QString PriceChangeSource = QStringLiteral("Stock Maintenance");

// Work of later subsystems that follows the save of an item's own price row
// (the promotions keep their line of the item and level at the new price).
// They register at start; the rules call every hook after the row and its
// stamp are stored, on the item data module's application connection.
struct SavedPriceRow {
    QString pluLinkId;
    QString level;
    double price = 0;
};
using PriceRowSavedHook = std::function<void(db::Database app, const SavedPriceRow &row)>;
void RegisterPriceRowSaved(PriceRowSavedHook hook);
// Removes every hook (tests).
void ClearPriceRowSavedHooks();

// The mix-and-match rule a row is saved with, and the message shown when the
// typed one is not allowed for the deal (empty when it stands).
struct MixMatchCorrection {
    QString rule;
    QString message;
};
MixMatchCorrection CorrectMixMatch(const QString &rule, double ofQty, pricemath::Kind kind);

// The item key's price rows for the levels a new item receives: one row per
// level with the new-row defaults and price 0. Rows already there are kept.
// Returns the number of rows made. The rows are written in a transaction of
// their own unless the caller holds one on the application connection
// (inCallersTransaction), so that they go with the item's own save. The
// levels are the module's automatic ones unless the caller names them.
int CreateAutoPriceLevels(TdmStock &dm, const QString &pluLinkId, bool inCallersTransaction = false,
                          const QStringList *levelsGiven = nullptr);

// The first character of a price row's status says whether its periodical
// offers are active; the status is written as that character and nineteen "0".
bool PeriodicalOffersActive(const QString &status);
QString PeriodicalOfferStatus(bool active);

class PriceLevelRules {
public:
    // Binds the rules to the data module's tblStockPrice and to the unit and
    // warehouse cost of tblStock.
    explicit PriceLevelRules(TdmStock &dm);
    ~PriceLevelRules();
    PriceLevelRules(const PriceLevelRules &) = delete;
    PriceLevelRules &operator=(const PriceLevelRules &) = delete;

    // What the item window supplies while it exists: the tax adjustment of
    // item rows (taxable item, prices incl. tax, profit not incl. tax, the
    // rate of its EditGST box), the caption of the window in use for the
    // activity log, and its detail panels for PRESS_EDIT_TO_CHANGE_DETAIL.
    std::function<pricemath::Tax()> itemTax;
    // Its "Incl. VAT/GST" box and rate, which the tax columns of the item's
    // price rows (M_GST, M_GST_PRICE) and of the price listing show; unset,
    // those columns stay empty.
    std::function<pricemath::TaxBox()> taxBox;
    std::function<QString()> windowCaption;
    std::function<void(bool editable)> detailEditable;

    // The children's rows of the colour-size windows: prices3 is a detail of
    // the child dataset child3 (its unit cost drives their cost cascade).
    void BindChildRows(db::Table &prices3, db::Table &child3);

    // The cost cascade over every price row of the current item (or child),
    // in one transaction: all rows change or none. Prices never change.
    void ItemCostChanged();
    void ChildCostChanged();

    // The total cost of a row's deal (item rows by their level's cost kind).
    double ItemRowCost(const db::Dataset &row) const;
    double ChildRowCost(const db::Dataset &row) const;
    // The tax columns of an item row by the window's box: no tax and the price
    // itself for an item without tax 1. Only while taxBox is set.
    pricemath::Gst ItemRowGst(const db::Dataset &row) const;

    // The price log of a row whose prices moved from the starting ones (0
    // for a new row), with STOCK_LOG "T": the row's fields to store with it
    // and the lines of the price and offer-price memos. Empty otherwise.
    struct PriceLog {
        std::vector<std::pair<QString, QVariant>> fields;
        QStringList priceLines, offerLines;
        bool empty() const { return fields.empty(); }
    };
    PriceLog PriceLogOf(const QString &level, double qty, double ofQty, double startPrice, double price,
                        double startOffer, double offer) const;
    // Appends the log's lines to the item's memos, inside the caller's
    // transaction over the item and history databases.
    void WritePriceLog(const QString &pluLinkId, const PriceLog &log);

    // The prices a row had when it entered edit (0 for a new row).
    double EditStartPrice = 0, EditStartDiscPrice = 0;
    double EditStartPrice3 = 0, EditStartDiscPrice3 = 0;

private:
    struct Side;
    void bindRows(Side &side);
    void columnChanged(Side &side, db::Field &field, pricemath::Column column);
    void newRow(Side &side, db::Dataset &row);
    void beforePost(Side &side, db::Dataset &row);
    void afterPost(Side &side, db::Dataset &row);
    void beforeDelete(Side &side, db::Dataset &row);
    void afterDelete(Side &side, db::Dataset &row);
    void costCascade(Side &side);
    QString logText(const Side &side, const db::Dataset &row) const;
    void stampItem(Side &side, const QString &pluLinkId);
    pricemath::Tax taxOf(const Side &side) const;

    TdmStock &m_dm;
    std::unique_ptr<Side> m_item, m_child;
    std::unique_ptr<db::Transaction> m_saving;   // a row's save and its log lines
};
