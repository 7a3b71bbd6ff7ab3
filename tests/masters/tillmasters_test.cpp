/*
 * These tests drive the master-file windows the way a user does: navigator buttons, grid cells,
 * column titles and keys. They then check the result in several places: the window, the POSAPP
 * tables, the stamps, the log lines and the recorded dialogs. The helpers typeCell, cellText and
 * tabs reach a window only through its public widgets, so one test can run the same steps over
 * several masters. Rounding settings are program-wide and are set again before each test, and a
 * window opened in a test works on rows that were inserted before it was created. A dialog list
 * that stays empty is itself a check that nothing was refused.
 */
#include "MastersFixture.h"

#include "masters/Register.h"
#include "masters/frm_TillMasters.h"
#include "platform/ui/DataGrid.h"
#include "shell/CopyDSRec.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QTabWidget>
#include <QTableView>

namespace {

using Nav = TDBNavigator;

// Gives each test the same rounding, picture and rights settings on top of the masters fixture, so
// the digit checks do not depend on what ran before.
class TillMastersTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // Digits are negative powers of ten: -2 keeps two decimals and -4 keeps four. The pictures
        // are set to match, which is why a foreign rate of 1 is expected as "1.0000" and a premium
        // as "1.01".
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = RoundNearest;
        RatRoundDigits = -2;
        AmtRoundDigits = -2;
        CurRoundDigits = -4;
        RAT_PICTURE = AMT_PICTURE = "0.00";
        RatFormat = AmtFormat = "##0.00";
        CUR_PICTURE = "0.0000";
        grant({"CHGMAS", "DELMAS"});
    }
};

// Types into a cell of a window's grid as the user does.
bool typeCell(TfrmMasterFile &frm, int row, const QString &field, const QString &text)
{
    // Goes through the model's edit role, so the window's own checks run. The result is the
    // model's answer: false means the text was refused, and the tests rely on that.
    ui::DatasetModel *model = ui::gridModel(frm.dbgMaster);
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return model->setData(model->index(row, c), text, Qt::EditRole);
    // A field without a column fails the test here, since the false that follows would otherwise
    // pass for a refused value in an EXPECT_FALSE.
    ADD_FAILURE() << "no column " << field.toStdString();
    return false;
}

QString cellText(TfrmMasterFile &frm, int row, const QString &field)
{
    // Reads the display role, so it returns the formatted text and not the stored value: a stored
    // "U" can come back as "UNIT COST".
    ui::DatasetModel *model = ui::gridModel(frm.dbgMaster);
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return model->data(model->index(row, c)).toString();
    // A field without a column gives a null string and no failure of its own; the comparison in
    // the caller has to catch it.
    return QString();
}

QStringList tabs(const TfrmMasterFile &frm)
{
    // Hidden pages stay in the page control and still count, so they are filtered by visibility;
    // the order is the tab order.
    QStringList list;
    for (int i = 0; i < frm.PageControl1->count(); ++i)
        if (frm.PageControl1->isTabVisible(i))
            list << frm.PageControl1->tabText(i);
    return list;
}

} // namespace

