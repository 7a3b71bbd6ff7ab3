// Vouchers without a window: the identifiers of a range, its insert, the
// range copy and the count of uses from the tills' payments, with two
// workstations at once and a pass killed half way.
#include "tests/support/BadInputs.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/Races.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "promotions/VoucherData.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace promotions;

namespace {

// GS1 check digit computed here on its own: weights 3 and 1 from the right.
QChar gs1CheckDigit(const QString &digits)
{
    // Worked on 1234567: from the right, 3 x (7 + 5 + 3 + 1) = 48 plus 6 + 4 + 2 = 12 gives 60, so
    // the digit is 0. For 1234568 the sum is 63 and the digit 7.
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        // Reading from the last digit gives it the weight 3 whatever the length, so one function
        // serves both 7 and 12 digits.
        const int d = digits[digits.size() - 1 - i].digitValue();
        sum += (i % 2 == 0) ? 3 * d : d;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten; without it
    // the result would be the character after '9'.
    return QChar('0' + (10 - sum % 10) % 10);
}

// Rows are put in and read back with plain SQL, so what the voucher functions stored is judged
// without their own reading code. The test framework builds a new fixture for each test.
class VoucherDataTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
    // Initialised from env, so it has to stay declared after it.
    db::Database stk = env.db("POSSTK");
    // Handed to the functions as an argument, which keeps the stored dates independent of the
    // machine's clock.
    const QDate today{2024, 6, 5};

    // A null used count gives a balance equal to the total. The change date is left unset, and the
    // range copy test relies on that to tell touched rows from untouched ones.
    void addVoucher(const QString &id, int total, const QVariant &used = 0, const QString &status = "T")
    {
        db::exec(stk,
                 "INSERT INTO MAS_VOUCHER (M_ID, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT,"
                 " M_STATUS) VALUES (?, 'REF', 10, ?, ?, ?, ?)",
                 {id, total, used, VoucherBalance(total, used), status});
    }
    // The defaults describe a payment that gets counted: flag "F", type "VC", receipt status "NS".
    // A test overrides one of them to make a payment that must be passed over. Give each payment
    // its own number, since flag() looks it up by that alone.
    void addPayment(int transNo, const QString &voucher, const QDateTime &closed, const QVariant &flag = "F",
                    const QString &type = "VC", const QString &status = "NS")
    {
        db::exec(stk,
                 "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE,"
                 " PYMT_PAYAMT, PYMT_VCTYPE, PYMT_VCID, PYMT_VCUPDATE, PYMT_STATUS) VALUES ('S01', 'C1', ?, 1, ?, 5,"
                 " ?, ?, ?, ?)",
                 {transNo, closed, type, voucher, flag, status});
    }
    // Used count, balance and status in that order. An unknown identifier gives an empty list, so
    // a comparison fails plainly instead of reading a row that is not there.
    QVariantList voucher(const QString &id)
    {
        const auto r = db::rows(stk, "SELECT M_USED_COUNT, M_BALANCE_COUNT, M_STATUS FROM MAS_VOUCHER WHERE M_ID = ?",
                                {id});
        return r.empty() ? QVariantList() : r.front();
    }
    QString flag(int transNo)
    {
        return db::scalar(stk, "SELECT PYMT_VCUPDATE FROM POS_PAYMENT WHERE PYMT_TRANSNO = ?", {transNo}).toString();
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return db::scalar(stk, sql, values).toInt();
    }
    static QDateTime at(int day, int h = 0, int m = 0) { return QDateTime(QDate(2024, 6, day), QTime(h, m)); }
};

// Figures are passed as text because the input holds what the clerk typed; turning them into
// numbers is part of what is tested. Fields not set here keep the defaults of VoucherRangeInput.
VoucherRangeInput range(const QString &prefix, const QString &amount, const QString &quantity)
{
    VoucherRangeInput in;
    in.prefix = prefix;
    in.reference = "XMAS";
    in.amount = amount;
    in.totalCount = "1";
    in.quantity = quantity;
    in.expiry = QDate(2024, 12, 31);
    return in;
}

} // namespace

