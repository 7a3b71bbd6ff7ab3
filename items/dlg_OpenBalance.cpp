/*
 * This dialog collects one opening quantity per store and posts them together through
 * opening::Post. The constructor copies the item's keys and cost from the current record and loads
 * the stores into m_rows, which the grid mirrors row by row. Each cell edit goes through
 * quantityEdited, which checks and rounds the text, so m_rows and not the grid is what gets
 * posted. On OK, serials are asked for through the replaceable askSerials callback.
 * OpenOpeningBalance is the entry point that turns away unsuitable items before the dialog is
 * built.
 */
#include "items/dlg_OpenBalance.h"
#include "shell/NumberBounds.h"

#include "items/dlg_OpenSN.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "items/PriceImport.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order must match the header labels set in the constructor.
enum { ColStore, ColDesc, ColQty };

double roundQty(double v)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v);
}

QString qtyText(double v)
{
    // The max keeps a negative decimal count from reaching QString::number.
    return QString::number(v, 'f', std::max(0, PictureDecimals(QTY_PICTURE)));
}
} // namespace

TdlgOpenBalance::TdlgOpenBalance(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgOpenBalance");
    setWindowTitle("Stock | Opening Balance");
    db::Table &stock = *dm.tblStock;
    // These values are copied once, so the posting and the log text keep describing this item even
    // if the table's current record changes later.
    m_item.plucode = stock.fieldByName("M_PLUCODE").asTrimmed();
    m_item.linkcode = stock.fieldByName("M_LINKCODE").asTrimmed();
    m_item.plulinkid = stock.fieldByName("M_PLULINKID").asTrimmed();
    m_item.unitCost = stock.fieldByName("M_UNITCOST").asFloat();
    m_color = stock.fieldByName("M_COLOR").asTrimmed();
    m_size = stock.fieldByName("M_SIZE").asTrimmed();

    auto *v = new QVBoxLayout(this);
    lblItem = ui::makeLabel(this, "lblItem",
                            m_item.plucode + "  " + stock.fieldByName("M_DESC").asTrimmed());
    QFont bold = lblItem->font();
    bold.setBold(true);
    lblItem->setFont(bold);
    cbSN = ui::makeCheckBox(this, "cbSN", "S/N Tracking");
    cbSN->setChecked(stock.fieldByName("M_SN").asTrimmed() == "T");
    auto *head = new QHBoxLayout;
    head->addWidget(lblItem, 1);
    head->addWidget(cbSN);
    v->addLayout(head);

    wwDBGrid1 = ui::make<QTableWidget>(this, "wwDBGrid1");
    wwDBGrid1->setColumnCount(3);
    wwDBGrid1->setHorizontalHeaderLabels({"Store", "Description", "      Opening"});
    wwDBGrid1->verticalHeader()->hide();
    const int ch = wwDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    wwDBGrid1->setColumnWidth(ColStore, 9 * ch);
    wwDBGrid1->setColumnWidth(ColDesc, 40 * ch);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(wwDBGrid1, 1);

    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    btnCancel = makeCancelButton();
    btnCancel->setIcon(ui::themeIcon("dialog-cancel", QStyle::SP_DialogCancelButton));
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    // Every call builds a fresh entry dialog and blocks until it closes. An empty optional means
    // the user did not accept the serials, which is different from an accepted empty list.
    askSerials = [this](const QString &store, int count) -> std::optional<QStringList> {
        TdlgOpenSN entry(this);
        entry.ShowStore(store, count);
        if (!entry.Accepted)
            return std::nullopt;
        return entry.Serials();
    };

    // the work rows: every store without a balance row of the item
    m_rows = opening::StoresWithoutBalance(dm.CoStockSysDB, dm.CoStockStkDB, m_item.plulinkid);
    m_filling = true;
    wwDBGrid1->setRowCount(int(m_rows.size()));
    // Grid row r always shows m_rows[r], and quantityEdited indexes by that row number. Sorting or
    // removing grid rows alone would put quantities on the wrong store.
    for (int r = 0; r < int(m_rows.size()); ++r) {
        auto *store = new QTableWidgetItem(m_rows[size_t(r)].store);
        store->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *desc = new QTableWidgetItem(m_rows[size_t(r)].desc);
        desc->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *qty = new QTableWidgetItem(qtyText(0));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        wwDBGrid1->setItem(r, ColStore, store);
        wwDBGrid1->setItem(r, ColDesc, desc);
        wwDBGrid1->setItem(r, ColQty, qty);
    }
    m_filling = false;
    // Connected after the fill, so building the rows does not run the quantity check.
    connect(wwDBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { quantityEdited(item); });
    resize(70 * ch + 40, 440);
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

TdlgOpenBalance::~TdlgOpenBalance() = default;

// Setting the text fires itemChanged, so the value takes the same checks and rounding as a typed
// one. The row must exist, as item() gives null outside the grid.
void TdlgOpenBalance::typeQuantity(int row, const QString &text)
{
    wwDBGrid1->item(row, ColQty)->setText(text);
}

// Starts from the quantity already held, so refused text falls back to it: with 5 in the row and a
// conversion that throws, the error is shown and the cell reads 5 again. Accepted text is also
// rewritten, in the standard number format.
void TdlgOpenBalance::quantityEdited(QTableWidgetItem *item)
{
    if (m_filling || item->column() != ColQty)
        return;
    opening::StoreRow &row = m_rows[size_t(item->row())];
    double value = row.qty;
    try {
        // bounded as a line's quantity, at the decimals the setup keeps: a
        // figure of more is refused, never rounded away in silence
        value = roundQty(numbers::convert(item->text(), bounds::Quantity(), QStringLiteral("Opening Balance")));
    } catch (const std::exception &e) {
        ui::showError(QString::fromStdString(e.what()));
    }
    row.qty = value;
    // setText emits itemChanged again. The flag makes that nested call return at once instead of
    // recursing.
    m_filling = true;
    item->setText(qtyText(value));
    m_filling = false;
}

QString TdlgOpenBalance::logText() const
{
    return m_item.plucode + " " + m_color + " " + m_size;
}

void TdlgOpenBalance::btnOKClick()
{
    // OK is disabled before posting and enabled again only when the run was cancelled or is not
    // known to be committed. After a success it stays disabled, so the same openings cannot be
    // posted twice from this dialog.
    btnOK->setEnabled(false);
    try {
        int created = 0;
        const opening::Outcome outcome = opening::Post(m_dm.CoStockStkDB, m_item, m_rows, cbSN->isChecked(),
                                                       askSerials, Now().date(), &created);
        if (outcome == opening::Outcome::Cancelled) {
            btnOK->setEnabled(true);
            ui::showWarning(opening::RollbackMessage);
            return;
        }
    } catch (const std::exception &e) {
        // a commit the connection cut is told as the databases tell it
        const db::RunOutcome outcome = db::failedRun(e);
        TryWriteActivityLog("#3  ", CurrentSession().UserCode(), windowTitle(), outcome.logWord, AppPath, logText());
        ui::showOutcome(outcome);
        // An exception can still come with a commit that was kept. That case falls through to the
        // refresh below with OK left disabled.
        if (outcome.outcome != db::CommitOutcome::Committed) {
            // nothing is known to be written: the user may correct the
            // serials and try again (a cut commit: after looking)
            btnOK->setEnabled(true);
            return;
        }
    }
    // The outcome is told: a balance list the lost server cannot show again
    // is no failure of the opening balance (its words would say "nothing was
    // changed" after a kept commit), so it stays as it was until the next
    // refresh.
    if (m_dm.tblMovement && m_dm.tblMovement->active()) {
        try {
            m_dm.tblMovement->refresh();
        } catch (const std::exception &e) {
            qWarning("Opening balance: the balances could not be read again: %s", e.what());
        }
    }
}

void TdlgOpenBalance::FormClose(bool &)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}

void OpenOpeningBalance(TfrmStock &form)
{
    db::Table &stock = *form.dm().tblStock;
    const QString type = stock.fieldByName("M_TYPE").asTrimmed();
    // Only the CS record at row -1 and column -1 counts as the parent. One at row 0, column 2
    // passes this test and can have an opening balance.
    const bool parent = type == "CS" && stock.fieldByName("M_CS_ROW").asFloat() == -1 &&
                        stock.fieldByName("M_CS_COL").asFloat() == -1;
    if (type == "SI" || type == "HM" || parent) {
        ui::showError("Non Inventory Item !");
        return;
    }
    // The dialog reads codes and cost from the current record, so a pending edit or insert has to
    // be finished first.
    if (stock.state() == db::Dataset::State::Edit || stock.state() == db::Dataset::State::Insert) {
        ui::showError("Please Save The Stock First !");
        return;
    }
    TdlgOpenBalance dialog(form.dm(), &form);
    // the serial box is offered exactly where the window offers its own
    if (const QWidget *box = form.findChild<QWidget *>("DBCheckBox5"))
        dialog.cbSN->setVisible(!box->isHidden());
    dialog.exec();
}
