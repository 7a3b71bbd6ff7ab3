// Lines, free items and quantity rows of a promotion.
#include "PromotionFixture.h"

#include "shell/frm_FileMain.h"

using namespace promotions;

// Exercises the code that adds, fills and deletes a promotion's lines, free items and quantity
// rows, and reads the tables back by SQL. Some tests call AddLines and AddFreeItems directly with
// a header; the others press a PromotionPage's buttons, which work on the current row of lines()
// or further(). further() holds the free items on a BX page and the quantity rows on QD and QP
// pages. Where a page is used, its header is stored before the page is opened, and the page's
// messages are collected in env.dialogs().
TEST_F(PromotionTest, AddItemGivesOneLinePerItemFilledFromItemAndPrice)
{
    addItem("A1", "111", 4.5);
    addItem("A2", "222");
    addPrice("A1", "RETAIL", 10);
    // A second price at another level: a lookup that ignored the level could put 8 instead of 10
    // into M_PRICE.
    addPrice("A1", "WHOLE", 8);
    const Header h = header("MB", "M00001", "Spring");
    // the same barcode twice in one pick gives one line
    RowErrors r = AddLines(app, h, {picked("A1", "111"), picked("A1", "111"), picked("A2", "222")}, Now());
    EXPECT_TRUE(r.texts.isEmpty()) << r.texts.join("; ").toStdString();
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"111|A1-A1|", "222|A2-A2|"}));
    // and one already present is skipped silently
    r = AddLines(app, h, {picked("A2", "222")}, Now());
    EXPECT_TRUE(r.texts.isEmpty());
    EXPECT_EQ(lines("MB", "M00001").size(), 2);

    // The indexes below follow this column list, so a column put in the middle shifts each check
    // after it.
    const db::Row a1 = db::rows(app,
                                "SELECT M_PLUCODE, M_LINKCODE, M_PLUDESC, M_PLUDESC2, M_PLUCOLOR, M_PLUSIZE, M_COST, M_PRICE,"
                                " M_PROMDISCAMT, M_PROMDISCAMT2, M_QTY, M_MIX_MATCH, M_SEQ, M_BELOWCOST, M_DESC, M_ODESC,"
                                " M_LEVEL, M_UPDATE FROM MAS_PROMOTION_GROUP WHERE M_PLULINKID = 'A1-A1'")
                           .at(0);
    EXPECT_EQ(a1.at(0).toString(), "A1");
    EXPECT_EQ(a1.at(1).toString(), "A1");
    EXPECT_EQ(a1.at(2).toString(), "Item A1");
    EXPECT_EQ(a1.at(3).toString(), "Other A1");
    EXPECT_EQ(a1.at(4).toString(), "RED");
    EXPECT_EQ(a1.at(5).toString(), "XL");
    EXPECT_DOUBLE_EQ(a1.at(6).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(a1.at(7).toDouble(), 10);   // the price at the promotion's level
    // With a price at the level, both discounted amounts start out equal to it; without one they
    // are covered by PriceAndDiscountByKindWhenTheLevelHasNoPrice.
    EXPECT_DOUBLE_EQ(a1.at(8).toDouble(), 10);
    EXPECT_DOUBLE_EQ(a1.at(9).toDouble(), 10);
    EXPECT_DOUBLE_EQ(a1.at(10).toDouble(), 1);
    EXPECT_EQ(a1.at(11).toString(), "N");
    EXPECT_EQ(a1.at(12).toInt(), 1);
    EXPECT_EQ(a1.at(13).toString(), "T");
    EXPECT_EQ(a1.at(14).toString(), "Spring");
    // The promotion's description; the item's own is in M_PLUDESC.
    EXPECT_EQ(a1.at(15).toString(), "MB_M00001");
    EXPECT_EQ(a1.at(16).toString(), "RETAIL");
    EXPECT_EQ(a1.at(17).toDateTime(), Now());
}

