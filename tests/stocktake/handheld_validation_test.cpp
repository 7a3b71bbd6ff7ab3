// The rules of handheld validation over records in memory: names, the
// resolution orders and the kinds' tests in their order.
#include "stocktake/HandheldValidation.h"

#include <gtest/gtest.h>

using namespace handheld;

namespace {

// Builds an item with link code 1. The tests name keys after the SKU, as in A-1 for A, so an
// expected key shows which item was found. By default the item is active and of type NM.
Item item(const QString &key, const QString &plu, const QString &barcode, const QString &alu,
          const QString &type = "NM", bool active = true)
{
    Item i;
    i.plulinkid = key;
    i.plucode = plu;
    i.linkcode = "1";
    i.barcode = barcode;
    i.alu = alu;
    i.type = type;
    i.active = active;
    return i;
}

// The state is the mark the record carries in the file. Y makes validation pass the record over,
// while N and V are both tested again. As a result, N has another meaning: the item is not
// prepared.
Record rec(const QString &code, double qty, const QString &state = "N")
{
    Record r;
    r.code = code;
    r.quantity = qty;
    r.updated = state;
    return r;
}

// Runs a whole validation over one record and returns its only state. Left out, the settings keep
// their defaults, under which inactive and short items pass.
QString stateOf(const QString &letter, const Record &r, const ItemMaps &maps, ValidationSettings s = {})
{
    return ValidateRecords(*FindValidationEntry(letter), {r}, maps, s).states.front();
}

} // namespace

TEST(HandheldValidation, TargetCodesOfTheKinds)
{
    QString remark;
    EXPECT_EQ(TargetCode(*FindValidationEntry("O"), "S01#S02#AB.#do", "S01", &remark), "S02");
    EXPECT_EQ(remark, "AB.#do");
    EXPECT_EQ(TargetCode(*FindValidationEntry("P"), "S01#S02#AB.#dp", "S01", &remark), "S02");
    // The variable still holds AB.#do from the call above, so this also shows that TargetCode
    // clears the remark and does not merely leave it alone.
    EXPECT_EQ(remark, "") << "only the transfer out carries a file remark";
    EXPECT_EQ(TargetCode(*FindValidationEntry("T"), "S01#A07.#dt", "S01", &remark), "A07");
    // After the store comes a dash and not a #, so there is no target code. The # in the extension
    // must not be taken for a separator.
    EXPECT_EQ(TargetCode(*FindValidationEntry("T"), "S01-260314.#dt", "S01", &remark), "");
}

TEST(HandheldValidation, EntriesAsData)
{
    const QStringList letters = {"S", "D", "P", "R", "E", "N", "O", "T"};
    // The size check and the lookups belong together: eight entries, with eight different letters
    // found, leave no room for an extra or a doubled one.
    ASSERT_EQ(ValidationEntries().size(), size_t(letters.size()));
    for (const QString &l : letters)
        ASSERT_NE(FindValidationEntry(l), nullptr) << l.toStdString();
    EXPECT_EQ(FindValidationEntry("T")->caption, "Data Details [Stock Take] - ");
    EXPECT_EQ(FindValidationEntry("R")->caption, "Data Details [Stock Receiving] - ");
    // An unknown letter gives null. The other tests dereference the result directly, so they may
    // use only letters from the list above.
    EXPECT_EQ(FindValidationEntry("X"), nullptr);
}

