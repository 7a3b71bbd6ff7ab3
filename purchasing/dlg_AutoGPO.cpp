/*
 * Lets the user choose between the reorder and the alert level and then generates order lines from
 * that choice. OK reads the radio buttons through Mode, runs the generation for the order id given
 * at creation, reloads the datasets if lines were written, and closes. The data module is held by
 * reference and must outlive the dialog.
 */
#include "dlg_AutoGPO.h"

#include "dm_Purchase.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace purchasing;

TdlgAutoGPO::TdlgAutoGPO(TdmPurchase &dm, const QString &id, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_id(id)
{
    setObjectName("dlgAutoGPO");
    setWindowTitle("Auto Generate P.O.");
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox("Generate By", this);
    group->setObjectName("RadioGroup1");
    auto *radios = new QVBoxLayout(group);
    rbReorder = new QRadioButton(ReorderModeText(ReorderMode::Reorder), group);
    rbReorder->setObjectName("RadioGroup1Item0");
    rbAlert = new QRadioButton(ReorderModeText(ReorderMode::Alert), group);
    rbAlert->setObjectName("RadioGroup1Item1");
    // One button is checked from the start, and buttons under one parent exclude each other, so
    // Mode has a definite answer.
    rbReorder->setChecked(true);
    radios->addWidget(rbReorder);
    radios->addWidget(rbAlert);
    layout->addWidget(group);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = makeCancelButton("BitBtn2", "Cancel");
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    setMinimumWidth(320);
}

ReorderMode TdlgAutoGPO::Mode() const
{
    return rbAlert->isChecked() ? ReorderMode::Alert : ReorderMode::Reorder;
}

int TdlgAutoGPO::BitBtn1Click()
{
    // Stays 0 when the generation throws, as the assignment is then never reached; the reload
    // below is skipped in that case.
    int written = 0;
    // the window's line grid waits until the run is over, whatever happens
    std::unique_ptr<db::DisableControls> quiet;
    // A closed table is left alone, so the pointer may stay null, and the reset below then does
    // nothing.
    if (m_dm.tblSLedger().active())
        quiet = std::make_unique<db::DisableControls>(m_dm.tblSLedger());
    ui::RunGuarded([&] { written = GeneratePurchaseOrder(m_dm, m_id, Mode()); });
    // The grid is released before the reload, so that it can follow the refreshed rows. The
    // pointer's destructor does the same if an exception leaves the method earlier.
    quiet.reset();
    if (written > 0 && m_dm.tblSLedger().active())
        m_dm.RefreshDatasets();
    return written;
}

void TdlgAutoGPO::FormShow()
{
    TryWriteStockLog("#2  ", m_dm.UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgAutoGPO::FormClose(bool &)
{
    TryWriteStockLog("#2  ", m_dm.UserCode(), windowTitle(), "Close", AppPath, QString());
}
