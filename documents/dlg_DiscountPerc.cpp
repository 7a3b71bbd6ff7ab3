/*
 * Turns a typed percentage into a discount on the open document of one kind. Show builds the
 * window, Prepare binds it to that document and settles DiscountMode and the current line, and
 * only then does OK have something to work on. OK parses the text, hands mode, percentage and line
 * to ApplyDiscountPercent, and refreshes the document's datasets.
 */
#include "dlg_DiscountPerc.h"

#include "DiscountPerc.h"
#include "OpenDocuments.h"
#include "dm_StkMain.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TdlgDiscountPerc::TdlgDiscountPerc(QWidget *parent) : ui::ModalDialog(parent)
{
    setWindowTitle("Discount By %");
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Label1 = ui::makeLabel(this, "Label1", "Enter Discount Here:");
    CurrencyEdit1 = ui::makeEdit(this, "CurrencyEdit1", 12);
    // digits and points only; whether the text is a number is checked on OK
    CurrencyEdit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), CurrencyEdit1));
    CurrencyEdit1->setAlignment(Qt::AlignRight);
    CurrencyEdit1->setMinimumWidth(120);
    row->addWidget(Label1);
    row->addWidget(CurrencyEdit1);
    row->addWidget(new QLabel("%", this));
    layout->addLayout(row);
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Discount Apply to ALL");
    CheckBox1->hide();
    layout->addWidget(CheckBox1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = makeCancelButton("BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CurrencyEdit1, &QLineEdit::returnPressed, this, [this] { BitBtn1->click(); });
    setMinimumWidth(320);
}

// The mode is the letter plus a suffix, so letter A gives A-S for the sub-total and A-I for an
// item. With no open document m_document is null and OK does nothing.
void TdlgDiscountPerc::Prepare(const QString &letter, bool subTotal, bool depreciate)
{
    m_document = documents::OpenDocumentOf(letter);
    DiscountMode = letter + (subTotal ? "-S" : "-I");
    const QString word = depreciate ? "Depreciate" : "Discount";
    setWindowTitle(subTotal ? "Sub Total " + word + " By %" : "Item " + word + " By %");
    CheckBox1->setVisible(!subTotal && documents::ModeOffersApplyToAll(DiscountMode));
    // CurrentSeqNo stays 0 in sub-total mode and when the document has no lines.
    if (m_document && !subTotal && m_document->tblSLedger().active() && !m_document->tblSLedger().isEmpty())
        CurrentSeqNo = m_document->tblSLedger().fieldByName("S_SEQNO").asInteger();
}

void TdlgDiscountPerc::BitBtn1Click()
{
    const QString text = CurrencyEdit1->text();
    // Returns before the button is disabled, so the user can still type a value and press OK
    // again.
    if (text.trimmed().isEmpty() || !m_document)
        return;
    // The validator lets a text like 1.2.3 through, so the conversion is tested here; an invalid
    // text leaves OK enabled for another try.
    const std::optional<double> p = documents::ParsePercent(text);
    if (!p) {
        ui::showError(documents::InvalidPercentText(text));
        return;
    }
    BitBtn1->setEnabled(false);   // one opening applies one percentage
    const QString refusal =
        documents::ApplyDiscountPercent(*m_document, DiscountMode, *p, CurrentSeqNo, CheckBox1->isChecked(),
                                        m_document->ShownStatus());
    if (!refusal.isEmpty())
        ui::showError(refusal);
    // Runs after a refusal too, so the windows show what the datasets hold now.
    m_document->RefreshDatasets();
}

void TdlgDiscountPerc::Show(const QString &letter, bool subTotal, bool depreciate)
{
    TdlgDiscountPerc dialog;
    dialog.Prepare(letter, subTotal, depreciate);
    dialog.exec();
}
