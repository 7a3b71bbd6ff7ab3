#include "items/Register.h"

#include "items/frm_Stock.h"
#include "shell/GuardedFactory.h"

void RegisterItemWindows()
{
    RegisterFeature("TfrmStock", GuardedFactory<TfrmStock>());
}
