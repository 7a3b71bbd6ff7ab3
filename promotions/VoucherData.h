#pragma once
// Vouchers: the numbers of a generated range, their insert, the copy of a
// voucher's fields over a range, and the count of their uses from the tills'
// voucher payments.
//
// Two workstations may count one range at once, and a pass may die half way.
// So a payment counts only through the update of its own flag from
// uncounted to "T" (one row changed, or somebody else counted it first), the
// voucher's counts move by increments written in SQL, and the pass is one
// transaction: a rerun after an error or a kill counts each payment once.
// A range is inserted whole or not at all, for the same reason: a range half
// written cannot be generated again (its first numbers are taken).
#include "platform/numbers/Numbers.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace promotions {

// "Active", "Non-Active", "Complete" for T, F, C; empty for another letter.
QString VoucherStatusText(const QString &status);
// The balance the voucher window keeps when the total count changes: a null
// used count counts as 0.
int VoucherBalance(int totalCount, const QVariant &usedCount);

// After the voucher window saved a new total count: the stored balance
// becomes the total less the used count as stored now, worked out in SQL, so
// a use counted by another workstation since the window read the row is
// never given back. A voucher its last use closed ("C") is active ("T") again
// when the balance so worked out is above 0.
void SettleVoucherBalance(db::Database stk, const QString &id);

// ---- ranges -------------------------------------------------------------------------------------

// Register.ini [VOUCHER_OPTION], read when the range generator opens.
struct VoucherRangeSettings {
    int headDigits = 7;           // HEAD_FLAG_DIGIT: width of the number part
    int priceDigits = 5;          // PRICE_FLAG_DIGIT: width of the amount part (cents)
    QString ean8 = "F";           // EAN_8_WITH_CHECK_DIGIT
    QString ean13 = "F";          // EAN_13_WITH_CHECK_DIGIT
    QString type = "VC";          // TYPE: VC counts uses, VST carries the amount in the number
    bool amountShown() const { return type != "VC"; }
    bool totalCountShown() const { return type != "VST"; }
};
VoucherRangeSettings ReadVoucherRangeSettings(const QString &registerIni);

// Step 1's fields as typed.
struct VoucherRangeInput {
    QString prefix, reference, amount, totalCount, quantity;
    bool checkExpiry = true;
    QDate expiry;
    QString status = "T";         // letter: T, F, C
};

// What a range may hold: the vouchers a range makes at once (each is a row
// of the list and of the table), the number part of an identifier (fifteen
// digits, what the number conversion keeps exactly), a voucher's amount
// (never negative, cents) and its total count.
constexpr qlonglong MaxVoucherRange = 10000;
constexpr qlonglong MaxVoucherPrefix = 999999999999999LL;
constexpr numbers::Allowed VoucherAmount{2, 0, 9999999.99};
constexpr qlonglong MaxVoucherTotalCount = 999999;

// A number field that is not a number, with the message the user sees.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The first missing field's message, or empty ("Prefix No. Not found!" ...).
QString VoucherRangeMissing(const VoucherRangeInput &input);
// The identifiers of the range, in order. Throws ConversionError when the
// prefix, the amount, the total count or the quantity is not a number.
QStringList VoucherRangeIds(const VoucherRangeInput &input, const VoucherRangeSettings &settings);

struct VoucherRangeRow {
    int no = 0;
    QString id, reference;
    bool pass = false;            // "PASS"; false: "INVALID ID" (the identifier exists)
};
inline const QString PassText = QStringLiteral("PASS");
inline const QString InvalidIdText = QStringLiteral("INVALID ID");

// Marks every identifier that exists already (a keyed query per batch).
std::vector<VoucherRangeRow> ValidateVoucherIds(db::Database stk, const QStringList &ids, const QString &reference);

// Step 2: inserts the PASS rows in one transaction (all or none; throws the
// database's error). Amount and total count are the numbers Step 1 checked.
// `progress` (may be empty) is told each row done.
int InsertVoucherRange(db::Database stk, const std::vector<VoucherRangeRow> &rows, const VoucherRangeInput &input,
                       const QString &defaultStore, const QDate &today,
                       const std::function<void(int done)> &progress = {});

// The range copy: the current voucher's values of the ticked fields.
struct VoucherCopyValues {
    QString reference, amount, checkExpiry, status;
    QDate expiry;
};
enum VoucherCopyField { CopyReference = 1, CopyAmount = 2, CopyCheckExpiry = 4, CopyExpiryDate = 8, CopyStatus = 16 };
// Writes the ticked fields and the change date to every voucher whose
// identifier lies between from and to as text, both included; gives the rows changed.
int CopyVoucherRange(db::Database stk, const QString &from, const QString &to, int fields,
                     const VoucherCopyValues &values, const QDate &today);

// ---- usage ------------------------------------------------------------------------------------

struct VoucherPayment {
    QString store, counter;
    int transNo = 0, seqNo = 0;
    QDateTime closeDate;
    double amount = 0;
    QString voucherId, voucherRef, counted;
};

// Voucher payments ("VC") of receipts of status "NS" closed between the two
// dates at midnight, in the table's key order.
std::vector<VoucherPayment> VoucherPayments(db::Database stk, const QDate &from, const QDate &to);
inline const QString VoucherPaymentsSql = QStringLiteral(
    "SELECT PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, PYMT_PAYAMT, PYMT_VCID, "
    "PYMT_VCREFNO, PYMT_VCUPDATE FROM POS_PAYMENT WHERE PYMT_STATUS = 'NS' AND PYMT_VCTYPE = 'VC' "
    "AND PYMT_CLOSEDATE >= ? AND PYMT_CLOSEDATE <= ? "
    "ORDER BY PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO");

// Counts each uncounted payment of the range as one use of its voucher, in
// one transaction; gives the payments counted. `progress` (may be empty) is
// told the rows visited of all. A pass that meets a row another workstation
// holds waits, then runs again (what that one counted is not counted again).
int UpdateVoucherUsage(db::Database stk, const QDate &from, const QDate &to, const QDate &today,
                       const std::function<void(int visited, int total)> &progress = {});

} // namespace promotions
