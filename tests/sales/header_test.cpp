// New headers of the three sales documents: their sequences and keys, their
// defaults, the delivery's packing guard and the customer change.
#include "SalesFixture.h"

#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"

using namespace sales;

// Each case rebuilds the four reference rows with the expected one at 41 and the rest at 7. A
// header numbered from the wrong row would therefore end in 8 instead of 42, and the read back at
// the end shows that just the expected row moved.
TEST_F(SalesTest, EachDocumentIsNumberedFromItsSequenceRow)
{
    struct Case {
        QString letter, mode, returnSwitch;
        QString sequence;      // the row numbered from and written back
        QString keyPart;
    };
    // Only a delivery in mode DR with the switch on, as T or t, takes its number from row C. With
    // F or an empty switch, or without the mode, it stays on row D, and Q and S keep their own
    // rows even with the switch at T.
    const std::vector<Case> cases{
        {"D", "DR", "T", "C", "-C-"}, {"D", "DR", "t", "C", "-C-"}, {"D", "DR", "F", "D", "-D-"},
        {"D", "DR", "", "D", "-D-"},  {"D", "", "T", "D", "-D-"},   {"Q", "", "T", "Q", "-Q-"},
        {"S", "", "T", "S", "-S-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + " " + c.mode + " switch " + c.returnSwitch).toStdString());
        // The headers go as well as the sequences: the first two cases both expect
        // S01-C-0000000042-S01, so a header left from the first would share its key with the
        // second's.
        db::exec(stk(), "DELETE FROM STK_REFERENCE");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
        for (const char *letter : {"C", "D", "Q", "S"})
            db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', ?, ?)",
                     {letter, letter == c.sequence ? "0000000041" : "0000000007"});
        SalesSettings settings;
        settings.newReturnRefNo = c.returnSwitch;
        TdmSalesDocument &m = module(c.letter, settings);
        m.SubDocumentMode = c.mode;
        const QString id = m.NewSalesDocument();
        // The key is the store, the sequence letter, the ten-digit number and the store again. The
        // number is the stored one plus one, 0000000041 giving 0000000042. A return numbered from
        // C still keeps D as its document letter, checked next.
        EXPECT_EQ(id, "S01" + c.keyPart + "0000000042-S01");
        EXPECT_EQ(header(id, "S_DOCUMENT").toString(), c.letter);
        EXPECT_EQ(header(id, "S_SUB_DOCUMENT").toString().trimmed(), c.letter == "D" ? c.mode : QString());
        for (const char *letter : {"C", "D", "Q", "S"})
            EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = ?",
                                 {letter})
                          .toString(),
                      letter == c.sequence ? "0000000042" : "0000000007")
                << letter;
        // Dropped so that the next case, often the same letter under another switch, does not meet
        // this case's module.
        modules.clear();
    }
}

// With no row to count on from, the number starts at 1 and the new row holds the number just given
// out, not the next free one.
TEST_F(SalesTest, ReturnWithoutCreditNoteRowInsertsTheCRow)
{
    SalesSettings settings;
    settings.newReturnRefNo = "T";
    TdmSalesDocument &m = module("D", settings);
    m.SubDocumentMode = "DR";
    EXPECT_EQ(m.NewSalesDocument(), "S01-C-0000000001-S01");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_DOCUMENT = 'C'").toString(), "0000000001");
    // A return that draws from C must leave no trace in the delivery's own sequence.
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_REFERENCE WHERE S_DOCUMENT = 'D'"));
}

