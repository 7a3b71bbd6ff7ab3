/*
 * Turns a password into a self-describing text and checks a password against such a text. The
 * check reads the iteration count and salt back from the text, derives the key anew with the same
 * function and compares the two keys, so texts made with different counts remain valid side by
 * side.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // One block of PBKDF2 (RFC 8018) is the whole 32-byte key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The number of the block, 1, as four bytes with the highest first.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray key = u;
    // Starts at 1 because the first round is done above; a count of 1 returns that result
    // unchanged.
    for (int i = 1; i < iterations; ++i) {
        // Clears the message but keeps the password as the key.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < key.size(); ++j)
            key[j] = char(key[j] ^ u[j]);
    }
    return key;
}
} // namespace

QString HashPassword(const QString &password, const QByteArray &saltIn, int iterations)
{
    QByteArray salt = saltIn;
    // A fresh random salt gives the same password a different text each time.
    if (salt.isEmpty()) {
        salt.resize(16);
        for (char &c : salt)
            c = char(QRandomGenerator::system()->bounded(256));
    }
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QString("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool CheckPasswordHash(const QString &password, const QString &stored)
{
    const QStringList parts = stored.trimmed().split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper limit keeps a damaged count from holding up the check for very long.
    if (!ok || iterations <= 0 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    // Compare in constant time.
    if (key.size() != expected.size())
        return false;
    // Gathers the differences of all bytes, with no early exit at the first one.
    unsigned char diff = 0;
    for (int i = 0; i < key.size(); ++i)
        diff |= (unsigned char)(key[i] ^ expected[i]);
    return diff == 0;
}
