// The tools of the quotation and sales-order windows on real databases: the
// customer taken over, the item lookup, the workbook import in one
// transaction, the output tax choice, the tax recalculation, F.O.C., the
// discount refusal, clearing all lines, the walk-in program and the grid's
// colours.
#include "SalesFixture.h"

#include "sales/SalesDocTools.h"
#include "sales/SalesPosting.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/Races.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace sales;

namespace {

// The totals routine of a kind, counted.
template <class Base>
struct CountingHooks : Base {
    using Base::Base;
    int totals = 0;
    void updateTotals(const QString &id, db::Database stk) override
    {
        // Counts and then passes the call on, so the totals are really computed. A test can check
        // both how often they ran and what they came to.
        ++totals;
        Base::updateTotals(id, stk);
    }
};

// Each text is one workbook row of number, item code and quantity: "3,P2,2.5" is row 3 with 2.5 of
// P2.
std::vector<documents::ImportRow> rowsOf(const QStringList &texts)
{
    std::vector<documents::ImportRow> rows;
    for (const QString &t : texts)
        rows.push_back(documents::ImportRow::parse(t));
    return rows;
}

} // namespace

// Runs the tools on real ledgers while counting the totals runs of both kinds. The counters tell a
// bulk tool that totals once at the end from one that totals after each line, which the amounts
// alone could not show.
class SalesToolsTest : public SalesTest {
protected:
    void SetUp() override
    {
        // The base comes first, so the counting hooks are registered after its set-up.
        SalesTest::SetUp();
        // the counting hooks in place of the kinds' own
        documents::RegisterKind(QuotationKind(), qHooks);
        documents::RegisterKind(SalesOrderKind(), sHooks);
    }
    // A module standing on a held document of C1.
    TdmSalesDocument &opened(const QString &letter, QString &id, const SalesSettings &settings = {})
    {
        // The settings are handed over when the module is made, so a test has to fill them in
        // before it calls this.
        TdmSalesDocument &m = module(letter, settings);
        m.DataModuleCreate();
        id = document(m);
        m.RefreshDatasets();
        // Leaves the header table on the new document; the tools that take only the module or its
        // table work on that row.
        EXPECT_TRUE(m.tblMLedger().locate("S_ID", id));
        return m;
    }
    // Any letter other than "S" is answered with the quotation's count.
    int totalsOf(const QString &letter) const { return letter == "S" ? sHooks->totals : qHooks->totals; }
    void resetTotals() { qHooks->totals = sHooks->totals = 0; }
    int lineCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    // The fixture and the registration share these objects, so the counter read here is the one
    // the tools raise. Each test has its own fixture object and so starts at zero.
    std::shared_ptr<CountingHooks<QuotationHooks>> qHooks = std::make_shared<CountingHooks<QuotationHooks>>();
    std::shared_ptr<CountingHooks<SalesOrderHooks>> sHooks = std::make_shared<CountingHooks<SalesOrderHooks>>();
};

TEST_F(SalesToolsTest, CustomerTakeover)
{
    db::exec(app(), "UPDATE MAS_CUSTOMER SET M_SHIP2 = 'Line 2', M_SHIPPTC = 'Ann', M_GST_NO = 'G-1' WHERE M_CODE = 'C1'");
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    db::Table &h = m.tblMLedger();
    // not being edited: nothing is taken over
    EXPECT_FALSE(TakeOverCustomer(h, app(), "C1", 0));
    struct Case {
        QString code;
        int linkType;
        QString ship1, ship2, ptc, terms, gstNo, salesPerson;
    };
    // All three takeovers report success, even the one for the unknown code, which empties the
    // sales person along with the address, terms and tax number.
    const std::vector<Case> cases{
        {"C1", 0, "Line 1", "Line 2", "Ann", "30 days", "G-1", "SP1"},
        // a user with item links keeps his own sales person
        {"C1", 2, "Line 1", "Line 2", "Ann", "30 days", "G-1", "ME"},
        // a code no customer has empties the copied fields
        {"NOBODY", 0, "", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " link " + std::to_string(c.linkType));
        // The fields are filled with other values first. A takeover that leaves a field alone can
        // then be told from one that writes it, above all for the unknown code.
        h.edit();
        h["S_SALESPERSON"].setValue("ME");
        h["S_SHIP1"].setValue("old");
        ASSERT_TRUE(TakeOverCustomer(h, app(), c.code, c.linkType));
        EXPECT_EQ(h["S_SHIP1"].asTrimmed(), c.ship1);
        EXPECT_EQ(h["S_SHIP2"].asTrimmed(), c.ship2);
        EXPECT_EQ(h["S_SHIPPTC"].asTrimmed(), c.ptc);
        EXPECT_EQ(h["S_TERMS"].asTrimmed(), c.terms);
        EXPECT_EQ(h["S_GST_NO"].asTrimmed(), c.gstNo);
        EXPECT_EQ(h["S_SALESPERSON"].asTrimmed(), c.salesPerson);
        // Drops the changes, so the next case starts from the stored header.
        h.cancel();
    }
}

