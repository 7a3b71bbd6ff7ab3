/*
 * Drives the measurement window, its link grid and its printed listing against the test databases,
 * and checks what the user sees as well as what is stored. The fixture fills three measurements
 * before each test; a test then grants rights, opens the window and works through its master and
 * link tables or its navigator. Results are read back by SQL, from the log and stamps, and from
 * the dialogs that the environment records. Rights have to be granted, and links inserted by SQL,
 * before the window is constructed.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/GridEditors.h"
#include "masters/frm_Measurement.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QDir>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {
using Nav = TDBNavigator;

class MeasurementTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        app = env.db("POSAPP");
        // Each row is cut at the bar: "BOX|Box of twelve" gives code BOX and description "Box of
        // twelve".
        for (const char *row : {"BOX|Box of twelve", "KG|Kilogram", "PCS|Pieces"})
            db::exec(app, "INSERT INTO MAS_MEASUREMENT (M_CODE, M_DESC) VALUES (?, ?)",
                     {QString(row).section('|', 0, 0), QString(row).section('|', 1, 1)});
    }
    void TearDown() override
    {
        // The rounding switch is a global, so it is put back here, which also happens when an
        // ASSERT ends a test early.
        GENERAL_ROUNDING_CALCULATION = false;
        MastersTest::TearDown();
    }
    // Inserts by SQL, past the window, so a test can start with links that needed no rights.
    void addLink(const QString &code, double qty, const QString &to)
    {
        db::exec(app, "INSERT INTO MAS_MEASUREMENT_LINK (M_CODE, M_QTY, M_QTYCODE) VALUES (?, ?, ?)", {code, qty, to});
    }
    // Gives each link as "code quantity target" in key order, so a whole table compares with one
    // list. QString::number drops trailing zeros: 12.0 becomes "12".
    QStringList links()
    {
        QStringList list;
        for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_QTY, M_QTYCODE FROM MAS_MEASUREMENT_LINK "
                                              "ORDER BY M_CODE, M_QTYCODE"))
            list << r[0].toString() + " " + QString::number(r[1].toDouble()) + " " + r[2].toString();
        return list;
    }
    QStringList titles(QTableView *grid)
    {
        QStringList list;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            list << grid->model()->headerData(i, Qt::Horizontal).toString();
        return list;
    }
    db::Database app;
};

} // namespace

TEST_F(MeasurementTest, ColumnTitlesComeFromTheLanguageFile)
{
    {
        // The inner scope destroys this window before the language file exists; the titles are
        // then checked again on a window built after it.
        TfrmMeasurement frm;
        EXPECT_EQ(titles(frm.dbgMaster), (QStringList{"Code", "Description", "Other Description"}));
        EXPECT_EQ(titles(frm.dbgLink), (QStringList{"Quantity", "Measurement"}));
        // The link grid shows no code column, so this title is read from the field itself.
        EXPECT_EQ(frm.tblLink()["M_CODE"].displayLabel(), "Code");
    }
    QDir(env.appPath()).mkpath("Language");
    // Only three fields are named; titles without an entry keep their built-in text.
    env.writeFile("Language/JIX..ini", "[DBGRID]\r\nM_CODE=Kod\r\nM_DESC=Keterangan\r\nM_QTY=Kuantiti\r\n");
    TfrmMeasurement frm;
    EXPECT_EQ(titles(frm.dbgMaster), (QStringList{"Kod", "Keterangan", "Other Description"}));
    EXPECT_EQ(titles(frm.dbgLink), (QStringList{"Kuantiti", "Measurement"}));
    EXPECT_EQ(frm.tblLink()["M_CODE"].displayLabel(), "Kod");
}

TEST_F(MeasurementTest, ATypedQuantityKeepsTheQuantityDecimalsWhateverTheRounding)
{
    grant({"CHGMAS"});
    TfrmMeasurement frm;
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "BOX"));
    db::Table &l = frm.tblLink();
    l.append();
    l["M_QTYCODE"].setValue("PCS");
    // Saved because the setting is a global. Only EXPECT checks stand between here and the
    // restore, so a failed check cannot skip it.
    const int digits = QtyRoundDigits;
    QtyRoundDigits = -2;
    // more decimals than the setup keeps are refused, rounding on or off,
    // never rounded away; the value stays
    for (const bool rounding : {false, true}) {
        GENERAL_ROUNDING_CALCULATION = rounding;
        GENERAL_ROUNDING_METHOD = RoundUp;
        // 12.341 has one decimal too many. 1e-300 has no decimal point in its text, yet it needs
        // far more than two decimals and would round down to 0.
        for (const char *typed : {"12.341", "1e-300"}) {
            // RunGuarded returns false when the call fails, and the error text ends up as the last
            // dialog.
            EXPECT_FALSE(ui::RunGuarded([&] { l["M_QTY"].setText(typed); })) << typed;
            EXPECT_TRUE(env.dialogs().last().contains("It takes at most 2 decimals.")) << env.dialogs().last().toStdString();
            EXPECT_TRUE(l["M_QTY"].isNull()) << typed;
        }
    }
    l["M_QTY"].setText("12.35");
    QtyRoundDigits = digits;
    EXPECT_DOUBLE_EQ(l["M_QTY"].asFloat(), 12.35);

    // no number: the parser's error, the value stays
    EXPECT_FALSE(ui::RunGuarded([&] { l["M_QTY"].setText("twelve"); }));
    EXPECT_EQ(env.dialogs().last(), "'twelve' is not a valid number for field 'Quantity'.");
    // Empty text does not clear the field either: 12.35 is still there afterwards.
    EXPECT_FALSE(ui::RunGuarded([&] { l["M_QTY"].setText(""); }));
    EXPECT_DOUBLE_EQ(l["M_QTY"].asFloat(), 12.35);
    l.cancel();
}

TEST_F(MeasurementTest, SavingALinkStampsTheFileAndIsLoggedUnderTheLinkCaption)
{
    grant({"CHGMAS"});
    // A fixed clock lets the stamp be compared exactly.
    SetClockForTests([] { return QDateTime(QDate(2024, 7, 8), QTime(9, 0, 0)); });
    TfrmMeasurement frm;
    // The current master row decides the link's M_CODE: the test never sets it, yet the saved link
    // reads "BOX 12 PCS".
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "BOX"));
    db::Table &l = frm.tblLink();
    l.append();
    l["M_QTY"].setText("12");
    l["M_QTYCODE"].setValue("PCS");
    l.post();
    EXPECT_EQ(links(), QStringList{"BOX 12 PCS"});
    EXPECT_EQ(stamps().value("MEASUR"), QDateTime(QDate(2024, 7, 8), QTime(9, 0, 0)));
    EXPECT_EQ(logCount("Post", "12 PCS"), 1);
    EXPECT_TRUE(logText().contains("Measurement Master->Measurement Link")) << logText().toStdString();

    // the same link twice is refused by the key
    l.append();
    // The quantity differs from the saved 12 on purpose: the post is still refused, so the
    // quantity does not make a link distinct.
    l["M_QTY"].setText("10");
    l["M_QTYCODE"].setValue("PCS");
    EXPECT_FALSE(ui::RunGuarded([&] { l.post(); }));
    EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
    EXPECT_EQ(l.state(), db::Dataset::State::Insert);
    // The refused row is still in insert; it has to be dropped before the saved link can be the
    // one to delete.
    l.cancel();

    // a link cannot be deleted without DELMAS
    env.dialogs().answer(ui::Cancel);
    // The answer is queued first because the dialog opens inside remove().
    EXPECT_FALSE(ui::RunGuarded([&] { l.remove(); }));
    EXPECT_EQ(env.dialogs().last(), "Delete Denied !\n\rUser not allow delete record.");
    EXPECT_EQ(links(), QStringList{"BOX 12 PCS"});
}

TEST_F(MeasurementTest, ANewMeasurementIsOfferedToTheLinksAtOnce)
{
    grant({"CHGMAS"});
    TfrmMeasurement frm;
    db::Table &m = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    m["M_CODE"].setValue("CTN");
    m["M_DESC"].setValue("Carton");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(stamps().contains("MEASUR"));

    // Looked up by field name, so the test does not depend on the column order.
    const int column = masters::GridColumnOf(frm.dbgLink, "M_QTYCODE");
    ASSERT_GE(column, 0);
    QAbstractItemDelegate *chooser = frm.dbgLink->itemDelegateForColumn(column);
    ASSERT_NE(chooser, nullptr);
    // The delegate is called directly, without opening an editor in the grid. The unique_ptr is
    // declared after the window, so the editor goes before its parent viewport does.
    std::unique_ptr<QWidget> editor(
        chooser->createEditor(frm.dbgLink->viewport(), QStyleOptionViewItem(), QModelIndex()));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    // The bare code is the item's data and "code  description" its text; findData gives -1 when
    // the code is absent.
    EXPECT_NE(combo->findData("CTN"), -1);
    EXPECT_EQ(combo->itemText(combo->findData("CTN")), "CTN  Carton");
}

TEST_F(MeasurementTest, DeletingAMeasurementTakesItsOwnLinksOnly)
{
    grant({"CHGMAS", "DELMAS"});
    addLink("BOX", 12, "PCS");
    addLink("BOX", 6, "KG");
    addLink("KG", 1, "BOX");   // points to BOX: stays
    TfrmMeasurement frm;
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "BOX"));
    // The link table follows the master row: two of the three links belong to BOX.
    EXPECT_EQ(frm.tblLink().recordCount(), 2);
    frm.tblMaster().remove();
    EXPECT_EQ(codes("POSAPP", "MAS_MEASUREMENT"), (QStringList{"KG", "PCS"}));
    EXPECT_EQ(links(), QStringList{"KG 1 BOX"});
    EXPECT_EQ(logCount("Delete", "BOX"), 1);
}

TEST_F(MeasurementTest, AMeasurementTheDatabaseKeepsKeepsItsLinks)
{
    grant({"CHGMAS", "DELMAS"});
    addLink("KG", 1000, "PCS");
    // SET TERM changes the terminator to ^ so that the semicolons inside the trigger body do not
    // end the statement. The trigger refuses the deletion of KG alone.
    db::runScript(app, "SET TERM ^ ;\n"
                       "CREATE EXCEPTION E_KEEP 'KG is kept'^\n"
                       "CREATE TRIGGER KEEP_KG FOR MAS_MEASUREMENT BEFORE DELETE AS BEGIN "
                       "IF (OLD.M_CODE = 'KG') THEN EXCEPTION E_KEEP; END^\n"
                       "SET TERM ; ^\n");
    TfrmMeasurement frm;
    ASSERT_TRUE(frm.tblMaster().locate("M_CODE", "KG"));
    EXPECT_FALSE(ui::RunGuarded([&] { frm.tblMaster().remove(); }));
    EXPECT_TRUE(env.dialogs().last().contains("KG is kept")) << env.dialogs().last().toStdString();
    EXPECT_EQ(codes("POSAPP", "MAS_MEASUREMENT"), (QStringList{"BOX", "KG", "PCS"}));
    // A refused master delete must leave the links in place, and no Delete line may be logged for
    // it.
    EXPECT_EQ(links(), QStringList{"KG 1000 PCS"});
    EXPECT_EQ(logCount("Delete", "KG"), 0);
}

TEST_F(MeasurementTest, ListingPrintsEachMeasurementWithItsLinks)
{
    grant({"CHGMAS"});
    addLink("BOX", 12, "PCS");
    addLink("BOX", 0.5, "KG");
    const QString picture = QTY_PICTURE;
    // With this picture 12 prints as "12.000" and 0.5 as "0.500", the texts looked for below.
    QTY_PICTURE = "0.000";
    TfrmMeasurement frm;
    PdfOutput output(env.path("measurement.pdf"));
    TdlgMeasurementDoc dlg(frm);
    dlg.BitBtn1Click();
    ASSERT_EQ(output.previews, 1);
    const QString text = output.text();
    for (const char *expected : {"Measurement Listing", "QUANTITY", "MEASUREMENT CODE", "DESCRIPTION",
                                 "Box of twelve", "12.000", "0.500", "Kilogram", "Pieces"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // BOX's links print under BOX, before the next measurement
    EXPECT_LT(text.indexOf("Box of twelve"), text.indexOf("12.000"));
    // Kilogram may also appear beside BOX's own link to KG, so the last occurrence is taken as the
    // measurement's own line.
    EXPECT_LT(text.indexOf("12.000"), text.lastIndexOf("Kilogram"));
    QTY_PICTURE = picture;
}
