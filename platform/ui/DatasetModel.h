#pragma once
// Shows a dataset in a grid. The columns are data: a table of (field,
// caption, width, display format, editor). Rows are read from the dataset as
// the grid shows them; the row count is what the dataset knows so far, and the
// grid asks for more as it scrolls (canFetchMore/fetchMore).
//
// Editing in place edits the dataset's row: the first change puts it in Edit,
// leaving the row (or submit()) posts it, revert() cancels it. Errors of the
// dataset are shown through the Dialogs service; an Abort from a handler
// stays silent.
#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <vector>

class QTableView;

namespace ui {

// Width in characters a field's values take in a grid by default.
int fieldDisplayChars(const db::Field &field);

enum class EditorKind {
    Text,       // typed in place
    CheckBox,   // a check box storing codes[0] when ticked, codes[1] when not
    DropDown,   // a list showing words[i], storing codes[i]
    ReadOnly,
};

struct GridColumn {
    QString field;
    QString caption;
    int width = 80;
    QString format;     // display format; the field's own when empty
    EditorKind editor = EditorKind::Text;
    QStringList codes;  // CheckBox: {"T", "F"} by default; DropDown: stored codes
    QStringList words;  // DropDown: the words shown for the codes
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(db::Dataset &dataset, std::vector<GridColumn> columns, QObject *parent = nullptr);

    db::Dataset &dataset() const { return *m_dataset; }
    const GridColumn &column(int index) const { return m_columns.at(size_t(index)); }
    int fieldIndex(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool submit() override;
    void revert() override;

    // A new row the dataset refuses to save that this calls blank (its key
    // field never given a value) is dropped after the refusal, so that no
    // empty row stays behind. Unset: refused rows stay for the user to mend.
    std::function<bool(db::Dataset &)> isBlankNewRow;

    // Sets widths, delegates and the current-row link on a view. A column is
    // never narrower than its caption, nor (once the dataset is open) than
    // its field's values; the given width is the least it gets.
    void attach(QTableView *view);

private:
    QString displayText(int row, int column) const;
    void fitColumns();

    void syncView();
    int knownRows() const;
    // Tells the views of the rows the dataset read by itself at its end.
    void tellRowsReadAhead();

    QPointer<db::Dataset> m_dataset;
    QPointer<QTableView> m_view;
    std::vector<GridColumn> m_columns;
    bool m_syncing = false;   // rows are being inserted by the dataset itself
    int m_told = 0;           // the rows the views have been told of
    bool m_fittedToData = false;   // widths fitted to the open dataset's fields once
};

} // namespace ui
