// The receive notes behind return lines: the trading database connected
// from the application's settings, the search over its posted lines, the
// four line fields written, and the dialog's stepping through the lines.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/ReturnPosting.h"
#include "movements/ReturnRetrieve.h"
#include "movements/dlg_ReturnRetrieve.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

using namespace movements;

namespace {

// SetUp opens the shared connection under this name and TearDown removes it. Tests that try other
// settings use names of their own, so a failed attempt cannot disturb this connection.
const QString TradingName = QStringLiteral("CoReturnTestDbTrading");

// Works on the fixture's databases plus a second stock database copied from the same template.
// Rows put in with source() are what the search finds, while heldReturn() and lineFields() work on
// the return's own stock database, so a mix-up of the two connections shows up as a failed check.
class ReturnRetrieveTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        ReturnHooksOf()->returnSettings = ReturnSettings();
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('S01', 'Supplier one', 'G-1')");
        // the trading database: a second stock database of its own
        const QString file = env.path("data/trading.fdb");
        ASSERT_TRUE(QFile::copy(testsupport::TestEnv::templateFolder() + "/" + QFileInfo(env.dbFile("POSSTK")).fileName(),
                                file));
        // The copy can carry the template's permissions, and a read-only database file would make
        // the inserts of source() fail.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // The path stands in M_KEYDESC while M_KEYVALUE stays empty. The two blanks on both sides
        // make the connection depend on the path being trimmed.
        db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE, M_KEYDESC)"
                        " VALUES ('Database', 'Trading', '', ?)",
                 {"  " + file + "  "});
        trading = ConnectTradingDb(app(), TradingName);
        ASSERT_TRUE(trading.isOpen());
    }
    void TearDown() override
    {
        // The member's handle is dropped before the connection is removed by name, so no live
        // handle still refers to it.
        trading = db::Database();
        // SetUp can stop at a failed assertion before the connection exists, hence the test before
        // disconnecting.
        if (db::isConnected(TradingName))
            db::disconnect(TradingName);
        MovementTest::TearDown();
    }
    // A line of the trading database.
    void source(const QString &id, const QString &letter, const QString &status, const QDateTime &date,
                const QString &plucode, const QString &storeTo, double total, const QString &invoice,
                const QString &eFaktor = QString())
    {
        // The id is stored as S_REFNO too, so a found row can be recognised by its refNo. The
        // E-Faktor number goes into S_CONTAINERDESC, next to the ordinary number in S_INVOICENO.
        db::exec(trading,
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STATUS, S_DATE, S_PLUCODE, S_STORE_TO,"
                 " S_QTY, S_TOTAL, S_INVOICENO, S_CONTAINERDESC) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 2, ?, ?, ?)",
                 {id, letter, id, status, date, plucode, storeTo, total, invoice, eFaktor});
    }
    // Makes a Hold return for supplier S01 whose lines alternate between two items: 3 lines give
    // P1, P2, P1. With 0 lines just the header is made, which the test for a document without
    // items needs.
    QString heldReturn(TdmMovement &dm, int lines)
    {
        const QString id = dm.NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'S01', S_GST_NO = 'G-1' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> input;
        for (int i = 0; i < lines; ++i)
            input.push_back(line(i % 2 ? "P2" : "P1", 1, 2));
        // EXPECT is used because an ASSERT macro returns without a value and does not compile in a
        // function that returns a string.
        if (lines) {
            EXPECT_TRUE(dm.AddLines(id, "H", input));
        }
        return id;
    }
    // Gives the stored reference, total, date and letter at positions 0 to 3. The line must exist,
    // since front() on an empty result is undefined.
    db::Row lineFields(const QString &id, int seqNo)
    {
        return db::rows(stk(), "SELECT S_INVOICENO_CALL, S_RECEIVE_TOTAL, S_RECEIVE_DATE, S_RECEIVE_DOC FROM STK_SLEDGER"
                               " WHERE S_ID = ? AND S_SEQNO = ?",
                        {id, seqNo})
            .front();
    }
    db::Database trading;
};

} // namespace

