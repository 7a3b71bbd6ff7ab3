/*
 * Checks how named grid layouts are stored in TBL_GRID, chosen for a user and moved between the
 * database and a window's two text files. The fixture starts a session for a clerk and writes both
 * files; the save and load dialog copies between files and rows, while TdmGridLayout is used
 * directly to prepare rows and look at results. The row with an empty name is the built-in layout.
 * Answers to questions are queued before the click that raises them. The last test needs no
 * database: it turns the columns of a QTableView into text and back.
 */
#include "platform/db/Sql.h"
#include "platform/ui/GridLayoutText.h"
#include "shell/dlg_SaveLoadGrid.h"
#include "shell/dm_GridLayout.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The key that ties the layouts to one grid; "other.1" is used below as the contrast.
const QString Grid = "frmTest.1";

class GridLayoutTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // Has to come first: the window and the program's databases used below come from the base
        // fixture.
        ProgramTest::SetUp();
        window->UserCode = "ANN";
        window->UserGroup = "CLERK";
        // The dialogs are given no user, yet the rows they save must carry ANN in T_USER_UPDATE,
        // so the session has to be started before a dialog is used.
        BeginSession(window->UserCode, window->UserGroup);
        gridFile = env.path("t.sg1");
        propertiesFile = env.path("t.sp1");
        // A column line holds name, width and hidden flag: M_ID, 80 wide, shown.
        WriteLayoutFile(gridFile, "COLUMN=M_ID;80;0\n");
        WriteLayoutFile(propertiesFile, "AUTO_WIDTH=1\n");
    }

    db::Database app() { return env.db("POSAPP"); }
    // A new object on each call, so a check reads the database and not something an earlier object
    // remembered.
    TdmGridLayout data() { return TdmGridLayout(app()); }

    // T_NAME -> T_DEFAULT of the grid's rows, the built-in one as "".
    QMap<QString, QString> defaults()
    {
        // The map sorts by name, so comparisons do not depend on row order. Two rows of the same
        // name would melt into one, which is why a later test counts rows with SQL.
        QMap<QString, QString> out;
        for (const db::Row &r : db::rows(app(), "SELECT T_NAME, T_DEFAULT FROM TBL_GRID WHERE T_GRID = ?", {Grid}))
            out.insert(r[0].toString(), r[1].toString());
        return out;
    }

    // Gives a new dialog for each action, so a result left by an earlier click cannot be mistaken
    // for the new one. The current name selects the row the dialog starts on.
    std::unique_ptr<TdlgSaveLoadGrid> dialog(const QString &mode, const QString &current = QString())
    {
        return std::make_unique<TdlgSaveLoadGrid>(Grid, current, gridFile, QString(), propertiesFile, QString(),
                                                  mode);
    }

    // Saves the current files under a name through the dialog.
    void saveAs(const QString &name, bool asDefault)
    {
        auto d = dialog("SAVE");
        d->edtName->setText(name);
        d->cbDefault->setChecked(asDefault);
        // The click handler is called directly, so no modal loop runs. ASSERT_TRUE below leaves
        // this helper alone, not the calling test, which goes on after a failure.
        d->btnOKClick();
        ASSERT_TRUE(d->result().success) << name.toStdString();
    }

    QString gridFile, propertiesFile;
};

TEST_F(GridLayoutTest, AnEmptyNameIsRefusedWhetherSavingOrLoading)
{
    auto save = dialog("SAVE");
    EXPECT_EQ(save->windowTitle(), "Save Grid Layout");
    // Blanks alone count as an empty name.
    save->edtName->setText("   ");
    save->btnOKClick();
    EXPECT_EQ(env.dialogs().last(), "Grid Name Blank.");
    EXPECT_FALSE(save->result().success);

    // with no named layouts the list is empty and there is nothing to load
    data().StoreBuiltIn(Grid, {"built-in grid", "built-in props"}, "ANN");
    auto load = dialog("LOAD");
    EXPECT_EQ(load->windowTitle(), "Load Grid Layout");
    // isHidden() is used because the dialog is not on screen; isVisible() would be false for all
    // its controls and prove nothing.
    EXPECT_TRUE(load->edtName->isHidden());
    EXPECT_EQ(load->tblGrid().recordCount(), 0);
    load->btnOKClick();
    EXPECT_EQ(env.dialogs().last(), "Record Not Found.");
    // One row, the built-in layout: the refused save left nothing behind.
    EXPECT_EQ(defaults().size(), 1);
}

