#pragma once
// The store-department dialog: the chain's store departments edited in a
// grid, and filled from the item departments on request.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QProgressBar;
class QPushButton;
class QTableView;
class TDBNavigator;
class TdmStore;

inline const QString CopyFromDepartmentQuestion = QStringLiteral("Are You Sure Want Copy From Department ?");
inline const QString CopyFromDepartmentDone = QStringLiteral("Copy From Department Done !");

class TdlgStoreDepartment : public ui::ModalDialog {
    Q_OBJECT
public:
    // Works through the store window's data and system connection.
    explicit TdlgStoreDepartment(TdmStore &data, QWidget *parent = nullptr);
    ~TdlgStoreDepartment() override;

    db::Table &tblStoreDepartment() { return *m_table; }
    QTableView *dbgStoreDepartment = nullptr;
    TDBNavigator *navStoreDepartment = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *lblCopyFromDepartment = nullptr;   // "Copy From Department"
    QPushButton *btnClose = nullptr;

    void lblCopyFromDepartmentClick();

protected:
    void FormClose(bool &canClose) override;

private:
    TdmStore &m_data;
    std::unique_ptr<db::Table> m_table;
};
