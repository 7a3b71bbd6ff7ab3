// Table and Query over an embedded Firebird database: events, aborts, errors,
// transactions, searching, ranges, filters, links and lazy reading.
#include "platform/db/Connection.h"
#include "platform/db/MemoryDataset.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include <gtest/gtest.h>

using namespace db;

namespace {

// The columns differ on purpose of the tests: M_ACCESS is required with no default, M_ACTIVE is
// required but has one, M_DESC may be null, and CHAR(3) comes back padded with blanks where
// VARCHAR does not.
const char *MembersDdl = R"(
CREATE TABLE MEMBERS (
  M_CODE   VARCHAR(10) NOT NULL,
  M_ACCESS CHAR(3) NOT NULL,
  M_DESC   VARCHAR(40),
  M_ACTIVE CHAR(1) DEFAULT 'T' NOT NULL,
  M_PRICE  NUMERIC(15,3),
  M_DATE   DATE,
  CONSTRAINT PK_MEMBERS PRIMARY KEY (M_CODE)
);
)";

// Gives each test its own environment with an empty MEMBERS table in POSTMP. Rows are put in and
// counted by plain SQL, past the dataset under test, so that a check shows what the database holds
// and not what the dataset believes.
class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        runScript(db, MembersDdl);
    }

    void addMember(const QString &code, const QString &access, const QString &desc, const QString &active = "T")
    {
        execSql(db, "INSERT INTO MEMBERS (M_CODE, M_ACCESS, M_DESC, M_ACTIVE) VALUES (?, ?, ?, ?)",
                {code, access, desc, active});
    }

    // `where` is pasted into the statement as it is, so quotes in it must already be doubled.
    // Passing `on` counts through another connection, which sees only committed rows; an invalid
    // handle means the fixture's own.
    int countRows(const QString &where = "1 = 1", db::Database on = db::Database())
    {
        return db::scalar(on.isValid() ? on : db, "SELECT COUNT(*) FROM MEMBERS WHERE " + where).toInt();
    }

    // Walks the dataset from its first row and leaves it at the end, so a test that needs a
    // current row afterwards has to locate it again.
    QStringList codes(Dataset &ds)
    {
        QStringList out;
        ds.first();
        while (!ds.eof()) {
            out << ds["M_CODE"].asString();
            ds.next();
        }
        return out;
    }

    // Declared before db and so destroyed after it: the handle goes first, then the environment it
    // came from.
    testsupport::TestEnv env;
    db::Database db;
};

// Records every event in the order it fires.
struct Trace {
    QStringList events;
    // The handlers keep a pointer to this Trace, so it must be alive whenever the dataset can
    // still fire an event.
    void attach(Dataset &ds)
    {
        // Builds one handler for each event. The name is kept as a bare pointer, which holds
        // because the names passed in are string literals.
        const auto rec = [this](const char *name) { return [this, name](Dataset &) { events << name; }; };
        ds.beforeInsert = rec("BeforeInsert");
        // Also fills M_ACCESS, which is required, so an append under this trace needs only M_CODE
        // before it can be posted.
        ds.onNewRecord = [this](Dataset &d) {
            events << "OnNewRecord";
            d["M_ACCESS"].setValue("USR");
        };
        ds.afterInsert = rec("AfterInsert");
        ds.beforeEdit = rec("BeforeEdit");
        ds.afterEdit = rec("AfterEdit");
        ds.beforePost = rec("BeforePost");
        ds.afterPost = rec("AfterPost");
        ds.beforeCancel = rec("BeforeCancel");
        ds.afterCancel = rec("AfterCancel");
        ds.beforeDelete = rec("BeforeDelete");
        ds.afterDelete = rec("AfterDelete");
        ds.afterScroll = rec("AfterScroll");
        ds.beforeOpen = rec("BeforeOpen");
        ds.afterOpen = rec("AfterOpen");
        ds.beforeClose = rec("BeforeClose");
        ds.afterClose = rec("AfterClose");
    }
    // Empties the list as it hands it over, so each check sees just the events since the one
    // before.
    QStringList take()
    {
        QStringList out = events;
        events.clear();
        return out;
    }
};

} // namespace

