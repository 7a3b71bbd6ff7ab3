// An item code typed over a saved line of a quotation, a sales order or a
// delivery: the line is filled again for the new item as a new line would be,
// inside the line write's own transaction with its status test; refusals
// leave the old line as it was.
#include "SalesFixture.h"

#include "sales/SalesPosting.h"
#include "sales/frm_SalesDocument.h"

#include "documents/DocumentPosting.h"
#include "documents/LineItemBox.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "shell/FeatureRegistry.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/Races.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>

using namespace sales;

namespace {

QString lineOf(db::Database stk, const QString &id, int seqNo)
{
    const auto r = db::rows(stk, "SELECT S_PLUCODE, S_QTY, S_PRICE, S_TOTAL FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                            {id, seqNo});
    if (r.empty())
        return "none";
    return QString("%1 x%2 @%3 =%4")
        .arg(r.front().at(0).toString().trimmed())
        .arg(r.front().at(1).toDouble())
        .arg(r.front().at(2).toDouble())
        .arg(r.front().at(3).toDouble());
}

} // namespace

// Both letters: the line takes the new item's figures as a new line does
// (quantity 1, no discount, the price of the customer's level, the cost,
// the item's tax, nothing sent, its description), the order's line loses its
// quotation line, and the header totals follow. Refusals keep the line.
TEST_F(SalesTest, ItemTypedOverASavedLineFillsItAgain)
{
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    addItem("OLD", "NM", 1, "F", 0, 0, QString(), "F");
    addItem("CSP", "CS", 1, "F", 0, 0, "GRID1");
    SalesSettings gst;
    gst.showGst = true;
    for (const QString letter : {"Q", "S"}) {
        SCOPED_TRACE(letter.toStdString());
        TdmSalesDocument &m = module(letter, gst);
        const QString id = document(m);
        ASSERT_EQ(m.AddItem(id, "H", "P1"), 1);
        ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Qty, 3));
        ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Discount, 2));
        // as if retrieved from a quotation and partly sent
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO_CALL = 4, S_SENTQTY = 1 WHERE S_ID = ?", {id});
        ASSERT_EQ(lineOf(stk(), id, 1), "P1 x3 @10 =28");

        EXPECT_EQ(m.ChangeLineItem(id, "H", 1, " P2 "), TdmSalesDocument::ItemOutcome::Filled);
        EXPECT_EQ(lineOf(stk(), id, 1), "P2 x1 @20 =20");
        EXPECT_EQ(line(id, 1, "S_PLULINKID").toString().trimmed(), "P2-00");
        EXPECT_DOUBLE_EQ(line(id, 1, "S_DISCOUNT").toDouble(), 0);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 4);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 4);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 0);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), 1);
        EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 0);
        EXPECT_EQ(line(id, 1, "S_DESC").toString().trimmed(), "Item P2");
        EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString().trimmed(), "SR");
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 1.2);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 21.2) << "the line with its tax";
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);

        struct Refusal {
            const char *typed;
            QStringList texts;
            QStringList matrices;
            TdmSalesDocument::ItemOutcome outcome;
        };
        for (const Refusal &r : {Refusal{"NOPE", {SkuNotFoundText}, {}, TdmSalesDocument::ItemOutcome::Refused},
                                 Refusal{"OLD", {InactiveItemText}, {}, TdmSalesDocument::ItemOutcome::Refused},
                                 Refusal{"CSP", {}, {"CSP"}, TdmSalesDocument::ItemOutcome::Matrix}}) {
            SCOPED_TRACE(r.typed);
            env.dialogs().clear();
            form.matrices.clear();
            EXPECT_EQ(m.ChangeLineItem(id, "H", 1, r.typed), r.outcome);
            EXPECT_EQ(env.dialogs().texts(), r.texts);
            EXPECT_EQ(form.matrices, r.matrices);
            EXPECT_EQ(lineOf(stk(), id, 1), "P2 x1 @20 =20");
        }
    }
}

