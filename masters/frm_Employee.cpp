/*
 * Builds the employee window on the staff masters' base and keeps two forms of the card number in
 * step. A save checks the typed number, stores it trimmed in M_STATUS and puts its encoded form
 * into M_CARD_ID as the last step. Opening a record for editing decodes M_CARD_ID back into the
 * field, and a refused write restores the typed text from m_typedCard. Every path that ends an
 * edit clears m_typedCard and refreshes the read-only display beside the field.
 */
#include "masters/frm_Employee.h"

#include "masters/EmployeeCard.h"
#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

// The definition is built by the lambda on the first call; later calls return the same object. The
// listing and the grid name their columns separately, so a new field has to be added to both to
// appear in both.
const MasterFileDef &EmployeeDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d = EmployeeFamilyDef("Employee Profile", "Employee", "MAS_EMPLOYEE", "EMPLOY");
        d.listing = {"Employee", "Employee.rtm", "Employee Listing",
                     {{"M_CODE", "CODE", 25, {}, report::Align::Left},
                      {"M_DESC", "NAME", 60, {}, report::Align::Left},
                      {"M_IC", "NRIC", 35, {}, report::Align::Left},
                      {"M_EMPLOYEE_CLASS", "CLASS", 30, {}, report::Align::Left},
                      {"M_EMPLOYEE_GROUP", "GROUP", 30, {}, report::Align::Left}}};
        d.columns = {ui::column("M_CODE", "Code", 12, ui::EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 36, ui::EditorKind::ReadOnly),
                     ui::column("M_IC", "NRIC", 18, ui::EditorKind::ReadOnly),
                     ui::column("M_EMPLOYEE_CLASS", "Class", 12, ui::EditorKind::ReadOnly),
                     ui::column("M_EMPLOYEE_GROUP", "Group", 12, ui::EditorKind::ReadOnly),
                     ui::column("M_ACTIVE", "Active", 7, ui::EditorKind::CheckBox),
                     ui::column("M_RESIGNED", "Resigned", 9, ui::EditorKind::CheckBox)};
        return d;
    }();
    return def;
}

TfrmEmployee::TfrmEmployee(QWidget *parent) : TfrmEmployeeFamily(EmployeeDef(), parent)
{
    // The base constructor has already run, so the master table and the record page can be used
    // from here on.
    db::Table &t = tblMaster();
    t.fieldByName("M_DATE_RESIGN").setDisplayFormat("dd/mm/yyyy");

    m_classes = std::make_unique<db::Table>(masterConnection(), "MAS_EMPLOYEE_CLASS");
    m_classes->setObjectName("tblEmployeeClass");
    // Sorting by M_CODE fixes the order of the choices, since FillChoosers reads the rows from
    // first to last. Both tables must be open before it is called.
    m_classes->setIndexFieldNames("M_CODE");
    m_groups = std::make_unique<db::Table>(masterConnection(), "MAS_EMPLOYEE_GROUP");
    m_groups->setObjectName("tblEmployeeGroup");
    m_groups->setIndexFieldNames("M_CODE");
    m_classes->open();
    m_groups->open();

    // The family constructor has just set this label to "Code & Description"; the employee window
    // replaces that text.
    if (auto *label = TabSheet2->findChild<QLabel *>("Label1"))
        label->setText("Code & Name");
    edtIC = AddEdit(TabSheet2, "edtIC", "M_IC");
    cbClass = ui::make<TDBCodeCombo>(TabSheet2, "cbClass");
    cbGroup = ui::make<TDBCodeCombo>(TabSheet2, "cbGroup");
    edtCardID = AddEdit(TabSheet2, "edtCardID", "M_CARD_ID");
    edtCardDisplay = ui::makeEdit(TabSheet2, "edtCardDisplay");
    edtCardDisplay->setReadOnly(true);
    cbActive = AddCheckBox(TabSheet2, "cbActive", "Active", "M_ACTIVE");
    cbResigned = AddCheckBox(TabSheet2, "cbResigned", "Resigned - Last Working Date :", "M_RESIGNED");
    dtpResign = ui::makeDBDateEdit(TabSheet2, "dtpResign", t, "M_DATE_RESIGN");
    dtpResign->setDatasetReadOnly(readOnly());
    FillChoosers();

    const int width = fontMetrics().averageCharWidth();
    // The casts give the list one element type; the edits are of different classes, and a braced
    // list of mixed pointers would not compile.
    for (QWidget *w : {static_cast<QWidget *>(edtIC), static_cast<QWidget *>(edtCardID),
                       static_cast<QWidget *>(edtCardDisplay)})
    {
        w->setMinimumWidth(width * 28);
        w->setMaximumWidth(width * 34);
    }
    for (QWidget *w : {static_cast<QWidget *>(cbClass), static_cast<QWidget *>(cbGroup)})
    {
        w->setMinimumWidth(width * 40);
        w->setMaximumWidth(width * 56);
    }
    auto *card = new QHBoxLayout;
    card->addWidget(edtCardID);
    card->addWidget(edtCardDisplay);
    card->addStretch(1);
    auto *resigned = new QHBoxLayout;
    resigned->addWidget(cbResigned);
    resigned->addWidget(dtpResign);
    resigned->addStretch(1);
    int row = recordGrid->rowCount();
    ui::addFieldRow(recordGrid, {"NRIC", edtIC});
    ui::addFieldRow(recordGrid, {"Class", cbClass});
    ui::addFieldRow(recordGrid, {"Group", cbGroup});
    for (QWidget *w : {static_cast<QWidget *>(edtIC), static_cast<QWidget *>(cbClass), static_cast<QWidget *>(cbGroup)})
        recordGrid->setAlignment(w, Qt::AlignLeft);
    // The row count is read again because addFieldRow has extended the grid. Card ID, Active and
    // Resigned take the next three rows.
    row = recordGrid->rowCount();
    recordGrid->addWidget(new QLabel("Card ID", TabSheet2), row, 0);
    recordGrid->addLayout(card, row, 1);
    recordGrid->addWidget(cbActive, row + 1, 1);
    recordGrid->addLayout(resigned, row + 2, 1);

    // Moving to another employee refreshes the display. The direct call below covers the record
    // that was current before the connection existed.
    connect(&t, &db::Dataset::currentRowChanged, this, [this] { ShowCardDisplay(); });
    ShowCardDisplay();
}

