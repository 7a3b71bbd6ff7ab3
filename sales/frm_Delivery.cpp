/*
 * Runs the delivery window on top of the shared sales document form: the header with its linked
 * sales order, the line grid, packing and reservation commands, tax and currency tools, and file
 * import and export. The constructor reads the setup options first, then builds the header,
 * commands, fixed column, tax tools and file commands, and at the end applies the listed store.
 * Handlers check the state of the header and line tables of module(), the state they share, and
 * then pass the current document id to free functions that do the database work. Choosing a store,
 * folder or sub-document ends in lvStockMainOLSelectItem, which works out the order list, the
 * customer lock and the grid's editability again. Several dialogs are reached through function
 * members set here, so they can be replaced without touching the handlers.
 */
#include "frm_Delivery.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "DeliveryFiles.h"
#include "DeliveryPacking.h"
#include "dlg_DeliveryInfo.h"
#include "dlg_IntrBillNoteInfo.h"
#include "dlg_SendCommit.h"
#include "dlg_StockEntry.h"

#include "SalesDocTools.h"
#include "SalesMoney.h"
#include "SalesPosting.h"
#include "dlg_ChangeAddr.h"
#include "dlg_GSTAdjust.h"
#include "DeliveryTaxTools.h"
#include "SalesHooks.h"
#include "documents/dlg_ChangeDetails.h"

#include "documents/DocumentKind.h"
#include "documents/dlg_BatchProgress.h"
#include "documents/DocumentPrintParts.h"
#include "documents/LedgerRules.h"
#include "documents/LineCommandChecks.h"
#include "documents/PrintRefusal.h"
#include "documents/dlg_SNEntry.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/FeatureRegistry.h"
#include "shell/dlg_SmallWindows.h"
#include "shell/GuardedFactory.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/RunGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QLineEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>

namespace sales {

const QString ClearAllAskText = QStringLiteral("Are You Sure Want to [CLEAR] All ?");
const QString ClearAllDoneText = QStringLiteral("[CLEAR] All done !");
const QString SetDefaultDoneText = QStringLiteral("Set Default Done!");
const QString CustomerNotFoundText = QStringLiteral("Customer Not Found !");
const QString DeliveryPrintRight = QStringLiteral("PRDELY");
const QString NoSerialTrackingText = QStringLiteral("No Serial Number Tracking !");

// The options are a snapshot taken when the window is built; a later change in the setup file does
// not reach them, except for the tax rate, which BitBtn1Click updates in both places.
DeliveryOptions DeliveryOptions::FromProgram()
{
    ini::IniFile setup(SetupIni());
    // Trims and upper-cases, so "t" and " T " both compare equal to "T". Any other text, "Y" or
    // "1" included, leaves a switch off.
    const auto upper = [&](const char *key, const QString &def) {
        return setup.readString("GENERAL", key, def).trimmed().toUpper();
    };
    DeliveryOptions o;
    o.newReturnRefNo = upper("NEW_RETURN_REFNO_DELIVERY", "F") == "T";
    o.onlyValidOrders = NO_RECALL_INVALIDATE_DOCUMENT.trimmed().toUpper() == "T";
    // Kept as text, because it is only shown as a tool tip and written back as typed.
    o.taxRate = setup.readString("GENERAL", "TAX_RATE", "0");
    // Without the key the export goes to AppPath; a key present but blank gives an empty name, for
    // which the constructor creates no folder.
    o.exportFolder = setup.readString("GENERAL", "POSTING_EXPORT_FOLDERNAME", AppPath).trimmed();
    o.exportOnPosting = upper("POSTING_EXPORT_CURRTOTOL_DELIVERY", "F") == "T";
    return o;
}

// Puts the sub-document clause in front of the shared folder filter. With returns numbered apart
// and "DR" asked for, the clause compares S_SUB_DOCUMENT with the quoted DR; with the switch off
// subDocument is ignored altogether.
QString DeliveryFolderFilter(documents::Folder folder, const QString &store, const QString &subDocument,
                             bool newReturnRefNo, const PickListUser &user)
{
    const QString prefix = newReturnRefNo ? "S_SUB_DOCUMENT=" + db::quoted(subDocument) + " And " : QString();
    return prefix + SalesFolderFilter("D", folder, store, user);
}

// Builds the condition with a question mark for each value, so the values must be added in the
// order of the marks in the text: date, store, then user or group. With onlyValid set and a linked
// user there are three marks and three values; with neither, just the store.
PickCondition DeliveryOrderPickFilter(const QString &store, bool onlyValid, const QDate &today,
                                      const PickListUser &user)
{
    PickCondition c;
    if (onlyValid) {
        // The comparison is strict and starts from yesterday, so an order valid until today is
        // still offered: on the 10th the value is the 9th, and a valid date of the 10th passes
        // while the 9th fails.
        c.sql = QStringLiteral("S_ValidDate > ? and ");
        c.values << documents::DayOf(today.addDays(-1));
    }
    c.sql += QStringLiteral("S_Document = 'S' and S_Status = 'P' and S_Settle <> 'Y' and S_Settle <> 'C'"
                            " and S_Store_From = ?");
    c.values << store;
    // A link type of 0 means no restriction by user. Otherwise the order must carry the user's
    // group in S_APPROVE_NAME_1 or the user's code in S_SalesPerson, never both tests at once.
    if (user.linkType != 0) {
        c.sql += user.byGroup ? QStringLiteral(" and S_APPROVE_NAME_1 = ?") : QStringLiteral(" and S_SalesPerson = ?");
        c.values << (user.byGroup ? user.group : user.code);
    }
    return c;
}

// Three gates in turn: the folder, a customer, then the status. The folder is recognised by its
// caption, compared exactly, so renaming or translating the list entries "Hold" and "Locked" would
// make the grid read-only everywhere.
bool DeliveryLineGridEditable(const QString &folderCaption, const QString &customer, const QString &status,
                              const QString &stockPost)
{
    if (folderCaption != "Hold" && folderCaption != "Locked")
        return false;
    if (customer.trimmed().isEmpty())
        return false;
    const QString s = status.trimmed();
    // A held document is editable in either folder. A locked one needs the stock posting setting
    // at "Y" as well, so status "L" with "N" stays read-only.
    return s == "H" || (s == "L" && stockPost.trimmed().toUpper() == "Y");
}

// Works out the printed columns of one line from its stored figures, without touching the
// database. Each division is guarded by its own test, so a line without quantity or discount
// leaves the figures concerned at their initial values.
PrintedLineValues DeliveryPrintedLine(const PrintedLineInput &in)
{
    const auto round = [](int digits, double v) { return RoundValue(digits, 0, true, v); };
    PrintedLineValues v;
    const bool incl = in.inclGst.trimmed() == "T";
    // Takes the tax out of a total that includes it: 107 at 7 percent gives 107 / 1.07 = 100. A
    // total that excludes tax is used as it stands.
    const double exclusive = incl ? in.total / ((in.gstPercent + 100) / 100) : in.total;
    if (in.qty != 0) {
        v.netUnitPrice = round(AmtRoundDigits, exclusive);
        // The line's discount spread over its quantity: 10 on a quantity of 4 prints as 2.50 each.
        v.itemDisc = round(AmtRoundDigits, in.discount / in.qty);
    }
    // The stored total is already after discount, so the price before it is the sum of both. A
    // discount of 10 and a total of 90 give 100, hence 10 percent. A discount that cancels the
    // total exactly would make this zero, which the test below keeps out of the division.
    const double gross = in.discount + in.total;
    if (in.discount != 0 && gross != 0)
        v.percentage = round(RatRoundDigits, in.discount / gross * 100);
    v.priceExclGst = round(AmtRoundDigits, exclusive);
    // Tax counts as income only when there is no GST number. For a total of 107 including 7
    // percent and a cost of 60, profit is 40 with a GST number and 47 without one.
    v.profit = round(CosRoundDigits,
                     (in.gstNo.trimmed().isEmpty() ? in.total : v.priceExclGst) - in.costTotal);
    v.rspTotal = in.defaultPrice * in.qty;
    // Goods on their way out are still in the stored balance, so they are taken off here: 20 in
    // stock with 5 in transit prints 15.
    v.balanceWh = in.balance - in.transitOut;
    return v;
}

// The column decides the background and the row decides the font, independently of each other. A
// field not listed, or a row neither committed nor serial-tracked, leaves its colour invalid,
// which the delegate takes as "keep what the grid would paint".
DeliveryCellColours DeliveryLineColours(const QString &field, bool serialItem, bool committed)
{
    DeliveryCellColours c;
    const QString f = field.toUpper();
    if (f == "DESCRIPTION" || f == "COLOR" || f == "SIZE" || f == "STOCKPACK")
        c.background = ui::fromBgr(0xE3E3E3);   // the 3-D light colour
    else if (f == "S_BARCODE" || f == "ALU" || f == "OTHERDESC")
        c.background = ui::fromBgr(0xFFF1D2);
    else if (f == "PERCENTAGE" || f == "NETUNITPRICE" || f == "ITEMDISC")
        c.background = ui::fromBgr(13492430);
    else if (f == "S_COST" || f == "S_COSTTOTAL")
        c.background = ui::fromBgr(0x00FFFF);   // yellow
    else if (f == "PROFIT")
        c.background = ui::fromBgr(16502782);
    else if (f == "S_LOCALCOSTTOTAL" || f == "S_LOCALCOST")
        c.background = ui::fromBgr(33023);
    // Tested before the serial flag, so a committed line of a serial-tracked item shows in maroon,
    // not blue.
    if (committed)
        c.font = ui::fromBgr(0x000080);   // maroon
    else if (serialItem)
        c.font = ui::fromBgr(0xFF0000);   // blue
    return c;
}

} // namespace sales

using namespace sales;

namespace {

// The delivery's line colours: the column's background and the row's font.
class DeliveryColourDelegate : public ui::FieldTextDelegate {
public:
    using ui::FieldTextDelegate::FieldTextDelegate;

protected:
    // The base class fills the option first; setting colours before that call would let it
    // overwrite them.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        ui::FieldTextDelegate::initStyleOption(option, index);
        // Selected cells keep the selection's own colours, otherwise the column background would
        // hide which row is current.
        if (option->state & QStyle::State_Selected)
            return;
        // The cast needs the grid's model to be the dataset model itself. With a proxy model in
        // between it gives null and the lines lose their colours without any error.
        const auto *model = qobject_cast<const ui::DatasetModel *>(index.model());
        if (!model || index.column() >= model->columnCount())
            return;
        db::Dataset &ds = model->dataset();
        // Reads by row number, so painting does not have to move the dataset's current record. A
        // missing field, or a row beyond the record count, reads as empty and so counts as neither
        // serial-tracked nor committed.
        const auto value = [&](const char *name) {
            const db::Field *f = ds.findField(name);
            return f && index.row() < ds.recordCount() ? ds.rowValue(index.row(), f->index()).toString().trimmed()
                                                       : QString();
        };
        const DeliveryCellColours c = DeliveryLineColours(model->column(index.column()).field, value("SN") == "T",
                                                          value("S_SUPPLIER") == "COMMIT");
        if (c.background.isValid())
            option->backgroundBrush = c.background;
        if (c.font.isValid())
            option->palette.setColor(QPalette::Text, c.font);
    }
};

} // namespace

