/*
 * Asks for confirmation, then runs the commitment rebuild inside the click handler and shows each
 * line it reports in a read-only memo. The two databases given to the constructor are only kept
 * until then. Everything the run needs lives in BtnStartClick: the guard, the log with its
 * callbacks and the error text, which is shown when the result is anything but Done.
 */
#include "dlg_SendCommit.h"

#include "DeliveryPacking.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {
const QString StartQuestion = QStringLiteral("Are you sure want to START ?");
}

TdlgSendCommit::TdlgSendCommit(db::Database sys, db::Database stk, QWidget *parent)
    : ui::ModalDialog(parent), m_sys(sys), m_stk(stk)
{
    setObjectName("dlgSendCommit");
    setWindowTitle("Send Commit");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    BtnStart = new QPushButton("Start", this);
    BtnStart->setObjectName("BtnStart");
    connect(BtnStart, &QPushButton::clicked, this, &TdlgSendCommit::BtnStartClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnStart);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    resize(560, 420);
}

void TdlgSendCommit::BtnStartClick()
{
    if (ui::Dialogs::instance().message(sales::StartQuestion, ui::MsgType::Information, ui::Ok | ui::Cancel) !=
        ui::Ok)
        return;
    // Declared before the log because the line callback holds a reference to it and pumps it after
    // each line. Its end of scope closes the run, also on the error path.
    ui::RunGuard run(this);
    sales::RebuildLog log;
    log.line = [this, &run](const QString &line) {
        Memo1->appendPlainText(line);
        run.pump();
    };
    log.now = clock;
    QString error;
    const sales::PackingResult result = sales::RebuildCommitOut(m_sys, m_stk, DEFAULT_STORE.trimmed(), log, &error);
    if (result != sales::PackingResult::Done)
        ui::showError(error);
    // a rebuild that failed midway is rolled back whole: it may be started
    // again once the guard gives Start back
}
