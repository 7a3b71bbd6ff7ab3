// The movement windows' line tools on the document base window: serial
// entry and the posting's serial check, the line memo, copy and paste,
// Clear All, the handheld import, printing, and what each kind's window
// offers of them.
#include "MovementFixture.h"

#include "documents/LineClipboard.h"
#include "documents/OpenDocuments.h"
#include "documents/dlg_SNEntry.h"
#include "documents/frm_StkMain.h"
#include "movements/MovementLineTools.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBNavigator.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace documents;
using movements::MovementLineTools;
using movements::SerialLoad;

// GoogleTest looks for PrintTo by argument-dependent lookup, so the declaration stands in the
// global namespace, where QString lives, and ahead of the assertions, so that a failed comparison
// prints readable text.
void PrintTo(const QString &text, std::ostream *os);

namespace {
// Handheld dialogs standing in for the stock-take subsystem's.
struct FakeHandheld : HandheldFiles {
    QString chooses;   // the file chosen; empty: the list is cancelled
    // One entry per call, in call order, so a test can compare the whole conversation, for example
    // "list N S01" followed by "validate N S01001.#de".
    QStringList calls;
    // Logs the request before deciding, so a cancelled choice leaves its trace too. A path in
    // chooses is split into folder and file name through the reference parameters; on a cancel
    // both are left as the caller passed them.
    bool ChooseFile(const QString &letter, const QString &prefix, QWidget *, QString &folder, QString &file) override
    {
        calls << "list " + letter + " " + prefix;
        if (chooses.isEmpty())
            return false;
        folder = QFileInfo(chooses).absolutePath();
        file = QFileInfo(chooses).fileName();
        return true;
    }
    // Records the letter and file name and does nothing else. The folder is left out of the entry,
    // and " gst" is added only when showGst is set, so an expected entry without that suffix also
    // asserts that the flag was false.
    void Validate(const QString &letter, const QString &, const QString &file, bool showGst, QWidget *) override
    {
        calls << "validate " + letter + " " + file + (showGst ? " gst" : "");
    }
};
} // namespace

// Each test calls open() to build a fresh document, module and window, triggers an action or calls
// its handler, and then reads the recorded dialogs, the recorded serial loads or the tables. The
// module and the window live in the fixture and are replaced by the next open(), so anything taken
// from an earlier window must not be used after it.
class LineToolsTest : public MovementTest {
protected:
    // Adds SN1 as a serial-tracked item beside the fixture's own items and turns tracking on. The
    // line clipboard is shared by the whole process, so it is emptied here and again in TearDown
    // to keep one test's copied lines out of the next.
    void SetUp() override
    {
        MovementTest::SetUp();
        addItem("SN1", "NM", 5, "T");
        setSerialSetting("T");
        documents::Clipboard().clear();
    }
    void TearDown() override
    {
        // The window holds a reference to the module it was built on, so it has to go first; the
        // base class then takes down the environment under both.
        form.reset();
        dm.reset();
        documents::Clipboard().clear();
        documents::RegisterHandheldFiles(nullptr);
        MovementTest::TearDown();
    }
    // Writes the setting to the file and not to a variable. The posting test changes it while a
    // window is open and expects the next check to follow the new value.
    void setSerialSetting(const QString &value)
    {
        ini::IniFile(env.path("Setup.ini")).writeString("GENERAL", "SERIAL_NUMBER", value);
    }
    // A window of the kind over a new held document with the given lines,
    // its tools installed, the Hold folder chosen; loads recorded.
    MovementLineTools &open(const QString &letter, const std::vector<LineInput> &lines = {},
                            const QString &subDocument = QString())
    {
        // The old window refers to the module that the next line replaces, so it is destroyed
        // before that module is.
        form.reset();
        dm = module(letter);
        id = dm->NewDocument();
        // The sub-document is written straight into the table before the window exists; show()
        // refreshes the datasets later, so the window works on the stored value.
        if (!subDocument.isEmpty())
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {subDocument, id});
        if (!lines.empty()) {
            EXPECT_TRUE(dm->AddLines(id, "H", lines));
        }
        form = std::make_unique<TfrmStkMain>(*dm);
        movements::InstallMovementLineTools(*form, *dm, dm->description());
        MovementLineTools &t = *movements::LineToolsOfWindow(*form);
        // Replaces the serial dialog with a recorder. A load reads "SerialNumberEntry1 SN1-1 NM 2
        // 1 Y": sender, item key, item type, quantity, line number and stock direction; a null
        // sender would show as "-".
        t.serialLoader = [this](QObject *sender, const SerialLoad &l) {
            loads << QString("%1 %2 %3 %4 %5 %6")
                         .arg(sender ? sender->objectName() : "-", l.itemKey, l.itemType)
                         .arg(l.qty)
                         .arg(l.seqNo)
                         .arg(l.stockIn);
            return loaderAnswer;
        };
        // Row 1 is the Hold folder. It is chosen before show(), which then puts the ledger on the
        // new document.
        form->lvStockMainOL->setCurrentRow(1);
        show(id);
        // Drops whatever building the window may have reported, so a test can compare the full
        // list of texts with the message of its own action. The reference returned next belongs to
        // a child of the form and ends with the next open().
        env.dialogs().clear();
        return t;
    }
    // The document's status changed and the folder listing it chosen.
    void moveTo(const QString &status, int folder)
    {
        // Sets the status directly, without running a posting, so stock and balances stay as they
        // were. The header table is taken from the kind because the kinds do not have to share
        // one.
        db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        form->lvStockMainOL->setCurrentRow(folder);
        show(id);
    }
    // The window stands on the document, as after choosing it in the list.
    void show(const QString &document)
    {
        // The tests change rows with plain SQL behind the datasets, so these are reread before the
        // document is looked up. If it is not found, ASSERT_TRUE leaves this helper only:
        // CurrentId keeps its former value and the calling test runs on, marked as failed.
        dm->RefreshDatasets();
        ASSERT_TRUE(dm->tblMLedger().locate("S_ID", document));
        dm->CurrentId = document;
    }
    // Binds the current document's id as the one parameter, so the statement must hold exactly one
    // placeholder.
    int count(const QString &sql) { return db::scalar(stk(), sql, {id}).toInt(); }

    // Declared before the form, because members are destroyed in reverse order and the form must
    // not outlive its module.
    std::unique_ptr<TdmMovement> dm;
    std::unique_ptr<TfrmStkMain> form;
    QString id;
    // Keeps growing across open() calls, so a test that loops over cases clears it for each one.
    QStringList loads;
    bool loaderAnswer = true;
};

