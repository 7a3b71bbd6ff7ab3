/*
 * Keeps the prefixes being edited in ListBox1 alone: the constructor fills it from
 * ReadInvoicePrefixes, adding and deleting change just the rows on screen, and the third button
 * hands the rows to ApplyInvoicePrefixes as one list. Rows that were not applied are lost when the
 * dialog is cancelled. Database errors are shown here and do not leave the dialog's handlers.
 */
#include "dlg_PurchaseINVC.h"

#include "InvoicePrefixes.h"

#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace purchasing;

TdlgPurchaseINVC::TdlgPurchaseINVC(db::Database app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName("dlgPurchaseINVC");
    setWindowTitle("Purchase Invoice Settings - PREFIX");
    auto *grid = new QGridLayout(this);
    wwDBEdit1 = new QLineEdit(this);
    wwDBEdit1->setObjectName("wwDBEdit1");
    wwDBEdit1->setMaxLength(20);
    cxButton1 = new QPushButton("Add ->", this);
    cxButton2 = new QPushButton("Delete", this);
    cxButton3 = new QPushButton("Apply", this);
    cxButton4 = new QPushButton("Cancel", this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(90);
    grid->addWidget(new QLabel("Prefix", this), 0, 0);
    grid->addWidget(new QLabel("LISTING", this), 0, 2);
    grid->addWidget(wwDBEdit1, 1, 0);
    grid->addWidget(cxButton1, 1, 1);
    grid->addWidget(ListBox1, 1, 2, 3, 1);
    grid->addWidget(cxButton2, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton3);
    buttons->addWidget(cxButton4);
    grid->addWidget(Memo1, 4, 0, 1, 3);
    grid->addLayout(buttons, 5, 0, 1, 3);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(wwDBEdit1, &QLineEdit::returnPressed, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    connect(cxButton4, &QPushButton::clicked, this, &QDialog::reject);
    // A failed read is reported and leaves the list empty; the dialog still opens.
    try {
        ListBox1->addItems(ReadInvoicePrefixes(m_app));
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    resize(460, 340);
}

QStringList TdlgPurchaseINVC::listed() const
{
    QStringList list;
    for (int i = 0; i < ListBox1->count(); ++i)
        list << ListBox1->item(i)->text();
    return list;
}

void TdlgPurchaseINVC::cxButton1Click()
{
    QStringList list = listed();
    // AddInvoicePrefix works on a copy of the rows. With 3 rows shown, a copy grown to 4 puts its
    // last entry on screen, while a copy still at 3 without a refusal adds nothing.
    const QString refusal = AddInvoicePrefix(list, wwDBEdit1->text());
    if (!refusal.isEmpty())
        ui::showError(refusal);
    else if (list.size() > ListBox1->count())
        ListBox1->addItem(list.last());
    wwDBEdit1->clear();
}

void TdlgPurchaseINVC::cxButton2Click()
{
    // takeItem gives up the list's ownership of the row, so it has to be deleted here.
    if (ListBox1->count() > 0 && ListBox1->currentRow() >= 0)
        delete ListBox1->takeItem(ListBox1->currentRow());
}

void TdlgPurchaseINVC::cxButton3Click()
{
    const QStringList list = listed();
    // An empty list is not handed on, and the dialog stays open.
    if (list.isEmpty())
        return;
    try {
        Memo1->setPlainText(ApplyInvoicePrefixes(m_app, list).join("\n"));
    } catch (const db::DbError &e) {
        ui::showError(e.text());   // nothing stored: the list stays for another try
        return;
    }
    accept();
}
