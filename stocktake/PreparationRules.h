#pragma once
// The rules of a stock-take preparation that need no database: the month
// end, the five ranges of the filter, and the texts the run writes.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace stocktake {

// The last day of the date's month (December's is the 31st; the next month
// of December is January of the next year).
QDate MonthEnd(const QDate &anyDay);

// The five inclusive ranges of the filter, compared as text.
struct PreparationRanges {
    bool filtered = false;
    QString brandFrom, brandTo;
    QString categoryFrom, categoryTo;
    QString groupFrom, groupTo;
    QString departmentFrom, departmentTo;
    QString shelfFrom, shelfTo;
};

// What the month check found for a store and month.
enum class MonthState {
    Closed,   // an "M" row: the month cannot be prepared
    DataNew,  // no "P" row yet
    AddOn,    // a "P" row: the run extends it
};

// The note a run leaves in the period row: who, when and with which filter.
QString PreparationNote(const QDateTime &now, const QString &user, const PreparationRanges &ranges);

// Hours, minutes and seconds between two times, two digits each: "00:03:07".
QString ElapsedText(const QDateTime &from, const QDateTime &to);

// The texts the windows show.
extern const QString AskPreparation;        // "Are you sure want to Stock Take Preparation ?"
extern const QString AskPreListing;         // "Are you sure want to Stock Take PRE-Listing ?"
extern const QString StoreCodeEmpty;
extern const QString StoreLocked;           // "Store has been locked for other process"
extern const QString MonthClosed;
extern const QString CompletedText;         // "Processing Completed !\r\nAll records updated."

} // namespace stocktake

