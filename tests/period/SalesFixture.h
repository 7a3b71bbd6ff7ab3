/*
 * Builds the master data and till records for a sales posting, runs it and reads back the flags
 * and balances. Stores go into POSSYS, items and package parts into POSAPP, balances, receipts and
 * receipt lines into POSSTK. SetUp adds store S01, the default store of the other helpers. A test
 * then inserts its records, calls post, which hands all three databases to PostStoreSales, and
 * checks the outcome with mv, lineFlag, receiptFlag and salesFlag.
 */
#pragma once
// Till records, items and stores for the sales-update tests, and the
// readers of what a posting left behind.
#include "period/SalesPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace salestest {

// A day of March 2026, the same month that the short form of post uses, so day(5) lies within
// post(1, 31).
inline QDateTime day(int d) { return QDate(2026, 3, d).startOfDay(); }

class SalesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppPath lives outside the fixture and keeps its value after a test, so each SetUp points
        // it at its own environment. A derived fixture that overrides SetUp must call this one.
        AppPath = env.appPath();
        store("S01");
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }
    period::PostingConnections connections() { return {sys(), app(), stk()}; }

    void store(const QString &code, const QString &region = QString())
    {
        // The sales update mark starts as 'F', so a change made by the posting shows in salesFlag.
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE, M_REGION) VALUES (?, ?, 'P1', 'T', 'F', '', ?)",
                 {code, "Store " + code, region});
    }
    // The cost is stored as both unit cost and order cost. The link code is fixed to '1', as in
    // part and balance, so rows for the same id match.
    void item(const QString &id, const QString &type = "NM", double unitCost = 2)
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_STOCKPACK) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, 'F', 'PCS')",
                 {id.left(15), id, "Item " + id, "B" + id, unitCost, unitCost, QDate(2030, 1, 1).startOfDay(), type});
    }
    // Only links the two ids. The package and its part each need their own call to item.
    void part(const QString &package, const QString &partId, double qty)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                 {package.left(15), package, partId.left(15), partId, qty});
    }
    // The average cost starts at 1, while items and receipt lines default to a cost of 2, so the
    // two can be told apart in a result.
    void balance(const QString &id, double balance, const QString &store = "S01")
    {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                        " VALUES (?, ?, '1', ?, ?, 1)",
                 {store, id.left(15), id, balance});
    }
    // The transaction number doubles as receipt number and the close date as sale time. Lines are
    // not added here; they belong to the receipt through the same store and transaction number.
    // The flag is a QVariant so that a test can also store NULL.
    void receipt(int trans, const QDateTime &close, const QVariant &flag = "N", const QString &status = "NS",
                 const QString &store = "S01")
    {
        db::exec(stk(), "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME,"
                        " SALES_CLOSEDATE, SALES_STATUS, SALES_UPDATE, SALES_NETSALES) VALUES (?, 'C1', ?, ?, ?, ?, ?, ?, 0)",
                 {store, trans, trans, close, close, status, flag});
    }
    // Values of one receipt line. Fields left out keep their defaults: L{"A", 3} is three of item
    // A at net 10 and cost 2, still flagged "N". Tests may fill it by position, so keep the field
    // order.
    struct L {
        QString id;
        double qty = 1, net = 10, disc = 0, sub = 0, cost = 2;
        QString type = "NM";
        QVariant flag = "N";
        QString status = "NS";
    };
    void line(int trans, int seq, const QDateTime &close, const L &l, const QString &store = "S01")
    {
        // Status is bound before the update flag, the other way round than in L.
        db::exec(stk(), "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                        " SDTL_PLULINKID, SDTL_SHORTDESC, SDTL_QTY, SDTL_UOM, SDTL_NETPRICE, SDTL_DISCAMT,"
                        " SDTL_DISCSUBTOTAL, SDTL_UNITCOST, SDTL_ITEMTYPE, SDTL_STATUS, SDTL_UPDATE, SDTL_CLOSEDATE,"
                        " SDTL_DATETIME) VALUES (?, 'C1', ?, ?, ?, ?, 'desc', ?, 'PCS', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {store, trans, seq, l.id.left(15), l.id, l.qty, l.net, l.disc, l.sub, l.cost, l.type, l.status,
                  l.flag, close, close});
    }

    period::StorePostingResult post(const QDate &from, const QDate &thru, bool subtotal = false,
                                    const QString &store = "S01", const period::PostingObserver &o = {})
    {
        period::StorePostingInput in;
        in.store = store;
        in.from = from;
        in.thru = thru;
        in.subtotalDiscount = subtotal;
        in.keyword = "UPDATE";
        return period::PostStoreSales(connections(), in, o);
    }
    // Short form for S01 without an observer: post(1, 15) covers 1 to 15 March 2026.
    period::StorePostingResult post(int from, int thru, bool subtotal = false)
    {
        return post(QDate(2026, 3, from), QDate(2026, 3, thru), subtotal);
    }

    // A column of a balance row; null when the row is missing.
    QVariant mv(const QString &id, const QString &column, const QString &store = "S01")
    {
        // A column name cannot be a bound parameter, so it is joined into the SQL. A null result
        // can also mean that the column itself is NULL.
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                          {store, id});
    }
    // Looks up by transaction and sequence number without the store, as receiptFlag does by
    // transaction, so give receipts of different stores different numbers.
    QVariant lineFlag(int trans, int seq)
    {
        return db::scalar(stk(), "SELECT SDTL_UPDATE FROM POS_SALESDTL WHERE SDTL_TRANSNO = ? AND SDTL_SEQNO = ?",
                          {trans, seq});
    }
    QVariant receiptFlag(int trans)
    {
        return db::scalar(stk(), "SELECT SALES_UPDATE FROM POS_SALES WHERE SALES_TRANSNO = ?", {trans});
    }
    QString salesFlag(const QString &store = "S01")
    {
        // A missing store and a NULL mark both come back as an empty string.
        return db::scalar(sys(), "SELECT M_SALES_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString();
    }

    testsupport::TestEnv env;
};

} // namespace salestest
