// The supplier return note posted from two workstations at once, and a
// posting killed after its ledger copy but before its commit.
#include "SupplierReturnFixture.h"

#include "movements/SupplierReturnRules.h"
#include "documents/uni_StockW.h"

#include "tests/support/Races.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/ToolRace.h"

#include <QProcess>
#include <csignal>

using namespace documents;
using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmSupplierReturn>;

TEST_F(SupplierReturnTest, TwoPostingsOfOneNoteMakeOneLedgerCopy)
{
    hooks->returnSettings.autoCnSupplier = "ALL";
    const QString id = [&] {
        auto dm = module("N");
        return noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 3, 4)});
    }();
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    PostingResult first{}, second{};
    testsupport::together([&] { first = DocumentPosting(*a.dm, posting()).Update(id, "H"); },
                          [&] { second = DocumentPosting(*b.dm, posting()).Update(id, "H"); });
    EXPECT_EQ(int(first == PostingResult::Done) + int(second == PostingResult::Done), 1) << dialogs.all().join('|').toStdString();
    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "P");
    EXPECT_EQ(count("STK_MLEDGER", id), 1);
    EXPECT_EQ(count("STK_SLEDGER", id), 2);
    // one credit-note number on the note, its lines and its copy
    const QString number = column("AP_SRF", "S_INVOICENO", id);
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", id), number);
    for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(db::scalar(stk(), QString("SELECT COUNT(*) FROM ") + table + " WHERE S_ID = ? AND S_INVOICENO = ?",
                             {id, number}).toInt(), 2) << table;
}

TEST_F(SupplierReturnTest, APostingKilledAfterItsCopyLeavesTheNoteHeldAndTheLedgerEmpty)
{
    QString id;
    {
        auto dm = module("N");
        id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 4)});
    }
    QProcess child;
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, SUPPLIER_RETURN_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id}, "copied");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt(), 2);
    EXPECT_EQ(count("STK_MLEDGER", id), 0);
    EXPECT_EQ(count("STK_SLEDGER", id), 0);
    // the note posts in full afterwards
    auto dm = module("N");
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join('|').toStdString();
    EXPECT_EQ(count("STK_SLEDGER", id), 2);
}

// User B posts a note while user A's window still shows it held: A's issue
// tax, a line added and a line deleted either land before the posting (and
// are posted, and copied into the ledger) or are refused; the note and its
// ledger copy never disagree, and no line stays held under a posted note.
TEST_F(SupplierReturnTest, WritesOfAWindowThatShowsTheNoteHeldNeverReachItOncePosted)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    auto dm = module("N");
    Workstation poster(env, "A"), user(env, "B");
    {
        const QString probe = noteOf(*dm, "S01", {line("P1", 1, 2)});
        ASSERT_FALSE(user.dm->EditableRefusal(probe, "X").isEmpty())
            << "the note's lines must test the note's status";
    }
    const auto held = [&] { return noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 3, 4)}); };
    const auto lines = [&](const QString &id, const QString &condition) {
        return db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND " + condition, {id}).toInt();
    };
    const testsupport::ToolRaceCase cases[] = {
        {"issue tax", held,
         [&](const QString &id) { return movements::SupplierReturnIssueTax(*user.dm, id, "SR", "9"); },
         [&](const QString &id) {
             const int n = lines(id, "S_GST_CODE_I = 'SR'");
             EXPECT_TRUE(n == 0 || n == 2) << "the tax on part of the lines";
             return n > 0;
         }},
        {"a line added", held, [&](const QString &id) { return user.dm->AddLine(id, "H", line("P1", 5, 1)) > 0; },
         [&](const QString &id) { return lines(id, "1 = 1") == 3; }},
        {"a line deleted", held, [&](const QString &id) { return user.dm->DeleteLine(id, "H", 1); },
         [&](const QString &id) { return lines(id, "S_SEQNO = 1") == 0; }},
    };
    ThreadSafeDialogs dialogs;
    for (const testsupport::ToolRaceCase &c : cases) {
        const testsupport::ToolRaceOutcome outcome = testsupport::RaceToolWithPosting(c, [&](const QString &id) {
            return DocumentPosting(*poster.dm, posting()).Update(id, "H") == PostingResult::Done;
        });
        EXPECT_GT(outcome.toolAfterPosting, 0) << c.what.toStdString();
    }
    testsupport::ExpectOnlyRefusals(dialogs.all(), {DocumentChangedText, OnlyHoldText});
    // every posted note and its ledger copy have the same lines, all posted
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL d JOIN AP_SRF h ON h.S_ID = d.S_ID"
                                " WHERE h.S_STATUS = 'P' AND d.S_STATUS <> 'P'").toInt(), 0);
    for (const db::Row &r : db::rows(stk(), "SELECT S_ID FROM AP_SRF WHERE S_STATUS = 'P'")) {
        const QString id = r.at(0).toString();
        const QString lineSet = "SELECT LIST(S_SEQNO || ':' || S_QTY || ':' || COALESCE(S_GST_CODE_I, ''), ',')"
                                " FROM (SELECT S_SEQNO, S_QTY, S_GST_CODE_I FROM %1 WHERE S_ID = ? ORDER BY S_SEQNO)";
        EXPECT_EQ(db::scalar(stk(), lineSet.arg("AP_SRF_DETAIL"), {id}).toString(),
                  db::scalar(stk(), lineSet.arg("STK_SLEDGER"), {id}).toString())
            << id.toStdString();
    }
}

// Another workstation posts the note the moment user A's header save, which
// changed the supplier, has committed: the lines took the new supplier in
// that save, so the posted note and its ledger copy never keep the old one
// under the new header.
TEST_F(SupplierReturnTest, TheLinesTakeAChangedSupplierInTheHeadersOwnSave)
{
    auto dm = module("N");
    Workstation poster(env, "A");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 2)});
    dm->SelectFolder(Folder::Hold);
    dm->RefreshDatasets();
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    dm->CurrentId = id;
    bool posted = false;
    h.afterPost = [&, previous = h.afterPost](db::Dataset &ds) {
        posted = DocumentPosting(*poster.dm, posting()).Update(id, "H") == PostingResult::Done;
        if (previous)
            previous(ds);
    };
    h.edit();
    h["S_SUPPLIER"].setValue("S00007");
    h.post();
    ASSERT_TRUE(posted) << env.dialogs().texts().join('|').toStdString();
    EXPECT_EQ(column("AP_SRF", "S_SUPPLIER", id), "S00007");
    for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(db::scalar(stk(), QString("SELECT COUNT(*) FROM ") + table + " WHERE S_ID = ? AND S_SUPPLIER = 'S00007'",
                             {id}).toInt(), 2) << table;
    EXPECT_FALSE(env.dialogs().texts().contains(DocumentChangedText));
}
