#include "HeaderOverLines.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace documents {

HeaderScrollArea::HeaderScrollArea(QWidget *panel, QWidget *parent) : QScrollArea(parent)
{
    setObjectName("HeaderScroll");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(panel);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // the panel's boxes shown or hidden, its fixed heights changed: the
    // window shares its height afresh
    panel->installEventFilter(this);
    viewport()->installEventFilter(this);
    // a box that takes the keys (by Tab, Return or a program's choice) is
    // scrolled into view, never left under the lines
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !widget() || !widget()->isAncestorOf(now))
            return;
        showWhole(now);
        // and once more when the header has been laid out afresh (a header
        // opened for editing shows further boxes)
        QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(now)] {
            if (box && box->hasFocus())
                showWhole(box);
        });
    });
}

void HeaderScrollArea::showWhole(QWidget *box)
{
    // the whole box, not only its text cursor (which is all the scroll
    // area's own Tab brings into view): a box cut at its foot is unreadable
    constexpr int margin = 4;
    const QRect at(box->mapTo(widget(), QPoint(0, 0)), box->size());
    QScrollBar *bar = verticalScrollBar();
    const int top = bar->value();
    const int height = viewport()->height();
    if (at.top() - margin < top || at.height() + 2 * margin > height)
        bar->setValue(at.top() - margin);
    else if (at.bottom() + margin >= top + height)
        bar->setValue(at.bottom() + margin - height + 1);
}

int HeaderScrollArea::wholeHeight(int width) const
{
    const QWidget *panel = widget();
    if (!panel || panel->isHidden())
        return 0;
    const int h = panel->hasHeightForWidth() ? panel->heightForWidth(width) : panel->sizeHint().height();
    // a panel folded away (greatest height 0) or given a fixed height keeps it
    return std::min(std::max(h, panel->minimumHeight()), panel->maximumHeight());
}

int HeaderScrollArea::leastHeight(int width) const
{
    // a box's title and about four rows of fields
    return std::min(wholeHeight(width), 8 * fontMetrics().lineSpacing());
}

QSize HeaderScrollArea::sizeHint() const
{
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::sizeHint();
    const int w = std::max(panel->sizeHint().width(), width());
    return {panel->sizeHint().width() + verticalScrollBar()->sizeHint().width(), wholeHeight(w)};
}

QSize HeaderScrollArea::minimumSizeHint() const
{
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::minimumSizeHint();
    // as wide as the panel's widest box with the scroll bar beside it: the
    // boxes are never cut at the side
    return {panel->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(), leastHeight(width())};
}

bool HeaderScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == widget() || watched == viewport()) && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

HeaderOverLines::HeaderOverLines(HeaderScrollArea *header, QWidget *lines) : m_header(header)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(header);
    addWidget(lines, 1);
}

int HeaderOverLines::linesLeast() const
{
    QLayoutItem *lines = count() > 1 ? itemAt(1) : nullptr;
    return lines && !lines->isEmpty() ? lines->minimumSize().height() : 0;
}

QSize HeaderOverLines::sizeHint() const
{
    QSize hint = QVBoxLayout::sizeHint();
    const int width = geometry().isValid() ? geometry().width() : hint.width();
    hint.setHeight(m_header->wholeHeight(width) + spacing() + std::max(linesLeast(), 0));
    return hint;
}

QSize HeaderOverLines::minimumSize() const
{
    QSize least = QVBoxLayout::minimumSize();
    const int width = geometry().isValid() ? geometry().width() : least.width();
    least.setHeight(m_header->leastHeight(width) + spacing() + linesLeast());
    return least;
}

void HeaderOverLines::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int whole = m_header->wholeHeight(inner.width());
    const int least = std::min(whole, m_header->leastHeight(inner.width()));
    // the lines' least height first, then the header up to its whole height
    const int header = std::max(0, std::min(whole, std::max(least, inner.height() - spacing() - linesLeast())));
    itemAt(0)->setGeometry(QRect(inner.x(), inner.y(), inner.width(), header));
    const int top = inner.y() + header + (header > 0 ? spacing() : 0);
    for (int i = 1; i < count(); ++i)
        itemAt(i)->setGeometry(QRect(inner.x(), top, inner.width(), std::max(0, inner.bottom() + 1 - top)));
}

} // namespace documents
