/*
 * Checks the attendance report, from the arithmetic of a single day to the grouped list, its
 * search, its corrections and its export. The plain test at the top runs the calculation without a
 * database; the fixture's tests insert TMS_LOG rows, set the window's choices, press search and
 * read the tree model back. The list stays empty until the first search, so that call comes before
 * any check of rows. Overtime is stored as a fraction of a day and written when a row is saved,
 * while work, over and short appear as soon as the row is listed.
 */
#include "MastersFixture.h"

#include "masters/EmployeeCard.h"
#include "masters/frm_EmployeeReport.h"
#include "platform/files/Workbook.h"
#include "platform/os/UserSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeView>

namespace {

using State = db::Dataset::State;

class EmployeeReportTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // The thresholds are kept in user settings, so the folder is moved into the test's own
        // directory before any window can read or write them.
        os::UserSettings::setFolder(env.path("config"));
        // The window derives its default range from this clock: the first of the month to today,
        // here 1 to 20 May 2024.
        SetClockForTests([] { return QDateTime(QDate(2024, 5, 20), QTime(10, 0)); });
        // Naming std::tuple in the first element fixes the type of the list, so the second can be
        // plain braces. Each card is stored encoded in M_CARD_ID and plain in M_STATUS.
        for (const auto &[code, name, card] : {std::tuple{"E1", "Ann Lee", "1001"}, {"E2", "Bob Tan", "1002"}})
            db::exec(sys(), "INSERT INTO MAS_EMPLOYEE (M_CODE, M_DESC, M_CARD_ID, M_STATUS) VALUES (?, ?, ?, ?)",
                     {code, name, EncodeCardId(card), card});
        for (const char *store : {"001", "002"})
            db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, 'Shop', 'NORM')",
                     {store});
        db::exec(sys(), "INSERT INTO MAS_LEAVE_REASON (M_CODE, M_DESC) VALUES ('AL', 'Annual leave')");
    }
    void TearDown() override
    {
        // Done in the reverse order of SetUp: the settings folder, whose path came from env, is
        // let go before the base class cleans up.
        os::UserSettings::setFolder(QString());
        MastersTest::TearDown();
    }

    db::Database sys() { return env.db("POSSYS"); }

    // One attendance row with the first in and out pair.
    void day(const QString &user, const QString &name, const QString &store, const QDate &date, const QTime &in,
             const QTime &out, const QVariant &ot = QVariant())
    {
        // Both times are placed on the row's own date, so a shift past midnight cannot be
        // described. An invalid time is stored as NULL, and so is the overtime unless given; it is
        // a fraction of a day, 0.5 / 24 for half an hour.
        db::exec(sys(),
                 "INSERT INTO TMS_LOG (A_USER, A_NAME, A_STORE, A_DATE, A_TIME1_IN, A_TIME1_OUT, A_OT) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {user, name, store, QDateTime(date, QTime(0, 0)),
                  in.isValid() ? QVariant(QDateTime(date, in)) : QVariant(),
                  out.isValid() ? QVariant(QDateTime(date, out)) : QVariant(), ot});
    }

    // The rows the list shows as "user store dd/mm".
    static QStringList shown(TfrmEmployeeReport &frm)
    {
        QStringList out;
        ui::TreeGridModel &m = *frm.tvEmployee;
        for (const QModelIndex &i : m.allRows()) {
            // The tree also holds group and sum rows; only records have a dataset row to read.
            if (m.kind(i) != ui::TreeGridModel::Kind::Record)
                continue;
            // The values come from the dataset and not from the displayed text, so the result does
            // not depend on how the columns are formatted.
            db::Dataset *ds = m.dataset(i);
            const int row = m.datasetRow(i);
            out << ds->rowValue(row, ds->fieldByName("A_USER").index()).toString() + " "
                       + ds->rowValue(row, ds->fieldByName("A_STORE").index()).toString() + " "
                       + ds->rowValue(row, ds->fieldByName("A_DATE").index()).toDate().toString("dd/MM");
        }
        return out;
    }

    // The shown text of a column of the first row of the list.
    static QString cell(TfrmEmployeeReport &frm, const QString &field, int record = 0)
    {
        ui::TreeGridModel &m = *frm.tvEmployee;
        int seen = 0;
        for (const QModelIndex &i : m.allRows()) {
            // record counts from 0 over records alone: the test for the kind comes first, so seen
            // does not advance on a group row.
            if (m.kind(i) != ui::TreeGridModel::Kind::Record || seen++ != record)
                continue;
            // Row numbers start again under each group, so the cell has to be looked up with the
            // same parent.
            return m.data(m.index(i.row(), m.columnIndex(field), i.parent())).toString();
        }
        // Differs from the empty text of a blank cell, so a check for "" fails when the row is
        // absent.
        return "<no row>";
    }
};

} // namespace

