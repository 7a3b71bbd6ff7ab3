// The postings' balance increments run several rows a statement: every row
// ends exactly as the single statements leave it (rows made where missing,
// one row's moves in the order they came, the rounded path's locked read
// after the row's earlier moves), and a failing block keeps nothing.
#include "MovementFixture.h"
#include "RacingRounds.h"

#include "platform/db/Errors.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <functional>
#include <map>

namespace {

// Every stored figure of a balance row a posting moves (not the stamp).
const QString Figures = QStringLiteral(
    "S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, S_ADJUST, S_ADJUST_COST, S_YADJUST, S_YADJUST_COST,"
    " S_PROIN, S_PROIN_COST, S_YPROIN, S_YPROIN_COST, S_PROOUT, S_PROOUT_COST, S_YPROOUT, S_YPROOUT_COST,"
    " S_TRFIN, S_TRFIN_COST, S_YTRFIN, S_YTRFIN_COST, S_TRFOUT, S_TRFOUT_COST, S_YTRFOUT, S_YTRFOUT_COST");

// One move of a case: a balance move or a transfer's side, in store 0 or 1
// of the side that runs it.
struct Step {
    int store = 0;
    QString item;
    std::optional<stock::BalanceMove> balance;
    std::optional<stock::StoreMove> transfer;
    double unitCost = 1.25;
};

Step adjust(const QString &item, double q, bool withCost = true, bool rounded = false)
{
    stock::BalanceMove m;
    m.counter = stock::Counter::Adjust;
    m.balance = q;
    m.quantity = q;
    m.withCost = withCost;
    m.rounded = rounded;
    return {0, item, m, std::nullopt};
}

Step part(const QString &item, double q)
{
    // a component taken out by a production: balance and counter differ
    stock::BalanceMove m;
    m.counter = stock::Counter::ProductionOut;
    m.balance = -q;
    m.quantity = q;
    m.rounded = false;
    return {0, item, m, std::nullopt};
}

Step side(int store, const QString &item, double q, std::optional<double> cost, std::optional<double> average = {},
          bool codes = false)
{
    stock::StoreMove m;
    m.counter = store == 0 ? stock::Counter::TransferOut : stock::Counter::TransferIn;
    m.balance = store == 0 ? -q : q;
    m.quantity = q;
    m.cost = cost;
    m.average = average;
    m.writesCodes = codes;
    return {store, item, std::nullopt, m, 0.75};
}

struct Case {
    const char *name;
    QStringList existing;   // rows made before the moves, in both stores
    std::vector<Step> steps;
    bool rounding = false;
};

std::vector<Step> manyAdjustments(int n, const std::function<QString(int)> &item)
{
    std::vector<Step> steps;
    for (int i = 0; i < n; ++i)
        steps.push_back(adjust(item(i), 0.5 + i));
    return steps;
}

QStringList items(const QString &prefix, int n)
{
    QStringList all;
    for (int i = 0; i < n; ++i)
        all << prefix + QString::number(i);
    return all;
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"one item several times", {"E0", "E1"},
                   {adjust("E0", 3), adjust("E1", 1), adjust("E0", -2), adjust("E0", 5.5), adjust("E1", -0.25)}});
    // 21 moves: a block of 16, a quarter block and a single; rows missing
    // first, in the middle and last of the full block, one of them met
    // again in the quarter block
    {
        std::vector<Step> steps = manyAdjustments(21, [](int i) { return "E" + QString::number(i); });
        steps[0].item = "M0";
        steps[7].item = "M7";
        steps[15].item = "M15";
        steps[18].item = "M7";
        QStringList existing = items("E", 21);
        all.push_back({"missing rows first, middle and last of a block", existing, steps});
    }
    all.push_back({"a partial last block", items("E", 22),
                   manyAdjustments(22, [](int i) { return "E" + QString::number(i % 22); })});
    all.push_back({"package parts on the lines' rows",
                   {"E0", "E1"},
                   {adjust("E0", 4), part("E0", 2), adjust("E0", 1, false), part("E1", 3), adjust("E1", 2),
                    part("M0", 1), adjust("M0", 6), part("M0", 2)}});
    // the part is priced by the destination row's average, which the line
    // before it set: the two must not swap; a row made for its first move
    // takes the next one whole, with its average
    all.push_back({"transfer sides, the destination row missing",
                   {"E0"},
                   {side(0, "E0", 4, 10.0), side(1, "E0", 4, 10.0, 2.5), side(1, "E0", 2, std::nullopt, 1.75, true),
                    side(0, "M1", 3, 6.0), side(1, "M1", 3, 6.0, 2.0), side(1, "M1", 1, 2.0, 2.2, true),
                    side(1, "M2", 2, std::nullopt, 3.0, true), side(0, "E0", 1, std::nullopt, {}, true),
                    side(1, "M4", 3, 6.0, 2.0), side(1, "M4", 1, 2.0, 2.2)}});
    // the line's statement is met first on another row: the row's part
    // must still run before its line
    all.push_back({"a part's move before a line's of the same row",
                   {"E0", "E1"},
                   {side(1, "E1", 1, 2.0, 2.2), side(1, "E0", 2, std::nullopt, 1.75, true), side(1, "E0", 4, 10.0, 2.5),
                    side(0, "E0", 1, std::nullopt, {}, true), side(0, "E0", 3, 4.5)}});
    // the locked read of the rounded path comes between plain moves of its row
    all.push_back({"rounded moves among plain ones",
                   {"E0", "E1"},
                   {adjust("E0", 0.3333), adjust("E1", 1.0001), adjust("E0", 0.3333, true, true), adjust("E0", 0.3333),
                    adjust("E1", 0.5, true, true), adjust("M0", 0.123), adjust("M0", 0.4567, true, true)},
                   true});
    return all;
}

