/*
 * Holds the entry and change rules shared by quotations, sales orders and deliveries, which are
 * told apart by a kind letter and its table of differences. A line entry or change takes one path:
 * open a transaction, test the header in lineGuard, fill or alter a SalesLine, apply saveRules,
 * write, commit, then refresh what is shown. Leaving before the commit leaves nothing written.
 * Header edits collect the figures the user types and settle them in the same transaction as the
 * save. Some state is kept per kind letter and outlives the module, so a new module resets what a
 * line entry depends on.
 */
#include "dm_Sales.h"

#include "sales/MarketplaceOrders.h"

#include "documents/DocumentWriter.h"
#include "documents/LineItemBox.h"
#include "documents/LineLookups.h"
#include "documents/OpenDocuments.h"
#include "documents/uni_StockW.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <map>
#include <optional>
#include <utility>

namespace sales {

const QString AccessDeniedText = QStringLiteral("Access Denied !");
const QString SkuNotFoundText = QStringLiteral("Sku Code Not Found !");
const QString InactiveItemText = QStringLiteral("Inactive Item !\r\nOnly active item allow to enter.");
const QString QtyNotEnoughText = QStringLiteral("Quantity On Hand Not Enough !");
const QString NegativeQtyText = QStringLiteral("Quantity Cannot Be Less Than Zero !");
const QString PackageSkuNotEnoughText = QStringLiteral("Package Item Quantity On Hand Not Enough !\r\nSKU : ");
const QString PackagePluNotEnoughText = QStringLiteral("Package Item Quantity On Hand Not Enough !\r\nPlu Code : ");
const QString SerialChangeText = QStringLiteral("Change Denied!\n\r\n\rSerial Number Items Not Allow to Change");
const QString RefreshPriceText = QStringLiteral("Would you like to refresh the item's price ?");
const QString ApiConnectedText = QStringLiteral("API connected by other user.\n\rPlease try again later.");

namespace {
// Has the digits of amtGeneral but the rounding settings for prices. Computed prices, line totals
// and net totals go through this one; a price, discount or total typed by the user goes through
// amtGeneral.
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }
double amtGeneral(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
// NULL becomes an empty string and padding is cut, so flags can be compared with "T" directly.
QString text(const QVariant &v) { return v.toString().trimmed(); }

// The kind a document's lines are picked from: a sales order's quotation,
// a delivery's sales order; none for a quotation.
QString SourceLetterOf(const QString &letter)
{
    if (letter == "S")
        return QStringLiteral("Q");
    if (letter == "D")
        return QStringLiteral("S");
    return QString();
}

// What a line takes from the item master. The text fields are trimmed when read, so an empty
// plulinkid or flag is truly empty.
struct Item {
    QString linkcode, plulinkid, barcode, active, type, sn;
    double unitCost = 0, localCost = 0;
    TaxSource tax;
};
// The code alone may stand for several variants, so the matrix row and column are part of the
// search. NULL in those columns counts as 0, which makes a plain item match the pair 0, 0. No
// match gives nullopt.
std::optional<Item> findItem(db::Database app, const QString &plucode, int row, int col)
{
    const auto rows = db::rows(app,
                               "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE, M_TYPE, M_SN, M_UNITCOST,"
                               " M_LOCALCOST, M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT,"
                               " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK"
                               " WHERE M_PLUCODE = CAST(? AS VARCHAR(100)) AND COALESCE(M_CS_ROW, 0) = ?"
                               " AND COALESCE(M_CS_COL, 0) = ?",
                               {plucode, row, col});
    if (rows.empty())
        return std::nullopt;
    const db::Row &r = rows.front();
    Item i{text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4)), text(r.at(5)),
           r.at(6).toDouble(), r.at(7).toDouble(), {}};
    // Filled by position: columns 8 to 10 are the output tax and 11 to 13 the input tax. The order
    // of the SELECT and that of the TaxSource members must change together.
    i.tax = {text(r.at(8)), text(r.at(9)), text(r.at(10)), text(r.at(11)), text(r.at(12)), text(r.at(13))};
    return i;
}
} // namespace

// One state per kind letter, made with default values at its first use and kept until the program
// ends. Modules of the same kind share it. The reference stays valid when other letters are added,
// as a map does not move its entries.
SalesModuleState &TdmSalesDocument::State(const QString &letter)
{
    static std::map<QString, SalesModuleState> states;
    return states[letter];
}

TdmSalesDocument::TdmSalesDocument(const QString &letter, db::Database sys, db::Database app, db::Database stk)
    : TdmStkMain(letter, sys, app, stk)
{
    // The hooks belong to the registered kind, not to this module. A kind whose hooks are not of
    // the sales type is stopped here, before any dataset is made; otherwise the lines below would
    // use a null pointer.
    m_hooks = std::dynamic_pointer_cast<SalesHooks>(documents::FindKind(letter)->hooks);
    if (!m_hooks)
        throw std::logic_error(("not a sales document: " + letter).toStdString());
    m_hooks->stk = stk;
    m_hooks->app = app;
    // the module's variables outlive it; a new module starts a fresh line entry
    state().CustomerChanged = false;
    state().CsRow = state().CsCol = 0;
    createDatasets();
    auto &header = static_cast<documents::LedgerTable &>(tblMLedger());
    // The wrapper already installed is captured before it is replaced, and saveHeaderWithFollowUps
    // still runs it for the actual save. Calling header.aroundWrite from inside instead would come
    // back to this lambda without end.
    header.aroundWrite = [this, saveHeader = header.aroundWrite](documents::LedgerTable::Write kind,
                                                                 const std::function<void()> &write) {
        saveHeaderWithFollowUps(kind, write, saveHeader);
    };
}

