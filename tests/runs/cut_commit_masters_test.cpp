// The saves of the master windows, of the access rights and of a user's
// links, each cut at its commit (before the commit was sent; after it was
// made with only the answer lost), done from their windows as a user does
// them: what the window then says (through the one outcome place), what it
// shows afterwards and what the database holds agree. A save not kept keeps
// what the user typed, in its edit, for the user to save again; a save
// whose outcome is not known is never told as rolled back nor shown as
// saved; a save kept is never told as not made. A master record's save
// names the row it writes, so it is told kept or not kept, never "not known";
// its delete may be told "not known" (a row deleted is not seen, so it
// cannot prove its commit).
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "security/dlg_FileAccess.h"
#include "security/frm_User.h"
#include "security/frm_UserGroup.h"
#include "shell/frm_MasterFile.h"
#include "tests/support/EveryWindow.h"
#include "tests/support/FillEmptyFields.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QString NotKnownStart = QStringLiteral("Outcome Not Known !\r\n");
const QString CompletedSince = QStringLiteral("the server has completed it since");

// What a window's last message tells of a save: not known, not kept (rolled
// back, or "not made"), kept after all (a save that went through says
// nothing of its commit).
db::CommitOutcome toldBy(const QStringList &texts)
{
    const QString last = texts.isEmpty() ? QString() : texts.last();
    if (last.startsWith(NotKnownStart))
        return db::CommitOutcome::NotKnown;
    if (last.endsWith(db::RollBackLine) || last.contains("not made"))
        return db::CommitOutcome::RolledBack;
    return db::CommitOutcome::Committed;
}

const char *cutName(db::CommitCut cut)
{
    return cut == db::CommitCut::BeforeSent ? "cut before the commit was sent" : "cut after the commit was made";
}

// The cut was taken by a commit of the platform (one armed and left means
// the save committed some other way, uncut).
bool cutTaken(const db::Database &covering)
{
    return db::takeCommitCut({covering}) == db::CommitCut::None;
}

class CutCommitMasters : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"CHGMAS", "DELMAS"});
        m_login = db::adminLogin();
        db::setAdminLogin({"SYSDBA", QString()});
        db::setLockTimeout(2);   // how long a save waits for the databases to answer
        showMainWindow();
    }
    void TearDown() override
    {
        db::cutNextCommit(db::CommitCut::None, db::Database());
        db::setAdminLogin(m_login);
        db::setLockTimeout(10);
        EveryWindowTest::TearDown();
    }

    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static void navClick(TfrmMasterFile &w, TDBNavigator::Button b) { click(w.DBNavigator1->button(b)); }

    // The box of the window bound to a field of its table, when it has one
    // the user may type into.
    static TDBEdit *boxOf(TfrmMasterFile &w, const QString &field)
    {
        for (TDBEdit *e : w.findChildren<TDBEdit *>())
            if (e->dataSource() == &w.tblMaster() && e->dataField().compare(field, Qt::CaseInsensitive) == 0 &&
                !e->isReadOnly() && e->isEnabled())
                return e;
        return nullptr;
    }
    // Types a text into the field: into its box, else into its cell of the
    // grid of a window edited in its grid (the cell opened as a user opens
    // it, Return to close it), else as a control of the window sets it.
    static void type(TfrmMasterFile &w, const QString &field, const QString &text)
    {
        if (TDBEdit *box = boxOf(w, field)) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Tab);
            settle();
            return;
        }
        ui::DatasetModel *model = w.def().editInGrid ? ui::gridModel(w.dbgMaster) : nullptr;
        for (int c = 0; model && c < model->columnCount(); ++c) {
            if (model->column(c).field.compare(field, Qt::CaseInsensitive) != 0 ||
                model->column(c).editor == ui::EditorKind::ReadOnly)
                continue;
            if (QLineEdit *cell = openCell(*w.dbgMaster, model->index(w.tblMaster().row(), c))) {
                cell->selectAll();
                QTest::keyClicks(cell, text);
                QTest::keyClick(cell, Qt::Key_Return);
                settle();
                return;
            }
        }
        ui::RunGuarded([&] { w.tblMaster().fieldByName(field).setText(text); });
        settle();
    }

    // The text field the user types a description into: M_DESC, else the
    // first other writable text field of the record that is not its key.
    static QString typedField(TfrmMasterFile &w)
    {
        db::Table &t = w.tblMaster();
        const QStringList key = t.primaryKey();
        const auto fits = [&](const db::Field *f) {
            return f && f->isData() && f->type() == QMetaType::QString && f->size() >= 6 && !key.contains(f->name()) &&
                   f->name() != w.def().keyField && !t.programColumns().contains(f->name());
        };
        if (fits(t.findField("M_DESC")))
            return "M_DESC";
        for (int i = 0; i < t.fieldCount(); ++i)
            if (fits(&t.field(i)) && !t.field(i).readOnly())
                return t.field(i).name();
        return QString();
    }

    // A new record as a user makes one: Insert, its code and description
    // typed, a value in every other field a save needs.
    static void typeNewRecord(TfrmMasterFile &w, const QString &code, const QString &descField, const QString &desc)
    {
        db::Table &t = w.tblMaster();
        const db::Field *key = t.findField(w.def().keyField);
        if (key && key->type() == QMetaType::QString && key->name() != descField)
            type(w, key->name(), code.left(std::max(1, key->size())));
        type(w, descField, desc);
        testsupport::FillEmptyFields(t, t.programColumns());
    }

    static int rowCount(TfrmMasterFile &w)
    {
        return db::scalar(w.masterConnection(), "SELECT COUNT(*) FROM " + w.def().table).toInt();
    }
    static QVariantList keyOf(db::Table &t)
    {
        QVariantList key;
        for (const QString &k : t.primaryKey())
            key << t.fieldByName(k).asVariant();
        return key;
    }
    // The field's stored value in the record of `key`; invalid when no row has the key.
    static QVariant stored(TfrmMasterFile &w, const QString &field, const QVariantList &key)
    {
        db::Table &t = w.tblMaster();
        QStringList where;
        for (const QString &k : t.primaryKey())
            where << k + " = ?";
        const std::vector<db::Row> rows = db::rows(
            w.masterConnection(), "SELECT " + field + " FROM " + t.tableName() + " WHERE " + where.join(" AND "), key);
        return rows.empty() ? QVariant() : QVariant(rows.front().at(0).toString().trimmed());
    }

    QStringList told() { return env.dialogs().texts(); }

    db::Login m_login;
};

