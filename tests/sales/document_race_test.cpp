// A sales document changed by two users at once, on real databases over
// connections of their own: the re-pricing after a customer change reads
// the lines inside its own transaction, locked, so another user's quantity
// change lands wholly before it or after it and the totals stay the lines'.
#include "SalesFixture.h"

#include "documents/DocumentKind.h"
#include "tests/support/Races.h"

#include <atomic>
#include <thread>

using namespace sales;
using testsupport::guarded;

namespace {

// The quotation's hooks with a way into the re-pricing, right after a line's
// new price was computed and before it is written.
class SteppedSalesHooks : public SalesHooks {
public:
    using SalesHooks::SalesHooks;
    std::function<void(int seqNo)> onReprice;
    std::vector<std::pair<QString, QVariant>> repriceLine(const documents::LedgerHeader &header,
                                                         const documents::LedgerLine &line, db::Database app) override
    {
        auto values = SalesHooks::repriceLine(header, line, app);
        if (onReprice)
            onReprice(line.seqNo);
        return values;
    }
};

} // namespace

class SalesDocumentRaceTest : public SalesTest {};

// "Refresh the item's price" read each line before its write: another
// user's quantity change of line 1 from 1 to 2 committed in between ended
// at quantity 2 with total 10 (right: 20) and a header of 30 (right: 40).
TEST_F(SalesDocumentRaceTest, RepricingNeverWritesOverAQuantityChangedMeanwhile)
{
    const documents::RegisteredKind registered = *documents::FindKind("Q");
    auto stepped = std::make_shared<SteppedSalesHooks>("Q");
    documents::RegisterKind(registered.kind, stepped);
    testsupport::ThreadSafeDialogs dialogs;
    // the other user's module first: the window's is the open quotation
    testsupport::Workstation<TdmSalesDocument> other(env, "Other", QStringLiteral("Q"));
    TdmSalesDocument &dm = module("Q");
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        const QString id = document(dm);
        ASSERT_EQ(dm.AddItem(id, "H", "P1"), 1) << where;
        ASSERT_EQ(dm.AddItem(id, "H", "P2"), 2) << where;
        ASSERT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 30) << where;
        dm.SelectFolder(documents::Folder::Hold);
        ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id)) << where;
        dm.CurrentId = id;
        std::thread changer;
        std::atomic<bool> changed{false};
        stepped->onReprice = [&](int seqNo) {
            if (seqNo != 1 || changer.joinable())
                return;
            changer = std::thread(guarded("quantity change", [&] {
                EXPECT_TRUE(other.dm->ChangeLine(id, "H", 1, LineField::Qty, 2)) << where;
                changed = true;
            }));
            // the change commits now, or waits for the re-pricing's commit
            testsupport::pauseWhileRunning(changed);
        };
        const int done = documents::RefreshLinePrices("Q");
        stepped->onReprice = nullptr;
        ASSERT_TRUE(changer.joinable()) << where;
        changer.join();
        EXPECT_EQ(done, 2) << where << dialogs.all().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2) << where;
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 20) << where;
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 40) << where;
    }
    documents::RegisterKind(registered.kind, registered.hooks);
}
