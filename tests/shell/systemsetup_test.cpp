// System Setup: what OK writes to Register.ini, Setup.ini and MAS_SETTINGS,
// the two checks before it, the controls that follow others, and the
// program-wide settings it brings up to date.
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "shell/Register.h"
#include "shell/Settings.h"
#include "shell/SetupKeys.h"
#include "shell/dlg_SystemSetup.h"
#include "shell/uni_Common.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <functional>
#include <memory>

namespace {

// Fixture for the dialog tests. SetUp brings the program globals, the two settings files and the
// store table to a known state before a test opens the dialog. The helpers read the files back
// from disk through their own reader, so a test can compare what was written with what the running
// program holds in its globals.
class SystemSetupTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base comes first: window is dereferenced on the next line and env is used below it,
        // and this class creates neither.
        ProgramTest::SetUp();
        window->UserCode = "ADM";
        AppPath = env.appPath();
        // Two decimals. The missing purchase amount is expected as "0.00" and the typed amount
        // 1.23456 is expected to be refused, so those tests need another look if this picture
        // changes.
        AMT_PICTURE = "0.00";
        // Empty settings files: every key shows the value it shows when missing.
        env.writeFile("Register.ini", "");
        env.writeFile("Setup.ini", "");
        // The two stores differ in code and in both descriptions, so the store name field shows
        // which one was picked. The tests expect the M_DESC text there ("Main Street", "Harbour"),
        // not the M_ODESC one.
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ODESC, M_DEFAULTPRICE) VALUES (?, ?, ?, ?)",
                 {"S001", "Main Street", "Jalan Utama", "P1"});
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ODESC, M_DEFAULTPRICE) VALUES (?, ?, ?, ?)",
                 {"S002", "Harbour", "Pelabuhan", "P1"});
    }

    // The caller owns the dialog, and it is destroyed when the returned pointer goes out of scope.
    // Opening already copies some settings from the files into program globals, so a test must
    // write its ini files and preset its globals before this call.
    std::unique_ptr<TdlgSystemSetup> open()
    {
        auto dialog = std::make_unique<TdlgSystemSetup>();
        dialog->show();
        return dialog;
    }
    QString value(const QString &file, const QString &section, const QString &key)
    {
        // The "<missing>" default separates an absent key from one stored with an empty value: a
        // line "DEFAULT_STORE=" reads as "", and no such line at all reads as "<missing>". Many
        // tests turn on that difference.
        return ini::IniFile(env.path(file)).readString(section, key, "<missing>");
    }
    QString setup(const QString &key, const QString &section = "GENERAL") { return value("Setup.ini", section, key); }
    QString reg(const QString &section, const QString &key) { return value("Register.ini", section, key); }
    QString fileText(const QString &name)
    {
        QFile f(env.path(name));
        // The raw text, so that even an added section header or blank line would show. A file that
        // cannot be opened gives a null string, which Qt compares equal to "".
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Finds the widget bound to a settings key. W appears only in the return type and cannot be
// deduced, so each caller names the widget class, and it has to be the class the key is really
// bound to because callers dereference the result at once.
template <class W>
W *control(TdlgSystemSetup &d, const QString &key)
{
    return d.keys().control<W>(key);
}

// For keys that are one tick in a list and have no widget of their own. The key leads to the list
// it belongs to, and the item is then found by the key kept in its Qt::UserRole data. The result
// is null when there is no list (the loop condition tests for that) or no item carries the key.
QListWidgetItem *listItem(TdlgSystemSetup &d, const QString &key)
{
    auto *list = d.keys().control<QListWidget>(key);
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == key)
            return list->item(i);
    return nullptr;
}

} // namespace

