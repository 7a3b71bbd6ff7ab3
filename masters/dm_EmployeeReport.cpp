/*
 * Lists attendance rows and works out their hours. A search becomes the filter of the log table,
 * and for each row CalcFields turns the five in/out pairs into texts measured against MinHour.
 * BeforePost stores the overtime beyond OtAfterHour in the row itself, so a new overtime threshold
 * reaches a row only when it is saved again. Rows can be corrected while writing is allowed, but
 * this table refuses inserts and deletes.
 */
#include "masters/dm_EmployeeReport.h"

#include "masters/EmployeeCard.h"
#include "platform/db/Sql.h"
#include "platform/os/UserSettings.h"
#include "shell/dm_MMGroupAccess.h"

#include <cmath>

// Times are paired by position, and entries beyond the shorter list are ignored. 08:00 to 12:00
// and 13:00 to 17:30 give 14400 + 16200 = 30600 seconds. A pair whose out lies before its in
// lowers the total.
qint64 WorkedSeconds(const QList<QDateTime> &ins, const QList<QDateTime> &outs)
{
    qint64 total = 0;
    for (int k = 0; k < std::min(ins.size(), outs.size()); ++k)
        if (ins[k].isValid() && outs[k].isValid())
            total += ins[k].secsTo(outs[k]);
    return total;
}

// Zero seconds means a day not worked, and both optional figures stay unset; otherwise exactly one
// is set. With a minimum of 8:00 (28800 s), 30600 s gives 1800 over, while exactly 28800 s gives a
// shortfall of 0.
DayFigures ComputeDay(qint64 workedSeconds, const QTime &minimum)
{
    DayFigures d;
    if (workedSeconds == 0)
        return d;
    d.worked = true;
    d.work = workedSeconds;
    const qint64 min = minimum.msecsSinceStartOfDay() / 1000;
    if (workedSeconds <= min)
        d.shortfall = min - workedSeconds;
    else
        d.over = workedSeconds - min;
    return d;
}

// With a threshold of 9:00 (32400 s), 34200 s worked leaves 1800 s, stored as 1800 / 86400, about
// 0.0208. Time at or below the threshold gives 0.
double OvertimeFraction(qint64 workedSeconds, const QTime &threshold)
{
    const qint64 limit = threshold.msecsSinceStartOfDay() / 1000;
    if (limit >= workedSeconds)
        return 0;
    return double(workedSeconds - limit) / 86400.0;
}

// Rounds to the nearest minute, with half a minute going up: 30570 s (8:29:30) becomes "08:30",
// and 91800 s becomes "25:30". The sign is taken off before rounding and put back after, so
// negative values round the same way.
QString HoursText(qint64 seconds)
{
    const qint64 minutes = (std::llabs(seconds) + 30) / 60;
    return (seconds < 0 ? "-" : "") + QString::number(minutes / 60).rightJustified(2, '0') + ":"
           + QString::number(minutes % 60).rightJustified(2, '0');
}

qint64 DaySeconds(double fraction)
{
    // Rounding, not truncating, keeps a fraction that falls just short of a whole second from
    // losing that second.
    return std::llround(fraction * 86400.0);
}

