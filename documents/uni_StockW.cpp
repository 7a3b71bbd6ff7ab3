#include "uni_StockW.h"

#include "DocumentKind.h"
#include "OpenDocuments.h"
#include "dm_StkMain.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QThread>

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

int RefreshLinePrices(const QString &letter)
{
    TdmStkMain *dm = OpenDocumentOf(letter);
    if (!dm || !dm->hooks().repricesLines() || dm->CurrentId.isEmpty())
        return 0;
    const LedgerHeader header = dm->Header(dm->CurrentId);
    // each line is saved while the document still has the status the window
    // shows; once another user changed it, no further line changes
    const QString shown = dm->ShownStatus();
    const std::vector<LedgerLine> lines = dm->Lines(dm->CurrentId);
    int done = 0;
    dm->ShowProgress(0, int(lines.size()));
    const auto totals = [&] { dm->WriteLines(header.id, shown, [&] { dm->UpdateTotals(header.id); }, true); };
    try {
        for (const LedgerLine &line : lines) {
            dm->ShowProgress(done + 1, int(lines.size()));
            const auto values = dm->hooks().repriceLine(header, line, dm->app());
            if (!values.empty() &&
                !dm->WriteLines(header.id, shown, [&] { dm->WriteLineValues(header.id, line.seqNo, values); })) {
                totals();
                dm->HideProgress();
                return -1;
            }
            ++done;
        }
    } catch (const std::exception &e) {
        totals();
        dm->HideProgress();
        ui::showError(QString::fromUtf8(e.what()));
        return -1;
    }
    totals();
    QThread::msleep(100);
    dm->HideProgress();
    return done;
}

} // namespace documents
