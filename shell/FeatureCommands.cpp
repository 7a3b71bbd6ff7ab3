/*
 * Holds the fixed tables that describe the program's commands, the items that go with a code, and
 * the navigation groups. A command is found by its handler name through FindFeatureCommand, and
 * its row then tells the caller which form or program belongs to it, how it is opened and which
 * flags apply. The tables refer to each other by plain strings: a command's third field is the key
 * of a row in NavGroups, and its second field is the item name that HiddenItems uses. The compiler
 * cannot check these links, so a renamed item or group has to be changed in each table that
 * mentions it.
 */
#include "FeatureCommands.h"

namespace {
using K = OpenKind;
using M = MasterCheck;
// Short names keep each command on one line of the table; being in the unnamed namespace, they
// cannot clash with the same names in another source file. This flag stands on the User Group and
// User rows.
constexpr unsigned AP = AdminPasses;
// Carried by Store Detail and Store Expenses, the two rows of the Store Setup group that differ
// from their neighbours in flags.
constexpr unsigned SR = SilentRefusal;
} // namespace

// A row reads: handler, item, group key, caption, six-letter code, flags, master check, target,
// way of opening, form name. Some fields go together, and a new row should keep to this. The
// handler is the item name with "Click" added. The code is empty exactly where NoRights is set.
// The form name is empty exactly for K::Program and K::Nothing. The group key is empty for the
// main menu rows. The flags are bits joined with "|", and 0 means none of them.
const std::vector<FeatureCommand> &FeatureCommands()
{
    // Only the handler and the item name identify a row; codes and forms repeat. DELIVE serves
    // both Delivery Order and Customer Point Adjustment, STOCKT both Stock Take Preparation and
    // Stock Take Entry, and OTOOLS both System Setup and Stock Setup. frmPromotion is reached
    // through biPromotion with the code PROMON and through PromotionModule1 with NoRights, so a
    // change to one row leaves the other way in as it was. dlgPreparation also has two rows, one
    // of which names ShowPreListing after the class.
    static const std::vector<FeatureCommand> commands = {
        // Store Setup
        {"biStoreRegionClick", "biStoreRegion", "bgStoreSetup", "Store Region", "REGION", 0, M::None, "TfrmStoreRegion", K::Single, "frmStoreRegion"},
        {"biStoreGroupClick", "biStoreGroup", "bgStoreSetup", "Store Group", "STORET", 0, M::None, "TfrmStoreGroup", K::Single, "frmStoreGroup"},
        {"biTerminalClassClick", "biTerminalClass", "bgStoreSetup", "Terminal Class", "TERMCL", 0, M::None, "TfrmTerminalClass", K::Single, "frmTerminalClass"},
        {"biStoreClick", "biStore", "bgStoreSetup", "Store", "STOREX", 0, M::None, "TfrmStore", K::Single, "frmStore"},
        {"biStoreDetailClick", "biStoreDetail", "bgStoreSetup", "Store Detail", "STORDE", SR, M::None, "TfrmStoreDetail", K::Single, "frmStoreDetail"},
        {"biStoreExpensesClick", "biStoreExpenses", "bgStoreSetup", "Store Expenses", "STOREP", SR, M::None, "TfrmStoreExpenses", K::Single, "frmStoreExpenses"},
        // Security Setup
        {"biUserGroupClick", "biUserGroup", "bgSecuritySetup", "User Group", "USERGR", AP, M::None, "TfrmUserGroup", K::Single, "frmUserGroup"},
        {"biGroupAccessClick", "biGroupAccess", "bgSecuritySetup", "Group Access", "", NoRights | NoTime, M::None, "", K::Nothing, ""},
        {"biUserClick", "biUser", "bgSecuritySetup", "User", "USERXX", AP, M::None, "TfrmUser", K::Single, "frmUser"},
        // Staff Management
        {"biEmployeeClassClick", "biEmployeeClass", "bgStaffManagement", "Employee Class", "EMPCLS", 0, M::None, "TfrmEmployeeClass", K::Single, "frmEmployeeClass"},
        {"biEmployeeGroupClick", "biEmployeeGroup", "bgStaffManagement", "Employee Group", "EMPGRP", 0, M::None, "TfrmEmployeeGroup", K::Single, "frmEmployeeGroup"},
        {"biEmployeeClick", "biEmployee", "bgStaffManagement", "Employee", "EMPLOY", 0, M::None, "TfrmEmployee", K::Single, "frmEmployee"},
        {"biHolidaySetupClick", "biHolidaySetup", "bgStaffManagement", "Holiday Setup", "HOLIDA", 0, M::None, "TfrmHolidaySetup", K::Single, "frmHolidaySetup"},
        {"biLeaveReasonClick", "biLeaveReason", "bgStaffManagement", "Leave Reason", "LEAVEX", 0, M::None, "TfrmLeaveReason", K::Single, "frmLeaveReason"},
        {"biEmployeeReportClick", "biEmployeeReport", "bgStaffManagement", "Employee Report", "EMPRPT", 0, M::None, "TfrmEmployeeReport", K::Single, "frmEmployeeReport"},
        // POS Setup
        {"biShiftworkClick", "biShiftwork", "bgPOSSetup", "Shift work", "SHIFTX", 0, M::None, "TfrmShift", K::Single, "frmShift"},
        {"biPaymentClick", "biPayment", "bgPOSSetup", "Payment", "PAYMEN", 0, M::None, "TfrmPayment", K::Single, "frmPayment"},
        {"biPaymentVoucherClick", "biPaymentVoucher", "bgPOSSetup", "Payment Voucher", "PAYVCH", 0, M::None, "TfrmPaymentVoucher", K::Single, "frmPaymentVoucher"},
        {"biDiscountClick", "biDiscount", "bgPOSSetup", "Discount", "DISCOU", 0, M::None, "TfrmDiscount", K::Single, "frmDiscount"},
        {"biPremiumClick", "biPremium", "bgPOSSetup", "Premium", "PREMIU", 0, M::None, "TfrmPremium", K::Single, "frmPremium"},
        {"biMoneyNoteClick", "biMoneyNote", "bgPOSSetup", "Money Note", "MONEYN", 0, M::None, "TfrmMoneyNote", K::Single, "frmMoneyNote"},
        {"biForeignExchangeClick", "biForeignExchange", "bgPOSSetup", "Foreign Exchange", "FOREIG", 0, M::None, "TfrmForex", K::Single, "frmForex"},
        {"biPromotionClick", "biPromotion", "bgPOSSetup", "Promotion", "PROMON", 0, M::None, "TfrmPromotion", K::Single, "frmPromotion"},
        {"biVoucherClick", "biVoucher", "bgPOSSetup", "Voucher", "VOCHER", 0, M::None, "TfrmVoucher", K::Single, "frmVoucher"},
        // Stock Maintenance
        {"biPriceLevelClick", "biPriceLevel", "bgStockSetup", "Price Level", "PRICEL", 0, M::None, "TfrmPriceLevel", K::Single, "frmPriceLevel"},
        {"biBrandClick", "biBrand", "bgStockSetup", "Brand Master", "BRANDX", 0, M::None, "TfrmBrand", K::Single, "frmBrand"},
        {"biCategoryClick", "biCategory", "bgStockSetup", "Category Master", "CATEGO", 0, M::None, "TfrmCategory", K::Single, "frmCategory"},
        {"biGroupClick", "biGroup", "bgStockSetup", "Group Master", "GROUPX", 0, M::None, "TfrmGroup", K::Single, "frmGroup"},
        {"biDepartmentClick", "biDepartment", "bgStockSetup", "Department Master", "DEPART", 0, M::None, "TfrmDepartment", K::Single, "frmDepartment"},
        {"biAttributeSizeClick", "biAttributeSize", "bgStockSetup", "Attribute & Size", "SIZEXX", 0, M::None, "TfrmColorSize", K::Single, "frmColorSize"},
        {"biMeasurementClick", "biMeasurement", "bgStockSetup", "Measurement Master", "MEASUR", 0, M::None, "TfrmMeasurement", K::Single, "frmMeasurement"},
        {"biStockClick", "biStock", "bgStockSetup", "Product Master", "STOCKX", 0, M::None, "TfrmStock", K::Single, "frmStock"},
        {"biProductStoreReOrderClick", "biProductStoreReOrder", "bgStockSetup", "Product Store Re-Order", "", NoRights | NoTime, M::None, "TdlgProductStoreReOrder", K::Modal, "dlgProductStoreReOrder"},
        // Stock Distribution
        {"biCustomerGroupClick", "biCustomerGroup", "bgStockAREntry", "Customer Group", "TYPEXX", 0, M::None, "TfrmCustomerGroup", K::Single, "frmCustomerGroup"},
        {"biCustomerClassClick", "biCustomerClass", "bgStockAREntry", "Customer Class", "CLASSX", 0, M::None, "TfrmCustomerClass", K::Single, "frmCustomerClass"},
        {"biCustomerClick", "biCustomer", "bgStockAREntry", "Customer Master", "CUSTOM", 0, M::None, "TfrmCustomer", K::Single, "frmCustomer"},
        {"biQuotationClick", "biQuotation", "bgStockAREntry", "Quotation", "QUOTAT", 0, M::Customers, "TfrmQuotation", K::Single, "frmQuotation"},
        {"biSalesOrderClick", "biSalesOrder", "bgStockAREntry", "Sales Order", "SALESO", 0, M::Customers, "TfrmSalesOrder", K::Single, "frmSalesOrder"},
        {"biDeliveryOrderClick", "biDeliveryOrder", "bgStockAREntry", "Delivery Order", "DELIVE", 0, M::Customers, "TfrmDelivery", K::Single, "frmDelivery"},
        {"biCustomerPointAdjustClick", "biCustomerPointAdjust", "bgStockAREntry", "Customer Point Adjustment", "DELIVE", 0, M::Customers, "TfrmPointChange", K::Single, "frmPointChange"},
        // Stock Inventory
        {"biSupplierClick", "biSupplier", "bgStockAPEntry", "Supplier Master", "SUPPLI", 0, M::None, "TfrmSupplierN", K::Single, "frmSupplierN"},
        {"biPurchaseOrderClick", "biPurchaseOrder", "bgStockAPEntry", "Purchase Order", "PURCHA", 0, M::Suppliers, "TfrmPurchase", K::Single, "frmPurchase"},
        {"biStockReceiveClick", "biStockReceive", "bgStockAPEntry", "Stock Receive", "RECEIV", 0, M::Suppliers, "TfrmReceiving", K::Single, "frmReceiving"},
        {"biStockReturnClick", "biStockReturn", "bgStockAPEntry", "Stock Return", "RETURN", 0, M::Suppliers, "TfrmReturn", K::Single, "frmReturn"},
        {"biSupplierReturnClick", "biSupplierReturn", "bgStockAPEntry", "Supplier Return Note", "APSRFX", 0, M::Suppliers, "TfrmSupplierRetrun", K::Single, "frmSupplierRetrun"},
        {"biStockAdjustClick", "biStockAdjust", "bgStockAPEntry", "Stock Adjustment", "ADJUST", 0, M::None, "TfrmAdjustment", K::Single, "frmAdjustment"},
        {"biStockTransferClick", "biStockTransfer", "bgStockAPEntry", "Stock Transfer", "TRFOUT", 0, M::Stores, "TfrmTransferOut", K::Single, "frmTransferOut"},
        {"biInternalBillingNoteClick", "biInternalBillingNote", "bgStockAPEntry", "Internal Billing Note", "INVBLL", 0, M::None, "InternalBilling", K::Program, ""},
        {"biProductionClick", "biProduction", "bgStockAPEntry", "Production", "PRODUC", 0, M::None, "TfrmProduction", K::Single, "frmProduction"},
        {"biStockTakePreListingClick", "biStockTakePreListing", "bgStockAPEntry", "Stock Take PreListing", "STOCKP", 0, M::None, "TdlgPreparation.ShowPreListing", K::Modal, "dlgPreparation"},
        {"biStockTakePreparationClick", "biStockTakePreparation", "bgStockAPEntry", "Stock Take Preparation", "STOCKT", 0, M::None, "TdlgPreparation", K::Modal, "dlgPreparation"},
        {"biStockTakeClick", "biStockTake", "bgStockAPEntry", "Stock Take Entry", "STOCKT", 0, M::None, "TfrmStockTake", K::Single, "frmStockTake"},
        // Main menu
        {"Reporting1Click", "Reporting1", "", "Dravlin Reporting", "", NoRights, M::None, "ReportProgram", K::Program, ""},
        {"PromotionModule1Click", "PromotionModule1", "", "Promotion Module", "", NoRights, M::None, "TfrmPromotion", K::Single, "frmPromotion"},
        {"BonusLinkModuleClick", "BonusLinkModule", "", "BonusLink Module", "", NoRights | NoTime, M::None, "TfrmBL", K::Single, "frmBL"},
        {"ApiIntegrationPull1Click", "ApiIntegrationPull1", "", "Api-Integration - Pull", "", NoRights | NoTime, M::None, "TdlgApiIntgr_Pull", K::Modal, "dlgApiIntgr_Pull"},
        {"EpayGateway1Click", "EpayGateway1", "", "Epay Gateway", "", NoRights | NoTime, M::None, "EpayProgram", K::Program, ""},
        {"Salesupdate1Click", "Salesupdate1", "", "Sales Update", "POSPST", 0, M::None, "TdlgStkUpdate", K::New, "dlgStkUpdate"},
        {"StockTakeClosing1Click", "StockTakeClosing1", "", "Stock Take Closing", "TAKEHP", 0, M::None, "TdlgStkTAKEProcess", K::New, "dlgStkTAKEProcess"},
        {"MonthEnd1Click", "MonthEnd1", "", "Month End Processing", "MONTHP", 0, M::None, "TdlgStkMthProcess", K::New, "dlgStkMthProcess"},
        {"YearEnd1Click", "YearEnd1", "", "Year End Processing", "YEARPR", 0, M::None, "TdlgStkYrProcess", K::New, "dlgStkYrProcess"},
        {"StoreOrderTools1Click", "StoreOrderTools1", "", "Store Order Tools", "", NoRights | NoTime, M::None, "TdlgOrderTool", K::Modal, "dlgOrderTool"},
        {"ConfigureTools1Click", "ConfigureTools1", "", "System Setup", "OTOOLS", CloseAllPrompt | CloseAllWithList, M::None, "TdlgSystemSetup", K::Single, "dlgSystemSetup"},
        {"InventoryTools1Click", "InventoryTools1", "", "Stock Setup", "OTOOLS", CloseAllPrompt, M::None, "TdlgStockSetup", K::Single, "dlgStockSetup"},
        {"TaxSystem1Click", "TaxSystem1", "", "Tax System", "TAXSYS", CloseAllPrompt, M::None, "TfrmTaxable", K::Single, "frmTaxable"},
        {"AccountCode1Click", "AccountCode1", "", "Account Code", "ACCTXX", 0, M::None, "TdlgAcctCode", K::ModalOnce, "dlgAcctCode"},
        {"DatabaseTool1Click", "DatabaseTool1", "", "Database Tool", "", NoRights | NoTime, M::None, "TdlgDatabaseTool", K::Modal, "dlgDatabaseTool"},
    };
    // The table is built on the first call and shared by all later ones. It is const, so
    // references and pointers into it stay valid while the program runs.
    return commands;
}