TEST_F(SalesToolsTest, ItemLookupChoices)
{
    addItem("OLD", "NM", 1, "F", 0, 0, QString(), "F");
    addItem("CSP", "CS", 1, "F", -1, -1, "LAY1");   // an attribute-size parent
    struct Case {
        QString inactiveSwitch, code;
        int row, col;
        bool lineAdded;
        QStringList texts;
        QStringList matrices;
    };
    // The switch decides whether OLD is refused with a message or added like any other item. The
    // parent CSP, chosen with row and column -1, goes to the matrix callback and adds no line
    // itself; P1 is the plain case.
    const std::vector<Case> cases{
        {"F", "OLD", 0, 0, true, {}, {}},
        {"T", "OLD", 0, 0, false, {InactiveItemText}, {}},
        {"F", "CSP", -1, -1, false, {}, {"CSP"}},
        {"F", "P1", 0, 0, true, {}, {}},
    };
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.inactiveSwitch + " " + c.code).toStdString());
        NOT_ALLOW_KEY_INACTIVE_ITEM = c.inactiveSwitch;
        env.dialogs().clear();
        QStringList matrices;
        // The cases share one document and their lines add up, so each is measured against the
        // count just before it.
        const int before = lineCount(id);
        // The callback takes the place of the matrix window: it notes the parent code and adds
        // nothing. A positive result is the number of the new line.
        const int seqNo = ItemChosen(m, id, c.code, c.row, c.col, [&](const QString &, const QString &parent) {
            matrices << parent;
            return true;
        });
        EXPECT_EQ(seqNo > 0, c.lineAdded);
        EXPECT_EQ(lineCount(id), before + (c.lineAdded ? 1 : 0));
        EXPECT_EQ(env.dialogs().texts(), c.texts);
        EXPECT_EQ(matrices, c.matrices);
        // The code is remembered even when the item was refused or led to the matrix.
        EXPECT_EQ(TdmSalesDocument::State("Q").LastPluCode, c.code);
    }
}

TEST_F(SalesToolsTest, ImportWritesItsLinesOnceWithOneTotalsRun)
{
    SalesSettings settings;
    // Without this the tax amounts below would not be asked for; it has to be set before the
    // module is opened.
    settings.showGst = true;
    for (const QString letter : {"Q", "S"}) {
        SCOPED_TRACE(letter.toStdString());
        QString id;
        TdmSalesDocument &m = opened(letter, id, settings);
        // Opening the document may already have run the totals, so the count starts here.
        resetTotals();
        QList<int> progress;
        // a code the item master does not have is skipped without a message
        const int written = ImportWorkbook(m, id, rowsOf({"1,P1,3", "2,NOPE,1", "3,P2,2.5"}),
                                           [&](int percent) { progress << percent; });
        // Two of the three rows are written, yet the progress counts the skipped one too: 100/3
        // and 200/3 cut to 33 and 66, then 100.
        EXPECT_EQ(written, 2);
        EXPECT_EQ(progress, (QList<int>{33, 66, 100}));
        // One run for the whole import, after its lines, not one for each line.
        EXPECT_EQ(totalsOf(letter), 1);
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
        EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 3);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 10);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 30);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 7.5);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_O").toDouble(), 6);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 1.8);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PRICE").toDouble(), 31.8);
        EXPECT_EQ(line(id, 2, "S_PLUCODE").toString().trimmed(), "P2");
        EXPECT_DOUBLE_EQ(line(id, 2, "S_TOTAL").toDouble(), 50);
        // The lines come to 30 and 50, and 6 percent of 80 is 4.8.
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 84.8);   // the tax added to the lines' 80
        // the quotation's import writes the barcode; the order leaves it to the line events
        EXPECT_EQ(line(id, 1, "S_BARCODE").toString().trimmed(), letter == "Q" ? "P1-00" : "");
        env.dialogs().clear();
    }
}

