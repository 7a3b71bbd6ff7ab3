/*
 * Drives the store re-order dialogs against test databases and checks what reaches the level rows
 * in MAS_STOCK_REORD and the balance rows in STK_MOVEMENT. The tests start from one small seed of
 * stores, groups and items, act through the dialogs' own click handlers, then read the tables back
 * as short strings such as "10/20/2/40". Messages the dialogs show collect in env.dialogs(), and
 * answers to their questions are queued there beforehand. The two tables can disagree for a while:
 * a single saved row and Set Zero reach both, while the group update leaves zeros in the balance
 * rows until a Re-Check copies the levels over.
 */
#include "MastersFixture.h"

#include "masters/dlg_ProductStoreReOrder.h"
#include "platform/db/TextWidth.h"
#include "platform/files/XlsxWriter.h"
#include "platform/ui/DataGrid.h"
#include "tests/support/RunProbe.h"

#include <QCoreApplication>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

using Nav = TDBNavigator;
// The pinned time. Its day and month differ, so the log's text date "02/09/2024" proves that the
// day is written first.
const QDateTime Stamp(QDate(2024, 9, 2), QTime(14, 0, 0));

// Seeds three store groups, four stores and two items, and offers helpers that write levels
// directly and read them back in a compact form.
class StoreReOrderTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // With the clock pinned, creation and update times written by the dialogs can be compared
        // for equality with Stamp.
        SetClockForTests([] { return Stamp; });
        for (const char *g : {"G1", "G2", "G3"})
            db::exec(sys(), "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)", {g, QString("Group ") + g});
        // G1 has two stores and G2 and G3 one each, so an update of G1 has to reach both 001 and
        // 002. Naming std::pair on the first element fixes the element type for the bare braces
        // after it.
        for (const auto &[code, type] : {std::pair{"001", "G1"}, {"002", "G1"}, {"003", "G2"}, {"004", "G3"}})
            db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, ?, 'NORM')",
                     {code, QString("Store ") + code, type});
        db::exec(sys(), "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES ('D1', 'Fashion')");
        item("A100", "Blouse");
        item("B200", "Skirt");
        // Store 004 gets no balance row, so its levels can be checked in the level table alone.
        // The level columns are not named here and read back as 0.
        for (const char *store : {"001", "002", "003"})
            for (const char *key : {"A100-A100", "B200-B200"})
                db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_BALANCE) VALUES (?, ?, 5)",
                         {store, key});
    }

    // POSSYS holds the stores and groups, POSAPP the items, levels and level log, and POSSTK the
    // balance rows. A save of levels therefore spans two databases.
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // The item key joins code and link code: "A100" alone gives "A100-A100", and with link code
    // "0" it gives "A100-0". Tables that refer to an item use this key, not the code.
    void item(const QString &code, const QString &desc, const QString &linkCode = QString())
    {
        const QString link = linkCode.isEmpty() ? code : linkCode;
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT, "
                 "M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, "
                 "M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT) "
                 "VALUES (?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 0, 0, 0, ?, 0, 0, 1, 0)",
                 {code, link, code + "-" + link, desc, code, QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
    }

    // Writes the level row behind the dialogs' back, so nothing is mirrored into the balance row;
    // a test that needs both must also update STK_MOVEMENT or run Re-Check. The argument order is
    // that of the strings read back: order, normal, minimum, maximum.
    void levels(const QString &key, const QString &store, double ord, double norm, double min, double max)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, "
                        "M_MAXLEVEL) VALUES (?, ?, ?, ?, ?, ?)",
                 {key, store, ord, norm, min, max});
    }

    // store -> "ord/norm/min/max" of the item's level rows (with the _2 set after "|").
    QMap<QString, QString> levelRows(const QString &key)
    {
        QMap<QString, QString> out;
        for (const db::Row &r : db::rows(app(), "SELECT M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL, "
                                                "M_ORDQTY_2, M_NORMLEVL_2, M_MINLEVEL_2, M_MAXLEVEL_2 FROM "
                                                "MAS_STOCK_REORD WHERE M_PLULINKID = ?",
                                         {key})) {
            QStringList v;
            // Columns 1 to 4 are the current levels and 5 to 8 the previous ones. A NULL becomes
            // "-", so it cannot pass for a stored 0.
            for (int i = 1; i < 9; ++i)
                v << (r[i].isNull() ? "-" : QString::number(r[i].toDouble()));
            // After 5/10/2/20 has been set to zero this gives "0/0/0/0|5/10/2/20". The map holds
            // one entry per store, so a second row for the same store would replace the first
            // unseen.
            out.insert(r[0].toString(), v.mid(0, 4).join('/') + "|" + v.mid(4).join('/'));
        }
        return out;
    }

    // store -> "ord/norm/min/max" of the item's balance rows.
    QMap<QString, QString> balanceLevels(const QString &key)
    {
        // A NULL level reads as 0 here, but a store without a balance row is absent from the map
        // and value() gives an empty string. Expecting "0/0/0/0" therefore also proves that the
        // row exists.
        QMap<QString, QString> out;
        for (const db::Row &r : db::rows(stk(), "SELECT S_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL FROM "
                                                "STK_MOVEMENT WHERE S_PLULINKID = ?",
                                         {key}))
            out.insert(r[0].toString(), QStringList{QString::number(r[1].toDouble()), QString::number(r[2].toDouble()),
                                                    QString::number(r[3].toDouble()), QString::number(r[4].toDouble())}
                                            .join('/'));
        return out;
    }

    // The workbook of the bulk import: groups in row 1, captions in row 2, items from row 3.
    QString workbook(const QList<QStringList> &items)
    {
        // The path is the same on each call, so a test must have read one workbook before it
        // builds the next.
        const QString path = env.path("levels.xlsx");
        files::XlsxWriter w(path);
        // A group's name stands over the first of its two columns and the second is blank, so the
        // reader has to carry the name on. G3 gets no column, which lets tests see what happens to
        // a group the workbook leaves out.
        const QStringList header{"", "G1", "", "G2", "", "Department"};
        const QStringList captions{"SKU", "Re-order", "Normal", "Re-order", "Normal", ""};
        for (int c = 0; c < header.size(); ++c) {
            w.writeText(0, c, header[c]);
            w.writeText(1, c, captions[c]);
        }
        for (int r = 0; r < items.size(); ++r)
            for (int c = 0; c < items[r].size(); ++c) {
                bool number = false;
                const double v = items[r][c].toDouble(&number);
                // Numeric cells are written just for the four level columns. A code or department
                // made of digits stays text, and a word such as "seven" reaches a level column as
                // text for the importer to refuse.
                if (number && c > 0 && c < 5)
                    w.writeNumber(r + 2, c, v);
                else
                    w.writeText(r + 2, c, items[r][c]);
            }
        w.close();
        return path;
    }
};

} // namespace

