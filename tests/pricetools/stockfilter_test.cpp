// The filter window over real databases: the boxes each listing offers, the
// orders and ranges that reach the listing's rows, the criteria it prints.
#include "ListingFixture.h"

#include "items/ItemCommands.h"
#include "items/frm_Stock.h"
#include "platform/db/StatementLog.h"
#include "platform/report/Report.h"
#include "pricetools/StockFilterData.h"

#include <QCheckBox>
#include <map>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <optional>

namespace {

TEST_F(ListingTest, EachListingSetsItsModeAndTheBoxesItOffers)
{
    TdlgStockFilter &f = openFilter();
    struct Case {
        int entry, mode;
        bool supplier, classes, marks, sort, dates, grouping;
    };
    const Case cases[] = {
        {0, 0, false, true, false, true, false, false},  {1, 1, false, true, true, false, false, true},
        {2, 2, false, true, false, true, false, false},  {5, 5, false, true, false, true, false, false},
        {6, 6, true, false, false, false, false, false}, {7, 0, false, true, false, true, false, false},
        {8, 1, false, true, true, false, true, false},   {9, 0, false, true, false, true, false, false},
        {10, 0, false, true, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        f.rgSortDesc->setChecked(true);
        choose(c.entry);
        EXPECT_EQ(f.FilterMode(), c.mode);
        EXPECT_EQ(f.wwDBLookupCombo11->isEnabled(), c.supplier);
        EXPECT_EQ(f.wwDBLookupCombo3->isEnabled(), c.classes);
        EXPECT_EQ(f.wwDBLookupCombo10->isEnabled(), c.classes);
        EXPECT_EQ(f.Edit1->isEnabled(), c.marks);
        EXPECT_EQ(f.rgSort->isEnabled(), c.sort);
        // a listing without a sort choice sets it to "Sku Code"; one with it keeps the user's
        EXPECT_EQ(f.SortIndex(), c.sort ? 1 : 0);
        EXPECT_EQ(f.DateTimePicker1->isEnabled(), c.dates);
        EXPECT_EQ(f.ComboBox1->isVisibleTo(&f), c.grouping);
        EXPECT_TRUE(f.wwDBLookupCombo17->isEnabled());   // price level and shelf: always
        EXPECT_TRUE(f.wwDBLookupCombo1->isEnabled());
    }
    // the grouping "Default Supplier" alone opens the supplier range
    choose(1);
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::DefaultSupplier));
    EXPECT_TRUE(f.wwDBLookupCombo11->isEnabled());
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::Brand));
    EXPECT_FALSE(f.wwDBLookupCombo11->isEnabled());
    EXPECT_FALSE(f.ComboBox1->isEditable());
}

TEST_F(ListingTest, ListingsComeInTheOrderOfTheirEntryAndSort)
{
    item("C3", "B1", "Apple", "S2");
    item("A1", "B2", "Cherry", "S1");
    item("B2", "B1", "Banana", "S1");
    price("A1", "L1", 1, 5);
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES "
                  "('C3', 'C3', 'C3-C3', 'SUP1')");
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES "
                  "('A1', 'A1', 'A1-A1', 'SUP2')");
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES "
                  "('B2', 'B2', 'B2-B2', 'SUP1')");
    TdlgStockFilter &f = openFilter();
    struct Case {
        int entry, sort;
        const char *className;
        QStringList codes;
    };
    const Case cases[] = {
        {0, 0, "TdlgStockDoc", {"A1", "B2", "C3"}},
        {0, 1, "TdlgStockDoc", {"C3", "B2", "A1"}},
        {2, 1, "TdlgStockDocB", {"C3", "B2", "A1"}},          // M_Brand;M_Desc;M_PluCode
        {2, 0, "TdlgStockDocB", {"B2", "C3", "A1"}},
        {9, 0, "TdlgStockDocShelf", {"A1", "B2", "C3"}},      // M_SHELF;M_PluCode;M_Desc
        {9, 1, "TdlgStockDocShelf", {"B2", "A1", "C3"}},      // M_SHELF;M_Desc;M_PluCode
        {6, 1, "TdlgStockDocS", {"B2", "C3", "A1"}},          // M_Supplier;M_PluCode whatever the sort
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + "/" + std::to_string(c.sort));
        choose(c.entry);
        (c.sort ? f.rgSortDesc : f.rgSortCode)->click();
        const CaughtListing l = run();
        EXPECT_EQ(l.className, c.className);
        EXPECT_EQ(l.rows, c.codes);
        EXPECT_EQ(l.sortValue, c.entry == 6 ? "Sku Code" : (c.sort ? "Description" : "Sku Code"));
    }
}