TEST(HandheldValidation, ResolutionOrders)
{
    ItemMaps maps;
    // one code that is A's SKU, B's ALU, C's barcode and D's extra barcode
    maps.addItem(item("A-1", "X", "BA", "AA"));
    maps.addItem(item("B-1", "PB", "BB", "X"));
    maps.addItem(item("C-1", "PC", "X", "AC"));
    maps.addItem(item("D-1", "PD", "BD", "AD"));
    // Extra barcodes map a code straight to an item key, apart from the item's own barcode field.
    // EXTRA is found only here, while X also competes with three items.
    maps.extraBarcodes.insert("X", "D-1");
    maps.extraBarcodes.insert("EXTRA", "D-1");
    ValidationSettings s;
    const ValidationEntry &sales = *FindValidationEntry("S");
    const ValidationEntry &take = *FindValidationEntry("T");
    struct Case {
        QString codeKind, code, salesKey, takeKey;
    };
    // P, B and A each look at one field, so X gives A-1, C-1 and B-1 in turn. Under Z the two
    // kinds part ways only on X. AC matches just an ALU, and both reach C-1. BA is a barcode, so
    // kind P finds nothing and the key is empty.
    const Case cases[] = {
        {"P", "X", "A-1", "A-1"},      {"B", "X", "C-1", "C-1"},     {"A", "X", "B-1", "B-1"},
        {"Z", "X", "A-1", "D-1"},      // all codes: SKU first; the stock take: the barcode table first
        {"Z", "AC", "C-1", "C-1"},     {"Z", "EXTRA", "D-1", "D-1"}, {"Z", "NONE", "", ""},
        {"P", "BA", "", ""},
    };
    for (const Case &c : cases) {
        s.codeKind = c.codeKind;
        EXPECT_EQ(ResolveKey(sales, maps, s, c.code), c.salesKey) << c.codeKind.toStdString() << " " << c.code.toStdString();
        EXPECT_EQ(ResolveKey(take, maps, s, c.code), c.takeKey) << c.codeKind.toStdString() << " " << c.code.toStdString();
    }
    // several items matching the stock take's query give the lowest key
    ItemMaps two;
    // K-2 is added first and matches by SKU, K-1 second and by barcode. K-1 still wins, so neither
    // the order of adding nor the field matched decides.
    two.addItem(item("K-2", "Q", "B2", "A2"));
    two.addItem(item("K-1", "P1", "Q", "A1"));
    EXPECT_EQ(StockTakeAllCodesKey(two, "Q"), "K-1");

    // receiving: another code kind marks nothing; transfer out by extension
    bool noState = false;
    s.codeKind = "Q";
    // Q is none of the known code kinds. The result is of no interest here, only the flag that
    // says the record gets no state.
    ResolveKey(*FindValidationEntry("R"), maps, s, "X", &noState);
    EXPECT_TRUE(noState);
    s.codeKind = "P";
    s.extension = ".#TO";
    // With .#TO the scanned code is itself the item key, even though the code kind is P. With .#DO
    // the same item is found by its SKU, PB, and an extension that is neither sets the flag.
    EXPECT_EQ(ResolveKey(*FindValidationEntry("O"), maps, s, "B-1", &noState), "B-1");
    s.extension = ".#DO";
    EXPECT_EQ(ResolveKey(*FindValidationEntry("O"), maps, s, "PB", &noState), "B-1");
    s.extension = ".#DX";
    ResolveKey(*FindValidationEntry("O"), maps, s, "PB", &noState);
    EXPECT_TRUE(noState);
}

TEST(HandheldValidation, FileOfOnlyPostedRecords)
{
    ItemMaps maps;
    maps.addItem(item("A-1", "A", "BA", "AA"));
    ValidationSettings s;
    s.codeKind = "Z";
    // A-1 exists but has no balance row, so testing these records would give N. That they stay Y
    // shows that posted records are not tested at all.
    const auto out = ValidateRecords(*FindValidationEntry("T"), {rec("A", 1, "Y"), rec("A", 2, "Y")}, maps, s);
    EXPECT_EQ(out.counters.records, 2);
    EXPECT_EQ(out.counters.posted, 2);
    EXPECT_EQ(out.counters.passed + out.counters.notFound + out.counters.notPrepared + out.counters.inactive +
                  out.counters.notEnough,
              0);
    // Posted records get the placeholder -1 in place of a key, although code A could be resolved.
    EXPECT_EQ(out.keys, QStringList({"-1", "-1"}));
    EXPECT_EQ(out.states, std::vector<QString>({"Y", "Y"}));
}

