/*
 * Adds the receiving window's line commands, choosers and other-cost dialogs to an already built
 * form. One tools object per window is created as a child of the form; its constructor wires menu
 * actions, the tax and currency boxes and the Remark cell to handler methods. A typical handler
 * checks the note's state (rights, status, folder, reference, supplier), runs a dialog or data
 * module call inside ui::RunGuarded, then calls reselect() to refresh the datasets and return to
 * the line. Handlers share the data module's CurrentId and the cursors of its header and line
 * tables, so a sequence number needed later has to be read before a refresh. Registration makes
 * the tools a part of the window and offers some handlers as named window commands.
 */
#include "ReceivingLineTools.h"
#include "shell/CommandRights.h"
#include "shell/NumberBounds.h"
#include "documents/DocumentPosting.h"
#include "documents/WindowCommands.h"

#include "ReceivingBulkTools.h"
#include "ReceivingPostingSteps.h"
#include "dlg_ExtraDesc.h"
#include "dlg_OtherCostUnit.h"
#include "frm_Receiving.h"

#include "documents/LineClipboard.h"
#include "documents/LineCommandChecks.h"
#include "documents/LineItemBox.h"
#include "documents/PasteRules.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_BatchProgress.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_DiscountPerc.h"
#include "documents/dlg_SNEntry.h"
#include "documents/dlg_SupplierItem.h"
#include "platform/db/Query.h"
#include "platform/ui/DatasetModel.h"
#include "purchasing/PurchaseLineTools.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace receiving {

const QString NoSerialTrackingText = QStringLiteral("No Serial Number Tracking !");
const QString BatchHoldQuestionText = QStringLiteral("Are you sure want to Batch Update [Hold]?");
// One code serves both sides: the Remark cell reads its offered texts under it, and the Other Cost
// Description dialog is opened on it. Changing only one use would separate the edited list from
// the offered one.
const QString RemarkCode = QStringLiteral("RECEIV");

QString SerialErrorText(const QString &plucode)
{
    return "Sku Code : " + plucode + "\r\n" + "Serial Number Error !";
}

namespace {

using purchasing::InvalidHoldStatusText;
using purchasing::SupplierEmptyText;

// A typed cell that takes nothing: the value is chosen elsewhere.
class NoEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Without an editor widget the view cannot start typing in the cell, while the cell still
    // displays its value as usual.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

// The Remark cell: the remark texts offered, any text typed.
class RemarkEditor : public QStyledItemDelegate {
public:
    RemarkEditor(std::function<QStringList()> texts, QObject *parent)
        : QStyledItemDelegate(parent), m_texts(std::move(texts))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(m_texts());
        return box;
    }
    // The box is editable, so setCurrentText shows the stored remark even when it is not among the
    // offered texts.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    // The text is stored, not the index of the chosen entry, so a remark typed freely is kept in
    // the same way as an offered one.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    std::function<QStringList()> m_texts;
};

// Finds the grid column that shows a dataset field. The result is -1 when the grid has another
// kind of model or does not show the field, so callers test it before they install a delegate.
int columnOf(QTableView *grid, const QString &field)
{
    const auto *model = dynamic_cast<const ui::DatasetModel *>(grid->model());
    if (!model)
        return -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    return -1;
}

} // namespace

// The dialogs are kept in function members, and the handlers call those members instead of the
// dialog classes, so a dialog can be replaced without touching the checks around it.
// buildCommands() runs before buildTaxAndCurrency() because both insert into the same button bar
// at fixed positions: the item list at 1, then the tax label at 2 and the tax box at 3.
ReceivingLineTools::ReceivingLineTools(TfrmReceiving &form) : QObject(&form), m_form(form)
{
    // LineToolsOf() finds the tools by this name among the form's direct children. With another
    // name here, the install step would see no tools and build a second set.
    setObjectName("ReceivingLineTools");
    TdmReceiving &dm = form.dmReceiving();
    memoEditor = [this](QString &memo) {
        TdlgMemo dialog(&m_form);
        return dialog.Execute(nullptr, memo);
    };
    // The result matters to CheckSerialNumbers(), which takes false as a serial error of that line
    // and stops. The command for a single line ignores it.
    serialLoader = [this](QObject *sender, const QString &id, const QString &itemType, int qty,
                          const QString &plulinkid, int seqNo) {
        TdlgSNEntry dialog(m_form.dmReceiving(), QStringLiteral("Y"), &m_form);
        return dialog.Load(sender, id, itemType, qty, plulinkid, seqNo);
    };
    discountDialog = [](bool subTotal) { TdlgDiscountPerc::Show("R", subTotal); };
    itemEntryScreen = [this](const QString &id) {
        TdmReceiving &d = m_form.dmReceiving();
        TdlgSupplierItem::Show(d, id, documents::EntryMode::Receiving, d.Settings().priceLevel, &m_form);
    };
    matrixDialog = [this](const QString &id, const QString &parentCode) {
        return TdlgAttrSizeInput::Show(m_form.dmReceiving(), id, parentCode, &m_form);
    };
    // The allowed range is handed to the dialog by address; the local object lives until Execute
    // has returned. The answer comes back as text and is applied by ApplyGstTotal.
    gstTotalDialog = [](const QString &values, QString &answer) {
        const numbers::Allowed gstTotal = bounds::SignedAmount();
        return TdlgChangeDetails::Execute("GST Total", values, answer, &gstTotal);
    };
    otherCostDialog = [this](const QString &id) {
        TdlgOtherCostUnit dialog(m_form.dmReceiving(), &m_form);
        dialog.ShowDocument(id);
    };
    extraDescDialog = [this] {
        // the program's own application connection: no second login
        TdlgExtraDesc dialog(m_form.dmReceiving().app(), &m_form);
        dialog.ShowCode(RemarkCode);
    };
    buildCommands();
    buildTaxAndCurrency();
    buildRemarks();
}

