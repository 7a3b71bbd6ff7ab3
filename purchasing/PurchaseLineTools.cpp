/*
 * Runs the line and order commands of the purchase order window and builds the menu entries and
 * buttons that start them. A click reaches its handler, which tests the order through the shared
 * refusal checks, hands the work to the data module or a dialog, then refreshes the datasets so
 * the window shows what was stored. The current order, its status and its settings are asked of
 * the data module at each click and not kept here. Some larger dialogs are reached by name through
 * a registry, so they must be registered before their command is used.
 */
#include "PurchaseLineTools.h"

#include "dm_Purchase.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "documents/LineItemBox.h"
#include "documents/WindowCommands.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_DiscountPerc.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/dlg_SupplierItem.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <map>

namespace purchasing {

const QString ClearAllHiddenQuestionText = QStringLiteral("Are You Sure Want to [CLEAR] All ?");
const QString ClearAllDoneText = QStringLiteral("[CLEAR] All done !");
const QString AccessDeniedText = QStringLiteral("Access Denied.");

// These strings are the registry keys as well: a dialog registered under a different spelling is
// not found, and its command then answers that the tool is not available.
const QString GeneratePoTool = QStringLiteral("Generate PO");
const QString AdjustmentTool = QStringLiteral("Purchase Adjustment");
const QString ChangeEtdTool = QStringLiteral("Change ETD/ETA/Quantity");
const QString StockHistoryTool = QStringLiteral("Stock Information");

namespace {

// the order window's dialogs, kept in the document windows' registry
const QString ToolOwner = QStringLiteral("TfrmPurchase");

void showPlain(const QString &text)
{
    ui::Dialogs::instance().message(text, ui::MsgType::Information, ui::Ok);
}

} // namespace

void RegisterPurchaseTool(const QString &name, PurchaseTool tool)
{
    documents::RegisterWindowCommand(ToolOwner, name, std::move(tool));
}

// Null when nothing is registered under the name; openTool depends on that to show its message
// instead of calling the tool.
const PurchaseTool *FindPurchaseTool(const QString &name)
{
    return documents::FindWindowCommand<PurchaseTool>(ToolOwner, name);
}

// The form becomes the Qt parent and so deletes this object with itself. The data module is held
// by reference and must outlive it.
PurchaseLineTools::PurchaseLineTools(TfrmStkMain &form, TdmPurchase &dm) : QObject(&form), m_form(form), m_dm(dm)
{
    setObjectName("PurchaseLineTools");
    // The dialogs are held as callable members, so the handlers depend on a signature and not on a
    // dialog class. They capture this object and read the settings when called, so a price level
    // changed later is the one the entry screen gets.
    memoEditor = [this](QString &memo) {
        TdlgMemo dialog(&m_form);
        return dialog.Execute(nullptr, memo);
    };
    itemEntryScreen = [this](const QString &id) {
        TdlgSupplierItem::Show(m_dm, id, documents::EntryMode::Purchase, m_dm.Settings().priceLevel, &m_form);
    };
    discountDialog = [](bool subTotal) { TdlgDiscountPerc::Show("P", subTotal); };
    matrixDialog = [this](const QString &id, const QString &parentCode) {
        return TdlgAttrSizeInput::Show(m_dm, id, parentCode, &m_form);
    };

    TfrmStkMain &f = m_form;
    // Ties a command the shared form already knows by name to a handler of this object. The name
    // is the form's and can differ from the member's: RetrieveFromPDAPalm1 is attached to
    // ImportDetailsFrom1.
    const auto take = [&](const char *name, const std::function<void()> &handler) {
        return documents::ShowLineCommand(f, name, this, handler);
    };
    FOCItem1 = take("FOCItem1", [this] { FOCItem1Click(); });
    // Both discount commands share one handler; the flag picks the dialog's mode and also whether
    // the order must be on Hold.
    ItemDiscountBy1 = take("ItemDiscountBy1", [this] { SubtotalDiscountBy1Click(false); });
    SubtotalDiscountBy1 = take("SubtotalDiscountBy1", [this] { SubtotalDiscountBy1Click(true); });
    RetrieveFromPDAPalm1 = take("ImportDetailsFrom1", [this] { RetrieveFromPDAPalm1Click(); });
    StockInformation1 = take("StockInformation1", [this] { StockInformation1Click(); });
    for (const char *hidden : {"RetrieveDocument1", "RetrieveDetails1", "SerialNumberEntry1"})
        if (QAction *action = f.findChild<QAction *>(hidden))
            action->setVisible(false);
    // Export stays in the menu greyed out, unlike the three commands above, which are hidden
    // altogether.
    if (QAction *exportTo = f.findChild<QAction *>("ExportDetailsTo1"))
        exportTo->setEnabled(false);

    SuppliersItemEntry1 = documents::AddNamedAction(f.Tools1, "SuppliersItemEntry1", "Item Entry Screen", "F10");
    SuppliersItemEntry1->setEnabled(false);   // until the Hold folder
    connect(SuppliersItemEntry1, &QAction::triggered, this, [this] { SuppliersItemEntry1Click(); });
    PLUMemoEntry1 = documents::AddNamedAction(f.Tools1, "PLUMemoEntry1", "PLU Memo Entry", "Ctrl+M");
    connect(PLUMemoEntry1, &QAction::triggered, this, [this] { PLUMemoEntry1Click(); });
    QMenu *details = f.Tools1->addMenu("Change Details");
    details->setObjectName("ChangeDetails1");
    ChnageET1 = documents::AddNamedAction(details, "ChnageET1", "Change ETD/ETA/Quantity", "Ctrl+D");
    connect(ChnageET1, &QAction::triggered, this, [this] { ChnageET1Click(); });
    SpecialInst1 = documents::AddNamedAction(f.Tools1, "bbtnSpecialInst", "Special Instruction", QString());
    SpecialInst1->setVisible(false);
    connect(SpecialInst1, &QAction::triggered, this, [this] { bbtnSpecialInstClick(); });

    PurchaseAdjustment1 = documents::AddNamedAction(f.ppmCopyPaste, "PurchaseAdjustment1", "Purchase Adjustment", QString());
    connect(PurchaseAdjustment1, &QAction::triggered, this, [this] { PurchaseAdjustment1Click(); });
    ClearAll1 = documents::AddNamedAction(f.ppmCopyPaste, "ClearAll1", "Clear All", QString());
    ClearAll1->setVisible(false);
    connect(ClearAll1, &QAction::triggered, this, [this] { ClearAll1Click(); });

    LookupItems = documents::MakeLineItemList(this, m_dm.tblStock());
    LookupComboDg1 = new QToolButton(f.GroupBox4);
    LookupComboDg1->setObjectName("LookupComboDg1");
    LookupComboDg1->setText("Item List...");
    LookupComboDg1->setToolTip("Add a line for an item of the list");
    // An enabled state set from outside is not the sole guard: the drop-down handler still returns
    // when there is no current order.
    LookupComboDg1->setEnabled(false);   // while the lines may change
    if (QLayout *bar = f.GroupBox4->layout())
        bar->addWidget(LookupComboDg1);
    connect(LookupComboDg1, &QToolButton::clicked, this, [this] { LookupComboDg1DropDown(); });

    bbtnAutoGPO = new QPushButton("Generate PO", f.GroupBox4);
    bbtnAutoGPO->setObjectName("bbtnAutoGPO");
    bbtnAutoGPO->setEnabled(false);
    if (QLayout *bar = f.GroupBox4->layout())
        bar->addWidget(bbtnAutoGPO);
    connect(bbtnAutoGPO, &QPushButton::clicked, this, [this] { bbtnAutoGPOClick(); });
}

// ---- state of the window --------------------------------------------------------------

bool PurchaseLineTools::refusedReadOnly() const
{
    // Shows the refusal itself, so a caller just returns on true. The setting is read at each
    // call, so a change takes effect at the next command.
    if (!m_dm.Settings().readOnly)
        return false;
    ui::showError(ReadOnlyText);
    return true;
}

bool PurchaseLineTools::IsSaved()
{
    return documents::EditsSaved(m_dm);
}

bool PurchaseLineTools::hasRefNo() const
{
    // The id is tested first so that no header is asked for without an order. A reference number
    // of blanks counts as none.
    return !m_dm.CurrentId.isEmpty() && !m_dm.Header(m_dm.CurrentId).refNo.trimmed().isEmpty();
}

QString PurchaseLineTools::currentStatus() const
{
    // Trimmed because callers compare with a single letter: a stored "H " must still equal "H".
    // Without an order the result is empty, which matches neither "H" nor "P", so commands that
    // need a status stop.
    return m_dm.CurrentId.isEmpty() ? QString() : m_dm.Header(m_dm.CurrentId).status.trimmed();
}

QString PurchaseLineTools::currentSupplier() const
{
    return m_dm.CurrentId.isEmpty() ? QString() : m_dm.Header(m_dm.CurrentId).supplier.trimmed();
}

bool PurchaseLineTools::orderRefused(bool needHold, bool needSupplier) const
{
    // The first failing test gives the one message shown. With needHold and needSupplier both set,
    // an order that has a reference, status P and no supplier gets the Hold message; the supplier
    // is not looked at. No current order counts as no reference.
    QString refusal;
    if (!hasRefNo())
        refusal = documents::NoReferenceText;
    else if (needHold && currentStatus() != "H")
        refusal = documents::OnlyHoldText;
    else if (needSupplier && currentSupplier().isEmpty())
        refusal = SupplierEmptyText;
    if (refusal.isEmpty())
        return false;
    ui::showError(refusal);
    return true;
}

int PurchaseLineTools::currentSeqNo() const
{
    db::Table &lines = m_dm.tblSLedger();
    // Zero stands for no current line, whether the table is closed or empty; the field is read
    // only when a row exists.
    return lines.active() && !lines.isEmpty() ? int(lines["S_SEQNO"].asInteger()) : 0;
}

bool PurchaseLineTools::openTool(const QString &name)
{
    const PurchaseTool *tool = FindPurchaseTool(name);
    if (!tool) {
        ui::showInfo(ToolNotAvailableText);
        return false;
    }
    // The request lives on this stack frame, so a tool must not keep a reference to it after
    // returning.
    PurchaseToolRequest request{&m_dm, m_dm.CurrentId, &m_form};
    // The result tells callers whether to refresh: a tool that was not found, or a run that
    // RunGuarded reports as failed, leaves the datasets as they are.
    return ui::RunGuarded([&] { (*tool)(request); });
}

// ---- the item list --------------------------------------------------------------------

int PurchaseLineTools::LookupComboDg1CloseUp(const QString &plucode, int csRow, int csCol)
{
    // Assigned only once AddChosenItem has returned, so it stays 0 when there is no order or when
    // an exception ends the guarded block.
    int added = 0;
    ui::RunGuarded([&] {
        const QString id = m_dm.CurrentId;
        if (id.isEmpty())
            return;
        added = documents::AddChosenItem(
            m_dm.app(), id, plucode, csRow, csCol, matrixDialog,
            [&] { return m_dm.AddItem(id, "H", plucode, csRow, csCol, true); },
            [this](int line) {
                // The refresh comes first because the new line has to be in the dataset before it
                // can be located. Without a positive line number the cursor is left where the
                // refresh put it.
                m_dm.RefreshDatasets();
                if (line > 0)
                    m_dm.tblSLedger().locate("S_SEQNO", line);
            });
    });
    return added;
}

void PurchaseLineTools::LookupComboDg1DropDown()
{
    if (m_dm.CurrentId.isEmpty())
        return;
    m_dm.ItemListDroppedDown();
    documents::PickListItem(*LookupItems, m_dm.tblStock(), &m_form,
                            [this](const QString &code, int row, int col) { LookupComboDg1CloseUp(code, row, col); });
}

// ---- line commands --------------------------------------------------------------------

void PurchaseLineTools::FOCItem1Click()
{
    if (refusedReadOnly())
        return;
    // Taken before the post and the refresh below, since both can move the cursor; the same number
    // finds the line again afterwards.
    const int seqNo = currentSeqNo();
    if (seqNo == 0)
        return;
    if (currentStatus() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    ui::RunGuarded([&] {
        // A line still being edited is written first, so the free-of-charge change works on the
        // stored line and the refresh does not lose what was typed.
        if (m_dm.tblSLedger().inEditMode())
            m_dm.tblSLedger().post();
        if (m_dm.FreeOfCharge(m_dm.CurrentId, seqNo)) {
            m_dm.RefreshDatasets();
            m_dm.tblSLedger().locate("S_SEQNO", seqNo);
        }
    });
}

void PurchaseLineTools::PLUMemoEntry1Click()
{
    if (refusedReadOnly())
        return;
    ui::RunGuarded([&] {
        // The editor supplies the text and the callback stores it. The sequence number is read
        // inside the callback, before the refresh, so that the cursor can return to the line whose
        // memo was written.
        documents::EditLineMemo(m_form, memoEditor, [this](const QString &memo) {
            db::Table &lines = m_dm.tblSLedger();
            const int seqNo = int(lines["S_SEQNO"].asInteger());
            m_dm.WriteLineMemo(m_dm.CurrentId, seqNo, memo);
            m_dm.RefreshDatasets();
            m_dm.tblSLedger().locate("S_SEQNO", seqNo);
        });
    });
}

void PurchaseLineTools::ClearAllRecord1Click()
{
    if (refusedReadOnly())
        return;
    // Off Hold this command ends without a message, where ClearAll1Click explains the refusal.
    if (currentStatus() != "H")
        return;
    if (!ui::confirm(ClearAllQuestionText))
        return;
    try {
        // The status "H" goes along with the id so the data module can refuse an order that left
        // Hold while the question was open; a refusal returns false and skips the refresh.
        if (m_dm.ClearLines(m_dm.CurrentId, "H"))
            m_dm.RefreshDatasets();
    } catch (const db::DbError &e) {
        showPlain(e.text());
    } catch (const std::exception &e) {
        showPlain(QString::fromUtf8(e.what()));
    }
}

void PurchaseLineTools::ClearAll1Click()
{
    if (refusedReadOnly() || !IsSaved())
        return;
    const QString id = m_dm.CurrentId;
    // An order without lines ends here silently, before the supplier check and the question.
    if (id.isEmpty() || m_dm.Lines(id).empty())
        return;
    if (orderRefused(false, true))
        return;
    if (ui::Dialogs::instance().message(ClearAllHiddenQuestionText, ui::MsgType::Information, ui::Yes | ui::No) ==
        ui::No)
        return;
    // only the lines of an order still held go, tested again in the delete's
    // own transaction: a posted order keeps the lines it was posted with
    if (currentStatus() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    bool cleared = false;
    ui::RunGuarded([&] {
        // The refresh runs even when nothing was cleared, so the window shows the order's present
        // state. The result is kept outside the block: if the refresh throws after a successful
        // clear, the done message still appears.
        cleared = m_dm.ClearLines(id, QStringLiteral("H"));
        m_dm.RefreshDatasets();
    });
    if (cleared)
        showPlain(ClearAllDoneText);
}

// ---- line dialogs ---------------------------------------------------------------------

void PurchaseLineTools::SuppliersItemEntry1Click()
{
    if (refusedReadOnly() || !IsSaved())
        return;
    if (orderRefused(true, true))
        return;
    ui::RunGuarded([&] {
        // The entry screen works on the order by its id, not through this window's dataset, so the
        // lines are reread once it closes.
        itemEntryScreen(m_dm.CurrentId);
        m_dm.RefreshDatasets();
    });
}

void PurchaseLineTools::StockInformation1Click()
{
    db::Table &lines = m_dm.tblSLedger();
    // The order of the tests matters: the item link is read only from an open table with a current
    // row. A line without an item link has no stock to show and ends silently.
    if (!lines.active() || lines.isEmpty() || lines["S_PLULINKID"].asTrimmed().isEmpty())
        return;
    openTool(StockHistoryTool);
}

void PurchaseLineTools::SubtotalDiscountBy1Click(bool subTotal)
{
    if (refusedReadOnly())
        return;
    // Only the subtotal discount requires Hold here; for an item discount this check asks just for
    // a reference number. Neither asks for a supplier.
    if (orderRefused(subTotal, false))
        return;
    ui::RunGuarded([&] {
        discountDialog(subTotal);
        m_dm.RefreshDatasets();
    });
}

void PurchaseLineTools::SpeedButton1Click()
{
    ui::RunGuarded([&] {
        db::Table &header = m_dm.tblMLedger();
        // Header values still being typed are posted first, so that the checks and the conversion
        // see the rates the user has just entered.
        if (header.inEditMode())
            header.post();
        if (!IsSaved())
            return;
        if (orderRefused(false, true))
            return;
        if (m_dm.Lines(m_dm.CurrentId).empty()) {
            ui::showError(documents::NoItemText);
            return;
        }
        if (!m_dm.ConvertLinesToHeaderRates(m_dm.CurrentId))
            return;   // no local rate: nothing to convert
        m_dm.RefreshDatasets();
    });
}

void PurchaseLineTools::RetrieveFromPDAPalm1Click()
{
    if (refusedReadOnly())
        return;
    if (!IsSaved())
        return;
    if (orderRefused(true, false))
        return;
    documents::HandheldFiles *files = documents::HandheldFilesForImport();
    // Without a handheld file provider the command ends silently; cancelling the file choice below
    // ends it before any setting is touched.
    if (!files)
        return;
    ui::RunGuarded([&] {
        QString folder, file;
        if (!files->ChooseFile("P", m_dm.Store, &m_form, folder, file))
            return;
        // the line rules know a terminal file is loading (no maximum-level refusal)
        PurchaseSettings settings = m_dm.Settings();
        settings.handheldImport = true;
        m_dm.SetSettings(settings);
        // The destructor clears the flag on leaving the block, also when Validate throws;
        // otherwise later typing would still be treated as a terminal load. It starts from the
        // settings as they are then, so other changes made during the load survive. The flag is
        // still set during the refresh below.
        struct Restore {
            TdmPurchase &dm;
            ~Restore()
            {
                PurchaseSettings s = dm.Settings();
                s.handheldImport = false;
                dm.SetSettings(s);
            }
        } restore{m_dm};
        files->Validate("P", folder, file, m_dm.Settings().showGstAll, &m_form);
        m_dm.RefreshDatasets();
    });
}

// ---- order dialogs --------------------------------------------------------------------

void PurchaseLineTools::bbtnAutoGPOClick()
{
    if (refusedReadOnly())
        return;
    if (orderRefused(true, true))
        return;
    if (openTool(GeneratePoTool))
        m_dm.RefreshDatasets();
}

void PurchaseLineTools::PurchaseAdjustment1Click()
{
    if (refusedReadOnly())
        return;
    // The reverse of the Hold commands: the status must be P. Without a current order the status
    // is empty, so that is denied too.
    if (currentStatus() != "P") {
        ui::showError(AccessDeniedText);
        return;
    }
    if (openTool(AdjustmentTool))
        m_dm.RefreshDatasets();
}

void PurchaseLineTools::ChnageET1Click()
{
    if (refusedReadOnly() || !IsSaved())
        return;
    if (orderRefused(false, true))
        return;
    // A held order with a reference and a supplier passes the checks above and stops here without
    // a message, since this command works on status P.
    if (currentStatus() != "P")
        return;
    if (openTool(ChangeEtdTool))
        m_dm.RefreshDatasets();
}

void PurchaseLineTools::bbtnSpecialInstClick()
{
    TdlgSpecialInst::ShowPurchase(&m_form);
}

} // namespace purchasing
