/*
 * Reads the item settings into ItemSwitches and supplies the fixed tables behind the display and
 * browse-column switches. Read takes most values from the GENERAL section of the setup and gives
 * each a default, so a missing key still leaves a defined value. ReadDisplaySwitches goes through
 * DisplaySwitchKeys and returns a yes or no for each key. The other two functions return constant
 * tables built on first use.
 */
#include "items/ItemSwitches.h"

#include "platform/ini/IniFile.h"
#include "shell/NumberBounds.h"

#include <climits>

#include <vector>

namespace {

const QString General = QStringLiteral("GENERAL");
// what the counts of digits drive: the shelf column an attribute is copied
// into (twenty characters) and the digits an automatic item code's prefix
// and number each take, as the setup's boxes bound them
constexpr int ShelfWidth = 20;
constexpr int CodeDigitsMost = 14;

// A figure of the setup through the one conversion: a stored text it
// refuses (no number, beyond the figure's bounds) reads as the default.
double number(const ini::IniFile &ini, const QString &key, double def, const numbers::Allowed &allowed)
{
    // The value is fetched as text, not as a number, so that the conversion itself judges what is
    // stored. The first argument spells out where the figure comes from, for example "Setup.ini
    // GENERAL MIN_QTY".
    return numbers::setting("Setup.ini GENERAL " + key, ini.readString(General, key, QString()), def, allowed);
}

} // namespace

