// Lines and rows written several a statement: the rows stored are the rows
// the single statements store, whole blocks and a partial last one alike,
// and a block that meets a failing row, a missing row or another user's row
// keeps none of its rows half-written.
#include "DocumentFixture.h"

#include "documents/KeyReads.h"
#include "platform/db/BatchStatement.h"
#include "platform/db/Errors.h"
#include "platform/db/StatementLog.h"

#include <QDateTime>
#include <stdexcept>

namespace {

class BatchWriteTest : public DocumentTest {
protected:
    // A table of its own: a key, a text, a number and a counter.
    void makeTable()
    {
        db::exec(stk(), "CREATE TABLE BATCH_ROWS (K INTEGER NOT NULL PRIMARY KEY, T VARCHAR(12), Q DOUBLE PRECISION,"
                        " N INTEGER DEFAULT 0)");
    }
    db::BatchStatement inserts(db::Database on)
    {
        return db::BatchStatement(on, "INSERT INTO BATCH_ROWS (K, T, Q) VALUES (?, ?, ?)",
                                  {"TYPE OF COLUMN BATCH_ROWS.K", "TYPE OF COLUMN BATCH_ROWS.T",
                                   "TYPE OF COLUMN BATCH_ROWS.Q"});
    }
    std::vector<db::Row> stored(db::Database on) { return db::rows(on, "SELECT K, T, Q, N FROM BATCH_ROWS ORDER BY K"); }
    std::vector<int> keys(db::Database on)
    {
        std::vector<int> k;
        for (const db::Row &r : db::rows(on, "SELECT K FROM BATCH_ROWS WHERE N = 0 OR N IS NULL ORDER BY K"))
            k.push_back(r.at(0).toInt());
        return k;
    }
    std::vector<db::Row> lines(const QString &id)
    {
        // every column the line table has, but the document's own key and number
        std::vector<db::Row> rows = db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id});
        for (db::Row &r : rows) {
            r[0] = QVariant();   // S_ID
            r[3] = QVariant();   // S_REFNO
        }
        return rows;
    }
};

// Lines of every shape a batch meets: further columns of their own (one
// with a memo), texts that need the whole character set, values that round.
std::vector<documents::LineInput> mixedLines(int count)
{
    std::vector<documents::LineInput> out;
    for (int i = 0; i < count; ++i) {
        documents::LineInput line = testkind::Line(i % 3 ? "P2" : "P1", (i % 7) - 3.125, 1.0 / (i + 3));
        line.price = 2.0 / 3.0 * i;
        line.reason = i % 5 ? QStringLiteral("R%1 ÄÖü 東京").arg(i) : QString();
        if (i % 11 == 4)
            line.values = {{"S_FOC", 1.5 * i}, {"S_MEMO", QStringLiteral("memo %1").arg(i)}};
        else if (i % 11 == 9)
            line.values = {{"S_EXPIRED", QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5))}, {"S_QTY", 99.0}};
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST_F(BatchWriteTest, LinesAddedInBlocksAreStoredAsLinesAddedOneByOne)
{
    // whole blocks, a partial last one, the quarter blocks and singles, and
    // runs of lines broken by lines with columns of their own; in a server's
    // blocks and in the embedded engine's one line a statement
    for (int count : {1, 3, 4, 15, 16, 17, 37, 70}) {
        for (int perStatement : {db::RowsPerRemoteBlock, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 lines, %2 a statement").arg(count).arg(perStatement).toStdString());
            dm->LinesPerStatement = perStatement;
            const std::vector<documents::LineInput> input = mixedLines(count);
            const QString single = dm->NewDocument();
            for (const documents::LineInput &line : input)
                ASSERT_GT(dm->AddLine(single, "H", line), 0);
            const QString batched = dm->NewDocument();
            ASSERT_TRUE(dm->AddLines(batched, "H", input));
            const std::vector<db::Row> expected = lines(single), got = lines(batched);
            ASSERT_EQ(int(expected.size()), count);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
            const QString totals = "SELECT S_QTY, S_COSTTOTAL, S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?";
            EXPECT_EQ(db::rows(stk(), totals, {batched}), db::rows(stk(), totals, {single}));
        }
    }
}

TEST_F(BatchWriteTest, ADocumentsLinesTakeAFractionOfTheStatementsOfItsLines)
{
    std::vector<documents::LineInput> input;
    for (int i = 0; i < 160; ++i)
        input.push_back(testkind::Line(i % 2 ? "P2" : "P1", 1, 1));
    const QString id = dm->NewDocument();
    dm->LinesPerStatement = documents::RowsPerWriteFor("shop-server:/data/POSSTK.FDB");
    const qint64 before = db::statementsRun();
    ASSERT_TRUE(dm->AddLines(id, "H", input));
    // as on a server: 10 blocks of lines, the two items' reads, the status
    // test, the number and the totals: far below one statement a line
    EXPECT_LT(db::statementsRun() - before, 30);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 160);
}

