#pragma once
// The text of a password as the login compares it: its password boxes type
// capitals only, so a password is the same whatever case it was typed in.
// Whatever stores a password the login checks (the set-up step's
// administrator password) stores the hash of this text.
#include <QString>

inline QString LoginPasswordText(const QString &typed)
{
    return typed.toUpper();
}
