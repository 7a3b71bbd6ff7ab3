// A table's save writes on what its user saw: two users (two connections,
// a table each) on one record. A column the other user changed meanwhile
// refuses the save in the program's words, keeps the edit, and shows the
// rest of the record afresh; different columns both stay; a column set back
// to what was read is not written; the save's own stamp is written whatever
// it held; numbers and blobs are compared as they were read.
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

const char *ItemsDdl = R"(
CREATE TABLE ITEMS (
  I_CODE   VARCHAR(10) NOT NULL,
  I_DESC   VARCHAR(40),
  I_NOTE   CHAR(8),
  I_COST   NUMERIC(15,4),
  I_RATE   DOUBLE PRECISION,
  I_SHARE  FLOAT,
  I_MEMO   BLOB SUB_TYPE 1,
  I_PICT   BLOB SUB_TYPE 0,
  I_DATE   TIMESTAMP,
  I_USER   VARCHAR(10),
  CONSTRAINT PK_ITEMS PRIMARY KEY (I_CODE)
);
)";

class TableSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mine = env.db("POSTMP");
        runScript(mine, ItemsDdl);
        theirs = connectDirect("TableSaveOther", env.dbFile("POSTMP"));
        exec(mine,
             "INSERT INTO ITEMS (I_CODE, I_DESC, I_NOTE, I_COST, I_RATE, I_SHARE, I_MEMO, I_PICT, I_DATE) "
             "VALUES ('A', 'Alpha', 'n', 1.1, 0.1, 0.3, 'a long memo', ?, ?)",
             {QByteArray("\x01\x02\x03", 3), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123))});
        first = std::make_unique<Table>(mine, "ITEMS");
        second = std::make_unique<Table>(theirs, "ITEMS");
        first->open();
        second->open();   // both read the record now
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        disconnect("TableSaveOther");
    }

    QVariant stored(const QString &column)
    {
        return scalar(mine, "SELECT " + column + " FROM ITEMS WHERE I_CODE = 'A'");
    }

    static void save(Table &t, const QString &field, const QVariant &value)
    {
        t.edit();
        t[field].setValue(value);
        t.post();
    }

    testsupport::TestEnv env;
    Database mine, theirs;
    std::unique_ptr<Table> first, second;
};

TEST_F(TableSaveTest, TheSecondSaveOfAColumnAnotherUserChangedIsRefused)
{
    save(*first, "I_DESC", "First");
    save(*first, "I_NOTE", "first");
    second->edit();
    second->fieldByName("I_DESC").setValue("Second");
    try {
        second->post();
        FAIL() << "the second save overwrote the first";
    } catch (const RecordChanged &e) {
        EXPECT_EQ(e.text(), "Couldn't perform the edit because another user changed the record.");
    }
    EXPECT_EQ(stored("I_DESC").toString(), "First");
    // the edit stays; the fields the user left show the record as it is now
    EXPECT_EQ(second->state(), Dataset::State::Edit);
    EXPECT_EQ(second->fieldByName("I_DESC").asString(), "Second");
    EXPECT_EQ(second->fieldByName("I_NOTE").asString().trimmed(), "first");
    // saving again is refused again: the user has not seen the first's text
    EXPECT_THROW(second->post(), RecordChanged);
    second->cancel();
    EXPECT_EQ(second->fieldByName("I_DESC").asString(), "First");
    save(*second, "I_DESC", "Second");   // now written on what was shown
    EXPECT_EQ(stored("I_DESC").toString(), "Second");
}

TEST_F(TableSaveTest, DifferentColumnsOfOneRecordAreBothKept)
{
    save(*first, "I_DESC", "First");
    save(*second, "I_COST", 2.25);
    EXPECT_EQ(stored("I_DESC").toString(), "First");
    EXPECT_DOUBLE_EQ(stored("I_COST").toDouble(), 2.25);
    // the second's save read its record again: it shows the first's text
    EXPECT_EQ(second->fieldByName("I_DESC").asString(), "First");
    // a column set back to what was read is not written at all
    save(*first, "I_DESC", "Third");
    second->edit();
    second->fieldByName("I_DESC").setValue("Other");
    second->fieldByName("I_DESC").setValue("First");
    second->post();
    EXPECT_EQ(stored("I_DESC").toString(), "Third");
}

