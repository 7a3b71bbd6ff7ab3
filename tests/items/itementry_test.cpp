// The item entry rules (type change, EAN completion, automatic code, linkage
// lists, tax codes, pictures, scale status), the searches and the store-level
// datasets, run on the item data module without the window.
#include "ItemFixture.h"

#include "items/ItemEntry.h"
#include "items/ItemSearch.h"
#include "items/ItemStoreViews.h"
#include "platform/db/Field.h"
#include "shell/UserLinkFilter.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <QSet>

namespace {

// Runs the item entry functions, the searches and the store-level datasets on a TdmStock of its
// own, checking returned values, messages and stored rows. A test first sets its switches and the
// user link globals and writes its rows, and then calls module(), which builds the data module
// from them. Several functions work on the module's current item, so a locate often comes before
// the call. The user link globals outlive a test and are put back in TearDown.
class EntryTest : public ItemTest {
protected:
    // The module is destroyed before the base fixture takes its turn, so that no dataset outlives
    // what it was opened on. A user link left set would restrict the items of the next test.
    void TearDown() override
    {
        dm.reset();
        UserLinkType = 0;
        UserLinkSQL.clear();
        UserLinkFilter.clear();
        ItemTest::TearDown();
    }
    // Takes the switches as they stand at the call. A second call replaces the module, and
    // references from the first one are then dangling.
    TdmStock &module()
    {
        dm = std::make_unique<TdmStock>(switches);
        return *dm;
    }
    // Builds the key as code-code, such as "A1-A1", the form the items of addItem have. A
    // different link code would leave the balance unconnected to its item.
    void balance(const QString &store, const QString &code, double qty)
    {
        db::exec(stk,
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {store, code, code, code + "-" + code, qty});
    }
    // An empty list means that the store has no balance row, which is different from a row whose
    // levels are all zero.
    QVariantList levels(const QString &store, const QString &key)
    {
        const std::vector<db::Row> r = db::rows(
            stk, "SELECT M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
            {store, key});
        return r.empty() ? QVariantList() : r.front();
    }

    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
};

// Like any full walk it moves the current row to the end, which matters for tests that go on to
// use the current item.
QStringList itemCodes(db::Dataset &d)
{
    QStringList list;
    for (d.first(); !d.eof(); d.next())
        list << d.fieldByName("M_PLUCODE").asString();
    return list;
}

} // namespace

// ---- type change ----------------------------------------------------------------------

TEST_F(EntryTest, TypeChangeGuardsFollowTheItemKind)
{
    // The last two arguments are row and column. Only -1, -1 makes a parent, and the children name
    // their parent in M_REMARK. P1 may still change although one item names it, while P2, named by
    // two, may not.
    addItem("P1", "CS", -1, -1);       // parent, one remark holder
    addItem("P2", "CS", -1, -1);       // parent, two children
    addItem("C1", "CS", -1, 0);        // row -1 but column 0: a child
    addItem("N1", "NM");
    addItem("N2", "NM");
    addItem("F1", "NF");
    addItem("X1", "NM");
    db::exec(app, "UPDATE MAS_STOCK SET M_REMARK = 'P1' WHERE M_PLUCODE = 'X1'");
    addItem("K1", "CS", 1, 1);
    addItem("K2", "CS", 1, 2);
    db::exec(app, "UPDATE MAS_STOCK SET M_REMARK = 'P2' WHERE M_PLUCODE IN ('K1', 'K2')");
    balance("S002", "N1", 4);          // another store: the sum covers every store
    balance("S001", "N2", 0);
    // Type NF may change with 9 pieces in stock, so the balance rule does not hold for it. The
    // same balance on N1's type would be refused.
    balance("S001", "F1", 9);
    const struct {
        const char *code;
        bool allowed;
        QString message;
        ui::Buttons buttons;
    } cases[] = {
        {"P1", true, {}, 0},
        {"P2", false, "Change Denied !\r\nCannot change to other type after Attribute and Size Child Items created.", ui::Ok},
        {"C1", false, "Change Denied !\r\nAttribute and Size child item cannot change to other type after created.", ui::Ok},
        {"N1", false, "Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to do Type change.", ui::Cancel},
        {"N2", true, {}, 0},
        {"F1", true, {}, 0},
    };
    // Built after all the rows are in, so its tables are opened on the complete data.
    TdmStock &m = module();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Dialogs are counted per case, so those of the case before have to go first. The balance
        // refusal offers only Cancel and needs that answer queued.
        env.dialogs().clear();
        if (c.buttons == ui::Cancel)
            env.dialogs().answer(ui::Cancel);
        // TypeChangeAllowed takes no code: it judges whichever item is current.
        ASSERT_TRUE(m.tblStock->locate("M_PLUCODE", c.code));
        EXPECT_EQ(TypeChangeAllowed(m), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
        } else {
            // Exactly one message: the first rule that refuses ends the check.
            ASSERT_EQ(env.dialogs().shown().size(), 1);
            EXPECT_EQ(env.dialogs().last(), c.message);
            EXPECT_EQ(env.dialogs().shown().front().type, ui::MsgType::Error);
            EXPECT_EQ(env.dialogs().shown().front().buttons, c.buttons);
        }
    }
}