TEST(AttendanceDay, WorkOverShortAndOvertimeOfADay)
{
    // The minimum day and the point after which overtime starts are separate limits, so the hour
    // between them counts as over but not as overtime.
    const QTime eight(8, 0), nine(9, 0);
    struct Case {
        const char *name;
        QList<QTime> ins, outs;
        const char *work, *over, *shortfall;
        double otHours;
    };
    // 08:00 to 17:30 is 9:30 of work, 1:30 over the minimum of 8:00 and 0.5 hours beyond 9:00. At
    // exactly 8:00 the day has a shortfall of 00:00 and no over; at exactly 9:00 there is no
    // overtime yet. Two pairs add up: 4 and 2 hours make 6:00, which is 2:00 short.
    const Case cases[] = {
        {"08:00 to 17:30", {QTime(8, 0)}, {QTime(17, 30)}, "09:30", "01:30", "", 0.5},
        {"only an in time", {QTime(8, 0)}, {QTime()}, "", "", "", 0},
        {"exactly the minimum", {QTime(9, 0)}, {QTime(17, 0)}, "08:00", "", "00:00", 0},
        {"exactly the threshold", {QTime(8, 0)}, {QTime(17, 0)}, "09:00", "01:00", "", 0},
        {"two pairs", {QTime(8, 0), QTime(13, 0)}, {QTime(12, 0), QTime(15, 0)}, "06:00", "", "02:00", 0},
    };
    const QDate d(2024, 5, 6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QDateTime> ins, outs;
        // An invalid time becomes a null QDateTime, the mark for a missing clocking; a pair
        // without its out time adds no work.
        for (const QTime &t : c.ins)
            ins << (t.isValid() ? QDateTime(d, t) : QDateTime());
        for (const QTime &t : c.outs)
            outs << (t.isValid() ? QDateTime(d, t) : QDateTime());
        const qint64 worked = WorkedSeconds(ins, outs);
        const DayFigures f = ComputeDay(worked, eight);
        // A figure that does not apply becomes a null QString, which Qt compares as equal to "".
        // This keeps "not short" apart from "short by 00:00".
        EXPECT_EQ(f.worked ? HoursText(f.work) : QString(), c.work);
        EXPECT_EQ(f.over ? HoursText(*f.over) : QString(), c.over);
        EXPECT_EQ(f.shortfall ? HoursText(*f.shortfall) : QString(), c.shortfall);
        // The function returns a fraction of a day, so it is multiplied by 24 to compare hours.
        EXPECT_NEAR(OvertimeFraction(worked, nine) * 24, c.otHours, 1e-9);
    }
}

