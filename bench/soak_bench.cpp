// Clerks of a chain on one Firebird server: N client processes (this same
// binary, started with --soak-client) post adjustments (50-500 lines),
// transfers between two stores (20-200 lines), receivings of one supplier
// (20-100 lines) and sales updates of a store's till receipts (a till's
// upload of 5-20 receipts, then the Sales Update run over that store) through
// the calls the windows use, over overlapping items, against a server of the
// benchmark's own on 127.0.0.1, for a time set from the environment
// (DRAVLIN_SOAK_SECONDS; unset, the benchmark is skipped, so CI never runs
// it). A clerk whose posting finds a store busy keeps the document held and
// posts it again a little later, going on with the next one meanwhile. At
// the end it checks that every posted document is posted whole and
// once and every receipt a sales update took is posted once with all its
// lines (the balances equal the opening figures plus the sums of the posted
// ledger lines less the posted till lines), that no held document has a
// posted line and that nothing is in limbo, and it reports what the clients
// met and the server's largest memory.
//
// It also reports what bounds a run: the server's page writes a document and
// a second, against the synchronous 8 KB writes a second the disk takes from
// one writer and from as many writers as clerks. With forced writes each page
// write waits for the disk, and a document costs some hundreds of them
// whatever the number of clerks; so eight clerks can post at most about what
// the disk's eight-writer figure over its one-writer figure allows, times one
// clerk's documents. DRAVLIN_SOAK_ASYNC_WRITES=1 runs the databases without
// forced writes, as a diagnostic only (the program never does): what is left
// then is the engine's own sharing of pages between the clerks.
//
// DRAVLIN_SOAK_PLAIN_ROWS=1 seeds the balance rows by plain inserts (as a
// database not yet upgraded holds them), DRAVLIN_SOAK_ROWS_BY_STORE=1 seeds
// a store's rows together (as the upgrade's storing of existing rows leaves
// them; by default an item's rows of every store are together, as items made
// one at a time leave them), DRAVLIN_SOAK_PAGE_SIZE=16384 gives the databases another page size (by a
// backup and restore) and probes the disk with writes of that size,
// DRAVLIN_SOAK_STORE_WAIT_MS sets how long a
// clerk's posting waits for a busy store (0: refused at once, tried again
// later), DRAVLIN_SOAK_DOCUMENTS=n stops each clerk after n documents (runs
// then compare the same work: page writes a document grow with the size of
// the ledger), DRAVLIN_SOAK_WRITES_BY_KIND=1 adds page writes a document and
// a line by kind and database and each table's record work (its monitoring
// reads cost many page writes of their own: compare such runs only with each
// other). Each database's page writes and transactions a document are
// always reported (the seed's included), and, with one client, the server's
// page writes a step of a document (new, lines, update) and a line.
// DRAVLIN_SOAK_RAW=1 has each clerk make the same
// choices (the same random sequence) but write every document by plain
// statements of its own (SoakRaw.h says which): what the engine writes for
// the same work, to set the program's runs against; the end check holds for
// it too.
//
//   DRAVLIN_SOAK_SECONDS=300 build/bench/soak_bench --benchmark_filter=clients:8/stores:8/
#include "BenchEnv.h"
#include "SoakRaw.h"

#include "documents/DocumentPosting.h"
#include "movements/MovementKinds.h"
#include "movements/dm_Movements.h"
#include "period/SalesUpdateRun.h"
#include "period/dm_StkUpdate.h"
#include "platform/db/Limbo.h"
#include "platform/db/Sql.h"
#include "platform/db/StatementLog.h"
#include "platform/ui/Dialogs.h"
#include "receiving/ReceivingKind.h"
#include "receiving/ReceivingPosting.h"
#include "receiving/dm_Receiving.h"
#include "shell/DatabaseSetup.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "stock/StockLedger.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Items = 400;
constexpr double Opening = 1000000;
const QStringList Aliases{"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"};

QString storeCode(int i) { return QStringLiteral("S%1").arg(i + 1, 2, 10, QChar('0')); }
QString item(int i) { return QStringLiteral("I%1").arg(i); }

// What one client met, by kind of outcome.
struct Tally {
    std::map<QString, qint64> counts;
    void add(const QString &key, qint64 n = 1) { counts[key] += n; }
    QString line() const
    {
        QStringList parts;
        for (const auto &[key, n] : counts)
            parts << key + "=" + QString::number(n);
        return parts.join(' ');
    }
    static Tally parse(const QString &text)
    {
        Tally t;
        for (const QString &part : text.trimmed().split(' ', Qt::SkipEmptyParts))
            t.add(part.section('=', 0, 0), part.section('=', 1).toLongLong());
        return t;
    }
};

// The aliases of the five databases on the server, for this process.
QString fileOf(const QString &folder, const QString &alias)
{
    return folder + "/" + FindLogicalDatabase(alias)->fileName;
}

void pointAliases(const QString &prefix, const QString &folder, const QString &password)
{
    for (const QString &alias : Aliases)
        db::AliasTable::instance().set(alias, prefix + fileOf(folder, alias));
    db::setAdminLogin({"SYSDBA", password});
}

// ---- one client ----------------------------------------------------------------------------

