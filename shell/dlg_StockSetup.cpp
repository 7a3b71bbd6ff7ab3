/*
 * Edits the stock settings kept in several ini files and brings the running program's global
 * settings up to date with them. The page builders bind controls to keys through SetupKeys, each
 * with a file, a section and an apply step, and keys without a control are carried along. The
 * constructor needs a fixed order: build and bind, load all keys, adjust dependent boxes, then
 * take the shown state as the basis for finding changes. OK checks the input first, then apply
 * writes step by step and reads many values back into the globals. The folder in DESTINATION_DIR
 * is handled by hand beside the bindings.
 */
#include "dlg_StockSetup.h"

#include "Settings.h"
#include "SideBar.h"
#include "frm_Dravlin.h"
#include "uni_Common.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/MdiHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

// Points to the open dialog: set first thing in its constructor and cleared in its destructor.
TdlgStockSetup *dlgStockSetup = nullptr;

// ---- data module --------------------------------------------------------------------------------

TdmStockSetup::TdmStockSetup()
{
    // The dialog uses connections of its own, under names nothing else here shares, so the
    // destructor can close them by name. The results of the queries below are dropped, so an empty
    // table is no obstacle.
    m_sys = db::connect(QStringLiteral("CoStockSetupSysDB"), QStringLiteral("POSSYS"));
    m_app = db::connect(QStringLiteral("CoStockSetupAppDB"), QStringLiteral("POSAPP"));
    m_stk = db::connect(QStringLiteral("CoStockSetupStkDB"), QStringLiteral("POSSTK"));
    // The tables the dialog opens: a missing one is reported before it shows.
    db::exists(m_sys, QStringLiteral("SELECT FIRST 1 M_CODE FROM MAS_STORE"));
    db::exists(m_app, QStringLiteral("SELECT FIRST 1 M_CODE FROM MAS_USER"));
    db::exists(m_stk, QStringLiteral("SELECT FIRST 1 S_STORE FROM STK_PERIOD_CLOSE WHERE S_PERIOD IN ('M', 'Y')"));
}

TdmStockSetup::~TdmStockSetup()
{
    // The handles are emptied first, so no member still holds a connection when it is closed by
    // name.
    m_sys = m_app = m_stk = db::Database();
    db::disconnect(QStringLiteral("CoStockSetupSysDB"));
    db::disconnect(QStringLiteral("CoStockSetupAppDB"));
    db::disconnect(QStringLiteral("CoStockSetupStkDB"));
}


// ---- layout helpers and tables --------------------------------------------------------------------

using namespace setupui;

