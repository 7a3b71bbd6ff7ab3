/*
 * Clicks through the report dialog and calls the Report.ini helpers, then compares the messages,
 * the ini text, the template files, the log and what reached the report output. The listing
 * fixture writes the settings and one default template, builds the access module and main window,
 * and starts a session for a clerk; the dialog tests then open a dialog on that folder. Rights
 * belong to the session, so a changed right needs a new BeginSession before the dialog is opened.
 * The two ReportIni tests use neither the fixture nor a window, only a folder of their own.
 */
#include "platform/db/Connection.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"
#include "shell/dlg_Report.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TestEnv;

namespace {

// A file that cannot be opened gives a marker text, so a comparison with "" succeeds only for a
// file that exists and is empty.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

// Records what the dialog sends out instead of opening windows.
class RecordingOutput : public ReportOutput {
public:
    // The object is the installed output just as long as it lives, so a test declares it before
    // the clicks it wants recorded. The destructor passes null so that no pointer to the dead
    // object stays behind.
    RecordingOutput() { install(this); }
    ~RecordingOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override { calls << "preview " + labels(r); }
    bool print(report::Report &r) override { calls << "print " + labels(r); return true; }
    // Only the file name is kept, because the folder differs with the test environment and the
    // expected texts must not depend on it.
    bool design(const QString &file, QWidget *, const QStringList &) override
    {
        calls << "design " + QFileInfo(file).fileName();
        return false;
    }
    // Reads both labels from the template at the moment of the call, so the record shows what the
    // dialog had filled in by then. A label the template lacks is written as "-"; with both
    // filled, a preview reads "preview Kivo |* [ CLERK ] Ann *".
    static QString labels(report::Report &r)
    {
        const report::Element *name = r.templ().findElement("ppLblName");
        const report::Element *user = r.templ().findElement("ppLblUser");
        return (name ? name->text : "-") + "|" + (user ? user->text : "-");
    }
    QStringList calls;
};

class ListingDialogTest : public ::testing::Test {
protected:
    // The settings file is written before the objects that are given the application path are
    // built, and the session starts last, when the access module and the user's fields are in
    // place.
    void SetUp() override
    {
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") +
                                          "\r\n[REPORT]\r\nPOSE_LOG=1\r\n");
        AppPath = env.appPath();
        // With F the designer refuses the default report; GuardsAndMessages changes it to T for
        // the one case that may design it.
        DEFAULT_REPORT_DESIGN = "F";
        LICENSEE_NAME = "Kivo";
        // With this empty text the licensee label is expected as "Kivo ", trailing space included.
        LICENSEE_REG = "";
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        main = std::make_unique<TfrmSystem>();
        main->UserCode = "ANN";
        main->UserName = "Ann";
        main->UserGroup = "CLERK";
        BeginSession("ANN", "CLERK");
        folder = env.path("Listing");
        // This is the default that New copies. Variants take the same name with their number
        // added, so variant 1 is "User Group 1.rtm".
        report::saveTemplate(report::defaultListing("User Group Listing", {{"M_CODE", "CODE", 30, QString(), report::Align::Left}}),
                             folder + "/User Group.rtm");
    }
    // The window goes before the access module, and the global pointer is cleared because it
    // outlives the fixture. The log settings are put back to their defaults so that they do not
    // carry over into the next test.
    void TearDown() override
    {
        main.reset();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
        SetLogSettings(LogSettings());
    }

    // Inserts a row at each call, so GuardsAndMessages keeps a flag and calls it only while the
    // right is absent. Call it before open(), as the tests here do.
    void grantDesign()
    {
        db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('CLERK', 'SDESIG')");
        BeginSession("ANN", "CLERK");   // rights count from the next login
    }

    // The name "User Group" also serves as the section of Report.ini, which is why tests can
    // prepare or read the same entries through ReportIni.
    std::unique_ptr<TdlgReport> open()
    {
        auto dlg = std::make_unique<TdlgReport>();
        dlg->ListingCreate("User Group", folder, "User Group.rtm", nullptr);
        return dlg;
    }

