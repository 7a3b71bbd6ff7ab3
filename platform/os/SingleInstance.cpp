#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace os {

SingleInstance::SingleInstance(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(folder);
    m_path = QDir(folder).filePath(name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // A live holder keeps the lock however long it runs; only a dead one loses it.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isRunning() const
{
    return !m_held;
}

} // namespace os
