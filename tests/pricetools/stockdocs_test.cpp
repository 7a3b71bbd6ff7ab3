// The twelve listing dialogs as set-ups of the listing dialog: identity,
// variants in Report.ini, the design guard and log lines, the rights.
#include "ListingFixture.h"

#include "platform/report/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Records what the dialog outputs instead of opening windows.
class RecordingOutput : public ReportOutput {
public:
    // Installs itself for as long as it lives, and the destructor passes null so that no pointer
    // to a dead recorder stays behind. While it is installed, what the dialogs preview, print or
    // design ends up as one line in calls.
    RecordingOutput() { install(this); }
    ~RecordingOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override { calls << "preview " + title(r); }
    bool print(report::Report &r) override
    {
        calls << "print " + title(r);
        return true;
    }
    bool design(const QString &file, QWidget *, const QStringList &) override
    {
        calls << "design " + QFileInfo(file).fileName();
        return false;
    }
    // The title comes from the loaded template, so it shows which file the dialog really picked,
    // such as "Brand variant 2" for a file made by variantFile. A template without that label
    // gives "-" instead of a null access.
    static QString title(report::Report &r)
    {
        const report::Element *e = r.templ().findElement("ppLblTitle");
        return e ? e->text : "-";
    }
    // One line for each output in the order it happened. Tests empty the list or take the last
    // entry between steps, so that an old line cannot satisfy a later check.
    QStringList calls;
};

// Fixture for building listing dialogs over open tables, with their output recorded and their
// variants kept in Report.ini and numbered template files.
class StockDocTest : public ListingTest {
protected:
    // The base set-up has to come first. Both tables are opened here because data() hands their
    // queries to the dialogs the tests build.
    void SetUp() override
    {
        ListingTest::SetUp();
        StockListing &L = module().listing();
        L.tblList.Open();
        L.tblListPrice.Open();
    }
    // Holds pointers to queries owned by the data module's listing, so a dialog built from it must
    // not outlive that module.
    StockListingData data()
    {
        StockListing &L = dm->listing();
        return {&L.tblList.query(), {{"ListPrice", &L.tblListPrice.query()}}, "Filter Criteria :-", "Sku Code", {}, {}};
    }
    // Each call builds a new dialog. Tests call it again after changing Report.ini or the rights,
    // so that the change is in place before the dialog is constructed.
    std::unique_ptr<TdlgStockListing> make(const QString &className)
    {
        return std::make_unique<TdlgStockListing>(StockListingDefOf(className), data());
    }
    QString ini(const QString &section, const QString &key)
    {
        return ReportIni(AppPath, section, key, QString(), "R");
    }
    void writeIni(const QString &section, const QString &key, const QString &value)
    {
        ReportIni(AppPath, section, key, value, "W");
    }
    // Entry 0 is "Default Format", which puts variant n at index n of the box.
    static QStringList items(const TdlgReport &dlg)
    {
        QStringList list;
        for (int i = 0; i < dlg.CBoxReport->count(); ++i)
            list << dlg.CBoxReport->itemText(i);
        return list;
    }
    // The session is begun again after the grant so that it starts with the new right. Call this
    // before make() when a test needs the design buttons.
    void grantDesign()
    {
        grant({"SDESIG"});
        BeginSession(window->UserCode, window->UserGroup);
    }
    // A variant file whose title tells it apart.
    void variantFile(const QString &base, int n, const QString &title)
    {
        // Starts from the default template and saves under its name plus the number: base "Stock
        // By Brand" with n = 2 gives "Stock By Brand 2.rtm". Only the title differs.
        report::Template t = report::loadTemplate(LISTING + "/" + base + ".rtm");
        t.findElement("ppLblTitle")->text = title;
        report::saveTemplate(t, LISTING + "/" + base + " " + QString::number(n) + ".rtm");
    }
    // A member, so it is installed before SetUp runs, and every test starts with an empty list.
    RecordingOutput output;
};

