// The movement documents' print dialog: the variant bookkeeping, the
// refusals, the serial memo, the PDF names and folders, and the PDFs of
// every kind read back as text.
#include "MovementFixture.h"

#include "movements/dlg_MovementPrint.h"
#include "tests/masters/ListingOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using movements::PrintMemberOf;

namespace {

// Each test builds a document with document(), then either opens a TdlgMovementDoc on it and
// presses its buttons through their click handlers, or calls the free functions that print without
// the dialog. Results are read from Report.ini, the template folder, the recorded dialogs, the log
// and the text of the written PDFs. Settings are process-wide variables that SetUp fills, so a
// test changes them before it creates the dialog that should see them.
class PrintTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        addStore("S02");
        // The supplier and store S02 exist because document() puts both into each header it makes.
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP1', 'First Supplier')");
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.000";
        // Serial printing is off by default; a test of the serial titles sets this to "T" itself
        // before it opens the dialog.
        SERIAL_NUMBER = "F";
        COST_METHOD = "AVERAGE";
        DEFAULT_REPORT_DESIGN = "T";
        SN_COLUMN = "4";
        SN_LENGTH = "12";
        // Templates are written to this folder when they are first needed, so it points into the
        // temporary directory that goes away with the fixture.
        FORM = root.filePath("forms");
    }
    void TearDown() override
    {
        FORM.clear();
        SERIAL_NUMBER.clear();
        SN_COLUMN.clear();
        SN_LENGTH.clear();
        MovementTest::TearDown();
    }

    // A document of the kind with lines P1 and P2 (and n more of P1), its
    // status set.
    std::unique_ptr<TdmMovement> document(const QString &letter, const QString &status = "P", int extraLines = 0,
                                          const QString &subDocument = QString(), const QString &invoice = QString())
    {
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        std::vector<documents::LineInput> lines = {line("P2", 2, 4.0), line("P1", 3, 2.5)};
        for (int i = 0; i < extraLines; ++i)
            lines.push_back(line("P1", 1, 2.5));
        EXPECT_TRUE(dm->AddLines(id, "H", lines));
        const QString table = dm->kind().headerTable;
        // The status is changed only after the lines are in, since they are added to a held
        // document. The totals are planted here and not computed, so 1234.5 is a value the printed
        // page can be searched for.
        db::exec(stk(), "UPDATE " + table + " SET S_STATUS = ?, S_SUPPLIER = 'SUP1', S_STORE_TO = 'S02',"
                        " S_INVOICENO = ?, S_COSTTOTAL = 1234.5, S_COSTNETTTL = 1200 WHERE S_ID = ?",
                 {status, invoice, id});
        if (!subDocument.isEmpty())
            db::exec(stk(), "UPDATE " + table + " SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {subDocument, id});
        // The dialog and the direct print are given only the module, so the document to print has
        // to be its current one.
        dm->CurrentId = id;
        return dm;
    }
    // Numbers are padded to three digits, giving SN001 to SN011 for a count of 11. Equal length
    // keeps a text search for one serial from matching the start of another.
    void addSerials(const QString &id, int seqNo, const QString &plulinkid, int count)
    {
        for (int i = 1; i <= count; ++i)
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {id, seqNo, plulinkid, QString("SN%1").arg(i, 3, 10, QChar('0'))});
    }
    // Names a folder that is not created here, so a test can tell from its absence that a refused
    // print wrote nothing.
    QString pdfRoot() const { return root.filePath("pdf"); }

    QTemporaryDir root;
};

TEST_F(PrintTest, ThePrintCommandRefusesAnUnpostedDocumentWithoutTheRight)
{
    const struct {
        const char *status;
        bool right;
        bool refused;
    } cases[] = {{"H", false, true}, {"T", false, true}, {"E", false, true}, {"P", false, false},
                 {"L", false, false}, {"H", true, false}};
    // Statuses P and L print without the right; H, T and E do not. With the right a held document
    // prints too.
    for (const auto &c : cases)
        EXPECT_EQ(movements::PrintRefusal(c.status, c.right).isEmpty(), !c.refused) << c.status;
    EXPECT_EQ(movements::PrintRefusalText,
              "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");
    // through the entry: an error box and no dialog
    auto dm = document("E", "H");
    EXPECT_FALSE(movements::ShowMovementPrint(nullptr, dm->description(), *dm, movements::PrintMode::Dialog, ""));
    EXPECT_EQ(env.dialogs().last(), movements::PrintRefusalText);
}

