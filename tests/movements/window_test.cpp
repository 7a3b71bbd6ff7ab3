// The movement documents' window: opening through the main menu behind the
// kind's access code and the user's time window, the folders and what each
// offers, whose documents a user with an item link sees, the line-grid rule,
// Back and Erase through the posting engine (the supplier return note's
// ledger copy too), a stale view losing to another user's change, Clear
// All, the PDF folder that cannot be made, the issue-tax setting, and the
// packages production's lines take, typed or picked.
#include "movements/frm_Movement.h"

#include "documents/DocumentPosting.h"
#include "documents/OpenDocuments.h"
#include "documents/dlg_AttrSizeInput.h"
#include "platform/os/Paths.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "shell/FeatureCommands.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"
#include "tests/support/LineStep.h"
#include "tests/movements/OnHandSwitches.h"
#include "tests/support/GridTyping.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/StockLogLines.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPushButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>

using documents::Folder;
using movements::LineEditRule;

namespace {
// The expected texts are written out in full and compared character by character, so their
// spelling and line breaks must stay exactly as the program shows them. The word in brackets tells
// which check refused, the access right or the hours.
const QString Level = "Access Denied !\r\nUser was not allow to entry this section (LEVEL).";
const QString Time = "Access Denied !\r\nUser was not allow to entry this section (TIME).";
const QString Changed =
    "Document Changed !\r\nDocument has been changed by other user, refresh will be execute now.";
} // namespace

// Needs no fixture: both rules get everything they decide on as arguments, so they can be tried
// without a window or a database.
TEST(MovementWindowRules, WhoseDocumentsAUserSeesAndWhenLinesMayChange)
{
    const auto &a = movements::WindowTraits("A");
    const auto &e = movements::WindowTraits("E");
    const struct {
        const movements::MovementWindowTraits *traits;
        int link;
        const char *byGroup;
        QString expected;
    } users[] = {
        {&a, 0, "T", ""},   // no item link: every document of the store
        {&a, 1, "T", " and S_APPROVE_NAME_1 = 'G1'"},
        {&a, 2, "F", " and S_User = 'U''1'"},
        {&a, 3, "t", " and S_User = 'U''1'"},   // only exactly "T" goes by group
        {&e, 4, "", " and S_SalesPerson = 'U''1'"},
        {&e, 1, "T", " and S_APPROVE_NAME_1 = 'G1'"},
    };
    // The user code U'1 contains a quote, which must come out doubled because the value is placed
    // inside the condition's text. By group all kinds compare S_APPROVE_NAME_1; by user A compares
    // S_User and E compares S_SalesPerson.
    for (const auto &u : users)
        EXPECT_EQ(movements::UserFilterPart(*u.traits, u.link, u.byGroup, "U'1", "G1"), u.expected)
            << u.link << u.byGroup;

    const auto &c = movements::WindowTraits("C");
    const auto &o = movements::WindowTraits("O");
    // Each row gives the folder, the approval flag, the header's status, the supplier or
    // destination, and the STOCK_POST value. Rows differing in one input stand next to each other,
    // such as the transfer in Locked with S02, editable with "Y" and closed without it.
    const struct {
        const movements::MovementWindowTraits *traits;
        Folder folder;
        const char *ask, *status, *party, *stockPost;
        bool editable;
    } lines[] = {
        {&a, Folder::Hold, "F", "H", "", "", true},
        {&a, Folder::Hold, "T", "H", "", "Y", false},    // awaiting approval
        {&c, Folder::Hold, "T", "H", "", "", true},      // production asks only the folder
        {&c, Folder::Locked, "", "L", "", "", false},
        {&c, Folder::Locked, "", "P", "", "Y", true},
        {&e, Folder::Hold, "F", "H", "  ", "", false},   // a return without its supplier
        {&e, Folder::Hold, "F", "H", "SUP", "", true},
        {&o, Folder::Hold, "F", "H", "", "", false},     // a transfer without its destination
        {&o, Folder::Locked, "F", "L", "S02", "Y", true},
        {&o, Folder::Locked, "F", "L", "S02", "", false},
        {&a, Folder::Erased, "F", "T", "", "Y", false},
    };
    // The inputs are printed with a failure, because the loop would otherwise not tell which row
    // of the table broke.
    for (const auto &l : lines)
        EXPECT_EQ(movements::MovementLinesEditable(*l.traits, l.folder, l.ask, l.status, l.party, l.stockPost),
                  l.editable)
            << int(l.folder) << l.ask << l.status << l.party << l.stockPost;
}

