/*
 * Takes the lines of one answer file into the order table or the item table. In both importers a
 * line goes through selection by status and duplicate lookup, the column map that mapped turns
 * into RowValues, the fixed values set over it, the cut to column widths, and insert. What the
 * tables already hold is read before the loop through rowsIn and extended as rows go in, so a line
 * repeated within the file is caught like a stored one. Items copy their order number from the
 * order table, so the orders have to be imported first.
 */
#include "MarketplaceImport.h"
#include "platform/numbers/Numbers.h"
#include "shell/NumberBounds.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "sales/MarketplaceClient.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace sales {

// Goes into S_ORDERNUMBER of an item whose order is not in the order table. ImportMarketplaceItems
// writes it and DeleteErrorItems searches for it, so both depend on this one text.
const QString ErrorOrderNumber = QStringLiteral("<Error>");

namespace {

using Kind = MarketplaceImportKind;
using T = ColumnTreat;

const QString Orders = QStringLiteral("POS_ONLINESALES");
const QString Items = QStringLiteral("POS_ONLINESALESDTL");
const QString CutMark = QStringLiteral(" [cut]");
const QString NotSelected = QStringLiteral(" [False] ");

// The columns both order importers read alike. The shipping phones come in
// the reverse order of the billing phones.
const QVector<ImportColumn> orderColumns = {
    {0, "S_ORDERID", T::AsIs},        {1, "S_FIRSTNAME", T::Stripped},
    {2, "S_LASTNAME", T::Stripped},   {3, "S_ORDERNUMBER", T::AsIs},
    {4, "S_PAYMENTMETHOD", T::Stripped}, {5, "S_REMARK", T::Stripped},
    {5, "S_VOUCHERCODE", T::AsIs},    {7, "S_PRICE", T::Number},
    {8, "S_GIFTOPTION", T::AsIs},     {9, "S_GIFTMESSAGE", T::Stripped},
    {11, "S_CREATE", T::Stripped},    {12, "S_UPDATE", T::Stripped},
    {14, "S_ITEMCOUNT", T::Whole},    {17, "S_VOUCHER", T::Number},
    {18, "S_SHIPPINGFEE", T::Number}, {19, "S_STATUS", T::AsIs},
    {20, "S_BILL_FIRTNAME", T::Stripped}, {21, "S_BILL_LASTNAME", T::Stripped},
    {22, "S_BILL_PHONE1", T::AsIs},   {23, "S_BILL_PHONE2", T::AsIs},
    {24, "S_BILL_ADDRESS1", T::Stripped}, {25, "S_BILL_ADDRESS2", T::Stripped},
    {26, "S_BILL_ADDRESS3", T::Stripped}, {27, "S_BILL_ADDRESS4", T::Stripped},
    {28, "S_BILL_ADDRESS5", T::Stripped}, {29, "S_BILL_EMAIL", T::Stripped},
    {30, "S_BILL_CITY", T::Stripped}, {31, "S_BILL_POSTCODE", T::AsIs},
    {32, "S_BILL_COUNTRY", T::AsIs},  {33, "S_SHIP_FIRTNAME", T::Stripped},
    {34, "S_SHIP_LASTNAME", T::Stripped}, {35, "S_SHIP_PHONE2", T::AsIs},
    {36, "S_SHIP_PHONE1", T::AsIs},   {37, "S_SHIP_ADDRESS1", T::Stripped},
    {38, "S_SHIP_ADDRESS2", T::Stripped}, {39, "S_SHIP_ADDRESS3", T::Stripped},
    {40, "S_SHIP_ADDRESS4", T::Stripped}, {41, "S_SHIP_ADDRESS5", T::Stripped},
    {42, "S_SHIP_EMAIL", T::Stripped}, {43, "S_SHIP_CITY", T::Stripped},
    {44, "S_SHIP_POSTCODE", T::AsIs}, {45, "S_SHIP_COUNTRY", T::AsIs},
};

// The pending import writes the order id as the invoice number too.
const QVector<ImportColumn> pendingOrderColumns = orderColumns + QVector<ImportColumn>{{0, "S_INVOICENUMBER", T::AsIs}};

// The two item maps below are built by adding to this list, so it has to stand before them:
// objects at namespace level in one source file are initialised in the order written.
const QVector<ImportColumn> itemColumns = {
    {0, "S_ORDERITEMID", T::AsIs},    {2, "S_ORDERID", T::AsIs},
    {3, "S_NAME", T::Stripped},       {4, "S_SKU", T::Stripped},
    {5, "S_SELLERSKU", T::Stripped},  {7, "S_ITEMPRICE", T::Number},
    {8, "S_PAIDPRICE", T::Number},    {9, "S_CURRENCY", T::AsIs},
    {11, "S_TAXAMOUNT", T::Number},   {12, "S_SHIPPINGAMOUNT", T::Number},
    {13, "S_SHIPPPINGSVRCOST", T::Number}, {14, "S_VOUCHERAMOUNT", T::Number},
    {15, "S_VOUCHERCODE", T::AsIs},   {18, "S_STATUS", T::AsIs},
    {19, "S_SHIPPINGPROVIDERTYPE", T::Stripped}, {22, "S_TRACKINGCODE", T::Stripped},
    {23, "S_TRACKINGCODEPRE", T::Stripped}, {24, "S_REASON", T::Stripped},
    {25, "S_REASONDETAIL", T::Stripped}, {26, "S_PURCHASEORDERID", T::Stripped},
    {27, "S_PURCHASEORDERNUMBER", T::Stripped}, {28, "S_PACKAGEID", T::AsIs},
    {31, "S_CREATEDAT", T::Stripped}, {32, "S_UPDATEDAT", T::Stripped},
    {33, "S_RETURNSTATUS", T::AsIs},
};

// Column 2, the order id, is read twice: as S_ORDERID by the shared list and here as the invoice
// number.
const QVector<ImportColumn> pendingItemColumns =
    itemColumns + QVector<ImportColumn>{{6, "S_SHIPPINGTYPE", T::Stripped}, {2, "S_INVOICENUMBER", T::AsIs}};
// S_SHIPPINGTYPE is left out here because the importer writes a fixed text into it for delivered
// items.
const QVector<ImportColumn> deliveredItemColumns =
    itemColumns + QVector<ImportColumn>{{10, "S_WALLETCREDITS", T::Number}, {37, "S_INVOICENUMBER", T::AsIs}};

// Field values of one row in the order they are inserted.
struct RowValues {
    // The two lists run in parallel: the value at an index belongs to the field at the same index.
    // insert relies on this when it binds the values to the marks.
    QStringList fields;
    QVariantList values;
    // A field set again keeps its place and takes the new value, so each name stands once in the
    // INSERT and the later call wins. The address rule uses this to overwrite what the column map
    // put there.
    void set(const QString &field, const QVariant &value)
    {
        const qsizetype at = fields.indexOf(field);
        if (at >= 0) {
            values[at] = value;
        } else {
            fields << field;
            values << value;
        }
    }
    // A field that was not set reads as an empty string, just like one set to empty text.
    QString text(const QString &field) const
    {
        const qsizetype at = fields.indexOf(field);
        return at >= 0 ? values.at(at).toString() : QString();
    }
};

// The figure a number column holds: the prices of an order and its items are
// never negative; every other amount may be. Either at the setup's decimals.
numbers::Allowed figureOf(const char *field)
{
    // Matched by the table's column name. A price column added to the maps needs its name here
    // too, otherwise it is read with the limits of a signed amount.
    static const QSet<QString> prices{"S_PRICE", "S_ITEMPRICE", "S_PAIDPRICE"};
    return prices.contains(QLatin1String(field)) ? bounds::Price() : bounds::SignedAmount();
}

// A bad figure is thrown, not replaced by zero. The exception passes through mapped and ends the
// importer's loop before its commit, so nothing is written with a made-up amount.
QVariant converted(const QString &text, ColumnTreat treat, const char *field)
{
    switch (treat) {
    case T::AsIs:
        return text;
    case T::Stripped:
        return StripQuotes(text, QLatin1Char('"'));
    case T::Number: {
        const std::optional<double> value = numbers::accepted(text, figureOf(field));
        if (!value)
            throw std::runtime_error(("'" + numbers::quotedPart(text) + "' is not a valid floating point value").toStdString());
        return *value;
    }
    case T::Whole: {
        bool ok = false;
        // The int limits are handed over so that the cast cannot lose digits.
        const int value = int(numbers::readWhole(text, &ok, INT_MIN, INT_MAX));
        if (!ok)
            throw std::runtime_error(("'" + numbers::quotedPart(text) + "' is not a valid integer value").toStdString());
        return value;
    }
    }
    // Reached only by a value outside the enum, since each named treatment returns or throws
    // above.
    return text;
}

// The importers call this only for lines they have selected, so an unreadable number in a skipped
// line does not stop the file.
RowValues mapped(const AnswerFile &answer, int row, const QVector<ImportColumn> &columns)
{
    RowValues values;
    for (const ImportColumn &c : columns)
        values.set(QString::fromLatin1(c.field), converted(answer.field(row, c.column), c.treat, c.field));
    return values;
}

// Text widths of a table's columns, read once an import.
class Widths {
public:
    Widths(db::Database stk, const QString &table) : m_db(stk), m_table(table) {}
    // The database is asked once for each field and the answer kept, so a file of 500 lines costs
    // one lookup for a column, not 500. keyTooLong, cut and rowsIn take a width of 0 as no limit.
    int of(const QString &field)
    {
        auto it = m_widths.find(field);
        if (it == m_widths.end())
            it = m_widths.insert(field, db::textWidth(m_db, m_table, field));
        return *it;
    }
    // The key field's value too long for it: the refusal's log text.
    QString keyTooLong(const RowValues &row, const QStringList &keys)
    {
        // The first key in the given order that is too long decides the text. With a width of 20,
        // a value of 23 characters gives " [refused: S_ID longer than 20 characters]", while one
        // of exactly 20 passes.
        for (const QString &key : keys) {
            const int width = of(key);
            if (width > 0 && row.text(key).size() > width)
                return QStringLiteral(" [refused: %1 longer than %2 characters]").arg(key).arg(width);
        }
        return QString();
    }
    // Cuts every text longer than its column; true when one was cut.
    bool cut(RowValues &row)
    {
        // Shortens key fields like all other texts, so keyTooLong has to have passed the keys
        // before this is called.
        bool any = false;
        for (qsizetype i = 0; i < row.fields.size(); ++i) {
            // Numbers and dates are passed over; a column's text width says nothing about them.
            if (row.values.at(i).typeId() != QMetaType::QString)
                continue;
            const int width = of(row.fields.at(i));
            const QString text = row.values.at(i).toString();
            if (width > 0 && text.size() > width) {
                row.values[i] = text.left(width);
                any = true;
            }
        }
        return any;
    }

private:
    db::Database m_db;
    QString m_table;
    QHash<QString, int> m_widths;
};

// The table and field names become part of the statement text, so they have to come from the
// constants and maps of the program. Only the values are bound, one mark for each field.
void insert(db::Database stk, const QString &table, const RowValues &row)
{
    QStringList marks;
    for (qsizetype i = 0; i < row.fields.size(); ++i)
        marks << QStringLiteral("?");
    db::exec(stk, "INSERT INTO " + table + " (" + row.fields.join(',') + ") VALUES (" + marks.join(',') + ")",
             row.values);
}

// The long first address line goes on in line 2 (delivered orders).
void applyAddressRule(RowValues &row, const AnswerFile &answer, int r, int firstColumn, const QString &line1,
                      const QString &line2, int width)
{
    const QString first = StripQuotes(answer.field(r, firstColumn), '"');
    const QString second = StripQuotes(answer.field(r, firstColumn + 1), '"');
    if (first.size() > width) {
        row.set(line1, first.left(width));
        row.set(line2, first.mid(width) + QLatin1Char(' ') + second);
    }
}

// Rows of `sql` + " IN (?, ...)" for the values, read in chunks: the
// lookups of a whole file take a few statements instead of one a line.
// A value longer than the column (width) matches nothing and is left out:
// bound, it would fail as a truncation.
std::vector<db::Row> rowsIn(db::Database stk, const QString &sql, const QVariantList &leading, QStringList values,
                            int width)
{
    constexpr int Chunk = 100;
    // In an item file the same order id comes back on each of its lines, so repeats are dropped
    // before the chunks are counted. The rows do not come back in the order of the values; callers
    // have to match them by content.
    values.removeDuplicates();
    values.removeIf([width](const QString &v) { return width > 0 && v.size() > width; });
    std::vector<db::Row> out;
    // 250 values give three statements with 100, 100 and 50 marks. An empty list gives none, which
    // also avoids an empty IN ().
    for (qsizetype at = 0; at < values.size(); at += Chunk) {
        const qsizetype n = std::min<qsizetype>(Chunk, values.size() - at);
        // The leading values are bound first because their marks stand in `sql`, ahead of the IN
        // list.
        QVariantList bound = leading;
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i) {
            bound << values.at(at + i);
            marks << QStringLiteral("?");
        }
        std::vector<db::Row> part = db::rows(stk, sql + " IN (" + marks.join(',') + ")", bound);
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

// The importers' log argument is empty by default, and calling an empty std::function throws,
// hence the test.
void logLine(const ImportLog &log, const QString &text)
{
    if (log)
        log(text);
}

// A database error carries its own text. The others are read as UTF-8, which is how converted
// wrote them through toStdString.
QString errorText(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&e))
        return dbError->text();
    return QString::fromUtf8(e.what());
}

} // namespace

