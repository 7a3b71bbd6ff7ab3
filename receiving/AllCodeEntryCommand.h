#pragma once
// The Stock Receive window's "Item Entry Screen - All Code" (Shift+F10):
// the all-code entry screen for a saved, held note with a reference number
// and a supplier, and after its OK the rows it handed over imported into
// the note. The hand-over file is read only after OK (a Cancel takes
// nothing, not even what an earlier OK left) and deleted once its lines
// are in; an import that stops keeps it and writes nothing.
#include <QString>
#include <functional>

class TdlgEnterPluDetails;
class TfrmReceiving;

namespace receiving {

// show runs the screen (modally unless given) and returns its result.
void ItemEntryScreenAllCode1Click(TfrmReceiving &form,
                                  const std::function<int(TdlgEnterPluDetails &)> &show = {});

// The menu entry on one window.
void InstallAllCodeEntry(TfrmReceiving &form);
// Registers the window command "ItemEntryScreenAllCode"; the menu entry
// comes with the import entries of every receiving window.
void RegisterAllCodeEntry();

} // namespace receiving
