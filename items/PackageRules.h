#pragma once
// The components of a package item (MAS_STOCK_HM, `tblStockHM` of the item
// data module): how a typed component is checked and filled, what storing and
// deleting one does to the package item, the package's cost from its
// components ("Calc") and its price at a price level.
//
// Sums are kept as fixed point with four decimals, each addition rounded, so
// that a package of many components adds exactly what the rows show.
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TdmStock;
struct AttrSizeLine;
namespace db {
class Dataset;
class Query;
class DbError;
enum class ErrorAction;
} // namespace db

inline const QString SkuNotFoundMessage = QStringLiteral("Sku Code Not Found !");
inline const QString SkuLinkedMessage = QStringLiteral("Sku Code Linked !");
inline const QString CostDivideResetMessage =
    QStringLiteral("Cost Divide Set To NO !\r\nOnly for One to One Measurement Item.");
inline const QString OneToOneMessage = QStringLiteral("Only for One to One Measurement Item.");
inline const QString NotAPackageMessage = QStringLiteral("Not A Package Item !\r\nRe-calculate unit cost denied.");
inline const QString NoComponentsMessage =
    QStringLiteral("Package Items Not Found !\r\nPlease remember to define Packaging items.");
inline const QString PackagePostErrorMessage =
    QStringLiteral("Post Error Occur !\r\nPlease post with the proper procedure.");
inline const QString PackageDeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");
inline const QString NoPackageSelectionMessage =
    QStringLiteral("No Selection !\r\nPlease tick at least one from the list.");
inline const QString PackageUtilitiesSource = QStringLiteral("Packaging Utilities");

// The display format of a component's total for a cost or amount picture:
// thousands separators and the picture's decimals (1 to 4); a picture with no
// "." in its last five characters gives no decimals when it ends in "0", and
// an empty format (an empty cell) otherwise.
QString TotalDisplayFormat(const QString &picture);

// Adds values as fixed point with four decimals, each addition rounded.
double SumFixed4(const std::vector<double> &values);

// One component row of the package price at a level.
struct ComponentPrice {
    QString key, code, desc, attribute, size;
    double qty = 0, unitPrice = 0, totalPrice = 0;
};

class PackageRules {
public:
    explicit PackageRules(TdmStock &dm);

    // ---- hooks ----
    // A typed code of an attribute-and-size parent: the attribute-and-size
    // grid in package mode, which writes a row for every child given a
    // quantity. Without it such a code is refused as not found.
    std::function<void(const QString &code)> attributeSizeGrid;
    // "Calc" reports its way over the components: `done` of `total` rows.
    std::function<void(int done, int total)> progress;
    // The package window unticks "Calc. Cost In Document" (the rules reset it).
    std::function<void()> costEffectReset;
    // The caption the activity log names (the package window's when open).
    QString caption;

    // Where the drop-down list left its choice: "Y" when the list was opened
    // for the row, then the attribute-and-size position of the chosen item.
    QString PickedFromList = QStringLiteral("N");
    int PickedRow = 0, PickedCol = 0;
    // Without the right to change items the components are only shown.
    bool ReadOnly = false;

    // Binds the rules, the shown columns and the totals to tblStockHM.
    void Attach();

    // ---- the rows ----
    void NewRow(db::Dataset &row);
    void CodeTyped(db::Dataset &row);
    void RowPosted(db::Dataset &row);
    db::ErrorAction PostError(db::Dataset &row, const db::DbError &error);
    void RowDeleting(db::Dataset &row);
    void RowDeleted(db::Dataset &row);

    // The attribute-and-size grid's rows for the children of `itemCode`:
    // the package's earlier rows of that item go, then each line is stored
    // as a component row through the rules above (stamp, cost-in-document
    // reset, log line), all in one transaction. The typed-code check stays
    // out of it: the grid has found the children itself. Throws when a
    // write is refused; nothing is then changed.
    void WriteGridComponents(const QString &itemCode, const std::vector<AttrSizeLine> &lines);

