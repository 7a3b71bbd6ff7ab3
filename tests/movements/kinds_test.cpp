// The movement kinds on the document contract: each registered once with
// the description the program shows, and two open documents of one kind
// each writing its own posting's PDF copy, also after the other closed.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/OpenDocuments.h"
#include "movements/MovementHooks.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

using namespace documents;

TEST_F(MovementTest, EachKindIsRegisteredOnceWithItsOwnDescription)
{
    for (const movements::MovementDescription &d : movements::Descriptions()) {
        SCOPED_TRACE(d.kind.letter.toStdString());
        const RegisteredKind *registered = FindKind(d.kind.letter);
        ASSERT_TRUE(registered);
        // what the engine posts with is what the windows and lists read
        EXPECT_EQ(registered->kind.linesCopy, d.kind.linesCopy);
        EXPECT_EQ(registered->kind.coversApplication, d.kind.coversApplication);
        EXPECT_EQ(registered->kind.headerTable, d.kind.headerTable);
        auto *hooks = dynamic_cast<movements::MovementHooks *>(registered->hooks.get());
        ASSERT_TRUE(hooks);
        EXPECT_EQ(hooks->description().kind.linesCopy, d.kind.linesCopy);
    }
    // the returns stamp their posted lines with date, credit note and account
    EXPECT_EQ(movements::Description("E")->kind.linesCopy, LinesCopy::DateStatusInvoiceAccount);
    EXPECT_EQ(movements::Description("N")->kind.linesCopy, LinesCopy::DateStatusInvoiceAccount);
}

namespace {

class TwoWindowsTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.000";
        DEFAULT_REPORT_DESIGN = "T";
        FORM = root.filePath("forms");
        // a PDF root written with blanks around it, as a user may type it
        env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF= " + pdfRoot() + " \r\n");
        QDir().mkpath(pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()) + "/Adjustment");
    }
    void TearDown() override
    {
        FORM.clear();
        MovementTest::TearDown();
    }
    QString pdfRoot() const { return root.filePath("pdf"); }
    QString pdfOf(const QString &id) const
    {
        return pdfRoot() + "/Y" + QString::number(QDate::currentDate().year()) + "/Adjustment/" + id + ".pdf";
    }
    PostingSettings posting() const
    {
        PostingSettings s = PostingSettings::FromProgram();
        s.stockPost = "Y";
        s.confirm = false;
        return s;
    }
    QString held(TdmMovement &dm, double qty)
    {
        const QString id = dm.NewDocument();
        EXPECT_TRUE(dm.AddLines(id, "H", {line("P1", qty, 2.5)}));
        return id;
    }
    QTemporaryDir root;
};

} // namespace

TEST_F(TwoWindowsTest, EachOpenAdjustmentPrintsItsOwnDocumentAndTheOtherOutlivesItsClosing)
{
    auto first = module("A");
    auto second = module("A");
    ASSERT_EQ(OpenDocumentsOf("A").size(), 2u);
    const QString a = held(*first, 3);
    const QString b = held(*second, 4);
    // each window shows its own document while the other posts
    first->CurrentId = a;
    second->CurrentId = b;
    ASSERT_EQ(DocumentPosting(*first, posting()).Update(a), PostingResult::Done);
    ASSERT_EQ(DocumentPosting(*second, posting()).Update(b), PostingResult::Done);
    ASSERT_TRUE(QFile::exists(pdfOf(a))) << env.dialogs().texts().join("|").toStdString();
    ASSERT_TRUE(QFile::exists(pdfOf(b)));
    EXPECT_TRUE(reporttest::pdfText(pdfOf(a)).contains(first->Header(a).refNo));
    EXPECT_TRUE(reporttest::pdfText(pdfOf(b)).contains(second->Header(b).refNo));
    EXPECT_EQ(first->CurrentId, a) << "the window keeps the document it shows";
    EXPECT_EQ(second->CurrentId, b);

    // the second window closes; the first goes on printing
    second.reset();
    ASSERT_EQ(OpenDocumentsOf("A").size(), 1u);
    const QString c = held(*first, 5);
    ASSERT_EQ(DocumentPosting(*first, posting()).Update(c), PostingResult::Done);
    ASSERT_TRUE(QFile::exists(pdfOf(c)));
    EXPECT_TRUE(reporttest::pdfText(pdfOf(c)).contains(first->Header(c).refNo));
}
