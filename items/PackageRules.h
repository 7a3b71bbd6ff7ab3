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
#include <vector>

class TdmStock;
namespace db {
class Dataset;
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

// The display format of a component's total for a cost or amount picture:
// thousands separators and the picture's decimals (1 to 4); a picture with no
// "." in its last five characters gives no decimals when it ends in "0", and
// an empty format (an empty cell) otherwise.
QString TotalDisplayFormat(const QString &picture);

// Adds values as fixed point with four decimals, each addition rounded.
double SumFixed4(const std::vector<double> &values);

// One component row of the package price at a level.
struct ComponentPrice {
    QString key;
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
    // The package window unticks "Calc. Cost In Document" (the rules reset it).
    std::function<void()> costEffectReset;
    // The caption the activity log names (the package window's when open).
    QString caption;

    // Where the drop-down list left its choice: "Y" when the list was opened
    // for the row, then the attribute-and-size position of the chosen item.
    QString PickedFromList = QStringLiteral("N");
    int PickedRow = 0, PickedCol = 0;

    // Binds the rules, the shown columns and the totals to tblStockHM.
    void Attach();

    // ---- the rows ----
    void NewRow(db::Dataset &row);
    void CodeTyped(db::Dataset &row);
    void RowPosted(db::Dataset &row);
    db::ErrorAction PostError(db::Dataset &row, const db::DbError &error);
    void RowDeleting(db::Dataset &row);
    void RowDeleted(db::Dataset &row);

    // ---- the package ----
    // "Calc. Cost In Document" clicked: returns whether it stays ticked.
    bool SetCostInDocument(bool ticked);
    // "Calc": the sum of the components' rounded totals, asked to be saved as
    // the unit cost. Returns false when refused.
    bool CalculateCost();
    // The package's components priced at a level (the first price row of
    // each found; none counts 0) and the package price.
    double PriceAtLevel(const QString &level, std::vector<ComponentPrice> *rows = nullptr) const;

    // A component's unit cost and its total for a quantity.
    double UnitCostOf(const QString &componentKey) const;
    static double TotalCost(double qty, double unitCost);

private:
    void log(const QString &action, const db::Dataset &row) const;
    int componentCount() const;

    TdmStock &m_dm;
};
