#pragma once
// The open document of each kind, keyed by its letter: a document window
// registers its data module when it opens and removes it when it closes, so
// that the shared line routines and dialogs reach "the open adjustment"
// without knowing the adjustment's classes.
#include <QString>

class TdmStkMain;

namespace documents {

void RegisterOpenDocument(const QString &letter, TdmStkMain *document);
// Removes the entry when it still names this document.
void UnregisterOpenDocument(const QString &letter, TdmStkMain *document);
// The open document of the letter; nullptr while none is open.
TdmStkMain *OpenDocumentOf(const QString &letter);

} // namespace documents
