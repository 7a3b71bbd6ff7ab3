// The delivery's print dialogs: the document types of a delivery and of a
// return, the dialog the print hook opens, the PDF file names and folders,
// each line's serials (rows, padding, memo height, the "SN : " caption),
// the sales-order fields of an order-less delivery, the continuation mark
// and the last page's totals, the tracking tick during a variant's name,
// the refusal of designing the default, the log line's caption, the
// posting's copy and the shipped templates. PDFs are read back as text.
#include "DeliveryFixture.h"

#include "documents/dlg_DocumentPrint.h"
#include "platform/report/Report.h"
#include "sales/dlg_DeliveryPrint.h"
#include "shell/dlg_Report.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/StockLogLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sales;

// Checks the delivery's print dialogs from three sides: the state of the dialog, the template and
// line data behind the report, and the text read back from the written PDF. A test stores a
// delivery through the fixture, often sets the rows it needs with SQL, then prints through a
// dialog or builds the report straight from the print data. Dialogs read the database again when
// they print or name a file, so rows may be changed under an open dialog, while print data shows
// what its Load found. The settings are globals and an ini file, prepared before each fixture
// test.
TEST(DeliveryPrintNames, PdfNameFromTheHeaderCodes)
{
    // An invoice number that is empty or only spaces gives no prefix; a filled one is trimmed and
    // set before the store, "D", the reference and the customer. Separators and colons become
    // underscores, and the three characters "../" come out as two of them, so "../C:1" gives
    // "__C_1".
    struct Case {
        const char *invoice, *store, *refNo, *customer, *name;
    } cases[] = {
        {"", "S01", "0000000012", "C1", "S01-D-0000000012-C1"},
        {"   ", "S01", "0000000012", "C1", "S01-D-0000000012-C1"},
        {" 0000000007 ", "S01", "0000000012", "C1", "0000000007-S01-D-0000000012-C1"},
        // a code never leaves the folder or names a drive
        {"", "S01", "0000000012", "../C:1", "S01-D-0000000012-__C_1"},
        {"A/B", "S\\1", "0000000012", "C1", "A_B-S_1-D-0000000012-C1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeliveryPdfName(c.invoice, c.store, c.refNo, c.customer), c.name) << c.customer;
}

namespace {

// Keeps the form folder and the PDF root of a test inside one temporary directory and offers two
// ways to a report: report() builds it without a dialog so that its elements can be examined,
// printPdf() goes through the dialog and returns the file.
class DeliveryPrintTest : public DeliveryFixture {
protected:
    // The base set-up runs first and the base tear-down last, so the fixture stands while the
    // settings and rows below are changed and cleared again.
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        // The test of the refused design switches this to "F"; under "T" the other tests never
        // meet that refusal.
        DEFAULT_REPORT_DESIGN = "T";
        // With "F" the serial dialog opens only where a test constructs it; the hook test sets "T"
        // to have the hook choose it.
        SERIAL_NUMBER = "F";
        // Four serials a row, each padded to 20 characters. report() and the tests that build
        // DeliveryPrintData themselves pass 4 and 20 as plain numbers, so a change here must be
        // made there too.
        SN_COLUMN = "4";
        SN_LENGTH = "20";
        FORM = root.filePath("forms");
        QDir().mkpath(FORM);
        // The PDF tests look for these values: "SO" and "DO" with the order and delivery numbers
        // and "Quay Side 4" in the invoice address. The two updates without a WHERE change all
        // items and customers, so it does not matter which ones a test uses.
        db::exec(sys(), "UPDATE MAS_STORE SET M_ORDER = 'SO', M_DELIVERY = 'DO', M_ADDR1 = 'Main Street 1'"
                        " WHERE M_CODE = 'S01'");
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        db::exec(app(), "UPDATE MAS_CUSTOMER SET M_ADDR1 = 'Quay Side 4', M_SHIP1 = 'Dock 9'");
        setPdfRoot(pdfRoot());
    }
    void TearDown() override
    {
        // These are globals that outlive the test object, so they are emptied here; otherwise FORM
        // would go on naming a folder that is deleted with this test.
        FORM.clear();
        SERIAL_NUMBER.clear();
        SN_COLUMN.clear();
        SN_LENGTH.clear();
        DeliveryFixture::TearDown();
    }
    // Writes the ini file that holds the PDF root. An empty argument leaves the key blank, which
    // is how the hook test gets a station with no PDF folder. The parameter hides the member of
    // the same name, the temporary directory.
    void setPdfRoot(const QString &root)
    {
        env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + root + "\r\n");
    }
    QString pdfRoot() const { return root.filePath("pdf"); }
    // In 2026 this ends in "/Y2026"; the folder of the print type, such as Delivery or Invoice,
    // comes below it.
    QString yearFolder() const { return pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()); }
    QString refNo(const QString &id) { return header(id, "S_REFNO").toString().trimmed(); }
    // The sequence number and the link id together tie the serials to one line, for example 1 with
    // "P1-00" for a first line of P1. Numbers are padded to two digits, SN01 to SN09 and then
    // SN10, so they sort as text in the order they were added. A count of zero inserts nothing.
    void addSerials(const QString &id, int seq, const QString &plulinkid, int count, const QString &prefix = "SN")
    {
        for (int i = 1; i <= count; ++i)
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {id, seq, plulinkid, prefix + QString::number(i).rightJustified(2, '0')});
    }
    // The report of a dialog's type over the delivery, handlers attached.
    struct Printed {
        // Must stay declared before the report: members are destroyed in reverse order, so the
        // report and its handlers, which were given this data, go first.
        std::unique_ptr<DeliveryPrintData> data;
        std::unique_ptr<report::Report> report;
    };
    // Builds the report from the built-in layout with the handlers the type needs, without a
    // dialog or a template file, so a test can look into the template once the pages are made.
    Printed report(bool serialDialog, int type, const QString &id)
    {
        Printed p;
        // Held on the heap so that its address stays the same when the struct is returned by
        // value; the report and the handlers below are given a reference to it.
        p.data = std::make_unique<DeliveryPrintData>(sys(), app(), stk(), serialDialog, 4, 20);
        // Loaded before the report is made over it, so the lines and their serials are there when
        // the handlers run.
        p.data->Load(id, false);
        p.report = documents::MakeDocumentReport(DeliveryPrintLayout(serialDialog, type), *p.data, "Delivery",
                                                 DeliveryDisplayFormats());
        AttachDeliveryPrintHandlers(serialDialog, type, *p.report, *p.data);
        return p;
    }
    // The delivery's PDF of a dialog and type, through the dialog's own command.
    QString printPdf(TdlgDeliveryPrint &dlg, int type)
    {
        // Choosing a type goes through the dialog's own slot, which ignores a type whose button is
        // disabled, so the caller must ask for one the document offers.
        dlg.RadioButton1Click(type);
        // An empty path means that no PDF was written; the check then shows the messages the
        // dialog raised.
        const QString pdf = dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
        EXPECT_FALSE(pdf.isEmpty()) << shown();
        return pdf;
    }
    // Collects the log lines whose text holds an opening brace followed by the action, from all
    // Stock_ files below the application folder. No closing brace is asked for, so the action may
    // be just the start of a longer one. The result is empty when nothing matches and can be
    // compared before and after a click.
    QString logLinesWith(const QString &action)
    {
        QStringList lines;
        QDirIterator it(env.appPath(), {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            for (const QString &l : QString::fromUtf8(f.readAll()).split("\r\n"))
                if (l.contains("{" + action))
                    lines << l;
        }
        return lines.join("\n");
    }
    // Deletes the folder with its forms and PDFs when the test object goes.
    QTemporaryDir root;
};

} // namespace

