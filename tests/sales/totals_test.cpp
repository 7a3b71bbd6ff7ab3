// Line tax, header totals from one aggregate statement, and the calculated
// fields of headers and lines.
#include "tests/support/HeldWrites.h"
#include "SalesFixture.h"

#include <QProcess>
#include <map>

using namespace sales;

// A price of 100 at 6 percent, taken both ways. Exclusive adds the tax: 100 + 6 = 106. Inclusive
// finds it within the price: 100 / 1.06 = 94.34, which leaves 5.66 as tax and 100 as the price.
// With a single line of quantity 1, the header has to repeat the line's figures.
TEST_F(SalesTest, QuotationLineTaxExclusiveAndInclusive)
{
    struct Case {
        QString incl;
        double amtO, taxO, gstPrice, headerTotal;
    };
    addPrice("P9", "P1", 100);
    addItem("P9", "NM", 1);
    SalesSettings settings;
    settings.showGst = true;
    for (const Case &c : std::vector<Case>{{"F", 100, 6, 106, 106}, {"T", 94.34, 5.66, 100, 100}}) {
        SCOPED_TRACE(c.incl.toStdString());
        settings.inclTaxDefault = c.incl;
        // The module is made anew in each pass, after the tax default was changed in the settings.
        TdmSalesDocument &q = module("Q", settings);
        const QString id = document(q);
        ASSERT_EQ(q.AddItem(id, "H", "P9"), 1);
        EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString(), "SR");
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_O").toDouble(), 6);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_AMT_O").toDouble(), c.amtO);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), c.taxO);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PRICE").toDouble(), c.gstPrice);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), c.headerTotal);
        EXPECT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), c.headerTotal);
        EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_S_O").toDouble(), c.amtO);
        EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), c.taxO);
    }
}

// The same item is added to two deliveries that differ in the header's tax number. Without the
// number the line gets no code and no tax, although the settings show GST.
TEST_F(SalesTest, DeliveryLineTaxNeedsTheTaxNumber)
{
    SalesSettings settings;
    settings.showGst = true;
    TdmSalesDocument &d = module("D", settings);
    const QString without = document(d);
    ASSERT_EQ(d.AddItem(without, "H", "P1"), 1);
    EXPECT_DOUBLE_EQ(line(without, 1, "S_GST_PCN_O").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(without, 1, "S_GST_TAX_O").toDouble(), 0);
    EXPECT_EQ(line(without, 1, "S_GST_CODE_O").toString(), "");
    // with a tax number: output and input tax, amounts in amount digits
    const QString with = document(d);
    // The number is written before the item is added, because the line's tax is worked out when it
    // is added.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-1' WHERE S_ID = ?", {with});
    ASSERT_EQ(d.AddItem(with, "H", "P1"), 1);
    // Output tax is 6 percent of the price of 10, which is 0.6. Input tax is 6 percent of 2.5,
    // which is 0.15.
    EXPECT_DOUBLE_EQ(line(with, 1, "S_GST_TAX_O").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(line(with, 1, "S_GST_PRICE").toDouble(), 10.6);
    EXPECT_DOUBLE_EQ(line(with, 1, "S_GST_AMT_I").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(with, 1, "S_GST_TAX_I").toDouble(), 0.15);
    EXPECT_DOUBLE_EQ(header(with, "S_GST_TAX_S_I").toDouble(), 0.15);
}

// The header's own tax rate, apart from the tax of the lines: 10 percent of 20 is 2.
TEST_F(SalesTest, DeliveryHeaderTaxFigures)
{
    SalesSettings settings;
    settings.taxRate = 10;
    TdmSalesDocument &d = module("D", settings);
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "P2"), 1);
    EXPECT_DOUBLE_EQ(header(id, "S_TAXABLE").toDouble(), 20);
    EXPECT_DOUBLE_EQ(header(id, "S_TAXAMT").toDouble(), 2);
    // A changed rate must work through to the amounts at once: 5 percent of 20 is 1, and the net
    // total becomes 20 + 1 = 21.
    d.ChangeHeaderFigure(id, "S_TAXRATE", 5);
    EXPECT_DOUBLE_EQ(header(id, "S_TAXAMT").toDouble(), 1);
    EXPECT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), 21);
    d.ChangeHeaderFigure(id, "S_TOTALDISC", 3);
    EXPECT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), 17);
}

// A sum over no rows is NULL in SQL, so the header needs real zeros written once its last line is
// gone.
TEST_F(SalesTest, LastLineDeletedLeavesZeroTotals)
{
    SalesSettings settings;
    settings.showGst = true;
    TdmSalesDocument &s = module("S", settings);
    const QString id = document(s);
    ASSERT_EQ(s.AddItem(id, "H", "P1"), 1);
    ASSERT_TRUE(s.DeleteLine(id, "H", 1));
    for (const char *column : {"S_TOTAL", "S_NETTOTAL", "S_QTY", "S_COSTTOTAL", "S_DISCOUNT", "S_GST_AMT_S_O",
                               "S_GST_TAX_S_O"}) {
        // Checked apart from the value, because a null QVariant also reads as 0.0 and would pass
        // the comparison below.
        EXPECT_FALSE(header(id, column).isNull()) << column;
        EXPECT_DOUBLE_EQ(header(id, column).toDouble(), 0.0) << column;
    }
}

