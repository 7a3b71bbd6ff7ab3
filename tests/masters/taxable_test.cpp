/*
 * Tests the two tax setup windows, which share the table MAS_TAX. The GST dialog fills in and
 * extends the codes of system '1', while the taxable window keeps TAX1 to TAX4 under system '2' or
 * '3' and switches between the two layouts. Both do their seeding while being constructed, so rows
 * that should influence it are inserted before the window is created. Each saved item tax also
 * carries a 20-digit settings code, which is tested alone and again through the form. The last
 * test opens the taxable window by its menu command and follows it until it is deleted.
 */
#include "MastersFixture.h"

#include "masters/Register.h"
#include "masters/dm_Tax.h"
#include "masters/frm_Taxable.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

namespace {

// Returns one line per tax in code order, as code, symbol, transaction, group, rate, active flag
// and description. An empty field leaves its separating space behind, so two spaces in a row are
// significant in the expected texts. A null rate prints as 0 here. The condition is joined into
// the SQL as given.
QStringList taxRows(db::Database app, const QString &where)
{
    QStringList list;
    for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE, "
                                          "M_ACTIVE, M_DESC FROM MAS_TAX WHERE " + where + " ORDER BY M_CODE"))
        list << QString("%1 %2 %3 %4 %5 %6 %7")
                    .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString())
                    .arg(r[4].toDouble())
                    .arg(r[5].toString(), r[6].toString());
    return list;
}

// Inserts a stock item whose first tax is on and whose fourth tax is chosen by the caller. The
// other columns get fixed values, and the code also serves as link code and barcode.
void addItem(db::Database app, const QString &code, const QString &tax4)
{
    db::exec(app,
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_RECVUNIT, M_SALEUNIT, "
             "M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, "
             "M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TAX1, M_TAX4) "
             "VALUES (?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 0, 0, 0, '2080-01-01', 0, 0, 1, 0, 'T', ?)",
             {code, code, code + "-" + code, code, tax4});
}

} // namespace

TEST_F(MastersTest, GstSetupSeedsThePredefinedCodesOnceAndCompletesAPartialSet)
{
    db::Database app = env.db("POSAPP");
    {
        TdlgTaxSystemSetup dlg;
        const QStringList rows = taxRows(app, "M_TAX_SYSTEM = '1'");
        ASSERT_EQ(rows.size(), 23);
        EXPECT_EQ(rows.first(), "P001 TX I S 6 F Goods And Services Tax (Malaysia)");
        // The 23 rows are 13 purchase codes, P001 to P013, followed by 10 supply codes, S001 to
        // S010. Index 12 is therefore the last P and index 13 the first S.
        EXPECT_EQ(rows.at(12), "P013 AJP I S 6 F Goods And Services Tax (Malaysia)");
        EXPECT_EQ(rows.at(13), "S001 SR O S 6 F Goods And Services Tax (Malaysia)");
        EXPECT_EQ(rows.last(), "S010 AJS O S 6 F Goods And Services Tax (Malaysia)");
        // Seeding must not leave the cursor on the last row added; the dialog opens on the first
        // code.
        EXPECT_EQ(dlg.tblTaxSystem().row(), 0);
        EXPECT_EQ(dlg.tblTaxSystem()["M_CODE"].asString(), "P001");
        // the rows hold exactly the values listed, the five settings empty
        EXPECT_EQ(db::scalar(app, "SELECT M_LONGDESC FROM MAS_TAX WHERE M_CODE = 'P004'").toString(),
                  "Purchase with GST incurred but mot claimable (Disallowance of Input Tax)");
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_TAX WHERE M_ROUND_METHOD = '' AND M_STATUS = '' "
                                  "AND M_DATE_CREATE IS NOT NULL")
                      .toInt(),
                  23);
    }
    // in the order of the table: the predefined rows were made in code order
    QStringList order;
    for (const PredefinedTax &t : PredefinedTaxCodes())
        order << t.code;
    EXPECT_EQ(order.first(), "P001");
    EXPECT_EQ(order.at(13), "S001");

    // opening again creates nothing; one deleted outside is made again alone
    db::exec(app, "DELETE FROM MAS_TAX WHERE M_CODE = 'S004'");
    // The changed rate shows that completing the set adds what is missing and does not write over
    // rows that are there: P001 still has 8 after the next opening.
    db::exec(app, "UPDATE MAS_TAX SET M_RATE = 8 WHERE M_CODE = 'P001'");
    { TdlgTaxSystemSetup dlg; }
    EXPECT_EQ(taxRows(app, "M_TAX_SYSTEM = '1'").size(), 23);
    EXPECT_EQ(db::scalar(app, "SELECT M_TAX_SYMBOL FROM MAS_TAX WHERE M_CODE = 'S004'").toString(), "ES43");
    EXPECT_EQ(db::scalar(app, "SELECT M_RATE FROM MAS_TAX WHERE M_CODE = 'P001'").toDouble(), 8.0);

    // 23 rows or more: nothing is checked, even with a predefined code missing
    db::exec(app, "DELETE FROM MAS_TAX WHERE M_CODE = 'S004'");
    // Deleting S004 leaves 22 rows, and A001 brings the count for system '1' back to 23. The count
    // alone decides, so S004 is not made again.
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM) VALUES ('A001', '1')");
    { TdlgTaxSystemSetup dlg; }
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_TAX WHERE M_CODE = 'S004'"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

