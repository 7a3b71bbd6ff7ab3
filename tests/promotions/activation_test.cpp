// Validation, activation, deactivation and the carry-over of a saved header.
#include "PromotionFixture.h"

using namespace promotions;

namespace {

// The tests follow one mark through three places: the remark on a promotion's line, the type, code
// and description stamped on the item, and the same stamp on the item's price rows at the
// promotion's level. Most of them set M_UPDATE to NULL just before the call under test, so that a
// value found afterwards can only have been written by that call.
class ActivationTest : public PromotionTest {
protected:
    // Items A1..An with two price rows at RETAIL and one at WHOLE, in a
    // promotion of the type and code given.
    Header promotion(const QString &type, const QString &code, const QString &desc, int items = 2)
    {
        std::vector<PickedItem> pick;
        for (int i = 1; i <= items; ++i) {
            const QString c = "A" + QString::number(i);
            // A second promotion built in the same test finds A1 already there and shares it.
            // Without this check the item and its three price rows would be inserted again, and
            // the lists expected from priceStamps would no longer match.
            if (!db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ?", {c})) {
                addItem(c, "B" + c);
                addPrice(c, "RETAIL", 10);
                addPrice(c, "RETAIL", 9, 6);
                addPrice(c, "WHOLE", 8);
            }
            pick.push_back(picked(c, "B" + c));
        }
        const Header h = header(type, code, desc);
        AddLines(app, h, pick, Now());
        return h;
    }
};

} // namespace

TEST_F(ActivationTest, ValidateMarksPassOrTheHoldingPromotion)
{
    promotion("MB", "M00001", "First");
    // The stamp is written straight onto the item and no header Q00007 exists, so Validate must
    // take the holder from the item's own type and code, joined as QP_Q00007.
    db::exec(app, "UPDATE MAS_STOCK SET M_PROMTYPE = 'QP', M_PROMCODE = 'Q00007' WHERE M_PLUCODE = 'A2'");
    Validate(app, "MB", "M00001", Now());
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"BA1|A1-A1|Pass", "BA2|A2-A2|QP_Q00007"}));
    // nothing outside the lines
    EXPECT_EQ(itemStamp("A1"), "||");
    // an activated line keeps its mark
    db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET M_REMARK = '(activated)' WHERE M_PLULINKID = 'A1-A1'");
    // A1 carries no stamp at this point, so a fresh check would write Pass again. The remark
    // survives only because Validate passes over lines already marked as activated.
    Validate(app, "MB", "M00001", Now());
    EXPECT_EQ(lines("MB", "M00001").at(0), "BA1|A1-A1|(activated)");
}

TEST_F(ActivationTest, ActivationStampsItemsAndPriceRowsAtTheLevelOnce)
{
    promotion("BX", "B00001", "Buy two");
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    // The result counts lines, not rows written: two lines give 2, although four RETAIL price rows
    // are stamped as well.
    EXPECT_EQ(Activate(app, "BX", "B00001", Now()), 2);
    EXPECT_EQ(lines("BX", "B00001"), QStringList({"BA1|A1-A1|(activated)", "BA2|A2-A2|(activated)"}));
    EXPECT_EQ(itemStamp("A1"), "BX|B00001|Buy two");
    EXPECT_EQ(priceStamps("A1"), QStringList({"RETAIL:BX|B00001|Buy two", "RETAIL:BX|B00001|Buy two", "WHOLE:||"}));
    EXPECT_FALSE(itemUpdate("A1").isNull());

    // a second press stamps nothing
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    // The remark "(activated)" left by the first call is what makes the second skip both lines.
    // M_UPDATE staying NULL shows that the items are not even touched.
    EXPECT_EQ(Activate(app, "BX", "B00001", Now()), 0);
    EXPECT_TRUE(itemUpdate("A1").isNull());
}

TEST_F(ActivationTest, ActivatingALineValidatedAsAnotherPromotionsTakesTheItemOver)
{
    promotion("MB", "M00001", "First", 1);
    Activate(app, "MB", "M00001", Now());
    promotion("QP", "Q00001", "Second", 1);
    Validate(app, "QP", "Q00001", Now());
    EXPECT_EQ(lines("QP", "Q00001"), QStringList({"BA1|A1-A1|MB_M00001"}));
    // A remark naming another promotion does not hold activation back; only the activated mark
    // does. The new stamp overwrites the old one on the item and on its RETAIL rows.
    Activate(app, "QP", "Q00001", Now());
    EXPECT_EQ(itemStamp("A1"), "QP|Q00001|Second");
    EXPECT_EQ(priceStamps("A1").at(0), "RETAIL:QP|Q00001|Second");
    // the first promotion's line keeps its remark; deleting it leaves the new stamps
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"BA1|A1-A1|(activated)"}));
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    // Stamps are cleared only where type and code match the deleted line. A1 now carries QP and
    // Q00001, so deleting the MB line finds nothing to clear.
    DeleteLine(app, {"MB", "M00001", "A1-A1", "BA1", 1});
    EXPECT_TRUE(lines("MB", "M00001").isEmpty());
    EXPECT_EQ(itemStamp("A1"), "QP|Q00001|Second");
    EXPECT_EQ(priceStamps("A1").at(0), "RETAIL:QP|Q00001|Second");
    // nothing of the item changed: the tills need not re-read it
    EXPECT_TRUE(itemUpdate("A1").isNull());
}

