/*
 * Exercises user and group maintenance from the single form up to the whole main window. Tests
 * prepare rows with SQL, set the current user, then create the form, because the form takes its
 * rights and settings from that state. Actions go through the navigator, the buttons and the edit
 * fields, and results are read back from the database or the recorded messages. Modal dialogs are
 * operated by timers queued before the call that opens them. Further tests cover concurrent link
 * and commission-band edits, printed listings, and recovery from a database that cannot be opened.
 */
#include "SecurityFixture.h"

#include "security/AccessCatalogue.h"
#include "security/Register.h"
#include "security/dlg_FileAccess.h"
#include "security/dlg_Password.h"
#include "security/frm_User.h"
#include "security/frm_UserGroup.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/NavBar.h"
#include "shell/uni_Cipher.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "platform/db/Sql.h"
#include <QTableView>
#include <QTimer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

class UserTest : public SecurityTest {};

TEST_F(UserTest, NewUserDefaultsAndPostingRefusals)
{
    addGroup("CLERK", "F");
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    TfrmUser form;
    db::Table &u = form.tblUser();
    // Insert has to fill the defaults itself, and the lists beside the fields must follow: F in
    // the row shows as Female. The hours 00:00 to 23:59 leave a new user unrestricted over the
    // day.
    form.DBNavigator1->BtnClick(TDBNavigator::Insert);
    ASSERT_EQ(u.state(), db::Dataset::State::Insert);
    EXPECT_EQ(u["M_SEX"].asString(), "F");
    EXPECT_EQ(form.cbSex->currentText(), "Female");
    EXPECT_EQ(u["M_DRAWER"].asString(), "N");
    EXPECT_EQ(u["M_ACTIVE"].asString(), "T");
    EXPECT_EQ(u["M_COMMTYPE"].asString(), "N");
    EXPECT_EQ(u["M_COMMISSION"].asFloat(), 0.0);
    EXPECT_EQ(u["M_BIRTHDAY"].displayText(), "01/01/2080");
    EXPECT_EQ(u["M_DATEFROM"].displayText(), "00:00");
    EXPECT_EQ(u["M_DATETO"].displayText(), "23:59");
    u["M_CODE"].setValue("CLK1");

    // Both the password and the group are missing here, but only the password is reported. The
    // checks run in a fixed order and stop at the first refusal.
    form.DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Posting Denied!\n\rPassword not found."});
    // typed straight in (no advanced password): stored encoded, never plain
    form.edtPassword->setText("clerk123");
    // Qt does not emit textEdited for setText, so the signal is sent by hand to stand for typing.
    // Without it the form would not pass the password on to the row.
    emit form.edtPassword->textEdited(form.edtPassword->text());
    form.DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_EQ(env.dialogs().last(), "Posting Denied!\n\rUser group not found.");
    // A refused post leaves the row in Insert state, so the entry can be completed and posted
    // again.
    EXPECT_EQ(u.state(), db::Dataset::State::Insert);
    form.cbGroupCode->choose("CLERK");
    EXPECT_EQ(form.cbGroupDesc->currentText(), "Group CLERK    CLERK");   // before saving
    env.dialogs().clear();
    form.DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    // The password was typed as clerk123, but the encoding of the upper-case form is stored.
    EXPECT_EQ(storedPassword("CLK1"), EncodePassword("CLERK123", PasswordKey));
    EXPECT_TRUE(logText().contains("CLK1"));
}

