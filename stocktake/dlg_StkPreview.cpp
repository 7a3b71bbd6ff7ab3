/*
 * Shows the module's items in one of two read-only grids: the current selection, or the items
 * whose empty codes block a run. The constructor builds both grids empty, and Prepare() fills one,
 * hides the other and sets the title. The title also names the window in the activity log, so
 * Prepare() must come before the window is shown or destroyed. The window works on the caller's
 * module by reference, which must outlive it.
 */
#include "stocktake/dlg_StkPreview.h"

#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Width is counted in average characters, so the columns follow the font.
struct Column {
    const char *caption;
    int chars;
};

// The column count is set first, because widths and captions apply only to columns that exist.
// With an average character of 7 pixels, a 16-character column becomes 7 * 16 + 12 = 124 pixels
// wide.
QTableWidget *grid(QWidget *parent, const QString &name, std::initializer_list<Column> columns)
{
    auto *table = ui::make<QTableWidget>(parent, name);
    table->setColumnCount(int(columns.size()));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->setStyleSheet("QHeaderView::section { background-color: blue; color: white; }"
                         " QTableWidget { alternate-background-color: white; background-color: #f4f4ff; }");
    int i = 0;
    const int w = table->fontMetrics().averageCharWidth();
    QStringList captions;
    for (const Column &c : columns) {
        captions << c.caption;
        table->setColumnWidth(i++, w * c.chars + 12);
    }
    table->setHorizontalHeaderLabels(captions);
    return table;
}

// The row must already exist, so callers set the row count first. The table takes ownership of the
// new items. Values go in by position, and their order has to match the captions given to grid().
void fillRow(QTableWidget *table, int row, const QStringList &values)
{
    for (int c = 0; c < values.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(values[c]));
}

} // namespace

TdlgStkPreview::TdlgStkPreview(TdmPreparation &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName("dlgStkPreview");
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Label1 = ui::makeLabel(this, "Label1", "Total Stocks :");
    Label2 = ui::makeLabel(this, "Label2", "0");
    Label3 = ui::makeLabel(this, "Label3", "Error Status :");
    Label3->setVisible(false);
    top->addWidget(Label1);
    top->addWidget(Label2);
    top->addSpacing(24);
    top->addWidget(Label3);
    top->addStretch(1);
    layout->addLayout(top);
    wwDBGrid1 = grid(this, "wwDBGrid1",
                     {{"Plu Code", 16}, {"Description", 32}, {"Attribute", 10}, {"Size", 10}, {"Brand", 8},
                      {"Category", 8}, {"Group", 8}, {"Dept.", 8}, {"Shelf", 10}});
    wwDBGrid2 = grid(this, "wwDBGrid2",
                     {{"Sku Code", 15}, {"Description", 40}, {"Attribute", 10}, {"Size", 10}, {"Barcode", 40},
                      {"Alu", 40}, {"Link Code", 40}});
    layout->addWidget(wwDBGrid1, 1);
    layout->addWidget(wwDBGrid2, 1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Cancel");
    layout->addLayout(ui::buttonRow({BitBtn1}));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 560);
}

// Logged here rather than on closing, so a window that was filled but never shown modally gets its
// entry too. The base dialog still exists at this point, so the title can be read.
TdlgStkPreview::~TdlgStkPreview()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}

// Any mode other than "V" shows the selection. That branch only reads what the module last
// selected, so the caller has to build the selection beforehand; the "V" branch runs the
// verification itself.
void TdlgStkPreview::Prepare(const QString &mode)
{
    PreviewMode = mode;
    if (mode == "V") {
        setWindowTitle("Stock Error Listing");
        const auto rows = m_dm.Verify();
        Label2->setText(QString::number(rows.size()));
        Label3->setText("Error Status : Barcode / Alu / Link Code Empty");
        Label3->setVisible(true);
        wwDBGrid2->setRowCount(int(rows.size()));
        int r = 0;
        for (const auto &v : rows)
            fillRow(wwDBGrid2, r++, {v.plucode, v.desc, v.color, v.size, v.barcode, v.alu, v.linkcode});
        wwDBGrid1->setVisible(false);
        wwDBGrid2->setVisible(true);
    } else {
        setWindowTitle("Stock Preparation List");
        const auto &items = m_dm.StockToPrepare();
        Label2->setText(QString::number(items.size()));
        wwDBGrid1->setRowCount(int(items.size()));
        int r = 0;
        for (const auto &i : items)
            fillRow(wwDBGrid1, r++, {i.plucode, i.desc, i.color, i.size, i.brand, i.category, i.group, i.department,
                                     i.shelf});
        wwDBGrid1->setVisible(true);
        wwDBGrid2->setVisible(false);
    }
    // Comes last because the log entry uses the title set above.
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgStkPreview::StartShow(const QString &mode)
{
    Prepare(mode);
    exec();
}
