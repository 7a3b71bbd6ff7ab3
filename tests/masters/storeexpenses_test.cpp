/*
 * Checks the expense arithmetic on its own, then the store expenses window over a small set of
 * stores. The window tests write expense rows or settings by SQL, build the form, act on it and
 * compare the text shown in the tree, the saved tables and the messages in env.dialogs(). Import
 * starts from comma-separated text in a memo, writes rows to MAS_STORE_EXPENSES and reports in a
 * log. SetUp fixes the clock, which decides the year first shown, and grants the rights before a
 * form is built.
 */
#include "MastersFixture.h"

#include "masters/frm_StoreExpenses.h"
#include "platform/files/Workbook.h"
#include "platform/ui/Guard.h"
#include "tests/support/BadEncodings.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Supplies the stores and helpers that reduce the tree to plain strings, so a test can compare
// what a user would see in one line.
class StoreExpensesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // July 2024 makes 2024 the year the window opens with, and it is also the change time that
        // the first import is expected to stamp.
        SetClockForTests([] { return QDateTime(QDate(2024, 7, 1), QTime(9, 0)); });
        grant({"SJOBEP", "SSETEP"});
        store("001", "Main Street", "N", "T");
        store("002", "Harbour", "S", "T");
        // The region is N, the same as store 001, so the region filter test also shows that this
        // store stays out even when its region matches.
        store("003", "Warehouse", "N", "F");   // no stock updating: never listed
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }

    // The updating flag goes into M_DEFAULT, where "T" makes the window list the store and "F"
    // leaves it out.
    void store(const QString &code, const QString &name, const QString &region, const QString &updating)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_REGION, M_DEFAULT, M_DEFAULTPRICE) "
                        "VALUES (?, ?, ?, ?, 'NORM')",
                 {code, name, region, updating});
    }

    // Fills two of the expense columns and one sales column; the other amounts stay null and must
    // count as nothing in the totals.
    void expenses(const QString &store, int month, int year, double e1, double e2, double sales)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE_EXPENSES (M_STORE, M_MONTH, M_YEAR, M_EXPENSES_01, M_EXPENSES_02, "
                        "M_NETSALES_01) VALUES (?, ?, ?, ?, ?, ?)",
                 {store, month, year, e1, e2, sales});
    }

    // The stores listed and their rows, as "store" and "store MON year".
    static QStringList listed(TfrmStoreExpenses &frm)
    {
        QStringList out;
        ui::TreeGridModel &m = *frm.tvExpenses;
        for (const QModelIndex &i : m.allRows()) {
            // A caption begins with the store code, as in "001  Main Street", so its first three
            // characters identify it. Rows of other kinds, such as footers, add nothing to the
            // list.
            if (m.kind(i) == ui::TreeGridModel::Kind::Caption)
                out << m.data(i).toString().left(3);
            else if (m.kind(i) == ui::TreeGridModel::Kind::Record)
                out << m.data(m.index(i.row(), 0, i.parent())).toString() + " "
                           + m.data(m.index(i.row(), 1, i.parent())).toString() + " "
                           + m.data(m.index(i.row(), 2, i.parent())).toString();
        }
        return out;
    }

    // The shown text of a column of the n-th expense row.
    static QString cell(TfrmStoreExpenses &frm, const QString &field, int record = 0)
    {
        ui::TreeGridModel &m = *frm.tvExpenses;
        // Counts records only: the kind is tested first, and the counter does not move when that
        // test fails. Record 0 is therefore the first expense row, whatever captions stand before
        // it.
        int seen = 0;
        for (const QModelIndex &i : m.allRows())
            if (m.kind(i) == ui::TreeGridModel::Kind::Record && seen++ == record)
                return m.data(m.index(i.row(), m.columnIndex(field), i.parent())).toString();
        // A text that no figure can equal, so a missing row shows up plainly in the failure
        // message.
        return "<no row>";
    }

    // A setting that was never saved reads as an empty string, which the tests use to show that
    // nothing was written.
    QString setting(const QString &key)
    {
        return db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = 'STORE_EXPENSES' AND "
                                 "M_KEYNAME = ?",
                          {key})
            .toString();
    }
};

} // namespace

