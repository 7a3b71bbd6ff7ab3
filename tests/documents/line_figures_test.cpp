// The document layer's own check of a line's figures: whatever path writes
// a line (the ledger's AddLines, a tool's DocumentWriter), a quantity, cost
// or price beyond its bounds or with more decimals than the setup keeps is
// refused naming the row and the field, and nothing of the write is kept.
#include "DocumentFixture.h"

#include "documents/DocumentWriter.h"
#include "documents/LineFigures.h"
#include "platform/db/Errors.h"
#include "tests/support/AgreeingUser.h"

namespace {

class LineFiguresTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        QtyDecimals = 3;
        CosDecimals = 2;
        AmtDecimals = 2;
    }
    void TearDown() override
    {
        QtyDecimals = CosDecimals = AmtDecimals = 0;
        DocumentTest::TearDown();
    }
    int lines(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
};

} // namespace

TEST_F(LineFiguresTest, EachFigureIsBoundedByItsKindAndTheSetupsDecimals)
{
    struct Case { const char *column; QVariant value; const char *named; };
    const Case refused[] = {
        {"S_QTY", 99999999999999.0, "Row 7, Quantity"}, {"S_QTY", 10000000.0, "Row 7, Quantity"},
        {"S_QTY", 1e-300, "Row 7, Quantity"},           {"S_QTY", 1.23456, "Row 7, Quantity"},
        {"S_QTY", QString("nan"), "Row 7, Quantity"},   {"S_COST", -5.0, "Row 7, Cost"},
        {"S_COST", 1e300, "Row 7, Cost"},               {"S_PRICE", 1e300, "Row 7, Price"},
        {"S_SELQTY", -5.0, "Row 7, Sel Qty"},           {"S_QTY", QString(1035, '9'), "Row 7, Quantity"},
        // a cost or a price as typed or imported: the setup's decimals, and
        // nothing below the smallest unit they keep, whatever form it takes
        {"S_COST", QString("1.23456"), "Row 7, Cost"},  {"S_PRICE", QString("0.125"), "Row 7, Price"},
        {"S_COST", 1e-300, "Row 7, Cost"},              {"S_COST", QString("1e-300"), "Row 7, Cost"},
        {"S_PRICE", 0.004, "Row 7, Price"},             {"S_COST", QString("1,2.5"), "Row 7, Cost"},
    };
    for (const Case &c : refused) {
        const QString message = documents::LineFigureRefusal(c.column, c.value, 7);
        EXPECT_TRUE(message.contains(c.named)) << c.column << " " << message.toStdString();
        EXPECT_LT(message.size(), 160) << "a short part quoted: " << message.toStdString();
    }
    // what a line takes, and columns that hold no figure
    for (const auto &[column, value] : std::vector<std::pair<QString, QVariant>>{
             {"S_QTY", -9999999.0}, {"S_QTY", 1.234}, {"S_QTY", 0.1 + 0.2}, {"S_COST", 12.5}, {"S_COST", 1.0 / 3},
             {"S_PRICE", QVariant()}, {"S_DESC", QString("1e-300")}, {"S_SEQNO", 1e12}})
        EXPECT_EQ(documents::LineFigureRefusal(column, value, 1), QString()) << column.toStdString();

    // what each is stored as: a typed text as its number, a quantity without
    // a double's noise, a worked-out cost and other columns as they are
    struct Stored { const char *column; QVariant value, stored; };
    for (const Stored &c : {Stored{"S_COST", 1.0 / 3, 1.0 / 3}, Stored{"S_PRICE", 2.0 / 3, 2.0 / 3},
                            Stored{"S_COST", QString("1,234.5"), 1234.5}, Stored{"S_QTY", 0.1 + 0.2, 0.3},
                            Stored{"S_COST", QVariant(), QVariant()}, Stored{"S_DESC", QString("0.125"), QString("0.125")}}) {
        const QVariant stored = documents::LineFigureStored(c.column, c.value);
        EXPECT_EQ(stored.typeId(), c.stored.typeId()) << c.column;
        EXPECT_EQ(stored, c.stored) << c.column << " " << stored.toString().toStdString();
    }
}

