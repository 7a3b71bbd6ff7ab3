/*
 * Loads a price list from comma-separated text into a temporary work table, writes such rows to
 * the stock and price tables, and separately stores shelf positions from a list of the same style.
 * Lines are cut by Field; LoadPriceLines checks them, gives each row its item's cost and appends
 * the rows to a WorkTable, whose rows have the form WritePrices takes. A row's log text is the
 * signal between the two: the writer passes over a row that has one. The price path finds items by
 * the link key that keyOf builds from the code. Both database writers check the text widths first,
 * then work inside one transaction that is committed at the very end.
 */
#include "items/PriceImport.h"
#include "platform/files/TextFile.h"
#include "shell/NumberBounds.h"

#include "platform/os/Paths.h"
#include "platform/db/LocalDb.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"
#include "shell/uni_Common.h"
#include "stock/StockLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace priceimport {

namespace {

[[noreturn]] void raise(const QString &text)
{
    // The message travels as UTF-8 inside the exception, so whoever shows what() must read it back
    // as UTF-8.
    throw std::runtime_error(text.toStdString());
}

// "?, ?, ?" for a list of n values.
QString marks(qsizetype n)
{
    QStringList m;
    m.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// Runs a SELECT whose last condition is "... IN (<keys>)" over the keys in
// batches, so a long file costs a few statements rather than one per line.
template <class Each>
void forKeys(db::Database connection, const QString &sqlBeforeIn, const QVariantList &leading, const QStringList &keys,
             Each each)
{
    // 450 keys make three statements of 200, 200 and 50. With no keys the loop does not run, so an
    // empty and invalid "IN ()" is never sent.
    constexpr qsizetype Batch = 200;
    for (qsizetype from = 0; from < keys.size(); from += Batch) {
        const QStringList part = keys.mid(from, Batch);
        // The leading values come first because their placeholders stand in the condition before
        // the IN list; binding is by position.
        QVariantList values = leading;
        for (const QString &k : part)
            values << k;
        for (const db::Row &r : db::rows(connection, sqlBeforeIn + " IN (" + marks(part.size()) + ")", values))
            each(r);
    }
}

// Runs a data statement ending in "... IN (<keys>)" over the keys in batches.
void execForKeys(db::Database connection, const QString &sqlBeforeIn, const QVariantList &leading,
                 const QStringList &keys)
{
    // Each batch is a statement of its own, so a failure in a later batch leaves the earlier ones
    // done unless the caller holds a transaction around the call.
    constexpr qsizetype Batch = 200;
    for (qsizetype from = 0; from < keys.size(); from += Batch) {
        const QStringList part = keys.mid(from, Batch);
        QVariantList values = leading;
        for (const QString &k : part)
            values << k;
        db::exec(connection, sqlBeforeIn + " IN (" + marks(part.size()) + ")", values);
    }
}

// The link key of an item whose link code is its own code: "123" gives "123-123". It is compared
// with M_PLULINKID as a whole, so callers trim the code before building it.
QString keyOf(const QString &code)
{
    return code + QLatin1Char('-') + code;
}

// Fifteen significant digits show a typed 0.1 as "0.1" without the binary tail that seventeen
// digits would bring out.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

// Prices are kept to four decimals: what the row holds after saving.
bool samePrice(double a, double b)
{
    // Comparing whole ten-thousandths avoids false differences: 1.00004 and 1.0 both give 10000
    // and are the same price, while 1.0001 gives 10001 and is not.
    return std::llround(a * 10000.0) == std::llround(b * 10000.0);
}

// WorkTable::Rows reads the values by position, so the order here and the indexes 0 to 15 there
// must change together.
const char *const WorkColumns = "ID, M_PluCode, M_Desc, M_ShortDesc, M_BarCode, M_UnitCost, M_Group, M_Department, "
                                "M_Category, M_Brand, M_Price, M_Level, M_Type, M_UOM, M_Default_Supplier, M_Log";

} // namespace

// ---- the file -----------------------------------------------------------------------

QStringList ReadLines(const QString &path)
{
    // the one text reader: streamed, bounded, UTF-16 and bytes that are no
    // UTF-8 named with their line
    try {
        return files::readTextFileLines(path);
    } catch (const files::FileError &e) {
        // Turned into the same exception type as the other failures here, so a caller needs only
        // one handler.
        raise(QString::fromUtf8(e.what()));
    }
}

// Returns the field at position n, counted from 0. Quotes count only when they open the field: "a
// ""b"""x,2 gives a "b"x for 0 and 2 for 1. A line with too few fields gives an empty string, so a
// missing field and an empty one look alike to a caller testing isEmpty().
QString Field(const QString &line, int n)
{
    int index = 0;
    qsizetype i = 0;
    const qsizetype size = line.size();
    // The position may equal the size so that an empty field after a last comma is still found: in
    // "a," field 1 starts at 2, the end of the line. After the last field the step past the comma
    // moves beyond the size and ends the loop.
    while (i <= size) {
        QString value;
        if (i < size && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < size) {
                if (line.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside a quoted field stands for one quote character and
                    // does not close the field. A comma met in this loop is plain text, and a
                    // field whose quote is never closed runs to the end of the line.
                    if (i + 1 < size && line.at(i + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line.at(i++);
            }
            // anything between the closing quote and the comma belongs to the field
            while (i < size && line.at(i) != QLatin1Char(','))
                value += line.at(i++);
        } else {
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? size : comma;
            value = line.mid(i, end - i);
            i = end;
        }
        if (index == n)
            return value;
        ++index;
        ++i;   // past the comma
    }
    return QString();
}

// ---- the work table -----------------------------------------------------------------

QString WorkTable::Folder(const QString &appPath, const QString &user)
{
    // The user's name is part of the path, so users with different folder names do not share a
    // work file. The closing slash is needed because Create and Open append the file name
    // directly.
    const QString folder = QDir(appPath).filePath("Log/Temp/Stock/" + os::safeName(user)) + "/";
    if (!QDir().mkpath(folder))
        raise("Unable Create Directory\n\r\n\r" + folder);
    return folder;
}

WorkTable::WorkTable(const QString &file) : m_db(std::make_unique<db::LocalDatabase>(file)) {}

// Defined here, where LocalDb.h is included, because destroying the owned database needs its
// complete type.
WorkTable::~WorkTable() = default;

// Starts an empty work table in the folder, which must end in a slash. The earlier file is removed
// first so that no rows of a previous load remain; if it cannot be removed, this throws instead of
// mixing old and new rows.
std::unique_ptr<WorkTable> WorkTable::Create(const QString &folder)
{
    const QString file = folder + "PDoxTbl.db";
    if (QFile::exists(file) && !QFile::remove(file))
        raise("Cannot delete " + file);
    std::unique_ptr<WorkTable> work(new WorkTable(file));
    // ID grows with each insert and so keeps the order in which rows were appended; Rows relies on
    // it for sorting.
    work->m_db->exec("CREATE TABLE PDoxTbl (ID INTEGER PRIMARY KEY AUTOINCREMENT, M_PluCode CHAR(15), "
                     "M_Desc CHAR(40), M_ShortDesc CHAR(20), M_BarCode CHAR(40), M_UnitCost FLOAT, "
                     "M_Group CHAR(10), M_Department CHAR(10), M_Category CHAR(10), M_Brand CHAR(10), "
                     "M_Price FLOAT, M_Level CHAR(10), M_Type CHAR(10), M_UOM CHAR(10), "
                     "M_Default_Supplier CHAR(10), M_Log CHAR(40))");
    work->m_db->exec("CREATE INDEX ByName ON PDoxTbl (M_PluCode)");
    return work;
}

// Takes up the table an earlier Create left in the folder, with its rows. It throws when the file
// is not there, as only Create lays out the table.
std::unique_ptr<WorkTable> WorkTable::Open(const QString &folder)
{
    const QString file = folder + "PDoxTbl.db";
    if (!QFile::exists(file))
        raise("Cannot read " + file);
    return std::unique_ptr<WorkTable>(new WorkTable(file));
}

QString WorkTable::path() const
{
    return m_db->path();
}

// Stores all the rows or none: a failing insert rolls back and the exception goes on to the
// caller. The rows' own id is ignored, since the table assigns a new one.
void WorkTable::Append(const std::vector<WorkRow> &rows)
{
    std::vector<QVariantList> values;
    // The order of the values follows the column list of the INSERT below, not the WorkColumns
    // list, which begins with ID.
    values.reserve(rows.size());
    for (const WorkRow &r : rows)
        values.push_back({r.plucode, r.desc, r.shortDesc, r.barcode, r.unitCost, r.group, r.department, r.category,
                          r.brand, r.price, r.level, r.type, r.uom, r.supplier, r.log});
    m_db->exec("BEGIN");
    try {
        m_db->execEach("INSERT INTO PDoxTbl (M_PluCode, M_Desc, M_ShortDesc, M_BarCode, M_UnitCost, M_Group, "
                       "M_Department, M_Category, M_Brand, M_Price, M_Level, M_Type, M_UOM, M_Default_Supplier, "
                       "M_Log) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       values);
    } catch (...) {
        m_db->exec("ROLLBACK");
        throw;
    }
    m_db->exec("COMMIT");
}

namespace {
// The condition to append to a SELECT, with its leading space. COALESCE lets a NULL log count as
// an empty one, so each row falls under exactly one of Pass and Error, and All adds no condition.
QString filterClause(Filter filter)
{
    switch (filter) {
    case Filter::Pass:
        return QStringLiteral(" WHERE COALESCE(M_Log, '') = ''");
    case Filter::Error:
        return QStringLiteral(" WHERE COALESCE(M_Log, '') <> ''");
    case Filter::All:
        break;
    }
    return QString();
}
} // namespace

// Sorted by ID, so the rows come back in the order they were appended, which for one load is the
// order of the file's lines.
std::vector<WorkRow> WorkTable::Rows(Filter filter) const
{
    std::vector<WorkRow> out;
    for (const QVariantList &v :
         m_db->rows(QStringLiteral("SELECT %1 FROM PDoxTbl").arg(QString::fromLatin1(WorkColumns)) + filterClause(filter) + " ORDER BY ID")) {
        WorkRow r;
        r.id = v.at(0).toLongLong();
        r.plucode = v.at(1).toString();
        r.desc = v.at(2).toString();
        r.shortDesc = v.at(3).toString();
        r.barcode = v.at(4).toString();
        r.unitCost = v.at(5).toDouble();
        r.group = v.at(6).toString();
        r.department = v.at(7).toString();
        r.category = v.at(8).toString();
        r.brand = v.at(9).toString();
        r.price = v.at(10).toDouble();
        r.level = v.at(11).toString();
        r.type = v.at(12).toString();
        r.uom = v.at(13).toString();
        r.supplier = v.at(14).toString();
        r.log = v.at(15).toString();
        out.push_back(std::move(r));
    }
    return out;
}

// Uses the same condition as Rows, so the count agrees with the number of rows Rows returns for
// that filter.
int WorkTable::Count(Filter filter) const
{
    return m_db->scalar("SELECT COUNT(*) FROM PDoxTbl" + filterClause(filter)).toInt();
}

// ---- loading ------------------------------------------------------------------------

int LoadPriceLines(db::Database app, const QStringList &lines, WorkTable &work, const Progress &progress)
{
    // Codes are trimmed on both sides, here and when the level is read from the line, as the hash
    // finds exact matches only.
    QHash<QString, QString> costType;   // level -> M_COSTTYPE
    for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_COSTTYPE FROM MAS_PRICELEVEL"))
        costType.insert(r.at(0).toString().trimmed(), r.at(1).toString().trimmed());

    // the widths the writer's columns hold: a text that does not fit stops
    // the load where it stands, as a price that is no number does
    const int codeWidth = db::textWidth(app, "MAS_STOCK_PRICE", "M_PLUCODE");
    const int levelWidth = db::textWidth(app, "MAS_STOCK_PRICE", "M_LEVEL");

    std::vector<WorkRow> rows;
    QStringList keys;
    QString failure;
    const int total = int(lines.size()) - 1;
    for (int i = 1; i < lines.size(); ++i) {
        if (progress)
            progress(i, total);
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        // Rows are named to the user counting from 1 with the header as row 1, so the first data
        // line, i = 1, is row 2.
        const int fileRow = i + 1;
        WorkRow r;
        r.plucode = Field(line, 0).trimmed();
        r.barcode = r.plucode;
        r.level = Field(line, 2).trimmed();
        failure = files::textTooLong(fileRow, 1, r.plucode, codeWidth);
        if (failure.isEmpty())
            failure = files::textTooLong(fileRow, 3, r.level, levelWidth);
        if (!failure.isEmpty()) {
            failure += '.';
            break;
        }
        // The price stands in the second field, between code and level. An empty one gets its own
        // message, as it usually means the line is cut short rather than mistyped.
        const QString price = Field(line, 1);
        if (price.trimmed().isEmpty()) {
            failure = QStringLiteral("Row %1, column 2: the price is missing; the line is cut short or its price "
                                     "cell is empty.")
                          .arg(fileRow);
            break;
        }
        const std::optional<double> typed = numbers::parse(price);
        // The bounds are checked only when a number was read. Any fault leaves the loop below, so
        // the later use of *typed is reached only with a value in it.
        const numbers::Fault fault = typed ? numbers::check(*typed, bounds::Price()) : numbers::Fault::NotANumber;
        if (fault != numbers::Fault::None) {
            failure = numbers::refusal(fault, price, numbers::rowField(fileRow, QStringLiteral("Price")), bounds::Price());
            break;
        }
        r.price = numbers::kept(*typed, bounds::Price());
        rows.push_back(r);
        keys << keyOf(r.plucode);
    }

    // the costs of the items named, read in batches: unit, warehouse
    struct Costs {
        // Kept as variants so that a NULL cost stays different from a cost of 0; the null test
        // below depends on it.
        QVariant unit, warehouse;
    };
    QHash<QString, Costs> costs;
    keys.removeDuplicates();
    forKeys(app, "SELECT M_PLULINKID, M_UNITCOST, M_LOCALCOST FROM MAS_STOCK WHERE M_PLULINKID", {}, keys,
            [&](const db::Row &r) { costs.insert(r.at(0).toString(), Costs{r.at(1), r.at(2)}); });

    // A level whose cost type is not "U" takes the warehouse cost; one with "U", or one missing
    // from the price levels, takes the unit cost. An item that is not found and an item whose
    // chosen cost is NULL both get the not-found log, which keeps them from being written.
    for (WorkRow &r : rows) {
        const auto type = costType.constFind(r.level);
        const bool warehouse = type != costType.cend() && *type != QLatin1String("U");
        const auto found = costs.constFind(keyOf(r.plucode));
        const QVariant cost = found == costs.cend() ? QVariant() : (warehouse ? found->warehouse : found->unit);
        if (cost.isNull())
            r.log = SkuNotFound;
        else
            r.unitCost = cost.toDouble();
    }
    // The rows before the faulty line are stored even when the load then throws, so after an
    // exception the work table holds the good part of the file.
    work.Append(rows);
    if (!failure.isEmpty())
        raise(failure);
    // Counts the stored rows, including those marked as not found.
    return int(rows.size());
}

// ---- the writer -----------------------------------------------------------------------

QString StatusLine(const WorkRow &row)
{
    const QChar zero(QLatin1Char('0')), blank(QLatin1Char(' '));
    return QStringList{PadL(row.plucode, 12, zero),
                       QLatin1Char('"') + PadR(row.desc, 40, blank) + QLatin1Char('"'),
                       PadL(row.barcode, 16, zero),
                       PadL(number(row.unitCost), 8, blank),
                       PadL(row.group, 6, zero),
                       PadL(row.department, 6, zero),
                       PadL(row.category, 6, zero),
                       PadL(row.brand, 6, zero),
                       PadL(row.supplier, 6, zero),
                       PadL(number(row.price), 8, blank),
                       row.log}
        .join(QLatin1Char(','));
}

// Writes the rows without a log text and returns how many were written; a code that comes twice
// counts twice. Checks and reads come first, then the transaction with prices, logs and costs row
// by row, then the stamps and the commit.
int WritePrices(const WriterContext &c, Kind kind, const std::vector<WorkRow> &rows, const RowShown &shown)
{
    // What the writer needs of the items and their (level, 1, 1) rows, read
    // in batches before the first write; kept up to date as rows are written,
    // so a code that comes twice sees its first write.
    struct Item {
        // True when the item's M_TAX1 is "T"; only then is tax taken out of the price for the
        // margins.
        bool taxable = false;
        double unitCost = 0;
    };
    QHash<QString, Item> items;
    QHash<QString, QStringList> keysOfLevel;
    QStringList keys;
    // every text fits its column before the first write (the rows stand as
    // the lines of their file did, after its header line)
    const int codeWidth = db::textWidth(c.app, "MAS_STOCK_PRICE", "M_PLUCODE");
    const int levelWidth = db::textWidth(c.app, "MAS_STOCK_PRICE", "M_LEVEL");
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].log.trimmed().isEmpty())
            continue;
        // The row at index 0 is reported as row 2, after the header. Columns 1 and 3 are the code
        // and the level in the price file.
        QString tooLong = files::textTooLong(int(i) + 2, 1, rows[i].plucode.trimmed(), codeWidth);
        if (tooLong.isEmpty())
            tooLong = files::textTooLong(int(i) + 2, 3, rows[i].level, levelWidth);
        if (!tooLong.isEmpty())
            raise(tooLong + ". Nothing was written.");
    }
    for (const WorkRow &r : rows)
        if (r.log.trimmed().isEmpty()) {
            const QString key = keyOf(r.plucode.trimmed());
            keys << key;
            // Grouped by level because the query for the old prices binds one level for a whole
            // batch of keys.
            keysOfLevel[r.level].append(key);
        }
    keys.removeDuplicates();
    forKeys(c.app, "SELECT M_PLULINKID, M_TAX1, M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID", {}, keys,
            [&](const db::Row &r) {
                items.insert(r.at(0).toString(), Item{r.at(1).toString().trimmed() == QLatin1String("T"),
                                                      r.at(2).toDouble()});
            });
    QHash<QString, double> oldPrice;   // level + '\n' + key -> price of the (level, 1, 1) row
    for (auto l = keysOfLevel.begin(); l != keysOfLevel.end(); ++l) {
        // A code listed twice for a level needs to be looked up only once.
        l->removeDuplicates();
        forKeys(c.app,
                "SELECT M_PLULINKID, M_PRICE FROM MAS_STOCK_PRICE WHERE M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1 "
                "AND M_PLULINKID",
                {l.key()}, *l,
                [&](const db::Row &r) { oldPrice.insert(l.key() + '\n' + r.at(0).toString(), r.at(1).toDouble()); });
    }

    // A new price row gets these for both the start and the end of its two offer periods, so each
    // period is already past and has no length. The periods are also switched off by the 'F' flags
    // in the INSERT.
    const QDateTime offerDay(c.now.date().addDays(-365), QTime(0, 0));
    const QDateTime offerTime = c.now.addDays(-2);
    const QDateTime today(c.now.date(), QTime(0, 0));

    // Prices and items are in one database and the log lines in the other, so both are in the
    // transaction that is committed after the last statement.
    db::Transaction transaction({c.app, c.his});
    QStringList stamped;
    int written = 0;
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const WorkRow &row = rows[size_t(i)];
        // Called for rows that are then passed over too, so the count shown reaches the total.
        if (shown)
            shown(i + 1, total, row);
        if (!row.log.trimmed().isEmpty())
            continue;
        const QString code = row.plucode.trimmed();
        const QString key = keyOf(code);
        // Not a constant iterator, because the warehouse kind changes the unit cost in it. It
        // stays valid, as nothing is added to items during the loop.
        const auto item = items.find(key);

        // 1. the price row of the level for one unit (never a deal's row)
        const QString priceKey = row.level + '\n' + key;
        const auto existing = oldPrice.constFind(priceKey);
        const bool found = existing != oldPrice.cend();
        // Copied before the new price goes into oldPrice, since that insert may overwrite the
        // value or move the hash's storage.
        const double old = found ? *existing : 0.0;

        // 2. profit, mark-up and mark-down against the row's cost
        double net = row.price;
        // With a tax rate of 6, a taxable item at 10.60 has a net price of 10.00. Against a cost
        // of 8.00 this gives a profit of 2.00, a mark-up of 25 and a mark-down of 20, before the
        // rounding rules.
        if (c.pricesInclTax && item != items.end() && item->taxable)
            net = row.price / ((c.taxRate + 100.0) / 100.0);
        const double profit = c.rounding.cost(net - row.unitCost);
        double markUp = 100, markDown = 0;
        // Without a cost there is nothing to divide by, so the mark-up stays 100 and the mark-down
        // 0. A price below the cost also gives a mark-down of 0, and the test on net prevents a
        // division by zero.
        if (row.unitCost != 0) {
            markUp = c.rounding.rate(profit / row.unitCost * 100.0);
            markDown = row.price >= row.unitCost && net != 0 ? c.rounding.rate(profit / net * 100.0) : 0.0;
        }
        if (found && old != 0) {
            db::exec(c.app,
                     "UPDATE MAS_STOCK_PRICE SET M_PLUCODE = ?, M_LINKCODE = ?, M_MIX_MATCH = 'N', "
                     "M_DATEACTIVE = 'F', M_TIMEACTIVE = 'F', M_DATEACTIVE2 = 'F', M_TIMEACTIVE2 = 'F', M_PRICE = ?, "
                     "M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, M_PRICE_OLD = ?, M_PRICE_FROM = ?, "
                     "M_UPDATE_PRICE = ?, M_USER = ? "
                     "WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                     {code, code, row.price, profit, markUp, markDown, old, PriceFrom, c.now, c.user, key,
                      row.level});
        } else if (found) {
            // The old price is 0 here, so M_PRICE_OLD and M_PRICE_FROM are left as they are
            // instead of recording 0 as a former price.
            db::exec(c.app,
                     "UPDATE MAS_STOCK_PRICE SET M_PLUCODE = ?, M_LINKCODE = ?, M_MIX_MATCH = 'N', "
                     "M_DATEACTIVE = 'F', M_TIMEACTIVE = 'F', M_DATEACTIVE2 = 'F', M_TIMEACTIVE2 = 'F', M_PRICE = ?, "
                     "M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, M_UPDATE_PRICE = ?, M_USER = ? "
                     "WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                     {code, code, row.price, profit, markUp, markDown, c.now, c.user, key, row.level});
        } else {
            db::exec(c.app,
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, "
                     "M_MIX_MATCH, M_DATEACTIVE, M_TIMEACTIVE, M_DATEACTIVE2, M_TIMEACTIVE2, M_PRICE, M_PROFIT, "
                     "M_MARKUP, M_MARKDOWN, M_DATEFROM, M_DATETO, M_TIMEFROM, M_TIMETO, M_DISCPRICE, M_DISCPERC, "
                     "M_DISCAMT, M_DATEFROM2, M_DATETO2, M_TIMEFROM2, M_TIMETO2, M_DISCPRICE2, M_DISCPERC2, "
                     "M_DISCAMT2, M_PROMTYPE, M_PROMCODE, M_PROMDESC, M_UPDATE_PRICE, M_USER) "
                     "VALUES (?, ?, ?, ?, 1, 1, 'N', 'F', 'F', 'F', 'F', ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
                     "?, ?, ?, ?, 0, 0, 0, '', '', '', ?, ?)",
                     {code, code, key, row.level, row.price, profit, markUp, markDown, offerDay, offerDay, offerTime,
                      offerTime, offerDay, offerDay, offerTime, offerTime, c.now, c.user});
        }
        // If a code comes twice for a level, first at 5.00 and then at 6.00, the second row finds
        // 5.00 here, updates the row and logs the change. Without this it could insert a second
        // row for the same level.
        oldPrice.insert(priceKey, row.price);

        // 3. the item is stamped for the tills (below, all at once: the stamp is the same for all)
        stamped << key;

        // 4. a changed price is logged
        if (old != 0 && !samePrice(old, row.price))
            stocklog::AppendLogLineWithin(
                c.his, key, stocklog::Memo::Price,
                stocklog::PriceLogLine(c.now, c.user, row.level, 1, 1, old, row.price, PriceFrom));

        // 5. the warehouse kind makes the price the item's unit cost
        if (kind == Kind::Warehouse && item != items.end()) {
            // Read before the item's cost is replaced below, as both the UPDATE and the log line
            // need the former value.
            const double oldCost = item->unitCost;
            db::exec(c.app,
                     "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_UNITCOST_OLD = ?, M_UPDATE_COST = ?, M_USER = ?, "
                     "M_UNITCOST_FROM = ? WHERE M_PLULINKID = ?",
                     {row.price, oldCost, c.now, c.user, CostFrom, key});
            // A later row for the same item then records this price as its old cost. Unlike the
            // price log, the cost line is written even when the cost has not changed.
            item->unitCost = row.price;
            stocklog::AppendLogLineWithin(c.his, key, stocklog::Memo::Cost,
                                          stocklog::CostLogLine(c.now, c.user, oldCost, row.price, CostFrom));
        }
        ++written;
    }
    stamped.removeDuplicates();
    // The four leading values fill the SET part in order; the item keys follow in the IN list.
    // This must stay before the commit so that the stamps belong to the same transaction as the
    // prices.
    execForKeys(c.app, "UPDATE MAS_STOCK SET M_UPDATE = ?, M_DATE_CHANGE = ?, M_USER = ?, M_USER_CHANGE = ? "
                       "WHERE M_PLULINKID",
                {c.now, today, c.user, c.user}, stamped);
    transaction.commit();
    return written;
}