TEST_F(EmployeeReportTest, TheExampleDayShowsWorkOverAndAfterSavingTheOvertime)
{
    grant({"CHGMAS"});
    day("E1", "Ann Lee", "001", QDate(2024, 5, 6), QTime(8, 0), QTime(17, 30));
    TfrmEmployeeReport frm;
    EXPECT_TRUE(shown(frm).isEmpty());   // empty until the first search
    EXPECT_EQ(frm.dtpFrom->date(), QDate(2024, 5, 1));
    EXPECT_EQ(frm.dtpTo->date(), QDate(2024, 5, 20));
    frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
    frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
    frm.btnSearchClick();
    ASSERT_EQ(shown(frm), QStringList{"E1 001 06/05"});
    EXPECT_EQ(cell(frm, "A_Day"), "Mon");
    EXPECT_EQ(cell(frm, "A_TIME1_IN"), "08:00");
    EXPECT_EQ(cell(frm, "A_WORK"), "09:30");
    EXPECT_EQ(cell(frm, "A_OVER"), "01:30");
    EXPECT_EQ(cell(frm, "A_SHORT"), "");
    // The row was inserted without overtime, and showing it does not calculate any; it is filled
    // in by the save below.
    EXPECT_EQ(cell(frm, "A_OT_TIME"), "");

    // correcting the row (a remark) saves the overtime beyond 09:00
    ui::TreeGridModel &m = *frm.tvEmployee;
    const QModelIndex first = m.indexOf(&frm.data().tblLog(), 0, m.columnIndex("A_REMARK"));
    ASSERT_TRUE(m.setData(first, "checked"));
    ASSERT_TRUE(m.submit());
    // 9:30 of work less the 9:00 threshold leaves half an hour, 0.5 / 24 of a day.
    EXPECT_NEAR(db::scalar(sys(), "SELECT A_OT FROM TMS_LOG").toDouble(), 0.5 / 24, 1e-9);
    frm.data().Recompute();
    frm.btnSearchClick();
    EXPECT_EQ(cell(frm, "A_OT_TIME"), "00:30");

    // a typed time is the row's own day
    const QModelIndex out = m.indexOf(&frm.data().tblLog(), 0, m.columnIndex("A_TIME1_OUT"));
    // Only a time of day is typed; the row's date, 6 May, is added to it. The day is now 10 hours
    // long, so the overtime becomes 1.0 / 24.
    ASSERT_TRUE(m.setData(out, "18:00"));
    ASSERT_TRUE(m.submit());
    EXPECT_EQ(db::scalar(sys(), "SELECT A_TIME1_OUT FROM TMS_LOG").toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(18, 0)));
    EXPECT_NEAR(db::scalar(sys(), "SELECT A_OT FROM TMS_LOG").toDouble(), 1.0 / 24, 1e-9);
    EXPECT_FALSE(m.setData(out, "25:99"));
    EXPECT_EQ(env.dialogs().last(), "'25:99' is not a valid time");
    // Ends any edit the refused time may have left open before the window is destroyed.
    frm.data().tblLog().cancel();
}

