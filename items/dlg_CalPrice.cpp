/*
 * Shows what the current package costs at a chosen price level, as a read-only table of components
 * and a total. The constructor lists the levels but selects none, so the table stays empty until
 * the user picks one; that runs wwDBLookupCombo1CloseUp, which gets rows and total from the
 * package rules and fills the widgets. The show and close events share m_logged to write paired
 * activity entries, and closing also releases m_others.
 */
#include "items/dlg_CalPrice.h"

#include "items/PackageRules.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock_Pkg.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QComboBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// The order is shared by the header labels, the width list and the texts of each row; a new column
// must be added at the same place in all of them. Columns from Qty on are right-aligned.
enum Column { Code, Desc, Attribute, Size, Qty, UnitPrice, TotalPrice, ColumnCount };
}

TdlgCalPrice::TdlgCalPrice(TdmStock &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName("dlgCalPrice");
    setWindowTitle("Stock | Calculate The Package Price");
    m_others = std::make_unique<OtherWindowsDisabled>(this);

    auto *v = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(ui::makeLabel(this, "Label1", "Sku Code :"));
    auto *code = ui::makeLabel(this, "lblCode", m_dm.tblStock->fieldByName("M_PLUCODE").asTrimmed() + "  " +
                                                   m_dm.tblStock->fieldByName("M_DESC").asTrimmed());
    head->addWidget(code, 1);
    head->addWidget(ui::makeLabel(this, "Label2", "Price Level :"));
    wwDBLookupCombo1 = ui::make<QComboBox>(this, "wwDBLookupCombo1");
    // The query belongs to the data module: it is opened only if needed, stays open, and the loop
    // leaves its cursor at the end.
    db::Query &levels = *m_dm.tblPriceLevel2;
    if (!levels.active())
        levels.open();
    int widest = 0;
    for (levels.first(); !levels.eof(); levels.next()) {
        const QString levelCode = levels.fieldByName("M_CODE").asTrimmed();
        const QString desc = levels.fieldByName("M_DESC").asTrimmed();
        wwDBLookupCombo1->addItem(desc, levelCode);
        const int last = wwDBLookupCombo1->count() - 1;
        wwDBLookupCombo1->setItemData(last, levelCode + "  " + desc + "  " + levels.fieldByName("M_ODESC").asTrimmed(),
                                      Qt::ToolTipRole);
        widest = qMax(widest, int(desc.size()));
    }
    // Qt selects the first entry added to an empty combo box; clearing that avoids showing a level
    // whose prices have not been calculated.
    wwDBLookupCombo1->setCurrentIndex(-1);
    wwDBLookupCombo1->setMinimumContentsLength(qMax(widest, 16));
    // `activated` is also sent when the same entry is picked again, so that recalculates the
    // price.
    connect(wwDBLookupCombo1, &QComboBox::activated, this, [this] { wwDBLookupCombo1CloseUp(); });
    head->addWidget(wwDBLookupCombo1);
    v->addLayout(head);

    wwDBGrid1 = ui::make<QTableWidget>(this, "wwDBGrid1");
    wwDBGrid1->setColumnCount(ColumnCount);
    wwDBGrid1->setHorizontalHeaderLabels(
        {"Sku Code", "Description", "Attribute", "Size", "Qty", "Unit Price", "Total Price"});
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setAlternatingRowColors(true);
    QPalette info = wwDBGrid1->palette();
    info.setColor(QPalette::AlternateBase, info.color(QPalette::ToolTipBase));
    wwDBGrid1->setPalette(info);
    const int chars[] = {15, 30, 9, 9, 10, 12, 12};
    // Widths are given in characters and scaled by the width of "0" plus 8 pixels: at 7 pixels per
    // digit, the first column gets 15 * 7 + 8 = 113.
    const int charWidth = fontMetrics().horizontalAdvance('0');
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnWidth(c, chars[c] * charWidth + 8);
    // The columns are hidden, not left out, so the Column values stay valid as indexes.
    if (ATTRIBUTE_SIZE != "T") {
        wwDBGrid1->setColumnHidden(Attribute, true);
        wwDBGrid1->setColumnHidden(Size, true);
    }
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(wwDBGrid1, 1);

    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->hide();
    v->addWidget(ProgressBar1);

    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(ui::makeLabel(this, "Label3", "Package Price :"));
    edPackagePrice = ui::makeEdit(this, "edPackagePrice");
    edPackagePrice->setReadOnly(true);
    edPackagePrice->setAlignment(Qt::AlignRight);
    edPackagePrice->setFixedWidth(charWidth * 16);
    foot->addWidget(edPackagePrice);
    auto *close = ui::makeButton(this, "btnClose", "&Close");
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    foot->addWidget(close);
    v->addLayout(foot);

    int width = 40;
    // Hidden columns do not count towards the width. The dialog is never narrower than 640: a sum
    // of 600 becomes 640, while 775 stays.
    for (int c = 0; c < ColumnCount; ++c)
        if (!wwDBGrid1->isColumnHidden(c))
            width += wwDBGrid1->columnWidth(c);
    resize(qMax(width, 640), fontMetrics().height() * 22);
}

