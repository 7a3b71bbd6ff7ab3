// The return outwards: line arithmetic, header sums, credit-note numbers,
// the issue tax and the other tools, and the posting on real databases.
#include "ReturnFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/MovementWindowData.h"
#include "movements/ReturnPosting.h"
#include "platform/db/Table.h"

#include "shell/StoreLock.h"

#include "tests/support/BadInputs.h"
#include "tests/support/Races.h"
#include "tests/support/KilledPosting.h"

#include <QMutex>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <numeric>
#include <thread>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmReturn>;

using namespace documents;
using namespace movements;


TEST_F(ReturnTest, LineArithmeticBothWaysAndTheCalculatedFields)
{
    // 3 at 10.00 with a discount of 3.00
    EXPECT_DOUBLE_EQ(LineTotal(10, 3, 3), 27.0);
    // The discount is spread over the quantity: 3.00 over 3 pieces is 1.00 each.
    EXPECT_DOUBLE_EQ(ItemDprc(3, 3), 1.0);
    // The percentage is taken of the amount before the discount: 3 / (27 + 3) is 10, where 3 / 27
    // would give 11.11.
    EXPECT_DOUBLE_EQ(LinePercentage(3, 27, true), 10.0);
    EXPECT_DOUBLE_EQ(LinePercentage(3, 27, false), 0.0) << "only with SHOW_OTHER_COST_RECEIVE";
    // typing the total 45.00 on that line gives the unit cost 16.00
    EXPECT_EQ(UnitCostFromTotal(45, 3, 3), std::optional<double>(16.0));
    // The cost comes from adding the discount back and dividing by the quantity, (45 + 3) / 3 =
    // 16. With quantity 0 there is no quotient, and the empty optional tells the caller to keep
    // the cost it has.
    EXPECT_EQ(UnitCostFromTotal(45, 3, 0), std::nullopt) << "quantity 0 leaves the unit cost";
    // Without a quantity the share is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(ItemDprc(3, 0), 0.0);
    // As on a line, the base includes the discount: 10 / (90 + 10) is 10 percent.
    EXPECT_DOUBLE_EQ(HeaderPercentage(10, 90), 10.0);
    EXPECT_DOUBLE_EQ(HeaderPercentage(0, 90), 0.0);
    // The parts add up to 10.005, and the half cent must go up although 1.005 has no exact binary
    // form.
    EXPECT_DOUBLE_EQ(GroupSum(1.005, 2, 3, 4), 10.01);
}

TEST_F(ReturnTest, TheLineRulesOnTheDatasetRecomputeTheOtherFieldOnce)
{
    auto dm = module("E");
    const QString id = returnOf(*dm, "S01", {line("P1", 3, 10)});
    dm->CurrentId = id;
    dm->SelectFolder(Folder::Hold);
    db::Table &lines = dm->tblSLedger();
    // The rules react to field changes, so they have to be attached before the first value is set.
    AttachReturnLineRules(lines);
    ASSERT_FALSE(lines.isEmpty());
    lines.edit();
    // Setting the discount makes the rule work out the total, 3 x 10 - 3 = 27. Setting the total
    // below works the other way and gives the cost, (45 + 3) / 3 = 16.
    lines["S_COSTDISC"].setValue(3.0);
    EXPECT_DOUBLE_EQ(lines["S_COSTTOTAL"].asFloat(), 27.0);
    lines["S_COSTTOTAL"].setValue(45.0);
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 16.0);
    EXPECT_DOUBLE_EQ(lines["S_COSTTOTAL"].asFloat(), 45.0) << "the total is not recomputed from the cost";
    // The edit is dropped, so the test looks at the field rules alone and the stored line stays as
    // it was.
    lines.cancel();
}

TEST_F(ReturnTest, HeaderSumsIncludeTheInputTaxAndFillTheTaxGroups)
{
    auto dm = module("E");
    const QString id = returnOf(*dm, "S01", {taxed("P1", 10, 10, 6, "S"), taxed("P2", 5, 10, 6, "S"), taxed("P1", 2, 10, 0, "Z")});
    // 100.00 + 6.00, 50.00 + 3.00, 20.00
    EXPECT_DOUBLE_EQ(header("S_COSTTOTAL", id), 179.0);
    // The groups split net and tax by tax type. Type S collects 100 + 50 net and 6 + 3 tax, and
    // type Z has just its net 20.
    EXPECT_DOUBLE_EQ(header("S_GST_AMT_S_I", id), 150.0);
    EXPECT_DOUBLE_EQ(header("S_GST_TAX_S_I", id), 9.0);
    EXPECT_DOUBLE_EQ(header("S_GST_AMT_Z_I", id), 20.0);
    EXPECT_DOUBLE_EQ(header("S_GST_AMT_S_O", id), 0.0) << "no output tax on a return";
    EXPECT_DOUBLE_EQ(header("S_QTY", id), 17.0);
    // Deleting the zero-rated line must refresh the header by itself: 179 - 20 = 159, with the Z
    // group back to 0.
    ASSERT_TRUE(dm->DeleteLine(id, "H", 3));
    EXPECT_DOUBLE_EQ(header("S_COSTTOTAL", id), 159.0) << "Sub.Total after a delete";
    EXPECT_DOUBLE_EQ(header("S_GST_AMT_Z_I", id), 0.0);
    // The 10 is a percentage of the subtotal including tax: 15.90 of 159.00, which leaves 143.10.
    ASSERT_TRUE(SubTotalDepreciation(*dm, id, 10));
    EXPECT_DOUBLE_EQ(header("S_COSTTTLDISC", id), 15.9);
    EXPECT_DOUBLE_EQ(header("S_COSTNETTTL", id), 143.1);
}