// Walks the whole "nothing stored, nothing changed" path: the values shown for absent keys, then
// OK, then proof that neither file nor the database gained anything while the program globals were
// still reloaded.
TEST_F(SystemSetupTest, EmptyFilesShowTheMissingValuesAndConfirmingWithoutChangesWritesNothing)
{
    // Deliberately not empty, so that the empty COST_METHOD at the end can only come from the
    // reload and not from a value that was never touched.
    COST_METHOD = "AVERAGE";
    // Taken before the dialog opens, because the check after OK is that opening and confirming
    // both left the display format alone.
    const QString qtyFormat = QtyFormat;
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "System Setup");
    const struct {
        const char *file, *section, *key, *expected;
    } rows[] = {
        {"Register.ini", "STORE", "MAIN_STORE", "Y"},
        {"Register.ini", "STORE", "STOCK_POST", "Y"},
        {"Register.ini", "STORE", "STORE_LEN", "4"},
        {"Register.ini", "STORE", "INFORMATION_CENTER", "0"},
        {"Register.ini", "STORE", "DEFAULT_STORE", ""},
        {"Register.ini", "STORE", "COPY_STORE_TO_SUPPLIER", "F"},
        {"Register.ini", "VOUCHER_OPTION", "HEAD_FLAG_DIGIT", "7"},
        {"Register.ini", "VOUCHER_OPTION", "PRICE_FLAG_DIGIT", "5"},
        {"Register.ini", "VOUCHER_OPTION", "TYPE", "VC"},
        {"Register.ini", "VOUCHER_OPTION", "SCANNING_OPTION", "F"},
        {"Register.ini", "REPORT", "TITLE", "0"},
        {"Register.ini", "REPORT", "CACHE_PAGE", "F"},
        {"Register.ini", "LICENSEE", "TRANSLATE", "F"},
        {"Register.ini", "LICENSEE", "TRANSLATE_NAME", ""},
        {"Register.ini", "DATABASE", "AUTO_REFRESH", "N"},
        {"Setup.ini", "GENERAL", "QTY_PICTURE", ""},
        {"Setup.ini", "GENERAL", "VAR_PICTURE", ""},
        {"Setup.ini", "GENERAL", "PRICE_ROUNDING_CALCULATION", "0"},
        {"Setup.ini", "GENERAL", "GENERAL_ROUNDING_METHOD", "0"},
        {"Setup.ini", "GENERAL", "API_URL", "http://192.168.0.1:8080/lazada/"},
        {"Setup.ini", "GENERAL", "DEFAULT_TRIMING_SEARCH_RECORD", "P"},
        {"Setup.ini", "GENERAL", "DEFAULT_TRIM_SEARCH", "P"},
        {"Setup.ini", "GENERAL", "FULL_EXPAND", "N"},
        {"Setup.ini", "GENERAL", "ENTER_TO_TAB", "F"},
        {"Setup.ini", "GENERAL", "HEADFOOT_FILESIZE", "0"},
        {"Setup.ini", "GENERAL", "CUSTOMER_FILESIZE", "0"},
        {"Setup.ini", "GENERAL", "COMMISSION_RATE", "0"},
        {"Setup.ini", "GENERAL", "DEFAULT_MIX_MATCH", "N"},
        {"Setup.ini", "GENERAL", "DEFAULT_MIX_MATCH_QTY", "1"},
        {"Setup.ini", "GENERAL", "REORDER_LEVEL", "1"},
        {"Setup.ini", "GENERAL", "ACTIVE", "T"},
        {"Setup.ini", "GENERAL", "SN_TRACKING", "F"},
        {"Setup.ini", "GENERAL", "LOAD_STOCK_GRID", "N"},
        {"Setup.ini", "GENERAL", "DEFAULT_BRAND", "-"},
        {"Setup.ini", "GENERAL", "DEFAULT_BRAND_DIFFERENT", "0"},
        {"Setup.ini", "GENERAL", "DEFAULT_UOM", ""},
        {"Setup.ini", "GENERAL", "DEFAULT_NPLU_LINKAGE", "-NPLU"},
        {"Setup.ini", "GENERAL", "DEFAULT_INPUT_TAX", "TX"},
        {"Setup.ini", "GENERAL", "DEFAULT_OUTPUT_TAX", "SR"},
        {"Setup.ini", "GENERAL", "DEFAULT_TAX1", "1"},
        {"Setup.ini", "GENERAL", "DEFAULT_TAX4", "0"},
        {"Setup.ini", "GENERAL", "DISABLE_DISCOUNTABLE", "F"},
        {"Setup.ini", "GENERAL", "DISABLE_STORE_SHELF_DETAILS", "T"},
        {"Setup.ini", "GENERAL", "DISABLE_STOCK_INFORMATION", "T"},
        {"Setup.ini", "GENERAL", "AUTO_PLUCODE_PREFIX", "0"},
        {"Setup.ini", "GENERAL", "ATTRIBUTE_SIZE", "F"},
        {"Setup.ini", "GENERAL", "SHOW_ATTR_SIZE", "N"},
        {"Setup.ini", "GENERAL", "SN_EAN_13", "F"},
        {"Setup.ini", "GENERAL", "AUTO_COPY_SHELF_DIGIT", "2"},
        {"Setup.ini", "GENERAL", "ALLOW_TO_EDIT_ATTR_SIZE FIELDS", "F"},
        {"Setup.ini", "GENERAL", "AUTO_ADD_MULTIPLE_BARCODE", "T"},
        {"Setup.ini", "GENERAL", "ENABLE_LINKAGE_ENTRY", "F"},
        {"Setup.ini", "GENERAL", "ENABLE_ADVANCE_PASSWORD", "F"},
        {"Setup.ini", "POS", "PLU_WITH_PRICE", "F"},
        {"Setup.ini", "POS", "PLUPRICE_FLAG", "0"},
        {"Setup.ini", "POS", "PURCHASE_BY", "0"},
        {"Setup.ini", "POS", "PURCHASE_INFO", "0"},
        {"Setup.ini", "POS", "PURCHASE_INFO_AMOUNT", "0.00"},
        {"Setup.ini", "POS", "CUST_CALCULATE", "N"},
        {"Setup.ini", "POS", "POINT_CALCULATION", "0"},
        {"Setup.ini", "POS", "TAX1_DESC", ""},
        {"Setup.ini", "POS", "TAX2_RATE", "0"},
        {"Setup.ini", "POS", "TAX3_DISC", "Y"},
        {"Setup.ini", "POS", "TAX4_TYPE", "E"},
    };
    // What each control stands for with its key missing.
    for (const auto &r : rows) {
        if (QString(r.key) == "SHOW_ATTR_SIZE" || QString(r.key) == "DEFAULT_STORE")
            continue;   // written beside their controls only
        const KeyBinding *b = d->keys().find(r.key);
        // ASSERT rather than EXPECT, since the next line dereferences the binding. A key without
        // one ends the test here with its name in the message.
        ASSERT_NE(b, nullptr) << r.key;
        EXPECT_EQ(d->keys().storedText(*b), r.expected) << r.key;
    }
    // Kept out of the table because the expected path starts with the program folder of this test,
    // which is known only at run time.
    EXPECT_EQ(d->keys().storedText(*d->keys().find("LICENSEE_PICTURE")), env.appPath() + "/Picture/JIX.bmp");
    // The attachment folder shows the program folder.
    EXPECT_EQ(d->edtAttachPath->text(), env.appPath());

    // OK without a change writes no key: an absent key stays absent, so the
    // windows that read it keep their own defaults (the item window shows
    // the store shelf and stock information pages while those keys are missing).
    d->bbtnOKClick();
    // The text after << is evaluated only when the check fails, so last() is not asked for a
    // message while the list is empty.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(fileText("Setup.ini"), "");
    EXPECT_EQ(fileText("Register.ini"), "");
    // The attachment folder is stored in the POSAPP database, so two empty files do not prove that
    // it was left alone. The program folder shown in its box must not have become a row.
    EXPECT_FALSE(db::exists(env.db("POSAPP"), "SELECT 1 FROM MAS_SETTINGS WHERE M_KEYNAME = 'AGREEMENT_ATTACH'"));

    // Empty pictures: no decimals and no rounding digits; the display
    // formats keep their values until the next start.
    EXPECT_EQ(QtyDecimals, 0);
    EXPECT_EQ(QtyRoundDigits, 0);
    EXPECT_EQ(CurRoundDigits, 0);
    EXPECT_EQ(QtyFormat, qtyFormat);
    EXPECT_EQ(MAIN_STORE, "Y");
    EXPECT_EQ(STOCK_POST, "Y");
    EXPECT_EQ(DEFAULT_TRIMING_SEARCH_RECORD, "P");
    // the reloaded settings follow the files: an absent key gives the
    // program's own default, not the box's
    EXPECT_EQ(ENABLE_LINKAGE_ENTRY, "T");
    // The costing method follows the file: without the key it is empty.
    EXPECT_EQ(COST_METHOD, "");
    // OK logs one "Setting Changed" entry even though no setting was changed here.
    EXPECT_EQ(logCount("Post", "Setting Changed"), 1);
    EXPECT_EQ(logCount("Activate"), 1);
    EXPECT_EQ(logCount("Close"), 1);
}