ReceivingLineTools::~ReceivingLineTools() = default;

// Some actions already exist on the base window and are taken over or rewired, others are created
// here under the Tools menu and the copy and paste menu. Object names are part of the interface,
// since actions and menus are looked up by them.
void ReceivingLineTools::buildCommands()
{
    TfrmReceiving &f = m_form;
    const auto take = [&](const char *name, const std::function<void()> &handler) {
        return documents::ShowLineCommand(f, name, this, handler);
    };
    FOCItem1 = take("FOCItem1", [this] { FOCItem1Click(); });
    SerialNumberEntry99 = take("SerialNumberEntry1", [this] { SerialNumberEntry99Click(); });
    // This only hides the entry. The click handler asks serialTracking() again, so the command
    // does not rely on its visibility.
    SerialNumberEntry99->setVisible(SERIAL_NUMBER.toUpper() == "T");
    take("ItemDiscountBy1", [this] { SubtotalDiscountBy1Click(false); });
    take("SubtotalDiscountBy1", [this] { SubtotalDiscountBy1Click(true); });
    // the window itself opens the stock information of the current line
    StockInformation1 = f.findChild<QAction *>("StockInformation1");
    // the base's Clear All Record does nothing of its own; the note's runs in
    // its place, with the right the command declared
    rights::Rewire(f.ClearAllRecord1, &f, this, [this] { ClearAllRecord1Click(); });
    // copy and paste go through the note's own checks first
    for (QAction *copy : {f.Copy1, f.Copy2})
        rights::Rewire(copy, &f, this, [this] { Copy1Click(); });
    for (QAction *paste : {f.Paste1, f.Paste2})
        rights::Rewire(paste, &f, this, [this] { Paste1Click(); });

    SuppliersItemEntry1 = documents::AddNamedAction(f.Tools1, "SuppliersItemEntry1", "Item Entry Screen", "F10");
    connect(SuppliersItemEntry1, &QAction::triggered, this, [this] { SuppliersItemEntry1Click(); });
    PLUMemoEntry1 = documents::AddNamedAction(f.Tools1, "PLUMemoEntry1", "PLU Memo Entry", "Ctrl+M");
    connect(PLUMemoEntry1, &QAction::triggered, this, [this] { PLUMemoEntry1Click(); });
    OtherCostPerUnit1 = documents::AddNamedAction(f.Tools1, "OtherCostPerUnit1", "Other Cost Per Unit", "Ctrl+C");
    // The shortcut answers only while the focus is in the widget that holds the action or in one
    // of its children. The action is therefore added to the window itself as well; with the menu
    // as its only holder, the key would not work from the grid.
    OtherCostPerUnit1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    static_cast<QWidget &>(f).addAction(OtherCostPerUnit1);
    connect(OtherCostPerUnit1, &QAction::triggered, this, [this] { OtherCostPerUnit1Click(); });
    CostDescription1 = documents::AddNamedAction(f.Tools1, "CostDescription1", "Other Cost Description", QString());
    connect(CostDescription1, &QAction::triggered, this, [this] { CostDescription1Click(); });
    // A Change Details menu that already exists under Tools is reused. The object name set on a
    // new one is what this search goes by, so the menu is not doubled.
    QMenu *details = f.Tools1->findChild<QMenu *>("ChangeDetails1");
    if (!details) {
        details = f.Tools1->addMenu("Change Details");
        details->setObjectName("ChangeDetails1");
    }
    GSTTotal1 = documents::AddNamedAction(details, "GSTTotal1", "GST Total", "Ctrl+G");
    connect(GSTTotal1, &QAction::triggered, this, [this] { GSTTotal1Click(); });
    QMenu *batch = f.Tools1->addMenu("Batch Update");
    batch->setObjectName("BatchUpdate1");
    BatchUpdateHold1 = documents::AddNamedAction(batch, "BatchUpdateHold1", "Hold", QString());
    connect(BatchUpdateHold1, &QAction::triggered, this, [this] { BatchUpdateHold1Click(); });

    ClearAll1 = documents::AddNamedAction(f.ppmCopyPaste, "ClearAll1", "Clear All", QString());
    connect(ClearAll1, &QAction::triggered, this, [this] { BitBtn_Clear_AllClick(); });
    BitBtn_Clear_All = ui::makeButton(f.GroupBox4, "BitBtn_Clear_All", "Clear All");
    BitBtn_Clear_All->hide();
    connect(BitBtn_Clear_All, &QPushButton::clicked, this, [this] { BitBtn_Clear_AllClick(); });

    LookupItems = documents::MakeLineItemList(this, f.dmReceiving().tblStock());
    LookupComboDg1 = new QToolButton(f.GroupBox4);
    LookupComboDg1->setObjectName("LookupComboDg1");
    LookupComboDg1->setText("Item List...");
    LookupComboDg1->setToolTip("Add a line for an item of the list");
    // Position 1 is directly after the bar's first item. The tax label and box are inserted behind
    // this button later, at positions 2 and 3.
    if (auto *bar = qobject_cast<QHBoxLayout *>(f.GroupBox4->layout()))
        bar->insertWidget(1, LookupComboDg1);
    connect(LookupComboDg1, &QToolButton::clicked, this, [this] { LookupComboDg1DropDown(); });
}

