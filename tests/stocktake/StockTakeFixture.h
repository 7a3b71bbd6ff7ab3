/*
 * Supports tests that build a stock take, run it through entry or posting, and read the outcome
 * from the databases. SetUp registers the stock-take kind before it touches the kind's hooks, then
 * adds the stores and creates the module; TearDown takes the kind out again and resets globals
 * that tests change. A typical test calls addItem() and setRow(), makes a held document with
 * document(), acts on it, and checks it with row(), serial(), column() or storeMark(). The
 * module's Store is shared state: it decides which store a new document belongs to.
 */
#pragma once
// Fresh databases with two stores (S01, where the count runs, and S02), the
// stock-take kind registered, posting on and the stock log written.
#include "stocktake/StockTakeKind.h"
#include "stocktake/dm_StockTake.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

class StockTakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        SERIAL_NUMBER = "F";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        stocktake::RegisterStockTakeKind();
        // The hooks belong to the registered kind, so this has to follow the registration. The
        // serial work folder is placed under the test's own directory, which keeps working files
        // of different tests apart.
        stocktake::RegisteredStockTakeHooks()->serialWorkFolder = env.path("SNCheck");
        addStore("S01");
        addStore("S02");
        dm = std::make_unique<TdmStockTake>(sys(), app(), stk(), his());
        dm->Store = "S01";
    }
    void TearDown() override
    {
        dm.reset();
        // Kinds are registered for the whole process under their letter, so the entry made in
        // SetUp has to be removed for tests that follow.
        documents::UnregisterKind("T");
        SetLogSettings(LogSettings());
        SERIAL_NUMBER = "F";
        // A test may set this to "T" to have inactive items refused; left standing, it would
        // change how later tests accept codes.
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }
    db::Database his() { return env.db("POSHIS"); }

    void addStore(const QString &store)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, "Store " + store});
    }
    // The type and the cost have no defaults here. `serial` "T" makes a serial number item, and
    // `active` "F" an inactive one.
    void addItem(const QString &plucode, const QString &type, double unitCost, const QString &serial = "F",
                 const QString &active = "T")
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, ?, ?)",
                 {plucode, plucode + "-1", "Item " + plucode, "B" + plucode, unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial, active});
    }
    // Unlike the preparation fixture's helper, this takes a quantity with each part, for instance
    // {{"A", 2}, {"B", 0.5}}.
    void addParts(const QString &package, const std::vector<std::pair<QString, double>> &parts)
    {
        for (const auto &[part, qty] : parts)
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                     {package, package + "-1", part, part + "-1", qty});
    }
    // The store's row as a preparation (and earlier counts) left it.
    void setRow(const QString &plucode, double previous, double counted, double balance, const QString &flag,
                const QString &store = "S01")
    {
        // setRow("P1", 1, 0, 0, "Y") gives a prepared item with a previous balance of 1, nothing
        // counted and a balance of 0. The average cost is 1.25 in each row.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE_PREV,"
                        " S_STKTAKE, S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST) VALUES (?, ?, '1', ?, ?, ?, ?, ?, 1.25)",
                 {store, plucode, plucode + "-1", previous, counted, balance, flag});
    }
    // S_BALANCE_PREV, S_STKTAKE, S_BALANCE, S_AVGCOST, S_STKTAKE_FLAG, S_LCDATE of the store's row.
    db::Row row(const QString &plucode, const QString &store = "S01")
    {
        const auto rows = db::rows(stk(), "SELECT S_BALANCE_PREV, S_STKTAKE, S_BALANCE, S_AVGCOST, S_STKTAKE_FLAG,"
                                          " S_LCDATE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                   {store, plucode + "-1"});
        // A missing row gives a db::Row without cells, so a test that reads a cell by index must
        // have made the row first. Index 2, the balance, is the one posting tests look at.
        return rows.empty() ? db::Row{} : rows.front();
    }
    // The link code, link id and barcode follow the same pattern as addItem(), so the line matches
    // the item of that code.
    static documents::LineInput line(const QString &plucode, double qty)
    {
        return {plucode, "1", plucode + "-1", "B" + plucode, qty, 0, 0, QString(), {}};
    }
    // The header is created by the module, so it gets a real number and id; the remark and a fixed
    // date are then written directly. An empty list leaves a document with a header and no lines.
    QString document(const std::vector<documents::LineInput> &lines, const QString &remark = "COUNT A")
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = ?, S_DATE = ? WHERE S_ID = ?",
                 {remark, QDateTime(QDate(2026, 3, 14), QTime(0, 0)), id});
        if (!lines.empty()) {
            // EXPECT is used because the ASSERT macros return without a value, which does not
            // compile in a function that returns the id.
            EXPECT_TRUE(dm->AddLines(id, "H", lines));
        }
        return id;
    }
    // Inserts directly, without the module's checks. seqNo has to be the number of the document's
    // line for that item; lines count from 1.
    void addSerials(const QString &id, int seqNo, const QString &plucode, const QStringList &serials)
    {
        for (const QString &sn : serials)
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {id, seqNo, plucode + "-1", sn});
    }
    // By default S_REMARK_2 is bound as a null QVariant and not as an empty text, so a test can
    // set up either.
    void addRegister(const QString &plucode, const QString &sn, const QString &store, const QString &status,
                     const QVariant &remark2 = QVariant())
    {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_REMARK_2)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
                 {plucode + "-1", sn, store, status, store, remark2});
    }
    // S_STORE, S_STATUS, S_DOCUMENT_IN, S_REMARK_2 of a serial; empty when unknown.
    QStringList serial(const QString &plucode, const QString &sn)
    {
        const auto rows = db::rows(stk(), "SELECT S_STORE, S_STATUS, S_DOCUMENT_IN, S_REMARK_2 FROM STK_MOVEMENT_SN"
                                          " WHERE S_PLULINKID = ? AND S_SN = ?",
                                   {plucode + "-1", sn});
        // An unknown serial gives an empty list and a known one four entries, in which NULL reads
        // as an empty text.
        if (rows.empty())
            return {};
        QStringList v;
        for (const QVariant &x : rows.front())
            v << x.toString().trimmed();
        return v;
    }
    // The stockPost value travels with this struct, so a test can post with another one without
    // changing the global STOCK_POST.
    static documents::PostingSettings posting(const QString &stockPost = "Y")
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    QString column(const QString &table, const QString &column, const QString &id)
    {
        // The table and column names are joined into the statement because placeholders can carry
        // only values. One value comes back, so on a line table this suits documents with a single
        // line.
        return db::scalar(stk(), "SELECT " + column + " FROM " + table + " WHERE S_ID = ?", {id}).toString();
    }
    QString storeMark(const QString &store = "S01")
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed();
    }
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    // Stands before dm so that the databases are still there when the module is destroyed.
    testsupport::TestEnv env;
    std::unique_ptr<TdmStockTake> dm;
};
