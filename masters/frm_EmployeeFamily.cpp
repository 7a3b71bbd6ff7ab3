// The staff masters' shared differences and the four masters without rules
// of their own beyond them.
#include "masters/frm_EmployeeFamily.h"

#include "platform/db/Errors.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Clock.h"
#include "shell/CopyDSRec.h"
#include "shell/frm_Dravlin.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Collects the settings the staff masters share; the callers add their own listing and columns to
// the returned copy. The key also leads the sort fields: by default they are M_CODE, M_DESC,
// M_DESC2, while holidays pass M_DATE and get M_DATE, M_DESC, M_DESC2.
MasterFileDef EmployeeFamilyDef(const QString &caption, const QString &word, const QString &table,
                                const QString &stampCode, const QString &keyField)
{
    MasterFileDef d(caption, word, table, "POSSYS", "CoMainMenuDB", "CoMainMenuDBStk", stampCode);
    d.sharedConnections = true;
    d.keyField = keyField;
    d.descField2 = "M_DESC2";
    d.sortFields = {keyField, "M_DESC", "M_DESC2"};
    return d;
}

namespace {
// Shared by the class and group listings; a change here alters both printouts.
std::vector<report::Column> codeAndDescriptions()
{
    return {{"M_CODE", "CODE", 30, {}, report::Align::Left},
            {"M_DESC", "DESCRIPTION", 75, {}, report::Align::Left},
            {"M_DESC2", "OTHER DESCRIPTION", 75, {}, report::Align::Left}};
}
} // namespace

// Sets only the listing and leaves the columns as EmployeeFamilyDef returned them. As in the
// definitions below, the static object is built once and its reference stays valid while the
// program runs.
const MasterFileDef &EmployeeClassDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d = EmployeeFamilyDef("Employee Class", "EmployeeClass", "MAS_EMPLOYEE_CLASS", "EMPCLS");
        d.listing = {"Employee Class", "Employee Class.rtm", "Employee Class Listing", codeAndDescriptions()};
        return d;
    }();
    return def;
}

const MasterFileDef &EmployeeGroupDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d = EmployeeFamilyDef("Employee Group", "EmployeeGroup", "MAS_EMPLOYEE_GROUP", "EMPGRP");
        d.listing = {"Employee Group", "Employee Group.rtm", "Employee Group Listing", codeAndDescriptions()};
        // M_STATUS is a flag in this table, whereas in MAS_EMPLOYEE the same field name holds the
        // plain card number. Code shared by the staff masters must not give it one meaning.
        d.columns = {ui::column("M_CODE", "Code", 14, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 40, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC2", "Other Description", 40, ui::EditorKind::ReadOnly),
                     ui::column("M_STATUS", "Editor", 8, ui::EditorKind::CheckBox)};
        return d;
    }();
    return def;
}

// Has no listing, which is why the leave reason window calls HideSearchAndPrint; the holiday
// definition below is paired with its window in the same way.
const MasterFileDef &LeaveReasonDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d = EmployeeFamilyDef("Leave Reason", "LeaveReason", "MAS_LEAVE_REASON", "LEAVEX");
        d.columns = {ui::column("M_CODE", "Code", 14, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 40, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC2", "Description 2", 40, ui::EditorKind::ReadOnly),
                     ui::column("M_HOLIDAY", "Is Holiday", 10, ui::EditorKind::CheckBox)};
        return d;
    }();
    return def;
}

const MasterFileDef &HolidaySetupDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d = EmployeeFamilyDef("Holiday Setup", "Holiday", "MAS_HOLIDAY", "HOLIDY", "M_DATE");
        d.logField = "M_DESC";
        d.columns = {ui::column("M_DATE", "Date", 14, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 40, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC2", "Description 2", 40, ui::EditorKind::ReadOnly)};
        return d;
    }();
    return def;
}

// ---- the shared base -----------------------------------------------------------------------

