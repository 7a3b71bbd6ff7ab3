/*
 * Runs purchase orders kept in STK_MLEDGER and STK_SLEDGER: it prices and enters lines, keeps a
 * line's figures in step while they are typed, carries a supplier change from header to lines, and
 * cancels or settles orders. The constructor hangs handlers on the header and line tables, so grid
 * edits pass through them, while commands such as FreeOfCharge write through
 * documents::WriteDocument. Typed, picked and added items meet in EnteredItem. m_filling keeps the
 * program's own writes from setting off the rules for typed values, and m_supplierTyped and
 * PurchaseSupplierChanged carry a supplier change between the steps of a save. The line handlers
 * work on the order named by CurrentId.
 */
#include "dm_Purchase.h"

#include "InputTax.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "documents/uni_StockW.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/Errors.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace purchasing;
using documents::PostingResult;

TdmPurchase::TdmPurchase(db::Database sys, db::Database app, db::Database stk) : TdmStkMain("P", sys, app, stk)
{
    // The hooks belong to the document kind, not to this object, so the connections placed in them
    // below are remembered first and given back by the destructor. The cast gives null when the
    // kind carries other hooks, and construction then stops before any handler is attached.
    m_hooks = std::dynamic_pointer_cast<PurchaseHooks>(documents::FindKind("P")->hooks);
    if (!m_hooks)
        throw std::logic_error("the kind P is not the purchase order");
    // This has to come before FollowStorePriceLevel further down, which changes the price level
    // inside these settings; in the other order the store's level would be overwritten.
    m_hooks->settings = PurchaseSettings::FromProgram();
    // figures shown by the program's number pictures; the unit cost by the order's own
    const auto format = [](db::Dataset &ds, const QStringList &fields, const QString &picture) {
        for (const QString &name : fields) {
            db::Field &f = ds.defineField(name);
            f.setDisplayFormat(picture);
            f.setEditFormat(picture);
        }
    };
    format(tblSLedger(), {"S_COST", "S_LOCALCOST"}, m_hooks->settings.unitCostPicture);
    format(tblSLedger(), {"S_COSTDISC", "S_COSTTOTAL", "S_LOCALCOSTDISC", "S_LOCALCOSTTOTAL", "S_GST_TAX_I", "S_AVGCOST",
                          "S_GST_COST", "S_GST_AMT_I"},
           COS_PICTURE);
    format(tblSLedger(), {"S_QTY", "S_DUEQTY", "S_SENTQTY"}, QTY_PICTURE);
    format(tblSLedger(), {"S_GST_PCN_I"}, RAT_PICTURE);
    format(tblSLedger(), {"S_PRICE", "S_TOTAL"}, AMT_PICTURE);
    format(tblMLedger(), {"S_COSTDISC", "S_COSTTOTAL", "S_COSTTTLDISC", "S_COSTNETTTL", "S_LOCALCOSTTOTAL"},
           COS_PICTURE);
    format(tblMLedger(), {"S_LOCAL", "S_FOREIGN"}, CUR_PICTURE);
    // a supplier typed into the header brings its terms, dates, currency and
    // tax number; after the save the lines follow and may be priced again
    db::Table &h = tblMLedger();
    auto beforePost = h.beforePost;
    h.beforePost = [this, beforePost](db::Dataset &ds) {
        if (beforePost)
            beforePost(ds);
        const QString supplier = ds["S_SUPPLIER"].asTrimmed();
        // Worked out afresh at each post. Stored "S001" and typed "S002" on an edited header sets
        // the flag; retyping "S001" with trailing blanks does not, since both sides are trimmed,
        // and neither does a header being inserted or a blanked supplier.
        m_supplierTyped = ds.state() == db::Dataset::State::Edit && !supplier.isEmpty() &&
                          supplier != ds["S_SUPPLIER"].oldValue().toString().trimmed();
        if (m_supplierTyped)
            for (const auto &[column, value] : SupplierHeaderValues(supplier))
                ds[column].setValue(value);
    };
    // The lines take the supplier, dates and invoice number in the header
    // save's own transaction: a posting by another user comes before the
    // save (which is then refused) or after both, never between them.
    auto &header = static_cast<documents::LedgerTable &>(h);
    header.aroundWrite = [this, saveHeader = header.aroundWrite](documents::LedgerTable::Write kind,
                                                                 const std::function<void()> &write) {
        // Without a newly typed supplier on an update the lines have nothing to take over, so the
        // wrapper that was already installed runs alone.
        if (kind != documents::LedgerTable::Write::Update || !m_supplierTyped) {
            saveHeader(kind, write);
            return;
        }
        // A transaction is opened here only when the stock connection is not in one yet. Otherwise
        // tx stays empty and the commit is left to whoever began the outer transaction.
        std::optional<db::Transaction> tx;
        if (!db::detail::inTransaction(this->stk()))
            tx.emplace(this->stk());
        saveHeader(kind, write);
        // Read after saveHeader, so the lines are tested against the status the header was saved
        // with. When they cannot follow, Abort leaves before the commit, and the header is not
        // committed here without its lines.
        db::Table &saved = tblMLedger();
        if (!LinesFollowHeader(saved["S_ID"].asString(), saved["S_STATUS"].asTrimmed()))
            throw db::Abort{};
        if (tx)
            tx->commit();
    };
    auto afterPost = h.afterPost;
    h.afterPost = [this, afterPost](db::Dataset &ds) {
        if (afterPost)
            afterPost(ds);
        if (!m_supplierTyped)
            return;
        // The first flag is done with once the save has gone through. The second has to be set
        // before OfferFreshCosts, which returns at once without it.
        m_supplierTyped = false;
        PurchaseSupplierChanged = true;
        OfferFreshCosts(ds["S_ID"].asString());
        // The lines were written past the open table, so it has to be read again to show their new
        // supplier, dates and costs.
        if (tblSLedger().active())
            tblSLedger().refresh();
    };
    m_previousApp = m_hooks->app;
    m_previousStk = m_hooks->stk;
    m_hooks->app = app;
    m_hooks->stk = stk;
    FollowStorePriceLevel();
    attachLineEntry();
}

