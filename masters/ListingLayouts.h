#pragma once
// Default listing layouts with more than one field under a column title:
// the fields of a column print one under the other in the record's detail
// line ("TEL / FAX": the telephone, then the fax).
#include "platform/report/Report.h"

#include <QStringList>
#include <vector>

namespace masters {

struct StackedColumn {
    QString caption;
    double width;          // mm
    QStringList fields;    // printed one under the other
};

report::Template StackedListing(const QString &title, const std::vector<StackedColumn> &columns);

} // namespace masters
