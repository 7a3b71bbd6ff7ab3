#pragma once
// Layout of a template over its datasets into pages of placed items, and the
// painting of those pages. The layout hands each page on as it is finished
// and keeps none: an output that goes through the pages once (a PDF file, a
// printer, a text file) paints each and drops it, so that a listing of any
// length holds one page in memory. The pages an output comes back to (the
// preview, and every output when pages are cached) are kept in a PageStore
// on disk and read back one at a time.
#include "platform/report/Report.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <map>
#include <memory>
#include <set>

class QPagedPaintDevice;
class QPainter;

namespace db {
class Field;
}

namespace report {

// One thing drawn on a page; rect in mm from the paper's top-left corner.
// The picture of an Image item lives beside the items, not in each.
struct Item {
    enum Kind { Text, Memo, Line, Rect, Image, CheckBox, Barcode };
    Kind kind = Text;
    bool checked = false;
    bool needsPageCount = false;   // text holds %2 until the page count is known
    int image = -1;                // Image: index in its page's images
    const Element *element = nullptr;   // font, alignment, pen, symbology
    QRectF rect;
    QString text;              // Text, Memo; Barcode data
};

struct LaidPage {
    std::vector<Item> items;
    std::vector<QImage> images;
};

class PageStore;

// Takes each page as the layout finishes it, with its number from 0; false
// stops the layout there.
using PageSink = std::function<bool(const LaidPage &page, int index)>;

// The picture of a file a template names: read only from a regular file (a
// FIFO or a device would hold whoever reads it, or read without end); any
// other gives no picture. Every reader of a template's pictures (the layout,
// the designer's page) reads them here.
QImage readImageFile(const QString &path);

class Engine {
public:
    Engine(Template tpl, db::Dataset *main);
    ~Engine();

    Template tpl;
    db::Dataset *main = nullptr;
    QHash<QString, db::Dataset *> details;   // upper-case names
    std::map<BandKind, std::function<void(Report &, const BandContext &)>> handlers;
    QString printerName;
    QString title;
    Report *owner = nullptr;

    bool cachePages = true;
    // Elements a layout showed at least once (a handler may show one on some
    // rows only): an export made after it holds them whatever the last row
    // laid out left their switch at.
    std::set<const Element *> shownInLayout;

    // The number of pages: of the kept pages when there are; else, when pages
    // are cached, they are laid out and kept; else counted by a layout that
    // makes no pages, and the count is kept until something changes.
    int pageCount();
    // Lays the report out anew and keeps its pages (the preview's).
    void keepPages();
    // The kept pages, laid out and kept first when there are none.
    int keptPageCount();
    bool havePagesKept() const { return m_kept != nullptr; }
    // Page `index` (from 0) of the kept pages, read back (laid out and kept
    // first when there are none). Valid until the next call.
    const LaidPage &page(int index);
    // Hands the pages of an output to `sink` in order: the kept pages when
    // pages are cached (laid out once), else laid out anew from the datasets'
    // rows as they are now, each page handed over as it is finished. The
    // pages fromPage to toPage (from 1; 0: from the first, to the last) go to
    // the sink; the layout stops after toPage. knownCount: the page count
    // just counted for this output (the print dialog's), 0 when not known.
    void output(const PageSink &sink, int fromPage = 0, int toPage = 0, int knownCount = 0);
    void invalidate();
    QSizeF paperMm() const;

    // Paints a page with the painter's unit set to millimetres (the caller
    // has scaled the painter); resolution = the device's logical DPI.
    void paintPage(QPainter &p, const LaidPage &page);
    void paintPage(QPainter &p, int index) { paintPage(p, page(index)); }
    // Paints the pages fromPage to toPage (from 1; 0: from the first, to the
    // last) on a paged device (PDF writer, printer), copies times over. The
    // device is started at the first page: a layout that fails before it
    // leaves the device untouched.
    void paintAll(QPagedPaintDevice &device, double dotsPerMm, int copies = 1, int fromPage = 0, int toPage = 0,
                  int knownCount = 0);

    // Text of a field for an element at a row of its dataset.
    QString fieldText(const Element &e, db::Dataset &ds, int row);

    // The template's element of a name (any case; the main bands first, then
    // each detail report's in order, the first of a name), nullptr when none:
    // found through an index of the names rather than a walk over every
    // element, so that a caller setting each of a large template's elements
    // is not slowed by the square of their number. The index is made on
    // first use and made again when the template changed under it.
    Element *element(const QString &name);
    void forgetElements() { m_elementsIndexed = false; }

private:
    struct Flow;
    struct Pass {
        int knownPageCount = 0;   // what the band handlers see
        int finalCount = 0;       // printed for "%2"; 0: left in the text, marked
        bool dry = false;         // no items made: pages counted, fields checked
        const PageSink *sink = nullptr;
    };
    void startOutput();
    int layoutPass(const Pass &pass);   // the number of pages laid out
    void layout(Flow &flow);
    int countPages();
    void sendKept(const PageSink &sink, int fromPage, int toPage);
    db::Dataset *datasetFor(const Element &e, db::Dataset *bandDataset);
    db::Field *fieldFor(const Element &e, db::Dataset &ds);
    QImage imageFile(const QString &path);
    const QFont &paintFontFor(const Font &f);   // for painting at m_paintFontsDpi

    std::unique_ptr<PageStore> m_kept;
    int m_counted = -1;          // pages counted without keeping them; -1: not counted
    LaidPage m_read;             // the kept page last read back
    int m_readIndex = -1;
    bool m_layingOut = false;    // a handler's changes during a layout keep its pages
    QDateTime m_printed;
    QHash<QString, QImage> m_images;
    QHash<const Element *, std::pair<db::Dataset *, db::Field *>> m_fieldCache;
    // Rows of a linked sub-report's dataset by link value, made on the
    // sub-report's first use in a layout, so that each master row finds its
    // detail rows at once instead of walking the whole detail dataset.
    QHash<const SubReport *, QHash<QString, std::vector<int>>> m_linkIndex;
    // where each element name (case-folded) is: report -1 for the main bands
    struct ElementPlace {
        int report = -1;
        size_t band = 0, element = 0;
    };
    QHash<QString, ElementPlace> m_elements;
    bool m_elementsIndexed = false;
    std::vector<std::pair<Font, QFont>> m_paintFonts;
    double m_paintFontsDpi = 0;
};

// Measures the height in mm of text wrapped in a width in mm.
double wrappedHeightMm(const QString &text, const Font &font, double widthMm);
// Sets up a QFont for painting on a painter whose unit is 1 mm.
QFont paintFont(const Font &f, double deviceDpi);

} // namespace report
