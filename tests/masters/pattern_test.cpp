/*
 * Checks the behaviour that master windows share through TfrmMasterFile: saving, stamping,
 * logging, rights, copy and paste, keys, closing, and opening from the main window. Some tests run
 * the same steps over a table of three windows, and one uses a window defined here to show that a
 * definition can add a column and a page. A typical test grants rights, opens a window, works its
 * navigator and then compares the master table, the stamps, the log and the recorded dialogs.
 * Answers to dialogs are queued before the action that asks, because the dialog opens inside that
 * action. Windows opened through the main window are deleted later by Qt, so those tests send the
 * deferred deletes before checking that a window is gone.
 */
#include "MastersFixture.h"

#include "masters/Register.h"
#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"
#include "platform/ui/DataGrid.h"
#include "shell/CopyDSRec.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

using Nav = TDBNavigator;

// One window to run the shared steps on. make returns a new window that the caller must own; alias
// and table say where its records are stored, and stamp is its key among the file stamps.
struct MasterCase {
    const char *name;
    std::function<TfrmMasterFile *()> make;
    QString alias;
    QString table;
    QString stamp;
};

const std::vector<MasterCase> &masterCases()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const std::vector<MasterCase> cases = {
        {"store group", [] { return new TfrmStoreGroup; }, "POSSYS", "MAS_STORETYPE", "STORET"},
        {"store region", [] { return new TfrmStoreRegion; }, "POSSYS", "MAS_REGION", "REGION"},
        {"terminal class", [] { return new TfrmTerminalClass; }, "POSAPP", "MAS_WSCLASS", "TERMCL"},
    };
    return cases;
}

// A master of its own: store groups with their minimum level as a third
// browse column, and a page of their own to type it on.
class TfrmLevelGroup : public TfrmMasterFile {
public:
    // Static because the constructor hands it to the base class before any member of this class
    // exists. The local static keeps the definition alive for all windows made from it.
    static const MasterFileDef &Def()
    {
        // The lambda fills the definition step by step and still leaves the result const.
        static const MasterFileDef def = [] {
            MasterFileDef d("Level Group", "LevelGroup", "MAS_STORETYPE", "POSSYS", "CoLevelGroupDB",
                            "CoLevelGroupStk", "LEVELG");
            // M_MINLEVEL is listed as a sort field besides the code; the test below clicks its
            // title and expects the order to change to it.
            d.sortFields = {"M_CODE", "M_MINLEVEL"};
            d.listing = {"Level Group", "Level Group.rtm", "Level Group Listing", {}};
            // The order here is the grid's order, so Min Level is column 2 when counted from 0.
            d.columns = {ui::column("M_CODE", "Code", 10, ui::EditorKind::ReadOnly),
                         ui::column("M_DESC", "Description", 30, ui::EditorKind::ReadOnly),
                         ui::column("M_MINLEVEL", "Min Level", 10, ui::EditorKind::ReadOnly)};
            return d;
        }();
        return def;
    }

    TfrmLevelGroup() : TfrmMasterFile(Def())
    {
        // The base constructor has already made the Browse and Record pages, so this one becomes
        // the third tab.
        TabLevels = AddPage("TabLevels", "Levels");
        edtMinLevel = AddEdit(TabLevels, "edtMinLevel", "M_MINLEVEL");
    }

    QWidget *TabLevels = nullptr;
    TDBEdit *edtMinLevel = nullptr;
};

// QLineEdit emits textEdited for user input but not for setText, so the signal is sent by hand to
// make the edit act as if the user had typed.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

// A null code leaves M_CODE untouched, which is how a test leaves the code out; an empty but
// non-null string would still be set.
void typeRecord(db::Table &t, const QString &code, const QString &desc)
{
    if (!code.isNull())
        t["M_CODE"].setValue(code);
    t["M_DESC"].setValue(desc);
}

} // namespace