TEST_F(DeliveryPrintTest, DocumentTypesAndPdfFilesOfADeliveryAndAReturn)
{
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 2}});
    TdlgDeliveryInvoiceN dlg(d, id, pdfRoot());
    EXPECT_EQ(dlg.windowTitle(), "Document *New*");
    // A plain delivery starts on the order, may switch to the invoice and cannot be printed as a
    // return.
    EXPECT_TRUE(dlg.RadioButton1->isChecked());
    EXPECT_TRUE(dlg.RadioButton2->isEnabled());
    EXPECT_FALSE(dlg.RadioButton3->isEnabled());
    EXPECT_EQ(dlg.PrintType(), "Delivery Order");
    EXPECT_EQ(dlg.TemplateFile(), "Delivery Order_N.rtm");
    const QString name = "S01-D-" + refNo(id) + "-C1";
    // The print type chooses the folder below the year: Delivery, Invoice or DeliveryReturn. The
    // file name itself does not depend on the type.
    EXPECT_EQ(dlg.PdfFile(nullptr), QDir::toNativeSeparators(yearFolder() + "/Delivery/" + name + ".pdf"));

    // the invoice as the user picks it
    QTest::mouseClick(dlg.RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(dlg.RadioButton2->isChecked());
    EXPECT_EQ(dlg.PrintType(), "Invoice");
    EXPECT_EQ(dlg.TemplateFile(), "Delivery Invoice_N.rtm");
    // The number is stored with spaces around it and after the dialog was opened, so the dialog
    // has to read it afresh and trim it.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = ' 0000000042 ' WHERE S_ID = ?", {id});
    EXPECT_EQ(dlg.PdfFile(nullptr),
              QDir::toNativeSeparators(yearFolder() + "/Invoice/0000000042-" + name + ".pdf"));
    // a disabled type cannot be chosen
    dlg.RadioButton1Click(DeliveryReturnType);
    // The slot was called directly, past the disabled button, so the refusal has to lie in the
    // slot itself; the type chosen before stays.
    EXPECT_EQ(dlg.PrintType(), "Invoice");

    // a return prints only as a return
    d.SubDocumentMode = "DR";
    const QString ret = delivery({{"P1", 1}});
    // Stored in small letters, so a return must be recognised whatever the case of the code.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'dr' WHERE S_ID = ?", {ret});
    // Both dialogs must lock the choice to the return; they differ in the template, where only the
    // document dialog's file name ends in "_N".
    for (bool serial : {false, true}) {
        std::unique_ptr<TdlgDeliveryPrint> r;
        if (serial)
            r = std::make_unique<TdlgDeliveryInvoice>(d, ret, pdfRoot());
        else
            r = std::make_unique<TdlgDeliveryInvoiceN>(d, ret, pdfRoot());
        EXPECT_FALSE(r->RadioButton1->isEnabled());
        EXPECT_FALSE(r->RadioButton2->isEnabled());
        EXPECT_TRUE(r->RadioButton3->isEnabled());
        EXPECT_TRUE(r->RadioButton3->isChecked());
        EXPECT_EQ(r->PrintType(), "Delivery Return");
        EXPECT_EQ(r->TemplateFile(), serial ? "Delivery Return.rtm" : "Delivery Return_N.rtm");
    }
    TdlgDeliveryInvoiceN r(d, ret, pdfRoot());
    const QString pdf = printPdf(r, DeliveryReturnType);
    // The folder is one word although the type is called "Delivery Return". This header has no
    // invoice number, so the name begins with the store.
    EXPECT_EQ(pdf, QDir::toNativeSeparators(yearFolder() + "/DeliveryReturn/S01-D-" + refNo(ret) + "-C1.pdf"));
    EXPECT_TRUE(QFile::exists(pdf));
    // Points are 1/72 inch: 612 / 72 is 8.5 and 792 / 72 is 11, the letter format in inches.
    EXPECT_EQ(reporttest::pdfPageSize(pdf), "612 x 792 pts (letter)");
    // the log line names the type
    EXPECT_TRUE(logLinesWith("PrintDirec").contains("Delivery Return")) << logLinesWith("PrintDirec").toStdString();
}