// The balance is not held at zero: 3 uses of a total of 2 give -1. A null used count is taken as
// no use, and an unknown status letter gives an empty text, not an error.
TEST(VoucherTexts, StatusTextAndBalance)
{
    EXPECT_EQ(VoucherStatusText("T"), "Active");
    EXPECT_EQ(VoucherStatusText("F"), "Non-Active");
    EXPECT_EQ(VoucherStatusText("C"), "Complete");
    EXPECT_EQ(VoucherStatusText("X"), "");
    EXPECT_EQ(VoucherBalance(10, 3), 7);
    EXPECT_EQ(VoucherBalance(2, 3), -1);
    EXPECT_EQ(VoucherBalance(4, QVariant()), 4);
}

// Most cases blank two neighbouring fields, so the message also proves which is looked at first.
// Spaces alone count as missing. The quantity is compared as text here: "0" is refused while "00"
// passes and later gives an empty range.
TEST(VoucherRange, MissingFieldsAreNamedInOrder)
{
    const VoucherRangeInput full = range("9900001", "1", "2");
    struct Case {
        std::function<void(VoucherRangeInput &)> blank;
        QString message;
    } cases[] = {
        {[](VoucherRangeInput &i) { i.prefix = "  "; i.reference.clear(); }, "Prefix No. Not found!"},
        {[](VoucherRangeInput &i) { i.reference.clear(); i.amount.clear(); }, "Reference Not found!"},
        {[](VoucherRangeInput &i) { i.amount.clear(); i.totalCount.clear(); }, "Amount Not found!"},
        {[](VoucherRangeInput &i) { i.totalCount.clear(); i.quantity.clear(); }, "Total Count Not found!"},
        {[](VoucherRangeInput &i) { i.quantity.clear(); }, "Voucher Quantity Not found!"},
        {[](VoucherRangeInput &i) { i.quantity = "0"; }, "Voucher Quantity 0 found!"},
        {[](VoucherRangeInput &i) { i.quantity = "00"; }, ""},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh copy of the full input, so blanks do not pile up from one
        // case to the next.
        VoucherRangeInput in = full;
        c.blank(in);
        EXPECT_EQ(VoucherRangeMissing(in), c.message);
    }
}

// Quantity, amount, prefix and total count are bounded before a single
// identifier is made: a 20-digit amount, a negative one, an 11-digit
// quantity and every text of the bad-number table are refused by name.
TEST(VoucherRange, EveryFieldIsBoundedBeforeAnythingIsMade)
{
    VoucherRangeSettings vst;
    vst.type = "VST";
    struct Case {
        VoucherRangeInput in;
        QString field;
    };
    // One field is wrong in each row. 1.005 has a third decimal. The last row is valid field by
    // field, but its second number would be 1000000000000000, one digit longer than the first, so
    // the error speaks of going beyond instead of naming a field.
    std::vector<Case> cases{
        {range("9900001", "100000000000000000000", "1"), "'Amount'"},
        {range("9900001", "-5", "1"), "'Amount'"},
        {range("9900001", "1.005", "1"), "'Amount'"},
        {range("9900001", "1", "10001"), "'Voucher Quantity Add'"},
        {range("9900001", "1", "12345678901"), "'Voucher Quantity Add'"},
        {range("-1", "1", "1"), "'Prefix No.'"},
        {range("999999999999999", "1", "2"), "beyond"},
    };
    // Each bad text goes into the four fields in turn with the others valid, so the field named in
    // the error can only be the one that was spoiled.
    for (const QString &bad : badinputs::Numbers()) {
        cases.push_back({range("9900001", bad, "1"), "'Amount'"});
        cases.push_back({range("9900001", "1", bad), "'Voucher Quantity Add'"});
        cases.push_back({range(bad, "1", "1"), "'Prefix No.'"});
        VoucherRangeInput count = range("9900001", "1", "1");
        count.totalCount = bad;
        cases.push_back({count, "'Total Count'"});
    }
    for (const Case &c : cases) {
        try {
            VoucherRangeIds(c.in, vst);
            // Reached only when no error was thrown. The texts are cut to 30 characters because
            // some of the inputs may be very long.
            ADD_FAILURE() << "made: " << c.in.amount.left(30).toStdString() << " x " << c.in.quantity.left(30).toStdString();
        } catch (const ConversionError &e) {
            EXPECT_TRUE(e.text().contains(c.field)) << e.text().left(200).toStdString();
            // The message must not repeat an overlong input whole, or it would fill the dialog
            // that shows it.
            EXPECT_TRUE(badinputs::quotesAtMostAShortPart(e.text()));
        }
    }
    // the largest range is made
    EXPECT_EQ(VoucherRangeIds(range("9900001", "9999999.99", QString::number(MaxVoucherRange)), vst).size(),
              MaxVoucherRange);
}

