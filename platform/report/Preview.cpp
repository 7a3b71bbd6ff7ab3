/*
 * Shows the report's kept pages one at a time and offers to turn, zoom, print and export them.
 * Buttons and keys that turn pages end in setPage, which keeps the number in range and calls
 * updateView; that sets the label and the buttons and hands page and scale to the PageView. The
 * view holds no picture of the page: at each paint it has the engine draw the page by its number.
 * A zoom choice or a resize of the scroll area works out the scale again through updateView.
 * Printing and exporting finish with setPage, since the pages may have been laid out anew. Window
 * and view keep references, so the report must outlive them.
 */
#include "platform/report/Preview.h"

#include "platform/report/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace report {

// Paints one page, white on the grey of the scroll area.
class PageView : public QWidget {
public:
    PageView(Engine &engine) : m_engine(engine) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
    // Hides QWidget::show(), so a plain show() cannot be called through a PageView pointer.
    void show(int page, double pxPerMm)
    {
        m_page = page;
        m_scale = pxPerMm;
        const QSizeF mm = m_engine.paperMm();
        // Rounded to the nearest pixel: an A4 width of 210 mm at 96 dpi (3.78 pixels per mm) gives
        // 794.
        setFixedSize(int(mm.width() * m_scale + 0.5), int(mm.height() * m_scale + 0.5));
        // Turning to a page at the same zoom leaves the size as it was, which alone would cause no
        // repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // Comes after the white fill, whose rectangle is in pixels; paintPage expects a painter
        // whose unit is 1 mm.
        p.scale(m_scale, m_scale);
        m_engine.paintPage(p, m_page);
    }

private:
    Engine &m_engine;
    int m_page = 0;
    double m_scale = 1;
};

