/*
 * Turns the rows of a return sheet into stock returns, in two phases joined only by the list of
 * checked lines. ReadBatchSheet gives the cells as text with sheet row n at index n - 1,
 * CheckBatchRows resolves the items, gathers the errors and marks where a new return begins, and
 * RunBatchReturn raises the headers, collects the lines and posts. The check only reads, while the
 * run writes return by return, so a stop midway does not undo the returns before it. Item lookups
 * are kept for one call, so the run reads each item afresh.
 */
#include "BatchReturn.h"
#include "documents/DocumentPosting.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "ReturnPosting.h"
#include "ReturnRules.h"
#include "dm_Movements.h"

#include "documents/DocumentWriter.h"
#include "documents/ExcelDoc.h"
#include "documents/LineFigures.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace movements {

const QString BatchCaption = QStringLiteral("Batch Excel Import & Update");
const QString BatchCompletedText = QStringLiteral("Batch Update Completed");
// The marks start with a space: with the three that finish puts before them they line up with the
// four spaces before a logged row.
const QString BatchPostedMark = QStringLiteral(" <====== POSTED ======>");
const QString BatchPostingFailMark = QStringLiteral(" <====== POSTING FAIL ======>");

namespace {

double roundCost(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundQty(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }

// The item a code names: an extra barcode first, then ALU, the item's own
// barcode, then its code; exact and case-sensitive. Answers are kept, as a
// workbook repeats its items.
class ItemResolver {
public:
    explicit ItemResolver(db::Database app) : m_app(app) {}
    struct Item {
        QString plucode, active;
    };
    // Keeps misses as well as hits, so an unknown code that fills many rows is also looked up only
    // once.
    std::optional<Item> resolve(const QString &code)
    {
        const auto known = m_cache.find(code);
        if (known != m_cache.end())
            return known->second;
        std::optional<Item> item;
        const QVariant extra = db::scalar(m_app, "SELECT M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = ?", {code});
        if (!extra.isNull()) {
            // an extra barcode of an item that no longer exists resolves nothing
            item = byColumn("M_PLULINKID", extra.toString());
        } else {
            // The assignment inside the condition is meant: the first column that finds an item
            // wins, so a code that is one item's M_ALU and another's M_PLUCODE gives the first
            // item.
            for (const char *column : {"M_ALU", "M_BARCODE", "M_PLUCODE"})
                if ((item = byColumn(column, code)))
                    break;
        }
        m_cache.emplace(code, item);
        return item;
    }

private:
    std::optional<Item> byColumn(const QString &column, const QString &value)
    {
        // column names are the program's own, never input
        const std::vector<db::Row> r =
            db::rows(m_app, "SELECT FIRST 1 M_PLUCODE, M_ACTIVE FROM MAS_STOCK WHERE " + column + " = ?", {value});
        if (r.empty())
            return std::nullopt;
        return Item{r.front().at(0).toString(), r.front().at(1).toString()};
    }
    db::Database m_app;
    std::map<QString, std::optional<Item>> m_cache;
};

// The column counts from 1, as in the sheet, and must not be lower. A row shorter than the sheet
// is wide reads as empty: with 6 cells, column 8 tests 7 < 6 and gives an empty text.
QString cell(const QStringList &row, int column)
{
    return column - 1 < row.size() ? row.at(column - 1) : QString();
}

double number(const QString &text, int sheetRow, const char *what, const numbers::Allowed &allowed)
{
    const std::optional<double> parsed = numbers::accepted(text, allowed);
    const double v = parsed.value_or(0);
    // The text and the name go in through one arg call, which fills %2 and %3 in a single pass, so
    // a percent sign typed in the cell is not taken for a placeholder.
    if (!parsed)
        throw std::runtime_error(QStringLiteral("Row #%1: '%2' is not a valid %3.")
                                     .arg(sheetRow)
                                     .arg(numbers::quotedPart(text), QString::fromLatin1(what))
                                     .toStdString());
    return v;
}

// The item facts a line needs, read once per item of the run.
struct ItemFacts {
    QString linkcode, plulinkid, barcode;
    // unitCost is the last choice when a line's cost is picked. The price comes from
    // MAS_STOCK_PRICE, by a second query that needs plulinkid first.
    double unitCost = 0, localCost = 0, price = 0;
    QString gstCode, gstTrans, gstType;
};

} // namespace

// Only the extension csv is told apart here; every other name goes to the workbook reader. Both
// ways must keep row n at index n - 1, because CheckBatchRows works out its row numbers from the
// index.
std::vector<QStringList> ReadBatchSheet(const QString &path)
{
    if (QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0) {
        // each row at its line of the file: a blank line ends the data as an
        // empty first cell does
        std::vector<QStringList> rows;
        for (const documents::ImportRow &r : documents::ReadCsvRows(path)) {
            if (r.number > int(rows.size()))
                rows.resize(size_t(r.number));
            rows[size_t(r.number) - 1] = r.cells;
        }
        return rows;
    }
    const files::Sheet sheet = files::readActiveSheet(path);
    std::vector<QStringList> rows;
    rows.reserve(size_t(sheet.rowCount()));
    for (int r = 1; r <= sheet.rowCount(); ++r)
        rows.push_back(sheet.row(r));
    return rows;
}

QString BatchLine::text() const
{
    return QStringList{newDocument ? "1" : "0", store, supplier, remark, memo, plucode, qty, cost, invoice}.join('|');
}

// A row passes the length tests first and the lookups second, and the first group that fails ends
// its turn. Rows that passed are in lines even when others failed, so a caller has to ask failed()
// before it runs them.
BatchCheck CheckBatchRows(db::Database sys, db::Database app, const std::vector<QStringList> &rows, db::Database stk)
{
    BatchCheck check;
    std::map<QString, bool> stores;
    ItemResolver items(app);
    std::optional<std::pair<QString, QString>> previous;
    // the widths the row's texts go to; a code longer than any column it is
    // looked up in names no item and is not looked up
    const int storeWidth = db::textWidth(sys, "MAS_STORE", "M_CODE");
    const int supplierWidth = db::textWidth(app, "MAS_SUPPLIER", "M_CODE");
    int codeWidth = db::textWidth(app, "MAS_STOCK_BARCODE", "M_BARCODE");
    for (const char *column : {"M_ALU", "M_BARCODE", "M_PLUCODE"})
        codeWidth = std::max(codeWidth, db::textWidth(app, "MAS_STOCK", column));
    // Without an open stk there is no STK_MLEDGER to ask, and the three header texts go to the
    // length test with width 0.
    const bool headerWidths = stk.isOpen();
    const int remarkWidth = headerWidths ? db::textWidth(stk, "STK_MLEDGER", "S_REMARK") : 0;
    const int memoWidth = headerWidths ? db::textWidth(stk, "STK_MLEDGER", "S_MEMO") : 0;
    const int invoiceWidth = headerWidths ? db::textWidth(stk, "STK_MLEDGER", "S_CUSTOMER") : 0;
    // Index 0 holds the headings, so the first data row is index 1 and sheet row 2. An empty or
    // headings-only sheet gives no lines and no errors.
    for (size_t i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        const int sheetRow = int(i) + 1;
        const QString store = cell(row, 1);
        // A store cell of blanks alone counts as empty. The end is silent: rows below it are
        // neither checked nor reported.
        if (store.trimmed().isEmpty())
            break;
        const QString supplier = cell(row, 2), code = cell(row, 5), qty = cell(row, 6);
        QStringList errors;
        QStringList tooLong;
        // Columns 6 and 7 are absent because they hold figures; RunBatchReturn reads those through
        // number().
        for (const auto &[column, width] : {std::pair{1, storeWidth}, {2, supplierWidth}, {3, remarkWidth},
                                            {4, memoWidth}, {5, codeWidth}, {8, invoiceWidth}}) {
            // Store and supplier are measured without their outer spaces, the other texts as they
            // stand, so trailing blanks count towards their length.
            const QString text = column == 1 || column == 2 ? cell(row, column).trimmed() : cell(row, column);
            const QString message = files::textTooLong(sheetRow, column, text, width);
            if (!message.isEmpty())
                tooLong << "[" + message + "] ";
        }
        if (!tooLong.isEmpty()) {
            // The padding lines up the error texts: "Row #7" has 6 characters and gets 14 spaces.
            // The row is left before the lookups, so a code that is too long never reaches the
            // resolver.
            check.errorLines << QStringLiteral("Row #%1").arg(sheetRow).leftJustified(20, ' ') + tooLong.join(QString());
            continue;
        }
        // One query for each different store text; a store that does not exist is remembered too.
        auto known = stores.find(store);
        if (known == stores.end())
            known = stores.emplace(store, db::exists(sys, "SELECT 1 FROM MAS_STORE WHERE M_CODE = ?", {store})).first;
        if (!known->second)
            errors << "[Invalid Store Code - " + store + "] ";
        if (supplier.trimmed().isEmpty())
            errors << "[Supplier Code is Empty] ";
        if (code.trimmed().isEmpty())
            errors << "[SKU Code is Empty] ";
        if (qty.trimmed().isEmpty())
            errors << "[Qty is Empty] ";
        // Looked up even when an earlier test failed, so one pass names a row's errors together.
        // The inactive test is the exception and speaks only for a row with no other error.
        const std::optional<ItemResolver::Item> item = items.resolve(code);
        if (!item)
            errors << "[SKU Code not found - " + code + "] ";
        else if (errors.isEmpty() && item->active.trimmed() == "F")
            errors << "[SKU Code not active - " + code + "] ";
        if (!errors.isEmpty()) {
            check.errorLines << QStringLiteral("Row #%1").arg(sheetRow).leftJustified(20, ' ') + errors.join(QString());
            continue;
        }
        BatchLine line;
        line.sheetRow = sheetRow;
        line.store = store;
        line.supplier = supplier;
        line.remark = cell(row, 3);
        line.memo = cell(row, 4);
        line.plucode = item->plucode;
        // Quantity and cost stay text here. Only an empty quantity is an error of the check;
        // whether the figures can be read shows in the run.
        line.qty = qty;
        line.cost = cell(row, 7);
        line.invoice = cell(row, 8);
        // store and supplier side by side: two pairs whose texts join alike
        // ("S1" + "2X", "S12" + "X") are still two documents
        const std::pair<QString, QString> key(store.trimmed(), supplier.trimmed());
        // Only the row before counts, not all rows of the pair: S1/A, S1/A, S2/A, S1/A gives 1, 0,
        // 1, 1 and so three returns. A row with errors never gets here and does not break a run.
        line.newDocument = !previous || *previous != key;
        previous = key;
        check.lines.push_back(line);
    }
    return check;
}

// The flags are trimmed before they are compared, and the two "T" settings also accept a small t;
// any other text means off.
BatchSettings BatchSettings::FromProgram()
{
    BatchSettings s;
    ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    s.lastPurchaseCost = setup.readString("GENERAL", "ITEM_WITH_LPCOST_RETURN", "F").trimmed().toUpper() == "T";
    // The missing setting is written before it is read below, so the file then shows the value in
    // use. Any filled value other than 1 turns the store average off.
    if (setup.readString("GENERAL", "BATCH_RETURN_USE_STORE_AVGCOST", QString()).trimmed().isEmpty())
        setup.writeString("GENERAL", "BATCH_RETURN_USE_STORE_AVGCOST", "1");
    s.useStoreAverage = setup.readString("GENERAL", "BATCH_RETURN_USE_STORE_AVGCOST", "1").trimmed() == "1";
    s.showGstAll = setup.readString("GENERAL", "SHOW_GST_ALL", "F").trimmed().toUpper() == "T";
    s.posting = documents::PostingSettings::FromProgram();
    return s;
}

// Lines are gathered in pending and written only when their return is finished. The first line
// must carry newDocument, as CheckBatchRows sets it, since the id, the costing rule and the
// supplier's tax texts are filled only on such a line.
BatchOutcome RunBatchReturn(TdmMovement &doc, const std::vector<BatchLine> &lines, const BatchSettings &settings,
                            const std::function<void(const QString &)> &log, const std::function<void(int)> &progress)
{
    // A user who may not post gets this back as it is: no documents, not stopped and no error
    // text.
    BatchOutcome outcome;
    // the posting runs as the batch runs it: silent, without questions;
    // its hooks read that from the posting, not from a switch they share
    documents::PostingSettings posting =
        documents::PostingSettings::ForSender(documents::PostSender::Batch, settings.posting);
    posting.quiet = true;
    // every return of the run is posted: a user who may not post is refused
    // once, before anything is written
    if (!documents::MayPost())
        return outcome;

    std::map<QString, std::optional<ItemFacts>> facts;
    // The reference it returns stays good while more items are added, because a std::map does not
    // move its entries. An item not found is kept as an empty answer.
    auto factsOf = [&](const QString &plucode) -> const std::optional<ItemFacts> & {
        auto it = facts.find(plucode);
        if (it != facts.end())
            return it->second;
        std::optional<ItemFacts> f;
        const std::vector<db::Row> r = db::rows(
            doc.app(), "SELECT FIRST 1 M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST, M_LOCALCOST, M_GST_CODE_INPUT,"
                       " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK WHERE M_PLUCODE = ?",
            {plucode});
        if (!r.empty()) {
            const db::Row &x = r.front();
            // The values follow the order of the SELECT above, so a change to one needs the same
            // change to the other. The 0 holds the place of the price until the next query.
            f = ItemFacts{x.at(0).toString(), x.at(1).toString(), x.at(2).toString(), x.at(3).toDouble(),
                          x.at(4).toDouble(), 0, x.at(5).toString(), x.at(6).toString(), x.at(7).toString()};
            f->price = db::scalar(doc.app(), "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?",
                                  {f->plulinkid})
                           .toDouble();
        }
        return facts.emplace(plucode, f).first->second;
    };

    // Empty while no return is open, which is how finish knows that it has nothing to do.
    QString id;
    QString gstNo;
    bool warehouseCosting = false;
    QString supplierCode, supplierTrans, supplierType;
    std::vector<documents::LineInput> pending;

    // The lines of the open document in one write with the sums once, then
    // its posting; the outcome read back from the document.
    auto finish = [&](bool post) {
        // This makes the call on the very first row harmless: no return has been raised yet.
        if (id.isEmpty())
            return;
        // lines the document refuses leave it on hold, unposted, and end the run
        const bool added = pending.empty() || doc.AddLines(id, "H", pending);
        // Cleared whether or not the lines were taken, so that none of them can end up in the next
        // return.
        pending.clear();
        if (!added) {
            id.clear();
            outcome.stopped = true;
            // A message already set is kept: the refusal of a line further down names its row
            // before it calls finish.
            if (outcome.error.isEmpty())
                outcome.error = "The return's lines could not be added.";
            return;
        }
        // The return stays on hold and id stays set; both callers that can pass false leave the
        // run right after.
        if (!post)
            return;
        documents::DocumentPosting(doc, posting).Update(id);
        // Success is judged by the stored status: still "H" means that the posting did not take,
        // anything else counts as posted.
        const QString status = doc.Header(id).status;
        if (status == "H") {
            log("   " + BatchPostingFailMark);
        } else {
            log("   " + BatchPostedMark);
            ++outcome.posted;
        }
        id.clear();
    };

    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        const BatchLine &line = lines[size_t(i)];
        // One line would divide by zero, hence the fixed 100. Five lines give 0, 25, 50, 75 and
        // 100, each reported before its row is worked on.
        if (progress)
            progress(count == 1 ? 100 : int(std::lround(double(i) / double(count - 1) * 100)));
        // the row's figures are read before anything of it is written: a
        // row that stops the run never leaves an empty return behind
        double qty = 0, typedCost = 0;
        try {
            qty = roundQty(number(line.qty, line.sheetRow, "quantity", bounds::Quantity()));
            if (!line.cost.trimmed().isEmpty())
                typedCost = number(line.cost, line.sheetRow, "unit cost", bounds::Cost());
        } catch (const std::runtime_error &e) {
            // the returns before stay posted; the open one keeps the lines
            // before this row, on hold
            finish(line.newDocument);
            // Logged here because the normal log call is not reached, and after finish so that the
            // mark of the return before stands above it. That return was complete, and so posted,
            // only if this row would have begun another.
            log("    " + line.text());
            outcome.stopped = true;
            outcome.error = QString::fromStdString(e.what());
            return outcome;
        }
        if (line.newDocument) {
            // The previous return is written and posted while its own store is still the working
            // store; SelectStore changes that.
            finish(true);
            // the store becomes the working store, the document's header is
            // raised on it and takes the supplier and the first row's texts
            const QString store = line.store.trimmed();
            doc.SelectStore(store);
            doc.SelectFolder(documents::Folder::Hold);
            id = doc.NewDocument();
            if (id.isEmpty()) {
                outcome.stopped = true;
                outcome.error = "Row #" + QString::number(line.sheetRow) + ": the return could not be numbered.";
                return outcome;
            }
            // Counts returns raised, while posted counts those that left hold, so the difference
            // is what was not posted.
            ++outcome.documents;
            Values values = SupplierValues(doc.app(), line.supplier, false);
            SetValue(values, "S_SUPPLIER", line.supplier);
            SetValue(values, "S_REMARK", line.remark);
            SetValue(values, "S_MEMO", line.memo);
            SetValue(values, "S_CUSTOMER", line.invoice);
            // Supplier values and row texts go to the writer as one list in one write, which
            // expects the held status of a return just raised.
            documents::ColumnValues sets;
            for (const auto &[column, value] : values)
                sets.push_back({column, value});
            // through the document's writer, as every write of a document
            documents::WriteDocument(doc, id, QStringLiteral("H"),
                                     [&](documents::DocumentWriter &w) { w.SetHeader(sets); });
            for (const auto &[column, value] : values)
                if (column == "S_GST_NO")
                    gstNo = value.toString();
            // The rule belongs to the store, so it is read once for each return and holds for all
            // its lines.
            warehouseCosting =
                db::scalar(doc.sys(), "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed() ==
                "T";
            const std::vector<db::Row> supp = db::rows(
                doc.app(), "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER WHERE M_CODE = ?",
                {line.supplier});
            // A supplier that is not found leaves all three empty, and the lines then take the
            // item's own tax texts.
            supplierCode = supp.empty() ? QString() : supp.front().at(0).toString();
            supplierTrans = supp.empty() ? QString() : supp.front().at(1).toString();
            supplierType = supp.empty() ? QString() : supp.front().at(2).toString();
        }
        log("    " + line.text());
        const std::optional<ItemFacts> &item = factsOf(line.plucode);
        if (!item)
            continue;   // gone since the check: the row stays in the log only
        const QString store = doc.Store;
        double cost = 0;
        // Null when the setting is off or the query gives null. An average of 0 is not null and is
        // used as the cost.
        const QVariant average =
            settings.useStoreAverage
                ? db::scalar(doc.stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                             {store, item->plulinkid})
                : QVariant();
        // Later choices override earlier ones. With local cost 8, average 9.5 and unit cost 10, a
        // store with warehouse costing takes 8, another takes 9.5, or 10 without an average. A
        // typed 12 replaces any of these, and with lastPurchaseCost on, a last purchase cost of 11
        // replaces even the 12.
        if (warehouseCosting)
            cost = roundCost(item->localCost);
        else if (!average.isNull())
            cost = roundCost(average.toDouble());
        else
            cost = roundCost(item->unitCost);
        // The text is tested, not the number, so a typed 0 is a real cost and only a blank cell
        // keeps the looked-up one.
        if (!line.cost.trimmed().isEmpty())
            cost = typedCost;   // as written
        if (settings.lastPurchaseCost) {
            const double lp = db::scalar(doc.stk(), "SELECT S_LPCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                         {store, item->plulinkid})
                                  .toDouble();
            // No record reads as 0 as well, and either way the cost chosen so far stands.
            if (lp != 0)
                cost = roundCost(lp);
        }
        documents::LineInput input;
        input.plucode = line.plucode;
        input.linkcode = item->linkcode;
        input.plulinkid = item->plulinkid;
        input.barcode = item->barcode;
        input.qty = qty;
        input.cost = cost;
        input.price = item->price;
        // Serves only as the amount for the tax values; S_TOTAL below is built on the price.
        // Quantity 3, cost 2.5 and price 4 give 7.5 here and 12 there.
        const double total = roundCost(qty * cost);
        Values v;
        if (settings.showGstAll && !gstNo.trimmed().isEmpty()) {
            // The supplier's code decides for all three texts, so code, transaction and type come
            // from one source and are not mixed.
            const bool fromSupplier = !supplierCode.isEmpty();
            v = TaxCodeValues(doc.app(), fromSupplier ? supplierCode : item->gstCode, total);
            SetValue(v, "S_GST_TRANS_I", fromSupplier ? supplierTrans : item->gstTrans);
            SetValue(v, "S_GST_TYPE_I", fromSupplier ? supplierType : item->gstType);
        }
        SetValue(v, "S_LABELQTY", qty);
        SetValue(v, "S_SEQNO_CALL", 0);
        SetValue(v, "S_DEFAULT_PRICE", item->price);
        SetValue(v, "S_TOTAL", RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, qty * item->price));
        // the figures as the sheet wrote them: the document reads them again,
        // naming the sheet's row, whatever this reader let through
        SetValue(v, "S_QTY", line.qty);
        // The typed text is passed on only while it is still the cost in use; beside a last
        // purchase cost that replaced it, it would contradict input.cost. The comparison is exact
        // because cost was copied from typedCost.
        if (!line.cost.trimmed().isEmpty() && cost == typedCost)
            SetValue(v, "S_COST", line.cost);
        input.values = std::move(v);
        // A refused row is in the log already but not yet in pending, so finish writes only the
        // rows before it.
        if (const QString refusal = documents::LineFigureRefusal(input, line.sheetRow); !refusal.isEmpty()) {
            // the open return keeps the lines before this row, on hold
            outcome.error = QStringLiteral("Row #%1: ").arg(line.sheetRow) + refusal;
            finish(false);
            outcome.stopped = true;
            return outcome;
        }
        pending.push_back(std::move(input));
    }
    // The last return has no following row to finish it. With no lines at all this does nothing.
    finish(true);
    return outcome;
}

QString BatchLogTime(const QDateTime &when)
{
    // The C locale keeps AM and PM the same under any user language. With AP in the pattern hh
    // counts to 12, so 14:05:09 becomes 02:05:09 PM.
    return QLocale::c().toString(when, "yyyy-MM-dd hh:mm:ss AP");
}

QString SaveBatchLog(const QStringList &lines, const QDateTime &when)
{
    const QString folder = os::joinPath(AppPath, "Log/MassReturn_Log");
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    // The name goes down to the minute, in 24 hours as there is no AP: 14:05 ends in 1405. A
    // second save within that minute replaces the first, since WriteOnly empties the file.
    const QString path = folder + "/MassReturn_" + when.toString("yyyyMMddhhmm") + ".txt";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot create " + path).toStdString());
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open. The file is opened without text mode, which keeps the line ends below exactly as
    // written.
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << "\r\n";
    return path;
}

} // namespace movements
