#pragma once
// A record being inserted or changed is never dropped without a word when
// its window closes. A window names the datasets it edits and what closing
// does with their pending record:
//   - Save: the record is posted, as leaving a grid row posts it;
//   - Ask:  "Save changes of current record ?" Yes posts it, No drops it,
//           Cancel keeps the window open.
// The rows of the window's editable grids are saved unless the window named
// their dataset itself. A post that fails is shown and keeps the window open
// with the record.
#include "platform/db/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <QString>
#include <utility>
#include <vector>

namespace ui {

inline const QString SaveChangesQuestion = QStringLiteral("Save changes of current record ?");

enum class OnClose { Ask, Save };

class UnsavedRecords {
public:
    // Watches a dataset (again: the rule is replaced).
    void watch(db::Dataset &dataset, OnClose rule);

    // Is a record of the window changed and not yet saved (or a value typed
    // in one of its editors not yet stored)?
    bool pending(QWidget *window) const;

    // Settles every watched dataset in the order watched, then the rows of
    // the editable grids inside `window`, after storing the values still
    // waiting in its editors: true when the window may close.
    bool settle(QWidget *window);
    // Settles one dataset's pending record by the rule.
    static bool settle(db::Dataset &dataset, OnClose rule);

private:
    using Watched = std::vector<std::pair<QPointer<db::Dataset>, OnClose>>;
    // The watched datasets, then those of the window's editable grids.
    Watched all(QWidget *window) const;
    Watched m_watched;
};

} // namespace ui
