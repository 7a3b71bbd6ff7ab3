#pragma once
// The month end and the year end without a window: the closing and purge
// dates, the purge steps with their switches, the yearly archive files and
// one closing pass over a list of stores.
//
// A pass runs in one transaction over the stock and history databases, in
// snapshot isolation and committed with two-phase commit: it commits in both
// or in neither, and every statement of it sees the balances as they stood
// when it began, so a posting committed meanwhile makes the pass fail with
// the engine's update conflict instead of having its counters zeroed
// without being in the snapshot. The archive copies are the exception: each
// close date is committed into its yearly file before the live rows go, and
// a pass that then fails leaves them there (a rerun replaces them by key).
#include "platform/db/Connection.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace period {

// ---- dates -----------------------------------------------------------------------------

// The last day of the entered date's month.
QDate MonthClosingDate(const QDate &entered);
// 31 December of the year.
QDate YearClosingDate(int year);
// The last day of the month that lies `monthsToKeep` months before the
// closing date's month: the closing month and the monthsToKeep - 1 months
// before it stay whole. monthsToKeep must be at least 1.
QDate PurgeUntilDate(const QDate &closing, int monthsToKeep);

// The value of a setting that must be a whole number, or nothing when the
// text is not one (blanks around it are allowed).
std::optional<int> WholeNumber(const QString &text);

// The closing period a user typed ("MM/yyyy" for a month end, "yyyy" for a
// year end): its closing date, or the refusal of a text that is no such
// period or of a period beyond the one today is in. Both empty for an empty
// text.
struct ClosingPeriod {
    QDate closing;
    QString refusal;
};
ClosingPeriod ReadClosingPeriod(stock::ClosingKind kind, const QString &text, const QDate &today);

// ---- settings --------------------------------------------------------------------------

// What a closing window reads from Setup.ini [GENERAL] when it opens, with
// the refusal of a value no setup dialog writes (empty when all is well).
struct ClosingSettings {
    int monthsToKeep = 18;
    int outstandingList = 2;    // 0 summary, 1 detail, 2 none (month end)
    bool continueRefused = false; // NOT_ALLOW_CLOSING_MONTH "1"
    bool storeByStore = false;
    QString refusal;
};
ClosingSettings ReadClosingSettings(const QString &setupIni, stock::ClosingKind kind);

// A purge switch of Setup.ini [GENERAL], read when it is asked for.
std::function<bool(const QString &key)> SetupSwitches(const QString &setupIni);

// ---- purges ------------------------------------------------------------------------------

struct PurgeStep {
    QString status;
    QString monthSwitch;
    QString yearSwitch;
    QString table;
    QString dateColumn;
    QString storeColumn;
    bool history = false;   // a table of the history database
};
// The eleven purges in the order they run.
const std::vector<PurgeStep> &PurgeSteps();

// The option list of a closing window: each caption and whether it is ticked.
struct PurgeOption {
    QString caption;
    bool ticked = false;
};
std::vector<PurgeOption> CheckPurge(stock::ClosingKind kind, const std::function<bool(const QString &)> &switchOn);

// ---- archive -------------------------------------------------------------------------------

struct ArchiveSetup {
    bool on = false;        // POS_PURGE_PATH_TF
    QString root;           // POS_PURGE_PATH
    QString templates;      // POSZERO_PATH: ZeroStk.fdb and ZeroHis.fdb
    QString schemaDir;      // the upgrade lists an old yearly file is brought up with
};
// Why a pass with this archive set-up cannot start; empty when it can.
QString ArchiveRefusal(const ArchiveSetup &setup);
// The yearly archive file of a database ("PosStk.fdb" or "PosHis.fdb").
QString ArchiveFile(const ArchiveSetup &setup, int year, bool history);

// ---- the pass ------------------------------------------------------------------------------

// A pass that stopped with a message of ours (the engine's errors come as
// db::DbError).
class ClosingError : public std::runtime_error {
public:
    explicit ClosingError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct ClosingConnections {
    db::Database stk;
    db::Database his;
};

struct ClosingPass {
    stock::ClosingKind kind = stock::ClosingKind::Month;
    QStringList stores;
    QDate closing;
    QDate purgeUntil;
    QDate today;
    // The purge switches, read at the step that needs them.
    std::function<bool(const QString &key)> switchOn;
    ArchiveSetup archive;   // month end only; the year end never archives
    // All stores in one pass: the "Update ... Period" status is shown
    // before the period rows are written.
    bool together = true;
};

struct ClosingObserver {
    // Before each step: its status text.
    std::function<void(const QString &status)> step;
    // A line for the period rows' memo (rows kept live and why).
    std::function<void(const QString &line)> note;
    // Archive progress of the table being copied: called after each close
    // date's copy is committed.
    std::function<void(int done, int total)> progress;
    // Just before the pass commits.
    std::function<void()> beforeCommit;
};

// The status texts of the steps outside the purges.
QString UpdatePeriodStatus(stock::ClosingKind kind);
QString CompletedStatus(stock::ClosingKind kind);

// "You have selected a period which has been closed !" with the store and
// its last closing.
QString ClosedPeriodText(const QString &store, const QDate &lastClosing);

// Runs the steps of a closing for the pass's stores and writes one period
// row ("M" or "Y") per store with the memo `memo` gives when it is called,
// then commits. A store whose last closing (read in the pass's transaction)
// is on or after the closing date refuses the pass with ClosedPeriodText,
// also when another workstation closes the same period while it runs. A
// first closing of a store that meets another workstation's first closing
// of it (both making its snapshot rows) runs again from the start, seeing
// that closing.
// Throws ClosingError or db::DbError; then nothing of the pass is left but
// the archive copies already committed.
void RunClosingPass(const ClosingConnections &connections, const ClosingPass &pass,
                    const std::function<QString()> &memo, const ClosingObserver &observer = {});

// ---- the stores' last closings and the outstanding lists -----------------------------------

// The stores this installation runs (M_DEFAULT "T"), code and name, in
// code order.
std::vector<std::pair<QString, QString>> ClosingStores(db::Database sys);

// The period rows of the kind ("M" or "Y") in date and store order, for the
// closing windows' log page.
struct PeriodRow {
    QDate date;
    QString store;
    QString memo;
};
std::vector<PeriodRow> PeriodRows(db::Database stk, stock::ClosingKind kind);

// Each store's last closing of the kind ("M" or "Y"); stores without one are
// absent.
std::vector<std::pair<QString, QDate>> LastClosings(db::Database stk, stock::ClosingKind kind);

struct OutstandingRow {
    QString store;
    QString what;   // document letter, or close date as text; "ALL" in a summary
    int count = 0;
};
// Documents on hold of the stores dated on or before the closing date, per
// store and letter (detail) or as one "ALL" row (summary).
std::vector<OutstandingRow> HeldDocuments(db::Database stk, const QStringList &stores, const QDate &closing,
                                          bool detail);
// Receipts of status "NS" or "RD" not posted ("T") nor cleared ("t"), closed
// on or before the closing date, per store and close date or as one row.
std::vector<OutstandingRow> UnpostedReceipts(db::Database stk, const QStringList &stores, const QDate &closing,
                                             bool detail);

} // namespace period