const QVector<ImportColumn> &OrderColumns(MarketplaceImportKind kind)
{
    return kind == Kind::Pending ? pendingOrderColumns : orderColumns;
}

const QVector<ImportColumn> &OrderItemColumns(MarketplaceImportKind kind)
{
    return kind == Kind::Pending ? pendingItemColumns : deliveredItemColumns;
}

// Each line that is dealt with ends in exactly one of the three counters: skipped by status or
// presence, refused for a key or a taken number, or imported. The tests run in that order, so an
// order already stored is skipped and never reported as refused for holding its own number.
MarketplaceImportResult ImportMarketplaceOrders(db::Database stk, const QString &store, MarketplaceImportKind kind,
                                                const QString &path, const QDate &today, const ImportLog &log)
{
    MarketplaceImportResult result;
    const AnswerFile answer = ReadAnswerFile(path);
    result.found = answer.found;
    // A missing file is no error: found stays false and error empty, so the caller can tell it
    // from a failed import.
    if (!answer.found)
        return result;
    logLine(log, path);
    if (!answer.error.isEmpty()) {
        result.error = answer.error;
        return result;
    }
    const QString wanted = kind == Kind::Pending ? QStringLiteral("PENDING") : QStringLiteral("DELIVERED");
    const QString prefix = kind == Kind::Pending ? QStringLiteral(" > GET_getOrders > ")
                                                 : QStringLiteral(" > GET_getOrders > DELIVERED > ");
    Widths widths(stk, Orders);
    try {
        db::Transaction transaction(stk);
        // the store's orders of the file already there, and the holders of
        // the file's order numbers (over every store)
        // (looked up by the key, which is the store and the order id)
        QStringList ids, numbers;
        for (int r = 0; r < answer.rows.size(); ++r) {
            ids << store + QLatin1Char('-') + answer.field(r, 0);
            numbers << answer.field(r, 3);
        }
        QSet<QString> present;
        for (const db::Row &row : rowsIn(stk, "SELECT S_ORDERID FROM POS_ONLINESALES WHERE S_STORE=? AND S_ID",
                                         {store}, ids, widths.of("S_ID")))
            present.insert(row.at(0).toString());
        // No store condition here, unlike the query above, because an order number may be held by
        // an order of another store.
        QHash<QString, QString> holders;
        for (const db::Row &row : rowsIn(stk, "SELECT S_ORDERNUMBER, S_ID FROM POS_ONLINESALES WHERE S_ORDERNUMBER",
                                         {}, numbers, widths.of("S_ORDERNUMBER")))
            holders.insert(row.at(0).toString(), row.at(1).toString());
        for (int r = 0; r < answer.rows.size(); ++r) {
            const QString orderId = answer.field(r, 0);
            const QString id = store + QLatin1Char('-') + orderId;
            // The status is compared in upper case, so "pending" in the file matches. An order
            // already stored is not updated, even when the file has newer values for it.
            const bool selected = answer.field(r, 19).toUpper() == wanted && !present.contains(orderId);
            if (!selected) {
                logLine(log, " > GET_getOrders > " + id + NotSelected);
                ++result.skipped;
                continue;
            }
            RowValues row = mapped(answer, r, OrderColumns(kind));
            row.set("S_ID", id);
            row.set("S_STORE", store);
            row.set("S_REFNO_CALL", QString());
            row.set("S_DOWNLOAD", today);
            row.set("S_PRINT", QStringLiteral("F"));
            row.set("S_TICK", QStringLiteral("F"));
            // Has to run before cut: the joined second line can be longer than its own column and
            // is then shortened there.
            if (kind == Kind::Delivered) {
                applyAddressRule(row, answer, r, 24, "S_BILL_ADDRESS1", "S_BILL_ADDRESS2", widths.of("S_BILL_ADDRESS1"));
                applyAddressRule(row, answer, r, 37, "S_SHIP_ADDRESS1", "S_SHIP_ADDRESS2", widths.of("S_SHIP_ADDRESS1"));
            }
            // Comes before cut, which would shorten an overlong key until it fits and so hide the
            // case.
            QString refusal = widths.keyTooLong(row, {"S_ID", "S_ORDERNUMBER"});
            if (refusal.isEmpty()) {
                const auto holder = holders.constFind(row.text("S_ORDERNUMBER"));
                if (holder != holders.constEnd())
                    refusal = " [refused: order number " + row.text("S_ORDERNUMBER") + " is held by " + *holder + "]";
            }
            if (!refusal.isEmpty()) {
                logLine(log, prefix + id + refusal);
                ++result.refused;
                continue;
            }
            const bool cut = widths.cut(row);
            insert(stk, Orders, row);
            // Keeps both lookups in step with the rows written. A second line with this order id
            // is then skipped, and another order with this number refused, instead of a database
            // error at the insert undoing the whole file.
            present.insert(orderId);
            holders.insert(row.text("S_ORDERNUMBER"), id);
            logLine(log, prefix + id + (cut ? CutMark : QString()));
            ++result.imported;
        }
        transaction.commit();
    } catch (const std::exception &e) {
        // The exception has left the block before commit, so no row stays and the count goes back
        // to 0. The skipped and refused counts remain as they were reached.
        result.error = errorText(e);
        result.imported = 0;
    }
    return result;
}

