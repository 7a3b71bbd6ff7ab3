#pragma once
// Line routines shared by every document kind: the changed-by-another-user
// check, the header date written into the lines, and the re-pricing of the
// open document's lines after its party changed.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace documents {

// "Document Changed !\r\nDocument has been changed by other user, refresh will be execute now."
extern const QString DocumentChangedText;

// True when the header of that key still has that status.
bool CheckLedgerStatus(const QString &id, const QString &status, db::Database stk,
                       const QString &headerTable = QStringLiteral("STK_MLEDGER"));
// Writes the date into every line of the document; a database error reaches
// the caller.
void UpdateLinesDate(const QString &id, const QDate &date, db::Database stk,
                     const QString &lineTable = QStringLiteral("STK_SLEDGER"));
// Re-prices every line of the open document of the letter through its kind's
// rule, then computes the header totals once. Each line is written only while
// the document still has the status its window shows; once another user
// changed it the loop stops with the changed-by-another-user text. An error
// stops the loop and is shown; lines already done keep their new values.
// Returns the lines done, -1 after an error or a refusal.
int RefreshLinePrices(const QString &letter);

} // namespace documents
