#include "platform/ui/Guard.h"

#include "platform/db/Dataset.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShowOutcome.h"

#include <new>

namespace ui {

namespace {
// A write of the command whose commit was cut and then told kept went on as
// made: its user is told, in the words every run uses, when the command ends.
void showNotedOutcomes()
{
    for (const db::RunOutcome &outcome : db::takeNotedOutcomes())
        showOutcome(outcome);
}
int g_depth = 0;
} // namespace

bool RunGuarded(const std::function<void()> &action)
{
    if (g_depth == 0)
        db::takeNotedOutcomes();   // none left over from work outside a command
    struct Depth {
        Depth() { ++g_depth; }
        ~Depth() { --g_depth; }
    } depth;
    try {
        action();
        showNotedOutcomes();
        return true;
    } catch (const db::Abort &) {
        showNotedOutcomes();
        return false;
    } catch (const db::CommitOutcomeUnknown &e) {
        // a command's commit cut on its way: told as the databases tell it
        // once they answer, in the words every run uses
        showNotedOutcomes();
        showOutcome(db::failedRun(e));
        return false;
    } catch (const db::DbError &e) {
        showNotedOutcomes();
        showError(e.text());
        return false;
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("There was not enough memory to finish the command; it was stopped."));
        return false;
    } catch (const std::exception &e) {
        showNotedOutcomes();
        showError(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        showError(QStringLiteral("An unexpected error stopped the command."));
        return false;
    }
}

} // namespace ui
