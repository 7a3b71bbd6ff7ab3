#pragma once
// Customer point adjustment: points added to (or taken from) every customer
// of a code range at the default store, each customer's balance raised and
// the points folded into the customer's log row of the adjustment date.
//
// The tills write the same balance and log rows while a run goes, so the
// balances and the log row's adjustment move by increments written in SQL,
// and the open log rows a run folds together are locked before they are read.
// A run is one transaction: the log step deletes the open rows before it
// writes their sum, so a run cut short in between must not keep the delete,
// and a failed run must be repeatable (its duplicate check would refuse it
// if the customers before the error stayed adjusted).
#include "platform/numbers/Numbers.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace promotions {

// The condition on MAS_CUSTOMER.M_STATUS that the group rights NOTDEB and
// NOTMEM leave (constant text, no input); empty when neither is held.
QString CustomerFilter(bool notDeb, bool notMem);
// The customers offered to the boxes, by code.
QString CustomerListSql(const QString &filter);

// Setup.ini [POS] CUST_CALCULATE ("N" when missing).
QString CustCalculate(const QString &setupIni);

inline const QString PointNotCalculatedLine = QStringLiteral("1) System Setup -> Point-of-Sales -> Calculate customer point [Un-tick]");
inline const QString ErrorLogLine = QStringLiteral("ErrorLog:-");
inline const QString PointDuplicateMessage = QStringLiteral("Point ADJ Duplicate Found");

// One run as the adjust page gives it.
struct PointAdjustment {
    QDate date;
    QString store;            // DEFAULT_STORE
    QString user;
    QString fromCode, toCode;
    QString reason;           // trimmed when written
    double points = 0;        // signed
};

// Points as typed, negated for the sign "-"; the text holds digits only.
// Points are kept at two decimals, never beyond a line's largest quantity.
constexpr numbers::Allowed PointsAllowed{2, 0, numbers::LargestQuantity};
double PointsOf(const QString &text, const QString &sign);
// Plain number text of the points ("50", "-12.5").
QString PointText(double points);

// An adjustment row of the same date, store, points and reason for any
// customer of the range.
bool PointDuplicate(db::Database stk, const PointAdjustment &adjustment);

// The codes of the range the filter leaves, by code.
QStringList CustomersInRange(db::Database app, const QString &filter, const QString &from, const QString &to);

// Adjusts every customer of `codes` that has a balance row, in one
// transaction over the stock database; gives the customers adjusted. `log`
// receives "Run+ " and each adjustment row's statement. On any error the run
// is rolled back whole and the error thrown; the same adjustment of a
// customer found in the run's transaction (committed by another workstation
// since PointDuplicate) is such an error, with PointDuplicateMessage. `beforeLogStep` (tests) is called
// with each adjusted customer's code before its log step.
int AdjustPoints(db::Database stk, const QStringList &codes, const PointAdjustment &adjustment, QStringList *log,
                 const std::function<void(const QString &code)> &beforeLogStep = {});

// Whether any customer has a balance row (the listing is written only then).
bool AnyCustomerBalance(db::Database stk);

// The adjustments listed by the search.
inline const QString PointListSql = QStringLiteral(
    "SELECT AD_TRANSDATE, AD_STORE, AD_CODE, AD_USERID, AD_POINT, AD_REASON, AD_TRANSDATETIME "
    "FROM AR_CUSTOMER_POINT_ADJ WHERE AD_STORE = :STORE AND AD_TRANSDATE >= :DFROM AND AD_TRANSDATE <= :DTO "
    "AND AD_CODE >= :CFROM AND AD_CODE <= :CTO ORDER BY AD_TRANSDATE");

} // namespace promotions
