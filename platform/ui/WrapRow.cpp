/*
 * Lays widgets out in a row and starts another line when their least widths no longer fit.
 * arrange() serves two callers: heightForWidth() measures with it and setGeometry() places with
 * it, so both get the same line breaks for the same width. Breaks depend on least widths alone;
 * the width left on a line goes first towards preferred widths and then to the stretches.
 * minimumSize() and sizeHint() work directly from the items, without breaking lines.
 */
#include "platform/ui/WrapRow.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace ui {

WrapRow::WrapRow(QWidget *parent) : QHBoxLayout(parent) {}

namespace {
// One layout item during a single arrange() call. Its width starts at the least width and is
// raised when the line's spare room is shared out.
struct Placed {
    QLayoutItem *item;
    int width;      // least width
    int wanted;     // preferred width
    bool grows;
    bool spacer;
};
} // namespace

int WrapRow::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // A negative spacing falls back to 6; sizeHint() has the same fallback and must stay in step.
    const int gap = spacing() >= 0 ? spacing() : 6;
    // At least 1, so the widths capped to it stay non-negative when the margins are wider than the
    // rect.
    const int room = std::max(area.width(), 1);

    // the items in order, hidden widgets left out
    std::vector<Placed> items;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *it = itemAt(i);
        const bool spacer = it->spacerItem() != nullptr;
        if (!spacer && it->isEmpty())
            continue;
        const bool grows = stretch(i) > 0 || (spacer && (it->expandingDirections() & Qt::Horizontal));
        // An item wider than the line is cut to the line's width. Spacers ask for nothing and get
        // only what is left over.
        const int least = spacer ? 0 : std::min(room, it->minimumSize().width());
        const int wanted = spacer ? 0 : std::min(room, std::max(it->sizeHint().width(), least));
        items.push_back({it, least, wanted, grows, spacer});
    }

    int y = area.top();
    size_t first = 0;
    bool anyLine = false;
    while (first < items.size()) {
        // the items of this line
        size_t last = first;
        int used = 0, widgets = 0, growers = 0;
        for (; last < items.size(); ++last) {
            const Placed &p = items[last];
            // A spacer never causes a break, so one that follows the last widget of a line stays
            // on that line and does not open the next.
            if (p.spacer) {
                growers += p.grows ? 1 : 0;
                continue;
            }
            // With room 200, gap 6 and least widths 80, 90 and 50, the first two use 80 + 96 =
            // 176; the third would need 56 more, making 232, and so starts a new line.
            const int need = (widgets > 0 ? gap : 0) + p.width;
            if (widgets > 0 && used + need > room)
                break;
            used += need;
            ++widgets;
            growers += p.grows ? 1 : 0;
        }
        int height = 0;
        for (size_t i = first; i < last; ++i)
            if (!items[i].spacer)
                height = std::max(height, std::max(items[i].item->sizeHint().height(),
                                                   items[i].item->minimumSize().height()));
        if (widgets > 0) {
            if (anyLine)
                y += gap;
            anyLine = true;
        }
        if (apply) {
            // as a plain row does: each item between its least and its
            // preferred width, what is left to the stretches
            int extra = std::max(0, room - used);
            int wish = 0;
            for (size_t i = first; i < last; ++i)
                wish += items[i].wanted - items[i].width;
            const int given = std::min(extra, wish);
            int wishLeft = wish, givenLeft = given;
            for (size_t i = first; i < last; ++i) {
                Placed &p = items[i];
                const int want = p.wanted - p.width;
                if (want <= 0 || wishLeft <= 0)
                    continue;
                // Dividing what is left by the wishes still open hands out every pixel despite
                // rounding: 2 pixels for three wishes of 1 go out as 0, 1 and 1. The product is
                // taken in 64 bits so it cannot overflow an int.
                const int share = int(qint64(givenLeft) * want / wishLeft);
                p.width += share;
                givenLeft -= share;
                wishLeft -= want;
            }
            extra -= given;
            int shares = growers;
            int x = area.left();
            bool placedOne = false;
            for (size_t i = first; i < last; ++i) {
                Placed &p = items[i];
                int width = p.width;
                if (p.grows && shares > 0) {
                    // Same running division for the growers: 10 pixels among three become 3, 3 and
                    // 4, so the line is filled to its right end.
                    const int share = extra / shares;
                    width += share;
                    extra -= share;
                    --shares;
                }
                if (p.spacer) {
                    p.item->setGeometry(QRect(x, y, width, height));
                    x += width;
                    continue;
                }
                // Gaps stand only between widgets, as they were counted in `used`; a spacer adds
                // none of its own.
                if (placedOne)
                    x += gap;
                placedOne = true;
                // A widget that may not be as tall as the line is centred in it: a maximum of 20
                // on a line of 30 puts it 5 pixels down.
                const int h = std::min(height, p.item->maximumSize().height());
                p.item->setGeometry(QRect(x, y + (height - h) / 2, width, h));
                x += width;
            }
        }
        y += height;
        first = last;
    }
    return y - area.top() + m.top() + m.bottom();
}

int WrapRow::heightForWidth(int width) const
{
    // The rect's height of 0 has no effect, since arrange() reads only its position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapRow::minimumSize() const
{
    const QMargins m = contentsMargins();
    int width = 0, height = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *it = itemAt(i);
        if (it->spacerItem() || it->isEmpty())
            continue;
        // The row can shrink to its widest single item, because the others can wrap. The height is
        // that of one line; heightForWidth() gives the height needed once lines wrap.
        width = std::max(width, it->minimumSize().width());
        height = std::max(height, it->minimumSize().height());
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrapRow::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int gap = spacing() >= 0 ? spacing() : 6;
    int width = 0, height = 0, widgets = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *it = itemAt(i);
        if (it->spacerItem() || it->isEmpty())
            continue;
        width += (widgets++ > 0 ? gap : 0) + std::max(it->sizeHint().width(), it->minimumSize().width());
        height = std::max(height, std::max(it->sizeHint().height(), it->minimumSize().height()));
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapRow::setGeometry(const QRect &rect)
{
    // Calls QLayout's version, which just records the rect; QHBoxLayout's own would place the
    // items in a single row.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace ui