// Can be called again to take over changed files, since each assignment overwrites the earlier
// value. setup and registry have the same type, so swapping them would compile and mostly yield
// defaults.
void ItemSwitches::Read(const ini::IniFile &setup, const ini::IniFile &registry)
{
    // Serves the GENERAL section only; values from other sections are read in full below. The
    // stored text is handed on as it is, so most switches stay "T" or "F" strings and keep the
    // case they have in the file.
    const auto text = [&](const QString &key, const QString &def) { return setup.readString(General, key, def); };
    ONLY_DELETE_NON_ACTIVE_STOCK = text("ONLY_DELETE_NON_ACTIVE_STOCK", "F");
    ONLY_DELETE_ZERO_BALANCE_QTY = text("ONLY_DELETE_ZERO_BALANCE_QTY", "F");
    UPDATE_AVERAGE_COST = text("UPDATE_AVERAGE_COST", "F");
    STOCK_LOG = text("STOCK_LOG", "F");
    SAVE_LINKAGE_FOR_NEXT_NEW_ITEM = text("SAVE_LINKAGE_FOR_NEXT_NEW_ITEM", "F");
    SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM = text("SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM", "F");
    AUTO_ADD_MULTIPLE_BARCODE = text("AUTO_ADD_MULTIPLE_BARCODE", "F");
    PRESS_EDIT_TO_CHANGE_DETAIL = text("PRESS_EDIT_TO_CHANGE_DETAIL", "F");
    // This switch and ACTIVE are on when the key is missing, unlike the switches around them.
    DISCOUNTABLE = text("DISCOUNTABLE", "T");
    ACTIVE = text("ACTIVE", "T");
    SALESPERSON = text("SALESPERSON", "F");
    BELOW_COST = text("BELOW_COST", "F");
    // Raised to capitals so that a stored "t" equals "T"; the switches read without this must be
    // stored in capitals to match such a comparison.
    SN_TRACKING = text("SN_TRACKING", "F").toUpper();
    // The four quantities share the bounds of a count and fall back on 1, so a figure the
    // conversion refuses does not become 0.
    REORDER_LEVEL = number(setup, "REORDER_LEVEL", 1, bounds::Count());
    NORMAL_ORDER = number(setup, "NORMAL_ORDER", 1, bounds::Count());
    MIN_QTY = number(setup, "MIN_QTY", 1, bounds::Count());
    MAX_QTY = number(setup, "MAX_QTY", 1, bounds::Count());
    // Has limits of its own instead of those of a count, and falls back on 0.
    COMMISSION_RATE = number(setup, "COMMISSION_RATE", 0, numbers::Allowed{2, 0, 100});
    DEFAULT_BRAND = text("DEFAULT_BRAND", "-");
    DEFAULT_CATEGORY = text("DEFAULT_CATEGORY", "-");
    DEFAULT_GROUP = text("DEFAULT_GROUP", "-");
    DEFAULT_DEPARTMENT = text("DEFAULT_DEPARTMENT", "-");
    // Read through readBool, so the file class decides which stored texts mean true, and a missing
    // key means false.
    DEFAULT_BRAND_DIFFERENT = setup.readBool(General, "DEFAULT_BRAND_DIFFERENT", false);
    DEFAULT_CATEGORY_DIFFERENT = setup.readBool(General, "DEFAULT_CATEGORY_DIFFERENT", false);
    DEFAULT_GROUP_DIFFERENT = setup.readBool(General, "DEFAULT_GROUP_DIFFERENT", false);
    DEFAULT_DEPARTMENT_DIFFERENT = setup.readBool(General, "DEFAULT_DEPARTMENT_DIFFERENT", false);
    DEFAULT_UOM = text("DEFAULT_UOM", QString());
    DEFAULT_INPUT_TAX = text("DEFAULT_INPUT_TAX", "TX");
    DEFAULT_OUTPUT_TAX = text("DEFAULT_OUTPUT_TAX", "SR");
    DEFAULT_TAX1 = setup.readBool(General, "DEFAULT_TAX1", true);
    DEFAULT_TAX2 = setup.readBool(General, "DEFAULT_TAX2", false);
    DEFAULT_TAX3 = setup.readBool(General, "DEFAULT_TAX3", false);
    DEFAULT_TAX4 = setup.readBool(General, "DEFAULT_TAX4", false);
    // Defaults to 2 and is limited to 0 to 20, the width of the shelf column the characters go
    // into.
    AUTO_COPY_SHELF_DIGIT = setup.readInteger(General, "AUTO_COPY_SHELF_DIGIT", 2, 0, ShelfWidth);
    SERIAL_NUMBER = text("SERIAL_NUMBER", "F");
    // Prefix and number are limited separately, each to 0 to 14; nothing here limits their sum.
    AUTO_PLUCODE_PREFIX = setup.readInteger(General, "AUTO_PLUCODE_PREFIX", 0, 0, CodeDigitsMost);
    AUTO_PLUCODE_CODE = setup.readInteger(General, "AUTO_PLUCODE_CODE", 0, 0, CodeDigitsMost);
    PLU_CODE_EAN_8 = text("PLU_CODE_EAN_8", "F");
    PLU_CODE_EAN_13 = text("PLU_CODE_EAN_13", "F");
    BARCODE_EAN_8 = text("BARCODE_EAN_8", "F");
    BARCODE_EAN_13 = text("BARCODE_EAN_13", "F");
    ALU_EAN_8 = text("ALU_EAN_8", "F");
    ALU_EAN_13 = text("ALU_EAN_13", "F");
    // Uses the conversion with whole-number limits: from 0 up to the largest int, with 0 as the
    // default for a refused text.
    STOCK_FILESIZE = numbers::setting("Setup.ini GENERAL STOCK_FILESIZE", text("STOCK_FILESIZE", "0"), 0, 0, INT_MAX);
    ITEM_PROFIT_INCL_TAX = text("ITEM_PROFIT_INCL_TAX", "F");
    // Lives in the POS section, so the text helper, which is bound to GENERAL, cannot fetch it.
    PURCHASE_WITH_PURCHASE = setup.readString("POS", "PURCHASE_WITH_PURCHASE", "F");
    ALLOW_TO_EDIT_ATTR_SIZE_FIELDS = text("ALLOW_TO_EDIT_ATTR_SIZE FIELDS", QString()).toUpper();
    // The two photo settings come from the DATABASE section of the other file, not from the setup,
    // and are empty when not stored.
    STOCK_PHOTO_PATH = registry.readString("DATABASE", "STOCK_PHOTO_PATH", QString());
    STOCK_PHOTO_LOADSAVE = registry.readString("DATABASE", "STOCK_PHOTO_LOADSAVE", QString());
    PACKAGE_WITH_PLU_PRICE = text("PACKAGE_WITH_PLU_PRICE", "F").toUpper();
    BIR_ENABLE = text("BIR_ENABLE", "F").toUpper();
}

