/*
 * Builds and runs the entry window for quotations, sales orders and delivery orders; one class
 * serves the three, and a letter (Q, S or D) picks the captions, columns and commands. The module
 * object owns the header and line tables and writes the lines, while the window checks input,
 * calls the module and reads the tables again. What is typed in the line grid goes from
 * SalesLineModel through EnterItem, ChangeLineItem or ChangeLineFigure to the module, and showLine
 * then puts the cursor on the stored line. The module's CurrentId names the document worked on and
 * must follow the header row. An open header edit is posted before a line is written. Only the
 * sales order has the pick list of quotations, so its members stay null in the other two kinds.
 */
#include "frm_SalesDocument.h"
#include "platform/numbers/Numbers.h"
#include "frm_Delivery.h"

#include "SalesDocTools.h"
#include "SalesPosting.h"
#include "dlg_Retrieve.h"

#include "documents/DocumentKind.h"
#include "documents/LedgerRules.h"
#include "documents/LineCommandChecks.h"
#include "documents/LineItemBox.h"
#include "documents/PrintRefusal.h"
#include "documents/dlg_AttrSizeInput.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/db/Connection.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QTimer>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sales;

namespace sales {

// Reads the setup once for one kind of document; the constructor does this before it builds the
// header and the grid, since both ask the result which figures to show. A changed setup therefore
// reaches only windows opened later.
SalesWindowSettings SalesWindowSettings::FromProgram(const QString &letter)
{
    ini::IniFile setup(SetupIni());
    // Only a T counts, with blanks and case ignored: " t " is on, while "Y", "1" and a missing key
    // are off.
    const auto on = [&](const char *key) {
        return setup.readString("GENERAL", key, QString()).trimmed().toUpper() == "T";
    };
    // A letter other than Q or D reads the sales order's keys. With "D" the two lines below ask
    // for SHOW_UNIT_COST_DELIVERY and PROFIT_DELIVERY.
    const QString suffix = letter == "Q" ? "QUOTATION" : letter == "D" ? "DELIVERY" : "SALES_ORDER";
    SalesWindowSettings s;
    s.showUnitCost = setup.readBool("GENERAL", "SHOW_UNIT_COST_" + suffix, false);
    s.showProfit = setup.readBool("GENERAL", "PROFIT_" + suffix, false);
    s.viewByGroup = on("VIEW_DOCUMENT_BY_USERGROUP");
    s.showGst = on("SHOW_GST_ALL");
    s.itemDiscount = setup.readBool("GENERAL", "SHOW_ITEM_DISCOUNT_DEPRECIATE", false);
    s.attributeSize = ATTRIBUTE_SIZE == "T";
    s.barcode = SHOW_BARCODE_ALL == "T";
    s.otherCost = on("SHOW_OTHER_COST_RECEIVE");
    s.alu = SHOW_ALU_ALL == "T";
    s.otherDesc = SHOW_OTHERDESC_ALL == "T";
    s.pdfFolder = documents::PostingSettings::FromProgram().pdfFolder;
    // The four tax captions pass their present value as the default, so a missing key leaves the
    // caption the structure starts with.
    s.taxCode = setup.readString("GENERAL", "FORM_TAX_CODE_O", s.taxCode);
    s.taxRate = setup.readString("GENERAL", "FORM_TAX_PCN_O", s.taxRate);
    s.taxAmount = setup.readString("GENERAL", "FORM_TAX_AMT_O", s.taxAmount);
    s.taxPrice = setup.readString("GENERAL", "FORM_TAX_PRICE_O", s.taxPrice);
    s.seqNo = on("SHOW_SEQ_NO");
    s.itemRemark = on("SHOW_ITEM_REMARK_DELIVERY");
    s.netUnitPrice = on("SHOW_NET_UNIT_PRICE_DELIVERY");
    s.stockBalance = on("SHOW_STKBAL_DELIVERY");
    // The test is the reverse of the others: anything but F shows the invoice columns, so "Y" or
    // "1" is enough here. A missing key reads as F and hides them.
    s.invoice = setup.readString("GENERAL", "SHOW_INVOICE_DELIVERY", "F").trimmed().toUpper() != "F";
    s.currency = on("SHOW_CURRENCY_DELIVERY");
    return s;
}

// The three descriptions are built once and live as long as the program, so a caller may keep the
// reference it gets.
const SalesWindowKind &WindowKindOf(const QString &letter)
{
    static const SalesWindowKind q{"Q", "frmQuotation", "QUOTATION", "CreditTerms", false, false, false};
    static const SalesWindowKind s{"S", "frmSalesOrder", "SALES ORDER", "C/Terms", true, true, true};
    static const SalesWindowKind d{"D", "frmDelivery", "DELIVERY ORDER", "C/Terms", false, false, true,
                                   false, "Deposit", "S.O.Deposit", "PRDELY"};
    if (letter == "D")
        return d;
    // An unknown letter gets the quotation's description, whereas FromProgram treats one as a
    // sales order. A new kind has to be added in both places.
    return letter == "S" ? s : q;
}

// The result starts with " and ", so it can only be joined to a condition that is not empty. Group
// "A1" with byGroup set gives " and S_APPROVE_NAME_1 = " and the quoted group; without byGroup the
// sales person's code is compared. Link type 0 puts no limit on the user and gives an empty text.
QString SalesUserClause(const PickListUser &user)
{
    if (user.linkType == 0)
        return QString();
    return user.byGroup ? " and S_APPROVE_NAME_1 = " + db::quoted(user.group)
                        : " and S_SalesPerson = " + db::quoted(user.code);
}

// Joins the conditions from the widest to the narrowest. For letter S, a folder with status H and
// store 01 the result is S_Document = 'S' and S_Status = 'H' and S_Store_From = '01', followed by
// the user's clause if there is one.
QString SalesFolderFilter(const QString &letter, documents::Folder folder, const QString &store,
                          const PickListUser &user)
{
    QString base = "S_Document = '" + letter + "'";
    const QString status = documents::FolderStatus(folder);
    // A folder without a status text gets no status condition and so lists documents of whatever
    // status.
    if (!status.isEmpty())
        base += " and S_Status = '" + status + "'";
    return base + " and S_Store_From = " + db::quoted(store) + SalesUserClause(user);
}

// The delivery order's grid: the packing counts, the warehouse balance, the
// input tax, the invoice and the currency columns besides the others.
static std::vector<SalesLineColumn> DeliveryLineColumns(const SalesWindowSettings &s)
{
    // The order here is the order on screen, and the widths count characters, which buildLineGrid
    // turns into pixels. A column that is switched off stays in the list with its flag false,
    // because the grid hides it by its position.
    return {
        {"S_SEQNO", "No.", 4, s.seqNo},
        {"S_PLUCODE", "Sku Code", 14, true},
        {"Description", "Description", 26, true},
        {"Color", "Attribute", 8, s.attributeSize},
        {"Size", "Size", 6, s.attributeSize},
        {"S_QTY", "Quantity", 9, true},
        {"StockPack", "UOM", 6, true},
        {"S_PRICE", "Unit Price", 10, true},
        {"S_DISCOUNT", "Disc (-)", 9, true},
        {"ItemDisc", "@ Disc (-)", 9, s.itemDiscount},
        {"Percentage", "Disc (%)", 8, s.otherCost},
        {"S_TOTAL", "Total", 11, true},
        {"S_COST", "Cost", 10, s.showUnitCost},
        {"S_COSTTOTAL", "Cost Total", 11, s.showUnitCost},
        {"Profit", "Profit", 10, s.showProfit},
        {"S_REASON", "Item Remark", 16, s.itemRemark},
        {"Alu", "Alu", 14, s.alu},
        {"OtherDesc", "Other Description", 20, s.otherDesc},
        {"NetUnitPrice", "Net Price", 10, s.netUnitPrice},
        {"S_BARCODE", "Barcode", 14, s.barcode},
        {"Balance", "Balance", 8, true},
        {"BALANCEWH", "Bal. W/H", 8, s.stockBalance},
        {"S_SENTQTY", "SentQty", 8, true},
        {"S_SELQTY", "ChkQty", 8, true},
        {"S_DUEQTY", "ChkCount", 8, true},
        {"S_GST_CODE_O", s.taxCode, 7, s.showGst},
        {"S_GST_PCN_O", s.taxRate, 8, s.showGst},
        {"S_GST_TAX_O", s.taxAmount, 9, s.showGst},
        {"S_GST_PRICE", s.taxPrice, 12, s.showGst},
        {"S_GST_CODE_I", "GST IN", 7, s.showGst},
        {"S_LOCALCOST", "Curr.Cost", 10, s.currency},
        {"S_LOCALCOSTTOTAL", "Curr.Total", 11, s.currency},
        {"S_INVOICENO", "Invoice No.", 10, s.invoice},
        {"S_ACCTCODE", "Acct Code", 10, s.invoice},
    };
}

// The delivery order has a list of its own. Quotation and sales order share the first sixteen
// columns and the last six and differ only in the order of the two between them, so a column added
// here must be added to the delivery list separately.
std::vector<SalesLineColumn> SalesLineColumns(const QString &letter, const SalesWindowSettings &s)
{
    if (letter == "D")
        return DeliveryLineColumns(s);
    std::vector<SalesLineColumn> columns = {
        {"S_PLUCODE", "Sku Code", 14, true},
        {"Description", "Description", 26, true},
        {"Color", "Attribute", 8, s.attributeSize},
        {"Size", "Size", 6, s.attributeSize},
        {"S_QTY", "Quantity", 9, true},
        {"StockPack", "UOM", 6, true},
        {"S_PRICE", "Unit Price", 10, true},
        {"S_DISCOUNT", "Disc (-)", 9, true},
        {"ItemDisc", "@ Disc (-)", 9, s.itemDiscount},
        {"Percentage", "Disc (%)", 8, s.otherCost},
        {"S_TOTAL", "Total", 11, true},
        {"S_COST", "Cost", 10, s.showUnitCost},
        {"S_COSTTOTAL", "Cost Total", 11, s.showUnitCost},
        {"Profit", "Profit", 10, s.showProfit},
        {"S_DUEQTY", "Due Qty", 8, true},
        {"S_SENTQTY", "Sent Qty", 8, true},
    };
    const SalesLineColumn alu{"Alu", "Alu", 14, s.alu}, barcode{"S_BARCODE", "Barcode", 14, s.barcode};
    // the quotation lists the ALU first, the sales order the barcode
    if (letter == "S")
        columns.insert(columns.end(), {barcode, alu});
    else
        columns.insert(columns.end(), {alu, barcode});
    // The net price is shown in these two kinds regardless of the setup; only the delivery order
    // makes it depend on netUnitPrice.
    columns.insert(columns.end(), {
                                      {"OtherDesc", "Other Description", 20, s.otherDesc},
                                      {"NetUnitPrice", "Net Price", 10, true},
                                      {"S_GST_CODE_O", s.taxCode, 7, s.showGst},
                                      {"S_GST_PCN_O", s.taxRate, 8, s.showGst},
                                      {"S_GST_TAX_O", s.taxAmount, 9, s.showGst},
                                      {"S_GST_PRICE", s.taxPrice, 12, s.showGst},
                                  });
    return columns;
}

// Blanks are cut before the padding so that they take no place in the number. The document's own
// number and the typed quotation number both pass through here, which gives them one form to be
// stored and searched in.
QString ZeroFilledRefNo(const QString &typed)
{
    return documents::PadReferenceNumber(typed.trimmed());
}

// Decides which boxes of a sales order may still change. Without lines both the customer and the
// quotation are open. With lines the quotation is not opened, and the customer is open only if the
// setup allows the change and no quotation is linked.
CustomerLock OrderCustomerLock(bool hasLines, bool notAllowChange, const QString &quotationText)
{
    CustomerLock lock;
    if (!hasLines) {
        lock.customer = lock.quotation = true;
        return lock;
    }
    // Ten zeros mean that no quotation is linked. With lines and the setup allowing changes,
    // "0000000000" leaves the customer open, while "0000000123" sends the focus to the sales
    // person instead.
    if (notAllowChange || quotationText.trimmed() != "0000000000") {
        lock.focus = CustomerLock::SalesPerson;
        return lock;
    }
    lock.customer = true;
    lock.focus = CustomerLock::Customer;
    return lock;
}

// The customer is closed only when both hold: the quotation has lines and the setup forbids the
// change. Either one alone leaves it open, and the focus goes to the sales person just when the
// customer is closed.
CustomerLock QuotationCustomerLock(bool hasLines, bool notAllowChange)
{
    CustomerLock lock;
    lock.customer = !hasLines || !notAllowChange;
    lock.focus = lock.customer ? CustomerLock::Customer : CustomerLock::SalesPerson;
    return lock;
}

} // namespace sales

