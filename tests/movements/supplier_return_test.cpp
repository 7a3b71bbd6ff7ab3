// The supplier return note: its tables, its entry and sum rules, its tools'
// guards, and its posting with the copy into the ledger on real databases.
#include "tests/support/HeldWrites.h"
#include "SupplierReturnFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/ExcelDoc.h"
#include "movements/ReturnPosting.h"
#include "movements/SupplierReturnRules.h"
#include "platform/db/Table.h"

using namespace documents;
using namespace movements;

namespace {

// column|type (S<length>, F double, I integer, T timestamp, D date, B text)|default|! for not null
const QStringList HeaderColumns{
    "S_ID|S35||!", "S_STORE_FROM|S6|''|!", "S_DOCUMENT|S1|''|!", "S_REFNO|S10|''|!", "S_STORE_KEY|S6|''|!",
    "S_REFNO_CALL|S10|''|", "S_STORE_TO|S6|''|", "S_SUPPLIER|S6|''|", "S_CUSTOMER|S20|''|", "S_DATE|T||",
    "S_SHIPDATE|T||", "S_REMARK|S40|''|", "S_DISCOUNT|F|0|", "S_TOTALDISC|F|0|", "S_COSTTTLDISC|F|0|",
    "S_COSTDISC|F|0|", "S_TOTAL|F|0|", "S_NETTOTAL|F|0|", "S_COSTTOTAL|F|0|", "S_COSTNETTTL|F|0|", "S_STATUS|S1|''|!",
    "S_VALIDDATE|T||", "S_USER|S6||", "S_SHIPDESC|S40||", "S_SHIP1|S40||", "S_SHIP2|S40||", "S_SHIP3|S40||",
    "S_SHIPTEL|S20||", "S_SHIPFAX|S20||", "S_SHIPPOST|S10||", "S_DEPOSIT|F|0|", "S_MEMO|B||", "S_UPDATE|T||",
    "S_TERMS|S20||", "S_SALESPERSON|S6|''|", "S_SHIPPTC|S20|''|", "S_PRINTLABEL|S1|''|", "S_SUB_DOCUMENT|S2|''|",
    "S_SETTLE|S1|'N'|", "S_TOARSYS|S1|'F'|", "S_QTY|F|0|", "S_TAXABLE|F|0|", "S_TAXRATE|F|0|", "S_TAXAMT|F|0|",
    "S_APPROVAL_1|S1|'F'|", "S_APPROVAL_2|S1|'F'|", "S_APPROVE_NAME_1|S6|''|", "S_APPROVE_NAME_2|S6|''|",
    "S_ASK_APPROVE|S2|'F'|", "S_CURRENCY|S6|''|", "S_LOCAL|F|0|", "S_FOREIGN|F|0|", "S_USER_POST|S6|''|",
    "S_DATETIME|T|'now'|", "S_LOCALCOST|F|0|", "S_LOCALCOSTDISC|F|0|", "S_LOCALCOSTTOTAL|F|0|", "S_GST_NO|S20|''|",
    "S_GST_AMT_S_O|F|0|", "S_GST_TAX_S_O|F|0|", "S_GST_AMT_Z_O|F|0|", "S_GST_TAX_Z_O|F|0|", "S_GST_AMT_E_O|F|0|",
    "S_GST_TAX_E_O|F|0|", "S_GST_AMT_O_O|F|0|", "S_GST_TAX_O_O|F|0|", "S_GST_AMT_S_I|F|0|", "S_GST_TAX_S_I|F|0|",
    "S_GST_AMT_Z_I|F|0|", "S_GST_TAX_Z_I|F|0|", "S_GST_AMT_E_I|F|0|", "S_GST_TAX_E_I|F|0|", "S_GST_AMT_O_I|F|0|",
    "S_GST_TAX_O_I|F|0|", "S_FREIGHTTTL|F|0|", "S_INVOICENO|S20||", "S_ACCTCODE|S20||", "S_INCL_GST|S2|'F'|",
    "S_ROUNDING|F|0|", "S_TRANSIT|S2||", "S_TRANSITDATE|D||", "S_PURCHASE|B||", "S_CONTAINER|S40||",
    "S_CONTAINER_SEAL|S40||", "S_RECEIVE_AMT|F|0|", "S_TRACKING|S40||",
};
// The order of the entries is part of what is tested, as they are compared with the table position
// by position. Each entry ends with its fourth part even when that is empty: "S_REASON|S40|''|"
// splits into S_REASON, S40, '' and an empty text, so the column may be null. A default of '' is
// an empty SQL string, while nothing between the bars means the column has no default.
const QStringList LineColumns{
    "S_ID|S35||!", "S_PLUCODE|S40||!", "S_LINKCODE|S40||!", "S_QTY|F|0|", "S_COST|F|0|", "S_PRICE|F|0|",
    "S_DISCOUNT|F|0|", "S_COSTDISC|F|0|", "S_TOTAL|F|0|", "S_COSTTOTAL|F|0|", "S_RECVUNIT|F|0|", "S_SALEUNIT|F|0|",
    "S_SELQTY|F|0|", "S_DUEQTY|F|0|", "S_SENTQTY|F|0|", "S_PLULINKID|S56||", "S_SEQNO|I||!", "S_SEQNO_CALL|I||",
    "S_STORE|S6|''|!", "S_DATE|T||", "S_DOCUMENT|S1|''|", "S_STORE_TO|S6|''|", "S_REASON|S40|''|", "S_LABELQTY|F|0|",
    "S_AVGCOST|F|0|", "S_SUPPLIER|S6|''|", "S_CUSTOMER|S20|''|", "S_STATUS|S1|''|", "S_REFNO|S10|''|",
    "S_DEFAULT_PRICE|F|0|", "S_BARCODE|S40|''|", "S_MEMO|B||", "S_CURRENCY|S6|''|", "S_LOCAL|F|0|", "S_FOREIGN|F|0|",
    "S_BALQTY|F|0|", "S_LOCALCOST|F|0|", "S_LOCALCOSTDISC|F|0|", "S_LOCALCOSTTOTAL|F|0|", "S_FOC|F|0|",
    "S_EXPIRED|T||", "S_CONTAINERDESC|S40|''|", "S_STOCKNO|S40|''|", "S_GST_AMT_O|F|0|", "S_GST_PCN_O|F|0|",
    "S_GST_TAX_O|F|0|", "S_GST_CODE_O|S4|''|", "S_GST_TRANS_O|S4|''|", "S_GST_TYPE_O|S4|''|", "S_GST_AMT_I|F|0|",
    "S_GST_PCN_I|F|0|", "S_GST_TAX_I|F|0|", "S_GST_CODE_I|S4|''|", "S_GST_TRANS_I|S4|''|", "S_GST_PRICE|F|0|",
    "S_GST_COST|F|0|", "S_GST_TYPE_I|S4|''|", "S_FREIGHT|F|0|", "S_INVOICENO|S20||", "S_ACCTCODE|S20||",
    "S_DESC|S40||", "S_COLOR|S10||", "S_SIZE|S10||", "S_BRAND|S10||", "S_CATEGORY|S10||", "S_DEPARTMENT|S10||",
    "S_GROUP|S10||", "S_INVOICENO_CALL|S40||", "S_QTY_PER_BOX|F|0|", "S_CBM_PER_CARTON|F|0|", "S_CARTONTOTAL|F|0|",
    "S_CBMTOTAL|F|0|", "S_ETD|D||", "S_ETA|D||", "S_TRANSIT|S2||", "S_TRANSITDATE|D||", "S_RECEIVE_DATE|T||",
    "S_RECEIVE_TOTAL|F|0|", "S_RECEIVE_DOC|S4|''|", "S_CONTAINER_SEAL|S40||", "S_TRACKING|S40||",
};

// A column as the database describes it, put into the same notation as the lists above so that
// both sides compare as plain text.
struct CatalogueColumn {
    QString type, defaultValue;
    bool notNull = false;
};

// Turns Firebird's field type code into the letter used in the lists. Fixed and varying text both
// become S with the length, so the test does not tell CHAR from VARCHAR; for the other types the
// length is ignored.
QString typeOf(int fbType, int length)
{
    switch (fbType) {
    case 14:
    case 37: return "S" + QString::number(length);
    case 27: return "F";
    case 8: return "I";
    case 35: return "T";
    case 12: return "D";
    case 261: return "B";
    }
    // A type the lists have no letter for comes back as its code, for example "?16". That equals
    // no entry, so the comparison fails and the message shows which code was found.
    return "?" + QString::number(fbType);
}

} // namespace

