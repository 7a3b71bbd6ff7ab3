#pragma once
// The purchase order's data module: the ledger model of the base with the
// order's rules: lines entered by item code or from the item list and
// priced for the supplier, typed figures recalculated one level deep, the
// discount log, the supplier change of the header, and the commands that
// release the store's incoming commitment (cancellation and settlement).
#include "LineItemLookups.h"
#include "PurchaseHooks.h"

#include "documents/DocumentPosting.h"
#include "documents/dm_StkMain.h"

#include <QDateTime>
#include <map>

class TdmPurchase : public TdmStkMain {
public:
    TdmPurchase(db::Database sys, db::Database app, db::Database stk);
    ~TdmPurchase() override;

    const purchasing::PurchaseSettings &Settings() const { return m_hooks->settings; }
    void SetSettings(const purchasing::PurchaseSettings &settings) { m_hooks->settings = settings; }

    // A line for an item typed by its code (or picked from the item list
    // with its attribute-size coordinates), priced by the order-cost rule;
    // its S_SEQNO, 0 when refused (the refusal shown). A typed code already
    // on the order is refused; a picked one is added again.
    int AddItem(const QString &id, const QString &expectedStatus, const QString &plucode, int csRow = 0,
                int csCol = 0, bool pickedFromList = false);

    // The line an item typed by its code (or picked from the item list)
    // becomes, priced by the order-cost rule; false after the refusal is
    // shown (read-only, a typed code already on the order, unknown or
    // inactive item, a currency without rates).
    bool EnteredItem(const QString &id, const QString &plucode, int csRow, int csCol, bool pickedFromList,
                     documents::LineInput &line);
    // An item chosen from the line grid's item list: the line being entered
    // takes it as a picked item (no duplicate refusal, rate left to the
    // save), the row's extra barcode when it has one. False when refused.
    // A code typed into the line's Sku Code goes through the same rules as
    // a typed code of AddItem, and a figure typed into the line (the line
    // dataset's S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL and their currency
    // twins) is rounded and moves the others one level deep; the save runs
    // the kind's line rules (the quantity's range, the maximum level, the
    // input tax) and the header totals in the document's guarded write.
    // This is the one way a typed figure reaches a line.
    bool TakePickedItem(const QString &plucode, int csRow, int csCol, const QString &barcode);
    // The line grid's item list was dropped down for the line being entered:
    // from then until a new line, a code typed into the line takes the
    // attribute-size position of the item last picked from the list (a
    // typed code is still refused when it is on the order already).
    void ItemListDroppedDown() { m_itemPickedFromList = true; }
    // A currency chosen for the header being edited: its rates from the
    // exchange master (a code the master lacks keeps the rates).
    void TakeHeaderCurrency(const QString &code);
    // An input tax chosen for the current line: its transaction, group and
    // rate and the line's tax figures; a symbol the active input taxes lack
    // clears them (rate and tax 0). A line that was not being edited is
    // saved at once. False when refused (shown).
    bool TakeLineTax(const QString &symbol);
    // The invoice-prefix "=" of a held order: with a prefix entry the
    // order's invoice number becomes its first "|"-separated field + "-" +
    // the reference number (the entry kept with the order); then the lines
    // take the invoice number and the ship and valid dates. One transaction;
    // false when the order is not on hold (nothing changes).
    bool ApplyInvoicePrefix(const QString &id, const QString &prefixEntry);
    // The invoice number of a prefix entry for a reference number.
    static QString PrefixedInvoiceNumber(const QString &prefixEntry, const QString &refNo);
    // The selling prices of new lines follow the price level of the store
    // the window lists (its M_DEFAULTPRICE).
    void FollowStorePriceLevel();

    // The stored figures of a line.
    purchasing::LineFigures Figures(const QString &id, int seqNo) const;

    // The header's supplier changed while it is edited: its terms and the
    // lead-time ship date; the lines' costs are offered again after the save.
    // Written while the order is still held (see LinesMayChange); false when
    // refused.
    bool SupplierChanged(const QString &id, const QString &supplier);
    // What a header takes from its supplier: terms, the lead-time ship date,
    // currency with its rates (1 and 1 without one) and tax number.
    std::vector<std::pair<QString, QVariant>> SupplierHeaderValues(const QString &supplier) const;
    // After a header save: the lines take supplier, dates and invoice number;
    // after a supplier change the user chooses between fresh costs and
    // keeping them. (A supplier typed into the header dataset has its lines
    // follow inside the save's own transaction; only the question comes after.)
    void HeaderSaved(const QString &id);
    // The lines take the header's supplier, dates and invoice number, in the
    // caller's transaction when one is open, while the order still has the
    // expected status; false when refused (shown).
    bool LinesFollowHeader(const QString &id, const QString &expectedStatus);
    // After a supplier change: "Would you like to refresh the item's cost ?"
    // and, on Yes, the lines priced again for the new supplier.
    void OfferFreshCosts(const QString &id);
    bool PurchaseSupplierChanged = false;

    // Releases what is still due of a posted order: "C" (cancellation) or
    // "Y" (settlement), each in one transaction that changes the settle flag
    // by one conditional update, so two users never release twice.
    documents::PostingResult CancelDocument(const QString &id, bool confirm = true);
    documents::PostingResult Settlement(const QString &id, bool confirm = true);

    // F.O.C.: the line's cost, discount and total (and their currency twins)
    // become 0, its input tax follows, then the header totals, in one
    // transaction that first finds the order still held. False when refused
    // (read-only, or posted or changed by another user: shown) or when the
    // line is gone.
    bool FreeOfCharge(const QString &id, int seqNo);
    // The line memo of a held order, in the write's own transaction with its
    // status test; false when refused (shown) or when the line is gone.
    bool WriteLineMemo(const QString &id, int seqNo, const QString &memo);
    // The currency "=": every line takes the header's currency and rates and
    // its currency twins are converted at them, in one transaction that first
    // finds the order still held and locks its lines, then the header totals.
    // False without a change when the header's local rate is 0 or when
    // refused (shown).
    bool ConvertLinesToHeaderRates(const QString &id);

    // What the line grid looks up for the order's items: the store's balance
    // row and the item master's ALU, other description and pack. Read for
    // the order's own items only (two statements), never the whole master.
    using ItemLookups = purchasing::LineItemLookup;
    std::map<QString, ItemLookups> LineLookups(const QString &id) const;

    // The restriction of the order lists for a user with item links: the
    // orders the user placed, or those of the user's group when the
    // installation views documents by group; empty without links.
    static QString UserClause(int userLinkType, bool byGroup, const QString &userCode, const QString &userGroup);

private:
    void writeDiscountLog(const QString &id, const QString &plulinkid, double qty, double cost, double oldRate,
                          double newRate) const;
    documents::PostingResult release(const QString &id, bool settlement);
    std::shared_ptr<purchasing::PurchaseHooks> m_hooks;
    // the connections the kind's line rules used before this module opened
    db::Database m_previousApp, m_previousStk;
    // a supplier typed into the header, seen when it is saved
    bool m_supplierTyped = false;
    // the line grid's code and figures go through the order's rules
    void attachLineEntry();
    void wireLineFields();
    void fillLine(const documents::LineInput &line);
    bool m_filling = false;   // the rules write the line: its handlers stand back
    // the item list was dropped down for the line being entered, and the
    // attribute-size position of the item last picked from it
    bool m_itemPickedFromList = false;
    int m_pickedCsRow = 0, m_pickedCsCol = 0;
};
