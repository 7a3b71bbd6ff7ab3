// Stock Setup: what OK writes to Setup.ini, Register.ini and PdaPalm.ini, the
// document options with their dependent boxes, the closing options, and the
// program-wide settings it reloads.
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"
#include "shell/SetupKeys.h"
#include "shell/SideBar.h"
#include "shell/dlg_StockSetup.h"
#include "shell/uni_Common.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QApplication>
#include <QKeyEvent>
#include <memory>

namespace {

class StockSetupTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        window->UserCode = "ADM";
        AppPath = env.appPath();
        LogSettings logs = GetLogSettings();
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        env.writeFile("Register.ini", "");
        env.writeFile("Setup.ini", "");
    }

    std::unique_ptr<TdlgStockSetup> open()
    {
        auto dialog = std::make_unique<TdlgStockSetup>();
        dialog->show();
        return dialog;
    }
    QString value(const QString &file, const QString &section, const QString &key)
    {
        return ini::IniFile(env.path(file)).readString(section, key, "<missing>");
    }
    QString setup(const QString &key, const QString &section = "GENERAL") { return value("Setup.ini", section, key); }
    // Every line of the stock activity logs of the program folder.
    QString stockLog() const
    {
        QString text;
        QDirIterator it(env.appPath(), {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }
};

QCheckBox *box(TdlgStockSetup &d, const QString &key)
{
    return d.keys().control<QCheckBox>(key);
}

} // namespace