// Each refusal row breaks a single condition: the setting, the held status, the item's tracking
// flag or the sub-document. A lower-case "t" counts as off, so the comparison is case-sensitive.
// In the loading rows the sign of an adjustment line becomes the direction: a quantity of -3 is
// loaded as 3 with "N" for stock in, while 2 is loaded as 2 with "Y".
TEST_F(LineToolsTest, SerialEntryRefusesInOrderAndLoadsTheLineOfItsKind)
{
    const struct {
        QString letter;
        QString setting;       // SERIAL_NUMBER as stored in Setup.ini
        QString subDocument;
        QString plucode;
        double qty;
        bool held;
        QString text;          // the refusal; empty: the line is loaded
        QString load;          // "sender item type qty seq in"
    } cases[] = {
        {"A", "t", "AQ", "SN1", 2, true, "No Serial Number Tracking !", ""},
        {"A", "F", "AQ", "SN1", 2, true, "No Serial Number Tracking !", ""},
        {"A", "T", "AQ", "SN1", 2, false, "Edit Denied !\r\nOnly Hold document can edit.", ""},
        {"A", "T", "AQ", "P1", 2, true, "No Serial Number Tracking !", ""},
        {"A", "T", "AC", "SN1", 2, true, "Invalid Sub Document Found : Avg. Cost", ""},
        {"A", "T", "AQ", "SN1", 2, true, "", "SerialNumberEntry1 SN1-1 NM 2 1 Y"},
        {"A", "T", "AQ", "SN1", -3, true, "", "SerialNumberEntry1 SN1-1 NM 3 1 N"},
        {"E", "T", "", "SN1", 2, true, "", "SerialNumberEntry1 SN1-1 NM 2 1 Y"},
        {"O", "T", "", "SN1", 4, true, "", "SerialNumberEntry1 SN1-1 NM 4 1 Y"},
    };
    for (const auto &c : cases) {
        const std::string what = (c.letter + " " + c.setting + " " + c.subDocument + " " + c.plucode).toStdString();
        setSerialSetting(c.setting);
        setBalance(c.plucode, 10);
        loads.clear();
        MovementLineTools &t = open(c.letter, {line(c.plucode, c.qty, 1)}, c.subDocument);
        if (!c.held) {
            moveTo("P", 2);
            // In the posted folder the action is disabled, and triggering a disabled QAction does
            // nothing. The handler is therefore called directly below to reach the status check
            // behind the menu. The sender it hands on is still SerialNumberEntry1, as the expected
            // loads show.
            EXPECT_FALSE(form->SerialNumberEntry1->isEnabled()) << "the folder offers no serial entry";
        }
        t.SerialNumberEntry99Click();
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text}) << what;
        EXPECT_EQ(loads, c.load.isEmpty() ? QStringList() : QStringList{c.load}) << what;
    }
}