TEST_F(ReturnRetrieveTest, TheTradingDatabaseComesFromTheSettingsRowOrTheWindowOpensWithoutIt)
{
    EXPECT_TRUE(trading.isOpen()) << "the path is trimmed";
    env.dialogs().clear();
    // a blank path: no connection and nothing said
    db::exec(app(), "UPDATE MAS_SETTINGS SET M_KEYDESC = '  ' WHERE M_SECTION = 'Database'");
    // A different connection name is needed here because TradingName is still open from SetUp.
    EXPECT_FALSE(ConnectTradingDb(app(), "CoReturnTestNone").isValid());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // a path with no database behind it: the database's own text, no connection
    db::exec(app(), "UPDATE MAS_SETTINGS SET M_KEYDESC = ? WHERE M_SECTION = 'Database'",
             {env.path("data/missing.fdb")});
    EXPECT_FALSE(ConnectTradingDb(app(), "CoReturnTestMissing").isValid());
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_FALSE(env.dialogs().last().isEmpty());
    // The text comes from the database and reaches the user, so Firebird's well-known default
    // password must not appear in it.
    EXPECT_FALSE(env.dialogs().last().contains("masterkey", Qt::CaseInsensitive));
    // A failed attempt must not leave its name registered, or a later attempt would find a dead
    // connection.
    EXPECT_FALSE(db::isConnected("CoReturnTestMissing"));
}

TEST_F(ReturnRetrieveTest, TheSearchListsPostedLinesOfTheStoreInclusiveAtBothDays)
{
    const QDate from(2024, 5, 1), to(2024, 5, 31);
    source("B01", "B", "P", QDateTime(from, QTime(0, 0)), "P1", "S01", 10, "INV-1");      // first day
    // 17:30 on the last day fails a comparison with that day's midnight, so this row shows that
    // the upper end covers the whole day. B03, at the following midnight, is the first moment
    // outside.
    source("B02", "B", "P", QDateTime(to, QTime(17, 30)), "P1", "S01", 20, "INV-2");      // last day, afternoon
    source("B03", "B", "P", QDateTime(to.addDays(1), QTime(0, 0)), "P1", "S01", 30, "X"); // a day late
    source("B04", "B", "P", QDateTime(from.addDays(-1), QTime(23, 59)), "P1", "S01", 40, "X");
    source("B05", "B", "H", QDateTime(from.addDays(3), QTime(9, 0)), "P1", "S01", 50, "X");  // not posted
    source("B06", "B", "P", QDateTime(from.addDays(3), QTime(9, 0)), "P1", "S02", 60, "X");  // another store
    source("B07", "B", "P", QDateTime(from.addDays(3), QTime(9, 0)), "P2", "S01", 70, "X");  // another item
    source("D01", "D", "P", QDateTime(from.addDays(3), QTime(9, 0)), "P1", "S01", 80, "DO-1");

    // The letter is given as a full caption here and as a bare "D" below. Both find their rows, so
    // the leading letter decides.
    ReceiveSearch search{"B - Internal Billing", from, to, "P1", "S01"};
    std::vector<ReceiveRow> rows = SearchReceiveNotes(trading, app(), search);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].refNo, "B01");
    EXPECT_EQ(rows[1].refNo, "B02");
    // source() writes no description, so this text has to come from the item master in the
    // application database, which is why the search takes both connections.
    EXPECT_EQ(rows[1].description, "Item P1");
    EXPECT_DOUBLE_EQ(rows[1].total, 20.0);

    search.letter = "D";
    rows = SearchReceiveNotes(trading, app(), search);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].invoiceNo, "DO-1");

    search.plucode = "P'9";   // a quote in a value is a value
    EXPECT_TRUE(SearchReceiveNotes(trading, app(), search).empty());
}

TEST_F(ReturnRetrieveTest, TheChecksBeforeTheDialogOpens)
{
    auto dm = module("E");
    dm->Store = "S01";
    const QString empty = heldReturn(*dm, 0);
    const QString held = heldReturn(*dm, 1);
    // This document gets a line but no supplier, so the missing supplier is the one thing that can
    // refuse it.
    const QString noSupplier = dm->NewDocument();
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLUCODE) VALUES (?, 1, 'P1')", {noSupplier});
    const QString posted = heldReturn(*dm, 1);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});

    // The refused documents differ from the allowed one in a single respect: status, supplier,
    // lines or connection. The expected text therefore names the check that stopped them.
    const struct {
        QString id;
        bool connected;
        QString text;   // empty: allowed
    } cases[] = {
        {posted, true, documents::OnlyHoldText},
        {noSupplier, true, SupplierEmptyText},
        {empty, true, documents::NoItemText},
        {held, false, TradingConnectionErrorText},
        {held, true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        env.dialogs().clear();
        EXPECT_EQ(ReceiveRetrievalAllowed(*dm, c.id, c.connected), c.text.isEmpty());
        // The dialogs were cleared for this case, so an empty last text means that the allowed
        // return passed without a message.
        EXPECT_EQ(env.dialogs().last(), c.text);
    }
}