    // ---- the package ----
    // "Calc. Cost In Document" clicked: returns whether it stays ticked.
    bool SetCostInDocument(bool ticked);
    // "Calc": the sum of the components' rounded totals, asked to be saved as
    // the unit cost. Returns false when refused.
    bool CalculateCost();
    // The package's components priced at a level (the first price row of
    // each found; none counts 0) and the package price.
    double PriceAtLevel(const QString &level, std::vector<ComponentPrice> *rows = nullptr) const;

    // A component's cost total for a quantity.
    static double TotalCost(double qty, double unitCost);

private:
    void log(const QString &action, const db::Dataset &row) const;
    int componentCount() const;

    TdmStock &m_dm;
    bool m_gridWriting = false;   // the grid's rows skip the typed-code check
};

// ---- packages seen from one of their components ------------------------------------------

// A package that holds the item, with the item's quantity in it.
struct PackageOfItem {
    QString code, key, linkCode, desc;
    double qty = 0, unitCost = 0, orderCost = 0;
};

// The profit, mark-up and mark-down of a price row against a new unit cost
// of its item: the row's cost is its quantity's cost rounded to the cost
// digits; with no cost the mark-up is 100 and the mark-down 0; a cost above
// the price gives no mark-down. A price of 0 (only below a negative cost)
// gives a mark-down of 0 instead of a division by zero.
struct PriceMargins {
    double profit = 0, markup = 0, markdown = 0;
};
PriceMargins MarginsForCost(double price, double qty, double unitCost);

// The unit and order cost of a package from its components: each row's
// quantity times the component's cost rounded to the cost digits, added as
// fixed point with four decimals.
struct PackageCosts {
    double unit = 0, order = 0;
};

// The packaging utilities' work on the packages that hold the current item.
// Every change is stored with bound values and the package's log lines in
// one transaction.
class PackageUtilities {
public:
    enum Cost { UnitCost = 1, OrderCost = 2, BothCosts = 3 };

    explicit PackageUtilities(TdmStock &dm);

    // The caption the activity log names.
    QString caption = QStringLiteral("Stock Packaging Utilities");

    std::vector<PackageOfItem> PackagesContaining(const QString &itemKey) const;
    PackageCosts CostsOf(const QString &packageKey) const;
    // Recalculates and saves the chosen costs of a package (a changed unit
    // cost re-derives the package's price rows and, with the cost log on,
    // is logged), then writes the activity log lines.
    void UpdateCosts(const QString &packageKey, int costs);

    // The package entry: adds the item to a package ("Sku Code Linked !"
    // when it is in it already, "Sku Code Not Found !" for an unknown
    // package) or changes its quantity there. Return false after the message.
    bool AddToPackage(const QString &packageCode, const QString &itemKey, double qty);
    bool ChangeQuantity(const QString &packageCode, const QString &itemKey, double qty);
    // Takes the item out of a package: its quantity set to 0, the package's
    // costs recalculated without it, then its row deleted. False (after the
    // message naming the package) when the item is not in it.
    bool RemoveFromPackage(const QString &packageCode, const QString &itemKey);

    // A package (type HM or CP) by its code: its key and link code, or
    // empty values when there is none.
    std::pair<QString, QString> PackageByCode(const QString &packageCode) const;
    bool IsLinked(const QString &packageCode, const QString &itemKey) const;

private:
    TdmStock &m_dm;
};

// What the packaging utilities show of the package under the list's cursor,
// read-only: its components with their costs and totals, its price rows with
// the cost of each row's quantity, and its cost log.
class PackageViews {
public:
    explicit PackageViews(TdmStock &dm);
    ~PackageViews();
    // Reads the three views for a package; an empty key empties them.
    void Show(const QString &packageKey);
    const QString &packageKey() const { return m_key; }

    std::unique_ptr<db::Query> tblStockHM, tblStockPrice, tblStockLog;

private:
    QString m_key;
};