namespace {

using documents::headerDate;
using documents::headerField;
using documents::headerForm;

// The line grid's model: the item code of the line being entered and the
// figures of a saved line go through the module's line rules, never
// straight into the row; every other cell only shows.
class SalesLineModel : public ui::DatasetModel {
public:
    SalesLineModel(TfrmSalesDocument &form, std::vector<ui::GridColumn> columns, QObject *parent)
        : ui::DatasetModel(form.module().tblSLedger(), std::move(columns), parent), m_form(form)
    {
        // a new row is never saved as typed: a refused one goes away
        isBlankNewRow = [](db::Dataset &) { return true; };
    }

    // The base class decides first and this override only takes the edit right away, so a cell the
    // base keeps closed is never opened here. On a saved line the code and the four figures can be
    // edited; on the row being entered only the code can.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags f = ui::DatasetModel::flags(index);
        if (!index.isValid())
            return f;
        const QString name = column(index.column()).field;
        const db::Dataset &ds = dataset();
        // The insert state belongs to the whole table, so the row has to be compared too. Without
        // that, the figures of the saved lines would close as soon as a new row was begun.
        const bool entering = ds.state() == db::Dataset::State::Insert && ds.row() == index.row();
        static const QStringList figures{"S_QTY", "S_PRICE", "S_DISCOUNT", "S_TOTAL"};
        // the code of a saved line may be typed over as well
        const bool editable = name == "S_PLUCODE" || (figures.contains(name) && !entering);
        return editable ? f : f & ~Qt::ItemIsEditable;
    }

    // Takes a finished edit in one of two ways. A code is put off to a later step and reported as
    // taken at once; a figure is written straight away, and its true or false tells whether the
    // module took it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const QString name = column(index.column()).field;
        db::Dataset &ds = dataset();
        const db::Field *seqNo = ds.findField("S_SEQNO");
        const bool entering = ds.state() == db::Dataset::State::Insert && ds.row() == index.row();
        if (name == "S_PLUCODE") {
            // entered once the grid has closed the code's editor: the row
            // being entered gives way to the line the module writes, a saved
            // line is written over by the module
            const int savedLine = entering || !seqNo ? 0 : ds.rowValue(index.row(), seqNo->index()).toInt();
            if (!entering && savedLine <= 0)
                return false;
            // (a part of the line step: the keys typed meanwhile wait for it)
            m_codePending = true;
            // The grid may be gone by the time the step runs, so the model is held by a guarded
            // pointer and tested before any member is touched. The code is copied into the step
            // because the editor it came from will have closed.
            m_form.LineStepLater([this, model = QPointer<QObject>(this), savedLine, code = value.toString()] {
                if (!model)
                    return;
                // The flag is dropped before the module is called, so that a submit made during
                // the call is handled in the normal way again.
                m_codePending = false;
                if (savedLine > 0)
                    m_form.ChangeLineItem(savedLine, code);
                else
                    m_form.EnterItem(code);
            });
            return true;
        }
        // Without a line number the module could not be told which line the figure belongs to.
        if (!seqNo)
            return false;
        // an editor closed without a change writes nothing
        QString typed = value.toString().trimmed();
        bool number = false;
        // The comparison is made on numbers, not on text: "12.50" left in a cell that holds 12.5
        // counts as unchanged. Text that is no number skips the shortcut and goes on to
        // ChangeLineFigure, which reports it.
        const double figure = numbers::read(typed, &number, numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber});
        if (number && figure == ds.rowValue(index.row(), fieldIndex(index.column())).toDouble())
            return true;
        // a refused figure keeps its cell open (the line entry asks)
        const bool taken =
            m_form.ChangeLineFigure(ds.rowValue(index.row(), seqNo->index()).toInt(), name, value.toString());
        // Written for a taken figure as well as a refused one, so that a success clears the mark
        // of an earlier refusal.
        setProperty("editRefused", !taken);
        return taken;
    }

    // While a code waits for its step, submit answers true without reaching the base class. The
    // row that only carried the code is thus not saved before EnterItem cancels it.
    bool submit() override { return m_codePending || ui::DatasetModel::submit(); }

