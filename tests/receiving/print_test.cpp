// The receiving note's print dialog and stock history: the PDF a posting
// writes without a window, read back as text (header fields, purchase-order
// fields only for a note taken from an order, lines, pages), the serial
// memo of "SN Tracking" and the template that follows the tick, the
// history of posted receiving lines narrowed by the ticks, and the line
// grid's look-ups of the note's items.
#include "ReceivingFixture.h"

#include "receiving/dlg_ReceivingDoc.h"
#include "receiving/dlg_ReceivingInfo.h"
#include "tests/platform/report/ReportTestUtil.h"

#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/UserLinkFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

using namespace receiving;

namespace {

// Gives the print and history tests a known print set-up: number pictures, form folder, PDF folder
// and recognisable store and item texts. The values sit in globals, database rows and an ini file,
// so a test sets any further switch before it builds the dialog or print data that reads it.
// TearDown then resets the switches that individual tests turn on.
class ReceivingPrintTest : public ReceivingTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the statements below are UPDATEs, which change
        // nothing unless store S01 and the items are already there.
        ReceivingTest::SetUp();
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.000";
        DEFAULT_REPORT_DESIGN = "T";
        FORM = root.filePath("forms");
        db::exec(sys(), "UPDATE MAS_STORE SET M_RECEIVE = 'RC', M_PURCHASE = 'PO', M_ADDR1 = 'Main Street 1'"
                        " WHERE M_CODE = 'S01'");
        // The look-up texts are built from the item code, so P1 gets ALU-P1 and Other P1, and a
        // look-up that lands on the wrong item is noticed. The unit is the same for all items.
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS', M_ALU = 'ALU-' || M_PLUCODE,"
                        " M_ODESC = 'Other ' || M_PLUCODE");
        env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + pdfRoot() + "\r\n");
    }
    void TearDown() override
    {
        // These are globals and outlive the fixture. A serial switch left at T or a link type left
        // at 2 would change the print dialog and the header clause in whichever test runs next in
        // the process.
        FORM.clear();
        SERIAL_NUMBER = "F";
        SN_COLUMN.clear();
        SN_LENGTH.clear();
        UserLinkType = 0;
        ReceivingTest::TearDown();
    }
    QString pdfRoot() const { return root.filePath("pdf"); }
    QString pdfOf(const QString &id) const
    {
        // The tests that print through the dialog hand it pdfRoot() alone and expect the file
        // here, so this must follow the dialog's own folder scheme: a year folder such as Y2026,
        // then Receiving, then the note's id.
        return pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()) + "/Receiving/" + id + ".pdf";
    }
    // Holds both the forms and the pdf folder, and is deleted with the fixture object, which
    // happens after TearDown.
    QTemporaryDir root;
};

} // namespace

TEST(ReceivingSerialMemo, RowsOfTheColumnCountAndTheirHeight)
{
    // Rows are the serials divided by the column count, rounded up, at 0.15 a row: 9 in 4 columns
    // give 3 rows and 0.45. Breaks count the full rows, so 8 in 4 columns end with a break after
    // the second row too. A column count of 0 behaves as one serial to a row, and no serials take
    // no height.
    const struct {
        int serials, column;
        int rows;
        double height;
        int breaks;
    } cases[] = {{9, 4, 3, 0.45, 2}, {8, 4, 2, 0.30, 2}, {1, 4, 1, 0.15, 0}, {0, 4, 0, 0, 0}, {3, 0, 3, 0.45, 3}};
    for (const auto &c : cases) {
        QStringList serials;
        for (int i = 1; i <= c.serials; ++i)
            serials << "SN" + QString::number(i);
        const SerialMemo memo = LineSerialMemo(serials, c.column, 6);
        EXPECT_EQ(memo.rows, c.rows) << c.serials << " serials, column " << c.column;
        EXPECT_NEAR(memo.height, c.height, 1e-9) << c.serials;
        EXPECT_EQ(memo.text.count('\r'), c.breaks) << memo.text.toStdString();
        EXPECT_EQ(memo.text.size(), c.serials * 6 + c.breaks) << "every serial padded to its width";
    }
    // The padding stays on the last serial of a row as well. C does not fill its row of two, so no
    // break follows it.
    EXPECT_EQ(LineSerialMemo({"A", "B", "C"}, 2, 3).text, "A  B  \rC  ");
}