// Adds the reading of Firebird's system tables to the note's fixture, so that the tables checked
// are those of the same stock database the other tests post into.
class SupplierReturnSchemaTest : public SupplierReturnTest {
protected:
    // Gives the columns in table order as a list of pairs, not as a map, because the caller
    // compares positions as well as names. An unknown table gives an empty list.
    std::vector<std::pair<QString, CatalogueColumn>> catalogue(const QString &table)
    {
        std::vector<std::pair<QString, CatalogueColumn>> columns;
        // A column takes its default and its not-null flag from its own row or else from its
        // domain, so COALESCE asks the column first. The length in characters goes before the
        // length in bytes, since in a multi-byte character set the two differ. TRIM takes off the
        // padding of the system tables' names.
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE,"
                                         " COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH),"
                                         " COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE),"
                                         " COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0)"
                                         " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                                         " WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION",
                                         {table})) {
            QString def = r.at(3).toString().trimmed();
            // The catalogue keeps the default as it was written, keyword included: "DEFAULT 0" has
            // to become "0" to match the lists. A column without a default gives an empty text
            // here and stays empty.
            def.remove(QRegularExpression("^DEFAULT\\s+", QRegularExpression::CaseInsensitiveOption));
            // Both spellings stand for the time of the insert, so they are brought to the one the
            // lists use.
            if (def.compare("CURRENT_TIMESTAMP", Qt::CaseInsensitive) == 0)
                def = "'now'";
            columns.push_back({r.at(0).toString(), {typeOf(r.at(1).toInt(), r.at(2).toInt()), def, r.at(4).toInt() != 0}});
        }
        return columns;
    }
    // The fields of an index in key order. An index that does not exist gives an empty list, which
    // fails against the expected fields instead of passing unnoticed.
    QStringList indexSegments(const QString &index)
    {
        QStringList fields;
        for (const db::Row &r : db::rows(stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ?"
                                                " ORDER BY RDB$FIELD_POSITION",
                                         {index}))
            fields << r.at(0).toString();
        return fields;
    }
    // Compares one table with its list, column by column. The ASSERT inside leaves this helper and
    // not the test that called it, so a wrong column count in the first table still lets the
    // second one be checked.
    void expectTable(const QString &table, const QStringList &expected)
    {
        const auto found = catalogue(table);
        // The loop below reads the found columns by the positions of the expected ones, so a
        // shorter table has to stop here or it would be read past its end.
        ASSERT_EQ(found.size(), size_t(expected.size())) << table.toStdString();
        for (int i = 0; i < expected.size(); ++i) {
            const QStringList want = expected[i].split('|');
            const auto &[name, c] = found[size_t(i)];
            const std::string what = (table + "." + want[0]).toStdString();
            EXPECT_EQ(name, want[0]) << "column " << i + 1 << " of " << table.toStdString();
            EXPECT_EQ(c.type, want[1]) << what;
            EXPECT_EQ(c.defaultValue, want[2]) << what;
            EXPECT_EQ(c.notNull, want[3] == "!") << what;
        }
    }
};

