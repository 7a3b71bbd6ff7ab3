// Two workstations closing the same stores: the closed-period test is made
// against the last closing as it stands in the pass's own transaction, not
// the one the window listed when it opened.
#include "ClosingFixture.h"

#include "platform/db/Errors.h"
#include "tests/support/Races.h"

using namespace closingtest;

namespace {

class ClosingRaceTest : public ClosingTest {
protected:
    void SetUp() override
    {
        other = {db::connectDirect("CoRaceCloseStk", env.dbFile("POSSTK")),
                 db::connectDirect("CoRaceCloseHis", env.dbFile("POSHIS"))};
    }
    void TearDown() override
    {
        db::disconnect("CoRaceCloseStk");
        db::disconnect("CoRaceCloseHis");
    }
    static period::ClosingPass pass(ClosingKind kind, const QDate &closing)
    {
        period::ClosingPass p;
        p.kind = kind;
        p.stores = {"S01"};
        p.closing = closing;
        p.purgeUntil = period::PurgeUntilDate(closing, 18);
        p.today = QDate(2026, 12, 15);
        p.switchOn = [](const QString &) { return false; };
        return p;
    }
    // The pass's outcome: empty when it committed, else the text it stopped with.
    static QString run(const period::ClosingConnections &c, const period::ClosingPass &p)
    {
        try {
            period::RunClosingPass(c, p, [] { return QStringLiteral("memo"); });
            return QString();
        } catch (const period::ClosingError &e) {
            return e.text();
        } catch (const db::KeyViolation &e) {
            return "raw key violation: " + e.text();
        } catch (const db::DbError &e) {
            return e.text();
        }
    }
    double counter(const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MOVEMENT WHERE S_STORE = 'S01'").toDouble();
    }
    period::ClosingConnections other;
};

// The window of this workstation listed the store's last closing before
// another workstation closed a later period (or the same one): the pass is
// refused with the closed-period text and the counters of the sales made
// since stay.
TEST_F(ClosingRaceTest, APeriodClosedMeanwhileByAnotherWorkstationIsRefused)
{
    balanceRow("S01", "P1", 1);
    struct Case {
        const char *name;
        ClosingKind kind;
        QDate otherCloses, thisCloses;
        QString counter;
    } cases[] = {
        {"an earlier month", ClosingKind::Month, QDate(2026, 3, 31), QDate(2026, 2, 28), "S_SALE"},
        {"the same month again", ClosingKind::Month, QDate(2026, 4, 30), QDate(2026, 4, 30), "S_SALE"},
        {"an earlier year", ClosingKind::Year, QDate(2026, 12, 31), QDate(2025, 12, 31), "S_YSALE"},
        {"the same year again", ClosingKind::Year, QDate(2027, 12, 31), QDate(2027, 12, 31), "S_YSALE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(other, pass(c.kind, c.otherCloses)), "");
        db::exec(stk(), "UPDATE STK_MOVEMENT SET " + c.counter + " = 7");   // sold since
        EXPECT_EQ(run(connections(), pass(c.kind, c.thisCloses)), period::ClosedPeriodText("S01", c.otherCloses));
        EXPECT_DOUBLE_EQ(counter(c.counter), 7);
    }
}

// Both workstations close the same month at the same moment, each on its
// own connections: one closes it, the other is refused (the period closed,
// or the row held) and never ends in the period table's key violation.
TEST_F(ClosingRaceTest, TwoWorkstationsClosingOneMonthAtOnceCloseItOnce)
{
    balanceRow("S01", "P1", 1);
    for (int month = 1; month <= 8; ++month) {
        SCOPED_TRACE(month);
        const QDate closing = period::MonthClosingDate(QDate(2026, month, 1));
        QString mine, theirs;
        testsupport::together([&] { mine = run(connections(), pass(ClosingKind::Month, closing)); },
                              [&] { theirs = run(other, pass(ClosingKind::Month, closing)); });
        EXPECT_TRUE(mine.isEmpty() != theirs.isEmpty()) << mine.toStdString() << " | " << theirs.toStdString();
        for (const QString &refusal : {mine, theirs})
            EXPECT_FALSE(refusal.contains("raw key violation")) << refusal.toStdString();
        EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = 'M' AND S_DATE = ?",
                        {closing.startOfDay()}),
                  1);
    }
}

