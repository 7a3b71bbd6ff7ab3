#pragma once
// Enter Password: sets a user's password or card ID. The stored text is
// shown decoded; what comes back is the encoded text to store.
#include "platform/ui/ModalDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TdlgEnterPwd : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgEnterPwd();

    QLabel *lblPrompt = nullptr;
    QLineEdit *edtPassword = nullptr;
    QToolButton *btnShow = nullptr;   // shows the text while held down
    QPushButton *bbtnOK = nullptr;
    QPushButton *bbtnCancel = nullptr;

    // purpose: "Password" or "Card ID"; stored: the field's current (encoded)
    // content; strict: the strength rule and the key filter (passwords).
    // fieldWidth: characters of the field the result goes to; by default
    // M_PASSWORD's for a strict prompt and M_CARDID's otherwise.
    // Returns the encoded new text after OK, stored unchanged after Cancel.
    QString Prompt(const QString &purpose, const QString &stored, bool strict,
                   int fieldWidth = -1);

    // Prompt in two halves, around the modal showing.
    void Prepare(const QString &purpose, const QString &stored, bool strict, int fieldWidth = -1);
    QString PromptResult() const;

    void bbtnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_purpose;
    QString m_stored;
    bool m_strict = false;
    int m_fieldWidth = 0;
};

// Keys the strict prompt lets through: letters, digits and ! # % & * @.
bool IsPasswordKeyAllowed(QChar c);