TEST_F(SupplierReturnSchemaTest, TheNoteTablesHaveTheirColumnsKeysAndIndexInTableOrder)
{
    expectTable("AP_SRF", HeaderColumns);
    expectTable("AP_SRF_DETAIL", LineColumns);
    // The index behind a primary key is looked up through the constraint's name, so the test does
    // not depend on what the index itself is called.
    const QString pk = "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?"
                       " AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'";
    EXPECT_EQ(indexSegments(db::scalar(stk(), pk, {"PK_AP_SRF"}).toString()), QStringList{"S_ID"});
    EXPECT_EQ(indexSegments(db::scalar(stk(), pk, {"PK_AP_SRF_DETAIL"}).toString()),
              (QStringList{"S_ID", "S_PLUCODE", "S_LINKCODE", "S_SEQNO"}));
    EXPECT_EQ(indexSegments("IDX_SRFDETAIL_INVOICENOCALL"),
              (QStringList{"S_REFNO", "S_PLUCODE", "S_INVOICENO_CALL", "S_SEQNO"}));
    // Firebird may leave the index type null for an ascending index, hence the COALESCE to 0; a
    // descending one has 1.
    EXPECT_EQ(db::scalar(stk(), "SELECT COALESCE(RDB$INDEX_TYPE, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?",
                         {"IDX_SRFDETAIL_INVOICENOCALL"}).toInt(), 0) << "ascending";
    // the copy carries every column into the ledger column of its name
    for (const auto &[from, to] : {std::pair{"AP_SRF", "STK_MLEDGER"}, std::pair{"AP_SRF_DETAIL", "STK_SLEDGER"}}) {
        // The check goes one way: the ledger may have columns the note lacks, but a note column
        // missing from the ledger would have nowhere to be copied to.
        const QStringList ledger = TableColumns(stk(), to);
        for (const QString &c : TableColumns(stk(), from))
            EXPECT_TRUE(ledger.contains(c)) << to << " lacks " << c.toStdString();
    }
}

// ---- sums and line rules --------------------------------------------------------------------

TEST_F(SupplierReturnTest, HeaderSumsCountTheInputTaxAndFollowTheLines)
{
    // The expected figures are worked by hand. In the first case 1 x 100 and 2 x 50 make 200
    // before tax, 6 percent adds 6 to each line, and the sub-total is 212. In the second the line
    // without a group still brings its 106 into the 212, but group S sees just the other line's
    // 100 and 6.
    auto dm = module("N");
    struct Case {
        const char *what;
        std::vector<LineInput> lines;
        // costTotal has the tax in it. groupTaxSum is the tax over the four groups S, Z, E and O
        // together, which shows that tax of a line without a group has not slipped into another
        // group.
        double costTotal, groupAmtS, groupTaxS, groupTaxSum;
    };
    const std::vector<Case> cases{
        {"two lines of 100 at 6 percent", {taxed("P1", 1, 100, 6, "S"), taxed("P2", 2, 50, 6, "S")}, 212, 200, 12, 12},
        {"a line of no group adds its tax to the sub-total only",
         {taxed("P1", 1, 100, 6, "S"), taxed("P2", 1, 100, 6, "")}, 212, 100, 6, 6},
    };
    for (const Case &c : cases) {
        const QString id = noteOf(*dm, "S01", c.lines);
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTTOTAL", id), c.costTotal) << c.what;
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTNETTTL", id), c.costTotal) << c.what;
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_GST_AMT_S_I", id), c.groupAmtS) << c.what;
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_GST_TAX_S_I", id), c.groupTaxS) << c.what;
        // The expression is summed by the database, so the four group columns are checked in one
        // reading: 12 in the first case and 6 in the second.
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_GST_TAX_S_I + S_GST_TAX_Z_I + S_GST_TAX_E_I + S_GST_TAX_O_I", id),
                         c.groupTaxSum) << c.what;
        EXPECT_DOUBLE_EQ(value("AP_SRF", "S_QTY", id), value("AP_SRF_DETAIL", "SUM(S_QTY)", id)) << c.what;
        EXPECT_EQ(count("STK_MLEDGER", id), 0) << "a held note stays out of the ledger";
    }

    // the sub-total depreciation stays when the last line goes
    const QString id = noteOf(*dm, "S01", {taxed("P1", 1, 100, 6, "S")});
    // The depreciation is written by SQL, past the note's own save, so the totals have to be
    // worked again explicitly. The net is then 100 + 6 - 10 = 96.
    db::exec(stk(), "UPDATE AP_SRF SET S_COSTTTLDISC = 10 WHERE S_ID = ?", {id});
    HeldTotals(*dm, id);
    EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTNETTTL", id), 96);
    // No HeldTotals call follows, so the zeros below show that deleting a line works the header
    // sums again by itself.
    ASSERT_TRUE(dm->DeleteLine(id, "H", 1));
    for (const char *sum : {"S_COSTTOTAL", "S_COSTDISC", "S_QTY", "S_LOCALCOSTTOTAL", "S_GST_AMT_S_I", "S_GST_TAX_S_I"})
        EXPECT_DOUBLE_EQ(value("AP_SRF", sum, id), 0) << sum;
    // With no lines left the sub-total is 0, and the depreciation kept on the header leaves 0 - 10
    // = -10.
    EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTNETTTL", id), -10);
}