TEST_F(EntryTest, SerialTrackingOnlyForCountableTypes)
{
    // The function expects the type's full text as shown to the user, not the two-letter code
    // stored in the item.
    for (const char *t : {"Normal Item", "Attribute & Size", "Countable Package", "Un-Countable Package"})
        EXPECT_TRUE(TypeAllowsSerials(t)) << t;
    for (const char *t : {"Plu With Price", "Plu With Weight", "Non Inventory Item", "Non Found PLU"})
        EXPECT_FALSE(TypeAllowsSerials(t)) << t;
}

// ---- EAN completion ---------------------------------------------------------------------

TEST_F(EntryTest, TypedCodesAreTrimmedAndCompletedByTheirOwnSwitches)
{
    const QString info = "Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n";
    // A code one digit short gets its check digit silently; a full-length code with a wrong one is
    // corrected with a message. For 400638133393 the digits weighted 1, 3, 1, 3 and so on add up
    // to 89, and 1 is missing to 90, hence 4006381333931. For 9638507 the weights start with 3,
    // the sum is 86 and the digit 4. Text of another length, such as 123456, is only trimmed.
    const struct {
        const char *switchName;
        const char *kind;
        QString typed, expected, message;
    } cases[] = {
        {"BARCODE_EAN_13", "B", "400638133393", "4006381333931", {}},
        {"PLU_CODE_EAN_13", "B", "400638133393", "400638133393", {}},     // another kind's switch
        {"BARCODE_EAN_13", "B", " 4006381333932 ", "4006381333931", info + "4006381333932 --> 4006381333931"},
        {"PLU_CODE_EAN_8", "P", "9638507", "96385074", {}},
        {"ALU_EAN_8", "A", "96385075", "96385074", info + "96385075 --> 96385074"},
        {"ALU_EAN_13", "A", "12AB", "12AB", {}},
        {"BARCODE_EAN_8", "B", " 123456 ", "123456", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + c.switchName);
        ItemSwitches s;
        // All six are switched off first, so that only the switch named in the case can have an
        // effect, whatever the defaults are.
        for (QString *sw : {&s.PLU_CODE_EAN_8, &s.PLU_CODE_EAN_13, &s.BARCODE_EAN_8, &s.BARCODE_EAN_13, &s.ALU_EAN_8,
                            &s.ALU_EAN_13})
            *sw = "F";
        // The last branch takes every name not listed before it, so a switch added to the cases
        // needs a branch of its own here.
        const QString name = c.switchName;
        (name == "PLU_CODE_EAN_8"    ? s.PLU_CODE_EAN_8
         : name == "PLU_CODE_EAN_13" ? s.PLU_CODE_EAN_13
         : name == "BARCODE_EAN_8"   ? s.BARCODE_EAN_8
         : name == "BARCODE_EAN_13"  ? s.BARCODE_EAN_13
         : name == "ALU_EAN_8"       ? s.ALU_EAN_8
                                     : s.ALU_EAN_13) = "T";
        env.dialogs().clear();
        EXPECT_EQ(CompleteTypedCode(s, c.kind, c.typed), c.expected);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
        } else {
            EXPECT_EQ(env.dialogs().last(), c.message);
            // An information, not an error: the entry goes on with the corrected code.
            EXPECT_EQ(env.dialogs().shown().front().type, ui::MsgType::Information);
        }
    }
}

// ---- automatic code ---------------------------------------------------------------------