TEST_F(ListingTest, RangesStopAtTheHighestCodeOfTheFirstTickAndQuotesAreCodeCharacters)
{
    master("MAS_BRAND", "B1", "One");
    master("MAS_BRAND", "O'NEIL", "Quoted");
    item("A1", "B1");
    item("A2", "O'NEIL");
    item("A3", "ONEIL");   // no master row: above the highest code at the first tick
    TdlgStockFilter &f = openFilter();
    tickFilter();
    EXPECT_EQ(f.RangesLoaded, "Y");
    EXPECT_EQ(f.wwDBLookupCombo3->text(), "");
    EXPECT_EQ(f.wwDBLookupCombo4->text(), "O'NEIL");
    EXPECT_EQ(f.Edit1->text(), "-999");
    EXPECT_EQ(run().rows, QStringList({"A1", "A2"}));

    // a brand made afterwards above the "To" code stays out until the box changes
    master("MAS_BRAND", "Z9", "Later");
    item("A4", "Z9");
    tickFilter();
    tickFilter();
    EXPECT_EQ(f.wwDBLookupCombo4->text(), "O'NEIL");
    EXPECT_EQ(run().rows, QStringList({"A1", "A2"}));

    type(f.wwDBLookupCombo3->edit(), "O'NEIL");
    const CaughtListing l = run();
    EXPECT_EQ(l.rows, QStringList({"A2"}));
    EXPECT_TRUE(l.criteria.startsWith("Filter Criteria :-\r\nBrand       : O'NEIL To O'NEIL\r\n"));
}

TEST_F(ListingTest, PriceChangeLogTakesTheWholeFirstAndLastDay)
{
    item("A1");
    for (const char *level : {"L0", "L1", "L2", "L3"})
        master("MAS_PRICELEVEL", level, "Level");
    price("A1", "L0", 1, 1, 10, QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59)));
    price("A1", "L1", 1, 1, 10, QDateTime(QDate(2024, 5, 1), QTime(0, 0, 0)));
    price("A1", "L2", 1, 1, 10, QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)));
    price("A1", "L3", 1, 1, 10, QDateTime(QDate(2024, 5, 7), QTime(0, 0, 0)));
    TdlgStockFilter &f = openFilter();
    rowField = "M_LEVEL";
    choose(8);
    EXPECT_EQ(run().rows, QStringList({"L0", "L1", "L2", "L3"}));   // unticked: every price row
    tickFilter();
    f.DateTimePicker1->setDate(QDate(2024, 5, 1));
    f.DateTimePicker2->setDate(QDate(2024, 5, 6));
    const CaughtListing l = run();
    EXPECT_EQ(l.className, "TdlgStockDocPC");
    EXPECT_EQ(l.rows, QStringList({"L1", "L2"}));
}

