#pragma once
// What the commands on the current line of a document window (the line
// memo, "GST Total") ask first, in the same order in every kind's window.
#include <QString>

class TdmStkMain;

namespace documents {

extern const QString LedgerUnsavedText;   // "Ledger Not Save Yet !"
extern const QString LineUnsavedText;     // "Access Denied !\n\rStock record not save yet."

// The first refusal of a command on the current line: the document has no
// reference number, the line no item, the header or the line is still
// being edited. Empty when the command may go on.
QString CurrentLineRefusal(TdmStkMain &dm);

} // namespace documents
