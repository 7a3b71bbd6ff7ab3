#pragma once
// The right each command of a window needs, declared once where the command
// is made, and asked where it runs.
//
// A command is an action (its menu entry, shortcut and tool bar button are
// paths to it) or a button. Command() declares the right on it and connects
// it to its handler through Allowed(), so every path that fires it (a
// shortcut of an entry the rights hid, trigger() from another window, a
// click on a hidden button) meets the same test at the moment it runs.
// Hiding an entry from a group without the right is only its face.
//
// A window opened read-only by a window-level right (a purchase order for a
// group holding READPO) shows its records and refuses every command that
// writes: the right and its refusal are registered once per owner (a
// document kind's letter, a window class), and the document window base
// applies them to every kind alike.
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QAbstractButton;
class QObject;

namespace rights {

// What a command declares: the right it needs of its own (empty: none beyond
// the window's, which opening the window asked), and whether it writes
// (refused in a window opened read-only).
struct CommandRight {
    QString code;
    bool writes = false;
    // what a user without the right is told, where the command has a
    // refusal of its own; empty: LevelDeniedText
    QString refusal = {};
};

// Declares `right` on the command; a second declaration replaces the first.
void Declare(QObject *command, const CommandRight &right);
// What the command declared, or nothing.
std::optional<CommandRight> Declared(const QObject *command);

// The test every declared command runs when it runs: true when the session's
// group holds `code` (an empty code always passes); otherwise the refusal
// (`refusal`, or when empty "Access Denied !\r\nUser was not allow to entry
// this section (LEVEL).") is shown and false returned.
bool Allowed(const QString &code, const QString &refusal = QString());
// What a user lacking the command's right is told.
QString RefusalOf(const CommandRight &right);

// Declares the right and connects the command to `run`, which runs only when
// Allowed(right.code) holds, and for a writing command only when the window
// (`owner` as registered below) is not read-only for the session. The
// connection's receiver is `context` (the window, so that a part of the
// program that rewires the window's command disconnects it as it would a
// plain connection).
void Command(QAction *action, const CommandRight &right, QObject *context, std::function<void()> run,
             const QString &owner = {});
void Command(QAbstractButton *button, const CommandRight &right, QObject *context, std::function<void()> run,
             const QString &owner = {});
// A part that runs its own handler in place of the window's (a kind's Clear
// All, Copy or Paste) takes the window's connections off the command and
// connects its handler here: the command keeps the right and the owner it was
// declared with, so a rewire cannot drop the test. A command never declared
// is connected as one declaring no right of its own.
void Rewire(QAction *action, QObject *window, QObject *context, std::function<void()> run);

// ---- window-level read-only rights -------------------------------------------------------

struct ReadOnlyRight {
    QString code;       // "READPO"
    QString refusal;    // "Access Denied -> Purchase Order Read-Only."
};
// Registered once at start by the part that owns the window.
void RegisterReadOnlyRight(const QString &owner, const ReadOnlyRight &right);
// The registered read-only right of an owner, whether held or not.
std::optional<ReadOnlyRight> ReadOnlyRightOf(const QString &owner);
// The read-only right the session's group holds for the owner, or nothing.
std::optional<ReadOnlyRight> HeldReadOnlyRight(const QString &owner);
// A writing command of the owner's window: true (its refusal shown) when the
// session holds the owner's read-only right.
bool WriteRefused(const QString &owner);

} // namespace rights
