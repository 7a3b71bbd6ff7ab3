// Lines of a posted quotation retrieved into a sales order and of a posted
// sales order into a delivery order: the selections, the copied values, the
// delivery's stock check, the skipped lines, and the refusals that leave the
// target without any line of the pass.
#include "SalesFixture.h"

#include "sales/dlg_Retrieve.h"

#include "documents/DocumentPosting.h"
#include "documents/SourceSelection.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/Races.h"

using namespace sales;

// The fixture writes source documents straight into the POSSTK tables, while the target is opened
// through a sales module. A test builds the source, then the target that names it by reference
// number, and only then constructs a DocumentRetrieval, because the constructor is what looks the
// source up. Results are read back from the tables, so the checks cover what was stored and not
// what the module remembers.
class RetrievalTest : public SalesTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the stock log is switched on afterwards, since several
        // tests count or look up "Retrieve" entries in it.
        SalesTest::SetUp();
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
    }
    void TearDown() override
    {
        // The log settings are global, so the defaults go back before the base tears down;
        // otherwise the next test would inherit the stock log.
        SetLogSettings(LogSettings());
        SalesTest::TearDown();
    }

    // The cases fill this by position: item, quantity, due, selection, then price and discount.
    // {"P1", 5, 3, 0} is therefore quantity 5, due 3, nothing selected, price 10 and no discount.
    struct Src {
        QString plucode;   // the item P1, P2 ... (its link id plucode + "-00")
        double qty, due, sel, price = 10, discount = 0;
        QString linkcode = "00";
        QString memo = QString();
    };
    // A posted source document of the letter with its lines; its S_ID.
    QString source(const QString &letter, const QString &refNo, const std::vector<Src> &lines,
                   const QString &store = "S01")
    {
        // The store stands at both ends of the key, as in S01-Q-0000000007-S01, so two stores can
        // hold the same letter and number as separate documents.
        const QString id = store + "-" + letter + "-" + refNo + "-" + store;
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_SETTLE, S_CUSTOMER) VALUES (?, ?, ?, ?, ?, 'P', 'N', 'C1')",
                 {id, store, letter, refNo, store});
        // Lines are numbered from 1 in the order given. The tests rely on this when they compare
        // S_SEQNO_CALL with a line's place in the list.
        int seq = 0;
        for (const Src &l : lines)
            db::exec(stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                     " S_BARCODE, S_MEMO, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_PRICE, S_DISCOUNT, S_STATUS)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 'P')",
                     {id, ++seq, letter, store, l.plucode, l.linkcode, l.plucode + "-00", "BC-" + l.plucode,
                      l.memo.isEmpty() ? QVariant() : QVariant(l.memo), l.qty, l.due, l.sel, l.price, l.discount});
        return id;
    }
    // A held target of the letter naming the source's reference number.
    QString target(TdmSalesDocument &m, const QString &refNo)
    {
        // The reference number goes in by SQL after the document exists. It has to be there before
        // a DocumentRetrieval is constructed on the module, or the source is not found.
        const QString id = document(m);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = ? WHERE S_ID = ?", {refNo, id});
        m.Store = "S01";
        return id;
    }
    int lineCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    double selected(const QString &id)
    {
        // ABS keeps a positive and a negative selection from cancelling to 0 and looking cleared.
        // COALESCE turns the null sum of a document without lines into 0.
        return db::scalar(stk(), "SELECT COALESCE(SUM(ABS(S_SELQTY)), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id})
            .toDouble();
    }
    QStringList sourceSnapshot(const QString &id)
    {
        // S_UPDATE is left out on purpose: selecting stamps the header, so a snapshot with the
        // stamp could not match again after a cancel.
        QStringList rows;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_PRICE,"
                                                " S_DISCOUNT, S_STATUS FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id})) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << v.toString();
            rows << cells.join("|");
        }
        // The header's settle and status follow the line rows, so a change to either of them
        // breaks the comparison too.
        rows << header(id, "S_SETTLE").toString() << header(id, "S_STATUS").toString();
        return rows;
    }
};

