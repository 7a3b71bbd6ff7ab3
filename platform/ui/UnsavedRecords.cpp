/*
 * Decides whether a window may close by posting or cancelling the pending records of the datasets
 * it registered. watch() builds the list; the public settle() walks it and stops at the first
 * dataset that refuses. Datasets settled before that point stay posted or cancelled, even though
 * the window remains open.
 */
#include "platform/ui/UnsavedRecords.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

namespace ui {

void UnsavedRecords::watch(db::Dataset &dataset, OnClose rule)
{
    for (auto &w : m_watched)
        if (w.first == &dataset) {
            w.second = rule;
            return;
        }
    m_watched.emplace_back(&dataset, rule);
}

bool UnsavedRecords::settle()
{
    // The editor goes first because the value it stores can be what makes a record count as
    // modified below.
    if (!UpdateFocusedEditor())
        return false;
    // A dataset destroyed since watch() leaves a null QPointer and is skipped.
    for (const auto &w : m_watched)
        if (w.first && !settle(*w.first, w.second))
            return false;
    return true;
}

bool UnsavedRecords::settle(db::Dataset &dataset, OnClose rule)
{
    if (!dataset.active() || !dataset.inEditMode())
        return true;
    // a record nobody has typed into has nothing to lose
    if (!dataset.modified())
        return true;
    if (rule == OnClose::Ask) {
        switch (Dialogs::instance().message(SaveChangesQuestion, MsgType::Confirmation, Yes | No | Cancel)) {
        case Yes: break;
        case No: return RunGuarded([&] { dataset.cancel(); });
        default: return false;
        }
    }
    return RunGuarded([&] { dataset.post(); });
}

} // namespace ui
