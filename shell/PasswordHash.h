#pragma once
// Salted, slow hashes for the few passwords the program keeps in settings
// files (the built-in administrator's password): the file never holds the
// password itself. Form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <QString>

QString HashPassword(const QString &password, const QByteArray &salt = QByteArray(),
                     int iterations = 20000);
// True when password hashes to stored. A stored text of another form never matches.
bool CheckPasswordHash(const QString &password, const QString &stored);
