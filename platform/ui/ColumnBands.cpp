/*
 * Paints header-styled captions above groups of table columns. Header and scroll bar signals only
 * ask for a repaint; paintEvent then has bandRect work out each band's place afresh, so no
 * geometry is cached that could go stale. The view is held as a plain pointer and must outlive the
 * painting of this strip.
 */
#include "ColumnBands.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace ui {

ColumnBands::ColumnBands(QTableView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHeaderView *header = view->horizontalHeader();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void ColumnBands::addBand(const QString &caption, int first, int last)
{
    m_bands.push_back({caption, first, last});
    update();
}

QSize ColumnBands::sizeHint() const
{
    return {0, fontMetrics().height() + 6};
}

QRect ColumnBands::bandRect(int band) const
{
    if (band < 0 || band >= int(m_bands.size()))
        return {};
    const Band &b = m_bands[size_t(band)];
    QHeaderView *header = m_view->horizontalHeader();
    int left = 0, right = 0;
    bool any = false;
    // Columns are walked by logical index but may stand in any visual order, so the band runs from
    // the leftmost to the rightmost edge; a foreign column dragged in between is covered too.
    for (int c = b.first; c <= b.last; ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int from = header->sectionViewportPosition(c);
        const int to = from + header->sectionSize(c);
        left = any ? std::min(left, from) : from;
        right = any ? std::max(right, to) : to;
        any = true;
    }
    if (!any)
        return {};
    // from the header's viewport into this strip
    const QPoint origin = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    QRect r(origin.x() + left, 0, right - left, height());
    // never over the row numbers or beyond the table's visible part
    const int viewLeft = origin.x();
    const int viewRight = origin.x() + m_view->viewport()->width();
    // setLeft and setRight move one edge and keep the other. With origin 30 and columns spanning
    // -20 to 80, the rectangle starts at 10 and is 100 wide; clipping moves its left edge to 30
    // and leaves 80.
    r.setLeft(std::max(r.left(), viewLeft));
    r.setRight(std::min(r.right(), viewRight - 1));
    return r.width() > 0 ? r : QRect();
}

void ColumnBands::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int i = 0; i < int(m_bands.size()); ++i) {
        const QRect r = bandRect(i);
        if (r.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = r;
        option.text = m_bands[size_t(i)].caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

} // namespace ui
