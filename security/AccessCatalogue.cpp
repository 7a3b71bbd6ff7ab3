/*
 * Holds the fixed table of access rights and the small helpers that read it. The table is built
 * once, on the first call of AccessCatalogue, and the code list is derived from that same constant
 * copy. Lists carry their page and areas name their pages, so a window can go from an area to its
 * pages and from there to the lists that belong to them. AccessCaption and AccessCodeOfCaption are
 * a pair: one joins code and description into the visible text, the other takes the code back out
 * of it. Apart from the table nothing here keeps state.
 */
#include "AccessCatalogue.h"

namespace {

// The braces fill AccessList by position: page, category, list name, tab caption, reading line,
// entries. Four neighbouring fields are all plain strings, so two of them swapped by mistake would
// still compile. The category is no key: "Other Setup" stands on three pages, and only the list
// names lvFMOthers, lvStkSetup and lvPosSetup tell those rows apart. The tab caption repeats the
// category except in the first two rows. Every reading line ends in "| " because the ticked count
// is put straight after it.
std::vector<AccessList> buildCatalogue()
{
    // Rows of one page stand together, in the order of the enum: 2 + 6 + 5 + 4 + 7 lists make the
    // 24, and 3 + 55 + 32 + 70 + 164 entries make the 324 named in the header. Position also
    // counts inside lvPosFunc: 35 entries, TRVOID to TOUPRF, come before EXMP07, and
    // PosFunctionTaxLineAfter holds that 35. An entry added or removed above EXMP07 needs the same
    // change in the constant, or the tax line no longer falls just before the exemptions. Entries
    // added below them do not move it.
    return {
    {AccessPage::SystemConfigure, "Dravlin System", "lvAllSetup", "Dravlin System | Stock Inventory", "Reading | System Configure | ", {
        {"OTOOLS", "Preference : Setup Tools"},
    }},
    {AccessPage::SystemConfigure, "Dravlin Reporting", "lvAllReport", "Dravlin System | Stock Inventory | Reporting", "Reading | Dravlin Reporting | ", {
        {"SDESIG", "Report Designer"},
        {"SDEGRD", "Grid Designer"},
    }},
    {AccessPage::DravlinSystem, "Store Setup", "lvFMStore", "Store Setup", "Reading | Dravlin Syetem | Store Setting | ", {
        {"REGION", "Region"},
        {"STORET", "Store Type"},
        {"STOREX", "Store"},
        {"STOREG", "Store Re-Order Group"},
        {"STORDE", "Store Detail"},
        {"STORRE", "Store Detail -  Rental"},
        {"STOREP", "Store Expenses"},
        {"SJOBEP", "Store Expenses - Job"},
        {"SSETEP", "Store Expenses - Settings"},
        {"STORRO", "Store Detail - Read only"},
    }},
    {AccessPage::DravlinSystem, "Terminal Setup", "lvFMTerminal", "Terminal Setup", "Reading | Dravlin Syetem | Teminal Setting | ", {
        {"TERMCL", "Terminal Class"},
        {"TERMIN", "Terminal"},
    }},
    {AccessPage::DravlinSystem, "Security Setup", "lvFMSecurity", "Security Setup", "Reading | Dravlin Syetem | Security Level | ", {
        {"USERGR", "User Group"},
        {"GROUPA", "Group Access"},
        {"USERXX", "User"},
        {"EMPCLS", "Employee Class"},
        {"EMPGRP", "Employee Group"},
        {"EMPLOY", "Employee"},
        {"HOLIDA", "Holiday Setup"},
        {"LEAVEX", "Leave Reason"},
        {"EMPRPT", "Employee Report"},
    }},
    {AccessPage::DravlinSystem, "POS Setup", "lvFMPos", "POS Setup", "Reading | Dravlin Syetem | POS Maintenance | ", {
        {"SHIFTX", "Shift"},
        {"PAYMEN", "Payment"},
        {"DISCOU", "Discount"},
        {"PREMIU", "Premium"},
        {"MONEYN", "Money Note"},
        {"FOREIG", "Foreign Rate"},
        {"PAYVCH", "Payment Voucher"},
    }},
    {AccessPage::DravlinSystem, "Stock Setup", "lvFMStock", "Stock Setup", "Reading | Dravlin Syetem | Data Entry | ", {
        {"PRICEL", "Price Level"},
        {"SUPPLI", "Supplier Master"},
        {"BRANDX", "Brand Master"},
        {"CATEGO", "Category Master"},
        {"GROUPX", "Group Master"},
        {"DEPART", "Department  Master"},
        {"SIZEXX", "Attribute & Size"},
        {"MEASUR", "Measurement Master"},
        {"STOCKX", "Product Master"},
        {"STKINF", "Product : Information"},
        {"STKPRI", "Product : Price Level"},
        {"STKSUP", "Product : Supplier Link"},
        {"STKPWP", "Product : Purchase With Purchase"},
        {"STKBAL", "Product : Opening Balance"},
        {"DELCPL", "Product : Delete Cost/Price Log"},
        {"CHGPRI", "Product : Allow To Change Price"},
        {"PROMON", "Promotion"},
        {"TAXSYS", "Tax System"},
        {"SURVEY", "Survey Maintenance"},
        {"VOCHER", "Voucher Master"},
        {"STKORD", "Product Store Re-Order"},
    }},
    {AccessPage::DravlinSystem, "Other Setup", "lvFMOthers", "Other Setup", "Reading | Dravlin Syetem | Other Setup | ", {
        {"CHGMAS", "Allow To Change All Maintenance Files"},
        {"DELMAS", "Allow To Delete All Maintenance Files"},
        {"NOTMEM", "Not Allow To Search Membership"},
        {"NOTDEB", "Not Allow To Search Debtor"},
        {"ACCTXX", "Account Code"},
        {"RVTSIT", "Reverse Transit"},
    }},
    {AccessPage::StockInventory, "Stock AR Entry", "lvStkAR", "Stock AR Entry", "Reading | Stock Inventory | Stock AR Entry | ", {
        {"QUOTAT", "Quotation"},
        {"SALESO", "Sales Order"},
        {"DELIVE", "Delivery Order"},
        {"CLASSX", "Customer Class"},
        {"TYPEXX", "Customer Group"},
        {"CUSTOM", "Customer Master"},
        {"POINTC", "Customer Point Adjustment"},
    }},
    {AccessPage::StockInventory, "Stock AP Entry", "lvStkAp", "Stock AP Entry", "Reading | Stock Inventory | Stock AP Entry | ", {
        {"PURCHA", "Purchase Order"},
        {"RECEIV", "Stock Receive"},
        {"ADJUST", "Stock Change"},
        {"RETURN", "Stock Return"},
        {"TRFOUT", "Stock Transfer"},
        {"PRODUC", "Stock Production"},
        {"STOCKT", "Stock Take"},
        {"PREPAR", "Preparation"},
        {"INVCST", "Cost Adjustable (PO & Receiving)"},
        {"INVBLL", "Internal Billing Note"},
        {"STOCKP", "Stock Take Pre-Listing"},
        {"TAKEHP", "Stock Take Closing"},
        {"APSRFX", "Supplier Return Note"},
    }},
    {AccessPage::StockInventory, "Period Processing", "lvStkPeriod", "Period Processing", "Reading | Stock Inventory | Period Processing | ", {
        {"MONTHP", "Month End Processing"},
        {"YEARPR", "Year End Processing"},
    }},
    {AccessPage::StockInventory, "Sales Posting", "lvStkSales", "Sales Posting", "Reading | Stock Inventory | Sales Posting | ", {
        {"POSPST", "Sales Updating"},
    }},
    {AccessPage::StockInventory, "Other Setup", "lvStkSetup", "Other Setup", "Reading | Stock Inventory | Other Setup | ", {
        {"PRUNPS", "Can Print Un-Posted Document"},
        {"HOLDDC", "Allow To [Hold] Document"},
        {"POSTDC", "Allow To [Post] Document"},
        {"CANCDC", "Allow To [Cancel] Document"},
        {"CLEARL", "Document Clear All Record"},
        {"PRDELY", "Can Print Un-Posted D/O"},
        {"PRBILL", "Can Print Un-Posted Billing"},
        {"READPO", "Purchase Order - Readonly"},
        {"READRC", "Receiving - Readonly"},
    }},
    {AccessPage::OfficeReporting, "Stock Journal", "lvRptJournal", "Stock Journal", "Reading | Dravlin Reporting | Journal | ", {
        {"QUOJOU", "Quotation Journal"},
        {"SALJOU", "Sales Order Journal"},
        {"DELJOU", "Delivery Order Journal"},
        {"DLVPLU", "Sales/Delivery Report By Sku"},
        {"DLVCUS", "Sales/Delivery Report By Customer"},
        {"PURJOU", "Purchase Order Journal"},
        {"RECJOU", "Stock Receipt Journal"},
        {"ADJJOU", "Stock Change Journal"},
        {"RETJOU", "Stock Return Journal"},
        {"TRFJOU", "Stock Transfer Journal"},
        {"PROJOU", "Stock Production Journal"},
        {"TAKJOU", "Stock Take Journal"},
        {"HOLJOU", "Hold Journal"},
        {"LOCJOU", "Lock Journal"},
        {"OSQJOU", "Outstanding Quotation Journal"},
        {"OSSJOU", "Outstanding Sales Order Journal"},
        {"OSPJOU", "Outstanding Purchase Order"},
        {"DLVFOC", "Sales/Delivery Report By Foc Sku"},
        {"DLVCON", "AR Consolidate Sales Analysis"},
        {"DLVANA", "AR Sales Analysis By Sku"},
        {"DLVANS", "AR Sales Analysis Summary By Sku"},
        {"DLVWHO", "Whole Sales Analysis By Sku"},
        {"INVJOU", "Internal Billing/Invoicing Journal"},
        {"TRFMAT", "MIRT Stock Transfer Journal - Matching"},
        {"ASTJOU", "Stock Adjustment Journal  - Stock Take"},
    }},
    {AccessPage::OfficeReporting, "Stock Analysis", "lvRptAnalysis", "Stock Analysis", "Reading | Dravlin Reporting | Analysis | ", {
        {"BALANA", "Stock Balance Report"},
        {"MBAANA", "Stock Balance Report - Multi Store"},
        {"ABAANA", "Stock Balance Report - Attribute & Size"},
        {"ORDANA", "Stock Reorder Report"},
        {"ALEANA", "Stock Alert Report"},
        {"MOVANA", "Stock Movement Report"},
        {"FSMOVE", "Stock Fast & Slow Moving Report"},
        {"LEDANA", "Stock Ledger Report"},
        {"PURANA", "Stock Purchase Latest Information"},
        {"AREANA", "Stock Area Status Report"},
        {"SUPANA", "Latest Supplier Stock Report"},
        {"TAKANA", "Stock Take Listing"},
        {"VARANA", "Stock Take Variance Report"},
        {"WRIOFF", "Stock Take Write Off Report"},
        {"SALBAL", "Daily Sales And Stock Balance Report"},
        {"STKREC", "Daily Stock Receive Report"},
        {"BALANN", "Stock Balance Report (New)"},
        {"BALMTH", "Stock Balance Report-MONTLY"},
    }},
    {AccessPage::OfficeReporting, "Screen Enquiry", "lvRptEnquiry", "Screen Enquiry", "Reading | Dravlin Reporting | Screen | ", {
        {"ARESCR", "Stock Area/Status Enquiry"},
        {"PERSCR", "Stock Area Performance Enquiry"},
        {"TURSCR", "Stock Area Turn Over Enquiry"},
        {"SALSCR", "Stock Area Sales Enquiry"},
        {"MOVSCR", "Stock Movement Enquiry"},
        {"CARSCR", "Stock Card Information Enquiry"},
        {"RECSCR", "Stock Receive History Enquiry"},
        {"PURSCR", "Supplier Purchase History Enquiry"},
        {"MSNSCR", "Serial Number Enquiry"},
    }},
    {AccessPage::OfficeReporting, "Miscellaneous", "lvRptMisc", "Miscellaneous", "Reading | Dravlin Reporting | Misc | ", {
        {"INAMIS", "Inactive Stock Listing"},
        {"EXPMIS", "Stock Expire Listing"},
        {"OFFMIS", "Stock On Offer Listing"},
        {"PKGMIS", "Stock Package Listing"},
        {"DBLPLU", "Double Sku Code / Barcode / ALU Listing"},
        {"COSTOV", "Cost Over Price Listing"},
        {"COSTNG", "Negative Cost Listing"},
        {"PWLOGB", "Dravlin Log Book"},
        {"SWLOGB", "Stock Inventory Log Book"},
        {"RWLOGB", "Reporting Log Book"},
        {"TIMERP", "Time Attendance Reports"},
        {"BRASFC", "Brand Sales Forecast Report"},
        {"CATSFC", "Category Sales Forecast Report"},
        {"GRPSFC", "Group Sales Forecast Report"},
        {"DEPSFC", "Department Sales Forecast Report"},
        {"SUPSFC", "Default Supplier Sales Forecast Report"},
        {"STKSFC", "Stock Bal. Forecast Report"},
        {"SPSCHM", "Sales Person Sales Report by Schema"},
    }},
    {AccessPage::MirtSystem, "POS Function", "lvPosFunc", "POS Function", "Reading | MIRT | Pos Function/TAX | ", {
        {"TRVOID", "Transaction Void"},
        {"REPRNT", "Re-Print Receipt"},
        {"NONPLU", "Non Found PLU"},
        {"REFUND", "Refund"},
        {"PRICHG", "Price Change"},
        {"DISPER", "Item Disc. (%-)"},
        {"VOIDIT", "Item Void"},
        {"VOIDAL", "All Void"},
        {"DISMIN", "Item Disc. (-)"},
        {"EDITIT", "Edit Item"},
        {"PAIDOT", "Paid Out"},
        {"RECAMT", "Receive Amount"},
        {"SAFEDP", "Safe Drop"},
        {"NOSALE", "No Sale"},
        {"PRILVL", "Price Level"},
        {"SUBDSP", "Subtotal Disc. (%-)"},
        {"SUBDSM", "Subtotal Disc. (-)"},
        {"PSPREM", "Premium (%+)"},
        {"POS001", "Select Customer"},
        {"POS002", "Customer Payment"},
        {"POS003", "FOC Item"},
        {"POS004", "Customer Redemption"},
        {"PSPMIN", "Premium (+)"},
        {"PURPUR", "Purchase With Purchase"},
        {"POSLGI", "POS Login"},
        {"POSLGO", "POS Logout"},
        {"VVCPCN", "Vendor Voucher Percentage"},
        {"VVCAMT", "Vendor Voucher Amount"},
        {"STVPCN", "Store Voucher Percentage"},
        {"STVAMT", "Store Voucher Amount"},
        {"SUSPEN", "Suspend"},
        {"COPNPC", "Compulsory Open Price"},
        {"CREWIC", "Create Walk In Customer"},
        {"BELCOS", "Selling Below Cost"},
        {"TOUPRF", "Top Up Refund"},
        {"EXMP07", "Exempt All"},
        {"EXMP01", "Exempt Tax 1"},
        {"EXMP02", "Exempt Tax 2"},
        {"EXMP03", "Exempt Tax 3"},
        {"EXMP04", "Exempt Tax 4"},
        {"EXMP12", "Exempt Tax 1/2"},
        {"EXMP13", "Exempt Tax 1/3"},
        {"EXMP14", "Exempt Tax 1/4"},
        {"EXMP23", "Exempt Tax 2/3"},
        {"SCANVC", "Scan Voucher"},
        {"CRCSET", "EFT Credit Card Settlement"},
        {"CRVOID", "EFT Credit Card Void"},
        {"RENMEM", "Renew Customer Membership"},
        {"BLWPRI", "Allow Sell Below Minimum Price"},
        {"DEPOST", "Deposit"},
        {"SEARCH", "Search Item"},
        {"CHGPAY", "Change Payment Detail"},
    }},
    {AccessPage::MirtSystem, "X Z Report", "lvPosXZ", "X Z Report", "Reading | MIRT | POS X Z | ", {
        {"PLUPXZ", "Sku Sales Report"},
        {"SHFPXZ", "Shift Report"},
        {"CSHPXZ", "Close Shift Report"},
        {"CIDPXZ", "C.I.D. Report"},
        {"TRAPXZ", "Transaction Report"},
        {"OPEPXZ", "Operator Collection Report"},
        {"NOSPXZ", "NS-RA-PO-SD Report"},
        {"PRIPXZ", "Price Change Report"},
        {"PAYPXZ", "Payment Remark Report"},
        {"COMPXZ", "Salesperson Commission Report"},
        {"COPPXZ", "Salesperson Commission By Profit Report"},
        {"CUSPXZ", "Customer Report"},
        {"HOUPXZ", "Hourly Report"},
        {"CURPXZ", "Foreign Currency Report"},
        {"LCLPXZ", "Reprint Last Closing Report"},
        {"CTRCOL", "Counter Collection Summary Report"},
        {"MULFIL", "Multi Filter Item Report"},
        {"MATCAT", "Matrix Sold Item Report - By Category"},
        {"MATDEP", "Matrix Sold Item Report - By Department"},
        {"MATBRN", "Matrix Sold Item Report - By Brand"},
        {"MCOLSM", "Matrix Collection Summary Report"},
        {"PAYSTU", "Payment Status Report"},
        {"XZEODS", "Stock EOD Report"},
        {"LOANXZ", "Loan Report"},
        {"CTRTAX", "Counter Collection Summary Report-TAX"},
        {"PLUTAX", "Sku Sales Report-TAX"},
    }},
    {AccessPage::MirtSystem, "Sales Report", "lvPosSales", "Sales Report", "Reading | MIRT | POS Sales | ", {
        {"BESPSL", "Best Seller Report"},
        {"MATPSL", "Matrix Sold Item Report - By Group"},
        {"SUPPSL", "Supplier Report"},
        {"GRPPSL", "Group Report"},
        {"CATPSL", "Category Report"},
        {"DEPPSL", "Department Report"},
        {"BRAPSL", "Brand Report"},
        {"PSPPSL", "Sku Report By Supplier"},
        {"PGRPSL", "Sku Report By Group"},
        {"PCAPSL", "Sku Report By Category"},
        {"PDPPSL", "Sku Report By Department"},
        {"PBRPSL", "Sku Report By Brand"},
        {"LSPPSL", "Profit & Lost Report By Supplier"},
        {"LGRPSL", "Profit & Lost Report By Group"},
        {"LCAPSL", "Profit & Lost Report By Category"},
        {"LDPPSL", "Profit & Lost Report By Department"},
        {"LBRPSL", "Profit & Lost Report By Brand"},
        {"MPLUDP", "Matrix Sku Report By Department"},
        {"MTHMDP", "Matrix Department Report"},
        {"OSSUMM", "Overall Sales Summary Report"},
        {"PLRCSP", "Sku Report By Receipt and Supplier"},
        {"YRENDS", "Year End Sales Report"},
        {"DAIPNL", "Daily Profit & Lost Report"},
        {"MTHMBR", "Daily Summary Report By Brand"},
        {"MTHMGP", "Daily Summary Report By Group"},
        {"MTHMCG", "Daily Summary Report By Category"},
        {"MPLUBR", "Daily Sku Report By Brand"},
        {"MPLUCG", "Daily Sku Report By Category"},
        {"MPLUGP", "Daily Sku Report By Group"},
        {"SALRMK", "Sales Remark Report"},
        {"GIFTVC", "Gift Voucher Report"},
        {"CONSIS", "Consignment Report"},
        {"PLUPLV", "Sku Report by Price Level"},
        {"PACITM", "Packing Item Report"},
        {"SPFCAS", "Sales Person Monthly  Forecast Report"},
        {"STFCAS", "Store Monthly Forecast Report"},
        {"BSSPNL", "Best Seller P&L Report"},
        {"OPRSDI", "Operator Sold Item Report"},
        {"YREPNL", "Year End Monthly P&L Report"},
        {"CUSSPD", "Customer Spending Report"},
        {"BRAPTX", "Brand Sales Report-TAX"},
        {"CATPTX", "Category Sales Report-TAX"},
        {"GRPPTX", "Group Sales Report-TAX"},
        {"DEPPTX", "Department Sales Report-TAX"},
        {"SUPPTX", "Supplier Sales Report-TAX"},
        {"LBRPTX", "Profit & Lost Report By Brand-TAX"},
        {"LCAPTX", "Profit & Lost Report By Category-TAX"},
        {"LGRPTX", "Profit & Lost Report By Group-TAX"},
        {"LDPPTX", "Profit & Lost Report By Department-TAX"},
        {"LSPPTX", "Profit & Lost Report By Supplier-TAX"},
        {"CUSPAY", "Customer Payment Report"},
        {"MTXDAY", "Daily Summary Report By SubGroup/Day"},
        {"MTXPAY", "Daily Payment Report By SubGroup/Day"},
        {"PSTPSL", "SKU Sales Report by Store"},
        {"DISSKU", "Discount Detail Report By SKU"},
    }},
    {AccessPage::MirtSystem, "Transaction Report", "lvPosTrans", "Transaction Report", "Reading | MIRT | POS Transaction | ", {
        {"PAYTRN", "Payment Type Analysis Report"},
        {"RECTRN", "Receipt analysis"},
        {"SOLTRN", "Sold Item Analysis"},
        {"AUDTRN", "Electronic Audit Roll"},
        {"TRNTRN", "Transaction Detail Analysis"},
        {"SSATRN", "Suspend Sales Report"},
        {"SPSTRN", "Suspend Posted Sales Report"},
        {"SSCTRN", "Suspend Sales Collection Report"},
        {"SINOUT", "Suspend In And Out Report"},
        {"OPRACT", "Operation Activities Report"},
        {"PURRPT", "Purchase With Purchase Report"},
        {"VVCHRP", "Vendor Voucher Report"},
        {"SVCHRP", "Store Voucher Report"},
        {"PEROFF", "Period Offer Report"},
        {"SNSORP", "Serial Number Sold Report"},
        {"HOSBON", "House Bon Report"},
        {"PROMRP", "Promotion Report"},
        {"TAXTRP", "Tax Transaction Report"},
        {"EFTRPT", "EFT Payment Report"},
        {"RECTRX", "Receipt Analysis - Rcpt/Tax"},
        {"BIRXXX", "BIR Report"},
    }},
    {AccessPage::MirtSystem, "Receipt", "lvPosReceipt", "Receipt", "Reading | MIRT | POS Receipt | ", {
        {"NORRCP", "Normal Receipt"},
        {"TMERCP", "Transaction Message Receipt"},
        {"RDMRCP", "Customer Redemption Receipt"},
        {"40CRCP", "40 Column Receipt On Normal Printer"},
    }},
    {AccessPage::MirtSystem, "Customization", "lvPosCustom", "Customization", "Reading | MIRT | POS Customization | ", {
        {"CTMCTM", "Customization"},
    }},
    {AccessPage::MirtSystem, "Other Setup", "lvPosSetup", "Other Setup", "Reading | MIRT | POS Setup | ", {
        {"HARDST", "POS Setup"},
        {"POSEND", "EOD Close"},
        {"POSEOS", "EOS Close"},
        {"PRTSTP", "Printer Setup"},
        {"SELCTR", "Select Counter"},
    }},
    };
}

} // namespace