// Fixture for a window of any kind. Documents are made through the open window's data module,
// while status() reads the database and listed() reads the window's own list, so tests can tell a
// stale view from the saved state.
class MovementWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        // The stock log is off unless asked for here; BackAndErase reads it back through
        // stockLogActions() to see which steps were recorded.
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        // S01 is the store the windows work in. S02 serves as a transfer's destination and as the
        // other store whose documents must stay out of the lists.
        for (const char *store : {"S01", "S02"})
            db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                            " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                     {store, QString("Store ") + store});
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP', 'Sunrise Traders')");
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, ?, 0, 0, 0, 0, 'NM', 'F')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        // The balance of 100 and the average cost of 2.5 are the figures later tests expect on a
        // line once P1 has been picked.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                        " VALUES ('S01', 'P1', '1', 'P1-1', 100, 2.5)");
        // Inside the user's hours 0 to 9999. The menu test moves it to 10000 to step outside them.
        TimeNow = 2000;
        UserTimeFrom = 0;
        UserTimeTo = 9999;
        window->UserCode = "U1";
        window->UserGroup = "G1";
        // The session gives CurrentSession() its user U1 and group G1, which the item-link test
        // writes into a document to make it the user's own.
        BeginSession("U1", "G1");
    }
    void TearDown() override
    {
        form.reset();
        // Tests switch the item link on and do not all switch it back, so it is reset here;
        // otherwise the next test would see filtered lists.
        UserLinkType = 0;
        ProgramTest::TearDown();
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
        // Some tests leave it at "Y", which changes captions and what the Locked folder allows, so
        // it goes back to blank.
        STOCK_POST = "";
    }
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    TfrmMovement &open(const QString &letter)
    {
        // The letter alone decides the kind: the data module takes its tables and rules from it,
        // and the window follows the data module.
        form = std::make_unique<TfrmMovement>(std::make_unique<TdmMovement>(letter, sys(), app(), stk()));
        form->resize(1366, 700);
        form->show();
        return *form;
    }
    // A held document of the open window with one line; its status set
    // afterwards by statement when another is wanted.
    QString document(const QString &status = "H", const QString &store = QString())
    {
        TdmMovement &dm = form->dmMovement();
        // The data module's store is swapped only while the document is numbered and then put
        // back, so the window goes on listing its own store.
        const QString keep = dm.Store;
        if (!store.isEmpty())
            dm.Store = store;
        const QString id = dm.NewDocument();
        dm.Store = keep;
        // Supplier and destination are filled for every kind, as the kinds that need one would
        // otherwise keep their lines closed. The table name comes from the kind because the note
        // keeps its documents in tables of its own.
        db::exec(stk(), "UPDATE " + dm.kind().headerTable + " SET S_SUPPLIER = 'SUP', S_STORE_TO = 'S02' WHERE S_ID = ?",
                 {id});
        documents::LineInput line{"P1", "1", "P1-1", "P1", 1, 2.5, 0, QString(), {}};
        // The line is added while the document is still held; another status is only written
        // afterwards.
        EXPECT_GT(dm.AddLine(id, "H", line), 0);
        // Header and lines are changed together, so that the document looks as if the program
        // itself had moved it.
        if (status != "H") {
            db::exec(stk(), "UPDATE " + dm.kind().headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
            db::exec(stk(), "UPDATE " + dm.kind().lineTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        }
        return id;
    }
    QString status(const QString &table, const QString &id)
    {
        // MAX folds the lines into one value. T sorts after H, so once a document has been taken
        // back a single line left at T still shows. Without rows the result is an empty string.
        return db::scalar(stk(), "SELECT MAX(S_STATUS) FROM " + table + " WHERE S_ID = ?", {id}).toString();
    }
    QStringList listed()
    {
        QStringList ids;
        db::Table &h = form->dmMovement().tblMLedger();
        // Walks the window's own header dataset, so the answer reflects the folder's filter. The
        // walk moves the current record to the end of the list, so a test that needs a certain
        // document has to locate it afterwards.
        for (h.first(); !h.eof(); h.next())
            ids << h["S_ID"].asString();
        return ids;
    }
    QStringList stockLogActions() const { return testsupport::StockLogActions(env.appPath()); }

    std::unique_ptr<TfrmMovement> form;
};

TEST_F(MovementWindowTest, TheMenuOpensEachKindBehindItsAccessCodeAndTheUsersHours)
{
    for (const movements::MovementDescription &d : movements::Descriptions()) {
        // The menu command is matched by access code and window class together, as neither is
        // taken to be unique. Its handler is then run as a menu click would run it.
        const FeatureCommand *command = nullptr;
        for (const FeatureCommand &c : FeatureCommands())
            if (QString(c.code) == d.accessCode && QString(c.className) == d.windowClass)
                command = &c;
        ASSERT_NE(command, nullptr) << d.windowClass.toStdString();
        env.dialogs().clear();
        // Nothing is granted for this kind yet, so the access check refuses although the time is
        // fine. Granting the code and moving the clock below leaves the hours as the only
        // obstacle.
        EXPECT_EQ(window->RunCommand(command->handler), nullptr);
        EXPECT_EQ(env.dialogs().texts(), QStringList{Level}) << d.windowClass.toStdString();

        grant({d.accessCode});
        env.dialogs().clear();
        TimeNow = 10000;   // after the user's hours
        EXPECT_EQ(window->RunCommand(command->handler), nullptr);
        EXPECT_EQ(env.dialogs().texts(), QStringList{Time}) << d.windowClass.toStdString();
        // Back inside the hours before the window is opened for good, and ready for the next kind
        // of the loop.
        TimeNow = 2000;

        env.dialogs().clear();
        QWidget *opened = window->RunCommand(command->handler);
        ASSERT_NE(opened, nullptr) << d.windowClass.toStdString() << env.dialogs().texts().join("|").toStdString();
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
        EXPECT_EQ(opened->windowTitle(), d.kind.caption);
        EXPECT_EQ(window->instance(d.windowVariable), opened);
        // Running the command a second time must hand back the window already open, not build
        // another one.
        EXPECT_EQ(window->RunCommand(command->handler), opened) << "one window of a kind";
        auto *movement = dynamic_cast<TfrmMovement *>(opened);
        ASSERT_NE(movement, nullptr);
        EXPECT_EQ(movement->dmMovement().kind().letter, d.kind.letter);
        EXPECT_EQ(movement->Label24->text(), d.bandCaption);
        EXPECT_EQ(movement->StoreCode, "S01");
        // The open window's data module is also registered under the kind's letter, which is how
        // other parts can find the document in work.
        EXPECT_EQ(documents::OpenDocumentOf(d.kind.letter), &movement->dmMovement());
    }
}

TEST_F(MovementWindowTest, FoldersListTheirDocumentsAndOfferTheirCommands)
{
    grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
    for (const char *stockPost : {"", "Y"}) {
        // Set before the window is built, since the Update button takes its caption from it: "Y"
        // gives "&Update", anything else "L&ock".
        STOCK_POST = stockPost;
        TfrmMovement &f = open("A");
        // Created in this order, and the lists below are expected in the same order. The locked
        // one comes last, so it is the current document whenever the whole list is shown.
        const QString held = document("H"), posted = document("P"), erased = document("T"), locked = document("L");
        document("H", "S02");   // another store's
        const bool posts = STOCK_POST == "Y";
        EXPECT_EQ(f.bbtnPost1->text(), posts ? "&Update" : "L&ock");
        EXPECT_EQ(f.Update1->text(), posts ? "Update" : "L&ock");
        // The first window only served to create the documents. It is closed so that the next one
        // can be examined in the state in which a window opens.
        form.reset();

        TfrmMovement &g = open("A");
        // opening: no folder, no command, the store's whole list on its last document
        EXPECT_EQ(g.lvStockMainOL->currentRow(), -1);
        for (QPushButton *b : {g.bbtnHold1, g.bbtnPost1, g.bbtnTrash1})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        for (QAction *a : {g.Back1, g.Update1, g.Erase1})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(listed(), (QStringList{held, posted, erased, locked}));
        EXPECT_EQ(g.dmMovement().CurrentId, locked);

        // What each folder should list and allow. Only Locked depends on STOCK_POST: with "Y" a
        // locked document can still be updated, erased and edited, without it nothing is offered
        // there.
        const struct {
            Folder folder;
            QStringList ids;
            bool updateErase, back, lines;
        } folders[] = {
            {Folder::InBox, {held, posted, erased, locked}, false, false, false},
            {Folder::Hold, {held}, true, false, true},
            {Folder::Updated, {posted}, false, false, false},
            {Folder::Erased, {erased}, false, true, false},
            {Folder::Locked, {locked}, posts, false, posts},
        };
        for (const auto &c : folders) {
            // Starting from no row at all, every step selects a different row, so each one raises
            // the signal that lists the folder.
            g.lvStockMainOL->setCurrentRow(int(c.folder));
            EXPECT_EQ(listed(), c.ids) << int(c.folder) << stockPost;
            EXPECT_EQ(g.dmMovement().CurrentId, c.ids.last());
            EXPECT_EQ(g.bbtnPost1->isEnabled(), c.updateErase) << int(c.folder) << stockPost;
            EXPECT_EQ(g.bbtnTrash1->isEnabled(), c.updateErase) << int(c.folder) << stockPost;
            EXPECT_EQ(g.Erase1->isEnabled(), c.updateErase) << int(c.folder) << stockPost;
            EXPECT_EQ(g.bbtnHold1->isEnabled(), c.back) << int(c.folder) << stockPost;
            EXPECT_EQ(g.Back1->isEnabled(), c.back) << int(c.folder) << stockPost;
            EXPECT_EQ(g.wwDBNavigator33->isEnabled(), c.lines) << int(c.folder) << stockPost;
        }
        form.reset();
        // The second round expects only its own documents, so those of the first are removed,
        // lines and headers alike.
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
    }
}

TEST_F(MovementWindowTest, AUserWithAnItemLinkSeesOnlyTheirDocuments)
{
    TfrmMovement &f = open("E");
    const QString mine = document("H"), other = document("H");
    // The user's code and group go into the two columns that the rule may look at and 'ZZ' into
    // the other document's, so the same answer is expected by group and by user.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SALESPERSON = ?, S_APPROVE_NAME_1 = ? WHERE S_ID = ?",
             {CurrentSession().UserCode(), CurrentSession().Group(), mine});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SALESPERSON = 'ZZ', S_APPROVE_NAME_1 = 'ZZ' WHERE S_ID = ?", {other});
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    EXPECT_EQ(listed(), (QStringList{mine, other})) << "no item link: the whole store";
    // Switched on while the window is open; it takes effect with the next folder change, when the
    // list's condition is built anew.
    UserLinkType = 1;
    for (const char *byGroup : {"T", "F"}) {
        // Only exactly "T" compares the group; "F" compares the sales person. The change is made
        // in the window's own settings and is picked up by the folder switch that follows.
        f.Settings["VIEW_DOCUMENT_BY_USERGROUP"] = byGroup;
        f.lvStockMainOL->setCurrentRow(int(Folder::InBox));
        EXPECT_EQ(listed(), QStringList{mine}) << byGroup;
        f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
        EXPECT_EQ(listed(), QStringList{mine}) << byGroup;
    }
}

TEST_F(MovementWindowTest, BackAndEraseGoThroughTheEngineAndTheNoteTakesItsLedgerCopyAlong)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    for (const char *letter : {"A", "N"}) {
        TfrmMovement &f = open(letter);
        const QString table = f.dmMovement().kind().headerTable, lines = f.dmMovement().kind().lineTable;
        const QString id = document("H");
        // a note locked once and held back has the ledger's copy of its lines
        db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS) VALUES (?, 99, 'S01', ?, 'H')",
                 {id, letter});
        f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
        ASSERT_EQ(f.dmMovement().CurrentId, id);

        // The same command is reached twice, first from the menu and answered with No, then by the
        // button and answered with Yes, so both ways in are covered.
        env.dialogs().answer(ui::No);
        f.Erase1->trigger();
        EXPECT_EQ(status(table, id), "H") << "not confirmed";

        env.dialogs().answer(ui::Yes);
        f.bbtnTrash1->click();
        EXPECT_EQ(status(table, id), "T") << letter;
        EXPECT_EQ(status(lines, id), "T") << letter;
        EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 99", {id}).toString(),
                  "T")
            << letter << ": the note's ledger copy follows its own lines";
        EXPECT_TRUE(listed().isEmpty()) << "the erased document left the Hold folder";

        // Back is offered only in the Erased folder, so the document is looked up there before it
        // is returned.
        f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
        ASSERT_EQ(f.dmMovement().CurrentId, id);
        env.dialogs().answer(ui::Yes);
        f.bbtnHold1->click();
        EXPECT_EQ(status(table, id), "H");
        EXPECT_EQ(status(lines, id), "H");
        // For N this reads the ledger copy, for A all of its lines. Since T sorts after H, one
        // line not taken back would show here.
        EXPECT_EQ(status("STK_SLEDGER", id), "H") << letter;
        EXPECT_TRUE(listed().isEmpty());
        form.reset();
    }
    // The pattern is anchored at both ends, so longer action names do not count. Each kind leaves
    // one Trash and one Hold, and the erase answered with No left no entry.
    EXPECT_EQ(stockLogActions().filter(QRegularExpression("^(Trash|Hold)$")),
              (QStringList{"Trash", "Hold", "Trash", "Hold"}));
}

TEST_F(MovementWindowTest, AStaleViewLosesToAnotherUsersChangeAndTheFolderIsListedAgainAtOnce)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    STOCK_POST = "Y";
    TfrmMovement &f = open("A");
    // Two held documents: one goes stale, and the other proves that the folder was read again and
    // not just emptied.
    const QString id = document("H"), other = document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    // The folder opens on its last document, so the first one has to be located. The check below
    // makes sure that CurrentId followed.
    f.dmMovement().tblMLedger().locate("S_ID", id);
    ASSERT_EQ(f.dmMovement().CurrentId, id);

    // another workstation locks the document the window still shows as held
    const db::Database otherUser = db::connectDirect("CoOtherWorkstation", env.dbFile("POSSTK"));
    {
        // The change is committed on a connection of its own, as another workstation would do it.
        // The inner block ends the transaction before the connection is closed.
        db::Transaction tx(otherUser);
        db::exec(otherUser, "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
        tx.commit();
    }
    db::disconnect("CoOtherWorkstation");

    env.dialogs().clear();
    // The user still says Yes to the erase; only then does the engine find that the status it
    // expected, H, has become L and give up.
    env.dialogs().answer(ui::Yes);
    f.bbtnTrash1->click();
    EXPECT_EQ(env.dialogs().last(), Changed);
    EXPECT_EQ(status("STK_MLEDGER", id), "L") << "never reaches Trash";
    EXPECT_EQ(listed(), QStringList{other}) << "the Hold folder's list, read again";
    EXPECT_EQ(f.dmMovement().tblMLedger().filter().contains("S_STATUS = 'H'"), true);

    // Back from a stale Erased view of a document another user held back
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {other});
    // The order makes the view stale: the document is listed as erased first, and only then set
    // back to H by statement. The folder ends up empty, as the other document is locked.
    f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {other});
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    f.bbtnHold1->click();
    EXPECT_EQ(env.dialogs().last(), Changed);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(MovementWindowTest, UnsavedWorkOrNoDocumentStopsBackAndEraseWithTheirTexts)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    TfrmMovement &f = open("O");
    // an empty folder: nothing chosen, so Erase and Back are off and run nothing
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    env.dialogs().clear();
    EXPECT_FALSE(f.bbtnTrash1->isEnabled()) << "an empty folder";
    // trigger() on a disabled action does nothing in Qt, so no dialog may appear here; a handler
    // still running would have asked or complained.
    f.Erase1->trigger();
    f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
    EXPECT_FALSE(f.bbtnHold1->isEnabled());
    f.Back1->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    const QString id = document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    // Opening the header for editing is enough to count as unsaved work; no field has to change.
    f.dmMovement().tblMLedger().edit();
    env.dialogs().clear();
    EXPECT_FALSE(f.CheckDocumentSaved());
    // The text is expected twice, once from the direct call and once from the button, which shows
    // that Erase makes the same check before it asks anything.
    f.bbtnTrash1->click();
    EXPECT_EQ(env.dialogs().texts(),
              (QStringList{"Please Save The Document First", "Please Save The Document First"}));
    f.dmMovement().tblMLedger().cancel();
    EXPECT_EQ(status("STK_MLEDGER", id), "H");
    EXPECT_TRUE(f.CheckDocumentSaved());
}

