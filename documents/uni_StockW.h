#pragma once
#include <functional>
// Line routines shared by every document kind: the changed-by-another-user
// check, the header date written into the lines, and the re-pricing of the
// open document's lines after its party changed.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

class TdmStkMain;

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
// Locks every line of the document inside the caller's open transaction on
// the document's stock connection, so that a tool computing from the lines
// reads them as they are and no other write changes them before its commit.
// False when another user held them past the lock wait.
bool LockLines(TdmStkMain &dm, const QString &id);
// Re-prices every line of the open document of the letter through its kind's
// rule, then computes the header totals, all in one transaction that first
// finds the document still with the status its window shows (else the
// changed-by-another-user text) and locks its lines. An error is shown and
// leaves every line as it was. Returns the lines done, -1 after an error or
// a refusal. `alsoWithin` (a kind's figures that follow from the new prices,
// such as the lines' taxes) runs in the same transaction after the lines and
// before the totals: one user action, one transaction.
int RefreshLinePrices(const QString &letter, const std::function<void()> &alsoWithin = {});

} // namespace documents
