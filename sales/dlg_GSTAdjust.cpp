/*
 * Asks which output tax a delivery's lines change from and to, and hands the answer back as one
 * comma-separated text. The constructor fills both combos from the active output taxes and puts
 * the TAX1 factor in a disabled field. bbtnOKClick builds the text into m_result after a
 * confirmation, and Execute copies it out once the dialog was accepted.
 */
#include "dlg_GSTAdjust.h"

#include "SalesMoney.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "stock/StockLedger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {

const QString GstAdjustQuestion = QStringLiteral("Are you sure want to [ADJUST] Vat/GST ?");

// Any M_ACTIVE value but F counts as active here, a blank one too, whereas OutputTaxes asks for T.
// A rate of 7 gives 1 + 7 / 100 = "1.07"; 6.5 is first rounded to the even 6 and gives "1.06".
QString GstFactorText(db::Database app)
{
    double rate = 0;
    try {
        const auto row = db::rows(app, "SELECT M_RATE, M_ACTIVE FROM MAS_TAX WHERE M_CODE = 'TAX1'");
        if (!row.empty() && row.front().at(1).toString().trimmed() != "F")
            rate = double(stock::WholeLevel(row.front().at(0).toDouble()));
    } catch (const db::DbError &) {
        // a number is still needed by the caller: the factor stays 1
        rate = 0;
    }
    // QString::number writes a decimal point whatever the locale. A decimal comma would add a
    // field to the result text and shift the two codes behind it.
    return QString::number(1 + rate / 100, 'f', 2);
}

QString GstAdjustResult(bool exclusive, const QString &factor, const QString &from, const QString &to)
{
    // Excluded tax with factor 1.07 from A to B gives "T,1.07,A,B". Nothing is quoted, so a code
    // holding a comma would move the positions.
    return (exclusive ? QStringLiteral("T,") : QStringLiteral("F,")) + factor + "," + from + "," + to;
}

std::vector<OutputTax> OutputTaxes(db::Database app)
{
    std::vector<OutputTax> taxes;
    for (const db::Row &r : db::rows(app, "SELECT M_TAX_SYMBOL, M_LONGDESC, M_TAX_GROUP FROM MAS_TAX"
                                          " WHERE M_TAX_TRANSACTION = 'O' AND M_ACTIVE = 'T' ORDER BY M_TAX_SYMBOL"))
        taxes.push_back({r.at(0).toString().trimmed(), r.at(1).toString().trimmed(),
                         GroupDesc(r.at(2).toString().trimmed())});
    return taxes;
}

} // namespace sales

TdlgGSTAdjust::TdlgGSTAdjust(db::Database app, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgGSTAdjust");
    setWindowTitle("VAT/GST Adjust");
    auto *form = new QFormLayout;
    wwDBLookupCombo1 = new QComboBox(this);
    wwDBLookupCombo1->setObjectName("wwDBLookupCombo1");
    wwDBLookupCombo2 = new QComboBox(this);
    wwDBLookupCombo2->setObjectName("wwDBLookupCombo2");
    // Both combos get the same list. The item data is the bare symbol, which goes into the result
    // instead of the longer text shown.
    for (const sales::OutputTax &t : sales::OutputTaxes(app))
        for (QComboBox *box : {wwDBLookupCombo1, wwDBLookupCombo2})
            box->addItem(t.symbol + "  " + t.description + "  " + t.group, t.symbol);
    EditGST = new QLineEdit(sales::GstFactorText(app), this);
    EditGST->setObjectName("EditGST");
    EditGST->setEnabled(false);
    cbExcl_GST = new QCheckBox("Change Unit Price -> Excluded VAT/GST", this);
    cbExcl_GST->setObjectName("cbExcl_GST");
    cbExcl_GST->setChecked(true);
    form->addRow("VAT/GST From", wwDBLookupCombo1);
    form->addRow("VAT/GST To", wwDBLookupCombo2);
    form->addRow("Factor", EditGST);
    form->addRow(QString(), cbExcl_GST);
    bbtnOK = new QPushButton("&OK", this);
    bbtnOK->setObjectName("bbtnOK");
    bbtnOK->setDefault(true);
    bbtnCancel = new QPushButton("&Cancel", this);
    bbtnCancel->setObjectName("bbtnCancel");
    connect(bbtnOK, &QPushButton::clicked, this, &TdlgGSTAdjust::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(520, 200);
}

void TdlgGSTAdjust::bbtnOKClick()
{
    const QString from = wwDBLookupCombo1->currentData().toString().trimmed();
    const QString to = wwDBLookupCombo2->currentData().toString().trimmed();
    // With no active output tax the combos are empty and currentData yields an empty string, so OK
    // does nothing and the dialog stays open.
    if (from.isEmpty() || to.isEmpty())
        return;
    if (ui::Dialogs::instance().message(sales::GstAdjustQuestion, ui::MsgType::Information, ui::Yes | ui::No) == ui::No)
        return;
    m_result = sales::GstAdjustResult(cbExcl_GST->isChecked(), EditGST->text(), from, to);
    accept();
}

bool TdlgGSTAdjust::Execute(QString &result)
{
    if (exec() != QDialog::Accepted)
        return false;
    result = m_result;
    return true;
}
