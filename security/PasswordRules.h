#pragma once
// What the password dialogs share: the upper-case password edits, the texts
// of their refusals, and the room a stored (encoded) password has.
#include <QString>

class QLineEdit;
class QWidget;

// Characters of MAS_USER.M_PASSWORD and MAS_USER.M_CARDID.
constexpr int PasswordFieldWidth = 30;
constexpr int CardIdFieldWidth = 40;

inline const QString WeakPasswordMessage = QStringLiteral(
    "The password should be at least 8 characters long and\n\r"
    "and should consist of only letters (A-Z) and\n\r"
    "numbers (0-9).");
inline const QString EmptyPasswordMessage =
    QStringLiteral("Empty Password !\r\nPlease type in a new password.");
// The refusal of a text whose encoded form does not fit a field of that
// width; purpose is "Password" or "Card ID".
QString TooLongMessage(const QString &purpose, int fieldWidth);

// The stored form of a typed password: always encoded with the program's key.
QString StoredPassword(const QString &typed);
// Whether the encoded form of the text fits a field of that many characters.
bool StoredPasswordFits(const QString &typed, int fieldWidth);
// The longest plain text (of one-byte characters) whose encoded form fits.
int MaxPlainLength(int fieldWidth);

// Does the stored M_PASSWORD match what was typed? Both the encoded form and
// the plain form of older rows are accepted.
bool PasswordMatches(const QString &stored, const QString &typed);

// Makes the edit show and hold upper case, whatever is typed or set.
void ForceUpperCase(QLineEdit *edit);
// An upper-case edit of at most maxLength characters; masked with "*" when
// masked is true.
QLineEdit *MakeUpperEdit(QWidget *parent, const QString &name, int maxLength, bool masked);
