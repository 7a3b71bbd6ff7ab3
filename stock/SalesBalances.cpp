#include "StockLedger.h"

#include "platform/db/SharedRows.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace stock {

namespace {
double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}
} // namespace

bool EnsureBalanceRow(db::Database stk, const BalanceKey &key, double unitCost, NewRowOf kind)
{
    if (db::exists(stk, "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                   {key.store, key.plulinkid}))
        return false;
    const QString columns = kind == NewRowOf::SalesOrder
                                ? QStringLiteral("S_COMMIT_OUT")
                                : QStringLiteral("S_COMMIT_IN, S_BALANCE, S_DELIVERY, S_DELIVERY_AMT, S_YDELIVERY,"
                                                 " S_YDELIVERY_AMT");
    const QString zeros = kind == NewRowOf::SalesOrder ? QStringLiteral("0") : QStringLiteral("0, 0, 0, 0, 0, 0");
    // another writer may make the row between the look and the insert
    return db::insertUnlessPresent(stk,
                                   "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST,"
                                   " S_UPDATE, " + columns + ") VALUES (?, ?, ?, ?, ?, ?, " + zeros + ")",
                                   {key.store, key.plucode, key.linkcode, key.plulinkid, roundCost(unitCost),
                                    WriteTime()});
}

bool AddCommitOut(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow)
{
    // an increment in SQL: two users committing the same item never write
    // over each other's figure
    const QString add = QStringLiteral("UPDATE STK_MOVEMENT SET S_COMMIT_OUT = COALESCE(S_COMMIT_OUT, 0) + ?,"
                                       " S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    const QVariantList values{quantity, WriteTime(), key.store, key.plulinkid};
    if (db::exec(stk, add, values) > 0)
        return true;
    if (!costOfNewRow)
        return false;
    EnsureBalanceRow(stk, key, costOfNewRow());
    return db::exec(stk, add, values) > 0;
}

int ClearCommitOut(db::Database stk, const QString &store)
{
    return db::exec(stk, "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 0, S_UPDATE = ? WHERE S_STORE = ?"
                         " AND COALESCE(S_COMMIT_OUT, 0) <> 0",
                    {WriteTime(), store});
}

void PostDelivery(db::Database stk, const BalanceKey &key, const DeliveryMove &move, double unitCost)
{
    QString sql = QStringLiteral("UPDATE STK_MOVEMENT SET S_LSDATE = ?, S_UPDATE = ?");
    QVariantList values{move.date.isValid() ? QVariant(QDateTime(move.date, QTime(0, 0))) : QVariant(),
                        WriteTime()};
    if (move.movesBalance) {
        sql += QStringLiteral(", S_BALANCE = COALESCE(S_BALANCE, 0) - ?, S_DELIVERY = COALESCE(S_DELIVERY, 0) + ?,"
                              " S_DELIVERY_AMT = COALESCE(S_DELIVERY_AMT, 0) + ?,"
                              " S_YDELIVERY = COALESCE(S_YDELIVERY, 0) + ?,"
                              " S_YDELIVERY_AMT = COALESCE(S_YDELIVERY_AMT, 0) + ?");
        values << move.quantity << move.quantity << move.amount << move.quantity << move.amount;
    }
    if (move.writesCodes) {
        sql += QStringLiteral(", S_PLUCODE = ?, S_LINKCODE = ?");
        values << key.plucode << key.linkcode;
    }
    sql += QStringLiteral(" WHERE S_STORE = ? AND S_PLULINKID = ?");
    values << key.store << key.plulinkid;
    if (db::exec(stk, sql, values) > 0)
        return;
    EnsureBalanceRow(stk, key, unitCost, NewRowOf::Delivery);
    db::exec(stk, sql, values);
}

void SetSerialStatus(db::Database stk, const QString &plulinkid, const QString &serial, const QString &storeIn,
                     const QString &status, const QDate &today)
{
    db::exec(stk,
             "UPDATE STK_MOVEMENT_SN SET S_STATUS = ?, S_MODIFY_DATE = ?"
             " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE_IN = ?",
             {status, today, plulinkid, serial, storeIn});
}

} // namespace stock