// The section names the listing in Report.ini and need not match the template's name:
// TdlgStockDocP and TdlgStockPriceR share the section "Stock With Price" but load different files.
TEST_F(StockDocTest, EachDialogCarriesItsListingNameTemplateAndCaption)
{
    struct Case {
        const char *cls, *section, *file, *caption;
    };
    const Case cases[] = {
        {"TdlgStockDoc", "Stock", "Stock.rtm", "Listing"},
        {"TdlgStockDocP", "Stock With Price", "Stock With Price.rtm", "Listing"},
        {"TdlgStockDocB", "Stock By Brand", "Stock By Brand.rtm", "Listing"},
        {"TdlgStockDocC", "Stock By Category", "Stock By Category.rtm", "Listing"},
        {"TdlgStockDocG", "Stock By Group", "Stock By Group.rtm", "Listing"},
        {"TdlgStockDocD", "Stock By Department", "Stock By Department.rtm", "Listing"},
        {"TdlgStockDocS", "Stock By Supplier", "Stock By Supplier.rtm", "Listing"},
        {"TdlgStockDocMB", "Stock Listing by Multiple Barcode", "Stock by Multiple Barcode.rtm", "Listing"},
        {"TdlgStockDocPC", "Stock Listing by Price Change Log", "Stock by Price Change Log.rtm", "Listing"},
        {"TdlgStockDocShelf", "Stock By Shelf", "Stock By Shelf.rtm", "Reporting"},
        {"TdlgStockPriceR", "Stock With Price", "Stock With Price Group.rtm", "Reporting"},
        {"TdlgStockUserDoc", "Stock By Last User Change", "Stock By Last User.rtm", "Reporting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls);
        auto dlg = make(c.cls);
        EXPECT_EQ(dlg->documentItems(), QStringList({c.section}));
        EXPECT_EQ(dlg->DocumentType(), c.section);
        EXPECT_EQ(QFileInfo(dlg->DefaultTemplate()).fileName(), c.file);
        EXPECT_EQ(dlg->windowTitle(), c.caption);
        EXPECT_TRUE(QFileInfo::exists(dlg->DefaultTemplate())) << "shipped template";
        EXPECT_NO_THROW(report::loadTemplate(dlg->DefaultTemplate()));
    }
}

// The price change listing's titles as the listing prints them, the user
// columns with their two leading blanks.
TEST_F(StockDocTest, ThePriceChangeListingTitlesItsUserColumnsWithTwoBlanks)
{
    auto dlg = make("TdlgStockDocPC");
    const report::Template t = report::loadTemplate(dlg->DefaultTemplate());
    QStringList titles;
    for (const char *name : {"ppLblCol5", "ppLblCol6", "ppLblCol7", "ppLblCol8", "ppLblCol9", "ppLblCol10",
                             "ppLblCol11", "ppLblCol12", "ppLblCol13", "ppLblCol14", "ppLblCol15"}) {
        const report::Element *e = t.findElement(name);
        titles << (e ? e->text : QString("<none>"));
    }
    EXPECT_EQ(titles, QStringList({"OLD COST", "NEW COST", "  USER", "DATE CHANGED", "LEVEL", "QTY", "OF QTY",
                                   "OLD PRICE", "NEW PRICE", "  USER", "DATE CHANGED"}));
}

TEST_F(StockDocTest, VariantsOfReportIniChooseTheTemplateFile)
{
    {
        auto dlg = make("TdlgStockDocB");   // no section yet
        EXPECT_EQ(items(*dlg), QStringList({"Default Format"}));
        dlg->BitBtn1->click();
        EXPECT_EQ(output.calls.takeLast(), "preview Stock Listing By Brand");
    }
    // A variant needs three things that agree: the count, a key with its number holding the shown
    // name, and a file carrying the same number.
    writeIni("Stock By Brand", "REPORT_COUNT", "3");
    for (int i = 1; i <= 3; ++i) {
        writeIni("Stock By Brand", QString::number(i), "Mine " + QString::number(i));
        variantFile("Stock By Brand", i, "Brand variant " + QString::number(i));
    }
    // The stored default is the variant's number, which is also its index in the box, so "2"
    // preselects "Mine 2".
    writeIni("Stock By Brand", "DEFAULT_REPORT", "2");
    auto dlg = make("TdlgStockDocB");
    EXPECT_EQ(items(*dlg), QStringList({"Default Format", "Mine 1", "Mine 2", "Mine 3"}));
    EXPECT_EQ(dlg->CBoxReport->currentIndex(), 2);
    dlg->BitBtn1->click();
    EXPECT_EQ(output.calls.takeLast(), "preview Brand variant 2");

    // rename of variant 2 writes key "2" only; the file keeps its number
    grantDesign();
    dlg = make("TdlgStockDocB");
    dlg->SBtnRename->click();
    type(dlg->edtReport, "Renamed");
    dlg->SBtnSave->click();
    EXPECT_EQ(ini("Stock By Brand", "1"), "Mine 1");
    EXPECT_EQ(ini("Stock By Brand", "2"), "Renamed");
    EXPECT_EQ(ini("Stock By Brand", "3"), "Mine 3");
    EXPECT_EQ(ini("Stock By Brand", "REPORT_COUNT"), "3");
    // The shown name is now "Renamed", yet the title printed is still that of file 2, which proves
    // the file is found by number and not by name.
    dlg->BitBtn3->click();
    EXPECT_EQ(output.calls.takeLast(), "print Brand variant 2");

    // renaming the default is refused
    dlg->CBoxReport->setCurrentIndex(0);
    env.dialogs().clear();
    dlg->SBtnRename->click();
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Rename !");
}

// Both dialogs keep their variants in section "Stock With Price", so one created in the grouped
// dialog is listed in the plain one too. The file name follows each dialog's own template, so
// "Wide" exists only as "Stock With Price Group 1.rtm".
TEST_F(StockDocTest, PriceListingAndGroupedListingShareOneVariantListButNotTheirFiles)
{
    grantDesign();
    auto grouped = make("TdlgStockPriceR");
    grouped->SBtnNew->click();
    type(grouped->edtReport, "Wide");
    grouped->SBtnSave->click();
    EXPECT_TRUE(QFileInfo::exists(LISTING + "/Stock With Price Group 1.rtm"));
    EXPECT_FALSE(QFileInfo::exists(LISTING + "/Stock With Price 1.rtm"));
    EXPECT_EQ(ini("Stock With Price", "REPORT_COUNT"), "1");

    auto plain = make("TdlgStockDocP");
    EXPECT_EQ(items(*plain), QStringList({"Default Format", "Wide"}));
    plain->CBoxReport->setCurrentIndex(1);
    env.dialogs().clear();
    plain->BitBtn1->click();   // its own file of that number does not exist
    EXPECT_TRUE(output.calls.isEmpty());
    // An assertion that stops the test, because last() below needs at least one message.
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().last().contains("Stock With Price 1.rtm"));
}