TdmPurchase::~TdmPurchase()
{
    // the module opened before this one gets its connections back
    if (m_hooks->stk.connectionName() == stk().connectionName()) {
        // Done only while the hooks still carry this module's stock connection. If a later module
        // has put its own there, that one is left in place.
        m_hooks->app = m_previousApp;
        m_hooks->stk = m_previousStk;
    }
}

// Gives 0 when EnteredItem refuses the item, its message having been shown by then; otherwise the
// result is AddLine's.
int TdmPurchase::AddItem(const QString &id, const QString &expectedStatus, const QString &plucode, int csRow,
                         int csCol, bool pickedFromList)
{
    documents::LineInput line;
    if (!EnteredItem(id, plucode, csRow, csCol, pickedFromList, line))
        return 0;
    return AddLine(id, expectedStatus, line);
}

// Checks one item code and builds the complete line in `line` without writing to the order. Each
// false return has shown its message and leaves `line` as it was. The duplicate probe and the
// pricing call have catches of their own; errors of the other queries go to the caller.
bool TdmPurchase::EnteredItem(const QString &id, const QString &plucode, int csRow, int csCol, bool pickedFromList,
                              documents::LineInput &line)
{
    const PurchaseSettings &s = Settings();
    if (s.readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    const QString code = plucode.trimmed();
    if (pickedFromList) {
        // Kept for the validator of S_PLUCODE, which looks the code up at this position when
        // m_itemPickedFromList is set and at row 0, column 0 otherwise.
        m_pickedCsRow = csRow;
        m_pickedCsCol = csCol;
    }
    // a choice from the list is taken as it is, without the duplicate
    // refusal; every code typed into the line is refused when it is on the
    // order already
    if (!pickedFromList) {
        try {
            // The probe compares order and code but not the attribute position, so a second
            // position of a code already on the order counts as a duplicate when typed.
            if (db::exists(stk(), "SELECT S_PLUCODE FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE = ?", {id, code})) {
                ui::showError(SkuFoundText);
                return false;
            }
        } catch (const db::DbError &e) {
            ui::showError(e.text());   // the probe's failure lets the entry go on
        }
    }
    // The item is looked up at its exact row and column, so a code given at 0, 0 does not find an
    // item stored at 2, 3. The columns are read by index below: 6 is M_ACTIVE, 7 M_ORDERCOST and 8
    // to 10 the input tax columns, so a change to the list moves those numbers.
    const std::vector<db::Row> items = db::rows(
        app(),
        "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE, M_STOCKNO, M_QTY_PER_BOX, M_CBM_PER_CARTON, M_ACTIVE,"
        " M_ORDERCOST, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT"
        " FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? AND M_CS_COL = ?",
        {code, csRow, csCol});
    if (items.empty()) {
        ui::showError(SkuNotFoundText);
        return false;
    }
    const db::Row &item = items.front();
    // Only an M_ACTIVE of exactly "F" stops the entry, and only with the setting on; a null or any
    // other value passes.
    if (s.notAllowKeyInactiveItem && item.at(6).toString() == "F") {
        ui::showError(InactiveItemText);
        return false;
    }
    const documents::LedgerHeader header = Header(id);
    const QString plulinkid = item.at(1).toString();
    PricedLine priced;
    try {
        // Priced for quantity 1, the quantity the line starts with. A null M_ORDERCOST goes in as
        // 0.
        priced = PriceForSupplier(app(), header, plulinkid, item.at(7).toDouble(), 1, s);
    } catch (const std::runtime_error &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
    line = documents::LineInput();
    line.plucode = code;
    line.linkcode = item.at(0).toString();
    line.plulinkid = plulinkid;
    line.barcode = item.at(2).toString();
    if (pickedFromList) {
        // A picked item takes a barcode from MAS_STOCK_BARCODE when there is one and keeps the
        // item's own otherwise. TakePickedItem may replace it again with the barcode handed to it.
        const QVariant barcode =
            db::scalar(app(), "SELECT FIRST 1 M_BARCODE FROM MAS_STOCK_BARCODE WHERE M_PLULINKID = ?", {plulinkid});
        if (!barcode.isNull())
            line.barcode = barcode.toString();
    }
    line.qty = 1;
    line.cost = priced.figures.cost;
    line.values = priced.costColumns();
    // S_RECVUNIT of -1 marks a line whose discount rate has not been derived; the handler of typed
    // figures tests for it before logging a rate change. Nothing has been sent yet, so the due
    // quantity equals the ordered one: 1 - 0 = 1.
    line.values.insert(line.values.end(), {{"S_STOCKNO", item.at(3)},
                   {"S_QTY_PER_BOX", item.at(4)},
                   {"S_CBM_PER_CARTON", item.at(5)},
                   {"S_RECVUNIT", -1.0},
                   {"S_SENTQTY", 0.0},
                   {"S_DUEQTY", 1.0}});
    for (auto &tax : purchasing::NewLineInputTax(stk(), app(), id, s.showGstAll, header.supplier,
                                                 {item.at(8), item.at(9), item.at(10)}))
        line.values.push_back(std::move(tax));
    // With the setting off, the price keeps LineInput's default and no S_TOTAL is added. With it
    // on, an item without a price at this level gets 0, since a null reads as 0; a price of 12.50
    // gives a total of 12.50 for the single unit.
    if (s.showSellingPrice) {
        const double sell = s.rounding.price(
            db::scalar(app(), "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ?",
                       {plulinkid, s.priceLevel})
                .toDouble());
        line.price = sell;
        line.values.emplace_back("S_TOTAL", s.rounding.price(sell * line.qty));
    }
    return true;
}

namespace {
// The figures of a line as LineFigures holds them, in its order.
const QString FigureColumns = QStringLiteral(
    "S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL, S_LOCALCOST, S_LOCALCOSTDISC, S_LOCALCOSTTOTAL, S_FOREIGN, S_LOCAL,"
    " S_RECVUNIT, S_SENTQTY, S_DUEQTY, S_PRICE, S_TOTAL");
// `from` skips the columns selected ahead of FigureColumns: 0 when the query starts with them, 1
// when S_SEQNO stands first, so that n(0) reads S_QTY in both cases. The values fill the struct by
// position, so FigureColumns, the members of LineFigures and these indexes have to change
// together.
LineFigures figuresOf(const db::Row &r, int from)
{
    const auto n = [&](int i) { return r.at(from + i).toDouble(); };
    return {n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12), n(13)};
}
} // namespace

// Reads the stored line, not the one being edited in the grid. A line that does not exist gives
// default figures, not an error.
LineFigures TdmPurchase::Figures(const QString &id, int seqNo) const
{
    const std::vector<db::Row> rows =
        db::rows(stk(), "SELECT " + FigureColumns + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    return rows.empty() ? LineFigures() : figuresOf(rows.front(), 0);
}

// Sets the costs, discounts, rate and input tax of one line to zero and leaves its quantities
// alone. The result is set inside the write, so it stays false when the write's steps are not run
// or SetLine finds no such line.
bool TdmPurchase::FreeOfCharge(const QString &id, int seqNo)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    bool changed = false;
    // only on an order still held, tested in the write's own transaction
    documents::WriteDocument(*this, id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
        // the discount rate is not derived from a zero base: the line is free
        if (w.SetLine(seqNo, {{"S_COST", 0.0},
                              {"S_COSTDISC", 0.0},
                              {"S_COSTTOTAL", 0.0},
                              {"S_LOCALCOST", 0.0},
                              {"S_LOCALCOSTDISC", 0.0},
                              {"S_LOCALCOSTTOTAL", 0.0},
                              {"S_RECVUNIT", 0.0},
                              {"S_GST_AMT_I", 0.0},
                              {"S_GST_TAX_I", 0.0},
                              {"S_GST_COST", 0.0}}) == 0)
            return;   // the line is gone
        // Summed through the same writer, so the order's totals change together with the line.
        UpdateTotals(w);
        changed = true;
    });
    return changed;
}