TEST(StoreExpenseFigures, NetProfitWithFactorsAndZeroSales)
{
    const std::array<double, 9> ones{1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::array<double, 9> amounts{100, 200, 0, 0, 0, 0, 0, 0, 50};
    // The expenses add up to 100 + 200 + 50 = 350, leaving 650 of 1000, which is 65 percent.
    ExpenseFigures f = ComputeExpenses(amounts, 1000, ones, 1);
    EXPECT_DOUBLE_EQ(f.total, 350);
    EXPECT_DOUBLE_EQ(f.netProfit, 650);
    EXPECT_DOUBLE_EQ(f.netProfitSales, 65);

    std::array<double, 9> weights = ones;
    weights[0] = 0.5;
    weights[1] = 2;
    f = ComputeExpenses(amounts, 1000, weights, 0.9);
    // The sales factor gives 900; the weighted expenses are 100 x 0.5, 200 x 2 and 50, together
    // 500, so 400 is left.
    EXPECT_DOUBLE_EQ(f.netProfit, 900 - (50 + 400 + 50));
    // The percentage is taken of the unweighted sales: 400 of 1000 is 40, while 400 of the
    // weighted 900 would be about 44.4.
    EXPECT_DOUBLE_EQ(f.netProfitSales, 40);

    // no sales: minus the weighted expenses, and 0 % rather than a division by zero
    f = ComputeExpenses(amounts, 0, weights, 0.9);
    EXPECT_DOUBLE_EQ(f.netProfit, -500);
    EXPECT_DOUBLE_EQ(f.netProfitSales, 0);

    // An empty or unreadable factor counts as 1, which leaves its amount unchanged, and spaces
    // around a number are ignored.
    EXPECT_DOUBLE_EQ(FactorOf(""), 1);
    EXPECT_DOUBLE_EQ(FactorOf("abc"), 1);
    EXPECT_DOUBLE_EQ(FactorOf(" 0.75 "), 0.75);
    EXPECT_EQ(MonthName(1), "JAN");
    EXPECT_EQ(MonthName(12), "DEC");
}

TEST_F(StoreExpensesTest, TheWindowListsUpdatingStoresWithTheYearsRowsAndComputesAsFactorsAreTyped)
{
    expenses("001", 1, 2024, 100, 200, 1000);
    expenses("001", 2, 2024, 50, 0, 0);
    expenses("001", 1, 2023, 999, 0, 0);   // another year
    expenses("003", 1, 2024, 1, 1, 1);     // a store that is not listed
    TfrmStoreExpenses frm;
    EXPECT_EQ(frm.windowTitle(), "Store Expenses - Summary chart");
    EXPECT_EQ(frm.cbYear->currentText(), "2024");
    // Store 002 has no expenses but still gets its caption, while the 2023 row and the unlisted
    // store's row are left out.
    EXPECT_EQ(listed(frm), (QStringList{"001", "001 JAN 2024", "001 FEB 2024", "002"}));
    EXPECT_EQ(cell(frm, "M_EXPENSES_SUM"), "300");
    EXPECT_EQ(cell(frm, "M_NET_PROFIT"), "700.00");
    EXPECT_EQ(cell(frm, "M_NET_PROFIT_SALES"), "70.00 %");
    // The second record is February, with 50 in expenses and no sales: a loss of 50, and 0 percent
    // rather than a division by zero.
    EXPECT_EQ(cell(frm, "M_NET_PROFIT", 1), "-50.00");
    EXPECT_EQ(cell(frm, "M_NET_PROFIT_SALES", 1), "0.00 %");

    // a typed factor counts before it is saved
    frm.edtFactor[1]->setText("2");
    frm.edtSalesFactor->setText("0.9");
    EXPECT_EQ(cell(frm, "M_NET_PROFIT"), "400.00");   // 900 - (100 + 400)
    EXPECT_EQ(cell(frm, "M_NET_PROFIT_SALES"), "40.00 %");
    // The tree has already used the typed factor, yet the table holds nothing until the settings
    // are saved.
    EXPECT_TRUE(setting("EDT_NPF_02").isEmpty());

    // the year and the store range
    frm.cbYear->setCurrentText("2023");
    // Unlike the factors, the year and the store choices are applied by this button.
    frm.btnFilterClick();
    EXPECT_EQ(listed(frm), (QStringList{"001", "001 JAN 2023", "002"}));
    frm.cbStore->setChecked(true);
    frm.cbStoreFrom->setCurrentIndex(frm.cbStoreFrom->findData("002"));
    frm.cbStoreTo->setCurrentIndex(frm.cbStoreTo->findData("003"));
    frm.btnFilterClick();
    // The range runs to 003, but that store is not updating, so 002 is all that is left.
    EXPECT_EQ(listed(frm), QStringList{"002"});
    frm.cbStore->setChecked(false);
    frm.cbRegion->setChecked(true);
    // The region is added to the list by the test itself, so that there is an entry to select.
    frm.cbRegionCode->addItem("N", "N");
    frm.cbRegionCode->setCurrentIndex(frm.cbRegionCode->findData("N"));
    frm.btnFilterClick();
    // Region N leaves 001. Store 002 is in S, and 003 is in N but is never listed.
    EXPECT_EQ(listed(frm), (QStringList{"001", "001 JAN 2023"}));

    frm.cbYear->setCurrentText("20x4");
    frm.btnFilterClick();
    EXPECT_EQ(env.dialogs().last(), "'20x4' is not a valid integer value");
}

TEST_F(StoreExpensesTest, ExpenseColumnsAreNamedBySettingsAndHiddenWithoutAName)
{
    // Written before the form is built, because the first checks expect the heading to be there
    // from the start.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES "
                    "('STORE_EXPENSES', 'EDT_EXPENSES_01', 'Rental')");
    TfrmStoreExpenses frm;
    const int rent = frm.tvExpenses->columnIndex("M_EXPENSES_01");
    const int second = frm.tvExpenses->columnIndex("M_EXPENSES_02");
    EXPECT_EQ(frm.tvExpenses->headerData(rent, Qt::Horizontal).toString(), "Rental");
    EXPECT_FALSE(frm.dbgExpenses->isColumnHidden(rent));
    EXPECT_TRUE(frm.dbgExpenses->isColumnHidden(second));

    // The edit boxes count from 0 and the settings from 01, so index 1 belongs to M_EXPENSES_02,
    // EDT_EXPENSES_02 and EDT_NPF_02.
    frm.edtExpenses[1]->setText("Salaries");
    frm.edtFactor[1]->setText("1.5");
    frm.btnSaveSettingsClick();
    EXPECT_EQ(env.dialogs().last(), "[ SAVE ]");
    EXPECT_FALSE(frm.dbgExpenses->isColumnHidden(second));
    EXPECT_EQ(frm.tvExpenses->headerData(second, Qt::Horizontal).toString(), "Salaries");
    EXPECT_EQ(setting("EDT_EXPENSES_02"), "Salaries");
    EXPECT_EQ(setting("EDT_NPF_02"), "1.5");
    // One setting was there beforehand and two were typed, the name and the factor. Boxes left
    // alone must not add rows of their own.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_SETTINGS WHERE M_SECTION = 'STORE_EXPENSES'").toInt(), 3)
        << "only the settings typed are written";
}

