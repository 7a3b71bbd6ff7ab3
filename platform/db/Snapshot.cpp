#include "platform/db/Snapshot.h"

namespace db::detail {

namespace {
thread_local bool g_requested = false;
}

SnapshotRequest::SnapshotRequest()
{
    g_requested = true;
}

// A begin that failed before taking the request leaves none behind.
SnapshotRequest::~SnapshotRequest()
{
    g_requested = false;
}

bool snapshotRequested()
{
    const bool requested = g_requested;
    g_requested = false;
    return requested;
}

} // namespace db::detail
