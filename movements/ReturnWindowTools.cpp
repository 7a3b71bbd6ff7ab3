#include "ReturnWindowTools.h"

#include "ReturnPosting.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_ExcelDoc.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"

namespace movements {

namespace {

TdmMovement &movementOf(TfrmStkMain &form)
{
    return dynamic_cast<TdmMovement &>(form.dm());
}

bool editing(db::Table &table)
{
    return table.state() == db::Dataset::State::Edit || table.state() == db::Dataset::State::Insert;
}

// The window holds nothing unsaved (its own boxes when it does).
bool documentSaved(TdmMovement &dm)
{
    if (editing(dm.tblMLedger())) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (editing(dm.tblSLedger())) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    return true;
}

int currentSeqNo(TdmMovement &dm)
{
    db::Table &lines = dm.tblSLedger();
    return lines.isEmpty() ? 0 : int(lines["S_SEQNO"].asInteger());
}

} // namespace

void ReturnAutoCnNo(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    CreditNoteCall call;
    call.batchRun = settings.batchRun;
    call.replaceDocDate = settings.replaceDocDate;
    call.format = settings.autoCnFormat;
    AssignCreditNote(dm, dm.CurrentId, call);
    dm.RefreshDatasets();
}

void ReturnIssueTax(TfrmStkMain &form, const QString &symbol, const QString &percentage)
{
    TdmMovement &dm = movementOf(form);
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().post();
    ApplyIssueTax(dm, dm.CurrentId, symbol, percentage);
    dm.RefreshDatasets();
}

void ReturnGstTotal(TfrmStkMain &form)
{
    TdmMovement &dm = movementOf(form);
    const EditStateOfWindow state{editing(dm.tblMLedger()), editing(dm.tblSLedger())};
    const int seqNo = currentSeqNo(dm);
    const bool inHold = dm.CurrentFolder() == documents::Folder::Hold;
    // the checks come first; the question only in the Hold folder
    if (!GstTotalAllowed(dm, dm.CurrentId, seqNo, state) || !inHold)
        return;
    QString answer;
    if (TdlgChangeDetails::Execute("GST Total", GstTotalDetails(dm, dm.CurrentId, seqNo), answer))
        ApplyGstTotal(dm, dm.CurrentId, seqNo, answer, state, inHold);
    dm.RefreshDatasets();
    if (seqNo != 0)
        dm.tblSLedger().locate("S_SEQNO", seqNo);
}

void ReturnReadCard(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    if (editing(dm.tblSLedger()))
        dm.tblSLedger().cancel();
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().cancel();
    ReadReturnCard(dm, dm.CurrentId, settings);
    dm.RefreshDatasets();
}

void ReturnClearAll(TfrmStkMain &form)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    ClearAllLines(dm, dm.CurrentId);
    dm.RefreshDatasets();
}

void ReturnExcelIn(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    const documents::LedgerHeader header = dm.Header(dm.CurrentId);
    if (header.status != "H")
        return;
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.supplier.trimmed().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return;
    }
    documents::ImportRows().clear();
    TdlgExcelDoc dialog(dm.app(), &form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ExcelIn(dm, dm.CurrentId, documents::ImportRows(), settings);
    dm.RefreshDatasets();
}

void ReturnCurrencyRecompute(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().post();
    if (!documentSaved(dm))
        return;
    RecomputeCurrency(dm, dm.CurrentId, settings.showCurrency);
    dm.RefreshDatasets();
}

} // namespace movements
