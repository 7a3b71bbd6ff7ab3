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

// The server is killed at sampled page writes from the last item on (the
// run's commit over two databases), and started again while the run waits
// for it. Each round raises 10 % on what the last one left: the run's text
// says done exactly when the databases hold the raised prices, and says
// "roll back" exactly when they hold the old ones.
TEST_F(CutPricePreset, TheRunTellsWhatTheDatabasesHoldAfterItsCommitWasCut)
{
    db::setLockTimeout(20);   // how long the run waits for the server to come back
    pricepreset::Settings s;
    s.level = "RETAIL";
    s.task = pricepreset::UnitPriceByPercent;
    s.inputs.pricePercent = 10;
    s.range.filter = false;
    s.stockLog = true;   // the price memos: the commit covers the history database too
    double price = 100;
    int cut = 0, keptAfterCut = 0, undoneAfterCut = 0;
    bool finished = false;
    for (int n = 1; n < 200 && !finished; n += 4) {
        SCOPED_TRACE(QString("server killed at write %1").arg(n).toStdString());
        const pricepreset::RunContext context{app(), his(), pricemath::Rounding{}, {}};
        std::atomic<bool> done{false};
        pricepreset::RunResult result;
        std::thread run([&] {
            result = pricepreset::Run(context, s, [&](int item, const pricepreset::PreviewItem &) {
                if (item == Items)
                    arm(n);
            });
            done = true;
        });
        // the server dies under the commit, or the run ends first
        bool died = false;
        while (!done && !(died = server->finished(50))) {
        }
        if (died) {
            QString reason;
            ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
        }
        run.join();
        const double raised = std::round(price * 110) / 100;
        if (!died) {
            finished = true;
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::Committed);
            EXPECT_EQ(pricedAt(raised), Items);
            server->stop();   // its killer is still armed
            break;
        }
        ++cut;
        const QString told = result.outcome.message;
        if (pricedAt(raised) == Items) {
            ++keptAfterCut;
            price = raised;
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::Committed) << told.toStdString();
            EXPECT_TRUE(told.endsWith(pricepreset::DoneMessage)) << told.toStdString();
            EXPECT_FALSE(told.contains("roll back")) << told.toStdString();
            EXPECT_EQ(result.items, Items);
        } else {
            ++undoneAfterCut;
            EXPECT_EQ(pricedAt(price), Items) << "the run was kept in part";
            EXPECT_EQ(result.outcome.outcome, db::CommitOutcome::RolledBack) << told.toStdString();
            EXPECT_TRUE(told.endsWith("The database will be roll back.")) << told.toStdString();
            EXPECT_EQ(result.items, 0);
        }
    }
    EXPECT_TRUE(finished) << "the run's commit never got through";
    EXPECT_GT(cut, 0);
    EXPECT_GT(keptAfterCut, 0) << "no kill fell where the server completes the commit";
    EXPECT_GT(undoneAfterCut, 0) << "no kill fell before the commit was decided";
}
