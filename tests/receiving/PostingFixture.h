/*
 * Lets a test write purchase orders, stock figures and special items straight into the databases,
 * then build a held note and post it. A typical path is order() and setBalance() for the starting
 * state, noteOf() for the note, fromOrder() to tie the two, post(), and then reads of the
 * movement, order and store rows. The base fixture sets up first, since the data module and the
 * store, item and supplier rows come from it. Process-wide posting state is changed for the test
 * and put back afterwards.
 */
#pragma once
// The receiving fixture with what a posting needs besides: purchase orders
// of the store with their commitments, package and serial-tracked items,
// the posting's own switches, and its pause recorded instead of waited.
#include "ReceivingFixture.h"
#include "LineTyping.h"

#include "receiving/ReceivingPosting.h"
#include "shell/StoreLock.h"

#include <utility>
#include <vector>

class ReceivingPostingTest : public ReceivingTest {
protected:
    void SetUp() override
    {
        ReceivingTest::SetUp();
        hooks = receiving::RegisteredReceivingHooks();
        ASSERT_TRUE(hooks);
        // The hooks are shared with the posting code, so the lengths of its pauses land in this
        // test's list in the order asked for. The lambda holds this and must not be called once
        // the test object is gone.
        hooks->options.pause = [this](int ms) { pauses.push_back(ms); };
        receiving::RegisteredPostingSteps() = {};
        // The old values must be read before the two assignments below, as TearDown writes them
        // back for whatever test runs next in the process.
        savedCostMethod = COST_METHOD;
        savedSerial = SERIAL_NUMBER;
        COST_METHOD = "AVERAGE";
        SERIAL_NUMBER = "F";
    }
    void TearDown() override
    {
        // Steps a test registered are dropped here, and SetUp clears them too, so a test starts
        // with none even if something else left some behind.
        receiving::RegisteredPostingSteps() = {};
        COST_METHOD = savedCostMethod;
        SERIAL_NUMBER = savedSerial;
        ReceivingTest::TearDown();
    }

    // Differs from SetUp only in case: this one adds or overwrites a single entry of the module's
    // setup map and leaves the other settings as they are.
    void setup(const QString &key, const QString &value)
    {
        set([&](receiving::ReceivingSettings &s) { s.setup[key] = value; });
    }

