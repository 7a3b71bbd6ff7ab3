#include "period/dm_StkUpdate.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "shell/StoreLock.h"

namespace period {

TdmStkUpdate *dmStkUpdate = nullptr;

namespace {

// A store's preparation met a posting of the same store that ended meanwhile.
constexpr int PrepareAttempts = 3;

QString inList(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

const QString ReceiptColumns = QStringLiteral(
    "SELECT SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_UPDATE, SALES_CLOSEDATE, SALES_DATETIME,"
    " SALES_RCPTNO, SALES_NETSALES, SALES_STATUS FROM POS_SALES ");

std::vector<Receipt> receipts(const std::vector<db::Row> &rows)
{
    std::vector<Receipt> out;
    out.reserve(rows.size());
    for (const db::Row &r : rows)
        out.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toInt(), r.at(3).toString(),
                       r.at(4).toDateTime(), r.at(5).toDateTime(), r.at(6).toInt(), r.at(7).toDouble(),
                       r.at(8).toString()});
    return out;
}

QVariantList keyOf(const Receipt &r)
{
    return {r.store, r.ctrno, r.transno};
}

} // namespace

TdmStkUpdate::TdmStkUpdate()
{
    static int serial = 0;
    const QString suffix = QString::number(++serial);
    m_own = {"CoStkUpdateSys" + suffix, "CoStkUpdateApp" + suffix, "CoStkUpdateStk" + suffix};
    m_sys = db::connect(m_own[0], "POSSYS");
    m_app = db::connect(m_own[1], "POSAPP");
    m_stk = db::connect(m_own[2], "POSSTK");
}

TdmStkUpdate::TdmStkUpdate(db::Database sys, db::Database app, db::Database stk) : m_sys(sys), m_app(app), m_stk(stk)
{
}

TdmStkUpdate::~TdmStkUpdate()
{
    for (const QString &name : m_own)
        db::disconnect(name);
}

std::vector<TdmStkUpdate::StoreRow> TdmStkUpdate::Stores()
{
    QMap<QString, QDateTime> dates;
    for (const db::Row &r : db::rows(m_stk, "SELECT S_STORE, S_UPDATE FROM STK_DATE_UPDATE"))
        dates.insert(r.at(0).toString().trimmed(), r.at(1).toDateTime());
    std::vector<StoreRow> out;
    for (const db::Row &r : db::rows(m_sys,
                                     "SELECT M_CODE, M_DESC, M_REGION, M_SALES_UPDATE FROM MAS_STORE"
                                     " WHERE M_DEFAULT = 'T' ORDER BY M_CODE")) {
        StoreRow row{r.at(0).toString(), r.at(1).toString(), {}, r.at(2).toString(), r.at(3).toString()};
        const QDateTime d = dates.value(row.code.trimmed());
        if (d.isValid() && d.date() != QDate(1900, 1, 1))
            row.lastUpdate = d.date().toString("dd/MM/yyyy");
        out.push_back(row);
    }
    return out;
}

QStringList TdmStkUpdate::Regions()
{
    QStringList out;
    for (const db::Row &r : db::rows(m_sys, "SELECT M_CODE FROM MAS_REGION ORDER BY M_CODE"))
        out << r.at(0).toString();
    return out;
}

std::optional<QDate> TdmStkUpdate::EarliestPending()
{
    const QVariant d = db::scalar(m_stk,
                                  "SELECT FIRST 1 SALES_CLOSEDATE FROM POS_SALES"
                                  " WHERE SALES_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR')"
                                  " AND SALES_UPDATE <> 'T' AND SALES_UPDATE <> 't'"
                                  " ORDER BY SALES_CLOSEDATE, SALES_STORE, SALES_CTRNO, SALES_TRANSNO");
    if (d.isNull())
        return std::nullopt;
    return d.toDateTime().date();
}