TEST(HandheldValidation, KindsTestsInOrder)
{
    ItemMaps maps;
    maps.addItem(item("A-1", "A", "BA", "AA"));
    maps.addItem(item("OFF-1", "OFF", "BOFF", "AOFF", "NM", false));
    maps.addItem(item("NOROW-1", "NOROW", "BN", "AN", "NM", false));
    maps.addItem(item("SI-1", "SI", "BSI", "ASI", "SI"));
    maps.addItem(item("HM-1", "HM", "BHM", "AHM", "HM"));
    // The fields are balance, commitments and the prepared flag. OFF-1 is there but not prepared,
    // while NOROW-1 has no row at all; the stock take treats both as not prepared.
    maps.balances.insert("A-1", {10, 4, "Y"});
    maps.balances.insert("OFF-1", {10, 0, "N"});
    maps.balances.insert("P1-1", {100, 0, "Y"});
    maps.balances.insert("P2-1", {3, 0, "Y"});
    // One HM takes one P1-1 and two P2-1. The components need only balances, not items of their
    // own.
    maps.components["HM-1"] = {{"P1-1", 1}, {"P2-1", 2}};
    ValidationSettings on;
    on.notAllowInactive = true;
    on.promptNotEnough = true;
    struct Case {
        QString letter, codeKind, code;
        double qty;
        QString sub, expected;
    };
    // OFF is both unprepared and inactive: the stock take reports N, sales I. Delivery under B and
    // Z counts commitments, 10 - 4 = 6, so 8 is short and 6 passes, while under P and A 8 passes.
    // For E, 11 exceeds the balance of 10; for O, exactly 10 is enough. Two HM need four P2-1 and
    // only three are there; one HM needs two and passes. SI has no balance row and passes even
    // with 99.
    const Case cases[] = {
        // stock take: not prepared wins over inactive, quantities of zero pass
        {"T", "P", "OFF", 1, "", "N"},
        {"T", "P", "NOROW", 1, "", "N"},
        {"T", "P", "A", 0, "", "V"},
        {"T", "P", "NONE", 1, "", "E"},
        // receiving accepts zero and below; the others do not
        {"R", "P", "A", 0, "", "V"},
        {"R", "P", "A", -2, "", "V"},
        {"S", "P", "A", 0, "", "E"},
        {"P", "P", "A", -1, "", "E"},
        {"S", "P", "OFF", 1, "", "I"},
        // delivery: balance 10, commitments 4
        {"D", "P", "A", 8, "", "V"},
        {"D", "A", "AA", 8, "", "V"},
        {"D", "B", "BA", 8, "", "H"},
        {"D", "Z", "A", 8, "", "H"},
        {"D", "Z", "A", 6, "", "V"},
        {"D", "B", "BA", 50, "DR", "V"},   // a delivery return never is short
        {"E", "P", "A", 11, "", "H"},
        {"O", "P", "A", 10, "", "V"},
        // packages: the second component is short (3 < 2 x 2)
        {"E", "P", "HM", 2, "", "H"},
        {"E", "P", "HM", 1, "", "V"},
        {"D", "Z", "HM", 2, "", "H"},
        {"D", "Z", "SI", 99, "", "V"},
        {"N", "P", "SI", 99, "", "V"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh copy, so a sub-document such as DR cannot leak into the
        // next one.
        ValidationSettings s = on;
        s.codeKind = c.codeKind;
        s.subDocument = c.sub;
        // Letter O picks its lookup by extension and would give no state without a known one. With
        // .#DO it goes by the code kind.
        s.extension = ".#DO";
        EXPECT_EQ(stateOf(c.letter, rec(c.code, c.qty), maps, s), c.expected)
            << c.letter.toStdString() << " " << c.codeKind.toStdString() << " " << c.code.toStdString() << " " << c.qty;
    }
    // with the settings off, inactive and short items pass
    EXPECT_EQ(stateOf("S", rec("OFF", 1), maps), "V");
    EXPECT_EQ(stateOf("E", rec("A", 99), maps), "V");
}

TEST(HandheldValidation, CountersAndKeyList)
{
    ItemMaps maps;
    maps.addItem(item("A-1", "A", "BA", "AA"));
    // The balance is zero but the row is prepared, which is all the stock take asks for, so A
    // still passes.
    maps.balances.insert("A-1", {0, 0, "Y"});
    ValidationSettings s;
    s.codeKind = "Z";
    const auto out = ValidateRecords(*FindValidationEntry("T"),
                                     {rec("A", 1), rec("NONE", 1), rec("BA", 1, "Y"), rec("AA", 2, "V")}, maps, s);
    EXPECT_EQ(out.states, std::vector<QString>({"V", "E", "Y", "V"}));
    // Not found and already posted both give -1, so the list keeps one entry per record and an
    // index means the same record in keys, states and input.
    EXPECT_EQ(out.keys, QStringList({"A-1", "-1", "-1", "A-1"}));
    // A matches by SKU and AA by ALU, and AA's earlier V does not keep it from being counted anew.
    // With one not found and one posted, the counters add up to the four records.
    EXPECT_EQ(out.counters.passed, 2);
    EXPECT_EQ(out.counters.notFound, 1);
    EXPECT_EQ(out.counters.posted, 1);
}
