// Retrieval of a purchase order's lines into the note taken from it: the
// selections kept on the order's lines, the check for items already taken
// from a purchase invoice, the copy through the note's line dataset with
// its events set aside and always put back, and the dialog.
#include "ReceivingFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/SourceSelection.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/ui/Guard.h"
#include "receiving/ReceivingRetrieval.h"
#include "receiving/dlg_Purchase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <thread>

#include "tests/support/Races.h"

using namespace receiving;

class RetrievalTest : public ReceivingTest {
protected:
    struct OrderLineRow {
        QString plucode;
        double qty, due, selected, cost, costDisc;
        QString invoiceNo = QString();
    };
    // A posted order PO1 of S01 with these lines.
    QString addOrder(const std::vector<OrderLineRow> &rows, const QString &settle = "N")
    {
        const QString id = "S01P0000000001";
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_SETTLE, S_SUPPLIER)"
                        " VALUES (?, 'S01', 'P', 'PO1', 'P', ?, 'SUP1')",
                 {id, settle});
        int seq = 0;
        for (const OrderLineRow &r : rows)
            db::exec(stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_LINKCODE,"
                     " S_PLULINKID, S_DESC, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_COSTDISC, S_AVGCOST,"
                     " S_INVOICENO, S_REASON) VALUES (?, ?, 'P', 'S01', 'P', ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, 2.75, ?, 'RS')",
                     {id, ++seq, r.plucode, r.plucode + "-1", "Item " + r.plucode, r.qty, r.due, r.qty - r.due,
                      r.selected, r.cost, r.costDisc, r.invoiceNo});
        return id;
    }
    // A held note taken from PO1, current in the Hold folder.
    QString noteOfOrder()
    {
        const QString id = noteWith({});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = 'PO1' WHERE S_ID = ?", {id});
        dm->SelectFolder(documents::Folder::Hold);
        EXPECT_TRUE(dm->tblMLedger().locate("S_ID", id));
        EXPECT_EQ(dm->CurrentId, id);
        return id;
    }
    QVariantList selections(const QString &orderId)
    {
        QVariantList values;
        for (const db::Row &r :
             db::rows(stk(), "SELECT S_SELQTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {orderId}))
            values << r.at(0).toDouble();
        return values;
    }
    // The line events the copy sets aside are in place.
    void expectLineEventsAttached()
    {
        db::Table &l = dm->tblSLedger();
        EXPECT_TRUE(l["S_PLUCODE"].onValidate);
        EXPECT_TRUE(l["S_QTY"].onValidate);
        for (const char *name : {"S_QTY", "S_COSTDISC", "S_COST", "S_COSTTOTAL"})
            EXPECT_TRUE(l[name].onChange) << name;
        EXPECT_FALSE(dm->InBulkUpdate());
    }
};

TEST_F(RetrievalTest, TheCopyTakesTheSelectedShareOfTheOrderLine)
{
    const QString order = addOrder({{"P1", 10, 10, 4, 3.00, 5.00},
                                    {"P2", 6, 6, 0, 3.00, 0},
                                    {"P3", 2, 2, 2, 3.00, 0},
                                    {"P4", 3, 3, 1, 4.00, 0, "INV9"}});
    db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'P3'");   // gone from the item master
    set([](ReceivingSettings &s) { s.setup["NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS"] = "T"; });
    const QString id = noteOfOrder();
    PurchaseRetrieval retrieval(*dm, id);
    ASSERT_TRUE(retrieval.valid());
    EXPECT_EQ(retrieval.OrderId(), order);
    EXPECT_EQ(retrieval.Copy(), 2);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(lines(id, "S_PLUCODE"), (QVariantList{"P1", "P4"}));
    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{4.0, 1.0}));
    EXPECT_EQ(lines(id, "S_COSTDISC"), (QVariantList{2.0, 0.0}));
    EXPECT_EQ(lines(id, "S_COSTTOTAL"), (QVariantList{10.0, 4.0}));
    EXPECT_EQ(lines(id, "S_SEQNO_CALL"), (QVariantList{1, 4}));
    EXPECT_EQ(lines(id, "S_AVGCOST"), (QVariantList{2.75, 2.75}));
    EXPECT_EQ(lines(id, "S_INVOICENO_CALL"), (QVariantList{"", "INV9"}));
    EXPECT_EQ(lines(id, "S_REASON"), (QVariantList{"RS", "RS"}));
    // free quantity, expiry and other cost stay empty
    for (const QVariant &v : lines(id, "S_EXPIRED"))
        EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    for (const char *column : {"S_FOC", "S_SENTQTY"})
        for (const QVariant &v : lines(id, column))
            EXPECT_EQ(v.toDouble(), 0.0) << column;
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 14.00);
    EXPECT_EQ(lines(id, "S_SEQNO"), (QVariantList{1, 2})) << "numbered on from the last line";
    expectLineEventsAttached();

    // the events are back at work: a quantity typed moves the total
    set([](ReceivingSettings &s) { s.setup["NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS"] = ""; });
    db::Table &l = dm->tblSLedger();
    l.first();
    ui::RunGuarded([&] {
        l.edit();
        l["S_QTY"].setValue(5);
        l.post();
    });
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 13.00);

    // the same order copied again into the same note is accepted
    EXPECT_EQ(PurchaseRetrieval(*dm, id).Copy(), 2);
    EXPECT_EQ(dm->LineCount(id), 4);
}

