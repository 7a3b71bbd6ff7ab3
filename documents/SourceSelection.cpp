#include "SourceSelection.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ui/Dialogs.h"

#include <QStringList>
#include <cmath>

namespace documents {

const QString SelectionChangedText =
    QStringLiteral("Selection Changed !\r\nAnother user changed this line since it was shown. "
                   "Nothing was written; the line is shown again as it stands.");

namespace {

// Numbers as numbers (the shown value may have been typed as text), texts
// without their trailing blanks, null as blank.
bool sameValue(const QVariant &stored, const QVariant &shown)
{
    const QMetaType::Type type = QMetaType::Type(stored.metaType().id());
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
        bool ok = false;
        const double typed = shown.toDouble(&ok);
        return ok && std::abs(stored.toDouble() - typed) < 1e-9;
    }
    return stored.toString().trimmed() == shown.toString().trimmed();
}

} // namespace

bool LineStillHolds(db::Database stk, const QString &sourceId, int seqNo,
                    const std::vector<std::pair<QString, QVariant>> &shown)
{
    if (shown.empty())
        return true;
    QStringList columns;
    for (const auto &[column, value] : shown)
        columns << column;
    std::vector<db::Row> now;
    try {
        now = db::rows(stk,
                       "SELECT " + columns.join(", ") + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ? WITH LOCK",
                       {sourceId, seqNo});
    } catch (const db::DbError &e) {
        // another user's write of the line ended while this one waited
        if (db::isUpdateConflict(e) || db::isDeadlock(e))
            return false;
        throw;
    }
    if (now.empty())
        return false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (!sameValue(now.front().value(int(i)), shown[i].second))
            return false;
    return true;
}

SelectionWrite WriteSelection(db::Database stk, const QString &sourceId, int seqNo, double shown, double selected,
                              bool notAboveDue)
{
    SelectionWrite outcome = SelectionWrite::Changed;
    {
        db::Transaction tx(stk);
        if (LineStillHolds(stk, sourceId, seqNo, {{QStringLiteral("S_SELQTY"), shown}})) {
            // the due quantity as it stands now, the line held: a receipt
            // posted since has lowered it
            const double due =
                db::scalar(stk, "SELECT S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {sourceId, seqNo})
                    .toDouble();
            if (notAboveDue && selected > due) {
                outcome = SelectionWrite::AboveDue;
            } else {
                db::exec(stk, "UPDATE STK_SLEDGER SET S_SELQTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
                         {selected, sourceId, seqNo});
                tx.commit();
                outcome = SelectionWrite::Written;
            }
        }
    }
    // shown once the line is no longer held
    if (outcome == SelectionWrite::Changed)
        ui::showError(SelectionChangedText);
    return outcome;
}

} // namespace documents
