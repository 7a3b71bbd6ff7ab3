// The movement documents' headers: numbering and the first save in each
// kind's own tables, the kinds' defaults, the duplicate tests, the guards,
// the delete and the date of the lines.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "shell/Session.h"

using namespace documents;

namespace {
// The loops below run once for each of these kinds. The duplicate test counts on there being five:
// its ten log entries are two attempts for each letter, so a letter added here changes that number
// too.
const QStringList Letters{"A", "C", "E", "N", "O"};
}

// For each kind and each earlier number the test empties the tables, seeds STK_REFERENCE and lets
// NewDocument pick the number. The header is then read back by its key, which shows that
// NewDocument stored it itself, with no post by the caller.
TEST_F(MovementTest, EachKindNumbersAndStoresANewDocumentAtOnce)
{
    const struct {
        QVariant last;       // STK_REFERENCE before; null: no row
        QString next;
    } numbering[] = {
        {QVariant(), "0000000001"},
        {"0000000041", "0000000042"},
        {" 41", "0000000042"},
        {"9999999998", "9999999999"},
        {"9999999999", "0000000001"},
    };
    for (const QString &letter : Letters) {
        auto dm = module(letter);
        const QString table = dm->kind().headerTable;
        for (const auto &c : numbering) {
            // Both tables are emptied in each pass because the cases repeat numbers: "0000000041"
            // and " 41" both lead to 0000000042, and a header left from the earlier pass would
            // make the second one a duplicate, which NewDocument refuses.
            db::exec(stk(), "DELETE FROM STK_REFERENCE");
            db::exec(stk(), "DELETE FROM " + table);
            if (!c.last.isNull())
                db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', ?, ?)",
                         {letter, c.last});
            // With no number given, the document takes the one after the stored S_REFNO, padded
            // with zeros to ten digits. A missing row gives 1, the blank in " 41" is ignored, and
            // after 9999999999 the count starts again at 1.
            const QString id = dm->NewDocument();
            const QString what = letter.toStdString().c_str() + QString(" after ") + c.last.toString();
            // The key is store, letter, number and store again: after 41, a document of letter A
            // becomes S01-A-0000000042-S01.
            EXPECT_EQ(id, "S01-" + letter + "-" + c.next + "-S01") << what.toStdString();
            EXPECT_EQ(column(table, "S_STATUS", id), "H") << what.toStdString();
            EXPECT_EQ(column(table, "S_DOCUMENT", id), letter);
            EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_DOCUMENT = ?", {letter}).toString(),
                      c.next) << what.toStdString();
        }
    }
    // the supplier return notes live in their own tables only
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_DOCUMENT = 'N'").toInt(), 0);
}

TEST_F(MovementTest, NewHeadersTakeTheirKindsDefaults)
{
    db::exec(stk(), "DELETE FROM STK_REFERENCE");
    struct Expect {
        QString letter, column, value;
    };
    // O takes the only other store as its destination
    addStore("S02");
    const Expect expected[] = {
        {"A", "S_SUB_DOCUMENT", "AQ"}, {"C", "S_SUB_DOCUMENT", ""},  {"E", "S_SALESPERSON", CurrentSession().UserCode()},
        {"E", "S_COSTTOTAL", "0"},     {"N", "S_SALESPERSON", CurrentSession().UserCode()}, {"N", "S_APPROVAL_2", "F"},
        {"N", "S_APPROVE_NAME_2", ""}, {"O", "S_STORE_TO", "S02"},      {"O", "S_NETTOTAL", "0"},
        {"A", "S_APPROVE_NAME_1", CurrentSession().Group()},
    };
    for (const Expect &e : expected) {
        auto dm = module(e.letter);
        const QString id = dm->NewDocument();
        ASSERT_FALSE(id.isEmpty());
        QString value = column(dm->kind().headerTable, e.column, id).trimmed();
        EXPECT_EQ(value, e.value) << e.letter.toStdString() << " " << e.column.toStdString();
    }
    // with two destinations a new transfer takes none
    addStore("S03");
    auto dm = module("O");
    EXPECT_EQ(column("STK_MLEDGER", "S_STORE_TO", dm->NewDocument()).trimmed(), "");
}