class Client {
public:
    Client(int number, int stores, const QString &folder) : m_stores(stores), m_random(quint32(number * 7919 + 17))
    {
        AppPath = folder;
        DEFAULT_STORE = "S01";
        const QString tag = QString::number(number);
        m_sys = db::connect("CoSoakSys" + tag, "POSSYS");
        if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_WRITES_BY_KIND") == 1)
            m_his = db::connect("CoSoakHis" + tag, "POSHIS");   // only to read its page writes
        m_app = db::connect("CoSoakApp" + tag, "POSAPP");
        m_stk = db::connect("CoSoakStk" + tag, "POSSTK");
        // a busy store is waited for as the program waits for it (its lock
        // wait, 10 s by default); DRAVLIN_SOAK_STORE_WAIT_MS=0 refuses at once
        bool set = false;
        const int wait = qEnvironmentVariableIntValue("DRAVLIN_SOAK_STORE_WAIT_MS", &set);
        stock::SetStoreWait(set ? wait : 10000);
        m_counter = "C" + tag;
        // DRAVLIN_SOAK_RAW=1: the same documents written by plain statements
        // of the clerk's own (SoakRaw.h), no program module made
        if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_RAW") == 1) {
            m_raw = std::make_unique<soakraw::RawClerk>(m_sys, m_app, m_stk, "U" + tag, set ? wait : 10000);
            return;
        }
        dmMMGroupAccess = new TdmMMGroupAccess(AppPath);   // the rights the session reads
        for (const QString &text : m_dialogs.texts())
            std::fprintf(stderr, "%s\n", qPrintable(text));
        BeginSession("U" + tag, "G1");
        movements::RegisterMovementKinds();
        receiving::RegisterReceivingKind();
        m_adjustment = std::make_unique<TdmAdjustment>(m_sys, m_app, m_stk);
        m_transfer = std::make_unique<TdmTransferOut>(m_sys, m_app, m_stk);
        m_receiving = std::make_unique<TdmReceiving>(m_sys, m_app, m_stk);
        // the Sales Update window's module on this clerk's connections: each
        // connection is one more socket the server's one listening thread
        // polls for every request of every clerk
        m_salesUpdate = std::make_unique<period::TdmStkUpdate>(m_sys, m_app, m_stk);
    }

    void run(qint64 untilMs)
    {
        m_clock.start();
        // DRAVLIN_SOAK_DOCUMENTS: each clerk stops after that many documents
        // (and sales updates), so that runs compare the same work
        const int most = qEnvironmentVariableIntValue("DRAVLIN_SOAK_DOCUMENTS");
        int started = 0;
        while (m_clock.elapsed() < untilMs && (most <= 0 || started < most)) {
            // a document put aside for a busy store is tried again first
            // once its pause is over
            if (retryDue())
                continue;
            ++started;
            const int pick = int(m_random.bounded(10));
            try {
                if (pick < 4)
                    adjustment();
                else if (pick < 7)
                    transfer();
                else if (pick < 9)
                    receipt();
                else {
                    const qint64 from = db::statementsRun();
                    salesUpdate();
                    spent("sales_update", from);
                }
            } catch (const std::exception &e) {
                m_tally.add("error_outside_posting");
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
        // held documents whose store stayed busy until the end: posted by
        // the clerk on the next round, not lost
        for (const Aside &a : m_aside)
            m_tally.add(a.kind + "_still_aside_at_end");
    }
    const Tally &tally() const { return m_tally; }

private:
    std::vector<documents::LineInput> lines(int count, bool signedQty, double cost)
    {
        std::vector<documents::LineInput> out;
        const int first = int(m_random.bounded(Items));
        for (int i = 0; i < count; ++i) {
            const QString code = item((first + i * 7) % Items);
            double qty = 1 + m_random.bounded(5);
            if (signedQty && m_random.bounded(2))
                qty = -qty;
            out.push_back({code, "1", code + "-1", code, qty, cost, 0, QString(), {}});
        }
        return out;
    }
    int count(int from, int to) { return from + int(m_random.bounded(to - from + 1)); }
    QString store() { return storeCode(int(m_random.bounded(m_stores))); }

    // A held document refused because a store is busy with another posting.
    // A clerk keeps it held, goes on with the next document, and posts it
    // again a little later; it is never given up.
    struct Aside {
        QString kind;
        std::function<documents::PostingResult()> posting;
        qint64 dueMs = 0;
        int tries = 0;
    };

    bool retryDue()
    {
        auto due = m_aside.end();
        for (auto it = m_aside.begin(); it != m_aside.end(); ++it)
            if (it->dueMs <= m_clock.elapsed() && (due == m_aside.end() || it->dueMs < due->dueMs))
                due = it;
        if (due == m_aside.end())
            return false;
        Aside a = std::move(*due);
        m_aside.erase(due);
        m_tally.add("documents_tried_again");
        const qint64 from = db::statementsRun();
        post(a.kind, std::move(a.posting), a.tries);
        spent("tried_again", from);
        return true;
    }

    // The page writes the server made for this clerk's attachments so far,
    // over the databases a posting writes (a monitoring read of each; its
    // statements are kept out of the clerk's count). Only with
    // DRAVLIN_SOAK_WRITES_BY_KIND=1: each read is a transaction of its own,
    // whose start and commit the server writes too, so the run's own totals
    // then grow (by about as much on either side of a comparison).
    // by database: system, application, stock, history
    using DbWrites = std::array<qint64, 4>;
    DbWrites ownPageWrites()
    {
        DbWrites writes{};
        if (!m_his.isValid())
            return writes;
        const qint64 from = db::statementsRun();
        int at = 0;
        for (db::Database c : {m_sys, m_app, m_stk, m_his}) {
            db::Transaction tx(c);
            writes[size_t(at++)] =
                db::scalar(c, "SELECT SUM(i.MON$PAGE_WRITES) FROM MON$ATTACHMENTS a"
                              " JOIN MON$IO_STATS i ON i.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$REMOTE_PID = ?",
                           {qint64(QCoreApplication::applicationPid())})
                    .toLongLong();
            tx.commit();
        }
        m_monitorStatements += db::statementsRun() - from;
        return writes;
    }

public:
    qint64 monitorStatements() const { return m_monitorStatements; }

    // The page writes of each database since the server opened it, read
    // once at the end (the last clerk to end reads the most: the largest
    // figure counts); and, with DRAVLIN_SOAK_WRITES_BY_KIND=1, what this
    // clerk's attachments did to each table (records written, purged,
    // expunged, fragments read).
    void databaseWork()
    {
        static const char *const databases[] = {"sys", "app", "stk", "his"};
        int at = 0;
        for (db::Database c : {m_sys, m_app, m_stk, m_his}) {
            const QString database = databases[at++];
            if (!c.isValid())
                continue;
            db::Transaction tx(c);
            const db::Row figures = db::rows(c, "SELECT i.MON$PAGE_WRITES, d.MON$NEXT_TRANSACTION FROM MON$DATABASE d"
                                                " JOIN MON$IO_STATS i ON i.MON$STAT_ID = d.MON$STAT_ID")
                                        .front();
            m_tally.add("dbwrites_max_" + database, figures.at(0).toLongLong());
            // transactions begun in the database so far (each commit of a
            // writing one writes its state and the header with forced writes)
            m_tally.add("dbnexttx_max_" + database, figures.at(1).toLongLong());
            if (!m_his.isValid()) {
                tx.commit();
                continue;
            }
            for (const db::Row &r :
                 db::rows(c, "SELECT TRIM(t.MON$TABLE_NAME), SUM(r.MON$RECORD_INSERTS), SUM(r.MON$RECORD_UPDATES),"
                             " SUM(r.MON$RECORD_DELETES), SUM(r.MON$RECORD_PURGES), SUM(r.MON$RECORD_EXPUNGES),"
                             " SUM(r.MON$RECORD_BACKOUTS), SUM(r.MON$FRAGMENT_READS), SUM(r.MON$RECORD_LOCKS)"
                             " FROM MON$ATTACHMENTS a JOIN MON$TABLE_STATS t ON t.MON$STAT_ID = a.MON$STAT_ID"
                             " JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
                             " WHERE a.MON$REMOTE_PID = ? GROUP BY 1",
                          {qint64(QCoreApplication::applicationPid())})) {
                static const char *const what[] = {"ins", "upd", "del", "purge", "expunge", "backout", "frag", "lock"};
                for (int k = 0; k < 8; ++k)
                    if (r.at(k + 1).toLongLong())
                        m_tally.add("tbl_" + database + "_" + r.at(0).toString() + "_" + what[k], r.at(k + 1).toLongLong());
            }
            tx.commit();
        }
    }

private:
    void post(const QString &kind, std::function<documents::PostingResult()> posting, int tries = 0)
    {
        m_dialogs.clear();
        const DbWrites writesBefore = ownPageWrites();
        const documents::PostingResult r = posting();
        const DbWrites writesAfter = ownPageWrites();
        qint64 writes = 0;
        static const char *const databases[] = {"sys", "app", "stk", "his"};
        for (size_t d = 0; d < writesAfter.size(); ++d) {
            writes += writesAfter[d] - writesBefore[d];
            if (r == documents::PostingResult::Done)
                m_tally.add("writes_" + kind + "_" + databases[d], writesAfter[d] - writesBefore[d]);
        }
        QStringList texts = m_dialogs.texts();
        if (!m_rawSaid.isEmpty())
            texts << m_rawSaid;
        m_rawSaid.clear();
        const QString said = texts.join(" | ");
        if (r == documents::PostingResult::Done) {
            m_tally.add(kind + "_posted");
            m_tally.add("documents_posted");
            // what this clerk's attachments wrote while the document posted
            // (pages of other postings it had to write out included)
            m_tally.add("writes_" + kind, writes);
            return;
        }
        m_tally.add("writes_not_posted", writes);
        if (r == documents::PostingResult::Refused && said.startsWith(documents::StoreLockedText)) {
            m_tally.add(kind + "_store_busy");
            // he clicks Update again after a few seconds, a little later each
            // time (1-3 s, then 2-6 s, then 3-9 s): clerks trying every few
            // milliseconds would only keep the store's mark row busy
            const qint64 pause = qint64(1000 + m_random.bounded(2000)) * std::min(tries + 1, 3);
            m_aside.push_back({kind, std::move(posting), m_clock.elapsed() + pause, tries + 1});
            return;
        }
        if (r == documents::PostingResult::RolledBack) {
            if (said.contains("Record Changed") || said.contains("update conflicts"))
                m_tally.add("failed_by_shared_row");
            else if (said.contains(documents::StoreLockedText))
                m_tally.add("rolled_back_by_busy_store");
            else
                m_tally.add(kind + "_rolled_back");
            std::fprintf(stderr, "%s\n", qPrintable(said));
            return;
        }
        m_tally.add(kind + "_other_outcome");
        std::fprintf(stderr, "%d %s\n", int(r), qPrintable(said));
    }

    documents::PostingSettings settings() const
    {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        s.quiet = false;
        return s;
    }

    // A new held document of the store; empty when its number was refused.
    QString started(TdmStkMain &dm, const QString &store)
    {
        dm.Store = store;
        const QString id = dm.NewDocument();
        if (id.isEmpty())
            m_tally.add("number_refused");
        return id;
    }

    // The raw clerk's new held document; empty when its number was refused.
    QString rawStarted(const QString &letter, const QString &store, const QString &storeTo = QString())
    {
        const QString id = m_raw->newDocument(letter, store, storeTo);
        if (id.isEmpty())
            m_tally.add("number_refused");
        return id;
    }

    // Statements a step of a document sent (each at least one round trip to
    // the server), by kind and step, and the lines they wrote: the report
    // divides them into statements a document and a line.
    void spent(const QString &step, qint64 from, qint64 lines = 0)
    {
        // the server's page writes since the last step ended: this step's
        // own only when this clerk is alone (a run of one client)
        const qint64 writes = serverWrites();
        if (m_lastWrites >= 0)
            m_tally.add("iow_" + step, writes - m_lastWrites);
        m_lastWrites = writes;
        m_tally.add("stmts_" + step, db::statementsRun() - from);
        m_tally.add("steps_" + step);
        if (lines)
            m_tally.add("lines_" + step, lines);
    }

    void adjustment()
    {
        qint64 from = db::statementsRun();
        const QString id = m_raw ? rawStarted("A", store()) : started(*m_adjustment, store());
        spent("adjustment_new", from);
        if (id.isEmpty())
            return;
        const std::vector<documents::LineInput> added = lines(count(50, 500), true, 1);
        from = db::statementsRun();
        if (m_raw)
            m_raw->addLines(id, added);
        else
            m_adjustment->AddLines(id, "H", added);
        spent("adjustment_lines", from, qint64(added.size()));
        from = db::statementsRun();
        if (m_raw)
            post("adjustment", [this, id] { return m_raw->post(id, &m_rawSaid); });
        else
            post("adjustment",
                 [this, id] { return documents::DocumentPosting(*m_adjustment, settings()).Update(id, "H"); });
        spent("adjustment_update", from, qint64(added.size()));
    }

    void transfer()
    {
        if (m_stores < 2)
            return;
        const QString from = store();
        QString to = store();
        while (to == from)
            to = store();
        qint64 sent = db::statementsRun();
        // the raw clerk's header has its destination from the start
        const QString id = m_raw ? rawStarted("O", from, to) : started(*m_transfer, from);
        if (id.isEmpty())
            return;
        if (!m_raw)
            db::exec(m_stk, "UPDATE STK_MLEDGER SET S_STORE_TO = ? WHERE S_ID = ?", {to, id});
        spent("transfer_new", sent);
        const std::vector<documents::LineInput> added = lines(count(20, 200), false, 1);
        sent = db::statementsRun();
        if (m_raw)
            m_raw->addLines(id, added);
        else
            m_transfer->AddLines(id, "H", added);
        spent("transfer_lines", sent, qint64(added.size()));
        sent = db::statementsRun();
        if (m_raw)
            post("transfer", [this, id] { return m_raw->post(id, &m_rawSaid); });
        else
            post("transfer",
                 [this, id] { return documents::DocumentPosting(*m_transfer, settings()).Update(id, "H"); });
        spent("transfer_update", sent, qint64(added.size()));
    }

    void receipt()
    {
        qint64 from = db::statementsRun();
        // the raw clerk's header has its supplier from the start
        const QString id = m_raw ? rawStarted("R", store()) : started(*m_receiving, store());
        if (id.isEmpty())
            return;
        if (!m_raw)
            db::exec(m_stk, "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_TRANSIT = 'F' WHERE S_ID = ?", {id});
        spent("receiving_new", from);
        const std::vector<documents::LineInput> added = lines(count(20, 100), false, 2 + m_random.bounded(3));
        from = db::statementsRun();
        if (m_raw)
            m_raw->addLines(id, added);
        else
            m_receiving->AddLines(id, "H", added);
        spent("receiving_lines", from, qint64(added.size()));
        from = db::statementsRun();
        if (m_raw) {
            post("receiving", [this, id] { return m_raw->post(id, &m_rawSaid); });
            spent("receiving_update", from, qint64(added.size()));
            return;
        }
        post("receiving", [this, id] {
            m_receiving->CurrentId = id;
            // the posting writes the history on the receiving module's own
            // connection to it, as the window's does
            return receiving::PostReceiving(*m_receiving, receiving::PostSender::Batch, settings(), {});
        });
        spent("receiving_update", from, qint64(added.size()));
    }

    // A till's upload of receipts into the store's sales tables, then the
    // Sales Update window's run over that store and today's close date.
    void salesUpdate()
    {
        const QString store = this->store();
        const QDateTime close = QDate::currentDate().startOfDay();
        {
            db::Transaction tx(m_stk);
            const int receipts = count(5, 20);
            for (int r = 0; r < receipts; ++r) {
                const int transno = ++m_transno;
                db::exec(m_stk, "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_CLOSEDATE,"
                                " SALES_DATETIME, SALES_STATUS, SALES_UPDATE, SALES_COMPLETE) VALUES (?, ?, ?, ?, ?,"
                                " 'NS', 'N', 'T')",
                         {store, m_counter, transno, close, QDateTime::currentDateTime()});
                const std::vector<documents::LineInput> sold = lines(count(1, 8), false, 1);
                for (size_t i = 0; i < sold.size(); ++i)
                    db::exec(m_stk,
                             "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                             " SDTL_PLULINKID, SDTL_QTY, SDTL_NETPRICE, SDTL_DISCAMT, SDTL_DISCSUBTOTAL, SDTL_UNITCOST,"
                             " SDTL_ITEMTYPE, SDTL_STATUS, SDTL_UPDATE, SDTL_CLOSEDATE) VALUES (?, ?, ?, ?, ?, ?, ?,"
                             " ?, 0, 0, 1, 'NM', 'NS', 'N', ?)",
                             {store, m_counter, transno, int(i + 1), sold[i].plucode, sold[i].plulinkid, sold[i].qty,
                              sold[i].qty * 2, close});
            }
            tx.commit();
            m_tally.add("receipts_written", receipts);
        }
        if (m_raw) {
            const soakraw::RawClerk::SalesOutcome r = m_raw->salesUpdate(store, close);
            m_tally.add("sales_update_store_busy", r.busy);
            if (r.posted) {
                m_tally.add("sales_update_posted");
                m_tally.add("receipts_posted", r.receipts);
            } else if (!r.failure.isEmpty()) {
                m_tally.add(r.failure.contains("update conflicts") ? "failed_by_shared_row" : "sales_update_rolled_back");
                std::fprintf(stderr, "%s\n", qPrintable(r.failure));
            } else {
                m_tally.add("sales_update_left_unposted");
            }
            return;
        }
        std::vector<period::RunStore> stores{{store, true}};
        m_salesUpdate->PrepareStoreDates({store});
        period::SalesUpdateRun run(*m_salesUpdate, stores);
        run.from = run.thru = close.date();
        run.user = "U" + m_counter;
        run.storeDone = [&](const QString &, const period::StorePostingResult &r) {
            switch (r.outcome) {
            case period::StorePostingResult::Outcome::Posted:
                m_tally.add("sales_update_posted");
                m_tally.add("receipts_posted", r.receipts);
                break;
            case period::StorePostingResult::Outcome::Locked: m_tally.add("sales_update_store_busy"); break;
            case period::StorePostingResult::Outcome::RolledBack:
                m_tally.add(r.statusText.contains("Record Changed") ? "failed_by_shared_row"
                                                                    : "sales_update_rolled_back");
                std::fprintf(stderr, "%s\n", qPrintable(r.statusText));
                break;
            case period::StorePostingResult::Outcome::NotKnown:
                m_tally.add("sales_update_outcome_not_known");
                std::fprintf(stderr, "%s\n", qPrintable(r.statusText));
                break;
            }
        };
        run.Passes(period::RerunSettings{});
        if (!run.NotPosted().isEmpty())
            m_tally.add("sales_update_left_unposted");
    }

    // Write calls of the server's processes so far (their ids come from the
    // benchmark in DRAVLIN_SOAK_SERVER_PIDS): with forced writes one a page.
    static qint64 serverWrites()
    {
        qint64 calls = 0;
        for (const QString &pid : qEnvironmentVariable("DRAVLIN_SOAK_SERVER_PIDS").split(' ', Qt::SkipEmptyParts)) {
            QFile io("/proc/" + pid + "/io");
            if (!io.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : io.readAll().split('\n'))
                if (line.startsWith("syscw:"))
                    calls += line.mid(6).trimmed().toLongLong();
        }
        return calls;
    }
    qint64 m_lastWrites = -1;

    ui::ScriptedDialogs m_dialogs;   // every message of the client, none shown
    int m_stores;
    QRandomGenerator m_random;
    db::Database m_sys, m_app, m_stk, m_his;
    qint64 m_monitorStatements = 0;
    std::unique_ptr<TdmAdjustment> m_adjustment;
    std::unique_ptr<TdmTransferOut> m_transfer;
    std::unique_ptr<TdmReceiving> m_receiving;
    std::unique_ptr<period::TdmStkUpdate> m_salesUpdate;
    std::unique_ptr<soakraw::RawClerk> m_raw;   // DRAVLIN_SOAK_RAW=1
    QString m_rawSaid;                          // why the raw clerk's last posting did not go through
    QElapsedTimer m_clock;
    std::vector<Aside> m_aside;
    QString m_counter;   // the till this client uploads as
    int m_transno = 0;
    Tally m_tally;
};

// --soak-client <number> <stores> <seconds> <prefix> <password> <folder>
int runClient(int argc, char **argv)
{
    // the data modules' helpers make widgets they never show
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 8)
        return 2;
    try {
        pointAliases(args[5], args[7], args[6]);
        Client client(args[2].toInt(), args[3].toInt(), args[7]);
        client.run(args[4].toLongLong() * 1000);
        client.databaseWork();
        Tally tally = client.tally();
        const db::LockRefusals refused = db::lockRefusals();
        tally.add("statements_met_changed_row", refused.changed);
        tally.add("statements_waited_out", refused.waitedOut);
        // each statement is at least one round trip to the server
        tally.add("statements_run", db::statementsRun() - client.monitorStatements());
        // each connection is one more socket, and in Classic mode one more
        // server process: say which the clerk held
        const QStringList connections = db::connectionNames();
        tally.add("connections_open", connections.size());
        std::fprintf(stderr, "connections: %s\n", qPrintable(connections.join(' ')));
        std::printf("%s\n", qPrintable(tally.line()));
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "client: %s\n", e.what());
        return 4;
    }
    return 0;
}

