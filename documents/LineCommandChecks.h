#pragma once
// Checks and texts the line commands of the document windows share.
#include "platform/db/Connection.h"

#include <QString>
#include <functional>

class TdmStkMain;
class TfrmStkMain;

namespace documents {

class HandheldFiles;

extern const QString LedgerNotSavedText;     // "Ledger Not Save Yet !"
extern const QString LineNotSavedText;       // "Access Denied !\n\rStock record not save yet."
extern const QString ClearAllQuestionText;   // "Are you sure want to Clear All ?"
// "Invalid Hold Status !(" + caption + ")"
QString InvalidHoldStatusText(const QString &caption);

// The caption of the window's selected folder; empty when none is selected.
QString SelectedFolderCaption(const TfrmStkMain &form);

// The first refusal of a command on the current line: the document has no
// reference number, the line no item, the header or the line is still
// being edited. Empty when the command may go on.
QString CurrentLineRefusal(TdmStkMain &dm);

// Whether the line memo may open on the window's current line, in this
// order: the header has a reference number, the line an item, neither the
// header nor the line is being edited (each refusal shown); no folder
// selected stops silently; a folder other than Hold is named in its refusal.
bool LineMemoMayOpen(TfrmStkMain &form);

// The last checks of a handheld-file import, after the document's own: the
// handheld target of PdaPalm.ini is "POS" (else "<target> Data Not Found !")
// and the handheld dialogs are registered (else "Not available yet"). The
// registered dialogs, or nullptr after the refusal was shown.
HandheldFiles *HandheldFilesForImport();

// The item chosen in a document window's item list (code and colour-size
// cell) for the open document id: a colour-size parent chosen without a
// cell opens the matrix, which writes the lines of the chosen cells itself
// (openMatrix true when it wrote; then written(0)); any other item is added
// by addItem (its line number, 0 for none; written(line) when one was
// added). The line added, else 0.
int AddChosenItem(db::Database app, const QString &id, const QString &plucode, int csRow, int csCol,
                  const std::function<bool(const QString &id, const QString &parentCode)> &openMatrix,
                  const std::function<int()> &addItem, const std::function<void(int line)> &written);

} // namespace documents
