/*
 * Lets the user choose how much of each line of the note's purchase order is received now and
 * copies the choice into the note. The grid is only a picture of m_lines: a typed quantity goes to
 * m_retrieval, then Reload reads the lines again and redraws them. Due All, Cancel and OK work
 * through the same m_retrieval, and the selections are cleared both after a copy and on Cancel.
 * RegisterPurchaseRetrieval ties the dialog to a command of the receiving window.
 */
#include "dlg_Purchase.h"
#include "platform/ui/NumberCells.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "frm_Receiving.h"

#include "documents/RetrievalDialogParts.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace receiving;

namespace {
const QString Caption = QStringLiteral("Retrieve Purchase Order");
// Index of the Sel Qty column, the last of nine counted from zero; the titles, the widths and the
// cells in Reload must keep that order.
constexpr int SelColumn = 8;
} // namespace

TdlgPurchase::TdlgPurchase(TdmReceiving &dm, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_retrieval(dm, dm.CurrentId), m_bulk(dm)
{
    setObjectName("dlgPurchase");
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(ui::makeLabel(this, "Label1", "REFERENCE NO."));
    std::tie(DBEdit7, DBEdit1) = documents::AddReferenceEdits(*this, *top, "DBEdit7", "DBEdit1");
    DBEdit7->setText(m_retrieval.Prefix());
    DBEdit1->setText(m_retrieval.OrderRefNo());
    Label2 = ui::makeLabel(this, "Label2", QString());
    top->addSpacing(12);
    top->addWidget(Label2, 1);
    layout->addLayout(top);

    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    const QStringList titles = {"Sku Code", "Description", "Attribute", "Size", "  Quantity", "UOM", "  Due Qty",
                                " Sent Qty", "    Sel Qty"};
    const QList<int> widths = {14, 30, 10, 7, 10, 6, 10, 10, 10};
    documents::SetUpSelectionGrid(*wwDBGrid1, titles, widths, fontMetrics().averageCharWidth());
    ui::markNumberColumn(wwDBGrid1, SelColumn, QStringLiteral("Sel Qty"), bounds::Count());
    documents::OnSelectionTyped(*wwDBGrid1, SelColumn, m_filling, [this](int row) { SelectionTyped(row); });
    layout->addWidget(wwDBGrid1, 1);

    const documents::RetrievalButtons buttons = documents::AddRetrievalButtons(
        *this, *layout, {[this] { BitBtn3Click(); }, [this] { BitBtn1Click(); }, [this] { BitBtn2Click(); }});
    ProgressBar1 = buttons.progress;
    BitBtn3 = buttons.dueAll;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    m_retrieval.onProgress = documents::ProgressOn(*ProgressBar1);

    resize(140 * fontMetrics().averageCharWidth() + 60, 460);
    // An order that cannot be retrieved leaves the grid empty; the caller tests valid() before
    // showing the dialog.
    if (valid())
        Reload();
}

void TdlgPurchase::Reload()
{
    m_lines = m_retrieval.Lines();
    // Filling the cells would otherwise count as typing and call SelectionTyped, which itself
    // calls Reload.
    m_filling = true;
    wwDBGrid1->setRowCount(int(m_lines.size()));
    for (int r = 0; r < int(m_lines.size()); ++r) {
        const OrderLine &l = m_lines[size_t(r)];
        const QStringList cells = {l.plucode,
                                   l.description,
                                   l.attribute,
                                   l.size,
                                   db::formatFloat(QTY_PICTURE, l.qty),
                                   l.uom,
                                   db::formatFloat(QTY_PICTURE, l.due),
                                   db::formatFloat(QTY_PICTURE, l.sent),
                                   db::formatFloat(QTY_PICTURE, l.selected)};
        // rows whose selection is a unit or more above what is due stand out
        documents::SetSelectionRow(*wwDBGrid1, r, cells, SelColumn, SelectionAboveDue(l.selected, l.due));
    }
    m_filling = false;
}

void TdlgPurchase::FormShow()
{
    wwDBGrid1->setFocus();
    if (!m_lines.empty())
        wwDBGrid1->setCurrentCell(0, SelColumn);
    TryWriteStockLog("#2  ", m_dm.UserCode(), Caption, "Activate", AppPath, QString());
}

void TdlgPurchase::FormClose(bool &)
{
    TryWriteStockLog("#2  ", m_dm.UserCode(), Caption, "Close", AppPath, QString());
}

void TdlgPurchase::SelectionTyped(int row)
{
    if (row < 0 || row >= int(m_lines.size()))
        return;
    // a selection is never negative nor beyond a line's quantity; a refused
    // one names its row and leaves the line as it was
    std::optional<double> typed;
    try {
        typed = ui::typedCell(wwDBGrid1, row, SelColumn);
    } catch (const numbers::Refused &refused) {
        ui::showError(refused.text());
    }
    if (typed)
        m_retrieval.Select(m_lines[size_t(row)], *typed);
    // Runs for a refused entry as well: with 5 stored and the entry refused, Select was skipped
    // and the cell shows 5 again. m_lines is replaced here, so the line is looked up before.
    Reload();
    wwDBGrid1->setCurrentCell(row, SelColumn);
}

void TdlgPurchase::BitBtn3Click()
{
    ProgressBar1->show();
    m_retrieval.DueAll();
    ProgressBar1->hide();
    Reload();
}

void TdlgPurchase::BitBtn2Click()
{
    ProgressBar1->show();
    // If the clearing fails, the dialog stays open: the progress bar goes, the grid shows what is
    // stored and the exception passes on before reject() is reached.
    try {
        m_retrieval.ClearSelections();
    } catch (...) {
        ProgressBar1->hide();
        Reload();
        throw;
    }
    ProgressBar1->hide();
    Reload();
    reject();
}

void TdlgPurchase::BitBtn1Click()
{
    Label2->setText(" Checking ... ");
    const bool clean = m_retrieval.CheckInvoicedLines();
    Label2->setText(" Checking ... END");
    // A failed check ends the handler with the dialog open and the selections kept, so they can be
    // corrected.
    if (!clean)
        return;
    ProgressBar1->setMaximum(int(m_lines.size()));
    ProgressBar1->show();
    // A failed copy still refreshes the data module's datasets, and the selections are not
    // cleared, as the exception leaves first.
    try {
        m_copied = m_retrieval.Copy();
    } catch (...) {
        ProgressBar1->hide();
        m_dm.RefreshDatasets();
        throw;
    }
    ProgressBar1->hide();
    m_dm.RefreshDatasets();
    // Done only after the copy, which works from the selections; clearing them earlier would leave
    // nothing to copy.
    m_retrieval.ClearSelections();
    accept();
}

namespace receiving {

void RegisterPurchaseRetrieval()
{
    RegisterWindowCommand("RetrievePurchase", [](TfrmReceiving &form) {
        TdlgPurchase dialog(form.dmReceiving(), &form);
        if (!dialog.valid())
            return;
        dialog.exec();
        // Done whatever the dialog returned, and before the header view is refreshed, so that it
        // can show the new data.
        form.dmReceiving().RefreshDatasets();
        form.RefreshHeaderView();
    });
}

} // namespace receiving