TEST_F(UserTest, PasswordAndCardIdButtonsStoreEncodedOnlyWhenChanged)
{
    addGroup("CLERK", "F");
    addUser("CLK1", EncodePassword("OLDPASS1", PasswordKey));
    // The setting is written before the form is created, which then makes the password field
    // read-only and offers the button.
    env.writeFile("Setup.ini", "[GENERAL]\r\nENABLE_ADVANCE_PASSWORD=T\r\n");
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    TfrmUser form;
    EXPECT_TRUE(form.edtPassword->isReadOnly());
    // isHidden is used rather than isVisible because the form itself is never shown, and a child
    // of an unshown window is not visible.
    EXPECT_FALSE(form.btnPassword->isHidden());
    QString answer = EncodePassword("NEWPASS9", PasswordKey);
    QStringList asked;
    // The replaced prompt avoids a modal dialog and notes how it was called. An empty answer
    // returns the stored text itself, which is how an unchanged entry looks to the form.
    TfrmUser::EnterPasswordPrompt = [&](const QString &purpose, const QString &stored, bool strict) {
        asked << purpose + (strict ? " strict" : "");
        return answer.isEmpty() ? stored : answer;
    };
    form.btnPasswordClick();
    EXPECT_EQ(storedPassword("CLK1"), EncodePassword("NEWPASS9", PasswordKey));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Password updated."});
    answer.clear();   // unchanged card ID: nothing stored, nothing said
    env.dialogs().clear();
    form.btnCardIDClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The password is asked for under the strict rules, the card ID without them.
    EXPECT_EQ(asked, (QStringList{"Password strict", "Card ID"}));
    // The prompt is a static member and the lambda refers to local variables, so it must be
    // removed before they go out of scope.
    TfrmUser::EnterPasswordPrompt = nullptr;
}

TEST_F(UserTest, LinkTypeIsFixedOnceLinksExistAndDeleteTakesThem)
{
    addGroup("ADMIN", "F");
    addUser("CLK1", "X");
    addUser("CLK2", "X");
    // BOSS is not the built-in administrator, so the group needs the rights to change and delete
    // maintenance files for the form's commands to be open to him.
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('ADMIN', 'DELMAS')");
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('ADMIN', 'CHGMAS')");
    db::execSql(env.db("POSAPP"), "UPDATE MAS_USER SET M_LINK = 1 WHERE M_CODE = 'CLK1'");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES ('CLK1', 1, 'B1')");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_STORE (M_USERCODE, M_STORE) VALUES ('CLK1', 'S1')");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B1', 'Brand one')");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B2', 'Brand two')");
    setUser("BOSS", "Boss", "ADMIN", "X");
    TfrmUser form;
    // CLK1 has link type 1 and a link row, so the type is locked: another type would give the
    // saved code a different meaning. CLK2 has no type yet, so the type can be chosen but there is
    // nothing to link.
    ASSERT_TRUE(form.tblUser().locate("M_CODE", "CLK1"));
    EXPECT_FALSE(form.cbLink->isEnabled());
    EXPECT_TRUE(form.btnLink->isEnabled());
    ASSERT_TRUE(form.tblUser().locate("M_CODE", "CLK2"));
    EXPECT_TRUE(form.cbLink->isEnabled());
    EXPECT_FALSE(form.btnLink->isEnabled());   // link type None

    // every link back to the source list and OK: the type may change again
    ASSERT_TRUE(form.tblUser().locate("M_CODE", "CLK1"));
    QStringList shown;
    // The timer is queued first because btnLinkClick does not return until the dialog closes. The
    // lambda runs inside the dialog's own event loop and has to close it, or the test would hang.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TDLDlgUserLink *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown << dialog->windowTitle() << dialog->DstList->item(0)->text() << dialog->SrcList->item(0)->text();
        dialog->ExcAllBtnClick();
        dialog->OKBtnClick();
    });
    form.btnLinkClick();
    EXPECT_EQ(shown, (QStringList{"User > Brand Link", "B1 ( Brand one )", "B2 ( Brand two )"}));
    EXPECT_TRUE(form.cbLink->isEnabled());

    // The row goes in behind the form's back, so the deletion has to clear links by query in the
    // database and not from anything the form remembers.
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES ('CLK1', 1, 'B2')");
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    form.DBNavigator1->BtnClick(TDBNavigator::Delete);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Delete record ?"});
    // RDB$DATABASE is Firebird's one-row system table; selecting from it brings the three counts
    // back as a single row.
    const auto counts = db::rows(env.db("POSAPP"),
                                 "SELECT (SELECT COUNT(*) FROM MAS_USER_LINK WHERE M_USER = 'CLK1'),"
                                 " (SELECT COUNT(*) FROM MAS_USER_STORE WHERE M_USERCODE = 'CLK1'),"
                                 " (SELECT COUNT(*) FROM MAS_USER WHERE M_CODE = 'CLK1') FROM RDB$DATABASE");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].at(0).toInt(), 0);
    EXPECT_EQ(counts[0].at(1).toInt(), 1);   // the store rows stay
    EXPECT_EQ(counts[0].at(2).toInt(), 0);
}