// However the copy ends, the line events and the rule on retrieved lines
// are back; lines copied before the failing one stay.
TEST_F(RetrievalTest, TheLineEventsComeBackOnEveryPath)
{
    addOrder({{"P1", 10, 10, 4, 3.00, 0}, {"P2", 6, 6, 2, 3.00, 0}});
    const QString id = noteOfOrder();
    {
        SCOPED_TRACE("a note in transit refuses the first line");
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
        EXPECT_THROW(PurchaseRetrieval(*dm, id).Copy(), db::Abort);
        EXPECT_EQ(dm->LineCount(id), 0);
        EXPECT_FALSE(dm->tblSLedger().inEditMode());
        expectLineEventsAttached();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'F' WHERE S_ID = ?", {id});
    }
    {
        SCOPED_TRACE("a database error on the second line");
        db::exec(stk(), "CREATE EXCEPTION LINE_REFUSED 'refused by the test'");
        db::exec(stk(), "CREATE TRIGGER LINE_REFUSER FOR STK_SLEDGER BEFORE INSERT AS BEGIN"
                        " IF (NEW.S_PLUCODE = 'P2' AND NEW.S_DOCUMENT = 'R') THEN EXCEPTION LINE_REFUSED; END");
        EXPECT_THROW(PurchaseRetrieval(*dm, id).Copy(), db::DbError);
        EXPECT_EQ(lines(id, "S_PLUCODE"), QVariantList{"P1"});
        EXPECT_FALSE(dm->tblSLedger().inEditMode());
        expectLineEventsAttached();
    }
}

TEST_F(RetrievalTest, SelectionsAreKeptOnTheOrderLines)
{
    const QString order = addOrder({{"P1", 10, 10, 0, 3, 0}, {"P2", 6, 0, 0, 3, 0}, {"P3", 4.5, 4.5, 0, 3, 0}});
    const QString id = noteOfOrder();
    PurchaseRetrieval retrieval(*dm, id);
    retrieval.DueAll();
    EXPECT_EQ(selections(order), (QVariantList{10.0, 0.0, 4.5}));   // nothing due: nothing selected
    // the line as the dialog shows it now
    const auto line = [&](int seqNo) {
        for (const OrderLine &l : retrieval.Lines())
            if (l.seqNo == seqNo)
                return l;
        return OrderLine{};
    };

    set([](ReceivingSettings &s) { s.setup["RECV_QTY_NOT_MORE_THAN_PO_QTY"] = "T"; });
    EXPECT_FALSE(retrieval.Select(line(1), 11));
    EXPECT_EQ(env.dialogs().last(), "Quantity Denied !\r\nSelect Quantity excess Due Quantity.");
    EXPECT_TRUE(retrieval.Select(line(1), 3.12345));   // quantity-rounded
    EXPECT_EQ(selections(order).front(), 3.123);
    set([](ReceivingSettings &s) { s.setup["RECV_QTY_NOT_MORE_THAN_PO_QTY"] = ""; });
    EXPECT_TRUE(retrieval.Select(line(3), 5.5));
    EXPECT_EQ(selections(order).back(), 5.5);

    retrieval.ClearSelections();
    EXPECT_EQ(selections(order), (QVariantList{0.0, 0.0, 0.0}));

    const struct {
        double selected, due;
        bool red;
    } shown[] = {{5.5, 4.5, true}, {5.4, 4.5, false}, {11, 10, true}, {0, 0, false}};
    for (const auto &c : shown)
        EXPECT_EQ(SelectionAboveDue(c.selected, c.due), c.red) << c.selected << " on " << c.due;
}

// Two users choose from one order at once, each typing over the selection
// their own dialog showed: one choice is stored and the other refused with
// the changed text (its dialog then shows the stored one). Written by key,
// both were told their choice was kept while one of them was lost.
TEST_F(RetrievalTest, TwoUsersChoosingFromOneOrderAtOnceNeverLoseAChoiceUnseen)
{
    const QString order = addOrder({{"P1", 10, 10, 0, 3, 0}, {"P2", 6, 6, 0, 3, 0}});
    const QString id = noteOfOrder();
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmReceiving> other(env, "other");
    PurchaseRetrieval mine(*dm, id), theirs(*other.dm, id);
    ASSERT_TRUE(mine.valid() && theirs.valid());
    constexpr int Rounds = 40;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SELQTY = ? WHERE S_ID = ?", {round % 3, order});
        const OrderLine shownMine = mine.Lines().front(), shownTheirs = theirs.Lines().front();
        bool a = false, b = false;
        testsupport::together(testsupport::guarded("mine", [&] { a = mine.Select(shownMine, 3); }),
                              testsupport::guarded("theirs", [&] { b = theirs.Select(shownTheirs, 5); }));
        EXPECT_EQ(int(a) + int(b), 1);
        EXPECT_EQ(selections(order), (QVariantList{a ? 3.0 : 5.0, round % 3 * 1.0}));
    }
    EXPECT_EQ(dialogs.all().count(documents::SelectionChangedText), Rounds);
    EXPECT_EQ(dialogs.all().size(), Rounds);
}