TEST_F(DatasetTest, EventsFireInTheirOrder)
{
    addMember("A", "ADM", "Alpha");
    Table t(db, "members");
    Trace trace;
    trace.attach(t);

    t.open();
    // Opening places the dataset on its first row, which counts as a scroll; tests that count
    // scrolls have to start from zero after open().
    EXPECT_EQ(trace.take(), QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));

    t.append();
    // OnNewRecord fires between the two insert events, so values it sets are already there when
    // AfterInsert runs.
    EXPECT_EQ(trace.take(), QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(t["M_ACCESS"].asString(), "USR");   // set by OnNewRecord, CHAR(3) as stored
    t["M_CODE"].setValue("B");
    t.post();
    EXPECT_EQ(trace.take(), QStringList({"BeforePost", "AfterPost"}));
    EXPECT_EQ(countRows("M_CODE = 'B' AND M_ACTIVE = 'T'"), 1);   // default applied by the engine

    t.edit();
    t["M_DESC"].setValue("Beta");
    t.post();
    EXPECT_EQ(trace.take(), QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));

    t.edit();
    t["M_DESC"].setValue("changed");
    t.cancel();
    EXPECT_EQ(trace.take(), QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(t["M_DESC"].asString(), "Beta");

    ASSERT_TRUE(t.locate("M_CODE", "B"));
    // Throws away whatever the locate recorded, so that the next check holds the events of the
    // delete alone.
    trace.take();
    t.remove();
    EXPECT_EQ(trace.take(), QStringList({"BeforeDelete", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(countRows(), 1);

    t.close();
    EXPECT_EQ(trace.take(), QStringList({"BeforeClose", "AfterClose"}));
}

TEST_F(DatasetTest, AbortLeavesTheDatasetAsItWas)
{
    addMember("A", "ADM", "Alpha");
    Table t(db, "MEMBERS");
    t.open();

    // a refused post keeps Insert and the typed values
    t.beforePost = [](Dataset &) { throw Abort{}; };
    // The same record goes through both posts below: the first is refused by the handler, the
    // second succeeds without a value being typed again, which shows that the refusal lost
    // nothing.
    t.append();
    t["M_CODE"].setValue("NEW");
    t["M_ACCESS"].setValue("USR");
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(t.state(), Dataset::State::Insert);
    EXPECT_EQ(t["M_CODE"].asString(), "NEW");
    EXPECT_EQ(countRows("M_CODE = 'NEW'"), 0);
    t.beforePost = nullptr;
    t.post();
    EXPECT_EQ(countRows("M_CODE = 'NEW'"), 1);

    // a refused delete keeps the row
    ASSERT_TRUE(t.locate("M_CODE", "A"));
    t.beforeDelete = [](Dataset &) { throw Abort{}; };
    EXPECT_THROW(t.remove(), Abort);
    EXPECT_EQ(t.state(), Dataset::State::Browse);
    EXPECT_EQ(t["M_CODE"].asString(), "A");
    // The two rows are A and the NEW posted above; both the dataset and the database must still
    // have them.
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(countRows(), 2);

    // a refused insert leaves browse mode on the same row
    t.beforeInsert = [](Dataset &) { throw Abort{}; };
    EXPECT_THROW(t.append(), Abort);
    EXPECT_EQ(t.state(), Dataset::State::Browse);
    EXPECT_EQ(t["M_CODE"].asString(), "A");

    // OnNewRecord refusing takes the new row away again
    t.beforeInsert = nullptr;
    // This handler runs when the new row already exists, unlike BeforeInsert, so the dataset has
    // to undo the insert. BeforeInsert is cleared first, or its refusal would come before this one
    // is reached.
    t.onNewRecord = [](Dataset &) { throw Abort{}; };
    EXPECT_THROW(t.insert(), Abort);
    EXPECT_EQ(t.state(), Dataset::State::Browse);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t["M_CODE"].asString(), "A");
}

TEST_F(DatasetTest, KeyViolationAndMissingValuesCarryTheProgramCodes)
{
    addMember("A", "ADM", "Alpha");
    Table t(db, "MEMBERS");
    t.open();

    t.append();
    t["M_CODE"].setValue("A");
    t["M_ACCESS"].setValue("USR");
    try {
        t.post();
        FAIL() << "duplicate key accepted";
    } catch (const KeyViolation &e) {
        EXPECT_EQ(e.code(), 9729);
    }
    // The failed post leaves the record open in Insert state, and the steps below go on with this
    // same record: each mends one value and spoils another.
    EXPECT_EQ(t.state(), Dataset::State::Insert);

    // the layer's own check: M_ACCESS is NOT NULL without a default
    EXPECT_TRUE(t["M_ACCESS"].required());
    EXPECT_FALSE(t["M_ACTIVE"].required());   // NOT NULL with a default
    EXPECT_FALSE(t["M_DESC"].required());
    EXPECT_EQ(t["M_CODE"].size(), 10);
    EXPECT_EQ(t["M_ACCESS"].size(), 3);
    t["M_CODE"].setValue("B");
    // The key is good now, so the missing M_ACCESS is the one thing left to refuse.
    t["M_ACCESS"].clear();
    try {
        t.post();
        FAIL() << "missing value accepted";
    } catch (const RequiredFieldMissing &e) {
        EXPECT_EQ(e.code(), 9732);
        EXPECT_TRUE(e.text().contains("M_ACCESS"));
    }

    // the same case caught by the engine when the layer does not check
    t["M_ACCESS"].setRequired(false);
    try {
        t.post();
        FAIL() << "missing value accepted by the engine";
    } catch (const RequiredFieldMissing &e) {
        EXPECT_EQ(e.code(), 9732);
    }
    EXPECT_EQ(t.state(), Dataset::State::Insert);

    // OnPostError sees the code and may end the post silently
    int seen = 0;
    // Returning Abort replaces the key violation: the caller gets a silent Abort, and only the
    // handler has seen code 9729.
    t.onPostError = [&](Dataset &, const DbError &e) {
        seen = e.code();
        return ErrorAction::Abort;
    };
    t["M_CODE"].setValue("A");
    t["M_ACCESS"].setValue("USR");
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(seen, 9729);
    EXPECT_EQ(t.state(), Dataset::State::Insert);

    // ... or mend the record and retry
    t.onPostError = [&](Dataset &d, const DbError &) {
        d["M_CODE"].setValue("C");
        return ErrorAction::Retry;
    };
    t.post();
    EXPECT_EQ(countRows("M_CODE = 'C'"), 1);
}

TEST_F(DatasetTest, UpdateWritesOnlyTheChangedFields)
{
    addMember("A", "ADM", "Alpha");
    Table t(db, "MEMBERS");
    t.open();
    t.edit();
    t["M_DESC"].setValue("Changed here");
    // someone else changes another field of the same row meanwhile
    execSql(db, "UPDATE MEMBERS SET M_ACCESS = 'XYZ' WHERE M_CODE = 'A'");
    // The update may name M_DESC alone. Were M_ACCESS written too, the value read at open, ADM,
    // would overwrite the XYZ stored by the other statement.
    t.post();
    const auto stored = db::rows(db, "SELECT M_ACCESS, M_DESC FROM MEMBERS WHERE M_CODE = 'A'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value(0).toString().trimmed(), "XYZ");
    EXPECT_EQ(stored[0].value(1).toString(), "Changed here");

    // a changed key moves the row and updates by the old key
    t.edit();
    // The new key is in the record while the database still has the row under A, so the update
    // must look for the old value and write the new one.
    t["M_CODE"].setValue("Z");
    t.post();
    EXPECT_EQ(countRows("M_CODE = 'Z'"), 1);
    EXPECT_EQ(countRows("M_CODE = 'A'"), 0);
    // The row has to be found again by its new key, and the reread brings in the XYZ that the
    // dataset itself did not write.
    t.refresh();
    EXPECT_EQ(t["M_CODE"].asString(), "Z");
    EXPECT_EQ(t["M_ACCESS"].asString(), "XYZ");
}

TEST_F(DatasetTest, TransactionOverTwoConnectionsRollsBackBoth)
{
    db::Database sys = env.db("POSSYS");
    runScript(sys, "CREATE TABLE SYS_LOG (L_ID INTEGER NOT NULL PRIMARY KEY, L_TEXT VARCHAR(20));");
    Table members(db, "MEMBERS");
    Table log(sys, "SYS_LOG");
    members.open();
    log.open();

    // posts outside a transaction first, so their statements are prepared already
    members.append();
    members["M_CODE"].setValue("A");
    members["M_ACCESS"].setValue("ADM");
    members.post();
    log.append();
    log["L_ID"].setValue(1);
    log.post();

    {
        // Both tables are already open and have posted once, so their posts now join a transaction
        // begun afterwards on the same connections.
        Transaction tx({db, sys});
        members.append();
        members["M_CODE"].setValue("B");
        members["M_ACCESS"].setValue("ADM");
        members.post();
        log.append();
        log["L_ID"].setValue(2);
        log.post();
        // leaves its scope uncommitted, as on an error
    }
    // A second connection to the same file sees committed rows only, so its count tells what was
    // really stored: A alone, without B.
    db::Database other = db::connectDirect("CoDatasetOther", env.dbFile("POSTMP"));
    EXPECT_EQ(countRows("1 = 1", other), 1);
    EXPECT_EQ(db::scalar(sys, "SELECT COUNT(*) FROM SYS_LOG").toInt(), 1);

    // the same statements work again in a committed transaction, and outside one
    {
        // The log connection is in the transaction but writes nothing; the commit has to cope with
        // an idle member.
        Transaction tx({db, sys});
        members.append();
        members["M_CODE"].setValue("C");
        members["M_ACCESS"].setValue("ADM");
        members.post();
        tx.commit();
    }
    members.append();
    members["M_CODE"].setValue("D");
    members["M_ACCESS"].setValue("ADM");
    members.post();
    // A, C and D: the posts before, inside and after the committed transaction. B went with the
    // rollback.
    EXPECT_EQ(countRows("1 = 1", other), 3);
    // The handle is let go before the connection is closed by its name, so that no copy of it is
    // left in use.
    other = db::Database();
    db::disconnect("CoDatasetOther");
}

TEST_F(DatasetTest, LocateOnSeveralFields)
{
    addMember("A1", "ADM", "Alpha");
    addMember("A2", "USR", "alpine");
    addMember("B1", "USR", "Beta");
    // Table and Query must give the same answers, so one list of cases runs against both, in the
    // same M_CODE order.
    for (bool onTable : {true, false}) {
        std::unique_ptr<Dataset> ds;
        if (onTable)
            ds = std::make_unique<Table>(db, "MEMBERS");
        else
            ds = std::make_unique<Query>(db, "SELECT * FROM MEMBERS ORDER BY M_CODE");
        ds->open();
        struct Case {
            QString fields;
            QVariantList values;
            LocateOptions options;
            QString expected;   // empty: not found
        };
        // Without options a match is exact in case and length, so "Alp" finds nothing. PartialKey
        // accepts a beginning but keeps the case: "Alp" gives Alpha and "alp" gives alpine. Where
        // several rows match, as for USR, the first in order wins. A value too long for CHAR(3) is
        // simply not found, and neither is a null where no description is null.
        const Case cases[] = {
            {"M_ACCESS;M_CODE", {"USR", "B1"}, 0, "B1"},
            {"M_Access;M_Code", {"usr", "b1"}, 0, ""},
            {"M_Access;M_Code", {"usr", "b1"}, CaseInsensitive, "B1"},
            {"M_DESC", {"Alp"}, 0, ""},
            {"M_DESC", {"Alp"}, PartialKey, "A1"},
            {"M_DESC", {"alp"}, PartialKey, "A2"},
            {"M_DESC", {"ALPINE"}, PartialKey, ""},
            {"M_ACCESS", {"TOO LONG"}, 0, ""},
            {"M_ACCESS;M_DESC", {"USR", "ALP"}, PartialKey | CaseInsensitive, "A2"},
            {"M_ACCESS", {"USR"}, 0, "A2"},
            {"M_DESC", {QVariant()}, 0, ""},
        };
        for (const Case &c : cases) {
            // Back to A1 each time, so that a failed search can be seen to leave the current row
            // alone.
            ds->first();
            const bool found = ds->locate(c.fields, c.values, c.options);
            EXPECT_EQ(found, !c.expected.isEmpty()) << c.fields.toStdString() << " table " << onTable;
            if (found)
                EXPECT_EQ((*ds)["M_CODE"].asString(), c.expected) << c.fields.toStdString();
            else
                EXPECT_EQ((*ds)["M_CODE"].asString(), "A1");   // no move
        }
    }
}

TEST_F(DatasetTest, RangesFiltersAndKeyOrder)
{
    addMember("A", "ADM", "Zulu");
    addMember("B", "USR", "O'Neil");
    addMember("C", "USR", "Mike", "F");
    addMember("D", "USR", "Alpha");
    addMember("E", "GST", "Echo");
    Table t(db, "MEMBERS");
    t.open();

    t.setIndexFieldNames("M_ACCESS;M_CODE");
    // One value against a key of two fields bounds the leading field only, so all USR rows are in,
    // whatever their code.
    t.setRange({"USR"}, {"USR"});
    EXPECT_EQ(codes(t), QStringList({"B", "C", "D"}));
    t.setRange({"USR", "C"}, {"USR", "Z"});
    EXPECT_EQ(codes(t), QStringList({"C", "D"}));
    // The bounds compare the fields as one composite key and may differ in length. The order is
    // ADM/A, GST/E, USR/B, USR/C, USR/D, so from GST up to USR/B come E and B.
    t.setRange({"GST"}, {"USR", "B"});
    EXPECT_EQ(codes(t), QStringList({"E", "B"}));
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 5);

    // a quote inside the value goes as a bound value
    t.setFilter("M_DESC = 'O''Neil' or M_ACTIVE = 'F'");
    t.setFiltered(true);
    EXPECT_EQ(codes(t), QStringList({"B", "C"}));
    // A star at the end of the text matches any ending: 'M*' covers Mike, so C drops out of the
    // three USR rows.
    t.setFilter("M_ACCESS = 'USR' and not (M_DESC = 'M*')");
    EXPECT_EQ(codes(t), QStringList({"B", "D"}));
    t.setFilterOptions(FilterCaseInsensitive);
    t.setFilter("M_DESC = 'zu*'");
    EXPECT_EQ(codes(t), QStringList({"A"}));
    // An incomplete expression is refused when it is set, not later when rows are read.
    EXPECT_THROW(t.setFilter("M_DESC = "), DatasetError);

    // a handler filter runs on the client, together with the expression
    t.setFilterOptions(0);
    t.setFilter("M_ACCESS <> 'ADM'");
    // The expression leaves B, C, D and E; of these only Mike and Echo have descriptions of at
    // most four letters. E comes first because GST sorts before USR.
    t.onFilterRecord = [](Dataset &d) { return d["M_DESC"].asString().size() <= 4; };
    t.setFiltered(false);
    // The handler is in place before the filter is switched on again, so the rows are chosen with
    // it.
    t.setFiltered(true);
    EXPECT_EQ(codes(t), QStringList({"E", "C"}));
    EXPECT_EQ(t.recordCount(), 2);
    t.setFiltered(false);
    t.onFilterRecord = nullptr;

    // key order switched while open keeps the current row
    t.setIndexFieldNames("M_DESC");
    ASSERT_TRUE(t.locate("M_CODE", "C"));
    EXPECT_EQ(codes(t), QStringList({"D", "E", "C", "B", "A"}));
    // codes() has left the table at its end, so C is made current again before the order changes.
    ASSERT_TRUE(t.locate("M_CODE", "C"));
    t.setIndexFieldNames("M_CODE");
    EXPECT_EQ(t["M_CODE"].asString(), "C");
    // row() counts from 0 in the present order: by code C is third, hence 2.
    EXPECT_EQ(t.row(), 2);
    EXPECT_EQ(codes(t), QStringList({"A", "B", "C", "D", "E"}));

    // a posted row takes its place in the order
    t.setIndexFieldNames("M_DESC");
    t.append();
    t["M_CODE"].setValue("F");
    t["M_ACCESS"].setValue("USR");
    t["M_DESC"].setValue("Bravo");
    t.post();
    // Bravo falls between Alpha and Echo, so the new row moves from where it was appended to place
    // 1 and stays current there.
    EXPECT_EQ(t.row(), 1);
    EXPECT_EQ(codes(t), QStringList({"D", "F", "E", "C", "B", "A"}));
}

TEST_F(DatasetTest, MasterDetailFollowsTheMaster)
{
    runScript(db, R"(
CREATE TABLE GROUPS (G_CODE CHAR(3) NOT NULL PRIMARY KEY, G_NAME VARCHAR(20));
INSERT INTO GROUPS VALUES ('ADM', 'Administrators');
INSERT INTO GROUPS VALUES ('GST', 'Guests');
INSERT INTO GROUPS VALUES ('USR', 'Users');
)");
    addMember("A", "ADM", "a");
    addMember("B", "USR", "b");
    addMember("C", "USR", "c");
    Table groups(db, "GROUPS");
    Table members(db, "MEMBERS");
    groups.open();
    // Ties G_CODE of the master to M_ACCESS here. The detail is opened after the master and so
    // starts with the members of its first row, ADM.
    members.setMasterSource(&groups, "G_CODE", "M_ACCESS");
    members.open();
    EXPECT_EQ(codes(members), QStringList({"A"}));
    groups.next();
    // GST has no members. The detail must become empty and not keep the rows of the group before.
    EXPECT_EQ(members.recordCount(), 0);
    groups.next();
    EXPECT_EQ(codes(members), QStringList({"B", "C"}));

    // a new detail row takes the master's key
    members.append();
    EXPECT_EQ(members["M_ACCESS"].asString(), "USR");
    members["M_CODE"].setValue("D");
    members.post();
    EXPECT_EQ(countRows("M_ACCESS = 'USR'"), 3);

    ASSERT_TRUE(groups.locate("G_CODE", "ADM"));
    EXPECT_EQ(codes(members), QStringList({"A"}));

    // a query follows by parameter name
    Query q(db, "SELECT M_CODE FROM MEMBERS WHERE M_ACCESS = :G_CODE ORDER BY M_CODE");
    // No field names are given: the parameter :G_CODE takes the value of the master's field of
    // that name.
    q.setMasterSource(&groups);
    q.open();
    EXPECT_EQ(codes(q), QStringList({"A"}));
    groups.last();
    // D was posted through the other dataset and shows up here, since the query runs again when
    // the master moves.
    EXPECT_EQ(codes(q), QStringList({"B", "C", "D"}));
}

TEST_F(DatasetTest, BookmarksComeBackAfterMovesAndTellWhenGone)
{
    for (const char *c : {"A", "B", "C", "D"})
        addMember(c, "USR", c);
    Table t(db, "MEMBERS");
    t.open();
    t.moveBy(2);
    // Taken on C, two rows past A; it must bring back C after moves and after a change of key
    // order.
    const Bookmark mark = t.bookmark();
    t.first();
    EXPECT_TRUE(t.bookmarkValid(mark));
    t.gotoBookmark(mark);
    EXPECT_EQ(t["M_CODE"].asString(), "C");

    t.setIndexFieldNames("M_DESC");   // same order, rebuilt key list
    t.last();
    t.gotoBookmark(mark);
    EXPECT_EQ(t["M_CODE"].asString(), "C");

    t.remove();
    // Validity can be asked first, without an exception; going to a mark whose row is gone throws.
    EXPECT_FALSE(t.bookmarkValid(mark));
    EXPECT_THROW(t.gotoBookmark(mark), DatasetError);
}

TEST_F(DatasetTest, HandlersGuardSwitchesOffAndBackOnAlsoOnAnError)
{
    addMember("A", "USR", "a");
    addMember("B", "USR", "b");
    Table t(db, "MEMBERS");
    int scrolls = 0, posts = 0;
    t.afterScroll = [&](Dataset &) { ++scrolls; };
    t.beforePost = [&](Dataset &) { ++posts; };
    t.open();
    // open() has scrolled to the first row already, before the guard exists.
    scrolls = 0;
    try {
        DisableHandlers guard(t);
        t.next();
        {
            // This guard covers the scroll handlers only and ends first. Its end must not switch
            // on what the outer guard still holds off, so the state has to nest.
            DisableHandlers inner(t, ScrollHandlers);
            t.first();
        }
        t.next();   // still off: the outer guard lives
        t.edit();
        t["M_DESC"].setValue("x");
        t.post();
        // Leaves the block by an exception, so the handlers come back through the guard's
        // destructor and not through a call at the end.
        throw std::runtime_error("failure inside the guarded block");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(posts, 0);
    t.first();
    // One scroll and, below, one post: the very handlers set at the start work again, and nothing
    // from the guarded block was saved up.
    EXPECT_EQ(scrolls, 1);
    t.edit();
    t["M_DESC"].setValue("y");
    t.post();
    EXPECT_EQ(posts, 1);
}

TEST_F(DatasetTest, LargeTableReadsOnlyWhatIsVisited)
{
    // Sent with execSql as a single statement, because the semicolons in its body would cut it
    // apart as a script. The codes are padded with zeros so that text order equals number order
    // and row n holds code n.
    execSql(db, R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 3000) DO BEGIN
    INSERT INTO MEMBERS (M_CODE, M_ACCESS, M_DESC) VALUES (LPAD(:I, 6, '0'), 'USR', 'Member ' || :I);
    I = I + 1;
  END
END)");
    Table t(db, "MEMBERS");
    t.open();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(t["M_CODE"].asString(), QString::number(i).rightJustified(6, '0'));
        t.next();
    }
    // Fifty rows were visited. Some reading ahead is allowed, but neither the rows nor the keys
    // may come near the 3000 in the table.
    EXPECT_LE(t.rowsFetched(), 100);
    EXPECT_LT(t.keysFetched(), 1000);

    // locate goes to the database, then finds its row among the keys
    ASSERT_TRUE(t.locate("M_DESC", "Member 2500"));
    EXPECT_EQ(t.row(), 2500);
    // The jump to row 2500 may fetch a block around the target but not the rows passed over.
    EXPECT_LE(t.rowsFetched(), 200);

    EXPECT_EQ(t.recordCount(), 3000);
    // Counting all the rows must not fetch them.
    EXPECT_LE(t.rowsFetched(), 200);
    t.last();
    EXPECT_EQ(t["M_CODE"].asString(), "002999");

    // a range is a WHERE clause, not a scan
    Table r(db, "MEMBERS");
    // Set before open(), so the first read is bounded already: 001000 to 001009, both ends
    // included, gives ten keys.
    r.setRange({"001000"}, {"001009"});
    r.open();
    EXPECT_EQ(r.recordCount(), 10);
    EXPECT_EQ(r.keysFetched(), 10);
}

// A located row is made current at its own place in the key order, found by
// its order values (ties broken by the key, blanks first, a row posted here
// among them), and the keys beyond its place are not read; where the engine
// orders the column otherwise than the program compares (a collation that
// ignores case), the row is found all the same.
TEST_F(DatasetTest, LocateMakesTheRowCurrentAtItsPlaceInTheKeyOrder)
{
    // Three kinds of description by number: null for multiples of 50, "same" for the other even
    // ones, and "Member n" for the odd ones with n = I * 7 mod 1000. Numbers 1000 apart share a
    // text: 1 and 1001 both give "Member 7". So each kind has ties that only the key can settle.
    execSql(db, R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 2000) DO BEGIN
    INSERT INTO MEMBERS (M_CODE, M_ACCESS, M_DESC) VALUES (LPAD(:I, 6, '0'), 'USR',
      IIF(MOD(:I, 50) = 0, NULL, IIF(MOD(:I, 2) = 0, 'same', 'Member ' || MOD(:I * 7, 1000))));
    I = I + 1;
  END
END)");
    runScript(db, "CREATE TABLE CI_MEMBERS (M_CODE VARCHAR(10) NOT NULL PRIMARY KEY,"
                  " M_DESC VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI);");
    // Ignoring case the order is A, a2, b, B1, c, C0, whereas a comparison by character codes
    // would put all capitals first: A, B1, C0, a2, b, c.
    for (const char *desc : {"b", "A", "a2", "B1", "c", "C0"})
        execSql(db, "INSERT INTO CI_MEMBERS (M_CODE, M_DESC) VALUES (?, ?)", {QString("K") + desc, desc});
    Table t(db, "MEMBERS");
    t.setIndexFieldNames("M_DESC");
    t.open();
    t.append();
    // Sorts by key among the "same" rows, between 000998 and 001002: 000999 is odd and 001000 has
    // no description.
    t["M_CODE"].setValue("000999X");
    t["M_ACCESS"].setValue("USR");
    t["M_DESC"].setValue("same");
    t.post();

    Table ci(db, "CI_MEMBERS");
    ci.setIndexFieldNames("M_DESC");
    ci.open();
    for (Table *table : {&t, &ci}) {
        // the program's walk from the start gives each row's place
        const QStringList order = codes(*table);
        // The small table is checked row by row; for the large one a few codes stand for blanks,
        // ties, the posted row and both ends of the numbers.
        const QStringList wanted = table == &ci ? order
                                                : QStringList{"000000", "001950", "000002", "001998", "000999X",
                                                              "000001", "001999", "000777", "000150", "001001"};
        for (const QString &code : wanted) {
            ASSERT_TRUE(table->locate("M_CODE", code)) << code.toStdString();
            EXPECT_EQ(table->row(), order.indexOf(code)) << code.toStdString();
            EXPECT_EQ((*table)["M_CODE"].asString(), code);
        }
        EXPECT_FALSE(table->locate("M_CODE", "NONE"));
    }

    // a row near the start of a table opened afresh: the keys after it stay unread
    Table fresh(db, "MEMBERS");
    fresh.setIndexFieldNames("M_DESC");
    fresh.open();
    ASSERT_TRUE(fresh.locate("M_CODE", "000050"));   // a blank description: among the first
    // Forty of the 2000 rows have no description and they sort first; 000050 is the second of
    // them.
    EXPECT_LT(fresh.row(), 50);
    EXPECT_LT(fresh.keysFetched(), 1000);
}

