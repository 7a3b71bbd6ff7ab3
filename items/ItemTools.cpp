/*
 * Decides whether a window command may run on the current item and carries out the writes behind
 * the item tools. The functions work on the tables and databases held by the data module and take
 * the item from the current row of tblStock. Those that change several rows work inside a
 * transaction, commit, and then refresh the open tables that show the result. Refusals come back
 * as message texts, where an empty string means the work may go on or is done; database errors
 * travel to the caller as exceptions.
 */
#include "items/ItemTools.h"

#include "items/ItemRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/db/WriteConflicts.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHash>
#include <QSet>

QString ActivateDoneMessage(int created)
{
    return "Stock Activate Done !\n\r" + QString::number(created) + " Store Record Created.";
}

// ---- command preconditions ----------------------------------------------------------------

bool IsAttributeChild(const ItemFacts &item)
{
    // Both numbers must be positive: 3/2 is a child, while -1/-1 marks a parent and 3/0 is
    // neither.
    return item.type == "CS" && item.csRow > 0 && item.csCol > 0;
}

QString CommandRefusal(ItemCommand command, const ItemFacts &item)
{
    // When several refusals apply, the order of the tests inside a case decides which message the
    // user sees.
    const bool cs = item.type == "CS";
    switch (command) {
    case ItemCommand::Packaging:
    case ItemCommand::PurchaseWithPurchase:
        return item.editing ? SaveStockFirstMessage : QString();
    case ItemCommand::AttributeSize:
        if (item.editing)
            return SaveStockFirstMessage;
        // This takes in the parent at -1/-1 and a CS item still at 0/0, which both need master
        // rows to choose from. A half-filled pair such as 2/0 falls through to the child test and
        // is refused there.
        if (cs && item.csRow <= 0 && item.csCol <= 0)
            return item.attributeMasterRows ? QString() : NoAttributeMasterMessage;
        return IsAttributeChild(item) ? QString() : NotAttributeSizeMessage;
    case ItemCommand::UpdateChildren:
        if (item.editing)
            return SaveStockFirstMessage;
        if (!cs)
            return NotAttributeSizeMessage;
        // Both numbers must be exactly -1. An item at 0/0 passes the master test of AttributeSize
        // but is refused here.
        return item.csRow != -1 || item.csCol != -1 ? NotAttributeParentMessage : QString();
    case ItemCommand::OpeningBalance:
        // the type comes first: a package or a parent has no stock of its own
        if (item.type == "SI" || item.type == "HM" || (cs && item.csRow == -1 && item.csCol == -1))
            return NonInventoryMessage;
        return item.editing ? SaveStockFirstMessage : QString();
    case ItemCommand::FastTracking:
        return item.editing ? SaveDataFirstMessage : QString();
    case ItemCommand::PackageCalc:
        // Unlike the other commands, this one looks at the type alone and goes on even while the
        // item is being edited.
        return item.type == "HM" || item.type == "CP" ? QString() : NotPackageMessage;
    }
    return QString();
}

// ---- currency conversion --------------------------------------------------------------------

std::optional<double> ConvertAmount(Conversion direction, double amount, double foreign, double local)
{
    // Only the rate used as divisor is tested. With foreign 4 and local 1, 100 foreign becomes 100
    // / 4 * 1 = 25, and 25 local becomes 25 * 4 / 1 = 100.
    if (direction == Conversion::ForeignToLocal) {
        if (foreign == 0)
            return std::nullopt;
        return amount / foreign * local;
    }
    if (local == 0)
        return std::nullopt;
    return amount * foreign / local;
}

QString ZeroRateMessage(const QString &currency)
{
    return "Exchange Rate Of " + currency + " Is Zero !\r\nConversion denied.";
}

