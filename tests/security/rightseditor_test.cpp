/*
 * Checks how a group's rights are read, ticked and saved, both through the editor window and
 * through the rights object on its own. A group's rows are opened first, loaded into a held set,
 * changed there, and written on save as the difference from what was loaded. The tests then read
 * the table again through the environment's own database handle, and compare the editor's memo
 * lines, which record each reading, removal and writing step. Concurrent edits, repeated commands
 * and a failing insert show that a save is one unit that touches nothing but its own changes.
 */
#include "SecurityFixture.h"

#include "security/dlg_FileAccess.h"
#include "security/dm_UserGroupAccess.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "tests/support/RunProbe.h"

#include <QListWidget>
#include <QPushButton>
#include "platform/db/Sql.h"
#include <QTabWidget>
#include <QToolButton>

namespace {
const QString SaveQuestion = "Are you sure want to [SAVE] ?";
const QString SaveDone = "[SAVE] done !";
} // namespace

class RightsEditorTest : public SecurityTest {
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        TdlgFileAccess::StatusPauseMs = 0;
        setUser("SYSDBA", "SYSTEM ADMINISTRATOR", "XXXXXX", "X");
        // The editor's query and table share this named connection, while rights() reads through
        // env.db. The checks thus look at the table and not at what the editor's own datasets
        // hold.
        sys = db::connect("CoUserGroupDB", "POSSYS");
        qryusr = std::make_unique<db::Query>(sys);
        tblAccess = std::make_unique<db::Table>(sys, "MAS_USERGROUPACCESS");
        tblAccess->setIndexFieldNames("M_CODE");
    }

    // The query and table go first, then the handle, and only then is the named connection closed,
    // so nothing of the fixture still uses it at that point. The base tear-down comes last because
    // the set-up of the base ran first.
    void TearDown() override
    {
        qryusr.reset();
        tblAccess.reset();
        sys = db::Database();
        db::disconnect("CoUserGroupDB");
        SecurityTest::TearDown();
    }

    // The codes come back in alphabetical order, so expected lists must be written that way,
    // whatever the order of granting.
    QStringList rights(const QString &group)
    {
        QStringList codes;
        for (const db::Row &row :
             db::rows(env.db("POSSYS"), "SELECT M_ACCESS FROM MAS_USERGROUPACCESS WHERE M_CODE = ? ORDER BY M_ACCESS", {group}))
            codes << row.at(0).toString();
        return codes;
    }

    // As the group window opens the editor: its query on the group's rows first.
    std::unique_ptr<TdlgFileAccess> openEditor(const QString &group, AccessArea area)
    {
        OpenGroupRights(*qryusr, group);
        auto editor = std::make_unique<TdlgFileAccess>(*qryusr, *tblAccess, group);
        // The editor is given the fixture's query and table. Tests hold it in a local variable, so
        // it is destroyed before TearDown releases them.
        editor->PrepareArea(area);
        return editor;
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    static int tickedIn(QListWidget *list)
    {
        // The comparison adds 1 for a fully checked item and 0 otherwise; a partly checked one
        // would not count.
        int n = 0;
        for (int i = 0; i < list->count(); ++i)
            n += list->item(i)->checkState() == Qt::Checked;
        return n;
    }

    db::Database sys;
    std::unique_ptr<db::Query> qryusr;
    std::unique_ptr<db::Table> tblAccess;
};

// With no rights held, the lists are still walked and each reports a count of 0, but the closing
// "Normal End" line does not appear.
TEST_F(RightsEditorTest, GroupWithoutRightsReadsNothing)
{
    addGroup("EMPTY", "F");
    auto editor = openEditor("EMPTY", AccessArea::System);
    EXPECT_TRUE(editor->TickedCodes().isEmpty());
    const QStringList memo = editor->MemoLines();
    EXPECT_FALSE(memo.contains("Reading | Normal End"));
    ASSERT_EQ(memo.size(), 25);   // 24 reading lines and the tax line
    // The tax line is a heading without a count, so it is the one line excused from ending in 0.
    // It stands at index 17, directly before the list it introduces at index 18.
    for (const QString &line : memo) {
        if (line != "Reading | MIRT | TAX ") {
            EXPECT_TRUE(line.endsWith(" | 0")) << line.toStdString();
        }
    }
    EXPECT_EQ(memo.at(0), "Reading | System Configure | 0");
    EXPECT_EQ(memo.at(17), "Reading | MIRT | TAX ");
    EXPECT_EQ(memo.at(18), "Reading | MIRT | Pos Function/TAX | 0");
    EXPECT_TRUE(editor->lblStatus->text().isEmpty());
}