TEST_F(ReceivingPrintTest, ThePostingsPdfCopyIsWrittenWithoutAWindow)
{
    const QString id = noteWith({3, 2});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = 'INV-778', S_REMARK = 'Pallet 4' WHERE S_ID = ?", {id});
    // The PDF is printed through the hook registered for document kind R, with no dialog built in
    // the test.
    const documents::RegisteredKind *kind = documents::FindKind("R");
    ASSERT_TRUE(kind);
    // This route is given a complete file path, so the test makes the folder itself; the dialog
    // tests pass a root folder instead.
    QDir().mkpath(QFileInfo(pdfOf(id)).path());
    ASSERT_TRUE(kind->hooks->printPdf(*dm, id, pdfOf(id)));
    ASSERT_TRUE(QFile::exists(pdfOf(id)));
    const QString text = reporttest::pdfText(pdfOf(id));
    for (const char *expected : {"STOCK RECEIVE", "[ SUPPLIER ]", "Supplier SUP1", "[ RECEIVED AT ]", "Store S01",
                                 "OUR REF NO :", "RC", "INVOICE NO :", "INV-778", "PAGE :", "1 of 1", "Pallet 4",
                                 "1.", "Item P1", "3.00", "PCS", "2.", "Item P2", "GRAND TOTAL :"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // a note not taken from an order prints no order fields
    EXPECT_FALSE(text.contains("P.O. NO :")) << text.toStdString();
    // An empty order number must not come out padded to ten zeros, the width of the order number
    // used in the next test.
    EXPECT_FALSE(text.contains("0000000000")) << text.toStdString();
    EXPECT_TRUE(logActions().contains("PrintDirec"));
    // a note that does not exist writes nothing
    EXPECT_FALSE(kind->hooks->printPdf(*dm, "S01-R-0000009999-S01", pdfOf("missing")));
}

TEST_F(ReceivingPrintTest, ANoteTakenFromAnOrderPrintsTheOrdersPrefixNumberAndDate)
{
    const QString id = noteWith({1});
    // The order is found through its reference number, which the note below carries in
    // S_REFNO_CALL. Day and month differ, so the expected 05/03/2026 also proves that the day is
    // printed first.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_REFNO, S_STORE_FROM, S_STATUS, S_DATE)"
                    " VALUES ('S01-P-0000000007-S01', 'P', '0000000007', 'S01', 'P', ?)",
             {QDateTime(QDate(2026, 3, 5), QTime(0, 0))});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000007' WHERE S_ID = ?", {id});
    dm->CurrentId = id;
    TdlgReceivingDoc dlg(*dm, id, pdfRoot());
    const QString pdf = dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_TRUE(QFile::exists(pdfOf(id)));
    const QString text = reporttest::pdfText(pdfOf(id));
    for (const char *expected : {"P.O. NO :", "PO", "0000000007", "05/03/2026"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(ReceivingPrintTest, SnTrackingPrintsEachLinesSerialsAndTheTemplateFollowsTheTick)
{
    // Set before the dialog is built, because the tick's visibility, the column count and the
    // serial width are checked straight after construction. The texts 4 and 8 must arrive there as
    // numbers.
    SERIAL_NUMBER = "T";
    SN_COLUMN = "4";
    SN_LENGTH = "8";
    const QString id = noteWith({9, 1});
    for (int i = 1; i <= 9; ++i)
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', ?)",
                 {id, "A" + QString::number(100 + i)});
    dm->CurrentId = id;
    TdlgReceivingDoc dlg(*dm, id, pdfRoot());
    EXPECT_FALSE(dlg.cbTracking->isHidden());
    EXPECT_EQ(dlg.SnColumn(), 4);
    EXPECT_EQ(dlg.SnLength(), 8);
    // The serial type is listed while the box is still unticked: here the section follows the
    // serial switch, and the tick decides which template prints.
    EXPECT_EQ(dlg.SectionName(), ReceivingSerialType);

    dlg.cbTracking->setChecked(true);
    ASSERT_FALSE(dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf).isEmpty());
    EXPECT_EQ(dlg.TemplateFile(), "Receiving SN.rtm");
    EXPECT_EQ(dlg.PrintType(), ReceivingSerialType);
    // FORM points into a temporary folder that started empty, so the template was put there in the
    // course of this test.
    EXPECT_TRUE(QFile::exists(QDir(FORM).filePath("Receiving SN.rtm")));
    QString text = reporttest::pdfText(pdfOf(id));
    EXPECT_EQ(text.count("SN :"), 1) << "only the line with serials\n" << text.toStdString();
    for (const char *serial : {"A101", "A104", "A105", "A108", "A109"})
        EXPECT_TRUE(text.contains(serial)) << serial << "\n" << text.toStdString();
    // four serials to a row: A101 .. A104 on one line, A105 starts the next
    const QStringList rows = text.split('\n');
    // Gives the first text row holding the serial, or -1. Two missing serials would compare as the
    // same row, which is why their presence is checked above.
    const auto rowOf = [&](const QString &serial) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).contains(serial))
                return i;
        return -1;
    };
    EXPECT_EQ(rowOf("A101"), rowOf("A104"));
    EXPECT_EQ(rowOf("A105") - rowOf("A101"), 1);
    EXPECT_EQ(rowOf("A109") - rowOf("A105"), 1);

    // unticked, the plain template prints although the variants were listed
    // for the serial type
    dlg.cbTracking->setChecked(false);
    ASSERT_FALSE(dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf).isEmpty());
    EXPECT_EQ(dlg.TemplateFile(), "Receiving.rtm");
    EXPECT_EQ(dlg.SectionName(), ReceivingSerialType) << "the variant list keeps its type";
    // The second print goes to the same path as the first, so the text has to be read again.
    text = reporttest::pdfText(pdfOf(id));
    EXPECT_FALSE(text.contains("SN :")) << text.toStdString();
    EXPECT_FALSE(text.contains("A101"));
}

