/*
 * Starts other programs through QProcess, waiting for them or not, and asks running ones to end.
 * Each start goes through prepare(), which finds the program and splits its arguments.
 * execAndWait() and startClosable() also enter their process in one shared list that
 * closePrograms() searches, and take it out again before the object is destroyed. The list has no
 * lock, so these calls belong on one thread. Programs run by runAndWait() or startDetached() are
 * not in it.
 */
#include "Process.h"

#include "Paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace os {

namespace {

// Prepares the process: the program found on disk, its arguments and its folder.
void prepare(QProcess &process, const QString &file, const QString &parameters)
{
    QString program = findFile(file);
    // A program named with its folder runs in that folder; a bare name is
    // looked up on the search path.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        program = info.absoluteFilePath();
        process.setWorkingDirectory(info.absolutePath());
    }
    process.setProgram(program);
    process.setArguments(splitCommandLine(parameters));
}

// The programs running that closePrograms may ask to end.
std::vector<QProcess *> &closable()
{
    // The list owns nothing: it holds plain pointers, and whoever adds one must call forget()
    // before the process object goes.
    static std::vector<QProcess *> processes;
    return processes;
}

void forget(QProcess *process)
{
    auto &all = closable();
    all.erase(std::remove(all.begin(), all.end(), process), all.end());
}

} // namespace

int execAndWait(const QString &file, const QString &parameters,
                const std::function<void()> &whileWaiting, int pollMs)
{
    QProcess process;
    prepare(process, file, parameters);
    process.start();
    if (!process.waitForStarted(-1))
        return NotStartedExitCode;
    closable().push_back(&process);
    // Being declared after the process, this is destroyed before it, so the list never holds a
    // dead pointer, even when whileWaiting throws.
    struct Forget {
        QProcess *p;
        ~Forget() { forget(p); }
    } forgetOnEnd{&process};
    // The callback runs before each wait of at most pollMs, so it is called at least once if the
    // program is still running here. It may call closePrograms() to end this very program.
    while (process.state() != QProcess::NotRunning) {
        if (whileWaiting)
            whileWaiting();
        process.waitForFinished(pollMs);
    }
    // A crashed program has no meaningful exit code. On Unix an end by signal counts as a crash,
    // so a program that closePrograms() stopped may come back as -1.
    if (process.exitStatus() == QProcess::CrashExit)
        return -1;
    return process.exitCode();
}

bool startClosable(const QString &file, const QString &parameters)
{
    // The object must outlive this call, so it is on the heap and deletes itself once the program
    // has finished.
    auto *process = new QProcess;
    prepare(*process, file, parameters);
    process->start();
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }
    closable().push_back(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        forget(process);
        // The process is still sending its signal here, so deletion waits for the event loop.
        process->deleteLater();
    });
    return true;
}

bool programFound(const QString &file)
{
    if (file.trimmed().isEmpty())
        return false;
    // This process is never started; it serves to resolve the name just as a real start would.
    QProcess probe;
    prepare(probe, file, QString());
    const QString program = probe.program();
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

int closePrograms(const QString &file)
{
    QProcess probe;
    prepare(probe, file, QString());
    int asked = 0;
    // Programs are compared by their prepared names, so a bare name does not match the same
    // program started with its folder. terminate() only asks, and forget() runs when the program
    // finishes, so the list does not change during this loop.
    for (QProcess *process : closable())
        if (process->program() == probe.program() && process->state() != QProcess::NotRunning) {
            process->terminate();
            ++asked;
        }
    return asked;
}

bool runAndWait(const QString &file, const QString &parameters)
{
    QProcess process;
    prepare(process, file, parameters);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // The wait has no time limit and the exit code is dropped: true says only that the program
    // started.
    process.waitForFinished(-1);
    return true;
}

bool startDetached(const QString &file, const QString &parameters, const QString &workFolder)
{
    QProcess process;
    prepare(process, file, parameters);
    // This comes after prepare() because it replaces the program's own folder set there.
    if (!workFolder.isEmpty())
        process.setWorkingDirectory(findFile(workFolder));
    return process.startDetached();
}

QStringList splitCommandLine(const QString &commandLine)
{
    QStringList result;
    QString current;
    bool inQuotes = false;
    bool haveArgument = false;
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one quote character, and the index skips
            // its second half: "say ""hi""" is the single argument say "hi".
            if (inQuotes && i + 1 < commandLine.size() && commandLine[i + 1] == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            // A quote alone begins an argument, so "" yields an empty one where blanks yield none.
            haveArgument = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (haveArgument)
                result << current;
            current.clear();
            haveArgument = false;
        } else {
            current += c;
            haveArgument = true;
        }
    }
    // The last argument has no blank after it to end it; a quote left open also ends here, with
    // its blanks kept.
    if (haveArgument)
        result << current;
    return result;
}

} // namespace os
