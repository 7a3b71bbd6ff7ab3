#pragma once
// The record rules of colour-size children (tblStock3) and of their supplier
// links (tblStockSupp3): unique barcode and ALU, the child's cost history,
// the delete right, the activity log and the child's update stamp. The
// children's price rows take the price-level rules.
#include <QString>

class TdmStock;

inline const QString ChildBarcodeFoundMessage = QStringLiteral("Barcode Found !\r\nCode already exist.");
inline const QString ChildAluFoundMessage = QStringLiteral("Alu Found !\r\nCode already exist.");
inline const QString ChildDeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");
inline const QString ChildSupplierLinkedMessage = QStringLiteral("Supplier Code Linked !");

// Captions of the colour-size windows while they exist (empty otherwise):
// the activity log names the window in use.
extern QString ColourSizeWindowCaption;
extern QString UpdateAllWindowCaption;

// Attaches the rules to the module's children datasets, after the handlers
// already there.
void InstallChildRules(TdmStock &dm);
