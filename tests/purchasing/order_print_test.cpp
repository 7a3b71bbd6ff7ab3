// The purchase order's print dialog: the PDF written by a posting and by
// DirectPrint, read back as text (header, lines, pages, continuation mark
// and last-page totals), the closed lines a posted order leaves out, the
// processing store, the design refusal and the store's letterhead pictures.
#include "PurchaseFixture.h"

#include "documents/dlg_DocumentPrint.h"
#include "purchasing/dlg_PurchaseDoc.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

using namespace purchasing;
using documents::PostingResult;

namespace {

// Prints orders into a temporary folder and reads the PDFs back as text. The number pictures, the
// design switch and the form folder are set outside the fixture object, so SetUp gives them known
// values before each test.
class PurchasePrintTest : public PurchaseTest {
protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        // The expected texts depend on these pictures: a quantity of 3 is looked for as "3.00".
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.000";
        DEFAULT_REPORT_DESIGN = "T";
        // Templates are read and written below the test's own temporary folder, so a template left
        // by one test cannot reach the next.
        FORM = root.filePath("forms");
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ADDR1, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES ('S02', 'Processing Store Two', 'Harbour Road 2', 'P1', 'T', 'F', '')");
        // S01 and S02 get different addresses, so a printed address tells which store's row it was
        // taken from.
        db::exec(sys(), "UPDATE MAS_STORE SET M_PURCHASE = 'PO', M_ADDR1 = 'Main Street 1' WHERE M_CODE = 'S01'");
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + pdfRoot() + "\r\n");
    }
    void TearDown() override
    {
        // The temporary folder goes away with the fixture object, so the form folder must not keep
        // pointing into it.
        FORM.clear();
        PurchaseTest::TearDown();
    }
    QString pdfRoot() const { return root.filePath("pdf"); }
    // Builds the expected path by hand, as in <root>/pdf/Y2026/Purchase/<id>.pdf for an order
    // printed in 2026. A change to the folder scheme has to be made here too.
    QString pdfOf(const QString &id) const
    {
        return pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()) + "/Purchase/" + id + ".pdf";
    }
    // Makes the order current and prints it through the DirectPrint entry point, handing back the
    // path which that call reports.
    QString print(const QString &id)
    {
        dm->CurrentId = id;
        return DirectPrintPurchaseToPdf(*dm, id, pdfRoot());
    }
    // Gives a plain coloured PNG as base64 text, the form in which the letterhead test stores
    // pictures in MAS_STORE.
    static QString pngBase64(const QColor &colour)
    {
        QImage img(300, 60, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return QString::fromLatin1(bytes.toBase64());
    }
    QTemporaryDir root;
};

} // namespace