TEST_F(LineToolsTest, ThePostingsSerialCheckAsksTheStoredSerialsOfEachTrackedLine)
{
    // the real serial dialog, asked by the Update button: nothing shown
    QPushButton update;
    // Carries the same object name as the window's own post button, which the first check below
    // passes, so a loader that goes by the sender's name treats both alike.
    update.setObjectName("bbtnPost1");
    // open() installs the recorder, so this wrapper puts the real dialog in its place after each
    // open. The dialog's Load result becomes the answer for the line.
    const auto withRealLoader = [&](const QString &letter, const std::vector<LineInput> &lines,
                                    const QString &subDocument = QString()) -> MovementLineTools & {
        MovementLineTools &t = open(letter, lines, subDocument);
        t.serialLoader = [this](QObject *sender, const SerialLoad &l) {
            TdlgSNEntry dialog(*dm, l.stockIn);
            return dialog.Load(sender, l.docId, l.itemType, l.qty, l.itemKey, l.seqNo);
        };
        return t;
    };
    // Puts both serials into store S01 with status 'F', the state in which the checks below accept
    // them. Setting one to 'T' later makes the same document fail.
    for (const char *sn : {"S1", "S2"})
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('SN1-1', ?, 'S01', 'F')",
                 {sn});
    setBalance("SN1", 10);
    setBalance("P1", 10);
    const QString error = "Plu Code : SN1\r\nSerial Number Error !";

    // a tracked line without its serials stops the posting with its message
    MovementLineTools *t = &withRealLoader("E", {line("P1", 1, 1), line("SN1", 2, 1)});
    // This call goes through the free function, which finds the tools from the window; the later
    // ones use the method directly.
    EXPECT_FALSE(movements::CheckLineSerials(*form, form->bbtnPost1));
    EXPECT_EQ(env.dialogs().texts(), QStringList{error});
    // with its serials it passes
    for (const char *sn : {"S1", "S2"})
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN1-1', ?)", {id, sn});
    env.dialogs().clear();
    EXPECT_TRUE(t->CheckLineSerials(&update));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // a serial that is not in the store's stock fails again
    db::exec(stk(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'T' WHERE S_SN = 'S2'");
    EXPECT_FALSE(t->CheckLineSerials(&update));
    // Puts both serials back to 'F' so that the cases below depend on their own documents and not
    // on this change.
    db::exec(stk(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'F'");

    // the batch run of returns fails silently; tracking off ("t" is not "T") checks nothing
    t = &withRealLoader("E", {line("SN1", 1, 1)});
    // A batch run changes only the reporting: the check still returns false for a line without its
    // serials, but no box appears. The document is new, so the serials stored above under the
    // former id do not count for it.
    t->BatchRun = true;
    EXPECT_FALSE(t->CheckLineSerials(&update));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    setSerialSetting("t");
    EXPECT_TRUE(t->CheckLineSerials(&update));
    setSerialSetting("T");

    // an adjustment by average cost, a document without lines and a kind
    // without serials check nothing
    struct {
        QString letter, subDocument;
        std::vector<LineInput> lines;
    } passing[] = {{"A", "AC", {line("SN1", 1, 1)}}, {"O", "", {}}, {"C", "", {line("SN1", 1, 1)}},
                   {"N", "", {line("SN1", 1, 1)}}};
    for (const auto &p : passing) {
        // The three documents with lines hold SN1 without any serial stored, which would stop a
        // return to the supplier of kind E. They pass because the check does not apply to them.
        t = &withRealLoader(p.letter, p.lines, p.subDocument);
        EXPECT_TRUE(t->CheckLineSerials(&update)) << p.letter.toStdString();
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << p.letter.toStdString();
    }

    // a negative adjustment line takes its serials out of stock: the
    // serials of the store pass
    t = &withRealLoader("A", {line("SN1", -2, 1)}, "AQ");
    for (const char *sn : {"S1", "S2"})
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'SN1-1', ?)", {id, sn});
    EXPECT_TRUE(t->CheckLineSerials(&update)) << env.dialogs().texts().join('|').toStdString();
}

TEST_F(LineToolsTest, TheLineMemoIsEditedOnlyOnASavedLineOfAHeldDocument)
{
    MovementLineTools &t = open("E", {line("P1", 1, 1)});
    QString offered;
    // Takes the place of the memo dialog: it keeps the text it was offered, writes its own into
    // the reference and returns true to accept it. The apostrophe shows that the memo reaches the
    // table intact, since in a hand-built SQL literal it would end the string.
    t.memoEditor = [&](QString &memo) {
        offered = memo;
        memo = "it's fragile";
        return true;
    };
    // An unsaved header and an unsaved line have separate refusals. Each edit is cancelled before
    // the next step, otherwise the header's message would come up again in place of the line's.
    dm->tblMLedger().edit();
    t.PLUMemoEntry1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Ledger Not Save Yet !"});
    dm->tblMLedger().cancel();
    env.dialogs().clear();
    dm->tblSLedger().edit();
    t.PLUMemoEntry1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Denied !\n\rStock record not save yet."});
    dm->tblSLedger().cancel();
    env.dialogs().clear();

    t.PLUMemoEntry1->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(column("STK_SLEDGER", "S_MEMO", id), "it's fragile");
    // The second run shows that the editor starts from the stored memo and not from an empty text.
    t.PLUMemoEntry1->trigger();
    EXPECT_EQ(offered, "it's fragile");

    moveTo("P", 2);
    // Unlike serial entry, this action stays enabled in the posted folder, so the trigger reaches
    // the handler and the refusal comes from the status check.
    t.PLUMemoEntry1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid Hold Status !(Updated)"});

    // a document without lines has no item to note
    open("N").PLUMemoEntry1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Item Not Found !"});
}

TEST_F(LineToolsTest, CopyAndPasteThroughTheClipboardWithEachKindsGuards)
{
    setBalance("P1", 10);
    setBalance("P2", 10);
    // nothing to copy
    for (const QString &letter : {QString("A"), QString("N")}) {
        open(letter);
        form->Copy1->trigger();
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Copy Record Not Available !"}) << letter.toStdString();
    }
    // the note runs the guards only: its lines never reach the clipboard
    open("N", {line("P1", 1, 1)});
    form->Copy1->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The clipboard has been empty since SetUp, so zero means that the note added nothing although
    // its guards let the copy through.
    EXPECT_EQ(Clipboard().count(), 0);

    open("A", {line("P1", 1, 1), line("P2", 2, 1)}, "AQ");
    dm->tblSLedger().last();
    form->Copy2->trigger();
    EXPECT_EQ(Clipboard().count(), 2);
    EXPECT_TRUE(form->Paste2->isEnabled());
    EXPECT_EQ(dm->tblSLedger()["S_SEQNO"].asInteger(), 2) << "back on the line it stood on";

    // The clipboard still holds the two adjustment lines, since open() does not touch it. A
    // successful paste therefore leaves exactly 2 lines in the new document and a refused one
    // leaves 0, whatever kind the lines came from.
    const struct {
        QString letter;
        QString status;
        bool headerEditing;
        QString text;   // empty: pasted
    } cases[] = {
        {"E", "H", false, "Supplier Code Empty !\r\nPlease key in the supplier code."},
        {"N", "H", false, "Supplier Code Empty !\r\nPlease key in the supplier code."},
        {"O", "H", false, "Store Code Empty !\r\nPlease key in the store code."},
        {"A", "P", false, "Edit Denied !\r\nOnly Hold document can edit."},
        {"N", "P", false, "Edit Denied !\r\nOnly Hold document can edit."},
        {"C", "H", true, "Please Save The Document First"},
        {"A", "H", false, ""},
        {"O", "H", false, ""},   // with its destination, the only other store
    };
    for (const auto &c : cases) {
        const std::string what = (c.letter + " " + c.status + " " + c.text.left(12)).toStdString();
        // The second store is added only now. With it present from the start, the earlier transfer
        // row would already have had a destination and would not have been refused.
        if (c.letter == "O" && c.text.isEmpty())
            addStore("S02");
        open(c.letter, {}, c.letter == "A" ? "AQ" : QString());
        if (c.status != "H")
            moveTo(c.status, 2);
        if (c.headerEditing)
            dm->tblMLedger().edit();
        form->Paste1->trigger();
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text})
            << what << env.dialogs().texts().join('|').toStdString();
        // Counts in the kind's own line table and not in a fixed one, so the same check serves
        // each kind in the list.
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + dm->kind().lineTable + " WHERE S_ID = ?"), c.text.isEmpty() ? 2 : 0)
            << what;
        if (c.headerEditing)
            dm->tblMLedger().cancel();
    }
}

