#pragma once
// Two data-aware controls the party windows need beside the platform's edits
// and drop-downs: a check box storing a code for ticked and one for not
// ticked ("T"/"F"), and a memo on a text field. Like the platform's controls
// they put a browsing record into edit on the first change and show a
// refused change through the error display.
#include "platform/db/Dataset.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    TDBCheckBox(const QString &caption, QWidget *parent = nullptr);
    // codes: {ticked, not ticked}
    void setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes = {"T", "F"});
    void RefreshFromField();

private:
    void Clicked(bool ticked);
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QStringList m_codes;
    bool m_refreshing = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    void setDataField(db::Dataset *dataset, const QString &field);
    void RefreshFromField();

private:
    void Typed();
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    bool m_refreshing = false;
};

// Connects the dataset's changes to a control's RefreshFromField.
template <class Control>
void FollowDataset(db::Dataset *dataset, Control *control)
{
    const auto refresh = [control] { control->RefreshFromField(); };
    QObject::connect(dataset, &db::Dataset::stateChanged, control, refresh);
    QObject::connect(dataset, &db::Dataset::currentRowChanged, control, refresh);
    QObject::connect(dataset, &db::Dataset::rowsReset, control, refresh);
    QObject::connect(dataset, &db::Dataset::rowChanged, control, refresh);
}