TEST_F(RightsEditorTest, ReadingTicksTheHeldCodesAndListsOtherAreas)
{
    addGroup("ADMIN", "F");
    // The five codes are spread over several areas, so reading must tick all of them although the
    // editor is opened for Reporting only.
    grant("ADMIN", {"REGION", "PAYMEN", "BALANA", "TRVOID", "EXMP07"});
    auto editor = openEditor("ADMIN", AccessArea::Reporting);
    EXPECT_EQ(editor->windowTitle(), "Group Access | Dravlin Reporting | ADMIN");
    EXPECT_EQ(editor->TickedCodes(), (QStringList{"REGION", "PAYMEN", "BALANA", "TRVOID", "EXMP07"}));
    const QStringList memo = editor->MemoLines();
    EXPECT_EQ(memo.first(), "Reading | Normal End");
    EXPECT_TRUE(memo.contains("Reading | Dravlin Syetem | Store Setting | 1"));
    EXPECT_TRUE(memo.contains("Reading | MIRT | Pos Function/TAX | 2"));

    QStringList others;
    for (int i = 0; i < editor->lbOtherAreas->count(); ++i)
        others << editor->lbOtherAreas->item(i)->text();
    // BALANA is missing here because it belongs to the area being shown. The other four of the
    // five held codes are listed with their descriptions, so the administrator sees rights whose
    // pages are hidden.
    EXPECT_EQ(others, (QStringList{"REGION | Region", "PAYMEN | Payment", "TRVOID | Transaction Void",
                                   "EXMP07 | Exempt All"}));

    QTabWidget *tabs = editor->PageControl1;
    EXPECT_EQ(tabs->currentWidget(), editor->page(AccessPage::OfficeReporting));
    // Pages of other areas are hidden, while the log and the list of other areas stay reachable
    // whichever area is opened.
    for (AccessPage p : {AccessPage::SystemConfigure, AccessPage::DravlinSystem,
                         AccessPage::StockInventory, AccessPage::MirtSystem})
        EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(editor->page(p))));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(editor->tsLog)));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(editor->tsOther)));
}

TEST_F(RightsEditorTest, TickAllChangesTheActiveListOfEachPageOfTheArea)
{
    addGroup("ADMIN", "F");
    auto editor = openEditor("ADMIN", AccessArea::System);
    // Choosing a category makes its list the active one of that page and marks its button bold.
    // The tick-all command below then works on lvFMSecurity instead of the page's first list.
    editor->CategoryClick(AccessPage::DravlinSystem, 2);   // Security Setup
    EXPECT_TRUE(editor->categoryButton(AccessPage::DravlinSystem, 2)->font().bold());
    EXPECT_FALSE(editor->categoryButton(AccessPage::DravlinSystem, 0)->font().bold());
    editor->BitBtn3Click(editor->BitBtn3);
    EXPECT_EQ(tickedIn(editor->list("lvAllSetup")), 1);
    EXPECT_EQ(tickedIn(editor->list("lvFMSecurity")), 9);
    EXPECT_EQ(tickedIn(editor->list("lvStkAR")), 7);
    // 1 + 9 + 7 = 17, the sum of the three active lists, so a larger figure would mean that a list
    // out of sight was ticked as well.
    EXPECT_EQ(editor->TickedCodes().size(), 17);   // no other list changed

    // Both buttons share one handler, which tells them apart by the button passed in: BitBtn3
    // ticks and BitBtn4 clears.
    editor->BitBtn3Click(editor->BitBtn4);
    EXPECT_TRUE(editor->TickedCodes().isEmpty());
}

