/*
 * Takes the lines selected on a purchase order over into a receiving note. The constructor finds
 * the order from the note's own reference and store; every later call works on that order's id.
 * The selections are kept in S_SELQTY of the order's lines in the stock database, not in the
 * object, so Select, DueAll and ClearSelections change rows that Lines and Copy read afresh. Copy
 * does not call CheckInvoicedLines itself, so that check is a separate step for the caller.
 */
#include "ReceivingRetrieval.h"

#include "InvoiceRetrieval.h"
#include "frm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "documents/SourceSelection.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/PurchaseRules.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <map>

namespace receiving {

const QString QuantityDeniedText = QStringLiteral("Quantity Denied !\r\nSelect Quantity excess Due Quantity.");
const QString FoundInReceivingText = QStringLiteral("[ SKU CODE ] Found in Receiving - ");
const QString OrderCancelledText = QStringLiteral("Purchase Order Cancelled !\r\n");

// The limit is one whole unit over the due quantity: with 5 due, 5.9 gives false and 6 gives true.
bool SelectionAboveDue(double selected, double due)
{
    return selected >= due + 1;
}

// Each refusal shows its message and returns without throwing, before the order's id is set, so a
// caller has to ask valid() before relying on the object. The order must be a posted-status 'P'
// document of the same store as the note, and its settle flag must not be "C".
PurchaseRetrieval::PurchaseRetrieval(TdmReceiving &dm, const QString &noteId) : m_dm(dm), m_noteId(noteId)
{
    const std::vector<db::Row> note =
        db::rows(dm.stk(), "SELECT S_REFNO_CALL, S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {noteId});
    if (note.empty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    const QString refNo = note.front().at(0).toString().trimmed();
    const QString store = note.front().at(1).toString();
    const std::vector<db::Row> order =
        db::rows(dm.stk(),
                 "SELECT S_ID, S_SETTLE FROM STK_MLEDGER WHERE S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_REFNO = ?"
                 " AND S_STORE_FROM = ?",
                 {refNo, store});
    if (order.empty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (order.front().at(1).toString().trimmed() == "C") {
        ui::showError(OrderCancelledText + refNo);
        return;
    }
    // Set only after all the checks above have passed.
    m_orderId = order.front().at(0).toString();
    m_orderRefNo = refNo;
    m_prefix = db::scalar(dm.sys(), "SELECT M_PURCHASE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString();
}

std::vector<OrderLine> PurchaseRetrieval::Lines() const
{
    std::vector<OrderLine> lines;
    // Stock pack by item, so an item standing on several order lines is looked up once; an item
    // without a master row is remembered with an empty unit.
    std::map<QString, QString> units;
    for (const db::Row &r : db::rows(m_dm.stk(),
                                     "SELECT S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DESC, S_COLOR, S_SIZE,"
                                     " S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY FROM STK_SLEDGER WHERE S_ID = ?"
                                     " ORDER BY S_SEQNO",
                                     {m_orderId})) {
        OrderLine l;
        l.seqNo = r.at(0).toInt();
        l.plucode = r.at(1).toString();
        l.linkcode = r.at(2).toString();
        l.plulinkid = r.at(3).toString();
        l.description = r.at(4).toString();
        l.attribute = r.at(5).toString();
        l.size = r.at(6).toString();
        l.qty = r.at(7).toDouble();
        l.due = r.at(8).toDouble();
        l.sent = r.at(9).toDouble();
        l.selected = r.at(10).toDouble();
        auto unit = units.find(l.plulinkid);
        if (unit == units.end())
            unit = units
                       .emplace(l.plulinkid, db::scalar(m_dm.app(), "SELECT M_STOCKPACK FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                                        {l.plulinkid})
                                                 .toString())
                       .first;
        l.uom = unit->second;
        lines.push_back(l);
    }
    return lines;
}

// True only when the selection was stored. The quantity is rounded first, so the rounded figure is
// the one compared and written. Only the above-due refusal has a message here; any other
// unsuccessful outcome just returns false, and the caller has to show the line's present state.
bool PurchaseRetrieval::Select(const OrderLine &shown, double typed)
{
    const double selected = m_dm.Settings().rounding.qty(typed);
    // written over the selection the dialog showed, never over another
    // user's typed since; the due quantity compared as it stands then
    const documents::SelectionWrite written =
        documents::WriteSelection(m_dm.stk(), m_orderId, shown.seqNo, shown.selected, selected,
                                  m_dm.Settings().is("RECV_QTY_NOT_MORE_THAN_PO_QTY"));
    if (written == documents::SelectionWrite::AboveDue)
        ui::showError(QuantityDeniedText);
    return written == documents::SelectionWrite::Written;
}

void PurchaseRetrieval::DueAll()
{
    SelectAllDue(m_dm.stk(), {m_orderId});
}

void PurchaseRetrieval::ClearSelections()
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments, and not the namespace's function.
    receiving::ClearSelections(m_dm.stk(), {m_orderId});
}

// Codes of the order's lines that the note already holds with an invoice reference. Lines are
// matched by S_PLUCODE alone, and a null S_INVOICENO_CALL counts like an empty one. EXISTS gives
// an order line once however many note lines match it, but a code on two order lines is listed
// twice.
QStringList PurchaseRetrieval::InvoicedLines() const
{
    QStringList codes;
    for (const db::Row &r : db::rows(m_dm.stk(),
                                     "SELECT p.S_PLUCODE FROM STK_SLEDGER p WHERE p.S_ID = ? AND EXISTS"
                                     " (SELECT 1 FROM STK_SLEDGER r WHERE r.S_ID = ? AND r.S_PLUCODE = p.S_PLUCODE"
                                     " AND r.S_INVOICENO_CALL <> '') ORDER BY p.S_SEQNO",
                                     {m_orderId, m_noteId}))
        codes << r.at(0).toString();
    return codes;
}

// True means no clash was found; otherwise the codes are shown one to a line under the note's
// number.
bool PurchaseRetrieval::CheckInvoicedLines() const
{
    const QStringList codes = InvoicedLines();
    if (codes.isEmpty())
        return true;
    const QString refNo = db::scalar(m_dm.stk(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {m_noteId}).toString();
    QString list;
    for (const QString &code : codes)
        list += code + "\n\r";
    ui::showError(FoundInReceivingText + refNo + "\n\r" + "\n\r" + list);
    return false;
}

namespace {

// The line events that would recompute the figures being copied, and the
// read-only marks of the columns written, are set aside while the copy
// writes and put back however it ends.
class CopyState {
public:
    // A column the dataset lacks is skipped and not recorded, so the destructor touches only
    // fields that were found and changed here.
    CopyState(db::Dataset &lines, const QStringList &written) : m_lines(lines)
    {
        // the item check of a typed code, and the refusal of a typed
        // quantity on a line taken from a purchase invoice (the copy writes
        // such lines, and the line save writes the quantity again)
        for (const char *name : {"S_PLUCODE", "S_QTY"})
            if (db::Field *f = lines.findField(name)) {
                m_validates.emplace_back(name, f->onValidate);
                f->onValidate = nullptr;
            }
        for (const char *name : {"S_QTY", "S_COSTDISC", "S_COST", "S_COSTTOTAL"})
            if (db::Field *f = lines.findField(name)) {
                m_changes.emplace_back(name, f->onChange);
                f->onChange = nullptr;
            }
        for (const QString &name : written)
            if (db::Field *f = lines.findField(name)) {
                m_readOnly.emplace_back(name, f->readOnly());
                f->setReadOnly(false);
            }
    }
    // Runs on a normal return and while an exception unwinds, giving each field back the handler
    // or mark it had before, not a fixed default.
    ~CopyState()
    {
        for (const auto &[name, handler] : m_validates)
            m_lines[name].onValidate = handler;
        for (const auto &[name, handler] : m_changes)
            m_lines[name].onChange = handler;
        for (const auto &[name, readOnly] : m_readOnly)
            m_lines[name].setReadOnly(readOnly);
    }
    // A copy would put the saved handlers back a second time, possibly while the original still
    // needs them off.
    CopyState(const CopyState &) = delete;
    CopyState &operator=(const CopyState &) = delete;

private:
    // Held by reference: the dataset must outlive this object.
    db::Dataset &m_lines;
    std::vector<std::pair<QString, std::function<void(db::Field &)>>> m_validates;
    std::vector<std::pair<QString, std::function<void(db::Field &)>>> m_changes;
    std::vector<std::pair<QString, bool>> m_readOnly;
};

} // namespace

// Returns the number of lines added, 0 when there is no valid order or it has been cancelled. Each
// line is written by its own WriteDocument call, so when one throws, the copy stops there and the
// lines written before it are not taken back here.
int PurchaseRetrieval::Copy()
{
    if (!valid())
        return 0;
    const ReceivingSettings &s = m_dm.Settings();
    const Rounding &r = s.rounding;
    // Read again because the order may have been cancelled since the constructor looked at it.
    if (db::scalar(m_dm.stk(), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {m_orderId}).toString().trimmed() ==
        "C") {
        ui::showError(OrderCancelledText + m_orderRefNo);
        return 0;
    }
    const std::vector<db::Row> order =
        db::rows(m_dm.stk(),
                 "SELECT S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BARCODE, S_MEMO, S_INVOICENO, S_QTY, S_SELQTY,"
                 " S_COST, S_COSTDISC, S_AVGCOST, S_REASON FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                 {m_orderId});
    // Input tax is filled in only when the setting shows it and the note carries a GST number that
    // is not blank.
    const bool withTax =
        s.showGstAll() &&
        !db::scalar(m_dm.stk(), "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {m_noteId}).toString().trimmed().isEmpty();
    const QStringList written = {"S_PLUCODE", "S_LINKCODE", "S_BARCODE", "S_MEMO", "S_PLULINKID", "S_QTY",
                                 "S_COST", "S_COSTDISC", "S_COSTTOTAL", "S_SEQNO_CALL", "S_PRICE", "S_TOTAL",
                                 "S_REASON", "S_INVOICENO_CALL", "S_GST_CODE_I", "S_GST_TRANS_I", "S_GST_TYPE_I",
                                 "S_GST_PCN_I"};
    db::Table &lines = m_dm.tblSLedger();
    TdmReceiving::BulkUpdate bulk(m_dm);
    // Declared after the bulk update and so destroyed before it: handlers and read-only marks are
    // back in place when the bulk update ends.
    CopyState state(lines, written);
    int copied = 0;
    int position = 0;
    for (const db::Row &o : order) {
        // Counted before any line is skipped, so the progress reaches the order's full line count
        // even if few lines are selected.
        if (onProgress)
            onProgress(++position, int(order.size()));
        const double selected = o.at(8).toDouble();
        if (selected <= 0)
            continue;
        const QString plulinkid = o.at(3).toString();
        const std::vector<db::Row> item =
            db::rows(m_dm.app(),
                     "SELECT M_ACTIVE, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK"
                     " WHERE M_PLULINKID = ?",
                     {plulinkid});
        // An item no longer in the master is passed over without a message, while an inactive one
        // is named as such; in both cases the copy goes on with the next line.
        if (item.empty())
            continue;
        if (s.notAllowKeyInactiveItem && item.front().at(0).toString().trimmed() == "F") {
            ui::showError(purchasing::InactiveItemText);
            continue;
        }
        const double orderedQty = o.at(7).toDouble();
        const double qty = r.qty(selected);
        const double cost = r.cost(o.at(9).toDouble());
        // the share of the ordered line's discount that falls on the selection
        const double costDisc = orderedQty == 0 ? 0.0 : r.cost(o.at(10).toDouble() * selected / orderedQty);
        // Example: 10 ordered at cost 5 with a line discount of 20, 4 selected. The discount share
        // is 20 * 4 / 10 = 8 and the total 4 * 5 - 8 = 12. An ordered quantity of 0 gives no
        // discount instead of a division by zero.
        const double costTotal = r.cost(selected * cost - costDisc);
        // Of the item's prices at the configured level, the one with the lowest M_QTY, then the
        // lowest M_OFQTY, is taken; without any the price is 0.
        const std::vector<db::Row> prices =
            db::rows(m_dm.app(),
                     "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ?"
                     " ORDER BY M_QTY, M_OFQTY",
                     {plulinkid, s.priceLevel});
        const double price = r.price(prices.empty() ? 0.0 : prices.front().at(0).toDouble());

        lines.append();
        try {
            lines["S_PLUCODE"].setValue(o.at(1));
            lines["S_LINKCODE"].setValue(o.at(2));
            lines["S_BARCODE"].setValue(o.at(4));
            lines["S_MEMO"].setValue(o.at(5));
            lines["S_PLULINKID"].setValue(plulinkid);
            lines["S_QTY"].setValue(qty);
            lines["S_COST"].setValue(cost);
            lines["S_COSTDISC"].setValue(costDisc);
            lines["S_COSTTOTAL"].setValue(costTotal);
            // Ties the note's line to the order line it came from by that line's sequence number.
            lines["S_SEQNO_CALL"].setValue(o.at(0));
            lines["S_PRICE"].setValue(price);
            // Set here because the S_QTY change handler is off during the copy. Uses the rounded
            // price and quantity: 2.50 * 4 gives 10.00.
            lines["S_TOTAL"].setValue(r.price(price * qty));
            lines["S_REASON"].setValue(o.at(12));
            if (withTax) {
                const db::Row &i = item.front();
                lines["S_GST_CODE_I"].setValue(i.at(1));
                lines["S_GST_TRANS_I"].setValue(i.at(2));
                lines["S_GST_TYPE_I"].setValue(i.at(3));
                const QVariant rate = db::scalar(m_dm.app(),
                                                 "SELECT M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = 1"
                                                 " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
                                                 {i.at(1)});
                // Without an active input rate for the item's tax code the percentage is left as
                // the new line has it.
                if (!rate.isNull())
                    lines["S_GST_PCN_I"].setValue(rate.toDouble());
            }
            // This is the column InvoicedLines tests, so a line copied with an invoice number is
            // reported by a later check.
            lines["S_INVOICENO_CALL"].setValue(o.at(6));
            // The line and the order line's W1 cost with it (the line's save
            // puts the store's average there) in one transaction, while the
            // note is still held: a posting never comes between them.
            const bool written = documents::WriteDocument(
                m_dm, m_noteId, m_dm.ShownStatusOf(m_noteId), [&](documents::DocumentWriter &w) {
                    // Must come before SetLine: the save would otherwise overwrite the order's
                    // S_AVGCOST.
                    lines.post();
                    w.SetLine(lines["S_SEQNO"].asInteger(), {{"S_AVGCOST", r.cost(o.at(11).toDouble())}});
                });
            // A refused write becomes an exception so that it takes the same clean-up path as a
            // failed one.
            if (!written)
                throw db::Abort{};
        } catch (...) {
            // The appended line is dropped only while still being edited; once post() has gone
            // through there is nothing left to cancel.
            if (lines.inEditMode())
                lines.cancel();
            throw;
        }
        ++copied;
    }
    // Reached even when no line was copied, but not when the copy ended in an exception.
    TryWriteStockLog("#3  ", m_dm.UserCode(), m_dm.kind().caption, "Retrieve", AppPath, m_orderId);
    return copied;
}

} // namespace receiving
