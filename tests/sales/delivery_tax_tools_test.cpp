// The delivery's tax and currency tools on real databases: the refusal
// rules, "VAT/GST -> Adjust" (also in packing, refused whole), "Unit Price
// to Excl.TAX", "VAT/GST Total", "SR to RS" (with Firebird's ROUND, and not
// on a posted delivery), the "=" recalculation, the currency "=" and the
// input tax code; each command's lines and the header's totals together.
#include "tests/support/HeldWrites.h"
#include "DeliveryFixture.h"

#include "sales/DeliveryTaxTools.h"
#include "sales/SalesDocTools.h"

#include "documents/uni_StockW.h"

using namespace sales;

class DeliveryTaxTest : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        addTax("S6", "O", "S", 6);
        addTax("ES", "O", "E", 0);
        setBalance("P1-00", 100);
        setBalance("P2-00", 100);
    }
    // A held delivery of C1 with a tax number, taxes shown, one line a row:
    // item, quantity, price, discount, output code and rate.
    struct Line {
        QString plucode;
        double qty, price, discount;
        QString code;
        double rate;
    };
    QString taxed(const std::vector<Line> &lines, const QString &inclusive = "F", SalesSettings settings = {})
    {
        settings.showGst = true;
        TdmSalesDocument &d = module("D", settings);
        const QString id = document(d);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-1', S_INCL_GST = ? WHERE S_ID = ?", {inclusive, id});
        for (const Line &l : lines) {
            const int seq = d.AddItem(id, "H", l.plucode);
            EXPECT_GT(seq, 0) << shown();
            const double total = l.qty * l.price - l.discount;
            db::exec(stk(),
                     "UPDATE STK_SLEDGER SET S_QTY = ?, S_PRICE = ?, S_DISCOUNT = ?, S_TOTAL = ?, S_GST_CODE_O = ?,"
                     " S_GST_TYPE_O = ?, S_GST_PCN_O = ?, S_GST_AMT_O = ?, S_GST_TAX_O = ?, S_GST_PRICE = ?"
                     " WHERE S_ID = ? AND S_SEQNO = ?",
                     {l.qty, l.price, l.discount, total, l.code,
                      l.code == "ES" ? "E" : l.code.isEmpty() ? "" : "S", l.rate, total, total * l.rate / 100,
                      total + total * l.rate / 100, id, seq});
        }
        HeldTotals(d, id);
        d.RefreshDatasets();
        return id;
    }
    TdmSalesDocument &dm() { return *modules.back(); }
    double num(const QString &id, int seq, const QString &column) { return line(id, seq, column).toDouble(); }
    QString str(const QString &id, int seq, const QString &column) { return line(id, seq, column).toString().trimmed(); }
};

TEST_F(DeliveryTaxTest, RefusalRules)
{
    TaxToolHeader h;
    h.found = true;
    h.refNo = "0000000001";
    h.status = "H";
    struct Case {
        QString refNo, customer, item, settle, expected;
    };
    for (const Case &c : std::vector<Case>{{"0000000001", "C1", "P1", "N", ""},
                                           {"", "C1", "P1", "N", "Not Found !\r\nReference No. not exist."},
                                           {"0000000001", " ", "P1", "N",
                                            "Customer Code Empty !\r\nPlease key in the customer code."},
                                           {"0000000001", "C1", "", "N", "Item Not Found !"},
                                           {"0000000001", "C1", "P1", "R", "Access Denied !"},
                                           {"0000000001", "C1", "P1", "L", "Access Denied !"}}) {
        h.refNo = c.refNo;
        h.settle = c.settle;
        EXPECT_EQ(SavedHeaderRefusal(h, c.customer, c.item), c.expected) << c.settle.toStdString();
    }
    EXPECT_EQ(HoldFolderRefusal("", "P1", false, false), "Not Found !\r\nReference No. not exist.");
    EXPECT_EQ(HoldFolderRefusal("1", "", false, false), "Item Not Found !");
    EXPECT_EQ(HoldFolderRefusal("1", "P1", true, false), "Ledger Not Save Yet !");
    EXPECT_EQ(HoldFolderRefusal("1", "P1", false, true), "Access Denied !\n\rStock record not save yet.");
    EXPECT_EQ(HoldFolderRefusal("1", "P1", false, false), "");
    // the lines of a posted delivery, or one in packing, are not rewritten
    EXPECT_TRUE(DeliveryLinesEditable("H", "N", ""));
    EXPECT_TRUE(DeliveryLinesEditable("L", "N", "y"));
    EXPECT_FALSE(DeliveryLinesEditable("L", "N", "N"));
    EXPECT_FALSE(DeliveryLinesEditable("P", "N", "Y"));
    EXPECT_FALSE(DeliveryLinesEditable("H", "R", "Y"));
    EXPECT_FALSE(DeliveryLinesEditable("H", "L", "Y"));
    // the chooser's answer
    EXPECT_FALSE(GstAdjustChoice::Parse("").has_value());
    EXPECT_FALSE(GstAdjustChoice::Parse("T,abc,SR,S6").has_value());
    const auto c = GstAdjustChoice::Parse("F,1.00,SR,S6");
    ASSERT_TRUE(c.has_value());
    EXPECT_FALSE(c->divide);
    EXPECT_EQ(c->to, "S6");
    // a rate with decimals: halves to the even neighbour
    EXPECT_EQ(AdjustRate(6.5), 6);
    EXPECT_EQ(AdjustRate(7.5), 8);
    EXPECT_EQ(AdjustRate(6.4), 6);
}