TfrmDelivery::TfrmDelivery(QWidget *parent) : TfrmSalesDocument("D", parent)
{
    // Has to come first: the export folder, the folder filter, the tax rate's tool tip and the
    // returns check box all read these options further down.
    m_options = DeliveryOptions::FromProgram();
    // May be null when the base form carries no tools object; later uses test it before they rely
    // on it.
    m_tools = findChild<SalesDocTools *>("SalesDocTools");
    // the posting export's folder, made with its parents when it is missing
    if (m_options.exportOnPosting && !m_options.exportFolder.isEmpty() && !QDir(m_options.exportFolder).exists() &&
        !QDir().mkpath(m_options.exportFolder))
        throw std::runtime_error(("Cannot create " + m_options.exportFolder).toStdString());
    // besides the deliveries' own folder, the invoices' and the returns'
    const QString pdfRoot = windowSettings().pdfFolder.trimmed();
    // Without a configured PDF folder nothing is created. The folders belong to the year in which
    // the window is opened, and one that cannot be made ends the constructor with an exception, so
    // the window does not open.
    if (!pdfRoot.isEmpty())
        for (const QString &sub : {QStringLiteral("Invoice"), QStringLiteral("DeliveryReturn")}) {
            const QString folder = documents::DocumentPdfFolder(pdfRoot, QDate::currentDate().year(), sub);
            if (!QDir().mkpath(folder))
                throw std::runtime_error(("Cannot CREATE " + folder).toStdString());
        }
    // Starts without a sub-document; selectSubDocument later sets this and m_subDocument together,
    // and the two must stay equal.
    module().SubDocumentMode.clear();
    // the folder's list with the sub-document first while returns are
    // numbered apart; the frame adds the user's clause
    module().folderFilter = [this](documents::Folder folder) {
        // Store and sub-document are read when the filter is asked for, not when it is installed,
        // so the sub-document buttons change the list without installing it again.
        return DeliveryFolderFilter(folder, module().Store, m_subDocument, m_options.newReturnRefNo, {});
    };
    buildDeliveryHeader();
    buildDeliveryCommands();
    buildFixedColumn();
    buildTaxTools();
    // the line's balance is the listed store's; the warehouse table serves
    // only the balance less transit, open while that column shows
    m_balances = std::make_unique<db::Table>(module().stk(), "STK_MOVEMENT");
    m_balances->setObjectName("tblMovementBal");
    // The index names the same two fields, in the same order, as the lookup below searches by.
    m_balances->setIndexFieldNames("S_STORE;S_PLULINKID");
    // The line's Balance is looked up by store and item together, since the item's link id alone
    // would match the rows of several stores.
    if (db::Field *balance = module().tblSLedger().findField("Balance"))
        balance->setLookup(m_balances.get(), "S_STORE;S_PLULINKID", "S_STORE;S_PLULINKID", "S_BALANCE");
    buildFileCommands();

    // the line colours on every column but the code's, which keeps the item box
    if (auto *model = qobject_cast<ui::DatasetModel *>(wwDBGrid2->model())) {
        // One delegate serves all the coloured columns and belongs to the grid, which deletes it.
        auto *colours = new DeliveryColourDelegate(wwDBGrid2);
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->column(i).field != "S_PLUCODE")
                wwDBGrid2->setItemDelegateForColumn(i, colours);
    }
    // The feature is created by name and owned here, so it is deleted on both paths. A widget that
    // is not a dialog is dropped without being shown.
    salesOrderRetrieval = [] {
        QWidget *dialog = CreateFeature("TdlgSalesOrder");
        if (auto *modal = qobject_cast<QDialog *>(dialog)) {
            modal->exec();
            delete modal;
        } else {
            delete dialog;
        }
    };
    // The dialog takes its arguments in another order than this function: type and quantity come
    // before the item's link id and the line's sequence number.
    serialEntry = [this](const QString &id, int seqNo, const QString &plulinkid, int qty, const QString &type) {
        TdlgSNEntry dialog(module(), QStringLiteral("Y"), this);
        dialog.Load(SerialNumberEntry99, id, type, qty, plulinkid, seqNo);
    };
    // The store is remembered before the shared handler runs, because that handler is what may
    // change it. Picking the same store again therefore counts as no change and does not throw the
    // user back to the In Box.
    wwDBLookupComboDlg11->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        const QString before = module().Store;
        wwDBLookupComboDlg11CloseUp(modified);
        StoreChosen(module().Store != before);
    };
    // Needs the header's check box and store name and the open-ready balance table, so it has to
    // stay after the builders and after m_balances is created.
    StoreChosen(false);
    // Moving to another header changes whether there are lines, a customer and an editable status,
    // so both are worked out again. False keeps the focus where the user has it.
    connect(&module().tblMLedger(), &db::Dataset::currentRowChanged, this, [this] {
        SetCustomerLock(false);
        ApplyLineGridEditability();
    });
}

TfrmDelivery::~TfrmDelivery() = default;

// ---- the header --------------------------------------------------------------------------

