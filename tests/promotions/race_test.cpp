// Two users on one promotion at once, each on connections of its own: a line
// added while the promotion is being activated, two users adding items to it
// at the same moment, and two users starting promotions of one kind at once.
#include "PromotionFixture.h"

#include "tests/support/Races.h"

#include <QCoreApplication>
#include <QSet>

using namespace promotions;

namespace {

class PromotionRaceTest : public PromotionTest {
protected:
    void SetUp() override
    {
        PromotionTest::SetUp();
        other = db::connectDirect(OtherName, env.dbFile("POSAPP"));
    }
    void TearDown() override
    {
        db::disconnect(OtherName);
        PromotionTest::TearDown();
    }
    // Items A1..An, each with a price row at RETAIL.
    void items(int from, int to)
    {
        for (int i = from; i <= to; ++i) {
            const QString c = "A" + QString::number(i);
            addItem(c, "B" + c);
            addPrice(c, "RETAIL", 10);
        }
    }
    std::vector<PickedItem> pick(int from, int to)
    {
        std::vector<PickedItem> p;
        for (int i = from; i <= to; ++i)
            p.push_back(picked("A" + QString::number(i), "BA" + QString::number(i)));
        return p;
    }
    // Lines marked activated whose item does not carry the promotion.
    QStringList activatedButNotStamped(const QString &type, const QString &code)
    {
        QStringList out;
        for (const db::Row &r : db::rows(app,
                                         "SELECT G.M_PLULINKID FROM MAS_PROMOTION_GROUP G WHERE G.M_PROMTYPE = ?"
                                         " AND G.M_CODE = ? AND G.M_REMARK = '(activated)' AND NOT EXISTS (SELECT 1"
                                         " FROM MAS_STOCK S WHERE S.M_PLULINKID = G.M_PLULINKID AND S.M_PROMTYPE = ?"
                                         " AND S.M_PROMCODE = ?)",
                                         {type, code, type, code}))
            out << r.at(0).toString();
        return out;
    }
    static inline const QString OtherName = QStringLiteral("CoRacePromotionApp");
    db::Database other;
};

// Another user adds a line while "Activate..." is between its lines: the
// press marks only the lines it stamped, so the new line's item is stamped
// by the next press instead of being marked without its stamp.
TEST_F(PromotionRaceTest, ALineAddedDuringActivationIsActivatedByTheNextPress)
{
    const Header h = header("MB", "M00001", "Multi");
    items(1, 40);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int first = round * 10 + 1;
        ASSERT_EQ(AddLines(app, h, pick(first, first + 4), Now()).written, 5);
        int added = 0;
        if (round % 2 == 0) {
            // between the press's lines (it lets messages through after each)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] { added = AddLines(other, h, pick(first + 5, first + 5), Now()).written; }, Qt::QueuedConnection);
            Activate(app, "MB", "M00001", Now());
            QCoreApplication::processEvents();   // a press without lines left to stamp
        } else {
            testsupport::together([&] { Activate(app, "MB", "M00001", Now()); },
                                  [&] { added = AddLines(other, h, pick(first + 5, first + 5), Now()).written; });
        }
        EXPECT_EQ(added, 1);
        EXPECT_EQ(activatedButNotStamped("MB", "M00001"), QStringList());
        Activate(app, "MB", "M00001", Now());   // the second press takes what the first left
        EXPECT_EQ(itemStamp("A" + QString::number(first + 5)), "MB|M00001|Multi");
        EXPECT_EQ(activatedButNotStamped("MB", "M00001"), QStringList());
    }
}

