#include "promotions/PointAdjustData.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"

#include <QDateTime>

namespace promotions {

QString CustomerFilter(bool notDeb, bool notMem)
{
    if (notDeb && notMem)
        return QStringLiteral(" M_STATUS LIKE '-1%'");
    if (notDeb)
        return QStringLiteral(" (M_STATUS LIKE '1%' or M_STATUS LIKE '3%')");
    if (notMem)
        return QStringLiteral(" (M_STATUS LIKE '2%' or M_STATUS LIKE '3%')");
    return QString();
}

QString CustomerListSql(const QString &filter)
{
    const QString base = QStringLiteral("Select M_Code,M_DESC, M_SHORTDESC, M_CLASS, M_TYPE From MAS_CUSTOMER ");
    return filter.isEmpty() ? base + "ORDER BY M_CODE" : base + "WHERE " + filter + " ORDER BY M_CODE";
}

QString CustCalculate(const QString &setupIni)
{
    return ini::IniFile(setupIni).readString("POS", "CUST_CALCULATE", "N");
}


double PointsOf(const QString &text, const QString &sign)
{
    const double value = numbers::convert(text, PointsAllowed, QStringLiteral("Point"));
    return sign == "-" ? -value : value;
}

QString PointText(double points)
{
    return QString::number(points, 'g', 15);
}

bool AnyCustomerBalance(db::Database stk)
{
    return db::exists(stk, "SELECT FIRST 1 CB_CODE FROM SAL_CUSTOMER_BAL");
}

namespace {

QDateTime midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

} // namespace

bool PointDuplicate(db::Database stk, const PointAdjustment &a)
{
    return db::exists(stk,
                      "SELECT AD_STORE FROM AR_CUSTOMER_POINT_ADJ WHERE AD_TRANSDATE = ? AND AD_STORE = ? "
                      "AND AD_CODE >= ? AND AD_CODE <= ? AND AD_POINT = ? AND AD_REASON = ?",
                      {midnight(a.date), a.store, a.fromCode, a.toCode, a.points, a.reason.trimmed()});
}

QStringList CustomersInRange(db::Database app, const QString &filter, const QString &from, const QString &to)
{
    QString sql = QStringLiteral("SELECT M_CODE FROM MAS_CUSTOMER WHERE ");
    if (!filter.isEmpty())
        sql += filter + " AND ";
    sql += "M_CODE >= ? AND M_CODE <= ? ORDER BY M_CODE";
    QStringList codes;
    const std::vector<db::Row> fetched_rows = db::rows(app, sql, {from, to});
    for (const db::Row &rows : fetched_rows)
        codes << rows.at(0).toString();
    return codes;
}

namespace {

// Folds the points into the customer's log row of the day: raises the day's
// row when there is one, else replaces the customer's open rows by one row
// of the day holding their sums.
void updateCustomerLog(db::Database stk, const QString &store, const QDateTime &day, const QString &code,
                       double points, double openingPoints)
{
    const int rowsOfDay = db::scalar(stk,
                                     "SELECT COUNT(*) FROM SAL_CUSTOMER_LOG WHERE CB_STORE = ? AND CB_TRANSDATE = ? "
                                     "AND CB_CODE = ?",
                                     {store, day, code})
                              .toInt();
    if (rowsOfDay != 0) {
        if (openingPoints > 0)
            db::exec(stk,
                     "UPDATE SAL_CUSTOMER_LOG SET CB_POINTADJUST = COALESCE(CB_POINTADJUST, 0) + ?, CB_OPOINT = ? "
                     "WHERE CB_STORE = ? AND CB_TRANSDATE = ? AND CB_CODE = ?",
                     {points, openingPoints, store, day, code});
        else
            db::exec(stk,
                     "UPDATE SAL_CUSTOMER_LOG SET CB_POINTADJUST = COALESCE(CB_POINTADJUST, 0) + ? "
                     "WHERE CB_STORE = ? AND CB_TRANSDATE = ? AND CB_CODE = ?",
                     {points, store, day, code});
        return;
    }
    // The customer's open rows, read once and locked: the tills wait for them
    // until the run ends, and exactly the rows summed are the rows deleted.
    // (The plan names the customer index: the store's open-row index would
    // walk every open row of the store for each customer.)
    const std::vector<db::Row> open = db::rows(
        stk,
        "SELECT CB_TRANSDATE, CB_SALESAMT, CB_DEBTAMT, CB_PREPAIDAMT, CB_POINT, CB_OPOINT, CB_RPOINT, CB_TPOINT, "
        "CB_POINTADJUST FROM SAL_CUSTOMER_LOG WHERE CB_CODE = ? AND CB_STORE = ? AND CB_CLOSEDATE IS NULL "
        "PLAN (SAL_CUSTOMER_LOG INDEX (SAL_CUSTOMER_LOG_CODE)) WITH LOCK",
        {code, store});
    double sums[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    QDateTime earliest;
    double earliestOpening = 0;   // the opening points are those of the earliest open row
    for (const db::Row &row : open) {
        for (int k = 0; k < 8; ++k)
            sums[k] += row.at(k + 1).toDouble();   // an empty value counts as 0
        const QDateTime date = row.at(0).toDateTime();
        if (!earliest.isValid() || date < earliest) {
            earliest = date;
            earliestOpening = row.at(5).toDouble();
        }
    }
    for (const db::Row &row : open)
        db::exec(stk, "DELETE FROM SAL_CUSTOMER_LOG WHERE CB_STORE = ? AND CB_TRANSDATE = ? AND CB_CODE = ?",
                 {store, row.at(0), code});
    db::exec(stk,
             "INSERT INTO SAL_CUSTOMER_LOG (CB_STORE, CB_TRANSDATE, CB_CODE, CB_SALESAMT, CB_DEBTAMT, "
             "CB_PREPAIDAMT, CB_POINT, CB_OPOINT, CB_RPOINT, CB_TPOINT, CB_POINTADJUST, CB_UPDATE) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'T')",
             {store, day, code, sums[0], sums[1], sums[2], sums[3], openingPoints + earliestOpening, sums[5], sums[6],
              points + sums[7]});
}

} // namespace

int AdjustPoints(db::Database stk, const QStringList &codes, const PointAdjustment &a, QStringList *log,
                 const std::function<void(const QString &code)> &beforeLogStep)
{
    const QDateTime day = midnight(a.date);
    const QString reason = a.reason.trimmed();
    int adjusted = 0;
    db::Transaction run(stk);
    for (const QString &code : codes) {
        const int found = db::exec(stk,
                                   "UPDATE SAL_CUSTOMER_BAL SET CB_POINTADJUST = COALESCE(CB_POINTADJUST, 0) + ?, "
                                   "CB_MPOINTADJUST = COALESCE(CB_MPOINTADJUST, 0) + ?, "
                                   "CB_YPOINTADJUST = COALESCE(CB_YPOINTADJUST, 0) + ?, "
                                   "CB_TPOINT = COALESCE(CB_TPOINT, 0) + ? WHERE CB_CODE = ?",
                                   {a.points, a.points, a.points, a.points, code});
        if (found == 0)
            continue;   // customers without a balance row are not adjusted
        // The duplicate test again, now that the customer's balance row is
        // held: the same adjustment committed by another workstation since
        // the window's test (or while its question was open) is seen here,
        // and one still running waits for this run or this one for it.
        if (db::exists(stk,
                       "SELECT AD_STORE FROM AR_CUSTOMER_POINT_ADJ WHERE AD_TRANSDATE = ? AND AD_STORE = ? "
                       "AND AD_CODE = ? AND AD_POINT = ? AND AD_REASON = ?",
                       {day, a.store, code, a.points, reason}))
            throw db::DbError(PointDuplicateMessage, -1, -1);
        const double opening =
            db::scalar(stk, "SELECT CB_OPOINT FROM SAL_CUSTOMER_BAL WHERE CB_CODE = ?", {code}).toDouble();
        if (beforeLogStep)
            beforeLogStep(code);
        updateCustomerLog(stk, a.store, day, code, a.points, opening);
        if (log)
            *log << "Run+ Insert into AR_CUSTOMER_POINT_ADJ Values (" + db::quoted(a.date.toString("MM/dd/yyyy"))
                        + "," + db::quoted(a.store) + " , " + db::quoted(code) + " , " + db::quoted(a.user) + " , "
                        + db::quoted(PointText(a.points)) + " , " + db::quoted(reason) + " , 'Now')";
        db::exec(stk, "INSERT INTO AR_CUSTOMER_POINT_ADJ VALUES (?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)",
                 {day, a.store, code, a.user, a.points, reason});
        ++adjusted;
    }
    run.commit();
    return adjusted;
}

} // namespace promotions
