#pragma once
// Layout of a template over its datasets into pages of placed items, and the
// painting of those pages. Every output (PDF, printer, preview, text) draws
// from the same laid-out pages.
#include "platform/report/Report.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <map>

class QPagedPaintDevice;
class QPainter;

namespace db {
class Field;
}

namespace report {

// One thing drawn on a page; rect in mm from the paper's top-left corner.
// A long listing lays out millions of these and keeps them for its outputs:
// the picture of an Image item lives beside the items, not in each.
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

class Engine {
public:
    Engine(Template tpl, db::Dataset *main);

    Template tpl;
    db::Dataset *main = nullptr;
    QHash<QString, db::Dataset *> details;   // upper-case names
    std::map<BandKind, std::function<void(Report &, const BandContext &)>> handlers;
    QString printerName;
    QString title;
    Report *owner = nullptr;

    bool cachePages = true;

    const std::vector<LaidPage> &pages();   // lays out when needed
    // The pages for a new output: laid out anew unless pages are cached.
    const std::vector<LaidPage> &outputPages();
    void invalidate() { m_laidOut = false; }
    QSizeF paperMm() const;

    // Paints page `index` with the painter's unit set to millimetres (the
    // caller has scaled the painter); resolution = the device's logical DPI.
    void paintPage(QPainter &p, int index);
    // Paints the pages fromPage to toPage (from 1; 0: from the first, to the
    // last) on a paged device (PDF writer, printer), copies times over.
    void paintAll(QPagedPaintDevice &device, double dotsPerMm, int copies = 1, int fromPage = 0, int toPage = 0);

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
    void layoutPass(int knownPageCount);
    db::Dataset *datasetFor(const Element &e, db::Dataset *bandDataset);
    db::Field *fieldFor(const Element &e, db::Dataset &ds);
    QImage imageFile(const QString &path);
    const QFont &paintFontFor(const Font &f);   // for painting at m_paintFontsDpi

    std::vector<LaidPage> m_pages;
    bool m_laidOut = false;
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
