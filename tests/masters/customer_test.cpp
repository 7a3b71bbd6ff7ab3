/*
 * Tests the customer master from the entry form down to the stored rows: defaults and checks on
 * saving, debt figures, the filter and its listing, card numbers, pictures and the shipping
 * address, and the class and group grids. Each test writes its rows by SQL first and then opens
 * the form, which reads them as it opens; rows changed later need a refresh. The clock is fixed,
 * so dates and stamps can be compared exactly. Dialog answers are queued before the action that
 * asks for them, and the messages shown are read back afterwards.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/Register.h"
#include "masters/frm_Customer.h"
#include "platform/ui/Guard.h"
#include "shell/NavBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
using Nav = TDBNavigator;

class CustomerTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        app = env.db("POSAPP");
        // Dates the form fills in, such as the start and expiry of a new customer and the stamps
        // of a save, follow from this moment.
        SetClockForTests([] { return QDateTime(QDate(2024, 3, 10), QTime(11, 12, 13)); });
    }
    // The row bypasses the form, so none of its defaults or checks apply. An empty class is stored
    // as null, which the filter test depends on, and the group goes into M_TYPE.
    void addCustomer(const QString &code, const QString &klass, const QString &group, const QString &level,
                     const QDate &birthday, double limit = 0)
    {
        db::exec(app,
                 "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_CLASS, M_TYPE, M_PRICELEVEL, M_BIRTHDAY, M_LIMIT) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {code, "Customer " + code, klass.isEmpty() ? QVariant() : klass, group, level,
                  QDateTime(birthday, QTime(0, 0)), limit});
    }
    // The field name is joined into the statement, because a column cannot be bound as a
    // parameter; the code is bound.
    QVariant customerValue(const QString &code, const QString &field)
    {
        return db::scalar(app, "SELECT " + field + " FROM MAS_CUSTOMER WHERE M_CODE = ?", {code});
    }
    db::Database app;
};

// Reads from the first row to the end and leaves the query there, with the codes in the order the
// query gives them.
QStringList listed(db::Query &q)
{
    QStringList list;
    for (q.first(); !q.eof(); q.next())
        list << q["M_CODE"].asTrimmed();
    return list;
}

} // namespace

TEST_F(CustomerTest, ANewCustomerStartsWithTheDefaultsAndNeedsAPriceLevel)
{
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('NORM', 'Normal')");
    // The one active tax row has the symbol SR, type O and group S. The customer's tax code is
    // matched with the symbol, not with the code S001.
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, "
                  "M_ACTIVE) VALUES ('S001', '1', 'SR', 'O', 'S', 'T')");
    TfrmCustomer frm;   // no rights at all: customers can still be changed
    EXPECT_FALSE(frm.readOnly());
    db::Table &c = frm.tblCustomer();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    ASSERT_EQ(c.state(), db::Dataset::State::Insert);
    EXPECT_EQ(c["M_SEX"].asString(), "M");
    EXPECT_EQ(c["M_LIMITDAY"].asString(), "M");
    EXPECT_EQ(c["M_LIMITTYPE"].asString(), "D");
    EXPECT_EQ(c["M_PREPAID"].asString(), "F");
    EXPECT_EQ(c["M_CHECKDATE"].asString(), "F");
    EXPECT_EQ(c["M_BIRTHDAY"].asDateTime(), QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    EXPECT_EQ(c["M_SINCE"].asDate(), QDate(2024, 3, 10));
    // One year after the start date.
    EXPECT_EQ(c["M_EXPIRE"].asDate(), QDate(2025, 3, 10));
    EXPECT_EQ(c["M_LIMIT"].asFloat(), 0.0);
    EXPECT_EQ(c["M_DISCOUNT"].asFloat(), 0.0);
    EXPECT_EQ(frm.cbSex->currentText(), "Male");

    // case kept as typed; leaving the description fills the other two
    c["M_CODE"].setValue("cu-001");
    c["M_DESC"].setValue("Siti Aminah binti Abdullah");
    frm.DescriptionExit();
    EXPECT_EQ(c["M_ODESC"].asString(), "Siti Aminah binti Abdullah");
    // The short description is cut to its first twenty characters, while the other copy keeps the
    // full text.
    EXPECT_EQ(c["M_SHORTDESC"].asString(), "Siti Aminah binti Ab");
    c["M_GST_CODE_INPUT"].setValue("TX");   // not an active input code
    c["M_GST_CODE_OUTPUT"].setValue("SR");

    frm.DBNavigator1->BtnClick(Nav::Post);
    // The new row has no price level yet, so the save is refused with this one message and the row
    // stays in insert with what was typed, ready for the second attempt.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Price Level Not Found !"});
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    EXPECT_EQ(c.state(), db::Dataset::State::Insert);

    frm.cbPriceLevel->choose("NORM");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(c.state(), db::Dataset::State::Browse);
    EXPECT_EQ(customerValue("cu-001", "M_STATUS").toString(), "00000000000000000000");
    EXPECT_EQ(customerValue("cu-001", "M_UPDATE").toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(11, 12, 13)));
    // TX matches no tax row, so the input side's two derived fields stay blank. SR is found, and
    // the output side takes O and S from its row.
    EXPECT_TRUE(customerValue("cu-001", "M_GST_TRANS_INPUT").toString().isEmpty());
    EXPECT_TRUE(customerValue("cu-001", "M_GST_TYPE_INPUT").toString().isEmpty());
    EXPECT_EQ(customerValue("cu-001", "M_GST_TRANS_OUTPUT").toString(), "O");
    EXPECT_EQ(customerValue("cu-001", "M_GST_TYPE_OUTPUT").toString(), "S");
    EXPECT_TRUE(c["M_CODE"].readOnly());
    // no stamp and no log line for customers, saved or deleted
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);
    c.remove();
    EXPECT_TRUE(codes("POSAPP", "MAS_CUSTOMER").isEmpty());
    EXPECT_EQ(logCount("Delete"), 0);
}

TEST_F(CustomerTest, EverySaveRewritesTheStatusAndADuplicateIsToldInTheProgramsWords)
{
    addCustomer("C1", "A", "G", "NORM", QDate(1990, 5, 1));
    // A status without a run of zeros, so that the rewrite shows after a save that touched only
    // the remark.
    db::exec(app, "UPDATE MAS_CUSTOMER SET M_STATUS = '12345678901234567890'");
    TfrmCustomer frm;
    db::Table &c = frm.tblCustomer();
    c.edit();
    c["M_REMARK"].setValue("changed");
    c.post();
    EXPECT_EQ(customerValue("C1", "M_STATUS").toString(), "00000000000000000000");

    c.append();
    c["M_CODE"].setValue("C1");
    c["M_PRICELEVEL"].setValue("NORM");
    // RunGuarded turns the failed post into a message and returns false, so the test can go on and
    // look at both the message and the row.
    EXPECT_FALSE(ui::RunGuarded([&] { c.post(); }));
    // the program's words, never the engine's own text
    EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
    EXPECT_EQ(c.state(), db::Dataset::State::Insert);
    // The refused row is still pending and is dropped before the form goes out of scope.
    c.cancel();
}

TEST_F(CustomerTest, DebtComesFromTheBalanceRowAndCountsAsNoneWithoutOne)
{
    addCustomer("C1", "A", "G", "NORM", QDate(1990, 5, 1), 1000);
    addCustomer("C2", "A", "G", "NORM", QDate(1990, 5, 1), 500);
    // The balance is kept in another database than the customer, so the form has to bring the two
    // together by code. C2 gets no row here.
    db::exec(env.db("POSSTK"), "INSERT INTO SAL_CUSTOMER_BAL (CB_CODE, CB_DEBTAMT, CB_LASTTRANSDATE) "
                               "VALUES ('C1', 250.5, '2024-02-29')");
    TfrmCustomer frm;
    db::Table &c = frm.tblCustomer();
    ASSERT_TRUE(c.locate("M_CODE", "C1"));
    EXPECT_DOUBLE_EQ(c["M_DEBTAMT"].asFloat(), 250.5);
    // The limit less the debt, 1000 - 250.5.
    EXPECT_DOUBLE_EQ(c["M_DEBTBAL"].asFloat(), 749.5);
    EXPECT_EQ(c["M_LAST_TRANSDATE"].asDate(), QDate(2024, 2, 29));
    ASSERT_TRUE(c.locate("M_CODE", "C2"));
    // Without a balance row the debt itself stays null and does not become zero, while the amount
    // left is still worked out, as the full limit of 500.
    EXPECT_TRUE(c["M_DEBTAMT"].isNull());
    EXPECT_TRUE(c["M_LAST_TRANSDATE"].isNull());
    EXPECT_DOUBLE_EQ(c["M_DEBTBAL"].asFloat(), 500.0);
}

TEST_F(CustomerTest, TheFilterBindsItsRangesAndTheMonthOfBirth)
{
    for (const char *level : {"NORM", "VIP"})
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE) VALUES (?)", {QString(level)});
    for (const char *klass : {"A", "B"})
        db::exec(app, "INSERT INTO MAS_CLASS (M_CODE) VALUES (?)", {QString(klass)});
    db::exec(app, "INSERT INTO MAS_TYPE (M_CODE) VALUES ('G')");
    addCustomer("C1", "A", "G", "NORM", QDate(1990, 3, 5));
    addCustomer("C2", "B", "G", "VIP", QDate(1985, 7, 20));
    addCustomer("C3", "", "G", "NORM", QDate(2000, 3, 31));   // no class
    addCustomer("O'NEIL", "A", "G", "NORM", QDate(1970, 3, 1));

    TfrmCustomer frm;
    // The dialog opens with each range spanning the first to the last code of its list, so an
    // untouched filter is as wide as the ranges allow.
    TdlgCustomerFilter filter(frm);
    EXPECT_EQ(filter.windowTitle(), "Customer Filter");
    EXPECT_EQ(filter.cbCodeFrom->currentText(), "C1");
    EXPECT_EQ(filter.cbCodeTo->currentText(), "O'NEIL");
    EXPECT_EQ(filter.cbClassTo->currentText(), "B");
    EXPECT_EQ(filter.cbLevelTo->currentText(), "VIP");
    EXPECT_EQ(filter.cbMonthList->currentText(), "JAN");
    EXPECT_FALSE(filter.cbMonth->isChecked());

    db::Query &rows = frm.data().qryCustomer1();
    frm.data().ApplyFilter(filter.Filter());
    // Even the widest ranges leave C3 out: its class is null, and a comparison with null is not
    // true in SQL.
    EXPECT_EQ(listed(rows), (QStringList{"C1", "C2", "O'NEIL"}));

    filter.cbMonth->setChecked(true);
    filter.cbMonthList->setCurrentText("MAR");
    // With the month ticked C2 drops out, being born in July. The year and the day play no part,
    // so births in 1990 and 1970 both match March.
    const CustomerFilter chosen = filter.Filter();
    EXPECT_EQ(chosen.birthMonth, 3);
    // The statement holds parameter names and no values, so its text is the same whatever codes
    // are chosen. The month condition is joined on when a month is ticked.
    EXPECT_EQ(TdmCustomer::FilterSql(chosen),
              "Select * From Mas_Customer Where M_CODE>=:CODEFROM And M_CODE<=:CODETO And M_CLASS>=:CLASSFROM "
              "And M_CLASS<=:CLASSTO And M_TYPE>=:GROUPFROM And M_TYPE<=:GROUPTO And M_PRICELEVEL>=:LEVELFROM "
              "And M_PRICELEVEL<=:LEVELTO AND (EXTRACT (Month From M_BIRTHDAY)=:MONTH)");
    frm.data().ApplyFilter(chosen);
    EXPECT_EQ(listed(rows), (QStringList{"C1", "O'NEIL"}));
    EXPECT_EQ(rows.paramByName("CODETO").value().toString(), "O'NEIL");
    EXPECT_EQ(rows.paramByName("MONTH").value().toInt(), 3);

    // a typed value is a value, never part of the statement
    filter.cbCodeFrom->setEditText("' OR 1=1 --");
    // The typed text is bound as the lower end of the code range. An apostrophe sorts before the
    // letters, so both March customers still lie inside it. Had the text become part of the
    // statement, the conditions after it would have been cut off as a comment.
    frm.data().ApplyFilter(filter.Filter());
    EXPECT_EQ(listed(rows), (QStringList{"C1", "O'NEIL"}));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    // the listing prints the filtered rows
    filter.cbCodeFrom->setCurrentText("C1");
    frm.data().ApplyFilter(filter.Filter());
    // The output installs itself when it is made and removes itself when destroyed, so it must
    // exist before the listing runs. The report then goes into this PDF and not to a preview or a
    // printer.
    PdfOutput output(env.path("customers.pdf"));
    {
        TdlgCustomerDoc doc(frm);
        EXPECT_EQ(doc.documentItems(), QStringList{"Region"});
        doc.BitBtn1Click();
    }
    const QString text = output.text();
    EXPECT_TRUE(text.contains("Customer Listing"));
    EXPECT_TRUE(text.contains("Customer O'NEIL"));
    // C2 is kept out by the month and C3 by its empty class, so the listing has used the filtered
    // query and not the whole table.
    EXPECT_FALSE(text.contains("Customer C2"));
    EXPECT_FALSE(text.contains("Customer C3"));
}

TEST_F(CustomerTest, CardNumbersBelongToASavedCustomer)
{
    addCustomer("C1", "A", "G", "NORM", QDate(1990, 5, 1));
    TfrmCustomer frm;
    db::Table &card = frm.tblCustomerCard();
    // C1 is the only customer and therefore the current one. The card takes its code from there,
    // as the test sets no more than the card number.
    card.append();
    card["M_SUBCODE"].setValue("CARD-77");
    card.post();
    const db::Row row =
        db::rows(app, "SELECT M_CODE, M_CREATE_DATE, M_UPDATE_DATE FROM MAS_CUSTOMER_SUB WHERE M_SUBCODE = 'CARD-77'")
            .at(0);
    EXPECT_EQ(row[0].toString(), "C1");
    EXPECT_EQ(row[1].toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(11, 12, 13)));
    // Moving the clock between the two saves separates the stamps: the creation date keeps the
    // first moment and the update date takes the second.
    SetClockForTests([] { return QDateTime(QDate(2024, 4, 1), QTime(8, 0)); });
    card.edit();
    card["M_SUBCODE"].setValue("CARD-78");
    card.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_CREATE_DATE FROM MAS_CUSTOMER_SUB").toDateTime(),
              QDateTime(QDate(2024, 3, 10), QTime(11, 12, 13)));
    EXPECT_EQ(db::scalar(app, "SELECT M_UPDATE_DATE FROM MAS_CUSTOMER_SUB").toDateTime(),
              QDateTime(QDate(2024, 4, 1), QTime(8, 0)));

    // a customer without a code has no cards
    db::exec(app, "DELETE FROM MAS_CUSTOMER_SUB");
    db::exec(app, "DELETE FROM MAS_CUSTOMER");
    // A code of one space counts as no code once it is trimmed, so a customer row exists but a
    // card has nothing to belong to.
    db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE) VALUES (' ')");
    // The rows were replaced behind the open form, which would otherwise still hold the deleted
    // customer.
    frm.tblCustomer().refresh();
    frm.tblCustomer().first();
    // The refusal comes at the append, before a card number could be typed, and nothing reaches
    // the table.
    EXPECT_FALSE(ui::RunGuarded([&] { card.append(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Denied !\r\nCustomer Not Found."});
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_CUSTOMER_SUB").toInt(), 0);
}

TEST_F(CustomerTest, PictureLimitShippingCopyAndTheNavigationBar)
{
    addCustomer("C1", "A", "G", "NORM", QDate(1990, 5, 1));
    db::exec(app, "UPDATE MAS_CUSTOMER SET M_ADDR1 = '1 Jalan', M_POSTCODE = '50000', M_TEL = '03-1', "
                  "M_FAX = '03-2', M_HPHONE = '012', M_PTC = 'Ali', M_JOB = 'Boss'");
    TfrmCustomer frm;
    db::Table &c = frm.tblCustomer();

    // a picture over the limit (50 000 bytes by default) is refused
    const QString big = env.path("big.bmp");
    {
        // The inner block closes the file on leaving it, so all 60,000 bytes are written before
        // the form reads the size.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(60000, 'x'));
    }
    env.dialogs().answerPath(big);
    frm.btnLoadPictureClick();
    EXPECT_EQ(env.dialogs().last(), "Picture Files Size Error !\r\nPicture File Size : 60,000 bytes\r\n"
                                    "Maximum File Size : 50,000 bytes");
    // The size is checked before the row is put into edit, so a refusal leaves nothing to cancel.
    EXPECT_EQ(c.state(), db::Dataset::State::Browse);
    EXPECT_TRUE(c["M_PHOTO"].isNull());
    // The same form accepts the same file afterwards, so the setting is read again at each load.
    // Its unit is larger than a byte, as 60,000 bytes pass under a limit of 100.
    env.writeFile("Setup.ini", "[GENERAL]\r\nCUSTOMER_FILESIZE=100\r\n");
    env.dialogs().answerPath(big);
    frm.btnLoadPictureClick();
    EXPECT_EQ(c.state(), db::Dataset::State::Edit);
    // The bytes are stored just as they are in the file. They are no real picture, so loading does
    // not depend on their being readable as one.
    EXPECT_EQ(c["M_PHOTO"].asVariant().toByteArray().size(), 60000);
    // Takes the row out of edit, so the shipping copy below has to start the edit itself.
    c.cancel();

    frm.btnShippingClick();
    EXPECT_EQ(c.state(), db::Dataset::State::Edit);
    EXPECT_EQ(c["M_SHIPDESC"].asString(), "Customer C1");
    EXPECT_EQ(c["M_SHIP1"].asString(), "1 Jalan");
    EXPECT_EQ(c["M_SHIPPOST"].asString(), "50000");
    EXPECT_EQ(c["M_SHIPTEL"].asString(), "03-1");
    EXPECT_EQ(c["M_SHIPHPHONE"].asString(), "012");
    EXPECT_EQ(c["M_SHIPPTC"].asString(), "Ali");
    EXPECT_TRUE(c["M_SHIPFAX"].isNull());   // fax and job title are not copied
    EXPECT_TRUE(c["M_SHIPJOB"].isNull());
    c.cancel();
}

TEST_F(CustomerTest, TheCustomerWindowHidesTheNavigationBarWhileItIsOpen)
{
    RegisterMasterWindows();
    // One right for each of the three windows opened below.
    grant({"CUSTOM", "CLASSX", "TYPEXX"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    window->show();   // (the login is not run by the fixture's window)
    EXPECT_TRUE(window->navBar()->isVisible());
    // The window is opened by the name of its menu handler, the way the main window does it, and
    // comes back as a plain widget.
    QWidget *w = window->RunCommand("biCustomerClick");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Customer Master");
    EXPECT_FALSE(window->navBar()->isVisible());
    w->close();
    // Closing only posts the deletion. Delivering that event runs the destructor, after which the
    // navigation bar is back and the global pointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->navBar()->isVisible());
    EXPECT_EQ(frmCustomer, nullptr);
    for (const char *handler : {"biCustomerClassClick", "biCustomerGroupClick"})
        EXPECT_NE(window->RunCommand(handler), nullptr) << handler;
}

TEST_F(CustomerTest, ClassesAndGroupsAreKeptInTheirGrids)
{
    grant({"CHGMAS", "DELMAS"});
    for (int kind = 0; kind < 2; ++kind) {
        // Both windows are handled through their common base, so one body covers classes and
        // groups. The pointer lives inside the loop, so the first window is gone before the second
        // is made.
        std::unique_ptr<TfrmGridMaster> frm;
        if (kind == 0)
            frm = std::make_unique<TfrmCustomerClass>();
        else
            frm = std::make_unique<TfrmCustomerGroup>();
        const QString table = kind == 0 ? "MAS_CLASS" : "MAS_TYPE";
        const QString stamp = kind == 0 ? "CLASSX" : "TYPEXX";
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(frm->PageControl1->count(), 1);
        db::Table &t = frm->tblMaster();
        frm->DBNavigator1->BtnClick(Nav::Insert);
        t["M_CODE"].setValue("GOLD");
        t["M_DESC"].setValue("Gold members");
        frm->DBNavigator1->BtnClick(Nav::Post);
        EXPECT_EQ(codes("POSAPP", table), QStringList{"GOLD"});
        // Saving a class or a group leaves a stamp under its own name, unlike a customer, which
        // leaves none.
        EXPECT_TRUE(stamps().contains(stamp));

        // a duplicate is told in the program's words; the row stays in insert
        env.dialogs().clear();
        frm->DBNavigator1->BtnClick(Nav::Insert);
        t["M_CODE"].setValue("GOLD");
        frm->DBNavigator1->BtnClick(Nav::Post);
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
        // The refused row has to be cancelled through the navigator, and that cancel is what the
        // log check below counts.
        EXPECT_EQ(t.state(), db::Dataset::State::Insert);
        frm->DBNavigator1->BtnClick(Nav::Cancel);
        // Both passes use the code GOLD and write to the same log, so the class pass finds one
        // line and the group pass two.
        EXPECT_EQ(logCount("Cancel", "GOLD"), kind + 1);
        // no sorting by a title
        frm->TitleClick("M_DESC");
        EXPECT_EQ(t.indexFieldNames(), "M_CODE");
    }
}
