#pragma once
// The program's log: what the program tells its administrator as it runs
// (the start's bound, interrupted commits completed or rolled back, the
// database engine's own words behind "Database Damaged !"). Those lines go
// to standard error as they always did, and once the log is started also to
// the day's file under the log folder, where an administrator finds them
// after the terminal is gone:
//   <log root>/Program/<yyyy>/<MM>/Program_<yyyyMMdd>.<LOG_EXT>
// The log root is Register.ini's [REPORT] LOG, else the program folder's
// "Log", as for the activity logs.
#include <QDate>
#include <QString>

// Starts copying the program's messages (information, warnings and errors;
// not debugging output) to the log folder, by the program folder's
// Register.ini. Safe to call again (the folder is read anew).
void StartProgramLog(const QString &appPath);
// Back to standard error only.
void StopProgramLog();
// The file of the day's program log.
QString ProgramLogFile(const QString &appPath, const QDate &day);