TEST_F(RetrievalTest, SelectionsDueAllAndCancelLeaveTheSourceAsBefore)
{
    TdmSalesDocument &d = module("D");
    // The dues are 3, 0, -1 and 2, which gives "Due All" two lines to fill and two to pass over,
    // one with a zero due and one with a negative due.
    const QString src = source("S", "0000000001",
                               {{"P1", 5, 3, 0}, {"P2", 4, 0, 0}, {"P1", 2, -1, 0}, {"P2", 2, 2, 0}});
    target(d, "0000000001");
    DocumentRetrieval r(SalesOrderRetrieval(), d);
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.SourceId(), src);
    // Taken while every selection is still 0, which is why the state after ClearSelections can be
    // compared with it directly.
    const QStringList before = sourceSnapshot(src);
    EXPECT_TRUE(header(src, "S_UPDATE").isNull());

    // the line as the dialog shows it now
    const auto line = [&](int seqNo) { return r.Lines()[size_t(seqNo - 1)]; };
    // a typed Sel Qty is rounded to the quantity digits; outside 0..9,999,999 refused
    EXPECT_TRUE(r.Select(line(1), 2.345));
    // 2.345 at two decimals becomes 2.35. The value is read through a fresh Lines() call, not from
    // the copy handed to Select.
    EXPECT_DOUBLE_EQ(r.Lines()[0].selected, 2.35);
    EXPECT_FALSE(header(src, "S_UPDATE").isNull()) << "the header is stamped";
    EXPECT_FALSE(r.Select(line(1), -1));
    EXPECT_FALSE(r.Select(line(1), 10000000));
    // The two refused values, -1 and 10,000,000, leave the earlier selection standing.
    EXPECT_DOUBLE_EQ(r.Lines()[0].selected, 2.35);
    // The upper limit itself is accepted, although this line's due is 2: a typed selection is not
    // held to the due.
    EXPECT_TRUE(r.Select(line(4), 9999999));
    EXPECT_TRUE(r.Select(line(2), 1.5));

    // "Due All": only lines with a positive due; others keep their selection
    r.DueAll();
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_DOUBLE_EQ(lines[0].selected, 3);
    EXPECT_DOUBLE_EQ(lines[1].selected, 1.5) << "no due: left as it was";
    EXPECT_DOUBLE_EQ(lines[2].selected, 0);
    EXPECT_DOUBLE_EQ(lines[3].selected, 2);
    EXPECT_EQ(lines[0].description, "Item P1");

    // Cancel: every selection back to 0, the rest as before
    r.ClearSelections();
    // The snapshot also holds quantity, due, sent, price and discount, so this shows that
    // selecting and cancelling touched none of them.
    EXPECT_EQ(sourceSnapshot(src), before);
}

// Two users choose from one sales order at once, each typing over the
// selection their own dialog showed: one choice is stored and the other
// refused with the changed text. Written by key, both were told their
// choice was kept while one of them was lost.
TEST_F(RetrievalTest, TwoUsersChoosingFromOneSourceAtOnceNeverLoseAChoiceUnseen)
{
    TdmSalesDocument &d = module("D");
    const QString src = source("S", "0000000001", {{"P1", 5, 5, 0}, {"P2", 4, 4, 0}});
    const QString id = target(d, "0000000001");
    // Messages can come from both threads during the race, so they are collected here and counted
    // once the rounds are over.
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmSalesDocument> other(env, "other", QStringLiteral("D"));
    // Both workstations point at the same delivery and so reach the same sales order through its
    // reference number.
    other.dm->CurrentId = id;
    DocumentRetrieval mine(SalesOrderRetrieval(), d), theirs(SalesOrderRetrieval(), *other.dm);
    ASSERT_TRUE(mine.valid() && theirs.valid());
    constexpr int Rounds = 40;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // The starting selection cycles through 0, 1 and 2 and is never 3 or 4. Whichever choice
        // is stored first therefore changes the value, and the other side's shown line is out of
        // date.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SELQTY = ? WHERE S_ID = ?", {round % 3, src});
        // Both lines are read before the threads start, so each side carries the same old
        // selection into its Select. Reading inside the threads could let the second user see the
        // first one's choice and overwrite it legitimately.
        const SourceLine shownMine = mine.Lines().front(), shownTheirs = theirs.Lines().front();
        bool a = false, b = false;
        testsupport::together(testsupport::guarded("mine", [&] { a = mine.Select(shownMine, 3); }),
                              testsupport::guarded("theirs", [&] { b = theirs.Select(shownTheirs, 4); }));
        // A sum of 2 would mean that one choice overwrote the other unnoticed, and 0 that both
        // were refused.
        EXPECT_EQ(int(a) + int(b), 1);
        EXPECT_DOUBLE_EQ(mine.Lines().front().selected, a ? 3.0 : 4.0);
        // The second line was not chosen by either side and must still hold the round's starting
        // value.
        EXPECT_DOUBLE_EQ(mine.Lines().back().selected, round % 3);
    }
    // One refusal per round gives 40 messages over the 40 rounds.
    EXPECT_EQ(dialogs.all().count(documents::SelectionChangedText), Rounds);
}