TEST_F(ReceivingPrintTest, WithoutTheSerialSwitchTheTickIsHiddenAndThePlainTypeIsListed)
{
    const QString id = noteWith({1});
    dm->CurrentId = id;
    TdlgReceivingDoc dlg(*dm, id, QString());
    EXPECT_TRUE(dlg.cbTracking->isHidden());
    EXPECT_TRUE(dlg.BitBtnDirectPrint->isHidden()) << "no PDF folder, no DirectPrint";
    EXPECT_EQ(dlg.SectionName(), ReceivingPrintType);
    EXPECT_EQ(dlg.windowTitle(), "Document");
    // a ticked box that is not shown does not print serials
    dlg.cbTracking->setChecked(true);
    // A hidden check box can still be ticked from code, so Tracking() cannot go by the checked
    // state alone.
    EXPECT_FALSE(dlg.Tracking());
}

TEST_F(ReceivingPrintTest, SortBySkuCodeOrdersTheLinesByItemKey)
{
    const QString id = noteWith({1, 1, 1});
    // Turns the sequence numbers 1, 2, 3 into 9, 8, 7, so that line order and item order are
    // opposites; otherwise both loads would give the same list. The new numbers do not meet the
    // old ones while the rows change.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO = 10 - S_SEQNO WHERE S_ID = ?", {id});
    ReceivingPrintData data(sys(), app(), stk(), false, 0, 0);
    const auto items = [&](bool sorted) {
        // The same object is loaded twice, so a load has to replace the earlier lines; if it added
        // to them, the second list would hold six keys.
        data.Load(id, sorted);
        QStringList keys;
        db::MemoryDataset &l = data.lines();
        for (l.first(); !l.eof(); l.next())
            keys << l["S_PLULINKID"].asTrimmed();
        return keys;
    };
    EXPECT_EQ(items(false), (QStringList{"P3-1", "P2-1", "P1-1"}));
    EXPECT_EQ(items(true), (QStringList{"P1-1", "P2-1", "P3-1"}));
}

