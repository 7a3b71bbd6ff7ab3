/*
 * Keeps the tree as a flat list of nodes in which a node's place is its id, and puts that id into
 * every model index, so an index leads straight back to its node. The owner fills the list between
 * beginBuild and endBuild, parents before children. Record nodes hold no values: reads and edits
 * go to a dataset row, with the column's field looked up by name. Edits and row changes in the
 * attached view share the dataset last made current, so that moving to another record posts the
 * one being edited.
 */
#include "platform/ui/TreeGrid.h"

#include "platform/ui/Delegates.h"
#include "platform/ui/Guard.h"

#include <QFont>
#include <algorithm>
#include <functional>
#include <QHeaderView>
#include <QTreeView>

namespace ui {

TreeGridModel::TreeGridModel(std::vector<GridColumn> columns, QObject *parent)
    : QAbstractItemModel(parent), m_columns(std::move(columns))
{
}

// Compares field names without regard to case and returns the first match, so of two columns on
// one field the later is not found here.
int TreeGridModel::columnIndex(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Opens a model reset that endBuild has to close. The ids handed out before are void from here on,
// since the new nodes are numbered from 0 again.
void TreeGridModel::beginBuild()
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
}

// The parent must be -1 or an id already returned in this build, because its child list is looked
// up at once. Siblings keep the order in which they are added.
int TreeGridModel::addNode(Node node)
{
    const int id = int(m_nodes.size());
    std::vector<int> &siblings = node.parent < 0 ? m_top : m_nodes[size_t(node.parent)].children;
    // The count before the push is the node's row under its parent: the third child gets position
    // 2. createIndex relies on it later, so children are only ever appended.
    node.position = int(siblings.size());
    // The id goes into the child list before the node is stored: that list may lie inside m_nodes,
    // and growing the vector could move it and leave the reference dangling.
    siblings.push_back(id);
    m_nodes.push_back(std::move(node));
    return id;
}

int TreeGridModel::addCaption(int parent, const QString &text)
{
    return addNode({Kind::Caption, parent, 0, text, {}, nullptr, -1, {}});
}

int TreeGridModel::addRecord(int parent, db::Dataset *dataset, int row)
{
    return addNode({Kind::Record, parent, 0, {}, {}, dataset, row, {}});
}

int TreeGridModel::addFooter(int parent, const QStringList &texts)
{
    return addNode({Kind::Footer, parent, 0, {}, texts, nullptr, -1, {}});
}

// Works outside a build, as it changes neither ids nor rows and only tells the views to repaint
// that one row. An id out of range or of another kind of row is ignored.
void TreeGridModel::setFooterTexts(int id, const QStringList &texts)
{
    if (id < 0 || id >= int(m_nodes.size()) || m_nodes[size_t(id)].kind != Kind::Footer)
        return;
    Node &n = m_nodes[size_t(id)];
    n.texts = texts;
    emit dataChanged(createIndex(n.position, 0, quintptr(id)), createIndex(n.position, columnCount() - 1, quintptr(id)));
}

void TreeGridModel::endBuild()
{
    endResetModel();
    // Spans are set per index and the reset has voided the old indexes, so they are applied only
    // once the new tree is in force.
    applySpans();
}

// The pointer leads into m_nodes, so it must not be kept across addNode or beginBuild. An invalid
// index or an id past the end gives null.
const TreeGridModel::Node *TreeGridModel::node(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const quintptr id = index.internalId();
    return id < m_nodes.size() ? &m_nodes[id] : nullptr;
}

// An index without a node counts as a caption, so callers treat it as a row without data.
TreeGridModel::Kind TreeGridModel::kind(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n ? n->kind : Kind::Caption;
}

db::Dataset *TreeGridModel::dataset(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n && n->kind == Kind::Record ? n->dataset.data() : nullptr;
}

int TreeGridModel::datasetRow(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n && n->kind == Kind::Record ? n->row : -1;
}

// Searches the nodes in the order they were added and returns the first match; the cost grows with
// the size of the tree.
QModelIndex TreeGridModel::indexOf(const db::Dataset *dataset, int row, int column) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node &n = m_nodes[i];
        if (n.kind == Kind::Record && n.dataset == dataset && n.row == row)
            return createIndex(n.position, column, quintptr(i));
    }
    return QModelIndex();
}

QList<QModelIndex> TreeGridModel::allRows() const
{
    QList<QModelIndex> out;
    // Each node is put out before its children, so a caption with two records and then a footer
    // comes out as those four rows in that order. A std::function is used because the lambda has
    // to call itself.
    std::function<void(const std::vector<int> &)> walk = [&](const std::vector<int> &ids) {
        for (int id : ids) {
            out << createIndex(m_nodes[size_t(id)].position, 0, quintptr(id));
            walk(m_nodes[size_t(id)].children);
        }
    };
    walk(m_top);
    return out;
}