    // Takes the user's way through the buttons. It needs the SDESIG right: without it New is
    // disabled, and click() on a disabled button does nothing.
    void newVariant(TdlgReport &dlg, const QString &name)
    {
        dlg.SBtnNew->click();
        dlg.edtReport->setText(name);
        dlg.SBtnSave->click();
    }

    // The position in this list equals the variant number: 0 is the default format, and 2 is the
    // entry stored under key 2.
    QStringList items(const TdlgReport &dlg) const
    {
        QStringList list;
        for (int i = 0; i < dlg.CBoxReport->count(); ++i)
            list << dlg.CBoxReport->itemText(i);
        return list;
    }

    // Joins the log files found at any depth below the application folder. The iterator promises
    // no order, so search the result for lines and do not rely on their sequence across files.
    QString log() const
    {
        QString text;
        QDirIterator it(env.appPath(), {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += readFile(it.next());
        return text;
    }

    // Declared first and so destroyed last: the folders and databases remain until the other
    // members are gone.
    TestEnv env;
    std::unique_ptr<TfrmSystem> main;
    QString folder;
};

} // namespace

TEST(ReportIni, ModesAndTheEmptyFile)
{
    TestEnv env(false);
    const QString dir = env.appPath();
    EXPECT_EQ(ReportIni(dir, "S", "REPORT_COUNT", "", "R"), "");
    EXPECT_EQ(readFile(dir + "/Report.ini"), "");   // created empty by the first call
    struct Case { const char *key, *value, *mode, *result; };
    // The rows run in order and build on each other. REPORT_COUNT reads as 0 under RC while
    // absent, and as 2 under both read modes once W has stored it. Key 1 is never stored, so R
    // gives an empty text; the last row still gives 0, which proves that mode X did not keep the
    // 9.
    const Case cases[] = {
        {"REPORT_COUNT", "", "RC", "0"},
        {"REPORT_COUNT", "2", "W", ""},
        {"REPORT_COUNT", "", "RC", "2"},
        {"REPORT_COUNT", "", "R", "2"},
        {"1", "", "R", ""},
        {"1", "9", "X", ""},   // an unknown mode does nothing
        {"1", "", "RC", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportIni(dir, "S", c.key, c.value, c.mode), c.result) << c.key << " " << c.mode;
}

TEST(ReportIni, CopyDefaultReportMessages)
{
    TestEnv env(false);
    QDir().mkpath(env.path("Listing"));
    const QString def = env.path("Listing/Store.rtm");
    const QString variant = env.path("Listing/Store 1.rtm");
    EXPECT_FALSE(CopyDefaultReport(def, variant));
    EXPECT_EQ(env.dialogs().last(), "Default Report Not Exists !\r\nNo additional report to be create.\r\n" + def);
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    env.writeFile("Listing/Store.rtm", "default");
    EXPECT_TRUE(CopyDefaultReport(def, variant));
    EXPECT_EQ(readFile(variant), "default");
    // The one message is still that of the failed call: a copy that succeeds says nothing.
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    // The default now differs from the variant, so the variant's text shows whether it was copied
    // a second time. An existing variant counts as success, but with a message.
    env.writeFile("Listing/Store.rtm", "changed");
    EXPECT_TRUE(CopyDefaultReport(def, variant));
    EXPECT_EQ(env.dialogs().last(), "Report Exists ! \r\nThe existing report will be use.\r\n" + variant);
    EXPECT_EQ(readFile(variant), "default");   // kept
}

TEST_F(ListingDialogTest, VariantsNewRenameAndDefault)
{
    // New and Rename are enabled only with this right, so it comes before the first dialog.
    grantDesign();
    {
        auto dlg = open();
        EXPECT_EQ(items(*dlg), QStringList{"Default Format"});
        EXPECT_EQ(dlg->CBoxReport->currentIndex(), 0);
        // Opening the dialog creates the ini file but stores nothing in it; entries appear with
        // the first saved variant.
        EXPECT_EQ(readFile(env.path("Report.ini")), "");

        dlg->SBtnNew->click();
        EXPECT_TRUE(dlg->inEditMode());
        // The tooltip of the edit box carries the kind of edit: N for a new variant, R for a
        // rename, empty when no edit is running.
        EXPECT_EQ(dlg->edtReport->toolTip(), "N");
        EXPECT_FALSE(dlg->SBtnNew->isEnabled());
        EXPECT_FALSE(dlg->SBtnDefault->isEnabled());
        EXPECT_TRUE(dlg->SBtnSave->isEnabled());
        dlg->edtReport->setText("A");
        dlg->SBtnSave->click();
        EXPECT_FALSE(dlg->inEditMode());
        newVariant(*dlg, "B");
        EXPECT_EQ(items(*dlg), (QStringList{"Default Format", "A", "B"}));
        EXPECT_EQ(dlg->CBoxReport->currentIndex(), 2);
        // A new variant starts as an exact copy of the default template.
        EXPECT_EQ(readFile(folder + "/User Group 1.rtm"), readFile(folder + "/User Group.rtm"));
        EXPECT_TRUE(QFile::exists(folder + "/User Group 2.rtm"));

        // rename variant 1 to C: only key 1 changes, the file keeps its name
        dlg->CBoxReport->setCurrentIndex(1);
        dlg->SBtnRename->click();
        EXPECT_EQ(dlg->edtReport->text(), "A");
        EXPECT_EQ(dlg->edtReport->toolTip(), "R");
        dlg->edtReport->setText("C");
        dlg->SBtnSave->click();
        EXPECT_EQ(items(*dlg), (QStringList{"Default Format", "C", "B"}));
        EXPECT_EQ(dlg->CBoxReport->currentIndex(), 1);
        // Had the rename been handled like New, it would have produced a third file.
        EXPECT_FALSE(QFile::exists(folder + "/User Group 3.rtm"));

        // a cancelled edit writes nothing; an empty name is accepted
        dlg->SBtnNew->click();
        dlg->edtReport->setText("never");
        dlg->SBtnCancel->click();
        EXPECT_EQ(dlg->edtReport->toolTip(), "");

        dlg->CBoxReport->setCurrentIndex(2);
        // The reply is queued before the click, because the question is asked and answered inside
        // it.
        env.dialogs().answer(ui::Yes);
        dlg->SBtnDefault->click();
        EXPECT_EQ(env.dialogs().last(), "B Set As Default Report ?");
        EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Confirmation);
    }
    // The whole text is compared, so this also proves that the cancelled name left no key and that
    // the count stayed at 2.
    EXPECT_EQ(readFile(env.path("Report.ini")),
              "[User Group]\r\nREPORT_COUNT=2\r\n1=C\r\n2=B\r\nDEFAULT_REPORT=2\r\n");
    auto again = open();
    // A fresh dialog starts on the stored default, here variant 2, and not on the first entry.
    EXPECT_EQ(again->CBoxReport->currentIndex(), 2);
    newVariant(*again, "");
    EXPECT_EQ(items(*again), (QStringList{"Default Format", "C", "B", ""}));

    // No on the default question changes nothing
    env.dialogs().answer(ui::No);
    again->SBtnDefault->click();
    EXPECT_EQ(ReportIni(AppPath, "User Group", "DEFAULT_REPORT", "", "RC"), "2");
}

TEST_F(ListingDialogTest, GuardsAndMessages)
{
    RecordingOutput out;
    struct Case {
        const char *what;
        bool sdesig;
        QString designDefault;
        int variant;
        bool design;
        QString message;   // empty: none
        QString call;      // what reached the output, empty: nothing
    };
    // The cases share one ini file and one database; only the right, the design default and the
    // selection change between them.
    const Case cases[] = {
        {"default not designable", true, "F", 0, true, "Default Report Not Allow To Design !", ""},
        {"designer on the default", true, "T", 0, true, "", "design User Group.rtm"},
        {"designer on a variant", true, "F", 1, true, "", "design User Group 1.rtm"},
        {"designer without right", false, "F", 1, true,
         "Access Denied !\r\nUser was not allow to entry this section (LEVEL).", ""},
        {"preview a variant", false, "F", 1, false, "", "preview Kivo |* [ CLERK ] Ann *"},
        {"preview the default", false, "F", 0, false, "", "preview Kivo |* [ CLERK ] Ann *"},
    };
    // Variant 1 is prepared without the dialog and needs all three parts: the count, the name
    // under key 1 and the numbered file. It then stands at index 1 of the list.
    ReportIni(AppPath, "User Group", "REPORT_COUNT", "1", "W");
    ReportIni(AppPath, "User Group", "1", "Mine", "W");
    QFile::copy(folder + "/User Group.rtm", folder + "/User Group 1.rtm");
    bool granted = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sdesig && !granted) {
            grantDesign();
            granted = true;
        } else if (!c.sdesig && granted) {
            // Removing the rows is not enough, since the running session keeps its rights; the new
            // session makes the loss count.
            db::execSql(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
            BeginSession("ANN", "CLERK");
            granted = false;
        }
        DEFAULT_REPORT_DESIGN = c.designDefault;
        auto dlg = open();
        dlg->CBoxReport->setCurrentIndex(c.variant);
        // setChecked also works on a disabled box, where click() would not. That is how the case
        // without the right gets past the disabled box and reaches the check behind the button.
        dlg->cbDesign->setChecked(c.design);
        // Cleared after the dialog is set up, so that only the effect of the click is compared.
        env.dialogs().clear();
        out.calls.clear();
        dlg->BitBtn1->click();
        EXPECT_EQ(env.dialogs().texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(out.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }

    // without SDESIG: designer, New and Rename are off, Default still works
    auto dlg = open();
    // The last cases of the loop removed the right, so this dialog was opened by a session without
    // SDESIG.
    EXPECT_FALSE(dlg->cbDesign->isEnabled());
    EXPECT_FALSE(dlg->SBtnNew->isEnabled());
    EXPECT_FALSE(dlg->SBtnRename->isEnabled());
    EXPECT_TRUE(dlg->SBtnDefault->isEnabled());

    // renaming "Default Format" is refused
    grantDesign();
    dlg = open();
    env.dialogs().clear();
    dlg->CBoxReport->setCurrentIndex(0);
    dlg->SBtnRename->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Default Report Not Allow To Rename !"});
    EXPECT_FALSE(dlg->inEditMode());

    // a variant whose file is gone: the report platform's error names it
    QFile::remove(folder + "/User Group 1.rtm");
    env.dialogs().clear();
    dlg->CBoxReport->setCurrentIndex(1);
    dlg->BitBtn3->click();
    // Stops the test here if there is no message, because last() needs a list that is not empty.
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("User Group 1.rtm"));

    // a missing default template stops New with its message, nothing recorded
    QFile::remove(folder + "/User Group.rtm");
    env.dialogs().clear();
    newVariant(*dlg, "X");
    EXPECT_TRUE(env.dialogs().last().startsWith("Default Report Not Exists !"));
    // The copy comes before the record: when it fails, the count stays at 1 and no entry without a
    // file appears.
    EXPECT_EQ(ReportIni(AppPath, "User Group", "REPORT_COUNT", "", "RC"), "1");
}

TEST_F(ListingDialogTest, LogLines)
{
    RecordingOutput out;
    {
        auto dlg = open();
        dlg->show();
        // This session has no SDESIG right, so the box is enabled by hand; otherwise the clicks
        // would do nothing. The second click unticks it again, and BitBtn1 therefore previews and
        // does not open the designer.
        dlg->cbDesign->setEnabled(true);
        dlg->cbDesign->click();
        dlg->cbDesign->click();
        dlg->BitBtn1->click();
        dlg->BitBtn3->click();
        dlg->BitBtn2->click();
        EXPECT_FALSE(dlg->isVisible());
    }
    const QString text = log();
    // The name is followed by a run of dots, and the action is padded to ten characters inside the
    // braces, so "Print" is followed by five spaces. The spaces are part of the match.
    for (const char *line : {"Listing\\.+ : \\{Activate  \\} # ",
                             "User Group\\.+ -> : \\{Design    \\} # Tick",
                             "User Group\\.+ -> : \\{Design    \\} # Un-Tick",
                             "User Group\\.+ -> : \\{Preview   \\} # ",
                             "User Group\\.+ -> : \\{Print     \\} # ",
                             "Listing\\.+ : \\{Close     \\} # "})
        EXPECT_TRUE(text.contains(QRegularExpression(line))) << line << "\n" << text.toStdString();
    // One preview and one print; ticking the design box alone sends nothing to the output.
    EXPECT_EQ(out.calls.size(), 2);
}