TEST_F(RightsEditorTest, SaveFromOneAreaWritesWhatChangedInEveryList)
{
    addGroup("AB", "F");
    const QStringList held{"BALANA", "CHGMAS", "GROUPA", "REGION", "TRVOID"};
    grant("AB", held);
    {
        // nothing changed: nothing written
        auto editor = openEditor("AB", AccessArea::Pos);
        // The answer is queued before the click because the handler asks its question and goes on
        // within the same call.
        env.dialogs().answer(ui::Yes);
        editor->BitBtn1Click();
        EXPECT_EQ(env.dialogs().texts(), (QStringList{SaveQuestion, SaveDone}));
        // The editor was opened for Pos, yet codes of other areas are held too. They must survive,
        // so saving may not be limited to, or rebuilt from, the visible pages.
        EXPECT_EQ(rights("AB"), held);
        const QStringList memo = editor->MemoLines();
        EXPECT_TRUE(memo.filter("CLEAR").isEmpty());
        EXPECT_TRUE(memo.filter("Writing | AB |").isEmpty());
        // The memo must show no clearing, writing or removing line at all. An outcome that merely
        // looks the same, reached by deleting and inserting everything again, would fail here.
        EXPECT_TRUE(memo.filter("Removing |").isEmpty());
        EXPECT_EQ(memo.last(), "XXXXX | BitBtn1Click(nil) [Normal End]");
        EXPECT_TRUE(editor->BitBtn1->isEnabled());
        EXPECT_TRUE(editor->lblStatus->text().isEmpty());
    }
    env.dialogs().clear();
    {
        // new ticks and a removed one are saved; a No to the question saves nothing
        auto editor = openEditor("AB", AccessArea::System);
        editor->list("lvFMOthers")->item(0)->setCheckState(Qt::Unchecked);   // CHGMAS
        editor->list("lvFMOthers")->item(1)->setCheckState(Qt::Checked);     // DELMAS
        // The same editor is used for the No and the Yes, so the refusal must also keep the
        // pending ticks for the second attempt.
        env.dialogs().answer(ui::No);
        editor->BitBtn1Click();
        EXPECT_EQ(rights("AB"), held);
        env.dialogs().answer(ui::Yes);
        editor->BitBtn1Click();
        EXPECT_EQ(rights("AB"), (QStringList{"BALANA", "DELMAS", "GROUPA", "REGION", "TRVOID"}));
        const QStringList memo = editor->MemoLines();
        EXPECT_TRUE(memo.contains("Removing | AB | CHGMAS | Allow To Change All Maintenance Files"))
            << memo.join("\n").toStdString();
        // Exactly one writing line: the four codes that stayed ticked are not written again.
        EXPECT_EQ(memo.filter("Writing | AB |"), QStringList{"Writing | AB | DELMAS | Allow To Delete All Maintenance Files"});
    }
}

// Two administrators edit one group's rights, the second's editor opened
// before the first saved: each save writes only what its administrator
// changed, so the first's grant stays and a right the first took away
// does not come back.
TEST_F(RightsEditorTest, TwoAdministratorsKeepEachOthersChanges)
{
    addGroup("AB", "F");
    grant("AB", {"CHGMAS", "REGION"});
    // The second administrator gets a connection of their own, so the two rights objects share no
    // query, table or connection.
    const db::Database other = db::connect("CoUserGroupDB2", "POSSYS");
    db::Query otherQuery(other);
    db::Table otherAccess(other, "MAS_USERGROUPACCESS");
    OpenGroupRights(otherQuery, "AB");
    TGroupRights second(otherQuery, otherAccess, "AB");
    second.Load();   // read before the first saves

    OpenGroupRights(*qryusr, "AB");
    TGroupRights first(*qryusr, *tblAccess, "AB");
    first.Load();
    first.set("DELMAS", true);    // granted
    first.set("REGION", false);   // taken away
    // The empty argument supplies no callbacks, so saving has to work without a progress or log
    // receiver.
    first.Save({});
    EXPECT_EQ(rights("AB"), (QStringList{"CHGMAS", "DELMAS"}));

    second.set("GROUPA", true);
    // This set was loaded with CHGMAS and REGION, so it still holds REGION and knows nothing of
    // DELMAS. Its only difference from that reading is GROUPA. Writing the full set instead would
    // bring REGION back, and deleting what it lacks would remove DELMAS.
    second.Save({});
    db::disconnect("CoUserGroupDB2");
    EXPECT_EQ(rights("AB"), (QStringList{"CHGMAS", "DELMAS", "GROUPA"}));
}

// Esc, the close and a second click of Save and every other command fired
// while the rights are written are refused: the rights are written once.
TEST_F(RightsEditorTest, SaveRefusesEscCloseAndASecondClick)
{
    addGroup("AB", "F");
    const QStringList held{"BALANA", "CHGMAS", "GROUPA", "REGION", "TRVOID"};
    grant("AB", held);
    auto editor = openEditor("AB", AccessArea::Pos);
    // The window has to be shown because a real mouse click is sent and its visibility is checked
    // afterwards.
    editor->show();
    env.dialogs().answer(ui::Yes);
    {
        // The probe is created before the click and asked for its findings afterwards, so it spans
        // the whole save, including the time in which other commands are tried.
        testsupport::RunProbe probe;
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter(SaveDone).size(), 1);
    EXPECT_EQ(env.dialogs().texts().filter(SaveQuestion).size(), 1) << "asked once";
    EXPECT_EQ(rights("AB"), held);
    // One closing line in the memo proves that the save ran through once; the message counts above
    // could not show a silent second run.
    EXPECT_EQ(editor->MemoLines().filter("[Normal End]").size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->BitBtn1->isEnabled());
}