// Searches the table from the top by exact, case-sensitive comparison. "biStoreClick" finds the
// fourth row, while "biStore" or "bistoreclick" finds nothing. The result points into the shared
// table, so the caller must not delete it.
const FeatureCommand *FindFeatureCommand(const QString &handler)
{
    // The loop variable has to be a reference: with a copy, the address returned below would point
    // at a local object that is gone after the return.
    for (const FeatureCommand &c : FeatureCommands())
        if (handler == c.handler)
            return &c;
    // An unknown handler is an ordinary result and not an error, so callers must test the pointer
    // before using it.
    return nullptr;
}

// Pairs a code with the item it belongs to, one item for each code. The codes cannot be derived
// from the command table, because three items carry another code here: biCustomerPointAdjust has
// POINTC instead of DELIVE, biStockTakePreparation has PREPAR instead of STOCKT, and
// biProductStoreReOrder has STKORD where its command row has none. Anyone who changes a code must
// therefore look at both tables.
const std::vector<HiddenItem> &HiddenItems()
{
    // Of the commands that belong to a navigation group, only biGroupAccess has no row here. Of
    // the main menu commands, only StockTakeClosing1 has one. The order does not follow the
    // command table, so the two must be matched by item name and never by position.
    static const std::vector<HiddenItem> items = {
        {"REGION", "biStoreRegion"}, {"STORET", "biStoreGroup"}, {"STOREX", "biStore"},
        {"STORDE", "biStoreDetail"}, {"STOREP", "biStoreExpenses"}, {"TERMCL", "biTerminalClass"},
        {"USERGR", "biUserGroup"}, {"USERXX", "biUser"}, {"SHIFTX", "biShiftwork"},
        {"PAYMEN", "biPayment"}, {"PAYVCH", "biPaymentVoucher"}, {"DISCOU", "biDiscount"},
        {"PREMIU", "biPremium"}, {"MONEYN", "biMoneyNote"}, {"FOREIG", "biForeignExchange"},
        {"PROMON", "biPromotion"}, {"VOCHER", "biVoucher"}, {"PRICEL", "biPriceLevel"},
        {"SUPPLI", "biSupplier"}, {"CUSTOM", "biCustomer"}, {"BRANDX", "biBrand"},
        {"CATEGO", "biCategory"}, {"GROUPX", "biGroup"}, {"DEPART", "biDepartment"},
        {"SIZEXX", "biAttributeSize"}, {"MEASUR", "biMeasurement"}, {"STOCKX", "biStock"},
        {"STKORD", "biProductStoreReOrder"}, {"QUOTAT", "biQuotation"}, {"SALESO", "biSalesOrder"},
        {"DELIVE", "biDeliveryOrder"}, {"POINTC", "biCustomerPointAdjust"}, {"PURCHA", "biPurchaseOrder"},
        {"RECEIV", "biStockReceive"}, {"RETURN", "biStockReturn"}, {"APSRFX", "biSupplierReturn"},
        {"ADJUST", "biStockAdjust"}, {"TRFOUT", "biStockTransfer"}, {"PRODUC", "biProduction"},
        {"CLASSX", "biCustomerClass"}, {"TYPEXX", "biCustomerGroup"}, {"STOCKP", "biStockTakePreListing"},
        {"PREPAR", "biStockTakePreparation"}, {"STOCKT", "biStockTake"}, {"EMPCLS", "biEmployeeClass"},
        {"EMPGRP", "biEmployeeGroup"}, {"EMPLOY", "biEmployee"}, {"HOLIDA", "biHolidaySetup"},
        {"LEAVEX", "biLeaveReason"}, {"EMPRPT", "biEmployeeReport"}, {"INVBLL", "biInternalBillingNote"},
        {"TAKEHP", "StockTakeClosing1"},
    };
    return items;
}