TEST_F(MovementWindowTest, TheLinesOfAReturnWaitForItsSupplier)
{
    TfrmMovement &f = open("E");
    const QString id = document("H");
    // document() fills in a supplier, so it is taken out again by statement before the folder is
    // opened and the rule applied.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = '' WHERE S_ID = ?", {id});
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    EXPECT_EQ(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP' WHERE S_ID = ?", {id});
    // The window still holds the old header after a change by statement. The datasets are read
    // again first, then the rule is applied, because it judges the header in memory.
    f.dmMovement().RefreshDatasets();
    f.ApplyLineGridEditability();
    EXPECT_NE(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(f.CEdit1->text(), "1");
}

TEST_F(MovementWindowTest, ClearAllTakesTheLinesWithTheirSerials)
{
    grant({"CLEARL"});
    TfrmMovement &f = open("A");
    const QString id = document("H");
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', 'SN1')", {id});
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    // Answered with No first, and the line must survive; the second trigger with Yes shows that
    // the question really decides.
    env.dialogs().answer(ui::No);
    f.ClearAllRecord1->trigger();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
    env.dialogs().answer(ui::Yes);
    f.ClearAllRecord1->trigger();
    EXPECT_EQ(env.dialogs().shown().last().text, "Are you sure want to Clear All ?");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(f.CEdit1->text(), "0");

    // not held: nothing is asked, nothing happens
    const QString posted = document("P");
    // The command itself looks at the status: in Updated the trigger comes through without a
    // question and the posted line stays.
    f.lvStockMainOL->setCurrentRow(int(Folder::Updated));
    env.dialogs().clear();
    f.ClearAllRecord1->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {posted}).toInt(), 1);
}

TEST_F(MovementWindowTest, APdfFolderThatCannotBeMadeIsSaidAndTheWindowStillOpensWithItsIssueTax)
{
    // An ordinary file stands where the folder should be made, so creating it fails on every
    // system, without playing with permissions.
    env.writeFile("blocker", "a file where the folder should be");
    const QString pdf = env.path("blocker");
    writeRegister("[PRINTER]\r\nDIRECT_PRINTER_PDF=" + pdf + "\r\n");
    TfrmMovement &f = open("E");
    EXPECT_TRUE(f.isVisible());
    // The path is kept even though the folder could not be made; the message is all that tells the
    // user about it.
    EXPECT_EQ(f.PdfFolder, pdf);
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().last().startsWith("Cannot CREATE " + os::nativePath(pdf)))
        << env.dialogs().last().toStdString();
    EXPECT_TRUE(env.dialogs().last().endsWith("Return"));
    // the steps after it still ran: the missing issue tax was created
    EXPECT_EQ(f.wwDBEditTaxCode->text(), "TX");
    // The setting did not exist, so the window made it as TX|6. The bar separates the code from
    // the percentage, and the two boxes show one part each.
    EXPECT_EQ(f.wwDBEditTaxPct->text(), "6");
    EXPECT_FALSE(f.bbtnIssue_Tax->isEnabled()) << "the In Box edits no header";
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    EXPECT_TRUE(f.bbtnIssue_Tax->isEnabled()) << "the return applies its issue tax to held returns";
    EXPECT_EQ(f.UncutSuppliers, QStringList{"NORMAL_END"});
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = 'Stock_Return_Setting'"
                                " AND M_KEYNAME = 'Issue_Tax'")
                  .toString(),
              "TX|6");
    // The next window reads the setting as it opens, so the value is changed between the two
    // windows. SR|10 must come apart as SR and 10, and N shares the key with E.
    form.reset();
    db::exec(app(), "UPDATE MAS_SETTINGS SET M_KEYVALUE = 'SR|10' WHERE M_KEYNAME = 'Issue_Tax'");
    TfrmMovement &n = open("N");
    EXPECT_EQ(n.wwDBEditTaxCode->text(), "SR");
    EXPECT_EQ(n.wwDBEditTaxPct->text(), "10");
    EXPECT_TRUE(n.UncutSuppliers.isEmpty()) << "only the return outwards keeps the list";
    form.reset();
    EXPECT_EQ(open("A").Panel_IssueGST, nullptr) << "only the returns keep an issue tax";
}

TEST_F(MovementWindowTest, TheColumnsFollowTheSettings)
{
    // Written before the first window opens and kept for all three windows of this test, so only
    // the kind and COST_METHOD differ between them.
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=t\r\nFORM_TAX_CODE_I=Tax Code\r\nSHOW_BARCODE_ALL=T\r\n");
    // Gives the first column with exactly this title, blanks included, or -1. Titles are not
    // trimmed, so "      Grd.Total" and " Lts.Cost" must be asked for with their leading blanks.
    const auto columnOf = [](QTableView *grid, const QString &title) {
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            if (grid->model()->headerData(i, Qt::Horizontal).toString() == title)
                return i;
        return -1;
    };
    TfrmMovement &e = open("E");
    const int tax = columnOf(e.wwDBGrid2, "Tax Code");
    ASSERT_GE(tax, 0);
    EXPECT_FALSE(e.wwDBGrid2->isColumnHidden(tax)) << "SHOW_GST_ALL is upper-cased";
    EXPECT_FALSE(e.wwDBGrid2->isColumnHidden(columnOf(e.wwDBGrid2, "Barcode")));
    EXPECT_TRUE(e.wwDBGrid2->isColumnHidden(columnOf(e.wwDBGrid2, "Remark"))) << "ITEM_REMARK_RETURN missing";
    EXPECT_GE(columnOf(e.wwDBGrid1, "      Grd.Total"), 0) << "titles keep their leading blanks";
    form.reset();

    // Set before the window is made: under LATEST the adjustment has the latest-cost column, and
    // under AVERAGE the transfer opened below has none.
    COST_METHOD = "LATEST";
    TfrmMovement &a = open("A");
    EXPECT_GE(columnOf(a.wwDBGrid2, " Lts.Cost"), 0);
    COST_METHOD = "AVERAGE";
    form.reset();
    TfrmMovement &o = open("O");
    EXPECT_EQ(columnOf(o.wwDBGrid2, " Lts.Cost"), -1);
    // Setup.ini renames only the input tax here, so the output tax keeps its default caption
    // VAT/GST while SHOW_GST_ALL still makes it visible.
    const int outputTax = columnOf(o.wwDBGrid2, "VAT/GST");
    ASSERT_GE(outputTax, 0) << "the default word for the output tax";
    EXPECT_FALSE(o.wwDBGrid2->isColumnHidden(outputTax));
}

TEST_F(MovementWindowTest, TheReceiveNoteColumnsShowOnlyWithTheirSetting)
{
    const QStringList titles{"Recv.No.", "Recv.Date", "Recv.Total", "Recv.Doc"};
    const auto columnOf = [](QTableView *grid, const QString &title) {
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            if (grid->model()->headerData(i, Qt::Horizontal).toString() == title)
                return i;
        return -1;
    };
    // Both returns with the setting on and off. The window is closed after each round, because the
    // file is written anew for the next one.
    for (const char *letter : {"E", "N"})
        for (const bool on : {true, false}) {
            env.writeFile("Setup.ini", on ? "[GENERAL]\r\nSHOW_CALL_RECEIVING_RETURN=t\r\n" : "[GENERAL]\r\n");
            TfrmMovement &f = open(letter);
            for (const QString &title : titles) {
                const int column = columnOf(f.wwDBGrid2, title);
                if (on) {
                    ASSERT_GE(column, 0) << letter << " " << title.toStdString();
                    EXPECT_FALSE(f.wwDBGrid2->isColumnHidden(column)) << letter << " " << title.toStdString();
                } else {
                    // With the setting off a column may be left out or merely hidden; to the user
                    // both are the same, so either passes.
                    EXPECT_TRUE(column < 0 || f.wwDBGrid2->isColumnHidden(column)) << letter << " " << title.toStdString();
                }
            }
            form.reset();
        }
}

