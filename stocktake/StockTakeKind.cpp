/*
 * Describes the stock take to the document framework and does its share of checking, numbering and
 * posting. StockTakeKind holds the fixed traits and StockTakeHooks the behaviour;
 * RegisterStockTakeKind hands both over together. In a posting, beginPosting loads items, package
 * parts and serials into a CountState kept in the posting context, postLine counts each line from
 * it, and afterPostingLines closes the serial register if a line touched it. That order matters,
 * since postLine cannot work without the state that beginPosting leaves.
 */
#include "StockTakeKind.h"

#include "platform/db/SharedRows.h"
#include "dlg_StockTakeDoc.h"
#include "dm_StockTake.h"

#include "documents/DocumentPosting.h"
#include "documents/MatrixRules.h"
#include "documents/PasteRules.h"
#include "documents/SerialEntry.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <cmath>
#include <stdexcept>

namespace stocktake {

const QString AccessCode = QStringLiteral("STOCKT");
const QString SkuNotFoundText = QStringLiteral("Sku Code Not Found !");
const QString InactiveItemText = QStringLiteral("Inactive Item !\r\nOnly active item allow to enter.");
const QString NotPreparedText = QStringLiteral("Not A Prepared Item !");
const QString SerialChangeDeniedText = QStringLiteral("Change Denied!\n\r\n\rSerial Number Items Not Allow to Change");
const QString NoSerialTrackingText = QStringLiteral("No Serial Number Tracking !");
const QString SerialNumberErrorText = QStringLiteral("Serial Number Error !");
const QString SerialsWithoutTrackingText =
    QStringLiteral("Serial numbers cannot be posted while serial number tracking is off.");

documents::DocumentKind StockTakeKind()
{
    documents::DocumentKind k;
    k.letter = "T";
    k.caption = "Stock Take";
    k.pdfFolder = "StockTake";
    k.printDialog = StockTakePrintDialog();
    k.refusesNonDefaultStore = false;
    k.takesStoreLock = true;
    k.coversApplication = false;   // the stock database alone
    k.linesCopy = documents::LinesCopy::Status;
    // the count has no party to test; the lines come first
    k.updateChecks = {documents::PostingCheck::Reference, documents::PostingCheck::Lines};
    k.pasteRules = documents::StockTakePasteRules();
    k.matrixRules = documents::StockTakeMatrixRules();
    // the line's number (half the key of the line and of its serial rows)
    // and the barcode of the counted item are the program's
    k.lineProgramColumns = {QStringLiteral("S_SEQNO"), QStringLiteral("S_BARCODE")};
    return k;
}

QString YearMonthNumber(const QString &next, const QDate &today)
{
    // In March 2025 a next number of 123 is padded to 0000000123, cut to 000123 and becomes
    // 2503000123. A counter past six digits loses its leading ones: 1234567 contributes 234567.
    const QString padded = next.trimmed().rightJustified(10, '0');
    return QStringLiteral("%1%2").arg(today.year() - 2000, 2, 10, QChar('0')).arg(today.month(), 2, 10, QChar('0')) +
           padded.right(6);
}

documents::NewDocumentNumbering StockTakeHooks::numbering(const TdmStkMain &document) const
{
    // The framework's own numbering is the starting point, and the shape is added just for a
    // stock-take module with YearMonthNumbers on. For another module the cast gives null and the
    // numbering stays as it was.
    documents::NewDocumentNumbering n = DocumentHooks::numbering(document);
    const auto *module = dynamic_cast<const TdmStockTake *>(&document);
    if (module && module->YearMonthNumbers) {
        // The day is copied into the function, so a number shaped after midnight still carries the
        // month in force when the numbering was asked for.
        const QDate day = Today();
        n.shape = [day](const QString &next) { return YearMonthNumber(next, day); };
    }
    return n;
}

documents::SerialRule StockTakeHooks::serialRule(const documents::LedgerHeader &, bool) const
{
    return documents::SerialRule::StockTake();
}

bool StockTakeHooks::checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app,
                                             db::Database stk)
{
    // With tracking off there is nothing to compare, and no work folder is made. Serial rows left
    // on a line with a positive quantity are still caught later, when postLine throws.
    if (SERIAL_NUMBER != "T")
        return true;
    // Without a folder set from outside, the work file lies in a folder named after the store, so
    // checks for different stores do not share one PosTmp.db.
    const QString folder = serialWorkFolder.isEmpty()
                               ? QDir(AppPath).filePath("Log/Temp/SNCheck/" + header.storeFrom.trimmed())
                               : serialWorkFolder;
    for (const db::Row &line : db::rows(stk, "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                        {header.id})) {
        const QString key = line.at(2).toString();
        const std::vector<db::Row> item = db::rows(app, "SELECT M_SN, M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
        // An item missing from the stock master is passed over like one that carries no serials;
        // this check is about serials and does not judge whether the item exists.
        if (item.empty() || item.front().at(0).toString().trimmed() != "T")
            continue;
        // Starts as false so that an error counts as a failed check: the user sees the error's own
        // text first and then the message naming the item.
        bool passed = false;
        try {
            if (!QDir().mkpath(folder))
                throw std::runtime_error(("Cannot create " + folder).toStdString());
            documents::SerialEntry entry(app, stk, serialRule(header, true), QDir(folder).filePath("PosTmp.db"));
            // Serials are counted in whole pieces. Rounding, rather than cutting, turns a stored
            // 2.9999999 into 3.
            passed = entry.Verdict({header.id, line.at(0).toInt(), key, item.front().at(1).toString(),
                                    int(std::lround(line.at(3).toDouble()))});
        } catch (const db::DbError &e) {
            ui::showError(e.text());
        } catch (const std::exception &e) {
            ui::showError(QString::fromUtf8(e.what()));
        }
        if (!passed) {
            ui::showError("Plu Code : " + line.at(1).toString() + "\r\n" + SerialNumberErrorText);
            // The first failing line ends the check, so the user corrects one item at a time and
            // later lines are not examined.
            return false;
        }
    }
    return true;
}

namespace {

CountState &stateOf(documents::PostingContext &context)
{
    // Throws std::bad_any_cast when the context holds no CountState, which makes beginPosting a
    // precondition. The reference lets postLine change the state in place, not a copy of it.
    return std::any_cast<CountState &>(context.kindState);
}

} // namespace

void StockTakeHooks::beginPosting(documents::PostingContext &context)
{
    // what the lines need is read once for the whole document
    CountState state;
    // Taken once, so all lines of the document are judged by the same setting even if it changes
    // meanwhile.
    state.tracking = SERIAL_NUMBER == "T";
    // DISTINCT gives each item once, however many lines it stands on, and the master is then read
    // by the set of keys instead of line by line.
    QStringList keys;
    for (const db::Row &r : db::rows(context.stk, "SELECT DISTINCT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?",
                                     {context.header.id}))
        keys << r.at(0).toString();
    QStringList packages;
    for (const db::Row &r : documents::RowsForKeys(context.app,
                                                   "SELECT M_PLULINKID, M_TYPE, M_SN, M_UNITCOST, M_PLUCODE, M_LINKCODE, M_DESC"
                                                   " FROM MAS_STOCK",
                                                   "M_PLULINKID", keys)) {
        CountItem item{r.at(1).toString().trimmed(), r.at(2).toString().trimmed() == "T", r.at(3).toDouble(),
                       r.at(4).toString(), r.at(5).toString(), r.at(6).toString()};
        // Packages are noted by key so that the next read fetches parts for these alone.
        if (item.type == "HM")
            packages << r.at(0).toString();
        state.items.emplace(r.at(0).toString(), item);
    }
    QStringList parts;
    for (const db::Row &r : documents::RowsForKeys(
             context.app, "SELECT M_PLULINKID, M_HMPLULINKID, M_HMPLUCODE, M_HMLINKCODE, M_QTY FROM MAS_STOCK_HM",
             "M_PLULINKID", packages)) {
        // The cost is filled in further down: a part's cost stands in its own master row, and the
        // part need not be on a line of this document.
        state.components[r.at(0).toString()].push_back(
            {r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toDouble(), 0});
        parts << r.at(1).toString();
    }
    std::map<QString, double> partCosts;
    for (const db::Row &r :
         documents::RowsForKeys(context.app, "SELECT M_PLULINKID, M_UNITCOST FROM MAS_STOCK", "M_PLULINKID", parts))
        partCosts[r.at(0).toString()] = r.at(1).toDouble();
    // Looking up a missing key in the map adds it with zero, so a part without a master row is
    // counted at cost 0 and does not stop the posting.
    for (auto &[package, list] : state.components)
        for (CountComponent &c : list)
            c.unitCost = partCosts[c.plulinkid];
    // Grouped by line number, as postLine looks them up. The item key is kept beside each serial
    // because a line's serials are matched on both.
    for (const db::Row &r : db::rows(context.stk,
                                     "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                     " ORDER BY S_SEQNO, S_PLULINKID, S_SN",
                                     {context.header.id}))
        state.serials[r.at(0).toInt()].emplace_back(r.at(1).toString(), r.at(2).toString());
    // Stored last, so a read that throws leaves the context without a half-filled state.
    context.kindState = std::move(state);
}

void StockTakeHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    CountState &state = stateOf(context);
    const auto found = state.items.find(line.plulinkid);
    // An item not found in the master falls back to a blank CountItem: its type is empty, so it
    // counts on its own row, at cost 0.
    const CountItem item = found == state.items.end() ? CountItem{} : found->second;
    // Tells the module which item is being posted before its stock is touched. Nothing happens
    // when the document is not a TdmStockTake or has no handler set.
    if (auto *module = dynamic_cast<TdmStockTake *>(context.document); module && module->onItemPosted)
        module->onItemPosted(line.plucode, item.description);
    const QString store = context.header.storeFrom.trimmed();
    const QDate countDate = context.header.date;
    const double unitCost = item.unitCost;
    // a non-inventory or package item is not counted on its own row
    const bool counts = item.type != "SI" && item.type != "HM";
    stock::CountStock(context.stk, {store, line.plucode, line.linkcode, line.plulinkid}, line.qty, counts, countDate,
                      [unitCost] { return unitCost; });
    // A count of zero or less leaves the serials alone, and the tracking test with them. The parts
    // of a package are still counted below.
    if (line.qty > 0) {
        const auto serials = state.serials.find(line.seqNo);
        if (serials != state.serials.end()) {
            // the serial register is open only while serials are tracked
            if (!state.tracking)
                throw std::runtime_error(("Plu Code : " + line.plucode + "\r\n" + SerialsWithoutTrackingText).toStdString());
            for (const auto &[key, serial] : serials->second) {
                // Rows under the same line number but for a different item are not this line's
                // serials.
                if (key != line.plulinkid)
                    continue;
                stock::CountSerial(context.stk,
                                   {key, serial, store, countDate, context.header.refNo, QStringLiteral("T")},
                                   Today());
                // Tells afterPostingLines that at least one serial was counted. Without it the
                // store's other serials are left as they are, so a document free of serials does
                // not mark them as not found.
                state.serialsWalked = true;
            }
        }
    }
    // A package is counted through its parts: 3 packages holding 2 of a part add 6 to that part.
    // The breakdown goes one level deep, so a part that is itself a package is counted on its own
    // row.
    if (item.type == "HM") {
        const auto parts = state.components.find(line.plulinkid);
        if (parts != state.components.end())
            for (const CountComponent &c : parts->second) {
                const double partCost = c.unitCost;
                stock::CountStock(context.stk, {store, c.plucode, c.linkcode, c.plulinkid}, line.qty * c.qty, true,
                                  countDate, [partCost] { return partCost; });
            }
    }
}

std::vector<std::pair<QString, QVariant>> StockTakeHooks::postedLinesValues(const documents::PostingContext &context)
{
    // Read from the stored header and handed back as the S_REASON value for the posted lines, so
    // they carry the document's remark.
    const QVariant remark =
        db::scalar(context.stk, "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {context.header.id});
    return {{"S_REASON", remark}};
}

void StockTakeHooks::afterPostingLines(documents::PostingContext &context, bool posts)
{
    // Once after the document's last serial: the same end state as marking
    // after every serial, without walking the store's register each time.
    if (!posts || !context.kindState.has_value())
        return;
    // The state is tested for presence above because stateOf throws on an empty one.
    if (stateOf(context).serialsWalked)
        stock::MarkSerialsNotFound(context.stk, context.header.storeFrom.trimmed(), Today());
}

namespace {
// A static inside the function is created on first use, so it does not depend on the order in
// which source files are initialised. Returning a reference lets RegisterStockTakeKind fill it.
std::shared_ptr<StockTakeHooks> &registered()
{
    static std::shared_ptr<StockTakeHooks> hooks;
    return hooks;
}
} // namespace

void RegisterStockTakeKind()
{
    // The framework and this file share one object, so a work folder or date set through
    // RegisteredStockTakeHooks also applies to postings. A second call would put a new object
    // here, without those settings.
    registered() = std::make_shared<StockTakeHooks>();
    documents::RegisterKind(StockTakeKind(), registered());
}

std::shared_ptr<StockTakeHooks> RegisteredStockTakeHooks()
{
    // Null until RegisterStockTakeKind has run, so callers reaching for the hooks earlier must
    // test for it.
    return registered();
}

} // namespace stocktake
