// Production on real balances: packages made and taken apart, their parts
// moved the other way, nothing rounded and no average cost moved; which
// codes a line takes and the part check at one unit.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/Adjustment.h"
#include "movements/Production.h"

using namespace documents;
using namespace movements;

namespace {

// Package P is seeded as two A and three B, with 100 of each item in store S01 at averages 5, 1
// and 2. The parts of one P cost 2*1 + 3*2 = 8, not 5, so a package valued from its parts instead
// of its own average would show in the figures.
class ProductionTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        QtyRoundDigits = 0;    // rounding to whole units would show
        CosRoundDigits = 0;
        GENERAL_ROUNDING_CALCULATION = true;
        addItem("P", "CP", 5);
        addItem("A", "NM", 1);
        addItem("B", "NM", 2);
        for (const auto &[part, qty] : {std::pair<QString, double>{"A", 2}, {"B", 3}})
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES ('P', '1', 'P-1', ?, '1', ?, ?)",
                     {part, part + "-1", qty});
        for (const auto &[item, avg] : {std::pair<QString, double>{"P", 5}, {"A", 1}, {"B", 2}})
            db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                            " VALUES ('S01', ?, '1', ?, 100, ?)",
                     {item, item + "-1", avg});
        dm = module("C");
        dm->Store = "S01";
    }
    void TearDown() override
    {
        // The module is let go while the fixture it came from still stands. Left to the
        // unique_ptr, it would be destroyed with the test object, after the base TearDown has run.
        dm.reset();
        MovementTest::TearDown();
    }
    PostingResult post(const std::vector<double> &quantities, const QString &plucode = "P")
    {
        // The quantities become lines of one document, so {0.1, 0.2} tests two lines adding up
        // within a single posting. The engine's result is handed back for the caller to assert.
        const QString id = dm->NewDocument();
        for (double q : quantities)
            EXPECT_GT(dm->AddLine(id, "H", line(plucode, q)), 0);
        PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        DocumentPosting engine(*dm, s);
        return engine.Update(id);
    }
    // balance, average, then S_PROIN, S_PROIN_COST, S_PROOUT, S_PROOUT_COST
    // and the four year twins
    std::vector<double> row(const QString &item)
    {
        const auto rows = db::rows(stk(), "SELECT S_BALANCE, S_AVGCOST, S_PROIN, S_PROIN_COST, S_PROOUT, S_PROOUT_COST,"
                                          " S_YPROIN, S_YPROIN_COST, S_YPROOUT, S_YPROOUT_COST FROM STK_MOVEMENT"
                                          " WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                                   {item + "-1"});
        // An item with no row in S01 gives an empty vector. Callers that index the result directly
        // rely on the row being there; near() compares sizes first.
        std::vector<double> values;
        if (!rows.empty())
            for (const QVariant &v : rows.front())
                values.push_back(v.toDouble());
        return values;
    }
    std::unique_ptr<TdmMovement> dm;
};

} // namespace

TEST_F(ProductionTest, MakingAndTakingApartMovesPackageAndPartsTheOtherWay)
{
    // p, a and b are in row()'s column order. For q = 10, P goes to 100 + 10 = 110 with 10 in at
    // 10 * 5 = 50, and B to 100 - 3 * 10 = 70 with 30 out at 30 * 2 = 60. A negative quantity
    // keeps its sign but swaps the counters: q = -4 books -4 out for P and -12 in for B, whose
    // balance rises to 112.
    const struct {
        QString what;
        std::vector<double> quantities;
        std::vector<double> p, a, b;
    } cases[] = {
        {"made, q = 10", {10},
         {110, 5, 10, 50, 0, 0, 10, 50, 0, 0},
         {80, 1, 0, 0, 20, 20, 0, 0, 20, 20},
         {70, 2, 0, 0, 30, 60, 0, 0, 30, 60}},
        // taken apart: the package's out counters and the parts' in counters fall
        {"taken apart, q = -4", {-4},
         {96, 5, 0, 0, -4, -20, 0, 0, -4, -20},
         {108, 1, -8, -8, 0, 0, -8, -8, 0, 0},
         {112, 2, -12, -24, 0, 0, -12, -24, 0, 0}},
        // whole-unit rounding is on, yet nothing is rounded
        {"0.1 + 0.2", {0.1, 0.2},
         {100 + 0.1 + 0.2, 5, 0.1 + 0.2, 0.5 + 1.0, 0, 0, 0.1 + 0.2, 0.5 + 1.0, 0, 0},
         {100 - 0.2 - 0.4, 1, 0, 0, 0.2 + 0.4, 0.2 + 0.4, 0, 0, 0.2 + 0.4, 0.2 + 0.4},
         {100 - 0.3 - 0.6000000000000001, 2, 0, 0, 0.3 + 0.6000000000000001, 0.6 + 1.2000000000000002, 0, 0,
          0.3 + 0.6000000000000001, 0.6 + 1.2000000000000002}},
    };
    for (const auto &c : cases) {
        // The cases share one database, so balance and counters go back to the start each time.
        // S_AVGCOST is not reset, so an average shifted by one case would also fail the next.
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 100, S_PROIN = 0, S_PROIN_COST = 0, S_PROOUT = 0,"
                        " S_PROOUT_COST = 0, S_YPROIN = 0, S_YPROIN_COST = 0, S_YPROOUT = 0, S_YPROOUT_COST = 0");
        ASSERT_EQ(post(c.quantities), PostingResult::Done) << c.what.toStdString();
        // ASSERT_EQ inside the lambda leaves just the lambda: a wrong size skips that item's
        // column loop, and the other items are still compared.
        const auto near = [&](const std::vector<double> &got, const std::vector<double> &want, const char *item) {
            ASSERT_EQ(got.size(), want.size()) << c.what.toStdString() << " " << item;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1e-9) << c.what.toStdString() << " " << item << " column " << i;
        };
        near(row("P"), c.p, "P");
        near(row("A"), c.a, "A");
        near(row("B"), c.b, "B");
    }
    // unrounded means unrounded: 0.3 is not 0 at whole-unit digits
    EXPECT_NE(row("P")[2], 0);
}

