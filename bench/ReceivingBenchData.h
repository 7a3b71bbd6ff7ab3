#pragma once
// What the receiving benchmarks start from: the store S01, the supplier
// SUP1 and a run of active items M0, M1 ... (unit cost 2, order cost 3),
// each with its store's balance row, written in one transaction.
#include "platform/db/Sql.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace bench {

struct ReceivingData {
    int items = 0;
    QString supplierName = QStringLiteral("S");
    QVariant supplierGstNo;   // null: none
    QVariant serialFlag;      // the items' M_SN; null: none
    // Writes the balance row of an item (code M<n>, link code "1").
    std::function<void(const QString &plucode)> balanceRow;
};

inline void AddReceivingData(db::Database sys, db::Database app, db::Database stk, const ReceivingData &data)
{
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                  " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_GST_NO) VALUES ('SUP1', ?, 'F', ?)",
             {data.supplierName, data.supplierGstNo});
    db::Transaction tx(std::vector<db::Database>{app, stk});
    for (int i = 0; i < data.items; ++i) {
        const QString item = "M" + QString::number(i);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 3, 0, '2030-01-01', 0, 0, 0, 0,"
                 " 'NM', 'T', 0, 0, ?)",
                 {item, item + "-1", "Item " + item, item, data.serialFlag});
        if (data.balanceRow)
            data.balanceRow(item);
    }
    tx.commit();
}

} // namespace bench
