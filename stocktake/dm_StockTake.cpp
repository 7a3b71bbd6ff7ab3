/*
 * Backs the entry of stock-take counts: it checks typed codes against the store's prepared items,
 * supplies the rows of the item lookup, and imports or clears counted lines in bulk. The
 * constructor hooks the tables of the common base, and the first opening of the line table
 * attaches the code and quantity rules to its fields. A typed code then passes through
 * ValidateSku, whose answer refuses it, hands it to the matrix entry or fills the line. Store,
 * MatrixRow and MatrixCol steer that search, so they must be set before a code is validated. The
 * Excel import finds its items by its own batched read and writes them as one document change.
 */
#include "dm_StockTake.h"

#include "documents/DocumentWriter.h"
#include "shell/NumberBounds.h"
#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "platform/db/Errors.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QLocale>

#include <cmath>
#include <map>
#include <set>

using documents::Folder;

TdmStockTake::TdmStockTake(db::Database sys, db::Database app, db::Database stk, db::Database his)
    : TdmStkMain("T", sys, app, stk), m_his(his)
{
    // T's own edit rule replaces the common one (H only): a header in the
    // Hold folder may be edited while it is held, erased or locked
    tblMLedger().beforeEdit = [this](db::Dataset &) {
        // Folder and document are read when the edit starts, not when the hook is installed, so
        // one hook serves whichever document is current.
        const QString denied = HeaderEditDenied(CurrentFolder(), CurrentId);
        if (!denied.isEmpty()) {
            ui::showError(denied);
            throw db::Abort{};
        }
    };
    db::Table &lines = tblSLedger();
    // The capture copies the handler already installed before the assignment replaces it, so the
    // base's own work still runs, and runs first. Assigning without that copy would lose it.
    lines.afterOpen = [this, previous = lines.afterOpen](db::Dataset &ds) {
        if (previous)
            previous(ds);
        attachLineFieldRules();
    };
    lines.afterInsert = [this, previous = lines.afterInsert](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // A new line starts outside any matrix: with 0 and 0, ValidateSku looks for the plain
        // item. Values left from the last matrix cell would make it search for that cell under the
        // new code.
        MatrixRow = MatrixCol = 0;
        PickedFromList = "N";
    };
}

void TdmStockTake::attachLineFieldRules()
{
    // fields outlive a closing of their table: attached once
    if (m_lineRulesAttached)
        return;
    // A line table that is closed and opened again fires afterOpen again; the flag makes the later
    // calls return at once.
    m_lineRulesAttached = true;
    InstallLineCodeRule();
    db::Table &lines = tblSLedger();
    db::Field &qty = lines["S_QTY"];
    qty.onSetText = [](db::Field &field, const QString &text) {
        // a counted quantity at the setup's decimals, as every document
        // line takes it: more are refused, never rounded away
        numbers::Allowed allowed = field.allowedNumber();
        const int kept = bounds::Quantity().decimals;
        // The stricter of the two limits wins, and a negative limit on the field gives way to the
        // setup's. With 2 decimals in the setup, a field limit of 4 becomes 2, a limit of 0 stays
        // 0, and -1 becomes 2.
        allowed.decimals = allowed.decimals < 0 ? kept : std::min(allowed.decimals, kept);
        field.setValue(numbers::convert(text, allowed, field.displayLabel()));
    };
}

void TdmStockTake::InstallLineCodeRule()
{
    db::Table &lines = tblSLedger();
    db::Field *code = lines.findField("S_PLUCODE");
    if (!code)
        return;
    // a typed (or picked) code: checked against the prepared list and the
    // line filled from the item
    code->onValidate = [this](db::Field &field) {
        db::Table &l = tblSLedger();
        // Outside an edit or an insert there is no line to fill, so the value passes unchecked.
        if (l.state() != db::Dataset::State::Edit && l.state() != db::Dataset::State::Insert)
            return;
        // a saved line of a serial-tracked item keeps its code
        if (l.state() == db::Dataset::State::Edit && IsSerialItem(l["S_PLULINKID"].asTrimmed())) {
            ui::showError(stocktake::SerialChangeDeniedText);
            throw db::Abort{};
        }
        // Every refusal is settled before the first field is written, so a refused code leaves the
        // link code, item key, barcode and quantity of the line as they were.
        const SkuEntry entry = ValidateSku(field.asString());
        if (!entry.refusal.isEmpty()) {
            ui::showError(entry.refusal);
            throw db::Abort{};
        }
        if (entry.opensMatrix) {
            if (openMatrix)
                openMatrix(field.asTrimmed());
            // A colour-size parent is never accepted as a line's own code. The abort ends this
            // validation even when no matrix handler is set.
            throw db::Abort{};
        }
        l["S_LINKCODE"].setValue(entry.linkcode);
        l["S_PLULINKID"].setValue(entry.plulinkid);
        // the counted item's barcode, never typed
        const db::ProgramWrite barcode(l, {QStringLiteral("S_BARCODE")});
        l["S_BARCODE"].setValue(entry.barcode);
        // An accepted code puts the quantity back to 1, also when the code of an existing line is
        // changed.
        l["S_QTY"].setValue(entry.qty);
    };
}