TEST_F(EntryTest, NextItemCodeOfAPrefix)
{
    // Only codes of exactly prefix plus running digits count. With 2 + 4, 1299 is too short and
    // 12000007 too long, so 120005 is the highest and 120006 comes next. In the EAN-8 case
    // 12000058 has the running part 00005 and a check digit 8; the result 1200006 comes back
    // without a check digit. 12AB99 sorts above 120005 and stops the numbering, because no next
    // number can be made from it.
    const struct {
        const char *name;
        int prefixLength, digits;
        bool ean8;
        QStringList existing;
        QString prefix;
        std::optional<QString> code;
        QString message;
    } cases[] = {
        {"first code", 2, 4, false, {}, "12", "120001", {}},
        {"next after highest", 2, 4, false, {"120005", "120003", "1299", "12000007"}, "12", "120006", {}},
        {"wrong prefix length", 2, 4, false, {}, "123", std::nullopt, "Invalid Prefix !\r\nPrefix must be 2 digits."},
        {"letters in the running part", 2, 4, false, {"120005", "12AB99"}, "12", std::nullopt,
         "Not A Nemeric Value !\r\nLast Plu Code : 12AB99"},
        {"range full", 2, 4, false, {"129999"}, "12", std::nullopt, "Sku Code Full !\r\nLast Plu Code : 129999"},
        // 2 + 5 = 7 digits with EAN-8: only 8-character codes count, running part still 5 characters
        {"EAN-8 pattern", 2, 5, true, {"12000058", "1200009"}, "12", "1200006", {}},
        // a prefix is literal text in the pattern, never a wildcard
        {"wildcard prefix", 2, 4, false, {"1X0007"}, "1%", "1%0001", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty item table, since a code left by another case could
        // become the highest one.
        db::exec(app, "DELETE FROM MAS_STOCK");
        for (const QString &code : c.existing)
            addItem(code);
        ItemSwitches s;
        s.AUTO_PLUCODE_PREFIX = c.prefixLength;
        s.AUTO_PLUCODE_CODE = c.digits;
        s.PLU_CODE_EAN_8 = c.ean8 ? "T" : "F";
        env.dialogs().clear();
        // No code is returned as an empty optional, always together with a message in these cases;
        // a drawn code comes without one.
        EXPECT_EQ(NextItemCode(app, s, c.prefix), c.code);
        EXPECT_EQ(env.dialogs().last(), c.message);
    }
}

// Two workstations drawing codes of one prefix at the same moment, many
// draws each: no code is drawn twice, and a draw follows the codes saved by
// hand ahead of the counter.
TEST_F(EntryTest, TwoWorkstationsNeverDrawTheSameItemCode)
{
    // Enough draws on each side for the two to overlap many times.
    constexpr int Draws = 60;
    ItemSwitches s;
    s.AUTO_PLUCODE_PREFIX = 2;
    s.AUTO_PLUCODE_CODE = 5;
    testsupport::ThreadSafeDialogs dialogs;
    // Each side draws on a connection of its own, as two workstations would. Sharing one would not
    // test the locking between them.
    const db::Database a = db::connectDirect("AutoCodeA", env.dbFile("POSAPP"));
    const db::Database b = db::connectDirect("AutoCodeB", env.dbFile("POSAPP"));
    QStringList drawnA, drawnB;
    // The loop saves no item, so two draws cannot be kept apart by the highest saved code alone;
    // the counter has to move with each draw. A draw that fails adds nothing to the list and shows
    // up in the size check below.
    const auto drawing = [&s](db::Database app, QStringList *drawn) {
        return testsupport::guarded("draw", [app, drawn, &s] {
            for (int i = 0; i < Draws; ++i)
                if (const std::optional<QString> code = NextItemCode(app, s, "77"))
                    *drawn << *code;
        });
    };
    testsupport::together(drawing(a, &drawnA), drawing(b, &drawnB));
    db::disconnect("AutoCodeA");
    db::disconnect("AutoCodeB");
    // Checked before the codes, so that a failure shows the message that caused it.
    EXPECT_TRUE(dialogs.all().isEmpty()) << dialogs.all().join(" | ").toStdString();
    const QStringList all = drawnA + drawnB;
    ASSERT_EQ(all.size(), 2 * Draws);
    // A set keeps equal codes once, so a single duplicate makes it smaller than the list.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size()) << "a code was drawn twice";

    addItem("7700500");   // saved by hand, ahead of the counter
    // The 120 draws are far below 500, so the counter alone would give a lower number. The saved
    // code has to win, and 500 is followed by 501.
    EXPECT_EQ(NextItemCode(app, s, "77"), "7700501");
}

TEST_F(EntryTest, AutoCodePatternAddsTheCheckDigitPlaceOnlyForEanLengths)
{
    ItemSwitches s;
    // 2 + 10 digits are one short of an EAN-13, so the pattern gets an eleventh underscore for the
    // check digit. With 2 + 5 digits the switch has no effect. Each underscore matches exactly one
    // character.
    s.AUTO_PLUCODE_CODE = 10;
    s.PLU_CODE_EAN_13 = "T";
    EXPECT_EQ(AutoCodePattern(s, "20"), "20" + QString(11, '_'));
    s.PLU_CODE_EAN_13 = "F";
    EXPECT_EQ(AutoCodePattern(s, "20"), "20" + QString(10, '_'));
    s.AUTO_PLUCODE_CODE = 5;
    s.PLU_CODE_EAN_13 = "T";
    EXPECT_EQ(AutoCodePattern(s, "20"), "20" + QString(5, '_'));
}

// ---- linkage lists and caption look-ups ----------------------------------------------------

TEST_F(EntryTest, LinkageListsFollowTheUsersRestriction)
{
    // The number passed to LinkageListSql is compared with UserLinkType: kind 1 is restricted
    // here, while kinds 2 and 5 get their plain lists. The second argument picks the order, true
    // for the description and false for the code.
    UserLinkType = 1;
    UserLinkSQL = "Select * From Mas_Brand Where M_Code In ('B1')";
    // The order clause is joined on without a space. That is valid SQL after the closing bracket,
    // as the run at the end of the test confirms.
    EXPECT_EQ(LinkageListSql(1, true), "Select * From Mas_Brand Where M_Code In ('B1')Order By M_Desc");
    EXPECT_EQ(LinkageListSql(1, false), "Select * From Mas_Brand Where M_Code In ('B1')Order By M_CODE");
    EXPECT_EQ(LinkageListSql(2, false), "Select M_Code, M_Desc, M_ODesc From Mas_Category\r\nOrder By M_CODE");
    EXPECT_EQ(LinkageListSql(5, false), "Select M_Code, M_Desc, M_ODesc From Mas_Measurement\r\nOrder By M_Code");
    UserLinkType = 5;   // the unit of measure is never restricted
    EXPECT_EQ(LinkageListSql(5, true), "Select M_Code, M_Desc, M_ODesc From Mas_Measurement\r\nOrder By M_Desc");
    UserLinkType = 1;
    UserLinkSQL.clear();   // restricted kind but no rows
    EXPECT_EQ(LinkageListSql(1, true), "Select M_Code, M_Desc, M_ODesc From Mas_Brand\r\nOrder By M_Desc");
    // and the restricted statement runs
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B1', 'One')");
    // A second brand outside the restriction; without it an unrestricted list would give one row
    // as well.
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B2', 'Two')");
    // Set again because the step before had cleared it.
    UserLinkSQL = "Select * From Mas_Brand Where M_Code In ('B1')";
    EXPECT_EQ(db::rows(app, LinkageListSql(1, true)).size(), 1u);

    EXPECT_EQ(CaptionLookupOf("UOM").field, "M_STOCKPACK");
    // The capitals in the caption do not matter, and a caption without a look-up gives an empty
    // table name.
    EXPECT_EQ(CaptionLookupOf("Stock SHELF").table, "MAS_SHELF");
    EXPECT_TRUE(CaptionLookupOf("Price").table.isEmpty());
}

// ---- tax codes ------------------------------------------------------------------------------

TEST_F(EntryTest, AChosenOutputTaxCodeFillsItsGroupAndTicksItsTaxBox)
{
    // SR is an output code of group S, TX an input code of group Z. TAX2 belongs to the other tax
    // system and shares group S with SR, which is what leads from SR to the second tax box.
    for (const char *sql :
         {"INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_ACTIVE) "
          "VALUES ('G1', '1', 'SR', 'O', 'S', 'T')",
          "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_ACTIVE) "
          "VALUES ('G2', '1', 'TX', 'I', 'Z', 'T')",
          "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_GROUP, M_ACTIVE) VALUES ('TAX2', '2', 'S', 'T')"})
        db::exec(app, sql);
    addItem("A1");
    TdmStock &m = module();
    // The output table must list SR, and its GroupDesc is the readable text for group S.
    ASSERT_TRUE(m.tblTaxO->locate("M_TAX_SYMBOL", "SR"));
    EXPECT_EQ(m.tblTaxO->fieldByName("GroupDesc").asString(), "Standard-Rated");
    db::Table &item = *m.tblStock;
    item.edit();
    // Ticked beforehand to show that choosing a code also clears the boxes that do not belong to
    // it. SR turns T, -, -, - into F, T, F, F.
    item["M_TAX1"].setValue("T");
    FillOutputTax(m, item, "SR");
    EXPECT_EQ(item["M_GST_TRANS_OUTPUT"].asString(), "O");
    EXPECT_EQ(item["M_GST_TYPE_OUTPUT"].asString(), "S");
    EXPECT_EQ(QStringList({item["M_TAX1"].asString(), item["M_TAX2"].asString(), item["M_TAX3"].asString(),
                           item["M_TAX4"].asString()}),
              QStringList({"F", "T", "F", "F"}));
    FillOutputTax(m, item, "ZZ");   // unknown: cleared, boxes stay
    EXPECT_TRUE(item["M_GST_TRANS_OUTPUT"].isNull());
    EXPECT_TRUE(item["M_GST_TYPE_OUTPUT"].isNull());
    EXPECT_EQ(item["M_TAX2"].asString(), "T");
    // The input side fills its own pair of fields, from codes whose transaction is I.
    FillInputTax(m, item, "TX");
    EXPECT_EQ(item["M_GST_TRANS_INPUT"].asString(), "I");
    EXPECT_EQ(item["M_GST_TYPE_INPUT"].asString(), "Z");
    FillInputTax(m, item, "SR");    // an output code is not an input code
    EXPECT_TRUE(item["M_GST_TYPE_INPUT"].isNull());
    // The values were only needed in the edit buffer; nothing is posted.
    item.cancel();
}

// ---- pictures, open price and scale status ------------------------------------------------

TEST_F(EntryTest, PicturesOverTheLimitAreRefusedAndOnlyPlainNamesAreUsed)
{
    // The limit itself is still allowed: 1024000 of 1024000 passes. A limit of 0 does not mean
    // unlimited, as a file of 1 byte is already refused. An empty message stands for acceptance.
    const struct {
        qint64 size, limit;
        QString message;
    } sizes[] = {
        {1, 0, "File Over Size !\r\nPlease reduce the file size.\r\n\r\nGraphic File Size : 1 bytes\r\n"
               "Maximum File Size : 0 bytes"},
        {2048000, 1024000, "File Over Size !\r\nPlease reduce the file size.\r\n\r\nGraphic File Size : 2,048,000 bytes"
                           "\r\nMaximum File Size : 1,024,000 bytes"},
        {1024000, 1024000, {}},
        {0, 0, {}},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(PictureSizeRefusal(c.size, c.limit), c.message) << c.size << " " << c.limit;
    // STOCK_FILESIZE is in kilobytes
    ItemSwitches s;
    // 2 times 1024 gives 2048 bytes.
    s.STOCK_FILESIZE = 2;
    EXPECT_EQ(s.PictureSizeLimit(), 2048);

    for (const char *good : {"A1.jpg", "item 7.JPG"})
        EXPECT_TRUE(IsPlainPictureName(good)) << good;
    // The name is joined to the picture folder, so anything that could lead out of it is refused:
    // separators of either kind, a drive letter, the parent folder and the empty name.
    for (const char *bad : {"", "../A1.jpg", "..\\A1.jpg", "sub/A1.jpg", "sub\\A1.jpg", "/etc/passwd", "C:A1.jpg", ".."})
        EXPECT_FALSE(IsPlainPictureName(bad)) << bad;
    EXPECT_EQ(PictureFile("/pics", "A1.jpg"), "/pics/A1.jpg");
    // A refused name gives an empty path, so the caller never gets a path outside the folder.
    EXPECT_TRUE(PictureFile("/pics", "../secret.jpg").isEmpty());
}

TEST_F(EntryTest, OpenPriceAndScaleStatusTexts)
{
    // The status is a row of 20 digits in which the position carries the meaning: the first
    // argument sets the first digit, the second argument the second.
    EXPECT_EQ(OpenPriceStatus(true, false), "10000000000000000000");
    EXPECT_EQ(OpenPriceStatus(false, true), "01000000000000000000");
    // One digit for the sales mode, three for the shelf life with leading zeros, one for the date
    // flag, then zeros up to 20. So 1, 7 and 4 become 1 007 4.
    EXPECT_EQ(ScaleStatus(1, 7, 4), "10074000000000000000");
    EXPECT_EQ(ScaleStatus(0, 365, 0), "03650000000000000000");
    // The way back through the same positions: 1, then 120, then 4.
    const ScaleSettings back = ParseScaleStatus("11204000000000000000");
    EXPECT_EQ(back.salesMode, 1);
    EXPECT_EQ(back.shelfLife, 120);
    EXPECT_EQ(back.dateFlag, 4);
    // Lower-case switch values count like capitals. The type decides first: NM shows no scale
    // settings even with both switches on.
    EXPECT_TRUE(ScaleSettingsShown("PW", "f", "t"));
    EXPECT_TRUE(ScaleSettingsShown("PP", "T", "F"));
    EXPECT_FALSE(ScaleSettingsShown("NM", "T", "T"));
    EXPECT_FALSE(ScaleSettingsShown("PP", "F", "F"));
}

TEST_F(EntryTest, AnExtraBarcodeStampsTheItemWithTodayWithoutTime)
{
    addItem("A1");
    addItem("A2");
    // The item is named by its link key, not by its code. A2 is there to show that no other row is
    // touched.
    StampItemDate(app, "A1-A1", QDate(2024, 3, 7));
    EXPECT_EQ(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLULINKID = 'A1-A1'").toDateTime(),
              QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_TRUE(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLULINKID = 'A2-A2'").isNull());
}

// ---- searches --------------------------------------------------------------------------------

TEST_F(EntryTest, FastSearchFindsAnExtraBarcodeFirstThenCodeBarcodeOrAlu)
{
    addItem("A1");
    addItem("B1");
    addItem("C1");
    // A1 has 555 as its own barcode and B1 gets it as an extra one, so the same text fits two
    // items and the order of the look-ups decides.
    db::exec(app, "UPDATE MAS_STOCK SET M_BARCODE = '555', M_ALU = 'ALU-A' WHERE M_PLUCODE = 'A1'");
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('B1-B1', '555')");
    EXPECT_EQ(FastSearchKey(app, "555"), "B1-B1");     // the extra barcode wins
    EXPECT_EQ(FastSearchKey(app, "ALU-A"), "A1-A1");
    EXPECT_EQ(FastSearchKey(app, "C1"), "C1-C1");
    EXPECT_EQ(FastSearchKey(app, " C1"), "");           // the text is searched as given
    // The whole text is compared as one value. Put into the statement as it is, its condition
    // would be true for every item.
    EXPECT_EQ(FastSearchKey(app, "x' or '1'='1"), "");

    TdmStock &m = module();
    ItemSearch search(m, "P");
    // Unlike FastSearchKey, this also makes the found item the current one.
    EXPECT_TRUE(search.FastSearch("555"));
    EXPECT_EQ(m.tblStock->fieldByName("M_PLUCODE").asString(), "B1");
    EXPECT_FALSE(search.FastSearch("ZZZ"));
    EXPECT_EQ(env.dialogs().last(), "Code enter-ed not found !\n\rZZZ");
    EXPECT_EQ(env.dialogs().shown().back().type, ui::MsgType::Error);
    // an item outside the current filter is not made current, and nothing is said
    env.dialogs().clear();
    // C1 exists in the database, but the filtered table shows only A1. The key is found and the
    // move to it fails, which is why false comes back without the "not found" message.
    m.tblStock->setFilter("M_PLUCODE = 'A1'");
    m.tblStock->setFiltered(true);
    EXPECT_FALSE(search.FastSearch("C1"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(m.tblStock->fieldByName("M_PLUCODE").asString(), "A1");
}

TEST_F(EntryTest, ColumnFilterTextListsTheChoicesInTheirOrder)
{
    EXPECT_EQ(ColumnFilterText({}), "");
    ColumnFilterChoices c;
    // The choice holds the code followed by its text; only the part before the first space, CP,
    // goes into the condition.
    c.type = "CP Countable Package";
    c.brand = "B1";
    EXPECT_EQ(ColumnFilterText(c), "M_Brand = 'B1' and M_Type = 'CP' ");
    c.supplier = "S'1";
    c.department = "D1";
    // The order of the conditions is fixed and does not follow the order in which the choices were
    // set. The quote in S'1 is doubled to stay inside the literal.
    EXPECT_EQ(ColumnFilterText(c), "M_Brand = 'B1' and M_Department = 'D1' and M_Type = 'CP' and M_DEFAULT_SUPPLIER = 'S''1' ");
}

TEST_F(EntryTest, ColumnFilterReplacesTheUsersBrandRestrictionWhileItIsOn)
{
    // Two brands with one CP item each, so the brand restriction and the type filter pick
    // different pairs.
    addItem("A1");
    addItem("A2", "CP");
    addItem("B1");
    addItem("B2", "CP");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'BA' WHERE M_PLUCODE STARTING WITH 'A'");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'BB' WHERE M_PLUCODE STARTING WITH 'B'");
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('BA', 'Brand A')");
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('BB', 'Brand B')");
    UserLinkType = 1;
    UserLinkSQL = "Select * From Mas_Brand Where M_Code In ('BA')";
    // The filter text restricts the items and UserLinkSQL the brand list, so both have to describe
    // the same brands.
    UserLinkFilter = "(M_Brand='BA')";
    TdmStock &m = module();
    ItemSearch search(m, "D");
    search.ApplyUserLinkFilter();
    EXPECT_EQ(itemCodes(*m.tblStock), QStringList({"A1", "A2"}));
    EXPECT_EQ(m.tblBrand->recordCount(), 1);
    ColumnFilterChoices type;
    type.type = "CP Countable Package";
    search.ApplyColumnFilter(type);
    // B2 belongs to the brand the user is otherwise kept from, which shows that the two filters
    // are not combined. Combined, only A2 would be left.
    EXPECT_EQ(itemCodes(*m.tblStock), QStringList({"A2", "B2"}));
    // the trimming list shows the same items, description first
    db::Query &list = search.qryStock();
    EXPECT_EQ(list.field(0).name(), "M_DESC");
    EXPECT_EQ(list.recordCount(), 2);
    // Empty choices bring the user's own restriction back instead of showing all four items.
    search.ApplyColumnFilter({});
    EXPECT_EQ(itemCodes(*m.tblStock), QStringList({"A1", "A2"}));
    EXPECT_EQ(search.qryStock().recordCount(), 2);
    // an unrestricted user sees everything
    UserLinkType = 0;
    search.ApplyUserLinkFilter();
    EXPECT_EQ(itemCodes(*m.tblStock).size(), 4);
    // The filter is really off, not just one that every item passes.
    EXPECT_FALSE(m.tblStock->filtered());
}

// ---- store levels and shelves -----------------------------------------------------------------

TEST_F(EntryTest, OrderLevelsReachTheStoresBalanceRowAsWholeNumbers)
{
    addItem("A1");
    // Only S001 has a balance row, which the S002 step below relies on.
    balance("S001", "A1", 0);
    TdmStock &m = module();
    db::Table &reord = *m.tblStoreReord;
    reord.append();
    reord["M_STORE"].setValue("S001");
    reord["M_ORDQTY"].setValue(2.6);
    reord["M_MINLEVEL"].setValue(5);
    reord["M_NORMLEVL"].setValue(10);
    reord["M_MAXLEVEL"].setValue(20);
    reord.post();
    // The key was not set by the test: the new row takes it from the current item.
    EXPECT_EQ(reord["M_PLULINKID"].asString(), "A1-A1");
    EXPECT_EQ(reord["M_DATE_CREATE"].asDateTime(), Now());
    // 2.6 arrives as 3, while the other levels were whole already.
    EXPECT_EQ(levels("S001", "A1-A1"), QVariantList({3.0, 5.0, 10.0, 20.0}));
    // a store without a balance row is left alone
    reord.append();
    reord["M_STORE"].setValue("S002");
    reord["M_ORDQTY"].setValue(7);
    reord.post();
    // Still no row, so posting the levels updates a balance row but does not create one.
    EXPECT_TRUE(levels("S002", "A1-A1").isEmpty());
    // deleting the row zeroes the levels
    ASSERT_TRUE(reord.locate("M_STORE", "S001"));
    reord.remove();
    // The balance row itself stays, only its four levels go to zero.
    EXPECT_EQ(levels("S001", "A1-A1"), QVariantList({0.0, 0.0, 0.0, 0.0}));
    // no levels while the item itself is being typed
    m.tblStock->edit();
    const int before = reord.recordCount();
    // The append is broken off by an exception, and the table must be back in Browse with the same
    // number of rows, not left in a half-begun insert.
    EXPECT_THROW(reord.append(), db::Abort);
    EXPECT_EQ(reord.state(), db::Dataset::State::Browse);
    EXPECT_EQ(reord.recordCount(), before);
    m.tblStock->cancel();
}

TEST_F(EntryTest, WholeLevelsRoundHalvesToTheEvenNeighbour)
{
    // An exact half goes to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4. The last case
    // lies beyond 32 bits, so the result has to be a 64-bit number.
    const struct {
        double level;
        qint64 whole;
    } cases[] = {{2.6, 3}, {2.5, 2}, {3.5, 4}, {-1.5, -2}, {0.49, 0}, {5e9 + 0.5, 5000000000}};
    for (const auto &c : cases)
        EXPECT_EQ(stock::WholeLevel(c.level), c.whole) << c.level;
}

TEST_F(EntryTest, AChangedShelfKeepsTheOldOne)
{
    addItem("A1");
    TdmStock &m = module();
    db::Table &shelf = *m.tblStoreShelf;
    shelf.append();
    shelf["M_STORE"].setValue("S001");
    shelf["M_SHELF"].setValue("A1");
    shelf.post();
    EXPECT_EQ(shelf["M_CREATE"].asDateTime(), Now());
    // A new row has no shelf before it.
    EXPECT_TRUE(shelf["M_SHELF_OLD"].asString().isEmpty());
    shelf.edit();
    shelf["M_SHELF"].setValue("B2");
    shelf.post();
    // The old shelf is the value from before the edit, here A1, and is filled in while posting.
    EXPECT_EQ(shelf["M_SHELF_OLD"].asString(), "A1");
    shelf.edit();
    shelf.post();   // saved without a change: the old shelf stays
    EXPECT_EQ(shelf["M_SHELF_OLD"].asString(), "A1");
    // Read from the database, so the old shelf is known to be stored and not only shown in the
    // table.
    EXPECT_EQ(db::scalar(app, "SELECT M_SHELF_OLD FROM MAS_STOCK_SHELF WHERE M_SHELF = 'B2'").toString(), "A1");
}

// ---- stock views -------------------------------------------------------------------------------

TEST_F(EntryTest, StockViewTotalsAndTurnRates)
{
    // Both rates are percentages of the total in. For "half turned" that is 8 + 2 = 10 in, 5 out
    // and 4 sold, so 50 and 40. Plain sales do not count as out. With nothing received, a rate is
    // 100 if there was any movement of its kind and 0 if not, which avoids a division by zero.
    const struct {
        const char *name;
        StockCounters c;
        double in, out, sale, rate, saleRate;
    } cases[] = {
        {"sales without receipts", {.sale = 5}, 0, 0, 5, 0, 100},
        {"half turned", {.receive = 8, .adjust = 2, .transferOut = 5, .sale = 4}, 10, 5, 4, 50, 40},
        {"only out", {.returned = 3}, 0, 3, 0, 100, 0},
        {"only in", {.inbound = 4}, 4, 0, 0, 0, 0},
        {"nothing", {}, 0, 0, 0, 0, 0},
        {"package sale counts as out and sale", {.transferIn = 3, .packageSale = 1, .delivery = 1}, 3, 1, 2,
         100.0 / 3, 200.0 / 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StockTotals t = StockViewTotals(c.c);
        EXPECT_DOUBLE_EQ(t.totalIn, c.in);
        EXPECT_DOUBLE_EQ(t.totalOut, c.out);
        EXPECT_DOUBLE_EQ(t.totalSale, c.sale);
        EXPECT_DOUBLE_EQ(t.turnRate, c.rate);
        EXPECT_DOUBLE_EQ(t.saleRate, c.saleRate);
    }
    EXPECT_EQ(PurchaseStatusDesc("P"), "Updated");
    // A status without a text gives an empty string.
    EXPECT_EQ(PurchaseStatusDesc("L"), "");
}

TEST_F(EntryTest, StockViewsOfTheItemShowStoreNamesTotalsAndBalances)
{
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S001', 'Main Store', '1')");
    addItem("A1");
    // The expected figures come from this row: value 10 x 2.5 = 25, warehouse balance 10 - 3 = 7
    // without the goods on their way out, estimated balance 7 + 4 = 11 with those coming in, sale
    // rate 5 of 20 = 25.
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, "
             "S_TRANSIT_IN, S_TRANSIT_OUT, S_RECEIVE, S_SALE, S_YRECEIVE, S_YSALE) "
             "VALUES ('S001', 'A1', 'A1', 'A1-A1', 10, 2.5, 4, 3, 20, 5, 40, 30)");
    // Last month has a table of its own with other figures, so a view reading the wrong table
    // would be noticed: 2 out of 8 gives a turn of 25, and the value is 6 x 1.
    db::exec(stk,
             "INSERT INTO STK_MOVEMENT_LMTH (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, "
             "S_RECEIVE, S_TRFOUT) VALUES ('S001', 'A1', 'A1', 'A1-A1', 6, 1, 8, 2)");
    TdmStock &m = module();
    db::Table &soh = *m.tblSOH;
    ASSERT_FALSE(soh.isEmpty());
    EXPECT_EQ(soh["StoreDesc"].asString(), "Main Store");
    EXPECT_DOUBLE_EQ(soh["S_VALUE"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(soh["TotalBalWHS"].asFloat(), 7);
    EXPECT_DOUBLE_EQ(soh["TotalBalEST"].asFloat(), 11);
    EXPECT_DOUBLE_EQ(soh["TotalSaleRate"].asFloat(), 25);
    EXPECT_EQ(soh["TotalRate"].displayLabel(), " Turn (%)");

    ItemPeriodViews views(m);
    db::Query &month = views.tblSohLmth();
    ASSERT_EQ(month.recordCount(), 1);
    EXPECT_DOUBLE_EQ(month["TotalIn"].asFloat(), 8);
    EXPECT_DOUBLE_EQ(month["TotalRate"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(month["S_VALUE"].asFloat(), 6);
    // The year's view uses the S_Y columns of the current balance row: 30 sold of 40 received
    // gives 75, where the month's columns would give 25.
    db::Query &year = views.tblSohYTD();
    EXPECT_DOUBLE_EQ(year["TotalIn"].asFloat(), 40);
    EXPECT_DOUBLE_EQ(year["TotalSaleRate"].asFloat(), 75);
    // Nothing was stored for last year, and the view stays empty instead of showing a row of
    // zeros.
    EXPECT_EQ(views.tblSohLyr().recordCount(), 0);
}
