#include "RetrievalDialogParts.h"

#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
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

RetrievalButtons AddRetrievalButtons(QDialog &dialog, QVBoxLayout &layout)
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
    return b;
}

} // namespace documents
