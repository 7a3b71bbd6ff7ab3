/*
 * Copies user groups from the application database into the stock ledger, and shows the statements
 * in a memo as they are run. The button handler opens a run guard, builds the tool from the two
 * databases of dmMMGroupAccess and passes it a callback. The tool calls back after a user's
 * update, and the callback adds the text to the memo and pumps the run so the window keeps up. The
 * closing message appears when the guarded part reports success.
 */
#include "dlg_DatabaseTool.h"

#include "Settings.h"
#include "dm_MMGroupAccess.h"
#include "frm_Dravlin.h"
#include "uni_Common.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TdlgDatabaseTool *dlgDatabaseTool = nullptr;

void TdmDatabaseTool::UpdateUserGroupToAllLedger(const std::function<void(const QString &)> &done)
{
    const std::vector<db::Row> users =
        db::rows(m_app, QStringLiteral("SELECT M_CODE, M_USERGROUP FROM MAS_USER ORDER BY M_CODE"));
    // The user list is read in full before the first update. A user without documents changes no
    // row but is still reported.
    for (const db::Row &user : users) {
        const QString code = user.at(0).toString();
        const QString group = user.at(1).toString();
        db::exec(m_stk, QStringLiteral("UPDATE STK_MLEDGER SET S_APPROVE_NAME_1=? WHERE S_USER=?"), {group, code});
        // The statement as it would read with its values written in.
        done((QStringLiteral("UPDATE STK_MLEDGER SET S_APPROVE_NAME_1=") + db::quoted(group) +
              QStringLiteral(" WHERE S_USER=") + db::quoted(code))
                 .trimmed());
    }
}

TdlgDatabaseTool::TdlgDatabaseTool()
{
    dlgDatabaseTool = this;
    setObjectName("dlgDatabaseTool");
    setWindowTitle("Database Tool");

    Memo1 = ui::make<QPlainTextEdit>(this, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnUpdateUserGroup = ui::makeButton(this, "btnUpdateUserGroup", "Update UserGroup to All Ledger");
    btnUpdateUserGroup->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(ui::buttonRow({btnUpdateUserGroup}, Qt::AlignLeft));
    resize(640, 420);
    connect(btnUpdateUserGroup, &QPushButton::clicked, this, &TdlgDatabaseTool::btnUpdateUserGroupClick);

    Memo1->clear();
}

TdlgDatabaseTool::~TdlgDatabaseTool()
{
    // The global is cleared only while it still points here; a dialog created later may have
    // replaced it.
    if (dlgDatabaseTool == this)
        dlgDatabaseTool = nullptr;
}

void TdlgDatabaseTool::FormShow()
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Activate", AppPath,
                        QString());
}

void TdlgDatabaseTool::FormClose(bool &)
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close", AppPath,
                        QString());
}

void TdlgDatabaseTool::btnUpdateUserGroupClick()
{
    // Declared outside the guarded lambda because the callback uses it by reference, and it must
    // outlive the whole pass.
    ui::RunGuard run(this);
    const bool ran = ui::RunGuarded([this, &run] {
        // Thrown inside the guarded part, so a missing data module leaves it the same way as a
        // failing statement does.
        if (!dmMMGroupAccess)
            throw db::DbError("The access data module is not open.", -1, -1);
        TdmDatabaseTool tool(dmMMGroupAccess->CoMainMenuDBApp(), dmMMGroupAccess->CoMainMenuDBStk());
        tool.UpdateUserGroupToAllLedger([this, &run](const QString &statement) {
            Memo1->appendPlainText(statement);
            run.pump();
        });
    });
    if (ran)
        ui::showInfo(btnUpdateUserGroup->text() + " - Done.");
}
