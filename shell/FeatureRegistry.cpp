#include "FeatureRegistry.h"

#include "platform/ui/Dialogs.h"

#include <QHash>

namespace {
QHash<QString, WindowFactory> &registry()
{
    static QHash<QString, WindowFactory> factories;
    return factories;
}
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
        ui::showInfo("Not available yet");
        return nullptr;
    }
    return factory();
}
