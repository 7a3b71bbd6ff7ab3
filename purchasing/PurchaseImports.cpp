/*
 * Turns the rows of a spreadsheet or text file into purchase order lines, through three imports:
 * ExcelIn, ExcelInFourColumns and PurchaseInfo. The click functions check the order, let a dialog
 * gather the rows, then run an import under a progress window. An import matches row codes to the
 * stock master, passes over codes it lacks, and prices and taxes the rest. ExcelIn and
 * PurchaseInfo write inside one guarded transaction, where they read the header again;
 * ExcelInFourColumns builds its lines first and hands them over together. A bad cell throws a
 * RowStop, which ends the import with a message naming the row.
 */
#include "platform/numbers/Dates.h"
#include "PurchaseImports.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "PurchaseRules.h"
#include "dlg_ExcelGPO.h"
#include "dm_Purchase.h"

#include "documents/DocumentWriter.h"
#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressBar>

#include <QSet>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace purchasing {

const QString ReferenceNotFoundText = QStringLiteral("Not Found !\r\nReference No. not exist.");
const QString HoldOnlyText = QStringLiteral("Edit Denied !\r\nOnly Hold document can edit.");
const QString SupplierErrorText = QStringLiteral("Supplier Error.");

// The last sentence is a promise to the user, so this text belongs only where nothing has been
// written yet or where the transaction has been rolled back.
QString ImportStoppedText(int row, const QString &reason)
{
    return "Import stopped at row " + QString::number(row) + ":\r\n" + reason +
           "\r\nNothing was imported; the order is as it was.";
}

namespace {

using documents::ImportRow;
using Values = std::vector<std::pair<QString, QVariant>>;

// A row that stops the import; the transaction rolls back.
struct RowStop {
    // Counted from 1, as the user is told it.
    int row;
    QString reason;
};

// What an import copies from the stock master to a line. The plucode is held trimmed because it is
// compared with trimmed row and line codes; the other texts stay as stored.
struct Item {
    QString plucode, linkcode, plulinkid, barcode, stockNo;
    double orderCost = 0, localCost = 0, unitCost = 0;
    QString gstCode, gstTrans, gstType;
};

// The items the rows name, read in one pass.
std::unordered_map<QString, Item> itemsOf(db::Database app, const std::vector<ImportRow> &rows, int codeField)
{
    // The wanted codes are gathered first, so the stock master is read once and not once per row.
    // Codes are trimmed on both sides, which lets a padded cell or a padded column still match.
    QSet<QString> codes;
    for (const ImportRow &row : rows)
        codes.insert(row.field(codeField).trimmed());
    std::unordered_map<QString, Item> items;
    for (const db::Row &r :
         db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_STOCKNO, M_ORDERCOST, M_LOCALCOST,"
                       " M_UNITCOST, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK")) {
        const QString code = r.at(0).toString().trimmed();
        // Where two stock records share a code after trimming, the first one read is kept.
        if (!codes.contains(code) || items.count(code))
            continue;
        items.emplace(code, Item{code, r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toString(),
                                 r.at(5).toDouble(), r.at(6).toDouble(), r.at(7).toDouble(), r.at(8).toString(),
                                 r.at(9).toString(), r.at(10).toString()});
    }
    return items;
}

// A figure of a row as the program reads numbers; whole: an integer only.
// A cell that is none says where it is and what it should hold.
// A figure of the file, bounded as its column is (a line's quantity, a
// cost); the refusal names the row and the column.
double number(const QString &text, int row, int column, const numbers::Allowed &allowed)
{
    // A text that does not parse has no value to check, so it becomes NotANumber here and the
    // value is not touched again. Failure leaves by RowStop: call this only where a RowStop is
    // caught, as inside inTransaction's body or the try block of ExcelInFourColumns.
    const std::optional<double> value = numbers::parse(text);
    const numbers::Fault fault = value ? numbers::check(*value, allowed) : numbers::Fault::NotANumber;
    if (fault == numbers::Fault::None)
        return numbers::kept(*value, allowed);
    QString why = QStringLiteral("is not a number");
    // A column that takes no decimals gets its own wording: 2.5 in a whole quantity "is not a
    // whole number", while a column of four decimals names its limit.
    if (fault == numbers::Fault::TooManyDecimals)
        why = allowed.decimals == 0 ? QStringLiteral("is not a whole number")
                                    : QStringLiteral("has more than %1 decimals").arg(allowed.decimals);
    else if (fault == numbers::Fault::OutOfRange)
        why = QStringLiteral("is beyond %1 to %2")
                  .arg(QString::number(allowed.minimum, 'f', 0), QString::number(allowed.maximum, 'f', 0));
    throw RowStop{row, QString("Row %1, column %2: '%3' %4.").arg(row).arg(column).arg(numbers::quotedPart(text), why)};
}

// the carton figures of an order line (per box, cubic metres, cartons)
constexpr numbers::Allowed CartonFigure{4, 0, numbers::LargestQuantity};

// The usual quantity bounds with decimals ruled out. ExcelIn uses it; the two other imports take
// bounds::Quantity() as it is.
numbers::Allowed wholeQuantity()
{
    numbers::Allowed a = bounds::Quantity();
    a.decimals = 0;
    return a;
}

// Throws a RowStop for a text that is no valid date, a blank one included, so callers test for a
// blank cell first.
QDate date(const QString &text, int row, int column)
{
    // a workbook's date cell arrives as its date (yyyy-mm-dd); a text date
    // is read day first, in the years the date boxes take
    const QString t = text.trimmed();
    const QDate d = dates::parse(t);
    if (!d.isValid())
        throw RowStop{row, QString("Row %1, column %2: '%3' is not a date.").arg(row).arg(column).arg(numbers::quotedPart(t))};
    return d;
}