void TfrmDelivery::buildDeliveryHeader()
{
    db::Table &h = module().tblMLedger();
    auto *dates = GroupBox5->findChild<QFormLayout *>();
    // the sales order: typed, or chosen among the posted ones of the store
    DBEdit5 = new TDBEdit(GroupBox5);
    DBEdit5->setObjectName("DBEdit5");
    DBEdit5->setDataField(&h, "S_REFNO_CALL");
    DBEdit5->setMinimumWidth(DBEdit5->fontMetrics().averageCharWidth() * 11);
    // Qt sends this on Enter as well as on leaving the box, so the handler can run twice for one
    // number; it does nothing unless the header is being edited.
    connect(DBEdit5, &QLineEdit::editingFinished, this, [this] { DBEdit5Exit(); });
    // the box is full of zeros while no order is linked: entered by a click
    // as by Tab, it chooses them whole so that the digits typed replace them
    DBEdit5->installEventFilter(this);
    // Has no SQL yet. RefreshSalesOrders gives it the text and values that suit the store, the day
    // and the user.
    m_orders = std::make_unique<db::Query>(module().stk());
    m_orders->setObjectName("tblMSalesOrder");
    SalesOrderPick = new TLookupComboDg(GroupBox5);
    SalesOrderPick->setObjectName("wwDBLookupComboDlg2");
    SalesOrderPick->Caption = "Sales Order";
    SalesOrderPick->LookupTable = m_orders.get();
    SalesOrderPick->LookupField = "S_REFNO";
    SalesOrderPick->setSelected({"S_REFNO\t10\tRef.No.", "S_STORE_KEY\t6\tProc.At", "S_DATE\t10\tDoc.Date",
                                 "S_CUSTOMER\t10\tCustomer", "S_SALESPERSON\t8\tSales Person",
                                 "S_NETTOTAL\t12\tGrand Total", "S_DEPOSIT\t12\tDeposit", "S_REMARK\t20\tRemark"});
    // narrow (the number is typed in the box beside it), never narrower
    // than its box and button need
    SalesOrderPick->setMaximumWidth(std::max(SalesOrderPick->fontMetrics().averageCharWidth() * 6,
                                             SalesOrderPick->minimumSizeHint().width()));
    SalesOrderPick->setToolTip("Posted sales orders of the store");
    // The choice passes through three callbacks: opening clears the flag, closing the dialog sets
    // it when the user accepted, and the close-up acts on it. Without the reset here an earlier
    // choice could be applied after a cancelled dialog.
    SalesOrderPick->OnDropDown = [this](TLookupComboDg &) {
        m_orderChosen = false;
        RefreshSalesOrders(true);
    };
    SalesOrderPick->OnCloseDialog = [this](TfrmLookupDlg &dialog, bool &) {
        m_orderChosen = dialog.result() == QDialog::Accepted;
    };
    // The "modified" argument is left unused; the accepted dialog decides. Choosing the same order
    // again thus copies its values again.
    SalesOrderPick->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool) {
        SalesOrderPickCloseUp(m_orderChosen);
        m_orderChosen = false;
    };
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(DBEdit5);
    orderRow->addWidget(SalesOrderPick);
    dates->addRow("Sales Order", orderRow);

    // the order's date and the sub-document, shown only
    auto *orderDate = new TDBEdit(GroupBox5);
    orderDate->setObjectName("edSalesOrderDate");
    orderDate->setDataField(&h, "SalesOrderDate");
    orderDate->setReadOnly(true);
    orderDate->setMaximumWidth(orderDate->fontMetrics().averageCharWidth() * 11);
    auto *sub = ui::make<QComboBox>(GroupBox5, "cboSubDocument");
    sub->addItems({"Supply", "Return"});
    sub->setEnabled(false);
    dates->addRow("S.O.Date", orderDate);
    dates->addRow("Sub.Doc.", sub);
    // Follows the current header. "DR" shows as Return; any other value, and an empty or closed
    // table, shows as Supply.
    connect(&h, &db::Dataset::currentRowChanged, sub, [sub, &h] {
        const bool ret = h.active() && !h.isEmpty() && h["S_SUB_DOCUMENT"].asTrimmed().toUpper() == "DR";
        sub->setCurrentIndex(ret ? 1 : 0);
    });

    // the invoice and its account, shown only, on one row
    auto *document = GroupBox1->findChild<QFormLayout *>();
    InvoiceNo = new TDBEdit(GroupBox1);
    InvoiceNo->setObjectName("DBEdit2Invoice");
    InvoiceNo->setDataField(&h, "S_INVOICENO");
    InvoiceNo->setReadOnly(true);
    // the account is one of the account master's codes, chosen from the list
    m_accounts = std::make_unique<db::Query>(module().app(), "Select M_CODE, M_DESC From MAS_ACCT Order by M_CODE");
    m_accounts->setObjectName("tblAcctCode");
    AcctCode = new TLookupComboDg(GroupBox1);
    AcctCode->setObjectName("cboAccountCode");
    AcctCode->Caption = "Acct Code";
    AcctCode->LookupTable = m_accounts.get();
    AcctCode->LookupField = "M_CODE";
    AcctCode->setSelected({"M_CODE\t20\tAcct Code", "M_DESC\t40\tDescription"});
    AcctCode->setDataSource(&h, "S_ACCTCODE");
    AcctCode->setFixedWidth(AcctCode->fontMetrics().averageCharWidth() * 12);
    // Read again at every opening, so account codes added while this window is open can be chosen.
    AcctCode->OnDropDown = [this](TLookupComboDg &) { ui::RunGuarded([&] { m_accounts->refresh(); }); };
    AcctCodeLabel = new QLabel("Acct Code", GroupBox1);
    auto *invoiceRow = new QHBoxLayout;
    invoiceRow->addWidget(InvoiceNo);
    invoiceRow->addWidget(AcctCodeLabel);
    invoiceRow->addWidget(AcctCode);
    InvoiceLabel = new QLabel("Invoice No.", GroupBox1);
    document->addRow(InvoiceLabel, invoiceRow);
    // Boxes and labels are hidden one by one because the form row is shared; leaving one out would
    // show a lone label or field when invoices are switched off.
    for (QWidget *w : std::initializer_list<QWidget *>{InvoiceNo, InvoiceLabel, AcctCode, AcctCodeLabel})
        w->setVisible(windowSettings().invoice);

    // the currency, with its rate
    auto *customer = GroupBox3->findChild<QFormLayout *>();
    CurrencyRow = new QWidget(GroupBox3);
    auto *currency = new QHBoxLayout(CurrencyRow);
    currency->setContentsMargins(0, 0, 0, 0);
    // the currency chosen from the list, its rate beside it, "=" writing both into the lines
    m_currencies = std::make_unique<db::Query>(module().app(), "Select * From MAS_EXCHANGE Order by M_CODE");
    m_currencies->setObjectName("tblCurrency");
    wwDBLookupCombo8 = new TLookupComboDg(CurrencyRow);
    wwDBLookupCombo8->setObjectName("wwDBLookupCombo8");
    wwDBLookupCombo8->Caption = "Currency";
    wwDBLookupCombo8->LookupTable = m_currencies.get();
    wwDBLookupCombo8->LookupField = "M_CODE";
    wwDBLookupCombo8->setSelected({"M_CODE\t8\tCode", "M_DESC\t30\tDescription", "M_FOREIGN\t10\tForeign",
                                   "M_LOCAL\t10\tLocal"});
    wwDBLookupCombo8->setDataSource(&h, "S_CURRENCY");
    wwDBLookupCombo8->setFixedWidth(wwDBLookupCombo8->fontMetrics().averageCharWidth() * 9);
    wwDBLookupCombo8->OnDropDown = [this](TLookupComboDg &) { ui::RunGuarded([&] { m_currencies->refresh(); }); };
    // The field itself is written by the data binding; this handler only brings the rate along
    // with the code.
    wwDBLookupCombo8->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupCombo8CloseUp(modified);
    };
    currency->addWidget(wwDBLookupCombo8);
    auto *local = new TDBEdit(CurrencyRow);
    local->setObjectName("edS_LOCAL");
    local->setDataField(&h, "S_LOCAL");
    local->setMinimumWidth(local->fontMetrics().averageCharWidth() * 6);
    local->setMaximumWidth(local->fontMetrics().averageCharWidth() * 10);
    currency->addWidget(local);
    SpeedButton1 = ui::makeButton(CurrencyRow, "SpeedButton1", "=");
    SpeedButton1->setFixedWidth(SpeedButton1->fontMetrics().averageCharWidth() * 3);
    SpeedButton1->setToolTip("Currency values of the lines from the header's rate");
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    currency->addWidget(SpeedButton1);
    customer->addRow("Currency", CurrencyRow);
    CurrencyRow->setVisible(windowSettings().currency);
    // The row's label belongs to the form layout and not to CurrencyRow, so hiding the row's
    // widget would leave it standing alone.
    if (auto *label = customer->labelForField(CurrencyRow))
        label->setVisible(windowSettings().currency);

    // the default tax rate of new headers
    auto *taxRow = new QHBoxLayout;
    TaxRate = new TDBEdit(GroupBox5);
    TaxRate->setObjectName("wwDBEdit2");
    TaxRate->setDataField(&h, "S_TAXRATE");
    TaxRate->setMinimumWidth(TaxRate->fontMetrics().averageCharWidth() * 7);
    // Shows the stored default, so the user can compare it with the rate of the header in the box.
    TaxRate->setToolTip(m_options.taxRate);
    BitBtn1 = ui::makeButton(GroupBox5, "BitBtn1", "Set Default");
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    taxRow->addWidget(TaxRate);
    taxRow->addWidget(BitBtn1);
    dates->addRow("Tax %", taxRow);

    // the store's warehouse costing and the returns' own numbering, shown only
    WarehouseCosting = ui::make<QCheckBox>(GroupBox1, "cbWarehouseCosting");
    WarehouseCosting->setText("WAREHOUSE COSTING");
    WarehouseCosting->setEnabled(false);
    ReturnNewRefNo = ui::make<QCheckBox>(GroupBox1, "cbReturnNewRefNo");
    ReturnNewRefNo->setText("RETURN WITH NEW REF.NO.");
    ReturnNewRefNo->setEnabled(false);
    ReturnNewRefNo->setChecked(m_options.newReturnRefNo);
    document->addRow(WarehouseCosting);
    document->addRow(ReturnNewRefNo);

    // the sales order's button, named after it, enabled with Update
    bbtnSalesOrder = ui::makeButton(GroupBox4, "bbtnSalesOrder", QString());
    bbtnSalesOrder->setEnabled(false);
    // Watches the Update button, so that eventFilter can give the sales order button the same
    // enabled state whoever changes it.
    bbtnPost1->installEventFilter(this);
    // Without a horizontal box as the panel's layout the button still exists and works by code, it
    // just has no place in the row.
    if (auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout()))
        bar->insertWidget(1, bbtnSalesOrder);
    // The caption is the linked order's number, kept in step with the box, whether it is typed or
    // arrives with another header.
    connect(DBEdit5, &QLineEdit::textChanged, bbtnSalesOrder, &QPushButton::setText);
    connect(bbtnSalesOrder, &QPushButton::clicked, this, [this] { bbtnSalesOrderClick(); });

    // the listed store's name beside its code
    StoreName = ui::make<QLineEdit>(Panel1, "DBEdit1");
    StoreName->setReadOnly(true);
    StoreName->setFocusPolicy(Qt::NoFocus);
    StoreName->setMinimumWidth(StoreName->fontMetrics().averageCharWidth() * 24);
    if (Panel1->layout())
        Panel1->layout()->addWidget(StoreName);

    // the sub-document buttons under the folders
    BitBtnDoc1 = ui::makeButton(lvStockMainOL->parentWidget(), "BitBtnDoc1", "Delivery Order");
    BitBtnDoc2 = ui::makeButton(lvStockMainOL->parentWidget(), "BitBtnDoc2", "Delivery Return");
    // The layout that holds the folder list has no name to look up, so the box layouts are
    // searched for the one containing it. indexOf gives -1 for a layout that does not contain the
    // list directly.
    for (QBoxLayout *folders : findChildren<QBoxLayout *>()) {
        const int at = folders->indexOf(lvStockMainOL);
        if (at < 0)
            continue;
        // Both go in at the same position and the second pushes the first down, which leaves
        // "Delivery Order" above "Delivery Return". Swapping the two lines would swap the buttons.
        folders->insertWidget(at + 1, BitBtnDoc2);
        folders->insertWidget(at + 1, BitBtnDoc1);
        break;
    }
    connect(BitBtnDoc1, &QPushButton::clicked, this, [this] { BitBtnDoc1Click(); });
    connect(BitBtnDoc2, &QPushButton::clicked, this, [this] { BitBtnDoc2Click(); });
}

