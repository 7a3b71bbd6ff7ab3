/*
 * Registers a factory for each master window and dialog under the name of its class, and hands the
 * store details their code-table dialog. Nothing is opened here: a window is made when its factory
 * is called. RegisterMasterWindows has to run before EditCodeTable is used, because until then
 * that function finds no dialog and just shows a message.
 */
#include "masters/Register.h"

#include "masters/StoreDetailSet.h"
#include "masters/dlg_ProductStoreReOrder.h"
#include "masters/dlg_StoreDetailSet.h"
#include "masters/frm_Employee.h"
#include "masters/frm_EmployeeFamily.h"
#include "masters/frm_EmployeeReport.h"
#include "masters/frm_StoreDetail.h"
#include "masters/frm_StoreExpenses.h"
#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"
#include "masters/frm_Discount.h"
#include "masters/frm_Payment.h"
#include "masters/frm_TillMasters.h"
#include "masters/frm_PaymentVoucher.h"
#include "masters/dlg_AcctCode.h"
#include "masters/frm_Store.h"
#include "masters/frm_Taxable.h"
#include "masters/frm_SupplierN.h"
#include "masters/frm_Linkage.h"
#include "masters/frm_Measurement.h"
#include "masters/frm_Customer.h"

#include "shell/GuardedFactory.h"

void RegisterMasterWindows()
{
    // The name is a plain string that the compiler does not compare with the template argument, so
    // renaming a class means changing both, here and in each line below.
    RegisterFeature("TfrmStoreGroup", GuardedFactory<TfrmStoreGroup>());
    RegisterFeature("TfrmStoreRegion", GuardedFactory<TfrmStoreRegion>());
    RegisterFeature("TfrmTerminalClass", GuardedFactory<TfrmTerminalClass>());
    // TfrmShift and several others have no header named after them in the list above; their
    // declarations come in through one of the other headers.
    RegisterFeature("TfrmShift", GuardedFactory<TfrmShift>());
    RegisterFeature("TfrmPremium", GuardedFactory<TfrmPremium>());
    RegisterFeature("TfrmMoneyNote", GuardedFactory<TfrmMoneyNote>());
    RegisterFeature("TfrmPriceLevel", GuardedFactory<TfrmPriceLevel>());
    RegisterFeature("TfrmForex", GuardedFactory<TfrmForex>());
    RegisterFeature("TfrmPayment", GuardedFactory<TfrmPayment>());
    RegisterFeature("TfrmDiscount", GuardedFactory<TfrmDiscount>());
    RegisterFeature("TfrmPaymentVoucher", GuardedFactory<TfrmPaymentVoucher>());
    // This one is a ui::ModalDialog. Built with just a parent, it fetches the application
    // connection from dmMMGroupAccess itself and throws a DatasetError when that module is
    // missing.
    RegisterFeature("TdlgAcctCode", GuardedFactory<TdlgAcctCode>());
    RegisterFeature("TfrmStore", GuardedFactory<TfrmStore>());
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
    RegisterFeature("TfrmEmployeeClass", GuardedFactory<TfrmEmployeeClass>());
    RegisterFeature("TfrmEmployeeGroup", GuardedFactory<TfrmEmployeeGroup>());
    RegisterFeature("TfrmEmployee", GuardedFactory<TfrmEmployee>());
    RegisterFeature("TfrmHolidaySetup", GuardedFactory<TfrmHolidaySetup>());
    RegisterFeature("TfrmLeaveReason", GuardedFactory<TfrmLeaveReason>());
    RegisterFeature("TfrmEmployeeReport", GuardedFactory<TfrmEmployeeReport>());
    RegisterFeature("TfrmStoreExpenses", GuardedFactory<TfrmStoreExpenses>());
    RegisterFeature("TfrmStoreDetail", GuardedFactory<TfrmStoreDetail>());
    RegisterFeature("TdlgProductStoreReOrder", GuardedFactory<TdlgProductStoreReOrder>());
    // the store details' code tables are the settings dialog's
    SetCodeTableEditor([](const QString &table, QWidget *parent) {
        // The lambda captures nothing, so it can stay registered for the whole run of the program.
        TdlgStoreDetailSet::Execute(table, db::Database(), parent);
    });
}
