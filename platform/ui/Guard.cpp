#include "platform/ui/Guard.h"

#include "platform/db/Dataset.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShowOutcome.h"

#include <new>

namespace ui {

bool RunGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::CommitOutcomeUnknown &e) {
        // a command's commit cut on its way: told as the databases tell it
        // once they answer, in the words every run uses
        showOutcome(db::failedRun(e));
        return false;
    } catch (const db::DbError &e) {
        showError(e.text());
        return false;
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("There was not enough memory to finish the command; it was stopped."));
        return false;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        showError(QStringLiteral("An unexpected error stopped the command."));
        return false;
    }
}

} // namespace ui
