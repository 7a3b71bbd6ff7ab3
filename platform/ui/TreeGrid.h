#pragma once
// A grid with levels, shown in a tree view: caption rows (a group's text, or
// a master record's text) with their records beneath them, and footer rows
// of sums under a level. Records are rows of datasets and are edited in
// place like the rows of a DatasetModel: the first change puts the record in
// edit, leaving it (or submit()) posts it. The owner builds the tree (it
// knows how its rows group) and rebuilds it when its datasets change.
#include "platform/ui/DatasetModel.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <vector>

class QTreeView;

namespace ui {

class TreeGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TreeGridModel(std::vector<GridColumn> columns, QObject *parent = nullptr);

    const GridColumn &column(int index) const { return m_columns.at(size_t(index)); }
    int columnIndex(const QString &field) const;   // -1 when absent

    // ---- building (between beginBuild and endBuild); parent -1 is the top ----
    void beginBuild();
    int addCaption(int parent, const QString &text);
    int addRecord(int parent, db::Dataset *dataset, int row);
    int addFooter(int parent, const QStringList &texts);
    void endBuild();
    // New texts of a footer (sums after a record changed).
    void setFooterTexts(int node, const QStringList &texts);

    enum class Kind { Caption, Record, Footer };
    Kind kind(const QModelIndex &index) const;
    // The dataset row of a record (nullptr / -1 for other rows).
    db::Dataset *dataset(const QModelIndex &index) const;
    int datasetRow(const QModelIndex &index) const;
    // The index of a dataset's row, invalid when the tree does not show it.
    QModelIndex indexOf(const db::Dataset *dataset, int row, int column = 0) const;
    // Every row of the tree in the order shown (depth first), for exports.
    QList<QModelIndex> allRows() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's caption may change (columns named by settings).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool submit() override;
    void revert() override;

    // Sets widths, delegates and spans on a view; leaving a record posts it.
    void attach(QTreeView *view);
    // Expands every level of the attached view.
    void expandAll();
    void collapseAll();

private:
    struct Node {
        Kind kind;
        int parent;
        int position;          // among its parent's children
        QString text;          // Caption
        QStringList texts;     // Footer
        QPointer<db::Dataset> dataset;
        int row = -1;
        std::vector<int> children;
    };
    int addNode(Node node);
    const Node *node(const QModelIndex &index) const;
    int fieldIndex(db::Dataset *dataset, int column) const;
    void applySpans();

    std::vector<GridColumn> m_columns;
    std::vector<Node> m_nodes;
    std::vector<int> m_top;
    QPointer<QTreeView> m_view;
    QPointer<db::Dataset> m_current;   // the dataset of the record last set current
};

} // namespace ui
