#pragma once
// The program's error display for an action the user asked for: everything a
// window does on a click or a keystroke that may fail runs through it, so a
// failure is shown the same way everywhere and never escapes into Qt's event
// loop.
#include <functional>

namespace ui {

// Runs the action: an Abort from a dataset handler stays silent (the handler
// has said what it had to), a commit cut on its way is told as the databases
// tell it once they answer (db::failedRun), a database or dataset error is shown with its
// text through the Dialogs service, any other std::exception with its
// message. True when the action ran through.
bool RunGuarded(const std::function<void()> &action);

} // namespace ui