private:
    TfrmSalesDocument &m_form;
    // True from the moment a code is accepted in setData until its postponed step starts.
    bool m_codePending = false;
};

// The line grid's cells with the item box in the code cell. The box's own
// edit holds the focus: when the grid takes it back (a key typed on the grid
// reopens the cell with that key) the box closes as an editor would.
class SalesLineDelegate : public documents::ItemBoxDelegate {
public:
    // The prepare function goes to the base class, which makes the box; the key function is kept
    // for eventFilter and may be empty.
    SalesLineDelegate(std::function<void(TLookupComboDg &)> prepare, std::function<bool(QKeyEvent &)> keyPress,
                      QObject *parent)
        : documents::ItemBoxDelegate(std::move(prepare), parent), m_keyPress(std::move(keyPress))
    {
        // connected before the grid's own slot: an editor the grid is
        // closing is marked before the focus leaves it (by its address
        // only: the signal may name an editor already gone)
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
            // Only addresses are compared and nothing is read through the pointer. Editors of
            // other cells are not in m_open and are passed over.
            if (m_open.contains(editor))
                m_closing.insert(editor);
        });
    }
    // The base class makes the editor. If it is an item box, this delegate also watches the box's
    // inner edit, since the keys and the focus go there and not to the box. The method is const by
    // Qt's interface, hence the cast and the mutable sets.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = documents::ItemBoxDelegate::createEditor(parent, option, index);
        if (auto *box = qobject_cast<TLookupComboDg *>(editor)) {
            box->edit()->installEventFilter(const_cast<SalesLineDelegate *>(this));
            m_open.insert(box);
            // Both sets forget the box when it is destroyed. A later box could be created at the
            // same address and would otherwise be taken for one already closing.
            connect(box, &QObject::destroyed, this, [this, box] {
                m_open.remove(box);
                m_closing.remove(box);
            });
        }
        return editor;
    }

protected:
    // Handles only events of a box's inner edit; those of the box itself and of other editors go
    // to the base class. The window's key rules come first, then the loss of focus to the grid,
    // and whatever is left follows the base class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = watched->parent() ? qobject_cast<TLookupComboDg *>(watched->parent()) : nullptr;
        if (!box || qobject_cast<TLookupComboDg *>(watched))
            return documents::ItemBoxDelegate::eventFilter(watched, event);
        // the window's own key rules of the box: a key it refuses goes no further
        if (event->type() == QEvent::KeyPress && m_keyPress && m_keyPress(*static_cast<QKeyEvent *>(event)))
            return true;
        // An editor's parent is the grid's viewport and the viewport's parent is the grid, so two
        // steps up lead to the view that may have taken the focus.
        QWidget *view = box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr;
        if (event->type() == QEvent::FocusOut && view && !m_closing.contains(box) && QApplication::focusWidget() == view) {
            // The text must be handed over before the editor is closed. closeEditor also runs the
            // slot connected in the constructor, which puts the box in m_closing, so a second loss
            // of focus does not commit the same code again. NoHint keeps the grid from moving to
            // another cell.
            emit commitData(box);
            emit closeEditor(box, QAbstractItemDelegate::NoHint);
            return false;
        }
        // Return hands the code over at once, as in every line grid: left
        // to the grid, the code would go over only when the event loop next
        // runs, to an editor the keys typed meanwhile may have closed
        return documents::ItemBoxDelegate::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent &)> m_keyPress;
    // the code boxes made and not yet deleted, and those the grid is closing
    mutable QSet<const QWidget *> m_open;
    mutable QSet<const QWidget *> m_closing;
};

} // namespace

// SalesModuleHolder is the first base so that the module exists when TfrmStkMain receives it. In
// the body the settings are read before the widgets are built from them.
TfrmSalesDocument::TfrmSalesDocument(const QString &letter, QWidget *parent)
    : SalesModuleHolder(letter), TfrmStkMain(*m_module, parent), m_kind(WindowKindOf(letter))
{
    setObjectName(m_kind.objectName);
    setWindowTitle(m_module->kind().caption);
    m_settings = SalesWindowSettings::FromProgram(letter);
    hasAccess = [](const QString &code) { return CurrentSession().HasAccess(code); };
    // The module calls back into the window through Form. The widgets are built before
    // DataModuleCreate, so the labels and boxes exist when the module starts up.
    m_module->Form = this;
    buildHeader();
    buildLineGrid();
    // Needs the quotation box that buildHeader makes for the same kinds, so it cannot come
    // earlier.
    if (m_kind.quotationLink)
        buildOrderLink();
    m_module->DataModuleCreate();

    connect(bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(); });
    DirectPrintToPDF1 = new QAction("DirectPrint To PDF", Navigator1);
    DirectPrintToPDF1->setObjectName("DirectPrintToPDF1");
    DirectPrintToPDF1->setShortcut(QKeySequence("Shift+P"));
    // Placed before the Close entry; if no action of that name is found, Qt adds it at the end.
    Navigator1->insertAction(findChild<QAction *>("Close1"), DirectPrintToPDF1);
    connect(DirectPrintToPDF1, &QAction::triggered, this, [this] { DirectPrintToPDF1Click(); });
    CancelDocument2 = Process1->addAction("Cancel Document");
    CancelDocument2->setObjectName("CancelDocument2");
    CancelDocument2->setShortcut(QKeySequence("Alt+A"));
    // Stays off until lvStockMainOLSelectItem finds the right folder chosen.
    CancelDocument2->setEnabled(false);
    connect(CancelDocument2, &QAction::triggered, this, [this] { CancelDocument2Click(); });

    // a user with item links enters only the items of the links
    if (UserLinkType >= 1 && UserLinkType <= 4 && !UserLinkFilter.isEmpty()) {
        // The user's filter is set in brackets so that an "or" inside it cannot bypass the two
        // conditions added after it.
        db::Table &items = m_module->tblStock();
        items.setFilter("(" + UserLinkFilter + ") and (M_CS_Row >= 0) and (M_CS_Col >= 0)");
        items.setFiltered(true);
    }
    if (ENTER_TO_TAB.toUpper() == "T")
        ui::EnterToTab::install(Panel4);
    // Comes after DataModuleCreate, so that handlers set on the header table up to then are kept
    // and called first.
    wireHeaderRules();
    SaveHeaderOnLeavingPanel();
    // the tools for filling the document
    new SalesDocTools(*this);
    // the folder's message is shown; the window does not open
    if (!m_settings.pdfFolder.trimmed().isEmpty() && !PreparePdfFolder(m_settings.pdfFolder, QDate::currentDate().year()))
        throw db::Abort{};
    // Runs at each change of the header row. CurrentId is set first because SetCustomerLock reads
    // it, and an empty header list empties it. The focus is left alone, since the user may just be
    // paging through the documents.
    connect(&m_module->tblMLedger(), &db::Dataset::currentRowChanged, this, [this] {
        db::Table &h = m_module->tblMLedger();
        m_module->CurrentId = h.active() && !h.isEmpty() ? h["S_ID"].asString() : QString();
        db::Table &lines = m_module->tblSLedger();
        ShowItemCount(lines.active() ? lines.recordCount() : 0);
        SetCustomerLock(false);
        ApplyLineGridEditability();
    });
}

// The module belongs to the first base class and is destroyed after this window's own part, so it
// must no longer point to the window.
TfrmSalesDocument::~TfrmSalesDocument()
{
    m_module->Form = nullptr;
}

// ---- the header --------------------------------------------------------------------

void TfrmSalesDocument::wireHeaderRules()
{
    // the handlers outlive no module: they hold it, not the window
    TdmSalesDocument *dm = m_module.get();
    // The hooks are chained: each new handler keeps the one it replaces and calls it first.
    // Setting a hook without doing so would silently switch off rules installed before.
    db::Table &h = dm->tblMLedger();
    // The module may refuse the edit, and the Abort then stops it before the row changes. An edit
    // that gets through ends in a post or a cancel, and the two hooks below report either end to
    // the module.
    h.beforeEdit = [dm, previous = h.beforeEdit](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!dm->BeginHeaderEdit(ds["S_ID"].asString()))
            throw db::Abort{};
    };
    h.afterPost = [dm, previous = h.afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        dm->HeaderSaved(ds["S_ID"].asString());
    };
    h.afterCancel = [dm, previous = h.afterCancel](db::Dataset &ds) {
        if (previous)
            previous(ds);
        dm->HeaderEditDropped();
    };
    // A change to one of these header fields is passed to the module by name. A column the table
    // does not have is skipped, so a misspelt name would go unnoticed.
    for (const char *column : {"S_TOTALDISC", "S_ROUNDING", "S_TAXABLE", "S_TAXRATE", "S_NETTOTAL", "S_CUSTOMER"}) {
        db::Field *field = h.findField(column);
        if (!field)
            continue;
        field->onChange = [dm, name = QString(column), previous = field->onChange](db::Field &f) {
            if (previous)
                previous(f);
            dm->HeaderFieldChanged(name);
        };
    }
}

