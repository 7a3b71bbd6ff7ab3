#pragma once
// What is stored, to tell what a save wrote and what a later save undid:
// every row of every table of the program's databases, by table and key
// (the whole row for a table without one), and every key of the INI files
// of the program folder, by file, section and key.
#include "platform/db/Sql.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

namespace testsupport {

struct StoredRows {
    QHash<QString, QHash<QString, QVariantList>> tables;   // "POSAPP.MAS_STOCK" / "INI.Setup.ini" -> key -> row
    QHash<QString, QStringList> columns;
    bool operator==(const StoredRows &o) const { return tables == o.tables; }
};

inline QStringList StoredColumnsOf(db::Database db, const QString &table)
{
    QStringList columns;
    for (const db::Row &r : db::rows(db, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                         " WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                    {table}))
        columns << r.at(0).toString();
    return columns;
}

inline StoredRows ReadStoredRows(TestEnv &env)
{
    StoredRows s;
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS"}) {
        db::Database db = env.db(alias);
        for (const db::Row &t : db::rows(db, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                                             " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL")) {
            const QString table = t.at(0).toString();
            const QString name = QString(alias) + "." + table;
            QList<int> key;
            const QStringList columns = StoredColumnsOf(db, table);
            for (const db::Row &k : db::rows(db, "SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN"
                                                 " RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE"
                                                 " c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
                                             {table}))
                key << int(columns.indexOf(k.at(0).toString()));
            s.columns.insert(name, columns);
            auto &rows = s.tables[name];
            for (const db::Row &r : db::rows(db, "SELECT * FROM " + table)) {
                QStringList keyText;
                for (int i = 0; i < r.size(); ++i)
                    if (key.isEmpty() || key.contains(i))
                        keyText << r.at(i).toString();
                rows.insert(keyText.join("|"), r);
            }
        }
    }
    // the INI files, read as text (a key written by any writer is seen)
    const QDir folder(env.appPath());
    for (const QString &file : folder.entryList({"*.ini", "*.INI"}, QDir::Files)) {
        QFile f(folder.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString name = "INI." + file;
        s.columns.insert(name, {"VALUE"});
        auto &rows = s.tables[name];
        QString section;
        for (QString line : QString::fromLatin1(f.readAll()).split('\n')) {
            line = line.trimmed();
            if (line.startsWith('[') && line.endsWith(']'))
                section = line.mid(1, line.size() - 2).toUpper();
            else if (const int eq = line.indexOf('='); eq > 0)
                rows.insert(section + "|" + line.left(eq).trimmed().toUpper(), {line.mid(eq + 1)});
        }
    }
    return s;
}

// What the first save wrote (before -> first) that the second undid: a
// cell put back as it was or written over (a time stamp excepted: each
// save stamps its own), a row the first added that is gone, a row the
// first removed that is back.
inline QStringList UndoneBetween(const StoredRows &before, const StoredRows &first, const StoredRows &second)
{
    QStringList out;
    for (auto t = first.tables.cbegin(); t != first.tables.cend(); ++t) {
        const auto &was = before.tables.value(t.key());
        const auto &now = second.tables.value(t.key());
        const QStringList &columns = first.columns.value(t.key());
        for (auto r = t->cbegin(); r != t->cend(); ++r) {
            if (!was.contains(r.key())) {
                if (!now.contains(r.key()))
                    out << t.key() + " [" + r.key() + "] the first save added is gone";
                continue;
            }
            const QVariantList &old = was.value(r.key());
            if (!now.contains(r.key()))
                continue;
            const QVariantList &last = now.value(r.key());
            for (int c = 0; c < r->size(); ++c) {
                if (r->at(c) == old.at(c) || last.at(c) == r->at(c))
                    continue;
                // a stamp of the time is each save's own
                const bool stamp = r->at(c).typeId() == QMetaType::QDateTime ||
                                   r->at(c).typeId() == QMetaType::QDate || r->at(c).typeId() == QMetaType::QTime;
                if (last.at(c) == old.at(c) || !stamp)
                    out << t.key() + "." + columns.value(c) + " [" + r.key() + "] holds '" + last.at(c).toString() +
                               "', the first save's '" + r->at(c).toString() + "' is lost (it was '" +
                               old.at(c).toString() + "')";
            }
        }
        for (auto r = was.cbegin(); r != was.cend(); ++r)
            if (!t->contains(r.key()) && now.contains(r.key()))
                out << t.key() + " [" + r.key() + "] the first save removed is back";
    }
    return out;
}

// The tables and keys whose rows differ between two readings.
inline QStringList ChangedBetween(const StoredRows &before, const StoredRows &after)
{
    QStringList out;
    for (auto t = after.tables.cbegin(); t != after.tables.cend(); ++t) {
        const auto &was = before.tables.value(t.key());
        for (auto r = t->cbegin(); r != t->cend(); ++r)
            if (was.value(r.key()) != r.value())
                out << t.key() + " [" + r.key() + "]";
        for (auto r = was.cbegin(); r != was.cend(); ++r)
            if (!t->contains(r.key()))
                out << t.key() + " [" + r.key() + "] removed";
    }
    return out;
}

} // namespace testsupport