void ReceivingLineTools::buildTaxAndCurrency()
{
    TfrmReceiving &f = m_form;
    TdmReceiving &dm = f.dmReceiving();
    const ReceivingSettings &s = dm.Settings();
    // The tax and exchange lists are table objects of these tools, so the filter and sort order
    // set here do not disturb another table object opened on the same data.
    m_taxes = std::make_unique<db::Table>(dm.app(), "MAS_TAX");
    m_taxes->setIndexFieldNames("M_TAX_SYMBOL");
    m_taxes->setFilter("M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'");
    m_taxes->setFiltered(true);
    m_currencies = std::make_unique<db::Table>(dm.app(), "MAS_EXCHANGE");
    m_currencies->setIndexFieldNames("M_CODE");
    m_currencies->defineField("M_FOREIGN").setDisplayFormat("#0.0000");
    m_currencies->defineField("M_LOCAL").setDisplayFormat("#0.0000");
    // Both header rates get four decimals for display and editing alike, matching the rate columns
    // of the currency list.
    for (const char *rate : {"S_LOCAL", "S_FOREIGN"}) {
        db::Field &field = dm.tblMLedger().defineField(rate);
        field.setDisplayFormat("#0.0000");
        field.setEditFormat("#0.0000");
    }

    const auto lookup = documents::MakeLookupBox;
    // the input tax of the current line: chosen from the list, never typed
    wwDBLookupComboTaxI = lookup(f.GroupBox4, "wwDBLookupComboTaxI", *m_taxes, "M_TAX_SYMBOL",
                                 {"M_TAX_SYMBOL\t8\tSymbol", "M_DESC\t24\tGroupDesc", "M_RATE\t8\tRate"}, 90);
    wwDBLookupComboTaxI->edit()->setReadOnly(true);
    wwDBLookupComboTaxI->setDataSource(&dm.tblSLedger(), "S_GST_CODE_I");
    // A list that is opened and closed without a choice reports modified as false, and the line's
    // tax is then left as it is.
    wwDBLookupComboTaxI->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
        if (modified)
            ui::RunGuarded([&] { wwDBLookupComboTaxICloseUp(box.text().trimmed()); });
    };
    // The installation can name the tax itself through FORM_TAX_CODE_I; an empty setting falls
    // back to VAT/GST.
    auto *taxLabel = ui::makeLabel(f.GroupBox4, "LabelTaxI", s.value("FORM_TAX_CODE_I").isEmpty()
                                                                ? QStringLiteral("VAT/GST")
                                                                : s.value("FORM_TAX_CODE_I"));
    if (auto *bar = qobject_cast<QHBoxLayout *>(f.GroupBox4->layout())) {
        bar->insertWidget(2, taxLabel);
        bar->insertWidget(3, wwDBLookupComboTaxI);
    }
    // Label and box are created in every case and only hidden when SHOW_GST_ALL is not "T", so
    // other code can use the pointers without asking for the switch.
    taxLabel->setVisible(s.showGstAll());
    wwDBLookupComboTaxI->setVisible(s.showGstAll());
    // Choosing a symbol in the box also recalculates the line's tax values, which a symbol typed
    // into the cell would not do. The grid may not show the column, hence the test.
    const int taxColumn = columnOf(f.wwDBGrid2, "S_GST_CODE_I");
    if (taxColumn >= 0)
        f.wwDBGrid2->setItemDelegateForColumn(taxColumn, new NoEditor(f.wwDBGrid2));

    // the currency box becomes the chooser of the exchange list, with "="
    auto *currencyEdit = f.GroupBox2->findChild<TDBEdit *>("edS_CURRENCY");
    wwDBLookupComboDlgCurr = lookup(f.GroupBox2, "wwDBLookupComboDlgCurr", *m_currencies, "M_CODE",
                                    {"M_CODE\t8\tCode", "M_DESC\t20\tDescription", "M_FOREIGN\t10\tForeign",
                                     "M_LOCAL\t10\tLocal"},
                                    110);
    wwDBLookupComboDlgCurr->setDataSource(&dm.tblMLedger(), "S_CURRENCY");
    wwDBLookupComboDlgCurr->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
        if (modified)
            ui::RunGuarded([&] { wwDBLookupComboDlgCurrCloseUp(box.text().trimmed()); });
    };
    SpeedButton2 = ui::makeButton(f.GroupBox2, "SpeedButton2", "=");
    SpeedButton2->setMaximumWidth(SpeedButton2->fontMetrics().averageCharWidth() * 5);
    SpeedButton2->setToolTip("Take the note's currency and rate into every line");
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // The form layout takes one widget per field, so the chooser and the "=" button are put
    // together in a row widget that can stand in for the old edit.
    auto *row = new QWidget(f.GroupBox2);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(wwDBLookupComboDlgCurr);
    rowLayout->addWidget(SpeedButton2);
    rowLayout->addStretch(1);
    // Only a layout that holds the currency edit is changed; indexOf gives a negative number for
    // the others. The old edit is hidden, not deleted, and can still be found by its name.
    for (QFormLayout *form : f.GroupBox2->findChildren<QFormLayout *>()) {
        if (!currencyEdit || form->indexOf(currencyEdit) < 0)
            continue;
        int index = 0;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(currencyEdit, &index, &role);
        form->replaceWidget(currencyEdit, row);
        currencyEdit->hide();
    }
}

