// A dataset shown and edited in a grid, with check-box and drop-down columns
// storing codes.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Delegates.h"
#include "tests/support/GridTyping.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <functional>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include "platform/db/Sql.h"
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE STAFF (
  S_CODE   VARCHAR(6) NOT NULL PRIMARY KEY,
  S_NAME   VARCHAR(30),
  S_ACTIVE CHAR(1) DEFAULT 'T' NOT NULL,
  S_SEX    CHAR(1),
  S_RATE   NUMERIC(9,2)
);
)");
        db::execSql(db, R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 2000) DO BEGIN
    INSERT INTO STAFF (S_CODE, S_NAME, S_ACTIVE, S_SEX, S_RATE)
    VALUES (LPAD(:I, 6, '0'), 'Person ' || :I, IIF(MOD(:I, 2) = 0, 'T', 'F'), IIF(MOD(:I, 3) = 0, 'M', 'F'), :I * 1.5);
    I = I + 1;
  END
END)");
    }

    QString stored(const QString &code, const QString &column)
    {
        const QVariant value = db::scalar(db, "SELECT COALESCE(" + column + ", '') FROM STAFF WHERE S_CODE = ?", {code});
        return value.isValid() ? value.toString().trimmed() : QString("<none>");
    }

    std::vector<ui::GridColumn> columns()
    {
        return {
            {"S_CODE", "Code", 60, {}, ui::EditorKind::ReadOnly, {}, {}},
            {"S_NAME", "Name", 150, {}, ui::EditorKind::Text, {}, {}},
            {"S_ACTIVE", "Active", 50, {}, ui::EditorKind::CheckBox, {"T", "F"}, {}},
            {"S_SEX", "Sex", 70, {}, ui::EditorKind::DropDown, {"M", "F"}, {"Male", "Female"}},
            {"S_RATE", "Rate", 70, "#,##0.00", ui::EditorKind::Text, {}, {}},
        };
    }

    testsupport::TestEnv env;
    db::Database db;
};

} // namespace

TEST_F(DatasetModelTest, ShowsRowsOnDemandWithCodesAsWords)
{
    db::Table staff(db, "STAFF");
    staff.open();
    ui::DatasetModel model(staff, columns());
    QTableView view;
    view.resize(600, 400);
    model.attach(&view);
    view.show();
    QApplication::processEvents();

    EXPECT_LT(model.rowCount(), 2000);   // only the keys read so far
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_LE(staff.rowsFetched(), 100);  // the rows the grid shows, not the table

    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), "Person 3");
    EXPECT_EQ(model.data(model.index(3, 3)).toString(), "Male");
    EXPECT_EQ(model.data(model.index(4, 3)).toString(), "Female");
    EXPECT_EQ(model.data(model.index(4, 3), Qt::EditRole).toString(), "F");
    EXPECT_EQ(model.data(model.index(2, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(3, 2), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.data(model.index(1001, 4)).toString(), QString());   // not known yet
    EXPECT_EQ(model.data(model.index(999, 4)).toString().isEmpty(), model.rowCount() <= 999);
    EXPECT_EQ(model.data(model.index(3, 4)).toString(), "4.50");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2000);
    EXPECT_EQ(model.data(model.index(1999, 1)).toString(), "Person 1999");
    EXPECT_LE(staff.rowsFetched(), 200);

    // the grid follows the dataset's current row and the other way round
    staff.setRow(10);
    EXPECT_EQ(view.currentIndex().row(), 10);
    view.setCurrentIndex(model.index(12, 1));
    EXPECT_EQ(staff.row(), 12);
}

TEST_F(DatasetModelTest, EditsInPlaceAndPostsWhenTheRowIsLeft)
{
    db::Table staff(db, "STAFF");
    staff.open();
    ui::DatasetModel model(staff, columns());
    QTableView view;
    model.attach(&view);

    // a typed text, a ticked box and a chosen word, all on row 1
    ASSERT_TRUE(model.setData(model.index(1, 1), "Renamed"));
    EXPECT_EQ(staff.state(), db::Dataset::State::Edit);
    ui::CheckBoxDelegate check({"T", "F"});
    QStyleOptionViewItem option;
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    ASSERT_EQ(model.data(model.index(1, 2), Qt::EditRole).toString(), "F");
    EXPECT_TRUE(check.editorEvent(&click, &model, option, model.index(1, 2)));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);

    ui::ComboBoxDelegate combo({"M", "F"}, {"Male", "Female"});
    std::unique_ptr<QWidget> editor(combo.createEditor(&view, option, model.index(1, 3)));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    combo.setEditorData(box, model.index(1, 3));
    EXPECT_EQ(box->currentText(), "Female");
    box->setCurrentIndex(box->findText("Male"));
    combo.setModelData(box, &model, model.index(1, 3));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "Male");

    EXPECT_EQ(stored("000001", "S_NAME"), "Person 1");   // not posted yet
    // editing another row posts the first one
    ASSERT_TRUE(model.setData(model.index(2, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(stored("000001", "S_NAME"), "Renamed");
    EXPECT_EQ(stored("000001", "S_ACTIVE"), "T");
    EXPECT_EQ(stored("000001", "S_SEX"), "M");
    EXPECT_EQ(stored("000002", "S_ACTIVE"), "T");
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(stored("000002", "S_ACTIVE"), "F");
    EXPECT_EQ(staff.state(), db::Dataset::State::Browse);

    // a refused value is shown through the dialogs and changes nothing
    staff.beforePost = [](db::Dataset &d) {
        if (d["S_NAME"].asString().isEmpty())
            throw db::DatasetError("A name is needed");
    };
    ASSERT_TRUE(model.setData(model.index(5, 1), ""));
    EXPECT_FALSE(model.submit());
    EXPECT_TRUE(env.dialogs().texts().contains("A name is needed"));
    model.revert();
    EXPECT_EQ(stored("000005", "S_NAME"), "Person 5");
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), "Person 5");
}