TEST_F(ReturnTest, ALineWithADiscountAndADocumentCurrency)
{
    auto dm = module("E");
    MovementSettings s = dm->Settings();
    s.showCurrency = true;
    dm->SetSettings(s);
    const QString id = returnOf(*dm, "S01");
    // The rate has to be on the header before the line is added, because the line's local amounts
    // are worked out from it at that moment.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    LineInput l = taxed("P1", 3, 10, 6, "S");
    l.values.emplace_back("S_COSTDISC", 3.0);
    ASSERT_EQ(dm->AddLine(id, "H", l), 1);
    const db::Row r = db::rows(stk(), "SELECT S_COSTTOTAL, S_GST_TAX_I, S_GST_COST, S_LOCALCOSTTOTAL, S_LOCALCOSTDISC,"
                                      " S_LOCALCOST, S_SUPPLIER FROM STK_SLEDGER WHERE S_ID = ?",
                              {id})
                          .front();
    EXPECT_DOUBLE_EQ(r.at(0).toDouble(), 27.0);
    // Tax is charged after the discount: 6 percent of 27.00 is 1.62, not 1.80 on the full 30.00.
    EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 1.62);
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 28.62);
    // Local amounts are divided by the rate of 4 to 1: the total of 27.00 becomes 6.75 and the
    // discount of 3.00 becomes 0.75.
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 6.75);
    EXPECT_DOUBLE_EQ(r.at(4).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(r.at(5).toDouble(), 2.0);
    // The line input named no supplier, so the value was copied from the header.
    EXPECT_EQ(r.at(6).toString(), "S01");
    EXPECT_DOUBLE_EQ(header("S_COSTDISC", id), 3.0);
    EXPECT_DOUBLE_EQ(header("S_LOCALCOSTTOTAL", id), 6.75);
}

TEST_F(ReturnTest, ItemEntryPricingAndTheHeaderHandlers)
{
    auto dm = module("E");
    dm->Store = "S01";
    const QString id = returnOf(*dm, "S01");
    ReturnSettings s;
    s.showGstAll = true;
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'SR' WHERE M_PLUCODE = 'P1'");
    env.dialogs().clear();
    // A quantity and cost of 0 stand for nothing entered. The entry then takes one piece at the
    // item's own cost of 2.50.
    ReturnItemEntry e = EnterItem(*dm, id, "P1", 0, 0, s);
    ASSERT_EQ(e.outcome, ReturnItemEntry::Outcome::Accepted);
    EXPECT_DOUBLE_EQ(e.line.qty, 1.0);
    EXPECT_DOUBLE_EQ(e.line.cost, 2.5);
    ASSERT_EQ(dm->AddLine(id, "H", e.line), 1);
    EXPECT_EQ(column("STK_SLEDGER", "S_GST_CODE_I", id), "SR");
    // The tax code came from the item master, and its 6 percent of 2.50 gives 0.15.
    EXPECT_DOUBLE_EQ(column("STK_SLEDGER", "S_GST_TAX_I", id).toDouble(), 0.15);

    // last purchase cost: 0 keeps the master's cost
    s.lastPurchaseCost = true;
    // P2 gets a stock row whose last purchase cost is still unset, so the master's 4.00 remains.
    // Once S_LPCOST holds 3.25, that value wins.
    setBalance("P2", 5);
    EXPECT_DOUBLE_EQ(EnterItem(*dm, id, "P2", 0, 0, s).line.cost, 4.0);
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_LPCOST = 3.25 WHERE S_PLULINKID = 'P2-1'");
    EXPECT_DOUBLE_EQ(EnterItem(*dm, id, "P2", 0, 0, s).line.cost, 3.25);

    // refusals and warnings
    EXPECT_EQ(EnterItem(*dm, id, "NOPE", 0, 0, s).outcome, ReturnItemEntry::Outcome::Refused);
    EXPECT_EQ(env.dialogs().last(), SkuNotFoundText);
    addItem("SI1", "SI", 1);
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    // The module holds its own copy of the settings, so the changed program flag takes effect
    // after they are read again.
    dm->SetSettings(MovementSettings::FromProgram());
    env.dialogs().clear();
    EXPECT_EQ(EnterItem(*dm, id, "SI1", 0, 0, s).outcome, ReturnItemEntry::Outcome::Accepted);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "no stock check for SI";
    EXPECT_EQ(EnterItem(*dm, id, "P1", 0, 0, s).outcome, ReturnItemEntry::Outcome::Accepted) << "warned, then taken";
    EXPECT_EQ(env.dialogs().last(), QtyNotEnoughText);

    // tax code picked, supplier and currency
    const Values tax = TaxCodeValues(app(), "ZZ", 20);
    // The code ZZ brings neither type nor percentage. It is still written to the line, with no tax
    // and the cost equal to the amount of 20.00.
    EXPECT_EQ(tax, (Values{{"S_GST_CODE_I", "ZZ"}, {"S_GST_AMT_I", 20.0}, {"S_GST_TRANS_I", QString()},
                           {"S_GST_TYPE_I", QString()}, {"S_GST_PCN_I", 0.0}, {"S_GST_TAX_I", 0.0}, {"S_GST_COST", 20.0}}));
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4.2, 1)");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_CURRENCY = 'USD' WHERE M_CODE = 'S01'");
    EXPECT_EQ(SupplierValues(app(), "S01", true), (Values{{"S_GST_NO", "G-1"}, {"S_CURRENCY", "USD"}}))
        << "a new header takes the code, not the rates";
    // For a header that is not new, two more values join the tax number and the currency code.
    EXPECT_EQ(SupplierValues(app(), "S01", false).size(), 4u);
    // a changed supplier reaches the saved lines
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'S99' WHERE S_ID = ?", {id});
    // The lines keep their own copy of the supplier, so changing the header alone would leave them
    // on S01.
    EXPECT_TRUE(ApplySupplierToLines(*dm, id));
    EXPECT_EQ(column("STK_SLEDGER", "S_SUPPLIER", id), "S99");
    // A return without lines has nothing to update, and the result says so.
    EXPECT_FALSE(ApplySupplierToLines(*dm, returnOf(*dm, "S01")));
}