class BalanceMovesTest : public MovementTest {
protected:
    void TearDown() override
    {
        GENERAL_ROUNDING_CALCULATION = false;
        MovementTest::TearDown();
    }

    static QString storeOf(const QString &sideName, int store) { return sideName + QString::number(store); }

    void seed(const QString &sideName, const QStringList &existing)
    {
        for (int store = 0; store < 2; ++store)
            for (const QString &item : existing) {
                const double n = item.mid(1).toDouble();
                db::exec(stk(),
                         "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST,"
                         " S_ADJUST, S_ADJUST_COST, S_YADJUST, S_YADJUST_COST, S_PROOUT, S_PROOUT_COST, S_YPROOUT,"
                         " S_YPROOUT_COST, S_TRFIN, S_TRFIN_COST, S_YTRFIN, S_YTRFIN_COST, S_TRFOUT, S_TRFOUT_COST,"
                         " S_YTRFOUT, S_YTRFOUT_COST) VALUES (?, ?, 'old', ?, ?, ?, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,"
                         " 12, 13, 14, 15, 16)",
                         {storeOf(sideName, store), item, item + "-1", 10 + n, 1.1 + n / 7});
            }
    }

    static stock::BalanceKey keyOf(const QString &sideName, const Step &s)
    {
        return {storeOf(sideName, s.store), s.item, "1", s.item + "-1"};
    }

    // The moves one statement each, as the single functions run them.
    void runSingly(const std::vector<Step> &steps)
    {
        db::Transaction tx(stk());
        for (const Step &s : steps) {
            if (s.balance)
                stock::MoveBalance(stk(), keyOf("A", s), *s.balance, [&s] { return s.unitCost; });
            else
                stock::MoveStock(stk(), keyOf("A", s), *s.transfer, s.unitCost);
        }
        tx.commit();
    }

    // The same moves held back and run `rowsPerBlock` rows a statement.
    void runHeld(const std::vector<Step> &steps, int rowsPerBlock)
    {
        db::Transaction tx(stk());
        stock::BalanceMoves moves(stk(), rowsPerBlock);
        for (const Step &s : steps) {
            if (s.balance)
                moves.move(keyOf("B", s), *s.balance, s.unitCost);
            else
                moves.move(keyOf("B", s), *s.transfer, s.unitCost);
        }
        moves.flush();
        EXPECT_EQ(moves.held(), 0);
        tx.commit();
    }

    // Every column of the balance rows but the store and the write stamp.
    QString everyColumn()
    {
        QStringList columns;
        for (const db::Row &r : db::rows(stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                                " WHERE RDB$RELATION_NAME = 'STK_MOVEMENT' ORDER BY RDB$FIELD_POSITION"))
            if (r.at(0).toString() != "S_STORE" && r.at(0).toString() != "S_UPDATE")
                columns << r.at(0).toString();
        return columns.join(", ");
    }

