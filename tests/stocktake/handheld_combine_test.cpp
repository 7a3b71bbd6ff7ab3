// Count files combined into a stock-take file (all made and read back by
// Python's dbf): equal codes added, posted records never raised, quantities
// rounded with the target's digits, and a source that does not read leaving
// target and sources as they were.
#include "stocktake/ZebexDownload.h"
#include "stocktake/dlg_PdaPalmCombine.h"

#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/RunProbe.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace stocktake;
using handheld_dbf::makeTable;
using handheld_dbf::row;

namespace {

// Runs the combine of count files on real tables in one handheld folder, through the dialog or by
// calling CombineCountFiles directly, and compares what is left on disk. The fixture writes the
// PdaPalm.ini that names the folder, an empty template table and a fixed clock before a test opens
// a dialog. A test then makes its sources, queues the answer to the question it expects, combines,
// and reads records, file names and message texts back. The clock and the Zebex driver are shared
// by the whole program, so TearDown puts both back for the next test.
class HandheldCombine : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        folder = env.path("Pda");
        QDir().mkpath(folder);
        QFile ini(env.path("PdaPalm.ini"));
        // A failed ASSERT here ends SetUp, and googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(("[GENERAL]\r\nDEFAULT_TARGET=SHOP\r\n[SHOP]\r\nDESTINATION_DIR=" + folder + "\r\n").toUtf8());
        ini.close();
        makeTable(folder + "/Template.dbf", {});
        // The names the tests expect come from this moment: 2026-03-09 gives the target
        // S01-260309-(C).#dt, and 14:05:07 gives the download S01-2603-140507.#dc.
        SetClockForTests([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
    }
    void TearDown() override
    {
        SetClockForTests({});
        SetZebexDriver(nullptr);
    }
    // "CODE:QUANTITY:UPDATED" of every record.
    QStringList records(const QString &name) { return handheld_dbf::recordTexts(folder + "/" + name); }
    // A file that cannot be opened reads as empty bytes, so two missing files would compare equal;
    // the tests that compare bytes check the list of files as well or read the records back.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QStringList texts() { return env.dialogs().texts(); }
    db::Database stk() { return env.db("POSSTK"); }

    testsupport::TestEnv env;
    QString folder;
};

// Codes are matched across sources and written in the order they first appear: A is 2+3, O'BRIEN
// is 1+4 and B stays 1. The apostrophe must come through the matching like any other character.
TEST_F(HandheldCombine, EqualCodesAddUpIntoANewTargetAndTheSourcesGo)
{
    makeTable(folder + "/S01-2603-100000.#dc", {row("A", 2), row("O'BRIEN", 1), row("B", 1)});
    makeTable(folder + "/S01-2603-110000.#dc", {row("A", 3), row("O'BRIEN", 4)});
    makeTable(folder + "/S02-2603-110000.#dc", {row("A", 9)});
    TdlgPdaPalmCombine dialog;
    dialog.Prepare("S01");
    EXPECT_EQ(dialog.edtTarget->text(), "S01-260309-(C).#dt");
    EXPECT_EQ(dialog.sources(), QStringList({"S01-2603-100000.#dc", "S01-2603-110000.#dc"}));
    EXPECT_TRUE(dialog.targets().isEmpty());

    // The answer is queued before the click because the question is asked and answered inside
    // BitBtn6Click.
    env.dialogs().answer(ui::Yes);
    dialog.BitBtn6Click();
    EXPECT_EQ(texts(), QStringList({"Are You Sure Want To Combine ?", "PdaPalm Combine Done !"}));
    EXPECT_EQ(records("S01-260309-(C).#dt"), QStringList({"A:5:N", "O'BRIEN:5:N", "B:1:N"}));
    EXPECT_TRUE(dialog.sources().isEmpty());
    EXPECT_EQ(dialog.targets(), QStringList({"S01-260309-(C).#dt"}));
    EXPECT_EQ(files(), QStringList({"S01-260309-(C).#dt", "S02-2603-110000.#dc", "Template.dbf"}))
        << "another store's file and nothing else left";
    EXPECT_TRUE(dialog.lblProgress1->text().isEmpty());
}

// The source adds A:2, B:3, C:1 and A:1 in that order. B (V) and C (E) are raised where they
// stand, to 4 and 3. The target's A is marked Y, so it keeps its 4; the first A of the source
// opens a new N record with 2, and the second raises that one to 3.
TEST_F(HandheldCombine, AnExistingTargetIsRaisedButAPostedRecordNever)
{
    makeTable(folder + "/S01-T.#dt", {row("B", 1, "V"), row("A", 4, "Y"), row("C", 2, "E")});
    makeTable(folder + "/S01-1.#dc", {row("A", 2), row("B", 3), row("C", 1), row("A", 1)});
    CombineCountFiles(stk(), "USR1", folder, {"S01-1.#dc"}, "S01-T.#dt");
    EXPECT_EQ(records("S01-T.#dt"), QStringList({"B:4:V", "A:4:Y", "C:3:E", "A:3:N"}));
}

TEST_F(HandheldCombine, QuantitiesRoundedWithTheTargetsDigits)
{
    struct Case {
        const char *quantity; // the template's QUANTITY
        std::vector<double> in;
        double out;
    };
    const std::vector<Case> cases{
        {"N(15,2)", {2.5, 2.5}, 5}, {"N(15,2)", {1.255, 0.004}, 1.26},
        {"N(15,0)", {2.5, 2.5}, 4}, {"N(15,0)", {3.5}, 4}, {"N(15,0)", {2.5, 3.5}, 6},
    };
    for (const Case &c : cases) {
        const QString fields = QString("CODE C(40); QUANTITY %1; UPDATED C(1)").arg(c.quantity);
        // The old target has to go first: a new one is built from the template and so gets the
        // digits of this case, while an existing one would keep the digits of the case before.
        QFile::remove(folder + "/S01-R.#dt");
        makeTable(folder + "/Template.dbf", {}, fields);
        QStringList names;
        for (std::size_t i = 0; i < c.in.size(); ++i) {
            names << QString("S01-%1.#dc").arg(i);
            // The sources hold three decimals whatever the template says, so 1.255 and 0.004
            // arrive whole and the rounding seen is that of the target.
            makeTable(folder + "/" + names.last(), {row("W", c.in[i])}, "CODE C(40); QUANTITY N(15,3); UPDATED C(1)");
        }
        CombineCountFiles(stk(), "USR1", folder, names, "S01-R.#dt");
        const QJsonArray t = handheld_dbf::readTable(folder + "/S01-R.#dt");
        ASSERT_EQ(t.size(), 1) << c.quantity;
        EXPECT_DOUBLE_EQ(t.at(0).toObject().value("QUANTITY").toDouble(), c.out) << c.quantity << " " << c.in[0];
    }
}

TEST_F(HandheldCombine, NothingListedOrNoAnswersNothing)
{
    TdlgPdaPalmCombine dialog;
    // No source exists yet, so the click must return before it asks.
    dialog.Prepare("S01");
    dialog.BitBtn6Click(); // a question here would throw: none is queued
    EXPECT_TRUE(texts().isEmpty());

    makeTable(folder + "/S01-1.#dc", {row("A", 2)});
    // The file was made after Prepare, so the list has to be read again before the click finds
    // anything to combine.
    dialog.RefreshLists();
    env.dialogs().answer(ui::No);
    dialog.BitBtn6Click();
    EXPECT_EQ(texts(), QStringList({"Are You Sure Want To Combine ?"}));
    EXPECT_EQ(files(), QStringList({"S01-1.#dc", "Template.dbf"}));
}

// S01-1 is good and comes first in the list, so a combine that wrote as it read would already have
// changed the target when S01-2 fails. The byte comparison and the list of files show that nothing
// was written or removed.
TEST_F(HandheldCombine, AMalformedSourceLeavesEverythingAndARerunMergesOnce)
{
    makeTable(folder + "/S01-T.#dt", {row("A", 1)});
    makeTable(folder + "/S01-1.#dc", {row("A", 2)});
    // the second record's quantity is no number
    makeTable(folder + "/S01-2.#dc",
              {handheld_dbf::Row{QJsonObject{{"CODE", "A"}, {"QUANTITY", "5"}, {"UPDATED", "N"}}},
               handheld_dbf::Row{QJsonObject{{"CODE", "B"}, {"QUANTITY", "x1"}, {"UPDATED", "N"}}}},
              "CODE C(40); QUANTITY C(10); UPDATED C(1)");
    QFile garbage(folder + "/S01-3.#dc");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no table");
    garbage.close();
    const QByteArray before = bytes(folder + "/S01-T.#dt");

    TdlgPdaPalmCombine dialog;
    dialog.Prepare("S01");
    // Prepare proposes the day's target, so the existing one is set after it.
    dialog.edtTarget->setText("S01-T.#dt");
    env.dialogs().answer(ui::Yes);
    try {
        dialog.BitBtn6Click(); // the button's guard shows what it throws
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString(e.what()).contains("S01-2.#dc")) << e.what();
        EXPECT_TRUE(QString(e.what()).contains("x1")) << e.what();
    }
    EXPECT_EQ(bytes(folder + "/S01-T.#dt"), before);
    EXPECT_EQ(files(), QStringList({"S01-1.#dc", "S01-2.#dc", "S01-3.#dc", "S01-T.#dt", "Template.dbf"}));