TEST_F(ReturnTest, CreditNoteNumbersOfOneMonthAreSharedAndGivenOnce)
{
    const QDate may(2024, 5, 10);
    // The counter is kept per month under the key "2405", year and month in two digits each. The
    // number joins the prefix, that month and the counter padded to four digits.
    EXPECT_EQ(CreditNoteNumber("CN-", may, NextCreditNoteCounter(sys(), stk(), "2405")), "CN-2405/0001");
    // Asking for a counter uses it up even when no number is built from it, so the next one below
    // is 3.
    EXPECT_EQ(NextCreditNoteCounter(sys(), stk(), "2405"), 2) << "a note numbered in between";
    EXPECT_EQ(CreditNoteNumber("CN-", may, NextCreditNoteCounter(sys(), stk(), "2405")), "CN-2405/0003");
    // The month's row sits in the same table as the stores' rows, with the month in the place of
    // the store code. It is written without leading zeros.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = '2405' AND S_DOCUMENT = 'C'").toString(),
              "3")
        << "the month's row holds the last number, as other programs read it";

    db::exec(stk(), "UPDATE OR INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('2406', 'C', '9999')"
                    " MATCHING (S_STORE_FROM, S_DOCUMENT)");
    // Four digits are a minimum width, so the counter runs on past 9999 and neither wraps nor is
    // cut.
    EXPECT_EQ(CreditNoteNumber("CN-", QDate(2024, 6, 1), NextCreditNoteCounter(sys(), stk(), "2406")), "CN-2406/10000");

    // a store coded like a month: its own credit-note row is neither read nor moved
    addStore("2407");
    // This row has the same key that month 2407 would use. Starting at 1 and not at 6 shows that
    // the month's counter did not come from it.
    db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('2407', 'C', '0000000005')");
    EXPECT_EQ(NextCreditNoteCounter(sys(), stk(), "2407"), 1);
    EXPECT_EQ(NextCreditNoteCounter(sys(), stk(), "2407"), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = '2407'").toString(), "0000000005");
    // the store's row lowered (a typed reference number) never brings a month number back
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '0000000001' WHERE S_STORE_FROM = '2407'");
    // The count goes on from 2 whatever the store's row says, so a number already given cannot
    // come back.
    EXPECT_EQ(NextCreditNoteCounter(sys(), stk(), "2407"), 3);
}

TEST_F(ReturnTest, TwoWorkstationsNumberingAtOnceGetDistinctNumbers)
{
    // Stands for one workstation with connections of its own, so that the two threads compete in
    // separate transactions as two programs would.
    struct Station {
        Station(testsupport::TestEnv &env, const QString &name)
            : name(name), sys(db::connectDirect("CoCn" + name + "Sys", env.dbFile("POSSYS"))),
              stk(db::connectDirect("CoCn" + name + "Stk", env.dbFile("POSSTK")))
        {
        }
        ~Station()
        {
            db::disconnect("CoCn" + name + "Sys");
            db::disconnect("CoCn" + name + "Stk");
        }
        QString name;
        db::Database sys, stk;
        // Filled by the station's own thread and read after both threads have joined, so no lock
        // is needed.
        std::vector<qint64> got;
    };
    Station a(env, "A"), b(env, "B");
    auto run = [](Station *s) {
        for (int i = 0; i < 20; ++i)
            s->got.push_back(NextCreditNoteCounter(s->sys, s->stk, "2405"));
    };
    std::thread first(run, &a), second(run, &b);
    first.join();
    second.join();
    std::vector<qint64> all = a.got;
    all.insert(all.end(), b.got.begin(), b.got.end());
    // Which station got which number is left to chance. Sorting the joined list makes the outcome
    // comparable.
    std::sort(all.begin(), all.end());
    std::vector<qint64> expected(40);
    // The list 1 to 40 rules out both a number given twice and a number skipped.
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
}

