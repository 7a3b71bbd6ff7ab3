/*
 * Fills a read-only table from the list it is given, all in the constructor. The texts are copied
 * into the table's items, so the caller's list is not needed afterwards.
 */
#include "pricetools/dlg_PreviewPrice.h"

#include "platform/ui/Layout.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TdlgPreviewPrice::TdlgPreviewPrice(const std::vector<pricepreset::PreviewItem> &items, QWidget *parent)
    : ui::ModalDialog(parent)
{
    setObjectName("dlgPreviewPrice");
    setWindowTitle("Price Preset Stock Preview");
    auto *layout = new QVBoxLayout(this);
    lblTotal = ui::makeLabel(this, "lblTotal", "Total Records : " + QString::number(items.size()));
    layout->addWidget(lblTotal);
    wwDBGrid1 = new QTableWidget(int(items.size()), 5, this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setHorizontalHeaderLabels({"Plu Code", "Description", "Other Description", "Attribute", "Size"});
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setAlternatingRowColors(true);   // every other row on the info-tip colour
    QPalette shades = wwDBGrid1->palette();
    // Alternate rows are painted with AlternateBase, so changing it in the table's own palette
    // tints them and leaves other widgets alone.
    shades.setColor(QPalette::AlternateBase, shades.color(QPalette::ToolTipBase));
    wwDBGrid1->setPalette(shades);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {15, 40, 40, 10, 10};
    const int charWidth = fontMetrics().averageCharWidth();
    // Widths are given in characters and turned into pixels: at an average of 7 pixels per
    // character, 15 becomes 15 * 7 + 8 = 113.
    for (int c = 0; c < 5; ++c)
        wwDBGrid1->setColumnWidth(c, widths[c] * charWidth + 8);
    for (int r = 0; r < int(items.size()); ++r) {
        const auto &it = items[size_t(r)];
        // The order here must match the header labels and widths above, since columns are tied
        // together by index alone.
        const QString values[] = {it.plucode, it.desc, it.odesc, it.color, it.size};
        for (int c = 0; c < 5; ++c)
            wwDBGrid1->setItem(r, c, new QTableWidgetItem(values[c]));
    }
    layout->addWidget(wwDBGrid1, 1);
    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(ui::buttonRow({btnClose}));
    resize(900, 520);
}