// Works on an open line in the dataset, where setting one field changes another at once, before
// anything is saved.
TEST_F(SupplierReturnTest, TheLineWorksItsTotalAndItsUnitCostEachFromTheOther)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 12.5)});
    // The note has to be on hand in the Hold folder's datasets and be the current one before its
    // lines are used. The two ASSERTs after that stop the test if the line table is closed or
    // empty, since edit() needs a row.
    dm->SelectFolder(Folder::Hold);
    dm->RefreshDatasets();
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &lines = dm->tblSLedger();
    ASSERT_TRUE(lines.active());
    ASSERT_FALSE(lines.isEmpty());
    lines.edit();
    lines["S_COSTDISC"].setValue(5.0);
    // Quantity times unit cost less the line's discount: 4 x 12.5 - 5 = 45.
    lines["S_QTY"].setValue(4.0);
    EXPECT_DOUBLE_EQ(lines["S_COSTTOTAL"].asFloat(), 45);
    // Now the other way round: the discount is added back before dividing, so (90 + 5) / 4 = 23.75
    // becomes the unit cost.
    lines["S_COSTTOTAL"].setValue(90.0);
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 23.75);
    EXPECT_DOUBLE_EQ(lines["S_COSTTOTAL"].asFloat(), 90) << "the two rules do not call each other";
    // a total typed at quantity 0 leaves the unit cost
    lines["S_QTY"].setValue(0.0);
    lines["S_COSTTOTAL"].setValue(70.0);
    // No unit cost can be worked from a division by 0, so the last one worked, 23.75, has to
    // survive both the quantity of 0 and the new total.
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 23.75);
    // The row is still being edited; cancelling drops the trial values so that none of them is
    // saved.
    lines.cancel();
}

// No line is edited here: posting the header row alone has to bring the new supplier onto both
// lines. The race test of the same rule adds a second workstation; this one checks the plain save.
TEST_F(SupplierReturnTest, AChangedSupplierOfASavedHeaderGoesOntoTheLines)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 2)});
    dm->SelectFolder(Folder::Hold);
    dm->RefreshDatasets();
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    dm->tblMLedger().edit();
    dm->tblMLedger()["S_SUPPLIER"].setValue("S00007");
    dm->tblMLedger().post();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_SUPPLIER = 'S00007'", {id}).toInt(), 2);
}

// ---- entry ----------------------------------------------------------------------------------

TEST_F(SupplierReturnTest, AnItemEnteredTakesItsCostAndTheSuppliersTaxOrIsRefused)
{
    // Sets up the three things the entry rules look at: an item marked as attribute-and-size, a
    // supplier with input tax defaults, and the setting in Setup.ini. All of it is in place before
    // the module is made.
    addItem("CS1", "CS", 1);
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = 'C1' WHERE M_PLUCODE = 'CS1'");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_GST_CODE_INPUT = 'SR', M_GST_TRANS_INPUT = 'I', M_GST_TYPE_INPUT = 'S'"
                    " WHERE M_CODE = 'S01'");
    // Opened for appending so that the settings already in the file stay. Closing it flushes the
    // new lines to disk before other code reads the file.
    QFile setup(env.appPath() + "/Setup.ini");
    ASSERT_TRUE(setup.open(QIODevice::Append));
    setup.write("[GENERAL]\r\nSHOW_GST_ALL=T\r\n");
    setup.close();
    auto dm = module("N");
    // Two notes that differ in their supplier: S01 has the tax defaults set above, S0 is the
    // supplier without a tax number.
    const QString taxedNote = noteOf(*dm, "S01");
    const QString plainNote = noteOf(*dm, "S0");
    struct Case {
        const char *what;
        QString note, code;
        int row, col;
        bool accepted;
        // An empty message on a case that is not accepted means a silent refusal. For such cases
        // the cost and tax are placeholders that the loop never compares.
        QString message;
        double cost, tax;
    };
    // The tax of the first case is 6 percent of the item's cost: 2.5 x 0.06 = 0.15. P1 appears
    // twice, and the row and column of -1 are what turn the same code from accepted into refused.
    const std::vector<Case> cases{
        {"a registered supplier's code", taxedNote, "P1", 0, 0, true, "", 2.5, 0.15},
        {"a supplier without tax number: no tax", plainNote, "P2", 0, 0, true, "", 4, 0},
        {"an attribute-and-size item stops the entry", taxedNote, "CS1", 0, 0, false, "", 0, 0},
        {"a picked attribute-and-size parent", taxedNote, "P1", -1, -1, false, "", 0, 0},
        {"an unknown code", taxedNote, "NOPE", 0, 0, false, "Sku Code Not Found !", 0, 0},
    };
    for (const Case &c : cases) {
        // Cleared for each case; otherwise a message left from an earlier case would be taken for
        // this one's.
        env.dialogs().clear();
        const ReturnItemEntry entry = EnterSupplierReturnItem(*dm, c.note, c.code, c.row, c.col);
        EXPECT_EQ(entry.outcome == ReturnItemEntry::Outcome::Accepted, c.accepted) << c.what;
        EXPECT_EQ(env.dialogs().last(), c.message) << c.what;
        if (!c.accepted)
            continue;
        EXPECT_DOUBLE_EQ(entry.line.qty, 1) << c.what;
        EXPECT_DOUBLE_EQ(entry.line.cost, c.cost) << c.what;
        // The tax travels among the line's extra column values, not in a member of its own. If the
        // column is absent the tax counts as 0, so the case without tax passes either way.
        double tax = 0;
        for (const auto &[column, v] : entry.line.values)
            if (column == "S_GST_TAX_I")
                tax = v.toDouble();
        EXPECT_DOUBLE_EQ(tax, c.tax) << c.what;
    }
    // the list's alternate barcode wins over the item's own
    EXPECT_EQ(EnterSupplierReturnItem(*dm, taxedNote, "P1", 0, 0, "ALT-1").line.barcode, "ALT-1");
}

