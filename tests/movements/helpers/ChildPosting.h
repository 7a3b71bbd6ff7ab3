#pragma once
// What the second processes of the movement kill tests share: the three
// databases named on the command line (system, application, stock), the
// posting run without questions, and the signal that tells the test the
// posting reached the point where it is to be killed.
#include "documents/DocumentPosting.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <functional>

namespace childposting {

// Tells the test (one word on stdout) and waits there to be killed.
[[noreturn]] inline void SignalAndWait(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Posts the document through the engine: stock posted, nothing asked.
inline void PostQuietly(TdmStkMain &dm, const QString &id)
{
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    documents::DocumentPosting(dm, settings).Update(id);
}

struct Connections {
    db::Database sys;
    db::Database app;
    db::Database stk;
};

// The child's main: needs `argsNeeded` arguments (the program's name
// included), connects to args[1..3] and hands them to `post`. Exit codes:
// 2 too few arguments, 4 an error (printed on stderr), 0 done.
inline int Run(int argc, char **argv, int argsNeeded,
               const std::function<void(const QStringList &args, const Connections &db)> &post)
{
    QCoreApplication app(argc, argv);
    // the posting asks the session's right to post, as in the tests
    BeginSession(TSession(QString(), QString(), {documents::PostRight}));
    const QStringList args = app.arguments();
    if (args.size() < argsNeeded)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    DEFAULT_STORE = "S01";
    try {
        const Connections connections{db::connectDirect("CoChildSysDB", args[1]),
                                      db::connectDirect("CoChildAppDB", args[2]),
                                      db::connectDirect("CoChildStkDB", args[3])};
        post(args, connections);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}

} // namespace childposting
