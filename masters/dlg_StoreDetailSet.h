#pragma once
// The code-table dialog "Store Detail Settings": one small code table (code,
// description, other description, creation and change times) shown in a
// grid with a navigator. The store-detail window opens it on its area,
// premises-type and region tables (system database); the supplier window on
// the supplier groups (application database). It checks no rights.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QPushButton;
class QTableView;
class TDBEdit;
class TDBNavigator;

class TdlgStoreDetailSet : public ui::ModalDialog {
    Q_OBJECT
public:
    // connection: the database of the table; an invalid one means the
    // system database of the access data module.
    explicit TdlgStoreDetailSet(const QString &tableName, db::Database connection = db::Database(),
                                QWidget *parent = nullptr);
    ~TdlgStoreDetailSet() override;

    // Opens the dialog modally on the table and frees it when it closes.
    static void Execute(const QString &tableName, db::Database connection = db::Database(),
                        QWidget *parent = nullptr);

    db::Table &tblSet() { return *m_table; }
    QTableView *dbgSet = nullptr;
    TDBNavigator *navSet = nullptr;
    TDBEdit *edtCreate = nullptr;    // M_CREATE, read-only
    TDBEdit *edtChange = nullptr;    // M_CHANGE, read-only
    QPushButton *btnClose = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    void NewRecord();
    void BeforePost();

    std::unique_ptr<db::Table> m_table;
};
