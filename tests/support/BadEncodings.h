#pragma once
// One table of file texts no text reader of the program takes, fed to every
// reader: each is refused with the reader's own words (a UTF-16 file named
// as such, whatever its byte order; bad bytes and control characters by
// their line), never read as other characters or cut short.
#include <QByteArray>
#include <QString>
#include <vector>

namespace badencodings {

struct Case {
    const char *what;
    QByteArray bytes;
    QString refusal;   // a part of the message every reader shows
};

inline QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}
inline QByteArray utf16be(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
}

// The words naming a UTF-16 file.
inline const QString Utf16 = QStringLiteral("is saved as UTF-16 (Unicode) text, which cannot be read.");

inline std::vector<Case> Cases()
{
    const QString text = QStringLiteral("A1,2\r\nB2,1\r\n");
    return {
        {"UTF-16 low byte first with its mark", "\xff\xfe" + utf16le(text), Utf16},
        {"UTF-16 low byte first without a mark", utf16le(text), Utf16},
        {"UTF-16 high byte first with its mark", "\xfe\xff" + utf16be(text), Utf16},
        {"UTF-16 high byte first without a mark", utf16be(text), Utf16},
        {"a byte that is no UTF-8 on line 2", "A1,2\r\nB\xe9,1\r\n", QStringLiteral("line 2: the text is not valid UTF-8.")},
        {"a NUL on line 3", QByteArray("A1,2\nB2,1\nC3", 12) + QByteArray(1, '\0') + ",1\n",
         QStringLiteral("line 3: the text holds the control character 0x00")},
    };
}

} // namespace badencodings