bool TdmPurchase::WriteLineMemo(const QString &id, int seqNo, const QString &memo)
{
    bool changed = false;
    documents::WriteDocument(*this, id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
        // SetLine gives the number of lines it changed, so a sequence number that is not there
        // ends as false. The memo carries no amount, so the totals need no update.
        changed = w.SetLine(seqNo, {{"S_MEMO", memo}}) > 0;
    });
    return changed;
}

// Goes through the order's lines one by one, recalculating each for the header's currency and
// rates, then updates the totals once. The result tells whether that ran to its end; an order
// without lines also counts as converted.
bool TdmPurchase::ConvertLinesToHeaderRates(const QString &id)
{
    bool converted = false;
    // The header's rates and the lines are read held, after the order is
    // found still held, and written in that transaction.
    documents::WriteDocument(*this, id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
        const db::Row header = w.Header("S_CURRENCY, S_LOCAL, S_FOREIGN");
        // A header that is missing, or whose local rate is zero or null, leaves the order as it
        // is, and the result stays false.
        if (header.empty() || header.at(1).toDouble() == 0)
            return;
        const double local = header.at(1).toDouble(), foreign = header.at(2).toDouble();
        const std::vector<db::Row> lines = w.Lines("S_SEQNO, " + FigureColumns);
        const Rounding &r = Settings().rounding;
        int done = 0;
        for (const db::Row &line : lines) {
            // The figures start at column 1 because S_SEQNO is selected ahead of them.
            LineFigures f = figuresOf(line, 1);
            ConvertToHeaderRates(f, local, foreign, r);
            w.SetLine(line.at(0).toInt(), {{"S_CURRENCY", header.at(0)},
                                           {"S_FOREIGN", f.foreign},
                                           {"S_LOCAL", f.local},
                                           {"S_LOCALCOSTDISC", f.localCostDisc},
                                           {"S_LOCALCOST", f.localCost},
                                           {"S_LOCALCOSTTOTAL", f.localCostTotal},
                                           {"S_COSTTOTAL", f.costTotal}});
            ShowProgress(++done, int(lines.size()));
        }
        // This has to wait until the last line is written, or the totals would mix old and
        // converted amounts.
        UpdateTotals(w);
        converted = true;
    });
    // Called after the write whether or not lines were converted, so a progress display does not
    // stay behind on a refusal.
    HideProgress();
    return converted;
}

std::map<QString, TdmPurchase::ItemLookups> TdmPurchase::LineLookups(const QString &id) const
{
    // Without an order there is no header to read, so the lookups run with an empty store.
    return purchasing::ReadLineItemLookups(stk(), app(), id.isEmpty() ? QString() : Header(id).storeFrom, id);
}

// Gives a condition to append to a WHERE clause that already has one, as it starts with "and". A
// link type of 0 means no restriction, and other values are treated alike. For example, type 1
// with byGroup false and user code ANN limits the list to orders with ANN in S_SALESPERSON. The
// values go into the statement text, hence db::quoted.
QString TdmPurchase::UserClause(int userLinkType, bool byGroup, const QString &userCode, const QString &userGroup)
{
    if (userLinkType == 0)
        return QString();
    return byGroup ? " and S_APPROVE_NAME_1 = " + db::quoted(userGroup) : " and S_SALESPERSON = " + db::quoted(userCode);
}

void TdmPurchase::writeDiscountLog(const QString &id, const QString &plulinkid, double qty, double cost,
                                   double oldRate, double newRate) const
{
    const PurchaseSettings &s = Settings();
    if (!s.discountLogOn || s.discountLogFile.isEmpty())
        return;
    QFile file(s.discountLogFile);
    // A log that cannot be opened is passed over without a message, so the user's typing goes on.
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << DiscountLogLine(QDateTime::currentDateTime(), id, plulinkid, qty, cost, oldRate, newRate) << "\n";
}