// Every master window the main window's commands open (a window on the
// master-file pattern): a record typed and saved, changed and saved, and
// deleted, each save and delete cut at its commit.
// (The windows are walked in shards, one test each, so that they run side
// by side.)
constexpr int Shards = 3;

class CutCommitMasterWindows : public CutCommitMasters, public ::testing::WithParamInterface<int> {};

TEST_P(CutCommitMasterWindows, SaveAndDeleteTellWhatTheDatabaseHolds)
{
    QStringList faults, driven, walked;
    ModalCloser closer;
    const std::vector<const FeatureCommand *> commands = windowCommands(WindowsOf::Children);
    for (size_t i = 0; i < commands.size(); ++i) {
        if (int(i % Shards) != GetParam())
            continue;
        const FeatureCommand *command = commands[i];
        const QString name = command->className;
        walked << name;
        env.dialogs().clear();
        QPointer<QWidget> opened = window->RunCommand(command->handler);
        settle();
        auto *w = qobject_cast<TfrmMasterFile *>(opened.data());
        if (!w) {
            window->CloseAllForm1Click();
            settle();
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        driven << name;
        db::Table &t = w->tblMaster();
        const db::Database covering = w->masterConnection();
        const QString descField = typedField(*w);
        const auto fault = [&](const QString &step, const QString &what) {
            faults << name + ", " + step + ": " + what + " (told: " + told().join(" | ") + ")";
        };
        const auto end = [&] {
            env.dialogs().clear();
            if (t.inEditMode())
                ui::RunGuarded([&] { t.cancel(); });
            window->CloseAllForm1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
        };
        if (descField.isEmpty() || w->readOnly()) {
            faults << name + ": no text field to type, or read-only";
            end();
            continue;
        }
        const int before = rowCount(*w);

        // 1. A new record, its commit cut before it was sent: never told
        // saved, nothing stored, the record still in insert with what was
        // typed.
        navClick(*w, TDBNavigator::Insert);
        if (t.state() != db::Dataset::State::Insert) {
            fault("insert", "no new record");
            end();
            continue;
        }
        typeNewRecord(*w, "CUT1", descField, "Before sent");
        // (as the window took it: a box may take fewer characters, or upper case)
        const QString typedDesc = t.fieldByName(descField).asString().trimmed();
        env.dialogs().clear();
        const int posts = logCount("Post"), deletes = logCount("Delete");
        db::cutNextCommit(db::CommitCut::BeforeSent, covering);
        navClick(*w, TDBNavigator::Post);
        if (!cutTaken(covering))
            fault("new record", "the save's commit is not the platform's commit: it was not cut");
        if (toldBy(told()) != db::CommitOutcome::RolledBack)
            fault("new record, cut before sent", "a save not kept is not told as not kept");
        if (rowCount(*w) != before)
            fault("new record, cut before sent", "a record is stored");
        if (t.state() != db::Dataset::State::Insert || t.fieldByName(descField).asString().trimmed() != typedDesc)
            fault("new record, cut before sent", "the typed record is not kept in its insert");
        if (logCount("Post") != posts)
            fault("new record, cut before sent", "its save was logged");

        // ... and saved again as it stands, cut after its commit was made:
        // stored, never told as not kept; in its insert with what was typed
        // while not known, shown as saved once told kept.
        env.dialogs().clear();
        db::cutNextCommit(db::CommitCut::AfterAll, covering);
        navClick(*w, TDBNavigator::Post);
        if (!cutTaken(covering))
            fault("new record saved again", "the save's commit was not cut");
        const QVariantList key = keyOf(t);
        {
            const db::CommitOutcome outcome = toldBy(told());
            const QString step = "new record saved again, cut after the commit was made";
            if (rowCount(*w) != before + 1 || stored(*w, descField, key).toString() != typedDesc) {
                fault(step, "the record made is not stored");
                end();
                continue;
            }
            if (outcome != db::CommitOutcome::Committed)
                fault(step, "a save made is not told as kept");
            if (t.inEditMode() || !told().join(" ").contains(CompletedSince))
                fault(step, "not shown as saved, or not told the server completed it");
            if (t.inEditMode())
                navClick(*w, TDBNavigator::Cancel);
            navClick(*w, TDBNavigator::Refresh);
        }

        // 2. The record changed, its commit cut: after it was made (told
        // kept, or not known; stored either way), then before it was sent
        // (never told saved; the change stays in the edit, not stored).
        QString now = typedDesc;
        for (const db::CommitCut cut : {db::CommitCut::AfterAll, db::CommitCut::BeforeSent}) {
            const QString step = QString("change, ") + cutName(cut);
            if (!t.locate(t.primaryKey().join(";"), key)) {
                fault(step, "the record is not shown");
                break;
            }
            navClick(*w, TDBNavigator::Edit);
            type(*w, descField, cut == db::CommitCut::AfterAll ? "After made" : "Cut again");
            const QString typed = t.fieldByName(descField).asString().trimmed();
            env.dialogs().clear();
            db::cutNextCommit(cut, covering);
            navClick(*w, TDBNavigator::Post);
            if (!cutTaken(covering))
                fault(step, "the save's commit was not cut");
            const db::CommitOutcome outcome = toldBy(told());
            const QString held = stored(*w, descField, key).toString();
            const QString shown = t.fieldByName(descField).asString().trimmed();
            if (cut == db::CommitCut::AfterAll) {
                if (held != typed)
                    fault(step, "the change made is not stored");
                if (outcome != db::CommitOutcome::Committed)
                    fault(step, "a change made is not told as kept");
                if (t.inEditMode() || shown != typed || !told().join(" ").contains(CompletedSince))
                    fault(step, "not shown as saved, or not told the server completed it");
                now = typed;
            } else {
                if (outcome != db::CommitOutcome::RolledBack)
                    fault(step, "a change not kept is not told as not kept");
                if (held != now)
                    fault(step, "the database holds '" + held + "', not '" + now + "'");
                if (t.state() != db::Dataset::State::Edit || shown != typed)
                    fault(step, "the typed change is not kept in its edit");
            }
            if (t.inEditMode())
                navClick(*w, TDBNavigator::Cancel);
            navClick(*w, TDBNavigator::Refresh);
        }

        // 3. The record deleted (the question answered Yes), cut before the
        // commit was sent: never told deleted, the record stored and shown;
        // then cut after it was made: not stored, never told as not kept,
        // and not shown once told kept.
        for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
            const QString step = QString("delete, ") + cutName(cut);
            if (!t.locate(t.primaryKey().join(";"), key)) {
                fault(step, "the record is not shown");
                break;
            }
            env.dialogs().clear();
            env.dialogs().answer(ui::Yes);   // "Delete record ?"
            db::cutNextCommit(cut, covering);
            navClick(*w, TDBNavigator::Delete);
            if (!cutTaken(covering))
                fault(step, "the delete's commit was not cut");
            const db::CommitOutcome outcome = toldBy(told());
            const bool held = stored(*w, descField, key).isValid();
            const bool shown = t.locate(t.primaryKey().join(";"), key);
            if (cut == db::CommitCut::BeforeSent) {
                if (outcome == db::CommitOutcome::Committed)
                    fault(step, "a delete not kept is told as made");
                if (!held || !shown)
                    fault(step, QString("the record is ") + (held ? "" : "not ") + "stored and " + (shown ? "" : "not ") +
                                    "shown");
                if (logCount("Delete") != deletes)
                    fault(step, "the delete was logged");
            } else {
                if (held)
                    fault(step, "the delete made is not stored");
                if (outcome == db::CommitOutcome::RolledBack)
                    fault(step, "a delete made is told as not kept");
                if (outcome == db::CommitOutcome::Committed && shown)
                    fault(step, "told deleted, still shown");
            }
        }
        end();
    }
    // the pattern's windows are among those driven: the walk finds them
    for (const char *w : {"TfrmStoreGroup", "TfrmStoreRegion", "TfrmTerminalClass", "TfrmUserGroup", "TfrmUser",
                          "TfrmCustomer", "TfrmSupplierN", "TfrmStore", "TfrmBrand"})
        if (walked.contains(w))
            EXPECT_TRUE(driven.contains(w)) << w << " not driven: " << driven.join(", ").toStdString();
    EXPECT_FALSE(driven.isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, CutCommitMasterWindows, ::testing::Range(0, Shards));

// The access rights of a group saved from the rights editor the group
// window opens ("Dravlin System"), every entry of its lists ticked, the
// save's commit cut.
TEST_F(CutCommitMasters, TheRightsSaveTellsWhatTheDatabaseHolds)
{
    grant({"CHGMAS", "DELMAS", "GROUPA"});   // the rights editor's button asks its right
    for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
        SCOPED_TRACE(cutName(cut));
        const QString group = cut == db::CommitCut::BeforeSent ? "CUTB" : "CUTA";
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUP (M_CODE, M_DESC, M_SUPPLIER) VALUES (?, ?, 'F')",
                 {group, "Group " + group});
        auto *w = qobject_cast<TfrmUserGroup *>(window->RunCommand("biUserGroupClick"));
        ASSERT_NE(w, nullptr);
        settle();
        ASSERT_TRUE(w->tblMaster().locate("M_CODE", group));
        env.dialogs().clear();
        QStringList ticked, memo;
        bool taken = false;
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TdlgFileAccess *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            click(editor->BitBtn3);   // Tick All
            env.dialogs().answer(ui::Yes);   // "Are you sure want to [SAVE] ?"
            db::cutNextCommit(cut, env.db("POSSYS"));
            click(editor->BitBtn1);
            taken = cutTaken(env.db("POSSYS"));
            ticked = editor->TickedCodes();
            memo = editor->MemoLines();
            editor->reject();
        });
        click(w->btnSystem);
        const QStringList texts = told();
        const db::CommitOutcome outcome = toldBy(texts);
        const int held = db::scalar(env.db("POSSYS"), "SELECT COUNT(*) FROM MAS_USERGROUPACCESS WHERE M_CODE = ?",
                                    {group}).toInt();
        ASSERT_FALSE(ticked.isEmpty()) << "the editor was not opened";
        EXPECT_TRUE(taken) << "the save's commit was not cut";
        EXPECT_TRUE(held == 0 || held == ticked.size()) << "kept in part: " << held << " of " << ticked.size();
        const bool doneSaid = texts.contains("[SAVE] done !") || memo.last().endsWith("[Normal End]");
        if (cut == db::CommitCut::BeforeSent) {
            EXPECT_EQ(held, 0) << "a commit never sent was kept";
            EXPECT_NE(outcome, db::CommitOutcome::Committed) << texts.join(" | ").toStdString();
            EXPECT_FALSE(doneSaid) << memo.join(" | ").toStdString();
        } else {
            EXPECT_EQ(held, ticked.size()) << "a commit made was lost";
            EXPECT_NE(outcome, db::CommitOutcome::RolledBack) << texts.join(" | ").toStdString();
            EXPECT_EQ(doneSaid, outcome == db::CommitOutcome::Committed) << texts.join(" | ").toStdString() << memo.join(" | ").toStdString();
        }
        // the log's word is the outcome told
        if (outcome != db::CommitOutcome::Committed)
            EXPECT_EQ(logCount(outcome == db::CommitOutcome::NotKnown ? db::OutcomeNotKnownWord : db::RollBackWord,
                               group),
                      1);
        window->CloseAllForm1Click();
        settle();
    }
}

