/*
 * Lets the user type the other cost of a receiving note's lines, per unit or as a total, and keeps
 * the two figures and the line's cost total in step. ShowDocument opens one transaction, holds the
 * note's lines, runs the dialog and then either finishes and commits or rolls back. The field
 * handlers set in wireFields do the arithmetic and collect in m_changed the sequence numbers of
 * posted lines, which FinishOtherCosts gets before the commit. Serials are deleted along with
 * their line.
 */
#include "dlg_OtherCostUnit.h"
#include "documents/dm_StkMain.h"

#include "ReceivingBulkTools.h"
#include "dm_Receiving.h"

#include "platform/db/Connection.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace receiving;

namespace {
// The figures the user may not change, on the 3-D light colour.
class ReadOnlyCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it sets the background itself and would overwrite the
        // grey; selected cells keep the highlight.
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            option->backgroundBrush = QColor(0xe3, 0xe3, 0xe3);
    }
};
} // namespace

// The status callback reads m_id each time it is called, so it answers for the note ShowDocument
// was last given, though the table is built before any note is known.
TdlgOtherCostUnit::TdlgOtherCostUnit(TdmReceiving &dm, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm),
      m_table(std::make_unique<documents::DocumentLinesTable>(dm.stk(), dm.kind(),
                                                              [this] { return m_dm.ShownStatusOf(m_id); }))
{
    setObjectName("dlgOtherCostUnit");
    setWindowTitle("Other Cost Per Unit");
    m_table->setIndexFieldNames("S_ID;S_SEQNO");
    for (const char *name : {"S_QTY"})
        m_table->defineField(name).setDisplayFormat(QTY_PICTURE);
    // In these lines S_DUEQTY holds the other cost per unit and S_SENTQTY the other cost total, so
    // both take the cost picture and not the quantity one.
    for (const char *name : {"S_DUEQTY", "S_SENTQTY"}) {
        db::Field &f = m_table->defineField(name);
        f.setDisplayFormat(COS_PICTURE);
        f.setEditFormat(COS_PICTURE);
    }
    for (const char *name : {"S_PLUCODE", "S_DESC", "S_COLOR", "S_SIZE", "S_QTY"})
        m_table->defineField(name).setReadOnly(true);
    wireFields();

    auto *layout = new QVBoxLayout(this);
    const ui::EditorKind ro = ui::EditorKind::ReadOnly;
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_table,
                                 {ui::column("S_PLUCODE", "Plu Code", 15, ro), ui::column("S_DESC", "Description", 40, ro),
                                  ui::column("S_COLOR", "Attribute", 12, ro), ui::column("S_SIZE", "Size", 12, ro),
                                  ui::column("S_QTY", "Quantity", 10, ro), ui::column("S_DUEQTY", "Other Unit Cost", 10),
                                  ui::column("S_SENTQTY", "Other Cost Total", 10)},
                                 true);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto *readOnly = new ReadOnlyCells(wwDBGrid1);
    // The first five columns are the read-only ones; 5 and 6, the two costs, keep the editing
    // delegate. The bound must follow if columns are added or moved.
    for (int c = 0; c < 5; ++c)
        wwDBGrid1->setItemDelegateForColumn(c, readOnly);
    layout->addWidget(wwDBGrid1, 1);
    auto *remove = new QAction(this);
    remove->setShortcut(QKeySequence("Ctrl+Del"));
    // The shortcut also works while a cell editor inside the grid has the focus.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    wwDBGrid1->addAction(remove);
    connect(remove, &QAction::triggered, this, [this] { DeleteCurrentLine(); });

    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOK->setDefault(true);
    btnCancel = ui::makeButton(this, "btnCancel", "Cancel");
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    layout->addLayout(ui::buttonRow({btnOK, btnCancel}));
    resize(std::max(ui::gridFullWidth(wwDBGrid1), 640) + 24, 420);
}

TdlgOtherCostUnit::~TdlgOtherCostUnit()
{
    wwDBGrid1->setModel(nullptr);
}