// Two workstations close one store for the first time, for two different
// dates, at the same moment, many times (month and year end): both pass, or
// the earlier date is refused with the closed-period text, as when one ran
// after the other; never the snapshot table's raw key error. The later date
// is always closed, its snapshot whole and the counters zeroed once.
TEST_F(ClosingRaceTest, TwoFirstClosingsOfOneStoreForTwoDatesAtOnceEndAsOneAfterTheOther)
{
    for (int i = 1; i <= 30; ++i)
        balanceRow("S01", "P" + QString::number(i), i);
    struct Case {
        const char *name;
        ClosingKind kind;
        QDate earlier, later;
        QString snapshot, counter;
    } cases[] = {
        {"month end", ClosingKind::Month, QDate(2026, 1, 31), QDate(2026, 2, 28), "STK_MOVEMENT_LMTH", "S_SALE"},
        {"year end", ClosingKind::Year, QDate(2025, 12, 31), QDate(2026, 12, 31), "STK_MOVEMENT_LYR", "S_YSALE"},
    };
    for (const Case &c : cases) {
        const QString letter = c.kind == ClosingKind::Month ? "M" : "Y";
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            db::exec(stk(), "DELETE FROM STK_PERIOD_CLOSE");
            db::exec(stk(), "DELETE FROM " + c.snapshot);
            db::exec(stk(), "UPDATE STK_MOVEMENT SET " + c.counter + " = 7");
            // who closes which date changes from round to round
            const bool mineEarlier = round % 2 == 0;
            QString mine, theirs;
            testsupport::together(
                [&] { mine = run(connections(), pass(c.kind, mineEarlier ? c.earlier : c.later)); },
                [&] { theirs = run(other, pass(c.kind, mineEarlier ? c.later : c.earlier)); });
            const QString earlier = mineEarlier ? mine : theirs, later = mineEarlier ? theirs : mine;
            EXPECT_EQ(later.toStdString(), "");
            if (!earlier.isEmpty()) {
                EXPECT_EQ(earlier.toStdString(), period::ClosedPeriodText("S01", c.later).toStdString());
            }
            const auto closed = [&](const QDate &d) {
                return count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = 'S01'"
                                    " AND S_DATE = ?",
                             {letter, d.startOfDay()});
            };
            EXPECT_EQ(closed(c.later), 1);
            EXPECT_EQ(closed(c.earlier), earlier.isEmpty() ? 1 : 0);
            EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM " + c.snapshot + " WHERE S_STORE = 'S01'"), 30);
            EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE " + c.counter + " <> 0"), 0);
        }
    }
}

// The same for a store closed before (its snapshot rows and a period row
// already there): the two passes meet on the store's last period row, and
// the second one, run again after the first, is refused with the window's
// closed-period text when the first closed the same or a later date, or
// closes its own later date after it; never the lock layer's "changed by
// another user". Month and year end, two dates and one date.
TEST_F(ClosingRaceTest, TwoClosingsOfAStoreClosedBeforeAtOnceEndAsOneAfterTheOther)
{
    for (int i = 1; i <= 30; ++i)
        balanceRow("S01", "P" + QString::number(i), i);
    struct Case {
        const char *name;
        ClosingKind kind;
        QDate before, earlier, later;
        QString counter;
    } cases[] = {
        {"two month ends", ClosingKind::Month, QDate(2025, 12, 31), QDate(2026, 1, 31), QDate(2026, 2, 28), "S_SALE"},
        {"one month end", ClosingKind::Month, QDate(2025, 12, 31), QDate(2026, 1, 31), QDate(2026, 1, 31), "S_SALE"},
        {"two year ends", ClosingKind::Year, QDate(2024, 12, 31), QDate(2025, 12, 31), QDate(2026, 12, 31), "S_YSALE"},
        {"one year end", ClosingKind::Year, QDate(2024, 12, 31), QDate(2025, 12, 31), QDate(2025, 12, 31), "S_YSALE"},
    };
    for (const Case &c : cases) {
        const QString letter = c.kind == ClosingKind::Month ? "M" : "Y";
        const auto closed = [&](const QDate &d) {
            return count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = 'S01'"
                                " AND S_DATE = ?",
                         {letter, d.startOfDay()});
        };
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            db::exec(stk(), "DELETE FROM STK_PERIOD_CLOSE");
            ASSERT_EQ(run(connections(), pass(c.kind, c.before)), "");
            db::exec(stk(), "UPDATE STK_MOVEMENT SET " + c.counter + " = 7");   // sold since
            const bool mineEarlier = round % 2 == 0;
            QString mine, theirs;
            testsupport::together(
                [&] { mine = run(connections(), pass(c.kind, mineEarlier ? c.earlier : c.later)); },
                [&] { theirs = run(other, pass(c.kind, mineEarlier ? c.later : c.earlier)); });
            if (c.earlier == c.later) {
                // one of the two closes it, the other is refused as closed
                EXPECT_TRUE(mine.isEmpty() != theirs.isEmpty()) << mine.toStdString() << " | " << theirs.toStdString();
                EXPECT_EQ((mine + theirs).toStdString(), period::ClosedPeriodText("S01", c.later).toStdString());
            } else {
                const QString earlier = mineEarlier ? mine : theirs, later = mineEarlier ? theirs : mine;
                EXPECT_EQ(later.toStdString(), "");
                if (!earlier.isEmpty())
                    EXPECT_EQ(earlier.toStdString(), period::ClosedPeriodText("S01", c.later).toStdString());
                EXPECT_EQ(closed(c.earlier), earlier.isEmpty() ? 1 : 0);
            }
            EXPECT_EQ(closed(c.later), 1);
            EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE " + c.counter + " <> 0"), 0);
        }
    }
}

} // namespace
