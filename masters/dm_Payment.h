#pragma once
// The rules of the payment master: the payment groups the tills know, the
// defaults of a new payment and its sequence number, what a save needs, and
// the one default payment.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QStringList>

inline const QString PayTypeNilMessage = QStringLiteral("Type Is Nil !\r\nPlease choice one of the selection.");

struct PaymentGroup {
    QString code;
    QString windowName;    // shown in the window's list
    QString listingName;   // printed by the listing
};
// In the order of the window's list.
const std::vector<PaymentGroup> &PaymentGroups();
// The listing's name of a group; the window's name for the groups the
// listing has no name of its own for; empty for an unknown code.
QString PaymentGroupListingName(const QString &code);

class TdmPayment {
public:
    // app: the window's connection; payments: the window's payment table.
    TdmPayment(db::Database app, db::Table &payments);

    // The sequence number of a new payment: one more than the highest, 1 in
    // an empty table.
    int NextSeqNo() const;
    // A new payment: no flags but rounding (nearest, to 0.05), limits 9999.99
    // and -9999.99, no GL code, the sequence number given.
    static void NewPayment(db::Dataset &payment, int seqNo);
    // The message that refuses saving the payment, empty when it may be saved.
    static QString PostRefusal(const db::Dataset &payment);
    // Makes the current payment the only default one: the other payments'
    // flags are cleared and the current one set and saved in one transaction,
    // so that a save that fails (no payment group) leaves the old default in
    // place and the record as it was. Throws what the save throws
    // (db::Abort when a handler refused it).
    void SetAsDefault();

private:
    db::Database m_app;
    db::Table &m_payments;
};