// Two users add items to one promotion at the same moment, some of them the
// same: each item is in the promotion once, and the lines are numbered one
// after the other. The table's key refuses a copy made past the test.
TEST_F(PromotionRaceTest, TwoUsersAddingAtOnceMakeOneLinePerItemInOrder)
{
    items(1, 12);
    addItem("N1", "");
    addItem("N2", "");
    const Header h = header("QP", "Q00001", "Quantity");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        db::exec(app, "DELETE FROM MAS_PROMOTION_GROUP");
        testsupport::ThreadSafeDialogs dialogs;
        RowErrors a, b;
        testsupport::together([&] { a = AddLines(app, h, pick(1, 8), Now()); },
                              [&] { b = AddLines(other, h, pick(5, 12), Now()); });
        // one may have waited for the other and been refused whole
        const QStringList items = lines("QP", "Q00001");
        const QSet<QString> distinct(items.cbegin(), items.cend());
        EXPECT_EQ(distinct.size(), items.size()) << items.join(", ").toStdString();
        const std::vector<db::Row> seqs =
            db::rows(app, "SELECT COUNT(DISTINCT M_SEQ), COUNT(*), MAX(M_SEQ) FROM MAS_PROMOTION_GROUP");
        EXPECT_EQ(seqs.front().at(0).toInt(), seqs.front().at(1).toInt());
        EXPECT_EQ(seqs.front().at(2).toInt(), seqs.front().at(1).toInt());
        EXPECT_EQ(a.written + b.written, int(items.size()));
        if (a.texts.isEmpty() && b.texts.isEmpty()) {
            EXPECT_EQ(items.size(), 12);
        }
    }
    // the key: one line per barcode, one per key for items without a barcode
    db::exec(app, "DELETE FROM MAS_PROMOTION_GROUP");
    ASSERT_EQ(AddLines(app, h, {picked("A1", "BA1"), picked("N1", ""), picked("N2", "")}, Now()).written, 3);
    const auto copy = [&](const QString &where) {
        db::exec(app, "INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_PLULINKID, M_BARCODE,"
                      " M_SEQ) SELECT M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_PLULINKID, M_BARCODE, 99"
                      " FROM MAS_PROMOTION_GROUP WHERE " + where);
    };
    EXPECT_THROW(copy("M_PLULINKID = 'A1-A1'"), db::DbError);
    EXPECT_THROW(copy("M_PLULINKID = 'N1-N1'"), db::DbError);
    db::exec(app, "INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_PLULINKID, M_BARCODE)"
                  " VALUES ('QP', 'RETAIL', 'Q00002', 'Other', 'A1-A1', 'BA1')");   // another promotion may
}

// Two users start promotions of one kind at the same moment, many times,
// from the kind's first code on (no counter row yet) and on: each header
// gets a code of its own and is saved, and the counter says the last one.
TEST_F(PromotionRaceTest, TwoUsersStartingPromotionsOfOneKindAtOnceEachGetTheirOwnCode)
{
    const QStringList names = {"CoRaceCodeSys", "CoRaceCodeStk"};
    const db::Database otherSys = db::connectDirect(names[0], env.dbFile("POSSYS"));
    const db::Database otherStk = db::connectDirect(names[1], env.dbFile("POSSTK"));
    {
        testsupport::ThreadSafeDialogs dialogs;
        PromotionPage mine(KindOf("QD"), {sys, app, stk}, true, "RETAIL");
        PromotionPage theirs(KindOf("QD"), {otherSys, other, otherStk}, true, "RETAIL");
        mine.open();
        theirs.open();
        const auto start = [](PromotionPage &page) {
            return testsupport::guarded("a new promotion", [&page] {
                try {
                    page.header().append();
                } catch (const db::Abort &) {
                    ADD_FAILURE() << "a new promotion was refused";
                }
                page.header().cancel();
            });
        };
        constexpr int Rounds = 40, Fresh = 10;
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(round);
            if (round % Fresh == 0) {
                db::exec(stk, "DELETE FROM STK_REFERENCE WHERE S_STORE_FROM = 'OFFR'");
                db::exec(app, "DELETE FROM MAS_PROMOTION");
                mine.header().refresh();
                theirs.header().refresh();
            }
            testsupport::together(start(mine), start(theirs));
            const QStringList made = codes();
            ASSERT_EQ(made.size(), 2 * (round % Fresh + 1)) << made.join(", ").toStdString();
            EXPECT_EQ(QSet<QString>(made.cbegin(), made.cend()).size(), made.size());
            EXPECT_NE(mine.NewCode, theirs.NewCode);
            EXPECT_TRUE(made.contains(mine.NewCode) && made.contains(theirs.NewCode));
            EXPECT_EQ(made.last(), "D" + QString::number(made.size()).rightJustified(5, '0'));
            EXPECT_EQ(db::scalar(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'OFFR' AND S_DOCUMENT = 'D'")
                          .toString(),
                      made.last().mid(1));
        }
        EXPECT_EQ(dialogs.all(), QStringList());
    }
    for (const QString &n : names)
        db::disconnect(n);
}

