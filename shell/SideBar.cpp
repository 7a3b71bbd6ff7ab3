/*
 * Builds a vertical column of labels that act as buttons, in one of two looks. The constructor
 * puts a stretch into the layout first, and entries and gaps are inserted before it, so it stays
 * last. An entry's place in m_entries is the index that clicked and mark share; the title and the
 * gaps take no index. A left-button release on an enabled entry emits clicked but leaves the mark
 * alone, so the owner calls mark when the click should show.
 */
#include "SideBar.h"

#include "platform/ui/RunGuard.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TSideBar::TSideBar(Style style, QWidget *parent) : QFrame(parent), m_style(style)
{
    setObjectName("PanelSide");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, style == Style::Links ? QColor(0xE8, 0xEE, 0xF7) : QColor(0x1F, 0x3A, 0x5F));
    p.setColor(QPalette::WindowText, style == Style::Links ? QColor(0x10, 0x30, 0x80) : QColor(Qt::white));
    // entries a run holds look held
    p.setColor(QPalette::Disabled, QPalette::WindowText,
               style == Style::Links ? QColor(0x8A, 0x96, 0xB0) : QColor(0x8C, 0x9C, 0xB4));
    setPalette(p);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 10, 8, 10);
    m_layout->setSpacing(style == Style::Links ? 10 : 4);
    m_layout->addStretch(1);
}

void TSideBar::setTitle(const QString &title)
{
    // The label is made on the first call; later calls change its text alone, so the bar holds one
    // title, at the top of the layout.
    if (!m_title) {
        m_title = new QLabel(this);
        m_title->setObjectName("lblTitle");
        m_title->setWordWrap(true);
        QFont f = m_title->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        m_title->setFont(f);
        m_title->setContentsMargins(2, 0, 2, 12);
        m_layout->insertWidget(0, m_title);
    }
    m_title->setText(title);
}

QLabel *TSideBar::addEntry(const QString &name, const QString &caption)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    // an entry is a command: a run of the window disables it with the buttons
    ui::markAsCommand(label);
    if (m_style == Style::Panels) {
        label->setMinimumHeight(30);
        label->setContentsMargins(8, 2, 8, 2);
        label->setLineWidth(2);
    }
    // Entries stand above the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, label);
    m_entries << label;
    // Marks again so that the new label gets its look. With Links the first entry becomes current
    // by itself, -1 turning into 0; with Panels -1 stays until the owner calls mark.
    mark(m_marked < 0 && m_style == Style::Links ? 0 : m_marked);
    return label;
}

void TSideBar::addGap()
{
    m_layout->insertSpacing(m_layout->count() - 1, 16);
}

QLabel *TSideBar::entry(const QString &name) const
{
    for (QLabel *label : m_entries)
        if (label->objectName() == name)
            return label;
    return nullptr;
}

// An index outside the list, such as -1, leaves the entries plain.
void TSideBar::mark(int index)
{
    m_marked = index;
    for (int i = 0; i < m_entries.size(); ++i) {
        QLabel *label = m_entries[i];
        const bool current = i == index;
        if (m_style == Style::Links) {
            QFont f = label->font();
            f.setBold(current);
            f.setUnderline(current);
            label->setFont(f);
        } else {
            label->setFrameShape(current ? QFrame::Panel : QFrame::NoFrame);
            label->setFrameShadow(QFrame::Raised);
        }
    }
}

bool TSideBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = int(m_entries.indexOf(static_cast<QLabel *>(watched)));
        // The filter sees the release before the label does, even on a disabled label, so the
        // enabled state is tested here; without it a held entry would still emit clicked.
        if (index >= 0 && mouse->button() == Qt::LeftButton && m_entries[index]->isEnabled()) {
            emit clicked(index);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