TEST_F(PrintTest, TheSerialMemoHasALineForEveryFullOrStartedRow)
{
    QStringList eleven, eight;
    // Numbers 1 to 8 go to the first list and 9 to 11 to the second, which is completed by putting
    // the first in front of it.
    for (int i = 1; i <= 11; ++i)
        (i <= 8 ? eight : eleven) << QString("S%1").arg(i);
    eleven = eight + eleven;
    const QString text11 = movements::SerialMemoText(eleven, 4, 6);
    // Eleven serials at four to a row make rows of 4, 4 and 3. Each row takes 0.15 inch, so three
    // rows come to 0.45 inch, or 11.43 mm.
    EXPECT_EQ(movements::SerialMemoLines(text11), 3);
    EXPECT_NEAR(movements::SerialMemoHeightMm(text11), 0.45 * 25.4, 1e-9);
    const QString text8 = movements::SerialMemoText(eight, 4, 6);
    // Eight serials fill two rows exactly; a count that always added one row would give 3 here and
    // leave a blank strip in the print.
    EXPECT_EQ(movements::SerialMemoLines(text8), 2);
    EXPECT_NEAR(movements::SerialMemoHeightMm(text8), 0.30 * 25.4, 1e-9);
    // Each serial is padded to the width of 6, the last one in the row included, so the columns
    // line up in a fixed-pitch font.
    EXPECT_EQ(text8.section('\n', 0, 0), "S1    S2    S3    S4    ");
    // a serial longer than the width is cut to it
    EXPECT_EQ(movements::SerialMemoText({"  ABCDEFGHIJ "}, 4, 6), "ABCDEF");
    // no row length set: one serial a row, never a division by nothing
    EXPECT_EQ(movements::SerialMemoLines(movements::SerialMemoText({"A", "B"}, 0, 4)), 2);
}

TEST_F(PrintTest, PdfFilesGoToTheKindsFolderUnderTheirNames)
{
    const struct {
        const char *letter;
        int type;
        const char *invoice;
        const char *expected;   // empty: refused
    } cases[] = {
        {"A", 0, "", "/pdf/Y2026/Adjustment/S01-A-1.pdf"},
        {"A", 1, "", "/pdf/Adjustment/S01-A-1.pdf"},
        {"C", 0, "", "/pdf/Y2026/Production/S01-A-1.pdf"},
        {"E", 0, "INV/7", "/pdf/Y2026/Return/INV7-S01-A-1.pdf"},
        {"N", 0, " INV7 ", "/pdf/Y2026/Return/INV7-S01-A-1.pdf"},
        {"E", 0, "", "/pdf/Y2026/Return/S01-A-1.pdf"},
        {"E", 0, "A/B/C", ""},        // only the first "/" goes: the name would leave the folder
        {"N", 0, "..", ""},
        {"O", 0, "", "/pdf/Y2026/TransferOut/S01-A-1.pdf"},
    };
    // Type 0 files under a year folder, while type 1 of the adjustment goes straight into the
    // kind's folder. The invoice number is trimmed, loses its first slash and is put before the
    // document id: "INV/7" becomes "INV7-S01-A-1".
    for (const auto &c : cases) {
        const auto *member = PrintMemberOf(c.letter);
        QString refusal;
        const QString kindFolder = movements::Description(c.letter)->kind.pdfFolder;
        const QString path =
            movements::MovementPdfPath(*member, c.type, "/pdf", kindFolder, 2026, "S01-A-1", c.invoice, &refusal);
        EXPECT_EQ(path, QString(c.expected)) << c.letter << " " << c.invoice;
        if (QString(c.expected).isEmpty()) {
            // The refusal has to quote the name as it was built, so the user can see which invoice
            // number caused it.
            EXPECT_TRUE(refusal.contains(movements::InvoicePdfName(c.invoice, "S01-A-1"))) << refusal.toStdString();
        }
    }
    // a blank root names no file, even for the type without a year folder,
    // so a copy never lands beside the program; a root with blanks is trimmed
    QString refusal;
    EXPECT_EQ(movements::MovementPdfPath(*PrintMemberOf("A"), 1, "  ", "Adjustment", 2026, "S01-A-1", "", &refusal), "");
    EXPECT_FALSE(refusal.isEmpty());
    // The refusal pointer may be null when the path is accepted.
    EXPECT_EQ(movements::MovementPdfPath(*PrintMemberOf("A"), 1, " /pdf ", "Adjustment", 2026, "S01-A-1", "", nullptr),
              "/pdf/Adjustment/S01-A-1.pdf");
}