// Two administrators change one user's links, each dialog opened before
// either's OK: what each added or took away is kept, and a link the other
// took away does not come back.
TEST_F(UserTest, TwoLinkDialogsOnOneUserKeepWhatEachChanged)
{
    addGroup("ADMIN", "F");
    addUser("CLK1", "X");
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('ADMIN', 'CHGMAS')");
    // Link type 1 joins the user to brands, so the brand rows below become the choices in the
    // dialog.
    db::execSql(env.db("POSAPP"), "UPDATE MAS_USER SET M_LINK = 1 WHERE M_CODE = 'CLK1'");
    for (const char *brand : {"B1", "B2", "B3"})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES (?, ?)", {brand, brand});
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES ('CLK1', 1, 'B1')");
    setUser("BOSS", "Boss", "ADMIN", "X");
    TfrmUser form;
    ASSERT_TRUE(form.tblUser().locate("M_CODE", "CLK1"));
    form.data().OpenLinkMaster(1);   // as the Link button opens it for its dialog
    // This only selects; the Include or Exclude button does the moving. The blank after the code
    // keeps B1 from also matching a code such as B10, and other items are deselected.
    const auto move = [](QListWidget *from, const QString &code) {
        for (int i = 0; i < from->count(); ++i)
            from->item(i)->setSelected(from->item(i)->text().startsWith(code + " "));
    };
    const auto links = [&] {
        QStringList out;
        for (const db::Row &r : db::rows(env.db("POSAPP"), "SELECT M_CODE FROM MAS_USER_LINK WHERE M_USER = 'CLK1'"
                                                           " ORDER BY M_CODE"))
            out << r.at(0).toString();
        return out;
    };
    {
        // one adds B2, the other B3
        TDLDlgUserLink a(form), b(form);
        move(a.SrcList, "B2");
        a.IncludeBtnClick();
        a.OKBtnClick();
        move(b.SrcList, "B3");
        b.IncludeBtnClick();
        b.OKBtnClick();
        EXPECT_EQ(links(), (QStringList{"B1", "B2", "B3"}));
    }
    {
        // one takes B2 away, the other adds nothing new but takes B3 away
        TDLDlgUserLink a(form), b(form);
        move(a.DstList, "B2");
        a.ExcludeBtnClick();
        a.OKBtnClick();
        move(b.DstList, "B3");
        b.ExcludeBtnClick();
        b.OKBtnClick();
        EXPECT_EQ(links(), QStringList{"B1"});
    }
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    {
        // the link type changed since the dialog read the links: refused in the program's words
        TDLDlgUserLink a(form);
        // The dialog has read its links for type 1 when the type becomes 2. Saving B2 now would
        // file a brand code under another kind of link, so the save is refused and the table keeps
        // B1.
        db::execSql(env.db("POSAPP"), "UPDATE MAS_USER SET M_LINK = 2 WHERE M_CODE = 'CLK1'");
        move(a.SrcList, "B2");
        a.IncludeBtnClick();
        a.OKBtnClick();
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().startsWith(db::RecordChangedText)) << env.dialogs().last().toStdString();
        EXPECT_EQ(links(), QStringList{"B1"});
    }
}

