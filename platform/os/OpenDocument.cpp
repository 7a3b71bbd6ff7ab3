/*
 * Passes an existing file to the opener set by setDocumentOpener(), or to the desktop when that is
 * empty; a missing file reaches neither.
 */
#include "platform/os/OpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace os {

namespace {
std::function<bool(const QString &)> &opener()
{
    // Returned by reference, so the setter and openDocument() work on the same function object.
    static std::function<bool(const QString &)> o;
    return o;
}
} // namespace

bool openDocument(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void setDocumentOpener(std::function<bool(const QString &)> o)
{
    opener() = std::move(o);
}

} // namespace os
