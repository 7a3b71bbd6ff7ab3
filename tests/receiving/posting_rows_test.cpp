// The receiving posting's balance rows read and locked a slice at a time
// and its cost-log rows written several a statement: what each line finds
// and stores is what reading and writing it alone gave (an item twice, a
// row missing, more items than a slice, averaged costs), a log row failing
// in a later block rolls the whole posting back, and another workstation's
// increments of the rows while a posting runs are never written over.
#include "PostingFixture.h"
#include "LineTyping.h"

#include "platform/db/Connection.h"
#include "receiving/ReceivingItemCosts.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace receiving;
using documents::PostingResult;

namespace {

struct Line {
    QString plucode;
    double qty;
    double cost;
};
struct Row {
    QString plulinkid;
    double balance, average, receive, receiveCost;
};
struct Log {
    int seqNo;
    double priorQty, priorCost, newCost;
};
struct Case {
    const char *name;
    std::vector<std::pair<QString, std::pair<double, double>>> opening;   // balance and average of rows present
    std::vector<Line> lines;
    std::vector<Row> rows;
    std::vector<Log> logs;
};

// n items from P6 on, each received 2 at 8 over a row of 10 at 5 (the
// last `missing` without a row: 2 at the line's cost)
Case manyItems(int n, int missing)
{
    Case c{"more items than a slice of keys, a partial last block of log rows", {}, {}, {}, {}};
    for (int i = 0; i < n; ++i) {
        const QString code = "P" + QString::number(6 + i);
        const bool present = i < n - missing;
        if (present)
            c.opening.push_back({code + "-1", {10, 5}});
        c.lines.push_back({code, 2, 8});
        c.rows.push_back(present ? Row{code + "-1", 12, 5.5, 2, 16} : Row{code + "-1", 2, 8, 2, 16});
        c.logs.push_back(present ? Log{i + 1, 10, 5, 5.5} : Log{i + 1, 0, 2.5, 8});
    }
    return c;
}

} // namespace

class ReceivingPostingRowsTest : public ReceivingPostingTest {
protected:
    void SetUp() override
    {
        ReceivingPostingTest::SetUp();
        setup("CALCULATE_AVG_COST_RECEIVE", "T");
        for (int i = 6; i <= 30; ++i)
            addItem("P" + QString::number(i));
    }
    // A held note with one line per entry, each at its quantity and cost.
    QString noteOfLines(const std::vector<Line> &lines)
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        for (const Line &l : lines) {
            const int seq = dm->AddItem(id, "H", l.plucode);
            EXPECT_GT(seq, 0) << l.plucode.toStdString();
            EXPECT_TRUE(TypeIntoLine(*dm, id, seq, Typed::Qty, l.qty));
            EXPECT_TRUE(TypeIntoLine(*dm, id, seq, Typed::Cost, l.cost));
        }
        return id;
    }
};

TEST_F(ReceivingPostingRowsTest, EachLineFindsAndStoresWhatItsOwnReadAndWriteGave)
{
    const std::vector<Case> cases = {
        {"an item twice: the second line finds the first one's receipt",
         {{"P1-1", {10, 5}}},
         {{"P1", 10, 7}, {"P2", 1, 4}, {"P1", 10, 9}},
         {{"P1-1", 30, 7, 20, 160}, {"P2-1", 1, 4, 1, 4}},
         {{1, 10, 5, 6}, {2, 0, 2.5, 4}, {3, 20, 6, 7}}},
        {"a row missing, met twice: made by the first line, found by the second",
         {},
         {{"P3", 4, 3}, {"P3", 4, 6}},
         {{"P3-1", 8, 4.5, 8, 36}},
         {{1, 0, 2.5, 3}, {2, 4, 3, 4.5}}},
        manyItems(21, 2),
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        db::exec(env.db("POSHIS"), "DELETE FROM STK_STOCKCOST_LOG");
        for (const auto &[plulinkid, figures] : c.opening)
            setBalance(plulinkid, figures.first, figures.second);
        const QString note = noteOfLines(c.lines);
        ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
        for (const Row &r : c.rows) {
            SCOPED_TRACE(r.plulinkid.toStdString());
            EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_BALANCE").toDouble(), r.balance);
            EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_AVGCOST").toDouble(), r.average);
            EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_RECEIVE").toDouble(), r.receive);
            EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_RECEIVE_COST").toDouble(), r.receiveCost);
        }
        const std::vector<db::Row> logs = db::rows(env.db("POSHIS"),
                                                   "SELECT S_SEQNO, S_PRIORQTY, S_PRIORCOST, S_CALCAVGCOST, S_ID"
                                                   " FROM STK_STOCKCOST_LOG ORDER BY S_SEQNO");
        ASSERT_EQ(logs.size(), c.logs.size());
        for (size_t i = 0; i < logs.size(); ++i) {
            EXPECT_EQ(logs[i].mid(0, 4), (db::Row{double(c.logs[i].seqNo), c.logs[i].priorQty, c.logs[i].priorCost,
                                                  c.logs[i].newCost}))
                << "log row " << i;
            EXPECT_EQ(logs[i].at(4).toString(), note);
        }
    }
}