// ---- the benchmark ------------------------------------------------------------------------

void seed(int stores)
{
    db::Database sys = db::connect("CoSeedSys", "POSSYS"), app = db::connect("CoSeedApp", "POSAPP"),
                 stk = db::connect("CoSeedStk", "POSSTK");
    db::Transaction tx({sys, app, stk});
    for (int s = 0; s < stores; ++s)
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES (?, 'Store', 'P1', 'T', 'F', '')",
                 {storeCode(s)});
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    // the clerks' group may post
    db::exec(sys, "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('G1', 'POSTDC')");
    for (int i = 0; i < Items; ++i) {
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01', 0, 0, 0, 0,"
                 " 'NM', 'T', 0, 0, 'F')",
                 {item(i), item(i) + "-1", "Item " + item(i), item(i)});
    }
    // the balance rows as the stock ledger makes them, an item's rows of
    // every store together (as activating items one at a time leaves them),
    // or, with DRAVLIN_SOAK_ROWS_BY_STORE=1, a store's rows together (as the
    // upgrade's storing of an existing database's rows again leaves them);
    // with DRAVLIN_SOAK_PLAIN_ROWS=1 by plain inserts, packed as they come
    const bool byStore = qEnvironmentVariableIntValue("DRAVLIN_SOAK_ROWS_BY_STORE") == 1;
    std::vector<QVariantList> rows;
    for (int outer = 0; outer < (byStore ? stores : Items); ++outer)
        for (int inner = 0; inner < (byStore ? Items : stores); ++inner) {
            const int i = byStore ? inner : outer, s = byStore ? outer : inner;
            rows.push_back({storeCode(s), item(i), "1", item(i) + "-1", Opening, 1});
        }
    if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_PLAIN_ROWS") == 1) {
        for (const QVariantList &row : rows)
            db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                          " S_AVGCOST) VALUES (?, ?, ?, ?, ?, ?)",
                     row);
    } else {
        stock::MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BALANCE", "S_AVGCOST"},
                               rows);
    }
    tx.commit();
    for (const char *name : {"CoSeedSys", "CoSeedApp", "CoSeedStk"})
        db::disconnect(name);
}