// ---- tools' guards ----------------------------------------------------------------------------

TEST_F(SupplierReturnTest, IssueTaxAndDepreciationKeepToHeldNotes)
{
    // The tax tool is used twice on one note: first while it is held, then after its status has
    // been changed. The figures of the first use show in the second that nothing moved.
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('Stock_Return_Setting', 'Issue_Tax', 'TX|6')");
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 100)});
    ASSERT_TRUE(SupplierReturnIssueTax(*dm, id, "TX", "6"));
    // On a line of 1 x 100 at 6 percent the taxable amount is 100, the tax 6 and the cost with tax
    // 106. The header's sub-total below follows to 106 in the same call.
    for (const auto &[column, expected] : std::initializer_list<std::pair<const char *, double>>{
             {"S_GST_AMT_I", 100}, {"S_GST_PCN_I", 6}, {"S_GST_TAX_I", 6}, {"S_GST_COST", 106}})
        EXPECT_DOUBLE_EQ(value("AP_SRF_DETAIL", column, id), expected) << column;
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_KEYNAME = 'Issue_Tax'").toString(), "TX|6");
    EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTTOTAL", id), 106);
    EXPECT_TRUE(SupplierReturnDepreciationAllowed(*dm, id));

    // The status is changed by SQL, behind the module's back, so the tools must find it in the
    // database and not rely on the note having been held a moment ago.
    db::exec(stk(), "UPDATE AP_SRF SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    EXPECT_FALSE(SupplierReturnIssueTax(*dm, id, "TX", "9")) << "a note not held: the button does nothing";
    // Still 6 and not 9: the refused call has left the line's rate alone.
    EXPECT_DOUBLE_EQ(value("AP_SRF_DETAIL", "S_GST_PCN_I", id), 6);
    EXPECT_FALSE(SupplierReturnDepreciationAllowed(*dm, id));
    // One message for two refused calls: the tax tool refuses silently, and the text comes from
    // the depreciation check.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
}

// The last argument tells a header being inserted (true) from one being edited (false). The
// exchange rate columns S_LOCAL and S_FOREIGN are given in the second case and have to be left out
// in the first.
TEST_F(SupplierReturnTest, ANewNotesSupplierGivesTaxNumberAndCurrencyButNotTheRate)
{
    const Values inserting = SupplierValues(app(), "S00007", true);
    const Values editing = SupplierValues(app(), "S00007", false);
    // Looks for the column's name alone; the value given for it is not checked.
    auto has = [](const Values &v, const QString &column) {
        return std::any_of(v.begin(), v.end(), [&](const auto &p) { return p.first == column; });
    };
    EXPECT_TRUE(has(inserting, "S_GST_NO") && has(inserting, "S_CURRENCY"));
    EXPECT_FALSE(has(inserting, "S_LOCAL") || has(inserting, "S_FOREIGN"));
    EXPECT_TRUE(has(editing, "S_LOCAL") && has(editing, "S_FOREIGN"));
}

// Four rows go in and two lines come out: the heading and the unknown code are passed over without
// stopping the import, so P2, which stands after the unknown code, still arrives.
TEST_F(SupplierReturnTest, ExcelInSkipsUnknownCodesAndTakesTheItemsCostForAnEmptyField)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01");
    std::vector<ImportRow> rows;
    // Rows are numbered from 0, and the heading takes that number, so the first row with an item
    // is number 1.
    int number = 0;
    for (const QStringList &cells : {QStringList{"Sku", "Qty", "Cost"}, QStringList{"P1", "3", ""},
                                     QStringList{"NOPE", "1", "9"}, QStringList{"P2", "2", "7.5"}}) {
        ImportRow row;
        row.number = number++;
        row.cells = cells;
        rows.push_back(row);
    }
    EXPECT_EQ(ExcelIn(*dm, id, rows, ReturnSettings()), 2);
    EXPECT_EQ(count("AP_SRF_DETAIL", id), 2);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COST FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_PLUCODE = 'P1'", {id}).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COST FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_PLUCODE = 'P2'", {id}).toDouble(), 7.5);
    // 3 x 2.5 + 2 x 7.5 = 22.5. The first cost is the item's own, taken because the cell was
    // empty; the second is the one in the sheet.
    EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTTOTAL", id), 3 * 2.5 + 2 * 7.5);
}

// ---- posting --------------------------------------------------------------------------------

namespace {
// A note's value and its copy's: a date goes into a ledger timestamp.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null matches null and nothing else, so a null that turned into an empty text or a 0 on its
    // way into the ledger counts as a difference.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // One side being a plain date is enough to compare by the day, since the timestamp made from
    // it carries a time part that the date has not.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a == b;
}
} // namespace

