// The quotation's and the sales order's print dialogs: PDFs written by a
// posting and by "Print - PDF", read back as text (header, lines, the net
// balance, the hidden quotation reference, pages with the continuation
// mark and the last-page totals), the refusals, the variants and the
// "Design" log line of the ticks, and the shipped templates.
#include "SalesFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_DocumentPrint.h"
#include "platform/report/Report.h"
#include "sales/dlg_SalesDocPrint.h"
#include "shell/uni_Common.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/StockLogLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QToolButton>

using namespace sales;
using documents::PostingResult;

namespace {

// Fixture for the print tests. It sets up the settings, store texts and folders the prints draw
// on, and its helpers build a held document and print it to PDF, so that a test can read the text
// back from the file.
class SalesPrintTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        // The number pictures decide how quantities and amounts appear, so expected texts such as
        // "3.00" and "250.00" depend on them.
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        DEFAULT_REPORT_DESIGN = "T";
        // Report variants are saved under FORM. Pointing it into the temporary folder keeps the
        // files of one test away from the next.
        FORM = root.filePath("forms");
        QDir().mkpath(FORM);
        // Values easy to recognise in the PDF: "QT" and "SO" are looked for in the printed text of
        // the quotation and the order.
        db::exec(sys(), "UPDATE MAS_STORE SET M_QUOTATION = 'QT', M_ORDER = 'SO', M_ADDR1 = 'Main Street 1'"
                        " WHERE M_CODE = 'S01'");
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        db::exec(app(), "UPDATE MAS_CUSTOMER SET M_ADDR1 = 'Quay Side 4'");
        env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + pdfRoot() + "\r\n");
    }
    // FORM is cleared because it is a global that would otherwise go on naming a folder that is
    // removed with the fixture.
    void TearDown() override
    {
        FORM.clear();
        SetLogSettings(LogSettings());
        SalesTest::TearDown();
    }
    QString pdfRoot() const { return root.filePath("pdf"); }
    // The place a PDF is expected: the root, then Y and the year, the kind's folder and the
    // document's id, as in pdf/Y2024/Quotation/<id>.pdf.
    QString pdfOf(const QString &folder, const QString &id) const
    {
        return pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()) + "/" + folder + "/" + id + ".pdf";
    }
    // A held document of C1 with these quantities of P1, P2, P1, ...
    QString documentWith(TdmSalesDocument &m, const std::vector<double> &quantities)
    {
        // Articles alternate by position, so {3, 2, 5} gives P1 with 3, P2 with 2 and P1 again
        // with 5.
        const QString id = document(m);
        for (size_t i = 0; i < quantities.size(); ++i) {
            const int seq = m.AddItem(id, "H", i % 2 ? "P2" : "P1");
            EXPECT_GT(seq, 0);
            m.ChangeLine(id, "H", seq, LineField::Qty, quantities[i]);
        }
        return id;
    }
    // Prints as "Print - PDF" does and returns the path of the file. An empty path means that
    // nothing was printed, and the dialog texts then tell why.
    QString print(TdmSalesDocument &m, const QString &id)
    {
        m.CurrentId = id;
        // Creates the folder for the kind and year before the print writes into it.
        QDir().mkpath(QFileInfo(pdfOf(m.kind().letter == "S" ? "SalesOrder" : "Quotation", id)).path());
        const QString pdf = DirectPrintSalesToPdf(m, id, pdfRoot());
        EXPECT_FALSE(pdf.isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
        return pdf;
    }
    // Holds the forms and the PDFs and is deleted with its content when the fixture goes, so a PDF
    // has to be read within the test.
    QTemporaryDir root;
};

} // namespace

// Here the posting itself writes the PDF, because its settings name a PDF folder; the test makes
// no print call of its own.
TEST_F(SalesPrintTest, APostedQuotationWritesItsPdfThroughThePrintRules)
{
    TdmSalesDocument &q = module("Q");
    const QString id = documentWith(q, {3, 2});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'Call before delivery', S_MEMO = 'Fragile goods' WHERE S_ID = ?",
             {id});
    QDir().mkpath(QFileInfo(pdfOf("Quotation", id)).path());
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    settings.pdfFolder = pdfRoot();
    ASSERT_EQ(documents::DocumentPosting(q, settings).Update(id), PostingResult::Done);
    ASSERT_TRUE(QFile::exists(pdfOf("Quotation", id))) << pdfOf("Quotation", id).toStdString();
    const QString text = reporttest::pdfText(pdfOf("Quotation", id));
    for (const char *expected : {"QUOTATION", "[ CUSTOMER ]", "Customer C1", "Quay Side 4", "OUR REF NO :", "QT",
                                 "0000000001", "1 of 1", "Call before delivery", "Fragile goods", "1.", "Item P1",
                                 "3.00", "PCS", "2.", "Item P2", "TOTAL INCL TAX:", "Tax Summary", "Standard-Rated :",
                                 "Authorised Signature(s)"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // The continuation mark belongs to pages that have a successor, and this document fits on one.
    EXPECT_FALSE(text.contains("Continue To Next..."));
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("PrintDirec"));
    // the file's place for another store's key and year
    EXPECT_EQ(documents::DocumentPdfPath("/pdf", 2024, "Quotation", "S001-Q-0000000012-S001", nullptr),
              QDir::toNativeSeparators("/pdf/Y2024/Quotation/S001-Q-0000000012-S001.pdf"));
}

