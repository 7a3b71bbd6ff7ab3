#pragma once
// The item entry screen's list: many items of a purchase order, goods
// receiving or stock take offered in one grid with a quantity column, then
// turned into document lines at OK. The list lives in a work table of its
// own in-memory database, so that two users (or two screens of one user)
// never see or empty each other's rows. No widget: the screen shows the
// rows and passes edits here.
#include "platform/db/Connection.h"
#include "platform/db/LocalDb.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class TdmStkMain;

namespace documents {

extern const QString FilterCriteriaTitle;   // "Filter Criteria :-"
extern const QString SkuNotFoundTitle;      // "Sku Code Not Found !"
extern const QString InactiveItemText;      // "Inactive Item !" + line break + ...

enum class EntryMode { Purchase, Receiving, StockTake };   // P, R, T
enum class ItemOption { AllItems, SupplierItems };

// The user's item links: 0 none, 1 brand, 2 category, 3 group, 4 department.
struct ItemLinks {
    int type = 0;
    QStringList codes;
    // The logged-in user's links (UserLinkType, UserLinkCodes).
    static ItemLinks OfUser();
    // "('B01','B''2')" -> B01, B'2
    static QStringList ParseCodes(const QString &quotedList);
};

// The user's item links as a condition on the item master's classification
// columns, its values appended (bound); false when the user has no links.
bool AddItemLinkCondition(const ItemLinks &links, QStringList &conditions, QVariantList &values);

// What the build of a purchase order reads from its header.
struct EntryHeader {
    QDate date;
    QString currency;
    double foreign = 0;
    double local = 0;
};

struct SupplierItemRow {
    QString plucode, linkcode, plulinkid, desc, color, size;
    QString brand, category, group, department, shelf, supplier;
    int csRow = 0, csCol = 0;
    double balance = 0;    // the quantity keyed
    double cost = 0;       // order cost (P), unit cost (R)
    double origCost = 0;   // cost in the row's currency (P), copy of the unit cost (R)
};

// The stock balance row of an item at the screen's store, shown beside it.
struct StockFigures {
    double balance = 0, commitIn = 0, commitOut = 0, lpCost = 0;
    QDate lpDate;
};

// The ten bounds of the filter: brand, category, group, department, shelf,
// each From and To.
struct FilterRanges {
    std::array<QString, 5> from, to;
};

class SupplierItem {
public:
    // his: the history database, where a stock take finds the store's
    // prepared items and serials (needed in that mode only).
    SupplierItem(EntryMode mode, db::Database app, db::Database stk, db::Database his = {});
    ~SupplierItem();
    SupplierItem(const SupplierItem &) = delete;
    SupplierItem &operator=(const SupplierItem &) = delete;

    EntryMode mode() const { return m_mode; }

    // Fills the list for the option, the supplier and the user's links; a
    // stock take lists the items prepared for the store given in place of
    // the supplier, with their serials, whatever the option.
    // Any database error is shown in an error box, in every mode, and gives
    // false; the rows built before it stay.
    bool Build(ItemOption option, const QString &supplier, const EntryHeader &header, const ItemLinks &links);

    // Rows shown (filtered), in the sort order.
    std::vector<SupplierItemRow> Rows() const;
    int TotalItems() const { return m_total; }
    int ShownItems() const;
    // "#Items:" + shown + "/" + total
    QString Counter() const;

    // The quantity keyed into a row, rounded as a quantity.
    void SetQuantity(const QString &plulinkid, double quantity);
    // In P a row with a currency takes its cost in "Curr. Cost" only, one
    // without in "Order Cost" only; false when the edit is to be cancelled.
    bool CostEditable(const SupplierItemRow &row, bool currencyColumn) const;
    void SetCost(const QString &plulinkid, double cost, bool currencyColumn);

    // Sort items: "Sku Code", "Description", "Brand", "Category", "Group",
    // "Department", "Department - AS", "Shelf".
    static const QStringList SortItems;
    void SortBy(const QString &item);

    // "View" of the filter dialog: with checked, keeps the rows whose
    // classification lies in every range (an empty From admits everything
    // up to To); without, shows every row. FilterCriteria follows.
    void ApplyFilter(bool checked, const FilterRanges &ranges, bool reportWithCriteria);
    const QString &FilterCriteria() const { return m_criteria; }
    // The codes of the master list of a range (0 brand .. 4 shelf), in code
    // order: what the filter's look-up boxes offer.
    QStringList FilterCodes(int range) const;

    // Stock take: the serials prepared for the store, of one item (in
    // serial order) and of every listed item by item key.
    QStringList Serials(const QString &plulinkid) const;
    QHash<QString, QStringList> SerialsByItem() const;

    // The balance rows of the listed items at a store, by item key.
    QHash<QString, StockFigures> StockFiguresAt(const QString &store) const;
    // The order date and currency of the document's header.
    EntryHeader HeaderOf(const QString &id) const;
    // The supplier's name for the caption line; empty when unknown.
    QString SupplierName(const QString &code) const;
    // The store's name for a stock take's caption line (sys: the system
    // database); empty when unknown.
    static QString StoreName(db::Database sys, const QString &code);

    // OK: every row with a quantity, shown or filtered out, becomes a line
    // of the document in one transaction with the header totals once at the
    // end. Unknown items and (with NOT_ALLOW_KEY_INACTIVE_ITEM "T") inactive
    // ones are reported one box each and skipped. False when the document
    // refused the lines (nothing written).
    bool WriteLines(TdmStkMain &dm, const QString &id, const QString &expectedStatus, const QString &priceLevel,
                    bool showSellingPrice);

private:
    void createWorkTable();
    void createWorkIndexes();
    void buildItems(ItemOption option, const QString &supplier, const ItemLinks &links);
    void buildPrepared(const QString &store, const ItemLinks &links);
    void applySupplierCosts(const QString &supplier, const EntryHeader &header);
    SupplierItemRow rowOf(const QVariantList &r) const;

    EntryMode m_mode;
    db::Database m_app, m_stk, m_his;
    std::unique_ptr<db::LocalDatabase> m_work;
    int m_total = 0;
    QString m_order = QStringLiteral("M_PLUCODE, M_LINKCODE");
    QString m_where;             // the filter, built from constant column names only
    QVariantList m_whereValues;
    QString m_criteria;
};

} // namespace documents
