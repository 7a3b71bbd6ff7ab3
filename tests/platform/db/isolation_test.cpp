#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using testsupport::TestEnv;

// A snapshot neither reads nor updates a row committed after it began; a
// transaction made without saying its isolation is read committed, also
// right after a snapshot and after a snapshot that could not begin.
TEST(TransactionIsolation, SnapshotLeavesRowsCommittedMeanwhileAlone)
{
    TestEnv env;
    db::Database mine = db::connectDirect("CoSnapMine", env.dbFile("POSTMP"));
    db::Database other = db::connectDirect("CoSnapOther", env.dbFile("POSTMP"));
    db::exec(mine, "CREATE TABLE T_SNAP (K INTEGER NOT NULL PRIMARY KEY, F VARCHAR(1))");
    db::exec(mine, "INSERT INTO T_SNAP VALUES (1, 'N')");
    {
        db::Transaction tx(mine, db::Isolation::Snapshot);
        EXPECT_EQ(db::scalar(mine, "SELECT COUNT(*) FROM T_SNAP").toInt(), 1);
        db::exec(other, "INSERT INTO T_SNAP VALUES (2, 'N')");   // committed at once
        EXPECT_EQ(db::scalar(mine, "SELECT COUNT(*) FROM T_SNAP").toInt(), 1);
        EXPECT_EQ(db::exec(mine, "UPDATE T_SNAP SET F = 'T' WHERE F = 'N'"), 1);
        tx.commit();
    }
    EXPECT_EQ(db::scalar(mine, "SELECT F FROM T_SNAP WHERE K = 2").toString(), "N");
    {
        db::Transaction tx(mine);
        EXPECT_EQ(db::scalar(mine, "SELECT COUNT(*) FROM T_SNAP").toInt(), 2);
        db::exec(other, "INSERT INTO T_SNAP VALUES (3, 'N')");
        EXPECT_EQ(db::scalar(mine, "SELECT COUNT(*) FROM T_SNAP").toInt(), 3) << "read committed again";
    }
    // a snapshot that cannot begin changes nothing for the next transaction
    db::Transaction open(mine);
    EXPECT_THROW(db::Transaction again(mine, db::Isolation::Snapshot), db::DbError);
    open.rollback();
    db::Transaction next(mine);
    db::exec(other, "INSERT INTO T_SNAP VALUES (4, 'N')");
    EXPECT_EQ(db::scalar(mine, "SELECT COUNT(*) FROM T_SNAP").toInt(), 4);
    next.rollback();
    db::disconnect("CoSnapMine");
    db::disconnect("CoSnapOther");
}