TEST_F(MastersTest, SavesStampTheFileOnceAndLogTheCode)
{
    grant({"CHGMAS", "DELMAS"});
    const QDateTime t1(QDate(2024, 3, 1), QTime(9, 15, 0));
    const QDateTime t2(QDate(2024, 3, 2), QTime(16, 40, 5));
    for (const MasterCase &c : masterCases()) {
        SCOPED_TRACE(c.name);
        // STORET gives "STO", REGION "REG" and TERMCL "TER". The log is not emptied between
        // rounds, so a shared code would mix up the counts.
        const QString code = c.stamp.left(3);   // each master its own code, for its log lines
        // Owned per round, so each window is destroyed before the next one opens.
        std::unique_ptr<TfrmMasterFile> frm(c.make());
        db::Table &t = frm->tblMaster();
        EXPECT_EQ(frm->PageControl1->currentWidget(), frm->TabSheet2);

        SetClockForTests([&] { return t1; });
        frm->DBNavigator1->BtnClick(Nav::Insert);
        ASSERT_EQ(t.state(), db::Dataset::State::Insert);
        // The code can be typed only while inserting: it is open here and read-only again once the
        // record is posted.
        EXPECT_FALSE(frm->DBEdit1->isReadOnly());
        typeRecord(t, code, "First");
        frm->DBNavigator1->BtnClick(Nav::Post);
        EXPECT_EQ(t.state(), db::Dataset::State::Browse);
        EXPECT_EQ(codes(c.alias, c.table), QStringList{code});
        EXPECT_EQ(stamps().value(c.stamp), t1);
        EXPECT_EQ(logCount("Post", code), 1);
        EXPECT_TRUE(t["M_CODE"].readOnly());

        // a change keeps the code and moves the same stamp row on
        SetClockForTests([&] { return t2; });
        frm->DBNavigator1->BtnClick(Nav::Edit);
        // The code is protected twice during a change: its edit is disabled, and the field itself
        // throws on a new value.
        EXPECT_FALSE(frm->DBEdit1->isEnabled());
        EXPECT_THROW(t["M_CODE"].setValue("ZZ"), db::DatasetError);
        t["M_DESC"].setValue("Changed");
        frm->DBNavigator1->BtnClick(Nav::Post);
        EXPECT_TRUE(frm->DBEdit1->isEnabled());
        EXPECT_EQ(stamps().value(c.stamp), t2);
        // Two lines by now, one for the insert and one for the change.
        EXPECT_EQ(logCount("Post", code), 2);

        // cancel and delete write no stamp
        SetClockForTests([] { return QDateTime(QDate(2030, 1, 1), QTime(0, 0)); });
        // The clock now stands at 2030, so a stamp written by the cancel or the delete would
        // differ from t2 in the check that ends the round.
        frm->DBNavigator1->BtnClick(Nav::Insert);
        typeRecord(t, "B1", "Dropped");
        frm->DBNavigator1->BtnClick(Nav::Cancel);
        EXPECT_TRUE(t["M_CODE"].readOnly());
        // Goes back to the saved record explicitly, so the delete does not depend on where the
        // cancel left the cursor.
        t.locate("M_CODE", code);
        env.dialogs().answer(ui::Yes);   // "Delete record ?"
        frm->DBNavigator1->BtnClick(Nav::Delete);
        EXPECT_TRUE(codes(c.alias, c.table).isEmpty());
        EXPECT_EQ(logCount("Delete", code), 1);
        EXPECT_EQ(stamps().value(c.stamp), t2);
    }
    // Six saves, two for each master, leave three stamps: one for each file, not one for each
    // save.
    EXPECT_EQ(stamps().size(), 3);
    EXPECT_EQ(env.dialogs().texts(), QStringList(3, "Delete record ?"));
}