// The aggregate statement against the sub-select form it replaces, on lines
// of every group on both sides, some without a group.
TEST_F(SalesTest, AggregateSumsEqualTheSubSelectForm)
{
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    // Each group code occurs at least once and the empty one belongs to no sum. The input side
    // takes the group two places further on, so the first line is S on output and E on input, and
    // mixed-up sides would show in the sums.
    const QStringList groups{"S", "Z", "E", "O", "", "S", "Z"};
    for (int i = 0; i < groups.size(); ++i)
        db::exec(stk(),
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_TOTAL,"
                 " S_GST_TYPE_O, S_GST_AMT_O, S_GST_TAX_O, S_GST_TYPE_I, S_GST_AMT_I, S_GST_TAX_I)"
                 " VALUES (?, ?, 'P1', '00', 'P1-00', 1, ?, ?, ?, ?, ?, ?, ?)",
                 {id, i + 1, 10.0 * (i + 1), groups[i], 1.25 * (i + 1), 0.5 * (i + 1), groups[(i + 2) % groups.size()],
                  2.0 * (i + 1), 0.25 * (i + 1)});
    QStringList subSelects;
    for (const QString &column : TaxSumColumns()) {
        // The column name is cut by position. S_GST_AMT_S_O gives AMT, group S and side O, so a
        // column whose name is built differently would break the statement made here.
        const QString what = column.mid(6, 3), group = column.mid(10, 1), side = column.right(1);
        subSelects << QStringLiteral("(Select Sum(S_GST_%1_%3) From Stk_Sledger Sub Where Sub.S_GST_TYPE_%3='%2'"
                                     " And Sub.S_ID=Mas.S_ID) %4")
                          .arg(what, group, side, column);
    }
    const db::Row expected =
        db::rows(stk(), "Select First 1 " + subSelects.join(", ") + " From Stk_Sledger Mas Where S_ID = ?", {id}).front();
    const db::Row aggregate = db::rows(stk(), SumTotalSql(), {id}).front();
    // Nine other sums come before the tax sums in the aggregate row, hence the offset of 9 below.
    // The size is asserted first because the loops index by it.
    ASSERT_EQ(aggregate.size(), 9 + expected.size());
    // Null and zero both read as 0.0, so a group without lines is compared for null before the
    // values are compared.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(aggregate.at(9 + i).isNull(), expected.at(i).isNull()) << TaxSumColumns().at(i).toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(aggregate.at(9 + i).toDouble(), expected.at(i).toDouble()) << TaxSumColumns().at(i).toStdString();
    // the same sub-select form run by isql-fb on the database file
    QProcess isql;
    // A second client on the same database file, so the figures are also checked without the
    // program's own database layer. The test needs the tool at this path.
    isql.start("/usr/bin/isql-fb", {"-q", "-user", "SYSDBA", env.dbFile("POSSTK")});
    ASSERT_TRUE(isql.waitForStarted(10000));
    // With SET LIST ON each column is printed on a line of its own as name and value, which keeps
    // the parsing below simple.
    isql.write(("SET LIST ON;\nSelect First 1 " + subSelects.join(", ") + " From Stk_Sledger Mas Where S_ID = '" + id +
                "';\nQUIT;\n")
                   .toUtf8());
    // The end of input is signalled before waiting for the tool to finish.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    std::map<QString, QString> listed;
    for (const QString &row : QString::fromUtf8(isql.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // The padding between name and value is collapsed first; lines that do not come to exactly
        // two words are passed over.
        const QStringList parts = row.simplified().split(' ');
        if (parts.size() == 2)
            listed[parts.at(0)] = parts.at(1);
    }
    // Looking up a missing name in the map would add an empty text that reads as 0, so the count
    // is asserted before the lookups.
    ASSERT_EQ(int(listed.size()), int(expected.size())) << isql.readAllStandardError().toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        const QString shown = listed[TaxSumColumns().at(i)];
        const QVariant mine = aggregate.at(9 + i);
        if (shown == "<null>")
            EXPECT_TRUE(mine.isNull()) << TaxSumColumns().at(i).toStdString();
        else
            EXPECT_DOUBLE_EQ(shown.toDouble(), mine.toDouble()) << TaxSumColumns().at(i).toStdString();
    }
    // and the header takes them
    HeldTotals(d, id);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_S_O").toDouble(), expected.at(0).toDouble());
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_Z_I").toDouble(), expected.at(11).toDouble());
}

