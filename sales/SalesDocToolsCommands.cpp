// The sales windows' tool commands: added to the window by SalesDocTools and
// handled on its data module through the rules of SalesDocTools.cpp.
#include "SalesDocTools.h"
#include "shell/CommandRights.h"

#include "dlg_ChangeAddr.h"
#include "dlg_SalesDocInfo.h"
#include "dm_Sales.h"
#include "frm_SalesDocument.h"

#include "documents/LineCommandChecks.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_DiscountPerc.h"
#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Errors.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/dlg_SmallWindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

using namespace sales;

namespace {

// The line grid's cells in the window's colours (not for highlighted cells);
// typing stays the field delegate's.
class LineColourDelegate : public ui::FieldTextDelegate {
public:
    LineColourDelegate(const QString &letter, QTableView *view) : ui::FieldTextDelegate(view), m_letter(letter) {}

protected:
    // The colours are looked up afresh for each cell by field name, not by column position, so one
    // delegate serves every coloured column of the grid.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base fills the option first; run later, it could replace the colours set below with
        // its own.
        ui::FieldTextDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            return;
        // The cast gives null for an index without a model or with another kind of model, and the
        // cell then keeps the base look.
        const auto *model = qobject_cast<const ui::DatasetModel *>(index.model());
        if (!model || index.column() >= model->columnCount())
            return;
        const CellColours c = LineCellColours(m_letter, model->column(index.column()).field);
        // An invalid colour means the window gives none for this field. Background and font are
        // tested apart, since a field may have only one of them.
        if (c.background.isValid())
            option->backgroundBrush = c.background;
        if (c.font.isValid())
            option->palette.setColor(QPalette::Text, c.font);
    }

private:
    QString m_letter;
};

} // namespace

