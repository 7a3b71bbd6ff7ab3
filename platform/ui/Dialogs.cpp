/*
 * All dialogs pass through one replaceable Dialogs object, which the short functions such as
 * showInfo and confirm fetch at each call. Unless another is installed, the Qt version shows real
 * modal boxes, translating between the program's button flags and Qt's. The scripted version
 * installs itself while it lives, records what would be shown and takes answers from three queues:
 * buttons, texts and paths. Answers must be queued before the code that asks runs.
 */
#include "Dialogs.h"
#include "ShowOutcome.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace ui {

namespace {
// Not owned: whoever installs a service must keep it alive until it is replaced. Null selects the
// Qt version.
Dialogs *g_installed = nullptr;

QtDialogs &qtDialogs()
{
    static QtDialogs dialogs;
    return dialogs;
}

QWidget *activeParent()
{
    // activeWindow belongs to QApplication, so with no application object, or only a core one, the
    // dialogs get no parent.
    return qobject_cast<QApplication *>(QCoreApplication::instance())
               ? QApplication::activeWindow()
               : nullptr;
}
} // namespace

Dialogs &Dialogs::instance()
{
    return g_installed ? *g_installed : qtDialogs();
}

void Dialogs::install(Dialogs *dialogs)
{
    g_installed = dialogs;
}

void showInfo(const QString &text)
{
    Dialogs::instance().message(text, MsgType::Information, Ok);
}

void showWarning(const QString &text)
{
    Dialogs::instance().message(text, MsgType::Warning, Ok);
}

void showError(const QString &text)
{
    Dialogs::instance().message(text, MsgType::Error, Ok);
}

void showOutcome(const db::RunOutcome &outcome)
{
    // Every outcome other than Committed is shown as an error.
    if (outcome.outcome == db::CommitOutcome::Committed)
        showInfo(outcome.message);
    else
        showError(outcome.message);
}

bool confirm(const QString &text, bool defaultNo)
{
    // Any answer but Yes counts as refusal, including the Cancel that message returns for an
    // unmatched result. Without defaultNo, NoButton is passed and defaultButtonOf settles on Yes.
    return Dialogs::instance().message(text, MsgType::Confirmation, Yes | No, QString(),
                                       defaultNo ? No : NoButton) == Yes;
}

// A requested default counts only if it is offered. For Yes | No (0xC) with Cancel (0x2)
// requested, the flags share no bit, so the loop passes over Ok and returns Yes. For No | Cancel
// with no request, it returns NoButton.
Button defaultButtonOf(Buttons buttons, Button defaultButton)
{
    if (defaultButton != NoButton && (buttons & defaultButton))
        return defaultButton;
    for (Button b : {Ok, Yes, Retry})
        if (buttons & b)
            return b;
    return NoButton;
}

// ---- Qt implementation ----------------------------------------------------

int QtDialogs::message(const QString &text, MsgType type, Buttons buttons, const QString &caption,
                       Button defaultButton)
{
    QMessageBox box(activeParent());
    switch (type) {
    case MsgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    // Indexed by the value of MsgType, so the order must match that enum.
    static const QString titles[] = {"Information", "Warning", "Error", "Confirm"};
    box.setWindowTitle(caption.isEmpty() ? titles[int(type)] : caption);
    // Texts are written with Windows line breaks; a message box wants one break.
    QString shown = text;
    // The pairs must be replaced before the lone carriage return; the other way round, "A\r\nB"
    // would become "A\n\nB" and show an empty line.
    shown.replace("\r\n", "\n").replace("\n\r", "\n").replace('\r', '\n');
    box.setText(shown);
    struct Map { Button ours; QMessageBox::StandardButton qt; };
    // Used in both directions: to build the box's buttons and to turn Qt's result back. A new
    // Button value needs a row here, or it is never shown.
    static const Map map[] = {
        {Ok, QMessageBox::Ok}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No},
        {Cancel, QMessageBox::Cancel}, {Abort, QMessageBox::Abort},
        {Retry, QMessageBox::Retry}, {Ignore, QMessageBox::Ignore},
        {YesToAll, QMessageBox::YesToAll}, {NoToAll, QMessageBox::NoToAll},
    };
    QMessageBox::StandardButtons qtButtons;
    for (const Map &m : map)
        if (buttons & m.ours)
            qtButtons |= m.qt;
    // A message that offers no known button still gets Ok, so that it can be closed.
    if (!qtButtons)
        qtButtons = QMessageBox::Ok;
    box.setStandardButtons(qtButtons);
    // NoButton matches no row in the table, which leaves the choice of default to Qt.
    const Button chosen = defaultButtonOf(buttons, defaultButton);
    for (const Map &m : map)
        if (m.ours == chosen)
            box.setDefaultButton(m.qt);
    const int result = box.exec();
    for (const Map &m : map)
        if (m.qt == result)
            return m.ours;
    return Cancel;
}

