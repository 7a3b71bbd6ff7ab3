// The one number conversion: what a text is as a number, what a field takes
// typed, and the database layer refusing what is no number before the
// engine sees it, and wording the engine's overflow and truncation.
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/numbers/Numbers.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using numbers::Fault;

namespace {

TEST(NumberConversion, ReadsPlainNumbersAndNothingElse)
{
    // An empty value stands for a text that must be refused. The comparison is between optionals,
    // so a wrong number and a missing refusal both fail.
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Blanks around a number are dropped, but one inside it ("1 000") refuses it. Commas count
    // only as separators of full groups of three: "1,234.5" reads as 1234.5, while "1,2" and
    // "12,34.5" are refused rather than read with the commas removed. "1e400" is well formed but
    // beyond a double, so it is refused instead of becoming infinity.
    const Case cases[] = {
        {"12.5", 12.5},      {" -3 ", -3.0},     {"+4", 4.0},          {".5", 0.5},
        {"2.", 2.0},         {"1,234.5", 1234.5}, {"1e3", 1000.0},     {"2.5E-2", 0.025},
        {"nan", {}},         {"NaN", {}},         {"inf", {}},         {"-inf", {}},
        {"infinity", {}},    {"1e400", {}},       {"0x10", {}},        {"", {}},
        {"  ", {}},          {"-", {}},           {".", {}},           {"1,2", {}},
        {"12,34.5", {}},     {"1.2.3", {}},       {"abc", {}},         {"1 000", {}},
        {"e5", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbers::parse(c.text), c.value) << c.text;
}

TEST(NumberConversion, ChecksFinitenessRangeAndDecimals)
{
    const numbers::Allowed cost{4, -numbers::LargestNumber, numbers::LargestNumber};
    const numbers::Allowed qty{3, -numbers::LargestQuantity, numbers::LargestQuantity};
    // NaN compares false with both bounds, so a range test alone could let it pass. Infinity must
    // get the same fault, although it also lies outside the range: finiteness is judged before
    // range.
    EXPECT_EQ(numbers::check(std::nan(""), cost), Fault::NotANumber);
    EXPECT_EQ(numbers::check(std::numeric_limits<double>::infinity(), cost), Fault::NotANumber);
    EXPECT_EQ(numbers::check(1e300, cost), Fault::OutOfRange);
    EXPECT_EQ(numbers::check(-1e300, cost), Fault::OutOfRange);
    EXPECT_EQ(numbers::check(1e18, qty), Fault::OutOfRange);
    EXPECT_EQ(numbers::check(9999999, qty), Fault::None);
    EXPECT_EQ(numbers::check(1.2345, cost), Fault::None);
    EXPECT_EQ(numbers::check(1.23456, cost), Fault::TooManyDecimals);
    EXPECT_EQ(numbers::check(2.125, qty), Fault::None);
    EXPECT_EQ(numbers::check(2.1255, qty), Fault::TooManyDecimals);
    // a double's noise is no decimal of its own, and is taken away
    EXPECT_EQ(numbers::check(0.1 + 0.2, qty), Fault::None);
    // In doubles 0.1 + 0.2 is 0.30000000000000004. Rounding to the three decimals of qty must give
    // exactly the double written as 0.3, since EXPECT_EQ allows no tolerance.
    EXPECT_EQ(numbers::kept(0.1 + 0.2, qty), 0.3);
    // twenty digits are beyond what a double keeps exactly
    EXPECT_EQ(numbers::parse("12345678901234567890").has_value(), true);
    // Reading a text and allowing its value are separate steps: parse takes the twenty digits, and
    // only check, with its bounds, turns them down.
    EXPECT_EQ(numbers::check(*numbers::parse("12345678901234567890"), numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber}), Fault::OutOfRange);
}

TEST(NumberConversion, RefusalsNameTheFieldAndSayWhy)
{
    const numbers::Allowed qty{3, 0, 9999999};
    EXPECT_EQ(numbers::convert("2.125", qty, "Quantity"), 2.125);
    try {
        numbers::convert("nan", qty, "Quantity");
        // Reached only if convert returned instead of throwing; without it a missing refusal would
        // pass unnoticed.
        ADD_FAILURE() << "nan taken";
    } catch (const numbers::Refused &r) {
        EXPECT_EQ(r.text(), "'nan' is not a valid number for field 'Quantity'.");
        // The refusal keeps the typed text apart from the field's name, so a caller can word the
        // same exception with another label.
        EXPECT_EQ(r.messageFor("Qty"), "'nan' is not a valid number for field 'Qty'.");
    }
    try {
        numbers::convert("1e18", qty, "Quantity");
        ADD_FAILURE() << "1e18 taken";
    } catch (const numbers::Refused &r) {
        EXPECT_EQ(r.text(), "'1e18' is not a valid value for field 'Quantity'. The allowed range is 0 to 9999999.");
    }
    try {
        numbers::convert("2.1255", qty, "Quantity");
        ADD_FAILURE() << "2.1255 taken";
    } catch (const numbers::Refused &r) {
        EXPECT_EQ(r.text(), "'2.1255' is not a valid value for field 'Quantity'. It takes at most 3 decimals.");
    }
    // The three entries differ in how they refuse: convert takes a text and checked a double, and
    // both throw, while accepted takes a text and returns an empty optional.
    EXPECT_THROW(numbers::checked(std::nan(""), qty, "Quantity"), numbers::Refused);
    EXPECT_EQ(numbers::accepted("-inf", qty), std::nullopt);
    EXPECT_EQ(numbers::accepted("7", qty), 7.0);
}

TEST(NumberConversion, DecimalsBeyondWhatAFigureKeepsNeverLetANumberThrough)
{
    // a setup picture of 400 decimals once made every check pass ("nan"
    // included): a figure keeps at most MostDecimals
    const numbers::Allowed wide{400, -1000, 1000};
    EXPECT_EQ(numbers::accepted("nan", wide), std::nullopt);
    // Rounded to the decimals a figure keeps, 1e-300 would become 0; it is reported as a fault
    // rather than silently lost. The next two lines show where the limit falls: seven decimals are
    // refused and six are taken, though the setup asks for 400.
    EXPECT_EQ(numbers::check(1e-300, wide), Fault::TooManyDecimals);
    EXPECT_EQ(numbers::check(1.2345678, wide), Fault::TooManyDecimals);
    EXPECT_EQ(numbers::accepted("1.234567", wide), 1.234567);
    EXPECT_EQ(numbers::check(5000, wide), Fault::OutOfRange);
}

TEST(NumberConversion, DecimalsOfAPicture)
{
    // Both 0 and # after the point count as decimals. Sections parted by semicolons are not added
    // up, so "0.00;(0.00);-" gives 2, and the point inside the quoted "Rs." is plain text. An
    // empty picture gives -1, which keeps "nothing said" apart from 0, "no decimals".
    EXPECT_EQ(numbers::pictureDecimals("#,##0.000"), 3);
    EXPECT_EQ(numbers::pictureDecimals("0.##"), 2);
    EXPECT_EQ(numbers::pictureDecimals("#,##0"), 0);
    EXPECT_EQ(numbers::pictureDecimals("0.00;(0.00);-"), 2);
    EXPECT_EQ(numbers::pictureDecimals("\"Rs.\" 0"), 0);
    EXPECT_EQ(numbers::pictureDecimals(""), -1);
}

class TypedNumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE FIGURES (
  F_CODE  VARCHAR(6) NOT NULL PRIMARY KEY,
  F_QTY   DOUBLE PRECISION,
  F_COST  DOUBLE PRECISION,
  F_PRICE NUMERIC(15,2),
  F_COUNT INTEGER,
  F_SMALL SMALLINT
);
)");
        // F_SMALL is left out and so starts as null; the other columns hold small distinct figures
        // that the tests later expect to find unchanged.
        db::exec(db, "INSERT INTO FIGURES (F_CODE, F_QTY, F_COST, F_PRICE, F_COUNT) VALUES ('A', 1, 2, 3, 4)");
    }
    // Reads with a statement of its own, so it shows what the table holds and not what an open
    // record holds. The column name is joined into the SQL as it stands, so pass only literal
    // names. A null would read as 0, which is why the expected figures are nonzero.
    double stored(const QString &column)
    {
        return db::scalar(db, "SELECT " + column + " FROM FIGURES WHERE F_CODE = 'A'").toDouble();
    }
    // Declared before db so that it is destroyed after it: the connection goes first, then the
    // environment it came from.
    testsupport::TestEnv env;
    db::Database db;
};