namespace {

// The two lists run in parallel: the same index in each names one in/out pair, so keep their order
// and length alike.
const char *const InFields[] = {"A_TIME1_IN", "A_TIME2_IN", "A_TIME3_IN", "A_TIME4_IN", "A_TIME5_IN"};
const char *const OutFields[] = {"A_TIME1_OUT", "A_TIME2_OUT", "A_TIME3_OUT", "A_TIME4_OUT", "A_TIME5_OUT"};

qint64 rowWorked(db::Dataset &ds)
{
    QList<QDateTime> ins, outs;
    for (int k = 0; k < 5; ++k) {
        const db::Field &in = ds.fieldByName(InFields[k]);
        const db::Field &out = ds.fieldByName(OutFields[k]);
        // An empty column still adds an invalid time, so later pairs keep their positions.
        ins << (in.isNull() ? QDateTime() : in.asDateTime());
        outs << (out.isNull() ? QDateTime() : out.asDateTime());
    }
    return WorkedSeconds(ins, outs);
}

// A clock time typed into a time column: "hh:mm" on the row's own day; an
// empty text clears the time.
void setTimeText(db::Field &field, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field.clear();
        return;
    }
    // Hours may be typed with one digit or two, and seconds are optional: "8:30", "08:30" and
    // "8:30:15" are all accepted. Other text throws before the field is touched.
    QTime time = QTime::fromString(t, "H:mm");
    if (!time.isValid())
        time = QTime::fromString(t, "H:mm:ss");
    if (!time.isValid())
        throw db::DatasetError("'" + text + "' is not a valid time");
    const QDate day = field.dataset().fieldByName("A_DATE").asDate();
    field.setValue(QDateTime(day, time));
}

} // namespace

TdmEmployeeReport::TdmEmployeeReport()
{
    const db::Database sys = SharedSystemConnection();
    m_log = std::make_unique<db::Table>(sys, "TMS_LOG");
    m_log->setObjectName("tblLog");
    m_log->setIndexFieldNames("A_NAME;A_STORE;A_DATE");
    m_log->defineField("A_DATE").setDisplayFormat("dd/mm/yyyy");
    for (const char *const *list : {InFields, OutFields}) {
        for (int k = 0; k < 5; ++k) {
            db::Field &f = m_log->defineField(list[k]);
            f.setDisplayFormat("hh:nn");
            f.setEditFormat("hh:nn");
            f.onSetText = setTimeText;
        }
    }
    for (const char *name : {"A_NAME", "A_STORE", "A_DATE", "A_USER", "A_CLASS", "A_GROUP"})
        m_log->defineField(name).setReadOnly(true);
    m_log->addCalculatedField("A_Day", QMetaType::QString, 4);
    m_log->addCalculatedField("A_WORK", QMetaType::QString, 6);
    m_log->addCalculatedField("A_OVER", QMetaType::QString, 6);
    m_log->addCalculatedField("A_SHORT", QMetaType::QString, 6);
    m_log->addCalculatedField("A_OT_TIME", QMetaType::QString, 6);
    m_log->onCalcFields = [this](db::Dataset &ds) { CalcFields(ds); };
    m_log->beforePost = [this](db::Dataset &ds) { BeforePost(ds); };
    m_log->beforeInsert = [](db::Dataset &) { throw db::Abort{}; };   // rows come from the terminals
    m_log->beforeDelete = [](db::Dataset &) { throw db::Abort{}; };
    // The flag is read at each edit, so SetWritable takes effect without reopening the table.
    m_log->beforeEdit = [this](db::Dataset &) {
        if (!m_writable)
            throw db::DatasetError("Cannot modify a read-only dataset");
    };
    // the list starts empty, until the first search
    m_log->setFilter("A_NAME = '-'");
    m_log->setFiltered(true);
    m_log->open();

    m_stores = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_SHORTDESC FROM MAS_STORE ORDER BY M_CODE");
    m_employees = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_DESC2 FROM MAS_EMPLOYEE ORDER BY M_CODE");
    m_leaves = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC FROM MAS_LEAVE_REASON ORDER BY M_DESC");
    m_stores->open();
    m_employees->open();
    m_leaves->open();
}

TdmEmployeeReport::~TdmEmployeeReport() = default;

