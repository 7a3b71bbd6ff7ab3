// An editable dataset over a work table of the machine (SQLite): rows typed
// in are written at once with their key from the database, changed and
// deleted by that key, and read back in key order by a fresh dataset.
#include "platform/db/LocalTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace db;

TEST(LocalTableTest, RowsAreWrittenChangedAndDeletedByTheirKey)
{
    QTemporaryDir folder;
    LocalDatabase work(folder.filePath("work.db"));
    work.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE CHAR(20), QTY FLOAT, DAY DATE)");
    LocalTable table(work, "T", "ID");
    table.open();
    EXPECT_EQ(table.fieldByName("QTY").type(), QMetaType::Double);
    EXPECT_EQ(table.fieldByName("ID").type(), QMetaType::LongLong);
    EXPECT_TRUE(table.fieldByName("ID").readOnly());
    for (const char *code : {"A", "B", "C"}) {
        table.append();
        table["CODE"].setValue(code);
        table["QTY"].setValue(2.5);
        table.post();
        EXPECT_GT(table["ID"].asInteger(), 0) << code;
    }
    EXPECT_EQ(work.scalar("SELECT COUNT(*) FROM T").toInt(), 3);
    // change only what was typed, by key
    ASSERT_TRUE(table.locate("CODE", "B"));
    const qint64 b = table["ID"].asInteger();
    table.edit();
    table["QTY"].setValue(7);
    table.post();
    EXPECT_EQ(work.scalar("SELECT QTY FROM T WHERE ID = ?", {b}).toDouble(), 7.0);
    EXPECT_EQ(work.scalar("SELECT CODE FROM T WHERE ID = ?", {b}).toString(), "B");
    // a bookmark finds its row after others went
    const Bookmark mark = table.bookmark();
    table.first();
    table.remove();
    table.gotoBookmark(mark);
    EXPECT_EQ(table["CODE"].asTrimmed(), "B");
    // a cancelled insert writes nothing
    table.append();
    table["CODE"].setValue("D");
    table.cancel();

    LocalTable again(work, "T", "ID");
    again.open();
    QStringList codes;
    for (again.first(); !again.eof(); again.next())
        codes << again["CODE"].asTrimmed() + "=" + QString::number(again["QTY"].asFloat());
    EXPECT_EQ(codes, (QStringList{"B=7", "C=2.5"}));
    // a row changed behind the dataset's back shows after a refresh
    work.exec("DELETE FROM T");
    again.refresh();
    EXPECT_TRUE(again.isEmpty());
}

TEST(LocalTableTest, AMissingTableOrKeyIsSaid)
{
    QTemporaryDir folder;
    LocalDatabase work(folder.filePath("work.db"));
    work.exec("CREATE TABLE T (CODE CHAR(20))");
    LocalTable noTable(work, "NOPE", "ID");
    EXPECT_THROW(noTable.open(), DatasetError);
    LocalTable noKey(work, "T", "ID");
    EXPECT_THROW(noKey.open(), DatasetError);
}
