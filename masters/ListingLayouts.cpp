/*
 * Builds a default listing from the first field of each column, then adds the column's other
 * fields below it in the detail band, which is made high enough for the longest stack.
 */
#include "masters/ListingLayouts.h"

namespace masters {

report::Template StackedListing(const QString &title, const std::vector<StackedColumn> &columns)
{
    std::vector<report::Column> first;
    for (const StackedColumn &c : columns)
        first.push_back({c.fields.value(0), c.caption, c.width, {}, report::Align::Left});
    report::Template tpl = report::defaultListing(title, first);
    report::Band *detail = tpl.band(report::BandKind::Detail);
    const double line = 4.5;
    int lines = 1;
    double x = 0;
    int n = 0;
    for (const StackedColumn &c : columns) {
        for (int i = 1; i < c.fields.size(); ++i) {
            report::Element f;
            f.kind = report::ElementKind::Field;
            f.name = QStringLiteral("ppDBText%1_%2").arg(n + 1).arg(i + 1);
            // Field i sits i lines down: a column of three fields prints at 0, 4.5 and 9, and the
            // band becomes 4.5 * 3 + 2 = 15.5 high.
            f.x = x, f.y = line * i, f.width = c.width, f.height = line;
            f.field = c.fields.at(i);
            detail->elements.push_back(f);
        }
        lines = std::max(lines, int(c.fields.size()));
        x += c.width + 2;
        ++n;
    }
    detail->height = line * lines + 2;
    return tpl;
}

} // namespace masters