TEST_F(MastersTest, GstSetupShowsTheFailingSeedStatementAndKeepsTheRowsBefore)
{
    db::Database app = env.db("POSAPP");
    // a row of another system holds the code P003: its insert fails
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM) VALUES ('P003', '2')");
    TdlgTaxSystemSetup dlg;
    // Seeding stops at the first failure and does not roll back. P001 and P002 are the seeded
    // rows, P003 is the row of system '2' from above, and nothing after it was tried.
    EXPECT_EQ(codes("POSAPP", "MAS_TAX"), (QStringList{"P001", "P002", "P003"}));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    const QString text = env.dialogs().last();
    // The message carries the complete statement with its values after a carriage return, so a
    // change to the column list or to the seed row for P003 has to be repeated here.
    EXPECT_TRUE(text.contains("\rINSERT INTO MAS_TAX (M_TAX_SYSTEM, M_CODE, M_DESC, M_TAX_SYMBOL, M_LONGDESC, "
                              "M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE, M_ROUND_METHOD, M_ROUND_SPORE, M_CALCULATION, "
                              "M_PLU_DISCOUNT, M_SUBTOTAL_DISCOUNT, M_ACTIVE, M_STATUS, M_DATE_MODIFY, M_DATE_CREATE) "
                              "VALUES ('1', 'P003', 'Goods And Services Tax (Malaysia)', 'IS', "
                              "'Imports under special scheme with no GST incurred', 'I', 'O', 0, '', '', '', '', '', "
                              "'F', '', 'NOW', 'NOW')"))
        << text.toStdString();
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
}

