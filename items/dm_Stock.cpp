/*
 * Builds and connects the datasets behind the item window: tblStock with the item, detail tables
 * that follow its current row, and look-up queries, spread over four database connections. The
 * constructor's order carries the design: datasets are created first, then formats, shown fields
 * and row hooks are attached, then the look-ups, tblStock and the details are opened in that
 * order. The hooks give new rows their starting values, and two flags decide at the moment of each
 * change whether it is refused. A second item cursor, two further queries and the stock listing
 * are made only when first asked for. The remaining methods are short reads of tax and price level
 * settings.
 */
#include "items/dm_Stock.h"
#include "platform/numbers/Numbers.h"
#include "items/StockListing.h"

#include "items/ItemRules.h"
#include "items/PriceLevelRules.h"
#include "items/PackageRules.h"
#include "items/ItemStoreViews.h"
#include "items/ChildRules.h"

#include "platform/db/ConnectAll.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "stock/StockLedger.h"

// The destructor sets this back to nullptr when it points to the module being destroyed.
TdmStock *dmStock = nullptr;

// The codes stored in M_TYPE. The list is built on the first call and lives as long as the
// program, so callers may keep the reference.
const QStringList &ItemTypeCodes()
{
    static const QStringList codes = {"NM", "CS", "HM", "CP", "PP", "PW", "SI", "NF"};
    return codes;
}

// Runs parallel to ItemTypeCodes: the same index gives a code and its wording, so index 2 is "HM"
// and "Un-Countable Package". An entry added, removed or moved in one list must be changed in the
// other.
const QStringList &ItemTypeWords()
{
    static const QStringList words = {"Normal Item",    "Attribute & Size", "Un-Countable Package",
                                      "Countable Package", "Plu With Price", "Plu With Weight",
                                      "Non Inventory Item", "Non Found PLU"};
    return words;
}

// Dataset filter for items that may be picked as a package component. Types HM, PW and NF are left
// out, as are rows with a negative row or column number. PP items are allowed only when the switch
// is exactly "T"; any other value, an empty one included, leaves them out.
QString ComponentPickFilter(const QString &packageWithPluPrice)
{
    if (packageWithPluPrice == "T")
        return "M_CS_Row>=0 and M_CS_Col>=0 and M_Type<>'HM' and M_Type<>'PW' and M_Type<>'NF' ";
    return "M_CS_Row>=0 and M_CS_Col>=0 and M_Type<>'HM' and M_Type<>'PP' and M_Type<>'PW' and M_Type<>'NF' ";
}

// The same choice as ComponentPickFilter, written as a full query for qryStock2. The two must be
// changed together, or tblStock2 and qryStock2 would offer different items.
QString ComponentPickSql(const QString &packageWithPluPrice)
{
    QString sql = "Select M_PluCode, M_Desc, M_Color, M_Size, M_Barcode, M_Alu, M_PluLinkID, M_Type, M_UnitCost, "
                  "M_StockPack, M_Brand, M_Category, M_Group, M_Department From Mas_Stock "
                  "Where M_CS_Row>=0 and M_CS_Col>=0 and M_Type<>'HM' and M_Type<>'NF' ";
    // The text before and this piece both end in a space, so the last condition can be added
    // directly whether or not the PP condition is there.
    if (packageWithPluPrice != "T")
        sql += "and M_Type<>'PP' ";
    return sql + "and M_Type<>'PW'";
}

namespace {

// Sets how the named fields are shown and how they look while being typed. It uses defineField
// because the constructor calls it before the tables are open.
void format(db::Dataset &dataset, const QStringList &fields, const QString &display, const QString &edit)
{
    for (const QString &name : fields) {
        db::Field &f = dataset.defineField(name);
        f.setDisplayFormat(display);
        f.setEditFormat(edit);
    }
}

// Shared by the refusing hooks of refuseWhen and those of tblStock2, so the user sees one wording.
const QString ReadOnlyText = QStringLiteral("Cannot modify a read-only dataset");

} // namespace

