#include "ItemCatalogue.h"
#include "ItemFixture.h"

#include <QApplication>
#include <QTableView>

// The item window on a full-size catalogue: it opens without reading the
// catalogue, shows the first screen, goes to the last item, and an item far
// down the list is changed and saved.
TEST_F(ItemTest, OnTwoHundredThousandItemsTheWindowOpensScrollsAndSaves)
{
    constexpr int Items = 200000;
    testsupport::FillItemCatalogue(app, stk, Items, DEFAULT_STORE);
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP"});
    TfrmStock &f = open();
    f.resize(1366, 700);
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    QApplication::processEvents();
    db::Table &stock = *f.dm().tblStock;
    EXPECT_EQ(stock.fieldByName("M_PLUCODE").asString(), "I000000");
    // the first screen, not the catalogue, was read
    EXPECT_LT(stock.rowsFetched(), 1000);
    EXPECT_LT(stock.keysFetched(), 5000);
    EXPECT_FALSE(f.wwDBGrid1->model()->index(20, 0).data().toString().isEmpty());

    f.DBNavigator1->BtnClick(TDBNavigator::Last);
    EXPECT_EQ(stock.fieldByName("M_PLUCODE").asString(), "I199999");
    EXPECT_EQ(f.dm().tblSOH->fieldByName("S_BALANCE").asFloat(), 199999 % 50);

    ASSERT_TRUE(stock.locate("M_PLUCODE", "I150000"));
    f.DBNavigator1->BtnClick(TDBNavigator::Edit);
    stock.fieldByName("M_DESC").setText("Renamed catalogue item");
    f.DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_STOCK WHERE M_PLULINKID = 'I150000-I150000'").toString(),
              "Renamed catalogue item");
    EXPECT_EQ(stock.fieldByName("M_PLUCODE").asString(), "I150000");
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK").toInt(), Items);
}