TEST_F(PrintTest, VariantsAreKeptInReportIniUnderTheTitle)
{
    auto dm = document("O");
    TdlgMovementDoc dlg(*dm, pdfRoot());
    EXPECT_EQ(dlg.Title(), "Transfer Out");
    // no variants: "Default Format" alone, selected
    ASSERT_EQ(dlg.CBoxReport->count(), 1);
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Default Format");
    // the default entry is neither renamed nor (when so set) designed
    dlg.SBtnNewClick(dlg.SBtnRename);
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Rename !");
    DEFAULT_REPORT_DESIGN = "F";
    // The box is enabled by hand so that it can be ticked without the design right, which lets the
    // click reach the check on the default entry.
    dlg.cbDesign->setEnabled(true);
    dlg.cbDesign->setChecked(true);
    dlg.BitBtn1Click(TdlgMovementDoc::Output::Preview);
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Design !");
    // designing a variant needs SDESIG, which this user lacks
    dlg.cbDesign->setChecked(false);
    EXPECT_FALSE(dlg.SBtnNew->isEnabled());

    // two variants, then a third: file 3 and REPORT_COUNT 3
    for (const char *name : {"Short", "Long", "Third"}) {
        // New starts an entry, the edit box takes its name and Save stores it. The numbers follow
        // the order of saving, so "Short" is 1, "Long" 2 and "Third" 3.
        dlg.SBtnNewClick(dlg.SBtnNew);
        dlg.edtReport->setText(name);
        dlg.SBtnNewClick(dlg.SBtnSave);
    }
    EXPECT_EQ(ReportIni(AppPath, "Transfer Out", "REPORT_COUNT", "", "RC"), "3");
    EXPECT_EQ(ReportIni(AppPath, "Transfer Out", "3", "", "R"), "Third");
    EXPECT_TRUE(QFile::exists(FORM + "/Transfer Out 3.rtm"));
    EXPECT_TRUE(QFile::exists(FORM + "/Transfer Out.rtm"));   // the built-in layout, written when first needed
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Third");
    // renaming changes Report.ini only
    dlg.CBoxReport->setCurrentIndex(1);
    dlg.SBtnNewClick(dlg.SBtnRename);
    dlg.edtReport->setText("Renamed");
    dlg.SBtnNewClick(dlg.SBtnSave);
    EXPECT_EQ(ReportIni(AppPath, "Transfer Out", "1", "", "R"), "Renamed");
    // The template file is named by title and number and not by the variant's name, so a rename
    // leaves the link between them intact.
    EXPECT_TRUE(QFile::exists(FORM + "/Transfer Out 1.rtm"));
    // a default set is where the next dialog starts
    env.dialogs().answer(ui::Yes);
    dlg.SBtnNewClick(dlg.SBtnDefault);
    EXPECT_EQ(env.dialogs().last(), "Renamed Set As Default Report ?");
    // A second dialog is opened because the stored default is read when a dialog starts; the first
    // one already has this entry selected.
    TdlgMovementDoc next(*dm, pdfRoot());
    EXPECT_EQ(next.CBoxReport->currentText(), "Renamed");
}

