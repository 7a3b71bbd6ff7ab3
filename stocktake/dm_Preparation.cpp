/*
 * Prepares a store for a stock count: it selects items from the master, has their balances and
 * serials prepared, and rebuilds or extends the store's count lists and period row. Run is the
 * entry: it checks the store and the master's codes, takes the store's process mark, and calls
 * runInTransaction, which does the database work in one transaction over m_stk and m_his. m_app is
 * only read. The remaining methods answer questions for the screens, such as which months are
 * closed and which stores can still be prepared in a batch.
 */
#include "stocktake/dm_Preparation.h"
#include "platform/db/LostCommit.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/StoreLock.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <stdexcept>

using stocktake::MonthState;
using stocktake::PreparationRanges;

namespace {

QString text(const QVariant &v)
{
    return v.toString().trimmed();
}

// The store's process mark, let go however the run ends.
class StoreMark {
public:
    StoreMark(db::Database sys, QString store) : m_sys(sys), m_store(std::move(store)) {}
    // Clears the mark only if this object took it, so a run turned away from a busy store does not
    // release the mark of the run that holds it.
    ~StoreMark()
    {
        if (m_held)
            WriteDocumentUpdate(m_sys, m_store, QString());
    }
    // Call this before relying on the mark; the status goes back to the caller for its error text.
    StoreLockStatus take(const QString &mark)
    {
        const StoreLockStatus status = WriteDocumentUpdate(m_sys, m_store, mark);
        m_held = status.result == LockResult::Taken;
        return status;
    }

private:
    db::Database m_sys;
    QString m_store;
    bool m_held = false;
};

} // namespace

TdmPreparation::TdmPreparation(db::Database sys, db::Database app, db::Database stk, db::Database his)
    : m_sys(sys), m_app(app), m_stk(stk), m_his(his)
{
}

