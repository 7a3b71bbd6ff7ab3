// The un-retrieved purchase invoices: the orders listed by the filter, the
// ticks, the search, "Due All", the container description, OK and OK1
// writing the selected lines into the note in one transaction, the closing
// rule, and the posted order lines that cannot be deleted.
#include "ReceivingFixture.h"

#include "documents/SourceSelection.h"
#include "receiving/dlg_PurchaseUnretrv.h"
#include "tests/support/Races.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace receiving;

namespace {
// One line of a purchase order as order() stores it. The due and selected quantities are given
// apart from the ordered one, so a test can have a line with nothing due or one already selected.
// The line total is not given: it is stored as qty * cost.
struct OrderLine {
    QString plucode;
    double qty, due, sel, cost;
    QString container = {};
};
} // namespace

// The tests write posted orders straight into the ledger tables, open the dialog for a receiving
// note and call its handlers, then compare the stored lines and header. Orders and notes share the
// same two tables, told apart by S_DOCUMENT ('P' for an order, 'R' for a note). Orders have to be
// inserted before dialog() is called, because it lists them as it prepares the store; one added
// later shows up only after the filter runs again. Answers to questions are set before the click
// that asks them.
class UnretrievedTest : public ReceivingTest {
protected:
    // A posted purchase order of S01 with an invoice number and its lines.
    QString order(const QString &refNo, const QString &invoice, const QDate &date, const std::vector<OrderLine> &lines,
                  const QString &settle = "N", const QString &prefix = "", const QString &toArsys = "F")
    {
        // The id is built from the reference number alone, so each order in a test needs its own
        // number. For "0000000011" it is S01-P-0000000011-S01.
        const QString id = "S01-P-" + refNo + "-S01";
        db::exec(stk(),
                 "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
                 " S_DATE, S_SUPPLIER, S_INVOICENO, S_CUSTOMER, S_TOARSYS, S_QTY, S_COSTTOTAL)"
                 " VALUES (?, ?, 'P', 'S01', 'S01', 'P', ?, ?, 'SUP1', ?, ?, ?, 0, 0)",
                 {id, refNo, settle, QDateTime(date, QTime(0, 0)), invoice, prefix, toArsys});
        // Lines are numbered from 1 in the order given; the tests address them by that number.
        int seq = 0;
        for (const OrderLine &l : lines)
            db::exec(stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE,"
                     " S_LINKCODE, S_PLULINKID, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_COSTTOTAL,"
                     " S_INVOICENO, S_CONTAINERDESC, S_STOCKNO, S_QTY_PER_BOX)"
                     " VALUES (?, ?, 'P', ?, 'S01', 'P', ?, '1', ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, 6)",
                     {id, ++seq, refNo, l.plucode, l.plucode + "-1", l.qty, l.due, l.sel, l.cost, l.qty * l.cost,
                      invoice, l.container, "SN-" + l.plucode});
        return id;
    }
    // Order lines and note lines lie in the same table, so this is line() under a name that shows
    // which of the two is meant.
    QVariant orderLine(const QString &id, int seq, const QString &column) { return line(id, seq, column); }
    // PrepareStore() must follow the construction: it fills the list for the store, so
    // ListedCount() is right as soon as this returns.
    std::unique_ptr<TdlgPurchaseUnretrv> dialog(const QString &receivingId)
    {
        auto d = std::make_unique<TdlgPurchaseUnretrv>(*dm, receivingId);
        d->PrepareStore("S01");
        return d;
    }
    // A note without lines, so whatever line is found in it later was written by the dialog.
    QString emptyNote()
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        return id;
    }
    // Read once for each test, so the order dates of one test are all counted from the same day.
    const QDate today = QDate::currentDate();
};

