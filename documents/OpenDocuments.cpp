/*
 * Keeps a list of raw document pointers per letter, with the current document at the back.
 * Registering and activating move a document to the back and the lookups read it from there, so no
 * separate field marks the current one. The registry owns nothing: a document must be unregistered
 * before it is destroyed.
 */
#include "OpenDocuments.h"

#include "shell/StateSnapshots.h"

#include <QHash>
#include <algorithm>

namespace documents {

namespace {
// per letter, in the order of use: the current one last
QHash<QString, std::vector<TdmStkMain *>> &open()
{
    static QHash<QString, std::vector<TdmStkMain *>> registry;
    return registry;
}
const bool openSnapshot = AddRegistrySnapshot(&open);
} // namespace

void RegisterOpenDocument(const QString &letter, TdmStkMain *document)
{
    if (!document)
        return;
    std::vector<TdmStkMain *> &documents = open()[letter];
    documents.erase(std::remove(documents.begin(), documents.end(), document), documents.end());
    documents.push_back(document);
}

void UnregisterOpenDocument(const QString &letter, TdmStkMain *document)
{
    const auto it = open().find(letter);
    if (it == open().end())
        return;
    it->erase(std::remove(it->begin(), it->end(), document), it->end());
    // Dropping the emptied list keeps a letter without documents out of the registry.
    if (it->empty())
        open().erase(it);
}

void ActivateOpenDocument(const QString &letter, TdmStkMain *document)
{
    const auto it = open().find(letter);
    if (it == open().end())
        return;
    const auto found = std::find(it->begin(), it->end(), document);
    if (found == it->end())
        return;
    // Activating B in A, B, C gives A, C, B, so the others keep their order of use.
    std::rotate(found, found + 1, it->end());
}

TdmStkMain *OpenDocumentOf(const QString &letter)
{
    const auto it = open().constFind(letter);
    return it == open().constEnd() || it->empty() ? nullptr : it->back();
}

std::vector<TdmStkMain *> OpenDocumentsOf(const QString &letter)
{
    return open().value(letter);
}

} // namespace documents
