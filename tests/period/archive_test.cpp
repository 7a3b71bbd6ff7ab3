// The yearly archive files of the month end: made from the templates,
// filled close date by close date before the live rows go, never doubled by
// a rerun, and never the cause of a row lost.
#include "ClosingFixture.h"

#include "platform/db/Errors.h"

#include <QFileInfo>

using namespace closingtest;

namespace {

// Rows of both live databases are in play here: the sales tables sit in stock, reached with stk(),
// and the audit roll CTRAUDIT sits in history, reached with his(). The two switches written in
// SetUp let a month end purge from both, and what it purges is what it must archive first.
class ArchiveTest : public ClosingTest {
protected:
    // The flag picks one of a year's two files: false is the stock file, made from ZeroStk.fdb,
    // true the history file, made from ZeroHis.fdb.
    QString file(int year, bool history) { return period::ArchiveFile(archive, year, history); }
    void SetUp() override
    {
        archive = archiveOn();
        setup("FRONT_POS_SALES_TRANSACTION=1\r\nFRONT_POS_SALES_TRANSACTION_AUDIT_ROLL=1\r\n");
    }
    period::ArchiveSetup archive;
};

} // namespace

TEST_F(ArchiveTest, EachYearGetsItsTwoFilesAndEachTableItsDatabase)
{
    // Closing 31/12/2019 with 18 months to keep purges until 30/06/2018. Sales 1 and 2 go, one
    // into each year's stock file; sale 2 lies right on the limit. The audit row of 2018 goes into
    // a history file. No audit row is dated 2017, yet the loop below expects that year's history
    // file too: a year's two files are made as a pair.
    sale("A", 1, at(2017, 11, 30));
    sale("A", 2, at(2018, 6, 30));
    sale("A", 3, at(2018, 7, 1));   // after the purge-until date
    sale("C", 4, at(2017, 11, 30)); // a store not closed
    audit("A", 1, at(2018, 2, 1));
    QStringList progress;
    period::ClosingObserver o;
    // Reports are kept as text such as 1/2, so the last check can look for one where the count
    // done has reached a total of two.
    o.progress = [&](int done, int total) { progress << QString("%1/%2").arg(done).arg(total); };

    close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive, o);

    for (int year : {2017, 2018})
        for (bool history : {false, true})
            EXPECT_TRUE(QFileInfo::exists(file(year, history))) << year << history;
    EXPECT_EQ(archived(file(2017, false), "POS_SALES"), 1);
    EXPECT_EQ(archived(file(2018, false), "POS_SALES"), 1);
    EXPECT_EQ(archived(file(2018, true), "CTRAUDIT"), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT LIST(SALES_TRANSNO) FROM POS_SALES").toString(), "3,4");
    EXPECT_EQ(count(his(), "SELECT COUNT(*) FROM CTRAUDIT"), 0);
    EXPECT_TRUE(progress.contains("2/2")) << progress.join(' ').toStdString();
}

// A pass that fails after its archive copies were committed keeps the live
// rows; the rerun replaces the copies by key instead of doubling them.
TEST_F(ArchiveTest, ARerunAfterAFailedPassDoesNotDoubleTheArchive)
{
    sale("A", 1, at(2018, 1, 5));
    sale("A", 2, at(2018, 1, 5));
    sale("A", 3, at(2018, 1, 6));
    // The pass updates serials marked FOUND. Without this row the trigger below would have nothing
    // to fire on, and the first closing would succeed.
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_REMARK_2) VALUES ('I', 'S', 'A',"
                    " 'FOUND')");
    // SET TERM changes the statement end to ^ while the trigger is created, so that the semicolon
    // inside its body does not cut the script there.
    db::runScript(stk(), "CREATE EXCEPTION SERIAL_REFUSED 'serial refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER SN_REFUSE FOR STK_MOVEMENT_SN BEFORE UPDATE AS BEGIN\n"
                         "  EXCEPTION SERIAL_REFUSED;\n"
                         "END^\n"
                         "SET TERM ; ^\n");
    EXPECT_THROW(close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive), db::DbError);
    EXPECT_EQ(archived(file(2018, false), "POS_SALES"), 3) << "the copies were committed";
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 3) << "the live rows stay";

    db::exec(stk(), "DROP TRIGGER SN_REFUSE");
    // The live rows get a new value between the two passes, so the archive shows which copies it
    // holds. A count of 3 proves that nothing was doubled; a minimum of 7 proves that no copy with
    // a lower, earlier value was left behind.
    db::exec(stk(), "UPDATE POS_SALES SET SALES_NETSALES = 7");
    close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive);
    EXPECT_EQ(archived(file(2018, false), "POS_SALES"), 3);
    db::Database a = db::connectDirect("CoArchiveRead", file(2018, false));
    EXPECT_EQ(db::scalar(a, "SELECT MIN(SALES_NETSALES) FROM POS_SALES").toDouble(), 7.0) << "replaced by key";
    db::disconnect("CoArchiveRead");
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 0);
}

