// The price presetting over the application and history databases, its
// commit cut by the database server's death: what the run tells (and the
// window shows) is what the databases hold once the server is back. A run
// the server completed is never told as rolled back, so nobody runs it a
// second time and raises the prices twice.
#include "pricetools/PricePreset.h"
#include "platform/db/Connection.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

constexpr int Items = 12;

class CutPricePreset : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcessEnvironment extra;
        extra.insert("LD_PRELOAD", WRITE_KILLER);
        extra.insert("DRAVLIN_KILL_ARM", env.path("arm"));
        server = std::make_unique<testsupport::TestServer>(extra);
        QString reason;
        ASSERT_TRUE(server->start(&reason)) << "No Firebird server: " << reason.toStdString();
        login = {"SYSDBA", server->password()};
        before = db::adminLogin();
        db::setAdminLogin(login);   // the look at the databases after the cut
        db::exec(app(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE, M_AUTO_ADD) VALUES"
                        " ('RETAIL', 'Retail', 'U', 'F')");
        db::Transaction t(app());
        for (int i = 1; i <= Items; ++i) {
            const QString code = QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0'));
            db::exec(app(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, M_ALU, "
                     "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
                     "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT) VALUES (?, ?, ?, ?, "
                     "'NM', ?, ?, 1, 1, 1, 1, 1, 1, 8, 8, 0, ?, 0, 0, 1, 0)",
                     {code, code, code + "-" + code, "Item " + code, code, code, QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
            db::exec(app(),
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                     "M_OFQTY, M_DISCPRICE, M_MIX_MATCH) VALUES (?, ?, ?, 'RETAIL', 100, 1, 1, 0, 'N')",
                     {code, code, code + "-" + code});
        }
        t.commit();
    }
    void TearDown() override
    {
        for (const char *name : {"CoCutPresetApp", "CoCutPresetHis"})
            db::disconnect(name);
        if (server)
            db::setAdminLogin(before);
        db::setLockTimeout(10);
    }
    db::Database app() { return db::connectDirect("CoCutPresetApp", server->prefix() + env.dbFile("POSAPP"), login); }
    db::Database his() { return db::connectDirect("CoCutPresetHis", server->prefix() + env.dbFile("POSHIS"), login); }
    // How many items carry the price `price`.
    int pricedAt(double price)
    {
        return db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_LEVEL = 'RETAIL' AND ABS(M_PRICE - ?) < 0.001",
                          {price})
            .toInt();
    }
    // How many items carry a price above `price`, all the same one (-1 when
    // they differ), and that price.
    int pricedAbove(double price, double *raised)
    {
        const db::Row row = db::rows(app(), "SELECT COUNT(*), MIN(M_PRICE), MAX(M_PRICE) FROM MAS_STOCK_PRICE "
                                                "WHERE M_LEVEL = 'RETAIL' AND M_PRICE > ? + 0.001", {price}).at(0);
        *raised = row.value(1).toDouble();
        if (row.value(0).toInt() > 0 && std::abs(row.value(1).toDouble() - row.value(2).toDouble()) > 0.001)
            return -1;
        return row.value(0).toInt();
    }
    void arm(int write)
    {
        QFile file(env.path("arm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(write));
    }

    testsupport::TestEnv env;
    std::unique_ptr<testsupport::TestServer> server;
    db::Login login, before;
};

} // namespace

// The server is killed at each page write from the last item on (the run's
// commit over two databases), and started again whenever it dies while the
// run waits for it. Each round raises 10 % on what the last one left: the
// run says done exactly when the databases hold the raised prices, says
// "roll back" only when they hold the old ones, and otherwise says the
// outcome is not known (never a count).
TEST_F(CutPricePreset, TheRunTellsWhatTheDatabasesHoldAfterItsCommitWasCut)
{
    db::setLockTimeout(20);   // how long the run waits for the server to come back
    pricepreset::Settings s;
    s.level = "RETAIL";
    s.task = pricepreset::UnitPriceByPercent;
    s.inputs.pricePercent = 10;
    s.range.filter = false;
    // the price memos: the commit covers the history database too; without
    // them (CUT_PROBE_ONE_DATABASE) the application database alone, told by
    // the items the run stamped
    s.stockLog = !qEnvironmentVariableIsSet("CUT_PROBE_ONE_DATABASE");
    const int step = qEnvironmentVariableIntValue("CUT_PROBE_STEP") > 0 ? qEnvironmentVariableIntValue("CUT_PROBE_STEP") : 1;
    double price = 100;
    int cut = 0, keptAfterCut = 0, undoneAfterCut = 0, notKnown = 0, keptToldNotKnown = 0;
    bool finished = false;
    for (int n = 1; n < 400 && !finished; n += step) {
        SCOPED_TRACE(QString("server killed at write %1").arg(n).toStdString());
        const pricepreset::RunContext context{app(), his(), pricemath::Rounding{}, {}};
        std::atomic<bool> done{false};
        pricepreset::RunResult result;
        bool armed = false;
        std::thread run([&] {
            result = pricepreset::Run(context, s, [&](int item, const pricepreset::PreviewItem &) {
                if (item == Items && !armed) {
                    armed = true;
                    arm(n);
                }
            });
            done = true;
        });
        // the server dies under the commit, or the run ends first; it is
        // started again each time it dies while the run goes on
        int deaths = 0;
        while (!done) {
            if (!server->finished(50))
                continue;
            ++deaths;
            QString reason;
            ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
        }
        run.join();
        QFile::remove(env.path("arm"));
        if (server->finished(1500)) {
            // it died after the run had ended (a page written after the
            // commit, by the server's own schedule)
            ++deaths;
            QString reason;
            ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
        }
        if (deaths == 0) {
            // the commit needed fewer writes: the killer is still armed in
            // this server, so it is replaced before anything is read
            server->stop();
            QString reason;
            ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
        }
        double raised = 0;
        const int heldRaised = pricedAbove(price, &raised), heldOld = pricedAt(price);
        if (deaths == 0) {
            finished = true;
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::Committed);
            EXPECT_EQ(heldRaised, Items);
            break;
        }
        ++cut;
        const QString told = result.outcome.message;
        const char *word = result.outcome.outcome == db::CommitOutcome::Committed    ? "committed"
                           : result.outcome.outcome == db::CommitOutcome::RolledBack ? "rolled back"
                                                                                      : "not known";
        std::printf("write %3d: told %-11s held %2d raised, %2d old (server died %d time(s))\n", n, word, heldRaised,
                    heldOld, deaths);
        std::fflush(stdout);
        ASSERT_TRUE(heldRaised == Items || heldOld == Items) << "the run was kept in part";
        if (result.outcome.outcome == db::CommitOutcome::NotKnown) {
            // true, if less helpful: never "roll back", never a count
            ++notKnown;
            EXPECT_FALSE(told.contains("roll back")) << told.toStdString();
            EXPECT_EQ(result.items, 0);
            if (heldRaised == Items) {
                ++keptToldNotKnown;
                price = raised;
            }
            continue;
        }
        if (heldRaised == Items) {
            ++keptAfterCut;
            price = raised;
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::Committed) << told.toStdString();
            EXPECT_TRUE(told.endsWith(pricepreset::DoneMessage)) << told.toStdString();
            EXPECT_FALSE(told.contains("roll back")) << told.toStdString();
            EXPECT_EQ(result.items, Items);
        } else {
            ++undoneAfterCut;
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::RolledBack) << told.toStdString();
            EXPECT_TRUE(told.endsWith("The database will be roll back.")) << told.toStdString();
            EXPECT_EQ(result.items, 0);
        }
    }
    std::printf("%d cut rounds: %d kept and told so, %d not kept and told so, %d told not known (%d of them kept)\n",
                cut, keptAfterCut, undoneAfterCut, notKnown, keptToldNotKnown);
    EXPECT_TRUE(finished) << "the run's commit never got through";
    // Every write from the last item on is cut once (step 1), so kills fall
    // both before the commit was decided and after. (A lone database's
    // commit ends with its own page write, the transaction's mark: no page
    // write follows it, so there only the test's cut after the commit
    // reaches a commit made whose answer was lost.)
    EXPECT_GT(cut, 0);
    if (s.stockLog)
        EXPECT_GT(keptAfterCut + keptToldNotKnown, 0) << "no kill fell where the commit was decided";
    EXPECT_GT(undoneAfterCut, 0) << "no kill fell before the commit was decided";
}
