/*
 * Connects the item window's buttons and menu entries to handlers that check the current item and
 * then start a tool by its class name. A typical command takes the item's facts, shows the refusal
 * if there is one and stops, and otherwise goes through RunItemTool, which looks in a registry
 * other code fills with RegisterItemTool. Supplier-link and store-level commands do their work
 * directly instead. The store-level commands share one query, m_moveOrder, behind a panel that
 * starts hidden; they reopen it after a change so that the panel shows the new rows.
 */
#include "items/ItemCommands.h"
#include "shell/StateSnapshots.h"

#include "items/ItemTools.h"
#include "items/PriceImport.h"
#include "items/dlg_ActivateStock.h"
#include "items/dlg_CopyRec.h"
#include "items/dlg_StoreReOrdN.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "shell/CommandRights.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/SiblingPrograms.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

// Set by the constructor and cleared by the destructor, so it is null while no item window has its
// commands; test it before use.
ItemCommands *itemCommands = nullptr;

const QString OpeningBalanceRight = QStringLiteral("STKBAL");
const QString PurchaseWithPurchaseRight = QStringLiteral("STKPWP");
const QString PriceChangeRight = QStringLiteral("CHGPRI");

namespace {

// The registry is built on the first call, so a registration made during static initialisation
// finds it ready whatever the order of the source files.
QHash<QString, ItemTool> &tools()
{
    static QHash<QString, ItemTool> registry;
    return registry;
}
const bool toolsSnapshot = AddRegistrySnapshot(&tools);

// The button runs its handler through the rights runner: the right its
// command needs (empty: none of its own) is asked whenever it is clicked,
// hidden or not.
void wire(QPushButton *button, QObject *receiver, std::function<void()> handler, const QString &right = QString())
{
    // Some buttons are looked up by name, and findChild gives null when the form has no such
    // button; that command is then left unwired.
    if (!button)
        return;
    // Drops every earlier connection of the clicked signal, to whatever receiver, so that one
    // click does not also run an older handler.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    rights::Command(button, {right}, receiver, std::move(handler));
}

} // namespace

// A second registration under the same name replaces the first.
void RegisterItemTool(const QString &className, ItemTool tool)
{
    tools().insert(className, std::move(tool));
}

// An unknown name yields an empty tool, and the class is then created through the feature
// registry, without the form being passed. The tool is copied out of the registry before it runs,
// so a registration made meanwhile cannot disturb it.
void RunItemTool(const QString &className, TfrmStock &form)
{
    const ItemTool tool = tools().value(className);
    if (tool)
        tool(form);
    else
        CreateFeature(className);
}

// ---- set-up ----------------------------------------------------------------------------------

