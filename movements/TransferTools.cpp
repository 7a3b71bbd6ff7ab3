/*
 * Carries out the transfer window's commands on one open document. Copying, pasting, importing,
 * exporting and pushing first run their checks and stop at the first that fails. The commands that
 * change lines write inside a WriteDocument callback; the two that add lines read the header again
 * there, number on from the last line and refresh the sums after the final insert. Results leave
 * the callback through captured locals, and WriteDocument's flag decides whether they count.
 * Copied lines stay in the caller's buffer, while the registered marketplace callback is kept here
 * between calls.
 */
#include "TransferTools.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/uni_Common.h"

#include "DocumentWrites.h"
#include "TransferHooks.h"

#include <QCoreApplication>

namespace movements {

const QString CloneCopyDoneText = QStringLiteral("Clone Data - Copy Done.");
const QString ClonePasteQuestion = QStringLiteral("Are you sure want to Clone Data - [Paste] ?");
const QString NoInventoryDataText = QStringLiteral("Stock Inventory : No Data Found !");

// The order is a contract: a copy fills record[i] from column i, a paste writes it back under the
// same name, and the paste also reads S_QTY directly as record[4]. Add a column at the end and
// raise CloneWidth with it; one inserted before S_QTY would shift that index.
const std::array<const char *, CloneWidth> &CloneColumns()
{
    static const std::array<const char *, CloneWidth> columns{
        "S_PLULINKID",  "S_PLUCODE",     "S_LINKCODE",    "S_BARCODE",     "S_QTY",        "S_COST",
        "S_PRICE",      "S_TOTAL",       "S_COSTTOTAL",   "S_AVGCOST",     "S_DEFAULT_PRICE", "S_GST_AMT_O",
        "S_GST_PCN_O",  "S_GST_TAX_O",   "S_GST_CODE_O",  "S_GST_TRANS_O", "S_GST_TYPE_O", "S_GST_AMT_I",
        "S_GST_PCN_I",  "S_GST_TAX_I",   "S_GST_CODE_I",  "S_GST_TRANS_I", "S_GST_PRICE",  "S_GST_COST",
        "S_GST_TYPE_I"};
    return columns;
}

namespace {

// The checks the tools share, in their order; false after the message.
bool saveGuard(const ToolState &state)
{
    // The header is tested first, so when both are being edited only the header's message appears.
    if (state.edit.headerEditing) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (state.edit.lineEditing) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    return true;
}

bool hasReference(const documents::LedgerHeader &header)
{
    // A null, empty or all-blank reference is refused, and so is a header without an id, with the
    // same message.
    if (!header.id.isEmpty() && !header.refNo.isNull() && !header.refNo.trimmed().isEmpty())
        return true;
    ui::showError(documents::NoReferenceText);
    return false;
}

bool hasDestination(const documents::LedgerHeader &header, const ToolState &state)
{
    // Both the box and the stored header must name a store. Text in the box that the header does
    // not yet hold is not enough, because pasted lines take S_STORE_TO from the header.
    if (!state.destination.trimmed().isEmpty() && !header.storeTo.trimmed().isEmpty())
        return true;
    ui::showError(StoreCodeEmptyText);
    return false;
}

bool hasLines(db::Database stk, const QString &id)
{
    // Lines with a null item code do not count, so a document holding nothing else is treated as
    // empty.
    return db::exists(stk, "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE IS NOT NULL", {id});
}

int lastSeqNo(db::Database stk, const QString &id)
{
    // MAX over no lines is null and COALESCE makes it 0, so the callers' pre-increment gives the
    // first line number 1. Call it inside the write callback, or two users could pick the same
    // number.
    return db::scalar(stk, "SELECT COALESCE(MAX(S_SEQNO), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

QString joined(const QStringList &columns)
{
    return columns.join(", ");
}

// The number a cell holds; the conversion's message otherwise.
double numberOf(const QString &text)
{
    // Both the size and the number of decimals must fit the quantity bounds. A refusal is thrown
    // rather than returned, and the import catches it row by row.
    const std::optional<double> value = numbers::accepted(text, bounds::Quantity());
    if (!value)
        throw std::runtime_error(("'" + numbers::quotedPart(text) + "' is not a valid quantity (at most " +
                                  QString::number(numbers::LargestQuantity, 'f', 0) + " either way, " +
                                  QString::number(bounds::Quantity().decimals) + " decimals)").toStdString());
    return *value;
}

MarketplacePush &marketplace()
{
    // Being local to the function, it is constructed on first use, so a registration made during
    // static initialisation also works. It starts empty, which PushToMarketplace reads as nobody
    // registered.
    static MarketplacePush registered;
    return registered;
}

} // namespace

bool CloneCopy(TdmStkMain &document, const QString &id, const ToolState &state, CloneBuffer &buffer)
{
    const documents::LedgerHeader header = document.Header(id);
    if (!saveGuard(state) || !hasReference(header) || !hasDestination(header, state))
        return false;
    if (!hasLines(document.stk(), id)) {
        ui::showError(documents::NoItemText);
        return false;
    }
    QStringList columns;
    for (const char *c : CloneColumns())
        columns << c;
    // Emptied only once the checks have passed, so a refused copy leaves the previous one ready to
    // paste.
    buffer.records.clear();
    for (const db::Row &r : db::rows(document.stk(),
                                     "SELECT " + joined(columns) + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                     {id})) {
        CloneRecord record;
        for (int i = 0; i < CloneWidth; ++i)
            record[i] = r.at(i);
        buffer.records.push_back(std::move(record));
    }
    ui::showInfo(CloneCopyDoneText);
    return true;
}

int ClonePaste(TdmStkMain &document, const QString &id, const ToolState &state, const CloneBuffer &buffer)
{
    const documents::LedgerHeader header = document.Header(id);
    if (!saveGuard(state) || !hasReference(header) || !hasDestination(header, state))
        return -1;
    // Tested before the question, so nobody is asked to confirm a paste that would be refused
    // anyway.
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return -1;
    }
    // An empty buffer ends here without a message. The question is answered before WriteDocument
    // starts, so the document is not held while the box waits.
    if (buffer.records.empty() || !ui::confirm(ClonePasteQuestion))
        return -1;
    // a document posted meanwhile takes no lines: refused by the writer's
    // test inside the transaction that adds them; the lines take the header
    // as it is once held
    const bool written = documents::WriteDocument(document, id, ExpectedStatus(document, id),
                                                  [&](documents::DocumentWriter &w) {
        const db::Row held = w.Header("S_DATE, S_DOCUMENT, S_STORE_FROM, S_STORE_TO, S_REFNO, S_STATUS");
        if (held.isEmpty())
            return;
        // Read once, then counted up locally: with a last line of 7, three records become 8, 9 and
        // 10.
        int seq = lastSeqNo(document.stk(), id);
        for (const CloneRecord &record : buffer.records) {
            documents::ColumnValues values;
            for (int i = 0; i < CloneWidth; ++i)
                values.push_back({CloneColumns()[size_t(i)], record[size_t(i)]});
            // Index 4 is S_QTY. The label quantity is not among the cloned columns, so it restarts
            // equal to the line's quantity, whatever the source line had.
            values.push_back({"S_LABELQTY", record[4]});
            // The indexes into held follow the column list given to w.Header above; change both
            // together.
            values.push_back({"S_DATE", documents::DayOf(held.at(0).toDateTime().date())});
            values.push_back({"S_SEQNO", ++seq});
            values.push_back({"S_SEQNO_CALL", 0});
            values.push_back({"S_DOCUMENT", held.at(1)});
            values.push_back({"S_STORE", held.at(2)});
            values.push_back({"S_STORE_TO", held.at(3)});
            values.push_back({"S_STATUS", held.at(5).toString().trimmed()});
            values.push_back({"S_REFNO", held.at(4)});
            w.InsertLine(values);
        }
        document.UpdateTotals(w);
    });
    return written ? int(buffer.records.size()) : -1;
}

bool FocStock(TdmStkMain &document, const QString &id, int seqNo)
{
    int changed = 0;
    // a document posted meanwhile is left alone, and says so
    const bool written = documents::WriteDocument(document, id, ExpectedStatus(document, id),
                                                  [&](documents::DocumentWriter &w) {
        // TransferHooks::postLine sets the destination's average only when the line's is not zero,
        // so a zero here leaves that store's average as it was. S_COSTTOTAL is untouched and still
        // moves with the line.
        changed = w.SetLines({{"S_AVGCOST", 0.0}}, QStringLiteral("S_SEQNO = ? AND S_PLUCODE IS NOT NULL AND S_PLUCODE <> ''"),
                             {seqNo});
    });
    // WriteDocument's flag does not tell whether a line matched, so the row count is needed too: a
    // line without an item changes nothing and gives false.
    return written && changed > 0;
}

int ImportWorkbookLines(TdmStkMain &document, const TransferEntry &entry, const QString &id, const ToolState &state,
                        const std::vector<documents::ImportRow> &rows)
{
    if (!saveGuard(state))
        return -1;
    const documents::LedgerHeader header = document.Header(id);
    if (header.status != "H")
        return -1;
    if (!hasReference(header))
        return -1;
    if (state.destination.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return -1;
    }
    // An empty workbook is not a refusal: it gives 0 rather than -1, but only after the checks
    // have passed.
    if (rows.empty())
        return 0;
    db::Database stk = document.stk(), app = document.app();
    const QString gstNo = db::scalar(stk, "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    // Without the setting or a GST number on the header, the lines are inserted with no tax
    // columns at all.
    const bool taxes = entry.settings().showGstAll && !gstNo.trimmed().isEmpty();
    std::map<QString, double> avgCosts;
    for (const db::Row &r :
         db::rows(stk, "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ?", {header.storeFrom}))
        avgCosts[r.at(0).toString()] = r.at(1).toDouble();

    int added = 0;
    QString error;
    // a document posted meanwhile takes no lines; the numbers follow the
    // last line once the document is held, so another user's line added
    // meanwhile keeps its own
    const bool written = documents::WriteDocument(document, id, ExpectedStatus(document, id),
                                                  [&](documents::DocumentWriter &w) {
        // the header's values the lines take, as it is once held
        const db::Row held = w.Header("S_STORE_FROM, S_DATE, S_SUPPLIER, S_REFNO, S_STORE_TO, S_STATUS");
        if (held.isEmpty())
            return;
        int seq = lastSeqNo(stk, id);
        for (size_t i = 0; i < rows.size(); ++i) {
            document.ShowProgress(int(i) + 1, int(rows.size()));
            const QString code = rows[i].field(1);
            // When several items share the code, the ordering picks the one with the lowest link
            // code.
            const std::vector<db::Row> found = db::rows(
                app,
                "SELECT FIRST 1 M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST, M_GST_CODE_OUTPUT,"
                " M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT"
                " FROM MAS_STOCK WHERE M_PLUCODE = ? ORDER BY M_PLUCODE, M_LINKCODE",
                {code});
            if (found.empty())
                continue;   // the heading row, or a code that is no item
            double qty = 0;
            try {
                qty = documents::QtyRounded(numberOf(rows[i].field(2)));
            } catch (const std::runtime_error &e) {
                error = QString::fromUtf8(e.what());
                // Leaves only the loop, so the lines already inserted still get their totals and
                // are written.
                break;
            }
            const db::Row &item = found.front();
            const QString plulinkid = item.at(2).toString();
            const double cost = documents::CostRounded(item.at(4).toDouble());
            const auto snapshot = avgCosts.find(plulinkid);
            // The unit cost stands in only when the store has no row for the item; a stored
            // average of 0 is kept.
            const double avg = snapshot != avgCosts.end() ? snapshot->second : cost;
            const QVariant priceRow = db::scalar(app,
                                                 "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                                                 " AND M_QTY = 1 AND M_OFQTY = 1 ORDER BY M_LEVEL",
                                                 {plulinkid});
            const double price = priceRow.toDouble();
            // Uses the rounded quantity, the same one the line stores: 3 at a price of 2.50 gives
            // 7.50.
            const double total = documents::AmountRounded(price * qty);
            documents::ColumnValues values{{"S_SEQNO", ++seq},
                                           {"S_SEQNO_CALL", 0},
                                           {"S_STORE", held.at(0)},
                                           {"S_DATE", documents::DayOf(held.at(1).toDateTime().date())},
                                           {"S_DOCUMENT", QStringLiteral("O")},
                                           {"S_SUPPLIER", held.at(2)},
                                           {"S_STATUS", held.at(5).toString().trimmed()},
                                           {"S_REFNO", held.at(3)},
                                           {"S_STORE_TO", held.at(4)},
                                           {"S_PLUCODE", item.at(0)},
                                           {"S_LINKCODE", item.at(1)},
                                           {"S_PLULINKID", plulinkid},
                                           {"S_BARCODE", item.at(3)},
                                           {"S_QTY", qty},
                                           {"S_LABELQTY", qty},
                                           {"S_COST", cost},
                                           {"S_COSTTOTAL", documents::CostRounded(cost * qty)},
                                           {"S_AVGCOST", avg},
                                           {"S_PRICE", price},
                                           {"S_DEFAULT_PRICE", price},
                                           {"S_TOTAL", total}};
            if (taxes) {
                // mid(5) drops the three codes, the barcode and the unit cost, leaving the output
                // then input tax columns. Reordering the SELECT would hand LineTaxes the wrong
                // values.
                for (const auto &[column, value] : LineTaxes(app, item.mid(5), total, 0, 0, false))
                    values.push_back({column, value});
            }
            w.InsertLine(values);
            ++added;
        }
        document.UpdateTotals(w);   // once, over the lines kept
    });
    // Runs whether or not the write went through, so a refused import does not leave the progress
    // display open.
    document.HideProgress();
    if (!written)
        return -1;
    // Shown after the write has ended, so the document is not held while the box is open.
    if (!error.isEmpty())
        ui::showError(error);
    return added;
}

QString HandheldFileName(const QString &storeFrom, const QString &destination, const QString &refNo)
{
    // The parts are joined as given, without trimming: "A1", "B2" and "T100" give
    // "A1#B2#T100.#TO".
    return storeFrom + "#" + destination + "#" + refNo + ".#TO";
}

bool ExportToHandheld(TdmStkMain &document, const QString &id, const ToolState &state, const QString &storeFromText,
                      const QString &refNoText, QWidget *parent)
{
    if (state.destination.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return false;
    }
    if (!hasLines(document.stk(), id)) {
        ui::showError(NoInventoryDataText);
        return false;
    }
    documents::HandheldFiles *files = documents::RegisteredHandheldFiles();
    // The null test must come first, since no handheld dialogs may be registered.
    if (!files || !files->ExportLines(document.kind().letter, QStringLiteral("EXPORT"),
                                      HandheldFileName(storeFromText, state.destination.trimmed(), refNoText), id,
                                      parent)) {
        ui::showInfo(ToolNotAvailableText);
        return false;
    }
    return true;
}

void RegisterMarketplacePush(MarketplacePush push)
{
    // Replaces any earlier registration.
    marketplace() = std::move(push);
}

bool PushToMarketplace(TdmStkMain &document, documents::Folder folder, const QString &id)
{
    // A wrong folder, a missing from store or a document without item lines returns false
    // silently; only a missing registration shows a message.
    if (folder != documents::Folder::Updated)
        return false;
    const documents::LedgerHeader header = document.Header(id);
    if (header.storeFrom.trimmed().isEmpty() || !hasLines(document.stk(), id))
        return false;
    if (!marketplace()) {
        ui::showInfo(ToolNotAvailableText);
        return false;
    }
    marketplace()(header.storeTo, header.id, 1);
    // The callback returns nothing, so true means it was called, not that the push succeeded.
    return true;
}

} // namespace movements