// Two workstations on the settings, each window opened before either saves:
// each writes only what its user changed, so both are kept; a setting both
// changed refuses the second in the program's words, keeps what was typed
// and shows the others as they are now, and nothing of it is written.
TEST_F(StoreExpensesTest, TwoWindowsSavingSettingsKeepEachOthersChanges)
{
    TfrmStoreExpenses a, b;
    a.edtFactor[0]->setText("2");
    a.btnSaveSettingsClick();
    EXPECT_EQ(env.dialogs().last(), "[ SAVE ]");
    // The second window was opened before the first one saved and does not touch the factor, so
    // writing back all its boxes would wipe out the 2.
    b.edtExpenses[1]->setText("Salaries");
    b.btnSaveSettingsClick();
    EXPECT_EQ(env.dialogs().last(), "[ SAVE ]");
    EXPECT_EQ(setting("EDT_NPF_01"), "2") << "the first window's factor is lost";
    EXPECT_EQ(setting("EDT_EXPENSES_02"), "Salaries");

    env.dialogs().clear();
    // The first factor will clash with the other window, the third will not. Having both in one
    // save shows whether a refusal stops the whole save.
    b.edtFactor[0]->setText("3");
    b.edtFactor[2]->setText("4");
    a.edtFactor[0]->setText("5");
    a.btnSaveSettingsClick();
    b.btnSaveSettingsClick();
    // The first window saves and the second is refused, in that order; the clash is on the first
    // factor alone.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"[ SAVE ]", db::RecordChangedText}));
    EXPECT_EQ(setting("EDT_NPF_01"), "5");
    EXPECT_EQ(setting("EDT_NPF_03"), "") << "a refused save wrote part of itself";
    EXPECT_EQ(b.edtFactor[0]->text(), "3");
    EXPECT_EQ(b.edtFactor[2]->text(), "4");
    EXPECT_EQ(b.edtExpenses[1]->text(), "Salaries");
    // saved again, knowing: written
    b.btnSaveSettingsClick();
    EXPECT_EQ(env.dialogs().last(), "[ SAVE ]");
    // The second attempt goes through because the refusal has made the window aware of the other
    // value, so 3 now replaces 5 knowingly.
    EXPECT_EQ(setting("EDT_NPF_01"), "3");
    EXPECT_EQ(setting("EDT_NPF_03"), "4");
}