TEST_F(ReceivingPrintTest, TheHistoryListsPostedReceivingLinesNarrowedByTheTicks)
{
    db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                    " M_DOCUMENT_UPDATE) VALUES ('S02', 'Store S02', 'P1', 'T', 'F', '')");
    addSupplier("SUP2");
    // Makes a note with one line of item P1-1 and stamps the line's status, store and supplier by
    // SQL; no posting runs. The callers use a different quantity each time, so a quantity in the
    // results identifies its note.
    const auto posted = [&](const QString &supplier, double qty, const QString &store, const QString &status = "P") {
        const QString id = noteWith({qty}, supplier);
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = ?, S_STORE = ?, S_SUPPLIER = ?, S_COSTDISC = 1,"
                        " S_COSTTOTAL = 9 WHERE S_ID = ?",
                 {status, store, supplier, id});
        return id;
    };
    posted("SUP1", 1, "S01");
    posted("SUP2", 2, "S01");
    posted("SUP1", 3, "S02");
    posted("SUP1", 5, "S01", "H");   // held: never shown
    const QString current = posted("SUP1", 6, "S01");
    // Matches the current note's line in status, store, supplier and item, so the document kind
    // alone must keep its quantity of 7 out.
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STATUS, S_STORE, S_SUPPLIER, S_PLUCODE,"
                    " S_LINKCODE, S_PLULINKID, S_QTY) VALUES ('S01-P-1-S01', 1, 'P', 'P', 'S01', 'SUP1', 'P1', '1',"
                    " 'P1-1', 7)");   // an order line: not a receiving
    // The current note supplies the store and supplier named on the two ticks, so it is set before
    // the dialog is built.
    dm->CurrentId = current;
    TdlgReceivingInfo dlg(*dm);
    dlg.Fill("P1-1");
    EXPECT_EQ(dlg.windowTitle(), "Receiving - Stock History");
    EXPECT_EQ(dlg.CheckBox1->text(), "Only Store : [S01] : Store S01");
    EXPECT_EQ(dlg.CheckBox2->text(), "Only Supplier : [SUP1] : Supplier SUP1");
    const auto quantities = [&] {
        QVariantList values;
        db::Table &t = dlg.tblSLedgerInfo();
        for (t.first(); !t.eof(); t.next())
            values << t["S_QTY"].asFloat();
        return values;
    };
    // Without ticks the history spans stores and suppliers and includes the current note's own
    // line, 6. The held 5 and the order's 7 are absent.
    EXPECT_EQ(quantities(), (QVariantList{1.0, 2.0, 3.0, 6.0}));
    // The ticks combine: the first drops quantity 3 from store S02, the second drops quantity 2
    // from supplier SUP2.
    dlg.CheckBox1->setChecked(true);
    dlg.CheckBox2->setChecked(true);
    EXPECT_EQ(quantities(), (QVariantList{1.0, 6.0})) << "the same supplier's receipts at the same store";
    EXPECT_EQ(documents::NarrowedHistoryFilter(documents::PostedLinesFilter("R"), "S_Supplier", true, "SUP1", true, "S01"),
              "S_Document = 'R' and S_Status = 'P' and S_Supplier = 'SUP1' and S_Store = 'S01'");

    // the discount percent only when other costs of receiving are shown
    db::Table &t = dlg.tblSLedgerInfo();
    t.first();
    EXPECT_TRUE(t["Percentage"].isNull());
    set([](ReceivingSettings &s) { s.showOtherCost = true; });
    TdlgReceivingInfo shown(*dm);
    shown.Fill("P1-1");
    shown.tblSLedgerInfo().first();
    // Discount 1 and total 9 give 1 / (9 + 1) = 10 percent: the share is taken of the cost before
    // the discount, not of the total after it, which would give about 11.1.
    EXPECT_DOUBLE_EQ(shown.tblSLedgerInfo()["Percentage"].asFloat(), 10.0);
}

TEST_F(ReceivingPrintTest, TheHistorysAttributeSizeAndPercentageFollowTheirSwitches)
{
    const QString current = noteWith({1});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_COSTDISC = 1, S_COSTTOTAL = 9 WHERE S_ID = ?", {current});
    dm->CurrentId = current;
    // the switches of Setup.ini, and the other costs as the kind's settings hold them
    const struct {
        // The switches work independently. A lower-case t counts as on, while n, X and a missing
        // entry leave the attribute and size fields hidden. The third case has a percentage worked
        // out in a hidden column, the fourth a visible column with nothing in it.
        const char *setup;
        bool otherCost, shown, percentShown;
    } cases[] = {{"", false, false, false},
                 {"SHOW_ATTR_SIZE=n\r\nSHOW_PERCENTAGE_FIGURE_ALL=t\r\n", true, false, true},
                 {"SHOW_ATTR_SIZE=Y\r\n", true, true, false},
                 {"SHOW_ATTR_SIZE=X\r\nSHOW_PERCENTAGE_FIGURE_ALL=T\r\n", false, false, true}};
    for (const auto &c : cases) {
        // The file is rewritten and the setting changed before the round's own dialog is built, so
        // no case sees the switches of the one before.
        env.writeFile("Setup.ini", QString("[GENERAL]\r\n") + c.setup);
        set([&](ReceivingSettings &s) { s.showOtherCost = c.otherCost; });
        TdlgReceivingInfo dlg(*dm);
        dlg.Fill("P1-1");
        // The dialog is never shown, so isVisible() would be false in all cases; isVisibleTo()
        // tells whether the field would appear if the dialog were.
        EXPECT_EQ(dlg.wwDBEdit3->isVisibleTo(&dlg), c.shown) << c.setup;
        EXPECT_EQ(dlg.wwDBEdit4->isVisibleTo(&dlg), c.shown) << c.setup;
        // The percentage column is addressed by position, so a column added or moved before it in
        // the grid changes what this checks.
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(7), c.percentShown) << c.setup;
        db::Table &t = dlg.tblSLedgerInfo();
        ASSERT_EQ(t.recordCount(), 1);
        t.first();
        // Whether there is a value depends on the other-cost setting, not on the column being
        // visible.
        EXPECT_EQ(t["Percentage"].isNull(), !c.otherCost) << c.setup;
        if (c.otherCost)
            EXPECT_DOUBLE_EQ(t["Percentage"].asFloat(), 10.0);
    }
}