TEST_F(LineFiguresTest, TheLedgerAndTheWriterRefuseABadLineWhateverPathMadeIt)
{
    testsupport::AgreeingDialogs user(&ui::Dialogs::instance());
    const QString id = dm->NewDocument();
    // the ledger's lines: a bad second line refuses them all, naming it
    EXPECT_FALSE(dm->AddLines(id, "H", {testkind::Line("P1", 2, 1.25), testkind::Line("P2", 1e-300, 1.25)}));
    ASSERT_FALSE(user.shown.isEmpty());
    EXPECT_TRUE(user.shown.last().contains("Row 2, Quantity")) << user.shown.last().toStdString();
    EXPECT_EQ(lines(id), 0);
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 1, -5)), 0);
    EXPECT_TRUE(user.shown.last().contains("Cost")) << user.shown.last().toStdString();
    EXPECT_EQ(lines(id), 0);

    // a tool's write through the document's writer, a line given and changed
    ASSERT_TRUE(dm->AddLines(id, "H", {testkind::Line("P1", 2, 1.25)}));
    for (const QVariant &bad : {QVariant(99999999999999.0), QVariant(1e-300), QVariant(1.23456)}) {
        EXPECT_THROW(documents::WriteDocument(stk(), dm->kind(), id, "H",
                                              [&](documents::DocumentWriter &w) {
                                                  w.SetLine(1, {{"S_REASON", "changed"}, {"S_QTY", bad}});
                                              }),
                     db::DatasetError);
    }
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 2);
    EXPECT_TRUE(documents::WriteDocument(stk(), dm->kind(), id, "H", [&](documents::DocumentWriter &w) {
        w.SetLine(1, {{"S_QTY", 3.5}});
    }));
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 3.5);

    // a cost as typed with more decimals than the setup keeps, or one below
    // its smallest unit, is refused by the writer too
    for (const QVariant &bad : {QVariant(QString("1.23456")), QVariant(1e-300), QVariant(QString("1e-300"))})
        EXPECT_THROW(documents::WriteDocument(stk(), dm->kind(), id, "H",
                                              [&](documents::DocumentWriter &w) { w.SetLine(1, {{"S_COST", bad}}); }),
                     db::DatasetError)
            << bad.toString().toStdString();
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COST FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 1.25);
    // one the program worked out (two thirds of a cost) is taken, a typed
    // text stored as its number
    ASSERT_TRUE(documents::WriteDocument(stk(), dm->kind(), id, "H", [&](documents::DocumentWriter &w) {
        w.SetLine(1, {{"S_COST", 2.0 / 3}, {"S_PRICE", QString("1,234.50")}});
    }));
    const db::Row written = db::rows(stk(), "SELECT S_COST, S_PRICE FROM STK_SLEDGER WHERE S_ID = ?", {id}).front();
    EXPECT_NEAR(written.at(0).toDouble(), 2.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(written.at(1).toDouble(), 1234.5);
}

TEST_F(LineFiguresTest, TheLedgerKeepsItsAverageAtTheSetupsDecimalsAndRefusesACostBelowItsUnit)
{
    testsupport::AgreeingDialogs user(&ui::Dialogs::instance());
    const QString id = dm->NewDocument();
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 1, 1e-300)), 0);
    ASSERT_FALSE(user.shown.isEmpty());
    EXPECT_TRUE(user.shown.last().contains("Row 1, Cost")) << user.shown.last().toStdString();
    EXPECT_EQ(lines(id), 0);

    // the balance's average a third of a sum: the line keeps it at the
    // setup's decimals though the setup rounds no other sums
    GENERAL_ROUNDING_CALCULATION = false;
    db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', ?) MATCHING (S_STORE, S_PLULINKID)",
             {10.0 / 3});
    ASSERT_TRUE(dm->AddLines(id, "H", {testkind::Line("P1", 3, 1.25)}));
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 3.33);
}