// Defined here, where OtherWindowsDisabled is a complete type, as m_others needs that to destroy
// it.
TdlgCalPrice::~TdlgCalPrice() = default;

void TdlgCalPrice::log(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath, QString());
}

void TdlgCalPrice::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt can send a show event again, for example when a minimised window is restored; the flag
    // keeps "Activate" to one entry until the dialog closes.
    if (!m_logged) {
        m_logged = true;
        log("Activate");
    }
}

void TdlgCalPrice::closeEvent(QCloseEvent *event)
{
    if (m_logged) {
        log("Close");
        m_logged = false;
    }
    // Released before the base class handles the close, not only when the dialog is destroyed.
    m_others.reset();
    QDialog::closeEvent(event);
}

void TdlgCalPrice::wwDBLookupCombo1CloseUp()
{
    const QString level = wwDBLookupCombo1->currentData().toString();
    if (level.isEmpty())
        return;
    std::vector<ComponentPrice> rows;
    double price = 0;
    // The widgets are touched only after this succeeds, so a failed calculation leaves the
    // previous level's rows and price on display.
    if (!ui::RunGuarded([&] { price = m_dm.packageRules().PriceAtLevel(level, &rows); }))
        return;
    ProgressBar1->setMaximum(int(rows.size()));
    ProgressBar1->setValue(0);
    // The bar appears only for longer lists: 50 components show none, 51 do.
    ProgressBar1->setVisible(rows.size() > 50);
    // An empty total format leaves the Total Price column blank, while the package price below is
    // still shown.
    const QString totalFormat = TotalDisplayFormat(AMT_PICTURE);
    wwDBGrid1->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ComponentPrice &c = rows[size_t(r)];
        const QString texts[ColumnCount] = {c.code,
                                            c.desc,
                                            c.attribute,
                                            c.size,
                                            db::formatFloat(QTY_PICTURE, c.qty),
                                            db::formatFloat(AMT_PICTURE, c.unitPrice),
                                            totalFormat.isEmpty() ? QString()
                                                                  : db::formatFloat(totalFormat, c.totalPrice)};
        for (int col = 0; col < ColumnCount; ++col) {
            auto *cell = new QTableWidgetItem(texts[col]);
            if (col >= Qty)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces, so picking levels
            // repeatedly does not pile up items.
            wwDBGrid1->setItem(r, col, cell);
        }
        ProgressBar1->setValue(r + 1);
    }
    ProgressBar1->hide();
    // This is the price returned by PriceAtLevel, not a sum of the rows displayed above.
    edPackagePrice->setText(db::formatFloat(AMT_PICTURE, price));
}
