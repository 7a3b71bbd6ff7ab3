#pragma once
// What the quotation and the sales order add to the shared posting engine:
// their checks and date rule, the order's commitments and its marks on the
// quotation, and the commands that end an open document (cancel, settlement).
// Everything here runs without a window.
#include "SalesHooks.h"

#include "documents/DocumentPosting.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace sales {

class TdmSalesDocument;

extern const QString CustomerEmptyText;     // "Customer Code Empty !\r\nPlease key in the customer code."
extern const QString CancelSettledText;     // "Cancel Denied !\r\nDocument was settled."
extern const QString CancelCancelledText;   // "Cancel Denied !\r\nDocument was cancelled."
extern const QString ConfirmCancelText;     // "Confirm To CANCEL The Un-Retrieve/Partial Document ?"
extern const QString SettlementDoneText;    // "Settlement Done!"
// "Are You Sure Want Settle Order " + the reference number.
QString SettleQuestion(const QString &refNo);

// An order's quotation reference that names no quotation: empty or all zeros.
bool NoQuotation(const QString &refNoCall);

// The quotation and the sales order: the customer must be keyed in, and a
// posting that puts today's date on the document (REPLACE_DOC_DATE_WITH_POST_DATE)
// also moves its valid date (and the order's ship date) from today when
// AUTO_EFFECT_VALID_SHIPPING_DATE is "T". A quotation's posting changes
// statuses only.
class QuotationHooks : public SalesHooks {
public:
    explicit QuotationHooks(const QString &letter = "Q") : SalesHooks(letter) {}
    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    void beforePostingLines(documents::PostingContext &context, bool posts) override;
    // The posting's PDF copy, through the letter's print dialog.
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override;
};

// The sales order's posting: each line's quantity promised out of the
// store (S_COMMIT_OUT) and, for an order raised from a posted quotation of
// the store, the quotation lines' sent and due quantities moved, then the
// quotation marked partly ("K") or fully ("Y") ordered. A quotation that was
// cancelled meanwhile keeps its "C": a cancelled quotation is never revived.
class SalesOrderHooks : public QuotationHooks {
public:
    SalesOrderHooks() : QuotationHooks("S") {}
    void beginPosting(documents::PostingContext &context) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    void afterPostingLines(documents::PostingContext &context, bool posts) override;
};

// ---- the delivery order --------------------------------------------------------------

extern const QString QtyNotDueAllText;        // "Quantity Not Due All !\n\rSame Deposit ... Continue ?"
extern const QString CheckedQtyQuestion;      // "Confirm To Update [CHECKED] Qty ?"
extern const QString BatchHoldQuestion;       // "Are you sure want to Batch Update [Hold]?"
// "Plu Code : " + code + "\r\n" + "Serial Number Error !"
QString DeliverySerialErrorText(const QString &plucode);
// "Sales Order Cancelled !\r\n" + the order's number
QString OrderCancelledText(const QString &orderRefNo);
// "New Invoice No# created successfully - #" + number + "\n\r" + S_ID
QString InvoiceCreatedText(const QString &number, const QString &id);
// "New Invoice No# Error\n\r" + S_ID
QString InvoiceErrorText(const QString &id);
// "Are you sure want to Re-generate Invoice No. for\n\r" + S_ID + " ?"
QString RegenerateQuestion(const QString &id);

// The delivery's switches its posting reads (Setup.ini [GENERAL]).
struct DeliveryPostingSettings {
    bool showInvoice = true;     // SHOW_INVOICE_DELIVERY not "F": a posting numbers the invoice
    bool postingExport = false;  // POSTING_EXPORT_CURRTOTOL_DELIVERY "T"
    bool serials = false;        // SERIAL_NUMBER "T", read at each posting
    static DeliveryPostingSettings FromProgram();
};

// The posting's export of a delivery (filled by the delivery's file
// tools); run after the commit, a failure (thrown) is a warning.
using DeliveryExport = std::function<void(TdmStkMain &document, const QString &id)>;
void SetDeliveryExport(DeliveryExport exporter);