QModelIndex TreeGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount())
        return QModelIndex();
    const std::vector<int> *children = &m_top;
    if (parent.isValid()) {
        const Node *p = node(parent);
        if (!p)
            return QModelIndex();
        children = &p->children;
    }
    if (row < 0 || row >= int(children->size()))
        return QModelIndex();
    // The index carries the child's id, not its row, so parent() and data() need no search.
    return createIndex(row, column, quintptr((*children)[size_t(row)]));
}

QModelIndex TreeGridModel::parent(const QModelIndex &child) const
{
    const Node *n = node(child);
    if (!n || n->parent < 0)
        return QModelIndex();
    const Node &p = m_nodes[size_t(n->parent)];
    // Parents are always given in column 0, matching rowCount, which reports children under that
    // column only.
    return createIndex(p.position, 0, quintptr(n->parent));
}

int TreeGridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() > 0)
        return 0;
    const Node *p = node(parent);
    return p ? int(p->children.size()) : 0;
}

int TreeGridModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

// Looked up per dataset, since the records of one tree may come from different datasets with their
// fields in different order. A null dataset or an absent field gives -1.
int TreeGridModel::fieldIndex(db::Dataset *dataset, int column) const
{
    if (!dataset)
        return -1;
    const db::Field *f = dataset->findField(m_columns[size_t(column)].field);
    return f ? f->index() : -1;
}

QVariant TreeGridModel::data(const QModelIndex &index, int role) const
{
    const Node *n = node(index);
    if (!n)
        return QVariant();
    const GridColumn &c = m_columns[size_t(index.column())];
    switch (n->kind) {
    case Kind::Caption:
        if (role == Qt::DisplayRole && index.column() == 0)
            return n->text;
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Kind::Footer:
        // A footer may have fewer texts than there are columns; the remaining cells are empty.
        if (role == Qt::DisplayRole)
            return index.column() < n->texts.size() ? n->texts[index.column()] : QString();
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Kind::Record:
        break;
    }
    db::Dataset *ds = n->dataset;
    // fieldIndex answers -1 for a null dataset, so a record whose dataset has been deleted, or is
    // closed, shows empty cells.
    const int fi = fieldIndex(ds, index.column());
    if (!ds || fi < 0 || !ds->active())
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (c.editor == EditorKind::CheckBox)
            return QVariant();
        const QVariant raw = ds->rowValue(n->row, fi);
        if (c.editor == EditorKind::DropDown) {
            // The stored code is trimmed before the search. With codes A, B and words One, Two, a
            // stored "B " is found at 1 and shows as Two; a code not listed, or one without a
            // word, shows as stored.
            const int at = int(c.codes.indexOf(raw.toString().trimmed()));
            return at >= 0 && at < c.words.size() ? c.words[at] : raw.toString();
        }
        // The column's own format applies to numeric and date fields with a value; nulls and other
        // types fall through to the dataset's display text.
        if (!c.format.isEmpty() && raw.isValid() && !raw.isNull()) {
            const db::Field &f = ds->field(fi);
            if (f.isNumeric())
                return db::formatFloat(c.format, raw.toDouble());
            if (f.isDateTime())
                return db::formatDateTime(c.format, raw.toDateTime());
        }
        return ds->rowDisplayText(n->row, fi);
    }
    if (role == Qt::EditRole) {
        const db::Field &f = ds->field(fi);
        const QVariant raw = ds->rowValue(n->row, fi);
        // Text editors get a string, empty for null; the other editors get the raw value, such as
        // the code behind a drop-down's word.
        if (c.editor == EditorKind::Text)
            return raw.isNull() ? QString() : f.format(raw, false);
        return raw;
    }
    if (role == Qt::TextAlignmentRole) {
        const db::Field &f = ds->field(fi);
        if (f.isNumeric())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant TreeGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[size_t(section)].caption;
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return QVariant();
}

