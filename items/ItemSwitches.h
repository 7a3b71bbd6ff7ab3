#pragma once
// The item switches of Setup.ini (and the two picture keys of Register.ini)
// that the item window and its data module obey, read once when the item
// window is created. Text switches keep the text as written: the rules
// compare them with "T" unless a switch says it is upper-cased.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace ini {
class IniFile;
}

struct ItemSwitches {
    // ---- record rules ----
    QString ONLY_DELETE_NON_ACTIVE_STOCK = "F";
    QString ONLY_DELETE_ZERO_BALANCE_QTY = "F";
    QString UPDATE_AVERAGE_COST = "F";
    QString STOCK_LOG = "F";
    QString SAVE_LINKAGE_FOR_NEXT_NEW_ITEM = "F";
    QString SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM = "F";
    QString AUTO_ADD_MULTIPLE_BARCODE = "F";
    QString PRESS_EDIT_TO_CHANGE_DETAIL = "F";
    // ---- defaults of a new item ----
    QString DISCOUNTABLE = "T";
    QString ACTIVE = "T";
    QString SALESPERSON = "F";
    QString BELOW_COST = "F";
    QString SN_TRACKING = "F";          // upper-cased: the window's SnTrackingDefault
    double REORDER_LEVEL = 1, NORMAL_ORDER = 1, MIN_QTY = 1, MAX_QTY = 1;
    double COMMISSION_RATE = 0;
    QString DEFAULT_BRAND = "-", DEFAULT_CATEGORY = "-", DEFAULT_GROUP = "-", DEFAULT_DEPARTMENT = "-";
    bool DEFAULT_BRAND_DIFFERENT = false, DEFAULT_CATEGORY_DIFFERENT = false;
    bool DEFAULT_GROUP_DIFFERENT = false, DEFAULT_DEPARTMENT_DIFFERENT = false;
    QString DEFAULT_UOM;
    QString DEFAULT_INPUT_TAX = "TX", DEFAULT_OUTPUT_TAX = "SR";
    bool DEFAULT_TAX1 = true, DEFAULT_TAX2 = false, DEFAULT_TAX3 = false, DEFAULT_TAX4 = false;
    int AUTO_COPY_SHELF_DIGIT = 2;
    // ---- entry rules and the window ----
    QString SERIAL_NUMBER = "F";
    int AUTO_PLUCODE_PREFIX = 0, AUTO_PLUCODE_CODE = 0;
    QString PLU_CODE_EAN_8 = "F", PLU_CODE_EAN_13 = "F", BARCODE_EAN_8 = "F", BARCODE_EAN_13 = "F";
    QString ALU_EAN_8 = "F", ALU_EAN_13 = "F";
    int STOCK_FILESIZE = 0;
    QString ITEM_PROFIT_INCL_TAX = "F";
    QString PURCHASE_WITH_PURCHASE = "F";      // section POS
    QString ALLOW_TO_EDIT_ATTR_SIZE_FIELDS;    // key "ALLOW_TO_EDIT_ATTR_SIZE FIELDS", upper-cased
    QString STOCK_PHOTO_PATH, STOCK_PHOTO_LOADSAVE;   // Register.ini [DATABASE]
    // ---- the data module's own reads ----
    QString PACKAGE_WITH_PLU_PRICE = "F";      // upper-cased
    QString BIR_ENABLE = "F";                  // upper-cased

    // Reads every key (missing keys keep the defaults above; a numeric key
    // that is not a number keeps its default too).
    void Read(const ini::IniFile &setup, const ini::IniFile &registry);

    qint64 PictureSizeLimit() const { return qint64(STOCK_FILESIZE) * 1024; }
    bool BirEnabled() const { return BIR_ENABLE == "T"; }
};

// The display switches ("DISABLE_..."): the keys, each hiding what it names
// when "T". The keys read at creation only are listed by CreationDisplaySwitches.
const QStringList &DisplaySwitchKeys();
const QStringList &CreationDisplaySwitches();
// The switches as read (key -> true when "T").
QHash<QString, bool> ReadDisplaySwitches(const ini::IniFile &setup);

// A browse column's Setup.ini switch names and defaults.
struct BrowseColumnSwitch {
    QString key;      // in [STOCK_MODULE_VISIBLE] and [STOCK_MODULE_POSITION]
    QString field;
    bool visible;
    int position;
};
const std::vector<BrowseColumnSwitch> &BrowseColumnSwitches();
