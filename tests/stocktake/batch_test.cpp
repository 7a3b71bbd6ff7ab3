// Batch posting of held stock takes: the loop over the held documents, the
// busy store written to the day's mass posting log, the list of stores.
#include "StockTakeFixture.h"

#include "stocktake/StockTakeBatch.h"

#include "documents/dlg_BatchProgress.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>

namespace {

// The file is found by the real current date, as the batch runs under no fixed clock here. A file
// that cannot be opened gives an empty list, so a test can use an empty result to show that
// nothing was logged.
QStringList massLogLines()
{
    QFile f(stocktake::MassLogFile(QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The text ends with a line break, and SkipEmptyParts drops the empty piece after it, so the
    // size of the list is the number of log lines.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Adds to the base fixture what a batch run needs: posting switched on through the global
// STOCK_POST, since BatchUpdateHold() is passed no settings, and one prepared item P1 with a
// balance of 0.
class StockTakeBatchTest : public StockTakeTest {
protected:
    void SetUp() override
    {
        // The base comes first because it opens the way for addItem() and setRow() with its stores
        // and module; TearDown runs in the opposite order.
        StockTakeTest::SetUp();
        STOCK_POST = "Y";
        addItem("P1", "NM", 2.0);
        setRow("P1", 1, 0, 0, "Y");
    }
    void TearDown() override
    {
        STOCK_POST.clear();
        StockTakeTest::TearDown();
    }
    // Counts held documents of all stores, so it equals a store's own number only while the test
    // keeps to one store.
    int held() { return db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STATUS = 'H'").toInt(); }
};

TEST_F(StockTakeBatchTest, PostsEveryHeldDocumentOfTheStoreWithoutLinesIncluded)
{
    document({line("P1", 2)}, "ONE");
    // A document without lines is posted too: it counts in the total of 3 and adds nothing to the
    // balance.
    document({}, "TWO");
    document({line("P1", 3)}, "THREE");
    std::vector<stocktake::BatchDocument> shown;
    EXPECT_EQ(stocktake::BatchUpdateHold(*dm, [&](const stocktake::BatchDocument &d) { shown.push_back(d); }), 3);
    EXPECT_EQ(held(), 0);
    // The balance is the sum of the two counts, 2 from ONE and 3 from THREE, so the second
    // document adds to the first and does not replace it.
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 5);
    ASSERT_EQ(shown.size(), 3u);
    // The count text is the position and the total, and the callback sees the documents in the
    // order in which they were made.
    EXPECT_EQ(shown[0].count, "1 / 3");
    EXPECT_EQ(shown[0].remark, "ONE");
    EXPECT_EQ(shown[2].count, "3 / 3");
    EXPECT_EQ(shown[2].remark, "THREE");
    EXPECT_EQ(shown[1].store, "S01");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    // nothing held: nothing posted
    EXPECT_EQ(stocktake::BatchUpdateHold(*dm), 0);
}

TEST_F(StockTakeBatchTest, ABusyStoreIsLoggedOncePerPassAndNothingChanges)
{
    for (int i = 0; i < 3; ++i)
        document({line("P1", 1)});
    // The mark 'O' stands for a store taken by another process; the batch then leaves its
    // documents alone.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'O' WHERE M_CODE = 'S01'");
    EXPECT_EQ(stocktake::BatchUpdateHold(*dm), 0);
    EXPECT_EQ(held(), 3);
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 0);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    const QStringList lines = massLogLines();
    // Three held documents give three passes, and each pass that finds the store busy writes one
    // line. No dialog is shown, so the log is the only trace.
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (AM|PM) \[S01\] - Store has been locked for other process$)");
    for (const QString &l : lines)
        EXPECT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
}

TEST_F(StockTakeBatchTest, ARolledBackDocumentShowsItsMessageAndTheRunGoesOn)
{
    addItem("P3", "NM", 2.0);
    setRow("P3", 1, 0, 0, "Y");
    const QString good = document({line("P1", 2)}, "GOOD");
    // The P1 line comes before the P3 line that fails, so P1's balance is at stake when the
    // document is rolled back.
    const QString failing = document({line("P1", 1), line("P3", 2)}, "FAILS");
    const QString after = document({line("P1", 4)}, "AFTER");
    db::exec(stk(), "CREATE EXCEPTION E_TEST_FAIL 'counted row refused'");
    // The trigger refuses updates of the P3 row only, so documents with just P1 still post.
    db::exec(stk(), "CREATE TRIGGER T_TEST_FAIL FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P3-1') THEN EXCEPTION E_TEST_FAIL; END");
    // three passes: GOOD posts, FAILS rolls back and is taken again
    EXPECT_EQ(stocktake::BatchUpdateHold(*dm), 1);
    const QStringList shown = env.dialogs().texts();
    // The total of three passes is used up by GOOD once and FAILS twice, which gives two messages
    // and leaves AFTER held without having been tried.
    ASSERT_EQ(shown.size(), 2) << shown.join("|").toStdString();
    for (const QString &text : shown) {
        EXPECT_TRUE(text.contains("counted row refused")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\r\nThe database will be roll back.")) << text.toStdString();
    }
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", good), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", failing), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", after), "H");
    // Only GOOD's 2 remains. A balance of 3 would mean that the P1 line of FAILS had survived the
    // rollback.
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 2);
    EXPECT_DOUBLE_EQ(row("P3").at(2).toDouble(), 0);
    // The store's mark is empty again, so a failed document does not leave the store locked.
    EXPECT_EQ(storeMark(), "");
    EXPECT_TRUE(massLogLines().isEmpty());
}

TEST_F(StockTakeBatchTest, TheStoreListShowsEachStoreWithHeldDocumentsOnceInCodeOrder)
{
    // S02 gets its document first, so the expected S01, S02 order can only come from sorting by
    // code. S01 holds two documents and must still be listed once.
    dm->Store = "S02";
    document({line("P1", 1)});
    dm->Store = "S01";
    document({line("P1", 1)});
    document({line("P1", 1)});
    EXPECT_EQ(stocktake::ListStore(stk()), (QStringList{"S01", "S02"}));
    // Store is S01 at this point, so two documents post and the one of S02 stays held.
    EXPECT_EQ(stocktake::BatchUpdateHold(*dm), 2);
    EXPECT_EQ(stocktake::ListStore(stk()), QStringList{"S02"});
}

TEST(StockTakeMassLog, OneLineADayFileWithATwelveHourStamp)
{
    testsupport::TestEnv env(false);
    AppPath = env.appPath();
    // 15:04:05 becomes 03:04:05 PM. The second call has an earlier time, yet its line comes after
    // the first: lines are appended in call order, and the file name comes from the date passed
    // in.
    stocktake::Write_Log("first", QDateTime(QDate(2026, 3, 14), QTime(15, 4, 5)));
    stocktake::Write_Log("second", QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
    QFile f(env.path("Log/MassStockTake_Log/20260314.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "2026-03-14 03:04:05 PM first\n2026-03-14 09:00:00 AM second\n");
}

// The progress window's texts as the batch shows them: the heading with the
// count at its top right, the document's store, reference and remark, and
// the item fields emptied for each new document.
TEST(StockTakeBatchProgress, ShowsTheHeadingTheCountAtTheTopRightAndTheDocumentsFields)
{
    TdlgBatchProgress w;
    w.resize(500, 300);
    // The window has to be shown before positions are read further down, because the layout places
    // its labels only then.
    w.show();
    QStringList captions;
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (!l->text().isEmpty())
            captions << l->text();
    for (const char *caption : {"Batch Running Progress", "Store", "Ref. No.", "Remark", "Sku Code", "Description"})
        EXPECT_TRUE(captions.contains(caption)) << caption << " in " << captions.join("|").toStdString();
    // Close variants of the captions must be absent, which the search for the right ones would not
    // reveal.
    EXPECT_FALSE(captions.contains("Ref.No.") || captions.contains("Remarks") || captions.contains("Document"));

    // Fills the item fields first; otherwise their being empty after ShowDocument() would prove
    // nothing.
    w.ShowItem("P1", "Old item");
    w.ShowDocument("S01", "0000000002", "2 / 3", "COUNT B");
    EXPECT_EQ(w.lblStore->text(), "S01");
    EXPECT_EQ(w.lblRefNo->text(), "0000000002");
    EXPECT_EQ(w.lblRemark->text(), "COUNT B");
    EXPECT_EQ(w.findChild<QLabel *>("LabelCOUNT")->text(), "2 / 3");
    EXPECT_TRUE(w.lblSkuCode->text().isEmpty());
    EXPECT_TRUE(w.lblDescription->text().isEmpty());
    const QLabel *count = w.findChild<QLabel *>("LabelCOUNT");
    // Both positions are mapped to the window, as labels may sit in different parent widgets and
    // their own coordinates could not be compared. At a width of 500 the count's right edge must
    // lie beyond 375.
    const QPoint at = count->mapTo(&w, count->rect().topRight());
    EXPECT_LT(at.y(), w.lblStore->mapTo(&w, QPoint(0, 0)).y()) << "above the fields";
    EXPECT_GT(at.x(), w.width() * 3 / 4) << "at the right";
}