// Covers the blank linkage defaults first, then the length of the automatic PLU code. In both, a
// refusal has to leave the files as they were.
TEST_F(SystemSetupTest, TheTwoChecksStopApplyBeforeAnythingIsWritten)
{
    {
        // The inner block destroys this dialog before the loop below rewrites Setup.ini and opens
        // others.
        auto d = open();
        control<QLineEdit>(*d, "DEFAULT_BRAND")->clear();
        control<QLineEdit>(*d, "DEFAULT_GROUP")->clear();
        control<QLineEdit>(*d, "DEFAULT_DEPARTMENT")->setText(" ");   // blanks are not empty
        d->bbtnOKClick();
        // One line for each empty box: Brand and Group were cleared and are listed, while
        // Department holds a blank and is not.
        EXPECT_EQ(env.dialogs().last(),
                  "Default Linkage Cannot Blank !\r\nPlease re-define the default linkage value again.\r\n\r\n"
                  "Brand : Error !\r\nGroup : Error !\r\n");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(fileText("Setup.ini"), "");
        EXPECT_EQ(fileText("Register.ini"), "");
    }
    // The sum decides, not either part alone: 3+5 = 8 and 0+13 = 13 are refused, 4+5 = 9 and 0+0 =
    // 0 go through.
    const struct {
        int prefix, code;
        bool refused;
    } sums[] = {{3, 5, true}, {0, 13, true}, {4, 5, false}, {0, 0, false}};
    for (const auto &s : sums) {
        // An accepted case writes its numbers. Without this reset the 4+5 case would leave its
        // code 5 behind, and the 0+0 case after it would no longer start from a missing key.
        env.writeFile("Setup.ini", "");
        // Messages pile up across the cases, and the accepted ones expect none, so those of the
        // refused cases must go first.
        env.dialogs().clear();
        auto d = open();
        // Starts from another page, so that finding the stock setup page in front after a refusal
        // proves the check switched to it.
        d->LinkClick(TdlgSystemSetup::PageVoucher);
        control<QSpinBox>(*d, "AUTO_PLUCODE_PREFIX")->setValue(s.prefix);
        control<QSpinBox>(*d, "AUTO_PLUCODE_CODE")->setValue(s.code);
        EXPECT_EQ(d->bbtnApplyClick(), !s.refused) << s.prefix << "+" << s.code;
        if (s.refused) {
            EXPECT_EQ(env.dialogs().last(), "Define Denied !\r\nPrefix + Code not applicable to 8/13 digits.");
            EXPECT_EQ(d->PageControl1->currentIndex(), TdlgSystemSetup::PageStockSetup);
            EXPECT_EQ(fileText("Setup.ini"), "");
        } else {
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
            // 0 is what the missing key shows: no change, nothing written
            EXPECT_EQ(setup("AUTO_PLUCODE_CODE"), s.code == 0 ? "<missing>" : QString::number(s.code));
        }
    }
}

