/*
 * Builds sales documents, posts them and reads back what the posting wrote, on top of the
 * databases that SalesTest fills. A test makes a document with delivery() or fromOrder(), posts it
 * with post() and then looks at stock movement, line columns, serials or dialog texts. Each
 * document gets its own module, and post() takes the newest one, so a delivery has to be posted
 * before another document is made. The posting switches sit in hooks shared with the registered
 * kind, which SetUp resets for each test.
 */
#pragma once
// Deliveries on real databases: held documents of C1 in S01 with lines of
// the fixture's items, the delivery's posting switches set by the test, and
// the stock log on.
#include "SalesFixture.h"

#include "documents/DocumentPosting.h"
#include "sales/SalesPosting.h"

// One wanted line: {"P1", 3, 1} becomes a line of item P1 with quantity 3 whose S_SEQNO_CALL is 1.
struct Delivered {
    QString plucode;
    double qty;
    // 0 leaves S_SEQNO_CALL as AddItem wrote it.
    int seqNoCall = 0;
};

class DeliveryFixture : public SalesTest {
protected:
    void SetUp() override
    {
        // Must run first: it registers the sales kinds, and hooks() below looks up the kind "D".
        SalesTest::SetUp();
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        saveStockPost = STOCK_POST;
        hooks()->delivery = sales::DeliveryPostingSettings{};
    }
    void TearDown() override
    {
        STOCK_POST = saveStockPost;
        sales::SetDeliveryExport({});
        SetLogSettings(LogSettings());
        SalesTest::TearDown();
    }
    // The pointer shares the registered kind's own object, so a switch changed through it holds
    // for later postings too. The cast gives null if the kind carries hooks of another type.
    static std::shared_ptr<sales::DeliveryHooks> hooks()
    {
        return std::dynamic_pointer_cast<sales::DeliveryHooks>(documents::FindKind("D")->hooks);
    }
    static documents::PostingSettings posting(const QString &stockPost = "Y")
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        s.dateMessage = false;
        return s;
    }
    // A held document of the letter and C1 with these lines.
    QString held(sales::TdmSalesDocument &m, const std::vector<Delivered> &lines)
    {
        const QString id = document(m);
        for (const Delivered &o : lines) {
            const int seq = m.AddItem(id, "H", o.plucode);
            // EXPECT lets the test run on after a refused item; the dialog texts in the message
            // tell why it was refused.
            EXPECT_GT(seq, 0) << env.dialogs().texts().join(" | ").toStdString();
            EXPECT_TRUE(m.ChangeLine(id, "H", seq, sales::LineField::Qty, o.qty));
            if (o.seqNoCall != 0)
                db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO_CALL = ? WHERE S_ID = ? AND S_SEQNO = ?",
                         {o.seqNoCall, id, seq});
        }
        return id;
    }
    QString delivery(const std::vector<Delivered> &lines) { return held(module("D"), lines); }
    // A posted sales order of these lines (its commitments made).
    QString salesOrder(const std::vector<Delivered> &lines)
    {
        sales::TdmSalesDocument &s = module("S");
        const QString id = held(s, lines);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000000' WHERE S_ID = ?", {id});
        EXPECT_EQ(documents::DocumentPosting(s, posting()).Update(id), documents::PostingResult::Done)
            << env.dialogs().texts().join(" | ").toStdString();
        return id;
    }
    // A delivery taken from the order (its lines' S_SEQNO_CALL given).
    QString fromOrder(const QString &orderId, const std::vector<Delivered> &lines)
    {
        // Created after the order, so its module is the last in the list and post() picks it.
        const QString id = delivery(lines);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = ? WHERE S_ID = ?", {header(orderId, "S_REFNO"), id});
        return id;
    }
    documents::PostingResult post(const QString &id, const QString &stockPost = "Y")
    {
        // Needs at least one module, and the last one created must be the one that made this id.
        return documents::DocumentPosting(*modules.back(), posting(stockPost)).Update(id);
    }
    // The column name becomes part of the SQL text, since only values can be bound. A null value
    // reads as 0.
    double movement(const QString &plulinkid, const QString &column, const QString &store = "S01")
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                          {store, plulinkid})
            .toDouble();
    }
    // Ordered by S_SEQNO, so the list index follows the order of the lines.
    QVariantList lineValues(const QString &id, const QString &column)
    {
        QVariantList v;
        for (const db::Row &r :
             db::rows(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            v << r.at(0);
        return v;
    }
    QString storeMark()
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed();
    }
    QString invoiceCounter()
    {
        return db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'INVC' AND S_DOCUMENT = 'D'")
            .toString();
    }
    void addSerial(const QString &plulinkid, const QString &serial, const QString &status)
    {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN) VALUES (?, ?,"
                        " 'S01', ?, 'S01')",
                 {plulinkid, serial, status});
    }
    QString serialStatus(const QString &plulinkid, const QString &serial)
    {
        return db::scalar(stk(), "SELECT S_STATUS FROM STK_MOVEMENT_SN WHERE S_PLULINKID = ? AND S_SN = ?",
                          {plulinkid, serial})
            .toString()
            .trimmed();
    }
    QStringList texts() { return env.dialogs().texts(); }
    std::string shown() { return env.dialogs().texts().join(" | ").toStdString(); }

    QString saveStockPost;
};
