#pragma once
// A user who agrees to everything a window asks, for the tests that trigger
// every command of every window: questions answered Yes (or OK), input boxes
// given a sample value, modal dialogs accepted with their empty fields
// filled, file dialogs and pop-up menus closed, choosers cancelled.
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <map>
#include <optional>

namespace testsupport {

// Answers every question as a user who agrees to everything: Yes where the
// question offers it, else OK; an input box gets a sample number; a chooser
// is cancelled. Installed over the test's scripted service while it lives.
class AgreeingDialogs : public ui::Dialogs {
public:
    explicit AgreeingDialogs(ui::Dialogs *previous) : m_previous(previous) { ui::Dialogs::install(this); }
    ~AgreeingDialogs() override { ui::Dialogs::install(m_previous); }
    int message(const QString &text, ui::MsgType, ui::Buttons buttons, const QString &, ui::Button) override
    {
        shown << text;
        if (buttons & ui::Yes)
            return ui::Yes;
        if (buttons & ui::Ok)
            return ui::Ok;
        return buttons & ui::Retry ? ui::Retry : ui::NoButton;
    }
    std::optional<QString> inputBox(const QString &, const QString &prompt, const QString &value, bool) override
    {
        shown << prompt;
        return value.trimmed().isEmpty() ? QStringLiteral("5") : value;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QStringList shown;

private:
    ui::Dialogs *m_previous;
};

// A dialog a test walks itself while its commands run carries this property
// (true): the driver below leaves it alone.
inline constexpr const char *WalkedDialogProperty = "walkedDialog";

// Accepts the modal dialog in front with its OK (or default) button; one
// that stays is rejected, then closed. A file dialog is rejected at once,
// a pop-up menu closed.
class ModalDriver {
public:
    ModalDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { drive(); });
        m_timer.start(30);
    }
    QStringList opened;

private:
    void drive()
    {
        // what the dialog's button runs (a further dialog of its own) runs
        // after this returns, so that the timer drives that one too
        const auto later = [](QObject *target, const char *method) {
            QMetaObject::invokeMethod(target, method, Qt::QueuedConnection);
        };
        if (QWidget *popup = QApplication::activePopupWidget()) {
            later(popup, "close");
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property(WalkedDialogProperty).toBool())
            return;
        const int tries = ++m_tries[modal];
        if (tries == 1)
            opened << modal->metaObject()->className();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (qobject_cast<QFileDialog *>(modal) || (dialog && tries > 3 && tries <= 6)) {
            later(modal, dialog ? "reject" : "close");
            return;
        }
        if (tries > 6 || !dialog) {
            later(modal, "close");
            return;
        }
        if (tries == 1)
            fillEmptyFields(dialog);
        if (QAbstractButton *ok = okButton(dialog))
            later(ok, "click");
        else
            later(dialog, "accept");
    }
    // The user's input: an empty field of the dialog gets a sample value
    // (a memo its text, a box its number).
    static void fillEmptyFields(QDialog *dialog)
    {
        for (auto *edit : dialog->findChildren<QLineEdit *>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->text().isEmpty())
                edit->setText(QStringLiteral("5"));
        for (auto *edit : dialog->findChildren<QPlainTextEdit *>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->toPlainText().isEmpty())
                edit->setPlainText(QStringLiteral("sample memo"));
        for (auto *edit : dialog->findChildren<QTextEdit *>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->toPlainText().isEmpty())
                edit->setPlainText(QStringLiteral("sample memo"));
    }
    static QAbstractButton *okButton(QDialog *dialog)
    {
        for (auto *box : dialog->findChildren<QDialogButtonBox *>())
            for (auto role : {QDialogButtonBox::Ok, QDialogButtonBox::Save, QDialogButtonBox::Yes,
                              QDialogButtonBox::Apply})
                if (QPushButton *b = box->button(role); b && b->isEnabled() && b->isVisible())
                    return b;
        QAbstractButton *named = nullptr;
        for (auto *b : dialog->findChildren<QPushButton *>()) {
            if (!b->isEnabled() || !b->isVisible())
                continue;
            if (b->isDefault())
                return b;
            const QString text = b->text().remove('&').trimmed().toLower();
            if (!named && (text == "ok" || text == "save" || text == "yes" || text == "apply" || text == "update" ||
                           text == "accept"))
                named = b;
        }
        return named;
    }
    QTimer m_timer;
    std::map<QWidget *, int> m_tries;
};

inline void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsupport
