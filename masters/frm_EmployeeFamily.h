#pragma once
// The staff masters: employee classes and groups, leave reasons and public
// holidays, with the employee window (frm_Employee.h) built on the same base.
//
// They differ from the master-file pattern in the same ways: they work on the
// access data module's shared connections; every save records who saved and
// when (M_USER_UPDATE, M_DATE_UPDATE, and M_DATE_INSERT for a new record),
// shown in a bottom panel; a duplicate key shows "Record duplicated !" and a
// required field left empty "Field missing !", and the record stays open; the
// second description is M_DESC2.
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBDateEdit.h"
#include "shell/frm_MasterFile.h"

class QLabel;

// The texts the staff masters show on a failed save.
inline const QString RecordDuplicatedMessage = QStringLiteral("Record duplicated !");
inline const QString FieldMissingMessage = QStringLiteral("Field missing !");

// A description of a staff master: caption, word, table, stamp and key.
MasterFileDef EmployeeFamilyDef(const QString &caption, const QString &word, const QString &table,
                                const QString &stampCode, const QString &keyField = QStringLiteral("M_CODE"));

class TfrmEmployeeFamily : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmEmployeeFamily(const MasterFileDef &def, QWidget *parent = nullptr);

    // The bottom panel: "Last Modified : ", "Date Update : ", "Date Create : ".
    QLabel *lblUserUpdate = nullptr;
    QLabel *lblDateUpdate = nullptr;
    QLabel *lblDateInsert = nullptr;

protected:
    void BeforePost() override;   // the audit fields
    db::ErrorAction PostError(const db::DbError &error) override;
    // A check box on a flag field of the record, read-only while the window is.
    TDBCheckBox *AddCheckBox(QWidget *page, const QString &name, const QString &caption, const QString &field);
    // Hides the trimming search and the Print button (masters without a listing).
    void HideSearchAndPrint();

private:
    void ShowAudit();
};

// ---- the four masters with nothing but their differences ----------------------------------

const MasterFileDef &EmployeeClassDef();
const MasterFileDef &EmployeeGroupDef();
const MasterFileDef &LeaveReasonDef();
const MasterFileDef &HolidaySetupDef();

class TdlgEmployeeClassDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgEmployeeClassDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(EmployeeClassDef().listing, dataset, parent)
    {
        setObjectName("dlgEmployeeClassDoc");
    }
};

class TdlgEmployeeGroupDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgEmployeeGroupDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(EmployeeGroupDef().listing, dataset, parent)
    {
        setObjectName("dlgEmployeeGroupDoc");
    }
};

class TfrmEmployeeClass : public TfrmEmployeeFamily {
    Q_OBJECT
public:
    explicit TfrmEmployeeClass(QWidget *parent = nullptr) : TfrmEmployeeFamily(EmployeeClassDef(), parent) {}

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgEmployeeClassDoc(&tblMaster()); }
};

// Groups: M_STATUS is the "Editor" flag, "F" for a new group.
class TfrmEmployeeGroup : public TfrmEmployeeFamily {
    Q_OBJECT
public:
    explicit TfrmEmployeeGroup(QWidget *parent = nullptr);
    TDBCheckBox *cbEditor = nullptr;

protected:
    void NewRecord() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgEmployeeGroupDoc(&tblMaster()); }
};

// Leave reasons: "Is Holiday" (M_HOLIDAY), "F" for a new reason; no listing.
class TfrmLeaveReason : public TfrmEmployeeFamily {
    Q_OBJECT
public:
    explicit TfrmLeaveReason(QWidget *parent = nullptr);
    TDBCheckBox *cbHoliday = nullptr;

protected:
    void NewRecord() override;
};

// Holidays: keyed by the date alone, typed or picked in a date picker that is
// writable only while a holiday is being inserted; no listing.
class TfrmHolidaySetup : public TfrmEmployeeFamily {
    Q_OBJECT
public:
    explicit TfrmHolidaySetup(QWidget *parent = nullptr);
    TDBDateEdit *dtpDate = nullptr;

protected:
    void BeforeInsert() override;
    void StateChange() override;
    void AfterPost() override;
    void AfterCancel() override;
};