TEST_F(StoreReOrderTest, ASavedLevelRowIsMirroredIntoTheBalanceRow)
{
    TdlgProductStoreReOrder dlg;
    EXPECT_EQ(dlg.windowTitle(), "Product | STORE RE-ORDER");
    dlg.edtSearch->setText("B200");
    dlg.btnSearchClick();
    EXPECT_EQ(dlg.data().Item(), "B200-B200");
    dlg.edtSearch->setText("NOPE");
    dlg.btnSearchClick();
    EXPECT_EQ(env.dialogs().last(), "Record not found !");

    db::Table &t = dlg.data().tblStockOrder();
    dlg.navLevels->BtnClick(Nav::Insert);
    t["M_STORE"].setValue("002");
    // The fraction checks rounding: 7.6 shows up as 8 in the balance row after this save, whereas
    // Re-Check keeps two decimals.
    t["M_ORDQTY"].setValue(7.6);
    t["M_NORMLEVL"].setValue(12);
    t["M_MINLEVEL"].setValue(2);
    t["M_MAXLEVEL"].setValue(30);
    dlg.navLevels->BtnClick(Nav::Post);
    // A refused post would leave the table in edit mode, so this stops the test with the last
    // message before the later checks fail for a less clear reason.
    ASSERT_EQ(t.state(), db::Dataset::State::Browse) << env.dialogs().last().toStdString();
    EXPECT_EQ(balanceLevels("B200-B200").value("002"), "8/12/2/30");
    // The other item at the same store must stay untouched, which shows that the mirroring matches
    // on the item key as well as the store.
    EXPECT_EQ(balanceLevels("A100-A100").value("002"), "0/0/0/0");
    EXPECT_EQ(t["StoreName"].asString(), "Store 002");
    EXPECT_EQ(db::scalar(app(), "SELECT M_DATE_CREATE FROM MAS_STOCK_REORD").toDateTime(), Stamp);

    // a deleted row takes its levels out of the balance row
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    // The question is asked while this click runs, so its answer has to be queued before it.
    dlg.navLevels->BtnClick(Nav::Delete);
    EXPECT_EQ(balanceLevels("B200-B200").value("002"), "0/0/0/0");
}

