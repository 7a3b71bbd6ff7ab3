#include "stock/StockLedger.h"

#include "platform/db/BatchStatement.h"
#include "platform/db/Errors.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace stock {

namespace {

const CounterColumns Columns[] = {
    {"S_OPENBAL", "S_OPENBAL_COST", "S_YOPENBAL", "S_YOPENBAL_COST"},
    {"S_ADJUST", "S_ADJUST_COST", "S_YADJUST", "S_YADJUST_COST"},
    {"S_PROIN", "S_PROIN_COST", "S_YPROIN", "S_YPROIN_COST"},
    {"S_PROOUT", "S_PROOUT_COST", "S_YPROOUT", "S_YPROOUT_COST"},
    {"S_RETURN", "S_RETURN_COST", "S_YRETURN", "S_YRETURN_COST"},
    {"S_TRFIN", "S_TRFIN_COST", "S_YTRFIN", "S_YTRFIN_COST"},
    {"S_TRFOUT", "S_TRFOUT_COST", "S_YTRFOUT", "S_YTRFOUT_COST"},
    {"S_RECEIVE", "S_RECEIVE_COST", "S_YRECEIVE", "S_YRECEIVE_COST"},
    {"S_DELIVERY", "S_DELIVERY_AMT", "S_YDELIVERY", "S_YDELIVERY_AMT"},
    {"S_SALE", "S_SALE_COST", "S_YSALE", "S_YSALE_COST"},
    {"S_HMSALE", "S_HMSALE_COST", "S_YHMSALE", "S_YHMSALE_COST"},
    {"S_DSALE", "S_DSALE_COST", nullptr, nullptr},
};

double roundQty(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

QString readStatement(const CounterColumns &c)
{
    QString sql = QStringLiteral("SELECT S_BALANCE, S_AVGCOST, %1, %2").arg(c.quantity, c.cost);
    if (c.yearQuantity)
        sql += QStringLiteral(", %1, %2").arg(c.yearQuantity, c.yearCost);
    return sql + QStringLiteral(" FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?");
}

QString writeStatement(const CounterColumns &c)
{
    QString sql = QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE = ?, %1 = ?, %2 = ?").arg(c.quantity, c.cost);
    if (c.yearQuantity)
        sql += QStringLiteral(", %1 = ?, %2 = ?").arg(c.yearQuantity, c.yearCost);
    return sql + QStringLiteral(", S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
}

} // namespace

QDateTime WriteTime()
{
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local int offset = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 s = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (s != second) {
        offset = QDateTime::fromMSecsSinceEpoch(s * 1000).offsetFromUtc();
        second = s;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, offset);
}

bool LockRow(db::Database stk, const QString &store, const QString &plulinkid)
{
    // an update that changes nothing still takes the row for the
    // transaction, and works where no transaction is open too
    return db::exec(stk, "UPDATE STK_MOVEMENT SET S_STORE = S_STORE WHERE S_STORE = ? AND S_PLULINKID = ?",
                    {store, plulinkid}) > 0;
}

std::vector<db::Row> LockBalanceRow(db::Database stk, const BalanceKey &key, const QString &read,
                                    const std::function<double()> &unitCostOfNewRow)
{
    // a row inserted here is this transaction's own until it commits; one
    // another user made first is taken like any other
    if (!LockRow(stk, key.store, key.plulinkid) &&
        !EnsureBalanceRow(stk, key, unitCostOfNewRow ? unitCostOfNewRow() : 0.0))
        LockRow(stk, key.store, key.plulinkid);
    return db::rows(stk, read, {key.store, key.plulinkid});
}

void AddBalanceRow(db::Database stk, const BalanceKey &key, const QDateTime &now)
{
    MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_UPDATE"},
                    {{key.store, key.plucode, key.linkcode, key.plulinkid, now}});
}

const CounterColumns &ColumnsOf(Counter counter)
{
    return Columns[int(counter)];
}

bool EnsureBalanceRow(db::Database stk, const BalanceKey &key, double unitCost)
{
    if (db::exists(stk, "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                   {key.store, key.plulinkid}))
        return false;
    // another posting may make the row between the look and the insert
    return MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BALANCE", "S_AVGCOST", "S_UPDATE"},
                           {{key.store, key.plucode, key.linkcode, key.plulinkid, 0.0, roundCost(unitCost), WriteTime()}},
                           true) > 0;
}

void AddToBalance(db::Database stk, const BalanceKey &key, Counter counter, double quantity,
                  const std::function<double()> &unitCostOfNewRow)
{
    BalanceMove move;
    move.counter = counter;
    move.balance = quantity;
    move.quantity = quantity;
    MoveBalance(stk, key, move, unitCostOfNewRow);
}

void SetAverageCost(db::Database stk, const BalanceKey &key, double cost)
{
    db::exec(stk, "UPDATE STK_MOVEMENT SET S_AVGCOST = ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
             {roundCost(cost), WriteTime(), key.store, key.plulinkid});
}

double Balance(db::Database stk, const QString &store, const QString &plulinkid)
{
    return db::scalar(stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                      {store, plulinkid})
        .toDouble();
}

void SerialIn(db::Database stk, const SerialMove &move, const QDate &today)
{
    if (db::exists(stk, "SELECT 1 FROM STK_MOVEMENT_SN WHERE S_PLULINKID = ? AND S_SN = ?",
                   {move.plulinkid, move.serial})) {
        db::exec(stk,
                 "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'F', S_REMARK_1 = '', S_MODIFY_DATE = ?"
                 " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE_IN = ?",
                 {today, move.plulinkid, move.serial, move.store});
        return;
    }
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_DATE_IN,"
             " S_REFNO_IN, S_DOCUMENT_IN, S_MODIFY_DATE) VALUES (?, ?, ?, 'F', ?, ?, ?, ?, ?)",
             {move.plulinkid, move.serial, move.store, move.store, move.documentDate, move.refNo, move.letter,
              today});
}

void SerialOut(db::Database stk, const SerialMove &move, const QDate &today)
{
    db::exec(stk,
             "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'T', S_MODIFY_DATE = ?"
             " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE_IN = ?",
             {today, move.plulinkid, move.serial, move.store});
}

qint64 WholeLevel(double level)
{
    // nearbyint follows the current rounding mode: make sure it is the
    // nearest-even one whatever a caller left behind
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double whole = std::nearbyint(level);
    std::fesetround(previous);
    return qint64(whole);
}

int SetOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels)
{
    return db::exec(stk,
                    "UPDATE STK_MOVEMENT SET M_ORDQTY = ?, M_MINLEVEL = ?, M_NORMLEVL = ?, M_MAXLEVEL = ? "
                    "WHERE S_STORE = ? AND S_PLULINKID = ?",
                    {WholeLevel(levels.reorder), WholeLevel(levels.minimum), WholeLevel(levels.normal),
                     WholeLevel(levels.maximum), store, plulinkid});
}

int SetOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels,
                   unsigned which)
{
    QStringList sets;
    QVariantList values;
    const struct {
        OrderLevel level;
        const char *column;
        double value;
    } all[] = {{ReorderLevel, "M_ORDQTY", levels.reorder},
               {MinimumLevel, "M_MINLEVEL", levels.minimum},
               {NormalLevel, "M_NORMLEVL", levels.normal},
               {MaximumLevel, "M_MAXLEVEL", levels.maximum}};
    for (const auto &l : all) {
        if (which & l.level) {
            sets << QString::fromLatin1(l.column) + " = ?";
            values << WholeLevel(l.value);
        }
    }
    if (sets.isEmpty())
        return 0;
    return db::exec(stk, "UPDATE STK_MOVEMENT SET " + sets.join(", ") + " WHERE S_STORE = ? AND S_PLULINKID = ?",
                    values + QVariantList{store, plulinkid});
}

} // namespace stock

namespace stock {

void SetAverageCostOfItem(db::Database stk, const QString &plulinkid, double cost)
{
    db::exec(stk, "Update Stk_Movement Set S_AvgCost = ? Where S_PluLinkID = ?", {roundCost(cost), plulinkid});
}

} // namespace stock

namespace stock {

double ActivationCost(double unitCost)
{
    // "#0.00": halves go away from zero, as a formatted figure does
    return std::round(unitCost * 100.0 + (unitCost >= 0 ? 1e-9 : -1e-9)) / 100.0;
}

namespace {

// The figure and date columns of the balance rows (every DOUBLE PRECISION
// and TIMESTAMP column) with the value a plain insert leaves in each (the
// column's default, else NULL), read from the database's own description,
// so that a column added later is covered too.
struct FilledColumn {
    QString name;
    bool date = false;
    QString start;   // an SQL literal
};
std::vector<FilledColumn> filledColumns(db::Database stk)
{
    // read once a database: a posting that makes a row or two a line would
    // otherwise read the description again for each
    static QMutex keptLock;
    static QHash<QString, std::vector<FilledColumn>> kept;
    {
        QMutexLocker lock(&keptLock);
        if (const auto it = kept.constFind(stk.databaseName()); it != kept.constEnd())
            return *it;
    }
    std::vector<FilledColumn> columns;
    for (const db::Row &r :
         db::rows(stk, "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE,"
                       " CAST(COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) AS VARCHAR(200))"
                       " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                       " WHERE rf.RDB$RELATION_NAME = 'STK_MOVEMENT' AND f.RDB$FIELD_TYPE IN (27, 35)"
                       " ORDER BY rf.RDB$FIELD_POSITION")) {
        QString start = r.at(2).toString().trimmed();
        if (start.startsWith(QStringLiteral("DEFAULT"), Qt::CaseInsensitive))
            start = start.mid(7).trimmed();
        columns.push_back({r.at(0).toString(), r.at(1).toInt() == 35, start.isEmpty() ? QStringLiteral("NULL") : start});
    }
    QMutexLocker lock(&keptLock);
    kept.insert(stk.databaseName(), columns);
    return columns;
}

// How many rows are stored filled before they take their starting values
// together. Measured on postings of 10,000 rows, rows made 1, 2, 4, 8, 16
// and 50 at a time: one or two leave too little room on a page (the grown
// rows are still split, and read in parts by every later posting); four
// leave none split and cost the fewest page writes a posting; more spread
// the rows over more pages (eight: 1.8 times the writes of four, fifty: 4).
constexpr int RowsFilledTogether = 4;

} // namespace

int MakeBalanceRows(db::Database stk, const QStringList &columns, const std::vector<QVariantList> &rows,
                    bool skipPresent, std::vector<bool> *made)
{
    if (made)
        made->assign(rows.size(), false);
    if (rows.empty())
        return 0;
    QStringList given;
    for (const QString &c : columns)
        given << c.toUpper();
    const int storeAt = int(given.indexOf("S_STORE")), itemAt = int(given.indexOf("S_PLULINKID"));
    if (storeAt < 0 || itemAt < 0)
        throw db::DbError("A balance row needs its store and item.", -1, -1);
    // full-width figures (no run of three equal bytes for the record
    // compression to fold) and dates, each set back to its start right after
    QStringList filled, fillValues, start;
    for (const FilledColumn &c : filledColumns(stk))
        if (!given.contains(c.name)) {
            filled << c.name;
            fillValues << (c.date ? QStringLiteral("TIMESTAMP '2001-02-03 04:05:06.7891'")
                                  : QStringLiteral("3.1415926535897931E-7"));
            start << c.name + " = " + c.start;
        }
    const QStringList marks(given.size(), QStringLiteral("?"));
    const QString insert = "INSERT INTO STK_MOVEMENT (" + (given + filled).join(", ") + ") VALUES (" +
                           (marks + fillValues).join(", ") + ")";
    std::vector<size_t> group;   // rows stored filled, not yet given their starting values
    const auto reset = [&] {
        if (filled.isEmpty() || group.empty())
            return;
        QStringList keys;
        QVariantList values;
        for (size_t i : group) {
            keys << QStringLiteral("(S_STORE = ? AND S_PLULINKID = ?)");
            values << rows[i].at(storeAt) << rows[i].at(itemAt);
        }
        db::exec(stk, "UPDATE STK_MOVEMENT SET " + start.join(", ") + " WHERE " + keys.join(" OR "), values);
        group.clear();
    };
    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (skipPresent) {
            if (!db::insertUnlessPresent(stk, insert, rows[i]))
                continue;
        } else {
            db::exec(stk, insert, rows[i]);
        }
        ++count;
        if (made)
            (*made)[i] = true;
        group.push_back(i);
        if (int(group.size()) == RowsFilledTogether)
            reset();
    }
    reset();
    return count;
}

int ActivateBalanceRows(db::Database stk, const BalanceKey &item, const QStringList &stores, double unitCost,
                        const QDateTime &now)
{
    const double cost = ActivationCost(unitCost);
    std::vector<QVariantList> rows;
    for (const QString &store : stores)
        rows.push_back({store, item.plucode, item.linkcode, item.plulinkid, cost, QStringLiteral("N"), now});
    return MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", "S_STKTAKE_FLAG", "S_UPDATE"},
                           rows);
}

QString ActivationStatementText(const BalanceKey &item, const QString &store, double unitCost)
{
    return "INSERT INTO STK_MOVEMENT (S_Store,S_PluCode,S_LinkCode,S_pluLinkid,S_AvgCost,S_StkTake_Flag,S_Update) "
           "Values (" +
           db::quoted(store) + "," + db::quoted(item.plucode) + "," + db::quoted(item.linkcode) + "," +
           db::quoted(item.plulinkid) + "," + QString::number(ActivationCost(unitCost), 'f', 2) + ",'N','Now')";
}

