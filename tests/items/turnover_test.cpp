// The turnover enquiry: the rate rules, the per-store rows and footers of the
// four periods read for the item window's current item, and the average-cost log.
#include "ItemFixture.h"

#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/StockTurnover.h"
#include "items/dlg_StockTurnEnq.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

// Both rates are a percentage of the in, 50 of 200 giving 25, but they part at the edges. The turn
// gives 0 when nothing or less went out and 100 when the in is zero or negative, so -5 over 0 is 0
// and 30 over -10 is 100. The sales turn gives 0 only for zero sales and 100 for an in of exactly
// zero; otherwise it keeps the sign, so 30 over -10 is -300.
TEST(TurnoverRates, FollowTheRulesOfTheTurnAndSalesTurn)
{
    struct Case {
        double a, in, turn, sale;
    };
    // a is both the out (turn) and the sales (sales turn) of the row
    const Case cases[] = {{50, 200, 25, 25},     {0, 200, 0, 0},  {30, 0, 100, 100},
                          {30, -10, 100, -300},  {0, 0, 0, 0},    {-5, 0, 0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.a).arg(c.in).toStdString());
        EXPECT_DOUBLE_EQ(turnover::TurnRate(c.a, c.in), c.turn);
        EXPECT_DOUBLE_EQ(turnover::SaleRate(c.a, c.in), c.sale);
    }
    // 1.23456 becomes 1.2346 before it is multiplied by 3. The unrounded product would be 3.70368,
    // well outside the tolerance.
    EXPECT_NEAR(turnover::BalanceValue(3, 1.23456), 3.7038, 1e-9);   // the cost at four decimals first
}

class TurnoverTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        RegisterItemToolWindows();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S001', 'First Store', '1')");
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S002', 'Second Store', '1')");
    }
    // The enquiry window outlives the test that opened it, so it is deleted here, before the base
    // fixture takes down what it reads from. COST_METHOD is a program-wide setting and is emptied
    // so that one test's method does not reach the next.
    void TearDown() override
    {
        if (TdlgStockTurnEnq *w = TdlgStockTurnEnq::instance())
            delete w;
        COST_METHOD = QString();
        ItemTest::TearDown();
    }
    // a balance row: receive, sale, hmsale, return, adjust, balance, cost; the year counters (where the
    // table has them) twice the month's
    void balance(const QString &table, const QString &store, const QString &code, double receive, double sale,
                 double hmsale, double ret, double adjust, double bal, double cost)
    {
        QStringList columns{"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BALANCE", "S_AVGCOST"};
        // The link key is the code twice, A1-A1 for item A1. The values stand in the same order as
        // the columns, and every later append must add to both lists together.
        QVariantList values{store, code, code, code + "-" + code, bal, cost};
        const QStringList counters{"RECEIVE", "SALE", "HMSALE", "RETURN", "ADJUST"};
        const QList<double> month{receive, sale, hmsale, ret, adjust};
        // The month counters are left out for last year's table and the year counters for last
        // month's, so STK_MOVEMENT alone gets both sets, plus the transit quantity of 3.
        if (table != "STK_MOVEMENT_LYR")
            for (int i = 0; i < counters.size(); ++i) {
                columns << "S_" + counters[i];
                values << month[i];
            }
        if (table != "STK_MOVEMENT_LMTH")
            for (int i = 0; i < counters.size(); ++i) {
                columns << "S_Y" + counters[i];
                values << 2 * month[i];
            }
        if (table == "STK_MOVEMENT") {
            columns << "S_TRANSIT_IN";
            values << 3;
        }
        // The placeholders are counted from the column list, 17 for STK_MOVEMENT and 11 for either
        // of the other two tables.
        db::exec(stk, "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
                          QStringList(columns.size(), "?").join(", ") + ")", values);
    }
    // Columns are found by caption, so a test does not depend on their order. An unknown caption
    // returns a marker text that names it, which differs from an empty cell. A row of -1 gives an
    // invalid index and so an empty text, which lets a test ask for a column in a grid without
    // rows.
    QString cell(QTableView *grid, int row, const QString &caption)
    {
        QAbstractItemModel *m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == caption)
                return m->index(row, c).data().toString().trimmed();
        return "<no column " + caption + ">";
    }
    // The footer is a separate one-row table whose columns run parallel to the grid's, so the
    // caption is looked up in the grid and the text taken from the footer at the same position. A
    // footer cell never filled reads as empty. Periods are 0 month to date, 1 last month, 2 year
    // to date and 3 last year.
    QString foot(TdlgStockTurnEnq &w, int period, const QString &caption)
    {
        QTableView *grid = w.grids[size_t(period)];
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == caption) {
                QTableWidgetItem *item = w.footers[size_t(period)]->item(0, c);
                return item ? item->text() : QString();
            }
        return "<no column " + caption + ">";
    }
    TdlgStockTurnEnq &enquiry(TfrmStock &f)
    {
        RunItemTool(StockTurnEnqName, f);
        TdlgStockTurnEnq *w = TdlgStockTurnEnq::instance();
        EXPECT_NE(w, nullptr);
        return *w;
    }
};