    // The side's rows, store by store, without the side's letter, a line each.
    std::string rowsOf(const QString &sideName, const QString &columns = Figures)
    {
        QStringList all;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT SUBSTRING(S_STORE FROM 2), " + columns +
                                             " FROM STK_MOVEMENT WHERE S_STORE STARTING WITH ? ORDER BY 1, S_PLULINKID",
                                         {sideName})) {
            QStringList values;
            for (const QVariant &v : r)
                values << (v.isNull() ? QStringLiteral("null") : v.toString());
            all << values.join(' ');
        }
        return all.join('\n').toStdString();
    }
};

} // namespace

TEST_F(BalanceMovesTest, HeldMovesLeaveEveryRowAsTheSingleStatementsDo)
{
    QtyRoundDigits = -2;
    CosRoundDigits = -2;
    GENERAL_ROUNDING_METHOD = 0;
    // blocks as on a server, and one statement a move as on the embedded engine
    for (const int rowsPerBlock : {16, 1})
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.name) + ", rows a block " + std::to_string(rowsPerBlock));
            GENERAL_ROUNDING_CALCULATION = c.rounding;
            db::exec(stk(), "DELETE FROM STK_MOVEMENT");
            seed("A", c.existing);
            seed("B", c.existing);
            const std::string seeded = rowsOf("A");
            runSingly(c.steps);
            runHeld(c.steps, rowsPerBlock);
            const std::string single = rowsOf("A", everyColumn());
            EXPECT_NE(single, seeded) << "the case moves rows";
            EXPECT_EQ(rowsOf("B", everyColumn()), single);
        }
}

// Rows made several at a time are stored filled first and then given their
// values: each ends holding exactly what a plain insert of the same values
// leaves, in every column, whatever the rows' number against the group the
// ledger fills together; a row another user made first is left as it is.
TEST_F(BalanceMovesTest, RowsMadeTogetherHoldWhatAPlainInsertLeaves)
{
    const QStringList given{"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", "M_MAXLEVEL",
                            "S_STKTAKE_FLAG", "S_UPDATE"};
    const QDateTime stamp(QDate(2026, 3, 4), QTime(5, 6, 7));
    const auto values = [&](const QString &sideName, int i) {
        const QString item = "R" + QString::number(i);
        return QVariantList{storeOf(sideName, i % 2), item, "1", item + "-1", 1.1 + i, i % 3 ? QVariant(7.5) : QVariant(),
                            "N", stamp};
    };
    for (const int count : {1, 3, 4, 5, 9}) {
        SCOPED_TRACE(std::to_string(count) + " rows");
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        std::vector<QVariantList> rows;
        for (int i = 0; i < count; ++i) {
            db::exec(stk(),
                     "INSERT INTO STK_MOVEMENT (" + given.join(", ") + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     values("A", i));
            rows.push_back(values("B", i));
        }
        // one of them is there already, with a balance of its own
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                        " VALUES ('B0', 'R0', '1', 'R0-1', 42)");
        db::Transaction tx(stk());
        EXPECT_EQ(stock::MakeBalanceRows(stk(), given, rows, true), count - 1);
        tx.commit();
        const db::Row kept = db::rows(stk(), "SELECT S_BALANCE, S_AVGCOST, S_SALE, S_LPDATE FROM STK_MOVEMENT"
                                             " WHERE S_STORE = 'B0' AND S_PLULINKID = 'R0-1'")
                                 .front();
        EXPECT_EQ(kept.at(0).toDouble(), 42);
        EXPECT_EQ(kept.at(1).toDouble(), 0);
        EXPECT_EQ(kept.at(2).toDouble(), 0);
        EXPECT_TRUE(kept.at(3).isNull());
        db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_PLULINKID = 'R0-1'");
        EXPECT_EQ(rowsOf("B", everyColumn() + ", S_UPDATE"), rowsOf("A", everyColumn() + ", S_UPDATE"));
    }
    // without skipPresent a row that exists fails the call
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID) VALUES ('B0', 'R0-1')");
    db::Transaction tx(stk());
    EXPECT_THROW(stock::MakeBalanceRows(stk(), given, {values("B", 0)}), db::KeyViolation);
    tx.rollback();
}