TEST_F(MastersTest, DuplicateCodeIsRefusedAndTheRecordStaysInInsert)
{
    grant({"CHGMAS"});
    // Inserted by SQL, so no stamp or log line exists yet and the refused post can be checked to
    // add neither.
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES ('G1', 'Grocery')");
    TfrmStoreGroup frm;
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    typeRecord(t, "G1", "Other");
    frm.DBNavigator1->BtnClick(Nav::Post);

    EXPECT_EQ(env.dialogs().texts(), QStringList{"Found !\r\nCode already exist."});
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    // Nothing typed is lost on a refusal, so the user only has to change the code.
    EXPECT_EQ(t["M_CODE"].asString(), "G1");
    EXPECT_EQ(t["M_DESC"].asString(), "Other");
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);

    // the user corrects the code and saves
    t["M_CODE"].setValue("G2");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(codes("POSSYS", "MAS_STORETYPE"), (QStringList{"G1", "G2"}));
    EXPECT_EQ(stamps().size(), 1);

    // a missing code is the database layer's own error, naming the field as
    // the window shows it; still in insert
    env.dialogs().clear();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    // A null QString makes typeRecord skip the code, so M_CODE is still null when the record is
    // posted.
    typeRecord(t, QString(), "No code");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Field 'Code' must have a value"});
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
}

TEST_F(MastersTest, RightsDecideWhatTheWindowMayChange)
{
    struct Case {
        QStringList rights;
        bool canChange;
        bool canDelete;
    };
    const Case cases[] = {{{}, false, false}, {{"CHGMAS"}, true, false}, {{"CHGMAS", "DELMAS"}, true, true}};
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights.join(",").toStdString());
        // A new group for each round, GRP1 to GRP3, keeps the rights granted in one round out of
        // the next.
        window->UserGroup = QString("GRP%1").arg(++run);
        grant(c.rights);
        db::execSql(env.db("POSSYS"), "DELETE FROM MAS_REGION");
        db::execSql(env.db("POSSYS"), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('N', 'North')");
        env.dialogs().clear();
        // The log carries over from earlier rounds, so later checks compare with this count
        // instead of 0.
        const int deleteLines = logCount("Delete");
        TfrmStoreRegion frm;
        db::Table &t = frm.tblMaster();

        EXPECT_EQ(frm.readOnly(), !c.canChange);
        EXPECT_EQ(frm.DBNavigator1->button(Nav::Insert)->isEnabled(), c.canChange);
        EXPECT_EQ(frm.DBNavigator1->button(Nav::Edit)->isEnabled(), c.canChange);
        EXPECT_EQ(frm.DBEdit2->isReadOnly(), !c.canChange);

        // browsing, copying and the paste that appends
        frm.bbtnCopyClick();
        frm.bbtnPasteClick();
        if (c.canChange) {
            EXPECT_EQ(t.state(), db::Dataset::State::Insert);
            // Drops the pasted record, so that the delete below meets the saved one.
            frm.DBNavigator1->BtnClick(Nav::Cancel);
        } else {
            EXPECT_EQ(env.dialogs().last(), "Cannot modify a read-only dataset");
            EXPECT_EQ(t.state(), db::Dataset::State::Browse);
        }

        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);   // "Delete record ?"
        // With CHGMAS but not DELMAS, a second dialog refuses the delete and takes its own answer.
        // Without either right a second dialog also appears, but no answer is queued for it.
        if (c.canChange && !c.canDelete)
            env.dialogs().answer(ui::Cancel);
        frm.DBNavigator1->BtnClick(Nav::Delete);
        ASSERT_FALSE(env.dialogs().texts().isEmpty());
        EXPECT_EQ(env.dialogs().texts().first(), "Delete record ?");
        if (c.canDelete) {
            EXPECT_EQ(env.dialogs().texts().size(), 1);
            EXPECT_TRUE(codes("POSSYS", "MAS_REGION").isEmpty());
            EXPECT_EQ(logCount("Delete", "N"), deleteLines + 1);
        } else {
            EXPECT_EQ(env.dialogs().texts().size(), 2);
            if (c.canChange) {
                EXPECT_EQ(env.dialogs().last(), "Delete Denied !\n\rUser not allow delete record.");
                EXPECT_EQ(env.dialogs().shown().last().buttons, ui::Cancel);
            }
            // Whichever right was lacking, the record stays and no Delete line is added.
            EXPECT_EQ(codes("POSSYS", "MAS_REGION"), QStringList{"N"});
            EXPECT_EQ(logCount("Delete"), deleteLines);
        }
        // An answer left in the queue would mean that an expected question was never asked.
        EXPECT_EQ(env.dialogs().pendingAnswers(), 0);
    }
    // Pastes were cancelled and deletes write no stamp, so all three rounds together leave none.
    EXPECT_TRUE(stamps().isEmpty());
}

