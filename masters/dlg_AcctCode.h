#pragma once
// The account-code dialog: the plain list of account codes and descriptions
// (MAS_ACCT) that the delivery orders read, edited in its grid by anyone who
// may open it; no stamp, no log line, no listing.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QTableView;
class TDBNavigator;

class TdlgAcctCode : public ui::ModalDialog {
    Q_OBJECT
public:
    // app: the connection to the application database (the access data
    // module's shared one when there is none given).
    explicit TdlgAcctCode(QWidget *parent = nullptr);
    TdlgAcctCode(db::Database app, QWidget *parent);
    ~TdlgAcctCode() override;

    db::Table &tblAcctCode() { return *m_table; }
    QTableView *dbgAcctCode = nullptr;
    TDBNavigator *navAcctCode = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    std::unique_ptr<db::Table> m_table;
};

extern TdlgAcctCode *dlgAcctCode;
