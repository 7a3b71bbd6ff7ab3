#pragma once
// Every message box, confirmation, input box and file or folder chooser of the
// program goes through this service, so that tests can script the answers and
// read back exactly what a user would have seen.
#include <QString>
#include <QStringList>
#include <QList>
#include <optional>
#include <stdexcept>

class QWidget;

namespace ui {

enum class MsgType { Information, Warning, Error, Confirmation };

// Buttons a message offers and the answer it returns (values combine as flags).
enum Button : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    YesToAll = 0x80,
    NoToAll = 0x100,
};
using Buttons = int;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a message and returns the button chosen. The default button is
    // defaultButton when the message offers it, else the first of Ok, Yes,
    // Retry that it offers.
    virtual int message(const QString &text, MsgType type, Buttons buttons,
                        const QString &caption = QString(), Button defaultButton = NoButton) = 0;
    // Asks for one line of text; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                            const QString &value, bool password = false) = 0;
    // File and folder choosers; an empty text when cancelled.
    virtual QString openFile(const QString &caption, const QString &folder,
                             const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &folder,
                             const QString &filter) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &folder) = 0;

    // The service in use; the Qt implementation unless another was installed.
    static Dialogs &instance();
    // Installs a service (not owned); nullptr goes back to the Qt implementation.
    static void install(Dialogs *dialogs);
};

// Short forms used everywhere.
void showInfo(const QString &text);
void showWarning(const QString &text);
void showError(const QString &text);
// Yes/No confirmation: true on Yes. With defaultNo, Enter answers No, for
// questions whose Yes cannot be undone.
bool confirm(const QString &text, bool defaultNo = false);
// The default button a message gets (see Dialogs::message).
Button defaultButtonOf(Buttons buttons, Button defaultButton);

// Production implementation on QMessageBox, QInputDialog and QFileDialog.
class QtDialogs : public Dialogs {
public:
    int message(const QString &text, MsgType type, Buttons buttons,
                const QString &caption, Button defaultButton) override;
    std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                    const QString &value, bool password) override;
    QString openFile(const QString &caption, const QString &folder,
                     const QString &filter) override;
    QString saveFile(const QString &caption, const QString &folder,
                     const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
};

// Raised by the scripted service when the program asks something the test did
// not expect, so the test fails at the question instead of hanging on it.
class UnexpectedDialog : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Test implementation: records every text shown and answers from a queue.
// Plain messages with only an OK button need no scripted answer; any question
// (more than one button, an input box, a chooser) takes the next answer and
// raises UnexpectedDialog when none is queued.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        MsgType type;
        Buttons buttons;
        Button defaultButton;   // the button Enter would choose
    };

    ScriptedDialogs();   // installs itself
    ~ScriptedDialogs() override;   // restores the previous service

    void answer(int button);                 // next answer to a message
    void answerText(std::optional<QString>); // next answer to an input box
    void answerPath(const QString &path);    // next answer to a chooser

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;               // texts of every message, in order
    QString last() const;                    // text of the last message, empty if none
    void clear() { m_shown.clear(); }
    // Questions asked without an answer queued (also raised as UnexpectedDialog).
    const QStringList &unexpected() const { return m_unexpected; }
    int pendingAnswers() const { return int(m_answers.size() + m_texts.size() + m_paths.size()); }

    int message(const QString &text, MsgType type, Buttons buttons,
                const QString &caption, Button defaultButton) override;
    std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                    const QString &value, bool password) override;
    QString openFile(const QString &caption, const QString &folder,
                     const QString &filter) override;
    QString saveFile(const QString &caption, const QString &folder,
                     const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;

private:
    [[noreturn]] void fail(const QString &what);
    QString takePath(const QString &what);
    Dialogs *m_previous = nullptr;
    QList<Shown> m_shown;
    QList<int> m_answers;
    QList<std::optional<QString>> m_texts;
    QStringList m_paths;
    QStringList m_unexpected;
};

} // namespace ui
