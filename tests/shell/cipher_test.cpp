/*
 * Checks the encoding of passwords as text, both as a whole and layer by layer. EncodePassword and
 * DecodePassword must undo each other for the same key. The byte encryption with its running key
 * and the grouping of bytes into printable characters are also tested on their own.
 */
#include "shell/uni_Cipher.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(Cipher, RoundTripForEveryLengthWithTheEncodedLengths)
{
    const QString sample = "PASSWORD1234567890abcdefghij";
    const int expectedLength[] = {0, 2, 3, 4, 6, 7, 8, 10};
    for (int n = 0; n <= sample.size(); ++n) {
        const QString plain = sample.left(n);
        const QString encoded = EncodePassword(plain, PasswordKey);
        if (n < 8) {
            EXPECT_EQ(encoded.size(), expectedLength[n]) << n;
        }
        // Each full group of three bytes gives four characters, and a rest of one or two bytes
        // gives one character more than its bytes. For all 28 letters that is 9 * 4 + 2 = 38.
        EXPECT_EQ(encoded.size(), n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0)) << n;
        EXPECT_EQ(DecodePassword(encoded, PasswordKey), plain) << n;
    }
    EXPECT_EQ(EncodePassword("", PasswordKey), "");
    EXPECT_EQ(DecodePassword("", PasswordKey), "");
}

TEST(Cipher, EncodedTextIsPrintableAndSafeInSqlAndIni)
{
    QString all;
    for (int c = 1; c < 256; ++c)
        all += QChar(c);
    // The euro sign does not fit in one byte, so it comes back only if the text is turned into
    // several bytes per character where needed.
    const QString encoded = EncodePassword(all + QString::fromUtf8("é€"), 1);
    static const QRegularExpression safe("^[A-Za-z0-9_+-]*$");
    EXPECT_TRUE(safe.match(encoded).hasMatch()) << encoded.toStdString();
    EXPECT_EQ(DecodePassword(encoded, 1), all + QString::fromUtf8("é€"));
}

TEST(Cipher, KeyMattersAndTheRunningKeyChains)
{
    const QString a = EncodePassword("SECRET", PasswordKey);
    EXPECT_NE(a, "SECRET");
    EXPECT_NE(EncodePassword("SECRET", PasswordKey + 1), a);
    // The same letter twice does not give the same bytes twice.
    const QByteArray x = XorEncrypt("AAAA", PasswordKey);
    EXPECT_FALSE(x[0] == x[1] && x[1] == x[2] && x[2] == x[3]);

    // Another key: same count of bytes, other bytes, no error.
    const QByteArray plain = "SECRET";
    // Nothing in the result tells the caller that the key was wrong.
    const QByteArray wrong = XorDecrypt(XorEncrypt(plain, PasswordKey), PasswordKey ^ 0x1234);
    EXPECT_EQ(wrong.size(), plain.size());
    EXPECT_NE(wrong, plain);
    EXPECT_NO_THROW(DecodePassword(a, 999));
}

TEST(Cipher, BlocksAndGroups)
{
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // text at once.
    const QByteArray bytes("\x00\x01\xFF\x80\x7F", 5);
    EXPECT_EQ(EncodeBlocks(bytes).size(), 7);
    EXPECT_EQ(DecodeBlocks(EncodeBlocks(bytes)), bytes);
    EXPECT_EQ(EncodeTriple(QByteArray(1, '\x41')).size(), 2);
    EXPECT_EQ(EncodeTriple(QByteArray(2, '\x41')).size(), 3);
    EXPECT_EQ(EncodeTriple(QByteArray(3, '\x41')).size(), 4);
    EXPECT_EQ(DecodeQuad(EncodeTriple("AB")), QByteArray("AB"));
    // Little-endian, lowest 6-bit digit first: 1 and 64 give the same two
    // characters in opposite order.
    const QString one = EncodeTriple(QByteArray(1, '\x01'));
    const QString sixtyFour = EncodeTriple(QByteArray(1, '\x40'));
    EXPECT_NE(one, sixtyFour);
    // As base 64 digits, lowest first, 1 is (1, 0) and 64 is (0, 1).
    EXPECT_EQ(sixtyFour, QString(one[1]) + one[0]);
    // One character carries six bits, too few for a byte, so it decodes to nothing.
    EXPECT_EQ(DecodeQuad("K"), QByteArray());
    EXPECT_EQ(DecodeBlocks(EncodeBlocks("ABC") + "K"), QByteArray("ABC"));   // a lone last character
}

} // namespace