TEST_F(StoreExpensesTest, RightsShowTheJobAndSettingsTabs)
{
    // SetUp granted the rights to the original group, so switching the group and beginning the
    // session again leaves this form without them.
    window->UserGroup = "OTHER";
    BeginSession(window->UserCode, window->UserGroup);
    TfrmStoreExpenses frm;
    // An index of -1 means that the page is not in the tab widget at all, rather than present but
    // disabled.
    EXPECT_EQ(frm.PageControl1->indexOf(frm.TabJob), -1);
    EXPECT_EQ(frm.PageControl2->indexOf(frm.TabSettings), -1);
    EXPECT_EQ(frm.PageControl1->count(), 1);
}

TEST_F(StoreExpensesTest, RowsAreChangedInPlaceButNeverAddedOrDeleted)
{
    expenses("001", 3, 2024, 10, 20, 100);
    TfrmStoreExpenses frm;
    db::Table &t = frm.data().tblStoreExpenses();
    // The guard turns the refusal into a dialog message, which lets the test read it and go on.
    ui::RunGuarded([&] { t.append(); });
    EXPECT_EQ(env.dialogs().last(), "Access Denied");
    // The refused append must not leave a half-begun record behind, or the steps below would work
    // on that.
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    // A delete needs a current record; otherwise a refusal could be due to an empty position
    // instead of the rule.
    t.first();
    env.dialogs().clear();
    ui::RunGuarded([&] { t.remove(); });
    EXPECT_EQ(env.dialogs().last(), "Access Denied");
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE_EXPENSES").toInt(), 1);

    ui::TreeGridModel &m = *frm.tvExpenses;
    // The edit goes through the tree model, as typing in the grid does, and submit then posts the
    // changed row.
    ASSERT_TRUE(m.setData(m.indexOf(&t, 0, m.columnIndex("M_EXPENSES_01")), "15"));
    ASSERT_TRUE(m.submit());
    EXPECT_DOUBLE_EQ(db::scalar(sys(), "SELECT M_EXPENSES_01 FROM MAS_STORE_EXPENSES").toDouble(), 15);
    // A change made by hand leaves the change time empty; the import test shows that an import
    // fills it.
    EXPECT_TRUE(db::scalar(sys(), "SELECT M_CHANGE FROM MAS_STORE_EXPENSES").isNull());
    // The total follows the edit: 15 + 20 is 35, where it was 30.
    EXPECT_EQ(cell(frm, "M_EXPENSES_SUM"), "35");

    frm.edtSearch->setText("009");
    frm.btnSearchClick();
    EXPECT_EQ(env.dialogs().last(), "Store [ SEARCH ] Not Found.");
}