TEST_F(ActivationTest, DeletedLineClearsItsStampsAndMovesTheItemsChangeStamp)
{
    promotion("MB", "M00001", "First", 1);
    Activate(app, "MB", "M00001", Now());
    // a stamp on another level too (the level was changed after activation)
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PROMTYPE = 'MB', M_PROMCODE = 'M00001' WHERE M_LEVEL = 'WHOLE'");
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    DeleteLine(app, {"MB", "M00001", "A1-A1", "BA1", 1});
    EXPECT_EQ(itemStamp("A1"), "||");
    // The clearing goes by item, type and code and not by level, which is why the WHOLE row
    // stamped by hand above is emptied too.
    EXPECT_EQ(priceStamps("A1"), QStringList({"RETAIL:||", "RETAIL:||", "WHOLE:||"}));
    // The count of 3 is the two RETAIL rows and the WHOLE row. The date and time flags must go
    // back to 'F' together with the stamp.
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_DATEACTIVE = 'F' AND M_TIMEACTIVE = 'F'"
                              " AND M_DATEACTIVE2 = 'F' AND M_TIMEACTIVE2 = 'F'")
                  .toInt(),
              3);
    EXPECT_FALSE(itemUpdate("A1").isNull());
}

TEST_F(ActivationTest, FailedDeactivationKeepsTheLineAndItsStamps)
{
    grant({"DELMAS"});
    promotion("MB", "M00001", "First", 3);
    Activate(app, "MB", "M00001", Now());
    db::exec(app, "CREATE EXCEPTION E_LOCKED 'price row locked'");
    // The trigger has to come after Activate, because activation updates these same price rows and
    // would fail on A2 itself.
    db::exec(app, "CREATE TRIGGER T_LOCK FOR MAS_STOCK_PRICE BEFORE UPDATE AS BEGIN"
                  " IF (OLD.M_PLULINKID = 'A2-A2') THEN EXCEPTION E_LOCKED; END");
    PromotionPage &p = page("MB");
    // DeleteLineClick takes no argument and works on the current row, so the cursor is first put
    // on the line that will fail.
    ASSERT_TRUE(p.lines().locate("M_PLULINKID", QVariantList{"A2-A2"}));
    p.DeleteLineClick();
    EXPECT_TRUE(env.dialogs().last().contains("price row locked"));
    EXPECT_EQ(lines("MB", "M00001").size(), 3);
    EXPECT_EQ(itemStamp("A2"), "MB|M00001|First");

    // Clear All goes on with the next lines; the failing one stays with its stamps
    env.dialogs().clear();
    // The failing line sits between two good ones. A1 and A3 both end up cleared, so the loop
    // carries on past an error, and the one failure gives one dialog.
    p.ClearLinesClick();
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"BA2|A2-A2|(activated)"}));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("price row locked"));
    // The dialog ends with the failed statement after a carriage return, so a change to the
    // wording of the clearing SQL must be repeated here.
    EXPECT_TRUE(env.dialogs().last().endsWith("\rUPDATE MAS_STOCK_PRICE SET M_PROMTYPE = '', M_PROMCODE = '',"
                                              " M_PROMDESC = '', M_DATEACTIVE = 'F', M_TIMEACTIVE = 'F',"
                                              " M_DATEACTIVE2 = 'F', M_TIMEACTIVE2 = 'F' WHERE M_PLULINKID = ?"
                                              " AND M_PROMTYPE = ? AND M_PROMCODE = ?"))
        << env.dialogs().last().toStdString();
    EXPECT_EQ(itemStamp("A1"), "||");
    EXPECT_EQ(itemStamp("A2"), "MB|M00001|First");
    EXPECT_EQ(itemStamp("A3"), "||");
}

