#pragma once
// A window that refuses to close for a while (a scheduled run waiting in it)
// says so on itself: the property holds the reason while it lasts. The main
// window's Switch User and Exit, which close every window first, show the
// reason instead of asking and then silently staying.
#include <QString>

inline constexpr const char *CloseRefusalProperty = "closeRefusal";

// Shows the reason of the first open window that keeps itself open and
// returns true; false when none does.
bool RefuseWhileAWindowKeepsOpen();
