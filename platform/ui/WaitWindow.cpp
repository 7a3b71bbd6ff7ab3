/*
 * Shows a small progress window during a long job and lets pending events run between the job's
 * steps. ProgressScope owns the run guard and the window; each update changes the window first and
 * then calls pump(), which passes control to the guard if enough time has gone by. Cancelling only
 * sets a flag, so the job itself has to check cancelled() between steps and stop.
 */
#include "platform/ui/WaitWindow.h"

#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

WaitWindow::WaitWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgMessage"));
    // The wait window appears without being activated, so the window the user was working in stays
    // the active one.
    setAttribute(Qt::WA_ShowWithoutActivating);

    // A black frame round a silver panel.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(pal);
    outer->addWidget(frame);

    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(8, 6, 8, 6);
    m_label = new QLabel(QStringLiteral("...Loading..."), frame);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->addWidget(m_label);

    m_bar = new QProgressBar(frame);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setFixedWidth(150);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->hide();
    box->addWidget(m_bar, 0, Qt::AlignHCenter);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), frame);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->hide();
    box->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &WaitWindow::cancelRequested);

    setMinimumSize(210, 49);
}

void WaitWindow::setText(const QString &text)
{
    m_label->setText(text);
}

QString WaitWindow::text() const
{
    return m_label->text();
}

void WaitWindow::setRange(int minimum, int maximum)
{
    m_bar->setRange(minimum, maximum);
    // Puts the bar at the start of each new range; a value left from an earlier range could lie
    // inside the new one and would stay shown.
    m_bar->setValue(minimum);
    setProgressVisible(true);
}

void WaitWindow::setValue(int value)
{
    // QProgressBar ignores a value outside its range, so the value is clamped first: with 0 to
    // 100, 130 becomes 100. The inner qMax keeps the upper bound from falling below the lower one,
    // which qBound requires.
    m_bar->setValue(qBound(m_bar->minimum(), value, qMax(m_bar->minimum(), m_bar->maximum())));
}

void WaitWindow::step(int by)
{
    setValue(m_bar->value() + by);
}

int WaitWindow::value() const
{
    return m_bar->value();
}

void WaitWindow::setProgressVisible(bool visible)
{
    m_bar->setVisible(visible);
    // A hidden bar takes no room in the layout, so the window is resized whenever the bar comes or
    // goes.
    adjustSize();
}

void WaitWindow::setCancellable(bool cancellable)
{
    m_cancel->setVisible(cancellable);
    adjustSize();
}

void WaitWindow::showNow()
{
    // The size must be final before the centring below. An area of 1000 by 800 at (0, 0) has its
    // centre at (499, 399), a window of 210 by 49 at (104, 24), so it moves to (395, 375).
    adjustSize();
    QRect area;
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
    // Paints synchronously; an ordinary update would wait for the event loop, which a busy job may
    // not reach soon.
    repaint();
}

ProgressScope::ProgressScope(const QString &text, QWidget *parent, bool cancellable, bool escapeCancels)
    : m_run(std::make_unique<RunGuard>(parent)), m_window(new WaitWindow(parent))
{
    if (escapeCancels)
        m_run->setEscapeCancels([this] { m_cancelled = true; });
    m_window->setText(text);
    m_window->setCancellable(cancellable);
    // The window is also the connection's context object, so the connection ends with it and the
    // captured scope is not used after its destructor has deleted the window.
    QObject::connect(m_window, &WaitWindow::cancelRequested, m_window,
                     [this] { m_cancelled = true; });
    m_window->showNow();
    pump(true);
}

// The window goes first, in the body, and the guard is released afterwards when m_run is
// destroyed. If the parent has already destroyed the window, the QPointer is null and the delete
// does nothing.
ProgressScope::~ProgressScope()
{
    // Deleted at once rather than later: the scope may end outside any event
    // loop (a job run from a test, or at shut-down), and the window must not
    // outlive its job.
    delete m_window.data();
}

void ProgressScope::setText(const QString &text)
{
    if (m_window)
        m_window->setText(text);
    pump(false);
}

void ProgressScope::setRange(int minimum, int maximum)
{
    if (m_window)
        m_window->setRange(minimum, maximum);
    pump(false);
}

void ProgressScope::setValue(int value)
{
    if (m_window)
        m_window->setValue(value);
    pump(false);
}

void ProgressScope::step(int by)
{
    if (m_window)
        m_window->step(by);
    pump(false);
}

void ProgressScope::keepAlive()
{
    pump(false);
}

void ProgressScope::pump(bool force)
{
    if (!force && m_sincePump.isValid() && m_sincePump.elapsed() < PumpIntervalMs)
        return;
    m_run->pump();
    // The timer restarts after the events have run, so time spent in their handlers does not count
    // towards the 50 ms.
    m_sincePump.start();
}

} // namespace ui