TEST_F(DatasetTest, QueryReadsForwardWithNamedParameters)
{
    for (int i = 0; i < 500; ++i)
        addMember(QString::number(i).rightJustified(4, '0'), i % 2 ? "ODD" : "EVN", "m");
    Query q(db);
    // The name after the two dashes is inside an SQL comment, so it must not be taken for a
    // parameter: there are two, and asking for the third throws.
    q.setSql("SELECT M_CODE, M_ACCESS FROM MEMBERS WHERE M_ACCESS = :ACC AND M_CODE >= :FROM -- :NOT_A_PARAM\n"
             "ORDER BY M_CODE");
    EXPECT_EQ(q.paramCount(), 2);
    // Parameter names are matched without regard to case: the statement says :ACC.
    q.paramByName("acc").setValue("ODD");
    q.paramByName("FROM").setValue("0100");
    q.open();
    EXPECT_EQ(q["M_CODE"].asString(), "0101");
    for (int i = 0; i < 9; ++i)
        q.next();
    // From 0101, nine steps over odd numbers: 101 + 18 = 119.
    EXPECT_EQ(q["M_CODE"].asString(), "0119");
    EXPECT_LT(q.rowsFetched(), 50);
    // The odd numbers from 101 to 499, which is 200, though fewer than 50 rows had been read
    // before the count was asked for.
    EXPECT_EQ(q.recordCount(), 200);
    EXPECT_THROW(q.edit(), DatasetError);
    EXPECT_THROW(q.paramByName("NOT_A_PARAM"), DatasetError);

    Query upd(db, "UPDATE MEMBERS SET M_DESC = :D WHERE M_ACCESS = :A");
    // The quote goes as a bound value and needs no doubling, unlike in the condition text given to
    // countRows below.
    upd.paramByName("D").setValue("it's odd");
    upd.paramByName("A").setValue("ODD");
    EXPECT_EQ(upd.execSql(), 250);
    // The statement is run again with one parameter changed, and no matching row is a result of 0,
    // not an error.
    upd.paramByName("A").setValue("NON");
    EXPECT_EQ(upd.execSql(), 0);
    EXPECT_EQ(countRows("M_DESC = 'it''s odd'"), 250);
}

