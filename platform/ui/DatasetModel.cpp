#include "DatasetModel.h"
#include "Delegates.h"
#include "Guard.h"

#include <QHeaderView>
#include <QStyle>
#include <QItemSelectionModel>
#include <QTableView>

namespace ui {

int fieldDisplayChars(const db::Field &field)
{
    switch (field.type()) {
    case QMetaType::QString:
        return field.size() > 0 ? field.size() : 10;
    case QMetaType::Short:
    case QMetaType::UShort:
        return 6;
    case QMetaType::Int:
    case QMetaType::UInt:
        return 11;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return 15;
    case QMetaType::Bool:
        return 5;
    case QMetaType::QDate:
    case QMetaType::QTime:
        return 10;
    case QMetaType::QDateTime:
        return 18;
    default:
        return 10;
    }
}

DatasetModel::DatasetModel(db::Dataset &dataset, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(&dataset), m_columns(std::move(columns))
{
    for (GridColumn &c : m_columns) {
        if (c.editor == EditorKind::CheckBox && c.codes.size() < 2)
            c.codes = QStringList{"T", "F"};
        if (c.caption.isEmpty())
            c.caption = c.field;
    }
    // The dataset tells after the fact; the begin/end pairs run at once.
    // The rows the views were told of are counted: rows the dataset came to
    // know by itself (reading ahead to place a new row among its keys, or to
    // find a key) are told once the change that read them is done, so a
    // grid never shows fewer lines than the dataset holds.
    m_told = knownRows();
    connect(&dataset, &db::Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
        m_told = knownRows();
        if (!m_fittedToData)
            fitColumns();
    });
    // A row the dataset inserts above the grid's current row shifts the
    // grid's current row; that shift is not the user leaving the record.
    connect(&dataset, &db::Dataset::rowInserted, this, [this](int row) {
        m_syncing = true;
        beginInsertRows({}, row, row);
        endInsertRows();
        ++m_told;
        m_syncing = false;
        syncView();
    });
    connect(&dataset, &db::Dataset::rowsAppended, this, [this](int first, int last) {
        m_syncing = true;
        beginInsertRows({}, first, last);
        endInsertRows();
        m_told += last - first + 1;
        m_syncing = false;
        syncView();
    });
    connect(&dataset, &db::Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
        --m_told;
    });
    connect(&dataset, &db::Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(&dataset, &db::Dataset::rowMoved, this, [this](int from, int to) {
        tellRowsReadAhead();
        if (from < 0 || to < 0 || m_columns.empty())
            return;
        emit dataChanged(index(std::min(from, to), 0), index(std::max(from, to), columnCount() - 1));
    });
    connect(&dataset, &db::Dataset::currentRowChanged, this, [this] { tellRowsReadAhead(); });
}

int DatasetModel::knownRows() const
{
    return m_dataset ? m_dataset->knownRowCount() : 0;
}

void DatasetModel::tellRowsReadAhead()
{
    const int known = knownRows();
    if (known <= m_told)
        return;
    m_syncing = true;
    beginInsertRows({}, m_told, known - 1);
    endInsertRows();
    m_told = known;
    m_syncing = false;
}

int DatasetModel::fieldIndex(int column) const
{
    if (!m_dataset || !m_dataset->active() || column < 0 || column >= int(m_columns.size()))
        return -1;
    db::Field *f = m_dataset->findField(m_columns[size_t(column)].field);
    return f ? f->index() : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    return m_dataset->knownRowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && m_dataset->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_dataset)
        m_dataset->fetchMore(256);   // the dataset announces the new rows
}

