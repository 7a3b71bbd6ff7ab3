// A second process for the client-interface tests: it works on the databases
// it is given and is then killed (or sent SIGTERM) by the test.
//
//   fb_child prepare-kill A B   one distributed transaction over A and B,
//                               prepared; waits to be killed
//   fb_child half A B           A prepared with a description naming B, whose
//                               transaction never gets prepared; waits
//   fb_child commit-one A B     both prepared, A committed; waits
//   fb_child sigterm A          a transaction open on A, an event loop that
//                               ends on SIGTERM; prints "ended cleanly"
//   fb_child open S A           opens A waiting at most S seconds for the
//                               engine, as the program starts (its exit
//                               bounded); prints "opened" or the error
//   fb_child leave-open HOW A [B ...]
//                               leaves connections open with work
//                               uncommitted and exits by HOW (see main);
//                               with DRAVLIN_AFTER_SERVER_LOSS set it first
//                               waits for a line on its input, then writes
//                               on every connection (the server is gone)
//                               and prints "lost N"
//   fb_child commit A B [C ...] one distributed transaction over all of them,
//                               committed; prints "committed". With
//                               DRAVLIN_KILL_AT=N (and the write killer
//                               preloaded) it arms the killer just before
//                               the commit, which then dies at its Nth write;
//                               the row's ID is DRAVLIN_ROW_ID (default 1)
//
// Every mode inserts the row (ID 1, 'child') into table T of its databases.
// A server's password comes from the environment (ISC_PASSWORD).
#include "platform/db/Connection.h"
#include "platform/db/FbClient.h"
#include "platform/db/Limbo.h"
#include "platform/db/Signals.h"
#include "tests/platform/db/KillArm.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void insert(db::fb::Attachment &a, db::fb::Transaction &t)
{
    db::fb::Statement s(a, t.handle(), "INSERT INTO T (ID, V) VALUES (?, ?)");
    s.execute(t.handle(), {1, "child"});
}

[[noreturn]] void waitToBeKilled(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    for (;;)
        pause();
}

} // namespace

// Connections held by a static object of the program, as a module kept for
// the program's life holds them: destroyed only after the engine's clean-up.
static std::vector<db::Database> g_kept;
static std::unique_ptr<db::Transaction> g_work;

// Opens every database in `paths` through the connection registry, each
// with an insert left uncommitted in one transaction over all of them and
// its statement in the connection's cache, and leaves them open.
static void leaveOpen(const QStringList &paths)
{
    db::setAdminLogin({"SYSDBA", qEnvironmentVariable("ISC_PASSWORD")});
    for (int i = 0; i < paths.size(); ++i)
        g_kept.push_back(db::connectDirect(QString("Left%1").arg(i), paths[i]));
    g_work = std::make_unique<db::Transaction>(g_kept);   // never ended
    for (const db::Database &each : g_kept)
        db::execSql(each, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "child"});
}

