// The return window's own boxes and commands: items typed into a line go
// through the return's entry rule, the supplier box brings the supplier's
// tax number and currency (its rates only to a saved header), the currency
// box its rates, the line tax box its symbol's values, and the receive-note
// and batch commands are offered, the former refusing without the trading
// database, and a discount typed into a line shows its Dprc (%).
#include "movements/ReturnPosting.h"
#include "movements/ReturnRetrieve.h"
#include "movements/ReturnWindowTools.h"
#include "movements/frm_Movement.h"

#include "documents/dlg_DiscountPerc.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/GridTyping.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

using documents::Folder;

namespace {

// Drives a real TfrmReturn against seeded databases. SetUp fills the master tables, registers the
// movement kinds and windows, and only then builds and shows the form. A test usually calls held()
// for a fresh return, acts through the datasets, boxes, actions or grid, and checks both the
// window and the stored rows, because a value may be right in one and missing in the other.
// Several program-wide settings are changed along the way, so TearDown and small guard structs put
// back those that later tests could trip over.
class ReturnWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        // Must be on disk before the form is built at the end of SetUp. The test that needs other
        // switches drops the form, writes the file again and builds a new one.
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_CURRENCY_DELIVERY=T\r\n");
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
        // The two rates differ, 4.5 and 5 local to 1 foreign, so a check on S_LOCAL tells which
        // currency was applied.
        db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4.5, 1)");
        db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('EUR', 'Euro', 5, 1)");
        // SUP carries a tax number, a currency and an input tax symbol. NOT has the first two
        // blank, which lets a test see old header values being replaced by empty ones.
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY, M_GST_CODE_INPUT)"
                        " VALUES ('SUP', 'Sunrise', 'G-7', 'USD', 'TX')");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY) VALUES ('NOT', 'None', '', '')");
        // The code (T1, T2) differs from the symbol (TX, ZR) on purpose: document lines hold the
        // symbol, so a mix-up of the two would show. TX is 6% in group S, ZR is 0% in group Z.
        for (const auto &[code, symbol, group, rate] :
             {std::tuple{"T1", "TX", "S", 6.0}, std::tuple{"T2", "ZR", "Z", 0.0}})
            db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                            " M_RATE, M_ACTIVE) VALUES (?, '1', ?, 'I', ?, ?, 'T')",
                     {code, symbol, group, rate});
        // Unit cost and order cost are both 2.5, the figure the entry tests expect on a new line.
        // The expiry is bound as a parameter so that the driver, not the SQL text, settles the
        // date format.
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'BC1', 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, ?, 0, 0, 0, 0, 'NM', 'F',"
                 " 'T')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                        " VALUES ('S01', 'P1', '1', 'P1-1', 100, 2.5)");
        // The clock value lies inside the user's 0 to 9999 span, set before the session begins.
        TimeNow = 2000;
        UserTimeFrom = 0;
        UserTimeTo = 9999;
        window->UserCode = "U1";
        window->UserGroup = "G1";
        BeginSession("U1", "G1");
        // The picture is a global, so the old one is kept before it is overwritten and put back in
        // TearDown.
        m_amtPicture = AMT_PICTURE;
        AMT_PICTURE = "#,##0.00";   // the tax panel's figures with their cents
        form = std::make_unique<TfrmReturn>();
        form->resize(1366, 700);
        // Needed for the isVisible() checks: Qt reports a child widget as hidden until its window
        // has been shown.
        form->show();
    }
    void TearDown() override
    {
        // The window goes first, while the databases, the pictures and the registered kinds it was
        // built with are still in place.
        form.reset();
        AMT_PICTURE = m_amtPicture;
        ProgramTest::TearDown();
        // Undoes the registration made in SetUp, letter by letter, so the next test can register
        // the same kinds again.
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
        STOCK_POST = "";
    }
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // A held return of SUP, open in the Hold folder.
    QString held()
    {
        TdmMovement &dm = form->dmMovement();
        const QString id = dm.NewDocument();
        // Written straight to the table before the folder is opened below. The G-7 put here is
        // also what the supplier test later sees cleared.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP', S_GST_NO = 'G-7' WHERE S_ID = ?", {id});
        // The folder list is driven by row number, so this relies on its rows following the order
        // of the Folder values.
        form->lvStockMainOL->setCurrentRow(int(Folder::Hold));
        // Puts the header cursor on the new return; the tests then work on the current record. A
        // miss is recorded as a failure, but the id is still returned.
        EXPECT_TRUE(dm.tblMLedger().locate("S_ID", id));
        QCoreApplication::processEvents();
        return id;
    }
    // Gives null when the form has no such box, so callers assert the pointer before using it.
    TLookupComboDg *box(const char *name) { return form->findChild<TLookupComboDg *>(name); }

    std::unique_ptr<TfrmReturn> form;
    QString m_amtPicture;
};

} // namespace

