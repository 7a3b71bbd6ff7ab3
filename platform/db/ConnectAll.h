#pragma once
// Opening several connections at once.
#include "Connection.h"

#include <QString>
#include <utility>
#include <vector>

namespace db {

// Opens the named connections (name, alias) that are not open yet side by
// side: a window that needs several waits for one attachment, not for their
// sum. The handles in the order given; the first failure is thrown once all
// attempts have ended.
std::vector<Database> connectAll(const std::vector<std::pair<QString, QString>> &connections,
                                 const Login &login = adminLogin());

} // namespace db