namespace {
// The section most of the keys live in, in more than one of the files.
const QString GENERAL = QStringLiteral("GENERAL");

// Apply steps of the keys (the order in which OK writes them).
enum Step {
    // The numbers agree with the numbered comments in apply. They only label a group of keys: the
    // order of writing comes from the calls there, so a new step also needs its own write call.
    // Step 1 has no keys and therefore no name.
    StepPost = 2,
    StepCost = 3,
    StepSerial = 4,
    StepTitle = 5,
    StepStoreView = 6,
    StepDays = 7,
    StepPicture = 8,
    StepPda = 9,
    StepAllDocuments = 10,
    StepDocuments = 11,
    StepClosing = 12,
    StepZebex = 13,
    StepFtp = 14,
};





// One control of a document tab: a check box (or an edit, or a note) bound
// to a Setup.ini [GENERAL] key.
struct DocItem {
    enum Kind { Box, Edit, Note } kind = Box;
    QString key;
    QString caption;
    KeyRule rule = KeyRule::FlagTUpper;
    // The stored text assumed when the file lacks the key. It has to suit the rule: "F" or "T" for
    // the T flags, "N" for FlagY, "0" for Boolean.
    QString missing = QStringLiteral("F");
    bool indent = false;
    // Decides in which part of apply the key is written; the items wrapped in all() move to the
    // step before this one.
    int step = StepDocuments;
};
struct SubPage {
    QString caption;
    std::vector<DocItem> items;
};
struct DocTab {
    // The name becomes the object name of the inner tab widget. The caption serves both the list
    // entry and the tab, and the position in the list is what links the two.
    QString name;
    QString caption;
    std::vector<SubPage> pages;
};

// Makes a check box item; the defaults fit the commonest case, a T or F flag that counts as F when
// the key is missing. The pointers are copied into strings, so the arguments need not outlive the
// call.
DocItem box(const char *key, const char *caption, KeyRule rule = KeyRule::FlagTUpper, bool indent = false,
            const char *missing = "F")
{
    DocItem i;
    i.key = key;
    i.caption = caption;
    i.rule = rule;
    i.indent = indent;
    i.missing = missing;
    return i;
}
// A box set in from the left. The indent is appearance only: that it follows the box above comes
// from an entry in Dependants, so a new indented box needs one there too.
DocItem sub(const char *key, const char *caption, KeyRule rule = KeyRule::FlagTUpper)
{
    return box(key, caption, rule, true);
}
// Moves an item to the step of the "All Documents" keys, which apply writes first and then copies
// into the globals.
DocItem all(DocItem item)
{
    item.step = StepAllDocuments;
    return item;
}
DocItem edit(const char *key, const char *caption, const char *missing = "")
{
    // The key is stored as plain text, without a flag rule; the default for a missing key is the
    // empty text.
    DocItem i;
    i.kind = DocItem::Edit;
    i.key = key;
    i.caption = caption;
    i.rule = KeyRule::Text;
    i.missing = missing;
    return i;
}
DocItem note(const char *text)
{
    // Has no key and is never bound to one; buildDocumentationPage only turns the caption into a
    // label.
    DocItem i;
    i.kind = DocItem::Note;
    i.caption = text;
    return i;
}

// The cost columns of the three sales documents.
std::vector<DocItem> costColumns(const char *suffix)
{
    // The suffix completes three keys: "DELIVERY" gives SHOW_UNIT_COST_DELIVERY,
    // SET_AS_AVG_COST_DELIVERY and PROFIT_DELIVERY. The same names are spelled out in Dependants,
    // so a change to the pattern here has to be made there as well. The keys are set after box()
    // because it takes a finished text and these are put together at run time.
    const QString s = suffix;
    DocItem view = box("", "View Cost", KeyRule::Boolean, false, "0");
    view.key = "SHOW_UNIT_COST_" + s;
    DocItem average = box("", "Tick -> Average Cost, Un-tick -> Unit Cost", KeyRule::Boolean, true, "0");
    average.key = "SET_AS_AVG_COST_" + s;
    DocItem profit = box("", "View Profit Amount", KeyRule::Boolean, true, "0");
    profit.key = "PROFIT_" + s;
    return {view, average, profit};
}

std::vector<DocTab> documentTabs()
{
    using R = KeyRule;
    // The delivery order shares the three cost boxes and adds its own after them, so its list is
    // put together before the table below uses it.
    std::vector<DocItem> delivery = costColumns("DELIVERY");
    for (DocItem i : {box("SHOW_ITEM_REMARK_DELIVERY", "Enable Item Remark"),
                      box("SHOW_NET_UNIT_PRICE_DELIVERY", "View Net Unit Price After Item Discount"),
                      box("SHOW_STKBAL_DELIVERY", "Enable Balance"),
                      box("SHOW_INVOICE_DELIVERY", "Enable Invoice + Account Code")})
        delivery.push_back(i);
    // The order of the entries is the order of the document list, and the row clicked there is
    // used as the tab number. A doubled & in a caption shows as one, since Qt reads a single & as
    // the mark of a shortcut key.
    return {
        {"tabAllDocuments",
         "All Documents",
         {{"Grid",
           {all(box("SHOW_BARCODE_ALL", "View Barcode")), all(box("SHOW_ALU_ALL", "View ALU")),
            all(box("SHOW_OTHERDESC_ALL", "View Other Description")),
            all(box("SHOW_PERCENTAGE_FIGURE_ALL", "View (%) Figure For All Discount/Depreciate Amount")),
            all(box("SHOW_ITEM_DISCOUNT_DEPRECIATE", "View @ (-) Figure For All Discount/Depreciate Amount", R::Boolean,
                    false, "0")),
            all(box("SHOW_GST_ALL", "View GST")),
            // These three are written among the delivery order's keys.
            box("SHOW_CURRENCY_DELIVERY", "Enable Currency", R::FlagT),
            box("SHOW_PURCHASE_INFO", "Enable Purchase Information", R::FlagT),
            all(box("VIEW_DOCUMENT_BY_USERGROUP", "View Document by UserGroup")), note("(For UserLink Active Only)"),
            box("SHOW_UCW1", "Enable UCW1", R::FlagT, false, "T")}},
          {"Action",
           {all(box("NOT_ALLOW_KEY_INACTIVE_ITEM", "Not Allow To Enter In-Active Item")),
            all(box("NO_RECALL_INVALIDATE_DOCUMENT", "Not Allow To Re-Call The Invalidate Document")),
            all(box("REPLACE_DOC_DATE_WITH_POST_DATE", "Update Document Date With The Date Of Post/Lock")),
            all(sub("AUTO_EFFECT_VALID_SHIPPING_DATE", "Auto Effect The Validity/Shipping Date")),
            all(box("PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH",
                    "Prompt Alert Message If Quantity On Hand Not Enough (Delivery Order, Return\n"
                    "Outwards, Quantity Adjustment, Transfer Out && Production")),
            all(sub("NOT_ACCEPT_THE_ITEM", "Not Accept The Item")),
            all(box("NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER", "Not Allow To Change Customer/Supplier After Item Keyed")),
            all(box("NOT_ALLOW_CHANGE_REFERENCE_NO", "Not Allow To Change The Reference No.")),
            all(box("SEARCH_ITEM_BY_MASTER_CODE", "Search Stock Item by Master Code")),
            all(box("TAKE_REFERENCE_NO_YYMMDD", "Stock TAKE Ref.No = YYMM000000")),
            all(box("UPDATE_LEDGER_DESC", "Update Ledger DESC"))}},
          {"Tax", {}}}},
        {"tabQuotation", "Quotation", {{"Grid", costColumns("QUOTATION")}, {"Action", {}}}},
        {"tabSalesOrder", "Sales Order", {{"Grid", costColumns("SALES_ORDER")}, {"Action", {}}}},
        {"tabDeliveryOrder",
         "Delivery Order",
         {{"Grid", delivery},
          {"Action",
           {box("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY",
                "Calculate Net Selling Price With Offer Price If Under Offer Period"),
            sub("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY", "Default Item Remark With Offer Price Description"),
            box("SHOW_SEQ_NO", "Show Sequence No.", R::FlagT),
            box("POSTING_EXPORT_CURRTOTOL_DELIVERY", "Posting -> Export Details+CurrTotl", R::FlagT),
            edit("POSTING_EXPORT_CUSTOMER_GROUP", "Customer Group"), edit("POSTING_EXPORT_FOLDERNAME", "File Location "),
            box("NEW_RETURN_REFNO_DELIVERY", "Delivery [RETURN] -> New Reference No.")}}}},
        {"tabPurchaseOrder",
         "Purchase Order",
         {{"Grid",
           {box("SHOW_SELLING_PRICE_PURCHASE", "View Mark Up %, Mark Down %, Unit Price "),
            sub("SHOW_PROFITABLE_AMOUNT_PURCHASE", "View Profit Amount"),
            box("SHOW_LPCOST_LPDATE_PURCHASE", "View Last Purchase Cost && Date"),
            box("SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE", "View Balance, Commit In, Commit Out"),
            box("SHOW_ITEM_REMARK_PURCHASE", "Enable Item Remark"), box("SHOW_STKBAL_PURCHASE", "Enable Balance"),
            box("SHOW_INVOICE_PURCHASE", "Enable Purchase Invoice"),
            edit("UNIT_COST_PICTURE_PURCHASE", "Unit Cost Picture", "#,###,#0.0000")}},
          {"Action",
           {box("REPLACE_ORDER_COST", "Update General Order Cost"),
            box("REPLACE_SUPPLIER_ORDER_COST", "Update Supplier Order Cost"),
            box("RETRIEVE_BY_RECEIVING_ONCE_ONLY", "Retrieve By Receiving Document Once Only"),
            sub("SETTLE_PURCHASE_AFTER_POSTED", "Settle the PO Complete after Posted"),
            box("PURCHASE_PROMT_PRINT_POSTED", "Prompt Print Message on Posted"),
            box("PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST", "Always use General Order Cost", R::FlagTUpper, false, "T"),
            box("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "Posting Without Commit In Quantity"),
            box("NOT_ALLOW_MORE_THAN_MAXLVL", "Not allow Order If Order Qty + Balance > Max Level")}}}},
        {"tabStockReceive",
         "Stock Receive",
         {{"Grid",
           {box("SHOW_SELLING_PRICE", "View Mark Up %, Mark Down %, Unit Price", R::FlagY, false, "N"),
            sub("SHOW_PROFITABLE_AMOUNT_RECEIVE", "View Profit Amount"),
            box("SHOW_ITEM_REMARK_RECEIVE", "Enable Item Remark"), box("SHOW_OTHER_COST_RECEIVE", "Enable Other Cost"),
            box("SHOW_FOC_RECEIVE", "Enable FOC Quantity"), box("SHOW_EXPIRED_RECEIVE", "Enable Expired Date"),
            box("LAST_BALANCE_RECEIVE", "Enable Balance"), box("LAST_SALES_RECEIVE", "Enable Last Month Sales")}},
          {"Action",
           {box("REPLACE_UNIT_COST_RECV", "Update Unit Cost"),
            sub("UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "Updating Unit Cost by Total devide Discount"),
            sub("UPDATE_COST_BY_TOTAL_DEVIDE_FOC", "Updating Unit Cost by Total devide FOC"),
            sub("REPLACE_UNIT_COST", "Update Unit Cost With Zero Receiving Cost"),
            box("CALCULATE_AVG_COST_RECEIVE", "Calculate Average Cost"),
            sub("CALCULATE_AVG_COST", "Calculate Average Cost With Zero Receiving Cost"),
            box("RECV_QTY_NOT_MORE_THAN_PO_QTY", "Receiving Qty Cannot More Than Purchase Quantity"),
            box("NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS", "Not Allow To Change Retrieved P.O. Item Details"),
            box("REPLACE_ORDER_COST_RECV", "Update General Order Cost"),
            box("REPLACE_SUPPLIER_ORDER_COST_RECV", "Update Supplier Order Cost"),
            box("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV", "Unit Cost Get From Supplier Order Cost"),
            box("UPDATE_DEFAULT_SUPPLIER", "Update Default Supplier"),
            box("NOT_ALLOW_SUPP_INVC_RECV", "Not Allow Supplier Invoice Duplicate"),
            box("CURRENCY_EXCL_GST_RECEIVE", "Currency Total Excl. TAX", R::FlagT),
            edit("NON_GST_TAXCODE_RECV", "Non-GST TaxCode", "NR")}}}},
        {"tabStockChange",
         "Stock Change",
         {{"Grid", {box("ITEM_REMARK_ADJUSTMENT", "Item Remark"), box("PREVIEW_BALANCE_ADJUSTMENT", "Enable Balance")}},
          {"Action",
           {note("Cost Adjustment"), box("REPLACE_UNIT_COST_ADJUSTMENT", "Replace Unit Cost With Adjusted Cost"),
            box("REPLACE_ORDER_COST_ADJUSTMENT", "Replace General Order Cost With Adjusted Cost"),
            box("FORCE_REASON_ADJUSTMENT", "Force Reason")}}}},
        {"tabStockReturn",
         "Stock Return",
         {{"Grid",
           {box("ITEM_REMARK_RETURN", "Item Remark"), box("SHOW_STKBAL_RETURN", "Enable Balance"),
            box("SHOW_CALL_RECEIVING_RETURN", "Enable Call Receiving")}},
          {"Action",
           {box("CALCULATE_AVG_COST_RETURN", "Calculate Average Cost"),
            edit("AUTO_CN_SUPPLIER", "Auto CN# for the Supplier", "ABC,EFG"), edit("AUTO_CN_FORMAT", "Format -", "CN-"),
            edit("UNCUT_SOH_SUPPLIER", "No Update Balance for the Supplier"),
            edit("NON_GST_TAXCODE_RETURN", "Non-GST TaxCode"),
            box("NOT_ALLOW_SUPP_INVC_RETURN", "Not Allow Supplier Invoice Duplicate"),
            box("ITEM_WITH_LPCOST_RETURN", "Enable Item with LP-COST")}}}},
        {"tabStockTransfer",
         "Stock Transfer",
         {{"Grid",
           {box("SHOW_SELLING_PRICE_TRANSFER", "View Unit Price", R::FlagY, false, "N"),
            sub("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER",
                "Calculate Net Selling Price With Offer Price If Under Offer Period"),
            sub("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER", "Default Item Remark With Offer Price Description"),
            box("SHOW_AVG_COST_TRANSFER", "View Unit Cost"),
            box("SHOW_AVERAGE_COST_TRANSFER", "View Latest/Average Cost", R::FlagY, false, "N"),
            box("SHOW_ITEM_REMARK_TRANSFER", "Enable Item Remark"),
            box("PROMPT_ALERT_MESSAGE_DUPLICATED_O", "Prompt Alert Message If Sku Code Duplicate"),
            box("SHOW_STKBAL_TRANSFER", "Enable Balance")}},
          {"Action",
           {box("ENABLE_CHANGE_STORE", "Enable Change Store", R::FlagT),
            box("UPDATE_AVG_COST_STORE", "Update Latest/Avg. Cost From Store", R::FlagT)}}}},
        {"tabSalesUpdate",
         "Sales Update",
         {{"Action ",
           {box("CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT", "Calculate Net Sales Price With Sub Total Discount"),
            note("(Only For Batch Update Process)")}}}},
        {"tabStockTake", "Stock TAKE", {{"Grid", {box("SHOW_BALANCE_TAKE", "Enable Balance")}}, {"Action", {}}}},
    };
}

// Boxes indented under another: unticking the upper box unticks and
// disables them, ticking it enables them.
const std::vector<std::pair<const char *, QStringList>> &Dependants()
{
    // The keys must belong to check boxes made from documentTabs, as the entries are used to look
    // up controls. A box may stand under two others: DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER
    // depends on the net price box and on the unit price box above that. The entries must not form
    // a circle, because DependantsClick follows them recursively.
    static const std::vector<std::pair<const char *, QStringList>> list = {
        {"SHOW_UNIT_COST_QUOTATION", {"SET_AS_AVG_COST_QUOTATION", "PROFIT_QUOTATION"}},
        {"SHOW_UNIT_COST_SALES_ORDER", {"SET_AS_AVG_COST_SALES_ORDER", "PROFIT_SALES_ORDER"}},
        {"SHOW_UNIT_COST_DELIVERY", {"SET_AS_AVG_COST_DELIVERY", "PROFIT_DELIVERY"}},
        {"REPLACE_DOC_DATE_WITH_POST_DATE", {"AUTO_EFFECT_VALID_SHIPPING_DATE"}},
        {"PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH", {"NOT_ACCEPT_THE_ITEM"}},
        {"CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY", {"DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY"}},
        {"SHOW_SELLING_PRICE_PURCHASE", {"SHOW_PROFITABLE_AMOUNT_PURCHASE"}},
        {"SHOW_SELLING_PRICE", {"SHOW_PROFITABLE_AMOUNT_RECEIVE"}},
        {"RETRIEVE_BY_RECEIVING_ONCE_ONLY", {"SETTLE_PURCHASE_AFTER_POSTED"}},
        {"CALCULATE_AVG_COST_RECEIVE", {"CALCULATE_AVG_COST"}},
        {"REPLACE_UNIT_COST_RECV", {"UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "UPDATE_COST_BY_TOTAL_DEVIDE_FOC", "REPLACE_UNIT_COST"}},
        {"SHOW_SELLING_PRICE_TRANSFER",
         {"CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER", "DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER"}},
        {"CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER", {"DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER"}},
    };
    return list;
}

// Paired by position with PurgeKeys: the fifth caption belongs to the fifth key,
// OFFICE_MASTER_LEDGER. Both lists hold seven entries and have to grow together.
const QStringList PurgeItems = {"Purge POS Closing Information", "Purge POS Sales Transaction",
                                "Purge POS Sales Transaction Audit Roll", "Purge POS Activities Log",
                                "Purge Stock Master Ledger", "Purge Stock Ledger Details", "Purge POS Customer Sales Log"};
// Used as they stand for the month end; the year end appends "_Y", as in OFFICE_MASTER_LEDGER_Y.
const QStringList PurgeKeys = {"FRONT_POS_CLOSING_INFORMATION", "FRONT_POS_SALES_TRANSACTION",
                               "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL", "FRONT_POS_ACTIVITIES_LOG",
                               "OFFICE_MASTER_LEDGER", "OFFICE_LEDGER_DETAILS", "FRONT_POS_CUSTOMER_LOG"};
} // namespace

// ---- creation ----------------------------------------------------------------------------------------

TdlgStockSetup::TdlgStockSetup()
{
    dlgStockSetup = this;
    setObjectName("dlgStockSetup");
    setWindowTitle("Stock Setup");
    // While it is open the rest of the program waits for it.
    m_activeWindow = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);

    // Must exist before the pages are built, since the builders register their controls in it.
    m_keys = std::make_unique<SetupKeys>(AppPath, true);
    // Opened before any control is made, so a database problem shows up before the dialog is
    // assembled.
    m_data = std::make_unique<TdmStockSetup>();

    PanelLinks = new TSideBar(TSideBar::Style::Links, this);
    PanelLinks->setFixedWidth(180);
    // The entries stand in the same order as the pages added below. LinkClick uses one number for
    // both, so a new entry must go in at the same place in both.
    for (const auto &[name, caption] : std::initializer_list<std::pair<const char *, const char *>>{
             {"lblStockSetup", "Stock Setup"},
             {"lblDocumentationSetup", "Documentation Setup"},
             {"lblPeriodicClosing", "Periodic Closing Option"},
             {"lblZebexComPort", "Zebex ComPort Setup"},
             {"lblFtpSendReceive", "FTP Send/Receive"}})
        PanelLinks->addEntry(name, caption);
    connect(PanelLinks, &TSideBar::clicked, this, &TdlgStockSetup::LinkClick);

    PageControl1 = ui::make<QStackedWidget>(this, "PageControl1");
    PageControl1->addWidget(buildStockPage());
    PageControl1->addWidget(buildDocumentationPage());
    PageControl1->addWidget(buildClosingPage());
    PageControl1->addWidget(buildZebexPage());
    PageControl1->addWidget(buildFtpPage());
    // Comes before loadAll, so the keys without a control are bound in time to be loaded with the
    // others.
    carryApprovers();

    setupui::frame(this, PanelLinks, PageControl1, bbtnOK, bbtnCancel);
    connect(bbtnOK, &QPushButton::clicked, this, &TdlgStockSetup::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TdlgStockSetup::bbtnCancelClick);

    m_keys->loadAll();
    m_keys->markNumberBoxes(bbtnOK->objectName());
    // The import folder lives in the section of the default handheld target;
    // without a target there is nowhere to keep it.
    const QString target = pdaTarget();
    // This box is filled by hand because its section name is itself a setting: the target is read
    // from the file first and then names the section.
    edtDestinationDir->setEnabled(!target.isEmpty());
    edtDestinationDir->setText(
        target.isEmpty() ? QString() : m_keys->file(SetupFile::PdaPalm).readString(target, "DESTINATION_DIR", QString()));
    if (target.isEmpty())
        edtDestinationDir->setToolTip("PdaPalm.ini names no default target ([GENERAL] DEFAULT_TARGET).");
    // Needs the loaded ticks, and must run before markShown: it may untick a box, and that is then
    // part of the shown state and not a change made by the user.
    loadDependants();

    // OK writes what the user changed here and nothing else: a key another
    // workstation changed meanwhile, and one this user left, keep their text.
    m_keys->markShown();
    m_keys->setWriteChangedOnly(true);
    // Does for the folder box what markShown does for the bound keys; apply compares against it.
    m_shownDestinationDir = edtDestinationDir->text();

    // "Continue Closing" follows the outstanding-list choice from now on.
    const int outstanding = m_keys->itemIndex(*m_keys->find("CHECK_NOT_ALLOW_CLOSING_MONTH"));
    // Summary (0) and Detail (1) leave the choice open; None (2), or no selection, locks it. Only
    // the enabled state is set here, so the stored answer stays, whereas a later switch to None
    // also selects the first answer. The signal is connected afterwards, so loading does not
    // trigger that.
    m_keys->control<TRadioGroup>("NOT_ALLOW_CLOSING_MONTH")->setEnabled(outstanding == 0 || outstanding == 1);
    connect(m_keys->control<TRadioGroup>("CHECK_NOT_ALLOW_CLOSING_MONTH"), &TRadioGroup::itemIndexChanged, this,
            &TdlgStockSetup::OutstandingClick);

    // Opening already brings the posting switch and the costing method of the
    // running program up to date with the files.
    STOCK_POST = m_keys->file(SetupFile::Register).readString("STORE", "STOCK_POST", "Y").toUpper();
    // Upper-cased, so the spelling in the file does not matter to comparisons with AVERAGE or
    // LATEST.
    COST_METHOD = m_keys->file(SetupFile::Setup).readString(GENERAL, "COST_METHOD", QString()).toUpper();

    LinkClick(PageStock);
}

TdlgStockSetup::~TdlgStockSetup()
{
    // Clears the pointer only if it still means this object; a newer dialog may have taken it
    // over.
    if (dlgStockSetup == this)
        dlgStockSetup = nullptr;
}

QString TdlgStockSetup::pdaTarget()
{
    // Read from the file at each call, by the constructor and again by apply. A value of blanks
    // counts as no target.
    return m_keys->file(SetupFile::PdaPalm).readString(GENERAL, "DEFAULT_TARGET", QString()).trimmed();
}

QWidget *TdlgStockSetup::buildStockPage()
{
    SetupKeys &k = *m_keys;
    auto *layout = new QGridLayout;

    // This choice is stored as a word, AVERAGE or LATEST, and a missing key counts as LATEST. The
    // two groups after it go by position instead, with "0" for the first entry.
    TRadioGroup *cost = k.radio(this, {SetupFile::Setup, GENERAL, StepCost}, "COST_METHOD", "System Costing Method",
                                {"Average Costing", "Latest Costing"}, "LATEST", {"AVERAGE", "LATEST"}, 1, true);
    TRadioGroup *title = k.radio(this, {SetupFile::Register, "REPORT", StepTitle}, "TITLE_STOCK", "Document Title",
                                 {"Licensee Name Only", "Licensee Name + Company Register No."}, "0");
    TRadioGroup *storeView =
        k.radio(this, {SetupFile::Setup, GENERAL, StepStoreView}, "STORE_VIEW",
                "Name of Store Display at Inventory Document", {"Description", "Other Description", "Short Description"}, "0");
    layout->addWidget(cost, 0, 0);
    layout->addWidget(title, 1, 0);
    layout->addWidget(storeView, 2, 0);

    auto *post = new QVBoxLayout;
    post->addWidget(k.check(this, {SetupFile::Register, "STORE", StepPost}, "STOCK_POST",
                            "Allow Stock Inventory To Do Posting/Updating", KeyRule::FlagY, "Y"));
    auto *sn = grid();
    const KeyPlace serial{SetupFile::Register, GENERAL, StepSerial};
    // whole numbers, bounded as the documents' serial layouts read them
    QLineEdit *column = k.edit(this, serial, "SN_COLUMN", "4");
    column->setMaximumWidth(80);
    QLineEdit *length = k.edit(this, serial, "SN_LENGTH", "20");
    length->setMaximumWidth(80);
    for (const auto &[key, caption, maximum] :
         {std::tuple{"SN_COLUMN", "SN Column", 100.0}, std::tuple{"SN_LENGTH", "SN Length", 1000.0}}) {
        // The binding exists only once k.edit has made it, so the limits are added here. SN_COLUMN
        // may run from 1 to 100 and SN_LENGTH from 1 to 1000, both without decimals.
        KeyBinding *b = k.find(key);
        b->number = true;
        b->decimals = 0;
        b->minimum = 1;
        b->maximum = maximum;
        b->caption = caption;
    }
    row(sn, "SN Column :", column);
    row(sn, "SN Length :", length);
    sn->setColumnStretch(2, 1);
    post->addLayout(sn);
    layout->addWidget(group(this, "Inventory", post), 0, 1);

    const KeyPlace days{SetupFile::Setup, GENERAL, StepDays};
    auto *d = grid();
    d->addWidget(new QLabel("Quotation, Sales Order"), 0, 0);
    row(d, "# Of Document Validity Days", k.spin(this, days, "VALID_DAYS", 0, 99999, "0"));
    d->addWidget(new QLabel("Sales Order"), d->rowCount(), 0);
    row(d, "# Of Customer Shipping Days", k.spin(this, days, "CUST_SHIP_DAYS", 0, 99999, "0"));
    d->addWidget(new QLabel("Purchase Order"), d->rowCount(), 0);
    row(d, "# Of Supplier Shipping Days", k.spin(this, days, "SUPP_SHIP_DAYS", 0, 99999, "0"));
    // Covers rows 1 and 2 of the right column, beside the title and store name groups; the
    // handheld group then starts in row 3.
    layout->addWidget(group(this, "Default # Of Days", d), 1, 1, 2, 1);

    const KeyPlace pda{SetupFile::PdaPalm, GENERAL, StepPda};
    const auto folderButton = [this](const QString &name, QLineEdit *edit) {
        auto *button = ui::makeButton(this, name, "...");
        button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        // The inner lambda copies the pointer to the edit, because it runs long after this builder
        // has returned. Leaving the folder dialog without a choice gives an empty text, and the
        // path then stays as it is.
        connect(button, &QPushButton::clicked, this, [edit] {
            const QString folder = ui::Dialogs::instance().chooseFolder(QString(), edit->text());
            if (!folder.isEmpty())
                edit->setText(os::nativePath(folder));
        });
        return button;
    };
    auto *p = grid();
    QLineEdit *templatePath = k.edit(this, pda, "TEMPLATE_FILE_PATH", QString());
    row(p, "Template.dbf Path :", templatePath, folderButton("btnTemplatePath", templatePath));
    // Made without k.edit and so not a bound key: loadAll and writeStep pass it by, and the
    // constructor and apply look after it.
    edtDestinationDir = ui::makeEdit(this, "DESTINATION_DIR");
    row(p, "Import Details From Path :", edtDestinationDir, folderButton("btnDestinationDir", edtDestinationDir));
    QComboBox *pattern = k.combo(this, pda, "ASCII_FILE_PATTERN", {"None", "Nippon"}, KeyRule::Text, "None");
    pattern->setMinimumWidth(120);
    row(p, "Ascii File Pattern :", pattern);
    layout->addWidget(group(this, "PDA Palm Directories", p), 3, 0, 1, 2);
    // The picture's path has no control on the page. It is carried so that it belongs to the
    // picture step; the default is a bitmap under the program folder.
    k.carry({SetupFile::Register, "LICENSEE", StepPicture}, "LICENSEE_PICTURE_STOCK", KeyRule::Text,
            os::joinPath(AppPath, "Picture/StockW.bmp"));
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
    return page(layout);
}

QWidget *TdlgStockSetup::buildDocumentationPage()
{
    SetupKeys &k = *m_keys;
    lstDocuments = ui::make<QListWidget>(this, "lstDocuments");
    lstDocuments->setFixedWidth(150);
    lstDocuments->setSpacing(2);
    PageDocuments = ui::make<QTabWidget>(this, "PageDocuments");

    // Builds one outer tab and one list entry per document in the same pass, which keeps their
    // numbers equal. The check boxes must all exist before the connections after the loop look
    // them up by key.
    for (const DocTab &tab : documentTabs()) {
        lstDocuments->addItem(tab.caption);
        auto *subPages = ui::make<QTabWidget>(this, tab.name);
        for (const SubPage &sp : tab.pages) {
            auto *v = new QVBoxLayout;
            // The tax page is recognised by its two captions, and its item list in documentTabs is
            // empty. Changing either caption there without changing it here would leave the page
            // blank.
            if (tab.caption == "All Documents" && sp.caption == "Tax") {
                // Captions of the tax columns of the document windows.
                const KeyPlace tax{SetupFile::Setup, GENERAL, StepAllDocuments};
                // The keys of the input side end in _I and those of the output side in _O. The
                // defaults are the column captions themselves.
                auto *in = grid();
                row(in, "Tax Code", k.edit(this, tax, "FORM_TAX_CODE_I", "VAT/GST"));
                row(in, "Tax Pct", k.edit(this, tax, "FORM_TAX_PCN_I", "VAT/GST%"));
                row(in, "Tax Amount", k.edit(this, tax, "FORM_TAX_AMT_I", "VAT/GST$"));
                row(in, "Tax Sum", k.edit(this, tax, "FORM_TAX_COST_I", "VAT/GST+COST"));
                auto *out = grid();
                row(out, "Tax Code", k.edit(this, tax, "FORM_TAX_CODE_O", "VAT/GST"));
                row(out, "Tax Pct", k.edit(this, tax, "FORM_TAX_PCN_O", "VAT/GST%"));
                row(out, "Tax Amount", k.edit(this, tax, "FORM_TAX_AMT_O", "VAT/GST$"));
                row(out, "Tax Sum", k.edit(this, tax, "FORM_TAX_PRICE_O", "VAT/GST+PRICE"));
                out->addWidget(k.check(this, tax, "FORM_INCL_TAX_O", " Incl VAT/GST", KeyRule::FlagT, "F"),
                               out->rowCount(), 1);
                auto *h = new QHBoxLayout;
                h->addWidget(group(this, "Input Tax", in), 0, Qt::AlignTop);
                h->addWidget(group(this, "Output Tax", out), 0, Qt::AlignTop);
                v->addLayout(h);
            }
            for (const DocItem &item : sp.items) {
                // File and section are the same for all items; the step comes from the item, so
                // one page may hold keys of two steps, as the "All Documents" grid page does.
                const KeyPlace place{SetupFile::Setup, GENERAL, item.step};
                if (item.kind == DocItem::Note) {
                    auto *label = new QLabel(item.caption, this);
                    // A note starting with a bracket, such as "(For UserLink Active Only)", is a
                    // remark on the box above it: set in by 22 pixels and in normal type. Other
                    // notes, such as "Cost Adjustment", act as bold headings.
                    label->setContentsMargins(item.caption.startsWith('(') ? 22 : 0, 0, 0, 0);
                    QFont f = label->font();
                    f.setBold(!item.caption.startsWith('('));
                    label->setFont(f);
                    v->addWidget(label);
                } else if (item.kind == DocItem::Edit) {
                    auto *g = grid();
                    QLineEdit *e = k.edit(this, place, item.key, item.missing);
                    e->setMinimumWidth(200);
                    row(g, item.caption, e);
                    g->setColumnStretch(2, 1);
                    v->addLayout(g);
                } else {
                    QCheckBox *b = k.check(this, place, item.key, item.caption, item.rule, item.missing);
                    // The same 22 pixels as for the bracketed notes, so both line up under the box
                    // above.
                    if (item.indent)
                        b->setStyleSheet("margin-left: 22px;");
                    v->addWidget(b);
                }
            }
            // Takes up the spare height, so the items stay together at the top.
            v->addStretch(1);
            subPages->addTab(page(v), sp.caption);
        }
        PageDocuments->addTab(subPages, tab.caption);
    }
    // The tabs themselves are chosen from the list, not by their headers.
    PageDocuments->tabBar()->hide();
    connect(lstDocuments, &QListWidget::itemClicked, this, &TdlgStockSetup::lstDocumentsClick);

    for (const auto &[upper, boxes] : Dependants()) {
        m_dependants.insert(upper, boxes);
        // The lambda needs a copy of its own, as upper is only the loop's name for a list entry.
        const QString key = upper;
        // The signal is clicked and not toggled: it comes from the user alone, so ticks set by
        // loading or by DependantsClick start nothing. DependantsClick therefore has to follow
        // nested boxes itself.
        connect(m_keys->control<QCheckBox>(key), &QCheckBox::clicked, this, [this, key] { DependantsClick(key); });
    }
    // Clicking the duplicate-code alert applies the quantity alert's rule again.
    connect(m_keys->control<QCheckBox>("PROMPT_ALERT_MESSAGE_DUPLICATED_O"), &QCheckBox::clicked, this,
            [this] { DependantsClick("PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH"); });

    auto *layout = new QHBoxLayout;
    layout->addWidget(lstDocuments);
    layout->addWidget(PageDocuments, 1);
    return page(layout);
}

QWidget *TdlgStockSetup::buildClosingPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace closing{SetupFile::Setup, GENERAL, StepClosing};
    const auto purgeItems = [](const QString &suffix) {
        QList<CheckItem> items;
        // Joins caption and key by position and adds the suffix: an empty one gives the month end
        // list, "_Y" the year end list. All seven are off when the key is missing.
        for (int i = 0; i < PurgeItems.size(); ++i)
            items.append({PurgeItems[i], PurgeKeys[i] + suffix, "0"});
        return items;
    };

    auto *m = grid();
    // Between 1 and 18 months can be kept, and a missing key counts as the full 18. The year end
    // has the same limits under a key of its own.
    row(m, "# Month Keep", k.spin(this, closing, "MONTH_TO_REMAIN", 1, 18, "18"));
    // The default "2" is None, the third choice. With neither key in the file the dialog opens
    // with None selected and "Continue Closing" locked on No, its default "1".
    m->addWidget(k.radio(this, closing, "CHECK_NOT_ALLOW_CLOSING_MONTH", "Outstanding Document && Sales List",
                         {"Summary", "Detail", "None"}, "2"),
                 m->rowCount(), 0, 1, 2);
    m->addWidget(k.radio(this, closing, "NOT_ALLOW_CLOSING_MONTH", "Continue Closing", {"Yes", "No"}, "1"),
                 m->rowCount(), 0, 1, 2);
    QListWidget *monthPurge = k.checkList(this, "lstMonthPurge", closing, purgeItems(QString()), KeyRule::Boolean);
    m->addWidget(monthPurge, m->rowCount(), 0, 1, 2);

    auto *y = grid();
    row(y, "# Month Keep", k.spin(this, closing, "MONTH_TO_REMAIN_Y", 1, 18, "18"));
    y->addWidget(k.checkList(this, "lstYearPurge", closing, purgeItems("_Y"), KeyRule::Boolean), y->rowCount(), 0, 1, 2);
    y->setRowStretch(y->rowCount(), 1);

    auto *layout = new QGridLayout;
    layout->addWidget(group(this, "Month End Closing", m), 0, 0);
    layout->addWidget(group(this, "Year End Closing", y), 0, 1);
    // Despite its ending this key belongs to the month end: the _Y here does not mark a year end
    // setting as it does in the purge lists.
    layout->addWidget(k.check(this, closing, "MONTH_BY_STORE_Y", "Month End  - Close by Store", KeyRule::FlagTN, "N"), 1, 0);
    layout->addWidget(k.check(this, closing, "YEAR_BY_STORE_Y", "Year End  - Close by Store", KeyRule::FlagTN, "N"), 1, 1);
    layout->setRowStretch(2, 1);
    return page(layout);
}

QWidget *TdlgStockSetup::buildZebexPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace zebex{SetupFile::Setup, "ZEBEX", StepZebex};
    QCheckBox *erase = k.check(this, zebex, "ZEBEX_DOWNLOAD_DELETE", "Download Delete Data", KeyRule::Boolean, "0");
    // The two terminal flags have no control here; they are bound so that they are loaded and
    // handled with the rest of this step.
    k.carry(zebex, "ZEBEX_TERMINAL", KeyRule::Boolean, "0");
    k.carry(zebex, "ZEBEX_TERMINAL_SN", KeyRule::Boolean, "0");
    auto *g = grid();
    QStringList ports;
    // Offers COM1 to COM9; the stored text is the port's name, not its position in the list.
    for (int i = 1; i <= 9; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    row(g, "Com Port", k.combo(this, zebex, "COM_PORT", ports, KeyRule::Text, "COM1"));
    row(g, "Baud Rate",
        k.combo(this, zebex, "BAUD_RATE", {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200", "300"},
                KeyRule::Text, "9600"));
    row(g, "Parity Check", k.combo(this, zebex, "PARITY_CHECK", {"None", "Even", "Odd", "Mark", "Space"}, KeyRule::Text, "None"));
    row(g, "Data Bit", k.combo(this, zebex, "DATA_BIT", {"7", "8"}, KeyRule::Text, "8"));
    row(g, "Stop Bit", k.combo(this, zebex, "STOP_BIT", {"1", "2"}, KeyRule::Text, "1"));
    g->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout;
    layout->addWidget(erase);
    layout->addWidget(group(this, "Com Port Setting", g));
    layout->addStretch(1);
    return page(layout);
}

QWidget *TdlgStockSetup::buildFtpPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace ftp{SetupFile::Setup, GENERAL, StepFtp};
    auto *g = grid();
    QLineEdit *server = k.edit(this, ftp, "FTPSEND_SERVER", QString());
    server->setMinimumWidth(280);
    row(g, "Ftp Server", server);
    row(g, "User Name", k.edit(this, ftp, "FTPSEND_USER", QString()));
    // Kept in plain text for the other programs that use the account; never shown.
    QLineEdit *password = k.edit(this, ftp, "FTPSEND_PWD", QString());
    // Changes only how the text is displayed; the box still holds the real text, which is what
    // gets compared and written.
    password->setEchoMode(QLineEdit::Password);
    row(g, "Password", password);
    row(g, "Ftp Folder", k.edit(this, ftp, "FTPSEND_FOLDER", QString()));
    // Goes into a new row and into the second column, so it lines up with the edits and not with
    // their labels.
    g->addWidget(k.check(this, ftp, "FTPSEND_PASSIVE", "Passive Mode", KeyRule::FlagT, "F"), g->rowCount(), 1);
    g->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout;
    layout->addWidget(group(this, "FTP Send/Receive", g));
    layout->addStretch(1);
    return page(layout);
}

void TdlgStockSetup::carryApprovers()
{
    const KeyPlace approval{SetupFile::Setup, "APPROVAL", StepAllDocuments};
    for (const char *kind : {"QUOTATION", "ORDER", "DELIVERY", "PURCHASE", "RECEIVING", "ADJUSTMENT", "RETURN", "TRANSFER"})
        for (int n = 1; n <= 2; ++n) {
            // Eight document kinds with two approvers each give 16 pairs of a flag and a name,
            // such as QUOTATION_CHECK_1 with QUOTATION_NAME_1. They lie in a section of their own
            // but are written together with the "All Documents" keys.
            m_keys->carry(approval, QStringLiteral("%1_CHECK_%2").arg(kind).arg(n), KeyRule::Boolean, "0");
            m_keys->carry(approval, QStringLiteral("%1_NAME_%2").arg(kind).arg(n), KeyRule::Text, QString());
        }
    // Shown by no control: "Data Grid Enter To Tab", "Allow Multiple Barcode
    // Scan" and "Only Posted Document Can Print".
    const KeyPlace all{SetupFile::Setup, GENERAL, StepAllDocuments};
    m_keys->carry(all, "DATA_GRID_ENTER_TO_TAB", KeyRule::Boolean, "1");
    m_keys->carry(all, "MULTIPLE_BARCODE_SCAN", KeyRule::FlagTUpper, "F");
    // In apply a change to this key also sets ONLY_POSTED_DOCUMENT_CAN_PRINT, so the two must be
    // kept in step.
    m_keys->carry(all, "POSTED_DOCUMENT_ALLOW_PRINT", KeyRule::Boolean, "0");
    // Belongs to the step of the single documents, unlike the keys above, and so is written in the
    // loop of step 11.
    m_keys->carry({SetupFile::Setup, GENERAL, StepDocuments}, "CURRENCY_EXCL_GST_DELIVERY", KeyRule::FlagT, "F");
}

void TdlgStockSetup::loadDependants()
{
    // A dependant starts enabled only when every box it is indented under is
    // ticked; its own stored value stays as it is.
    QMap<QString, bool> enabled;
    for (const auto &[upper, boxes] : Dependants()) {
        // Collects the answers for all upper boxes before any control is touched. For
        // DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER, a ticked unit price box gives true and an
        // unticked net price box then turns it to false, so it starts disabled. The order of the
        // entries does not matter.
        const bool ticked = m_keys->control<QCheckBox>(upper)->isChecked();
        for (const QString &key : boxes)
            enabled[key] = enabled.value(key, true) && ticked;
    }
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
        m_keys->control<QCheckBox>(it.key())->setEnabled(it.value());
    // Two boxes of the receiving have always loaded their own way.
    m_keys->control<QCheckBox>("CALCULATE_AVG_COST")->setEnabled(true);
    // Here the stored tick is dropped as well, where the other dependants keep theirs and are
    // merely disabled.
    if (!m_keys->control<QCheckBox>("REPLACE_UNIT_COST_RECV")->isChecked())
        m_keys->control<QCheckBox>("REPLACE_UNIT_COST")->setChecked(false);
}

// ---- showing and closing -------------------------------------------------------------------------------

void TdlgStockSetup::FormShow()
{
    TryWriteStockLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Activate", AppPath, QString());
    // Brings the documents page back to its start: each document on its first inner page, and only
    // the first document's tab visible. The list selection is set to match at the end, because
    // setting it from code does not run lstDocumentsClick.
    for (int i = 0; i < PageDocuments->count(); ++i) {
        if (auto *subPages = qobject_cast<QTabWidget *>(PageDocuments->widget(i)))
            subPages->setCurrentIndex(0);
        PageDocuments->setTabVisible(i, i == 0);
    }
    PageDocuments->setCurrentIndex(0);
    lstDocuments->setCurrentRow(0);
}

void TdlgStockSetup::FormClose(bool &)
{
    TryWriteStockLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close", AppPath, QString());
    // Returns the focus to the window that was active when the dialog was created; there may have
    // been none.
    if (m_activeWindow)
        m_activeWindow->activateWindow();
}

void TdlgStockSetup::LinkClick(int page)
{
    // One number marks the link and selects the page, which is why links and pages must be in the
    // same order. The constructor calls this too, to open on the stock page.
    PanelLinks->mark(page);
    PageControl1->setCurrentIndex(page);
}

void TdlgStockSetup::lstDocumentsClick()
{
    const int selected = lstDocuments->currentRow();
    // The current row can remain set although it is no longer selected, or there may be none at
    // all; in these cases the page on view stays.
    if (selected < 0 || !lstDocuments->currentItem() || !lstDocuments->currentItem()->isSelected())
        return;
    // The tab headers are hidden, so the list is the way to switch; keeping a single tab visible
    // also stops the keyboard from reaching the others.
    for (int i = 0; i < PageDocuments->count(); ++i)
        PageDocuments->setTabVisible(i, i == selected);
    PageDocuments->setCurrentIndex(selected);
}

void TdlgStockSetup::OutstandingClick()
{
    const int outstanding = m_keys->control<TRadioGroup>("CHECK_NOT_ALLOW_CLOSING_MONTH")->itemIndex();
    auto *cont = m_keys->control<TRadioGroup>("NOT_ALLOW_CLOSING_MONTH");
    // Choosing None locks "Continue Closing" and sets it to Yes, its first entry. The previous
    // answer is not remembered, so going back to Summary or Detail unlocks the group with Yes
    // still selected.
    if (outstanding == 2) {
        cont->setEnabled(false);
        cont->setItemIndex(0);
    } else {
        cont->setEnabled(true);
    }
}

void TdlgStockSetup::DependantsClick(const QString &key)
{
    const bool ticked = m_keys->control<QCheckBox>(key)->isChecked();
    // A key without an entry gives an empty list, so nothing happens. Unticking
    // SHOW_SELLING_PRICE_TRANSFER clears the net price box, which has an entry of its own, so the
    // call repeats and clears the item remark box under it.
    for (const QString &dependant : m_dependants.value(key)) {
        QCheckBox *box = m_keys->control<QCheckBox>(dependant);
        if (!ticked) {
            // Must come before the nested call, which reads this box's tick to decide what to do
            // with its own dependants.
            box->setChecked(false);
            box->setEnabled(false);
            // Boxes indented under this one follow it.
            if (m_dependants.contains(dependant))
                DependantsClick(dependant);
        } else {
            // Only makes the box available; a tick cleared earlier does not come back.
            box->setEnabled(true);
        }
    }
}

// ---- OK, Apply, Cancel ------------------------------------------------------------------------------------

void TdlgStockSetup::bbtnOKClick()
{
    // Closes only after a complete apply. If the input was refused or a step failed, the dialog
    // stays open with the user's entries.
    if (bbtnApplyClick())
        accept();
}

void TdlgStockSetup::bbtnCancelClick()
{
    reject();
}

bool TdlgStockSetup::bbtnApplyClick()
{
    // Checked before apply starts, so input that is refused leaves the files and the globals
    // untouched.
    if (const QString refused = m_keys->refusal(); !refused.isEmpty()) {
        ui::showError(refused);
        return false;
    }
    // The result is false when apply ends in an error, which keeps bbtnOKClick from closing the
    // dialog.
    return ui::RunGuarded([this] { apply(); });
}

void TdlgStockSetup::apply()
{
    // Works through the steps in a fixed order: a group is written first, then the globals that
    // depend on it are set. An error leaves the earlier groups written, and since markShown is not
    // reached, the shown state remains the old one for the next attempt.
    SetupKeys &k = *m_keys;
    ini::IniFile &reg = k.file(SetupFile::Register);
    ini::IniFile &setup = k.file(SetupFile::Setup);

    // 1. The company panel of the status bar.
    if (frmSystem)
        if (QLabel *company = frmSystem->statusPanel(3))
            company->setText(LICENSEE_NAME + " : " + DEFAULT_STORE);
    // 2. Posting switch.
    k.writeStep(StepPost);
    // (missing, the switch reads as the dialog opened it: on)
    STOCK_POST = reg.readString("STORE", "STOCK_POST", "Y").toUpper();
    // 3. Costing method.
    k.writeStep(StepCost);
    // Taken from the file and not from the control: an unchanged key is not written, so the file
    // may hold a newer value from another workstation, and the program should follow that.
    COST_METHOD = setup.readString(GENERAL, "COST_METHOD", QString()).toUpper();
    // 4. Serial-number column and length.
    k.writeStep(StepSerial);
    SN_COLUMN = k.text(*k.find("SN_COLUMN"));
    SN_LENGTH = k.text(*k.find("SN_LENGTH"));
    // 5. Document title.
    k.writeStep(StepTitle);
    // The register number is loaded only when the second title form is chosen; for the first it is
    // emptied, so a number from an earlier setting does not linger.
    LICENSEE_REG = k.itemIndex(*k.find("TITLE_STOCK")) == 1 ? reg.readString("LICENSEE", "LICENSEE_REG", QString())
                                                            : QString();
    // 6. Store name shown in the documents.
    k.writeStep(StepStoreView);
    STORE_VIEW = setup.readString(GENERAL, "STORE_VIEW", "0");
    // 7. Day counts.
    k.writeStep(StepDays);
    // The three day counts are taken as stored texts after the write, for the same reason as the
    // costing method.
    VALID_DAYS = k.storedText(*k.find("VALID_DAYS"));
    CUST_SHIP_DAYS = k.storedText(*k.find("CUST_SHIP_DAYS"));
    SUPP_SHIP_DAYS = k.storedText(*k.find("SUPP_SHIP_DAYS"));
    // 8. Wallpaper; the main window's background is loaded again.
    k.writeStep(StepPicture);
    // The background is replaced only if the search yields an existing file; otherwise, or without
    // a main window, the present one stays.
    const QString picture = os::findFile(LICENSEE_PICTURE);
    if (frmSystem && frmSystem->mdi() && QFileInfo(picture).isFile())
        frmSystem->mdi()->area()->setBackground(QPixmap(picture));
    // 9. Handheld folders.
    const QString target = pdaTarget();
    // Written only when there is a target section and the user changed the folder; a value another
    // workstation stored meanwhile is otherwise kept.
    if (!target.isEmpty() && edtDestinationDir->text() != m_shownDestinationDir)
        k.file(SetupFile::PdaPalm).writeString(target, "DESTINATION_DIR", edtDestinationDir->text());
    k.writeStep(StepPda);
    // 10. "All Documents" and the approvers; the program follows at once.
    k.writeStep(StepAllDocuments);
    // A second key that mirrors the first as T or F. It is written only on a change, so the
    // comparison with the shown state must still hold here; renewing that state before this point
    // would skip the mirror.
    if (k.changed(*k.find("POSTED_DOCUMENT_ALLOW_PRINT")))
        setup.writeString(GENERAL, "ONLY_POSTED_DOCUMENT_CAN_PRINT",
                          k.isChecked(*k.find("POSTED_DOCUMENT_ALLOW_PRINT")) ? "T" : "F");
    // Reads a key back from the file in upper case, so "t" and "T" give the same global. The
    // second argument is the value used when the key is missing.
    const auto upper = [&](const char *key, const char *def) { return setup.readString(GENERAL, key, def).toUpper(); };
    SHOW_BARCODE_ALL = upper("SHOW_BARCODE_ALL", "F");
    SHOW_ALU_ALL = upper("SHOW_ALU_ALL", "F");
    SHOW_OTHERDESC_ALL = upper("SHOW_OTHERDESC_ALL", "F");
    SHOW_PERCENTAGE_FIGURE_ALL = upper("SHOW_PERCENTAGE_FIGURE_ALL", "F");
    NOT_ALLOW_KEY_INACTIVE_ITEM = upper("NOT_ALLOW_KEY_INACTIVE_ITEM", "F");
    NO_RECALL_INVALIDATE_DOCUMENT = upper("NO_RECALL_INVALIDATE_DOCUMENT", "F");
    REPLACE_DOC_DATE_WITH_POST_DATE = upper("REPLACE_DOC_DATE_WITH_POST_DATE", "F");
    AUTO_EFFECT_VALID_SHIPPING_DATE = upper("AUTO_EFFECT_VALID_SHIPPING_DATE", "F");
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = upper("PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH", "F");
    NOT_ACCEPT_THE_ITEM = upper("NOT_ACCEPT_THE_ITEM", "F");
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = upper("NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER", "T");
    NOT_ALLOW_CHANGE_REFERENCE_NO = upper("NOT_ALLOW_CHANGE_REFERENCE_NO", "T");
    // 11. The other document kinds, the batch-update switch last.
    for (const KeyBinding &b : k.bindings())
        if (b.step == StepDocuments && b.key != "CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT")
            k.write(b);
    // Has to follow the loop, which is where this key is written; before it, the global would
    // receive the old value.
    PROMPT_ALERT_MESSAGE_DUPLICATED_O = setup.readString(GENERAL, "PROMPT_ALERT_MESSAGE_DUPLICATED_O", "F");
    k.write(QStringLiteral("CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT"));
    CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT =
        setup.readString(GENERAL, "CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT", "F");
    // 12. Closing, 13. handheld cradle, 14. FTP account.
    k.writeStep(StepClosing);
    k.writeStep(StepZebex);
    k.writeStep(StepFtp);
    // what is written now is what the dialog shows: a second Apply writes
    // only what changed after it
    k.markShown();
    // The folder box is outside markShown, so its comparison text is renewed separately; without
    // this, a second apply would write the same folder again.
    m_shownDestinationDir = edtDestinationDir->text();
    // 15.
    TryWriteStockLog("#3  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Post", AppPath,
                     "Setting Changed");
}
