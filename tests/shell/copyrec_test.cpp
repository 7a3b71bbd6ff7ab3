// The record copier: copy a record's chosen fields, paste them into new or
// edited records of the same table.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "shell/CopyDSRec.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include <gtest/gtest.h>

namespace {

// Each test starts with a fresh two-record table, opened and bound to the copier. The steps change
// records through the table and check the outcome either in its current record or with separate
// SQL.
class CopyRecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE CR_STORE (
  M_CODE   VARCHAR(10) NOT NULL PRIMARY KEY,
  M_DESC   VARCHAR(40),
  M_REGION VARCHAR(10),
  M_PRICE  NUMERIC(15,2),
  M_NOTE   VARCHAR(20) DEFAULT 'none'
);
)");
        db::execSql(db, "INSERT INTO CR_STORE (M_CODE, M_DESC, M_REGION, M_PRICE) VALUES ('S1', 'Main Street', 'NORTH', 12.5)");
        // The null region lets a test show that a copied null overwrites a value.
        db::execSql(db, "INSERT INTO CR_STORE (M_CODE, M_DESC, M_REGION, M_PRICE) VALUES ('S2', 'Harbour', NULL, 3)");
        table = std::make_unique<db::Table>(db, "CR_STORE");
        table->open();
        copier.setDataset(table.get());
        // M_CODE is left out because a pasted key would collide with the original record's. M_NOTE
        // is left out to show what happens to a field that is not copied.
        copier.Fields = QStringList{"M_DESC", "M_REGION", "M_PRICE"};
    }

    int rows()
    {
        // Counts in the database itself, so a record that is still being typed and not yet posted
        // is not included.
        return db::scalar(db, "SELECT COUNT(*) FROM CR_STORE").toInt();
    }

    // Members are destroyed in reverse order, so the copier goes before the table it was given a
    // plain pointer to, and the environment goes last.
    testsupport::TestEnv env;
    db::Database db;
    std::unique_ptr<db::Table> table;
    TCopyRec copier;
};

} // namespace

TEST_F(CopyRecTest, PasteBeforeAnyCopyDoesNothing)
{
    EXPECT_FALSE(copier.Copied());
    copier.Paste();
    EXPECT_EQ(table->state(), db::Dataset::State::Browse);
    EXPECT_EQ(table->recordCount(), 2);
    // The same must hold in edit state: with nothing copied, the record is not even marked as
    // changed.
    table->edit();
    copier.Paste();
    EXPECT_FALSE(table->modified());
    table->cancel();
}

TEST_F(CopyRecTest, TwoPastesAfterOneCopyGiveTwoNewRecords)
{
    ASSERT_TRUE(table->locate("M_CODE", "S1"));
    copier.Copy();
    EXPECT_TRUE(copier.Copied());
    // From browse state, Paste starts the new record itself. The copied values survive the post,
    // so the second round needs no new Copy.
    for (const QString code : {"S3", "S4"}) {
        copier.Paste();
        ASSERT_EQ(table->state(), db::Dataset::State::Insert);
        EXPECT_TRUE(table->fieldByName("M_CODE").isNull());   // the key is the user's to type
        EXPECT_TRUE(table->fieldByName("M_NOTE").isNull());   // not copied: left to its default
        table->fieldByName("M_CODE").setValue(code);
        table->post();
    }
    EXPECT_EQ(rows(), 4);
    const auto pasted = db::rows(
        db, "SELECT M_CODE, M_DESC, M_REGION, M_PRICE, M_NOTE FROM CR_STORE WHERE M_CODE IN ('S3', 'S4') ORDER BY M_CODE");
    ASSERT_EQ(pasted.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const db::Row &row = pasted[i];
        EXPECT_EQ(row.at(0).toString(), i == 0 ? "S3" : "S4");
        EXPECT_EQ(row.at(1).toString(), "Main Street");
        EXPECT_EQ(row.at(2).toString(), "NORTH");
        EXPECT_DOUBLE_EQ(row.at(3).toDouble(), 12.5);
        // The field was null in the new record, yet the stored row has the column's default.
        EXPECT_EQ(row.at(4).toString(), "none");
    }
}

TEST_F(CopyRecTest, PasteWhileEditingOverwritesOnlyTheCopiedFieldsNullsIncluded)
{
    ASSERT_TRUE(table->locate("M_CODE", "S2"));
    copier.Copy();   // M_REGION is null
    ASSERT_TRUE(table->locate("M_CODE", "S1"));
    table->edit();
    copier.Paste();
    // When a record is already being edited, Paste fills that one instead of starting another, so
    // the row count below stays at 2.
    EXPECT_EQ(table->state(), db::Dataset::State::Edit);
    table->post();
    EXPECT_EQ(rows(), 2);
    const auto s1 = db::rows(db, "SELECT M_DESC, M_REGION, M_PRICE, M_CODE FROM CR_STORE WHERE M_CODE = 'S1'");
    ASSERT_EQ(s1.size(), 1u);
    EXPECT_EQ(s1[0].at(0).toString(), "Harbour");
    // The null taken from S2 has replaced NORTH.
    EXPECT_TRUE(s1[0].at(1).isNull());
    EXPECT_DOUBLE_EQ(s1[0].at(2).toDouble(), 3);
}

TEST_F(CopyRecTest, AutoInsertPastesOnEveryNewRecordAndUnknownFieldsFail)
{
    copier.Copy();
    // With this switch on, append alone brings in the copied values, without a call to Paste. Both
    // new records are cancelled, so nothing is stored.
    copier.AutoInsert = true;
    table->append();
    EXPECT_EQ(table->fieldByName("M_DESC").asString(), "Main Street");
    table->cancel();
    copier.AutoInsert = false;
    table->append();
    EXPECT_TRUE(table->fieldByName("M_DESC").isNull());
    table->cancel();

    copier.Fields << "M_MISSING";
    // An unknown field name is reported when copying, not later when pasting.
    EXPECT_THROW(copier.Copy(), db::DatasetError);
}