TEST_F(ReturnWindowTest, ATypedCodeIsTakenByTheReturnsEntryRuleOrNotStored)
{
    const QString id = held();
    db::Table &lines = form->dmMovement().tblSLedger();
    lines.append();
    // The entry rule runs inside setValue, so the refusal arrives as an exception at the
    // assignment and not at post().
    EXPECT_THROW(lines["S_PLUCODE"].setValue("NOPE"), db::Abort);
    EXPECT_EQ(env.dialogs().last(), movements::SkuNotFoundText);
    EXPECT_TRUE(lines["S_PLUCODE"].asTrimmed().isEmpty()) << "a refused code is not stored";
    // The same unsaved line is used again: a refusal leaves it open for another code.
    lines["S_PLUCODE"].setValue("P1");
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "BC1");
    // Quantity 1 and cost 2.5 come from the entry rule; the test has set nothing but the code so
    // far.
    EXPECT_DOUBLE_EQ(lines["S_QTY"].asFloat(), 1.0);
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 2.5);
    EXPECT_EQ(lines["S_GST_CODE_I"].asTrimmed(), "TX") << "the supplier's input tax";
    // 4 x 2.5 gives a cost total of 10.00, 6% of that is 0.60 tax, and together they make 10.60.
    lines["S_QTY"].setValue(4.0);
    lines.post();
    const db::Row saved = db::rows(stk(), "SELECT S_COSTTOTAL, S_GST_TAX_I, S_GST_COST FROM STK_SLEDGER WHERE S_ID = ?",
                                   {id})
                              .front();
    EXPECT_DOUBLE_EQ(saved.at(0).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(saved.at(1).toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(saved.at(2).toDouble(), 10.6);
    // Read from the window's own dataset with no refresh in between, so posting the line must
    // itself bring the header up to date.
    EXPECT_DOUBLE_EQ(form->dmMovement().tblMLedger()["S_QTY"].asFloat(), 4.0) << "the header shows its new sums";
}

TEST_F(ReturnWindowTest, TheSupplierCurrencyAndLineTaxBoxes)
{
    const QString id = held();
    TLookupComboDg *supplier = box("wwDBLookupCombo6");
    TLookupComboDg *currency = box("wwDBLookupComboDlgCurr");
    TLookupComboDg *tax = box("wwDBLookupComboTaxI");
    ASSERT_TRUE(supplier && currency && tax);
    EXPECT_TRUE(currency->isVisible()) << "SHOW_CURRENCY_DELIVERY";
    EXPECT_TRUE(tax->isVisible()) << "SHOW_GST_ALL";
    EXPECT_TRUE(tax->edit()->isReadOnly()) << "a symbol is picked, never typed";

    db::Table &header = form->dmMovement().tblMLedger();
    header.edit();
    header["S_SUPPLIER"].setValue("NOT");
    // Calls the box's close-up handler directly, as if a choice had been made in the list. The
    // field is set beforehand because no list row is passed.
    supplier->OnCloseUp(*supplier, nullptr, true);
    // held() had stored G-7, so an empty value here proves that the number was cleared and not
    // just left unset.
    EXPECT_EQ(header["S_GST_NO"].asTrimmed(), "");
    header["S_SUPPLIER"].setValue("SUP");
    supplier->OnCloseUp(*supplier, nullptr, true);
    EXPECT_EQ(header["S_GST_NO"].asTrimmed(), "G-7");
    EXPECT_EQ(header["S_CURRENCY"].asTrimmed(), "USD");
    EXPECT_DOUBLE_EQ(header["S_LOCAL"].asFloat(), 4.5) << "an edited header takes the rates";
    // Setting the field alone is not the test; the handler on the next line has to replace the 4.5
    // of USD with the 5 of EUR.
    header["S_CURRENCY"].setValue("EUR");
    currency->OnCloseUp(*currency, nullptr, true);
    EXPECT_DOUBLE_EQ(header["S_LOCAL"].asFloat(), 5.0);
    header.post();

    db::Table &lines = form->dmMovement().tblSLedger();
    lines.append();
    lines["S_PLUCODE"].setValue("P1");
    lines["S_QTY"].setValue(10.0);
    // Saved once with the supplier's TX, then reopened, so the tax box is tried on a line that
    // already has tax figures.
    lines.post();
    lines.edit();
    lines["S_GST_CODE_I"].setValue("ZR");
    tax->OnCloseUp(*tax, nullptr, true);
    // The test does not post after the close-up, so finding ZR in the table shows that the handler
    // saved the line itself.
    const db::Row line = db::rows(stk(), "SELECT S_GST_CODE_I, S_GST_TYPE_I, S_GST_PCN_I, S_GST_TAX_I, S_GST_COST,"
                                         " S_CURRENCY, S_LOCALCOSTTOTAL FROM STK_SLEDGER WHERE S_ID = ?",
                                 {id})
                             .front();
    EXPECT_EQ(line.at(0).toString().trimmed(), "ZR");
    EXPECT_EQ(line.at(1).toString().trimmed(), "Z");
    EXPECT_DOUBLE_EQ(line.at(3).toDouble(), 0.0);
    // 10 x 2.5 is 25.00, and at 0% tax the cost with tax stays 25.00. Divided by the EUR rate of 5
    // it gives the 5.00 checked last.
    EXPECT_DOUBLE_EQ(line.at(4).toDouble(), 25.0);
    EXPECT_EQ(line.at(5).toString().trimmed(), "EUR") << "the line saved in the document's currency";
    EXPECT_DOUBLE_EQ(line.at(6).toDouble(), 5.0);
}

TEST_F(ReturnWindowTest, TheReceiveNoteAndBatchCommandsAreOffered)
{
    held();
    form->dmMovement().AddLines(form->dmMovement().CurrentId, "H",
                                {{"P1", "1", "P1-1", "BC1", 1, 2.5, 0, QString(), {}}});
    form->dmMovement().RefreshDatasets();
    QAction *retrieve = form->findChild<QAction *>("RetrieveReceiveNotes1");
    ASSERT_NE(retrieve, nullptr);
    EXPECT_EQ(retrieve->text(), "Retrieve Receive Item Detail");
    EXPECT_EQ(retrieve->shortcut(), QKeySequence("F2"));
    QAction *batch = form->findChild<QAction *>("BatchExcelInUpdate1");
    ASSERT_NE(batch, nullptr);
    // The doubled ampersand is Qt's way to show a plain "&" in an action's text; a single one
    // would mark a shortcut letter.
    EXPECT_EQ(batch->text(), "Batch Excel In && Update");
    // no trading database is set up: said when the command runs
    retrieve->trigger();
    EXPECT_EQ(env.dialogs().last(), movements::TradingConnectionErrorText);
}

TEST_F(ReturnWindowTest, APickedRowKeepsItsBarcodeAndGoesThroughTheReturnsEntryRule)
{
    const QString id = held();
    db::Table &lines = form->dmMovement().tblSLedger();
    lines.append();
    // The drop-down handler runs before the close-up handler, the order in which a user's pick
    // would call them.
    form->LookupComboDg1DropDown();
    // ROWBC differs from the item's BC1, so the checks can tell which barcode won.
    const movements::PickedListItem pick{"P1", "P1-1", "ROWBC", 0, 0};
    form->LookupComboDg1CloseUp(&pick);
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "P1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "ROWBC") << "the list's row, not the item's own barcode";
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 2.5);
    EXPECT_EQ(lines["S_GST_CODE_I"].asTrimmed(), "TX");
    lines.post();
    // Checked again in the table, since posting could still have put the item's own barcode back.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_BARCODE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString(), "ROWBC");
}