TEST_F(PrintTest, TheAdjustmentPrintsOnlyItsOwnSubDocument)
{
    for (const QString &sub : {QString("AQ"), QString("AC")}) {
        auto dm = document("A", "P", 0, sub);
        // Set before the dialog is created. The type is expected to follow the sub-document under
        // this cost method too.
        COST_METHOD = "LATEST";
        TdlgMovementDoc dlg(*dm, pdfRoot());
        const bool byCost = sub == "AC";
        EXPECT_EQ(dlg.RadioButton2->isChecked(), byCost);
        // The type that does not match the sub-document is disabled, so the document cannot be
        // printed under the other title.
        EXPECT_EQ(dlg.RadioButton1->isEnabled(), !byCost);
        EXPECT_EQ(dlg.RadioButton2->isEnabled(), byCost);
        EXPECT_EQ(dlg.RadioButton1->text(), "Adjustment By Quantity");
        EXPECT_EQ(dlg.Title(), byCost ? "Adjustment By Average Cost" : "Adjustment By Quantity");
    }
    SERIAL_NUMBER = "T";
    auto dm = document("A", "P", 0, "AQ");
    TdlgMovementDoc dlg(*dm, pdfRoot());
    dlg.cbSN->setChecked(true);
    EXPECT_EQ(dlg.Title(), "Adjustment By Quantity With Serial Number");
    // The template name is separate from the title: here the title gains "With Serial Number",
    // while the file base is just "Adjustment SN".
    EXPECT_EQ(dlg.TemplateBase(), "Adjustment SN");
}

TEST_F(PrintTest, SerialTitlesReloadTheVariantListOfTheirOwnSection)
{
    SERIAL_NUMBER = "T";
    // Variants are stored in a section named by the title, so this one belongs to the serial title
    // alone. The list has 1 entry before the box is ticked and 2 after it.
    ReportIni(AppPath, "Return Outwards With Serial Number", "REPORT_COUNT", "1", "W");
    ReportIni(AppPath, "Return Outwards With Serial Number", "1", "With serials", "W");
    auto dm = document("E");
    TdlgMovementDoc dlg(*dm, pdfRoot());
    EXPECT_TRUE(dlg.cbSN->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.CBoxReport->count(), 1);
    dlg.cbSN->setChecked(true);
    EXPECT_EQ(dlg.Title(), "Return Outwards With Serial Number");
    ASSERT_EQ(dlg.CBoxReport->count(), 2);
    EXPECT_EQ(dlg.CBoxReport->itemText(1), "With serials");
    // the supplier return note never offers it
    auto note = document("N");
    TdlgMovementDoc noteDlg(*note, pdfRoot());
    EXPECT_FALSE(noteDlg.cbSN->isVisibleTo(&noteDlg));
}

