#pragma once
// A program started as a child has opened its databases and waits in the
// terms window once that window has written its line into the program's log
// files; a child that ends first, or a minute that passes, ends the wait.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace testsupport {

inline bool termsWindowLogged(const QString &appPath)
{
    QDirIterator it(appPath, {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("License Agreement"))
            return true;
    }
    return false;
}

// True when the child reached the terms window.
inline bool waitForTermsWindow(const QProcess &child, const QString &appPath)
{
    QElapsedTimer waited;
    waited.start();
    while (!termsWindowLogged(appPath) && child.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(50);
    return termsWindowLogged(appPath);
}

} // namespace testsupport