// The combos are child widgets, deleted only in QWidget's destructor, after this class's own
// members are gone. They are unbound from the table here, while it can still be reached.
TfrmEmployee::~TfrmEmployee()
{
    for (TDBCodeCombo *c : {cbClass, cbGroup})
        c->setDataField(nullptr, QString(), {}, {});
}

// Fills both combos from their open tables. Codes and words are parallel lists: the code is stored
// in the employee's field, the words are shown. Code "A1" with descriptions "Sales" and "Day"
// reads "A1  Sales  Day". The blank first entry allows an employee without a class or group.
void TfrmEmployee::FillChoosers()
{
    auto fill = [this](TDBCodeCombo *combo, db::Table &source, const QString &field) {
        QStringList codes{QString()}, words{QString()};
        for (int r = 0; r < source.recordCount(); ++r) {
            const QString code = source.rowValue(r, source.fieldByName("M_CODE").index()).toString();
            codes << code;
            words << code + "  " + source.rowDisplayText(r, source.fieldByName("M_DESC").index()) + "  "
                         + source.rowDisplayText(r, source.fieldByName("M_DESC2").index());
        }
        combo->setDataField(&tblMaster(), field, codes, words);
        combo->setEnabled(!readOnly());
    };
    fill(cbClass, *m_classes, "M_EMPLOYEE_CLASS");
    fill(cbGroup, *m_groups, "M_EMPLOYEE_GROUP");
}

// Decodes M_CARD_ID only while a record is being browsed. With no current row, in edit mode or
// with an empty field the text is blank, so DecodeCardId never gets an empty string from here.
void TfrmEmployee::ShowCardDisplay()
{
    db::Table &t = tblMaster();
    const bool have = t.active() && t.row() >= 0 && !t.inEditMode();
    const QString stored = have ? t.fieldByName("M_CARD_ID").asTrimmed() : QString();
    edtCardDisplay->setText(stored.isEmpty() ? QString() : DecodeCardId(stored));
    edtCardDisplay->show();
}

// A new employee starts active and not resigned. The resign date gets today's date as well, so
// M_RESIGNED, not a filled date, tells whether someone has left. Both dates are stored at
// midnight.
void TfrmEmployee::NewRecord()
{
    TfrmEmployeeFamily::NewRecord();
    db::Table &t = tblMaster();
    const QDate today = Now().date();
    t.fieldByName("M_ACTIVE").setValue("T");
    t.fieldByName("M_RESIGNED").setValue("F");
    t.fieldByName("M_DATE_HIRE").setValue(QDateTime(today, QTime(0, 0)));
    t.fieldByName("M_DATE_RESIGN").setValue(QDateTime(today, QTime(0, 0)));
}

