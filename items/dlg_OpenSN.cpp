/*
 * This dialog collects a fixed number of serial numbers for one store in a grid with one row per
 * unit. SetStore builds the rows and must run before the serials or remarks are read. Validation
 * turns the serials into remarks beside them, and an empty remark means the row is in order. OK
 * validates again and sets Accepted only when no remark is left, so callers test Accepted after
 * the modal run and then take Serials().
 */
#include "items/dlg_OpenSN.h"

#include "items/OpeningBalance.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
enum { ColNo, ColStore, ColSerial, ColRemark };

// Leaving out ItemIsEditable makes the cell read-only. Only the serial column gets plain items, so
// it is the only one the user can type in.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}
} // namespace

TdlgOpenSN::TdlgOpenSN(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgOpenSN");
    setWindowTitle("Serial Number Entry");
    auto *v = new QVBoxLayout(this);
    wwDBGrid1 = ui::make<QTableWidget>(this, "wwDBGrid1");
    wwDBGrid1->setColumnCount(4);
    wwDBGrid1->setHorizontalHeaderLabels({"No", "Store", "Serial Number", "Remark"});
    wwDBGrid1->verticalHeader()->hide();
    const int ch = wwDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    wwDBGrid1->setColumnWidth(ColNo, 6 * ch);
    wwDBGrid1->setColumnWidth(ColStore, 9 * ch);
    wwDBGrid1->setColumnWidth(ColSerial, 26 * ch);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    wwDBGrid1->installEventFilter(this);
    // Enter inside an open cell editor goes to the editor, not to the grid's event filter, and
    // shows up here as the SubmitModelCache hint. The zero timer lets the view finish closing the
    // editor before the current cell moves or OK reads the serials.
    connect(wwDBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { GridEnter(); });
            });
    v->addWidget(wwDBGrid1, 1);

    btnValidate = ui::makeButton(this, "btnValidate", "Validate");
    btnValidate->setIcon(ui::themeIcon("view-refresh", QStyle::SP_BrowserReload));
    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    btnCancel = makeCancelButton();
    btnCancel->setIcon(ui::themeIcon("dialog-cancel", QStyle::SP_DialogCancelButton));
    v->addLayout(ui::buttonRow({btnValidate, btnOK, btnCancel}));
    connect(btnValidate, &QPushButton::clicked, this, [this] { btnValidateClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(60 * ch + 40, 420);
}

// Replaces all cells and resets Accepted, so nothing from an earlier store carries over. A count
// of 0 leaves no rows and sets no current cell.
void TdlgOpenSN::SetStore(const QString &store, int count)
{
    Accepted = false;
    wwDBGrid1->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        wwDBGrid1->setItem(r, ColNo, fixedItem(QString::number(r + 1)));
        wwDBGrid1->setItem(r, ColStore, fixedItem(store));
        wwDBGrid1->setItem(r, ColSerial, new QTableWidgetItem(QString()));
        wwDBGrid1->setItem(r, ColRemark, fixedItem(QString()));
    }
    if (count > 0)
        wwDBGrid1->setCurrentCell(0, ColSerial);
}

void TdlgOpenSN::ShowStore(const QString &store, int count)
{
    SetStore(store, count);
    exec();
}

// One entry per row in row order, blanks included. The remarks are matched back to the rows by
// this position.
QStringList TdlgOpenSN::Serials() const
{
    QStringList out;
    for (int r = 0; r < wwDBGrid1->rowCount(); ++r)
        out << wwDBGrid1->item(r, ColSerial)->text();
    return out;
}

QStringList TdlgOpenSN::Remarks() const
{
    QStringList out;
    for (int r = 0; r < wwDBGrid1->rowCount(); ++r)
        out << wwDBGrid1->item(r, ColRemark)->text();
    return out;
}

void TdlgOpenSN::btnValidateClick()
{
    const QStringList remarks = opening::SerialRemarks(Serials());
    for (int r = 0; r < remarks.size(); ++r) {
        QTableWidgetItem *item = wwDBGrid1->item(r, ColRemark);
        item->setText(remarks[r]);
        // The default brush takes the red off a remark that has since been cleared.
        item->setForeground(remarks[r].isEmpty() ? QBrush() : QBrush(Qt::red));
    }
}

// Validating here catches edits made after the last Validate click. Any remark keeps the dialog
// open with Accepted still false.
void TdlgOpenSN::btnOKClick()
{
    btnValidateClick();
    for (const QString &remark : Remarks())
        if (!remark.isEmpty())
            return;
    Accepted = true;
    accept();
}

// With three rows, Enter on rows 0 and 1 moves down, and on row 2 the test 3 < 3 fails and OK
// runs. An empty grid has current row -1, so it goes straight to OK as well.
void TdlgOpenSN::GridEnter()
{
    const int row = wwDBGrid1->currentRow();
    if (row + 1 < wwDBGrid1->rowCount())
        wwDBGrid1->setCurrentCell(row + 1, ColSerial);
    else
        btnOKClick();
}

bool TdlgOpenSN::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            GridEnter();
            // Returning true consumes the key, so neither the grid nor the dialog handles the same
            // Enter again.
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}
