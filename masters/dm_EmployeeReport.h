#pragma once
// The rules of the attendance report: which attendance rows a search lists,
// the day's worked time against the minimum hours and the overtime
// threshold, and the two thresholds kept per user.
//
// A search becomes the attendance table's filter, which the data layer runs
// as the WHERE clause of its reads (bound values), so only the rows asked
// for are read.
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QDateTime>
#include <QTime>
#include <memory>
#include <optional>

// ---- the day's figures ----------------------------------------------------------------------

// The worked time of a day: the sum of (out - in) over the pairs whose in and
// out are both present, in seconds.
qint64 WorkedSeconds(const QList<QDateTime> &ins, const QList<QDateTime> &outs);

struct DayFigures {
    bool worked = false;    // false: Work, Over, Short and OT stay empty
    qint64 work = 0;        // seconds
    std::optional<qint64> over;    // beyond the minimum
    std::optional<qint64> shortfall;   // missing to the minimum (0 when exactly the minimum)
};
DayFigures ComputeDay(qint64 workedSeconds, const QTime &minimum);
// A_OT of a saved row: the time worked beyond the threshold, as a fraction of a day.
double OvertimeFraction(qint64 workedSeconds, const QTime &threshold);
// Seconds as "hh:mm" (hours past 24 keep counting).
QString HoursText(qint64 seconds);
// A fraction of a day as seconds (rounded to the second).
qint64 DaySeconds(double fraction);

// ---- the search --------------------------------------------------------------------------------

struct AttendanceSearch {
    QDate from, to;
    bool byStore = true;
    QString store;
    bool all = false;
    bool byCard = false;    // false: by the chosen employee
    QString employee;
    QString card;           // the plain number typed
};

inline const QString CardIdNotFoundMessage = QStringLiteral("Card Id not found !");
inline const QString UserSettingsKey = QStringLiteral("KivoTMS\\Employee");

class TdmEmployeeReport {
public:
    TdmEmployeeReport();
    ~TdmEmployeeReport();

    db::Table &tblLog() { return *m_log; }           // TMS_LOG by name, store and day
    db::Query &qryStore() { return *m_stores; }      // M_CODE, M_DESC, M_SHORTDESC
    db::Query &qryEmployee() { return *m_employees; }   // M_CODE, M_DESC, M_DESC2
    db::Query &qryLeave() { return *m_leaves; }      // M_CODE, M_DESC

    // Corrections are allowed only with the right to change masters.
    void SetWritable(bool writable) { m_writable = writable; }
    bool Writable() const { return m_writable; }

    QTime MinHour = QTime(8, 0);
    QTime OtAfterHour = QTime(9, 0);
    // The thresholds of this user (kept between runs), when they were kept.
    void LoadThresholds();
    void SaveThresholds() const;

    // The employee whose stored card is the typed number encoded; empty when none.
    QString EmployeeByCard(const QString &card) const;
    // The filter of a search; nullopt (and the filter unchanged) when a card
    // matches no employee.
    std::optional<QString> FilterOf(const AttendanceSearch &search) const;
    // Runs a search; false with the message's text when the card is unknown.
    bool Search(const AttendanceSearch &search, QString *message);
    // Shows the rows again with the current thresholds.
    void Recompute();

private:
    void CalcFields(db::Dataset &ds);
    void BeforePost(db::Dataset &ds);

    std::unique_ptr<db::Table> m_log;
    std::unique_ptr<db::Query> m_stores, m_employees, m_leaves;
    bool m_writable = false;
};
