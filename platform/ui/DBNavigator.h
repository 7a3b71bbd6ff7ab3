#pragma once
// `TDBNavigator`: the record navigator of the data-entry windows. Twelve
// standard buttons act on one dataset (its data source) and follow its state:
// first and prior off at the first row, post and cancel on only while the row
// is being edited or inserted, no insert, edit or delete on a dataset opened
// read-only. A window may append buttons of its own after the standard ones.
#include "platform/db/Dataset.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace ui {
// Asked before the navigator deletes a record (Yes / No, No the default).
inline const QString DeleteRecordQuestion = QStringLiteral("Delete record ?");
} // namespace ui

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh,
        SaveBookmark, RestoreBookmark, ButtonCount
    };

    // namePrefix: the navigator's name; each button is named prefix + kind
    // ("DBNavigator1First") and carries its hint as tool tip.
    explicit TDBNavigator(const QString &namePrefix, QWidget *parent = nullptr);

    void setDataSource(db::Dataset *dataset);
    db::Dataset *dataSource() const { return m_dataset; }

    // A dataset opened read-only offers no insert, delete or edit.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    QToolButton *button(Button kind) const { return m_buttons[kind]; }
    // Appends a custom button after the standard ones; its click does only
    // what the owner connects to it. With an icon it shows the picture and
    // keeps the hint as tool tip; without one it shows the hint.
    QToolButton *addCustomButton(const QString &name, const QString &hint, const QIcon &icon = QIcon());

    // Performs a button's action on the data source (errors shown, as a click
    // does); runs the beforeAction / afterAction hooks around it. Values
    // still waiting in the window's editors are stored first (except for
    // Cancel, which drops them); Delete asks "Delete record ?" first.
    void BtnClick(Button kind);
    // Delete asks before it deletes (on unless a window turns it off).
    bool ConfirmDelete = true;
    // Insert adds the new record after the last one instead of before the
    // current one.
    bool appendOnInsert = false;
    // Enables the buttons by the data source's state and position.
    void UpdateButtons();

    // Called before a button's action (may throw db::Abort to stop it) and
    // after it ran through.
    std::function<void(Button)> beforeAction;
    std::function<void(Button)> afterAction;

private:
    QPointer<db::Dataset> m_dataset;
    QList<QMetaObject::Connection> m_links;
    QToolButton *m_buttons[ButtonCount] = {};
    db::Bookmark m_bookmark;
    bool m_readOnly = false;
};

namespace ui {
// A flat tool button named `name` with its hint as tool tip and `text` as
// caption, as the navigator's buttons are made.
QToolButton *makeToolButton(QWidget *parent, const QString &name, const QString &hint, const QString &text);
} // namespace ui