TEST_F(UserTest, NewCommissionBandAfterDeletingOneOfThree)
{
    TdlgSpCommissionSchema dialog(db::connect("CoUserDB", "POSAPP"));
    EXPECT_EQ(dialog.windowTitle(), "S/p Commission Schema Setup");
    db::Table &schema = dialog.tblSchema();
    db::Table &band = dialog.tblSchemaLink();
    // The schema row is posted before any band is added, since the bands are numbered and stored
    // under its code.
    schema.append();
    schema["M_CODE"].setValue("S1");
    schema.post();
    for (int i = 0; i < 3; ++i) {
        band.append();
        band["M_SALES_FROM"].setValue(i * 1000.0);
        band.post();
        EXPECT_EQ(band["M_ID"].asInteger(), i + 1);
    }
    EXPECT_FALSE(schema["M_DATE_CREATE"].isNull());
    // After band 2 is removed two bands remain, 1 and 3. The next number has to come from the
    // highest, 3 + 1 = 4; counting rows would give 3, which is taken.
    ASSERT_TRUE(band.locate("M_ID", 2));
    band.remove();
    band.append();
    band.post();
    EXPECT_EQ(band["M_ID"].asInteger(), 4);
}

// The built-in administrator makes a group with a few rights and a user in
// it; after switching to that user the main window offers exactly what the
// rights allow.
TEST_F(UserTest, AdministratorSetsUpAGroupAndItsUserSeesItsRights)
{
    RegisterSecurityWindows();
    TdlgFileAccess::StatusPauseMs = 0;
    QString loginId, loginPassword;
    // This maker is registered after the module's own windows so that it supplies the log-in
    // dialog. It reads loginId and loginPassword when called, so assigning them anew is enough to
    // log in as someone else.
    RegisterFeature("TdlgPassword", [&] {
        auto *dialog = new TdlgPassword;
        dialog->edtLogInUser->setText(loginId);
        dialog->edtLogInPassword->setText(loginPassword);
        // The click waits until the dialog's event loop runs. The dialog is also the timer's
        // context, so the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog] { dialog->bbtnOKClick(); });
        return dialog;
    });
    loginId = "SYSDBA";
    loginPassword = TestAdminPassword;
    ASSERT_TRUE(window->RunLogin());
    window->ApplyAccessRights();
    ASSERT_EQ(window->UserGroup, "XXXXXX");

    auto *groups = qobject_cast<TfrmUserGroup *>(window->RunCommand("biUserGroupClick"));
    ASSERT_NE(groups, nullptr) << env.dialogs().last().toStdString();
    groups->DBNavigator1->BtnClick(TDBNavigator::Insert);
    groups->tblUserGroup()["M_CODE"].setValue("CLERK");
    groups->tblUserGroup()["M_DESC"].setValue("Clerks");
    const QStringList granted{"REGION", "STOREX", "PAYMEN", "USERXX"};
    // btnSystemClick blocks while the rights editor is open, so the ticking is queued beforehand
    // and runs once the editor is the active modal window.
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TdlgFileAccess *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        // An entry's position in the catalogue list is also its row in the list widget of that
        // name. The lookup relies on both being in the same order.
        for (const AccessList &list : AccessCatalogue())
            for (size_t i = 0; i < list.entries.size(); ++i)
                if (granted.contains(list.entries[i].code))
                    editor->list(list.listName)->item(int(i))->setCheckState(Qt::Checked);
        env.dialogs().answer(ui::Yes);
        editor->BitBtn1Click();
        // Saving leaves the editor open; rejecting it lets btnSystemClick return.
        editor->reject();
    });
    groups->btnSystemClick();   // posts the new group first
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are you sure want to [SAVE] ?", "[SAVE] done !"}));

    auto *users = qobject_cast<TfrmUser *>(window->RunCommand("biUserClick"));
    ASSERT_NE(users, nullptr);
    users->DBNavigator1->BtnClick(TDBNavigator::Insert);
    users->tblUser()["M_CODE"].setValue("CLK1");
    users->tblUser()["M_DESC"].setValue("First Clerk");
    users->edtPassword->setText("CLERK123");
    // As setText alone emits no textEdited, the signal is sent by hand here as well.
    emit users->edtPassword->textEdited(users->edtPassword->text());
    users->cbGroupDesc->choose("CLERK");
    users->DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_EQ(storedPassword("CLK1"), EncodePassword("CLERK123", PasswordKey));
    // The value is 23:59 on 30 December 1899, day zero of Delphi-style date values, so the column
    // carries a time of day and no real date.
    db::execSql(env.db("POSAPP"), "UPDATE MAS_USER SET M_DATETO = ? WHERE M_CODE = 'CLK1'",
                {QDateTime(QDate(1899, 12, 30), QTime(23, 59))});

    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);   // "Are You Sure To Log Off ?"
    loginId = "CLK1";
    loginPassword = "CLERK123";
    window->LogOnAsDifferentUser1Click();
    // The log-on must have succeeded before the menu is judged, otherwise the checks below would
    // describe the administrator's menu; the messages are printed to show why it was refused.
    ASSERT_EQ(window->UserCode, "CLK1") << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(window->UserGroup, "CLERK");

    QStringList visible;
    // The codes are gathered in the order of HiddenItems, not in that of the grants, so STOREX
    // follows REGION but PAYMEN comes last. Entries without a bar item are skipped.
    for (const HiddenItem &h : HiddenItems())
        if (QToolButton *item = window->navBar()->item(h.item); item && !item->isHidden())
            visible << h.code;
    EXPECT_EQ(visible, (QStringList{"REGION", "STOREX", "USERXX", "PAYMEN"}));
    // These two items belong to rights the group did not get, so the new user can open the user
    // list but not change groups or their rights.
    EXPECT_TRUE(window->navBar()->item("biGroupAccess")->isHidden());
    EXPECT_TRUE(window->navBar()->item("biUserGroup")->isHidden());
}

