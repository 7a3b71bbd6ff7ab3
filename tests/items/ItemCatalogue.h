#pragma once
// A catalogue of many items written in one statement on the server, for the
// tests and benchmarks of the item window on a full-size master.
#include "platform/db/Connection.h"

#include <QString>

namespace testsupport {

// Items I000000 .. I<count-1> (normal items, every tenth a package), each
// with a balance row in `store`.
inline void FillItemCatalogue(db::Database app, db::Database stk, int count, const QString &store)
{
    db::execSql(app, QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE C VARCHAR(15);
BEGIN
  WHILE (I < %1) DO BEGIN
    C = 'I' || LPAD(:I, 6, '0');
    INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_TYPE, M_BARCODE, M_ALU,
      M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,
      M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_CS_ROW, M_CS_COL,
      M_STATUS, M_BRAND, M_CATEGORY, M_GROUP, M_DEPARTMENT, M_GST_CODE_INPUT, M_GST_CODE_OUTPUT)
    VALUES (:C, :C, :C || '-' || :C, 'Catalogue item number ' || :I, 'Article ' || :I,
      IIF(MOD(:I, 10) = 9, 'CP', 'NM'), '955' || LPAD(:I, 10, '0'), 'A' || :C,
      1, 1, 1, 1, 1, 1, MOD(:I, 97) + 0.5, MOD(:I, 97) + 0.5, 0, '2080-01-01', 0, 0, 1, 0, 0, 0,
      '00000000000000000000', 'BR' || MOD(:I, 7), 'CA' || MOD(:I, 5), 'GR' || MOD(:I, 3), 'DP' || MOD(:I, 4),
      'TX', 'SR');
    I = I + 1;
  END
END)").arg(count));
    db::execSql(stk, QString(R"(
EXECUTE BLOCK (S VARCHAR(4) = ?) AS
DECLARE I INTEGER = 0;
DECLARE C VARCHAR(15);
BEGIN
  WHILE (I < %1) DO BEGIN
    C = 'I' || LPAD(:I, 6, '0');
    INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)
    VALUES (:S, :C, :C, :C || '-' || :C, MOD(:I, 50), MOD(:I, 97) + 0.5);
    I = I + 1;
  END
END)").arg(count), {store});
}

} // namespace testsupport
