// The closing operations of StockLedger.h: snapshots, roll-overs and the
// settlement of counted serials over a list of stores.
#include "stock/StockLedger.h"

#include "platform/db/Sql.h"

namespace stock {

namespace {

// The balance-row columns each snapshot keeps, in the snapshot's order; the
// snapshot's S_UPDATE is the time of the copy.
const char *const MonthSnapshotColumns =
    "S_STORE, S_PLUCODE, S_LINKCODE, S_AVGCOST, S_OPENBAL, S_OPENBAL_COST, S_SALE, S_SALE_COST, S_SALE_DISC,"
    " S_SALE_AMT, S_DELIVERY, S_DELIVERY_AMT, S_DELIVERY_COST, S_DELIVERY_DISC, S_RECEIVE, S_RECEIVE_COST,"
    " S_ADJUST, S_ADJUST_COST, S_RETURN, S_RETURN_COST, S_TRFIN, S_TRFIN_COST, S_TRFOUT, S_TRFOUT_COST,"
    " S_BALANCE_PREV, S_STKTAKE, S_BALANCE, S_COMMIT_IN, S_COMMIT_OUT, S_PLULINKID, S_STKTAKE_FLAG, S_LPDATE,"
    " S_LPCOST, S_LSDATE, S_LCDATE, S_HMSALE, S_HMSALE_COST, S_HMSALE_DISC, S_HMSALE_AMT, S_PROIN, S_PROIN_COST,"
    " S_PROOUT, S_PROOUT_COST, S_OUTBOUND, S_OUTBOUND_AMT, S_OUTBOUND_COST, S_INBOUND, S_INBOUND_AMT,"
    " S_INBOUND_COST";

// The year's counterpart of the list above. CopySnapshot uses one list for both the INSERT and the
// SELECT, so each column lands in its namesake; a name added here must exist in both STK_MOVEMENT
// and the year snapshot table.
const char *const YearSnapshotColumns =
    "S_STORE, S_PLUCODE, S_LINKCODE, S_AVGCOST, S_BALANCE_PREV, S_STKTAKE, S_BALANCE, S_COMMIT_IN, S_COMMIT_OUT,"
    " S_YOPENBAL, S_YOPENBAL_COST, S_YSALE, S_YSALE_COST, S_YSALE_DISC, S_YSALE_AMT, S_YDELIVERY,"
    " S_YDELIVERY_AMT, S_YDELIVERY_COST, S_YDELIVERY_DISC, S_YRECEIVE, S_YRECEIVE_COST, S_YADJUST,"
    " S_YADJUST_COST, S_YRETURN, S_YRETURN_COST, S_YTRFIN, S_YTRFIN_COST, S_YTRFOUT, S_YTRFOUT_COST,"
    " S_PLULINKID, S_STKTAKE_FLAG, S_LPDATE, S_LPCOST, S_LSDATE, S_LCDATE, S_YHMSALE, S_YHMSALE_COST,"
    " S_YHMSALE_DISC, S_YHMSALE_AMT, S_YPROIN, S_YPROIN_COST, S_YPROOUT, S_YPROOUT_COST, S_YOUTBOUND,"
    " S_YOUTBOUND_AMT, S_YOUTBOUND_COST, S_YINBOUND, S_YINBOUND_AMT, S_YINBOUND_COST";

// The counters a roll-over zeroes.
const char *const MonthCounters[] = {
    "S_SALE", "S_SALE_COST", "S_SALE_DISC", "S_SALE_AMT", "S_DELIVERY", "S_DELIVERY_AMT", "S_DELIVERY_COST",
    "S_DELIVERY_DISC", "S_RECEIVE", "S_RECEIVE_COST", "S_ADJUST", "S_ADJUST_COST", "S_RETURN", "S_RETURN_COST",
    "S_TRFIN", "S_TRFIN_COST", "S_TRFOUT", "S_TRFOUT_COST", "S_BALANCE_PREV", "S_STKTAKE", "S_HMSALE",
    "S_HMSALE_COST", "S_HMSALE_DISC", "S_HMSALE_AMT", "S_PROIN", "S_PROIN_COST", "S_PROOUT", "S_PROOUT_COST",
    "S_OUTBOUND", "S_OUTBOUND_AMT", "S_OUTBOUND_COST", "S_INBOUND", "S_INBOUND_AMT", "S_INBOUND_COST"};

// S_BALANCE_PREV and S_STKTAKE stand in both counter lists, so a roll-over of either kind clears
// them for the other as well: a snapshot of the other kind has to be copied before it to keep
// their figures.
const char *const YearCounters[] = {
    "S_YSALE", "S_YSALE_COST", "S_YSALE_DISC", "S_YSALE_AMT", "S_YDELIVERY", "S_YDELIVERY_AMT",
    "S_YDELIVERY_COST", "S_YDELIVERY_DISC", "S_YRECEIVE", "S_YRECEIVE_COST", "S_YADJUST", "S_YADJUST_COST",
    "S_YRETURN", "S_YRETURN_COST", "S_YTRFIN", "S_YTRFIN_COST", "S_YTRFOUT", "S_YTRFOUT_COST", "S_BALANCE_PREV",
    "S_STKTAKE", "S_YHMSALE", "S_YHMSALE_COST", "S_YHMSALE_DISC", "S_YHMSALE_AMT", "S_YPROIN", "S_YPROIN_COST",
    "S_YPROOUT", "S_YPROOUT_COST", "S_YOUTBOUND", "S_YOUTBOUND_AMT", "S_YOUTBOUND_COST", "S_YINBOUND",
    "S_YINBOUND_AMT", "S_YINBOUND_COST"};

// One value per store, in list order, to fill the marks that BoundList writes for the same list.
QVariantList values(const QStringList &stores)
{
    QVariantList v;
    for (const QString &s : stores)
        v << s;
    return v;
}

} // namespace

// BoundList(3) gives "(?, ?, ?)". For 0 it gives "()", which is no valid IN list, so the closing
// operations return before they build a statement for an empty store list.
QString BoundList(int n)
{
    QString text = QStringLiteral("(");
    for (int i = 0; i < n; ++i)
        text += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return text + ')';
}

static QString snapshotTable(ClosingKind kind)
{
    return kind == ClosingKind::Month ? QStringLiteral("STK_MOVEMENT_LMTH") : QStringLiteral("STK_MOVEMENT_LYR");
}

// Removes the earlier copy of these stores only; other stores keep theirs. CopySnapshot merely
// inserts, so without this step first a repeated closing would leave two copies of a row or clash
// on a key.
int ClearSnapshot(db::Database stk, ClosingKind kind, const QStringList &stores)
{
    if (stores.isEmpty())
        return 0;
    return db::exec(stk, "DELETE FROM " + snapshotTable(kind) + " WHERE S_STORE IN " + BoundList(stores.size()),
                    values(stores));
}

// Has to run before RollOver of the same kind: it reads the live counters, which RollOver sets to
// 0.
int CopySnapshot(db::Database stk, ClosingKind kind, const QStringList &stores)
{
    if (stores.isEmpty())
        return 0;
    const QString table = snapshotTable(kind);
    const QString columns = QString::fromLatin1(kind == ClosingKind::Month ? MonthSnapshotColumns : YearSnapshotColumns);
    const QString in = BoundList(stores.size());
    // The table and column names come from constants in this code; the store codes go in as bound
    // values. S_UPDATE is left out of the column lists because it takes the server's time here,
    // not the row's own stamp.
    return db::exec(stk,
                    "INSERT INTO " + table + " (" + columns + ", S_UPDATE) SELECT " + columns +
                        ", CAST('NOW' AS TIMESTAMP) FROM STK_MOVEMENT WHERE S_STORE IN " + in,
                    values(stores));
}

// Makes the present balance the opening balance of the new period and clears the period's
// counters. A row with balance 12 at average cost 2.50 gets an opening balance of 12, an opening
// cost of 30.00 and sales of 0. A later second run would take the movements made since then into
// the opening balance and lose their counters.
int RollOver(db::Database stk, ClosingKind kind, const QStringList &stores)
{
    if (stores.isEmpty())
        return 0;
    const bool month = kind == ClosingKind::Month;
    // Neither S_BALANCE nor S_AVGCOST is assigned anywhere in this statement, so the opening
    // figures do not depend on the order of the assignments.
    QString set = month ? QStringLiteral("S_OPENBAL = S_BALANCE, S_OPENBAL_COST = S_BALANCE * S_AVGCOST")
                        : QStringLiteral("S_YOPENBAL = S_BALANCE, S_YOPENBAL_COST = S_BALANCE * S_AVGCOST");
    set += QStringLiteral(", S_STKTAKE_FLAG = 'N', S_UPDATE = CAST('NOW' AS TIMESTAMP)");
    if (month)
        for (const char *c : MonthCounters)
            set += QStringLiteral(", ") + QLatin1String(c) + QStringLiteral(" = 0");
    else
        for (const char *c : YearCounters)
            set += QStringLiteral(", ") + QLatin1String(c) + QStringLiteral(" = 0");
    return db::exec(stk, "UPDATE STK_MOVEMENT SET " + set + " WHERE S_STORE IN " + BoundList(stores.size()),
                    values(stores));
}

// Gives counted serials their final status: those marked FOUND become F and those marked NOTFOUND
// become L. The mark is blanked in the same update, so a second run does not pick the same rows up
// again.
SerialSettlement SettleCountedSerials(db::Database stk, const QStringList &stores, const QDate &closing,
                                      const QDate &today)
{
    SerialSettlement done;
    if (stores.isEmpty())
        return done;
    // A closing on 31 March is written as "MONTH-END-03/31"; the year is not part of it.
    const QString remark = QStringLiteral("MONTH-END-") + closing.toString(QStringLiteral("MM/dd"));
    // Both runs share this text. The marks are filled in the order new status, remark, modify
    // date, old mark, then the stores.
    const QString sql = QStringLiteral("UPDATE STK_MOVEMENT_SN SET S_STATUS = ?, S_REMARK_1 = ?, S_REMARK_2 = '',"
                                       " S_MODIFY_DATE = ? WHERE S_REMARK_2 = ? AND S_STORE IN ") +
                        BoundList(stores.size());
    const QDateTime day = today.startOfDay();
    done.found = db::exec(stk, sql, QVariantList{"F", remark, day, "FOUND"} + values(stores));
    done.notFound = db::exec(stk, sql, QVariantList{"L", remark, day, "NOTFOUND"} + values(stores));
    return done;
}

} // namespace stock
