#pragma once
// Paths as the settings files write them (Windows style, "\" and any case)
// turned into paths of this system, in one place.
#include <QString>

namespace os {

// "\" becomes "/"; nothing else changes.
QString nativePath(const QString &path);

// The existing file or folder whose path matches this one with each component
// compared case-insensitively ("Setup.Ini" finds "Setup.ini"). An exact match
// wins over a case-insensitive one. When nothing matches, nativePath(path).
QString findFile(const QString &path);

// Whether findFile(path) names an existing file (a folder does not count).
bool fileExists(const QString &path);

// folder + "/" + name, without doubling a separator; an empty folder gives name.
QString joinPath(const QString &folder, const QString &name);

} // namespace os
