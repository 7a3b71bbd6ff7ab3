#pragma once
// What the quotation and the sales order add to the shared posting engine:
// their checks and date rule, the order's commitments and its marks on the
// quotation, and the commands that end an open document (cancel, settlement).
// Everything here runs without a window.
#include "SalesHooks.h"

#include "documents/DocumentPosting.h"

#include <QDate>
#include <QString>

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

// The reference numbers of the pick list's quotations, in number order.
QStringList PickListQuotations(db::Database stk, const QString &store, bool onlyValid, const QDate &today,
                               const PickListUser &user, bool afterPosting = false);

// What an order's header takes from its quotation (column -> value): the
// customer, the preparer, the remarks, the ship-to block, the terms and the
// sales person. Chosen from the lookup (withTotals) it also takes the
// quotation's number, its subtotal discount and, from the order's own
// subtotal, the net total. Empty when there is no such quotation.
std::vector<std::pair<QString, QVariant>> QuotationHeaderValues(db::Database stk, const QString &quotationId,
                                                                bool withTotals, double orderTotal = 0);

} // namespace sales
