#pragma once
// The rules of the payment vouchers: numbers given by the program, ten digits
// with leading zeros, one more than the highest stored; and who saved a
// voucher last, and on which day.
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>

// How often a new voucher takes the next number when another user saved one
// of the same number first.
inline constexpr int VoucherNumberRetries = 10;

// The number of a new voucher: the highest stored code + 1, 1 in an empty
// table. A highest code that is not a number throws db::DatasetError.
qint64 NextVoucherNumber(db::Database app);
// The code of a voucher number: "0000000042".
QString VoucherCode(qint64 number);
// A new voucher: its code, and a date range of today.
void NewVoucher(db::Dataset &voucher, qint64 number);
// Before a save: the saving user and today.
void StampVoucher(db::Dataset &voucher);