// Binds the boxes straight to the header table's fields, so moving to another record refills them
// without further code. Captions and optional rows come from m_kind. DBEdit17 is made only for a
// kind with a quotation link, and other code must test for that before using it.
void TfrmSalesDocument::buildHeader()
{
    db::Dataset &h = m_module->tblMLedger();
    QFormLayout *doc = headerForm(GroupBox1, m_kind.banner);
    DBEdit2 = headerField(GroupBox1, doc, h, "S_REFNO", "Ref.No.", 10);
    DBEdit2->setObjectName("DBEdit2");
    // the number is typed only into a new header, and only where the setup
    // allows it (the module opens it then)
    DBEdit2->setDatasetReadOnly(true);
    connect(DBEdit2, &QLineEdit::editingFinished, this, [this] { DBEdit2Exit(); });
    // (a data-aware box sets its own read-only state at every record: a
    // plain setReadOnly would not last)
    headerField(GroupBox1, doc, h, "S_STORE_KEY", "Process At", 6)->setDatasetReadOnly(true);
    headerField(GroupBox1, doc, h, "S_STORE_FROM", "Store", 6)->setDatasetReadOnly(true);
    auto *statusBox = new TDBEdit(GroupBox1);
    statusBox->setObjectName("edS_STATUS");
    statusBox->setDataField(&h, "S_STATUS");
    statusBox->setReadOnly(true);
    statusBox->setMaximumWidth(statusBox->fontMetrics().averageCharWidth() * 5);
    m_state = ui::makeLabel(GroupBox1, "lbState", QString());
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(statusBox);
    statusRow->addWidget(m_state, 1);
    doc->addRow("Status", statusRow);
    m_itemCount = ui::makeLabel(GroupBox1, "lbItemCount", QString());
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(m_itemCount);
    auto *qty = new TDBEdit(GroupBox1);
    qty->setObjectName("edS_QTY");
    qty->setDataField(&h, "S_QTY");
    qty->setReadOnly(true);
    qty->setAlignment(Qt::AlignRight);
    countRow->addWidget(qty, 1);
    doc->addRow("# Item/Qty", countRow);
    // the customer's price level and discount, only shown
    m_priceLevel = ui::make<QLineEdit>(GroupBox1, "edPriceLevel");
    m_customerDiscount = ui::make<QLineEdit>(GroupBox1, "edCustomerDiscount");
    auto *levelRow = new QHBoxLayout;
    for (QLineEdit *shown : {m_priceLevel, m_customerDiscount}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
        shown->setMaximumWidth(shown->fontMetrics().averageCharWidth() * 9);
    }
    m_customerDiscount->setAlignment(Qt::AlignRight);
    levelRow->addWidget(m_priceLevel);
    levelRow->addWidget(new QLabel("%", GroupBox1));
    levelRow->addWidget(m_customerDiscount);
    doc->addRow("Price Level", levelRow);

    QFormLayout *customer = headerForm(GroupBox3, "Customer");
    // The drop-down has a customer table of its own, sorted by code. Moving through its list does
    // not disturb the module's customer table, on which ShowCustomerPriceLevel sets its position.
    m_customers = new db::Table(m_module->app(), "MAS_CUSTOMER", this);
    m_customers->setIndexFieldNames("M_CODE");
    wwDBLookupCombo13 = documents::MakeLookupBox(GroupBox3, "wwDBLookupCombo13", *m_customers, "M_CODE",
                                                 {"M_CODE\t10\tCode", "M_DESC\t40\tDescription"}, 120);
    wwDBLookupCombo13->setDataSource(&h, "S_CUSTOMER");
    customer->addRow("Customer", wwDBLookupCombo13);
    // Follows the text itself, not the end of an edit, because the right to enter lines depends on
    // the customer box being filled. It also fires when another record puts a new code in the box.
    connect(wwDBLookupCombo13->edit(), &QLineEdit::textChanged, this, [this] {
        ApplyLineGridEditability();
        ShowCustomerPriceLevel();
    });
    headerField(GroupBox3, customer, h, "S_GST_NO", "VAT/GST No.", 14);
    headerField(GroupBox3, customer, h, "S_TERMS", m_kind.termsCaption, 8);
    headerField(GroupBox3, customer, h, "S_USER", "Prepare By", 8);
    SalesPerson = headerField(GroupBox3, customer, h, "S_SALESPERSON", "Sales Person", 8);
    // a user with a link type sells in his own name
    SalesPerson->setReadOnly(UserLinkType != 0);
    if (UserLinkType != 0)
        SalesPerson->setFocusPolicy(Qt::NoFocus);
    headerField(GroupBox3, customer, h, "S_USER_POST", "User Posting", 8)->setDatasetReadOnly(true);
    headerField(GroupBox3, customer, h, "S_MEMO", "Special Instruction", 20);

    QFormLayout *dates = headerForm(GroupBox5, "Dates");
    headerDate(GroupBox5, dates, h, "S_DATE", "Doc.Date");
    if (m_kind.validDate)
        headerDate(GroupBox5, dates, h, "S_VALIDDATE", "Valid Date");
    if (m_kind.shipDate)
        headerDate(GroupBox5, dates, h, "S_SHIPDATE", "Ship Date");
    auto *incl = new TDBCheckBox(GroupBox5);
    incl->setObjectName("edS_INCL_GST");
    incl->setText("Incl VAT/GST");
    incl->setDataField(&h, "S_INCL_GST", "T", "F");
    dates->addRow(QString(), incl);
    if (m_kind.quotationLink) {
        DBEdit17 = headerField(GroupBox5, dates, h, "S_REFNO_CALL", "Quotation", 10);
        DBEdit17->setObjectName("DBEdit17");
        DBEdit17->setDatasetReadOnly(true);   // chosen from the pick list, never typed
        headerField(GroupBox5, dates, h, "S_SETTLE", "Settle", 2)->setDatasetReadOnly(true);
    }

    // the totals run across the window in rows of four, so that the line
    // grid below keeps room for lines on a 1366 x 768 screen, and the box
    // fits beside the folder bar at the main window's first size
    GroupBox6->setTitle("Totals");
    auto *totals = new QGridLayout;
    totals->setContentsMargins(6, 2, 6, 2);
    totals->setHorizontalSpacing(8);
    totals->setVerticalSpacing(2);
    qobject_cast<QVBoxLayout *>(GroupBox6->layout())->addLayout(totals);
    GroupBox6->show();
    // The position in this list decides the place in the rows of four, so an entry put in the
    // middle moves those after it.
    std::vector<std::pair<QString, QString>> figures{{"S_DISCOUNT", "Item Disc."}, {"S_TOTAL", "Sub.Total"},
                                                          {"Percentage", "%"},         {"S_TOTALDISC", "Sub.Disc."},
                                                          {"S_NETTOTAL", "Grd.Total"}, {"S_ROUNDING", "Rounding"}};
    if (m_kind.deposit) {
        figures.emplace_back(m_kind.depositField, m_kind.depositCaption);
        // the delivery order writes it with its full stop, the sales order without
        figures.emplace_back("NetBalance", m_kind.letter == "D" ? "Net Bal." : "Net Bal");
    }
    // The total cost comes from S_COSTTOTAL on a delivery order and from S_COSTNETTTL on the other
    // kinds.
    if (m_settings.showUnitCost)
        figures.emplace_back(m_kind.letter == "D" ? "S_COSTTOTAL" : "S_COSTNETTTL", "Cost Total");
    if (m_settings.showProfit)
        figures.emplace_back("Profit", "Profit Total");
    // Each figure takes two grid columns, one for the label and one for the box. Entry 5,
    // S_ROUNDING, falls in row 5 / 4 = 1; 5 % 4 = 1 puts its label in column 2 and its box in
    // column 3.
    for (int i = 0; i < int(figures.size()); ++i) {
        auto *edit = new TDBEdit(GroupBox6);
        edit->setObjectName(QString("ed") + figures[size_t(i)].first);
        edit->setDataField(&h, figures[size_t(i)].first);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 12);
        edit->setAlignment(Qt::AlignRight);
        // the calculated figures are only shown
        if (!QString(figures[size_t(i)].first).startsWith("S_"))
            edit->setReadOnly(true);
        auto *label = new QLabel(figures[size_t(i)].second, GroupBox6);
        label->setBuddy(edit);
        constexpr int PerRow = 4;
        totals->addWidget(label, i / PerRow, (i % PerRow) * 2);
        totals->addWidget(edit, i / PerRow, (i % PerRow) * 2 + 1);
    }

    QFormLayout *tax = headerForm(GroupBox2, "VAT/GST");
    for (const auto &[name, caption] :
         {std::pair{"S_GST_AMT_S_O", "Standard-Rated : "}, {"S_GST_AMT_Z_O", "Zero-Rated : "},
          {"S_GST_AMT_E_O", "Exempted : "}, {"S_GST_AMT_O_O", "Out-of-Scope : "}, {"S_GST_AMT_O", "Sub-Total : "},
          {"S_GST_TAX_O", "VAT/GST Amt : "}})
        headerField(GroupBox2, tax, h, name, caption, 10)->setAlignment(Qt::AlignRight);
    TaxPanel = GroupBox2;
    // The panel is built even when tax is switched off and is then merely hidden, so TaxPanel
    // always points to a real box.
    TaxPanel->setVisible(m_settings.showGst);
}