TfrmEmployeeFamily::TfrmEmployeeFamily(const MasterFileDef &def, QWidget *parent) : TfrmMasterFile(def, parent)
{
    // captions of the staff masters' record page
    if (auto *label = TabSheet2->findChild<QLabel *>("Label1"))
        label->setText("Code & Description");
    auto *bottom = ui::make<QWidget>(this, "PanelAudit");
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(6, 2, 6, 2);
    // Adds a caption and an empty value label to the panel and returns the value label for
    // ShowAudit to fill. The minimum width keeps the row steady while the texts change.
    auto pair = [&](const QString &caption, const QString &name) {
        row->addWidget(new QLabel(caption, bottom));
        auto *value = ui::makeLabel(bottom, name, QString());
        value->setMinimumWidth(value->fontMetrics().averageCharWidth() * 18);
        row->addWidget(value);
        return value;
    };
    row->setSpacing(12);
    lblUserUpdate = pair("Last Modified : ", "lblUserUpdate");
    lblDateUpdate = pair("Date Update : ", "lblDateUpdate");
    lblDateInsert = pair("Date Create : ", "lblDateInsert");
    row->addStretch(1);
    // The base window's layout must be a QVBoxLayout, as this cast does not check it. The panel is
    // added last and so sits at the bottom.
    static_cast<QVBoxLayout *>(layout())->addWidget(bottom);

    // descriptions are 40 characters: their edits no wider than that
    const int ch = fontMetrics().averageCharWidth();
    for (TDBEdit *e : {DBEdit2, DBEdit3})
        e->setMaximumWidth(ch * 46);
    // With the maximum set just above, this fixes the second description at one width, 46 average
    // characters for a text of 40.
    DBEdit3->setMinimumWidth(ch * 46);
    // Position 0, 1 holds the code row. If it is a layout, the stretch pushes its widgets to the
    // left; if it is a plain widget, the cast gives null and nothing is done.
    if (auto *codeRow = qobject_cast<QHBoxLayout *>(recordGrid->itemAtPosition(0, 1)->layout()))
        codeRow->addStretch(1);
    recordGrid->setAlignment(DBEdit3, Qt::AlignLeft);

    db::Table &t = tblMaster();
    for (const char *f : {"M_DATE_UPDATE", "M_DATE_INSERT"})
        t.fieldByName(f).setDisplayFormat("dd/mm/yyyy hh:nn:ss");
    // The audit labels are not data-bound, so each event that can alter what they show has to
    // refresh them: moving, a changed row, a reload and a change of state.
    connect(&t, &db::Dataset::currentRowChanged, this, [this] { ShowAudit(); });
    connect(&t, &db::Dataset::rowChanged, this, [this] { ShowAudit(); });
    connect(&t, &db::Dataset::rowsReset, this, [this] { ShowAudit(); });
    connect(&t, &db::Dataset::stateChanged, this, [this] { ShowAudit(); });
    ShowAudit();
}

// With a closed table or no current row the three labels are blanked, so they do not keep the
// values of the record shown before.
void TfrmEmployeeFamily::ShowAudit()
{
    db::Table &t = tblMaster();
    const bool have = t.active() && t.row() >= 0;
    lblUserUpdate->setText(have ? t.fieldByName("M_USER_UPDATE").displayText() : QString());
    lblDateUpdate->setText(have ? t.fieldByName("M_DATE_UPDATE").displayText() : QString());
    lblDateInsert->setText(have ? t.fieldByName("M_DATE_INSERT").displayText() : QString());
}

// One reading of the clock serves both dates, so a new record has equal creation and update times.
// M_DATE_INSERT is written on insert only and keeps its value through later edits. Overriding
// windows must call this for the stamps to be set.
void TfrmEmployeeFamily::BeforePost()
{
    TfrmMasterFile::BeforePost();
    db::Table &t = tblMaster();
    const QDateTime now = Now();
    t.fieldByName("M_USER_UPDATE").setValue(CurrentSession().UserCode());
    t.fieldByName("M_DATE_UPDATE").setValue(now);
    if (t.state() == db::Dataset::State::Insert)
        t.fieldByName("M_DATE_INSERT").setValue(now);
}