// A new schema's first band is 1 whatever other schemas hold, and two users
// adding a band to one schema at the same moment (both having read the same
// highest number) still save two different numbers.
TEST_F(UserTest, BandsAreNumberedWithinTheirSchemaAndConcurrentAddsGetDifferentNumbers)
{
    db::Database app = env.db("POSAPP");
    for (const char *schema : {"S1", "S2"})
        db::exec(app, "INSERT INTO MAS_SP_SCHEMA (M_CODE) VALUES (?)", {schema});
    // S1 starts with bands 1 to 3 and S2 with none, which makes a number taken across all schemas
    // differ from one taken within a schema.
    for (int id = 1; id <= 3; ++id)
        db::exec(app, "INSERT INTO MAS_SP_SCHEMA_LINK (M_SCHEMA_CODE, M_ID) VALUES ('S1', ?)", {id});
    {
        // Each module has its own connection, so they behave as two workstations. The block ends
        // before the connections are closed below, which destroys the modules first.
        TdmSpCommissionSchema mine(db::connect("CoSchemaMine", "POSAPP"));
        TdmSpCommissionSchema theirs(db::connect("CoSchemaTheirs", "POSAPP"));
        mine.Open();
        theirs.Open();

        // S2 is empty, so its first band is 1; the highest number in the whole table would have
        // led to 4.
        ASSERT_TRUE(mine.tblSchema().locate("M_CODE", "S2"));
        mine.tblSchemaLink().append();
        mine.tblSchemaLink().post();
        EXPECT_EQ(mine.tblSchemaLink()["M_ID"].asInteger(), 1);

        ASSERT_TRUE(mine.tblSchema().locate("M_CODE", "S1"));
        ASSERT_TRUE(theirs.tblSchema().locate("M_CODE", "S1"));
        // Both rows are appended before either is posted, so both read 3 as the highest and show
        // 4. The number shown while inserting is therefore provisional, and code must read M_ID
        // again after the post.
        mine.tblSchemaLink().append();
        theirs.tblSchemaLink().append();
        EXPECT_EQ(mine.tblSchemaLink()["M_ID"].asInteger(), 4);
        EXPECT_EQ(theirs.tblSchemaLink()["M_ID"].asInteger(), 4);
        mine.tblSchemaLink().post();
        theirs.tblSchemaLink().post();   // 4 is taken meanwhile: the next number
        EXPECT_EQ(theirs.tblSchemaLink()["M_ID"].asInteger(), 5);
        // Browse state means that the second post went through after renumbering, without leaving
        // the row open or troubling the user with a message.
        EXPECT_EQ(theirs.tblSchemaLink().state(), db::Dataset::State::Browse);
    }
    db::disconnect("CoSchemaMine");
    db::disconnect("CoSchemaTheirs");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    QStringList bands;
    for (const db::Row &row : db::rows(app, "SELECT M_SCHEMA_CODE, M_ID FROM MAS_SP_SCHEMA_LINK"
                                            " ORDER BY M_SCHEMA_CODE, M_ID"))
        bands << row.at(0).toString() + "/" + row.at(1).toString();
    EXPECT_EQ(bands, (QStringList{"S1/1", "S1/2", "S1/3", "S1/4", "S1/5", "S2/1"}));
}

