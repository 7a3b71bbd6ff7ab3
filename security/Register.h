#pragma once
// Connects the login and password windows to the main window's commands.
void RegisterSecurityWindows();