void ReceivingLineTools::buildRemarks()
{
    // A grid without the remark column keeps its ordinary editors.
    const int remark = columnOf(m_form.wwDBGrid2, "S_REASON");
    if (remark < 0)
        return;
    // read as the cell opens: texts added through "Cost Description" are offered at once
    m_form.wwDBGrid2->setItemDelegateForColumn(remark, new RemarkEditor(
                                                           [this] {
                                                               // The list is declared outside the guarded run, so a
                                                               // failed read yields an empty list and the cell
                                                               // still opens for typing.
                                                               QStringList texts;
                                                               ui::RunGuarded([&] {
                                                                   texts = RemarkTexts(m_form.dmReceiving().app(),
                                                                                       RemarkCode);
                                                               });
                                                               return texts;
                                                           },
                                                           m_form.wwDBGrid2));
}

// ---- state of the window ----------------------------------------------------------------

bool ReceivingLineTools::refusedReadOnly() const
{
    // A true result means the user has already seen the message, so callers simply return and show
    // none of their own.
    if (!m_form.dmReceiving().Settings().readOnly)
        return false;
    ui::showError(ReadOnlyText);
    return true;
}

// A reference made only of blanks counts as missing. The id is tested first, so Header() is not
// asked for a note when none is current.
bool ReceivingLineTools::hasRefNo() const
{
    TdmReceiving &dm = m_form.dmReceiving();
    return !dm.CurrentId.isEmpty() && !dm.Header(dm.CurrentId).refNo.trimmed().isEmpty();
}

// With no folder selected the caption is empty. Comparisons with "Hold" then fail, and the
// commands that need that folder do nothing or refuse.
QString ReceivingLineTools::folderCaption() const
{
    const QListWidgetItem *item = m_form.lvStockMainOL->currentItem();
    return m_form.lvStockMainOL->currentRow() < 0 || !item ? QString() : item->text();
}

// Trimmed so that a padded column value still equals "H". With no current note the result is
// empty, which the tests for "H" treat as not on hold.
QString ReceivingLineTools::status() const
{
    TdmReceiving &dm = m_form.dmReceiving();
    return dm.CurrentId.isEmpty() ? QString() : dm.Header(dm.CurrentId).status.trimmed();
}

QString ReceivingLineTools::supplier() const
{
    TdmReceiving &dm = m_form.dmReceiving();
    return dm.CurrentId.isEmpty() ? QString() : dm.Header(dm.CurrentId).supplier.trimmed();
}

// 0 stands for no current line, and reselect() understands it as a request not to search for one.
int ReceivingLineTools::currentSeqNo() const
{
    db::Table &lines = m_form.dmReceiving().tblSLedger();
    return lines.active() && !lines.isEmpty() ? int(lines["S_SEQNO"].asInteger()) : 0;
}

bool ReceivingLineTools::serialTracking() const
{
    // read at each use and compared as stored: only "T" tracks serials
    return ini::IniFile(os::findFile(os::joinPath(AppPath, "Setup.ini")))
               .readString("GENERAL", "SERIAL_NUMBER", "F") == "T";
}

// The line is found again by its S_SEQNO and not by its row position, because rows may be added or
// removed between the two moments. With 0 the cursor stays where the refresh left it. The header
// view is renewed last, from the refreshed data.
void ReceivingLineTools::reselect(int seqNo)
{
    TdmReceiving &dm = m_form.dmReceiving();
    dm.RefreshDatasets();
    if (seqNo > 0)
        dm.tblSLedger().locate("S_SEQNO", seqNo);
    m_form.RefreshHeaderView();
}

