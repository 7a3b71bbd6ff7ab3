// Posting a transfer through the engine on real databases: both stores'
// balance rows and counters, package components on both sides, average
// costs, serials moving between the stores, lock only, and a roll-back that
// leaves both stores untouched.
#include "TransferFixture.h"

#include <map>
#include <stdexcept>

using namespace documents;

namespace {
const db::Row Untouched{};
}

// Five pieces move at a line cost of 10.00, so S01 goes from 20 to 15 and S02 from 3 to 8. Both
// sides book the line's 10.00, not 5 times either store's average. The destination's average
// becomes the line's 1.80 outright; a weighted one would be (3 x 1.50 + 10) / 8 = 1.8125.
TEST_F(TransferTest, TheWorkedExampleMovesBothStoresInOnePosting)
{
    stockRow("S01", "P1", 20, 1.70);
    stockRow("S02", "P1", 3, 1.50);
    const QString id = transferWith({{"P1", 5, 10.00, 1.80}});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
    //                          bal  out  outC  yout youtC in  inC  yin  yinC avg
    EXPECT_EQ(row("S01", "P1"), (db::Row{15.0, 5.0, 10.0, 5.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1.70}));
    EXPECT_EQ(row("S02", "P1"), (db::Row{8.0, 0.0, 0.0, 0.0, 0.0, 5.0, 10.0, 5.0, 10.0, 1.80}));
    EXPECT_EQ(status(id), "P");
    EXPECT_EQ(lineStatuses(id), QStringList{"P"});
    EXPECT_EQ(mark(), "");
    // The first log entry is left out of the comparison, so this pins down what follows it: one
    // Post and nothing more.
    EXPECT_EQ(logActions().mid(1), QStringList{"Post"});
}

// A package line leaves the balance and counters of K1 alone and moves C1 instead: 5 packages of 2
// make 10 pieces, costed at 10 x 1.20 = 12 going out and 10 x 0.70 = 7 coming in. K1's own row at
// the destination still takes the line's average of 1.80.
TEST_F(TransferTest, APackageMovesItsComponentOnBothSidesAndKeepsItsOwnRows)
{
    stockRow("S01", "K1", 4, 9.0);
    stockRow("S02", "K1", 1, 9.0);
    stockRow("S01", "C1", 30, 1.20);
    stockRow("S02", "C1", 4, 0.70);
    const QString id = transferWith({{"K1", 5, 10.00, 1.80}});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    EXPECT_EQ(row("S01", "K1"), (db::Row{4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 9.0}));
    EXPECT_EQ(row("S02", "K1"), (db::Row{1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.80}));
    // 5 packages of 2: the component's own average cost prices each side
    EXPECT_EQ(row("S01", "C1"), (db::Row{20.0, 10.0, 12.0, 10.0, 12.0, 0.0, 0.0, 0.0, 0.0, 1.20}));
    // The first nine columns are compared exactly and the average with a tolerance, because it
    // comes from a division. The incoming cost of 7.0 also proves the order of steps: had the
    // average been replaced first, the cost would be 10 x 0.90 = 9.
    const db::Row to = row("S02", "C1");
    EXPECT_EQ(to.mid(0, 9), (db::Row{14.0, 0.0, 0.0, 0.0, 0.0, 10.0, 7.0, 10.0, 7.0}));
    EXPECT_NEAR(to.at(9).toDouble(), 0.90, 1e-9) << "1.80 / 2, taken after the cost at the old average";
}

TEST_F(TransferTest, ComponentRowsTakeTheCodesThePackageNamesItsPartBy)
{
    // rows written under the component's former code
    stockRow("S01", "C1", 30, 1.20);
    stockRow("S02", "C1", 4, 0.70);
    // Only the two codes change while S_PLULINKID stays C1-1. Posting must find the row by its
    // link id and rewrite the codes. If it searched by code it would miss the row and add another,
    // and the query below, which expects one row per store, would fail.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_PLUCODE = 'OLDC1', S_LINKCODE = '9' WHERE S_PLULINKID = 'C1-1'");
    const QString id = transferWith({{"K1", 1, 9.0, 1.80}});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    for (const char *store : {"S01", "S02"})
        EXPECT_EQ(db::rows(stk(), "SELECT S_PLUCODE, S_LINKCODE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = 'C1-1'",
                           {QString(store)}),
                  (std::vector<db::Row>{{"C1", "1"}}))
            << store;
}