void TfrmDelivery::buildDeliveryCommands()
{
    // Retrieval of the sales order's lines
    if (QAction *a = documents::ShowLineCommand(*this, "RetrieveDocument1", this, [this] { RetrieveDocument1Click(); }))
        a->setShortcut(QKeySequence("F3"));
    if (QAction *a = documents::ShowLineCommand(*this, "RetrieveDetails1", this, [this] { RetrieveDetails1Click(); }))
        a->setShortcut(QKeySequence("F4"));
    // the delivery's serial entry in place of the base's
    SerialNumberEntry99 = SerialNumberEntry1;
    // Drops every receiver of the action, the base's handler included; otherwise one click would
    // open two serial entries.
    disconnect(SerialNumberEntry1, &QAction::triggered, nullptr, nullptr);
    connect(SerialNumberEntry1, &QAction::triggered, this, [this] { SerialNumberEntry99Click(); });
    // "F.O.C. Item" is not listed; its key stays
    if (QAction *foc = findChild<QAction *>("FOCItem1")) {
        // Qt does not act on the shortcut of an invisible action, so the key moves to a second
        // action that triggers the hidden one.
        FOCItem1Key = new QAction(this);
        FOCItem1Key->setObjectName("FOCItem1Key");
        FOCItem1Key->setShortcut(foc->shortcut());
        // A shortcut works only while some widget carries its action. This one is in no menu, so
        // the window carries it.
        QWidget::addAction(FOCItem1Key);
        connect(FOCItem1Key, &QAction::triggered, foc, &QAction::trigger);
        foc->setVisible(false);
    }
    StockRangeEntry1 = documents::AddNamedAction(Tools1, "StockRangeEntry1", "Stock Range Entry", "Ctrl+E");
    connect(StockRangeEntry1, &QAction::triggered, this, [this] { StockRangeEntry1Click(); });
    Lazada1 = documents::AddNamedAction(Tools1, "Lazada1", "Lazada - Manage Orders", QString());
    connect(Lazada1, &QAction::triggered, this, [this] { Lazada1Click(); });
    // "Clear All" of the line grid's pop-up menu, and its button
    ClearAll1 = new QAction("Clear All", this);
    ClearAll1->setObjectName("ClearAll1");
    if (ppmCopyPaste)
        ppmCopyPaste->addAction(ClearAll1);
    connect(ClearAll1, &QAction::triggered, this, [this] { BitBtn_Clear_AllClick(); });
    BitBtn_Clear_All = ui::makeButton(GroupBox4, "BitBtn_Clear_All", "Clear All");
    // Created hidden: the pop-up menu's "Clear All" runs the same handler, so the command is
    // available without the button.
    BitBtn_Clear_All->hide();
    connect(BitBtn_Clear_All, &QPushButton::clicked, this, [this] { BitBtn_Clear_AllClick(); });

    // the packing state and the reservations: "Ready to Pack" drops its two
    // commands down, "Send Commit" beside it; the rebuild under Tools
    ReadyToPackButton = ui::makeButton(GroupBox4, "cxButtonReadyToPack", "Ready to Pack");
    auto *packing = new QMenu(ReadyToPackButton);
    packing->setObjectName("ppmReadyToPack");
    ReadyToPack1 = packing->addAction("Ready To Pack");
    ReadyToPack1->setObjectName("ReadyToPack1");
    InternalBillingInfo1 = packing->addAction("Delivery Packing Info");
    InternalBillingInfo1->setObjectName("InternalBillingInfo1");
    // With a menu set, a click opens the menu, so the button needs no click handler of its own.
    ReadyToPackButton->setMenu(packing);
    cxButton3 = ui::makeButton(GroupBox4, "cxButton3", "Send Commit");
    if (auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout())) {
        bar->addWidget(ReadyToPackButton);
        bar->addWidget(cxButton3);
    }
    connect(ReadyToPack1, &QAction::triggered, this, [this] { ReadyToPack1Click(); });
    connect(InternalBillingInfo1, &QAction::triggered, this, [this] { InternalBillingInfo1Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    BatchSendCommit1 = documents::AddNamedAction(Tools1, "BatchSendCommit1", "Batch Send Commit - ReChk", QString());
    connect(BatchSendCommit1, &QAction::triggered, this, [this] { BatchSendCommit1Click(); });
    BatchUpdateHold1 = documents::AddNamedAction(Tools1, "BatchUpdateHold1", "Batch Update > Hold", QString());
    connect(BatchUpdateHold1, &QAction::triggered, this, [this] { BatchUpdateHold1Click(); });
    RegenerateInvoiceNo1 =
        documents::AddNamedAction(Tools1, "RegenerateInvoiceNo1", "Re-generate Invoice No.", QString());
    connect(RegenerateInvoiceNo1, &QAction::triggered, this, [this] { RegenerateInvoiceNo1Click(); });

    if (m_tools) {
        // the delivery's stock history comes with its posting
        m_tools->stockHistory = [this](const QString &plulinkid) { ShowDeliveryHistory(module(), plulinkid, this); };
        m_tools->shipAddress = [this] { TdlgChangeAddr::ShowDelivery(module().tblMLedger(), wwDBGrid2, this); };
        if (QAction *memo = findChild<QAction *>("PLUMemoEntry1"))
            memo->setText("Detail Memo Entry");
        // The button is renamed, so from here on a search for "bbtnShipAddress" finds nothing;
        // code looking for it has to use the new name.
        if (auto *ship = findChild<QPushButton *>("bbtnShipAddress")) {
            ship->setObjectName("bbtnSpecialInst");
            ship->setText("Special Instruction");
        }
        // the customer's defaults by the delivery's rules
        disconnect(wwDBLookupCombo13->edit(), &QLineEdit::editingFinished, m_tools, nullptr);
        // A customer picked from the list and one typed take different paths: this one knows
        // whether the header is new, while CustomerExit serves the box being left.
        wwDBLookupCombo13->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
            if (modified)
                CustomerCloseUp();
        };
        connect(wwDBLookupCombo13->edit(), &QLineEdit::editingFinished, this, [this] { CustomerExit(); });
    }
}

namespace {
// What a packing command needs of the window: its blocked store told first,
// then its unsaved edits refused; the current line's item.
bool packingCall(TfrmDelivery &form, sales::PackingCall &call)
{
    if (form.StoreBlocked())
        ui::showWarning(sales::StoreBlockedText);
    if (!form.IsSaved())
        return false;
    db::Table &lines = form.module().tblSLedger();
    // Without a line the item stays empty, and the packing function is left to deal with that.
    call.currentItem = lines.active() && !lines.isEmpty() ? lines["S_PLUCODE"].asString() : QString();
    // No document open is refused quietly, unlike the cases above, which tell the user.
    return !form.module().CurrentId.isEmpty();
}
} // namespace

void TfrmDelivery::ReadyToPack1Click()
{
    sales::PackingCall call;
    if (!packingCall(*this, call))
        return;
    ui::RunGuarded([&] { sales::ReadyToPack(module(), module().CurrentId, call); });
}

void TfrmDelivery::InternalBillingInfo1Click()
{
    // With the header table closed the list is asked for without a store.
    const QString store = module().tblMLedger().active() ? module().tblMLedger()["S_STORE_FROM"].asString() : QString();
    TdlgIntrBillNoteInfo list(module().stk(), module().app(), this);
    list.ShowList("D", store);
}

void TfrmDelivery::cxButton3Click()
{
    sales::PackingCall call;
    if (!packingCall(*this, call))
        return;
    ui::RunGuarded([&] { sales::SendCommit(module(), module().CurrentId, call); });
}

void TfrmDelivery::BatchSendCommit1Click()
{
    TdlgSendCommit dlg(module().sys(), module().stk(), this);
    dlg.exec();
}

void TfrmDelivery::BatchUpdateHold1Click()
{
    // Outside the Hold folder the command does nothing and says nothing.
    if (SelectedFolder() != documents::Folder::Hold || !CheckSaved())
        return;
    db::Table &headers = module().tblMLedger();
    QStringList held;
    // The ids are gathered before the batch starts, so the work does not walk a table whose
    // documents are being changed. The walk leaves the header table at its end.
    if (headers.active())
        for (headers.first(); !headers.eof(); headers.next())
            held << headers["S_ID"].asString();
    if (held.isEmpty())
        return;
    TdlgBatchProgress progress(this);
    ui::RunGuarded([&] {
        // Lives inside the guarded block, so it is released before the folder is listed again,
        // even when the batch ends with an exception.
        ui::RunGuard run(this);
        // The progress window appears with the first document reported, so a batch that reports
        // none never flashes it.
        sales::BatchUpdateHold(module(), held, documents::PostingSettings::FromProgram(),
                               [&progress](const sales::BatchShown &shown) {
                                   progress.show();
                                   progress.ShowDocument(shown.store, shown.refNo, shown.count, shown.remark);
                               });
    });
    // The Hold folder is selected again because the batch may have changed the documents listed in
    // it; the grid's editability then follows the new current header.
    lvStockMainOLSelectItem(int(documents::Folder::Hold));
    ApplyLineGridEditability();
}

void TfrmDelivery::RegenerateInvoiceNo1Click()
{
    // Copied before anything else runs, because refreshing the datasets can move the current
    // header; the same copy brings the user back to the document at the end.
    const QString id = module().CurrentId;
    if (id.isEmpty() || !CheckSaved())
        return;
    ui::RunGuarded([&] {
        sales::RegenerateInvoiceNo(module(), id, sales::DeliveryPostingSettings::FromProgram().showInvoice);
    });
    module().RefreshDatasets();
    module().tblMLedger().locate("S_ID", id);
}

// Reads the box and not the field, so a customer typed but not yet posted already counts. Before
// the box exists the answer is empty, the same as no customer.
QString TfrmDelivery::currentCustomer() const
{
    return wwDBLookupCombo13 ? wwDBLookupCombo13->text().trimmed() : QString();
}

// Fills the header from the chosen customer's record. The values depend on whether the header is
// new, on the sales person already entered and on the user's link type, so those are passed on
// instead of being decided here.
void TfrmDelivery::CustomerCloseUp()
{
    db::Table &h = module().tblMLedger();
    if (!h.active() || !h.inEditMode() || currentCustomer().isEmpty())
        return;
    ui::RunGuarded([&] {
        const bool inserting = h.state() == db::Dataset::State::Insert;
        for (const auto &[column, value] :
             DeliveryCustomerValues(module().app(), currentCustomer(), inserting, h["S_SALESPERSON"].asTrimmed(),
                                    UserLinkType))
            h[column].setValue(value);
    });
    // A customer is one of the conditions for editing lines, so the grid may open up at this
    // moment.
    ApplyLineGridEditability();
}

// The counterpart for a typed customer, without the new-header flag. It runs whenever the box is
// left during an edit, even when the text did not change, so whatever it writes must bear being
// written again.
void TfrmDelivery::CustomerExit()
{
    db::Table &h = module().tblMLedger();
    if (!h.active() || !h.inEditMode() || currentCustomer().isEmpty())
        return;
    ui::RunGuarded([&] {
        for (const auto &[column, value] :
             DeliveryCustomerExitValues(module().app(), currentCustomer(), h["S_SALESPERSON"].asTrimmed(), UserLinkType))
            h[column].setValue(value);
    });
    ApplyLineGridEditability();
}

void TfrmDelivery::SetCustomerLock(bool moveFocus)
{
    // Until buildDeliveryHeader has made the order box the shared rule applies; the code below
    // would go through null pointers.
    if (!DBEdit5) {
        TfrmSalesDocument::SetCustomerLock(moveFocus);
        return;
    }
    const QString id = module().CurrentId;
    // The lines count only while a document is current. A leftover line table without a document
    // id must not lock a header.
    const bool hasLines = !id.isEmpty() && module().tblSLedger().active() && !module().tblSLedger().isEmpty();
    const bool notAllow = NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.trimmed().toUpper() == "T";
    // The rule itself lives in OrderCustomerLock, from three facts: lines present, the setting
    // against changing the customer, and the linked order number. Its "quotation" part serves here
    // for the sales order picker.
    const CustomerLock lock = OrderCustomerLock(hasLines, notAllow, DBEdit5->text());
    wwDBLookupCombo13->setEnabled(lock.customer);
    // Once the document has lines its order number can no longer be typed, whatever the lock says
    // about the customer.
    DBEdit5->setEnabled(!hasLines);
    SalesOrderPick->setEnabled(lock.quotation);
    // The menu command follows the picker, or its shortcut would go round the lock.
    if (QAction *retrieve = findChild<QAction *>("RetrieveDocument1"))
        retrieve->setEnabled(lock.quotation);
    // Callers that react to a change of row or folder pass false, so that walking through the
    // headers does not pull the focus out of the list.
    if (!moveFocus)
        return;
    if (lock.focus == CustomerLock::Customer)
        wwDBLookupCombo13->setFocus();
    else if (lock.focus == CustomerLock::SalesPerson)
        SalesPerson->setFocus();
}

