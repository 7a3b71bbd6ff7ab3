#pragma once
// The posted purchase orders of a store that carry a supplier invoice and
// are not yet (wholly) received: which of them are listed, the quantities
// selected on their lines, the container description of the selected
// lines, and the selected lines written into the open receiving note.
// Selections and container descriptions live in the orders' own lines, so
// every user sees them until OK or Cancel of the orders' user clears them.
#include "ReceivingImports.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace receiving {

extern const QString OrderNotFoundText;      // "Purchase Order Not Found.\n\r -> "
extern const QString DueAllDoneText;         // "Quantity All-Due done."
extern const QString ContainerDoneText;      // "Update ContainerDESC done."
extern const QString PostedOrderLineText;    // "Delete Denied !\r\nPosted purchase order line."
extern const QString WriteToReceivingText;   // "Are you sure write to Receiving?"

// The retrieval states offered, in the box's order; the last is "Un-Retrieve + Partial".
const QStringList &RetrievalStates();
// S_SETTLE shown as its state's word ("Y" "Completed", ...).
QString RetrievalStateText(const QString &settle);

struct UnretrievedFilter {
    QString store;
    QString prefix;             // the order's invoice prefix (S_CUSTOMER); blank: any
    bool invoiceOnly = true;    // "Purchase Invoice" ticked: only orders with an invoice number
    int state = 4;              // index into RetrievalStates()
    QDate from, to;             // the from-date itself is not listed
};
// The orders' filter expression (the dataset turns it into a WHERE clause
// with bound values).
QString UnretrievedFilterText(const UnretrievedFilter &filter);

// The typed purchase number as the orders keep it: trimmed, ten characters
// padded with "0" on the left.
QString PaddedOrderNumber(const QString &typed);

// "Due All": every line of the orders still due gets its due quantity
// selected. An order whose statement fails is reported and the next follows.
void SelectAllDue(db::Database stk, const QStringList &orderIds);
// The container description of the orders' selected lines.
void SetContainerDescription(db::Database stk, const QStringList &orderIds, const QString &text);
// Cancel: the orders' selections are cleared.
void ClearSelections(db::Database stk, const QStringList &orderIds);

// OK: the lines selected on these orders (by S_ID, then line), each for an
// item the master still has, become lines of the note after its last one,
// with the header's invoice list and totals, in one transaction. With the
// inactive-item switch an inactive item is reported and left out. Returns
// the lines written; -1 when an error stopped it (nothing written, shown).
int WriteSelectedLines(TdmReceiving &dm, const QString &id, const QStringList &orderIds);
// OK1: the same for every order whose header has S_TOARSYS "T".
int WriteMarkedOrdersLines(TdmReceiving &dm, const QString &id);

} // namespace receiving
