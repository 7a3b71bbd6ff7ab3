#pragma once
// The test environments' databases opened on a database server instead of
// the embedded engine: TestEnv::db opens the server's prefix ("127.0.0.1/
// 3051:", a relay's port as well) followed by the file, for as long as it is
// set; empty, the embedded engine again. Connections already open stay as
// they are (disconnect them to open them anew).
#include <QString>

namespace testsupport {

void setDatabasePrefix(const QString &prefix);
QString databasePrefix();

} // namespace testsupport