TEST_F(UnretrievedTest, TheFilterListsByStoreInvoicePrefixStateAndDatesFromDateExcluded)
{
    UnretrievedFilter f;
    f.store = "S01";
    // The apostrophe shows that the prefix is quoted for SQL: A'B must appear in the text as
    // 'A''B'.
    f.prefix = "A'B";
    f.from = QDate(2026, 11, 15);
    f.to = QDate(2026, 12, 15);
    // State and invoice switch are not set above, so this also fixes the filter's defaults: an
    // invoice number is required, and both 'N' and 'K' count as open. Dates are written day first;
    // the from-date is compared with > and the to-date with <=.
    EXPECT_EQ(UnretrievedFilterText(f),
              "S_DOCUMENT='P' AND S_STATUS='P' AND S_STORE_FROM='S01' AND S_CUSTOMER='A''B' AND S_INVOICENO<>''"
              " AND (S_SETTLE='N' OR S_SETTLE='K') AND S_DATE>'15/11/2026' AND S_DATE<='15/12/2026'");

    order("0000000001", "INV1", today.addDays(-30), {});   // on the from-date: not listed
    // The dialog's default range starts 30 days back with that day excluded, which makes 29 days
    // ago the earliest date listed.
    order("0000000002", "INV2", today.addDays(-29), {});
    order("0000000003", "INV3", today, {}, "K", "HK");
    order("0000000004", "", today, {});                    // no invoice number
    order("0000000005", "INV5", today, {}, "Y");          // completed
    order("0000000006", "INV6", today.addDays(1), {});     // after the to-date
    // Stored before the dialog is made, because the prefix box is filled from the settings when
    // the dialog is prepared.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('Purchase', 'Invoice Prefix0', 'HK')");
    const QString note = emptyNote();
    auto d = dialog(note);
    EXPECT_EQ(d->wwDBComboBox1->count(), 2);   // a blank entry and the stored prefix
    // The state is the index in the combo box. Index 0 lists orders settled 'Y', index 1 those
    // with 'N' but not 'K' (order 3 is missing there), and index 4 lists both 'N' and 'K'. An
    // empty prefix does not restrict: order 3 with prefix HK is still listed in the first case.
    struct Case {
        int state;
        bool invoiceOnly;
        QString prefix;
        QStringList listed;
    };
    for (const Case &c : {Case{4, true, "", {"0000000002", "0000000003"}}, Case{0, true, "", {"0000000005"}},
                          Case{1, false, "", {"0000000002", "0000000004"}}, Case{4, true, "HK", {"0000000003"}}}) {
        d->wwDBCboBoxComplete->setCurrentIndex(c.state);
        d->wwCheckBox1->setChecked(c.invoiceOnly);
        d->wwDBComboBox1->setCurrentText(c.prefix);
        // The controls set above take effect on the list through this command.
        d->acFilter1Execute();
        QStringList listed;
        const int refNo = int(d->wwTablePO().fieldNames().indexOf("S_REFNO"));
        for (int r = 0; r < d->ListedCount(); ++r)
            listed << d->wwTablePO().rowValue(r, refNo).toString();
        EXPECT_EQ(listed, c.listed) << c.state;
        // The label shows the same count as the list, in the form " [ 2 ] ".
        EXPECT_EQ(d->LabelCount->text(), " [ " + QString::number(c.listed.size()) + " ] ");
    }
}

TEST_F(UnretrievedTest, TicksSearchAndTheCompletedStateFreezingSpaceAndDoubleClick)
{
    const QString a = order("0000000011", "INV11", today, {{"P1", 5, 5, 0, 2}});
    const QString b = order("0000000012", "INV12", today, {{"P2", 5, 5, 0, 2}});
    auto d = dialog(emptyNote());
    d->cxButton3Click(true);
    EXPECT_EQ(d->Ticked(), QStringList({a, b}));
    d->cxButton3Click(false);
    EXPECT_TRUE(d->Ticked().isEmpty());

    // the search pads the typed number; Enter in either box searches
    d->wwDBEdit1->setText(" 12");
    // The key goes to the container box while the number stands in wwDBEdit1. The typed " 12" is
    // trimmed and filled with zeros to ten digits, and the list moves to order 0000000012.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(d->wwDBEdtContainerDESC, &enter);
    EXPECT_EQ(d->wwTablePO()["S_REFNO"].asString(), "0000000012");
    EXPECT_EQ(d->DBText1->text(), "INV12");
    // The message shows the number as it was searched for, 0000000099, and not as it was typed.
    d->wwDBEdit1->setText("99");
    d->acDataSearch1Execute();
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Not Found.\n\r -> 0000000099");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_CONTAINERDESC <> ''").toInt(), 0)
        << "Enter in the container box never updates the containers";

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The failed search left the list on order 12, so Space ticks b. The double click then acts on
    // the same row and takes the tick away again.
    QCoreApplication::sendEvent(d->tvSelected, &space);
    EXPECT_EQ(d->Ticked(), QStringList({b}));
    d->tvSelectedCellDblClick();
    EXPECT_TRUE(d->Ticked().isEmpty());
    // while "Completed" is chosen the ticks stay, but Tick All still works
    order("0000000013", "INV13", today, {}, "Y");
    d->wwDBCboBoxComplete->setCurrentIndex(0);
    // Order 13 was inserted after the dialog had listed its rows, so the filter must run again to
    // show it. In this state neither Space nor a double click changes a tick.
    d->acFilter1Execute();
    QCoreApplication::sendEvent(d->tvSelected, &space);
    d->tvSelectedCellDblClick();
    EXPECT_TRUE(d->Ticked().isEmpty());
    d->cxButton3Click(true);
    // Tick All reaches just the listed rows: order 13 is the one completed order, while orders 11
    // and 12 are filtered out.
    EXPECT_EQ(d->Ticked().size(), 1);
    // typed keys do not choose a state
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "U");
    // A combo box normally jumps to the entry that begins with the typed letter; here the key must
    // be swallowed and "Completed" stay chosen.
    QCoreApplication::sendEvent(d->wwDBCboBoxComplete, &typed);
    EXPECT_EQ(d->wwDBCboBoxComplete->currentIndex(), 0);
}

