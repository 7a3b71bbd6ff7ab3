#pragma once
// The selected quantity (S_SELQTY) of a posted source document's line, which
// the retrieval dialogs keep in the line itself so that every user sees it.
// A user types a quantity over the one the dialog showed; another user may
// have typed over that line since. The write is made only over what was
// shown: the line is read WITH LOCK inside the writing transaction and
// compared, so neither user silently loses the other's selection.
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace documents {

// "Selection Changed !" with what happened and what the user sees next.
extern const QString SelectionChangedText;

enum class SelectionWrite {
    Written,    // the typed quantity is stored
    AboveDue,   // refused: above the line's due quantity (as it stands now)
    Changed,    // refused: the line no longer holds what was shown, or is gone
};

// Writes `selected` as the line's S_SELQTY when it still holds `shown`;
// with notAboveDue, a quantity above the line's S_DUEQTY is refused. Changed
// is shown (SelectionChangedText) once nothing is held any more; AboveDue is
// left to the caller's own text.
SelectionWrite WriteSelection(db::Database stk, const QString &sourceId, int seqNo, double shown, double selected,
                              bool notAboveDue = false);

// The same test for a write of a dataset over the source's lines, made in
// the caller's transaction before it writes: the line, read WITH LOCK, still
// holds the shown value of each column (columns named by the code, numbers
// compared as numbers, null and blank alike). False when it changed, is
// gone, or was changed by a transaction that ended while this one waited.
bool LineStillHolds(db::Database stk, const QString &sourceId, int seqNo,
                    const std::vector<std::pair<QString, QVariant>> &shown);

} // namespace documents