QStringList CopyBalanceRows(db::Database stk, const QString &sourceId, const BalanceKey &target, double unitCost,
                            const QDateTime &now, const std::function<void(const QString &)> &shown)
{
    if (shown) {
        shown("Delete From STK_MOVEMENT Where S_PluLinkId=" + db::quoted(target.plulinkid));
        shown("Select * From STK_MOVEMENT Where S_PluLinkId=" + db::quoted(sourceId));
    }
    // read first: the source and the target may share no row, but the
    // target's rows go before the source's are written
    const std::vector<db::Row> source =
        db::rows(stk,
                 "SELECT S_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM STK_MOVEMENT "
                 "WHERE S_PLULINKID = ? ORDER BY S_STORE",
                 {sourceId});
    db::exec(stk, "DELETE FROM STK_MOVEMENT WHERE S_PLULINKID = ?", {target.plulinkid});
    QStringList stores;
    std::vector<QVariantList> rows;
    for (const db::Row &r : source) {
        rows.push_back({r[0], target.plucode, target.linkcode, target.plulinkid, unitCost, r[1], r[2], r[3], r[4], now});
        stores << r[0].toString();
    }
    MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", "M_ORDQTY", "M_MINLEVEL",
                          "M_NORMLEVL", "M_MAXLEVEL", "S_UPDATE"},
                    rows);
    return stores;
}

int RecheckOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels,
                       const QDateTime &now)
{
    const auto kept = [](double v) { return std::round(v * 100.0) / 100.0; };
    return db::exec(stk,
                    "UPDATE STK_MOVEMENT SET M_ORDQTY = ?, M_MINLEVEL = ?, M_NORMLEVL = ?, M_MAXLEVEL = ?, "
                    "S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
                    {kept(levels.reorder), kept(levels.minimum), kept(levels.normal), kept(levels.maximum), now,
                     store, plulinkid});
}

double HoldItemBalanceRows(db::Database stk, const BalanceKey &item, const QStringList &stores)
{
    for (const QString &store : stores)
        EnsureBalanceRow(stk, {store, item.plucode, item.linkcode, item.plulinkid}, 0);
    double balance = 0;
    for (const db::Row &r :
         db::rows(stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = ? WITH LOCK", {item.plulinkid}))
        balance += r.at(0).toDouble();
    return balance;
}

int DeleteBalanceRows(db::Database stk, const QString &plulinkid)
{
    return db::exec(stk, "DELETE FROM STK_MOVEMENT WHERE S_PLULINKID = ?", {plulinkid});
}

void AddNewSerial(db::Database stk, const SerialMove &move, const QDate &today)
{
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_DATE_IN,"
             " S_REFNO_IN, S_DOCUMENT_IN, S_MODIFY_DATE) VALUES (?, ?, ?, 'F', ?, ?, ?, ?, ?)",
             {move.plulinkid, move.serial, move.store, move.store, move.documentDate, move.refNo, move.letter,
              today});
}

} // namespace stock