// Two users on one item's levels at one store, the second's window read
// before the first saved: each save writes the levels its user changed, to
// the level row and the balance row alike; the second's change of a level
// the first changed meanwhile is refused, and a balance row that cannot be
// written leaves the level row as it was.
TEST_F(StoreReOrderTest, TwoUsersOnOneStoresLevelsKeepEachOthersLevels)
{
    levels("A100-A100", "001", 1, 2, 3, 4);
    // Both rows must start out equal, because levels() fills in the level row alone.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET M_ORDQTY = 1, M_NORMLEVL = 2, M_MINLEVEL = 3, M_MAXLEVEL = 4 "
                    "WHERE S_STORE = '001' AND S_PLULINKID = 'A100-A100'");
    TdlgProductStoreReOrder first, second;
    // Both windows read the row before either one saves, so each holds 1/2/3/4 as its starting
    // point.
    for (TdlgProductStoreReOrder *d : {&first, &second}) {
        d->edtSearch->setText("A100");
        d->btnSearchClick();
        ASSERT_TRUE(d->data().tblStockOrder().locate("M_STORE", "001"));
    }
    // Changes one level per save through the navigator, so the edit and post take the route a
    // user's clicks would.
    const auto change = [](TdlgProductStoreReOrder &d, const char *field, int value) {
        d.navLevels->BtnClick(Nav::Edit);
        d.data().tblStockOrder()[field].setValue(value);
        d.navLevels->BtnClick(Nav::Post);
    };
    change(first, "M_MINLEVEL", 5);
    // The second window still holds a minimum of 3. Writing its whole row would give 1/2/3/9 and
    // undo the first user's change; writing just the changed column gives 1/2/5/9.
    change(second, "M_MAXLEVEL", 9);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(levelRows("A100-A100").value("001").section('|', 0, 0), "1/2/5/9");
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "1/2/5/9");

    // the second window's save read its row again: it shows the first's
    // minimum; the first changes it once more, which the second has not seen
    EXPECT_EQ(second.data().tblStockOrder()["M_MINLEVEL"].asInteger(), 5);
    change(first, "M_MINLEVEL", 7);
    // The second window last read a minimum of 5, but the row now holds 7. Both users changed the
    // same column, so the save is refused instead of overwriting 7 with 6.
    change(second, "M_MINLEVEL", 6);
    EXPECT_EQ(env.dialogs().last(), db::RecordChangedText);
    // The refusal keeps the row in edit mode with the user's entry. Cancel then ends the edit and
    // shows the stored 7, not the 5 read earlier.
    EXPECT_TRUE(second.data().tblStockOrder().inEditMode());
    second.navLevels->BtnClick(Nav::Cancel);
    EXPECT_EQ(second.data().tblStockOrder()["M_MINLEVEL"].asInteger(), 7);
    EXPECT_EQ(levelRows("A100-A100").value("001").section('|', 0, 0), "1/2/7/9");
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "1/2/7/9");

    // both rows or neither
    db::runScript(stk(), "CREATE EXCEPTION E_NO_LEVELS 'Levels refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_NO_LEVELS FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN\n"
                         "  IF (NEW.M_ORDQTY <> OLD.M_ORDQTY) THEN EXCEPTION E_NO_LEVELS;\n"
                         "END^\n"
                         "SET TERM ; ^\n");
    env.dialogs().clear();
    // The trigger fires when the order quantity differs, so this change of 1 to 8 has to touch
    // M_ORDQTY. The refusal comes from POSSTK, yet the level row in POSAPP must also keep its 1.
    change(first, "M_ORDQTY", 8);
    EXPECT_TRUE(env.dialogs().last().contains("Levels refused")) << env.dialogs().last().toStdString();
    EXPECT_EQ(levelRows("A100-A100").value("001").section('|', 0, 0), "1/2/7/9");
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "1/2/7/9");
}

