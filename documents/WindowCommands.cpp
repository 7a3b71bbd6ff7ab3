/*
 * Keeps two process-wide registries: type-erased commands by owner and name, and window parts by
 * window class in an ordered list. Storing an empty value under a name removes its entry.
 * Installing runs a class's parts on a window in list order.
 */
#include "WindowCommands.h"

#include "shell/StateSnapshots.h"

#include <QHash>
#include <vector>

namespace documents {

namespace {

// A function-local static is built on first use, so static initialisers in other source files can
// register before this file's own have run.
QHash<QString, QHash<QString, std::any>> &commands()
{
    static QHash<QString, QHash<QString, std::any>> registry;
    return registry;
}
const bool commandsSnapshot = AddRegistrySnapshot(&commands);

struct NamedPart {
    QString name;
    WindowPart part;
};

QHash<QString, std::vector<NamedPart>> &parts()
{
    static QHash<QString, std::vector<NamedPart>> registry;
    return registry;
}
const bool partsSnapshot = AddRegistrySnapshot(&parts);

} // namespace

namespace detail {

void storeCommand(const QString &owner, const QString &name, std::any command)
{
    if (command.has_value()) {
        commands()[owner].insert(name, std::move(command));
        return;
    }
    const auto it = commands().find(owner);
    if (it == commands().end())
        return;
    it->remove(name);
    if (it->isEmpty())
        commands().erase(it);
}

// The pointer aims into the registry, so use it before any further store or removal.
const std::any *findCommand(const QString &owner, const QString &name)
{
    const auto it = commands().constFind(owner);
    if (it == commands().constEnd())
        return nullptr;
    const auto found = it->constFind(name);
    return found == it->constEnd() ? nullptr : &found.value();
}

} // namespace detail

void RegisterWindowPart(const QString &windowClass, const QString &name, WindowPart part)
{
    std::vector<NamedPart> &list = parts()[windowClass];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->name == name) {
            // Replacing in place keeps the part's position; removing and registering again moves
            // it to the end.
            if (part)
                it->part = std::move(part);
            else
                list.erase(it);
            return;
        }
    if (part)
        list.push_back({name, std::move(part)});
}

void InstallWindowParts(const QString &windowClass, QWidget &window)
{
    // a copy: a part may register further parts
    const std::vector<NamedPart> list = parts().value(windowClass);
    // Parts registered during this loop wait for the next call.
    for (const NamedPart &p : list)
        p.part(window);
}

} // namespace documents
