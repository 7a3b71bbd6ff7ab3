#include "OpenDocuments.h"

#include <QHash>

namespace documents {

namespace {
QHash<QString, TdmStkMain *> &open()
{
    static QHash<QString, TdmStkMain *> registry;
    return registry;
}
} // namespace

void RegisterOpenDocument(const QString &letter, TdmStkMain *document)
{
    open().insert(letter, document);
}

void UnregisterOpenDocument(const QString &letter, TdmStkMain *document)
{
    const auto it = open().find(letter);
    if (it != open().end() && it.value() == document)
        open().erase(it);
}

TdmStkMain *OpenDocumentOf(const QString &letter)
{
    return open().value(letter, nullptr);
}

} // namespace documents