// What every member's PDF shows, read back as text.
TEST_F(PrintTest, EveryMembersPdfShowsItsTitleReferenceAndLines)
{
    // One row for each printed form. In the folder column %1 is replaced by the current year; the
    // adjustment by average cost has none. E and N share the folder "Return" and the preset 1E.
    const struct {
        const char *letter;
        const char *sub;
        const char *banner;
        bool totals;
        bool mark;
        bool serials;
        const char *folder;
        const char *preset;
    } cases[] = {
        {"A", "AQ", "A D J U S T M E N T", false, true, true, "Y%1/Adjustment", "1A"},
        {"A", "AC", "A D J U S T M E N T", false, true, true, "Adjustment", "1A"},
        {"C", "", "P R O D U C T I O N", false, true, false, "Y%1/Production", "1C"},
        {"E", "", "R E T U R N   O U T W A R D S", true, true, true, "Y%1/Return", "1E"},
        {"N", "", "S U P P L I E R   R E T U R N   N O T E", true, false, false, "Y%1/Return", "1E"},
        {"O", "", "T R A N S F E R   O U T", false, true, true, "Y%1/TransferOut", "1O"},
    };
    // a new store's presets, and P1 a colour-size child (its code and
    // description are its parent's: only attribute and size tell it apart)
    db::exec(sys(), "UPDATE MAS_STORE SET M_ADJUST = '1A', M_PRODUCE = '1C', M_RETURN = '1E', M_TRFOUT = '1O'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_COLOR = 'BLACK', M_SIZE = 'XXL' WHERE M_PLUCODE = 'P1'");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + c.sub);
        // 60 lines: more than one page
        auto dm = document(c.letter, "P", 58, c.sub, QString(c.letter) == "E" ? "INV/9" : "");
        const QString id = dm->CurrentId;
        addSerials(id, 1, "P2-1", 11);
        const QString written = movements::DirectPrintMovementToPdf(dm->description(), *dm, pdfRoot());
        const QString name = QString(c.letter) == "E" ? "INV9-" + id : id;
        EXPECT_EQ(written,  pdfRoot() + "/" + QString(c.folder).replace("%1", QString::number(QDate::currentDate().year())) + "/" + name + ".pdf");
        ASSERT_TRUE(QFile::exists(written)) << env.dialogs().texts().join("|").toStdString();
        const QStringList pages = reporttest::pdfPages(written);
        // With a single page the checks on the continuation mark and on totals before the last
        // page would have nothing to test.
        ASSERT_GE(pages.size(), 2);
        for (int p = 0; p < pages.size(); ++p) {
            const bool last = p + 1 == pages.size();
            // Blanks are removed on both sides, because the spacing of letter-spaced text does not
            // survive reading it back from a PDF reliably.
            EXPECT_TRUE(QString(pages[p]).remove(' ').contains(QString(c.banner).remove(' '))) << p;
            EXPECT_TRUE(pages[p].contains(dm->Header(id).refNo)) << p;
            EXPECT_EQ(pages[p].contains("Continue To Next..."), c.mark && !last) << p;
            // the return's totals on its last page, the note's on every page
            const bool totalsHere = c.totals && (last || QString(c.letter) == "N");
            EXPECT_EQ(pages[p].contains("GRAND TOTAL :"), totalsHere) << p;
            if (totalsHere) {
                // The planted 1234.5 appears through the amount picture "#,##0.00".
                EXPECT_TRUE(pages[p].contains("1,234.50")) << p;
            }
        }
        const QString all = pages.join("\n");
        EXPECT_TRUE(all.contains("Item P2")) << all.left(2000).toStdString();
        // attribute and size on the child's line, under their captions
        const QString p1Line = all.section("Item P1", 1, 1).section('\n', 0, 0);
        EXPECT_TRUE(p1Line.contains(QRegularExpression("^\\s+BLACK\\s+XXL\\s"))) << p1Line.toStdString();
        EXPECT_TRUE(all.contains(QRegularExpression("DESCRIPTION\\s+ATTR\\s+SIZE\\s+(QUANTITY|AVG.COST)")));
        // the store's preset for the kind only under its caption
        EXPECT_EQ(all.count(c.preset), pages.size()) << all.left(2000).toStdString();
        EXPECT_EQ(all.count(QRegularExpression(QString("DOC PRESET :\\s+") + c.preset)), pages.size());
        EXPECT_TRUE(all.contains(QString(c.letter) == "A" ? "60)" : "60.")) << "the line number reaches the last line";
        EXPECT_TRUE(all.contains("SPECIAL INSTRUCTION"));
        // serial rows where the member fills the memo: 11 at 4 per row
        EXPECT_EQ(all.contains("SN : "), c.serials);
        if (c.serials) {
            EXPECT_TRUE(all.contains("SN001") && all.contains("SN011"));
            // four to a row
            const QString row = all.section("SN001", 1).section('\n', 0, 0);
            EXPECT_TRUE(row.contains("SN004") && !row.contains("SN005")) << row.toStdString();
        }
    }
    // every shown element of every built-in layout inside the page
    for (const auto &member : movements::PrintMembers())
        for (int type = 0; type < int(member.types.size()); ++type) {
            const report::Template tpl = movements::BuiltInLayout(member, type, false);
            // Gathers the bands of the main report and of its subreports so that one loop checks
            // both. The pointers refer into tpl, which therefore has to stay in place until the
            // loop ends.
            std::vector<const report::Band *> bands;
            for (const report::Band &band : tpl.bands)
                bands.push_back(&band);
            for (const report::SubReport &sub : tpl.subReports)
                for (const report::Band &band : sub.bands)
                    bands.push_back(&band);
            for (const report::Band *band : bands)
                for (const report::Element &e : band->elements)
                    if (e.visible) {
                        // Compares the right edge with the page width, allowing 0.001 for
                        // rounding. Hidden elements are skipped because they do not print.
                        EXPECT_LE(e.x + e.width, tpl.pageWidth() + 0.001) << member.letter.toStdString() << " "
                                                                           << e.name.toStdString();
                    }
        }
}

