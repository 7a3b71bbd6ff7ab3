#pragma once
// The sales-update log file of a day: AppPath/Log/SalesUpdate/log.yymmdd.txt,
// one line per entry "kind,mm-dd-yyyy,hh:mm:ss AMPM,store,message,record",
// appended, nothing quoted.
#include "period/SalesPosting.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace period {

// The log file of a day in a program folder.
QString UpdateLogPath(const QString &appPath, const QDate &day);

// The line written for an entry.
QString UpdateLogText(const UpdateLogLine &line);

// Appends one line; throws std::runtime_error naming the file when it
// cannot be written.
void AppendUpdateLog(const QString &path, const UpdateLogLine &line);

// A line read back: its kind (the first field as a number) and the fields
// 2 to 6.
struct UpdateLogRow {
    int kind = 0;
    QStringList columns;   // date, time, store, message, record
};
// The lines of a log file, or only those of kind 1; nullopt when the file
// is missing.
std::optional<std::vector<UpdateLogRow>> ReadUpdateLog(const QString &path, bool errorsOnly);

} // namespace period
