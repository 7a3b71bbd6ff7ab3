#pragma once
// Outgoing purchase-order files: the orders marked ready to send and not yet
// sent, each written as a file of "|"-terminated values into the user's
// folder under the program's Data folder, then uploaded by FTP to the server
// Setup.ini names, a local copy kept and the order stamped as sent.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace purchasing {

extern const QString ConfirmOutgoingText;   // "Are you sure want to send Out-going PO ?"
extern const QString OutgoingTitleLine;     // the files' first line, twelve names

// <program folder>/Data/Kivo_doc/<user> (the files) and .../Kivo_doc_2/<user>
// (the copies of sent files).
QString OutgoingFolder(const QString &appPath, const QString &user);
QString SentCopyFolder(const QString &appPath, const QString &user);

// "PO-" + store key + "-" + reference number + "-" + supplier + ".dat".
QString OutgoingFileName(const QString &storeKey, const QString &refNo, const QString &supplier);

struct OutgoingRun {
    QStringList uploads;   // one entry per written file: its full path + "|" + S_ID
    QStringList skipped;   // log lines of orders not written (their name was taken in this run)
    QString error;         // a database error that ended the run; the files written stay in uploads
};

// Makes both folders (std::runtime_error "Cannot create " + folder when one
// cannot be made), then writes the file of every order to send: held,
// locked or posted orders with "T" in S_TOARSYS, an invoice number and no
// send stamp, in S_ID order. An order without lines gets no file; an order
// whose file name an earlier order of this run has taken is left for the
// next run (its stamp stays empty) and named in skipped. A file that cannot
// be written throws files::FileError.
OutgoingRun WriteOutgoingFiles(db::Database stk, const QString &appPath, const QString &user);

// ---- the upload --------------------------------------------------------------

struct FtpSendSettings {
    QString server, user, password;
    bool passive = false;
    int waitMs = 3000;       // the pause before the log window closes
    int timeoutSeconds = 30;
};
// Setup.ini [GENERAL] FTPSEND_SERVER, FTPSEND_USER, FTPSEND_PWD, FTPSEND_PASSIVE ("T": passive).
FtpSendSettings ReadFtpSendSettings(const QString &setupIni);

// "+SEND dd-MM-yy hh:mm:ss" of that moment.
QString SendStamp(const QDateTime &when);
// Stamps the order as sent, in one conditional write: only a purchase order
// not erased and not stamped yet. False (nothing written) otherwise; throws
// db::DbError.
bool StampOrderSent(db::Database stk, const QString &id, const QDateTime &when);
// The log line of an order StampOrderSent left alone.
extern const QString NotStampedText;

// What the upload does with its surroundings: the log (one text per line,
// without the time), the stamp of a sent order (its error text, empty when
// written) and the waits.
struct FtpSendHooks {
    std::function<void(const QString &text)> log;
    std::function<QString(const QString &id)> stamp;
    std::function<void(int ms)> wait;
    std::function<void(const QStringList &names)> listed;   // each remote folder's listing
};

// Uploads the entries ("path|S_ID") into Kivo_doc/All_doc of the server's
// login folder, each sent file copied into copyFolder (an existing copy is
// kept), deleted and its order stamped; a file that failed is deleted too
// and its order stays unsent. The connection is closed before it returns.
// skipped: lines logged before the uploads. Returns true when the run came
// to its normal end.
bool RunFtpSend(const FtpSendSettings &settings, const QStringList &entries, const QString &copyFolder,
                const QStringList &skipped, const FtpSendHooks &hooks);

} // namespace purchasing