TEST_F(ActivationTest, FailureInTheMiddleOfAnActivationLeavesNothingAndASecondPressDoesAll)
{
    promotion("MB", "M00001", "Five", 5);
    db::exec(app, "CREATE EXCEPTION E_BUSY 'item busy'");
    // The trigger raises only while the session variable BUSY is '1', so the failure can be
    // switched on and off without dropping the trigger. The variable belongs to the connection, so
    // it must be set on the one Activate uses.
    db::exec(app, "CREATE TRIGGER T_BUSY FOR MAS_STOCK BEFORE UPDATE AS BEGIN"
                  " IF (OLD.M_PLULINKID = 'A3-A3' AND RDB$GET_CONTEXT('USER_SESSION', 'BUSY') = '1')"
                  " THEN EXCEPTION E_BUSY; END");
    // This must run before BUSY is set, since it updates A3 as well and would trip the trigger.
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    db::scalar(app, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'BUSY', '1') FROM RDB$DATABASE");
    EXPECT_THROW(Activate(app, "MB", "M00001", Now()), db::DbError);
    for (int i = 1; i <= 5; ++i) {
        const QString c = "A" + QString::number(i);
        EXPECT_EQ(itemStamp(c), "||") << c.toStdString();
        EXPECT_TRUE(itemUpdate(c).isNull()) << c.toStdString();
        EXPECT_EQ(priceStamps(c).at(0), "RETAIL:||");
    }
    // A line text ending in "|" has an empty remark, so the marks are undone along with the
    // stamps.
    for (const QString &line : lines("MB", "M00001"))
        EXPECT_TRUE(line.endsWith("|")) << line.toStdString();

    // Setting the variable to NULL removes it, and the trigger's comparison with '1' is then no
    // longer true.
    db::scalar(app, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'BUSY', NULL) FROM RDB$DATABASE");
    // The full 5 proves that the failed call left no line marked; a leftover mark would be skipped
    // and lower the count.
    EXPECT_EQ(Activate(app, "MB", "M00001", Now()), 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(itemStamp("A" + QString::number(i)), "MB|M00001|Five");
}

TEST_F(ActivationTest, SavedHeaderCarriesItsTermsIntoRowsAndStampedItems)
{
    addStore("S001", "RETAIL");
    promotion("QD", "D00001", "Old words", 1);
    db::exec(app, "INSERT INTO MAS_PROMOTION_QTY_PRICE (M_CODE, M_LEVEL, M_QTY) VALUES ('D00001', 'RETAIL', 2)");
    Activate(app, "QD", "D00001", Now());
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");

    PromotionPage &p = page("QD");
    ASSERT_TRUE(p.header().locate("M_CODE", QVariantList{"D00001"}));
    p.header().edit();
    p.header()["M_DESC"].setText("New words");
    p.header()["M_LEVEL"].setText("WHOLE");
    p.header()["M_STATUS"].setText("P");
    p.header()["M_DATETO"].setValue(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
    p.header().post();

    // The line's M_MIX_MATCH takes the header's M_STATUS, so the "P" set above is expected in a
    // column of another name.
    const db::Row line = db::rows(app, "SELECT M_DESC, M_LEVEL, M_MIX_MATCH, M_DATETO FROM MAS_PROMOTION_GROUP").at(0);
    EXPECT_EQ(line.at(0).toString(), "New words");
    EXPECT_EQ(line.at(1).toString(), "WHOLE");
    EXPECT_EQ(line.at(2).toString(), "P");
    EXPECT_EQ(line.at(3).toDateTime(), QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
    EXPECT_EQ(db::scalar(app, "SELECT M_LEVEL FROM MAS_PROMOTION_QTY_PRICE").toString(), "WHOLE");
    EXPECT_EQ(itemStamp("A1"), "QD|D00001|New words");
    // the stamped price rows stay those of the old level
    EXPECT_EQ(priceStamps("A1"), QStringList({"RETAIL:QD|D00001|New words", "RETAIL:QD|D00001|New words", "WHOLE:||"}));
    // the carry-over leaves the item's change stamp alone
    EXPECT_TRUE(itemUpdate("A1").isNull());
    // activation skips the activated line
    EXPECT_EQ(Activate(app, "QD", "D00001", Now()), 0);
}

TEST_F(ActivationTest, SavedPriceRowReachesOneLineOfItsItemAndLevel)
{
    promotion("MB", "M00001", "First", 1);
    promotion("QP", "Q00001", "Second", 1);
    // Both promotions hold a line for A1 at RETAIL, yet the count below is 1 and not 2.
    PriceRowSaved(app, "A1-A1", "RETAIL", 12.5);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION_GROUP WHERE M_PRICE = 12.5").toInt(), 1);
    // The item has a WHOLE price row but no promotion line at that level, so nothing may change.
    PriceRowSaved(app, "A1-A1", "WHOLE", 3);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION_GROUP WHERE M_PRICE = 3").toInt(), 0);
}