TEST_F(TillMastersTest, ANewShiftRunsAllDayAndAPastedShiftTakesTheCopiedTimes)
{
    const QDateTime now(QDate(2024, 6, 1), QTime(8, 30));
    // The lambda holds now by reference. Since now is declared before the window, it is destroyed
    // after it.
    SetClockForTests([&] { return now; });
    TfrmShift frm;
    db::Table &t = frm.tblMaster();
    EXPECT_EQ(tabs(frm), (QStringList{"Browse", "Record"}));
    // A master with a record page opens on that page, unlike the grid masters tested below, which
    // open on Browse.
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);

    // The window fills in both times on insert: midnight to 23:59, so a shift saved untouched
    // covers the day.
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(frm.edtStartTime->text(), "00:00");
    EXPECT_EQ(frm.edtEndTime->text(), "23:59");
    t["M_CODE"].setValue("AM");
    t["M_DESC"].setValue("Morning");
    // setText does not emit textEdited, so the signal is sent by hand to make the change look
    // typed. Without it the edit would not be announced as the user's.
    frm.edtEndTime->setText("12:30");
    emit frm.edtEndTime->textEdited("12:30");
    frm.edtEndTime->UpdateRecord();   // a time is taken whole, when the field is left
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    // Reads the row back with SQL, which proves that the time reached the database and not just
    // the edit box.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_ENDTIME FROM MAS_SHIFT WHERE M_CODE = 'AM'").toDateTime().time(),
              QTime(12, 30));
    EXPECT_EQ(stamps().value("SHIFTX"), now);
    EXPECT_EQ(logCount("Post", "AM"), 1);
    EXPECT_EQ(cellText(frm, 0, "M_STARTTIME"), "00:00");

    // the copy carries the times over the new shift's own
    frm.bbtnCopyClick();
    // Paste starts the new record itself, with no Insert click before it. The code is left null
    // because it is the key and must differ from the copied shift's; the description and the times
    // 00:00 and 12:30 come across.
    frm.bbtnPasteClick();
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_TRUE(t["M_CODE"].isNull());
    EXPECT_EQ(t["M_DESC"].asString(), "Morning");
    EXPECT_EQ(frm.edtStartTime->text(), "00:00");
    EXPECT_EQ(frm.edtEndTime->text(), "12:30");

    // cancelling logs the code of the shift the window returns to
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(logCount("Cancel", "AM"), 1);
}

TEST_F(TillMastersTest, GridMastersHaveNoRecordTabAndStartWithTheirDefaults)
{
    TfrmPremium premium;
    TfrmMoneyNote note;
    TfrmPriceLevel level;
    TfrmForex forex;
    // The four windows are different classes, so the list holds base pointers. The shared steps
    // use only what TfrmMasterFile offers.
    for (TfrmMasterFile *frm : std::initializer_list<TfrmMasterFile *>{&premium, &note, &level, &forex}) {
        SCOPED_TRACE(frm->windowTitle().toStdString());
        EXPECT_EQ(tabs(*frm), QStringList{"Browse"});
        EXPECT_EQ(frm->PageControl1->currentWidget(), frm->TabSheet1);
        EXPECT_FALSE(frm->menuItem("Edit1")->isEnabled());
        frm->DBNavigator1->BtnClick(Nav::Insert);
        // All four windows are left in insert state on purpose: the default checks after the loop
        // and the typing into row 0 work on these unsaved rows.
        ASSERT_EQ(frm->tblMaster().state(), db::Dataset::State::Insert);
        // typing starts in the new row's first column
        EXPECT_EQ(frm->dbgMaster->currentIndex().column(), 0);
        EXPECT_EQ(frm->dbgMaster->currentIndex().row(), frm->tblMaster().row());
    }
    EXPECT_EQ(premium.tblMaster()["M_PREMIUM"].asFloat(), 0.0);
    // The null check is separate from the zero above it, so that the default is known to be a real
    // value in the field and not an absent one.
    EXPECT_FALSE(premium.tblMaster()["M_PREMIUM"].isNull());
    EXPECT_EQ(note.tblMaster()["M_RATE"].asFloat(), 0.0);
    EXPECT_FALSE(note.tblMaster()["M_RATE"].isNull());
    // These fields have no default from the window and stay null. For the price level this matters
    // later, because the database can then supply its own cost basis.
    EXPECT_TRUE(level.tblMaster()["M_COSTTYPE"].isNull());
    EXPECT_TRUE(level.tblMaster()["M_AUTO_ADD"].isNull());
    EXPECT_TRUE(forex.tblMaster()["M_LOCAL"].isNull());

    // the key column takes upper case; a premium typed in the grid is saved
    // when the row is left
    ASSERT_TRUE(typeCell(premium, 0, "M_CODE", "p10"));
    // The table was empty, so the inserted record is row 0. Typing "p10" is expected to be saved
    // as "P10".
    ASSERT_TRUE(typeCell(premium, 0, "M_DESC", "Ten percent"));
    premium.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(codes("POSAPP", "MAS_PREMIUM"), QStringList{"P10"});
    EXPECT_TRUE(stamps().contains("PREMIU"));
    // the price level saved with the window's empty cost basis takes the
    // database's default
    ASSERT_TRUE(typeCell(level, 0, "M_CODE", "L1"));
    level.DBNavigator1->BtnClick(Nav::Post);
    // The window sent no cost basis, so the "U" found here was put in by the database.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_COSTTYPE FROM MAS_PRICELEVEL WHERE M_CODE = 'L1'").toString(),
              "U");
    // The window does not know a value the database filled in until the rows are read again. After
    // the refresh the cell shows the readable "UNIT COST" for the stored "U".
    level.tblMaster().refresh();
    EXPECT_EQ(cellText(level, 0, "M_COSTTYPE"), "UNIT COST");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    // in the grid Enter moves to the next column and Insert adds a record
    QTableView *grid = premium.dbgMaster;
    // Starts in column 0 so that the move made by Enter can be seen as a step to column 1.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and does not take ownership, so an event on the stack is
    // fine and the result can be checked on the next line.
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(grid, &insert);
    // Insert also returns the cursor to column 0, from the column 1 that Enter had reached.
    EXPECT_EQ(premium.tblMaster().state(), db::Dataset::State::Insert);
    EXPECT_EQ(grid->currentIndex().column(), 0);
}