// Abort is returned where the user has already been told the reason; any other error goes back as
// Fail with no message from here. TfrmEmployee calls this first and decides from the result
// whether to restore the card number.
db::ErrorAction TfrmEmployeeFamily::PostError(const db::DbError &error)
{
    if (error.code() == db::KeyViolationCode) {
        ui::Dialogs::instance().message(RecordDuplicatedMessage, ui::MsgType::Error, ui::Ok);
        return db::ErrorAction::Abort;
    }
    if (error.code() == db::RequiredFieldMissingCode) {
        ui::Dialogs::instance().message(FieldMissingMessage, ui::MsgType::Error, ui::Ok);
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}

// Creates and binds the box but does not place it; the caller adds it to a layout.
TDBCheckBox *TfrmEmployeeFamily::AddCheckBox(QWidget *page, const QString &name, const QString &caption,
                                            const QString &field)
{
    TDBCheckBox *box = ui::makeDBCheckBox(page, name, caption, tblMaster(), field);
    box->setDatasetReadOnly(readOnly());
    return box;
}

// The buttons are hidden and their menu items disabled, so neither command can be started the
// other way.
void TfrmEmployeeFamily::HideSearchAndPrint()
{
    bbtnTrimLookup->hide();
    bbtnPrint->hide();
    menuItem("TrimmingSearchRecord1")->setEnabled(false);
    menuItem("Print1")->setEnabled(false);
}

// ---- groups, leave reasons, holidays -------------------------------------------------------

TfrmEmployeeGroup::TfrmEmployeeGroup(QWidget *parent) : TfrmEmployeeFamily(EmployeeGroupDef(), parent)
{
    cbEditor = AddCheckBox(TabSheet2, "cbEditor", "Editor", "M_STATUS");
    // Rows count from zero, so rowCount() is the first free row and the box lands below the
    // existing fields.
    recordGrid->addWidget(cbEditor, recordGrid->rowCount(), 1);
}

// The flag is set explicitly after the base has prepared the record, so a group saved untouched
// holds "F" and not an empty value.
void TfrmEmployeeGroup::NewRecord()
{
    TfrmEmployeeFamily::NewRecord();
    tblMaster().fieldByName("M_STATUS").setValue("F");
}

TfrmLeaveReason::TfrmLeaveReason(QWidget *parent) : TfrmEmployeeFamily(LeaveReasonDef(), parent)
{
    if (auto *label = TabSheet2->findChild<QLabel *>("Label2"))
        label->setText("Description 2");
    cbHoliday = AddCheckBox(TabSheet2, "cbHoliday", "Is Holiday", "M_HOLIDAY");
    recordGrid->addWidget(cbHoliday, recordGrid->rowCount(), 1);
    // The copied fields leave out M_CODE: it is the key, and a copy that kept it would be refused
    // as a duplicate.
    CopyRec->Fields = {"M_DESC", "M_DESC2", "M_HOLIDAY"};
    HideSearchAndPrint();
}

void TfrmLeaveReason::NewRecord()
{
    TfrmEmployeeFamily::NewRecord();
    tblMaster().fieldByName("M_HOLIDAY").setValue("F");
}

TfrmHolidaySetup::TfrmHolidaySetup(QWidget *parent) : TfrmEmployeeFamily(HolidaySetupDef(), parent)
{
    if (auto *label = TabSheet2->findChild<QLabel *>("Label2"))
        label->setText("Description 2");
    db::Table &t = tblMaster();
    t.fieldByName("M_DATE").setDisplayFormat("dd/mm/yyyy");
    t.fieldByName("M_DATE").setEditFormat("dd/mm/yyyy");
    // the date takes the code's place on the record page
    dtpDate = ui::makeDBDateEdit(TabSheet2, "dtpDate", t, "M_DATE");
    dtpDate->setDatasetReadOnly(readOnly());
    if (auto *row = qobject_cast<QHBoxLayout *>(recordGrid->itemAtPosition(0, 1)->layout())) {
        // replaceWidget only swaps the entry in the layout. DBEdit1 remains a child of the page
        // and would still be drawn there, so it is hidden as well.
        row->replaceWidget(DBEdit1, dtpDate);
        DBEdit1->hide();
    }
    HideSearchAndPrint();
}

// The picker may still be disabled from an earlier edit. It is enabled before setFocus because a
// disabled widget cannot take the focus.
void TfrmHolidaySetup::BeforeInsert()
{
    TfrmEmployeeFamily::BeforeInsert();
    dtpDate->setEnabled(true);
    dtpDate->RefreshFromField();
    dtpDate->setFocus();
}

// M_DATE is the key, so the picker is disabled in the Edit state. It then reads the field again,
// as it also does after a save or a cancel, to show the current record's date and not one left
// from typing.
void TfrmHolidaySetup::StateChange()
{
    TfrmEmployeeFamily::StateChange();
    // the date of an existing holiday never changes
    dtpDate->setEnabled(tblMaster().state() != db::Dataset::State::Edit);
    dtpDate->RefreshFromField();
}

void TfrmHolidaySetup::AfterPost()
{
    TfrmEmployeeFamily::AfterPost();
    dtpDate->RefreshFromField();
}

void TfrmHolidaySetup::AfterCancel()
{
    TfrmEmployeeFamily::AfterCancel();
    dtpDate->RefreshFromField();
}
