// Discount by percent: the percentage parsed as a number, each mode's
// write, and the dialog applying one percentage per opening.
#include "DocumentFixture.h"

#include "documents/DiscountPerc.h"
#include "documents/dlg_DiscountPerc.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace documents;

// A result without a value means the text is refused, which keeps it apart from a real 0. Blanks
// around the number and a missing digit on one side of the point are accepted; a lone point, a
// second point, a comma or trailing text is not.
TEST(DiscountPercent, PercentagesAreNumbersOnly)
{
    struct Case {
        QString text;
        std::optional<double> p;
    } cases[] = {{"10", 10.0}, {"12.5", 12.5}, {" 7 ", 7.0}, {".5", 0.5}, {"3.", 3.0},
                 {"1.2.3", std::nullopt}, {"..", std::nullopt}, {".", std::nullopt}, {"1,5", std::nullopt},
                 {"5; DROP TABLE STK_SLEDGER", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(ParsePercent(c.text), c.p) << c.text.toStdString();
    EXPECT_EQ(InvalidPercentText("1.2.3"), "Invalid Percentage !\r\n1.2.3 is not a number.");
}

class DiscountTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The tests here open their own modules by letter through open(), so the fixture's module
        // is closed first.
        dm.reset();
        for (const char *letter : {"Q", "R", "E", "P", "N"}) {
            DocumentKind kind = testkind::Kind();
            // The kinds differ only in their letter, and the plain DocumentHooks add no behaviour
            // of the test kind's own, so a difference in the results comes from the letter.
            kind.letter = letter;
            RegisterKind(kind, std::make_shared<DocumentHooks>());
        }
        // The pictures and the rounding switch are globals that the tests overwrite. Index 0 is
        // the amount picture and index 1 the cost picture, the order TearDown restores them in.
        saved = {AMT_PICTURE, COS_PICTURE};
        savedRounding = GENERAL_ROUNDING_CALCULATION;
    }
    void TearDown() override
    {
        // The modules go before the kinds they were opened on are unregistered.
        docs.clear();
        for (const char *letter : {"Q", "R", "E", "N"})
            UnregisterKind(letter);
        AMT_PICTURE = saved[0];
        COS_PICTURE = saved[1];
        GENERAL_ROUNDING_CALCULATION = savedRounding;
        // The digits are worked out from the pictures, so this has to follow each change of them,
        // here and in the tests.
        DerivePictureDigits();
        DocumentTest::TearDown();
    }
    TdmStkMain &open(const QString &letter, const std::vector<LineInput> &lines)
    {
        // Held by pointer, so a reference returned earlier stays valid when the vector grows with
        // the next open().
        docs.push_back(std::make_unique<TdmStkMain>(letter, sys(), app(), stk()));
        TdmStkMain &doc = *docs.back();
        // ApplyDiscountPercent is given no document id, and value() and header() read by CurrentId
        // as well, so it must be set before any of them is used.
        doc.CurrentId = doc.NewDocument();
        if (!lines.empty()) {
            EXPECT_TRUE(doc.AddLines(doc.CurrentId, "H", lines));
        }
        return doc;
    }
    static LineInput line(double qty, double cost, double price = 0,
                          std::vector<std::pair<QString, QVariant>> values = {})
    {
        LineInput l = testkind::Line("P1", qty, cost);
        l.price = price;
        // Further columns by name, for those that LineInput has no field for here, such as the tax
        // rate or the currency.
        l.values = std::move(values);
        return l;
    }
    QVariant value(TdmStkMain &doc, int seqNo, const QString &column)
    {
        // A column name cannot be bound as a parameter, so it is joined into the text. Pass only
        // fixed column names; the id and the line number are bound.
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                          {doc.CurrentId, seqNo});
    }
    QVariant header(TdmStkMain &doc, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {doc.CurrentId});
    }

    std::vector<std::unique_ptr<TdmStkMain>> docs;
    QStringList saved;
    bool savedRounding = false;
};

