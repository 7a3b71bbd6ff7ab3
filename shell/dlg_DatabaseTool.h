#pragma once
// Database Tool: a repair of the stock ledger. Every document's first approval
// name becomes the user group of the user who keyed it.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;

// The tool's work without a window: the application database's users and
// the stock database's ledger headers.
class TdmDatabaseTool {
public:
    TdmDatabaseTool(db::Database app, db::Database stk) : m_app(app), m_stk(stk) {}

    // For each user in code order, sets S_APPROVE_NAME_1 of the user's
    // documents to the user's group and reports the statement's text. A
    // database error ends the run (the users done keep their new values).
    void UpdateUserGroupToAllLedger(const std::function<void(const QString &statement)> &done);

private:
    db::Database m_app;
    db::Database m_stk;
};

class TdlgDatabaseTool : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgDatabaseTool();
    ~TdlgDatabaseTool() override;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnUpdateUserGroup = nullptr;   // "Update UserGroup to All Ledger"

    void btnUpdateUserGroupClick();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;
};

extern TdlgDatabaseTool *dlgDatabaseTool;