// Returns the text to show, or an empty string when the edit may go on. The folder is tested
// first, so the status is read only for a document in Hold.
QString TdmStockTake::HeaderEditDenied(Folder folder, const QString &id) const
{
    if (folder != Folder::Hold)
        return documents::InvalidFolderText;
    const QString status = Header(id).status;
    if (status != "H" && status != "T" && status != "L")
        return documents::OnlyHoldText;
    return QString();
}

bool TdmStockTake::IsPrepared(const QString &plucode) const
{
    // The flag belongs to one store and code: an item prepared for another store does not count
    // here. Any flag other than Y or K, a blank one included, means not prepared.
    const QString flag = db::scalar(stk(), "SELECT S_STKTAKE_FLAG FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLUCODE = ?",
                                    {Store, plucode})
                             .toString()
                             .trimmed();
    return flag == "Y" || flag == "K";
}

bool TdmStockTake::IsSerialItem(const QString &plulinkid) const
{
    return db::scalar(app(), "SELECT M_SN FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed() == "T";
}

// An empty refusal with opensMatrix false means accepted, and only then are the item fields
// filled. Callers must test refusal first, then opensMatrix.
TdmStockTake::SkuEntry TdmStockTake::ValidateSku(const QString &code) const
{
    SkuEntry entry;
    const QString plucode = code.trimmed();
    // a colour-size parent: the prepared test, then the matrix entry
    const std::vector<db::Row> parent = db::rows(
        app(), "SELECT M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = -1 AND COALESCE(M_CS_COL, 0) = -1", {plucode});
    // Parents are stored at row -1 and column -1. One that is not of type CS, or has a blank M_CS,
    // falls through to the ordinary search below.
    if (!parent.empty() && parent.front().at(0).toString().trimmed() == "CS" &&
        !parent.front().at(1).toString().trimmed().isEmpty()) {
        if (!IsPrepared(plucode))
            entry.refusal = stocktake::NotPreparedText;
        else
            entry.opensMatrix = true;
        return entry;
    }
    // COALESCE lets an item with null row and column match 0 and 0. After a matrix pick of row 2,
    // column 3, the same code finds only that cell.
    const std::vector<db::Row> item = db::rows(
        app(), "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE FROM MAS_STOCK WHERE M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = ? AND COALESCE(M_CS_COL, 0) = ?",
        {plucode, MatrixRow, MatrixCol});
    if (item.empty()) {
        entry.refusal = stocktake::SkuNotFoundText;
        return entry;
    }
    const db::Row &r = item.front();
    // Only an explicit F counts as inactive, and only while the setting is T; a blank flag passes.
    if (NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && r.at(3).toString().trimmed() == "F") {
        entry.refusal = stocktake::InactiveItemText;
        return entry;
    }
    // Tested after the item is found, so an unknown code is reported as not found rather than as
    // not prepared.
    if (!IsPrepared(plucode)) {
        entry.refusal = stocktake::NotPreparedText;
        return entry;
    }
    entry.plucode = plucode;
    entry.linkcode = r.at(0).toString();
    entry.plulinkid = r.at(1).toString();
    entry.barcode = r.at(2).toString();
    entry.qty = 1;
    return entry;
}

// Gives one row per barcode of each prepared item of the store, and one row with an empty barcode
// for an item that has none. An item with three barcodes therefore appears three times, in the
// place its code and link code give it.
std::vector<StockTakeLookupRow> TdmStockTake::ItemLookup(bool byMaster) const
{
    // Firebird joins no tables of two databases: the prepared list and the
    // barcodes are read once each and joined here by item key.
    std::multimap<QString, QString> barcodes;
    for (const db::Row &r : db::rows(app(), "SELECT M_PLULINKID, M_BARCODE FROM MAS_STOCK_BARCODE"))
        barcodes.emplace(r.at(0).toString(), r.at(1).toString());
    // A plain item at 0/0 is in both lists. A parent at -1/-1 appears only in the master list, and
    // a cell such as 2/3 only in the other.
    const QString where = byMaster ? QStringLiteral(" WHERE COALESCE(M_CS_ROW, 0) <= 0 AND COALESCE(M_CS_COL, 0) <= 0")
                                   : QStringLiteral(" WHERE COALESCE(M_CS_ROW, 0) >= 0 AND COALESCE(M_CS_COL, 0) >= 0");
    std::vector<StockTakeLookupRow> rows;
    for (const db::Row &r :
         db::rows(m_his,
                  "SELECT M_PLUCODE, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_ALU, M_PLULINKID, M_BRAND, M_CATEGORY,"
                  " M_GROUP, M_DEPARTMENT, M_SHELF, M_TYPE, M_CS_ROW, M_CS_COL, M_CODE FROM MAS_STOCK_TAKE" +
                      where + " AND M_CODE = ? ORDER BY M_PLUCODE, M_LINKCODE",
                  {Store})) {
        StockTakeLookupRow row;
        row.plucode = r.at(0).toString();
        row.desc = r.at(1).toString();
        row.odesc = r.at(2).toString();
        row.color = r.at(3).toString();
        row.size = r.at(4).toString();
        row.alu = r.at(5).toString();
        row.plulinkid = r.at(6).toString();
        row.brand = r.at(7).toString();
        row.category = r.at(8).toString();
        row.group = r.at(9).toString();
        row.department = r.at(10).toString();
        row.shelf = r.at(11).toString();
        row.type = r.at(12).toString();
        row.csRow = r.at(13).toInt();
        row.csCol = r.at(14).toInt();
        row.store = r.at(15).toString();
        // Both sides of the join use the item key as read, without trimming, so a change to one
        // side must be made to the other.
        const auto [from, to] = barcodes.equal_range(row.plulinkid);
        if (from == to) {
            rows.push_back(row);   // left join: the item without a barcode
            continue;
        }
        for (auto it = from; it != to; ++it) {
            row.barcode = it->second;
            rows.push_back(row);
        }
    }
    return rows;
}

// ---- bulk line tools --------------------------------------------------------------------

namespace stocktake {

QString ExcelInStoppedText(int row, const QString &reason)
{
    return "Excel In stopped at row " + QString::number(row) + " !\r\n" + reason +
           "\r\nNothing was imported; correct the sheet and import it again.";
}

} // namespace stocktake

QString TdmStockTake::ItemType(const QString &plulinkid) const
{
    return db::scalar(app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString();
}

std::vector<TdmStockTake::CountedLine> TdmStockTake::CountedLines(const QString &id) const
{
    std::vector<CountedLine> lines;
    for (const db::Row &l : db::rows(stk(), "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER"
                                            " WHERE S_ID = ? ORDER BY S_SEQNO",
                                     {id}))
        lines.push_back({l.at(0).toInt(), l.at(1).toString(), l.at(2).toString().trimmed(), l.at(3).toDouble()});
    return lines;
}

int TdmStockTake::MaxLineSeqNo(const QString &id) const
{
    // MAX over a document without lines is null, which becomes 0, so numbering that adds one
    // starts at 1.
    return db::scalar(stk(), "SELECT MAX(S_SEQNO) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

namespace {

struct ImportItem {
    QString plucode, linkcode, plulinkid, barcode;
    double unitCost = 0;
};

// The items the sheet names, read once by code (the first item of a code).
std::map<QString, ImportItem> ItemsByCode(db::Database app, const std::vector<documents::ImportRow> &rows)
{
    QStringList codes;
    {
        // Each code is queried once, however many rows repeat it, and blank codes are left out.
        std::set<QString> seen;
        for (const documents::ImportRow &r : rows) {
            const QString code = r.field(1).trimmed();
            if (!code.isEmpty() && seen.insert(code).second)
                codes << code;
        }
    }
    std::map<QString, ImportItem> items;
    // Keeps the number of bound values in one statement limited. 450 different codes make three
    // queries, of 200, 200 and 50.
    constexpr int Chunk = 200;
    for (qsizetype at = 0; at < codes.size(); at += Chunk) {
        const QStringList part = codes.mid(at, Chunk);
        QVariantList bound;
        for (const QString &c : part)
            bound << c;
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(',');
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST FROM MAS_STOCK"
                                         " WHERE M_PLUCODE IN (" + marks + ") ORDER BY M_PLUCODE, M_PLULINKID",
                                         bound)) {
            ImportItem item{r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                            r.at(3).toString().trimmed(), r.at(4).toDouble()};
            // emplace keeps the entry already there, so with this ordering the lowest item key
            // wins when several items share a code, as the cells of a matrix can.
            items.emplace(item.plucode, item);
        }
    }
    return items;
}

// A row that stops the import: its number and why.
struct RowStop {
    int row;
    QString reason;
};

} // namespace

// Returns the number of lines added, or -1 when the import was stopped or not written. 0 means no
// rows were given or none named a known item.
int TdmStockTake::ExcelIn(const QString &id, const std::vector<documents::ImportRow> &rows,
                          const std::function<void(int percent)> &gauge)
{
    if (rows.empty())
        return 0;
    // Items and header are read before the try block, so a database error here goes to the caller
    // instead of being shown below.
    const std::map<QString, ImportItem> items = ItemsByCode(app(), rows);
    const documents::LedgerHeader header = Header(id);
    const QDateTime day = documents::DayOf(header.date);
    const int count = int(rows.size());
    int added = 0;
    try {
        // the window offers Excel In for a document it shows on hold
        const bool written = documents::WriteDocument(*this, id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
            // Imported lines follow those already in the document: with a highest number of 12,
            // the first new line gets 13.
            int seqNo = MaxLineSeqNo(id);
            for (int i = 0; i < count; ++i) {
                const documents::ImportRow &row = rows[size_t(i)];
                // The test for more than one row also avoids dividing by zero. Five rows report 0,
                // 25, 50, 75 and 100; a single row reports nothing.
                if (gauge && count > 1)
                    gauge(int(std::lround(i * 100.0 / (count - 1))));
                // A row with a blank or unknown code is skipped without a message and not counted,
                // so the result can be lower than the number of rows.
                const auto found = items.find(row.field(1).trimmed());
                if (found == items.end())
                    continue;
                const ImportItem &item = found->second;
                double typed = 0;
                try {
                    typed = numbers::convert(row.field(2), bounds::Quantity(), "Quantity");
                } catch (const numbers::Refused &refused) {
                    throw RowStop{row.number, refused.messageFor("Quantity") + " (item " + item.plucode + ")"};
                }
                // The cost total is worked out from this rounded quantity, the one stored, but
                // from the unrounded unit cost. It can therefore differ slightly from S_QTY times
                // S_COST.
                const double qty = documents::QtyRounded(typed);
                try {
                    w.InsertLine({{"S_SEQNO", ++seqNo},
                                  {"S_SEQNO_CALL", 0},
                                  {"S_STORE", header.storeFrom},
                                  {"S_DATE", day},
                                  {"S_DOCUMENT", kind().letter},
                                  {"S_STATUS", QStringLiteral("H")},
                                  {"S_REFNO", header.refNo},
                                  {"S_EXPIRED", day},
                                  {"S_PLUCODE", item.plucode},
                                  {"S_LINKCODE", item.linkcode},
                                  {"S_PLULINKID", item.plulinkid},
                                  {"S_BARCODE", item.barcode},
                                  {"S_QTY", qty},
                                  {"S_COST", documents::CostRounded(item.unitCost)},
                                  {"S_COSTTOTAL", documents::CostRounded(qty * item.unitCost)}});
                } catch (const db::DbError &e) {
                    // Caught here to add the sheet's row number, which the outer handler for
                    // database errors does not know.
                    throw RowStop{row.number, e.text()};
                }
                ++added;
            }
            // Runs once, after the last line and inside the same write, so totals and lines belong
            // to one change.
            UpdateTotals(w);
        });
        if (!written) {
            RefreshDatasets();
            return -1;
        }
    } catch (const RowStop &stop) {
        // The text says nothing was imported, which relies on WriteDocument dropping the lines
        // already inserted when an exception passes through it.
        ui::showError(stocktake::ExcelInStoppedText(stop.row, stop.reason));
        return -1;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return -1;
    }
    return added;
}

// Returns true only when the lines were cleared. A database error is shown and ends as false, and
// the refresh follows in either case.
bool TdmStockTake::ClearAll(const QString &id)
{
    bool cleared = false;
    try {
        cleared = ClearLines(id, QStringLiteral("H"));
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    // cleared, or kept because another user changed the document: the
    // window shows the document as it is now
    RefreshDatasets();
    return cleared;
}
