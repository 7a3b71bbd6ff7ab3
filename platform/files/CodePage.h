#pragma once
// Text in the Windows code page of western Europe (1252), what spreadsheet
// programs save as comma-separated text where a file is not UTF-8. It agrees
// with Latin-1 on every printable character but gives 0x80-0x9F their
// printable characters (the euro sign, quotation marks, the Z and OE with
// carons and ligatures) instead of invisible control characters.
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace files {

// The text of the bytes; empty when a byte is one the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), *badOffset then its place.
std::optional<QString> decodeWindows1252(QByteArrayView bytes, qsizetype *badOffset = nullptr);

// Where a line holds a control character (a NUL, a bell, an escape, 0x7F or
// one of U+0080-U+009F) that no text of a file a user made holds; a tab is
// text. -1 when it holds none.
qsizetype controlCharacterAt(QStringView line);

} // namespace files