namespace stock {

namespace {

QString moveStatement(const CounterColumns &c, bool byRowAverage, bool setsAverage, bool writesCodes = false)
{
    const QString cost = byRowAverage ? QStringLiteral("? * S_AVGCOST") : QStringLiteral("?");
    QString sql = QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, %1 = %1 + ?, %2 = %2 + %3")
                      .arg(c.quantity, c.cost, cost);
    if (c.yearQuantity)
        sql += QStringLiteral(", %1 = %1 + ?, %2 = %2 + %3").arg(c.yearQuantity, c.yearCost, cost);
    // the average goes last: the cost twins above read the one before it
    if (setsAverage)
        sql += QStringLiteral(", S_AVGCOST = ?");
    if (writesCodes)
        sql += QStringLiteral(", S_PLUCODE = ?, S_LINKCODE = ?");
    return sql + QStringLiteral(", S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
}

const QStringList TransferRowColumns{"S_STORE",   "S_PLUCODE",   "S_LINKCODE", "S_PLULINKID",   "S_BALANCE",
                                     "S_AVGCOST", "S_TRFIN",     "S_TRFIN_COST", "S_YTRFIN",    "S_YTRFIN_COST",
                                     "S_TRFOUT",  "S_TRFOUT_COST", "S_YTRFOUT", "S_YTRFOUT_COST", "S_UPDATE"};

QVariantList transferRow(const BalanceKey &key, double unitCost, const QDateTime &now)
{
    return {key.store, key.plucode, key.linkcode, key.plulinkid, 0.0, unitCost, 0.0, 0.0, 0.0, 0.0,
            0.0, 0.0, 0.0, 0.0, now};
}

void insertTransferRow(db::Database stk, const BalanceKey &key, double unitCost, const QDateTime &now)
{
    // made by another posting meanwhile: the move that follows acts on theirs
    MakeBalanceRows(stk, TransferRowColumns, {transferRow(key, unitCost, now)}, true);
}

} // namespace

namespace {

// One balance statement with its values and, for each mark, the type it is
// bound as in a block of several rows; `shape` tells its text apart.
struct Increment {
    int shape = 0;
    QString sql;
    QStringList types;
    QVariantList values;
};

QString typeOf(const char *column)
{
    return QStringLiteral("TYPE OF COLUMN STK_MOVEMENT.") + QLatin1String(column);
}

// The text and mark types of a statement shape, built once a thread: a
// posting asks for them once a line.
const std::pair<QString, QStringList> &textOf(int shape, const std::function<std::pair<QString, QStringList>()> &build)
{
    thread_local std::map<int, std::pair<QString, QStringList>> texts;
    auto it = texts.find(shape);
    if (it == texts.end())
        it = texts.emplace(shape, build()).first;
    return it->second;
}

// The statement of one side of a transfer; `full` with the average and the
// item codes the move asks for (a row made just now takes neither).
Increment stockIncrement(const BalanceKey &key, const StoreMove &move, const QDateTime &now, bool full)
{
    const CounterColumns &c = ColumnsOf(move.counter);
    const bool byRowAverage = !move.cost.has_value();
    const double cost = byRowAverage ? move.quantity : *move.cost;
    const bool setsAverage = full && move.average.has_value();
    const bool writesCodes = full && move.writesCodes;
    Increment i;
    i.shape = 1000 + int(move.counter) * 8 + (byRowAverage ? 4 : 0) + (setsAverage ? 2 : 0) + (writesCodes ? 1 : 0);
    std::tie(i.sql, i.types) = textOf(i.shape, [&] {
        // a mark multiplied by the average is typed like it
        const char *costType = byRowAverage ? "S_AVGCOST" : c.cost;
        QStringList types{typeOf("S_BALANCE"), typeOf(c.quantity), typeOf(costType)};
        if (c.yearQuantity)
            types << typeOf(c.yearQuantity) << typeOf(byRowAverage ? "S_AVGCOST" : c.yearCost);
        if (setsAverage)
            types << typeOf("S_AVGCOST");
        if (writesCodes)
            types << typeOf("S_PLUCODE") << typeOf("S_LINKCODE");
        types << typeOf("S_UPDATE") << typeOf("S_STORE") << typeOf("S_PLULINKID");
        return std::make_pair(moveStatement(c, byRowAverage, setsAverage, writesCodes), types);
    });
    i.values = {move.balance, move.quantity, cost};
    if (c.yearQuantity)
        i.values << move.quantity << cost;
    if (setsAverage)
        i.values << *move.average;
    if (writesCodes)
        i.values << key.plucode << key.linkcode;
    i.values << now << key.store << key.plulinkid;
    return i;
}

} // namespace

bool MoveStock(db::Database stk, const BalanceKey &key, const StoreMove &move, double unitCostOfNewRow)
{
    const QDateTime now = WriteTime();
    const Increment full = stockIncrement(key, move, now, true);
    if (db::exec(stk, full.sql, full.values) > 0)
        return true;
    // a new row keeps the unit cost it starts with
    insertTransferRow(stk, key, unitCostOfNewRow, now);
    const Increment plain = stockIncrement(key, move, now, false);
    db::exec(stk, plain.sql, plain.values);
    return false;
}

void SerialTransferOut(db::Database stk, const QString &plulinkid, const QString &serial, const QString &store,
                       const QDate &today)
{
    db::exec(stk,
             "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'T', S_MODIFY_DATE = ?"
             " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE = ?",
             {today, plulinkid, serial, store});
}

void SerialTransferIn(db::Database stk, const SerialMove &move, const QString &fromStore, const QDate &today)
{
    if (db::exec(stk,
                 "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'F', S_MODIFY_DATE = ?"
                 " WHERE S_STORE = ? AND S_PLULINKID = ? AND S_SN = ?",
                 {today, move.store, move.plulinkid, move.serial}) > 0)
        return;
    const QVariantList in{move.store, fromStore, move.documentDate, move.refNo, move.letter, today,
                          move.plulinkid, move.serial};
    if (db::exec(stk,
                 "UPDATE STK_MOVEMENT_SN SET S_STORE = ?, S_STATUS = 'F', S_STORE_IN = ?, S_DATE_IN = ?,"
                 " S_REFNO_IN = ?, S_DOCUMENT_IN = ?, S_MODIFY_DATE = ? WHERE S_PLULINKID = ? AND S_SN = ?",
                 in) > 0)
        return;
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_SN (S_STORE, S_STATUS, S_STORE_IN, S_DATE_IN, S_REFNO_IN, S_DOCUMENT_IN,"
             " S_MODIFY_DATE, S_PLULINKID, S_SN) VALUES (?, 'F', ?, ?, ?, ?, ?, ?, ?)",
             in);
}

namespace {

// Without rounding the sums are plain additions, done by the database in one
// statement; with it every value goes through the program's rounding rule.
QString moveStatement(const CounterColumns &c, bool withCost)
{
    QString sql = QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, %1 = %1 + ?").arg(c.quantity);
    if (withCost)
        sql += QStringLiteral(", %1 = %1 + ? * S_AVGCOST").arg(c.cost);
    if (c.yearQuantity) {
        sql += QStringLiteral(", %1 = %1 + ?").arg(c.yearQuantity);
        if (withCost)
            sql += QStringLiteral(", %1 = %1 + ? * S_AVGCOST").arg(c.yearCost);
    }
    return sql + QStringLiteral(", S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
}

} // namespace

namespace {

bool plainMove(const BalanceMove &move)
{
    return !move.rounded || !GENERAL_ROUNDING_CALCULATION;
}

Increment balanceIncrement(const BalanceKey &key, const BalanceMove &move, const QDateTime &now)
{
    const CounterColumns &c = ColumnsOf(move.counter);
    Increment i;
    i.shape = int(move.counter) * 2 + (move.withCost ? 1 : 0);
    std::tie(i.sql, i.types) = textOf(i.shape, [&] {
        QStringList types{typeOf("S_BALANCE"), typeOf(c.quantity)};
        // the cost twins' marks are multiplied by the average
        if (move.withCost)
            types << typeOf("S_AVGCOST");
        if (c.yearQuantity) {
            types << typeOf(c.yearQuantity);
            if (move.withCost)
                types << typeOf("S_AVGCOST");
        }
        types << typeOf("S_UPDATE") << typeOf("S_STORE") << typeOf("S_PLULINKID");
        return std::make_pair(moveStatement(c, move.withCost), types);
    });
    i.values = {move.balance, move.quantity};
    if (move.withCost)
        i.values << move.quantity;
    if (c.yearQuantity) {
        i.values << move.quantity;
        if (move.withCost)
            i.values << move.quantity;
    }
    i.values << now << key.store << key.plulinkid;
    return i;
}

} // namespace

void MoveBalance(db::Database stk, const BalanceKey &key, const BalanceMove &move,
                 const std::function<double()> &unitCostOfNewRow)
{
    const CounterColumns &c = ColumnsOf(move.counter);
    const QDateTime now = WriteTime();
    if (plainMove(move)) {
        const Increment i = balanceIncrement(key, move, now);
        // most lines meet an existing row: one statement for them
        if (db::exec(stk, i.sql, i.values) > 0)
            return;
        EnsureBalanceRow(stk, key, unitCostOfNewRow ? unitCostOfNewRow() : 0.0);
        db::exec(stk, i.sql, i.values);
        return;
    }
    // the row stays locked from this read to the commit: a posting that
    // moved it meanwhile is waited for, never written over
    const std::vector<db::Row> rows = LockBalanceRow(stk, key, readStatement(c), unitCostOfNewRow);
    const db::Row &r = rows.front();
    const double avg = r.at(1).toDouble();
    const double cost = move.withCost ? move.quantity * avg : 0.0;
    QVariantList values{roundQty(r.at(0).toDouble() + move.balance), roundQty(r.at(2).toDouble() + move.quantity),
                        move.withCost ? roundCost(r.at(3).toDouble() + cost) : r.at(3)};
    if (c.yearQuantity)
        values << roundQty(r.at(4).toDouble() + move.quantity)
               << (move.withCost ? roundCost(r.at(5).toDouble() + cost) : r.at(5));
    values << now << key.store << key.plulinkid;
    db::exec(stk, writeStatement(c), values);
}

// ---- BalanceMoves -----------------------------------------------------------------------

struct BalanceMoves::Pending {
    BalanceKey key;
    Increment increment;
    double unitCostOfNewRow = 0;
    // a transfer's side: a missing row is made as a transfer makes it, and
    // the move then runs without the average and the codes
    std::optional<StoreMove> transfer;
    QDateTime now;
};

struct BalanceMoves::Shape {
    Shape(db::Database stk, int number, const QString &sql, const QStringList &types, int rowsPerBlock)
        : number(number), batch(stk, sql, types, rowsPerBlock)
    {
        batch.checkRows();
    }
    int number;
    db::BatchStatement batch;
    std::vector<Pending> pending;   // the moves added since the last flush, in order
    qint64 first = 0;               // the batch's number of pending.front()
    size_t missedSeen = 0;          // missed rows already made
};

namespace {

QString rowOf(const BalanceKey &key)
{
    // the engine compares codes without their trailing blanks
    auto bare = [](const QString &s) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == u' ')
            --n;
        return s.left(n);
    };
    return bare(key.store) + QChar(0x1f) + bare(key.plulinkid);
}

} // namespace

BalanceMoves::BalanceMoves(db::Database stk, int rowsPerBlock)
    : m_stk(stk),
      m_rowsPerBlock(rowsPerBlock > 0 ? rowsPerBlock : db::RowsPerBlockFor(stk))
{
}

BalanceMoves::~BalanceMoves() = default;

BalanceMoves::Shape &BalanceMoves::shapeOf(int number, const QString &sql, const QStringList &types)
{
    for (const auto &shape : m_shapes)
        if (shape->number == number)
            return *shape;
    m_shapes.push_back(std::make_unique<Shape>(m_stk, number, sql, types, m_rowsPerBlock));
    return *m_shapes.back();
}

void BalanceMoves::hold(const BalanceKey &key, Shape &shape, Pending pending)
{
    const QString row = rowOf(key);
    // one row's moves stay in one statement, in the order added
    if (Shape *holding = m_held.value(row); holding && holding != &shape)
        flush();
    m_held.insert(row, &shape);
    const QVariantList values = pending.increment.values;
    shape.pending.push_back(std::move(pending));
    shape.batch.add(values);
}

void BalanceMoves::move(const BalanceKey &key, const BalanceMove &move, double unitCostOfNewRow)
{
    if (!plainMove(move)) {
        // the locked read must see every earlier move of the row
        settle(key);
        MoveBalance(m_stk, key, move, [unitCostOfNewRow] { return unitCostOfNewRow; });
        return;
    }
    Pending p{key, balanceIncrement(key, move, WriteTime()), unitCostOfNewRow, std::nullopt, {}};
    Shape &shape = shapeOf(p.increment.shape, p.increment.sql, p.increment.types);
    hold(key, shape, std::move(p));
}

void BalanceMoves::move(const BalanceKey &key, const StoreMove &move, double unitCostOfNewRow)
{
    const QDateTime now = WriteTime();
    Pending p{key, stockIncrement(key, move, now, true), unitCostOfNewRow, move, now};
    Shape &shape = shapeOf(p.increment.shape, p.increment.sql, p.increment.types);
    hold(key, shape, std::move(p));
}

void BalanceMoves::settle(const BalanceKey &key)
{
    if (m_held.contains(rowOf(key)))
        flush();
}

int BalanceMoves::held() const
{
    int n = 0;
    for (const auto &shape : m_shapes)
        n += int(shape->pending.size());
    return n;
}

void BalanceMoves::flush()
{
    m_held.clear();
    for (const auto &shape : m_shapes) {
        Shape &s = *shape;
        if (s.pending.empty())
            continue;
        std::vector<Pending> pending = std::move(s.pending);
        s.pending.clear();
        const qint64 first = s.first;
        s.first += qint64(pending.size());
        s.batch.flush();
        // rows without a balance row yet, made in the order their moves
        // came, each move then run as the single path runs it: the first
        // of a row after the row is made, the next ones whole
        QSet<QString> made;
        const std::vector<qint64> &missed = s.batch.missedRows();
        // the missing rows are made together first (plain moves' rows as
        // EnsureBalanceRow makes each: balance 0, the unit cost; transfers'
        // as a transfer makes its row), so that they are stored with room
        // to grow; moves of other rows commute with them, and each row's
        // own moves still run in their order
        {
            std::vector<QVariantList> newRows, newTransferRows;
            QSet<QString> listed;
            for (size_t m = s.missedSeen; m < missed.size(); ++m) {
                const Pending &p = pending.at(size_t(missed.at(m) - first));
                if (listed.contains(rowOf(p.key)))
                    continue;
                listed.insert(rowOf(p.key));
                if (p.transfer) {
                    newTransferRows.push_back(transferRow(p.key, p.unitCostOfNewRow, p.now));
                } else {
                    newRows.push_back({p.key.store, p.key.plucode, p.key.linkcode, p.key.plulinkid, 0.0,
                                       roundCost(p.unitCostOfNewRow), WriteTime()});
                }
            }
            MakeBalanceRows(m_stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BALANCE", "S_AVGCOST", "S_UPDATE"},
                            newRows, true);
            MakeBalanceRows(m_stk, TransferRowColumns, newTransferRows, true);
        }
        for (; s.missedSeen < missed.size(); ++s.missedSeen) {
            const Pending &p = pending.at(size_t(missed.at(s.missedSeen) - first));
            // every missed row was made above (or by another user meanwhile)
            const QString row = rowOf(p.key);
            if (!p.transfer || made.contains(row)) {
                db::exec(m_stk, p.increment.sql, p.increment.values);
                continue;
            }
            // a transfer's first move of a row it found missing keeps the
            // unit cost the row starts with
            made.insert(row);
            const Increment plain = stockIncrement(p.key, *p.transfer, p.now, false);
            db::exec(m_stk, plain.sql, plain.values);
        }
    }
}

void TakeReturned(db::Database stk, const BalanceKey &key, const ReturnOut &out,
                  const std::function<double()> &unitCostOfNewRow)
{
    const QString read = QStringLiteral(
        "SELECT S_BALANCE, S_AVGCOST, S_RETURN, S_RETURN_COST, S_YRETURN, S_YRETURN_COST FROM STK_MOVEMENT"
        " WHERE S_STORE = ? AND S_PLULINKID = ?");
    const std::vector<db::Row> rows = LockBalanceRow(stk, key, read, unitCostOfNewRow);
    const db::Row &r = rows.front();
    const double balance = r.at(0).toDouble(), average = r.at(1).toDouble();
    const double q = out.quantity;
    double cost = 0;
    const bool costs = out.cost.has_value() || out.costAtAverage;
    if (out.cost)
        cost = *out.cost;
    else if (out.costAtAverage)
        cost = q * average;
    double newAverage = average;
    if (out.recomputeAverage) {
        const double v = balance * average - cost, n = balance - q;
        if (n > 0 && v > 0)
            newAverage = roundCost(v / n);
    }
    db::exec(stk,
             "UPDATE STK_MOVEMENT SET S_BALANCE = ?, S_AVGCOST = ?, S_RETURN = ?, S_RETURN_COST = ?, S_YRETURN = ?,"
             " S_YRETURN_COST = ?, S_PLUCODE = ?, S_LINKCODE = ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
             {roundQty(balance - q), newAverage, roundQty(r.at(2).toDouble() + q),
              costs ? roundCost(r.at(3).toDouble() + cost) : r.at(3).toDouble(), roundQty(r.at(4).toDouble() + q),
              costs ? roundCost(r.at(5).toDouble() + cost) : r.at(5).toDouble(), key.plucode, key.linkcode,
              WriteTime(), key.store, key.plulinkid});
}

void AddCommitIn(db::Database stk, const BalanceKey &key, double quantity,
                 const std::function<double()> &costOfNewRow)
{
    if (!GENERAL_ROUNDING_CALCULATION) {
        // without rounding the sum is the database's, in one statement
        const QString add = QStringLiteral("UPDATE STK_MOVEMENT SET S_COMMIT_IN = COALESCE(S_COMMIT_IN, 0) + ?,"
                                           " S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
        const QVariantList values{quantity, WriteTime(), key.store, key.plulinkid};
        if (db::exec(stk, add, values) > 0)
            return;
        EnsureBalanceRow(stk, key, costOfNewRow ? costOfNewRow() : 0.0);
        db::exec(stk, add, values);
        return;
    }
    const std::vector<db::Row> rows = LockBalanceRow(
        stk, key, "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", costOfNewRow);
    db::exec(stk, "UPDATE STK_MOVEMENT SET S_COMMIT_IN = ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
             {roundQty(rows.front().at(0).toDouble() + quantity), WriteTime(), key.store,
              key.plulinkid});
}

} // namespace stock

#include "shell/StoreLock.h"

namespace stock {

namespace {
std::atomic<int> storeWait{0};
}

void SetStoreWait(int milliseconds)
{
    storeWait = std::max(0, milliseconds);
}

int StoreWait()
{
    return storeWait;
}

StoreHold::Outcome StoreHold::take(const QString &letter, QString *error,
                                   const std::function<bool(qint64 waitedMs)> &waiting)
{
    if (m_held)
        return Outcome::Taken;
    QElapsedTimer waited;
    waited.start();
    StoreLockStatus status{LockResult::Busy, QString()};
    for (int look = 1;; ++look) {
        // The first look takes the mark at once: the conditional write tests
        // that the store is free (or its holder dead) itself, so a free store
        // costs one statement. A store found busy is then watched by reads,
        // and written only once a read finds it free.
        status = look == 1 ? StoreLockStatus{LockResult::Taken, QString()} : CheckStoreFree(m_sys, m_store);
        if (status.result == LockResult::Taken)
            status = WriteDocumentUpdate(m_sys, m_store, letter);
        if (status.result != LockResult::Busy)
            break;
        const qint64 left = StoreWait() - waited.elapsed();
        if (left <= 0 || (waiting && !waiting(waited.elapsed())))
            break;
        // clerks waiting for one store look at different moments; a
        // posting takes a second or more, so looks soon grow sparser
        const int pause = QRandomGenerator::global()->bounded(20, 60) * std::min(look, 5);
        QThread::msleep(ulong(std::min<qint64>(pause, left)));
    }
    if (error)
        *error = status.error;
    m_held = status.result == LockResult::Taken;
    switch (status.result) {
    case LockResult::Taken: return Outcome::Taken;
    case LockResult::Busy: return Outcome::Busy;
    case LockResult::Failed: break;
    }
    return Outcome::Failed;
}

void StoreHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    WriteDocumentUpdate(m_sys, m_store, QString());
}

} // namespace stock