// The program's own statements after a save (what a save's handlers write
// into its row, a row a tool rewrote) are not another user's change: the
// user's next edit of that row is tested on what is stored. A rewrite made
// while the user edits keeps what was typed. Another user's change still
// refuses the save.
TEST_F(TableSaveTest, TheProgramsOwnWritesAfterASaveAreNoOtherUsersChange)
{
    // a save whose handler stamps the row and sums into it by its own statement
    first->afterPost = [this](Dataset &ds) {
        exec(mine, "UPDATE ITEMS SET I_COST = I_COST + 1, I_USER = 'U1' WHERE I_CODE = ?", {ds["I_CODE"].asString()});
    };
    save(*first, "I_DESC", "One");
    EXPECT_EQ(first->fieldByName("I_USER").asString(), "U1") << "the saved record shows what its handler wrote";
    save(*first, "I_COST", 5.0);   // tested on the cost the handler left, 2.1
    EXPECT_DOUBLE_EQ(stored("I_COST").toDouble(), 6.0);
    first->afterPost = nullptr;

    // a tool's statement over rows the table shows, read again by their key columns
    exec(mine, "UPDATE ITEMS SET I_NOTE = 'tool', I_RATE = 0.5 WHERE I_CODE = 'A'");
    first->rereadRows("I_CODE", {"A"});
    EXPECT_EQ(first->fieldByName("I_NOTE").asString().trimmed(), "tool");
    save(*first, "I_NOTE", "mine");
    EXPECT_EQ(stored("I_NOTE").toString().trimmed(), "mine");

    // rewritten while being edited: the typed text stays, the rest is the row as stored
    first->edit();
    first->fieldByName("I_DESC").setValue("Typed");
    exec(mine, "UPDATE ITEMS SET I_RATE = 0.75 WHERE I_CODE = 'A'");
    first->rereadRows("I_CODE", {"A"});
    EXPECT_EQ(first->state(), Dataset::State::Edit);
    EXPECT_EQ(first->fieldByName("I_DESC").asString(), "Typed");
    EXPECT_DOUBLE_EQ(first->fieldByName("I_RATE").asFloat(), 0.75);
    first->fieldByName("I_RATE").setValue(0.8);
    first->post();
    EXPECT_EQ(stored("I_DESC").toString(), "Typed");
    EXPECT_DOUBLE_EQ(stored("I_RATE").toDouble(), 0.8);

    // another user's change between the read and the save is still refused
    second->refresh();
    save(*second, "I_NOTE", "theirs");
    first->edit();
    first->fieldByName("I_NOTE").setValue("again");
    EXPECT_THROW(first->post(), RecordChanged);
    EXPECT_EQ(stored("I_NOTE").toString().trimmed(), "theirs");
    first->cancel();
}

// Every kind of column: the second user's save of it, after the first
// changed another column, goes through (what it read compares equal to what
// is stored, exactly); after the first changed that column too, it is
// refused.
TEST_F(TableSaveTest, NumbersBlobsAndTimesCompareAsTheyWereRead)
{
    save(*first, "I_USER", "U1");
    const struct {
        const char *field;
        QVariant value, other;
    } cases[] = {{"I_COST", 7.3333, 8.1},
                 {"I_RATE", 1.0 / 3.0, 2.0 / 3.0},
                 {"I_SHARE", 0.7, 0.9},
                 {"I_MEMO", "another memo", "a third memo"},
                 {"I_PICT", QByteArray("\x04\x05", 2), QByteArray("\x06", 1)},
                 {"I_DATE", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678)), QDateTime(QDate(2026, 1, 1), QTime())},
                 {"I_NOTE", "x", "y"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_NO_THROW(save(*second, c.field, c.value));
        EXPECT_EQ(second->state(), Dataset::State::Browse);
        EXPECT_FALSE(stored(c.field).isNull());
        first->refresh();
        save(*first, c.field, QVariant());
        second->edit();
        second->fieldByName(c.field).setValue(c.other);
        EXPECT_THROW(second->post(), RecordChanged);
        second->cancel();
        EXPECT_TRUE(stored(c.field).isNull());
        EXPECT_TRUE(second->fieldByName(c.field).isNull());
    }
    EXPECT_EQ(stored("I_USER").toString(), "U1");
}

// What beforePost sets is the save's stamp: two users who change different
// columns both save, each stamping the record.
TEST_F(TableSaveTest, TheSavesOwnStampIsWrittenOnNoCondition)
{
    int n = 0;
    for (Table *t : {first.get(), second.get()})
        t->beforePost = [&n](Dataset &ds) { ds["I_USER"].setValue("U" + QString::number(++n)); };
    save(*first, "I_DESC", "First");
    save(*second, "I_COST", 3);
    EXPECT_EQ(stored("I_USER").toString(), "U2");
    EXPECT_EQ(stored("I_DESC").toString(), "First");
}

