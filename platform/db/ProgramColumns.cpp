/*
 * Keeps a process-wide register of program columns per table and kind, and carries it over to
 * datasets. Declarations are merged under a read-write lock; ApplyProgramColumns adds them to a
 * dataset's own list, and ProgramWrite takes some off that list for the length of a scope.
 */
#include "ProgramColumns.h"

#include "Dataset.h"

#include <QMap>
#include <QReadWriteLock>

namespace db {

namespace {
QReadWriteLock declarationsLock;
// (table, kind) -> columns, all in upper case
QMap<std::pair<QString, QString>, QStringList> &declarations()
{
    static QMap<std::pair<QString, QString>, QStringList> declared;
    return declared;
}

QString upper(const QString &name)
{
    return name.trimmed().toUpper();
}

// Appends in order, trimmed and in upper case, skipping blanks and names already there, so
// repeated declarations do no harm.
void addNew(QStringList &to, const QStringList &names)
{
    for (const QString &name : names)
        if (!upper(name).isEmpty() && !to.contains(upper(name)))
            to << upper(name);
}
} // namespace

void DeclareProgramColumns(const QString &table, const QStringList &columns, const QString &kind)
{
    QWriteLocker lock(&declarationsLock);
    addNew(declarations()[{upper(table), upper(kind)}], columns);
}

QStringList ProgramColumnsOf(const QString &table, const QString &kind)
{
    QReadLocker lock(&declarationsLock);
    QStringList columns = declarations().value({upper(table), QString()});
    if (!upper(kind).isEmpty())
        addNew(columns, declarations().value({upper(table), upper(kind)}));
    return columns;
}

std::vector<std::pair<QString, QString>> ProgramColumnDeclarations()
{
    QReadLocker lock(&declarationsLock);
    std::vector<std::pair<QString, QString>> out;
    // Declaring with no usable names still creates a map entry, so empty ones are passed over.
    for (auto it = declarations().constBegin(); it != declarations().constEnd(); ++it)
        if (!it.value().isEmpty())
            out.push_back(it.key());
    return out;
}

void ApplyProgramColumns(Dataset &dataset, const QString &table, const QString &kind)
{
    QStringList columns = dataset.programColumns();
    const int before = int(columns.size());
    addNew(columns, ProgramColumnsOf(table, kind));
    // addNew can only append, so an equal size means nothing is new and the dataset is left alone.
    if (columns.size() != before)
        dataset.setProgramColumns(columns);
}

// Scopes on one dataset must end in reverse order, since each restores the list it found. With A
// and B owned, an outer scope for A leaves B; an inner one for B leaves none, then puts back B,
// and the outer one A and B.
ProgramWrite::ProgramWrite(Dataset &dataset, const QStringList &columns)
    : m_dataset(&dataset), m_owned(dataset.programColumns())
{
    QStringList still = m_owned;
    for (const QString &name : columns)
        still.removeAll(upper(name));
    if (still.size() != m_owned.size())
        dataset.setProgramColumns(still);
}

ProgramWrite::~ProgramWrite()
{
    // The QPointer is null if the dataset was destroyed within the scope.
    if (m_dataset && m_dataset->programColumns() != m_owned)
        m_dataset->setProgramColumns(m_owned);
}

} // namespace db
