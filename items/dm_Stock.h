#pragma once
// `TdmStock`: the data behind the item window. It holds the window's four
// connections (application, stock, history, system), the item table with its
// satellites, the look-ups, the component pick list and the balance views,
// and the rules of an item record that do not need the window.
//
// Large datasets are opened so that a catalogue of 200,000 items opens at
// once: the item table reads keys by pages, the details follow the current
// item, and the pick list and the default store's balance rows are opened
// only when first asked for.
#include "items/ItemSwitches.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QObject>
#include <QDateTime>
#include <memory>

class PriceLevelRules;
class PackageRules;
class StockListing;

// The texts of item types, in the order the window offers them.
const QStringList &ItemTypeCodes();
const QStringList &ItemTypeWords();

inline const QString NewItemStatus = QStringLiteral("00000000000000000000");

// The component pick list: the filter of tblStock2 and the statement of
// qryStock2. PP items are offered only when PACKAGE_WITH_PLU_PRICE is "T";
// HM, NF and PW items and attribute-and-size parents never are.
QString ComponentPickFilter(const QString &packageWithPluPrice);
QString ComponentPickSql(const QString &packageWithPluPrice);

// The rate of the active tax "TAX1" as the whole number shown in EditGST
// ("0" without one), and whether its prices include the tax (calculation 3).
struct Tax1Rate {
    QString rate = QStringLiteral("0");
    bool inclusive = false;
};

class ItemRules;

class TdmStock {
public:
    // Connects, prepares the datasets and opens them (see the source for the
    // order); throws db::DbError when a database cannot be reached.
    explicit TdmStock(const ItemSwitches &switches);
    ~TdmStock();
    TdmStock(const TdmStock &) = delete;
    TdmStock &operator=(const TdmStock &) = delete;

    // ---- connections ----
    db::Database CoStockDB, CoStockStkDB, CoStockHisDB, CoStockSysDB;

    // ---- the item and its satellites ----
    db::Table *tblStock = nullptr;        // MAS_STOCK by M_PLUCODE;M_LINKCODE
    db::Table *tblStockSupp = nullptr;
    db::Table *tblStockHM = nullptr;
    db::Table *tblStockBarcode = nullptr;
    db::Table *tblStoreReord = nullptr;
    db::Table *tblStoreShelf = nullptr;
    db::Table *tblStockPrice = nullptr;
    db::Table *tblStockCS = nullptr;
    db::Table *tblStockLog = nullptr;     // history database
    db::Table *tblMovement = nullptr;     // stock database: every store's balance row
    db::Table *tblSOH = nullptr;          // the default store's balance row of the item
    db::Table *tblSPurchase = nullptr;    // purchase lines (null while the ledger has no line table)

    // ---- look-ups (tblSupplier, tblPriceLevel2, tblColorSize, tblTax, tblStore
    // and tblPGroup are opened by the rules that use them) ----
    db::Query *tblGroup = nullptr, *tblDepartment = nullptr, *tblCategory = nullptr, *tblBrand = nullptr;
    db::Query *tblMeasurement = nullptr, *tblSupplier = nullptr, *qrySupplier = nullptr;
    db::Query *tblPriceLevel = nullptr, *tblPriceLevel2 = nullptr, *tblColorSize = nullptr, *tblShelf = nullptr;
    db::Query *tblTax = nullptr, *tblTaxI = nullptr, *tblTaxO = nullptr, *tblCurrency = nullptr;
    db::Query *tblStore = nullptr, *qryStore = nullptr;
    db::Table *tblPGroup = nullptr;

    // ---- opened when first asked for ----
    db::Table &tblStock2();    // the component pick list
    db::Query &qryStock2();
    db::Query &qryMove2();     // the default store's balance rows

    // ---- fields of the module ----
    bool BirEnabled = false;
    QString PickedFromList = QStringLiteral("N");
    QString RememberedShelf;
    double EditStartUnitCost = 0, EditStartLocalCost = 0;
    const ItemSwitches &switches() const { return m_switches; }

    // ---- rights ----
    // Without CHGMAS the item, shelf, supplier-link and store-level datasets
    // refuse every change; without CHGPRI the price rows do.
    void SetItemReadOnly(bool readOnly);
    void SetPriceReadOnly(bool readOnly);
    bool itemReadOnly() const { return m_itemReadOnly; }
    bool priceReadOnly() const { return m_priceReadOnly; }

    // ---- rules ----
    // The values a new item starts with (switch defaults, type NM, ...).
    void NewItem(db::Dataset &item) const;
    // A new price row and supplier link take the item's codes and their defaults.
    void NewPriceRow(db::Dataset &row) const;
    void NewSupplierLink(db::Dataset &row) const;
    // A code typed into a new item: its link code, barcode and ALU follow.
    static void CodeTyped(db::Dataset &item);
    // A description typed: empty short and other descriptions take it.
    static void DescriptionTyped(db::Dataset &item);
    // The record rules of the item and its supplier links (save, delete).
    ItemRules &rules() const { return *m_rules; }

    Tax1Rate ReadTax1() const;
    // Descriptions of the tax codes TAX1 to TAX4 (empty where missing), and
    // the tax system of the last one found.
    QStringList TaxDescriptions(QString *lastSystem = nullptr) const;
    // The price levels a new item receives (AUTO_ADD_DEFINED_PRICE_LEVEL).
    QStringList AutoPriceLevels() const;

private:
    void ApplyFormats();
    void DefineShownValues();   // look-up and calculated columns of the grids
    db::Query *lookup(const QString &name, db::Database connection, const QString &sql);
    db::Table *detail(const QString &name, db::Database connection, const QString &table, const QString &order,
                      const QString &masterFields = QStringLiteral("M_PLULINKID"),
                      const QString &detailFields = QStringLiteral("M_PLULINKID"));
    void refuseWhen(db::Dataset &dataset, const bool &readOnly);

public:
    // The rules of the price rows (cascades, saving rules, cost cascade).
    PriceLevelRules &priceRules() { return *m_priceRules; }

    // The colour-size children of the current item (MAS_STOCK by M_REMARK),
    // the current child's price rows and supplier links; opened by the
    // colour-size windows, with the children's rules attached.
    db::Table *tblStock3 = nullptr, *tblStockPrice3 = nullptr, *tblStockSupp3 = nullptr;
    double EditStartUnitCost3 = 0;

private:
    const ItemSwitches &m_switches;
    QObject m_owner;
    std::unique_ptr<PriceLevelRules> m_priceRules;
    db::Table *m_stock2 = nullptr;
    db::Query *m_qryStock2 = nullptr;
    db::Query *m_move2 = nullptr;
    bool m_itemReadOnly = false;
    bool m_priceReadOnly = false;
    std::unique_ptr<ItemRules> m_rules;

public:
    // The rules of a package's components (tblStockHM), its cost and price.
    PackageRules &packageRules() { return *m_packageRules; }

private:
    std::unique_ptr<PackageRules> m_packageRules;

public:
    // The listing datasets (tblList, tblListPrice, tblListS, tblListSPrice,
    // qryListB, qryListPriceChange), made when first asked for.
    StockListing &listing();
    bool hasListing() const { return m_listing != nullptr; }

private:
    std::unique_ptr<StockListing> m_listing;
};

// The program-wide instance while the item window is open, else nullptr.
extern TdmStock *dmStock;
