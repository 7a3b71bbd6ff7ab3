#pragma once
// The factory a subsystem registers for a feature window. A window whose
// creation fails (its database cannot be opened, a table is missing) says why
// through the Dialogs service and opens nothing: the failure never escapes
// into the main window's command, and the command finds no window.
#include "platform/ui/Guard.h"
#include "shell/FeatureRegistry.h"

template <class Window>
WindowFactory GuardedFactory()
{
    return []() -> QWidget * {
        QWidget *window = nullptr;
        ui::RunGuarded([&] { window = new Window; });
        return window;
    };
}
