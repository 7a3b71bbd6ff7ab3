#include "PasswordRules.h"

#include "shell/uni_Cipher.h"
#include "platform/ui/Layout.h"

#include <QLineEdit>

QString TooLongMessage(const QString &purpose, int fieldWidth)
{
    return QStringLiteral("%1 Too Long !\r\nA %1 can hold at most %2 characters.")
        .arg(purpose)
        .arg(MaxPlainLength(fieldWidth));
}

QString StoredPassword(const QString &typed)
{
    return EncodePassword(typed, PasswordKey);
}

bool StoredPasswordFits(const QString &typed, int fieldWidth)
{
    return StoredPassword(typed).size() <= fieldWidth;
}

int MaxPlainLength(int fieldWidth)
{
    // Every 3 bytes take 4 characters; a last 1 or 2 bytes take 2 or 3.
    int n = (fieldWidth / 4) * 3;
    const int rest = fieldWidth % 4;
    if (rest >= 2)
        n += rest - 1;
    return n;
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    return stored == typed || stored == StoredPassword(typed);
}

void ForceUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

QLineEdit *MakeUpperEdit(QWidget *parent, const QString &name, int maxLength, bool masked)
{
    QLineEdit *edit = ui::makeEdit(parent, name, maxLength);
    ForceUpperCase(edit);
    // IDs and passwords are typed as plain keys, never composed: without an
    // input method, a key typed right after Tab goes to the box the focus
    // went to, not (still in the input method's hands) to the box it left,
    // where a full user ID dropped the password's first character.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
