#pragma once
// The parts every printed stock document is made of, written once for all
// kinds: who may print a document of a status, the serial numbers printed
// under a line, the page-footer rules (continuation mark, last-page
// totals), and the pieces of a built-in layout (elements, the lines from a
// table of columns, the special instruction and signatures, the footer).
// A kind's print dialog gives its own rows and names; it copies none of
// these.
#include "PrintRefusal.h"

#include "platform/db/MemoryDataset.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace documents {

class DocumentPrintData;

// ---- the serial numbers under a line ---------------------------------------------------

// One printed line of serials is 0.15 inch high.
inline constexpr double SerialMemoLineInch = 0.15;
inline constexpr double InchMm = 25.4;

// The serials of one line as printed: each trimmed and padded or cut to
// width (kept whole for no width), a row break ("\r") after every perRow of
// them (one a row for no row length); blank serials take no place. rows is
// the number of printed rows, height their height in inches.
struct SerialMemoText {
    QString text;
    int rows = 0;
    double height = 0;
    // The height in the report's millimetres.
    double heightMm() const { return height * InchMm; }
    // The text as a report prints it: rows at line feeds, no break after the last.
    QString printed() const;
};
SerialMemoText SerialMemo(const QStringList &serials, int perRow, int width);
// The printed rows of a memo text (its non-blank lines), and their height in
// millimetres.
int SerialMemoLines(const QString &printed);
double SerialMemoHeightMm(const QString &printed);

// Where a layout shows the serials: the memo element, its caption, the line
// column holding the printed text. growBand: the memo takes its text from
// the column and the line's band grows by its height (a memo without
// stretch); else the memo is a stretching field and only shows or hides.
struct SerialMemoParts {
    QString memo;
    QString label;
    QString textField;
    bool growBand = false;
    double bandHeight = 5;   // the line's band without serials (growBand)
};
// Before each line: the memo and its caption shown only for a line with serials.
void AttachSerialMemoHandler(report::Report &report, db::MemoryDataset &lines, const SerialMemoParts &parts);
// The serials' caption "SN : " (ppLbSN, at labelX, just above the band's
// bottom so that the growing memo does not push it down) and their memo
// (ppMemoSN on the SerialMemo field, from x 20, memoWidth wide, stretching
// from height 0) added under a line's detail band.
void AddSerialMemoElements(report::Band &detail, double labelX, double memoWidth);

// ---- page footers ----------------------------------------------------------------------

// The footer's elements that depend on the page: the continuation mark
// ("Continue To Next...") on every page but the last (empty: none), and
// the elements shown on the last page only (the totals and their captions).
struct FooterParts {
    QString continuation;
    QStringList lastPageOnly;
};
// The footer handler, and the store's letterhead pictures the store lacks
// taking no room.
void AttachFooterHandlers(report::Report &report, DocumentPrintData &data, const FooterParts &parts);

// ---- built-in layouts ------------------------------------------------------------------

// Adds elements to a template's bands. Every element gets a name: the one
// given, else CountEvery: the kind's prefix (ppLabel, ppDBField, ppLine,
// ppSystemVariable, ppMemo / ppDBMemo, ppSubReport) with a number counted
// over all elements; CountUnnamed: "ppItem" with a number counted over the
// unnamed ones.
class LayoutBuilder {
public:
    enum class Naming { CountEvery, CountUnnamed };
    explicit LayoutBuilder(Naming naming) : m_naming(naming) {}

    static constexpr double Line = 4.5;   // a printed line, mm

    report::Element &add(report::Band &band, report::ElementKind kind, double x, double y, double w, double h,
                         const QString &name = QString());
    report::Element &label(report::Band &band, double x, double y, double w, const QString &text, bool bold = false,
                           const QString &name = QString());
    report::Element &field(report::Band &band, double x, double y, double w, const QString &dataset,
                           const QString &field, const QString &name = QString());

private:
    Naming m_naming;
    int m_count = 0;
};

// One column of a printed line: caption, the line's field, the element's
// name (empty: counted), width in mm; a numeric column is right-aligned and
// followed by 2 mm; a hidden one is there but takes no room.
struct LineColumn {
    QString caption;
    QString field;
    QString element;
    double width;
    bool numeric = false;
    bool visible = true;
};

// The lines of a layout: a sub-report "Lines" over DBSLedger joined on S_ID,
// a column header with the columns' captions over a rule, a detail band with
// their fields; the main band holding the sub-report. The names of the rule
// and the sub-report element (empty: counted). The detail band of the lines.
report::Band &AddLines(report::Template &tpl, LayoutBuilder &b, const std::vector<LineColumn> &columns,
                       const QString &ruleName = QString(), const QString &subReportName = QString());

// The summary: "SPECIAL INSTRUCTION" and the header's S_MEMO, then a rule
// and a caption for every signature (at most 60 mm each).
void AddSummary(report::Template &tpl, LayoutBuilder &b, const QStringList &signatures,
                const QString &memoName = QString());

// One total of the page footer.
struct FooterTotal {
    QString caption;
    QString field;
    QString element;
    QString label;
};
// The footer's totals of the header's cost fields (S_COSTTOTAL,
// S_COSTTTLDISC, S_COSTNETTTL); discountCaption names the second.
std::vector<FooterTotal> CostTotals(const QString &discountCaption);
// The page footer: the totals right-aligned one under the other, the
// continuation mark (named continuationName; under the totals, or at the
// footer's top beside them), and the page number when asked.
struct FooterLayout {
    std::vector<FooterTotal> totals;
    QString continuationName;
    bool continuationVisible = true;
    bool continuationAtTop = false;
    bool pageNumber = true;
};
void AddPageFooter(report::Template &tpl, LayoutBuilder &b, const FooterLayout &footer);

} // namespace documents