// The form is the parent, so this object is deleted with it and the m_form reference is not left
// behind in normal use. The grid's model, the group boxes, the menus and the data module are used
// at once, so the form must have built them before this constructor runs.
SalesDocTools::SalesDocTools(TfrmSalesDocument &form) : QObject(&form), m_form(form)
{
    setObjectName("SalesDocTools");
    TdmSalesDocument &dm = form.module();
    // The dialogs sit in replaceable function members. The handlers read the member when the
    // command runs, so one replaced after construction takes effect at the next click.
    memoEditor = [this](QString &memo) {
        TdlgMemo editor(&m_form);
        return editor.Execute(&m_form, memo);
    };
    discountDialog = [this](bool subTotal) { TdlgDiscountPerc::Show(m_form.module().kind().letter, subTotal); };
    readWorkbook = [this] {
        TdlgExcelDoc reader(m_form.module().app(), &m_form);
        reader.exec();
    };
    stockHistory = [this](const QString &plulinkid) { ShowSalesHistory(m_form, plulinkid); };
    shipAddress = [this] { TdlgChangeAddr::ShowFor(m_form); };
    matrixDialog = [this](const QString &id, const QString &parent) {
        return TdlgAttrSizeInput::Show(m_form.module(), id, parent, &m_form);
    };

    // the coloured columns only: the code column keeps the window's item box
    if (auto *model = qobject_cast<ui::DatasetModel *>(form.wwDBGrid2->model())) {
        auto *colours = new LineColourDelegate(dm.kind().letter, form.wwDBGrid2);
        // The columns are judged once, here. A column added to the model later would not get the
        // colour delegate, so the model must already hold its columns.
        for (int i = 0; i < model->columnCount(); ++i) {
            const CellColours c = LineCellColours(dm.kind().letter, model->column(i).field);
            if (c.background.isValid() || c.font.isValid())
                form.wwDBGrid2->setItemDelegateForColumn(i, colours);
        }
    }

    // the commands of the menus
    documents::ShowLineCommand(form, "ItemDiscountBy1", this, [this] { SubtotalDiscountBy1Click(false); });
    // Item and subtotal discount share one handler; the flag, false for the item and true for the
    // subtotal, goes through to the dialog.
    documents::ShowLineCommand(form, "SubtotalDiscountBy1", this, [this] { SubtotalDiscountBy1Click(true); });
    documents::ShowLineCommand(form, "FOCItem1", this, [this] { FOCItem1Click(); });
    documents::ShowLineCommand(form, "StockInformation1", this, [this] { StockInformation1Click(); });
    QAction *memo = documents::AddNamedAction(form.Tools1, "PLUMemoEntry1", "PLU Memo Entry", "Ctrl+M");
    connect(memo, &QAction::triggered, this, [this] { PLUMemoEntry1Click(); });
    QAction *walkIn = documents::AddNamedAction(form.Tools1, "CreateWalkInCustomer1", "Create Walk In Customer", "Ctrl+Q");
    connect(walkIn, &QAction::triggered, this, [this] { CreateWalkInCustomer1Click(); });
    // Clear All Record runs the sales rules in place of the base's
    rights::Rewire(form.ClearAllRecord1, &form, this, [this] { ClearAllRecord1Click(); });

    // "Excel In" under the grid, "Refresh" beside "Incl VAT/GST", the ship address and "&Grid Size"
    if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout())) {
        auto *excel = ui::makeButton(form.GroupBox4, "cxButton1", "Excel In");
        connect(excel, &QPushButton::clicked, this, [this] { ExcelInClick(); });
        bar->addWidget(excel);
        auto *grid = ui::makeButton(form.GroupBox4, "cxButtonGridSize", "&Grid Size");
        connect(grid, &QPushButton::clicked, &form, [&form] { form.ToggleHeaderHeight(); });
        bar->addWidget(grid);
    }
    // Takes the first form layout found inside the group box and adds the button as its last row,
    // with an empty label. Without such a layout the button is not made.
    if (auto *dates = form.GroupBox5->findChild<QFormLayout *>()) {
        auto *refresh = ui::makeButton(form.GroupBox5, "cxButton4", "Refresh");
        connect(refresh, &QPushButton::clicked, this, [this] { RefreshClick(); });
        dates->addRow(QString(), refresh);
    }
    if (auto *customer = form.GroupBox3->findChild<QFormLayout *>()) {
        auto *ship = ui::makeButton(form.GroupBox3, "bbtnShipAddress", "Ship Address");
        ship->setToolTip(dm.kind().letter == "Q" ? "Ship Address / Special Instruction" : "Ship Address");
        connect(ship, &QPushButton::clicked, this, [this] { ShipAddressClick(); });
        customer->addRow(QString(), ship);
    }
    if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout())) {
        // the item lookup over the grid (the sales order enters items in the grid only)
        if (ToolDifferencesOf(dm.kind().letter).itemLookup) {
            // Made only where itemLookup is set; otherwise the pointer stays null, which
            // eventFilter tests before using it.
            LookupComboDg1 = documents::MakeLookupBox(form.GroupBox4, "LookupComboDg1", dm.tblStock(), "M_PLUCODE",
                                                      {"M_PLUCODE\t15\tSku Code", "M_DESC\t40\tDescription",
                                                       "M_COLOR\t8\tAttribute", "M_SIZE\t6\tSize"},
                                                      160);
            LookupComboDg1->LookupTable = &dm.qryStockR();
            LookupComboDg1->Caption = "Trimming Search Record";
            LookupComboDg1->OnDropDown = [this](TLookupComboDg &) { m_form.module().LookupPicked = "Y"; };
            LookupComboDg1->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
                // A list closed without a choice leaves modified false, and no line is added.
                if (modified)
                    LookupComboDg1CloseUp();
            };
            // The filter goes on the inner edit field, because that is the object eventFilter
            // compares with.
            LookupComboDg1->edit()->installEventFilter(this);
            // Position 0 puts the lookup in front of the buttons already added to the bar; the tax
            // label and box below go to the end.
            bar->insertWidget(0, LookupComboDg1);
        }
        // the output tax code of the current line, chosen from the list only
        wwDBLookupComboTaxO = ui::make<QComboBox>(form.GroupBox4, "wwDBLookupComboTaxO");
        wwDBLookupComboTaxO->setEditable(false);
        // The blank entry takes index 0, so the box starts without a code. The handler accepts
        // only an index above 0, so picking the blank writes nothing to the line.
        wwDBLookupComboTaxO->addItem(QString());
        // The symbol is stored as the entry's data and the handler reads that, so the shown text
        // can change freely. A rate of 6 is shown as "6%".
        for (const auto &[symbol, code] : TaxCodes::Read(dm.app()).output)
            wwDBLookupComboTaxO->addItem(symbol + "  " + GroupDesc(code.group) + "  " + QString::number(code.rate) + "%",
                                         symbol);
        // activated fires for a user's choice, not when the program sets the index. It also fires
        // when the same entry is picked again, so one code can be given to several lines in turn.
        connect(wwDBLookupComboTaxO, &QComboBox::activated, this, [this](int index) {
            if (index > 0)
                wwDBLookupComboTaxOCloseUp(wwDBLookupComboTaxO->itemData(index).toString());
        });
        wwDBLookupComboTaxO->setToolTip("VAT/GST code of the current line");
        auto *taxLabel = ui::makeLabel(form.GroupBox4, "LabelTaxO", "VAT/GST");
        for (QWidget *w : {(QWidget *)taxLabel, (QWidget *)wwDBLookupComboTaxO}) {
            // The box is made and filled even when tax is not shown; it is only hidden, so the
            // pointer remains usable.
            w->setVisible(dm.Settings().showGst);
            bar->addWidget(w);
        }
    }
    // the customer's data taken over when one is chosen or typed
    form.wwDBLookupCombo13->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        if (modified)
            CustomerCloseUp();
    };
    // Covers a typed code, on Enter or on leaving the box. An empty box is skipped, because a code
    // that no customer has would empty the fields copied into the header.
    connect(form.wwDBLookupCombo13->edit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_form.wwDBLookupCombo13->text().trimmed().isEmpty())
            CustomerCloseUp();
    });
    // a user with item links searches only the items of his links
    QVariantList links;
    // An empty UserLinkFilter passes no codes, which gives an empty clause and leaves the item
    // list unrestricted.
    const QString clause = UserLinkSearchClause(UserLinkType, UserLinkFilter.isEmpty() ? QString() : UserLinkCodes, &links);
    if (!clause.isEmpty()) {
        db::Query &list = dm.qryStockR();
        // The clause starts with "and", so the list's SQL must end within its WHERE conditions. It
        // is appended to the present text, so running this twice on one query would add it twice.
        list.setSql(list.sql() + clause);
        // Values are bound by position in links: two codes fill LINK0 and LINK1. The SQL is set
        // first so that these names exist.
        for (int i = 0; i < links.size(); ++i)
            list.paramByName(QStringLiteral("LINK%1").arg(i)) = links.at(i);
    }
}

