/*
 * Checks the staff master windows: employee classes, groups, leave reasons, holidays and the
 * employees themselves. A test fills table fields or widgets, clicks a navigator button, and then
 * compares the table's state, the dialogs shown and the rows in POSSYS. A successful Post returns
 * the table to Browse, while a refused one leaves it in Insert or Edit with the typed values, so
 * several tests correct the same open record and post it again. Card numbers get the closest
 * attention: they are stored encoded beside a trimmed plain copy, shown plain while editing, and
 * must be encoded exactly once however many saves were refused before.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/EmployeeCard.h"
#include "masters/Register.h"
#include "masters/frm_Employee.h"
#include "masters/frm_EmployeeFamily.h"
#include "shell/FeatureRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

using Nav = TDBNavigator;
using State = db::Dataset::State;

// One fixed instant for stamps and default dates. Shown as "03/06/2024 12:00:00" it also fixes
// that labels put the day before the month.
const QDateTime Noon(QDate(2024, 6, 3), QTime(12, 0, 0));

class EmployeeTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // Clock and rights are in place before a test body constructs its window.
        SetClockForTests([] { return Noon; });
        grant({"CHGMAS", "DELMAS"});
    }

    db::Database sys() { return env.db("POSSYS"); }

    // Inserts an employee through the window.
    void addEmployee(TfrmEmployee &frm, const QString &code, const QString &card)
    {
        // The outcome of the Post is not checked here, since one caller expects a refusal; callers
        // look at the table's state and the dialogs themselves.
        frm.DBNavigator1->BtnClick(Nav::Insert);
        db::Table &t = frm.tblEmployee();
        t["M_CODE"].setValue(code);
        t["M_DESC"].setValue("Employee " + code);
        // A null card means the field is never touched, which is how a test gets an employee
        // without a card number.
        if (!card.isNull())
            t["M_CARD_ID"].setValue(card);
        frm.DBNavigator1->BtnClick(Nav::Post);
    }
};

// What differs between the three windows that share the TfrmEmployeeFamily base, so that one test
// body can run over all of them.
struct FamilyCase {
    const char *name;
    // Each call creates a new window, and the caller owns it.
    std::function<TfrmEmployeeFamily *()> make;
    QString table;
    // The key under which a save in this table is entered in the change stamps.
    QString stamp;
};

const std::vector<FamilyCase> &familyCases()
{
    // Built once, on the first call. The lambdas create no window until they are run, so the list
    // itself holds no widgets.
    static const std::vector<FamilyCase> cases = {
        {"class", [] { return new TfrmEmployeeClass; }, "MAS_EMPLOYEE_CLASS", "EMPCLS"},
        {"group", [] { return new TfrmEmployeeGroup; }, "MAS_EMPLOYEE_GROUP", "EMPGRP"},
        {"leave reason", [] { return new TfrmLeaveReason; }, "MAS_LEAVE_REASON", "LEAVEX"},
    };
    return cases;
}

} // namespace

TEST_F(EmployeeTest, SavesRecordWhoAndWhenAndRefuseDuplicatesAndMissingKeys)
{
    for (const FamilyCase &c : familyCases()) {
        SCOPED_TRACE(c.name);
        // All cases share one environment; without this the comparison with exactly one "Record
        // duplicated !" would also see the messages of the case before.
        env.dialogs().clear();
        // Each case posts under the same code A1, so the log is compared with the count before the
        // case and not with a fixed number.
        const int posts = logCount("Post", "A1");
        std::unique_ptr<TfrmEmployeeFamily> frm(c.make());
        db::Table &t = frm->tblMaster();
        EXPECT_EQ(frm->PageControl1->currentWidget(), frm->TabSheet2);

        frm->DBNavigator1->BtnClick(Nav::Insert);
        t["M_CODE"].setValue("A1");
        t["M_DESC"].setValue("First");
        t["M_DESC2"].setValue("Premier");
        frm->DBNavigator1->BtnClick(Nav::Post);
        ASSERT_EQ(t.state(), State::Browse) << env.dialogs().last().toStdString();
        const db::Row row = db::rows(sys(), "SELECT M_USER_UPDATE, M_DATE_UPDATE, M_DATE_INSERT, M_DESC2 FROM "
                                                + c.table + " WHERE M_CODE = 'A1'")[0];
        EXPECT_EQ(row[0].toString(), "ANN");
        EXPECT_EQ(row[1].toDateTime(), Noon);
        EXPECT_EQ(row[2].toDateTime(), Noon);
        EXPECT_EQ(row[3].toString(), "Premier");
        EXPECT_EQ(frm->lblUserUpdate->text(), "ANN");
        EXPECT_EQ(frm->lblDateInsert->text(), "03/06/2024 12:00:00");
        EXPECT_EQ(stamps().value(c.stamp), Noon);
        EXPECT_EQ(logCount("Post", "A1"), posts + 1);

        // a change moves the update time, not the creation time
        const QDateTime later = Noon.addDays(1);
        // This clock refers to a variable of the loop body, so it is replaced before the iteration
        // ends. The next case also expects its first save at Noon.
        SetClockForTests([&] { return later; });
        frm->DBNavigator1->BtnClick(Nav::Edit);
        t["M_DESC"].setValue("Changed");
        frm->DBNavigator1->BtnClick(Nav::Post);
        EXPECT_EQ(db::scalar(sys(), "SELECT M_DATE_UPDATE FROM " + c.table).toDateTime(), later);
        EXPECT_EQ(db::scalar(sys(), "SELECT M_DATE_INSERT FROM " + c.table).toDateTime(), Noon);
        SetClockForTests([] { return Noon; });

        // the same code again, then no code at all: the record stays open
        frm->DBNavigator1->BtnClick(Nav::Insert);
        t["M_CODE"].setValue("A1");
        t["M_DESC"].setValue("Second");
        frm->DBNavigator1->BtnClick(Nav::Post);
        // The whole list is compared, so this also proves that the insert and the change before it
        // were silent.
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Record duplicated !"});
        EXPECT_EQ(env.dialogs().shown().last().buttons, ui::Ok);
        EXPECT_EQ(t.state(), State::Insert);
        EXPECT_EQ(t["M_DESC"].asString(), "Second");
        // Still the same open insert: the refusal kept the record, and only its code is emptied
        // before the next Post.
        t["M_CODE"].clear();
        frm->DBNavigator1->BtnClick(Nav::Post);
        EXPECT_EQ(env.dialogs().last(), "Field missing !");
        EXPECT_EQ(t.state(), State::Insert);
        frm->DBNavigator1->BtnClick(Nav::Cancel);
        // The code can be typed in an insert but is locked again once the record is left.
        EXPECT_TRUE(t["M_CODE"].readOnly());
        EXPECT_EQ(logCount("Cancel"), 0);
        // Neither refused Post left a row behind.
        EXPECT_EQ(codes("POSSYS", c.table), QStringList{"A1"});
    }
}

TEST_F(EmployeeTest, NewGroupsAreNoEditorsAndNewLeaveReasonsNoHolidays)
{
    TfrmEmployeeGroup group;
    group.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(group.tblMaster()["M_STATUS"].asString(), "F");
    EXPECT_FALSE(group.cbEditor->isChecked());
    // The click reaches the field at once, turning F into T before the record is posted.
    group.cbEditor->click();
    EXPECT_EQ(group.tblMaster()["M_STATUS"].asString(), "T");
    group.tblMaster()["M_CODE"].setValue("SUP");
    group.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_STATUS FROM MAS_EMPLOYEE_GROUP").toString(), "T");

    TfrmLeaveReason leave;
    leave.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(leave.tblMaster()["M_HOLIDAY"].asString(), "F");
    EXPECT_TRUE(leave.bbtnTrimLookup->isHidden());
    EXPECT_TRUE(leave.bbtnPrint->isHidden());
    leave.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

TEST_F(EmployeeTest, AHolidayIsKnownByItsDateAlone)
{
    TfrmHolidaySetup frm;
    db::Table &t = frm.tblMaster();
    EXPECT_TRUE(frm.bbtnPrint->isHidden());
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_TRUE(frm.dtpDate->isEnabled());
    // The date is the key of a holiday, and it is stored as midnight of that day.
    frm.dtpDate->choose(QDate(2024, 12, 25));
    t["M_DESC"].setValue("Christmas");
    frm.DBNavigator1->BtnClick(Nav::Post);
    ASSERT_EQ(t.state(), State::Browse) << env.dialogs().last().toStdString();
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DATE FROM MAS_HOLIDAY").toDateTime(),
              QDateTime(QDate(2024, 12, 25), QTime(0, 0)));
    // The log names the holiday by its description, although the date identifies it.
    EXPECT_EQ(logCount("Post", "Christmas"), 1);
    EXPECT_EQ(stamps().value("HOLIDY"), Noon);

    frm.DBNavigator1->BtnClick(Nav::Edit);
    // A saved holiday's date cannot be changed by an edit, just as the code is locked in the other
    // masters.
    EXPECT_FALSE(frm.dtpDate->isEnabled());
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_TRUE(t["M_DATE"].readOnly());

    frm.DBNavigator1->BtnClick(Nav::Insert);
    // The description differs from the first holiday's, so the refusal below can only come from
    // the date.
    frm.dtpDate->choose(QDate(2024, 12, 25));
    t["M_DESC"].setValue("Second Christmas");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Record duplicated !");
    EXPECT_EQ(t.state(), State::Insert);
    // The insert is still open after the refusal, and another date is enough for it to be saved.
    frm.dtpDate->choose(QDate(2024, 12, 26));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_HOLIDAY").toInt(), 2);
    frm.TitleClick("M_DESC");
    EXPECT_EQ(t.indexFieldNames(), "M_DESC");
}

TEST_F(EmployeeTest, ANewEmployeeIsActiveNotResignedAndHiredToday)
{
    // Added before the window is built, so that the class list already contains it.
    db::exec(sys(), "INSERT INTO MAS_EMPLOYEE_CLASS (M_CODE, M_DESC) VALUES ('FT', 'Full time')");
    TfrmEmployee frm;
    EXPECT_EQ(frm.windowTitle(), "Employee Profile");
    // An entry is the code and the description, each followed by two blanks.
    EXPECT_TRUE(frm.cbClass->findText("FT  Full time  ") >= 0);
    frm.DBNavigator1->BtnClick(Nav::Insert);
    db::Table &t = frm.tblEmployee();
    EXPECT_EQ(t["M_ACTIVE"].asString(), "T");
    EXPECT_EQ(t["M_RESIGNED"].asString(), "F");
    EXPECT_EQ(t["M_DATE_HIRE"].asDate(), Noon.date());
    // The resign date starts at today as well; it is M_RESIGNED, being F, that says the employee
    // has not left.
    EXPECT_EQ(t["M_DATE_RESIGN"].asDate(), Noon.date());
    EXPECT_TRUE(frm.cbActive->isChecked());
    EXPECT_EQ(frm.dtpResign->date(), Noon.date());
    // The choice is made by the code, not by the longer text the list shows.
    frm.cbClass->choose("FT");
    EXPECT_EQ(t["M_EMPLOYEE_CLASS"].asString(), "FT");
}

TEST_F(EmployeeTest, CardNumbersAreStoredEncodedWithThePlainCopy)
{
    TfrmEmployee frm;
    db::Table &t = frm.tblEmployee();
    // The blanks matter: the encoded form keeps them, while the plain copy in M_STATUS is trimmed
    // to "12345".
    addEmployee(frm, "E1", "  12345  ");
    ASSERT_EQ(t.state(), State::Browse) << env.dialogs().last().toStdString();
    const db::Row row = db::rows(sys(), "SELECT M_CARD_ID, M_STATUS FROM MAS_EMPLOYEE WHERE M_CODE = 'E1'")[0];
    EXPECT_EQ(row[0].toString(), EncodeCardId("  12345  "));
    // The check above would still pass if encoding returned its input unchanged; this one would
    // not.
    EXPECT_NE(row[0].toString().trimmed(), "12345");
    EXPECT_EQ(row[1].toString(), "12345");
    EXPECT_EQ(frm.edtCardDisplay->text(), "  12345  ");
    // The window is never shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the field would be visible if the window were.
    EXPECT_TRUE(frm.edtCardDisplay->isVisibleTo(&frm));

    // editing shows the plain number in the card field, and saving keeps it encoded
    frm.DBNavigator1->BtnClick(Nav::Edit);
    EXPECT_EQ(t["M_CARD_ID"].asString(), "  12345  ");
    EXPECT_EQ(frm.edtCardID->text(), "  12345  ");
    EXPECT_FALSE(frm.edtCardDisplay->isVisibleTo(&frm));
    t["M_DESC"].setValue("Renamed");
    frm.DBNavigator1->BtnClick(Nav::Post);
    // Editing replaced the field by the plain number, so the save has to encode it again even
    // though only the name was changed.
    EXPECT_EQ(db::scalar(sys(), "SELECT M_CARD_ID FROM MAS_EMPLOYEE WHERE M_CODE = 'E1'").toString(),
              EncodeCardId("  12345  "));
    // a cancel puts the stored form back
    frm.DBNavigator1->BtnClick(Nav::Edit);
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(t["M_CARD_ID"].asString(), EncodeCardId("  12345  "));
    EXPECT_EQ(frm.edtCardDisplay->text(), "  12345  ");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

TEST_F(EmployeeTest, TwoEmployeesNeverShareACardNumber)
{
    TfrmEmployee frm;
    db::Table &t = frm.tblEmployee();
    addEmployee(frm, "E1", "777");

    // The null card leaves the number unset, and the record stays open for the steps below.
    addEmployee(frm, "E2", QString());
    EXPECT_EQ(env.dialogs().last(), "Card's ID not found !");
    EXPECT_EQ(t.state(), State::Insert);
    // Without an active window Qt may report no focus widget at all, so that case is accepted too.
    EXPECT_TRUE(frm.edtCardID->hasFocus() || QApplication::focusWidget() == nullptr);

    // the test compares the plain numbers: blanks around the number do not count
    t["M_CARD_ID"].setValue(" 777");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Card's ID Found !\rCard's ID entered already exists.");
    EXPECT_EQ(t.state(), State::Insert);
    t["M_CARD_ID"].setValue("888");
    frm.DBNavigator1->BtnClick(Nav::Post);
    ASSERT_EQ(t.state(), State::Browse);

    // changing E2's card to E1's is refused too; keeping its own is not
    frm.DBNavigator1->BtnClick(Nav::Edit);
    t["M_CARD_ID"].setValue("777");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Card's ID Found !\rCard's ID entered already exists.");
    EXPECT_EQ(t.state(), State::Edit);
    // 888 is already stored for E2 itself, so the search for duplicates must leave out the record
    // being edited.
    t["M_CARD_ID"].setValue("888");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(t.state(), State::Browse);

    // a number too long for its encoded form to fit is refused, not cut
    frm.DBNavigator1->BtnClick(Nav::Insert);
    t["M_CODE"].setValue("E3");
    // The limit lies between 30 and 31 digits: 31 are refused here, and 30 are saved below and
    // decode to the same 30 digits, so nothing was cut.
    t["M_CARD_ID"].setValue(QString(31, '9'));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), CardTooLongMessage);
    t["M_CARD_ID"].setValue(QString(30, '9'));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(DecodeCardId(db::scalar(sys(), "SELECT M_CARD_ID FROM MAS_EMPLOYEE WHERE M_CODE = 'E3'").toString()),
              QString(30, '9'));
    EXPECT_EQ(codes("POSSYS", "MAS_EMPLOYEE"), (QStringList{"E1", "E2", "E3"}));
}

TEST_F(EmployeeTest, ARefusedSaveLeavesTheTypedCardNumberAndTheNextSaveEncodesItOnce)
{
    TfrmEmployee frm;
    db::Table &t = frm.tblEmployee();
    addEmployee(frm, "E1", "111");
    ASSERT_EQ(t.state(), State::Browse);

    // a duplicate code, then a missing name field: each refusal keeps the typed number
    frm.DBNavigator1->BtnClick(Nav::Insert);
    t["M_CODE"].setValue("E1");
    frm.edtCardID->setFocus();
    // Real key presses go into the widget instead of the field, so the test also covers the step
    // by which Post takes over what is still in the edit box.
    QTest::keyClicks(frm.edtCardID, "12345");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Record duplicated !");
    ASSERT_EQ(t.state(), State::Insert);
    EXPECT_EQ(t["M_CARD_ID"].asString(), "12345");
    EXPECT_EQ(frm.edtCardID->text(), "12345");
    // It is the code that is missing here. The description stays unset in this record, and the
    // last Post goes through without it.
    t["M_CODE"].clear();
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Field missing !");
    // If a refused Post left the encoded form in the field, the next one would encode it a second
    // time. After two refusals the field still holds the typed "12345".
    EXPECT_EQ(t["M_CARD_ID"].asString(), "12345");

    t["M_CODE"].setValue("E2");
    frm.DBNavigator1->BtnClick(Nav::Post);
    ASSERT_EQ(t.state(), State::Browse) << env.dialogs().last().toStdString();
    const db::Row row = db::rows(sys(), "SELECT M_CARD_ID, M_STATUS FROM MAS_EMPLOYEE WHERE M_CODE = 'E2'")[0];
    // The result equals a single encoding of the typed number, whatever number of attempts came
    // before.
    EXPECT_EQ(row[0].toString(), EncodeCardId("12345"));
    EXPECT_EQ(row[1].toString(), "12345");
    EXPECT_EQ(frm.edtCardDisplay->text(), "12345");

    frm.DBNavigator1->BtnClick(Nav::Edit);
    EXPECT_EQ(frm.edtCardID->text(), "12345");
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(t["M_CARD_ID"].asString(), EncodeCardId("12345"));
}

TEST_F(EmployeeTest, TheEmployeeListingPrintsTheWindowsEmployees)
{
    db::exec(sys(), "INSERT INTO MAS_EMPLOYEE (M_CODE, M_DESC, M_IC, M_EMPLOYEE_CLASS) "
                    "VALUES ('E9', 'Siti Aminah', '800101-14-5566', 'FT')");
    TfrmEmployee frm;
    // Set up before the button is clicked so that it receives the listing. The dialog below keeps
    // to the window's own table, so the window is declared first and outlives it.
    PdfOutput pdf(env.path("employees.pdf"));
    TdlgEmployeeDoc dlg(&frm.tblEmployee());
    EXPECT_EQ(dlg.documentItems(), QStringList{"Employee"});
    dlg.BitBtn1->click();
    // An assertion and not an expectation, because without a preview there would be no text to
    // read below.
    ASSERT_EQ(pdf.previews, 1) << env.dialogs().last().toStdString();
    const QString text = pdf.text();
    for (const char *expected : {"Employee Listing", "NRIC", "Siti Aminah", "800101-14-5566", "FT"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(EmployeeTest, TheMainWindowOpensTheStaffMasters)
{
    // CreateFeature finds windows by name, so they have to be registered first.
    RegisterMasterWindows();
    for (const char *name : {"TfrmEmployeeClass", "TfrmEmployeeGroup", "TfrmEmployee", "TfrmHolidaySetup",
                             "TfrmLeaveReason"}) {
        // The pointer destroys each window before the next one is created.
        std::unique_ptr<QWidget> w(CreateFeature(name));
        EXPECT_NE(w, nullptr) << name;
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}
