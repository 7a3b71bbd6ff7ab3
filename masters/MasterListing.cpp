/*
 * Changes the field elements of a report layout by field name, ignoring case. Both functions go
 * through forEachFieldElement, which visits the bands of the layout and of its sub-reports, so a
 * field is changed wherever it is printed.
 */
#include "masters/MasterListing.h"

namespace {
template <class Visit>
void forEachFieldElement(report::Template &layout, const Visit &visit)
{
    for (report::Band &band : layout.bands)
        for (report::Element &e : band.elements)
            visit(e);
    for (report::SubReport &sub : layout.subReports)
        for (report::Band &band : sub.bands)
            for (report::Element &e : band.elements)
                visit(e);
}
} // namespace

void FormatReportField(report::Report &report, const QString &field, const QString &format)
{
    forEachFieldElement(report.templ(), [&](report::Element &e) {
        if (e.kind == report::ElementKind::Field && e.field.compare(field, Qt::CaseInsensitive) == 0)
            e.format = format;
    });
}

void MakeCheckMarks(report::Template &layout, const QStringList &fields)
{
    forEachFieldElement(layout, [&](report::Element &e) {
        if (e.kind == report::ElementKind::Field && fields.contains(e.field, Qt::CaseInsensitive)) {
            e.kind = report::ElementKind::CheckBox;
            // Uses the old width, so it has to come before the next line: an element at 10 with
            // width 20 moves to 18 and becomes 4 wide.
            e.x += (e.width - 4) / 2;   // centred under the column's caption
            e.width = e.height = 4;
        }
    });
}