TEST_F(RetrievalTest, QuotationLinesIntoASalesOrder)
{
    TdmSalesDocument &s = module("S", SalesSettings{});
    // Quantity 2.345 and price 10.005 both carry a third decimal, so the checks below can tell
    // which results come from rounded figures and which from the figures as selected.
    const QString src = source("Q", "0000000007",
                               {{"P1", 3, 3, 2.345, 10.005, 0.5, "00", "first memo"},
                                {"P2", 4, 4, 0},          // Sel Qty 0: no line
                                {"P2", 1, 1, 5, 20, 0}}); // above its due: taken as it is
    // a line of the quotation's number in another store is not this quotation's
    source("Q", "0000000007", {{"P1", 9, 9, 9}}, "S02");
    const QString id = target(s, "0000000007");
    // The typed line takes number 1, so the retrieved lines are expected at 2 and 3.
    ASSERT_GT(s.AddItem(id, "H", "P2"), 0);   // a line typed before

    DocumentRetrieval r(QuotationRetrieval(), s);
    ASSERT_TRUE(r.valid());
    // The three lines are those of S01; the S02 quotation with the same number adds none.
    EXPECT_EQ(r.Lines().size(), 3u);
    EXPECT_EQ(r.Retrieve(), 2);
    ASSERT_EQ(lineCount(id), 3);
    // line 2: the first quotation line
    EXPECT_DOUBLE_EQ(line(id, 2, "S_QTY").toDouble(), 2.35);
    // In a sales order the whole quantity is still due, and it is stored with the same rounding as
    // S_QTY.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_DUEQTY").toDouble(), 2.35);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 10.01);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_DISCOUNT").toDouble(), 0.5);
    // 2.345 x 10.005 - 0.5 = 22.9617 (the rounded figures would give 23.02)
    EXPECT_DOUBLE_EQ(line(id, 2, "S_TOTAL").toDouble(), 22.96);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), 2.5);
    // The cost total uses the rounded quantity, unlike S_TOTAL: 2.5 x 2.35 = 5.875, stored as
    // 5.88. With the unrounded 2.345 it would be 5.86.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COSTTOTAL").toDouble(), 5.88);
    EXPECT_EQ(line(id, 2, "S_SEQNO_CALL").toInt(), 1);
    EXPECT_EQ(line(id, 2, "S_BARCODE").toString(), "BC-P1");
    EXPECT_EQ(line(id, 2, "S_MEMO").toString(), "first memo");
    // The copy takes the target's status and document letter, not the P and Q of the quotation
    // line it came from.
    EXPECT_EQ(line(id, 2, "S_STATUS").toString().trimmed(), "H");
    EXPECT_EQ(line(id, 2, "S_DOCUMENT").toString().trimmed(), "S");
    EXPECT_EQ(line(id, 2, "S_CUSTOMER").toString().trimmed(), "C1");
    // line 3: Sel Qty 5 above a due of 1
    EXPECT_DOUBLE_EQ(line(id, 3, "S_QTY").toDouble(), 5);
    EXPECT_EQ(line(id, 3, "S_SEQNO_CALL").toInt(), 3);
    EXPECT_DOUBLE_EQ(line(id, 3, "S_TOTAL").toDouble(), 100);
    // the header totalled once with all lines; the next number follows
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 20 + 22.96 + 100);
    EXPECT_EQ(s.state().NextSeqNo, 4);
    // the selections cleared, the log line names the source
    EXPECT_DOUBLE_EQ(selected(src), 0);
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("Retrieve"));
}

