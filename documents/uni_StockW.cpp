#include "uni_StockW.h"
#include "LayerWrites.h"

#include "DocumentKind.h"
#include "OpenDocuments.h"
#include "LedgerRules.h"
#include "dm_StkMain.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QThread>
#include <stdexcept>

namespace documents {

const QString DocumentChangedText =
    QStringLiteral("Document Changed !\r\nDocument has been changed by other user, refresh will be execute now.");

bool CheckLedgerStatus(const QString &id, const QString &status, db::Database stk, const QString &headerTable)
{
    return db::exists(stk, "SELECT S_STATUS FROM " + headerTable + " WHERE S_ID = ? AND S_STATUS = ?", {id, status});
}

void UpdateLinesDate(const QString &id, const QDate &date, db::Database stk, const QString &lineTable)
{
    db::exec(stk, "UPDATE " + lineTable + " SET S_DATE = ? WHERE S_ID = ?", {QDateTime(date, QTime()), id});
}

bool LockLines(TdmStkMain &dm, const QString &id)
{
    return RunPastWriteCollisions([&] {
        db::rows(dm.stk(), "SELECT S_SEQNO FROM " + dm.kind().lineTable + " WHERE S_ID = ? WITH LOCK", {id});
    });
}

int RefreshLinePrices(const QString &letter, const std::function<void()> &alsoWithin)
{
    TdmStkMain *dm = OpenDocumentOf(letter);
    if (!dm || !dm->hooks().repricesLines() || dm->CurrentId.isEmpty())
        return 0;
    const QString id = dm->CurrentId;
    // One transaction for the whole re-pricing, while the document still has
    // the status the window shows: its lines are read after they are locked,
    // so another user's change of a line lands wholly before the read or
    // after the commit, never between a line's read and its write; an error
    // or a refusal leaves every line as it was.
    int done = 0;
    bool written = false;
    try {
        written = dm->WriteLines(id, dm->ShownStatus(), [&] {
            if (!LockLines(*dm, id))
                throw std::runtime_error(DocumentChangedText.toStdString());
            const LedgerHeader header = dm->Header(id);
            const std::vector<LedgerLine> lines = dm->Lines(id);
            dm->ShowProgress(0, int(lines.size()));
            for (const LedgerLine &line : lines) {
                dm->ShowProgress(done + 1, int(lines.size()));
                const auto values = dm->hooks().repriceLine(header, line, dm->app());
                if (!values.empty())
                    LayerWrites::WriteLineValues(*dm, id, line.seqNo, values);
                ++done;
            }
            if (alsoWithin)
                alsoWithin();
            LayerWrites::UpdateTotals(*dm, id);
        });
    } catch (const std::exception &e) {
        dm->HideProgress();
        ui::showError(QString::fromUtf8(e.what()));
        return -1;
    }
    if (written)
        QThread::msleep(100);
    dm->HideProgress();
    return written ? done : -1;
}

} // namespace documents