// Two lines are used, one with tax and one without, so that both filled and unfilled tax columns
// go through the copy.
TEST_F(SupplierReturnTest, APostedNoteIsCopiedIntoTheLedgerColumnByColumn)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {taxed("P1", 2, 10, 6, "S"), line("P2", 1, 4)});
    // These header values are set by SQL after the lines exist. The posting itself therefore has
    // to bring the account code and the date onto the lines, where the date becomes S_EXPIRED.
    db::exec(stk(), "UPDATE AP_SRF SET S_ACCTCODE = 'AC-9', S_REMARK = 'back to them', S_DATE = ? WHERE S_ID = ?",
             {QDateTime(QDate(2024, 3, 15), QTime(0, 0)), id});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join('|').toStdString();

    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "P");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0) << "the note moves no stock";
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_STATUS = 'P'"
                                " AND S_ACCTCODE = 'AC-9' AND CAST(S_EXPIRED AS DATE) = '2024-03-15'", {id}).toInt(), 2);
    // every column of the note and its lines is in the ledger copy
    for (const auto &[from, to, key] : {std::tuple{"AP_SRF", "STK_MLEDGER", "S_ID"},
                                        std::tuple{"AP_SRF_DETAIL", "STK_SLEDGER", "S_SEQNO"}}) {
        // The column list comes from the note's table and is used for both queries, so position c
        // means the same column on both sides even though the ledger table has its own order.
        // Sorting by S_SEQNO pairs the lines in the same way.
        const QStringList columns = TableColumns(stk(), from);
        const QString list = columns.join(", ");
        const auto own = db::rows(stk(), "SELECT " + list + " FROM " + QString(from) + " WHERE S_ID = ? ORDER BY " + key, {id});
        const auto copy = db::rows(stk(), "SELECT " + list + " FROM " + QString(to) + " WHERE S_ID = ? ORDER BY " + key, {id});
        // The rows of the copy are read by the index of the note's rows, so a missing line must
        // end the test here.
        ASSERT_EQ(own.size(), copy.size()) << to;
        for (size_t r = 0; r < own.size(); ++r)
            for (int c = 0; c < columns.size(); ++c)
                EXPECT_TRUE(sameValue(own[r].at(c), copy[r].at(c))) << to << "." << columns[c].toStdString();
    }
    EXPECT_EQ(logActions().mid(logActions().size() - 1), QStringList{"Post"});
}

// Two postings of one note: with "N" it ends locked (L), with "Y" it ends posted (P). The ledger
// gets a copy at the first already, so the second has to replace it.
TEST_F(SupplierReturnTest, ALockedNoteIsCopiedLockedAndItsPostingReplacesTheCopy)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 4)});
    PostingSettings lock = posting("N");
    lock.pdfFolder = env.appPath();   // no PDF for a locked note all the same
    ASSERT_EQ(DocumentPosting(*dm, lock).Update(id), PostingResult::Done);
    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "L");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "L");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'L'", {id}).toInt(), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_STATUS = 'L'", {id}).toInt(), 2);
    EXPECT_EQ(logActions().last(), "Lock");
    EXPECT_TRUE(QDir(env.appPath()).entryList({"*.pdf"}, QDir::Files, QDir::NoSort).isEmpty());

    // the master's texts change before the posting, which refreshes them
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = 'Renamed P1' WHERE M_PLUCODE = 'P1'");
    // Without updateLedgerDesc there would be no reason for the text to change: the line was
    // written before the item was renamed, so the new name in the ledger shows that the master was
    // read again.
    PostingSettings post = posting("Y");
    post.updateLedgerDesc = true;
    // The "L" names the status the note is in now; the calls without it start from a held note.
    ASSERT_EQ(DocumentPosting(*dm, post).Update(id, "L"), PostingResult::Done) << env.dialogs().texts().join('|').toStdString();
    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "P");
    // One header and, below, two lines. Had the second posting added to the first copy in place of
    // replacing it, there would be more.
    EXPECT_EQ(count("STK_MLEDGER", id), 1);
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'P'", {id}).toInt(), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DESC FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE = 'P1'", {id}).toString(),
              "Renamed P1");
}

// S0 has no tax number, so the symbol from the settings must replace whatever the lines carry,
// including the 6 percent line of group S.
TEST_F(SupplierReturnTest, ASupplierWithoutTaxNumberGetsTheNonTaxSymbolOnEveryLine)
{
    struct Case {
        const char *what;
        QString symbol;
        QString trans, group;
    };
    addTax("T4", "XX", "E", 0, "F");
    const std::vector<Case> cases{{"an active input code", "nr", "I", "O"}, {"a symbol not active", "XX", "", ""}};
    for (const Case &c : cases) {
        hooks->returnSettings.nonGstTaxCode = c.symbol;
        auto dm = module("N");
        const QString id = noteOf(*dm, "S0", {taxed("P1", 1, 10, 6, "S"), line("P2", 1, 4)});
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << c.what;
        // Both lines must match in the note and in the ledger copy, hence 2. COALESCE lets a null
        // count as the empty text the second case expects.
        for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
            EXPECT_EQ(db::scalar(stk(), QString("SELECT COUNT(*) FROM ") + table + " WHERE S_ID = ? AND S_GST_CODE_I = ?"
                                        " AND COALESCE(S_GST_TRANS_I, '') = ? AND COALESCE(S_GST_TYPE_I, '') = ?",
                                 {id, c.symbol.toUpper(), c.trans, c.group})
                          .toInt(),
                      2)
                << c.what << " " << table;
    }
    // a registered supplier's lines keep their codes
    auto dm = module("N");
    // The setting still holds XX from the last case, so it is the supplier's tax number, and not a
    // missing setting, that protects the code SR here.
    const QString id = noteOf(*dm, "S01", {taxed("P1", 1, 10, 6, "S")});
    db::exec(stk(), "UPDATE AP_SRF_DETAIL SET S_GST_CODE_I = 'SR' WHERE S_ID = ?", {id});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    EXPECT_EQ(column("AP_SRF_DETAIL", "S_GST_CODE_I", id), "SR");
}