TEST_F(ListingTest, LastUserListingTakesTheSecondDateAndPrintsNoEarlierCriteria)
{
    db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'CLERK', 'x')");
    item("A1");
    item("A2");
    item("A3");
    item("A4");
    const auto changed = [this](const char *code, const QVariant &user, const QDate &date) {
        db::exec(app, "UPDATE MAS_STOCK SET M_USER_CHANGE = ?, M_DATE_CHANGE = ? WHERE M_PLUCODE = ?",
                 {user, date, QString(code)});
    };
    changed("A1", "ANN", QDate(2024, 5, 6));
    changed("A2", "ANN", QDate(2024, 5, 7));
    changed("A3", "ANN", QDate(2024, 4, 30));
    TdlgStockFilter &f = openFilter();
    choose(0);
    tickFilter();
    ASSERT_FALSE(run().criteria.isEmpty());   // a run that leaves criteria behind

    rowField = "M_USER_NAME";
    choose(10);
    {
        tickFilter();   // off: every item, also those never changed
        const CaughtListing all = run();
        EXPECT_EQ(all.className, "TdlgStockUserDoc");
        EXPECT_EQ(all.rows.size(), 4);
        EXPECT_EQ(all.criteria, "");
    }
    tickFilter();
    f.DateTimePicker1->setDate(QDate(2024, 5, 1));
    f.DateTimePicker2->setDate(QDate(2024, 5, 6));
    rowField = "M_PLUCODE";
    const CaughtListing l = run();
    EXPECT_EQ(l.rows, QStringList({"A1"}));
    EXPECT_EQ(l.criteria, "");
}

TEST_F(ListingTest, GroupedPriceListingLeavesOutParentsAndNamesUnknownGroups)
{
    master("MAS_BRAND", "B1", "Brand One");
    master("MAS_PRICELEVEL", "L1", "Level 1");
    master("MAS_PRICELEVEL", "L2", "Level 2");
    item("A1", "B1");
    item("A2", "B9");   // a brand without its master row
    addItem("P1", "NM", -1, -1);   // attribute-size parent
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'B1' WHERE M_PLUCODE = 'P1'");
    for (const char *c : {"A1", "A2", "P1"}) {
        price(c, "L1", 1, 10, 5);
        price(c, "L2", 1, 12, 500);
    }
    TdlgStockFilter &f = openFilter();
    choose(1);
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::Brand));
    rowField = "M_PLUCODE";
    CaughtListing l = run();
    EXPECT_EQ(l.className, "TdlgStockPriceR");
    EXPECT_EQ(l.rows, QStringList({"A1", "A1", "A2", "A2"}));   // every price row, no parent
    EXPECT_EQ(l.sortValue, "Brand");
    EXPECT_EQ(l.criteria, "");
    db::Query &q = f.data().qryStkPriceR;
    q.first();
    EXPECT_EQ(q.fieldByName("M_GROUPBY_NAME").asString(), "Brand One");
    q.last();
    EXPECT_EQ(q.fieldByName("M_GROUPBY_NAME").asString(), "<Not Found>");

    // the grouped criteria print whatever REPORT_WITH_FILTER_CRITERIA says;
    // the plain listings' do not
    REPORT_WITH_FILTER_CRITERIA = "F";
    tickFilter();
    type(f.wwDBLookupCombo4->edit(), "B9");   // the brand without a master row lies above the first tick's top
    type(f.Edit2, "100");
    l = run();
    EXPECT_EQ(l.rows, QStringList({"A1", "A2"}));
    EXPECT_TRUE(l.criteria.startsWith("Filter Criteria :-\r\nBrand       :  To B9\r\n"));
    EXPECT_TRUE(l.criteria.endsWith("\r\nMark Down % : -999 To 999\r\nShelf       :  To "));
    f.ComboBox1->setCurrentIndex(0);
    l = run();
    EXPECT_EQ(l.className, "TdlgStockDocP");
    EXPECT_EQ(l.criteria, "");
    REPORT_WITH_FILTER_CRITERIA = "T";
    EXPECT_FALSE(run().criteria.isEmpty());
}

TEST_F(ListingTest, AMarkBoxThatIsNotANumberOpensNoListing)
{
    item("A1");
    price("A1", "L1", 1, 10, 5);
    TdlgStockFilter &f = openFilter();
    choose(1);
    tickFilter();
    type(f.Edit2, "0 or 1=1");
    env.dialogs().clear();
    EXPECT_TRUE(run().className.isEmpty());
    EXPECT_EQ(env.dialogs().last(), "Invalid Number !\r\nMark Up % To \"0 or 1=1\" is not a number.");
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::Group));
    EXPECT_TRUE(run().className.isEmpty());
    type(f.Edit2, "999");
    EXPECT_EQ(run().className, "TdlgStockPriceR");
}

TEST_F(ListingTest, ClosingLeavesTheListingTablesClosedAndUnfiltered)
{
    item("A1");
    TdlgStockFilter &f = openFilter();
    tickFilter();
    run();
    ASSERT_TRUE(dm->listing().tblList.filtered());
    ASSERT_TRUE(dm->listing().tblList.query().active());
    f.close();
    StockListing &L = dm->listing();
    for (ListDataset *d : {&L.tblList, &L.tblListPrice, &L.tblListS, &L.tblListSPrice}) {
        SCOPED_TRACE(d->name().toStdString());
        EXPECT_FALSE(d->filtered());
        EXPECT_TRUE(d->conditions().empty());
        EXPECT_FALSE(d->query().active());
    }
}

TEST_F(ListingTest, PrintOfTheItemWindowCancelsThePendingEditThenOpensTheFilter)
{
    item("A1");
    grant({"CHGMAS"});
    BeginSession(window->UserCode, window->UserGroup);
    TfrmStock &form = open();
    int opened = 0;
    bool editingWhenOpened = true;
    RegisterItemTool(StockFilterWindowName, [&](TfrmStock &f) {
        ++opened;
        editingWhenOpened = f.dm().tblStock->inEditMode();
    });
    form.dm().tblStock->edit();
    form.dm().tblStock->fieldByName("M_DESC").setValue("Changed");
    QTest::mouseClick(form.bbtnPrint, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(editingWhenOpened);
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_STOCK WHERE M_PLUCODE = 'A1'").toString(), "Item A1");
}

// What a listing dialog printed (as text) and what its designer was offered.
class TextOutput : public ReportOutput {
public:
    explicit TextOutput(QString file) : file(std::move(file)) { install(this); }
    ~TextOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override
    {
        r.exportText(file);
        QFile f(file);
        texts << (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
    }
    bool design(const QString &, QWidget *, const QStringList &fields) override
    {
        designFields = fields;
        return false;
    }
    QString file;
    QStringList texts;
    QStringList designFields;
};

TEST_F(ListingTest, APrintReadsTheColumnsItsTemplatePrintsAndTheDesignerStillOffersEveryField)
{
    item("A1", "B1");
    master("MAS_BRAND", "B1", "Brand One");
    price("A1", "L1", 1, 9.5);
    grant({"SDESIG"});
    BeginSession(window->UserCode, window->UserGroup);
    // a variant of the price listing that prints the brand's name and the
    // item's balance in the size and attribute columns
    report::Template t = report::loadTemplate(LISTING + "/Stock With Price.rtm");
    t.findElement("ppDBTSize")->field = "BRANDDESC";
    t.findElement("ppDBTColor")->field = "M_BALANCE_QTY";
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                  "VALUES (?, 'A1', 'A1', 'A1-A1', 7.25, 1)", {DEFAULT_STORE});
    report::saveTemplate(t, LISTING + "/Stock With Price 1.rtm");
    ReportIni(AppPath, "Stock With Price", "REPORT_COUNT", "1", "W");
    ReportIni(AppPath, "Stock With Price", "1", "With brand", "W");

    TextOutput output(env.path("listing.txt"));
    StockListing &L = module().listing();
    QStringList itemFields, priceFields, variantFields;
    openFilter();
    choose(1);
    onListing = [&](TdlgStockListing &d) {
        d.BitBtn1->click();
        itemFields = L.tblList.query().fieldNames();
        priceFields = L.tblListPrice.query().fieldNames();
        d.CBoxReport->setCurrentIndex(1);
        d.BitBtn1->click();
        variantFields = L.tblList.query().fieldNames();
        d.cbDesign->click();
        d.BitBtn1->click();
    };
    run();
    ASSERT_EQ(output.texts.size(), 2);
    // the default template reads what it prints and the link, not the rest
    for (const char *f : {"M_PLUCODE", "M_DESC", "M_COLOR", "M_SIZE", "M_PLULINKID"})
        EXPECT_TRUE(itemFields.contains(f)) << f;
    EXPECT_FALSE(itemFields.contains("M_REMARK"));
    EXPECT_FALSE(itemFields.contains("BRANDDESC"));
    EXPECT_TRUE(priceFields.contains("M_MARKDOWN"));
    EXPECT_TRUE(priceFields.contains("COST"));
    EXPECT_FALSE(priceFields.contains("M_PROMDESC"));
    EXPECT_TRUE(output.texts[0].contains("A1"));
    EXPECT_TRUE(output.texts[0].contains("9.5"));
    EXPECT_FALSE(output.texts[0].contains("Brand One"));
    // the variant reads the column it prints, and prints it
    EXPECT_TRUE(variantFields.contains("BRANDDESC"));
    EXPECT_TRUE(output.texts[1].contains("Brand One"));
    EXPECT_TRUE(output.texts[1].contains("7.25"));
    // the designer still offers every field of the listing
    for (const char *f : {"M_REMARK", "BRANDDESC", "M_PLUCODE", "M_AVG_COST"})
        EXPECT_TRUE(output.designFields.contains(f)) << f << " in " << output.designFields.join(",").toStdString();
}

} // namespace

