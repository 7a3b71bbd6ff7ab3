/*
 * Asks for a replacement for one value and hands it back as text. Execute runs a fresh dialog:
 * Prepare fills the boxes from one comma-separated string, and OK stores the new value only after
 * the number check, the confirmation and the blank check have passed. An empty result tells the
 * caller that nothing was entered.
 */
#include "dlg_ChangeDetails.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/uni_Common.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgChangeDetails::TdlgChangeDetails(QWidget *parent) : ui::ModalDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    Label4 = ui::makeLabel(this, "Label4", QString());
    Label4->setStyleSheet("font-weight: bold;");
    layout->addWidget(Label4);
    auto *grid = new QGridLayout;
    // Each row holds the address of the member to fill, so one loop creates the box, its label and
    // its grid row; only cxTextEdit1 stays editable.
    const struct {
        QLineEdit **edit;
        const char *name, *caption;
    } rows[] = {{&Edit1, "Edit1", "Reference No."},
                {&Edit2, "Edit2", "Sku Code"},
                {&Edit3, "Edit3", "Description"},
                {&Edit4, "Edit4", "Current"},
                {&cxTextEdit1, "cxTextEdit1", "Change  to - > "}};
    int row = 0;
    for (const auto &r : rows) {
        *r.edit = ui::makeEdit(this, r.name);
        (*r.edit)->setReadOnly(*r.edit != cxTextEdit1);
        (*r.edit)->setMinimumWidth(260);
        grid->addWidget(ui::makeLabel(this, QString("Label_%1").arg(r.name), r.caption), row, 0);
        grid->addWidget(*r.edit, row++, 1);
    }
    layout->addLayout(grid);
    BitBtnOK = ui::makeButton(this, "BitBtnOK", "OK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = makeCancelButton("BitBtnCancel", "Cancel");
    layout->addLayout(ui::buttonRow({BitBtnOK, BitBtnCancel}));
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
}

// The fields of values follow the order of the edits: index 3 lands in Edit4 as the current value
// and index 4 in cxTextEdit1 as the proposed one. Without number the last box is not marked as a
// number box.
void TdlgChangeDetails::Prepare(const QString &title, const QString &values, const numbers::Allowed *number)
{
    if (number)
        ui::markNumberBox(cxTextEdit1, title, *number, QStringLiteral("BitBtnOK"));
    setWindowTitle("Change Details - " + title);
    Label4->setText(title);
    QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4, cxTextEdit1};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(GetField(values, ",", i));
}

void TdlgChangeDetails::BitBtnOKClick()
{
    // The converted number is dropped: the call only serves to refuse bad input before the
    // question is asked, and the trimmed text is what gets stored.
    if (!ui::numberBoxCaption(cxTextEdit1).isEmpty()) {
        try {
            ui::typedNumber(cxTextEdit1);
        } catch (const numbers::Refused &e) {
            ui::showError(e.text());
            return;
        }
    }
    if (!ui::confirm("Are you sure want to Change [Details] ?"))
        return;
    const QString value = cxTextEdit1->text().trimmed();
    if (value.isEmpty())
        return;   // stays open
    m_newValue = value;
    accept();
}

bool TdlgChangeDetails::Execute(const QString &title, const QString &values, QString &newValue,
                                const numbers::Allowed *number)
{
    TdlgChangeDetails dialog;
    dialog.Prepare(title, values, number);
    // The result of exec is not needed, because m_newValue is set only just before accept.
    dialog.exec();
    newValue = dialog.NewValue();
    return !newValue.isEmpty();
}