TEST_F(ReturnTest, TheCreditNoteCommandAndTheSupplierSetting)
{
    // The supplier matches when its text occurs anywhere in the setting, so S0 is found in S01.
    // ALL, or a part of it such as AL, takes all suppliers when it is the whole setting. Inside a
    // list, as in "S01,ALL", it is no wildcard, and S99 stays without a number. A blank setting
    // numbers nobody.
    const struct {
        QString setting, supplier;
        bool numbers;
    } cases[] = {
        {"ALL", "S01", true}, {"S01", "S01", true}, {"S01", "S0", true},      {"S01,ALL", "S01", true},
        {"S01,ALL", "S99", false}, {"", "S01", false}, {"AL", "S99", true}, {"S02", "S01", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoCreditNoteSupplier(c.setting, c.supplier), c.numbers) << c.setting.toStdString() << " " << c.supplier.toStdString();

    auto dm = module("E");
    const QString id = returnOf(*dm, "S01", {line("P1", 1, 2)});
    // A fixed day in April keeps the expected number independent of the day the test runs.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2024, 4, 20), QTime()), id});
    CreditNoteCall menu;
    EXPECT_EQ(AssignCreditNote(*dm, id, menu), "") << "a Hold return is not numbered from the menu";
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_EQ(AssignCreditNote(*dm, id, menu), "CN-2404/0001") << "the document's month";
    // The number is written to the lines as well as to the header, since reports of single lines
    // read it there.
    EXPECT_EQ(column("STK_SLEDGER", "S_INVOICENO", id), "CN-2404/0001");
    EXPECT_EQ(AssignCreditNote(*dm, id, menu), "") << "a numbered one keeps its number";

    // This return stays on Hold. A call from the posting may number it, whereas the menu call
    // above refused.
    const QString other = returnOf(*dm, "S01", {line("P1", 1, 2)});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2024, 4, 20), QTime()), other});
    CreditNoteCall update;
    update.fromUpdate = true;
    update.replaceDocDate = true;
    // The April counter is already at 1, so a 1 here shows that today's month counts separately.
    EXPECT_EQ(AssignCreditNote(*dm, other, update), CreditNoteNumber("CN-", QDate::currentDate(), 1))
        << "posting with REPLACE_DOC_DATE_WITH_POST_DATE takes today's month";
}

TEST_F(ReturnTest, IssueTaxGstTotalCardAndClearAll)
{
    auto dm = module("E");
    const IssueTax tax = LoadIssueTax(app());
    EXPECT_EQ(tax.code, "TX");
    EXPECT_EQ(tax.percent, "6");
    const QString id = returnOf(*dm, "S01", {line("P1", 3, 3.33), line("P2", 1, 100)});
    // Sets the code and percentage on the lines of the document and also stores the pair, joined
    // by a bar, as the choice for the next time.
    ASSERT_TRUE(ApplyIssueTax(*dm, id, "SR", "7"));
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_KEYNAME = 'Issue_Tax'").toString(), "SR|7");
    for (const db::Row &r : db::rows(stk(), "SELECT S_GST_PCN_I, S_GST_CODE_I, S_GST_TAX_I FROM STK_SLEDGER WHERE S_ID = ?"
                                            " ORDER BY S_SEQNO",
                                     {id})) {
        EXPECT_DOUBLE_EQ(r.at(0).toDouble(), 7.0);
        EXPECT_EQ(r.at(1).toString(), "SR");
    }
    // Tax is rounded per line: 7 percent of 9.99 is 0.6993, stored as 0.70, and 7 percent of 100
    // is 7.
    EXPECT_DOUBLE_EQ(header("S_COSTTOTAL", id), 9.99 + 0.70 + 100 + 7);
    env.dialogs().clear();
    EXPECT_FALSE(ApplyIssueTax(*dm, id, "SR", "7'"));
    EXPECT_EQ(env.dialogs().texts().size(), 1) << "a percentage that is no number is refused, never run";

    // GST Total: 106.00 answered 106.05 adds 0.05 to the tax
    EXPECT_DOUBLE_EQ(lineValue("S_GST_COST", id, 2), 107.0);
    // The line is put back to 100.00 plus 6.00 by hand, so the next steps start from round
    // figures.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_COST = 106, S_GST_TAX_I = 6 WHERE S_ID = ? AND S_SEQNO = 2", {id});
    EXPECT_EQ(GstTotalDetails(*dm, id, 2).section(',', 3, 4), "106.00,106.00");
    // The net amount stays fixed and the tax takes up the difference: 106.05 - 106.00 = 0.05, so
    // 6.00 becomes 6.05.
    ASSERT_TRUE(ApplyGstTotal(*dm, id, 2, "106.05", {}, true));
    EXPECT_NEAR(lineValue("S_GST_TAX_I", id, 2), 6.05, 1e-9);
    EXPECT_NEAR(lineValue("S_GST_COST", id, 2), 106.05, 1e-9);
    env.dialogs().clear();
    // The two flags say that the header or the line has unsaved changes. The answer "1" is a
    // proper number, so the refusal has to come from the flag, and each flag has its own text.
    EXPECT_FALSE(ApplyGstTotal(*dm, id, 2, "1", {true, false}, true));
    EXPECT_EQ(env.dialogs().last(), LedgerNotSavedText);
    EXPECT_FALSE(ApplyGstTotal(*dm, id, 2, "1", {false, true}, true));
    EXPECT_EQ(env.dialogs().last(), StockRecordNotSavedText);

    // the return card: three rows, one item gone, gives two lines
    addItem("P3", "NM", 1);
    int n = 0;
    // GONE-1 has no item behind it and must be passed over without stopping the rows after it.
    for (const char *item : {"P1-1", "GONE-1", "P3-1"})
        db::exec(stk(), "INSERT INTO TMP_STORAGE (S_ID, S_STORE, S_LINKCODE, S_PLULINKID, S_QTY, S_IMPORTED)"
                        " VALUES (?, 'S01', 'S01', ?, 2, 'H')",
                 {++n, item});
    // This row belongs to another supplier, S99, so a card read for S01 has to leave it alone.
    db::exec(stk(), "INSERT INTO TMP_STORAGE (S_ID, S_STORE, S_LINKCODE, S_PLULINKID, S_QTY, S_IMPORTED)"
                    " VALUES (9, 'S01', 'S99', 'P2-1', 2, 'H')");
    const QString card = returnOf(*dm, "S01");
    EXPECT_EQ(ReadReturnCard(*dm, card, hooks->returnSettings), 2);
    // The quantity -9 in S_DUEQTY marks a line as coming from the card. Posting relies on that
    // mark to find the card rows it has to close.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_DUEQTY = -9", {card}).toInt(), 2);

    // Clear All asks, takes the serial rows with the lines, and says so
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', 'SN1')", {card});
    env.dialogs().clear();
    // One answer is set before each call. The No must leave the lines standing, so that the second
    // call still has something to clear.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(ClearAllLines(*dm, card));
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(ClearAllLines(*dm, card));
    // The question comes twice, once per call, and the closing message once, after the Yes.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{ConfirmClearAllText, ConfirmClearAllText, ClearAllDoneText}));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {card}).toInt(), 0);
    EXPECT_DOUBLE_EQ(header("S_COSTTOTAL", card), 0.0);
}