// OK writes what the user changed and nothing else: a key left alone keeps
// its text, an absent one stays absent (the windows reading it keep their
// own defaults), and two dialogs open at once on one program folder keep
// each other's changes.
TEST_F(StockSetupTest, ConfirmingWritesOnlyWhatTheUserChanged)
{
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=DENSO\r\n[DENSO]\r\nDESTINATION_DIR=C:\\Pda\\In\r\n");
    env.writeFile("Setup.ini", "[GENERAL]\r\nVALID_DAYS=5\r\n");
    COST_METHOD = "AVERAGE";
    STOCK_POST = "";
    auto a = open();
    auto b = open();
    EXPECT_EQ(a->windowTitle(), "Stock Setup");
    // Opening already loads the posting switch ("Y" when missing) and the
    // costing method (empty when missing) into the running program.
    EXPECT_EQ(COST_METHOD, "");
    EXPECT_EQ(STOCK_POST, "Y");
    EXPECT_EQ(a->keys().control<TRadioGroup>("COST_METHOD")->itemIndex(), 1);   // "Latest Costing"
    EXPECT_TRUE(box(*a, "STOCK_POST")->isChecked());
    EXPECT_EQ(a->edtDestinationDir->text(), "C:\\Pda\\In");

    a->keys().control<TRadioGroup>("COST_METHOD")->setItemIndex(0);
    a->keys().control<QLineEdit>("SN_LENGTH")->setText("12");
    a->bbtnOKClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_FALSE(a->isVisible());
    // the second dialog read the files before the first's OK
    b->keys().control<QSpinBox>("VALID_DAYS")->setValue(9);
    b->edtDestinationDir->setText("D:\\In");
    b->bbtnOKClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    const struct {
        const char *file, *section, *key, *expected;
    } rows[] = {
        {"Setup.ini", "GENERAL", "COST_METHOD", "AVERAGE"},
        {"Register.ini", "GENERAL", "SN_LENGTH", "12"},
        {"Setup.ini", "GENERAL", "VALID_DAYS", "9"},
        {"PdaPalm.ini", "DENSO", "DESTINATION_DIR", "D:\\In"},
        {"Register.ini", "STORE", "STOCK_POST", "<missing>"},
        {"Register.ini", "REPORT", "TITLE_STOCK", "<missing>"},
        {"Register.ini", "GENERAL", "SN_COLUMN", "<missing>"},
        {"Setup.ini", "GENERAL", "STORE_VIEW", "<missing>"},
        {"Setup.ini", "GENERAL", "POSTED_DOCUMENT_ALLOW_PRINT", "<missing>"},
        {"Setup.ini", "GENERAL", "ONLY_POSTED_DOCUMENT_CAN_PRINT", "<missing>"},
        {"Setup.ini", "ZEBEX", "COM_PORT", "<missing>"},
        {"PdaPalm.ini", "GENERAL", "ASCII_FILE_PATTERN", "<missing>"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(value(r.file, r.section, r.key), r.expected) << r.key;

    // The program follows the files.
    EXPECT_EQ(COST_METHOD, "AVERAGE");
    EXPECT_EQ(STOCK_POST, "Y");
    EXPECT_EQ(VALID_DAYS, "9");
    EXPECT_TRUE(stockLog().contains("Setting Changed")) << stockLog().toStdString();
    EXPECT_TRUE(stockLog().contains("Activate"));
    EXPECT_TRUE(stockLog().contains("Close"));
}

// Two dialogs on one program folder, both changing one key: the second OK is
// refused naming the key and writes nothing at all, so the first user's value
// stays; after reopening, the second user's change goes through.
TEST_F(StockSetupTest, AKeyAnotherUserChangedSinceTheDialogOpenedRefusesTheWholeOk)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nVALID_DAYS=5\r\n");
    auto a = open();
    auto b = open();
    a->keys().control<QSpinBox>("VALID_DAYS")->setValue(7);
    a->bbtnOKClick();
    ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    b->keys().control<QSpinBox>("VALID_DAYS")->setValue(9);
    b->keys().control<QLineEdit>("SN_LENGTH")->setText("12");
    b->bbtnOKClick();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("Record Changed !")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(env.dialogs().last().contains("[GENERAL] VALID_DAYS")) << env.dialogs().last().toStdString();
    EXPECT_FALSE(env.dialogs().last().contains("SN_LENGTH")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(b->isVisible());   // what the user typed is still there
    EXPECT_EQ(setup("VALID_DAYS"), "7");
    EXPECT_EQ(value("Register.ini", "GENERAL", "SN_LENGTH"), "<missing>");   // nothing of that OK

    env.dialogs().clear();
    b.reset();
    auto c = open();
    EXPECT_EQ(c->keys().control<QSpinBox>("VALID_DAYS")->value(), 7);
    c->keys().control<QSpinBox>("VALID_DAYS")->setValue(9);
    c->bbtnOKClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(setup("VALID_DAYS"), "9");
}

TEST_F(StockSetupTest, TheDocumentListOpensOnAllDocumentsWithItsDefaults)
{
    auto d = open();
    d->LinkClick(TdlgStockSetup::PageDocumentation);
    EXPECT_EQ(d->lstDocuments->count(), 11);
    for (int i = 0; i < d->PageDocuments->count(); ++i)
        EXPECT_EQ(d->PageDocuments->isTabVisible(i), i == 0) << i;

    // With no keys stored every visible box is unticked but two.
    for (QCheckBox *b : d->PageDocuments->findChildren<QCheckBox *>())
        EXPECT_EQ(b->isChecked(),
                  b->objectName() == "SHOW_UCW1" || b->objectName() == "PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST")
            << b->objectName().toStdString();
    const QStringList captions = {"VAT/GST", "VAT/GST%", "VAT/GST$", "VAT/GST+COST",
                                  "VAT/GST", "VAT/GST%", "VAT/GST$", "VAT/GST+PRICE"};
    const QStringList keys = {"FORM_TAX_CODE_I", "FORM_TAX_PCN_I", "FORM_TAX_AMT_I", "FORM_TAX_COST_I",
                              "FORM_TAX_CODE_O", "FORM_TAX_PCN_O", "FORM_TAX_AMT_O", "FORM_TAX_PRICE_O"};
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(d->keys().control<QLineEdit>(keys[i])->text(), captions[i]);

    // A click while nothing is selected changes nothing; a selected entry shows its tab alone.
    d->lstDocuments->clearSelection();
    d->lstDocuments->setCurrentRow(-1);
    d->lstDocumentsClick();
    EXPECT_TRUE(d->PageDocuments->isTabVisible(0));
    d->lstDocuments->setCurrentRow(5);
    d->lstDocumentsClick();
    EXPECT_EQ(d->PageDocuments->currentIndex(), 5);
    EXPECT_FALSE(d->PageDocuments->isTabVisible(0));
    EXPECT_EQ(d->PageDocuments->tabText(5), "Stock Receive");
}

TEST_F(StockSetupTest, UntickingABoxUnticksAndDisablesTheBoxesUnderIt)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_UNIT_COST_QUOTATION=1\r\nSET_AS_AVG_COST_QUOTATION=1\r\n"
                               "PROFIT_QUOTATION=1\r\nREPLACE_UNIT_COST_RECV=T\r\nUPDATE_COST_BY_TOTAL_DEVIDE_QTY=T\r\n"
                               "UPDATE_COST_BY_TOTAL_DEVIDE_FOC=T\r\nREPLACE_UNIT_COST=T\r\n"
                               "CURRENCY_EXCL_GST_RECEIVE=T\r\nCURRENCY_EXCL_GST_DELIVERY=T\r\n"
                               "SHOW_SELLING_PRICE_TRANSFER=Y\r\n"
                               "CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER=T\r\n"
                               "DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER=T\r\n"
                               "NOT_ALLOW_CHANGE_REFERENCE_NO=T\r\n");
    auto d = open();
    EXPECT_TRUE(box(*d, "PROFIT_QUOTATION")->isEnabled());
    box(*d, "SHOW_UNIT_COST_QUOTATION")->click();
    for (const char *key : {"SET_AS_AVG_COST_QUOTATION", "PROFIT_QUOTATION"}) {
        EXPECT_FALSE(box(*d, key)->isChecked()) << key;
        EXPECT_FALSE(box(*d, key)->isEnabled()) << key;
    }
    box(*d, "REPLACE_UNIT_COST_RECV")->click();
    for (const char *key : {"UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "UPDATE_COST_BY_TOTAL_DEVIDE_FOC", "REPLACE_UNIT_COST"})
        EXPECT_FALSE(box(*d, key)->isChecked()) << key;
    // The chain of the transfer: the unit price governs both offer boxes.
    box(*d, "SHOW_SELLING_PRICE_TRANSFER")->click();
    EXPECT_FALSE(box(*d, "CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER")->isChecked());
    EXPECT_FALSE(box(*d, "DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER")->isEnabled());
    box(*d, "SHOW_SELLING_PRICE_TRANSFER")->click();
    EXPECT_TRUE(box(*d, "CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER")->isEnabled());

    box(*d, "CURRENCY_EXCL_GST_RECEIVE")->click();
    box(*d, "NOT_ALLOW_CHANGE_REFERENCE_NO")->click();
    d->bbtnOKClick();
    for (const auto &[key, expected] : std::initializer_list<std::pair<const char *, const char *>>{
             {"SHOW_UNIT_COST_QUOTATION", "0"},
             {"SET_AS_AVG_COST_QUOTATION", "0"},
             {"PROFIT_QUOTATION", "0"},
             {"REPLACE_UNIT_COST_RECV", "F"},
             {"UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "F"},
             {"UPDATE_COST_BY_TOTAL_DEVIDE_FOC", "F"},
             {"REPLACE_UNIT_COST", "F"},
             {"CURRENCY_EXCL_GST_RECEIVE", "F"},
             {"CURRENCY_EXCL_GST_DELIVERY", "T"},
             {"SHOW_SELLING_PRICE_TRANSFER", "Y"},
             {"NOT_ALLOW_CHANGE_REFERENCE_NO", "F"}})
        EXPECT_EQ(setup(key), expected) << key;
    // Reference numbers may be changed from now on.
    EXPECT_EQ(NOT_ALLOW_CHANGE_REFERENCE_NO, "F");
}

TEST_F(StockSetupTest, BoxesUnderAnUntickedBoxLoadDisabledWithTheirValues)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_DOC_DATE_WITH_POST_DATE=F\r\nAUTO_EFFECT_VALID_SHIPPING_DATE=T\r\n"
                               "CALCULATE_AVG_COST_RECEIVE=F\r\nCALCULATE_AVG_COST=T\r\n"
                               "REPLACE_UNIT_COST_RECV=F\r\nREPLACE_UNIT_COST=T\r\nUPDATE_COST_BY_TOTAL_DEVIDE_FOC=T\r\n");
    auto d = open();
    EXPECT_TRUE(box(*d, "AUTO_EFFECT_VALID_SHIPPING_DATE")->isChecked());
    EXPECT_FALSE(box(*d, "AUTO_EFFECT_VALID_SHIPPING_DATE")->isEnabled());
    EXPECT_TRUE(box(*d, "UPDATE_COST_BY_TOTAL_DEVIDE_FOC")->isChecked());
    EXPECT_FALSE(box(*d, "UPDATE_COST_BY_TOTAL_DEVIDE_FOC")->isEnabled());
    // Two boxes of the receiving load their own way.
    EXPECT_TRUE(box(*d, "CALCULATE_AVG_COST")->isEnabled());
    EXPECT_FALSE(box(*d, "REPLACE_UNIT_COST")->isChecked());
}

TEST_F(StockSetupTest, ClosingOptionsFollowTheOutstandingList)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nCHECK_NOT_ALLOW_CLOSING_MONTH=0\r\nNOT_ALLOW_CLOSING_MONTH=1\r\n"
                               "MONTH_BY_STORE_Y=T\r\nYEAR_BY_STORE_Y=Y\r\nMONTH_TO_REMAIN=40\r\n");
    auto d = open();
    auto *outstanding = d->keys().control<TRadioGroup>("CHECK_NOT_ALLOW_CLOSING_MONTH");
    auto *cont = d->keys().control<TRadioGroup>("NOT_ALLOW_CLOSING_MONTH");
    EXPECT_TRUE(cont->isEnabled());
    EXPECT_EQ(cont->itemIndex(), 1);
    EXPECT_TRUE(box(*d, "MONTH_BY_STORE_Y")->isChecked());
    EXPECT_FALSE(box(*d, "YEAR_BY_STORE_Y")->isChecked());   // only "T" ticks it
    outstanding->button(2)->click();   // "None"
    EXPECT_FALSE(cont->isEnabled());
    EXPECT_EQ(cont->itemIndex(), 0);
    outstanding->button(1)->click();   // "Detail"
    EXPECT_TRUE(cont->isEnabled());
    outstanding->button(2)->click();
    box(*d, "MONTH_BY_STORE_Y")->click();
    d->bbtnOKClick();
    EXPECT_EQ(setup("CHECK_NOT_ALLOW_CLOSING_MONTH"), "2");
    EXPECT_EQ(setup("NOT_ALLOW_CLOSING_MONTH"), "0");
    EXPECT_EQ(setup("MONTH_BY_STORE_Y"), "N");
    EXPECT_EQ(setup("YEAR_BY_STORE_Y"), "Y");   // left alone: its text stays (only "T" ticks it)
    // A stored count outside the spin edit's range stays until the user edits it.
    EXPECT_EQ(setup("MONTH_TO_REMAIN"), "40");
}

