#pragma once
// The open documents of each kind, keyed by its letter: a document window
// registers its data module when it opens and removes it when it closes, so
// that the shared line routines and dialogs reach "the open adjustment"
// without knowing the adjustment's classes. A kind may have several windows
// open at once; each keeps its own entry, and the one the user worked in
// last is the kind's current one.
#include <QString>
#include <vector>

class TdmStkMain;

namespace documents {

// Adds the document (once) as the kind's current one.
void RegisterOpenDocument(const QString &letter, TdmStkMain *document);
// Removes this document's entry; the kind's other open documents stay.
void UnregisterOpenDocument(const QString &letter, TdmStkMain *document);
// Makes an open document the kind's current one (its window was activated);
// a document not registered is left alone.
void ActivateOpenDocument(const QString &letter, TdmStkMain *document);
// The kind's current open document; nullptr while none is open.
TdmStkMain *OpenDocumentOf(const QString &letter);
// Every open document of the kind, the current one last.
std::vector<TdmStkMain *> OpenDocumentsOf(const QString &letter);

} // namespace documents
