#pragma once
// Table and field names read from a file, checked against the application
// database's own catalogue before they reach a statement: a name is used
// only as the catalogue spells it, and quoted as an identifier, so no text
// of a file ever becomes SQL.
#include "platform/db/Connection.h"

#include <QHash>
#include <QSet>
#include <QString>

class TableNames {
public:
    explicit TableNames(db::Database app) : m_app(app) {}

    // The stored name of the user table a name (blanks cut, any letter case)
    // names; empty when the database has no such table (views and system
    // tables do not count).
    QString table(const QString &name);
    // The stored name of the table's field; empty when it has none.
    QString field(const QString &storedTable, const QString &name);

    // The messages of a refused name.
    static QString UnknownTable(const QString &name);
    static QString UnknownField(const QString &table, const QString &name);

private:
    const QSet<QString> &fieldsOf(const QString &storedTable);
    db::Database m_app;
    QHash<QString, QString> m_tables;          // upper-cased name -> stored name ("" when none)
    QHash<QString, QSet<QString>> m_fields;    // stored table -> stored field names
};
