// The sales update's groups and package parts written several a statement
// (stock::SaleWriter): each sequence of writes leaves a store's balance rows
// exactly as the single writes leave another store's (an item twice, rows
// missing, a part of a package beside the item sold alone, a partial last
// block), sixteen a statement; and a group failing in a later block rolls
// the whole store back.
#include "SalesFixture.h"

#include "platform/db/Errors.h"
#include "platform/db/StatementLog.h"
#include "stock/SaleGroups.h"

using namespace salestest;
using Outcome = period::StorePostingResult::Outcome;

namespace {

// A sale group (part = false) or a package part sold.
struct Write {
    QString item;
    double qty;
    bool part = false;
    bool movesBalance = true;
    int closeDay = 2;
};

struct Case {
    const char *name;
    QStringList present;   // items with a balance row in both stores before
    std::vector<Write> writes;
};

std::vector<Write> manySales(int n)
{
    std::vector<Write> w;
    for (int i = 0; i < n; ++i)
        w.push_back({"I" + QString::number(i), double(i + 1)});
    return w;
}

} // namespace

class SaleRowsTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        store("S02");
    }
    stock::BalanceKey key(const QString &store, const QString &item) { return {store, item.left(15), "1", item}; }
    stock::SaleGroup group(const Write &w)
    {
        stock::SaleGroup g;
        g.quantity = w.qty;
        g.cost = w.qty * 2;
        g.discount = w.qty / 4;
        g.amount = w.qty * 3;
        g.movesBalance = w.movesBalance;
        g.closeDate = QDate(2026, 3, w.closeDay);
        return g;
    }
    // Every column of a store's balance rows but the store and the time
    // stamp, by item, and whether a package part's write (stamped
    // `partsTime`) was the row's last.
    std::vector<db::Row> rowsOf(const QString &store, const QDateTime &partsTime)
    {
        QStringList columns;
        for (const db::Row &c : db::rows(stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                                " WHERE RDB$RELATION_NAME = 'STK_MOVEMENT' ORDER BY RDB$FIELD_POSITION"))
            if (c.at(0).toString() != "S_STORE" && c.at(0).toString() != "S_UPDATE")
                columns << c.at(0).toString();
        return db::rows(stk(),
                        "SELECT " + columns.join(", ") + ", CASE WHEN S_UPDATE = ? THEN 1 ELSE 0 END"
                        " FROM STK_MOVEMENT WHERE S_STORE = ? ORDER BY S_PLULINKID",
                        {partsTime, store});
    }
};