TEST_F(MastersTest, AddedTaxCodesAreNumberedAfterTheHighestAndStopAtA999)
{
    SetClockForTests([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)); });
    db::Database app = env.db("POSAPP");
    TdlgTaxSystemSetup dlg;
    db::Table &t = dlg.tblTaxSystem();
    // Adds a code the way the New button does and tries to post it. The result of RunGuarded is
    // ignored on purpose, because the last call is expected to fail; each caller checks the
    // outcome for itself.
    auto add = [&](const QString &symbol) {
        dlg.btnNewClick();
        EXPECT_EQ(t["M_ACTIVE"].asString(), "F");
        t["M_TAX_SYMBOL"].setValue(symbol);
        ui::RunGuarded([&] { t.post(); });
    };
    add("X1");
    EXPECT_EQ(db::scalar(app, "SELECT M_CODE FROM MAS_TAX WHERE M_TAX_SYMBOL = 'X1'").toString(), "A001");
    // The three spaces after X1 come from the empty transaction and group. The rate prints as 0,
    // and the description is the same as that of the predefined rows.
    EXPECT_EQ(taxRows(app, "M_CODE = 'A001'"), QStringList{"A001 X1   0 F Goods And Services Tax (Malaysia)"});
    EXPECT_EQ(db::scalar(app, "SELECT M_DATE_CREATE FROM MAS_TAX WHERE M_CODE = 'A001'").toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));

    // after A011 comes A012, whatever gaps lie below
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM) VALUES ('A011', '1')");
    // The highest number counts: A001 and A011 are present, so the next is 11 + 1 = A012, and the
    // free A002 to A010 are not used.
    add("X2");
    EXPECT_EQ(db::scalar(app, "SELECT M_CODE FROM MAS_TAX WHERE M_TAX_SYMBOL = 'X2'").toString(), "A012");

    // a change keeps the code and moves the change time on
    SetClockForTests([] { return QDateTime(QDate(2024, 5, 7), QTime(8, 0, 0)); });
    ASSERT_TRUE(t.locate("M_CODE", "P001"));
    t.edit();
    t["M_ACTIVE"].setValue("T");
    t.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_DATE_MODIFY FROM MAS_TAX WHERE M_CODE = 'P001'").toDateTime(),
              QDateTime(QDate(2024, 5, 7), QTime(8, 0, 0)));

    // A999 taken: a further code is refused with a message, the row stays open
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM) VALUES ('A999', '1')");
    // Confirms that the earlier adds raised no message, so the one read after X3 can only come
    // from X3.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    add("X3");
    EXPECT_EQ(env.dialogs().last(), TaxCodesFull);
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_TAX WHERE M_TAX_SYMBOL = 'X3'"));
    // Gives up the row that the refusal left open, before the dialog goes out of scope.
    t.cancel();
}

TEST_F(MastersTest, OnlyAddedTaxCodesCanBeDeleted)
{
    db::Database app = env.db("POSAPP");
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM) VALUES ('A005', '1')");
    TdlgTaxSystemSetup dlg;
    db::Table &t = dlg.tblTaxSystem();
    // One code of each predefined series, the first P and the last S, since both kinds are
    // protected.
    for (const char *code : {"P001", "S010"}) {
        ASSERT_TRUE(t.locate("M_CODE", code));
        ui::RunGuarded([&] { t.remove(); });
        EXPECT_EQ(env.dialogs().last(), "[Delete] Tax Record Denied !");
        EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
        EXPECT_TRUE(db::exists(app, "SELECT 1 FROM MAS_TAX WHERE M_CODE = ?", {QString(code)})) << code;
    }
    env.dialogs().clear();
    ASSERT_TRUE(t.locate("M_CODE", "A005"));
    // Called without RunGuarded, as this deletion is expected to succeed.
    t.remove();
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_TAX WHERE M_CODE = 'A005'"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(MastersTest, ItemTaxSettingsCode)
{
    // The rate is a QVariant so that a missing rate can be given apart from 0.0; both end up as
    // zeros in the code.
    const struct {
        const char *system, *round, *spore, *calc;
        QVariant rate;
        const char *plu, *sub, *expected;
    } cases[] = {
        {"2", "50", "0", "3", 6.0, "1", "1", "25003060000300000000"},   // Malaysian TAX1
        {"3", "50", "4", "2", QVariant(), "0", "0", "35042000000000000000"},
        {"3", "90", "4", "2", 7.5, "1", "0", "39042075000100000000"},
        {"2", "00", "0", "4", 0.0, "0", "1", "20004000000200000000"},
        // no discount digit: the code is padded with "0" from position 12
        {"2", "50", "0", "3", 6.0, "1", "", "25003060000000000000"},
    };
    // Take the third case: system 3, rounding 90, then 4 and 2 give 39042. The rate 7.5 follows as
    // 075, three zeros fill up to position 11, the discount digit 1 stands at position 12, and
    // eight zeros complete the 20 digits.
    for (const auto &c : cases)
        EXPECT_EQ(TaxStatusCode(c.system, c.round, c.spore, c.calc, c.rate, c.plu, c.sub), c.expected) << c.expected;
    EXPECT_EQ(DiscountOrderDigit("1", ""), "");
    // The item discount counts 1 and the subtotal discount 2, so the cases above give 3 for both,
    // 1 for the first alone and 0 for neither. If one of them is blank there is no digit at all.
    EXPECT_EQ(DiscountOrderDigit("0", "1"), "2");
}