// A user's links replaced from the user window's "Link >>" dialog (every
// brand moved to the destination list, OK), the save's commit cut.
TEST_F(CutCommitMasters, TheUserLinksSaveTellsWhatTheDatabaseHolds)
{
    for (const QString brand : {"B1", "B2", "B3"})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES (?, ?)", {brand, "Brand " + brand});
    for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
        SCOPED_TRACE(cutName(cut));
        const QString user = cut == db::CommitCut::BeforeSent ? "CUTB" : "CUTA";
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_ACTIVE, M_PASSWORD, M_LINK) VALUES (?, ?, 'G1',"
                 " 'T', 'X', 1)",
                 {user, "User " + user});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES (?, 1, 'B1')", {user});
        auto *w = qobject_cast<TfrmUser *>(window->RunCommand("biUserClick"));
        ASSERT_NE(w, nullptr);
        settle();
        ASSERT_TRUE(w->tblMaster().locate("M_CODE", user));
        env.dialogs().clear();
        QStringList chosen;
        bool taken = false, stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TDLDlgUserLink *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            click(dialog->IncAllBtn);
            db::cutNextCommit(cut, env.db("POSAPP"));
            click(dialog->OKBtn);
            taken = cutTaken(env.db("POSAPP"));
            stayedOpen = dialog->isVisible();
            for (int i = 0; i < dialog->DstList->count(); ++i)
                chosen << dialog->DstList->item(i)->text().left(2);
            if (stayedOpen)
                dialog->reject();
        });
        click(w->btnLink);
        const QStringList texts = told();
        const db::CommitOutcome outcome = toldBy(texts);
        QStringList held;
        for (const db::Row &r : db::rows(env.db("POSAPP"),
                                         "SELECT M_CODE FROM MAS_USER_LINK WHERE M_USER = ? ORDER BY M_CODE", {user}))
            held << r.at(0).toString().trimmed();
        ASSERT_EQ(chosen.size(), 3) << "the dialog was not opened, or its choice not kept";
        chosen.sort();
        EXPECT_TRUE(taken) << "the save's commit was not cut";
        EXPECT_TRUE(held == QStringList{"B1"} || held == chosen) << "kept in part: " << held.join(",").toStdString();
        if (cut == db::CommitCut::BeforeSent) {
            EXPECT_EQ(held, QStringList{"B1"}) << "a commit never sent was kept";
            EXPECT_NE(outcome, db::CommitOutcome::Committed) << texts.join(" | ").toStdString();
        } else {
            EXPECT_EQ(held, chosen) << "a commit made was lost";
            EXPECT_NE(outcome, db::CommitOutcome::RolledBack) << texts.join(" | ").toStdString();
        }
        // a save told kept closes the dialog and is logged; another keeps
        // the user's choice open and logs no save
        EXPECT_EQ(stayedOpen, outcome != db::CommitOutcome::Committed) << texts.join(" | ").toStdString();
        EXPECT_EQ(logCount("Post", user), outcome == db::CommitOutcome::Committed ? 1 : 0);
        window->CloseAllForm1Click();
        settle();
    }
}

} // namespace

QStringList CutCommitMastersSources()
{
    return {"shell/frm_MasterFile.cpp", "security/dlg_FileAccess.cpp", "security/dlg_UserLink.cpp"};
}
