#pragma once
// What the race tests share: message boxes answered from several threads,
// a second workstation (connections of its own and a data module on them),
// and two actions started at the same moment.
#include "TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QMutex>
#include <gtest/gtest.h>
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

// Gives another user's action time to reach its write and wait there on the
// lock the caller holds; ends early when the action ends. A pause of 400 ms
// was not enough on a loaded machine: the other user had not reached its
// write when the holder committed, and the race was lost before it began.
// Three seconds is far below the lock-wait timeout, so a waiting write is
// still waiting when the holder commits.
inline void pauseWhileRunning(const std::atomic<bool> &finished,
                              std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!finished && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Another user's action on a thread of its own: an error escaping it fails
// the test instead of ending the program.
template <class Action>
auto guarded(const char *what, Action action)
{
    return [what, action] {
        try {
            action();
        } catch (const std::exception &e) {
            ADD_FAILURE() << what << ": " << e.what();
        }
    };
}

// Messages answered Yes; at the first showing of one text, another user's
// step runs to its end before the answer (the other user acts while the
// question or warning is on screen).
class SteppingDialogs : public ThreadSafeDialogs {
public:
    QString at;
    std::function<void()> step;
    int message(const QString &text, ui::MsgType type, ui::Buttons buttons, const QString &caption,
                ui::Button defaultButton) override
    {
        if (step && text == at) {
            const auto run = std::move(step);
            step = nullptr;
            run();
        }
        return ThreadSafeDialogs::message(text, type, buttons, caption, defaultButton);
    }
};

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

// Another workstation's action, on a thread of its own, right after the
// next save of `table` is written (committed, unless the caller's own
// transaction holds it) and before the table's own after-save handlers run:
// what they write then meets the other user's change. The handlers are put
// back when this leaves its scope.
class RightAfterNextSave {
public:
    template <class Action>
    RightAfterNextSave(db::Dataset &table, const char *what, Action action)
        : m_table(table), m_previous(table.afterPost)
    {
        m_table.afterPost = [this, what, action](db::Dataset &ds) {
            if (!m_done) {
                m_done = true;
                std::thread(guarded(what, action)).join();
            }
            if (m_previous)
                m_previous(ds);
        };
    }
    ~RightAfterNextSave() { m_table.afterPost = m_previous; }
    RightAfterNextSave(const RightAfterNextSave &) = delete;
    RightAfterNextSave &operator=(const RightAfterNextSave &) = delete;

private:
    db::Dataset &m_table;
    std::function<void(db::Dataset &)> m_previous;
    bool m_done = false;
};

} // namespace testsupport