// Makes the model from the column list, then the delegate for the code cell, then hides what the
// settings switch off. At the end it adds the check that guards the line table against rows
// without an item.
void TfrmSalesDocument::buildLineGrid()
{
    const int ch = wwDBGrid2->fontMetrics().averageCharWidth();
    const std::vector<SalesLineColumn> cols = SalesLineColumns(m_kind.letter, m_settings);
    std::vector<ui::GridColumn> columns;
    // A width of 14 characters at 8 pixels each gives a column of 112 pixels.
    for (const SalesLineColumn &c : cols)
        columns.push_back(ui::column(c.field, c.caption, c.width * ch));
    auto *model = new SalesLineModel(*this, std::move(columns), wwDBGrid2);
    model->attach(wwDBGrid2);
    // the item code is typed or picked in the item box
    wwDBGrid2->setItemDelegate(
        new SalesLineDelegate([this](TLookupComboDg &box) { PrepareItemBox(box); },
                              [this](QKeyEvent &key) { return ItemBoxKeyPress(key); }, wwDBGrid2));
    // Relies on the model's columns having the same order and number as cols. Hidden columns
    // remain in the model, so showLine can still find a field by its name.
    for (size_t i = 0; i < cols.size(); ++i)
        wwDBGrid2->setColumnHidden(int(i), !cols[i].shown);
    // A line is written by the module's rules; a new row saved some other
    // way without its item (the line navigator's Post) is refused.
    db::Table &lines = m_module->tblSLedger();
    // Here the check runs before the earlier handler, unlike in the header's hooks, so a refused
    // row never reaches it. Only new rows are tested; a saved line goes straight on to the earlier
    // handler.
    lines.beforePost = [previous = lines.beforePost](db::Dataset &ds) {
        if (ds.state() == db::Dataset::State::Insert && ds["S_LINKCODE"].asTrimmed().isEmpty()) {
            ui::showError(documents::SkuEmptyText);
            throw db::Abort{};
        }
        if (previous)
            previous(ds);
    };
}

// Looks the code up in the module's customer table and moves that table's row. An empty or unknown
// code clears both boxes, so the figures of the previous customer do not stay on screen.
void TfrmSalesDocument::ShowCustomerPriceLevel()
{
    db::Table &customers = m_module->tblCustomer();
    const QString code = wwDBLookupCombo13->text().trimmed();
    const bool found = customers.active() && !code.isEmpty() && customers.locate("M_CODE", code);
    m_priceLevel->setText(found ? customers["M_PRICELEVEL"].asTrimmed() : QString());
    m_customerDiscount->setText(found ? customers["M_DISCOUNT"].displayText().trimmed() : QString());
}

// ---- line entry ----------------------------------------------------------------------

void TfrmSalesDocument::PrepareItemBox(TLookupComboDg &box)
{
    // The box gets the module's item list and two callbacks: one takes the picked item, the other
    // tells which code the current line holds. Both ask the line table when they are called, so
    // they follow the row that is current then.
    documents::ItemBoxSetup setup;
    setup.list = &m_module->qryStockR();
    setup.closed = [this](const documents::PickedItem *picked) { LookupComboDg1CloseUp(picked); };
    setup.lineCode = [this] {
        db::Table &lines = m_module->tblSLedger();
        // The field is read only if there is a current row or one being entered; an empty grid
        // gives an empty code.
        return lines.active() && (lines.row() >= 0 || lines.inEditMode()) ? lines["S_PLUCODE"].asTrimmed()
                                                                           : QString();
    };
    documents::PrepareItemBox(box, setup);
    // the new line below the last shown comes into view with its box
    QMetaObject::invokeMethod(
        wwDBGrid2,
        [grid = QPointer<QTableView>(wwDBGrid2)] {
            if (grid && grid->currentIndex().isValid())
                grid->scrollTo(grid->currentIndex());
        },
        Qt::QueuedConnection);
}

// A null pointer means that the list was closed without a choice, and nothing is written then.
void TfrmSalesDocument::LookupComboDg1CloseUp(const documents::PickedItem *picked)
{
    // the line being entered takes a picked item, a saved line changes to it
    if (!picked)
        return;
    db::Table &lines = m_module->tblSLedger();
    // The state of the line table decides between a new line and a change. A saved line is
    // rewritten only if the picked code differs from its own, so picking the same item again
    // leaves its price and figures alone.
    if (lines.state() == db::Dataset::State::Insert)
        EnterItem(picked->plucode, std::pair(picked->csRow, picked->csCol));
    else if (lines.active() && lines.row() >= 0 && lines["S_PLUCODE"].asTrimmed() != picked->plucode)
        ChangeLineItem(int(lines["S_SEQNO"].asInteger()), picked->plucode, std::pair(picked->csRow, picked->csCol));
}

// Adds one line to the current document and returns true only if the module gave it a line number.
// The picked pair holds the row and column of an item chosen from the list; it is empty when the
// code was typed.
bool TfrmSalesDocument::EnterItem(const QString &code, std::optional<std::pair<int, int>> picked)
{
    db::Table &lines = m_module->tblSLedger();
    db::Table &h = m_module->tblMLedger();
    // the row being entered only carried the code: the module writes the line
    if (lines.state() == db::Dataset::State::Insert)
        lines.cancel();
    const QString typed = code.trimmed();
    if (typed.isEmpty()) {
        ui::showError(documents::SkuEmptyText);
        return false;
    }
    // Copied before the header is posted, because a change of the header row rewrites CurrentId.
    const QString id = m_module->CurrentId;
    if (id.isEmpty() || !h.active() || h.isEmpty())
        return false;
    int seqNo = 0;
    ui::RunGuarded([&] {
        // The header goes to the database first, so the new line is added to the document as it
        // stands on screen. If the post fails, AddItem is not reached and seqNo stays 0.
        if (h.inEditMode())
            h.post();
        if (picked)
            m_module->LookupPicked = "Y";
        seqNo = m_module->AddItem(id, h["S_STATUS"].asTrimmed(), typed, picked);
    });
    // Reset outside the guarded block, so a refused item does not leave the mark set for the next
    // code, which may be typed.
    m_module->LookupPicked = "N";
    if (seqNo > 0)
        showLine(seqNo, "S_QTY");
    return seqNo > 0;
}

// Replaces the item of a saved line, found by its number. Returns true only for the outcome
// Filled, but the line is read again and shown after a refusal too.
bool TfrmSalesDocument::ChangeLineItem(int seqNo, const QString &code, std::optional<std::pair<int, int>> picked)
{
    const QString typed = code.trimmed();
    if (seqNo <= 0)
        return false;
    if (typed.isEmpty()) {
        // the code of a saved line is never emptied
        ui::showError(documents::SkuEmptyText);
        // Reading the line again puts the old code back in the cell the user had emptied.
        ui::RunGuarded([&] { m_module->RefreshDatasets(); });
        return false;
    }
    db::Table &h = m_module->tblMLedger();
    if (m_module->CurrentId.isEmpty() || !h.active() || h.isEmpty())
        return false;
    // Starts as refused, so a call that breaks off inside the guard counts as not written.
    TdmSalesDocument::ItemOutcome outcome = TdmSalesDocument::ItemOutcome::Refused;
    ui::RunGuarded([&] {
        if (h.inEditMode())
            h.post();
        if (picked)
            m_module->LookupPicked = "Y";
        outcome = m_module->ChangeLineItem(m_module->CurrentId, h["S_STATUS"].asTrimmed(), seqNo, typed, picked);
    });
    m_module->LookupPicked = "N";
    const bool written = outcome == TdmSalesDocument::ItemOutcome::Filled;
    // the grid shows the line as stored, the old code of a refused one
    showLine(seqNo, written ? "S_QTY" : "S_PLUCODE");
    return written;
}