void TfrmEmployee::StateChange()
{
    TfrmEmployeeFamily::StateChange();
    db::Table &t = tblMaster();
    // while an employee is edited the card field holds the plain number
    if (t.state() == db::Dataset::State::Edit) {
        // Decoding happens only while the field still equals its old value, that is, the stored
        // encoded form. Without this test a second state change would decode a number that is
        // already plain.
        db::Field &card = t.fieldByName("M_CARD_ID");
        const QString stored = card.asTrimmed();
        if (!stored.isEmpty() && card.asVariant() == card.oldValue())
            card.setValue(DecodeCardId(stored));
    }
    edtCardDisplay->hide();
}

// Does not return: the Abort exception ends the save. BeforePost depends on this, as its checks
// have no return of their own.
void TfrmEmployee::RefuseCard(const QString &message)
{
    ui::Dialogs::instance().message(message, ui::MsgType::Error, ui::Ok);
    edtCardID->setFocus();
    throw db::Abort{};
}

void TfrmEmployee::BeforePost()
{
    db::Table &t = tblMaster();
    const QString entered = t.fieldByName("M_CARD_ID").asString();
    const QString plain = entered.trimmed();
    // A number of blanks only counts as missing. The length is taken before trimming, because the
    // untrimmed text is what gets encoded below.
    if (plain.isEmpty())
        RefuseCard(CardNotFoundMessage);
    if (entered.size() > MaxCardLength)
        RefuseCard(CardTooLongMessage);
    // no other employee may hold the number (a new one, or a changed one)
    const bool inserting = t.state() == db::Dataset::State::Insert;
    const QString code = t.fieldByName("M_CODE").asString();
    // M_STATUS holds the plain trimmed number, so it can be compared directly: with "1001" stored,
    // typing " 1001 " is no change and the query is skipped.
    const bool changed = inserting || t.fieldByName("M_STATUS").oldValue().toString().trimmed() != plain;
    if (changed
        && db::exists(masterConnection(), "Select 1 From Mas_Employee Where M_Status = ? and M_Code <> ?",
                      {plain, inserting ? QString() : code}))
        RefuseCard(CardExistsMessage);
    // The base stamps the audit fields only after the card has passed, and runs before the
    // encoding, so an exception from it leaves the typed number in the field.
    TfrmEmployeeFamily::BeforePost();
    // The encoded number goes into the record only for the write itself, as
    // the last step before it: a refused write puts the typed number back
    // (PostError), so the next save encodes the plain number once again.
    t.fieldByName("M_STATUS").setValue(plain);
    m_typedCard = entered;
    t.fieldByName("M_CARD_ID").setValue(EncodeCardId(entered));
}

void TfrmEmployee::RestoreTypedCard()
{
    db::Table &t = tblMaster();
    // A null m_typedCard means that no encoded number is waiting to be undone. A pending one is
    // never null, since BeforePost refuses blank input.
    if (m_typedCard.isNull() || !t.inEditMode())
        return;
    t.fieldByName("M_CARD_ID").setValue(m_typedCard);
    m_typedCard = QString();
}

void TfrmEmployee::AfterPost()
{
    // Once the write has succeeded the typed text is dropped first, so that a later error cannot
    // put it into another record.
    m_typedCard = QString();
    TfrmEmployeeFamily::AfterPost();
    ShowCardDisplay();
}

void TfrmEmployee::AfterCancel()
{
    m_typedCard = QString();
    TfrmEmployeeFamily::AfterCancel();
    ShowCardDisplay();
}

void TfrmEmployee::AfterDelete()
{
    TfrmEmployeeFamily::AfterDelete();
    ShowCardDisplay();
}

db::ErrorAction TfrmEmployee::PostError(const db::DbError &error)
{
    // The base shows the message and picks the action. The typed number comes back even if the
    // base throws; only on Retry does the encoded value stay in the record, because the write is
    // tried again.
    db::ErrorAction action = db::ErrorAction::Fail;
    try {
        action = TfrmEmployeeFamily::PostError(error);
    } catch (...) {
        RestoreTypedCard();
        throw;
    }
    if (action != db::ErrorAction::Retry)
        RestoreTypedCard();
    ShowCardDisplay();
    return action;
}