TEST_F(StoreReOrderTest, SetZeroKeepsThePreviousLevelsAndReCheckWritesThemAgain)
{
    // Levels are written to the level table alone, so the balance rows still show zeros until
    // Re-Check is confirmed.
    levels("A100-A100", "001", 5, 10, 2, 20);
    levels("A100-A100", "003", 1.256, 2, 3, 4);
    TdlgProductStoreReOrder dlg;
    dlg.edtSearch->setText("A100");
    dlg.btnSearchClick();

    env.dialogs().answer(ui::No);
    dlg.btnReCheckClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to [Re-Check] ?");
    // Answering No must leave the balance row as it was, still without the 5/10/2/20 from the
    // level row.
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "0/0/0/0");
    env.dialogs().answer(ui::Yes);
    dlg.btnReCheckClick();
    EXPECT_EQ(env.dialogs().last(), "[Re-Check] done !");
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "5/10/2/20");
    EXPECT_EQ(balanceLevels("A100-A100").value("003"), "1.26/2/3/4");   // two decimals
    EXPECT_EQ(db::scalar(stk(), "SELECT S_UPDATE FROM STK_MOVEMENT WHERE S_STORE = '001' AND S_PLULINKID = "
                                "'A100-A100'")
                  .toDateTime(),
              Stamp);

    dlg.btnSetZeroClick();
    // The former levels move behind the bar and zeros take their place. Unlike the group update,
    // Set Zero clears the balance rows straight away, at both stores that had levels.
    EXPECT_EQ(levelRows("A100-A100").value("001"), "0/0/0/0|5/10/2/20");
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "0/0/0/0");
    EXPECT_EQ(balanceLevels("A100-A100").value("003"), "0/0/0/0");
    EXPECT_EQ(db::scalar(app(), "SELECT M_USER FROM MAS_STOCK_REORD WHERE M_STORE = '001'").toString(), "ANN");
    EXPECT_EQ(dlg.data().tblStockOrder()["M_ORDQTY"].asFloat(), 0);   // shown again

    // nothing while a level row is being edited
    dlg.data().tblStockOrder().edit();
    // The row was put into edit mode just above, and SetZero reports the refusal through its
    // return value.
    EXPECT_FALSE(dlg.data().SetZero());
}

