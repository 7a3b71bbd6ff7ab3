#pragma once
// Registers the item master's windows with the main window's commands.
void RegisterItemWindows();
