// The balance rows stored again store by store (stock::StoreBalanceRowsAgain):
// every value of every row as it was, each store's rows together, and a
// writer of the same rows at the same moment either ends before it (the
// storing then fails and changes nothing) or after it, refused as changed
// (its counts not made): never a count lost or made twice.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Errors.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <atomic>
#include <map>
#include <thread>

namespace {

class StoreRowsAgainTest : public MovementTest {
protected:
    static QString item(int i) { return QStringLiteral("A%1").arg(i, 3, 10, QChar('0')); }
    static QString store(int s) { return QStringLiteral("T%1").arg(s); }

    // Items made one at a time, each with its row of every store, as the
    // item window makes them: every store's rows spread over the pages.
    void makeRows(int items, int stores)
    {
        for (int i = 0; i < items; ++i) {
            std::vector<QVariantList> rows;
            for (int s = 0; s < stores; ++s)
                rows.push_back({store(s), item(i), "1", item(i) + "-1"});
            db::Transaction tx(stk());
            stock::MakeBalanceRows(stk(), {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID"}, rows);
            tx.commit();
        }
    }

    // Every column of every row as text, in key order.
    QStringList everything()
    {
        QStringList columns;
        for (const db::Row &r : db::rows(stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                                " WHERE RDB$RELATION_NAME = 'STK_MOVEMENT' ORDER BY RDB$FIELD_POSITION"))
            columns << "COALESCE(CAST(" + r.at(0).toString() + " AS VARCHAR(40)), '<null>')";
        QStringList out;
        for (const db::Row &r :
             db::rows(stk(), "SELECT " + columns.join(" || '|' || ") + " FROM STK_MOVEMENT ORDER BY S_STORE, S_PLULINKID"))
            out << r.at(0).toString();
        return out;
    }

    // How often the store changes going through the rows in the order they
    // are stored in (by record number, the low four bytes of the row's key,
    // lowest first): stores - 1 when each store's rows are together.
    int storeChanges()
    {
        std::map<quint32, QString> byNumber;
        for (const db::Row &r : db::rows(stk(), "SELECT S_STORE, RDB$DB_KEY FROM STK_MOVEMENT")) {
            const QByteArray key = r.at(1).toByteArray();
            quint32 number = 0;
            for (int b = 7; b >= 4; --b)
                number = (number << 8) | quint8(key.at(b));
            byNumber[number] = r.at(0).toString();
        }
        int changes = 0;
        QString last;
        for (const auto &[number, store] : byNumber) {
            changes += !last.isEmpty() && store != last;
            last = store;
        }
        return changes;
    }
};

TEST_F(StoreRowsAgainTest, EveryValueStaysAndEachStoresRowsComeTogether)
{
    makeRows(60, 4);
    // values of every kind: full-width figures, dates to the ten-thousandth
    // of a second, an empty date, a flag and negative and tiny figures
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = -1234.5678901234567, S_AVGCOST = 1E-300,"
                    " S_YSALE_COST = 98765.4321, S_LPDATE = TIMESTAMP '2025-12-31 23:59:59.9999',"
                    " S_LSDATE = NULL, S_STKTAKE_FLAG = 'K', M_MAXLEVEL = 7 WHERE S_STORE = 'T1'");
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_SALE = CAST(SUBSTRING(S_PLUCODE FROM 2) AS INTEGER) / 3.0,"
                    " S_UPDATE = TIMESTAMP '2026-01-02 03:04:05.0007' WHERE S_STORE = 'T2'");
    const QStringList before = everything();
    ASSERT_EQ(before.size(), 240);
    EXPECT_GT(storeChanges(), 100);   // made item by item: the stores interleave

    db::Transaction tx(stk(), db::Isolation::Snapshot);
    EXPECT_EQ(stock::StoreBalanceRowsAgain(stk(), {"T2", "T0", "T3", "T1"}), 240);
    tx.commit();

