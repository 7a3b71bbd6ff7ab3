#pragma once
// A local work database: a file in the user's own folder that holds a
// window's scratch tables (SQLite). Nobody else opens it; the window creates
// its tables anew each time it starts. Statements bind every value and throw
// DbError on failure, as the statements on the shared databases do.
#include "platform/db/Errors.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace db {

class LocalDatabase {
public:
    // Opens the file, creating it when missing; DbError when it cannot.
    explicit LocalDatabase(const QString &path);
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    const QString &path() const { return m_path; }
    // Runs a statement; the rows it changed.
    int exec(const QString &sql, const QVariantList &values = {});
    // Every row of a SELECT.
    // Runs one statement for each list of values, prepared once.
    void execEach(const QString &sql, const std::vector<QVariantList> &valueLists);
    std::vector<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // The key the last INSERT gave its row.
    qint64 lastInsertId() const { return m_lastId; }

private:
    QString m_path;
    QString m_name;   // the connection's name
    qint64 m_lastId = -1;
};

} // namespace db