TEST_F(DatasetTest, FieldValuesTypesAndFormats)
{
    Table t(db, "MEMBERS");
    // Fields can be defined and given a format before the table is open; the format must still
    // hold once the columns are known.
    t.defineField("M_PRICE").setDisplayFormat("#,##0.00");
    Field &total = t.addCalculatedField("C_TOTAL", QMetaType::Double);
    total.setDisplayFormat("##0.000");
    // The calculated field takes its value here, from the current M_PRICE, so it follows while the
    // record is still being typed.
    t.onCalcFields = [](Dataset &d) { d["C_TOTAL"].setValue(d["M_PRICE"].asFloat() * 2); };
    t.open();
    t.append();
    t["M_CODE"].setValue("A");
    t["M_ACCESS"].setValue("AD");
    t["M_PRICE"].setValue("1234.5678");
    t["M_DATE"].setValue("31/12/2024");
    t["M_DESC"].setValue("");
    EXPECT_TRUE(t["M_DESC"].isNull());                  // an empty text is no value
    // The text is converted and rounded to the column's three decimals at once, before the post:
    // 1234.5678 becomes 1234.568, and the total doubles the rounded value to 2469.136.
    EXPECT_DOUBLE_EQ(t["M_PRICE"].asFloat(), 1234.568);  // NUMERIC(15,3)
    EXPECT_EQ(t["C_TOTAL"].displayText(), "2469.136");
    t.post();
    t.refresh();
    EXPECT_EQ(t["M_ACCESS"].asString(), "AD ");          // CHAR(3) as the engine keeps it
    EXPECT_EQ(t["M_ACCESS"].asTrimmed(), "AD");
    // The format rounds for display only; the stored value keeps its three decimals.
    EXPECT_EQ(t["M_PRICE"].displayText(), "1,234.57");
    EXPECT_EQ(t["M_DATE"].asDate(), QDate(2024, 12, 31));
    EXPECT_EQ(t["M_DATE"].displayText(), "31/12/2024");
    EXPECT_EQ(t["C_TOTAL"].asFloat(), 2469.136);
    EXPECT_FALSE(t["C_TOTAL"].isData());
    t.edit();
    EXPECT_THROW(t["M_PRICE"].setValue("abc"), DatasetError);
    // Being in Edit state is not enough for a calculated field: it takes a value from the
    // OnCalcFields handler, not from outside.
    EXPECT_THROW(t["C_TOTAL"].setValue(1), DatasetError);
    // Dates are read day first, and a two-digit year lands in this century: 1 February 2025.
    t["M_DATE"].setText("1/2/25");
    EXPECT_EQ(t["M_DATE"].asDate(), QDate(2025, 2, 1));
    // a field's handler may refuse a value: the old one stays
    t["M_DESC"].onValidate = [](Field &f) {
        if (f.asString() == "bad")
            throw DatasetError("bad value");
    };
    EXPECT_THROW(t["M_DESC"].setValue("bad"), DatasetError);
    EXPECT_TRUE(t["M_DESC"].isNull());
    t.cancel();
}