    EXPECT_EQ(everything(), before);
    // runs of one store, but for the rows that went into the room left on
    // the pages of the old rows (a few a page)
    EXPECT_LE(storeChanges(), 20);
}

// Stored again, rows keep room to grow as rows made together do: given an
// adjustment's counters (figures of full width), none is read in parts.
TEST_F(StoreRowsAgainTest, RowsStoredAgainHaveRoomToGrow)
{
    makeRows(40, 1);
    {
        db::Transaction tx(stk(), db::Isolation::Snapshot);
        stock::StoreBalanceRowsAgain(stk(), {"T0"});
        tx.commit();
    }
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");   // the old rows collected
    {
        db::Transaction tx(stk());
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 1234.5678901234567, S_ADJUST = 2345.6789012345678,"
                        " S_ADJUST_COST = 2345.6789012345678, S_YADJUST = 2345.6789012345678,"
                        " S_YADJUST_COST = 2345.6789012345678, S_UPDATE = TIMESTAMP '2027-05-06 07:08:09.1234'");
        tx.commit();
    }
    const auto fragments = [this] {
        db::Transaction tx(stk());
        const qint64 n = db::scalar(stk(), "SELECT r.MON$FRAGMENT_READS FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r"
                                           " ON r.MON$STAT_ID = a.MON$STAT_ID"
                                           " WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                             .toLongLong();
        tx.commit();
        return n;
    };
    const qint64 before = fragments();
    db::rows(stk(), "SELECT * FROM STK_MOVEMENT");
    EXPECT_EQ(fragments() - before, 0);
}

// A posting of the store and the storing of its rows at the same moment, on
// two workstations, a few rounds each way. The posting meets rows stored
// again by a storing not yet committed: it waits for them, meets them changed
// when the storing commits, and is run again from the start on the rows as
// stored (never stopped by the engine's own words for a row gone). The
// storing meets rows a posting changed since it began: it fails, nothing of
// it kept. The balances are always the opening ones plus the posted
// documents' lines.
TEST_F(StoreRowsAgainTest, APostingAtTheSameMomentIsPostedWholeOrRefusedNeverLost)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    setBalance("P1", 10);
    setBalance("P2", 20);
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmAdjustment> clerk(env, "Clerk");
    clerk.dm->Store = "S01";
    db::Database month = db::connectDirect("CoRaceStoreAgain", env.dbFile("POSSTK"));
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    int posted = 0;
    const auto document = [&] {
        auto dm = module("A");
        dm->Store = "S01";
        const QString id = dm->NewDocument();
        EXPECT_GT(dm->AddLine(id, "H", line("P1", 1)), 0);
        EXPECT_GT(dm->AddLine(id, "H", line("P2", 2)), 0);
        return id;
    };
    const auto post = [&](const QString &id) { return documents::DocumentPosting(*clerk.dm, settings).Update(id, "H"); };
    const auto balancesHold = [&] {
        EXPECT_DOUBLE_EQ(stock::Balance(stk(), "S01", "P1-1"), 10 + posted);
        EXPECT_DOUBLE_EQ(stock::Balance(stk(), "S01", "P2-1"), 20 + 2 * posted);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            // the storing first, holding its rows while the posting runs
            const QString id = document();
            documents::PostingResult result{};
            std::atomic<bool> done{false};
            db::Transaction tx(month, db::Isolation::Snapshot);
            stock::StoreBalanceRowsAgain(month, {"S01"});
            std::thread posting([&] {
                result = post(id);
                done = true;
            });
            testsupport::pauseWhileRunning(done);
            EXPECT_FALSE(done) << "the posting did not wait for the rows stored again";
            tx.commit();
            posting.join();
            // it met the rows stored meanwhile as changed, was run again from
            // the start and posted once, on the rows as stored
            EXPECT_EQ(result, documents::PostingResult::Done) << dialogs.all().join(" | ").toStdString();
            posted += result == documents::PostingResult::Done;
            EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), result == documents::PostingResult::Done ? "P" : "H");
            balancesHold();
        }
        {
            // the posting first, committed after the storing began
            const QString id = document();
            db::Transaction tx(month, db::Isolation::Snapshot);
            db::scalar(month, "SELECT COUNT(*) FROM STK_MOVEMENT");
            ASSERT_EQ(post(id), documents::PostingResult::Done);
            ++posted;
            EXPECT_THROW(stock::StoreBalanceRowsAgain(month, {"S01"}), db::DbError);
            tx.rollback();
            balancesHold();
        }
    }
    db::disconnect("CoRaceStoreAgain");
    for (const QString &text : dialogs.all())
        EXPECT_FALSE(text.contains("erased")) << text.toStdString();
}

} // namespace