TEST_F(SaleRowsTest, BatchedWritesLeaveTheRowsTheSingleWritesLeave)
{
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    const std::vector<Case> cases = {
        {"an item twice, in one block and a block apart, the later close date kept",
         {"A", "B"},
         [] {
             std::vector<Write> w = {{"A", 1, false, true, 3}, {"B", 2}, {"A", 4, false, true, 2}};
             for (int i = 0; i < 16; ++i)
                 w.push_back({"B", 1});
             w.push_back({"A", 5, false, true, 1});
             return w;
         }()},
        {"rows missing, each met twice in one block, one without a balance move",
         {"A"},
         {{"N1", 1}, {"A", 1}, {"N1", 2}, {"N2", 3, false, false}, {"N2", 1, false, false}, {"N3", 2, true}, {"N3", 1, true}}},
        {"a part of a package beside the item sold alone, in turns",
         {"A", "P"},
         {{"A", 1}, {"A", 2, true}, {"A", 3}, {"P", 1, true, false}, {"A", 4, true}, {"N4", 1, true}, {"N4", 2},
          {"P", 2, true}, {"A", 5}}},
        {"a partial last block: 16 + 4 + 1 rows", {}, manySales(21)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        for (const QString &item : c.present)
            for (const QString s : {"S01", "S02"})
                balance(item, 5, s);
        {
            db::Transaction tx(stk());
            for (const Write &w : c.writes)
                if (w.part)
                    stock::PostPackagePartSale(stk(), key("S01", w.item), w.qty, w.movesBalance, 1.5, now);
                else
                    stock::PostSale(stk(), key("S01", w.item), group(w), 1.5);
            tx.commit();
        }
        {
            db::Transaction tx(stk());
            stock::SaleWriter writer(stk(), 16);
            for (const Write &w : c.writes)
                if (w.part)
                    writer.packagePart(key("S02", w.item), w.qty, w.movesBalance, 1.5, now);
                else
                    writer.sale(key("S02", w.item), group(w), 1.5);
            writer.flush();
            tx.commit();
        }
        const std::vector<db::Row> single = rowsOf("S01", now), batched = rowsOf("S02", now);
        ASSERT_EQ(batched.size(), single.size());
        for (size_t i = 0; i < single.size(); ++i)
            EXPECT_EQ(batched[i], single[i]) << "row " << i << " " << single[i].at(0).toString().toStdString();
    }
}

TEST_F(SaleRowsTest, RowsPresentGoSixteenAStatement)
{
    const std::vector<Write> writes = manySales(21);
    for (const Write &w : writes)
        balance(w.item, 5);
    db::Transaction tx(stk());
    stock::SaleWriter writer(stk(), 16);
    const qint64 before = db::statementsRun();
    for (const Write &w : writes)
        writer.sale(key("S01", w.item), group(w), 1.5);
    writer.flush();
    EXPECT_EQ(db::statementsRun() - before, 3) << "a block of 16, one of 4, the last row alone";
    tx.commit();
    EXPECT_DOUBLE_EQ(mv("I20", "S_BALANCE").toDouble(), 5 - 21);
}

TEST_F(SaleRowsTest, AGroupFailingInALaterBlockRollsTheWholeStoreBack)
{
    receipt(1, day(2));
    for (int i = 0; i < 20; ++i) {
        const QString id = "I" + QString::number(i);
        item(id);
        balance(id, 10);
        line(1, i + 1, day(2), {id, 1});
    }
    // the eighteenth group's write is refused: it runs in the second block
    db::runScript(stk(), "CREATE EXCEPTION E_FAIL 'balance write refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_FAIL FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                         " IF (NEW.S_PLULINKID = 'I17') THEN EXCEPTION E_FAIL; END^\n"
                         "SET TERM ; ^\n");
    // in blocks of 16 the write of I17 fails in the second block, at the end
    {
        db::Transaction tx(stk());
        stock::SaleWriter writer(stk(), 16);
        for (int i = 0; i < 20; ++i)
            writer.sale(key("S01", "I" + QString::number(i)), group({"I", 1}), 2);
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = 'I0'").toDouble(), 9)
            << "the first block ran when it was full";
        EXPECT_THROW(writer.flush(), db::DbError);
        tx.rollback();
    }
    EXPECT_DOUBLE_EQ(mv("I0", "S_BALANCE").toDouble(), 10);
    // and through the store's posting, in the blocks of its connection
    const auto failed = post(2, 2);
    EXPECT_EQ(failed.outcome, Outcome::RolledBack);
    EXPECT_TRUE(failed.statusText.contains("balance write refused")) << failed.statusText.toStdString();
    for (int i = 0; i < 20; ++i) {
        const QString id = "I" + QString::number(i);
        EXPECT_DOUBLE_EQ(mv(id, "S_BALANCE").toDouble(), 10) << id.toStdString();
        EXPECT_DOUBLE_EQ(mv(id, "S_SALE").toDouble(), 0) << id.toStdString();
    }
    EXPECT_EQ(lineFlag(1, 1), "N");
    EXPECT_EQ(receiptFlag(1), "N");
    EXPECT_EQ(salesFlag(), "F");

    db::exec(stk(), "DROP TRIGGER T_FAIL");
    ASSERT_EQ(post(2, 2).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("I0", "S_BALANCE").toDouble(), 9);
    EXPECT_DOUBLE_EQ(mv("I19", "S_SALE").toDouble(), 1);
    EXPECT_EQ(lineFlag(1, 20), "T");
}