TEST_F(DatasetTest, LookupFieldsTakeTheirValueByKey)
{
    runScript(db, R"(
CREATE TABLE GROUPS (G_CODE CHAR(3) NOT NULL PRIMARY KEY, G_NAME VARCHAR(20));
INSERT INTO GROUPS VALUES ('ADM', 'Administrators');
INSERT INTO GROUPS VALUES ('USR', 'Users');
)");
    addMember("A", "ADM", "a");
    addMember("B", "USR", "b");
    // No group has the code XXX, so the lookup must give an empty name and not fail or keep the
    // one of the row before.
    addMember("C", "XXX", "c");
    Table groups(db, "GROUPS");
    groups.open();
    Query groupsQuery(db, "SELECT * FROM GROUPS");
    groupsQuery.open();
    Table t(db, "MEMBERS");
    // The arguments run from the other dataset to the key field here, the key field there and the
    // field to take. One lookup goes to a Table and one to a Query, and both must agree.
    t.addLookupField("L_GROUP", QMetaType::QString, &groups, "M_ACCESS", "G_CODE", "G_NAME");
    t.addLookupField("L_GROUP2", QMetaType::QString, &groupsQuery, "M_ACCESS", "G_CODE", "G_NAME");
    t.open();
    QStringList names, names2;
    while (!t.eof()) {
        names << t["L_GROUP"].asString();
        names2 << t["L_GROUP2"].asString();
        t.next();
    }
    EXPECT_EQ(names, QStringList({"Administrators", "Users", ""}));
    EXPECT_EQ(names2, names);
    EXPECT_EQ(groups.row(), 0);   // looking up does not move the other dataset
    t.first();
    t.edit();
    t["M_ACCESS"].setValue("USR");
    // The lookup follows the changed key at once, before any post.
    EXPECT_EQ(t["L_GROUP"].asString(), "Users");
    t.cancel();
}