TEST_F(StockDocTest, DesigningTheDefaultIsRefusedButByTheTwoPrintStepDialogs)
{
    grantDesign();
    DEFAULT_REPORT_DESIGN = "F";
    for (const StockListingDef &def : StockListingDefs()) {
        SCOPED_TRACE(def.className.toStdString());
        auto dlg = make(def.className);
        dlg->cbDesign->click();
        env.dialogs().clear();
        output.calls.clear();
        // The two counts are added up so that the check holds whichever word a dialog logs.
        const int before = logCount("Print") + logCount("Preview");
        dlg->BitBtn1->click();
        // Dialogs with printStep open the designer on the default template despite the "F" above
        // and log one line. The others show the refusal, output nothing and log nothing.
        if (def.printStep) {
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
            EXPECT_EQ(output.calls, QStringList({"design " + QFileInfo(dlg->DefaultTemplate()).fileName()}));
        } else {
            EXPECT_EQ(env.dialogs().texts(), QStringList({"Default Report Not Allow To Design !"}));
            EXPECT_TRUE(output.calls.isEmpty());
        }
        EXPECT_EQ(logCount("Print") + logCount("Preview"), before + (def.printStep ? 1 : 0));
    }
    // both buttons log "Print" in MB and PC, "Preview" / "Print" in the others
    for (const char *cls : {"TdlgStockDocMB", "TdlgStockDocPC", "TdlgStockDoc"}) {
        SCOPED_TRACE(cls);
        auto dlg = make(cls);
        const int previews = logCount("Preview"), prints = logCount("Print");
        dlg->BitBtn1->click();
        dlg->BitBtn3->click();
        const bool printStep = StockListingDefOf(cls).printStep;
        // With printStep the two clicks give no "Preview" and two "Print" lines; without it they
        // give one of each.
        EXPECT_EQ(logCount("Preview") - previews, printStep ? 0 : 1);
        EXPECT_EQ(logCount("Print") - prints, printStep ? 2 : 1);
    }
}

// grantDesign() is deliberately not called here.
TEST_F(StockDocTest, WithoutTheDesignRightOnlyDefaultStaysOfTheVariantButtons)
{
    auto dlg = make("TdlgStockDocG");
    EXPECT_FALSE(dlg->cbDesign->isEnabled());
    EXPECT_FALSE(dlg->SBtnNew->isEnabled());
    EXPECT_FALSE(dlg->SBtnRename->isEnabled());
    EXPECT_TRUE(dlg->SBtnDefault->isEnabled());
    // The answer is queued before the click because the button asks for confirmation. With
    // "Default Format" selected the stored number is "0".
    env.dialogs().answer(ui::Yes);
    dlg->SBtnDefault->click();
    EXPECT_EQ(ini("Stock By Group", "DEFAULT_REPORT"), "0");
}

TEST_F(StockDocTest, NewVariantCopiesTheDefaultOrSaysWhyNot)
{
    grantDesign();
    auto dlg = make("TdlgStockDocD");
    // the target exists already: kept and recorded
    variantFile("Stock By Department", 1, "Existing");
    env.dialogs().clear();
    dlg->SBtnNew->click();
    dlg->SBtnSave->click();   // an empty name is recorded as it is
    EXPECT_TRUE(env.dialogs().last().startsWith("Report Exists ! \r\nThe existing report will be use.\r\n"));
    // The variant is counted although its file was already there: the existing file is used and
    // the new entry is selected at index 1.
    EXPECT_EQ(ini("Stock By Department", "REPORT_COUNT"), "1");
    EXPECT_EQ(ini("Stock By Department", "1"), "");
    EXPECT_EQ(dlg->CBoxReport->currentIndex(), 1);

    // no default template (and none shipped in the program folder): nothing recorded
    QFile::remove(LISTING + "/Stock By Department.rtm");
    env.dialogs().clear();
    dlg->SBtnNew->click();
    type(dlg->edtReport, "Second");
    dlg->SBtnSave->click();
    EXPECT_TRUE(env.dialogs().last().startsWith("Default Report Not Exists !\r\nNo additional report to be create.\r\n"));
    // The count stays at 1, since a refused creation must not leave an entry in Report.ini that
    // has no file.
    EXPECT_EQ(ini("Stock By Department", "REPORT_COUNT"), "1");
}

} // namespace