// Checks one typed figure and has the module write it. False means that nothing was written, and
// the model then keeps the cell open with what was typed. Fields other than the four in the map
// are refused.
bool TfrmSalesDocument::ChangeLineFigure(int seqNo, const QString &field, const QString &typed)
{
    static const std::map<QString, LineField> figures{{"S_QTY", LineField::Qty},
                                                      {"S_PRICE", LineField::Price},
                                                      {"S_DISCOUNT", LineField::Discount},
                                                      {"S_TOTAL", LineField::Total}};
    const auto it = figures.find(field);
    if (it == figures.end() || seqNo <= 0)
        return false;
    // the one conversion, with the line field's decimals; a quantity within
    // what a line may hold
    const db::Field &f = m_module->tblSLedger().fieldByName(field);
    numbers::Allowed allowed = f.allowedNumber();
    // The wider of the two minimums is dropped and likewise for the maximums, so the quantity
    // limit can only narrow what the field allows. If the field allowed up to 1000 and the limit
    // were 500, 500 would hold.
    if (field == "S_QTY") {
        allowed.minimum = std::max(allowed.minimum, -numbers::LargestQuantity);
        allowed.maximum = std::min(allowed.maximum, numbers::LargestQuantity);
    }
    // The message should name the column as the user sees it, so the grid's caption replaces the
    // field's own label when the column is found.
    QString caption = f.displayLabel();
    if (const auto *model = qobject_cast<const ui::DatasetModel *>(wwDBGrid2->model()))
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                caption = model->column(c).caption.trimmed();
    // An emptied cell is written as 0. Other text has to pass the conversion, and if that fails
    // the method ends before the header is posted or the line touched.
    double value = 0;
    if (!typed.trimmed().isEmpty() && !ui::RunGuarded([&] { value = numbers::convert(typed, allowed, caption); }))
        return false;
    db::Table &h = m_module->tblMLedger();
    bool written = false;
    ui::RunGuarded([&] {
        if (h.inEditMode())
            h.post();
        written = m_module->ChangeLine(m_module->CurrentId, h["S_STATUS"].asTrimmed(), seqNo, it->second, value);
    });
    // The tables are read again only after a success; doing it after a refusal would replace the
    // text the user still has to correct.
    if (written)
        showLine(seqNo, field);
    return written;
}

// Reads the tables again and finds the line by its number, because row positions may shift when
// the lines are reloaded. If the line is no longer there, the method ends quietly and the cursor
// stays where it is.
void TfrmSalesDocument::showLine(int seqNo, const QString &field)
{
    ui::RunGuarded([&] { m_module->RefreshDatasets(); });
    db::Table &lines = m_module->tblSLedger();
    if (!lines.active() || !lines.locate("S_SEQNO", seqNo))
        return;
    ShowItemCount(lines.recordCount());
    // the cell of the figure typed next, once the grid has closed its editor
    const auto *model = ui::gridModel(wwDBGrid2);
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field) {
            // The row is remembered by position and tested again when the step runs, since the
            // grid may have closed or become shorter by then.
            LineStepLater([grid = QPointer<QTableView>(wwDBGrid2), &lines, row = lines.row(), c] {
                // a new line begun meanwhile keeps the cell it is typed in
                if (lines.state() == db::Dataset::State::Insert)
                    return;
                if (grid && row < grid->model()->rowCount())
                    grid->setCurrentIndex(grid->model()->index(row, c));
            });
            break;
        }
}

// ---- the sales order's quotation link ----------------------------------------------

void TfrmSalesDocument::buildOrderLink()
{
    // The query is made first because the box below keeps a plain pointer to it. That m_pickList
    // is set also serves as the sign that this kind has a quotation link.
    m_pickList = std::make_unique<db::Query>(m_module->stk());
    m_pickList->setObjectName("tblMQuotation");
    wwDBLookupComboDlg2 = new TLookupComboDg(GroupBox5);
    wwDBLookupComboDlg2->setObjectName("wwDBLookupComboDlg2");
    wwDBLookupComboDlg2->Caption = "Quotation";
    wwDBLookupComboDlg2->LookupTable = m_pickList.get();
    wwDBLookupComboDlg2->LookupField = "S_REFNO";
    wwDBLookupComboDlg2->setSelected({"S_REFNO\t10\tRef.No.", "S_STORE_KEY\t6\tProc.At", "S_DATE\t10\tDoc.Date",
                                      "S_VALIDDATE\t10\tValid Date", "S_SHIPDATE\t10\tShip Date",
                                      "S_CUSTOMER\t10\tCustomer", "S_SALESPERSON\t8\tSales Person",
                                      "S_NETTOTAL\t12\tGrand Total", "S_REMARK\t20\tRemark"});
    // The box is tied to no field, so its "modified" stays set after a first
    // choice: whether this drop-down chose a quotation is the list's answer.
    wwDBLookupComboDlg2->OnDropDown = [this](TLookupComboDg &) { m_quotationChosen = false; };
    // Runs before OnCloseUp, which reads the flag and clears it again for the next drop-down.
    wwDBLookupComboDlg2->OnCloseDialog = [this](TfrmLookupDlg &dialog, bool &) {
        m_quotationChosen = dialog.result() == QDialog::Accepted;
    };
    wwDBLookupComboDlg2->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool) {
        wwDBLookupComboDlg2CloseUp(m_quotationChosen);
        m_quotationChosen = false;
    };
    if (auto *dates = GroupBox5->findChild<QFormLayout *>())
        dates->addRow("Pick", wwDBLookupComboDlg2);
    connect(DBEdit17, &QLineEdit::editingFinished, this, [this] { DBEdit17Exit(); });

    bbtnQuotation = ui::makeButton(GroupBox4, "bbtnQuotation", QString());
    bbtnQuotation->setEnabled(false);
    // enabled with the Update button
    bbtnPost1->installEventFilter(this);
    if (auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout()))
        bar->insertWidget(1, bbtnQuotation);
    // The button carries the linked quotation's number as its text and changes with the box.
    connect(DBEdit17, &QLineEdit::textChanged, bbtnQuotation, &QPushButton::setText);
    connect(bbtnQuotation, &QPushButton::clicked, this, [this] { bbtnQuotationClick(); });

    PurchaseSettlement1 = documents::AddNamedAction(Tools1, "PurchaseSettlement1", "Settlement", "Ctrl+F12");
    connect(PurchaseSettlement1, &QAction::triggered, this, [this] { PurchaseSettlement1Click(); });
    RetrieveDocument1 = documents::ShowLineCommand(*this, "RetrieveDocument1", this, [this] { RetrieveDocument1Click(); });
    RetrieveDetails1 = documents::ShowLineCommand(*this, "RetrieveDetails1", this, [this] { RetrieveDetails1Click(); });
    ImportDetailsFrom1 =
        documents::ShowLineCommand(*this, "ImportDetailsFrom1", this, [this] { RetrieveFromPDAPalm1Click(); });
    RefreshPickList();
}

// The order of the values is that of the structure's members. Code and group are both texts, so
// swapping them would compile and filter by the wrong one.
PickListUser TfrmSalesDocument::pickListUser() const
{
    const TSession &session = CurrentSession();
    return {UserLinkType, m_settings.viewByGroup, session.UserCode(), session.Group()};
}

// Opens the entry by attribute and size for a parent item, as a later step. A function set in
// matrixEntry takes the place of the dialog. The tables are read again only if something was
// written.
void TfrmSalesDocument::OpenMatrix(const QString &parentCode)
{
    const QString id = m_module->CurrentId;
    // the keys typed after the parent's code wait for its matrix
    LineStepLater([this, id, parentCode] {
        // The user may have moved to another document before the step runs; the matrix must not
        // add its lines there.
        if (m_module->CurrentId != id)
            return;
        const bool written = matrixEntry ? matrixEntry(id, parentCode)
                                         : TdlgAttrSizeInput::Show(*m_module, id, parentCode, this);
        if (written)
            ui::RunGuarded([&] { m_module->RefreshDatasets(); });
    });
}