TEST_F(StockSetupTest, SerialNumberFieldsAreWholeNumbersRefusedNamingTheField)
{
    auto d = open();
    QLineEdit *length = d->keys().control<QLineEdit>("SN_LENGTH");
    const QString before = value("Register.ini", "GENERAL", "SN_LENGTH");
    // what is typed is kept, and a figure that is none is refused at OK,
    // nothing written
    for (const QString typed : {"1a2-b", "12,5", "0", "1001", "1.5"}) {
        SCOPED_TRACE(typed.toStdString());
        env.dialogs().clear();
        length->clear();
        length->setFocus();
        QTest::keyClicks(length, typed);
        EXPECT_EQ(length->text(), typed);
        d->bbtnOKClick();
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().contains("'SN Length'")) << env.dialogs().last().toStdString();
        EXPECT_EQ(value("Register.ini", "GENERAL", "SN_LENGTH"), before);
    }
    env.dialogs().clear();
    length->clear();
    QTest::keyClicks(length, "12");
    d->bbtnOKClick();
    EXPECT_EQ(value("Register.ini", "GENERAL", "SN_LENGTH"), "12");
    EXPECT_EQ(SN_LENGTH, "12");
}

// The FTP password is kept as other programs read it, shown masked, and
// never reaches a log.
TEST_F(StockSetupTest, TheFtpPasswordIsMaskedAndNeverLogged)
{
    auto d = open();
    QLineEdit *password = d->keys().control<QLineEdit>("FTPSEND_PWD");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText("Se3cret!");
    d->keys().control<QLineEdit>("FTPSEND_SERVER")->setText("ftp.example.net");
    d->bbtnOKClick();
    EXPECT_EQ(setup("FTPSEND_PWD"), "Se3cret!");
    EXPECT_EQ(setup("FTPSEND_SERVER"), "ftp.example.net");
    EXPECT_FALSE(stockLog().isEmpty());
    EXPECT_FALSE(stockLog().contains("Se3cret!"));
    EXPECT_FALSE(logText().contains("Se3cret!"));
}