// A value a field rule worked out from another column (an offer price
// from the price and a typed discount) is written on what that column held:
// the save is refused when another user changed it, though it writes only
// the typed and the worked-out columns. A column no rule read still merges.
TEST_F(TableSaveTest, AValueWorkedOutFromAColumnAnotherUserChangedIsRefused)
{
    second->defineField("I_SHARE").onChange = [](Field &f) {
        Dataset &ds = f.dataset();
        ds["I_COST"].setValue(ds["I_RATE"].asFloat() * (1 - f.asFloat()));
    };
    second->close();
    second->open();
    save(*first, "I_RATE", 20.0);
    second->edit();
    second->fieldByName("I_SHARE").setValue(0.5);   // worked out from the rate it shows, 0.1
    EXPECT_THROW(second->post(), RecordChanged);
    EXPECT_DOUBLE_EQ(stored("I_RATE").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(stored("I_COST").toDouble(), 1.1);
    // the rate shown now is the stored one, but the cost still the old one's:
    // saved again as it is, it is refused again
    EXPECT_DOUBLE_EQ(second->fieldByName("I_RATE").asFloat(), 20.0);
    EXPECT_THROW(second->post(), RecordChanged);
    second->cancel();
    // worked out again on the rate as stored, it is written
    second->edit();
    second->fieldByName("I_SHARE").setValue(0.5);
    second->post();
    EXPECT_DOUBLE_EQ(stored("I_COST").toDouble(), 10.0);
    // another user's change of a column the rule did not read is kept beside it
    save(*first, "I_DESC", "First");
    second->edit();
    second->fieldByName("I_SHARE").setValue(0.25);
    EXPECT_NO_THROW(second->post());
    EXPECT_EQ(stored("I_DESC").toString(), "First");
    EXPECT_DOUBLE_EQ(stored("I_COST").toDouble(), 15.0);
}

TEST_F(TableSaveTest, ARecordAnotherUserDeletedIsRefused)
{
    exec(theirs, "DELETE FROM ITEMS");
    first->edit();
    first->fieldByName("I_DESC").setValue("Gone");
    EXPECT_THROW(first->post(), RecordChanged);
    EXPECT_EQ(scalar(mine, "SELECT COUNT(*) FROM ITEMS").toInt(), 0);
}

// A save with work of its own in another row: both in one transaction.
TEST_F(TableSaveTest, APostTransactionTakesTheAfterPostWritesWithIt)
{
    exec(mine, "CREATE TABLE MIRROR (M_CODE VARCHAR(10) NOT NULL PRIMARY KEY, M_DESC VARCHAR(40) NOT NULL)");
    exec(mine, "INSERT INTO MIRROR VALUES ('A', 'Alpha')");
    first->setPostTransaction({mine});
    first->afterPost = [this](Dataset &ds) {
        exec(mine, "UPDATE MIRROR SET M_DESC = ? WHERE M_CODE = 'A'", {ds["I_DESC"].asVariant()});
    };
    save(*first, "I_DESC", "Mirrored");
    EXPECT_EQ(scalar(mine, "SELECT M_DESC FROM MIRROR").toString(), "Mirrored");
    // the mirror refuses: the record is not saved either, and shows as stored
    first->edit();
    first->fieldByName("I_DESC").clear();
    EXPECT_THROW(first->post(), DbError);
    EXPECT_EQ(stored("I_DESC").toString(), "Mirrored");
    EXPECT_EQ(first->fieldByName("I_DESC").asString(), "Mirrored");
}

// The engine's duplicate-key text reaches nobody: the table's own text
// where a subsystem named one, else the program's one text.
TEST_F(TableSaveTest, ADuplicateKeyIsToldInTheProgramsWords)
{
    const auto duplicate = [this] {
        try {
            exec(theirs, "INSERT INTO ITEMS (I_CODE) VALUES ('A')");
        } catch (const KeyViolation &e) {
            EXPECT_EQ(e.code(), KeyViolationCode);
            EXPECT_TRUE(e.engineText().contains("violation of PRIMARY or UNIQUE KEY"));
            return e.text();
        }
        return QStringLiteral("no key violation");
    };
    EXPECT_EQ(duplicate(), "Found !\r\nCode already exist.");
    setKeyViolationText("ITEMS", "Item Found !\r\nCode already exist.");
    EXPECT_EQ(duplicate(), "Item Found !\r\nCode already exist.");
    // a text given by the program stays its own
    EXPECT_EQ(KeyViolation("Sku Code Found !", -803).text(), "Sku Code Found !");
}

} // namespace