TdmSalesDocument::~TdmSalesDocument() = default;

// Resets the line entry state, sets the number formats on the datasets while they can still define
// fields, then opens them. A format added here belongs above openDatasets.
void TdmSalesDocument::DataModuleCreate()
{
    state().CustomerChanged = false;
    state().CsRow = state().CsCol = 0;
    LookupPicked = "N";
    // the pictures, given before the fields are read so that they hold for
    // every opening
    const auto picture = [](db::Dataset &ds, const QStringList &fields, const QString &format) {
        for (const QString &name : fields) {
            db::Field *f = ds.findField(name);
            // A field can be defined ahead only while the dataset is closed. In an open one a
            // missing column is skipped.
            if (!f && !ds.active())
                f = &ds.defineField(name);
            if (f) {
                f->setDisplayFormat(format);
                f->setEditFormat(format);
            }
        }
    };
    const SalesDifferences &d = differences();
    const QStringList taxSums = TaxSumColumns();
    QStringList headerAmounts{"S_TOTAL", "S_DISCOUNT", "S_TOTALDISC", "S_NETTOTAL", "Profit",
                              "S_GST_AMT_O", "S_GST_AMT_I", "S_GST_TAX_O", "S_GST_TAX_I"};
    headerAmounts << taxSums;
    QStringList lineAmounts{"S_PRICE", "S_DISCOUNT", "S_TOTAL", "NetUnitPrice", "S_GST_PRICE", "Price_ExclGST"};
    QStringList headerCosts{"S_COSTTOTAL", "S_COSTNETTTL"}, lineCosts{"S_COST", "S_COSTTOTAL", "Profit"};
    // The output tax of a line is formatted as an amount on a delivery and as a cost on the other
    // kinds, which is why it appears in both branches.
    if (d.isDelivery) {
        headerAmounts << "S_LOCALCOSTTOTAL" << "S_TAXABLE" << "S_TAXRATE" << "S_TAXAMT" << "Deposit" << "NetBalance";
        lineAmounts << "S_GST_TAX_O" << "S_LOCALCOST" << "S_LOCALCOSTTOTAL";
    } else {
        lineCosts << "S_GST_TAX_O";
    }
    if (kind().letter == "S")
        headerAmounts << "S_DEPOSIT" << "NetBalance";
    picture(tblMLedger(), headerAmounts, AMT_PICTURE);
    picture(tblMLedger(), headerCosts, COS_PICTURE);
    picture(tblMLedger(), {"S_QTY"}, QTY_PICTURE);
    picture(tblMLedger(), {"Percentage"}, RAT_PICTURE);
    picture(tblSLedger(), lineAmounts, AMT_PICTURE);
    picture(tblSLedger(), lineCosts, COS_PICTURE);
    picture(tblSLedger(), {"S_QTY", "S_DUEQTY", "S_SENTQTY", "S_SELQTY"}, QTY_PICTURE);
    picture(tblSLedger(), {"Percentage", "ItemDisc", "S_GST_PCN_O"}, RAT_PICTURE);
    picture(qrySumTotal_GST(), taxSums, AMT_PICTURE);
    for (const char *name : {"qryQtyMove", "qryQtyMoveHM"})
        picture(query(name), {"S_BALANCE", "S_COMMIT_IN", "S_COMMIT_OUT"}, QTY_PICTURE);
    picture(tblCustomer(), {"M_DISCOUNT"}, RAT_PICTURE);
    picture(tblStockR(), {"UnitPrice"}, AMT_PICTURE);
    picture(tblStockPriceR(), {"M_PRICE"}, AMT_PICTURE);
    // the item search list: built with the search setting, opened below
    qryStockR();
    applyStoreLength();
    openDatasets();
    // Called for its side effect: the tax codes are read and cached now, so the first line entry
    // finds them ready.
    taxes();
}

void TdmSalesDocument::StampSourceHeader(const QString &sourceId)
{
    // the source is posted: its change stamp is a column its kind keeps
    // writable after posting
    const QString source = SourceLetterOf(kind().letter);
    // A quotation has no source kind, so there is nothing to stamp. For a delivery, sourceId must
    // be the id of a sales order; for a sales order, that of a quotation.
    if (source.isEmpty())
        return;
    documents::WriteAfterPosting(stk(), documents::FindKind(source)->kind, sourceId, documents::HeaderRow,
                                 {{"S_UPDATE", QDateTime::currentDateTime()}});
}

// Built at the first call and then kept, so the search setting in Setup.ini is read once per
// module and a change to it needs a new module.
db::Query &TdmSalesDocument::qryStockR()
{
    if (!m_qryStockR) {
        ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
        const QString byMasterCode = setup.readString("GENERAL", "SEARCH_ITEM_BY_MASTER_CODE", QString());
        m_qryStockR = std::make_unique<db::Query>(app(), documents::ItemListSql(QString(), byMasterCode, QString()));
    }
    return *m_qryStockR;
}