TEST_F(UnretrievedTest, DueAllAndTheContainerDescriptionOnTheTickedOrdersOnly)
{
    const QString a = order("0000000021", "INV21", today, {{"P1", 5, 3, 0, 2}, {"P2", 4, 0, 0, 2}});
    const QString b = order("0000000022", "INV22", today, {{"P3", 5, 5, 0, 2}});
    auto d = dialog(emptyNote());
    // The double click ticks the current row, so the list is first moved to order a; b stays
    // unticked.
    d->wwTablePO().locate("S_ID", a);
    d->tvSelectedCellDblClick();
    d->BtnDueAllClick();
    EXPECT_EQ(env.dialogs().last(), "Quantity All-Due done.");
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(orderLine(a, 2, "S_SELQTY").toDouble(), 0);   // nothing due
    EXPECT_DOUBLE_EQ(orderLine(b, 1, "S_SELQTY").toDouble(), 0);   // not ticked
    d->wwDBEdtContainerDESC->setText("CONT-9");
    d->acContainerDESCExecute();
    EXPECT_EQ(env.dialogs().last(), "Update ContainerDESC done.");
    EXPECT_EQ(orderLine(a, 1, "S_CONTAINERDESC").toString(), "CONT-9");
    EXPECT_EQ(orderLine(a, 2, "S_CONTAINERDESC").toString(), "");   // not selected
    EXPECT_EQ(orderLine(b, 1, "S_CONTAINERDESC").toString(), "");
}