TEST_F(DeliveryPrintTest, PrintHookOpensTheSerialDialogOnlyForThePrintButton)
{
    TdmSalesDocument &d = module("D");
    // The request carries the module but no document id, so the hook prints the module's current
    // delivery.
    d.CurrentId = delivery({{"P1", 2}});
    const documents::RegisteredKind *kind = documents::FindKind("D");
    ASSERT_TRUE(kind && kind->kind.printDialog);
    documents::PrintRequest request;
    request.document = &d;
    SERIAL_NUMBER = "T";
    QString seen;
    // The handler is registered before the hook is called, because the hook opens the dialog
    // within that call. What it finds is kept in a variable and compared afterwards; if no dialog
    // opened, the text would still be empty.
    reporttest::onModal<TdlgDeliveryPrint>([&](TdlgDeliveryPrint *dlg) {
        seen = dlg->metaObject()->className() + QString(" ") + dlg->windowTitle();
        EXPECT_FALSE(dlg->cbTracking->isHidden());
        EXPECT_TRUE(dlg->BitBtnDirectPrint->isHidden());
    });
    kind->kind.printDialog(request);
    EXPECT_EQ(seen, "TdlgDeliveryInvoice Document");

    // Direct PDF output takes precedence over the serial setting, which is still "T" here: the
    // document dialog opens, its other three outputs are disabled and the tracking tick is hidden.
    request.directPdfOnly = true;
    reporttest::onModal<TdlgDeliveryPrint>([&](TdlgDeliveryPrint *dlg) {
        seen = dlg->metaObject()->className() + QString(" ") + dlg->windowTitle();
        EXPECT_FALSE(dlg->BitBtn1->isEnabled());
        EXPECT_FALSE(dlg->BitBtn2->isEnabled());
        EXPECT_FALSE(dlg->BitBtn3->isEnabled());
        EXPECT_FALSE(dlg->BitBtnDirectPrint->isHidden());
        EXPECT_EQ(dlg->BitBtnDirectPrint->text(), "Print - PDF");
        EXPECT_TRUE(dlg->cbTracking->isHidden());
    });
    kind->kind.printDialog(request);
    // The variable still held the first dialog's class and title, which differ from these, so a
    // handler that did not run would fail here.
    EXPECT_EQ(seen, "TdlgDeliveryInvoiceN Document *New*");

    // without a PDF folder the direct print offers no output at all
    setPdfRoot("");
    reporttest::onModal<TdlgDeliveryPrint>([&](TdlgDeliveryPrint *dlg) {
        // A button counts as an output only when it is both enabled and shown, so the dialog may
        // withhold it either way.
        for (QPushButton *b : {dlg->BitBtn1, dlg->BitBtn2, dlg->BitBtn3, dlg->BitBtnDirectPrint})
            EXPECT_FALSE(b->isEnabled() && !b->isHidden()) << b->objectName().toStdString();
    });
    kind->kind.printDialog(request);
}

