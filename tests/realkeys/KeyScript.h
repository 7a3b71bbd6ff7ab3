#pragma once
// Key scripts sent to the real X display as a keyboard sends them: X key
// events made by the XTest extension (xdotool), queued by the server and read
// by the program's event loop at its own pace, while the windows open and
// close as they do for a clerk. A script is a list of steps: keys at the
// script's pace, a wait for the window a step expects to open (a message box,
// a matrix, a picker) and the keys that answer it, a mouse click on a widget.
// Every window that opens on top while the script runs is logged; one that
// no step waited for is a fault of the script, and one left open after the
// keys ran out is closed so that the script ends.
#include "documents/dlg_AttrSizeInput.h"
#include "platform/ui/Dialogs.h"
#include "shell/LookDlg.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace realkeys {

// The real message boxes of the program (QMessageBox), their texts recorded.
class ShownMessages : public ui::QtDialogs {
public:
    ShownMessages() : m_previous(&ui::Dialogs::instance()) { ui::Dialogs::install(this); }
    ~ShownMessages() override { ui::Dialogs::install(m_previous); }
    int message(const QString &text, ui::MsgType type, ui::Buttons buttons, const QString &caption,
                ui::Button defaultButton) override
    {
        m_texts << QString(text).replace("\r\n", " ");
        return QtDialogs::message(text, type, buttons, caption, defaultButton);
    }
    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    ui::Dialogs *m_previous;
    QStringList m_texts;
};

// What opened on top of the windows.
enum class Opens { Box, Matrix, Picker, BoxOrPicker };

struct Opened {
    QPointer<QWidget> widget;
    QString what;      // readable: class, title and text
    bool awaited = false;
    QElapsedTimer since;
};

inline bool IsA(QWidget *w, Opens kind)
{
    const bool box = qobject_cast<QMessageBox *>(w) != nullptr;
    const bool picker = qobject_cast<TfrmLookupDlg *>(w) != nullptr;
    switch (kind) {
    case Opens::Box: return box;
    case Opens::Matrix: return qobject_cast<TdlgAttrSizeInput *>(w) != nullptr;
    case Opens::Picker: return picker;
    case Opens::BoxOrPicker: return box || picker;
    }
    return false;
}

inline QString Describe(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return "message box \"" + box->text().replace('\n', ' ') + "\"";
    if (qobject_cast<TdlgAttrSizeInput *>(w))
        return "colour-size matrix";
    if (qobject_cast<TfrmLookupDlg *>(w))
        return "picker \"" + w->windowTitle() + "\"";
    return QString(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
}

// Logs every dialog and modal window shown, in order.
class OpenedLog : public QObject {
public:
    OpenedLog() { qApp->installEventFilter(this); }
    ~OpenedLog() override { qApp->removeEventFilter(this); }
    std::vector<Opened> &all() { return m_opened; }
    void clear() { m_opened.clear(); }
    Opened *find(QWidget *w)
    {
        for (Opened &o : m_opened)
            if (o.widget == w)
                return &o;
        return nullptr;
    }
    QStringList notAwaited() const
    {
        QStringList out;
        for (const Opened &o : m_opened)
            if (!o.awaited)
                out << o.what;
        return out;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && (qobject_cast<QDialog *>(w) || w->isModal()) && !find(w)) {
                Opened opened{w, Describe(w), false, {}};
                opened.since.start();
                m_opened.push_back(opened);
            }
        }
        return false;
    }

private:
    std::vector<Opened> m_opened;
};

class KeyScript {
public:
    explicit KeyScript(int paceMs) : m_pace(paceMs) {}

    // Text typed a key at a time, and named keys (xdotool's names:
    // "Return", "Escape", "Up", "ctrl+End").
    KeyScript &type(const QString &text)
    {
        QStringList keys;
        for (const QChar ch : text)
            keys << (ch == '-' ? QString("minus") : ch == '.' ? QString("period") : QString(ch));
        addKeys(keys);
        return *this;
    }
    KeyScript &key(const QString &names)
    {
        addKeys(names.split(' ', Qt::SkipEmptyParts));
        return *this;
    }
    // Waits for the window to open, then answers it with the keys. An
    // optional one may not open; the steps marked `whenOpened` after it run
    // only when it did.
    KeyScript &await(Opens kind, const QStringList &answer, bool optional = false)
    {
        Step s;
        s.kind = Step::Await;
        s.opens = kind;
        s.answer = answer;
        s.optional = optional;
        m_steps.push_back(s);
        return *this;
    }
    // The steps added in `steps` run only when the last optional window opened.
    KeyScript &whenOpened(const std::function<void(KeyScript &)> &steps)
    {
        const size_t from = m_steps.size();
        steps(*this);
        for (size_t i = from; i < m_steps.size(); ++i)
            m_steps[i].onlyWhenOpened = true;
        return *this;
    }
    // A click of the left button in the middle of the widget.
    KeyScript &click(const std::function<QWidget *()> &target, const QString &label)
    {
        Step s;
        s.kind = Step::Click;
        s.target = target;
        s.label = label;
        m_steps.push_back(s);
        return *this;
    }
    KeyScript &call(const std::function<void()> &f)
    {
        Step s;
        s.kind = Step::Call;
        s.call = f;
        m_steps.push_back(s);
        return *this;
    }

    int keyCount() const { return m_keys; }
    bool opened() const { return m_lastOpened; }