// The header's "Special Instruction" is typed in place and saved with the
// header when the user leaves it; "User Posting" shows who locked or posted
// the document and is never typed; production shows its store by name.
TEST_F(MovementWindowTest, TheHeaderKeepsItsSpecialInstructionAndShowsWhoPosted)
{
    // A caption is found through the label's buddy, the control it belongs to, so the check does
    // not depend on names or positions. The return type is spelled out because a label pointer and
    // nullptr would not give one common type.
    const auto captionOf = [](TfrmMovement &f, QWidget *control) -> const QLabel * {
        for (QLabel *label : f.findChildren<QLabel *>())
            if (label->buddy() == control)
                return label;
        return nullptr;
    };
    for (const char *letter : {"A", "C", "E", "O", "N"}) {
        TfrmMovement &f = open(letter);
        // Qt hands keyboard focus only to widgets of the active window, and this test depends on
        // focus arriving and leaving.
        QApplication::setActiveWindow(&f);
        const QString id = document("H");
        f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
        db::Table &header = f.dmMovement().tblMLedger();
        ASSERT_TRUE(header.locate("S_ID", id)) << letter;
        // Gives work queued by the change of document a chance to run before the controls are
        // looked at.
        QCoreApplication::processEvents();

        auto *memo = f.findChild<TDBMemo *>("DBMemoSpecial");
        ASSERT_TRUE(memo) << letter;
        EXPECT_TRUE(memo->isVisible()) << letter;
        const QLabel *caption = captionOf(f, memo);
        ASSERT_TRUE(caption) << letter;
        EXPECT_EQ(caption->text(), "Special Instruction");
        EXPECT_EQ(f.findChildren<TDBMemo *>().size(), 1) << letter << ": one memo for the header";

        header.edit();   // the header's boxes open for typing
        EXPECT_TRUE(memo->isEnabled()) << letter;
        memo->setFocus();
        QTest::keyClicks(memo, "Fragile");
        // In this memo Enter starts a new line; it neither saves nor moves to the next box.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "Keep dry");
        EXPECT_EQ(memo->toPlainText(), "Fragile\nKeep dry") << letter;
        // Moving the focus to the lines stands for a user leaving the header. The events are
        // processed next, as the save may follow only once they have run.
        f.wwDBGrid2->setFocus();   // leaving the header saves it
        QCoreApplication::processEvents();
        EXPECT_FALSE(header.inEditMode()) << letter;
        const QString stored = db::scalar(stk(), "SELECT S_MEMO FROM " + f.dmMovement().kind().headerTable +
                                                     " WHERE S_ID = ?", {id}).toString();
        // Only the beginning and the end are compared, so the way the line break is stored in
        // between is left open.
        EXPECT_TRUE(stored.startsWith("Fragile") && stored.endsWith("Keep dry")) << letter << " " << stored.toStdString();

        auto *userPost = f.findChild<QLineEdit *>("DBEditUserPost");
        ASSERT_TRUE(userPost) << letter;
        EXPECT_TRUE(userPost->isVisible()) << letter;
        EXPECT_TRUE(userPost->isReadOnly()) << letter;
        const QLabel *userCaption = captionOf(f, userPost);
        ASSERT_TRUE(userCaption) << letter;
        EXPECT_EQ(userCaption->text(), "User Posting");
        // The posting user is written by statement, as a post elsewhere would do. The header must
        // then be read again and located before the box can show it.
        db::exec(stk(), "UPDATE " + f.dmMovement().kind().headerTable + " SET S_USER_POST = 'U9' WHERE S_ID = ?", {id});
        f.dmMovement().RefreshDatasets();
        ASSERT_TRUE(header.locate("S_ID", id));
        EXPECT_EQ(userPost->text().trimmed(), "U9") << letter;

        auto *store = f.findChild<QLineEdit *>("DBEditStoreFrom");
        auto *storeName = f.findChild<QLineEdit *>("StoreFromName");
        // Only production has to show its store. The name comes from the store master, where SetUp
        // wrote "Store " followed by the code.
        if (QString(letter) == "C") {
            ASSERT_TRUE(store && storeName);
            EXPECT_TRUE(store->isVisible());
            EXPECT_TRUE(store->isReadOnly());
            EXPECT_EQ(store->text().trimmed(), "S01");
            EXPECT_EQ(storeName->text(), "Store S01");
        }
        form.reset();
    }
}

// "Return By" of a return: a user picked from the list, with the name; the
// supplier fixed by the lines sends the focus to it.
TEST_F(MovementWindowTest, AReturnIsReturnedByAPickedUserWhoTakesTheFocusWhenTheSupplierIsFixed)
{
    // U1 is the session's user, whom a new return gets by default. U2 exists to be typed in, and
    // each has a name so that the box beside the code can be checked.
    for (const auto &[code, name] : {std::pair{"U1", "Una Lee"}, std::pair{"U2", "Victor Tan"}})
        db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, 'G1', 'x')",
                 {code, name});
    TfrmMovement &f = open("E");
    QApplication::setActiveWindow(&f);
    const QString id = document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    db::Table &header = f.dmMovement().tblMLedger();
    ASSERT_TRUE(header.locate("S_ID", id));
    auto *returnBy = f.findChild<TLookupComboDg *>("wwDBLookupCombo9");
    auto *supplier = f.findChild<TLookupComboDg *>("wwDBLookupCombo6");
    ASSERT_TRUE(returnBy && supplier);
    EXPECT_TRUE(returnBy->isVisible());
    EXPECT_EQ(returnBy->text().trimmed(), "U1") << "a new return is returned by its user";
    EXPECT_EQ(f.findChild<QLineEdit *>("ReturnByName")->text(), "Una Lee");

    header.edit();
    returnBy->edit()->clear();
    QTest::keyClicks(returnBy->edit(), "U2");
    // Takes the typed text into the header's field; without it post() would save the old code,
    // since the keys only changed the edit box.
    returnBy->UpdateRecord();
    header.post();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_SALESPERSON FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed(),
              "U2");
    EXPECT_EQ(f.findChild<QLineEdit *>("ReturnByName")->text(), "Victor Tan");

    // The lock is looked at again when the header opens for editing, so the setting is changed
    // first. The return has one line, which fixes its supplier and sends the focus to "Return By".
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "T";
    header.edit();
    EXPECT_FALSE(supplier->isEnabled()) << "a return with lines keeps its supplier";
    EXPECT_EQ(f.focusWidget(), returnBy->edit());
    header.cancel();
    // Cleared at once because this fixture's TearDown does not reset it, and other tests expect
    // the party box to be open.
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.clear();
}

TEST_F(MovementWindowTest, AShortReferenceNumberIsPaddedAsItsBoxIsLeft)
{
    TfrmMovement &f = open("N");
    document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    db::Table &header = f.dmMovement().tblMLedger();
    // Numbers are trimmed and filled with zeros up to ten characters: "123" gets seven zeros, " 77
    // " loses its blanks and gets eight. Eleven characters are already too long and stay as typed.
    const struct {
        const char *typed, *kept;
    } cases[] = {{"123", "0000000123"}, {" 77 ", "0000000077"}, {"12345678901", "12345678901"}};
    for (const auto &c : cases) {
        // (the header cancelled before returns to the lines: the box is
        // clicked once they are open)
        ASSERT_TRUE(testsupport::LineStepEnded(f));
        header.edit();
        // The value goes straight into the field; what is tried here is the padding done when
        // Enter leaves the box.
        header["S_REFNO"].setValue(QString(c.typed));
        f.DBEdit2->setFocus();
        QTest::keyClick(f.DBEdit2, Qt::Key_Return);
        EXPECT_EQ(header["S_REFNO"].asTrimmed(), c.kept) << c.typed;
        // Cancelled rather than saved, so every case starts from the same stored number.
        header.cancel();
    }
    // not being edited: the box is left alone
    const QString shown = header["S_REFNO"].asTrimmed();
    QTest::keyClick(f.DBEdit2, Qt::Key_Return);
    EXPECT_EQ(header["S_REFNO"].asTrimmed(), shown);
    EXPECT_FALSE(header.inEditMode());
}

TEST_F(MovementWindowTest, AReturnsEraseRunsItsKindsExtrasAndShowsTheErasedFolderWithAPdfFolder)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    const QString pdf = env.path("Pdf");
    writeRegister("[PRINTER]\r\nDIRECT_PRINTER_PDF=" + pdf + "\r\n");
    // Each hook writes down what it sees, so one comparison proves the order and the state: the
    // number is given while the document is still H, the print comes when it is T and still
    // current.
    QStringList calls;
    movements::MovementWindowExtras extras;
    extras.beforeErase = [&](TfrmMovement &w, const QString &id) {
        calls << "number " + id + " " + status("STK_MLEDGER", id) + " " + w.PdfFolder;
    };
    extras.printErased = [&](TfrmMovement &w, const QString &id) {
        calls << "print " + id + " " + w.dmMovement().CurrentId + " " + status("STK_MLEDGER", id);
    };
    // Registered before the window opens, with lambdas that refer to this test's locals.
    movements::RegisterMovementWindowExtras("E", extras);
    TfrmMovement &e = open("E");
    const QString id = document("H");
    e.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    env.dialogs().answer(ui::Yes);
    e.bbtnTrash1->click();
    // The registry outlives the test, so the hooks are replaced by empty ones before the locals
    // they refer to are gone.
    movements::RegisterMovementWindowExtras("E", {});
    EXPECT_EQ(calls, (QStringList{"number " + id + " H " + pdf, "print " + id + " " + id + " T"}));
    // The return moves on to the Erased folder after the erase; the adjustment below, for which no
    // extras are registered, stays in Hold.
    EXPECT_EQ(e.lvStockMainOL->currentRow(), int(Folder::Erased));
    form.reset();

    // a kind without the Erased step stays in its folder
    calls.clear();
    TfrmMovement &a = open("A");
    const QString adjustment = document("H");
    a.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    env.dialogs().answer(ui::Yes);
    a.bbtnTrash1->click();
    EXPECT_EQ(status("STK_MLEDGER", adjustment), "T");
    EXPECT_EQ(a.lvStockMainOL->currentRow(), int(Folder::Hold));
    EXPECT_TRUE(calls.isEmpty());
}

