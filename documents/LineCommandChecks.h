#pragma once
// Checks and texts the line commands of the document windows share.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TdmStkMain;
class TfrmStkMain;
class TLookupComboDg;
class TLookupDialog;
namespace db {
class Table;
}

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

// Whether neither the header nor a line of the document is being edited;
// else "Please Save The Document First" or "Please Save The Item First" shown.
bool EditsSaved(TdmStkMain &dm);

// Whether the line memo may open on the window's current line, in this
// order: the header has a reference number, the line an item, neither the
// header nor the line is being edited (each refusal shown); no folder
// selected stops silently; a folder other than Hold is named in its refusal.
bool LineMemoMayOpen(TfrmStkMain &form);

// The line memo command: the checks of LineMemoMayOpen, then the editor on
// the line's S_MEMO; write(memo) after OK.
void EditLineMemo(TfrmStkMain &form, const std::function<bool(QString &memo)> &editor,
                  const std::function<void(const QString &memo)> &write);

// The item list of a line bar opened over items (opened first when
// closed); the chosen item's code and colour-size cell go to chosen, an
// error shown as a message.
void PickListItem(TLookupDialog &list, db::Table &items, QWidget *parent,
                  const std::function<void(const QString &plucode, int csRow, int csCol)> &chosen);

// A command added to a window's menu under its object name, with its
// shortcut when one is given.
QAction *AddNamedAction(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut);

// The window's line command `name` (a QAction below form) made visible and
// connected to handler for receiver's lifetime; null when the window has no
// such command.
QAction *ShowLineCommand(QWidget &form, const char *name, QObject *receiver, const std::function<void()> &handler);

// A look-up box of a window: "Lookup" over table, keyed by field, with the
// list's columns, of a fixed width.
TLookupComboDg *MakeLookupBox(QWidget *parent, const QString &name, db::Table &table, const QString &field,
                              const QStringList &columns, int width);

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