// Callers get a reference to the one shared table, so they can keep pointers to its lists and
// entries while the program runs: the table is constant and its vectors never grow or move. The
// code and text pointers lead to string literals, so even a copied AccessEntry stays valid by
// itself. Binding the result to a plain auto variable would copy all the lists, so use const auto
// & instead.
const std::vector<AccessList> &AccessCatalogue()
{
    // A static inside the function is built when the first call reaches it, not at some point of
    // program start. Code that runs while other global objects are still being set up therefore
    // finds a full table, and the language makes sure that two threads calling at once build it
    // only once.
    static const std::vector<AccessList> catalogue = buildCatalogue();
    return catalogue;
}

// Flattens the table into one list: the outer loop takes the lists in order, the inner one the
// entries of each. The result starts OTOOLS, SDESIG, SDEGRD, REGION and ends with SELCTR. Page and
// category are lost on the way, so a position here says nothing about the list a code came from.
// Nothing is sorted or filtered, and a code entered twice in the table would come out twice. The
// list is built anew on each call, so keep the result when it is needed in a loop.
QStringList AllAccessCodes()
{
    QStringList codes;
    // The loops hold references into the shared table, so no AccessList with its vector of entries
    // is copied. Codes are plain letters and digits, which is why Latin-1 is enough to convert
    // them.
    for (const AccessList &list : AccessCatalogue())
        for (const AccessEntry &e : list.entries)
            codes << QString::fromLatin1(e.code);
    return codes;
}

