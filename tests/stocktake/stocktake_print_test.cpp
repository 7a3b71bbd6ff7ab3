// The stock take's print dialog: the variances against the frozen balances,
// the serials under each line with "SN Tracking", the PDF read back, the
// printer rule, the window's line order and the variants.
#include "StockTakeFixture.h"

#include "stocktake/dlg_StockTakeDoc.h"

#include "documents/DocumentPrintParts.h"
#include "shell/dlg_Report.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace stocktake;

namespace {

// Preview renders the report into a PDF file; Print only counts.
class PdfOutput : public ReportOutput {
public:
    // The constructor installs this object as the current ReportOutput and the destructor installs
    // null, so a test creates it before clicking the dialog's buttons and keeps it until the last
    // click.
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    ~PdfOutput() override { install(nullptr); }
    // Each preview renders to the same path, so a test reads the PDF back before it previews
    // again.
    void preview(report::Report &r, QWidget *) override
    {
        r.renderPdf(m_file);
        ++previews;
    }
    // Returning true reports the print as done, which lets the caller log it without a printer
    // being involved.
    bool print(report::Report &) override
    {
        ++printDialogs;
        return true;
    }
    int previews = 0, printDialogs = 0;

private:
    QString m_file;
};

class StockTakePrintTest : public StockTakeTest {
protected:
    // The pictures fix the text the tests compare: quantities without decimals ("-3") and amounts
    // with two ("-7.50"). FORM points to an empty temporary directory, so a template found there
    // was written by the dialog during the test.
    void SetUp() override
    {
        StockTakeTest::SetUp();
        QTY_PICTURE = "#,##0";
        COS_PICTURE = "#,##0.00";
        DEFAULT_REPORT_DESIGN = "T";
        DEFAULT_PRINTER.clear();
        FORM = root.filePath("forms");
        QDir().mkpath(FORM);
        addItem("P1", "NM", 2.0);
        addItem("P2", "NM", 2.0);
        // P1: frozen 10, counted 7 by posted counts, average cost 2.50
        setRow("P1", 10, 7, 7, "K");
        // With this cost P1's variance amount is (7 - 10) x 2.5 = -7.50, the figure looked for in
        // the data and in the PDF.
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_AVGCOST = 2.5 WHERE S_PLULINKID = 'P1-1'");
        // P2 was frozen at 4 and stands at 4, so its variance is 0 whatever its cost.
        setRow("P2", 4, 4, 4, "K");
        // This is the order by line number that the sort test expects back once the dialog closes.
        dm->tblSLedger().setIndexFieldNames("S_ID;S_SEQNO");
    }
    // These settings are globals that outlive the fixture. FORM must not keep naming the
    // directory, because root deletes it when the fixture is destroyed.
    void TearDown() override
    {
        FORM.clear();
        DEFAULT_PRINTER.clear();
        SERIAL_NUMBER = "F";
        SN_COLUMN.clear();
        SN_LENGTH.clear();
        StockTakeTest::TearDown();
    }
    QString pdf() const { return root.filePath("out.pdf"); }
    // The printed lines' values of one column, in print order.
    static QStringList column(documents::DocumentPrintData &data, const QString &name)
    {
        // The walk moves the data set's own cursor and starts with first(), so the same data can
        // be read again for the next column.
        QStringList values;
        db::MemoryDataset &l = data.lines();
        for (l.first(); !l.eof(); l.next())
            values << l[name].asString();
        return values;
    }
    QTemporaryDir root;
};

} // namespace

// The quantity is physical less previous and the amount is that times cost. The held pair uses
// counted less previous instead, and is 0 once the document is no longer held.
TEST(StockTakeVariance, CountAgainstTheFrozenBalance)
{
    const struct {
        double counted, previous, physical, cost;
        bool held;
        // q and a are the expected quantity and amount, rq and rc the held pair. In the third case
        // physical equals previous, so q is 10 - 10 = 0, while the count of 12 gives rq = 12 - 10
        // = 2.
        double q, a, rq, rc;
    } cases[] = {
        {7, 10, 7, 2.5, true, -3, -7.5, -3, -7.5},
        {7, 10, 7, 2.5, false, -3, -7.5, 0, 0},    // posted: the template values are 0
        {12, 10, 10, 1.0, true, 0, 0, 2, 2},       // held: the count is not in the balance yet
        {0, 0, 5, 2.0, true, 5, 10, 0, 0},
    };
    for (const auto &c : cases) {
        const CountVariance v = LineVariance(c.counted, c.previous, c.physical, c.cost, c.held);
        EXPECT_DOUBLE_EQ(v.quantity, c.q);
        EXPECT_DOUBLE_EQ(v.amount, c.a);
        EXPECT_DOUBLE_EQ(v.heldQuantity, c.rq);
        EXPECT_DOUBLE_EQ(v.heldAmount, c.rc);
    }
}