// From SR to 6 % with 1.06 and "Incl VAT/GST" ticked: 10.60 becomes 10.00,
// the total 10.00 x quantity less the discount, the tax the total less the
// total / 1.06; a line of another code stays; the header follows once.
TEST_F(DeliveryTaxTest, AdjustMovesOneCodeToAnother)
{
    const QString id = taxed({{"P1", 3, 10.60, 1.00, "SR", 6}, {"P2", 1, 20.00, 0, "ES", 0}}, "T");
    const auto choice = GstAdjustChoice::Parse("T,1.06,SR,S6");
    ASSERT_TRUE(choice.has_value());
    ASSERT_TRUE(AdjustGst(dm(), id, "H", *choice, true)) << shown();
    EXPECT_DOUBLE_EQ(num(id, 1, "S_PRICE"), 10.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_TOTAL"), 29.00);
    EXPECT_EQ(str(id, 1, "S_GST_CODE_O"), "S6");
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_PCN_O"), 6);
    EXPECT_EQ(str(id, 1, "S_GST_TYPE_O"), "S");
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_TAX_O"), 1.64);   // 29.00 - 29.00 / 1.06
    EXPECT_DOUBLE_EQ(num(id, 2, "S_PRICE"), 20.00);
    EXPECT_EQ(str(id, 2, "S_GST_CODE_O"), "ES");
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 49.00);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), 1.64);

    // 1.10 divides the price and the price the total is made of
    const QString other = taxed({{"P1", 2, 11.00, 0, "SR", 6}});
    ASSERT_TRUE(AdjustGst(dm(), other, "H", *GstAdjustChoice::Parse("T,1.10,SR,S6"), false)) << shown();
    EXPECT_DOUBLE_EQ(num(other, 1, "S_PRICE"), 10.00);
    EXPECT_DOUBLE_EQ(num(other, 1, "S_TOTAL"), 20.00);
    EXPECT_DOUBLE_EQ(num(other, 1, "S_GST_TAX_O"), 1.20);   // exclusive: 20.00 x 6 %
    // without dividing, only the code moves
    const QString kept = taxed({{"P1", 2, 11.00, 0, "SR", 6}});
    ASSERT_TRUE(AdjustGst(dm(), kept, "H", *GstAdjustChoice::Parse("F,1.06,SR,ES"), false));
    EXPECT_DOUBLE_EQ(num(kept, 1, "S_PRICE"), 11.00);
    EXPECT_EQ(str(kept, 1, "S_GST_CODE_O"), "ES");
    EXPECT_DOUBLE_EQ(num(kept, 1, "S_GST_TAX_O"), 0);
}