TEST_F(MovementTest, ADuplicateKeyIsRefusedAndTheInsertLineStaysWritten)
{
    for (const QString &letter : Letters) {
        auto dm = module(letter);
        ASSERT_FALSE(dm->NewDocument("7").isEmpty()) << letter.toStdString();
        env.dialogs().clear();
        EXPECT_TRUE(dm->NewDocument("7").isEmpty()) << letter.toStdString();
        EXPECT_EQ(env.dialogs().texts(), QStringList{ReferenceExistsText});
        // Counted by letter because A, C, E and O keep their headers in the same STK_MLEDGER,
        // where documents of the other kinds numbered 7 may stand beside this one.
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM " + dm->kind().headerTable + " WHERE S_DOCUMENT = ?", {letter})
                      .toInt(), 1);
    }
    EXPECT_EQ(logActions(), QStringList(10, "Insert"));
}

// Each case gives two documents of a kind the same invoice number and posts the second. E refuses
// only with the setting on, N with it on or off, A and O not at all, and a blank number is
// accepted even where the test is active.
TEST_F(MovementTest, TheSupplierInvoiceNumberIsTestedWhereTheKindSaysSo)
{
    const struct {
        QString letter;
        QString setting;      // NOT_ALLOW_SUPP_INVC_RETURN
        QString invoice;
        bool refused;
    } cases[] = {
        {"E", "F", "INV-1", false}, {"E", "T", "INV-1", true}, {"E", "T", "  ", false},
        {"N", "F", "INV-1", true},  {"N", "T", "INV-1", true}, {"N", "F", "", false},
        {"A", "T", "INV-1", false}, {"O", "T", "INV-1", false},
    };
    for (const auto &c : cases) {
        const std::string what = (c.letter + " " + c.setting + " '" + c.invoice + "'").toStdString();
        auto dm = module(c.letter);
        const QString table = dm->kind().headerTable;
        db::exec(stk(), "DELETE FROM " + table);
        db::exec(stk(), "DELETE FROM STK_REFERENCE");
        movements::MovementSettings s = dm->Settings();
        s.notAllowSuppInvcReturn = c.setting == "T";
        dm->SetSettings(s);
        const QString first = dm->NewDocument();
        // The first number is written by SQL, past the table's own checks, so the only post under
        // test is that of the second header.
        db::exec(stk(), "UPDATE " + table + " SET S_INVOICENO = ? WHERE S_ID = ?", {c.invoice, first});
        dm->NewDocument();
        dm->SelectFolder(Folder::Hold);
        db::Table &h = dm->tblMLedger();
        // The second document is the one to edit. The assertion guards against standing on the
        // first, whose own number would then be typed in again and meet no duplicate.
        h.last();
        ASSERT_NE(h["S_ID"].asString(), first) << what;
        env.dialogs().clear();
        h.edit();
        h["S_INVOICENO"].setValue(c.invoice);
        try {
            h.post();
        } catch (const db::Abort &) {
            // refused: the header stays in edit mode
        }
        // A refused post leaves the header in edit mode and an accepted one ends it, so the mode
        // tells the outcome whether or not Abort was thrown.
        EXPECT_EQ(h.inEditMode(), c.refused) << what;
        EXPECT_EQ(env.dialogs().texts(), c.refused ? QStringList{"Found duplicate Supplier INV#"} : QStringList())
            << what;
        if (h.inEditMode())
            h.cancel();
    }
}