TEST_F(RightsEditorTest, FailureInTheMiddleKeepsTheOldRights)
{
    // In the script below, SET TERM changes the statement terminator to ^, so that the semicolons
    // inside the trigger body do not end the CREATE TRIGGER statement early.
    addGroup("ADMIN", "F");
    const QStringList held{"CHGMAS", "REGION"};
    grant("ADMIN", held);
    // The database refuses one of the codes: the inserts before it ran already.
    db::runScript(env.db("POSSYS"),
                  "CREATE EXCEPTION E_REFUSED 'Right refused';\n"
                  "SET TERM ^ ;\n"
                  "CREATE TRIGGER T_REFUSE FOR MAS_USERGROUPACCESS BEFORE INSERT AS BEGIN\n"
                  "  IF (NEW.M_ACCESS = 'QUOTAT') THEN EXCEPTION E_REFUSED;\n"
                  "END^\n"
                  "SET TERM ; ^\n");
    auto editor = openEditor("ADMIN", AccessArea::System);
    editor->list("lvFMStore")->item(2)->setCheckState(Qt::Checked);   // STOREX
    editor->list("lvStkAR")->item(0)->setCheckState(Qt::Checked);     // QUOTAT
    env.dialogs().answer(ui::Yes);
    editor->BitBtn1Click();

    // STOREX was ticked along with the refused QUOTAT. It must be absent too, since the whole save
    // is rolled back and not just the failing insert.
    EXPECT_EQ(rights("ADMIN"), held);
    const QStringList texts = env.dialogs().texts();
    // The two messages are the question and the error; the size is asserted first because the next
    // lines index into the list.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains("Right refused")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].endsWith("\r\nThe database will be roll back."));
    EXPECT_FALSE(texts.contains(SaveDone));
    const QStringList memo = editor->MemoLines();
    EXPECT_TRUE(memo.contains("Writing | ADMIN | QUOTAT | Quotation | Error End"));
    EXPECT_EQ(memo.last(), "XXXXX | BitBtn1Click(nil) [Roll Back]");
    // The button must come back after a failure as well, or the administrator could not try again.
    EXPECT_TRUE(editor->BitBtn1->isEnabled());
    EXPECT_TRUE(logText().contains("Roll Back"));
}

// The rights are data of their own: read, changed and saved without the
// editor; the save leaves the group's reading query as it was.
TEST_F(RightsEditorTest, GroupRightsAreReadChangedAndSavedAsData)
{
    addGroup("AB", "F");
    grant("AB", {"CHGMAS", "REGION", "ZZZZZZ"});   // ZZZZZZ: a code the catalogue does not know
    OpenGroupRights(*qryusr, "AB");
    // The query's text is remembered so that the check after saving can prove that Save did not
    // leave a statement of its own in the shared query.
    const QString reading = qryusr->sql();
    TGroupRights held(*qryusr, *tblAccess, "AB");
    held.Load();
    EXPECT_TRUE(held.holds("CHGMAS"));
    EXPECT_TRUE(held.holds("ZZZZZZ"));
    held.set("CHGMAS", false);
    held.set("DELMAS", true);
    // ZZZZZZ answers to holds() but is not among codes(), which covers catalogue entries only. The
    // save therefore treats it as a right to remove.
    EXPECT_EQ(sorted(held.codes()), (QStringList{"DELMAS", "REGION"}));

    QStringList log;
    held.Save({nullptr, [&](const QString &line) { log << line; }});
    EXPECT_EQ(rights("AB"), (QStringList{"DELMAS", "REGION"}));
    ASSERT_FALSE(log.isEmpty());
    // Removals come before writings. The line for ZZZZZZ ends after the code because there is no
    // catalogue description to add.
    EXPECT_EQ(log, (QStringList{"Removing | AB | CHGMAS | Allow To Change All Maintenance Files", "Removing | AB | ZZZZZZ",
                                "Writing | AB | DELMAS | Allow To Delete All Maintenance Files"}));
    EXPECT_EQ(qryusr->sql(), reading);
    // After a refresh the restored query must find the two saved rows, DELMAS and REGION, and not
    // the three read at first.
    qryusr->refresh();
    int rows = 0;
    for (qryusr->first(); !qryusr->eof(); qryusr->next())
        ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}
