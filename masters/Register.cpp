#include "masters/Register.h"

#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"

#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "shell/FeatureRegistry.h"

namespace {
// A window whose database cannot be opened says why and is not shown.
template <class Window>
WindowFactory factory()
{
    return []() -> QWidget * {
        try {
            return new Window;
        } catch (const db::DbError &e) {
            ui::showError(e.text());
            return nullptr;
        }
    };
}
} // namespace

void RegisterMasterWindows()
{
    RegisterFeature("TfrmStoreGroup", factory<TfrmStoreGroup>());
    RegisterFeature("TfrmStoreRegion", factory<TfrmStoreRegion>());
    RegisterFeature("TfrmTerminalClass", factory<TfrmTerminalClass>());
}