namespace stock {

// The sale group's columns: the sale counter with its cost twin and year
// twins, the second sales accumulator with its cost twin, and the discount
// and amount with their year twins.
QString SaleUpdateStatement()
{
    const CounterColumns &s = ColumnsOf(Counter::Sale);
    const CounterColumns &d = ColumnsOf(Counter::SecondSale);
    return QStringLiteral("UPDATE STK_MOVEMENT SET %1 = %1 + ?, %3 = %3 + ?, %5 = %5 + ?,"
                          " %2 = %2 + ?, %4 = %4 + ?, %6 = %6 + ?,"
                          " S_SALE_DISC = S_SALE_DISC + ?, S_YSALE_DISC = S_YSALE_DISC + ?,"
                          " S_SALE_AMT = S_SALE_AMT + ?, S_YSALE_AMT = S_YSALE_AMT + ?,"
                          " S_BALANCE = S_BALANCE - ?, S_UPDATE = CURRENT_TIMESTAMP,"
                          " S_LSDATE = CASE WHEN S_LSDATE IS NULL OR S_LSDATE < ? THEN ? ELSE S_LSDATE END"
                          " WHERE S_STORE = ? AND S_PLULINKID = ?")
        .arg(s.quantity, s.cost, s.yearQuantity, s.yearCost, d.quantity, d.cost);
}

NewBalanceRow NewSaleRow(const BalanceKey &key, const SaleGroup &g, double unitCostOfNewRow)
{
    // what PostSale's increment leaves in a row of the table's defaults
    const CounterColumns &s = ColumnsOf(Counter::Sale);
    const CounterColumns &d = ColumnsOf(Counter::SecondSale);
    const QVariant date = g.closeDate.isValid() ? QVariant(g.closeDate.startOfDay()) : QVariant();
    return {{"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", s.quantity, s.yearQuantity, d.quantity,
             s.cost, s.yearCost, d.cost, "S_SALE_DISC", "S_YSALE_DISC", "S_SALE_AMT", "S_YSALE_AMT", "S_BALANCE",
             "S_LSDATE"},
            {key.store, key.plucode, key.linkcode, key.plulinkid, unitCostOfNewRow, g.quantity, g.quantity, g.quantity,
             g.cost, g.cost, g.cost, g.discount, g.discount, g.amount, g.amount,
             0.0 - (g.movesBalance ? g.quantity : 0.0), date}};
}

void StampNewSaleRow(db::Database stk, const BalanceKey &key)
{
    db::exec(stk, "UPDATE STK_MOVEMENT SET S_UPDATE = CURRENT_TIMESTAMP WHERE S_STORE = ? AND S_PLULINKID = ?",
             {key.store, key.plulinkid});
}

NewBalanceRow NewPackagePartRow(const BalanceKey &part, double quantity, bool movesBalance, double unitCostOfNewRow,
                                const QDateTime &now)
{
    const CounterColumns &h = ColumnsOf(Counter::PackageSale);
    return {{"S_STORE", "S_PLULINKID", "S_PLUCODE", "S_LINKCODE", "S_AVGCOST", "S_BALANCE", h.quantity, h.yearQuantity,
             "S_UPDATE"},
            {part.store, part.plulinkid, part.plucode, part.linkcode, unitCostOfNewRow,
             0.0 - (movesBalance ? quantity : 0.0), quantity, quantity, now}};
}

bool PostSale(db::Database stk, const BalanceKey &key, const SaleGroup &g, double unitCostOfNewRow)
{
    static const QString update = SaleUpdateStatement();
    const double balance = g.movesBalance ? g.quantity : 0.0;
    const QVariant date = g.closeDate.startOfDay();
    const QVariantList values{g.quantity, g.quantity, g.quantity, g.cost, g.cost, g.cost, g.discount, g.discount,
                              g.amount, g.amount, balance, date, date, key.store, key.plulinkid};
    if (db::exec(stk, update, values) > 0)
        return true;
    // a new row holding the sale; one another writer made first takes it
    // as any other row
    const NewBalanceRow row = NewSaleRow(key, g, unitCostOfNewRow);
    if (MakeBalanceRows(stk, row.columns, {row.values}, true) > 0)
        StampNewSaleRow(stk, key);
    else
        db::exec(stk, update, values);
    return false;
}

bool PostPackagePartSale(db::Database stk, const BalanceKey &part, double quantity, bool movesBalance,
                         double unitCostOfNewRow, const QDateTime &now)
{
    const CounterColumns &h = ColumnsOf(Counter::PackageSale);
    static const QString update =
        QStringLiteral("UPDATE STK_MOVEMENT SET %1 = %1 + ?, %2 = %2 + ?, S_BALANCE = S_BALANCE - ?, S_UPDATE = ?"
                       " WHERE S_STORE = ? AND S_PLULINKID = ?")
            .arg(h.quantity, h.yearQuantity);
    const QVariantList values = {quantity, quantity, movesBalance ? quantity : 0.0, now, part.store, part.plulinkid};
    if (db::exec(stk, update, values) > 0)
        return true;
    // a new row holding the part's sale; one another writer made meanwhile
    // takes it just the same
    const NewBalanceRow row = NewPackagePartRow(part, quantity, movesBalance, unitCostOfNewRow, now);
    if (MakeBalanceRows(stk, row.columns, {row.values}, true) == 0)
        db::exec(stk, update, values);
    return false;
}

} // namespace stock

