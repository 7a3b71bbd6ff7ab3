// The adjustment of a posted order's line against a receipt of that order:
// the adjustment window saves from the line it read, so a receipt that
// moved the line after that read (before the save, or during it in another
// process) makes the save refuse, naming the order, and the line keeps the
// receipt's received and due quantities and the store its commitment.
#include "PostingFixture.h"

#include "documents/uni_StockW.h"
#include "purchasing/PurchaseKind.h"
#include "purchasing/PurchaseToolsData.h"
#include "purchasing/dm_Purchase.h"

#include <QProcess>
#include <memory>

using namespace receiving;
using documents::PostingResult;

class OrderAdjustRaceTest : public ReceivingPostingTest {
protected:
    void SetUp() override
    {
        ReceivingPostingTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between processes
        setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
        names = {"CoAdjustSys", "CoAdjustApp", "CoAdjustStk"};
        purchasing::RegisterPurchaseKind();
        purchase = std::make_unique<TdmPurchase>(db::connectDirect(names[0], env.dbFile("POSSYS")),
                                                 db::connectDirect(names[1], env.dbFile("POSAPP")),
                                                 db::connectDirect(names[2], env.dbFile("POSSTK")));
    }
    void TearDown() override
    {
        purchase.reset();
        documents::UnregisterKind("P");
        for (const QString &n : names)
            db::disconnect(n);
        ReceivingPostingTest::TearDown();
    }
    // What the adjustment window holds of the order's first line.
    purchasing::OrderLine shown(const QString &po)
    {
        const std::vector<purchasing::OrderLine> read = purchasing::ReadOrderLines(purchase->stk(), purchase->app(), po);
        EXPECT_FALSE(read.empty());
        return read.front();
    }
    bool adjustQuantity(const QString &po, const purchasing::OrderLine &before, double qty)
    {
        purchasing::OrderLine after = before;
        after.qty = qty;
        return purchasing::SaveAdjustedLine(*purchase, po, before, after);
    }

    QStringList names;
    std::unique_ptr<TdmPurchase> purchase;
};

TEST_F(OrderAdjustRaceTest, AnAdjustmentFromALineReadBeforeAReceiptIsRefused)
{
    const QString po = order("0000000001", {{"P1-1", 10}}, true);
    const QString note = noteOf({{"P1", 4}});
    fromOrder(note, "0000000001");
    const purchasing::OrderLine before = shown(po);   // sent 0, due 10
    ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    ASSERT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 6);

    EXPECT_FALSE(adjustQuantity(po, before, 12));
    EXPECT_EQ(env.dialogs().texts().last(), purchasing::OrderChangedText("0000000001"));
    EXPECT_TRUE(env.dialogs().texts().last().startsWith("Document Changed !"));
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_QTY").toDouble(), 10);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_SENTQTY").toDouble(), 4);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 6);

    // read again, the same change is saved: due and commitment follow it
    EXPECT_TRUE(adjustQuantity(po, shown(po), 12)) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 8);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 8);
}

TEST_F(OrderAdjustRaceTest, AnAdjustmentRacingAReceiptInAnotherProcessIsRefused)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
    const QString note = noteOf({{"P1", 4}, {"P2", 5}, {"P3", 6}});
    fromOrder(note, "0000000001");
    const purchasing::OrderLine before = shown(po);
    // the child holds the order and its lines in its transaction when it
    // says so; the save here waits for it and then finds the line changed
    QProcess child;
    child.start(POSTING_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), note, "R-slow"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("posting"));

    EXPECT_FALSE(adjustQuantity(po, before, 12));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().texts().last().startsWith("Document Changed !") ||
                env.dialogs().texts().last().contains("STK_MLEDGER"))
        << env.dialogs().texts().last().toStdString();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_EQ(lines(po, "S_QTY"), (QVariantList{10.0, 10.0, 10.0}));
    EXPECT_EQ(lines(po, "S_DUEQTY"), (QVariantList{6.0, 5.0, 4.0}));
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 6);
}