// An identifier is the number padded to 7 digits followed by the amount in cents padded to 5:
// 9900001 with 12.50 gives 9900001 and 01250. The number goes up by one for each further voucher
// while the amount part stays the same.
TEST(VoucherRange, IdentifiersCarryNumberAmountAndCheckDigit)
{
    VoucherRangeSettings vst;
    vst.type = "VST";
    EXPECT_EQ(VoucherRangeIds(range("9900001", "12.50", "3"), vst),
              (QStringList{"990000101250", "990000201250", "990000301250"}));
    EXPECT_EQ(VoucherRangeIds(range("9900001", "0.5", "1"), vst), QStringList{"990000100050"});
    // a number part wider than its width is not cut
    EXPECT_EQ(VoucherRangeIds(range("123456789", "1", "1"), vst), QStringList{"12345678900100"});

    // The check digit is added after the 12 digits. 990000101250 sums to 49 and gets 1;
    // 990000201250 sums to 50 and gets 0, so the pair also covers the multiple of ten.
    vst.ean13 = "T";
    const QStringList checked = VoucherRangeIds(range("9900001", "12.50", "2"), vst);
    ASSERT_EQ(checked.size(), 2);
    for (const QString &id : checked) {
        // Stops the test on a wrong length, because id[12] on a shorter text would read past its
        // end.
        ASSERT_EQ(id.size(), 13) << id.toStdString();
        EXPECT_EQ(id[12], gs1CheckDigit(id.left(12))) << id.toStdString();
    }
    EXPECT_TRUE(checked[0].startsWith("990000101250"));

    VoucherRangeSettings vc;   // no amount in a count voucher's number
    vc.ean8 = "T";
    const QStringList eight = VoucherRangeIds(range("1234567", "0", "2"), vc);
    ASSERT_EQ(eight.size(), 2);
    // The expected identifiers are 12345670 and 12345687.
    EXPECT_EQ(eight[0], "1234567" + QString(gs1CheckDigit("1234567")));
    EXPECT_EQ(eight[1], "1234568" + QString(gs1CheckDigit("1234568")));
    vc.ean8 = "F";
    EXPECT_EQ(VoucherRangeIds(range("1234567", "0", "1"), vc), QStringList{"1234567"});

    // A quantity of zero that gets past the missing-field check yields an empty list, not an
    // error.
    EXPECT_TRUE(VoucherRangeIds(range("9900001", "1", "00"), vst).isEmpty());
}