namespace {

struct Rate {
    double foreign = 0, local = 0;
};

QHash<QString, Rate> ratesOf(TdmStock &dm)
{
    // Codes are trimmed here and again when a link's currency is looked up, so padding cannot
    // prevent a match. If two rows trim to the same code, the one read later replaces the earlier.
    // An empty rate column reads as 0 and leads to the zero-rate refusal when it is the divisor.
    QHash<QString, Rate> rates;
    for (const db::Row &r : db::rows(dm.CoStockDB, "SELECT M_CODE, M_FOREIGN, M_LOCAL FROM MAS_EXCHANGE"))
        rates.insert(r[0].toString().trimmed(), Rate{r[1].toDouble(), r[2].toDouble()});
    return rates;
}

// The current item's key, or empty.
QString itemKey(TdmStock &dm)
{
    db::Table &stock = *dm.tblStock;
    return stock.active() && !stock.isEmpty() ? stock["M_PLULINKID"].asString() : QString();
}

// One try of the conversion (ConvertSupplierLinks) in a transaction of its own.
QString convertStoredLinks(TdmStock &dm, const QHash<QString, Rate> &rates, Conversion direction)
{
    // The direction swaps the two columns: one is read from the stored row, the other is written.
    // These fixed names are put into the SQL text, while the keys are bound as values.
    const char *source = direction == Conversion::ForeignToLocal ? "M_CURRENCY_AMT" : "M_ORDERCOST";
    const char *target = direction == Conversion::ForeignToLocal ? "M_ORDERCOST" : "M_CURRENCY_AMT";
    db::Table &links = *dm.tblStockSupp;
    // The transaction has to be open before the first read, because the row locks taken by WITH
    // LOCK last only as long as it does.
    db::Transaction transaction(dm.CoStockDB);
    struct Change {
        int row;
        double value;
    };
    // Results are kept with the row position of their link, and the second loop goes back by that
    // position. A refresh of the links therefore has to wait until the writes are finished.
    std::vector<Change> changes;
    for (links.first(); !links.eof(); links.next()) {
        const std::vector<db::Row> stored =
            db::rows(dm.CoStockDB,
                     QStringLiteral("SELECT M_CURRENCY, %1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? AND M_SUPPLIER = ?"
                                    " WITH LOCK")
                         .arg(QLatin1String(source)),
                     {links["M_PLULINKID"].asString(), links["M_SUPPLIER"].asString()});
        if (stored.empty())
            continue;   // deleted by another user meanwhile
        const QString currency = stored.front().at(0).toString().trimmed();
        // The contains test must come before value(), which would return a 0/0 rate for an unknown
        // code and turn a link to be skipped into a refusal of the whole run.
        if (currency.isEmpty() || !rates.contains(currency))
            continue;
        const Rate rate = rates.value(currency);
        const std::optional<double> value =
            ConvertAmount(direction, stored.front().at(1).toDouble(), rate.foreign, rate.local);
        // Returning here leaves the collected changes unused, as no link has been put into edit
        // yet.
        if (!value)
            return ZeroRateMessage(currency);
        changes.push_back({links.row(), RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD,
                                                   GENERAL_ROUNDING_CALCULATION, *value)});
    }
    for (const Change &c : changes) {
        links.setRow(c.row);
        links.edit();
        links[target].setValue(c.value);
        links.post();
    }
    transaction.commit();
    // the window shows the links as they were converted
    links.refresh();
    links.first();
    return QString();
}

} // namespace

QString ConvertSupplierLinks(TdmStock &dm, Conversion direction)
{
    db::Table &links = *dm.tblStockSupp;
    // An open edit is posted first because the conversion reads the stored row, not the edit
    // buffer. This happens before the conversion's own transaction, so a zero-rate refusal does
    // not take the post back.
    if (links.inEditMode())
        links.post();
    // The rates are read once, so a repeated try uses the same rates as the first.
    const QHash<QString, Rate> rates = ratesOf(dm);
    // Each link converts its stored currency and amount, read and held by the
    // conversion's own transaction: what another user saved since the window
    // read the links is what is converted, and nobody changes it before the
    // result is saved. Every link is checked before any is changed. A link
    // another user's transaction changed while this one waited for it is
    // read again in a new transaction.
    for (int attempt = 1;; ++attempt) {
        try {
            return convertStoredLinks(dm, rates, direction);
        } catch (const db::LockTimeout &e) {
            // At most three tries are made. Update conflicts on the first and second start over
            // with an empty change list; a third conflict, or a lock timeout of another kind on
            // any try, goes to the caller.
            if (!db::isUpdateConflict(e) || attempt == 3)
                throw;
        }
    }
}

// ---- default supplier ---------------------------------------------------------------------

QString MakeDefaultSupplier(TdmStock &dm)
{
    db::Table &stock = *dm.tblStock;
    db::Table &links = *dm.tblStockSupp;
    // Both tables must be out of edit mode: the save below would otherwise take unfinished item
    // changes with it, and the link could show a supplier that is not stored yet.
    if (stock.inEditMode())
        return StockNotSavedMessage;
    if (links.inEditMode())
        return SupplierLinkNotSavedMessage;
    const QString supplier = links.isEmpty() ? QString() : links["M_SUPPLIER"].asString().trimmed();
    if (supplier.isEmpty())
        return SupplierCodeEmptyMessage;
    // The item enters edit mode only after the last refusal, so a refused call leaves it as it
    // was.
    stock.edit();
    stock["M_DEFAULT_SUPPLIER"].setValue(supplier);
    dm.rules().SaveWithoutChecks(stock);
    return QString();
}

