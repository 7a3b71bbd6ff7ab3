#pragma once
// What the master listings share beyond the pattern's listing: setting the
// display format of a column at print time (the pictures are settings, so a
// redesigned template still prints them as configured), and turning default
// layout columns into check marks.
#include "platform/report/Report.h"

#include <QStringList>

// Every field element of the report that prints `field` takes `format`.
void FormatReportField(report::Report &report, const QString &field, const QString &format);
// The detail elements of the layout that print these fields become check marks.
void MakeCheckMarks(report::Template &layout, const QStringList &fields);
