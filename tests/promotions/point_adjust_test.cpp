// Customer point adjustment without a window: the customers the rights
// leave, the balances and log rows a run changes, a run failing half way and
// a till writing a balance while a run goes.
#include "tests/support/TestEnv.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "promotions/PointAdjustData.h"
#include "tests/support/Races.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace promotions;

namespace {

class PointAdjustTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
    db::Database app = env.db("POSAPP");
    db::Database stk = env.db("POSSTK");

    void addCustomer(const QString &code, const QString &status = "10", bool withBalance = true)
    {
        db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_STATUS) VALUES (?, ?, ?)",
                 {code, "Customer " + code, status});
        if (withBalance)
            db::exec(stk,
                     "INSERT INTO SAL_CUSTOMER_BAL (CB_CODE, CB_OPOINT, CB_POINTADJUST, CB_MPOINTADJUST,"
                     " CB_YPOINTADJUST, CB_TPOINT) VALUES (?, 7, 1, 2, 3, 100)",
                     {code});
    }
    // An open (or closed) log row of a June day.
    void addLog(const QString &code, int day, double sales, double point, double opening, double adjust,
                bool closed = false)
    {
        db::exec(stk,
                 "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_CLOSEDATE, CB_SALESAMT, CB_DEBTAMT,"
                 " CB_PREPAIDAMT, CB_POINT, CB_OPOINT, CB_RPOINT, CB_TPOINT, CB_POINTADJUST) VALUES ('S01', ?, ?, ?, ?,"
                 " 1, 2, ?, ?, 3, 4, ?)",
                 {june(day), code, closed ? QVariant(june(day)) : QVariant(), sales, point, opening, adjust});
    }
    static QDateTime june(int day) { return QDateTime(QDate(2024, 6, day), QTime(0, 0)); }
    PointAdjustment adjustment(double points, const QString &from = "", const QString &to = "ZZZ")
    {
        return {QDate(2024, 6, 5), "S01", "ANN", from, to, " Goodwill ", points};
    }
    QVariantList balance(const QString &code)
    {
        const auto r = db::rows(stk,
                                "SELECT CB_POINTADJUST, CB_MPOINTADJUST, CB_YPOINTADJUST, CB_TPOINT FROM SAL_CUSTOMER_BAL"
                                " WHERE CB_CODE = ?",
                                {code});
        return r.empty() ? QVariantList() : r.front();
    }
    std::vector<db::Row> logRows(const QString &code)
    {
        return db::rows(stk,
                        "SELECT CB_TRANSDATE, CB_SALESAMT, CB_DEBTAMT, CB_PREPAIDAMT, CB_POINT, CB_OPOINT, CB_RPOINT,"
                        " CB_TPOINT, CB_POINTADJUST, CB_UPDATE FROM SAL_CUSTOMER_LOG WHERE CB_CODE = ?"
                        " ORDER BY CB_TRANSDATE",
                        {code});
    }
    int count(const QString &sql) { return db::scalar(stk, sql).toInt(); }
};

} // namespace

TEST_F(PointAdjustTest, RightsHideCustomersByTheirStatus)
{
    addCustomer("C1", "10");
    addCustomer("C2", "21");
    addCustomer("C3", "30");
    addCustomer("C4", "");
    struct Case {
        bool notDeb, notMem;
        QStringList offered;
    } cases[] = {
        {false, false, {"C1", "C2", "C3", "C4"}},
        {true, false, {"C1", "C3"}},
        {false, true, {"C2", "C3"}},
        {true, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CustomersInRange(app, CustomerFilter(c.notDeb, c.notMem), "", "ZZZ"), c.offered)
            << c.notDeb << c.notMem;
    EXPECT_EQ(CustomersInRange(app, QString(), "C2", "C3"), (QStringList{"C2", "C3"}));
}

TEST_F(PointAdjustTest, OpenLogRowsAreFoldedIntoOneRowOfTheAdjustmentDate)
{
    addCustomer("C1");
    addLog("C1", 1, 10, 5, 40, 2);
    addLog("C1", 2, 20, 6, 45, 0);
    addLog("C1", 3, 30, 7, 51, 1);
    addLog("C1", 4, 99, 99, 99, 99, /*closed*/ true);
    QStringList log;
    EXPECT_EQ(AdjustPoints(stk, {"C1"}, adjustment(50), &log), 1);

    EXPECT_EQ(balance("C1"), (QVariantList{51.0, 52.0, 53.0, 150.0}));
    const auto rows = logRows("C1");
    ASSERT_EQ(rows.size(), 2u);   // the closed row stays, the open ones became one
    EXPECT_EQ(rows[0][0], june(4));
    // sums of the three open rows; opening points of the 1 June row plus
    // the balance's; the adjustment plus the rows' adjustments
    EXPECT_EQ(rows[1], (QVariantList{june(5), 60.0, 3.0, 6.0, 18.0, 47.0, 9.0, 12.0, 53.0, "T"}));
    const auto adj = db::rows(stk, "SELECT AD_TRANSDATE, AD_STORE, AD_CODE, AD_USERID, AD_POINT, AD_REASON,"
                                   " AD_TRANSDATETIME FROM AR_CUSTOMER_POINT_ADJ");
    ASSERT_EQ(adj.size(), 1u);
    EXPECT_EQ(adj[0].mid(0, 6), (QVariantList{june(5), "S01", "C1", "ANN", 50.0, "Goodwill"}));
    EXPECT_FALSE(adj[0][6].isNull());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], "Run+ Insert into AR_CUSTOMER_POINT_ADJ Values ('06/05/2024','S01' , 'C1' , 'ANN' , '50' ,"
                      " 'Goodwill' , 'Now')");

    // a second adjustment of the day raises only that row's adjustment and
    // sets its opening points to the balance's
    EXPECT_EQ(AdjustPoints(stk, {"C1"}, adjustment(-5), nullptr), 1);
    const auto again = logRows("C1");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1], (QVariantList{june(5), 60.0, 3.0, 6.0, 18.0, 7.0, 9.0, 12.0, 48.0, "T"}));
    EXPECT_TRUE(PointDuplicate(stk, adjustment(-5, "C0", "C5")));
    EXPECT_FALSE(PointDuplicate(stk, adjustment(-6, "C0", "C5")));
    EXPECT_FALSE(PointDuplicate(stk, adjustment(-5, "C2", "C5")));
}

