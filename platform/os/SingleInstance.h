#pragma once
// One copy of the program per user session: a lock file in the runtime (or
// temporary) folder takes the place of a named system mutex. A lock left by a
// process that has died is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace os {

class SingleInstance {
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();

    // True when another holder (another process, or another object of this
    // process) has the lock; this object then does not hold it.
    bool isRunning() const;
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

} // namespace os
