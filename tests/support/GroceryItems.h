#pragma once

// The six grocery items the movement windows' pictures show (codes 100001
// to 100006, cost 1.25 a step, 500 in store S01), so every picture lists
// the same goods. A window that shows the average cost may give its own
// step; `extraColumn`/`extraValue` set one more item column the window shows.

#include "platform/db/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace testsupport {

inline void AddGroceryItems(db::Database app, db::Database stk, double avgCostStep = 1.25,
                            const QString &extraColumn = QString(), const QString &extraValue = QString())
{
    const char *names[] = {"Jasmine Rice 5kg", "Olive Oil 1L", "Green Tea 100 Bags", "Dish Soap Lemon 750ml",
                           "Paper Towels 6 Rolls", "Orange Juice 2L"};
    const QString extra = extraColumn.isEmpty() ? QString() : ", " + extraColumn;
    const QString extraMark = extraColumn.isEmpty() ? QString() : QStringLiteral(", ?");
    for (int i = 1; i <= 6; ++i) {
        const QString code = QString("10000%1").arg(i);
        QList<QVariant> values{code, code + "-1", names[i - 1], "955" + code + "0", 1.25 * i, 1.25 * i,
                               QDateTime(QDate(2030, 1, 1), QTime(0, 0))};
        if (!extraColumn.isEmpty())
            values << extraValue;
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN" +
                     extra + ") VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, 'NM', 'F'" +
                     extraMark + ")",
                 values);
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                      " VALUES ('S01', ?, '1', ?, 500, ?)",
                 {code, code + "-1", avgCostStep * i});
    }
}

} // namespace testsupport