TEST_F(PointAdjustTest, ACustomerWithoutBalanceIsSkippedWithoutATrace)
{
    addCustomer("C1", "10", false);
    addLog("C1", 1, 10, 5, 40, 2);
    EXPECT_EQ(AdjustPoints(stk, {"C1"}, adjustment(50), nullptr), 0);
    EXPECT_EQ(logRows("C1").size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AR_CUSTOMER_POINT_ADJ"), 0);
}

TEST_F(PointAdjustTest, AnErrorAtTheThirdCustomerLeavesEverythingAsBeforeAndTheRunCanBeRepeated)
{
    const QStringList codes{"C1", "C2", "C3", "C4"};
    for (const QString &c : codes) {
        addCustomer(c);
        addLog(c, 1, 10, 5, 40, 2);
        addLog(c, 2, 20, 6, 45, 0);
    }
    auto failAtThird = [](const QString &code) {
        if (code == "C3")
            throw db::DbError("lost connection", -902, -902);
    };
    EXPECT_THROW(AdjustPoints(stk, codes, adjustment(50), nullptr, failAtThird), db::DbError);
    for (const QString &c : codes) {
        EXPECT_EQ(balance(c), (QVariantList{1.0, 2.0, 3.0, 100.0})) << c.toStdString();
        EXPECT_EQ(logRows(c).size(), 2u) << c.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM AR_CUSTOMER_POINT_ADJ"), 0);
    // the same run is no duplicate and goes through
    EXPECT_FALSE(PointDuplicate(stk, adjustment(50)));
    EXPECT_EQ(AdjustPoints(stk, codes, adjustment(50), nullptr), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_CUSTOMER_LOG"), 4);
}

TEST_F(PointAdjustTest, ATillsPointsWrittenDuringARunAreKept)
{
    for (const QString &c : {"C1", "C2", "C3"})
        addCustomer(c);
    // the till of another workstation commits points of C3 while the run is at C1
    const db::Database till = db::connectDirect("CoTillStk", env.dbFile("POSSTK"));
    auto tillSells = [&](const QString &code) {
        if (code == "C1")
            db::exec(till, "UPDATE SAL_CUSTOMER_BAL SET CB_TPOINT = CB_TPOINT + 25 WHERE CB_CODE = 'C3'");
    };
    EXPECT_EQ(AdjustPoints(stk, {"C1", "C2", "C3"}, adjustment(10), nullptr, tillSells), 3);
    db::disconnect("CoTillStk");
    EXPECT_EQ(balance("C3"), (QVariantList{11.0, 12.0, 13.0, 135.0}));
    EXPECT_EQ(balance("C1"), (QVariantList{11.0, 12.0, 13.0, 110.0}));
}

// Two workstations run the same adjustment over one range, each after its
// own duplicate test passed (one between the other's test and its run, then
// both at the same moment): the customers get the points once, and the run
// that comes second is refused as a duplicate, or waits and is refused.
TEST_F(PointAdjustTest, TheSameAdjustmentFromTwoWorkstationsCountsOnce)
{
    for (const QString &c : {"C1", "C2", "C3"})
        addCustomer(c);
    const db::Database other = db::connectDirect("CoRacePointStk", env.dbFile("POSSTK"));
    const QStringList codes{"C1", "C2", "C3"};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const PointAdjustment a = adjustment(10 + round);
        ASSERT_FALSE(PointDuplicate(stk, a));
        ASSERT_FALSE(PointDuplicate(other, a));   // both windows' tests pass
        int mine = -1, theirs = -1;
        QString refused;
        const auto run = [&](db::Database c, int &adjusted) {
            try {
                adjusted = AdjustPoints(c, codes, a, nullptr);
            } catch (const db::DbError &e) {
                adjusted = 0;
                refused = e.text();
            }
        };
        if (round == 0) {
            run(other, theirs);
            run(stk, mine);
            EXPECT_EQ(refused, PointDuplicateMessage);
        } else {
            testsupport::together([&] { run(stk, mine); }, [&] { run(other, theirs); });
        }
        EXPECT_EQ(mine + theirs, 3) << refused.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM AR_CUSTOMER_POINT_ADJ WHERE AD_CODE = 'C2' AND AD_POINT = "
                        + QString::number(10 + round)),
                  1);
    }
    // 100 at the start, each round's points once
    EXPECT_EQ(balance("C2").at(3).toDouble(), 100 + 10 + 11 + 12 + 13 + 14 + 15);
    db::disconnect("CoRacePointStk");
}
