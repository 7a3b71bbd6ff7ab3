// The window's side of the receiving posting: the Update button and the
// posting command other callers (the batch) run on the window's note.
#include "ReceivingPosting.h"
#include "dlg_UpdDueQTY.h"
#include "frm_Receiving.h"

#include "documents/dm_StkMain.h"
#include "platform/ui/RunGuard.h"

namespace receiving {

namespace {

// The note after the current one in the folder's list (the one before it
// for the last), which becomes current when the posted note leaves the list.
QString neighbourInList(TdmReceiving &dm)
{
    db::Table &h = dm.tblMLedger();
    if (!h.active() || h.isEmpty())
        return QString();
    const int row = h.recNo() - 1;
    const int count = h.recordCount();
    const int field = int(h.fieldNames().indexOf("S_ID"));
    if (field < 0 || count < 2)
        return QString();
    const int other = row + 1 < count ? row + 1 : row - 1;
    return other >= 0 ? h.rowValue(other, field).toString() : QString();
}

} // namespace

bool PostFromWindow(TfrmReceiving &form, PostSender sender)
{
    TdmReceiving &dm = form.dmReceiving();
    if (dm.CurrentId.isEmpty())
        return false;
    const QString id = dm.CurrentId;
    const QString neighbour = neighbourInList(dm);
    const std::shared_ptr<ReceivingPostingHooks> hooks = RegisteredReceivingHooks();
    struct Restore {
        std::shared_ptr<ReceivingPostingHooks> hooks;
        PostingOptions saved;
        ~Restore()
        {
            if (hooks)
                hooks->options = saved;
        }
    } restore{hooks, hooks ? hooks->options : PostingOptions()};
    if (hooks)
        hooks->options.dueReleaseView = [&form] { return std::make_unique<TdlgUpdDueQTY>(&form); };

    documents::PostingSettings settings = documents::PostingSettings::FromProgram();
    settings.updateLedgerDesc = dm.Settings().is("UPDATE_LEDGER_DESC");
    const documents::EditState state{dm.tblMLedger().inEditMode(), dm.tblSLedger().inEditMode()};
    const documents::PostingResult result = [&] {
        // the release of due quantities shows each line for a second
        ui::RunGuard run(&form);
        if (hooks)
            hooks->options.pause = [&run](int milliseconds) { WaitShowingUnder(run, milliseconds); };
        return PostReceiving(dm, sender, settings, state);
    }();

    // the folder's list re-read: a posted or locked note leaves the Hold
    // folder and its neighbour becomes current; a failed one stays current
    dm.RefreshDatasets();
    db::Table &h = dm.tblMLedger();
    if (result == documents::PostingResult::Done && h.active() && !h.locate("S_ID", id) && !neighbour.isEmpty())
        h.locate("S_ID", neighbour);
    form.RefreshHeaderView();
    form.ApplyLineGridEditability();
    return result == documents::PostingResult::Done;
}

void RegisterReceivingPosting()
{
    RegisterWindowCommand("Update", [](TfrmReceiving &form) { PostFromWindow(form, PostSender::UpdateButton); });
    RegisterPostCommand(PostFromWindow);
}

} // namespace receiving
