#pragma once
// Goods in transit: a held receiving note whose goods are on their way is
// sent into transit (each line's quantity added to its store's incoming
// transit, the note flagged) and reversed again, each in one transaction
// with its log row. The reversal also runs inside the posting's own
// transaction, through the posting step registered here.
#include "dm_Receiving.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class TfrmReceiving;

namespace receiving {

extern const QString SendTransitAction;       // "SEND TRANSIT"
extern const QString ReverseTransitAction;    // "REVERSE TRANSIT"
extern const QString UserAccessDeniedText;    // "User access denied !"

enum class TransitMove { Send, Reverse };

// Writes a send or a reverse of the note on the connection given, inside
// the caller's transaction: the header's flag and date, the lines' flag
// (and on a send their transit date), the transit quantities of the lines'
// balance rows (by item key) and one log row. Written only while the note
// still has the status the window showed (expectedStatus: held, or the
// status a posting starts from) and its kind's condition holds, tested in
// the caller's transaction; a send acts only on a note not in transit, a
// reverse only on a note in transit. Otherwise nothing is written and the
// answer is false, without a word. The lines' expiry dates become the
// note's date, unless keepTypedExpiry (the expiry column is shown, and the
// posting carries the typed dates into the items). `unitCost` gives the cost of a balance row a send has to make (by
// item key); none: 0. `statement`, when given, is told the text of each
// balance statement before it runs (the window shows them one by one in
// its memo log).
bool WriteTransit(db::Database stk, const QString &id, TransitMove move, const QString &expectedStatus,
                  const QString &user, const QDate &today, bool keepTypedExpiry,
                  const std::function<double(const QString &plulinkid)> &unitCost = {},
                  const std::function<void(const QString &)> &statement = {});

// The text a balance statement of a transit move is shown with: the
// quantity added to (or taken from) the incoming transit of the line's
// store and item.
QString TransitStatementText(TransitMove move, const QString &store, const QString &plulinkid, double qty);

// The command of the window's button and menu: the refusals (read-only
// window, no reference number, no known supplier, and for a reverse the
// right to reverse, given as mayReverse), then the send or reverse in one
// transaction. A note not held, or already in the state asked for, is left
// without a word. True when the note was sent or reversed.
bool RunTransit(TdmReceiving &dm, const QString &id, TransitMove move, bool mayReverse,
                const std::function<void(const QString &)> &statement = {});

// One row of the transit log as the log dialog lists it.
struct TransitLogRow {
    QDateTime when;
    QString user, action, id, store, supplier, refNo;
    QDate docDate;
    QString invoiceNo;
    double qty = 0, total = 0;
    QString remark;
};
// The receiving notes' log rows written from `from` to `to` (whole days),
// of one user and one action when given, by note and time.
std::vector<TransitLogRow> TransitLog(db::Database stk, const QDate &from, const QDate &to,
                                      const QString &user = QString(), const QString &action = QString());

// Registers the posting's transit reversal and the window commands
// "SendTransit" and "ReverseTransit".
void RegisterTransit();

// Registers the transit commands and the purchase-order retrieval.
void RegisterTransitAndRetrieval();

// The window's menu entries "Send Transit", "Reverse Transit" and
// "Transit Log".
void InstallTransitCommands(TfrmReceiving &form);

} // namespace receiving