// The number boxes of the setup go through the one conversion with their
// bounds: a commission of 1e300 or "12,5", a purchase amount of 301 digits
// or more decimals than the amount picture keeps, is refused by name and
// nothing is written.
TEST_F(SystemSetupTest, ANumberBoxRefusesWhatItsSettingCannotHold)
{
    // The key, the text typed and the label the message must quote. The values fail for different
    // reasons: 12,5 has a comma, nan is no usable number, 100.5 is well formed but too large for a
    // percentage, 1.23456 has more than two decimals and -1 is negative.
    const struct {
        const char *key, *typed, *named;
    } cases[] = {
        {"COMMISSION_RATE", "1e300", "'Commission%'"},
        {"COMMISSION_RATE", "12,5", "'Commission%'"},
        {"COMMISSION_RATE", "nan", "'Commission%'"},
        {"COMMISSION_RATE", "100.5", "'Commission%'"},
        {"PURCHASE_INFO_AMOUNT", "1.23456", "'Purchase above'"},
        {"PURCHASE_INFO_AMOUNT", "-1", "'Purchase above'"},
    };
    for (const auto &c : cases) {
        auto d = open();
        control<QLineEdit>(*d, c.key)->setText(c.typed);
        d->bbtnOKClick();
        EXPECT_TRUE(env.dialogs().last().contains(c.named)) << c.typed << ": " << env.dialogs().last().toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(fileText("Setup.ini"), "") << c.typed;
        // The refused OK left the dialog open, so it is closed here before the next case opens its
        // own with only one wrong box.
        d->close();
    }
    auto d = open();
    // 301 nines are still a finite double, whose limit is about 1.8e308, so a test for infinity
    // alone would let this amount through.
    control<QLineEdit>(*d, "PURCHASE_INFO_AMOUNT")->setText(QString(301, '9'));
    d->bbtnOKClick();
    EXPECT_TRUE(env.dialogs().last().contains("'Purchase above'")) << env.dialogs().last().left(200).toStdString();
    EXPECT_LT(env.dialogs().last().size(), 400) << "the message quotes a short part of the text";
    EXPECT_EQ(fileText("Setup.ini"), "");
}

