// The receiving note's rules without a database: the line chain, the entry
// cost, the converted costs, the calculated columns, the purchase-order
// list, the window's rules and the switches read from Setup.ini.
#include "receiving/ReceivingKind.h"

#include "shell/Settings.h"
#include "stock/StockLog.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace receiving;
using documents::Folder;

namespace {

// Digits are powers of ten: -2 keeps two decimals of a cost or amount and -3 keeps three of a
// quantity. Both switches are on, so the expected figures below are rounded ones.
Rounding twoDecimals()
{
    Rounding r;
    r.costDigits = r.amountDigits = -2;
    r.qtyDigits = -3;
    r.enabled = r.priceEnabled = true;
    return r;
}

// Midnight at the start of the day, which is how the supplier link's period ends and the orders'
// validity dates are written in these tests.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

} // namespace

TEST(ReceivingChain, QuantityCostDiscountAndOtherCostMakeTheTotal)
{
    const Rounding r = twoDecimals();
    LineFigures f;
    f.qty = 10;
    f.cost = 2.50;
    f.costDisc = 1.00;
    f.otherUnit = 0.20;
    // The second argument names the figure that was typed, and the rest of the line follows from
    // it. The other cost is 0.20 x 10 = 2.00, and the total is 2.50 x 10 - 1.00 + 2.00 = 26.00.
    Recalculate(f, Typed::Qty, false, r);
    EXPECT_DOUBLE_EQ(f.otherCost, 2.00);
    EXPECT_DOUBLE_EQ(f.costTotal, 26.00);

    // a typed total gives the unit cost back: (1.00 + 30.00 - 2.00) / 10
    f.costTotal = 30.00;
    // The same line is carried on because the calculation back from the total needs the other cost
    // of 2.00 that the first call left in it.
    Recalculate(f, Typed::CostTotal, false, r);
    EXPECT_DOUBLE_EQ(f.cost, 2.90);

    // with quantity 0 the unit cost stays
    LineFigures empty;
    // The quantity is the divisor on the way back from a total, so a line without one has nothing
    // to divide by and must keep the cost it had.
    empty.cost = 2.50;
    empty.costTotal = 30.00;
    Recalculate(empty, Typed::CostTotal, false, r);
    EXPECT_DOUBLE_EQ(empty.cost, 2.50);
}

TEST(ReceivingChain, OtherCostAndFreeQuantity)
{
    const Rounding r = twoDecimals();
    LineFigures f;
    f.qty = 4;
    f.cost = 5;
    f.costDisc = 2;
    f.otherCost = 3;
    f.price = 9;
    // No other cost per unit is given here, so this also shows that a typed other cost of 3 is
    // kept and not replaced by 0 x 4.
    Recalculate(f, Typed::OtherCost, false, r);
    EXPECT_DOUBLE_EQ(f.costTotal, 21.00);   // 5 x 4 - 2 + 3

    f.foc = 1;
    // The free piece adds to the selling total but not to what is paid. The third argument is the
    // only difference between the two calls below: false leaves the total at 0 although the line
    // has a price, true fills it.
    Recalculate(f, Typed::Foc, false, r);
    EXPECT_DOUBLE_EQ(f.total, 0);           // prices are not shown
    Recalculate(f, Typed::Foc, true, r);
    EXPECT_DOUBLE_EQ(f.total, 45.00);       // (4 + 1) x 9
}