TEST(FormatTest, NumberAndDatePictures)
{
    // Halves round away from zero as written in decimal: 2.5 gives 3, and 2.675 gives 2.68
    // although its binary value lies slightly below. Sections parted by semicolons serve positive,
    // negative and zero values; a negative section supplies its own sign, as in (3.20). Text in
    // double quotes is copied as it stands, and "#.##" drops a leading zero.
    struct Case {
        const char *format;
        double value;
        const char *expected;
    } cases[] = {
        {"##0.000", 1.5, "1.500"},      {"##0.000", 0.0004, "0.000"}, {"#0.00", 2.675, "2.68"},
        {"#,##0.00", 1234567.891, "1,234,567.89"}, {"#,##0.00", -1234.5, "-1,234.50"},
        {"0", 2.5, "3"},                {"#.##", 0.5, ".5"},          {"0.00;(0.00)", -3.2, "(3.20)"},
        {"0.00;-0.00;\"nil\"", 0.0, "nil"}, {"\"$\"#0.00", 5, "$5.00"}, {"000", 7, "007"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatFloat(c.format, c.value), c.expected) << c.format;
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(formatDateTime("dd/mm/yyyy", dt), "05/03/2024");
    EXPECT_EQ(formatDateTime("d/m/yy hh:nn", dt), "5/3/24 14:07");
    // "mm" is the month after "dd" but the minutes after "hh"; "nn" is the minutes anywhere.
    EXPECT_EQ(formatDateTime("dd/mm/yyyy hh:mm:ss", dt), "05/03/2024 14:07:09");
    EXPECT_EQ(formatDateTime("dd mmm yyyy", dt), "05 Mar 2024");
    EXPECT_EQ(parseDate("05/03/2024"), QDate(2024, 3, 5));
    // A day that its month does not have gives an invalid date and is not carried over into March.
    EXPECT_FALSE(parseDate("31/02/2024").isValid());
}

TEST_F(DatasetTest, TableWithoutKeyChangesOneRowByItsValues)
{
    // Without a primary key a row can be told apart by its values alone, and two of these rows are
    // equal in all of them.
    runScript(db, R"(
CREATE TABLE NOTES (N_TEXT VARCHAR(20), N_QTY INTEGER);
INSERT INTO NOTES VALUES ('same', 1);
INSERT INTO NOTES VALUES ('same', 1);
INSERT INTO NOTES VALUES ('other', 2);
)");
    Table t(db, "NOTES");
    t.setIndexFieldNames("N_TEXT");
    t.open();
    EXPECT_TRUE(t.primaryKey().isEmpty());
    EXPECT_EQ(t.recordCount(), 3);
    // Ordered by text the last row is one of the two equal ones.
    t.last();
    t.edit();
    t["N_QTY"].setValue(5);
    t.post();   // one of two equal rows changes, not both
    // Removes the row just changed, which must now be found by its new quantity of 5.
    t.remove();
    const auto sums = db::rows(db, "SELECT COUNT(*), SUM(N_QTY) FROM NOTES");
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].value(0).toInt(), 2);
    // One "same" row with 1 and "other" with 2 are left, so the sum is 3. Had the edit changed
    // both equal rows, one with 5 would remain and the sum would be 7.
    EXPECT_EQ(sums[0].value(1).toInt(), 3);
    t.append();
    t["N_TEXT"].setValue("new");
    t.post();
    t.refresh();
    // Two rows were left and one was added; the refresh must manage without a key and with a null
    // quantity in the new row.
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.locate("N_TEXT", "new"));
}