TEST_F(MastersTest, StampFailureIsReportedAfterTheRecordIsSaved)
{
    grant({"CHGMAS"});
    // The trigger makes each write to the stamp table fail. That table is in POSSTK while the
    // terminal classes are in POSAPP, so the record itself can still be saved.
    db::runScript(env.db("POSSTK"),
                  "CREATE EXCEPTION E_NO_STAMP 'stamps are switched off';\n"
                  "SET TERM ^ ;\n"
                  "CREATE TRIGGER MAS_DATE_UPDATE_REFUSE FOR MAS_DATE_UPDATE BEFORE INSERT OR UPDATE AS\n"
                  "BEGIN EXCEPTION E_NO_STAMP; END^\n"
                  "SET TERM ; ^\n");
    TfrmTerminalClass frm;
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    typeRecord(t, "POS", "Counter");
    frm.DBNavigator1->BtnClick(Nav::Post);

    EXPECT_EQ(codes("POSAPP", "MAS_WSCLASS"), QStringList{"POS"});
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    // An empty reason yields the fixed start of the message; the database's own text must follow
    // somewhere after it.
    EXPECT_TRUE(env.dialogs().last().startsWith(StampFailedMessage("TERMCL", QString())));
    EXPECT_TRUE(env.dialogs().last().contains("stamps are switched off"));
    // The window ends up as after a normal save: in browse, with the code locked and the post
    // logged.
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    EXPECT_TRUE(t["M_CODE"].readOnly());
    EXPECT_EQ(logCount("Post", "POS"), 1);
}

TEST_F(MastersTest, AStampRowAnotherUserCreatedIsUpdatedNotDuplicated)
{
    grant({"CHGMAS"});
    TfrmStoreGroup frm;   // opened before the other user's first stamp
    db::execSql(env.db("POSSTK"), "INSERT INTO MAS_DATE_UPDATE (M_FILE, M_UPDATE) VALUES ('STORET', ?)",
                {QDateTime(QDate(2020, 1, 1), QTime(8, 0))});
    // Later than the other user's 2020 stamp, so equality below shows that this save replaced it.
    const QDateTime mine(QDate(2024, 5, 5), QTime(10, 0));
    SetClockForTests([&] { return mine; });
    frm.DBNavigator1->BtnClick(Nav::Insert);
    typeRecord(frm.tblMaster(), "S1", "Supermarket");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(stamps(), (QMap<QString, QDateTime>{{"STORET", mine}}));
}

