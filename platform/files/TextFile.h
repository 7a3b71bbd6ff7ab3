#pragma once
// Plain text files that terminals and other programs hand us, and the numbers
// in them. A file's text is never trusted: bytes that are no text in the
// file's encoding, and control characters, are refused naming the line
// rather than turned into other characters or cut at a NUL.
#include "platform/files/Workbook.h"   // FileError
#include "platform/numbers/Numbers.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace files {

// A number as a file writes it (C locale: "12.5", "-3", "1e3"), read by the
// program's one number conversion: "nan", "inf", "-inf", hexadecimal and
// numbers beyond a double are no quantities (what fits is the reader's
// field's to say, and the caller hands it).
std::optional<double> fileNumber(QStringView text, const numbers::Allowed &allowed);

// The lines of a UTF-8 text file: a byte-order mark skipped, CR LF, LF or a
// lone CR ending a line (so a CR inside a line starts a line of its own
// rather than hiding the rest of it), a line end at the very end opening no
// further line. FileError naming the file and the line (counted from 1) for
// bytes that are not UTF-8 or a control character other than a tab (a NUL
// among them), and when the file cannot be read.
QStringList readTextFileLines(const QString &path);
// What a text file's reader may hold: no line longer than MaxTextLineBytes
// (a longer one is a damaged or hostile file, refused naming its line before
// it is held), and at most MaxTextFileRows lines and MaxTextFileHeldChars
// characters kept by readTextFileLines (a larger file is refused naming the
// row it reached). A reader keeping less than every line streams them with
// forEachTextFileLine and holds to its own row budget.
constexpr qint64 MaxTextLineBytes = 1024 * 1024;
constexpr qint64 MaxTextFileRows = 1000000;
constexpr qint64 MaxTextFileHeldChars = 24LL * 1024 * 1024;
// The same lines handed one at a time with their number (counted from 1),
// the file read a piece at a time: a reader that keeps less than every line
// holds no more than a line of the file.
void forEachTextFileLine(const QString &path, const std::function<void(const QString &line, int number)> &take);

// The whole text of a file for a memo a user reads and edits before it is
// converted (a scanner's lines, a comma file shown first): the lines as
// readTextFileLines reads them, by the same rules and refusals and within the
// same bounds, joined with "\n", a line end at the very end kept (so that the
// text loads exactly as it was saved).
QString readTextFile(const QString &path);

// A text saved as UTF-16 (a UTF-16 byte-order mark, or bytes that alternate
// with zero bytes) is no text these readers take: the refusal naming the
// file for such first bytes of it, empty for any other.
QString utf16Refusal(const QString &path, QByteArrayView head);

} // namespace files
