// Every item listing printed to PDF from a catalogue of 1,000 items and read
// back as text: title, sort or grouping, column heads, the items in their
// order with their group headers and price rows, the criteria, the pages and
// the user label. And the statements a listing sends: as many for 100 items
// as for 1,000.
#include "ListingCatalogue.h"
#include "ListingFixture.h"

#include "platform/db/StatementLog.h"
#include "platform/report/Report.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QComboBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Renders what the dialog would preview into a PDF file.
class PdfOutput : public ReportOutput {
public:
    // Previews come here only while this object lives. The destructor installs null whatever was
    // there before, so two of these must not overlap.
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    ~PdfOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override
    {
        r.renderPdf(m_file);
        // Counted so that print() can tell one preview from none or from two.
        ++rendered;
    }
    int rendered = 0;

private:
    QString m_file;
};

QString code(int i)
{
    // Padding to six digits, as in I000042 for 42, makes the text order of the codes the same as
    // their number order.
    return QStringLiteral("I%1").arg(i, 6, 10, QChar('0'));
}

// The codes in the order of (key(i), code).
QStringList codesBy(int count, const std::function<int(int)> &key)
{
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // The numbers start in code order and the sort is stable, so items with equal keys stay in
    // code order. With five items and the key i % 3 the result is 0, 3, 1, 4, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    QStringList out;
    for (int i : order)
        out << code(i);
    return out;
}

// Item codes in the text in order, repeats of a code in a row counted once.
QStringList codesIn(const QString &text)
{
    // The word boundary keeps the barcode XI000000 from being taken for the item I000000, as there
    // is no boundary between X and I.
    static const QRegularExpression re(QStringLiteral("\\bI\\d{6}\\b"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString c = it.next().captured();
        // Only the code just before is compared. An item that turns up again after another one is
        // added again, so a listing that repeats or splits an item does not pass.
        if (out.isEmpty() || out.last() != c)
            out << c;
    }
    return out;
}

constexpr int Items = 1000;

// Fills the catalogue once for each test; print() then takes a listing from the filter window to
// the text of its PDF pages.
class ListingPdfTest : public ListingTest {
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        testsupport::FillListingCatalogue(app, stk, Items, DEFAULT_STORE);
        // The expected rows rely on these decimals: quantities read 1.000 and costs and prices
        // 0.50 or 0.75.
        QTY_PICTURE = "0.000";
        COS_PICTURE = AMT_PICTURE = RAT_PICTURE = "0.00";
        // the rounding digits follow the pictures, as at sign-in: a row's
        // cost is rounded to the cost digits
        DerivePictureDigits();
        LICENSEE_NAME = "Kivo Stores";
        LICENSEE_REG = "REG-77";
    }
    // Runs the chosen listing, previews it into a PDF and gives its pages.
    QStringList print(int entry, bool filtered, PriceGrouping grouping = PriceGrouping::None)
    {
        // The grouping is part of the name because entry 1 is printed both ungrouped and grouped.
        const QString pdf = env.path(QStringLiteral("listing%1-%2.pdf").arg(entry).arg(int(grouping)));
        PdfOutput output(pdf);
        // A filter window left by an earlier print is used again, so its settings can carry over
        // from one listing to the next.
        TdlgStockFilter &f = filter ? *filter : openFilter();
        choose(entry);
        // The enum value serves as the row of the combo box, so the two must keep the same order.
        if (grouping != PriceGrouping::None)
            f.ComboBox1->setCurrentIndex(int(grouping));
        // The tick may still be set from an earlier print, so tickFilter() is called only when the
        // box differs from what is wanted.
        if (f.cbFilter->isChecked() != filtered)
            tickFilter();
        // Set before run() so that the listing window's button is pressed for it, and cleared
        // afterwards so that a later run does not press it too.
        onListing = [](TdlgStockListing &d) { d.BitBtn1->click(); };
        run();
        onListing = nullptr;
        EXPECT_EQ(output.rendered, 1);
        // a picture of the first page for a person to look at
        const QString shots = QProcessEnvironment::systemEnvironment().value("LISTING_SHOTS");
        // Skipped unless LISTING_SHOTS names a folder, so an ordinary run makes no pictures.
        if (!shots.isEmpty())
            reporttest::run("pdftoppm", {"-r", "110", "-png", "-f", "1", "-l", "1", pdf,
                                         shots + QStringLiteral("/listing%1-%2").arg(entry).arg(int(grouping))});
        return reporttest::pdfPages(pdf);
    }
};