// The adjustment's two Tools entries follow Update in the folders, never in
// "Locked", and a click on them changes nothing and asks nothing.
TEST_F(MovementWindowTest, TheAdjustmentsTwoToolsEntriesFollowUpdateButNotInLocked)
{
    // With "Y" Update is enabled in Locked too. That is the one folder where the two entries must
    // part from Update, and without the switch the test could not show it.
    STOCK_POST = "Y";
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    TfrmMovement &f = open("A");
    const QString held = document("H");
    document("L");
    QStringList captions;
    for (QAction *a : f.Tools1->actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains("Item Entry Screen - All Code")) << captions.join(" | ").toStdString();
    EXPECT_TRUE(captions.contains("Stock Take Filter Screen")) << captions.join(" | ").toStdString();
    auto *allCode = f.findChild<QAction *>("ItemEntryScreenAllCode1");
    auto *filter = f.findChild<QAction *>("StockTakeFilterScreen1");
    ASSERT_TRUE(allCode && filter);
    for (Folder folder : {Folder::InBox, Folder::Hold, Folder::Updated, Folder::Erased, Folder::Locked}) {
        f.lvStockMainOL->setCurrentRow(int(folder));
        QCoreApplication::processEvents();
        // Taken from Update's own state, so the entries are compared with it and not with a fixed
        // table. The two checks further down make sure that Hold and Locked really have Update on,
        // so the comparison is not one of false with false.
        const bool expected = f.Update1->isEnabled() && folder != Folder::Locked;
        EXPECT_EQ(allCode->isEnabled(), expected) << int(folder);
        EXPECT_EQ(filter->isEnabled(), expected) << int(folder);
        if (folder == Folder::Hold)
            EXPECT_TRUE(allCode->isEnabled());
        if (folder == Folder::Locked)
            EXPECT_TRUE(f.Update1->isEnabled()) << "Locked posts with the switch on";
    }
    // The entries are enabled in Hold, so the triggers below do reach them; in a folder where they
    // are off the silence would prove nothing.
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    QCoreApplication::processEvents();
    const QString before = status("STK_SLEDGER", held);
    allCode->trigger();
    filter->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(status("STK_SLEDGER", held), before);
}

TEST_F(MovementWindowTest, TheAdjustmentsSubDocumentShowsItsColumnsIsFixedByLinesAndOneReasonGoesToAll)
{
    TfrmMovement &f = open("A");
    auto *subDoc = f.findChild<TDBCodeCombo *>("wwDBComboBox2");
    ASSERT_NE(subDoc, nullptr);
    const QString id = document("H");
    // AC makes this an adjustment by average cost. It is written before the folder is opened, so
    // the window reads it with the header.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('ADJUST', 'Damaged')");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    QCoreApplication::processEvents();

    // Asks by field name and not by title, since titles change with the settings. A column that
    // does not exist counts as not shown.
    const auto shown = [&](const QString &field) {
        const ui::DatasetModel *model = ui::gridModel(f.wwDBGrid2);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                return !f.wwDBGrid2->isColumnHidden(c);
        return false;
    };
    // by average cost: the cost columns, not the quantity
    EXPECT_FALSE(shown("S_QTY"));
    EXPECT_TRUE(shown("S_AVGCOST"));
    EXPECT_TRUE(shown("S_COST"));
    EXPECT_FALSE(f.findChild<QWidget *>("DBEdit8")->isVisible());
    // a document with lines keeps its sub-document
    EXPECT_FALSE(subDoc->isEnabledTo(f.GroupBox1));

    // a new document by quantity, without lines: the combo is open
    const QString empty = f.dmMovement().NewDocument();
    // Hold is already the current folder, so going through the In Box is what makes the window
    // list it again with the new document.
    f.lvStockMainOL->setCurrentRow(int(Folder::InBox));
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    ASSERT_TRUE(f.dmMovement().tblMLedger().locate("S_ID", empty));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("S_QTY"));
    EXPECT_FALSE(shown("S_AVGCOST"));
    EXPECT_TRUE(f.findChild<QWidget *>("DBEdit8")->isVisible());
    EXPECT_TRUE(subDoc->isEnabledTo(f.GroupBox1));

    // "<Apply>": the chosen reason on every line of the held document
    const QString other = document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::InBox));
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.dmMovement().tblMLedger().locate("S_ID", other));
    auto *reason = f.findChild<QComboBox *>("wwDBLookupCboReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_GE(reason->findText("Damaged"), 0);
    // The list shows the reason's description, and that description, not its code ADJUST, is what
    // ends up in S_REASON.
    reason->setCurrentText("Damaged");
    f.findChild<QPushButton *>("LabelApplyAll")->click();
    // The lines carrying the reason are counted against all lines of the document, so a line left
    // out would make the two numbers differ.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_REASON = 'Damaged'", {other})
                  .toInt(),
              db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {other}).toInt());
    // the reason list is one item away under "Others"
    auto *others = f.findChild<QListWidget *>("DCOutBarVertListView1");
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->item(0)->text(), "Reason");
}

TEST_F(MovementWindowTest, TheReturnsIssueTaxGoesToTheSettingAndTheHeldLinesAndItsToolsAreOffered)
{
    TfrmMovement &f = open("E");
    const QString id = document("H");
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    ASSERT_TRUE(f.dmMovement().tblMLedger().locate("S_ID", id));
    QCoreApplication::processEvents();
    // The two boxes are joined for the setting, SR and 7 giving SR|7. The same click writes the
    // code into the held document's line, which is why the document is located first.
    f.wwDBEditTaxCode->setText("SR");
    f.wwDBEditTaxPct->setText("7");
    f.bbtnIssue_Tax->click();
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = 'Stock_Return_Setting'"
                                " AND M_KEYNAME = 'Issue_Tax'")
                  .toString(),
              "SR|7");
    EXPECT_EQ(db::scalar(stk(), "SELECT MIN(S_GST_CODE_I) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString().trimmed(),
              "SR");
    for (const char *name : {"AutoCNNo1", "GSTTotal1", "ReadFromReturnCard1"})
        EXPECT_NE(f.findChild<QAction *>(name), nullptr) << name;
    EXPECT_NE(f.findChild<QPushButton *>("BitBtn1"), nullptr);
}

// ---- the line's item list and the adjustment's item entry -----------------------------------

namespace {
// An item of the master: code, link code, key, active flag, type, position, brand, serial flag.
void addItem(db::Database app, const QString &code, const QString &link, const QString &key, const QString &active,
             const QString &type, int row, int col, const QString &brand = "B1", const QString &serial = "F",
             const QString &cs = QString())
{
    // The bound values follow the statement's columns and not the parameters' order: after the
    // type come the serial flag and then the active flag. Both are text, so swapping them would go
    // unnoticed. Description, barcode, ALU and other description are built from the key, and an
    // empty cs is stored as NULL.
    db::exec(app,
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_LOCALCOST, M_COMMISSION,"
             " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE, M_CS_ROW,"
             " M_CS_COL, M_BRAND, M_CS, M_STOCKPACK, M_ALU, M_ODESC)"
             " VALUES (?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 1.75, 0, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, 'PCS', ?, ?)",
             {code, link, key, "Item " + key, key, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial, active, row,
              col, brand, cs.isEmpty() ? QVariant() : QVariant(cs), "ALU-" + key, "Other " + key});
}
} // namespace

// Adds to the base fixture a small item master in which most items differ from P1 in one property,
// so a list that is wrong points to the rule that failed.
class MovementItemListTest : public MovementWindowTest {
protected:
    void SetUp() override
    {
        MovementWindowTest::SetUp();
        // The local cost 1.75 differs from the average cost 2.5 on purpose, so that a line's cost
        // tells which of the two was taken.
        db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'T', M_BRAND = 'B1', M_STOCKPACK = 'BOX', M_ALU = 'ALU-P1',"
                        " M_ODESC = 'Other P1', M_LOCALCOST = 1.75 WHERE M_PLULINKID = 'P1-1'");
        // The list has a row for each entry in this table, so P1 appears twice, once with its own
        // barcode and once with EXTRA1.
        db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P1-1', 'P1')");
        db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P1-1', 'EXTRA1')");
        addItem(app(), "P2", "1", "P2-1", "F", "NM", 0, 0);                    // inactive
        addItem(app(), "P3", "1", "P3-1", "T", "NM", 0, 0, "B2");              // another brand
        addItem(app(), "CS", "0", "CS-0", "T", "CS", -1, -1, "B1", "F", "L1"); // the family's parent
        addItem(app(), "CS", "1", "CS-1", "T", "CS", 0, 0);
        addItem(app(), "CS", "2", "CS-2", "T", "CS", 0, 1);
        addItem(app(), "SN", "1", "SN-1", "T", "NM", 0, 0, "B1", "T");        // serial-tracked
        addItem(app(), "PK", "1", "PK-1", "T", "CP", 0, 0);                    // a countable package
        // With 100 in stock, 4 on the way out leave 96, the figure expected in BALANCEWH.
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_OUT = 4 WHERE S_PLULINKID = 'P1-1'");
        // Gives one family member a balance and an average cost of its own, 3.25, which no other
        // item has.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                        " VALUES ('S01', 'CS', '2', 'CS-2', 7, 3.25)");
    }
    // Hides the base class's listed(), so in these tests the name means the item list and not the
    // documents. The rows read "key/barcode", and an item without an extra barcode ends in the
    // slash.
    QStringList listed(TfrmMovement &f, const LookupCondition &filter = {}, const QString &order = "M_PLUCODE")
    {
        // This is the query the window itself uses. Its text is put aside, replaced while the
        // query is closed, and put back at the end, so the box works as before.
        db::Query &list = f.qryStockR();
        const QString kept = list.sql();
        list.close();
        list.setSql(LookupQueryText(kept, filter.sql, order));
        // The search parameter exists only when a filter has been put into the text, so it is not
        // touched for the whole list.
        if (!filter.sql.isEmpty())
            list.paramByName(LookupSearchParam).setValue(filter.value);
        list.open();
        QStringList rows;
        for (list.first(); !list.eof(); list.next())
            rows << list["M_PLULINKID"].asTrimmed() + "/" + list["M_BARCODE"].asTrimmed();
        list.close();
        list.setSql(kept);
        // Sorted by the test, so the expected lists do not depend on the order in which the query
        // gives equal codes.
        rows.sort();
        return rows;
    }
    // A new held document by quantity (or average cost) with its first line being entered.
    QString newLine(TfrmMovement &f, const QString &subDocument = "AQ")
    {
        const QString id = f.dmMovement().NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {subDocument, id});
        // The folder is listed again by way of the In Box, so that the new document and its
        // sub-document are in the window before the line is begun.
        f.lvStockMainOL->setCurrentRow(int(Folder::InBox));
        f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
        EXPECT_TRUE(f.dmMovement().tblMLedger().locate("S_ID", id));
        // The line stays open for entry. The caller has to fill it and then post or cancel it.
        f.dmMovement().tblSLedger().append();
        return id;
    }
    // Reads the current line as it stands in memory, saved or not.
    QVariant line(TfrmMovement &f, const QString &field) { return f.dmMovement().tblSLedger()[field].value(); }
};

