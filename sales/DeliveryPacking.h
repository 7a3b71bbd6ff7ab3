#pragma once
// A held delivery's packing state and its reservations: "Ready To Pack",
// "Send Commit", the release of the reservations (posting, erase) and the
// rebuild of a store's outgoing commitments. A reservation is always kept
// on the line's own balance row (its S_PLULINKID in the document's store),
// so a sibling of the same item code never reads a reservation not its own.
// Everything here runs without a window; the window passes what it shows.
#include "documents/DocumentPosting.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace sales {

class TdmSalesDocument;

extern const QString StoreBlockedText;        // "Store [BLOCK] !\n\rPlease check your store status."
extern const QString StoreCodeEmptyText;      // "Store Code Empty !\r\nPlease key in the store code."
extern const QString ReadyPackingQuestion;    // "Confirm To Ready Packing ?"

// What the window knows when a packing command starts.
struct PackingCall {
    documents::EditState state;   // unsaved header or line: "Please Save ..."
    bool storeBlocked = false;    // the blocked-store message, and the command goes on
    QString currentItem;          // S_PLUCODE of the current line; empty: "Item Not Found !"
    bool confirm = true;
};

enum class PackingResult { Done, Refused, Cancelled, Changed, Failed };

// "Ready To Pack": a held document of packing state "N" moves to "R".
PackingResult ReadyToPack(TdmSalesDocument &dm, const QString &id, const PackingCall &call = {});

// What a line reserves of its quantity (or gives back of its S_FOC): two
// decimals, and nothing for a returned quantity (below 0), which would
// otherwise lower the store's outgoing commitment and overstate its free
// stock. Send Commit, the release, the rebuild and a line's delete all ask
// this, so what one reserves the others give back.
double ReservedQuantity(const QVariant &quantity);

// "Send Commit", through the document's guarded write (one transaction that
// holds the header): each line not yet marked, read under lock, is marked
// ("COMMIT", S_FOC := what it reserves) by one conditional update, and only
// a line so marked is reserved, for that quantity to two decimals (a return
// line: nothing). A document not held is left alone; one another user
// posted or readied for packing since the window showed it is refused with
// the kind's text. Two workstations reserve each line once. `marked`: the
// lines reserved now.
PackingResult SendCommit(TdmSalesDocument &dm, const QString &id, const PackingCall &call = {}, int *marked = nullptr);

// Inside the caller's transaction (the posting's or the erase's, after its
// status change): gives back the reservation of every "COMMIT" line of the
// document (its S_FOC to two decimals, on its own row in `store`) and, with
// `clearMarks`, clears every line's mark (S_FOC 0, S_SUPPLIER empty), the
// columns the delivery keeps writable after posting. `logLine` is told "Update Commit out " + code + "..." per line.
int ReleaseCommitted(db::Database stk, const QString &id, const QString &store, bool clearMarks,
                     const std::function<void(const QString &)> &logLine = {});

// The rebuild of a store's outgoing commitments ("Batch Send Commit - ReChk"),
// under the store's document-update mark and in one transaction: each
// balance row of the store gets the positive dues of the store's posted
// sales orders not settled ("Y") or cancelled ("C") plus the two-decimal
// S_FOC of its held deliveries' "COMMIT" lines, never rounded to a whole
// number. `log` receives the running log's lines. Refused (the store busy
// or the mark not taken) gives Refused with the text in `error`. The dues
// and lines are read in a snapshot and every balance row of the store is
// written from it: a reservation changed by another user after the snapshot
// makes the rebuild fail whole (Failed, the engine's text in `error`).
struct RebuildLog {
    std::function<void(const QString &)> line;
    std::function<QDateTime()> now;   // the clock of the "= END " line; empty: the system's
};
PackingResult RebuildCommitOut(db::Database sys, db::Database stk, const QString &store, const RebuildLog &log = {},
                               QString *error = nullptr);

} // namespace sales