// Prints the same order twice, first without a quotation and then with one, so the difference in
// the text comes from the reference alone.
TEST_F(SalesPrintTest, OrderPrintsItsNetBalanceAndItsQuotationOnlyWhenItHasOne)
{
    TdmSalesDocument &s = module("S");
    const QString id = documentWith(s, {1});
    // The net balance is the net total less the deposit: 350 - 100 = 250, printed as "250.00".
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_NETTOTAL = 350, S_DEPOSIT = 100 WHERE S_ID = ?", {id});
    const QString pdf = print(s, id);
    ASSERT_EQ(pdf, pdfOf("SalesOrder", id));
    QString text = reporttest::pdfText(pdf);
    for (const char *expected : {"SALES ORDER", "[ INVOICE TO ]", "[ SHIP TO ]", "SO", "LESS DEPOSIT :",
                                 "100.00", "NET BALANCE :", "250.00", "Customer's Signature(s)"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("QUOTATION")) << "no quotation fields for 0000000000";
    EXPECT_FALSE(text.contains("0000000000"));

    // A bare header row is enough, since the print needs the quotation's number and date and no
    // lines. The date of 4 March 2026 prints with the day first, as 04/03/2026.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE)"
                    " VALUES ('S01-Q-0000000012-S01', 'S01', 'Q', '0000000012', 'S01', 'P', ?)",
                    {QDateTime(QDate(2026, 3, 4), QTime())});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000012' WHERE S_ID = ?", {id});
    text = reporttest::pdfText(print(s, id));
    for (const char *expected : {"QUOTATION", "0000000012", "04/03/2026"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

// Seventy lines are enough to run over one page. Each page is checked both ways: the last one must
// have the totals and no continuation mark, the others the mark and no totals.
TEST_F(SalesPrintTest, TotalsAndTaxSummaryOnTheLastPageOnly)
{
    for (const QString letter : {"Q", "S"}) {
        TdmSalesDocument &m = module(letter);
        const QString id = documentWith(m, std::vector<double>(70, 1));
        const QStringList pages = reporttest::pdfPages(print(m, id));
        // With a single page there would be no page that has to leave the totals out, so the test
        // stops here instead of passing emptily.
        ASSERT_GE(pages.size(), 2) << letter.toStdString();
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(letter.toStdString() + " page " + std::to_string(p + 1));
            const bool last = p + 1 == pages.size();
            EXPECT_EQ(pages[p].contains("Continue To Next..."), !last);
            EXPECT_EQ(pages[p].contains("Tax Summary"), last);
            EXPECT_EQ(pages[p].contains("Zero-Rated :"), last);
            EXPECT_EQ(pages[p].contains(letter == "S" ? "GRAND TOTAL :" : "TOTAL EXCL TAX:"), last);
        }
        EXPECT_TRUE(pages.last().contains("70.")) << "the line counter runs on over the pages";
        modules.clear();
    }
}

// Works through the dialog's refusals in turn. The steps build on each other: the designer tick
// set for the refused design is still set when the first log line is written.
TEST_F(SalesPrintTest, RefusalsVariantsAndTheDesignLogLine)
{
    TdmSalesDocument &q = module("Q");
    const QString id = documentWith(q, {1});
    q.CurrentId = id;
    // a held quotation without PRUNPS
    const documents::RegisteredKind *kind = documents::FindKind("Q");
    // The dialog is opened through the registered kind, so the refusal of a held document is
    // tested on the way the program itself goes.
    ASSERT_TRUE(kind && kind->kind.printDialog);
    documents::PrintRequest request;
    request.document = &q;
    kind->kind.printDialog(request);
    EXPECT_EQ(env.dialogs().last(), "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");

    // Built directly, the dialog can be tested on a held document, which the registered way has
    // just refused.
    TdlgQuotationDoc dlg(q, id, pdfRoot());
    EXPECT_EQ(dlg.windowTitle(), "Document");
    // One handler serves several buttons and tells them apart by the button passed to it; New and
    // Save below go through it too.
    dlg.SBtnNewClick(dlg.SBtnRename);
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Rename !");
    DEFAULT_REPORT_DESIGN = "F";
    dlg.cbDesign->setEnabled(true);
    dlg.cbDesign->setChecked(true);
    // The PDF output returns the file's path, so an empty one shows that the refusal came before
    // anything was written.
    EXPECT_TRUE(dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf).isEmpty());
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Design !");
    // the sort tick logs the designer tick's state, not its own
    const auto designLines = [&] {
        // Collects the design lines from the stock logs found anywhere below the application path,
        // so the test need not know the file's exact name.
        QStringList lines;
        QDirIterator it(env.appPath(), {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            for (const QString &l : QString::fromUtf8(f.readAll()).split("\r\n"))
                if (l.contains("{Design"))
                    lines << l;
        }
        return lines;
    };
    // The sort tick stays on for both calls while the designer tick goes from on to off. The log
    // says "Tick" and then "Un-Tick", so it follows the designer tick.
    dlg.cbSort->setChecked(true);
    dlg.DesignBoxClick();
    dlg.cbDesign->setChecked(false);
    dlg.DesignBoxClick();
    const QStringList design = designLines();
    ASSERT_EQ(design.size(), 2);
    // "Un-Tick" contains "Tick", so looking for "Tick" alone would accept both lines.
    EXPECT_TRUE(design[0].contains("Un-Tick") == false && design[0].contains("Tick")) << design[0].toStdString();
    EXPECT_TRUE(design[1].contains("Un-Tick")) << design[1].toStdString();
    EXPECT_TRUE(design[0].contains("Quotation"));

    // a third variant: "Quotation 3.rtm" and REPORT_COUNT 3
    for (const char *name : {"Short", "Long", "Third"}) {
        // Each round presses New, types a name and saves. The name is shown in the list, while the
        // file is named by its number.
        dlg.SBtnNewClick(dlg.SBtnNew);
        dlg.edtReport->setText(name);
        dlg.SBtnNewClick(dlg.SBtnSave);
    }
    EXPECT_EQ(ReportIni(AppPath, "Quotation", "REPORT_COUNT", "", "RC"), "3");
    EXPECT_TRUE(QFile::exists(FORM + "/Quotation 3.rtm"));
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Third");
    // without a PDF root there is no "Print - PDF"
    TdlgSalesOrderDoc noRoot(q, id, "");
    // isHidden() and not isVisible(): this dialog was never shown, so isVisible() would be false
    // even for a button that is meant to be there.
    EXPECT_TRUE(noRoot.BitBtnDirectPrint->isHidden());
}

// Compares the templates as text. A change to a built-in layout must be carried over to its file
// in reports/Form, or this test fails.
TEST_F(SalesPrintTest, TheShippedTemplatesAreTheBuiltInLayouts)
{
    const QDir shipped(DRAVLIN_SCHEMA_DIR "/../reports/Form");
    EXPECT_EQ(report::templateToText(report::loadTemplate(shipped.absoluteFilePath("Quotation.rtm"))),
              report::templateToText(QuotationLayout()));
    EXPECT_EQ(report::templateToText(report::loadTemplate(shipped.absoluteFilePath("Sales Order.rtm"))),
              report::templateToText(SalesOrderLayout()));
}

// Pictures of both documents' PDFs (kept in DRAVLIN_SALES_PDF_SHOTS when it
// names a folder, for a person to look at): each shows its title, its lines
// and, on the order, the deposit, and its first page is a picture with print
// on it.
TEST_F(SalesPrintTest, PicturesOfBothDocumentsShowTheirTitleLinesAndDeposit)
{
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("DRAVLIN_SALES_PDF_SHOTS");
    // Without a folder from the environment the pictures go to the temporary one, which must live
    // until the end of the test.
    if (folder.isEmpty())
        folder = scratch.path();
    QDir().mkpath(folder);
    const struct {
        QString letter;
        QStringList texts;
    } documents[] = {
        {"Q", {"QUOTATION", "Item P1", "Item P2", "3.00", "2.00", "5.00", "Call first"}},
        {"S", {"SALES ORDER", "Item P1", "Item P2", "3.00", "2.00", "5.00", "Call first", "LESS DEPOSIT :", "10.00"}},
    };
    for (const auto &d : documents) {
        SCOPED_TRACE(d.letter.toStdString());
        TdmSalesDocument &m = module(d.letter);
        const QString id = documentWith(m, {3, 2, 5});
        // Both documents get a deposit, but its text is expected on the order alone.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DEPOSIT = 10, S_REMARK = 'Call first' WHERE S_ID = ?", {id});
        const QString pdf = print(m, id);
        ASSERT_FALSE(pdf.isEmpty());
        const QString text = reporttest::pdfText(pdf);
        for (const QString &expected : d.texts)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // QFile::copy does not overwrite, so a file left in a kept folder by an earlier run has to
        // go first.
        QFile::remove(folder + "/" + d.letter + ".pdf");
        EXPECT_TRUE(QFile::copy(pdf, folder + "/" + d.letter + ".pdf"));
        // Renders page 1 alone at 60 dpi. pdftoppm adds the page number to the name it is given,
        // so the picture is found by a pattern.
        reporttest::run("pdftoppm", {"-r", "60", "-png", "-f", "1", "-l", "1", pdf, folder + "/" + d.letter});
        const QStringList pictures = QDir(folder).entryList({d.letter + "-*.png"}, QDir::Files);
        ASSERT_EQ(pictures.size(), 1) << pictures.join(",").toStdString();
        const QImage page(folder + "/" + pictures.first());
        ASSERT_FALSE(page.isNull());
        EXPECT_LT(page.width(), page.height()) << "a portrait page";
        int dark = 0;
        // Looks at every second pixel in both directions, a quarter of the page, and adds 1 for
        // each that is darker than middle grey. A blank page would give 0.
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                dark += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 200) << "print on the page";
        modules.clear();
    }
}
