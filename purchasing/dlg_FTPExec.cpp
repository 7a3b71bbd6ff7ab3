/*
 * Writes the outgoing order files, uploads them and shows a running log. btnOutgoingPOClick asks,
 * has the files written and passes them to the dialog; SendFiles then runs the transfer on a
 * worker thread while a local event loop keeps the window alive. The worker never touches a widget
 * or the window's database connection: its hooks post that work to the window's thread. NormalEnd
 * carries the outcome back to the caller.
 */
#include "dlg_FTPExec.h"

#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <thread>

TdlgFTPExec::TdlgFTPExec(db::Database stk, const QString &setupIni, const QString &copyFolder, QWidget *parent)
    : ui::ModalDialog(parent), m_stk(stk), m_copyFolder(copyFolder)
{
    setWindowTitle("FTP");
    auto *layout = new QVBoxLayout(this);
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(MemoLog, 1);
    ListBoxDir = new QListWidget(this);
    ListBoxDir->setObjectName("ListBoxDir");
    ListBoxDir->hide();
    layout->addWidget(ListBoxDir);
    resize(860, 420);
    // Read once here, and public, so a caller may still change the settings before SendFiles. The
    // worker uses them without a lock, so they must stay untouched during the run.
    Settings = purchasing::ReadFtpSendSettings(setupIni);
    MemoLog->clear();
}

// Touches widgets and so must run on the window's thread; the worker gets here through hooks.log.
void TdlgFTPExec::Log(const QString &text)
{
    MemoLog->appendPlainText(QTime::currentTime().toString("hh:mm:ss") + " > " + text);
    repaint();
}

void TdlgFTPExec::SendFiles(const QStringList &entries, const QStringList &skipped)
{
    MemoLog->clear();
    show();
    QEventLoop loop;
    std::atomic<bool> done = false;
    purchasing::FtpSendHooks hooks;
    hooks.log = [this](const QString &text) {
        // The text is copied into the call, because a queued call runs after the hook has
        // returned.
        QMetaObject::invokeMethod(this, [this, text] { Log(text); }, Qt::QueuedConnection);
    };
    hooks.listed = [this](const QStringList &names) {
        QMetaObject::invokeMethod(this, [this, names] {
            ListBoxDir->clear();
            ListBoxDir->addItems(names);
        }, Qt::QueuedConnection);
    };
    // the stamp is written by the window's thread, on the window's connection
    hooks.stamp = [this](const QString &id) {
        QString error;
        // The worker waits for this call, which makes the reference to its local error valid and
        // lets it return the result. The window's event loop must be running meanwhile, or both
        // threads would wait for each other.
        QMetaObject::invokeMethod(this, [this, id, &error] {
            try {
                if (!purchasing::StampOrderSent(m_stk, id, Now()))
                    error = purchasing::NotStampedText;
            } catch (const db::DbError &e) {
                // Caught here because the exception must not escape into the event loop; the
                // worker receives it as text, and an empty text means the stamp was written.
                error = e.text();
            }
        }, Qt::BlockingQueuedConnection);
        return error;
    };
    hooks.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    bool normal = false;
    std::thread worker([&] {
        // normal is a plain bool written by the worker; it is read after the join, which makes
        // that safe.
        normal = purchasing::RunFtpSend(Settings, entries, m_copyFolder, skipped, hooks);
        done = true;
        // Posted, not called, as the loop belongs to the window's thread. If the worker ends
        // between the check of done and exec, the posted quit still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        ui::RunGuard run(this);
        if (!done)
            loop.exec();
        // By now the worker has made its last blocking call, so the join can't hang on a stamp.
        worker.join();
        // When the worker was done before the loop started, its log lines are still queued; they
        // are delivered here, before the window closes.
        QCoreApplication::sendPostedEvents(this);   // the last log lines
    }
    NormalEnd = normal;
    if (!KeepOpen)
        close();
}

namespace purchasing {

bool btnOutgoingPOClick(db::Database stk, const QString &appPath, const QString &user, const QString &setupIni,
                        QWidget *parent)
{
    if (!ui::confirm(ConfirmOutgoingText))
        return false;
    OutgoingRun run;
    try {
        run = WriteOutgoingFiles(stk, appPath, user);
    } catch (const files::FileError &e) {
        ui::showError(e.message());
        return false;
    } catch (const std::runtime_error &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
    if (!run.error.isEmpty())
        ui::showError(run.error);   // the files written so far still go
    // With nothing to send the upload window is not opened, and false tells the caller that no
    // reload is needed.
    if (run.uploads.isEmpty())
        return false;
    TdlgFTPExec dialog(stk, setupIni, SentCopyFolder(appPath, user), parent);
    dialog.SendFiles(run.uploads, run.skipped);
    return dialog.NormalEnd;
}

} // namespace purchasing
