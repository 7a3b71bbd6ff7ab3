#include "platform/ui/UnsavedRecords.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QTableView>
#include <algorithm>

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

UnsavedRecords::Watched UnsavedRecords::all(QWidget *window) const
{
    Watched all = m_watched;
    if (!window)
        return all;
    for (QTableView *grid : window->findChildren<QTableView *>()) {
        const DatasetModel *model = gridModel(grid);
        if (!model || grid->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        db::Dataset *ds = &model->dataset();
        const bool named = std::any_of(all.begin(), all.end(), [&](const auto &w) { return w.first == ds; });
        if (!named)
            all.emplace_back(ds, OnClose::Save);
    }
    return all;
}

bool UnsavedRecords::pending(QWidget *window) const
{
    if (window)
        for (const TDBEdit *edit : window->findChildren<TDBEdit *>())
            if (edit->hasPendingText())
                return true;
    for (const auto &w : all(window))
        if (w.first && w.first->active() && w.first->inEditMode() && w.first->modified())
            return true;
    return false;
}

bool UnsavedRecords::settle(QWidget *window)
{
    if (!UpdatePendingEditors(window))
        return false;
    for (const auto &w : all(window))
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
