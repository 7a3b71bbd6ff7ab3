// The movement documents' lines: numbering, the guards of a save, what each
// kind's line receives, the on-hand test of a quantity and the refusal to
// change an edited line to a serial-tracked item.
#include "MovementFixture.h"

#include "documents/uni_StockW.h"

using namespace documents;

// The results fit a next number of highest plus one. With 3 deleted the highest is 2, so the new
// line gets 3; with 2 deleted the highest is still 3, so the new line gets 4 and the document ends
// with 1, 3 and 4.
TEST_F(MovementTest, LineNumbersAreReusedAtTheEndAndLeaveGapsInTheMiddle)
{
    for (const QString &letter : {QString("A"), QString("N")}) {
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        for (int expected : {1, 2, 3})
            EXPECT_EQ(dm->AddLine(id, "H", line("P1", 1, 2)), expected);
        ASSERT_TRUE(dm->DeleteLine(id, "H", 3));
        EXPECT_EQ(dm->AddLine(id, "H", line("P2", 1, 2)), 3) << "the last number is reused";
        ASSERT_TRUE(dm->DeleteLine(id, "H", 2));
        EXPECT_EQ(dm->AddLine(id, "H", line("P2", 1, 2)), 4) << "a gap in the middle stays";
        QStringList numbers;
        // The line table's name is taken from the kind, so one query serves both letters.
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO FROM " + dm->kind().lineTable +
                                                    " WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            numbers << r.at(0).toString();
        EXPECT_EQ(numbers, (QStringList{"1", "3", "4"})) << letter.toStdString();
    }
}

TEST_F(MovementTest, TheSavesGuardsAndTheStatusTestOfEachKind)
{
    // Quantity 0 is refused for an adjustment under AQ, but passes under AC and for C. A blank
    // code counts as empty, and A words that message differently from E. The cases with "T" or "L"
    // pass a status that a new document does not have, as a window would that has not seen a
    // change.
    const struct {
        QString letter;
        QString subDocument;
        LineInput input;
        QString shownStatus;   // the status the window shows
        QString text;          // empty: saved
    } cases[] = {
        {"A", "AQ", line("P1", 0, 2), "H", "0 is not a valid for field 'Quantity'. The allowed range is not 0."},
        {"A", "AC", line("P1", 0, 2), "H", ""},
        {"A", "AQ", {"P1", " ", "P1-1", "", 1, 0, 0, "", {}}, "H", "Sku Code Empty !\r\nPlease key in the sku code."},
        {"C", "", line("P1", 0, 2), "H", ""},
        {"E", "", {"P1", "", "P1-1", "", 1, 0, 0, "", {}}, "H", SkuEmptyText},
        {"E", "", line("P1", 1, 2), "T", DocumentChangedText},
        {"O", "", line("P1", 1, 2), "L", DocumentChangedText},
        {"N", "", line("P1", 1, 2), "T", DocumentChangedText},   // the note tests its status like every kind
    };
    for (const auto &c : cases) {
        const std::string what = (c.letter + " " + c.subDocument + " " + c.text.left(12)).toStdString();
        auto dm = module(c.letter);
        const QString id = dm->NewDocument();
        // The sub-document must be stored before the line is added, since it decides whether
        // quantity 0 passes.
        db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_SUB_DOCUMENT = ? WHERE S_ID = ?",
                 {c.subDocument, id});
        env.dialogs().clear();
        const int seqNo = dm->AddLine(id, c.shownStatus, c.input);
        // AddLine answers 0 for a refused line, so 0 and a message must come together, and a saved
        // line must show no message at all.
        EXPECT_EQ(seqNo == 0, !c.text.isEmpty()) << what;
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text}) << what;
    }
}