// Applies the listed store to everything that depends on it: switches, name, sales orders,
// balances and the warehouse column. False is the constructor's first call, which uses the window
// settings already read; true reads the column setting again and lists the In Box.
void TfrmDelivery::StoreChosen(bool changed)
{
    // the store's own switches: blocked when not a default store, warehouse costing
    ui::RunGuarded([&] {
        const DeliveryStoreSwitches store = ReadDeliveryStoreSwitches(module().sys(), module().Store, STORE_VIEW);
        // Kept for the commands that refuse or warn on a blocked store.
        m_storeBlocked = store.blocked;
        WarehouseCosting->setChecked(store.warehouseCosting);
        StoreName->setText(store.name);
        module().FilterSalesOrders(module().Store);
    });
    // the warehouse balances only while their column shows (the setting read
    // again when the store changes), of the listed store
    const bool stockBalance =
        changed ? ini::IniFile(SetupIni()).readString("GENERAL", "SHOW_STKBAL_DELIVERY", QString()).trimmed().toUpper() ==
                      "T"
                : windowSettings().stockBalance;
    ui::RunGuarded([&] {
        // Closed before the filter is changed and reopened only when the column shows, so that a
        // hidden column costs no query.
        db::Table &balances = module().tblMovementVW();
        balances.close();
        if (stockBalance) {
            balances.setFilter("S_Store = " + db::quoted(module().Store));
            balances.setFiltered(true);
            balances.open();
        }
        // Reopened whatever the column setting is, because the line's own Balance is looked up in
        // this table.
        m_balances->close();
        m_balances->setFilter("S_Store = " + db::quoted(module().Store));
        m_balances->setFiltered(true);
        m_balances->open();
        // the lines shown took their balances when they were read
        if (module().tblSLedger().active())
            module().tblSLedger().refresh();
    });
    // The column is found by its field name, since its position depends on the grid's layout.
    if (const auto *model = ui::gridModel(wwDBGrid2))
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == "BALANCEWH")
                wwDBGrid2->setColumnHidden(c, !stockBalance);
    // The first call ends here and leaves the choice of a folder to the code that opens the
    // window.
    if (!changed)
        return;
    // a new store lists its whole In Box
    const int inBox = int(documents::Folder::InBox);
    // Moving to a row that is already current sends no signal, so the folder's handler is called
    // directly to make sure the new store is listed.
    lvStockMainOL->setCurrentRow(inBox);
    lvStockMainOLSelectItem(inBox);
}

// Reads the orders that may be chosen. Force is for moments when the data itself may have changed,
// such as opening the list or leaving the number box; switching folders passes no force and is
// usually answered by the key test.
void TfrmDelivery::RefreshSalesOrders(bool force)
{
    if (!m_orders)
        return;
    const PickCondition c =
        DeliveryOrderPickFilter(module().Store, m_options.onlyValidOrders, QDate::currentDate(), pickListUser());
    // the same list in every folder: read again only when asked or when it changed
    const QVariantList key = QVariantList{c.sql} + c.values;
    // The query must also be open: a list that could not be opened is tried again even though its
    // key is unchanged.
    if (!force && m_orders->active() && key == m_ordersKey)
        return;
    m_ordersKey = key;
    SetSalesOrderPickSql(*m_orders, c);
    ui::RunGuarded([&] { m_orders->open(); });
}

// Moves the order query to the found row, so later reads of it see that order. It searches the
// list as last read, so callers refresh first when they need the present state. The id is
// optional.
bool TfrmDelivery::locateSalesOrder(const QString &refNo, QString *id)
{
    if (!m_orders || !m_orders->active() || !m_orders->locate("S_REFNO", refNo.trimmed()))
        return false;
    if (id)
        *id = (*m_orders)["S_ID"].asString();
    return true;
}

void TfrmDelivery::DBEdit5Exit()
{
    db::Table &h = module().tblMLedger();
    if (!h.active() || !h.inEditMode())
        return;
    ui::RunGuarded([&] {
        // The order matters: the number is zero-filled first because the lookup compares whole
        // numbers, then the list is read again so that an order posted a moment ago is found, and
        // then its header is copied.
        h["S_REFNO_CALL"].setValue(ZeroFilledRefNo(h["S_REFNO_CALL"].asString()));
        RefreshSalesOrders(true);
        CopySalesOrderHeader();
    });
}

// Copies the order named in the header into the header. It needs a header in edit mode and a
// refreshed order list, both of which DBEdit5Exit provides.
void TfrmDelivery::CopySalesOrderHeader()
{
    db::Table &h = module().tblMLedger();
    const QString call = h["S_REFNO_CALL"].asTrimmed();
    // Ten zeros are how an unlinked header is stored, so they count as no order and bring no
    // error.
    if (call.isEmpty() || call == "0000000000")
        return;
    QString id;
    if (!locateSalesOrder(call, &id)) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    for (const auto &[column, value] : SalesOrderHeaderValues(module().stk(), module().app(), id, false))
        h[column].setValue(value);
}

// Unlike the typed number, a picked order may arrive while the header is only being shown, so the
// header is put into edit mode first. The document's present total goes along to the function that
// supplies the values.
void TfrmDelivery::SalesOrderPickCloseUp(bool chosen)
{
    if (!chosen || !m_orders || !m_orders->active() || m_orders->isEmpty())
        return;
    ui::RunGuarded([&] {
        db::Table &h = module().tblMLedger();
        if (!h.inEditMode())
            h.edit();
        for (const auto &[column, value] : SalesOrderHeaderValues(module().stk(), module().app(),
                                                                   (*m_orders)["S_ID"].asString(), true,
                                                                   h["S_TOTAL"].asFloat()))
            h[column].setValue(value);
    });
    // The order number has just changed, and the customer's lock depends on it.
    SetCustomerLock(false);
}

void TfrmDelivery::bbtnSalesOrderClick()
{
    db::Table &h = module().tblMLedger();
    // Read again before the search, so that an order settled since the last listing is no longer
    // found.
    RefreshSalesOrders(true);
    // The delivery needs its own number as well as a linked order that is still in the list. Both
    // failures show the same message.
    if (!h.active() || h.isEmpty() || h["S_REFNO"].asTrimmed().isEmpty() ||
        !locateSalesOrder(h["S_REFNO_CALL"].asTrimmed())) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    ui::RunGuarded([&] {
        // The retrieval window works on stored data, so a pending header edit is posted before it
        // opens and the datasets are read again after it closes.
        if (h.inEditMode())
            h.post();
        salesOrderRetrieval();
        module().RefreshDatasets();
    });
}

void TfrmDelivery::RetrieveDocument1Click()
{
    // The menu and its key ask the same enabled states as the mouse meets, so they cannot open the
    // list on a locked header.
    if (SalesOrderPick->isEnabled() && GroupBox5->isEnabled())
        SalesOrderPick->DropDown();
}

void TfrmDelivery::RetrieveDetails1Click()
{
    // Obeys the button's state for the same reason; that state in turn follows the Update button.
    if (bbtnSalesOrder->isEnabled())
        bbtnSalesOrderClick();
}

// Takes the rate in the box as the new default, in the setup file and in the options. It does not
// write to the header being shown.
void TfrmDelivery::BitBtn1Click()
{
    const QString rate = TaxRate->text();
    ui::RunGuarded([&] {
        ini::IniFile setup(SetupIni());
        setup.writeString("GENERAL", "TAX_RATE", rate);
    });
    m_options.taxRate = rate;
    TaxRate->setToolTip(rate);
    ui::showInfo(SetDefaultDoneText);
}