TEST_F(UnretrievedTest, OkWritesTheSelectedLinesAndClosesThroughCancel)
{
    // P4 is made inactive, so its selected line on order a must be left out once the setting below
    // forbids inactive items.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P4'");
    const QString a = order("0000000031", "INV31", today,
                            {{"P1", 10, 10, 4, 1.2345, "C1"}, {"P2", 3, 3, 0, 2}, {"P4", 2, 2, 2, 1}});
    const QString b = order("0000000032", "INV32", today, {{"P3", 7, 7, 7, 1.5}, {"NOPE", 1, 1, 1, 1}});
    // The note starts with one line of P1, quantity 1, to show that the retrieval appends and that
    // the totals include what was already there.
    const QString note = noteWith({1});
    auto d = dialog(note);
    EXPECT_FALSE(d->MayClose());
    d->reject();   // the close box before Cancel: refused
    EXPECT_EQ(d->result(), 0);
    set([](ReceivingSettings &s) { s.notAllowKeyInactiveItem = true; });
    d->cxButton3Click(true);
    // The answer is given before the click, because the question is asked and answered while
    // BtnOKClick() runs.
    env.dialogs().answer(ui::No);
    d->BtnOKClick();
    EXPECT_EQ(dm->LineCount(note), 1) << "No writes nothing";
    env.dialogs().answer(ui::Yes);
    d->BtnOKClick();
    EXPECT_EQ(env.dialogs().texts().at(env.dialogs().texts().size() - 1),
              "Inactive Item !\r\nOnly active item allow to enter.\n\r ->P4");
    // Of the five order lines, P2 has no selection, P4 is inactive and NOPE is not written, which
    // leaves P1 and P3. The refused P4 does not stop the run: P3, from the next order, still
    // arrives.
    EXPECT_EQ(d->LinesWritten(), 2);
    EXPECT_TRUE(d->MayClose());
    EXPECT_EQ(lines(note, "S_PLUCODE"), QVariantList({"P1", "P1", "P3"}));
    EXPECT_EQ(lines(note, "S_SEQNO_CALL"), QVariantList({0, 1, 1}));
    EXPECT_EQ(lines(note, "S_INVOICENO_CALL").mid(1), QVariantList({"INV31", "INV32"}));
    EXPECT_DOUBLE_EQ(line(note, 2, "S_QTY").toDouble(), 4);
    EXPECT_DOUBLE_EQ(line(note, 2, "S_COST").toDouble(), 1.2345);      // as the order keeps it
    // 4 x 1.2345 = 4.938, stored as 4.94, while the unit cost keeps its four decimals.
    EXPECT_DOUBLE_EQ(line(note, 2, "S_COSTTOTAL").toDouble(), 4.94);   // cost-rounded
    EXPECT_EQ(line(note, 2, "S_CONTAINERDESC").toString(), "C1");
    EXPECT_EQ(line(note, 2, "S_STOCKNO").toString(), "SN-P1");
    EXPECT_DOUBLE_EQ(line(note, 2, "S_QTY_PER_BOX").toDouble(), 6);
    // The order line's 'P' is not copied: the new line has the held state 'H'.
    EXPECT_EQ(line(note, 2, "S_STATUS").toString(), "H");
    // The header names each invoice retrieved, one to a line, in the order the orders were taken.
    EXPECT_EQ(header(note, "S_PURCHASE").toString(), "INV31\r\nINV32");
    // The note's own 1 plus the retrieved 4 and 7.
    EXPECT_DOUBLE_EQ(header(note, "S_QTY").toDouble(), 12);
    // Cancel cleared the ticked orders' selections
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 0);
    EXPECT_DOUBLE_EQ(orderLine(b, 1, "S_SELQTY").toDouble(), 0);
}

TEST_F(UnretrievedTest, OkWithNothingTickedWritesNothingButRecomputesTheTotals)
{
    // The line already has a selection of 5, so it is the missing tick alone that keeps it out of
    // the note.
    order("0000000041", "INV41", today, {{"P1", 5, 5, 5, 2}});
    const QString note = noteWith({2});
    // The totals are spoiled first to make the recomputing visible: S_QTY must come back as 2, the
    // quantity of the note's one line.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_QTY = 0, S_COSTTOTAL = 0 WHERE S_ID = ?", {note});
    auto d = dialog(note);
    env.dialogs().answer(ui::Yes);
    d->BtnOKClick();
    EXPECT_EQ(d->LinesWritten(), 0);
    EXPECT_EQ(dm->LineCount(note), 1);
    EXPECT_DOUBLE_EQ(header(note, "S_QTY").toDouble(), 2);
    EXPECT_TRUE(d->MayClose());
}

TEST_F(UnretrievedTest, AnErrorOnALaterLineWritesNothingAndKeepsTheSelections)
{
    const QString a = order("0000000051", "INV51", today, {{"P1", 5, 5, 5, 2}, {"P2", 5, 5, 5, 2}});
    const QString note = emptyNote();
    // the database refuses the note's second line
    db::exec(stk(), "CREATE EXCEPTION E_SECOND 'the second line is refused'");
    db::exec(stk(), "CREATE TRIGGER T_SECOND FOR STK_SLEDGER BEFORE INSERT AS BEGIN"
                    " IF (NEW.S_DOCUMENT = 'R' AND NEW.S_SEQNO = 2) THEN EXCEPTION E_SECOND; END");
    auto d = dialog(note);
    d->cxButton3Click(true);
    env.dialogs().answer(ui::Yes);
    d->BtnOKClick();
    // -1 marks a run that failed, as against 0 for a run that had nothing to write.
    EXPECT_EQ(d->LinesWritten(), -1);
    EXPECT_TRUE(env.dialogs().last().startsWith("Stopped at purchase order 0000000051 line 2:\r\n"))
        << env.dialogs().last().toStdString();
    EXPECT_EQ(dm->LineCount(note), 0);
    EXPECT_FALSE(d->MayClose());
    // OK stays usable and closing stays refused, so the user can repeat the command with the same
    // selections.
    EXPECT_TRUE(d->BtnOK->isEnabled());
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 5) << "the selections stay for another try";
    // Removed again so that it cannot refuse note lines inserted afterwards.
    db::exec(stk(), "DROP TRIGGER T_SECOND");
}

