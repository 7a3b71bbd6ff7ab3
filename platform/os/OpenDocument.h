#pragma once
// Opens a document with the program the desktop associates with its kind
// (the PDF reader for a PDF), without waiting for it.
#include <QString>
#include <functional>

namespace os {

// False when the file is missing or no program could be started.
bool openDocument(const QString &path);

// Tests put a recorder in place of the desktop (an empty function goes back).
void setDocumentOpener(std::function<bool(const QString &)> opener);

} // namespace os