TEST_F(LineToolsTest, ClearAllAsksFirstAndTakesTheLinesWithTheirSerials)
{
    setBalance("SN1", 10);
    open("E", {line("SN1", 2, 1), line("P1", 1, 1)});
    // Both serials hang on line number 1 of this document. If Clear All left them behind, they
    // would attach to the next line that takes that number, which the end of this block checks.
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'SN1-1', 'OLD1')", {id});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'SN1-1', 'OLD2')", {id});

    // Clear All asks its right however the kind wired it
    BeginSession(TSession(QString(), QString(), {QStringLiteral("POSTDC"), QStringLiteral("CLEARL")}));
    // Answers are queued ahead of the action that asks. The No has to leave both lines in place,
    // and the Yes below then clears the same document.
    env.dialogs().answer(ui::No);
    form->ClearAllRecord1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want to Clear All ?"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?"), 2);

    env.dialogs().answer(ui::Yes);
    form->ClearAllRecord1->trigger();
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?"), 0);
    // The header's quantity and the open dataset are checked besides the table, since either could
    // go on showing the old lines after the rows are gone.
    EXPECT_EQ(column("STK_MLEDGER", "S_QTY", id).toDouble(), 0);
    EXPECT_EQ(dm->tblSLedger().recordCount(), 0);
    // the next line of the same item takes number 1 again and inherits no serials
    EXPECT_EQ(dm->AddLine(id, "H", line("SN1", 2, 1)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?"), 0);

    // an empty held document still clears (totals to zero); one not held is left alone, unasked
    open("N");
    env.dialogs().answer(ui::Yes);
    form->ClearAllRecord1->trigger();
    // No queued answer is left, which proves that the question was asked although the document had
    // no lines to lose.
    EXPECT_EQ(env.dialogs().pendingAnswers(), 0);
    open("A", {line("P1", 1, 1)}, "AQ");
    moveTo("P", 2);
    form->ClearAllRecord1->trigger();
    // Nothing is queued here and no text is recorded, so the posted document was turned away
    // before the question.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?"), 1);
}

TEST_F(LineToolsTest, TheHandheldImportNeedsThePosTargetAndTheRegisteredDialogs)
{
    const QString pda = env.path("PdaPalm.ini");
    // no PdaPalm.ini: an empty target
    MovementLineTools &t = open("E");
    t.RetrieveFromPDAPalm1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{" Data Not Found !"});
    env.dialogs().clear();
    ini::IniFile(pda).writeString("GENERAL", "DEFAULT_TARGET", "PALM");
    t.RetrieveFromPDAPalm1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"PALM Data Not Found !"});
    env.dialogs().clear();
    ini::IniFile(pda).writeString("GENERAL", "DEFAULT_TARGET", "POS");
    t.RetrieveFromPDAPalm1->trigger();
    // With POS as target the import gets as far as the handheld dialogs, and none are registered
    // yet. The target stays in the file for the cases below.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"});

    auto files = std::make_shared<FakeHandheld>();
    // The test keeps its own shared pointer to the fake, so it can set the choice and read the
    // calls after registration.
    RegisterHandheldFiles(files);
    const QString existing = env.path("S01001.#de");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. Only its existence matters to the import.
    QFile(existing).open(QIODevice::WriteOnly);
    const struct {
        QString letter;
        QString chosen;
        QStringList calls;
    } cases[] = {
        {"E", "", {"list E S01"}},
        {"E", env.path("S01missing.#de"), {"list E S01"}},   // E and N: the file must exist
        {"N", existing, {"list N S01", "validate N S01001.#de"}},
        {"O", env.path("S01missing.#do"), {"list O S01", "validate O S01missing.#do"}},
    };
    for (const auto &c : cases) {
        files->calls.clear();
        // An empty choice stops after "list". A missing file stops there for E as well, whereas
        // for O the same situation goes on to "validate".
        files->chooses = c.chosen;
        open(c.letter).RetrieveFromPDAPalm1->trigger();
        EXPECT_EQ(files->calls, c.calls) << c.letter.toStdString() << " " << c.chosen.toStdString();
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
    }
    // only a held document takes lines
    files->calls.clear();
    open("O");
    moveTo("P", 2);
    MovementLineTools &o = *movements::LineToolsOfWindow(*form);
    EXPECT_FALSE(o.RetrieveFromPDAPalm1->isEnabled()) << "the folder offers no import";
    // The disabled action cannot be triggered, so the handler is called directly. The empty call
    // list shows that the refusal comes before the file list is opened.
    o.RetrieveFromPDAPalm1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_TRUE(files->calls.isEmpty());
}

