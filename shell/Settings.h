#pragma once
// The program-wide settings: read once at start-up from Register.ini and
// Setup.ini in the program folder, each variable named after its INI key.
// Every other part of the program reads these variables, not the files.
#include <QString>

// ---- Program folder and files ------------------------------------------------

// File names of the sibling report programs (they live in the program folder
// and in the front-end's folder).
inline const QString ReportProgramName = QStringLiteral("DravlinReport");
inline const QString MirtReportName = QStringLiteral("MirtReport");

extern QString AppPath;             // program folder, no trailing separator
extern QString ReportProgramPath;   // AppPath + the report program

// Paths of the two settings files. Whoever needs one opens an ini::IniFile on
// it for the operation at hand and lets it go before returning.
QString RegisterIni();
QString SetupIni();

// Formats used to show and convert dates and times everywhere.
extern QString ShortDateFormat;     // "dd/MM/yyyy"
extern QString LongTimeFormat;      // "HH:mm:ss"

// ---- Register.ini: company, database, store, printer, reports ------------------

extern QString SN_COLUMN;
extern QString SN_LENGTH;
extern QString LICENSEE_NAME;
extern QString LICENSEE_REG;
extern QString LICENSEE_PICTURE;
extern QString SHOW_TEXT;
extern QString DATABASE_DESC;       // caption of the main window's DATABASE_DESC panel
extern bool DatabaseDescVisible;    // false when DATABASE_DESC is blank

extern QString DEFAULT_SERVER;      // "C": C mode (live databases); anything else T mode
extern QString DATABASE_SERVER;     // "LOCAL", "REMOTE" or other
extern QString SysServer, AppServer, StkServer, HisServer;
extern QString SysFile, AppFile, StkFile, HisFile;
extern QString TmpFile;
extern QString PurgePath;
extern bool PurgePathOn;
extern QString REREGISTER_DATABASE;

// Logins of the database connections; never written to a log.
extern QString DATABASE_PASSWORD;   // "SYSDBA"
extern QString DATABASE_PASSWORD_2; // "DEDYGP"
// Salted hashes (see PasswordHash.h) of the built-in administrator's password
// and of the fixed password of the Access Dialog, from Register.ini [DATABASE];
// without the keys, the hashes of the passwords the program has always used.
extern QString ADMIN_PASSWORD_HASH;
extern QString ACCESS_PASSWORD_HASH;
// Seconds a database write waits for a row another user holds
// (Register.ini [DATABASE] LOCK_TIMEOUT, default 10).
extern int LOCK_TIMEOUT;
extern const QString DefaultAdminPasswordHash;
extern const QString DefaultAccessPasswordHash;

extern QString DEFAULT_STORE;
extern QString MAIN_STORE;
extern QString STOCK_POST;
extern QString DEFAULT_PRINTER;
extern QString CACHE_PAGE;
extern QString REPORT_WITH_FILTER_CRITERIA;
extern QString DEFAULT_REPORT_DESIGN;
extern int STORE_LEN;
extern QString LISTING;
extern QString FORM;
extern QString MISC;

// ---- Setup.ini: business options ----------------------------------------------------

extern QString MIRT_REPORT;
extern QString SN_EAN_8;
extern QString SN_EAN_13;
extern QString BIR_ENABLE;
extern QString SERIAL_NUMBER;
extern QString DEFAULT_TRIM_SEARCH;
extern QString AUTO_ADD_DEFINED_PRICE_LEVEL;
extern QString ATTRIBUTE_SIZE;
extern QString DEFAULT_TRIMING_SEARCH_RECORD;
extern QString QTY_PICTURE;
extern QString AMT_PICTURE;
extern QString CUR_PICTURE;
extern QString RAT_PICTURE;
extern QString COS_PICTURE;
extern QString COST_METHOD;
extern QString VALID_DAYS;
extern QString CUST_SHIP_DAYS;
extern QString SUPP_SHIP_DAYS;
extern QString ENTER_TO_TAB;
extern QString DEFAULT_MIX_MATCH;
extern int DEFAULT_MIX_MATCH_QTY;
extern int DEFAULT_MIX_MATCH_OF_QTY;
extern QString PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH;
extern QString NOT_ACCEPT_THE_ITEM;
extern QString SHOW_BARCODE_ALL;
extern QString SHOW_ALU_ALL;
extern QString SHOW_OTHERDESC_ALL;
extern QString SHOW_PERCENTAGE_FIGURE_ALL;
extern QString NOT_ALLOW_KEY_INACTIVE_ITEM;
extern QString NO_RECALL_INVALIDATE_DOCUMENT;
extern QString REPLACE_DOC_DATE_WITH_POST_DATE;
extern QString ENABLE_LINKAGE_ENTRY;
// Document options that the stock setup dialog also reloads when applied.
extern QString STORE_VIEW;
extern QString AUTO_EFFECT_VALID_SHIPPING_DATE;
extern QString NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER;
extern QString NOT_ALLOW_CHANGE_REFERENCE_NO;
extern QString PROMPT_ALERT_MESSAGE_DUPLICATED_O;
extern QString CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT;

// Rounding: prices under the PRICE keys, every other figure under the GENERAL keys.
extern bool GENERAL_ROUNDING_CALCULATION;
extern int GENERAL_ROUNDING_METHOD;
extern bool PRICE_ROUNDING_CALCULATION;
extern int PRICE_ROUNDING_METHOD;

// Derived from the pictures: decimals, rounding digits (minus the decimals,
// the digits argument of RoundValue) and display formats.
extern int QtyDecimals, QtyRoundDigits;
extern QString QtyFormat;
extern int AmtDecimals, AmtRoundDigits;
extern QString AmtFormat;
extern int RatDecimals, RatRoundDigits;
extern QString RatFormat;
extern int CosDecimals, CosRoundDigits;
extern QString CosFormat;
extern int CurRoundDigits;
// Sets the decimals and rounding digits from the five pictures (the display
// formats are built only at start-up).
void DerivePictureDigits();

// Expanded state of the navigation groups kept in Setup.ini [dxMainMenu];
// the main window applies them to its groups and writes them back on closing.
struct MainMenuGroupStates {
    bool bgStoreSetup = false;
    bool bgSecuritySetup = false;
    bool bgPOSSetup = false;
    bool bgStockSetup = true;
    bool bgStockAREntry = false;
    bool bgStockAPEntry = true;
};
extern MainMenuGroupStates dxMainMenuGroups;

// Reads every setting above, in order, from the two files in appPath (which
// becomes AppPath), after refreshing Setup.ini from its master copy when one
// is configured. A failure (a rounding method that is not an integer, an
// error of the master-copy refresh, a settings file that cannot be read) is
// shown as an error and the result is false; the program then ends.
bool LoadSettings(const QString &appPath);
