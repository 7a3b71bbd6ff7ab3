#pragma once
// A strip of captions over a table's column header, each caption spanning
// the columns it groups ("Shipping" over type, provider, tracking ...). It
// follows the columns as they are resized, moved, hidden or scrolled.

#include <QString>
#include <QWidget>
#include <vector>

class QTableView;

namespace ui {

class ColumnBands : public QWidget {
public:
    // Place the strip right above the view, in the same layout column.
    explicit ColumnBands(QTableView *view, QWidget *parent = nullptr);

    // A caption over the columns first to last (logical indexes).
    void addBand(const QString &caption, int first, int last);

    struct Band {
        QString caption;
        int first = 0, last = 0;
    };
    const std::vector<Band> &bands() const { return m_bands; }
    // Where the band lies in the strip's own coordinates (empty when all
    // of its columns are hidden).
    QRect bandRect(int band) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    std::vector<Band> m_bands;
};

} // namespace ui
