// The handheld data listing: the records the data dialog shows, in its
// filter, printed with their states; the variants and the designer's rights.
#include "stocktake/dlg_PdaDataDetail.h"
#include "stocktake/dlg_PdaPalm.h"

#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace stocktake;

namespace {

// Takes the place of the preview window: it installs itself as the report output when built, and a
// preview then renders to a PDF whose text the test can read. It must exist before the preview
// button is clicked.
class PdfOutput : public ReportOutput {
public:
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    // The installed pointer is global, so it is taken back here; otherwise a later preview would
    // call a destroyed object.
    ~PdfOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override
    {
        r.renderPdf(m_file);
        ++previews;
    }
    int previews = 0;

private:
    QString m_file;
};

// Sets the program's global paths and names to a temporary world and supplies four records, two of
// them not found, for the listing and its dialog.
class PdaListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        // Only the path is set and no template is put there, so each test starts without a default
        // report in this folder.
        MISC = root.filePath("misc");
        LICENSEE_NAME = "Kivo Stores";
        DEFAULT_REPORT_DESIGN = "T";
        records = {{"SKU-A", 3, "V", "", 0, 0},
                   {"NOPE-1", 2, "E", "", 0, 0},
                   {"SKU-B", 1.5, "Y", "", 0, 0},
                   {"NOPE-2", 7, "E", "", 0, 0}};
        // Runs parallel to the records: the entry at an index is the state of the record at that
        // index. Adding a record means adding a state.
        states = {"V", "E", "Y", "E"};
    }
    // These globals outlive the fixture and would carry over into later tests of the same program.
    void TearDown() override
    {
        MISC.clear();
        LICENSEE_NAME.clear();
    }
    // Joins number, code and state text of every row in order, so one comparison covers content
    // and sequence. It moves the dataset's cursor and leaves it at the end.
    static QStringList codes(db::MemoryDataset &rows)
    {
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows["NO"].asString() + ":" + rows["CODE"].asString() + ":" + rows["UPDATED_TEXT"].asString();
        return out;
    }
    testsupport::TestEnv env;
    QTemporaryDir root;
    std::vector<handheld::Record> records;
    std::vector<QString> states;
};

} // namespace

TEST_F(PdaListingTest, TheListingHoldsTheRecordsOfTheDataDialogsFilter)
{
    db::MemoryDataset rows;
    FillPdaListing(rows, records, states, "");
    EXPECT_EQ(codes(rows), (QStringList{"1:SKU-A:Pass", "2:NOPE-1:NPlu", "3:SKU-B:Updated", "4:NOPE-2:NPlu"}));
    // The same dataset is filled again, so the four earlier rows must be gone. Numbers count the
    // listed rows and not the records: NOPE-2 is 4 in the full list and 2 here.
    FillPdaListing(rows, records, states, "E");
    EXPECT_EQ(codes(rows), (QStringList{"1:NOPE-1:NPlu", "2:NOPE-2:NPlu"}));
    // The day and month differ, so swapping them would show: 4 March is printed as 03/04.
    EXPECT_EQ(PdaListingDateText(QDate(2026, 3, 4)), "Date : 03/04/2026");
}

