#pragma once
// A record being inserted or changed is never dropped without a word when
// its window closes. A window names the datasets it edits and what closing
// does with their pending record:
//   - Save: the record is posted, as leaving a grid row posts it;
//   - Ask:  "Save changes of current record ?" Yes posts it, No drops it,
//           Cancel keeps the window open.
// A post that fails is shown and keeps the window open with the record.
#include "platform/db/Dataset.h"

#include <QPointer>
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

    // Settles every watched dataset in the order watched, after storing the
    // value still waiting in the focused editor: true when the window may
    // close.
    bool settle();
    // Settles one dataset's pending record by the rule.
    static bool settle(db::Dataset &dataset, OnClose rule);

private:
    std::vector<std::pair<QPointer<db::Dataset>, OnClose>> m_watched;
};

} // namespace ui