// With both barcodes empty, only the link key tells the items apart, so a check for presence by
// barcode would take the second item for the first. N2 is picked before N1 to show that the lines
// keep the order of the pick.
TEST_F(PromotionTest, ItemsWithoutBarcodeAreAddedByTheirKey)
{
    // two items without a barcode picked together: two lines of the right items
    addItem("N1", "");
    addItem("N2", "");
    const Header h = header("BX", "B00001", "Free");
    AddLines(app, h, {picked("N2", ""), picked("N1", "")}, Now());
    EXPECT_EQ(lines("BX", "B00001"), QStringList({"|N2-N2|", "|N1-N1|"}));
    // picked again they are found present by their key
    AddLines(app, h, {picked("N1", ""), picked("N2", "")}, Now());
    EXPECT_EQ(lines("BX", "B00001").size(), 2);
    // free items the same way
    AddFreeItems(app, h, {picked("N1", ""), picked("N2", ""), picked("N1", "")}, Now());
    // The inner select sorts by M_SEQ before LIST joins the keys, so the text shows the order of
    // adding; N1 picked twice appears once.
    EXPECT_EQ(db::scalar(app, "SELECT LIST(M_PLULINKID, ',') FROM (SELECT M_PLULINKID FROM MAS_PROMOTION_ITEM ORDER BY M_SEQ)")
                  .toString(),
              "N1-N1,N2-N2");
    // and each is deleted as itself
    grant({"DELMAS"});
    PromotionPage &p = page("BX");
    // The delete buttons take the current row, so the row is located first; ASSERT stops the test
    // before another row could be deleted.
    ASSERT_TRUE(p.lines().locate("M_PLULINKID", QVariantList{"N1-N1"}));
    p.DeleteLineClick();
    EXPECT_EQ(lines("BX", "B00001"), QStringList({"|N2-N2|"}));
    ASSERT_TRUE(p.further()->locate("M_PLULINKID", QVariantList{"N2-N2"}));
    p.DeleteFreeItemClick();
    // N1 went from the lines and N2 from the free items, so each table keeps the other item and
    // neither delete reached across.
    EXPECT_EQ(db::scalar(app, "SELECT LIST(M_PLULINKID) FROM MAS_PROMOTION_ITEM").toString(), "N1-N1");
}

// The item has a WHOLE price only, while the promotion's level is RETAIL. Each kind must then
// store a null price but a discounted amount of 0.
TEST_F(PromotionTest, PriceAndDiscountByKindWhenTheLevelHasNoPrice)
{
    addItem("A1", "111");
    addPrice("A1", "WHOLE", 8);
    struct Case {
        QString type, code;
        QVariant discounted;   // M_PROMDISCAMT
        QString mixMatch;
    };
    for (const Case &c : {Case{"BX", "B00001", 0.0, "N"}, Case{"MB", "M00001", 0.0, "N"},
                          Case{"QP", "Q00001", 0.0, "R"}, Case{"QD", "D00001", 0.0, "P"}}) {
        Header h = header(c.type, c.code, "Offer");
        // A header of status C gives lines with mix match N, while R and P are carried over as
        // they are.
        h.status = c.mixMatch == "N" ? "C" : c.mixMatch;
        // (a line takes the header's terms as stored)
        db::exec(app, "UPDATE MAS_PROMOTION SET M_STATUS = ? WHERE M_CODE = ?", {h.status, c.code});
        AddLines(app, h, {picked("A1", "111")}, Now());
        const db::Row r = db::rows(app,
                                   "SELECT M_PRICE, M_PROMDISCAMT, M_PROMDISCAMT2, M_MIX_MATCH FROM MAS_PROMOTION_GROUP"
                                   " WHERE M_CODE = ?",
                                   {c.code})
                              .at(0);
        EXPECT_TRUE(r.at(0).isNull()) << c.type.toStdString();
        EXPECT_DOUBLE_EQ(r.at(1).toDouble(), c.discounted.toDouble()) << c.type.toStdString();
        EXPECT_FALSE(r.at(1).isNull()) << c.type.toStdString();
        EXPECT_EQ(r.at(3).toString(), c.mixMatch) << c.type.toStdString();
    }
}

// An item that is not in stock is no error: its line is written with the item columns null and
// only the promotion's own data filled in.
TEST_F(PromotionTest, MissingItemGivesALineWithoutItemData)
{
    const Header h = header("MB", "M00001", "Offer");
    const RowErrors r = AddLines(app, h, {picked("GONE", "999")}, Now());
    EXPECT_TRUE(r.texts.isEmpty());
    const db::Row row = db::rows(app, "SELECT M_PLUCODE, M_PLULINKID, M_BARCODE, M_PRICE, M_DESC FROM MAS_PROMOTION_GROUP").at(0);
    EXPECT_TRUE(row.at(0).isNull());
    EXPECT_TRUE(row.at(1).isNull());
    // Null although the pick carried "999": the barcode comes from the stock item, not from the
    // pick.
    EXPECT_TRUE(row.at(2).isNull());
    EXPECT_TRUE(row.at(3).isNull());
    EXPECT_EQ(row.at(4).toString(), "Offer");
}