// Gives the navigation groups in the same order as the sections of the command table. The first
// field is the key that commands carry in their third field; a command whose key is missing here
// would belong to no group.
const std::vector<NavGroupDef> &NavGroups()
{
    // Keys and captions do not always resemble each other: bgStockSetup is shown as "Stock
    // Maintenance", bgStockAREntry as "Stock Distribution" and bgStockAPEntry as "Stock
    // Inventory". Search by key, not by caption. The third field is empty for Staff Management
    // alone, so code that looks something up by that name has to allow for an empty one.
    static const std::vector<NavGroupDef> groups = {
        {"bgStoreSetup", "Store Setup", "StoreSetup1", "PanelStore"},
        {"bgSecuritySetup", "Security Setup", "SecuritySetup1", "PanelSecurity"},
        {"bgStaffManagement", "Staff Management", "", "PanelStaff"},
        {"bgPOSSetup", "POS Setup", "POSSetup1", "PanelPOS"},
        {"bgStockSetup", "Stock Maintenance", "StockSetup1", "PanelMaintenance"},
        {"bgStockAREntry", "Stock Distribution", "StockAREntry1", "PanelDistribution"},
        {"bgStockAPEntry", "Stock Inventory", "StockAPEntry1", "PanelInventory"},
    };
    return groups;
}