TEST_F(RetrievalTest, CostAndTaxOfTheNewLine)
{
    // Each case pairs the settings and the header's tax number with the cost and tax expected on
    // the one retrieved line.
    struct Case {
        const char *name;
        QString letter;
        bool avgCost, showGst;
        QString gstNo;     // the delivery header's tax number
        double cost;
        QString gstCode;
        double gstTax;
    };
    // The average cost of 3.5 differs from the item's unit cost of 2.5, so S_COST shows which of
    // the two was used.
    setBalance("P1-00", 10);   // average cost 3.5 in S01
    // 2 x 10 = 20; 6 % of it 1.2
    const std::vector<Case> cases{
        {"order, unit cost", "S", false, false, "", 2.5, "", 0},
        {"order, average cost", "S", true, false, "", 3.5, "", 0},
        {"order, tax shown", "S", false, true, "", 2.5, "SR", 1.2},
        {"delivery, tax shown without a number", "D", false, true, "", 2.5, "", 0},
        {"delivery, tax shown with a number", "D", false, true, "GST-1", 2.5, "SR", 1.2},
        {"delivery, average cost", "D", true, false, "", 3.5, "", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SalesSettings settings;
        settings.setAsAvgCost = c.avgCost;
        settings.showGst = c.showGst;
        TdmSalesDocument &m = module(c.letter, settings);
        const QString refNo = QString::number(++n).rightJustified(10, '0');
        // An order retrieves from a quotation and a delivery from a sales order, so the source's
        // letter follows from the target's. The running number gives each case its own source.
        source(c.letter == "S" ? "Q" : "S", refNo, {{"P1", 2, 2, 2}});
        const QString id = target(m, refNo);
        // The tax number decides the outcome for the delivery: empty means no tax code, "GST-1"
        // gives SR. The order gets its tax with the number left empty.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = ? WHERE S_ID = ?", {c.gstNo, id});
        DocumentRetrieval r(c.letter == "S" ? QuotationRetrieval() : SalesOrderRetrieval(), m);
        ASSERT_EQ(r.Retrieve(), 1);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 2 * c.cost);
        EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString().trimmed(), c.gstCode);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), c.gstTax);
        // The percentage and the input code are checked just in the cases that expect tax.
        if (!c.gstCode.isEmpty()) {
            EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_O").toDouble(), 6);
            EXPECT_EQ(line(id, 1, "S_GST_CODE_I").toString().trimmed(), "TX");
        }
    }
}

TEST_F(RetrievalTest, SalesOrderLinesIntoADelivery)
{
    for (const QString settle : {"N", "R", "Y"}) {
        SCOPED_TRACE(settle.toStdString());
        TdmSalesDocument &d = module("D");
        // Nine zeros and one digit make the ten-character reference number, a separate one for
        // each settle state so that the sources do not collide.
        const QString refNo = "000000000" + QString::number(settle == "N" ? 1 : settle == "R" ? 2 : 3);
        source("S", refNo, {{"P1", 3, 3, 2.345, 10, 0}});
        const QString id = target(d, refNo);
        // a packing state that refuses lines ("R") is the module's refusal
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {settle, id});
        // The recorded messages add up across the loop, so they are cleared for the exact
        // comparison in the "R" case.
        env.dialogs().clear();
        DocumentRetrieval r(SalesOrderRetrieval(), d);
        if (settle == "R") {
            // The source is there and has a selection, so the 0 comes from the delivery's state
            // and not from an empty pass.
            EXPECT_EQ(r.Retrieve(), 0);
            EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
            EXPECT_EQ(lineCount(id), 0);
            continue;
        }
        ASSERT_EQ(r.Retrieve(), 1) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2.345) << "the Sel Qty unrounded";
        // The sent quantity is rounded to 2.35 although S_QTY keeps 2.345. It is filled while the
        // delivery's settle is "N"; with "Y" it stays 0.
        EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), settle == "N" ? 2.35 : 0.0);
        // A delivery line leaves nothing due, whereas a sales order line gets its whole quantity
        // as due.
        EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), 0);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_FOC").toDouble(), 0) << "marked by Send Commit, not here";
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 23.45);
        EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 1);
    }
}

