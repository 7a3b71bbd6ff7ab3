#pragma once
// Plain zip archives on libzip, in the form that older unzip programs read:
// deflate, names relative to a base folder, no encryption, no 64-bit
// extensions and names in the OEM code page (437) without the UTF-8 flag.
// Extraction never writes outside its target folder.
#include "platform/files/Workbook.h"   // FileError

#include <QString>
#include <QStringList>
#include <functional>

namespace files {

// Writes archivePath holding the files of baseFolder named in relativeNames
// (each stored under its relative name with "/" separators), deflated at
// the fastest level. The archive is built beside its final name and takes
// it only when complete, replacing an older one. FileError naming the
// archive or the file that could not be added.
void WriteZip(const QString &archivePath, const QString &baseFolder, const QStringList &relativeNames);

// The entry names of an archive, as stored (OEM code page or UTF-8 decoded).
// FileError when the file is no readable archive.
QStringList ZipEntryNames(const QString &archivePath);

struct ZipExtraction {
    QStringList written;   // relative names written into the folder
    QStringList refused;   // entry names not written: not accepted, unsafe, folders, or too large
    QStringList tooLarge;  // those of them refused for their size
};

// The largest entry unpacked unless the caller says otherwise: a small
// archive can hold an entry of gigabytes.
constexpr qint64 MaxZipEntryBytes = 256LL * 1024 * 1024;

// Writes the accepted entries of an archive into folder, replacing files of
// the same name. An entry whose name is absolute (a leading "/" or "\", a
// drive letter), holds a ".." part, or would land outside folder is refused
// and never written, as is one that accept() turns down. Each file is
// written whole or not at all (its checksum is tested on reading).
// An entry of more than maxEntryBytes is refused (in refused and tooLarge)
// before a byte of it is written, by the size it declares and again by the
// bytes it gives; nothing of it stays in the folder.
// FileError when the archive cannot be read or a file cannot be written;
// files written before stay.
ZipExtraction ExtractZip(const QString &archivePath, const QString &folder,
                         const std::function<bool(const QString &name)> &accept = {},
                         qint64 maxEntryBytes = MaxZipEntryBytes);

// The name in the OEM code page 437; characters it lacks become "_".
QByteArray ToCodePage437(const QString &text);

} // namespace files