TEST_F(MovementItemListTest, TheListOffersTheItemsTheSettingsAndTheUsersLinksAllow)
{
    // plain items and family members, active only, one row per extra barcode
    TfrmMovement &a = open("A");
    EXPECT_EQ(listed(a), (QStringList{"CS-1/", "CS-2/", "P1-1/EXTRA1", "P1-1/P1", "P3-1/", "PK-1/", "SN-1/"}));
    // the search of every field runs on the list, the barcode's too
    EXPECT_EQ(listed(a, LookupFilter("M_BARCODE", "extra", "P"), "M_BARCODE"), QStringList{"P1-1/EXTRA1"});
    // Both searches are given in lower case and still find upper-case values, so the comparison
    // does not heed case.
    EXPECT_EQ(listed(a, LookupFilter("M_ALU", "alu-p3-1", "E"), "M_ALU"), QStringList{"P3-1/"});
    form.reset();

    // the families' parents with SEARCH_ITEM_BY_MASTER_CODE "t"; production lists its packages only
    env.writeFile("Setup.ini", "[GENERAL]\r\nSEARCH_ITEM_BY_MASTER_CODE=t\r\n");
    EXPECT_TRUE(listed(open("A")).contains("CS-0/"));
    form.reset();
    // Setup.ini still asks for the parents here, yet production lists only PK, the one item of
    // type CP.
    EXPECT_EQ(listed(open("C")), QStringList{"PK-1/"});
    form.reset();

    // a user linked to brand B2 sees its items only
    UserLinkType = 1;
    // The condition and the list of codes belong together and are set as a pair.
    UserLinkFilter = "(M_Brand='B2')";
    UserLinkCodes = "('B2')";
    EXPECT_EQ(listed(open("E")), QStringList{"P3-1/"});
    // Cleared by the test, because the fixture's TearDown resets only UserLinkType.
    UserLinkFilter.clear();
    UserLinkCodes.clear();
}

TEST_F(MovementItemListTest, TheListsFirstColumnIsTheDefaultSearch)
{
    const QString keep = DEFAULT_TRIM_SEARCH;
    // Each setting names the field that comes first; the last row, X, is not a known one and falls
    // back to the item code.
    const struct {
        QString setting, first;
    } cases[] = {{"P", "M_PLUCODE"}, {"D", "M_DESC"}, {"O", "M_ODESC"}, {"S", "M_SHORTDESC"},
                 {"B", "M_BARCODE"}, {"A", "M_ALU"},  {"X", "M_PLUCODE"}};
    TfrmMovement &a = open("A");
    for (const auto &c : cases) {
        DEFAULT_TRIM_SEARCH = c.setting;
        TLookupComboDg box;
        // The setting is read each time a box is prepared, so one window is enough and only the
        // box is made anew for every case.
        a.PrepareItemBox(box);
        EXPECT_EQ(box.DefaultFieldSearch, c.first) << c.setting.toStdString();
        EXPECT_EQ(ParseSelectedLine(box.Selected().first()).field, c.first) << c.setting.toStdString();
    }
    DEFAULT_TRIM_SEARCH = keep;
}

TEST_F(MovementItemListTest, APickFillsTheAdjustmentLineWithTheRowsBarcodeAndTheStoresFigures)
{
    TfrmMovement &a = open("A");
    const QString id = newLine(a);
    a.LookupComboDg1DropDown();
    // "Y" marks the code as coming from the list. For such a code the row's position in the family
    // counts as well, which ATypedCodeFillsTheLine tries out.
    EXPECT_EQ(a.PickedFromList, "Y");
    // Code, key, the row's barcode, and the item's row and column in its family. EXTRA1 is not
    // P1's own barcode, so the line can only have it from the row.
    const movements::PickedListItem pick{"P1", "P1-1", "EXTRA1", 0, 0};
    a.LookupComboDg1CloseUp(&pick);
    EXPECT_EQ(line(a, "S_PLUCODE").toString(), "P1");
    EXPECT_EQ(line(a, "S_BARCODE").toString(), "EXTRA1");
    EXPECT_DOUBLE_EQ(line(a, "S_QTY").toDouble(), 1);
    // From the store's stock row: average cost 2.5 and balance 100. The balance is kept on the
    // line as S_SENTQTY, so the new balance can be worked out from it.
    EXPECT_DOUBLE_EQ(line(a, "S_AVGCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(a, "S_COST").toDouble(), 2.5) << "a pick is valued at the average cost";
    EXPECT_DOUBLE_EQ(line(a, "S_SENTQTY").toDouble(), 100);
    a.dmMovement().tblSLedger().post();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_BARCODE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString(), "EXTRA1");
    // the header's total and the count follow the saved line
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(a.dmMovement().tblMLedger()["S_QTY"].asFloat(), 1);
    EXPECT_EQ(a.CEdit1->text(), "1");

    // the grid shows the item's unit, ALU and other description, the new
    // balance, the store's balance less its transit-out, and the value
    db::Table &lines = a.dmMovement().tblSLedger();
    EXPECT_EQ(lines["StockPack"].asString(), "BOX");
    EXPECT_EQ(lines["Alu"].asString(), "ALU-P1");
    EXPECT_EQ(lines["OtherDesc"].asString(), "Other P1");
    // The balance 100 plus the line's quantity 1 gives 101; the 100 less 4 in transit gives 96;
    // one unit at 2.5 gives the value 2.5.
    EXPECT_DOUBLE_EQ(lines["S_NEW_BALANCE"].asFloat(), 101);
    EXPECT_DOUBLE_EQ(lines["BALANCEWH"].asFloat(), 96);
    EXPECT_DOUBLE_EQ(lines["s_TotalCost"].asFloat(), 2.5);
    const ui::DatasetModel *model = ui::gridModel(a.wwDBGrid2);
    // These fields are not stored with the line but looked up from the item, so the grid's cells
    // are compared with the dataset to see that both show them.
    for (const QString field : {"StockPack", "Alu", "OtherDesc"})
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->column(c).field == field) {
                EXPECT_EQ(model->data(model->index(0, c)).toString().trimmed(), lines[field].asString());
            }
        }

    // the list closed without a pick drops the line being entered
    lines.append();
    // A null pick is how the list reports that it was closed without a choice. The saved line must
    // remain, so the count stays at one.
    a.LookupComboDg1CloseUp(nullptr);
    EXPECT_FALSE(lines.inEditMode());
    EXPECT_EQ(lines.recordCount(), 1);
}

TEST_F(MovementItemListTest, ATypedCodeFillsTheLineOrIsRefusedWithItsText)
{
    // Makes the store value typed lines at the item's local cost; it is set before the window
    // opens.
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    TfrmMovement &a = open("A");
    newLine(a);
    db::Table &lines = a.dmMovement().tblSLedger();
    const ui::DatasetModel *model = ui::gridModel(a.wwDBGrid2);
    // The column's place depends on the settings, so it is found by its field.
    int codeColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == "S_PLUCODE")
            codeColumn = c;
    ASSERT_GE(codeColumn, 0);
    // typed into the grid's code cell: the store's "WH.COST" values the line at the item's warehouse cost
    ASSERT_TRUE(a.wwDBGrid2->model()->setData(a.wwDBGrid2->model()->index(lines.row(), codeColumn), "P1"));
    EXPECT_EQ(line(a, "S_PLULINKID").toString(), "P1-1");
    // 1.75 is P1's local cost. The average cost would have given 2.5, so the store's flag was
    // followed.
    EXPECT_DOUBLE_EQ(line(a, "S_COST").toDouble(), 1.75);
    EXPECT_DOUBLE_EQ(line(a, "S_SENTQTY").toDouble(), 100);
    lines.cancel();

    // The position is used only with "Y": P1 stands at 0,0 and is found there, but is refused at
    // 0,1. With "N" the code alone decides.
    const struct {
        QString code, pickedFromList;
        int row, col;
        QString key, message;
    } cases[] = {
        {"NOPE", "N", 0, 0, "", "Sku Code Not Found !"},
        {"P1", "Y", 0, 0, "P1-1", ""},                    // dropped down: the list row's position
        {"P1", "Y", 0, 1, "", "Sku Code Not Found !"},
        {"CS", "N", 0, 0, "", ""},                        // a family's parent opens its matrix instead
        {"P2", "N", 0, 0, "P2-1", ""},                    // inactive items are taken unless refused
    };
    for (const auto &c : cases) {
        env.dialogs().clear();
        lines.append();
        a.PickedFromList = c.pickedFromList;
        a.PickedCsRow = c.row;
        a.PickedCsCol = c.col;
        // A refused code must not end the test: the guard lets the refusal come out as a dialog,
        // whose text is then compared.
        ui::RunGuarded([&] { lines["S_PLUCODE"].setText(c.code); });
        EXPECT_EQ(env.dialogs().texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message})
            << c.code.toStdString();
        EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), c.key) << c.code.toStdString();
        // Every case begins with an append, so its line is dropped again whether the code was
        // taken or not.
        lines.cancel();
    }
    env.dialogs().clear();
    const QString keep = NOT_ALLOW_KEY_INACTIVE_ITEM;
    // The same inactive P2 that was taken in the table above is now refused, and its key stays
    // empty.
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    lines.append();
    ui::RunGuarded([&] { lines["S_PLUCODE"].setText("P2"); });
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Inactive Item !\r\nOnly active item allow to enter."});
    EXPECT_TRUE(lines["S_PLULINKID"].asTrimmed().isEmpty());
    lines.cancel();
    NOT_ALLOW_KEY_INACTIVE_ITEM = keep;

    // a user linked to brand B2 keys only its items
    UserLinkType = 1;
    UserLinkFilter = "(M_Brand='B2')";
    UserLinkCodes = "('B2')";
    // P1 is of brand B1 and so unknown to this user, with the same text as a code that does not
    // exist; P3 is of brand B2 and is taken.
    for (const auto &[code, found] : {std::pair{QString("P1"), QString()}, {QString("P3"), QString("P3-1")}}) {
        env.dialogs().clear();
        lines.append();
        ui::RunGuarded([&] { lines["S_PLUCODE"].setText(code); });
        EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), found) << code.toStdString();
        EXPECT_EQ(env.dialogs().texts(), found.isEmpty() ? QStringList{"Sku Code Not Found !"} : QStringList{});
        lines.cancel();
    }
    UserLinkFilter.clear();
    UserLinkCodes.clear();
}