TEST_F(LineToolsTest, PrintNeedsAPostedDocumentOrTheRightAndReachesTheKindsDialog)
{
    QStringList printed;
    // Takes a copy of the registered kind, changes only its print dialog and registers it again
    // with the same hooks. The recorder notes the kind's letter and whether the request was for
    // direct PDF.
    const auto setPrintHook = [&](const QString &letter, bool filled) {
        RegisteredKind registered = *FindKind(letter);
        registered.kind.printDialog = nullptr;
        if (filled)
            registered.kind.printDialog = [&printed](const PrintRequest &r) {
                printed << r.document->kind().letter + (r.directPdfOnly ? " pdf" : " dialog");
            };
        RegisterKind(registered.kind, registered.hooks);
    };
    const auto fillPrintHook = [&](const QString &letter) { setPrintHook(letter, true); };
    // a kind without a print dialog
    setPrintHook("A", false);
    MovementLineTools *t = &open("A");
    // The right is granted so that the held document passes the status check and the missing
    // dialog is what gets reported, once for the button and once for direct PDF.
    t->hasAccess = [](const QString &) { return true; };
    form->bbtnPrint->click();
    t->DirectPrintToPDF1->trigger();
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Not available yet", "Not available yet"}));

    for (const char *letter : {"A", "C", "E", "N", "O"})
        fillPrintHook(letter);
    const struct {
        QString letter;
        QString status;   // of the document shown
        bool right;       // PRUNPS
        QString printed;  // empty: refused
    } cases[] = {
        {"A", "H", false, ""}, {"N", "H", false, ""}, {"E", "T", false, ""}, {"O", "P", false, "O dialog"},
        {"C", "L", false, "C dialog"}, {"E", "H", true, "E dialog"}, {"N", "P", false, "N dialog"},
    };
    for (const auto &c : cases) {
        const std::string what = (c.letter + " " + c.status).toStdString();
        printed.clear();
        t = &open(c.letter);
        // Grants the right for the code PRUNPS alone, so a command that asked for another code
        // would be refused and the "E", "H" row would fail.
        t->hasAccess = [&c](const QString &code) { return c.right && code == "PRUNPS"; };
        // Rows of the folder list: 2 for status P, 3 for T and 4 for L. The document has to be
        // shown in the folder that lists it.
        if (c.status != "H")
            moveTo(c.status, c.status == "T" ? 3 : c.status == "L" ? 4 : 2);
        form->findChild<QAction *>("Print1")->trigger();
        EXPECT_EQ(printed, c.printed.isEmpty() ? QStringList() : QStringList{c.printed}) << what;
        EXPECT_EQ(env.dialogs().texts(),
                  c.printed.isEmpty()
                      ? QStringList{"Not Allow To Print or Preview !\r\nOnly posted document can be print or preview."}
                      : QStringList())
            << what;
        // direct printing to PDF asks neither status nor right
        printed.clear();
        // Runs for the refused rows too, so a held document without the right still yields its
        // "pdf" entry.
        t->DirectPrintToPDF1->trigger();
        EXPECT_EQ(printed, QStringList{c.letter + " pdf"}) << what;
    }
}