    try {
        // The same rule for a file that is no table at all, called without the dialog; the good
        // source is again named first.
        CombineCountFiles(stk(), "USR1", folder, {"S01-1.#dc", "S01-3.#dc"}, "S01-T.#dt");
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString(e.what()).contains("S01-3.#dc")) << e.what();
    }
    EXPECT_EQ(bytes(folder + "/S01-T.#dt"), before);

    QFile::remove(folder + "/S01-3.#dc");
    QFile::remove(folder + "/S01-2.#dc");
    CombineCountFiles(stk(), "USR1", folder, {"S01-1.#dc"}, "S01-T.#dt");
    // 1+2 is 3. Had either failed run left its first source in the target, A would be 5 or more.
    EXPECT_EQ(records("S01-T.#dt"), QStringList({"A:3:N"})) << "the first source merged once";
}

// A terminal stand-in writing the download's text.
class TextDriver : public ZebexDriver {
public:
    explicit TextDriver(QByteArray text) : m_text(std::move(text)) {}
    // Takes the job from the ini in the program folder, as the caller left it there, and writes
    // the text where the job says the data belongs. The job is noted before the file is opened, so
    // it counts even if nothing could be written.
    void ExecZebexDll(const QString &programFolder) override
    {
        const ZebexJob job = ReadZebexDllIni(programFolder);
        jobs << job.job;
        QFile f(job.fileData);
        if (f.open(QIODevice::WriteOnly))
            f.write(m_text);
    }
    QStringList jobs;

private:
    QByteArray m_text;
};

