// The data-aware editors and the record navigator as a user drives them with
// the keyboard: dates and times typed whole, a delete that asks first, and a
// pending record that closing a dialog does not drop.
#include "platform/db/Connection.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemDelegate>
#include <QStyleOptionComboBox>
#include "platform/ui/Delegates.h"
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class DBControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE EVENTS (
  E_CODE  VARCHAR(6) NOT NULL PRIMARY KEY,
  E_NAME  VARCHAR(30),
  E_DAY   DATE,
  E_AT    TIME,
  E_STAMP TIMESTAMP,
  E_SHORT VARCHAR(10),
  E_COST  DOUBLE PRECISION,
  E_ORDER DOUBLE PRECISION
);
)");
        db::execSql(db, "INSERT INTO EVENTS (E_CODE, E_NAME, E_DAY) VALUES ('A', 'Opening', '2024-01-02')");
        db::execSql(db, "INSERT INTO EVENTS (E_CODE, E_NAME) VALUES ('B', 'Closing')");
    }

    QVariant stored(const QString &code, const QString &column)
    {
        return db::scalar(db, "SELECT " + column + " FROM EVENTS WHERE E_CODE = ?", {code});
    }

    testsupport::TestEnv env;
    db::Database db;
};

// A window of two editors: the one typed into and another to move to.
struct EditWindow {
    explicit EditWindow(db::Table &table, const QString &field)
    {
        auto *layout = new QVBoxLayout(&window);
        edit = ui::makeDBEdit(&window, "edit", table, field);
        other = ui::makeDBEdit(&window, "other", table, "E_NAME");
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        edit->setFocus();
        edit->selectAll();
    }
    void leave()
    {
        other->setFocus();
        QApplication::processEvents();
    }
    QWidget window;
    TDBEdit *edit = nullptr;
    TDBEdit *other = nullptr;
};

} // namespace

TEST_F(DBControlsTest, DatesAndTimesAreTypedWholeAndCheckedWhenTheFieldIsLeft)
{
    struct Case {
        const char *field;
        QString format;       // edit format given to the field
        QString mask;         // what the editor shows while empty
        QString typed;
        QVariant expected;    // invalid: refused
        QString message;
    };
    const Case cases[] = {
        {"E_DAY", {}, "__/__/____", "15/08/1990", QDate(1990, 8, 15), {}},
        {"E_DAY", {}, "__/__/____", "31/02/1990", {}, "'31/02/1990' is not a valid date value"},
        {"E_AT", "hh:nn", "__:__", "08:30", QTime(8, 30), {}},
        {"E_AT", "hh:nn", "__:__", "25:10", {}, "'25:10' is not a valid time value"},
        {"E_STAMP", "dd/mm/yyyy hh:nn", "__/__/____ __:__", "01/02/2024 13:45",
         QDateTime(QDate(2024, 2, 1), QTime(13, 45)), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.field + (" " + c.typed)).toStdString());
        db::execSql(db, "UPDATE EVENTS SET E_DAY = NULL, E_AT = NULL, E_STAMP = NULL WHERE E_CODE = 'B'");
        db::Table events(db, "EVENTS");
        events.setIndexFieldNames("E_CODE");
        events.defineField(c.field).setEditFormat(c.format);
        events.open();
        ASSERT_TRUE(events.locate("E_CODE", "B"));
        EditWindow w(events, c.field);
        EXPECT_EQ(w.edit->displayText(), c.mask);
        env.dialogs().clear();

        // the first key puts the record into edit and is not checked alone
        QTest::keyClicks(w.edit, c.typed.left(1));
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        EXPECT_EQ(events.state(), db::Dataset::State::Edit);
        EXPECT_TRUE(events[c.field].isNull());
        QTest::keyClicks(w.edit, c.typed.mid(1));
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        EXPECT_EQ(w.edit->text(), c.typed);

        w.leave();
        if (c.expected.isValid()) {
            EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
            EXPECT_EQ(events[c.field].asVariant(), c.expected);
            EXPECT_EQ(w.edit->text(), c.typed);
            events.post();
            EXPECT_EQ(stored("B", c.field), c.expected);
        } else {
            // refused: the record keeps its value, the box the typed text
            // and the focus, and no command takes the record meanwhile
            EXPECT_EQ(env.dialogs().texts(), QStringList{c.message});
            EXPECT_TRUE(events[c.field].isNull());
            QApplication::processEvents();
            EXPECT_EQ(w.edit->text(), c.typed);
            EXPECT_EQ(QApplication::focusWidget(), w.edit);
            EXPECT_FALSE(ui::UpdatePendingEditors(&w.window));
            EXPECT_TRUE(events[c.field].isNull());
            // cancelling the edit shows the field as it is again
            events.cancel();
            EXPECT_EQ(w.edit->displayText(), c.mask);
        }
    }
}

