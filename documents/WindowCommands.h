#pragma once
// The one registry through which other parts of the program add commands
// and parts to the document windows: the posting, retrieval and import
// commands of a window, the dialogs its line tools open, a kind's own
// extras, and the parts every new window of a class gets when it opens.
//
// A command is kept under its owner (a window class, "TfrmReceiving", or a
// kind's letter) and its name, with the function type it was registered
// with; it is found again only with that type. Registering a name again
// replaces the command; an empty function removes it.
//
// A document window's factory is registered once (DocumentWindowFactory):
// it makes the window and then runs every part registered for its class,
// in the order they were first registered, so no part depends on the order
// the subsystems start in.
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"

#include <QString>
#include <any>
#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

namespace documents {

namespace detail {
void storeCommand(const QString &owner, const QString &name, std::any command);
const std::any *findCommand(const QString &owner, const QString &name);
} // namespace detail

template <class Function>
void RegisterWindowCommand(const QString &owner, const QString &name, Function command)
{
    if constexpr (std::is_constructible_v<bool, const Function &>) {
        if (!command) {
            detail::storeCommand(owner, name, std::any());
            return;
        }
    }
    detail::storeCommand(owner, name, std::any(std::move(command)));
}

// nullptr while nothing of this type is registered under the name.
template <class Function>
const Function *FindWindowCommand(const QString &owner, const QString &name)
{
    const std::any *found = detail::findCommand(owner, name);
    return found ? std::any_cast<Function>(found) : nullptr;
}

inline void UnregisterWindowCommand(const QString &owner, const QString &name)
{
    detail::storeCommand(owner, name, std::any());
}

// A part every new window of the class gets (its line tools, its import
// menu entries); an empty function removes it.
using WindowPart = std::function<void(QWidget &window)>;
void RegisterWindowPart(const QString &windowClass, const QString &name, WindowPart part);
// Runs the class's parts on a new window.
void InstallWindowParts(const QString &windowClass, QWidget &window);

// The factory of a document window: the window made as GuardedFactory makes
// it, then its parts installed.
template <class Window>
WindowFactory DocumentWindowFactory(const QString &windowClass)
{
    return [windowClass]() -> QWidget * {
        QWidget *window = GuardedFactory<Window>()();
        if (window)
            InstallWindowParts(windowClass, *window);
        return window;
    };
}

} // namespace documents