// Rows whose balance is not the opening figure plus the posted lines, and
// documents posted in part.
struct Check {
    qint64 wrongBalances = 0;
    qint64 halfPosted = 0;
    qint64 posted = 0;
    qint64 receiptsPosted = 0;
    qint64 receiptsHalfPosted = 0;
    qint64 limbo = 0;
};

Check check(const QStringList &connectTexts, const QString &password)
{
    Check c;
    db::Database stk = db::connect("CoCheckStk", "POSSTK");
    c.posted = db::scalar(stk, "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STATUS = 'P'").toLongLong();
    c.halfPosted = db::scalar(stk, "SELECT COUNT(*) FROM STK_MLEDGER m WHERE EXISTS (SELECT 1 FROM STK_SLEDGER l"
                                   " WHERE l.S_ID = m.S_ID AND l.S_STATUS <> m.S_STATUS)")
                       .toLongLong();
    QHash<QString, double> expected;
    // adjustments and receivings move their own store; transfers move both
    for (const db::Row &r : db::rows(stk, "SELECT l.S_STORE, l.S_PLULINKID, m.S_DOCUMENT, m.S_STORE_TO,"
                                          " SUM(l.S_QTY), SUM(COALESCE(l.S_FOC, 0)) FROM STK_SLEDGER l"
                                          " JOIN STK_MLEDGER m ON m.S_ID = l.S_ID WHERE m.S_STATUS = 'P'"
                                          " GROUP BY 1, 2, 3, 4")) {
        const QString store = r[0].toString().trimmed(), key = r[1].toString(), letter = r[2].toString().trimmed();
        const double qty = r[4].toDouble() + (letter == "R" ? r[5].toDouble() : 0.0);
        if (letter == "O") {
            expected[store + "|" + key] -= qty;
            expected[r[3].toString().trimmed() + "|" + key] += qty;
        } else {
            expected[store + "|" + key] += qty;
        }
    }
    // a receipt is posted with all its lines or none of them
    c.receiptsPosted = db::scalar(stk, "SELECT COUNT(*) FROM POS_SALES WHERE SALES_UPDATE = 'T'").toLongLong();
    c.receiptsHalfPosted =
        db::scalar(stk, "SELECT COUNT(*) FROM POS_SALES s WHERE EXISTS (SELECT 1 FROM POS_SALESDTL d"
                        " WHERE d.SDTL_STORE = s.SALES_STORE AND d.SDTL_CTRNO = s.SALES_CTRNO"
                        " AND d.SDTL_TRANSNO = s.SALES_TRANSNO AND ((d.SDTL_UPDATE = 'T' AND s.SALES_UPDATE <> 'T') OR (d.SDTL_UPDATE <> 'T' AND s.SALES_UPDATE = 'T')))")
            .toLongLong();
    // posted till lines leave the store's balance
    for (const db::Row &r : db::rows(stk, "SELECT SDTL_STORE, SDTL_PLULINKID, SUM(SDTL_QTY) FROM POS_SALESDTL"
                                          " WHERE SDTL_UPDATE = 'T' GROUP BY 1, 2"))
        expected[r[0].toString().trimmed() + "|" + r[1].toString()] -= r[2].toDouble();
    for (const db::Row &r : db::rows(stk, "SELECT S_STORE, S_PLULINKID, S_BALANCE FROM STK_MOVEMENT")) {
        const double moved = expected.value(r[0].toString().trimmed() + "|" + r[1].toString());
        if (std::abs(r[2].toDouble() - Opening - moved) > 1e-6)
            ++c.wrongBalances;
    }
    db::disconnect("CoCheckStk");
    for (const QString &text : connectTexts)
        c.limbo += qint64(db::limboTransactionIds(text, "SYSDBA", password).size());
    return c;
}