TEST_F(DBControlsTest, AClearedDateIsStoredEmptyAndEnterTakesTheValue)
{
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.open();
    EditWindow w(events, "E_DAY");
    EXPECT_EQ(w.edit->text(), "02/01/2024");
    QTest::keyClick(w.edit, Qt::Key_Delete);   // everything was selected
    w.leave();
    EXPECT_TRUE(events["E_DAY"].isNull());

    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_Home);
    QTest::keyClicks(w.edit, "03/04/2025");
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(events["E_DAY"].asDate(), QDate(2025, 4, 3));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

TEST_F(DBControlsTest, NavigatorTakesTheTypedDateBeforePostingAndAsksBeforeDeleting)
{
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.open();
    EditWindow w(events, "E_DAY");
    TDBNavigator nav("nav", &w.window);
    nav.setDataSource(&events);

    // Post while the cursor is still in the date
    QTest::keyClick(w.edit, Qt::Key_Delete);
    QTest::keyClicks(w.edit, "24/12/2024");
    ASSERT_EQ(QApplication::focusWidget(), w.edit);
    nav.BtnClick(TDBNavigator::Post);
    EXPECT_EQ(events.state(), db::Dataset::State::Browse);
    EXPECT_EQ(stored("A", "E_DAY").toDate(), QDate(2024, 12, 24));

    // a wrong date stops the post: the record stays in edit
    QTest::keyClick(w.edit, Qt::Key_Home);
    QTest::keyClicks(w.edit, "9");
    ASSERT_EQ(w.edit->text(), "94/12/2024");
    nav.BtnClick(TDBNavigator::Post);
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(events.state(), db::Dataset::State::Edit);
    nav.BtnClick(TDBNavigator::Cancel);
    env.dialogs().clear();

    // delete asks, No being the default; No keeps the record, Yes deletes it
    env.dialogs().answer(ui::No);
    nav.button(TDBNavigator::Delete)->click();
    ASSERT_EQ(env.dialogs().shown().size(), 1);
    EXPECT_EQ(env.dialogs().shown().first().text, "Delete record ?");
    EXPECT_EQ(env.dialogs().shown().first().buttons, ui::Yes | ui::No);
    EXPECT_EQ(env.dialogs().shown().first().defaultButton, ui::No);
    EXPECT_EQ(db::scalar(db, "SELECT COUNT(*) FROM EVENTS").toInt(), 2);
    env.dialogs().answer(ui::Yes);
    nav.button(TDBNavigator::Delete)->click();
    EXPECT_EQ(db::scalar(db, "SELECT COUNT(*) FROM EVENTS").toInt(), 1);
}

