#pragma once

namespace stocktake {
// Registers the handheld dialogs (documents::HandheldFiles: file chooser and
// data dialog) and the stock take's posting branch.
void RegisterHandheldDialogs();
} // namespace stocktake