TEST_F(RetrievalTest, ItemsTakenFromAPurchaseInvoiceStopTheCopy)
{
    addOrder({{"P1", 10, 10, 4, 3, 0}, {"P2", 6, 6, 2, 3, 0}, {"P1", 2, 2, 0, 3, 0}});
    const QString id = noteOfOrder();
    PurchaseRetrieval retrieval(*dm, id);
    EXPECT_TRUE(retrieval.CheckInvoicedLines());
    dm->AddItem(id, "H", "P1");
    EXPECT_TRUE(retrieval.CheckInvoicedLines());   // typed lines carry no invoice
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_INVOICENO_CALL = 'INV1' WHERE S_ID = ?", {id});
    EXPECT_EQ(retrieval.InvoicedLines(), (QStringList{"P1", "P1"}));
    EXPECT_FALSE(retrieval.CheckInvoicedLines());
    const QString refNo = header(id, "S_REFNO").toString();
    EXPECT_EQ(env.dialogs().last(), "[ SKU CODE ] Found in Receiving - " + refNo + "\n\r\n\rP1\n\rP1\n\r");
}

TEST_F(RetrievalTest, ACancelledOrderIsNotOffered)
{
    addOrder({{"P1", 10, 10, 4, 3, 0}}, "C");
    const QString id = noteOfOrder();
    PurchaseRetrieval retrieval(*dm, id);
    EXPECT_FALSE(retrieval.valid());
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Cancelled !\r\nPO1");
    EXPECT_EQ(retrieval.Copy(), 0);
    EXPECT_EQ(dm->LineCount(id), 0);
}

TEST_F(RetrievalTest, TheDialogSelectsCopiesAndClears)
{
    const QString order = addOrder({{"P1", 10, 10, 0, 3.00, 5.00}, {"P2", 4.5, 4.5, 5.5, 3, 0}, {"P3", 4.5, 4.5, 5.4, 3, 0}});
    db::exec(sys(), "UPDATE MAS_STORE SET M_PURCHASE = 'PO' WHERE M_CODE = 'S01'");
    const QString id = noteOfOrder();
    TdlgPurchase dialog(*dm);
    ASSERT_TRUE(dialog.valid());
    EXPECT_TRUE(dm->InBulkUpdate());
    EXPECT_EQ(dialog.windowTitle(), "Retrieve Purchase Order");
    EXPECT_EQ(dialog.DBEdit7->text(), "PO");
    EXPECT_EQ(dialog.DBEdit1->text(), "PO1");
    EXPECT_TRUE(dialog.Label2->text().isEmpty());
    QTableWidget *grid = dialog.wwDBGrid1;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(grid->item(2, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(grid->item(0, 6)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 8)->flags() & Qt::ItemIsEditable);

    grid->item(0, 8)->setText("4");   // typed into the selection column
    EXPECT_EQ(selections(order).front(), 4.0);
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Label2->text(), " Checking ... END");
    EXPECT_EQ(lines(id, "S_COSTDISC"), (QVariantList{2.0, 0.0, 0.0}));
    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{4.0, 5.5, 5.4}));
    EXPECT_EQ(selections(order), (QVariantList{0.0, 0.0, 0.0}));
}

// The copy saved each line in a transaction of its own and then wrote the
// order line's W1 cost into it by key alone: another workstation's posting
// that came between them was written over (its posted line given another
// cost), and the rest of the copy stopped half-way.
TEST_F(RetrievalTest, APostingFromElsewhereNeverComesBetweenALineAndItsCost)
{
    addOrder({{"P1", 10, 10, 4, 3.00, 0}, {"P3", 2, 2, 2, 3.00, 0}});
    const QString id = noteOfOrder();
    // a line of its own already, so that a posting passes its checks
    ASSERT_GT(dm->AddItem(id, "H", "P2"), 0);
    const int lockWait = db::lockTimeout();
    db::setLockTimeout(1);
    testsupport::Workstation<TdmReceiving> other(env, "other");
    std::optional<documents::PostingResult> result;
    int copied = 0;
    {
        // right after the first line's save, before its cost
        testsupport::RightAfterNextSave poster(dm->tblSLedger(), "posting", [&] {
            result = documents::DocumentPosting(*other.dm, posting()).Update(id, "H");
        });
        EXPECT_NO_THROW(copied = PurchaseRetrieval(*dm, id).Copy());
    }
    db::setLockTimeout(lockWait);
    // the posting waited on the note the copy held, and was refused
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, documents::PostingResult::Changed);
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(lines(id, "S_AVGCOST").mid(1), (QVariantList{2.75, 2.75}));
    // the note posts whole afterwards
    EXPECT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done);
}
