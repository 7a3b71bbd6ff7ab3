/*
 * Supplies the shared pieces of printed stock documents: the check on who may print, the serial
 * numbers under a line, the footer rules and the builders of a default layout. Serials are joined
 * into one text with row breaks, and the non-blank rows of its printed form give the memo's
 * height. The layout functions append bands to a template and name their elements through a
 * LayoutBuilder, whose counter runs on from band to band. The Attach functions register handlers
 * that run before a band and show, hide or resize elements by name.
 */
#include "DocumentPrintParts.h"

#include "DocumentPrintData.h"

#include "platform/ui/Dialogs.h"
#include "shell/uni_Common.h"

#include <algorithm>

namespace documents {

const QString PrintAnyStatusCode = QStringLiteral("PRUNPS");
const QString PrintRefusalText =
    QStringLiteral("Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");

QString PrintRefusal(const QString &status, bool holdsPrintRight)
{
    // Padding is ignored but case is not: "P " may be printed by anyone, "p" only with the print
    // right. An empty result means that printing is allowed.
    const QString s = status.trimmed();
    if (holdsPrintRight || s == "P" || s == "L")
        return QString();
    return PrintRefusalText;
}

bool PrintAllowed(const QString &status, const std::function<bool(const QString &code)> &hasAccess)
{
    // the right is asked only for a document that needs it
    const QString s = status.trimmed();
    // For status P or L the || stops before hasAccess is called, and PrintRefusal gets true. An
    // empty hasAccess counts as not holding the right, so any other status is then refused.
    const QString refusal = PrintRefusal(s, s == "P" || s == "L" || (hasAccess && hasAccess(PrintAnyStatusCode)));
    if (refusal.isEmpty())
        return true;
    ui::showError(refusal);
    return false;
}

// ---- serial memo -------------------------------------------------------------------------

QString SerialMemoText::printed() const
{
    QString t = text;
    // SerialMemo ends every full row with a break, so four serials at two a row leave one at the
    // end, which would print as an empty row. Five serials end in an unfinished row and have
    // nothing to drop.
    if (t.endsWith('\r'))
        t.chop(1);
    return t.replace('\r', '\n');
}

SerialMemoText SerialMemo(const QStringList &serials, int perRow, int width)
{
    // A row of no serials or a width of nothing would print nothing (or
    // divide by nothing): one per row, and serials kept whole.
    perRow = std::max(1, perRow);
    SerialMemoText memo;
    int inRow = 0, count = 0;
    for (const QString &sn : serials) {
        if (sn.trimmed().isEmpty())
            continue;
        // Counted only after the blank check, so that the rows worked out below match the serials
        // really placed in the text.
        ++count;
        memo.text += width > 0 ? PadR(sn, width, ' ') : sn.trimmed();
        if (++inRow == perRow) {
            memo.text += '\r';
            inRow = 0;
        }
    }
    // Rounds up: five serials at two a row give (5 + 1) / 2 = 3 rows, 0.45 inch high. With no
    // serials both rows and height are 0.
    memo.rows = (count + perRow - 1) / perRow;
    memo.height = memo.rows * SerialMemoLineInch;
    return memo;
}

int SerialMemoLines(const QString &printed)
{
    // Expects rows parted by line feeds, as printed() gives them; text still holding "\r" breaks
    // would count as a single row.
    int lines = 0;
    for (const QString &l : printed.split('\n'))
        if (!l.trimmed().isEmpty())
            ++lines;
    return lines;
}

double SerialMemoHeightMm(const QString &printed)
{
    // Three rows give 3 * 0.15 * 25.4 = 11.43 mm.
    return SerialMemoLines(printed) * SerialMemoLineInch * InchMm;
}

void AddSerialMemoElements(report::Band &detail, double labelX, double memoWidth)
{
    report::Element label;
    label.kind = report::ElementKind::Label;
    label.name = "ppLbSN";
    label.text = "SN : ";
    label.x = labelX;
    label.y = detail.height - 0.05;
    label.width = 10;
    label.height = 4.5;
    label.font.size = 8;
    label.font.bold = true;
    // The memo starts as a copy of the caption, so whatever is not set again below, such as the
    // font size of 8, follows the caption. A property added to the caption above this line reaches
    // the memo too.
    report::Element memo = label;
    memo.kind = report::ElementKind::Memo;
    memo.name = "ppMemoSN";
    memo.text.clear();
    memo.field = "SerialMemo";
    memo.font.bold = false;
    memo.font.family = "Courier";
    memo.x = 20;
    memo.y = detail.height;
    memo.width = memoWidth;
    memo.height = 0;
    memo.stretch = true;
    detail.elements.push_back(label);
    detail.elements.push_back(memo);
}

void AttachSerialMemoHandler(report::Report &report, db::MemoryDataset &lines, const SerialMemoParts &parts)
{
    // The handler holds lines by reference but its own copy of parts, so the dataset must outlive
    // every run of the report. It reads whichever row the dataset stands on at that moment.
    report.onBeforeBand(report::BandKind::Detail, [&lines, parts](report::Report &r, const report::BandContext &ctx) {
        // The band that holds the sub-report is a detail band as well, so the line's band is
        // recognised by the memo element it contains; other detail bands are left alone.
        const bool serialBand = std::any_of(ctx.band.elements.begin(), ctx.band.elements.end(),
                                            [&](const report::Element &e) { return e.name == parts.memo; });
        if (!serialBand || !lines.active() || lines.isEmpty())
            return;
        // A missing column reads as a line without serials: memo and caption are hidden and
        // nothing fails.
        db::Field *field = lines.findField(parts.textField);
        const QString text = field ? field->asString() : QString();
        const bool any = !text.trimmed().isEmpty();
        r.setVisible(parts.memo, any);
        if (!parts.label.isEmpty())
            r.setVisible(parts.label, any);
        if (!parts.growBand)
            return;
        // the memo as high as its rows, the line's band grown by as much
        r.setLabel(parts.memo, any ? text : QString());
        // The band's height is worked out afresh from parts.bandHeight for each line, not added to
        // its last height, so growth does not pile up. Two rows make 5 + 7.62 = 12.62 mm, and a
        // following line without serials goes back to 5.
        const double height = any ? SerialMemoHeightMm(text) : 0;
        r.setHeight(parts.memo, height);
        // The band to resize is looked up in the report's own template by address, since the new
        // height has to go into that very object and not into a copy.
        for (report::SubReport &sub : r.templ().subReports)
            for (report::Band &band : sub.bands)
                if (&band == &ctx.band)
                    band.height = parts.bandHeight + height;
    });
}

// ---- page footers ----------------------------------------------------------------------

void AttachFooterHandlers(report::Report &report, DocumentPrintData &data, const FooterParts &parts)
{
    report::collapseMissingPictures(report, data.StoreValue("M_HEADER"), data.StoreValue("M_FOOTER"));
    // The pictures above are handled for every layout; the page handler is registered only when
    // some element depends on the page.
    if (parts.continuation.isEmpty() && parts.lastPageOnly.isEmpty())
        return;
    // The page count is known on the second layout pass, which every report
    // with handlers takes; the first pass only measures.
    report.onBeforeBand(report::BandKind::PageFooter, [parts](report::Report &r, const report::BandContext &ctx) {
        const bool last = ctx.lastPage();
        if (!parts.continuation.isEmpty())
            r.setVisible(parts.continuation, !last);
        for (const QString &e : parts.lastPageOnly)
            r.setVisible(e, last);
    });
}

// ---- built-in layouts ------------------------------------------------------------------

namespace {

QString prefixOf(report::ElementKind kind)
{
    switch (kind) {
    case report::ElementKind::Label: return QStringLiteral("ppLabel");
    case report::ElementKind::Field: return QStringLiteral("ppDBField");
    case report::ElementKind::Line: return QStringLiteral("ppLine");
    case report::ElementKind::System: return QStringLiteral("ppSystemVariable");
    case report::ElementKind::Memo: return QStringLiteral("ppDBMemo");
    case report::ElementKind::SubReport: return QStringLiteral("ppSubReport");
    default: return QStringLiteral("ppItem");
    }
}

} // namespace

report::Element &LayoutBuilder::add(report::Band &band, report::ElementKind kind, double x, double y, double w,
                                    double h, const QString &name)
{
    report::Element e;
    e.kind = kind;
    if (m_naming == Naming::CountEvery) {
        // The counter moves on even when a name is given, so a named element uses up a number:
        // with the second of three labels named, the others are ppLabel1 and ppLabel3. Under
        // CountUnnamed they would be ppItem1 and ppItem2.
        e.name = prefixOf(kind) + QString::number(++m_count);
        if (!name.isEmpty())
            e.name = name;
    } else {
        e.name = name.isEmpty() ? "ppItem" + QString::number(++m_count) : name;
    }
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    e.font.size = 8;
    band.elements.push_back(e);
    // Refers to the element stored in the band, so callers can go on setting it. Finish with it
    // before adding another element to the same band, because growing the list may move its
    // elements.
    return band.elements.back();
}

report::Element &LayoutBuilder::label(report::Band &band, double x, double y, double w, const QString &text, bool bold,
                                      const QString &name)
{
    report::Element &e = add(band, report::ElementKind::Label, x, y, w, Line, name);
    e.text = text;
    e.font.bold = bold;
    return e;
}

report::Element &LayoutBuilder::field(report::Band &band, double x, double y, double w, const QString &dataset,
                                      const QString &field, const QString &name)
{
    report::Element &e = add(band, report::ElementKind::Field, x, y, w, Line, name);
    e.dataset = dataset;
    e.field = field;
    return e;
}

report::Band &AddLines(report::Template &tpl, LayoutBuilder &b, const std::vector<LineColumn> &columns,
                       const QString &ruleName, const QString &subReportName)
{
    const double width = tpl.pageWidth();
    report::SubReport lines;
    lines.name = "Lines";
    lines.dataset = "DBSLedger";
    lines.masterField = "S_ID";
    lines.detailField = "S_ID";
    report::Band colHead;
    colHead.kind = report::BandKind::ColumnHeader;
    colHead.height = 7;
    report::Band detail;
    detail.kind = report::BandKind::Detail;
    detail.height = 5;
    double x = 0;
    for (const LineColumn &c : columns) {
        // The caption and the field go into different bands, so adding the second does not disturb
        // the reference to the first.
        report::Element &cap = b.label(colHead, x, 1, c.width, c.caption, true);
        cap.visible = c.visible;
        report::Element &f = b.field(detail, x, 0.5, c.width, "", c.field, c.element);
        f.visible = c.visible;
        if (c.numeric) {
            cap.align = report::Align::Right;
            f.align = report::Align::Right;
        }
        // A visible numeric column 20 mm wide moves the next one on by 22, which keeps
        // right-aligned figures off the text that follows. A hidden column leaves x alone and
        // shares its place with the next column.
        if (c.visible)
            x += c.width + (c.numeric ? 2 : 0);
    }
    b.add(colHead, report::ElementKind::Line, 0, 6.2, width, 0.5, ruleName);
    // The bands are copied here and the sub-report is copied again into the template, so anything
    // added to the local colHead or detail after this point would be lost.
    lines.bands = {colHead, detail};
    tpl.subReports.push_back(lines);

    report::Band main;
    main.kind = report::BandKind::Detail;
    main.height = 6;
    // The name must equal lines.name above, as it ties this element to the sub-report.
    b.add(main, report::ElementKind::SubReport, 0, 0, width, 5, subReportName).subReport = "Lines";
    tpl.bands.push_back(main);
    // The stored detail band, being the last of the two, to which a caller can add elements such
    // as the serial memo. Adding another sub-report to the template may make the reference
    // invalid.
    return tpl.subReports.back().bands.back();
}

void AddSummary(report::Template &tpl, LayoutBuilder &b, const QStringList &signatures, const QString &memoName)
{
    const double width = tpl.pageWidth();
    report::Band summary;
    summary.kind = report::BandKind::Summary;
    b.label(summary, 0, 2, 60, "SPECIAL INSTRUCTION", true);
    report::Element &memo = b.add(summary, report::ElementKind::Memo, 0, 7, width, 5, memoName);
    memo.field = "S_MEMO";
    memo.stretch = true;
    const double sigY = 26;
    // The page width is shared out with a cap of 60 mm: on 190 mm, four signatures get 47.5 each
    // and two get 60. The lower bound of 1 avoids dividing by zero when there are none.
    const double sigW = std::min(60.0, width / std::max<qsizetype>(1, signatures.size()));
    for (int i = 0; i < signatures.size(); ++i) {
        // Each rule starts 2 mm into its share and is 6 mm shorter than it, which leaves 6 mm
        // between neighbouring signatures.
        b.add(summary, report::ElementKind::Line, i * sigW + 2, sigY, sigW - 6, 0.5);
        b.label(summary, i * sigW + 2, sigY + 1, sigW - 6, signatures.at(i));
    }
    summary.height = sigY + 7;
    tpl.bands.push_back(summary);
}

std::vector<FooterTotal> CostTotals(const QString &discountCaption)
{
    return {{"SUB TOTAL :", "S_COSTTOTAL", "ppDBGTotal", "ppLblGTotal"},
            {discountCaption, "S_COSTTTLDISC", "ppDBTDisc", "ppLblTDisc"},
            {"GRAND TOTAL :", "S_COSTNETTTL", "ppDBNTotal", "ppLblNTotal"}};
}

void AddPageFooter(report::Template &tpl, LayoutBuilder &b, const FooterLayout &footer)
{
    const double width = tpl.pageWidth();
    report::Band foot;
    foot.kind = report::BandKind::PageFooter;
    // The running top of the next footer row. Three totals move it from 1 to 14.5, the page number
    // to 19, and the band becomes 20 mm high.
    double fy = 1;
    for (const FooterTotal &t : footer.totals) {
        // The caption ends at width - 34 and the amount starts at width - 32, so 2 mm stay free
        // between them.
        report::Element &l = b.label(foot, width - 90, fy, 56, t.caption, true, t.label);
        l.align = report::Align::Right;
        report::Element &f = b.field(foot, width - 32, fy, 32, "", t.field, t.element);
        f.align = report::Align::Right;
        fy += LayoutBuilder::Line;
    }
    // The mark does not move fy on. Under the totals it stands at the left of the row whose right
    // end takes the page number.
    if (!footer.continuationName.isEmpty()) {
        report::Element &cont = b.label(foot, 0, footer.continuationAtTop ? 1 : fy, 60, "Continue To Next...", true,
                                        footer.continuationName);
        cont.visible = footer.continuationVisible;
    }
    if (footer.pageNumber) {
        report::Element &pg = b.add(foot, report::ElementKind::System, width - 50, fy, 50, LayoutBuilder::Line);
        pg.align = report::Align::Right;
        fy += LayoutBuilder::Line;
    }
    foot.height = fy + 1;
    tpl.bands.push_back(foot);
}

} // namespace documents
