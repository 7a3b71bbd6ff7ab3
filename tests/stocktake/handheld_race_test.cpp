// The data dialog against other users and a killed process: the stock take
// posted by another connection between validation and OK, a file another
// dialog holds, and a posting killed between its commit and the file's marks.
#include "HandheldFixture.h"

#include "tests/support/KilledPosting.h"

#include <QProcess>

namespace {

// A second workstation's stock-take module on connections of its own.
struct OtherUser {
    // The connection names are fixed, and the destructor disconnects by those same names, so only
    // one OtherUser may be alive at a time. The first test creates a new one inside each round of
    // its loop for this reason.
    explicit OtherUser(testsupport::TestEnv &env)
    {
        sys = db::connectDirect("CoHandheldOtherSys", env.dbFile("POSSYS"));
        app = db::connectDirect("CoHandheldOtherApp", env.dbFile("POSAPP"));
        stk = db::connectDirect("CoHandheldOtherStk", env.dbFile("POSSTK"));
    }
    ~OtherUser()
    {
        // The module was built on these three connections, so it has to go first. Left to normal
        // member destruction, it would go after this body, when the connections are already
        // closed.
        dm.reset();
        for (const char *n : {"CoHandheldOtherSys", "CoHandheldOtherApp", "CoHandheldOtherStk"})
            db::disconnect(n);
    }
    db::Database sys, app, stk;
    std::unique_ptr<TdmStockTake> dm;
};

} // namespace

TEST_F(HandheldTest, AStockTakePostedByAnotherUserBeforeOkTakesNothing)
{
    prepared("A");
    prepared("B");
    // P resolves a code by SKU alone and Z tries all codes. The refusal has to be the same for
    // both, so each round gets its own document and file.
    for (const QString kind : {"P", "Z"}) {
        SCOPED_TRACE(kind.toStdString());
        setCodeKind(kind);
        const QString id = openDocument({line("B", 1)}, "COUNT");
        const QString name = "S01-" + kind + ".#dt";
        const QString path = makeFile(name, {scan("A", 2), scan("B", 3)});
        TdlgPdaPalm dialog;
        ASSERT_TRUE(dialog.Validate("T", folder, name, false));
        // Validate can itself rewrite the marks in the file, as the kill test below shows, so the
        // bytes to compare with are taken after it and not before.
        const QByteArray validated = bytes(path);
        {
            // The inner scope closes the other user's connections before OK is pressed. What the
            // dialog then meets is a finished posting, not one still running.
            OtherUser other(env);
            other.dm = std::make_unique<TdmStockTake>(other.sys, other.app, other.stk, db::Database());
            other.dm->Store = "S01";
            ASSERT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done)
                << env.dialogs().texts().join(" | ").toStdString();
        }
        ASSERT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
        // Drops whatever was raised so far, so the exact list compared below holds only what OK
        // itself shows.
        env.dialogs().clear();
        dialog.BitBtn1Click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(env.dialogs().texts(), QStringList({"Document Changed !\r\nDocument has been changed by other user, "
                                                      "refresh will be execute now."}));
        // The single line is the B count the document was opened with. Had the file's two scans
        // been posted as well, there would be three.
        EXPECT_EQ(lines(id).size(), 1) << "no count line lands in the posted document";
        EXPECT_EQ(bytes(path), validated);
        EXPECT_TRUE(QFile::exists(path));
        dialog.reject();
    }
}

TEST_F(HandheldTest, OneFileIsOpenInOneDialog)
{
    prepared("A");
    openDocument();
    const QString path = makeFile("S01.#dt", {scan("A", 1)});
    // Held by pointer so that this dialog can be destroyed in the middle of the test while the
    // other objects live on.
    auto first = std::make_unique<TdlgPdaPalm>();
    ASSERT_TRUE(first->Validate("T", folder, "S01.#dt", false));

    // another workstation is refused and told who holds it
    OtherUser other(env);
    QString heldBy;
    // A refused Acquire returns null and writes the holder's user code to the last argument. Here
    // that is the user of the fixture's module, for whom the dialog took the lock.
    EXPECT_EQ(handheld::OpenFileLock::Acquire(other.stk, path, "USR2", &heldBy), nullptr);
    EXPECT_EQ(heldBy, dm->UserCode());
    // so is a second dialog here, with the file named
    env.dialogs().clear();
    TdlgPdaPalm second;
    EXPECT_FALSE(second.Validate("T", folder, "S01.#dt", false));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().texts().front().contains(path));

    first->reject();
    first.reset();
    auto lock = handheld::OpenFileLock::Acquire(other.stk, path, "USR2");
    EXPECT_NE(lock, nullptr) << "free once the dialog closed";
    // Gives the file back, so that the row inserted next is the only claim on it.
    lock.reset();
    // a holder whose program has gone holds nothing
    db::exec(stk(), "INSERT INTO STK_HANDHELD_OPEN (S_FILE_KEY, S_USER, S_ATTACHMENT) VALUES (?, 'GONE', 987654321)",
             {handheld::FileKey(path)});
    // The inserted row names an attachment that belongs to no running program, so the row alone
    // must not block the file. The lock returned here is a temporary and is released at the end of
    // the statement.
    EXPECT_NE(handheld::OpenFileLock::Acquire(other.stk, path, "USR2"), nullptr);

    // the refusal names the holder's user
    const auto mine = handheld::OpenFileLock::Acquire(stk(), folder + "/S01-2.#dt", "USR1");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(handheld::OpenFileLock::Acquire(other.stk, folder + "/S01-2.#dt", "USR2", &heldBy), nullptr);
    EXPECT_EQ(heldBy, "USR1");
    EXPECT_EQ(handheld::FileInUseText(folder + "/S01-2.#dt", heldBy),
              "File In Use !\r\n" + folder + "/S01-2.#dt is open in another data dialog (user USR1).");
}

TEST_F(HandheldTest, APostingKilledAfterItsCommitIsNeverPostedTwice)
{
    SetLogSettings(LogSettings());   // the log file is not shared between processes
    prepared("A");
    prepared("B");
    const QString id = openDocument({line("B", 1)}, "COUNT");
    // All three records start as validated. NONE has no item, so it must end as E, while A and B
    // are posted.
    const QString path = makeFile("S01.#dt", {scan("A", 2, "V"), scan("NONE", 1, "V"), scan("B", 3, "V")});
    QProcess child;
    // The child signals from its afterCommit hook and waits there, so the kill always falls
    // between the database commit and the writing of the marks. An empty result means that the
    // signal came.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, HANDHELD_CHILD,
        {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), env.appPath(), id, path, "P"}, "committed");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(lines(id), QStringList({"1:B-1:1", "2:A-1:2", "3:B-1:3"})) << "the run committed";
    EXPECT_EQ(states(path), QStringList({"V", "V", "V"})) << "killed before the marks";

    TdlgPdaPalm dialog;
    // Opening the file again settles the killed run: A and B become Y because their lines were
    // committed, and NONE becomes E. Without this, all three would still read V and OK would post
    // A and B again.
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    EXPECT_EQ(states(path), QStringList({"Y", "E", "Y"}));
    EXPECT_EQ(dialog.countText("Y"), "2");
    // Once the marks are in the file, no row may be left in this table.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
    dialog.BitBtn1Click();
    EXPECT_EQ(lines(id).size(), 3) << "nothing posted twice";
}
