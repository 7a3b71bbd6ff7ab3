#pragma once
// One run of the sales update over the ticked stores of a list: the first
// pass, the rerun passes over the stores still ticked, the by-date passes
// over the stores still flagged in STK_DATE_UPDATE, and the summary. The
// window and its schedule run it; tests and benchmarks run it directly.
#include "period/SalesPosting.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace period {

class TdmStkUpdate;

// The rerun settings of Setup.ini [GENERAL], each written "1" when missing.
struct RerunSettings {
    QString rerun = QStringLiteral("1");         // RERUN_SALES_UPDATE
    QString rerunByDate = QStringLiteral("1");   // RERUN_SALES_UPDATE_BYDATE
};
RerunSettings ReadRerunSettings(const QString &setupIni);
// A setting as a whole number; a text that is not one raises the conversion
// error "'x' is not a valid integer value".
int IntegerSetting(const QString &text);

struct RunStore {
    QString code;   // trimmed before use
    bool ticked = true;
};

struct RunTotals {
    int stores = 0;
    int receipts = 0;
    int groups = 0;
};

// The message at the end of a run shown to the user: "Processing Completed
// !\r\nAll records updated.\r\nTotal Elapsed Time : " + hh:mm:ss when every
// store was posted; otherwise it names the stores not posted in place of
// "All records updated.".
QString CompletedText(const QStringList &notPosted, qint64 elapsedSeconds);

class SalesUpdateRun {
public:
    SalesUpdateRun(TdmStkUpdate &dm, std::vector<RunStore> &stores) : m_dm(dm), m_stores(stores) {}

    QDate from, thru;
    bool subtotalDiscount = false;
    QString keyword;
    QString user;
    QString caption = QStringLiteral("Sales Update");
    PostingObserver observer;              // given to each store's posting
    // Every log line of the run (the window writes it to the file and its list).
    std::function<void(const UpdateLogLine &)> log;
    // After each store's posting (the window's counters and skipped list).
    std::function<void(const QString &store, const StorePostingResult &)> storeDone;

    RunTotals totals;
    QStringList skipped;   // store + ": " + count

    // Posts every ticked store in list order; unticks each store posted.
    void SalesUpdate();
    // Steps of a run after its checks: the first pass, n rerun passes, m
    // by-date passes. An error ends the passes and is thrown after.
    void Passes(const RerunSettings &settings);
    // The summary lines, all kind 0 without store.
    void Summary(qint64 elapsedSeconds);
    // The stores the run did not post (still ticked after its passes).
    QStringList NotPosted() const;

private:
    void write(const QString &message);
    TdmStkUpdate &m_dm;
    std::vector<RunStore> &m_stores;
    QStringList m_notKnown;   // stores whose commit was cut, outcome not learned
};

} // namespace period