// Builds the list of quotations that may be picked. It is run again when a folder is opened and
// after a posting or a cancellation, as these can change which quotations qualify. Kinds without a
// quotation link leave at once.
void TfrmSalesDocument::RefreshPickList(bool afterPosting)
{
    if (!m_pickList)
        return;
    const PickCondition c = QuotationPickFilter(m_module->Store, NO_RECALL_INVALIDATE_DOCUMENT == "T",
                                                QDate::currentDate(), pickListUser(), afterPosting);
    // the condition's values as named parameters, in order
    QString sql = c.sql;
    // Numbers the question marks from left to right: "A = ? and B = ?" becomes "A = :P0 and B =
    // :P1". The condition may hold no question mark other than its placeholders, or the numbers
    // would no longer match the values below.
    for (int i = 0, at = 0; (at = sql.indexOf('?', at)) >= 0; ++i)
        sql.replace(at, 1, ":P" + QString::number(i));
    m_pickList->close();
    m_pickList->setSql("SELECT S_ID, S_REFNO, S_STORE_KEY, S_DATE, S_VALIDDATE, S_SHIPDATE, S_CUSTOMER, S_SALESPERSON,"
                       " S_NETTOTAL, S_REMARK FROM STK_MLEDGER WHERE " + sql + " ORDER BY S_REFNO");
    for (int i = 0; i < c.values.size(); ++i)
        m_pickList->paramByName("P" + QString::number(i)) = c.values[i];
    m_pickList->open();
}

// Searches only the pick list, so a quotation that the list's condition leaves out counts as not
// found. A hit moves the list's current row; id may be null if only the answer is wanted.
bool TfrmSalesDocument::locateQuotation(const QString &refNoCall, QString *id)
{
    if (!m_pickList || !m_pickList->active())
        return false;
    if (!m_pickList->locate("S_REFNO", refNoCall.trimmed()))
        return false;
    if (id)
        *id = (*m_pickList)["S_ID"].asString();
    return true;
}

// Copies the chosen quotation's values into the header. Nothing happens if the list was closed
// without a choice or holds no rows.
void TfrmSalesDocument::wwDBLookupComboDlg2CloseUp(bool chosen)
{
    if (!chosen || !m_pickList || !m_pickList->active() || m_pickList->isEmpty())
        return;
    ui::RunGuarded([&] {
        db::Table &h = m_module->tblMLedger();
        // Setting the fields needs an open edit. If the module refuses it, the guard ends the
        // block before a value is copied.
        if (!h.inEditMode())
            h.edit();
        // A pick from the list passes true and the order's present total, while a typed number in
        // LoadQuotationHeader passes false and no total.
        const auto values = QuotationHeaderValues(m_module->stk(), (*m_pickList)["S_ID"].asString(), true,
                                                  h["S_TOTAL"].asFloat());
        for (const auto &[column, value] : values)
            h[column].setValue(value);
    });
    // The header now names a quotation, which can change what the customer lock allows.
    SetCustomerLock(false);
}

// Leaving the box also happens while merely browsing, so nothing is done unless the header is
// being edited. The number is padded first because the search compares it with the stored form.
void TfrmSalesDocument::DBEdit17Exit()
{
    db::Table &h = m_module->tblMLedger();
    if (!h.inEditMode())
        return;
    ui::RunGuarded([&] {
        h["S_REFNO_CALL"].setValue(ZeroFilledRefNo(h["S_REFNO_CALL"].asString()));
        LoadQuotationHeader();
    });
}

// Expects a header already in edit mode. A number that stands for no quotation ends the method
// without a message; one missing from the pick list is reported, and the other header fields stay
// unchanged.
void TfrmSalesDocument::LoadQuotationHeader()
{
    db::Table &h = m_module->tblMLedger();
    const QString call = h["S_REFNO_CALL"].asTrimmed();
    if (NoQuotation(call))
        return;
    QString id;
    if (!locateQuotation(call, &id)) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    for (const auto &[column, value] : QuotationHeaderValues(m_module->stk(), id, false))
        h[column].setValue(value);
}

// Opens the dialog for the lines of the linked quotation. The document needs a number of its own
// and a quotation that is still in the pick list; otherwise the same message covers both cases.
void TfrmSalesDocument::bbtnQuotationClick()
{
    db::Table &h = m_module->tblMLedger();
    if (!h.active() || h.isEmpty() || h["S_REFNO"].asTrimmed().isEmpty() ||
        !locateQuotation(h["S_REFNO_CALL"].asTrimmed())) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    ui::RunGuarded([&] {
        // Posted before the dialog opens, so that it works on the stored header and not on one
        // still being edited.
        if (h.inEditMode())
            h.post();
        QWidget *dialog = CreateFeature("TdlgQuotation");
        if (auto *modal = qobject_cast<QDialog *>(dialog)) {
            // Waits until the dialog is closed and then deletes it here. The tables are read again
            // however the user left it.
            modal->exec();
            delete modal;
        }
        m_module->RefreshDatasets();
    });
}

// The menu command obeys the same locks as the box: SetCustomerLock can close the box and
// SetHeaderEnabled the group it stands in.
void TfrmSalesDocument::RetrieveDocument1Click()
{
    if (wwDBLookupComboDlg2 && wwDBLookupComboDlg2->isEnabled() && GroupBox5->isEnabled())
        wwDBLookupComboDlg2->DropDown();
}

void TfrmSalesDocument::RetrieveDetails1Click()
{
    if (bbtnQuotation && bbtnQuotation->isEnabled())
        bbtnQuotationClick();
}

