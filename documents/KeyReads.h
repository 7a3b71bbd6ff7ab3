#pragma once
// How many keys a read of many keys asks for in one statement, by where the
// database is. On the embedded engine a statement costs little and long key
// lists cost comparisons (KeysPerRead, 16). On a server every statement is a
// round trip through its one listening thread, which bounds many clerks
// together; there a list four times as long (64, still one of the padded
// list lengths, so the plans stay few) takes a quarter of the statements.
#include <QString>

namespace documents {

constexpr int KeysPerRemoteRead = 64;
// connectText: the connection's connect text ("host:path", "host/port:path"
// or a plain path for the embedded engine).
int KeysPerReadFor(const QString &connectText);

// The rows a bulk write of lines sends a statement, by where the database
// is (db::RowsPerBlockFor). On the embedded engine a block of lines cost
// about a sixth more CPU than the same lines inserted one a statement
// (10,000 lines added: 685 against 585 ms, medians of seven runs).
int RowsPerWriteFor(const QString &connectText);

} // namespace documents