TEST_F(MovementTest, EachKindsLineReceivesItsCopiesTaxesAndCosts)
{
    setBalance("P1", 10);   // average cost 3.5 at S01
    CosRoundDigits = -2;   // two decimals
    GENERAL_ROUNDING_CALCULATION = true;
    // by quantity: cost total and the store's average cost; by average cost: no quantity
    {
        auto dm = module("A");
        const QString id = dm->NewDocument();
        ASSERT_EQ(dm->AddLine(id, "H", line("P1", 3, 1.255)), 1);
        // The same document changes its sub-document between two lines, so both ways of filling a
        // line can be compared side by side.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
        ASSERT_EQ(dm->AddLine(id, "H", line("P1", 5, 9)), 2);
        const auto rows = db::rows(stk(), "SELECT S_QTY, S_COSTTOTAL, S_AVGCOST, S_COST FROM STK_SLEDGER"
                                          " WHERE S_ID = ? ORDER BY S_SEQNO", {id});
        // 3 x 1.255 is 3.765, rounded to 3.77. The second line was given quantity 5 but stores 0
        // and total 0, keeping its typed cost of 9; both lines take 3.5 from the store's balance.
        EXPECT_EQ(rows[0], (db::Row{3.0, 3.77, 3.5, 1.255}));
        EXPECT_EQ(rows[1], (db::Row{0.0, 0.0, 3.5, 9.0})) << "by average cost no quantity moves";
    }
    // return outwards and the note: supplier, input tax, currency copy
    for (const QString &letter : {QString("E"), QString("N")}) {
        auto dm = module(letter);
        // The settings are changed in a local copy, so they have to be handed back before the line
        // is added.
        movements::MovementSettings s = dm->Settings();
        s.showCurrency = true;
        dm->SetSettings(s);
        const QString id = dm->NewDocument();
        const QString header = dm->kind().headerTable, lines = dm->kind().lineTable;
        // The header is filled before the lines because a line copies supplier, currency and rate
        // when it is added. With 4 and 1 an amount is divided by 4 for the currency columns.
        db::exec(stk(), "UPDATE " + header + " SET S_SUPPLIER = 'SUP1', S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1"
                                             " WHERE S_ID = ?", {id});
        // 4 x 2.5 is 10, less the discount of 1 gives 9. Tax at 6 percent is 0.54, together 9.54.
        // In the currency the discount becomes 0.25 and the total 2.25.
        LineInput taxed = line("P1", 4, 2.5);
        taxed.values = {{"S_GST_PCN_I", 6.0}, {"S_COSTDISC", 1.0}};
        ASSERT_EQ(dm->AddLine(id, "H", taxed), 1) << letter.toStdString();
        LineInput none = line("P2", 0, 2.5);
        ASSERT_EQ(dm->AddLine(id, "H", none), 2);
        const auto rows = db::rows(stk(), "SELECT S_COSTTOTAL, S_GST_AMT_I, S_GST_TAX_I, S_GST_COST,"
                                          " S_LOCAL, S_FOREIGN, S_LOCALCOSTDISC, S_LOCALCOSTTOTAL,"
                                          " S_LOCALCOST, S_SUPPLIER, S_CURRENCY FROM " + lines +
                                          " WHERE S_ID = ? ORDER BY S_SEQNO", {id});
        // both totals are net of the line's discount (depreciation) amount
        const std::vector<double> expected{9.0, 9.0, 0.54, 9.54, 4.0, 1.0, 0.25, 2.25, 0.5};
        // The expected values stand in the order of the SELECT; the supplier and the currency,
        // columns 9 and 10, are text and are compared after the loop.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(rows[0].at(int(i)).toDouble(), expected[i], 1e-9) << letter.toStdString() << " column " << i;
        EXPECT_EQ(rows[0].at(9).toString().trimmed(), "SUP1");
        EXPECT_EQ(rows[0].at(10).toString().trimmed(), "USD");
        // quantity 0: the local cost per unit stays as it was, never infinite
        EXPECT_EQ(rows[1].at(8).toDouble(), 0) << letter.toStdString();
    }
    // transfer out: destination and the taxes of both stores on the transfer value
    {
        // The test never names S02 as the destination in any input, yet the line must carry it.
        addStore("S02");
        auto dm = module("O");
        const QString id = dm->NewDocument();
        LineInput priced = line("P1", 2, 1);
        // The taxes are worked on the price, not on the cost of 1: 2 x 5.005 is 10.01. Output tax
        // at 10 percent is 1.001, rounded to 1.00, together 11.01. Input tax at 6 percent is
        // 0.6006, rounded to 0.60, together 10.61.
        priced.price = 5.005;
        priced.values = {{"S_GST_PCN_O", 10.0}, {"S_GST_PCN_I", 6.0}};
        ASSERT_EQ(dm->AddLine(id, "H", priced), 1);
        const auto rows = db::rows(stk(), "SELECT S_STORE_TO, S_GST_AMT_O, S_GST_TAX_O, S_GST_PRICE, S_GST_AMT_I,"
                                          " S_GST_TAX_I, S_GST_COST FROM STK_SLEDGER WHERE S_ID = ?", {id});
        EXPECT_EQ(rows[0].at(0).toString().trimmed(), "S02");
        EXPECT_DOUBLE_EQ(rows[0].at(1).toDouble(), 10.01);
        EXPECT_DOUBLE_EQ(rows[0].at(2).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(rows[0].at(3).toDouble(), 11.01);
        EXPECT_NEAR(rows[0].at(5).toDouble(), 0.6, 1e-9);
        EXPECT_NEAR(rows[0].at(6).toDouble(), 10.61, 1e-9);
    }
    // Both are program-wide settings, put back so that later tests do not round by them.
    GENERAL_ROUNDING_CALCULATION = false;
    CosRoundDigits = 0;
}

TEST_F(MovementTest, TheOnHandTestOfEachKind)
{
    addItem("SI1", "SI", 1);
    addItem("PK", "HM", 1);
    addItem("C1", "NM", 1);
    addItem("C2", "NM", 1);
    // One PK is made of two C1 and, by the next row, one C2.
    db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                    " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', 'C1', '1', 'C1-1', 2)");
    db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                    " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', 'C2', '1', 'C2-1', 1)");
    setBalance("P1", 5);
    setBalance("C1", 4);   // enough for 2 packages
    setBalance("C2", 1);   // enough for 1
    // The package has enough of its own, so a warning in its cases can come only from its parts.
    setBalance("PK", 3);
    const QString Short = "Quantity On Hand Not Enough !";
    const QString C1 = "Package Item Quantity On Hand Not Enough !\r\nPlu Code : C1";
    const QString C2 = "Package Item Quantity On Hand Not Enough !\r\nPlu Code : C2";
    // The sign of a quantity out depends on the kind: negative for A, positive for E and O. For C
    // a positive quantity uses up the parts and a negative one takes back the product. Producing 2
    // PK needs 4 C1, which are there, and 2 C2, of which there is 1, so only C2 warns; 3 PK need 6
    // and 3, so both are short. Without refusal the warnings still show, but the quantity is
    // accepted.
    const struct {
        QString letter, sub, item;
        double q;
        bool refuse;          // NOT_ACCEPT_THE_ITEM "T"
        QStringList warnings;
        bool accepted;
    } cases[] = {
        {"A", "AQ", "P1", -5, true, {}, true},
        {"A", "AQ", "P1", -6, true, {Short}, false},
        {"A", "AQ", "P1", -6, false, {Short}, true},
        {"A", "AQ", "P1", 100, true, {}, true},        // only reductions
        {"A", "AC", "P1", -6, true, {}, true},         // never by average cost
        {"A", "AQ", "P2", -1, true, {Short}, false},   // no row at the store
        {"A", "AQ", "SI1", -9, true, {}, true},        // non-inventory exempt
        {"A", "AQ", "PK", -3, false, {C1, C2}, true},  // the package's parts
        {"C", "", "PK", 1, true, {}, true},
        {"C", "", "PK", 2, false, {C2}, true},
        {"C", "", "PK", 3, false, {C1, C2}, true},     // two short parts, two warnings
        {"C", "", "PK", 3, true, {C1}, false},         // the first short part refuses
        {"C", "", "P1", -6, true, {Short}, false},     // un-producing tests the item itself
        {"C", "", "P1", 0, true, {}, true},
        {"C", "", "SI1", -1, true, {Short}, false},    // production does not look at the type
        {"E", "", "P1", 5, true, {}, true},
        {"E", "", "P1", 6, true, {Short}, false},
        {"N", "", "P1", -1, true, {}, true},
        {"O", "", "P1", 6, false, {Short}, true},
        {"O", "", "SI1", 6, true, {}, true},
        {"O", "", "PK", 2, true, {C2}, false},
    };
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    for (const auto &c : cases) {
        const std::string what =
            (c.letter + " " + c.sub + " " + c.item + " " + QString::number(c.q) + (c.refuse ? " T" : " F")).toStdString();
        auto dm = module(c.letter);
        // Has to be set before FromProgram, which reads it into the settings the module gets on
        // the next line.
        NOT_ACCEPT_THE_ITEM = c.refuse ? "T" : "F";
        dm->SetSettings(movements::MovementSettings::FromProgram());
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {c.sub, id});
        env.dialogs().clear();
        // The balances are set once for the whole table, so the cases rely on this call only
        // answering and moving no stock.
        EXPECT_EQ(dm->QuantityAccepted(id, c.item + "-1", c.q), c.accepted) << what;
        EXPECT_EQ(env.dialogs().texts(), c.warnings) << what;
    }
    // a balance already negative is short for any quantity out
    setBalance("P1", -1);
    // NOT_ACCEPT_THE_ITEM is still "T" from the last case, so the shortage refuses instead of only
    // warning.
    auto dm = module("E");
    EXPECT_FALSE(dm->QuantityAccepted(dm->NewDocument(), "P1-1", 0));
    // with the prompt off nothing is tested
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "F";
    dm->SetSettings(movements::MovementSettings::FromProgram());
    env.dialogs().clear();
    // P2 has no row at the store and refusal is still on, so only the switched-off prompt can let
    // 50 through.
    EXPECT_TRUE(dm->QuantityAccepted(dm->CurrentId, "P2-1", 50));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(MovementTest, TypedLinesAreTestedAndAnEditedLineKeepsItsSerialFreeItem)
{
    // The last argument, "T", makes the item serial-tracked.
    addItem("SN1", "NM", 1, "T");
    setBalance("P1", 2);
    setBalance("SN1", 5);
    // production's lines take countable packages only
    addItem("PK1", "CP", 1);
    addItem("PK2", "CP", 1);
    addItem("SNK", "CP", 1, "T");
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    NOT_ACCEPT_THE_ITEM = "T";
    // Runs the same steps for a kind with the rule on serials and for production, which lacks it.
    for (const QString &letter : {QString("E"), QString("C")}) {
        const bool production = letter == "C";
        const QString plain = production ? "PK1" : "P1", serial = production ? "SNK" : "SN1",
                      other = production ? "PK2" : "P2";
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        // The lines below are given no document id, so the header table has to stand on this
        // document before any is appended.
        dm->SelectFolder(Folder::Hold);
        dm->tblMLedger().locate("S_ID", id);
        db::Table &l = dm->tblSLedger();
        // a typed quantity beyond the balance is refused and the field keeps its value
        l.append();
        // The item is filled in before the quantity, because the quantity is tested against that
        // item's balance as soon as it is set.
        l["S_PLUCODE"].setValue(plain);
        l["S_LINKCODE"].setValue("1");
        l["S_PLULINKID"].setValue(plain + "-1");
        l["S_QTY"].setValue(1.0);
        env.dialogs().clear();
        if (letter == "E") {
            // 3 is more than the balance of 2. The refusal comes out of setValue itself, before
            // any post, and leaves the earlier 1 in the field.
            EXPECT_THROW(l["S_QTY"].setValue(3.0), db::Abort);
            EXPECT_EQ(env.dialogs().texts(), QStringList{"Quantity On Hand Not Enough !"});
        }
        EXPECT_DOUBLE_EQ(l["S_QTY"].asFloat(), 1.0);
        l.post();
        // a new line may take a serial-tracked item; a stored line may not change to one
        l.append();
        // SN1 has a balance of 5, so its quantity of 1 passes and the line tests nothing but the
        // serial rule.
        l["S_PLULINKID"].setValue(serial + "-1");
        l["S_LINKCODE"].setValue("1");
        EXPECT_NO_THROW(l["S_PLUCODE"].setValue(serial));
        l["S_QTY"].setValue(1.0);
        l.post();
        // Goes back to the stored plain line; with edit instead of append, the same item now
        // counts as a change.
        l.first();
        l.edit();
        // Setting the link id alone is not refused; the rule acts when S_PLUCODE is set.
        l["S_PLULINKID"].setValue(serial + "-1");
        env.dialogs().clear();
        if (letter == "E") {
            EXPECT_THROW(l["S_PLUCODE"].setValue(serial), db::Abort);
            EXPECT_EQ(env.dialogs().texts(), QStringList{"Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"});
        } else {
            EXPECT_NO_THROW(l["S_PLUCODE"].setValue(serial)) << "production has no such rule";
        }
        // changing to an item without serials is accepted
        l["S_PLULINKID"].setValue(other + "-1");
        // The refused change has not ended the edit, so another item can be typed straight away.
        EXPECT_NO_THROW(l["S_PLUCODE"].setValue(other));
        // Drops the edit, so the stored line keeps its first item and the table is not left in the
        // middle of a change.
        l.cancel();
    }
}
