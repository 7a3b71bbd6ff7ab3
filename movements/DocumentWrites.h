#pragma once
// What the movement kinds' tools share when they write a document through
// the document layer's writer.
#include "documents/DocumentWriter.h"
#include "platform/db/Connection.h"

#include <QString>
#include <functional>

class TdmStkMain;

namespace movements {

// The status a tool's write of a document expects: the status the window
// shows when the document is the one it shows, else held (a tool run on a
// document it chose from the Hold folder).
QString ExpectedStatus(TdmStkMain &document, const QString &id);

// A save of the header (the dataset's own write, which tests the status the
// window showed) and what follows it on the document's rows, in one
// transaction (the caller's, when one is open): another user's posting
// comes before the save, which is then refused, or after both. `follow` is
// handed the writer of the saved document; a refusal of it undoes the save.
void SaveHeaderWith(TdmStkMain &document, const std::function<void()> &save,
                    const std::function<void(documents::DocumentWriter &)> &follow);

// The header sums of a movement kind, written through the document's writer.
// The kind's totals hook runs inside the guarded write of the change that
// moved the lines, where the header is held already; the sums are tested
// with the status the header holds inside that transaction, so the sums of
// a document that no longer changes (posted, erased) are never written,
// even when the hook is called on its own. Runs `write` in the caller's
// transaction on stk, or in one of its own; the kind is the one of the
// header's letter. A document that is gone or no longer changes is left as
// it is, without a word.
void WriteHeaderSums(db::Database stk, const QString &headerTable, const QString &lineTable, const QString &id,
                     const std::function<void(documents::DocumentWriter &)> &write);

} // namespace movements