namespace stock {

void CountStock(db::Database stk, const BalanceKey &key, double quantity, bool counts, const QDate &countDate,
                const std::function<double()> &unitCostOfNewRow)
{
    const QDateTime now = WriteTime();
    const QVariant date = countDate.isValid() ? QVariant(QDateTime(countDate, QTime(0, 0))) : QVariant();
    if (!counts) {
        // a row that keeps no stock of its own takes only the store and date
        const QString touch = QStringLiteral(
            "UPDATE STK_MOVEMENT SET S_LCDATE = ?, S_PLUCODE = ?, S_LINKCODE = ?, S_UPDATE = ?"
            " WHERE S_STORE = ? AND S_PLULINKID = ?");
        const QVariantList values{date, key.plucode, key.linkcode, now, key.store, key.plulinkid};
        if (db::exec(stk, touch, values) > 0)
            return;
        EnsureBalanceRow(stk, key, unitCostOfNewRow ? unitCostOfNewRow() : 0.0);
        db::exec(stk, touch, values);
        return;
    }
    // One increment in SQL, which also takes the row for the transaction,
    // so another writer's change is never written over; with the rounding
    // switch on the sums are read back and written once more only where
    // rounding changes them.
    const QString add = QStringLiteral(
        "UPDATE STK_MOVEMENT SET S_STKTAKE = COALESCE(S_STKTAKE, 0) + ?, S_BALANCE = COALESCE(S_BALANCE, 0) + ?,"
        " S_STKTAKE_FLAG = 'K', S_LCDATE = ?, S_PLUCODE = ?, S_LINKCODE = ?, S_UPDATE = ?"
        " WHERE S_STORE = ? AND S_PLULINKID = ?");
    const QVariantList values{quantity, quantity, date, key.plucode, key.linkcode, now, key.store, key.plulinkid};
    if (db::exec(stk, add, values) == 0) {
        EnsureBalanceRow(stk, key, unitCostOfNewRow ? unitCostOfNewRow() : 0.0);
        db::exec(stk, add, values);
    }
    if (!GENERAL_ROUNDING_CALCULATION)
        return;
    const std::vector<db::Row> sums = db::rows(
        stk, "SELECT S_STKTAKE, S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {key.store, key.plulinkid});
    if (sums.empty())
        return;
    const double counted = roundQty(sums.front().at(0).toDouble()), balance = roundQty(sums.front().at(1).toDouble());
    if (counted != sums.front().at(0).toDouble() || balance != sums.front().at(1).toDouble())
        db::exec(stk, "UPDATE STK_MOVEMENT SET S_STKTAKE = ?, S_BALANCE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
                 {counted, balance, key.store, key.plulinkid});
}

CountedSerial CountSerial(db::Database stk, const SerialMove &move, const QDate &today)
{
    const QVariant modified = QDateTime(today, QTime(0, 0));
    if (db::exists(stk, "SELECT 1 FROM STK_MOVEMENT_SN WHERE S_PLULINKID = ? AND S_SN = ?",
                   {move.plulinkid, move.serial})) {
        const int marked = db::exec(stk,
                                    "UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = 'FOUND', S_MODIFY_DATE = ?"
                                    " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE = ?",
                                    {modified, move.plulinkid, move.serial, move.store});
        return marked > 0 ? CountedSerial::Marked : CountedSerial::OtherStore;
    }
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_DATE_IN, S_REFNO_IN,"
             " S_DOCUMENT_IN, S_REMARK_2, S_MODIFY_DATE) VALUES (?, ?, ?, 'X', ?, ?, ?, ?, 'FOUND', ?)",
             {move.plulinkid, move.serial, move.store, move.store,
              move.documentDate.isValid() ? QVariant(QDateTime(move.documentDate, QTime(0, 0))) : QVariant(),
              move.refNo, move.letter, modified});
    return CountedSerial::Inserted;
}

int MarkSerialsNotFound(db::Database stk, const QString &store, const QDate &today)
{
    // Rows brought in by receivings and transfers carry no S_REMARK_2: they
    // are not found too, or the month end would never write them off.
    return db::exec(stk,
                    "UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = 'NOTFOUND', S_MODIFY_DATE = ?"
                    " WHERE S_STORE = ? AND S_STATUS = 'X' AND S_REMARK_2 IS DISTINCT FROM 'FOUND'",
                    {QDateTime(today, QTime(0, 0)), store});
}

} // namespace stock

