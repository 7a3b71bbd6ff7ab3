#pragma once
// Connects the purchase order window to the order dialogs and the workbook
// and outgoing-file commands, which live in their own files.
class TfrmPurchase;

namespace purchasing {

// Registers the generator, adjustment, date change and stock history
// dialogs under the names the window's line tools look up.
void RegisterPurchaseToolDialogs();

// The line bar's two "Excel In" buttons (the four-column one beneath the
// other, reached by the keyboard only), the hidden "PURCHASE.INFO" and the
// hidden "Out-going PO".
void InstallPurchaseFileCommands(TfrmPurchase &form);

} // namespace purchasing