TEST_F(DeliveryPrintTest, SerialsPrintInRowsOfTheColumnCountUnderTheirLine)
{
    TdmSalesDocument &d = module("D");
    // The memo takes 0.15 inch for each begun row of four: 9 serials need 3 rows and 0.45 inch, 8
    // need 2 rows and 0.30, a single one still needs a whole row. Without serials the memo has no
    // height and is hidden together with its caption.
    struct Case {
        int serials;
        double inches;
        bool label;
    } cases[] = {{9, 0.45, true}, {8, 0.30, true}, {1, 0.15, true}, {0, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serials);
        // The quantity is at least 1, so the case without serials still has a line to print.
        const QString id = delivery({{"P1", double(std::max(1, c.serials))}});
        addSerials(id, 1, "P1-00", c.serials);
        // An empty caption name marks a layout for which no caption element is checked.
        for (const auto &[serialDialog, type, memo, label] :
             {std::tuple{true, int(DeliveryOrderType), "ppMemoSNO", "ppLblSNO"},
              std::tuple{true, int(DeliveryReturnType), "ppMemoSNR", "ppLblSNR"},
              std::tuple{true, int(DeliveryInvoiceType), "ppMemoSNI", ""},
              std::tuple{false, int(DeliveryOrderType), "ppMemoSN", ""}}) {
            Printed p = report(serialDialog, type, id);
            // The pages are counted before the elements are examined, so the height and visibility
            // read below are those left after the delivery's single line.
            ASSERT_GE(p.report->pageCount(), 1);
            const report::Element *e = p.report->templ().findElement(memo);
            ASSERT_NE(e, nullptr) << memo;
            // The template measures in millimetres, so the inches of the case are converted: 0.45
            // inch is 11.43 mm.
            EXPECT_NEAR(e->height, c.inches * 25.4, 1e-6) << memo;
            EXPECT_EQ(e->visible, c.serials > 0) << memo;
            if (QString(label).isEmpty())
                continue;
            const report::Element *l = p.report->templ().findElement(label);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->visible, c.label) << label;
        }
    }

    // nine serials of a line, four a row, each padded to 20, under their line only
    const QString id = delivery({{"P1", 9}, {"P2", 1}});
    addSerials(id, 1, "P1-00", 9);
    // Another prefix makes the second line's serial easy to tell from the first line's in the PDF
    // text.
    addSerials(id, 2, "P2-00", 1, "ZZ");
    DeliveryPrintData data(sys(), app(), stk(), false, 4, 20);
    data.Load(id, false);
    data.lines().first();
    const auto pad = [](const char *sn) { return QString(sn).leftJustified(20); };
    // Rows are parted by a line feed with none after the last row, and the last serial of a row is
    // padded like the others.
    EXPECT_EQ(data.lines().fieldByName("SerialMemo").asString(),
              pad("SN01") + pad("SN02") + pad("SN03") + pad("SN04") + "\n" + pad("SN05") + pad("SN06") +
                  pad("SN07") + pad("SN08") + "\n" + pad("SN09"));
    data.lines().next();
    EXPECT_EQ(data.lines().fieldByName("SerialMemo").asString(), pad("ZZ01"));
    // The temporary dialog lives until the end of this whole statement, which covers both the
    // printing and the reading of the file.
    const QString text = reporttest::pdfText(printPdf(*std::make_unique<TdlgDeliveryInvoiceN>(d, id, pdfRoot()),
                                                      DeliveryOrderType));
    const QStringList lines = text.split('\n');
    // Gives the index of the first text line that holds the words, or -1 when none does.
    const auto lineOf = [&](const QString &what) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(what))
                return i;
        return -1;
    };
    const int first = lineOf("SN01");
    // Has to stop the test on failure, as the index is used to reach into the list right below.
    ASSERT_GE(first, 0) << text.toStdString();
    // "SN01" padded to 20 leaves 16 spaces before the next serial. The pattern asks for only 10 or
    // more, since spacing read back from a PDF is not exact.
    EXPECT_TRUE(QRegularExpression("SN01 {10,}SN02 {10,}SN03 {10,}SN04").match(lines[first]).hasMatch())
        << lines[first].toStdString();
    EXPECT_EQ(lineOf("SN05"), first + 1);
    EXPECT_TRUE(lines[first + 1].contains(QRegularExpression("SN05.*SN06.*SN07.*SN08")));
    EXPECT_EQ(lineOf("SN09"), first + 2);
    EXPECT_FALSE(lines[first + 2].contains("SN08"));
    EXPECT_GT(lineOf("ZZ01"), lineOf("Item P2")) << "a line's serials print under it";
    EXPECT_LT(lineOf("Item P1"), first);
}