TEST_F(StoreExpensesTest, ImportReplacesRowsByStoreMonthAndYearAndMarksFailedLines)
{
    TfrmStoreExpenses frm;
    // the sample: six columns, so the seventh value of its line is not used
    frm.btnImportClick();
    // The six columns come from the header line, and M_CHANGE is added by the import. The log
    // shows 'Now' for it, while the row gets the time of the clock.
    EXPECT_TRUE(frm.memLog->toPlainText().startsWith(
        "UPDATE OR INSERT INTO MAS_STORE_EXPENSES (M_STORE,M_MONTH,M_YEAR,M_EXPENSES_01,M_EXPENSES_02,"
        "M_NETSALES_01,M_CHANGE) VALUES ('001','1','2018','100','200','300','Now')"))
        << frm.memLog->toPlainText().toStdString();
    db::Row row = db::rows(sys(), "SELECT M_EXPENSES_01, M_EXPENSES_02, M_NETSALES_01, M_CHANGE FROM "
                                  "MAS_STORE_EXPENSES WHERE M_STORE = '001' AND M_MONTH = 1 AND M_YEAR = 2018")[0];
    EXPECT_DOUBLE_EQ(row[0].toDouble(), 100);
    EXPECT_DOUBLE_EQ(row[2].toDouble(), 300);
    EXPECT_EQ(row[3].toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(9, 0)));

    // the same row again is changed, not added; a failing line is marked and the rest written
    SetClockForTests([] { return QDateTime(QDate(2024, 7, 2), QTime(9, 0)); });
    // The second of the three lines has "x" for its month, which cannot be a number. It stands in
    // the middle to show that the import carries on past it.
    frm.memData->setPlainText("M_STORE,M_MONTH,M_YEAR,M_EXPENSES_01\n"
                              "001,1,2018,150\n"
                              "002,x,2018,5\n"
                              "002,2,2018,7\n");
    frm.btnImportClick();
    // Store 001 keeps its single row, store 002 gains one for February, and the failing line adds
    // none.
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE_EXPENSES").toInt(), 2);
    row = db::rows(sys(), "SELECT M_EXPENSES_01, M_EXPENSES_02, M_CHANGE FROM MAS_STORE_EXPENSES "
                          "WHERE M_STORE = '001'")[0];
    EXPECT_DOUBLE_EQ(row[0].toDouble(), 150);
    // The second import has no M_EXPENSES_02 column, so the 200 from the first one stays; only the
    // columns in the header are replaced.
    EXPECT_DOUBLE_EQ(row[1].toDouble(), 200);
    EXPECT_EQ(row[2].toDateTime(), QDateTime(QDate(2024, 7, 2), QTime(9, 0)));
    const QStringList log = frm.memLog->toPlainText().split('\n');
    ASSERT_EQ(log.size(), 5) << frm.memLog->toPlainText().toStdString();
    // The reason is logged first, then the end mark, and after that the statement of the next good
    // line.
    EXPECT_EQ(log[2], "'x' is not a valid number for M_MONTH");
    EXPECT_EQ(log[3], " > ErrorEnd");
    EXPECT_TRUE(log[4].contains("'002','2','2018','7'"));
}

// Esc, the close and a second click of Import and every other command fired
// while the lines are written are refused: each line is written once.
// The chosen comma file is read by the program's one text reader: each bad
// encoding of the shared table refused with its words, the memo kept; a good
// file loaded exactly.
TEST_F(StoreExpensesTest, TheChosenFileIsReadByTheOneTextReader)
{
    TfrmStoreExpenses frm;
    const QString path = env.path("expenses.csv");
    // Truncating matters because the cases share one path: a shorter file would otherwise keep the
    // tail of the longer one before it.
    const auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    for (const badencodings::Case &c : badencodings::Cases()) {
        SCOPED_TRACE(c.what);
        // Messages and memo are reset for each case, so that exactly one refusal is counted and
        // "old" can be seen to survive.
        env.dialogs().clear();
        frm.memData->setPlainText("old");
        write(c.bytes);
        env.dialogs().answerPath(path);
        frm.btnOpenFileClick();
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().last().contains(c.refusal)) << env.dialogs().last().toStdString();
        EXPECT_EQ(frm.memData->toPlainText(), "old");
    }
    env.dialogs().clear();
    write("M_STORE,M_MONTH\r\n001,1\r\n");
    env.dialogs().answerPath(path);
    frm.btnOpenFileClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The memo gives its text back with plain line feeds, so the file's two-character line ends
    // appear here as one, and the final one is kept.
    EXPECT_EQ(frm.memData->toPlainText(), "M_STORE,M_MONTH\n001,1\n");
}

