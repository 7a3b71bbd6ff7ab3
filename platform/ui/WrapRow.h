#pragma once
// A row of widgets that wraps onto further lines when its width runs out,
// instead of making its window wider: the header boxes and the button bar of
// a document window stay whole on a small screen. It is a QHBoxLayout to the
// code that fills it (addWidget, insertWidget, addStretch, indexOf), so a
// window built for a plain row keeps working. Within a line, widgets take
// their preferred widths (at least their least widths, at most the line);
// stretches and stretched widgets share what a line leaves over, so that
// what follows a stretch stays at the line's right end.
#include <QHBoxLayout>

namespace ui {

class WrapRow : public QHBoxLayout {
    Q_OBJECT
public:
    explicit WrapRow(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Places the items within `rect` (only measures when `apply` is false);
    // returns the height used.
    int arrange(const QRect &rect, bool apply) const;
};

} // namespace ui
