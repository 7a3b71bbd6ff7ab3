#pragma once
// The data of the stock-take preparation and pre-listing: the stores and
// the range lookups, the item selection, the items whose empty codes block
// every preparation, the month check and the run itself.
//
// A run is whole or nothing: the balances, flags, serials and period row of
// the stock database and both count lists of the history database change in
// one transaction over the two databases (two-phase commit), while the store
// is held by its process mark ("X" preparing, "Y" pre-listing), which is let
// go on every path.
#include "stocktake/PreparationRules.h"

#include "platform/db/Connection.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TdmPreparation {
public:
    TdmPreparation(db::Database sys, db::Database app, db::Database stk, db::Database his);

    db::Database sys() const { return m_sys; }
    db::Database app() const { return m_app; }
    db::Database stk() const { return m_stk; }
    db::Database his() const { return m_his; }

    struct Store {
        QString code, desc, odesc;
    };
    // tblStore: every store by code.
    std::vector<Store> Stores() const;
    bool StoreExists(const QString &store) const;
    // The codes of MAS_BRAND, MAS_CATEGORY, MAS_GROUP, MAS_DEPARTMENT or
    // MAS_SHELF by code (the range lookups).
    QStringList Codes(const QString &masterTable) const;
    // The month of the store's last "P" (or "Q") row; null when none.
    QDate LastPrepared(const QString &store, const QString &period) const;

    // The month check for a store and month end.
    stocktake::MonthState CheckMonth(const QString &store, const QDate &monthEnd) const;

    // An item of tblStockToPrepare, with the fields the count list copies.
    struct Item {
        QString plulinkid, plucode, linkcode, type, desc, odesc, color, size;
        QString brand, category, group, department, shelf;
        QString barcode, alu, stockpack, salepack, cs, serial;
        QVariant csRow, csCol;
        double unitCost = 0;
    };
    // BuildSelection: the items of the ranges (every item without the
    // filter), ordered by item key. Kept as StockToPrepare.
    void BuildSelection(const stocktake::PreparationRanges &ranges);
    const std::vector<Item> &StockToPrepare() const { return m_selection; }

    // qryVerify: items with an empty barcode, ALU or link code, by item key.
    struct VerifyRow {
        QString plucode, desc, color, size, barcode, alu, linkcode;
    };
    std::vector<VerifyRow> Verify() const;

    struct RunRequest {
        QString store;
        QDate monthEnd;                // the period row's date
        bool preListing = false;       // "Q" row, balances untouched, mark "Y"
        bool addOn = false;            // "Add-On" (a preparation only)
        bool skipCreateAll = true;
        stocktake::PreparationRanges ranges;
        QString user;
        QString caption = QStringLiteral("Stock Take");
        // Called with each status or log line of the run ("Build Listing...").
        std::function<void(const QString &line)> onLine;
        // Called as the walk reaches each item of the selection, i of n.
        std::function<void(int i, int n, const QString &type, const QString &plulinkid)> onItem;
    };
    // NotKnown: the connection cut the commit and the databases could not
    // tell yet whether it was kept.
    enum class Result { Done, StoreNotFound, EmptyCodes, StoreBusy, RolledBack, NotKnown };
    struct RunOutcome {
        Result result = Result::Done;
        QString error;               // RolledBack: the error text; StoreBusy: the lock's error when it failed
        QString message;             // RolledBack, NotKnown: what the user is told (db::failedRun)
        stock::PreparationCounts counts;
        int listed = 0;              // MAS_STOCK_TAKE rows written
        int serialsMarked = 0;
        int serialsListed = 0;
        QDateTime started, finished;
    };
    // Steps 2 to 20 of the run (the question and the boxes are the window's).
    RunOutcome Run(const RunRequest &request);

    // The batch window's search: the stores by code with what the month's
    // period rows say of them. A store with a month-end or year-end row
    // ("M", "Y") is never listed; a prepared one ("P") is listed as prepared,
    // or not at all with excludePrepared.
    struct BatchStore {
        QString code, desc;
        bool prepared = false;
    };
    std::vector<BatchStore> SearchStores(const QDate &monthEnd, bool excludePrepared) const;

    // One line in the day's batch log: Log/MassPreparation_Log/yyyymmdd.txt
    // under the program folder. Throws std::runtime_error "Cannot create " +
    // folder when the folder cannot be made.
    static void WriteBatchLog(const QString &appPath, const QDateTime &now, const QString &text);

private:
    void runInTransaction(const RunRequest &request, RunOutcome &outcome);

    db::Database m_sys, m_app, m_stk, m_his;
    std::vector<Item> m_selection;
    stocktake::PreparationRanges m_ranges;
};
