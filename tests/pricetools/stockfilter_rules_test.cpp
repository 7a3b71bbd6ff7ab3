// The listing filter's rules without a window or database: modes, orders,
// the criteria text and the typed conditions.
#include "pricetools/StockFilterData.h"
#include "pricetools/StockFilterRules.h"

#include <optional>
#include <gtest/gtest.h>

namespace {

// The ranges and the sort box depend on the mode, while the order depends on the entry itself.
// Entries 0, 7, 9 and 10 share mode 0, yet entry 9 sorts by M_SHELF first.
TEST(StockFilterRules, EachEntryHasItsModeAndOrders)
{
    struct Case {
        int entry, mode;
        bool supplier, classes, marks, sort;
        const char *byCode, *byDesc;
    };
    const Case cases[] = {
        {0, 0, false, true, false, true, "M_PluCode;M_Desc", "M_Desc;M_PluCode"},
        {1, 1, false, true, true, false, "M_PluCode;M_Desc", "M_Desc;M_PluCode"},
        {2, 2, false, true, false, true, "M_Brand;M_PluCode;M_Desc", "M_Brand;M_Desc;M_PluCode"},
        {3, 3, false, true, false, true, "M_Category;M_PluCode;M_Desc", "M_Category;M_Desc;M_PluCode"},
        {4, 4, false, true, false, true, "M_Group;M_PluCode;M_Desc", "M_Group;M_Desc;M_PluCode"},
        {5, 5, false, true, false, true, "M_Department;M_PluCode;M_Desc", "M_Department;M_Desc;M_PluCode"},
        {6, 6, true, false, false, false, "M_Supplier;M_PluCode", "M_Supplier;M_PluCode"},
        {7, 0, false, true, false, true, "M_PluCode;M_Desc", "M_Desc;M_PluCode"},
        {8, 1, false, true, true, false, "M_PluCode;M_Desc", "M_Desc;M_PluCode"},
        {9, 0, false, true, false, true, "M_SHELF;M_PluCode;M_Desc", "M_SHELF;M_Desc;M_PluCode"},
        {10, 0, false, true, false, true, "M_PluCode;M_Desc", "M_Desc;M_PluCode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(FilterModeOf(c.entry), c.mode);
        const FilterModeRules r = RulesOfMode(c.mode);
        EXPECT_EQ(r.supplierRange, c.supplier);
        EXPECT_EQ(r.classificationRanges, c.classes);
        EXPECT_EQ(r.markRanges, c.marks);
        EXPECT_EQ(r.sortEnabled, c.sort);
        // The second argument is the sort choice, 0 for code first and 1 for description first.
        // Entry 6 gives the same order for both, in line with its disabled sort.
        EXPECT_EQ(ListingOrder(c.entry, 0), c.byCode);
        EXPECT_EQ(ListingOrder(c.entry, 1), c.byDesc);
    }
    EXPECT_EQ(OrdersSupplierTable(6), true);
    EXPECT_EQ(OrdersSupplierTable(2), false);
}

TEST(StockFilterRules, OrdersBecomeQualifiedColumnsAndRefuseUnknownOnes)
{
    // The names are split at the semicolons and qualified with S, or with SS for the supplier
    // order. M_PLULINKID is added at the end, so rows with equal sort values still come in a
    // settled order.
    EXPECT_EQ(StockListing::ItemOrder("M_Brand;M_Desc;M_PluCode"), "S.M_BRAND, S.M_DESC, S.M_PLUCODE, S.M_PLULINKID");
    EXPECT_EQ(StockListing::ItemOrder("M_Supplier;M_PluCode"), "SS.M_SUPPLIER, SS.M_PLUCODE, SS.M_PLULINKID");
    // Column names cannot be bound as values, so a name that is not known must throw before it
    // reaches the ORDER BY text. Here the part after the semicolon is the unknown one.
    EXPECT_THROW(StockListing::ItemOrder("M_DESC; DROP TABLE X"), std::invalid_argument);
    // barcode and price change listings: the item key first whatever the sort
    EXPECT_TRUE(StockListing::KeyFirstOrder(false).startsWith("S.M_PluLinkID, "));
    EXPECT_TRUE(StockListing::KeyFirstOrder(true).startsWith("S.M_PluLinkID, "));
}

// Every text range differs from the others, so a value printed or bound in the wrong place shows
// up. The dates are left unset, and the test that needs them fills them in.
FilterRanges sampleRanges()
{
    FilterRanges r;
    r.brandFrom = "B1";
    r.brandTo = "B9";
    // Left empty to show an open start: the criteria text then reads "Category    :  To CZ", with
    // nothing between the colon and " To ".
    r.categoryFrom = "";
    r.categoryTo = "CZ";
    r.groupFrom = "G1";
    r.groupTo = "G2";
    r.departmentFrom = "D1";
    r.departmentTo = "D3";
    r.shelfFrom = "S01";
    r.shelfTo = "S99";
    r.levelFrom = "L1";
    r.levelTo = "L3";
    r.supplierFrom = "SUP1";
    r.supplierTo = "SUP9";
    r.markUpFrom = "-5";
    r.markUpTo = "50";
    r.markDownFrom = "-999";
    r.markDownTo = "999";
    return r;
}

// The item form leaves out the supplier, the supplier form leaves out the classifications and the
// shelf, and the grouped form prints them all with the shelf last. Line order and padding are part
// of what is checked.
TEST(StockFilterRules, CriteriaTextInItsThreeForms)
{
    const FilterRanges r = sampleRanges();
    EXPECT_EQ(CriteriaText(CriteriaForm::Item, r),
              "Filter Criteria :-\r\n"
              "Brand       : B1 To B9\r\n"
              "Category    :  To CZ\r\n"
              "Group       : G1 To G2\r\n"
              "Department  : D1 To D3\r\n"
              "Shelf       : S01 To S99\r\n"
              "Price Level : L1 To L3\r\n"
              "Mark Up %   : -5 To 50\r\n"
              "Mark Down % : -999 To 999");
    EXPECT_EQ(CriteriaText(CriteriaForm::Supplier, r),
              "Filter Criteria :-\r\n"
              "Supplier    : SUP1 To SUP9\r\n"
              "Price Level : L1 To L3\r\n"
              "Mark Up %   : -5 To 50\r\n"
              "Mark Down % : -999 To 999");
    EXPECT_EQ(CriteriaText(CriteriaForm::Grouped, r),
              "Filter Criteria :-\r\n"
              "Brand       : B1 To B9\r\n"
              "Category    :  To CZ\r\n"
              "Group       : G1 To G2\r\n"
              "Department  : D1 To D3\r\n"
              "Price Level : L1 To L3\r\n"
              "Supplier    : SUP1 To SUP9\r\n"
              "Mark Up %   : -5 To 50\r\n"
              "Mark Down % : -999 To 999\r\n"
              "Shelf       : S01 To S99");
}

TEST(StockFilterRules, MarkBoxesAreNumbersOrRefused)
{
    struct Case {
        const char *text;
        bool number;
        double value;
    };
    // Blanks around a number, a plus sign and a missing leading zero are accepted. Empty text, a
    // decimal comma and anything trailing the number are refused, so "5)" does not pass as 5.
    const Case cases[] = {{"-999", true, -999}, {" 12.5 ", true, 12.5}, {"+3", true, 3}, {".5", true, 0.5},
                          {"", false, 0},       {"1,5", false, 0},      {"abc", false, 0},
                          {"0 OR 1=1", false, 0}, {"5)", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> n = MarkNumber(c.text);
        EXPECT_EQ(n, c.number ? std::optional<double>(c.value) : std::nullopt);
    }
    FilterRanges r;
    // An empty result means that no mark box is bad, which holds for untouched ranges. Otherwise
    // the text names the box and quotes what was typed.
    EXPECT_EQ(BadMarkBox(r), "");
    r.markDownTo = "9 or 1=1";
    EXPECT_EQ(BadMarkBox(r), "Mark Down % To \"9 or 1=1\"");
}

TEST(StockFilterRules, ValuesAreBoundNeverWrittenIntoTheStatement)
{
    FilterRanges r = sampleRanges();
    r.brandFrom = "O'NEIL";
    r.brandTo = "O'NEIL";
    // Filled by PriceGroupSql with the values for the placeholders in the statement. The brand
    // range comes first, so :C0 belongs to values.at(0).
    QVariantList values;
    const QString sql = StockFilterData::PriceGroupSql(PriceGrouping::Brand, true, r, values);
    EXPECT_FALSE(sql.contains("NEIL"));
    EXPECT_TRUE(sql.startsWith("SELECT STK.M_BRAND M_GROUPBY, STK.M_DEFAULT_SUPPLIER, \nLVL.M_PLULINKID"));
    EXPECT_TRUE(sql.contains("WHERE (M_CS_ROW>=0) AND (M_CS_COL>=0) "));
    // COALESCE makes an item without a brand compare as empty text. With a bare NULL both
    // comparisons would be unknown and the item would drop out even when the range starts empty.
    EXPECT_TRUE(sql.contains("COALESCE(STK.M_BRAND, '') >= :C0 AND COALESCE(STK.M_BRAND, '') <= :C1"));
    EXPECT_TRUE(sql.contains("LVL.M_MARKUP >= :"));
    EXPECT_TRUE(sql.endsWith("ORDER BY STK.M_BRAND ,LVL.M_PLULINKID "));
    EXPECT_EQ(values.at(0), QVariant("O'NEIL"));
    // The mark up limit was typed as "50" but is bound as the number 50.0, so the database
    // compares numbers and not text.
    EXPECT_TRUE(values.contains(QVariant(50.0)));
    // only "Default Supplier" narrows by the supplier range
    EXPECT_FALSE(sql.contains("M_DEFAULT_SUPPLIER, '') >="));
    // Emptied between calls so that the list can be judged for the next call alone.
    values.clear();
    const QString bySupplier = StockFilterData::PriceGroupSql(PriceGrouping::DefaultSupplier, true, r, values);
    EXPECT_TRUE(bySupplier.contains("COALESCE(STK.M_DEFAULT_SUPPLIER, '') >= :"));
    EXPECT_TRUE(bySupplier.endsWith("ORDER BY STK.M_DEFAULT_SUPPLIER,LVL.M_PLULINKID "));
    values.clear();
    // With the filter flag off the same filled ranges are ignored: no value is bound and no :C
    // placeholder appears.
    const QString unfiltered = StockFilterData::PriceGroupSql(PriceGrouping::Group, false, r, values);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_FALSE(unfiltered.contains(":C"));
}

TEST(StockFilterRules, PriceChangeWindowRunsFromMidnightToTheLastSecond)
{
    FilterRanges r = sampleRanges();
    r.dateFrom = QDate(2024, 5, 1);
    r.dateTo = QDate(2024, 5, 6);
    const ListConditions c = PriceChangeConditions(r);
    // Needed before the next line, where size() - 2 would wrap round to a huge index if there were
    // fewer than two conditions.
    ASSERT_GE(c.size(), 2u);
    // The date limits are the last two conditions, after those of the other ranges.
    const ListCondition &from = c.at(c.size() - 2), &to = c.back();
    EXPECT_EQ(from.column, "P.M_UPDATE_PRICE");
    EXPECT_EQ(from.op, ListCondition::Op::AtLeast);
    EXPECT_EQ(from.value.toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0, 0)));
    EXPECT_EQ(to.op, ListCondition::Op::AtMost);
    // The upper limit is inclusive and set to 23:59:59, so a price changed on 6 May at 18:30 is
    // still listed. A limit at midnight would lose nearly all of the last day.
    EXPECT_EQ(to.value.toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)));
}

} // namespace