TEST_F(DatasetModelTest, ANewRowAboveTheGridsCurrentRowIsNotPostedUntilTheUserLeavesIt)
{
    db::Table staff(db, "STAFF");
    staff.open();
    ui::DatasetModel model(staff, columns());
    QTableView view;
    model.attach(&view);
    view.show();
    staff.setRow(3);
    QApplication::processEvents();
    ASSERT_EQ(view.currentIndex().row(), 3);

    staff.insert();   // the new row takes row 3 and pushes the grid's row down
    QApplication::processEvents();
    EXPECT_EQ(staff.state(), db::Dataset::State::Insert);
    EXPECT_EQ(view.currentIndex().row(), staff.row());
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    staff["S_CODE"].setValue("NEW001");
    staff["S_NAME"].setValue("Newcomer");
    view.setCurrentIndex(model.index(staff.row() + 2, 1));   // the user leaves the row
    EXPECT_EQ(staff.state(), db::Dataset::State::Browse);
    EXPECT_EQ(stored("NEW001", "S_NAME"), "Newcomer");
}

TEST_F(DatasetModelTest, AnEditorOpenWhenTheDatasetAppendsDoesNotSaveTheNewRow)
{
    db::Table staff(db, "STAFF");
    staff.open();
    ui::DatasetModel model(staff, columns());
    QTableView view;
    view.setEditTriggers(QAbstractItemView::CurrentChanged);
    model.attach(&view);
    view.show();
    view.setCurrentIndex(model.index(1, 1));   // the name cell's editor is open
    QApplication::processEvents();

    staff.append();   // as the navigator's insert does
    QApplication::processEvents();
    EXPECT_EQ(staff.state(), db::Dataset::State::Insert);
    EXPECT_EQ(view.currentIndex().row(), staff.row());
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

namespace {
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

TEST_F(DatasetModelTest, ReorderingUnderAGridKeepsTheGridsPositionsValid)
{
    db::Table staff(db, "STAFF");
    staff.open();
    ui::DatasetModel model(staff, columns());
    QTableView view;
    model.attach(&view);
    view.show();
    staff.setRow(4);
    QApplication::processEvents();

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    staff.setIndexFieldNames("S_NAME");   // the rows are read anew in another order
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.filter("Invalid index").isEmpty()) << g_warnings.join("\n").toStdString();
    EXPECT_EQ(model.rowCount(), staff.knownRowCount());
    EXPECT_EQ(view.currentIndex().row(), staff.row());
}

// A column's given width is the least it gets: never narrower than its
// caption, nor, once the dataset is open, than its field's values.
TEST_F(DatasetModelTest, ColumnsFitTheirCaptionsAndTheirValues)
{
    db::Table staff(db, "STAFF");
    QTableView view;
    QFont bold = view.horizontalHeader()->font();
    bold.setBold(true);
    view.horizontalHeader()->setFont(bold);
    ui::DatasetModel model(staff,
                           {{"S_CODE", "Code of the member of staff", 10, {}, ui::EditorKind::ReadOnly, {}, {}},
                            {"S_NAME", "Name", 20, {}, ui::EditorKind::Text, {}, {}},
                            {"S_RATE", "Rate", 400, {}, ui::EditorKind::Text, {}, {}}});
    model.attach(&view);
    const QFontMetrics titleFont(bold);
    EXPECT_GT(view.columnWidth(0), titleFont.horizontalAdvance("Code of the member of staff"));
    EXPECT_GT(view.columnWidth(1), titleFont.horizontalAdvance("Name"));
    EXPECT_LT(view.columnWidth(1), 30 * view.fontMetrics().averageCharWidth());
    EXPECT_EQ(view.columnWidth(2), 400);

    staff.open();   // the name's 30 characters
    EXPECT_GT(view.columnWidth(1), 30 * view.fontMetrics().averageCharWidth());
    EXPECT_EQ(view.columnWidth(2), 400);
}

TEST_F(DatasetModelTest, AGridGivenOtherColumnsFollowsTheDatasetThroughItsNewModelOnly)
{
    db::Table staff(db, "STAFF");
    staff.open();
    QTableView view;
    auto *first = new ui::DatasetModel(staff, columns(), &view);
    first->attach(&view);
    view.show();
    // another column set for the same grid; the first model is freed
    std::vector<ui::GridColumn> fewer = columns();
    fewer.resize(2);
    auto *second = new ui::DatasetModel(staff, fewer, &view);
    second->attach(&view);
    delete first;
    staff.setRow(7);   // the freed model must not be told
    EXPECT_EQ(view.model(), second);
    EXPECT_EQ(view.currentIndex().row(), 7);
    EXPECT_EQ(view.currentIndex().model(), second);
}

// A number typed into a grid cell goes through its field's conversion: kept
// with every decimal its picture shows (a cost of four decimals stays whole),
// and what is no number, out of range or has more decimals is refused with a
// message naming the column; the row keeps its value.
TEST_F(DatasetModelTest, ANumberTypedInACellIsKeptAsItsSetupKeepsItOrRefusedByName)
{
    db::execSql(db, "ALTER TABLE STAFF ADD S_COST DOUBLE PRECISION");
    db::Table staff(db, "STAFF");
    staff.defineField("S_COST").setDisplayFormat("#,##0.0000");
    staff.open();
    std::vector<ui::GridColumn> cols = columns();
    cols.push_back({"S_COST", "Unit Cost", 80, {}, ui::EditorKind::Text, {}, {}});
    ui::DatasetModel model(staff, cols);
    QTableView view;
    view.resize(700, 300);
    model.attach(&view);
    view.show();
    QApplication::processEvents();

    struct Case {
        const char *column;
        const char *typed;
        const char *message;   // empty: kept
    };
    const Case cases[] = {
        {"Unit Cost", "1.2345", ""},
        {"Unit Cost", "nan", "'nan' is not a valid number for field 'Unit Cost'."},
        {"Unit Cost", "inf", "'inf' is not a valid number for field 'Unit Cost'."},
        {"Unit Cost", "1e300", "'1e300' is not a valid value for field 'Unit Cost'. The allowed range is "
                               "-999999999999999 to 999999999999999."},
        {"Unit Cost", "1.23456", "'1.23456' is not a valid value for field 'Unit Cost'. It takes at most 4 decimals."},
        {"Unit Cost", "12345678901234567890", "'12345678901234567890' is not a valid value for field 'Unit Cost'. "
                                              "The allowed range is -999999999999999 to 999999999999999."},
        {"Rate", "2.125", "'2.125' is not a valid value for field 'Rate'. It takes at most 2 decimals."},
        {"Rate", "2.13", ""},
    };
    for (const Case &c : cases) {
        env.dialogs().clear();
        const int column = ColumnTitled(view, c.column);
        const QVariant before = model.index(1, column).data(Qt::EditRole);
        ASSERT_TRUE(TypeIntoCell(view, 1, c.column, c.typed)) << c.typed;
        const QVariant after = model.index(1, column).data(Qt::EditRole);
        if (*c.message) {
            EXPECT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.typed;
            EXPECT_EQ(after, before) << c.typed;
        } else {
            EXPECT_EQ(env.dialogs().texts(), QStringList()) << c.typed;
            EXPECT_EQ(after.toDouble(), QString(c.typed).toDouble()) << c.typed;
        }
    }
    view.setCurrentIndex(model.index(5, 1));   // leaving the row posts it
    EXPECT_EQ(stored("000001", "S_COST").toDouble(), 1.2345);
    EXPECT_EQ(stored("000001", "S_RATE").toDouble(), 2.13);
}

// Rows the dataset comes to know by itself (reading ahead to place a new row
// among the keys, or to find a key) are rows of the grid too: the grid never
// shows fewer rows than the dataset holds, and the row the dataset stands on
// is the grid's current row.
TEST_F(DatasetModelTest, RowsTheDatasetReadsByItselfAreShownInTheGrid)
{
    struct Case {
        const char *name;
        std::function<void(db::Table &)> step;
        QString current;
    };
    const Case cases[] = {
        {"a new row placed beyond the keys read",
         [](db::Table &t) {
             t.append();
             t.fieldByName("S_CODE").setValue("999999");
             t.fieldByName("S_NAME").setValue("Last");
             t.post();
         },
         "999999"},
        {"a key found beyond the keys read", [](db::Table &t) { ASSERT_TRUE(t.locate("S_CODE", "001990")); }, "001990"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Table staff(db, "STAFF");
        staff.open();
        ui::DatasetModel model(staff, columns());
        QTableView view;
        view.resize(600, 400);
        model.attach(&view);
        view.show();
        QApplication::processEvents();
        ASSERT_LT(staff.knownRowCount(), 2000);
        c.step(staff);
        QApplication::processEvents();
        EXPECT_EQ(model.rowCount(), staff.knownRowCount());
        EXPECT_EQ(view.verticalHeader()->count(), staff.knownRowCount());
        ASSERT_GE(view.currentIndex().row(), 0);
        EXPECT_EQ(view.currentIndex().row(), staff.row());
        EXPECT_EQ(model.data(model.index(staff.row(), 0)).toString().trimmed(), c.current);
        db::exec(db, "DELETE FROM STAFF WHERE S_CODE = '999999'");
    }
}