// The date columns hold a date with a time; a date from a cell is stored at the start of its day.
QDateTime midnight(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// A line's values as the document's writer takes them.
documents::ColumnValues columnsOf(const Values &values)
{
    documents::ColumnValues columns;
    for (const auto &[name, value] : values)
        columns.push_back({name, value});
    return columns;
}

// Replaces the value of a column already in the list, or appends it. This lets a row's cell
// override a default from commonLineValues without naming the column twice. Code that appends to
// the list directly must be sure the column is not there yet.
void set(Values &values, const QString &name, const QVariant &value)
{
    for (auto &v : values)
        if (v.first == name) {
            v.second = value;
            return;
        }
    values.emplace_back(name, value);
}

// The header as the imports read it.
struct Header {
    QString id, refNo, status, storeFrom, supplier, invoiceNo, gstNo, currency;
    QDateTime date, shipDate, validDate;
    double local = 0, foreign = 0;
};

// headerOf reads these columns by position, so a change of their order or number must be made in
// both places.
const QString HeaderColumns = QStringLiteral(
    "S_REFNO, S_STATUS, S_STORE_FROM, S_SUPPLIER, S_INVOICENO, S_GST_NO, S_CURRENCY, S_DATE, S_SHIPDATE, S_VALIDDATE,"
    " S_LOCAL, S_FOREIGN");

Header headerOf(const QString &id, const db::Row &r)
{
    Header h;
    // No record gives a blank header with zero rates. Its empty refNo is what ImportAllowed then
    // reports as a missing reference.
    if (r.empty())
        return h;
    h.id = id;
    h.refNo = r.at(0).toString().trimmed();
    h.status = r.at(1).toString().trimmed();
    h.storeFrom = r.at(2).toString().trimmed();
    h.supplier = r.at(3).toString().trimmed();
    h.invoiceNo = r.at(4).toString();
    h.gstNo = r.at(5).toString().trimmed();
    h.currency = r.at(6).toString().trimmed();
    h.date = r.at(7).toDateTime();
    h.shipDate = r.at(8).toDateTime();
    h.validDate = r.at(9).toDateTime();
    h.local = r.at(10).toDouble();
    h.foreign = r.at(11).toDouble();
    return h;
}

// The header as the commands' checks read it, before the import's own transaction.
Header readHeader(db::Database stk, const QString &id)
{
    // Nothing is held by this read, so the order can change afterwards. The two imports that write
    // for themselves read it again through lockedHeader.
    const std::vector<db::Row> rows =
        db::rows(stk, "SELECT " + HeaderColumns + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    return headerOf(id, rows.empty() ? db::Row() : rows.front());
}

// The header as the import writes it: read held inside its transaction.
Header lockedHeader(const documents::DocumentWriter &w)
{
    return headerOf(w.id(), w.Header(HeaderColumns));
}

// The input tax of a line for the header's supplier: its code fields (the
// supplier's when it has an input code, else the item's, unless itemFallback
// is false) and, when the code is an active input tax, its amounts.
void applyInputTax(TdmPurchase &dm, Values &values, const Header &h, const Item &item, double costTotal,
                   bool itemFallback)
{
    const Rounding &r = dm.Settings().rounding;
    // Without the GST setting, or without a GST number on the header, no tax is worked out. The
    // itemFallback switch is looked at only here: true stores the untaxed total as S_GST_COST,
    // false leaves that column out.
    if (!dm.Settings().showGstAll || h.gstNo.isEmpty()) {
        if (itemFallback)
            set(values, "S_GST_COST", costTotal);
        return;
    }
    const std::vector<db::Row> supplier = db::rows(
        dm.app(), "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER WHERE M_CODE = ?",
        {h.supplier});
    // Code, transaction and type are taken as a set from one source, the supplier or the item, so
    // the three are not mixed.
    const bool fromSupplier = !supplier.empty() && !supplier.front().at(0).toString().trimmed().isEmpty();
    const QString code = fromSupplier ? supplier.front().at(0).toString() : item.gstCode;
    set(values, "S_GST_CODE_I", code);
    set(values, "S_GST_TRANS_I", fromSupplier ? supplier.front().at(1).toString() : item.gstTrans);
    set(values, "S_GST_TYPE_I", fromSupplier ? supplier.front().at(2).toString() : item.gstType);
    // A code that is not an active input tax yields no rate. The line then keeps the code fields
    // but gets no tax amounts, and its S_GST_COST is the plain cost total.
    const QVariant rate = db::scalar(dm.app(),
                                     "SELECT M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = 1"
                                     " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
                                     {code});
    double tax = 0;
    if (!rate.isNull()) {
        // A cost total of 200 at a rate of 6 gives a tax of 12 and an S_GST_COST of 212, both put
        // through the cost rounding.
        tax = r.cost(costTotal * rate.toDouble() / 100);
        set(values, "S_GST_AMT_I", costTotal);
        set(values, "S_GST_PCN_I", rate.toDouble());
        set(values, "S_GST_TAX_I", tax);
    }
    set(values, "S_GST_COST", r.cost(costTotal + tax));
}

// Price of the item at the price level in the settings. A null answer converts to 0, and the line
// is then stored with a zero price and total.
double sellingPrice(TdmPurchase &dm, const QString &plulinkid)
{
    return db::scalar(dm.app(), "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ?",
                      {plulinkid, dm.Settings().priceLevel})
        .toDouble();
}

// Any flag other than T, a blank one included, means the order cost is used. The store is looked
// up through the sys connection, unlike the stock and supplier tables, which go through app.
bool storeUsesLocalCost(TdmPurchase &dm, const QString &store)
{
    return db::scalar(dm.sys(), "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed() ==
           "T";
}

// Scales the row's index so that the last row reaches 100: with five rows, index 2 gives 50 and
// index 4 gives 100. A single row would divide by zero, hence the separate case.
void progress(const ImportOptions &options, size_t index, size_t count)
{
    if (!options.onProgress)
        return;
    // a single row is all done at once
    options.onProgress(count <= 1 ? 100 : int(std::lround(double(index) / double(count - 1) * 100)));
}

// Every text an import writes fits its column before anything is written:
// the first that does not stops the import with its row and column named.
// fields: the row's field and the line column it goes to; field n is the
// sheet's column n + columnShift.
void checkTextWidths(db::Database stk, const std::vector<ImportRow> &rows,
                     const std::vector<std::pair<int, QString>> &fields, int columnShift,
                     const std::function<bool(size_t)> &written)
{
    // The widths are looked up once before the rows are walked, not again for each cell.
    std::vector<std::pair<int, int>> widths;
    for (const auto &[field, column] : fields)
        widths.emplace_back(field, db::textWidth(stk, "STK_SLEDGER", column));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!written(i))
            continue;   // a heading or a row of no item writes nothing
        for (const auto &[field, width] : widths) {
            const QString tooLong =
                files::textTooLong(int(i + 1), field + columnShift, rows[i].field(field).trimmed(), width);
            if (!tooLong.isEmpty())
                throw RowStop{int(i + 1), tooLong};
        }
    }
}

// Runs an import's body in the order's guarded write, one transaction; a
// stopped row rolls it back. A document posted meanwhile takes no lines.
ImportResult inTransaction(TdmPurchase &dm, const QString &id,
                           const std::function<void(documents::DocumentWriter &)> &body)
{
    // A RowStop or database error leaves the body through WriteDocument before it is caught here,
    // so the message appears once the write has been abandoned. A false answer from WriteDocument
    // becomes Refused without a message from this function. Other exceptions pass through to the
    // caller.
    try {
        if (!documents::WriteDocument(dm, id, QStringLiteral("H"), body))
            return ImportResult::Refused;
    } catch (const RowStop &stop) {
        ui::showError(ImportStoppedText(stop.row, stop.reason));
        return ImportResult::Stopped;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return ImportResult::Stopped;
    }
    return ImportResult::Done;
}

// The order's lines read held: the highest line number, and each item's
// line (number and quantity).
struct OrderLines {
    int highest = 0;
    std::unordered_map<QString, std::pair<int, double>> byItem;   // plucode -> (seqno, qty)
};
// Reading the lines through the writer keeps the numbering and the quantities in step with the
// transaction that will change them. If an item stands on several lines, emplace keeps the first
// one read.
OrderLines lockedLines(const documents::DocumentWriter &w)
{
    OrderLines lines;
    for (const db::Row &l : w.Lines("S_SEQNO, S_PLUCODE, S_QTY")) {
        lines.highest = std::max(lines.highest, l.at(0).toInt());
        lines.byItem.emplace(l.at(1).toString().trimmed(), std::make_pair(l.at(0).toInt(), l.at(2).toDouble()));
    }
    return lines;
}

// Starting values of a new line, taken from the header. S_ETD begins as the header's ship date and
// S_ETA as its valid date; a row's own cells may replace them through set.
Values commonLineValues(const Header &h, int seqNo)
{
    return {{"S_ID", h.id},
            {"S_SEQNO", seqNo},
            {"S_SEQNO_CALL", 0},
            {"S_STORE", h.storeFrom},
            {"S_INVOICENO", h.invoiceNo},
            {"S_SUPPLIER", h.supplier},
            {"S_DOCUMENT", "P"},
            {"S_DATE", h.date},
            {"S_ETD", h.shipDate},
            {"S_ETA", h.validDate},
            {"S_STATUS", "H"},
            {"S_REFNO", h.refNo}};
}

// A figure column taken only when its cell is not blank.
void optionalNumber(Values &values, const QString &column, const QString &cell, int row, int sheetColumn,
                    const numbers::Allowed &allowed)
{
    // A blank cell adds nothing, so the column is left out of the write instead of being stored as
    // 0.
    if (!cell.trimmed().isEmpty())
        set(values, column, number(cell, row, sheetColumn, allowed));
}

// A blank cell leaves whatever the list already holds, for S_ETD and S_ETA the header's dates.
void optionalDate(Values &values, const QString &column, const QString &cell, int row, int sheetColumn)
{
    if (!cell.trimmed().isEmpty())
        set(values, column, midnight(date(cell, row, sheetColumn)));
}

} // namespace