// ---- the item list ------------------------------------------------------------------------

int ReceivingLineTools::LookupComboDg1CloseUp(const QString &plucode, int csRow, int csCol)
{
    // Stays 0 when no note is current or when adding fails inside the guarded run.
    int added = 0;
    ui::RunGuarded([&] {
        TdmReceiving &dm = m_form.dmReceiving();
        const QString id = dm.CurrentId;
        if (id.isEmpty())
            return;
        // The matrix dialog is passed in for items that need a row and column chosen. The add step
        // writes with status "H", and the last function refreshes the window and moves to the line
        // number it is given.
        added = documents::AddChosenItem(
            dm.app(), id, plucode, csRow, csCol, matrixDialog,
            [&] { return dm.AddItem(id, "H", plucode, csRow, csCol, true); }, [this](int line) { reselect(line); });
    });
    return added;
}

void ReceivingLineTools::LookupComboDg1DropDown()
{
    // The list opens only for a current note that IsSaved() accepts; otherwise the button does
    // nothing and gives no message.
    TdmReceiving &dm = m_form.dmReceiving();
    if (dm.CurrentId.isEmpty() || !m_form.IsSaved())
        return;
    documents::PickListItem(*LookupItems, dm.tblStock(), &m_form,
                            [this](const QString &code, int row, int col) { LookupComboDg1CloseUp(code, row, col); });
}

// ---- line commands --------------------------------------------------------------------------

void ReceivingLineTools::FOCItem1Click()
{
    // Makes the current line free of charge by setting both its cost and its discounted cost to
    // zero and posting it.
    db::Table &lines = m_form.dmReceiving().tblSLedger();
    if (!lines.active() || lines.isEmpty())
        return;
    ui::RunGuarded([&] {
        // the line guards of the data module apply; a cost hidden from the
        // user is written all the same
        if (lines.state() == db::Dataset::State::Browse)
            lines.edit();
        for (const char *name : {"S_COST", "S_COSTDISC"}) {
            // The read-only flag is lifted just for this one write and then set back to its former
            // value, so a locked cost column remains locked for typing.
            db::Field &field = lines[name];
            const bool readOnly = field.readOnly();
            field.setReadOnly(false);
            field.setValue(0.0);
            field.setReadOnly(readOnly);
        }
        lines.post();
    });
}

void ReceivingLineTools::PLUMemoEntry1Click()
{
    if (refusedReadOnly())
        return;
    ui::RunGuarded([&] {
        if (const QString refusal = documents::CurrentLineRefusal(m_form.dmReceiving()); !refusal.isEmpty()) {
            ui::showError(refusal);
            return;
        }
        db::Table &lines = m_form.dmReceiving().tblSLedger();
        const QString caption = folderCaption();
        if (caption != "Hold") {
            ui::showError(InvalidHoldStatusText(caption));
            return;
        }
        // The dialog edits a copy of the memo. The line goes into edit mode only after it is
        // accepted, so a cancelled dialog leaves no open edit behind.
        QString memo = lines["S_MEMO"].asString();
        if (!memoEditor(memo))
            return;
        lines.edit();
        lines["S_MEMO"].setValue(memo);
        lines.post();
    });
}

void ReceivingLineTools::SerialNumberEntry99Click()
{
    if (refusedReadOnly())
        return;
    ui::RunGuarded([&] {
        // The checks go from the installation to the note and then to the line: tracking switched
        // on, a reference number, status "H" with a folder selected, and finally an item that
        // carries serials. The first one that fails gives the message.
        TdmReceiving &dm = m_form.dmReceiving();
        if (!serialTracking()) {
            ui::showError(NoSerialTrackingText);
            return;
        }
        if (!hasRefNo()) {
            ui::showError(documents::NoReferenceText);
            return;
        }
        if (status() != "H" || folderCaption().isEmpty()) {
            ui::showError(documents::OnlyHoldText);
            return;
        }
        db::Table &lines = dm.tblSLedger();
        const QString item = lines.active() && !lines.isEmpty() ? lines["S_PLULINKID"].asTrimmed() : QString();
        if (item.isEmpty() || !dm.IsSerialItem(item)) {
            ui::showError(NoSerialTrackingText);
            return;
        }
        // An open edit is posted first, so the quantity handed to the serial dialog is the one
        // saved on the line.
        if (lines.inEditMode())
            lines.post();
        // The dialog counts whole pieces, so the quantity is rounded to the nearest integer with
        // halves away from zero: 2.4 gives 2 and 2.5 gives 3.
        const QString type = db::scalar(dm.app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {item}).toString();
        serialLoader(SerialNumberEntry99, dm.CurrentId, type, int(std::lround(lines["S_QTY"].asFloat())), item,
                     int(lines["S_SEQNO"].asInteger()));
    });
}

