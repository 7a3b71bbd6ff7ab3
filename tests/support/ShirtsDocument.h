#pragma once

// The pictures' and the layout test's document: three plain items
// "Cotton shirt, size 1..3" (ITEM1..ITEM3), and a held document of a
// window's kind holding them, two, four and six at a cost of 2.

#include "documents/DocumentKind.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QListWidget>
#include <QString>
#include <QTime>

namespace testsupport {

inline void AddThreeShirts(db::Database app)
{
    for (int i = 1; i <= 3; ++i)
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_CS_ROW, M_CS_COL, M_ACTIVE) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0,"
                 " 0, 'NM', 'F', 0, 0, 'T')",
                 {QString("ITEM%1").arg(i), QString("ITEM%1-1").arg(i), QString("Cotton shirt, size %1").arg(i),
                  QString("955000%1").arg(i), QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
}

// A new held document of the supplier V1, the customer C1 and the
// destination store S02 with the three shirts, shown in its window; its id,
// or empty when the window refused a new document. Errors go through to the
// caller's guard.
inline QString GiveShirtsDocument(TfrmStkMain &form)
{
    TdmStkMain &dm = form.dm();
    form.lvStockMainOL->setCurrentRow(1);
    const QString id = dm.NewDocument();
    if (id.isEmpty())
        return id;
    db::exec(dm.stk(), "UPDATE " + dm.kind().headerTable +
                           " SET S_SUPPLIER = 'V1', S_CUSTOMER = 'C1', S_STORE_TO = 'S02' WHERE S_ID = ?",
             {id});
    const QString status = dm.Header(id).status;
    for (int i = 1; i <= 3; ++i) {
        documents::LineInput line;
        line.plucode = QString("ITEM%1").arg(i);
        line.linkcode = "1";
        line.plulinkid = QString("ITEM%1-1").arg(i);
        line.barcode = QString("955000%1").arg(i);
        line.qty = i * 2;
        line.cost = 2;
        line.price = 3;
        dm.AddLine(id, status, line);
    }
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    form.ApplyLineGridEditability();
    return id;
}

} // namespace testsupport