TEST_F(EmployeeReportTest, SearchesChooseByDatesStoreEmployeeOrCard)
{
    const QDate d(2024, 5, 6);
    day("E1", "Ann Lee", "001", d, QTime(8, 0), QTime(17, 0));
    day("E1", "Ann Lee", "002", d.addDays(1), QTime(8, 0), QTime(12, 0));
    day("E2", "Bob Tan", "001", d, QTime(9, 0), QTime(18, 0));
    // One day before the range begins on 1 May, so this row must stay out even when every employee
    // is listed.
    day("E2", "Bob Tan", "001", QDate(2024, 4, 30), QTime(9, 0), QTime(18, 0));   // before the range
    TfrmEmployeeReport frm;
    frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
    frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
    frm.btnSearchClick();
    EXPECT_EQ(shown(frm), QStringList{"E1 001 06/05"});

    frm.cbStore->setChecked(false);   // every store
    frm.btnSearchClick();
    EXPECT_EQ(shown(frm), (QStringList{"E1 001 06/05", "E1 002 07/05"}));

    frm.cbAll->setChecked(true);   // every employee
    frm.btnSearchClick();
    EXPECT_EQ(shown(frm), (QStringList{"E1 001 06/05", "E1 002 07/05", "E2 001 06/05"}));
    // the groups show their counts
    const QModelIndex top = frm.tvEmployee->index(0, 0);
    // The count of a name covers both of its stores, while the group below counts its own rows
    // only.
    EXPECT_EQ(frm.tvEmployee->data(top).toString(), "Name : Ann Lee    Record 2");
    EXPECT_EQ(frm.tvEmployee->data(frm.tvEmployee->index(0, 0, top)).toString(), "Store : 001    Record 1");
    // the day's date, two levels down the tree, still has room for its text
    const int indent = 3 * frm.Employee->indentation();   // the name, the store and the tree's own margin
    EXPECT_GE(frm.Employee->columnWidth(0) - indent, frm.Employee->fontMetrics().horizontalAdvance("06/05/2024"));

    frm.cbAll->setChecked(false);
    frm.rbCardId->setChecked(true);
    // The user types the plain number, although M_CARD_ID holds the encoded one. The store choice
    // is still off, so E2 is found by card and dates alone.
    frm.edtCardId->setText("1002");
    frm.btnSearchClick();
    EXPECT_EQ(shown(frm), QStringList{"E2 001 06/05"});

    frm.edtCardId->setText("9999");
    frm.btnSearchClick();
    EXPECT_EQ(env.dialogs().last(), "Card Id not found !");
    EXPECT_EQ(shown(frm), QStringList{"E2 001 06/05"});   // the last search stays
}

TEST_F(EmployeeReportTest, TheFilterIsTheReadsWhereClauseWithTheSameResult)
{
    {
        // One commit for all 300 rows instead of one for each insert.
        db::Transaction tx(sys());
        for (int i = 0; i < 300; ++i)
            day("E2", "Bob Tan", i % 2 ? "001" : "002", QDate(2024, 1, 1).addDays(i), QTime(9, 0), QTime(17, 0));
        tx.commit();
    }
    day("E1", "Ann Lee", "001", QDate(2024, 5, 6), QTime(8, 0), QTime(17, 0));
    day("E1", "Ann Lee", "001", QDate(2024, 5, 7), QTime(8, 0), QTime(17, 0));
    TfrmEmployeeReport frm;
    frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
    frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
    // The counter runs on over the table's life, so only the difference across the search says
    // what this search read.
    const qint64 before = frm.data().tblLog().rowsFetched();
    frm.btnSearchClick();
    EXPECT_EQ(shown(frm), (QStringList{"E1 001 06/05", "E1 001 07/05"}));
    // only the two rows asked for were read, not the three hundred others
    EXPECT_LE(frm.data().tblLog().rowsFetched() - before, 2);

    // the same rows as the statement a user would write
    frm.cbAll->setChecked(true);
    frm.btnSearchClick();
    // E2 has ten rows at store 001 in the range, on the odd days from 1 to 19 May, and E1 has two,
    // so both sides should come to 12.
    const int expected = db::scalar(sys(), "SELECT COUNT(*) FROM TMS_LOG WHERE A_DATE BETWEEN ? AND ? AND A_STORE = ?",
                                    {QDate(2024, 5, 1), QDate(2024, 5, 20), "001"})
                             .toInt();
    EXPECT_EQ(shown(frm).size(), expected);
}

TEST_F(EmployeeReportTest, WithoutTheRightToChangeMastersTheRowsAreReadOnly)
{
    // No right is granted in this test, and that alone makes the rows read-only.
    day("E1", "Ann Lee", "001", QDate(2024, 5, 6), QTime(8, 0), QTime(17, 30));
    TfrmEmployeeReport frm;
    frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
    frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
    frm.btnSearchClick();
    ui::TreeGridModel &m = *frm.tvEmployee;
    EXPECT_FALSE(m.setData(m.indexOf(&frm.data().tblLog(), 0, m.columnIndex("A_REMARK")), "x"));
    EXPECT_EQ(env.dialogs().last(), "Cannot modify a read-only dataset");
    // The refused change did not open an edit, so nothing has to be cancelled.
    EXPECT_EQ(frm.data().tblLog().state(), State::Browse);
}

