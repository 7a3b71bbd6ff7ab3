#pragma once
// Sibling programs: started with an argument list (never through a shell),
// in the program file's folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace os {

// Exit code given when a program cannot be started.
constexpr int NotStartedExitCode = 99;

// Starts the program and waits for it to end, calling whileWaiting (for example
// to let the user interface process its events) between waits of pollMs.
// Returns the program's exit code, NotStartedExitCode when it cannot be
// started, -1 when it crashed.
int execAndWait(const QString &file, const QString &parameters,
                const std::function<void()> &whileWaiting = {}, int pollMs = 1000);

// A program started by execAndWait or startClosable may be asked to close
// while it runs (a browser handed one request, which it would otherwise keep
// showing): closePrograms asks every such program still running that was
// started from `file` to end, as closing its windows would, and returns how
// many it asked. Called from the thread that started them.
bool startClosable(const QString &file, const QString &parameters);
// Whether the program is there to start: the file, when named with its
// folder; a bare name, on the search path.
bool programFound(const QString &file);
int closePrograms(const QString &file);

// Starts the program and waits without limit and without processing events;
// returns whether it was started.
bool runAndWait(const QString &file, const QString &parameters);

// Starts the program without waiting; the working folder is the program file's
// folder when none is given. Returns whether it was started.
bool startDetached(const QString &file, const QString &parameters,
                   const QString &workFolder = QString());

// Splits a command line as Windows programs do: blanks separate arguments,
// double quotes group blanks into one argument ("" inside quotes is one quote).
QStringList splitCommandLine(const QString &commandLine);

} // namespace os