TEST_F(BatchWriteTest, ALineThatFailsInABlockLeavesTheDocumentAsItWas)
{
    const QString id = documentWith({1, 2});
    const std::vector<db::Row> before = lines(id);
    const db::Row totals = db::rows(stk(), "SELECT S_QTY, S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).front();
    for (int failing : {0, 15, 20, 36}) {
        for (int perStatement : {db::RowsPerRemoteBlock, 1}) {
            SCOPED_TRACE(QStringLiteral("line %1 fails, %2 a statement").arg(failing).arg(perStatement).toStdString());
            dm->LinesPerStatement = perStatement;
            std::vector<documents::LineInput> input = mixedLines(37);
            input[size_t(failing)].plucode = QString(40, QChar('X'));   // longer than its column
            EXPECT_THROW(dm->AddLines(id, "H", input), db::DbError);
            EXPECT_EQ(lines(id), before);
            EXPECT_EQ(db::rows(stk(), "SELECT S_QTY, S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).front(), totals);
        }
    }
}

TEST_F(BatchWriteTest, ABlockWithAFailingRowKeepsNoneOfItsRows)
{
    makeTable();
    db::Transaction tx(stk());
    db::BatchStatement batch = inserts(stk());
    // rows 0-15 are a whole block; 16-19 a quarter block whose third row
    // repeats a key
    for (int k = 0; k < 20; ++k)
        batch.add({k == 18 ? 3 : k, QStringLiteral("t%1").arg(k), k * 0.5});
    EXPECT_THROW(batch.flush(), db::DbError);
    std::vector<int> expected;
    for (int k = 0; k < 16; ++k)
        expected.push_back(k);
    EXPECT_EQ(keys(stk()), expected);
    tx.rollback();
    EXPECT_TRUE(keys(stk()).empty());
}

TEST_F(BatchWriteTest, CheckedRowsReportTheRowsThatChangedNothing)
{
    makeTable();
    {
        db::BatchStatement batch = inserts(stk());
        for (int k = 0; k < 41; ++k)
            if (k != 5 && k != 17 && k != 40)
                batch.add({k, QString(), 0.0});
        batch.flush();
    }
    db::Transaction tx(stk());
    db::BatchStatement increments(stk(), "UPDATE BATCH_ROWS SET N = N + ?, T = 'x?' WHERE K = ?",
                                  {"INTEGER", "TYPE OF COLUMN BATCH_ROWS.K"});
    increments.checkRows();
    // 41 rows: two whole blocks, two quarter blocks, the last row alone
    for (int k = 0; k < 41; ++k)
        increments.add({k + 1, k});
    increments.flush();
    tx.commit();
    EXPECT_EQ(increments.missedRows(), (std::vector<qint64>{5, 17, 40}));
    EXPECT_EQ(increments.rowsRun(), 41);
    for (const db::Row &r : stored(stk())) {
        EXPECT_EQ(r.at(3).toInt(), r.at(0).toInt() + 1);
        EXPECT_EQ(r.at(1).toString(), "x?");   // a mark in a literal is text
    }
    db::BatchStatement outside(stk(), "UPDATE BATCH_ROWS SET N = 0 WHERE K = ?", {"INTEGER"});
    outside.checkRows();
    outside.add({1});
    outside.add({2});
    EXPECT_THROW(outside.flush(), std::logic_error);
}

TEST_F(BatchWriteTest, ABlockThatMeetsAnotherUsersRowKeepsNoneOfItsRows)
{
    makeTable();
    {
        db::BatchStatement batch = inserts(stk());
        for (int k = 0; k < 32; ++k)
            batch.add({k, QString(), 0.0});
        batch.flush();
    }
    const int wait = db::lockTimeout();
    db::setLockTimeout(1);
    const db::Database other = db::connectDirect("CoBatchOther", env.dbFile("POSSTK"));
    {
        db::Transaction holding(other);
        ASSERT_EQ(db::exec(other, "UPDATE BATCH_ROWS SET N = 100 WHERE K = 21"), 1);
        db::Transaction tx(stk());
        db::BatchStatement increments(stk(), "UPDATE BATCH_ROWS SET N = N + 1 WHERE K = ?", {"INTEGER"});
        increments.checkRows();
        for (int k = 0; k < 31; ++k)
            increments.add({k});
        // the first block ran when it was full; the second runs as its last
        // row comes, and meets the held row
        EXPECT_THROW(increments.add({31}), db::DbError);
        const std::vector<db::Row> seen = stored(stk());
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(seen.at(size_t(k)).at(3).toInt(), k < 16 ? 1 : 0) << k;
    }
    db::disconnect("CoBatchOther");
    db::setLockTimeout(wait);
    for (const db::Row &r : stored(stk()))
        EXPECT_EQ(r.at(3).toInt(), 0);
}

TEST(KeyReadsTest, AServerIsAskedForFourTimesTheKeysAndSentBlocksOfLinesAStatement)
{
    const struct {
        const char *connectText;
        int keys;
        int lines;
    } cases[] = {{"/data/POSSTK.FDB", documents::KeysPerRead, 1},
                 {"C:\\DATA\\POSSTK.FDB", documents::KeysPerRead, 1},
                 {"127.0.0.1:/data/POSSTK.FDB", documents::KeysPerRemoteRead, db::RowsPerRemoteBlock},
                 {"shop-server/3051:C:\\DATA\\POSSTK.FDB", documents::KeysPerRemoteRead, db::RowsPerRemoteBlock}};
    for (const auto &c : cases) {
        EXPECT_EQ(documents::KeysPerReadFor(c.connectText), c.keys) << c.connectText;
        EXPECT_EQ(documents::RowsPerWriteFor(c.connectText), c.lines) << c.connectText;
    }
    EXPECT_EQ(documents::KeysPerRemoteRead, 4 * documents::KeysPerRead);
}
