#pragma once
// Connects the master-file windows to the main window's commands.
void RegisterMasterWindows();
