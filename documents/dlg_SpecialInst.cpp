/*
 * Runs a small modal memo over one field of the document header. ShowDocument creates the window,
 * Prepare ties the memo to the header table, and exec holds control until the user closes it; the
 * destructor then hands the focus back to the caller's line grid. Nothing is posted here, so edits
 * are left in the header table for the calling window to save.
 */
#include "dlg_SpecialInst.h"

#include "OpenDocuments.h"
#include "dm_StkMain.h"

#include "platform/ui/DBCheckBox.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TdlgSpecialInst::TdlgSpecialInst(QWidget *parent) : ui::ModalDialog(parent)
{
    setWindowTitle("Special Instruction");
    auto *layout = new QVBoxLayout(this);
    Label1 = ui::makeLabel(this, "Label1", "Special Instruction");
    DBMemo1 = new TDBMemo(this);
    DBMemo1->setObjectName("DBMemo1");
    DBMemo1->setMinimumSize(420, 220);
    BitBtn1 = makeOkButton("BitBtn1", "OK");
    layout->addWidget(Label1);
    layout->addWidget(DBMemo1, 1);
    layout->addLayout(ui::buttonRow({BitBtn1}));
}

TdlgSpecialInst::~TdlgSpecialInst()
{
    // the focus goes back to the line grid of the window that asked
    if (m_sender)
        if (auto *grid = m_sender->window()->findChild<QTableView *>("wwDBGrid2"))
            grid->setFocus();
}

void TdlgSpecialInst::Prepare(const QString &letter, QWidget *sender)
{
    m_letter = letter;
    m_sender = sender;
    // The memo is bound to the data module's own table, so it works on the header row the calling
    // window has open.
    TdmStkMain *dm = documents::OpenDocumentOf(letter);
    if (sender && sender->objectName() == "bbtnSpecialInst" && dm)
        DBMemo1->setDataField(&dm->tblMLedger(), "S_MEMO");
}

void TdlgSpecialInst::ShowDocument(const QString &letter, QWidget *sender)
{
    TdlgSpecialInst dialog(sender ? sender->window() : nullptr);
    dialog.Prepare(letter, sender);
    // The dialog is local: it is destroyed, and the focus moved, only after exec returns.
    dialog.exec();
}

void TdlgSpecialInst::FormShow()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgSpecialInst::FormClose(bool &canClose)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}