// Without a default handheld target the import folder has nowhere to go.
TEST_F(StockSetupTest, NoHandheldTargetLeavesTheImportFolderDisabled)
{
    auto d = open();
    EXPECT_FALSE(d->edtDestinationDir->isEnabled());
    d->keys().control<QComboBox>("ASCII_FILE_PATTERN")->setCurrentIndex(1);
    d->bbtnOKClick();
    EXPECT_NE(value("PdaPalm.ini", "GENERAL", "ASCII_FILE_PATTERN"), "<missing>");
    EXPECT_FALSE(ini::IniFile(env.path("PdaPalm.ini")).keys("GENERAL").contains("DESTINATION_DIR"));
}

TEST_F(StockSetupTest, TitleAndStatusBarFollowApply)
{
    env.writeFile("Register.ini", "[LICENSEE]\r\nLICENSEE_REG=REG-77\r\n");
    LICENSEE_NAME = "Dravlin Trading";
    DEFAULT_STORE = "S001";
    auto d = open();
    d->keys().control<TRadioGroup>("TITLE_STOCK")->setItemIndex(1);
    d->keys().control<TRadioGroup>("COST_METHOD")->setItemIndex(0);
    d->bbtnOKClick();
    EXPECT_EQ(value("Register.ini", "REPORT", "TITLE_STOCK"), "1");
    EXPECT_EQ(LICENSEE_REG, "REG-77");
    EXPECT_EQ(setup("COST_METHOD"), "AVERAGE");
    EXPECT_EQ(COST_METHOD, "AVERAGE");
    EXPECT_EQ(window->statusPanel(3)->text(), "Dravlin Trading : S001");
}