TEST_F(SalesToolsTest, ImportOfOneRowShowsAHundred)
{
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    QList<int> progress;
    // The first report is already the last one, with no smaller figure before it.
    EXPECT_EQ(ImportWorkbook(m, id, rowsOf({"1,P1,1"}), [&](int percent) { progress << percent; }), 1);
    EXPECT_EQ(progress, QList<int>{100});
}

TEST_F(SalesToolsTest, ImportWithAQuantityThatIsNotANumberWritesNothing)
{
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    // A line that was there before the import, so the test can show that a failed import leaves it
    // in place.
    ASSERT_EQ(m.AddItem(id, "H", "P2"), 1);
    const double total = header(id, "S_TOTAL").toDouble();
    // Reset after the line was added, so only a totals run of the import would count.
    resetTotals();
    QStringList texts;
    // The bad quantity stands in row 40, behind 39 good rows. A tool that wrote row by row without
    // undoing would leave those behind.
    for (int i = 1; i <= 50; ++i)
        texts << QString("%1,P1,%2").arg(i).arg(i == 40 ? "x1" : "1");
    // A failed import returns -1, which keeps it apart from one that merely found nothing to
    // write. The message quotes the offending row as it was given.
    EXPECT_EQ(ImportWorkbook(m, id, rowsOf(texts)), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{BadQuantityText("40,P1,x1")});
    EXPECT_EQ(lineCount(id), 1);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), total);
    EXPECT_EQ(totalsOf("Q"), 0);
}

TEST_F(SalesToolsTest, OutputTaxChoice)
{
    struct Case {
        QString code;
        double rate, tax, price;
        QString type;
    };
    // a line of 20: a listed code gives its rate and tax; another gives none
    const std::vector<Case> cases{{"SR", 6, 1.2, 21.2, "S"}, {"ZZ", 0, 0, 20, ""}};
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    ASSERT_EQ(m.AddItem(id, "H", "P2"), 1);
    // Both codes are applied to the same line in turn, so the second has to clear the rate and tax
    // the first one left. The unlisted code itself is still stored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        ASSERT_TRUE(ChooseOutputTaxCode(m, id, 1, c.code));
        EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString().trimmed(), c.code);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_O").toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_AMT_O").toDouble(), 20);
        // For SR this is 6 percent of 20, or 1.2, which makes the price 21.2. ZZ brings no tax and
        // the price falls back to 20.
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), c.tax);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PRICE").toDouble(), c.price);
        EXPECT_EQ(line(id, 1, "S_GST_TYPE_O").toString().trimmed(), c.type);
        // The header's tax has to follow the line in the same call.
        EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_O").toDouble(), c.tax);
    }
}

