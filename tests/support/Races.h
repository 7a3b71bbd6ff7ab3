#pragma once
// What the race tests share: message boxes answered from several threads,
// a second workstation (connections of its own and a data module on them),
// and two actions started at the same moment.
#include "TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace testsupport {

// Messages from several threads: recorded under a lock, questions answered Yes.
class ThreadSafeDialogs : public ui::ScriptedDialogs {
public:
    int message(const QString &text, ui::MsgType, ui::Buttons, const QString &, ui::Button) override
    {
        QMutexLocker lock(&m_mutex);
        m_texts << text;
        return ui::Yes;
    }
    QStringList all()
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }

private:
    QMutex m_mutex;
    QStringList m_texts;
};

// A user of another workstation: connections of its own and the document's
// data module on them (built with `leading` before the three databases).
template <class Module>
struct Workstation {
    template <class... Leading>
    Workstation(TestEnv &env, const QString &name, Leading &&...leading)
    {
        names = {"CoRace" + name + "Sys", "CoRace" + name + "App", "CoRace" + name + "Stk"};
        sys = db::connectDirect(names[0], env.dbFile("POSSYS"));
        app = db::connectDirect(names[1], env.dbFile("POSAPP"));
        stk = db::connectDirect(names[2], env.dbFile("POSSTK"));
        dm = std::make_unique<Module>(std::forward<Leading>(leading)..., sys, app, stk);
    }
    ~Workstation()
    {
        dm.reset();
        for (const QString &n : names)
            db::disconnect(n);
    }
    QStringList names;
    db::Database sys, app, stk;
    std::unique_ptr<Module> dm;
};

// The attachment of a connection, as the engine's monitoring tables name it.
inline qint64 attachmentOf(db::Database connection)
{
    return db::scalar(connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
}

// Waits until `attachment` runs one writing statement that stays active, that
// is until it waits for a lock another transaction holds, or until `finished`.
// A fixed pause is not enough on a loaded machine: the other user may not yet
// have reached its write when the holder commits, and the race is then lost
// before it began.
inline void waitUntilBlocked(db::Database observer, qint64 attachment, const std::atomic<bool> &finished,
                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const QString sql = "SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? "
                        "AND MON$STATE = 1 AND NOT (UPPER(TRIM(MON$SQL_TEXT)) STARTING WITH 'SELECT')";
    const auto end = std::chrono::steady_clock::now() + limit;
    QVariant seen;
    while (!finished && std::chrono::steady_clock::now() < end) {
        const QVariant now = db::scalar(observer, sql, {attachment});
        if (!now.isNull() && now == seen)
            return;   // the same write still running after a pause: it waits
        seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

// Runs both at the same moment.
inline void together(const std::function<void()> &a, const std::function<void()> &b)
{
    std::atomic<int> ready{0};
    auto run = [&](const std::function<void()> &f) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        f();
    };
    std::thread first(run, a), second(run, b);
    first.join();
    second.join();
}

} // namespace testsupport
