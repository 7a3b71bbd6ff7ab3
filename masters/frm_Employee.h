#pragma once
// The employee window: employees with their identity card number, class,
// group, state (active, resigned with the last working day) and attendance
// card number, on the staff masters' base.
//
// The card number is stored encoded in M_CARD_ID and in plain text, trimmed,
// in M_STATUS. While an employee is being edited the card field shows the
// plain number; otherwise a display beside it does. Two employees never share
// a card number: a new employee's number, and a changed one, is checked
// against the others' plain numbers.
#include "masters/frm_EmployeeFamily.h"

class QLineEdit;

const MasterFileDef &EmployeeDef();

inline const QString CardNotFoundMessage = QStringLiteral("Card's ID not found !");
inline const QString CardExistsMessage = QStringLiteral("Card's ID Found !\rCard's ID entered already exists.");
inline const QString CardTooLongMessage =
    QStringLiteral("Card's ID too long !\r\nA card number has at most 30 characters.");

class TdlgEmployeeDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgEmployeeDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(EmployeeDef().listing, dataset, parent)
    {
        setObjectName("dlgEmployeeDoc");
    }
};

class TfrmEmployee : public TfrmEmployeeFamily {
    Q_OBJECT
public:
    explicit TfrmEmployee(QWidget *parent = nullptr);
    ~TfrmEmployee() override;

    db::Table &tblEmployee() const { return tblMaster(); }
    db::Table &tblEmployeeClass() { return *m_classes; }
    db::Table &tblEmployeeGroup() { return *m_groups; }

    TDBEdit *edtIC = nullptr;                  // "NRIC"
    TDBCodeCombo *cbClass = nullptr;           // "Class"
    TDBCodeCombo *cbGroup = nullptr;           // "Group"
    TDBEdit *edtCardID = nullptr;              // "Card ID": the plain number while editing
    QLineEdit *edtCardDisplay = nullptr;       // the plain number while browsing
    TDBCheckBox *cbActive = nullptr;           // "Active"
    TDBCheckBox *cbResigned = nullptr;         // "Resigned - Last Working Date :"
    TDBDateEdit *dtpResign = nullptr;

    // Shows the current employee's plain card number beside the card field.
    void ShowCardDisplay();

protected:
    void NewRecord() override;
    void StateChange() override;
    void BeforePost() override;
    void AfterPost() override;
    void AfterCancel() override;
    void AfterDelete() override;
    db::ErrorAction PostError(const db::DbError &error) override;
    TdlgMasterDoc *CreateListing() override { return new TdlgEmployeeDoc(&tblMaster()); }

private:
    void FillChoosers();
    void RefuseCard(const QString &message);
    // After a refused write: the card field shows the number as typed again.
    void RestoreTypedCard();

    std::unique_ptr<db::Table> m_classes, m_groups;
    QString m_typedCard;   // the number as typed, while its encoded form is being written
};