// A figure of /proc/<pid>/<file>: kB of "VmRSS:" of status or "Pss:" of
// smaps_rollup, a count of "syscw:" of io.
qint64 procFigure(qint64 pid, const char *file, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(file));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The server's memory, all its processes added up (Classic runs one for
// each attachment): resident, counting what they share once per process,
// and proportional, sharing it out.
struct ServerMemory {
    qint64 residentKb = 0, proportionalKb = 0, processes = 0;
};
ServerMemory serverMemory(const testsupport::TestServer &server)
{
    ServerMemory m;
    for (const qint64 pid : server.processIds()) {
        m.residentKb += procFigure(pid, "status", "VmRSS:");
        m.proportionalKb += procFigure(pid, "smaps_rollup", "Pss:");
        ++m.processes;
    }
    return m;
}

// Write calls of the server's processes so far ("syscw:" of io): with forced
// writes each page write is one call, and the caller waits for the disk.
qint64 serverWriteCalls(const testsupport::TestServer &server)
{
    qint64 calls = 0;
    for (const qint64 pid : server.processIds())
        calls += procFigure(pid, "io", "syscw:");
    return calls;
}

// Synchronous 8 KB writes a second the disk under `folder` takes from
// `writers` threads at once, each writing pages at random places of a file
// made beforehand, as the engine writes pages with forced writes. The
// server's page writes a document against this say how far the disk bounds a
// run.
double diskSyncWritesPerSecond(const QString &folder, int writers, qint64 pageBytes = 8192)
{
    const QByteArray path = QFile::encodeName(folder + "/disk-probe.dat");
    constexpr qint64 Pages = 12800;   // 100 MB
    const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (made < 0)
        return 0;
    // written through once, as a database's pages are, so that no write below
    // first has to make its block
    bool ready = true;
    const std::vector<char> zeros(1 << 20, 0);
    for (qint64 at = 0; ready && at < Pages * pageBytes; at += qint64(zeros.size()))
        ready = ::pwrite(made, zeros.data(), zeros.size(), off_t(at)) == ssize_t(zeros.size());
    ready = ready && ::fsync(made) == 0;
    ::close(made);
    std::atomic<qint64> written{0};
    if (ready) {
        std::vector<std::thread> threads;
        QElapsedTimer clock;
        clock.start();
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                const int fd = ::open(path.constData(), O_RDWR | O_DSYNC);
                if (fd < 0)
                    return;
                std::vector<char> page(static_cast<size_t>(pageBytes), static_cast<char>(w));
                QRandomGenerator random(quint32(w + 1));
                while (clock.elapsed() < 3000)
                    if (::pwrite(fd, page.data(), page.size(), off_t(random.bounded(Pages)) * pageBytes) == pageBytes)
                        ++written;
                ::close(fd);
            });
        for (std::thread &t : threads)
            t.join();
    }
    ::unlink(path.constData());
    return double(written.load()) / 3.0;
}

double loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0.0;
}

void BM_Soak(benchmark::State &state)
{
    const int clients = int(state.range(0)), stores = int(state.range(1));
    const qint64 seconds = qEnvironmentVariableIntValue("DRAVLIN_SOAK_SECONDS");
    if (seconds <= 0) {
        // not asked for: no error (that would fail the binary), a run that does nothing
        for (auto _ : state) {
        }
        state.SetLabel("not run: DRAVLIN_SOAK_SECONDS is not set, the soak runs only when asked for");
        return;
    }
    testsupport::TestEnv::prepareEngine();
    // the server's folder is made in it: a fresh build has none yet
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    testsupport::TestServer server;
    // other server settings to try, "Key = value" lines split by ';', in
    // place of the test server's own
    // (DRAVLIN_SOAK_SERVER_SETTINGS="ServerMode = Classic;DefaultDbCachePages = 256")
    if (const QString settings = qEnvironmentVariable("DRAVLIN_SOAK_SERVER_SETTINGS"); !settings.isEmpty())
        server.setSettings(settings.split(';').join('\n'));
    QString reason;
    if (!server.start(&reason)) {
        state.SkipWithError(("No Firebird server: " + reason).toStdString().c_str());
        return;
    }
    QTemporaryDir folder(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/soak-XXXXXX");
    QStringList connectTexts;
    for (const QString &alias : Aliases) {
        const QString file = fileOf(folder.path(), alias);
        QFile::copy(fileOf(testsupport::TestEnv::templateFolder(), alias), file);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        connectTexts << server.prefix() + file;
    }
    // A diagnostic only, never the program's way: the databases without
    // synchronous page writes (DRAVLIN_SOAK_ASYNC_WRITES=1), to show how much
    // of a run the disk's synchronous writes take.
    if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_ASYNC_WRITES") == 1) {
        for (const QString &text : connectTexts) {
            QProcess gfix;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ISC_USER", "SYSDBA");
            env.insert("ISC_PASSWORD", server.password());
            gfix.setProcessEnvironment(env);
            gfix.start("gfix", {"-write", "async", text});
            if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0) {
                state.SkipWithError(("gfix -write async failed: " + QString::fromUtf8(gfix.readAllStandardError()))
                                        .toStdString()
                                        .c_str());
                return;
            }
        }
    }
    // DRAVLIN_SOAK_PAGE_SIZE=16384: the databases backed up and restored with
    // that page size (what an existing database would need), forced writes
    // on as a new database has them
    const int pageSize = qEnvironmentVariableIntValue("DRAVLIN_SOAK_PAGE_SIZE");
    if (pageSize > 0) {
        for (const QString &text : connectTexts) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ISC_USER", "SYSDBA");
            env.insert("ISC_PASSWORD", server.password());
            const QString backup = folder.path() + "/page.fbk";
            for (const QStringList &args :
                 {QStringList{"-b", text, backup}, QStringList{"-rep", "-page_size", QString::number(pageSize), backup, text},
                  QStringList{"-write", "sync", text}}) {
                QProcess tool;
                tool.setProcessEnvironment(env);
                tool.start(args.first() == "-write" ? "gfix" : "gbak", args);
                if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
                    state.SkipWithError(("page size change failed: " + QString::fromUtf8(tool.readAllStandardError()))
                                            .toStdString()
                                            .c_str());
                    return;
                }
            }
            QFile::remove(backup);
        }
    }
    pointAliases(server.prefix(), folder.path(), server.password());
    seed(stores);

    // the disk alone, before any clerk: one writer, and as many as the clerks
    const qint64 pageBytes = pageSize > 0 ? pageSize : 8192;
    const double diskAlone = diskSyncWritesPerSecond(folder.path(), 1, pageBytes);
    const double diskTogether = clients > 1 ? diskSyncWritesPerSecond(folder.path(), clients, pageBytes) : diskAlone;
    const qint64 writesBefore = serverWriteCalls(server);

    for (auto _ : state) {
        QStringList pids;
        for (const qint64 pid : server.processIds())
            pids << QString::number(pid);
        qputenv("DRAVLIN_SOAK_SERVER_PIDS", pids.join(' ').toUtf8());
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < clients; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     {"--soak-client", QString::number(i), QString::number(stores), QString::number(seconds),
                      server.prefix(), server.password(), folder.path()});
            running.push_back(std::move(p));
        }
        ServerMemory largest;
        double load = 0;
        int samples = 0;
        QElapsedTimer clock;
        clock.start();
        bool all = false;
        while (!all && clock.elapsed() < (seconds + 600) * 1000) {
            all = true;
            for (auto &p : running)
                if (p->state() != QProcess::NotRunning && !p->waitForFinished(200))
                    all = false;
            const ServerMemory now = serverMemory(server);
            largest.residentKb = std::max(largest.residentKb, now.residentKb);
            largest.proportionalKb = std::max(largest.proportionalKb, now.proportionalKb);
            largest.processes = std::max(largest.processes, now.processes);
            load += loadAverage();
            ++samples;
        }
        Tally total;
        for (auto &p : running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
                total.add("clients_not_ended");
            }
            if (p->exitCode() != 0)
                total.add("clients_failed");
            // what the clients met besides their tallies, once per text
            QStringList said = QString::fromUtf8(p->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
            said.removeDuplicates();
            for (const QString &line : said.mid(0, 12))
                std::fprintf(stderr, "client: %s\n", qPrintable(line));
            for (const auto &[key, n] : Tally::parse(QString::fromUtf8(p->readAllStandardOutput())).counts) {
                if (key.startsWith("dbwrites_max_") || key.startsWith("dbnexttx_max_"))
                    total.counts[key] = std::max(total.counts[key], n);
                else
                    total.add(key, n);
            }
        }
        const qint64 writesAfter = serverWriteCalls(server);
        const Check c = check(connectTexts, server.password());
        state.counters["documents_posted"] = double(c.posted);
        state.counters["documents_per_minute"] = double(c.posted) * 60.0 / double(seconds);
        state.counters["wrong_balances"] = double(c.wrongBalances);
        state.counters["half_posted"] = double(c.halfPosted);
        state.counters["receipts_half_posted"] = double(c.receiptsHalfPosted);
        // each receipt a sales update took is posted once: as many as the runs said
        if (total.counts["receipts_posted"] != c.receiptsPosted)
            state.counters["receipts_count_mismatch"] = double(c.receiptsPosted - total.counts["receipts_posted"]);
        state.counters["in_limbo"] = double(c.limbo);
        // the clerks' page writes (the seed's went before)
        const double writes = double(writesAfter - writesBefore);
        state.counters["server_writes_per_second"] = writes / double(seconds);
        if (c.posted) {
            state.counters["server_writes_per_document"] = writes / double(c.posted);
            state.counters["server_kb_written_per_document"] = writes * double(pageBytes) / 1024.0 / double(c.posted);
        }
        state.counters["disk_sync_writes_per_second_1"] = diskAlone;
        state.counters["disk_sync_writes_per_second_" + std::to_string(clients)] = diskTogether;
        state.counters["server_rss_max_MB"] = double(largest.residentKb) / 1024.0;
        state.counters["server_pss_max_MB"] = double(largest.proportionalKb) / 1024.0;
        state.counters["server_processes_max"] = double(largest.processes);
        state.counters["load_average"] = samples ? load / samples : 0.0;
        if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_RAW") == 1)
            state.SetLabel("raw statements");
        for (const auto &[key, n] : total.counts)
            state.counters[key.toStdString()] = double(n);
        if (c.posted)
            state.counters["statements_per_document"] = double(total.counts["statements_run"]) / double(c.posted);
        state.counters["statements_per_second"] = double(total.counts["statements_run"]) / double(seconds);
        // page writes a posted document and a posted line, by kind (the
        // clerks' own attachments, during their postings)
        for (const char *kind : {"adjustment", "transfer", "receiving"}) {
            const double posted = double(total.counts[QString(kind) + "_posted"]);
            const double lines = double(total.counts[QString("lines_") + kind + "_update"]);
            const double kindWrites = double(total.counts[QString("writes_") + kind]);
            if (posted > 0 && kindWrites > 0)
                state.counters[std::string("writes_per_document_") + kind] = kindWrites / posted;
            if (lines > 0 && kindWrites > 0)
                state.counters[std::string("writes_per_line_") + kind] = kindWrites / lines;
            // ... and by database
            for (const char *database : {"sys", "app", "stk", "his"}) {
                const double part = double(total.counts[QString("writes_") + kind + "_" + database]);
                if (posted > 0 && part > 0)
                    state.counters[std::string("writes_per_document_") + kind + "_" + database] = part / posted;
            }
        }
        // each database's page writes a posted document (the seed's included:
        // the same in every run)
        for (const char *database : {"sys", "app", "stk", "his"}) {
            if (const qint64 w = total.counts[QString("dbwrites_max_") + database]; w && c.posted)
                state.counters[std::string("db_writes_per_document_") + database] = double(w) / double(c.posted);
            if (const qint64 t = total.counts[QString("dbnexttx_max_") + database]; t && c.posted)
                state.counters[std::string("db_transactions_per_document_") + database] = double(t) / double(c.posted);
        }
        // with one clerk, the server's page writes a step of a document and a line
        if (clients == 1)
            for (const auto &[key, n] : total.counts)
                if (key.startsWith("iow_")) {
                    const QString step = key.mid(4);
                    if (const qint64 steps = total.counts["steps_" + step])
                        state.counters["writes_per_step_" + step.toStdString()] = double(n) / double(steps);
                    if (const qint64 lines = total.counts["lines_" + step])
                        state.counters["writes_per_line_" + step.toStdString()] = double(n) / double(lines);
                }
        // the statements spent on documents tried again after a busy store refused them
        if (total.counts["statements_run"])
            state.counters["retry_statements_share"] =
                double(total.counts["stmts_tried_again"]) / double(total.counts["statements_run"]);
        if (total.counts["documents_posted"] != c.posted)
            state.counters["posted_count_mismatch"] = double(c.posted - total.counts["documents_posted"]);
        // a run that lost, doubled or halved anything has failed, whatever its speed
        if (c.wrongBalances || c.halfPosted || c.receiptsHalfPosted || c.limbo ||
            total.counts["documents_posted"] != c.posted || total.counts["receipts_posted"] != c.receiptsPosted ||
            total.counts["clients_failed"] || total.counts["clients_not_ended"])
            state.SkipWithError("the soak's check found posted work wrong or a client failed");
    }
    for (const QString &alias : Aliases)
        db::disconnect("CoCheck" + alias);
}

BENCHMARK(BM_Soak)
    ->ArgNames({"clients", "stores"})
    ->Args({1, 2})
    ->Args({8, 2})
    ->Args({1, 8})
    ->Args({8, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--soak-client")
        return runClient(argc, argv);
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
