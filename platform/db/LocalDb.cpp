/*
 * Gives one SQLite file a Qt connection of its own, kept in Qt's registry under a name and looked
 * up again by that name for each statement. Values are bound by position, and a failed prepare or
 * run becomes a DbError through fail(). Results are copied out whole, so no query outlives the
 * call that ran it.
 */
#include "platform/db/LocalDb.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {
QAtomicInt g_serial;

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw DbError(what + "\r\n" + error.text(), error.nativeErrorCode().toInt(), error.nativeErrorCode().toInt());
}
} // namespace

LocalDatabase::LocalDatabase(const QString &path)
    : m_path(path), m_name(QStringLiteral("local-work-%1").arg(g_serial.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // removeDatabase wants no handle left on the connection, so this one is emptied first. A
        // constructor that throws gets no destructor call, hence the removal here.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        fail("Cannot open the work table " + path + ".", error);
    }
}

LocalDatabase::~LocalDatabase()
{
    {
        // The inner block ends this handle before removeDatabase; false keeps the lookup from
        // opening the file again.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

int LocalDatabase::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(sql, q.lastError());
    // Set anew by each exec, so an INSERT's key must be read before the next one; execEach leaves
    // it alone.
    m_lastId = q.lastInsertId().isValid() ? q.lastInsertId().toLongLong() : -1;
    return q.numRowsAffected();
}

void LocalDatabase::execEach(const QString &sql, const std::vector<QVariantList> &valueLists)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    // No transaction is begun here: if the third list fails, the first two stay written unless the
    // caller began one.
    for (const QVariantList &values : valueLists) {
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (!q.exec())
            fail(sql, q.lastError());
    }
}

std::vector<QVariantList> LocalDatabase::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(sql, q.lastError());
    std::vector<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out.push_back(row);
    }
    return out;
}

QVariant LocalDatabase::scalar(const QString &sql, const QVariantList &values)
{
    const std::vector<QVariantList> r = rows(sql, values);
    return r.empty() || r[0].isEmpty() ? QVariant() : r[0][0];
}

} // namespace db
