// The ledger's rules hold when a document is changed through the data
// module's datasets (a navigator, a grid) as they do through its operations,
// and the model's other datasets follow their masters.
#include "DocumentFixture.h"

#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/ui/Guard.h"

using documents::Folder;

namespace {
// Runs a dataset action as a navigator button does: a refusal stops it
// silently after its message.
void act(const std::function<void()> &action)
{
    ui::RunGuarded(action);
}
} // namespace

TEST_F(DocumentTest, TheHeaderDatasetNumbersKeysAndGuardsLikeTheOperations)
{
    dm->SelectFolder(Folder::Updated);
    db::Table &h = dm->tblMLedger();
    // a new header is numbered, stored at once and opened in the Hold folder
    act([&] { h.insert(); });
    ASSERT_EQ(h.state(), db::Dataset::State::Edit);
    EXPECT_EQ(dm->CurrentFolder(), Folder::Hold);
    const QString first = "S01-A-0000000001-S01";
    EXPECT_EQ(dm->CurrentId, first);
    EXPECT_EQ(h["S_SUB_DOCUMENT"].asTrimmed(), "AQ");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'A'")
                  .toString(),
              "0000000001");
    h.cancel();

    // a typed number and a new date: the key follows, and the lines and
    // their serials go with their header
    ASSERT_GT(dm->AddLine(first, "H", testkind::Line("P1", 2)), 0);
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, 1, 'P1-1', '', 'SN1')",
             {first});
    act([&] { h.edit(); });
    h["S_REFNO"].setValue("45");
    h["S_DATE"].setValue(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    act([&] { h.post(); });
    const QString moved = "S01-A-0000000045-S01";
    EXPECT_EQ(h["S_ID"].asString(), moved);
    EXPECT_EQ(h["S_REFNO"].asString(), "0000000045");
    EXPECT_EQ(dm->CurrentId, moved);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_REFNO = '0000000045'"
                                " AND S_DATE = '2026-03-02'",
                         {moved})
                  .toInt(),
              1);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {moved}).toInt(), 1);
    EXPECT_EQ(dm->tblSLedger().recordCount(), 1);

    // a number another header has: refused, nothing moves
    const QString other = dm->NewDocument();
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(h.locate("S_ID", other));
    act([&] { h.edit(); });
    h["S_REFNO"].setValue("0000000045");
    act([&] { h.post(); });
    EXPECT_EQ(env.dialogs().last(), documents::ReferenceExistsText);
    EXPECT_EQ(h.state(), db::Dataset::State::Edit);
    h.cancel();
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = ?", {other}));

    // guards: another folder, deleting a held header
    dm->SelectFolder(Folder::InBox);
    act([&] { h.edit(); });
    EXPECT_EQ(env.dialogs().last(), documents::InvalidFolderText);
    EXPECT_EQ(h.state(), db::Dataset::State::Browse);
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(h.locate("S_ID", moved));
    act([&] { h.remove(); });
    EXPECT_EQ(env.dialogs().last(), documents::OnlyTrashText);
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {moved}));

    // an erased header goes with its lines and serials
    ASSERT_EQ(documents::DocumentPosting(*dm, settings()).Erase(moved), documents::PostingResult::Done);
    dm->SelectFolder(Folder::Erased);
    ASSERT_EQ(dm->CurrentId, moved);
    act([&] { h.remove(); });
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = ?", {moved}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {moved}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER_SN WHERE S_ID = ?", {moved}));
    EXPECT_EQ(h.recordCount(), 0);
}