TEST_F(RetrievalTest, StockCheckOfTheDelivery)
{
    addItem("SI", "SI", 1);
    addItem("HM", "HM", 1);
    addItem("K1", "NM", 1);
    addItem("K2", "NM", 1);
    // Each package contains two of K1 and two of K2. The cases deliver two packages, so 4 of each
    // component are needed.
    for (const char *component : {"K1", "K2"})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('HM', '00', 'HM-00', ?, '00', ?, 2)",
                 {component, QString(component) + "-00"});
    // A balance of -1 means that no balance row is written, which is a different case from a
    // balance of 0. The warnings are listed in the order in which they must appear.
    struct Case {
        const char *name;
        QString prompt, notAccept, item, subDocument;
        double balance, commitOut;
        QStringList warnings;
        int lines;
    };
    const QString shortText = QtyNotEnoughText;
    // Each case delivers 2. A balance of 1 is short and 2 is enough, even with 5 committed. Prompt
    // "F" skips the check, so notAccept "T" has no effect there. With prompt "T", notAccept
    // decides whether a short line is dropped or taken after the warning. For the package, a
    // refusal stops at K1, while a mere warning goes on to K2.
    const std::vector<Case> cases{
        {"check off", "F", "T", "P1", "", 1, 0, {}, 1},
        {"short, warned, taken", "T", "F", "P1", "", 1, 0, {shortText}, 1},
        {"short, refused", "T", "T", "P1", "", 1, 0, {shortText}, 0},
        {"exactly enough, commitments not subtracted", "T", "T", "P1", "", 2, 5, {}, 1},
        {"no balance row", "T", "T", "P2", "", -1, 0, {shortText}, 0},
        {"SI item", "T", "T", "SI", "", -1, 0, {}, 1},
        {"return", "T", "T", "P1", "DR", 0, 0, {}, 1},
        {"package, two short components, warned", "T", "F", "HM", "", 1, 0,
         {PackagePluNotEnoughText + "K1", PackagePluNotEnoughText + "K2"}, 1},
        {"package, refused at the first", "T", "T", "HM", "", 1, 0, {PackagePluNotEnoughText + "K1"}, 0},
        {"package, enough", "T", "T", "HM", "", 4, 0, {}, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = c.prompt;
        NOT_ACCEPT_THE_ITEM = c.notAccept;
        // Balances of earlier cases would otherwise remain, and the case without a balance row
        // would find one.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        if (c.balance >= 0) {
            // A package is checked through its components, so the stock is given to K1 and K2 and
            // not to HM itself.
            const QStringList items = c.item == "HM" ? QStringList{"K1", "K2"} : QStringList{c.item};
            for (const QString &item : items)
                setBalance(item + "-00", c.balance, c.commitOut);
        }
        setBalance(c.item + "-00", 100, 0, "S02");   // another store's stock does not count
        TdmSalesDocument &d = module("D");
        const QString refNo = QString::number(++n).rightJustified(10, '0');
        source("S", refNo, {{c.item, 2, 2, 2}});
        const QString id = target(d, refNo);
        // The sub document has to be on the header before the retrieval, since "DR" is what
        // exempts the return from the check.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {c.subDocument, id});
        env.dialogs().clear();
        DocumentRetrieval r(SalesOrderRetrieval(), d);
        EXPECT_EQ(r.Retrieve(), c.lines);
        EXPECT_EQ(lineCount(id), c.lines);
        // The whole list is compared, so an extra, repeated or reordered warning fails as well as
        // a missing one.
        EXPECT_EQ(env.dialogs().texts(), c.warnings);
    }
}