void TfrmDelivery::Lazada1Click()
{
    if (SelectedFolder() != documents::Folder::Hold) {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    bool connected = false;
    ui::RunGuarded([&] { connected = module().IsStoreConnected(module().Store); });
    if (connected)
        return;
    QWidget *manager = CreateFeature("TdlgLazada");
    if (auto *modal = qobject_cast<QDialog *>(manager)) {
        modal->exec();
        delete modal;
    } else {
        delete manager;
    }
}

// ---- folders ------------------------------------------------------------------------------

void TfrmDelivery::lvStockMainOLSelectItem(int index)
{
    // The shared form lists the folder and sets the Update button first; the steps below read the
    // outcome.
    TfrmSalesDocument::lvStockMainOLSelectItem(index);
    if (index < 0 || index > int(documents::Folder::Locked))
        return;
    // Starts disabled in each folder; SetCustomerLock further down enables it again when the
    // document allows it.
    if (SalesOrderPick)
        SalesOrderPick->setEnabled(false);
    if (bbtnSalesOrder)
        bbtnSalesOrder->setEnabled(bbtnPost1->isEnabled());
    RefreshSalesOrders();
    // Comes after the order list and before the editability, with the focus left on the folder
    // list.
    SetCustomerLock(false);
    ApplyLineGridEditability();
    SubDocumentChanged();
}

// Switches between deliveries and returns. The mode is stored both here and in the module before
// the folder is selected, since the folder filter reads it during that selection. The title
// doubles as the text HeaderTitle returns.
void TfrmDelivery::selectSubDocument(const QString &subDocument, const QString &title)
{
    GroupBox1->setTitle(title.toUpper());
    m_subDocument = subDocument;
    module().SubDocumentMode = subDocument;
    const int hold = int(documents::Folder::Hold);
    lvStockMainOL->setCurrentRow(hold);
    // Called directly as well, because setting the row sends no signal when Hold was already
    // current, and the list must change with the sub-document.
    lvStockMainOLSelectItem(hold);
}

void TfrmDelivery::BitBtnDoc1Click() { selectSubDocument(QString(), BitBtnDoc1->text()); }

void TfrmDelivery::BitBtnDoc2Click() { selectSubDocument("DR", BitBtnDoc2->text()); }

// The shared rule goes first and the delivery's rule can only take rights away: it has no branch
// that makes the grid editable. Putting the base call last could undo the lock.
void TfrmDelivery::ApplyLineGridEditability()
{
    TfrmSalesDocument::ApplyLineGridEditability();
    const std::optional<documents::Folder> folder = SelectedFolder();
    // The caption comes from the list itself. Without a selected folder it is empty, which
    // DeliveryLineGridEditable answers with read-only.
    const QString caption =
        folder && lvStockMainOL->item(int(*folder)) ? lvStockMainOL->item(int(*folder))->text().trimmed() : QString();
    db::Table &h = module().tblMLedger();
    const QString status = h.active() && !h.isEmpty() ? h["S_STATUS"].asTrimmed() : QString();
    if (!DeliveryLineGridEditable(caption, currentCustomer(), status, STOCK_POST)) {
        wwDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        wwDBNavigator33->setEnabled(false);
    }
}

// ---- line tools ----------------------------------------------------------------------------

void TfrmDelivery::SerialNumberEntry99Click()
{
    TdmSalesDocument &dm = module();
    // The refusals go from the general to the particular: the program's setting, a numbered
    // document, the Hold status, then the line's own tracking flag. The first that applies is the
    // only one shown.
    if (SERIAL_NUMBER.trimmed().toUpper() != "T") {
        ui::showError(NoSerialTrackingText);
        return;
    }
    db::Table &h = dm.tblMLedger();
    if (!h.active() || h.isEmpty() || h["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (h["S_STATUS"].asTrimmed() != "H" || !SelectedFolder()) {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    db::Table &lines = dm.tblSLedger();
    if (!lines.active() || lines.isEmpty() || lines["SN"].asTrimmed() != "T") {
        ui::showError(NoSerialTrackingText);
        return;
    }
    ui::RunGuarded([&] {
        // Posted first, so that the dialog works with a stored line and its final sequence number.
        if (lines.inEditMode())
            lines.post();
        const QString plulinkid = lines["S_PLULINKID"].asTrimmed();
        const QString type = ItemTypeOf(dm.app(), plulinkid);
        // The dialog wants a count of pieces, so the sign and any fraction are dropped: a quantity
        // of -3 asks for 3 serial numbers.
        serialEntry(dm.CurrentId, int(lines["S_SEQNO"].asInteger()), plulinkid,
                    int(std::abs(lines["S_QTY"].asFloat())), type);
    });
}

void TfrmDelivery::StockRangeEntry1Click()
{
    // The command is ignored without a message outside Hold or while an edit is pending, since the
    // entry writes lines of its own and would collide with it.
    if (SelectedFolder() != documents::Folder::Hold)
        return;
    if (module().tblMLedger().inEditMode() || module().tblSLedger().inEditMode())
        return;
    if (currentCustomer().isEmpty()) {
        ui::showError(CustomerNotFoundText);
        return;
    }
    ui::RunGuarded([&] { stockRangeEntry(CustomerPriceLevel(module().app(), currentCustomer())); });
    // Guarded on its own, so the lines are read again even when the entry ended in an error after
    // storing some of them.
    ui::RunGuarded([&] { module().RefreshDatasets(); });
}

// Empties a held document after asking the user. The customer is checked in the stored header
// field and not in the box, as the edits are known to be saved by then.
void TfrmDelivery::BitBtn_Clear_AllClick()
{
    if (!CheckSaved())
        return;
    TdmSalesDocument &dm = module();
    db::Table &h = dm.tblMLedger();
    if (!h.active() || h.isEmpty() || h["S_STATUS"].asTrimmed() != "H")
        return;
    if (h["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (h["S_CUSTOMER"].asTrimmed().isEmpty()) {
        ui::showError(CustomerEmptyText);
        return;
    }
    if (ui::Dialogs::instance().message(ClearAllAskText, ui::MsgType::Information, ui::Yes | ui::No) == ui::No)
        return;
    // the lines, their serials and the reservations of the committed ones
    // go in one transaction with the new totals
    bool cleared = false;
    // Stays false when the clearing fails, so the closing message appears only after a success,
    // while the refresh, count and lock below run in both cases.
    ui::RunGuarded([&] { cleared = dm.ClearSalesLines(dm.CurrentId, "H"); });
    ui::RunGuarded([&] { dm.RefreshDatasets(); });
    ShowItemCount(dm.tblSLedger().active() ? dm.tblSLedger().recordCount() : 0);
    // Without lines the customer and order number can be changed again.
    SetCustomerLock(false);
    if (cleared)
        ui::showInfo(ClearAllDoneText);
}

bool TfrmDelivery::eventFilter(QObject *watched, QEvent *event)
{
    // Covers every way the Update button can change state, including changes made by the shared
    // form, which knows nothing of the sales order button.
    if (bbtnSalesOrder && watched == bbtnPost1 && event->type() == QEvent::EnabledChange)
        bbtnSalesOrder->setEnabled(bbtnPost1->isEnabled());
    // Works on a copy of the text. "0000000000" without its zeros is empty, so the whole number is
    // selected; "0000000123" leaves "123", and the cursor stays where the user put it.
    if (watched == DBEdit5 && event->type() == QEvent::FocusIn && !DBEdit5->isReadOnly() &&
        QString(DBEdit5->text()).remove('0').trimmed().isEmpty())
        // after the click has placed the cursor
        QTimer::singleShot(0, DBEdit5, [edit = DBEdit5] {
            // This runs one turn of the event loop later, when the focus may already have moved
            // on; selecting then would only disturb the look of a box the user has left.
            if (edit->hasFocus())
                edit->selectAll();
        });
    // The event goes on to the shared form in every case; this filter only watches.
    return TfrmSalesDocument::eventFilter(watched, event);
}

QString TfrmDelivery::HeaderTitle() const
{
    // The box's title changes with the sub-document buttons, so returns and deliveries give
    // different titles.
    return GroupBox1->title();
}

// ---- the line grid --------------------------------------------------------------------------

bool TfrmDelivery::ItemBoxKeyPress(QKeyEvent &key)
{
    db::Table &lines = module().tblSLedger();
    if (key.key() == Qt::Key_Escape) {
        // Undoes the line's pending edit, a newly inserted line included.
        if (lines.inEditMode())
            lines.cancel();
        return false;   // the box closes as well
    }
    // A line still being inserted is left out, since its item has to be typed even when the flag
    // is already set.
    const bool serialLine = lines.active() && lines.state() != db::Dataset::State::Insert && !lines.isEmpty() &&
                            lines["SN"].asTrimmed() == "T";
    if (!serialLine)
        return false;
    // the item of a serial-tracked line is not typed over: only Enter goes
    // on, and the keys that leave the cell without changing it
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        return false;
    // True means the key has been dealt with, so a character or Delete never reaches the box of a
    // serial-tracked line. Add a key to the list above to let it through.
    default:
        return true;
    }
}

// Null means that the box closed without an item. A new line is then cancelled, as it would
// otherwise stay behind without an item; a line that existed before is left as it was.
void TfrmDelivery::LookupComboDg1CloseUp(const documents::PickedItem *picked)
{
    if (picked) {
        TfrmSalesDocument::LookupComboDg1CloseUp(picked);
        return;
    }
    db::Table &lines = module().tblSLedger();
    if (lines.state() == db::Dataset::State::Insert)
        lines.cancel();
}

namespace {
// Keeps the grid's fixed column over the grid: its place follows the grid's
// size and the column's width, its rows the grid's scrolling.
class FixedColumnWatch : public QObject {
public:
    // The parent given to the watcher decides its lifetime. Here it is the fixed column, so the
    // callback cannot outlive the widget it places.
    FixedColumnWatch(std::function<void()> place, QObject *parent) : QObject(parent), m_place(std::move(place)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show ||
            event->type() == QEvent::LayoutRequest)
            m_place();
        // The events are only observed; returning true would keep the grid from resizing and
        // painting itself.
        return false;
    }

private:
    std::function<void()> m_place;
};
} // namespace

// Qt's table view has no frozen column, so a second view of the same model lies over the grid and
// shows column 0 alone. Everything after its creation keeps the two alike: selection, row heights,
// width, scrolling and place.
void TfrmDelivery::buildFixedColumn()
{
    // without the line number the grid has no fixed column
    if (!windowSettings().seqNo)
        return;
    QAbstractItemModel *model = wwDBGrid2->model();
    FixedColumn = new QTableView(wwDBGrid2);
    FixedColumn->setObjectName("wwDBGrid2Fixed");
    FixedColumn->setModel(model);
    // Has to follow setModel, which gives the view a selection model of its own. Sharing the
    // grid's makes the current row show in both views.
    FixedColumn->setSelectionModel(wwDBGrid2->selectionModel());
    // Focus and editing stay with the grid; the overlay is there to be looked at.
    FixedColumn->setFocusPolicy(Qt::NoFocus);
    FixedColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FixedColumn->verticalHeader()->hide();
    FixedColumn->verticalHeader()->setDefaultSectionSize(wwDBGrid2->verticalHeader()->defaultSectionSize());
    FixedColumn->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FixedColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars must count in the same unit, rows or pixels, because their values are
    // copied to each other unchanged.
    FixedColumn->setVerticalScrollMode(wwDBGrid2->verticalScrollMode());
    FixedColumn->setFrameShape(QFrame::NoFrame);
    FixedColumn->setStyleSheet("QTableView { border: none; border-right: 1px solid palette(mid); }");
    // The overlay is a child of the grid like the viewport, so the viewport has to be put beneath
    // it or the scrolled cells would cover it.
    wwDBGrid2->viewport()->stackUnder(FixedColumn);
    // Hides the columns after the first. A model reset or new columns bring hidden ones back into
    // view, hence the two connections that run it again.
    const auto showOnlyFirst = [this] {
        for (int c = 1; c < FixedColumn->model()->columnCount(); ++c)
            FixedColumn->setColumnHidden(c, true);
        FixedColumn->setColumnHidden(0, false);
        placeFixedColumn();
    };
    showOnlyFirst();
    connect(model, &QAbstractItemModel::modelReset, this, showOnlyFirst);
    connect(model, &QAbstractItemModel::columnsInserted, this, showOnlyFirst);
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { placeFixedColumn(); });
    connect(wwDBGrid2->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section == 0) {
                    FixedColumn->setColumnWidth(0, size);
                    placeFixedColumn();
                }
            });
    connect(wwDBGrid2->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { FixedColumn->setRowHeight(row, size); });
    // The two bars drive each other. This does not run in circles, because setting a slider to the
    // value it already has sends no signal.
    connect(FixedColumn->verticalScrollBar(), &QAbstractSlider::valueChanged, wwDBGrid2->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(wwDBGrid2->verticalScrollBar(), &QAbstractSlider::valueChanged, FixedColumn->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // the current cell is never left under the fixed column
    connect(wwDBGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &at) {
        if (!at.isValid() || at.column() == 0)
            return;
        // Measures in the viewport, where the overlay covers the left edge. With a fixed column of
        // 60 and a cell starting at 20, the scroll value goes down by 40. A cell starting left of
        // 0 is not handled here.
        const int left = wwDBGrid2->columnViewportPosition(at.column());
        const int covered = FixedColumn->isVisible() ? FixedColumn->columnWidth(0) : 0;
        if (left >= 0 && left < covered)
            wwDBGrid2->horizontalScrollBar()->setValue(wwDBGrid2->horizontalScrollBar()->value() - (covered - left));
    });
    auto *watch = new FixedColumnWatch([this] { placeFixedColumn(); }, FixedColumn);
    // The grid reports its own size changes, while the viewport also moves inside it; one filter
    // on both covers the two cases.
    wwDBGrid2->installEventFilter(watch);
    wwDBGrid2->viewport()->installEventFilter(watch);   // moves when the row numbers widen
    FixedColumn->show();
}