TEST_F(TillMastersTest, TypedNumbersAreStoredAtTheirDigitsAndMoreAreRefused)
{
    // One row per table, inserted before the windows open, so that row 0 is the record under test
    // in each of them.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_PREMIUM (M_CODE, M_PREMIUM) VALUES ('P', 5)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_MONEYNOTE (M_DESC, M_RATE) VALUES ('FIFTY', 50)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_LOCAL, M_FOREIGN) VALUES ('USD', 1, 1)");
    TfrmPremium premium;
    TfrmMoneyNote note;
    TfrmForex forex;
    // One typed value: the window and field it goes to, the number expected in the field and the
    // text expected in the cell after posting.
    struct Case {
        TfrmMasterFile *frm;
        QString field;
        QString typed;
        double stored;
        QString shown;
    };
    const Case cases[] = {
        {&premium, "M_PREMIUM", "1.01", 1.01, "1.01"},        // rate digits
        {&note, "M_RATE", "0.13", 0.13, "0.13"},              // amount digits
        {&forex, "M_LOCAL", "4.1235", 4.1235, "4.1235"},      // digits of the exchange picture
        {&forex, "M_FOREIGN", "1", 1.0, "1.0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // one more decimal than its digits keep is refused, never rounded
        const QString more = c.typed.contains('.') ? c.typed + "1" : c.typed + ".00001";
        // The refused text is tried first, so the accepted value that follows also shows that a
        // refusal leaves the cell usable.
        EXPECT_FALSE(typeCell(*c.frm, 0, c.field, more));
        EXPECT_TRUE(env.dialogs().last().contains("decimals")) << env.dialogs().last().toStdString();
        ASSERT_TRUE(typeCell(*c.frm, 0, c.field, c.typed));
        EXPECT_DOUBLE_EQ(c.frm->tblMaster()[c.field].asFloat(), c.stored);
        c.frm->DBNavigator1->BtnClick(Nav::Post);
        // Read after the post, so this is the text of the saved record: a typed "1" shows as
        // "1.0000".
        EXPECT_EQ(cellText(*c.frm, 0, c.field), c.shown);
    }
    EXPECT_DOUBLE_EQ(db::scalar(env.db("POSAPP"), "SELECT M_LOCAL FROM MAS_EXCHANGE").toDouble(), 4.1235);

    // a two-digit exchange picture applies as set, whatever the rounding mode
    GENERAL_ROUNDING_METHOD = RoundDown;
    // The window is already open when the digits change, so this also shows that they are read at
    // the time of typing. With rounding down, 4.129 could have been cut to 4.12; it must be
    // refused instead.
    CurRoundDigits = -2;
    EXPECT_FALSE(typeCell(forex, 0, "M_LOCAL", "4.129"));
    ASSERT_TRUE(typeCell(forex, 0, "M_LOCAL", "4.12"));
    EXPECT_DOUBLE_EQ(forex.tblMaster()["M_LOCAL"].asFloat(), 4.12);
    // Ends the edit without saving, so 4.12 never replaces the stored 4.1235.
    forex.DBNavigator1->BtnClick(Nav::Cancel);

    // text that is no number, an empty cell included, is refused and the
    // value stays
    env.dialogs().clear();
    // The saved premium is 1.01 from the loop above, and both refusals must leave exactly that.
    for (const QString &typed : {QString("abc"), QString()}) {
        EXPECT_FALSE(typeCell(premium, 0, "M_PREMIUM", typed));
        EXPECT_DOUBLE_EQ(premium.tblMaster()["M_PREMIUM"].asFloat(), 1.01);
    }
    // The whole list is compared, so each refused text must give one message and no more. This
    // works only because the dialogs were cleared just before.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"'abc' is not a valid number for field 'Rate (%)'.",
                                                  "'' is not a valid number for field 'Rate (%)'."}));
}

