#pragma once
// The one place where the subsystems connect their windows to the main
// window's commands. A subsystem registers a factory under the window's class
// name ("TfrmStoreRegion", "TdlgPassword"); the main window's command creates
// the window through it. A command whose window nobody registered says so
// instead of opening anything.
#include <QString>
#include <QWidget>
#include <functional>

// What a command says when the part it opens is not in this build.
extern const QString NotAvailableText;   // "Not available yet"

using WindowFactory = std::function<QWidget *()>;

void RegisterFeature(const QString &className, WindowFactory factory);
// The factory registered for a class, or an empty function.
WindowFactory FindFeature(const QString &className);
// Creates the window, or shows "Not available yet" and returns nullptr.
QWidget *CreateFeature(const QString &className);
