/*
 * Looks through the visible widgets, a top-level one before its descendants, and stops at the
 * first with a refusal text, so one message appears however many windows refuse.
 */
#include "WindowCloseRefusal.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

bool RefuseWhileAWindowKeepsOpen()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QWidget *> windows{top};
        windows += top->findChildren<QWidget *>();
        for (QWidget *w : windows) {
            if (!w->isVisible())
                continue;
            const QString reason = w->property(CloseRefusalProperty).toString();
            if (!reason.isEmpty()) {
                ui::showInfo(reason);
                return true;
            }
        }
    }
    return false;
}
