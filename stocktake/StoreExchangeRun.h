#pragma once
// The store exchange's steps on files and the FTP server: exchange files
// written from a stock take and read back, the send of the packed files and
// the receive of archives, each reporting its log lines as it goes. Nothing
// here shows a window, so the transfers can run off the window's thread.
#include "stocktake/StoreExchange.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace stocktake {

using LogFn = std::function<void(const QString &text)>;

// The folders both windows make at start: app/Data/LOG/FTP_SEND and FTP_RECV,
// tpl/<kind>, tpl/<kind>/BKP, tpl/<kind>/WinRAR (kind FTP_SEND or FTP_RECV).
// Returns "Cannot create " + folder for the first that cannot be made, else "".
QString MakeExchangeFolders(const QString &appPath, const QString &tpl, const QString &kind);

// The template's format as the exchange needs it.
struct TemplateFormat {
    int quantityDecimals = 0;   // decimals of QUANTITY
    bool carriesItemKey = false; // a character PLULINKID at least 56 wide
};
// Reads the field table of a dBase file's header. DbfError-free: a file that
// cannot be read gives the defaults.
TemplateFormat ReadTemplateFormat(const QString &dbfPath);

// One line of a stock take as it goes into an exchange file.
struct ExchangeLine {
    QString plucode, plulinkid, store;
    double quantity = 0;
    int seqNo = 0;
    QDate date;
};
// Reads the stock take's lines with its header's remark.
std::vector<ExchangeLine> ReadDocumentLines(db::Database stk, const QString &sid, QString *remark);

// Writes folder/<S_ID>.#D<letter> from a copy of tpl/Template.dbf, one record
// per line. files::DbfError or files::FileError.
QString WriteExchangeFile(const QString &tpl, const QString &folder, const QString &sid, const QString &letter,
                          const QString &remark, const std::vector<ExchangeLine> &lines, int quantityDecimals,
                          const std::function<void(const ExchangeLine &)> &onLine = {});

// Reads a received exchange file. files::DbfError naming file, record and field.
std::vector<ExchangeRecord> ReadExchangeFile(const QString &path);

// ---- send ------------------------------------------------------------------------

struct SendJob {
    ExchangeSettings settings;
    QString appPath, store, letter;
    QDateTime now;
    int timeoutSeconds = 30;
};
struct SendResult {
    bool delivered = false;
    QString archiveName;
    QStringList packed;    // exchange files that went into the archive
    QStringList listing;   // the remote folder, detailed
    QString error;         // what to show when not delivered
};
// Connects, enters the remote folder, packs every file of tpl/FTP_SEND/WinRAR
// under a name the folder does not hold yet, uploads it and deletes the local
// archive; the exchange files move to BKP only when the upload succeeded.
// Writes the two script files. Log lines as the send's.
SendResult RunSend(const SendJob &job, const LogFn &log);

// ---- receive ------------------------------------------------------------------------

struct ReceiveJob {
    ExchangeSettings settings;
    QString appPath, letter;
    int timeoutSeconds = 30;
    // called once the remote folder is listed (tests drop a late archive there)
    std::function<void()> afterListing;
};
struct ReceiveResult {
    bool connected = false;
    QStringList fetched;     // archives downloaded whole (and then deleted on the server)
    QString error;
};
// Writes the script files, downloads every "*.#cg" of FTP_SEND under the
// login folder into tpl/FTP_RECV/WinRAR and deletes each on the server only
// once it arrived whole; then unpacks every archive found in WinRAR
// (UnpackReceived).
ReceiveResult RunReceive(const ReceiveJob &job, const LogFn &log);
// The largest exchange file unpacked: a stock take's lines take a few
// hundred bytes each, so this holds far more lines than any store counts.
constexpr qint64 MaxExchangeEntryBytes = 64LL * 1024 * 1024;
// Unpacks the archives of tpl/FTP_RECV/WinRAR into tpl/FTP_RECV, only the
// exchange files of the letter and none larger than MaxExchangeEntryBytes
// (logged as refused and never written), and moves each archive to
// tpl/FTP_RECV/BKP.
void UnpackReceived(const QString &tpl, const QString &letter, const LogFn &log);

// The exchange files waiting in tpl/FTP_RECV for the letter.
QStringList ReceivedFiles(const QString &tpl, const QString &letter);
// Imports one waiting file (name checked, read, imported) and backs it up:
// it ends in tpl/FTP_RECV/BKP whatever happened.
ImportOutcome ImportReceivedFile(const ImportContext &ctx, const QString &tpl, const QString &letter,
                                 const QString &fileName);

} // namespace stocktake