TEST_F(MastersTest, CopyPasteAndGridTitles)
{
    grant({"CHGMAS"});
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_WSCLASS (M_CODE, M_DESC, M_ODESC) VALUES ('A', 'Zulu', 'z')");
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_WSCLASS (M_CODE, M_DESC, M_ODESC) VALUES ('B', 'Alpha', 'a')");
    TfrmTerminalClass frm;
    db::Table &t = frm.tblMaster();

    // nothing copied: Paste is off and does nothing
    EXPECT_FALSE(frm.bbtnPaste->isEnabled());
    // The handler is called directly, past the disabled button, so it must do nothing by its own
    // check.
    frm.bbtnPasteClick();
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);

    // Starts on the browse page so that the paste can be seen to switch to the record page.
    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    t.locate("M_CODE", "B");
    frm.menuItem("CopyRecord1")->trigger();
    EXPECT_TRUE(frm.bbtnPaste->isEnabled());
    frm.menuItem("PasteRecord1")->trigger();
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    // The paste leaves out the code, since a copy with the same code would be refused as a
    // duplicate; the user has to type a new one.
    EXPECT_TRUE(t["M_CODE"].isNull());
    EXPECT_EQ(t["M_DESC"].asString(), "Alpha");
    EXPECT_EQ(t["M_ODESC"].asString(), "a");
    EXPECT_EQ(frm.DBEdit2->text(), "Alpha");
    t["M_CODE"].setValue("C");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(codes("POSAPP", "MAS_WSCLASS"), (QStringList{"A", "B", "C"}));

    // titles: code and description reorder a terminal class grid, other titles do nothing
    struct Title { QString field; QString order; };
    // The rows build on each other: M_ODESC leaves the M_DESC order of the click before, and X
    // leaves M_CODE.
    const Title titles[] = {{"M_DESC", "M_DESC"}, {"M_ODESC", "M_DESC"}, {"M_CODE", "M_CODE"}, {"X", "M_CODE"}};
    for (const Title &c : titles) {
        frm.TitleClick(c.field);
        EXPECT_EQ(t.indexFieldNames(), c.order) << c.field.toStdString();
    }
    // The sort fields belong to each window's definition: a store group does reorder by M_ODESC,
    // unlike a terminal class.
    TfrmStoreGroup group;
    group.TitleClick("M_ODESC");
    EXPECT_EQ(group.tblMaster().indexFieldNames(), "M_ODESC");
}

TEST_F(MastersTest, StoreRegionFrameAndCancelLine)
{
    grant({"CHGMAS"});
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('E', 'East')");
    TfrmStoreRegion frm;
    // With the tab bar hidden, the test changes pages through the grid and form view handlers.
    EXPECT_TRUE(frm.PageControl1->tabBar()->isHidden());
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    EXPECT_EQ(frm.PanelTitle->text(), "Store Region");
    EXPECT_FALSE(frm.menuItem("Browse1")->isEnabled());
    EXPECT_EQ(frm.menuItem("Edit1")->text(), "Record");

    frm.DBNavigator1->BtnClick(Nav::Insert);
    frm.btnGridViewClick();   // nothing while inserting
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    // No code was typed into the dropped record; the line carries E, the code of the saved one.
    EXPECT_EQ(logCount("Cancel", "E"), 1);
    frm.btnGridViewClick();
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet1);
    frm.btnFormViewClick();
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
}