namespace {

// Answers the percentage dialog the command opens: the text typed key by
// key, "Discount Apply to ALL" as asked, OK, then the dialog is closed.
void answerPercentage(const QString &text, bool applyToAll = false)
{
    // The command blocks inside the modal dialog, so the answer has to be queued before it is
    // triggered; the zero timer then fires in the dialog's own event loop. The values are captured
    // by copy because this function has returned by then.
    QTimer::singleShot(0, [text, applyToAll] {
        auto *dialog = qobject_cast<TdlgDiscountPerc *>(QApplication::activeModalWidget());
        // An ASSERT here leaves the lambda, not the test: the failure is recorded and the calling
        // test carries on.
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->CurrencyEdit1, text);
        dialog->CheckBox1->setChecked(applyToAll);
        dialog->BitBtn1->click();
        // Closes the dialog if OK has left it open; otherwise the trigger() call would not return
        // and the test would hang.
        dialog->reject();
    });
}

} // namespace

TEST_F(ReturnWindowTest, TheTotalsAndTaxPanelShowTheSumsAndTheDepreciationCommandsReachTheReturnsRules)
{
    // amounts to cents, as the amount picture gives them
    struct Digits {
        // The old value is taken when the guard is made and restored by its destructor, so a
        // failing ASSERT that leaves the test early does not carry the setting into the next one.
        int kept = AmtRoundDigits;
        Digits() { AmtRoundDigits = -2; }
        ~Digits() { AmtRoundDigits = kept; }
    } digits;
    const QString id = held();
    TdmMovement &dm = form->dmMovement();
    // two lines: 10 x 10.00 at 6% (S) and 5 x 10.00 at 0% (Z)
    dm.AddLines(id, "H", {{"P1", "1", "P1-1", "BC1", 10, 10.0, 0, QString(), {}}});
    db::exec(app(),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
             " VALUES ('P2', '1', 'P2-1', 'Item P2', 'BC2', 1, 1, 0, 0, 0, 0, 10, 10, 0, ?, 0, 0, 0, 0, 'NM', 'F', 'T')",
             {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
    dm.AddLines(id, "H", {{"P2", "1", "P2-1", "BC2", 5, 10.0, 0, QString(), {}}});
    // Tax group and rate are set by SQL, so the sums below do not depend on what the entry rule
    // would have chosen.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_TYPE_I = 'S', S_GST_PCN_I = 6 WHERE S_ID = ? AND S_SEQNO = 1", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_TYPE_I = 'Z', S_GST_PCN_I = 0 WHERE S_ID = ? AND S_SEQNO = 2", {id});
    // The SQL above went round the datasets, so they are read again, and the cursor is put back on
    // the return.
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    db::Table &lines = dm.tblSLedger();
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));

    // "Item Depreciate By %": 10% of the first line, through the return's rule
    QAction *item = form->findChild<QAction *>("ItemDiscountBy1");
    QAction *sub = form->findChild<QAction *>("SubtotalDiscountBy1");
    ASSERT_TRUE(item && sub);
    EXPECT_EQ(item->text(), "Item Depreciate By %");
    EXPECT_EQ(sub->text(), "Sub Total Depreciate By %");
    answerPercentage("10");
    item->trigger();
    // Reads from the table, not the grid. The column name is put into the text because SQL cannot
    // bind names; id and sequence are bound.
    const auto line = [&](int seq, const char *column) {
        return db::scalar(stk(), QStringLiteral("SELECT %1 FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?").arg(column),
                          {id, seq})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(line(1, "S_COSTDISC"), 10.0);
    EXPECT_DOUBLE_EQ(line(1, "S_COSTTOTAL"), 90.0);
    EXPECT_DOUBLE_EQ(line(2, "S_COSTDISC"), 0.0);

    // "Sub Total Depreciate By %": 10% of the sub-total (90 + 5.40 tax + 50)
    answerPercentage("10");
    sub->trigger();
    QCoreApplication::processEvents();
    // the boxes show the figures by the pictures: read back as numbers
    const auto shown = [&](const char *name) {
        auto *e = form->findChild<QLineEdit *>(name);
        EXPECT_NE(e, nullptr) << name;
        // A missing box yields -1, which none of the expected figures equals, so the comparison
        // fails without a null pointer being used. Thousands commas are removed before the text is
        // parsed.
        return e ? QLocale::c().toDouble(e->text().remove(',')) : -1.0;
    };
    EXPECT_DOUBLE_EQ(shown("DBEditItemDprc"), 10.00);
    EXPECT_DOUBLE_EQ(shown("DBEditSubTotal"), 145.40);
    // 90.00 + 5.40 + 50.00 makes 145.40; 10% of it is 14.54, and 145.40 - 14.54 leaves 130.86.
    EXPECT_DOUBLE_EQ(shown("DBEditSubDprc"), 14.54);
    EXPECT_DOUBLE_EQ(shown("DBEditGrdTotal"), 130.86);
    EXPECT_DOUBLE_EQ(shown("DBEditPercentage"), 10.00);
    // the tax panel: the input side by group, its sub-total and tax
    auto *panel = form->findChild<QGroupBox *>("PanelGST");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible()) << "SHOW_GST_ALL";
    // The groups show the line totals after the item's depreciation but before the sub-total's:
    // 90.00 + 50.00 = 140.00, with 6% of 90.00 = 5.40 as the tax.
    EXPECT_DOUBLE_EQ(shown("DBEditGstS"), 90.00);
    EXPECT_DOUBLE_EQ(shown("DBEditGstZ"), 50.00);
    EXPECT_DOUBLE_EQ(shown("DBEditGstSubTotal"), 140.00);
    EXPECT_DOUBLE_EQ(shown("DBEditGstAmt"), 5.40);

    // the checks come before the dialog: a posted return opens none
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    // No answer is queued this time, so a dialog opening here would block the test.
    sub->trigger();
    EXPECT_EQ(env.dialogs().last(), "Edit Denied !\r\nOnly Hold document can edit.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReturnWindowTest, ThePopUpClearAllAsksThenEmptiesTheHeldReturn)
{
    const QString id = held();
    TdmMovement &dm = form->dmMovement();
    dm.AddLines(id, "H", {{"P1", "1", "P1-1", "BC1", 2, 2.5, 0, QString(), {}}});
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    QAction *clear = form->findChild<QAction *>("ClearAll1");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), "Clear All");
    EXPECT_TRUE(form->ppmCopyPaste->actions().contains(clear));
    // The reply is set before the trigger because the question is asked while the command runs. No
    // must leave the one line in place.
    env.dialogs().answer(ui::No);
    clear->trigger();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
    env.dialogs().answer(ui::Yes);
    clear->trigger();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
    // Removing the lines is not enough; the header's stored total has to fall to zero with them.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 0.0);
}

