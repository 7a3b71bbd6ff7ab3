// A table dataset over a document's tables writes only where the document
// layer made it. For every registered kind's header and line tables (and the
// ledger's and its serials), a db::Table bound to it refuses to add, change,
// delete or empty rows; the document layer's own table datasets write, and
// only through their guards: the lines of a held document while it is held,
// a posted document's lines only in the columns its kind declares.
#include "app/ProgramFeatures.h"
#include "documents/DocumentKind.h"
#include "documents/dm_StkMain.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "purchasing/PurchaseKind.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

class DocumentTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        RegisterProgramFeatures();
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_DATE) VALUES ('S01-P-1', 'S01', 'P', '1', '', 'P', CURRENT_TIMESTAMP)");
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_DATE) VALUES ('S01-P-2', 'S01', 'P', '2', '', 'H', CURRENT_TIMESTAMP)");
        for (const char *id : {"S01-P-1", "S01-P-2"})
            db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE,"
                            " S_LINKCODE, S_PLULINKID, S_QTY, S_SELQTY, S_DATE) SELECT S_ID, 1, 'S01', 'P',"
                            " S_STATUS, 'P1', '1', 'P1-1', 4, 0, S_DATE FROM STK_MLEDGER WHERE S_ID = ?",
                     {id});
    }
    db::Database stk() { return env.db("POSSTK"); }
    QVariant lineValue(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 1", {id});
    }

    testsupport::TestEnv env;
};

} // namespace

TEST_F(DocumentTables, ATableDatasetOverADocumentsTablesMadeOutsideTheDocumentLayerWritesNothing)
{
    std::set<QString> tables{"STK_MLEDGER", "STK_SLEDGER", "STK_SLEDGER_SN"};
    for (const QString &letter : documents::RegisteredLetters()) {
        tables.insert(documents::FindKind(letter)->kind.headerTable);
        tables.insert(documents::FindKind(letter)->kind.lineTable);
    }
    ASSERT_GE(tables.size(), 5u);
    for (const QString &name : tables) {
        db::Table table(stk(), name);
        table.open();
        EXPECT_THROW(table.append(), db::DatasetError) << name.toStdString();
        EXPECT_THROW(table.emptyTable(), db::DatasetError) << name.toStdString();
        if (!table.isEmpty()) {
            EXPECT_THROW(table.edit(), db::DatasetError) << name.toStdString();
            EXPECT_THROW(table.remove(), db::DatasetError) << name.toStdString();
        }
    }
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER").toInt(), 2);
    // a table of no document stays a table a window may write
    db::Table other(stk(), "STK_REFERENCE");
    other.open();
    EXPECT_NO_THROW(other.append());
    other.cancel();
}

TEST_F(DocumentTables, TheDocumentLayersTablesWriteThroughTheirGuards)
{
    const documents::DocumentKind order = purchasing::PurchaseKind();

    // a posted order's lines: the columns it declares (a retrieval's marks), nothing else
    documents::DeclaredColumnsTable posted(stk(), order);
    posted.setFilter("S_ID = 'S01-P-1'");
    posted.setFiltered(true);
    posted.open();
    ASSERT_FALSE(posted.isEmpty());
    posted.edit();
    posted["S_STOCKNO"].setValue("STK-9");
    posted["S_SELQTY"].setValue(3.0);
    posted.post();
    EXPECT_EQ(lineValue("S01-P-1", "S_STOCKNO").toString().trimmed(), "STK-9");
    EXPECT_DOUBLE_EQ(lineValue("S01-P-1", "S_SELQTY").toDouble(), 3.0);
    posted.edit();
    posted["S_QTY"].setValue(4.0);   // declared too (the order's adjustment)
    posted["S_PLUCODE"].setValue("P9");
    EXPECT_THROW(posted.post(), std::logic_error) << "an item code is no column a posted order keeps";
    posted.cancel();
    EXPECT_EQ(lineValue("S01-P-1", "S_PLUCODE").toString().trimmed(), "P1");
    posted.append();
    posted["S_ID"].setValue("S01-P-1");
    posted["S_SEQNO"].setValue(2);
    posted["S_DOCUMENT"].setValue("P");
    EXPECT_THROW(posted.post(), std::logic_error) << "no line is added to a posted order";
    posted.cancel();

    // a held order's lines while it is held; refused once another user posts it
    QString shownStatus = "H";
    documents::DocumentLinesTable held(stk(), order, [&] { return shownStatus; });
    held.setFilter("S_ID = 'S01-P-2'");
    held.setFiltered(true);
    held.open();
    held.edit();
    held["S_QTY"].setValue(6.0);
    held.post();
    EXPECT_DOUBLE_EQ(lineValue("S01-P-2", "S_QTY").toDouble(), 6.0);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = 'S01-P-2'");
    held.edit();
    held["S_QTY"].setValue(8.0);
    EXPECT_THROW(held.post(), db::Abort);
    held.cancel();
    EXPECT_DOUBLE_EQ(lineValue("S01-P-2", "S_QTY").toDouble(), 6.0);
    EXPECT_TRUE(env.dialogs().texts().contains(documents::DocumentChangedText));
}