// Each case posts a plain item and a package together, so the average is checked both where it
// comes straight from the line and where it is divided by the component quantity. That divisor is
// rounded to a whole number first: 2.5 becomes 2 and gives 1.80 / 2 = 0.90, while 0.4 becomes 0
// and the old 0.70 stays.
TEST_F(TransferTest, AverageCostAtTheDestination)
{
    const struct {
        const char *what;
        double componentQty;     // M_QTY of C1 in K1
        bool setting;            // UPDATE_AVG_COST_STORE
        double lineAvg;
        bool destinationRows;    // S02 has rows of P1 and C1 already
        double p1Avg, c1Avg;     // S02's averages after posting
    } cases[] = {
        {"setting on", 2, true, 1.80, true, 1.80, 0.90},
        {"component quantity 0.4 rounds to 0", 0.4, true, 1.80, true, 1.80, 0.70},
        {"component quantity 2.5 rounds to 2", 2.5, true, 1.80, true, 1.80, 0.90},
        {"line average 0 (free of charge)", 2, true, 0, true, 1.50, 0.70},
        {"setting off", 2, false, 1.80, true, 1.50, 0.70},
        {"new rows keep the unit cost", 2, true, 1.80, false, 2.5, 0.6},
    };
    for (const auto &c : cases) {
        // The balances are emptied for each case, since posting in the previous one has already
        // changed the quantities and averages that the expected figures start from.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        // The update has no condition, so it changes the quantity of every package part in the
        // table; it must run before the transfer is posted.
        db::exec(app(), "UPDATE MAS_STOCK_HM SET M_QTY = ?", {c.componentQty});
        hooks()->transfer.updateAvgCostStore = c.setting;
        stockRow("S01", "P1", 50, 1.70);
        stockRow("S01", "C1", 50, 1.20);
        // Without these rows the posting has to create them itself, and the averages then expected
        // are 2.5 and 0.6 although the setting is on and the line says 1.80.
        if (c.destinationRows) {
            stockRow("S02", "P1", 3, 1.50);
            stockRow("S02", "C1", 4, 0.70);
        }
        const QString id = transferWith({{"P1", 5, 10.00, c.lineAvg}, {"K1", 1, 9.0, c.lineAvg}});
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << c.what;
        EXPECT_NEAR(row("S02", "P1").at(9).toDouble(), c.p1Avg, 1e-9) << c.what;
        EXPECT_NEAR(row("S02", "C1").at(9).toDouble(), c.c1Avg, 1e-9) << c.what;
        // The stock moves by the unrounded component quantity even though the average is divided
        // by the rounded one: with 2.5 the destination ends at 4 + 2.5 = 6.5, and with 0.4 at 4.4.
        EXPECT_NEAR(row("S02", "C1").at(0).toDouble(), (c.destinationRows ? 4 : 0) + c.componentQty, 1e-9) << c.what;
    }
}