TEST_F(StoreExpensesTest, ImportRefusesEscCloseAndASecondClick)
{
    TfrmStoreExpenses frm;
    // The window has to be visible for a real mouse click, and for the check afterwards that it
    // was not closed.
    frm.show();
    frm.memData->setPlainText("M_STORE,M_MONTH,M_YEAR,M_EXPENSES_01\n001,1,2018,150\n002,2,2018,7\n");
    {
        // The import runs inside the click, so the probe must exist before it, and its findings
        // are read after the click returns.
        testsupport::RunProbe probe;
        QTest::mouseClick(frm.btnImport, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE_EXPENSES").toInt(), 2);
    // Two data lines give two statements. A repeat would not show in the row count, since writing
    // the same row again replaces it, so the log is counted too.
    EXPECT_EQ(frm.memLog->toPlainText().count("UPDATE OR INSERT"), 2) << frm.memLog->toPlainText().toStdString();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.btnImport->isEnabled());
}

TEST_F(StoreExpensesTest, ImportTakesOnlyTheTablesColumnsAndBindsTheValues)
{
    TfrmStoreExpenses frm;
    struct Case {
        const char *header;
        const char *message;
    };
    // Four headers that must be refused: one with SQL text in a column name, one with an unknown
    // column, one without the year that identifies a row, and one naming M_CHANGE, which the
    // import fills in itself.
    const Case refused[] = {
        {"M_STORE,M_MONTH,M_YEAR,M_EXPENSES_01) VALUES ('1',1,1,1);DELETE FROM MAS_STORE;--",
         "is not a column of MAS_STORE_EXPENSES"},
        {"M_STORE,M_MONTH,M_YEAR,M_SECRET", "Column M_SECRET is not a column"},
        {"M_STORE,M_MONTH,M_EXPENSES_01", "Column M_YEAR is missing."},
        {"M_STORE,M_MONTH,M_YEAR,M_CHANGE", "Column M_CHANGE is not a column"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.header);
        frm.memData->setPlainText(QString(c.header) + "\n001,1,2024,5\n");
        frm.btnImportClick();
        EXPECT_TRUE(frm.memLog->toPlainText().contains(c.message)) << frm.memLog->toPlainText().toStdString();
        EXPECT_TRUE(frm.memLog->toPlainText().endsWith(" > ErrorEnd"));
    }
    // a value is data, whatever it holds
    frm.memData->setPlainText("M_STORE,M_REGION,M_MONTH,M_YEAR\n"
                              "001,N');DROP--,4,2024\n");
    frm.btnImportClick();
    // The quote and the bracket come back exactly as typed, so the value was stored as text and
    // did not become part of the statement.
    EXPECT_EQ(db::scalar(sys(), "SELECT M_REGION FROM MAS_STORE_EXPENSES").toString(), "N');DROP--");
    // The three stores from SetUp are still there after all the headers and values above.
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE").toInt(), 3);
}

TEST_F(StoreExpensesTest, TheGridIsExportedWithBothLevelsExpanded)
{
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES "
                    "('STORE_EXPENSES', 'EDT_EXPENSES_01', 'Rental')");
    // The two stores each get one row, so the exported sheet has both captions and a footer in
    // known places.
    expenses("001", 1, 2024, 1250.5, 0, 5000);
    expenses("002", 2, 2024, 10, 0, 0);
    TfrmStoreExpenses frm;
    // Everything is shut on screen first, so rows in the export cannot be there merely because the
    // tree happened to be open.
    frm.dbgExpenses->collapseAll();
    env.dialogs().answerPath(env.path("expenses.xlsx"));
    frm.btnExcelClick();
    const files::Sheet sheet = files::readFirstSheet(env.path("expenses.xlsx"));
    // "Total exp" directly follows "Rental" because the expense columns without a name are hidden
    // and left out of the sheet.
    EXPECT_EQ(sheet.row(1).mid(0, 5), (QStringList{"Store", "Month", "Year", "Rental", "Total exp"}));
    EXPECT_TRUE(sheet.cell(2, 1).startsWith("001  Main Street"));
    EXPECT_EQ(sheet.row(3).mid(0, 6), (QStringList{"001", "JAN", "2024", "1,250.5", "1250.5", "5,000"}));   // the total is a number cell, read by its value
    // Row 2 is the caption, row 3 the record and row 4 the footer, which repeats the single amount
    // as the store's sum.
    EXPECT_EQ(sheet.cell(4, 4), "1,250.5");   // the store's footer
    EXPECT_TRUE(sheet.cell(5, 1).startsWith("002  Harbour"));
    EXPECT_EQ(sheet.row(6).mid(0, 3), (QStringList{"002", "FEB", "2024"}));

    // The same button is used; only the chosen file name differs, and its ending selects text
    // instead of a workbook.
    env.dialogs().answerPath(env.path("expenses.txt"));
    frm.btnExcelClick();
    QFile text(env.path("expenses.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains("001 JAN 2024 1,250.5"));
}
