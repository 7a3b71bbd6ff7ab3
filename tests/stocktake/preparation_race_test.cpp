// Two workstations preparing one store at the same moment: the store's mark
// lets one run at a time, and a second "Data New" of the month never freezes
// the balances a first one froze (its period row refuses it, and it rolls back).
#include "PreparationFixture.h"

#include "tests/support/Races.h"

TEST_F(PreparationTest, TwoWorkstationsPreparingOneStoreFreezeItOnce)
{
    SetLogSettings(LogSettings());   // one log file, several threads
    for (int i = 0; i < 30; ++i)
        addItem(QString("R%1").arg(i, 2, 10, QChar('0')));
    const QStringList names{"CoRaceBSys", "CoRaceBApp", "CoRaceBStk", "CoRaceBHis"};
    TdmPreparation other(db::connectDirect(names[0], env.dbFile("POSSYS")),
                         db::connectDirect(names[1], env.dbFile("POSAPP")),
                         db::connectDirect(names[2], env.dbFile("POSSTK")),
                         db::connectDirect(names[3], env.dbFile("POSHIS")));
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round) {
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        db::exec(stk(), "DELETE FROM STK_PERIOD_CLOSE");
        for (int i = 0; i < 30; ++i)
            setRow(QString("R%1").arg(i, 2, 10, QChar('0')), 7 + i, "N");
        TdmPreparation::Result mine{}, theirs{};
        testsupport::together([&] { mine = dm->Run(request()).result; },
                              [&] { theirs = other.Run(request()).result; });
        const int done = int(mine == TdmPreparation::Result::Done) + int(theirs == TdmPreparation::Result::Done);
        EXPECT_EQ(done, 1) << "round " << round << ": " << int(mine) << " " << int(theirs);
        for (int i = 0; i < 30; ++i) {
            const Row r = row(QString("R%1").arg(i, 2, 10, QChar('0')));
            EXPECT_DOUBLE_EQ(r.previous, 7 + i) << "round " << round << " item " << i;
            EXPECT_DOUBLE_EQ(r.balance, 0);
            EXPECT_EQ(r.flag, "Y");
        }
        EXPECT_EQ(periods().size(), 1);
        EXPECT_EQ(storeMark(), "");
    }
    for (const QString &n : names)
        db::disconnect(n);
}