// A delivery being packed takes no line edit: the whole adjust is refused,
// prices included, with "Access Denied !"; so are the other commands. A
// delivery posted by another user meanwhile refuses with its own text.
TEST_F(DeliveryTaxTest, CommandsRefusedWholeInPackingOrWhenPostedMeanwhile)
{
    const QString id = taxed({{"P1", 3, 10.60, 0, "SR", 6}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R', S_LOCAL = 4.2, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    const auto before = db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id});
    const auto choice = GstAdjustChoice::Parse("T,1.06,SR,S6");
    struct Command {
        const char *name;
        std::function<bool()> run;
    };
    const std::vector<Command> commands{
        {"adjust", [&] { return AdjustGst(dm(), id, "H", *choice, true); }},
        {"recalculate", [&] { return RecalculateDeliveryTaxes(dm(), id, "H"); }},
        {"unit price", [&] { return UnitPriceToExclTax(dm(), id, "H", 1.06); }},
        {"total", [&] { return CorrectGstTotal(dm(), id, "H", 1, 50); }},
        {"currency", [&] { return RecalculateCurrency(dm(), id, "H"); }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        env.dialogs().clear();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(texts(), QStringList{"Access Denied !"});
        EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id}), before);
    }
    env.dialogs().clear();
    EXPECT_FALSE(SrToRs(dm(), id, "H", "Y"));   // nothing happens in packing
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id}), before);

    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'N', S_STATUS = 'P' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    EXPECT_FALSE(AdjustGst(dm(), id, "H", *choice, true));
    EXPECT_EQ(texts(), QStringList{documents::DocumentChangedText});
    EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id}), before);
}

// "Unit Price to Excl.TAX" divides the prices of the lines without a tax
// percentage by 1 + TAX1's rate; without an active TAX1 by 1.
TEST_F(DeliveryTaxTest, UnitPriceToExclusive)
{
    EXPECT_DOUBLE_EQ(TaxOneFactor(app()), 1.0);
    const QString id = taxed({{"P1", 2, 10.70, 0, "", 0}, {"P2", 1, 21.20, 0, "SR", 6}});
    ASSERT_TRUE(UnitPriceToExclTax(dm(), id, "H", TaxOneFactor(app())));
    EXPECT_DOUBLE_EQ(num(id, 1, "S_PRICE"), 10.70);
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('TAX1', '1', 'T1', 'O', 'S', 7, 'T')");
    EXPECT_DOUBLE_EQ(TaxOneFactor(app()), 1.07);
    ASSERT_TRUE(UnitPriceToExclTax(dm(), id, "H", TaxOneFactor(app())));
    EXPECT_DOUBLE_EQ(num(id, 1, "S_PRICE"), 10.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_TOTAL"), 20.00);
    EXPECT_DOUBLE_EQ(num(id, 2, "S_PRICE"), 21.20);   // a line with a tax percentage stays
    // the header's exclusive total carries the taxed line's tax
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 20.00 + 21.20 + 1.27);
}

// "VAT/GST Total" moves the difference into the tax, not into the price:
// 106.00 corrected to 107.00 gives 1.00 more tax.
TEST_F(DeliveryTaxTest, GstTotalCorrectionMovesTheTax)
{
    const QString id = taxed({{"P1", 1, 100.00, 0, "SR", 6}});
    ASSERT_DOUBLE_EQ(num(id, 1, "S_GST_PRICE"), 106.00);
    ASSERT_TRUE(CorrectGstTotal(dm(), id, "H", 1, 107.00));
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_PRICE"), 107.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_TAX_O"), 7.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_PRICE"), 100.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_TOTAL"), 100.00);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), 7.00);
    EXPECT_FALSE(CorrectGstTotal(dm(), id, "H", 9, 1.00));   // no such line
}