TEST_F(TillMastersTest, CancelLinesAndTitlesDifferPerMaster)
{
    // Each table gets one record that is logged as "B". A money note has no code column, so its
    // description takes that part.
    for (const char *sql : {"INSERT INTO MAS_PREMIUM (M_CODE, M_DESC) VALUES ('B', 'Alpha')",
                            "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('B', 'Alpha')",
                            "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC) VALUES ('B', 'Alpha')",
                            "INSERT INTO MAS_MONEYNOTE (M_DESC) VALUES ('B')"})
        db::exec(env.db("POSAPP"), sql);
    TfrmPremium premium;
    TfrmPriceLevel level;
    TfrmForex forex;
    TfrmMoneyNote note;
    // What differs between the masters: whether a cancel is logged, and which column titles change
    // the order.
    struct Case {
        TfrmMasterFile *frm;
        bool logsCancel;
        QStringList reorders;
    };
    const Case cases[] = {{&premium, true, {"M_CODE", "M_DESC", "M_ODESC"}},
                          {&level, true, {"M_CODE", "M_DESC"}},
                          {&forex, false, {"M_CODE", "M_DESC", "M_ODESC"}},
                          {&note, false, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frm->windowTitle().toStdString());
        // the line names the record the window returns to
        const int before = logCount("Cancel", "B");
        // Cancelling an insert leaves no new record, so the window goes back to "B", the one
        // record in the table.
        c.frm->DBNavigator1->BtnClick(Nav::Insert);
        c.frm->DBNavigator1->BtnClick(Nav::Cancel);
        // The log is shared by the four windows, so the count runs on: 1 after the premium, 2
        // after the price level, and still 2 after the other two. Equal totals show that no line
        // names another record.
        EXPECT_EQ(logCount("Cancel"), logCount("Cancel", "B"));
        EXPECT_EQ(logCount("Cancel", "B"), before + (c.logsCancel ? 1 : 0));
        // a title that does not reorder leaves the order as it was
        for (const QString field : {"M_ODESC", "M_DESC", "M_CODE", "M_ODESC"}) {
            // The order before the click is the expected result for a title that does nothing. The
            // price level ignores M_ODESC both at the start and after M_CODE, so its order must
            // still be M_CODE at the end.
            const QString before = c.frm->tblMaster().indexFieldNames();
            c.frm->TitleClick(field);
            EXPECT_EQ(c.frm->tblMaster().indexFieldNames(), c.reorders.contains(field) ? field : before)
                << field.toStdString();
        }
    }
}

