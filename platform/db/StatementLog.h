#pragma once
// How many statements this process has sent to the engine (each execution
// and each cursor opened), so that a test can check that a routine's number
// of statements does not grow with the rows it reads.
#include <QtGlobal>

namespace db {
qint64 statementsRun();
}
