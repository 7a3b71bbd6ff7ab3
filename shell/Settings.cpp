/*
 * Defines the program-wide settings and fills them from Register.ini and Setup.ini. LoadSettings
 * hands the work to loadSettings and turns a std::runtime_error from it into an error box and a
 * false result. The order inside loadSettings matters: AppPath comes first because both INI paths
 * are built from it, Register.ini then names the master copy, and Setup.ini is opened after that
 * copy has been considered. The pictures must be read before DerivePictureDigits works out
 * decimals and rounding digits from them. During static initialisation the file also registers a
 * snapshot function that copies the variables and returns a closure to put them back.
 */
#include "Settings.h"
#include "platform/numbers/Numbers.h"
#include "SettingBounds.h"
#include "StartWait.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "StateSnapshots.h"
#include "uni_Common.h"

#include <stdexcept>
#include <tuple>

// The initial values given in this block hold until loadSettings assigns the variables. Strings
// without an initial value start out null.
QString AppPath;
QString ReportProgramPath;
QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
QString LongTimeFormat = QStringLiteral("HH:mm:ss");

QString SN_COLUMN, SN_LENGTH;
QString LICENSEE_NAME, LICENSEE_REG, LICENSEE_PICTURE, SHOW_TEXT;
QString DATABASE_DESC;
bool DatabaseDescVisible = false;
QString DEFAULT_SERVER, DATABASE_SERVER;
QString SysServer, AppServer, StkServer, HisServer;
QString SysFile, AppFile, StkFile, HisFile;
QString TmpFile;
QString PurgePath;
bool PurgePathOn = false;
QString REREGISTER_DATABASE;
QString DATABASE_PASSWORD, DATABASE_PASSWORD_2, ADMIN_PASSWORD_HASH, ACCESS_PASSWORD_HASH;
// The same number is the default in loadSettings, and so it is for START_WAIT below. Change both
// places together.
int LOCK_TIMEOUT = 10;
int START_WAIT = 30;

// Salted hashes of the passwords the program has always shipped with, used
// while Register.ini names no other; the passwords themselves are not kept.
const QString DefaultAdminPasswordHash = QStringLiteral("pbkdf2-sha256$20000$6472617666696e2d61646d696e2d3031$665456f1c767578aa352ec20b2dbb4b7608e3d99e3ea32deea5601c10777a388");
const QString DefaultAccessPasswordHash = QStringLiteral("pbkdf2-sha256$20000$6472617666696e2d6163636573732d31$c028c06dde9c709469e58d05c8914fd56afd76744a102be54f27b15dd8ca3ff9");
QString DEFAULT_STORE, MAIN_STORE, STOCK_POST, DEFAULT_PRINTER;
QString CACHE_PAGE, REPORT_WITH_FILTER_CRITERIA, DEFAULT_REPORT_DESIGN;
// Kept between 1 and StoreCodeWidth by loadSettings.
int STORE_LEN = 4;
QString LISTING, FORM, MISC;

QString MIRT_REPORT;
QString SN_EAN_8, SN_EAN_13, BIR_ENABLE;
QString SERIAL_NUMBER, DEFAULT_TRIM_SEARCH, AUTO_ADD_DEFINED_PRICE_LEVEL, ATTRIBUTE_SIZE;
QString DEFAULT_TRIMING_SEARCH_RECORD;
QString QTY_PICTURE, AMT_PICTURE, CUR_PICTURE, RAT_PICTURE, COS_PICTURE;
QString COST_METHOD, VALID_DAYS, CUST_SHIP_DAYS, SUPP_SHIP_DAYS, ENTER_TO_TAB;
QString DEFAULT_MIX_MATCH;
int DEFAULT_MIX_MATCH_QTY = 1;
int DEFAULT_MIX_MATCH_OF_QTY = 1;
QString PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, NOT_ACCEPT_THE_ITEM;
QString SHOW_BARCODE_ALL, SHOW_ALU_ALL, SHOW_OTHERDESC_ALL, SHOW_PERCENTAGE_FIGURE_ALL;
QString NOT_ALLOW_KEY_INACTIVE_ITEM, NO_RECALL_INVALIDATE_DOCUMENT, REPLACE_DOC_DATE_WITH_POST_DATE;
QString ENABLE_LINKAGE_ENTRY;
QString STORE_VIEW, AUTO_EFFECT_VALID_SHIPPING_DATE;
QString NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER, NOT_ALLOW_CHANGE_REFERENCE_NO;
QString PROMPT_ALERT_MESSAGE_DUPLICATED_O, CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT;

