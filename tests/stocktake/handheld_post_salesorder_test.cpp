// Handheld files posted into a held sales order on real databases: the
// walks, the cost and price rules through the order's line rules, the
// all-codes keys per record, and a run stopped by a quantity out of range
// writing nothing.
#include "HandheldPostingFixture.h"

#include "tests/sales/SalesFixture.h"
#include "tests/support/Races.h"

#include "stocktake/HandheldPostingSalesOrder.h"

// Posts handheld files into a held sales order and checks lines, header and file states. SetUp
// registers the "S" branch and gives the items a barcode and an ALU next to their SKU code. A test
// calls open to get a fresh order with the settings it needs, writes a file with files->make and
// runs it with files->post, whose callback changes data between validation and OK. lines and id
// refer to the order opened last.
class HandheldSalesOrderTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        handheld::RegisterPostingBranch("S", handheld::SalesOrderBranch());
        files = std::make_unique<HandheldFolder>(env);
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'B' || M_PLUCODE, M_ALU = 'A' || M_PLUCODE");
    }
    void TearDown() override
    {
        handheld::RegisterPostingBranch("S", nullptr);
        files.reset();
        SalesTest::TearDown();
    }
    QString open(const sales::SalesSettings &settings = {})
    {
        // Clearing destroys the module that order points to, so the pointer is set again at once.
        // Settings are handed over as the module is made, which is why a test with other settings
        // has to open a new order.
        modules.clear();
        order = &module("S", settings);
        order->Store = "S01";
        id = document(*order);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'OLD' WHERE S_ID = ?", {id});
        return id;
    }
    QStringList lines() { return LineList(stk(), "STK_SLEDGER", id); }

    std::unique_ptr<HandheldFolder> files;
    // Borrowed from modules and not owned; it is valid until the next call of open clears them.
    sales::TdmSalesDocument *order = nullptr;
    QString id;
};

TEST_F(HandheldSalesOrderTest, EachCodeKindTakesOnlyPassedRecordsAsKeyedLines)
{
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    addItem("OFF", "NM", 1, "F", 0, 0, QString(), "F");
    addItem("GONE", "NM", 1);
    // Repeats the update of SetUp because OFF and GONE did not exist then. Without it, the barcode
    // and ALU passes would not find these two.
    db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'B' || M_PLUCODE, M_ALU = 'A' || M_PLUCODE");
    struct Case {
        QString kind, prefix, text;
    };
    const Case cases[] = {
        {"P", "", "Sku Code Not Found !\r\nSku Code : GONE"},
        {"B", "B", "Barcode Not Found !\r\nBarcode : BGONE"},
        {"A", "A", "Alu Not Found !\r\nAlu : AGONE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        open();
        files->setCodeKind(c.kind);
        // Six records meet the different outcomes in one run: P1 is posted, NONE is unknown, OFF
        // is inactive, P2 was posted before, GONE loses its item before OK, and P1 comes again.
        const QString path =
            files->make("S01#REF9.#SO", {HandheldFolder::scan(c.prefix + "P1", 2), HandheldFolder::scan("NONE", 1),
                                         HandheldFolder::scan(c.prefix + "OFF", 1), HandheldFolder::scan(c.prefix + "P2", 1, "Y"),
                                         HandheldFolder::scan(c.prefix + "GONE", 1), HandheldFolder::scan(c.prefix + "P1", 1)});
        const QStringList shown = files->post("S", "S01#REF9.#SO", false, [&] {
            db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'GONE'");
        });
        EXPECT_EQ(shown, QStringList({c.text})) << "nothing for the records not passed (E, I, Y)";
        EXPECT_EQ(HandheldFolder::states(path), QStringList({"Y", "E", "I", "Y", "V", "Y"}));
        EXPECT_EQ(lines(), QStringList({"1:P1-00:2", "2:P1-00:1"})) << "the same code twice: two lines";
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 5);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 10);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 20);
        EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 0);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 0);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), 2);
        EXPECT_EQ(line(id, 1, "S_CUSTOMER").toString(), "C1");
        EXPECT_EQ(line(id, 1, "S_BARCODE").toString(), "BP1");
        EXPECT_EQ(header(id, "S_REMARK").toString(), "OLDREF9");
        EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 3);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 30);
        // GONE is made afresh for the next code kind. Its barcode and ALU are set again too, since
        // the update before the loop reached only the row deleted meanwhile.
        db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'GONE'");
        addItem("GONE", "NM", 1);
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'BGONE', M_ALU = 'AGONE' WHERE M_PLUCODE = 'GONE'");
    }
}