TEST_F(UnretrievedTest, OkOneTakesEveryMarkedOrderWhateverTheTicks)
{
    order("0000000061", "INV61", today, {{"P1", 5, 5, 2, 2}}, "Y", "", "T");   // completed, other date
    // The order is moved far outside the dialog's date range, so both its state and its date keep
    // it off the list.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_REFNO = '0000000061'",
             {QDateTime(QDate(2001, 1, 1), QTime(0, 0))});
    order("0000000062", "INV62", today, {{"P2", 5, 5, 3, 2}});
    const QString note = emptyNote();
    auto d = dialog(note);
    // Order 62 is the one listed. OK1 passes it over in spite of its selection of 3, as its
    // S_TOARSYS is 'F', and takes the unlisted order 61, whose flag is 'T'.
    EXPECT_EQ(d->ListedCount(), 1);
    env.dialogs().answer(ui::Yes);
    d->BtnOK1Click();
    EXPECT_EQ(lines(note, "S_PLUCODE"), QVariantList({"P1"}));
    EXPECT_TRUE(d->MayClose());
}

TEST_F(UnretrievedTest, TheOrderLinesTakeSelectionsButNoDeletion)
{
    const QString a = order("0000000071", "INV71", today, {{"P1", 5, 5, 0, 2}});
    auto d = dialog(emptyNote());
    EXPECT_FALSE(d->cxPageControl1->isTabVisible(2));   // the S_TOARSYS page
    db::Table &lines = d->wwTablePODtl();
    ASSERT_EQ(lines.recordCount(), 1);
    // The value is set but not posted, so it can reach the table only if the button saves pending
    // edits. No order is ticked, so Due All itself changes nothing and the 4 is not replaced by
    // the 5 due.
    lines.edit();
    lines["S_SELQTY"].setValue(4);
    d->BtnDueAllClick();   // pending edits are saved first
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 4);
    // The deletion is refused twice over: the grid's key brings a message, and a direct remove()
    // on the table must leave the row there too. The Abort it may raise is expected and dropped,
    // since the row count decides.
    QKeyEvent ctrlDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QCoreApplication::sendEvent(d->wwDBGrid2, &ctrlDelete);
    EXPECT_EQ(env.dialogs().last(), "Delete Denied !\r\nPosted purchase order line.");
    try {
        lines.remove();
    } catch (const db::Abort &) {
    }
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {a}).toInt(), 1);
}