TEST_F(LineToolsTest, EachKindsWindowOffersItsTools)
{
    const struct {
        QString letter;
        QString memo;          // caption and key; empty: none
        bool serialEntry;      // in the Tools menu
        bool import;           // "Import Details From..." shown
        int lineSearch;        // 0 none, 1 hidden, 2 shown
    } cases[] = {
        {"A", "PLU Memo Entry|", true, false, 1},         {"C", "", false, false, 2},
        {"E", "PLU Memo Entry|Ctrl+M", true, true, 2},    {"N", "Item Memo Entry|Ctrl+M", true, true, 0},
        {"O", "PLU Memo Entry|Ctrl+M", true, true, 2},
    };
    for (const auto &c : cases) {
        const std::string what = c.letter.toStdString();
        MovementLineTools &t = open(c.letter);
        // A kind without a memo has a null action, which is turned into an empty text to match its
        // row. Otherwise caption and shortcut are joined, as in "PLU Memo Entry|Ctrl+M".
        EXPECT_EQ(t.PLUMemoEntry1 ? t.PLUMemoEntry1->text() + "|" + t.PLUMemoEntry1->shortcut().toString() : QString(),
                  c.memo)
            << what;
        EXPECT_EQ(form->Tools1->actions().contains(form->SerialNumberEntry1), c.serialEntry) << what;
        EXPECT_EQ(form->findChild<QAction *>("ImportDetailsFrom1")->isVisible(), c.import) << what;
        auto *search = form->wwDBNavigator33->findChild<QToolButton *>("wwDBNavigator33Button");
        // The form is not shown on screen, so isVisible() would be false for any child.
        // isVisibleTo() tells whether the button would appear with the form, which separates
        // hidden (1) from shown (2); no button at all gives 0.
        EXPECT_EQ(search ? (search->isVisibleTo(form.get()) ? 2 : 1) : 0, c.lineSearch) << what;
        ASSERT_TRUE(t.DirectPrintToPDF1) << what;
        EXPECT_EQ(t.DirectPrintToPDF1->text(), "DirectPrint To PDF");
        EXPECT_EQ(t.DirectPrintToPDF1->shortcut(), QKeySequence("Shift+P"));
        EXPECT_TRUE(form->Navigator1->actions().contains(t.DirectPrintToPDF1));
        // installing twice adds nothing
        movements::InstallMovementLineTools(*form, *dm, dm->description());
        // The tools are a child of the form, so a second set would be found here and would handle
        // each action twice.
        EXPECT_EQ(form->findChildren<MovementLineTools *>().size(), 1);
    }
}

