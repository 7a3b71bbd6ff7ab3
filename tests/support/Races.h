#pragma once
// What the race tests share: message boxes answered from several threads,
// a second workstation (connections of its own and a data module on them),
// and two actions started at the same moment.
#include "TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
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
