#pragma once
// Keys typed ahead of the line entry. A scanner (or a quick clerk) sends the
// next keys while the line is still being set up: the code looked up, the
// quantity cell about to open, a matrix or a message about to show. Those
// keys are held here, in order, while a step of the line entry is under
// way, and handed to the cell the step leaves open once it ends, so that
// each key lands where it was typed for whatever the pace. Keys typed into a
// dialog the step opened are the dialog's; the held ones wait for it to
// close.
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>

class QWidget;
class QKeyEvent;

namespace documents {

class LineKeyHold : public QObject {
public:
    // Holds the keys typed to `form`'s top-level window.
    explicit LineKeyHold(QWidget *form);
    ~LineKeyHold() override;

    // A step begins: keys typed from now on are held until release().
    void hold();
    // The step is over: the keys held go, in order, to the widget with the
    // focus (or the one the window will give it back to), as typed. Stops
    // when a key begins another step (what follows is held again) or while
    // a dialog is open (the rest wait for the next release()).
    void release();
    bool holding() const { return m_holding; }
    int held() const { return int(m_keys.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        quint32 scanCode, virtualKey, nativeModifiers;
    };
    bool ours(QObject *watched) const;
    void deliver(const Key &key);
    bool triggerShortcut(const Key &key);
    void listen(bool on);
    QPointer<QWidget> m_form;
    std::deque<Key> m_keys;
    bool m_holding = false;
    bool m_listening = false;
    bool m_delivering = false;
    bool m_replaying = false;
    // A key's override was held: its press, which follows, is held too. A
    // press with no override held is the rest of a key whose command ran
    // before the hold began (the command began the step): it is not held,
    // or its command would run again when the keys are handed on.
    bool m_overrideHeld = false;
    QTimer m_safety;   // a step that never ends does not keep the keys
};

} // namespace documents