TEST_F(StoreReOrderTest, TheStoreGroupUpdateWritesEveryStoreOfAKnownGroup)
{
    levels("A100-A100", "001", 9, 9, 9, 9);
    levels("A100-A100", "004", 4, 4, 4, 4);
    TdlgProductStoreReOrder level;
    level.edtSearch->setText("A100");
    level.btnSearchClick();
    // Puts the 9s into store 001's balance row first; otherwise finding zeros there after the
    // update would prove nothing.
    level.data().ReCheck();
    TdlgStoreReordPdox dlg(level.data());
    EXPECT_EQ(dlg.windowTitle(), "Create All Store Re-Order");
    EXPECT_TRUE(QFile::exists(env.path("Log/Temp/StoreOrd/ANN/tblorder.db")));
    // The work table starts with one row per store group and levels of 1, in the order G1, G2, G3,
    // which the row indexes below rely on.
    ASSERT_EQ(dlg.model().rowCount(), 3);
    EXPECT_EQ(dlg.model().rows()[0].group, "G1");
    EXPECT_EQ(dlg.model().rows()[0].maxlevel, 1);

    // G1 gets 10/20/2/40, G2 keeps 1s, G3's row is deleted
    StoreGroupWorkModel &m = dlg.model();
    // Columns 1 to 4 are order, normal, minimum and maximum. The values go in as text, the way a
    // grid editor would hand them over.
    for (const auto &[column, value] : {std::pair{1, "10"}, {2, "20"}, {3, "2"}, {4, "40"}})
        ASSERT_TRUE(m.setData(m.index(0, column), value));
    // Text that is no integer is turned down and the cell keeps its 10, which the level rows
    // confirm after the update.
    EXPECT_FALSE(m.setData(m.index(0, 1), "x"));
    EXPECT_EQ(env.dialogs().last(), "'x' is not a valid integer value");
    // The delete button works on the grid's current row, so the G3 row has to be selected first.
    dlg.dbgWork->setCurrentIndex(m.index(2, 0));
    dlg.btnDeleteRowClick();
    ASSERT_EQ(m.rowCount(), 2);

    dlg.btnUpdateClick();
    EXPECT_EQ(env.dialogs().last(), "Create ALL Store DONE !");
    // Each line names the store, the order group set for the chosen department, and the group
    // whose levels are used. No department is chosen here, so the middle part is empty and the
    // store's own group applies.
    EXPECT_EQ(dlg.memProgress->toPlainText().split('\n'),
              (QStringList{"CHECK Update 001 ---  --- G1", "CHECK Update 002 ---  --- G1",
                           "CHECK Update 003 ---  --- G2", "CHECK Update 004 ---  --- G3"}));
    const QMap<QString, QString> rows = levelRows("A100-A100");
    // Store 001 already had a row, so its 9s move to the previous set. Store 002 had none, so a
    // new row is made with zeros there.
    EXPECT_EQ(rows.value("001"), "10/20/2/40|9/9/9/9");
    EXPECT_EQ(rows.value("002"), "10/20/2/40|0/0/0/0");
    EXPECT_EQ(rows.value("003"), "1/1/1/1|0/0/0/0");
    EXPECT_EQ(rows.value("004"), "0/0/0/0|4/4/4/4");   // its group had no levels: zeros, old ones kept
    // the balance rows show zeros until a Re-Check
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "0/0/0/0");
    level.data().ReCheck();
    EXPECT_EQ(balanceLevels("A100-A100").value("002"), "10/20/2/40");

    // the log of the entered levels, with an empty department
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG WHERE M_PLULINKID = 'A100-A100' AND "
                                "M_STORE_DEPARTMENT = ''")
                  .toInt(),
              2);
    EXPECT_EQ(db::scalar(app(), "SELECT M_DATE_UPDATE FROM MAS_STOCK_REORD_LOG WHERE M_STORETYPE = 'G1'").toString(),
              "02/09/2024");

    // next time the history shows what was entered
    TdlgStoreReordPdox again(level.data());
    again.btnLoadHistoryClick();
    const GroupLevels g1 = again.model().rows()[0];
    EXPECT_EQ(g1.ordqty2.toInt(), 10);
    EXPECT_EQ(g1.maxlevel2.toInt(), 40);
    EXPECT_EQ(g1.user, "ANN");
    EXPECT_EQ(g1.changed, "02/09/2024");
}

TEST_F(StoreReOrderTest, AStoreDepartmentsOrderGroupComesBeforeTheStoresOwnGroup)
{
    // Store 001 belongs to G1, but for department D1 it orders as G2. The two groups need
    // different levels below for the choice to show.
    db::exec(sys(), "INSERT INTO MAS_STORE_ORDERGROUP (M_STORE, M_STORE_DEPARTMENT, M_STORE_GROUP) "
                    "VALUES ('001', 'D1', 'G2')");
    TdlgProductStoreReOrder level;
    level.edtSearch->setText("B200");
    level.btnSearchClick();
    TdlgStoreReordPdox dlg(level.data());
    dlg.cbDepartment->setCurrentIndex(dlg.cbDepartment->findData("D1"));
    ASSERT_TRUE(dlg.model().setData(dlg.model().index(1, 1), "6"));   // G2
    // Passing false runs the update without its closing message, so an empty dialog list means
    // that it met no error.
    dlg.btnUpdateClick(false);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_TRUE(dlg.memProgress->toPlainText().startsWith("CHECK Update 001 --- G2 --- G2"));
    // Store 001 takes G2's order quantity of 6 through the department entry. Store 002 has no such
    // entry and falls back to its own group G1, still at 1s.
    EXPECT_EQ(levelRows("B200-B200").value("001"), "6/1/1/1|0/0/0/0");
    EXPECT_EQ(levelRows("B200-B200").value("002"), "1/1/1/1|0/0/0/0");
}