ItemCommands::ItemCommands(TfrmStock &form) : QObject(&form), m_form(form)
{
    itemCommands = this;
    setObjectName("ItemCommands");
    const auto button = [&form](const char *name) { return form.findChild<QPushButton *>(name); };
    wire(form.ToolButton5, this, [this] { ToolButton5Click(); });
    wire(form.btnAttrSize, this, [this] { btnAttrSizeClick(); });
    wire(form.btnUpdateAS, this, [this] { btnUpdateASClick(); });
    wire(form.btnOpening, this, [this] { btnOpeningClick(); }, OpeningBalanceRight);
    wire(form.btnPwP, this, [this] { btnPwPClick(); }, PurchaseWithPurchaseRight);
    wire(form.cxButton1, this, [this] { cxButton1Click(); });
    wire(form.cxButton3, this, [this] { cxButton3Click(); });
    wire(button("btnDefault"), this, [this] { btnDefaultClick(); });
    wire(button("btnForeignLocal"), this, [this] { btnForeignLocalClick(); });
    wire(button("btnLocalForeign"), this, [this] { btnLocalForeignClick(); });
    wire(button("btnCreateAll"), this, [this] { btnCreateAllClick(); });
    wire(button("btnClearAll"), this, [this] { btnClearAllClick(); });
    wire(button("btnMovement"), this, [this] { btnMovementClick(); });
    wire(button("btnReCheck"), this, [this] { btnReCheckClick(); });

    // the item window's entries of the Tools and Page menus
    QMenu *toolsMenu = form.findChild<QMenu *>("Tools1");
    QMenu *pageMenu = form.findChild<QMenu *>("Page1");
    QMenu *priceMenu = toolsMenu ? new QMenu("Price Level", toolsMenu) : nullptr;
    if (toolsMenu)
        toolsMenu->addSeparator();
    // every entry runs through the rights runner with the right its command
    // declares (empty: none of its own beyond the item window's)
    const auto command = [this, &form](QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key,
                                 std::function<void()> run, const QString &right = QString(),
                                 const QString &refusal = QString()) {
        auto *a = new QAction(caption, &form);
        a->setObjectName(name);
        a->setShortcut(key);
        // The key works only while the focus is in the form or one of its children, and this needs
        // the action to be added to the form below, not just to the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        rights::Command(a, {right, false, refusal}, this, std::move(run));
        form.addAction(a);
        if (menu)
            menu->addAction(a);
        return a;
    };
    // The class name is captured by value because the returned function runs long after this call
    // has ended.
    const auto tool = [this](const QString &className) { return [this, className] { RunItemTool(className, m_form); }; };
    command(toolsMenu, "Packaging1", "Packaging", QKeySequence(Qt::Key_F4), [this] { ToolButton5Click(); });
    // Asks isHidden, not isVisible: a button in a window not yet shown is not visible, even when
    // nobody has hidden it, and the entry would vanish with it. The state is read once, here, so
    // hiding the button later does not carry over to the entry.
    command(toolsMenu, "AttributeSize1", "Attribute && Size", QKeySequence(Qt::Key_F5), [this] { btnAttrSizeClick(); })
        ->setVisible(!form.btnAttrSize->isHidden());
    command(toolsMenu, "UpdateAS1", "Update AS", QKeySequence(Qt::Key_F6), [this] { btnUpdateASClick(); })
        ->setVisible(!form.btnUpdateAS->isHidden());
    // offered only where the button is (right and switch), with the button's checks
    command(toolsMenu, "PurchaseWithPurchase1", "Purchase With Purchase", QKeySequence(Qt::Key_F7), [this] {
        // The key and the menu can reach the command while the button is disabled, so the button's
        // state is tested at each run.
        if (m_form.btnPwP->isEnabled())
            btnPwPClick();
    }, PurchaseWithPurchaseRight);
    // the entry's face follows the button's once the window has applied the
    // rights (TfrmStock::applyCreationSwitches); the right is the command's
    command(toolsMenu, "OpeningBalance1", "Opening Balance", QKeySequence(Qt::Key_F8), [this] { btnOpeningClick(); },
            OpeningBalanceRight)
        ->setVisible(UserHasAccess(OpeningBalanceRight));
    command(toolsMenu, "StockTaxable1", "Stock Taxable", QKeySequence("Ctrl+T"), [this] { StockTaxable1Click(); });
    command(toolsMenu, "FastTracking1", "Fast Tracking", QKeySequence(Qt::Key_F2), [this] {
        if (!refused(CommandRefusal(ItemCommand::FastTracking, CurrentItemFacts(m_form.dm()))))
            RunItemTool(FastTrackingName, m_form);
    });
    command(toolsMenu, "MultipleBarcode1", "Multiple Barcode", QKeySequence("Ctrl+B"), [this] {
        // A pending edit is posted first; if the item stays in edit mode, the barcode window does
        // not open.
        if (savesFirst())
            m_form.OpenStockBarcode();
    });
    command(toolsMenu, "CheckMultipleBarcode1", "Check Multiple Barcode", QKeySequence(), [this] {
        // Does nothing, and says nothing, while the item is being edited; unlike Multiple Barcode
        // it does not try to save.
        if (!m_form.dm().tblStock->inEditMode())
            RunItemTool("TdlgCheckBarcode", m_form);
    });
    command(toolsMenu, "ExcelUpdate1", "Excel Update", QKeySequence("Ctrl+I"), tool("TdlgExelUtil"));
    command(toolsMenu, "ActivateStock1", "Activate Stock", QKeySequence("Ctrl+F11"), [this] { ActivateStock1Click(); });
    command(toolsMenu, "ExcelImportDataMaintenance1", "Excel Import - Data Maintenance", QKeySequence(),
            tool("TdlgPluExcel"));
    // the import changes prices: the right to change them, with the import's own refusal
    command(toolsMenu, "ExcelImportPriceLevel1", "Excel Import - Price Level", QKeySequence(),
            tool(PriceImportName), PriceChangeRight, priceimport::RightDeniedMessage);
    // A price menu exists only when the Tools menu does, so toolsMenu needs no test of its own
    // here.
    if (priceMenu) {
        toolsMenu->addMenu(priceMenu);
        command(priceMenu, "PricePresetting1", "Price Presetting", QKeySequence(), tool(PricePresetName));
        command(priceMenu, "PriceFromAvgCost1", "Price From Avg.Cost", QKeySequence(), tool(PriceFromAvgCostName));
        command(priceMenu, "PriceProfitRecalculation1", "Price Profit Recalculation", QKeySequence(),
                tool(PriceProfitCalcName));
    }
    command(pageMenu, "StockTurnOverEnquiry1", "Stock Turn Over Enquiry", QKeySequence("Ctrl+3"),
            tool("TdlgStockTurnEnq"));

    // the item grid's pop-up menu: the choice of its columns
    if (form.wwDBGrid1) {
        auto *pivot = new QAction("PivotTable", form.wwDBGrid1);
        pivot->setObjectName("PivotTable1");
        // This entry bypasses the rights runner that the other entries use, so it brings its own
        // guard around the tool.
        connect(pivot, &QAction::triggered, this, [this] { ui::RunGuarded([this] { RunItemTool(PivotTableName, m_form); }); });
        form.wwDBGrid1->addAction(pivot);
        form.wwDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    // the per-store levels as the balance rows hold them, under the level grid
    m_moveOrder = MakeMoveOrderQuery(form.dm());
    if (form.cxTabSheet7 && form.cxTabSheet7->layout()) {
        pnlMoveOrder = new QWidget(form.cxTabSheet7);
        pnlMoveOrder->setObjectName("pnlMoveOrder");
        auto *v = new QVBoxLayout(pnlMoveOrder);
        v->setContentsMargins(0, 0, 0, 0);
        dbgMoveOrder = ui::makeDataGrid(pnlMoveOrder, "dbgMoveOrder", *m_moveOrder,
                                        {ui::column("S_STORE", "Store", 8), ui::column("M_ORDQTY", "Reord Level", 10),
                                         ui::column("M_NORMLEVL", "Norm Order", 10),
                                         ui::column("M_MINLEVEL", "Min Level", 10),
                                         ui::column("M_MAXLEVEL", "Max Level", 10)});
        v->addWidget(new QLabel("Levels in the stores' stock records", pnlMoveOrder));
        v->addWidget(dbgMoveOrder);
        // The cast is unchecked: the page's layout must be a QBoxLayout, which the stretch factor
        // also needs.
        static_cast<QBoxLayout *>(form.cxTabSheet7->layout())->addWidget(pnlMoveOrder, 1);
        pnlMoveOrder->hide();
    }
}

ItemCommands::~ItemCommands()
{
    // The grid belongs to the tab page, not to this object, so its model is taken off before the
    // query behind it goes.
    if (dbgMoveOrder)
        dbgMoveOrder->setModel(nullptr);
    // A later instance may have taken over the pointer; only the one still registered clears it.
    if (itemCommands == this)
        itemCommands = nullptr;
}

// True means stop: there was a message and it has been shown. An empty message means the command
// may go on.
bool ItemCommands::refused(const QString &message)
{
    if (message.isEmpty())
        return false;
    ui::showError(message);
    return true;
}

bool ItemCommands::savesFirst()
{
    db::Table &stock = *m_form.dm().tblStock;
    if (stock.inEditMode())
        stock.post();   // the save rules may refuse: the command then stops with their message
    // The state is read again after the post, since a refused save can leave the item in edit
    // mode. True therefore means that no edit is pending.
    return !stock.inEditMode();
}

// The save comes before the Refresh object exists, so a refused save leaves without re-reading the
// table and the user's edit stays. Once the object exists, its destructor refreshes on a normal
// return and when an exception unwinds the call.
void ItemCommands::StockTaxable1Click()
{
    if (!savesFirst())
        return;
    // the item table is read again also when the dialog fails
    struct Refresh {
        db::Table &stock;
        ~Refresh() { stock.refresh(); }
    } refresh{*m_form.dm().tblStock};
    RunItemTool(StockTaxableName, m_form);
}

// Closing first makes the query run again. It also opens a query that was closed, so callers that
// should leave it closed test active() beforehand.
void ItemCommands::reopenMoveOrder()
{
    m_moveOrder->close();
    m_moveOrder->open();
}

// ---- tools of the item -------------------------------------------------------------------------

void ItemCommands::ToolButton5Click()
{
    const ItemFacts item = CurrentItemFacts(m_form.dm());
    if (refused(CommandRefusal(ItemCommand::Packaging, item)))
        return;
    // Types HM and CP open the package window; any other type that passed the refusal check gets
    // the package utility.
    RunItemTool(item.type == "HM" || item.type == "CP" ? PackageWindowName : PackageUtilityName, m_form);
}

void ItemCommands::btnAttrSizeClick()
{
    const ItemFacts item = CurrentItemFacts(m_form.dm());
    if (refused(CommandRefusal(ItemCommand::AttributeSize, item)))
        return;
    // The window works on a parent, so from a child the item table is first moved to its parent.
    // The refusal check above has then already judged the child, not the parent.
    if (IsAttributeChild(item))
        LocateAttributeParent(m_form.dm());
    RunItemTool(AttributeSizeWindowName, m_form);
}

void ItemCommands::btnUpdateASClick()
{
    if (refused(CommandRefusal(ItemCommand::UpdateChildren, CurrentItemFacts(m_form.dm()))))
        return;
    RunItemTool(UpdateChildrenWindowName, m_form);
}

void ItemCommands::btnOpeningClick()
{
    // the command's own right, whichever path reached it
    if (!rights::Allowed(OpeningBalanceRight))
        return;
    if (refused(CommandRefusal(ItemCommand::OpeningBalance, CurrentItemFacts(m_form.dm()))))
        return;
    RunItemTool(OpeningBalanceWindowName, m_form);
}

void ItemCommands::btnPwPClick()
{
    if (!rights::Allowed(PurchaseWithPurchaseRight))
        return;
    if (refused(CommandRefusal(ItemCommand::PurchaseWithPurchase, CurrentItemFacts(m_form.dm()))))
        return;
    RunItemTool(PurchaseWithPurchaseName, m_form);
}

void ItemCommands::cxButton1Click()
{
    if (refused(CommandRefusal(ItemCommand::PackageCalc, CurrentItemFacts(m_form.dm()))))
        return;
    RunItemTool(PackagePriceWindowName, m_form);
}

void ItemCommands::cxButton3Click()
{
    // the form does not wait for the scale bridge
    if (const SiblingLink *link = FindSiblingLink("miScaleBridge"))
        StartSiblingLink(*link, AppPath);
}

// ---- supplier links -------------------------------------------------------------------------------

void ItemCommands::btnDefaultClick()
{
    // The call returns a message, empty when there is nothing to report; refused is used here just
    // to show it, and its result does not matter. The two conversions below work the same way.
    refused(MakeDefaultSupplier(m_form.dm()));
}

void ItemCommands::btnForeignLocalClick()
{
    refused(ConvertSupplierLinks(m_form.dm(), Conversion::ForeignToLocal));
}

void ItemCommands::btnLocalForeignClick()
{
    refused(ConvertSupplierLinks(m_form.dm(), Conversion::LocalToForeign));
}

// ---- store order levels ------------------------------------------------------------------------

void ItemCommands::btnCreateAllClick()
{
    TdmStock &dm = m_form.dm();
    // An item being edited or an empty list ends the command silently, before the right is checked
    // and the question asked.
    if (dm.tblStock->inEditMode() || dm.tblStock->isEmpty())
        return;
    // the levels it writes are those a hand edit needs the change right for
    if (refused(dm.itemReadOnly() ? ChangeDeniedMessage : QString()))
        return;
    if (!ui::confirm(CreateAllQuestion))
        return;
    {
        TdlgStoreReOrdN dialog(dm, &m_form);
        dialog.exec();
    }
    // The dialog's result is not looked at: the levels are read again after a cancel too. The
    // inner block has destroyed the dialog by then.
    dm.tblStoreReord->refresh();
    reopenMoveOrder();
}

void ItemCommands::btnClearAllClick()
{
    TdmStock &dm = m_form.dm();
    if (dm.tblStock->inEditMode() || dm.tblStock->isEmpty())
        return;
    if (refused(dm.itemReadOnly() ? ChangeDeniedMessage : QString()))
        return;
    if (!ui::confirm(ClearAllQuestion))
        return;
    ClearStoreLevels(dm);
    reopenMoveOrder();
}

void ItemCommands::btnMovementClick()
{
    if (!pnlMoveOrder)
        return;
    // isHidden gives the panel's own state; isVisible would also be false when the tab page is not
    // in front, and the toggle would go wrong.
    const bool show = pnlMoveOrder->isHidden();
    // Opened at the first display only; a query already opened by one of the level commands is
    // shown as it is.
    if (show && !m_moveOrder->active())
        m_moveOrder->open();
    pnlMoveOrder->setHidden(!show);
}

void ItemCommands::btnReCheckClick()
{
    TdmStock &dm = m_form.dm();
    if (dm.tblStock->isEmpty())
        return;
    if (refused(dm.itemReadOnly() ? ChangeDeniedMessage : QString()))
        return;
    if (!ui::confirm(StoreReCheckQuestion))
        return;
    ReCheckStoreLevels(dm);
    reopenMoveOrder();
    ui::showInfo(StoreReCheckDoneMessage);
}

// ---- store activation and copy -------------------------------------------------------------------

void ItemCommands::ActivateStock1Click()
{
    if (m_form.dm().tblStock->isEmpty())
        return;
    TdlgActivateStock dialog(m_form.dm(), &m_form);
    dialog.exec();
    // A query never opened is left closed, as the first display of the panel will read current
    // rows anyway.
    if (m_moveOrder->active())
        reopenMoveOrder();
}

void ItemCommands::ItemSavedInCopyMode()
{
    // Both are needed: the copy box ticked and a source code recorded. Otherwise the save has
    // nothing to copy from, and no dialog appears.
    if (!m_form.CheckBox7->isChecked() || m_form.CopySourceCode.isEmpty())
        return;
    TdlgCopyRec dialog(m_form.dm(), &m_form);
    dialog.SetSource(m_form.CopySourceId, m_form.CopySourceCode, m_form.CopySourceDesc);
    // The callback refreshes the levels only if they have been opened. It may hold this object's
    // pointer because the dialog is local and ends within this call.
    dialog.afterCopy = [this] {
        if (m_moveOrder->active())
            reopenMoveOrder();
    };
    dialog.exec();
}