bool TdmSalesDocument::storeUsesLocalCost(const QString &store)
{
    // read once per store while the module is open, as the store table the
    // window opened with
    auto it = m_localCost.find(store);
    // An unknown store or an empty flag does not equal "T" and so gives false; that answer is
    // cached like a real one.
    if (it == m_localCost.end())
        it = m_localCost
                 .emplace(store, text(db::scalar(sys(), "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store})) == "T")
                 .first;
    return it->second;
}

// Read at the first call and kept, so the lines entered through one module are taxed from the same
// set of codes.
const TaxCodes &TdmSalesDocument::taxes()
{
    if (!m_taxes)
        m_taxes = TaxCodes::Read(app());
    return *m_taxes;
}

// ---- headers ---------------------------------------------------------------------------

QString TdmSalesDocument::NewSalesDocument(const QString &typedRefNo)
{
    // An empty id means that no document was made; CurrentId and the kind's state then keep
    // pointing at the previous one.
    const QString id = NewDocument(typedRefNo);
    if (id.isEmpty())
        return id;
    state().LastDocId = CurrentId = id;
    // Read back from the row because NewDocument returns only the id, while the number may be
    // typed or given by the program.
    state().NewRefNo = db::scalar(stk(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    refreshAfterWrite(true);
    return id;
}

void TdmSalesDocument::InsertHeader()
{
    const QString id = NewSalesDocument();
    OpenNewHeader(id);
    // the edit's guard showed an edit; this is a new header, whose number
    // may be typed only where the setup allows it
    if (!id.isEmpty() && Form && tblMLedger().inEditMode()) {
        Form->SetHeaderEnabled(true);
        // Any setting other than exactly "F" keeps the number shut.
        Form->SetReferenceEditable(NOT_ALLOW_CHANGE_REFERENCE_NO == "F");
        Form->ShowState("Insert");
    }
    // Thrown in every case, also when no document was made. The header row has already been
    // written and reopened above, so the insert that led here must not go on to add a row of its
    // own.
    throw db::Abort{};
}

// Form is null when the module works without a window, so each use of it in this class is tested
// first.
void TdmSalesDocument::showHeaderShut()
{
    if (!Form)
        return;
    Form->SetHeaderEnabled(false);
    Form->SetReferenceEditable(false);
    Form->ShowState("Browse");
}

void TdmSalesDocument::HeaderEditDropped()
{
    // Without this the figures of a cancelled edit would be settled by the next save.
    m_figuresTyped.clear();
    showHeaderShut();
}

// Returns the refusal to show, or an empty string when the edit may start. The folder is tested
// first because it needs no database read; the status is then read fresh, since another user may
// have changed it.
QString TdmSalesDocument::HeaderEditDenied(const QString &id) const
{
    // A window may have no folder selected, which is refused like a wrong one. Without a window
    // the module's own folder decides.
    const std::optional<documents::Folder> folder = Form ? Form->SelectedFolder() : std::optional(CurrentFolder());
    if (!folder || *folder != documents::Folder::Hold)
        return documents::InvalidFolderText;
    const SalesHeader h = SalesHeader::Read(stk(), id);
    if (!documents::ChangesInStatus(h.status))
        return documents::OnlyHoldText;
    // the kind's own condition (a delivery being packed)
    return EditableRefusal(id, h.status);
}

// Shows the refusal itself, so a caller needs only the result and must not show it again.
bool TdmSalesDocument::BeginHeaderEdit(const QString &id)
{
    const QString denied = HeaderEditDenied(id);
    if (!denied.isEmpty()) {
        ui::showError(denied);
        return false;
    }
    if (Form) {
        Form->SetHeaderEnabled(true);
        Form->ShowState("Edit");
        Form->SetCustomerLock(true);
    }
    return true;
}

void TdmSalesDocument::customerSaved(const QString &id)
{
    if (!state().CustomerChanged)
        return;
    // Cleared before the early return and the question, so that a document without lines, or the
    // answer No, does not bring the question up again at the next save.
    state().CustomerChanged = false;
    if (!db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        return;
    // Set before the price refresh, which is given only the kind letter and not the document's id.
    CurrentId = id;
    // the lines took the customer with the save; their prices on Yes
    if (ui::confirm(RefreshPriceText))
        documents::RefreshLinePrices(kind().letter);
    RefreshDatasets();
}

// Notes what the save has to settle. Each figure is listed once, in the order first typed. A net
// total typed by hand empties the list, so it stands as typed; a discount typed after it is listed
// again and the net total is computed anew.
void TdmSalesDocument::HeaderFieldChanged(const QString &column)
{
    static const QStringList figures{"S_TOTALDISC", "S_ROUNDING", "S_TAXABLE", "S_TAXRATE"};
    if (column == "S_CUSTOMER")
        state().CustomerChanged = true;
    else if (column == "S_NETTOTAL")
        m_figuresTyped.clear();
    else if (figures.contains(column) && !m_figuresTyped.contains(column))
        m_figuresTyped << column;
}

void TdmSalesDocument::saveHeaderWithFollowUps(documents::LedgerTable::Write kind, const std::function<void()> &write,
                                               const std::function<void(documents::LedgerTable::Write,
                                                                        const std::function<void()> &)> &saveHeader)
{
    // An insert, a delete, or an update with neither a figure nor the customer changed needs no
    // follow-up and takes the plain save.
    if (kind != documents::LedgerTable::Write::Update || (m_figuresTyped.isEmpty() && !state().CustomerChanged)) {
        saveHeader(kind, write);
        return;
    }
    // The save, the grand total of each figure typed and the lines' customer
    // in one transaction: another user's posting comes before the save (which
    // is then refused) or after all of it, never between.
    std::optional<db::Transaction> tx;
    // When the caller already has a transaction on this connection, the work joins it and the
    // commit stays with that caller.
    if (!db::detail::inTransaction(stk()))
        tx.emplace(stk());
    // Must come before the follow-ups: they read the figures back from the stored header, which
    // holds the typed values only after this save.
    saveHeader(kind, write);
    db::Table &h = tblMLedger();
    const QString id = h["S_ID"].asString();
    // A refusal here throws before the commit, so the header save above is not committed by this
    // method either and the two cannot part.
    if (!documents::WriteDocument(*this, id, h["S_STATUS"].asTrimmed(), [&](documents::DocumentWriter &w) {
            for (const QString &column : m_figuresTyped)
                storeHeaderFigure(w, column, w.Header(column).value(0).toDouble());
            // Puts the saved customer on the document's lines in the same transaction, so header
            // and lines agree. Their prices are a separate question, asked by customerSaved
            // afterwards.
            if (state().CustomerChanged)
                w.SetLines({{"S_CUSTOMER", h["S_CUSTOMER"].value()}});
        }))
        throw db::Abort{};
    if (tx)
        tx->commit();
}

void TdmSalesDocument::HeaderSaved(const QString &id)
{
    // Takes the list and empties it in one step, before the refresh and the customer question
    // below can lead to another save that would settle the same figures twice.
    const QStringList typed = std::exchange(m_figuresTyped, {});
    showHeaderShut();
    if (id.isEmpty())
        return;
    // The net total was computed after the dataset's own save, so the shown row still has the old
    // one.
    if (!typed.isEmpty())
        refreshAfterWrite(true);
    customerSaved(id);
}

bool TdmSalesDocument::ChangeHeaderFigure(const QString &id, const QString &column, double value)
{
    // the document may still change, and its header is held from here on
    if (!documents::WriteDocument(*this, id, ShownStatus(),
                                  [&](documents::DocumentWriter &w) { storeHeaderFigure(w, column, value); })) {
        // A refusal can mean that another user changed the document, so the window is brought up
        // to date.
        RefreshDatasets();
        return false;
    }
    refreshAfterWrite(true);
    return true;
}

// Runs inside WriteDocument and works from the stored header, replacing only the one figure given.
// The caller needs no other header values, and figures settled one after another each see the
// result of the one before.
void TdmSalesDocument::storeHeaderFigure(documents::DocumentWriter &w, const QString &column, double value)
{
    static const QStringList allowed{"S_TOTALDISC", "S_ROUNDING", "S_TAXABLE", "S_TAXRATE"};
    // The column name is used to build the write, so a name outside the four is a programming
    // error and throws instead of being ignored.
    if (!allowed.contains(column))
        throw std::invalid_argument(("not a header figure: " + column).toStdString());
    const db::Row h = w.Header("S_TOTAL, S_TOTALDISC, S_ROUNDING, S_TAXABLE, S_TAXRATE");
    if (h.isEmpty())
        return;
    double total = h.at(0).toDouble(), disc = h.at(1).toDouble(), rounding = h.at(2).toDouble();
    double taxable = h.at(3).toDouble(), rate = h.at(4).toDouble();
    // Only the discount is rounded before it is stored; the other three are kept as typed and
    // rounded in the results.
    const double typed = column == "S_TOTALDISC" ? amtGeneral(value) : value;
    if (column == "S_TOTALDISC")
        disc = typed;
    else if (column == "S_ROUNDING")
        rounding = typed;
    else if (column == "S_TAXABLE")
        taxable = typed;
    else
        rate = typed;
    // With total 100, discount 10, taxable 90 and rate 7 the tax is 7 / 100 * 90 = 6.30 and the
    // net total 100 - 10 + 6.30 = 96.30. With a rounding of 0.05 instead, the other branch gives
    // 100 - 10 + 0.05 = 90.05. Both assume rounding to two digits.
    if (column == "S_TAXABLE" || column == "S_TAXRATE") {
        const double taxAmt = costGeneral(rate / 100 * taxable);
        w.SetHeader({{column, typed}, {"S_TAXAMT", taxAmt}, {"S_NETTOTAL", amtPrice(total - disc + taxAmt)}});
    } else {
        w.SetHeader({{column, typed}, {"S_NETTOTAL", amtPrice(total - disc + rounding)}});
    }
}

// ---- lines -----------------------------------------------------------------------------

bool TdmSalesDocument::LineGuard(const QString &id, const QString &expectedStatus)
{
    // For callers that need the test but not the header it read.
    SalesHeader header;
    return lineGuard(id, expectedStatus, header);
}

bool TdmSalesDocument::AddGuardedLines(const QString &id, const std::vector<documents::LineInput> &lines)
{
    // The document is tested inside the transaction that writes: a delivery
    // posted, erased or packed by another user meanwhile gets no line (its
    // stock has moved; a line added now would change its totals only).
    db::Transaction tx(stk());
    // Either call may refuse, and both return before the commit, so the document gets all the
    // lines or none.
    if (!LineGuard(id, "H") || !AddLines(id, "H", lines))
        return false;
    tx.commit();
    return true;
}

int TdmSalesDocument::nextSeqNo(const QString &id) const
{
    return db::scalar(stk(), "SELECT COALESCE(MAX(S_SEQNO), 0) + 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

// Shows the refusal itself and returns false; on true, header holds the fresh row for the rules
// that follow. Since the refusal is already on screen, callers just leave.
bool TdmSalesDocument::lineGuard(const QString &id, const QString &expectedStatus, SalesHeader &header,
                                 bool readNextSeqNo)
{
    // one fresh read of the header gives the status test and what the line
    // rules read of it
    header = SalesHeader::Read(stk(), id);
    // the early test; the write tests again inside its transaction
    const QString refusal = EditableRefusal(id, expectedStatus);
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        // Other refusals say nothing against the data on screen, so only a changed document is
        // read again.
        if (refusal == documents::DocumentChangedText)
            RefreshDatasets();
        return false;
    }
    // AddItem passes false here, as its write finds the number anyway and a read for each line
    // would be wasted.
    if (readNextSeqNo)
        state().NextSeqNo = nextSeqNo(id);
    if (Form)
        Form->SetLineGridEditable();
    return true;
}

// Tests the stock for a quantity and shows the warning itself. False means the entry must stop;
// true may still follow a warning. warned may be null; when given, it is set as soon as a warning
// was shown, so a caller can tell the two kinds of true apart.
bool TdmSalesDocument::QuantityAccepted(const SalesHeader &header, const QString &plulinkid, const QString &type,
                                        double qty, bool atEntry, bool *warned)
{
    // Only a delivery that is not a return is tested, and only with the alert switched on. Items
    // of type "SI" are let through untested.
    if (!differences().isDelivery || header.isReturn() || PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH != "T" || type == "SI")
        return true;
    const bool refuses = NOT_ACCEPT_THE_ITEM == "T";
    const auto warn = [&](const QString &message) {
        ui::showWarning(message);
        if (warned)
            *warned = true;
        // With NOT_ACCEPT_THE_ITEM set to "T" a shortage refuses the quantity; otherwise the user
        // is warned and the quantity stands.
        return !refuses;
    };
    // An item of type "HM" is judged by its components from MAS_STOCK_HM, not by a balance of its
    // own. The first component found short ends the test, so at most one warning appears.
    if (type == "HM") {
        const auto components = db::rows(app(), "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"
                                                " WHERE M_PLULINKID = ?",
                                         {plulinkid});
        for (const db::Row &c : components) {
            const auto row = db::rows(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                      {Store, text(c.at(1))});
            const double perPackage = c.at(2).toDouble();
            // At entry one package is assumed. With a balance of 5 and 2 per package, entry leaves
            // 5 - 2 = 3 and passes; a later quantity of 3 needs 6, leaves -1 and is short. A
            // component without a movement row counts as short.
            const bool enough = !row.empty() && row.front().at(0).toDouble() - (atEntry ? 1 : qty) * perPackage >= 0;
            if (!enough)
                return warn((atEntry ? PackageSkuNotEnoughText : PackagePluNotEnoughText) + text(c.at(0)));
        }
        return true;
    }
    const auto row = db::rows(stk(),
                              "SELECT S_BALANCE, S_COMMIT_OUT FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                              {Store, plulinkid});
    // What is already committed to go out is not available. A balance of 10 with 4 committed takes
    // a quantity of 6, which leaves 0, but not 7. An item without a movement row counts as short.
    if (row.empty() || row.front().at(0).toDouble() - row.front().at(1).toDouble() - qty < 0)
        return warn(QtyNotEnoughText);
    return true;
}

// Fills a line from the item's code and writes nothing to the database; the caller runs saveRules
// and stores the line. The order matters: the item gives the cost and price, these give the
// totals, and the tax is worked out on the finished amounts. The line is complete only when the
// outcome is Filled.
TdmSalesDocument::ItemOutcome TdmSalesDocument::ValidateItem(const SalesHeader &header, const QString &code,
                                                             SalesLine &line,
                                                             std::optional<std::pair<int, int>> picked)
{
    const SalesDifferences &d = differences();
    SalesModuleState &st = state();
    const QString plucode = code.trimmed();
    st.LastPluCode = plucode;
    // The pair counts only together with the "Y" mark. Without both, the code is treated as typed
    // and may turn out to be a matrix parent.
    if (LookupPicked == "Y" && picked) {
        st.CsRow = picked->first;
        st.CsCol = picked->second;
    } else {
        // The ordering puts the row with pair 0, 0 first, so front() is the parent where the code
        // has one.
        const auto parent = db::rows(app(), "SELECT M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = CAST(? AS VARCHAR(100))"
                                            " ORDER BY COALESCE(M_CS_ROW, 0), COALESCE(M_CS_COL, 0)",
                                     {plucode});
        if (!parent.empty() && text(parent.front().at(0)) == "CS" && !text(parent.front().at(1)).isEmpty()) {
            if (Form)
                Form->OpenMatrix(plucode);
            // No line comes of this entry. The user picks a variant in the matrix, and that pick
            // arrives as a new call with its row and column.
            return ItemOutcome::Matrix;
        }
        // A typed code means the plain item; a pair left from an earlier pick would find a variant
        // instead.
        st.CsRow = st.CsCol = 0;
    }
    const std::optional<Item> item = findItem(app(), plucode, st.CsRow, st.CsCol);
    if (!item) {
        ui::showError(SkuNotFoundText);
        return ItemOutcome::Refused;
    }
    if (NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && item->active == "F") {
        ui::showError(InactiveItemText);
        return ItemOutcome::Refused;
    }
    line.plucode = plucode;
    line.linkcode = item->linkcode;
    line.plulinkid = item->plulinkid;
    line.barcode = item->barcode;
    // quantity
    if (d.isDelivery && header.isReturn()) {
        // A return brings goods back, so it starts at minus one and needs no stock test.
        line.qty = -1;
    } else {
        line.qty = 1;
        if (!QuantityAccepted(header, item->plulinkid, item->type, 1, true))
            return ItemOutcome::Refused;
    }
    // cost
    const auto avg = db::rows(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                              {Store, item->plulinkid});
    // The average cost needs both the setting and a movement row for the store; failing either,
    // the item's unit cost is taken.
    line.cost = costGeneral(!avg.empty() && Settings().setAsAvgCost ? avg.front().at(0).toDouble() : item->unitCost);
    // Comes after the average cost because it overrides it: a delivery from a store on local cost
    // takes the item's local cost.
    if (d.isDelivery && storeUsesLocalCost(header.storeFrom))
        line.cost = item->localCost;
    // price
    const ItemPrice price = ItemPrice::Read(app(), header.customer, item->plulinkid);
    line.price = LinePrice(d, Settings(), price, header.date);
    line.discount = 0;
    // A price of 12.50 gives 12.50 on a normal line and -12.50 on a return, whose quantity is -1.
    line.total = amtPrice(line.price * line.qty - line.discount);
    line.costTotal = costGeneral(line.cost * line.qty);
    if (d.dueQuantities) {
        line.sentQty = 0;
        line.dueQty = 1;
    }
    if (d.seqNoCall)
        line.seqNoCall = 0;
    if (d.isDelivery) {
        // the quantity change of a new line
        if (header.settle == "N")
            line.sentQty = costGeneral(line.qty);
        line.foc = costGeneral(line.qty);
    }
    // tax
    TaxSource customer;
    // The customer's codes are read only for kinds whose tax rule asks for them. With no customer,
    // or an unknown one, the source stays empty and TaxOnEntry is given that.
    if (d.taxNeedsNumber && !header.customer.isEmpty()) {
        const auto c = db::rows(app(), "SELECT M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT,"
                                       " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_CUSTOMER"
                                       " WHERE M_CODE = ?",
                                {header.customer});
        if (!c.empty())
            customer = {text(c.front().at(0)), text(c.front().at(1)), text(c.front().at(2)),
                        text(c.front().at(3)), text(c.front().at(4)), text(c.front().at(5))};
    }
    TaxOnEntry(d, Settings().showGst, header, item->tax, customer, taxes(), line);
    // the offer remark
    if (d.isDelivery) {
        // The offer must be valid on the document's date, not on today's. In all other cases the
        // remark is cleared, so no earlier one stays on the line.
        if (Settings().offerRemark == "T" && price.offerValidOn(header.date)) {
            line.reason = documents::OfferRemark(price.from, price.to, price.price);
        } else {
            line.reason.clear();
        }
    }
    return ItemOutcome::Filled;
}

// Runs last, after quantity, price, discount and total are settled, because the tax is worked out
// from them. The currency step comes second so that it sees the line with its tax already set.
void TdmSalesDocument::saveRules(const SalesHeader &header, SalesLine &line)
{
    TaxOnSave(differences(), Settings().showGst, header, taxes(), line);
    if (differences().isDelivery && Settings().currencyVisible)
        CurrencyOnSave(header, line);
}

// Returns the number of the new line, or 0 when none was written, be it a refusal or a matrix that
// was opened.
int TdmSalesDocument::AddItem(const QString &id, const QString &expectedStatus, const QString &plucode,
                              std::optional<std::pair<int, int>> picked)
{
    // One transaction for the whole entry, on the stock database: the line
    // write (its status test, the line, the totals) commits once. The item
    // master is only read, through the connection's read-only transaction
    // (read committed, as a transaction of its own would be), so no second
    // transaction is begun and ended for each line.
    //
    // The next line number the module keeps is the one the new line takes,
    // numbered inside the write; it is read apart only when no line is
    // written.
    db::Transaction tx(stk());
    SalesHeader header;
    if (!lineGuard(id, expectedStatus, header, false))
        return 0;
    SalesLine line;
    const ItemOutcome outcome = ValidateItem(header, plucode, line, picked);
    // A pick holds for one entry only. Reset before the outcome is looked at, so a refused pick
    // does not carry over to the next typed code.
    LookupPicked = "N";
    if (outcome != ItemOutcome::Filled) {
        state().NextSeqNo = nextSeqNo(id);
        return 0;
    }
    saveRules(header, line);
    documents::LineInput input{line.plucode, line.linkcode, line.plulinkid, line.barcode, line.qty, line.cost,
                               line.price, line.reason, line.values(differences())};
    const int seqNo = AddLine(id, expectedStatus, input);
    if (seqNo == 0) {
        state().NextSeqNo = nextSeqNo(id);
        return 0;
    }
    tx.commit();
    state().NextSeqNo = seqNo;
    // After the commit, so that the refresh shows the line as it was stored, with the new totals.
    refreshAfterWrite(false);
    return seqNo;
}

// Changes one value of a line, derives the rest from it and stores the line and the document
// totals together. Nothing is written when it returns false.
bool TdmSalesDocument::ChangeLine(const QString &id, const QString &expectedStatus, int seqNo, LineField field,
                                  double value)
{
    db::Transaction tx(stk());   // the item master is only read (see AddItem)
    SalesHeader header;
    if (!lineGuard(id, expectedStatus, header))
        return false;
    const SalesDifferences &d = differences();
    SalesLine line = SalesLine::Read(stk(), id, seqNo);
    // A line that no longer exists reads back with number 0.
    if (line.seqNo == 0)
        return false;
    switch (field) {
    case LineField::Qty: {
        const double qty = qtyGeneral(value);
        // A delivery may hold negative quantities, as its returns do; on the other kinds they are
        // refused.
        if (qty < 0 && !d.isDelivery) {
            ui::showError(NegativeQtyText);
            return false;
        }
        const QString type = text(db::scalar(app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {line.plulinkid}));
        if (!QuantityAccepted(header, line.plulinkid, type, qty, false))
            return false;
        line.qty = qty;
        break;
    }
    case LineField::Price:
        line.price = amtGeneral(value);
        break;
    case LineField::Discount:
        line.discount = amtGeneral(value);
        break;
    case LineField::Total:
        line.total = amtGeneral(value);
        break;
    }
    // With quantity 4, discount 10 and a typed total of 90 the price becomes (90 + 10) / 4 = 25.
    // The total is not computed again from the rounded price: a typed 100 on quantity 3 gives
    // 33.33 at two digits and stays 100, not 99.99.
    if (field == LineField::Total) {
        // the price follows the total; at quantity 0 there is no price to
        // find, so the price stays and the total goes back to what it gives
        if (line.qty != 0)
            line.price = amtPrice((line.total + line.discount) / line.qty);
        else
            line.total = amtPrice(line.price * line.qty - line.discount);
    } else {
        if (d.isDelivery) {
            if (header.settle == "N")
                line.sentQty = costGeneral(line.qty);
            // A filled supplier is the mark of a committed line, the one ChangeLineItem clears. On
            // such a line foc no longer follows the quantity.
            if (line.supplier.isEmpty())
                line.foc = costGeneral(line.qty);
        }
        line.costTotal = costGeneral(line.qty * line.cost);
        line.total = amtPrice(line.price * line.qty - line.discount);
        // What is still to be sent: 10 ordered and 4 sent leave 6 due.
        if (d.dueQuantities)
            line.dueQty = qtyGeneral(line.qty - line.sentQty);
    }
    saveRules(header, line);
    // The status is tested again inside the write, and the line and the totals change together, so
    // the header never shows a sum that its lines do not give.
    const bool written = documents::WriteDocument(*this, id, expectedStatus, [&](documents::DocumentWriter &w) {
        auto values = line.values(d);
        WriteLineValues(w, seqNo, values);
        UpdateTotals(w);
    });
    if (written) {
        tx.commit();
        refreshAfterWrite(false);
    }
    return written;
}

// Makes the checked quantity S_SELQTY of each line its quantity and derives the amounts again, all
// lines in one transaction. A line of 10 at price 5 with 8 checked and no discount becomes 8 with
// a total of 40. An empty S_SELQTY reads as 0 and sets the line to 0.
bool TdmSalesDocument::ApplyCheckedQuantities(const QString &id)
{
    try {
        db::Transaction tx(stk());
        SalesHeader header;
        if (!lineGuard(id, "H", header, false))
            return false;
        const SalesDifferences &d = differences();
        const auto checked = db::rows(stk(), "SELECT S_SEQNO, S_SELQTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                      {id});
        const bool written = documents::WriteDocument(*this, id, "H", [&](documents::DocumentWriter &w) {
            for (const db::Row &c : checked) {
                SalesLine line = SalesLine::Read(stk(), id, c.at(0).toInt());
                // A line that cannot be read back is passed over; the others are still written.
                if (line.seqNo == 0)
                    continue;
                line.qty = qtyGeneral(c.at(1).toDouble());
                if (d.isDelivery && line.supplier.isEmpty())
                    line.foc = costGeneral(line.qty);
                line.costTotal = costGeneral(line.qty * line.cost);
                line.total = amtPrice(line.price * line.qty - line.discount);
                if (d.dueQuantities)
                    line.dueQty = qtyGeneral(line.qty - line.sentQty);
                saveRules(header, line);
                WriteLineValues(w, line.seqNo, line.values(d));
            }
            // Once after the loop, since the totals depend on the lines and not on their order.
            UpdateTotals(w);
        });
        if (!written)
            return false;
        tx.commit();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
    // Logged after the commit, so the log names only checks that were really applied.
    TryWriteStockLog("#3  ", UserCode(), kind().caption, "ChkQty", AppPath, id);
    refreshAfterWrite(false);
    return true;
}

// Serial numbers are stored under the line number and the item together, so another item on the
// line would leave them behind under the old one. True means refused, with the message already
// shown.
bool TdmSalesDocument::ItemChangeRefused(const QString &id, int seqNo)
{
    if (!differences().isDelivery)
        return false;
    const QString plulinkid = text(
        db::scalar(stk(), "SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo}));
    if (plulinkid.isEmpty())
        return false;
    if (text(db::scalar(app(), "SELECT M_SN FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid})) != "T")
        return false;
    ui::showError(SerialChangeText);
    return true;
}

TdmSalesDocument::ItemOutcome TdmSalesDocument::ChangeLineItem(const QString &id, const QString &expectedStatus,
                                                               int seqNo, const QString &plucode,
                                                               std::optional<std::pair<int, int>> picked)
{
    // Each early way out goes through this, so a matrix pick never outlives the call that used it.
    const auto done = [this](ItemOutcome outcome) {
        LookupPicked = "N";
        return outcome;
    };
    db::Transaction tx(stk());   // the item master is only read (see AddItem)
    SalesHeader header;
    if (!lineGuard(id, expectedStatus, header))
        return done(ItemOutcome::Refused);
    if (!db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo})) {
        // deleted by another user meanwhile: the window shows what is left
        RefreshDatasets();
        return done(ItemOutcome::Refused);
    }
    if (ItemChangeRefused(id, seqNo))
        return done(ItemOutcome::Refused);
    // filled as a new line is, so that nothing of the old item (its tax,
    // its source line) stays on the line
    SalesLine line;
    // The number is the only thing carried over from the old line; it tells WriteLineValues which
    // row to overwrite.
    line.seqNo = seqNo;
    const ItemOutcome outcome = ValidateItem(header, plucode, line, picked);
    LookupPicked = "N";
    if (outcome != ItemOutcome::Filled)
        return outcome;
    saveRules(header, line);
    const SalesDifferences &d = differences();
    auto values = line.values(d);
    // the item's description and classification as they are now, as a new
    // line takes them
    const auto snapshot = db::rows(app(), "SELECT M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT, M_GROUP"
                                          " FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                   {line.plulinkid});
    const QStringList snapshotColumns{"S_DESC", "S_COLOR", "S_SIZE", "S_BRAND", "S_CATEGORY", "S_DEPARTMENT", "S_GROUP"};
    // If the item's row is not found, the columns are set to NULL, so the old item's description
    // does not stay beside the new code.
    for (int i = 0; i < snapshotColumns.size(); ++i)
        values.emplace_back(snapshotColumns[i], snapshot.empty() ? QVariant() : snapshot.front().at(i));
    values.emplace_back("S_AVGCOST", costGeneral(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT"
                                                                   " WHERE S_STORE = ? AND S_PLULINKID = ?",
                                                            {header.storeFrom, line.plulinkid})
                                                     .toDouble()));
    // The reservation of a committed delivery line belongs to the old item:
    // it goes back with the old item, and the line waits for the next
    // "Send Commit" like any new one. Left marked, the posting would release
    // from the new item what was never reserved on it.
    if (d.isDelivery)
        values.emplace_back("S_SUPPLIER", QString());
    const bool written = documents::WriteDocument(*this, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // Must come before WriteLineValues, while the row still holds the old item and its commit
        // mark; afterwards the old item could no longer be found from the line.
        if (d.isDelivery)
            m_hooks->deletingLines(*this, id, seqNo);
        WriteLineValues(w, seqNo, values);
        UpdateTotals(w);
    });
    if (!written)
        return ItemOutcome::Refused;
    tx.commit();
    refreshAfterWrite(false);
    return ItemOutcome::Filled;
}

bool TdmSalesDocument::ClearSalesLines(const QString &id, const QString &expectedStatus)
{
    // A refusal leaves the lines and the screen as they were, so only a success needs the refresh.
    const bool cleared = ClearLines(id, expectedStatus);
    if (cleared)
        refreshAfterWrite(false);
    return cleared;
}

// ---- the marketplace flag ----------------------------------------------------------------

bool TdmSalesDocument::IsStoreConnected(const QString &store)
{
    QVariant flag;
    // Uses the module's own dataset where it has one and asks the store table directly where it
    // has not. A store that is not found leaves the flag null in both cases, which counts as not
    // connected.
    if (auto *connected = dynamic_cast<db::Query *>(FindDataset("PrcStoreConnected"))) {
        // Closed before the parameter changes, so that open() runs the query again and reads the
        // flag as it is now.
        connected->close();
        connected->paramByName("M_CODE") = store;
        connected->open();
        if (!connected->isEmpty())
            flag = (*connected)["M_CONNECT"].asVariant();
        connected->close();
    } else {
        flag = db::scalar(sys(), "SELECT M_CONNECT FROM MAS_STORE WHERE M_CODE = CAST(? AS VARCHAR(100))", {store});
    }
    if (flag.isNull() || flag.toString().trimmed() != "T")
        return false;
    // a mark left by a manager whose program was killed holds nothing
    if (MarketplaceMarkHolderGone(sys(), store))
        return false;
    // True means the store is taken and the caller has to stop; the message has already been
    // shown.
    ui::showError(ApiConnectedText);
    return true;
}

// An unknown code gives an empty name, the same as a customer without a description.
QString CustomerName(db::Database app, const QString &code)
{
    return text(db::scalar(app, "SELECT M_DESC FROM MAS_CUSTOMER WHERE M_CODE = ?", {code}));
}

QHash<QString, QStringList> DocumentLineSerials(db::Database stk, const QString &id)
{
    QHash<QString, QStringList> serials;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                     " ORDER BY S_SEQNO, S_PLULINKID, S_SN",
                                     {id}))
        serials[r.at(0).toString() + "|" + text(r.at(1))] << r.at(2).toString();
    return serials;
}

// Each pair holds the balance first and the transit-out quantity second, read in one statement for
// all the document's items. An item without a movement row in this store has no entry, so a lookup
// must allow for that.
QHash<QString, std::pair<double, double>> DocumentItemBalances(db::Database stk, const QString &store,
                                                                const QString &id)
{
    QHash<QString, std::pair<double, double>> balances;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_PLULINKID, S_BALANCE, S_TRANSIT_OUT FROM STK_MOVEMENT"
                                     " WHERE S_STORE = ? AND S_PLULINKID IN"
                                     " (SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?)",
                                     {store, id}))
        balances.insert(text(r.at(0)), {r.at(1).toDouble(), r.at(2).toDouble()});
    return balances;
}

std::unique_ptr<TdmSalesDocument> OpenSalesModule(const QString &letter)
{
    const SalesDifferences &d = Differences(letter);
    std::unique_ptr<TdmSalesDocument> module;
    db::Database sys = db::connect(d.sysDatabase, "POSSYS"), app = db::connect(d.appDatabase, "POSAPP"),
                 stk = db::connect(d.stkDatabase, "POSSTK");
    // A letter other than "Q" or "S" makes a delivery module.
    if (letter == "Q")
        module = std::make_unique<TdmQuotation>(sys, app, stk);
    else if (letter == "S")
        module = std::make_unique<TdmSalesOrder>(sys, app, stk);
    else
        module = std::make_unique<TdmDelivery>(sys, app, stk);
    // Must be done before the module takes a line: cost, tax and offer remark are all decided by
    // these settings.
    module->SetSettings(SalesSettings::FromProgram(letter));
    return module;
}

} // namespace sales