// A dialog editing rows: closing it settles a pending row by its rule.
TEST_F(DBControlsTest, ClosingADialogNeverDropsAPendingRowWithoutAWord)
{
    struct Case {
        ui::OnClose rule;
        int answer;          // to "Save changes of current record ?" (Ask)
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {ui::OnClose::Ask, ui::Yes, true, true},
        {ui::OnClose::Ask, ui::No, true, false},
        {ui::OnClose::Ask, ui::Cancel, false, false},
        {ui::OnClose::Save, 0, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString code = QString("N%1").arg(++n);
        db::Table events(db, "EVENTS");
        events.open();
        ui::ModalDialog dialog;
        dialog.unsavedRecords().watch(events, c.rule);
        dialog.show();
        env.dialogs().clear();

        // nothing typed: closes without a question
        events.append();
        dialog.reject();
        EXPECT_TRUE(dialog.isHidden());
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
        dialog.show();

        events.append();
        events["E_CODE"].setValue(code);
        if (c.rule == ui::OnClose::Ask)
            env.dialogs().answer(c.answer);
        dialog.reject();
        EXPECT_EQ(env.dialogs().texts(),
                  c.rule == ui::OnClose::Ask ? QStringList{"Save changes of current record ?"} : QStringList{});
        EXPECT_EQ(dialog.isHidden(), c.closes);
        EXPECT_EQ(stored(code, "E_CODE").isValid(), c.saved);
        EXPECT_EQ(events.inEditMode(), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(events["E_CODE"].asString(), code);   // kept as typed
        }
    }

    // a row the database refuses keeps the dialog open with it
    db::Table events(db, "EVENTS");
    events.open();
    ui::ModalDialog dialog;
    dialog.unsavedRecords().watch(events, ui::OnClose::Save);
    dialog.show();
    env.dialogs().clear();
    events.append();
    events["E_NAME"].setValue("No code");
    dialog.reject();
    EXPECT_FALSE(dialog.isHidden());
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(events.state(), db::Dataset::State::Insert);
}

// A date typed in a grid cell: the same mask, checked when the cell is left.
TEST_F(DBControlsTest, ADateCellIsTypedInTheFieldsPicture)
{
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.open();
    ui::DatasetModel model(events, {ui::column("E_CODE", "Code", 6), ui::column("E_DAY", "Day", 10)});
    QTableView view;
    model.attach(&view);
    auto *delegate = view.itemDelegateForIndex(model.index(0, 1));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(view.viewport(), option, model.index(0, 1)));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(edit, nullptr);
    delegate->setEditorData(edit, model.index(0, 1));
    EXPECT_EQ(edit->text(), "02/01/2024");
    edit->clear();
    EXPECT_EQ(edit->displayText(), "__/__/____");

    QTest::keyClicks(edit, "30/02/2024");
    delegate->setModelData(edit, &model, model.index(0, 1));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"'30/02/2024' is not a valid date value"});
    EXPECT_EQ(events["E_DAY"].asDate(), QDate(2024, 1, 2));
    edit->clear();
    QTest::keyClicks(edit, "29/02/2024");
    delegate->setModelData(edit, &model, model.index(0, 1));
    EXPECT_EQ(events["E_DAY"].asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(env.dialogs().texts().size(), 1);
}

TEST_F(DBControlsTest, AValueLongerThanItsBoxIsReadFromItsStart)
{
    db::execSql(db, "UPDATE EVENTS SET E_NAME = 'Opening of the harbour gate 3' WHERE E_CODE = 'A'");
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.open();
    ASSERT_TRUE(events.locate("E_CODE", "B"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    TDBEdit *name = ui::makeDBEdit(&window, "name", events, "E_NAME");
    name->setFixedWidth(name->fontMetrics().horizontalAdvance("Opening of"));
    layout->addWidget(name);
    auto *other = new QLineEdit(&window);   // the user is elsewhere
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    other->setFocus();
    QApplication::processEvents();

    // moving to the record, then the record going into edit (a refresh of
    // every box) leave the box at the value's start, as the user reads it
    ASSERT_TRUE(events.locate("E_CODE", "A"));
    EXPECT_EQ(name->text(), "Opening of the harbour gate 3");
    EXPECT_EQ(name->cursorPosition(), 0);
    events.edit();
    QApplication::processEvents();
    EXPECT_EQ(name->cursorPosition(), 0);
    events.cancel();
}

// A field that follows another (a short name from the name, an order cost
// from the cost) takes the value typed whole, once the source is left.
TEST_F(DBControlsTest, AFollowingFieldCopiesTheWholeTypedValueWhenTheSourceIsLeft)
{
    const struct {
        const char *source, *follower, *typed;
        QVariant expected;
    } cases[] = {
        {"E_NAME", "E_SHORT", "Carnival", QString("Carnival")},
        {"E_COST", "E_ORDER", "1.20", 1.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        db::Table events(db, "EVENTS");
        events.setIndexFieldNames("E_CODE");
        events.open();
        ASSERT_TRUE(events.locate("E_CODE", "B"));
        int runs = 0;
        const QString follower = c.follower;
        events[c.source].onChange = [&runs, follower](db::Field &f) {
            ++runs;
            db::Field &to = f.dataset()[follower];
            if (to.isNull() || to.asString().trimmed().isEmpty())
                to.setValue(f.value());
        };
        EditWindow w(events, c.source);
        QTest::keyClicks(w.edit, c.typed);
        EXPECT_EQ(runs, 0) << "no rule runs on a half-typed value";
        EXPECT_TRUE(events[c.follower].isNull());
        w.leave();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(events[c.follower].asVariant(), c.expected);
        events.post();
        EXPECT_EQ(stored("B", c.follower), c.expected);
    }
}

// A code typed into a cell or a box longer than its column holds is cut at
// the column's width, never sent whole to the database.
TEST_F(DBControlsTest, CellsAndBoxesTakeNoMoreThanTheirColumnHolds)
{
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.open();
    ui::DatasetModel model(events, {ui::column("E_CODE", "Code", 6), ui::column("E_NAME", "Name", 10)});
    QTableView view;
    model.attach(&view);
    view.setEditTriggers(QAbstractItemView::AllEditTriggers);
    view.show();
    const QString sixty(60, QLatin1Char('X'));
    for (const auto &[column, width] : {std::pair{0, 6}, {1, 30}}) {
        auto *delegate = view.itemDelegateForIndex(model.index(1, column));
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> editor(delegate->createEditor(view.viewport(), option, model.index(1, column)));
        auto *edit = qobject_cast<QLineEdit *>(editor.get());
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, sixty);
        EXPECT_EQ(edit->text().size(), width) << column;
    }
    EditWindow w(events, "E_CODE");
    QTest::keyClicks(w.edit, sixty);
    EXPECT_EQ(w.edit->text().size(), 6);
    w.leave();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

// A drop-down's list opens below its field, not over it with the current
// word highlighted as if chosen.
TEST_F(DBControlsTest, DropDownListsOpenBelowTheirField)
{
    db::Table events(db, "EVENTS");
    events.open();
    TDBCodeCombo combo;
    combo.setDataField(&events, "E_NAME", {"O", "C"}, {"Opening", "Closing"});
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    EXPECT_EQ(combo.style()->styleHint(QStyle::SH_ComboBox_Popup, &option, &combo), 0);
    ui::ComboBoxDelegate delegate({"O", "C"}, {"Opening", "Closing"});
    QWidget parent;
    auto *editor = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), QModelIndex()));
    ASSERT_NE(editor, nullptr);
    option.initFrom(editor);
    EXPECT_EQ(editor->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, editor), 0);
}