QString DatasetModel::displayText(int row, int column) const
{
    const int fi = fieldIndex(column);
    if (fi < 0)
        return QString();
    const GridColumn &c = m_columns[size_t(column)];
    db::Field &f = m_dataset->field(fi);
    if (c.editor == EditorKind::DropDown) {
        const QString code = m_dataset->rowValue(row, fi).toString().trimmed();
        const int i = c.codes.indexOf(code);
        return i >= 0 ? c.words.value(i) : code;
    }
    if (!c.format.isEmpty() && !f.onGetText) {
        const QVariant v = m_dataset->rowValue(row, fi);
        if (v.isNull())
            return QString();
        if (f.isNumeric())
            return db::formatFloat(c.format, v.toDouble());
        if (f.isDateTime())
            return db::formatDateTime(c.format, v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                                              : v.toDateTime());
    }
    return m_dataset->rowDisplayText(row, fi);
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || index.row() >= rowCount())
        return QVariant();
    const GridColumn &c = m_columns[size_t(index.column())];
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            if (c.editor == EditorKind::CheckBox)
                return QVariant();
            return displayText(index.row(), index.column());
        case Qt::EditRole:
            if (c.editor == EditorKind::CheckBox || c.editor == EditorKind::DropDown)
                return m_dataset->rowValue(index.row(), fi).toString().trimmed();
            return m_dataset->rowValue(index.row(), fi);
        case Qt::CheckStateRole:
            if (c.editor != EditorKind::CheckBox)
                return QVariant();
            return m_dataset->rowValue(index.row(), fi).toString().trimmed() == c.codes.at(0) ? Qt::Checked
                                                                                               : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (m_dataset->field(fi).isNumeric())
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        default:
            return QVariant();
        }
    } catch (const db::DbError &) {
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(m_columns.size()))
        return m_columns[size_t(section)].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &c = m_columns[size_t(index.column())];
    const int fi = fieldIndex(index.column());
    if (fi < 0 || c.editor == EditorKind::ReadOnly)
        return f;
    const db::Field &field = m_dataset->field(fi);
    if (field.readOnly() || !field.isData())
        return f;
    if (c.editor == EditorKind::CheckBox)
        return f | Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f | Qt::ItemIsEditable;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataset || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const GridColumn &c = m_columns[size_t(index.column())];
    const int fi = fieldIndex(index.column());
    QVariant stored = value;
    if (role == Qt::CheckStateRole && c.editor == EditorKind::CheckBox)
        stored = value.toInt() == Qt::Checked ? c.codes.at(0) : c.codes.at(1);
    else if (role != Qt::EditRole)
        return false;
    // An editor left open on a row the dataset has moved away from gives its
    // unchanged value back when it closes: that is no change of that row.
    if (m_dataset->row() != index.row()) {
        const QVariant current = data(index, role == Qt::CheckStateRole ? Qt::EditRole : role);
        if (current == stored || (stored.typeId() == QMetaType::QString && current.toString() == stored.toString()))
            return true;
    }
    // the line entry asks whether the value was taken (the refusal has
    // been shown): a refused value keeps its editor open
    const bool taken = RunGuarded([&] {
        db::Dataset &ds = *m_dataset;
        if (ds.row() != index.row())
            ds.setRow(index.row());   // leaving the edited row posts it
        ds.edit();
        db::Field &f = ds.field(fi);
        if (c.editor == EditorKind::Text && stored.typeId() == QMetaType::QString) {
            try {
                f.setText(stored.toString());
            } catch (const numbers::Refused &refused) {
                // named as the grid's title names the column
                throw db::DbError(
                    refused.messageFor(c.caption.trimmed().isEmpty() ? f.displayLabel() : c.caption.trimmed()), 0, 0);
            }
        } else
            f.setValue(stored);
    });
    setProperty("editRefused", !taken);
    return taken;
}

bool DatasetModel::submit()
{
    // the view closing its editor because the dataset itself moved is not
    // the user leaving the record
    if (m_syncing || !m_dataset || !m_dataset->inEditMode())
        return true;
    const bool ok = RunGuarded([this] { m_dataset->post(); });
    if (!ok && isBlankNewRow && m_dataset->state() == db::Dataset::State::Insert && isBlankNewRow(*m_dataset))
        RunGuarded([this] { m_dataset->cancel(); });
    return ok;
}

void DatasetModel::revert()
{
    if (m_dataset && m_dataset->inEditMode())
        RunGuarded([this] { m_dataset->cancel(); });
}

void DatasetModel::syncView()
{
    if (!m_view || !m_dataset || m_view->model() != this)
        return;
    const int row = m_dataset->row();
    const QModelIndex cur = m_view->currentIndex();
    if (row >= 0 && row < rowCount() && (!cur.isValid() || cur.row() != row)) {
        m_syncing = true;
        m_view->setCurrentIndex(index(row, cur.isValid() ? cur.column() : 0));
        m_syncing = false;
    }
}

void DatasetModel::attach(QTableView *view)
{
    view->setModel(this);
    m_view = view;
    // typed cells: dates and times in their fields' pictures
    view->setItemDelegate(new FieldTextDelegate(view));
    // The view submits on every change of its current row; the record is
    // posted only when the user leaves the row being edited (below).
    disconnect(view->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), this,
               SLOT(submit()));
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const GridColumn &c = m_columns[size_t(i)];
        if (c.editor == EditorKind::CheckBox)
            view->setItemDelegateForColumn(i, new CheckBoxDelegate(c.codes, view));
        else if (c.editor == EditorKind::DropDown)
            view->setItemDelegateForColumn(i, new ComboBoxDelegate(c.codes, c.words, view));
    }
    // the grid's current row is the dataset's current row
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid() || !m_dataset || !m_dataset->active() ||
                    m_dataset->row() == current.row())
                    return;
                // Leaving the edited row posts it; a refused post keeps the user there.
                if (m_dataset->inEditMode() && !submit()) {
                    syncView();
                    return;
                }
                RunGuarded([&] { m_dataset->setRow(current.row()); });
            });
    // the model's own connection: a model the view gave up for another one
    // no longer follows the dataset
    connect(m_dataset, &db::Dataset::currentRowChanged, this, [this](int) { syncView(); });
    fitColumns();
}

void DatasetModel::fitColumns()
{
    if (!m_view)
        return;
    const bool open = m_dataset && m_dataset->active();
    QHeaderView *titles = m_view->horizontalHeader();
    const QFontMetrics metrics = m_view->fontMetrics();
    // room for a cell's margins and the grid line
    const int cellMargins = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 6;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const GridColumn &c = m_columns[size_t(i)];
        int width = std::max(c.width, titles->sectionSizeHint(i));
        if (const db::Field *f = open ? m_dataset->findField(c.field) : nullptr; f && c.editor != EditorKind::CheckBox)
            width = std::max(width, std::min(fieldDisplayChars(*f), 40) * metrics.averageCharWidth() + cellMargins);
        m_view->setColumnWidth(i, width);
    }
    m_fittedToData = open;
}

} // namespace ui
