/*
 * Makes, checks, changes and counts vouchers in MAS_VOUCHER. A new range passes through the
 * functions in order: missing fields, identifiers, a check against stored vouchers, then the
 * insert, which writes just the rows the check let pass. The balance is the total less the uses:
 * the insert starts it at the total, each counted use takes one off, and SettleVoucherBalance
 * works it out afresh. Uses come from POS payments, whose own flag is what keeps a payment from
 * being counted twice. Work that can collide with other users is run again a limited number of
 * times.
 */
#include "promotions/VoucherData.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ini/IniFile.h"
#include "shell/uni_Common.h"

#include <QSet>
#include <climits>
#include <cmath>

namespace promotions {

QString VoucherStatusText(const QString &status)
{
    if (status == "T")
        return QStringLiteral("Active");
    if (status == "F")
        return QStringLiteral("Non-Active");
    if (status == "C")
        return QStringLiteral("Complete");
    // A status outside the three codes, an empty one included, shows as blank.
    return QString();
}

int VoucherBalance(int totalCount, const QVariant &usedCount)
{
    // A voucher never used may have a null count, which stands for 0: a total of 10 gives 10. The
    // result is not held at 0, so 12 uses of 10 give -2.
    return totalCount - (usedCount.isNull() ? 0 : usedCount.toInt());
}

void SettleVoucherBalance(db::Database stk, const QString &id)
{
    // a voucher closed by its last use is open again once its total leaves
    // it uses (SET expressions see the row as it was)
    // worked out from the row as it is: a use counted while this waited is
    // in it when it runs again
    db::againOverCommittedChange(5, [&] {
        // A voucher with total 5, 5 uses and status "C" whose total is raised to 8 gets balance 3
        // and status "T". Another status such as "F" is left as it is, whatever the balance.
        db::exec(stk,
                 "UPDATE MAS_VOUCHER SET M_BALANCE_COUNT = M_TOTAL_COUNT - COALESCE(M_USED_COUNT, 0),"
                 " M_STATUS = CASE WHEN M_STATUS = 'C' AND M_TOTAL_COUNT - COALESCE(M_USED_COUNT, 0) > 0 THEN 'T'"
                 " ELSE M_STATUS END WHERE M_ID = ?",
                 {id});
    });
}

// ---- ranges -------------------------------------------------------------------------------------

VoucherRangeSettings ReadVoucherRangeSettings(const QString &registerIni)
{
    const ini::IniFile file(registerIni);
    VoucherRangeSettings s;
    s.headDigits = file.readInteger("VOUCHER_OPTION", "HEAD_FLAG_DIGIT", 7, 2, 9);   // the setup box's digits
    // The amount part is written in hundredths, so five digits hold amounts up to 999.99; a larger
    // one makes the identifier longer.
    s.priceDigits = file.readInteger("VOUCHER_OPTION", "PRICE_FLAG_DIGIT", 5, 4, 9);
    // VoucherRangeIds compares these two flags with "T", so without an entry no check digit is
    // added.
    s.ean8 = file.readString("VOUCHER_OPTION", "EAN_8_WITH_CHECK_DIGIT", "F");
    s.ean13 = file.readString("VOUCHER_OPTION", "EAN_13_WITH_CHECK_DIGIT", "F");
    s.type = file.readString("VOUCHER_OPTION", "TYPE", "VC");
    return s;
}

QString VoucherRangeMissing(const VoucherRangeInput &input)
{
    // Reports the first gap in this order, an empty text when there is none. Only the presence of
    // the texts is tested; whether they are numbers within bounds is settled later in
    // VoucherRangeIds.
    if (input.prefix.trimmed().isEmpty())
        return QStringLiteral("Prefix No. Not found!");
    if (input.reference.isEmpty())
        return QStringLiteral("Reference Not found!");
    if (input.amount.isEmpty())
        return QStringLiteral("Amount Not found!");
    if (input.totalCount.isEmpty())
        return QStringLiteral("Total Count Not found!");
    if (input.quantity.isEmpty())
        return QStringLiteral("Voucher Quantity Not found!");
    if (input.quantity == "0")
        return QStringLiteral("Voucher Quantity 0 found!");
    return QString();
}

namespace {

// Each field of a range through the one conversion with its bounds, so
// nothing is built from a number the vouchers cannot hold: the refusal names
// the field.
qlonglong wholeOf(const QString &text, qlonglong minimum, qlonglong maximum, const QString &field)
{
    // Turns the refusal into a ConversionError with the same text, so callers of the range
    // functions have one exception type to handle.
    try {
        return numbers::whole(text, minimum, maximum, field);
    } catch (const numbers::Refused &e) {
        throw ConversionError(e.text());
    }
}

double amountOf(const QString &text)
{
    // Used by the new range and by the copy alike, so both accept the same amounts.
    try {
        return numbers::convert(text, VoucherAmount, QStringLiteral("Amount"));
    } catch (const numbers::Refused &e) {
        throw ConversionError(e.text());
    }
}

// The total count goes into an integer column.
int totalCountOf(const QString &text)
{
    // The cast to int comes after the bound, so it loses nothing as long as MaxVoucherTotalCount
    // itself fits an int.
    return int(wholeOf(text, 0, MaxVoucherTotalCount, QStringLiteral("Total Count")));
}

// Rounds half away from zero, as the display formats do.
qlonglong nearest(double value)
{
    // Rounding matters for amounts without an exact binary form: 0.29 * 100 comes out just below
    // 29, and cutting it off would print 28.
    return qlonglong(std::llround(value));
}

} // namespace

QStringList VoucherRangeIds(const VoucherRangeInput &input, const VoucherRangeSettings &settings)
{
    // every field is bounded before a single identifier is made
    const qlonglong quantity = wholeOf(input.quantity, 0, MaxVoucherRange, QStringLiteral("Voucher Quantity Add"));
    const double amount = amountOf(input.amount);
    const qlonglong prefix = wholeOf(input.prefix, 0, MaxVoucherPrefix, QStringLiteral("Prefix No."));
    // Called for its refusal alone, the value is not needed here: a bad total count is reported
    // now and not first at the insert.
    totalCountOf(input.totalCount);
    // The last number of the range is prefix + quantity - 1: 3 vouchers from 100 end at 102. It is
    // the last one that must stay within the limit.
    if (prefix + quantity - 1 > MaxVoucherPrefix)
        throw ConversionError(QStringLiteral("The range from %1 for %2 vouchers goes beyond %3.")
                                  .arg(prefix)
                                  .arg(quantity)
                                  .arg(MaxVoucherPrefix));

    // Worked out once, since the whole range shares one amount: 5.00 becomes "500" and, with five
    // digits, "00500".
    QString amountPart = QString::number(nearest(amount * 100));
    if (amountPart.trimmed().length() < settings.priceDigits)
        amountPart = PadL(amountPart, settings.priceDigits, '0');

    QStringList ids;
    ids.reserve(qsizetype(quantity));
    for (qlonglong i = 1; i <= quantity; ++i) {
        QString number = QString::number(prefix + i - 1);
        // Padding only fills up; a number with more digits than asked for keeps them all.
        if (number.length() < settings.headDigits)
            number = PadL(number, settings.headDigits, '0');
        // With 7 and 5 digits, number 100 at 5.00 gives "0000100" + "00500", 12 characters, which
        // the EAN-13 step can complete. Without the amount the 7 characters suit the EAN-8 step.
        // Identifiers of other lengths stay as they are.
        QString id = settings.amountShown() ? number + amountPart : number;
        if (id.trimmed().length() == 7 && settings.ean8 == "T")
            id = CompleteEanCode(id, "B", "F", "F", "T", "F", "F", "F");
        if (id.trimmed().length() == 12 && settings.ean13 == "T")
            id = CompleteEanCode(id, "B", "F", "F", "F", "T", "F", "F");
        ids << id;
    }
    return ids;
}

std::vector<VoucherRangeRow> ValidateVoucherIds(db::Database stk, const QStringList &ids, const QString &reference)
{
    std::vector<VoucherRangeRow> rows;
    rows.reserve(ids.size());
    constexpr int batch = 200;
    QSet<QString> existing;
    for (int start = 0; start < ids.size(); start += batch) {
        // The identifiers are asked for in groups to limit the parameters of one statement: 450 of
        // them make groups of 200, 200 and 50.
        const int n = std::min(batch, int(ids.size()) - start);
        QStringList marks;
        QVariantList values;
        for (int k = 0; k < n; ++k) {
            marks << "?";
            values << ids[start + k];
        }
        for (const db::Row &row :
             db::rows(stk, "SELECT M_ID FROM MAS_VOUCHER WHERE M_ID IN (" + marks.join(", ") + ")", values))
            existing.insert(row.at(0).toString());
    }
    // Gives one row per identifier in the order received, numbered from 1; those already stored
    // are kept with pass false. The answer holds for the moment of the read, as nothing is locked
    // until the insert.
    for (int i = 0; i < ids.size(); ++i)
        rows.push_back({i + 1, ids[i], reference, !existing.contains(ids[i])});
    return rows;
}

int InsertVoucherRange(db::Database stk, const std::vector<VoucherRangeRow> &rows, const VoucherRangeInput &input,
                       const QString &defaultStore, const QDate &today, const std::function<void(int done)> &progress)
{
    // Converted before the transaction starts, so a refused amount or count ends the call with
    // nothing written.
    const double amount = amountOf(input.amount);
    const int totalCount = totalCountOf(input.totalCount);
    const QDateTime day(today, QTime(0, 0));
    const QDateTime expiry(input.expiry, QTime(0, 0));
    const QString insert = QStringLiteral(
        "INSERT INTO MAS_VOUCHER (M_ID, M_STORE, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT, "
        "M_BALANCE_COUNT, M_CHECK_EXPIRY, M_DATE_EXPIRY, M_STATUS, M_DATE_CREATE, M_DATE_CHANGE, M_LINKING) "
        "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, 'F')");
    int inserted = 0;
    QVariantList made;   // the first and the last voucher it makes
    // The whole range is one unit: an insert that throws leaves the function before the commit.
    db::Transaction unit(stk);
    for (size_t i = 0; i < rows.size(); ++i) {
        const VoucherRangeRow &row = rows[i];
        if (row.pass) {
            // The first slot stays, the second is overwritten: after A, B and C the list holds A
            // and C.
            if (made.size() < 2)
                made << row.id;
            else
                made[1] = row.id;
            // The total count is bound twice, as total and as balance, because no use has been
            // counted yet; the used count is a fixed 0 in the statement.
            db::exec(stk, insert,
                     {row.id, defaultStore, input.reference, amount, totalCount, totalCount,
                      input.checkExpiry ? "T" : "F", expiry, input.status, day, day});
            ++inserted;
        }
        // Counts rows looked at, skipped ones included, so it reaches the full number even when
        // fewer vouchers are inserted.
        if (progress)
            progress(int(i) + 1);
    }
    // a cut commit is told by the new vouchers, which nobody else writes yet
    while (made.size() < 2)
        made << (made.isEmpty() ? QVariant(QString()) : made.front());
    // The proof's condition has two placeholders, which is why the list is filled up to two; a
    // single new voucher is named twice.
    unit.commit(db::CommitProof(stk, "MAS_VOUCHER", "M_ID IN (?, ?)", made));
    return inserted;
}

int CopyVoucherRange(db::Database stk, const QString &from, const QString &to, int fields,
                     const VoucherCopyValues &values, const QDate &today)
{
    // The two lists grow in step, as the values are bound by position. With CopyAmount and
    // CopyStatus set, the values are amount, status, today, from, to, in the order of their marks
    // in the statement.
    QStringList sets;
    QVariantList bound;
    if (fields & CopyReference) {
        sets << "M_REFERENCE = ?";
        bound << values.reference;
    }
    if (fields & CopyAmount) {
        sets << "M_AMOUNT = ?";
        bound << amountOf(values.amount);
    }
    if (fields & CopyCheckExpiry) {
        sets << "M_CHECK_EXPIRY = ?";
        bound << values.checkExpiry;
    }
    if (fields & CopyExpiryDate) {
        sets << "M_DATE_EXPIRY = ?";
        // An invalid date is written as null, which clears the expiry date of the range.
        bound << (values.expiry.isValid() ? QVariant(QDateTime(values.expiry, QTime(0, 0))) : QVariant());
    }
    if (fields & CopyStatus) {
        sets << "M_STATUS = ?";
        bound << values.status;
    }
    // Set whatever the flags say, so the SET list is not empty even when no field was chosen.
    sets << "M_DATE_CHANGE = ?";
    bound << QDateTime(today, QTime(0, 0)) << from << to;
    // Both ends belong to the range, and a "from" beyond "to" changes no row. The result is the
    // number of vouchers changed.
    return db::exec(stk, "UPDATE MAS_VOUCHER SET " + sets.join(", ") + " WHERE M_ID >= ? AND M_ID <= ?", bound);
}

// ---- usage ------------------------------------------------------------------------------------

std::vector<VoucherPayment> VoucherPayments(db::Database stk, const QDate &from, const QDate &to)
{
    std::vector<VoucherPayment> payments;
    // Both dates are bound as midnight of their day; the query decides how the ends are compared.
    const std::vector<db::Row> fetched_rows = db::rows(stk, VoucherPaymentsSql, {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0))});
    for (const db::Row &rows : fetched_rows) {
        VoucherPayment p;
        // Columns are read by position, so this list and the select list of VoucherPaymentsSql
        // must be changed together.
        p.store = rows.at(0).toString();
        p.counter = rows.at(1).toString();
        p.transNo = rows.at(2).toInt();
        p.seqNo = rows.at(3).toInt();
        p.closeDate = rows.at(4).toDateTime();
        p.amount = rows.at(5).toDouble();
        p.voucherId = rows.at(6).toString();
        p.voucherRef = rows.at(7).toString();
        p.counted = rows.at(8).toString();
        payments.push_back(std::move(p));
    }
    return payments;
}

