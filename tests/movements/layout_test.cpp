// The windows' columns and settings as data: defaults of missing keys,
// upper-casing, the tests that need "T" or "Y", and the supplier list.
#include "movements/MovementLayout.h"

#include "platform/ini/IniFile.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace movements;

namespace {
// Puts the given keys under [GENERAL] in a real file and reads them back, so the ini parsing is
// tested together with the defaults. The file is truncated on each call, so no key of an earlier
// call survives; each key in the text needs its own line end.
std::map<QString, QString> read(testsupport::TestEnv &env, const QString &letter, const QByteArray &general)
{
    const QString path = env.path("Setup.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("[GENERAL]\r\n" + general);
    // The text may still sit in the buffer until the close, and IniFile reads the same path next.
    f.close();
    return ReadWindowSettings(letter, ini::IniFile(path));
}
} // namespace

TEST(MovementLayout, SettingsTakeTheirDefaultsAndUpperCaseWhereTheySaySo)
{
    testsupport::TestEnv env;
    // The first key and its value are both in lower case: the key must be found all the same and
    // "t" must come back as "T".
    auto values = read(env, "E", "show_gst_all=t\r\nAUTO_CN_FORMAT=cn/\r\n");
    EXPECT_EQ(values["SHOW_GST_ALL"], "T");
    EXPECT_EQ(values["AUTO_CN_FORMAT"], "cn/") << "kept as written";
    EXPECT_EQ(values["NON_GST_TAXCODE_RETURN"], "NR");
    EXPECT_EQ(values["FORM_TAX_COST_I"], "VAT/GST+COST");
    // Asked with count, because the map's [] would insert the missing key with an empty value.
    EXPECT_EQ(values.count("SHOW_SELLING_PRICE_TRANSFER"), 0u) << "a transfer's setting";
    values = read(env, "A", "");
    EXPECT_EQ(values["STORE_VIEW"], "0");
    EXPECT_EQ(values.count("SHOW_GST_ALL"), 0u);
}

TEST(MovementLayout, TheLineColumnsTheSettingsHide)
{
    testsupport::TestEnv env;
    // Each case names just the fields its setting decides; the others go untested. For the
    // transfer's selling price "T" hides the columns and "y" shows them, while the average cost
    // settings swap S_AVGCOST and S_COST. ItemDprc appears at 2 but not at 1.5 or without the key.
    const struct {
        QString letter;
        QByteArray general;
        QStringList hidden, shown;
    } cases[] = {
        {"O", "SHOW_SELLING_PRICE_TRANSFER=T\r\n", {"S_PRICE", "S_TOTAL", "S_DEFAULT_PRICE"}, {}},
        {"O", "SHOW_SELLING_PRICE_TRANSFER=y\r\n", {}, {"S_PRICE", "S_TOTAL"}},
        {"O", "SHOW_AVERAGE_COST_TRANSFER=T\r\nSHOW_AVG_COST_TRANSFER=T\r\n", {"S_AVGCOST"}, {"S_COST"}},
        {"O", "SHOW_AVERAGE_COST_TRANSFER=Y\r\nSHOW_AVG_COST_TRANSFER=Y\r\n", {"S_COST"}, {"S_AVGCOST"}},
        {"C", "", {"Barcode", "Alu", "OtherDesc"}, {"S_QTY"}},
        {"A", "SHOW_BARCODE_ALL=t\r\n", {"Alu", "Color", "S_REASON", "S_SENTQTY"}, {"S_BARCODE"}},
        {"E", "SHOW_STKBAL_RETURN=T\r\n", {"Percentage", "S_GST_PCN_I"}, {"BALANCEWH"}},
        {"N", "", {"Balance", "ItemDprc"}, {}},
        {"N", "SHOW_ITEM_DISCOUNT_DEPRECIATE=2\r\n", {}, {"ItemDprc"}},
        {"N", "SHOW_ITEM_DISCOUNT_DEPRECIATE=1.5\r\n", {"ItemDprc"}, {}},
    };
    for (const auto &c : cases) {
        const QStringList hidden = HiddenLineFields(c.letter, read(env, c.letter, c.general));
        for (const QString &field : c.hidden)
            EXPECT_TRUE(hidden.contains(field)) << c.letter.toStdString() << " " << c.general.constData() << field.toStdString();
        for (const QString &field : c.shown)
            EXPECT_FALSE(hidden.contains(field)) << c.letter.toStdString() << " " << c.general.constData() << field.toStdString();
    }
}

TEST(MovementLayout, TheUncutSupplierListEndsAtTheFirstEmptyField)
{
    // S1 and S2 lose their blanks, the empty third field ends the reading, so S3 is dropped and
    // the end mark follows S2.
    EXPECT_EQ(UncutSohSuppliers(" S1 , S2,,S3"), (QStringList{"S1", "S2", "NORMAL_END"}));
    EXPECT_EQ(UncutSohSuppliers(""), QStringList{"NORMAL_END"});
    QStringList many;
    // S0 to S119 are offered and the first hundred, S0 to S99, are taken; with the end mark that
    // makes 101 entries.
    for (int i = 0; i < 120; ++i)
        many << QString("S%1").arg(i);
    const QStringList taken = UncutSohSuppliers(many.join(","));
    EXPECT_EQ(taken.size(), 101);
    EXPECT_EQ(taken.at(99), "S99");
    EXPECT_EQ(taken.last(), "NORMAL_END");
}

TEST(MovementLayout, ColumnTitlesKeepTheirLeadingBlanks)
{
    const auto find = [](const std::vector<GridColumn> &columns, const QString &field) {
        for (const GridColumn &c : columns)
            if (c.field == field)
                return c;
        // A column that is not there comes back with an empty field name, which is how the
        // BALANCEWH test below sees its absence.
        return GridColumn{};
    };
    EXPECT_EQ(find(HeaderListColumns("N"), "S_COSTTOTAL").title, "      Sub.Total");
    EXPECT_EQ(find(LineGridColumns("C"), "S_QTY").title, "                Quantity");
    EXPECT_EQ(find(LineGridColumns("N"), "BALANCEWH").field, "") << "the note shows Balance instead";
    EXPECT_EQ(LineGridColumns("N").back().field, "Balance");
    // A column added to or taken from the return's grid must change this count too.
    EXPECT_EQ(LineGridColumns("E").size(), 25u);
    EXPECT_EQ(find(LineGridColumns("E"), "S_LOCALCOSTTOTAL").title, "Curr.Total");
    EXPECT_EQ(find(LineGridColumns("E"), "S_INVOICENO_CALL").title, "Recv.No.");
    EXPECT_EQ(find(LineGridColumns("N"), "S_RECEIVE_DOC").title, "Recv.Doc");
}