TEST_F(SystemSetupTest, StoredValuesShowAndAreWrittenBackByTheirRules)
{
    env.writeFile("Register.ini", "[STORE]\r\nDEFAULT_STORE=S002\r\nMAIN_STORE=y\r\nSTOCK_POST=n\r\n"
                                  "[VOUCHER_OPTION]\r\nTYPE=XYZ\r\n"
                                  "[LICENSEE]\r\nLICENSEE_NAME=Dravlin Trading\r\nLICENSEE_REG=123-A\r\n");
    // Values picked to strain the reading rules: x shows as ticked and f as unticked, Q falls on
    // the first choice, and AMT_PICTURE has two points so that counting decimals after the last
    // one (3) gives another result than counting after the first.
    env.writeFile("Setup.ini", "[GENERAL]\r\nENABLE_LINKAGE_ENTRY=x\r\nPACKAGE_WITH_PLU_PRICE=f\r\n"
                               "DEFAULT_TRIMING_SEARCH_RECORD=e\r\nDEFAULT_TRIM_SEARCH=Q\r\nDEFAULT_MIX_MATCH=O\r\n"
                               "QTY_PICTURE=#,##0\r\nAMT_PICTURE=0.00.000\r\nCOST_METHOD=average\r\n"
                               "ATTRIBUTE_SIZE=F\r\n"
                               "[POS]\r\nPURCHASE_BY=2\r\nPLU_WITH_PRICE=T\r\nPLUPRICE_FLAG=5\r\nTAX2_DISC=n\r\n"
                               "TAX2_TYPE=i\r\nTAX2_DESC=Service\r\n");
    auto d = open();
    EXPECT_EQ(d->cboDefaultStore->currentText(), "S002");
    EXPECT_EQ(d->edtStoreName->text(), "Harbour");
    EXPECT_TRUE(control<QCheckBox>(*d, "MAIN_STORE")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*d, "STOCK_POST")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*d, "STOCK_POST")->isEnabled());   // "Inventory Lock" is never changed here
    EXPECT_EQ(control<QComboBox>(*d, "TYPE")->currentIndex(), -1);
    EXPECT_TRUE(control<QCheckBox>(*d, "ENABLE_LINKAGE_ENTRY")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*d, "PACKAGE_WITH_PLU_PRICE")->isChecked());
    EXPECT_EQ(control<TRadioGroup>(*d, "DEFAULT_TRIMING_SEARCH_RECORD")->itemIndex(), 0);
    EXPECT_EQ(control<TRadioGroup>(*d, "DEFAULT_TRIM_SEARCH")->itemIndex(), 0);
    EXPECT_EQ(control<QComboBox>(*d, "DEFAULT_MIX_MATCH")->currentText(), "Once Only");
    EXPECT_TRUE(control<TRadioGroup>(*d, "PURCHASE_BY")->isEnabled() == false);   // no purchase with purchase
    EXPECT_TRUE(d->findChild<QGroupBox *>("grpPluWithPrice")->isEnabled());
    EXPECT_FALSE(d->findChild<QGroupBox *>("grpPluWithWeight")->isEnabled());

    // Changes: the attribute-size switch, the second report title, the
    // main store unticked (which unticks the information center).
    control<QCheckBox>(*d, "ATTRIBUTE_SIZE")->setChecked(true);
    control<TRadioGroup>(*d, "TITLE")->setItemIndex(1);
    // Ticked first so that unticking the main store on the next line has something to clear.
    control<QCheckBox>(*d, "INFORMATION_CENTER")->setChecked(true);
    // click() rather than setChecked(): Qt emits clicked only for the former, while both emit
    // toggled. The box starts ticked because the file says "y", so one click unticks it.
    control<QCheckBox>(*d, "MAIN_STORE")->click();
    EXPECT_FALSE(control<QCheckBox>(*d, "INFORMATION_CENTER")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*d, "INFORMATION_CENTER")->isEnabled());
    control<QCheckBox>(*d, "PRICE_ROUNDING_CALCULATION")->click();
    EXPECT_TRUE(control<TRadioGroup>(*d, "PRICE_ROUNDING_METHOD")->isEnabled());
    control<TRadioGroup>(*d, "PRICE_ROUNDING_METHOD")->setItemIndex(2);
    listItem(*d, "DISABLE_BRAND")->setCheckState(Qt::Checked);
    // A tick in this list means disabled. The missing key already shows as ticked, so unticking it
    // is a real change and writes "F", while the shelf details item nobody touches stays absent.
    listItem(*d, "DISABLE_STOCK_INFORMATION")->setCheckState(Qt::Unchecked);
    d->bbtnOKClick();
    ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    EXPECT_EQ(reg("STORE", "DEFAULT_STORE"), "S002");
    EXPECT_EQ(reg("STORE", "DEFAULT_STORE_NAME"), "<missing>");   // the store was not changed
    EXPECT_EQ(reg("STORE", "MAIN_STORE"), "N");
    EXPECT_EQ(reg("STORE", "STOCK_POST"), "n");   // untouched keys keep their text
    EXPECT_EQ(reg("STORE", "INFORMATION_CENTER"), "<missing>");   // ticked and unticked again
    EXPECT_EQ(reg("VOUCHER_OPTION", "TYPE"), "XYZ");   // no chosen item: left as it was
    EXPECT_EQ(setup("ENABLE_LINKAGE_ENTRY"), "x");
    EXPECT_EQ(setup("PACKAGE_WITH_PLU_PRICE"), "f");
    EXPECT_EQ(setup("DEFAULT_TRIMING_SEARCH_RECORD"), "e");
    EXPECT_EQ(setup("DEFAULT_TRIM_SEARCH"), "Q");
    EXPECT_EQ(setup("DEFAULT_MIX_MATCH"), "O");
    EXPECT_EQ(setup("ATTRIBUTE_SIZE"), "T");
    // This key has no control of its own and is written together with ATTRIBUTE_SIZE, as "Y" where
    // the switch itself stores "T".
    EXPECT_EQ(setup("SHOW_ATTR_SIZE"), "Y");
    EXPECT_EQ(setup("PRICE_ROUNDING_CALCULATION"), "1");
    EXPECT_EQ(setup("PRICE_ROUNDING_METHOD"), "2");
    EXPECT_EQ(setup("PURCHASE_BY", "POS"), "2");
    EXPECT_EQ(setup("PLUPRICE_FLAG", "POS"), "5");
    EXPECT_EQ(setup("TAX2_DISC", "POS"), "n");
    EXPECT_EQ(setup("TAX2_TYPE", "POS"), "i");
    EXPECT_EQ(setup("TAX2_DESC", "POS"), "Service");
    EXPECT_EQ(setup("DISABLE_BRAND"), "T");
    EXPECT_EQ(setup("DISABLE_STOCK_INFORMATION"), "F");
    EXPECT_EQ(setup("DISABLE_STORE_SHELF_DETAILS"), "<missing>");
    EXPECT_EQ(reg("VOUCHER_OPTION", "HEAD_FLAG_DIGIT"), "<missing>");

    // The program follows.
    EXPECT_EQ(DEFAULT_STORE, "S002");
    EXPECT_EQ(MAIN_STORE, "N");
    // The file still holds the lower-case "n" checked above; the program's copy is upper case.
    EXPECT_EQ(STOCK_POST, "N");
    EXPECT_EQ(LICENSEE_REG, "123-A");
    EXPECT_EQ(LICENSEE_NAME, "Dravlin Trading");
    EXPECT_EQ(ATTRIBUTE_SIZE, "T");
    EXPECT_EQ(DEFAULT_MIX_MATCH, "O");
    EXPECT_EQ(QTY_PICTURE, "#,##0");
    // Only a point starts the decimals: the comma in "#,##0" does not count, so the result is 0.
    EXPECT_EQ(QtyDecimals, 0);
    EXPECT_EQ(AmtDecimals, 3);   // counted after the last point
    // The rounding digit is the number of decimals with its sign turned: 3 decimals give -3.
    EXPECT_EQ(AmtRoundDigits, -3);
    EXPECT_TRUE(PRICE_ROUNDING_CALCULATION);
    EXPECT_EQ(PRICE_ROUNDING_METHOD, 2);
    EXPECT_EQ(COST_METHOD, "AVERAGE");
    EXPECT_EQ(window->statusPanel(3)->text(), "Dravlin Trading");
    EXPECT_EQ(window->statusPanel(4)->text(), "Store : S002");
}

