/*
 * Edits one encoded text in a modal prompt: Prepare decodes it into the edit, exec() shows the
 * dialog, and PromptResult encodes what was accepted. A strict prompt also filters typed keys and
 * applies the strength rule on OK. Nothing is written to a table here; the caller stores the
 * returned text.
 */
#include "dlg_EnterPwd.h"

#include "PasswordRules.h"
#include "shell/uni_Cipher.h"
#include "shell/uni_Common.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

bool IsPasswordKeyAllowed(QChar c)
{
    // Compares plain ASCII ranges instead of asking Qt for letters, so "é" and a blank are
    // refused.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
           u == '!' || u == '#' || u == '%' || u == '&' || u == '*' || u == '@';
}

TdlgEnterPwd::TdlgEnterPwd()
{
    setObjectName("dlgEnterPwd");
    setWindowTitle("Enter Password");
    lblPrompt = ui::makeLabel(this, "lblPrompt", "Enter Password");
    edtPassword = MakeUpperEdit(this, "edtPassword", PasswordFieldWidth, true);
    // The filter lets the dialog see key presses before the edit does; eventFilter relies on it.
    edtPassword->installEventFilter(this);
    btnShow = ui::make<QToolButton>(this, "btnShow");
    btnShow->setText("...");
    btnShow->setToolTip("Hold down to show the text");
    // Without focus of its own, the button leaves the cursor in the edit while it is held down.
    btnShow->setFocusPolicy(Qt::NoFocus);
    bbtnOK = ui::makeButton(this, "bbtnOK", "OK");
    bbtnOK->setDefault(true);
    bbtnCancel = ui::makeButton(this, "bbtnCancel", "Cancel");
    bbtnCancel->setAutoDefault(false);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(edtPassword);
    editRow->addWidget(btnShow);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addLayout(editRow);
    layout->addLayout(ui::buttonRow({bbtnOK, bbtnCancel}));

    connect(btnShow, &QToolButton::pressed, this, [this] { edtPassword->setEchoMode(QLineEdit::Normal); });
    connect(btnShow, &QToolButton::released, this, [this] { edtPassword->setEchoMode(QLineEdit::Password); });
    connect(bbtnOK, &QPushButton::clicked, this, &TdlgEnterPwd::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgEnterPwd::Prepare(const QString &purpose, const QString &stored, bool strict, int fieldWidth)
{
    m_purpose = purpose;
    m_stored = stored;
    m_strict = strict;
    // Zero counts as not given, just like the default -1: a card ID prompt called with either gets
    // CardIdFieldWidth.
    m_fieldWidth = fieldWidth > 0 ? fieldWidth : (strict ? PasswordFieldWidth : CardIdFieldWidth);
    setWindowTitle("Enter " + purpose);
    lblPrompt->setText("Enter " + purpose);
    edtPassword->setText(DecodePassword(stored, PasswordKey));
}

QString TdlgEnterPwd::PromptResult() const
{
    // Any ending other than OK, closing the window included, hands back the stored text exactly as
    // it came, without decoding and encoding it again.
    if (result() != QDialog::Accepted)
        return m_stored;
    // Trimmed in the same way as in bbtnOKClick, so the text encoded is the one that passed the
    // checks there.
    return StoredPassword(edtPassword->text().trimmed());
}

QString TdlgEnterPwd::Prompt(const QString &purpose, const QString &stored, bool strict, int fieldWidth)
{
    Prepare(purpose, stored, strict, fieldWidth);
    exec();
    return PromptResult();
}

void TdlgEnterPwd::bbtnOKClick()
{
    const QString text = edtPassword->text().trimmed();
    // OK on an empty or blank text does nothing and the dialog stays open, so this prompt cannot
    // be used to clear a stored value.
    if (text.isEmpty())
        return;
    if (m_strict && !IsStrongPassword(text)) {
        ui::showError(WeakPasswordMessage);
        return;
    }
    // A text whose encoded form does not fit the field would be cut on
    // storing and never match again.
    if (!StoredPasswordFits(text, m_fieldWidth)) {
        ui::showError(TooLongMessage(m_purpose, m_fieldWidth));
        return;
    }
    accept();
}

bool TdlgEnterPwd::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key press before the edit gets it: "$" has no effect in a strict
    // prompt, while a card ID prompt leaves it to the edit.
    if (m_strict && watched == edtPassword && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only typed characters are judged; Backspace and the moving keys pass.
        if (!text.isEmpty() && text.at(0).isPrint() && !IsPasswordKeyAllowed(text.at(0)))
            return true;
    }
    return ui::ModalDialog::eventFilter(watched, event);
}
