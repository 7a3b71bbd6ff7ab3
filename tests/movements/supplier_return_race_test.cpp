// The supplier return note posted from two workstations at once, and a
// posting killed after its ledger copy but before its commit.
#include "SupplierReturnFixture.h"

#include "tests/support/Races.h"
#include "tests/support/KilledPosting.h"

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
