#pragma once
// The posting of the tills' sales into the stock balances: one store over a
// range of close dates at a time, in a transaction of its own, runnable
// without a window (the Sales Update window, its schedule, the tests and the
// benchmarks all post through here).
//
// The store's transaction is a snapshot begun before the selection: the
// marking statements repeat the selection's conditions, and in a snapshot
// they see exactly the lines the selection saw, so a line a till writes
// meanwhile is neither posted nor flagged; the next run takes it.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace period {

// One line of the sales-update log: kind 0 information, 1 error.
struct UpdateLogLine {
    int kind = 0;
    QString store;
    QString message;
    QString record;
    QDateTime time;
};

// What a window shows while a store is posted. Every member may be empty.
struct PostingObserver {
    std::function<void(const QString &)> status;                  // the status line
    std::function<void(int position, int maximum)> progress;      // the group bar
    std::function<void(const QString &)> memo;                    // the Log page
    std::function<void(const UpdateLogLine &)> log;               // each log line as it is written
    std::function<void(int receipts)> receipts;                   // "# Receipt"
    std::function<void(int running)> running;                     // "# Running"
    std::function<void()> pump;                                   // let the window breathe
};

struct StorePostingInput {
    QString store;
    QDate from;
    QDate thru;
    bool subtotalDiscount = false;   // CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT is "T"
    QString keyword;                 // the window's keyword box, for the roll-back's stock log
    QString caption = QStringLiteral("Sales Update");
    QString user;
};

struct StorePostingResult {
    // NotKnown: the connection cut the commit and the databases could not
    // tell yet whether it was kept: never run again by this run.
    enum class Outcome { Posted, Locked, RolledBack, NotKnown };
    Outcome outcome = Outcome::Locked;
    int receipts = 0;   // receipts selected
    int groups = 0;     // groups of lines selected
    int updated = 0;    // "# Updated"
    int skipped = 0;    // "# Skipped"
    QString statusText; // the status line at the end
    std::vector<UpdateLogLine> log;
};

// The three connections of a posting: the system database (the store's
// flag, written outside the posting transaction), the item master, and the
// stock database that holds the till records and the balances.
struct PostingConnections {
    db::Database sys;
    db::Database app;
    db::Database stk;
};

// Posts one store. A busy store (flag held elsewhere, or the flag could not
// be read or written) gives Locked with its one log line; a failure inside
// the store's transaction rolls it back and gives RolledBack. The store's
// flag, once taken, is let go on every path. An error before the store's
// work begins (its selection) is thrown after the roll-back and the release.
StorePostingResult PostStoreSales(const PostingConnections &c, const StorePostingInput &in,
                                  const PostingObserver &observer = {});

// The log's elapsed-time text: "   Elapsed Time : hh:mm:ss".
QString ElapsedText(qint64 seconds);
// hh:mm:ss, two digits each (hours may run past 99).
QString HhMmSs(qint64 seconds);

} // namespace period