TEST_F(TillMastersTest, AMoneyNoteIsKeyedByItsDescriptionWhichStaysEditable)
{
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_MONEYNOTE (M_DESC, M_RATE) VALUES ('FIFTY', 50)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_MONEYNOTE (M_DESC, M_RATE) VALUES ('TEN', 10)");
    const QDateTime now(QDate(2024, 7, 7), QTime(7, 7));
    SetClockForTests([&] { return now; });
    TfrmMoneyNote frm;
    db::Table &t = frm.tblMaster();
    // Finds the row by description and types at t.row(), so the test does not depend on how the
    // two notes are sorted.
    ASSERT_TRUE(t.locate("M_DESC", "FIFTY"));
    ASSERT_TRUE(typeCell(frm, t.row(), "M_DESC", "rm 50"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    // The rate of 50 is part of the condition, which shows that the existing note was renamed and
    // kept its other values.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_MONEYNOTE WHERE M_DESC = 'RM 50' AND M_RATE = 50")
                  .toInt(),
              1);
    EXPECT_EQ(stamps().value("MONEYN"), now);
    EXPECT_EQ(logCount("Post", "RM 50"), 1);

    // a description another note has is refused like a duplicate code
    ASSERT_TRUE(t.locate("M_DESC", "TEN"));
    // Typing the duplicate succeeds; the refusal comes at the post, where the other records are
    // checked.
    ASSERT_TRUE(typeCell(frm, t.row(), "M_DESC", "RM 50"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Found !\r\nCode already exist."});
    // A refused post leaves the record in edit with the typed text, so the cancel below is needed
    // before the test can move to another record.
    EXPECT_EQ(t.state(), db::Dataset::State::Edit);
    frm.DBNavigator1->BtnClick(Nav::Cancel);

    // the trimming search finds a note by its description
    ASSERT_TRUE(t.locate("M_DESC", "RM 50"));
    EXPECT_EQ(frm.qryMaster().sql(), "Select M_Desc, M_ODESC From MAS_MONEYNOTE");
}

TEST_F(TillMastersTest, MainWindowCommandsOpenTheStoreAndTillMasters)
{
    // Registration comes first, because RunCommand can open only windows that have been
    // registered.
    RegisterMasterWindows();
    grant({"STOREX", "SHIFTX", "PREMIU", "MONEYN", "PRICEL", "FOREIG", "PAYMEN", "DISCOU", "PAYVCH", "ACCTXX"});
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    // The handler name run, the window title expected, and the variable name under which the main
    // window keeps the instance.
    const struct {
        const char *handler;
        const char *caption;
        const char *variable;
    } cases[] = {{"biStoreClick", "Store", "frmStore"},
                 {"biShiftworkClick", "Shift", "frmShift"},
                 {"biPremiumClick", "Premium", "frmPremium"},
                 {"biMoneyNoteClick", "Money Note", "frmMoneyNote"},
                 {"biPriceLevelClick", "Price Level", "frmPriceLevel"},
                 {"biForeignExchangeClick", "Foreign Rate", "frmForex"},
                 {"biPaymentClick", "Payment", "frmPayment"},
                 {"biDiscountClick", "Discount", "frmDiscount"},
                 {"biPaymentVoucherClick", "Payment Voucher", "frmPaymentVoucher"}};
    QStringList captions;
    for (const auto &c : cases) {
        QWidget *w = window->RunCommand(c.handler);
        // A null result stops the test here, before the pointer is used; the last dialog is
        // printed as the likely reason.
        ASSERT_NE(w, nullptr) << c.handler << " " << env.dialogs().last().toStdString();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(window->instance(c.variable), w);
        EXPECT_EQ(window->RunCommand(c.handler), w);   // one instance
        captions << c.caption;
    }
    // The list must hold the captions in the order of opening, each once, although every command
    // was run twice.
    EXPECT_EQ(window->FormOpened(), captions);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    window->CloseAllForm1Click();
    // Deferred deletes wait for the event loop, which a test does not run. Sending them by hand
    // destroys the closed windows now, so that the checks below see them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->FormOpened().isEmpty());
    EXPECT_EQ(window->instance("frmStore"), nullptr);
}
