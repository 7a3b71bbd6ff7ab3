#pragma once
// The date boxes of the promotion-side windows: a calendar drop-down in
// day/month/year, opened on today's date.
#include "platform/ui/Layout.h"
#include "shell/Clock.h"

#include <QDateEdit>

namespace promotions {

inline QDateEdit *makeDate(QWidget *parent, const QString &name)
{
    auto *d = ui::make<QDateEdit>(parent, name);
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
    d->setDate(Now().date());
    return d;
}

} // namespace promotions