// The next invoice number from the ("INVC", "D") counter row, read locked
// and advanced inside the caller's transaction: ten digits, "0000000001"
// without a row (which it makes), for a text that is no number and after
// 9999999999.
QString TakeInvoiceNumber(db::Database stk);

// The delivery's posting: the packing state and the checks before the
// question, the reservations released, the stock taken out of the store
// (packages by their components, serials out or, for a return, back in),
// the sales order's quantities and its flag, and the invoice number, in
// the posting's one transaction; the export and the invoice message after
// the commit. Erase gives the reservations back in its transaction.
class DeliveryHooks : public SalesHooks {
public:
    DeliveryHooks() : SalesHooks("D") {}
    // set by the program at start and by tests
    std::optional<DeliveryPostingSettings> delivery;

    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    bool checkBeforeQuestion(documents::PostingContext &context) override;
    void beforePostingLines(documents::PostingContext &context, bool posts) override;
    void beginPosting(documents::PostingContext &context) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    void afterPostingLines(documents::PostingContext &context, bool posts) override;
    void afterCommit(documents::PostingContext &context, bool posts) override;
    void afterErase(documents::PostingContext &context) override;
    // The posting's PDF copy, through the document print dialog.
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override;

private:
    DeliveryPostingSettings current() const;
};

// "Re-generate Invoice No.": a posted delivery without an invoice number,
// while invoices are shown, gets the next number after the question, in a
// transaction of its own. Done, Cancelled, or Refused (nothing to number).
documents::PostingResult RegenerateInvoiceNo(TdmSalesDocument &dm, const QString &id, bool showInvoice = true,
                                             bool confirm = true);

// "Batch Update > Hold": after the question, the held deliveries of the
// list are posted as the batch sender (no question, no date message), one
// run per document: a posted one leaves the list, a refused store setting
// or a posting rolled back is tried again on the next run, any other
// refusal ends the batch. `show` is told each run's store, number, count
// text ("1 / 3") and remark. Returns the documents posted.
struct BatchShown {
    QString store, refNo, count, remark;
};
int BatchUpdateHold(TdmSalesDocument &dm, const QStringList &heldIds, const documents::PostingSettings &settings,
                    const std::function<void(const BatchShown &)> &show = {}, bool confirm = true);

// Cancel Document of a posted quotation or sales order: refused for a
// settled or cancelled one; after the question, S_SETTLE becomes "C" by one
// conditional write, and an order gives back what is still due of each line
// (never below 0). Two cancels, or a cancel and a settlement, release once.
documents::PostingResult CancelSalesDocument(TdmSalesDocument &dm, const QString &id, bool confirm = true);

// Settlement of a posted sales order: stops silently for one without a
// number, not posted, settled or cancelled; after the question the dues
// (never below 0) are released and S_SETTLE becomes "Y" in one
// transaction, then "Settlement Done!".
documents::PostingResult SettleSalesOrder(TdmSalesDocument &dm, const QString &id, bool confirm = true);

// The filter of the quotations an order may be raised from (the pick list):
// posted, neither completed nor cancelled, of the store; with
// NO_RECALL_INVALIDATE_DOCUMENT "T" only those still valid today. A user
// with a link type sees his own (by sales person, or by his group with
// VIEW_DOCUMENT_BY_USERGROUP "T"; after a posting always by sales person).
struct PickListUser {
    int linkType = 0;
    bool byGroup = false;
    QString code;
    QString group;
};
struct PickCondition {
    QString sql;           // a condition on STK_MLEDGER with bound values
    QVariantList values;
};
PickCondition QuotationPickFilter(const QString &store, bool onlyValid, const QDate &today, const PickListUser &user,
                                  bool afterPosting = false);

// What an order's header takes from its quotation (column -> value): the
// customer, the preparer, the remarks, the ship-to block, the terms and the
// sales person. Chosen from the lookup (withTotals) it also takes the
// quotation's number, its subtotal discount and, from the order's own
// subtotal, the net total. Empty when there is no such quotation.
std::vector<std::pair<QString, QVariant>> QuotationHeaderValues(db::Database stk, const QString &quotationId,
                                                                bool withTotals, double orderTotal = 0);

} // namespace sales