std::optional<QString> QtDialogs::inputBox(const QString &caption, const QString &prompt,
                                           const QString &value, bool password)
{
    bool ok = false;
    QString text = QInputDialog::getText(activeParent(), caption, prompt,
                                         password ? QLineEdit::Password : QLineEdit::Normal,
                                         value, &ok);
    // Keeps cancelling apart from accepting an empty line, which returns an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(activeParent(), caption, folder, filter);
}

QString QtDialogs::saveFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(activeParent(), caption, folder, filter);
}

QString QtDialogs::chooseFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(activeParent(), caption, folder);
}

// ---- scripted implementation ------------------------------------------------

ScriptedDialogs::ScriptedDialogs() : m_previous(g_installed)
{
    // m_previous was read from g_installed in the initialiser, before this line overwrites it.
    // Nested instances must therefore be destroyed in reverse order, as each puts back the one it
    // found.
    Dialogs::install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::install(m_previous);
}

void ScriptedDialogs::answer(int button) { m_answers.append(button); }
void ScriptedDialogs::answerText(std::optional<QString> text) { m_texts.append(std::move(text)); }
void ScriptedDialogs::answerPath(const QString &path) { m_paths.append(path); }

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

QString ScriptedDialogs::last() const
{
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}

void ScriptedDialogs::fail(const QString &what)
{
    // Recorded before the throw, so unexpected() still lists the question if the program catches
    // the exception.
    m_unexpected << what;
    throw UnexpectedDialog(("unexpected dialog: " + what).toStdString());
}

int ScriptedDialogs::message(const QString &text, MsgType type, Buttons buttons, const QString &,
                             Button defaultButton)
{
    // Recorded before an answer is looked for, so a question that fails is also among the shown
    // messages.
    m_shown.append({text, type, buttons, defaultButtonOf(buttons, defaultButton)});
    // Anything but a lone Ok or no buttons is a question, even a single Yes.
    const bool question = buttons != NoButton && buttons != Ok;
    if (!question)
        return Ok;
    if (m_answers.isEmpty())
        fail(text);
    return m_answers.takeFirst();
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &caption, const QString &prompt,
                                                 const QString &, bool)
{
    m_shown.append({prompt, MsgType::Confirmation, Ok | Cancel, Ok});
    if (m_texts.isEmpty())
        fail(caption + ": " + prompt);
    // A queued nullopt plays the user cancelling.
    return m_texts.takeFirst();
}

QString ScriptedDialogs::takePath(const QString &what)
{
    if (m_paths.isEmpty())
        fail(what);
    // The three choosers share this queue, so paths are used in the order of the calls, whatever
    // kind each is. A queued empty path plays a cancel.
    return m_paths.takeFirst();
}

QString ScriptedDialogs::openFile(const QString &caption, const QString &, const QString &)
{
    return takePath(caption);
}

QString ScriptedDialogs::saveFile(const QString &caption, const QString &, const QString &)
{
    return takePath(caption);
}

QString ScriptedDialogs::chooseFolder(const QString &caption, const QString &)
{
    return takePath(caption);
}

} // namespace ui