TEST_F(ListingPdfTest, EveryListingPrintsItsItemsInOrderWithHeadsGroupsAndCriteria)
{
    struct Case {
        int entry;
        PriceGrouping grouping;
        const char *title;
        const char *sortLine;   // regex of the "SORT BY :" / "GROUP BY :" line
        // Looked for as plain text, not as patterns, so MK UP% needs no escaping.
        QStringList heads;
        std::function<int(int)> groupKey;   // order of the items (-1: by code)
        const char *firstGroup;             // regex of the first group header, or null
        QStringList firstItemLines;         // regexes of the lines under the first item, in order
        const char *criteria;               // regex of one criteria line, or null
    };
    const QStringList priceHeads = {"LEVEL", "TTL COST", "QTY", "OF QTY", "PRICE", "PROFIT", "MK UP%", "MK DW%"};
    // A constant key makes all items equal, which leaves codesBy() with plain code order.
    const auto byCode = [](int) { return 0; };
    // The L1 row checks the arithmetic: a price of 0.75 less a cost of 0.50 is a profit of 0.25,
    // which is 50.00 percent of the cost and 33.33 percent of the price.
    const QStringList prices = {"I000000\\s+Catalogue item number 0", "^\\s+L1\\s+0\\.50\\s+1\\.000\\s+1\\.000\\s+0\\.75\\s+0\\.25\\s+50\\.00\\s+33\\.33",
                                "^\\s+L2\\s", "^\\s+L3\\s"};
    // Each remainder mirrors how the catalogue spreads its items: i % 7 gives brands BR0 to BR6,
    // hence the criteria line ending in BR6. A grouped listing therefore starts with I000000 in
    // group 0, followed for brands by I000007. The last case has no criteria pattern, although its
    // filter is ticked as well.
    const Case cases[] = {
        {0, PriceGrouping::None, "Stock Listing", "SORT BY :\\s+Sku Code",
         {"PLU CODE", "DESCRIPTION", "REORD", "NORM", "MIN", "MAX", "DISC", "ACTIVE"}, byCode, nullptr,
         {"I000000\\s+Catalogue item number 0\\s+1\\.000\\s+1\\.000\\s+1\\.000\\s+1\\.000"}, "Brand\\s+:\\s+To BR6"},
        {1, PriceGrouping::None, "Stock Listing With Price", "SORT BY :\\s+Sku Code", priceHeads, byCode, nullptr,
         prices, "Mark Down % :\\s+-999 To 999"},
        {2, PriceGrouping::None, "Stock Listing By Brand", "SORT BY :\\s+Sku Code", priceHeads,
         [](int i) { return i % 7; }, "BR0\\s+Brand name 0\\s+Marque 0", prices, "Shelf\\s+:\\s+To SH5"},
        {3, PriceGrouping::None, "Stock Listing By Category", "SORT BY :", priceHeads, [](int i) { return i % 5; },
         "CA0\\s+Category name 0\\s+Cat 0", prices, "Category\\s+:\\s+To CA4"},
        {4, PriceGrouping::None, "Stock Listing By Group", "SORT BY :", priceHeads, [](int i) { return i % 3; },
         "GR0\\s+Group name 0\\s+Grp 0", prices, "Group\\s+:\\s+To GR2"},
        {5, PriceGrouping::None, "Stock Listing By Department", "SORT BY :", priceHeads, [](int i) { return i % 4; },
         "DP0\\s+Department name 0\\s+Dep 0", prices, "Department\\s+:\\s+To DP3"},
        {6, PriceGrouping::None, "Stock Listing By Supplier", "SORT BY :\\s+Sku Code", priceHeads,
         [](int i) { return i % 3; }, "SU0\\s+Supplier name 0\\s+Sup 0", prices, "Supplier\\s+:\\s+To SU2"},
        {7, PriceGrouping::None, "Stock Listing by Multiple Barcode", "SORT BY :", {"PLU CODE", "BARCODE"}, byCode,
         nullptr, {"I000000\\s+Catalogue item number 0", "^\\s+XI000000\\s*$"}, "Price Level :\\s+To L3"},
        {8, PriceGrouping::None, "Stock Listing by Price Change Log", "SORT BY :",
         {"OLD COST", "NEW COST", "USER", "DATE CHANGED", "OLD PRICE", "NEW PRICE"}, byCode, nullptr,
         {"I000000\\s+Catalogue item number 0\\s+\\S+\\s+\\S+\\s+ANN\\s+06/05/2024 10:00:00",
          "^\\s+L1(\\s+\\S+){4}\\s+ANN\\s+06/05/2024 11:00:00", "^\\s+L2\\s"},
         "Mark Up %\\s+:\\s+-999 To 999"},
        {9, PriceGrouping::None, "Stock Listing By Shelf", "SORT BY :", priceHeads, [](int i) { return i % 6; },
         "SH0\\s+Shelf name 0", prices, "Shelf\\s+:\\s+To SH5"},
        {1, PriceGrouping::Brand, "Stock Listing With Price", "GROUP BY :\\s+Brand",
         {"LEVEL", "TTL COST", "PLU CODE", "DESCRIPTION", "PRICE", "MK DW%"}, [](int i) { return i % 7; },
         "BR0\\s+Brand name 0", {"^\\s*L1\\s+0\\.50\\s+1\\.000\\s+I000000\\s+Catalogue item number 0"},
         "Supplier\\s+:\\s+To SU2"},
        {10, PriceGrouping::None, "Stock Listing By Last User Change", "SORT BY :\\s+Sku Code",
         {"PLU CODE", "DESCRIPTION", "BARCODE", "DATE CHANGE"}, [](int i) { return i % 2; }, "ANN\\s+Ann Lee",
         {"I000000\\s+Catalogue item number 0\\s+9550000000000\\s+06/05/2024"}, nullptr},
    };
    for (const Case &c : cases) {
        // The grouping is added because two cases share the title Stock Listing With Price.
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(int(c.grouping)));
        const QStringList pages = print(c.entry, true, c.grouping);
        // Stops here on an empty result, since first() and last() below need at least one page.
        ASSERT_FALSE(pages.isEmpty());
        const QString first = pages.first();
        const QString all = pages.join("\n");
        EXPECT_TRUE(first.contains(c.title));
        EXPECT_TRUE(first.contains(QRegularExpression(c.sortLine)));
        EXPECT_TRUE(first.contains("Kivo Stores REG-77"));
        for (const QString &h : c.heads)
            EXPECT_TRUE(first.contains(h)) << h.toStdString();
        // Compares the whole sequence over all pages, so an item that is missing, extra or in the
        // wrong group fails.
        EXPECT_EQ(codesIn(all), codesBy(Items, c.groupKey));
        if (c.firstGroup) {
            EXPECT_TRUE(first.contains(QRegularExpression(c.firstGroup))) << c.firstGroup;
        }
        // the lines under the first item, in their order
        const QStringList lines = first.split('\n');
        // Only moves forward, so each pattern has to match below the line that met the one before;
        // other lines may lie between.
        int at = 0;
        for (const QString &pattern : c.firstItemLines) {
            const QRegularExpression re(pattern);
            while (at < lines.size() && !lines.at(at).contains(re))
                ++at;
            EXPECT_LT(at, lines.size()) << "missing in order: " << pattern.toStdString();
            // Steps past the matched line so that one line cannot meet two patterns. After a miss
            // it lies beyond the end, and the patterns that follow fail too without reading a
            // line.
            ++at;
        }
        // The criteria are expected on the last page; a null pattern means that their heading
        // appears on no page.
        if (c.criteria) {
            EXPECT_TRUE(pages.last().contains("Filter Criteria :-"));
            EXPECT_TRUE(pages.last().contains(QRegularExpression(c.criteria))) << c.criteria;
        } else {
            EXPECT_FALSE(all.contains("Filter Criteria"));
        }
        const QString n = QString::number(pages.size());
        // For a listing of one page both checks read the same text, Page 1 of 1.
        EXPECT_TRUE(first.contains("Page 1 of " + n));
        EXPECT_TRUE(pages.last().contains("Page " + n + " of " + n));
        EXPECT_TRUE(pages.last().contains("* [ CLERK ] Ann Lee *"));
    }
}

