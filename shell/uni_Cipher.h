#pragma once
// The program's reversible text cipher for passwords and other short texts
// that should not be readable where they are stored: a stream step with a
// running 16-bit key, then every three bytes written as four printable
// characters. It works on the UTF-8 bytes of the text. The alphabet holds no
// quote, blank, "=" or ";" so that encoded texts are safe in SQL and INI files.
#include <QByteArray>
#include <QString>

// The key the program passes for stored passwords and card numbers.
constexpr quint16 PasswordKey = 27409;

QString EncodePassword(const QString &text, quint16 key);
// The text again; another key gives other bytes of the same count, no error.
QString DecodePassword(const QString &text, quint16 key);

// Stream step: same length out as in; the running key is fed with the encoded byte.
QByteArray XorEncrypt(const QByteArray &bytes, quint16 key);
QByteArray XorDecrypt(const QByteArray &bytes, quint16 key);

// Block step: 3 bytes to 4 characters, a last group of 1 or 2 bytes to 2 or 3.
QString EncodeBlocks(const QByteArray &bytes);
QByteArray DecodeBlocks(const QString &text);
QString EncodeTriple(const QByteArray &bytes);   // 1 to 3 bytes
QByteArray DecodeQuad(const QString &text);      // 2 to 4 characters; 1 gives nothing