TEST_F(SalesToolsTest, RefreshOfAnOrderWithTooLargeADeposit)
{
    QString id;
    TdmSalesDocument &m = opened("S", id);
    ASSERT_GT(m.AddItem(id, "H", "P1"), 0);
    ASSERT_GT(m.AddItem(id, "H", "P2"), 0);
    // the rate changes after the lines were entered; the deposit is more than the total
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_PCN_O = 10 WHERE S_ID = ?", {id});
    // The lines come to 10 and 20, so a deposit of 500 is far above the order's total and brings
    // up the balance question.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DEPOSIT = 500 WHERE S_ID = ?", {id});
    // The SQL above went past the datasets, so they are loaded again before the rows are
    // positioned.
    m.RefreshDatasets();
    ASSERT_TRUE(m.tblMLedger().locate("S_ID", id));
    // The recalculation needs a current line to start from; without one it ends with the item
    // message, as the refusals test shows.
    m.tblSLedger().first();
    resetTotals();
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(RecalculateTax(m, id));
    EXPECT_EQ(env.dialogs().texts(), QStringList{NetBalanceQuestionText});
    EXPECT_EQ(env.dialogs().shown().front().type, ui::MsgType::Information);
    // The rate is already 10 on the line, but its tax is still the old amount.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 0);   // not recalculated
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    EXPECT_TRUE(RecalculateTax(m, id));
    EXPECT_EQ(env.dialogs().texts(), (QStringList{NetBalanceQuestionText, TaxRecalculatedText}));
    // 10 percent of 10 and of 20.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 1);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_GST_TAX_O").toDouble(), 2);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 33);   // the lines' 30 and their tax
    // Two calls but one totals run: the cancelled call stopped before reaching the totals.
    EXPECT_EQ(totalsOf("S"), 1);
}

TEST_F(SalesToolsTest, RefreshRefusals)
{
    QString id;
    TdmSalesDocument &q = opened("Q", id);
    // a quotation asks nothing about its balance
    ASSERT_GT(q.AddItem(id, "H", "P1"), 0);
    q.RefreshDatasets();
    ASSERT_TRUE(q.tblMLedger().locate("S_ID", id));
    q.tblSLedger().first();
    EXPECT_TRUE(RecalculateTax(q, id));
    EXPECT_EQ(env.dialogs().texts(), QStringList{TaxRecalculatedText});
    struct Case {
        QString sql;
        QString text;
    };
    // Each case spoils one field of the header and expects its own message, and no other.
    const std::vector<Case> cases{
        {"UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", CustomerEmptyText},
        {"UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", ToolAccessDeniedText},
        {"UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", RefNoMissingText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        env.dialogs().clear();
        db::exec(stk(), c.sql, {id});
        // The datasets are not refreshed after the SQL, so the tool has to go by the header as it
        // is stored at the time of the call.
        EXPECT_FALSE(RecalculateTax(q, id));
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.text});
        // Customer and settlement are put back for the next case. The reference number is not, so
        // its case has to stay the last in the list.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_SETTLE = 'N' WHERE S_ID = ?", {id});
    }
    // a document without lines has no item to start from
    QString empty;
    // A new order that has passed the header checks but has no line, so the refusal comes from the
    // missing item alone.
    TdmSalesDocument &s = opened("S", empty);
    env.dialogs().clear();
    EXPECT_FALSE(RecalculateTax(s, empty));
    EXPECT_EQ(env.dialogs().texts(), QStringList{ItemNotFoundText});
}

TEST_F(SalesToolsTest, FreeOfChargeAndTheDiscountRefusal)
{
    QString id;
    TdmSalesDocument &m = opened("Q", id);
    ASSERT_EQ(m.AddItem(id, "H", "P2"), 1);
    // A discount is given first, so that the zero found afterwards is the tool's doing.
    m.ChangeLine(id, "H", 1, LineField::Discount, 5);
    // The line stays in the document; only its price, discount and total go to zero, and the
    // header follows.
    EXPECT_TRUE(FreeOfCharge(m, id, 1));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_DISCOUNT").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0);
    EXPECT_TRUE(DiscountMayOpen(m));
    // The status is changed in the database only, without a refresh, and the refusal has to notice
    // it. The function is given no document id and goes by the one the module stands on.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_FALSE(DiscountMayOpen(m));
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::OnlyHoldText});
    // Pins the wording itself, with its line break, since the check above would pass with any text
    // in the constant.
    EXPECT_EQ(documents::OnlyHoldText, "Edit Denied !\r\nOnly Hold document can edit.");
}