TEST_F(ReturnRetrieveTest, OkWritesTheFourFieldsWithTheLetterChosenNowAndTheLatestChoiceWins)
{
    auto dm = module("E");
    dm->Store = "S01";
    const QString id = heldReturn(*dm, 3);
    // The time of 15:45 is there to be lost: the line must store the day at midnight.
    const QDateTime day(QDate::currentDate().addDays(-2), QTime(15, 45));
    source("B01", "B", "P", day, "P1", "S01", 12.345678, "INV-1", "EF-1");
    source("B02", "B", "P", day, "P1", "S01", 7.5, "INV-2", "");
    dm->CurrentId = id;
    dm->SelectFolder(documents::Folder::Hold);
    // The dialog takes its line from the module's current row, so the row must be positioned
    // before the dialog is built.
    dm->tblSLedger().first();

    TdlgReceivingPlu dialog(*dm, trading);
    EXPECT_EQ(dialog.windowTitle(), "Receiving - Item");
    EXPECT_EQ(dialog.SkuCode->text(), "P1");
    EXPECT_EQ(dialog.SeqNo->text(), "1");
    EXPECT_EQ(dialog.DocKey->text(), id);
    // No search was started by the test, so the constructor has already run it for P1.
    EXPECT_EQ(dialog.lblCount->text(), "Record : 2");
    EXPECT_FALSE(dialog.cbEFaktorNum->isVisible());
    // The default "?" tells a missing key apart from a stored "F".
    EXPECT_EQ(ini::IniFile(env.path("Setup.ini")).readString("GENERAL", "RETURN_CALL_EFAKTOR_NUM", "?"), "F")
        << "the opening writes the choice back";

    // searched under B, saved under D: the letter of the moment counts
    dialog.cbReceivedFrom->setCurrentIndex(1);
    env.dialogs().clear();
    // No grid row was selected, so the first one, B01, is taken. It is still listed although the
    // letter was changed, which means that changing the box does not empty the list.
    dialog.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), ReceivingSavedText);
    db::Row r = lineFields(id, 1);
    EXPECT_EQ(r.at(0).toString(), "INV-1");
    // The total is stored with four decimals: 12.345678 becomes 12.3457.
    EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 12.3457);
    EXPECT_EQ(r.at(2).toDateTime(), QDateTime(day.date(), QTime(0, 0)));
    EXPECT_EQ(r.at(3).toString(), "D");

    // OK again with the E-Faktor choice, on the row without a number
    dialog.cbEFaktorNum->setChecked(true);
    EXPECT_EQ(ini::IniFile(env.path("Setup.ini")).readString("GENERAL", "RETURN_CALL_EFAKTOR_NUM", "?"), "T");
    dialog.cbReceivedFrom->setCurrentIndex(0);
    // Row 1 is B02, which has invoice INV-2 but a blank E-Faktor number. The invoice number must
    // not be used in its place.
    dialog.wwDBGrid1->selectRow(1);
    dialog.BitBtn1Click();
    r = lineFields(id, 1);
    EXPECT_EQ(r.at(0).toString(), "") << "no E-Faktor number stores an empty reference";
    EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 7.5);
    EXPECT_EQ(r.at(3).toString(), "B");
    EXPECT_TRUE(lineFields(id, 2).at(0).isNull()) << "only the dialog's line changes";
}

TEST_F(ReturnRetrieveTest, PriorAndNextStepThroughTheLinesAndStopAtTheEnds)
{
    auto dm = module("E");
    dm->Store = "S01";
    const QString id = heldReturn(*dm, 3);
    source("B01", "B", "P", QDateTime::currentDateTime().addDays(-1), "P2", "S01", 5, "INV-9");
    dm->CurrentId = id;
    dm->SelectFolder(documents::Folder::Hold);
    dm->tblSLedger().first();

    TdlgReceivingPlu dialog(*dm, trading);
    EXPECT_EQ(dialog.lblCount->text(), "Record : 0") << "no posted row of P1";
    env.dialogs().clear();
    dialog.BitBtn1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "OK on an empty list changes nothing";
    EXPECT_TRUE(lineFields(id, 1).at(0).isNull());

    // The argument gives the direction: false steps back, true steps forward.
    dialog.LabelPriorClick(false);
    EXPECT_EQ(dialog.SeqNo->text(), "1") << "Prior on the first line stays";
    dialog.LabelPriorClick(true);
    EXPECT_EQ(dialog.SeqNo->text(), "2");
    EXPECT_EQ(dialog.SkuCode->text(), "P2");
    EXPECT_EQ(dialog.lblCount->text(), "Record : 1") << "the search runs again for the line";
    // The dialog moves the module's own dataset instead of a copy, so the window behind it stays
    // on the same line.
    EXPECT_EQ(dm->tblSLedger()["S_SEQNO"].asInteger(), 2) << "the window's line follows";
    dialog.LabelPriorClick(true);
    dialog.LabelPriorClick(true);
    EXPECT_EQ(dialog.SeqNo->text(), "3") << "Next on the last line stays";
}
