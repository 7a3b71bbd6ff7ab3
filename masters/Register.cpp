#include "masters/Register.h"

#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"

#include "shell/GuardedFactory.h"

void RegisterMasterWindows()
{
    RegisterFeature("TfrmStoreGroup", GuardedFactory<TfrmStoreGroup>());
    RegisterFeature("TfrmStoreRegion", GuardedFactory<TfrmStoreRegion>());
    RegisterFeature("TfrmTerminalClass", GuardedFactory<TfrmTerminalClass>());
}