// The captions are kept apart from the texts in the table and do not always agree with them:
// OfficeReporting is "Office Reporting" here, while its reading lines say "Dravlin Reporting", and
// MirtSystem is "MIRT System" against "MIRT". Changing a caption here leaves the reading lines as
// they are, and the other way round.
QString AccessPageCaption(AccessPage page)
{
    // There is no default branch on purpose of the check it allows: a compiler with switch
    // warnings on can then report a page that was added to the enum but has no caption yet.
    switch (page) {
    case AccessPage::SystemConfigure: return QStringLiteral("System Configure");
    case AccessPage::DravlinSystem: return QStringLiteral("Dravlin System");
    case AccessPage::StockInventory: return QStringLiteral("Stock Inventory");
    case AccessPage::OfficeReporting: return QStringLiteral("Office Reporting");
    case AccessPage::MirtSystem: return QStringLiteral("MIRT System");
    }
    // Reached only by a value that is none of the five pages, such as a number cast to the enum.
    // The caller then gets a null string, which also counts as empty.
    return QString();
}

// The one place that says which pages belong to which area; AccessPageInArea asks here instead of
// having its own list. Each of the five pages belongs to exactly one area, so the areas split the
// catalogue without overlap: System covers 13 lists with 90 entries, Pos 7 lists with 164, and
// Reporting 4 lists with 70. A new page must be added to one of the areas, or it will be found in
// none of them.
std::vector<AccessPage> AccessAreaPages(AccessArea area)
{
    switch (area) {
    // The three pages are given in enum order, which is also the order of their rows in the table,
    // so walking pages and walking lists give the same sequence.
    case AccessArea::System:
        return {AccessPage::SystemConfigure, AccessPage::DravlinSystem, AccessPage::StockInventory};
    case AccessArea::Pos:
        return {AccessPage::MirtSystem};
    case AccessArea::Reporting:
        return {AccessPage::OfficeReporting};
    }
    // An unknown area has no pages. The empty vector makes AccessPageInArea answer false for every
    // page, so such a value opens nothing.
    return {};
}

