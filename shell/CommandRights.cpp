/*
 * Keeps a command's right as dynamic properties on the action or button, and connects its signal
 * to a lambda holding its own copy of the right and the owner. Each firing goes through run(),
 * which tests the right, then the owner's read-only right for a writing command, and only then
 * calls the handler. Both tests ask the current session at that moment, so a change of user needs
 * no rewiring. Read-only rights sit in one registry keyed by owner, shared by all windows.
 */
#include "CommandRights.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "shell/Session.h"
#include "shell/StateSnapshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QVariant>

namespace rights {

namespace {

// The declaration lives on the command object itself, so that whatever
// finds the command (a walker over a window's children) finds its right.
constexpr const char *RightProperty = "commandRight";
constexpr const char *WritesProperty = "commandWrites";
constexpr const char *OwnerProperty = "commandOwner";
constexpr const char *RefusalProperty = "commandRefusal";

// A function-local static is built on first use, so a registration made during static
// initialisation finds it ready.
QHash<QString, ReadOnlyRight> &readOnlyRights()
{
    static QHash<QString, ReadOnlyRight> registry;
    return registry;
}
const bool readOnlySnapshot = AddRegistrySnapshot(&readOnlyRights);

// The one run of a declared command.
void run(const CommandRight &right, const QString &owner, const std::function<void()> &handler)
{
    if (!Allowed(right.code, right.refusal))
        return;
    if (right.writes && WriteRefused(owner))
        return;
    ui::RunGuarded(handler);
}

} // namespace

// Declaring again after Command() changes what Declared() reports, but not the copy the connected
// lambda tests.
void Declare(QObject *command, const CommandRight &right)
{
    if (!command)
        return;
    command->setProperty(RightProperty, right.code);
    command->setProperty(WritesProperty, right.writes);
    command->setProperty(RefusalProperty, right.refusal);
}

std::optional<CommandRight> Declared(const QObject *command)
{
    if (!command)
        return std::nullopt;
    // An empty code is still a valid variant, so a command declared without a right of its own
    // differs from one never declared.
    const QVariant code = command->property(RightProperty);
    if (!code.isValid())
        return std::nullopt;
    return CommandRight{code.toString(), command->property(WritesProperty).toBool(),
                        command->property(RefusalProperty).toString()};
}

bool Allowed(const QString &code, const QString &refusal)
{
    if (code.isEmpty() || CurrentSession().HasAccess(code))
        return true;
    if (refusal.isEmpty())
        ui::showInfo(LevelDeniedText);
    else
        ui::showError(refusal);
    return false;
}

QString RefusalOf(const CommandRight &right)
{
    return right.refusal.isEmpty() ? LevelDeniedText : right.refusal;
}

void Command(QAction *action, const CommandRight &right, QObject *context, std::function<void()> handler,
             const QString &owner)
{
    if (!action)
        return;
    Declare(action, right);
    // Rewire() reads the owner back from here to keep the read-only test.
    action->setProperty(OwnerProperty, owner);
    // The connection ends when its receiver is destroyed, so the handler cannot outlive the
    // context it works on.
    QObject::connect(action, &QAction::triggered, context ? context : action,
                     [right, owner, handler = std::move(handler)] { run(right, owner, handler); });
}

void Command(QAbstractButton *button, const CommandRight &right, QObject *context, std::function<void()> handler,
             const QString &owner)
{
    if (!button)
        return;
    Declare(button, right);
    QObject::connect(button, &QAbstractButton::clicked, context ? context : button,
                     [right, owner, handler = std::move(handler)] { run(right, owner, handler); });
}

void Rewire(QAction *action, QObject *window, QObject *context, std::function<void()> run)
{
    if (!action)
        return;
    // Only connections whose receiver is this window are removed; those made with another context
    // stay.
    QObject::disconnect(action, &QAction::triggered, window, nullptr);
    Command(action, Declared(action).value_or(CommandRight{}), context, std::move(run),
            action->property(OwnerProperty).toString());
}

void RegisterReadOnlyRight(const QString &owner, const ReadOnlyRight &right)
{
    readOnlyRights().insert(owner, right);
}

std::optional<ReadOnlyRight> ReadOnlyRightOf(const QString &owner)
{
    const auto it = readOnlyRights().constFind(owner);
    if (it == readOnlyRights().constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ReadOnlyRight> HeldReadOnlyRight(const QString &owner)
{
    const std::optional<ReadOnlyRight> right = ReadOnlyRightOf(owner);
    if (right && CurrentSession().HasAccess(right->code))
        return right;
    return std::nullopt;
}

// The logic is inverted compared with Allowed(): holding the right is what causes the refusal. An
// owner with nothing registered gets false, so its writes go ahead.
bool WriteRefused(const QString &owner)
{
    const std::optional<ReadOnlyRight> right = HeldReadOnlyRight(owner);
    if (!right)
        return false;
    ui::showError(right->refusal);
    return true;
}

} // namespace rights
