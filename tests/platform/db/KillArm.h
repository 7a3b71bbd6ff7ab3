#pragma once
// Arms the preloaded write killer (write_killer.cpp) of a child process at
// the point the child chooses: with DRAVLIN_KILL_ARM naming the arm file and
// DRAVLIN_KILL_AT=N, the process dies at its Nth database write from here.
// Without them it does nothing. False when the arm file cannot be written.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace killarm {

inline bool Arm()
{
    const QString arm = qEnvironmentVariable("DRAVLIN_KILL_ARM");
    const QByteArray at = qgetenv("DRAVLIN_KILL_AT");
    if (arm.isEmpty() || at.isEmpty())
        return true;
    QFile file(arm);
    return file.open(QIODevice::WriteOnly) && file.write(at) == at.size();
}

inline bool Armed()
{
    return !qEnvironmentVariableIsEmpty("DRAVLIN_KILL_AT");
}

} // namespace killarm