TEST_F(SalesToolsTest, ClearAllAsksAndLeavesTotalsAtZero)
{
    QString id;
    TdmSalesDocument &m = opened("S", id);
    ASSERT_GT(m.AddItem(id, "H", "P1"), 0);
    ASSERT_GT(m.AddItem(id, "H", "P2"), 0);
    resetTotals();
    // Answering No must leave both lines in place.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(ClearAllLines(m, id));
    EXPECT_EQ(lineCount(id), 2);
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(ClearAllLines(m, id));
    // The recorded texts were not cleared between the calls, so the question appears once for No
    // and once for Yes.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{documents::ClearAllQuestionText, documents::ClearAllQuestionText}));
    EXPECT_EQ(documents::ClearAllQuestionText, "Are you sure want to Clear All ?");
    EXPECT_EQ(lineCount(id), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 0);
    // The refused call ran no totals; the accepted one ran them once, for the now empty order.
    EXPECT_EQ(totalsOf("S"), 1);
    // a posted document is left alone without a question
    ASSERT_GT(m.AddItem(id, "H", "P1"), 0);
    // Only the header is set to posted while the line stays held, so the refusal must come from
    // the header's status.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    EXPECT_FALSE(ClearAllLines(m, id));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(lineCount(id), 1);
}

TEST_F(SalesToolsTest, WalkInCustomerProgram)
{
    const QString folder = env.appPath();
    const QString path = WalkInProgramPath(folder);
    // Clears away a program left by an earlier run, so that the missing file is really missing.
    QFile::remove(path);
    EXPECT_FALSE(StartWalkInCustomer(folder));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"File Not Found !\n\r\n\r" + path});
    // a stand-in records its argument, then takes its time
    const QString seen = QDir(folder).filePath("walkin-args.txt"), ended = QDir(folder).filePath("walkin-ended.txt");
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The arguments are noted at once, and the end mark follows three seconds later. That delay is
    // what lets the test tell a start that returns immediately from one that waits. It needs a
    // system with a POSIX shell.
    script.write(QString("#!/bin/sh\necho \"$@\" > '%1'\nsleep 3\ntouch '%2'\n").arg(seen, ended).toUtf8());
    script.close();
    // Without the owner's execute right the script could not be started.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.dialogs().clear();
    EXPECT_TRUE(StartWalkInCustomer(folder));
    // not waited for: the program is still running when the start returns
    EXPECT_FALSE(QFile::exists(ended));
    // The program runs on its own, so its note may come late. This waits for it in steps of 50 ms,
    // up to five seconds, and goes on as soon as the file is there.
    for (int i = 0; i < 100 && !QFile::exists(seen); ++i)
        QThread::msleep(50);
    QFile args(seen);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The only argument passed.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), "-#C");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SalesToolsTest, GridColoursAndTheLinkClause)
{
    struct Case {
        QString letter, field;
        QColor background, font;
    };
    // The numbers in the remarks hold blue in the highest byte and red in the lowest: 16773586 is
    // FFF1D2 in hex, so red is D2, green F1 and blue FF. An empty QColor means that no colour is
    // set. The grey font of the description belongs to the quotation; the order has only the
    // background.
    const std::vector<Case> cases{
        {"Q", "S_BARCODE", QColor(0xD2, 0xF1, 0xFF), QColor()},   // 16773586
        {"S", "Percentage", QColor(0xCE, 0xE0, 0xCD), QColor()},  // 13492430
        {"Q", "Profit", QColor(0xFE, 0xCF, 0xFB), QColor()},      // 16502782
        {"Q", "S_DESC", QColor(0xE3, 0xE3, 0xE3), QColor(0x55, 0x55, 0x55)},   // grey font 5592405
        {"S", "S_DESC", QColor(0xE3, 0xE3, 0xE3), QColor()},
        {"S", "S_COST", QColor(Qt::yellow), QColor()},
        {"Q", "Description", QColor(0xE3, 0xE3, 0xE3), QColor(0x55, 0x55, 0x55)},
        {"Q", "S_QTY", QColor(), QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + " " + c.field).toStdString());
        const CellColours colours = LineCellColours(c.letter, c.field);
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(colours.font, c.font);
    }
    QVariantList values;
    // The quoted list is taken apart into one named parameter per code, and the codes go into the
    // value list. The doubled quote of 'C''2' is undone on the way, so the bound value is C'2.
    EXPECT_EQ(UserLinkSearchClause(2, "('C1','C''2')", &values), "\r\nand M_Category In (:LINK0, :LINK1)");
    EXPECT_EQ(values, (QVariantList{"C1", "C'2"}));
    // With link type 0 the list is ignored and the search gets no extra condition.
    EXPECT_TRUE(UserLinkSearchClause(0, "('C1')", &values).isEmpty());
}