// A delivery: a serial-tracked line keeps its item ("Change Denied!..."); a
// committed line gives the old item's reservation back in the same
// transaction and waits, uncommitted, for the next "Send Commit"; a
// document being packed refuses the change.
TEST_F(SalesTest, ItemTypedOverADeliveryLine)
{
    addItem("SN1", "NM", 1, "T");
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "SN1"), 1);
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 2);
    env.dialogs().clear();
    EXPECT_EQ(d.ChangeLineItem(id, "H", 1, "P2"), TdmSalesDocument::ItemOutcome::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{SerialChangeText});
    EXPECT_EQ(line(id, 1, "S_PLUCODE").toString().trimmed(), "SN1");

    setBalance("P1-00", 10, 5);
    setBalance("P2-00", 10, 1);
    ASSERT_TRUE(d.ChangeLine(id, "H", 2, LineField::Qty, 5));
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT' WHERE S_ID = ? AND S_SEQNO = 2", {id});
    EXPECT_EQ(d.ChangeLineItem(id, "H", 2, "P2"), TdmSalesDocument::ItemOutcome::Filled);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0) << "the old item's reservation is given back";
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 1) << "nothing reserved on the new item yet";
    EXPECT_EQ(line(id, 2, "S_SUPPLIER").toString().trimmed(), "");
    EXPECT_DOUBLE_EQ(line(id, 2, "S_FOC").toDouble(), 1);
    EXPECT_EQ(lineOf(stk(), id, 2), "P2 x1 @20 =20");

    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    EXPECT_EQ(d.ChangeLineItem(id, "H", 2, "P1"), TdmSalesDocument::ItemOutcome::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
    EXPECT_EQ(line(id, 2, "S_PLUCODE").toString().trimmed(), "P2");
}

// One user changes an order line's item while another posts the order:
// the change lands before the posting (and is posted with the order) or is
// refused with the status test's text; no held line is left in a posted order, and the order's
// commitment is on the item its posted line holds.
TEST_F(SalesTest, ItemChangeRacesTheOrdersPosting)
{
    TdmSalesDocument &setup = module("S");
    const QString id = document(setup);
    ASSERT_EQ(setup.AddItem(id, "H", "P1"), 1);
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    modules.clear();
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmSalesOrder> a(env, "A"), b(env, "B");
    TdmSalesDocument::ItemOutcome changed = TdmSalesDocument::ItemOutcome::Refused;
    documents::PostingResult posted{};
    documents::PostingSettings posting;
    posting.stockPost = "Y";
    posting.confirm = false;
    testsupport::together([&] { changed = a.dm->ChangeLineItem(id, "H", 1, "P2"); },
                          [&] { posted = documents::DocumentPosting(*b.dm, posting).Update(id, "H"); });
    const bool changeWon = changed == TdmSalesDocument::ItemOutcome::Filled;
    const bool postingWon = posted == documents::PostingResult::Done;
    ASSERT_TRUE(changeWon || postingWon) << dialogs.all().join(" | ").toStdString();
    // the loser, if any, was told that the document changed under it
    EXPECT_EQ(dialogs.all(), changeWon && postingWon ? QStringList() : QStringList{documents::DocumentChangedText});
    const QString item = line(id, 1, "S_PLUCODE").toString().trimmed();
    EXPECT_EQ(item, changeWon ? "P2" : "P1");
    EXPECT_EQ(header(id, "S_STATUS").toString().trimmed(), postingWon ? "P" : "H");
    EXPECT_EQ(line(id, 1, "S_STATUS").toString().trimmed(), postingWon ? "P" : "H");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), postingWon && item == "P1" ? 1 : 0);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), postingWon && item == "P2" ? 1 : 0);
}

// ---- the line grid ----------------------------------------------------------------------

class LineItemChangeWindowTest : public DocumentWindowTest {
protected:
    LineItemChangeWindowTest() : DocumentWindowTest("Q") {}
    void RegisterKindAndWindows() override
    {
        RegisterSalesKinds();
        RegisterSalesWindows();
    }
    void ResetGlobals() override
    {
        documents::UnregisterKind("S");
        documents::UnregisterKind("D");
    }
    db::Database stk() { return env.db("POSSTK"); }
    void addItem(const QString &plucode, double unitCost, double price, const QString &pack, const QString &type = "NM",
                 const QString &cs = QString())
    {
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_CS,"
                 " M_ACTIVE, M_STOCKPACK) VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, 'F', 0, 0,"
                 " ?, 'T', ?)",
                 {plucode, plucode + "-00", "Item " + plucode, plucode + "-00", unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, cs, pack});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                                   " M_QTY, M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {plucode, price, plucode + "-00"});
    }
    int columnOf(const QString &field) const
    {
        const ui::DatasetModel *model = ui::gridModel(form->wwDBGrid2);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                return c;
        return -1;
    }
    QString shown(int row, const QString &field) const
    {
        QAbstractItemModel *model = form->wwDBGrid2->model();
        return model->data(model->index(row, columnOf(field))).toString().trimmed();
    }
    static bool waitFor(const std::function<bool()> &done)
    {
        for (int i = 0; i < 100 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    // Types a code over the first line's code cell as a user does: the cell
    // clicked, the first key opens the item box, the rest typed into it, Enter.
    void typeOver(const QString &code)
    {
        QTableView *grid = form->wwDBGrid2;
        grid->setFocus();
        const QModelIndex cellIndex = grid->model()->index(0, columnOf("S_PLUCODE"));
        grid->scrollTo(cellIndex);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cellIndex).center());
        QTest::keyClicks(grid, code.left(1));
        auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr) << "the code cell of a saved line opens its item box";
        ASSERT_TRUE(grid->isAncestorOf(cell));
        ASSERT_EQ(cell->text(), code.left(1)) << "the key typed replaces the old code";
        QTest::keyClicks(cell, code.mid(1));
        QTest::keyClick(cell, Qt::Key_Return);
    }

    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
        addItem("P1", 2, 10, "BOX");
        addItem("P2", 4, 20, "PCS");
        addItem("CS1", 2, 10, "PCS", "CS", "GRID1");
        grant({"QUOTAT"});
        form = dynamic_cast<TfrmSalesDocument *>(window->RunCommand("biQuotationClick"));
        ASSERT_NE(form, nullptr);
        form->lvStockMainOL->setCurrentRow(1);
        form->lvStockMainOLSelectItem(1);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        TdmSalesDocument &dm = form->module();
        id = dm.NewSalesDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        ASSERT_EQ(dm.AddItem(id, "H", "P1"), 1);
        ASSERT_TRUE(dm.ChangeLine(id, "H", 1, LineField::Qty, 3));
        dm.RefreshDatasets();
        ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
        form->ApplyLineGridEditability();
        ASSERT_EQ(form->wwDBGrid2->model()->rowCount(), 1);
        ASSERT_NE(form->wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);
        env.dialogs().clear();
    }

    TfrmSalesDocument *form = nullptr;
    QString id;
};