TEST_F(ReceivingPostingRowsTest, ALogRowFailingInALaterBlockLeavesNothingOfThePosting)
{
    Case c = manyItems(20, 0);
    for (const auto &[plulinkid, figures] : c.opening)
        setBalance(plulinkid, figures.first, figures.second);
    const QString note = noteOfLines(c.lines);
    // the eighteenth line's log row is refused: it goes in the second block
    db::runScript(env.db("POSHIS"), "CREATE EXCEPTION E_FAIL 'cost log refused';\n"
                                    "SET TERM ^ ;\n"
                                    "CREATE TRIGGER T_FAIL FOR STK_STOCKCOST_LOG BEFORE INSERT OR UPDATE AS BEGIN"
                                    " IF (NEW.S_SEQNO = 18) THEN EXCEPTION E_FAIL; END^\n"
                                    "SET TERM ; ^\n");
    EXPECT_EQ(post(note), PostingResult::RolledBack);
    EXPECT_TRUE(env.dialogs().last().contains("cost log refused")) << env.dialogs().last().toStdString();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "H");
    EXPECT_EQ(costLogRows(), 0) << "the first block's rows went with the posting";
    for (const Row &r : c.rows) {
        EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_BALANCE").toDouble(), 10) << r.plulinkid.toStdString();
        EXPECT_DOUBLE_EQ(movement(r.plulinkid, "S_AVGCOST").toDouble(), 5) << r.plulinkid.toStdString();
    }
    EXPECT_EQ(storeMark(), "");

    db::exec(env.db("POSHIS"), "DROP TRIGGER T_FAIL");
    ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(costLogRows(), 20);
    EXPECT_DOUBLE_EQ(movement("P25-1", "S_BALANCE").toDouble(), 12);
}

// Another workstation adds to the store's rows of the note's items, one row
// a transaction, while notes of them are posted: the posting reads the rows
// locked, so every increment of the other side is kept beside every
// posted receipt, whichever goes first.
TEST_F(ReceivingPostingRowsTest, IncrementsOfAnotherWorkstationDuringPostingsAreKept)
{
    setup("CALCULATE_AVG_COST_RECEIVE", "F");
    setBalance("P1-1", 100, 2);
    setBalance("P2-1", 100, 2);
    constexpr int Notes = 12;
    std::vector<QString> notes;
    for (int i = 0; i < Notes; ++i)
        notes.push_back(noteWith({2, 3}));

    db::Database other = db::connectDirect("RowsRaceStk", env.dbFile("POSSTK"));
    std::atomic<bool> done{false};
    std::atomic<int> added{0};
    std::thread increments([&] {
        for (int round = 0; !done || round < 20; ++round) {
            const QString item = round % 2 ? "P1-1" : "P2-1";
            try {
                db::Transaction tx(other);
                db::exec(other, "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + 1 WHERE S_STORE = 'S01'"
                                " AND S_PLULINKID = ?",
                         {item});
                tx.commit();
                ++added;
            } catch (const db::DbError &) {
                // refused by the posting's lock: nothing of it was kept
            }
            // leaves the posting room between increments; the sums hold either way
            QThread::msleep(3);
        }
    });
    int posted = 0;
    for (const QString &note : notes)
        if (post(note) == PostingResult::Done)
            ++posted;
    done = true;
    increments.join();
    db::disconnect("RowsRaceStk");

    EXPECT_GT(posted, 0);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STATUS = 'P'").toInt(), posted);
    const double balances = movement("P1-1", "S_BALANCE").toDouble() + movement("P2-1", "S_BALANCE").toDouble();
    EXPECT_DOUBLE_EQ(balances, 200 + 5.0 * posted + added) << posted << " posted, " << added << " added";
}

// The item-cost step finds the supplier's rows and the items of the note as
// read before the first line: an item twice without a row gets one row,
// made by its first line with the item's size grid; a row there before is
// left as it was.
TEST_F(ReceivingPostingRowsTest, TheItemCostStepFindsTheSupplierRowsReadBeforeTheFirstLine)
{
    RegisterReceivingItemCosts();
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_ORDERCOST)"
                    " VALUES ('P2-1', 'P2', '1', 'SUP1', 4.25)");
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_ORDERCOST)"
                    " VALUES ('P1-1', 'P1', '1', 'SUP2', 1)");
    const QString note = noteOfLines({{"P1", 2, 3}, {"P2", 1, 5}, {"P1", 1, 6}});
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS_ROW = 3, M_CS_COL = 4 WHERE M_PLULINKID = 'P1-1'");
    ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    const std::vector<db::Row> rows =
        db::rows(app(), "SELECT M_PLULINKID, M_SUPPLIER, M_ORDERCOST, M_CS_ROW, M_CS_COL FROM MAS_STOCK_SUPP"
                        " ORDER BY M_PLULINKID, M_SUPPLIER");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (db::Row{"P1-1", "SUP1", 3.0, 3, 4}));
    EXPECT_EQ(rows[1].mid(0, 3), (db::Row{"P1-1", "SUP2", 1.0}));
    EXPECT_EQ(rows[2].mid(0, 3), (db::Row{"P2-1", "SUP1", 4.25}));
    // the last receipt of each item is its last line's
    EXPECT_EQ(db::rows(stk(), "SELECT S_PLULINKID, S_LPCOST, S_QTY FROM STK_STOCK_SUPP ORDER BY S_PLULINKID"),
              (std::vector<db::Row>{{"P1-1", 6.0, 1.0}, {"P2-1", 5.0, 1.0}}));
}
