#pragma once
// Connects the shell's own windows (setup dialogs, database upgrade and
// database tool) to the main window's commands and the login's upgrade button.
void RegisterShellWindows();