TEST_F(TurnoverTest, RowsAndFootersOfTheFourPeriodsFollowTheItemWindow)
{
    QTY_PICTURE = "0.000";
    RAT_PICTURE = "0.00";
    COS_PICTURE = "0.00";
    addItem("A1");
    addItem("B1");
    balance("STK_MOVEMENT", "S001", "A1", 100, 40, 10, 5, 0, 45, 2.5);
    // The total in is received plus adjusted, here 0 - 4 = -4, which is what makes this store's
    // sales turn 20 / -4 = -500%.
    balance("STK_MOVEMENT", "S002", "A1", 0, 20, 0, 0, -4, -24, 2);
    balance("STK_MOVEMENT_LMTH", "S001", "A1", 10, 0, 0, 0, 0, 10, 2);
    // The second item's row must stay out of the first item's figures, and is what the enquiry
    // shows after the move further down.
    balance("STK_MOVEMENT", "S001", "B1", 1, 0, 0, 0, 0, 1, 1);
    TfrmStock &f = open();
    f.dm().tblStock->locate("M_PLUCODE", "A1");
    TdlgStockTurnEnq &w = enquiry(f);
    EXPECT_EQ(w.lblPluCode->text(), "A1");

    QTableView *mtd = w.grids[0];
    ASSERT_EQ(mtd->model()->rowCount(), 2);
    EXPECT_EQ(cell(mtd, 0, "Description"), "First Store");
    EXPECT_EQ(cell(mtd, 0, "Total In"), "100.000");
    EXPECT_EQ(cell(mtd, 0, "Total Sale"), "50.000");      // sale + package sale
    EXPECT_EQ(cell(mtd, 0, "Total Out"), "15.000");       // return + package sale
    EXPECT_EQ(cell(mtd, 0, "Turn (%)"), "15.00");
    EXPECT_EQ(cell(mtd, 0, "Sales Turn%"), "50.00");
    EXPECT_EQ(cell(mtd, 0, "Value"), "112.50");
    EXPECT_EQ(cell(mtd, 1, "Sales Turn%"), "-500.00");    // a negative in gives a negative rate
    EXPECT_EQ(cell(mtd, 1, "Turn (%)"), "0.00");           // nothing out
    EXPECT_EQ(cell(mtd, 0, "Transit In"), "3.000");
    // footers: sums of in and out, the sales without package sales
    EXPECT_EQ(foot(w, 0, "Description"), "Record : 2");
    // 100 from the first store and -4 from the second. The footers do not use the three-decimal
    // quantity picture that the cells follow.
    EXPECT_EQ(foot(w, 0, "Total In"), "96");
    EXPECT_EQ(foot(w, 0, "Total Sale"), "60");
    // 60 / 96. The footer's sales are 40 + 20, without the 10 of package sales that the first
    // row's cell includes.
    EXPECT_EQ(foot(w, 0, "Sales Turn%"), "62.50");
    EXPECT_EQ(foot(w, 0, "Total Out"), "15");
    // 15 / 96 is 15.625%, worked out from the summed out and in and not from the two rows' rates.
    EXPECT_EQ(foot(w, 0, "Turn (%)"), "15.63");
    EXPECT_EQ(foot(w, 0, "Balance"), "21");
    // The negative balance counts against the total: 45 x 2.5 = 112.50 and -24 x 2 = -48.
    EXPECT_EQ(foot(w, 0, "Value"), "64.50");
    EXPECT_EQ(foot(w, 0, "Transit In"), "6");

    // the year to date turns on the year's till sales: 80 / 200
    EXPECT_EQ(cell(w.grids[2], 0, "Turn (%)"), "40.00");
    EXPECT_EQ(cell(w.grids[2], 0, "Total In"), "200.000");
    // The year's counters are doubled, so out is 20 + 10 = 30 and in is 200 - 8 = 192, again
    // 15.625%, although the row itself shows 40.
    EXPECT_EQ(foot(w, 2, "Turn (%)"), "15.63");   // the footer: out over in
    EXPECT_EQ(w.grids[1]->model()->rowCount(), 1);
    EXPECT_EQ(foot(w, 1, "Description"), "Record : 1");
    // no row last year: an empty grid and empty footers
    EXPECT_EQ(w.grids[3]->model()->rowCount(), 0);
    EXPECT_EQ(foot(w, 3, "Description"), "");
    EXPECT_EQ(foot(w, 3, "Total In"), "");

    // a move of the item window reads them again
    f.dm().tblStock->locate("M_PLUCODE", "B1");
    EXPECT_EQ(w.lblPluCode->text(), "B1");
    EXPECT_EQ(w.grids[0]->model()->rowCount(), 1);
    EXPECT_EQ(foot(w, 0, "Total In"), "1");
    EXPECT_EQ(w.grids[1]->model()->rowCount(), 0);
    EXPECT_EQ(foot(w, 1, "Description"), "");

    // a second use shows the same window
    RunItemTool(StockTurnEnqName, f);
    EXPECT_EQ(TdlgStockTurnEnq::instance(), &w);
}