TEST_F(SystemSetupTest, CancelChangesNeitherTheFilesNorTheProgram)
{
    env.writeFile("Register.ini", "[STORE]\r\nMAIN_STORE=n\r\n");
    env.writeFile("Setup.ini", "[GENERAL]\r\nCOST_METHOD=latest\r\nDEFAULT_TRIMING_SEARCH_RECORD=b\r\n");
    // Each preset differs from what opening is expected to load: COST_METHOD goes from AVERAGE to
    // LATEST, STOCK_POST from empty to "Y", MAIN_STORE from "Y" to "N" and the search setting from
    // "P" to "B". Equal values would prove nothing.
    DEFAULT_STORE = "S001";
    COST_METHOD = "AVERAGE";
    STOCK_POST = "";
    MAIN_STORE = "Y";
    DEFAULT_TRIMING_SEARCH_RECORD = "P";
    const QString enterToTab = ENTER_TO_TAB;
    auto d = open();
    // Opening already loads these four into the running program, before any change.
    EXPECT_EQ(MAIN_STORE, "N");
    EXPECT_EQ(STOCK_POST, "Y");   // missing: "Y"
    EXPECT_EQ(COST_METHOD, "LATEST");
    EXPECT_EQ(DEFAULT_TRIMING_SEARCH_RECORD, "B");
    // A store picked is the program's default store at once.
    d->cboDefaultStore->setCurrentIndex(d->cboDefaultStore->findText("S002"));
    EXPECT_EQ(d->edtStoreName->text(), "Harbour");
    EXPECT_EQ(DEFAULT_STORE, "S002");
    control<QCheckBox>(*d, "ENTER_TO_TAB")->setChecked(true);
    d->bbtnCancelClick();
    EXPECT_FALSE(d->isVisible());
    // Cancel writes nothing and undoes nothing.
    EXPECT_EQ(fileText("Setup.ini"), "[GENERAL]\r\nCOST_METHOD=latest\r\nDEFAULT_TRIMING_SEARCH_RECORD=b\r\n");
    EXPECT_EQ(fileText("Register.ini"), "[STORE]\r\nMAIN_STORE=n\r\n");
    // After Cancel the program works with S002 although Register.ini has no default store at all,
    // so the global and the file differ from here on.
    EXPECT_EQ(DEFAULT_STORE, "S002");
    EXPECT_EQ(COST_METHOD, "LATEST");
    EXPECT_EQ(ENTER_TO_TAB, enterToTab);
}

