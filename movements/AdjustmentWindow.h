#pragma once
// The adjustment's window parts that work on the document window base: the
// columns of each sub-document, the sub-document lock, "Excel In" and
// "<Apply>" (one reason for all lines). The adjustment window calls them
// from its handlers; they ask the data layer and show its messages.
#include <QString>

class QLabel;
class QWidget;
class TfrmStkMain;

namespace movements {

// The line columns of the sub-document: by average cost the quantity, unit,
// value, balance and new balance columns are hidden and average cost and
// "Adjust To" shown; by quantity the reverse, the balance and new balance
// only with PREVIEW_BALANCE_ADJUSTMENT "T". The label reads "# Item" or
// "# Item/Qty" and the header quantity box follows.
void ApplySubDocumentView(TfrmStkMain &form, const QString &subDocument, bool previewBalance, QLabel *itemLabel,
                          QWidget *headerQtyBox);
// The sub-document combo is open exactly while the document has no lines.
void UpdateSubDocumentLock(TfrmStkMain &form, QWidget *subDocumentCombo);
// "Excel In": the workbook reader, then its rows as lines of the held
// document behind the window's progress bar. warehouseCost: the store's
// "WH.COST" flag.
void ExcelInClick(TfrmStkMain &form, bool warehouseCost);
// "<Apply>": the reason to every line of the held document, when nothing is
// being edited; the lines are read again.
void ApplyReasonToAllClick(TfrmStkMain &form, const QString &reason);

} // namespace movements