bool TreeGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_columns[size_t(section)].caption = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TreeGridModel::flags(const QModelIndex &index) const
{
    const Node *n = node(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (n->kind != Kind::Record)
        return f;
    const GridColumn &c = m_columns[size_t(index.column())];
    const int fi = fieldIndex(n->dataset, index.column());
    // Testing fi first also protects the dataset pointer, as fi is -1 when the dataset is null.
    if (c.editor != EditorKind::ReadOnly && fi >= 0 && !n->dataset->field(fi).readOnly()
        && n->dataset->field(fi).isData())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TreeGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const Node *n = node(index);
    const GridColumn &c = m_columns[size_t(index.column())];
    QVariant stored = value;
    // A check state is turned into the column's codes, the first for checked and the second for
    // unchecked, with T and F where the column names none.
    if (role == Qt::CheckStateRole && c.editor == EditorKind::CheckBox)
        stored = value.toInt() == Qt::Checked ? c.codes.value(0, "T") : c.codes.value(1, "F");
    else if (role != Qt::EditRole)
        return false;
    db::Dataset *ds = n->dataset;
    const int fi = fieldIndex(ds, index.column());
    // The order matters: another dataset's open edit is posted first, then the row is made
    // current, and only then is edit mode entered, so the value lands in the right record. An
    // exception in one step skips the later ones.
    const bool ok = RunGuarded([&] {
        if (m_current && m_current != ds && m_current->inEditMode())
            m_current->post();
        if (ds->row() != n->row)
            ds->setRow(n->row);   // leaving the edited row posts it
        m_current = ds;
        if (!ds->inEditMode())
            ds->edit();
        db::Field &f = ds->field(fi);
        if (c.editor == EditorKind::Text && stored.typeId() == QMetaType::QString)
            f.setText(stored.toString());
        else
            f.setValue(stored);
    });
    // Sent for the whole row and also after a failure, so that the view reads the dataset again
    // instead of keeping what was typed.
    emit dataChanged(this->index(index.row(), 0, index.parent()),
                     this->index(index.row(), columnCount() - 1, index.parent()));
    return ok;
}

bool TreeGridModel::submit()
{
    bool ok = true;
    for (const Node &n : m_nodes) {
        // Records of one dataset share its edit state, so once it is posted its other nodes are
        // passed over. The post stands before "&& ok" so that a failure does not keep later
        // datasets from being tried.
        if (n.kind == Kind::Record && n.dataset && n.dataset->inEditMode())
            ok = RunGuarded([&] { n.dataset->post(); }) && ok;
    }
    return ok;
}

void TreeGridModel::revert()
{
    for (const Node &n : m_nodes)
        if (n.kind == Kind::Record && n.dataset && n.dataset->inEditMode())
            RunGuarded([&] { n.dataset->cancel(); });
}

// Does nothing until a view is attached; attach() calls it again for a tree built earlier.
void TreeGridModel::applySpans()
{
    if (!m_view)
        return;
    int deepest = 0;   // levels above the deepest record
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < rowCount(parent); ++r) {
            const QModelIndex i = index(r, 0, parent);
            m_view->setFirstColumnSpanned(r, parent, kind(i) == Kind::Caption);
            if (kind(i) == Kind::Record)
                deepest = std::max(deepest, depth);
            walk(i, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    // The first column's records are indented by their level: the column
    // grows by that much so that its values keep the width asked for.
    if (!m_columns.empty()) {
        // Records under two captions have depth 2, and a decorated root adds one level. With width
        // 10, characters of 7 pixels and an indentation of 20, the column needs 10 * 7 + 8 + 3 *
        // 20 = 138 pixels. A column already wider is left alone.
        const int levels = deepest + (m_view->rootIsDecorated() ? 1 : 0);
        const int needed = m_columns[0].width * m_view->fontMetrics().averageCharWidth() + 8
                           + levels * m_view->indentation();
        if (m_view->columnWidth(0) < needed)
            m_view->setColumnWidth(0, needed);
    }
}

void TreeGridModel::attach(QTreeView *view)
{
    // Comes first because the view gets its columns and its selection model from this call, and
    // the widths and the connection below need them.
    view->setModel(this);
    m_view = view;
    view->setAlternatingRowColors(true);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setStretchLastSection(false);
    const int charWidth = view->fontMetrics().averageCharWidth();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const GridColumn &c = m_columns[size_t(i)];
        view->setColumnWidth(i, c.width * charWidth + 8);
        if (c.editor == EditorKind::CheckBox)
            view->setItemDelegateForColumn(i, new CheckBoxDelegate(c.codes.isEmpty() ? QStringList{"T", "F"} : c.codes,
                                                                   view));
        else if (c.editor == EditorKind::DropDown)
            view->setItemDelegateForColumn(i, new ComboBoxDelegate(c.codes, c.words, view));
    }
    // Leaving a record posts it; the record chosen becomes its dataset's current row.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                db::Dataset *ds = dataset(current);
                // Choosing a caption or footer gives a null dataset, which differs from m_current,
                // so the open edit is posted then too. m_current itself stays, as such a row has
                // no dataset to take over.
                if (m_current && m_current->inEditMode()
                    && (m_current != ds || m_current->row() != datasetRow(current)))
                    RunGuarded([&] { m_current->post(); });
                // Skipped when the dataset already stands on that row, as after an edit made
                // through setData.
                if (ds && ds->row() != datasetRow(current)) {
                    RunGuarded([&] { ds->setRow(datasetRow(current)); });
                }
                if (ds)
                    m_current = ds;
            });
    // Runs after the widths are set, because it widens the first column from the width it finds.
    applySpans();
}

void TreeGridModel::expandAll()
{
    if (m_view)
        m_view->expandAll();
}

void TreeGridModel::collapseAll()
{
    if (m_view)
        m_view->collapseAll();
}

} // namespace ui