TEST_F(StoreReOrderTest, AnUpdateThatFailsPartWayWritesNothing)
{
    levels("A100-A100", "001", 9, 9, 9, 9);
    // The trigger acts on inserts, and store 003 has no level row yet, so the update has to insert
    // one and fails there. Going by the store order of the progress log, 001 and 002 come before
    // it.
    db::runScript(app(), "CREATE EXCEPTION E_NO_LEVELS 'store 003 refuses levels';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER REORD_REFUSE FOR MAS_STOCK_REORD BEFORE INSERT AS\n"
                         "BEGIN IF (NEW.M_STORE = '003') THEN EXCEPTION E_NO_LEVELS; END^\n"
                         "SET TERM ; ^\n");
    TdlgProductStoreReOrder level;
    level.edtSearch->setText("A100");
    level.btnSearchClick();
    level.data().ReCheck();
    TdlgStoreReordPdox dlg(level.data());
    dlg.btnUpdateClick();
    EXPECT_TRUE(env.dialogs().last().contains("store 003 refuses levels")) << env.dialogs().last().toStdString();
    // The whole map is compared, so a leftover row for store 002 would fail the test as surely as
    // a changed 001. The previous set must be untouched too.
    EXPECT_EQ(levelRows("A100-A100"), (QMap<QString, QString>{{"001", "9/9/9/9|0/0/0/0"}}));
    // A completed update leaves zeros in the balance row, so the 9s show that this step was not
    // left behind either.
    EXPECT_EQ(balanceLevels("A100-A100").value("001"), "9/9/9/9");
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG").toInt(), 0);
}