// Each input has one field that cannot be read: a prefix with a fraction, an amount with a letter,
// a quantity in words. The default settings are used, so the amount is checked even where the
// identifier does not carry it.
TEST(VoucherRange, NumbersThatAreNotNumbersStopStepOne)
{
    const VoucherRangeSettings s;
    for (const auto &in : {range("99.5", "1", "2"), range("99", "1x", "2"), range("99", "1", "two")}) {
        try {
            VoucherRangeIds(in, s);
            ADD_FAILURE() << "no conversion error for " << in.prefix.toStdString();
        } catch (const ConversionError &e) {
            EXPECT_TRUE(e.text().contains("is not a valid")) << e.text().toStdString();
        }
    }
    // The total count is checked at this step too, although it is no part of an identifier. A bad
    // one therefore stops the clerk before the list is shown, not in the middle of the insert.
    VoucherRangeInput total = range("99", "1", "2");
    total.totalCount = "many";
    EXPECT_THROW(VoucherRangeIds(total, s), ConversionError);
}

// Prefix "1" with quantity 3 gives 0000001 to 0000003, and the middle one is already stored.
// Validation marks it without dropping it, and the insert skips it and returns the number really
// written, 2.
TEST_F(VoucherDataTest, ExistingIdentifiersAreInvalidAndTheRestAreInsertedWhole)
{
    addVoucher("0000002", 1);
    VoucherRangeInput in = range("1", "0", "3");
    in.totalCount = "4";
    in.status = "F";
    in.checkExpiry = false;
    const auto rows = ValidateVoucherIds(stk, VoucherRangeIds(in, VoucherRangeSettings()), in.reference);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].pass);
    EXPECT_FALSE(rows[1].pass);
    // Row numbers count from 1 and include the refused identifier, so the third row keeps number
    // 3.
    EXPECT_EQ(rows[2].no, 3);

    EXPECT_EQ(InsertVoucherRange(stk, rows, in, "S01", today), 2);
    const auto r = db::rows(stk,
                            "SELECT M_STORE, M_REFERENCE, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT, M_CHECK_EXPIRY,"
                            " M_DATE_EXPIRY, M_STATUS, M_DATE_CREATE, M_DATE_CHANGE, M_LINKING FROM MAS_VOUCHER"
                            " WHERE M_ID = '0000003'");
    ASSERT_EQ(r.size(), 1u);
    // A generated voucher starts with a used count of 0, not null, and a balance equal to its
    // total of 4. The expiry date is stored even though its check is switched off, and dates are
    // kept as midnight of the day.
    EXPECT_EQ(r[0], (QVariantList{"S01", "XMAS", 4, 0, 4, "F", QDateTime(QDate(2024, 12, 31), QTime(0, 0)), "F",
                                  QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0)), "F"}));
}

// The insert is one unit: nine rows go in before the tenth hits the taken identifier, and all nine
// have to be undone.
TEST_F(VoucherDataTest, ARangeFailingAtItsTenthRowLeavesNoVoucherOfIt)
{
    const VoucherRangeInput in = range("500", "0", "12");
    const auto rows = ValidateVoucherIds(stk, VoucherRangeIds(in, VoucherRangeSettings()), in.reference);
    // another user adds the tenth identifier after Step 1
    addVoucher(rows[9].id, 1);
    EXPECT_THROW(InsertVoucherRange(stk, rows, in, "S01", today), db::KeyViolation);
    // The one voucher left is the other user's; any more would be remains of the failed range.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_VOUCHER"), 1);
}