// The table for 14:05:07 is already there, so the download takes the next second, 140508, and OLD
// stays. The text file keeps the time of the clock, 140507. Equal codes are added while
// converting: A is 2+3.
TEST_F(HandheldCombine, ADownloadBecomesANewCountFileNeverReplacingOne)
{
    auto driver = std::make_shared<TextDriver>("A,2\r\nB,1\r\nA,3\r\n");
    SetZebexDriver(driver);
    makeTable(folder + "/S01-2603-140507.#dc", {row("OLD", 1)});
    TdlgPdaPalmCombine dialog;
    dialog.Prepare("S01");
    dialog.BitBtn5Click();
    EXPECT_EQ(driver->jobs, QStringList({"DOWNLOAD"}));
    EXPECT_TRUE(QFile::exists(env.path("Data/Zebex/S01-DT-20260309-140507.TXT")));
    EXPECT_EQ(records("S01-2603-140507.#dc"), QStringList({"OLD:1:N"}));
    EXPECT_EQ(records("S01-2603-140508.#dc"), QStringList({"A:5:N", "B:1:N"}));
    EXPECT_EQ(dialog.sources(), QStringList({"S01-2603-140507.#dc", "S01-2603-140508.#dc"}));

    QFile::remove(folder + "/Template.dbf");
    dialog.BitBtn5Click();
    EXPECT_EQ(texts(), QStringList({"File Not File!\n\r" + folder + "\\Template.DBF"}));
    // The template is looked for before the terminal is run, so the driver still has its one job.
    EXPECT_EQ(driver->jobs.size(), 1);
}

} // namespace

// A combine removes its sources, so a target among them would be lost with its counts. Names are
// compared without regard to case or to spaces around them, and the message shows the trimmed
// name.
TEST_F(HandheldCombine, ATargetThatIsOneOfTheSourcesIsRefusedAndNothingGoes)
{
    makeTable(folder + "/S01-a.#dc", {row("A", 2)});
    makeTable(folder + "/S01-b.#dc", {row("A", 3)});
    const QStringList before = files();
    TdlgPdaPalmCombine dialog;
    dialog.Prepare("S01");
    for (const QString target : {"S01-a.#dc", "s01-B.#DC", " S01-a.#dc "}) {
        env.dialogs().clear();
        dialog.edtTarget->setText(target);
        env.dialogs().answer(ui::Yes);
        dialog.BitBtn6Click();
        EXPECT_EQ(texts(), QStringList({"Are You Sure Want To Combine ?",
                                        "The target file is one of the source files !\r\n" + target.trimmed()}))
            << target.toStdString();
        EXPECT_EQ(files(), before) << target.toStdString();
        EXPECT_EQ(records("S01-a.#dc"), QStringList({"A:2:N"})) << target.toStdString();
    }
    // The function refuses by itself too, for callers that do not come through the dialog.
    EXPECT_THROW(CombineCountFiles(stk(), "USR1", folder, {"S01-a.#dc", "S01-b.#dc"}, "S01-B.#dc"), std::runtime_error);
    EXPECT_EQ(files(), before);
}

// Esc, the close and a second click of Combine and every other command fired
// while the files are combined are refused: the counts are added once.
TEST_F(HandheldCombine, CombineRefusesEscCloseAndASecondClick)
{
    makeTable(folder + "/S01-2603-100000.#dc", {row("A", 2), row("B", 1)});
    makeTable(folder + "/S01-2603-110000.#dc", {row("A", 3)});
    TdlgPdaPalmCombine dialog;
    dialog.Prepare("S01");
    dialog.show();
    env.dialogs().answer(ui::Yes);
    {
        // The probe has to exist before the click, because the whole combine runs inside
        // mouseClick and the probe acts during it.
        testsupport::RunProbe probe;
        QTest::mouseClick(dialog.BitBtn6, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(texts().last(), "PdaPalm Combine Done !");
    EXPECT_EQ(records("S01-260309-(C).#dt"), QStringList({"A:5:N", "B:1:N"}));
    EXPECT_EQ(files(), QStringList({"S01-260309-(C).#dt", "Template.dbf"}));
    // The refused close must not take effect later either: the dialog is still open and its button
    // works again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.BitBtn6->isEnabled());
}
