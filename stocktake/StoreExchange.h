#pragma once
// The store exchange of stock takes: the names of exchange files and
// archives, the script files written beside the program, the day logs, and
// the import of one received exchange file as a held stock take.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/LostCommit.h"

namespace stocktake {

// ---- settings -----------------------------------------------------------------

// Setup.ini [GENERAL] FTPSEND_* and PdaPalm.ini [GENERAL] TEMPLATE_FILE_PATH.
struct ExchangeSettings {
    QString server, user, password, folder;
    bool passive = false;
    QString templateFolder;   // tpl, a native path without a trailing separator
};
ExchangeSettings ReadExchangeSettings(const QString &appPath);

// ---- names --------------------------------------------------------------------

// S_ID + ".#D" + letter.
QString ExchangeFileName(const QString &sid, const QString &letter);
// store + "-T-" + yyMMddHHmm + "-" + store + ".#cg".
QString ArchiveName(const QString &store, const QDateTime &when);
// The archive name of the first minute from `when` on that none of `taken`
// (a remote listing) holds: an upload never replaces an archive not fetched yet.
QString FreeArchiveName(const QString &store, const QDateTime &when, const QStringList &taken);

// The parts of a received exchange file's name: issuing store + "-" + letter
// + "-" + ten-digit number + "-" + store where keyed + ".#D" + letter.
struct ExchangeName {
    QString issuingStore, letter, number, keyedStore;
};
// nullopt when the name is not of that form for this letter.
std::optional<ExchangeName> ParseExchangeFileName(const QString &fileName, const QString &letter);

// A count date as the program writes it: day/month/year with "/", "-" or ".",
// a two-digit year meaning 20yy. nullopt for anything else ("12/31/2024").
std::optional<QDate> ParseExchangeDate(const QString &text);
// The date as FILENAME carries it: dd/MM/yyyy.
QString ExchangeDateText(const QDate &date);

// The quantity an exchange record carries: with a whole-number QUANTITY field
// halves go to the even number (2.5 -> 2, 3.5 -> 4); with decimals, the line's
// quantity rounded to min(quantity digits, field decimals).
double ExchangeQuantity(double quantity, int fieldDecimals, int quantityDecimals);

// ---- script files and logs ----------------------------------------------------

QStringList SendScriptLines(const ExchangeSettings &s, const QString &appPath, const QString &letter);
QStringList SendBatchLines(const ExchangeSettings &s);
QStringList ReceiveScriptLines(const ExchangeSettings &s, const QString &appPath);
QStringList ReceiveBatchLines(const ExchangeSettings &s, const QString &appPath);
// Writes the lines, each ended by CR LF, replacing an older file. FileError.
void WriteScriptFile(const QString &path, const QStringList &lines);

// now as "hh:mm:ss AP" + " >  " + text.
QString LogLine(const QString &text, const QTime &now = QTime::currentTime());
// appPath/Data/LOG/<kind>/Log + yyMMdd + ".txt" (kind: FTP_SEND or FTP_RECV).
QString DayLogPath(const QString &appPath, const QString &kind, const QDate &day);
// Appends the text in one write, creating the file when missing. FileError.
void AppendDayLog(const QString &path, const QString &text);

// Moves a file into a folder, replacing a file of that name there. False when
// the copy fails (the file then stays where it was).
bool MoveReplacing(const QString &file, const QString &folder);

// ---- import ---------------------------------------------------------------------

// One record of an exchange file, as read.
struct ExchangeRecord {
    QString code;
    double quantity = 0;
    QString descrip, store, shelf, filename;
    QString plulinkid;   // empty when the file has no such field or it is blank
};

// NotKnown: the connection cut the commit and the databases could not tell
// yet whether the file's document was kept.
enum class ImportOutcome { Imported, Exists, Refused, RolledBack, NotKnown };

struct ImportContext {
    db::Database stk, app;
    QString defaultStore;   // the receiving installation's store
    QString userCode;
    QDateTime now = QDateTime::currentDateTime();
    // each log line; timed = false for the roll-back text, which goes in as is
    std::function<void(const QString &text, bool timed)> log;
    // called after each record (the window pumps its events there)
    std::function<void()> step;
};

// Imports one exchange file (already read) as a held stock take in one
// transaction: S_ID = issuing store + "-" + letter + "-" + number + "-" +
// the default store; an existing S_ID writes nothing. Each record's item is
// taken by its PLULINKID when filled, else the first item with its CODE.
// A FILENAME that is no date or a SHELF that is no number refuses the whole
// file; a database error rolls it back. Either way nothing of the file stays
// written and the reason is logged.
ImportOutcome ImportExchangeRecords(const ImportContext &ctx, const QString &fileName, const ExchangeName &name,
                                    const std::vector<ExchangeRecord> &records);

// Keeps STK_REFERENCE's number for the store and letter at or above number,
// inside the caller's transaction (the row is read WITH LOCK).
void UpdateReference(db::Database stk, const ExchangeName &name);

} // namespace stocktake
