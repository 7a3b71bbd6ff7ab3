#pragma once
// The Stock Receive window's bulk commands: "Excel In", "CONTAINER IN",
// "Import Details From..." (a handheld file) and its "Details+Curr.Total",
// "Retrieve Purchase Invoice" and the invoice list's "PO Invoices List".
// Each is a window command ("ExcelIn", "ContainerIn", "ImportDetails",
// "DetailsCurrTotal", "RetrievePurchaseInvoice", "POInvoicesList"); the
// window's menu entries for them are installed on every receiving window.
#include "documents/ExcelDoc.h"

#include <QString>
#include <functional>

class TdlgExcelContainerDESC;
class TfrmReceiving;

namespace receiving {

void ExcelInClick(TfrmReceiving &form);
void ContainerInClick(TfrmReceiving &form);
// After the workbook reader: the container check, then (PROCEED) the
// import, and once its lines are in, the transit command ("SendTransit")
// as a command of its own. showCheck shows the check (modally unless given).
void ContainerInRows(TfrmReceiving &form, const std::vector<documents::ImportRow> &rows,
                     const std::function<int(TdlgExcelContainerDESC &)> &showCheck = {});
void ImportDetailsFromClick(TfrmReceiving &form);
void DetailsCurrTotalClick(TfrmReceiving &form);
void RetrievePurchaseInvoiceClick(TfrmReceiving &form);
void POInvoicesListClick(TfrmReceiving &form);
// The all-code entry screen's hand-over file into the note with the
// "Progress" window; deleted once its lines are in. True when they are.
bool ImportHandOverFile(TfrmReceiving &form, const QString &path);

// The pause between a container import and its transit.
extern int ContainerTransitPauseMs;   // 100

// The menu entries of the commands on one window.
void InstallReceivingImports(TfrmReceiving &form);
// Registers the commands, and the menu entries on every receiving window
// the main window opens.
void RegisterReceivingImports();

} // namespace receiving