TEST_F(SalesTest, NewHeaderDefaultsPerDocument)
{
    // The access object lives just for the session start; the global is set back to null so that
    // nothing later follows a deleted pointer. U1 and G1 come back below as the header's user and
    // approver.
    dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
    BeginSession("U1", "G1");
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
    VALID_DAYS = "5";
    CUST_SHIP_DAYS = "3";
    SalesSettings settings;
    settings.inclTaxDefault = "T";
    settings.taxRate = 7;
    const QDate today = QDate::currentDate();
    struct Case {
        QString letter;
        // A null value here means the column must stay null, while an empty string means it is
        // written but empty, as S_SHIPDESC is for the delivery.
        QVariant refNoCall, validDate, shipDate, taxRate, salesPerson, shipDesc, costNet;
    };
    // Expected dates sit at midnight, counted from the same day as VALID_DAYS 5 and CUST_SHIP_DAYS
    // 3.
    const QDateTime in5(today.addDays(5), QTime(0, 0)), in3(today.addDays(3), QTime(0, 0));
    const std::vector<Case> cases{
        {"Q", QVariant(), in5, QVariant(), QVariant(), QVariant(), QVariant(), 0.0},
        {"S", "0000000000", in5, in3, QVariant(), QVariant(), QVariant(), 0.0},
        {"D", "0000000000", QVariant(), QVariant(), 7.0, "U1", "", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter.toStdString());
        const QString id = module(c.letter, settings).NewSalesDocument();
        const auto value = [&](const char *column) { return header(id, column); };
        // a column the document does not default stays empty (null)
        const auto same = [&](const char *column, const QVariant &expected) {
            const QVariant v = value(column);
            // Nullness is compared first because a null variant also reads as empty text;
            // comparing the texts alone would let null pass for an empty string.
            EXPECT_EQ(v.isNull(), expected.isNull()) << column;
            if (!expected.isNull())
                EXPECT_EQ(v.toString(), expected.toString()) << column;
        };
        same("S_REFNO_CALL", c.refNoCall);
        same("S_VALIDDATE", c.validDate);
        same("S_SHIPDATE", c.shipDate);
        same("S_TAXRATE", c.taxRate);
        same("S_SALESPERSON", c.salesPerson);
        same("S_SHIPDESC", c.shipDesc);
        // The invoice number follows the same pattern as the shipping description, empty for D and
        // null for Q and S, so one expected value serves both.
        same("S_INVOICENO", c.shipDesc);
        same("S_COSTNETTTL", c.costNet);
        if (!c.taxRate.isNull()) {
            EXPECT_DOUBLE_EQ(value("S_TAXABLE").toDouble(), 0.0);
            EXPECT_DOUBLE_EQ(value("S_TAXAMT").toDouble(), 0.0);
        }
        EXPECT_EQ(value("S_STATUS").toString(), "H");
        EXPECT_EQ(value("S_SETTLE").toString(), "N");
        EXPECT_EQ(value("S_INCL_GST").toString(), "T");
        EXPECT_EQ(value("S_STORE_FROM").toString(), "S01");
        EXPECT_EQ(value("S_STORE_KEY").toString(), "S01");
        EXPECT_EQ(value("S_USER").toString(), "U1");
        EXPECT_EQ(value("S_APPROVE_NAME_1").toString(), "G1");
        EXPECT_DOUBLE_EQ(value("S_TOTAL").toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(value("S_ROUNDING").toDouble(), 0.0);
        EXPECT_EQ(value("S_DATE").toDateTime(), QDateTime(today, QTime(0, 0)));
    }
    // with item links every document names the user as sales person; the
    // header dataset's Insert (the navigator's) opens such a header for the
    // window to write
    UserLinkType = 1;
    TdmSalesDocument &q = module("Q", settings);
    q.SelectFolder(documents::Folder::Hold);
    // Cleared after the folder is chosen, so that the list compared below holds just what the
    // insert reports.
    form.states.clear();
    db::Table &h = q.tblMLedger();
    // the new header is saved and opened for editing in its place: the
    // dataset's own insert ends silently
    EXPECT_THROW(h.insert(), db::Abort);
    ASSERT_TRUE(h.inEditMode());
    EXPECT_EQ(h["S_SALESPERSON"].asTrimmed(), "U1");
    // Read from the database while the edit is still open, which proves the row was stored before
    // any post.
    EXPECT_EQ(header(h["S_ID"].asString(), "S_SALESPERSON").toString(), "U1");
    EXPECT_EQ(form.states, QStringList{"Insert"});
    h.cancel();
}

TEST_F(SalesTest, DaysThatAreNoNumberCountAsZeroWithOneWarning)
{
    VALID_DAYS = "five";
    TdmSalesDocument &m = module("Q");
    const QString first = m.NewSalesDocument();
    // The second header meets the same bad setting, so a warning given per header would show up
    // twice.
    m.NewSalesDocument();
    EXPECT_EQ(header(first, "S_VALIDDATE").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    // once per run: a run that warned before shows nothing more
    const QStringList texts = env.dialogs().texts();
    EXPECT_LE(texts.count(NotANumberText("VALID_DAYS", "five")), 1);
    // Equal counts mean no other dialog appeared either.
    EXPECT_EQ(texts.size(), texts.count(NotANumberText("VALID_DAYS", "five")));
    EXPECT_DOUBLE_EQ(NumberSetting("VALID_DAYS", "five"), 0.0);
    // Blanks around a number are accepted, and a rate may have a fraction, which a number of days
    // may not.
    EXPECT_DOUBLE_EQ(NumberSetting("TAX_RATE", " 6.5 "), 6.5);
}

// Days beyond what the setup's box takes would put the validity date where
// no date box reaches (or past what the engine keeps): such a setting is
// refused as a word is, and counts as 0.
TEST_F(SalesTest, DaysBeyondTheSetupsBoxCountAsZero)
{
    TdmSalesDocument &m = module("Q");
    // In turn: too big for a 32-bit integer, a date past the year 9999 (3000000 days are over 8000
    // years), a date before today, a fraction, and a number beyond every integer type.
    for (const char *days : {"99999999999999", "3000000", "-5", "1.5", "1e300"}) {
        VALID_DAYS = days;
        QString id;
        try {
            id = m.NewSalesDocument();
        } catch (const std::exception &e) {
            // An exception is recorded with its setting and the loop goes on, so one bad value
            // does not hide the others.
            ADD_FAILURE() << days << ": " << e.what();
            continue;
        }
        EXPECT_EQ(header(id, "S_VALIDDATE").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0))) << days;
        EXPECT_DOUBLE_EQ(NumberSetting("VALID_DAYS", days), 0.0) << days;
    }
    EXPECT_DOUBLE_EQ(NumberSetting("VALID_DAYS", "99999"), 99999.0);
    EXPECT_DOUBLE_EQ(NumberSetting("TAX_RATE", "1e300"), 0.0);
}