TEST_F(GridLayoutTest, ADefaultLayoutStaysTheOnlyDefaultOfItsGrid)
{
    data().StoreBuiltIn(Grid, {"built-in grid", "built-in props"}, "ANN");
    EXPECT_EQ(defaults(), (QMap<QString, QString>{{"", "T"}}));
    saveAs("B", true);
    EXPECT_EQ(defaults(), (QMap<QString, QString>{{"", "F"}, {"B", "T"}}));
    // Saving A as the default has to take the mark from B in the same step, so B goes from T to F;
    // saving C without the mark then leaves A alone.
    saveAs("A", true);
    EXPECT_EQ(defaults(), (QMap<QString, QString>{{"", "F"}, {"A", "T"}, {"B", "F"}}));
    saveAs("C", false);
    EXPECT_EQ(defaults().value("C"), "F");
    EXPECT_EQ(defaults().value("A"), "T");

    // another grid's default is not touched
    data().Save("other.1", "X", true, {"g", "p"}, "ANN");
    EXPECT_EQ(defaults().value("A"), "T");

    // the saved row holds the files' texts and who saved it
    const auto texts = data().Read(Grid, "A");
    // Read returns an optional; the test has to stop here if it is empty, before it is
    // dereferenced below.
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->grid, "COLUMN=M_ID;80;0\n");
    EXPECT_EQ(texts->properties, "AUTO_WIDTH=1\n");
    EXPECT_EQ(db::scalar(app(), "SELECT T_USER_UPDATE FROM TBL_GRID WHERE T_GRID = ? AND T_NAME = 'A'", {Grid})
                  .toString(),
              "ANN");

    // revert: the built-in layout is the only default again
    data().RevertToBuiltIn(Grid, {"original", "props"}, "ANN");
    EXPECT_EQ(defaults(), (QMap<QString, QString>{{"", "T"}, {"A", "F"}, {"B", "F"}, {"C", "F"}}));
    EXPECT_EQ(data().Read(Grid, QString(""))->grid, "original");
}

TEST_F(GridLayoutTest, SavingUnderAnExistingNameAsksFirst)
{
    saveAs("Wide", false);
    // The stored layout has width 80 and the file now 200, so the width read back shows whether
    // the row was overwritten.
    WriteLayoutFile(gridFile, "COLUMN=M_ID;200;0\n");

    auto no = dialog("SAVE", "Wide");
    EXPECT_EQ(no->edtName->text(), "Wide");   // the edit follows the list's row
    // The answer is queued first because the question comes up inside btnOKClick.
    env.dialogs().answer(ui::No);
    no->btnOKClick();
    EXPECT_EQ(env.dialogs().last(), "Grid Name Exists.");
    EXPECT_FALSE(no->result().success);
    EXPECT_EQ(data().Read(Grid, "Wide")->grid, "COLUMN=M_ID;80;0\n");

    auto yes = dialog("SAVE", "Wide");
    env.dialogs().answer(ui::Yes);
    yes->btnOKClick();
    EXPECT_TRUE(yes->result().success);
    EXPECT_EQ(yes->result().name, "Wide");
    EXPECT_EQ(data().Read(Grid, "Wide")->grid, "COLUMN=M_ID;200;0\n");
    // The row was changed in place: a second row named Wide would not show in defaults(), so the
    // rows are counted.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM TBL_GRID WHERE T_GRID = ?", {Grid}).toInt(), 1);
}

