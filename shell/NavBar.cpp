/*
 * Builds a bar of collapsible groups whose items report clicks by object name. A click travels
 * from the item's button to its group's itemClicked and on to the bar's signal of the same name,
 * so a listener connects to the bar alone. The bar keeps its groups and each group its items in
 * lists, which the searches, the marking of the current item and the width calculation walk
 * through. A click does not mark an item by itself; setCurrentItem does that. Call fitToItems once
 * the items are added, as adding them leaves the width alone.
 */
#include "NavBar.h"

#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// A button takes a single "&" as the mark of an access key and hides it, while "&&" is drawn as
// one "&".
QString ButtonText(const QString &caption)
{
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

namespace {
// Room around an item: the group body's indent and right margin, the bar's
// margins on both sides and its vertical scroll bar.
constexpr int BodyIndent = 6;
constexpr int BarMargin = 2;
constexpr int ScrollBarWidth = 10;
// The sum is 6 + 2 + 2 * 2 + 10 = 22 pixels, so a bar of 193 leaves its items 171. The margins and
// scroll bar below are set from the same constants; the 2 is the body layout's right margin and
// must change with it.
constexpr int ItemChrome = BodyIndent + 2 + 2 * BarMargin + ScrollBarWidth;

// Items are white on the bar's navy in every state; the current one is gold.
const char *const ItemStyle =
    "QToolButton { color: white; background: transparent; border: 1px solid transparent;"
    " border-radius: 3px; padding: 2px 2px; text-align: left; }"
    " QToolButton:hover { color: yellow; background: #1c2a6b; border-color: #3451b2; }"
    " QToolButton:pressed { background: #3451b2; }"
    " QToolButton[current=\"true\"] { color: #000050; background: #f0c000; border-color: #ffe060;"
    " font-weight: bold; }";
} // namespace

TNavGroup::TNavGroup(const QString &name, const QString &caption, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(name + "Header");
    m_header->setText(ButtonText(caption));
    m_header->setToolTip(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setStyleSheet("QToolButton { background: #1c2a6b; color: white; font-weight: bold;"
                            " border: none; padding: 4px; text-align: left; }");
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(BodyIndent, 2, 2, 2);
    m_bodyLayout->setSpacing(1);
    layout->addWidget(m_body);
    // The group reads its own state at each click, so the header also toggles correctly after
    // setExpanded was called from code.
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Comes last because it needs both the header and the body; it also gives the header its first
    // arrow.
    setExpanded(true);
}

QToolButton *TNavGroup::addItem(const QString &name, const QString &caption, const QIcon &icon)
{
    auto *item = new QToolButton(m_body);
    item->setObjectName(name);
    item->setText(ButtonText(caption));
    item->setToolTip(caption);
    item->setAutoRaise(true);
    // Clicking an item leaves the keyboard focus where it was.
    item->setFocusPolicy(Qt::NoFocus);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a picture the button keeps its default style and shows the caption alone.
    if (!icon.isNull()) {
        item->setIcon(icon);
        item->setIconSize(QSize(20, 20));
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    item->setStyleSheet(ItemStyle);
    m_bodyLayout->addWidget(item);
    m_items << item;
    // The name is captured by value, so the signal carries the name given here even if the
    // button's object name changes later.
    connect(item, &QToolButton::clicked, this, [this, name] { emit itemClicked(name); });
    return item;
}

void TNavGroup::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

// Undoes ButtonText: "A & B" is held by the header as "A && B" and comes back as "A & B".
QString TNavGroup::caption() const
{
    return QString(m_header->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

TNavBar::TNavBar(QWidget *parent) : QFrame(parent)
{
    setObjectName("dxMainMenu");
    setFixedWidth(DesignWidth);
    setStyleSheet("#dxMainMenu { background: #000080; }");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName("dxMainMenuScroll");
    // The inner widget follows the width of the visible area, so items stretch with the bar, and a
    // tall list scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // the bar widens to its longest caption instead (fitToItems)
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QString("#dxMainMenuScroll, #dxMainMenuInner { background: #000080; }"
                                  " QScrollBar:vertical { background: #000060; width: %1px; margin: 0; }"
                                  " QScrollBar::handle:vertical { background: #5a78c8; border-radius: 4px;"
                                  " min-height: 24px; }"
                                  " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                  " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                  " { background: none; }")
                              .arg(ScrollBarWidth));
    auto *inner = new QWidget(scroll);
    inner->setObjectName("dxMainMenuInner");
    m_layout = new QVBoxLayout(inner);
    m_layout->setContentsMargins(BarMargin, BarMargin, BarMargin, BarMargin);
    m_layout->setSpacing(2);
    // The stretch takes up the spare height below the groups and keeps them at the top. It must
    // stay the last entry of the layout, since addGroup counts on it.
    m_layout->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

TNavGroup *TNavBar::addGroup(const QString &name, const QString &caption)
{
    auto *g = new TNavGroup(name, caption, this);
    // Inserts before the closing stretch: with two groups present the count is 3, and the new
    // group goes in at index 2.
    m_layout->insertWidget(m_layout->count() - 1, g);
    m_groups << g;
    connect(g, &TNavGroup::itemClicked, this, &TNavBar::itemClicked);
    return g;
}

TNavGroup *TNavBar::group(const QString &name) const
{
    for (TNavGroup *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

// Searches the groups in the order they were added; where two items share a name, the first one is
// returned.
QToolButton *TNavBar::item(const QString &name) const
{
    for (TNavGroup *g : m_groups)
        for (QToolButton *i : g->items())
            if (i->objectName() == name)
                return i;
    return nullptr;
}

// A name that no item bears, the empty one included, leaves all items plain, yet it is still kept
// as the current name.
void TNavBar::setCurrentItem(const QString &name)
{
    m_current = name;
    for (TNavGroup *g : std::as_const(m_groups))
        for (QToolButton *i : g->items()) {
            const bool current = i->objectName() == name;
            // An item never marked has no such property, which reads as false, so only items whose
            // state changes are polished again.
            if (i->property("current").toBool() == current)
                continue;
            i->setProperty("current", current);
            // the style sheet reads the property when the item is polished again
            i->style()->unpolish(i);
            i->style()->polish(i);
            i->update();
        }
}

// Items of collapsed groups count too, so expanding a group later needs no new width. A widest
// item of 180 gives 180 + 22 = 202 pixels; one of 160 gives 182, and the bar stays at 193.
void TNavBar::fitToItems()
{
    int widest = 0;
    for (TNavGroup *g : std::as_const(m_groups))
        for (QToolButton *i : g->items())
            widest = qMax(widest, i->sizeHint().width());
    setFixedWidth(qMax(DesignWidth, widest + ItemChrome));
}

int TNavBar::itemRoom() const
{
    return width() - ItemChrome;
}