TEST_F(PdaListingTest, PreviewPrintsTheNotFoundRecordsWithTheDateAndUser)
{
    const QString pdf = root.filePath("pda.pdf");
    PdfOutput output(pdf);
    TdlgPdaDataDetail dlg(records, states, "E");
    // Fixes the date printed on the report, which would otherwise change with the day the test
    // runs.
    dlg.today = QDate(2026, 3, 14);
    EXPECT_EQ(dlg.windowTitle(), "Reporting");
    EXPECT_EQ(dlg.SectionName(), "PdaPalm Data Detail");
    EXPECT_EQ(dlg.documentItems(), QStringList{"PdaPalm Data Detail"});
    dlg.BitBtn1->click();
    // Stops the test if no preview came, since there would be no PDF to read; the dialogs' texts
    // then tell why.
    ASSERT_EQ(output.previews, 1) << env.dialogs().texts().join("|").toStdString();
    // No template was there before, so the preview itself wrote the built-in layout to this file.
    EXPECT_TRUE(QFile::exists(MISC + "/PdaPalm Data Detail.rtm"));
    const QString text = reporttest::pdfText(pdf);
    for (const char *expected : {"PDAPALM DATA DETAILS", "Kivo Stores", "Date : 03/14/2026", "NO.", "CODE",
                                 "QUANTITY", "STATUS", "NOPE-1", "NOPE-2", "NPlu"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("SKU-A")) << text.toStdString();
    EXPECT_FALSE(text.contains("SKU-B"));
}

TEST_F(PdaListingTest, WithoutTheDefaultTemplateNoVariantIsAddedAndWithoutSdesigNoDesign)
{
    TdlgPdaDataDetail dlg(records, states, "");
    EXPECT_FALSE(dlg.cbDesign->isEnabled());
    EXPECT_FALSE(dlg.SBtnNew->isEnabled());
    EXPECT_FALSE(dlg.SBtnRename->isEnabled());
    ASSERT_FALSE(QFile::exists(MISC + "/PdaPalm Data Detail.rtm"));
    // The handler is called directly because the button is disabled here, and click() on a
    // disabled button does nothing. New and Save share this handler, which tells them apart by the
    // button passed in.
    dlg.SBtnNewClick(dlg.SBtnNew);
    dlg.edtReport->setText("Short");
    dlg.SBtnNewClick(dlg.SBtnSave);
    // The one entry left is the default report. The refused variant must leave no trace in the
    // list, on disk or in the stored count.
    EXPECT_EQ(dlg.CBoxReport->count(), 1);
    EXPECT_FALSE(QFile::exists(MISC + "/PdaPalm Data Detail 1.rtm"));
    EXPECT_TRUE(env.dialogs().last().startsWith("Default Report Not Exists !")) << env.dialogs().last().toStdString();
    EXPECT_EQ(ReportIni(AppPath, PdaListingName, "REPORT_COUNT", "", "RC"), "0");
    // once the default exists (a preview writes the built-in layout) a variant is its copy
    PdfOutput output(root.filePath("pda.pdf"));
    dlg.BitBtn1->click();
    dlg.SBtnNewClick(dlg.SBtnNew);
    dlg.edtReport->setText("Short");
    dlg.SBtnNewClick(dlg.SBtnSave);
    // The file is named by the variant's number, while the typed name, Short, appears only in the
    // list.
    EXPECT_TRUE(QFile::exists(MISC + "/PdaPalm Data Detail 1.rtm"));
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Short");
}

// The listing's default template ships with the program: a new variant is
// its copy before anything was ever previewed, and it is the built-in layout.
TEST_F(PdaListingTest, TheShippedTemplateMakesANewVariantBeforeAnyPreview)
{
    const QString shipped = DRAVLIN_SCHEMA_DIR "/../reports/Misc/" + PdaListingName + ".rtm";
    ASSERT_TRUE(QFile::exists(shipped));
    // The shipped file and the layout in code have to stay the same, so a change to
    // PdaListingLayout needs the template updated with it. They are compared as text, not as raw
    // files.
    EXPECT_EQ(report::templateToText(report::loadTemplate(shipped)), report::templateToText(PdaListingLayout()));
    // installed as the program installs its reports beside itself
    QDir().mkpath(env.path("reports/Misc"));
    // QFile::copy neither creates folders nor overwrites a file, hence the mkpath before it.
    ASSERT_TRUE(QFile::copy(shipped, env.path("reports/Misc/" + PdaListingName + ".rtm")));
    TdlgPdaDataDetail dlg(records, states, "");
    // With nothing in MISC, the copy made below can only come from the template installed under
    // the program folder.
    ASSERT_FALSE(QFile::exists(MISC + "/PdaPalm Data Detail.rtm"));
    dlg.SBtnNewClick(dlg.SBtnNew);
    dlg.edtReport->setText("Short");
    dlg.SBtnNewClick(dlg.SBtnSave);
    // An empty list matters here: without any default template the same steps raise a refusal, as
    // the test above shows.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(MISC + "/PdaPalm Data Detail 1.rtm"));
    EXPECT_EQ(dlg.CBoxReport->count(), 2);
    EXPECT_EQ(dlg.CBoxReport->currentText(), "Short");
}

TEST_F(PdaListingTest, TheDataDialogsPrintButtonIsHidden)
{
    TdlgPdaPalm data;
    ASSERT_NE(data.BitBtn3, nullptr);
    EXPECT_EQ(data.BitBtn3->text(), "Print");
    // The dialog is never shown, so isVisible would be false for every button. isHidden is true
    // only for one that was explicitly hidden.
    EXPECT_TRUE(data.BitBtn3->isHidden());
    data.ShowState("E");
    EXPECT_EQ(data.shownState(), "E");
}
