#pragma once
// A connection to a Firebird server that the server lost (a restart, a
// network cut) is attached again in place: the same connection object, so
// every data module and dataset of an open window that holds it works on.
// What was running when the connection was lost is gone with it (the server
// rolled its transaction back); reads are run again, a write is refused with
// a text saying so, and the next one goes through.
#include "Connection.h"
#include "Errors.h"

namespace db::detail {

struct ConnectionData;

// Kept at opening: the login to attach again with.
void rememberLogin(const ConnectionData &connection, const Login &login);
void forgetLogin(const ConnectionData &connection);
// The error says the server or the way to it went away.
bool isConnectionLost(const DbError &error);
// Attaches the connection again (its statements, cursors and read
// transaction are dropped; an explicit transaction on it is lost). Throws
// DbError when the server still does not answer.
void reattach(ConnectionData &connection);
// The refusal of a write whose connection was lost and made again.
[[noreturn]] void raiseLostWrite(const ConnectionData &connection, const DbError &cause);

} // namespace db::detail