// Imports lines from a handheld's file. The order of the tests sets which message appears: unsaved
// entries first, then a missing document number, then a status other than H. No file support, no
// chosen file or a file that does not exist ends it without a message.
void TfrmSalesDocument::RetrieveFromPDAPalm1Click()
{
    if (!CheckSaved())
        return;
    db::Table &h = m_module->tblMLedger();
    if (!h.active() || h.isEmpty() || h["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (h["S_STATUS"].asTrimmed() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    documents::HandheldFiles *files = documents::HandheldFilesForImport();
    if (!files)
        return;
    ui::RunGuarded([&] {
        QString folder, file;
        if (!files->ChooseFile(m_kind.letter, m_module->Store, this, folder, file))
            return;
        if (!os::fileExists(os::joinPath(folder, file)))
            return;
        files->Validate(m_kind.letter, folder, file, m_settings.showGst, this);
        m_module->RefreshDatasets();
    });
}

void TfrmSalesDocument::PurchaseSettlement1Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    SettleSalesOrder(*m_module, m_module->CurrentId);
    m_module->RefreshDatasets();
}

// Only copies the Update button's state to the quotation button and then passes the event on, so
// the button still handles it itself.
bool TfrmSalesDocument::eventFilter(QObject *watched, QEvent *event)
{
    if (bbtnQuotation && watched == bbtnPost1 && event->type() == QEvent::EnabledChange)
        bbtnQuotation->setEnabled(bbtnPost1->isEnabled());
    return TfrmStkMain::eventFilter(watched, event);
}

// ---- folders, commands, state ------------------------------------------------------

std::optional<documents::Folder> TfrmSalesDocument::SelectedFolder() const
{
    // The rows of the folder list must stand in the order of the Folder values, with Locked as the
    // last. No selection or a row beyond that gives no folder.
    const int row = lvStockMainOL->currentRow();
    if (row < 0 || row > int(documents::Folder::Locked))
        return std::nullopt;
    return documents::Folder(row);
}

// The base class opens the folder first; the rest narrows the headers to the user's own, goes to
// the last one and sets the buttons to match. The index has to be a folder, or only the base class
// acts.
void TfrmSalesDocument::lvStockMainOLSelectItem(int index)
{
    TfrmStkMain::lvStockMainOLSelectItem(index);
    if (index < 0 || index > int(documents::Folder::Locked))
        return;
    const documents::Folder folder = documents::Folder(index);
    const QString clause = SalesUserClause(pickListUser());
    db::Table &headers = m_module->tblMLedger();
    if (!clause.isEmpty()) {
        // The clause starts with "and", so the filter left by the base class must already hold a
        // condition.
        headers.setFilter(headers.filter() + clause);
        headers.setFiltered(true);
    }
    headers.last();
    // Set here directly as well, so the steps below do not depend on the row change having been
    // signalled.
    m_module->CurrentId = headers.active() && !headers.isEmpty() ? headers["S_ID"].asString() : QString();
    const bool stockPost = STOCK_POST.trimmed().toUpper() == "Y";
    // Cancelling is offered only in the Updated folder, and only if STOCK_POST is Y.
    CancelDocument2->setEnabled(folder == documents::Folder::Updated && stockPost);
    if (bbtnQuotation)
        bbtnQuotation->setEnabled(bbtnPost1->isEnabled());
    RefreshPickList();
    ApplyLineGridEditability();
}

// The base class applies its rules first and this method can only close the grid further. Without
// a customer neither the cells nor the line navigator can be used.
void TfrmSalesDocument::ApplyLineGridEditability()
{
    TfrmStkMain::ApplyLineGridEditability();
    // The pointer is tested because the box exists only after buildHeader has run.
    if (!wwDBLookupCombo13)
        return;
    if (wwDBLookupCombo13->text().trimmed().isEmpty()) {
        wwDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        wwDBNavigator33->setEnabled(false);
        wwDBNavigator33->setReadOnly(true);
    }
}

// Refuses while something is still being edited. The header is tested first, so its message is the
// one shown when both are open.
bool TfrmSalesDocument::CheckSaved()
{
    if (m_module->tblMLedger().inEditMode()) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (m_module->tblSLedger().inEditMode()) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    return true;
}

// Used in pairs around the posting, so that no second command or change of folder can be started
// from these panels meanwhile. The button's parent is switched, which covers its neighbours in the
// bar too.
void TfrmSalesDocument::EnablePanels(bool enabled)
{
    Panel1->setEnabled(enabled);
    bbtnPost1->parentWidget()->setEnabled(enabled);
    lvStockMainOL->setEnabled(enabled);
}

void TfrmSalesDocument::bbtnPost1Click()
{
    if (!CheckSaved())
        return;
    // Kept before the posting, because the document may leave the folder shown and CurrentId would
    // then name another one.
    const QString id = m_module->CurrentId;
    // made again before the copy: the window may have stayed open over New Year
    if (!m_settings.pdfFolder.trimmed().isEmpty() &&
        !PreparePdfFolder(m_settings.pdfFolder, QDate::currentDate().year()))
        return;
    EnablePanels(false);
    TfrmStkMain::bbtnPost1Click();
    EnablePanels(true);
    // Where a PDF folder is set up, the window follows the document into the Updated folder.
    // Opening a folder goes to its last document, so the posted one has to be looked up
    // afterwards.
    if (!m_settings.pdfFolder.trimmed().isEmpty()) {
        lvStockMainOL->setCurrentRow(int(documents::Folder::Updated));
        lvStockMainOLSelectItem(int(documents::Folder::Updated));
        m_module->tblMLedger().locate("S_ID", id);
    }
    // Passes true to tell the filter that a posting has just taken place; the other calls use the
    // default.
    RefreshPickList(true);
    ApplyLineGridEditability();
}

void TfrmSalesDocument::bbtnHold1Click()
{
    if (CheckSaved())
        TfrmStkMain::bbtnHold1Click();
}

void TfrmSalesDocument::bbtnTrash1Click()
{
    if (CheckSaved())
        TfrmStkMain::bbtnTrash1Click();
}

// The pick list is read again too, because cancelling an order can change which quotations may be
// picked.
void TfrmSalesDocument::CancelDocument2Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    CancelSalesDocument(*m_module, m_module->CurrentId);
    m_module->RefreshDatasets();
    RefreshPickList();
}

// The box also loses the focus while browsing, so the number is padded only during an edit of the
// header.
void TfrmSalesDocument::DBEdit2Exit()
{
    db::Table &h = m_module->tblMLedger();
    if (h.inEditMode())
        ui::RunGuarded([&] { h["S_REFNO"].setValue(ZeroFilledRefNo(h["S_REFNO"].asString())); });
}

// Fills a request and hands it to the print dialog of this kind. A dialog in the register goes
// before the one the module brought along; with neither, the user is told that printing is not
// available.
void TfrmSalesDocument::print(bool directPdfOnly)
{
    // looked up at each use: the print dialog registers after the window may open
    const documents::RegisteredKind *registered = documents::FindKind(m_kind.letter);
    const auto &hook = registered && registered->kind.printDialog ? registered->kind.printDialog
                                                                   : m_module->kind().printDialog;
    if (!hook) {
        ui::showInfo(NotAvailableText);
        return;
    }
    documents::PrintRequest request;
    request.document = m_module.get();
    request.parent = this;
    request.directPdfOnly = directPdfOnly;
    ui::RunGuarded([&] { hook(request); });
}

// The document's status and the user's rights decide before the dialog opens. Without a current
// document the status is passed as an empty text.
void TfrmSalesDocument::bbtnPrintClick()
{
    const QString id = m_module->CurrentId;
    const QString status = id.isEmpty() ? QString() : m_module->Header(id).status.trimmed();
    // a kind with a print right of its own asks that one in place of the common
    const QString right = m_kind.printRight;
    // The replacement ignores the code it is asked about and checks the kind's own right instead.
    // If no access function is set, it answers no.
    const std::function<bool(const QString &)> asks =
        right.isEmpty() ? hasAccess : [this, right](const QString &) { return hasAccess && hasAccess(right); };
    if (documents::PrintAllowed(status, asks))
        print(false);
}

// The folder for the current year is prepared first, as before a posting, and a failure there
// stops the command. Without a configured folder it goes straight to printing.
void TfrmSalesDocument::DirectPrintToPDF1Click()
{
    if (!m_settings.pdfFolder.trimmed().isEmpty() &&
        !PreparePdfFolder(m_settings.pdfFolder, QDate::currentDate().year()))
        return;
    print(true);
}

// ---- what the module asks of the window ----------------------------------------------

void TfrmSalesDocument::SetHeaderEnabled(bool enabled)
{
    // Only the customer and date groups are switched; the reference number in GroupBox1 has its
    // own control in SetReferenceEditable.
    for (QGroupBox *box : {GroupBox3, GroupBox5})
        box->setEnabled(enabled);
}

void TfrmSalesDocument::ShowState(const QString &state)
{
    m_state->setText(state);
}

void TfrmSalesDocument::ShowItemCount(int lines)
{
    m_itemCount->setText(QString::number(lines));
}

void TfrmSalesDocument::SetReferenceEditable(bool editable)
{
    // Set as the dataset's read-only state, which lasts when the box moves to another record.
    DBEdit2->setDatasetReadOnly(!editable);
}

// Applies the lock worked out by OrderCustomerLock or QuotationCustomerLock to the boxes. A
// delivery order has no quotation link and so follows the quotation's rule. It has to run again
// whenever the document, its lines or its quotation change.
void TfrmSalesDocument::SetCustomerLock(bool moveFocus)
{
    const QString id = m_module->CurrentId;
    // Without a current document there are no lines to protect, and the customer stays open.
    const bool hasLines = !id.isEmpty() && m_module->tblSLedger().active() && !m_module->tblSLedger().isEmpty();
    const bool notAllow = NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.trimmed().toUpper() == "T";
    const CustomerLock lock = m_kind.quotationLink ? OrderCustomerLock(hasLines, notAllow, DBEdit17->text())
                                                   : QuotationCustomerLock(hasLines, notAllow);
    wwDBLookupCombo13->setEnabled(lock.customer);
    if (m_kind.quotationLink) {
        wwDBLookupComboDlg2->setEnabled(lock.quotation);
        if (RetrieveDocument1)
            RetrieveDocument1->setEnabled(lock.quotation && RetrieveDocument1->isEnabled());
    }
    // The calls made by the window itself pass false, so browsing or picking a quotation does not
    // pull the cursor away.
    if (!moveFocus)
        return;
    if (lock.focus == CustomerLock::Customer)
        wwDBLookupCombo13->setFocus();
    else if (lock.focus == CustomerLock::SalesPerson)
        SalesPerson->setFocus();
}

// The texts are the keys by which the windows are asked for, in the way bbtnQuotationClick asks
// for TdlgQuotation, so they must match the callers' spelling exactly. It has to run before the
// first of these windows is requested.
void RegisterSalesWindows()
{
    RegisterFeature("TfrmQuotation", GuardedFactory<TfrmQuotation>());
    RegisterFeature("TfrmSalesOrder", GuardedFactory<TfrmSalesOrder>());
    RegisterFeature("TfrmDelivery", GuardedFactory<TfrmDelivery>());
    sales::RegisterRetrievalDialogs();
}