// Collects the header columns that depend on the supplier, for both the grid save and
// SupplierChanged. An unknown supplier gives an empty list, so the header keeps the terms,
// currency and tax number it had.
std::vector<std::pair<QString, QVariant>> TdmPurchase::SupplierHeaderValues(const QString &supplier) const
{
    std::vector<std::pair<QString, QVariant>> values;
    const std::vector<db::Row> rows = db::rows(
        app(), "SELECT M_TERMS, M_LEADTIME, M_CURRENCY, M_GST_NO FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier});
    if (rows.empty())
        return values;
    const db::Row &r = rows.front();
    values.emplace_back("S_TERMS", r.at(0));
    // The ship date is today plus the lead time in days: with 14 days, 1 March becomes 15 March. A
    // null lead time leaves the header's date alone, while 0 sets today.
    if (!r.at(1).isNull())
        values.emplace_back("S_SHIPDATE", documents::DayOf(QDate::currentDate().addDays(r.at(1).toInt())));
    const QString currency = r.at(2).toString().trimmed();
    // A supplier without a currency, or with one that has no rates on file, gets 1.0 for both
    // S_LOCAL and S_FOREIGN, so no rate is left over from the supplier before.
    const std::optional<Rates> rates = currency.isEmpty() ? std::nullopt : ReadRates(app(), currency);
    values.emplace_back("S_CURRENCY", currency);
    values.emplace_back("S_LOCAL", rates ? rates->local : 1.0);
    values.emplace_back("S_FOREIGN", rates ? rates->foreign : 1.0);
    values.emplace_back("S_GST_NO", r.at(3).toString().trimmed());
    return values;
}

// Writes a new supplier and the values that come with it into the header alone. The lines are left
// to HeaderSaved, which finds PurchaseSupplierChanged set by then; a refused write leaves that
// flag as it was.
bool TdmPurchase::SupplierChanged(const QString &id, const QString &supplier)
{
    documents::ColumnValues values{{"S_SUPPLIER", supplier}, {"S_UPDATE", QDateTime::currentDateTime()}};
    for (const auto &[column, value] : SupplierHeaderValues(supplier))
        values.push_back({column, value});
    // only into an order still on hold, tested in the write's own transaction
    if (!documents::WriteDocument(*this, id, QStringLiteral("H"),
                                  [&](documents::DocumentWriter &w) { w.SetHeader(values); }))
        return false;
    PurchaseSupplierChanged = true;
    return true;
}

// Copies the supplier, dates and invoice number of the header into the lines. False means
// WriteDocument did not make the write, for instance because the order no longer has the expected
// status; callers must then not go on to price the lines.
bool TdmPurchase::LinesFollowHeader(const QString &id, const QString &expectedStatus)
{
    // An order without lines has nothing to update and counts as success.
    if (!db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        return true;
    return documents::WriteDocument(*this, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // the header as the save left it, read held
        const db::Row h = w.Header("S_SUPPLIER, S_SHIPDATE, S_VALIDDATE, S_INVOICENO");
        if (h.empty())
            return;
        // The header's ship date becomes the lines' S_ETD and its valid date their S_ETA. The
        // columns are taken by their position in the Header call above.
        w.SetLines({{"S_SUPPLIER", h.at(0)}, {"S_ETD", h.at(1)}, {"S_ETA", h.at(2)}, {"S_INVOICENO", h.at(3)}});
    });
}

// Second half of a supplier change made through SupplierChanged: the lines follow the header
// first, and fresh costs are offered after that, because prices depend on the supplier.
void TdmPurchase::HeaderSaved(const QString &id)
{
    bool followed = true;
    try {
        followed = LinesFollowHeader(id, QStringLiteral("H"));
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        followed = false;
    }
    if (!followed) {
        // The lines did not take the new supplier, so the pending price offer is dropped; left
        // set, the flag would bring the question up at some later save.
        PurchaseSupplierChanged = false;
        return;
    }
    OfferFreshCosts(id);
}

void TdmPurchase::OfferFreshCosts(const QString &id)
{
    if (!PurchaseSupplierChanged)
        return;
    // Cleared before the question, so one supplier change asks at most once, whatever the answer
    // and even when the order has no lines.
    PurchaseSupplierChanged = false;
    if (!db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        return;
    if (ui::confirm(RefreshCostText)) {
        // RefreshLinePrices is given the kind but no order, so CurrentId has to name this one
        // before the call.
        CurrentId = id;
        documents::RefreshLinePrices("P");
    }
}

// Refuses early with a fitting message, asks, and leaves the work to release. The flag read here
// may be out of date by the time the user answers, which is why release tests it again in its
// conditional write. A null S_SETTLE reads as empty and passes.
PostingResult TdmPurchase::CancelDocument(const QString &id, bool confirm)
{
    const QString settle = db::scalar(stk(), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
    if (settle == "Y") {
        ui::showError(CancelSettledText);
        return documents::PostingResult::Refused;
    }
    if (settle == "C") {
        ui::showError(CancelCancelledText);
        return documents::PostingResult::Refused;
    }
    if (confirm && !ui::confirm(ConfirmCancelText))
        return documents::PostingResult::Cancelled;
    return release(id, false);
}

PostingResult TdmPurchase::Settlement(const QString &id, bool confirm)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return documents::PostingResult::Refused;
    }
    const std::vector<db::Row> h =
        db::rows(stk(), "SELECT S_REFNO, S_STATUS, S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    // Settling needs a reference number, status P and a flag other than "Y"; a missing order is
    // turned away in the same place.
    if (h.empty() || h.front().at(0).toString().trimmed().isEmpty() || h.front().at(1).toString() != "P" ||
        h.front().at(2).toString().trimmed() == "Y")
        return documents::PostingResult::Refused;   // silently
    if (confirm && !ui::confirm("Are You Sure Want Settle Purchase " + h.front().at(0).toString()))
        return documents::PostingResult::Cancelled;
    const PostingResult result = release(id, true);
    // The success message is tied to Done. For a collision or a failed write the result goes back
    // without it.
    if (result == documents::PostingResult::Done)
        ui::showInfo(SettlementDoneText);
    return result;
}

// Common path of cancel and settlement. It holds the stores concerned, claims the order through
// its settle flag, takes the commitment back, closes the lines and commits. The order of these
// steps matters: the commitment is worked out from S_DUEQTY, which the last step sets to zero.
PostingResult TdmPurchase::release(const QString &id, bool settlement)
{
    const QString action = settlement ? QStringLiteral("Settle") : QStringLiteral("Cancel");
    // The stock connection is in the transaction in both cases; the application connection joins
    // it for a cancel.
    std::vector<db::Database> connections{stk()};
    if (!settlement)
        connections.push_back(app());
    // An order whose posting added commitment gives it back into its stores'
    // balance rows: each such store is held for the time of the write, as a
    // posting holds its own. The holds go with `held` on every path.
    std::vector<std::unique_ptr<stock::StoreHold>> held;
    try {
        // Read ahead of the transaction just to decide which stores to hold. Without added
        // commitment there are no balance rows to give back to, so no store is held.
        const bool committed =
            db::scalar(stk(), "SELECT S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString() == "T";
        if (committed)
            for (const db::Row &s : db::rows(stk(),
                                             "SELECT DISTINCT S_STORE FROM STK_SLEDGER WHERE S_ID = ? AND S_DUEQTY <> 0"
                                             " ORDER BY S_STORE",
                                             {id})) {
                // The store code is trimmed here and again when the lines are checked below, so
                // that both sides compare alike.
                held.push_back(std::make_unique<stock::StoreHold>(sys(), s.at(0).toString().trimmed()));
                QString error;
                const stock::StoreHold::Outcome taken = held.back()->take(kind().letter, &error);
                if (taken != stock::StoreHold::Outcome::Taken) {
                    ui::showError(taken == stock::StoreHold::Outcome::Busy ? documents::StoreLockedText : error);
                    // a store that could not be marked (the database out of
                    // reach): nothing was written, and the log says so
                    if (taken != stock::StoreHold::Outcome::Busy)
                        TryWriteStockLog("#3  ", UserCode(), kind().caption, db::RollBackWord, AppPath, id);
                    return documents::PostingResult::Refused;
                }
            }
    } catch (const db::DbError &e) {
        // nothing was written yet: the run is told and logged as not made
        const db::RunOutcome outcome = db::failedRun(e, QString(), action);
        TryWriteStockLog("#3  ", UserCode(), kind().caption, outcome.logWord, AppPath, id);
        ui::showOutcome(outcome);
        return documents::PostingResult::Refused;
    }
    try {
        // `held` was declared outside this block and outlives tx, so the stores are let go after
        // the transaction has ended, not before.
        db::Transaction tx(connections);
        // Counts the header rows the conditional write changed; 1 means this run has claimed the
        // order. A null flag counts as "N". When two users cancel the same order, the first write
        // finds "N" and changes 1 row, while the second finds "C" and changes 0.
        int changed = 0;
        try {
            // the settle flag by one conditional write: two users never release twice
            changed = settlement
                          ? documents::WriteAfterPosting(stk(), kind(), id, documents::HeaderRow,
                                                         {{"S_SETTLE", "Y"}, {"S_UPDATE", QDateTime::currentDateTime()}},
                                                         "S_STATUS = 'P' AND COALESCE(S_SETTLE, 'N') <> 'Y'")
                          : documents::WriteAfterPosting(stk(), kind(), id, documents::HeaderRow,
                                                         {{"S_SETTLE", "C"}, {"S_UPDATE", QDateTime::currentDateTime()}},
                                                         "COALESCE(S_SETTLE, 'N') NOT IN ('Y', 'C')");
        } catch (const db::DbError &e) {
            // A write collision means another user's write to the row got there first. It is not
            // passed on as an error: `changed` stays 0, and the run ends the same way as when the
            // condition did not match.
            if (!documents::IsWriteCollision(e))
                throw;
        }
        if (changed != 1) {
            // another user settled or cancelled it first: nothing is released
            const QString now = db::scalar(stk(), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
            // The flag was read again to choose the message. A settlement shows none here and
            // leaves the Changed result to its caller.
            if (!settlement)
                ui::showError(now == "Y" ? CancelSettledText : CancelCancelledText);
            return documents::PostingResult::Changed;
        }
        // A cancel is logged at this point, a settlement is not; the catch below logs a failure of
        // either with the word for its outcome.
        if (!settlement)
            TryWriteStockLog("#3  ", UserCode(), kind().caption, action, AppPath, id);
        // Read again now that the order has been claimed. If commitment was added since the first
        // read, `held` is empty, and the first line with a due quantity stops the run.
        const bool committed =
            db::scalar(stk(), "SELECT S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString() == "T";
        if (committed)
            for (const db::Row &l : db::rows(stk(),
                                             "SELECT S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DUEQTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ? AND S_DUEQTY <> 0 ORDER BY S_SEQNO",
                                             {id})) {
                // a line that reached a store not held above (changed meanwhile) is not written unheld
                const QString store = l.at(0).toString().trimmed();
                if (std::none_of(held.begin(), held.end(), [&](const auto &h) { return h->store() == store; }))
                    throw db::DbError(documents::DocumentChangedText, -1, -1);
                // The due quantity goes in with its sign turned: a line with 5 still due adds -5
                // to the store's commitment. The order cost is passed as a function, so it is
                // looked up only if AddCommitIn calls for it.
                stock::AddCommitIn(stk(), {l.at(0).toString(), l.at(1).toString(), l.at(2).toString(), l.at(3).toString()},
                                   -l.at(4).toDouble(), [&] { return ItemOrderCost(app(), l.at(3).toString()); });
            }
        // A settled line ordered at 8 with 5 sent and 3 due ends with 8 sent and 0 due.
        if (settlement) {
            // every line counts as sent in full, from its quantity read held
            for (const db::Row &l : documents::LockedLines(stk(), kind(), id, "S_SEQNO, S_QTY"))
                documents::WriteAfterPosting(stk(), kind(), id, l.at(0).toInt(),
                                             {{"S_DUEQTY", 0.0}, {"S_SENTQTY", l.at(1)}, {"S_CUSTOMER", SettlementMark}});
        } else {
            // A cancel closes what was still due and leaves the sent quantity as it stands, so
            // goods already received remain visible on the line.
            documents::WriteAfterPosting(stk(), kind(), id, documents::EveryLine, {{"S_DUEQTY", 0.0}});
        }
        tx.commit(db::CommitProof(stk(), kind().headerTable, "S_ID = ?", {id}));
    } catch (const std::exception &e) {
        // a commit the connection cut is told as the databases tell it (one
        // the server completed is logged as the cancel or settlement it is)
        const db::RunOutcome outcome = db::failedRun(e, QString(), action);
        TryWriteStockLog("#3  ", UserCode(), kind().caption, outcome.logWord, AppPath, id);
        ui::showOutcome(outcome);
        // An exception at the commit does not prove that it failed. When the outcome is Committed,
        // the code goes on to Done; in the other cases the caller is told RolledBack.
        if (outcome.outcome != db::CommitOutcome::Committed)
            return documents::PostingResult::RolledBack;
    }
    return documents::PostingResult::Done;
}

// ---- the line grid -----------------------------------------------------------------

void TdmPurchase::FollowStorePriceLevel()
{
    // A blank store, or one without a default level, keeps the price level from the settings.
    // EnteredItem uses the level when it looks up a selling price.
    if (Store.trimmed().isEmpty())
        return;
    const QString level = documents::StoreDefaultPriceLevel(sys(), Store.trimmed()).trimmed();
    if (!level.isEmpty())
        m_hooks->settings.priceLevel = level;
}

namespace {
// The typed figures of a line and the fields they live in.
const std::pair<const char *, Figure> TypedFigures[] = {
    {"S_QTY", Figure::Qty},
    {"S_COST", Figure::Cost},
    {"S_COSTDISC", Figure::CostDisc},
    {"S_COSTTOTAL", Figure::CostTotal},
    {"S_LOCALCOST", Figure::LocalCost},
    {"S_LOCALCOSTDISC", Figure::LocalCostDisc},
    {"S_LOCALCOSTTOTAL", Figure::LocalCostTotal},
};

// Writes a value the rules give, whatever the field's read-only state for
// the user (the due quantity, a column only the program changes, too).
void writeField(db::Dataset &ds, const QString &name, const QVariant &value)
{
    db::Field *f = ds.findField(name);
    // A column the open table does not have is skipped without a message, so the rules can name
    // columns that a given query leaves out.
    if (!f)
        return;
    const db::ProgramWrite rules(ds, {name});
    const bool readOnly = f->readOnly();
    // The read-only state is lifted for this one write and put back on both ways out. Without the
    // catch, a refused value would leave the field open to the user's typing.
    f->setReadOnly(false);
    try {
        f->setValue(value);
    } catch (...) {
        f->setReadOnly(readOnly);
        throw;
    }
    f->setReadOnly(readOnly);
}

// Takes the figures from the row as it stands in the edit buffer, including values not saved yet;
// Figures reads the stored line instead.
LineFigures bufferFigures(const db::Dataset &ds)
{
    const auto number = [&](const char *name) { return ds.fieldByName(name).asFloat(); };
    LineFigures f;
    f.qty = number("S_QTY");
    f.cost = number("S_COST");
    f.costDisc = number("S_COSTDISC");
    f.costTotal = number("S_COSTTOTAL");
    f.localCost = number("S_LOCALCOST");
    f.localCostDisc = number("S_LOCALCOSTDISC");
    f.localCostTotal = number("S_LOCALCOSTTOTAL");
    f.foreign = number("S_FOREIGN");
    f.local = number("S_LOCAL");
    // a line whose rate was never derived
    f.recvUnit = ds.fieldByName("S_RECVUNIT").isNull() ? -1 : number("S_RECVUNIT");
    f.sentQty = number("S_SENTQTY");
    f.dueQty = number("S_DUEQTY");
    f.price = number("S_PRICE");
    f.total = number("S_TOTAL");
    return f;
}

// Gives a reference, so the handler can put the typed value straight into the member that belongs
// to the field. LocalCostTotal leaves the switch and is answered by the final return.
double &figureOf(LineFigures &f, Figure figure)
{
    switch (figure) {
    case Figure::Qty: return f.qty;
    case Figure::Cost: return f.cost;
    case Figure::CostDisc: return f.costDisc;
    case Figure::CostTotal: return f.costTotal;
    case Figure::LocalCost: return f.localCost;
    case Figure::LocalCostDisc: return f.localCostDisc;
    case Figure::LocalCostTotal: break;
    }
    return f.localCostTotal;
}

// While the rules write a line, the handlers of typed values stand back.
struct Filling {
    bool &flag;
    bool before;
    // The earlier value is remembered instead of assuming false, so fillings can nest: when
    // fillLine runs inside another filling, its end puts the flag back to true, and the outer one
    // stays in force.
    explicit Filling(bool &f) : flag(f), before(f) { flag = true; }
    ~Filling() { flag = before; }
};
} // namespace

void TdmPurchase::attachLineEntry()
{
    // the line fields exist once the lines have been opened; the rules are attached once
    db::Table &lines = tblSLedger();
    if (lines.findField("S_PLUCODE")) {
        wireLineFields();
        return;
    }
    // Opening the table again calls this handler again. The flag lets wireLineFields run once;
    // otherwise each handler would be wrapped around itself and a typed figure calculated twice.
    // It is held by pointer so that copies of the handler share it.
    lines.afterOpen = [this, previous = lines.afterOpen, wired = std::make_shared<bool>(false)](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!*wired) {
            *wired = true;
            wireLineFields();
        }
    };
}

void TdmPurchase::fillLine(const documents::LineInput &line)
{
    // Without this, writing S_PLUCODE would start the code's validator, which calls fillLine
    // again, and writing the quantity or cost would recalculate figures that are about to be
    // written anyway.
    Filling filling(m_filling);
    db::Table &l = tblSLedger();
    writeField(l, "S_PLUCODE", line.plucode);
    writeField(l, "S_LINKCODE", line.linkcode);
    writeField(l, "S_PLULINKID", line.plulinkid);
    writeField(l, "S_BARCODE", line.barcode);
    writeField(l, "S_QTY", line.qty);
    writeField(l, "S_COST", line.cost);
    writeField(l, "S_PRICE", line.price);
    // These come after the fixed columns, so a column named in both ends with the value from this
    // list.
    for (const auto &[column, value] : line.values)
        writeField(l, column, value);
    // the line shows the item it now has while it is keyed
    const std::vector<db::Row> item =
        db::rows(app(), "SELECT M_DESC, M_COLOR, M_SIZE FROM MAS_STOCK WHERE M_PLULINKID = ?", {line.plulinkid});
    // When no item has the key, the description, colour and size stay as they were.
    if (!item.empty()) {
        writeField(l, "S_DESC", item.front().at(0));
        writeField(l, "S_COLOR", item.front().at(1));
        writeField(l, "S_SIZE", item.front().at(2));
    }
}

// Attaches the entry rules to the line table and its fields, each keeping the handler it replaces
// and calling it. The position of that call matters: the read-only test comes before it, so a
// refused edit does not reach the older handler, while the field validators let the older one go
// first.
void TdmPurchase::wireLineFields()
{
    db::Table &lines = tblSLedger();
    // a read-only window adds and changes no line: refused before the line
    // is edited, so no typed figure moves the others either
    for (auto *handler : {&lines.beforeInsert, &lines.beforeEdit})
        *handler = [this, previous = *handler](db::Dataset &ds) {
            if (Settings().readOnly) {
                ui::showError(ReadOnlyText);
                throw db::Abort{};
            }
            if (previous)
                previous(ds);
        };
    // a new line starts typed, at no attribute-size position
    lines.afterInsert = [this, previous = lines.afterInsert](db::Dataset &ds) {
        // Without the reset, a pick at row 2, column 3 would have the code typed on the next line
        // looked up at that position.
        m_itemPickedFromList = false;
        m_pickedCsRow = m_pickedCsCol = 0;
        if (previous)
            previous(ds);
    };
    // the save writes the line's figures by the order's rules, not as typed
    lines.beforePost = [this, previous = lines.beforePost](db::Dataset &ds) {
        // The flag is up while the older handler works out the line's final figures, so its writes
        // do not come back as typed ones.
        Filling filling(m_filling);
        if (previous)
            previous(ds);
    };
    // a typed code: the duplicate refusal, the item's checks and the order-cost rule
    db::Field &code = lines["S_PLUCODE"];
    code.onValidate = [this, previous = code.onValidate](db::Field &field) {
        if (previous)
            previous(field);   // an attribute-size parent opens its matrix there
        // Writes by fillLine, a table not being edited and a blank code pass without the item
        // checks; the first of these would otherwise lead back into this validator.
        if (m_filling || !field.dataset().inEditMode() || field.asTrimmed().isEmpty())
            return;
        documents::LineInput line;
        const int row = m_itemPickedFromList ? m_pickedCsRow : 0;
        const int col = m_itemPickedFromList ? m_pickedCsCol : 0;
        // Called as typed entry even when the position came from a pick, so the duplicate probe
        // runs here as well. A refusal has been shown by then, and Abort keeps the code from being
        // accepted.
        if (!EnteredItem(CurrentId, field.asTrimmed(), row, col, false, line))
            throw db::Abort{};
        fillLine(line);
    };
    // a typed figure moves the others one level deep
    for (const auto &[name, figure] : TypedFigures) {
        db::Field *field = lines.findField(name);
        if (!field)
            continue;
        field->onValidate = [this, figure, previous = field->onValidate](db::Field &f) {
            if (previous)
                previous(f);
            // Stands back during program writes, and also when no order is current, since the
            // header's currency could not be looked up then.
            if (m_filling || CurrentId.isEmpty())
                return;
            db::Dataset &ds = f.dataset();
            const Rounding &r = Settings().rounding;
            LineFigures v = bufferFigures(ds);
            // Kept before Recalculate changes the rate in v; both the log and the choice whether
            // to write S_RECVUNIT need the old one.
            const double oldRate = v.recvUnit;
            figureOf(v, figure) = RoundTyped(figure, f.asFloat(), r);
            // A currency on either the line or the header is enough: a line with a blank currency
            // under a USD header is worked out in the currency mode.
            const bool inCurrency =
                !ds["S_CURRENCY"].asTrimmed().isEmpty() || !Header(CurrentId).currency.trimmed().isEmpty();
            QString refusal;
            if (!Recalculate(v, figure, ds.state() == db::Dataset::State::Insert, inCurrency, r, &refusal)) {
                // a figure of the other currency mode is refused silently
                if (!refusal.isEmpty())
                    ui::showError(refusal);
                throw db::Abort{};
            }
            // A change is logged only for a typed discount on a line whose rate had been derived
            // before; the first discount on a line whose rate is still -1 is not logged.
            if ((figure == Figure::CostDisc || figure == Figure::LocalCostDisc) && oldRate != -1)
                writeDiscountLog(CurrentId, ds["S_PLULINKID"].asString(), v.qty,
                                 figure == Figure::CostDisc ? v.cost : v.localCost, oldRate, v.recvUnit);
            Filling filling(m_filling);
            // The typed figure is written back too, because RoundTyped may have changed it. The
            // flag set above keeps these writes from starting the same handler for the other
            // fields.
            for (const auto &[other, value] :
                 {std::pair{"S_QTY", v.qty}, {"S_COST", v.cost}, {"S_COSTDISC", v.costDisc},
                  {"S_COSTTOTAL", v.costTotal}, {"S_LOCALCOST", v.localCost}, {"S_LOCALCOSTDISC", v.localCostDisc},
                  {"S_LOCALCOSTTOTAL", v.localCostTotal}, {"S_DUEQTY", v.dueQty}, {"S_TOTAL", v.total}})
                writeField(ds, other, value);
            // A null rate is read as -1, so when it is -1 before and after, the column is left as
            // it was. A change from 10 to -1, or from -1 to 10, is written.
            if (oldRate != -1 || v.recvUnit != -1)
                writeField(ds, "S_RECVUNIT", v.recvUnit);
        };
    }
}

// Puts an item chosen from the list into the current line and leaves the line in edit mode, so
// saving it is up to the caller. Gives false without an order or open lines, or when the item is
// refused.
bool TdmPurchase::TakePickedItem(const QString &plucode, int csRow, int csCol, const QString &barcode)
{
    db::Table &l = tblSLedger();
    if (CurrentId.isEmpty() || !l.active())
        return false;
    documents::LineInput line;
    if (!EnteredItem(CurrentId, plucode, csRow, csCol, true, line)) {
        // A refused pick drops the edit in progress, so no half-entered line stays behind.
        if (l.inEditMode())
            l.cancel();
        return false;
    }
    if (!barcode.trimmed().isEmpty())
        line.barcode = barcode;
    // A line being inserted or edited is filled as it is; calling edit is needed only when the
    // table is just showing its rows.
    if (!l.inEditMode())
        l.edit();
    fillLine(line);
    return true;
}

// ---- header and line look-ups ------------------------------------------------------

void TdmPurchase::TakeHeaderCurrency(const QString &code)
{
    // Works on the header buffer, so it does nothing unless the header is being edited. A code
    // without an exchange entry leaves the rates unchanged, and S_CURRENCY itself is not written
    // here.
    db::Table &h = tblMLedger();
    if (!h.inEditMode())
        return;
    const std::vector<db::Row> rates =
        db::rows(app(), "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = ?", {code.trimmed()});
    if (rates.empty())
        return;
    h["S_LOCAL"].setValue(rates.front().at(0));
    h["S_FOREIGN"].setValue(rates.front().at(1));
}

bool TdmPurchase::TakeLineTax(const QString &symbol)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    db::Table &l = tblSLedger();
    // An empty table is accepted only while a first line is being keyed; otherwise there is no
    // line to take the tax.
    if (!l.active() || (l.isEmpty() && !l.inEditMode()))
        return false;
    const std::vector<db::Row> tax =
        db::rows(app(),
                 "SELECT M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ?"
                 " AND M_TAX_SYSTEM = 1 AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
                 {symbol.trimmed()});
    // Decides who finishes the edit: a line opened here is also saved or cancelled here, while one
    // the user was already editing stays open with its other changes.
    const bool wasEditing = l.inEditMode();
    if (!wasEditing)
        l.edit();
    try {
        Filling filling(m_filling);
        // A symbol without an active input tax entry still goes into the line, with rate 0 and
        // with its transaction and type set to null, so nothing of the earlier tax remains.
        const double rate = tax.empty() ? 0 : tax.front().at(2).toDouble();
        // The tax is based on the line's S_COSTTOTAL as it stands in the buffer, so a cost typed
        // but not saved counts.
        const InputTax figures = InputTaxOf(l["S_COSTTOTAL"].asFloat(), rate, Settings().rounding);
        writeField(l, "S_GST_CODE_I", symbol.trimmed());
        writeField(l, "S_GST_TRANS_I", tax.empty() ? QVariant() : tax.front().at(0));
        writeField(l, "S_GST_TYPE_I", tax.empty() ? QVariant() : tax.front().at(1));
        writeField(l, "S_GST_AMT_I", figures.amount);
        writeField(l, "S_GST_PCN_I", rate);
        writeField(l, "S_GST_TAX_I", figures.tax);
        writeField(l, "S_GST_COST", figures.costWithTax);
    } catch (...) {
        if (!wasEditing && l.inEditMode())
            l.cancel();
        throw;
    }
    if (!wasEditing)
        l.post();
    return true;
}

// Uses the part of the entry ahead of the first bar: "INV|Main" with reference PO123 gives
// "INV-PO123". A blank entry would give "-PO123", so ApplyInvoicePrefix tests for one before
// calling.
QString TdmPurchase::PrefixedInvoiceNumber(const QString &prefixEntry, const QString &refNo)
{
    return prefixEntry.section('|', 0, 0).trimmed() + "-" + refNo;
}

// Builds the invoice number from a prefix and the order's reference number, stores it in the
// header and copies it to the lines together with the dates, in one write. True needs both a write
// that went through and a header that was found.
bool TdmPurchase::ApplyInvoicePrefix(const QString &id, const QString &prefixEntry)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    // an order the window does not show on hold is left as it is; one shown
    // on hold is tested, and held, in the write's own transaction
    if (ShownStatus() != "H")
        return false;
    bool found = false;
    const bool written = documents::WriteDocument(*this, id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
        const db::Row h = w.Header("S_REFNO, S_INVOICENO, S_SHIPDATE, S_VALIDDATE");
        if (h.empty())
            return;
        found = true;
        // Starts from the number already stored, so a blank prefix entry leaves the header alone
        // but still brings that number and the dates to the lines.
        QString invoice = h.at(1).toString().trimmed();
        if (!prefixEntry.trimmed().isEmpty()) {
            invoice = PrefixedInvoiceNumber(prefixEntry, h.at(0).toString().trimmed());
            // S_CUSTOMER keeps the whole entry, including what follows the bar, while the invoice
            // number takes just the prefix.
            w.SetHeader({{"S_INVOICENO", invoice}, {"S_CUSTOMER", prefixEntry.trimmed()}});
        }
        // With neither a prefix nor a stored number the lines are left untouched, and the call
        // still counts as done.
        if (!invoice.isEmpty())
            w.SetLines({{"S_INVOICENO", invoice}, {"S_ETD", h.at(2)}, {"S_ETA", h.at(3)}});
    });
    return written && found;
}