// The bounds are compared as text and both are included, so "A1" to "A2" leaves out "A9" and "B1".
TEST_F(VoucherDataTest, RangeCopyWritesOnlyTheTickedFieldsOverATextRange)
{
    for (const char *id : {"0", "A1", "A2", "A9", "B1"})
        addVoucher(id, 3);
    // Every value is filled in, although just the status is ticked for the first copy, so a field
    // written without its tick would show up below.
    VoucherCopyValues v{"NEWREF", "99", "F", "C", QDate(2025, 1, 1)};
    EXPECT_EQ(CopyVoucherRange(stk, "A1", "A2", CopyStatus, v, today), 2);
    const auto r = db::rows(stk, "SELECT M_ID, M_STATUS, M_REFERENCE, M_AMOUNT, M_DATE_CHANGE FROM MAS_VOUCHER ORDER BY M_ID");
    const QDateTime day(today, QTime(0, 0));
    // The rows come back sorted by identifier, with "0" at index 0, so A1, A2 and A9 are at 1, 2
    // and 3.
    EXPECT_EQ(r[1], (QVariantList{"A1", "C", "REF", 10.0, day}));
    EXPECT_EQ(r[2], (QVariantList{"A2", "C", "REF", 10.0, day}));
    EXPECT_EQ(r[3].mid(0, 4), (QVariantList{"A9", "T", "REF", 10.0}));
    // An untouched voucher keeps its null change date, which proves that it was not rewritten with
    // equal values.
    EXPECT_TRUE(r[3][4].isNull());
    // the defaults "0" to "0" reach only the voucher "0"
    EXPECT_EQ(CopyVoucherRange(stk, "0", "0", CopyReference | CopyAmount, v, today), 1);
    EXPECT_EQ(db::scalar(stk, "SELECT M_REFERENCE FROM MAS_VOUCHER WHERE M_ID = '0'").toString(), "NEWREF");
}

// Of the seven payments, two are counted: V1 goes from 0 to 1 used and V2 from 3 to 4. Each of the
// others breaks one condition of counting.
TEST_F(VoucherDataTest, EachPaymentCountsOnceAndOnlyForItsExactVoucher)
{
    addVoucher("V1", 1);
    addVoucher("V2", 3, 3);
    addVoucher("V3", 5);
    addPayment(1, "V1", at(3, 10));
    addPayment(2, "v3", at(3));                  // other letter case: no voucher
    addPayment(3, "V2", at(4), QVariant());     // null flag: uncounted
    addPayment(4, "V3", at(5, 0, 1));            // after midnight of the last date
    addPayment(5, "V3", at(4), "F", "CR");       // not a count voucher
    addPayment(6, "V3", at(4), "F", "VC", "XX"); // receipt not "NS"
    addPayment(7, "V3", at(1));                  // before the range

    // Three are listed but two counted, because the payment for "v3" fits the dates and type yet
    // matches no voucher. The range ends at midnight starting its last date, so a payment one
    // minute later is outside.
    EXPECT_EQ(VoucherPayments(stk, QDate(2024, 6, 2), QDate(2024, 6, 5)).size(), 3u);
    EXPECT_EQ(UpdateVoucherUsage(stk, QDate(2024, 6, 2), QDate(2024, 6, 5), today), 2);
    // A balance of exactly 0 closes the voucher; V2, which falls from 0 to -1, is not closed by
    // its use.
    EXPECT_EQ(voucher("V1"), (QVariantList{1, 0, "C"}));
    EXPECT_EQ(voucher("V2"), (QVariantList{4, -1, "T"}));   // below 0: the status stays
    EXPECT_EQ(voucher("V3"), (QVariantList{0, 5, "T"}));
    EXPECT_EQ(flag(1), "T");
    // A payment whose voucher was not found keeps its flag, so it is not taken for a counted one.
    EXPECT_EQ(flag(2), "F");
    EXPECT_EQ(flag(4), "F");
    // a second run counts nothing
    EXPECT_EQ(UpdateVoucherUsage(stk, QDate(2024, 6, 2), QDate(2024, 6, 5), today), 0);
    EXPECT_EQ(voucher("V1"), (QVariantList{1, 0, "C"}));
    // an empty range
    EXPECT_TRUE(VoucherPayments(stk, QDate(2024, 7, 1), QDate(2024, 7, 2)).empty());
    EXPECT_EQ(UpdateVoucherUsage(stk, QDate(2024, 7, 1), QDate(2024, 7, 2), today), 0);
}

