/*
 * Drives the payment window as a user would, through its navigator, edits and buttons, and checks
 * each result in the window's own table, in the MAS_PAYMENT rows of POSAPP, and in the change
 * stamps and log. Seed rows go in by plain SQL, some while the window is already open, to show
 * which data it reads afresh. Rights are granted before a window is built, since a window built
 * without them comes up read only. Dialog texts are compared as a complete list, so one unexpected
 * message fails the test as surely as a missing one.
 */
#include "MastersFixture.h"

#include "masters/frm_Payment.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/EnterToTab.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>

namespace {

using Nav = TDBNavigator;

class PaymentTest : public MastersTest {
protected:
    // The base SetUp runs first, so the amount and rounding globals below replace whatever it
    // leaves. The expected texts and the limit check depend on them, above all on the two
    // decimals.
    void SetUp() override
    {
        MastersTest::SetUp();
        AMT_PICTURE = "0.00";
        AmtFormat = "##0.00";
        AmtRoundDigits = -2;
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = RoundNearest;
    }

    // Goes past the window's checks, so a test can store states the window would refuse, such as
    // two defaults or no group. An empty type is bound as NULL, not as an empty string.
    void addPayment(const QString &code, int seq, const QString &type, const QString &isDefault = "F")
    {
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_SEQNO, M_PAYTYPE, M_DEFAULT) VALUES (?, ?, ?, ?, ?)",
                 {code, "Pay " + code, seq, type.isEmpty() ? QVariant() : QVariant(type), isDefault});
    }

    // Reads the database, not the window's table. The query has no ORDER BY, so compare the result
    // with a list of one code, or sort it first.
    QStringList defaults()
    {
        QStringList list;
        for (const db::Row &r : db::rows(env.db("POSAPP"), "SELECT M_CODE FROM MAS_PAYMENT WHERE M_DEFAULT = 'T'"))
            list << r.at(0).toString();
        return list;
    }
};

} // namespace

TEST_F(PaymentTest, ANewPaymentTakesTheDefaultsAndTheNextSequenceNumber)
{
    grant({"CHGMAS"});
    TfrmPayment frm;
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    EXPECT_EQ(t["M_SEQNO"].asInteger(), 1);   // an empty table
    EXPECT_EQ(frm.edtHighLimit->text(), "9999.99");
    EXPECT_EQ(frm.edtLowLimit->text(), "-9999.99");
    EXPECT_TRUE(frm.cbRound->isChecked());
    EXPECT_EQ(frm.cbRoundMethod->currentText(), "Round Nearest");
    EXPECT_EQ(frm.cbRoundAmt->currentText(), "0.05");
    for (TDBCheckBox *flag : {frm.cbDefault, frm.cbDrawer, frm.cbPoint, frm.cbRemark[0], frm.cbRemark[1],
                              frm.cbRemark[2]})
        EXPECT_FALSE(flag->isChecked()) << flag->objectName().toStdString();
    // The boxes show only what is drawn; the fields must hold the letter F itself and not null.
    for (const char *f : {"M_DRAWER", "M_REMARK1", "M_REMARK2", "M_REMARK3", "M_DEFAULT", "M_POINT"})
        EXPECT_EQ(t[f].asString(), "F") << f;
    EXPECT_TRUE(t["M_GLCODE"].isNull());
    EXPECT_FALSE(frm.cbDefault->isEnabled());   // only Set as Default changes the flag
    EXPECT_TRUE(frm.cbPayType->currentText().isEmpty());

    // no payment group: refused, nothing written
    t["M_CODE"].setValue("CASH");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Type Is Nil !\r\nPlease choice one of the selection."});
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_TRUE(codes("POSAPP", "MAS_PAYMENT").isEmpty());
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);

    // The refused record is still being inserted with its code CASH, so choosing a group is enough
    // for the second Post to succeed.
    frm.cbPayType->choose("CS");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(codes("POSAPP", "MAS_PAYMENT"), QStringList{"CASH"});
    EXPECT_TRUE(stamps().contains("PAYMEN"));
    EXPECT_EQ(logCount("Post", "CASH"), 1);

    // the highest number + 1, even with free numbers below it
    addPayment("VISA", 7, "CR");
    // VISA was added behind the open window, so 8 (7 + 1) shows that the next number takes in rows
    // stored since it opened. Numbers 2 to 6 are free and stay unused.
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(t["M_SEQNO"].asInteger(), 8);
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(logCount("Cancel"), 1);

    // a typed limit keeps the amount digits, one of more is refused rather
    // than rounded away; the limits are not compared
    t.locate("M_CODE", "CASH");
    const double before = t["M_LOWLIMIT"].asFloat();
    // QLineEdit::setText does not emit textEdited, so the signal is raised by hand to look like
    // typing. With three decimals the text is refused and the field keeps its earlier value.
    frm.edtLowLimit->setText("20000.456");
    emit frm.edtLowLimit->textEdited(frm.edtLowLimit->text());
    EXPECT_DOUBLE_EQ(t["M_LOWLIMIT"].asFloat(), before);
    frm.edtLowLimit->setText("20000.46");
    emit frm.edtLowLimit->textEdited(frm.edtLowLimit->text());
    EXPECT_DOUBLE_EQ(t["M_LOWLIMIT"].asFloat(), 20000.46);
    // The low limit of 20000.46 now lies above the starting high limit of 9999.99, and the record
    // is still saved.
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
}

