// Promotion headers: numbering, defaults, saving, store rows, rights, quick find.
#include "PromotionFixture.h"

#include <thread>

using namespace promotions;

TEST_F(PromotionTest, CodesAreNumberedPerKindFromTheCounterRow)
{
    struct Case {
        QString type;
        QVariant stored;   // S_REFNO of the kind's counter row; null: no row
        QString code;
    };
    // Without a counter row numbering starts at 1. A stored text is trimmed and read as a number,
    // so " 9 " gives Q00010, and 99998 still leaves the last five-digit code, D99999.
    for (const Case &c : {Case{"BX", QVariant(), "B00001"}, Case{"MB", "00041", "M00042"},
                          Case{"QP", " 9 ", "Q00010"}, Case{"QD", "99998", "D99999"}}) {
        if (!c.stored.isNull())
            db::exec(stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('OFFR', ?, ?)",
                     {QString(KindOf(c.type).letter), c.stored});
        EXPECT_EQ(NextCode(stk, KindOf(c.type)), c.code) << c.type.toStdString();
    }
    // a store's document counter with the same letter is not the kind's
    db::exec(stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S001', 'B', '00500')");
    // This call gives B00001 for the second time: NextCode only looks at the counter and does not
    // move it. The counter is written when a header is saved.
    EXPECT_EQ(NextCode(stk, KindOf("BX")), "B00001");
}

TEST_F(PromotionTest, NewHeaderIsFilledSavedAtOnceAndLeftInEdit)
{
    addStore("S001", "RETAIL");
    PromotionPage &p = page("QP");
    QStringList logged;
    p.writeLog = [&logged](const QString &kind, const QString &action, const QString &text) {
        logged << kind + action + ":" + text;
    };
    // One call fills the defaults, posts the record and opens it again for editing. The checks
    // below therefore read the header back from the database and not from the page.
    p.header().append();
    EXPECT_EQ(p.header().state(), db::Dataset::State::Edit);
    EXPECT_EQ(p.NewCode, "Q00001");
    const Header h = ReadHeader(app, "QP", "Q00001");
    EXPECT_EQ(h.level, "RETAIL");
    EXPECT_EQ(h.desc, "");
    EXPECT_EQ(h.odesc, "QP_Q00001");
    EXPECT_EQ(h.dateActive, "T");
    EXPECT_EQ(h.dateFrom, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(h.dateTo, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(h.timeActive, "T");
    EXPECT_EQ(h.timeFrom.time(), QTime(0, 0));
    EXPECT_EQ(h.timeTo.time(), QTime(23, 59, 59));
    // The time fields hold a full date and time; 30 December 1899 is the zero day used for a value
    // that is only a time.
    EXPECT_EQ(h.timeTo.date(), QDate(1899, 12, 30));
    EXPECT_EQ(h.dateActive2, "F");
    EXPECT_EQ(h.timeActive2, "F");
    EXPECT_EQ(h.allStore, "T");
    EXPECT_EQ(h.status, "C");
    // Comparing with Now() for equality works because the clock of the tests stands still on 6 May
    // 2024.
    EXPECT_EQ(db::scalar(app, "SELECT M_UPDATE FROM MAS_PROMOTION").toDateTime(), Now());
    EXPECT_EQ(db::scalar(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'OFFR' AND S_DOCUMENT = 'Q'")
                  .toString(),
              "00001");
    EXPECT_EQ(logged, QStringList({"#3  Insert:QP_Q00001", "#3  Post:QP_Q00001"}));

    // cancelling now keeps the header and its number
    p.header().cancel();
    p.header().append();
    // Cancel drops only the edits made since the automatic save. Q00001 stays in the table, so the
    // next header moves on and the count below is 2.
    EXPECT_EQ(p.NewCode, "Q00002");
    p.header().cancel();
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION").toInt(), 2);
}

TEST_F(PromotionTest, DefaultStoreMissingGivesTheNormalLevel)
{
    addStore("S002", "WHOLE");
    // S001 was never added, so its level falls back to "1.NORM"; S002 exists and gives its own.
    EXPECT_EQ(DefaultLevel(sys, "S001"), "1.NORM");
    EXPECT_EQ(DefaultLevel(sys, "S002"), "WHOLE");
}

TEST_F(PromotionTest, KindWhoseNumbersAreUsedUpRefusesANewHeader)
{
    db::exec(stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('OFFR', 'M', '99999')");
    // NextCode itself throws CodesUsedUp. The page turns that into one message and an Abort, and
    // leaves the dataset in Browse with nothing inserted.
    EXPECT_THROW(NextCode(stk, KindOf("MB")), CodesUsedUp);
    PromotionPage &p = page("MB");
    EXPECT_THROW(p.header().append(), db::Abort);
    EXPECT_EQ(env.dialogs().texts(), QStringList({CodesUsedUpMessage}));
    EXPECT_EQ(p.header().state(), db::Dataset::State::Browse);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION").toInt(), 0);
    // other kinds go on
    page("BX").header().append();
    EXPECT_EQ(db::scalar(app, "SELECT M_CODE FROM MAS_PROMOTION").toString(), "B00001");
}

TEST_F(PromotionTest, CounterErrorIsShownAndTheSaveGoesOn)
{
    db::exec(stk, "CREATE EXCEPTION E_COUNTER 'counter refused'");
    // The trigger blocks inserts only. That is enough, because no counter row exists yet and the
    // first save has to insert one.
    db::exec(stk, "CREATE TRIGGER T_COUNTER FOR STK_REFERENCE BEFORE INSERT AS BEGIN EXCEPTION E_COUNTER; END");
    PromotionPage &p = page("BX");
    p.header().append();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("counter refused"));
    EXPECT_EQ(env.dialogs().shown().at(0).type, ui::MsgType::Information);
    EXPECT_EQ(db::scalar(app, "SELECT M_CODE FROM MAS_PROMOTION").toString(), "B00001");
    // the counter is still refused: the next header passes over the code a
    // header holds, the error shown again, instead of a duplicate every time
    p.header().cancel();
    env.dialogs().clear();
    p.header().append();
    // With no counter row the number worked out is B00001 again. That code is already held by a
    // header, so the insert steps on to B00002.
    EXPECT_EQ(p.NewCode, "B00002");
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("counter refused"));
    EXPECT_EQ(codes(), QStringList({"B00001", "B00002"}));
}

TEST_F(PromotionTest, HeadersAreNeverDeleted)
{
    header("BX", "B00001", "Keep");
    PromotionPage &p = page("BX");
    // The answer has to be queued before remove, which shows its dialog during the call.
    env.dialogs().answer(ui::Cancel);
    EXPECT_THROW(p.header().remove(), db::Abort);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Delete Denied !\n\rUser not allow delete record."}));
    EXPECT_EQ(env.dialogs().shown().at(0).buttons, ui::Cancel);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION").toInt(), 1);
}

TEST_F(PromotionTest, WithoutChangeRightHeadersAndStoresAreReadOnlyButLinesAreNot)
{
    addItem("A1", "111");
    header("MB", "M00001", "Offer");
    PromotionPage &p = page("MB", false);
    EXPECT_THROW(p.header().append(), db::Abort);
    // A refused append must not leave a half-open record behind, so the state is checked after
    // each refusal.
    EXPECT_EQ(p.header().state(), db::Dataset::State::Browse);
    EXPECT_THROW(p.header().edit(), db::Abort);
    EXPECT_EQ(p.header().state(), db::Dataset::State::Browse);
    EXPECT_THROW(p.store().append(), db::Abort);
    EXPECT_EQ(p.store().state(), db::Dataset::State::Browse);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION").toInt(), 1);
    // lines are still added and edited
    p.AddItems({picked("A1", "111")});
    ASSERT_EQ(p.lines().recordCount(), 1);
    p.lines().edit();
    p.lines()["M_PROMDISCAMT"].setText("7.5");
    p.lines().post();
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_PROMDISCAMT FROM MAS_PROMOTION_GROUP").toDouble(), 7.5);
}

TEST_F(PromotionTest, StoreRowsSetAndClearEveryStore)
{
    header("BX", "B00001", "Some stores");
    PromotionPage &p = page("BX");
    for (const QString &store : {"S001", "S002"}) {
        p.store().append();
        p.store()["M_STORE"].setText(store);
        p.store().post();
    }
    // The test enters only the store; type, code and change time are filled in from the page's
    // header and the clock.
    const db::Row s = db::rows(app, "SELECT M_PROMTYPE, M_CODE, M_UPDATE FROM MAS_PROMOTION_STORE").at(0);
    EXPECT_EQ(s.at(0).toString(), "BX");
    EXPECT_EQ(s.at(1).toString(), "B00001");
    EXPECT_EQ(s.at(2).toDateTime(), Now());
    EXPECT_EQ(db::scalar(app, "SELECT M_ALL_STORE FROM MAS_PROMOTION").toString(), "F");
    // the same store twice is refused
    p.store().append();
    p.store()["M_STORE"].setText("S001");
    EXPECT_THROW(p.store().post(), db::Abort);
    EXPECT_EQ(env.dialogs().last(), RecordDuplicatedMessage);
    // The refused post leaves the new row open, so it must be cancelled before the cursor can move
    // on.
    p.store().cancel();

    p.store().first();
    p.store().remove();
    // One of the two stores is still listed, so the header stays limited to it. The flag returns
    // to 'T' only when the last row goes, since an empty list means every store.
    EXPECT_EQ(db::scalar(app, "SELECT M_ALL_STORE FROM MAS_PROMOTION").toString(), "F");
    p.store().remove();
    EXPECT_EQ(db::scalar(app, "SELECT M_ALL_STORE FROM MAS_PROMOTION").toString(), "T");
}

TEST_F(PromotionTest, QuickFindPadsTheNumberWithTheKindsLetter)
{
    header("QD", "D00007", "Seven");
    header("QD", "D00008", "Eight");
    header("QP", "Q00009", "Nine");
    PromotionPage &p = page("QD");
    p.header().first();
    // The blanks are trimmed and the 7 is padded to five digits behind the letter of the page's
    // kind, giving D00007.
    EXPECT_TRUE(p.QuickFind(" 7 "));
    EXPECT_EQ(p.header()["M_CODE"].asString(), "D00007");
    EXPECT_FALSE(p.QuickFind("9"));   // a QP code is not on the QD page
    EXPECT_EQ(env.dialogs().texts(), QStringList({RecordNotFoundMessage}));
}

TEST_F(PromotionTest, TwoUsersInsertingAHeaderOfOneKindAtOnce)
{
    PromotionPage &mine = page("BX");
    const QStringList names = {"CoRaceOtherSys", "CoRaceOtherApp", "CoRaceOtherStk"};
    db::Database otherSys = db::connectDirect(names[0], env.dbFile("POSSYS"));
    db::Database otherApp = db::connectDirect(names[1], env.dbFile("POSAPP"));
    db::Database otherStk = db::connectDirect(names[2], env.dbFile("POSSTK"));
    {
        // The inner block ends the second page's life before its three connections are closed
        // below.
        PromotionPage theirs(KindOf("BX"), {otherSys, otherApp, otherStk}, true, "RETAIL");
        theirs.open();
        // the other user inserts, from another thread and connection, right
        // after this user's next code was shown and before it is saved
        bool once = true;
        // The hook runs inside this user's append, between showing the code and saving it. The
        // flag lets the other user in only once, as later inserts call the hook again.
        mine.focusDescription = [&] {
            if (!once)
                return;
            once = false;
            std::thread other([&theirs] { theirs.header().append(); });
            // Waiting here makes the order fixed: the other header is completely saved before this
            // one goes on, so the result does not depend on timing.
            other.join();
        };
        mine.header().append();
        // the code is taken when the header is saved: each gets its own
        EXPECT_EQ(theirs.NewCode, "B00001");
        EXPECT_EQ(mine.NewCode, "B00002");
        EXPECT_EQ(mine.header()["M_CODE"].asString(), "B00002");
        // The other description was first filled from the code shown, so it must be rebuilt with
        // the code finally taken.
        EXPECT_EQ(mine.header()["M_ODESC"].asString(), "BX_B00002");
        EXPECT_EQ(env.dialogs().texts(), QStringList());
        EXPECT_EQ(codes(), QStringList({"B00001", "B00002"}));
        mine.header().cancel();
        // the next insert takes the next number
        mine.header().append();
        EXPECT_EQ(mine.NewCode, "B00003");
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION").toInt(), 3);
        // Three headers were saved over two connections, and the shared counter row ends at 00003,
        // with no number lost or used twice.
        EXPECT_EQ(db::scalar(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'OFFR' AND S_DOCUMENT = 'B'")
                      .toString(),
                  "00003");
    }
    for (const QString &n : names)
        db::disconnect(n);
}