// Both passes go for the same 300 payments. If each read the uncounted ones before the other had
// marked them, some would be counted twice, and used counts would pass 15. Three rounds give the
// two passes more chances to meet.
TEST_F(VoucherDataTest, TwoWorkstationsCountingOneRangeCountEachPaymentOnce)
{
    constexpr int vouchers = 20, perVoucher = 15;
    for (int round = 0; round < 3; ++round) {
        db::exec(stk, "DELETE FROM POS_PAYMENT");
        db::exec(stk, "DELETE FROM MAS_VOUCHER");
        // The total equals the number of payments for each voucher, so a correct count ends at a
        // balance of exactly 0 and status "C", and one use more or less is visible.
        for (int v = 0; v < vouchers; ++v)
            addVoucher("R" + QString::number(v), perVoucher);
        for (int i = 0; i < vouchers * perVoucher; ++i)
            addPayment(i + 1, "R" + QString::number(i % vouchers), at(4));
        // Each pass has its own connection to the same file, as two workstations would.
        const db::Database one = db::connectDirect("CoVoucherRaceOne", env.dbFile("POSSTK"));
        const db::Database two = db::connectDirect("CoVoucherRaceTwo", env.dbFile("POSSTK"));
        int counted[2] = {0, 0};
        QString errors;
        auto pass = [&](db::Database c, int *n) {
            // A failing pass is turned into text, so the test can report its message with the
            // other results; its count then stays 0.
            try {
                *n = UpdateVoucherUsage(c, QDate(2024, 6, 4), QDate(2024, 6, 4), today);
            } catch (const std::exception &e) {
                errors += e.what();
            }
        };
        testsupport::together([&] { pass(one, &counted[0]); }, [&] { pass(two, &counted[1]); });
        // The same connection names are opened again in the next round.
        db::disconnect("CoVoucherRaceOne");
        db::disconnect("CoVoucherRaceTwo");
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        // How the 300 split between the passes depends on timing, so only their sum is fixed.
        EXPECT_EQ(counted[0] + counted[1], vouchers * perVoucher) << "round " << round;
        EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_VOUCHER WHERE M_USED_COUNT = ? AND M_BALANCE_COUNT = 0"
                        " AND M_STATUS = 'C'", {perVoucher}),
                  vouchers);
        EXPECT_EQ(count("SELECT COUNT(*) FROM POS_PAYMENT WHERE PYMT_VCUPDATE = 'T'"), vouchers * perVoucher);
    }
}

// Flags on the payments and counts on the vouchers must change together. If a killed pass left
// flags without counts, those uses would be lost; counts without flags would be counted again by
// the next pass.
TEST_F(VoucherDataTest, APassKilledHalfWayCountsNothingAndARerunCountsEachUseOnce)
{
    constexpr int vouchers = 10, perVoucher = 30;
    // A total of 100 against 30 uses keeps every voucher open with 70 left, so a double count
    // would show as 60 used and 40 left.
    for (int v = 0; v < vouchers; ++v)
        addVoucher("K" + QString::number(v), 100);
    for (int i = 0; i < vouchers * perVoucher; ++i)
        addPayment(i + 1, "K" + QString::number(i % vouchers), at(4));
    // The pass runs in a process of its own because it has to die without any of its closing code
    // running. The kill waits for the child to say "counting", so that it comes after the work has
    // begun.
    QProcess child;
    const QString failed =
        testsupport::StartAndWaitUntilItSays(child, VOUCHER_CHILD, {env.dbFile("POSSTK"), "2024-06-04"}, "counting");
    // If the child was not started or not killed, the zeros checked below would prove nothing, so
    // the test stops here.
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(count("SELECT COUNT(*) FROM POS_PAYMENT WHERE PYMT_VCUPDATE = 'T'"), 0);
    EXPECT_EQ(count("SELECT SUM(M_USED_COUNT) FROM MAS_VOUCHER"), 0);
    // The rerun finds all 300 payments still uncounted, which also shows that the dead process
    // left no lasting lock on the file.
    EXPECT_EQ(UpdateVoucherUsage(stk, QDate(2024, 6, 4), QDate(2024, 6, 4), today), vouchers * perVoucher);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_VOUCHER WHERE M_USED_COUNT = ? AND M_BALANCE_COUNT = ?",
                    {perVoucher, 100 - perVoucher}),
              vouchers);
}
