/*
 * Shows how far a batch has got while the batch itself keeps running. ShowDocument and ShowItem
 * fill the labels and both end in repaintNow, which shows the window if needed and redraws it
 * before the caller goes on. For each document ShowDocument comes first, since it blanks the item
 * fields that ShowItem then fills.
 */
#include "dlg_BatchProgress.h"

#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The width is only a minimum, taken from the font's average character width: 40 characters at 7
// pixels each give 280 pixels. The text can be selected with the mouse, so a reference number can
// be copied out.
QLabel *valueLabel(QWidget *parent, const QString &name, int chars)
{
    QLabel *label = ui::makeLabel(parent, name, QString());
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * chars);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

TdlgBatchProgress::TdlgBatchProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName("dlgBatchProgress");
    setWindowTitle("Batch Progress");
    // Closing only hides the window, so the batch's pointer to it stays valid and the next update
    // can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);

    // the heading with the count text at its right
    auto *heading = new QHBoxLayout;
    lblHeading = ui::makeLabel(this, "lblHeading", "Batch Running Progress");
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblCount = ui::makeLabel(this, "LabelCOUNT", QString());
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heading->addWidget(lblHeading);
    heading->addStretch();
    heading->addWidget(lblCount);
    layout->addLayout(heading);

    auto *document = new QGroupBox(this);
    document->setObjectName("GroupBoxDocument");
    auto *grid = new QGridLayout(document);
    lblStore = valueLabel(document, "lblStore", 10);
    lblRefNo = valueLabel(document, "lblRefNo", 14);
    lblRemark = valueLabel(document, "lblRemark", 40);
    ui::addFieldRow(grid, {"Store", lblStore});
    ui::addFieldRow(grid, {"Ref. No.", lblRefNo});
    ui::addFieldRow(grid, {"Remark", lblRemark});
    layout->addWidget(document);

    auto *item = new QGroupBox(this);
    item->setObjectName("GroupBoxItem");
    auto *itemGrid = new QGridLayout(item);
    lblSkuCode = valueLabel(item, "lblSkuCode", 16);
    lblDescription = valueLabel(item, "lblDescription", 40);
    ui::addFieldRow(itemGrid, {"Sku Code", lblSkuCode});
    ui::addFieldRow(itemGrid, {"Description", lblDescription});
    layout->addWidget(item);

    btnClose = ui::makeButton(this, "btnClose", "Close");
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    layout->addLayout(ui::buttonRow({btnClose}));
}

void TdlgBatchProgress::ShowDocument(const QString &store, const QString &refNo, const QString &count,
                                     const QString &remark)
{
    lblStore->setText(store);
    lblRefNo->setText(refNo);
    lblCount->setText(count);
    lblRemark->setText(remark);
    // The old item belongs to the previous document; a posting that does not call ShowItem leaves
    // these fields blank.
    lblSkuCode->clear();
    lblDescription->clear();
    repaintNow();
}

void TdlgBatchProgress::ShowItem(const QString &skuCode, const QString &description)
{
    lblSkuCode->setText(skuCode);
    lblDescription->setText(description);
    repaintNow();
}

void TdlgBatchProgress::repaintNow()
{
    // This also brings the window back when the user closed it in the middle of a batch.
    if (!isVisible())
        show();
    // repaint draws at once, whereas update would wait for an event loop that the running batch is
    // holding up.
    repaint();
    ui::pumpUnderRun(this);
}
