#include "platform/ui/Guard.h"

#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"

namespace ui {

bool RunGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        showError(e.text());
        return false;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace ui
