/*
 * Lists the purchase orders a receiving note may be taken from and narrows them to one user. The
 * orders are read once in the constructor and each becomes a table row; wwDBLookupCombo7CloseUp
 * then only hides or shows rows, without reading the orders again. Callers take the result from
 * chosenRefNo after the dialog has ended. UserLinkType decides whether the chooser can be changed
 * at all.
 */
#include "dlg_PurchaseOrderList.h"
#include "dm_Receiving.h"

#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/UserLinkFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace receiving {

TLookupComboDg *MakeOrderByChooser(QWidget *parent, const char *name, TdmReceiving &dm)
{
    auto *chooser = ui::make<TLookupComboDg>(parent, name);
    chooser->Caption = "Order By";
    chooser->LookupField = "M_CODE";
    chooser->setSelected({"M_CODE\t10\tCode", "M_DESC\t40\tDescription"});
    chooser->setMinimumWidth(chooser->fontMetrics().averageCharWidth() * 14);
    // The chooser shares the data module's user table, whose current row the list's handler also
    // moves with locate.
    chooser->LookupTable = &dm.tblUser();
    if (UserLinkType != 0) {
        // a user with item links orders for himself: the box is shown only
        chooser->setReadOnly(true);
        chooser->edit()->setFocusPolicy(Qt::NoFocus);
        chooser->button()->setFocusPolicy(Qt::NoFocus);
        QPalette face = chooser->edit()->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        chooser->edit()->setPalette(face);
    }
    return chooser;
}

} // namespace receiving

namespace {
// The order must match both the columns of the rows that PurchaseOrders returns, as at(c) reads
// them by position, and the header labels. Columns comes last and so equals their number, 8.
enum Column { RefNo, ProcessAt, DocDate, ValidDate, Supplier, OrderBy, GrandTotal, Remark, Columns };
}

TdlgPurchaseOrderList::TdlgPurchaseOrderList(TdmReceiving &dm, const QDate &today, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_orders(dm.PurchaseOrders(today))
{
    setObjectName("dlgPurchaseOrderList");
    setWindowTitle("Purchase Order");
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    wwDBLookupCombo7 = receiving::MakeOrderByChooser(this, "wwDBLookupCombo7", dm);
    auto *caption = ui::makeLabel(this, "LabelOrderBy", "Order By");
    caption->setBuddy(wwDBLookupCombo7);
    top->addWidget(caption);
    top->addWidget(wwDBLookupCombo7);
    LabelUserName = ui::makeLabel(this, "LabelUserName", QString());
    top->addWidget(LabelUserName, 1);
    layout->addLayout(top);
    // the list is its orders only: the chooser shows whose they are
    if (UserLinkType != 0)
        wwDBLookupCombo7->edit()->setText(CurrentSession().UserCode());
    // Enter after a typed user goes on to the list, rather than taking its first order
    setEnterAsTab(true);
    wwDBLookupCombo7->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool) { wwDBLookupCombo7CloseUp(); };
    connect(wwDBLookupCombo7->edit(), &QLineEdit::editingFinished, this, [this] { wwDBLookupCombo7CloseUp(); });

    PurchaseOrderList = new QTableWidget(int(m_orders.size()), Columns, this);
    PurchaseOrderList->setObjectName("PurchaseOrderList");
    PurchaseOrderList->setHorizontalHeaderLabels({"Ref.No.", "Proc.At", "Doc.Date", "Valid Date", "Supplier",
                                                  "Order By", "Grand Total", "Remark"});
    PurchaseOrderList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PurchaseOrderList->setSelectionMode(QAbstractItemView::SingleSelection);
    PurchaseOrderList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PurchaseOrderList->verticalHeader()->hide();
    for (int r = 0; r < int(m_orders.size()); ++r)
        for (int c = 0; c < Columns; ++c) {
            const QVariant v = m_orders[size_t(r)].at(c);
            // The reference number keeps its blanks because chosenRefNo returns the cell's text as
            // the key; the other columns are trimmed, which the comparison of Order By with the
            // trimmed user code needs.
            QString text = c == RefNo ? v.toString() : v.toString().trimmed();
            // A missing date converts to an invalid one and so gives an empty cell. A total of
            // 1234.5 reads 1,234.50 under an English locale.
            if (c == DocDate || c == ValidDate)
                text = v.toDateTime().toString("dd/MM/yyyy");
            else if (c == GrandTotal)
                text = QLocale().toString(v.toDouble(), 'f', 2);
            auto *item = new QTableWidgetItem(text);
            if (c == GrandTotal)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            PurchaseOrderList->setItem(r, c, item);
        }
    PurchaseOrderList->resizeColumnsToContents();
    PurchaseOrderList->horizontalHeader()->setStretchLastSection(true);
    connect(PurchaseOrderList, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    layout->addWidget(PurchaseOrderList, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeOkButton());
    buttons->addWidget(makeCancelButton());
    layout->addLayout(buttons);
    resize(760, 360);
    // Runs only now, as it walks the filled table: it applies the fixed user, if there is one, and
    // makes the first listed order current.
    wwDBLookupCombo7CloseUp();
    PurchaseOrderList->setFocus();
}

void TdlgPurchaseOrderList::wwDBLookupCombo7CloseUp()
{
    const QString user = wwDBLookupCombo7->text().trimmed();
    db::Dataset &users = m_dm.tblUser();
    // locate must succeed before M_DESC is read, or the name would be that of whatever row the
    // table stood on; an empty or unknown user gives an empty label.
    LabelUserName->setText(!user.isEmpty() && users.locate("M_CODE", user) ? users["M_DESC"].asTrimmed() : QString());
    int first = -1;
    for (int r = 0; r < PurchaseOrderList->rowCount(); ++r) {
        const bool listed = user.isEmpty() || PurchaseOrderList->item(r, OrderBy)->text() == user;
        PurchaseOrderList->setRowHidden(r, !listed);
        if (listed && first < 0)
            first = r;
    }
    // The current order is kept while it is still listed. With orders by A, B, A and row 0
    // current, choosing B hides rows 0 and 2 and moves to row 1; going back to all users stays on
    // row 1. If none is listed, first is -1 and no row is current.
    if (PurchaseOrderList->currentRow() < 0 || PurchaseOrderList->isRowHidden(PurchaseOrderList->currentRow()))
        PurchaseOrderList->setCurrentCell(first, RefNo);
}

QString TdlgPurchaseOrderList::chosenRefNo() const
{
    // A hidden current row counts as no choice. The way the dialog ended is not considered, so the
    // caller must check that as well.
    const int row = PurchaseOrderList->currentRow();
    return row < 0 || PurchaseOrderList->isRowHidden(row) ? QString() : PurchaseOrderList->item(row, RefNo)->text();
}

QStringList TdlgPurchaseOrderList::listedRefNos() const
{
    QStringList listed;
    for (int r = 0; r < PurchaseOrderList->rowCount(); ++r)
        if (!PurchaseOrderList->isRowHidden(r))
            listed << PurchaseOrderList->item(r, RefNo)->text();
    return listed;
}