TEST_F(MovementTest, GuardsOfEditAndDelete)
{
    const struct {
        QString letter;
        Folder folder;
        QString status;
        // Handed to HeaderEditDenied by the caller, while status is written into the stored
        // header. The two differ in one case: E with header P and line L may be edited, whereas A
        // and N with P in both may not.
        QString lineStatus;
        QString text;
    } cases[] = {
        {"A", Folder::InBox, "H", "H", InvalidFolderText},
        {"A", Folder::Hold, "H", "H", ""},
        {"A", Folder::Hold, "P", "P", OnlyHoldText},
        {"A", Folder::Hold, "T", "T", ""},
        {"C", Folder::Updated, "P", "P", InvalidFolderText},
        {"O", Folder::Hold, "L", "L", ""},
        {"E", Folder::Hold, "P", "L", ""},
        {"E", Folder::Hold, "T", "T", OnlyHoldText},
        {"N", Folder::Hold, "H", "H", ""},
        {"N", Folder::Hold, "P", "P", OnlyHoldText},
        {"N", Folder::Erased, "T", "T", InvalidFolderText},
    };
    for (const auto &c : cases) {
        auto dm = module(c.letter);
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {c.status, id});
        EXPECT_EQ(dm->HeaderEditDenied(c.folder, id, c.lineStatus), c.text)
            << c.letter.toStdString() << " " << c.status.toStdString();
    }
    // only an erased document is deleted, with its lines, in its own tables
    for (const QString &letter : Letters) {
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        // A line is stored first, so that the count of 0 after the delete proves that it was
        // removed with its header.
        ASSERT_EQ(dm->AddLine(id, "H", line("P1", 1, 2)), 1) << letter.toStdString();
        for (const QString status : {"H", "L", "P"}) {
            db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
            env.dialogs().clear();
            EXPECT_FALSE(dm->DeleteDocument(id));
            EXPECT_EQ(env.dialogs().texts(), QStringList{OnlyTrashText});
        }
        db::exec(stk(), "UPDATE " + dm->kind().headerTable + " SET S_STATUS = 'T' WHERE S_ID = ?", {id});
        ASSERT_TRUE(dm->DeleteDocument(id));
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM " + dm->kind().lineTable + " WHERE S_ID = ?", {id}).toInt(), 0);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM " + dm->kind().headerTable + " WHERE S_ID = ?", {id}).toInt(), 0);
    }
}

TEST_F(MovementTest, ADateChangeReachesTheStoredLinesExceptInTheNote)
{
    for (const QString &letter : Letters) {
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        ASSERT_EQ(dm->AddLine(id, "H", line("P1", 1, 2)), 1);
        // typed into the header, as the window's date box writes it
        dm->SelectFolder(documents::Folder::Hold);
        db::Table &h = dm->tblMLedger();
        ASSERT_TRUE(h.locate("S_ID", id));
        dm->CurrentId = id;
        h.edit();
        h["S_DATE"].setValue(QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        h.post();
        ASSERT_FALSE(h.inEditMode()) << letter.toStdString();
        const QDate lineDate =
            db::scalar(stk(), "SELECT S_DATE FROM " + dm->kind().lineTable + " WHERE S_ID = ?", {id}).toDate();
        // One comparison covers both outcomes: for N the line must not carry the header's new
        // date, for the other letters it must.
        EXPECT_EQ(lineDate == QDate(2024, 5, 6), letter != "N") << letter.toStdString();
    }
}

TEST_F(MovementTest, TheNotesTypedReferenceIsPaddedToTenDigits)
{
    auto dm = module("N");
    const QString id = dm->NewDocument();
    dm->SelectFolder(documents::Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    dm->CurrentId = id;
    h.edit();
    h["S_REFNO"].setValue("123");
    h.post();
    ASSERT_FALSE(h.inEditMode());
    // Changing the number changes the key as well. The typed 123 becomes 0000000123, the row is
    // found under S01-N-0000000123-S01, and CurrentId has to follow, or it would still name the
    // old key.
    EXPECT_EQ(column("AP_SRF", "S_REFNO", "S01-N-0000000123-S01"), "0000000123");
    EXPECT_EQ(dm->CurrentId, "S01-N-0000000123-S01");
}

TEST_F(MovementTest, OnlyTheMovementLettersHaveADescription)
{
    EXPECT_EQ(movements::Description("A")->kind.letter, "A");
    // An unknown letter gives a null pointer, so a caller must check the result unless the letter
    // is known to have a description.
    EXPECT_EQ(movements::Description("X"), nullptr);
}
