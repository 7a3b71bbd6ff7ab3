#pragma once
// Rounds of one writer on a connection of its own, each round its own
// transaction: a round refused because the other writer changed or held its
// rows is rolled back and not counted; any other error is kept for the test.
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <functional>

struct RacingRounds {
    std::atomic<int> committed{0};
    QStringList failures;
    QMutex failuresLock;

    void run(const QString &connection, const QString &file, int rounds,
             const std::function<void(db::Database)> &write)
    {
        const db::Database db = db::connectDirect(connection, file);
        for (int round = 0; round < rounds; ++round) {
            try {
                db::Transaction tx(db);
                write(db);
                tx.commit();
                ++committed;
            } catch (const db::LockTimeout &) {
                // refused by the lock wait: rolled back, nothing moved
            } catch (const std::exception &e) {
                QMutexLocker lock(&failuresLock);
                failures << QString::fromUtf8(e.what());
            }
        }
    }
};