namespace {

// A listing's data is read once, with the columns the chosen template
// prints: the filter leaves the datasets closed, the dialog opens them, and
// a preview of the same template reads nothing again.
TEST_F(ListingTest, AListingReadsItsDataOnceWithTheColumnsItsTemplatePrints)
{
    item("A1", "B1");
    price("A1", "L1", 1, 9.5);
    TextOutput output(env.path("listing.txt"));
    StockListing &L = module().listing();
    TdlgStockFilter &f = openFilter();
    struct Case {
        int entry;
        PriceGrouping grouping;
        std::vector<db::Dataset *> datasets;
    };
    const Case cases[] = {
        {0, PriceGrouping::None, {&L.tblList.query()}},
        {1, PriceGrouping::None, {&L.tblList.query(), &L.tblListPrice.query()}},
        {1, PriceGrouping::Brand, {&f.data().qryStkPriceR}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " grouping " << int(c.grouping));
        std::map<db::Dataset *, int> opened;
        for (db::Dataset *d : c.datasets)
            d->afterOpen = [&opened](db::Dataset &ds) { ++opened[&ds]; };
        QStringList fieldsAtOpen;
        int texts = 0;
        onListing = [&](TdlgStockListing &d) {
            fieldsAtOpen = d.Dataset()->fieldNames();
            d.BitBtn1->click();
            texts = int(output.texts.size());
        };
        choose(c.entry);
        f.ComboBox1->setCurrentIndex(int(c.grouping));
        run();
        onListing = nullptr;
        for (db::Dataset *d : c.datasets) {
            EXPECT_EQ(opened[d], 1) << d->objectName().toStdString();
            d->afterOpen = nullptr;
        }
        EXPECT_FALSE(fieldsAtOpen.isEmpty());
        EXPECT_FALSE(fieldsAtOpen.contains("M_SHORTDESC")) << fieldsAtOpen.join(",").toStdString();
        ASSERT_GT(texts, 0);
        EXPECT_TRUE(output.texts.last().contains("A1"));
    }
}

} // namespace

