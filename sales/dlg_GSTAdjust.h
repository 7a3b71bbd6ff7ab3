#pragma once
// "VAT/GST -> Adjust": the output tax the delivery's lines change from and
// to, and whether the unit price becomes the price without tax. The result
// is a text the delivery's tax tool reads by position:
// "T," or "F," + the factor + "," + the From code + "," + the To code.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace sales {
extern const QString GstAdjustQuestion;   // "Are you sure want to [ADJUST] Vat/GST ?"
// The tax factor shown: 1 + TAX1's rate (a whole number, halves to the even
// neighbour) / 100 as "#0.00"; "1.00" when TAX1 is inactive, missing or
// cannot be read.
QString GstFactorText(db::Database app);
// The result text.
QString GstAdjustResult(bool exclusive, const QString &factor, const QString &from, const QString &to);
// The active output tax codes (symbol, description, group description).
struct OutputTax {
    QString symbol, description, group;
};
std::vector<OutputTax> OutputTaxes(db::Database app);
} // namespace sales

class TdlgGSTAdjust : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgGSTAdjust(db::Database app, QWidget *parent = nullptr);
    // Shows the dialog; on OK `result` receives the result text, otherwise it
    // is left as it was.
    bool Execute(QString &result);
    const QString &Result() const { return m_result; }

    QComboBox *wwDBLookupCombo1 = nullptr, *wwDBLookupCombo2 = nullptr;
    QLineEdit *EditGST = nullptr;
    QCheckBox *cbExcl_GST = nullptr;
    QPushButton *bbtnOK = nullptr, *bbtnCancel = nullptr;

    void bbtnOKClick();

private:
    QString m_result;
};