// Goes over the lines twice: first to find the orders to refuse, then to write. One pass would not
// do, since an order's third line may be the bad one when its first two are already inserted.
MarketplaceImportResult ImportMarketplaceItems(db::Database stk, const QString &store, MarketplaceImportKind kind,
                                               const QString &path, const ImportLog &log)
{
    MarketplaceImportResult result;
    const AnswerFile answer = ReadAnswerFile(path);
    result.found = answer.found;
    if (!answer.found)
        return result;
    logLine(log, path);
    if (!answer.error.isEmpty()) {
        result.error = answer.error;
        return result;
    }
    const QString prefix = kind == Kind::Pending ? QStringLiteral(" > GET_getOrderItems > ")
                                                 : QStringLiteral(" > GET_getOrderItems > DELIVERED > ");
    Widths widths(stk, Items);

    // An order one of whose lines has a key too long for its column is
    // refused whole.
    QHash<QString, QString> refusedOrders;
    for (int r = 0; r < answer.rows.size(); ++r) {
        RowValues keys;
        keys.set("S_ID", store + QLatin1Char('-') + answer.field(r, 2));
        keys.set("S_ORDERITEMID", answer.field(r, 0));
        const QString refusal = widths.keyTooLong(keys, {"S_ID", "S_ORDERITEMID"});
        // Only the first refusal of an order is kept; the second pass logs that text for each of
        // its lines.
        if (!refusal.isEmpty() && !refusedOrders.contains(keys.text("S_ID")))
            refusedOrders.insert(keys.text("S_ID"), refusal);
    }

    // What each order of the file has already: its number and item ids.
    struct Known {
        QString number;
        QSet<QString> itemIds;
    };
    QHash<QString, Known> known;
    try {
        db::Transaction transaction(stk);
        QStringList ids;
        for (int r = 0; r < answer.rows.size(); ++r)
            ids << store + QLatin1Char('-') + answer.field(r, 2);
        // Every order of the file starts with the error mark. The query below overwrites it where
        // the order exists, so the ids left over carry the mark into their items.
        for (const QString &id : ids)
            known[id].number = ErrorOrderNumber;
        for (const db::Row &row : rowsIn(stk, "SELECT S_ID, S_ORDERNUMBER FROM POS_ONLINESALES WHERE S_ID", {}, ids,
                                         widths.of("S_ID")))
            known[row.at(0).toString()].number = row.at(1).toString();
        for (const db::Row &row : rowsIn(stk, "SELECT S_ID, S_ORDERITEMID FROM POS_ONLINESALESDTL WHERE S_ID", {}, ids,
                                         widths.of("S_ID")))
            known[row.at(0).toString()].itemIds.insert(row.at(1).toString());
        // All ids of the file have their entry by now, so this lookup adds none, and the pointer
        // taken from it below stays valid while the line is handled.
        auto knownOf = [&](const QString &id) -> Known & { return known[id]; };
        for (int r = 0; r < answer.rows.size(); ++r) {
            const QString itemId = answer.field(r, 0);
            const QString id = store + QLatin1Char('-') + answer.field(r, 2);
            // Read as it stands in the file, without StripQuotes. That is why the delivered type
            // is compared with its double quotes and the pending one without.
            const QString type = answer.field(r, 6).toUpper();
            const QString status = answer.field(r, 18).toUpper();
            // Tested before the selection, so lines of a refused order count as refused even when
            // their status or type would have skipped them.
            if (refusedOrders.contains(id)) {
                logLine(log, prefix + id + refusedOrders.value(id));
                ++result.refused;
                continue;
            }
            const bool wanted = kind == Kind::Pending ? status == "PENDING" && type == "DROPSHIPPING"
                                                      : type == "\"OWN WAREHOUSE\"" && status == "DELIVERED";
            Known *order = wanted ? &knownOf(id) : nullptr;
            if (!order || order->itemIds.contains(itemId)) {
                logLine(log, prefix + id + NotSelected);
                ++result.skipped;
                continue;
            }
            RowValues row = mapped(answer, r, OrderItemColumns(kind));
            row.set("S_ID", id);
            row.set("S_STORE", store);
            row.set("S_REFNO_CALL", QString());
            row.set("S_ORDERNUMBER", order->number);
            row.set("S_TICK", QStringLiteral("F"));
            // A pending item is dated by its creation, a delivered one by its last update. From a
            // text of the form "yyyy-MM-dd HH:mm:ss" the first ten characters are the date, the
            // form the manager's date search compares with.
            const QString dateSource = kind == Kind::Pending ? row.text("S_CREATEDAT") : row.text("S_UPDATEDAT");
            row.set("S_ORDERDATE", dateSource.left(10));
            if (kind == Kind::Delivered)
                row.set("S_SHIPPINGTYPE", QStringLiteral("Lazada-Delivered"));
            const bool cut = widths.cut(row);
            insert(stk, Items, row);
            // The same item id further down in this order is then skipped as already there.
            order->itemIds.insert(itemId);
            logLine(log, prefix + id + (cut ? CutMark : QString()));
            ++result.imported;
        }
        transaction.commit();
    } catch (const std::exception &e) {
        result.error = errorText(e);
        result.imported = 0;
    }
    return result;
}

// The item importer skips ids it finds stored, so a marked row would keep its item from ever
// getting the real order number. Once it is gone, the item is inserted afresh with the number its
// order has by then.
void DeleteErrorItems(db::Database stk, const QString &store)
{
    db::exec(stk, "DELETE FROM POS_ONLINESALESDTL WHERE S_ORDERNUMBER=? AND S_STORE=?", {ErrorOrderNumber, store});
}

} // namespace sales
