#pragma once
// How a data-aware control follows its dataset: it shows its field again
// after every change of state, row or value. Shared by the controls only.
#include "platform/db/Dataset.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace ui::detail {

// Connects the signals after which `control` shows its field again.
template <class Control>
QList<QMetaObject::Connection> followDataset(db::Dataset *dataset, Control *control)
{
    QList<QMetaObject::Connection> links;
    if (!dataset)
        return links;
    const auto refresh = [control] { control->RefreshFromField(); };
    links << QObject::connect(dataset, &db::Dataset::stateChanged, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::currentRowChanged, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::rowsReset, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::rowChanged, control, refresh);
    return links;
}

inline void unlink(QList<QMetaObject::Connection> &links)
{
    for (const auto &c : std::as_const(links))
        QObject::disconnect(c);
    links.clear();
}

} // namespace ui::detail