    // A posted purchase order of S01 (S_REFNO refNo) of SUP1 with lines of
    // these items and quantities, all still due; `committed`: its posting
    // added them to the store's incoming commitment.
    QString order(const QString &refNo, const std::vector<std::pair<QString, double>> &items, bool committed,
                  const QString &invoiceNo = QString(), const QString &letter = "P")
    {
        // For example, refNo "1001" with the default letter gives "S01-P-1001-S01"; a second order
        // with the same letter and number would get the same id.
        const QString id = "S01-" + letter + "-" + refNo + "-S01";
        db::exec(stk(),
                 "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_DATE, S_STATUS, S_SUPPLIER,"
                 " S_SETTLE, S_COMMIT_ADDED, S_INVOICENO) VALUES (?, 'S01', ?, ?, ?, 'P', 'SUP1', 'N', ?, ?)",
                 {id, letter, refNo, QDateTime(QDate(2026, 1, 5), QTime()), committed ? "T" : "F", invoiceNo});
        int seq = 0;
        for (const auto &[plulinkid, qty] : items) {
            // Items are given by link id here, not by item code: "P1-1" splits into code "P1" and
            // link code "1". Everything after the first dash belongs to the link code.
            const QString plucode = plulinkid.section('-', 0, 0), linkcode = plulinkid.section('-', 1);
            db::exec(stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE,"
                     " S_LINKCODE, S_PLULINKID, S_QTY, S_SENTQTY, S_DUEQTY, S_INVOICENO)"
                     " VALUES (?, ?, ?, ?, 'S01', 'P', ?, ?, ?, ?, 0, ?, ?)",
                     {id, ++seq, letter, refNo, plucode, linkcode, plulinkid, qty, qty, invoiceNo});
            if (committed)
                addCommit(plulinkid, qty);
        }
        return id;
    }
    // Adds to the commitment already there, so an order with two lines of one item, 3 and 4, ends
    // at 7 more than before. The insert runs only when the update touched no row, that is, when
    // the store has no movement row for the item yet.
    void addCommit(const QString &plulinkid, double qty)
    {
        if (db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_IN = S_COMMIT_IN + ? WHERE S_STORE = 'S01'"
                            " AND S_PLULINKID = ?",
                     {qty, plulinkid}) == 0)
            db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_COMMIT_IN)"
                            " VALUES ('S01', ?, ?, ?, ?)",
                     {plulinkid.section('-', 0, 0), plulinkid.section('-', 1), plulinkid, qty});
    }
    // The note takes its lines from the order (its number in the header,
    // the order lines' numbers in the lines, in order).
    void fromOrder(const QString &note, const QString &orderRefNo)
    {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = ? WHERE S_ID = ?", {orderRefNo, note});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO_CALL = S_SEQNO WHERE S_ID = ?", {note});
    }
    // Writes the cell directly, without the line rules and totals that TypeIntoLine goes through,
    // so related figures do not follow. The column name is joined into the statement because SQL
    // cannot bind a name; the value is bound.
    void setLine(const QString &id, int seqNo, const QString &column, const QVariant &value)
    {
        db::exec(stk(), "UPDATE STK_SLEDGER SET " + column + " = ? WHERE S_ID = ? AND S_SEQNO = ?", {value, id, seqNo});
    }
    // Replaces balance and average cost, unlike addCommit, which accumulates; a missing movement
    // row is created.
    void setBalance(const QString &plulinkid, double balance, double average)
    {
        if (db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = ?, S_AVGCOST = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                     {balance, average, plulinkid}) == 0)
            db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                            " VALUES ('S01', ?, ?, ?, ?, ?)",
                     {plulinkid.section('-', 0, 0), plulinkid.section('-', 1), plulinkid, balance, average});
    }
    QVariant movement(const QString &plulinkid, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                          {plulinkid});
    }
    QVariant orderLine(const QString &orderId, int seqNo, const QString &column)
    {
        return line(orderId, seqNo, column);
    }
    // An item of another type ("SI", "HM"); a package gets its components.
    void addTyped(const QString &plucode, const QString &type, const QString &costEffect = "F")
    {
        // The item is first made as an ordinary one of type "NM" with the fixture's usual costs,
        // and then only its type and cost effect are changed.
        addItem(plucode);
        db::exec(app(), "UPDATE MAS_STOCK SET M_TYPE = ?, M_COST_EFFECT = ? WHERE M_PLUCODE = ?",
                 {type, costEffect, plucode});
    }
    // Takes item codes and appends link "1" to both, matching the ids addItem gives. With "K1",
    // "P1" and 2, the row ties package "K1-1" to component "P1-1" with quantity 2.
    void addComponent(const QString &package, const QString &component, double units)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                 {package, package + "-1", component, component + "-1", units});
    }
    // A held note of SUP1 with one line per item code given.
    QString noteOf(const std::vector<std::pair<QString, double>> &items)
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        for (const auto &[plucode, qty] : items) {
            // Takes an item code such as "P1", where order() wants the link id "P1-1". A failed
            // step is reported with EXPECT, since ASSERT cannot be used in a function that returns
            // a value, so the note comes back even when a line is missing.
            const int seq = dm->AddItem(id, "H", plucode);
            EXPECT_GT(seq, 0) << plucode.toStdString();
            if (qty != 1) {
                EXPECT_TRUE(TypeIntoLine(*dm, id, seq, receiving::Typed::Qty, qty));
            }
        }
        return id;
    }
    documents::PostingResult post(const QString &id,
                                  receiving::PostSender sender = receiving::PostSender::Batch)
    {
        // The posting is given no id of its own, so the module's current note has to be the one
        // meant.
        dm->CurrentId = id;
        return receiving::PostReceiving(*dm, sender, posting(), {});
    }
    QString storeMark()
    {
        // Starts empty, as the base fixture inserts the store with an empty mark; trimming keeps
        // padding out of comparisons.
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed();
    }
    int costLogRows()
    {
        // Counts the whole table, so a test about one posting among several should compare the
        // count before and after.
        return db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM STK_STOCKCOST_LOG").toInt();
    }

    std::shared_ptr<receiving::ReceivingPostingHooks> hooks;
    std::vector<int> pauses;
    QString savedCostMethod, savedSerial;
};
