/*
 * Builds the shared pieces of the retrieval dialogs: the selection grid, the reference boxes and
 * the button row. A dialog sets up the grid once, fills it row by row with SetSelectionRow and
 * hears of typed quantities through OnSelectionTyped. The flag passed as filling must be true
 * while rows are written, since filling a cell raises the same signal as typing. Widgets belong to
 * the dialog or grid they are given.
 */
#include "RetrievalDialogParts.h"

#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace documents {

int SetUpSelectionGrid(QTableWidget &grid, const QStringList &titles, const QList<int> &widths, int charWidth)
{
    grid.setColumnCount(int(titles.size()));
    grid.setHorizontalHeaderLabels(titles);
    int full = 0;
    for (int c = 0; c < widths.size(); ++c) {
        // The 14 pixels are room beside the text: a width of 10 characters at 7 pixels gives 84.
        // The sum lets the caller size its window.
        grid.setColumnWidth(c, widths[c] * charWidth + 14);
        full += widths[c] * charWidth + 14;
    }
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    grid.verticalHeader()->hide();
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::AllEditTriggers);
    return full;
}

// filling is held by reference and read at each change, so the flag must live as long as the
// connection. If typed itself changes the Sel cell while the flag is false, it is called again for
// that change.
void OnSelectionTyped(QTableWidget &grid, int selColumn, const bool &filling, std::function<void(int row)> typed)
{
    QObject::connect(&grid, &QTableWidget::itemChanged, &grid,
                     [selColumn, &filling, typed = std::move(typed)](QTableWidgetItem *item) {
                         if (!filling && item->column() == selColumn)
                             ui::RunGuarded([&typed, row = item->row()] { typed(row); });
                     });
}

void SetSelectionRow(QTableWidget &grid, int row, const QStringList &cells, int selColumn, bool red)
{
    for (int c = 0; c < cells.size(); ++c) {
        // The grid takes ownership of the item and deletes the one it replaces, so a row can be
        // set again without a leak.
        auto *item = new QTableWidgetItem(cells[c]);
        if (c == 4 || (c >= 6 && c <= 8))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The grid opens its editor on any trigger, so taking this flag away is what keeps the
        // other columns read-only.
        if (c != selColumn)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        else
            item->setBackground(QColor(255, 255, 225));
        if (red)
            item->setForeground(Qt::red);
        grid.setItem(row, c, item);
    }
}

std::pair<QLineEdit *, QLineEdit *> AddReferenceEdits(QDialog &dialog, QHBoxLayout &row, const QString &prefixName,
                                                      const QString &numberName)
{
    QLineEdit *prefix = ui::makeEdit(&dialog, prefixName);
    QLineEdit *number = ui::makeEdit(&dialog, numberName);
    const int ch = dialog.fontMetrics().averageCharWidth();
    prefix->setFixedWidth(5 * ch + 12);
    number->setFixedWidth(13 * ch + 12);
    for (QLineEdit *e : {prefix, number}) {
        e->setReadOnly(true);
        // Without focus the boxes are also skipped by the Tab key.
        e->setFocusPolicy(Qt::NoFocus);
        row.addWidget(e);
    }
    return {prefix, number};
}

std::function<void(int position, int maximum)> ProgressOn(QProgressBar &bar)
{
    return [&bar](int position, int maximum) {
        // The maximum goes first because QProgressBar ignores a value outside its range: after a
        // run to 10, a value of 20 would be dropped. The bar must outlive the returned function.
        bar.setMaximum(maximum);
        bar.setValue(position);
    };
}

RetrievalButtons AddRetrievalButtons(QDialog &dialog, QVBoxLayout &layout, const RetrievalHandlers &handlers)
{
    RetrievalButtons b;
    b.progress = new QProgressBar(&dialog);
    b.progress->setObjectName("ProgressBar1");
    b.progress->hide();
    b.dueAll = ui::makeButton(&dialog, "BitBtn3", "Due All");
    b.dueAll->setIcon(ui::themeIcon("edit-select-all", QStyle::SP_DialogApplyButton));
    b.ok = ui::makeButton(&dialog, "BitBtn1", "OK");
    b.ok->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    b.cancel = ui::makeButton(&dialog, "BitBtn2", "Cancel");
    b.cancel->setIcon(ui::themeIcon("dialog-cancel", QStyle::SP_DialogCancelButton));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(b.progress, 1);
    bottom->addStretch();
    bottom->addWidget(b.dueAll);
    bottom->addWidget(b.ok);
    bottom->addWidget(b.cancel);
    layout.addLayout(bottom);
    // The handlers are copied here and again into the connections, so the caller's
    // RetrievalHandlers may be a temporary. What they refer to must still live as long as the
    // dialog.
    const std::pair<QPushButton *, std::function<void()>> runs[] = {
        {b.dueAll, handlers.dueAll}, {b.ok, handlers.ok}, {b.cancel, handlers.cancel}};
    for (const auto &[button, run] : runs)
        QObject::connect(button, &QPushButton::clicked, &dialog, [run] { ui::RunGuarded(run); });
    return b;
}

} // namespace documents