void TdmStkUpdate::PrepareStoreDates(const QStringList &ticked)
{
    // Only the rows of the stores this run posts are written. Another
    // workstation posting other stores holds their rows in its transaction;
    // setting every row here, as a run once did, failed one of the two. A row
    // that already reads as this run wants it is not written at all, so a
    // posting of the same store elsewhere is not disturbed. Each statement
    // commits by itself (no explicit transaction is open).
    static const QString prepare = QStringLiteral(
        "MERGE INTO STK_DATE_UPDATE D USING (SELECT CAST(? AS VARCHAR(6)) AS S_STORE FROM RDB$DATABASE) N"
        " ON D.S_STORE = N.S_STORE"
        " WHEN MATCHED AND (D.S_SALES_UPDATE IS DISTINCT FROM 'T' OR D.S_UPDATE IS NULL)"
        " THEN UPDATE SET S_SALES_UPDATE = 'T', S_UPDATE = COALESCE(D.S_UPDATE, ?)"
        " WHEN NOT MATCHED THEN INSERT (S_STORE, S_SALES_UPDATE, S_UPDATE) VALUES (N.S_STORE, 'T', ?)");
    const QDateTime never = QDate(1900, 1, 1).startOfDay();
    m_prepared.clear();
    for (const QString &store : ticked) {
        m_prepared << store.trimmed();
        // A posting of the store that ended while this statement waited for
        // its row: the row is read again and written over what it left.
        db::againOverCommittedChange(PrepareAttempts, [&] { db::exec(m_stk, prepare, {store, never, never}); });
    }
}

QString TdmStkUpdate::FlaggedStores()
{
    // The flags of this run's stores only: a row of another store may be
    // flagged by a run at another workstation, or left from an earlier run.
    QString out;
    for (const db::Row &r : db::rows(m_stk, "SELECT S_STORE FROM STK_DATE_UPDATE WHERE S_SALES_UPDATE = 'T' ORDER BY S_STORE"))
        if (m_prepared.contains(r.at(0).toString().trimmed()))
            out += "," + r.at(0).toString();
    return out;
}

QMap<QString, QDate> TdmStkUpdate::CheckDates()
{
    QMap<QString, QDate> out;
    for (const db::Row &r : db::rows(m_stk,
                                     "SELECT SALES_STORE, SALES_CLOSEDATE FROM POS_SALES"
                                     " WHERE SALES_CLOSEDATE >= ? AND SALES_UPDATE <> 'T'"
                                     " GROUP BY SALES_STORE, SALES_CLOSEDATE ORDER BY SALES_STORE, SALES_CLOSEDATE",
                                     {QDate(2013, 1, 1).startOfDay()})) {
        const QString store = r.at(0).toString().trimmed();
        if (!out.contains(store))
            out.insert(store, r.at(1).toDateTime().date());
    }
    return out;
}

void TdmStkUpdate::ResetLocks(const QStringList &stores)
{
    for (const QString &store : stores) {
        const StoreLockStatus s = WriteSalesUpdate(m_sys, store, "F");
        if (s.result == LockResult::Failed)
            throw db::DbError(s.error, -1, -1);
    }
}

std::vector<Receipt> TdmStkUpdate::SelectedReceipts(const QStringList &stores, const QDate &from, const QDate &thru)
{
    if (stores.isEmpty())
        return {};
    QVariantList values;
    for (const QString &s : stores)
        values << s;
    values << from.startOfDay() << thru.addDays(1).startOfDay();
    return receipts(db::rows(m_stk,
                             ReceiptColumns + "WHERE SALES_STORE IN (" + inList(int(stores.size())) + ")"
                             " AND SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE < ?"
                             " AND SALES_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR')"
                             " ORDER BY SALES_CLOSEDATE, SALES_STORE, SALES_CTRNO, SALES_TRANSNO",
                             values));
}

std::vector<Receipt> TdmStkUpdate::ErrorReceipts()
{
    return receipts(db::rows(m_stk, ReceiptColumns +
                                        "WHERE SALES_STATUS IN ('NS', 'RD') AND SALES_UPDATE IN ('E', 'e')"
                                        " ORDER BY SALES_CLOSEDATE, SALES_STORE, SALES_CTRNO, SALES_TRANSNO"));
}

std::vector<ReceiptLine> TdmStkUpdate::Lines(const Receipt &receipt, bool errorsOnly)
{
    std::vector<ReceiptLine> out;
    for (const db::Row &r :
         db::rows(m_stk,
                  QStringLiteral("SELECT SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_UPDATE, SDTL_PLUNO,"
                                 " SDTL_SHORTDESC, SDTL_QTY, SDTL_UOM, SDTL_NETPRICE, SDTL_STATUS FROM POS_SALESDTL"
                                 " WHERE SDTL_STORE = ? AND SDTL_CTRNO = ? AND SDTL_TRANSNO = ?") +
                      (errorsOnly ? " AND SDTL_UPDATE IN ('E', 'e')" : "") + " ORDER BY SDTL_SEQNO",
                  keyOf(receipt)))
        out.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toInt(), r.at(3).toInt(), r.at(4).toString(),
                       r.at(5).toString(), r.at(6).toString(), r.at(7).toDouble(), r.at(8).toString(),
                       r.at(9).toDouble(), r.at(10).toString()});
    return out;
}

