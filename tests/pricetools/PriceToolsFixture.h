#pragma once
// The price tools' tests: the item fixture with price levels, costs and
// price rows put straight into the tables, and a trigger that makes chosen
// writes fail so a test can see what a failure leaves behind.
#include "../items/ItemFixture.h"

#include "platform/db/Sql.h"

class PriceToolsTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        GENERAL_ROUNDING_CALCULATION = false;
        PRICE_ROUNDING_CALCULATION = false;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
    }
    void level(const QString &code, const QString &costType = "U")
    {
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE, M_AUTO_ADD) VALUES (?, ?, ?, 'F')",
                 {code, code + " price", costType});
    }
    // Items I0001 .. In in one transaction (faster than one by one).
    void items(int n, double cost)
    {
        db::Transaction t(app);
        for (int i = 1; i <= n; ++i)
            addItem(code(i));
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ?", {cost});
        t.commit();
    }
    static QString code(int i) { return QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0')); }
    void costs(const QString &code, double unit, double warehouse = 0)
    {
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_LOCALCOST = ? WHERE M_PLUCODE = ?",
                 {unit, warehouse, code});
    }
    void priceRow(const QString &code, const QString &lvl, double price, double qty = 1, double ofQty = 1,
                  double discPrice = 0)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_DISCPRICE, M_MIX_MATCH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N')",
                 {code, code, code + "-" + code, lvl, price, qty, ofQty, discPrice});
    }
    // One column of the item's price row.
    QVariant priceField(const QString &code, const QString &lvl, const QString &column, double qty = 1,
                        double ofQty = 1)
    {
        return db::scalar(app,
                          "SELECT " + column + " FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? AND "
                          "M_QTY = ? AND M_OFQTY = ?",
                          {code + "-" + code, lvl, qty, ofQty});
    }
    QVariant itemStamp(const QString &code)
    {
        return db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = ?", {code});
    }
    // Updates (and inserts) of `table` in `database` fail for the one key.
    void failWrites(db::Database database, const QString &table, const QString &keyColumn, const QString &key)
    {
        db::runScript(database, "CREATE EXCEPTION E_INJECTED 'injected failure';\n"
                                "SET TERM ^ ;\n"
                                "CREATE TRIGGER T_INJECTED FOR " + table + " BEFORE INSERT OR UPDATE AS BEGIN "
                                "IF (NEW." + keyColumn + " = '" + key + "') THEN EXCEPTION E_INJECTED; END^\n"
                                "SET TERM ; ^\n");
    }
};