TEST_F(GridLayoutTest, LoadingWritesTheLayoutIntoTheWindowsFiles)
{
    data().Save(Grid, "Narrow", false, {"COLUMN=M_ID;20;1\n", "COLUMN_FILTER=1\n"}, "BOB");
    data().Save(Grid, "Wide", false, {"COLUMN=M_ID;300;0\n", "AUTO_WIDTH=0\n"}, "BOB");
    // Wide is the second of the two layouts by name, so finding the list on it shows that the
    // given name moved the cursor.
    auto load = dialog("LOAD", "Wide");
    EXPECT_EQ(load->tblGrid().fieldByName("T_NAME").asString(), "Wide");
    load->btnOKClick();
    EXPECT_TRUE(load->result().success);
    EXPECT_EQ(load->result().name, "Wide");
    // SetUp wrote width 80 and AUTO_WIDTH=1, so both files must have been replaced by the texts of
    // the row.
    EXPECT_EQ(ReadLayoutFile(gridFile), "COLUMN=M_ID;300;0\n");
    EXPECT_EQ(ReadLayoutFile(propertiesFile), "AUTO_WIDTH=0\n");

    // a settings file that cannot be read is reported and nothing is saved
    auto save = dialog("SAVE");
    save->edtName->setText("Broken");
    // Removed after the dialog exists, so the error has to come from the click. The grid file can
    // still be read, but a layout needs both texts, and no row may be written with one of them.
    QFile::remove(propertiesFile);
    save->btnOKClick();
    EXPECT_TRUE(env.dialogs().last().contains("Cannot open file")) << env.dialogs().last().toStdString();
    EXPECT_FALSE(data().Exists(Grid, "Broken"));
}

TEST_F(GridLayoutTest, TheManagerSetsDefaultsDeletesAndAssignsLayouts)
{
    db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'CLERK', 'X')");
    db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('BOB', 'Bob Tan', 'CLERK', 'X')");
    data().StoreBuiltIn(Grid, {"g", "p"}, "ANN");
    data().Save(Grid, "A", false, {"ga", "pa"}, "ANN");
    data().Save(Grid, "B", false, {"gb", "pb"}, "ANN");

    TdlgGridManager manager(Grid);
    EXPECT_EQ(manager.windowTitle(), "Grid Manager");
    // Three rows are stored, but the manager lists the two named ones.
    EXPECT_EQ(manager.tblGrid().recordCount(), 2);
    // The buttons work on the current row of the list, so the cursor has to be placed before the
    // click.
    ASSERT_TRUE(manager.tblGrid().locate("T_NAME", "B"));
    manager.btnSetDefaultClick();
    EXPECT_EQ(defaults(), (QMap<QString, QString>{{"", "F"}, {"A", "F"}, {"B", "T"}}));

    // assigning: a second layout for the same user asks and replaces on Yes
    manager.cbUser->setCurrentIndex(manager.cbUser->findData("BOB"));
    manager.cbLayout->setCurrentText("A");
    manager.btnUserOKClick();
    EXPECT_EQ(data().Assignment("BOB", Grid), std::optional<QString>("A"));
    manager.cbLayout->setCurrentText("B");
    env.dialogs().answer(ui::No);
    manager.btnUserOKClick();
    EXPECT_EQ(env.dialogs().last(), "User Exists.");
    EXPECT_EQ(data().Assignment("BOB", Grid), std::optional<QString>("A"));
    env.dialogs().answer(ui::Yes);
    manager.btnUserOKClick();
    EXPECT_EQ(data().Assignment("BOB", Grid), std::optional<QString>("B"));
    EXPECT_EQ(db::scalar(app(), "SELECT T_USER_UPDATE FROM TBL_GRID_USER WHERE T_USER = 'BOB'").toString(), "ANN");
    // no user chosen: nothing happens
    manager.cbUser->setCurrentIndex(0);
    manager.btnUserOKClick();
    // The layout box still shows B, so ANN is given B as well and both assignments now name the
    // same layout.
    manager.cbUser->setCurrentIndex(manager.cbUser->findData("ANN"));
    manager.btnUserOKClick();
    EXPECT_EQ(manager.tblGridUser().recordCount(), 2);

    // deleting a layout takes every user's choice of it along
    ASSERT_TRUE(manager.tblGrid().locate("T_NAME", "B"));
    env.dialogs().answer(ui::Yes);
    manager.btnDeleteClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to [ DELETE ] ?");
    EXPECT_FALSE(data().Exists(Grid, "B"));
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM TBL_GRID_USER WHERE T_NAME = 'B'").toInt(), 0);
    // Both users had B, so the manager's list of assignments must be empty without a refresh from
    // outside.
    EXPECT_EQ(manager.tblGridUser().recordCount(), 0);

    // removing an assignment asks first
    data().Assign("BOB", Grid, "A", "ANN");
    // The assignment was written past the manager, so its list has to be read again before the
    // delete button can find a current row.
    manager.tblGridUser().refresh();
    env.dialogs().answer(ui::No);
    manager.btnUserDeleteClick();
    EXPECT_TRUE(data().Assignment("BOB", Grid));
    env.dialogs().answer(ui::Yes);
    manager.btnUserDeleteClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to [ DELETE ] user?");
    EXPECT_FALSE(data().Assignment("BOB", Grid));
}

