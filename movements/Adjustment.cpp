/*
 * Fills, imports and posts stock adjustment documents, which change a store's balances or, for
 * sub-document AC, its average costs. A typed code, a pick from the list and an imported row each
 * end as an AdjustmentItemEntry, which holds either the item with its quantity and costs or a
 * refusal text for the caller to show. The line entry writes that into the open lines table
 * through its field handlers, while the import gathers its lines and adds them in one call. The
 * posting hooks check reasons and serials, then post line by line from one cache that is kept in
 * the posting context.
 */
#include "Adjustment.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "Production.h"

#include "MovementLineTools.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "documents/SerialEntry.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <cmath>

namespace movements {

const QString ReasonEmptyText = QStringLiteral("Reason found empty.");
const QString SerialNumberErrorText = QStringLiteral("Serial Number Error !");
// The M_CODE that marks a row of MAS_REASON as an adjustment reason. The table's filter and its
// insert and post handlers share it, so a row added through that table stays visible under the
// filter.
const QString AdjustReasonList = QStringLiteral("ADJUST");

namespace {

// The three rounding helpers differ only in the digits they pass; the method and the calculation
// switch come from the same settings. MarginsAt goes round them for a row's cost, which has a
// fixed method.
double roundQty(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

double roundRate(double value)
{
    return RoundValue(RatRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// A switch of Setup.ini [GENERAL] as the file says it now.
bool setupSwitch(const QString &key)
{
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    // A missing key falls back to the empty text and so reads as off. Case and blanks around the
    // value do not matter, but only T switches on: "Y" or "1" leaves the switch off.
    return setup.readString("GENERAL", key, QString()).trimmed().toUpper() == "T";
}

QString errorText(const std::exception &e)
{
    // A database error carries its own text, so it is tried first. Other exceptions are read as
    // UTF-8, which matches the toStdString used where the folder error is thrown.
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&e))
        return dbError->text();
    return QString::fromUtf8(e.what());
}

// The average cost and balance of one item in one store. The zeros are what an item without a row
// in that store gets, so a first adjustment there starts from nothing instead of failing.
struct StoreRow {
    double avgCost = 0;
    double balance = 0;
};
StoreRow storeRow(db::Database stk, const QString &store, const QString &plulinkid)
{
    const std::vector<db::Row> rows =
        db::rows(stk, "SELECT S_AVGCOST, S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                 {store, plulinkid});
    if (rows.empty())
        return {};
    return {rows.front().at(0).toDouble(), rows.front().at(1).toDouble()};
}

// Completes an entry that already names its item, since the store's row is looked up by
// entry.plulinkid. localCost counts only with warehouseCost set and outside AC: with an average of
// 12.5 and a local cost of 10 the line starts at 10 with the flag and at 12.5 without it.
void fillFromStore(AdjustmentItemEntry &entry, db::Database stk, const QString &store, const QString &subDocument,
                   double localCost, bool warehouseCost)
{
    const StoreRow row = storeRow(stk, store, entry.plulinkid);
    entry.avgCost = roundCost(row.avgCost);
    // An average-cost line moves no stock, so its quantity is 0 and its cost starts at the present
    // average for the user to overtype. Lowering setsSentQty tells the callers to leave S_SENTQTY
    // alone.
    if (IsAverageCostAdjustment(subDocument)) {
        entry.qty = 0;
        entry.cost = roundCost(entry.avgCost);
        entry.setsSentQty = false;
        return;
    }
    entry.qty = 1;
    entry.cost = warehouseCost ? localCost : roundCost(entry.avgCost);
    // This is the plain balance, with goods in transit still in it, unlike the figure
    // StoreAvailableQty gives.
    entry.sentQty = row.balance;
}

// The item of the first row (code, link code, key, barcode, active flag),
// or the refusal of a missing or inactive one.
AdjustmentItemEntry itemOf(const std::vector<db::Row> &rows, bool refuseInactive)
{
    // The columns are read by position, so both queries that feed this must keep the same first
    // five in this order. An extra column goes after M_ACTIVE, as M_LOCALCOST does in KeyedItem.
    AdjustmentItemEntry entry;
    if (rows.empty()) {
        entry.refusal = SkuNotFoundText;
        return entry;
    }
    const db::Row &r = rows.front();
    // Only an F refuses the item; an empty flag counts as active.
    if (refuseInactive && r.at(4).toString().trimmed() == "F") {
        entry.refusal = InactiveItemText;
        return entry;
    }
    entry.plucode = r.at(0).toString();
    entry.linkcode = r.at(1).toString();
    entry.plulinkid = r.at(2).toString();
    entry.barcode = r.at(3).toString();
    return entry;
}

} // namespace

// Entry, import, serial rules and posting all ask here which kind of adjustment they have. An
// empty or unknown sub-document counts as a quantity adjustment.
bool IsAverageCostAdjustment(const QString &subDocument)
{
    return subDocument.trimmed().toUpper() == "AC";
}

// Tells whether the store values its adjustment lines at the item's local cost; anything but T
// means the average cost.
bool StoreWarehouseCost(db::Database sys, const QString &store)
{
    return db::scalar(sys, "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed().toUpper() ==
           "T";
}

// ---- reasons ------------------------------------------------------------------------

std::unique_ptr<db::Table> OpenReasonTable(db::Database app, const QString &user, const QString &caption)
{
    // The caller owns the table. The handlers below hold user and caption by value, because they
    // run long after this call has returned.
    auto table = std::make_unique<db::Table>(app, "MAS_REASON");
    table->setObjectName("tblReason");
    table->setIndexFieldNames("M_DESC");
    table->setFilter("M_CODE = " + db::quoted(AdjustReasonList));
    table->setFiltered(true);
    // Each handler takes the one already on the table along and runs it first, so behaviour set
    // earlier stays in force. Assigning without this would silently replace it.
    table->afterInsert = [previous = table->afterInsert](db::Dataset &ds) {
        if (previous)
            previous(ds);
        ds["M_CODE"].setValue(AdjustReasonList);
    };
    table->beforePost = [previous = table->beforePost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // a reason without text is dropped without a word
        if (ds["M_DESC"].asTrimmed().isEmpty()) {
            // The cancel drops the pending row and the Abort stops the post that is under way;
            // both are needed, as the cancel alone would let this handler return as if the post
            // could go on.
            ds.cancel();
            throw db::Abort{};
        }
        if (ds["M_CODE"].asTrimmed().isEmpty())
            ds["M_CODE"].setValue(AdjustReasonList);
    };
    table->afterPost = [user, caption, previous = table->afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        TryWriteStockLog("#3  ", user, caption, "Post", AppPath, ds["M_DESC"].asString());
    };
    table->beforeDelete = [user, caption, previous = table->beforeDelete](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // Logged before the delete, while the description can still be read from the current row.
        // Posts are logged afterwards instead, so that a refused one leaves no entry.
        TryWriteStockLog("#3  ", user, caption, "Delete", AppPath, ds["M_DESC"].asString());
    };
    table->open();
    return table;
}

QStringList Reasons(db::Database app, const QString &list)
{
    QStringList texts;
    for (const db::Row &row : db::rows(app, "SELECT M_DESC FROM MAS_REASON WHERE M_CODE = ? ORDER BY M_DESC", {list}))
        texts << row.at(0).toString();
    return texts;
}

// One line with a null or blank reason is enough to fail, and a document without lines passes. A
// failed read is shown and answers false, so a posting is held back when the reasons could not be
// checked.
bool ReasonsComplete(db::Database stk, const QString &id)
{
    try {
        return !db::exists(stk, "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND COALESCE(TRIM(S_REASON), '') = ''", {id});
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
}

// Returns false without a message unless the document has status H, has an id and is not being
// edited. A database error is shown and gives false too.
bool ReasonToAllLines(TdmStkMain &doc, const QString &id, const QString &status, bool editing, const QString &reason)
{
    if (status != "H" || id.isEmpty() || editing)
        return false;
    try {
        return documents::WriteDocument(doc, id, status, [&](documents::DocumentWriter &w) {
            w.SetLines({{"S_REASON", reason}});
        });
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
    return true;
}

// ---- item entry -----------------------------------------------------------------------

double StoreAvailableQty(db::Database stk, const QString &store, const QString &plucode, const QString &linkcode)
{
    // Balance less what is on its way out: 10 with 3 in transit gives 7. The COALESCE is around
    // the difference, so a null in either column gives 0.
    return db::scalar(stk,
                      "SELECT COALESCE(S_BALANCE - S_TRANSIT_OUT, 0) FROM STK_MOVEMENT"
                      " WHERE S_STORE = ? AND S_PLUCODE = ? AND S_LINKCODE = ?",
                      {store, plucode, linkcode})
        .toDouble();
}

// Reads the figures for a whole document in one query instead of one per line. EXISTS keeps an
// item that stands on several lines from coming back several times. The hash key is the item code,
// a tab and the link code, and must stay the same as the one available() builds.
QHash<QString, double> StoreAvailableQtys(db::Database stk, const QString &store, const QString &id)
{
    QHash<QString, double> found;
    for (const db::Row &row :
         db::rows(stk,
                  "SELECT M.S_PLUCODE, M.S_LINKCODE, COALESCE(M.S_BALANCE - M.S_TRANSIT_OUT, 0) FROM STK_MOVEMENT M"
                  " WHERE M.S_STORE = ? AND EXISTS (SELECT 1 FROM STK_SLEDGER L WHERE L.S_ID = ?"
                  " AND L.S_PLUCODE = M.S_PLUCODE AND L.S_LINKCODE = M.S_LINKCODE)",
                  {store, id}))
        found.insert(row.at(0).toString() + "\t" + row.at(1).toString(), row.at(2).toDouble());
    return found;
}

// Finds an item by its code and its matrix position, where a null position counts as 0. If several
// rows match, the lowest link id wins. linkCondition is pasted into the WHERE clause as it stands,
// so it has to be empty or begin with its own AND.
AdjustmentItemEntry KeyedItem(db::Database app, db::Database stk, const QString &store, const QString &subDocument,
                    const QString &plucode, int csRow, int csCol, bool warehouseCost, bool refuseInactive,
                    const QString &linkCondition)
{
    const std::vector<db::Row> rows =
        db::rows(app,
                 "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE, M_LOCALCOST FROM MAS_STOCK"
                 " WHERE M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = ? AND COALESCE(M_CS_COL, 0) = ?" +
                     linkCondition + " ORDER BY M_PLULINKID ROWS 1",
                 {plucode, csRow, csCol});
    AdjustmentItemEntry entry = itemOf(rows, refuseInactive);
    // An empty refusal proves that a row was found, which is what makes rows.front() valid here.
    if (entry.refusal.isEmpty())
        fillFromStore(entry, stk, store, subDocument, rows.front().at(5).toDouble(), warehouseCost);
    return entry;
}

// Goes by the link id, which names the item by itself, so no matrix position or link condition is
// needed.
AdjustmentItemEntry PickedItem(db::Database app, db::Database stk, const QString &store, const QString &subDocument,
                     const QString &plulinkid, const QString &pickedBarcode, bool refuseInactive)
{
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                 {plulinkid});
    AdjustmentItemEntry entry = itemOf(rows, refuseInactive);
    if (!entry.refusal.isEmpty())
        return entry;
    // The barcode the user picked takes the place of the one in the item master; a blank one
    // leaves the master's.
    if (!pickedBarcode.trimmed().isEmpty())
        entry.barcode = pickedBarcode;
    // a pick values the line at the average cost, whatever the store's flag
    fillFromStore(entry, stk, store, subDocument, 0, false);
    return entry;
}

// The new balance and the value of a line. With 10 sent, a quantity of -3, an average of 2.5 and a
// cost of 4, the balance becomes 7 and the value -7.5, or -12 with warehouse cost.
LineFigures Figures(double sentQty, double qty, double avgCost, double cost, bool warehouseCost)
{
    return {sentQty + qty, roundCost(qty * (warehouseCost ? cost : avgCost))};
}

bool IsAttributeSizeParentCode(db::Database app, const QString &plucode)
{
    return db::exists(app,
                      "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS' AND COALESCE(TRIM(M_CS), '') <> ''",
                      {plucode});
}

// ---- the lines' entry ----------------------------------------------------------------------

AdjustmentLineEntry::AdjustmentLineEntry(TdmMovement &dm) : m_dm(dm)
{
    // The handlers hang on field objects, so they can go on at once only if the table is already
    // open; otherwise the table's opening does it. The handlers keep a pointer to this object,
    // which therefore has to live as long as they can be called.
    db::Table &lines = dm.tblSLedger();
    if (lines.active())
        attach();
    else
        lines.afterOpen = [this, previous = lines.afterOpen](db::Dataset &ds) {
            if (previous)
                previous(ds);
            attach();
        };
}

void AdjustmentLineEntry::attach()
{
    // The mark is kept on the table itself, so a reopening does not wrap the handlers a second
    // time. Without it each typed code would be looked up once more after every opening.
    static const char *const attachedMark = "adjustmentLineEntry";
    db::Table &lines = m_dm.tblSLedger();
    if (lines.property(attachedMark).toBool())
        return;
    lines.setProperty(attachedMark, true);

    db::Field &code = lines["S_PLUCODE"];
    code.onValidate = [this, previous = code.onValidate](db::Field &field) {
        if (previous)
            previous(field);
        // fill is writing the line from an item already found; looking the code up again would
        // overwrite what it is writing.
        if (m_filling)
            return;
        db::Table &l = m_dm.tblSLedger();
        const QString typed = field.asTrimmed();
        // A typed code is looked up at position 0, 0. A code coming from the list brings its own
        // position and also skips the parent test, since the choice has already been made.
        int row = 0, col = 0;
        if (pickedFromList && pickedFromList()) {
            if (pickedPosition)
                std::tie(row, col) = pickedPosition();
        } else if (l.inEditMode() && IsAttributeSizeParentCode(m_dm.app(), typed)) {
            if (openMatrix)
                openMatrix(typed);
            // A parent code is not put on a line itself, so the typed entry is given up once the
            // matrix has been called.
            throw db::Abort{};
        }
        const AdjustmentItemEntry entry = KeyedItem(m_dm.app(), m_dm.stk(), m_dm.Store, subDocument(), typed, row, col,
                                                    warehouseCost(), NOT_ALLOW_KEY_INACTIVE_ITEM == "T",
                                                    UserLinkListCondition());
        if (!entry.refusal.isEmpty()) {
            ui::showError(entry.refusal);
            throw db::Abort{};
        }
        // The code is the very field being validated, so fill leaves it alone and writes only the
        // fields that depend on it.
        fill(entry, false);
    };

    if (!lines.findField("S_NEW_BALANCE"))
        return;   // the grid's figures are not asked for
    lines.onCalcFields = [this, previous = lines.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // This handler runs again and again as rows are calculated, which is why the store's flag
        // and the balances it asks for are kept in members instead of being queried each time.
        const bool whCost = warehouseCost();
        const LineFigures figures = Figures(ds["S_SENTQTY"].asFloat(), ds["S_QTY"].asFloat(), ds["S_AVGCOST"].asFloat(),
                                            ds["S_COST"].asFloat(), whCost);
        ds["S_NEW_BALANCE"].setValue(figures.newBalance);
        ds["s_TotalCost"].setValue(figures.totalCost);
        ds["BALANCEWH"].setValue(available(ds["S_ID"].asString(), ds["S_PLUCODE"].asString(), ds["S_LINKCODE"].asString()));
    };
}

// With the header closed or empty the answer is an empty text, which the rest of the code treats
// as a quantity adjustment.
QString AdjustmentLineEntry::subDocument() const
{
    db::Table &header = m_dm.tblMLedger();
    return header.active() && !header.isEmpty() ? header["S_SUB_DOCUMENT"].asTrimmed() : QString();
}

bool AdjustmentLineEntry::warehouseCost()
{
    // The flag is read again when the store has changed or m_costStore is empty, which is the
    // state ResetFigures leaves behind.
    if (m_costStore != m_dm.Store || m_costStore.isEmpty()) {
        m_warehouseCost = StoreWarehouseCost(m_dm.sys(), m_dm.Store);
        m_costStore = m_dm.Store;
    }
    return m_warehouseCost;
}

// Gives the available quantity for the grid without a query for each row. A blank code, as on a
// new line, answers 0 at once.
double AdjustmentLineEntry::available(const QString &id, const QString &plucode, const QString &linkcode)
{
    if (plucode.trimmed().isEmpty())
        return 0;
    // the balances of a document's items are read together; an item that
    // has just entered a line is read on its own
    const QString of = id + "\t" + m_dm.Store;
    // The held figures belong to one document in one store; a change of either replaces them all.
    if (!id.isEmpty() && of != m_figuresOf) {
        m_available = StoreAvailableQtys(m_dm.stk(), m_dm.Store, id);
        m_figuresOf = of;
    }
    const QString key = plucode + "\t" + linkcode;
    auto it = m_available.find(key);
    // The single read is kept as well, even when it gives 0, so an item without stock is not asked
    // for at each repaint.
    if (it == m_available.end())
        it = m_available.insert(key, StoreAvailableQty(m_dm.stk(), m_dm.Store, plucode, linkcode));
    return *it;
}

// Call this when balances or the store's flag may have changed; until then the held figures go on
// being shown. m_warehouseCost needs no clearing, as an empty m_costStore already forces a new
// read.
void AdjustmentLineEntry::ResetFigures()
{
    m_figuresOf.clear();
    m_available.clear();
    m_costStore.clear();
}

// Writes a found item into the current line, which must be in edit mode. withCode is true for a
// pick, where the code is not yet in the line, and false while a typed code is being validated.
void AdjustmentLineEntry::fill(const AdjustmentItemEntry &entry, bool withCode)
{
    db::Table &l = m_dm.tblSLedger();
    m_filling = true;
    try {
        if (withCode) {
            // a picked code is taken as it is: the rules of a typed code
            // (a family's parent opening its matrix) are for typed codes
            db::Field &code = l["S_PLUCODE"];
            // The validator is put back on both ways out. If a failed write left it off, later
            // typed codes would be accepted without any look-up.
            auto validate = std::move(code.onValidate);
            code.onValidate = nullptr;
            try {
                code.setValue(entry.plucode);
            } catch (...) {
                code.onValidate = std::move(validate);
                throw;
            }
            code.onValidate = std::move(validate);
        }
        l["S_LINKCODE"].setValue(entry.linkcode);
        l["S_PLULINKID"].setValue(entry.plulinkid);
        l["S_BARCODE"].setValue(entry.barcode);
        l["S_QTY"].setValue(entry.qty);
        l["S_AVGCOST"].setValue(entry.avgCost);
        l["S_COST"].setValue(entry.cost);
        if (entry.setsSentQty)
            l["S_SENTQTY"].setValue(entry.sentQty);
    } catch (...) {
        // A flag left standing after an error would make the validator skip every later typed
        // code.
        m_filling = false;
        throw;
    }
    m_filling = false;
}

// Answers true only when the item has been written into the line. On a refusal, a serial-tracked
// line or a family's parent it cancels the open edit and answers false.
bool AdjustmentLineEntry::ItemPicked(const QString &plulinkid, const QString &barcode)
{
    db::Table &l = m_dm.tblSLedger();
    const auto cancelLine = [&l] {
        if (l.inEditMode())
            l.cancel();
    };
    // the item of a serial-tracked line stays
    const QString current = l.active() && (l.row() >= 0 || l.inEditMode()) ? l["S_PLULINKID"].asTrimmed() : QString();
    // Only the Edit state counts, so a line that is still being inserted may take another item.
    // The row test before it avoids reading a field when there is no current line.
    if (l.state() == db::Dataset::State::Edit && !current.isEmpty() && IsSerialItem(m_dm.app(), current)) {
        ui::showError(SerialChangeDeniedText);
        cancelLine();
        return false;
    }
    // a family's parent opens its matrix, which writes the lines
    const std::vector<db::Row> parent =
        db::rows(m_dm.app(), "SELECT M_PLUCODE FROM MAS_STOCK WHERE M_PLULINKID = ? AND M_TYPE = 'CS'"
                             " AND M_CS_ROW = -1 AND M_CS_COL = -1",
                 {plulinkid});
    if (!parent.empty()) {
        // The pending line is dropped before the matrix opens, so no half-entered line is left
        // beside those the matrix writes.
        cancelLine();
        if (openMatrix)
            openMatrix(parent.front().at(0).toString().trimmed());
        return false;
    }
    const AdjustmentItemEntry entry = PickedItem(m_dm.app(), m_dm.stk(), m_dm.Store, subDocument(), plulinkid, barcode,
                                                 NOT_ALLOW_KEY_INACTIVE_ITEM == "T");
    if (!entry.refusal.isEmpty()) {
        ui::showError(entry.refusal);
        cancelLine();
        return false;
    }
    // A pick can arrive while the line is only being viewed, and its fields can be set only in
    // edit mode.
    if (!l.inEditMode())
        l.edit();
    fill(entry, true);
    return true;
}

// Leaving the list without a choice drops the edit that was open, so a new line without an item
// does not remain.
void AdjustmentLineEntry::NothingPicked()
{
    db::Table &l = m_dm.tblSLedger();
    if (l.inEditMode())
        l.cancel();
}

// ---- workbook import -----------------------------------------------------------------------

ImportOutcome ImportAdjustmentRows(TdmStkMain &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                                   bool warehouseCost, const std::function<void(int)> &progress)
{
    // Returned as it stands when the document is not in status H or has no reference number; only
    // the latter shows a message.
    ImportOutcome outcome;
    const documents::LedgerHeader header = dm.Header(id);
    if (header.status != "H")
        return outcome;
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return outcome;
    }
    // Decides what the second column means: the new cost for AC, the quantity otherwise.
    const bool byCost = IsAverageCostAdjustment(header.subDocument);
    // a code longer than an item's code stops the import before any line is
    // written (the look-up itself would be refused by the engine)
    const int codeWidth = db::textWidth(dm.app(), "MAS_STOCK", "M_PLUCODE");
    for (const documents::ImportRow &row : rows) {
        const QString tooLong = files::textTooLong(row.number, 1, row.field(1), codeWidth);
        if (!tooLong.isEmpty()) {
            outcome.stoppedAt = row.text().left(40);
            ui::showError(tooLong + ". Nothing was written.");
            return outcome;
        }
    }
    std::vector<documents::LineInput> lines;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const documents::ImportRow &row = rows[size_t(i)];
        // Runs from 0 to 100 over the rows: five rows report 0, 25, 50, 75 and 100. A single row
        // reports 100 directly, as n - 1 would divide by zero.
        if (progress)
            progress(n == 1 ? 100 : int(std::lround(i * 100.0 / (n - 1))));
        const QString code = row.field(1);
        // An unknown code is counted and passed over, while a bad number or a refused item further
        // down ends the run.
        if (!db::exists(dm.app(), "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ?", {code})) {
            ++outcome.skipped;
            continue;
        }
        const std::optional<double> typed = numbers::accepted(row.field(2), bounds::Quantity());
        const double value = typed.value_or(0);
        if (!typed) {
            outcome.stoppedAt = row.text();
            // The text is parsed once more only to word the message: either it is no number at
            // all, or it is one outside the bounds.
            ui::showError(numbers::refusal(numbers::parse(row.field(2)) ? numbers::check(*numbers::parse(row.field(2)), bounds::Quantity())
                                                                             : numbers::Fault::NotANumber,
                                          row.field(2), numbers::rowField(row.number, QStringLiteral("Quantity")),
                                          bounds::Quantity()));
            break;
        }
        // Imported codes are looked up at position 0, 0 and inactive items are let through. A code
        // that exists only at other matrix positions passes the test above but is refused here,
        // which stops the import.
        const AdjustmentItemEntry entry = KeyedItem(dm.app(), dm.stk(), dm.Store, header.subDocument, code, 0, 0,
                                          warehouseCost, false);
        if (!entry.refusal.isEmpty()) {
            ui::showError(entry.refusal);
            outcome.stoppedAt = row.text();
            break;
        }
        // For a row with 12.5 in its second column, AC gives quantity 0 at cost 12.5, and any
        // other adjustment gives quantity 12.5 at the cost found for the item.
        documents::LineInput line{entry.plucode, entry.linkcode, entry.plulinkid, entry.barcode,
                                  byCost ? 0.0 : roundQty(value), byCost ? roundCost(value) : entry.cost, 0,
                                  QString(), {}};
        line.values.emplace_back("S_AVGCOST", entry.avgCost);
        if (entry.setsSentQty)
            line.values.emplace_back("S_SENTQTY", entry.sentQty);
        lines.push_back(line);
    }
    // the lines before a stop are kept; the header total is worked out once
    if (!lines.empty() && dm.AddLines(id, header.status, lines))
        outcome.added = int(lines.size());
    return outcome;
}

// ---- price rows -----------------------------------------------------------------------------

PriceMargins MarginsAt(double unitCost, double rowQty, double price)
{
    // A unit cost of 2.5 for a row quantity of 4 at a price of 12.5 gives cost 10, profit 2.5,
    // mark-up 25 and mark-down 20. The profit is taken from the rounded cost, so the stored
    // figures agree with each other.
    PriceMargins m;
    // the row's cost is always rounded, to the nearest
    m.cost = RoundValue(CosRoundDigits, 0, true, unitCost * rowQty);
    m.profit = roundCost(price - m.cost);
    // Without a cost there is nothing to divide by, so both percentages keep their starting
    // values; the profit has already been set.
    if (m.cost == 0)
        return m;
    m.markUp = roundRate(m.profit / m.cost * 100);
    m.markDown = price != 0 ? roundRate(m.profit / price * 100) : 0;
    return m;
}

// Recalculates the margins of an item's price rows after its unit cost changed; the prices
// themselves stay. A row for 6 pieces is compared with six unit costs. Errors are not caught here,
// so they reach the posting that called.
void FollowUnitCost(db::Database app, const QString &plulinkid, double unitCost)
{
    const std::vector<db::Row> rows =
        db::rows(app,
                 "SELECT M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                 " ORDER BY M_LEVEL, M_QTY, M_OFQTY",
                 {plulinkid});
    for (const db::Row &r : rows) {
        const PriceMargins m = MarginsAt(unitCost, r.at(1).toDouble(), r.at(3).toDouble());
        db::exec(app,
                 "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?"
                 " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                 {m.profit, m.markUp, m.markDown, plulinkid, r.at(0), r.at(1), r.at(2)});
    }
}

// ---- posting ----------------------------------------------------------------------------------

bool AdjustmentHooks::checkBeforePosting(const documents::LedgerHeader &header, db::Database stk)
{
    // read from the file at each update: a change needs no restart
    if (setupSwitch("FORCE_REASON_ADJUSTMENT") && !ReasonsComplete(stk, header.id)) {
        ui::showError(ReasonEmptyText);
        return false;
    }
    return true;
}

// The caller gives the direction, since one document can hold both positive and negative lines. An
// average-cost document gets the empty rule.
documents::SerialRule AdjustmentHooks::serialRule(const documents::LedgerHeader &header, bool stockIn) const
{
    if (IsAverageCostAdjustment(header.subDocument))
        return {};
    return stockIn ? documents::SerialRule::AdjustmentIn() : documents::SerialRule::AdjustmentOut();
}

bool AdjustmentHooks::checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app,
                                              db::Database stk)
{
    // The serial check is needed only when the serial number setting is on and the document moves
    // quantities.
    if (IsAverageCostAdjustment(header.subDocument) || SERIAL_NUMBER.trimmed().toUpper() != "T")
        return true;
    const QString folder =
        serialWorkFolder.isEmpty() ? QDir(AppPath).filePath("Log/Temp/SNCheck/" + header.storeFrom.trimmed())
                                   : serialWorkFolder;
    for (const db::Row &line : db::rows(stk, "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                        {header.id})) {
        const QString key = line.at(2).toString();
        const std::vector<db::Row> item =
            db::rows(app, "SELECT M_SN, M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
        // Lines whose item is absent from the master or not marked T for serials are not checked.
        if (item.empty() || item.front().at(0).toString().trimmed() != "T")
            continue;
        const double qty = line.at(3).toDouble();
        // Starts as failed, so that an exception from the folder or from the check itself also
        // blocks the posting.
        bool passed = false;
        try {
            if (!QDir().mkpath(folder))
                throw std::runtime_error(("Cannot create " + folder).toStdString());
            // a negative line sends its serials out of the store
            documents::SerialEntry entry(app, stk, serialRule(header, qty >= 0), QDir(folder).filePath("PosTmp.db"));
            // The sign has already chosen the rule, so only the whole count is passed: a quantity
            // of -3 is checked as 3 serials going out.
            passed = entry.Verdict({header.id, line.at(0).toInt(), key, item.front().at(1).toString(),
                                    int(std::lround(std::fabs(qty)))});
        } catch (const std::exception &e) {
            ui::showError(errorText(e));
        }
        if (!passed) {
            // The first failing line ends the check. After an exception this follows the error's
            // own text and tells the user which item it concerned.
            ui::showError("Plu Code : " + line.at(1).toString() + "\r\n" + SerialNumberErrorText);
            return false;
        }
    }
    return true;
}

// The first line posted builds the cache and later ones get the same object back. The any_cast
// yields null while kindState is empty or holds another type, which is the sign to build it.
std::shared_ptr<const AdjustmentHooks::Cache> AdjustmentHooks::cacheFor(documents::PostingContext &context)
{
    // read once per posting and kept with it: each posting reads the item
    // master afresh, and nothing of it outlives the posting
    if (const auto *kept = std::any_cast<std::shared_ptr<const Cache>>(&context.kindState))
        return *kept;
    auto cache = std::make_shared<Cache>();
    QStringList packages;
    bool anySerial = false;
    for (const db::Row &r : RowsForKeys(context.app,
                                        "SELECT M_PLULINKID, M_TYPE, M_SN, M_COST_EFFECT, M_UNITCOST FROM MAS_STOCK",
                                        "M_PLULINKID", DocumentItems(context))) {
        Item item{r.at(1).toString().trimmed(), r.at(2).toString().trimmed(), r.at(3).toString().trimmed(),
                  r.at(4).toDouble()};
        // Only items of type HM have their components read, and for all of them together.
        if (item.type == "HM")
            packages << r.at(0).toString();
        anySerial = anySerial || item.serial == "T";
        cache->items.insert(r.at(0).toString(), item);
    }
    cache->components = ComponentsOf(context.app, packages);
    // only a serial item's line moves serials: a document without one reads none
    if (anySerial)
        for (const db::Row &row : db::rows(context.stk,
                                           "SELECT S_SEQNO, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? ORDER BY S_SEQNO, S_SN",
                                           {context.header.id}))
            cache->serials[row.at(0).toInt()] << row.at(1).toString();
    // Held through a pointer, so the moves can still be added to and flushed although the cache is
    // handed out as const.
    cache->moves = std::make_shared<stock::BalanceMoves>(context.stk);
    // Stored under exactly the type that the any_cast above asks for. Kept as a pointer to a
    // non-const Cache it would not be found, and each line would build its own cache and its own
    // held moves.
    context.kindState = std::shared_ptr<const Cache>(cache);
    return cache;
}

// Runs whatever moves are still held once the lines are done. If no line was posted there is no
// cache and nothing to do.
void AdjustmentHooks::afterPostingLines(documents::PostingContext &context, bool)
{
    if (const auto *kept = std::any_cast<std::shared_ptr<const Cache>>(&context.kindState))
        (*kept)->moves->flush();
}

// Posts one line: the store's balance first, then serials, then the parts of a package, and for AC
// the item's costs. The last line is recognised by its address, so the caller has to pass the
// element of context.lines itself and not a copy.
void AdjustmentHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    const std::shared_ptr<const Cache> cache = cacheFor(context);
    const QString store = context.header.storeFrom.trimmed();
    const stock::BalanceKey key{store, line.plucode, line.linkcode, line.plulinkid};
    // An item absent from the master gives a default Item, whose blank type takes the ordinary
    // balance route below.
    const Item item = cache->items.value(line.plulinkid);
    const bool byCost = IsAverageCostAdjustment(context.header.subDocument);
    const double q = line.qty;

    // The increments are held back and run several rows a statement; every
    // other write of a row runs its held moves first (settle), and the last
    // line runs them all, so each row sees its moves in the lines' order.
    // Serials live in a table of their own and need no such care.
    stock::BalanceMoves &moves = *cache->moves;
    if (byCost) {
        // Moves held for this row go first, because the average cost set here must come after the
        // earlier lines. The row is then made sure of, so there is one to set the cost on.
        moves.settle(key);
        stock::EnsureBalanceRow(context.stk, key, item.unitCost);
        stock::SetAverageCost(context.stk, key, line.cost);
    } else if (item.type == "SI" || item.type == "HM") {
        // the row exists afterwards; its figures stay
        moves.settle(key);
        stock::EnsureBalanceRow(context.stk, key, item.unitCost);
    } else {
        // The quantity keeps its sign, so a negative line lowers the balance through the same
        // counter.
        stock::BalanceMove move;
        move.counter = stock::Counter::Adjust;
        move.balance = q;
        move.quantity = q;
        moves.move(key, move, item.unitCost);
    }

    // serials follow the quantity; an average-cost line moves none
    if (item.serial == "T" && !byCost) {
        // Serials are found by the line's sequence number, so two lines with the same item each
        // move their own.
        for (const QString &serial : cache->serials.value(line.seqNo)) {
            const stock::SerialMove move{line.plulinkid, serial, store, context.header.date, context.header.refNo,
                                         context.header.letter};
            if (q > 0)
                stock::SerialIn(context.stk, move, context.today);
            else
                stock::SerialOut(context.stk, move, context.today);
        }
    }

    // A package's own balance was left alone above; its parts move instead. Two of a part in each
    // package and a line of -3 move that part by -6. Whether the cost is affected follows the
    // package's flag, while the unit cost is the part's own.
    if (item.type == "HM" && !byCost) {
        for (const PackageComponent &part : cache->components.value(line.plulinkid)) {
            stock::BalanceMove move;
            move.counter = stock::Counter::Adjust;
            move.balance = part.qty * q;
            move.quantity = part.qty * q;
            move.withCost = item.costEffect == "T";
            moves.move({store, part.plucode, part.linkcode, part.plulinkid}, move, part.unitCost);
        }
    }
    // outside the engine's walk each line's moves run with it
    if (!context.lines || &line == &context.lines->back())
        moves.flush();

    if (byCost) {
        // the item's costs and its price rows are written in the posting's
        // transaction: a posting rolled back leaves them as they were
        const double cost = roundCost(line.cost);
        // The two switches work independently: either cost, both or neither may be replaced in the
        // item master.
        const bool unit = setupSwitch("REPLACE_UNIT_COST_ADJUSTMENT");
        const bool order = setupSwitch("REPLACE_ORDER_COST_ADJUSTMENT");
        if (unit)
            db::exec(context.app, "UPDATE MAS_STOCK SET M_UNITCOST = ? WHERE M_PLULINKID = ?", {cost, line.plulinkid});
        if (order)
            db::exec(context.app, "UPDATE MAS_STOCK SET M_ORDERCOST = ? WHERE M_PLULINKID = ?", {cost, line.plulinkid});
        // Price margins rest on the unit cost, so replacing only the order cost leaves them as
        // they are.
        if (unit)
            FollowUnitCost(context.app, line.plulinkid, cost);
    }
}

} // namespace movements
