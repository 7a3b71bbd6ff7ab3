#include "stock/StockLedger.h"

#include "platform/db/Sql.h"

namespace stockledger {

void AddBalanceRow(db::Database stock, const QString &store, const ItemKey &item, const QDateTime &now)
{
    db::exec(stock,
             "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_UPDATE) VALUES (?, ?, ?, ?, ?)",
             {store, item.pluCode, item.linkCode, item.pluLinkId, now});
}

} // namespace stockledger