TEST_F(GridLayoutTest, TheUsersChoiceComesBeforeTheGroupsTheDefaultAndTheBuiltIn)
{
    TdmGridLayout d = data();
    // With no layout stored, not even the built-in one, the result is empty; the checks below add
    // one source at a time, from the weakest to the strongest.
    EXPECT_FALSE(d.Choose(Grid, "ANN", "CLERK"));
    d.StoreBuiltIn(Grid, {"builtin", ""}, "ANN");
    EXPECT_EQ(d.Choose(Grid, "ANN", "CLERK")->name, "");
    d.Save(Grid, "Default", true, {"default", ""}, "ANN");
    d.Save(Grid, "Group", false, {"group", ""}, "ANN");
    d.Save(Grid, "Mine", false, {"mine", ""}, "ANN");
    EXPECT_EQ(d.Choose(Grid, "ANN", "CLERK")->name, "Default");
    // A group is assigned through the same call as a user, with the group code in the user's
    // place.
    d.Assign("CLERK", Grid, "Group", "ANN");
    EXPECT_EQ(d.Choose(Grid, "ANN", "CLERK")->texts.grid, "group");
    d.Assign("ANN", Grid, "Mine", "ANN");
    EXPECT_EQ(d.Choose(Grid, "ANN", "CLERK")->texts.grid, "mine");
    // BOB has no choice of his own, so the group's layout applies although ANN of the same group
    // has another.
    EXPECT_EQ(d.Choose(Grid, "BOB", "CLERK")->name, "Group");
    // a choice naming a deleted layout falls through to the next
    d.Delete(Grid, "Mine");
    EXPECT_EQ(d.Choose(Grid, "ANN", "CLERK")->name, "Group");
}

TEST(GridLayoutText, ColumnsComeBackInTheirOrderWidthAndVisibility)
{
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({"Code", "Name", "Rent"});
    QTableView grid;
    grid.setModel(&model);
    QHeaderView *h = grid.horizontalHeader();
    // moveSection counts positions on screen, while the two calls below take model columns: after
    // the move, 0 is still Code and 1 is still Name.
    h->moveSection(2, 0);   // Rent, Code, Name
    h->resizeSection(0, 111);
    h->setSectionHidden(1, true);
    const QString text = ui::SaveColumnLayout(&grid);
    // Lines follow the order on screen. The widths of Rent and Name are asked from the header
    // because they were not set here; Qt gives 0 for a hidden section, so Name comes out as
    // "COLUMN=Name;0;1".
    EXPECT_EQ(text, "COLUMN=Rent;" + QString::number(h->sectionSize(2)) + ";0\nCOLUMN=Code;111;0\nCOLUMN=Name;"
                        + QString::number(h->sectionSize(1)) + ";1\n");

    QTableView other;
    other.setModel(&model);
    // The model has no column Gone: its line must be passed over without disturbing the others,
    // and it is missing when the layout is saved again below.
    ui::RestoreColumnLayout(&other, text + "COLUMN=Gone;50;0\n");
    QHeaderView *o = other.horizontalHeader();
    // logicalIndex turns a position on screen into a model column: the first place holds column 2,
    // Rent.
    EXPECT_EQ(o->logicalIndex(0), 2);
    EXPECT_EQ(o->logicalIndex(1), 0);
    EXPECT_EQ(o->sectionSize(0), 111);
    EXPECT_TRUE(o->isSectionHidden(1));
    EXPECT_EQ(ui::SaveColumnLayout(&other), text);

    // Column lines are left out and keys are put into capitals, so "sort=M_ID" is found under SORT
    // with its value unchanged.
    EXPECT_EQ(ui::LayoutValues("AUTO_WIDTH=1\nCOLUMN=X;1;0\nsort=M_ID\n"),
              (QMap<QString, QString>{{"AUTO_WIDTH", "1"}, {"SORT", "M_ID"}}));
    // Lines come out in key order, whatever order the values were given in, so equal settings give
    // equal text.
    EXPECT_EQ(ui::LayoutValuesText({{"B", "2"}, {"A", "1"}}), "A=1\nB=2\n");
}

} // namespace
