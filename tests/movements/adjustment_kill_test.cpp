// An average-cost adjustment whose posting process is killed after two of
// its lines: after the restart no balance, average cost, item cost or price
// row has changed, and the document posts normally. Killed in its commit
// over stock and application, it is posted whole or not at all once the
// next start has recovered the databases.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "shell/StoreLock.h"
#include "tests/support/KilledPosting.h"

#include <QProcess>
#include <csignal>

// Kills the child during the posting, before any commit, so the databases must look exactly as
// they did before it started. Posting the same document afterwards shows that nothing was left in
// its way.
TEST_F(MovementTest, AKilledAverageCostPostingChangesNoCostAndNoPriceRow)
{
    // Written before any posting, because the child gets the same program folder and so reads the
    // same switches. They make the adjustment change costs and price rows in the application
    // database as well as stock.
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_UNIT_COST_ADJUSTMENT=T\r\nREPLACE_ORDER_COST_ADJUSTMENT=T\r\n");
    addItem("P3", "NM", 6.0);
    for (const QString &item : {QString("P1"), QString("P2"), QString("P3")}) {
        setBalance(item, 10);   // average 3.5
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                        " M_PRICE) VALUES (?, '1', ?, 'L1', 1, 1, 10)",
                 {item, item + "-1"});
    }
    // Joins the values that posting may change into sorted lines of text from both databases, so
    // that one comparison covers them all.
    const auto snapshot = [&] {
        QStringList all;
        for (const db::Row &r : db::rows(stk(), "SELECT S_PLULINKID, S_BALANCE, S_AVGCOST FROM STK_MOVEMENT ORDER BY 1"))
            all << r.at(0).toString() + " " + r.at(1).toString() + " " + r.at(2).toString();
        for (const db::Row &r : db::rows(app(), "SELECT M_PLULINKID, M_UNITCOST, M_ORDERCOST FROM MAS_STOCK ORDER BY 1"))
            all << r.at(0).toString() + " " + r.at(1).toString() + " " + r.at(2).toString();
        for (const db::Row &r : db::rows(app(), "SELECT M_PLULINKID, M_PROFIT, M_MARKUP, M_MARKDOWN FROM MAS_STOCK_PRICE"
                                                " ORDER BY 1"))
            all << r.at(0).toString() + " " + r.at(1).toString() + " " + r.at(2).toString() + " " + r.at(3).toString();
        return all;
    };
    auto dm = module("A");
    dm->Store = "S01";
    const QString id = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
    // Quantity 0 with cost 4.2: the lines change the cost alone. The old average is 3.5 and the
    // item costs are 2.5, 4 and 6, so every item has something to change.
    for (const QString &item : {QString("P1"), QString("P2"), QString("P3")})
        ASSERT_GT(dm->AddLine(id, "H", line(item, 0, 4.2)), 0);
    const QStringList before = snapshot();

    QProcess child;
    // Returns an empty text once the child has printed "posting", otherwise the reason it did not.
    // Killing it earlier would prove nothing about a posting under way.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, ADJUSTMENT_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), env.appPath(), id}, "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    // The killed process had held the store, so the lock must be free to take again.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    // Posted in this process and on the same document, with no repair step in between.
    ASSERT_EQ(documents::DocumentPosting(*dm, s).Update(id), documents::PostingResult::Done)
        << env.dialogs().texts().join(" | ").toStdString();
    // All three items must have both costs at 4.2, which needs both switches from the settings
    // file.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK WHERE M_UNITCOST = 4.2 AND M_ORDERCOST = 4.2").toInt(), 3);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_AVGCOST = 4.2").toInt(), 3);
}

// Repeats the posting and kills it at different writes. The document's status decides which
// outcome is expected, and the costs in both databases must agree with it.
TEST_F(MovementTest, AnAverageCostAdjustmentKilledInItsCommitIsPostedWholeOrNotAtAllAfterTheRecovery)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_UNIT_COST_ADJUSTMENT=T\r\n");
    addItem("P3", "NM", 6.0);
    for (const QString &item : {QString("P1"), QString("P2"), QString("P3")})
        setBalance(item, 10);
    // Lists the stock averages first and the item costs second, each sorted by item. Numbers are
    // formatted as in costsAt, so the texts can be compared.
    const auto costs = [&] {
        QStringList all;
        for (const db::Row &r : db::rows(stk(), "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT ORDER BY 1"))
            all << r.at(0).toString() + " " + QString::number(r.at(1).toDouble());
        for (const db::Row &r : db::rows(app(), "SELECT M_PLULINKID, M_UNITCOST FROM MAS_STOCK ORDER BY 1"))
            all << r.at(0).toString() + " " + QString::number(r.at(1).toDouble());
        return all;
    };
    // Builds the list costs() gives after a full posting: the three items twice, once for each
    // database, all at the same cost.
    const auto costsAt = [](double cost) {
        QStringList all;
        for (int i = 0; i < 2; ++i)
            for (const char *item : {"P1-1", "P2-1", "P3-1"})
                all << QString(item) + " " + QString::number(cost);
        return all;
    };
    // Handed to the killing helper together with the child program; they are the database files of
    // the environment.
    QStringList files;
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"})
        files << env.dbFile(alias);
    auto dm = module("A");
    dm->Store = "S01";
    QString id;
    QStringList before;
    double cost = 0;
    int posted = 0, notPosted = 0;
    const int rounds = testsupport::KillAtSampledWrites(
        WRITE_KILLER, ADJUSTMENT_CHILD, files, 5, 40,
        [&](int n) {
            id = dm->NewDocument();
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
            // The cost follows from n, for example 4.07 for n = 7, so rounds with different n can
            // be told apart by their costs.
            cost = 4 + n / 100.0;
            for (const QString &item : {QString("P1"), QString("P2"), QString("P3")})
                EXPECT_GT(dm->AddLine(id, "H", line(item, 0, cost)), 0);
            // Taken anew in each round, because an earlier round may have been posted and have
            // changed the costs.
            before = costs();
            return QStringList{env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), env.appPath(), id};
        },
        [&](const testsupport::KilledRound &round) {
            // A child that finished before it was killed must have ended without an error.
            if (round.ended) {
                EXPECT_EQ(round.exitCode, 0) << round.errors.toStdString();
            }
            const QString status = column("STK_MLEDGER", "S_STATUS", id);
            // "P" means posted and "H" still held; any other status would be a half-done document
            // and stops this check.
            const bool done = status == "P";
            ASSERT_TRUE(done || status == "H") << status.toStdString();
            // If the child ran to its end, the document has to be posted; being held is acceptable
            // only after a kill.
            EXPECT_TRUE(!round.ended || done) << round.errors.toStdString();
            // the costs of both databases moved together, or neither did;
            // reading them reads every item row
            EXPECT_EQ(costs(), done ? costsAt(cost) : before);
            // Checked in both outcomes: the store's lock must not outlive the child.
            EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken);
            (done ? posted : notPosted)++;
        });
    // Makes sure the sampling was useful: several rounds ran, and both outcomes occurred at least
    // once. Otherwise the kills would all have fallen on one side of the commit.
    EXPECT_GT(rounds, 2);
    EXPECT_GT(posted, 0);
    EXPECT_GT(notPosted, 0);
}
