/*
 * Holds the fixed payment groups, fills in a new payment, checks it before a save and moves the
 * default flag from one payment to another. The flag change mixes SQL on the connection with a
 * post of the window's own table, so both must work on the same connection for one transaction to
 * cover them.
 */
#include "masters/dm_Payment.h"

#include "platform/db/Sql.h"

const std::vector<PaymentGroup> &PaymentGroups()
{
    // Built on the first call and shared by reference afterwards. An empty third value means the
    // listing uses the window's name.
    static const std::vector<PaymentGroup> groups = {
        {"CS", "Cash", "Cash"},
        {"CR", "Credit Card", "Credit Card"},
        {"CH", "Charge To Account", "Charge To Account"},
        {"PP", "Prepaid", "Prepaid"},
        {"CQ", "Cheque", "Cheque"},
        {"VC", "Gift Voucher / Coupon", "Gift Voucher/Coupon"},
        {"HB", "House Bon", QString()},
        {"OT", "Others", "Others"},
        {"ED", "E-Debit Card", QString()},
        {"EF", "EFT", QString()},
        {"EW", "E-Wallet", QString()},
    };
    return groups;
}

QString PaymentGroupListingName(const QString &code)
{
    for (const PaymentGroup &g : PaymentGroups())
        if (g.code == code.trimmed())
            return g.listingName.isEmpty() ? g.windowName : g.listingName;
    return QString();
}

TdmPayment::TdmPayment(db::Database app, db::Table &payments) : m_app(app), m_payments(payments) {}

int TdmPayment::NextSeqNo() const
{
    // Max over an empty table is null, which toInt turns into 0, so the first number is 1.
    return db::scalar(m_app, "Select Max(M_SeqNo) Maxi from Mas_Payment").toInt() + 1;
}

void TdmPayment::NewPayment(db::Dataset &payment, int seqNo)
{
    for (const char *flag : {"M_DRAWER", "M_REMARK1", "M_REMARK2", "M_REMARK3", "M_DEFAULT", "M_POINT"})
        payment.fieldByName(flag).setValue("F");
    payment.fieldByName("M_GLCODE").clear();
    payment.fieldByName("M_HIGHLIMIT").setValue(9999.99);
    payment.fieldByName("M_LOWLIMIT").setValue(-9999.99);
    payment.fieldByName("M_ROUND").setValue("T");
    payment.fieldByName("M_ROUND_METHOD").setValue("N");
    payment.fieldByName("M_ROUND_AMT").setValue(0.05);
    payment.fieldByName("M_SEQNO").setValue(seqNo);
}

QString TdmPayment::PostRefusal(const db::Dataset &payment)
{
    return payment.fieldByName("M_PAYTYPE").asString().trimmed().isEmpty() ? PayTypeNilMessage : QString();
}

void TdmPayment::SetAsDefault()
{
    // Taken before anything changes, because the catch block needs the starting state to restore
    // the record.
    const bool wasBrowsing = !m_payments.inEditMode();
    const QVariant before = m_payments.fieldByName("M_DEFAULT").asVariant();
    try {
        db::Transaction transaction(m_app);
        // This clears the current payment's stored flag too; the post below sets it again.
        db::exec(m_app, "Update Mas_Payment Set M_Default = 'F'");
        if (wasBrowsing)
            m_payments.edit();
        m_payments.fieldByName("M_DEFAULT").setValue("T");
        m_payments.post();
        transaction.commit();
    } catch (...) {
        // the record goes back to what it was: browsing, or still being
        // edited with its own flag
        if (m_payments.inEditMode()) {
            // The transaction object has already been destroyed without a commit when this runs. A
            // record that was being browsed leaves edit mode; one the user was editing keeps the
            // other typed values and gets only its flag back.
            if (wasBrowsing) {
                db::DisableHandlers quiet(m_payments, db::CancelHandlers);   // not the user's cancel
                m_payments.cancel();
            } else {
                m_payments.fieldByName("M_DEFAULT").setValue(before);
            }
        }
        throw;
    }
    // The SQL update went past the table, so the other rows still show their old flags until they
    // are read again.
    m_payments.refresh();
}