// ---- store order levels --------------------------------------------------------------------

namespace {

// The levels are read by position, so the SELECT must list them in this order. The index in
// `first` skips leading columns: ReCheckStoreLevels passes 1 because M_STORE is column 0, and the
// levels are then r[1] to r[4].
stock::OrderLevels levelsOf(const db::Row &r, int first)
{
    // columns in the order M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL
    return stock::OrderLevels{r[first].toDouble(), r[first + 1].toDouble(), r[first + 2].toDouble(),
                              r[first + 3].toDouble()};
}

void reopenLevels(TdmStock &dm)
{
    // Tables that are closed stay closed. The callers get here after their transaction block has
    // ended, so the refresh shows committed values.
    if (dm.tblStoreReord->active())
        dm.tblStoreReord->refresh();
    if (dm.tblMovement->active())
        dm.tblMovement->refresh();
}

} // namespace

void ClearStoreLevels(TdmStock &dm)
{
    const QString key = itemKey(dm);
    if (key.isEmpty())
        return;
    {
        db::Transaction tx({dm.CoStockDB, dm.CoStockStkDB});
        // The level rows supply the list of stores, so the balance rows must be reset before the
        // DELETE below removes that list.
        for (const db::Row &r :
             db::rows(dm.CoStockDB, "SELECT M_STORE FROM MAS_STOCK_REORD WHERE M_PLULINKID = ? ORDER BY M_STORE", {key}))
            stock::SetOrderLevels(dm.CoStockStkDB, r[0].toString(), key, {});
        db::exec(dm.CoStockDB, "Delete from MAS_STOCK_REORD where m_plulinkid = ?", {key});
        tx.commit();
    }
    reopenLevels(dm);
}

int ReCheckStoreLevels(TdmStock &dm)
{
    const QString key = itemKey(dm);
    if (key.isEmpty())
        return 0;
    int written = 0;
    {
        // The level rows are only read here, so the transaction covers just the stock database
        // that is written.
        db::Transaction tx(dm.CoStockStkDB);
        // One time is taken for the whole run, so the balance rows it writes carry the same stamp.
        const QDateTime now = Now();
        for (const db::Row &r : db::rows(dm.CoStockDB,
                                         "SELECT M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM "
                                         "MAS_STOCK_REORD WHERE M_PLULINKID = ? ORDER BY M_STORE",
                                         {key}))
            written += stock::RecheckOrderLevels(dm.CoStockStkDB, r[0].toString(), key, levelsOf(r, 1), now);
        tx.commit();
    }
    reopenLevels(dm);
    return written;
}

std::vector<StoreTypeLevels> StoreTypeRows(TdmStock &dm)
{
    std::vector<StoreTypeLevels> types;
    for (const db::Row &r : db::rows(dm.CoStockSysDB, "SELECT M_CODE, M_DESC FROM MAS_STORETYPE ORDER BY M_CODE"))
        types.push_back(StoreTypeLevels{r[0].toString(), r[1].toString()});
    return types;
}

