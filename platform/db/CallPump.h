#pragma once
// A thread whose window must keep answering while it waits on the database
// (a run under ui::RunGuard) sets a pump: from then on each call into the
// database client library it makes runs on a thread of its own, while this
// one lets events through the pump at least every 100 ms. An empty pump
// ends it. (See FbClient.h.)
#include <functional>

namespace db::fb {
void setCallPump(std::function<void()> pump);
} // namespace db::fb