TEST_F(DocumentTest, TheLineDatasetFillsNumbersAndTotalsAndRechecksTheStatus)
{
    const QString id = dm->NewDocument();
    dm->SelectFolder(Folder::Hold);
    db::Table &l = dm->tblSLedger();
    const auto addLine = [&](const QString &linkcode, double qty, double cost) {
        act([&] {
            l.append();
            l["S_PLUCODE"].setValue("P1");
            l["S_LINKCODE"].setValue(linkcode);
            l["S_QTY"].setValue(qty);
            l["S_COST"].setValue(cost);
            l.post();
        });
        if (l.inEditMode())
            l.cancel();
    };
    addLine("1", 3, 2.5);
    addLine("1", 2, 1);
    ASSERT_EQ(l.recordCount(), 2);
    l.first();
    EXPECT_EQ(l["S_SEQNO"].asInteger(), 1);
    EXPECT_EQ(l["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_EQ(l["S_STORE"].asTrimmed(), "S01");
    EXPECT_EQ(l["S_REFNO"].asTrimmed(), "0000000001");
    EXPECT_EQ(l["S_DOCUMENT"].asTrimmed(), "A");
    EXPECT_EQ(l["S_STATUS"].asTrimmed(), "H");
    EXPECT_EQ(l["S_DESC"].asTrimmed(), "Item P1");
    EXPECT_DOUBLE_EQ(l["S_COSTTOTAL"].asFloat(), 7.5);
    l.last();
    EXPECT_EQ(l["S_SEQNO"].asInteger(), 2);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 5);

    // refusals: no link code, the kind's own rule
    const struct {
        const char *linkcode;
        double qty;
        QString text;
    } refusals[] = {
        {"", 1, documents::SkuEmptyText},
        {"1", 0, "0 is not a valid for field 'Quantity'. The allowed range is not 0."},
    };
    for (const auto &r : refusals) {
        addLine(r.linkcode, r.qty, 1);
        EXPECT_EQ(env.dialogs().last(), r.text);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 2);
    }

    // deleting a line takes its serials and the header totals follow
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, 2, 'P1-1', '', 'SN2')",
             {id});
    l.last();
    act([&] { l.remove(); });
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}));
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 3);

    // another user erased the document meanwhile: the line is not added
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {id});
    addLine("1", 4, 1);
    EXPECT_EQ(env.dialogs().last(), documents::DocumentChangedText);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
}

TEST_F(DocumentTest, TheModelsOtherDatasetsFollowTheirMasters)
{
    testkind::AddStore(sys(), "S02");
    const QString posted = documentWith({4});
    ASSERT_EQ(documents::DocumentPosting(*dm, settings()).Update(posted), documents::PostingResult::Done);
    const QString held = documentWith({1, 2});
    dm->SelectFolder(Folder::Hold);
    ASSERT_EQ(dm->CurrentId, held);

    // the balance rows of the current line's item; written by postings only
    db::Table &movement = dm->tblMovement();
    dm->tblSLedger().first();
    ASSERT_EQ(movement.recordCount(), 1);
    EXPECT_DOUBLE_EQ(movement["S_BALANCE"].asFloat(), 4);
    dm->tblSLedger().last();
    EXPECT_EQ(movement.recordCount(), 0) << "P2 has no balance row yet";
    EXPECT_THROW(movement.append(), db::DatasetError);

    // the store and its numbering row
    EXPECT_EQ(dm->tblStore()["M_CODE"].asTrimmed(), "S01");
    ASSERT_EQ(dm->tblReference().recordCount(), 1);
    EXPECT_EQ(dm->tblReference()["S_REFNO"].asTrimmed(), "0000000002");
    dm->SelectStore("S02");
    EXPECT_EQ(dm->tblStore()["M_CODE"].asTrimmed(), "S02");
    EXPECT_EQ(dm->tblReference().recordCount(), 0);
    EXPECT_EQ(dm->tblMLedger().recordCount(), 0);
    EXPECT_TRUE(dm->CurrentId.isEmpty());

    // the items
    EXPECT_TRUE(dm->tblStock().locate("M_PLULINKID", "P2-1"));
    EXPECT_EQ(dm->tblStock()["M_DESC"].asTrimmed(), "Item P2");
}