// A text typed into a field goes through the conversion with the field's
// decimals (its pictures, else its column's scale) and range (its column's):
// what is refused leaves the field as it was, and nothing reaches the table.
TEST_F(TypedNumbersTest, AFieldTakesTypedNumbersAsItsSetupKeepsThem)
{
    db::Table t(db, "FIGURES");
    // Three decimals come from a display picture here and four from an edit picture on the next
    // line. F_PRICE and the integer columns have no picture, so their limits come from the column:
    // 2 for NUMERIC(15,2), 0 for INTEGER.
    t.defineField("F_QTY").setDisplayFormat("#,##0.000");
    t.defineField("F_COST").setEditFormat("##0.0000");
    t.open();
    t.first();
    t.edit();
    struct Case {
        const char *field;
        const char *typed;
        double kept;   // NAN: refused, the field keeps its value
    };
    const double refused = std::nan("");
    // The order matters, because the rows share one open edit and each field carries its value on.
    // F_COST takes 1.2345 and must still hold it after the twenty digits are refused. 3000000000
    // is above the 2147483647 of an INTEGER, and 40000 above the 32767 of a SMALLINT.
    const Case cases[] = {
        {"F_QTY", "nan", refused},      {"F_QTY", "inf", refused},      {"F_QTY", "-1e300", refused},
        {"F_QTY", "1e300", refused},    {"F_QTY", "2.1255", refused},   {"F_QTY", "2.125", 2.125},
        {"F_COST", "1.23456", refused}, {"F_COST", "1.2345", 1.2345},   {"F_COST", "12345678901234567890", refused},
        {"F_PRICE", "1.234", refused},  {"F_PRICE", "1,234.56", 1234.56}, {"F_COUNT", "1.5", refused},
        {"F_COUNT", "3000000000", refused}, {"F_COUNT", "12", 12},      {"F_SMALL", "40000", refused},
    };
    for (const Case &c : cases) {
        db::Field &f = t.fieldByName(c.field);
        const QVariant before = f.value();
        // The marker has to be tested with isnan, since NaN is not equal even to itself.
        if (std::isnan(c.kept)) {
            EXPECT_THROW(f.setText(c.typed), numbers::Refused) << c.field << " " << c.typed;
            EXPECT_EQ(f.value(), before) << c.field << " " << c.typed;
        } else {
            EXPECT_NO_THROW(f.setText(c.typed)) << c.field << " " << c.typed;
            EXPECT_EQ(f.asFloat(), c.kept) << c.field << " " << c.typed;
        }
    }
    // One post writes the whole record, so the table must hold the last accepted value of each
    // field, such as 12 for F_COUNT despite the two refusals before it.
    t.post();
    EXPECT_EQ(stored("F_QTY"), 2.125);
    EXPECT_EQ(stored("F_COST"), 1.2345);
    EXPECT_EQ(stored("F_PRICE"), 1234.56);
    EXPECT_EQ(stored("F_COUNT"), 12);
}