void TdmEmployeeReport::CalcFields(db::Dataset &ds)
{
    static const char *const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const db::Field &date = ds.fieldByName("A_DATE");
    // Qt numbers the days from 1 for Monday to 7 for Sunday, hence the minus one. The day name is
    // set before the early return below, so a day without work still shows it.
    ds.fieldByName("A_Day").setValue(date.isNull() ? QString() : QString(Days[date.asDate().dayOfWeek() - 1]));
    const DayFigures day = ComputeDay(rowWorked(ds), MinHour);
    if (!day.worked)
        return;
    ds.fieldByName("A_WORK").setValue(HoursText(day.work));
    if (day.over)
        ds.fieldByName("A_OVER").setValue(HoursText(*day.over));
    if (day.shortfall)
        ds.fieldByName("A_SHORT").setValue(HoursText(*day.shortfall));
    const db::Field &ot = ds.fieldByName("A_OT");
    // This shows the overtime stored in the row, not one worked out from the current threshold.
    ds.fieldByName("A_OT_TIME").setValue(ot.isNull() ? QString() : HoursText(DaySeconds(ot.asFloat())));
}

void TdmEmployeeReport::BeforePost(db::Dataset &ds)
{
    // Tested again here because the right may have been withdrawn since the edit began.
    if (!m_writable)
        throw db::DatasetError("Cannot modify a read-only dataset");
    ds.fieldByName("A_OT").setValue(OvertimeFraction(rowWorked(ds), OtAfterHour));
}

void TdmEmployeeReport::LoadThresholds()
{
    // Text that does not parse as "HH:mm" gives an invalid time, just as a missing value does, and
    // the current threshold then stays.
    const QTime min = QTime::fromString(os::UserSettings::readString(UserSettingsKey, "MIN_HOUR", QString()), "HH:mm");
    const QTime ot =
        QTime::fromString(os::UserSettings::readString(UserSettingsKey, "OT_AFTER_HOUR", QString()), "HH:mm");
    // a value that was never kept leaves its default
    if (min.isValid())
        MinHour = min;
    if (ot.isValid())
        OtAfterHour = ot;
}

void TdmEmployeeReport::SaveThresholds() const
{
    os::UserSettings::writeString(UserSettingsKey, "MIN_HOUR", MinHour.toString("HH:mm"));
    os::UserSettings::writeString(UserSettingsKey, "OT_AFTER_HOUR", OtAfterHour.toString("HH:mm"));
}

QString TdmEmployeeReport::EmployeeByCard(const QString &card) const
{
    // The typed number is encoded before the search because the table holds cards in encoded form.
    // If several employees share a card, the lowest code is taken.
    const QString stored = EncodeCardId(card).trimmed();
    return db::scalar(SharedSystemConnection(), "SELECT FIRST 1 M_CODE FROM MAS_EMPLOYEE WHERE M_CARD_ID = ? ORDER BY M_CODE",
                      {stored})
        .toString();
}

// Both dates are included in the range. A search for all employees ignores the card and employee
// choices, but the store condition still applies.
std::optional<QString> TdmEmployeeReport::FilterOf(const AttendanceSearch &s) const
{
    QString filter = "A_DATE>=" + db::quoted(s.from.toString("dd/MM/yyyy")) + " AND A_DATE<="
                     + db::quoted(s.to.toString("dd/MM/yyyy"));
    if (s.byStore)
        filter += " AND A_STORE=" + db::quoted(s.store);
    if (!s.all && !s.byCard) {
        filter += " AND A_USER=" + db::quoted(s.employee);
    } else if (!s.all && s.byCard) {
        const QString code = EmployeeByCard(s.card);
        // Stopping here lets Search report the unknown card and leave the rows already listed in
        // place.
        if (code.isEmpty())
            return std::nullopt;
        filter += " AND A_USER=" + db::quoted(code);
    }
    return filter;
}

bool TdmEmployeeReport::Search(const AttendanceSearch &search, QString *message)
{
    const std::optional<QString> filter = FilterOf(search);
    if (!filter) {
        if (message)
            *message = CardIdNotFoundMessage;
        return false;
    }
    // the new filter replaces the old one in one read: switching the filter
    // off in between would read the whole table once
    m_log->setFilter(*filter);
    m_log->setFiltered(true);
    return true;
}

// The refresh makes CalcFields run again with the present MinHour; no row is saved, so A_OT stays
// as it was.
void TdmEmployeeReport::Recompute()
{
    m_log->refresh();
}
