#pragma once
// The preview window: one page at a time, drawn by the layout engine, zoomed
// to the page width by default, with page navigation, print and export.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class Report;
class PageView;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Actual };

    PreviewWindow(Report &report, QWidget *parent = nullptr);

    int page() const { return m_page; }          // from 0
    int pageCount() const;
    void setPage(int page);                      // clamped
    void first() { setPage(0); }
    void prior() { setPage(m_page - 1); }
    void next() { setPage(m_page + 1); }
    void last() { setPage(pageCount() - 1); }
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    double scale() const;                        // screen pixels per mm

    void printClick();    // the print dialog, then prints; an error box when printing fails
    void exportClick();   // asks a file (PDF, CSV or text by its ending) and writes it
    // Draws the current page into an image of the given width (tests, thumbnails).
    QImage grabPage(int widthPx) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateView();

    Report &m_report;
    int m_page = 0;
    Zoom m_zoom = Zoom::PageWidth;
    QScrollArea *m_scroll;
    PageView *m_view;
    QLabel *m_pageLabel;
    QComboBox *m_zoomBox;
    QPushButton *m_first, *m_prior, *m_next, *m_last;
};

} // namespace report
