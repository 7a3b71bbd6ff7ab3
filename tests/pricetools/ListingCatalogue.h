/*
 * Fills the tables in one call, items first, because the later statements read MAS_STOCK back on
 * the server to derive their rows. Shelf, supplier and changing user follow from the number in the
 * item code, so a test can work out what a given item holds.
 */
#pragma once
// A catalogue for the listings: the item catalogue with, per item, price
// rows at three levels, one supplier link, one additional barcode, a price
// change stamp and a last-user change, and the classification masters.
// Written by a few statements on the server, whatever the count.
#include "../items/ItemCatalogue.h"

#include "platform/db/Sql.h"

namespace testsupport {

inline void FillListingCatalogue(db::Database app, db::Database stk, int count, const QString &store)
{
    FillItemCatalogue(app, stk, count, store);
    db::execSql(app, R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 7) DO BEGIN
    INSERT INTO MAS_BRAND (M_CODE, M_DESC, M_ODESC) VALUES ('BR' || :I, 'Brand name ' || :I, 'Marque ' || :I);
    IF (I < 5) THEN INSERT INTO MAS_CATEGORY (M_CODE, M_DESC, M_ODESC) VALUES ('CA' || :I, 'Category name ' || :I, 'Cat ' || :I);
    IF (I < 3) THEN INSERT INTO MAS_GROUP (M_CODE, M_DESC, M_ODESC) VALUES ('GR' || :I, 'Group name ' || :I, 'Grp ' || :I);
    IF (I < 4) THEN INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('DP' || :I, 'Department name ' || :I, 'Dep ' || :I);
    IF (I < 3) THEN INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_ODESC) VALUES ('SU' || :I, 'Supplier name ' || :I, 'Sup ' || :I);
    IF (I < 6) THEN INSERT INTO MAS_SHELF (M_CODE, M_DESC, M_ODESC) VALUES ('SH' || :I, 'Shelf name ' || :I, 'Sh ' || :I);
    I = I + 1;
  END
END)");
    for (const char *level : {"L1", "L2", "L3"})
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES (?, ?)", {QString(level), "Level " + QString(level)});
    db::execSql(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'CLERK', 'x')");
    db::execSql(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('BOB', 'Bob Tan', 'CLERK', 'x')");
    // Needs item codes of one character followed by digits, or the cast fails. The divisors 6 and
    // 3 match the shelves and suppliers written above: item number 13 gets SH1, SU1 and BOB.
    db::execSql(app, R"(
UPDATE MAS_STOCK SET M_SHELF = 'SH' || MOD(CAST(SUBSTRING(M_PLUCODE FROM 2) AS INTEGER), 6),
  M_DEFAULT_SUPPLIER = 'SU' || MOD(CAST(SUBSTRING(M_PLUCODE FROM 2) AS INTEGER), 3),
  M_USER_CHANGE = IIF(MOD(CAST(SUBSTRING(M_PLUCODE FROM 2) AS INTEGER), 2) = 0, 'ANN', 'BOB'),
  M_DATE_CHANGE = '2024-05-06', M_USER = 'ANN', M_UNITCOST_OLD = 1, M_UPDATE_COST = '2024-05-06 10:00:00')");
    // The cross join gives three rows per item. A unit cost of 10 at L1 becomes price 15, profit
    // 5, markup 50 and markdown about 33.3. The level codes are spelled out again here and must
    // match the MAS_PRICELEVEL rows above.
    db::execSql(app, R"(
INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE, M_PROFIT,
  M_MARKUP, M_MARKDOWN, M_UPDATE_PRICE, M_USER, M_PRICE_OLD)
SELECT S.M_PLUCODE, S.M_LINKCODE, S.M_PLULINKID, L.M_CODE, 1, 1, S.M_UNITCOST * L.F, S.M_UNITCOST * (L.F - 1),
  (L.F - 1) * 100, (L.F - 1) * 100 / L.F, '2024-05-06 11:00:00', 'ANN', S.M_UNITCOST
FROM MAS_STOCK S CROSS JOIN (SELECT 'L1' M_CODE, 1.5 F FROM RDB$DATABASE UNION ALL
  SELECT 'L2', 1.25 FROM RDB$DATABASE UNION ALL SELECT 'L3', 1.1 FROM RDB$DATABASE) L)");
    // Copies M_DEFAULT_SUPPLIER, so it has to run after the update that sets it.
    db::execSql(app, R"(
INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER)
SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DEFAULT_SUPPLIER FROM MAS_STOCK)");
    db::execSql(app, R"(
INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) SELECT M_PLULINKID, 'X' || M_PLUCODE FROM MAS_STOCK)");
}

} // namespace testsupport