TEST_F(ReturnTest, ExcelInTakesKnownItemsWithTheirCostOrColumnC)
{
    auto dm = module("E");
    const QString id = returnOf(*dm, "S01");
    // The first row holds the headings and the third an unknown item. Neither counts as an error,
    // and the other two become lines.
    std::vector<ImportRow> rows;
    for (const char *text : {"1,Code,Qty,Cost,", "2,P1,3,,", "3,NOPE,1,,", "4,P2,2,1.5,"})
        rows.push_back(ImportRow::parse(text));
    EXPECT_EQ(ExcelIn(*dm, id, rows, hooks->returnSettings), 2);
    const std::vector<db::Row> lines = db::rows(stk(), "SELECT S_PLUCODE, S_QTY, S_COST, S_COSTTOTAL, S_LABELQTY FROM STK_SLEDGER"
                                                       " WHERE S_ID = ? ORDER BY S_SEQNO",
                                                {id});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at(0).toString(), "P1");
    EXPECT_DOUBLE_EQ(lines[0].at(2).toDouble(), 2.5) << "blank column C takes the item's cost";
    EXPECT_DOUBLE_EQ(lines[1].at(2).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(lines[1].at(3).toDouble(), 3.0);
    // 3 x 2.50 for P1 and 2 x 1.50 for P2 make 10.50.
    EXPECT_DOUBLE_EQ(header("S_COSTTOTAL", id), 10.5);
}

// Every bad quantity or cost of the file is refused naming its row, before a
// line is written; the GST Total asked of a line the same way.
TEST_F(ReturnTest, ExcelInAndGstTotalRefuseEveryBadNumberWritingNothing)
{
    auto dm = module("E");
    const QString id = returnOf(*dm, "S01");
    const auto lineCount = [&] {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    };
    // The same bad texts are tried in both columns, because quantity and cost are read under
    // different limits.
    for (const QString &bad : badinputs::Quantities()) {
        for (const bool inCost : {false, true}) {
            if (inCost && !badinputs::Numbers().contains(bad))
                continue;   // a blank cost takes the item's; a cost may pass 9,999,999
            // A good row stands before the bad one. Finding no line afterwards shows that the
            // whole file was checked before the first write.
            std::vector<ImportRow> rows{ImportRow::parse("1,Code,Qty,Cost,"), ImportRow::parse("2,P1,1,,")};
            // The cells are filled directly instead of through parse(), so a comma in a bad text
            // cannot split it into two cells.
            ImportRow row;
            row.number = 3;
            row.cells = inCost ? QStringList{"P2", "2", bad} : QStringList{"P2", bad, ""};
            rows.push_back(row);
            env.dialogs().clear();
            EXPECT_EQ(ExcelIn(*dm, id, rows, hooks->returnSettings), 0) << bad.left(30).toStdString();
            ASSERT_EQ(env.dialogs().texts().size(), 1) << bad.left(30).toStdString();
            EXPECT_TRUE(env.dialogs().last().contains(inCost ? "Row 3, Cost" : "Row 3, Quantity"))
                << env.dialogs().last().left(200).toStdString();
            // A very long cell must not fill the message, so just a short part of it may be
            // quoted.
            EXPECT_TRUE(badinputs::quotesAtMostAShortPart(env.dialogs().last()));
            EXPECT_EQ(lineCount(), 0) << "nothing is written for " << bad.left(30).toStdString();
        }
    }

    const QString taxed = returnOf(*dm, "S01", {line("P1", 3, 3.33)});
    // The stored amount is kept for comparison, since a refused answer must leave the line exactly
    // as it was.
    const double before = lineValue("S_GST_COST", taxed, 1);
    for (const QString &bad : badinputs::Numbers()) {
        env.dialogs().clear();
        EXPECT_FALSE(ApplyGstTotal(*dm, taxed, 1, bad, {}, true)) << bad.left(30).toStdString();
        EXPECT_TRUE(env.dialogs().last().contains("'GST Total'")) << env.dialogs().last().left(200).toStdString();
        // The text must come from the number check and not from a failed statement, which would
        // show its SQL.
        EXPECT_FALSE(env.dialogs().last().contains("INSERT") || env.dialogs().last().contains("UPDATE"));
        EXPECT_DOUBLE_EQ(lineValue("S_GST_COST", taxed, 1), before);
    }
}