TEST_F(RetrievalTest, InactiveAndMissingItemsAreSkipped)
{
    addItem("IN", "NM", 1, "F", 0, 0, QString(), "F");
    for (const QString setting : {"T", "F"}) {
        SCOPED_TRACE(setting.toStdString());
        NOT_ALLOW_KEY_INACTIVE_ITEM = setting;
        TdmSalesDocument &s = module("S");
        const QString refNo = setting == "T" ? "0000000001" : "0000000002";
        // The inactive and the unknown item stand between two good ones, which shows that the pass
        // carries on after a skipped line.
        const QString src = source("Q", refNo, {{"P1", 1, 1, 1}, {"IN", 1, 1, 1}, {"GONE", 1, 1, 1}, {"P2", 1, 1, 1}});
        const QString id = target(s, refNo);
        env.dialogs().clear();
        DocumentRetrieval r(QuotationRetrieval(), s);
        // With the setting at "T" both IN and GONE are skipped and 2 lines remain; with "F" just
        // GONE is skipped and 3 remain.
        const int expected = setting == "T" ? 3 - 1 : 3;
        EXPECT_EQ(r.Retrieve(), expected);
        EXPECT_EQ(env.dialogs().texts(), setting == "T" ? QStringList{InactiveItemText} : QStringList{})
            << "a missing item is skipped without a word";
        EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 1);
        EXPECT_EQ(line(id, expected, "S_SEQNO_CALL").toInt(), 4);
        // The selections of the skipped lines are cleared too, not just those of the copied ones.
        EXPECT_DOUBLE_EQ(selected(src), 0);
    }
}

TEST_F(RetrievalTest, ARefusalLeavesNoLineOfThePassAndStillClears)
{
    struct Case {
        const char *name;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"an empty item code on the third of five lines", documents::SkuEmptyText},
        {"the order posted by another user", documents::DocumentChangedText},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TdmSalesDocument &s = module("S");
        const QString refNo = QString::number(++n).rightJustified(10, '0');
        std::vector<Src> lines{{"P1", 1, 1, 1}, {"P2", 1, 1, 1}, {"P1", 1, 1, 1}, {"P2", 1, 1, 1}, {"P1", 1, 1, 1}};
        // Two good lines come before the bad one, so a pass that stored lines as it went would
        // leave them behind.
        if (c.refusal == documents::SkuEmptyText)
            lines[2].linkcode = "";
        const QString src = source("Q", refNo, lines);
        const QString id = target(s, refNo);
        // The status is changed directly in the table, behind the module's back, as a posting on
        // another workstation would do it.
        if (c.refusal == documents::DocumentChangedText)
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        env.dialogs().clear();
        DocumentRetrieval r(QuotationRetrieval(), s);
        EXPECT_EQ(r.Retrieve(), 0);
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.refusal});
        EXPECT_EQ(lineCount(id), 0);
        // The header total has to stay 0 as well; a total without lines would be a half-undone
        // pass.
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0);
        EXPECT_DOUBLE_EQ(selected(src), 0) << "the selections are cleared all the same";
        // a second OK after new selections finds nothing twice
        r.DueAll();
        // The retry is for the first case alone: there the source can be repaired, while the other
        // order stays posted.
        if (c.refusal == documents::SkuEmptyText) {
            db::exec(stk(), "UPDATE STK_SLEDGER SET S_LINKCODE = '00' WHERE S_ID = ?", {src});
            EXPECT_EQ(r.Retrieve(), 5);
            // Five lines, not seven: nothing of the refused pass was left in the order.
            EXPECT_EQ(lineCount(id), 5);
        }
    }
    // Two refused passes and the one successful retry make three entries, so a refused pass is
    // logged as well.
    EXPECT_EQ(testsupport::StockLogActions(env.appPath()).count("Retrieve"), 3);
}