// Every line carries the window's printed line values for the templates,
// worked out over the store's balance of its item: the net and tax-free
// prices of a tax-inclusive line, its discount a unit and as a share, its
// profit, its RSP total and the balance less what is in transit. The
// invoice prints the tax-free price.
TEST_F(DeliveryPrintTest, TheLinesCarryTheWindowsPrintedLineValues)
{
    // Saves the three rounding globals when constructed and restores them when the test is left by
    // any path, so it has to be declared before they are changed.
    struct Kept {
        int amt = AmtRoundDigits, cos = CosRoundDigits, rat = RatRoundDigits;
        ~Kept()
        {
            AmtRoundDigits = amt;
            CosRoundDigits = cos;
            RatRoundDigits = rat;
        }
    } kept;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 4}, {"P2", 1}});
    // Makes the delivery tax-inclusive, so the tax has to be taken out of the line's total to get
    // its net value.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INCL_GST = 'T', S_GST_NO = 'GST1' WHERE S_ID = ?", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_TOTAL = 132, S_DISCOUNT = 12, S_COSTTOTAL = 70, S_GST_PCN_O = 10,"
                    " S_DEFAULT_PRICE = 35 WHERE S_ID = ? AND S_SEQNO = 1",
             {id});
    // Updates the balance row of this store and item if there is one and inserts it otherwise, so
    // the figures hold whatever the fixture stored.
    db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                    " S_TRANSIT_OUT) VALUES ('S01', 'P1', '00', 'P1-00', 9, 2) MATCHING (S_STORE, S_PLULINKID)");
    for (const bool serialDialog : {false, true}) {
        SCOPED_TRACE(serialDialog ? "serial dialog" : "document dialog");
        DeliveryPrintData data(sys(), app(), stk(), serialDialog, 4, 20);
        data.Load(id, false);
        db::MemoryDataset &lines = data.lines();
        lines.first();
        // From the row set above, with a quantity of 4: the discount a unit is 12 / 4 = 3, its
        // share is 12 of the 144 before discount, so 8.33 percent, the profit is 132 / 1.10 - 70 =
        // 50, the RSP total is 4 x 35 = 140 and the balance is 9 - 2 = 7.
        const struct {
            const char *field;
            double value;
        } cases[] = {{"NetUnitPrice", 120}, {"ItemDisc", 3},    {"Percentage", 8.33}, {"Price_ExclGST", 120},
                     {"Profit", 50},        {"S_RSPTOTAL", 140}, {"BALANCEWH", 7}};
        for (const auto &c : cases)
            EXPECT_DOUBLE_EQ(lines.fieldByName(c.field).asFloat(), c.value) << c.field;
        lines.next();
        EXPECT_DOUBLE_EQ(lines.fieldByName("BALANCEWH").asFloat(), 0) << "no balance row in the store";
    }
    const QString text = reporttest::pdfText(printPdf(*std::make_unique<TdlgDeliveryInvoiceN>(d, id, pdfRoot()),
                                                      DeliveryInvoiceType));
    EXPECT_TRUE(text.contains("120.00")) << text.toStdString();
}