// Can be called at any time: without a fixed column it does nothing, and repeating it gives the
// same result.
void TfrmDelivery::placeFixedColumn()
{
    if (!FixedColumn)
        return;
    FixedColumn->setColumnWidth(0, wwDBGrid2->columnWidth(0));
    const int frame = wwDBGrid2->frameWidth();
    // Starts at the viewport's left edge, past the row numbers, and at the frame's top, so that
    // the header is covered too. The height is the two together: a viewport of 300 and a header of
    // 24 give 324.
    FixedColumn->setGeometry(wwDBGrid2->viewport()->x(), frame, wwDBGrid2->columnWidth(0),
                             wwDBGrid2->viewport()->height() + wwDBGrid2->horizontalHeader()->height());
    FixedColumn->verticalScrollBar()->setValue(wwDBGrid2->verticalScrollBar()->value());
}

// ---- tax and currency tools -----------------------------------------------------------------

namespace {
// Typed keys never choose a tax code: the code is picked from the list.
class DiscardKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // True swallows the key. Tab keys, F4, Space, Enter and Escape pass; arrows pass only with
    // Alt, which opens the list, because a plain arrow would change the code without opening it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // the list opens and closes by the keyboard as well
        return !(key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_F4 || key == Qt::Key_Space ||
                 key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                 ((key == Qt::Key_Down || key == Qt::Key_Up) &&
                  (static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)));
    }
};
} // namespace

void TfrmDelivery::buildTaxTools()
{
    // Kept as a function member, so GSTTotal1Click does not depend on the dialog itself. The
    // pointer to the allowed range is used during the call only, while the local variable exists.
    changeDetails = [](const QString &title, const QString &values, QString &newValue) {
        // the one figure it asks (the line's GST total) is an amount either way
        const numbers::Allowed total = bounds::SignedAmount();
        return TdlgChangeDetails::Execute(title, values, newValue, &total);
    };
    // The dialog fills the answer in place; VATGSTAdjust1Click turns the text into a choice.
    gstAdjustChooser = [this] {
        QString answer;
        TdlgGSTAdjust chooser(module().app(), this);
        chooser.Execute(answer);
        return answer;
    };
    // "=" beside "Incl VAT/GST" in place of the sales windows' "Refresh"
    cxButton4 = GroupBox5->findChild<QPushButton *>("cxButton4");
    if (cxButton4) {
        // Removes every receiver of the shared button, so that a click recalculates the taxes and
        // does not refresh as well.
        disconnect(cxButton4, &QPushButton::clicked, nullptr, nullptr);
        cxButton4->setText("=");
        cxButton4->setToolTip("VAT/GST of every line again");
        connect(cxButton4, &QPushButton::clicked, this, [this] { cxButton4Click(); });
        placeBesideInclGst(cxButton4);
    }
    // Tools > Change Details
    QMenu *change = Tools1->addMenu("Change Details");
    change->menuAction()->setObjectName("ChangeDetails1");
    // Makes one menu entry: name, caption, optional key and the member function to call. A null
    // key leaves the entry without a shortcut.
    const auto entry = [&](QMenu *menu, const char *name, const QString &caption, const char *key,
                           void (TfrmDelivery::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        if (key)
            a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    GSTTotal1 = entry(change, "GSTTotal1", "VAT/GST Total", "Ctrl+G", &TfrmDelivery::GSTTotal1Click);
    VATGSTAdjust1 = entry(change, "VATGSTAdjust1", "VAT/GST -> Adjust", nullptr, &TfrmDelivery::VATGSTAdjust1Click);
    VATGSTSRtoRS1 = entry(change, "VATGSTSRtoRS1", "VAT/GST -> SR to RS", nullptr, &TfrmDelivery::VATGSTSRtoRS1Click);
    // Hidden under Tools, since the same command is offered in the line grid's pop-up menu.
    VATGSTSRtoRS1->setVisible(false);
    UnitPricetoExclTAX1 =
        entry(change, "UnitPricetoExclTAX1", "Unit Price to Excl.TAX", nullptr, &TfrmDelivery::UnitPricetoExclTAX1Click);
    // the line grid's pop-up menu carries "SR to RS" with its key
    if (ppmCopyPaste) {
        VATGSTSRtoRS2 = entry(ppmCopyPaste, "VATGSTSRtoRS2", "VAT/GST -> SR to RS", "Ctrl+F2",
                              &TfrmDelivery::VATGSTSRtoRS1Click);
        QWidget::addAction(VATGSTSRtoRS2);   // the key works with the menu closed
    }
    // the line's tax codes, chosen from their lists only
    if (m_tools && m_tools->wwDBLookupComboTaxO) {
        m_tools->wwDBLookupComboTaxO->installEventFilter(new DiscardKeys(m_tools->wwDBLookupComboTaxO));
        wwDBLookupComboTaxI = ui::make<QComboBox>(GroupBox4, "wwDBLookupComboTaxI");
        wwDBLookupComboTaxI->setEditable(false);
        // The blank first entry stands for "nothing chosen", and the handler below ignores it, so
        // choosing it does not clear the line's code.
        wwDBLookupComboTaxI->addItem(QString());
        ui::RunGuarded([&] {
            // The text shown joins symbol, group and rate, so the bare symbol is stored as the
            // entry's data, and the handler reads that instead of taking the text apart.
            for (const auto &[symbol, code] : TaxCodes::Read(module().app()).input)
                wwDBLookupComboTaxI->addItem(
                    symbol + "  " + GroupDesc(code.group) + "  " + QString::number(code.rate) + "%", symbol);
        });
        wwDBLookupComboTaxI->setToolTip("Input VAT/GST code of the current line");
        wwDBLookupComboTaxI->setMinimumWidth(wwDBLookupComboTaxI->fontMetrics().averageCharWidth() * 16);
        wwDBLookupComboTaxI->installEventFilter(new DiscardKeys(wwDBLookupComboTaxI));
        // Qt sends "activated" for the user's choices only, so setting the box from code would not
        // write to a line.
        connect(wwDBLookupComboTaxI, &QComboBox::activated, this, [this](int index) {
            if (index > 0)
                wwDBLookupComboTaxICloseUp(wwDBLookupComboTaxI->itemData(index).toString());
        });
        if (auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout())) {
            const int at = bar->indexOf(m_tools->wwDBLookupComboTaxO);
            auto *label = ui::makeLabel(GroupBox4, "LabelTaxI", "GST IN");
            // Both are inserted at the same place, so the label put in second ends up before the
            // box, and the pair follows the output code.
            bar->insertWidget(at + 1, wwDBLookupComboTaxI);
            bar->insertWidget(at + 1, label);
            label->setVisible(module().Settings().showGst);
            wwDBLookupComboTaxI->setVisible(module().Settings().showGst);
        }
    }
}

// An empty answer means no current line, or one without an item; the refusal functions receive it
// as such.
QString TfrmDelivery::currentLineItem() const
{
    db::Table &lines = module().tblSLedger();
    return lines.active() && !lines.isEmpty() ? lines["S_PLUCODE"].asTrimmed() : QString();
}

// The gate for tools that rewrite all lines from the stored header. It posts a pending header,
// makes sure nothing else is unsaved, then reads the header back from the database and asks
// SavedHeaderRefusal. True means that the caller may go on; on false the user has been told where
// a message applies.
bool TfrmDelivery::savedHeaderChecks()
{
    db::Table &h = module().tblMLedger();
    bool posted = true;
    if (h.active() && h.inEditMode())
        ui::RunGuarded([&] {
            // Set to false before the post and back to true after it, so a post that throws leaves
            // false behind and the tool stops instead of working on old header values.
            posted = false;
            h.post();
            posted = true;
        });
    if (!posted || !CheckSaved())
        return false;
    TaxToolHeader header;
    ui::RunGuarded([&] { header = TaxToolHeader::Read(module().stk(), module().CurrentId); });
    const QString refused = SavedHeaderRefusal(header, currentCustomer(), currentLineItem());
    if (refused.isEmpty())
        return true;
    // A header that may not be changed must not be left in edit mode, so the edit is dropped
    // before the message is shown.
    if (refused == AccessDeniedText && h.inEditMode())
        h.cancel();
    ui::showError(refused);
    return false;
}

// The gate for tools that change one line or ask for a choice. Unlike savedHeaderChecks it posts
// nothing: it hands the pending edit states to the refusal function and leaves saving to the user.
bool TfrmDelivery::holdFolderChecks()
{
    db::Table &h = module().tblMLedger();
    const QString refNo = h.active() && !h.isEmpty() ? h["S_REFNO"].asTrimmed() : QString();
    const QString refused =
        HoldFolderRefusal(refNo, currentLineItem(), h.inEditMode(), module().tblSLedger().inEditMode());
    if (!refused.isEmpty()) {
        ui::showError(refused);
        return false;
    }
    // Passing the checks in another folder still gives false, and without a message.
    return SelectedFolder() == documents::Folder::Hold;
}

// The small "=" on the row of "Incl VAT/GST", not a row of its own across
// the Dates box.
void TfrmDelivery::placeBesideInclGst(QPushButton *button)
{
    auto *dates = GroupBox5->findChild<QFormLayout *>();
    QWidget *incl = GroupBox5->findChild<QWidget *>("edS_INCL_GST");
    int row = -1, inclRow = -1;
    QFormLayout::ItemRole role;
    if (!dates || !incl)
        return;
    // A widget not found in the form leaves its row at -1, and the layout is then left as it is.
    dates->getWidgetPosition(button, &row, &role);
    dates->getWidgetPosition(incl, &inclRow, &role);
    if (row < 0 || inclRow < 0)
        return;
    // The lower row on the screen goes first. With rows 5 and 2, taking 2 first would move row 5
    // up to 4 and the second call would take the wrong one.
    for (const int r : {std::max(row, inclRow), std::min(row, inclRow)}) {
        // takeRow only detaches a row. Deleting the layout items frees the placeholders, while the
        // two widgets stay children of the box and are placed again below.
        const QFormLayout::TakeRowResult taken = dates->takeRow(r);
        delete taken.labelItem;
        delete taken.fieldItem;
    }
    button->setFixedWidth(button->fontMetrics().averageCharWidth() * 5);
    auto *both = new QHBoxLayout;
    both->addWidget(incl);
    both->addWidget(button);
    both->addStretch(1);
    // The smaller of the two row numbers is still right after both rows are gone, since nothing
    // above it has moved.
    dates->insertRow(std::min(row, inclRow), QString(), both);
}

void TfrmDelivery::cxButton4Click()
{
    if (!savedHeaderChecks())
        return;
    TdmSalesDocument &dm = module();
    // Read again after the checks, so that the balance is judged by the stored figures, including
    // a header posted a moment ago.
    const TaxToolHeader header = TaxToolHeader::Read(dm.stk(), dm.CurrentId);
    HeaderFigures figures;
    figures.netTotal = header.netTotal;
    figures.deposit = header.deposit;
    // A negative balance is allowed but has to be confirmed; any answer other than Ok leaves the
    // taxes untouched.
    if (NetBalance(figures) < 0 &&
        ui::Dialogs::instance().message(NetBalanceQuestionText, ui::MsgType::Information, ui::Ok | ui::Cancel) !=
            ui::Ok)
        return;
    bool done = false;
    ui::RunGuarded([&] { done = RecalculateDeliveryTaxes(dm, dm.CurrentId, dm.ShownStatus()); });
    if (done)
        ui::showInfo(TaxRecalculatedText);
}

void TfrmDelivery::GSTTotal1Click()
{
    if (!holdFolderChecks())
        return;
    TdmSalesDocument &dm = module();
    db::Table &lines = dm.tblSLedger();
    // The sequence number is taken before the dialog and the refresh, as it identifies the line
    // for the correction and finds it again afterwards.
    const int seqNo = int(lines["S_SEQNO"].asInteger());
    const QString price = QString::number(lines["S_GST_PRICE"].asFloat(), 'f', 2);
    // The dialog takes its values as one text separated by commas. The line's tax amount is in it
    // twice with two decimals, so 7 appears as "7.00,7.00,".
    const QString values = dm.tblMLedger()["S_REFNO"].asTrimmed() + "," + lines["S_PLUCODE"].asTrimmed() + "," +
                           lines["Description"].asTrimmed() + "," + price + "," + price + ",";
    QString typed;
    if (!changeDetails(GSTTotal1->text(), values, typed))
        return;
    bool ok = false;
    // The same bounds as the dialog's are applied again here, because a replaced changeDetails may
    // return any text.
    const double newTotal = numbers::read(typed, &ok, bounds::SignedAmount());
    if (!ok) {
        ui::showError("'" + typed.trimmed() + "' is not a valid floating point value");
        return;
    }
    ui::RunGuarded([&] { CorrectGstTotal(dm, dm.CurrentId, dm.ShownStatus(), seqNo, newTotal); });
    ui::RunGuarded([&] { dm.RefreshDatasets(); });
    lines.locate("S_SEQNO", seqNo);
}

// Does its own checks instead of using savedHeaderChecks: a pending header is not posted for the
// user, and the status must be "H" on top of the shared refusals.
void TfrmDelivery::UnitPricetoExclTAX1Click()
{
    TdmSalesDocument &dm = module();
    double factor = 1;
    // Read before anything is checked; the factor of 1 it starts from would leave prices as they
    // are.
    ui::RunGuarded([&] { factor = TaxOneFactor(dm.app()); });
    if (!CheckSaved())
        return;
    TaxToolHeader header;
    ui::RunGuarded([&] { header = TaxToolHeader::Read(dm.stk(), dm.CurrentId); });
    QString refused = SavedHeaderRefusal(header, currentCustomer(), currentLineItem());
    if (refused.isEmpty() && header.status != "H")
        refused = AccessDeniedText;
    if (!refused.isEmpty()) {
        ui::showError(refused);
        return;
    }
    bool done = false;
    ui::RunGuarded([&] { done = UnitPriceToExclTax(dm, dm.CurrentId, dm.ShownStatus(), factor); });
    if (done)
        ui::showInfo(UnitPriceExclDoneText);
}

// Checks nothing but that a document is open. The shown status and the stock posting setting go to
// SrToRs, and the message appears only when that function reports a change.
void TfrmDelivery::VATGSTSRtoRS1Click()
{
    TdmSalesDocument &dm = module();
    if (dm.CurrentId.isEmpty())
        return;
    bool done = false;
    ui::RunGuarded([&] { done = SrToRs(dm, dm.CurrentId, dm.ShownStatus(), STOCK_POST); });
    if (done)
        ui::showInfo(SrToRsDoneText);
}

void TfrmDelivery::VATGSTAdjust1Click()
{
    if (!holdFolderChecks())
        return;
    // An answer that cannot be parsed, such as that of a closed dialog, gives no choice and ends
    // the command.
    const std::optional<GstAdjustChoice> choice = GstAdjustChoice::Parse(gstAdjustChooser());
    if (!choice)
        return;
    TdmSalesDocument &dm = module();
    // Whether prices include tax is taken from the shown header, which holdFolderChecks has found
    // without pending edits.
    const bool inclusive = dm.tblMLedger()["S_INCL_GST"].asTrimmed() == "T";
    ui::RunGuarded([&] { AdjustGst(dm, dm.CurrentId, dm.ShownStatus(), *choice, inclusive); });
}

// Writes the header's currency into the lines. The header is posted by the checks first, so a rate
// just typed is the one used.
void TfrmDelivery::SpeedButton1Click()
{
    if (!savedHeaderChecks())
        return;
    TdmSalesDocument &dm = module();
    bool done = false;
    ui::RunGuarded([&] { done = RecalculateCurrency(dm, dm.CurrentId, dm.ShownStatus()); });
    if (done)
        QThread::msleep(100);
}

// Runs for a changed code on a header in Edit state. A header still in Insert state keeps the
// rates it has.
void TfrmDelivery::wwDBLookupCombo8CloseUp(bool modified)
{
    db::Table &h = module().tblMLedger();
    if (!modified || !h.active() || h.state() != db::Dataset::State::Edit)
        return;
    ui::RunGuarded([&] {
        // A code without rates gives no value, and the two rate fields then stay as they were.
        if (const auto rates = CurrencyRates(module().app(), wwDBLookupCombo8->text())) {
            h["S_LOCAL"].setValue(rates->first);
            h["S_FOREIGN"].setValue(rates->second);
        }
    });
}

// The change is stored by document id and sequence number, not through the line table, so the line
// is looked up again afterwards to keep the user on it.
void TfrmDelivery::wwDBLookupComboTaxICloseUp(const QString &code)
{
    db::Table &lines = module().tblSLedger();
    if (!lines.active() || lines.isEmpty() || module().CurrentId.isEmpty())
        return;
    const int seqNo = int(lines["S_SEQNO"].asInteger());
    ui::RunGuarded([&] { ChooseInputTaxCode(module(), module().CurrentId, seqNo, code); });
    lines.locate("S_SEQNO", seqNo);
}
// ---- the delivery's files and the stock range entry ----------------------------------------

void TfrmDelivery::buildFileCommands()
{
    // A cancelled dialog returns an empty name, which the export receives as its answer.
    exportFileChooser = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, "CSV (*.CSV *.csv)");
    };
    stockRangeEntry = [this](const QString &priceLevel) {
        TdlgStockEntry entry(module(), this);
        entry.ShowEntry("O", priceLevel);
    };
    // the delivery's own workbook import in place of the quotation's
    if (auto *excel = findChild<QPushButton *>("cxButton1")) {
        // Removes the quotation import alone; other receivers of the button stay connected.
        if (m_tools)
            disconnect(excel, &QPushButton::clicked, m_tools, nullptr);
        connect(excel, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    }
    ExportToPDAPalmFormat1 =
        documents::ShowLineCommand(*this, "ExportDetailsTo1", this, [this] { ExportToPDAPalmFormat1Click(); });
    DetailsCurrTotal1 = documents::AddNamedAction(Tools1, "DetailsCurrTotal1", "Details+Curr.Total", "Ctrl+Alt+T");
    connect(DetailsCurrTotal1, &QAction::triggered, this, [this] { DetailsCurrTotal1Click(); });
}