// Plain figures without a database. The rounding digits are globals, so the test sets them itself;
// -2 rounds to two decimals.
TEST(SalesFigures, HeaderCalculatedFields)
{
    AmtRoundDigits = -2;
    RatRoundDigits = -2;
    CosRoundDigits = -2;
    HeaderFigures h;
    h.netTotal = 90;
    h.totalDisc = 10;
    // The discount is measured against the total before it was taken off: 10 / (90 + 10) is 10
    // percent.
    EXPECT_DOUBLE_EQ(HeaderPercentage(h), 10);
    // Net total plus discount is the divisor and comes to 0 here, so the answer must be 0 and not
    // a division by zero.
    h.totalDisc = -90;   // equal to minus the net total
    EXPECT_DOUBLE_EQ(HeaderPercentage(h), 0);
    h.totalDisc = 0;
    EXPECT_DOUBLE_EQ(HeaderPercentage(h), 0);
    h.deposit = 25.5;
    EXPECT_DOUBLE_EQ(NetBalance(h), 64.5);
    h.costNetTotal = 40;
    h.gstAmtO = 80;
    // The quotation takes the cost from the net total, 90 - 40 = 50. Sales order and delivery
    // start from the output amount without tax, 80 - 40 = 40.
    EXPECT_DOUBLE_EQ(HeaderProfit(Differences("Q"), h), 50);
    EXPECT_DOUBLE_EQ(HeaderProfit(Differences("S"), h), 40);
    EXPECT_DOUBLE_EQ(HeaderProfit(Differences("D"), h), 40);
    // An unknown or an empty code gives an empty text and not the code itself.
    for (const auto &[code, text] : std::vector<std::pair<QString, QString>>{
             {"N", "<NEW>"}, {"R", "Ready"}, {"L", "Packing"}, {"C", "Completed"}, {"X", ""}, {"", ""}})
        EXPECT_EQ(PackStatus(code), text) << code.toStdString();
    for (const auto &[code, text] : std::vector<std::pair<QString, QString>>{
             {"H", "Hold"}, {"P", "Post"}, {"T", "Trash"}, {"L", "Lock"}, {"X", ""}})
        EXPECT_EQ(StatusText(code), text) << code.toStdString();
    for (const auto &[group, text] : std::vector<std::pair<QString, QString>>{
             {"S", "Standard-Rated"}, {"Z", "Zero-Rated"}, {"E", "Exempted"}, {"O", "Out-Of-Scope"}, {"X", ""}})
        EXPECT_EQ(GroupDesc(group), text) << group.toStdString();
}

// The picture decides the number of decimals, and the value is rounded to them: "0.0" shows
// 1,234.6 and "#,##0" shows 1,235. Thousands are separated even when the picture has no comma. The
// last two pictures are expected to give an empty text.
TEST(SalesFigures, NetBalanceShownByTheAmountPicture)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"0.00", "1,234.56"}, {"#,##0.0000", "1,234.5600"}, {"0.0", "1,234.6"}, {"#,##0", "1,235"},
        {"#,###", ""},        {"0.", ""},
    };
    for (const auto &[picture, shown] : cases)
        EXPECT_EQ(NetBalanceText(1234.56, picture), shown) << picture.toStdString();
}

// One line seen by the three kinds: 2 pieces at 53, tax of 6 percent included, so 106 in all and
// 106 / 1.06 = 100 without tax.
TEST(SalesFigures, LineCalculatedFields)
{
    AmtRoundDigits = -2;
    CosRoundDigits = -2;
    RatRoundDigits = -2;
    SalesLine l;
    l.qty = 2;
    l.price = 53;
    l.discount = 0;
    l.total = 106;
    l.costTotal = 50;
    l.gstPcnO = 6;
    SalesHeader inclusive;
    inclusive.inclGst = "T";
    inclusive.gstNo = "G1";
    const LineFigures s = LineCalc(Differences("S"), inclusive, l, false);
    EXPECT_DOUBLE_EQ(s.netUnitPrice, 100);
    // Per piece: 53 / 1.06 = 50.
    EXPECT_DOUBLE_EQ(s.priceExclGst, 50);
    EXPECT_DOUBLE_EQ(s.profit, 50);
    EXPECT_DOUBLE_EQ(s.percentage, 0);
    const LineFigures d = LineCalc(Differences("D"), inclusive, l, true);
    // The delivery, called with the last argument true, gives 100 where the sales order, called
    // with false, gave 50.
    EXPECT_DOUBLE_EQ(d.priceExclGst, 100);
    EXPECT_DOUBLE_EQ(d.profit, 50);
    const LineFigures q = LineCalc(Differences("Q"), inclusive, l, true);
    // The quotation's profit keeps the tax in: 106 - 50 = 56, against 100 - 50 = 50 for the other
    // two.
    EXPECT_DOUBLE_EQ(q.profit, 56);
    l.discount = 6;
    l.total = 100;
    // 6 off a full price of 106 is 5.66 percent, and spread over 2 pieces it is 3 each.
    EXPECT_DOUBLE_EQ(LineCalc(Differences("Q"), SalesHeader{}, l, true).percentage, 5.66);
    EXPECT_DOUBLE_EQ(LineCalc(Differences("Q"), SalesHeader{}, l, true).itemDisc, 3);
    // No quantity means no unit price: the result is 0 and not a division by zero.
    l.qty = 0;
    EXPECT_DOUBLE_EQ(LineCalc(Differences("Q"), SalesHeader{}, l, true).netUnitPrice, 0);
}