TEST_F(ArchiveTest, ASetUpThatWouldLoseRowsRefusesToStart)
{
    sale("A", 1, at(2018, 1, 5));
    // The balance row gives the roll-over something to snapshot. An empty STK_MOVEMENT_LMTH then
    // means that the pass did not get that far, not that there was nothing to copy.
    balanceRow("A", "I1", 1);
    // ADD_FAILURE records the failure and goes on, where FAIL would leave the lambda, so the three
    // counts are checked even when a pass wrongly ran.
    const auto refused = [&](const period::ArchiveSetup &a, const char *why) {
        try {
            close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, a);
            ADD_FAILURE() << why << ": the pass ran";
        } catch (const period::ClosingError &e) {
            EXPECT_TRUE(e.text().contains("Nothing was closed")) << e.text().toStdString();
        }
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 1) << why;
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH"), 0) << why;
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0) << why;
    };
    period::ArchiveSetup a = archive;
    a.root.clear();
    refused(a, "no archive folder");
    // Starting again from the good set-up leaves one thing wrong per case, so a refusal can't be
    // owed to the case before.
    a = archive;
    a.templates.clear();
    refused(a, "no template folder");
    a = archive;
    // This deletes the file on disk, which the copy and the fixture's own set-up share, so the
    // case has to come last. No audit row exists here, and the missing history template must still
    // refuse the pass.
    QFile::remove(a.templates + "/ZeroHis.fdb");
    refused(a, "a template missing");
    EXPECT_FALSE(QFileInfo::exists(archive.root)) << "no archive folder touched";
}

// A close date whose copy fails stops the pass, naming the table, the date
// and the file; what was copied before stays, nothing live goes.
TEST_F(ArchiveTest, AFailedCopyStopsThePassAndNamesTheDate)
{
    sale("A", 1, at(2017, 3, 1));
    sale("A", 2, at(2018, 3, 1));
    // Opening a file for writing does not create its folder, so the year's folder is made first.
    QDir().mkpath(archive.root + "/2018");
    for (const char *name : {"/2018/PosStk.fdb", "/2018/PosHis.fdb"}) {
        // The file object goes out of scope at the end of each turn, which flushes and closes it
        // before the pass tries to open the file as a database.
        QFile f(archive.root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    try {
        close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive);
        FAIL() << "the pass ran";
    } catch (const period::ClosingError &e) {
        const QString text = e.text();
        EXPECT_TRUE(text.contains("POS_SALES")) << text.toStdString();
        EXPECT_TRUE(text.contains("01/03/2018")) << text.toStdString();
        EXPECT_TRUE(text.contains(file(2018, false))) << text.toStdString();
    }
    EXPECT_EQ(archived(file(2017, false), "POS_SALES"), 1);
    // Both sales are still live, even the 2017 one whose copy was committed: deleting waits until
    // the copying of the whole pass has succeeded.
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 2);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);
}

// Rows dated before 1980 are never archived: they stay live, the memo names
// them, and the later dates of the table are still copied and purged.
TEST_F(ArchiveTest, RowsBefore1980StayLiveAndAreNamed)
{
    sale("A", 1, at(1979, 12, 31));
    sale("A", 2, at(2018, 3, 1));
    QStringList notes;
    period::ClosingObserver o;
    o.note = [&](const QString &n) { notes << n; };
    close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive, o);
    EXPECT_EQ(db::scalar(stk(), "SELECT LIST(SALES_TRANSNO) FROM POS_SALES").toString(), "1");
    EXPECT_EQ(archived(file(2018, false), "POS_SALES"), 1);
    EXPECT_FALSE(QFileInfo::exists(archive.root + "/1979"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains("POS_SALES") && notes[0].contains("31/12/1979")) << notes[0].toStdString();
}

// An old year's file made before the customer log existed is upgraded,
// then filled; it is never replaced.
TEST_F(ArchiveTest, AnOldYearlyFileIsUpgradedBeforeRowsAreCopiedIn)
{
    setup("FRONT_POS_CUSTOMER_LOG=1\r\n");
    QDir().mkpath(archive.root + "/2018");
    // The file starts as a copy of the present template and is then aged by hand: the log table is
    // dropped and the version number set back to match.
    QFile::copy(archive.templates + "/ZeroStk.fdb", file(2018, false));
    QFile::copy(archive.templates + "/ZeroHis.fdb", file(2018, true));
    {
        db::Database old = db::connectDirect("CoOldArchive", file(2018, false));
        db::exec(old, "DROP TABLE SAL_CUSTOMER_LOG");
        db::exec(old, "UPDATE TMP_VERSION SET M_VERSION = 74");
        // Sale 99 exists in this file alone, as the test makes no live sale. Had the pass put a
        // fresh template in its place, the count of POS_SALES at the end would be 0 instead of 1.
        db::exec(old, "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO) VALUES ('A', 'C1', 99)");
        db::disconnect("CoOldArchive");
    }
    db::exec(stk(), "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_CLOSEDATE, CB_POINT) VALUES"
                    " ('A', ?, 'C9', ?, 12)",
             {at(2018, 2, 1), at(2018, 2, 1)});
    close(ClosingKind::Month, {"A"}, QDate(2019, 12, 31), 18, archive);
    EXPECT_EQ(archived(file(2018, false), "SAL_CUSTOMER_LOG"), 1);
    EXPECT_EQ(archived(file(2018, false), "POS_SALES"), 1) << "the old file's rows are kept";
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM SAL_CUSTOMER_LOG"), 0);
}

TEST_F(ArchiveTest, TheYearEndNeverArchives)
{
    setup("FRONT_POS_SALES_TRANSACTION_Y=1\r\n");
    // The sale is old enough to be purged and a complete archive set-up is passed in, so the
    // missing archive folder can be owed only to the kind of closing.
    sale("A", 1, at(2018, 1, 5));
    close(ClosingKind::Year, {"A"}, QDate(2019, 12, 31), 18, archive);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 0);
    EXPECT_FALSE(QFileInfo::exists(archive.root));
}