namespace {
// "Filter" ticked and nothing changed: every range runs up to the highest
// code of its list, so every listing shows every item. The supplier range
// is filled too but disabled outside the supplier listings: an item whose
// suppliers lie above it is still listed everywhere else.
TEST_F(ListingTest, FilterTickedAndUnchangedListsEveryItemAndTheDisabledSupplierRangeNarrowsNothing)
{
    for (const char *table : {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF", "MAS_SUPPLIER"}) {
        master(table, "A1", "First");
        master(table, "M5", "Last");
    }
    if (db::scalar(app, "SELECT COUNT(*) FROM MAS_PRICELEVEL WHERE M_CODE = 'P1'").toInt() == 0)
        master("MAS_PRICELEVEL", "P1", "Level 1");
    item("I1", "A1", "One", "A1", "A1", "A1", "A1");
    item("I2", "M5", "Two", "M5", "M5", "M5", "M5");
    item("I3");   // no classification at all
    price("I1", "P1", 1, 5);
    price("I2", "P1", 1, 6);
    price("I3", "P1", 1, 7);
    // I2 and I3 come from a supplier made after the lists were read, above the range's "To"
    db::exec(app, "UPDATE MAS_STOCK SET M_DEFAULT_SUPPLIER = CASE M_PLUCODE WHEN 'I1' THEN 'A1' ELSE 'Z9' END");
    for (const auto &[code, supplier] : {std::pair{"I1", "A1"}, {"I2", "Z9"}, {"I3", "Z9"}})
        db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES (?, ?, ?, ?)",
                 {code, code, QString(code) + "-" + code, supplier});
    TdlgStockFilter &f = openFilter();
    tickFilter();
    ASSERT_TRUE(f.cbFilter->isChecked());
    EXPECT_EQ(f.wwDBLookupCombo12->text(), "M5");
    master("MAS_SUPPLIER", "Z9", "Made later");
    for (const int entry : {0, 1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(entry);
        choose(entry);
        EXPECT_FALSE(f.wwDBLookupCombo11->isEnabled());
        QStringList rows = run().rows;
        rows.sort();
        EXPECT_EQ(rows, QStringList({"I1", "I2", "I3"})) << env.dialogs().texts().join(" | ").toStdString();
    }
    // the grouped price listing: by brand the supplier range stays disabled
    // and narrows nothing; grouped by default supplier it is offered and applied
    choose(1);
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::Brand));
    EXPECT_FALSE(f.wwDBLookupCombo11->isEnabled());
    QStringList grouped = run().rows;
    grouped.sort();
    EXPECT_EQ(grouped, QStringList({"I1", "I2", "I3"}));
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::DefaultSupplier));
    EXPECT_TRUE(f.wwDBLookupCombo11->isEnabled());
    EXPECT_EQ(run().rows, QStringList({"I1"}));
    // the supplier listing applies its range
    choose(6);
    EXPECT_TRUE(f.wwDBLookupCombo11->isEnabled());
    EXPECT_EQ(run().rows, QStringList({"I1"}));
}
} // namespace

