/*
 * Turns a text into printable characters and back with a 16-bit key. Encoding takes the UTF-8
 * bytes through XorEncrypt and then EncodeBlocks; decoding undoes the two steps in reverse order.
 * Both directions share the key step and the alphabet, so changing either makes texts already
 * stored unreadable.
 */
#include "uni_Cipher.h"

#include <array>

namespace {

// Constants of the stream step.
constexpr quint32 Multiplier = 31321;
constexpr quint32 Addend = 13849;

// Character k stands for the 6-bit value k.
constexpr char Alphabet[] = "Kx7Qm2ZpR9fLc4TnW0bHs8VjE5gYd1MuA6kPr3XtN-iCwO_eJqB+FhUzGvDaSlIy";
static_assert(sizeof(Alphabet) == 65, "the alphabet holds 64 characters");

// Byte value to 6-bit value; characters outside the alphabet count as 0.
const std::array<quint8, 256> &decodeTable()
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int k = 0; k < 64; ++k)
            t[quint8(Alphabet[k])] = quint8(k);
        return t;
    }();
    return table;
}

quint16 nextKey(quint16 key, quint8 encodedByte)
{
    // The cast keeps the low 16 bits. With key 0 and encoded byte 65, 65 * 31321 + 13849 =
    // 2049714, which leaves 18098.
    return quint16((quint32(key) + encodedByte) * Multiplier + Addend);
}

} // namespace

QByteArray XorEncrypt(const QByteArray &bytes, quint16 key)
{
    QByteArray out(bytes.size(), '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 encoded = quint8(bytes[i]) ^ quint8(key >> 8);
        out[i] = char(encoded);
        key = nextKey(key, encoded);
    }
    return out;
}

QByteArray XorDecrypt(const QByteArray &bytes, quint16 key)
{
    QByteArray out(bytes.size(), '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 encoded = quint8(bytes[i]);
        out[i] = char(encoded ^ quint8(key >> 8));
        // Fed with the encoded byte, as in XorEncrypt, so both sides run through the same keys.
        key = nextKey(key, encoded);
    }
    return out;
}

QString EncodeTriple(const QByteArray &bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes.size() && i < 3; ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    // n bytes need n + 1 characters: the single byte 65 is 1 + 1 * 64 and gives two characters,
    // each for the value 1.
    const int count = int(std::min<qsizetype>(bytes.size(), 3)) + 1;
    QString out;
    for (int i = 0; i < count; ++i) {
        out += QLatin1Char(Alphabet[value & 63]);
        value >>= 6;
    }
    return out;
}

QByteArray DecodeQuad(const QString &text)
{
    const auto &table = decodeTable();
    const int count = int(std::min<qsizetype>(text.size(), 4));
    quint32 value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        value += quint32(c < 256 ? table[c] : 0) << (6 * i);
    }
    QByteArray out;
    // Bits above the last whole byte are dropped; with one character or none the loop does not
    // run.
    for (int i = 0; i < count - 1; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

QString EncodeBlocks(const QByteArray &bytes)
{
    QString out;
    // No padding is added, so the length of the last group tells the decoder its byte count: 7
    // bytes give 4 + 4 + 2 characters.
    for (int i = 0; i < bytes.size(); i += 3)
        out += EncodeTriple(bytes.mid(i, 3));
    return out;
}

QByteArray DecodeBlocks(const QString &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); i += 4)
        out += DecodeQuad(text.mid(i, 4));
    return out;
}

QString EncodePassword(const QString &text, quint16 key)
{
    return EncodeBlocks(XorEncrypt(text.toUtf8(), key));
}

QString DecodePassword(const QString &text, quint16 key)
{
    return QString::fromUtf8(XorDecrypt(DecodeBlocks(text), key));
}