// Tells the user why an order takes no import: read-only setting, no such document, or a status
// other than H. It is an early check, made before the user picks a file. The order may be posted
// while the dialog is open, so inTransaction asks for status H again when writing.
bool ImportAllowed(TdmPurchase &dm, const QString &id, bool checkReadOnly)
{
    if (checkReadOnly && dm.Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    const Header h = readHeader(dm.stk(), id);
    if (h.refNo.isEmpty()) {
        ui::showError(ReferenceNotFoundText);
        return false;
    }
    if (h.status != "H") {
        ui::showError(HoldOnlyText);
        return false;
    }
    return true;
}

// Full layout, where a row of an item already on the order adds to that line instead of making a
// second one. The supplier is settled first, the rows are then written one by one, and at the end
// the last row's values go to the header and from there to the lines. Checks made before the
// transaction leave the order untouched.
ImportResult ExcelIn(TdmPurchase &dm, const QString &id, const std::vector<ImportRow> &rows,
                     const ImportOptions &options)
{
    if (rows.empty())
        return ImportResult::Empty;
    const Rounding &r = dm.Settings().rounding;
    const PurchaseSettings &s = dm.Settings();
    // The body below captures this by reference and replaces it with the held header, so later
    // uses see the values read inside the transaction.
    Header h = readHeader(dm.stk(), id);
    // the supplier of the second row; a single row has none
    const QString rowSupplier = rows.size() > 1 ? rows[1].field(10).trimmed() : QString();
    // An order that already has a supplier keeps it at this point, and the second row's supplier
    // is then neither measured nor looked up.
    if (h.supplier.isEmpty() && rowSupplier.isEmpty()) {
        ui::showError(SupplierEmptyText);
        return ImportResult::Refused;
    }
    // the second row's supplier becomes the order's: it must fit before it is
    // even looked up
    const QString longSupplier =
        h.supplier.isEmpty()
            ? files::textTooLong(2, 10, rowSupplier, db::textWidth(dm.stk(), "STK_MLEDGER", "S_SUPPLIER"))
            : QString();
    if (!longSupplier.isEmpty()) {
        ui::showError(ImportStoppedText(2, longSupplier));
        return ImportResult::Stopped;
    }
    if (h.supplier.isEmpty() &&
        !db::exists(dm.app(), "SELECT 1 FROM MAS_SUPPLIER WHERE M_CODE = ? AND COALESCE(M_INACTIVE, 'F') = 'F'",
                    {rowSupplier})) {
        ui::showError(SupplierErrorText);
        return ImportResult::Refused;
    }
    const std::unordered_map<QString, Item> items = itemsOf(dm.app(), rows, 1);
    const bool localCost = storeUsesLocalCost(dm, h.storeFrom);
    return inTransaction(dm, id, [&](documents::DocumentWriter &w) {
        // The supplier is tested again on the held header: one entered since the first read wins
        // over the row's.
        h = lockedHeader(w);
        if (h.supplier.isEmpty()) {
            w.SetHeader({{"S_SUPPLIER", rowSupplier}});
            h.supplier = rowSupplier;
            dm.PurchaseSupplierChanged = false;
        }
        // Must come after the step above, because an order without a supplier has just been given
        // one and the terms belong to it.
        const SupplierTerms terms = ReadSupplierTerms(dm.app(), h.supplier);
        // the order's lines by item: a row of an item already there adds to it
        OrderLines held = lockedLines(w);
        // New numbers start after the highest one in use, so neither an added nor a renumbered
        // line can meet an existing number.
        int counter = held.highest;
        auto &lines = held.byItem;
        for (size_t i = 0; i < rows.size(); ++i) {
            progress(options, i, rows.size());
            const ImportRow &row = rows[i];
            const auto found = items.find(row.field(1).trimmed());
            // A code missing from the stock master, such as a column heading, is passed over
            // without a message and uses up no line number.
            if (found == items.end())
                continue;
            const Item &item = found->second;
            const int rowNo = row.number;
            ++counter;
            Values v = commonLineValues(h, counter);
            optionalNumber(v, "S_QTY_PER_BOX", row.field(3), rowNo, 3, CartonFigure);
            optionalNumber(v, "S_CBM_PER_CARTON", row.field(4), rowNo, 4, CartonFigure);
            optionalNumber(v, "S_CARTONTOTAL", row.field(5), rowNo, 5, CartonFigure);
            optionalNumber(v, "S_CBMTOTAL", row.field(6), rowNo, 6, CartonFigure);
            // The row's supplier, or the header's when the cell is blank, decides which supplier
            // link prices this line.
            const QString lineSupplier = row.field(10).trimmed().isEmpty() ? h.supplier : row.field(10).trimmed();
            set(v, "S_SUPPLIER", lineSupplier);
            // The date also goes into the cost rule below, so a date in the row can affect the
            // price and not just the stored column.
            QDateTime lineDate = h.date;
            if (!row.field(11).trimmed().isEmpty())
                lineDate = midnight(date(row.field(11), rowNo, 11));
            set(v, "S_DATE", lineDate);
            optionalDate(v, "S_ETD", row.field(12), rowNo, 12);
            optionalDate(v, "S_ETA", row.field(13), rowNo, 13);
            set(v, "S_PLUCODE", item.plucode);
            set(v, "S_LINKCODE", item.linkcode);
            set(v, "S_PLULINKID", item.plulinkid);
            set(v, "S_BARCODE", item.barcode);
            const auto existing = lines.find(item.plucode);
            const int previous = existing == lines.end() ? 0 : int(existing->second.second);
            const double qty = previous + number(row.field(2), rowNo, 2, wholeQuantity());
            set(v, "S_QTY", qty);
            set(v, "S_LABELQTY", qty);
            set(v, "S_DUEQTY", qty);

            // the order-cost rule from the item's order (or local) cost
            double base = r.cost(localCost ? item.localCost : item.orderCost);
            // This setting wins over the store's local cost flag: the item's order cost is the
            // base whichever store the order is for.
            if (s.alwaysGeneralOrderCost)
                base = item.orderCost;
            // The answer holds the cost, the discount percentage and the currency. The percentage
            // applies even when the cost itself is typed in the file.
            const OrderCost price = OrderCostRule(base, ReadSupplierLink(dm.app(), lineSupplier, item.plulinkid), terms,
                                                  lineDate, h.local, h.foreign, r);
            const double pct = price.discount;
            if (pct != 0)
                set(v, "S_RECVUNIT", r.unitCost(pct / 100));
            const QString typed = row.field(7).trimmed();
            // A blank cell or the exact text 0 means no cost was given, and the cost rule's figure
            // is used.
            const bool costTyped = !typed.isEmpty() && typed != "0";
            const double cost = costTyped ? number(typed, rowNo, 7, bounds::Cost()) : price.cost;
            const std::optional<Rates> rates =
                price.currency.isEmpty() ? std::nullopt : ReadRates(dm.app(), price.currency);
            double costTotal = 0;
            // The rate is a divisor below, so a currency without rates or with a foreign rate of 0
            // takes the other branch, which does not convert.
            if (rates && rates->foreign != 0) {
                // The S_LOCALCOST columns hold the figures in the price's currency, the S_COST
                // columns the converted ones. For 10 pieces at 8 with 5 percent off, a foreign
                // rate of 4 and a local rate of 1, the discount is 4 and the total 76; converted,
                // the unit is 2, the discount 1 and the total 19.
                const double localDisc = r.cost(qty * cost * pct / 100);
                const double localTotal = r.cost(qty * cost - localDisc);
                const double unit = r.cost(cost / rates->foreign * rates->local);
                const double disc = r.cost(localDisc / rates->foreign * rates->local);
                costTotal = r.cost(qty * unit - disc);
                // Appended without going through set, which works because none of these columns
                // has been put in the list before.
                v.insert(v.end(), {{"S_CURRENCY", price.currency},
                                   {"S_FOREIGN", rates->foreign},
                                   {"S_LOCAL", rates->local},
                                   {"S_LOCALCOST", cost},
                                   {"S_LOCALCOSTDISC", localDisc},
                                   {"S_LOCALCOSTTOTAL", localTotal},
                                   {"S_COST", unit},
                                   {"S_COSTDISC", disc},
                                   {"S_COSTTOTAL", costTotal}});
            } else {
                // Without conversion both sets of columns get the same figures: 10 pieces at 8
                // with 5 percent off store a discount of 4 and a total of 76 in each.
                const double disc = r.cost(qty * cost * pct / 100);
                costTotal = r.cost(qty * cost - disc);
                v.insert(v.end(), {{"S_COST", cost},
                                   {"S_COSTDISC", disc},
                                   {"S_COSTTOTAL", costTotal},
                                   {"S_LOCALCOST", cost},
                                   {"S_LOCALCOSTDISC", disc},
                                   {"S_LOCALCOSTTOTAL", costTotal}});
            }
            Header lineHeader = h;
            lineHeader.supplier = h.supplier;
            applyInputTax(dm, v, lineHeader, item, costTotal, true);
            set(v, "S_STOCKNO", item.stockNo);
            set(v, "S_CONTAINERDESC", QString());
            const QString w1 = row.field(8).trimmed();
            set(v, "S_AVGCOST", w1.isEmpty() || w1 == "0" ? 0.0 : number(w1, rowNo, 8, bounds::Cost()));
            if (!row.field(9).trimmed().isEmpty())
                set(v, "S_INVOICENO", row.field(9).trimmed());
            const double sell = sellingPrice(dm, item.plulinkid);
            set(v, "S_PRICE", sell);
            set(v, "S_DEFAULT_PRICE", sell);
            set(v, "S_TOTAL", r.price(sell * qty));
            if (existing != lines.end()) {
                // the merged line moves to the end of the numbering, its serials with it
                const int oldSeq = existing->second.first;
                // The line is found by its old number and takes the new one from the values. Its
                // serial rows are linked by the same number and must follow in the same
                // transaction, or they would point at a line number that is gone.
                w.SetLine(oldSeq, columnsOf(v));
                w.SetRows(documents::SerialTable, {{"S_SEQNO", counter}}, "S_SEQNO = ?", {oldSeq});
                // Keeps the map true to the table: a further row of this item must find the new
                // number and add to the new quantity.
                existing->second = {counter, qty};
            } else {
                w.InsertLine(columnsOf(v));
                lines.emplace(item.plucode, std::make_pair(counter, qty));
            }
        }
        // header values from the last row, then the lines take them as a
        // saved header hands them on
        const ImportRow &last = rows.back();
        // The last row serves the header even when its own code was passed over. Its blank cells
        // leave the header's values alone.
        const int lastNo = last.number;
        documents::ColumnValues sets;
        const auto take = [&](const QString &column, const QVariant &value) { sets.push_back({column, value}); };
        if (!last.field(9).trimmed().isEmpty())
            take("S_INVOICENO", last.field(9).trimmed());
        if (!last.field(10).trimmed().isEmpty())
            take("S_SUPPLIER", last.field(10).trimmed());
        if (!last.field(11).trimmed().isEmpty())
            take("S_DATE", midnight(date(last.field(11), lastNo, 11)));
        if (!last.field(12).trimmed().isEmpty())
            take("S_SHIPDATE", midnight(date(last.field(12), lastNo, 12)));
        if (!last.field(13).trimmed().isEmpty())
            take("S_VALIDDATE", midnight(date(last.field(13), lastNo, 13)));
        if (!sets.empty())
            w.SetHeader(sets);
        dm.PurchaseSupplierChanged = false;
        // Read back after the write, so a value the last row did not give comes from the stored
        // header. The ship date becomes the lines' S_ETD and the valid date their S_ETA. These
        // replace the supplier, dates and invoice number set row by row above, while the costs
        // worked out from them stay.
        const db::Row saved = w.Header("S_SUPPLIER, S_SHIPDATE, S_VALIDDATE, S_INVOICENO, S_DATE");
        w.SetLines({{"S_SUPPLIER", saved.at(0)},
                    {"S_ETD", saved.at(1)},
                    {"S_ETA", saved.at(2)},
                    {"S_INVOICENO", saved.at(3)},
                    {"S_DATE", saved.at(4)}});
        // Comes last, once the lines and the header are final, and inside the transaction, so the
        // totals are rolled back along with them.
        dm.UpdateTotals(w);
    });
}

// Short layout of code, quantity, cost and average cost. It writes nothing while reading the rows:
// a faulty one stops it before the data module is called, so there is no write to undo. An item
// already on the order stops the import, where ExcelIn would add to its line.
ImportResult ExcelInFourColumns(TdmPurchase &dm, const QString &id, const std::vector<ImportRow> &rows,
                                const ImportOptions &options)
{
    if (rows.empty())
        return ImportResult::Empty;
    const Rounding &r = dm.Settings().rounding;
    const Header h = readHeader(dm.stk(), id);
    const std::unordered_map<QString, Item> items = itemsOf(dm.app(), rows, 1);
    // Grows with every accepted row, so it catches an item repeated within the file as well as one
    // already on the order.
    QSet<QString> onOrder;
    for (const db::Row &l : db::rows(dm.stk(), "SELECT S_PLUCODE FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        onOrder.insert(l.at(0).toString().trimmed());
    std::vector<documents::LineInput> lines;
    // This loop runs outside inTransaction, so it has to catch its own RowStop.
    try {
        for (size_t i = 0; i < rows.size(); ++i) {
            progress(options, i, rows.size());
            const ImportRow &row = rows[i];
            const auto found = items.find(row.field(1).trimmed());
            if (found == items.end())
                continue;
            const Item &item = found->second;
            // an item typed twice is refused, as the line's code check does
            if (onOrder.contains(item.plucode))
                throw RowStop{row.number, SkuFoundText};
            onOrder.insert(item.plucode);
            documents::LineInput line;
            line.plucode = item.plucode;
            line.linkcode = item.linkcode;
            line.plulinkid = item.plulinkid;
            line.barcode = item.barcode;
            const double qty = r.qty(number(row.field(2), row.number, 2, bounds::Quantity()));
            const QString typed = row.field(3).trimmed();
            const double typedCost = typed.isEmpty() ? 0 : number(typed, row.number, 3, bounds::Cost());
            // The test is on the number, so a blank cell, 0 and 0.00 alike fall back to the item's
            // order cost.
            const double cost = typedCost != 0 ? typedCost : r.cost(item.orderCost);
            line.qty = qty;
            line.cost = cost;
            const double costTotal = r.cost(cost * qty);
            const double sell = sellingPrice(dm, item.plulinkid);
            line.price = sell;
            line.values = {{"S_QTY", qty},         {"S_COST", cost},         {"S_COSTTOTAL", costTotal},
                           {"S_LOCALCOST", cost},  {"S_LOCALCOSTTOTAL", costTotal},
                           {"S_DUEQTY", qty},      {"S_SENTQTY", 0.0},       {"S_RECVUNIT", -1.0},
                           {"S_INVOICENO", ""},    {"S_PRICE", sell},        {"S_TOTAL", r.price(sell * qty)},
                           {"S_STOCKNO", item.stockNo}};
            const QString w1 = row.field(4).trimmed();
            // Three cases: the text 0 takes the item's unit cost, a blank cell leaves the column
            // out, and any other text must be a valid cost.
            if (w1 == "0")
                line.values.emplace_back("S_AVGCOST", item.unitCost);
            else if (!w1.isEmpty())
                line.values.emplace_back("S_AVGCOST", number(w1, row.number, 4, bounds::Cost()));
            // With false, a line without tax gets no S_GST_COST column from here.
            applyInputTax(dm, line.values, h, item, costTotal, false);
            lines.push_back(std::move(line));
        }
    } catch (const RowStop &stop) {
        ui::showError(ImportStoppedText(stop.row, stop.reason));
        return ImportResult::Stopped;
    }
    // Rows were read but none named a stock item. That counts as done, and the data module is not
    // called.
    if (lines.empty())
        return ImportResult::Done;
    // one transaction through the data module, its line rules on every line
    return dm.AddLines(id, "H", lines) ? ImportResult::Done : ImportResult::Stopped;
}

// Adds a new line for every row that names a stock item, even if the item is on the order already.
// Unlike ExcelIn it does not hand the header's values back to the lines, so they keep the
// supplier, dates and invoice number of their own rows.
ImportResult PurchaseInfo(TdmPurchase &dm, const QString &id, const std::vector<ImportRow> &rows,
                          const ImportOptions &options)
{
    if (rows.empty())
        return ImportResult::Empty;
    const Rounding &r = dm.Settings().rounding;
    const std::unordered_map<QString, Item> items = itemsOf(dm.app(), rows, 1);
    return inTransaction(dm, id, [&](documents::DocumentWriter &w) {
        const Header h = lockedHeader(w);
        // Depends on the store of the held header, hence its place inside the transaction.
        const bool localCost = storeUsesLocalCost(dm, h.storeFrom);
        // GpoField(row, n) is the row's field n + 1 and the sheet's column n + 1
        // (the last row's texts also go to the order's header)
        checkTextWidths(dm.stk(), rows, {{7, "S_INVOICENO"}, {8, "S_SUPPLIER"}}, 0, [&](size_t i) {
            return i + 1 == rows.size() || items.count(GpoField(rows[i], 0).trimmed()) > 0;
        });
        // Only the highest number is needed here, as quantities are not merged.
        int counter = lockedLines(w).highest;
        for (size_t i = 0; i < rows.size(); ++i) {
            progress(options, i, rows.size());
            const ImportRow &row = rows[i];
            // Rows are numbered by position here, matching the text check above; the column
            // numbers passed below are one more than the GpoField index.
            const int rowNo = int(i + 1);
            const auto found = items.find(GpoField(row, 0).trimmed());
            if (found == items.end())
                continue;
            const Item &item = found->second;
            ++counter;
            Values v = commonLineValues(h, counter);
            if (!GpoField(row, 7).trimmed().isEmpty())
                set(v, "S_SUPPLIER", GpoField(row, 7).trimmed());
            optionalDate(v, "S_DATE", GpoField(row, 8), rowNo, 9);
            optionalDate(v, "S_ETD", GpoField(row, 9), rowNo, 10);
            optionalDate(v, "S_ETA", GpoField(row, 10), rowNo, 11);
            set(v, "S_PLUCODE", item.plucode);
            set(v, "S_LINKCODE", item.linkcode);
            set(v, "S_PLULINKID", item.plulinkid);
            set(v, "S_BARCODE", item.barcode);
            const double qty = r.qty(number(GpoField(row, 1), rowNo, 2, bounds::Quantity()));
            set(v, "S_QTY", qty);
            set(v, "S_LABELQTY", qty);
            set(v, "S_DUEQTY", qty);
            // The cost comes straight from the item, with no supplier link, discount or cell of
            // the file involved.
            const double cost = r.cost(localCost ? item.localCost : item.orderCost);
            const double costTotal = r.cost(cost * qty);
            set(v, "S_COST", cost);
            set(v, "S_COSTTOTAL", costTotal);
            applyInputTax(dm, v, h, item, costTotal, true);
            set(v, "S_STOCKNO", item.stockNo);
            set(v, "S_CONTAINERDESC", QString());
            optionalNumber(v, "S_QTY_PER_BOX", GpoField(row, 2), rowNo, 3, CartonFigure);
            optionalNumber(v, "S_CBM_PER_CARTON", GpoField(row, 3), rowNo, 4, CartonFigure);
            optionalNumber(v, "S_CARTONTOTAL", GpoField(row, 4), rowNo, 5, CartonFigure);
            optionalNumber(v, "S_CBMTOTAL", GpoField(row, 5), rowNo, 6, CartonFigure);
            if (!GpoField(row, 6).trimmed().isEmpty())
                set(v, "S_INVOICENO", GpoField(row, 6).trimmed());
            const double sell = sellingPrice(dm, item.plulinkid);
            set(v, "S_PRICE", sell);
            set(v, "S_DEFAULT_PRICE", sell);
            set(v, "S_TOTAL", r.price(sell * qty));
            // The local rate is a divisor, so a header without one gets no currency columns. A
            // cost of 10 with a local rate of 4 and a foreign rate of 1 gives a unit of 2.5.
            if (options.showCurrency && h.local != 0) {
                const double localDisc = r.copy(0 / h.local * h.foreign);
                double localUnit = r.copy(cost / h.local * h.foreign);
                // A unit that comes out as 0, from a zero cost or from rounding, is stored as
                // 0.01, and the total below is worked out from that.
                if (localUnit == 0)
                    localUnit = 0.01;
                v.insert(v.end(), {{"S_CURRENCY", h.currency},
                                   {"S_FOREIGN", h.foreign},
                                   {"S_LOCAL", h.local},
                                   {"S_LOCALCOSTDISC", localDisc},
                                   {"S_LOCALCOST", localUnit},
                                   {"S_LOCALCOSTTOTAL", r.copy(qty * localUnit - localDisc)}});
            }
            w.InsertLine(columnsOf(v));
        }
        // the header from the last row: only the values it holds, and the time
        const ImportRow &last = rows.back();
        const int lastNo = int(rows.size());
        // The update time is there from the start, so this header write is made even if the last
        // row's cells are blank. A caller may pass the time in; otherwise the clock is read.
        documents::ColumnValues sets{{"S_UPDATE", options.now.isValid() ? options.now : QDateTime::currentDateTime()}};
        const auto take = [&](const QString &column, const QVariant &value) { sets.push_back({column, value}); };
        if (!GpoField(last, 6).trimmed().isEmpty())
            take("S_INVOICENO", GpoField(last, 6).trimmed());
        if (!GpoField(last, 7).trimmed().isEmpty())
            take("S_SUPPLIER", GpoField(last, 7).trimmed());
        if (!GpoField(last, 8).trimmed().isEmpty())
            take("S_DATE", midnight(date(GpoField(last, 8), lastNo, 9)));
        if (!GpoField(last, 9).trimmed().isEmpty())
            take("S_SHIPDATE", midnight(date(GpoField(last, 9), lastNo, 10)));
        if (!GpoField(last, 10).trimmed().isEmpty())
            take("S_VALIDDATE", midnight(date(GpoField(last, 10), lastNo, 11)));
        w.SetHeader(sets);
        dm.UpdateTotals(w);
    });
}

// The unread count is written with English digit grouping, so 12345 appears as 12,345; the read
// count is plain.
QString RowsLeftUnreadMessage(int read, int unread)
{
    return QStringLiteral("Only the first %1 rows were read; %2 rows were not imported.")
        .arg(read)
        .arg(QLocale(QLocale::English).toString(unread));
}

// Returns the sheet's rows as comma-separated text without a row number, the form GpoRowsFromLines
// takes. Reading ends at the first row whose first cell is empty or at GpoRowLimit. The unread
// pointer may be null; otherwise it receives the number of filled rows beyond the limit.
QStringList ReadGpoLines(const QString &path, int *unread)
{
    files::Sheet sheet;
    if (path.endsWith(".csv", Qt::CaseInsensitive) || path.endsWith(".txt", Qt::CaseInsensitive)) {
        int r = 0;
        // A text file is laid out as a sheet, counted from 1 both ways, so the code below treats
        // both kinds of file alike.
        for (const ImportRow &row : documents::ReadCsvRows(path)) {
            ++r;   // blank lines are left out, as a spreadsheet opening the file would not
            for (int c = 0; c < row.cells.size(); ++c)
                sheet.setCell(r, c + 1, row.cells[c]);
        }
    } else {
        sheet = files::readFirstSheet(path);
    }
    int columns = 0;
    // The first row sets the width for the whole sheet: columns count up to its first empty cell,
    // 20 at most. Cells further right are not read in any row.
    while (columns < 20 && !sheet.cell(1, columns + 1).isEmpty())
        ++columns;
    QStringList lines;
    int r = 1;
    for (; r <= GpoRowLimit && !sheet.cell(r, 1).isEmpty(); ++r) {
        ImportRow row;
        row.trailingComma = columns > 0;
        for (int c = 1; c <= columns; ++c)
            row.cells << sheet.cell(r, c);
        const QString text = row.text();
        // The text begins with a row number and a comma; cutting after the first comma leaves the
        // cells.
        lines << text.mid(text.indexOf(',') + 1);   // the cells without a row number
    }
    // the rows the limit left out: those up to the first empty one, where
    // reading would have stopped anyway
    if (unread) {
        *unread = 0;
        // Here r is the first row not read. It is past the limit only if the limit ended the loop;
        // an empty first cell leaves the count at 0. Were the limit 100 and 103 rows filled, r
        // would start at 101 and the count would be 3.
        if (r > GpoRowLimit)
            for (; r <= sheet.rowCount() && !sheet.cell(r, 1).isEmpty(); ++r)
                ++*unread;
    }
    return lines;
}

// The leading 0 fills the place of the row number that ReadGpoLines cut off, so the first cell is
// field 1 again. The real number, counted from 1, is set after parsing.
std::vector<ImportRow> GpoRowsFromLines(const QStringList &lines)
{
    std::vector<ImportRow> rows;
    int n = 0;
    for (const QString &line : lines) {
        ++n;
        ImportRow row = ImportRow::parse("0," + line);
        row.number = n;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Index 0 is the first cell of the sheet, because field 0 is the row number's place.
QString GpoField(const ImportRow &row, int n)
{
    return row.field(n + 1);
}

// ---- the commands -------------------------------------------------------------

namespace {

// The "Progress" window while the rows are processed, closed afterwards; the
// window it shows over waits under a run guard meanwhile.
struct ProgressWindow {
    // The guard is declared before the window, so it is built first and released last, after the
    // window has been hidden and destroyed.
    explicit ProgressWindow(QWidget *parent) : run(parent), window(parent) {}
    ImportOptions options()
    {
        ImportOptions o;
        // The callback holds a pointer to this object, so the options must not be used after it is
        // gone. The window appears at the first progress call, and an import that ends before its
        // first row shows none.
        o.onProgress = [this](int percent) {
            if (!window.isVisible())
                window.show();
            window.Gauge1->setValue(percent);
            run.pump();
        };
        return o;
    }
    ~ProgressWindow() { window.hide(); }
    ui::RunGuard run;
    TdlgProgressBar window;
};

// The dialog's own result is not looked at: the rows are whatever documents::ImportRows() holds
// once it closes. With no rows the imports return Empty.
std::vector<ImportRow> readWithExcelDoc(TdmPurchase &dm, QWidget *parent)
{
    TdlgExcelDoc reader(dm.app(), parent);
    reader.exec();
    return documents::ImportRows();
}

} // namespace

// The order is checked before the file dialog opens, so the user does not pick a file for an order
// that cannot take it. The progress window is created after that dialog has closed.
ImportResult BtnExcel_InClick(TdmPurchase &dm, const QString &id, QWidget *parent)
{
    if (!ImportAllowed(dm, id, true))
        return ImportResult::Refused;
    const std::vector<ImportRow> rows = readWithExcelDoc(dm, parent);
    ProgressWindow progress(parent);
    return ExcelIn(dm, id, rows, progress.options());
}

// A supplier is required up front because the four-column layout has no supplier cell to take one
// from.
ImportResult BitBtn1Click(TdmPurchase &dm, const QString &id, QWidget *parent)
{
    if (!ImportAllowed(dm, id, false))
        return ImportResult::Refused;
    if (readHeader(dm.stk(), id).supplier.isEmpty()) {
        ui::showError(SupplierEmptyText);
        return ImportResult::Refused;
    }
    const std::vector<ImportRow> rows = readWithExcelDoc(dm, parent);
    ProgressWindow progress(parent);
    return ExcelInFourColumns(dm, id, rows, progress.options());
}

// Uses its own reader dialog, but the rows arrive through documents::ImportRows() as for the other
// commands. The showCurrency choice is added to the progress options and decides whether
// PurchaseInfo fills the currency columns.
ImportResult cxButton1Click(TdmPurchase &dm, const QString &id, QWidget *parent, bool showCurrency)
{
    if (!ImportAllowed(dm, id, true))
        return ImportResult::Refused;
    if (readHeader(dm.stk(), id).supplier.isEmpty())
        ui::showError(SupplierEmptyText);   // told, and the import goes on
    TdlgExcelGPO reader(parent);
    reader.exec();
    ProgressWindow progress(parent);
    ImportOptions options = progress.options();
    options.showCurrency = showCurrency;
    return PurchaseInfo(dm, id, documents::ImportRows(), options);
}

} // namespace purchasing
