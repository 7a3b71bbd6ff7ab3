/*
 * Drives the supplier window, its sales person and terms tables, the code table dialog and the
 * supplier listing the way a user would, then reads the result back with plain SQL, the action log
 * or the text of the PDF. Edits go through the navigator or straight through a db::Table, and both
 * end in the same database that env.db opens. Rights are granted before a form is built, because
 * the form decides on read-only access for itself. Refusals are seen in two places: ui::RunGuarded
 * returns false, and env.dialogs() holds the message, if there was one.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/dlg_StoreDetailSet.h"
#include "masters/dm_Tax.h"
#include "masters/frm_SupplierN.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace {
using Nav = TDBNavigator;

// Adds one tax code with system '1' and rate 6. The symbol is what a supplier stores; the
// transaction and group are what a save copies from here into the supplier's GST_TRANS and
// GST_TYPE fields.
void addTax(db::Database app, const QString &code, const QString &symbol, const QString &trans,
            const QString &group, const QString &active)
{
    db::exec(app,
             "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE, "
             "M_ACTIVE) VALUES (?, '1', ?, ?, ?, 6, ?)",
             {code, symbol, trans, group, active});
}

// The column name is joined into the statement because SQL cannot bind an identifier as a
// parameter; the code is bound as usual. Reading through a separate query shows what was really
// stored, not what the form's table still holds in memory.
QVariant supplierValue(db::Database app, const QString &code, const QString &field)
{
    return db::scalar(app, "SELECT " + field + " FROM MAS_SUPPLIER WHERE M_CODE = ?", {code});
}
} // namespace

TEST_F(MastersTest, NewSupplierDefaultsAndWhatEverySaveDerives)
{
    grant({"CHGMAS"});
    db::Database app = env.db("POSAPP");
    addTax(app, "P001", "TX", "I", "S", "T");
    addTax(app, "S001", "SR", "O", "S", "T");
    addTax(app, "S002", "ZRL", "O", "Z", "F");   // not active
    // The 789 milliseconds are deliberate: the saved M_UPDATE is compared with 14:05:06 further
    // down, so the stored time has to be cut to whole seconds.
    SetClockForTests([] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6, 789)); });

    TfrmSupplierN frm;
    db::Table &s = frm.tblSupplier();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    EXPECT_EQ(s["M_GST_NO"].asString(), "0");
    EXPECT_EQ(s["M_DISCOUNT"].asFloat(), 0.0);
    EXPECT_EQ(s["M_DAY"].asInteger(), 0);
    EXPECT_EQ(s["M_LEADTIME"].asFloat(), 0.0);
    EXPECT_EQ(s["M_ORDERFREQ"].asFloat(), 0.0);
    EXPECT_EQ(s["M_DATEFROM"].asDateTime(), QDateTime(QDate(2017, 1, 1), QTime(0, 0)));
    EXPECT_EQ(s["M_DATETO"].asDateTime(), QDateTime(QDate(2017, 1, 1), QTime(0, 0)));
    // Creditor and input tax code get no default and stay null, unlike the zeros and dates above.
    EXPECT_TRUE(s["M_CREDITOR"].isNull());
    EXPECT_TRUE(s["M_GST_CODE_INPUT"].isNull());
    EXPECT_EQ(frm.TabSheet2->findChild<TDBEdit *>("edtDATEFROM")->text(), "01/01/2017");

    s["M_CODE"].setValue("SUP1");
    s["M_DESC"].setValue("Fresh Farms");
    s["M_CREDITOR"].setValue("C-100");
    s["M_GST_CODE_INPUT"].setValue("TX");
    frm.cbTaxOutput->choose("SR");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(s.state(), db::Dataset::State::Browse);
    EXPECT_EQ(supplierValue(app, "SUP1", "M_UPDATE").toDateTime(), QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6)));
    EXPECT_EQ(supplierValue(app, "SUP1", "M_CREDITOR_ACC").toString(), "C-100");
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_TRANS_INPUT").toString(), "I");
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_TYPE_INPUT").toString(), "S");
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_TRANS_OUTPUT").toString(), "O");
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_TYPE_OUTPUT").toString(), "S");
    // the supplier file keeps no change stamp, but the save is logged
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post", "SUP1"), 1);

    // a symbol that is no longer among the active codes empties what it gave,
    // and is kept itself
    db::exec(app, "UPDATE MAS_TAX SET M_ACTIVE = 'F' WHERE M_CODE = 'P001'");
    frm.DBNavigator1->BtnClick(Nav::Edit);
    // ZRL exists only as the inactive S002, so the lookup finds nothing for it either. Both sides
    // are thus tested in one save: an input code that became inactive and an output code that
    // already was.
    s["M_GST_CODE_OUTPUT"].setValue("ZRL");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_CODE_INPUT").toString(), "TX");
    EXPECT_TRUE(supplierValue(app, "SUP1", "M_GST_TRANS_INPUT").toString().isEmpty());
    EXPECT_TRUE(supplierValue(app, "SUP1", "M_GST_TYPE_INPUT").toString().isEmpty());
    EXPECT_EQ(supplierValue(app, "SUP1", "M_GST_CODE_OUTPUT").toString(), "ZRL");
    EXPECT_TRUE(supplierValue(app, "SUP1", "M_GST_TYPE_OUTPUT").toString().isEmpty());

    // cancel is logged with the code then current; a duplicate is refused
    frm.DBNavigator1->BtnClick(Nav::Insert);
    s["M_CODE"].setValue("SUP1");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
    // A refused post must leave the row in Insert, so that the user can correct the code or
    // cancel. The Cancel below depends on that open row.
    EXPECT_EQ(s.state(), db::Dataset::State::Insert);
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(logCount("Cancel", "SUP1"), 1);
    EXPECT_TRUE(s["M_CODE"].readOnly());
    // the chooser lists the active output codes only, with group name and rate
    EXPECT_NE(frm.cbTaxOutput->findText("SR  Standard-Rated  6.00"), -1);
    // This is the exact text the entry would have if S002 were active. The check above proves the
    // format; without it, a change of layout would let this one pass for the wrong reason.
    EXPECT_EQ(frm.cbTaxOutput->findText("ZRL  Zero-Rated  6.00"), -1);
}

TEST_F(MastersTest, SalesPersonsNeedASavedSupplierAndCountOnFromTheHighestNumber)
{
    db::Database app = env.db("POSAPP");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('S1', 'One')");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('S2', 'Two')");
    // The highest number belongs to S2, while the form opens on S1. Numbering therefore has to
    // look across all suppliers and not just at the rows of the current one.
    db::exec(app, "INSERT INTO MAS_SUPPLIER_SP (M_ID, M_SUPPLIER, M_SALES_PERSON) VALUES (41, 'S2', 'Old')");
    // no CHGMAS: suppliers and terms are read-only, sales persons are not
    TfrmSupplierN frm;
    EXPECT_TRUE(frm.readOnly());
    EXPECT_FALSE(frm.DBNavigator1->button(Nav::Insert)->isEnabled());
    EXPECT_EQ(frm.data().lastSalesPersonId(), 41);
    db::Table &sp = frm.wwTableSupplierSP();
    EXPECT_EQ(sp.recordCount(), 0);   // S1 has none

    sp.append();
    // The number and the supplier code are filled in as soon as the row is appended, before any
    // post: 41 + 1 = 42, and S1 from the current supplier row.
    EXPECT_EQ(sp["M_ID"].asInteger(), 42);
    EXPECT_EQ(sp["M_SUPPLIER"].asString(), "S1");
    sp["M_SALES_PERSON"].setValue("Mei Ling");
    sp.post();
    sp.append();   // cancelled: its number is used all the same
    sp.cancel();
    sp.append();
    // The counter moves on at append and is not given back: 42 was posted, 43 went with the
    // cancelled row, so this one gets 44.
    EXPECT_EQ(sp["M_ID"].asInteger(), 44);
    sp.cancel();
    EXPECT_EQ(db::scalar(app, "SELECT M_SALES_PERSON FROM MAS_SUPPLIER_SP WHERE M_ID = 42").toString(), "Mei Ling");

    // the terms refuse changes like the suppliers
    EXPECT_FALSE(ui::RunGuarded([&] { frm.tblTerms().append(); }));
    EXPECT_EQ(env.dialogs().last(), "Cannot modify a read-only dataset");
}

TEST_F(MastersTest, ASalesPersonWaitsForTheSupplierToBeSaved)
{
    grant({"CHGMAS"});
    db::Database app = env.db("POSAPP");
    TfrmSupplierN frm;
    db::Table &sp = frm.wwTableSupplierSP();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    frm.tblSupplier()["M_CODE"].setValue("NEW");
    EXPECT_FALSE(ui::RunGuarded([&] { sp.append(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Please Save Your Supplier First !"});
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Information);
    // The append is broken off before a row is opened, so nothing is left to cancel in the sales
    // person table.
    EXPECT_EQ(sp.state(), db::Dataset::State::Browse);
    frm.DBNavigator1->BtnClick(Nav::Cancel);

    // a supplier with a blank code takes none, without a word
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE) VALUES (' ')");
    // The blank supplier was inserted by SQL behind the form's table, so the table must be read
    // again and moved to that row before the append is tried.
    frm.tblSupplier().refresh();
    frm.tblSupplier().first();
    // Drops the message of the first half, so that the empty list below speaks for the blank code
    // alone.
    env.dialogs().clear();
    EXPECT_FALSE(ui::RunGuarded([&] { sp.append(); }));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_SUPPLIER_SP").toInt(), 0);
}

TEST_F(MastersTest, TheSalesPersonPanelIsRememberedAcrossRuns)
{
    {
        // The inner block ends the first form's life before the second one is built, which stands
        // in for a restart of the program.
        TfrmSupplierN frm;
        EXPECT_FALSE(frm.cbSalesPerson->isChecked());
        // isHidden tells the panel's own state. isVisible would be false here in either case, as
        // the window has not been shown yet.
        EXPECT_TRUE(frm.pnlSalesPerson->isHidden());
        frm.cbSalesPerson->click();
        EXPECT_FALSE(frm.pnlSalesPerson->isHidden());
        frm.show();
        frm.close();
    }
    EXPECT_EQ(ini::IniFile(SetupIni()).readString("FRM_SUPPLIER", "SALES_PERSON", ""), "T");
    TfrmSupplierN again;
    EXPECT_TRUE(again.cbSalesPerson->isChecked());
    EXPECT_FALSE(again.pnlSalesPerson->isHidden());
}

TEST_F(MastersTest, TermsAreLoggedUnderTheDialogsCaption)
{
    grant({"CHGMAS"});
    TfrmSupplierN frm;
    {
        // The dialog works on the terms table of the form passed in, so rows edited through
        // frm.tblTerms() are the dialog's rows.
        TdlgTermsMain dlg(frm);
        dlg.show();
        db::Table &t = frm.tblTerms();
        dlg.btnNew->click();
        t["M_CODE"].setValue("30D");
        t["M_DESC"].setValue("Thirty days");
        t["M_DAY"].setValue(30);
        t.post();
        t.append();
        t["M_CODE"].setValue("30D");
        EXPECT_FALSE(ui::RunGuarded([&] { t.post(); }));
        EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
        // The refused duplicate is still open as an insert and has to be given up before moving to
        // the saved row.
        t.cancel();
        t.locate("M_CODE", "30D");
        t.remove();   // no DELMAS needed
        dlg.close();
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("Supplier Term Maintenance")) << log.toStdString();
    // One post only: the duplicate was refused, and a refused save leaves no entry in the log.
    EXPECT_EQ(logCount("Post", "30D"), 1);
    EXPECT_EQ(logCount("Delete", "30D"), 1);
    // The form itself is never shown in this test, so the single Activate and the single Close are
    // those of the dialog.
    EXPECT_EQ(logCount("Activate"), 1);
    EXPECT_EQ(logCount("Close"), 1);
    EXPECT_TRUE(codes("POSAPP", "MAS_TERMS").isEmpty());
}

TEST_F(MastersTest, TheCodeTableDialogStampsItsRowsOnTheConnectionGiven)
{
    SetClockForTests([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    TdlgStoreDetailSet dlg("MAS_SUPPLIER_GROUP", dmMMGroupAccess->CoMainMenuDBApp());
    EXPECT_EQ(dlg.windowTitle(), "Store Detail Settings");
    db::Table &t = dlg.tblSet();
    t.append();
    t["M_CODE"].setValue("IMPORT");
    t["M_DESC"].setValue("Importers");
    t.post();
    // The clock moves a week on between insert and edit, so that the two stamps can be told apart:
    // the creation time must stay on 2 January while the change time follows to 9 January.
    SetClockForTests([] { return QDateTime(QDate(2024, 1, 9), QTime(0, 0, 1)); });
    t.edit();
    t["M_ODESC"].setValue("Pengimport");
    t.post();
    const db::Row row = db::rows(env.db("POSAPP"), "SELECT M_CREATE, M_CHANGE FROM MAS_SUPPLIER_GROUP").at(0);
    EXPECT_EQ(row[0].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(row[1].toDateTime(), QDateTime(QDate(2024, 1, 9), QTime(0, 0, 1)));

    // a code table without the two times (the regions) is served all the same
    TdlgStoreDetailSet regions("MAS_REGION");
    regions.tblSet().append();
    regions.tblSet()["M_CODE"].setValue("N");
    regions.tblSet().post();
    EXPECT_EQ(codes("POSSYS", "MAS_REGION"), QStringList{"N"});
    // Without the time columns in the table the dialog builds no field for them, so code using
    // edtCreate has to allow for null.
    EXPECT_EQ(regions.edtCreate, nullptr);
}

TEST_F(MastersTest, SupplierListingPrintsNamesContactsAndAddress)
{
    grant({"CHGMAS"});
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_ODESC, M_TEL, M_FAX, M_PTC, M_EMAIL, M_TERMS, M_ADDR1, "
             "M_ADDR2, M_ADDR3, M_POSTCODE) VALUES ('SUP1', 'Fresh Farms', 'Ladang Segar', '03-1111', '03-2222', "
             "'Mr Tan', 'tan@farms.my', '30D', '1 Jalan Satu', 'Taman Dua', 'Kuala Lumpur', '50000')");
    TfrmSupplierN frm;
    PdfOutput output(env.path("supplier.pdf"));
    TdlgSupplierDoc dlg(&frm.tblSupplier());
    EXPECT_EQ(dlg.documentItems(), QStringList{"Supplier"});
    dlg.BitBtn1Click();
    // The text is read only if exactly one preview was made; otherwise the loop below would report
    // every expected word as a separate failure.
    ASSERT_EQ(output.previews, 1);
    const QString text = output.text();
    // The headings come first, then the values of the one supplier. Only their presence is
    // checked, not their order or position on the page.
    for (const char *expected :
         {"Supplier Listing", "CODE", "DESCRIPTION", "TEL / FAX", "PTC / EMAIL / TERMS", "ADDRESS", "SUP1",
          "Fresh Farms", "Ladang Segar", "03-1111", "03-2222", "Mr Tan", "tan@farms.my", "30D", "1 Jalan Satu",
          "Taman Dua", "Kuala Lumpur", "50000"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}