TEST_F(LineToolsTest, TheUsersLinksNarrowTheItemsALineMayTake)
{
    // Gives the items present so far brand B01 and a plain row and column. It has no WHERE clause,
    // so it must run before P2 gets its own brand and before FAM and PK are added with theirs.
    db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = 'B01', M_CS_ROW = 0, M_CS_COL = 0");
    db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = 'B02' WHERE M_PLUCODE = 'P2'");
    addItem("FAM", "CS", 1);   // an attribute-size parent of the linked brand
    db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = 'B01', M_CS_ROW = -1, M_CS_COL = -1 WHERE M_PLUCODE = 'FAM'");
    addItem("PK", "CP", 1);
    db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = 'B01', M_CS_ROW = 0, M_CS_COL = 0 WHERE M_PLUCODE = 'PK'");
    // Walks the item dataset as the open window would offer it. The codes are sorted, so the
    // comparison does not depend on the dataset's order.
    const auto items = [this] {
        QStringList codes;
        db::Table &stock = dm->tblStock();
        for (stock.first(); !stock.eof(); stock.next())
            codes << stock["M_PLUCODE"].asTrimmed();
        codes.sort();
        return codes;
    };
    const struct {
        int type;
        QString letter;
        QString listCondition;
        QStringList items;
    } cases[] = {
        {0, "A", "", {"FAM", "P1", "P2", "PK", "SN1"}},
        {1, "A", "\r\nand M_Brand In ('B01')", {"P1", "PK", "SN1"}},
        {1, "N", "\r\nand M_Brand In ('B01')", {"P1", "PK", "SN1"}},
        {1, "C", "\r\nand M_Brand In ('B01')", {"PK"}},
        {4, "O", "\r\nand M_Department In ('B01')", {}},
    };
    for (const auto &c : cases) {
        // The globals are set before open(), so the module is created and refreshed with the links
        // in place. For type 1, P2 drops out by its brand and FAM by its -1 row and column,
        // leaving P1, PK and SN1; production narrows that to PK. Type 4 compares the department,
        // which no item has as B01.
        UserLinkType = c.type;
        UserLinkCodes = "('B01')";
        UserLinkFilter = c.type == 4 ? "(M_Department='B01')" : "(M_Brand='B01')";
        open(c.letter);
        EXPECT_EQ(movements::UserLinkListCondition(), c.listCondition) << c.letter.toStdString();
        EXPECT_EQ(items(), c.items) << c.letter.toStdString() << " " << items().join(',').toStdString();
    }
    // These are process-wide, and neither open() nor TearDown resets them, so they are cleared
    // here for the tests that follow.
    UserLinkType = 0;
    UserLinkCodes.clear();
    UserLinkFilter.clear();
}

