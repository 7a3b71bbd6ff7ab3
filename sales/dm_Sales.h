#pragma once
// The data modules of the quotation, the sales order and the delivery order
// (with its return): one module over the ledger model of the base, its
// differences read from the kind's row of SalesDifferences. The rules run
// without a window; a window implements SalesForm to be told what to show.
#include "SalesHooks.h"
#include "SalesKinds.h"
#include "SalesMoney.h"

#include "documents/DocumentWriter.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QHash>
#include <map>
#include <memory>
#include <optional>

namespace sales {

// Texts of the line rules.
extern const QString AccessDeniedText;        // "Access Denied !"
extern const QString SkuNotFoundText;         // "Sku Code Not Found !"
extern const QString InactiveItemText;        // "Inactive Item !\r\nOnly active item allow to enter."
extern const QString QtyNotEnoughText;        // "Quantity On Hand Not Enough !"
// A quotation or order line takes no quantity below zero: only a delivery
// return carries negative quantities, and an order's would free stock that
// another order already holds.
extern const QString NegativeQtyText;         // "Quantity Cannot Be Less Than Zero !"
extern const QString PackageSkuNotEnoughText; // "Package Item Quantity On Hand Not Enough !\r\nSKU : "
extern const QString PackagePluNotEnoughText; // "Package Item Quantity On Hand Not Enough !\r\nPlu Code : "
extern const QString SerialChangeText;        // "Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"
extern const QString RefreshPriceText;        // "Would you like to refresh the item's price ?"
extern const QString ApiConnectedText;        // "API connected by other user.\n\rPlease try again later."

// What a sales module requires of its window.
class SalesForm {
public:
    virtual ~SalesForm() = default;
    // The selected folder of the folder list (the Hold folder is its second item).
    virtual std::optional<documents::Folder> SelectedFolder() const = 0;
    // The header group boxes (and the delivery's two tab sheets).
    virtual void SetHeaderEnabled(bool enabled) = 0;
    // The status panel: "Insert", "Edit", "Browse".
    virtual void ShowState(const QString &state) = 0;
    virtual void ShowItemCount(int lines) = 0;
    // The reference-number edit writable (window colour) or read-only (light green).
    virtual void SetReferenceEditable(bool editable) = 0;
    virtual void SetCustomerLock(bool moveFocus) = 0;
    virtual void SetLineGridEditable() = 0;
    // The attribute-and-size matrix for the parent item whose layout the
    // module has loaded; the matrix writes its lines itself.
    virtual void OpenMatrix(const QString &parentPlucode) = 0;
};

// The module's variables that live for the whole run, one set per letter.
struct SalesModuleState {
    QString NewRefNo, LastDocId, LastPluCode;
    int NextSeqNo = 0, CsRow = 0, CsCol = 0;
    bool CustomerChanged = false;
};

// A figure typed into a line.
enum class LineField { Qty, Price, Discount, Total };

class TdmSalesDocument : public TdmStkMain {
public:
    TdmSalesDocument(const QString &letter, db::Database sys, db::Database app, db::Database stk);
    ~TdmSalesDocument() override;

    const SalesDifferences &differences() const { return m_hooks->d; }
    const SalesSettings &Settings() const { return m_hooks->settings; }
    void SetSettings(const SalesSettings &settings) { m_hooks->settings = settings; }
    static SalesModuleState &State(const QString &letter);
    SalesModuleState &state() const { return State(kind().letter); }

    SalesForm *Form = nullptr;
    // The delivery window's mode: "DR" while it works on returns.
    QString SubDocumentMode;
    // "Y" while the line's item came from the window's item list.
    QString LookupPicked = "N";

    // Opens what the window shows first (the Hold folder's headers and
    // lines, the item search list) and gives the fields their pictures.
    void DataModuleCreate();
    // A line picked from a source document (a sales order's quotation, a
    // delivery's sales order) was saved: the source header is stamped.
    void StampSourceHeader(const QString &sourceId);

    // The window's item search list (opened on first use).
    db::Query &qryStockR();

