// A small program of the store-lock race test: started from a program folder
// of its own, it points the embedded engine at the folder as the program
// does and takes and releases one store's lock in a loop, writing what it
// held and when (CLOCK_MONOTONIC, shared by every process of the machine).
//
//   store_lock_racer setup <system database> <store>
//   store_lock_racer race <system database> <store> <letter> <rounds> <start, ms since the epoch> <log file>
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "shell/DatabaseSetup.h"
#include "shell/StoreLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int setup(db::Database db, const QString &store)
{
    db::exec(db, "INSERT INTO MAS_STORE (M_CODE, M_DEFAULTPRICE, M_SALES_UPDATE, M_DOCUMENT_UPDATE)"
                 " VALUES (?, 'P1', 'F', '')",
             {store});
    return 0;
}

int race(db::Database db, const QStringList &args)
{
    const QString store = args[3];
    const QString letter = args[4];
    const int rounds = args[5].toInt();
    const qint64 start = args[6].toLongLong();
    QFile log(args[7]);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream out(&log);
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    for (int round = 0; round < rounds; ++round) {
        const StoreLockStatus taken = WriteDocumentUpdate(db, store, letter);
        if (taken.result == LockResult::Taken) {
            const qint64 from = monotonicNs();
            QThread::msleep(5);   // the posting
            const QVariant flag = db::scalar(db, "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store});
            const qint64 to = monotonicNs();
            const StoreLockStatus released = WriteDocumentUpdate(db, store, QString());
            out << "held " << from << ' ' << to << ' ' << flag.toString() << '\n';
            if (released.result != LockResult::Taken)
                out << "release-failed " << released.error << '\n';
        } else if (taken.result == LockResult::Busy) {
            out << "busy\n";
        } else {
            out << "failed " << taken.error.simplified() << '\n';
        }
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    QString error;
    if (!PrepareProgramEngine(QCoreApplication::applicationDirPath(), &error)) {
        QTextStream(stderr) << error << '\n';
        return 3;
    }
    db::setAdminLogin({"SYSDBA", QString()});
    int rc = 2;
    try {
        const db::Database db = db::connectDirect("CoRacer", args[2]);
        if (args[1] == "setup")
            rc = setup(db, args[3]);
        else if (args[1] == "race" && args.size() >= 8)
            rc = race(db, args);
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << '\n';
        rc = 4;
    }
    db::disconnect("CoRacer");
    return rc;
}