std::vector<TdmPreparation::Store> TdmPreparation::Stores() const
{
    std::vector<Store> stores;
    for (const db::Row &r : db::rows(m_sys, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_STORE ORDER BY M_CODE"))
        stores.push_back({text(r[0]), text(r[1]), text(r[2])});
    return stores;
}

bool TdmPreparation::StoreExists(const QString &store) const
{
    // A blank code is answered without a query. The code is trimmed here, so callers may pass it
    // padded.
    return !store.trimmed().isEmpty() &&
           db::exists(m_sys, "SELECT 1 FROM MAS_STORE WHERE M_CODE = ?", {store.trimmed()});
}

QStringList TdmPreparation::Codes(const QString &masterTable) const
{
    // The table name becomes part of the SQL text, because a ? can stand for a value but not for a
    // table. Hence the fixed list, and the exception for any other name.
    static const QStringList tables{"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF"};
    if (!tables.contains(masterTable))
        throw std::invalid_argument("not a range table");
    QStringList codes;
    for (const db::Row &r : db::rows(m_app, "SELECT M_CODE FROM " + masterTable + " ORDER BY M_CODE"))
        codes << text(r[0]);
    return codes;
}

QDate TdmPreparation::LastPrepared(const QString &store, const QString &period) const
{
    const QVariant last = db::scalar(m_stk, "SELECT MAX(S_DATE) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = ?",
                                     {period, store});
    // MAX over no rows still returns one row, holding NULL; a store never prepared in that period
    // therefore gives an invalid QDate.
    return last.isNull() ? QDate() : last.toDateTime().date();
}

MonthState TdmPreparation::CheckMonth(const QString &store, const QDate &monthEnd) const
{
    // Period rows are matched on the exact time, midnight of the month's last day.
    // runInTransaction writes them with the same value, and the two must stay alike.
    const QDateTime day(monthEnd, QTime(0, 0));
    const QString sql = "SELECT 1 FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = ? AND S_DATE = ?";
    // Closed is tested first, so a month with both an "M" and a "P" row counts as closed. With a
    // "P" row alone it is AddOn, with neither it is DataNew.
    if (db::exists(m_stk, sql, {"M", store, day}))
        return MonthState::Closed;
    return db::exists(m_stk, sql, {"P", store, day}) ? MonthState::AddOn : MonthState::DataNew;
}

// Reads the items to prepare into m_selection, which the steps of runInTransaction then share. The
// range ends are included, and an item must lie within all five ranges; NULL in one of those
// columns matches no range. Without the filter the whole master is taken.
void TdmPreparation::BuildSelection(const PreparationRanges &ranges)
{
    QString sql = "SELECT M_PLULINKID, M_PLUCODE, M_LINKCODE, M_TYPE, M_UNITCOST, M_DESC, M_COLOR, M_SIZE, M_BRAND,"
                  " M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_ODESC, M_BARCODE, M_ALU, M_STOCKPACK, M_CS_ROW,"
                  " M_CS_COL, M_SALEPACK, M_CS, M_SN FROM MAS_STOCK";
    QVariantList values;
    if (ranges.filtered) {
        sql += " WHERE M_BRAND >= ? AND M_BRAND <= ? AND M_CATEGORY >= ? AND M_CATEGORY <= ?"
               " AND M_GROUP >= ? AND M_GROUP <= ? AND M_DEPARTMENT >= ? AND M_DEPARTMENT <= ?"
               " AND M_SHELF >= ? AND M_SHELF <= ?";
        values = {ranges.brandFrom,      ranges.brandTo,      ranges.categoryFrom, ranges.categoryTo,
                  ranges.groupFrom,      ranges.groupTo,      ranges.departmentFrom, ranges.departmentTo,
                  ranges.shelfFrom,      ranges.shelfTo};
    }
    sql += " ORDER BY M_PLULINKID";
    const auto rows = db::rows(m_app, sql, values);
    // Replaced after the query has returned, so a failed read keeps the earlier selection together
    // with its m_ranges.
    m_selection.clear();
    m_selection.reserve(rows.size());
    for (const db::Row &r : rows) {
        // The indexes follow the SELECT list above, so a column added there in the middle shifts
        // all that come after it. Type and serial flag are trimmed because they are compared with
        // "HM" and "T"; the row and column values stay QVariant, which keeps a NULL.
        Item item;
        item.plulinkid = r[0].toString();
        item.plucode = r[1].toString();
        item.linkcode = r[2].toString();
        item.type = text(r[3]);
        item.unitCost = r[4].toDouble();
        item.desc = r[5].toString();
        item.color = r[6].toString();
        item.size = r[7].toString();
        item.brand = r[8].toString();
        item.category = r[9].toString();
        item.group = r[10].toString();
        item.department = r[11].toString();
        item.shelf = r[12].toString();
        item.odesc = r[13].toString();
        item.barcode = r[14].toString();
        item.alu = r[15].toString();
        item.stockpack = r[16].toString();
        item.csRow = r[17];
        item.csCol = r[18];
        item.salepack = r[19].toString();
        item.cs = r[20].toString();
        item.serial = text(r[21]);
        m_selection.push_back(std::move(item));
    }
    m_ranges = ranges;
}

// Looks at the whole master, not at the chosen ranges, so Run is also stopped by an item outside
// the selection.
std::vector<TdmPreparation::VerifyRow> TdmPreparation::Verify() const
{
    std::vector<VerifyRow> found;
    for (const db::Row &r : db::rows(m_app, "SELECT M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_BARCODE, M_ALU, M_LINKCODE"
                                            " FROM MAS_STOCK WHERE M_BARCODE = '' OR M_ALU = '' OR M_LINKCODE = ''"
                                            " ORDER BY M_PLULINKID"))
        found.push_back({text(r[0]), text(r[1]), text(r[2]), text(r[3]), text(r[4]), text(r[5]), text(r[6])});
    return found;
}

// Returns the outcome instead of throwing when the database work fails. The order matters: the
// cheap checks come first and leave no trace, the mark is taken next, and the transaction starts
// only once the mark is held.
TdmPreparation::RunOutcome TdmPreparation::Run(const RunRequest &request)
{
    RunOutcome outcome;
    const QString store = request.store.trimmed();
    if (!StoreExists(store)) {
        outcome.result = Result::StoreNotFound;
        return outcome;
    }
    if (!Verify().empty()) {
        outcome.result = Result::EmptyCodes;
        return outcome;
    }
    // Declared outside the try, so the mark is let go on each return below, and only after the
    // transaction inside runInTransaction has ended.
    StoreMark mark(m_sys, store);
    // The mark tells the kind of run: "Y" for a pre-listing, "X" for a preparation.
    const StoreLockStatus lock = mark.take(request.preListing ? "Y" : "X");
    if (lock.result != LockResult::Taken) {
        outcome.result = Result::StoreBusy;
        outcome.error = lock.error;
        return outcome;
    }
    outcome.started = Now();
    try {
        runInTransaction(request, outcome);
    } catch (const std::exception &e) {
        // whatever failed before the commit, nothing of the run stays; a
        // commit the connection cut is told as the databases tell it
        const db::RunOutcome told = db::failedRun(e);
        // An exception can also arrive for a commit that did go through. That case falls out of
        // the handler and is finished and logged as a success; the others return here as NotKnown
        // or RolledBack.
        if (told.outcome != db::CommitOutcome::Committed) {
            outcome.result =
                told.outcome == db::CommitOutcome::NotKnown ? Result::NotKnown : Result::RolledBack;
            outcome.error = db::errorText(e);
            outcome.message = told.message;
            TryWriteStockLog("#3  ", request.user, request.caption, told.logWord, AppPath, "Store : " + store);
            return outcome;
        }
    }
    outcome.finished = Now();
    // Same rule as dataNew in runInTransaction: a pre-listing is logged as "Data New" even when
    // addOn is set. Change both together.
    const QString option = request.preListing || !request.addOn ? "Data New" : "Add-On";
    TryWriteStockLog("#3  ", request.user, request.caption, "Prepare", AppPath, store + " : " + option);
    return outcome;
}

// Does the database work of a run. An exception from any step leaves before the commit at the end,
// so balances, lists and period row are kept together or not at all.
void TdmPreparation::runInTransaction(const RunRequest &request, RunOutcome &outcome)
{
    const QString store = request.store.trimmed();
    const bool dataNew = request.preListing || !request.addOn;
    const auto say = [&](const QString &line) {
        if (request.onLine)
            request.onLine(line);
    };
    // Taken once, so the balances, the serial marks and the note carry the same moment even when a
    // long run passes midnight.
    const QDateTime now = Now();

    db::Transaction transaction({m_stk, m_his});
    BuildSelection(request.ranges);

    // the packages' components, read once and grouped by package
    QHash<QString, std::vector<stock::PreparedPart>> parts;
    std::vector<stock::PreparedItem> items;
    items.reserve(m_selection.size());
    bool packages = false;
    for (const Item &item : m_selection) {
        items.push_back({item.plulinkid, item.plucode, item.linkcode, item.type, item.unitCost});
        packages = packages || item.type == "HM";
    }
    // The component table is read only when the selection holds an "HM" item.
    if (packages)
        for (const db::Row &r : db::rows(m_app, "SELECT M_PLULINKID, M_HMPLULINKID, M_HMPLUCODE, M_HMLINKCODE"
                                                " FROM MAS_STOCK_HM ORDER BY M_PLULINKID, M_HMPLULINKID"))
            parts[r[0].toString()].push_back({r[1].toString(), r[2].toString(), r[3].toString()});

    say("Preparing...");
    stock::PreparationWrites writes;
    writes.dataNew = dataNew;
    // A pre-listing asks for no freeze; it goes through the same balance step with that switch
    // off.
    writes.freeze = !request.preListing;
    writes.skipCreateAll = request.skipCreateAll;
    writes.now = now;
    if (request.onItem)
        writes.onItem = [&request](int i, int n, const stock::PreparedItem &item) {
            request.onItem(i, n, item.type, item.plulinkid);
        };
    // A package without component rows gets an empty list from value(), which also adds no entry
    // to the hash.
    outcome.counts = stock::PrepareBalances(
        m_stk, store, items,
        [&](const QString &package) { return parts.value(package); }, writes);
    if (!request.preListing)
        say("Preparing...Finally");
    say("Build Listing...");

    // No value means the run is not narrowed to items. A filtered run passes a list even when it
    // found no serial item, and that empty list must not be mistaken for no value.
    std::optional<QStringList> serialItems;
    if (request.ranges.filtered) {
        serialItems = QStringList();
        for (const Item &item : m_selection)
            if (item.serial == "T")
                serialItems->append(item.plulinkid);
    }
    outcome.serialsMarked = stock::MarkSerialsForCount(m_stk, store, serialItems, dataNew, now.date());

    // The deletes cover the store's whole list, also items outside the chosen ranges. They come
    // before the inserts below, which expect an empty list.
    if (dataNew) {
        db::exec(m_his, "DELETE FROM MAS_STOCK_TAKE WHERE M_CODE = ?", {store});
        db::exec(m_his, "DELETE FROM MAS_STOCK_TAKE_SN WHERE M_STORE = ?", {store});
    }

    // after "Data New" emptied the store's list every row is new
    const QString columns =
        "INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_ODESC, M_BARCODE, M_ALU,"
        " M_STOCKPACK, M_PLULINKID, M_LINKCODE, M_TYPE, M_CS_ROW, M_CS_COL, M_SALEPACK, M_UNITCOST, M_CS, M_GROUP,"
        " M_DEPARTMENT, M_CATEGORY, M_BRAND, M_SHELF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
        " ?, ?, ?, ?)";
    // "Add-On" updates the row with the same store, PLU code and link code, or inserts one, so
    // preparing an item twice does not list it twice.
    const QString list = dataNew ? "INSERT " + columns
                                 : "UPDATE OR INSERT " + columns + " MATCHING (M_CODE, M_PLUCODE, M_LINKCODE)";
    say(list);
    if (request.preListing)
        say("TakeLIST > MAS_STOCK_TAKE");
    QHash<QString, QString> plucodes;
    plucodes.reserve(qsizetype(m_selection.size()));
    for (const Item &i : m_selection) {
        // The 22 values stand in the order of the column list above; both have to change together.
        db::exec(m_his, list,
                 {store, i.plucode, i.desc, i.color, i.size, i.odesc, i.barcode, i.alu, i.stockpack, i.plulinkid,
                  i.linkcode, i.type, i.csRow, i.csCol, i.salepack, i.unitCost, i.cs, i.group, i.department,
                  i.category, i.brand, i.shelf});
        plucodes.insert(i.plulinkid, i.plucode);
    }
    outcome.listed = int(m_selection.size());

    // the serial list: every serial of the store waiting for the count
    const auto serials = db::rows(m_stk, "SELECT S_PLULINKID, S_SN FROM STK_MOVEMENT_SN WHERE S_STATUS = 'X'"
                                         " AND S_STORE = ? ORDER BY S_PLULINKID, S_SN",
                                  {store});
    // The serial query is bound to the store, not to the ranges, so it can return items this run
    // did not select. Their PLU codes are missing from the map and are fetched from the master
    // next.
    QStringList unknown;
    for (const db::Row &r : serials)
        if (!plucodes.contains(r[0].toString()) && !unknown.contains(r[0].toString()))
            unknown << r[0].toString();
    // The keys go out in portions to keep the IN list bounded: if the chunk were 500, 1200 keys
    // would take queries of 500, 500 and 200.
    for (qsizetype from = 0; from < unknown.size(); from += stock::InListChunk) {
        const QStringList chunk = unknown.mid(from, stock::InListChunk);
        QVariantList keys;
        for (const QString &k : chunk)
            keys << k;
        for (const db::Row &r : db::rows(m_app, "SELECT M_PLULINKID, M_PLUCODE FROM MAS_STOCK WHERE M_PLULINKID IN " +
                                                    stock::BoundList(int(chunk.size())),
                                         keys))
            plucodes.insert(r[0].toString(), r[1].toString());
    }
    const QString serialList =
        dataNew ? "INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN) VALUES (?, ?, ?, ?)"
                : "UPDATE OR INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN)"
                  " VALUES (?, ?, ?, ?) MATCHING (M_STORE, M_PLULINKID, M_SN)";
    for (const db::Row &r : serials) {
        const QString id = r[0].toString();
        // an item gone from the master keeps what of its key fits
        const QString plucode = plucodes.contains(id) ? plucodes.value(id) : id.left(15);
        db::exec(m_his, serialList, {store, plucode, id, r[1]});
    }
    outcome.serialsListed = int(serials.size());

    // the period row and its note
    const QString note = stocktake::PreparationNote(now, request.user, request.ranges) + "\r\n" + "\r\n";
    // A pre-listing writes its own period, "Q". CheckMonth and SearchStores do not look for it, so
    // a pre-listed month still counts as not prepared.
    const QString period = request.preListing ? "Q" : "P";
    const QDateTime day(request.monthEnd, QTime(0, 0));
    if (request.preListing)
        say("tblPeriod+Data New");
    else
        say(dataNew ? "Option Data [Data New]" : "Option Data [Add On]");
    // "Add-On" (and a second pre-listing of the month) appends its note to the row
    int appended = 0;
    // COALESCE is needed because NULL joined with text gives NULL in SQL, and the note would be
    // lost.
    if (!dataNew || request.preListing)
        appended = db::exec(m_stk, "UPDATE STK_PERIOD_CLOSE SET S_MEMO = COALESCE(S_MEMO, '') || ?"
                                   " WHERE S_DATE = ? AND S_STORE = ? AND S_PERIOD = ?",
                            {note, day, store, period});
    // Zero means that no row was updated or that no update was tried, as for a plain "Data New";
    // both cases need a new row.
    if (!appended)
        db::exec(m_stk, "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, ?, ?, ?)",
                 {day, store, period, note});
    if (!request.preListing)
        say(dataNew ? "Option Data [Data New] [Normal End]" : "Option Data [Add On] [Normal End]");

    // Stays the last step, so the row counts and messages above describe work that is not yet
    // final.
    transaction.commit();
}

// Lists the stores a batch run may take for the month, in the order of Stores(). A store without a
// period row is included.
std::vector<TdmPreparation::BatchStore> TdmPreparation::SearchStores(const QDate &monthEnd, bool excludePrepared) const
{
    QHash<QString, QString> state;   // store -> "P", or "M" when closed (which wins)
    for (const db::Row &r : db::rows(m_stk, "SELECT S_STORE, S_PERIOD FROM STK_PERIOD_CLOSE WHERE S_DATE = ?"
                                            " AND S_PERIOD IN ('P', 'M', 'Y')",
                                     {QDateTime(monthEnd, QTime(0, 0))})) {
        const QString period = text(r[1]);
        // A reference into the hash, created empty on first sight. Closed wins in either row
        // order: "P" then "Y" turns into "M", and "Y" then "P" stays "M", since a "P" is stored
        // only while nothing is known.
        QString &known = state[text(r[0])];
        if (known.isEmpty() || period != "P")
            known = period == "P" ? "P" : "M";
    }
    std::vector<BatchStore> listed;
    for (const Store &store : Stores()) {
        const QString found = state.value(store.code);
        // A closed store is left out regardless of excludePrepared; a prepared one only when the
        // caller asks for that.
        if (found == "M" || (found == "P" && excludePrepared))
            continue;
        listed.push_back({store.code, store.desc, found == "P"});
    }
    return listed;
}

// Appends one line to the day's file, creating folder and file when needed. Throws if either
// cannot be made, so a caller that must go on regardless has to catch it.
void TdmPreparation::WriteBatchLog(const QString &appPath, const QDateTime &now, const QString &text)
{
    const QString folder = appPath + "/Log/MassPreparation_Log";
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    QFile file(folder + "/" + now.toString("yyyyMMdd") + ".txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Cannot write " + file.fileName()).toStdString());
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    out << now.toString("yyyy-MM-dd hh:mm:ss AP") << ' ' << text << '\n';
}