TEST_F(PurchasePrintTest, APostingWritesTheOrdersPdfThroughThePrintRules)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({3, 2});
    // Remark and memo have to be in the header before the posting, because the PDF is written
    // during Update.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'Deliver before noon', S_MEMO = 'Fragile goods'"
                    " WHERE S_ID = ?",
             {id});
    // The target folder is made beforehand, so this test does not show whether a posting would
    // create it.
    QDir().mkpath(QFileInfo(pdfOf(id)).path());
    dm->CurrentId = id;
    documents::PostingSettings settings = posting();
    settings.pdfFolder = pdfRoot();
    documents::DocumentPosting engine(*dm, settings);
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    ASSERT_TRUE(QFile::exists(pdfOf(id))) << pdfOf(id).toStdString();
    const QString text = reporttest::pdfText(pdfOf(id));
    // Each text is looked for on its own, so the test fixes what is printed but not where on the
    // page it stands.
    for (const char *expected : {"PURCHASE ORDER", "[ SUPPLIER ]", "Supplier SUP1", "[ SHIP TO ]",
                                 "Store S01", "OUR REF NO :", "PO", "0000000001", "PAGE :", "1 of 1",
                                 "Deliver before noon", "Fragile goods", "1.", "Item P1", "3.00", "PCS", "2.",
                                 "Item P2", "GRAND TOTAL :", "Prepare By", "Approved By"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Continue To Next...")) << "a one-page order has no continuation mark";
    EXPECT_TRUE(logActions().contains("PrintDirec")) << "the log keeps ten characters of an action";
}

TEST_F(PurchasePrintTest, APostedOrderPrintsWithoutItsClosedLinesAHeldOneWithAll)
{
    const QString held = orderWith({1, 1, 1});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'T' WHERE S_ID = ? AND S_SEQNO = 2", {held});
    QString text = reporttest::pdfText(print(held));
    EXPECT_TRUE(text.contains("Item P2")) << text.toStdString();

    // Only the header status changes between the two prints, so the missing line can come from
    // nothing else. It is set by SQL, without running the posting engine.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {held});
    text = reporttest::pdfText(print(held));
    EXPECT_TRUE(text.contains("Item P1"));
    EXPECT_FALSE(text.contains("Item P2")) << text.toStdString();
    EXPECT_TRUE(text.contains("Item P3"));
    EXPECT_TRUE(text.contains("2.")) << "the line numbers run over the printed lines";
    // The two blanks after the point matter: an amount such as "3.00" also contains "3." but must
    // not count as a third line number.
    EXPECT_FALSE(text.contains("3.  ")) << text.toStdString();
}

TEST_F(PurchasePrintTest, TotalsOnTheLastPageOnlyAndTheContinuationMarkOnTheOthers)
{
    const QString id = orderWith({2, 3});
    std::vector<documents::LineInput> more;
    // Seventy lines on top of the two from orderWith make 72, which is the last line number looked
    // for below.
    for (int i = 0; i < 70; ++i) {
        documents::LineInput l;
        l.plucode = "P1";
        l.linkcode = "1";
        l.plulinkid = "P1-1";
        l.qty = 1;
        l.cost = 3;
        more.push_back(l);
    }
    ASSERT_TRUE(dm->AddLines(id, "H", more));
    const QStringList pages = reporttest::pdfPages(print(id));
    // The page count is only given a lower limit, so small layout changes do not break the test.
    // It must be at least two, or the continuation mark would never be tried.
    ASSERT_GE(pages.size(), 2);
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const bool last = p + 1 == pages.size();
        EXPECT_TRUE(pages[p].contains(QString("%1 of %2").arg(p + 1).arg(pages.size()))) << pages[p].toStdString();
        // The mark and the totals exclude each other: a page carries the mark exactly when another
        // page follows, and the totals only when none does.
        EXPECT_EQ(pages[p].contains("Continue To Next..."), !last);
        EXPECT_EQ(pages[p].contains("GRAND TOTAL :"), last);
        EXPECT_EQ(pages[p].contains("SUB TOTAL DISCOUNT :"), last);
    }
    EXPECT_TRUE(pages.last().contains("72.")) << "the line counter runs on over the pages";
}

TEST_F(PurchasePrintTest, AnOrderProcessedAtAnotherStorePrintsThatStoresDetails)
{
    const QString id = orderWith({1});
    // Only S_STORE_KEY moves to S02 and S_STORE is left alone. The document therefore shows both
    // addresses, each from its own store.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_KEY = 'S02' WHERE S_ID = ?", {id});
    const QString text = reporttest::pdfText(print(id));
    EXPECT_TRUE(text.contains("Processing Store Two")) << text.toStdString();
    EXPECT_TRUE(text.contains("Harbour Road 2"));
    EXPECT_TRUE(text.contains("Main Street 1")) << "the ship-to block stays the order's store";
}