TEST_F(ReturnTest, PostingTakesStockOffAndMayRecomputeTheAverage)
{
    // In the first case the stock is worth 10 x 5 = 50. Taking off 28 leaves 22 over 6 pieces, so
    // the average becomes 3.67. The third case leaves no pieces and the fourth no value. No
    // meaningful average exists then, and the old 5.00 stays.
    const struct {
        bool calculate;
        double qty, total;
        double average;   // after
    } cases[] = {
        {true, 4, 28, 3.67},   // v = 50 - 28 = 22, n = 6
        {false, 4, 28, 5.00},  // LATEST
        {true, 10, 28, 5.00},  // n <= 0
        {true, 4, 50, 5.00},   // v <= 0
    };
    for (const auto &c : cases) {
        setRow("P1", 10, 5);
        // The returned quantities and costs add up from posting to posting, so they are zeroed to
        // let each case be checked on its own.
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_RETURN = 0, S_RETURN_COST = 0, S_YRETURN = 0, S_YRETURN_COST = 0");
        hooks->returnSettings.calculateAverage = c.calculate;
        auto dm = module("E");
        LineInput l = line("P1", c.qty, c.total / c.qty);
        // The total is given outright, so the cost taken off the stock is the exact figure of the
        // case.
        l.values = {{"S_COSTTOTAL", c.total}};
        const QString id = returnOf(*dm, "S01", {l});
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
        const db::Row r = movement("P1");
        EXPECT_DOUBLE_EQ(r.at(0).toDouble(), 10 - c.qty);
        EXPECT_NEAR(r.at(1).toDouble(), c.average, 1e-9) << c.qty << " " << c.total;
        // The return is booked in two pairs of quantity and cost, and both must grow by the same
        // amounts.
        EXPECT_DOUBLE_EQ(r.at(2).toDouble(), c.qty);
        EXPECT_DOUBLE_EQ(r.at(3).toDouble(), c.total);
        EXPECT_DOUBLE_EQ(r.at(4).toDouble(), c.qty);
        EXPECT_DOUBLE_EQ(r.at(5).toDouble(), c.total);
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    }
}