TEST_F(SystemSetupTest, OkWithOnlyTheAttributeSizeSwitchChangedWritesOnlyThatSwitch)
{
    auto d = open();
    control<QCheckBox>(*d, "ATTRIBUTE_SIZE")->click();
    d->bbtnOKClick();
    ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(setup("ATTRIBUTE_SIZE"), "T");
    EXPECT_EQ(setup("SHOW_ATTR_SIZE"), "Y");
    // the item window's pages keep following keys nobody changed
    EXPECT_EQ(setup("DISABLE_STORE_SHELF_DETAILS"), "<missing>");
    EXPECT_EQ(setup("DISABLE_STOCK_INFORMATION"), "<missing>");
    // The count catches any further key in [GENERAL] that the checks above do not name.
    EXPECT_EQ(ini::IniFile(env.path("Setup.ini")).keys("GENERAL").size(), 2);
    EXPECT_EQ(fileText("Register.ini"), "");
    EXPECT_EQ(ATTRIBUTE_SIZE, "T");
}

TEST_F(SystemSetupTest, PrinterAndStoreChoicesFillTheirFields)
{
    // Stands in for the printer choice, which would otherwise need a user. It receives the printer
    // now in the box, empty here because no key is stored. The hook belongs to the class, not to
    // one dialog, so it is reset at the end to keep it out of later tests.
    TdlgSystemSetup::PrinterChooser = [](const QString &current) {
        EXPECT_EQ(current, "");
        return QString("Front Desk Laser");
    };
    auto d = open();
    d->btnPrinterClick();
    EXPECT_EQ(control<QLineEdit>(*d, "DEFAULT_PRINTER")->text(), "Front Desk Laser");
    d->cboDefaultStore->setCurrentIndex(d->cboDefaultStore->findText("S001"));
    EXPECT_EQ(d->edtStoreName->text(), "Main Street");
    // The blanks at both ends are there on purpose: the database row is expected without them.
    d->edtAttachPath->setText("  /srv/agreements  ");
    d->bbtnOKClick();
    EXPECT_EQ(reg("PRINTER", "DEFAULT_PRINTER"), "Front Desk Laser");
    EXPECT_EQ(DEFAULT_PRINTER, "Front Desk Laser");
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_KEYDESC FROM MAS_SETTINGS WHERE M_KEYNAME = 'AGREEMENT_ATTACH'")
                  .toString(),
              "/srv/agreements");
    TdlgSystemSetup::PrinterChooser = nullptr;
}