bool GENERAL_ROUNDING_CALCULATION = false;
int GENERAL_ROUNDING_METHOD = 0;
bool PRICE_ROUNDING_CALCULATION = false;
int PRICE_ROUNDING_METHOD = 0;

int QtyDecimals = 0, QtyRoundDigits = 0;
QString QtyFormat;
int AmtDecimals = 0, AmtRoundDigits = 0;
QString AmtFormat;
int RatDecimals = 0, RatRoundDigits = 0;
QString RatFormat;
int CosDecimals = 0, CosRoundDigits = 0;
QString CosFormat;
// The currency picture gives rounding digits only. Unlike the other four pictures it has no
// variable here for its decimals or its display format.
int CurRoundDigits = 0;

MainMenuGroupStates dxMainMenuGroups;

// The path is built from AppPath at each call, so it is right only once AppPath has been set.
QString RegisterIni()
{
    return os::joinPath(AppPath, QStringLiteral("Register.ini"));
}

QString SetupIni()
{
    return os::joinPath(AppPath, QStringLiteral("Setup.ini"));
}

namespace {

// A settings file that exists but cannot be read stops the start-up.
void requireReadable(const ini::IniFile &file)
{
    // The exception carries the file's own error text up to LoadSettings, which shows it and ends
    // the load.
    if (!file.readable())
        throw std::runtime_error(file.errorText().toStdString());
}

// A rounding method: a decimal integer, or the conversion error.
int toMethod(const QString &text)
{
    bool ok = false;
    // The bounds are the whole int range, so the cast loses nothing, and a number too large for an
    // int is refused through ok instead of wrapping.
    const int value = int(numbers::readWhole(text, &ok, INT_MIN, INT_MAX));
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

// Assigns the variables one by one as it reads, with no rollback. A throw halfway leaves the
// earlier ones new and the later ones as they were: a bad PRICE_ROUNDING_METHOD, for example,
// stops the load before the display formats and STORE_LEN are set.
void loadSettings(const QString &appPath)
{
    // 1. Formats of dates and times.
    ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    LongTimeFormat = QStringLiteral("HH:mm:ss");

    // 2. The report program.
    AppPath = os::nativePath(appPath);
    ReportProgramPath = os::joinPath(AppPath, ReportProgramName);

    // 3. Refresh Setup.ini from its master copy.
    ini::IniFile reg(RegisterIni());
    // Checked before any key is read, since an unreadable file would otherwise supply defaults in
    // place of the site's own values.
    requireReadable(reg);
    // ReloadMasterSetup is called even when this key is absent. The message appears only when it
    // returns true.
    const QString masterSetup = reg.readString(QStringLiteral("DATABASE"), QStringLiteral("LOAD_SETUP_INI_FILE"), QString());
    if (ReloadMasterSetup(AppPath, masterSetup))
        ui::showInfo(QStringLiteral("Master Setup.ini File Changed !\r\nRe-load master setup.ini file successful."));

    // 4. Open Setup.ini only now, so that a refreshed copy is read.
    ini::IniFile setup(SetupIni());
    requireReadable(setup);
    const QString GENERAL = QStringLiteral("GENERAL");
    const QString LICENSEE = QStringLiteral("LICENSEE");
    const QString DATABASE = QStringLiteral("DATABASE");
    const QString REPORT = QStringLiteral("REPORT");
    const QString STORE = QStringLiteral("STORE");
    // Reads one key of Setup.ini [GENERAL]. The lambda refers to the local setup and GENERAL, so
    // it must not outlive this function.
    auto general = [&](const char *key, const char *def) {
        return setup.readString(GENERAL, QLatin1String(key), QLatin1String(def));
    };
    // Upper-cases the value so that "t" and "T" in the file come out alike. Keys read through
    // general() keep their case as written, so code that compares those must allow for it.
    auto generalUpper = [&](const char *key, const char *def) { return general(key, def).toUpper(); };
    // Reads Register.ini, not Setup.ini, and has no default text, so an absent key leaves the
    // setting empty.
    auto database = [&](const char *key) { return reg.readString(DATABASE, QLatin1String(key), QString()); };

    MIRT_REPORT = os::nativePath(setup.readString(QStringLiteral("APPLICATION_LINK"), QStringLiteral("MIRT_REPORT"),
                                                  QStringLiteral("..\\MIRT\\") + MirtReportName));
    SN_EAN_8 = general("SN_EAN_8", "F");
    SN_EAN_13 = general("SN_EAN_13", "F");
    BIR_ENABLE = general("BIR_ENABLE", "F");
    // Both INI files have a [GENERAL] section. These two keys come from the one in Register.ini,
    // unlike the lines just above.
    SN_COLUMN = reg.readString(GENERAL, QStringLiteral("SN_COLUMN"), QStringLiteral("4"));
    SN_LENGTH = reg.readString(GENERAL, QStringLiteral("SN_LENGTH"), QStringLiteral("20"));

    // Read here but applied as the very last step, and only when TRANSLATE is exactly "T". With
    // TRANSLATE=T and no TRANSLATE_NAME the licensee name becomes "... Translate Fails ...".
    const QString translateName = reg.readString(LICENSEE, QStringLiteral("TRANSLATE_NAME"), QStringLiteral("... Translate Fails ..."));
    const QString translate = reg.readString(LICENSEE, QStringLiteral("TRANSLATE"), QStringLiteral("F"));
    LICENSEE_NAME = reg.readString(LICENSEE, QStringLiteral("LICENSEE_NAME"), QString());
    const QString title = reg.readString(REPORT, QStringLiteral("TITLE"), QStringLiteral("0"));
    // The registration text is used only when [REPORT] TITLE is exactly "1". With any other title
    // the variable is emptied, even if the key holds a text.
    LICENSEE_REG = title == QLatin1String("1") ? reg.readString(LICENSEE, QStringLiteral("LICENSEE_REG"), QString()) : QString();

    const QString picture = reg.readString(LICENSEE, QStringLiteral("LICENSEE_PICTURE"), QString());
    // A configured picture that does not exist on disk falls back to the bitmap in the program
    // folder, so the variable is never left pointing at a path already known to be absent.
    LICENSEE_PICTURE = os::fileExists(picture) ? os::findFile(picture)
                                               : os::joinPath(AppPath, QStringLiteral("Picture/Pos.bmp"));
    SHOW_TEXT = reg.readString(LICENSEE, QStringLiteral("SHOW_TEXT"), QString());
    DATABASE_DESC = reg.readString(LICENSEE, QStringLiteral("DATABASE_DESC"), QString());
    // A text of blanks alone counts as no description for the flag, while DATABASE_DESC itself
    // keeps the text untrimmed.
    DatabaseDescVisible = !DATABASE_DESC.trimmed().isEmpty();

    // The database keys by mode (C: live, T: training) and server kind.
    DEFAULT_SERVER = database("DEFAULT_SERVER");
    DATABASE_SERVER = database("DATABASE_SERVER");
    // The comparison is exact, so a lower-case "c" or an absent key selects the training
    // databases.
    const bool cMode = DEFAULT_SERVER == QLatin1String("C");
    const bool remote = DATABASE_SERVER == QLatin1String("REMOTE");
    const QString mode = cMode ? QStringLiteral("POS") : QStringLiteral("TRAIN");
    // Puts the mode in front of the key: SYS_SERVER is read as POSSYS_SERVER in C mode and as
    // TRAINSYS_SERVER otherwise.
    auto byMode = [&](const QString &key) { return reg.readString(DATABASE, mode + key, QString()); };
    // POSTMP_FILE is the literal key in both modes. It does not go through byMode, although it
    // begins like a live-mode key.
    TmpFile = database("POSTMP_FILE");
    SysServer = byMode(QStringLiteral("SYS_SERVER"));
    AppServer = byMode(QStringLiteral("APP_SERVER"));
    StkServer = byMode(QStringLiteral("STK_SERVER"));
    HisServer = byMode(QStringLiteral("HIS_SERVER"));
    SysFile = byMode(QStringLiteral("SYS_FILE"));
    AppFile = byMode(QStringLiteral("APP_FILE"));
    StkFile = byMode(QStringLiteral("STK_FILE"));
    HisFile = byMode(QStringLiteral("HIS_FILE"));
    // The purge path depends on mode and server kind. C mode with a REMOTE server reads
    // POS_PURGE_PATH_R; training with any other server reads TRAIN_PURGE_PATH.
    const QString purgeKey = mode + (remote ? QStringLiteral("_PURGE_PATH_R") : QStringLiteral("_PURGE_PATH"));
    PurgePath = os::nativePath(reg.readString(DATABASE, purgeKey, QString()));
    // The on/off switch belongs to the same chosen key, for example POS_PURGE_PATH_R_TF, so each
    // of the four combinations has its own path and its own switch.
    PurgePathOn = reg.readBool(DATABASE, purgeKey + QStringLiteral("_TF"), false);
    REREGISTER_DATABASE = database("REREGISTER_DATABASE");
    DATABASE_PASSWORD = reg.readString(DATABASE, QStringLiteral("DATABASE_PASSWORD"), QString());
    DATABASE_PASSWORD_2 = reg.readString(DATABASE, QStringLiteral("DATABASE_PASSWORD_2"), QString());
    // The last three arguments are the default, the least and the greatest value: 10 seconds,
    // within 1 to 3600.
    LOCK_TIMEOUT = reg.readInteger(DATABASE, QStringLiteral("LOCK_TIMEOUT"), 10, 1, 3600);
    START_WAIT = reg.readInteger(DATABASE, QStringLiteral("START_WAIT"), 30, 1, 3600);
    ADMIN_PASSWORD_HASH = database("ADMIN_PASSWORD_HASH").trimmed();
    // Testing after the trim makes a key that is present but blank behave like an absent one, so
    // the hash is never left empty. The access hash below follows the same rule.
    if (ADMIN_PASSWORD_HASH.isEmpty())
        ADMIN_PASSWORD_HASH = DefaultAdminPasswordHash;
    ACCESS_PASSWORD_HASH = database("ACCESS_PASSWORD_HASH").trimmed();
    if (ACCESS_PASSWORD_HASH.isEmpty())
        ACCESS_PASSWORD_HASH = DefaultAccessPasswordHash;

    // Setup.ini [GENERAL] switches and pictures.
    SERIAL_NUMBER = generalUpper("SERIAL_NUMBER", "F");
    DEFAULT_TRIM_SEARCH = general("DEFAULT_TRIM_SEARCH", "P");
    AUTO_ADD_DEFINED_PRICE_LEVEL = general("AUTO_ADD_DEFINED_PRICE_LEVEL", "");
    ATTRIBUTE_SIZE = generalUpper("ATTRIBUTE_SIZE", "F");
    DEFAULT_TRIMING_SEARCH_RECORD = generalUpper("DEFAULT_TRIMING_SEARCH_RECORD", "B");
    QTY_PICTURE = generalUpper("QTY_PICTURE", "0.000");
    AMT_PICTURE = generalUpper("AMT_PICTURE", "0.00");
    CUR_PICTURE = generalUpper("CUR_PICTURE", "0.0000");
    RAT_PICTURE = generalUpper("RAT_PICTURE", "0.00");
    COS_PICTURE = generalUpper("COS_PICTURE", "0.00");
    COST_METHOD = generalUpper("COST_METHOD", "AVERAGE");
    VALID_DAYS = generalUpper("VALID_DAYS", "0");
    CUST_SHIP_DAYS = generalUpper("CUST_SHIP_DAYS", "0");
    SUPP_SHIP_DAYS = generalUpper("SUPP_SHIP_DAYS", "0");
    ENTER_TO_TAB = generalUpper("ENTER_TO_TAB", "F");
    DEFAULT_MIX_MATCH = general("DEFAULT_MIX_MATCH", "N");
    DEFAULT_MIX_MATCH_QTY = setup.readInteger(GENERAL, QStringLiteral("DEFAULT_MIX_MATCH_QTY"), 1, 1, MixMatchQtyMost);
    // The least value is 0 here but 1 for DEFAULT_MIX_MATCH_QTY above. Both share the upper bound
    // of the setup's box.
    DEFAULT_MIX_MATCH_OF_QTY = setup.readInteger(GENERAL, QStringLiteral("DEFAULT_MIX_MATCH_OF_QTY"), 1, 0, MixMatchQtyMost);
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = generalUpper("PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH", "F");
    NOT_ACCEPT_THE_ITEM = generalUpper("NOT_ACCEPT_THE_ITEM", "F");
    // The four SHOW_ keys default to an empty text instead of "F", so an absent key can still be
    // told apart from an explicit "F".
    SHOW_BARCODE_ALL = generalUpper("SHOW_BARCODE_ALL", "");
    SHOW_ALU_ALL = generalUpper("SHOW_ALU_ALL", "");
    SHOW_OTHERDESC_ALL = generalUpper("SHOW_OTHERDESC_ALL", "");
    SHOW_PERCENTAGE_FIGURE_ALL = generalUpper("SHOW_PERCENTAGE_FIGURE_ALL", "");
    NOT_ALLOW_KEY_INACTIVE_ITEM = generalUpper("NOT_ALLOW_KEY_INACTIVE_ITEM", "F");
    NO_RECALL_INVALIDATE_DOCUMENT = generalUpper("NO_RECALL_INVALIDATE_DOCUMENT", "F");
    REPLACE_DOC_DATE_WITH_POST_DATE = generalUpper("REPLACE_DOC_DATE_WITH_POST_DATE", "F");
    ENABLE_LINKAGE_ENTRY = generalUpper("ENABLE_LINKAGE_ENTRY", "T");
    // Document options read with the stock setup dialog's defaults, so that
    // they hold what Setup.ini says from the start, not only after that
    // dialog has been applied.
    STORE_VIEW = general("STORE_VIEW", "0");
    AUTO_EFFECT_VALID_SHIPPING_DATE = generalUpper("AUTO_EFFECT_VALID_SHIPPING_DATE", "F");
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = generalUpper("NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER", "T");
    NOT_ALLOW_CHANGE_REFERENCE_NO = generalUpper("NOT_ALLOW_CHANGE_REFERENCE_NO", "T");
    PROMPT_ALERT_MESSAGE_DUPLICATED_O = general("PROMPT_ALERT_MESSAGE_DUPLICATED_O", "F");
    CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT = general("CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT", "F");

    // The navigation groups' expanded state.
    const QString MENU = QStringLiteral("dxMainMenu");
    // The defaults in these six lines repeat the member initialisers of MainMenuGroupStates in
    // Settings.h. Keep the two in step.
    dxMainMenuGroups.bgStoreSetup = setup.readBool(MENU, QStringLiteral("bgStoreSetup"), false);
    dxMainMenuGroups.bgSecuritySetup = setup.readBool(MENU, QStringLiteral("bgSecuritySetup"), false);
    dxMainMenuGroups.bgPOSSetup = setup.readBool(MENU, QStringLiteral("bgPOSSetup"), false);
    dxMainMenuGroups.bgStockSetup = setup.readBool(MENU, QStringLiteral("bgStockSetup"), true);
    dxMainMenuGroups.bgStockAREntry = setup.readBool(MENU, QStringLiteral("bgStockAREntry"), false);
    dxMainMenuGroups.bgStockAPEntry = setup.readBool(MENU, QStringLiteral("bgStockAPEntry"), true);

    // Rounding.
    GENERAL_ROUNDING_CALCULATION = setup.readBool(GENERAL, QStringLiteral("GENERAL_ROUNDING_CALCULATION"), false);
    // The method is converted even when its calculation switch is off, so a text that is not an
    // integer stops the start-up in either case.
    GENERAL_ROUNDING_METHOD = toMethod(general("GENERAL_ROUNDING_METHOD", "0"));
    PRICE_ROUNDING_CALCULATION = setup.readBool(GENERAL, QStringLiteral("PRICE_ROUNDING_CALCULATION"), false);
    PRICE_ROUNDING_METHOD = toMethod(general("PRICE_ROUNDING_METHOD", "0"));

    // Values derived from the pictures.
    DerivePictureDigits();
    // The formats are built after DerivePictureDigits because that call may have replaced a
    // picture and its decimals.
    QtyFormat = DecimalFormat(QtyDecimals);
    AmtFormat = DecimalFormat(AmtDecimals);
    RatFormat = DecimalFormat(RatDecimals);
    CosFormat = DecimalFormat(CosDecimals);

    // Register.ini [STORE], [PRINTER] and [REPORT].
    DEFAULT_STORE = reg.readString(STORE, QStringLiteral("DEFAULT_STORE"), QStringLiteral(" "));
    MAIN_STORE = reg.readString(STORE, QStringLiteral("MAIN_STORE"), QString());
    STOCK_POST = reg.readString(STORE, QStringLiteral("STOCK_POST"), QString());
    // The default is a single blank, as for DEFAULT_STORE, and a blank is not an empty text. Trim
    // before testing for "no printer".
    DEFAULT_PRINTER = reg.readString(QStringLiteral("PRINTER"), QStringLiteral("DEFAULT_PRINTER"), QStringLiteral(" "));
    CACHE_PAGE = reg.readString(REPORT, QStringLiteral("CACHE_PAGE"), QString());
    REPORT_WITH_FILTER_CRITERIA = reg.readString(REPORT, QStringLiteral("REPORT_WITH_FILTER_CRITERIA"), QString());
    DEFAULT_REPORT_DESIGN = reg.readString(REPORT, QStringLiteral("DEFAULT_REPORT_DESIGN"), QStringLiteral("F"));
    // Bounded by StoreCodeWidth, the width of a store code column: 1 to 10, or 4 when the key is
    // absent.
    STORE_LEN = reg.readInteger(STORE, QStringLiteral("STORE_LEN"), 4, 1, StoreCodeWidth);
    // Trimmed before the path conversion so that stray blanks in the file do not become part of
    // the folder name. FORM and MISC are treated the same way.
    LISTING = os::nativePath(reg.readString(REPORT, QStringLiteral("LISTING"), QString()).trimmed());
    FORM = os::nativePath(reg.readString(REPORT, QStringLiteral("FORM"), QString()).trimmed());
    MISC = os::nativePath(reg.readString(REPORT, QStringLiteral("MISC"), QString()).trimmed());

    // 5. The files are let go when this function returns.
    // 6. The translated company name.
    if (translate == QLatin1String("T"))
        LICENSEE_NAME = translateName;
}

} // namespace

namespace {
// The decimals a picture shows, at most what a figure keeps: a picture of
// more (a picture of 400 decimals) reads as the usual picture, said once in
// the log, and is shown so too.
int pictureDigits(const char *key, QString &picture, const QString &usual)
{
    // The fallback of -1 lies outside the permitted 0 to MostDecimals, so a negative result can
    // only mean that the picture's own count was refused.
    const int decimals = numbers::setting(QStringLiteral("Setup.ini GENERAL %1 decimals").arg(QLatin1String(key)),
                                          QString::number(PictureDecimals(picture)), -1, 0, numbers::MostDecimals);
    if (decimals >= 0)
        return decimals;
    // picture refers to the global variable, so this rewrites the setting itself and keeps the
    // picture's text in agreement with the decimals returned.
    picture = usual;
    return PictureDecimals(usual);
}
} // namespace

// Takes its input from the five picture variables, which must be set first, and may rewrite any of
// them. It does not touch the files, so it can be called again whenever a picture has changed.
void DerivePictureDigits()
{
    // A picture of "0.000" gives 3 decimals and rounding digits of -3. The other pictures follow
    // the same pattern.
    QtyDecimals = pictureDigits("QTY_PICTURE", QTY_PICTURE, QStringLiteral("0.000"));
    QtyRoundDigits = -QtyDecimals;
    AmtDecimals = pictureDigits("AMT_PICTURE", AMT_PICTURE, QStringLiteral("0.00"));
    AmtRoundDigits = -AmtDecimals;
    RatDecimals = pictureDigits("RAT_PICTURE", RAT_PICTURE, QStringLiteral("0.00"));
    RatRoundDigits = -RatDecimals;
    CosDecimals = pictureDigits("COS_PICTURE", COS_PICTURE, QStringLiteral("0.00"));
    CosRoundDigits = -CosDecimals;
    // Only the negated count is kept: the usual "0.0000" gives -4.
    CurRoundDigits = -pictureDigits("CUR_PICTURE", CUR_PICTURE, QStringLiteral("0.0000"));
}

// Settings assigned before a failure keep their new values, so after a false result the variables
// are a mixture and should not be relied on.
bool LoadSettings(const QString &appPath)
{
    // Only std::runtime_error and types derived from it are turned into a message. Any other
    // exception passes on to the caller.
    try {
        loadSettings(appPath);
        return true;
    } catch (const std::runtime_error &e) {
        ui::showError(QString::fromStdString(e.what()));
        return false;
    }
}

// ---- snapshot ----------------------------------------------------------------

namespace {
// Every setting above, copied and put back as one (see StateSnapshots.h).
const bool settingsSnapshot = AddStateSnapshot([]() -> StateRestorer {
    // make_tuple copies the present values. This list and the std::tie list below must name the
    // same variables in the same order: most are QString, so two swapped names would still compile
    // and would restore each value into the other variable. A new setting has to be added to both.
    auto values = std::make_tuple(AppPath, ReportProgramPath, ShortDateFormat, LongTimeFormat, SN_COLUMN, SN_LENGTH, LICENSEE_NAME, LICENSEE_REG, LICENSEE_PICTURE, SHOW_TEXT, DATABASE_DESC, DatabaseDescVisible, DEFAULT_SERVER, DATABASE_SERVER, SysServer, AppServer, StkServer, HisServer, SysFile, AppFile, StkFile, HisFile, TmpFile, PurgePath, PurgePathOn, REREGISTER_DATABASE, DATABASE_PASSWORD, DATABASE_PASSWORD_2, ADMIN_PASSWORD_HASH, ACCESS_PASSWORD_HASH, LOCK_TIMEOUT, START_WAIT, DEFAULT_STORE, MAIN_STORE, STOCK_POST, DEFAULT_PRINTER, CACHE_PAGE, REPORT_WITH_FILTER_CRITERIA, DEFAULT_REPORT_DESIGN, STORE_LEN, LISTING, FORM, MISC, MIRT_REPORT, SN_EAN_8, SN_EAN_13, BIR_ENABLE, SERIAL_NUMBER, DEFAULT_TRIM_SEARCH, AUTO_ADD_DEFINED_PRICE_LEVEL, ATTRIBUTE_SIZE, DEFAULT_TRIMING_SEARCH_RECORD, QTY_PICTURE, AMT_PICTURE, CUR_PICTURE, RAT_PICTURE, COS_PICTURE, COST_METHOD, VALID_DAYS, CUST_SHIP_DAYS, SUPP_SHIP_DAYS, ENTER_TO_TAB, DEFAULT_MIX_MATCH, DEFAULT_MIX_MATCH_QTY, DEFAULT_MIX_MATCH_OF_QTY, PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, NOT_ACCEPT_THE_ITEM, SHOW_BARCODE_ALL, SHOW_ALU_ALL, SHOW_OTHERDESC_ALL, SHOW_PERCENTAGE_FIGURE_ALL, NOT_ALLOW_KEY_INACTIVE_ITEM, NO_RECALL_INVALIDATE_DOCUMENT, REPLACE_DOC_DATE_WITH_POST_DATE, ENABLE_LINKAGE_ENTRY, STORE_VIEW, AUTO_EFFECT_VALID_SHIPPING_DATE, NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER, NOT_ALLOW_CHANGE_REFERENCE_NO, PROMPT_ALERT_MESSAGE_DUPLICATED_O, CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT, GENERAL_ROUNDING_CALCULATION, GENERAL_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, PRICE_ROUNDING_METHOD, QtyDecimals, QtyRoundDigits, QtyFormat, AmtDecimals, AmtRoundDigits, AmtFormat, RatDecimals, RatRoundDigits, RatFormat, CosDecimals, CosRoundDigits, CosFormat, CurRoundDigits, dxMainMenuGroups);
    // The closure owns its copy of the values and assigns from it without changing it, so it can
    // run long after the snapshot was taken, and more than once.
    return [values]() { std::tie(AppPath, ReportProgramPath, ShortDateFormat, LongTimeFormat, SN_COLUMN, SN_LENGTH, LICENSEE_NAME, LICENSEE_REG, LICENSEE_PICTURE, SHOW_TEXT, DATABASE_DESC, DatabaseDescVisible, DEFAULT_SERVER, DATABASE_SERVER, SysServer, AppServer, StkServer, HisServer, SysFile, AppFile, StkFile, HisFile, TmpFile, PurgePath, PurgePathOn, REREGISTER_DATABASE, DATABASE_PASSWORD, DATABASE_PASSWORD_2, ADMIN_PASSWORD_HASH, ACCESS_PASSWORD_HASH, LOCK_TIMEOUT, START_WAIT, DEFAULT_STORE, MAIN_STORE, STOCK_POST, DEFAULT_PRINTER, CACHE_PAGE, REPORT_WITH_FILTER_CRITERIA, DEFAULT_REPORT_DESIGN, STORE_LEN, LISTING, FORM, MISC, MIRT_REPORT, SN_EAN_8, SN_EAN_13, BIR_ENABLE, SERIAL_NUMBER, DEFAULT_TRIM_SEARCH, AUTO_ADD_DEFINED_PRICE_LEVEL, ATTRIBUTE_SIZE, DEFAULT_TRIMING_SEARCH_RECORD, QTY_PICTURE, AMT_PICTURE, CUR_PICTURE, RAT_PICTURE, COS_PICTURE, COST_METHOD, VALID_DAYS, CUST_SHIP_DAYS, SUPP_SHIP_DAYS, ENTER_TO_TAB, DEFAULT_MIX_MATCH, DEFAULT_MIX_MATCH_QTY, DEFAULT_MIX_MATCH_OF_QTY, PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, NOT_ACCEPT_THE_ITEM, SHOW_BARCODE_ALL, SHOW_ALU_ALL, SHOW_OTHERDESC_ALL, SHOW_PERCENTAGE_FIGURE_ALL, NOT_ALLOW_KEY_INACTIVE_ITEM, NO_RECALL_INVALIDATE_DOCUMENT, REPLACE_DOC_DATE_WITH_POST_DATE, ENABLE_LINKAGE_ENTRY, STORE_VIEW, AUTO_EFFECT_VALID_SHIPPING_DATE, NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER, NOT_ALLOW_CHANGE_REFERENCE_NO, PROMPT_ALERT_MESSAGE_DUPLICATED_O, CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT, GENERAL_ROUNDING_CALCULATION, GENERAL_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, PRICE_ROUNDING_METHOD, QtyDecimals, QtyRoundDigits, QtyFormat, AmtDecimals, AmtRoundDigits, AmtFormat, RatDecimals, RatRoundDigits, RatFormat, CosDecimals, CosRoundDigits, CosFormat, CurRoundDigits, dxMainMenuGroups) = values; };
});
} // namespace
