// The delivery's F.O.C., output-tax box and currency recalculation work
// from the line and the header as they stand when they write, on real
// databases over connections of their own: another user changes the line's
// price or quantity, the header's currency and rate, or deletes the line,
// after this user's window read the document and before the tool writes;
// and both at the same moment, many times.
#include "DeliveryFixture.h"

#include "sales/DeliveryTaxTools.h"
#include "sales/SalesDocTools.h"

#include "tests/support/Races.h"

using namespace sales;

using testsupport::guarded;

namespace {

class DeliveryToolRaceTest : public DeliveryFixture {
protected:
    using Station = testsupport::Workstation<TdmDelivery>;

    // A held delivery of P1 x 2 at 10 and P2 x 1 at 20 in US dollars at 2
    // local to 1 foreign, its lines converted.
    QString dollarDelivery()
    {
        const QString id = delivery({{"P1", 2}, {"P2", 1}});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 2, S_FOREIGN = 1 WHERE S_ID = ?", {id});
        db::exec(stk(),
                 "UPDATE STK_SLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 2, S_FOREIGN = 1, S_LOCALCOSTDISC = 0,"
                 " S_LOCALCOST = S_PRICE / 2, S_LOCALCOSTTOTAL = S_PRICE / 2 * S_QTY WHERE S_ID = ?",
                 {id});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_LOCALCOSTTOTAL = 20 WHERE S_ID = ?", {id});
        modules.clear();
        return id;
    }
    int count(const QString &sql, const QVariantList &values)
    {
        return db::scalar(stk(), sql, values).toInt();
    }
    // A user's window with the currency panel: the Hold folder read, the
    // delivery current.
    static void shown(Station &s, const QString &id)
    {
        SalesSettings settings = s.dm->Settings();
        settings.currencyVisible = true;
        s.dm->SetSettings(settings);
        s.dm->SelectFolder(documents::Folder::Hold);
        ASSERT_TRUE(s.dm->tblMLedger().locate("S_ID", id));
        s.dm->CurrentId = id;
        s.dm->RefreshDatasets();
    }
    // Another user's header save through the header grid.
    static void headerRates(Station &s, const QString &id, const QString &currency, double local)
    {
        s.dm->SelectFolder(documents::Folder::Hold);
        ASSERT_TRUE(s.dm->tblMLedger().locate("S_ID", id));
        s.dm->tblMLedger().edit();
        s.dm->tblMLedger()["S_CURRENCY"].setValue(currency);
        s.dm->tblMLedger()["S_LOCAL"].setValue(local);
        s.dm->tblMLedger().post();
    }
    // The header's quantity, total (with the output tax of its lines when
    // it is exclusive) and local total are its lines', and every line's
    // total and local values agree with its own price, quantity and rates.
    void expectConsistent(const QString &id, const std::string &where)
    {
        const db::Row sums = db::rows(stk(),
                                      "SELECT COALESCE(SUM(S_QTY), 0), COALESCE(SUM(S_TOTAL), 0),"
                                      " COALESCE(SUM(S_GST_TAX_O), 0), COALESCE(SUM(S_LOCALCOSTTOTAL), 0)"
                                      " FROM STK_SLEDGER WHERE S_ID = ?",
                                      {id})
                                 .at(0);
        const bool inclusive = header(id, "S_INCL_GST").toString().trimmed() == "T";
        EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), sums.at(0).toDouble()) << where;
        EXPECT_NEAR(header(id, "S_TOTAL").toDouble(),
                    sums.at(1).toDouble() + (inclusive ? 0 : sums.at(2).toDouble()), 0.001)
            << where;
        EXPECT_NEAR(header(id, "S_LOCALCOSTTOTAL").toDouble(), sums.at(3).toDouble(), 0.001) << where;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT S_SEQNO, S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL, S_LOCAL, S_FOREIGN,"
                                         " S_LOCALCOST, S_LOCALCOSTTOTAL FROM STK_SLEDGER WHERE S_ID = ?",
                                         {id})) {
            const std::string line = where + " line " + r.at(0).toString().toStdString();
            const double qty = r.at(1).toDouble(), price = r.at(2).toDouble(), discount = r.at(3).toDouble();
            EXPECT_NEAR(r.at(4).toDouble(), price * qty - discount, 0.006) << line;
            const double local = r.at(5).toDouble(), foreign = r.at(6).toDouble();
            ASSERT_NE(local, 0) << line;
            const double localCost = r.at(7).toDouble();
            // a free line's local cost may be the smallest amount
            EXPECT_NEAR(localCost, price * foreign / local, 0.011) << line;
            EXPECT_NEAR(r.at(8).toDouble(), localCost * qty, 0.011) << line;
        }
    }
};