// No balance row is prepared here, so those found afterwards were made by the posting. The three
// pieces on the line show up in neither balance nor counters; only the average column is filled.
TEST_F(TransferTest, AnItemWithoutStockGetsRowsInBothStoresAndNoQuantities)
{
    const QString id = transferWith({{"SI1", 3, 3.0, 1.0}});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    EXPECT_EQ(row("S01", "SI1"), (db::Row{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(row("S02", "SI1"), (db::Row{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}));
}

TEST_F(TransferTest, SerialsLeaveTheSourceAndArriveAtTheDestination)
{
    stockRow("S01", "SN1", 3, 5.0);
    // Writes a register row as if the serial had come into the given store by an R document. These
    // origin values let the check below tell a row that kept its history from one that was
    // rewritten.
    auto serial = [&](const QString &sn, const QString &store, const QString &status) {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_DOCUMENT_IN)"
                        " VALUES ('SN1-1', ?, ?, ?, ?, 'R')",
                 {sn, store, status, store});
    };
    serial("X1", "S01", "F");   // in stock at the source
    serial("X2", "S02", "T");   // sent back from the destination earlier
    // X3 the register does not know
    const QString id = transferWith({{"SN1", 3, 15.0, 5.0, {"X1", "X2", "X3"}}});
    // The reference number is read before posting because the serial rows are expected to carry it
    // afterwards.
    const QString refNo = column("STK_MLEDGER", "S_REFNO", id);
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
    // one row per serial, each in stock at the destination
    QStringList serials;
    for (const db::Row &r : allSerials()) {
        QStringList fields;
        for (const QVariant &v : r)
            fields << v.toString();
        serials << fields.join(" ");
    }
    // X1 changes store and takes on this transfer as its origin, and X3 gets a new row of the same
    // form. X2 already belongs to S02, so just its status goes from T to F; its R origin and empty
    // reference stay.
    EXPECT_EQ(serials, (QStringList{"SN1-1 X1 S02 F S01 O " + refNo, "SN1-1 X2 S02 F S02 R ",
                                    "SN1-1 X3 S02 F S01 O " + refNo}));
    // The balances follow the line's quantity of 3, although only X1 was registered in stock at
    // the source.
    EXPECT_DOUBLE_EQ(row("S01", "SN1").at(0).toDouble(), 0);
    EXPECT_DOUBLE_EQ(row("S02", "SN1").at(0).toDouble(), 3);
}

TEST_F(TransferTest, LockOnlyChangesNoBalanceOrSerial)
{
    stockRow("S01", "SN1", 1, 5.0);
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('SN1-1', 'X1', 'S01', 'F')");
    const QString id = transferWith({{"SN1", 1, 5.0, 5.0, {"X1"}}, {"P1", 2, 5.0, 2.5}});
    // Both snapshots are taken after the transfer is written and before it is posted, so a
    // difference can only come from the posting call.
    const auto rows = allRows();
    const auto serials = allSerials();
    // The N setting makes Update finish as Done with status L for the header and both lines, in
    // place of P.
    ASSERT_EQ(DocumentPosting(*dm, posting("N")).Update(id), PostingResult::Done);
    EXPECT_EQ(status(id), "L");
    EXPECT_EQ(lineStatuses(id), (QStringList{"L", "L"}));
    EXPECT_EQ(allRows(), rows);
    EXPECT_EQ(allSerials(), serials);
}

namespace {
// The transfer's posting with an error on one line.
class FailingTransferHooks : public movements::TransferHooks {
public:
    using TransferHooks::TransferHooks;
    // Sequence number of the line to fail on. Lines count from 1, so the initial 0 lets each line
    // through.
    int failAt = 0;
    void postLine(PostingContext &context, const LedgerLine &line) override
    {
        // Throws before the base class sees the chosen line, while the lines ahead of it have
        // already been handed on. That is what gives the roll-back something to undo.
        if (line.seqNo == failAt)
            throw std::runtime_error("disk full");
        TransferHooks::postLine(context, line);
    }
};
} // namespace

TEST_F(TransferTest, AnErrorOnTheLastLineLeavesBothStoresAsTheyWere)
{
    // The new hooks object does not share the settings of the registered one, so they are copied
    // over before it is registered for the same kind in its place.
    auto failing = std::make_shared<FailingTransferHooks>(*movements::Description("O"));
    failing->transfer = hooks()->transfer;
    failing->failAt = 4;
    RegisterKind(failing->description().kind, failing);
    stockRow("S01", "P1", 20, 1.70);
    stockRow("S02", "P1", 3, 1.50);
    stockRow("S01", "C1", 30, 1.20);
    stockRow("S01", "SN1", 2, 5.0);
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('SN1-1', 'X1', 'S01', 'F')");
    // The data module is built anew after the registration, so it cannot still be working with
    // hooks it obtained earlier. Store has to be set again because the new module does not inherit
    // it.
    dm.reset();
    dm = std::make_unique<TdmTransferOut>(sys(), app(), stk());
    dm->Store = "S01";
    const QString id = transferWith({{"P1", 5, 10, 1.8}, {"K1", 1, 9, 9}, {"SN1", 1, 5, 5, {"X1"}}, {"P2", 1, 4, 4}});
    const auto rows = allRows();
    const auto serials = allSerials();
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::RolledBack);
    // The user sees the exception's own text followed by the roll-back notice, so what postLine
    // throws must be fit to read.
    EXPECT_EQ(env.dialogs().last(), "disk full\r\n" + RollBackSuffix);
    EXPECT_EQ(allRows(), rows) << "no half-posted transfer";
    EXPECT_EQ(allSerials(), serials);
    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(lineStatuses(id), QStringList(4, "H"));
    EXPECT_EQ(mark(), "");
    // The log keeps both entries: the roll-back undoes the stock and the statuses but not the
    // record that a posting was tried.
    EXPECT_EQ(logActions().mid(1), (QStringList{"Post", "Roll Back"}));
}