// A record typed but not saved is never dropped by closing the window: the
// window asks, and Yes saves, No drops, Cancel keeps the window open.
TEST_F(MastersTest, ClosingWithAnUnsavedRecordAsksAndEachAnswerDoesWhatItSays)
{
    RegisterMasterWindows();
    grant({"STORET", "CHGMAS"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    window->show();
    const struct {
        int answer;
        const char *code;
        bool closes;
        bool saved;
    } cases[] = {{ui::Cancel, "C1", false, false}, {ui::No, "N1", true, false}, {ui::Yes, "Y1", true, true}};
    // The order of the cases matters. Cancel leaves the window open with C1 in insert; the next
    // round gets the same window, types N1 over C1 and answers No. Only then is the window gone,
    // so the Yes round opens a new one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        auto *frm = qobject_cast<TfrmMasterFile *>(window->RunCommand("biStoreGroupClick"));
        ASSERT_NE(frm, nullptr);
        db::Table &t = frm->tblMaster();
        // After the Cancel round the table is still in insert, and the record there is typed over
        // instead of a new one being started.
        if (t.state() == db::Dataset::State::Browse)
            frm->DBNavigator1->BtnClick(Nav::Insert);
        typeRecord(t, c.code, "Typed");
        env.dialogs().clear();
        env.dialogs().answer(c.answer);
        frm->menuItem("Close1")->trigger();   // Ctrl+X
        // Closing only schedules the deletion. Without this call the window would still exist when
        // instance() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Save changes of current record ?"});
        EXPECT_EQ(window->instance("frmStoreGroup") == nullptr, c.closes);
        EXPECT_EQ(codes("POSSYS", "MAS_STORETYPE").contains(c.code), c.saved);
        EXPECT_EQ(logCount("Post", c.code), c.saved ? 1 : 0);
        // t belongs to the window, so it may be read only when the window has stayed open.
        if (!c.closes) {
            EXPECT_EQ(t.state(), db::Dataset::State::Insert);
            EXPECT_EQ(t["M_DESC"].asString(), "Typed");
        }
    }

    // a record opened for editing but not changed closes without a question
    auto *frm = qobject_cast<TfrmMasterFile *>(window->RunCommand("biStoreGroupClick"));
    ASSERT_NE(frm, nullptr);
    // Y1, saved in the last round, gives the table a record to edit.
    frm->DBNavigator1->BtnClick(Nav::Edit);
    env.dialogs().clear();
    frm->bbtnCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(window->instance("frmStoreGroup"), nullptr);
}

// The window's keys work where the user is: in an edit field.
TEST_F(MastersTest, PostAndDeleteKeysWorkFromInsideAnEditField)
{
    grant({"CHGMAS", "DELMAS"});
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES ('G1', 'Grocery')");
    TfrmStoreGroup frm;
    // Key events and shortcuts need a shown, active window with the focus in the field;
    // processEvents lets the activation take effect first.
    frm.show();
    frm.activateWindow();
    QCoreApplication::processEvents();
    db::Table &t = frm.tblMaster();
    frm.DBEdit2->setFocus();
    // Moves the cursor to the end without selecting, so the keys add to "Grocery" and do not
    // replace it.
    frm.DBEdit2->end(false);
    QTest::keyClicks(frm.DBEdit2, " Shop");
    // Typing alone has put the table into edit; no navigator button was clicked.
    ASSERT_EQ(t.state(), db::Dataset::State::Edit);

    // Ctrl+End posts the typed value with the cursor still in the field
    QTest::keyClick(frm.DBEdit2, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    // Read by SQL and not through t, to show what reached the database. The focus never left the
    // field, so the post itself must have taken over the typed text.
    EXPECT_EQ(db::scalar(env.db("POSSYS"), "SELECT M_DESC FROM MAS_STORETYPE WHERE M_CODE = 'G1'").toString(),
              "Grocery Shop");
    EXPECT_EQ(logCount("Post", "G1"), 1);

    // Ctrl+Del asks first: No keeps the record, Yes deletes it
    frm.DBEdit2->setFocus();
    env.dialogs().answer(ui::No);
    QTest::keyClick(frm.DBEdit2, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Delete record ?"});
    EXPECT_EQ(codes("POSSYS", "MAS_STORETYPE"), QStringList{"G1"});
    // The focus is set again before the key, so the test does not rely on where the question left
    // it.
    frm.DBEdit2->setFocus();
    env.dialogs().answer(ui::Yes);
    QTest::keyClick(frm.DBEdit2, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(codes("POSSYS", "MAS_STORETYPE").isEmpty());
    EXPECT_EQ(env.dialogs().pendingAnswers(), 0);
}

TEST_F(MastersTest, MainWindowCommandsOpenTheMasters)
{
    RegisterMasterWindows();
    grant({"REGION", "STORET", "TERMCL"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    const struct {
        const char *handler;
        const char *caption;
    } cases[] = {{"biStoreRegionClick", "Store Region"},
                 {"biStoreGroupClick", "Store Group"},
                 {"biTerminalClassClick", "Terminal Class"}};
    for (const auto &c : cases) {
        QWidget *w = window->RunCommand(c.handler);
        ASSERT_NE(w, nullptr) << c.handler;
        EXPECT_EQ(w->windowTitle(), c.caption);
        // A second run of the command returns the window already open instead of making another.
        EXPECT_EQ(window->RunCommand(c.handler), w);   // one instance
    }
    // The captions come in the order of opening, not sorted: Store Region stands before Store
    // Group.
    EXPECT_EQ(window->FormOpened(), (QStringList{"Store Region", "Store Group", "Terminal Class"}));
    window->CloseAllForm1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->FormOpened().isEmpty());
    EXPECT_EQ(window->instance("frmStoreGroup"), nullptr);
}

TEST_F(MastersTest, ADescriptionAddsABrowseColumnAndAPage)
{
    // The round without rights must come first, because the grant would still hold in a later
    // round.
    for (const bool canChange : {false, true}) {
        SCOPED_TRACE(canChange ? "CHGMAS" : "no rights");
        if (canChange)
            grant({"CHGMAS"});
        TfrmLevelGroup frm;
        QStringList tabs;
        for (int i = 0; i < frm.PageControl1->count(); ++i)
            tabs << frm.PageControl1->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Browse", "Record", "Levels"}));
        ui::DatasetModel *grid = ui::gridModel(frm.dbgMaster);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->columnCount(), 3);
        // Column 2 is the one added by the definition above.
        EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), "Min Level");
        // the page's edit follows the window's rule for changing
        EXPECT_EQ(frm.edtMinLevel->isReadOnly(), !canChange);
        // Without CHGMAS no record can be inserted, so the rest of the round applies only with it.
        if (!canChange)
            continue;

        frm.DBNavigator1->BtnClick(Nav::Insert);
        typeRecord(frm.tblMaster(), "G1", "Grocery");
        frm.PageControl1->setCurrentWidget(frm.TabLevels);
        // Goes through the edit and not the field, so the value has to pass from the added page
        // into the record.
        typeInto(frm.edtMinLevel, "5");
        frm.DBNavigator1->BtnClick(Nav::Post);
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        EXPECT_EQ(db::scalar(env.db("POSSYS"), "SELECT M_MINLEVEL FROM MAS_STORETYPE WHERE M_CODE = 'G1'").toDouble(),
                  5.0);
        // The same value must also show in the added browse column; it is compared as a number, so
        // the display format does not matter.
        EXPECT_EQ(grid->data(grid->index(0, 2)).toString().toDouble(), 5.0);
        EXPECT_TRUE(stamps().contains("LEVELG"));
        frm.TitleClick("M_MINLEVEL");
        EXPECT_EQ(frm.tblMaster().indexFieldNames(), "M_MINLEVEL");
    }
}

TEST_F(MastersTest, AWindowWhoseDatabaseCannotBeOpenedSaysSoAndOpensNothing)
{
    RegisterMasterWindows();
    grant({"REGION"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    db::AliasTable &aliases = db::AliasTable::instance();
    const QString stock = aliases.serverName("POSSTK");
    // Only the stock alias is pointed at a file that does not exist. The window's other database
    // can still be opened, which is why its connection has to be checked below.
    aliases.set("POSSTK", env.path("missing/none.fdb"));
    QWidget *opened = window->RunCommand("biStoreRegionClick");
    // Restored before any check, so a failed ASSERT cannot leave the wrong path to the tests that
    // follow.
    aliases.set("POSSTK", stock);

    EXPECT_EQ(opened, nullptr);
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    // The failed window must not remain registered either, or a later command could return it
    // instead of opening a new one.
    EXPECT_TRUE(window->FormOpened().isEmpty());
    EXPECT_EQ(window->instance("frmStoreRegion"), nullptr);
    EXPECT_FALSE(db::isConnected("CoRegionDB"));   // the part already opened is closed again

    // the database is back: the same command opens the window
    env.dialogs().clear();
    EXPECT_NE(window->RunCommand("biStoreRegionClick"), nullptr);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}
