// Cancelling or settling an order gives its commitment back into its
// store's balance rows: while another process holds that store (a posting
// there), both are refused and change nothing; once it is free they run.
#include "PurchaseFixture.h"

#include "documents/DocumentPosting.h"
#include "shell/StoreLock.h"

using documents::PostingResult;

TEST_F(PurchaseTest, CancelAndSettlementWaitForTheStoreOfTheirCommitment)
{
    set([](purchasing::PurchaseSettings &s) {
        s.postingWithoutCommitIn = "F";
        s.discountLogOn = false;
    });
    const QString id = orderWith({5, 7});
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    ASSERT_DOUBLE_EQ(commitIn("P1"), 5);

    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "A").result, LockResult::Taken);   // another posting
    EXPECT_EQ(dm->CancelDocument(id, false), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts().last(), documents::StoreLockedText);
    EXPECT_EQ(dm->Settlement(id, false), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts().last(), documents::StoreLockedText);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 5);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 7);
    const QString settle = header(id, "S_SETTLE").toString().trimmed();
    EXPECT_TRUE(settle != "C" && settle != "Y") << settle.toStdString();
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed(),
              "A")
        << "the other holder's mark is left alone";

    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", QString()).result, LockResult::Taken);
    EXPECT_EQ(dm->CancelDocument(id, false), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitIn("P1"), 0);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 0);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed(), "")
        << "its own hold let go";
}