TEST_F(ListingPdfTest, AListingSendsAsManyStatementsForOneHundredItemsAsForOneThousand)
{
    struct Case {
        int entry;
        PriceGrouping grouping;
    };
    const Case cases[] = {{1, PriceGrouping::None}, {6, PriceGrouping::None}, {8, PriceGrouping::None},
                          {1, PriceGrouping::Department}, {10, PriceGrouping::None}};
    const auto count = [&](const Case &c) {
        // The counter is a running total, so the difference covers whatever print() sends,
        // including the filter window's part.
        const qint64 before = db::statementsRun();
        print(c.entry, true, c.grouping);
        return db::statementsRun() - before;
    };
    // the data module and the window are made before counting
    openFilter();
    // Holds the counts for 1,000 items in the order of cases; the second round compares by the
    // same index.
    std::vector<qint64> big;
    for (const Case &c : cases)
        big.push_back(count(c));
    // The window and the data module are dropped and made again by openFilter() below, so the
    // second round starts like the first, with their making outside the count.
    filter.reset();
    dm.reset();
    caught.clear();
    // The smaller catalogue uses the same codes from I000000 on, so the first one's rows are
    // removed before it is filled in.
    for (const char *table : {"MAS_STOCK_PRICE", "MAS_STOCK_SUPP", "MAS_STOCK_BARCODE", "MAS_STOCK", "MAS_BRAND",
                              "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SUPPLIER", "MAS_SHELF", "MAS_USER",
                              "MAS_PRICELEVEL"})
        db::exec(app, QStringLiteral("DELETE FROM %1").arg(table));
    // The movements are in the stk database, out of reach of the loop above.
    db::exec(stk, "DELETE FROM STK_MOVEMENT");
    testsupport::FillListingCatalogue(app, stk, 100, DEFAULT_STORE);
    openFilter();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].entry);
        // A statement sent for each item would make the two counts differ by 900.
        EXPECT_EQ(count(cases[i]), big[i]);
        // Catches a listing that sends the same number both times but too many: 39 passes, 40 does
        // not.
        EXPECT_LT(big[i], 40);
    }
}

} // namespace
