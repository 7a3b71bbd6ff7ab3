#pragma once
// The small wait window of long jobs, and the scope that keeps the program
// responsive while one runs.
//
//   ui::ProgressScope progress(QStringLiteral("...Please Wait..."));
//   progress.setRange(0, rows);
//   for (...) { ...; progress.step(); if (progress.cancelled()) break; }
//
// The scope shows the window, holds `parent` under a run guard (RunGuard.h),
// lets pending events run on each update (at most every 50 ms, so a tight
// loop is not slowed by repainting) and closes the window when it leaves,
// also when the job throws.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class RunGuard;

// Borderless window with one line of text ("Label1"), a progress bar
// ("ProgressBar1", hidden until a range is set) and a Cancel button
// ("btnCancel", hidden unless the job can be cancelled).
class WaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

    // Sets the range and shows the progress bar.
    void setRange(int minimum, int maximum);
    void setValue(int value);       // kept within the range
    void step(int by = 1);
    int value() const;
    void setProgressVisible(bool visible);

    void setCancellable(bool cancellable);

    // Shows the window in front and paints it at once.
    void showNow();

signals:
    void cancelRequested();

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};

class ProgressScope {
public:
    // Shows a wait window with `text`, centred over `parent` (or the screen).
    // With escapeCancels, Esc in the window the scope holds (or in the wait
    // window) cancels the job as Cancel does, instead of being refused.
    explicit ProgressScope(const QString &text, QWidget *parent = nullptr,
                           bool cancellable = false, bool escapeCancels = false);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    void setText(const QString &text);
    void setRange(int minimum, int maximum);
    void setValue(int value);
    void step(int by = 1);

    // Lets pending events run if the last time was 50 ms or more ago.
    void keepAlive();

    // True once Cancel was pressed (or Esc, with escapeCancels).
    bool cancelled() const { return m_cancelled; }

    WaitWindow *window() const { return m_window; }

    // Least time between two event runs.
    static constexpr int PumpIntervalMs = 50;

private:
    void pump(bool force);

    std::unique_ptr<RunGuard> m_run;
    QPointer<WaitWindow> m_window;
    QElapsedTimer m_sincePump;
    bool m_cancelled = false;
};

} // namespace ui