TdmStock::TdmStock(const ItemSwitches &switches) : m_switches(switches)
{
    // the four attachments are made side by side the first time (later
    // windows find them open)
    const std::vector<db::Database> opened = db::connectAll(
        {{"CoStockDB", "POSAPP"}, {"CoStockStkDB", "POSSTK"}, {"CoStockHisDB", "POSHIS"}, {"CoStockSysDB", "POSSYS"}});
    // The connections come back in the order they were asked for, so these indexes must match the
    // list above.
    CoStockDB = opened[0];
    CoStockStkDB = opened[1];
    CoStockHisDB = opened[2];
    CoStockSysDB = opened[3];

    // Datasets are children of m_owner, which is how the destructor finds them all.
    tblStock = new db::Table(CoStockDB, "MAS_STOCK", &m_owner);
    tblStock->setObjectName("tblStock");
    tblStock->setIndexFieldNames("M_PLUCODE;M_LINKCODE");
    // The flag is passed by reference, so SetItemReadOnly takes effect later without touching the
    // hooks.
    refuseWhen(*tblStock, m_itemReadOnly);

    tblStockSupp = detail("tblStockSupp", CoStockDB, "MAS_STOCK_SUPP", "M_PLULINKID;M_SUPPLIER");
    refuseWhen(*tblStockSupp, m_itemReadOnly);
    tblStockHM = detail("tblStockHM", CoStockDB, "MAS_STOCK_HM", "M_PLULINKID;M_HMPLULINKID");
    tblStockBarcode = detail("tblStockBarcode", CoStockDB, "MAS_STOCK_BARCODE", "M_PLULINKID;M_BARCODE");
    tblStoreReord = detail("tblStoreReord", CoStockDB, "MAS_STOCK_REORD", "M_PLULINKID;M_STORE");
    refuseWhen(*tblStoreReord, m_itemReadOnly);
    tblStoreShelf = detail("tblStoreShelf", CoStockDB, "MAS_STOCK_SHELF", "M_PLULINKID;M_STORE;M_SHELF");
    refuseWhen(*tblStoreShelf, m_itemReadOnly);
    tblStockPrice = detail("tblStockPrice", CoStockDB, "MAS_STOCK_PRICE", "M_PLULINKID;M_LEVEL;M_QTY;M_OFQTY");
    refuseWhen(*tblStockPrice, m_priceReadOnly);
    // Tied to the item by two fields, M_CS and M_PLULINKID, so both must match the current row.
    tblStockCS = detail("tblStockCS", CoStockDB, "MAS_STOCK_CS", "M_CS;M_PLULINKID", "M_CS;M_PLULINKID",
                        "M_CS;M_PLULINKID");
    tblStockLog = detail("tblStockLog", CoStockHisDB, "MAS_STOCK_LOG", "M_PLULINKID");
    // The stock tables name their key S_PLULINKID, so the item's M_PLULINKID has to be paired with
    // it explicitly.
    tblMovement = detail("tblMovement", CoStockStkDB, "STK_MOVEMENT", "S_PLULINKID;S_STORE", "M_PLULINKID",
                         "S_PLULINKID");
    // A second view of the same table, limited to the default store: tblMovement gives the item's
    // rows for every store, tblSOH only the one for DEFAULT_STORE.
    tblSOH = detail("tblSOH", CoStockStkDB, "STK_MOVEMENT", "S_PLULINKID;S_STORE", "M_PLULINKID", "S_PLULINKID");
    tblSOH->setFilter("S_STORE = " + db::quoted(DEFAULT_STORE));
    tblSOH->setFiltered(true);
    // the balance rows are the stock ledger's: the item window only shows them
    tblMovement->setReadOnly(true);
    tblSOH->setReadOnly(true);
    // RDB$RELATIONS is Firebird's own list of tables. tblSPurchase is made only when STK_SLEDGER
    // exists, and it is not among the details opened below, so code that uses it must allow for
    // both.
    if (db::exists(CoStockStkDB, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'STK_SLEDGER'"))
        tblSPurchase = detail("tblSPurchase", CoStockStkDB, "STK_SLEDGER", "S_PLULINKID", "M_PLULINKID",
                              "S_PLULINKID");

    tblGroup = lookup("tblGroup", CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_GROUP ORDER BY M_CODE");
    tblDepartment =
        lookup("tblDepartment", CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_DEPARTMENT ORDER BY M_CODE");
    tblCategory = lookup("tblCategory", CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_CATEGORY ORDER BY M_CODE");
    tblBrand = lookup("tblBrand", CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_BRAND ORDER BY M_CODE");
    // Sorted by description, unlike the neighbouring look-ups, which are sorted by code.
    tblMeasurement =
        lookup("tblMeasurement", CoStockDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_MEASUREMENT ORDER BY M_DESC");
    tblSupplier = lookup("tblSupplier", CoStockDB, "SELECT * FROM MAS_SUPPLIER ORDER BY M_CODE");
    qrySupplier = lookup("qrySupplier", CoStockDB,
                         "SELECT M_CODE, M_DESC, M_ODESC, M_CURRENCY, M_CONS_RATE FROM MAS_SUPPLIER ORDER BY M_CODE");
    tblPriceLevel = lookup("tblPriceLevel", CoStockDB,
                           "SELECT M_CODE, M_DESC, M_ODESC, M_AUTO_ADD, M_COSTTYPE FROM MAS_PRICELEVEL ORDER BY M_CODE");
    tblPriceLevel2 = lookup("tblPriceLevel2", CoStockDB, "SELECT * FROM MAS_PRICELEVEL ORDER BY M_DESC");
    tblColorSize = lookup("tblColorSize", CoStockDB, "SELECT * FROM MAS_COLORSIZE ORDER BY M_CODE");
    tblShelf = lookup("tblShelf", CoStockDB, "SELECT * FROM MAS_SHELF ORDER BY M_CODE");
    // Rows with a null M_TAX_SYSTEM drop out as well, since in SQL a comparison with null is not
    // true.
    tblTax = lookup("tblTax", CoStockDB, "SELECT * FROM MAS_TAX WHERE M_TAX_SYSTEM <> '1' ORDER BY M_CODE");
    // This list and tblTaxO split the active rows of tax system '1' by M_TAX_TRANSACTION, 'I' here
    // and 'O' there.
    tblTaxI = lookup("tblTaxI", CoStockDB,
                     "SELECT M_TAX_SYMBOL, M_TAX_GROUP, M_RATE, M_DESC FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' "
                     "AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T' ORDER BY M_TAX_SYMBOL");
    tblTaxO = lookup("tblTaxO", CoStockDB,
                     "SELECT M_TAX_SYMBOL, M_TAX_GROUP, M_RATE, M_DESC FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' "
                     "AND M_TAX_TRANSACTION = 'O' AND M_ACTIVE = 'T' ORDER BY M_TAX_SYMBOL");
    tblCurrency = lookup("tblCurrency", CoStockDB, "SELECT * FROM MAS_EXCHANGE ORDER BY M_CODE");
    tblStore = lookup("tblStore", CoStockSysDB, "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE");
    qryStore = lookup("qryStore", CoStockSysDB, "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE");
    tblPGroup = new db::Table(CoStockDB, "MAS_PROMOTION_GROUP", &m_owner);
    tblPGroup->setObjectName("tblPGroup");

    // scratch values, formats, log headers (the log writer builds them)
    ApplyFormats();
    // Has to come after the look-ups are created, because the shown fields keep pointers to
    // tblPriceLevel, qrySupplier and qryStore.
    DefineShownValues();

    tblStock->onNewRecord = [this](db::Dataset &d) { NewItem(d); };
    tblStockPrice->onNewRecord = [this](db::Dataset &d) { NewPriceRow(d); };
    tblStockSupp->onNewRecord = [this](db::Dataset &d) { NewSupplierLink(d); };
    // Limited to the insert state: changing the code of an existing item must not overwrite its
    // ALU, link code and barcode.
    tblStock->defineField("M_PLUCODE").onChange = [](db::Field &f) {
        if (f.dataset().state() == db::Dataset::State::Insert)
            CodeTyped(f.dataset());
    };
    // Needs no such limit, because DescriptionTyped fills only fields that are still empty.
    tblStock->defineField("M_DESC").onChange = [](db::Field &f) { DescriptionTyped(f.dataset()); };
    m_priceRules = std::make_unique<PriceLevelRules>(*this);
    m_packageRules = std::make_unique<PackageRules>(*this);
    m_packageRules->Attach();

    // the look-ups first: the details' shown descriptions are read from them
    for (db::Query *q : {tblGroup, tblDepartment, tblCategory, tblBrand, tblMeasurement, tblPriceLevel, tblShelf,
                         tblTaxI, tblTaxO, tblCurrency, qryStore, qrySupplier})
        q->open();
    // Opened between the look-ups and the details, as the details take their rows from its current
    // item.
    tblStock->open();
    for (db::Dataset *d : {static_cast<db::Dataset *>(tblStockSupp), static_cast<db::Dataset *>(tblStockHM),
                           static_cast<db::Dataset *>(tblStockBarcode), static_cast<db::Dataset *>(tblStoreReord),
                           static_cast<db::Dataset *>(tblStoreShelf), static_cast<db::Dataset *>(tblStockPrice),
                           static_cast<db::Dataset *>(tblStockCS), static_cast<db::Dataset *>(tblStockLog),
                           static_cast<db::Dataset *>(tblMovement), static_cast<db::Dataset *>(tblSOH)})
        d->open();
    BirEnabled = m_switches.BirEnabled();
    m_rules = std::make_unique<ItemRules>(*this);
    m_rules->Attach();
    // A new item's automatic price levels are full price rows, written inside
    // the item's own save so that they stand or fall with it.
    m_rules->addAutoPriceLevels = [this](db::Dataset &item, const QStringList &levels) {
        CreateAutoPriceLevels(*this, item["M_PLULINKID"].asString(), true, &levels);
    };
    InstallStoreRules(*this);
    // Follows the current item by a different link: it holds the items whose M_REMARK equals the
    // current item's M_PLUCODE.
    tblStock3 = detail("tblStock3", CoStockDB, "MAS_STOCK", "M_REMARK;M_PLULINKID", "M_PLUCODE", "M_REMARK");
    tblStockPrice3 = detail("tblStockPrice3", CoStockDB, "MAS_STOCK_PRICE", "M_PLULINKID;M_LEVEL;M_QTY;M_OFQTY");
    tblStockSupp3 = detail("tblStockSupp3", CoStockDB, "MAS_STOCK_SUPP", "M_PLULINKID;M_SUPPLIER");
    // detail() ties every table to tblStock, so these two are tied again here to follow the
    // current row of tblStock3 instead.
    for (db::Table *t : {tblStockPrice3, tblStockSupp3})
        t->setMasterSource(tblStock3, "M_PLULINKID", "M_PLULINKID");
    InstallChildRules(*this);
}

TdmStock::~TdmStock()
{
    // The global may already point to another module, which must not be cleared by this one going
    // away.
    if (dmStock == this)
        dmStock = nullptr;
    // The datasets go; the connections stay open for the next opening of
    // the item window (the most used window pays for its four attachments
    // once a session) and close with the program.
    qDeleteAll(m_owner.children());
}

// Creates and names a query without opening it, so parameters can still be set, as qryMove2 does.
// m_owner owns the result.
db::Query *TdmStock::lookup(const QString &name, db::Database connection, const QString &sql)
{
    auto *q = new db::Query(connection, sql, &m_owner);
    q->setObjectName(name);
    return q;
}

// Creates a table that follows tblStock, without opening it. masterFields and detailFields are
// matched pair by pair, and the order given by the callers begins with the detail fields:
// tblMovement is ordered by S_PLULINKID;S_STORE and linked on S_PLULINKID.
db::Table *TdmStock::detail(const QString &name, db::Database connection, const QString &table, const QString &order,
                            const QString &masterFields, const QString &detailFields)
{
    auto *t = new db::Table(connection, table, &m_owner);
    t->setObjectName(name);
    t->setIndexFieldNames(order);
    t->setMasterSource(tblStock, masterFields, detailFields);
    return t;
}

// Puts the same check before insert, edit and delete; throwing there stops the change before it
// starts. The check keeps a reference to the flag, so it sees the value at that moment, and the
// flag must live as long as the dataset. Assigning the hooks replaces any set earlier.
void TdmStock::refuseWhen(db::Dataset &dataset, const bool &readOnly)
{
    const auto refuse = [&readOnly](db::Dataset &) {
        if (readOnly)
            throw db::DatasetError(ReadOnlyText);
    };
    dataset.beforeInsert = refuse;
    dataset.beforeEdit = refuse;
    dataset.beforeDelete = refuse;
}

// Governs the hooks refuseWhen put on tblStock, tblStockSupp, tblStoreReord and tblStoreShelf.
// Prices have their own flag, so a user may be allowed to change one and not the other.
void TdmStock::SetItemReadOnly(bool readOnly)
{
    m_itemReadOnly = readOnly;
}

// Governs the hooks refuseWhen put on tblStockPrice. Like the item flag, it counts from the next
// insert, edit or delete, without reopening the table.
void TdmStock::SetPriceReadOnly(bool readOnly)
{
    m_priceReadOnly = readOnly;
}

void TdmStock::ApplyFormats()
{
    // costs, quantities, rates and prices: shown with their pictures, typed
    // with their edit formats
    format(*tblStock, {"M_UNITCOST", "M_ORDERCOST", "M_UNITCOST_OLD", "M_LOCALCOST"}, COS_PICTURE, CosFormat);
    format(*tblStock, {"M_RECVUNIT", "M_SALEUNIT", "M_ORDQTY", "M_MINLEVEL", "M_NORMLEVEL", "M_MAXLEVEL"},
           QTY_PICTURE, QtyFormat);
    format(*tblStock, {"M_COMMISSION", "M_CONS_RATE"}, RAT_PICTURE, RatFormat);
    format(*tblStock, {"M_MIN_PRICE", "M_CASH_REDEEM"}, AMT_PICTURE, AmtFormat);
    format(*tblStockPrice, {"M_PROFIT"}, COS_PICTURE, CosFormat);
    format(*tblStockPrice, {"M_QTY", "M_OFQTY"}, QTY_PICTURE, QtyFormat);
    format(*tblStockPrice, {"M_MARKUP", "M_MARKDOWN", "M_DISCPERC", "M_DISCPERC2"}, RAT_PICTURE, RatFormat);
    format(*tblStockPrice, {"M_PRICE", "M_DISCPRICE", "M_DISCAMT", "M_DISCPRICE2", "M_DISCAMT2", "M_PRICE_OLD"},
           AMT_PICTURE, AmtFormat);
    format(*tblStockSupp, {"M_ORDERCOST", "M_ORDERCOST2", "M_SPCORDERCOST", "M_CURRENCY_AMT"}, COS_PICTURE,
           CosFormat);
    format(*tblStockSupp, {"M_DISCOUNT"}, RAT_PICTURE, RatFormat);
    format(*tblStockHM, {"M_QTY"}, QTY_PICTURE, QtyFormat);
    format(*tblStoreReord, {"M_ORDQTY", "M_NORMLEVL", "M_MINLEVEL", "M_MAXLEVEL"}, QTY_PICTURE, QtyFormat);
    // Both tables read STK_MOVEMENT, so they share the same pictures and date formats.
    for (db::Table *balance : {tblMovement, tblSOH}) {
        format(*balance, {"S_BALANCE"}, QTY_PICTURE, QtyFormat);
        format(*balance, {"S_AVGCOST", "S_LPCOST"}, COS_PICTURE, CosFormat);
        for (const char *date : {"S_LPDATE", "S_LSDATE", "S_LCDATE"})
            balance->defineField(date).setDisplayFormat("dd/mm/yyyy");
    }
    for (const char *date : {"M_DATEFROM", "M_DATETO", "M_DATEFROM2", "M_DATETO2"})
        tblStockPrice->defineField(date).setDisplayFormat("dd/mm/yyyy");
    // In these patterns nn stands for minutes, because mm is the month.
    for (const char *time : {"M_TIMEFROM", "M_TIMETO", "M_TIMEFROM2", "M_TIMETO2"})
        tblStockPrice->defineField(time).setDisplayFormat("hh:nn");
    for (const char *date : {"M_COSTDATE2", "M_DATEFROM", "M_DATETO", "M_DISCOUNT_DATEFROM", "M_DISCOUNT_DATETO"})
        tblStockSupp->defineField(date).setDisplayFormat("dd/mm/yyyy");
    tblStock->defineField("M_EXPIRE").setDisplayFormat("dd/mm/yyyy");
    // Unlike the other dates here, M_EXPIRE also gets an edit format, so it is typed in the same
    // form as it is shown.
    tblStock->defineField("M_EXPIRE").setEditFormat("dd/mm/yyyy");
    for (const char *stamp : {"M_CREATE", "M_UPDATE"})
        tblStock->defineField(stamp).setDisplayFormat("dd/mm/yyyy hh:nn:ss");
}

// Adds fields that are shown but not stored. A look-up field finds the row whose key equals the
// field in this row and shows another field of it: a price row's M_LEVEL is matched with M_CODE in
// tblPriceLevel, and M_LEVEL_DESC then gives that level's M_DESC.
void TdmStock::DefineShownValues()
{
    // the price row's level, its profit cost kind and the cost of its quantity
    tblStockPrice->addLookupField("M_LEVEL_DESC", QMetaType::QString, tblPriceLevel, "M_LEVEL", "M_CODE", "M_DESC");
    tblStockPrice->addLookupField("M_COSTTYPE", QMetaType::QString, tblPriceLevel, "M_LEVEL", "M_CODE", "M_COSTTYPE");
    // (the price rules compute them, the tax pair by the item window's tax box)
    tblStockPrice->addCalculatedField("M_COST", QMetaType::Double).setDisplayFormat(COS_PICTURE);
    tblStockPrice->addCalculatedField("M_GST", QMetaType::Double).setDisplayFormat(AMT_PICTURE);
    tblStockPrice->fieldByName("M_GST").setDisplayLabel("VAT/GST");
    tblStockPrice->addCalculatedField("M_GST_PRICE", QMetaType::Double).setDisplayFormat(AMT_PICTURE);
    tblStockSupp->addLookupField("M_SUPP_DESC", QMetaType::QString, qrySupplier, "M_SUPPLIER", "M_CODE", "M_DESC");
    tblStockSupp->addLookupField("M_CONS_RATE", QMetaType::Double, qrySupplier, "M_SUPPLIER", "M_CODE",
                                 "M_CONS_RATE");
    tblStoreReord->addLookupField("M_DESC", QMetaType::QString, qryStore, "M_STORE", "M_CODE", "M_DESC");
    tblMovement->addLookupField("S_STORE_DESC", QMetaType::QString, qryStore, "S_STORE", "M_CODE", "M_DESC");
    tblStoreShelf->addLookupField("M_STORE_DESC", QMetaType::QString, qryStore, "M_STORE", "M_CODE", "M_DESC");
}

// A second cursor over the item table, so that searching for a component does not move tblStock
// and its details. It is made on the first call, with the filter the switch gives at that time,
// and the same table is returned afterwards.
db::Table &TdmStock::tblStock2()
{
    if (!m_stock2) {
        m_stock2 = new db::Table(CoStockDB, "MAS_STOCK", &m_owner);
        m_stock2->setObjectName("tblStock2");
        m_stock2->setIndexFieldNames("M_PLUCODE;M_LINKCODE");
        // Refuses without looking at a flag: this cursor is for picking, and items are changed
        // through tblStock.
        m_stock2->beforeInsert = m_stock2->beforeEdit = m_stock2->beforeDelete = [](db::Dataset &) {
            throw db::DatasetError(ReadOnlyText);
        };
        m_stock2->setFilter(ComponentPickFilter(m_switches.PACKAGE_WITH_PLU_PRICE));
        m_stock2->setFiltered(true);
        m_stock2->open();
    }
    return *m_stock2;
}

// Built and opened on the first call; later calls return the same open query without running it
// again.
db::Query &TdmStock::qryStock2()
{
    if (!m_qryStock2) {
        m_qryStock2 = lookup("qryStock2", CoStockDB, ComponentPickSql(m_switches.PACKAGE_WITH_PLU_PRICE));
        m_qryStock2->open();
    }
    return *m_qryStock2;
}

// Stock balances and average costs of all items in the default store, not tied to the current
// item, unlike tblSOH.
db::Query &TdmStock::qryMove2()
{
    if (!m_move2) {
        m_move2 = lookup("qryMove2", CoStockStkDB,
                         "Select S_Store, S_PluCode, S_LinkCode, S_AvgCost, S_PluLinkId, S_Balance From Stk_Movement "
                         "Where S_Store = :S_STORE");
        // The parameter has to be set before the query is opened.
        m_move2->paramByName("S_STORE").setValue(DEFAULT_STORE);
        m_move2->open();
    }
    return *m_move2;
}

// ---- rules ---------------------------------------------------------------------------

void TdmStock::NewItem(db::Dataset &item) const
{
    // Starting values of a new item, some fixed and some from the switches. M_EXPIRE gets 1
    // January 2080, so the field holds a date far ahead instead of staying empty. The codes and
    // descriptions are not set here; CodeTyped and DescriptionTyped fill them as the user types.
    const ItemSwitches &s = m_switches;
    const auto set = [&item](const char *field, const QVariant &value) { item.fieldByName(field).setValue(value); };
    set("M_UNITCOST", 0);
    set("M_ORDERCOST", 0);
    set("M_TYPE", "NM");
    set("M_RECVUNIT", 1);
    set("M_SALEUNIT", 1);
    set("M_ORDQTY", s.REORDER_LEVEL);
    set("M_MINLEVEL", s.MIN_QTY);
    set("M_NORMLEVEL", s.NORMAL_ORDER);
    set("M_MAXLEVEL", s.MAX_QTY);
    set("M_DISCOUNT", s.DISCOUNTABLE);
    set("M_ACTIVE", s.ACTIVE);
    set("M_SALESPERSON", s.SALESPERSON);
    set("M_BELOWCOST", s.BELOW_COST);
    set("M_SN", "F");
    set("M_COMMISSION", s.COMMISSION_RATE);
    set("M_POINT", 0);
    set("M_POINT_COLLECT", 0);
    set("M_CASH_REDEEM", 0);
    set("M_NO_RECEIPT", 1);
    set("M_QTY_PER_RCPT", 0);
    set("M_EXPIRE", QDateTime(QDate(2080, 1, 1), QTime(0, 0)));
    // Flags are stored as the texts "T" and "F", so a new item starts with all four taxes off.
    for (const char *tax : {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"})
        set(tax, "F");
    set("M_STATUS", NewItemStatus);
    set("M_CS_ROW", 0);
    set("M_CS_COL", 0);
    set("M_CONS_FLAG", "F");
    set("M_CONS_RATE", 0);
    set("M_BRAND", s.DEFAULT_BRAND);
    set("M_CATEGORY", s.DEFAULT_CATEGORY);
    set("M_GROUP", s.DEFAULT_GROUP);
    set("M_DEPARTMENT", s.DEFAULT_DEPARTMENT);
    set("M_STOCKPACK", s.DEFAULT_UOM);
    set("M_GST_CODE_INPUT", s.DEFAULT_INPUT_TAX);
    set("M_GST_CODE_OUTPUT", s.DEFAULT_OUTPUT_TAX);
}

namespace {

// A satellite row carries the item's code and link code beside its key.
void takeItemCodes(db::Dataset &row, const db::Dataset &item)
{
    // The codes are copied when the row is inserted, so the item must have its code by then; this
    // function does not carry over a later change of code.
    row.fieldByName("M_PLUCODE").setValue(item.fieldByName("M_PLUCODE").asVariant());
    row.fieldByName("M_LINKCODE").setValue(item.fieldByName("M_LINKCODE").asVariant());
}

} // namespace

// A new price row starts as 1 of 1, so neither quantity is empty or zero before the user types.
void TdmStock::NewPriceRow(db::Dataset &row) const
{
    takeItemCodes(row, *tblStock);
    row.fieldByName("M_QTY").setValue(1);
    row.fieldByName("M_OFQTY").setValue(1);
}

// Both codes and the row and column numbers are copied from the current item. M_DATEFROM and
// M_DATETO both start at 1 January 1980, a range already past, and M_COSTDATE2 starts at 2050, far
// ahead; the costs start at 0.
void TdmStock::NewSupplierLink(db::Dataset &row) const
{
    takeItemCodes(row, *tblStock);
    const QDateTime y1980(QDate(1980, 1, 1), QTime(0, 0));
    row.fieldByName("M_ORDERCOST").setValue(0);
    row.fieldByName("M_ORDERCOST2").setValue(0);
    row.fieldByName("M_COSTDATE2").setValue(QDateTime(QDate(2050, 1, 1), QTime(0, 0)));
    row.fieldByName("M_SPCORDERCOST").setValue(0);
    row.fieldByName("M_DATEFROM").setValue(y1980);
    row.fieldByName("M_DATETO").setValue(y1980);
    row.fieldByName("M_CS_ROW").setValue(tblStock->fieldByName("M_CS_ROW").asVariant());
    row.fieldByName("M_CS_COL").setValue(tblStock->fieldByName("M_CS_COL").asVariant());
}

// Runs at each change of the code on a new item and overwrites all three fields, so a corrected
// code reaches them too. Typing " AB12 " puts "AB12" in each; M_PLUCODE itself keeps what was
// typed.
void TdmStock::CodeTyped(db::Dataset &item)
{
    const QString code = item.fieldByName("M_PLUCODE").asString().trimmed();
    for (const char *field : {"M_ALU", "M_LINKCODE", "M_BARCODE"})
        item.fieldByName(field).setValue(code);
}

// Fills the short and the other description only while they are empty, so the user's own text is
// kept, but a later change of M_DESC does not reach them once filled. "Blue Cotton Shirt Large"
// gives the short text "Blue Cotton Shirt La", its first 20 characters.
void TdmStock::DescriptionTyped(db::Dataset &item)
{
    const QString desc = item.fieldByName("M_DESC").asString();
    if (item.fieldByName("M_SHORTDESC").asString().isEmpty())
        item.fieldByName("M_SHORTDESC").setValue(desc.left(20));
    if (item.fieldByName("M_ODESC").asString().isEmpty())
        item.fieldByName("M_ODESC").setValue(desc);
}

Tax1Rate TdmStock::ReadTax1() const
{
    Tax1Rate tax;
    const std::vector<db::Row> rows =
        db::rows(CoStockDB, "SELECT M_ACTIVE, M_RATE, M_CALCULATION FROM MAS_TAX WHERE M_CODE = 'TAX1'");
    // A missing or inactive TAX1 row gives the default Tax1Rate.
    if (rows.empty() || rows.front().at(0).toString() != "T")
        return tax;
    // The rate is rounded to a whole number and returned as text: 6.4 becomes "6" and 6.5 becomes
    // "7".
    tax.rate = QString::number(qRound64(rows.front().at(1).toDouble()));
    // Only the calculation kind 3 counts as inclusive.
    tax.inclusive = numbers::readWhole(rows.front().at(2).toString(), nullptr, 0, 9) == 3;
    return tax;
}

// Returns four entries in the order TAX1 to TAX4, with an empty text for a missing row, so that
// index 2 is TAX3 whatever rows exist. lastSystem may be null; otherwise it ends with the
// M_TAX_SYSTEM of the last row found, and is left as it was when none is found.
QStringList TdmStock::TaxDescriptions(QString *lastSystem) const
{
    QStringList descriptions;
    for (const char *code : {"TAX1", "TAX2", "TAX3", "TAX4"}) {
        const std::vector<db::Row> rows =
            db::rows(CoStockDB, "SELECT M_DESC, M_TAX_SYSTEM FROM MAS_TAX WHERE M_CODE = ?", {QString(code)});
        descriptions << (rows.empty() ? QString() : rows.front().at(0).toString());
        if (!rows.empty() && lastSystem)
            *lastSystem = rows.front().at(1).toString();
    }
    return descriptions;
}

// The codes of the levels marked for automatic adding, in code order. The general setting comes
// first: unless it is "T" the list is empty, whatever the levels say.
QStringList TdmStock::AutoPriceLevels() const
{
    QStringList levels;
    if (AUTO_ADD_DEFINED_PRICE_LEVEL != "T")
        return levels;
    for (const db::Row &r : db::rows(CoStockDB, "SELECT M_CODE, M_AUTO_ADD FROM MAS_PRICELEVEL ORDER BY M_CODE"))
        if (r.at(1).toString() == "T")
            levels << r.at(0).toString();
    return levels;
}

// Created on the first call and kept by the module. The callback captures this and asks
// m_priceRules afresh each time, so a tax box set or removed later is noticed; with none set it
// returns nothing.
StockListing &TdmStock::listing()
{
    if (!m_listing) {
        m_listing = std::make_unique<StockListing>(CoStockDB, CoStockStkDB);
        // the price rows' tax columns follow the item window's box while it supplies one
        m_listing->taxBox = [this]() -> std::optional<pricemath::TaxBox> {
            if (!m_priceRules->taxBox)
                return std::nullopt;
            return m_priceRules->taxBox();
        };
    }
    return *m_listing;
}