TEST_F(PurchasePrintTest, TheDefaultFormatIsNotDesignedWhenTheInstallationForbidsIt)
{
    const QString id = orderWith({1});
    dm->CurrentId = id;
    DEFAULT_REPORT_DESIGN = "F";
    TdlgPurchaseDoc dlg(*dm, id, pdfRoot());
    EXPECT_EQ(dlg.windowTitle(), "Document");
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Default Format");
    // The box is enabled by hand so that the refusal in BitBtn1Click is reached whatever state the
    // dialog gave the box.
    dlg.cbDesign->setEnabled(true);
    dlg.cbDesign->setChecked(true);
    // A refusal is reported by an empty path as well as by the message, and no file may be left
    // behind.
    EXPECT_TRUE(dlg.BitBtn1Click(TdlgPurchaseDoc::Output::Pdf).isEmpty());
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Allow To Design !");
    EXPECT_FALSE(QFile::exists(pdfOf(id)));
    // without a PDF root there is no DirectPrint
    TdlgPurchaseDoc noRoot(*dm, id, "");
    // isHidden is true only for a widget hidden on its own account, so it gives a useful answer
    // although the dialog was never shown.
    EXPECT_TRUE(noRoot.BitBtnDirectPrint->isHidden());
    // the default template is written where the forms live on first use
    DEFAULT_REPORT_DESIGN = "T";
    // This print is allowed again and is the first in this test to get through, so the template
    // found afterwards was written by it.
    EXPECT_FALSE(print(id).isEmpty());
    EXPECT_TRUE(QFile::exists(FORM + "/Purchase Order.rtm"));
}

TEST_F(PurchasePrintTest, AnOrderIdThatCannotBeAFileNameWritesNoPdf)
{
    // The first call shows the path for a usable id. The second has an id that would climb out of
    // the Purchase folder, and gets an empty path and a refusal text naming that id.
    QString refusal;
    EXPECT_EQ(documents::DocumentPdfPath("/pdf", 2026, "Purchase", "S01-P-0000000001", &refusal),
              QDir::toNativeSeparators("/pdf/Y2026/Purchase/S01-P-0000000001.pdf"));
    EXPECT_TRUE(documents::DocumentPdfPath("/pdf", 2026, "Purchase", "../x", &refusal).isEmpty());
    EXPECT_TRUE(refusal.contains("../x"));
}

TEST_F(PurchasePrintTest, TheStoresLetterheadPicturesPrintWhenTheStoreHasThem)
{
    const QString id = orderWith({1});
    const auto images = [](const QString &pdf) {
        // pdfimages -list: two heading lines, then one line per image
        return reporttest::run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size() - 2;
    };
    const QString plain = print(id);
    EXPECT_EQ(images(plain), 0);
    // The text is read here, before the same order is printed again with pictures.
    const QString before = reporttest::pdfText(plain);

    db::exec(sys(), "UPDATE MAS_STORE SET M_HEADER = ?, M_FOOTER = ? WHERE M_CODE = 'S01'",
             {pngBase64(Qt::darkBlue), pngBase64(Qt::darkRed)});
    // One image for the header and one for the footer, counted in the PDF itself because pictures
    // leave no trace in the extracted text.
    EXPECT_EQ(images(print(id)), 2);
    // a header picture alone: the footer's room closes up again
    db::exec(sys(), "UPDATE MAS_STORE SET M_FOOTER = NULL WHERE M_CODE = 'S01'");
    EXPECT_EQ(images(print(id)), 1);
    // and a store without pictures prints as before
    db::exec(sys(), "UPDATE MAS_STORE SET M_HEADER = NULL WHERE M_CODE = 'S01'");
    // Sections 0 to 10 are the first eleven lines, the top of the page, where a header picture
    // could have shifted the text.
    EXPECT_EQ(reporttest::pdfText(print(id)).section('\n', 0, 10), before.section('\n', 0, 10));
}

TEST_F(PurchasePrintTest, TheShippedTemplateIsTheBuiltInLayout)
{
    const QString shipped = QDir(DRAVLIN_SCHEMA_DIR "/../reports/Form").absoluteFilePath("Purchase Order.rtm");
    ASSERT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
    // Both templates are turned into the same text form before they are compared. Whoever changes
    // PurchaseOrderLayout must bring the shipped file into line, or this fails.
    EXPECT_EQ(report::templateToText(report::loadTemplate(shipped)), report::templateToText(PurchaseOrderLayout()));
}
