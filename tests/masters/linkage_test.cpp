/*
 * Drives the classification master windows from showing them to reading back the result: rows are
 * changed through a window's table or navigator, then checked in POSAPP, the log, the stamps and
 * the recorded dialogs. Rights and Setup.ini entries are put in place before the window that
 * depends on them, because default rows, refusals and visible panels follow from them. A refused
 * action runs inside ui::RunGuarded, which returns false and leaves its message among the dialogs.
 * The listing checks print into a PDF and search its text.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/Register.h"
#include "masters/frm_Customer.h"
#include "masters/frm_Linkage.h"
#include "platform/os/Paths.h"
#include "platform/ui/Guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {
using Nav = TDBNavigator;

// Joins the three columns with "|" so that a whole table compares as one list. A null column
// becomes an empty string, so a row with no M_ODESC ends in a bare "|". Ordering by code keeps the
// comparison independent of the order of insertion.
QStringList rowsOf(db::Database app, const QString &table)
{
    QStringList list;
    for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_DESC, M_ODESC FROM " + table + " ORDER BY M_CODE"))
        list << r[0].toString() + "|" + r[1].toString() + "|" + r[2].toString();
    return list;
}
} // namespace

// The constructor leaves the table empty and show() fills it, so code that only builds the window
// must not count on the default rows. Showing must also be repeatable: the second show() finds
// both rows and posts nothing.
TEST_F(MastersTest, ShowingALinkageWindowMakesItsDefaultRows)
{
    grant({"CHGMAS"});
    db::Database app = env.db("POSAPP");
    TfrmDepartment frm;
    EXPECT_TRUE(codes("POSAPP", "MAS_DEPARTMENT").isEmpty());   // made when shown, not created
    frm.show();
    EXPECT_EQ(rowsOf(app, "MAS_DEPARTMENT"), (QStringList{"-|-|-", "-NPLU|NPLU|NPLU"}));
    // The default rows are saved like rows a user posts: the table's stamp is set and each row
    // gets a log line of its own.
    EXPECT_TRUE(stamps().contains("DEPART"));
    EXPECT_EQ(logCount("Post", "-"), 1);
    EXPECT_EQ(logCount("Post", "-NPLU"), 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    // shown again: nothing new
    frm.hide();
    frm.show();
    // The total over all codes is still 2, one for "-" and one for "-NPLU", so the second show()
    // added no line.
    EXPECT_EQ(logCount("Post"), 2);
    // the window has only its Browse tab, and edits in the grid
    EXPECT_EQ(frm.PageControl1->count(), 1);
    EXPECT_NE(frm.dbgMaster->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Default rows are added beside what is already there and existing ones are left alone. The code
// named in DEFAULT_BRAND becomes a default row and takes over the protection from deletion that
// "-" has when no such setting is made.
TEST_F(MastersTest, TheDefaultRowsComeFromTheSettingsAndNeedTheRightToChange)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nDEFAULT_BRAND=BX\r\n");
    db::Database app = env.db("POSAPP");
    {
        // The inner scope destroys this window before the rights are granted, so the rows found
        // later can only come from the second window.
        TfrmBrand frm;   // without CHGMAS: no rows made
        frm.show();
        EXPECT_TRUE(codes("POSAPP", "MAS_BRAND").isEmpty());
    }
    grant({"CHGMAS", "DELMAS"});
    // The description differs from what a new default row would get, which shows below whether
    // show() overwrites a row that exists.
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('-', 'Old default')");
    TfrmBrand frm;
    frm.show();
    // "-" keeps "Old default" and its null M_ODESC, while "-NPLU" and the configured "BX" are new,
    // with their code repeated in both descriptions.
    EXPECT_EQ(rowsOf(app, "MAS_BRAND"), (QStringList{"-|Old default|", "-NPLU|NPLU|NPLU", "BX|BX|BX"}));

    // the protected rows refuse even a user who may delete; "-" is free now
    db::Table &t = frm.tblMaster();
    // The user holds DELMAS here, so the refusal comes from the protection of the row and not from
    // a missing right.
    for (const char *code : {"BX", "-NPLU"}) {
        ASSERT_TRUE(t.locate("M_CODE", code));
        EXPECT_FALSE(ui::RunGuarded([&] { t.remove(); }));
        EXPECT_EQ(env.dialogs().last(), "Delete Denied !\r\nDefault Linkage Cannot Delete.");
        EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    }
    ASSERT_TRUE(t.locate("M_CODE", "-"));
    t.remove();
    EXPECT_EQ(codes("POSAPP", "MAS_BRAND"), (QStringList{"-NPLU", "BX"}));
    EXPECT_EQ(logCount("Delete", "-"), 1);
    // A refused delete must leave no log line; only the delete of "-" was logged.
    EXPECT_EQ(logCount("Delete", "BX"), 0);
}

// "-" is both a default row and, without DELMAS, not deletable by this user. The right is checked
// first, so exactly one dialog appears and the message about default linkage is never reached.
TEST_F(MastersTest, WithoutDelmasTheDelmasRefusalComesFirst)
{
    grant({"CHGMAS"});
    TfrmCategory frm;
    frm.show();
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "-"));
    // The answer has to be set before remove(), because the dialog comes up inside that call.
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(ui::RunGuarded([&] { frm.tblMaster().remove(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Delete Denied !\n\rUser not allow delete record."});
}

// Deleting a group also deletes its rows in MAS_GROUP_PURCHASER, and both deletes must stand or
// fall together. G1 shows the normal path; G2 is held back by a trigger to show that its
// purchasers survive a failed delete.
TEST_F(MastersTest, AGroupGoesWithItsPurchasersOrNotAtAll)
{
    grant({"CHGMAS", "DELMAS"});
    db::Database app = env.db("POSAPP");
    for (const char *code : {"G1", "G2"})
        db::exec(app, "INSERT INTO MAS_GROUP (M_CODE, M_DESC) VALUES (?, 'Group')", {QString(code)});
    // Each text splits at "|": "G1|ANN" gives group G1 and purchaser ANN. Both groups have the
    // same purchasers, so a delete that ignored M_GROUP would show up in the counts.
    for (const char *row : {"G1|ANN", "G1|BOB", "G2|ANN", "G2|BOB"})
        db::exec(app, "INSERT INTO MAS_GROUP_PURCHASER (M_GROUP, M_CODE) VALUES (?, ?)",
                 {QString(row).section('|', 0, 0), QString(row).section('|', 1, 1)});
    // the database refuses to delete G2
    db::runScript(app, "SET TERM ^ ;\n"
                       "CREATE EXCEPTION E_KEEP 'G2 is kept'^\n"
                       "CREATE TRIGGER KEEP_G2 FOR MAS_GROUP BEFORE DELETE AS BEGIN "
                       "IF (OLD.M_CODE = 'G2') THEN EXCEPTION E_KEEP; END^\n"
                       "SET TERM ; ^\n");
    // The purchasers must go with the group even though this window does not show them.
    TfrmGroup frm;   // the purchaser panel is hidden (GROUP_PURCHASER_ENABLE missing)
    EXPECT_TRUE(frm.pnlPurchaser->isHidden());
    db::Table &t = frm.tblMaster();
    ASSERT_TRUE(t.locate("M_CODE", "G1"));
    t.remove();
    EXPECT_EQ(codes("POSAPP", "MAS_GROUP"), QStringList{"G2"});
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_GROUP_PURCHASER WHERE M_GROUP = 'G1'").toInt(), 0);
    EXPECT_EQ(logCount("Delete", "G1"), 1);

    ASSERT_TRUE(t.locate("M_CODE", "G2"));
    // The trigger's exception reaches the user as a dialog, and remove() does not complete.
    EXPECT_FALSE(ui::RunGuarded([&] { t.remove(); }));
    EXPECT_TRUE(env.dialogs().last().contains("G2 is kept")) << env.dialogs().last().toStdString();
    EXPECT_EQ(codes("POSAPP", "MAS_GROUP"), QStringList{"G2"});
    // Both purchasers are still there, so whatever the delete had done before the trigger fired
    // was undone.
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_GROUP_PURCHASER WHERE M_GROUP = 'G2'").toInt(), 2);
    EXPECT_EQ(logCount("Delete", "G2"), 0);
}

// Follows one purchaser row through its checks: the code is looked up in MAS_USER as soon as it is
// set, while a duplicate is found only at post(). The test never sets M_GROUP itself; the new row
// takes it from the group the master table stands on.
TEST_F(MastersTest, PurchasersAreUsersOncePerGroup)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nGROUP_PURCHASER_ENABLE=T\r\n");
    grant({"CHGMAS"});
    db::Database app = env.db("POSAPP");
    db::exec(app, "INSERT INTO MAS_GROUP (M_CODE, M_DESC) VALUES ('G1', 'Group')");
    db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', "
                  "'CLERK', 'X')");
    TfrmGroup frm;
    EXPECT_FALSE(frm.pnlPurchaser->isHidden());
    // The master must stand on G1 before a purchaser is appended, as that row decides the group
    // the purchaser is saved under.
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "G1"));
    db::Table &p = frm.tblPurchaser();

    p.append();
    EXPECT_FALSE(ui::RunGuarded([&] { p["M_CODE"].setValue("NOBODY"); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Purchaser Code Not Found !"});
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    // The refused code is not kept: the field stays null and the row can still be filled in.
    EXPECT_TRUE(p["M_CODE"].isNull());

    p["M_CODE"].setValue("ANN");
    // "Purchaser" shows the user's M_DESC as soon as the code is accepted, before the row is
    // posted.
    EXPECT_EQ(p["Purchaser"].asString(), "Ann Lee");
    p.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_CODE FROM MAS_GROUP_PURCHASER WHERE M_GROUP = 'G1'").toString(), "ANN");

    p.append();
    p["M_CODE"].setValue("ANN");
    EXPECT_FALSE(ui::RunGuarded([&] { p.post(); }));
    EXPECT_EQ(env.dialogs().last(), "Purchaser Code already exists");
    // The refused row stays in Insert state, so its code can still be corrected or cleared.
    EXPECT_EQ(p.state(), db::Dataset::State::Insert);

    // a row left without a code is dropped
    p["M_CODE"].clear();
    // The result of RunGuarded is left unchecked; what matters is that the table is back in Browse
    // and that ANN's row is still the only one.
    ui::RunGuarded([&] { p.post(); });
    EXPECT_EQ(p.state(), db::Dataset::State::Browse);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_GROUP_PURCHASER").toInt(), 1);
    // purchasers are saved without stamp or log line
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);
}

// The two lists are held as text with one entry per line. Their order belongs to the user, so
// neither saving nor printing may sort them: "XL, S, M" would come back as "M, S, XL" if it were
// sorted.
TEST_F(MastersTest, AttributeAndSizeListsKeepTheirOrder)
{
    grant({"CHGMAS", "DELMAS"});
    db::Database app = env.db("POSAPP");
    TfrmColorSize frm;
    frm.show();
    EXPECT_TRUE(codes("POSAPP", "MAS_COLORSIZE").isEmpty());   // no default rows
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_FALSE(t["M_CODE"].readOnly());
    t["M_CODE"].setValue("SHIRT");
    t["M_DESC"].setValue("Shirts");
    t["M_ROW"].setValue("Red\nBlue\nGreen");
    t["M_COLUMN"].setValue("XL\nS\nM");
    frm.DBNavigator1->BtnClick(Nav::Post);
    frm.DBNavigator1->BtnClick(Nav::Insert);
    t["M_CODE"].setValue("EMPTY");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(db::scalar(app, "SELECT M_COLUMN FROM MAS_COLORSIZE WHERE M_CODE = 'SHIRT'").toString(), "XL\nS\nM");
    // A list that was never filled in is stored as null, not as an empty text.
    EXPECT_TRUE(db::scalar(app, "SELECT M_ROW FROM MAS_COLORSIZE WHERE M_CODE = 'EMPTY'").isNull());
    EXPECT_TRUE(stamps().contains("SIZEXX"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    // only code and description reorder
    frm.TitleClick("M_ODESC");
    // The click on M_ODESC is ignored and the table keeps its order by code.
    EXPECT_EQ(t.indexFieldNames(), "M_CODE");
    frm.TitleClick("M_DESC");
    EXPECT_EQ(t.indexFieldNames(), "M_DESC");
    t.setIndexFieldNames("M_CODE");

    // Set up before the button is clicked, so that the listing goes to sizes.pdf, from which
    // text() reads.
    PdfOutput output(env.path("sizes.pdf"));
    TdlgColorSizeDoc dlg(&t);
    dlg.BitBtn1Click();
    const QString text = output.text();
    for (const char *expected : {"Attribute & Size Listing", "ATTRIBUTE", "SIZE", "OTHER DESCRIPTION", "SHIRT",
                                 "Red", "Blue", "Green", "XL"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // the lists print one entry under the other, in their order
    EXPECT_LT(text.indexOf("Red"), text.indexOf("Blue"));
    // indexOf gives -1 for a missing word, which could pass as the smaller side; the contains
    // checks above catch that case.
    EXPECT_LT(text.indexOf("Blue"), text.indexOf("Green"));
}

TEST_F(MastersTest, ClassificationCommandsOpenTheirWindows)
{
    // The commands can find their windows only once these are registered, so this comes before the
    // first RunCommand.
    RegisterMasterWindows();
    grant({"BRANDX", "CATEGO", "GROUPX", "DEPART", "SIZEXX", "SUPPLI", "CHGMAS"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    const struct {
        const char *handler, *caption;
    } cases[] = {{"biBrandClick", "Brand Master"},
                 {"biCategoryClick", "Category Master"},
                 {"biGroupClick", "Group Master"},
                 {"biDepartmentClick", "Department Master"},
                 {"biAttributeSizeClick", "Attribute & Size"},
                 {"biSupplierClick", "Supplier Master"}};
    for (const auto &c : cases) {
        QWidget *w = window->RunCommand(c.handler);
        // Stops the test here, because the next line uses the pointer.
        ASSERT_NE(w, nullptr) << c.handler;
        EXPECT_EQ(w->windowTitle(), c.caption);
        // Running a command again returns the window already open instead of making a second one.
        EXPECT_EQ(window->RunCommand(c.handler), w);
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

// Puts a row with the same code into each table in turn and prints it. The description carries the
// table name, for example "Footwear MAS_GROUP", so a listing that read another table would fail.
TEST_F(MastersTest, ClassificationListingsPrintTheirOwnTableUnderTheirTitle)
{
    db::Database app = env.db("POSAPP");
    db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ZED', 'Zed Buyer', 'B', 'X')");
    // ZED is attached to the very group code that is printed below, so a group listing that joined
    // in its purchasers would show his name.
    db::exec(app, "INSERT INTO MAS_GROUP_PURCHASER (M_GROUP, M_CODE) VALUES ('SHOES', 'ZED')");
    const struct {
        const MasterFileDef &def;
        const char *table, *section, *file, *title;
        std::function<TfrmMasterFile *()> window;
    } cases[] = {
        {BrandDef(), "MAS_BRAND", "Brand", "Brand.rtm", "Brand Listing", [] { return new TfrmBrand; }},
        {CategoryDef(), "MAS_CATEGORY", "Category", "Category.rtm", "Category Listing",
         [] { return new TfrmCategory; }},
        {GroupDef(), "MAS_GROUP", "Group", "Group.rtm", "Group Listing", [] { return new TfrmGroup; }},
        {DepartmentDef(), "MAS_DEPARTMENT", "Department", "Department.rtm", "Department Listing",
         [] { return new TfrmDepartment; }},
        {CustomerClassDef(), "MAS_CLASS", "Customer Class", "Customer Class.rtm", "Customer Class Listing",
         [] { return new TfrmCustomerClass; }},
        {CustomerGroupDef(), "MAS_TYPE", "Customer Group", "Customer Group.rtm", "Customer Group Listing",
         [] { return new TfrmCustomerGroup; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        db::exec(app, QString("INSERT INTO %1 (M_CODE, M_DESC, M_ODESC) VALUES ('SHOES', 'Footwear %1', "
                              "'Kasut')").arg(c.table));
        // The factory returns a plain new object, and this pointer owns it. It is declared before
        // the dialog, so the dialog goes first and never outlives the table it was given.
        std::unique_ptr<TfrmMasterFile> frm(c.window());
        const QString pdf = env.path(QString(c.table) + ".pdf");
        PdfOutput output(pdf);
        TdlgMasterDoc dlg(c.def.listing, &frm->tblMaster());
        EXPECT_EQ(dlg.documentItems(), QStringList{c.section});
        EXPECT_EQ(dlg.DefaultTemplate(), os::joinPath(LISTING, c.file));
        dlg.BitBtn1->click();
        // Without a preview there would be no PDF to read, so the case ends here.
        ASSERT_EQ(output.previews, 1);
        const QString text = output.text();
        for (const QString &expected : {QString(c.title), QString("CODE"), QString("DESCRIPTION"),
                                        QString("OTHER DESCRIPTION"), QString("SHOES"),
                                        QString("Footwear ") + c.table, QString("Kasut")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // the group listing prints groups, not their purchasers
        EXPECT_FALSE(text.contains("Zed Buyer"));
    }
}