    // ---- headers ----
    // A new header numbered, defaulted and saved at once, remembered as the
    // module's last document. Empty when refused.
    QString NewSalesDocument(const QString &typedRefNo = QString());
    // The header dataset's Insert (the window's navigator): a new header as
    // above, listed in the Hold folder and opened for editing; the window
    // shows "Insert", its reference number writable only while
    // NOT_ALLOW_CHANGE_REFERENCE_NO is "F". Ends the dataset's own insert.
    void InsertHeader();
    // The edit guard: the folder, the status and (a delivery) the packing state.
    QString HeaderEditDenied(const QString &id) const;
    // Shows the refusal of HeaderEditDenied; true when the header may be edited.
    bool BeginHeaderEdit(const QString &id);
    // The header's S_TOTALDISC, S_ROUNDING (and a delivery's S_TAXABLE,
    // S_TAXRATE) typed: stored and S_NETTOTAL (S_TAXAMT) recomputed from
    // the header as it is, while the document may still change; false when
    // refused.
    bool ChangeHeaderFigure(const QString &id, const QString &column, double value);
    // A field of the header being edited changed in the window: a figure
    // above is kept for HeaderSaved, S_CUSTOMER marks the customer changed,
    // and a grand total set afterwards (copied from a source document) stands.
    void HeaderFieldChanged(const QString &column);
    // The header's edit was dropped: the figures kept are forgotten, and the
    // window's header is shut again ("Browse").
    void HeaderEditDropped();
    // The header the window edited was saved: the window's header is shut
    // ("Browse", the reference number read-only), and a changed customer asks
    // whether to re-price the lines. The grand total of each figure typed and
    // the lines' customer were written with the save, in its transaction.
    void HeaderSaved(const QString &id);

    // ---- lines ----
    enum class ItemOutcome { Filled, Refused, Matrix };
    // The item validation of a new line: fills `line` (quantity, cost,
    // price, tax...) or shows the refusal. A picked item brings its
    // attribute-size coordinates.
    ItemOutcome ValidateItem(const SalesHeader &header, const QString &plucode, SalesLine &line,
                             std::optional<std::pair<int, int>> picked = std::nullopt);
    // The guards before a line is added or changed (the status test, the
    // packing state); shows the refusal, false when refused.
    bool LineGuard(const QString &id, const QString &expectedStatus);
    // Lines added to a held document by a bulk writer: the guards, every
    // line and the totals once in one transaction; a packing state refuses
    // with "Access Denied !". False when refused (the refusal shown).
    bool AddGuardedLines(const QString &id, const std::vector<documents::LineInput> &lines);
    // A line for the item, saved with the header totals. Its S_SEQNO; 0
    // when refused or when the matrix took over.
    int AddItem(const QString &id, const QString &expectedStatus, const QString &plucode,
                std::optional<std::pair<int, int>> picked = std::nullopt);
    // A figure typed into a saved line: rounded, checked (a delivery's
    // on-hand check of a quantity), the others recalculated, saved with the
    // header totals. False when refused.
    bool ChangeLine(const QString &id, const QString &expectedStatus, int seqNo, LineField field, double value);
    // A new item code typed into a saved line: refused for a serial-tracked
    // item of a delivery.
    bool ItemChangeRefused(const QString &id, int seqNo);
    // A new item code typed (or picked) into a saved line: the line is
    // validated again as a new one would be (the item's checks, quantity 1,
    // cost, price, no discount, taxes, due quantities, no source line) and
    // written over the old one with the header totals, in the line write's
    // own transaction with its status test. A delivery's committed line gives
    // the old item's reservation back and is left uncommitted. A refused code
    // leaves the line as it was; a colour-size parent opens the matrix and
    // leaves it too.
    ItemOutcome ChangeLineItem(const QString &id, const QString &expectedStatus, int seqNo, const QString &plucode,
                               std::optional<std::pair<int, int>> picked = std::nullopt);
    // A packed delivery's checked quantities (S_SELQTY) become its lines'
    // quantities: each line re-saved through the line rules (total
    // quantity x price - discount, cost, taxes), the header totals once, in
    // one transaction; the log gets "ChkQty". False when refused or failed.
    bool ApplyCheckedQuantities(const QString &id);
    bool ClearSalesLines(const QString &id, const QString &expectedStatus);
    // The rules of a line's save on figures already computed: its output
    // tax, and a delivery's currency values while the currency shows.
    void saveRules(const SalesHeader &header, SalesLine &line);

