/*
 * Edits the re-order levels of the current item, one grid row per store type. The constructor
 * loads the rows with StoreTypeRows into plain table cells, and from then on the cells hold the
 * only copy of the data. Typing and deleting change just the grid; Update reads all cells back
 * through Rows and hands them to WriteStoreTypeLevels in one go. Close leaves without writing.
 */
#include "items/dlg_StoreReOrdN.h"
#include "platform/numbers/Numbers.h"
#include "shell/NumberBounds.h"

#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Points to the dialog while one exists; set in the constructor and cleared in the destructor.
TdlgStoreReOrdN *dlgStoreReOrdN = nullptr;

namespace {

// Columns 2 to 5 are the four levels. Rows also takes the column name in its error message from
// here.
const QStringList Captions{"Storetype", "Description", "Reord Level", "Normal Order", "Min Level", "Max Level"};

// For code and description: they identify the row when it is written, so the user cannot edit
// them.
QTableWidgetItem *fixed(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(QColor(0xf0, 0xf0, 0xf0));
    return item;
}

// Shown in the user's locale with two decimals, so 12.5 reads "12.50" where the point is the
// decimal sign. Rows later parses this same text.
QTableWidgetItem *level(double value)
{
    auto *item = new QTableWidgetItem(QLocale().toString(value, 'f', 2));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

std::optional<double> number(const QString &text)
{
    // a level is a quantity that is never negative
    return numbers::accepted(text, bounds::Count());
}

} // namespace

TdlgStoreReOrdN::TdlgStoreReOrdN(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    dlgStoreReOrdN = this;
    setObjectName("dlgStoreReOrdN");
    setWindowTitle("Stock >> Re-Order Level");
    auto *v = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    edPluCode = ui::makeEdit(this, "edPluCode");
    edDesc = ui::makeEdit(this, "edDesc");
    for (QLineEdit *e : {edPluCode, edDesc})
        e->setReadOnly(true);
    edPluCode->setFixedWidth(edPluCode->fontMetrics().horizontalAdvance(QString(17, '0')));
    edDesc->setMinimumWidth(edDesc->fontMetrics().horizontalAdvance(QString(40, 'x')));
    head->addWidget(new QLabel("Plu Code", this), 0, 0);
    head->addWidget(edPluCode, 0, 1, Qt::AlignLeft);
    head->addWidget(new QLabel("Description", this), 1, 0);
    head->addWidget(edDesc, 1, 1);
    head->setColumnStretch(1, 1);
    v->addLayout(head);

    wwDBGrid1 = ui::make<QTableWidget>(this, "wwDBGrid1");
    wwDBGrid1->setColumnCount(int(Captions.size()));
    wwDBGrid1->setHorizontalHeaderLabels(Captions);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() + 8);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(wwDBGrid1, 1);

    btnDelete = ui::makeButton(this, "btnDelete", "Delete");
    btnDelete->setIcon(ui::themeIcon("edit-delete", QStyle::SP_TrashIcon));
    btnUpdate = ui::makeButton(this, "btnUpdate", "Update >>");
    btnUpdate->setIcon(ui::themeIcon("document-save", QStyle::SP_DialogSaveButton));
    btnClose = ui::makeButton(this, "btnClose", "Close");
    btnClose->setIcon(ui::themeIcon("window-close", QStyle::SP_DialogCloseButton));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    db::Table &item = *m_dm.tblStock;
    edPluCode->setText(item["M_PLUCODE"].asString());
    edDesc->setText(item["M_DESC"].asString());
    // An error while loading is handled by the guard and does not leave the constructor, so the
    // dialog is still completed.
    ui::RunGuarded([this] {
        const std::vector<StoreTypeLevels> types = StoreTypeRows(m_dm);
        wwDBGrid1->setRowCount(int(types.size()));
        for (int r = 0; r < int(types.size()); ++r) {
            const StoreTypeLevels &t = types[size_t(r)];
            wwDBGrid1->setItem(r, 0, fixed(t.code));
            wwDBGrid1->setItem(r, 1, fixed(t.description));
            // The order must match Captions from column 2 on and the pointer list in Rows, or
            // levels would be saved under the wrong heading.
            const double values[] = {t.reorder, t.normal, t.minimum, t.maximum};
            for (int c = 0; c < 4; ++c)
                wwDBGrid1->setItem(r, 2 + c, level(values[c]));
        }
    });
    const QFontMetrics fm = wwDBGrid1->fontMetrics();
    // Widths in characters, turned into pixels by measuring that many zeros.
    const int widths[] = {9, 30, 12, 12, 12, 12};
    for (int c = 0; c < 6; ++c)
        wwDBGrid1->setColumnWidth(c, fm.horizontalAdvance(QString(widths[c], '0')));
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    resize(fm.horizontalAdvance(QString(100, '0')), 420);
}

TdlgStoreReOrdN::~TdlgStoreReOrdN()
{
    // Clears the pointer only if it still means this dialog, so a newer one stays registered.
    if (dlgStoreReOrdN == this)
        dlgStoreReOrdN = nullptr;
}

// All or nothing: the first cell that is not an accepted number is reported and nullopt is
// returned, so no partial list reaches the caller. An empty grid gives an empty list, which is not
// an error.
std::optional<std::vector<StoreTypeLevels>> TdlgStoreReOrdN::Rows() const
{
    std::vector<StoreTypeLevels> rows;
    for (int r = 0; r < wwDBGrid1->rowCount(); ++r) {
        StoreTypeLevels t{wwDBGrid1->item(r, 0)->text(), wwDBGrid1->item(r, 1)->text()};
        double *values[] = {&t.reorder, &t.normal, &t.minimum, &t.maximum};
        for (int c = 0; c < 4; ++c) {
            // A cell without an item is treated as empty text.
            const QTableWidgetItem *cell = wwDBGrid1->item(r, 2 + c);
            const std::optional<double> n = number(cell ? cell->text() : QString());
            if (!n) {
                // Names column and store type: a bad entry at c = 2 is reported as Captions[4],
                // "Min Level".
                ui::showError("Invalid Number !\r\n" + Captions[2 + c] + " of store type " + t.code + ": '" +
                              (cell ? cell->text() : QString()) + "'");
                return std::nullopt;
            }
            *values[c] = *n;
        }
        rows.push_back(t);
    }
    return rows;
}

void TdlgStoreReOrdN::btnDeleteClick()
{
    const int r = wwDBGrid1->currentRow();
    // currentRow() is -1 when no row is current, and then no question is asked.
    if (r < 0 || !ui::confirm("Delete record ?"))
        return;
    // Removes the row from the grid alone; the database is untouched until Update.
    wwDBGrid1->removeRow(r);
}

void TdlgStoreReOrdN::btnUpdateClick()
{
    wwDBGrid1->setCurrentItem(nullptr);   // commits a cell being typed
    const std::optional<std::vector<StoreTypeLevels>> rows = Rows();
    if (!rows)
        return;
    // Locked during the write, and unlocked only after a failure, since success closes the dialog.
    wwDBGrid1->setEnabled(false);
    const bool written = ui::RunGuarded([&] { WriteStoreTypeLevels(m_dm, *rows); });
    if (!written) {
        // nothing was kept: the user may correct and try again
        wwDBGrid1->setEnabled(true);
        return;
    }
    ui::showInfo(LevelsUpdatedMessage);
    accept();
}