TEST_F(ReturnTest, PostingPackagesSerialsLinksCardRowsAndLineStamps)
{
    addItem("PK", "HM", 10);
    addItem("C1", "NM", 2);
    addItem("C2", "NM", 3);
    addItem("SN", "NM", 1, "T");
    addItem("SI1", "SI", 1);
    db::exec(app(), "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T' WHERE M_PLUCODE = 'PK'");
    // One package is made of 3 pieces of C1 and 1 of C2. The quantities differ so that a mix-up of
    // the components would show.
    for (const auto &[component, qty] : {std::pair{QString("C1"), 3.0}, std::pair{QString("C2"), 1.0}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {component, component + "-1", qty});
    setRow("C1", 20, 2);
    setRow("SN", 1, 1);
    // The serial number starts with status F in store S01, and posting turns it to T.
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE_IN, S_STATUS) VALUES ('SN-1', 'X1', 'S01', 'F')");
    // The link between C1 and the supplier is there beforehand, so posting must cope with a link
    // that already exists and not add a second one.
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES ('C1', '1', 'C1-1', 'S0')");
    db::exec(stk(), "INSERT INTO TMP_STORAGE (S_ID, S_STORE, S_LINKCODE, S_PLULINKID, S_QTY, S_IMPORTED)"
                    " VALUES (1, 'S01', 'S0', 'SN-1', 1, 'H')");

    for (const bool uncut : {false, true}) {
        SCOPED_TRACE(uncut ? "uncut" : "cut");
        // Both passes post the same document. The list of uncut suppliers is the one difference,
        // so whatever differs afterwards is its effect.
        hooks->returnSettings.uncutSuppliers = uncut ? QStringList{"S0"} : QStringList{};
        setRow("C1", 20, 2);
        setRow("SN", 1, 1);
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_RETURN = 0, S_RETURN_COST = 0, S_YRETURN = 0, S_YRETURN_COST = 0");
        // The rows made by the first pass are removed, so that the second pass can show which ones
        // posting creates by itself.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_PLULINKID IN ('C2-1', 'SI1-1', 'PK-1')");
        db::exec(stk(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'F'");
        db::exec(stk(), "UPDATE TMP_STORAGE SET S_IMPORTED = 'H'");
        db::exec(app(), "DELETE FROM MAS_STOCK_SUPP WHERE M_PLULINKID <> 'C1-1'");
        auto dm = module("E");
        LineInput card = line("SN", 1, 1);
        // The mark -9 makes this a card line, which is what lets posting change the matching
        // TMP_STORAGE row from H to R.
        card.values = {{"S_DUEQTY", -9.0}};
        const QString id = returnOf(*dm, "S0", {line("PK", 2, 10), card, line("SI1", 1, 1)});
        // The serial item is the second line of the return, hence sequence number 2.
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN-1', 'X1')", {id});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_ACCTCODE = 'AC1' WHERE S_ID = ?", {id});
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);

        // a package line of 2 with components of 3 and 1 takes 6 and 2
        EXPECT_DOUBLE_EQ(movement("C1").at(0).toDouble(), uncut ? 20 : 14);
        // The component's cost comes from its own average, 6 x 2.00 = 12, and not from the price
        // of the package line.
        EXPECT_DOUBLE_EQ(movement("C1").at(3).toDouble(), uncut ? 0 : 12) << "6 at the component's average 2.00";
        EXPECT_EQ(movement("C2").isEmpty(), uncut) << "no component row made for an uncut supplier";
        if (!uncut) {
            // C2 had no stock row. One is made, and its balance goes below zero: 0 - 2 = -2.
            EXPECT_DOUBLE_EQ(movement("C2").at(0).toDouble(), -2);
        }
        EXPECT_DOUBLE_EQ(movement("SN").at(0).toDouble(), uncut ? 1 : 0);
        EXPECT_DOUBLE_EQ(movement("SI1").at(0).toDouble(), 0) << "an SI row is made, zeroed";
        // The serial number and the card row below change in both passes. Being uncut spares the
        // stock quantities, not the other records.
        EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM STK_MOVEMENT_SN WHERE S_SN = 'X1'").toString(), "T");
        EXPECT_EQ(db::scalar(stk(), "SELECT S_IMPORTED FROM TMP_STORAGE WHERE S_ID = 1").toString(), "R");
        // C2 gets no link of its own: the components of a package are not linked by posting, and
        // C1 counts because its row was there before.
        EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = 'S0'").toInt(), 4)
            << "links for the package, the serial item and the SI item, the component kept";
        EXPECT_FALSE(db::scalar(app(), "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = 'SI1'").isNull());
        // a supplier without a tax number: every line stamped "NR"
        for (const db::Row &r : db::rows(stk(), "SELECT S_STATUS, S_GST_CODE_I, S_GST_TYPE_I, S_ACCTCODE, S_EXPIRED"
                                                " FROM STK_SLEDGER WHERE S_ID = ?",
                                         {id})) {
            // Status, tax code and type, account code and date are copied or set on the lines too,
            // so the header alone is not enough to check.
            EXPECT_EQ(r.at(0).toString(), "P");
            EXPECT_EQ(r.at(1).toString(), "NR");
            EXPECT_EQ(r.at(2).toString(), "O");
            EXPECT_EQ(r.at(3).toString(), "AC1");
            EXPECT_FALSE(r.at(4).isNull());
        }
    }
}

TEST_F(ReturnTest, LockOnlyAndTheCreditNoteAtPostingAndErase)
{
    setRow("P1", 10, 5);
    hooks->returnSettings.autoCnSupplier = "ALL";
    auto dm = module("E");
    const QString id = returnOf(*dm, "S01", {line("P1", 2, 5)});
    // With "N" the posting stops at a lock: status L instead of P, with no stock or supplier link
    // touched. The credit-note number is still given.
    ASSERT_EQ(DocumentPosting(*dm, posting("N")).Update(id), PostingResult::Done);
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "L");
    EXPECT_DOUBLE_EQ(movement("P1").at(0).toDouble(), 10) << "a lock moves nothing";
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 0);
    const QString number = CreditNoteNumber("CN-", QDate::currentDate(), 1);
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", id), number);
    EXPECT_EQ(column("STK_SLEDGER", "S_INVOICENO", id), number);
    EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", id), "L");
    EXPECT_EQ(logActions().last(), "Lock");

    // an erased return of an auto-numbered supplier gets its number first
    const QString erased = returnOf(*dm, "S01", {line("P1", 1, 5)});
    // Erasing counts as a use of the number, so this return gets 2 after the locked one took 1.
    ASSERT_EQ(DocumentPosting(*dm, posting()).Erase(erased), PostingResult::Done);
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", erased), CreditNoteNumber("CN-", QDate::currentDate(), 2));
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", erased), "T");
    ASSERT_EQ(DocumentPosting(*dm, posting()).Back(erased), PostingResult::Done);
    EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", erased), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", erased), CreditNoteNumber("CN-", QDate::currentDate(), 2))
        << "Back keeps the number";

    // refused without a supplier, before the test for lines
    const QString none = returnOf(*dm, "", {line("P1", 1, 5)});
    env.dialogs().clear();
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(none), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), SupplierEmptyText);
    // This return lacks both supplier and lines. Getting the supplier text alone shows which test
    // runs first and that the second is not reached.
    const QString bare = returnOf(*dm, "");
    env.dialogs().clear();
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(bare), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{SupplierEmptyText});
    // a batch run, told through the posting: the refusals say nothing, the
    // save guard still does
    PostingSettings batch = PostingSettings::ForSender(PostSender::Batch, posting());
    batch.quiet = true;
    env.dialogs().clear();
    EXPECT_EQ(DocumentPosting(*dm, batch).Update(none), PostingResult::Refused);
    // Without a reference number the posting is refused for another reason, and the batch must
    // keep quiet about that one too.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = NULL WHERE S_ID = ?", {none});
    EXPECT_EQ(DocumentPosting(*dm, batch).Update(none), PostingResult::Refused);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    // The first flag says that the document has unsaved changes. That message appears even in
    // quiet mode.
    EXPECT_EQ(DocumentPosting(*dm, batch).Update(none, QString(), {true, false}), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{SaveDocumentFirstText});
}

TEST_F(ReturnTest, AnErrorOnTheThirdOfFiveLinesLeavesBothDatabasesAsBefore)
{
    hooks->returnSettings.autoCnSupplier = "S01";
    for (const char *p : {"P1", "P2"})
        setRow(p, 10, 5);
    auto dm = module("E");
    // the application database refuses the third line's supplier link, in
    // the middle of the posting, after its stock row was written
    addItem("P3", "NM", 1);
    // The error is raised inside the application database while the stock database already holds
    // changes. This is the case where undoing one database alone would leave the two apart.
    db::exec(app(), "CREATE EXCEPTION E_LINK_REFUSED 'link refused'");
    db::exec(app(), "CREATE TRIGGER T_LINK_REFUSED FOR MAS_STOCK_SUPP BEFORE INSERT AS BEGIN"
                    " IF (NEW.M_PLULINKID = 'P3-1') THEN EXCEPTION E_LINK_REFUSED; END");
    // Two lines are already through when P3 fails and two have not been reached, so both finished
    // and pending work is covered.
    const QString id = returnOf(*dm, "S01", {line("P1", 1, 5), line("P2", 1, 5), line("P3", 1, 1), line("P1", 1, 5),
                                             line("P2", 1, 5)});
    // Balances and returned quantities are joined into one string, so that a change in any stock
    // row shows in a single comparison.
    const QString before = db::scalar(stk(), "SELECT LIST(S_PLULINKID || ':' || S_BALANCE || ':' || S_RETURN, ';')"
                                             " FROM STK_MOVEMENT")
                               .toString();
    env.dialogs().clear();
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::RolledBack);
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back.")) << env.dialogs().last().toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT LIST(S_PLULINKID || ':' || S_BALANCE || ':' || S_RETURN, ';') FROM STK_MOVEMENT")
                  .toString(),
              before);
    // P1 and P2 had their links written before the error, so a count of 0 means that the
    // application database was undone as well.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 0);
    EXPECT_TRUE(db::scalar(app(), "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = 'P1'").isNull());
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt(), 5);
    // The log entries survive the rollback, so they cannot be part of the transaction that was
    // undone.
    EXPECT_EQ(logActions().mid(logActions().size() - 2), (QStringList{"Post", "Roll Back"}));
    // The number is given outside the posting's transaction. Giving it back could hand the same
    // number to another return in the meantime.
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", id), CreditNoteNumber("CN-", QDate::currentDate(), 1))
        << "the credit-note number stays consumed";
}