TEST_F(TransferTest, RefusalsAndTheUnansweredQuestionLeaveTheStoreUnmarked)
{
    stockRow("S01", "P1", 20, 1.70);
    const QString id = transferWith({{"P1", 5, 10, 1.8}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = NULL WHERE S_ID = ?", {id});
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), movements::StoreCodeEmptyText);
    {   // the destination is tested before the lines
        // This transfer lacks both lines and a destination. A single message about the store code
        // shows that the destination is tested first and that the refusal ends the checks there.
        const QString bare = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = NULL WHERE S_ID = ?", {bare});
        env.dialogs().clear();
        EXPECT_EQ(DocumentPosting(*dm, posting()).Update(bare), PostingResult::Refused);
        EXPECT_EQ(env.dialogs().texts(), QStringList{movements::StoreCodeEmptyText});
    }
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02' WHERE S_ID = ?", {id});
    PostingSettings asking = posting();
    // With confirm set the engine asks before posting. Answering No must give Cancelled, which
    // callers can tell from Refused, and must leave mark, status and stock as they were.
    asking.confirm = true;
    env.dialogs().answer(ui::No);
    EXPECT_EQ(DocumentPosting(*dm, asking).Update(id), PostingResult::Cancelled);
    EXPECT_EQ(env.dialogs().last(), ConfirmUpdateText);
    EXPECT_EQ(mark(), "");
    EXPECT_EQ(status(id), "H");
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 20);
    // No S02 row was prepared, so an empty result means that the cancelled posting did not create
    // one either.
    EXPECT_TRUE(row("S02", "P1").isEmpty());
}

TEST_F(TransferTest, EraseAndBackMoveNoStock)
{
    stockRow("S01", "P1", 20, 1.70);
    const QString id = transferWith({{"P1", 5, 10, 1.8}});
    const auto rows = allRows();
    // One engine serves the whole sequence of erase, back, post and erase again, so it must read
    // the document's state afresh on each call.
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Erase(id), PostingResult::Done);
    EXPECT_EQ(lineStatuses(id), QStringList{"T"});
    ASSERT_EQ(engine.Back(id), PostingResult::Done);
    EXPECT_EQ(lineStatuses(id), QStringList{"H"});
    // Compared after both steps, while the statuses in between went from H to T and back to H.
    EXPECT_EQ(allRows(), rows);
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 15);
    EXPECT_EQ(engine.Erase(id), PostingResult::Changed) << "a posted transfer is not erased";
    EXPECT_DOUBLE_EQ(row("S02", "P1").at(0).toDouble(), 5);
}