// A discount typed into a line's "Dprc (-)" cell brings its total down and
// shows in its "Dprc (%)" cell as a share of the line before it, where
// SHOW_OTHER_COST_RECEIVE asks for it (0 otherwise); the line's
// "@ Dprc(-)" is the discount a unit.
TEST_F(ReturnWindowTest, ADiscountTypedIntoALineShowsItsDepreciationPercentage)
{
    // Keeps four globals that the whole program shares and restores them when the test ends, also
    // after a failed ASSERT.
    struct Kept {
        int cos = CosRoundDigits, rat = RatRoundDigits;
        QString picture = RAT_PICTURE, cosPicture = COS_PICTURE;
        ~Kept()
        {
            CosRoundDigits = cos;
            RatRoundDigits = rat;
            RAT_PICTURE = picture;
            COS_PICTURE = cosPicture;
        }
    } kept;
    // -2 rounds to two decimals, in step with the two decimals of the pictures, so the cell texts
    // can be compared exactly.
    CosRoundDigits = RatRoundDigits = -2;
    RAT_PICTURE = COS_PICTURE = "#,##0.00";
    for (const auto &[otherCost, shownPercent] : {std::pair{true, "10.00"}, std::pair{false, "0.00"}}) {
        SCOPED_TRACE(otherCost ? "SHOW_OTHER_COST_RECEIVE=T" : "without it");
        // The window from SetUp, or from the previous round, was built under other settings, so it
        // is dropped before the file is rewritten.
        form.reset();
        env.writeFile("Setup.ini", QString("[GENERAL]\r\nSHOW_PERCENTAGE_FIGURE_ALL=T\r\n") +
                                       (otherCost ? "SHOW_OTHER_COST_RECEIVE=T\r\n" : ""));
        form = std::make_unique<TfrmReturn>();
        form->resize(1366, 700);
        form->show();
        const QString id = held();
        TdmMovement &dm = form->dmMovement();
        ASSERT_TRUE(dm.AddLines(id, "H", {{"P1", "1", "P1-1", "BC1", 4, 25.0, 0, QString(), {}}}));
        dm.RefreshDatasets();
        ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
        // 4 x 25.00 is 100.00; a discount of 10 leaves 90.00, is 10% of the line, and comes to
        // 2.50 a unit. The unit figure is expected in both rounds, the percentage only with the
        // switch on.
        ASSERT_TRUE(TypeIntoCell(*form->wwDBGrid2, 0, "Dprc (-)", "10"));
        EXPECT_EQ(CellText(*form->wwDBGrid2, 0, "Total"), "90.00");
        EXPECT_EQ(CellText(*form->wwDBGrid2, 0, "Dprc (%)"), shownPercent);
        EXPECT_DOUBLE_EQ(dm.tblSLedger()["ItemDprc"].asFloat(), 2.5);
    }
}