PreviewWindow::PreviewWindow(Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ppPreview"));
    setWindowTitle(report.engine().title.isEmpty() ? tr("Print Preview") : tr("Print Preview - %1").arg(report.engine().title));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Buttons with a picture; the page buttons show only the picture and
    // name themselves in their tool tip.
    auto button = [&](const QString &name, const QString &text, const QString &icon, QStyle::StandardPixmap fallback,
                      const QString &hint, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setIcon(ui::themeIcon(icon, fallback));
        b->setToolTip(hint);
        // In a dialog push buttons are auto-default, and Enter would press one of them, perhaps
        // starting a print.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    auto *print = button(QStringLiteral("btnPrint"), tr("&Print"), QStringLiteral("document-print"),
                         QStyle::SP_DialogSaveButton, tr("Print the report or save it as a PDF file"),
                         [this] { printClick(); });
    button(QStringLiteral("btnExport"), tr("&Export..."), QStringLiteral("document-save-as"),
           QStyle::SP_DialogSaveButton, tr("Save the report as a PDF, CSV or text file"), [this] { exportClick(); });
    bar->addSpacing(12);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    // The order must follow the Zoom enum, as the index is converted straight to it.
    m_zoomBox->addItems({tr("Page Width"), tr("Whole Page"), tr("100 %")});
    // Connected after the items are added: the first item makes the box emit this signal, and
    // setZoom would then use a scroll area and labels that do not exist yet.
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(Zoom(i)); });
    bar->addWidget(m_zoomBox);
    bar->addSpacing(12);
    m_first = button(QStringLiteral("btnFirst"), QString(), QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward,
                     tr("First page"), [this] { first(); });
    m_prior = button(QStringLiteral("btnPrior"), QString(), QStringLiteral("go-previous"), QStyle::SP_ArrowLeft,
                     tr("Previous page"), [this] { prior(); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    m_next = button(QStringLiteral("btnNext"), QString(), QStringLiteral("go-next"), QStyle::SP_ArrowRight,
                    tr("Next page"), [this] { next(); });
    m_last = button(QStringLiteral("btnLast"), QString(), QStringLiteral("go-last"), QStyle::SP_MediaSkipForward,
                    tr("Last page"), [this] { last(); });
    bar->addStretch(1);
    button(QStringLiteral("btnClose"), tr("&Close"), QStringLiteral("window-close"), QStyle::SP_DialogCloseButton,
           tr("Close the preview"), [this] { reject(); });
    top->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(report.engine());
    // The scroll area takes ownership of the view, which was made without a parent.
    m_scroll->setWidget(m_view);
    top->addWidget(m_scroll, 1);
    print->setEnabled(true);
    // The zoom follows the room the scroll area gets, which is known only
    // once the window is laid out at its final (maximised) size.
    m_scroll->installEventFilter(this);
    resize(900, 700);
    updateView();
}

// Not just a getter: when the engine keeps no pages, this lays the report out and keeps them.
int PreviewWindow::pageCount() const
{
    return m_report.engine().keptPageCount();
}

void PreviewWindow::setPage(int page)
{
    // The callers need no checks of their own: with 12 pages, going on from the last asks for 12
    // and gets 11. A report without pages stays at 0, also when last() asks for -1.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    updateView();
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    // Changing the box emits its signal, which calls setZoom again; the index then matches, so it
    // goes no deeper.
    if (m_zoomBox->currentIndex() != int(zoom))
        m_zoomBox->setCurrentIndex(int(zoom));
    updateView();
}

double PreviewWindow::scale() const
{
    const QSizeF mm = m_report.engine().paperMm();
    const int margin = 24;
    // The room without scroll bars, less a vertical bar's width: the same
    // whether or not the bar shows, so the zoom does not flip with it.
    const QSize room = m_scroll->maximumViewportSize();
    // With room for 1000 pixels and a bar of 16, 960 are left, or 4.57 pixels per mm on A4
    // portrait. Whole Page takes the smaller of the two ratios: a height of 800 leaves 776 for 297
    // mm, so 2.61. The floor of 100 pixels keeps the scale above zero in a tiny window.
    const double width = std::max(100, room.width() - margin - m_scroll->verticalScrollBar()->sizeHint().width());
    switch (m_zoom) {
    case Zoom::PageWidth:
        return width / mm.width();
    case Zoom::WholePage:
        return std::min(width / mm.width(), std::max(100, room.height() - margin) / mm.height());
    case Zoom::Actual:
        return logicalDpiX() / 25.4;
    }
    return 1;
}

// Does not bring m_page into range itself: after anything that may change the number of pages,
// call setPage instead.
void PreviewWindow::updateView()
{
    const int n = pageCount();
    m_pageLabel->setText(tr("Page %1 of %2").arg(m_page + 1).arg(n));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
    m_last->setEnabled(m_page + 1 < n);
    m_view->show(m_page, scale());
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        updateView();
    // The resize is only observed; passing it on lets the scroll area handle it as well.
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Only keys that the focused child leaves unhandled arrive here. Home and End turn pages only
    // with Ctrl; the rest goes to QDialog, where Escape closes the window.
    switch (event->key()) {
    case Qt::Key_PageDown: next(); return;
    case Qt::Key_PageUp: prior(); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) { first(); return; }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) { last(); return; }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void PreviewWindow::printClick()
{
    // A cancelled dialog is no failure and shows nothing.
    if (m_report.printWithDialog(this) == Report::PrintResult::Failed)
        ui::showError(tr("Print Failed !\r\nThe report could not be printed."));
    setPage(m_page);   // several copies of a report without cached pages were laid out anew
}

void PreviewWindow::exportClick()
{
    const QString path = ui::Dialogs::instance().saveFile(
        tr("Export"), QString(), tr("PDF file (*.pdf);;CSV file (*.csv);;Text file (*.txt)"));
    if (path.isEmpty())
        return;
    // The ending typed decides, whatever its case and whichever filter was picked. Any ending but
    // csv, txt or pdf gives a PDF with .pdf added: "list.v2" becomes "list.v2.pdf".
    const QString ext = QFileInfo(path).suffix().toLower();
    try {
        if (ext == "csv")
            m_report.exportCsv(path);
        else if (ext == "txt")
            m_report.exportText(path);
        else
            m_report.renderPdf(ext == "pdf" ? path : path + ".pdf");
    } catch (const ReportError &e) {
        ui::showError(e.message());
    }
    // Runs after a failed export too, so that the page number is checked against the pages kept
    // now and the view is painted again.
    setPage(m_page);
}

QImage PreviewWindow::grabPage(int widthPx) const
{
    const QSizeF mm = m_report.engine().paperMm();
    // The scale comes from the width asked for, not from the window's zoom, and the height follows
    // the paper: 794 pixels for A4 portrait give a height of 1123.
    const double s = widthPx / mm.width();
    QImage img(widthPx, int(mm.height() * s + 0.5), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(s, s);
    m_report.engine().paintPage(p, m_page);
    return img;
}

} // namespace report