// ---- store shelves ----------------------------------------------------------------------

int ImportShelves(db::Database app, const QStringList &lines, const QDateTime &now,
                  const std::function<void(const QString &)> &shown)
{
    // every text fits its column before the first write: the store and the
    // shelf those they are written to, the code the widest it is looked up in
    const int storeWidth = db::textWidth(app, "MAS_STOCK_SHELF", "M_STORE");
    const int shelfWidth = db::textWidth(app, "MAS_STOCK_SHELF", "M_SHELF");
    const int plucodeWidth = db::textWidth(app, "MAS_STOCK", "M_PLUCODE");
    // The code may match any of three columns, so the widest sets the limit: widths of 15, 20 and
    // 40 would allow 40 characters.
    const int codeWidth = std::max({plucodeWidth, db::textWidth(app, "MAS_STOCK", "M_ALU"),
                                    db::textWidth(app, "MAS_STOCK", "M_BARCODE")});
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (Field(line, 2).trimmed().isEmpty())
            continue;   // skipped below, whatever its other cells hold
        QString tooLong = files::textTooLong(i + 1, 1, Field(line, 0).trimmed(), storeWidth);
        if (tooLong.isEmpty())
            tooLong = files::textTooLong(i + 1, 2, Field(line, 1).trimmed(), shelfWidth);
        if (tooLong.isEmpty())
            tooLong = files::textTooLong(i + 1, 3, Field(line, 2).trimmed(), codeWidth);
        if (!tooLong.isEmpty())
            raise(tooLong + ". Nothing was written.");
    }

    db::Transaction transaction(app);
    int written = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString code = Field(line, 2).trimmed();
        // a blank code would match every item without an ALU
        if (code.isEmpty())
            continue;
        // a code longer than an item code can only be an ALU or a barcode
        // (the item-code test would not take it)
        const QVariant id =
            plucodeWidth > 0 && code.size() > plucodeWidth
                ? db::scalar(app, "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK WHERE M_ALU = ? OR M_BARCODE = ?",
                             {code, code})
                : db::scalar(app,
                             "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? OR M_ALU = ? OR M_BARCODE = ?",
                             {code, code, code});
        // A code that matches no item is passed over without a message, so the returned count can
        // be lower than the number of lines.
        if (id.isNull())
            continue;
        const QString store = Field(line, 0).trimmed(), shelf = Field(line, 1).trimmed();
        // There is no MATCHING list, so the database decides by the table's primary key whether a
        // row is updated or inserted.
        db::exec(app,
                 "UPDATE OR INSERT INTO MAS_STOCK_SHELF (M_PLULINKID, M_STORE, M_SHELF, M_UPDATE) VALUES (?, ?, ?, ?)",
                 {id, store, shelf, now});
        // This text is only for display: the statement above has already run with bound values,
        // and the word Now stands in for the time that was stored.
        if (shown)
            shown("UPDATE or INSERT into MAS_STOCK_SHELF(M_PLULINKID,M_STORE,M_SHELF,M_UPDATE) values(" +
                  db::quoted(id.toString()) + "," + db::quoted(store) + "," + db::quoted(shelf) + "," +
                  db::quoted("Now") + ")");
        ++written;
    }
    transaction.commit();
    return written;
}

} // namespace priceimport