TEST_F(MovementItemListTest, AnAverageCostLineTakesTheStoresCostAndASerialLinesItemStays)
{
    TfrmMovement &a = open("A");
    newLine(a, "AC");
    // CS-2 stands in the second column of its family, hence 0,1. The barcode is a single blank,
    // which must be treated like none at all.
    const movements::PickedListItem member{"CS", "CS-2", " ", 0, 1};
    a.LookupComboDg1CloseUp(&member);
    // An average-cost line changes the value and not the stock, so its quantity is 0 while its
    // cost is the store's 3.25 for CS-2.
    EXPECT_DOUBLE_EQ(line(a, "S_QTY").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(a, "S_COST").toDouble(), 3.25);
    EXPECT_EQ(line(a, "S_BARCODE").toString(), "CS-2") << "a blank extra barcode gives the item's own";
    EXPECT_TRUE(line(a, "S_SENTQTY").isNull()) << "an average-cost line leaves the balance";
    db::Table &lines = a.dmMovement().tblSLedger();
    lines.post();

    // a saved serial-tracked line keeps its item
    lines.append();
    const movements::PickedListItem serial{"SN", "SN-1", "", 0, 0};
    a.LookupComboDg1CloseUp(&serial);
    lines.post();
    // The flag comes from the item master through the line's item, and it is what the window goes
    // by when it refuses another item.
    EXPECT_EQ(lines["SN"].asString(), "T");
    env.dialogs().clear();
    // The line is saved already and opened again; picking another item now must end the edit and
    // leave SN-1 in place.
    lines.edit();
    a.LookupComboDg1CloseUp(&member);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"});
    EXPECT_FALSE(lines.inEditMode());
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "SN-1");
}

TEST_F(MovementItemListTest, TheLineToolsWorkOnTheWindowsOwnControls)
{
    // the party box locks once the return has lines, where the installation says so
    const QString keepLock = NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER;
    const int keepStoreLen = STORE_LEN;
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "T";
    // Set before the window opens, since the store box takes its longest input from it.
    STORE_LEN = 6;
    TfrmMovement &e = open("E");
    EXPECT_EQ(e.wwDBLookupComboDlg11->edit()->maxLength(), 6) << "store codes of STORE_LEN characters";
    document("H");
    e.lvStockMainOL->setCurrentRow(int(Folder::InBox));
    e.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    QCoreApplication::processEvents();
    // the lock acts on the supplier picker shown, not on the plain box it replaces
    ASSERT_TRUE(e.PartyBox);
    EXPECT_EQ(e.PartyBox->objectName(), "wwDBLookupCombo6");
    EXPECT_TRUE(e.PartyBox->isVisible());
    // Asked relative to the panel, so a panel disabled for another reason would not pass for the
    // lock.
    EXPECT_FALSE(e.PartyBox->isEnabledTo(e.Panel4));
    const QString empty = e.dmMovement().NewDocument();
    e.lvStockMainOL->setCurrentRow(int(Folder::InBox));
    e.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    ASSERT_TRUE(e.dmMovement().tblMLedger().locate("S_ID", empty));
    QCoreApplication::processEvents();
    // The same window and the same setting, but a return without lines: the lock follows the
    // document shown.
    EXPECT_TRUE(e.PartyBox->isEnabledTo(e.Panel4)) << "no lines yet";
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = keepLock;
    STORE_LEN = keepStoreLen;
    form.reset();

    // "&Grid Size" gives the header groups' room to the lines and takes it back
    TfrmMovement &a = open("A");
    ASSERT_NE(a.cxButtonGridSize, nullptr);
    EXPECT_EQ(a.cxButtonGridSize->text(), "&Grid Size");
    QCoreApplication::processEvents();
    // Remembered so that the second click can be checked to restore exactly this height.
    const int lines = a.wwDBGrid2->height();
    a.cxButtonGridSize->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.Panel4->height(), 0);
    EXPECT_GT(a.wwDBGrid2->height(), lines);
    a.cxButtonGridSize->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.wwDBGrid2->height(), lines);

    // a serial-tracked line's cells in blue, the balance columns in yellow
    newLine(a);
    // One serial-tracked and one plain line, so the colour can be checked where it must appear and
    // where it must not.
    const movements::PickedListItem serial{"SN", "SN-1", "", 0, 0};
    a.LookupComboDg1CloseUp(&serial);
    a.dmMovement().tblSLedger().post();
    a.dmMovement().tblSLedger().append();
    const movements::PickedListItem plain{"P1", "P1-1", "", 0, 0};
    a.LookupComboDg1CloseUp(&plain);
    a.dmMovement().tblSLedger().post();
    QCoreApplication::processEvents();
    const ui::DatasetModel *model = ui::gridModel(a.wwDBGrid2);
    int code = -1, balance = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->column(c).field == "S_PLUCODE")
            code = c;
        if (model->column(c).field == "S_SENTQTY")
            balance = c;
    }
    ASSERT_GE(code, 0);
    ASSERT_GE(balance, 0);
    // A selected or current cell is painted in highlight colours, which would hide the ones looked
    // for.
    a.wwDBGrid2->clearSelection();
    a.wwDBGrid2->setCurrentIndex(QModelIndex());
    // a cell as the grid's delegate paints it, not highlighted
    const auto paint = [&](int row, int column) {
        QImage image(160, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(a.wwDBGrid2->viewport());
        option.rect = image.rect();
        option.state &= ~QStyle::State_Selected;
        const QModelIndex index = model->index(row, column);
        a.wwDBGrid2->itemDelegateForIndex(index)->paint(&painter, option, index);
        painter.end();
        return image;
    };
    // Looks for a pixel that is clearly blue, with some room because the edges of letters are
    // blended. Black text fails on its low blue and the white ground on its high red and green.
    const auto blueText = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 90 && c.green() < 90)
                    return true;
            }
        return false;
    };
    // Rows are looked up by key after both lines are saved, as their order in the grid is not
    // taken for granted.
    const int serialRow = a.dmMovement().tblSLedger().locate("S_PLULINKID", "SN-1") ? a.dmMovement().tblSLedger().row() : -1;
    const int plainRow = a.dmMovement().tblSLedger().locate("S_PLULINKID", "P1-1") ? a.dmMovement().tblSLedger().row() : -1;
    ASSERT_GE(serialRow, 0);
    EXPECT_TRUE(blueText(paint(serialRow, code)));
    EXPECT_FALSE(blueText(paint(plainRow, code)));
    // The pixel lies near the corner, away from the text, so it shows the cell's ground.
    EXPECT_EQ(paint(plainRow, balance).pixelColor(2, 2), QColor(Qt::yellow));

    // in the code box Esc drops the line being entered, and a serial-tracked
    // line's item is not typed over
    db::Table &rows = a.dmMovement().tblSLedger();
    ASSERT_TRUE(rows.locate("S_PLULINKID", "SN-1"));
    // Makes sure the cell can be opened for editing, whatever the line rule has set on the grid.
    a.wwDBGrid2->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const QModelIndex cell = model->index(rows.row(), code);
    a.wwDBGrid2->setCurrentIndex(cell);
    a.wwDBGrid2->edit(cell);
    QCoreApplication::processEvents();
    auto *box = a.wwDBGrid2->findChild<TLookupComboDg *>("LookupComboDg1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->LookupTable, &a.qryStockR());
    // The key is typed into the open code box of the serial-tracked line and must be swallowed,
    // leaving the text SN.
    QTest::keyClick(box->edit(), Qt::Key_X);
    EXPECT_EQ(box->text(), "SN");
    // A new line is begun while the box is still open, so Esc has an entry to drop.
    rows.append();
    QTest::keyClick(box->edit(), Qt::Key_Escape);
    EXPECT_FALSE(rows.inEditMode());
}