int WriteStoreTypeLevels(TdmStock &dm, const std::vector<StoreTypeLevels> &types)
{
    const QString key = itemKey(dm);
    if (key.isEmpty())
        return 0;
    int written = 0;
    {
        // Level rows and balance rows live in different databases, and one transaction over both
        // keeps them in step. The stores themselves are only read, from the system database.
        db::Transaction tx({dm.CoStockDB, dm.CoStockStkDB});
        const QDateTime now = Now();
        for (const StoreTypeLevels &t : types) {
            // A type without stores returns no rows here and so writes nothing.
            for (const db::Row &s :
                 db::rows(dm.CoStockSysDB, "Select M_Code, M_TYPE From Mas_Store Where M_type = ? ORDER BY M_CODE",
                          {t.code})) {
                const QString store = s[0].toString();
                // This order follows the SQL columns: reorder, minimum, normal, maximum. The
                // struct declares normal before minimum, so copying its member order here would
                // swap two levels.
                const QVariantList levels{t.reorder, t.minimum, t.normal, t.maximum};
                // a store that has levels already takes the new ones, keeping its creation stamp
                const int changed = db::exec(dm.CoStockDB,
                                             "UPDATE MAS_STOCK_REORD SET M_ORDQTY = ?, M_MINLEVEL = ?, M_NORMLEVL = ?, "
                                             "M_MAXLEVEL = ?, M_DATE_UPDATE = ? WHERE M_PLULINKID = ? AND M_STORE = ?",
                                             levels + QVariantList{now, key, store});
                // No row changed means the store has no level row for this item yet. The insert
                // binds the time twice, for update and creation, before the key and the store.
                if (changed == 0)
                    db::exec(dm.CoStockDB,
                             "INSERT INTO MAS_STOCK_REORD (M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL, "
                             "M_DATE_UPDATE, M_DATE_CREATE, M_PLULINKID, M_STORE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             levels + QVariantList{now, now, key, store});
                stock::SetOrderLevels(dm.CoStockStkDB, store, key,
                                      stock::OrderLevels{t.reorder, t.minimum, t.normal, t.maximum});
                // Stores are counted, whether updated or inserted: two types with 3 and 2 stores
                // give 5.
                ++written;
            }
        }
        tx.commit();
    }
    reopenLevels(dm);
    return written;
}

// ---- store activation ------------------------------------------------------------------------

QStringList ActivationCandidates(db::Database sys, db::Database stk, const QString &key, const QString &department,
                                 const QStringList &groups)
{
    // A blank department switches to the store master itself. Both queries return code,
    // description, region and group in the same positions, so the loop at the end can read either
    // result.
    const bool byDepartment = !department.trimmed().isEmpty();
    QString sql;
    QVariantList values;
    if (byDepartment) {
        sql = "Select M_STORE CODE1, M_DESC DESCR, M_Region REGION, M_STORE_GROUP STOREGRP from Mas_Store_OrderGroup "
              "Left Join Mas_Store on M_Code=M_Store Where M_STORE_DEPARTMENT = ?";
        values << department;
    } else {
        sql = "Select M_code CODE1, M_DESC DESCR, M_Region Region, M_Type STOREGRP from Mas_Store Where M_Code <> ''";
    }
    // Both queries already have a WHERE, so the group filter can be added with And. The brackets
    // keep the or terms together; without them a matching group would let in stores of other
    // departments. For groups A and B with a department, the bound values are department, A, B, in
    // the order of the question marks.
    if (!groups.isEmpty()) {
        QStringList terms;
        for (const QString &g : groups) {
            terms << (byDepartment ? QStringLiteral("M_Store_Group = ?") : QStringLiteral("M_Type = ?"));
            values << g;
        }
        sql += " And (" + terms.join(" or ") + ")";
    }
    sql += byDepartment ? " Order by M_STORE" : " Order by M_Code";
    // Balance rows are in another database than the stores, so stores already holding the item are
    // collected in a set and left out in memory.
    QSet<QString> stocked;
    for (const db::Row &r :
         db::rows(stk, "Select S_Store From Stk_Movement Where S_plulinkid = ? Order by S_Store", {key}))
        stocked.insert(r[0].toString());
    QStringList candidates;
    for (const db::Row &r : db::rows(sys, sql, values)) {
        const QString code = r[0].toString();
        if (stocked.contains(code))
            continue;
        candidates << QStringList{code, r[1].toString(), r[2].toString(), r[3].toString()}.join(",");
    }
    return candidates;
}

QStringList ActivationCandidates(TdmStock &dm, const QString &department, const QStringList &groups)
{
    // The item key comes from the current row of tblStock, and is empty when the table is closed
    // or has no rows.
    return ActivationCandidates(dm.CoStockSysDB, dm.CoStockStkDB, itemKey(dm), department, groups);
}

int ActivateItem(db::Database stk, const stock::BalanceKey &item, const QStringList &stores, double unitCost)
{
    db::Transaction tx(stk);
    const int created = stock::ActivateBalanceRows(stk, item, stores, unitCost, Now());
    // The commit comes before the return, so a count is reported only once the rows are stored.
    tx.commit();
    return created;
}

int ActivateStores(TdmStock &dm, const QStringList &stores, const std::function<void(const QString &)> &log)
{
    db::Table &item = *dm.tblStock;
    // The first part of the key stays empty because the stores are passed separately as a list.
    const stock::BalanceKey key{QString(), item["M_PLUCODE"].asString(), item["M_LINKCODE"].asString(),
                                item["M_PLULINKID"].asString()};
    const double cost = item["M_UNITCOST"].asFloat();
    // The statements for the whole list are logged before the first row is written, so the log
    // names the stores even if the run then fails.
    if (log)
        for (const QString &store : stores)
            log(stock::ActivationStatementText(key, store, cost));
    const int created = ActivateItem(dm.CoStockStkDB, key, stores, cost);
    if (dm.tblMovement->active())
        dm.tblMovement->refresh();
    return created;
}

// ---- copy of an item ----------------------------------------------------------------------------

namespace {

// The same text serves as the insert list and the select list of one statement, which keeps the
// columns paired. The item's own keys are missing because the copy takes them from the target, and
// M_PROMTYPE, M_PROMCODE and M_PROMDESC because it writes them as blanks.
const QString PriceColumns = QStringLiteral(
    "M_LEVEL, M_PRICE, M_DATEFROM, M_DATETO, M_TIMEFROM, M_TIMETO, M_DISCPRICE, M_DATEACTIVE, M_TIMEACTIVE, M_QTY, "
    "M_OFQTY, M_PROFIT, M_MARKUP, M_MARKDOWN, M_DISCPERC, M_DISCAMT, M_MIX_MATCH, M_USER, M_UPDATE_PRICE, "
    "M_PRICE_OLD, M_PRICE_FROM, M_USER_DISCPRICE, M_UPDATE_DISCPRICE, M_DISCPRICE_OLD, M_DISCPRICE_FROM, M_STATUS, "
    "M_DATEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEACTIVE2, M_TIMEFROM2, M_TIMETO2, M_DISCAMT2, M_DISCPRICE2, "
    "M_DISCPERC2");
// Used on both sides of the supplier copy in the same way; a column left out here is not carried
// over to the new links.
const QString SupplierColumns = QStringLiteral("M_SUPPLIER, M_CS_COL, M_CS_ROW, M_ORDERCOST, M_ORDERCOST2, "
                                               "M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_MEMO");

} // namespace

void CopyItemRows(TdmStock &dm, const QString &sourceId, const CopyTarget &target,
                  const std::function<void(const QString &)> &log)
{
    // The target's rows are deleted before the source is read, so copying an item onto itself
    // would find nothing left, and an empty source key would clear the target.
    if (sourceId.isEmpty() || sourceId == target.id)
        return;
    const auto say = [&log](const QString &line) {
        if (log)
            log(line);
    };
    // Writes one line per copied row, such as "MAS_STOCK_REORD | target id | store".
    const auto copied = [&say, &target](const QString &label, const QStringList &values) {
        for (const QString &v : values)
            say(label + " | " + target.id + " | " + v);
    };
    const QDateTime now = Now();
    // the three application tables: what the log shows, what runs
    const struct {
        // `table` goes into the SQL that runs, while `label` and `shownSelect` appear only in the
        // log. `distinct` is the name of the column that tells the copied rows apart in the log;
        // it adds no DISTINCT to the query.
        QString table, label, shownSelect, distinct, insert;
        QVariantList extra;   // values of the insert after the source key's place
    } tables[] = {
        {"Mas_Stock_Price", "Mas_Stock_price", "Mas_Stock_price", "M_LEVEL",
         "INSERT INTO MAS_STOCK_PRICE (" + PriceColumns +
             ", M_PLUCODE, M_LINKCODE, M_PLULINKID, M_PROMTYPE, M_PROMCODE, M_PROMDESC) SELECT " + PriceColumns +
             ", ?, ?, ?, '', '', '' FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?",
         {target.code, target.linkcode, target.id}},
        {"Mas_Stock_SUPP", "M_Stock_SUPP", "Mas_Stock_SUPP", "M_SUPPLIER",
         "INSERT INTO MAS_STOCK_SUPP (" + SupplierColumns + ", M_PLUCODE, M_LINKCODE, M_PLULINKID) SELECT " +
             SupplierColumns + ", ?, ?, ? FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ?",
         {target.code, target.linkcode, target.id}},
        {"MAS_STOCK_REORD", "MAS_STOCK_REORD", "MAS_STOCK_REORD", "M_STORE",
         "INSERT INTO MAS_STOCK_REORD (M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL, M_PLULINKID, "
         "M_DATE_CREATE, M_DATE_UPDATE) SELECT M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL, ?, ?, ? "
         "FROM MAS_STOCK_REORD WHERE M_PLULINKID = ?",
         {target.id, now, now}},
    };
    db::Transaction tx({dm.CoStockDB, dm.CoStockStkDB});
    for (const auto &t : tables) {
        // The logged text shows the key as a quoted literal, while the statement that runs binds
        // it.
        say("Delete From " + t.table + " Where M_PluLinkId=" + db::quoted(target.id));
        db::exec(dm.CoStockDB, "DELETE FROM " + t.table + " WHERE M_PLULINKID = ?", {target.id});
        say("Select * From " + t.shownSelect + " Where M_PluLinkId=" + db::quoted(sourceId));
        QStringList values;
        // These values are read for the log alone; the rows themselves are copied inside the
        // database by the INSERT ... SELECT below.
        for (const db::Row &r : db::rows(dm.CoStockDB,
                                         "SELECT " + t.distinct + " FROM " + t.table +
                                             " WHERE M_PLULINKID = ? ORDER BY " + t.distinct,
                                         {sourceId}))
            values << r[0].toString();
        copied(t.label, values);
        // The question marks of the select list come before the one in the WHERE, so the target's
        // values go first and the source key last. For price rows that is code, linkcode, id,
        // source key.
        db::exec(dm.CoStockDB, t.insert, t.extra + QVariantList{sourceId});
    }
    // The balance copy is an argument and so runs first: anything it logs through `say` comes
    // before the lines for the copied rows.
    copied("STK_MOVEMENT", stock::CopyBalanceRows(dm.CoStockStkDB, sourceId,
                                                  stock::BalanceKey{QString(), target.code, target.linkcode, target.id},
                                                  target.unitCost, now, say));
    // The log has been written by now, so after a failed run it can hold lines for rows that were
    // not kept.
    tx.commit();
}

// ---- what the window asks ----------------------------------------------------------------------

ItemFacts CurrentItemFacts(TdmStock &dm)
{
    db::Table &stock = *dm.tblStock;
    ItemFacts f;
    f.empty = !stock.active() || stock.isEmpty();
    f.editing = stock.inEditMode();
    // An item being inserted into an empty table has values to read although the table may count
    // as empty, hence the second test. With neither, the type stays empty and row and column stay
    // 0.
    if (!f.empty || f.editing) {
        f.type = stock["M_TYPE"].asString();
        f.csRow = stock["M_CS_ROW"].asInteger();
        f.csCol = stock["M_CS_COL"].asInteger();
    }
    // Queried on each call and for items of any type, so the answer follows the master table as it
    // is now.
    f.attributeMasterRows = db::exists(dm.CoStockDB, "Select M_Code From Mas_ColorSize");
    return f;
}

QStringList StoreGroupCodes(TdmStock &dm)
{
    // These codes are the values that M_TYPE of the store master is compared with, both in
    // WriteStoreTypeLevels and in the activation without a department.
    QStringList codes;
    for (const StoreTypeLevels &t : StoreTypeRows(dm))
        codes << t.code;
    return codes;
}

QList<QStringList> StoreDepartmentRows(TdmStock &dm)
{
    QList<QStringList> list;
    for (const db::Row &r :
         db::rows(dm.CoStockSysDB, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_STORE_DEPARTMENT ORDER BY M_CODE"))
        list << QStringList{r[0].toString(), r[1].toString(), r[2].toString()};
    return list;
}

std::unique_ptr<db::Query> MakeMoveOrderQuery(TdmStock &dm)
{
    // The parameter has the name of the item table's key field, and the master source set below
    // ties the query to that table. The caller owns the query and must open it.
    auto q = std::make_unique<db::Query>(
        dm.CoStockStkDB, "SELECT S_PLULINKID, S_STORE, S_PLUCODE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL "
                         "FROM STK_MOVEMENT WHERE S_PLULINKID = :M_PLULINKID ORDER BY S_STORE");
    q->setObjectName("tblMoveOrder");
    q->setMasterSource(dm.tblStock);
    return q;
}

bool LocateAttributeParent(TdmStock &dm)
{
    db::Table &stock = *dm.tblStock;
    // A child keeps its parent's PLU code in M_REMARK. For a child with A100 there, the search is
    // for M_PLUCODE A100 at -1/-1, which passes over the other children. The remark is read before
    // the search moves the row, and a hit changes the current item for everything that follows
    // tblStock.
    return stock.locate("M_PLUCODE;M_CS_ROW;M_CS_COL", {stock["M_REMARK"].asVariant(), -1, -1});
}
