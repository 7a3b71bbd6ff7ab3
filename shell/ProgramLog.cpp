/*
 * Places a message handler in front of the one already installed: each message goes to the earlier
 * handler first and then, unless it is debugging output, to the day's file. Starting and stopping
 * switch the handler, while the folder and extension are shared with it under one lock.
 */
#include "ProgramLog.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <utility>

namespace {

QMutex logLock;
QString logRoot, logExtension;
QtMessageHandler previousHandler = nullptr;
bool started = false;

// Month folders have two digits, so a day in March lies under "03".
QString logFile(const QString &root, const QString &extension, const QDate &day)
{
    return os::joinPath(root, QStringLiteral("Program")) + QLatin1Char('/') + QString::number(day.year()) +
           QLatin1Char('/') + day.toString(QStringLiteral("MM")) + QStringLiteral("/Program_") +
           day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') + extension;
}

// The log folder and extension of the program folder's Register.ini.
std::pair<QString, QString> logPlace(const QString &appPath)
{
    const ini::IniFile registerIni(appPath + QStringLiteral("/Register.ini"));
    const QString configured =
        registerIni.readString(QStringLiteral("REPORT"), QStringLiteral("LOG"), QString()).trimmed();
    QString extension =
        registerIni.readString(QStringLiteral("REPORT"), QStringLiteral("LOG_EXT"), QStringLiteral("000")).trimmed();
    // A LOG_EXT that is present but blank also falls back to "000".
    if (extension.isEmpty())
        extension = QStringLiteral("000");
    return {configured.isEmpty() ? os::joinPath(os::nativePath(appPath), QStringLiteral("Log"))
                                 : os::nativePath(configured),
            extension};
}

// The path is worked out for each line, so the first line after midnight opens the new day's file.
// The file is closed again after each line.
void appendLine(const QString &line)
{
    const QString path = logFile(logRoot, logExtension, QDate::currentDate());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;   // the line still went to standard error
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + QStringLiteral("\r\n")).toUtf8());
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    // a message raised while a line is written goes to standard error only
    thread_local bool writing = false;
    if (type == QtDebugMsg || writing)
        return;
    // Set before the lock is taken: a warning raised by the file calls comes back into this
    // handler on the same thread, and would wait forever for a lock that thread already holds.
    writing = true;
    {
        QMutexLocker lock(&logLock);
        // The log may have been stopped while this message waited for the lock.
        if (started)
            appendLine(message);
    }
    writing = false;
}

} // namespace

QString ProgramLogFile(const QString &appPath, const QDate &day)
{
    const auto [root, extension] = logPlace(appPath);
    return logFile(root, extension, day);
}

void StartProgramLog(const QString &appPath)
{
    // Read before locking, because on a repeated call a message raised by the reading would itself
    // need the lock.
    const auto [root, extension] = logPlace(appPath);
    QMutexLocker lock(&logLock);
    logRoot = root;
    logExtension = extension;
    // Installing twice would make the handler its own predecessor, and every message would then
    // call it without end.
    if (!started) {
        previousHandler = qInstallMessageHandler(handleMessage);
        started = true;
    }
}

void StopProgramLog()
{
    QMutexLocker lock(&logLock);
    if (!started)
        return;
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    started = false;
}