// A number the program itself computes that is no number never reaches the
// record, nor, given to a statement, the database.
TEST_F(TypedNumbersTest, WhatIsNoNumberNeverReachesTheDatabase)
{
    db::Table t(db, "FIGURES");
    t.open();
    t.first();
    t.edit();
    // A value set by the program fails with DatasetError, unlike typed text, which fails with
    // numbers::Refused; callers have to catch the one that fits their path.
    EXPECT_THROW(t["F_QTY"].setValue(std::nan("")), db::DatasetError);
    EXPECT_THROW(t["F_QTY"].setValue(-std::numeric_limits<double>::infinity()), db::DatasetError);
    // Converting NaN to an integer is undefined in C++, so an integer field has to refuse it
    // before any conversion.
    EXPECT_THROW(t["F_COUNT"].setValue(std::nan("")), db::DatasetError);
    EXPECT_EQ(t["F_QTY"].asFloat(), 1);
    // Drops the open edit, so the statements below work on the row without a pending change from
    // this table.
    t.cancel();

    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        try {
            db::exec(db, "UPDATE FIGURES SET F_QTY = ? WHERE F_CODE = 'A'", {bad});
            ADD_FAILURE() << "a value that is not finite was bound";
        } catch (const db::DbError &e) {
            // Values are counted from 1 in the message. Only its beginning is compared, so the
            // rest may be reworded freely.
            EXPECT_TRUE(e.text().startsWith("Value 1 of the statement is not a finite number")) << e.text().toStdString();
        }
    }
    // a text given for a number column (an import's cell) is read the same way
    for (const QString bad : {"inf", "-inf", "nan"}) {
        try {
            db::exec(db, "UPDATE FIGURES SET F_COST = ? WHERE F_CODE = 'A'", {bad});
            ADD_FAILURE() << bad.toStdString() << " was bound";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.text().startsWith("Value 1 of the statement, '" + bad + "', is not a number"))
                << e.text().toStdString();
        }
    }
    // Text as such is not refused for a number column: "2.5" is read and stored as 2.5.
    db::exec(db, "UPDATE FIGURES SET F_COST = ? WHERE F_CODE = 'A'", {QString("2.5")});
    EXPECT_EQ(stored("F_QTY"), 1);
    EXPECT_EQ(stored("F_COST"), 2.5);
}

TEST_F(TypedNumbersTest, TheEnginesOverflowAndTruncationAreWordedByTheProgram)
{
    try {
        // Eight characters for a VARCHAR(6); the message has to give both figures.
        db::exec(db, "UPDATE FIGURES SET F_CODE = ? WHERE F_CODE = 'A'", {"ABCDEFGH"});
        ADD_FAILURE() << "no error";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.text(), "Value too long !\r\nA text given for table FIGURES is longer than its column takes "
                            "(at most 6 characters, 8 given). Nothing was written.");
    }
    try {
        // The stored 4 times 4000000000 is 16000000000, far beyond what an INTEGER holds, so the
        // overflow arises from the multiplication and not from a value that is no number.
        db::exec(db, "UPDATE FIGURES SET F_COUNT = F_COUNT * ? WHERE F_CODE = 'A'", {qint64(4000000000LL)});
        ADD_FAILURE() << "no error";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.text(), "Number out of range !\r\nA number given for table FIGURES is beyond what its column "
                            "holds. Nothing was written.");
    }
    // This lookup goes by F_CODE = 'A', so finding 4 shows that neither the code nor the count was
    // changed by the failed statements.
    EXPECT_EQ(stored("F_COUNT"), 4);
}

} // namespace