void TfrmDelivery::cxButton1Click()
{
    if (m_storeBlocked)
        ui::showError(StoreBlockedText);   // and the import goes on
    if (!CheckSaved())
        return;
    TdmSalesDocument &dm = module();
    db::Table &h = dm.tblMLedger();
    if (!h.active() || h.isEmpty() || h["S_STATUS"].asTrimmed() != "H")
        return;
    if (h["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (currentCustomer().isEmpty()) {
        ui::showError(CustomerEmptyText);
        return;
    }
    // The list is shared by the program and keeps its rows after an import. Without clearing it, a
    // cancelled file choice would bring in the previous workbook once more.
    documents::ImportRows().clear();
    if (m_tools && m_tools->readWorkbook)
        m_tools->readWorkbook();
    // A copy, so the rows stay the same while the import lets events run and something else may
    // use the shared list.
    const std::vector<documents::ImportRow> rows = documents::ImportRows();
    if (rows.empty())
        return;
    ui::RunGuard run(this);
    TdlgProgressBar progress(this);
    progress.show();
    ui::RunGuarded([&] {
        // Called from within the import: the gauge moves and waiting events are handled, so the
        // bar is repainted during long work.
        ImportDeliveryWorkbook(dm, dm.CurrentId, rows, [&](int percent) {
            progress.Gauge1->setValue(percent);
            run.pump();
        });
    });
    // Outside the guarded block, so the bar disappears and the line count is brought up to date
    // after a failed import too.
    progress.hide();
    ShowItemCount(dm.tblSLedger().active() ? dm.tblSLedger().recordCount() : 0);
}

void TfrmDelivery::ExportToPDAPalmFormat1Click()
{
    TdmSalesDocument &dm = module();
    if (dm.CurrentId.isEmpty() && !currentCustomer().isEmpty())
        return;
    ui::RunGuarded([&] { ExportDeliveryToHandheld(dm, dm.CurrentId, currentCustomer(), this); });
}

void TfrmDelivery::DetailsCurrTotal1Click()
{
    TdmSalesDocument &dm = module();
    if (dm.CurrentId.isEmpty() && !currentCustomer().isEmpty())
        return;
    // The file chooser is passed on, so the export decides when to ask for a name. The transfer
    // settings are read from the setup file for each export, and a change there applies without
    // opening the window again.
    ui::RunGuarded([&] {
        ExportDeliveryByHand(dm, dm.CurrentId, currentCustomer(), exportFileChooser,
                             DeliveryFtpSettings::FromSetupIni(SetupIni()));
    });
}
