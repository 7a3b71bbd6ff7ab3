#pragma once
// SIGTERM and SIGINT (Ctrl+C) delivered as a Qt signal on the thread that
// made the watcher, so that the program can end in its own orderly way. The
// signal handler only writes the signal's number into a pipe (the one thing
// a handler may safely do); a socket notifier on the pipe's other end emits
// received() from the event loop.
//
// Libraries may install handlers of their own for these signals (the
// database client does, to close its connections): make the watcher after
// the library has started, so that its handlers are the ones in place.
#include <QObject>

class QSocketNotifier;

namespace os {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers of SIGTERM and SIGINT; one watcher per process.
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace os