// Two dialogs open on one program folder: the second's choice of the store,
// or of the attachment folder (kept in the database, not in a file), made on
// what it showed before the first's OK, is refused naming the setting, and
// the first's choices stay.
TEST_F(SystemSetupTest, ASecondDialogsChoiceOfWhatTheFirstChangedIsRefused)
{
    const auto attached = [&] {
        return db::scalar(env.db("POSAPP"), "SELECT M_KEYDESC FROM MAS_SETTINGS WHERE M_SECTION = 'STORE_DETAIL' AND"
                                            " M_KEYNAME = 'AGREEMENT_ATTACH'")
            .toString();
    };
    struct Case {
        const char *what;
        std::function<void(TdlgSystemSetup &)> change;
        const char *named;
    };
    const Case cases[] = {
        {"store", [](TdlgSystemSetup &d) { d.cboDefaultStore->setCurrentIndex(d.cboDefaultStore->findText("S002")); },
         "[STORE] DEFAULT_STORE"},
        {"folder", [](TdlgSystemSetup &d) { d.edtAttachPath->setText("/srv/second"); },
         "[STORE_DETAIL] AGREEMENT_ATTACH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.writeFile("Register.ini", "");
        // Each case needs both settings absent again, since the first dialog of the previous case
        // stored them.
        db::exec(env.db("POSAPP"), "DELETE FROM MAS_SETTINGS WHERE M_SECTION = 'STORE_DETAIL'");
        auto first = open();
        // Both dialogs must be open before the first one's OK, so that the second still shows the
        // old values when it makes its choice.
        auto second = open();
        // The first dialog changes both settings in every case, so whichever one the second
        // touches is in conflict.
        first->cboDefaultStore->setCurrentIndex(first->cboDefaultStore->findText("S001"));
        first->edtAttachPath->setText("/srv/first");
        first->bbtnOKClick();
        ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        c.change(*second);
        second->bbtnOKClick();
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().startsWith("Record Changed !")) << env.dialogs().last().toStdString();
        EXPECT_TRUE(env.dialogs().last().contains(c.named)) << env.dialogs().last().toStdString();
        EXPECT_EQ(reg("STORE", "DEFAULT_STORE"), "S001");
        EXPECT_EQ(attached(), "/srv/first");
        // The refusal was expected. Left in the list, it would fail the next case's check that the
        // first dialog's OK shows no message.
        env.dialogs().clear();
    }
}

// A default store that is no longer in the store list is kept, not erased.
TEST_F(SystemSetupTest, AStoreCodeMissingFromTheListIsKept)
{
    env.writeFile("Register.ini", "[STORE]\r\nDEFAULT_STORE=GONE\r\nDEFAULT_STORE_NAME=Closed\r\n");
    auto d = open();
    EXPECT_EQ(d->cboDefaultStore->currentText(), "GONE");
    d->bbtnOKClick();
    EXPECT_EQ(reg("STORE", "DEFAULT_STORE"), "GONE");
}

TEST_F(SystemSetupTest, TheMainWindowCommandOpensTheDialogOnce)
{
    RegisterShellWindows();
    window->UserGroup = "G1";
    grant("G1", {"OTOOLS"});
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    // 2000 lies between the 1010 and 9999 set above, so the user's hours do not stand in the way
    // of the command.
    TimeNow = 2000;
    QWidget *first = window->RunCommand("ConfigureTools1Click");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->metaObject()->className(), std::string("TdlgSystemSetup"));
    EXPECT_TRUE(first->isModal());
    // A second run of the command while the dialog is open hands back the same object instead of
    // making another.
    EXPECT_EQ(window->RunCommand("ConfigureTools1Click"), first);
    qobject_cast<TdlgSystemSetup *>(first)->bbtnCancelClick();
    // No event loop runs in the test, so a deletion put off until later would stay pending. This
    // delivers it now, and only then can the window's entry be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->instance("dlgSystemSetup"), nullptr);
}