// The key is not swallowed: the base returns false, so the edit field still handles Esc itself.
// The line is cancelled only while it is being edited.
bool SalesDocTools::eventFilter(QObject *watched, QEvent *event)
{
    if (LookupComboDg1 && watched == LookupComboDg1->edit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        db::Table &lines = m_form.module().tblSLedger();
        if (lines.inEditMode())
            lines.cancel();
    }
    return QObject::eventFilter(watched, event);
}

// Gives 0 when the lines are closed or empty; callers that need a line go on only with a number
// above 0.
int SalesDocTools::currentSeqNo() const
{
    db::Table &lines = m_form.module().tblSLedger();
    return lines.active() && !lines.isEmpty() ? int(lines["S_SEQNO"].asInteger()) : 0;
}

// The code comes from the box's text, not from the header field. The result of the takeover is not
// used, and the grid's editable state is set again either way.
void SalesDocTools::CustomerCloseUp()
{
    TdmSalesDocument &dm = m_form.module();
    TakeOverCustomer(dm.tblMLedger(), dm.app(), m_form.wwDBLookupCombo13->text(), UserLinkType);
    m_form.SetLineGridEditable();
}

void SalesDocTools::LookupComboDg1CloseUp()
{
    TdmSalesDocument &dm = m_form.module();
    db::Query &list = dm.qryStockR();
    if (!list.active() || list.isEmpty())
        return;
    // Code and matrix cell are copied out first, so later movement of the list cannot change which
    // item was chosen.
    const QString code = list["M_PLUCODE"].asTrimmed();
    const int row = int(list["M_CS_ROW"].asInteger()), col = int(list["M_CS_COL"].asInteger());
    ui::RunGuarded([&] {
        // A half-entered line is dropped before the chosen item adds its own, so the two do not
        // mix.
        if (dm.tblSLedger().inEditMode())
            dm.tblSLedger().cancel();
        // Only a line added here gives a number above 0 and moves on to editing it. An item
        // refused or handed to the matrix gives 0.
        if (ItemChosen(dm, dm.CurrentId, code, row, col, matrixDialog) > 0)
            m_form.EditLineCode(false);
    });
    dm.RefreshDatasets();
}

