/*
 * Gives preparation tests four databases, writers that insert store, item, movement, serial and
 * period rows, and readers that turn the results into plain values for comparison. SetUp sets the
 * process-wide state first (application path, default store, log settings, clock), then adds the
 * stores and creates the data module; TearDown drops the module and resets the log settings and
 * the clock. The helpers go straight to the databases through sys(), app(), stk() and his(), so a
 * check does not pass through the module being tested. Rows of different tables meet on the link
 * id, which the helpers build as the item code plus "-1".
 */
#pragma once
// Fresh databases with two stores (S01 prepared, S02 left alone), items with
// every code filled, and the preparation's data module on the test's
// connections; the stock log is written so that its lines can be checked.
#include "stocktake/dm_Preparation.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

class PreparationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        // The shell clock stands still at 10:20:30 on 14 March 2026, so stamps taken from it can
        // be compared with constants. The month end in request() lies in the same month.
        SetClockForTests([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)); });
        addStore("S01");
        addStore("S02");
        dm = std::make_unique<TdmPreparation>(sys(), app(), stk(), his());
    }
    void TearDown() override
    {
        // The module goes before the settings are reset, so it never runs with half-restored
        // globals.
        dm.reset();
        SetLogSettings(LogSettings());
        // An empty function replaces the fixed clock; without this, later tests in the same
        // process would still run on 14 March 2026.
        SetClockForTests({});
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }
    db::Database his() { return env.db("POSHIS"); }

    // M_DOCUMENT_UPDATE starts as an empty text; storeMark() reads the same column back.
    void addStore(const QString &store)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, "Store " + store});
    }
    // An item with every code filled; `brand` stands for all five classifications.
    void addItem(const QString &plucode, const QString &type = "NM", double unitCost = 2.5,
                 const QString &brand = "B1", const QString &serial = "F")
    {
        // The codes derive from plucode: "P1" gets the link id "P1-1", the barcode "BP1" and the
        // ALU "AP1", so each can be told from the others in a result. unitCost is bound twice, for
        // the unit cost and the order cost.
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE, M_BRAND,"
                 " M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_COLOR, M_SIZE)"
                 " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, ?, 'T', ?, ?, ?, ?, ?,"
                 " 'RED', 'XL')",
                 {plucode, plucode + "-1", "Item " + plucode, "B" + plucode, "A" + plucode, unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial, brand, brand, brand, brand, brand});
    }
    // Writes one row for each part with quantity 1; an empty list writes nothing. The package and
    // its parts need their own addItem() calls, as this fills only the link table.
    void addParts(const QString &package, const QStringList &parts)
    {
        for (const QString &part : parts)
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, 1)",
                     {package, package + "-1", part, part + "-1"});
    }
    // The average cost is fixed at 1.25, unlike addItem()'s default unit cost of 2.5, so a test
    // can see which of the two a result was taken from. The arguments run balance, flag, previous,
    // counted, which is not the order used by setRow() in the stock-take fixture.
    void setRow(const QString &plucode, double balance, const QString &flag, double previous = 0, double counted = 0,
                const QString &store = "S01")
    {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_STKTAKE_FLAG, S_BALANCE_PREV, S_STKTAKE, S_AVGCOST) VALUES (?, ?, '1', ?, ?, ?, ?, ?, 1.25)",
                 {store, plucode, plucode + "-1", balance, flag, previous, counted});
    }
    // Inside this class the plain name Row means this struct, so database rows have to be written
    // db::Row. `exists` tells a missing row from one whose figures are all zero.
    struct Row {
        bool exists = false;
        double previous = 0, counted = 0, balance = 0, average = 0;
        QString flag;
    };
    Row row(const QString &plucode, const QString &store = "S01")
    {
        const auto rows = db::rows(stk(), "SELECT S_BALANCE_PREV, S_STKTAKE, S_BALANCE, S_AVGCOST, S_STKTAKE_FLAG"
                                          " FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                   {store, plucode + "-1"});
        if (rows.empty())
            return {};
        const db::Row &r = rows.front();
        // The struct is filled by position, so the column order of the SELECT and the member order
        // of Row must change together. The flag is trimmed so that padding in the column does not
        // matter.
        return {true, r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble(), r[4].toString().trimmed()};
    }
    // The store is written both as the current store and as S_STORE_IN.
    void addSerial(const QString &plucode, const QString &sn, const QString &status, const QString &remark2 = QString(),
                   const QString &store = "S01")
    {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_REMARK_2)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
                 {plucode + "-1", sn, store, status, store, remark2});
    }
    // S_STATUS and S_REMARK_2 of a serial.
    QString serial(const QString &plucode, const QString &sn)
    {
        const auto rows = db::rows(stk(), "SELECT S_STATUS, S_REMARK_2 FROM STK_MOVEMENT_SN WHERE S_PLULINKID = ?"
                                          " AND S_SN = ?",
                                   {plucode + "-1", sn});
        // An unknown serial gives "?", while a known one with blank status and remark gives "/",
        // so the two cases stay apart.
        return rows.empty() ? "?" : rows.front()[0].toString().trimmed() + "/" + rows.front()[1].toString().trimmed();
    }
    // In this table the store is held in M_CODE, while the serial list below keeps it in M_STORE.
    // Duplicates are not removed, so an item listed twice shows up twice.
    QStringList listed(const QString &store = "S01")
    {
        QStringList codes;
        for (const db::Row &r : db::rows(his(), "SELECT M_PLUCODE FROM MAS_STOCK_TAKE WHERE M_CODE = ? ORDER BY M_PLUCODE",
                                         {store}))
            codes << r[0].toString().trimmed();
        return codes;
    }
    // Each entry reads "code:serial", sorted by code and then by serial.
    QStringList listedSerials(const QString &store = "S01")
    {
        QStringList sns;
        for (const db::Row &r : db::rows(his(), "SELECT M_PLUCODE, M_SN FROM MAS_STOCK_TAKE_SN WHERE M_STORE = ?"
                                                " ORDER BY M_PLUCODE, M_SN",
                                         {store}))
            sns << r[0].toString().trimmed() + ":" + r[1].toString().trimmed();
        return sns;
    }
    // "date|period|memo" of the store's period rows.
    QStringList periods(const QString &store = "S01")
    {
        QStringList out;
        // The memo is the one text left untrimmed, so line breaks at its end, such as in
        // addPeriod()'s default "old\r\n", stay part of the comparison.
        for (const db::Row &r : db::rows(stk(), "SELECT S_DATE, S_PERIOD, S_MEMO FROM STK_PERIOD_CLOSE WHERE S_STORE = ?"
                                                " ORDER BY S_DATE, S_PERIOD",
                                         {store}))
            out << r[0].toDateTime().date().toString("yyyy-MM-dd") + "|" + r[1].toString().trimmed() + "|" +
                       r[2].toString();
        return out;
    }
    void addPeriod(const QDate &date, const QString &period, const QString &memo = "old\r\n",
                   const QString &store = "S01")
    {
        db::exec(stk(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, ?, ?, ?)",
                 {QDateTime(date, QTime(0, 0)), store, period, memo});
    }
    // A NULL mark and a store that does not exist both come back as an empty text here.
    QString storeMark(const QString &store = "S01")
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed();
    }
    // Reads under the same path that SetUp put into AppPath, and relies on STOCKE_LOG being
    // switched on there.
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    TdmPreparation::RunRequest request(bool addOn = false)
    {
        TdmPreparation::RunRequest r;
        r.store = "S01";
        r.monthEnd = QDate(2026, 3, 31);
        r.addOn = addOn;
        r.user = "ADMIN";
        return r;
    }
    // One pair of bounds serves all five classifications, matching addItem(), which writes its
    // `brand` into the same five columns. To test a single bound, change that field on the
    // returned value.
    static stocktake::PreparationRanges ranges(const QString &from, const QString &to)
    {
        stocktake::PreparationRanges r;
        r.filtered = true;
        r.brandFrom = r.categoryFrom = r.groupFrom = r.departmentFrom = r.shelfFrom = from;
        r.brandTo = r.categoryTo = r.groupTo = r.departmentTo = r.shelfTo = to;
        return r;
    }

    // Declared before dm, so it is destroyed after it: members go in reverse order, and the
    // databases outlive the module that works on them.
    testsupport::TestEnv env;
    std::unique_ptr<TdmPreparation> dm;
};