// The order lines' selection, container description and stock number are
// shared by every user of the dialog: a value typed over one another user
// changed since the grid read the line is refused, nothing written and the
// command that saved it not run, and the line shows the other user's value.
// A column nobody else changed is still written beside it.
TEST_F(UnretrievedTest, AValueTypedOverAnotherUsersChangeIsRefusedAndShownAgain)
{
    const QString a = order("0000000072", "INV72", today, {{"P1", 5, 5, 0, 2, "C1"}});
    auto d = dialog(emptyNote());
    db::Table &lines = d->wwTablePODtl();
    ASSERT_EQ(lines.recordCount(), 1);
    // The order is ticked so that Due All would have an effect if it ran: it would set the
    // selection to the 5 due, and the 3 checked after the loop shows that it did not.
    d->cxButton3Click(true);
    // For each column, the value another user stores first and the value then typed here. The
    // first case's 3 stays in S_SELQTY through the two later ones.
    const struct {
        const char *column;
        QVariant theirs, mine;
    } cases[] = {{"S_SELQTY", 3.0, 4.0}, {"S_CONTAINERDESC", "C-THEIRS", "C-MINE"}, {"S_STOCKNO", "SN-T", "SN-M"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        env.dialogs().clear();
        // another user of the dialog, after this grid read the line
        db::exec(stk(), QString("UPDATE STK_SLEDGER SET ") + c.column + " = ? WHERE S_ID = ? AND S_SEQNO = 1",
                 {c.theirs, a});
        lines.edit();
        lines[c.column].setValue(c.mine);
        d->BtnDueAll->click();   // the pending edit is saved first
        EXPECT_EQ(env.dialogs().texts(), QStringList{documents::SelectionChangedText});
        EXPECT_EQ(orderLine(a, 1, c.column).toString().trimmed(), c.theirs.toString());
        // The refused line is read again from the event loop, so events must run before the grid
        // can show the other user's value.
        QCoreApplication::processEvents();
        EXPECT_FALSE(lines.inEditMode());
        EXPECT_EQ(lines[c.column].value().toString().trimmed(), c.theirs.toString());
    }
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 3) << "Due All did not run";

    // another user's selection stays beside a stock number typed here
    env.dialogs().clear();
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SELQTY = 2 WHERE S_ID = ? AND S_SEQNO = 1", {a});
    // The grid last read a selection of 3 and the table now holds 2. Only the stock number was
    // typed, so the save neither refuses the line nor writes the old 3 back over the 2.
    lines.edit();
    lines["S_STOCKNO"].setValue("SN-NEW");
    lines.post();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(orderLine(a, 1, "S_STOCKNO").toString().trimmed(), "SN-NEW");
    EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), 2);
}

// The grid's save and another workstation's choice on the same line at the
// same moment, many times: one of them is stored and the other refused;
// never both told they were kept.
TEST_F(UnretrievedTest, TheGridsSaveAndAnotherUsersChoiceAtOnceKeepOneOfThem)
{
    const QString a = order("0000000073", "INV73", today, {{"P1", 5, 5, 0, 2}});
    auto d = dialog(emptyNote());
    db::Table &lines = d->wwTablePODtl();
    ASSERT_EQ(lines.recordCount(), 1);
    // Messages can come from both threads here, so they are collected by a recorder made for that.
    testsupport::ThreadSafeDialogs dialogs;
    // The other user writes over a separate connection, so the two saves meet in the database as
    // two workstations' would.
    const db::Database other = db::connectDirect("CoUnretrvOtherStk", env.dbFile("POSSTK"));
    constexpr int Rounds = 30;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // Each round starts again from 0, and the refresh makes the grid read that 0. Both sides
        // then begin from the same value: the grid goes from 0 to 4, the other user from 0 to 3.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SELQTY = 0 WHERE S_ID = ?", {a});
        lines.refresh();
        lines.edit();
        lines["S_SELQTY"].setValue(4);
        // Both threads count themselves in and spin until the count is 2, so the two writes start
        // almost together. Without this the grid would often be done before the new thread had
        // begun.
        std::atomic<int> ready{0};
        // Written by the second thread and read only after join(), so it needs no lock.
        documents::SelectionWrite theirs{};
        std::thread second([&] {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            testsupport::guarded("the other user's choice", [&] { theirs = documents::WriteSelection(other, a, 1, 0, 3); })();
        });
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        bool mine = true;
        // Abort is the normal sign that the grid lost the round; another exception fails the test.
        // Both are caught here because the thread must still be joined: destroying a joinable
        // std::thread ends the program.
        try {
            lines.post();
        } catch (const db::Abort &) {
            mine = false;
        } catch (const std::exception &e) {
            mine = false;
            ADD_FAILURE() << "the grid's save: " << e.what();
        }
        second.join();
        QCoreApplication::processEvents();   // the refused line shown again
        const bool theirsKept = theirs == documents::SelectionWrite::Written;
        // Exactly one side may have been kept. Equal values would mean that both were told yes, or
        // that neither was.
        EXPECT_NE(mine, theirsKept);
        EXPECT_DOUBLE_EQ(orderLine(a, 1, "S_SELQTY").toDouble(), mine ? 4 : 3);
        EXPECT_FALSE(lines.inEditMode());
        EXPECT_DOUBLE_EQ(lines["S_SELQTY"].asFloat(), mine ? 4 : 3);
    }
    // Each round has one loser, and either side is told with the same text, so the count equals
    // the number of rounds whoever wins.
    EXPECT_EQ(dialogs.all().count(documents::SelectionChangedText), Rounds);
    db::disconnect("CoUnretrvOtherStk");
}