// P2's line counts 1 while its balance row says 4, so the two kinds of variance differ and a
// mix-up between them would show.
TEST_F(StockTakePrintTest, TheLinesCarryTheirVariancesAndRunningNumbers)
{
    const QString id = document({line("P1", 7), line("P2", 1)});
    StockTakePrintData data(sys(), app(), stk(), false, 0, 0);
    data.Load(id, false);
    EXPECT_EQ(column(data, "LineNo"), (QStringList{"1.", "2."}));
    EXPECT_EQ(column(data, "PrevQty"), (QStringList{"10", "4"}));
    // The column shows the balance row's physical quantity, not the line's own: P2 prints 4
    // although its line holds 1.
    EXPECT_EQ(column(data, "StockTake"), (QStringList{"7", "4"}));
    EXPECT_EQ(column(data, "VarianceQ"), (QStringList{"-3", "0"}));
    EXPECT_EQ(column(data, "VarianceA"), (QStringList{"-7.50", "0.00"}));
    // Here the line's own quantity counts: 7 - 10 = -3 for P1 and 1 - 4 = -3 for P2.
    EXPECT_EQ(column(data, "VarianceRQ"), (QStringList{"-3", "-3"}));
    EXPECT_EQ(data.HeaderValue("LINECOUNT"), "2");
    // posted: the template values are 0
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    // The status is changed directly in the table, so the data has to be loaded again before the
    // held variances drop to 0. VarianceQ does not depend on the status and stays as it was.
    data.Load(id, false);
    EXPECT_EQ(column(data, "VarianceRQ"), (QStringList{"0", "0"}));
    EXPECT_EQ(column(data, "VarianceRC"), (QStringList{"0.00", "0.00"}));
    EXPECT_EQ(column(data, "VarianceQ"), (QStringList{"-3", "0"}));
}

TEST_F(StockTakePrintTest, PreviewPrintsTheCountWithItsVariancesOnPagesThatContinue)
{
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < 90; ++i)
        lines.push_back(line(i % 2 ? "P2" : "P1", 7));
    const QString id = document(lines);
    dm->CurrentId = id;
    PdfOutput output(pdf());
    TdlgStockTakeDoc dlg(*dm, id);
    EXPECT_EQ(dlg.windowTitle(), "Document");
    EXPECT_EQ(dlg.SectionName(), StockTakePrintType);
    // The tracking box is offered when SERIAL_NUMBER is "T", as the serial test sets it.
    EXPECT_TRUE(dlg.cbTracking->isHidden());
    EXPECT_TRUE(dlg.BitBtnDirectPrint->isHidden());
    dlg.BitBtn1->click();
    ASSERT_EQ(output.previews, 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(FORM + "/Stock Take.rtm")) << "the built-in layout written as the default";
    const QStringList pages = reporttest::pdfPages(pdf());
    // With a single page the check of the continuation text below would prove nothing, so the test
    // stops here.
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join("\n");
    // the spaced title as the page holds it
    EXPECT_TRUE(reporttest::run("pdftotext", {"-raw", pdf(), "-"}).contains("S T O C K T A K E"));
    for (const char *expected : {"OUR REF NO :", "PAGE :", "PV.QTY", "PHY.QTY", "VAR.QTY", "VAR.AMT",
                                 "Item P1", "-7.50", "90.", "TOTAL LINES :", "Authorised Signature(s)"})
        EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.toStdString();
    // The text must stand on each page but the last: with three pages, indexes 0 and 1 have it and
    // index 2 does not.
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_EQ(pages.at(p).contains("Continue To Next..."), p + 1 < pages.size()) << "page " << p + 1;
    EXPECT_TRUE(logActions().contains("Preview"));
}

