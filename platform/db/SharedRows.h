#pragma once
// Statements many users run at once: rows two writers may make at the same
// moment, and IN lists shaped so that the prepared statements stay few.
#include "Connection.h"

#include <QStringList>
#include <QVariantList>

namespace db {

// Inserts a row that another user may be inserting at the same moment (the
// first balance row of an item in a store, an item's supplier row). The
// engine makes the second insert wait for the first and then refuses it as a
// duplicate key; the caller wanted the row to be there, and it is: false then,
// true when this insert made it. The failed statement leaves the caller's
// transaction as it was. UPDATE OR INSERT and MERGE do not help here: both
// look for the row first, and do not see the other user's uncommitted one.
bool insertUnlessPresent(Database connection, const QString &sql, const QVariantList &values = {});

// The "?" marks and the values of an IN list of keys, padded (with the last
// key again, which changes no answer of IN or NOT IN) to one of a few fixed
// lengths (1, 4, 16, 64, 256, 512, then multiples of 512). A statement is
// prepared once per length, and the server keeps every prepared statement of
// a connection: lists of every length between 1 and 500 made up to 500
// statements per connection, and the server's memory grew with each clerk.
// No keys give one null, which IN matches with nothing (not for NOT IN).
struct InList {
    QString marks;
    QVariantList values;
};
InList inList(const QVariantList &keys);
InList inList(const QStringList &keys);

} // namespace db