TEST_F(ReceivingPrintTest, TheLineGridLooksUpUnitAluOtherDescriptionAndBalances)
{
    const QString id = noteWith({1, 1});
    // P1 alone gets a balance row. With 3 of the 10 in transit out, BalanceWH is expected to be 10
    // - 3 = 7.
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_TRANSIT_OUT)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 10, 3)");
    // Refreshes the datasets and then finds P1's line again, so a value is not read from whatever
    // line the refresh left current.
    const auto row = [&](const QString &column) {
        db::Table &l = dm->tblSLedger();
        dm->RefreshDatasets();
        l.locate("S_PLULINKID", "P1-1");
        return l[column].value();
    };
    dm->SelectStore("S01");
    // Making the note the current header decides whose lines the line dataset holds, so it comes
    // before the first look-up.
    dm->tblMLedger().locate("S_ID", id);
    EXPECT_EQ(row("StockPack").toString(), "PCS");
    EXPECT_EQ(row("Alu").toString(), "ALU-P1");
    EXPECT_EQ(row("OtherDesc").toString(), "Other P1");
    EXPECT_TRUE(row("Balance").isNull()) << "balances show only with LAST_BALANCE_RECEIVE";
    set([](ReceivingSettings &s) { s.setup["LAST_BALANCE_RECEIVE"] = "T"; });
    // The changed setting takes effect on the line look-ups after this reset.
    dm->ResetLineLookups();
    EXPECT_DOUBLE_EQ(row("Balance").toDouble(), 10);
    EXPECT_DOUBLE_EQ(row("BalanceWH").toDouble(), 7);
    // an item without a balance row at the store shows none
    dm->tblSLedger().locate("S_PLULINKID", "P2-1");
    // Null rather than 0, so an item with no balance row can be told from one whose stock is used
    // up. Its unit is still found, as that comes from the item master.
    EXPECT_TRUE(dm->tblSLedger()["Balance"].isNull());
    EXPECT_EQ(dm->tblSLedger()["StockPack"].asTrimmed(), "PCS");
}

TEST_F(ReceivingPrintTest, AUserWithItemLinksSeesTheNotesHeOrByGroupHisGroupsNotes)
{
    UserLinkType = 0;
    EXPECT_EQ(dm->HeaderUserClause(), "");
    UserLinkType = 2;
    const QString user = CurrentSession().UserCode();
    // The clause starts with " and", so it can only be appended to a condition that is already
    // there; with link type 0 it is empty and adds nothing.
    EXPECT_EQ(dm->HeaderUserClause(), " and S_SALESPERSON = " + db::quoted(user));
    set([](ReceivingSettings &s) { s.setup["VIEW_DOCUMENT_BY_USERGROUP"] = "T"; });
    EXPECT_EQ(dm->HeaderUserClause(), " and S_APPROVE_NAME_1 = " + db::quoted(CurrentSession().Group()));
}

TEST(ReceivingTemplates, TheShippedTemplatesAreTheBuiltInLayouts)
{
    for (const bool serials : {false, true}) {
        const QString shipped =
            QDir(DRAVLIN_SCHEMA_DIR "/../reports/Form").absoluteFilePath(ReceivingTemplateFile(serials));
        ASSERT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
        // Both sides are turned into text by the same function, so the template contents are
        // compared and not the file's own formatting. A change to a built-in layout needs the same
        // change in its shipped file.
        EXPECT_EQ(report::templateToText(report::loadTemplate(shipped)), report::templateToText(ReceivingLayout(serials)));
    }
    // only the serial layout carries the serial memo under each line
    const auto hasMemo = [](const report::Template &tpl) {
        // Looks through the bands of the sub-reports by element name; a memo placed in a band
        // outside them would not be found.
        for (const report::SubReport &sub : tpl.subReports)
            for (const report::Band &band : sub.bands)
                for (const report::Element &e : band.elements)
                    if (e.name == "ppMemoSN")
                        return true;
        return false;
    };
    EXPECT_TRUE(hasMemo(ReceivingLayout(true)));
    EXPECT_FALSE(hasMemo(ReceivingLayout(false)));
}