// ---- races ---------------------------------------------------------------------------------

// A bulk tool of one user and the posting of another on the same order: the
// tool's lines land before the posting (and are posted with the order) or
// are refused whole; no held line is left in a posted order.
TEST_F(SalesTest, BulkToolsRaceThePosting)
{
    struct Case {
        const char *name;
        std::function<bool(TdmSalesDocument &, const QString &)> tool;
        int linesWhenFirst;   // the order's lines when the tool wins
    };
    std::vector<documents::ImportRow> rows;
    // Odd numbers take P2 and even ones P1, so the import brings ten lines of each.
    for (int i = 1; i <= 20; ++i)
        rows.push_back(documents::ImportRow::parse(QString("%1,P%2,1").arg(i).arg(1 + i % 2)));
    // The order starts with one line, so a whole import leaves 21 and a clearing leaves none. The
    // import counts as done only if all 20 rows were written; a refusal gives false.
    const std::vector<Case> cases{
        {"import", [&](TdmSalesDocument &m, const QString &id) { return ImportWorkbook(m, id, rows) == 20; }, 21},
        {"clear all",
         [&](TdmSalesDocument &m, const QString &id) { return m.ClearSalesLines(id, "H"); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TdmSalesDocument &setup = module("S");
        const QString id = document(setup);
        ASSERT_EQ(setup.AddItem(id, "H", "P1"), 1);
        // Ample stock: the order never needs more than 11 of P1 and 10 of P2.
        setBalance("P1-00", 100);
        setBalance("P2-00", 100);
        // The module that built the order is released before the race, and setup must not be used
        // after this. From here on the two workstations each work with a module of their own.
        modules.clear();
        // Collects the messages of both threads, and the failed checks below print them.
        testsupport::ThreadSafeDialogs dialogs;
        testsupport::Workstation<TdmSalesOrder> a(env, "A"), b(env, "B");
        bool toolDone = false;
        documents::PostingResult posted{};
        documents::PostingSettings posting;
        posting.stockPost = "Y";
        // Confirmation is switched off for this posting.
        posting.confirm = false;
        // Each side writes its own result variable, and both are read only after the two have
        // finished.
        testsupport::together([&] { toolDone = c.tool(*a.dm, id); },
                              [&] { posted = documents::DocumentPosting(*b.dm, posting).Update(id, "H"); });
        // Counted in the database, not through either workstation's datasets.
        const int lines = db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
        const int held = db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS <> 'P'", {id}).toInt();
        if (posted == documents::PostingResult::Done) {
            EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
            EXPECT_EQ(held, 0) << "no held line in a posted order";
            // Two outcomes are allowed once the order is posted: the tool came first and its lines
            // were posted too, or it was refused whole and the single original line remains. A
            // number in between would mean a half-written import.
            EXPECT_EQ(lines, toolDone ? c.linesWhenFirst : 1) << dialogs.all().join(" | ").toStdString();
        } else {
            // the tool emptied the order first: nothing to post
            EXPECT_TRUE(toolDone) << dialogs.all().join(" | ").toStdString();
            EXPECT_EQ(lines, c.linesWhenFirst);
        }
    }
}