TEST_F(PaymentTest, SetAsDefaultLeavesExactlyTheCurrentPaymentFlagged)
{
    grant({"CHGMAS"});
    addPayment("CASH", 1, "CS", "T");
    addPayment("VISA", 2, "CR", "T");   // two flagged, as a paste can leave them
    addPayment("CHQ", 3, "CQ");
    addPayment("ODD", 4, QString());    // saved once without a group
    // A fixed clock lets the stamp be compared exactly.
    const QDateTime now(QDate(2024, 2, 2), QTime(2, 2));
    SetClockForTests([&] { return now; });
    TfrmPayment frm;
    db::Table &t = frm.tblMaster();

    ASSERT_TRUE(t.locate("M_CODE", "CHQ"));
    // The button works on the current record, hence the locate before it. Both old flags, CASH and
    // VISA, have to go in this one click.
    frm.BitBtn1->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(defaults(), QStringList{"CHQ"});
    EXPECT_EQ(stamps().value("PAYMEN"), now);
    EXPECT_EQ(logCount("Post", "CHQ"), 1);
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    ASSERT_TRUE(t.locate("M_CODE", "CASH"));
    EXPECT_EQ(t["M_DEFAULT"].asString(), "F");   // the grid shows the cleared flags

    // a payment that cannot be saved leaves the old default in place
    ASSERT_TRUE(t.locate("M_CODE", "ODD"));
    frm.BitBtn1->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Type Is Nil !\r\nPlease choice one of the selection."});
    // The refusal must come before the other flags are cleared for good, or no payment would be
    // the default.
    EXPECT_EQ(defaults(), QStringList{"CHQ"});
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    EXPECT_EQ(t["M_DEFAULT"].asString(), "F");
    // The table is back in Browse, yet no Cancel is logged, unlike a click on the navigator's
    // Cancel.
    EXPECT_EQ(logCount("Cancel"), 0);

    // a payment being edited keeps its typed values and its own flag when refused
    frm.DBNavigator1->BtnClick(Nav::Edit);
    t["M_DESC"].setValue("Odd one");
    frm.BitBtn1->click();
    // Started from Browse, a refusal ends in Browse; started from Edit, it stays in Edit so that
    // the typing is not lost.
    EXPECT_EQ(t.state(), db::Dataset::State::Edit);
    EXPECT_EQ(t["M_DESC"].asString(), "Odd one");
    EXPECT_EQ(t["M_DEFAULT"].asString(), "F");
    frm.cbPayType->choose("OT");
    // With a group chosen, the same click saves the pending description together with the flag.
    frm.BitBtn1->click();
    EXPECT_EQ(defaults(), QStringList{"ODD"});
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_DESC FROM MAS_PAYMENT WHERE M_CODE = 'ODD'").toString(),
              "Odd one");
}

TEST_F(PaymentTest, RightsEnterKeyAndPaste)
{
    addPayment("CASH", 4, "CS", "T");
    {
        // Set before the window is built, as is the right below. The block destroys this window
        // before the second one is made with the opposite settings.
        ENTER_TO_TAB = "F";
        TfrmPayment frm;   // no CHGMAS
        EXPECT_FALSE(frm.BitBtn1->isEnabled());
        EXPECT_TRUE(frm.readOnly());
        EXPECT_FALSE(frm.cbPayType->isEnabled());
        EXPECT_FALSE(frm.enterToTab->isEnabled());
        // the third page is there for docking panels, its tab hidden
        EXPECT_FALSE(frm.PageControl1->isTabVisible(frm.PageControl1->indexOf(frm.cxTabSheet3)));
        EXPECT_TRUE(frm.menuItem("Browse1")->isEnabled());
        frm.menuItem("Browse1")->trigger();
        EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet1);
    }
    grant({"CHGMAS"});
    ENTER_TO_TAB = "T";
    TfrmPayment frm;
    EXPECT_TRUE(frm.BitBtn1->isEnabled());
    EXPECT_TRUE(frm.enterToTab->isEnabled());
    db::Table &t = frm.tblMaster();
    // Starting from the browse page makes the later check meaningful: it is the paste that turns
    // to the record page.
    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    frm.bbtnCopyClick();
    frm.bbtnPasteClick();
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    // the copy's sequence number and default flag over the new payment's own
    EXPECT_EQ(t["M_SEQNO"].asInteger(), 4);
    // A fresh record would have had number 5 (4 + 1) and the flag F, so 4 and T can only come from
    // the copy.
    EXPECT_EQ(t["M_DEFAULT"].asString(), "T");
    EXPECT_EQ(t["M_PAYTYPE"].asString(), "CS");
    // The seed row names no high limit; the pasted record still ends with the figure a new payment
    // starts with.
    EXPECT_DOUBLE_EQ(t["M_HIGHLIMIT"].asFloat(), 9999.99);
}