// The one list of keys ReadDisplaySwitches goes through: a switch missing here is never read,
// whatever the setup holds. The order has no effect on the result, which is a hash. The list is
// built once and returned by reference, so callers share it and cannot change it.
const QStringList &DisplaySwitchKeys()
{
    static const QStringList keys = {
        "DISABLE_DISCOUNTABLE",   "DISABLE_ACTIVE_STOCK",   "DISABLE_PROMPT_SP",       "DISABLE_BELOW_COST",
        "DISABLE_SN_TRACKING",    "DISABLE_EDIT_DESC",      "DISABLE_SHORT_DESC",      "DISABLE_SHELF",
        "DISABLE_TAX_SYSTEM",     "DISABLE_COMMISSION",     "DISABLE_RCPT_PRINT",      "DISABLE_QTY_PER_RCPT",
        "DISABLE_EXPIRY_DATE",    "DISABLE_MIN_PRICE",      "DISABLE_WHSE_COST",       "DISABLE_UNIT_COST",
        "DISABLE_ORDER_COST",     "DISABLE_CONTAINER_DESC", "DISABLE_STOCK_NO",        "DISABLE_ORDER_DATE",
        "DISABLE_ITEM_REMARK",    "DISABLE_BL_AMOUNT",      "DISABLE_BL_POINT",        "DISABLE_QTYBOX",
        "DISABLE_CBMCARTON",      "DISABLE_REORDER_LEVEL",  "DISABLE_NORMAL_ORDER",    "DISABLE_MIN_LEVEL",
        "DISABLE_MAX_LEVEL",      "DISABLE_BRAND",          "DISABLE_CATEGORY",        "DISABLE_GROUP",
        "DISABLE_DEPARTMENT",     "DISABLE_UOM",            "DISABLE_POINT_GIVEN",     "DISABLE_POINT_REDEEM",
        "DISABLE_CONSIGNMENT",    "DISABLE_STORE_ORDERING_STATUS", "DISABLE_STORE_SHELF_DETAILS",
        "DISABLE_STOCK_INFORMATION", "DISABLE_QTY",         "DISABLE_PROFIT",          "DISABLE_DATE_OFFER",
        "DISABLE_TIME_OFFER",     "DISABLE_DATE2_OFFER",    "DISABLE_TIME2_OFFER"};
    return keys;
}

// Every key here is also in DisplaySwitchKeys. A key added only to this list would have no entry
// in the hash ReadDisplaySwitches returns, and QHash::value would answer false for it.
const QStringList &CreationDisplaySwitches()
{
    static const QStringList keys = {
        "DISABLE_MIN_PRICE",  "DISABLE_WHSE_COST",   "DISABLE_UNIT_COST",          "DISABLE_ORDER_COST",
        "DISABLE_CONTAINER_DESC", "DISABLE_STOCK_NO", "DISABLE_ORDER_DATE",        "DISABLE_ITEM_REMARK",
        "DISABLE_BL_AMOUNT",  "DISABLE_BL_POINT",    "DISABLE_QTYBOX",             "DISABLE_CBMCARTON",
        "DISABLE_STORE_SHELF_DETAILS", "DISABLE_STOCK_INFORMATION"};
    return keys;
}

QHash<QString, bool> ReadDisplaySwitches(const ini::IniFile &setup)
{
    QHash<QString, bool> switches;
    // Each key gets an entry even when the setup lacks it. Only an exact "T" gives true: "t", "1"
    // or a missing key all give false.
    for (const QString &key : DisplaySwitchKeys())
        switches.insert(key, setup.readString(General, key, "F") == "T");
    return switches;
}

// Pairs names with item columns that cannot be derived from one another: Attribute1 goes with
// M_COLOR and Price1 with M_MIN_PRICE. The last figure runs from 0 to 17 in the order of the rows,
// without gaps or repeats, so a row put in between means renumbering those after it.
const std::vector<BrowseColumnSwitch> &BrowseColumnSwitches()
{
    static const std::vector<BrowseColumnSwitch> columns = {
        {"PLUCode1", "M_PLUCODE", true, 0},       {"Description1", "M_DESC", true, 1},
        {"OtherDescription1", "M_ODESC", true, 2}, {"ShortDescription1", "M_SHORTDESC", false, 3},
        {"Attribute1", "M_COLOR", true, 4},       {"Size1", "M_SIZE", true, 5},
        {"Type1", "M_TYPE", true, 6},             {"Barcode1", "M_BARCODE", true, 7},
        {"ALU1", "M_ALU", true, 8},               {"Brand1", "M_BRAND", false, 9},
        {"Category1", "M_CATEGORY", false, 10},   {"Department1", "M_DEPARTMENT", false, 11},
        {"Group1", "M_GROUP", false, 12},         {"StockPack1", "M_STOCKPACK", false, 13},
        {"OrderCost1", "M_ORDERCOST", false, 14}, {"UnitCost1", "M_UNITCOST", false, 15},
        {"Promotion1", "M_PROMCODE", false, 16},  {"Price1", "M_MIN_PRICE", true, 17}};
    return columns;
}