TEST_F(DeliveryPrintTest, SerialDeliveryOrderPrintsASalesOrderOnlyWhenItHasOne)
{
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 1}});
    // An order number made only of zeros counts as no order, so neither the caption nor the zeros
    // may reach the paper.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000000' WHERE S_ID = ?", {id});
    TdlgDeliveryInvoice dlg(d, id, pdfRoot());
    QString text = reporttest::pdfText(printPdf(dlg, DeliveryOrderType));
    for (const char *expected : {"DELIVERY ORDER", "[ INVOICE TO ]", "Quay Side 4", "[ SHIP TO ]",
                                 "OUR REF NO :", "DO", "Company Chop & Signature(s)", "For & on behalf of"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("SALES ORDER")) << text.toStdString();
    EXPECT_FALSE(text.contains("0000000000"));

    // The order must exist as a document of the same store with this number, as its date is
    // printed too. A null time becomes midnight, and 4 March 2026 prints day first.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE)"
                    " VALUES ('S01-S-0000000012-S01', 'S01', 'S', '0000000012', 'S01', 'P', ?)",
                    {QDateTime(QDate(2026, 3, 4), QTime())});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000012' WHERE S_ID = ?", {id});
    // The same dialog is used again, so it has to load the changed header when it prints, not keep
    // what it read for the first PDF.
    text = reporttest::pdfText(printPdf(dlg, DeliveryOrderType));
    for (const char *expected : {"SALES ORDER", "SO", "0000000012", "04/03/2026"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(DeliveryPrintTest, ContinuationOnEveryPageButTheLast)
{
    TdmSalesDocument &d = module("D");
    std::vector<Delivered> many;
    // Seventy lines of one unit are enough for at least two pages in each layout tried, which is
    // asserted before the pages are compared.
    for (int i = 0; i < 70; ++i)
        many.push_back({i % 2 ? "P2" : "P1", 1});
    const QString id = delivery(many);
    for (bool serial : {false, true}) {
        std::unique_ptr<TdlgDeliveryPrint> dlg;
        if (serial)
            dlg = std::make_unique<TdlgDeliveryInvoice>(d, id, pdfRoot());
        else
            dlg = std::make_unique<TdlgDeliveryInvoiceN>(d, id, pdfRoot());
        for (int type : {int(DeliveryOrderType), int(DeliveryInvoiceType)}) {
            // the serial dialog's PDF is written through the same command
            const QStringList pages = reporttest::pdfPages(printPdf(*dlg, type));
            ASSERT_GE(pages.size(), 2);
            for (int p = 0; p < pages.size(); ++p) {
                SCOPED_TRACE(std::to_string(serial) + " type " + std::to_string(type) + " page " +
                             std::to_string(p + 1));
                // Only the last page goes without the mark. The pages are judged one by one, since
                // the joined text could not show on which page the words stand.
                const bool last = p + 1 == pages.size();
                // the document print dialog's delivery order has no mark
                EXPECT_EQ(pages[p].contains("Continue To Next..."), !last && (serial || type != DeliveryOrderType));
                if (type == DeliveryInvoiceType) {
                    // the serial dialog keeps the totals to the last page
                    EXPECT_EQ(pages[p].contains("GRAND TOTAL :"), last || !serial);
                    EXPECT_TRUE(pages[p].contains("Standard-Rated :"));
                }
            }
            // The counter has to reach 70 and stop there: one that restarted on a new page would
            // not get so far, and one that counted a line twice would show 71.
            const QString all = pages.join("\f");
            EXPECT_TRUE(all.contains("70.") && !all.contains("71.")) << "the line counter runs on over the pages";
        }
    }
}

TEST_F(DeliveryPrintTest, TrackingDuringANewVariantNameAbandonsTheEdit)
{
    SERIAL_NUMBER = "T";
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 1}});
    // Variants are kept under the name of the print type. One is stored for the type with tracking
    // and none for the plain type, so the list shows which type it was filled from.
    ReportIni(AppPath, "Delivery Order With Serial Number", "REPORT_COUNT", "1", "W");
    ReportIni(AppPath, "Delivery Order With Serial Number", "1", "Tracked", "W");
    TdlgDeliveryInvoice dlg(d, id, pdfRoot());
    dlg.show();
    EXPECT_EQ(dlg.CBoxReport->count(), 1);
    // Enabled by hand, so the test does not depend on the state in which the dialog left the
    // button.
    dlg.SBtnNew->setEnabled(true);
    dlg.SBtnNewClick(dlg.SBtnNew);
    // If the dialog were not editing, the checks after the tick would prove nothing.
    ASSERT_TRUE(dlg.inEditMode());
    QTest::keyClicks(dlg.edtReport, "Half typed");
    // The tick changes the print type and with it the section the variants belong to, so a name
    // begun for the old type must not be carried over.
    QTest::mouseClick(dlg.cbTracking, Qt::LeftButton);
    EXPECT_TRUE(dlg.cbTracking->isChecked());
    EXPECT_FALSE(dlg.inEditMode());
    EXPECT_EQ(ReportIni(AppPath, "Delivery Order", "REPORT_COUNT", "", "RC"), "0") << "nothing saved";
    EXPECT_EQ(dlg.RadioButton1->text(), "Delivery Order With Serial Number");
    EXPECT_EQ(dlg.RadioButton2->text(), "Invoice With Serial Number");
    EXPECT_EQ(dlg.PrintType(), "Delivery Order With Serial Number");
    EXPECT_EQ(dlg.TemplateFile(), "Delivery Order SN.rtm");
    // The default entry keeps index 0 and the stored variant follows it.
    ASSERT_EQ(dlg.CBoxReport->count(), 2);
    EXPECT_EQ(dlg.CBoxReport->itemText(1), "Tracked");
    // the invoice with tracking, and back
    dlg.RadioButton1Click(DeliveryInvoiceType);
    EXPECT_EQ(dlg.TemplateFile(), "Invoice SN.rtm");
    QTest::mouseClick(dlg.cbTracking, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintType(), "Invoice");
    EXPECT_EQ(dlg.TemplateFile(), "Invoice.rtm");
    EXPECT_EQ(dlg.RadioButton1->text(), "Delivery Order");
    dlg.close();
}

