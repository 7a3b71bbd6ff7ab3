/*
 * Shows the licence text and records whether it was accepted. TermsNeedShowing reads the global
 * SHOW_TEXT, which is "Y" after acceptance. OK and the close box both end in done(), which calls
 * FormClose to log the closing, set SHOW_TEXT and save it in the register INI file. The hidden
 * CheckBox1 carries the answer from the OK handler to FormClose.
 */
#include "frm_Term.h"

#include "Settings.h"
#include "frm_Dravlin.h"
#include "uni_Common.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTerm *frmTerm = nullptr;

namespace {
const char *const AgreementText =
    "END-USER LICENSE AGREEMENT\n\n"
    "This program is licensed, not sold, to the company named in its settings for use at "
    "its head office and stores. You may install it on the computers of that company and "
    "make copies for backup. You may not rent, lend or sell it, or give it to another "
    "company.\n\n"
    "The program is provided as it is. The company is responsible for checking the stock "
    "figures, prices and documents the program produces before relying on them, and for "
    "keeping backups of its databases.\n\n"
    "By choosing OK you accept these terms.";
} // namespace

bool TermsNeedShowing()
{
    // Upper-casing lets a stored "y" count as accepted; an empty or any other value shows the
    // terms.
    return SHOW_TEXT.toUpper() != "Y";
}

TfrmTerm::TfrmTerm()
{
    setObjectName("frmTerm");
    setWindowTitle("License Agreement");
    setFixedSize(529, 376);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel("<b>License Agreement</b><br>Please read the following important "
                              "information before continuing.",
                              this);
    layout->addWidget(header);
    layout->addWidget(new QLabel("Please read the following License Agreement.\nYou must accept "
                                 "the terms of this agreement before continuing with the "
                                 "application.",
                                 this));
    mmTerm = new QPlainTextEdit(this);
    mmTerm->setObjectName("mmTerm");
    mmTerm->setReadOnly(true);
    mmTerm->setPlainText(AgreementText);
    layout->addWidget(mmTerm, 1);
    auto *row = new QHBoxLayout;
    CheckBox1 = new QCheckBox("Don't Show Next Time", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setVisible(false);
    // A window opened after acceptance starts ticked, so leaving it by the close box keeps "Y"
    // instead of writing "N".
    CheckBox1->setChecked(SHOW_TEXT.toUpper() == "Y");
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    row->addWidget(CheckBox1);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTerm::BitBtn1Click);
    frmTerm = this;
}

TfrmTerm::~TfrmTerm()
{
    // Clears the global only if it still points here, so destroying an older window leaves a newer
    // one's pointer alone.
    if (frmTerm == this)
        frmTerm = nullptr;
}

void TfrmTerm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmTerm::FormShow()
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(),
                        "Activate", AppPath, "");
}

void TfrmTerm::BitBtn1Click()
{
    TryWriteActivityLog("#3  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Post",
                        AppPath, "I Accept");
    // Choosing OK accepts the terms: they are not shown again.
    CheckBox1->setChecked(true);
    // accept() reaches FormClose through done(), so the box has to be ticked before this call.
    accept();
}

void TfrmTerm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmTerm::FormClose()
{
    if (m_closed)
        return;
    // Set before the work below, so a repeated done() neither logs nor writes the setting twice.
    m_closed = true;
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close",
                        AppPath, "");
    SHOW_TEXT = CheckBox1->isChecked() ? "Y" : "N";
    // A failed write only gives a warning: the window still closes, and SHOW_TEXT already holds
    // the answer for this run.
    try {
        ini::IniFile(RegisterIni()).writeString("LICENSEE", "SHOW_TEXT", SHOW_TEXT);
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromUtf8(e.what()));
    }
}