namespace stock {

namespace {

// Runs `sql` (which ends in " IN ") once per chunk of keys, the keys bound
// after `leading`. Returns the rows changed.
int execInChunks(db::Database stk, const QString &sql, const QVariantList &leading, const QStringList &keys)
{
    int changed = 0;
    for (qsizetype from = 0; from < keys.size(); from += InListChunk) {
        const QStringList chunk = keys.mid(from, InListChunk);
        QVariantList values = leading;
        for (const QString &key : chunk)
            values << key;
        changed += db::exec(stk, sql + BoundList(int(chunk.size())), values);
    }
    return changed;
}

} // namespace

PreparationCounts PrepareBalances(db::Database stk, const QString &store, const std::vector<PreparedItem> &items,
                                  const std::function<std::vector<PreparedPart>(const QString &package)> &partsOf,
                                  const PreparationWrites &writes)
{
    // The store's rows and their flags, read once; the walk below keeps the
    // flags as the item-by-item rule would leave them. "Data New" starts
    // from every flag "N".
    QHash<QString, QString> flags;
    QHash<QString, QString> stored;   // the flags as they are in the table
    {
        const auto rows = db::rows(
            stk, QStringLiteral("SELECT S_PLULINKID, S_STKTAKE_FLAG FROM STK_MOVEMENT WHERE S_STORE = ?"), {store});
        flags.reserve(qsizetype(rows.size()));
        stored.reserve(qsizetype(rows.size()));
        for (const db::Row &row : rows) {
            const QString id = row.at(0).toString();
            const QString flag = row.at(1).toString().trimmed();
            stored.insert(id, row.at(1).isNull() ? QString() : flag);
            flags.insert(id, writes.dataNew ? QStringLiteral("N") : flag);
        }
    }

    struct NewRow {
        QString plulinkid, plucode, linkcode;
        std::optional<double> averageCost;
    };
    std::vector<NewRow> inserts;
    QStringList taken;    // existing rows the flag rule takes
    QStringList zeroed;   // existing rows of packages, zeroed whatever their flag
    QSet<QString> made;   // rows this run makes (already in their final state)

    const auto takeByRule = [&](const QString &id) {
        QString &flag = flags[id];
        const bool applies = writes.dataNew ? flag != QLatin1String("Y") : flag == QLatin1String("N");
        if (!applies)
            return;
        flag = QStringLiteral("Y");
        if (!made.contains(id))
            taken << id;
    };
    // A missing row is made already flagged: a new row's flag "N" always
    // lets the rule take it, and its balances are 0.
    const auto makeRow = [&](const QString &id, const QString &plucode, const QString &linkcode,
                             std::optional<double> cost) {
        inserts.push_back({id, plucode, linkcode, cost});
        made.insert(id);
        flags.insert(id, QStringLiteral("Y"));
    };

    const int itemCount = int(items.size());
    int itemNo = 0;
    for (const PreparedItem &item : items) {
        if (writes.onItem)
            writes.onItem(++itemNo, itemCount, item);
        if (item.type == QLatin1String("SI"))
            continue;
        const bool exists = flags.contains(item.plulinkid);
        if (item.type == QLatin1String("HM")) {
            if (!exists)
                makeRow(item.plulinkid, item.plucode, item.linkcode, item.unitCost);
            else {
                flags[item.plulinkid] = QStringLiteral("Y");
                if (!made.contains(item.plulinkid))
                    zeroed << item.plulinkid;
            }
            for (const PreparedPart &part : partsOf(item.plulinkid)) {
                if (!flags.contains(part.plulinkid))
                    makeRow(part.plulinkid, part.plucode, part.linkcode, std::nullopt);
                else
                    takeByRule(part.plulinkid);
            }
            continue;
        }
        if (!exists) {
            if (!writes.skipCreateAll)
                makeRow(item.plulinkid, item.plucode, item.linkcode, item.unitCost);
            continue;
        }
        takeByRule(item.plulinkid);
    }

    // Each row by its key through one prepared statement (an IN list over
    // the key's second column makes the engine walk the store's whole index
    // range once per list), and each row once.
    PreparationCounts counts;
    const QString byKey = QStringLiteral(" WHERE S_STORE = ? AND S_PLULINKID = ?");
    // "Add-On" repeats its rule in the statement; "Data New" decided it on flags it resets itself
    const QString flagRule = writes.dataNew ? QString() : QStringLiteral(" AND S_STKTAKE_FLAG = 'N'");
    const QString flagOnly = QStringLiteral("UPDATE STK_MOVEMENT SET S_STKTAKE = 0, S_STKTAKE_FLAG = 'Y', S_UPDATE = ?");
    const QString take = writes.freeze ? QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE_PREV = S_BALANCE,"
                                                        " S_BALANCE = 0, S_STKTAKE = 0, S_STKTAKE_FLAG = 'Y',"
                                                        " S_UPDATE = ?") +
                                             byKey + flagRule
                                       : flagOnly + byKey + flagRule;
    // after the rule: a package that was also taken as a component ends zeroed
    const QString zero = writes.freeze ? QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE_PREV = 0, S_BALANCE = 0,"
                                                        " S_STKTAKE = 0, S_STKTAKE_FLAG = 'Y', S_UPDATE = ?") +
                                             byKey
                                       : flagOnly + byKey;
    if (writes.dataNew) {
        // the rows this run does not take drop out of the count
        const QSet<QString> touched(taken.cbegin(), taken.cend());
        const QSet<QString> packages(zeroed.cbegin(), zeroed.cend());
        const QString reset = QStringLiteral("UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'N'") + byKey;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (it.value() != QLatin1String("N") && !touched.contains(it.key()) && !packages.contains(it.key()))
                db::exec(stk, reset, {store, it.key()});
    }
    for (const QString &id : taken)
        counts.frozen += db::exec(stk, take, {writes.now, store, id});
    for (const QString &id : zeroed)
        counts.frozen += db::exec(stk, zero, {writes.now, store, id});

    // the new rows made together, those with a cost and those without
    std::vector<QVariantList> withCost, withoutCost;
    for (const NewRow &row : inserts) {
        if (row.averageCost)
            withCost.push_back({store, row.plulinkid, row.plucode, row.linkcode, *row.averageCost, 0.0, 0.0, 0.0,
                                QStringLiteral("Y"), writes.now});
        else
            withoutCost.push_back(
                {store, row.plulinkid, row.plucode, row.linkcode, 0.0, 0.0, 0.0, QStringLiteral("Y"), writes.now});
    }
    MakeBalanceRows(stk, {"S_STORE", "S_PLULINKID", "S_PLUCODE", "S_LINKCODE", "S_AVGCOST", "S_BALANCE",
                          "S_BALANCE_PREV", "S_STKTAKE", "S_STKTAKE_FLAG", "S_UPDATE"},
                    withCost);
    MakeBalanceRows(stk, {"S_STORE", "S_PLULINKID", "S_PLUCODE", "S_LINKCODE", "S_BALANCE", "S_BALANCE_PREV",
                          "S_STKTAKE", "S_STKTAKE_FLAG", "S_UPDATE"},
                    withoutCost);
    counts.inserted = int(inserts.size());
    counts.frozen += counts.inserted;
    return counts;
}

int MarkSerialsForCount(db::Database stk, const QString &store, const std::optional<QStringList> &items,
                        bool clearCount, const QDate &today)
{
    const QString mark = QStringLiteral("UPDATE STK_MOVEMENT_SN SET S_STATUS = 'X', S_MODIFY_DATE = ?"
                                        " WHERE S_STATUS = 'F' AND S_STORE = ?");
    const QString clear = QStringLiteral("UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = ''"
                                         " WHERE S_STATUS = 'X' AND S_STORE = ? AND S_REMARK_2 <> ''");
    const QDateTime stamp(today, QTime(0, 0));
    int marked = 0;
    if (!items) {
        marked = db::exec(stk, mark, {stamp, store});
        if (clearCount)
            db::exec(stk, clear, {store});
        return marked;
    }
    marked = execInChunks(stk, mark + QStringLiteral(" AND S_PLULINKID IN "), {stamp, store}, *items);
    if (clearCount)
        execInChunks(stk, clear + QStringLiteral(" AND S_PLULINKID IN "), {store}, *items);
    return marked;
}

} // namespace stock
