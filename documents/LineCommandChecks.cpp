#include "LineCommandChecks.h"

#include "DocumentPosting.h"
#include "frm_StkMain.h"

#include "platform/ui/Dialogs.h"

#include <QListWidget>

namespace documents {

const QString LedgerNotSavedText = QStringLiteral("Ledger Not Save Yet !");
const QString LineNotSavedText = QStringLiteral("Access Denied !\n\rStock record not save yet.");
const QString ClearAllQuestionText = QStringLiteral("Are you sure want to Clear All ?");

QString InvalidHoldStatusText(const QString &caption)
{
    return "Invalid Hold Status !(" + caption + ")";
}

QString SelectedFolderCaption(const TfrmStkMain &form)
{
    const QListWidgetItem *item = form.lvStockMainOL->currentItem();
    return form.lvStockMainOL->currentRow() < 0 || !item ? QString() : item->text();
}

bool LineMemoMayOpen(TfrmStkMain &form)
{
    TdmStkMain &dm = form.dm();
    db::Table &header = dm.tblMLedger();
    if (!header.active() || header.isEmpty() || header["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(NoReferenceText);
        return false;
    }
    db::Table &lines = dm.tblSLedger();
    if (!lines.active() || lines.isEmpty() || lines["S_PLUCODE"].asTrimmed().isEmpty()) {
        ui::showError(NoItemText);
        return false;
    }
    if (header.inEditMode()) {
        ui::showError(LedgerNotSavedText);
        return false;
    }
    if (lines.inEditMode()) {
        ui::showError(LineNotSavedText);
        return false;
    }
    const QString caption = SelectedFolderCaption(form);
    if (caption.isEmpty())
        return false;
    if (caption != "Hold") {
        ui::showError(InvalidHoldStatusText(caption));
        return false;
    }
    return true;
}

} // namespace documents