    // ---- the module's datasets ----
    // Every dataset of the module is created with it under its name; the
    // ledger's own (tblMLedger, tblSLedger, tblMovement, tblReference,
    // tblStore, tblStock, qrySumTotal) are found by name too. DataModuleCreate
    // opens those a window shows first; the others stay closed until the
    // window opens them (the item history, the serials, the matrix layout...).
    // Null for a name this letter's module does not have.
    db::Dataset *FindDataset(const QString &name);
    // The names this letter's module has.
    QStringList DatasetNames() const;
    // By name; std::logic_error for a name the module does not have or of
    // the other kind.
    db::Table &table(const QString &name);
    db::Query &query(const QString &name);

    db::Table &tblMLedger2() { return table("tblMLedger2"); }
    db::Table &tblStoreKey() { return table("tblStoreKey"); }
    db::Table &tblStockPrice() { return table("tblStockPrice"); }
    db::Table &tblStockPriceR() { return table("tblStockPriceR"); }
    db::Table &tblStockR() { return table("tblStockR"); }
    db::Table &tblCustomer() { return table("tblCustomer"); }
    db::Table &tblUser() { return table("tblUser"); }
    db::Table &tblapprove1() { return table("tblapprove1"); }
    db::Table &tblapprove2() { return table("tblapprove2"); }
    db::Table &tblTerms() { return table("tblTerms"); }
    db::Table &tblPriceLevel() { return table("tblPriceLevel"); }
    db::Table &tblTaxI() { return table("tblTaxI"); }
    db::Table &tblTaxO() { return table("tblTaxO"); }
    db::Query &qrySumTotal_GST() { return query("qrySumTotal_GST"); }
    db::Query &qryStkCost() { return query("qryStkCost"); }
    db::Query &qryQtyMove() { return query("qryQtyMove"); }
    db::Query &qryQtyMoveHM() { return query("qryQtyMoveHM"); }
    db::Table &tblStockHM() { return table("tblStockHM"); }
    db::Query &qryStockCS() { return query("qryStockCS"); }
    db::Table &tblSLedgerInfo() { return table("tblSLedgerInfo"); }
    db::Query &qryMLedger() { return query("qryMLedger"); }
    db::Query &qryTmpStk() { return query("qryTmpStk"); }
    db::Table &tblStockBarcode() { return table("tblStockBarcode"); }
    // the sales order's
    db::Table &tblMQuotation() { return table("tblMQuotation"); }
    db::Table &tblSQuotation() { return table("tblSQuotation"); }
    db::Table &tblMQuotation2() { return table("tblMQuotation2"); }
    db::Table &tblStore1() { return table("tblStore1"); }
    db::Query &qryTmp() { return query("qryTmp"); }
    // the sales order's and the delivery's
    db::Table &tblPdaBarcode() { return table("tblPdaBarcode"); }
    // the delivery's
    db::Table &tblMSalesOrder() { return table("tblMSalesOrder"); }
    db::Table &tblSSalesOrder() { return table("tblSSalesOrder"); }
    db::Table &tblMSalesOrder2() { return table("tblMSalesOrder2"); }
    db::Table &tblCreditNote() { return table("tblCreditNote"); }
    db::Table &tblMovementHM() { return table("tblMovementHM"); }
    db::Table &tblStockHM2() { return table("tblStockHM2"); }
    db::Table &tblMovementHM2() { return table("tblMovementHM2"); }
    db::Table &tblSLedSN() { return table("tblSLedSN"); }
    db::Table &tblMoveSN() { return table("tblMoveSN"); }
    db::Table &tblSLedSNReport() { return table("tblSLedSNReport"); }
    db::Query &qryMoveSN() { return query("qryMoveSN"); }
    db::Query &qryCheckMove() { return query("qryCheckMove"); }
    db::Query &qryTemp() { return query("qryTemp"); }
    db::Table &tblMovementVW() { return table("tblMovementVW"); }
    db::Query &qryStkBal() { return query("qryStkBal"); }
    db::Table &tblStockOrder() { return table("tblStockOrder"); }
    db::Query &PrcStoreConnected() { return query("PrcStoreConnected"); }
    // The delivery's pick list of sales orders: the posted ones of the store.
    void FilterSalesOrders(const QString &store);