// Typed over, a saved line becomes the new item's line in the table and in
// the grid, and the cursor moves on to its quantity; codes the rules refuse
// leave the old line in both, and so does a code typed after another user
// posted the document.
TEST_F(LineItemChangeWindowTest, ACodeTypedOverASavedLineChangesItsItem)
{
    db::Table &lines = form->module().tblSLedger();
    typeOver("P2");
    ASSERT_TRUE(waitFor([&] { return lineOf(stk(), id, 1) == "P2 x1 @20 =20" && !lines.inEditMode(); }))
        << lineOf(stk(), id, 1).toStdString() << " " << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 20);
    ASSERT_TRUE(waitFor([&] { return shown(0, "S_PLUCODE") == "P2"; }));
    EXPECT_EQ(shown(0, "StockPack"), "PCS");
    EXPECT_EQ(shown(0, "Description"), "Item P2");
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 1);
    EXPECT_TRUE(waitFor([&] { return form->wwDBGrid2->currentIndex().column() == columnOf("S_QTY"); }));

    struct Refusal {
        const char *typed;
        QString text;
        const char *postedBy;   // the status another user gave the document meanwhile
    };
    for (const Refusal &r : {Refusal{"NOPE", SkuNotFoundText, "H"},
                             Refusal{"P1", documents::DocumentChangedText, "P"}}) {
        SCOPED_TRACE(r.typed);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {r.postedBy, id});
        env.dialogs().clear();
        typeOver(r.typed);
        ASSERT_TRUE(waitFor([&] { return !env.dialogs().texts().isEmpty() && !lines.inEditMode(); }));
        EXPECT_EQ(env.dialogs().texts(), QStringList{r.text});
        EXPECT_EQ(lineOf(stk(), id, 1), "P2 x1 @20 =20");
        if (QString(r.postedBy) == "H") {
            EXPECT_TRUE(waitFor([&] { return shown(0, "S_PLUCODE") == "P2"; })) << shown(0, "S_PLUCODE").toStdString();
        }
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
        form->module().RefreshDatasets();
        form->module().tblMLedger().locate("S_ID", id);
        form->ApplyLineGridEditability();
    }

    // a colour-size parent typed over the line opens its matrix once the
    // entry has ended; the line stays as it was
    QStringList opened;
    form->matrixEntry = [&](const QString &document, const QString &parent) {
        opened << document + "/" + parent;
        return false;
    };
    env.dialogs().clear();
    typeOver("CS1");
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); })) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(opened, QStringList{id + "/CS1"});
    EXPECT_EQ(lineOf(stk(), id, 1), "P2 x1 @20 =20");

    // an item picked from the box's list changes the saved line the same way
    ASSERT_TRUE(waitFor([&] { return !lines.inEditMode(); }));
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));
    const documents::PickedItem p1{"P1", "P1-00", "", 0, 0};
    form->LookupComboDg1CloseUp(&p1);
    EXPECT_EQ(lineOf(stk(), id, 1), "P1 x1 @10 =10");
    EXPECT_EQ(shown(0, "StockPack"), "BOX");
}