TEST_F(EmployeeReportTest, ThresholdsAreKeptPerUserAndCountAtOnce)
{
    day("E1", "Ann Lee", "001", QDate(2024, 5, 6), QTime(8, 0), QTime(17, 30));
    {
        TfrmEmployeeReport frm;
        // With nothing saved yet, the limits start at 8 and 9 hours.
        EXPECT_EQ(frm.edtMinHour->time(), QTime(8, 0));
        EXPECT_EQ(frm.edtOtAfterHour->time(), QTime(9, 0));
        frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
        frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
        frm.btnSearchClick();
        // No new search follows: the 9:30 of work turns from 1:30 over into 0:30 short as soon as
        // the minimum becomes 10:00.
        frm.edtMinHour->setTime(QTime(10, 0));
        EXPECT_EQ(cell(frm, "A_SHORT"), "00:30");
        EXPECT_EQ(cell(frm, "A_OVER"), "");
        frm.edtOtAfterHour->setTime(QTime(9, 15));
        // The inner block ends here, so the first window is gone before the settings are read and
        // a second window has to load them.
        frm.close();
    }
    EXPECT_EQ(os::UserSettings::readString("KivoTMS\\Employee", "MIN_HOUR", ""), "10:00");
    TfrmEmployeeReport again;
    EXPECT_EQ(again.edtMinHour->time(), QTime(10, 0));
    EXPECT_EQ(again.edtOtAfterHour->time(), QTime(9, 15));
}

TEST_F(EmployeeReportTest, TheExportIsAWorkbookOfTheGroupedRows)
{
    // The overtime is given directly, half an hour and one hour, so the sums in the sheet should
    // be 01:30.
    day("E1", "Ann Lee", "001", QDate(2024, 5, 6), QTime(8, 0), QTime(17, 30), 0.5 / 24);
    day("E1", "Ann Lee", "001", QDate(2024, 5, 7), QTime(8, 0), QTime(18, 0), 1.0 / 24);
    TfrmEmployeeReport frm;
    frm.cbStoreCode->setCurrentIndex(frm.cbStoreCode->findData("001"));
    frm.cbEmployee->setCurrentIndex(frm.cbEmployee->findData("E1"));
    frm.btnSearchClick();
    // The path is given with .xls, but the workbook is read back under .xlsx: the export writes
    // the newer format and adjusts the name.
    env.dialogs().answerPath(env.path("attendance.xls"));
    frm.btnExcelClick();
    const files::Sheet sheet = files::readFirstSheet(env.path("attendance.xlsx"));
    // Rows and columns count from 1. Row 1 has the headings, rows 2 and 3 the name and store
    // groups, rows 4 and 5 the two days, and rows 6 and 7 the sums, the inner group's first.
    EXPECT_EQ(sheet.cell(1, 1), "Date");
    EXPECT_EQ(sheet.cell(2, 1), "Name : Ann Lee    Record 2");
    EXPECT_EQ(sheet.cell(3, 1), "  Store : 001    Record 2");
    EXPECT_EQ(sheet.cell(4, 1), "2024-05-06");   // a date cell read as its date
    EXPECT_EQ(sheet.cell(4, 2), "Mon");
    EXPECT_EQ(sheet.cell(4, 3), "08:00");
    EXPECT_EQ(sheet.cell(5, 13), "10:00");   // Work of the 7th
    EXPECT_EQ(sheet.cell(6, 16), "01:30");   // the store's overtime sum
    EXPECT_EQ(sheet.cell(7, 16), "01:30");   // and the person's
}
