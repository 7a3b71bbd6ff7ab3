#include "StockLedger.h"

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
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST, S_UPDATE, " + columns +
                 ") VALUES (?, ?, ?, ?, ?, ?, " + zeros + ")",
             {key.store, key.plucode, key.linkcode, key.plulinkid, roundCost(unitCost),
              QDateTime::currentDateTime()});
    return true;
}

bool AddCommitOut(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow)
{
    // an increment in SQL: two users committing the same item never write
    // over each other's figure
    const QString add = QStringLiteral("UPDATE STK_MOVEMENT SET S_COMMIT_OUT = COALESCE(S_COMMIT_OUT, 0) + ?,"
                                       " S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    const QVariantList values{quantity, QDateTime::currentDateTime(), key.store, key.plulinkid};
    if (db::exec(stk, add, values) > 0)
        return true;
    if (!costOfNewRow)
        return false;
    EnsureBalanceRow(stk, key, costOfNewRow());
    return db::exec(stk, add, values) > 0;
}

} // namespace stock