TEST(ReceivingEntryCost, CasesOfTheSupplierCostRule)
{
    const Rounding r = twoDecimals();
    // Unit cost, local cost and order cost, in that order. They differ from each other and from
    // the supplier's costs below, so the number that comes back tells which source was taken.
    const ItemCosts item{2.50, 1.75, 3.00};
    const QDate date(2026, 5, 12);
    purchasing::SupplierLink special;
    // The link's own order cost is its last resort: it is used when neither the special period nor
    // the second cost applies on the date.
    special.orderCost = 4.00;
    special.specialCost = 3.30;
    special.specialFrom = day(2026, 5, 1);
    special.specialTo = day(2026, 5, 12);   // the last day counts
    special.secondCost = 3.90;
    special.secondFrom = day(2026, 5, 10);  // passed, later than the window's start
    purchasing::SupplierLink oneEnded = special;
    // The date lies after the start of the special period, yet a missing end switches the period
    // off instead of leaving it open. The second cost of 3.90, in force since 10 May, is then next
    // in turn.
    oneEnded.specialTo = QDateTime();
    purchasing::SupplierLink noSecond = oneEnded;
    // Copied from the link whose special period is already out, so with the second cost starting
    // only on 1 June the order cost of 4.00 is all that remains.
    noSecond.secondFrom = day(2026, 6, 1);  // not reached yet
    purchasing::SupplierLink zero;
    zero.orderCost = 0;

    // Each row gives the two switches and the link, and the cost they must lead to. The first two
    // rows pass a link with valid costs while the supplier switch is off, to show that the link is
    // then left alone.
    struct Case {
        const char *name;
        bool supplierSwitch;
        bool storeLocal;
        // An empty value stands for an item that has no link to the supplier, which is a different
        // case from a link whose cost is 0.
        std::optional<purchasing::SupplierLink> link;
        double expected;
    } cases[] = {
        {"no switch: unit cost", false, false, special, 2.50},
        {"no switch, warehouse costing: local cost", false, true, special, 1.75},
        {"special window covering the date wins over a passed second cost", true, false, special, 3.30},
        {"a one-ended window is ignored", true, false, oneEnded, 3.90},
        {"second cost not reached: the link's order cost", true, false, noSecond, 4.00},
        {"a supplier cost of 0 falls to the item's order cost", true, false, zero, 3.00},
        {"no link: the item's order cost", true, false, std::nullopt, 3.00},
        {"no link, warehouse costing: local cost", true, true, std::nullopt, 1.75},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(EntryCost(c.supplierSwitch, c.storeLocal, item, c.link, date, r), c.expected) << c.name;
}

TEST(ReceivingCurrency, TheDiscountOfTheWholeLineIsTakenOnce)
{
    const Rounding r = twoDecimals();
    // quantity 10, unit cost 2.50, discount 1.00 at rates 1 and 1: the cost
    // before other cost is 24.00, and so is the total in the currency
    const std::optional<CurrencyCosts> c = ConvertCosts(10, 2.50, 1.00, 1, 1, r);
    // A failed check must stop the test here, because the next line reads the value inside the
    // optional.
    ASSERT_TRUE(c);
    // 10 x 2.50 - 1.00 = 24.00. Taking the discount once per piece would give 15.00 instead.
    EXPECT_EQ(*c, (CurrencyCosts{2.50, 1.00, 24.00}));
    // a line without discount is as before
    EXPECT_EQ(*ConvertCosts(4, 2.50, 0, 2, 1, r), (CurrencyCosts{5.00, 0, 20.00}));
    // a converted cost of 0 is stored as 0.01
    EXPECT_DOUBLE_EQ(ConvertCosts(1, 0.004, 0, 1, 1, r)->localCost, 0.01);
    // the rate is first taken as a whole number, half to even
    EXPECT_FALSE(ConvertCosts(10, 2.50, 0, 1, 0.5, r));
    // 0.3 becomes 0, as 0.5 does above, and a rate of 0 gives an empty result instead of costs.
    EXPECT_FALSE(ConvertCosts(10, 2.50, 0, 1, 0.3, r));
    // 0.6 becomes 1, so the same line converts. The three rates lie on both sides of the rounding
    // point and exactly on it.
    EXPECT_TRUE(ConvertCosts(10, 2.50, 0, 1, 0.6, r));
}

TEST(ReceivingColumns, ActualCostMarkUpMarkDownAndPercentage)
{
    const Rounding r = twoDecimals();
    const ShownDigits d{-2, -2, -2};
    // The figures are set by hand and not by Recalculate, so they need not agree with the line
    // chain: the cost total stays 40 although there is a discount of 10. CalculateLine takes them
    // as they stand.
    LineFigures f;
    f.qty = 8;
    f.foc = 2;
    f.cost = 5;
    f.costDisc = 10;
    f.costTotal = 40;
    f.price = 8;
    f.total = 80;
    LineColumns c = CalculateLine(f, true, d, r);
    EXPECT_DOUBLE_EQ(*c.actualCost, 4.00);       // 40 / (8 + 2)
    EXPECT_DOUBLE_EQ(c.markUp, 100.00);          // (8 - 4) / 4
    EXPECT_DOUBLE_EQ(c.markDown, 50.00);         // (8 - 4) / 8
    EXPECT_DOUBLE_EQ(*c.percentage, 20.00);      // 10 / (40 + 10)
    // Selling total less cost total: 80 - 40.
    EXPECT_DOUBLE_EQ(c.profitable, 40.00);
    // The discount is spread over the 8 bought pieces, 10 / 8. With the 2 free ones counted it
    // would be 1.00.
    EXPECT_DOUBLE_EQ(c.itemDisc, 1.25);
    // The cost of the line less its discount: 40 - 10.
    EXPECT_DOUBLE_EQ(c.costCalc, 30.00);
    EXPECT_FALSE(CalculateLine(f, false, d, r).percentage);   // not computed without the columns

    // a total of 0: the unit cost; no price: no mark-down
    LineFigures zeroTotal{3, 0, 2.5, 0, 0, 0, 0, 0, 0};
    c = CalculateLine(zeroTotal, true, d, r);
    // 0 / 3 would make the actual cost 0, so the unit cost of 2.5 is used instead.
    EXPECT_DOUBLE_EQ(*c.actualCost, 2.5);
    // The mark-down divides by the price, and a price of 0 must give 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(c.markDown, 0);
    // Discount and total are both 0, so the divisor is 0 as well. The answer is 0 and not empty,
    // because the second argument asks for the percentage.
    EXPECT_DOUBLE_EQ(*c.percentage, 0);
    // no quantity at all but a total: empty, and both marks 0
    LineFigures noQty{0, 0, 2.5, 0, 0, 0, 12, 8, 0};
    c = CalculateLine(noQty, false, d, r);
    // A cost total of 12 over no pieces has no unit figure, so the column is left empty, which
    // differs from a cost of 0.
    EXPECT_FALSE(c.actualCost);
    // Both marks are built on the actual cost. Without one they are 0 even though the line has a
    // price of 8.
    EXPECT_DOUBLE_EQ(c.markUp, 0);
    EXPECT_DOUBLE_EQ(c.markDown, 0);
    EXPECT_DOUBLE_EQ(c.itemDisc, 0);
}

TEST(ReceivingHeader, SubTotalProfitAndPercentage)
{
    EXPECT_DOUBLE_EQ(SubTotal(100.00, 6.00, twoDecimals()), 106.00);
    const ShownDigits d{-2, -2, -2};
    HeaderFigures h;
    h.netTotal = 150;
    h.costNetTotal = 90;
    h.costTtlDisc = 10;
    // The tax and its base are kept in numbered slots and the columns show their sums: 5 + 1 = 6
    // for the tax, and 100 for the base, of which only one slot is filled.
    h.gstTaxI[0] = 5;
    h.gstTaxI[1] = 1;
    h.gstAmtI[0] = 100;
    HeaderColumns c = CalculateHeader(h, d);
    EXPECT_DOUBLE_EQ(c.gstTaxI, 6);
    EXPECT_DOUBLE_EQ(c.gstAmtI, 100);
    EXPECT_DOUBLE_EQ(c.profit, 66);           // (150 - 90) + 6
    EXPECT_DOUBLE_EQ(c.percentage, 10);       // 10 / (90 + 10)
    // Percentage 0: no sub-discount, or one equal to minus the grand total
    h.costTtlDisc = 0;
    EXPECT_DOUBLE_EQ(CalculateHeader(h, d).percentage, 0);
    // -90 + 90 makes the divisor 0, the one value of the discount that would break the division
    // for this net total.
    h.costTtlDisc = -90;
    EXPECT_DOUBLE_EQ(CalculateHeader(h, d).percentage, 0);
}

TEST(ReceivingLists, PurchaseOrderCondition)
{
    PurchaseListOptions o;
    o.store = "S01";
    o.today = QDate(2026, 5, 12);
    Condition c = PurchaseOrderCondition(o);
    EXPECT_EQ(c.sql, "S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_SETTLE <> 'Y' AND S_SETTLE <> 'C' AND S_STORE_FROM = ?");
    // The values go in the order of the question marks in the text, so a new condition has to add
    // to both at the same place.
    EXPECT_EQ(c.values, QVariantList{"S01"});
    // With this switch the settle test narrows from "neither Y nor C" to exactly N, so an order
    // marked K, for example, drops out of the list.
    o.onceOnly = true;
    // Adds the validity test at the front of the text, and so its date becomes the first value.
    o.noRecallInvalid = true;
    o.userLink = true;
    o.userCode = "U1";
    c = PurchaseOrderCondition(o);
    EXPECT_EQ(c.sql, "S_VALIDDATE > ? AND S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_SETTLE = 'N' AND S_STORE_FROM = ?"
                     " AND S_SALESPERSON = ?");
    // The test is "later than yesterday's midnight". With today at 12 May, an order valid until 12
    // May 00:00 is still listed and one valid until 11 May 00:00 is not.
    EXPECT_EQ(c.values, (QVariantList{QDateTime(QDate(2026, 5, 11), QTime(0, 0)), "S01", "U1"}));
}

TEST(ReceivingWindowRules, LineGridEditability)
{
    // The first row is an editable line, and the next three each change one thing in it:
    // selection, supplier, approval. The later rows combine folder, status and the stock posting
    // switch. That switch counts in either letter case, and a supplier made of blanks counts as
    // none.
    struct Case {
        bool selected;
        Folder folder;
        const char *supplier, *askApprove, *status, *stockPost;
        bool editable;
    } cases[] = {
        {true, Folder::Hold, "SUP1", "F", "H", "", true},
        {false, Folder::Hold, "SUP1", "F", "H", "", false},
        {true, Folder::Hold, "  ", "F", "H", "", false},          // no supplier
        {true, Folder::Hold, "SUP1", "T", "H", "", false},        // awaiting approval
        {true, Folder::Hold, "SUP1", "F", "L", "y", true},        // locked while stock is posted
        {true, Folder::Hold, "SUP1", "F", "L", "N", false},
        {true, Folder::Locked, "SUP1", "F", "L", "Y", false},     // never in the Locked folder
        {true, Folder::InBox, "SUP1", "F", "H", "Y", false},
        {true, Folder::Hold, "SUP1", "F", "P", "Y", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineGridEditable(c.selected, c.folder, c.supplier, c.askApprove, c.status, c.stockPost), c.editable)
            << int(c.folder) << c.supplier << c.askApprove << c.status << c.stockPost;
}

TEST(ReceivingWindowRules, HeaderLockAndFolderButtons)
{
    // With the first argument false all three flags are set, even though an order number is given.
    EXPECT_EQ(LockHeaderFields(false, "T", "0000000007"), (HeaderLock{true, true, true}));
    // Only the first flag is set here. The two calls below each change one argument, the "T" or
    // the order number, and either change is enough to clear it.
    EXPECT_EQ(LockHeaderFields(true, "F", NoPurchaseOrder), (HeaderLock{true, false, false}));
    EXPECT_EQ(LockHeaderFields(true, "T", NoPurchaseOrder), (HeaderLock{false, false, false}));
    EXPECT_EQ(LockHeaderFields(true, "F", "0000000007"), (HeaderLock{false, false, false}));

    // In the Locked folder the first button follows the stock posting switch, in either letter
    // case, while the third stays on. In the Hold folder an empty switch takes nothing away.
    struct Case {
        Folder folder;
        const char *stockPost;
        FolderButtons buttons;
    } cases[] = {
        {Folder::InBox, "Y", {false, false, false}},
        {Folder::Hold, "", {true, false, true}},
        {Folder::Updated, "Y", {false, false, false}},
        {Folder::Erased, "Y", {false, true, false}},
        {Folder::Locked, "y", {true, false, true}},
        {Folder::Locked, "N", {false, false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ButtonsOfFolder(c.folder, c.stockPost), c.buttons) << int(c.folder) << c.stockPost;
}

TEST(ReceivingWindowRules, PrintApprovalAndGridSize)
{
    // Without the right only statuses P and L may be printed; with it a note on hold may be too.
    // An empty text means that nothing is refused.
    EXPECT_EQ(PrintRefusal(false, "H"),
              "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");
    EXPECT_EQ(PrintRefusal(false, "P"), "");
    EXPECT_EQ(PrintRefusal(false, "L"), "");
    EXPECT_EQ(PrintRefusal(true, "H"), "");
    // The texts are compared exactly, down to the line breaks, which are written in another order
    // here than in the print message.
    EXPECT_EQ(ApprovalRefusal("P"), "Invalid Status Selected!\n\r\n\rPlease Select Hold Status");
    EXPECT_EQ(ApprovalRefusal("H"), "");
    // pressed twice, the header is as high as before
    EXPECT_EQ(NextHeaderHeight(NextHeaderHeight(200, 150), 150), 200);
    // A second starting height, so that the way back cannot come from one fixed value.
    EXPECT_EQ(NextHeaderHeight(NextHeaderHeight(320, 150), 150), 320);
}

TEST(ReceivingState, CostMemoHeadingAndFourDecimalAmounts)
{
    // an item's cost memo starts with the stock log's heading
    const QStringList lines = stocklog::CostLogHeader().split("\r\n");
    // The three parts are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Date                   User          Old        New From                ");
    EXPECT_EQ(lines[1], QString(72, '-'));
    // The heading ends with a line break, so splitting leaves an empty last part and the first log
    // entry starts on a line of its own.
    EXPECT_EQ(lines[2], "");
    // An amount is held as a whole number of ten-thousandths, and the fifth decimal is rounded:
    // 21234.5 becomes 21235.
    EXPECT_EQ(Amount4::FromValue(2.12345).units(), 21235);
    // As doubles the two sides differ in their last bits. As amounts both are 3000 units, so they
    // compare equal.
    EXPECT_EQ(Amount4::FromValue(0.1 + 0.2), Amount4::FromValue(0.3));
    EXPECT_DOUBLE_EQ(Amount4::FromValue(1.5).value(), 1.5);
}

TEST(ReceivingSettingsFile, DefaultsAndUpperCasing)
{
    testsupport::TestEnv env(false);
    // The values are in lower case on purpose, and several keys read below are left out so that
    // their defaults show.
    env.writeFile("Setup.ini", "[GENERAL]\r\nRETRIEVE_BY_RECEIVING_ONCE_ONLY=t\r\nUPDATE_LEDGER_DESC=t\r\n"
                               "REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV=yes\r\nSHOW_SELLING_PRICE=y\r\n");
    const ReceivingSettings s = ReceivingSettings::FromProgram(env.path("Setup.ini"));
    EXPECT_EQ(s.value("PURCHASE_POSTING_WITHOUT_COMMIT_IN"), "T");   // missing: "T"
    EXPECT_EQ(s.value("RETRIEVE_BY_RECEIVING_ONCE_ONLY"), "T");      // upper-cased
    EXPECT_EQ(s.value("UPDATE_LEDGER_DESC"), "t");                   // as read
    // Not in the file either, like the tax form name below: each key has a default of its own.
    EXPECT_EQ(s.value("NON_GST_TAXCODE_RECV"), "NR");
    EXPECT_EQ(s.value("FORM_TAX_COST_I"), "VAT/GST+COST");
    // Only "T" or "F" is kept for this switch, and "yes" does not count as on.
    EXPECT_EQ(s.value("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV"), "F");   // held as "T" or "F"
    EXPECT_FALSE(s.supplierCostSwitch());
    // This one takes "y" as on, so the accepted spellings differ from switch to switch.
    EXPECT_TRUE(s.showSellingPrice());
}

// The note's window asks the print refusal with the right first: the same
// rule as every other kind's.
TEST(ReceivingPrintRefusal, TheRightFirstGivesTheSharedRule)
{
    // The two functions take the same arguments in opposite order. Running each status with and
    // without the right would show a mix-up between them.
    for (const char *status : {"H", "P", "L", "T"})
        for (const bool right : {false, true})
            EXPECT_EQ(receiving::PrintRefusal(right, status), documents::PrintRefusal(status, right))
                << status << right;
}
