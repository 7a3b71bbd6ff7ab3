// Banded layout: walks the main dataset, prints each band where it fits,
// breaks pages before a band that does not, repeats the page header and the
// column headers (also a running sub-report's) on every page, and puts the
// page footer at the bottom of the page.
#include "platform/report/Engine.h"
#include "platform/ui/InterfaceFont.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/report/Barcode.h"
#include "platform/report/PageStore.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace report {

namespace {

// Measuring resolution for wrapped text. paintFont() divides by the device's resolution, so text
// measured here in millimetres matches text painted on a device of another resolution, apart from
// rounding of glyph metrics.
constexpr double ReferenceDpi = 1200;

// The image exists only to carry a resolution for QFontMetricsF: 1200 / 0.0254 rounds to 47244
// dots per metre. It is built at the first call and shared from then on.
const QImage &referenceDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(ReferenceDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

Qt::Alignment horizontal(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// A boolean counts as it is. Other values go through their text, so the number 1 and " y " are
// true, while 2, a null and an empty text are false.
bool truthy(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toUpper();
    return s == "T" || s == "Y" || s == "1" || s == "TRUE" || s == "YES";
}

// The result is a view into the caller's characters and must not outlive them. "AB  " gives the
// first two characters; a text of spaces alone gives an empty view.
QStringView withoutTrailingSpace(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.first(n);
}

QString rightTrimmed(QString s)
{
    s.truncate(withoutTrailingSpace(s).size());
    return s;
}

// Compared for every row of a listing: the padded texts of fixed-width
// columns are compared in place, without trimmed copies.
bool sameGroupValue(const QVariant &a, const QVariant &b)
{
    // A null and a value are different groups even when both would print as nothing. Two nulls go
    // on to the comparisons below.
    if (a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        // Both texts are held in named variables because the views compared on the next line point
        // into them. Only trailing space is ignored: "A1  " equals "A1", but " A1" and "a1" do
        // not.
        const QString sa = a.toString(), sb = b.toString();
        return withoutTrailingSpace(sa) == withoutTrailingSpace(sb);
    }
    return a == b;
}

} // namespace

// Gives a font whose pixel size equals its height in millimetres, for a painter scaled to one unit
// per millimetre. A 10 point font at 1200 dpi is set to 10 * 25.4 / 1200 = 0.2117 points, which
// the device turns into 0.2117 * 1200 / 72 = 3.53 pixels, and 10 points are 3.53 mm.
QFont paintFont(const Font &f, double deviceDpi)
{
    QFont font(f.family);
    // a name in a script the template's font lacks prints in a font that has it
    font.setFamilies(ui::familiesWithFallbacks(f.family));
    font.setPointSizeF(f.size * 25.4 / deviceDpi);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

// Width and result are both in millimetres, because paintFont() makes one pixel stand for one
// millimetre. An empty text still takes the height of one line. The 1e6 is just room enough for
// the text to wrap downwards without a bound.
double wrappedHeightMm(const QString &text, const Font &font, double widthMm)
{
    QFontMetricsF fm(paintFont(font, ReferenceDpi), &referenceDevice());
    if (text.isEmpty())
        return fm.height();
    return fm.boundingRect(QRectF(0, 0, widthMm, 1e6), Qt::TextWordWrap, text).height();
}

Engine::Engine(Template t, db::Dataset *m) : tpl(std::move(t)), main(m) {}

// The template's width and height are those between the margins, so the margins are added back to
// get the sheet.
QSizeF Engine::paperMm() const
{
    const PageSetup &p = tpl.page;
    return QSizeF(tpl.pageWidth() + p.marginLeft + p.marginRight, tpl.pageHeight() + p.marginTop + p.marginBottom);
}

// Defined here, where PageStore.h is included, so that destroying the kept pages sees the complete
// type.
Engine::~Engine() = default;

void Engine::invalidate()
{
    // a band handler's change during a layout belongs to that layout
    if (m_layingOut)
        return;
    // what the caller changed now is what the next output shows, not what
    // an earlier layout showed
    shownInLayout.clear();
    // Both sources of the page count go, the kept pages and the counted number, so the next
    // pageCount() or page() lays out again. The read index goes with them, or page() would hand
    // back a page of the dropped layout.
    m_kept.reset();
    m_counted = -1;
    m_readIndex = -1;
    m_read = LaidPage();
}

void Engine::startOutput()
{
    // a template made or changed in code has not been through the file
    // reader's test
    checkDetailReportsEnd(tpl, tpl.name);
    // One print time for all passes of an output, so the counting pass and the painting pass
    // agree. The two caches hold addresses of elements, fields and detail reports and row numbers
    // of datasets, which may have changed since the last output.
    m_printed = QDateTime::currentDateTime();
    m_fieldCache.clear();
    m_linkIndex.clear();
}

// Counts with dry passes, which make no items and have no sink. With handlers a second pass is
// needed: in the first they are told a count of 0, and what they do once they know the real count
// may change the number of pages.
int Engine::countPages()
{
    startOutput();
    int n = layoutPass({0, 0, true, nullptr});
    if (!handlers.empty())
        n = layoutPass({n, 0, true, nullptr});
    return n;
}

// Lays the report out into a new store. The final count in the pass is 0, so texts with the page
// count keep their "%2" and are marked; page() fills them in from the store's own count, which may
// differ from the count the handlers were given.
void Engine::keepPages()
{
    startOutput();
    auto store = std::make_unique<PageStore>(tpl.name);
    // the handlers see the page count: a first layout counts the pages
    const int known = handlers.empty() ? 0 : layoutPass({0, 0, true, nullptr});
    // Returns true for each page, so this layout runs to its end and the store's count is that of
    // the whole report.
    const PageSink keep = [&](const LaidPage &page, int) {
        store->append(page);
        return true;
    };
    layoutPass({known, 0, false, &keep});
    // The store replaces the former one only after the layout has succeeded. When the layout
    // throws, the earlier kept pages are still there.
    m_kept = std::move(store);
    m_readIndex = -1;
    m_read = LaidPage();
}

int Engine::keptPageCount()
{
    if (!m_kept)
        keepPages();
    return m_kept->count();
}

// The index counts from 0. The reference is to a single buffer that the next call for another page
// overwrites, so a caller must finish with one page before asking for the next.
const LaidPage &Engine::page(int index)
{
    const int n = keptPageCount();
    if (index != m_readIndex) {
        // Marked as holding no page until the read and the replacements are done; an exception in
        // between then cannot leave a half-filled buffer passing for the page read before.
        m_readIndex = -1;
        m_kept->read(index, m_read);
        const QString count = QString::number(n);
        // Puts the count into the texts left open by withPageCount(): in a report of 9 pages "Page
        // 3 of %2" becomes "Page 3 of 9".
        for (Item &it : m_read.items)
            if (it.needsPageCount) {
                it.text.replace(QLatin1String("%2"), count);
                it.needsPageCount = false;
            }
        m_readIndex = index;
    }
    return m_read;
}

// Takes the cheapest source first: the kept pages, then a layout that keeps them when caching is
// on, then a count without pages. That last number is remembered until invalidate() resets it to
// -1.
int Engine::pageCount()
{
    if (m_kept)
        return m_kept->count();
    if (cachePages)
        return keptPageCount();
    if (m_counted < 0)
        m_counted = countPages();
    return m_counted;
}

// Pages are numbered from 1 here and both ends are included; a toPage of 0 or less means up to the
// last. Pages 2 to 3 of 9 give the indexes 1 and 2. A sink that returns false ends the run.
void Engine::sendKept(const PageSink &sink, int fromPage, int toPage)
{
    const int n = keptPageCount();
    const int last = toPage > 0 ? std::min(toPage, n) : n;
    for (int i = std::max(1, fromPage) - 1; i < last; ++i)
        if (!sink(page(i), i))
            return;
}

void Engine::output(const PageSink &sink, int fromPage, int toPage, int knownCount)
{
    if (cachePages) {
        sendKept(sink, fromPage, toPage);
        return;
    }
    if (!handlers.empty()) {
        // A handler may change what follows from the page count it is given
        // (a last page's totals): the pages are kept, as they were laid out
        // with it, and the count printed is theirs. Reports with handlers
        // are documents of a few pages.
        keepPages();
        sendKept(sink, fromPage, toPage);
        return;
    }
    startOutput();
    // The page count comes first ("Page 1 of 9"): a layout that makes no
    // pages counts them, and finds a template's faults (an unknown field)
    // before anything is written.
    const int count = knownCount > 0 ? knownCount : layoutPass({0, 0, true, nullptr});
    const int first = std::max(1, fromPage) - 1;
    // Filters the range while the layout runs. For pages 2 to 3, index 0 is passed over but the
    // layout goes on, since later pages depend on it; indexes 1 and 2 are sent, and after index 2
    // the result is false, so page 4 is not laid out.
    const PageSink ranged = [&](const LaidPage &page, int index) {
        // Reached when the range is reversed, such as 5 to 2: no page is sent, and the layout
        // stops at index 2 instead of running on to page 5.
        if (toPage > 0 && index >= toPage)
            return false;
        if (index < first)
            return true;
        return sink(page, index) && (toPage <= 0 || index + 1 < toPage);
    };
    // A pass ended early returns the page it stopped at, for example 3 of 9, and that must not be
    // remembered as the count.
    if (layoutPass({count, count, false, &ranged}) == count)
        m_counted = count;   // all laid out: pageCount() needs no layout of its own
}

// ---- fields ---------------------------------------------------------------------

db::Dataset *Engine::datasetFor(const Element &e, db::Dataset *bandDataset)
{
    if (e.dataset.isEmpty())
        return bandDataset;
    // The detail datasets are looked up by their upper-case name, so the keys of the map must be
    // in upper case.
    db::Dataset *ds = details.value(e.dataset.toUpper());
    if (!ds)
        throw ReportError(QStringLiteral("Report %1: element \"%2\" names the unknown dataset \"%3\".")
                              .arg(tpl.name, e.name, e.dataset));
    return ds;
}

db::Field *Engine::fieldFor(const Element &e, db::Dataset &ds)
{
    // The cache is keyed by the element's address and also checks the dataset, because the field
    // found belongs to one dataset. It lasts for one output, as startOutput() clears it.
    auto it = m_fieldCache.constFind(&e);
    if (it != m_fieldCache.constEnd() && it->first == &ds)
        return it->second;
    db::Field *f = ds.findField(e.field);
    if (!f)
        throw ReportError(QStringLiteral("Report %1: element \"%2\" names the unknown field \"%3\".")
                              .arg(tpl.name, e.name, e.field));
    m_fieldCache.insert(&e, {&ds, f});
    return f;
}

// Finds an element by name in any case. The index keeps places (report, band, element) and not
// pointers, because the template's vectors may be changed between calls; each place is checked
// before it is used. The returned pointer itself is good only until those vectors change.
Element *Engine::element(const QString &name)
{
    const QString key = name.toCaseFolded();
    // the element at a place, when the place is still in the template and
    // still holds an element of the name
    const auto at = [&](const ElementPlace &p) -> Element * {
        if (p.report >= int(tpl.subReports.size()))
            return nullptr;
        // A report number of -1 means the template's own bands; 0 and up is the position among its
        // sub-reports.
        std::vector<Band> &bands = p.report < 0 ? tpl.bands : tpl.subReports[size_t(p.report)].bands;
        if (p.band >= bands.size() || p.element >= bands[p.band].elements.size())
            return nullptr;
        Element &e = bands[p.band].elements[p.element];
        return e.name.compare(name, Qt::CaseInsensitive) == 0 ? &e : nullptr;
    };
    const auto index = [&] {
        m_elements.clear();
        const auto add = [&](int report, const std::vector<Band> &bands) {
            for (size_t b = 0; b < bands.size(); ++b)
                for (size_t i = 0; i < bands[b].elements.size(); ++i) {
                    const QString folded = bands[b].elements[i].name.toCaseFolded();
                    // The first element of a name wins, and the template's own bands are indexed
                    // before those of the sub-reports.
                    if (!m_elements.contains(folded))
                        m_elements.insert(folded, {report, b, i});
                }
        };
        add(-1, tpl.bands);
        for (size_t r = 0; r < tpl.subReports.size(); ++r)
            add(int(r), tpl.subReports[r].bands);
        m_elementsIndexed = true;
    };
    // Set once the index has been built in this call. It limits the loop below to two rounds: one
    // with the older index and one after rebuilding it.
    bool fresh = false;
    if (!m_elementsIndexed) {
        index();
        fresh = true;
    }
    for (;;) {
        if (const auto it = m_elements.constFind(key); it != m_elements.constEnd())
            if (Element *e = at(*it))
                return e;
        // not found, or found where it no longer is: a template changed since
        // the index was made is indexed again before the name is called absent
        if (fresh)
            return nullptr;
        index();
        fresh = true;
    }
}

// Without a format of its own the element shows the dataset's display text. With one, the raw
// value is formatted by the field's type, a null prints as nothing, and a field neither numeric
// nor a date ignores the format.
QString Engine::fieldText(const Element &e, db::Dataset &ds, int row)
{
    db::Field *f = fieldFor(e, ds);
    if (e.format.isEmpty())
        return rightTrimmed(ds.rowDisplayText(row, f->index()));
    const QVariant v = ds.rowValue(row, f->index());
    if (v.isNull())
        return QString();
    if (f->isNumeric())
        return db::formatFloat(e.format, v.toDouble());
    // A plain date is formatted from the start of its day, so a format that also names the time
    // has one to show.
    if (f->isDateTime())
        return db::formatDateTime(e.format, v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime());
    return rightTrimmed(v.toString());
}

QImage Engine::imageFile(const QString &path)
{
    // A file that could not be read is remembered too, as a null image, so a listing with a
    // missing picture tries the disk once and not on every row. Neither startOutput() nor
    // invalidate() empties this cache.
    auto it = m_images.constFind(path);
    if (it != m_images.constEnd())
        return *it;
    const QImage img = readImageFile(path);
    m_images.insert(path, img);
    return img;
}

// Gives a null image for a path that is missing, is a directory, cannot be opened or holds no
// readable picture; callers test isNull().
QImage readImageFile(const QString &path)
{
    QImage img;
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) {
        QFile file(path);
        // No format is named, so Qt recognises it from the content and not from the file's
        // extension.
        if (file.open(QIODevice::ReadOnly))
            img.load(&file, nullptr);
    }
    return img;
}

// ---- layout -------------------------------------------------------------------------

// Thrown by the layout when its sink wants no more pages.
struct StopLayout {};

// The state of one layout pass, made anew by layoutPass() for each. startPage() and endPage()
// frame a page, placeBand() moves y down it, and emitElements() fills it with items. It points to
// bands and elements inside the engine's template, so band and element vectors must keep their
// places while a pass runs.
struct Engine::Flow {
    Flow(Engine &engine, const Pass &pass) : eng(engine), pass(pass), pageCount(pass.knownPageCount) {}

    Engine &eng;
    const Pass &pass;
    LaidPage current;          // the page being laid out
    // What handlers are told, 0 during a first count. The count printed in texts is the pass's
    // finalCount, a separate number.
    int pageCount = 0;
    int page = 0;
    double y = 0;              // mm from the paper's top
    // A page is broken only when y is beyond this. A band taller than the whole page would
    // otherwise break onto new pages without end.
    double bodyTop = 0;        // first y under the headers of the page
    double limit = 0;          // page footer's top
    const Band *pageHeader = nullptr, *pageFooter = nullptr, *title = nullptr, *columnHeader = nullptr;
    struct Repeat {
        const Band *band;
        db::Dataset *ds;
        double x;
    };
    std::vector<Repeat> repeats;   // column headers of running sub-reports
    // The running total of one aggregate element, kept with its band so that printing a group
    // footer can reset that footer's totals and no others.
    struct Agg {
        const Element *e;
        const Band *band;
        double sum = 0;
        qint64 count = 0;
    };
    std::vector<Agg> aggs;
    std::vector<std::pair<const Element *, QString>> printed;
    // the detail reports by name (any case), made at the first placement
    QHash<QString, SubReport *> subReports;
    bool subReportsIndexed = false;

    std::vector<Item> &items() { return current.items; }

    // Returns null for an unknown name. When two detail reports share a name, the first in the
    // template is used.
    SubReport *findSubReport(const QString &name)
    {
        if (!subReportsIndexed) {
            for (SubReport &s : eng.tpl.subReports)
                if (!subReports.contains(s.name.toLower()))
                    subReports.insert(s.name.toLower(), &s);
            subReportsIndexed = true;
        }
        return subReports.value(name.toLower());
    }

    // Runs before the callers look at the band's visibility, so a handler can still show or hide
    // the band it is called for. It runs in dry passes as well, and so more than once for the same
    // row in one output.
    void fire(const Band &b)
    {
        auto it = eng.handlers.find(b.kind);
        if (it != eng.handlers.end() && it->second && eng.owner)
            it->second(*eng.owner, BandContext{b.kind, b, page, pageCount});
    }

    void startPage()
    {
        current.items.clear();
        current.images.clear();
        ++page;
        const PageSetup &ps = eng.tpl.page;
        y = ps.marginTop;
        // The footer's space is reserved from the start. With a top margin of 10, a height of 277
        // between the margins and a footer of 15, bands may reach down to 10 + 277 - 15 = 272. A
        // hidden footer reserves nothing.
        limit = ps.marginTop + eng.tpl.pageHeight() - (pageFooter && pageFooter->visible ? pageFooter->height : 0);
        if (pageHeader)
            emitBand(*pageHeader, eng.main, currentRow(eng.main), 0);
        if (page == 1 && title)
            emitBand(*title, eng.main, currentRow(eng.main), 0);
        if (columnHeader)
            emitBand(*columnHeader, eng.main, currentRow(eng.main), 0);
        // Detail rows that run over to a new page get their column headers again, outer
        // sub-reports before the ones nested in them, each at its own left offset.
        for (const Repeat &r : repeats)
            emitBand(*r.band, r.ds, currentRow(r.ds), r.x);
        bodyTop = y;
    }

    // The page is finished: handed to the sink, which paints or keeps it.
    void endPage()
    {
        if (pageFooter) {
            // The footer starts at the limit wherever the last band ended, so it sits at the same
            // height on full and on short pages.
            y = limit;
            emitBand(*pageFooter, eng.main, currentRow(eng.main), 0);
        }
        // The sink gets an index counted from 0. Its refusal leaves the nested bands and
        // sub-reports by an exception, which layoutPass() takes as a normal end.
        if (pass.sink && !(*pass.sink)(current, page - 1))
            throw StopLayout{};
    }

    // Gives -1 without a dataset or with a closed one; the code that reads fields takes a negative
    // row as nothing to read.
    static int currentRow(db::Dataset *ds) { return ds && ds->active() ? ds->row() : -1; }

    // Texts of the stretching memos and how much each grows.
    struct Stretch {
        const Element *e;
        QString text;
        double grow;
    };

    QString memoText(const Element &e, db::Dataset *ds, int row)
    {
        if (e.field.isEmpty())
            return e.text;
        db::Dataset *d = eng.datasetFor(e, ds);
        return d && row >= 0 ? eng.fieldText(e, *d, row) : QString();
    }

    std::vector<Stretch> stretches(const Band &b, db::Dataset *ds, int row)
    {
        std::vector<Stretch> out;
        for (const Element &e : b.elements)
            if (e.visible && e.kind == ElementKind::Memo && e.stretch) {
                QString text = memoText(e, ds, row);
                const double need = wrappedHeightMm(text, e.font, e.width);
                // Growth is what the text needs beyond the drawn height: a 5 mm memo whose text
                // needs 12.5 mm grows by 7.5. A shorter text gives 0, so a memo does not shrink.
                out.push_back({&e, std::move(text), std::max(0.0, need - e.height)});
            }
        return out;
    }

    // Moves an element down when it starts at or below the drawn bottom of a memo that grew. Under
    // a memo at 0 with height 5 and growth 7.5, an element at 5 moves by 7.5, while one at 3,
    // beside the memo, stays. The largest growth counts, and 0.01 mm absorbs rounding.
    static double shiftFor(const Element &e, const std::vector<Stretch> &st)
    {
        double shift = 0;
        for (const Stretch &s : st)
            if (s.e != &e && e.y >= s.e->y + s.e->height - 0.01)
                shift = std::max(shift, s.grow);
        return shift;
    }

    // Places a band at the flow's position (breaking the page first when it
    // does not fit), including a sub-report it holds.
    void placeBand(const Band &b, db::Dataset *ds, int row, double x)
    {
        fire(b);
        if (!b.visible)
            return;
        const Element *sub = nullptr;
        // The first visible sub-report element decides that the band is split around it. It is
        // recorded as shown here because emitElements() passes over elements of this kind.
        for (const Element &e : b.elements)
            if (e.kind == ElementKind::SubReport && e.visible) {
                sub = &e;
                eng.shownInLayout.insert(&e);
                break;
            }
        if (!sub) {
            std::vector<Stretch> st = stretches(b, ds, row);
            double grow = 0;
            for (const Stretch &s : st)
                grow = std::max(grow, s.grow);
            const double h = b.height + grow;
            // With a limit of 272, a band of 10 mm at 265 would end at 275 and goes to the next
            // page. Directly under the headers it is printed even when too tall. The texts
            // measured before the break stay valid, since the row is the same.
            if (y + h > limit + 0.001 && y > bodyTop + 0.001) {
                endPage();
                startPage();
            }
            emitElements(b, ds, row, x, y, st, nullptr);
            y += h;
            return;
        }
        // Part above the sub-report, the sub-report's rows, the part below.
        if (y + sub->y > limit + 0.001 && y > bodyTop + 0.001) {
            endPage();
            startPage();
        }
        const double top = y;
        const double subBottom = sub->y + sub->height;
        // Memos in a band with a sub-report do not stretch: with an empty list they print at their
        // drawn height.
        std::vector<Stretch> none;
        // Elements beside the sub-report, not just those above it, belong to this first part: it
        // takes whatever starts above the sub-report's bottom edge.
        emitElements(b, ds, row, x, top, none, [&](const Element &e) { return e.y < subBottom - 0.001; });
        // The detail rows start at the holder's top edge and take as much height as they need; the
        // holder's drawn height does not limit them.
        y = top + sub->y;
        const int before = page;
        runSubReport(*sub, ds, row, x + sub->x);
        // What the band has under the holder: a band of 40 mm whose holder ends at 15 has 25 left,
        // and the page is broken first when that does not fit.
        const double below = b.height - subBottom;
        if (y + below > limit + 0.001) {
            endPage();
            startPage();
        }
        const double shift = (page == before ? y - (top + subBottom) : y - subBottom);
        emitElements(b, ds, row, x, shift, none, [&](const Element &e) { return e.y >= subBottom - 0.001; });
        // A holder drawn past the bottom of its band makes the rest negative, and y must not go
        // back up over printed rows.
        y += std::max(0.0, below);
    }

    // Prints the detail report for one master row: column header, rows, summary. It moves the
    // detail dataset's current row and leaves it where the run ended. An unknown report, a missing
    // or closed dataset or a bad link field throws before any of its bands is placed.
    void runSubReport(const Element &holder, db::Dataset *masterDs, int masterRow, double x)
    {
        SubReport *sr = findSubReport(holder.subReport);
        if (!sr)
            throw ReportError(QStringLiteral("Report %1: element \"%2\" names the unknown detail report \"%3\".")
                                  .arg(eng.tpl.name, holder.name, holder.subReport));
        db::Dataset *ds = eng.details.value(sr->dataset.toUpper());
        if (!ds)
            throw ReportError(QStringLiteral("Report %1: no dataset \"%2\" was given for the detail report \"%3\".")
                                  .arg(eng.tpl.name, sr->dataset, sr->name));
        if (!ds->active())
            throw ReportError(QStringLiteral("Report %1: the dataset \"%2\" is not open.").arg(eng.tpl.name, sr->dataset));
        QString link;
        db::Field *detailField = nullptr;
        // Both link fields must be named. Otherwise the detail report prints all rows of its
        // dataset for each master row.
        const bool linked = !sr->masterField.isEmpty() && !sr->detailField.isEmpty();
        if (linked) {
            db::Field *mf = masterDs ? masterDs->findField(sr->masterField) : nullptr;
            detailField = ds->findField(sr->detailField);
            if (!mf || !detailField)
                throw ReportError(QStringLiteral("Report %1: the link %2 = %3 of the detail report \"%4\" names an unknown field.")
                                      .arg(eng.tpl.name, sr->masterField, sr->detailField, sr->name));
            // Keys are compared as texts without trailing space, so a padded "A1  " in the master
            // finds "A1" in the detail.
            link = rightTrimmed(masterDs->rowValue(masterRow, mf->index()).toString());
        }
        const Band *colHeader = nullptr, *detail = nullptr, *summary = nullptr;
        for (const Band &b : sr->bands) {
            if (b.kind == BandKind::ColumnHeader && !colHeader) colHeader = &b;
            else if (b.kind == BandKind::Detail && !detail) detail = &b;
            else if (b.kind == BandKind::Summary && !summary) summary = &b;
        }
        // The header is placed before it joins the repeated ones. If placing it breaks the page,
        // startPage() would otherwise print it once and this call a second time.
        if (colHeader) {
            placeBand(*colHeader, ds, currentRow(ds), x);
            repeats.push_back({colHeader, ds, x});
        }
        if (linked) {
            // The detail rows are sorted into lists by key once per output, such as "A1" with rows
            // 0 and 4. Each further master row is then one lookup instead of a walk through the
            // whole dataset.
            auto found = eng.m_linkIndex.find(sr);
            if (found == eng.m_linkIndex.end()) {
                QHash<QString, std::vector<int>> index;
                const int n = ds->recordCount();
                const int fieldIndex = detailField->index();
                for (int r = 0; r < n; ++r)
                    index[rightTrimmed(ds->rowValue(r, fieldIndex).toString())].push_back(r);
                found = eng.m_linkIndex.insert(sr, std::move(index));
            }
            const auto rows = found->constFind(link);
            if (rows != found->constEnd())
                for (int r : *rows) {
                    // The dataset is really moved, not just the row passed on: elements that name
                    // a dataset of their own read its current row.
                    ds->setRow(r);
                    if (detail)
                        placeBand(*detail, ds, r, x);
                }
        } else {
            ds->first();
            while (!ds->eof()) {
                if (detail)
                    placeBand(*detail, ds, ds->row(), x);
                ds->next();
            }
        }
        // The repeated headers work as a stack: a nested sub-report has taken its own off before
        // control comes back here. It goes before the summary is placed, so a page broken for the
        // summary does not repeat the column headers.
        if (colHeader)
            repeats.pop_back();
        if (summary)
            placeBand(*summary, ds, currentRow(ds), x);
    }

    // Both placeBand() and placeBandFixed() put their elements on the page through here. An empty
    // filter lets all elements through; top is the band's position on the paper, margin included,
    // while the left margin is added here.
    void emitElements(const Band &b, db::Dataset *ds, int row, double x, double top,
                      const std::vector<Stretch> &st, const std::function<bool(const Element &)> &which)
    {
        const PageSetup &ps = eng.tpl.page;
        for (const Element &e : b.elements) {
            if (!e.visible || e.kind == ElementKind::SubReport || (which && !which(e)))
                continue;
            eng.shownInLayout.insert(&e);
            // The band's height was already settled by the caller, so a dry pass breaks pages at
            // the same places without making items.
            if (pass.dry) {
                checkElement(e, ds, row);
                continue;
            }
            const double shift = st.empty() ? 0 : shiftFor(e, st);
            QRectF r(ps.marginLeft + x + e.x, top + e.y + shift, e.width, e.height);
            emitElement(b, e, ds, row, r, st);
        }
    }

    // What a layout that makes no items still does for an element: finds
    // the dataset and the field it prints, failing as the layout that makes
    // the pages would.
    void checkElement(const Element &e, db::Dataset *bandDs, int row)
    {
        // Follows emitElement() case by case: an element must be checked here under the same
        // conditions in which its field is read there, or a fault would show only after output has
        // begun.
        db::Dataset *ds = e.dataset.isEmpty() ? bandDs : eng.datasetFor(e, bandDs);
        if (e.field.isEmpty() || !ds)
            return;
        switch (e.kind) {
        case ElementKind::Field:
            // Aggregates do not read the row being printed; layout() looks up the fields of the
            // sums and adds them up.
            if (e.aggregate != Aggregate::None)
                return;
            [[fallthrough]];
        case ElementKind::CheckBox:
        case ElementKind::Barcode:
        case ElementKind::Image:
            if ((e.dataset.isEmpty() ? row : currentRow(ds)) >= 0)
                eng.fieldFor(e, *ds);
            return;
        case ElementKind::Memo:
            // A memo tests the band's row even when it names its own dataset, as memoText() does.
            if (row >= 0)
                eng.fieldFor(e, *ds);
            return;
        default:
            return;
        }
    }

    void emitElement(const Band &b, const Element &e, db::Dataset *bandDs, int row, QRectF r,
                     const std::vector<Stretch> &st)
    {
        Item it;
        // Items keep the element's address instead of copying its font and alignment, so the
        // template's elements must stay where they are for as long as laid pages are painted.
        it.element = &e;
        it.rect = r;
        db::Dataset *ds = e.dataset.isEmpty() ? bandDs : eng.datasetFor(e, bandDs);
        // An element with a dataset of its own prints that dataset's current row; the row passed
        // in belongs to the band's dataset.
        const int dsRow = e.dataset.isEmpty() ? row : currentRow(ds);
        auto value = [&]() -> QString {
            if (e.field.isEmpty() || !ds || dsRow < 0)
                return QString();
            return eng.fieldText(e, *ds, dsRow);
        };
        switch (e.kind) {
        case ElementKind::Label:
            it.text = e.text;
            break;
        case ElementKind::Field:
            if (e.aggregate != Aggregate::None) {
                it.text = aggregateText(e);
            } else {
                it.text = value();
            }
            break;
        case ElementKind::System:
            it.text = systemText(e, it.needsPageCount);
            break;
        case ElementKind::Memo: {
            it.kind = Item::Memo;
            // A stretching memo was measured before the band was placed; the same text and growth
            // are used again, so what is printed fits what was measured.
            auto s = std::find_if(st.begin(), st.end(), [&](const Stretch &x) { return x.e == &e; });
            if (s != st.end()) {
                it.text = s->text;
                it.rect.setHeight(e.height + s->grow);
            } else {
                it.text = memoText(e, bandDs, row);
            }
            break;
        }
        case ElementKind::Line:
            it.kind = Item::Line;
            break;
        case ElementKind::Rect:
            it.kind = Item::Rect;
            break;
        case ElementKind::CheckBox:
            it.kind = Item::CheckBox;
            // Without a field, or with no row to read, the element's fixed text decides whether
            // the box is checked.
            if (!e.field.isEmpty() && ds && dsRow >= 0)
                it.checked = truthy(ds->rowValue(dsRow, eng.fieldFor(e, *ds)->index()));
            else
                it.checked = truthy(e.text);
            break;
        case ElementKind::Barcode:
            it.kind = Item::Barcode;
            it.text = e.field.isEmpty() ? e.text : value().trimmed();
            break;
        case ElementKind::Image: {
            it.kind = Item::Image;
            QImage image;
            if (!e.field.isEmpty()) {
                if (ds && dsRow >= 0) {
                    const QVariant v = ds->rowValue(dsRow, eng.fieldFor(e, *ds)->index());
                    image = report::pictureOf(v);
                }
            } else if (!e.file.isEmpty()) {
                image = eng.imageFile(e.file);
            }
            // A picture that is missing or unreadable leaves no item, so paintPage() need not deal
            // with null images.
            if (image.isNull())
                return;
            std::vector<QImage> &images = current.images;
            // The item holds the position in its own page's image list, 0 for the first, and the
            // list travels with the page to the sink.
            it.image = int(images.size());
            images.push_back(std::move(image));
            break;
        }
        case ElementKind::SubReport:
            return;
        }
        items().push_back(std::move(it));
    }

    // The print time's text of an element, the same on every page: made on
    // its first page only.
    QString printedText(const Element &e, const QString &defaultFormat)
    {
        // Entries are matched by the element's address. They may be reused because the print time
        // is set once in startOutput() and does not change during the pass.
        for (const auto &[element, text] : printed)
            if (element == &e)
                return text;
        printed.emplace_back(&e, db::formatDateTime(e.format.isEmpty() ? defaultFormat : e.format, eng.m_printed));
        return printed.back().second;
    }

    QString systemText(const Element &e, bool &needsCount)
    {
        switch (e.system) {
        case SystemValue::PrintDate:
            return printedText(e, QStringLiteral("dd/mm/yyyy"));
        case SystemValue::PrintTime:
            return printedText(e, QStringLiteral("hh:nn:ss"));
        case SystemValue::PrintDateTime:
            return printedText(e, QStringLiteral("dd/mm/yyyy hh:nn:ss"));
        case SystemValue::PageNumber: {
            QString pattern = e.text.isEmpty() ? QStringLiteral("%1") : e.text;
            return pattern.replace(QLatin1String("%1"), QString::number(page));
        }
        case SystemValue::PageCount:
            return withPageCount(e.text.isEmpty() ? QStringLiteral("%2") : e.text, needsCount);
        case SystemValue::PageOfPages: {
            // The page number is put in first: on page 3 the default becomes "Page 3 of %2", and
            // withPageCount() then deals with the rest.
            QString pattern = e.text.isEmpty() ? QStringLiteral("Page %1 of %2") : e.text;
            return withPageCount(pattern.replace(QLatin1String("%1"), QString::number(page)), needsCount);
        }
        }
        return QString();
    }

    // The page count in a text: printed when the pass knows it, else left
    // as "%2" and the item marked, to be printed when its page is read back.
    QString withPageCount(QString text, bool &needsCount) const
    {
        if (!text.contains(QLatin1String("%2")))
            return text;
        // Only a pass that goes straight to the sink brings a final count. A pass that keeps pages
        // brings 0, and the mark set below tells page() which items to complete.
        if (pass.finalCount > 0)
            return text.replace(QLatin1String("%2"), QString::number(pass.finalCount));
        needsCount = true;
        return text;
    }

    // Totals exist for aggregate fields in group footers and the summary; in other bands such an
    // element prints as nothing. A count is a count of rows, whatever the field holds.
    QString aggregateText(const Element &e)
    {
        for (const Agg &a : aggs)
            if (a.e == &e) {
                if (e.aggregate == Aggregate::Count)
                    return e.format.isEmpty() ? QString::number(a.count) : db::formatFloat(e.format, double(a.count));
                QString format = e.format;
                // A sum without a format of its own is shown the way its field is shown in the
                // dataset.
                if (format.isEmpty() && eng.main)
                    if (db::Field *f = eng.main->findField(e.field))
                        format = f->displayFormat();
                return db::formatFloat(format, a.sum);
            }
        return QString();
    }

    void emitBand(const Band &b, db::Dataset *ds, int row, double x)
    {
        placeBandFixed(b, ds, row, x);
    }

    // Headers and footers of the page: placed without a page break.
    void placeBandFixed(const Band &b, db::Dataset *ds, int row, double x)
    {
        // There is no test against the limit here: these bands are printed from startPage() and
        // endPage(), and a page break at this point would call those again from within themselves.
        fire(b);
        if (!b.visible)
            return;
        std::vector<Stretch> st = stretches(b, ds, row);
        double grow = 0;
        for (const Stretch &s : st)
            grow = std::max(grow, s.grow);
        emitElements(b, ds, row, x, y, st, nullptr);
        y += b.height + grow;
    }
};

// Runs one pass and returns the number of pages begun. While it runs, invalidate() does nothing,
// so a handler that changes the template does not throw away the layout in progress. The main
// dataset's row is put back on each way out; the detail datasets are left where the pass moved
// them.
int Engine::layoutPass(const Pass &pass)
{
    // -1 means there is no row to return to, because there is no dataset or it is closed.
    const int saved = main && main->active() ? main->row() : -1;
    m_layingOut = true;
    Flow f(*this, pass);
    try {
        layout(f);
    } catch (const StopLayout &) {
    } catch (...) {
        m_layingOut = false;
        if (saved >= 0)
            main->setRow(saved);
        throw;
    }
    m_layingOut = false;
    if (saved >= 0)
        main->setRow(saved);
    return f.page;
}

// The main loop of a pass. It sorts the template's bands by kind, starts the first page, then for
// each row prints the headers of groups that begin, the detail band, and the footers of groups
// that end. The summary and the last page's footer close the report.
void Engine::layout(Flow &f)
{
    const Band *detail = nullptr, *summary = nullptr;
    struct Group {
        QString field;
        const Band *header = nullptr;
        const Band *footer = nullptr;
        db::Field *dsField = nullptr;
        QVariant value;
    };
    std::vector<Group> groups;
    // Pairs a header and a footer by their field, in any case. The order in which the fields first
    // appear in the template is the nesting of the groups, outermost first. The reference is good
    // only until the next call, which may grow the vector.
    auto groupOf = [&](const QString &field) -> Group & {
        for (Group &g : groups)
            if (g.field.compare(field, Qt::CaseInsensitive) == 0)
                return g;
        groups.push_back(Group{field, nullptr, nullptr, nullptr, QVariant()});
        return groups.back();
    };
    for (const Band &b : tpl.bands) {
        switch (b.kind) {
        case BandKind::Title: if (!f.title) f.title = &b; break;
        case BandKind::PageHeader: if (!f.pageHeader) f.pageHeader = &b; break;
        case BandKind::ColumnHeader: if (!f.columnHeader) f.columnHeader = &b; break;
        case BandKind::PageFooter: if (!f.pageFooter) f.pageFooter = &b; break;
        case BandKind::Detail: if (!detail) detail = &b; break;
        case BandKind::Summary: if (!summary) summary = &b; break;
        case BandKind::GroupHeader: groupOf(b.groupField).header = &b; break;
        case BandKind::GroupFooter: groupOf(b.groupField).footer = &b; break;
        }
        // These two kinds of band are the ones whose aggregate fields get a total.
        if (b.kind == BandKind::GroupFooter || b.kind == BandKind::Summary)
            for (const Element &e : b.elements)
                if (e.kind == ElementKind::Field && e.aggregate != Aggregate::None)
                    f.aggs.push_back({&e, &b});
    }
    const bool haveData = main != nullptr;
    if (haveData && !main->active())
        throw ReportError(QStringLiteral("Report %1: its dataset is not open.").arg(tpl.name));
    if (haveData)
        for (Group &g : groups) {
            g.dsField = main->findField(g.field);
            if (!g.dsField)
                throw ReportError(QStringLiteral("Report %1: the group field \"%2\" is not in the dataset.")
                                      .arg(tpl.name, g.field));
        }
    if (haveData)
        main->first();
    // The dataset already stands on its first row, so fields in the first page's header and title
    // have a row to print.
    f.startPage();
    auto resetAggs = [&](const Band *band) {
        for (auto &a : f.aggs)
            if (a.band == band)
                a.sum = 0, a.count = 0;
    };
    if (haveData) {
        std::vector<db::Field *> aggFields;
        // Runs parallel to f.aggs by index. A null entry means an aggregate that needs only the
        // count; a sum over an unknown field throws here, before the first row.
        for (auto &a : f.aggs)
            aggFields.push_back(a.e->aggregate == Aggregate::Sum ? fieldFor(*a.e, *main) : nullptr);
        bool firstRow = true;
        // The group values of the row about to print: read once a row, when
        // the row before ended its groups, and kept for the row's own turn.
        std::vector<QVariant> next(groups.size());
        bool nextRead = false;
        auto readNext = [&](int r) {
            for (size_t i = 0; i < groups.size(); ++i)
                next[i] = main->rowValue(r, groups[i].dsField->index());
            nextRead = true;
        };
        while (!main->eof()) {
            const int row = main->row();
            if (!nextRead)
                readNext(row);
            nextRead = false;
            // The outermost group that begins with this row; the number of groups means none. With
            // groups by country and city, going from Italy, Rome to France, Rome gives 0, so both
            // headers print although the city's text is the same.
            size_t changed = groups.size();
            for (size_t i = 0; i < groups.size(); ++i) {
                if (changed == groups.size() && (firstRow || !sameGroupValue(next[i], groups[i].value)))
                    changed = i;
                // Moving the values empties the look-ahead, which is why nextRead was cleared
                // above and must be set by a new read before they are used again.
                groups[i].value = std::move(next[i]);
            }
            for (size_t i = changed; i < groups.size(); ++i)
                if (groups[i].header)
                    f.placeBand(*groups[i].header, main, row, 0);
            // Totals are raised before the detail band and the footers print, so they include the
            // current row. Headers printed above do not have it yet.
            for (size_t i = 0; i < f.aggs.size(); ++i) {
                ++f.aggs[i].count;
                if (aggFields[i])
                    f.aggs[i].sum += main->rowValue(row, aggFields[i]->index()).toDouble();
            }
            if (detail)
                f.placeBand(*detail, main, row, 0);
            firstRow = false;
            main->next();
            // Group footers print with the values of the group's last row.
            size_t ending = groups.size();
            // At the end of the data all groups end. A dataset whose row did not move on is
            // treated the same way, and the loop is left below instead of printing that row
            // forever.
            if (main->eof() || main->row() == row) {
                ending = 0;
            } else if (!groups.empty()) {
                readNext(main->row());
                for (size_t i = 0; i < groups.size(); ++i)
                    if (!sameGroupValue(next[i], groups[i].value)) {
                        ending = i;
                        break;
                    }
            }
            // Inner footers print before outer ones. With two groups and ending at 0 the order is
            // 1, 0; when no group ends, ending equals the number of groups and the loop does not
            // run.
            for (size_t i = groups.size(); i-- > ending;) {
                if (groups[i].footer) {
                    // The dataset already stands on the next row, so the old row is passed
                    // explicitly for the footer's own fields.
                    f.placeBand(*groups[i].footer, main, row, 0);
                    // Each footer has totals of its own, so an inner group starting again at 0
                    // leaves the outer group's sums and the summary's running.
                    resetAggs(groups[i].footer);
                }
            }
            if (main->row() == row)
                break;
        }
    } else if (detail) {
        // A report without a dataset prints its detail band once, with row -1, so that elements
        // with fixed texts still appear.
        f.placeBand(*detail, nullptr, -1, 0);
    }
    // The summary's totals are not reset anywhere in the loop, so they cover all rows.
    if (summary)
        f.placeBand(*summary, main, Flow::currentRow(main), 0);
    f.endPage();
}

// ---- painting -----------------------------------------------------------------------

// A page changes fonts several times (titles, headers, lines, footer): each
// font is made once for the device painted on, not anew at every change of
// every page.
const QFont &Engine::paintFontFor(const Font &f)
{
    for (const auto &[font, made] : m_paintFonts)
        if (font == f)
            return made;
    m_paintFonts.emplace_back(f, paintFont(f, m_paintFontsDpi));
    return m_paintFonts.back().second;
}

// Expects a painter scaled so that one unit is a millimetre; positions, pen widths and fonts all
// rely on it.
void Engine::paintPage(QPainter &p, const LaidPage &page)
{
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    // Fonts were sized for one resolution, so painting on a device with another one starts with an
    // empty list.
    if (dpi != m_paintFontsDpi) {
        m_paintFonts.clear();
        m_paintFontsDpi = dpi;
    }
    const Font *lastFont = nullptr;
    // The pen last set: -1 for unknown, -2 for the text pen, otherwise the line width. With
    // lastFont it saves setting the same state again for neighbouring items.
    double lastPen = -1;
    p.setBrush(Qt::NoBrush);
    for (const Item &it : page.items) {
        const Element &e = *it.element;
        switch (it.kind) {
        case Item::Text:
        case Item::Memo: {
            if (it.text.isEmpty())
                break;
            if (!lastFont || (lastFont != &e.font && !(*lastFont == e.font))) {
                p.setFont(paintFontFor(e.font));
                lastFont = &e.font;
            }
            if (lastPen != -2) {
                p.setPen(Qt::black);
                lastPen = -2;
            }
            const Qt::Alignment a = horizontal(e.align);
            if (it.kind == Item::Memo)
                p.drawText(it.rect, int(a | Qt::AlignTop) | Qt::TextWordWrap, it.text);
            else
                p.drawText(it.rect, int(a | Qt::AlignVCenter) | Qt::TextSingleLine, it.text);
            break;
        }
        case Item::Line:
        case Item::Rect:
        case Item::CheckBox: {
            if (lastPen != e.lineWidth) {
                QPen pen(Qt::black);
                pen.setWidthF(e.lineWidth);
                p.setPen(pen);
                lastPen = e.lineWidth;
            }
            const QRectF &r = it.rect;
            if (it.kind == Item::Line) {
                if (e.vertical)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                else
                    p.drawLine(r.topLeft(), r.topRight());
            } else if (it.kind == Item::Rect) {
                p.drawRect(r);
            } else {
                // The box is a square of the shorter side, centred in height. In a rectangle of 10
                // by 4 mm the side is 4, and centre alignment moves it 3 mm to the right.
                const double side = std::min(r.width(), r.height());
                double left = r.left();
                if (e.align == Align::Center)
                    left += (r.width() - side) / 2;
                else if (e.align == Align::Right)
                    left = r.right() - side;
                const QRectF box(left, r.top() + (r.height() - side) / 2, side, side);
                p.drawRect(box);
                if (it.checked) {
                    // The cross stays a fifth of the side away from the edges, 0.8 mm in a box of
                    // 4 mm.
                    const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
                    p.drawLine(in.topLeft(), in.bottomRight());
                    p.drawLine(in.bottomLeft(), in.topRight());
                }
            }
            break;
        }
        case Item::Image: {
            const QImage &image = page.images.at(size_t(it.image));
            // The picture keeps its proportions: 200 by 100 pixels in a 40 by 40 mm element become
            // 40 by 20 mm, placed at the top edge and aligned sideways only.
            QSizeF s = QSizeF(image.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
            QRectF target(it.rect.topLeft(), s);
            if (e.align == Align::Center)
                target.moveLeft(it.rect.left() + (it.rect.width() - s.width()) / 2);
            else if (e.align == Align::Right)
                target.moveRight(it.rect.right());
            p.drawImage(target, image);
            break;
        }
        case Item::Barcode:
            paintBarcode(p, it.rect, e.barcode, it.text, e.barcodeText, dpi);
            // The barcode is drawn with the same painter and may leave another font and pen
            // behind, so the next item must set its own.
            lastFont = nullptr;
            lastPen = -1;
            break;
        }
    }
}

namespace {

// The PDF writer compresses every page through buffers of tens to hundreds
// of kilobytes that it allocates and frees again. With the C library's
// default policy such blocks are mapped and unmapped, or the freed top of
// the heap is handed back and asked for again, every page: on a listing of
// thousands of pages most of the painting went there. Blocks up to 32 MB come
// from the heap and up to 64 MB of freed memory is kept, once for the program.
void keepPaintBuffers()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

} // namespace

void Engine::paintAll(QPagedPaintDevice &device, double dotsPerMm, int copies, int fromPage, int toPage,
                      int knownCount)
{
    keepPaintBuffers();
    QPainter p;
    bool firstSheet = true;
    const PageSink paint = [&](const LaidPage &page, int) {
        // The painter starts with the first page that arrives and not earlier, so a fault found
        // while counting leaves the device untouched. Starting it opens the first sheet; newPage()
        // is called only for the later ones.
        if (firstSheet) {
            if (!p.begin(&device))
                throw ReportError(QStringLiteral("Report %1: the output cannot be started.").arg(tpl.name));
            p.setRenderHint(QPainter::Antialiasing, true);
        } else {
            device.newPage();
        }
        firstSheet = false;
        // Saved and restored around each page, or the millimetre scale would multiply from page to
        // page.
        p.save();
        p.scale(dotsPerMm, dotsPerMm);
        paintPage(p, page);
        p.restore();
        return true;
    };
    if (copies > 1) {
        // the copies are painted from one layout
        if (!cachePages)
            keepPages();
        // The whole range is sent once per copy, so two copies of three pages come out as 1, 2, 3,
        // 1, 2, 3.
        for (int c = 0; c < copies; ++c)
            sendKept(paint, fromPage, toPage);
    } else {
        output(paint, fromPage, toPage, knownCount);
    }
    if (firstSheet)   // no page in the range: a blank sheet, as the device would print
        paint(LaidPage(), 0);
    p.end();
}

} // namespace report