// The method is set before the window is opened. No balance rows exist, so row -1 is asked for: an
// empty text proves the column is there, the marker text that it is not.
TEST_F(TurnoverTest, LatestCostMethodRelabelsTheCostColumn)
{
    COST_METHOD = "LATEST";
    addItem("A1");
    TfrmStock &f = open();
    TdlgStockTurnEnq &w = enquiry(f);
    EXPECT_EQ(cell(w.grids[0], -1, "Latest Cost"), "");
    EXPECT_EQ(cell(w.grids[0], -1, "Avg.Cost"), "<no column Avg.Cost>");
}

TEST_F(TurnoverTest, AverageCostLogOfTheCurrentStoreInWritingOrder)
{
    addItem("A1");
    balance("STK_MOVEMENT", "S001", "A1", 1, 0, 0, 0, 0, 1, 1);
    // Every line gets the same sequence number, so that number cannot account for the order found
    // at the end; the time does.
    const auto log = [this](const QString &id, const QString &store, int minute, double avg) {
        db::exec(his,
                 "INSERT INTO STK_STOCKCOST_LOG (S_ID, S_STORE, S_SEQNO, S_LINKCODE, S_CALCAVGCOST, S_UPDATE) "
                 "VALUES (?, ?, 1, 'A1', ?, ?)",
                 {id, store, avg, QDateTime(QDate(2024, 5, 1), QTime(10, minute))});
    };
    // The lines go in out of time order, 10:30 before 10:10, and the S002 line falls between them,
    // so both the sorting and the store filter have to work to give R1, R2.
    log("R2", "S001", 30, 2.0);
    log("R1", "S001", 10, 1.0);
    log("R3", "S002", 20, 9.0);
    TfrmStock &f = open();
    f.dm().tblStock->locate("M_PLUCODE", "A1");
    // The item's only movement row is for S001, which makes that the current store; without a row
    // there would be none to select the log by.
    ASSERT_FALSE(f.dm().tblMovement->isEmpty());
    TdlgAvgCostLog w(f);
    QStringList ids;
    for (w.log().first(); !w.log().eof(); w.log().next())
        ids << w.log().fieldByName("S_ID").asTrimmed();
    EXPECT_EQ(ids, (QStringList{"R1", "R2"}));
}

} // namespace