// Between this user's read of the delivery and the tool's write another
// user changes or deletes the line, or changes the header's currency and
// rate: the tool writes from what stands now.
TEST_F(DeliveryToolRaceTest, EachToolWorksFromTheLineAndHeaderAsTheyStandWhenItWrites)
{
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    struct Case {
        const char *name;
        std::function<void(Station &other, const QString &id)> meanwhile;
        std::function<bool(Station &mine, const QString &id)> tool;
        bool written;
        std::function<void(const QString &id, const std::string &where)> check;
    };
    const auto focLine1 = [](Station &s, const QString &id) { return FreeOfCharge(*s.dm, id, 1); };
    const auto taxLine1 = [](Station &s, const QString &id) { return ChooseOutputTaxCode(*s.dm, id, 1, "SR"); };
    const auto currency = [](Station &s, const QString &id) { return RecalculateCurrency(*s.dm, id, "H"); };
    const auto newQtyAndPrice = [](Station &s, const QString &id) {
        EXPECT_TRUE(s.dm->ChangeLine(id, "H", 1, LineField::Qty, 3));
        EXPECT_TRUE(s.dm->ChangeLine(id, "H", 1, LineField::Price, 12));
    };
    const auto deleted = [](Station &s, const QString &id) { EXPECT_TRUE(s.dm->DeleteLine(id, "H", 1)); };
    const auto lineGone = [this](const QString &id, const std::string &where) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 1", {id}), 0) << where;
        EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 1) << where;
    };
    const std::vector<Case> cases{
        {"F.O.C. after a new quantity and price", newQtyAndPrice, focLine1, true,
         [this](const QString &id, const std::string &where) {
             EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 3) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 0) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 0) << where;
             // its local values follow the price: the smallest amount
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 0.01) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 0.03) << where;
             EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 4) << where;
             EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 20) << where;
         }},
        {"F.O.C. after the line was deleted", deleted, focLine1, false, lineGone},
        {"output tax after a new quantity and price", newQtyAndPrice, taxLine1, true,
         [this](const QString &id, const std::string &where) {
             // 3 x 12 = 36, not the 2 x 10 this user's window read
             EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString().trimmed(), "SR") << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_AMT_O").toDouble(), 36) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 2.16) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PRICE").toDouble(), 38.16) << where;
             EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 58.16) << where;
         }},
        {"output tax after the line was deleted", deleted, taxLine1, false, lineGone},
        {"currency after a new currency and rate",
         [](Station &s, const QString &id) { headerRates(s, id, "EUR", 4); }, currency, true,
         [this](const QString &id, const std::string &where) {
             EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_CURRENCY = 'EUR'"
                                    " AND S_LOCAL = 4 AND S_FOREIGN = 1",
                             {id}),
                       2)
                 << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 2.5) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 5) << where;
             EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOST").toDouble(), 5) << where;
         }},
        {"currency after a new quantity and price", newQtyAndPrice, currency, true,
         [this](const QString &id, const std::string &where) {
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 6) << where;
             EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 18) << where;
         }},
        {"currency after the line was deleted", deleted, currency, true, lineGone},
    };
    for (const Case &c : cases) {
        const std::string where = c.name;
        const QString id = dollarDelivery();
        testsupport::ThreadSafeDialogs dialogs;
        Station mine(env, "Mine");
        shown(mine, id);
        {
            Station other(env, "Other");
            shown(other, id);
            c.meanwhile(other, id);
        }
        EXPECT_EQ(c.tool(mine, id), c.written) << where;
        EXPECT_EQ(dialogs.all(), QStringList()) << where;
        c.check(id, where);
        expectConsistent(id, where);
    }
}

// The tool and another user's change at the same moment, many times:
// whichever comes first, the lines and the header's totals agree with each
// other and with the rates each line carries.
TEST_F(DeliveryToolRaceTest, AToolAndAnotherUsersChangeAtOnceLeaveTheDeliveryConsistent)
{
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    struct Pair {
        const char *name;
        std::function<bool(Station &mine, const QString &id)> tool;
        std::function<void(Station &other, const QString &id, int round)> change;
    };
    const std::vector<Pair> pairs{
        {"F.O.C. and a new quantity", [](Station &s, const QString &id) { return FreeOfCharge(*s.dm, id, 1); },
         [](Station &s, const QString &id, int round) { s.dm->ChangeLine(id, "H", 1, LineField::Qty, 3 + round); }},
        {"output tax and a new price",
         [](Station &s, const QString &id) { return ChooseOutputTaxCode(*s.dm, id, 1, "SR"); },
         [](Station &s, const QString &id, int round) { s.dm->ChangeLine(id, "H", 1, LineField::Price, 11 + round); }},
        {"currency and a new price", [](Station &s, const QString &id) { return RecalculateCurrency(*s.dm, id, "H"); },
         [](Station &s, const QString &id, int round) { s.dm->ChangeLine(id, "H", 2, LineField::Price, 21 + round); }},
        {"currency and a new rate", [](Station &s, const QString &id) { return RecalculateCurrency(*s.dm, id, "H"); },
         [](Station &s, const QString &id, int round) { headerRates(s, id, "EUR", 3 + round); }},
        {"F.O.C. and the line deleted", [](Station &s, const QString &id) { return FreeOfCharge(*s.dm, id, 1); },
         [](Station &s, const QString &id, int) { s.dm->DeleteLine(id, "H", 1); }},
    };
    constexpr int Rounds = 6;
    for (const Pair &p : pairs) {
        for (int round = 0; round < Rounds; ++round) {
            const std::string where = std::string(p.name) + " round " + std::to_string(round);
            const QString id = dollarDelivery();
            testsupport::ThreadSafeDialogs dialogs;
            Station mine(env, "Mine"), other(env, "Other");
            shown(mine, id);
            shown(other, id);
            testsupport::together(guarded(p.name, [&] { p.tool(mine, id); }),
                                  guarded("the other user", [&] { p.change(other, id, round); }));
            // a write that waited past the other's commit and was told so
            for (const QString &text : dialogs.all())
                EXPECT_EQ(text.toStdString(), documents::DocumentChangedText.toStdString()) << where;
            expectConsistent(id, where);
        }
    }
}

} // namespace