TEST_F(ReturnTest, TwoPostingsOfOneReturnMoveTheStockOnce)
{
    setRow("P1", 10, 5);
    // The return is made inside a lambda so that its module is gone before the two workstations
    // start.
    const QString id = [&] {
        auto dm = module("E");
        return returnOf(*dm, "S01", {line("P1", 4, 5)});
    }();
    // Both threads may show a message, so the dialogs are replaced by ones that can be called from
    // several threads.
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    PostingResult first{}, second{};
    std::atomic<int> ready{0};
    auto post = [&](Workstation *w, PostingResult *result) {
        // Each thread reports in and waits for the other, so the two postings start as close
        // together as possible.
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        *result = DocumentPosting(*w->dm, posting()).Update(id, "H");
    };
    std::thread one(post, &a, &first), two(post, &b, &second);
    one.join();
    two.join();
    // Which one wins is open, but exactly one may report Done. The stock then drops once, from 10
    // to 6, and not to 2.
    EXPECT_EQ(int(first == PostingResult::Done) + int(second == PostingResult::Done), 1);
    EXPECT_DOUBLE_EQ(movement("P1").at(0).toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P1").at(2).toDouble(), 4);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 1);
}

TEST_F(ReturnTest, ACreditNoteNumberGivenByAnotherWorkstationIsNeverOverwritten)
{
    setRow("P1", 10, 5);
    auto dm = module("E");
    const QString posted = returnOf(*dm, "S01", {line("P1", 1, 5), line("P1", 2, 5)});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    // both read the posted return before either numbers it
    const LedgerHeader seenByA = a.dm->Header(posted), seenByB = b.dm->Header(posted);
    // This form takes the header as it was read, which allows a stale copy to be passed in. The
    // store keeps A's number here.
    const QString first = AssignCreditNote(a.sys, a.stk, a.dm->kind(), seenByA, CreditNoteCall());
    EXPECT_FALSE(first.isEmpty());
    // B's copy still shows no number, so the decision has to rest on what is stored at the moment
    // of writing.
    EXPECT_EQ(AssignCreditNote(b.sys, b.stk, b.dm->kind(), seenByB, CreditNoteCall()), "")
        << "the second workstation's number is not written";
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", posted), first);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_INVOICENO = ?", {posted, first})
                  .toInt(), 2);

    // two postings numbering one held return at once: its header and every
    // line carry the one number the header kept
    hooks->returnSettings.autoCnSupplier = "ALL";
    const QString held = returnOf(*dm, "S01", {line("P1", 1, 5), line("P1", 1, 5)});
    PostingResult one{}, two{};
    testsupport::together([&] { one = DocumentPosting(*a.dm, posting()).Update(held, "H"); },
                          [&] { two = DocumentPosting(*b.dm, posting()).Update(held, "H"); });
    EXPECT_EQ(int(one == PostingResult::Done) + int(two == PostingResult::Done), 1) << dialogs.all().join('|').toStdString();
    // The winner is not known, so the number is read from the header and the lines are compared
    // with it.
    const QString number = column("STK_MLEDGER", "S_INVOICENO", held);
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_INVOICENO = ?", {held, number})
                  .toInt(), 2);
}

TEST_F(ReturnTest, APostingKilledMidwayLeavesStockAndSupplierLinksAsBefore)
{
    setRow("P1", 10, 5);
    setRow("P2", 10, 5);
    // The id outlives the block while the module does not, so this process holds no module when
    // the child starts to post.
    QString id;
    {
        auto dm = module("E");
        id = returnOf(*dm, "S01", {line("P1", 1, 5), line("P2", 1, 5), line("P1", 1, 5), line("P2", 1, 5)});
    }
    QProcess child;
    // The child posts the same return in a process of its own. The call comes back once it prints
    // "posting", and an empty string means that it got that far.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, RETURN_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id}, "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // A killed process cannot roll back by itself. The databases have to discard its unfinished
    // work on their own.
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    EXPECT_DOUBLE_EQ(movement("P1").at(0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(movement("P2").at(0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(movement("P1").at(2).toDouble(), 0);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 0);
    EXPECT_TRUE(db::scalar(app(), "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = 'P1'").isNull());
    // the store is free again and the return posts in full
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken);
    auto dm = module("E");
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    // P1 stands on two of the four lines, so 10 drops by 1 twice.
    EXPECT_DOUBLE_EQ(movement("P1").at(0).toDouble(), 8);
    // Four lines with two items give two links, so a repeated item does not add another.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 2);
}