// "Time From" and "Birthday" take the typed value whole, masked by their
// pictures, and check it when the field is left.
TEST_F(UserTest, TimeAndBirthdayAreTypedWholeAndCheckedWhenLeft)
{
    addGroup("CLERK", "F");
    addUser("CLK1", EncodePassword("CLERK123", PasswordKey));
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    TfrmUser form;
    // The form is shown and activated because the checks hang on focus changes, which an inactive
    // window does not reliably deliver.
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    db::Table &u = form.tblUser();
    EXPECT_EQ(form.edtTimeFrom->text(), "08:30");
    // In a Qt input mask a 9 takes an optional-free digit position and the part after the
    // semicolon sets the blank sign, so both fields show their separators and underscores for what
    // is missing.
    EXPECT_EQ(form.edtTimeFrom->inputMask(), "99:99;_");
    EXPECT_EQ(form.edtBirthday->inputMask(), "99/99/9999;_");

    // Moving the focus here makes the field left behind store its value. Selecting all first lets
    // the typed keys replace the old text from the start of the mask.
    const auto type = [](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    type(form.edtTimeFrom, "07:45");
    type(form.edtBirthday, "15/08/1990");   // leaving Time From stored it
    EXPECT_EQ(u["M_DATEFROM"].asDateTime().time(), QTime(7, 45));
    // 25:00 fits the mask, which checks digits only, so the range has to be checked when the field
    // is left.
    type(form.edtTimeTo, "25:00");          // leaving Birthday stored it
    EXPECT_EQ(u["M_BIRTHDAY"].asDate(), QDate(1990, 8, 15));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    form.DBEdit2->setFocus();               // leaving Time To refuses it
    EXPECT_EQ(env.dialogs().texts(), QStringList{"'25:00' is not a valid time"});
    // the refused text stays, with the focus, to be mended; nothing is saved meanwhile
    QApplication::processEvents();
    EXPECT_EQ(form.edtTimeTo->text(), "25:00");
    EXPECT_EQ(QApplication::focusWidget(), form.edtTimeTo);
    // Posting while a field holds a refused value must not save the other fields either. The row
    // stays in edit mode and the birthday, though already accepted into it, is still null in the
    // database, which reads as an invalid QDate.
    form.DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_TRUE(u.inEditMode());
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_BIRTHDAY FROM MAS_USER WHERE M_CODE = 'CLK1'").toDateTime().date(),
              QDate());
    type(form.edtTimeTo, "17:30");
    // The focus is still in Time To when Post is pressed, so posting has to take in the field
    // being edited; 17:30 would be lost otherwise.
    form.DBNavigator1->BtnClick(TDBNavigator::Post);
    const auto row = db::rows(env.db("POSAPP"), "SELECT M_DATEFROM, M_DATETO, M_BIRTHDAY FROM MAS_USER WHERE M_CODE = 'CLK1'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].at(0).toDateTime().time(), QTime(7, 45));
    EXPECT_EQ(row[0].at(1).toDateTime().time(), QTime(17, 30));
    EXPECT_EQ(row[0].at(2).toDateTime().date(), QDate(1990, 8, 15));
}

TEST_F(UserTest, EnterMovesOnInTheRecordPageWhenTheSettingSaysSo)
{
    addGroup("CLERK", "F");
    addUser("CLK1", "X");
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    for (const QString setting : {"T", "F"}) {
        SCOPED_TRACE(setting.toStdString());
        // The setting is changed before the form is made, and a new form is built for each value.
        ENTER_TO_TAB = setting;
        TfrmUser form;
        form.show();
        form.activateWindow();
        form.DBEdit2->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), form.DBEdit2);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form.DBEdit2, &press);
        // With T the Return key moves on from DBEdit2 to DBEdit3; with F the focus stays where it
        // was.
        EXPECT_EQ(QApplication::focusWidget(), setting == "T" ? form.DBEdit3 : form.DBEdit2);
    }
    // The setting is global, so it is put back to F for the tests that follow.
    ENTER_TO_TAB = "F";
}

