#pragma once
// Tables whose writes a layer above owns (a document's header and lines,
// the stock balances): the owner names them at start. A table dataset bound
// to one is read-only unless the owner made it (Table::writesAsOwner), so a
// window or tool elsewhere cannot make a grid that writes those rows.
#include <QString>

namespace db {

void GuardTable(const QString &table);
// Names compared as the engine stores them (upper case).
bool IsGuardedTable(const QString &table);

} // namespace db