TEST_F(MastersTest, TaxableSetupFirstOpensSingaporeAndSwitchesTheLayout)
{
    SetClockForTests([] { return QDateTime(QDate(2024, 6, 1), QTime(15, 30, 0)); });
    db::Database app = env.db("POSAPP");
    addItem(app, "A100", "T");
    addItem(app, "B200", "T");
    // Each entry is the item code followed by its first and fourth tax flags, so A100TT means both
    // are on.
    auto items = [&] {
        QStringList list;
        for (const db::Row &r : db::rows(app, "SELECT M_PLUCODE, M_TAX1, M_TAX4 FROM MAS_STOCK ORDER BY M_PLUCODE"))
            list << r[0].toString() + r[1].toString() + r[2].toString();
        return list;
    };
    // System '1' is left out because the GST codes live in the same table. A null rate is printed
    // as "-" to tell it from a real 0.
    auto itemTaxes = [&] {
        QStringList list;
        for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_TAX_SYSTEM, M_TAX_GROUP, M_DESC, M_RATE, M_STATUS "
                                              "FROM MAS_TAX WHERE M_TAX_SYSTEM <> '1' ORDER BY M_CODE"))
            list << QString("%1 %2 %3 %4 %5 %6")
                        .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                             r[4].isNull() ? QString("-") : QString::number(r[4].toDouble()), r[5].toString());
        return list;
    };

    TfrmTaxable frm;
    EXPECT_EQ(frm.ComboBoxTax->currentText(), "Singapore");
    // On a first opening the group is empty, which shows as two spaces, and the "-" after the
    // description is the null rate. After a switch back to Singapore the group itself holds "-".
    EXPECT_EQ(itemTaxes(), (QStringList{"TAX1 3  Tax 1 - 35042000000000000000",
                                        "TAX2 3  Tax 2 - 35042000000000000000",
                                        "TAX3 3  Tax 3 - 35042000000000000000"}));
    // This creation time is the bare date: the clock stands at 15:30, yet midnight is stored,
    // unlike the GST dialog, which keeps the time of day.
    EXPECT_EQ(db::scalar(app, "SELECT M_DATE_CREATE FROM MAS_TAX WHERE M_CODE = 'TAX1'").toDateTime(),
              QDateTime(QDate(2024, 6, 1), QTime(0, 0)));

    // a cancelled warning restores the choice and changes nothing
    frm.ComboBoxTax->setCurrentIndex(0);
    // The answer must be set before the handler runs, because the warning is raised and answered
    // inside ComboBoxTaxChange.
    env.dialogs().answer(ui::Cancel);
    frm.ComboBoxTaxChange();
    EXPECT_EQ(env.dialogs().last(), TaxSwitchWarning);
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Warning);
    EXPECT_EQ(frm.ComboBoxTax->currentText(), "Singapore");
    EXPECT_EQ(itemTaxes().size(), 3);

    // Malaysia: four taxes, one per group; the items are left alone
    frm.ComboBoxTax->setCurrentIndex(0);
    env.dialogs().answer(ui::Ok);
    frm.ComboBoxTaxChange();
    // The rate goes into the settings code too: 6 gives 060 after 25003, while the three
    // zero-rated groups have 000 there. All four carry the discount digit 3.
    EXPECT_EQ(itemTaxes(), (QStringList{"TAX1 2 S GST S@6% 6 25003060000300000000",
                                        "TAX2 2 Z GST Z@0% 0 25003000000300000000",
                                        "TAX3 2 E GST E@0% 0 25003000000300000000",
                                        "TAX4 2 O GST O@0% 0 25003000000300000000"}));
    EXPECT_EQ(items(), (QStringList{"A100TT", "B200TT"}));
    EXPECT_EQ(frm.ComboBoxTax->currentText(), "Malaysia");
    EXPECT_EQ(frm.tblTax().recordCount(), 4);

    // Singapore again: every item loses its fourth tax, the groups are "-"
    frm.ComboBoxTax->setCurrentIndex(1);
    env.dialogs().answer(ui::Ok);
    frm.ComboBoxTaxChange();
    EXPECT_EQ(itemTaxes(), (QStringList{"TAX1 3 - Tax 1 - 35042000000000000000",
                                        "TAX2 3 - Tax 2 - 35042000000000000000",
                                        "TAX3 3 - Tax 3 - 35042000000000000000"}));
    // Only the fourth flag changes from T to F; the first tax of the items stays on.
    EXPECT_EQ(items(), (QStringList{"A100TF", "B200TF"}));
    EXPECT_TRUE(stamps().isEmpty());
    // A switch rewrites the tax rows without going through the logged save, so neither a change
    // stamp nor a Post entry may appear.
    EXPECT_EQ(logCount("Post"), 0);
}