namespace {

// The joins that only name a code (brand, shelf, supplier, price level ...)
// are left out of a listing's statement when nothing read, filtered or
// ordered names them, and the rows stay the rows of the full statement:
// an item whose code has no name, or none at all, is still listed once.
TEST_F(ListingTest, ANameJoinIsLeftOutOnlyWhenNothingNamesItAndTheRowsStayTheSame)
{
    master("MAS_BRAND", "B1", "Brand One");
    master("MAS_SHELF", "SH1", "Shelf One");
    master("MAS_SUPPLIER", "SU1", "Supplier One");
    master("MAS_PRICELEVEL", "L1", "Level One");
    item("A1", "B1", "Apple", "SH1");
    item("A2", "B9", "Banana");   // a brand with no name
    item("A3", {}, "Cherry");    // no brand
    price("A1", "L1", 1, 9.5);
    price("A2", "L7", 1, 4);      // a level with no name
    for (const QString &code : {"A1", "A2"})
        db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES (?, ?, ?, ?)",
                 {code, code, code + "-" + code, code == "A1" ? "SU1" : "SU9"});
    StockListing &L = module().listing();
    const QStringList allLookups = {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF",
                                    "MAS_SUPPLIER", "MAS_PRICELEVEL", "LEFT JOIN MAS_STOCK"};
    struct Case {
        ListDataset *ds;
        QStringList fields;     // read, narrowed
        QString order;          // empty: the dataset's own
        ListConditions filter;  // applied when not empty
        QStringList joined;     // the lookups the statement keeps
    };
    const Case cases[] = {
        {&L.tblList, {"M_PLUCODE", "M_DESC"}, {}, {}, {}},
        {&L.tblList, {"M_PLUCODE", "BRANDDESC"}, {}, {}, {"MAS_BRAND"}},
        {&L.tblList, {"M_PLUCODE", "SHELFDESC", "DEFAULTSUPPLIERNAME"}, {}, {}, {"MAS_SHELF", "MAS_SUPPLIER"}},
        // ordered or filtered by a name, read or not
        {&L.tblList, {"M_PLUCODE"}, "B.M_DESC, S.M_PLULINKID", {}, {"MAS_BRAND"}},
        {&L.tblList, {"M_PLUCODE"}, {}, {{"SH.M_DESC", ListCondition::Op::AtLeast, QString("S")}}, {"MAS_SHELF"}},
        {&L.tblListPrice, {"M_LEVEL", "M_PRICE"}, {}, {}, {}},
        {&L.tblListPrice, {"M_LEVEL", "PRICE LEVEL"}, {}, {}, {"MAS_PRICELEVEL"}},
        // "SS." is the item-supplier table itself, not the item's "S."
        {&L.tblListS, {"M_SUPPLIER"}, "SS.M_SUPPLIER, SS.M_PLULINKID", {}, {}},
        {&L.tblListS, {"M_SUPPLIER", "SUPPDESC"}, "S.M_DESC, SS.M_PLULINKID", {}, {"LEFT JOIN MAS_STOCK", "MAS_SUPPLIER"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ds->name().toStdString() + " " + c.fields.join(",").toStdString() + " " +
                     c.order.toStdString());
        const QString ownOrder = c.ds->order();
        if (!c.order.isEmpty())
            c.ds->setOrder(c.order);
        c.ds->setConditions(c.filter);
        c.ds->setFiltered(!c.filter.empty());
        const auto rows = [&] {
            QStringList out;
            db::Dataset &q = c.ds->query();
            for (q.first(); !q.eof(); q.next()) {
                QStringList row;
                for (const QString &f : c.fields)
                    row << q.fieldByName(f).asString().trimmed();
                out << row.join('|');
            }
            return out;
        };
        c.ds->Close();
        c.ds->OpenWith(c.fields);
        const QString sql = c.ds->statement();
        for (const QString &lookup : allLookups)
            EXPECT_EQ(sql.contains(lookup), c.joined.contains(lookup)) << lookup.toStdString() << "\n"
                                                                        << sql.toStdString();
        const QStringList narrowed = rows();
        EXPECT_FALSE(narrowed.isEmpty());
        c.ds->Open();   // every column and join
        EXPECT_EQ(narrowed, rows());
        c.ds->clearFilter();
        c.ds->setOrder(ownOrder);
        c.ds->Close();
    }
}

} // namespace

namespace {

// The grouped listing reads the default store's balances only when it
// prints one, and then has them, opened narrowed or with every field.
TEST_F(ListingTest, TheGroupedListingReadsTheBalancesOnlyWhenItPrintsOne)
{
    master("MAS_BRAND", "B1", "Brand One");
    item("A1", "B1");
    price("A1", "L1", 1, 9.5);
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                  "VALUES (?, 'A1', 'A1', 'A1-A1', 7.25, 1.5)", {DEFAULT_STORE});
    TdmStock &dm = module();
    StockFilterData data(dm.CoStockDB, dm.CoStockStkDB, dm.CoStockSysDB);
    db::Query &q = data.qryStkPriceR;
    data.OpenStores();   // the supplier list, read once whatever is printed
    const QStringList printed = {"M_GROUPBY", "M_PLUCODE", "M_PRICE"};
    // statements sent to open the listing reading these fields, and the row's balance
    const auto open = [&](const QStringList &fields) {
        const qint64 before = db::statementsRun();
        data.PreparePriceGroup(PriceGrouping::Brand, false, FilterRanges());
        data.NarrowPriceGroup(fields);
        const qint64 sent = db::statementsRun() - before;
        q.first();
        EXPECT_EQ(q.fieldByName("M_PLUCODE").asString().trimmed(), "A1");
        return std::pair{sent, q.fieldByName("M_Balance_Qty").asFloat()};
    };
    const auto [without, none] = open(printed);
    const auto [with, balance] = open(printed + QStringList{"M_BALANCE_QTY"});
    EXPECT_EQ(with, without + 1);
    EXPECT_EQ(none, 0);
    EXPECT_DOUBLE_EQ(balance, 7.25);
    // the same columns, a balance now printed: read again with the balances
    open(printed);
    data.NarrowPriceGroup(printed + QStringList{"M_AVGCOST"});
    q.first();
    EXPECT_DOUBLE_EQ(q.fieldByName("M_AvgCost").asFloat(), 1.5);
}

} // namespace