// Held moves are run before anything else touches their row: what a locked
// read or a settle finds already has them.
TEST_F(BalanceMovesTest, ARowIsSettledBeforeItIsReadOrWrittenOtherwise)
{
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('B0', 'E0', '1', 'E0-1', 10, 2)");
    db::Transaction tx(stk());
    stock::BalanceMoves moves(stk(), 16);
    const stock::BalanceKey e0{"B0", "E0", "1", "E0-1"}, other{"B0", "E1", "1", "E1-1"};
    moves.move(e0, adjust("E0", 5).balance.value(), 1.0);
    moves.move(other, adjust("E1", 1).balance.value(), 1.0);
    EXPECT_EQ(moves.held(), 2);
    EXPECT_DOUBLE_EQ(stock::Balance(stk(), "B0", "E0-1"), 10) << "held, not run yet";
    moves.settle(other);
    EXPECT_EQ(moves.held(), 0) << "a held row settles every held move";
    EXPECT_DOUBLE_EQ(stock::Balance(stk(), "B0", "E0-1"), 15);
    moves.move(e0, adjust("E0", 1).balance.value(), 1.0);
    moves.settle({"B0", "E9", "1", "E9-1"});
    EXPECT_EQ(moves.held(), 1) << "a row with nothing held runs nothing";
    tx.rollback();
}

// A block that fails keeps none of the posting's moves, earlier blocks
// included, once the transaction rolls back; the error is the statement's.
TEST_F(BalanceMovesTest, AFailingLaterBlockLeavesNoBalanceChanged)
{
    seed("B", items("E", 20));
    // its cost twin (quantity x average) overflows the engine's doubles
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_AVGCOST = 1e303 WHERE S_PLULINKID = 'E18-1'");
    const std::string before = rowsOf("B");
    bool failed = false;
    {
        db::Transaction tx(stk());
        stock::BalanceMoves moves(stk(), 16);
        try {
            for (int i = 0; i < 20; ++i) {
                stock::BalanceMove m = *adjust("E", 1e6).balance;
                moves.move({"B0", "E" + QString::number(i), "1", "E" + QString::number(i) + "-1"}, m, 1.0);
            }
            moves.flush();
        } catch (const db::DbError &) {
            failed = true;
        }
        ASSERT_TRUE(failed) << "the overflowing row fails its block";
        EXPECT_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'B0' AND S_PLULINKID = 'E0-1'")
                      .toDouble(),
                  10 + 1e6)
            << "the first block ran in the transaction";
        tx.rollback();
    }
    EXPECT_EQ(rowsOf("B"), before);
}

// Two writers holding back moves of the same rows, each round its own
// transaction on its own connection, some rows missing at the start (made
// by whichever writer comes first): every row ends with exactly the moves
// of the rounds that committed, whichever writer won each row.
TEST_F(BalanceMovesTest, TwoWritersHoldingMovesOfTheSameRowsEndWithTheExactSums)
{
    constexpr int Rounds = 15, Rows = 21;
    const QStringList missing{"E0", "E10", "E15"};
    QStringList existing = items("E", Rows);
    for (const QString &m : missing)
        existing.removeAll(m);
    seed("B", existing);
    std::map<QString, double> start;
    for (const QString &item : items("E", Rows))
        start[item] = db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'B0' AND S_PLULINKID = ?",
                                 {item + "-1"})
                          .toDouble();
    const auto moveOf = [](int i) { return 0.25 * (i + 1); };
    RacingRounds rounds;
    const auto run = [&](const QString &name) {
        rounds.run(name, env.dbFile("POSSTK"), Rounds, [&](db::Database other) {
            stock::BalanceMoves moves(other, 16);
            for (int i = 0; i < Rows; ++i) {
                const QString item = "E" + QString::number(i);
                moves.move({"B0", item, "1", item + "-1"}, *adjust(item, moveOf(i)).balance, 1.0);
            }
            moves.flush();
        });
    };
    testsupport::together([&] { run("CoHeldMovesA"); }, [&] { run("CoHeldMovesB"); });
    for (const char *name : {"CoHeldMovesA", "CoHeldMovesB"})
        db::disconnect(name);
    const int committed = rounds.committed;
    const QStringList &failures = rounds.failures;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
    EXPECT_GT(committed, 0);
    for (int i = 0; i < Rows; ++i) {
        const QString item = "E" + QString::number(i);
        SCOPED_TRACE(item.toStdString());
        const db::Row r = db::rows(stk(), "SELECT S_BALANCE, S_YADJUST FROM STK_MOVEMENT WHERE S_STORE = 'B0'"
                                          " AND S_PLULINKID = ?",
                                   {item + "-1"})
                              .at(0);
        EXPECT_NEAR(r.at(0).toDouble(), start[item] + committed * moveOf(i), 1e-9) << committed;
        EXPECT_NEAR(r.at(1).toDouble(), (missing.contains(item) ? 0 : 3) + committed * moveOf(i), 1e-9);
    }
}
