/*
 * Date arithmetic and wording for a preparation run, kept as pure functions: the caller passes in
 * the times, the user and the ranges, and gets a date or a text back. Nothing is read from a
 * clock, a setting or a database, so equal input gives equal output.
 */
#include "stocktake/PreparationRules.h"

namespace stocktake {

const QString AskPreparation = QStringLiteral("Are you sure want to Stock Take Preparation ?");
const QString AskPreListing = QStringLiteral("Are you sure want to Stock Take PRE-Listing ?");
const QString StoreCodeEmpty = QStringLiteral("Store Code Empty !\r\nPlease key in the store code.");
const QString StoreLocked = QStringLiteral("Store has been locked for other process");
const QString MonthClosed =
    QStringLiteral("Month Been Closed !\r\nStock take preparation cannot do for the month defined.");
const QString CompletedText = QStringLiteral("Processing Completed !\r\nAll records updated.");

QDate MonthEnd(const QDate &anyDay)
{
    // Stepping back a day from the first of the next month leaves month lengths and leap years to
    // QDate: 15/02/2024 goes to 01/02, 01/03 and then 29/02/2024.
    const QDate first(anyDay.year(), anyDay.month(), 1);
    return first.addMonths(1).addDays(-1);
}

QString PreparationNote(const QDateTime &now, const QString &user, const PreparationRanges &r)
{
    QString note = "Date :- " + now.toString("dd/MM/yyyy HH:mm:ss") + "\r\n" + "User :- " + user + "\r\n";
    if (!r.filtered)
        return note + "Filteration :- No";
    note += "Filteration : - Yes";
    note += "\r\n...Brand = " + r.brandFrom + " to " + r.brandTo;
    note += "\r\n...Category = " + r.categoryFrom + " to " + r.categoryTo;
    note += "\r\n...Group = " + r.groupFrom + " to " + r.groupTo;
    note += "\r\n...Department = " + r.departmentFrom + " to " + r.departmentTo;
    note += "\r\n...Shelf = " + r.shelfFrom + " to " + r.shelfTo;
    return note;
}

QString ElapsedText(const QDateTime &from, const QDateTime &to)
{
    // A clock set back during the run would give a negative span, so it is held at zero. 7384
    // seconds give 02:03:04; hours do not wrap at 24, so 100 hours show three digits.
    const qint64 seconds = qMax<qint64>(0, from.secsTo(to));
    return QString("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

} // namespace stocktake

