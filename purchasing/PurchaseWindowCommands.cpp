/*
 * Ties the purchase order window to its tools and file commands. One part registers small openers
 * under tool names, and an opener builds its window from the order, id and parent in the request.
 * The other part adds buttons to the line bar; their clicks save a header being edited, run an
 * import or the outgoing upload, and reload the datasets when that reports success.
 */
#include "PurchaseWindowCommands.h"

#include "PurchaseImports.h"
#include "PurchaseLineTools.h"
#include "dlg_AutoGPO.h"
#include "dlg_ChangeETD.h"
#include "dlg_FTPExec.h"
#include "dlg_PurchaseADjust.h"
#include "dlg_PurchaseInfo.h"
#include "dm_Purchase.h"
#include "frm_Purchase.h"

#include "platform/ui/Guard.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QStackedLayout>

namespace purchasing {

// The openers capture nothing, so one registration serves whichever order is open later. A request
// must carry an order, as r.order is dereferenced.
void RegisterPurchaseToolDialogs()
{
    RegisterPurchaseTool(GeneratePoTool, [](const PurchaseToolRequest &r) {
        TdlgAutoGPO dlg(*r.order, r.id, r.parent);
        dlg.exec();
    });
    RegisterPurchaseTool(AdjustmentTool, [](const PurchaseToolRequest &r) {
        TdlgPurchaseADjust dlg(*r.order, r.parent);
        dlg.ShowOrder(r.id);
    });
    RegisterPurchaseTool(ChangeEtdTool, [](const PurchaseToolRequest &r) {
        db::Table &lines = r.order->tblSLedger();
        // The line number is read from the table's current row, and a closed or empty table has
        // none.
        if (!lines.active() || lines.isEmpty())
            return;
        TdlgChangeETD dlg(*r.order, r.id, int(lines["S_SEQNO"].asInteger()), r.parent);
        dlg.exec();
    });
    RegisterPurchaseTool(StockHistoryTool, [](const PurchaseToolRequest &r) {
        db::Table &lines = r.order->tblSLedger();
        if (lines.active() && !lines.isEmpty())
            ShowPurchaseHistory(r.parent, *r.order, lines["S_PLULINKID"].asTrimmed());
    });
}

namespace {

// A header being edited is saved first, as every import needs the order on file.
bool saveHeader(TdmPurchase &dm)
{
    db::Table &header = dm.tblMLedger();
    if (header.inEditMode())
        header.post();
    // Read after the post, so the id of the header as saved decides.
    return !dm.CurrentId.isEmpty();
}

// The two workbook commands share this path because their functions have the same signature.
// Saving happens inside the guarded block, so a post that throws ends the command before the
// import starts.
void runImport(TfrmPurchase &form, ImportResult (*import)(TdmPurchase &, const QString &, QWidget *))
{
    TdmPurchase &dm = form.dmPurchase();
    ui::RunGuarded([&] {
        if (!saveHeader(dm))
            return;
        if (import(dm, dm.CurrentId, &form) == ImportResult::Done)
            dm.RefreshDatasets();
    });
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

void InstallPurchaseFileCommands(TfrmPurchase &form)
{
    QWidget *bar = form.GroupBox4;
    // both "Excel In" buttons share one place; the mouse reaches the upper one
    auto *excel = new QWidget(bar);
    excel->setObjectName("ExcelInButtons");
    auto *stack = new QStackedLayout(excel);
    // StackAll keeps both buttons visible; the default mode would hide the lower one and take it
    // out of the keyboard's reach.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    QPushButton *fourColumns = button(excel, "BitBtn1", "Excel In");
    QPushButton *excelIn = button(excel, "BtnExcel_In", "Excel In");
    stack->addWidget(fourColumns);
    stack->addWidget(excelIn);
    stack->setCurrentWidget(excelIn);
    excelIn->raise();
    QWidget::setTabOrder(fourColumns, excelIn);
    QPushButton *info = button(bar, "cxButton1", "PURCHASE.INFO");
    info->hide();
    QPushButton *outgoing = button(bar, "btnOutgoingPO", "Out-going PO");
    outgoing->hide();
    if (QLayout *layout = bar->layout()) {
        layout->addWidget(excel);
        layout->addWidget(info);
        layout->addWidget(outgoing);
    }

    // With the form as context object the connection ends when the form is destroyed, so the
    // captured reference can't outlive it.
    QObject::connect(excelIn, &QPushButton::clicked, &form, [&form] { runImport(form, BtnExcel_InClick); });
    QObject::connect(fourColumns, &QPushButton::clicked, &form, [&form] { runImport(form, BitBtn1Click); });
    QObject::connect(info, &QPushButton::clicked, &form, [&form] {
        TdmPurchase &dm = form.dmPurchase();
        ui::RunGuarded([&] {
            if (!saveHeader(dm))
                return;
            // The extra currency argument keeps this import out of runImport; it is read at the
            // click, so a later change of the setting counts.
            if (cxButton1Click(dm, dm.CurrentId, &form, form.windowSettings().currency) == ImportResult::Done)
                dm.RefreshDatasets();
        });
    });
    QObject::connect(outgoing, &QPushButton::clicked, &form, [&form] {
        TdmPurchase &dm = form.dmPurchase();
        ui::RunGuarded([&] {
            // The result is not needed here: the upload works from the user's folder, not from the
            // current order.
            saveHeader(dm);
            if (btnOutgoingPOClick(dm.stk(), AppPath, CurrentSession().UserCode(), SetupIni(), &form))
                dm.RefreshDatasets();
        });
    });
}

} // namespace purchasing