// A box its window made display-only (a plain setReadOnly, also through a
// QLineEdit pointer, also before its dataset opened) stays so through every
// refresh from its field: another record, Edit, Cancel, a refresh; keys
// typed into it change nothing. A column only the program changes is
// read-only at its field whatever a window does, and no save writes it; a
// dataset only shown takes no edit at all.
TEST_F(DBControlsTest, ADisplayOnlyBoxAndAProgramColumnStaySoThroughEveryRefresh)
{
    db::Table events(db, "EVENTS");
    events.setIndexFieldNames("E_CODE");
    events.setProgramColumns({"e_cost"});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    TDBEdit *early = ui::makeDBEdit(&window, "early", events, "E_SHORT");
    early->setReadOnly(true);   // before the dataset opens (read-only already)
    events.open();
    TDBEdit *name = ui::makeDBEdit(&window, "name", events, "E_NAME");
    static_cast<QLineEdit *>(name)->setReadOnly(true);   // through the base class
    TDBEdit *cost = ui::makeDBEdit(&window, "cost", events, "E_COST");
    auto *memo = new TDBMemo(&window);
    memo->setDataField(&events, "E_NAME");
    static_cast<QPlainTextEdit *>(memo)->setReadOnly(true);
    auto *day = ui::makeDBDateEdit(&window, "day", events, "E_DAY");
    static_cast<QAbstractSpinBox *>(day)->setReadOnly(true);
    TDBEdit *writable = ui::makeDBEdit(&window, "writable", events, "E_ORDER");
    for (QWidget *w : std::initializer_list<QWidget *>{early, name, cost, memo, day, writable})
        layout->addWidget(w);
    window.show();
    QApplication::processEvents();

    const auto allReadOnly = [&](const char *step) {
        EXPECT_TRUE(early->isReadOnly()) << step;
        EXPECT_TRUE(name->isReadOnly()) << step;
        EXPECT_TRUE(cost->isReadOnly()) << step;
        EXPECT_TRUE(memo->isReadOnly()) << step;
        EXPECT_TRUE(day->isReadOnly()) << step;
        EXPECT_FALSE(writable->isReadOnly()) << step;
    };
    allReadOnly("at open");
    events.next();
    allReadOnly("another record");
    events.edit();
    allReadOnly("Edit");
    events.cancel();
    allReadOnly("Cancel");
    events.refresh();
    allReadOnly("a refresh");
    events.close();
    events.open();
    allReadOnly("opened again");

    // keys typed change nothing, and the record stays as it was
    ASSERT_TRUE(events.locate("E_CODE", "A"));
    for (QWidget *box : std::initializer_list<QWidget *>{name, early, cost}) {
        box->setFocus();
        QTest::keyClicks(box, "99");
    }
    EXPECT_FALSE(events.inEditMode());
    EXPECT_EQ(name->text(), "Opening");

    // a window cannot make the program's column writable
    db::Field &costField = events.fieldByName("E_COST");
    costField.setReadOnly(false);
    EXPECT_TRUE(costField.readOnly());
    events.edit();
    EXPECT_THROW(costField.setValue(5.0), db::DatasetError);
    events.fieldByName("E_ORDER").setValue(3.0);
    events.post();
    EXPECT_EQ(stored("A", "E_ORDER").toDouble(), 3.0);
    EXPECT_TRUE(stored("A", "E_COST").isNull());

    // the window hands the box back to its field
    name->setReadOnly(false);
    EXPECT_FALSE(name->isReadOnly());
    events.setReadOnly(true);   // a dataset only shown
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(writable->isReadOnly());
    EXPECT_THROW(events.edit(), db::DatasetError);
    EXPECT_THROW(events.append(), db::DatasetError);
}