// The note starts with a date well in the past, so finding today on the lines and in the ledger
// proves that the posting changed it. The lines' S_EXPIRED has to follow the new date, not the one
// the note was saved with.
TEST_F(SupplierReturnTest, ThePostingDateMovesTheLinesExpiryWhenTheSettingAsks)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2)});
    db::exec(stk(), "UPDATE AP_SRF SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2024, 3, 15), QTime(0, 0)), id});
    PostingSettings s = posting();
    s.replaceDocDate = true;
    ASSERT_EQ(DocumentPosting(*dm, s).Update(id), PostingResult::Done);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"System Presetted Document Date Save To Today Date !"});
    for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(db::scalar(stk(), QString("SELECT CAST(S_EXPIRED AS DATE) FROM ") + table + " WHERE S_ID = ?", {id}).toDate(),
                  QDate::currentDate()) << table;
    EXPECT_EQ(db::scalar(stk(), "SELECT CAST(S_DATE AS DATE) FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDate(),
              QDate::currentDate());
}

// Four notes that must be refused before anything is written: each stays held, has no ledger
// header and produces exactly one message.
TEST_F(SupplierReturnTest, APostingIsRefusedWithItsMessageAndWritesNothing)
{
    auto dm = module("N");
    struct Case {
        const char *what;
        // A function and not a ready-made id, because a case may also change the store's setting,
        // and that must happen when its turn comes.
        std::function<QString()> note;
        QString message;
    };
    // The order matters: the first case switches the store off for documents, and the second
    // switches it on again for itself and those after it. Moved or removed, the second would leave
    // the others refused for the store.
    const std::vector<Case> cases{
        {"a store not set up for documents",
         [&] {
             const QString id = noteOf(*dm, "S01", {line("P1", 1, 2)});
             db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F' WHERE M_CODE = 'S01'");
             return id;
         },
         "Access Denied !\n\rStore Setting Error"},
        {"no supplier",
         [&] {
             db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'T' WHERE M_CODE = 'S01'");
             return noteOf(*dm, "", {line("P1", 1, 2)});
         },
         "Supplier Code Empty !\r\nPlease key in the supplier code."},
        {"no lines", [&] { return noteOf(*dm, "S01"); }, "Item Not Found !"},
        {"neither supplier nor lines: the supplier is asked for first", [&] { return noteOf(*dm, ""); },
         "Supplier Code Empty !\r\nPlease key in the supplier code."},
    };
    for (const Case &c : cases) {
        const QString id = c.note();
        // Cleared after the note has been made, so that the comparison sees the messages of the
        // posting alone.
        env.dialogs().clear();
        EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Refused) << c.what;
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "H") << c.what;
        EXPECT_EQ(count("STK_MLEDGER", id), 0) << c.what;
    }
}

// Follows one month's counter through four ways of getting a number: posting a note, a return
// outwards, the tool on a held note, and posting a note that already has one.
TEST_F(SupplierReturnTest, CreditNoteNumbersShareTheReturnsMonthlySequence)
{
    auto dm = module("N");
    const QDateTime march(QDate(2024, 3, 15), QTime(0, 0));
    hooks->returnSettings.autoCnSupplier = "ALL";
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2)});
    // The month in the number comes from the note's date, so the date is set before posting: 15
    // March 2024 gives CN-2403.
    db::exec(stk(), "UPDATE AP_SRF SET S_DATE = ? WHERE S_ID = ?", {march, id});
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    EXPECT_EQ(column("AP_SRF", "S_INVOICENO", id), "CN-2403/0001");
    EXPECT_EQ(column("AP_SRF_DETAIL", "S_INVOICENO", id), "CN-2403/0001");
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", id), "CN-2403/0001");
    // The counter is a row of its own, kept under '2403' in the store column and 'C' as the
    // document; after the first note it holds the last number given, 1.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = '2403' AND S_DOCUMENT = 'C'")
                  .toString().trimmed(), "1");
    // the next return outwards of that month
    auto ret = module("E");
    // The return is not posted: its date and status are set directly, and the number is then asked
    // for by hand. Getting 0002 shows that it draws on the same counter as the note.
    const QString returnId = ret->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ?, S_STATUS = 'P' WHERE S_ID = ?", {march, returnId});
    EXPECT_EQ(AssignCreditNote(*ret, returnId, CreditNoteCall()), "CN-2403/0002");

    // "Auto C/N No." numbers a held note; a note with a number keeps it
    const QString held = noteOf(*dm, "S00002", {line("P1", 1, 2)});
    db::exec(stk(), "UPDATE AP_SRF SET S_DATE = ? WHERE S_ID = ?", {march, held});
    EXPECT_EQ(SupplierReturnCreditNote(*dm, held, hooks->returnSettings), "CN-2403/0003");
    // The second call finds the number already there and gives back an empty text, without using
    // up another one.
    EXPECT_EQ(SupplierReturnCreditNote(*dm, held, hooks->returnSettings), "");
    // The setting is still "ALL" here, so the posting would number this note if it had no number;
    // keeping 0003 shows that it looks first.
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(held), PostingResult::Done);
    EXPECT_EQ(column("STK_MLEDGER", "S_INVOICENO", held), "CN-2403/0003");

    // the setting names the suppliers numbered at posting
    hooks->returnSettings.autoCnSupplier = "S00001,S00007";
    std::map<QString, bool> numbered;
    for (const QString supplier : {"S00001", "S00007", "S00002"}) {
        const QString note = noteOf(*dm, supplier, {line("P1", 1, 2)});
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(note), PostingResult::Done);
        numbered[supplier] = !column("AP_SRF", "S_INVOICENO", note).isEmpty();
    }
    // S00002 is missing from the list, so its note is posted all the same but stays without a
    // number.
    EXPECT_EQ(numbered, (std::map<QString, bool>{{"S00001", true}, {"S00002", false}, {"S00007", true}}));
}