TEST_F(PrintTest, SortingBySkuChangesThePrintOrderOnly)
{
    auto dm = document("C");
    TdlgMovementDoc dlg(*dm, pdfRoot());
    // Catches the output of the previews and counts them, so the text can be read back after each
    // click.
    PdfOutput out(root.filePath("preview.pdf"));
    dlg.BitBtn1Click(TdlgMovementDoc::Output::Preview);
    QString text = out.text();
    EXPECT_LT(text.indexOf("Item P2"), text.indexOf("Item P1"));
    dlg.cbSort->setChecked(true);
    dlg.BitBtn1Click(TdlgMovementDoc::Output::Preview);
    text = out.text();
    EXPECT_LT(text.indexOf("Item P1"), text.indexOf("Item P2"));
    EXPECT_EQ(out.previews, 2);
    // the document's own lines keep their order
    EXPECT_EQ(dm->Lines(dm->CurrentId).front().plucode, "P2");
}

TEST_F(PrintTest, TheLogLinesOfEachMember)
{
    const struct {
        const char *letter;
        const char *sub;
        bool preview;   // "Preview" written
        bool direct;    // "PrintDirect" written
    } cases[] = {{"A", "AQ", true, false}, {"A", "AC", false, false}, {"C", "", true, true},
                 {"E", "", true, true},    {"N", "", true, true},     {"O", "", true, false}};
    PdfOutput out(root.filePath("log.pdf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + c.sub);
        auto dm = document(c.letter, "P", 0, c.sub);
        // The log keeps growing through the loop, so its length is noted here and only the entries
        // added by this case are looked at.
        const QStringList before = logActions();
        {
            // The inner block closes the dialog before the log is read, so entries written at
            // closing would count as well.
            TdlgMovementDoc dlg(*dm, pdfRoot());
            dlg.BitBtn1Click(TdlgMovementDoc::Output::Preview);
            dlg.BitBtn1Click(TdlgMovementDoc::Output::Pdf);
        }
        const QStringList added = logActions().mid(before.size());
        EXPECT_EQ(added.contains("Preview"), c.preview) << added.join(",").toStdString();
        // the log's action column holds ten characters
        EXPECT_EQ(added.contains("PrintDirec"), c.direct) << added.join(",").toStdString();
    }
}

TEST_F(PrintTest, DirectPdfLeavesOnlyPrintPdf)
{
    auto dm = document("O");
    TdlgMovementDoc dlg(*dm, pdfRoot());
    // Printing straight to PDF leaves one way out, so the other three buttons are disabled and
    // only BitBtn4 remains.
    dlg.DirectPdfOnly();
    EXPECT_FALSE(dlg.BitBtn1->isEnabled());
    EXPECT_FALSE(dlg.BitBtn2->isEnabled());
    EXPECT_FALSE(dlg.BitBtn3->isEnabled());
    EXPECT_TRUE(dlg.BitBtn4->isEnabled());
    // a name that would leave the kind's folder: refused with its name, nothing written
    auto ret = document("E", "P", 0, QString(), "A/B/../x");
    EXPECT_TRUE(movements::DirectPrintMovementToPdf(ret->description(), *ret, pdfRoot()).isEmpty());
    EXPECT_TRUE(env.dialogs().last().contains("AB/../x-" + ret->CurrentId)) << env.dialogs().last().toStdString();
    // Not even the root folder exists, so the name is checked before any folder is made.
    EXPECT_FALSE(QDir(pdfRoot()).exists());
    // no PDF root: "Print - PDF" is not offered and nothing is written
    TdlgMovementDoc none(*dm, "  ");
    EXPECT_FALSE(none.BitBtn4->isVisibleTo(&none));
    EXPECT_TRUE(movements::DirectPrintMovementToPdf(dm->description(), *dm, " ").isEmpty());
}

} // namespace