TEST_F(DatasetTest, AWidthSetByTheProgramOutlivesReopening)
{
    // a code length the installation sets, narrower or wider than the column
    Table t(db, "MEMBERS");
    t.defineField("M_CODE").setSize(6);
    Query q(db, "SELECT M_CODE, M_DESC FROM MEMBERS");
    q.defineField("M_DESC").setSize(50);
    // The second pass opens the same objects again after a close, which is where a width set
    // beforehand could be replaced by the column's own.
    for (int pass = 0; pass < 2; ++pass) {
        t.open();
        q.open();
        EXPECT_EQ(t["M_CODE"].size(), 6);
        EXPECT_EQ(t["M_DESC"].size(), 40);   // the others keep the column's
        EXPECT_EQ(q["M_DESC"].size(), 50);
        EXPECT_EQ(q["M_CODE"].size(), 10);
        t.close();
        q.close();
    }
}

TEST(MemoryDatasetTest, FewerRowsWhilePositionedPastThemKeepsTheLastRow)
{
    db::MemoryDataset rows;
    rows.setColumns({{"CODE"}});
    rows.setRows({{QVariant("A")}, {QVariant("B")}, {QVariant("C")}, {QVariant("D")}});
    rows.open();
    rows.last();
    ASSERT_EQ(rows["CODE"].asString(), "D");

    // The rows are replaced while the dataset is open on the fourth one. That place no longer
    // exists, so the position falls back to the last row there is.
    rows.setRows({{QVariant("X")}, {QVariant("Y")}});
    // recNo() counts from 1, so 2 is the last of two rows.
    EXPECT_EQ(rows.recNo(), 2);
    EXPECT_EQ(rows["CODE"].asString(), "Y");

    rows.setRows({});
    // With no rows left there is nothing to fall back to, and the dataset must report itself
    // empty.
    EXPECT_TRUE(rows.isEmpty());
}
