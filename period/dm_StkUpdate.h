#pragma once
// The data module of the Sales Update window and its error review: the
// store list, the store dates of a run, the check of pending dates, the lock
// reset, the rerun passes' store list, and the review's receipts, lines and
// flag writes. Widget-free; the run itself posts through SalesPosting.
#include "period/SalesPosting.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace period {

// One till receipt as the review lists it.
struct Receipt {
    QString store;
    QString ctrno;
    int transno = 0;
    QString update;        // SALES_UPDATE
    QDateTime closeDate;
    QDateTime dateTime;
    int rcptno = 0;
    double netSales = 0;
    QString status;
};

// One receipt line as the review lists it.
struct ReceiptLine {
    QString store;
    QString ctrno;
    int transno = 0;
    int seqno = 0;
    QString update;        // SDTL_UPDATE
    QString pluno;
    QString shortDesc;
    double qty = 0;
    QString uom;
    double netPrice = 0;
    QString status;
};

class TdmStkUpdate {
public:
    // Connections of its own on the three aliases (CoStkUpdateSys, -App, -Stk).
    TdmStkUpdate();
    // Connections given (a second workstation in a test, a benchmark).
    TdmStkUpdate(db::Database sys, db::Database app, db::Database stk);
    ~TdmStkUpdate();
    TdmStkUpdate(const TdmStkUpdate &) = delete;
    TdmStkUpdate &operator=(const TdmStkUpdate &) = delete;

    PostingConnections connections() const { return {m_sys, m_app, m_stk}; }

    // ---- the Sales Update window -------------------------------------------------
    struct StoreRow {
        QString code;
        QString desc;
        QString lastUpdate;   // dd/mm/yyyy, empty when none or 1/1/1900
        QString region;
        QString locked;       // M_SALES_UPDATE
    };
    // The active stores in code order with their last posted close date.
    std::vector<StoreRow> Stores();
    QStringList Regions();
    // Close date of the earliest unposted receipt of any store.
    std::optional<QDate> EarliestPending();
    // A run's store dates, each statement committed by itself: the ticked
    // stores "T" (inserted when missing), an empty date of theirs 1/1/1900.
    // No other store's row is written.
    void PrepareStoreDates(const QStringList &ticked);
    // The stores of the last prepared run still flagged in STK_DATE_UPDATE,
    // each preceded by ",".
    QString FlaggedStores();
    // Per store, the earliest close date since 1/1/2013 of a receipt not yet "T".
    QMap<QString, QDate> CheckDates();
    // Clears the sales-update flag of each store.
    void ResetLocks(const QStringList &stores);

    // ---- the error review --------------------------------------------------------
    // Receipts of the stores (one bound IN list) with a posted status code and
    // a close date in the range, any flag.
    std::vector<Receipt> SelectedReceipts(const QStringList &stores, const QDate &from, const QDate &thru);
    // Error receipts of every store and date: NS or RD, flag "E" or "e".
    std::vector<Receipt> ErrorReceipts();
    // The lines of a receipt; with errorsOnly those flagged "E" or "e".
    std::vector<ReceiptLine> Lines(const Receipt &receipt, bool errorsOnly);
    // Every flag the review writes is written over the flag its grid showed
    // (the receipt's or line's `update`), in one transaction per user action:
    // a receipt or line that a sales update posted, or another user changed,
    // since it was shown is left as it stands, and the action writes nothing
    // and returns false (the window then shows the changed-record text and
    // reads the rows again). A lock another user holds longer than the wait
    // throws db::LockTimeout, nothing written.
    //
    // A receipt's flag; its "E" and "e" lines turn "t" in the same
    // transaction, whatever the flag.
    bool SaveErrorReceipt(const Receipt &receipt, const QString &flag);
    // One line's flag.
    bool SaveLine(const ReceiptLine &line, const QString &flag);
    // "Clear Error": every receipt given and its error lines turn "t".
    // `progress` is told each receipt's position.
    bool ClearErrors(const std::vector<Receipt> &receipts, const std::function<void(int)> &progress = {});
    // "Back Error": each receipt given that was shown "t" turns "e" with its
    // "t" lines; the others are passed over.
    bool BackErrors(const std::vector<Receipt> &receipts, const std::function<void(int)> &progress = {});

private:
    db::Database m_sys, m_app, m_stk;
    QStringList m_own;        // connections this module opened
    QStringList m_prepared;   // the stores of the last PrepareStoreDates
};

extern TdmStkUpdate *dmStkUpdate;

} // namespace period
