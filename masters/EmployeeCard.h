#pragma once
// Employees' attendance card numbers are stored encoded with the program's
// text cipher under one fixed card key; the employee window and the
// attendance report both go through these two functions.
#include "shell/uni_Cipher.h"

#include <QString>

constexpr quint16 CardKey = 23447;
// The longest card number whose encoded form fits M_CARD_ID (40 characters).
constexpr int MaxCardLength = 30;

inline QString EncodeCardId(const QString &plain)
{
    return EncodePassword(plain, CardKey);
}

inline QString DecodeCardId(const QString &stored)
{
    return DecodePassword(stored, CardKey);
}