// Two users on one header with lines, each page read before either saves:
// the first saves a new "date to", the second a new description. Each
// reaches the header and its lines, and the level and "date from" neither
// changed stay as the lines hold them (another tool's since the read).
TEST_F(PromotionRaceTest, TwoUsersSavingDifferentTermsOfAHeaderBothReachItsLines)
{
    const QStringList names = {"CoRaceTermsSys", "CoRaceTermsStk"};
    const db::Database otherSys = db::connectDirect(names[0], env.dbFile("POSSYS"));
    const db::Database otherStk = db::connectDirect(names[1], env.dbFile("POSSTK"));
    items(1, 2);
    const Header h = header("MB", "M00001", "Old");
    ASSERT_EQ(AddLines(app, h, pick(1, 2), Now()).texts, QStringList());
    {
        PromotionPage mine(KindOf("MB"), {sys, app, stk}, true, "RETAIL");
        PromotionPage theirs(KindOf("MB"), {otherSys, other, otherStk}, true, "RETAIL");
        mine.open();
        theirs.open();
        ASSERT_TRUE(mine.header().locate("M_CODE", "M00001"));
        ASSERT_TRUE(theirs.header().locate("M_CODE", "M00001"));
        // a line's start moved by a tool after both read the header
        const QDateTime from(QDate(2024, 5, 20), QTime(0, 0));
        db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET M_DATEFROM = ? WHERE M_PLULINKID = 'A2-A2'", {from});

        const QDateTime to(QDate(2024, 6, 30), QTime(0, 0));
        mine.header().edit();
        mine.header()["M_DATETO"].setValue(to);
        mine.header().post();
        theirs.header().edit();
        theirs.header()["M_DESC"].setValue("New");
        theirs.header().post();
        EXPECT_EQ(theirs.header().state(), db::Dataset::State::Browse);

        const db::Row stored =
            db::rows(app, "SELECT M_DATETO, M_DESC FROM MAS_PROMOTION WHERE M_CODE = 'M00001'").at(0);
        EXPECT_EQ(stored.at(0).toDateTime(), to);
        EXPECT_EQ(stored.at(1).toString(), "New");
        for (const db::Row &line : db::rows(app, "SELECT M_PLULINKID, M_DATETO, M_DESC, M_DATEFROM FROM"
                                                 " MAS_PROMOTION_GROUP WHERE M_CODE = 'M00001' ORDER BY M_SEQ")) {
            SCOPED_TRACE(line.at(0).toString().toStdString());
            EXPECT_EQ(line.at(1).toDateTime(), to) << "the first user's date is lost from the line";
            EXPECT_EQ(line.at(2).toString(), "New");
            if (line.at(0).toString() == "A2-A2")
                EXPECT_EQ(line.at(3).toDateTime(), from) << "a term neither user changed was written from a window";
        }
        EXPECT_EQ(env.dialogs().texts(), QStringList());
    }
    for (const QString &n : names)
        db::disconnect(n);
}

} // namespace