// "SR to RS": 10.60 becomes 10.00 by Firebird's ROUND, the total and the
// taxable amount that price times the quantity, the code ES without tax;
// a price whose quotient ends in a half; nothing on a posted delivery.
TEST_F(DeliveryTaxTest, SrToRsOnHeldOnly)
{
    const QString id = taxed({{"P1", 2, 10.60, 0, "SR", 6}, {"P2", 1, 1.0653, 0, "SR", 6}, {"P1", 1, 5, 0, "ES", 0}});
    ASSERT_TRUE(SrToRs(dm(), id, "H", "Y")) << shown();
    EXPECT_DOUBLE_EQ(num(id, 1, "S_PRICE"), 10.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_TOTAL"), 20.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_AMT_O"), 20.00);
    EXPECT_EQ(str(id, 1, "S_GST_CODE_O"), "ES");
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_PCN_O"), 0);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_TAX_O"), 0);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_PRICE"), 20.00);
    // 1.0653 / 1.06 is 1.005: Firebird's ROUND takes the half up
    EXPECT_DOUBLE_EQ(num(id, 2, "S_PRICE"), 1.01);
    EXPECT_DOUBLE_EQ(num(id, 3, "S_PRICE"), 5.00);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 26.01);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), 0);

    const QString posted = taxed({{"P1", 2, 10.60, 0, "SR", 6}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    const auto before = db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {posted});
    const double total = header(posted, "S_TOTAL").toDouble();
    EXPECT_FALSE(SrToRs(dm(), posted, "P", "Y"));
    EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {posted}), before);
    EXPECT_DOUBLE_EQ(header(posted, "S_TOTAL").toDouble(), total);
}

// "=": every line's tax again from "Incl VAT/GST", the header's sums with it.
TEST_F(DeliveryTaxTest, RecalculationFollowsInclusive)
{
    const QString id = taxed({{"P1", 1, 10.60, 0, "SR", 6}, {"P2", 2, 10.00, 0, "SR", 6}});
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), 1.84);   // 0.636 + 1.20, rounded
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INCL_GST = 'T' WHERE S_ID = ?", {id});
    ASSERT_TRUE(RecalculateDeliveryTaxes(dm(), id, "H")) << shown();
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_AMT_O"), 10.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_TAX_O"), 0.60);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_GST_PRICE"), 10.60);
    EXPECT_DOUBLE_EQ(num(id, 2, "S_GST_TAX_O"), 1.13);   // 20.00 - 20.00 / 1.06
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), 1.73);
}

// The currency "=": the header's rates into every line with the local
// cost, discount and total, and the header's currency total; a header
// without a local rate changes nothing.
TEST_F(DeliveryTaxTest, CurrencyRecalculation)
{
    const QString id = taxed({{"P1", 2, 42.00, 4.20, "", 0}});
    const auto before = db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id});
    EXPECT_FALSE(RecalculateCurrency(dm(), id, "H"));
    EXPECT_EQ(db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ?", {id}), before);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4.2, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    ASSERT_TRUE(RecalculateCurrency(dm(), id, "H")) << shown();
    EXPECT_EQ(str(id, 1, "S_CURRENCY"), "USD");
    EXPECT_DOUBLE_EQ(num(id, 1, "S_LOCAL"), 4.2);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_LOCALCOST"), 10.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_LOCALCOSTDISC"), 1.00);
    EXPECT_DOUBLE_EQ(num(id, 1, "S_LOCALCOSTTOTAL"), 18.00);
    EXPECT_DOUBLE_EQ(header(id, "S_LOCALCOSTTOTAL").toDouble(), 18.00);
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('EUR', 'Euro', 1, 4.9)");
    const auto rates = CurrencyRates(app(), "EUR");
    ASSERT_TRUE(rates.has_value());
    EXPECT_DOUBLE_EQ(rates->first, 4.9);
    EXPECT_FALSE(CurrencyRates(app(), "XXX").has_value());
}

// The input tax code chosen for a line: its transaction and group, emptied
// for a code that is no active input code.
TEST_F(DeliveryTaxTest, InputTaxCode)
{
    const QString id = taxed({{"P1", 1, 10, 0, "SR", 6}});
    ASSERT_TRUE(ChooseInputTaxCode(dm(), id, 1, "TX"));
    EXPECT_EQ(str(id, 1, "S_GST_TRANS_I"), "I");
    EXPECT_EQ(str(id, 1, "S_GST_TYPE_I"), "S");
    ASSERT_TRUE(ChooseInputTaxCode(dm(), id, 1, "SR"));
    EXPECT_EQ(str(id, 1, "S_GST_TRANS_I"), "");
    EXPECT_EQ(str(id, 1, "S_GST_TYPE_I"), "");
}
