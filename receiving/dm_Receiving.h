#pragma once
// The receiving note's data module: the ledger model of the base with the
// note's rules: refusals of the read-only window and of a note in transit,
// lines keyed by item code with their entry-time defaults, typed figures
// kept consistent, the duplicate supplier-invoice probe, the supplier
// carried into the lines, the purchase orders a note may be taken from and
// the header values taken from the chosen one, and Back and Erase.
#include "ReceivingKind.h"

#include "purchasing/LineItemLookups.h"

#include "documents/DocumentPosting.h"
#include "documents/dm_StkMain.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

class TdmReceiving : public TdmStkMain {
public:
    TdmReceiving(db::Database sys, db::Database app, db::Database stk);
    ~TdmReceiving() override;

    // The history (item cost memo) and temporary databases, beside the three
    // of the base: opened on first use, as only some commands need them.
    db::Database his();
    db::Database tmp();

    const receiving::ReceivingSettings &Settings() const { return m_hooks->settings; }
    void SetSettings(const receiving::ReceivingSettings &settings) { m_hooks->settings = settings; }

    // A header save changed the supplier (or the transit mark): the lines
    // take it in the same save.
    bool SupplierChanged = false;

    // While one lives, lines are written by the retrieval or the posting:
    // the rule that keeps a note taken from an order from grid changes is
    // off. It is switched back on every path out of the scope.
    class BulkUpdate {
    public:
        explicit BulkUpdate(TdmReceiving &module);
        ~BulkUpdate();
        BulkUpdate(const BulkUpdate &) = delete;
        BulkUpdate &operator=(const BulkUpdate &) = delete;

    private:
        TdmReceiving &m_module;
        bool m_previous;
    };
    bool InBulkUpdate() const { return m_hooks->bulkUpdate; }

    bool InTransit(const QString &id) const;
    // Whether a line of the note may be added, changed or deleted: refused
    // in the read-only window (shown), for a note in transit (silently) and
    // when another user changed the status shown (shown).
    bool MayChangeLines(const QString &id, const QString &shownStatus);

    // A line for an item typed by its code (or picked from the item list
    // with its attribute-size coordinates), with the entry-time defaults;
    // its S_SEQNO, 0 when refused (the refusal shown). An attribute-size
    // item typed by its code opens the matrix entry instead.
    int AddItem(const QString &id, const QString &shownStatus, const QString &plucode, int csRow = 0, int csCol = 0,
                bool pickedFromList = false);
    std::function<void(const QString &plucode)> onMatrixEntry;
    // The line an item code gives (defaults and cost), not yet stored;
    // empty when refused (the refusal shown).
    std::optional<documents::LineInput> ItemLine(const QString &id, const QString &plucode, int csRow, int csCol,
                                                 bool pickedFromList);

    // The status the window shows for this note (the open one's row of the
    // header dataset); "H" for a note the window does not show, which the
    // note's tools only change while it is held.
    QString ShownStatusOf(const QString &id) const;
    receiving::LineFigures Figures(const QString &id, int seqNo) const;
    receiving::LineColumns Columns(const QString &id, int seqNo) const;
    // The item of a saved line may change unless the item is serial-tracked.
    bool MayChangeItem(const QString &id, int seqNo);

    // Saves header values (column -> value, names from the program): the
    // duplicate supplier invoice is refused only with the switch on; a
    // changed supplier reaches every line. Saved in one transaction while
    // the note is still held (see LinesMayChange). False when refused.
    bool SaveHeader(const QString &id, const std::vector<std::pair<QString, QVariant>> &values);
    // The other receiving note holding the supplier invoice; empty when none.
    QString DuplicateInvoice(const QString &id, const QString &invoiceNo) const;
    // A supplier chosen from the list: its tax number, terms and currency
    // (with the currency's rates while the header is edited, not inserted),
    // set into the header the window is writing, else saved at once.
    // False when the save is refused.
    bool SupplierChosen(const QString &id, const QString &supplier, bool inserting);

    // The purchase orders a note of the working store may be taken from
    // (S_REFNO, S_STORE_KEY, S_DATE, S_VALIDDATE, S_SUPPLIER, S_SALESPERSON,
    // S_COSTNETTTL, S_REMARK), by reference number.
    std::vector<db::Row> PurchaseOrders(const QDate &today) const;
    // Takes the order's header values into the note; false when the order
    // is not offered.
    bool PickPurchaseOrder(const QString &id, const QString &orderRefNo, const QDate &today);
    // The purchase invoices the note's lines were taken from.
    QStringList PurchaseInvoices(const QString &id) const;

    // Back and Erase through the posting engine; Erase of a note in transit
    // ends without a word.
    documents::PostingResult Back(const QString &id, const documents::PostingSettings &settings,
                                  documents::EditState state = {});
    documents::PostingResult Erase(const QString &id, const documents::PostingSettings &settings,
                                   documents::EditState state = {});

    // M_CALCULATION of the tax code TAX1; 0 when there is none.
    int TaxCalculation() const;
    // A supplier's name, tax number and terms (empty texts when unknown).
    struct SupplierInfo {
        QString name, gstNo, terms, currency;
    };
    SupplierInfo Supplier(const QString &code) const;
    int LineCount(const QString &id) const;

    // "T" for a serial-tracked item (read once per item).
    bool IsSerialItem(const QString &plulinkid);

    // The line grid's look-ups of an item of the note (UOM, ALU, other
    // description; the store's balance and transit-out quantity), read for
    // all items of the note at once; null for an item without them.
    const purchasing::LineItemLookup *LineLookup(const QString &id, const QString &plulinkid);
    // The next look-up reads again (lines added, balances moved).
    void ResetLineLookups();
    // The suppliers and users the header's choosers list (opened on first use).
    db::Table &tblSupplier();
    db::Query &tblUser();   // code and name only
    // The restriction of the note lists for a user with item links: the
    // notes the user ordered, or those of the user's group when the
    // installation views documents by group; empty without links.
    QString HeaderUserClause() const;

    // The balance columns show only with LAST_BALANCE_RECEIVE "T".
    bool ShowsBalances() const { return Settings().is("LAST_BALANCE_RECEIVE"); }

private:
    void chainDatasetRules();
    void addCalculatedFields();
    void addPurchaseDateField();
    void wireLineFields();
    std::map<QString, bool> m_serialItems;
    std::map<QString, purchasing::LineItemLookup> m_lookups;
    QString m_lookupsOf;
    std::set<QString> m_lookupsMissed;
    std::unique_ptr<db::Table> m_suppliers;
    std::unique_ptr<db::Query> m_users;
    std::shared_ptr<receiving::ReceivingHooks> m_hooks;
    db::Database m_previousStk;
    // The line dataset's save is under way: it writes the line's values
    // back (the quantity, the rules' figures), which is no typing.
    bool m_savingLine = false;
};
