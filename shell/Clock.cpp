/*
 * Gives the system's local time unless a replacement function is installed.
 */
#include "Clock.h"

namespace {
std::function<QDateTime()> g_clock;
}

QDateTime Now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void SetClockForTests(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}