// The issue tax "=" rewrites every line of the return: on a return another
// user posted while this window still showed it held it is refused with the
// ledger's text, and in the Updated folder it is not offered, and refused
// when run all the same; the posted rows and the setting stay as they were.
TEST_F(ReturnWindowTest, TheIssueTaxLeavesAPostedReturnAsItWas)
{
    const QString id = held();
    TdmMovement &dm = form->dmMovement();
    ASSERT_GT(dm.AddLine(id, "H", {"P1", "1", "P1-1", "BC1", 4, 2.5, 0, QString(), {}}), 0);   // total 10
    dm.RefreshDatasets();
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
    const double total = db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    // another user posts it
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    // Header and line are both marked, and the datasets are deliberately not refreshed: the window
    // must go on believing that the return is held.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    // Takes the header and then the lines in sequence order with all their columns, so comparing
    // two snapshots catches a change in any field.
    const auto rows = [&] {
        std::vector<db::Row> all = db::rows(stk(), "SELECT * FROM STK_MLEDGER WHERE S_ID = ?", {id});
        for (const db::Row &r : db::rows(stk(), "SELECT * FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            all.push_back(r);
        return all;
    };
    const std::vector<db::Row> before = rows();
    const QString setting = "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_KEYNAME = 'Issue_Tax'";
    // Read before the click, since a refused command must not store the typed tax either.
    const QString settingBefore = db::scalar(app(), setting).toString();

    form->wwDBEditTaxCode->setText("SR");
    form->wwDBEditTaxPct->setText("9");
    ASSERT_TRUE(form->bbtnIssue_Tax->isEnabled()) << "the window still shows it held";
    env.dialogs().clear();
    // A real click goes through the button's enabled state, which still rests on the stale record;
    // the refusal therefore has to come from a check of the ledger itself.
    QTest::mouseClick(form->bbtnIssue_Tax, Qt::LeftButton);
    // Compares the full list of messages, so a second dialog would fail the test as well.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_EQ(rows(), before) << "the posted return keeps its lines and its total";
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), total);
    EXPECT_EQ(db::scalar(app(), setting).toString(), settingBefore);

    form->lvStockMainOL->setCurrentRow(int(Folder::Updated));
    QCoreApplication::processEvents();
    // The folder change loads the return under its new status, so it can now be found among the
    // posted ones.
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
    EXPECT_FALSE(form->bbtnIssue_Tax->isEnabled()) << "not offered on a posted return";
    env.dialogs().clear();
    // Called directly because a click on the disabled button would do nothing; the function has to
    // refuse by itself.
    movements::ReturnIssueTax(*form, "SR", "9");
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_EQ(rows(), before);

    // back in Hold with a held return, the button is offered again
    const QString other = held();
    EXPECT_TRUE(form->bbtnIssue_Tax->isEnabled());
    // Confirms that the button came back for a return that is really held in the table.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {other}).toString(), "H");
}
