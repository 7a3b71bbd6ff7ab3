#pragma once
// How a document window shares its height between the header and the lines.
// The lines and the command bar under them stay in view at any size the
// window can take: the lines keep a least height of their own, and the
// header gets what is left up to its whole height. A header that has less
// than its whole height scrolls within its own area, so its boxes keep their
// sizes (never squeezed) and a box that takes the keys is scrolled into view.
#include <QScrollArea>
#include <QVBoxLayout>

namespace documents {

// The header panel's own scroll area: it scrolls up and down only (the
// panel's boxes wrap onto further rows before they would need a sideways
// scroll), and follows the panel's height as the panel's boxes and its
// fixed heights ("Grid Size") change it.
class HeaderScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit HeaderScrollArea(QWidget *panel, QWidget *parent = nullptr);
    // The panel's whole height at the area's width `width`, within the
    // least and greatest heights the panel is given.
    int wholeHeight(int width) const;
    // The least height the area takes while the window's height is short:
    // a few rows of fields, or the whole header when it is lower.
    int leastHeight(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Scrolls the whole of a box of the header into view.
    void showWhole(QWidget *box);
};

// The header's area over the lines: item 0 is the header's scroll area,
// item 1 the lines (the grid, or a widget holding it). The lines get their
// least height first, the header up to its whole height from what is left,
// the lines the rest.
class HeaderOverLines : public QVBoxLayout {
    Q_OBJECT
public:
    HeaderOverLines(HeaderScrollArea *header, QWidget *lines);
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    HeaderScrollArea *m_header;
    int linesLeast() const;
};

} // namespace documents