    // Runs the script, then lets the program work off what the keys left
    // until `state` stays the same for a while with nothing open on top.
    // The faults met on the way.
    QStringList run(OpenedLog &log, const std::function<QString()> &state, int timeoutMs)
    {
        m_faults.clear();
        m_index = 0;
        m_finished = false;
        m_lastOpened = false;
        m_stable.invalidate();
        m_sampled.invalidate();
        m_lastState.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { advance(log, state, elapsed, timeoutMs); });
        tick.start(5);
        while (!m_finished)
            QTest::qWait(5);
        tick.stop();
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(2000);
            m_process.reset();
        }
        return m_faults;
    }

private:
    struct Step {
        enum Kind { Keys, Await, Click, Call } kind = Keys;
        QStringList args;
        Opens opens = Opens::Box;
        QStringList answer;
        bool optional = false;
        bool onlyWhenOpened = false;
        std::function<QWidget *()> target;
        std::function<void()> call;
        QString label;
    };

    // (xdotool's "key" and "type" take every argument after them: the keys
    // of one run go in one "key" command, each by its key name)
    void addKeys(const QStringList &keys)
    {
        Step s;
        s.args = keys;
        m_steps.push_back(s);
        m_keys += int(keys.size());
    }

    void send(const QStringList &args)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start("xdotool", args);
    }
    bool sending()
    {
        if (!m_process)
            return false;
        if (m_process->state() != QProcess::NotRunning)
            return true;
        if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0)
            m_faults << "xdotool failed: " + QString::fromLocal8Bit(m_process->readAll()).trimmed();
        m_process.reset();
        return false;
    }

    // One step of the script, or of the wait after it.
    void advance(OpenedLog &log, const std::function<QString()> &state, const QElapsedTimer &elapsed, int timeoutMs)
    {
        if (m_finished || m_busy)
            return;
        m_busy = true;
        struct Release {
            bool &b;
            ~Release() { b = false; }
        } release{m_busy};
        QWidget *modal = QApplication::activeModalWidget();
        if (elapsed.elapsed() > timeoutMs) {
            m_faults << QString("the script did not end within %1 s (at step %2 of %3)")
                            .arg(timeoutMs / 1000)
                            .arg(m_index + 1)
                            .arg(m_steps.size());
            closeOnTop(log);
            if (!QApplication::activeModalWidget())
                m_finished = true;
            return;
        }
        if (sending())
            return;
        while (m_index < m_steps.size() && m_steps[m_index].onlyWhenOpened && !m_lastOpened)
            ++m_index;
        if (m_index < m_steps.size()) {
            Step &s = m_steps[m_index];
            switch (s.kind) {
            case Step::Keys: {
                // every key step up to the next wait goes in one run: keys
                // typed ahead, as a clerk types
                QStringList args{"key", "--delay", QString::number(m_pace)};
                while (m_index < m_steps.size() && m_steps[m_index].kind == Step::Keys &&
                       (!m_steps[m_index].onlyWhenOpened || m_lastOpened))
                    args += m_steps[m_index++].args;
                send(args);
                return;
            }
            case Step::Await: {
                if (!m_waiting.isValid())
                    m_waiting.start();
                Opened *o = modal ? log.find(modal) : nullptr;
                if (o && !o->awaited && IsA(modal, s.opens) && modal->isVisible() &&
                    QApplication::activeWindow() == modal) {
                    o->awaited = true;
                    m_lastOpened = true;
                    m_waiting.invalidate();
                    ++m_index;
                    // the keys answering the window, at the script's pace
                    if (!s.answer.isEmpty())
                        send(QStringList{"key", "--delay", QString::number(m_pace)} + s.answer);
                    return;
                }
                if (m_waiting.elapsed() > (s.optional ? 1500 : 6000)) {
                    if (!s.optional)
                        m_faults << QString("step %1: no %2 opened")
                                        .arg(m_index + 1)
                                        .arg(s.opens == Opens::Matrix   ? "colour-size matrix"
                                             : s.opens == Opens::Picker ? "picker"
                                                                        : "message box");
                    m_lastOpened = false;
                    m_waiting.invalidate();
                    ++m_index;
                }
                return;
            }
            case Step::Click: {
                QWidget *w = s.target();
                ++m_index;
                if (!w || !w->isVisible()) {
                    m_faults << "cannot click " + s.label + ": not shown";
                    return;
                }
                const QPoint at = w->mapToGlobal(w->rect().center());
                send({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
                return;
            }
            case Step::Call:
                ++m_index;
                s.call();
                return;
            }
        }
        // the keys ran out: the program works off what they left
        if (modal) {
            Opened *o = log.find(modal);
            if (o && o->since.isValid() && !m_openSince.isValid())
                m_openSince.start();
            if (m_openSince.isValid() && m_openSince.elapsed() > 1000) {
                m_faults << Describe(modal) + " was left open when the keys ran out";
                closeOnTop(log);
                m_openSince.invalidate();
            }
            return;
        }
        m_openSince.invalidate();
        // (looked at every tenth of a second: it reads the database)
        if (m_sampled.isValid() && m_sampled.elapsed() < 100)
            return;
        m_sampled.start();
        const QString now = state();
        if (now != m_lastState || !m_stable.isValid()) {
            m_lastState = now;
            m_stable.start();
            return;
        }
        if (m_stable.elapsed() > 500) {
            m_stable.invalidate();
            m_finished = true;
        }
    }

    static void closeOnTop(OpenedLog &)
    {
        for (int i = 0; i < 5; ++i) {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    }

    int m_pace;
    int m_keys = 0;
    std::vector<Step> m_steps;
    size_t m_index = 0;
    bool m_finished = false;
    bool m_busy = false;
    bool m_lastOpened = false;
    std::unique_ptr<QProcess> m_process;
    QElapsedTimer m_waiting, m_openSince, m_stable, m_sampled;
    QString m_lastState;
    QStringList m_faults;
};

} // namespace realkeys
