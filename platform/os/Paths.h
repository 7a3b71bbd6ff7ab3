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

// A stored text (a user code, a store code) made into one file or folder name
// that stays inside the folder it is joined to: separators, "%", characters
// no file system takes, control characters and a leading "." become "%XX"
// (so ".." or "../x" never climb out, and two texts never share a name); an
// empty text becomes "%". Other texts are kept as they are.
QString safeName(const QString &text);

} // namespace os