TEST_F(SalesTest, HeaderEditGuards)
{
    struct Case {
        QString letter, status, settle;
        // No value stands for a form with no folder chosen, which is refused like a wrong folder.
        std::optional<documents::Folder> folder;
        QString refusal;
    };
    const auto hold = documents::Folder::Hold;
    // An empty refusal means the edit must open. Settle R or L blocks a delivery on hold but not a
    // quotation, and for the delivery with status L and settle R the status is what gets reported,
    // not the settle mark.
    const std::vector<Case> cases{
        {"D", "H", "R", hold, AccessDeniedText},
        {"D", "H", "L", hold, AccessDeniedText},
        {"D", "H", "N", hold, ""},
        {"D", "H", "C", hold, ""},
        // a locked document is completed only where stock is posted
        {"D", "L", "R", hold, documents::OnlyHoldText},
        {"Q", "H", "R", hold, ""},
        {"S", "P", "N", hold, documents::OnlyHoldText},
        {"S", "H", "N", documents::Folder::Updated, documents::InvalidFolderText},
        {"Q", "H", "N", std::nullopt, documents::InvalidFolderText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + c.status + c.settle).toStdString());
        TdmSalesDocument &m = module(c.letter);
        const QString id = document(m);
        // Written straight to the table, after the header was created, to reach states a new
        // document does not have.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ?, S_SETTLE = ? WHERE S_ID = ?", {c.status, c.settle, id});
        form.folder = c.folder;
        env.dialogs().clear();
        EXPECT_EQ(m.BeginHeaderEdit(id), c.refusal.isEmpty());
        EXPECT_EQ(env.dialogs().texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
}

TEST_F(SalesTest, DateChangeReachesTheLines)
{
    TdmSalesDocument &m = module("Q");
    const QString id = document(m);
    ASSERT_EQ(m.AddItem(id, "H", "P1"), 1);
    // typed into the header, as the window's date box writes it
    m.SelectFolder(documents::Folder::Hold);
    db::Table &h = m.tblMLedger();
    // The edit works on the current row, so the dataset must stand on this document first.
    ASSERT_TRUE(h.locate("S_ID", id));
    h.edit();
    h["S_DATE"].setValue(QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    h.post();
    // Still being in edit mode would mean the post did not go through, and the line's date below
    // would then say nothing about the change.
    ASSERT_FALSE(h.inEditMode());
    EXPECT_EQ(line(id, 1, "S_DATE").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
}