TEST_F(PromotionTest, EmptyDescriptionFailsEveryItemAndTheLoopGoesOn)
{
    addItem("A1", "111");
    addItem("A2", "222");
    const Header h = header("QP", "Q00001", "");
    const RowErrors r = AddLines(app, h, {picked("A1", "111"), picked("A2", "222")}, Now());
    // One text for each item, so the first failure did not end the loop.
    ASSERT_EQ(r.texts.size(), 2);
    EXPECT_TRUE(r.texts.at(0).contains("M_DESC")) << r.texts.at(0).toStdString();
    EXPECT_EQ(r.written, 0);
    EXPECT_TRUE(lines("QP", "Q00001").isEmpty());
    // a failed row does not spoil the others of the press
    db::exec(app, "UPDATE MAS_PROMOTION SET M_DESC = 'Now named'");
    // The header in memory is changed along with the stored one, so both carry the same
    // description.
    Header named = h;
    named.desc = "Now named";
    EXPECT_EQ(AddLines(app, named, {picked("A1", "111"), picked("A2", "222")}, Now()).written, 2);
}

TEST_F(PromotionTest, AddItemShowsEachFailedRowAndKeepsTheOthers)
{
    addItem("A1", "111");
    addItem("A2", "222");
    addItem("A3", "333");
    header("MB", "M00001", "Offer");
    // the second item's line is refused by the database
    db::exec(app, "CREATE EXCEPTION E_REFUSED 'line refused'");
    // The trigger refuses A2 alone, the middle one of three picks, so A3 shows whether the loop
    // continues after an error.
    db::exec(app, "CREATE TRIGGER T_REFUSE FOR MAS_PROMOTION_GROUP BEFORE INSERT AS BEGIN"
                  " IF (NEW.M_PLULINKID = 'A2-A2') THEN EXCEPTION E_REFUSED; END");
    PromotionPage &p = page("MB");
    p.AddItems({picked("A1", "111"), picked("A2", "222"), picked("A3", "333")});
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"111|A1-A1|", "333|A3-A3|"}));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("line refused")) << env.dialogs().last().toStdString();
    // The page's own dataset shows the two stored lines too, not just the table.
    EXPECT_EQ(p.lines().recordCount(), 2);
}

TEST_F(PromotionTest, DeleteRightGuardsLinesAndFreeItemsOnly)
{
    addItem("A1", "111");
    header("BX", "B00001", "Offer");
    PromotionPage &p = page("BX");
    p.AddItems({picked("A1", "111")});
    p.GetFreeItems({picked("A1", "111")});
    ASSERT_EQ(p.lines().recordCount(), 1);
    ASSERT_EQ(p.further()->recordCount(), 1);
    // The four handlers run through member pointers, so each one faces the same checks: one
    // message, with Cancel as its only button, and no row lost.
    for (auto click : {&PromotionPage::DeleteLineClick, &PromotionPage::ClearLinesClick,
                       &PromotionPage::DeleteFreeItemClick, &PromotionPage::ClearFreeItemsClick}) {
        env.dialogs().clear();
        env.dialogs().answer(ui::Cancel);
        (p.*click)();
        EXPECT_EQ(env.dialogs().texts(), QStringList({PromotionDeleteDeniedMessage}));
        EXPECT_EQ(env.dialogs().shown().at(0).buttons, ui::Cancel);
    }
    EXPECT_EQ(p.lines().recordCount(), 1);
    EXPECT_EQ(p.further()->recordCount(), 1);

    // The page stays open while the right is granted, and the next presses succeed, so the right
    // is looked up at the press and not when the page opens.
    grant({"DELMAS"});
    ASSERT_TRUE(UserHasAccess("DELMAS"));
    p.DeleteFreeItemClick();
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION_ITEM").toInt(), 0) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(p.further()->recordCount(), 0);
    p.DeleteLineClick();
    EXPECT_EQ(p.lines().recordCount(), 0);
}

