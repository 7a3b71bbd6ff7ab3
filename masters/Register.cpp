#include "masters/Register.h"

#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"
#include "masters/frm_Taxable.h"
#include "masters/frm_SupplierN.h"
#include "masters/frm_Linkage.h"
#include "masters/frm_Measurement.h"
#include "masters/frm_Customer.h"

#include "shell/GuardedFactory.h"

void RegisterMasterWindows()
{
    RegisterFeature("TfrmStoreGroup", GuardedFactory<TfrmStoreGroup>());
    RegisterFeature("TfrmStoreRegion", GuardedFactory<TfrmStoreRegion>());
    RegisterFeature("TfrmTerminalClass", GuardedFactory<TfrmTerminalClass>());
    RegisterFeature("TfrmTaxable", GuardedFactory<TfrmTaxable>());
    RegisterFeature("TfrmSupplierN", GuardedFactory<TfrmSupplierN>());
    RegisterFeature("TfrmBrand", GuardedFactory<TfrmBrand>());
    RegisterFeature("TfrmCategory", GuardedFactory<TfrmCategory>());
    RegisterFeature("TfrmGroup", GuardedFactory<TfrmGroup>());
    RegisterFeature("TfrmDepartment", GuardedFactory<TfrmDepartment>());
    RegisterFeature("TfrmColorSize", GuardedFactory<TfrmColorSize>());
    RegisterFeature("TfrmMeasurement", GuardedFactory<TfrmMeasurement>());
    RegisterFeature("TfrmCustomer", GuardedFactory<TfrmCustomer>());
    RegisterFeature("TfrmCustomerClass", GuardedFactory<TfrmCustomerClass>());
    RegisterFeature("TfrmCustomerGroup", GuardedFactory<TfrmCustomerGroup>());
}