// A transfer of more lines than a block of statements holds: items on two
// lines each, destination rows missing (made by their first line at the
// unit cost, averaged by the next), and a package whose part is a later
// line's item at the destination, priced by the average its package left.
TEST_F(TransferTest, ALongTransferSumsEveryLineIntoBothStoresRowsInTheLinesOrder)
{
    // The figures the test reckons for itself, line by line, to hold against the database. The
    // counters that exist twice in a balance row share one field here, because they must agree.
    struct Figures {
        double balance = 0, out = 0, outCost = 0, in = 0, inCost = 0, average = 0;
    };
    std::map<QString, Figures> from, to;
    for (int i = 0; i < 12; ++i) {
        const QString code = "T" + QString::number(i);
        addItem(code, "NM", 0.5 + i / 10.0);
        stockRow("S01", code, 100, 1 + i / 4.0);
        from[code] = {100, 0, 0, 0, 0, 1 + i / 4.0};
        // T9, T10 and T11 get no destination row, which leaves it to the posting to make theirs.
        if (i < 9) {
            stockRow("S02", code, 5, 2 + i / 5.0);
            to[code] = {5, 0, 0, 0, 0, 2 + i / 5.0};
        }
    }
    stockRow("S01", "C1", 30, 1.2);
    stockRow("S02", "C1", 4, 0.9);
    from["C1"] = {30, 0, 0, 0, 0, 1.2};
    to["C1"] = {4, 0, 0, 0, 0, 0.9};

    std::vector<TransferLine> lines;
    // An outgoing move never touches the source's average, so packages later in the list are
    // costed at the average the store began with.
    const auto moveOut = [&](const QString &code, double q, double cost) {
        Figures &f = from[code];
        f.balance -= q;
        f.out += q;
        f.outCost += cost;
    };
    const auto moveIn = [&](const QString &code, double q, double cost, double average) {
        // For a row that does not exist yet the code's number gives the unit cost set by addItem:
        // T9 starts at 0.5 + 9 / 10 = 1.4. Setting average to 0 then skips the assignment below,
        // so the creating line's average is dropped.
        if (!to.count(code)) {
            // a row made by the move keeps the unit cost it starts with
            to[code] = {0, 0, 0, 0, 0, 0.5 + code.mid(1).toInt() / 10.0};
            average = 0;
        }
        Figures &f = to[code];
        f.balance += q;
        f.in += q;
        f.inCost += cost;
        if (average != 0)
            f.average = average;
    };
    for (int n = 0; n < 26; ++n) {
        if (n == 10) {
            // The cost is worked out from the old average of 0.9 before moveIn replaces it: 2 x
            // 0.9 = 1.8 comes in, and then the average becomes 9 / 2 = 4.5.
            lines.push_back({"K1", 1, 9, 9});
            moveOut("C1", 2, 2 * from["C1"].average);
            moveIn("C1", 2, 2 * to["C1"].average, 9.0 / 2);
            continue;
        }
        if (n == 20) {
            // The same item as a plain line is costed by the line's 2.4, and its 0.8 replaces the
            // 4.5 the package left. Posted in another order, C1 would end with a different
            // average.
            lines.push_back({"C1", 3, 2.4, 0.8});
            moveOut("C1", 3, 2.4);
            moveIn("C1", 3, 2.4, 0.8);
            continue;
        }
        const QString code = "T" + QString::number(n % 12);
        const double q = 1 + n % 5, cost = q * (1.5 + n / 8.0), average = 1.5 + n / 8.0;
        lines.push_back({code, q, cost, average});
        moveOut(code, q, cost);
        moveIn(code, q, cost, average);
    }
    const QString id = transferWith(lines);
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done)
        << env.dialogs().texts().join("|").toStdString();
    const auto check = [&](const QString &store, const std::map<QString, Figures> &rows) {
        for (const auto &[code, f] : rows) {
            SCOPED_TRACE((store + " " + code).toStdString());
            const db::Row r = row(store, code);
            // Protects the indexing below. Inside a lambda the assertion leaves only the lambda,
            // so a missing row ends this store's check while the other store is still checked.
            ASSERT_EQ(r.size(), 10);
            EXPECT_DOUBLE_EQ(r[0].toDouble(), f.balance);
            EXPECT_DOUBLE_EQ(r[1].toDouble(), f.out);
            EXPECT_DOUBLE_EQ(r[2].toDouble(), f.outCost);
            EXPECT_DOUBLE_EQ(r[3].toDouble(), f.out);
            EXPECT_DOUBLE_EQ(r[4].toDouble(), f.outCost);
            EXPECT_DOUBLE_EQ(r[5].toDouble(), f.in);
            EXPECT_DOUBLE_EQ(r[6].toDouble(), f.inCost);
            EXPECT_DOUBLE_EQ(r[7].toDouble(), f.in);
            EXPECT_DOUBLE_EQ(r[8].toDouble(), f.inCost);
            EXPECT_DOUBLE_EQ(r[9].toDouble(), f.average);
        }
    };
    check("S01", from);
    check("S02", to);
    EXPECT_EQ(lineStatuses(id), QStringList(26, "P"));
}