// Runs the serial loader for each serial item of the current note in line order and stops at the
// first line it rejects. Without serial tracking there is nothing to check and the result is true.
bool ReceivingLineTools::CheckSerialNumbers(QObject *sender)
{
    if (!serialTracking())
        return true;
    TdmReceiving &dm = m_form.dmReceiving();
    const QString id = dm.CurrentId;
    bool passed = true;
    const bool ran = ui::RunGuarded([&] {
        // The lines are read by a query of their own, not by stepping through the grid's table, so
        // the user's current line does not move.
        for (const db::Row &l : db::rows(dm.stk(),
                                         "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER"
                                         " WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id})) {
            const QString item = l.at(2).toString();
            if (dm.IsSerialItem(item)) {
                const QString type =
                    db::scalar(dm.app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {item}).toString();
                if (!serialLoader(sender, id, type, int(std::lround(l.at(3).toDouble())), item, l.at(0).toInt())) {
                    ui::showError(SerialErrorText(l.at(1).toString()));
                    passed = false;
                    // This leaves only the lambda; the outcome travels out in "passed".
                    return;
                }
            }
        }
    });
    // A run that broke off with an error counts as failed too, even though no line was rejected.
    return ran && passed;
}

void ReceivingLineTools::SubtotalDiscountBy1Click(bool subTotal)
{
    if (refusedReadOnly())
        return;
    if (!hasRefNo()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (status() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    ui::RunGuarded([&] {
        discountDialog(subTotal);
        // The argument is evaluated before reselect() starts its refresh, so it is still the line
        // that was current when the dialog closed.
        reselect(currentSeqNo());
    });
}

void ReceivingLineTools::Copy1Click()
{
    TdmReceiving &dm = m_form.dmReceiving();
    if (dm.CurrentId.isEmpty() || dm.LineCount(dm.CurrentId) == 0) {
        ui::showError(documents::CopyNotAvailableText);
        return;
    }
    // The class-qualified call runs the base window's copy directly, without going through a
    // virtual override. The rewired action adds only the check for an empty note.
    m_form.TfrmStkMain::Copy1Click();
}

void ReceivingLineTools::Paste1Click()
{
    if (refusedReadOnly() || !m_form.IsSaved())
        return;
    if (status() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    // Lines can be pasted only into a held note that already has a supplier; the same rule applies
    // to the item entry screen and to Clear All.
    if (supplier().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return;
    }
    m_form.TfrmStkMain::Paste1Click();
    // Pasting changes the note's lines, so the header view is brought up to date afterwards.
    m_form.RefreshHeaderView();
}

void ReceivingLineTools::SuppliersItemEntry1Click()
{
    if (refusedReadOnly() || !m_form.IsSaved())
        return;
    // Only the first unmet condition is reported, in the order reference, status, supplier.
    QString refusal;
    if (!hasRefNo())
        refusal = documents::NoReferenceText;
    else if (status() != "H")
        refusal = documents::OnlyHoldText;
    else if (supplier().isEmpty())
        refusal = SupplierEmptyText;
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        return;
    }
    ui::RunGuarded([&] {
        itemEntryScreen(m_form.dmReceiving().CurrentId);
        // The screen may have added several lines, so no particular line is searched for and the
        // cursor stays where the refresh puts it.
        reselect(0);
    });
}

void ReceivingLineTools::BitBtn_Clear_AllClick()
{
    if (refusedReadOnly())
        return;
    TdmReceiving &dm = m_form.dmReceiving();
    const QString id = dm.CurrentId;
    // A note that is in transit, unsaved or not on hold ends the command without a message. A
    // missing reference or supplier, tested next, is explained to the user.
    if (id.isEmpty() || dm.InTransit(id) || !m_form.IsSaved() || status() != "H")
        return;
    if (!hasRefNo()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (supplier().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return;
    }
    if (ui::Dialogs::instance().message(purchasing::ClearAllHiddenQuestionText, ui::MsgType::Information,
                                        ui::Yes | ui::No) == ui::No)
        return;
    ui::RunGuarded([&] {
        dm.ClearLines(id, "H");
        reselect(0);
    });
}

void ReceivingLineTools::ClearAllRecord1Click()
{
    if (refusedReadOnly())
        return;
    TdmReceiving &dm = m_form.dmReceiving();
    const QString id = dm.CurrentId;
    // Asks less than the Clear All button: neither a reference nor a supplier is needed, only a
    // current note on hold that is not in transit.
    if (id.isEmpty() || status() != "H" || dm.InTransit(id))
        return;
    if (!ui::confirm(purchasing::ClearAllQuestionText))
        return;
    ui::RunGuarded([&] {
        dm.ClearLines(id, "H");
        reselect(0);
    });
}

void ReceivingLineTools::BatchUpdateHold1Click()
{
    if (refusedReadOnly())
        return;
    if (folderCaption() != "Hold")
        return;
    // refused once for the run, not once per note
    if (!documents::MayPost())
        return;
    if (ui::Dialogs::instance().message(BatchHoldQuestionText, ui::MsgType::Information, ui::Yes | ui::No) != ui::Yes)
        return;
    // The posting is looked up in a registry instead of being called directly. When nothing is
    // registered, the user is told so before any note is touched.
    const PostCommand &post = RegisteredPostCommand();
    if (!post) {
        ui::showInfo(::NotAvailableText);
        return;
    }
    TdmReceiving &dm = m_form.dmReceiving();
    db::Table &headers = dm.tblMLedger();
    // The count is taken once before the loop, because posted notes leave the folder and the table
    // shrinks. It also bounds the run: a note that stays current cannot keep the loop going for
    // more than n passes.
    const int n = headers.active() ? headers.recordCount() : 0;
    // An aborted run leaves its progress window open; the next run removes it here before it
    // creates a new one.
    delete BatchProgress;
    BatchProgress = new TdlgBatchProgress(&m_form);
    ui::RunGuard run(&m_form);
    for (int k = 1; k <= n; ++k) {
        // Reached when no held note is left. With two notes that both post, pass 1 moves on to the
        // second and pass 2 leaves the id empty.
        if (dm.CurrentId.isEmpty())
            break;
        const documents::LedgerHeader header = dm.Header(dm.CurrentId);
        const QString remark =
            db::scalar(dm.stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {dm.CurrentId}).toString();
        BatchProgress->ShowDocument(header.storeFrom, header.refNo, QString::number(k) + " / " + QString::number(n),
                                    remark);
        // an abort of the posting (the store locked elsewhere) ends the
        // batch here and leaves its window open
        bool aborted = false;
        try {
            post(m_form, PostSender::Batch);
        } catch (const db::Abort &) {
            // An abort ends the batch without a message from here, whereas other exceptions are
            // shown first. Neither goes on to the next note.
            aborted = true;
        } catch (const std::exception &e) {
            ui::showError(QString::fromUtf8(e.what()));
            aborted = true;
        }
        if (aborted)
            return;
        // a posted note leaves the folder and the next held one is current;
        // one that stopped at a check stays current for the next pass
        dm.RefreshDatasets();
        // A status other than "H" shows that the note was posted, so the table's current record
        // after the refresh becomes the next note. An empty folder clears the id, which ends the
        // loop.
        if (dm.Header(dm.CurrentId).status.trimmed() != "H")
            dm.CurrentId = headers.isEmpty() ? QString() : headers["S_ID"].asString();
        m_form.RefreshHeaderView();
        // The current note may have changed, so whether its lines can be edited is worked out
        // again along with the header.
        m_form.ApplyLineGridEditability();
    }
    delete BatchProgress;
    BatchProgress = nullptr;
}

// ---- tax and currency ---------------------------------------------------------------------

void ReceivingLineTools::wwDBLookupComboTaxICloseUp(const QString &symbol)
{
    // Works only on a line in the Hold folder. The chosen symbol, the line's cost total and the
    // rounding settings give a set of column values that are written and posted together, so the
    // tax code and its amounts stay in step.
    TdmReceiving &dm = m_form.dmReceiving();
    db::Table &lines = dm.tblSLedger();
    if (!lines.active() || lines.isEmpty() || dm.CurrentFolder() != documents::Folder::Hold)
        return;
    // The box is bound to the line, so an edit may already be open; it is then continued and not
    // started again.
    if (lines.state() == db::Dataset::State::Browse)
        lines.edit();
    for (const auto &[column, value] :
         LineTaxValues(dm.app(), symbol, lines["S_COSTTOTAL"].asFloat(), dm.Settings().rounding))
        if (db::Field *f = lines.findField(column))
            f->setValue(value);
    lines.post();
}

void ReceivingLineTools::GSTTotal1Click()
{
    if (refusedReadOnly())
        return;
    TdmReceiving &dm = m_form.dmReceiving();
    if (const QString refusal = documents::CurrentLineRefusal(dm); !refusal.isEmpty()) {
        ui::showError(refusal);
        return;
    }
    if (folderCaption() != "Hold")
        return;
    // Read once before the dialog, so that the values shown, the total applied and the line
    // selected afterwards all belong to the same line.
    const int seqNo = currentSeqNo();
    QString answer;
    ui::RunGuarded([&] {
        // A blank answer counts as no change, even when the dialog was accepted.
        if (gstTotalDialog(GstTotalValues(dm, dm.CurrentId, seqNo), answer) && !answer.trimmed().isEmpty())
            ApplyGstTotal(dm, dm.CurrentId, seqNo, answer);
    });
    // Placed outside the guarded run, so the window is refreshed after a cancelled or failed
    // change as well.
    reselect(seqNo);
}

void ReceivingLineTools::wwDBLookupComboDlgCurrCloseUp(const QString &code)
{
    db::Table &header = m_form.dmReceiving().tblMLedger();
    // The rates are filled in only while the header is being edited; this method neither opens an
    // edit nor posts one.
    if (header.state() != db::Dataset::State::Edit)
        return;
    // A code without rates leaves both header rates as they were. Otherwise they are set as a
    // pair, since the one has meaning only against the other.
    if (const std::optional<Rates> rates = CurrencyRates(m_form.dmReceiving().app(), code)) {
        header["S_LOCAL"].setValue(rates->local);
        header["S_FOREIGN"].setValue(rates->foreign);
    }
}

void ReceivingLineTools::SpeedButton2Click()
{
    TdmReceiving &dm = m_form.dmReceiving();
    ui::RunGuarded([&] {
        // An open header edit is posted before the lines are touched, so a currency or rate just
        // entered is part of the saved note.
        if (dm.tblMLedger().inEditMode())
            dm.tblMLedger().post();
        if (!m_form.IsSaved())
            return;
        if (!hasRefNo()) {
            ui::showError(documents::NoReferenceText);
            return;
        }
        if (supplier().isEmpty()) {
            ui::showError(SupplierEmptyText);
            return;
        }
        db::Table &lines = dm.tblSLedger();
        if (!lines.active() || lines.isEmpty() || lines["S_PLUCODE"].asTrimmed().isEmpty()) {
            ui::showError(documents::NoItemText);
            return;
        }
        QProgressBar *bar = m_form.ProgressBar1;
        bar->setValue(0);
        bar->show();
        const int seqNo = currentSeqNo();
        ui::RunGuard run(&m_form);
        TakeCurrencyIntoLines(dm, dm.CurrentId, [bar, &run](int k, int n) {
            // The conversion to double keeps the fraction that integer division would drop: of
            // three lines, the first gives 33, the second 67 and the third 100.
            bar->setValue(int(std::lround(double(k) / n * 100)));
            run.pump();
        });
        // The full bar stays visible for half a second. With the bar as the timer's context, the
        // call is dropped if the bar is destroyed before then.
        QTimer::singleShot(500, bar, &QWidget::hide);
        reselect(seqNo);
    });
}

// ---- other costs ------------------------------------------------------------------------------

void ReceivingLineTools::OtherCostPerUnit1Click()
{
    TdmReceiving &dm = m_form.dmReceiving();
    // An open edit in the header or a line ends the command without a message, so the dialog does
    // not work on the note beside values that are still unsaved.
    if (dm.tblMLedger().inEditMode() || dm.tblSLedger().inEditMode() || folderCaption() != "Hold")
        return;
    if (refusedReadOnly())
        return;
    if (dm.CurrentId.isEmpty())
        return;
    const int seqNo = currentSeqNo();
    ui::RunGuarded([&] { otherCostDialog(dm.CurrentId); });
    // The other costs may have changed the lines, so the data is read again and the line noted
    // before the dialog is selected.
    reselect(seqNo);
}

void ReceivingLineTools::CostDescription1Click()
{
    if (refusedReadOnly())
        return;
    ui::RunGuarded([&] { extraDescDialog(); });
}

// ---- installation ---------------------------------------------------------------------------

ReceivingLineTools *LineToolsOf(TfrmReceiving &form)
{
    // Null when the tools are not installed. Only direct children are searched, so an object of
    // the same name deeper in the window is not mistaken for them.
    return form.findChild<ReceivingLineTools *>("ReceivingLineTools", Qt::FindDirectChildrenOnly);
}

void InstallReceivingLineTools(TfrmReceiving &form)
{
    // Can be called repeatedly: a second call finds the first object and does nothing. The new
    // object needs no pointer kept here, because its constructor makes the form its parent and Qt
    // deletes it with the form.
    if (!LineToolsOf(form))
        new ReceivingLineTools(form);
}

void RegisterReceivingLineTools()
{
    // The cast lets only a real receiving window get the tools; another widget passed in is left
    // alone.
    documents::RegisterWindowPart("TfrmReceiving", "LineTools", [](QWidget &window) {
        if (auto *form = dynamic_cast<TfrmReceiving *>(&window))
            InstallReceivingLineTools(*form);
    });
    // Turns a handler method into a command that takes the form. The install step comes first, so
    // LineToolsOf() finds an object to call even if the window part has not been set up yet.
    const auto command = [](void (ReceivingLineTools::*handler)()) {
        return [handler](TfrmReceiving &form) {
            InstallReceivingLineTools(form);
            (LineToolsOf(form)->*handler)();
        };
    };
    RegisterWindowCommand("OtherCost", command(&ReceivingLineTools::OtherCostPerUnit1Click));
    RegisterWindowCommand("OtherCostDescription", command(&ReceivingLineTools::CostDescription1Click));
    RegisterWindowCommand("GstTotal", command(&ReceivingLineTools::GSTTotal1Click));
    RegisterWindowCommand("BatchUpdateHold", command(&ReceivingLineTools::BatchUpdateHold1Click));
}

bool CheckSerialNumbers(TfrmReceiving &form, QObject *sender)
{
    // A window without these tools passes the check; otherwise the result is that of the method.
    ReceivingLineTools *tools = LineToolsOf(form);
    return !tools || tools->CheckSerialNumbers(sender);
}

} // namespace receiving
