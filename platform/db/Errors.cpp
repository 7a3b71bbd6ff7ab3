#include "Errors.h"
#include "WriteConflicts.h"


namespace db {

namespace {
// The engine's numbers the three cases are thrown with (ibase.h).
constexpr long UpdateConflictGds = 335544451L;   // isc_update_conflict
constexpr long DeadlockGds = 335544336L;         // isc_deadlock

QString lockText(const QString &table, int seconds, long gdsCode)
{
    if (gdsCode == UpdateConflictGds)
        return "Record Changed !\r\nA row of table " + table + " was changed by another user at the same moment. "
               "This change was not made; please try again.";
    if (gdsCode == DeadlockGds)
        return "Record Locked !\r\nThis change and another user's each waited for a row the other held (table " +
               table + "). This change was not made so that the other could go through; please try again.";
    return "Record Locked !\r\nA row of table " + table + " is in use by another user. "
           "The change waited " + QString::number(seconds) + " seconds and was not made; "
           "please try again later.";
}
} // namespace

LockTimeout::LockTimeout(const QString &table, int seconds, int engineCode, long gdsCode)
    : DbError(lockText(table, seconds, gdsCode), engineCode, engineCode, gdsCode), m_table(table)
{
}

bool isUpdateConflict(const DbError &error)
{
    return dynamic_cast<const LockTimeout *>(&error) && error.gdsCode() == UpdateConflictGds;
}

bool isDeadlock(const DbError &error)
{
    return dynamic_cast<const LockTimeout *>(&error) && error.gdsCode() == DeadlockGds;
}

namespace {
// Firebird SQLCODEs: -803 duplicate value in a unique or primary key,
// -625 a NOT NULL column given no value.
constexpr int SqlCodeDuplicateKey = -803;
constexpr int SqlCodeNullInNotNull = -625;
} // namespace

int programCode(int engineCode, const QString &text)
{
    if (engineCode == SqlCodeDuplicateKey || text.contains("violation of PRIMARY or UNIQUE KEY"))
        return KeyViolationCode;
    if (engineCode == SqlCodeNullInNotNull || text.contains("value \"*** null ***\""))
        return RequiredFieldMissingCode;
    return engineCode;
}

void raiseRequired(const QString &fieldName)
{
    throw RequiredFieldMissing("Field '" + fieldName + "' must have a value", 0);
}

} // namespace db