TEST_F(PromotionTest, QuantityRowsOneOnQdAnyOnQpNoRightNeeded)
{
    header("QD", "D00001", "Disc");
    header("QP", "Q00001", "Value");
    PromotionPage &qd = page("QD");
    PromotionPage &qp = page("QP");
    // A QD promotion holds one quantity row: the second press shows the message and adds nothing,
    // while two presses on QP below give two rows.
    qd.AddQtyRowClick();
    qd.AddQtyRowClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList({OneDiscountMessage}));
    EXPECT_EQ(qd.further()->recordCount(), 1);
    // No WHERE is needed yet, as QP has not added a row at this point.
    const db::Row r = db::rows(app, "SELECT M_CODE, M_LEVEL, M_QTY, M_PRICE, M_PRICE2 FROM MAS_PROMOTION_QTY_PRICE").at(0);
    EXPECT_EQ(r.at(0).toString(), "D00001");
    EXPECT_EQ(r.at(1).toString(), "RETAIL");
    // A new row starts with quantity -1 and price 0, the figures the bounds test below expects to
    // find unchanged.
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), -1);
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 0);

    qp.AddQtyRowClick();
    qp.AddQtyRowClick();
    EXPECT_EQ(qp.further()->recordCount(), 2);

    // the typed quantity saved with "Save"
    env.dialogs().clear();
    // The row has to be in edit mode before its fields are set; "Save" then stores it, and pressed
    // again outside edit mode it shows no message.
    qd.further()->edit();
    qd.further()->fieldByName("M_QTY").setText("3");
    qd.further()->fieldByName("M_PRICE").setText("1.5");
    qd.SaveQtyRowClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList({RecordSavedMessage}));
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_QTY FROM MAS_PROMOTION_QTY_PRICE WHERE M_CODE = 'D00001'").toDouble(), 3);
    // "Save" without an edit does nothing
    env.dialogs().clear();
    qd.SaveQtyRowClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // removed without DELMAS
    qp.DeleteQtyRowClick();
    EXPECT_EQ(qp.further()->recordCount(), 1);
    qd.ClearQtyRowsClick();
    EXPECT_EQ(qd.further()->recordCount(), 0);
    // QP added two rows and deleted one; the one left also shows that clearing QD did not touch
    // the rows of another promotion.
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION_QTY_PRICE").toInt(), 1);
}

// A quantity row's figures are a quantity and a price as a line's are: a
// figure beyond them or of more decimals than the setup keeps is never saved.
TEST_F(PromotionTest, QuantityRowFiguresAreBoundedAsALinesQuantityAndPrice)
{
    header("QP", "Q00001", "Value");
    PromotionPage &qp = page("QP");
    // Figures too large, too small for the decimals kept, or with too many decimals (1.23456 has
    // five). A negative one is tried for the price only, as a fresh quantity is itself -1.
    const struct {
        const char *field;
        const char *typed;
    } cases[] = {{"M_QTY", "99999999999999"}, {"M_QTY", "10000000"}, {"M_QTY", "1e-300"}, {"M_QTY", "1.23456"},
                 {"M_PRICE", "-5"},           {"M_PRICE", "1.23456"}, {"M_PRICE", "1e-300"},
                 {"M_PRICE", "1e300"}};
    for (const auto &c : cases) {
        // Each case starts from a fresh row of -1 and 0, so a figure let through by one case
        // cannot hide in the next.
        qp.ClearQtyRowsClick();
        qp.AddQtyRowClick();
        ASSERT_EQ(qp.further()->recordCount(), 1);
        qp.further()->edit();
        // The refusal may come while the text is set or at "Save", and an exception is accepted
        // from either; what counts is the stored row read below.
        try {
            qp.further()->fieldByName(c.field).setText(c.typed);
            qp.SaveQtyRowClick();
        } catch (const std::exception &) {
            // refused as typed
        }
        // A refused figure can leave the row in edit mode; cancelling drops it before the next
        // case clears and adds rows.
        if (qp.further()->inEditMode())
            qp.further()->cancel();
        const db::Row r = db::rows(app, "SELECT M_QTY, M_PRICE FROM MAS_PROMOTION_QTY_PRICE").at(0);
        EXPECT_DOUBLE_EQ(r.at(0).toDouble(), -1) << c.field << " " << c.typed;
        EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 0) << c.field << " " << c.typed;
    }
}