TEST_F(StockTakePrintTest, SnTrackingPrintsTheSerialsUnderTheirLineOnly)
{
    // The settings are in place before the dialog is built, because the tracking box is expected
    // to be visible straight after construction.
    SERIAL_NUMBER = "T";
    SN_COLUMN = "4";
    SN_LENGTH = "6";
    const QString id = document({line("P1", 5), line("P2", 1)});
    addSerials(id, 1, "P1", {"SNA1", "SNA2", "SNA3", "SNA4", "SNA5"});
    dm->CurrentId = id;
    // five serials, four a row: two rows, 0.30 high
    const documents::SerialMemoText memo = documents::SerialMemo({"SNA1", "SNA2", "SNA3", "SNA4", "SNA5"}, 4, 6);
    EXPECT_EQ(memo.rows, 2);
    EXPECT_NEAR(memo.height, 0.30, 1e-9);

    PdfOutput output(pdf());
    TdlgStockTakeDoc dlg(*dm, id);
    EXPECT_FALSE(dlg.cbTracking->isHidden());
    // The serial set is the section even before the test ticks the box.
    EXPECT_EQ(dlg.SectionName(), StockTakeSerialType);
    dlg.cbTracking->setChecked(true);
    dlg.BitBtn1->click();
    EXPECT_EQ(dlg.TemplateFile(), "Stock Take SN.rtm");
    QString text = reporttest::pdfText(pdf());
    EXPECT_EQ(text.count("SN :"), 1) << "the line without serials has none\n" << text.toStdString();
    const QStringList rows = text.split('\n');
    // Gives the first text row holding s, or -1. A missing SNA1 cannot slip through: no row number
    // is below -1, so the comparison with "Item P1" fails.
    const auto rowOf = [&](const QString &s) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).contains(s))
                return i;
        return -1;
    };
    EXPECT_EQ(rowOf("SNA1"), rowOf("SNA4"));
    // Four serials fill the first row, so the fifth must stand exactly one row lower.
    EXPECT_EQ(rowOf("SNA5") - rowOf("SNA1"), 1);
    EXPECT_LT(rowOf("Item P1"), rowOf("SNA1"));
    EXPECT_GT(rowOf("Item P2"), rowOf("SNA5"));

    // unticked: the plain set, no serials
    dlg.cbTracking->setChecked(false);
    dlg.BitBtn1->click();
    EXPECT_EQ(dlg.TemplateFile(), "Stock Take.rtm");
    text = reporttest::pdfText(pdf());
    EXPECT_FALSE(text.contains("SN :"));
    EXPECT_FALSE(text.contains("SNA5"));
}

TEST_F(StockTakePrintTest, ANamedPrinterPrintsWithoutTheDialog)
{
    const QString id = document({line("P1", 7)});
    dm->CurrentId = id;
    PdfOutput output(pdf());
    TdlgStockTakeDoc dlg(*dm, id);
    QStringList direct;
    // This hook takes the place of real printing and records the printer name it was handed.
    dlg.printToPrinter = [&](report::Report &, const QString &printer) {
        direct << printer;
        return true;
    };
    // Both an empty setting and "NONE" mean that no printer is named, so each click goes through
    // the print dialog.
    for (const char *setting : {"", "NONE"}) {
        DEFAULT_PRINTER = setting;
        dlg.BitBtn3->click();
    }
    EXPECT_EQ(output.printDialogs, 2);
    EXPECT_TRUE(direct.isEmpty());
    DEFAULT_PRINTER = "Office Laser";
    dlg.BitBtn3->click();
    EXPECT_EQ(output.printDialogs, 2);
    EXPECT_EQ(direct, QStringList{"Office Laser"});
    // the output installed before is back
    EXPECT_EQ(&ReportOutput::instance(), &output);
    // Two prints through the dialog and one straight to the printer are logged alike.
    EXPECT_EQ(logActions().count("Print"), 3);
}

