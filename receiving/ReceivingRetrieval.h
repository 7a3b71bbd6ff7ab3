#pragma once
// Retrieval of a purchase order's lines into the receiving note taken from
// it: how much of each order line is received now (kept in the order
// lines' own selection column, shared by every user until cleared), the
// check for items already taken from a purchase invoice, and the copy of
// the selected lines into the note through the note's line dataset.
#include "dm_Receiving.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace receiving {

extern const QString QuantityDeniedText;     // "Quantity Denied !\r\nSelect Quantity excess Due Quantity."
extern const QString FoundInReceivingText;   // "[ SKU CODE ] Found in Receiving - "
extern const QString OrderCancelledText;     // "Purchase Order Cancelled !\r\n" (+ the order's number)

// A selection drawn in red: at least one unit above what is still due.
bool SelectionAboveDue(double selected, double due);

// A line of the order as the retrieval lists it.
struct OrderLine {
    int seqNo = 0;
    QString plucode, linkcode, plulinkid, description, attribute, size, uom;
    double qty = 0, due = 0, sent = 0, selected = 0;
};

class PurchaseRetrieval {
public:
    // The posted order the note names (its P.O. number in the note's
    // store). Refused with the text shown when there is none or it is
    // cancelled; then valid() is false.
    PurchaseRetrieval(TdmReceiving &dm, const QString &noteId);
    bool valid() const { return !m_orderId.isEmpty(); }
    const QString &OrderId() const { return m_orderId; }
    const QString &OrderRefNo() const { return m_orderRefNo; }
    // The store's purchase-order prefix (M_PURCHASE).
    const QString &Prefix() const { return m_prefix; }

    std::vector<OrderLine> Lines() const;
    // A typed selection over the line as the dialog showed it,
    // quantity-rounded; above the due quantity it is refused (shown) when
    // the installation says so, and refused (shown) when another user
    // changed the line's selection since it was shown. False when refused.
    bool Select(const OrderLine &shown, double typed);
    // Every line still due is selected at its due quantity.
    void DueAll();
    // Every selection of the order is cleared.
    void ClearSelections();
    // The order's item codes the note already holds from a purchase
    // invoice, one per order line, in the order's line order.
    QStringList InvoicedLines() const;
    // Shows the refusal when InvoicedLines is not empty; true when clean.
    bool CheckInvoicedLines() const;
    // Copies the selected lines of items still in the item master into the
    // note; inactive items are refused one by one (shown) when the
    // installation says so. The note's line rules stand except the one that
    // keeps a note taken from an order from changes, and the line events
    // that would recompute the copied figures are off while it writes; they
    // come back on every path. A refusal of the note's line dataset (the
    // read-only window, a note in transit, a note changed by another user)
    // ends the copy there, as db::Abort; lines copied before stay. Returns
    // the number of lines copied.
    int Copy();

    // Progress of the copy (position, maximum).
    std::function<void(int, int)> onProgress;

private:
    TdmReceiving &m_dm;
    QString m_noteId, m_orderId, m_orderRefNo, m_prefix;
};

// Registers the window command "RetrievePurchase".
void RegisterPurchaseRetrieval();

} // namespace receiving