void TdlgOtherCostUnit::wireFields()
{
    db::Table &t = *m_table;
    const auto figures = [](db::Dataset &ds) {
        LineFigures f;
        f.qty = ds["S_QTY"].asFloat();
        f.cost = ds["S_COST"].asFloat();
        f.costDisc = ds["S_COSTDISC"].asFloat();
        f.otherUnit = ds["S_DUEQTY"].asFloat();
        f.otherCost = ds["S_SENTQTY"].asFloat();
        f.costTotal = ds["S_COSTTOTAL"].asFloat();
        return f;
    };
    // each writes the other's field with the other's handler quiet
    t.defineField("S_DUEQTY").onChange = [this, figures](db::Field &f) {
        if (m_writing)
            return;
        // Setting the other field below calls its onChange in turn; the flag makes that handler
        // return at once, or the typed figure would be recalculated from its own rounded result.
        m_writing = true;
        LineFigures l = figures(f.dataset());
        OtherCostFromUnit(l, m_dm.Settings().rounding);
        f.dataset()["S_SENTQTY"].setValue(l.otherCost);
        f.dataset()["S_COSTTOTAL"].setValue(l.costTotal);
        m_writing = false;
    };
    t.defineField("S_SENTQTY").onChange = [this, figures](db::Field &f) {
        if (m_writing)
            return;
        m_writing = true;
        LineFigures l = figures(f.dataset());
        // When no unit cost can be worked out, the unit cost and the line total stay as they were.
        if (OtherUnitFromCost(l, m_dm.Settings().rounding)) {
            f.dataset()["S_DUEQTY"].setValue(l.otherUnit);
            f.dataset()["S_COSTTOTAL"].setValue(l.costTotal);
        }
        m_writing = false;
    };
    t.afterPost = [this](db::Dataset &ds) { m_changed.insert(int(ds["S_SEQNO"].asInteger())); };
    // a line deleted here takes its serials with it, as in the line grid
    t.beforeDelete = [this](db::Dataset &ds) {
        // If the serials cannot be deleted, Abort stops the deletion and the line stays with them.
        if (!DeleteLineSerials(m_dm, m_id, int(ds["S_SEQNO"].asInteger())))
            throw db::Abort{};
    };
}

bool TdlgOtherCostUnit::ShowDocument(const QString &id)
{
    m_id = id;
    m_changed.clear();
    db::Transaction tx(m_dm.stk());
    // the note still held, tested and kept so until the dialog ends: its
    // lines change here only while nobody posts or erases it
    if (!m_dm.LinesMayChange(id, m_dm.ShownStatusOf(id)))
        return false;
    HoldNoteLines(m_dm.stk(), id);
    m_table->setFilter("S_ID=" + db::quoted(id));
    m_table->setFiltered(true);
    m_table->open();
    // the columns have taken the widths of the note's values
    resize(std::max(width(), ui::gridFullWidth(wwDBGrid1) + 24), height());
    const bool ok = exec() == QDialog::Accepted;
    // The table is closed before the rollback, so the grid is not left showing figures the
    // database no longer holds.
    if (!ok) {
        m_table->close();
        tx.rollback();
        return false;
    }
    // Runs inside the transaction, so its results are committed together with the lines, and an
    // exception here means the commit is not reached.
    FinishOtherCosts(m_dm, id, m_changed);
    m_table->close();
    tx.commit();
    return true;
}

void TdlgOtherCostUnit::btnOKClick()
{
    ClosedByButton = true;
    // A line still being edited must be posted first, or its figures and its entry in m_changed
    // would be missing at the commit; if the post fails, the dialog stays open.
    if (m_table->inEditMode() && !ui::RunGuarded([this] { m_table->post(); }))
        return;
    accept();
}

void TdlgOtherCostUnit::btnCancelClick()
{
    ClosedByButton = true;
    if (m_table->inEditMode())
        m_table->cancel();
    reject();
}

void TdlgOtherCostUnit::DeleteCurrentLine()
{
    if (!m_table->active() || m_table->isEmpty())
        return;
    if (!ui::confirm(ui::DeleteRecordQuestion))
        return;
    ui::RunGuarded([this] { m_table->remove(); });
}
