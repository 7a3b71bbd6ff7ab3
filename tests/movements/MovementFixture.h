/*
 * MovementTest builds a temporary environment per test, registers the movement kinds and fills in
 * one store and two items; TaxedMovementTest adds rounding and input taxes for the return tests.
 * Tests create a document module over the three databases, add lines to it and read the outcome
 * with direct SQL. Settings and registered kinds are program-wide, unlike the databases, so
 * whatever SetUp changes there is put back in TearDown. Derived fixtures must call the base SetUp
 * first and the base TearDown last.
 */
#pragma once
// Fresh databases with two stores (S01, the working one, and S02), a few
// items, the five movement kinds registered and the stock log on.
#include "movements/dm_Movements.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program finds its settings and log files through AppPath, so it is pointed at the
        // test's own folder before anything else runs.
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        movements::RegisterMovementKinds();
        // Store S01 alone exists after this; a test that needs S02 adds it itself, as TransferTest
        // does.
        addStore("S01");
        addItem("P1", "NM", 2.5);
        addItem("P2", "NM", 4.0);
    }
    void TearDown() override
    {
        // Kinds are registered for the whole process, so each one is removed again by its letter;
        // the next SetUp registers them afresh.
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
        SetLogSettings(LogSettings());
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        NOT_ACCEPT_THE_ITEM.clear();
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // Any letter not listed gives a transfer out, so a mistyped letter is not reported. The caller
    // owns the module.
    std::unique_ptr<TdmMovement> module(const QString &letter)
    {
        if (letter == "A") return std::make_unique<TdmAdjustment>(sys(), app(), stk());
        if (letter == "C") return std::make_unique<TdmProduction>(sys(), app(), stk());
        if (letter == "E") return std::make_unique<TdmReturn>(sys(), app(), stk());
        if (letter == "N") return std::make_unique<TdmSupplierReturn>(sys(), app(), stk());
        return std::make_unique<TdmTransferOut>(sys(), app(), stk());
    }

    void addStore(const QString &store)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, "Store " + store});
    }
    // The link id is the code with "-1" added, so P1 becomes P1-1; every helper here builds it in
    // the same way. The unit cost also serves as the order cost, and the barcode equals the code.
    void addItem(const QString &plucode, const QString &type, double unitCost, const QString &serial = "F")
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, ?)",
                 {plucode, plucode + "-1", "Item " + plucode, plucode, unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial});
    }
    // Updates the row of this store and item or creates it, so it can be called repeatedly. Each
    // call also sets the average cost back to 3.5, so another average has to be written
    // afterwards.
    void setBalance(const QString &plucode, double balance, const QString &store = "S01")
    {
        db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_AVGCOST) VALUES (?, ?, '1', ?, ?, 3.5) MATCHING (S_STORE, S_PLULINKID)",
                 {store, plucode, plucode + "-1", balance});
    }
    // Fills the fields by position and uses the same link id as addItem, so the line matches an
    // item added there.
    static documents::LineInput line(const QString &plucode, double qty, double cost = 0)
    {
        return {plucode, "1", plucode + "-1", plucode, qty, cost, 0, QString(), {}};
    }
    // Table and column names cannot be bound as parameters, so they are joined into the text; the
    // id is bound.
    QString column(const QString &table, const QString &column, const QString &id)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM " + table + " WHERE S_ID = ?", {id}).toString();
    }
    // The actions of the stock log lines ("Insert", "Delete", ...) in order.
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    // A member, so it is created before SetUp and destroyed after TearDown, and each test has its
    // own.
    testsupport::TestEnv env;
};

// The returns' databases: two-decimal rounding and three input taxes (SR 6 %
// standard, ZR zero-rated, NR out of scope).
class TaxedMovementTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        // The digits are used together with this switch, so both are set here and both are reset
        // in TearDown.
        GENERAL_ROUNDING_CALCULATION = true;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = QtyRoundDigits = -2;   // two decimals
        addTax("T1", "SR", "S", 6);
        addTax("T2", "ZR", "Z", 0);
        addTax("T3", "NR", "O", 0);
    }
    void TearDown() override
    {
        GENERAL_ROUNDING_CALCULATION = false;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = QtyRoundDigits = 0;
        MovementTest::TearDown();
    }
    // Adds an input tax ('I'). It is active unless the caller passes another flag.
    void addTax(const QString &code, const QString &symbol, const QString &group, double rate,
                const QString &active = "T")
    {
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                        " M_ACTIVE) VALUES (?, '1', ?, 'I', ?, ?, ?)",
                 {code, symbol, group, rate, active});
    }
    // A line with its input tax rate and group.
    static documents::LineInput taxed(const QString &plucode, double qty, double cost, double pcn, const QString &group)
    {
        // Starts from a plain line and adds the tax as extra column values, for example rate 6
        // with group "S" for the standard tax. The caller must pass a pair that belongs together;
        // nothing here looks it up.
        documents::LineInput l = line(plucode, qty, cost);
        l.values = {{"S_GST_PCN_I", pcn}, {"S_GST_TYPE_I", group}};
        return l;
    }
};