// Production's lines take countable packages only. A code typed into the
// code cell goes through the package rule: a plain item is refused, a
// package's parts short in the store (or without a row there) are warned of
// at one unit, and with NOT_ACCEPT_THE_ITEM the first refuses it. A pick
// from the list goes through the same rule by its key: the line takes the
// package with quantity 1, and an inactive one is refused and drops the line.
TEST_F(MovementItemListTest, ProductionLinesTakeOnlyPackagesTypedOrPicked)
{
    // Takes the three settings when it is made and puts them back in its destructor, so an ASSERT
    // that leaves the test early cannot pass them on to the next.
    struct Kept {
        QString prompt = PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, notAccept = NOT_ACCEPT_THE_ITEM,
                inactive = NOT_ALLOW_KEY_INACTIVE_ITEM;
        ~Kept()
        {
            PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = prompt;
            NOT_ACCEPT_THE_ITEM = notAccept;
            NOT_ALLOW_KEY_INACTIVE_ITEM = inactive;
        }
    } kept;
    // One PK needs two of P1 and one of P3.
    for (const auto &[part, qty] : {std::pair<QString, double>{"P1", 2}, {"P3", 1}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {part, part + "-1", qty});
    // One P1 in stock against the two needed makes the first part short. P3 has no stock row in
    // the store at all, which must count as short too.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 1 WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-1'");
    const QString shortP1 = movements::PackageNotEnoughText + "P1", shortP3 = movements::PackageNotEnoughText + "P3";
    // Opens production's own window class and not the general one with its letter. The return type
    // must be written as a reference, since a lambda would otherwise try to return the window by
    // value.
    const auto openProduction = [&]() -> TfrmMovement & {
        form = std::make_unique<TfrmProduction>();
        form->resize(1366, 700);
        form->show();
        form->activateWindow();
        return *form;
    };
    // The message count tells the cases apart: with only the warning on, both short parts are
    // named and the package is taken; with refusal on as well, the check stops at the first, so
    // only P1 is named.
    const struct {
        const char *what, *typed, *prompt, *notAccept, *key;
        QStringList texts;
    } cases[] = {
        {"a plain item", "P1", "F", "F", "", {movements::SkuNotFoundText}},
        {"a package, unchecked", "PK", "F", "F", "PK-1", {}},
        {"a package whose two parts are short", "PK", "T", "F", "PK-1", {shortP1, shortP3}},
        {"the first short part refuses it", "PK", "T", "T", "", {shortP1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both switches are set before the window opens, and every case gets a window and a
        // document of its own.
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = c.prompt;
        NOT_ACCEPT_THE_ITEM = c.notAccept;
        TfrmMovement &p = openProduction();
        const QString id = newLine(p, "");
        env.dialogs().clear();
        ASSERT_TRUE(TypeIntoCell(*p.wwDBGrid2, p.dmMovement().tblSLedger().row(), "Plu Code", c.typed));
        // each refusal or warning is said once: the save that follows an
        // accepted code does not test the quantity the entry tested, and a
        // refused code is not followed by a save
        EXPECT_EQ(env.dialogs().texts(), c.texts) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(line(p, "S_PLULINKID").toString().trimmed(), c.key);
        // Read from the database, because the line in the window alone would not show whether a
        // refused code had been saved.
        const QString saved =
            db::scalar(stk(), "SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
        EXPECT_EQ(saved, c.key) << "a refused code leaves no line";
        if (!QString(c.key).isEmpty()) {
            EXPECT_EQ(line(p, "S_LINKCODE").toString().trimmed(), "1");
            EXPECT_DOUBLE_EQ(line(p, "S_QTY").toDouble(), 1);
        }
    }

    // picked from the list: the package's key, through the same rule
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "F";
    TfrmMovement &p = openProduction();
    newLine(p, "");
    const movements::PickedListItem pick{"PK", "PK-1", QString(), 0, 0};
    p.LookupComboDg1DropDown();
    p.LookupComboDg1CloseUp(&pick);
    EXPECT_EQ(line(p, "S_PLUCODE").toString().trimmed(), "PK");
    EXPECT_EQ(line(p, "S_PLULINKID").toString().trimmed(), "PK-1");
    EXPECT_DOUBLE_EQ(line(p, "S_QTY").toDouble(), 1);
    // The first pick is only looked at and never saved; the next part needs a fresh line.
    p.dmMovement().tblSLedger().cancel();
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLULINKID = 'PK-1'");
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    env.dialogs().clear();
    p.dmMovement().tblSLedger().append();
    p.LookupComboDg1DropDown();
    p.LookupComboDg1CloseUp(&pick);
    EXPECT_EQ(env.dialogs().texts(), QStringList{movements::InactiveItemText});
    // A refused pick closes the line, unlike a refused typed code, which keeps its cell open for
    // another try as the next test shows.
    EXPECT_FALSE(p.dmMovement().tblSLedger().inEditMode()) << "the line is dropped";
}

// A code the production line refuses stops at its cell: the message is
// said once, nothing is saved, and the cell stays open with the focus for
// the next code. A package's short parts are warned of once when it is
// entered and once each time its quantity changes, never again at the save.
TEST_F(MovementItemListTest, ARefusedProductionCodeKeepsItsCellAndShortPartsAreWarnedOfOnceAChange)
{
    // Warns of short parts but still accepts the package, so that warnings can be counted on a
    // line that gets saved.
    const OnHandSwitches warnOnly("T", "F");
    for (const auto &[part, qty] : {std::pair<QString, double>{"P1", 2}, {"P3", 1}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {part, part + "-1", qty});
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 1 WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-1'");
    // Both parts are short even for one package, P1 with 1 of 2 and P3 with none, so a check gives
    // exactly these two texts and a second check would double them.
    const QStringList shortParts{movements::PackageNotEnoughText + "P1", movements::PackageNotEnoughText + "P3"};
    form = std::make_unique<TfrmProduction>();
    form->resize(1366, 700);
    form->show();
    form->activateWindow();
    TfrmMovement &p = *form;
    db::Table &lines = p.dmMovement().tblSLedger();
    const QString id = newLine(p, "");
    // Reads the saved lines as "key x quantity", so one comparison covers how many lines there
    // are, their item and their quantity.
    const auto savedLines = [&] {
        QStringList rows;
        for (const db::Row &r : db::rows(stk(), "SELECT S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}))
            rows << r.at(0).toString().trimmed() + " x " + QString::number(r.at(1).toDouble());
        return rows;
    };
    const auto said = [&] { return env.dialogs().texts().join(" | "); };

    // a plain item: one refusal, the line not saved, the code cell still open
    env.dialogs().clear();
    ASSERT_TRUE(TypeIntoCell(*p.wwDBGrid2, lines.row(), "Plu Code", "P1"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{movements::SkuNotFoundText}) << said().toStdString();
    EXPECT_TRUE(savedLines().isEmpty());
    // Still Insert and not Edit or Browse: the refused code neither saved the line nor dropped it.
    EXPECT_EQ(lines.state(), db::Dataset::State::Insert) << "the new line waits for its code";
    // The very editor that took the refused code is used again below, so it must be open and have
    // the focus.
    auto *codeEdit = OpenEditor<QLineEdit>(*p.wwDBGrid2);
    ASSERT_NE(codeEdit, nullptr) << "the code cell stays open";
    EXPECT_EQ(QApplication::focusWidget(), codeEdit);

    // the package typed over it: its short parts once, then saved at one unit
    env.dialogs().clear();
    // Selects the refused P1, so the next keys replace it and do not add to it.
    codeEdit->selectAll();
    QTest::keyClicks(codeEdit, "PK");
    QTest::keyClick(codeEdit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(env.dialogs().texts(), shortParts) << said().toStdString();
    EXPECT_EQ(savedLines(), QStringList{"PK-1 x 1"});

    // a new quantity is tested once, as it is typed
    env.dialogs().clear();
    // the closed code box goes as the event loop's deferred deletions run
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Three packages need six of P1 against the one in stock. The pair of warnings may come once
    // only, although Enter both leaves the cell and saves the line.
    ASSERT_TRUE(TypeIntoCell(*p.wwDBGrid2, lines.row(), "Quantity", "3"));
    EXPECT_FALSE(lines.inEditMode()) << "Enter saved the line";
    EXPECT_EQ(env.dialogs().texts(), shortParts) << said().toStdString();
    EXPECT_EQ(savedLines(), QStringList{"PK-1 x 3"});
}

// A family parent's code typed with Enter opens its matrix; whether the
// matrix is cancelled or its cells are written, nothing is said and no code
// cell is left open over the lines.
TEST_F(MovementItemListTest, AParentCodeTypedWithEnterOpensItsMatrixAndLeavesNoCellOpen)
{
    // Parent and members get the matrix code CS1, which links them to the row added to
    // MAS_STOCK_CS below.
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = 'CS1' WHERE M_PLUCODE = 'CS'");
    // The members' column is taken from their link code, so CS-1 goes to row 1, column 1 and CS-2
    // to row 1, column 2. The parent, link code 0, keeps its place outside the matrix.
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS_ROW = 1, M_CS_COL = CAST(M_LINKCODE AS INTEGER)"
                    " WHERE M_PLUCODE = 'CS' AND M_LINKCODE <> '0'");
    // The matrix has one row, Red, and two columns, S and M, kept in one field and parted by a
    // line break; that makes one cell for each member.
    db::exec(app(), "INSERT INTO MAS_STOCK_CS (M_CS, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID)"
                    " VALUES ('CS1', 'CS', 'Red', ?, '0', 'CS-0')",
             {"S\r\nM"});
    TfrmMovement &a = open("A");
    const QString id = newLine(a);
    db::Table &lines = a.dmMovement().tblSLedger();
    const auto saved = [&] {
        QStringList rows;
        for (const db::Row &r :
             db::rows(stk(), "SELECT S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_PLULINKID", {id}))
            rows << r.at(0).toString().trimmed() + " x " + QString::number(r.at(1).toDouble());
        return rows;
    };
    // Cancel comes first, while the document has no lines, so an empty result proves that nothing
    // was written. The second round then fills the same document.
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "OK" : "Cancel");
        // newLine() left a line open for the first round. Both ways of closing the matrix end the
        // entry, so the second round has to begin a line itself.
        if (!lines.inEditMode())
            lines.append();
        env.dialogs().clear();
        bool opened = false;
        // Set up before the code is typed, because the open matrix waits for input and the test
        // could not reach it from the lines below.
        QTimer::singleShot(50, &a, [&] {
            TdlgAttrSizeInput *matrix = a.findChild<TdlgAttrSizeInput *>();
            opened = matrix != nullptr;
            // With no matrix to work on opened stays false, and the wait below reports it.
            if (!matrix)
                return;
            if (!write) {
                matrix->BitBtn2Click();
                return;
            }
            // Writes 2 into every cell that takes input and passes over empty places and cells
            // that are only shown, such as headings. The two members' cells give CS-1 x 2 and CS-2
            // x 2.
            for (int r = 0; r < matrix->StringGrid1->rowCount(); ++r)
                for (int c = 0; c < matrix->StringGrid1->columnCount(); ++c)
                    if (QTableWidgetItem *cell = matrix->StringGrid1->item(r, c))
                        if (cell->flags() & Qt::ItemIsEditable)
                            cell->setText("2");
            matrix->BitBtn1Click();
        });
        // a closed editor of the round before goes first, as the event loop would
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(TypeIntoCell(*a.wwDBGrid2, lines.row(), "Plu Code", "CS"));
        // These checks wait and look again, since the matrix is worked by the timer and the line
        // may close only after the typing has returned.
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!lines.inEditMode());
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
        // no code cell left open over the lines
        QTRY_COMPARE(OpenEditor<QLineEdit>(*a.wwDBGrid2), nullptr);
        // Only the members are saved; the parent's code that was typed leaves no line of its own.
        EXPECT_EQ(saved(), write ? QStringList({"CS-1 x 2", "CS-2 x 2"}) : QStringList());
    }
}
