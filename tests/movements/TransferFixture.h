/*
 * TransferTest builds the stock and the module for a transfer from S01 to S02. A test sets
 * balances with stockRow, creates the held document with transferWith, posts it, and compares
 * rows, serial numbers and statuses. The helpers that read everything, allRows and allSerials,
 * sort their results, so a list taken before an action can be compared directly with one taken
 * after it. The transfer settings belong to the registered hooks and are renewed in SetUp.
 */
#pragma once
// A transfer from S01 to S02 on real databases: both stores, a few items
// (normal, package of a component, non-inventory, serial-tracked) and
// helpers that read both stores' balance rows.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/TransferHooks.h"

class TransferTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        addStore("S02");
        // The items cover the types a transfer treats apart: HM, NM and SI, and one NM item that
        // is tracked by serial number.
        addItem("K1", "HM", 9.0);     // a package of C1
        addItem("C1", "NM", 0.6);
        addItem("SI1", "SI", 1.0);
        addItem("SN1", "NM", 5.0, "T");
        // One K1 consists of 2 C1, so a transfer of 3 K1 stands for 6 C1.
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('K1', '1', 'K1-1', 'C1', '1', 'C1-1', 2)");
        // Starts from fresh settings and then switches on the two options under test; the
        // assignment must come first or it would undo them.
        hooks()->transfer = movements::TransferSettings();
        hooks()->transfer.updateAvgCostStore = true;
        hooks()->transfer.serialNumber = true;
        dm = std::make_unique<TdmTransferOut>(sys(), app(), stk());
        dm->Store = "S01";
    }
    void TearDown() override
    {
        // The module is released before the base TearDown unregisters the movement kinds.
        dm.reset();
        MovementTest::TearDown();
    }

    std::shared_ptr<movements::TransferHooks> hooks() { return movements::RegisteredTransferHooks(); }

    // Takes the line's total cost and not its unit cost; transferWith works out the unit cost.
    // Serial numbers are optional.
    struct TransferLine {
        QString plucode;
        double qty;
        double costTotal;
        double avgCost;
        QStringList serials = {};
    };
    // A held transfer from S01 to S02 with these lines.
    QString transferWith(const std::vector<TransferLine> &lines)
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> inputs;
        for (const TransferLine &l : lines) {
            // The unit cost is the total divided by the quantity: 4 pieces for 10 give 2.5. A
            // quantity of 0 gives a cost of 0 and avoids the division.
            documents::LineInput in = line(l.plucode, l.qty, l.qty ? l.costTotal / l.qty : 0);
            // The total is also passed on as given, so it does not have to be rebuilt from a unit
            // cost that may not divide evenly.
            in.values = {{"S_COSTTOTAL", l.costTotal}, {"S_AVGCOST", l.avgCost}};
            inputs.push_back(in);
        }
        EXPECT_TRUE(dm->AddLines(id, "H", inputs));
        // Counts from 1 in the order of the lines, to match the S_SEQNO of a new document; a
        // serial number is tied to its line by that number.
        int seq = 0;
        for (const TransferLine &l : lines) {
            ++seq;
            for (const QString &sn : l.serials)
                db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                         {id, seq, l.plucode + "-1", sn});
        }
        return id;
    }
    // The store's row of the item: balance, average cost.
    void stockRow(const QString &store, const QString &plucode, double balance, double avgCost)
    {
        // Creates or replaces the balance and average of one store's row. The counters are not
        // named, so they keep their values in an existing row.
        db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_AVGCOST) VALUES (?, ?, '1', ?, ?, ?) MATCHING (S_STORE, S_PLULINKID)",
                 {store, plucode, plucode + "-1", balance, avgCost});
    }
    // Balance, the eight transfer counters and the average cost of a row;
    // empty when the store has none.
    db::Row row(const QString &store, const QString &plucode)
    {
        // The order of the columns is the index order tests use: balance 0, the out counters 1 to
        // 4, the in counters 5 to 8, average cost 9.
        const auto rows = db::rows(stk(),
                                   "SELECT S_BALANCE, S_TRFOUT, S_TRFOUT_COST, S_YTRFOUT, S_YTRFOUT_COST, S_TRFIN,"
                                   " S_TRFIN_COST, S_YTRFIN, S_YTRFIN_COST, S_AVGCOST FROM STK_MOVEMENT"
                                   " WHERE S_STORE = ? AND S_PLULINKID = ?",
                                   {store, plucode + "-1"});
        if (rows.empty())
            return {};
        db::Row r = rows.front();
        // Counters that were never written are null; turning them into 0.0 and the rest into
        // doubles lets a test compare numbers without null cases.
        for (QVariant &v : r)
            v = v.isNull() ? QVariant(0.0) : QVariant(v.toDouble());
        return r;
    }
    // Every balance row, for comparing before and after.
    std::vector<db::Row> allRows()
    {
        return db::rows(stk(), "SELECT S_STORE, S_PLULINKID, S_BALANCE, S_TRFOUT, S_TRFOUT_COST, S_TRFIN, S_TRFIN_COST,"
                               " S_AVGCOST FROM STK_MOVEMENT ORDER BY S_STORE, S_PLULINKID");
    }
    std::vector<db::Row> allSerials()
    {
        return db::rows(stk(), "SELECT S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_DOCUMENT_IN, S_REFNO_IN"
                               " FROM STK_MOVEMENT_SN ORDER BY S_PLULINKID, S_SN");
    }
    QString status(const QString &id) { return column("STK_MLEDGER", "S_STATUS", id); }
    // One status per line in line order, which shows whether all lines changed together with the
    // header.
    QStringList lineStatuses(const QString &id)
    {
        QStringList result;
        for (const db::Row &r : db::rows(stk(), "SELECT S_STATUS FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            result << r.at(0).toString();
        return result;
    }
    // The document mark of the sending store S01, trimmed because the column may be padded with
    // blanks.
    QString mark()
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed();
    }
    documents::PostingSettings posting(const QString &stockPost = "Y") const
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }

    // Ready after SetUp with S01 as its store; transferWith creates its documents through it.
    std::unique_ptr<TdmTransferOut> dm;
};