namespace {

// A flag written by a row that committed while this write waited for it is
// read again once; more than that and the caller is told of the conflict.
constexpr int FlagWriteAttempts = 3;

// The one write of a flag the review makes: over the flag shown, by key. The
// row is tested in the write itself, so a sales update that posted it
// meanwhile (or one that commits while this write waits for its row) leaves
// it as the update left it. False when the stored flag is not the shown one.
bool writeShownFlag(db::Database stk, const QString &update, const QString &flag, const QVariantList &key,
                    const QString &shown)
{
    int written = 0;
    db::againOverCommittedChange(FlagWriteAttempts,
                                 [&] { written = db::exec(stk, update, QVariantList{flag} + key + QVariantList{shown}); });
    return written > 0;
}

const QString ReceiptFlagWrite = QStringLiteral(
    "UPDATE POS_SALES SET SALES_UPDATE = ? WHERE SALES_STORE = ? AND SALES_CTRNO = ? AND SALES_TRANSNO = ?"
    " AND SALES_UPDATE = ?");
const QString LineFlagWrite = QStringLiteral(
    "UPDATE POS_SALESDTL SET SDTL_UPDATE = ? WHERE SDTL_STORE = ? AND SDTL_CTRNO = ? AND SDTL_TRANSNO = ?"
    " AND SDTL_SEQNO = ? AND SDTL_UPDATE = ?");

// A receipt's flag over the shown one; its lines follow only when it held.
bool writeReceiptFlag(db::Database stk, const Receipt &r, const QString &flag, const QStringList &linesFrom,
                      const QString &linesTo)
{
    if (!writeShownFlag(stk, ReceiptFlagWrite, flag, keyOf(r), r.update))
        return false;
    // the lines of a receipt whose flag held: no run has posted it since
    db::exec(stk,
             "UPDATE POS_SALESDTL SET SDTL_UPDATE = ? WHERE SDTL_STORE = ? AND SDTL_CTRNO = ? AND SDTL_TRANSNO = ?"
             " AND (SDTL_UPDATE = ? OR SDTL_UPDATE = ?)",
             QVariantList{linesTo} + keyOf(r) + QVariantList{linesFrom.first(), linesFrom.last()});
    return true;
}

const QStringList ErrorLines = {QStringLiteral("E"), QStringLiteral("e")};
const QStringList ClearedLines = {QStringLiteral("t")};

// One user action: every write in one transaction, committed only when each
// flag held.
template <class Writes>
bool oneAction(db::Database stk, Writes &&writes)
{
    db::Transaction tx(stk);
    if (!writes())
        return false;   // rolled back by the scope
    tx.commit();
    return true;
}

// The receipts of a press of "Clear Error" or "Back Error", each told to
// `progress`, in one action.
template <class Write>
bool everyReceipt(db::Database stk, const std::vector<Receipt> &list, const std::function<void(int)> &progress,
                  Write &&write)
{
    return oneAction(stk, [&] {
        int position = 0;
        for (const Receipt &r : list) {
            if (progress)
                progress(++position);
            if (!write(r))
                return false;
        }
        return true;
    });
}

} // namespace

bool TdmStkUpdate::SaveErrorReceipt(const Receipt &receipt, const QString &flag)
{
    return oneAction(m_stk, [&] { return writeReceiptFlag(m_stk, receipt, flag, ErrorLines, "t"); });
}

bool TdmStkUpdate::SaveLine(const ReceiptLine &line, const QString &flag)
{
    return oneAction(m_stk, [&] {
        return writeShownFlag(m_stk, LineFlagWrite, flag, {line.store, line.ctrno, line.transno, line.seqno},
                              line.update);
    });
}

bool TdmStkUpdate::ClearErrors(const std::vector<Receipt> &list, const std::function<void(int)> &progress)
{
    return everyReceipt(m_stk, list, progress,
                        [&](const Receipt &r) { return writeReceiptFlag(m_stk, r, "t", ErrorLines, "t"); });
}

bool TdmStkUpdate::BackErrors(const std::vector<Receipt> &list, const std::function<void(int)> &progress)
{
    return everyReceipt(m_stk, list, progress, [&](const Receipt &r) {
        return r.update != "t" || writeReceiptFlag(m_stk, r, "e", ClearedLines, "e");
    });
}

} // namespace period