void SalesDocTools::wwDBLookupComboTaxOCloseUp(const QString &code)
{
    const int seqNo = currentSeqNo();
    if (seqNo > 0)
        ui::RunGuarded([&] { ChooseOutputTaxCode(m_form.module(), m_form.module().CurrentId, seqNo, code); });
}

// The order matters: unsaved work first, then a held document with status "H", then the reference
// number and the customer. Only the last two show a message here; another status ends silently.
void SalesDocTools::ExcelInClick()
{
    TdmSalesDocument &dm = m_form.module();
    if (!m_form.CheckSaved())
        return;
    db::Table &header = dm.tblMLedger();
    if (!header.active() || header.isEmpty() || header["S_STATUS"].asTrimmed() != "H")
        return;
    if (header["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(RefNoMissingText);
        return;
    }
    if (m_form.wwDBLookupCombo13->text().trimmed().isEmpty()) {
        ui::showError(CustomerEmptyText);
        return;
    }
    // The row list is shared, so it is emptied before reading. Otherwise a cancelled dialog would
    // leave the previous workbook's rows to be imported again.
    documents::ImportRows().clear();
    readWorkbook();
    // This is a copy, so the import keeps its rows even if the shared list changes while it runs.
    const std::vector<documents::ImportRow> rows = documents::ImportRows();
    if (rows.empty())
        return;
    ui::RunGuard run(&m_form);
    TdlgProgressBar progress(&m_form);
    progress.show();
    ui::RunGuarded([&] {
        // The callback moves the gauge after each row and then pumps, so the window can redraw
        // during a long import.
        ImportWorkbook(dm, dm.CurrentId, rows, [&](int percent) {
            progress.Gauge1->setValue(percent);
            run.pump();
        });
    });
    progress.hide();
}

void SalesDocTools::RefreshClick()
{
    TdmSalesDocument &dm = m_form.module();
    db::Table &header = dm.tblMLedger();
    // A header still being edited is posted before the saved check, so the recalculation works
    // from the stored header.
    if (header.inEditMode())
        header.post();
    if (!m_form.CheckSaved())
        return;
    ui::RunGuarded([&] { RecalculateTax(dm, dm.CurrentId); });
}

void SalesDocTools::SubtotalDiscountBy1Click(bool subTotal)
{
    // The refusals come before the dialog, so nobody fills in a discount that cannot be given.
    if (DiscountMayOpen(m_form.module()))
        discountDialog(subTotal);
}

void SalesDocTools::FOCItem1Click()
{
    const int seqNo = currentSeqNo();
    if (seqNo > 0)
        ui::RunGuarded([&] { FreeOfCharge(m_form.module(), m_form.module().CurrentId, seqNo); });
}

void SalesDocTools::PLUMemoEntry1Click()
{
    TdmSalesDocument &dm = m_form.module();
    // The line number is taken before the editor opens, so the memo goes to the line that was
    // current at the click.
    const int seqNo = currentSeqNo();
    documents::EditLineMemo(m_form, memoEditor,
                            [&](const QString &memo) { WriteLineMemo(dm, dm.CurrentId, seqNo, memo); });
}

void SalesDocTools::StockInformation1Click()
{
    db::Table &lines = m_form.module().tblSLedger();
    if (!lines.active() || lines.isEmpty())
        return;
    // The history is opened by the line's S_PLULINKID; a line without one opens nothing.
    const QString plulinkid = lines["S_PLULINKID"].asTrimmed();
    if (!plulinkid.isEmpty())
        stockHistory(plulinkid);
}

void SalesDocTools::ClearAllRecord1Click()
{
    TdmSalesDocument &dm = m_form.module();
    // Only the saved check is made here; the held status and the question to the user belong to
    // ClearAllLines.
    if (!m_form.CheckSaved())
        return;
    ClearAllLines(dm, dm.CurrentId);
}

void SalesDocTools::CreateWalkInCustomer1Click()
{
    StartWalkInCustomer();
}

void SalesDocTools::ShipAddressClick()
{
    shipAddress();
}