// The side bar's entries are the window's commands: while a run holds the
// window a click on one is refused (the page stays), and after it the same
// click turns the page.
TEST_F(StockSetupTest, TheSideBarsEntriesAreRefusedWhileARunHoldsTheWindow)
{
    auto d = open();
    ASSERT_EQ(d->PageControl1->currentIndex(), int(TdlgStockSetup::PageStock));
    QLabel *documentation = d->PanelLinks->entry(TdlgStockSetup::PageDocumentation);
    ASSERT_NE(documentation, nullptr);
    bool entryEnabled = true;
    {
        testsupport::RunProbe probe([&](QWidget *) {
            entryEnabled = documentation->isEnabled();
            QTest::mouseClick(documentation, Qt::LeftButton);
        });
        ui::RunGuard run(d.get());
        run.pump();
        probe.expectRefused(env.dialogs());
    }
    EXPECT_FALSE(entryEnabled);
    EXPECT_EQ(d->PageControl1->currentIndex(), int(TdlgStockSetup::PageStock)) << "the clicks did nothing";
    EXPECT_TRUE(documentation->isEnabled());
    QTest::mouseClick(documentation, Qt::LeftButton);
    EXPECT_EQ(d->PageControl1->currentIndex(), int(TdlgStockSetup::PageDocumentation));
}
