#pragma once
// The left-hand bar of the setup and upgrade dialogs: a column of clickable
// entries, each named after the design's label or panel. The entry clicked
// last is marked: bold and underlined (links) or with a raised bevel (panels),
// every other entry plain.
#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QVBoxLayout;

class TSideBar : public QFrame {
    Q_OBJECT
public:
    enum class Style { Links, Panels };
    TSideBar(Style style, QWidget *parent = nullptr);

    // A title above the entries (panels' style only).
    void setTitle(const QString &title);
    // Appends an entry; its index is the order of adding.
    QLabel *addEntry(const QString &name, const QString &caption);
    // Space between two groups of entries.
    void addGap();
    QLabel *entry(int index) const { return m_entries.value(index); }
    QLabel *entry(const QString &name) const;
    int count() const { return int(m_entries.size()); }

    // Marks the entry as the current one (without emitting clicked).
    void mark(int index);
    int marked() const { return m_marked; }

signals:
    void clicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Style m_style;
    QVBoxLayout *m_layout;
    QLabel *m_title = nullptr;
    QList<QLabel *> m_entries;
    int m_marked = -1;
};
