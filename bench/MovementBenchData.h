#pragma once
// What the movement benchmarks start from: the program folder, the stores
// (S01 the default), the movement kinds registered, and plain items each
// with a balance row in S01.
#include "BenchFixtures.h"

#include "movements/MovementKinds.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace bench {

// Once per run, before the items: the folder, the default store S01, the
// movement kinds and the stores (each "Store", price level P1).
inline void PrepareMovementStores(const QStringList &stores = {QStringLiteral("S01")})
{
    movements::RegisterMovementKinds();
    UseStores(stores);
}

// A plain item of link code "1" expiring in 2030, and its balance row in S01.
struct BenchItem {
    QString code;
    QString type = QStringLiteral("NM");
    QVariant barcode;      // null: the code
    QVariant serial;       // M_SN; null: none
    QVariant costEffect;   // M_COST_EFFECT; null: none
    QVariant stockPack;    // M_STOCKPACK; null: none
    std::optional<double> balance = 1000000;   // none: no balance row
    double avgCost = 1;
};

inline void AddBenchItem(const BenchItem &item)
{
    db::exec(appDb(),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_COST_EFFECT, M_STOCKPACK)"
             " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, ?, 0, 0, 0, 0, ?, ?, ?, ?)",
             {item.code, item.code + "-1", "Item " + item.code, item.barcode.isNull() ? item.code : item.barcode,
              QDateTime(QDate(2030, 1, 1), QTime(0, 0)), item.type, item.serial, item.costEffect, item.stockPack});
    if (item.balance)
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                          " VALUES ('S01', ?, '1', ?, ?, ?)",
                 {item.code, item.code + "-1", *item.balance, item.avgCost});
}

// Every row of the tables a posting rewrites read once, outside the timing,
// in a transaction of its own. The engine drops the versions a committed
// update left behind when a reader whose transaction began after that
// commit meets them (the connection's long-lived read transaction is too
// old for it); a benchmark that rewrites the same rows run after run would
// otherwise hand the last run's clean-up to whichever variant the
// interleaved order runs next.
inline void CollectOldVersions()
{
    db::Transaction tx(stkDb());
    for (const char *table : {"STK_MOVEMENT", "STK_SLEDGER", "STK_MLEDGER"})
        db::scalar(stkDb(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    tx.commit();
}

} // namespace bench