TEST_F(DeliveryPrintTest, DesigningTheDefaultIsRefusedAndTheDesignTickLogged)
{
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 1}});
    TdlgDeliveryInvoice dlg(d, id, pdfRoot());
    // Changed after the dialog was built, so it is one of the clicks below that has to respect it.
    DEFAULT_REPORT_DESIGN = "F";
    dlg.cbDesign->setEnabled(true);
    QTest::mouseClick(dlg.cbDesign, Qt::LeftButton);
    ASSERT_TRUE(dlg.cbDesign->isChecked());
    // Earlier messages are dropped, so the comparison below proves that the refusal is the only
    // one.
    env.dialogs().clear();
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{"Default Report Not Allow To Design !"});
    EXPECT_TRUE(logLinesWith("Design").contains("Delivery Order")) << logLinesWith("Design").toStdString();
    // the document print dialog logs no design tick
    TdlgDeliveryInvoiceN n(d, id, pdfRoot());
    // The log already holds the serial dialog's tick, so the test compares the lines before and
    // after instead of expecting none.
    const QString before = logLinesWith("Design");
    n.cbDesign->setEnabled(true);
    QTest::mouseClick(n.cbDesign, Qt::LeftButton);
    EXPECT_EQ(logLinesWith("Design"), before);
}