TEST_F(StoreReOrderTest, AWorkFolderThatCannotBeMadeStopsTheDialog)
{
    // The dialog keeps its work table below Log, so a plain file of that name makes creating the
    // folder fail.
    QFile blocker(env.path("Log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    TdlgProductStoreReOrder level;
    // The constructor reports the failure by throwing. Catching it here allows a check of the text
    // as well as the type; reaching FAIL means that no exception came.
    try {
        TdlgStoreReordPdox dlg(level.data());
        FAIL() << "the dialog was made";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString(e.what()).startsWith("Cannot create ")) << e.what();
    }
}

TEST_F(StoreReOrderTest, ItemKeysAreReadSliceBySliceAndASharedCodeGivesItsFirstKey)
{
    QStringList codes;
    {
        db::Transaction tx(app());
        for (int i = 0; i < 450; ++i) {
            // Pads the number to three digits, so 7 becomes "C007" and the last code is "C449".
            codes << QString("C%1").arg(i, 3, 10, QChar('0'));
            item(codes.last(), "Cap");
        }
        // "A100-0" sorts before "A100-A100" because the digit 0 comes before the letter A. As it
        // is inserted later, taking the first inserted row would give the wrong key.
        item("A100", "Blouse too", "0");   // a later item under A100 with a lower key
        tx.commit();
    }
    codes << "A100" << "NONE";
    // in slices, and in one pass over every item: the same keys
    for (const int wholeReadFrom : {5000, 1}) {
        SCOPED_TRACE(wholeReadFrom);
        // The list holds 452 codes: below 5000, so it is read in slices, and above 1, so the
        // second round reads the items in one pass.
        const QHash<QString, QString> keys = BulkItemKeys(app(), codes, wholeReadFrom);
        // 450 generated codes plus A100. The unknown code gets no entry at all instead of an empty
        // key.
        EXPECT_EQ(keys.size(), 451);
        EXPECT_EQ(keys.value("C000"), "C000-C000");
        EXPECT_EQ(keys.value("C449"), "C449-C449");
        EXPECT_EQ(keys.value("A100"), "A100-0");
        EXPECT_FALSE(keys.contains("NONE"));
    }
}

TEST_F(StoreReOrderTest, TheBulkImportReadsTheWorkbookAndUpdatesEachItem)
{
    // The columns are code, order and normal for G1, order and normal for G2, then department. ZZZ
    // exists in no item table and sits between two good rows to show that the import carries on
    // past it.
    const QString book = workbook({{"A100", "10", "20", "3", "6", "D1"},
                                   {"ZZZ", "1", "1", "1", "1", "D1"},
                                   {"B200", "7", "14", "2", "4", "D1"}});
    TdlgProductStoreReOrder level;
    TdlgPluBulk_IMPORT dlg(level.data());
    EXPECT_EQ(dlg.windowTitle(), "+Bulk IMPORT - Microsoft Excel");
    dlg.edtFile->setText(book);
    dlg.btnReadClick();
    EXPECT_TRUE(env.dialogs().last().startsWith("EXCEL_READ done.\n\rStart Time= ")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(env.dialogs().last().contains("\n\rEnd Time= "));
    EXPECT_FALSE(dlg.btnRead->isEnabled());
    EXPECT_EQ(dlg.workbook().groups, (QStringList{"G1", "G2"}));
    // An unknown code keeps its place in the list, marked with ERROR, so the items after it still
    // line up with their workbook rows.
    EXPECT_EQ(dlg.workbook().items, (QStringList{"A100-A100", "ERROR-ZZZ", "B200-B200"}));
    // The blank cells after G1 and G2 come out filled with the group to their left, while the
    // blank first cell is shown as <EMPTY>.
    EXPECT_EQ(dlg.memRead->toPlainText().split('\n').first(), "<EMPTY>,G1,G1,G2,G2,");
    EXPECT_EQ(dlg.memLog->toPlainText().split('\n').first(), "A100-A100,G1,D1,10,20,");

    dlg.btnRestructureClick();
    EXPECT_EQ(env.dialogs().last(), "RE-STRUCTURE done.");
    EXPECT_FALSE(dlg.btnRestructure->isEnabled());
    // G1's stores take the workbook's two values, min and max 1; G3 keeps 1s (no column)
    EXPECT_EQ(levelRows("A100-A100").value("001"), "10/20/1/1|0/0/0/0");
    EXPECT_EQ(levelRows("A100-A100").value("003"), "3/6/1/1|0/0/0/0");
    EXPECT_EQ(levelRows("A100-A100").value("004"), "1/1/1/1|0/0/0/0");
    EXPECT_EQ(levelRows("B200-B200").value("002"), "7/14/1/1|0/0/0/0");
    // the Re-Check ran: the balance rows carry the levels
    EXPECT_EQ(balanceLevels("A100-A100").value("003"), "3/6/1/1");
    // every store group is logged, the ones without a column with their 1s
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG WHERE M_STORE_DEPARTMENT = 'D1'").toInt(),
              6);
}

// Esc, the close and a second click of RE-STRUCTURE and every other command
// fired while the levels are written are refused: each level is logged once.
TEST_F(StoreReOrderTest, TheBulkImportRefusesEscCloseAndASecondClick)
{
    const QString book = workbook({{"A100", "10", "20", "3", "6", "D1"}, {"B200", "7", "14", "2", "4", "D1"}});
    TdlgProductStoreReOrder level;
    TdlgPluBulk_IMPORT dlg(level.data());
    dlg.show();
    dlg.edtFile->setText(book);
    dlg.btnReadClick();
    // Drops the message from reading the workbook, so what is collected from here on belongs to
    // the run itself.
    env.dialogs().clear();
    {
        // The probe has to exist before the click, since it acts while the levels are being
        // written, and is asked for its findings once the click returns.
        testsupport::RunProbe probe;
        // A real mouse click goes through the button and its signal, unlike the direct handler
        // calls used elsewhere.
        QTest::mouseClick(dlg.btnRestructure, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("RE-STRUCTURE done.").size(), 1);
    EXPECT_EQ(levelRows("A100-A100").value("001"), "10/20/1/1|0/0/0/0");
    EXPECT_EQ(levelRows("B200-B200").value("002"), "7/14/1/1|0/0/0/0");
    // Two items times three groups make six; a second run slipping through would add to that
    // count.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG WHERE M_STORE_DEPARTMENT = 'D1'").toInt(), 6)
        << "each item's groups logged once";
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.btnRestructure->isEnabled()) << "written: off, as after any run";
}

TEST_F(StoreReOrderTest, TheBulkImportChecksTheWholeWorkbookBeforeWritingAnything)
{
    const QString book = workbook({{"A100", "10", "20", "3", "6", "D1"}, {"B200", "7", "seven", "2", "4", "D1"}});
    TdlgProductStoreReOrder level;
    TdlgPluBulk_IMPORT dlg(level.data());
    dlg.edtFile->setText(book);
    dlg.btnReadClick();
    dlg.btnRestructureClick();
    // Items start on sheet row 3, so the second one is row 4, and the normal level for G1 is
    // column 3. The good A100 row above it must not be written either.
    EXPECT_EQ(env.dialogs().last(), "Nothing was written.\r\nRow 4, column 3: 'seven' is not a whole number.");
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD").toInt(), 0);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG").toInt(), 0);

    // texts longer than their columns, anywhere in the workbook, are named
    // before anything is written (the lookup of the code is not even tried)
    const QString longCode(10000, 'X');
    // The faults are in the second and third items, rows 4 and 5, and both must be named in one
    // message instead of stopping at the first.
    const QString longBook = workbook({{"A100", "10", "20", "3", "6", "D1"},
                                       {longCode, "1", "1", "1", "1", "D1"},
                                       {"B200", "7", "14", "2", "4", QString(40, 'D')}});
    TdlgPluBulk_IMPORT longDlg(level.data());
    longDlg.edtFile->setText(longBook);
    longDlg.btnReadClick();
    longDlg.btnRestructureClick();
    // The limits are read from the database, so the expected message follows the column widths.
    // The 40-character department works as a fault just as long as its column is narrower than
    // that.
    const int codeWidth = db::textWidth(app(), "MAS_STOCK", "M_PLUCODE");
    const int departmentWidth = db::textWidth(app(), "MAS_STOCK_REORD_LOG", "M_STORE_DEPARTMENT");
    ASSERT_GT(codeWidth, 0);
    ASSERT_GT(departmentWidth, 0);
    EXPECT_EQ(env.dialogs().last(), QString("Nothing was written.\r\nRow 4, column 1: text longer than %1 characters."
                                            "\r\nRow 5, column 6: text longer than %2 characters.")
                                        .arg(codeWidth)
                                        .arg(departmentWidth));
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD").toInt(), 0);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD_LOG").toInt(), 0);

    // files that are no workbook, or a broken one: the spreadsheet's text,
    // then what is wrong with the file, and nothing read
    const QString good = workbook({{"A100", "10", "20", "3", "6", "D1"}});
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = whole.readAll();
    whole.close();
    // One unreadable file: its name, its content and the part of the message that tells what is
    // wrong with it.
    struct BadFile {
        const char *name;
        QByteArray bytes;
        QString told;
    } bad[] = {
        {"notes.xlsx", "hello", "is not an Excel workbook"},
        {"cut.xlsx", goodBytes.left(goodBytes.size() / 2), "damaged or cut short"},
        {"fake.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, 'x'), "damaged or cut short"},
    };
    for (const BadFile &b : bad) {
        SCOPED_TRACE(b.name);
        QFile f(env.path(b.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        f.close();
        env.dialogs().clear();
        TdlgPluBulk_IMPORT other(level.data());
        other.edtFile->setText(env.path(b.name));
        other.btnReadClick();
        // Exactly one message may appear, holding the general error, the cause and the path, so a
        // single bad file does not set off a chain of errors.
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().startsWith("ExcelApp.Workbooks.OpenError\r\n")) << env.dialogs().last().toStdString();
        EXPECT_TRUE(env.dialogs().last().contains(b.told)) << env.dialogs().last().toStdString();
        EXPECT_TRUE(env.dialogs().last().contains(env.path(b.name)));
        EXPECT_TRUE(other.workbook().items.isEmpty());
    }

    // a workbook naming one far-away cell is refused, clicked from the event loop
    {
        // Two cells are stored, but they span the largest sheet the format allows: 1,048,576 rows
        // by 16,384 columns, over 17 billion cells. Setting aside room for that whole area would
        // exhaust memory, so the size must be refused first.
        files::XlsxWriter w(env.path("far.xlsx"));
        w.writeText(0, 0, "SKU");
        w.writeNumber(1048575, 16383, 1);
        w.close();
    }
    env.dialogs().clear();
    TdlgPluBulk_IMPORT far(level.data());
    far.edtFile->setText(env.path("far.xlsx"));
    // The click is queued and delivered by processEvents, so the error has to be handled inside
    // the click handler; an exception must not escape into Qt's event loop.
    QTimer::singleShot(0, far.btnRead, &QPushButton::click);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("ExcelApp.Workbooks.OpenError\r\n"));
    EXPECT_TRUE(env.dialogs().last().contains("reaches row 1,048,576 and column 16,384"));
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_REORD").toInt(), 0);
}