int main(int argc, char **argv)
{
    // Exits with the connections left open, by the way named in argv[2]:
    // "return" from main, "exit" while the application object lives,
    // "exit-after-app" once it is gone, "thread-exit" from a second thread;
    // with DRAVLIN_BOUND_EXIT set its exit is bounded as the program's is.
    if (argc >= 4 && std::strcmp(argv[1], "leave-open") == 0) {
        const std::string how = argv[2];
        QStringList paths;
        for (int i = 3; i < argc; ++i)
            paths << QString::fromLocal8Bit(argv[i]);
        if (std::getenv("DRAVLIN_BOUND_EXIT"))
            db::boundExit(20);
        {
            QCoreApplication app(argc, argv);
            leaveOpen(paths);
            std::printf("left open\n");
            std::fflush(stdout);
            if (std::getenv("DRAVLIN_AFTER_SERVER_LOSS")) {
                // waits for a line (the test has killed the server), then
                // meets the lost connections before ending
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    return 3;
                int lost = 0;
                for (const db::Database &each : g_kept) {
                    try {
                        db::execSql(each, "UPDATE T SET V = 'x' WHERE ID = 1");
                    } catch (const db::DbError &) {
                        ++lost;
                    }
                }
                std::printf("lost %d\n", lost);
                std::fflush(stdout);
            }
            if (how == "exit")
                std::exit(0);
            if (how == "thread-exit")
                std::thread([] { std::exit(0); }).join();
        }
        if (how == "exit-after-app")
            std::exit(0);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    if (mode == "start" && args.size() >= 4) {
        // a start over several databases under one bound, as the program's
        db::boundExit(5);
        db::fb::beginStart(args[2].toInt());
        bool failed = false;
        for (const QString &file : args.mid(3)) {
            try {
                db::fb::Attachment a(file, "SYSDBA", QString());
            } catch (const db::DbError &e) {
                std::printf("%s\n", qPrintable(e.text()));
                failed = true;
            }
        }
        std::fflush(stdout);
        return failed ? 1 : 0;
    }
    if (mode == "open" && args.size() >= 4) {
        db::boundExit(5);
        db::fb::setEngineWait(args[2].toInt());
        try {
            db::fb::Attachment a(args[3], "SYSDBA", QString());
            std::printf("opened\n");
            return 0;
        } catch (const db::DbError &e) {
            std::printf("%s\n", qPrintable(e.text()));
            std::fflush(stdout);
            return 1;
        }
    }
    try {
        db::fb::Attachment a(args[2], "SYSDBA", QString());
        if (mode == "sigterm") {
            auto t = std::make_unique<db::fb::Transaction>(std::vector<db::fb::Attachment *>{&a});
            insert(a, *t);
            db::installTerminationHandler([] { QCoreApplication::quit(); });
            std::printf("ready\n");
            if (std::getenv("DRAVLIN_TELL_ID"))
                std::printf("%lld\n", t->id());   // the transaction's number, for a look after a kill
            std::fflush(stdout);
            app.exec();
            t.reset();   // rolled back
            a.detach();
            std::printf("ended cleanly\n");
            return 0;
        }
        if (mode == "commit") {
            std::vector<std::unique_ptr<db::fb::Attachment>> others;
            std::vector<db::fb::Attachment *> all{&a};
            for (const QString &path : args.mid(3)) {
                others.push_back(std::make_unique<db::fb::Attachment>(path, "SYSDBA", QString()));
                all.push_back(others.back().get());
            }
            db::fb::Transaction t(all);
            const int id = qEnvironmentVariableIsSet("DRAVLIN_ROW_ID") ? qEnvironmentVariableIntValue("DRAVLIN_ROW_ID") : 1;
            for (db::fb::Attachment *each : all)
                db::fb::Statement(*each, t.handle(), "INSERT INTO T (ID, V) VALUES (?, ?)").execute(t.handle(), {id, "child"});
            if (!killarm::Arm())
                return 3;
            t.commit();
            std::printf("committed\n");
            return 0;
        }
        db::fb::Attachment b(args.value(3), "SYSDBA", QString());
        if (mode == "prepare-kill") {
            db::fb::Transaction t({&a, &b});
            insert(a, t);
            insert(b, t);
            t.prepare();
            waitToBeKilled("prepared");
        }
        db::fb::Transaction ta({&a});
        db::fb::Transaction tb({&b});
        insert(a, ta);
        insert(b, tb);
        // the files as the engine names them, as the client library records them
        const QByteArray description = db::describeLimboParts(
            {{db::parseConnectText(args[2]).path, ta.id()}, {db::parseConnectText(args[3]).path, tb.id()}});
        if (mode == "half") {
            ta.prepare(description);
            waitToBeKilled("prepared");
        }
        if (mode == "commit-one") {
            ta.prepare(description);
            tb.prepare(description);
            ta.commit();
            waitToBeKilled("prepared");
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 2;
}