// A column declared the program's for its table is read-only in every table
// dataset opened over it, whoever opens it and whatever the window does: a
// grid cell over it takes no value, a box no key. The program sets it in a
// ProgramWrite, and a new row's save writes what it set there.
TEST_F(DBControlsTest, AColumnDeclaredForItsTableIsTheProgramsInEveryDatasetOverIt)
{
    // a table of its own: the registry lasts as long as the program
    db::execSql(db, "CREATE TABLE TALLIES (E_CODE VARCHAR(6) NOT NULL PRIMARY KEY, E_NAME VARCHAR(30),"
                    " E_COST DOUBLE PRECISION, E_ORDER DOUBLE PRECISION)");
    db::execSql(db, "INSERT INTO TALLIES (E_CODE, E_NAME) VALUES ('A', 'Opening')");
    const auto stored = [&](const QString &code, const QString &column) {
        return db::scalar(db, "SELECT " + column + " FROM TALLIES WHERE E_CODE = ?", {code});
    };
    db::DeclareProgramColumns("tallies", {"e_order"});
    db::Table first(db, "TALLIES"), second(db, "TALLIES");
    first.setIndexFieldNames("E_CODE");
    first.setProgramColumns({"E_COST"});   // a dataset's own declaration adds to it
    first.open();
    second.open();
    for (db::Table *t : {&first, &second})
        EXPECT_TRUE(t->fieldByName("E_ORDER").readOnly());
    EXPECT_TRUE(first.fieldByName("E_COST").readOnly());

    QTableView grid;
    ui::DatasetModel model(first, {ui::column("E_NAME", "Name", 10), ui::column("E_ORDER", "Order", 6)});
    model.attach(&grid);
    ASSERT_TRUE(first.locate("E_CODE", "A"));
    const QModelIndex order = model.index(first.row(), 1);
    EXPECT_FALSE(model.flags(order) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(order, "7", Qt::EditRole));
    EXPECT_TRUE(model.flags(model.index(first.row(), 0)) & Qt::ItemIsEditable);
    QWidget window;
    TDBEdit *box = ui::makeDBEdit(&window, "order", second, "E_ORDER");
    window.show();
    box->setFocus();
    QTest::keyClicks(box, "7");
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_FALSE(second.inEditMode());
    EXPECT_TRUE(stored("A", "E_ORDER").isNull());

    // the program's own number of a new row is saved with it
    first.append();
    first.fieldByName("E_CODE").setValue("N");
    EXPECT_THROW(first.fieldByName("E_ORDER").setValue(4.0), db::DatasetError);
    {
        const db::ProgramWrite number(first, {"E_ORDER"});
        first.fieldByName("E_ORDER").setValue(4.0);
    }
    EXPECT_TRUE(first.fieldByName("E_ORDER").readOnly());
    first.post();
    EXPECT_EQ(stored("N", "E_ORDER").toDouble(), 4.0);
    EXPECT_TRUE(stored("N", "E_COST").isNull());
}