TEST_F(HandheldSalesOrderTest, CostAndPriceRules)
{
    addItem("P3", "NM", 1.5);                  // no price row on the customer's level
    addPrice("P2", "P2", 99);                  // another level only
    db::exec(app(), "UPDATE MAS_STOCK_PRICE SET M_PRICE = 3.333 WHERE M_PLULINKID = 'P2-00' AND M_LEVEL = 'P1'");
    setBalance("P1-00", 10);                   // average cost 3.5 at S01
    setBalance("P2-00", 10, 0, "S02");         // a row at another store only
    // P1 has a balance row at S01, so the setting switches it between 3.5 and 2.5. P2 costs 4
    // either way, because its only balance row belongs to S02.
    struct Case {
        bool avg;
        double p1Cost, p2Cost;
    };
    for (const Case c : {Case{true, 3.5, 4}, Case{false, 2.5, 4}}) {
        SCOPED_TRACE(c.avg);
        sales::SalesSettings settings;
        settings.setAsAvgCost = c.avg;
        open(settings);
        files->make("S01.#SO", {HandheldFolder::scan("P1", 1), HandheldFolder::scan("P2", 3), HandheldFolder::scan("P3", 2)});
        EXPECT_TRUE(files->post("S", "S01.#SO").isEmpty());
        ASSERT_EQ(lines().size(), 3);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), c.p1Cost);
        EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), c.p2Cost) << "no row at the window's store: the unit cost";
        // 3 x 3.333 gives a total of 10.00, from which the price is derived again
        EXPECT_DOUBLE_EQ(line(id, 2, "S_TOTAL").toDouble(), 10);
        EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 3.33);
        EXPECT_DOUBLE_EQ(line(id, 3, "S_TOTAL").toDouble(), 0) << "no single-unit row on the level";
        // A missing price does not stop the cost: 2 pieces at 1.5 still give 3.
        EXPECT_DOUBLE_EQ(line(id, 3, "S_COSTTOTAL").toDouble(), 3);
    }
}

TEST_F(HandheldSalesOrderTest, AllCodesPostEachRecordWithItsOwnKey)
{
    files->setCodeKind("Z");
    addItem("GONE", "NM", 1);
    open();
    // One file mixes the kinds of code: BP2 is found as a barcode and AP1 as an ALU, and each
    // record is posted under the item its own code leads to. Of the five records only these two
    // give lines, numbered 1 and 2.
    const QString path = files->make("S01.#SO", {HandheldFolder::scan("P1", 1, "Y"), HandheldFolder::scan("NONE", 1),
                                                 HandheldFolder::scan("BP2", 2), HandheldFolder::scan("GONE", 1),
                                                 HandheldFolder::scan("AP1", 3)});
    const QStringList shown = files->post("S", "S01.#SO", false, [&] {
        db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'GONE'");
    });
    EXPECT_EQ(shown, QStringList({"All Code Not Found !\r\nCode : NONE"})) << "none for the record posted before";
    EXPECT_EQ(lines(), QStringList({"1:P2-00:2", "2:P1-00:3"})) << "the item gone since: no line left behind";
    EXPECT_EQ(HandheldFolder::states(path), QStringList({"Y", "E", "Y", "V", "Y"}));
}

TEST_F(HandheldSalesOrderTest, AQuantityOutOfRangeOnTheThirdOfFiveRecordsWritesNothing)
{
    open();
    // A line beforehand gives the order totals of its own, so the comparison covers more than an
    // empty document.
    ASSERT_NE(order->AddItem(id, "H", "P2"), 0);
    const QString path = files->make("S01#REF9.#SO", {HandheldFolder::scan("P1", 1), HandheldFolder::scan("P2", 1),
                                                      HandheldFolder::scan("P1", 10000000), HandheldFolder::scan("P2", 1),
                                                      HandheldFolder::scan("P1", 1)});
    const QString before = DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id);
    const QByteArray made = HandheldFolder::bytes(path);
    // the figure beyond its field is refused as the file is read, naming
    // the file, the record and the field; nothing reaches the order
    env.dialogs().clear();
    // Validate is called directly because the file is refused while being read, before there is
    // anything to confirm with OK.
    TdlgPdaPalm dialog;
    dialog.cbDelete->setChecked(false);
    EXPECT_FALSE(dialog.Validate("S", files->folder, "S01#REF9.#SO", false));
    ASSERT_EQ(env.dialogs().texts().size(), 1) << env.dialogs().texts().join(" | ").toStdString();
    const QString shown = env.dialogs().texts().front();
    EXPECT_TRUE(shown.contains("S01#REF9.#SO, record 3:")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("'10000000.000' is not a valid value for field 'QUANTITY'")) << shown.toStdString();
    dialog.reject();
    EXPECT_EQ(DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id), before) << "remark, totals and lines";
    EXPECT_EQ(HandheldFolder::bytes(path), made) << "the file is left as it was";
    // The first two records are valid, yet they stay at "N" and do not turn to "V": one unreadable
    // figure keeps validation from writing any state.
    EXPECT_EQ(HandheldFolder::states(path), QStringList({"N", "N", "N", "N", "N"}));
}

TEST_F(HandheldSalesOrderTest, AnOrderChangedByAnotherUserBeforeOkTakesNothing)
{
    open();
    const QString path = files->make("S01#REF9.#SO", {HandheldFolder::scan("P1", 1)});
    QByteArray validated;
    bool accepted = true;
    const QStringList shown = files->post("S", "S01#REF9.#SO", false, [&] {
        validated = HandheldFolder::bytes(path);
        // The status is changed over a connection of its own, as a second user would do it. The
        // posting has to notice this on OK, since validation ran while the order was still held.
        testsupport::Workstation<sales::TdmSalesOrder> other(env, "S");
        db::exec(other.stk, "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    }, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shown, QStringList({documents::DocumentChangedText}));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(header(id, "S_REMARK").toString(), "OLD");
    EXPECT_EQ(HandheldFolder::bytes(path), validated);
}
