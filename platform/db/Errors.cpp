#include "Errors.h"


namespace db {

DbError::DbError(const QString &text, int engineCode, int code, long gdsCode)
    : std::runtime_error(text.toStdString()), m_text(text), m_engineCode(engineCode), m_code(code),
      m_gdsCode(gdsCode)
{
}

LockTimeout::LockTimeout(const QString &table, int seconds, int engineCode, long gdsCode)
    : DbError("Record Locked !\r\nA row of table " + table + " is in use by another user. "
              "The change waited " + QString::number(seconds) + " seconds and was not made; "
              "please try again later.",
              engineCode, engineCode, gdsCode),
      m_table(table)
{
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