// The user window's Page menu shows either page; editing a user or a group
// shows its Record page.
TEST_F(UserTest, PageMenuAndEditingShowTheirPages)
{
    addGroup("CLERK", "F");
    addUser("CLK1", "X");
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    // The makers return the common base class, so one loop serves both windows. Browse1 is usable
    // only in the user window, and the menu steps are skipped for the other.
    const struct {
        const char *window;
        std::function<TfrmMasterFile *()> make;
        bool browseMenu;
    } cases[] = {{"user", [] { return new TfrmUser; }, true},
                 {"user group", [] { return new TfrmUserGroup; }, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<TfrmMasterFile> form(c.make());
        EXPECT_EQ(form->menuItem("Browse1")->isEnabled(), c.browseMenu);
        if (c.browseMenu) {
            form->menuItem("Browse1")->trigger();
            EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
            form->menuItem("Edit1")->trigger();
            EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
        }
        // The browse page is chosen first, so that the Edit button has a page change to make and
        // the check cannot pass by chance.
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        form->DBNavigator1->BtnClick(TDBNavigator::Edit);
        EXPECT_EQ(form->tblMaster().state(), db::Dataset::State::Edit);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
        // Cancelling ends the edit before the form is destroyed at the end of the pass.
        form->DBNavigator1->BtnClick(TDBNavigator::Cancel);
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

namespace {
// Lays out what the dialog would preview as plain text.
class TextOutput : public ReportOutput {
public:
    // The object installs itself as the report output while it lives and removes itself when
    // destroyed, so listings printed in between end up in the text file.
    explicit TextOutput(QString path) : m_path(std::move(path)) { install(this); }
    ~TextOutput() override { install(nullptr); }
    void preview(report::Report &report, QWidget *) override { report.exportText(m_path); }
    // Which of the marks each line of the text holds, line by line.
    QStringList marks(const QStringList &wanted) const
    {
        // Marks are returned in the order of the lines, and one that occurs on several lines is
        // returned several times. The result thus shows which store stands under which user. A
        // file that cannot be opened yields a text that matches no expected list.
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {"<no output>"};
        QStringList found;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
            for (const QString &mark : wanted)
                if (line.contains(mark))
                    found << mark;
        return found;
    }

private:
    QString m_path;
};
} // namespace

TEST_F(UserTest, UserListingsPrintEachUsersStoresAndTheUsersOfEachGroup)
{
    LISTING = env.path("Listing");
    addGroup("CASH", "F");
    addGroup("MGR", "F");
    addUser("ANN", "X", "CASH");
    addUser("BOB", "X", "MGR");
    addUser("CAT", "X", "CASH");
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S01', 'Main Street', 'P1')");
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S02', 'Harbour', 'P1')");
    // ANN has two stores, CAT one and BOB none, so the listing must cope with users with several
    // and with no detail lines.
    for (const auto &[user, store] : {std::pair{"ANN", "S01"}, {"ANN", "S02"}, {"CAT", "S02"}})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER_STORE (M_USERCODE, M_STORE) VALUES (?, ?)", {user, store});
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    TfrmUser form;
    TextOutput output(env.path("listing.txt"));
    const QStringList marks{"Group CASH", "Group MGR", "Name of ANN", "Name of BOB", "Name of CAT",
                            "Main Street", "Harbour"};

    {
        TdlgUserDoc doc(form);
        EXPECT_EQ(doc.documentItems(), QStringList{"User"});
        doc.BitBtn1Click();
    }
    // Harbour appears twice, once under ANN and once under CAT. BOB is followed directly by the
    // next name, so a user without stores is still printed.
    EXPECT_EQ(output.marks(marks), (QStringList{"Name of ANN", "Main Street", "Harbour", "Name of BOB",
                                                "Name of CAT", "Harbour"}));
    {
        TdlgUserDocG doc(form);
        EXPECT_EQ(doc.documentItems(), QStringList{"User By Group"});
        doc.BitBtn1Click();
    }
    // Groups come in code order with their users below, so CAT precedes BOB. The store names are
    // absent, which also shows that the text of the first listing has been replaced.
    EXPECT_EQ(output.marks(marks),
              (QStringList{"Group CASH", "Name of ANN", "Name of CAT", "Group MGR", "Name of BOB"}));
    EXPECT_EQ(form.tblUser().indexFieldNames(), "M_CODE");   // the window's order comes back
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

// A connection failure while a user or group window is created is shown and
// opens nothing; the program goes on, and opens the window once the database
// is there again.
TEST_F(UserTest, AWindowWhoseDatabaseCannotBeOpenedSaysSoAndOpensNothing)
{
    RegisterSecurityWindows();
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    UserTimeTo = 9999;
    // The alias made to fail is not the one the named connection uses elsewhere in these tests:
    // CoUserDB goes to POSAPP and CoUserGroupDB to POSSYS. A connection already opened when the
    // failure strikes must therefore be closed again.
    const struct {
        const char *command, *caption, *instance, *alias, *opened;
    } cases[] = {{"biUserClick", "User", "frmUser", "POSSYS", "CoUserDB"},
                 {"biUserGroupClick", "User Group", "frmUserGroup", "POSSTK", "CoUserGroupDB"}};
    db::AliasTable &aliases = db::AliasTable::instance();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        env.dialogs().clear();
        const QString file = aliases.serverName(c.alias);
        aliases.set(c.alias, env.path("missing/none.fdb"));
        QWidget *opened = window->RunCommand(c.command);
        // The right path is restored before the first check, so the second attempt below and later
        // windows find the database again.
        aliases.set(c.alias, file);
        EXPECT_EQ(opened, nullptr);
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
        // The failed window must leave no trace: no entry in the list of open forms, no instance
        // and no connection. Any of these could make the next command believe that the window is
        // already open.
        EXPECT_FALSE(window->FormOpened().contains(c.caption));
        EXPECT_EQ(window->instance(c.instance), nullptr);
        EXPECT_FALSE(db::isConnected(c.opened));

        env.dialogs().clear();
        EXPECT_NE(window->RunCommand(c.command), nullptr);
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    }
    EXPECT_EQ(window->FormOpened(), (QStringList{"User", "User Group"}));
    window->CloseAllForm1Click();
    // Objects handed to deleteLater are destroyed by an event loop, and none runs here. Sending
    // the deferred deletions by hand destroys the closed windows before the fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