TEST_F(MastersTest, TaxableSetupRefusesInsertsAndDeletesButSavesChanges)
{
    TfrmTaxable frm;
    frm.show();
    db::Table &t = frm.tblTax();
    ui::RunGuarded([&] { t.append(); });
    EXPECT_EQ(env.dialogs().last(), "Insert Error !\n\r\n\rInsert Denied.");
    ui::RunGuarded([&] { t.remove(); });
    EXPECT_EQ(env.dialogs().last(), "Delete Error !\n\r\n\rDelete Denied.");
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    // Both refusals leave the three Singapore rows as they were, and the table is back in Browse
    // for the edit below.
    EXPECT_EQ(t.recordCount(), 3);

    // a change is saved with its settings code, also when the window closes on it
    t.first();
    t.edit();
    t["M_RATE"].setValue(7.5);
    t["M_PLU_DISCOUNT"].setValue("1");
    // The row is still being edited and nothing has posted it. Closing the window has to do so,
    // and that save must also work out the settings code: 35042, then 075 for the rate and 1 at
    // position 12 for the item discount.
    frm.close();
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_STATUS FROM MAS_TAX WHERE M_CODE = 'TAX1'").toString(),
              "35042075000100000000");
}

TEST_F(MastersTest, TaxSystemCommandOpensTaxableSetupAfterTheCloseAllPrompt)
{
    RegisterMasterWindows();
    grant({"TAXSYS", "REGION"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    // A first window has to be open, or the tax command would have no reason to ask whether to
    // close all forms.
    ASSERT_NE(window->RunCommand("biStoreRegionClick"), nullptr);
    env.dialogs().answer(ui::Yes);
    QWidget *w = window->RunCommand("TaxSystem1Click");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(env.dialogs().last(), "Form Opened !\r\nWould you like to close all form now ?");
    EXPECT_EQ(w->windowTitle(), "Taxable Setup");
    EXPECT_EQ(frmTaxable, w);
    // Running the command again hands back the window already open, not a second one.
    EXPECT_EQ(window->RunCommand("TaxSystem1Click"), w);   // one at a time
    w->close();
    // A window deleted through deleteLater goes only when its deferred delete event is handled. No
    // event loop runs in the test, so these events are sent by hand before the pointers are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmTaxable, nullptr);
    // The main window must forget the instance as well; otherwise the next command could return a
    // pointer to a deleted form.
    EXPECT_EQ(window->instance("frmTaxable"), nullptr);
}
