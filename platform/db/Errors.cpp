/*
 * Turns engine errors into the texts and codes the rest of the program shows and tests. Lock
 * failures get a message chosen by their gds code, and the two predicates later tell those cases
 * apart by the same code. Duplicate keys go through a table of texts shared by the whole process
 * and guarded by a mutex; a text registered after an error was built does not change that error.
 */
#include "Errors.h"
#include "WriteConflicts.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>


namespace db {

namespace {
// The engine's numbers the three cases are thrown with (ibase.h).
constexpr long UpdateConflictGds = 335544451L;   // isc_update_conflict
constexpr long DeadlockGds = 335544336L;         // isc_deadlock

// The wait time appears only in the last text, which also serves any gds code other than the two
// tested here.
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

const QString RecordChangedText =
    QStringLiteral("Couldn't perform the edit because another user changed the record.");

RecordChanged::RecordChanged() : DbError(RecordChangedText, 0, 0) {}

LockTimeout::LockTimeout(const QString &table, int seconds, int engineCode, long gdsCode)
    : DbError(lockText(table, seconds, gdsCode), engineCode, engineCode, gdsCode), m_table(table)
{
}

bool isUpdateConflict(const DbError &error)
{
    // The gds code alone is not enough: a plain DbError carrying the same number gives false,
    // because the pointer cast yields null instead of throwing.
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
    // The text is tested as well as the number, so a violation reported under another SQLCODE
    // still maps to the program's code; anything unrecognised passes through unchanged.
    if (engineCode == SqlCodeDuplicateKey || text.contains("violation of PRIMARY or UNIQUE KEY"))
        return KeyViolationCode;
    if (engineCode == SqlCodeNullInNotNull || text.contains("value \"*** null ***\""))
        return RequiredFieldMissingCode;
    return engineCode;
}

namespace {
// What the engine says of a duplicate key, and where it names the table:
//   violation of PRIMARY or UNIQUE KEY constraint "PK_X" on table "MAS_X"
//   attempt to store duplicate value (visible to active transactions) in unique index "IDX"
const QString EngineKeyText = QStringLiteral("violation of PRIMARY or UNIQUE KEY");
const QString EngineIndexText = QStringLiteral("attempt to store duplicate value");
const QString DuplicateCodeText = QStringLiteral("Found !\r\nCode already exist.");

struct KeyTexts {
    QMutex lock;
    QHash<QString, QString> byTable;
};

KeyTexts &keyTexts()
{
    // Built on first call, so a text can be registered during static initialisation of another
    // source file.
    static KeyTexts texts;
    return texts;
}
} // namespace

void setKeyViolationText(const QString &table, const QString &text)
{
    KeyTexts &k = keyTexts();
    QMutexLocker hold(&k.lock);
    k.byTable.insert(table.trimmed().toUpper(), text);
}

QString keyViolationText(const QString &engineText)
{
    // Text that reports no duplicate comes back untouched.
    if (!engineText.contains(EngineKeyText, Qt::CaseInsensitive) &&
        !engineText.contains(EngineIndexText, Qt::CaseInsensitive))
        return engineText;
    static const QRegularExpression onTable(QStringLiteral("on table \"([^\"]+)\""));
    const QRegularExpressionMatch m = onTable.match(engineText);
    // A message ending in on table "MAS_X" looks up MAS_X; the unique index form names no table
    // and falls to the general text.
    if (m.hasMatch()) {
        KeyTexts &k = keyTexts();
        QMutexLocker hold(&k.lock);
        const auto named = k.byTable.constFind(m.captured(1).trimmed().toUpper());
        // The text is copied out before the mutex is released, so a concurrent insert cannot
        // disturb it.
        if (named != k.byTable.constEnd())
            return *named;
    }
    return DuplicateCodeText;
}

// The base class gets the readable text, while m_engineText keeps the engine's own wording,
// constraint name included.
KeyViolation::KeyViolation(const QString &text, int engineCode)
    : DbError(keyViolationText(text), engineCode, KeyViolationCode), m_engineText(text)
{
}

void raiseRequired(const QString &fieldName)
{
    throw RequiredFieldMissing("Field '" + fieldName + "' must have a value", 0);
}

} // namespace db