TEST_F(RetrievalTest, NoSourceIsRefusedWithTheReferenceText)
{
    TdmSalesDocument &d = module("D");
    // A posted order does exist, so the refusals below cannot come from an empty table.
    source("S", "0000000001", {{"P1", 1, 1, 1}});
    const QString held = source("S", "0000000002", {{"P1", 1, 1, 1}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {held});
    // Three ways to have no source: a number that does not exist, an order that is still on hold,
    // and no number at all.
    for (const QString refNo : {"0000000009", "0000000002", ""}) {
        target(d, refNo);
        env.dialogs().clear();
        DocumentRetrieval r(SalesOrderRetrieval(), d);
        EXPECT_FALSE(r.valid()) << refNo.toStdString();
        // Checked before Retrieve is called, so the message comes from the constructor. Retrieve
        // on an invalid retrieval then just returns 0.
        EXPECT_EQ(env.dialogs().texts(), QStringList{documents::NoReferenceText});
        EXPECT_EQ(r.Retrieve(), 0);
    }
}

// Another user posts the order while the retrieval writes into it: the pass
// lands whole before the posting (and is posted with the order) or is
// refused whole; no line is ever left on hold in a posted order.
TEST_F(RetrievalTest, RetrievalRacingThePostingOfTheOrder)
{
    using Station = testsupport::Workstation<TdmSalesOrder>;
    documents::PostingSettings posting;
    posting.stockPost = "Y";
    posting.confirm = false;
    // Counts how often each pair of lines written and final order status came up.
    std::map<std::pair<int, QString>, int> outcomes;
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        const QString refNo = QString::number(round).rightJustified(10, '0');
        const QString src = source("Q", refNo, {{"P1", 1, 1, 1}, {"P2", 1, 1, 1}, {"P1", 1, 1, 1}, {"P2", 1, 1, 1}});
        TdmSalesDocument &s = module("S");
        const QString id = target(s, refNo);
        ASSERT_GT(s.AddItem(id, "H", "P1"), 0);
        // The module that prepared the order is dropped, which leaves the two workstations below
        // as the ones working on it.
        modules.clear();
        testsupport::ThreadSafeDialogs dialogs;
        Station a(env, "A"), b(env, "B");
        a.dm->CurrentId = id;
        a.dm->Store = "S01";
        // Neither -1 nor any partial count passes the check after the race, so a retrieval that
        // did not finish is noticed.
        int written = -1;
        documents::PostingResult posted{};
        testsupport::together(
            [&] {
                // Constructed inside the thread, so finding the source is part of the race as well
                // as writing the lines.
                DocumentRetrieval r(QuotationRetrieval(), *a.dm);
                written = r.Retrieve();
            },
            [&] { posted = documents::DocumentPosting(*b.dm, posting).Update(id, "H"); });
        // the posting may also find the order being written and refuse; then the lines stay on hold with it
        const QString status = header(id, "S_STATUS").toString().trimmed();
        // The order may be posted just when the posting reported Done; with any other result it
        // must still be on hold.
        EXPECT_EQ(status, posted == documents::PostingResult::Done ? "P" : "H")
            << dialogs.all().join(" | ").toStdString();
        EXPECT_TRUE(written == 0 || written == 4) << written;
        // The line typed beforehand is there in both outcomes, giving 1 or 5 lines.
        EXPECT_EQ(lineCount(id), 1 + written);
        // Looks for lines whose status differs from the header's, such as a retrieved line still
        // on hold in a posted order.
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS <> ?", {id, status})
                      .toInt(),
                  0);
        // The selections are cleared whichever side came first, even when the retrieval was
        // refused.
        EXPECT_DOUBLE_EQ(selected(src), 0);
        ++outcomes[{written, status}];
    }
    // which side won is up to the machine; either way the invariants hold
    QStringList seen;
    for (const auto &[outcome, count] : outcomes)
        seen << QString("%1 lines, %2: %3").arg(outcome.first).arg(outcome.second).arg(count);
    // The spread of outcomes is recorded for information and not asserted, because it depends on
    // thread timing.
    RecordProperty("outcomes", seen.join("; ").toStdString());
}
