#pragma once
// The navigation bar: groups that collapse and expand, each with its items.
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>

// A caption as a button shows it: an "&" is a character of the caption, not
// the mark of an access key ("Attribute & Size").
QString ButtonText(const QString &caption);

class QToolButton;
class QVBoxLayout;

class TNavGroup : public QFrame {
    Q_OBJECT
public:
    TNavGroup(const QString &name, const QString &caption, QWidget *parent = nullptr);
    QToolButton *addItem(const QString &name, const QString &caption, const QIcon &icon = QIcon());
    QList<QToolButton *> items() const { return m_items; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString caption() const;

signals:
    void itemClicked(const QString &itemName);

private:
    QToolButton *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QList<QToolButton *> m_items;
    bool m_expanded = true;
};

class TNavBar : public QFrame {
    Q_OBJECT
public:
    explicit TNavBar(QWidget *parent = nullptr);
    TNavGroup *addGroup(const QString &name, const QString &caption);
    TNavGroup *group(const QString &name) const;
    QList<TNavGroup *> groups() const { return m_groups; }
    // The item of that name in any group, or nullptr.
    QToolButton *item(const QString &name) const;
    // The bar is 193 pixels wide, wider when the longest caption of its
    // items needs more room: no caption is cut.
    static constexpr int DesignWidth = 193;
    void fitToItems();
    // The width an item has for its picture and caption.
    int itemRoom() const;
    // Marks the item of the window that is active (none: an empty name);
    // every other item is shown plain.
    void setCurrentItem(const QString &name);
    QString currentItem() const { return m_current; }

signals:
    void itemClicked(const QString &itemName);

private:
    QVBoxLayout *m_layout = nullptr;
    QList<TNavGroup *> m_groups;
    QString m_current;
};