TEST_F(LineToolsTest, TheItemBoxKeysThePartyLockAndTheGridSize)
{
    setBalance("SN1", 10);
    // The handler takes the key by reference and swallows it by setting it to 0. On a
    // serial-tracked line kinds A and O swallow typed characters, while Enter (13) passes for A;
    // an untracked item, and kinds C and N, let the character through.
    const struct {
        QString letter;
        QString plucode;
        QChar key;
        QChar passed;
    } keys[] = {
        {"A", "SN1", 'x', QChar(0)}, {"A", "SN1", QChar(13), QChar(13)}, {"A", "P1", 'x', 'x'},
        {"C", "SN1", 'x', 'x'},      {"O", "SN1", '7', QChar(0)},         {"N", "SN1", 'x', 'x'},
    };
    for (const auto &k : keys) {
        MovementLineTools &t = open(k.letter, {line(k.plucode, 1, 1)}, k.letter == "A" ? "AQ" : QString());
        QChar key = k.key;
        t.LookupComboDg1KeyPress(key);
        EXPECT_EQ(key, k.passed) << k.letter.toStdString() << " " << k.plucode.toStdString();
    }
    // Esc drops the line being edited
    MovementLineTools &e = open("E", {line("P1", 1, 1)});
    dm->tblSLedger().edit();
    QChar esc(27);
    e.LookupComboDg1KeyPress(esc);
    EXPECT_FALSE(dm->tblSLedger().inEditMode());

    // the supplier is fixed once lines exist, where the installation says so
    QWidget party, next;
    for (const auto &[setting, lines, enabled] :
         {std::tuple{"T", 1, false}, {"T", 0, true}, {"F", 1, true}, {"", 1, true}}) {
        NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = setting;
        MovementLineTools &t = open("E", lines ? std::vector<LineInput>{line("P1", 1, 1)} : std::vector<LineInput>{});
        // The box starts in the opposite state, so the check passes only if LockPartyCombo really
        // sets it, in both directions.
        party.setEnabled(!enabled);
        t.LockPartyCombo(&party, &next, true);
        EXPECT_EQ(party.isEnabled(), enabled) << setting << " " << lines;
    }
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER.clear();

    // a header of exactly 300 pixels counts as expanded
    EXPECT_EQ(movements::ToggledHeaderHeight(300, 277), 23);
    EXPECT_EQ(movements::ToggledHeaderHeight(299, 277), 576);
    EXPECT_EQ(movements::ToggledHeaderHeight(277, 277), 554);
    EXPECT_EQ(movements::ToggledHeaderHeight(554, 277), 277);
}

TEST_F(LineToolsTest, LineGridCellColoursOfEachKind)
{
    using movements::LineCellColours;
    // A default-constructed QColor is invalid and stands for "leave the grid's own colour". It
    // serves as the expected value both for backgrounds and for fonts.
    const QColor light = QPalette().color(QPalette::Light), none;
    const struct {
        QString letter, field;
        bool serial;
        QColor background, font;
    } cases[] = {
        {"A", "Description", false, light, none},
        {"A", "S_AVGCOST", true, light, Qt::blue},
        {"A", "S_BARCODE", false, QColor(210, 241, 255), none},
        {"A", "S_NEW_BALANCE", true, Qt::yellow, Qt::blue},
        {"A", "S_QTY", false, none, none},
        {"C", "Alu", true, QColor(210, 241, 255), none},   // production keeps the font
        {"C", "S_AVGCOST", false, none, none},
        {"E", "Percentage", true, QColor(206, 224, 205), Qt::blue},
        {"N", "ItemDprc", false, QColor(206, 224, 205), none},
        {"O", "S_COSTTOTAL", false, QColor(250, 209, 207), none},
        {"O", "S_PRICE", true, Qt::yellow, Qt::blue},
        {"O", "S_SENTQTY", false, none, none},
    };
    for (const auto &c : cases) {
        // The background follows from kind and field together: S_AVGCOST is light for A and has
        // none for C. The serial flag affects the font alone, turning it blue except for C.
        const movements::CellColours got = LineCellColours(c.letter, c.field, c.serial);
        EXPECT_EQ(got.background, c.background) << c.letter.toStdString() << " " << c.field.toStdString();
        EXPECT_EQ(got.font, c.font) << c.letter.toStdString() << " " << c.field.toStdString();
    }
}
