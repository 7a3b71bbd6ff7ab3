/*
 * Maps window class names to factories in one shared table; registering fills it, and creating a
 * window looks up the name and either calls the factory or tells the user.
 */
#include "FeatureRegistry.h"
#include "StateSnapshots.h"

#include "platform/ui/Dialogs.h"

#include <QHash>

const QString NotAvailableText = QStringLiteral("Not available yet");

namespace {
QHash<QString, WindowFactory> &registry()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static QHash<QString, WindowFactory> factories;
    return factories;
}
const bool factoriesSnapshot = AddRegistrySnapshot(&registry);
} // namespace

void RegisterFeature(const QString &className, WindowFactory factory)
{
    registry().insert(className, std::move(factory));
}

WindowFactory FindFeature(const QString &className)
{
    return registry().value(className);
}

QWidget *CreateFeature(const QString &className)
{
    const WindowFactory factory = FindFeature(className);
    if (!factory) {
        ui::showInfo(NotAvailableText);
        return nullptr;
    }
    return factory();
}