// Compares the page with each page of the area and stops at the first match. StockInventory in
// System is found at the third comparison and gives true; MirtSystem in Reporting is compared
// once, with OfficeReporting, and gives false.
bool AccessPageInArea(AccessPage page, AccessArea area)
{
    // The vector returned by the call lives until the loop ends, so it can be walked directly. It
    // is built anew for every question, which costs little with three pages at most.
    for (AccessPage p : AccessAreaPages(area))
        if (p == page)
            return true;
    return false;
}

// Builds the text that AccessCodeOfCaption can take apart again, so the code must stay in front
// and the bar must follow it. The description is used exactly as it stands in the table, double
// spaces included: DEPART gives "DEPART | Department  Master".
QString AccessCaption(const AccessEntry &entry)
{
    // The description is read as UTF-8, so a text with accented letters would come out right as
    // long as the source holds it in that encoding.
    return QString::fromLatin1(entry.code) + QStringLiteral(" | ") + QString::fromUtf8(entry.description);
}

// Undoes AccessCaption. From "STKPWP | Product : Purchase With Purchase" the part before the first
// bar is "STKPWP " and trimming leaves "STKPWP". Since only the first bar counts, a description
// could hold one without harm, but a code could not. The result is not looked up in the catalogue,
// so any text is accepted and a caller that needs a known code must check it.
QString AccessCodeOfCaption(const QString &caption)
{
    // Field 0 is the text up to the first bar. Without a bar it is the whole text, so a bare code
    // like "REGION" comes back unchanged, and an empty caption gives an empty code.
    return caption.section(QLatin1Char('|'), 0, 0).trimmed();
}
