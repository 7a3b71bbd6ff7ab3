#pragma once
// The upload of the outgoing order files with its running log: the files go
// to the server Setup.ini names while the log fills (the transfer runs off
// the window's thread), each sent order is stamped, and the window closes
// itself at the end with the connection already closed.
#include "OutgoingOrders.h"

#include "platform/ui/ModalDialog.h"

class QListWidget;
class QPlainTextEdit;

class TdlgFTPExec : public ui::ModalDialog {
    Q_OBJECT
public:
    // The settings are read from setupIni at creation; copies of sent files
    // go to copyFolder.
    TdlgFTPExec(db::Database stk, const QString &setupIni, const QString &copyFolder, QWidget *parent = nullptr);

    // Runs the whole upload of the entries ("path|S_ID") and closes the
    // window. skipped: lines logged before the uploads.
    void SendFiles(const QStringList &entries, const QStringList &skipped = {});
    // "hh:mm:ss > " + text as a new log line.
    void Log(const QString &text);

    purchasing::FtpSendSettings Settings;
    // The moment a sent order is stamped with (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    bool KeepOpen = false;   // the pictures leave it open after the run
    bool NormalEnd = false;

    QPlainTextEdit *MemoLog = nullptr;
    QListWidget *ListBoxDir = nullptr;

private:
    db::Database m_stk;
    QString m_copyFolder;
};

namespace purchasing {

// "Out-going PO": asks first, writes the order files of the user's folder
// and hands them to the upload window. The window saves a header being
// edited before it calls this. False when the user said No or nothing was
// sent.
bool btnOutgoingPOClick(db::Database stk, const QString &appPath, const QString &user, const QString &setupIni,
                        QWidget *parent = nullptr);

} // namespace purchasing
