#pragma once

// Gives every data field of the table's record being edited that is still
// empty a value of its type ("R1", 1 Jan 2024, false, 1), read-only fields
// too, so a new record passes its required checks; the fields named in
// `skip` (those the program fills itself) are left alone.

#include "platform/db/Table.h"
#include "platform/ui/Guard.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <algorithm>

namespace testsupport {

inline void FillEmptyFields(db::Table &t, const QStringList &skip = {})
{
    for (int i = 0; i < t.fieldCount(); ++i) {
        db::Field &f = t.field(i);
        if (!f.isData() || !f.asVariant().isNull() || skip.contains(f.name()))
            continue;
        ui::RunGuarded([&] {
            const bool wasReadOnly = f.readOnly();
            f.setReadOnly(false);
            switch (f.type()) {
            case QMetaType::QString: f.setValue(QString("R1").left(std::max(1, f.size()))); break;
            case QMetaType::QDate: f.setValue(QDate(2024, 1, 1)); break;
            case QMetaType::QDateTime: f.setValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0))); break;
            case QMetaType::Bool: f.setValue(false); break;
            default: f.setValue(1); break;
            }
            f.setReadOnly(wasReadOnly);
        });
    }
}

} // namespace testsupport