    // ---- the marketplace flag of a store (delivery) ----
    bool IsStoreConnected(const QString &store);

private:
    void createDatasets();
    void addCalculatedFields();
    void openDatasets();
    void applyStoreLength();
    // What follows a write made by statements: the headers of the
    // duplicate-key test after a header save, the sums of the lines.
    void refreshAfterWrite(bool headerSaved);
    // The window's header shut after a save or a cancel: "Browse", the
    // reference number read-only.
    void showHeaderShut();
    // The lines of a saved header whose customer changed (they took it with
    // the save): re-priced when the user answers Yes.
    void customerSaved(const QString &id);
    // A header update (the header dataset's save) with what follows from it
    // in the save's own transaction: the grand total of each figure typed and
    // the lines' customer after a customer change. A refused follow-up undoes
    // the save.
    void saveHeaderWithFollowUps(documents::LedgerTable::Write kind, const std::function<void()> &write,
                                 const std::function<void(documents::LedgerTable::Write,
                                                          const std::function<void()> &)> &saveHeader);
    // A figure of the header stored with S_NETTOTAL (S_TAXAMT) recomputed
    // from the header as it is (read under the writer's lock).
    void storeHeaderFigure(documents::DocumentWriter &w, const QString &column, double value);
    db::Dataset &add(const QString &name, std::unique_ptr<db::Dataset> dataset);
    std::map<QString, std::unique_ptr<db::Dataset>> m_datasets;
    // The on-hand check of a delivery quantity; false when refused.
    bool QuantityAccepted(const SalesHeader &header, const QString &plulinkid, const QString &type, double qty,
                          bool atEntry, bool *warned = nullptr);
    bool lineGuard(const QString &id, const QString &expectedStatus, SalesHeader &header, bool readNextSeqNo = true);
    int nextSeqNo(const QString &id) const;
    std::shared_ptr<SalesHooks> m_hooks;
    QStringList m_figuresTyped;
    std::unique_ptr<db::Query> m_qryStockR;
    std::optional<TaxCodes> m_taxes;
    const TaxCodes &taxes();
    std::map<QString, bool> m_localCost;
    bool storeUsesLocalCost(const QString &store);
};

class TdmQuotation : public TdmSalesDocument {
public:
    TdmQuotation(db::Database sys, db::Database app, db::Database stk) : TdmSalesDocument("Q", sys, app, stk) {}
};
class TdmSalesOrder : public TdmSalesDocument {
public:
    TdmSalesOrder(db::Database sys, db::Database app, db::Database stk) : TdmSalesDocument("S", sys, app, stk) {}
};
class TdmDelivery : public TdmSalesDocument {
public:
    TdmDelivery(db::Database sys, db::Database app, db::Database stk) : TdmSalesDocument("D", sys, app, stk) {}
};

// The customer's name (M_DESC, trimmed); empty for an unknown code.
QString CustomerName(db::Database app, const QString &code);

// ---- what the delivery's printout reads beside its lines ----
// The serials entered on a document's lines, keyed "<S_SEQNO>|<S_PLULINKID>"
// (the link key trimmed), each line's in the order of their numbers.
QHash<QString, QStringList> DocumentLineSerials(db::Database stk, const QString &id);
// A store's balance and quantity in transit out (STK_MOVEMENT's S_BALANCE,
// S_TRANSIT_OUT) of each item on a document's lines, keyed by the trimmed
// link key; an item without a balance row in the store is absent.
QHash<QString, std::pair<double, double>> DocumentItemBalances(db::Database stk, const QString &store,
                                                                const QString &id);

// The module of the letter on connections of its own (its database names,
// the program's aliases and their logins).
std::unique_ptr<TdmSalesDocument> OpenSalesModule(const QString &letter);

} // namespace sales
