/*
 * Shows one order line with its present dates and quantity beside boxes for the new ones, and
 * writes the change on OK. The constructor copies the line into m_line, which fills the boxes and
 * later tells the write what the values were. BtnOKClick checks the quantity, asks, writes with
 * progress going to the memo, and reloads the datasets. The dialog closes only when the write
 * succeeds, so a refused change can be corrected in place.
 */
#include "dlg_ChangeETD.h"
#include "shell/NumberBounds.h"

#include "dm_Purchase.h"

#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace purchasing;

TdlgChangeETD::TdlgChangeETD(TdmPurchase &dm, const QString &id, int seqNo, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_id(id)
{
    setObjectName("dlgChangeETD");
    setWindowTitle("Change ETD/ETA/Quantity");
    // The lines are read from the database by order id, not taken from the window's grid. The loop
    // runs to the end, so m_line is the last line with this number.
    for (const OrderLine &l : ReadOrderLines(dm.stk(), dm.app(), id))
        if (l.seqNo == seqNo)
            m_line = l;
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto date = [&](const QString &name, const QDateTime &value, bool enabled) {
        auto *d = ui::make<QDateEdit>(this, name);
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
        // QDateEdit can't show an empty date, so a line without one gets today's date in its
        // picker.
        d->setDate(value.isValid() ? value.date() : QDate::currentDate());
        d->setEnabled(enabled);
        return d;
    };
    const auto edit = [&](const QString &name, const QString &text) {
        QLineEdit *e = ui::makeEdit(this, name);
        e->setText(text);
        e->setEnabled(false);
        return e;
    };
    wwDBEdit5 = edit("wwDBEdit5", QString::number(m_line.seqNo));
    wwDBEdit1 = edit("wwDBEdit1", m_line.plucode);
    wwDBEdit2 = edit("wwDBEdit2", m_line.description);
    wwDBEdit3 = edit("wwDBEdit3", db::formatFloat(QTY_PICTURE, m_line.qty));
    wwDBDateTimePicker1 = date("wwDBDateTimePicker1", m_line.etd, false);
    wwDBDateTimePicker2 = date("wwDBDateTimePicker2", m_line.etd, true);
    wwDBDateTimePicker3 = date("wwDBDateTimePicker3", m_line.eta, false);
    wwDBDateTimePicker4 = date("wwDBDateTimePicker4", m_line.eta, true);
    // the quantity with its decimals, so that an untouched box writes it back unchanged
    wwDBEdit4 = ui::makeEdit(this, "wwDBEdit4");
    // Fifteen digits avoid both rounding and the exponent form: 1234567.25 stays "1234567.25",
    // while the default six digits would give "1.23457e+06", which the validator's standard
    // notation refuses.
    wwDBEdit4->setText(QString::number(m_line.qty, 'g', 15));
    // The validator limits typing to 0 to 9999999 with six decimals. Half-finished text such as an
    // empty box can still stand, which is why BtnOKClick reads the number again.
    auto *validator = new QDoubleValidator(0, 9999999, 6, wwDBEdit4);
    validator->setNotation(QDoubleValidator::StandardNotation);
    wwDBEdit4->setValidator(validator);
    wwDBEdit4->setEnabled(QuantityChangeable(m_line));
    int row = 0;
    // Puts a caption and one or two boxes on the next grid row and steps row on, so the order of
    // the calls is the order on screen.
    const auto add = [&](const QString &caption, QWidget *a, QWidget *b = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        ++row;
    };
    add("Line No.", wwDBEdit5);
    add("Sku Code", wwDBEdit1);
    add("Description", wwDBEdit2, nullptr);
    // add has already moved row on, hence row - 1. The span of two columns gives the description
    // the width of both the "Current" and the "New" column.
    grid->addWidget(wwDBEdit2, row - 1, 1, 1, 2);
    grid->addWidget(new QLabel("Current", this), row, 1);
    grid->addWidget(new QLabel("New", this), row, 2);
    ++row;
    add("ETD-Ship Date", wwDBDateTimePicker1, wwDBDateTimePicker2);
    add("ETA-Valid Date", wwDBDateTimePicker3, wwDBDateTimePicker4);
    add("Quantity", wwDBEdit3, wwDBEdit4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    Memo1 = ui::make<QPlainTextEdit>(this, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMinimumHeight(90);
    layout->addWidget(Memo1, 1);
    BtnOK = ui::makeButton(this, "BtnOK", "OK");
    BtnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BtnOK->setDefault(true);
    BtnCancel = makeCancelButton("BtnCancel", "Cancel");
    layout->addLayout(ui::buttonRow({BtnOK, BtnCancel}));
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (BtnOKClick())
            accept();
    });
    resize(520, 380);
}

bool TdlgChangeETD::BtnOKClick()
{
    bool ok = true;
    // A locked box is not parsed: the stored quantity goes on as it is, and ok keeps its starting
    // value of true.
    const double quantity = wwDBEdit4->isEnabled() ? numbers::read(wwDBEdit4->text(), &ok, bounds::Quantity())
                                                   : m_line.qty;
    if (!ok) {
        ui::showError("'" + numbers::quotedPart(wwDBEdit4->text()) + "' is not a valid quantity.");
        return false;
    }
    // Asked after the number check, so the user never confirms a quantity that is then refused.
    // Any answer but OK leaves the dialog open with its entries.
    if (ui::Dialogs::instance().message("Are you sure want to [CHANGE] ?", ui::MsgType::Error,
                                        ui::Ok | ui::Cancel) != ui::Ok)
        return false;
    // The new dates come from the two enabled pickers; m_line goes along with the values read when
    // the dialog was opened. Progress lines are added to the memo, so those of an earlier failed
    // try stay readable.
    const bool done = ChangeEtdEtaQuantity(m_dm, m_id, m_line, wwDBDateTimePicker2->date(), wwDBDateTimePicker4->date(),
                                           quantity, [this](const QString &line) { Memo1->appendPlainText(line); });
    if (!done)
        return false;
    if (m_dm.tblSLedger().active())
        m_dm.RefreshDatasets();
    // Shown before the caller accepts the dialog, so the memo is still there behind the message.
    ui::showInfo(ChangeDoneText);
    return true;
}
