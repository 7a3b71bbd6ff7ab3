#pragma once
// The program's clock: the current date and time for logs and documents.
// Tests fix it so that dated file names and times are known in advance.
#include <QDateTime>
#include <functional>

QDateTime Now();
// Installs a clock (an empty function goes back to the system clock).
void SetClockForTests(std::function<QDateTime()> clock);
