/*
 * Works out why a command on a document's current line must not run yet, returning the first
 * reason found as text and leaving it to the caller to show it.
 */
#include "LineCommands.h"

#include "DocumentPosting.h"
#include "dm_StkMain.h"

namespace documents {

const QString LedgerUnsavedText = QStringLiteral("Ledger Not Save Yet !");
const QString LineUnsavedText = QStringLiteral("Access Denied !\n\rStock record not save yet.");

QString CurrentLineRefusal(TdmStkMain &dm)
{
    // The id is tested first, so the header is never looked up for an empty one.
    if (dm.CurrentId.isEmpty() || dm.Header(dm.CurrentId).refNo.trimmed().isEmpty())
        return NoReferenceText;
    db::Table &lines = dm.tblSLedger();
    if (!lines.active() || lines.isEmpty() || lines["S_PLUCODE"].asTrimmed().isEmpty())
        return NoItemText;
    if (dm.tblMLedger().inEditMode())
        return LedgerUnsavedText;
    if (lines.inEditMode())
        return LineUnsavedText;
    return QString();
}

} // namespace documents
