#pragma once
// The held documents of one kind that wait for approval: a read-only list
// with a search by reference number and filters by the two approvers; a
// double-click makes the chosen document current in the kind's open window.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDBNavigator;

class TdlgApprovalFolder : public ui::ModalDialog {
    Q_OBJECT
public:
    // stk: the stock database the list reads; app: where the users are.
    TdlgApprovalFolder(db::Database stk, db::Database app, QWidget *parent = nullptr);
    ~TdlgApprovalFolder() override;

    // Lists the letter's held documents awaiting approval and shows the window.
    void ShowFolder(const QString &letter);
    // The same without showing.
    void Prepare(const QString &letter);
    void SearchClick();
    void ApplyFilterClick();
    // Makes the current header the open document of the letter; closes.
    void wwDBGrid1DblClick();

    db::Table &tblLedgerM() { return *m_ledger; }

    QLineEdit *Edit1 = nullptr;
    QComboBox *wwDBLookupCombo1 = nullptr, *wwDBLookupCombo2 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;

private:
    QString m_letter;
    QString m_baseFilter;
    std::unique_ptr<db::Table> m_ledger;
};