namespace {
// A price row's "TTL COST" in the price listings is the quantity times the
// item's unit cost, always to the cost digits and to the nearest, whatever
// the general rounding switch and method say: with the switch off a cost
// with more digits than the setting reached the report (and the sums and
// templates that read it) unrounded, and with it on the general method
// (up or down) moved it away from the nearest.
TEST_F(ListingTest, ThePriceListingsCostIsAlwaysRoundedToTheCostDigitsToTheNearest)
{
    COS_PICTURE = "0.00";
    QTY_PICTURE = "0.000";
    DerivePictureDigits();
    ASSERT_EQ(CosRoundDigits, -2);
    item("A1");
    price("A1", "L1", 3, 9.5);
    master("MAS_SUPPLIER", "SU1", "Supplier one");
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) "
                  "VALUES ('A1', 'A1', 'A1-A1', 'SU1')");
    struct Case {
        double unitCost;
        bool generalRounding;
        int generalMethod;
        double cost;      // of the row's 3 units
        const char *printed;
    };
    const Case cases[] = {
        {1.23456, false, RoundNearest, 3.70, "3.70"},   // 3.70368
        {0.335, false, RoundNearest, 1.01, "1.01"},     // 1.005: a half, to the nearest is up
        {0.167, true, RoundUp, 0.50, "0.50"},           // 0.501: up would give 0.51
        {0.1697, true, RoundDown, 0.51, "0.51"},        // 0.5091: down would give 0.50
        {0.5, false, RoundNearest, 1.50, "1.50"},       // nothing to round
    };
    TextOutput output(env.path("listing.txt"));
    StockListing &L = module().listing();
    openFilter();
    // the plain price listing and the supplier one, each with its price rows
    for (const auto &[entry, prices] : {std::pair{1, &L.tblListPrice}, std::pair{6, &L.tblListSPrice}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "listing " << entry << " cost " << c.unitCost << " general "
                                            << c.generalRounding << "/" << c.generalMethod);
            db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ? WHERE M_PLUCODE = 'A1'", {c.unitCost});
            GENERAL_ROUNDING_CALCULATION = c.generalRounding;
            GENERAL_ROUNDING_METHOD = c.generalMethod;
            std::optional<double> cost;
            onListing = [&](TdlgStockListing &d) {
                d.BitBtn1->click();
                db::Query &q = prices->query();
                if (q.active() && q.locate("M_LEVEL", "L1"))
                    cost = q.fieldByName("COST").asFloat();
            };
            const qsizetype printedBefore = output.texts.size();
            choose(entry);
            run();
            onListing = nullptr;
            ASSERT_TRUE(cost.has_value());
            EXPECT_NEAR(*cost, c.cost, 1e-9);
            ASSERT_EQ(output.texts.size(), printedBefore + 1);
            EXPECT_TRUE(output.texts.last().contains(QRegularExpression(
                QStringLiteral("L1\\s+%1\\s+3\\.000").arg(QRegularExpression::escape(c.printed)))))
                << output.texts.last().toStdString();
        }
    }
}
} // namespace