TEST_F(DeliveryPrintTest, PostingWritesTheCopyUnderTheInvoiceNumber)
{
    hooks()->delivery->showInvoice = true;
    TdmSalesDocument &d = module("D");
    const QString id = delivery({{"P1", 1}});
    // The folder is made beforehand, so the test does not rest on the posting to create it.
    QDir().mkpath(yearFolder() + "/Delivery");
    documents::PostingSettings settings = posting();
    settings.pdfFolder = pdfRoot();
    ASSERT_EQ(documents::DocumentPosting(d, settings).Update(id), documents::PostingResult::Done) << shown();
    // The number is given by the posting, so the header is read only afterwards and the expected
    // file name is built from it.
    const QString invoice = header(id, "S_INVOICENO").toString().trimmed();
    ASSERT_FALSE(invoice.isEmpty());
    const QString pdf = yearFolder() + "/Delivery/" + invoice + "-S01-D-" + refNo(id) + "-C1.pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString() << " " << shown();
    const QString text = reporttest::pdfText(pdf);
    // "PCS" is the unit set for all items at the start, and "1.00" is the quantity in the
    // two-decimal picture.
    for (const char *expected : {"DELIVERY ORDER", "SKU CODE", "BARCODE", "Item P1", "PCS", "1.00",
                                 "PREPARE BY", "CHECKED BY"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(DeliveryPrintTest, TheShippedTemplatesAreTheBuiltInLayouts)
{
    // The macro expands to a string literal, which the compiler joins with the relative path to
    // the report folder.
    const QDir shipped(DRAVLIN_SCHEMA_DIR "/../reports/Form");
    for (bool serial : {false, true}) {
        const DeliveryPrintDescription &d = serial ? SerialPrintDescription() : DocumentPrintDescription();
        for (int type = 0; type < 3; ++type) {
            // The document dialog has one template for each of the three types; the serial dialog
            // has a second one for tracking, which makes nine names in all.
            QStringList names{d.templates[size_t(type)]};
            if (serial)
                names << d.trackingTemplates[size_t(type)];
            for (const QString &name : names) {
                SCOPED_TRACE(name.toStdString());
                const QString file = shipped.absoluteFilePath(name + ".rtm");
                ASSERT_TRUE(QFile::exists(file));
                const report::Template expected = DeliveryPrintLayout(serial, type, name);
                // Both sides are turned into text by the same function, so a difference in content
                // shows and one in mere file formatting does not. A change to a built-in layout
                // therefore needs its shipped file renewed.
                EXPECT_EQ(report::templateToText(report::loadTemplate(file)), report::templateToText(expected));
            }
        }
    }
}
