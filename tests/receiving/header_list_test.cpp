// The note list of "List Viewing" shows the supplier, the totals and the
// purchase order each note receives, with the order's date.
#include "ReceivingWindowFixture.h"

#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTableView>
#include <QAction>
#include <QTest>

// The test works through the real window: it makes a note in the Hold folder, writes the supplier,
// order number and remark straight into the database, reloads the folder and opens the list. It
// then compares the visible captions in order and the text of the note's own row.
TEST_F(ReceivingWindowFixture, TheNoteListShowsTheSupplierTotalsAndThePurchaseOrderWithItsDate)
{
    grant({"RECEIV", "HOLDDC"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString id = dm.NewDocument();
    db::Database stk = env.db("POSSTK");
    // The order's S_REFNO equals the S_REFNO_CALL given to the note below, and the note itself is
    // given no order date. The S_DATE here, 14 March 2026, is what P.O.Date must show as
    // 14/03/2026.
    db::exec(stk,
             "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_REFNO, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_DATE)"
             " VALUES ('PO-ONE', 'P', '0000000042', 'S01', 'S01', 'P', ?)",
             {QDateTime(QDate(2026, 3, 14), QTime(0, 0))});
    db::exec(stk, "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_REFNO_CALL = '0000000042', S_REMARK = 'Dock 2'"
                  " WHERE S_ID = ?",
             {id});
    // Selecting the row that is already current signals no change, so the test goes by way of
    // InBox to make Hold load the values written by SQL.
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));

    form->resize(1366, 768);
    form->show();
    ASSERT_EQ(form->ListViewing1->shortcut(), QKeySequence("Shift+Down"));
    form->ListViewing1->trigger();
    QTableView *list = form->wwDBGrid1;
    EXPECT_TRUE(list->isVisibleTo(form));
    QAbstractItemModel *m = list->model();
    QStringList captions;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!list->isColumnHidden(c))
            captions << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Ref.No.", "Process At", "Doc.Date", "Supplier", "Item Disc.", "Sub.Total",
                                     "Sub.Disc.", "Grd.Total", "Status", "P.O.", "P.O.Date", "Remarks"}));
    // recNo counts from 1 and model rows from 0.
    const int row = dm.tblMLedger().recNo() - 1;
    const auto shown = [&](const QString &caption) {
        const int c = int(captions.indexOf(caption));
        // An unknown caption gives an empty text, so the comparison fails instead of reading a
        // wrong cell.
        return c < 0 ? QString() : m->data(m->index(row, c)).toString();
    };
    EXPECT_EQ(shown("Supplier"), "SUP1");
    EXPECT_EQ(shown("P.O."), "0000000042");
    EXPECT_EQ(shown("P.O.Date"), "14/03/2026");
    EXPECT_EQ(shown("Remarks"), "Dock 2");
}