TEST_F(ProductionTest, APartWithoutARowGetsOneAndAPackageWithoutPartsMovesAlone)
{
    addItem("Q", "CP", 7);
    addItem("C", "NM", 2);
    db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                    " M_HMPLULINKID, M_QTY) VALUES ('P', '1', 'P-1', 'C', '1', 'C-1', 4)");
    addItem("R", "CP", 3);   // no parts
    // C has no STK_MOVEMENT row yet, so it starts from 0: two packages at 4 each give a balance of
    // -8, and 8 out at the item's cost of 2 make 16. The new row takes that cost as its average.
    ASSERT_EQ(post({2}), PostingResult::Done);
    EXPECT_EQ(row("C"), (std::vector<double>{-8, 2, 0, 0, 8, 16, 0, 0, 8, 16}));
    ASSERT_EQ(post({3}, "R"), PostingResult::Done);
    EXPECT_EQ(row("R"), (std::vector<double>{3, 3, 3, 9, 0, 0, 3, 9, 0, 0}));
    EXPECT_EQ(row("A")[0], 96) << "only P's parts moved";
}

TEST_F(ProductionTest, OnlyCountablePackagesAreTakenAndTheirPartsCheckedAtOneUnit)
{
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 1 WHERE S_PLULINKID IN ('A-1', 'B-1')");   // both short of 2 and 3
    const QString shortA = PackageNotEnoughText + "A", shortB = PackageNotEnoughText + "B";
    // With balance 1, one package already lacks A (needs 2) and B (needs 3). Texts are compared in
    // order, so the last case, with A alone, shows that a refusal ends the check before B.
    const struct {
        QString what, code;
        bool prompt, notAccept;
        bool accepted;
        QStringList texts;
    } cases[] = {
        {"not a countable package", "A", false, false, false, {"Sku Code Not Found !"}},
        {"no check", "P", false, false, true, {}},
        {"two short parts warn twice", "P", true, false, true, {shortA, shortB}},
        {"refused at the first", "P", true, true, false, {shortA}},
    };
    for (const auto &c : cases) {
        MovementSettings s;
        s.promptQtyNotEnough = c.prompt;
        s.notAcceptItem = c.notAccept;
        env.dialogs().clear();
        const PackageEntry e = KeyedPackage(app(), stk(), "S01", s, c.code, 0, 0, false);
        EXPECT_EQ(e.accepted, c.accepted) << c.what.toStdString();
        EXPECT_EQ(env.dialogs().texts(), c.texts) << c.what.toStdString();
    }
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P'");
    env.dialogs().clear();
    // The last argument decides whether an inactive item is turned away: the same P-1 is refused
    // with true and accepted with false.
    EXPECT_FALSE(PickedPackage(app(), stk(), "S01", MovementSettings(), "P-1", true).accepted);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Inactive Item !\r\nOnly active item allow to enter."});
    const PackageEntry picked = PickedPackage(app(), stk(), "S01", MovementSettings(), "P-1", false);
    EXPECT_TRUE(picked.accepted);
    EXPECT_EQ(picked.qty, 1);
    EXPECT_EQ(picked.plulinkid, "P-1");
}
