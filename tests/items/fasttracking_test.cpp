// Consignment fast tracking: the flag and rate copied from the current item
// to every listed item, the filter of the last "Filter" click, and the item
// window's F2 entry.
#include "ItemFixture.h"

#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/dlg_FastTracking.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QDateTime Clock(QDate(2024, 5, 6), QTime(9, 30, 15));
const QDateTime Old(QDate(2001, 1, 1), QTime(0, 0));

class FastTrackingTest : public ItemTest {
protected:
    void item(const QString &code, const QString &type, const QString &brand, const QString &flag, double rate)
    {
        addItem(code, type);
        db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = ?, M_CONS_FLAG = ?, M_CONS_RATE = ?, M_UPDATE = ? "
                      "WHERE M_PLUCODE = ?",
                 {brand, flag.isEmpty() ? QVariant() : QVariant(flag), rate, Old, code});
    }
    QString column(const QString &field)
    {
        QStringList values;
        for (const db::Row &r : db::rows(app, "SELECT " + field + " FROM MAS_STOCK ORDER BY M_PLULINKID"))
            values << (r.at(0).typeId() == QMetaType::Double ? QString::number(r.at(0).toDouble())
                                                            : r.at(0).toString().trimmed());
        return values.join(',');
    }
    TdlgFastTracking &window()
    {
        open();
        dlg = std::make_unique<TdlgFastTracking>(frm->dm(), frm.get());
        dlg->show();
        return *dlg;
    }
    void TearDown() override
    {
        dlg.reset();
        QLocale::setDefault(QLocale::c());
        ItemTest::TearDown();
    }
    std::unique_ptr<TdlgFastTracking> dlg;
};

TEST_F(FastTrackingTest, FlagToAllWithoutFilterTogglesFromTheCurrentItem)
{
    item("A1", "NM", "B1", "T", 0);
    item("B1", "HM", "B2", "F", 0);
    item("C1", "SI", "", "", 0);
    TdlgFastTracking &w = window();
    w.cbBrand->setEditText("B1");   // boxes changed but never applied: no filter
    ASSERT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "A1");

    env.dialogs().answer(ui::Yes);
    w.btnAllFlag->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure to update consignment flag?"});
    EXPECT_EQ(column("M_CONS_FLAG"), "F,F,F");
    for (const db::Row &r : db::rows(app, "SELECT M_UPDATE FROM MAS_STOCK"))
        EXPECT_GT(r.at(0).toDateTime(), Old);   // the server's time
    EXPECT_EQ(w.tblStock().fieldByName("M_CONS_FLAG").asTrimmed(), "F");   // read back

    // from "F" (and from an empty flag) it sets "T"
    env.dialogs().answer(ui::Yes);
    w.btnAllFlag->click();
    EXPECT_EQ(column("M_CONS_FLAG"), "T,T,T");

    // No: nothing is written
    env.dialogs().answer(ui::No);
    w.btnAllFlag->click();
    EXPECT_EQ(column("M_CONS_FLAG"), "T,T,T");
}

// The pause before the bulk change is read back is a wait: Esc, the close and
// a second click of every command fired from inside it are refused, and the
// flag is toggled once.
TEST_F(FastTrackingTest, TheBulkPauseRefusesEscCloseAndASecondClick)
{
    item("A1", "NM", "B1", "T", 0);
    item("B1", "HM", "B2", "F", 0);
    TdlgFastTracking &w = window();
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        // fired from the pause's own loop
        QTimer::singleShot(0, &w, [&w] { ui::pumpUnderRun(&w); });
        QTest::mouseClick(w.btnAllFlag, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        EXPECT_EQ(probe.window(), &w);
    }
    EXPECT_EQ(env.dialogs().texts().filter("Are you sure to update consignment flag?").size(), 1) << "asked once";
    EXPECT_EQ(column("M_CONS_FLAG"), "F,F");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.btnAllFlag->isEnabled());
    EXPECT_TRUE(w.btnAllRate->isEnabled());
}

TEST_F(FastTrackingTest, RateToAllUnderADecimalCommaUsesTheFilterOfTheLastClick)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    item("A1", "NM", "BR'1", "F", 12.5);
    item("B1", "NM", "BR'1", "F", 3);
    item("C1", "NM", "BR2", "F", 4);
    item("D1", "HM", "BR'1", "F", 5);
    TdlgFastTracking &w = window();
    w.ComboBox1->setCurrentIndex(1);   // "Normal Item"
    QTest::keyClicks(w.cbBrand->lineEdit(), "BR'1");
    w.CheckBox1->click();
    EXPECT_EQ(w.CheckBox1->toolTip(), "M_PluCode<>''  And M_Type='NM'  And M_Brand='BR''1' ");
    EXPECT_EQ(w.tblStock().recordCount(), 2);
    // changing the boxes afterwards changes nothing until "Filter" is clicked again
    w.ComboBox1->setCurrentIndex(0);
    w.cbBrand->setEditText("BR2");

    env.dialogs().answer(ui::Yes);
    w.btnAllRate->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure to update consignment rate?"});
    EXPECT_EQ(column("M_CONS_RATE"), "12.5,12.5,4,5");
    EXPECT_EQ(column("M_CONS_FLAG"), "F,F,F,F");

    // unticking drops the filter: the next "All" reaches every item
    w.CheckBox1->click();
    EXPECT_TRUE(w.CheckBox1->toolTip().isEmpty());
    env.dialogs().answer(ui::Yes);
    w.btnAllRate->click();
    EXPECT_EQ(column("M_CONS_RATE"), "12.5,12.5,12.5,12.5");
}

TEST_F(FastTrackingTest, GridEditPostsTheRateAloneAndTheBulkPostsItFirst)
{
    item("A1", "NM", "", "F", 1);
    item("B1", "NM", "", "F", 2);
    TdlgFastTracking &w = window();
    w.tblStock().edit();
    w.tblStock().fieldByName("M_CONS_RATE").setValue(7.25);
    env.dialogs().answer(ui::Yes);
    w.btnAllRate->click();   // the pending edit is posted, then copied
    EXPECT_EQ(column("M_CONS_RATE"), "7.25,7.25");

    const QString stamp = "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = 'B1'";
    const QVariant before = db::scalar(app, stamp);
    w.tblStock().last();
    w.tblStock().edit();
    w.tblStock().fieldByName("M_CONS_FLAG").setValue("T");
    w.tblStock().post();
    EXPECT_EQ(column("M_CONS_FLAG"), "F,T");
    EXPECT_EQ(db::scalar(app, stamp), before);
}

TEST_F(FastTrackingTest, ItemWindowRefusesDuringAnEdit)
{
    item("A1", "NM", "", "F", 1);
    grant({"CHGMAS", "STKINF"});
    int opened = 0;
    RegisterItemTool(FastTrackingName, [&opened](TfrmStock &) { ++opened; });
    TfrmStock &f = open();
    QAction *entry = f.findChild<QAction *>("FastTracking1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::Key_F2));
    f.dm().tblStock->edit();
    entry->trigger();
    EXPECT_EQ(env.dialogs().last(), "Please save your data first!");
    EXPECT_EQ(opened, 0);
    f.dm().tblStock->cancel();
    entry->trigger();
    EXPECT_EQ(opened, 1);
}

} // namespace