// The document holds P2 before P1, so line number order and item code order give opposite results.
TEST_F(StockTakePrintTest, TheWindowsLinesFollowTheSortUntilTheDialogCloses)
{
    const QString id = document({line("P2", 1), line("P1", 1)});
    dm->CurrentId = id;
    PdfOutput output(pdf());
    TdlgStockTakeDoc dlg(*dm, id);
    dlg.cbSort->setChecked(true);
    dlg.BitBtn1->click();
    // The dialog sorts the window's own table, and the order is still in force after the preview;
    // only closing with BitBtn2 puts the line number order back.
    EXPECT_EQ(dm->tblSLedger().indexFieldNames(), "S_ID;S_PLUCODE;S_LINKCODE");
    const QString text = reporttest::pdfText(pdf());
    EXPECT_LT(text.indexOf("Item P1"), text.indexOf("Item P2")) << text.toStdString();
    dlg.BitBtn2->click();
    EXPECT_EQ(dm->tblSLedger().indexFieldNames(), "S_ID;S_SEQNO");
}

TEST_F(StockTakePrintTest, VariantsDesignAndTheirRefusals)
{
    SERIAL_NUMBER = "T";
    const QString id = document({line("P1", 7)});
    dm->CurrentId = id;
    PdfOutput output(pdf());
    TdlgStockTakeDoc dlg(*dm, id);
    // without SDESIG
    EXPECT_FALSE(dlg.cbDesign->isEnabled());
    EXPECT_FALSE(dlg.SBtnNew->isEnabled());
    EXPECT_FALSE(dlg.SBtnRename->isEnabled());
    // The handler is called directly with the button as its argument, because a disabled button
    // ignores clicks. The handler must therefore refuse by itself.
    dlg.SBtnNewClick(dlg.SBtnRename);
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Rename !");
    // Enabling the box by hand reaches the access check that stands behind it.
    dlg.cbDesign->setEnabled(true);
    dlg.cbDesign->setChecked(true);
    dlg.BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "Access Denied !\r\nUser was not allow to entry this section (LEVEL).");
    DEFAULT_REPORT_DESIGN = "F";
    // The user still lacks the right, yet with "F" the refusal given is the one about the default
    // report.
    dlg.BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Design !");
    EXPECT_EQ(output.previews, 0);
    dlg.cbDesign->setChecked(false);

    // a new variant of the serial set, ticked as the commands run
    dlg.cbTracking->setChecked(true);
    dlg.BitBtn1->click();   // writes the default template
    // SBtnNewClick serves several buttons and tells the command from its argument: New starts the
    // entry, and Save stores it under the name typed in edtReport.
    dlg.SBtnNewClick(dlg.SBtnNew);
    dlg.edtReport->setText("Counted");
    dlg.SBtnNewClick(dlg.SBtnSave);
    EXPECT_TRUE(QFile::exists(FORM + "/Stock Take SN 1.rtm"));
    // The variant's number links the entries: REPORT_COUNT is 1, key "1" holds the name "Counted",
    // the file name ends in " 1", and DEFAULT_REPORT stores the number rather than the name.
    EXPECT_EQ(ReportIni(AppPath, StockTakeSerialType, "REPORT_COUNT", "", "RC"), "1");
    EXPECT_EQ(ReportIni(AppPath, StockTakeSerialType, "1", "", "R"), "Counted");
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Counted");
    env.dialogs().answer(ui::Yes);
    dlg.SBtnNewClick(dlg.SBtnDefault);
    EXPECT_EQ(env.dialogs().last(), "Counted Set As Default Report ?");
    EXPECT_EQ(ReportIni(AppPath, StockTakeSerialType, "DEFAULT_REPORT", "", "R"), "1");
}

// The count's templates ship with the program like every document's, and
// are the built-in layouts.
TEST(StockTakeTemplates, TheShippedTemplatesAreTheBuiltInLayouts)
{
    // The path starts from the schema directory set at build time, so the test reads the templates
    // in the source tree and not a copy in FORM.
    const QDir shipped(DRAVLIN_SCHEMA_DIR "/../reports/Form");
    for (bool serials : {false, true}) {
        const QString file = shipped.absoluteFilePath(StockTakeTemplateFile(serials));
        // Both sides are compared as template text, so a change to StockTakeLayout needs the
        // shipped file changed with it. A missing file ends the test here, before it is loaded.
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(report::templateToText(report::loadTemplate(file)),
                  report::templateToText(StockTakeLayout(serials)));
    }
}