namespace {

bool uncounted(const QString &flag)
{
    // Must agree with the flag test in markPayment below; a null flag arrives here as an empty
    // text.
    return flag.isEmpty() || flag == "F";
}

int countOnce(db::Database stk, const std::vector<VoucherPayment> &payments, const QDate &today,
              const std::function<void(int, int)> &progress)
{
    // The payment's flag moves only from uncounted, and only while its
    // voucher exists (a payment of a missing voucher stays for a later pass).
    static const QString markPayment = QStringLiteral(
        "UPDATE POS_PAYMENT SET PYMT_VCUPDATE = 'T' "
        "WHERE PYMT_STORE = ? AND PYMT_CTRNO = ? AND PYMT_TRANSNO = ? AND PYMT_SEQNO = ? "
        "AND (PYMT_VCUPDATE = 'F' OR PYMT_VCUPDATE = '' OR PYMT_VCUPDATE IS NULL) "
        "AND EXISTS (SELECT 1 FROM MAS_VOUCHER V WHERE V.M_ID = POS_PAYMENT.PYMT_VCID)");
    // SET expressions see the row as it was: the status turns "C" at the use
    // that brings the balance to 0.
    static const QString countUse = QStringLiteral(
        "UPDATE MAS_VOUCHER SET M_USED_COUNT = COALESCE(M_USED_COUNT, 0) + 1, "
        "M_BALANCE_COUNT = COALESCE(M_BALANCE_COUNT, 0) - 1, M_DATE_CHANGE = ?, "
        "M_STATUS = CASE WHEN COALESCE(M_BALANCE_COUNT, 0) - 1 = 0 THEN 'C' ELSE M_STATUS END "
        "WHERE M_ID = ?");
    const QDateTime day(today, QTime(0, 0));
    const int total = int(payments.size());
    int counted = 0;
    // Payment flags and voucher counts are committed together, so a pass that breaks off cannot
    // leave a payment marked without its use counted.
    db::Transaction pass(stk);
    for (int i = 0; i < total; ++i) {
        const VoucherPayment &p = payments[i];
        // Marking comes before counting and acts as the claim: only a result of 1 lets the use be
        // counted. It is 0 when the flag has moved since the payments were read or the voucher
        // does not exist.
        if (uncounted(p.counted)
            && db::exec(stk, markPayment, {p.store, p.counter, p.transNo, p.seqNo}) == 1) {
            // The mark has just found the voucher, so a missing row here means it went in between.
            // Throwing skips the commit, and the payment's mark is not kept.
            if (db::exec(stk, countUse, {day, p.voucherId}) != 1)
                throw db::DbError("Voucher " + p.voucherId + " was deleted while its use was counted.", -1, -1);
            ++counted;
        }
        if (progress)
            progress(i + 1, total);
    }
    pass.commit();
    return counted;
}

} // namespace

int UpdateVoucherUsage(db::Database stk, const QDate &from, const QDate &to, const QDate &today,
                       const std::function<void(int, int)> &progress)
{
    // Another workstation counting the same payments holds their rows until
    // it commits; ours then conflict, and the pass runs again over what that
    // one left uncounted.
    for (int attempt = 1;; ++attempt) {
        try {
            // The payments are read again on each attempt, so flags set by the other workstation
            // are seen. The progress starts over from the first payment too.
            return countOnce(stk, VoucherPayments(stk, from, to), today, progress);
        } catch (const db::LockTimeout &) {
            // The third conflict goes to the caller; errors other than a LockTimeout are not
            // repeated at all.
            if (attempt == 3)
                throw;
        }
    }
}

} // namespace promotions
