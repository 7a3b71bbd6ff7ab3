/*
 * Numbers new vouchers and stamps saved ones. The number is found first, then written as a padded
 * code into the new record; the stamp is applied separately before each save.
 */
#include "masters/dm_PaymentVoucher.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "security/UserRights.h"
#include "shell/Clock.h"
#include "shell/uni_Common.h"

namespace {
QDateTime Today()
{
    // Midnight, so the stored values carry the day without a time.
    return QDateTime(Now().date(), QTime(0, 0));
}
} // namespace

qint64 NextVoucherNumber(db::Database app)
{
    // Leading zeros make the order of the codes as text match their order as numbers. "0000000041"
    // is read as 41, and the new voucher gets 42.
    const QVariant highest = db::scalar(app, "Select Max(M_CODE) Maxi_Code From Mas_Payment_VOUCHER");
    if (highest.isNull())
        return 1;
    bool ok = false;
    const qint64 number = numbers::readWhole(highest.toString(), &ok, 0, qint64(numbers::LargestNumber));
    if (!ok)
        throw db::DatasetError("'" + highest.toString() + "' is not a valid integer value");
    return number + 1;
}

QString VoucherCode(qint64 number)
{
    return PadL(QString::number(number), 10, QLatin1Char('0'));
}

void NewVoucher(db::Dataset &voucher, qint64 number)
{
    voucher.fieldByName("M_CODE").setValue(VoucherCode(number));
    voucher.fieldByName("M_DATEFROM").setValue(Today());
    voucher.fieldByName("M_DATETO").setValue(Today());
}

void StampVoucher(db::Dataset &voucher)
{
    voucher.fieldByName("M_USER").setValue(LoggedInUserCode());
    voucher.fieldByName("M_DATECHANGE").setValue(Today());
}