TEST_F(DiscountTest, ItemAndSubTotalDiscountsOfOneDocument)
{
    AMT_PICTURE = "0.00";
    COS_PICTURE = "0.0000";
    DerivePictureDigits();
    GENERAL_ROUNDING_CALCULATION = true;

    // 10 % on 3 x 19.99: 5.997 to the amount digits
    TdmStkMain &q = open("Q", {line(3, 0, 19.99)});
    EXPECT_EQ(ApplyDiscountPercent(q, "Q-I", 10, 1, false), "");
    EXPECT_DOUBLE_EQ(value(q, 1, "S_DISCOUNT").toDouble(), 6.0);
    // The total is taken from the rounded discount: 59.97 - 6.00 = 53.97. The header must then
    // follow the line.
    EXPECT_NEAR(value(q, 1, "S_TOTAL").toDouble(), 53.97, 1e-9);
    EXPECT_NEAR(header(q, "S_TOTAL").toDouble(), 53.97, 1e-9);

    // 12.5 % of a receiving's 1000 cost total
    TdmStkMain &r = open("R", {line(100, 10)});
    // A sub total discount belongs to no line, so the line number passed is 0 and the result is
    // looked up in the header.
    EXPECT_EQ(ApplyDiscountPercent(r, "R-S", 12.5, 0, false), "");
    EXPECT_DOUBLE_EQ(header(r, "S_COSTTTLDISC").toDouble(), 125);

    // "Discount Apply to ALL" on a return: every line, 2 places whatever the cost digits
    TdmStkMain &e = open("E", {line(3, 1.2345, 0, {{"S_GST_PCN_I", 10.0}}), line(1, 2.5)});
    EXPECT_EQ(ApplyDiscountPercent(e, "E-I", 10, 1, true), "");
    EXPECT_DOUBLE_EQ(value(e, 1, "S_COSTDISC").toDouble(), 0.37);   // 0.37035
    EXPECT_DOUBLE_EQ(value(e, 2, "S_COSTDISC").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(value(e, 1, "S_COSTTOTAL").toDouble(), 3.33);  // 3.7035 - 0.37
    EXPECT_DOUBLE_EQ(value(e, 1, "S_GST_TAX_I").toDouble(), 0.33);
    EXPECT_NEAR(header(e, "S_COSTTOTAL").toDouble(), 3.33 + 2.25, 1e-9);
    // box clear: the current line only, to the cost digits
    EXPECT_EQ(ApplyDiscountPercent(e, "E-I", 50, 2, false), "");
    EXPECT_DOUBLE_EQ(value(e, 2, "S_COSTDISC").toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(value(e, 1, "S_COSTDISC").toDouble(), 0.37);
}

TEST_F(DiscountTest, PurchaseOrderLinesInForeignCurrencyAndPostedOrders)
{
    // One foreign unit is worth four local ones. S_LOCALCOST holds the foreign cost in spite of
    // its name: 10 x 4 is the 40 passed as the line's cost.
    const std::vector<std::pair<QString, QVariant>> usd{
        {"S_CURRENCY", "USD"}, {"S_FOREIGN", 1.0}, {"S_LOCAL", 4.0}, {"S_LOCALCOST", 10.0}};
    TdmStkMain &p = open("P", {line(3, 40, 0, usd), line(2, 5)});
    EXPECT_EQ(ApplyDiscountPercent(p, "P-I", 10, 1, false), "");
    // 10 % of 3 x 10 is 3 in the foreign currency, which leaves 27. Times 4 this is a discount of
    // 12 on the 120 of the line, which leaves 108.
    EXPECT_DOUBLE_EQ(value(p, 1, "S_LOCALCOSTDISC").toDouble(), 3);
    EXPECT_DOUBLE_EQ(value(p, 1, "S_LOCALCOSTTOTAL").toDouble(), 27);
    EXPECT_DOUBLE_EQ(value(p, 1, "S_COSTDISC").toDouble(), 12);   // converted back at the line's 1:4
    EXPECT_DOUBLE_EQ(value(p, 1, "S_COSTTOTAL").toDouble(), 108);
    EXPECT_DOUBLE_EQ(value(p, 1, "S_RECVUNIT").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(value(p, 2, "S_COSTDISC").toDouble(), 0);    // the box was clear

    // a posted order takes the item discount on every line, box clear or not
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {p.CurrentId});
    EXPECT_EQ(ApplyDiscountPercent(p, "P-I", 20, 1, false), "");
    EXPECT_DOUBLE_EQ(value(p, 1, "S_COSTDISC").toDouble(), 24);
    EXPECT_DOUBLE_EQ(value(p, 2, "S_COSTDISC").toDouble(), 2);
    EXPECT_DOUBLE_EQ(value(p, 2, "S_COSTTOTAL").toDouble(), 8);

    // a line in a currency whose foreign rate is 0 never divides: refused, nothing written
    TdmStkMain &z = open("P", {line(3, 40, 0, {{"S_CURRENCY", "ZZZ"}, {"S_FOREIGN", 0.0}, {"S_LOCAL", 4.0},
                                               {"S_LOCALCOST", 10.0}})});
    // The refusal must not depend on the box. The discount column was never filled, so null, and
    // not just 0, shows that nothing was written.
    for (bool all : {false, true}) {
        EXPECT_EQ(ApplyDiscountPercent(z, "P-I", 10, 1, all), "Invalid Exchange Rate !\r\nThe line's foreign rate is 0.");
        EXPECT_TRUE(value(z, 1, "S_LOCALCOSTDISC").isNull());
    }
}

TEST_F(DiscountTest, DialogAppliesOnePercentagePerOpening)
{
    TdmStkMain &r = open("R", {line(2, 10), line(1, 10)});
    r.SelectFolder(Folder::Hold);
    r.tblSLedger().last();
    struct Case {
        QString letter;
        bool subTotal, depreciate;
        QString caption;
        bool box;
    } cases[] = {{"Q", true, false, "Sub Total Discount By %", false}, {"Q", false, false, "Item Discount By %", false},
                 {"R", false, false, "Item Discount By %", true},      {"E", true, true, "Sub Total Depreciate By %", false},
                 {"E", false, true, "Item Depreciate By %", true}};
    for (const Case &c : cases) {
        TdlgDiscountPerc d;
        d.Prepare(c.letter, c.subTotal, c.depreciate);
        EXPECT_EQ(d.windowTitle(), c.caption);
        // The mode is the kind's letter with "-S" for the sub total or "-I" for the item, the form
        // ApplyDiscountPercent takes. Depreciation changes the caption only, not the mode.
        EXPECT_EQ(d.DiscountMode, c.letter + (c.subTotal ? "-S" : "-I"));
        // The dialog is never shown here, so isVisible() would be false for each case.
        // isVisibleTo() tells whether the box would appear along with the dialog.
        EXPECT_EQ(d.CheckBox1->isVisibleTo(&d), c.box) << c.caption.toStdString();
    }

    TdlgDiscountPerc d;
    d.Prepare("R", false);
    EXPECT_EQ(d.CurrentSeqNo, 2);
    d.BitBtn1Click();   // empty: nothing happens, OK stays
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    d.CurrencyEdit1->setText("1.2.3");
    d.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "Invalid Percentage !\r\n1.2.3 is not a number.");
    // A refused percentage leaves OK enabled, so the user can correct the text and try again in
    // the same opening.
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    EXPECT_DOUBLE_EQ(value(r, 2, "S_COSTDISC").toDouble(), 0);
    d.CurrencyEdit1->setText("10");
    d.BitBtn1Click();
    EXPECT_DOUBLE_EQ(value(r, 2, "S_COSTDISC").toDouble(), 1);
    EXPECT_FALSE(d.BitBtn1->isEnabled());
    EXPECT_DOUBLE_EQ(value(r, 1, "S_COSTDISC").toDouble(), 0);
}

TEST_F(DiscountTest, APercentageBeyondAHundredOrTheRateDecimalsIsRefusedAndNothingWritten)
{
    // a discount of more than the whole line makes its total negative
    TdmStkMain &r = open("R", {line(2, 10), line(1, 10)});
    r.SelectFolder(Folder::Hold);
    r.tblSLedger().last();
    // The first three values lie above 100, the third by a thousandth only; the last is in range
    // but has too many decimals.
    for (const QString &typed : {QString("150"), QString("99999999999999"), QString("100.001"), QString("1.23456")}) {
        EXPECT_EQ(ParsePercent(typed), std::nullopt) << typed.toStdString();
        TdlgDiscountPerc d;
        d.Prepare("R", false);
        d.CurrencyEdit1->setText(typed);
        // The messages are cleared for each value, so the check below cannot pass on the message
        // of the value before.
        env.dialogs().clear();
        d.BitBtn1Click();
        EXPECT_FALSE(env.dialogs().texts().isEmpty()) << typed.toStdString() << " refused with a message";
        EXPECT_DOUBLE_EQ(value(r, 2, "S_COSTDISC").toDouble(), 0) << typed.toStdString();
        EXPECT_DOUBLE_EQ(value(r, 1, "S_COSTDISC").toDouble(), 0) << typed.toStdString();
    }
    // The upper limit itself is allowed: a discount of 100 % brings a line to 0 but not below it.
    EXPECT_EQ(ParsePercent("100"), 100.0);
}

TEST_F(DiscountTest, SupplierReturnNoteWorksOnItsOwnTables)
{
    AMT_PICTURE = "0.00";
    COS_PICTURE = "0.0000";
    DerivePictureDigits();
    GENERAL_ROUNDING_CALCULATION = true;
    docs.push_back(std::make_unique<TdmStkMain>("N", sys(), app(), stk()));
    TdmStkMain &n = *docs.back();
    // The id is set by hand and the rows are inserted with SQL, in place of open(), because this
    // kind's header and lines live in AP_SRF and AP_SRF_DETAIL.
    n.CurrentId = "S01-N-0000000001-S01";
    db::exec(stk(), "INSERT INTO AP_SRF (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS)"
                    " VALUES (?, 'S01', 'N', '0000000001', 'S01', 'H')",
             {n.CurrentId});
    for (int seq : {1, 2})
        db::exec(stk(),
                 "INSERT INTO AP_SRF_DETAIL (S_ID, S_PLUCODE, S_LINKCODE, S_SEQNO, S_QTY, S_COST, S_COSTTOTAL, S_GST_PCN_I)"
                 " VALUES (?, 'P1', '1', ?, 3, 1.2345, 3.7035, 0)",
                 {n.CurrentId, seq});
    auto detail = [&](int seq, const QString &column) {
        return db::scalar(stk(), "SELECT " + column + " FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_SEQNO = ?",
                          {n.CurrentId, seq})
            .toDouble();
    };
    // the current line only, to the amount digits
    EXPECT_EQ(ApplyDiscountPercent(n, "N-I", 10, 1, false), "");
    // 10 % of 3.7035 is 0.37035, cut to the two places of the amount picture. To the four places
    // of the cost picture it would be 0.3704.
    EXPECT_DOUBLE_EQ(detail(1, "S_COSTDISC"), 0.37);
    EXPECT_DOUBLE_EQ(detail(2, "S_COSTDISC"), 0);
    // every line
    EXPECT_EQ(ApplyDiscountPercent(n, "N-I", 20, 1, true), "");
    EXPECT_DOUBLE_EQ(detail(2, "S_COSTDISC"), 0.74);
    EXPECT_DOUBLE_EQ(detail(2, "S_COSTTOTAL"), 2.96);
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT S_COSTTOTAL FROM AP_SRF WHERE S_ID = ?", {n.CurrentId}).toDouble(), 5.92);
    // The sub total discount starts from the total left after the item discounts: 12.5 % of 5.92
    // is 0.74.
    EXPECT_EQ(ApplyDiscountPercent(n, "N-S", 12.5, 0, false), "");
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT S_COSTTTLDISC FROM AP_SRF WHERE S_ID = ?", {n.CurrentId}).toDouble(), 0.74);
    // the ledger's tables are untouched
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {n.CurrentId}));
}