// The failure is made inside the database, part-way through the posting, so what is tested is the
// undoing of work already done and not a check made beforehand.
TEST_F(SupplierReturnTest, ACopyTheLedgerRefusesRollsThePostingBack)
{
    db::exec(stk(), "CREATE EXCEPTION E_TEST_NO_COPY 'the ledger refuses the copy'");
    // The trigger refuses P2 alone and lets P1 through, so the ledger counts of 0 further down
    // also cover a line the ledger would have accepted.
    db::exec(stk(), "CREATE TRIGGER T_TEST_NO_COPY FOR STK_SLEDGER BEFORE INSERT AS BEGIN"
                    " IF (NEW.S_PLUCODE = 'P2') THEN EXCEPTION E_TEST_NO_COPY; END");
    hooks->returnSettings.autoCnSupplier = "ALL";
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 4)});
    // RolledBack and not Refused: the posting had begun when it failed. The database's own text is
    // shown to the user, followed by the notice of the roll back.
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::RolledBack);
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().last().contains("the ledger refuses the copy"));
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back."));
    EXPECT_EQ(column("AP_SRF", "S_STATUS", id), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM AP_SRF_DETAIL WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt(), 2);
    EXPECT_EQ(count("STK_MLEDGER", id), 0);
    EXPECT_EQ(count("STK_SLEDGER", id), 0);
    EXPECT_EQ(logActions().mid(logActions().size() - 2), (QStringList{"Post", "Roll Back"}));
    // The number is the one thing that outlives the roll back, so a later posting of this note
    // finds it already numbered.
    EXPECT_FALSE(column("AP_SRF", "S_INVOICENO", id).isEmpty()) << "the credit-note number stays consumed";
}

// Takes one note through the statuses L, T, H and T again, then deletes it. After the steps
// checked, the note's two tables and the ledger's two must show the same status or the same number
// of rows.
TEST_F(SupplierReturnTest, BackEraseAndDeleteKeepTheLedgerCopyInStep)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P1", 1, 2), line("P2", 1, 4)});
    ASSERT_EQ(DocumentPosting(*dm, posting("N")).Update(id), PostingResult::Done);
    // a locked note is erased once the installation posts stock
    ASSERT_EQ(DocumentPosting(*dm, posting("Y")).Erase(id, "L"), PostingResult::Done);
    for (const char *table : {"AP_SRF", "STK_MLEDGER"})
        EXPECT_EQ(column(table, "S_STATUS", id), "T") << table;
    for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(db::scalar(stk(), QString("SELECT COUNT(*) FROM ") + table + " WHERE S_ID = ? AND S_STATUS = 'T'", {id}).toInt(), 2)
            << table;
    // Back brings the erased note to held, and its ledger copy stays in place with status H
    // instead of being removed.
    ASSERT_EQ(DocumentPosting(*dm, posting("N")).Back(id), PostingResult::Done);
    for (const char *table : {"AP_SRF", "STK_MLEDGER", "AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(column(table, "S_STATUS", id), "H") << table;

    // a delete refused half-way keeps everything
    ASSERT_EQ(DocumentPosting(*dm, posting("N")).Erase(id, "H"), PostingResult::Done);
    db::exec(stk(), "CREATE EXCEPTION E_TEST_NO_DELETE 'the header stays'");
    // The trigger stops the deletion of the note's header. Whatever was deleted before that point,
    // in any of the four tables, must be there again after the error.
    db::exec(stk(), "CREATE TRIGGER T_TEST_NO_DELETE FOR AP_SRF BEFORE DELETE AS BEGIN EXCEPTION E_TEST_NO_DELETE; END");
    EXPECT_THROW(dm->DeleteDocument(id), db::DbError);
    for (const char *table : {"AP_SRF", "STK_MLEDGER"})
        EXPECT_EQ(count(table, id), 1) << table;
    for (const char *table : {"AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(count(table, id), 2) << table;
    // With the trigger gone the same call succeeds, which also shows that the failed attempt left
    // the note fit to be deleted.
    db::exec(stk(), "DROP TRIGGER T_TEST_NO_DELETE");
    ASSERT_TRUE(dm->DeleteDocument(id));
    for (const char *table : {"AP_SRF", "STK_MLEDGER", "AP_SRF_DETAIL", "STK_SLEDGER"})
        EXPECT_EQ(count(table, id), 0) << table;
}

// Types into a new, unsaved row. A wrong code must leave that row usable, because the right code
// is then typed into the same one.
TEST_F(SupplierReturnTest, ACodeTypedIntoALineBringsTheItemOrIsRefused)
{
    auto dm = module("N");
    const QString id = noteOf(*dm, "S01", {line("P2", 1, 4)});
    dm->SelectFolder(Folder::Hold);
    dm->RefreshDatasets();
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &lines = dm->tblSLedger();
    lines.append();
    // The refusal reaches the caller as db::Abort after the message has been shown, and the field
    // is left empty, not holding the wrong code.
    EXPECT_THROW(lines["S_PLUCODE"].setValue("NOPE"), db::Abort);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Sku Code Not Found !"});
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "");
    // The item brings its link code, the joined key P1-1, a quantity of 1 and its cost of 2.5,
    // from which the line's total of 1 x 2.5 follows.
    lines["S_PLUCODE"].setValue("P1");
    EXPECT_EQ(lines["S_LINKCODE"].asTrimmed(), "1");
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_DOUBLE_EQ(lines["S_QTY"].asFloat(), 1);
    EXPECT_DOUBLE_EQ(lines["S_COST"].asFloat(), 2.5);
    EXPECT_DOUBLE_EQ(lines["S_COSTTOTAL"].asFloat(), 2.5);
    // Saving the row also works the header sums again: 4 for the P2 line already there plus 2.5
    // makes 6.5.
    lines.post();
    EXPECT_EQ(count("AP_SRF_DETAIL", id), 2);
    EXPECT_DOUBLE_EQ(value("AP_SRF", "S_COSTTOTAL", id), 6.5);
}
