/*
 * Decodes the bytes of a one-byte code page into text and looks for control characters in a line.
 * Bytes 0x80-0x9F go through a table, and every other byte becomes the character of the same
 * number.
 */
#include "CodePage.h"

namespace files {

namespace {
// 0x80-0x9F of the code page; 0 where it defines no character
constexpr char16_t High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

std::optional<QString> decodeWindows1252(QByteArrayView bytes, qsizetype *badOffset)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b <= 0x9F) {
            // Byte 0x80 takes High[0], U+20AC; 0x81 takes High[1], which is 0, so decoding stops
            // there.
            const char16_t c = High[b - 0x80];
            if (c == 0) {
                if (badOffset)
                    *badOffset = i;
                return std::nullopt;
            }
            out[i] = QChar(c);
        } else {
            out[i] = QChar(b);
        }
    }
    return text;
}

qsizetype controlCharacterAt(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        // Line feed and carriage return count as control characters too, so pass a line without
        // its ending.
        if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F))
            return i;
    }
    return -1;
}

} // namespace files
