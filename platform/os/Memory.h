#pragma once
#include <QString>

namespace os {

// The system's memory load in percent (100 - available * 100 / total), -1 when unknown.
int memoryLoadPercent();
// The same, worked out from the text of /proc/meminfo.
int memoryLoadPercent(const QString &meminfo);

} // namespace os
