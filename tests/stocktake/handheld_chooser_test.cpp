/*
 * Drives the handheld file chooser on a temporary folder and checks which files it lists, which
 * buttons it enables and what each command leaves on disk. A download goes from the chooser's
 * button through a job ini file to the driver, whose text file is then converted into a new table
 * in the handheld folder. Commands that need other dialogs go through replaceable hooks. The
 * clock, log settings, driver and hooks are shared by the whole process, so tear-down resets them
 * after each test.
 */
#include "stocktake/HandheldIni.h"
#include "stocktake/ZebexDownload.h"
#include "stocktake/dlg_PdaPalmFileList.h"

#include "platform/files/DbfTable.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCryptographicHash>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace stocktake;
using handheld_dbf::makeTable;
using handheld_dbf::readTable;
using handheld_dbf::row;

namespace {

// A terminal stand-in: writes the given text as the download's FILE_DATA and
// notes each job it was given.
class TextDriver : public ZebexDriver {
public:
    explicit TextDriver(QByteArray text) : m_text(std::move(text)) {}
    // The job is read back from the ini file in the program folder, so a run also tests what the
    // chooser wrote there. The text is written for whatever job is asked, a delete included.
    void ExecZebexDll(const QString &programFolder) override
    {
        const ZebexJob job = ReadZebexDllIni(programFolder);
        jobs << job.job;
        folders << programFolder;
        QFile f(job.fileData);
        if (f.open(QIODevice::WriteOnly))
            f.write(m_text);
    }
    // Both lists grow by one entry per call, so an empty list proves that the driver was not
    // called.
    QStringList jobs, folders;

private:
    QByteArray m_text;
};

// An empty result means that the file could not be opened; an empty file still has a hash of 20
// bytes.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

class HandheldChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the settings are written and a dialog is opened, so that the program looks
        // for its files in the test's folder.
        AppPath = env.appPath();
        hand = env.path("Hand");
        QDir().mkpath(hand);
        writePdaPalm("None");
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        // File names are built from this time. It gives S01-201412-090507.#dt for a table, with
        // year and month and then the time, and S01-DT-20141203-090507.TXT for a downloaded text.
        SetClockForTests([] { return QDateTime(QDate(2014, 12, 3), QTime(9, 5, 7)); });
    }
    void TearDown() override
    {
        // These are process-wide values; left in place, they would reach the next test. A null
        // driver brings back the shipped one.
        SetClockForTests({});
        SetLogSettings(LogSettings());
        SetZebexDriver(nullptr);
        HandheldAcquisitionDialogs() = HandheldAcquisition();
    }
    void writePdaPalm(const QString &pattern)
    {
        // DEFAULT_TARGET names the section that holds the handheld folder, here [POS]. The pattern
        // is a parameter because it becomes the caption of the sixth format.
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=POS\r\nIMPORT_FROM=/in\r\nASCII_FILE_PATTERN=" +
                                         pattern + "\r\n[POS]\r\nDESTINATION_DIR=" + hand + "\r\n");
    }
    // Makes an empty file, and empties one that is already there. A failed ASSERT leaves this
    // helper but not the test that called it.
    void touch(const QString &name)
    {
        QFile f(QDir(hand).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialog opened for a kind as the document windows open it.
    std::unique_ptr<TdlgPdaPalmFileList> open(const QString &letter, const QString &prefix)
    {
        // Returned as an owning pointer so that a test can end one dialog with reset() before it
        // opens the next.
        auto d = std::make_unique<TdlgPdaPalmFileList>();
        EXPECT_TRUE(d->SetKind(letter, prefix));
        d->show();
        // Lets the events that showing the dialog has queued run before the test looks at it.
        QApplication::processEvents();
        return d;
    }
    // The captions come in the order of the array below, and the expected lists in the tests
    // follow that order.
    QStringList enabledButtons(TdlgPdaPalmFileList &d)
    {
        QStringList names;
        for (QPushButton *b : {d.cxButton2, d.BitBtn5, d.BitBtn6, d.BitBtn3, d.BitBtn4, d.BitBtn1, d.BitBtn2,
                               d.BitBtn9, d.BitBtn10})
            if (b->isEnabled())
                names << b->text();
        return names;
    }

    testsupport::TestEnv env{false};
    QString hand;
};

} // namespace

TEST_F(HandheldChooser, ListsTheKindsFilesInEachFormat)
{
    // The names vary in store, extension and letter case. For S01*.#dt, S01-1.#DT matches despite
    // its capitals, while S02-1.#dt fails on the store and S01-1.#tt on the extension.
    for (const char *name : {"S01-1.#DT", "S01#A07.#dt", "S02-1.#dt", "S01-1.#tt", "S01-1.#do", "C001-1.#dd",
                             "S01-2.#DD", "notes.txt"})
        touch(name);

    auto d = open("T", "S01");
    EXPECT_EQ(d->windowTitle(), "File List");
    EXPECT_EQ(d->format(), TdlgPdaPalmFileList::PdaPalm);
    // The # sorts before the dash, so S01#A07 comes ahead of S01-1.
    EXPECT_EQ(d->listedFiles(), (QStringList{"S01#A07.#dt", "S01-1.#DT"}));
    EXPECT_EQ(d->StatusBar1->currentMessage(), QDir::toNativeSeparators(hand) + QDir::separator() + "S01*.#dt");
    EXPECT_EQ(enabledButtons(*d), (QStringList{"Cino Scanner", "OK", "Cancel"}));
    // Opening the dialog for a kind also sets the shared current kind and its folder, which other
    // code can read.
    EXPECT_EQ(CurrentPdaKind().PdaKind, "T");
    EXPECT_EQ(CurrentPdaKind().HandheldFolder, hand);

    // Expected files and buttons for each format. DT930 ignores store and extension and lists all
    // eight files, sorted without regard to case: #do, then #DT, then #tt. Zebex and Z9000 share
    // the first format's files and differ in their buttons.
    struct {
        int format;
        QStringList files;
        QStringList buttons;
    } formats[] = {
        {TdlgPdaPalmFileList::InternalNote, {"S01-1.#tt"}, {"Cino Scanner", "Import From", "OK", "Cancel"}},
        {TdlgPdaPalmFileList::DT930,
         {"C001-1.#dd", "notes.txt", "S01#A07.#dt", "S01-1.#do", "S01-1.#DT", "S01-1.#tt", "S01-2.#DD", "S02-1.#dt"},
         {"Cino Scanner", "Convert To", "OK", "Cancel"}},
        {TdlgPdaPalmFileList::Zebex,
         {"S01#A07.#dt", "S01-1.#DT"},
         {"Cino Scanner", "Z Download", "Z Delete", "OK", "Cancel"}},
        {TdlgPdaPalmFileList::Z9000,
         {"S01#A07.#dt", "S01-1.#DT"},
         {"Cino Scanner", "OK", "Cancel", "Z9000 Data", "Z9000 +SHELF"}},
    };
    for (const auto &f : formats) {
        // Adds the format's number to a failure message, since the checks below are the same for
        // each entry.
        SCOPED_TRACE(f.format);
        QTest::mouseClick(d->FormatGroup->button(f.format), Qt::LeftButton);
        EXPECT_EQ(d->listedFiles(), f.files);
        EXPECT_EQ(enabledButtons(*d), f.buttons);
        const QColor base = d->FileListBox1->palette().color(QPalette::Base);
        // DT930 gives the list the colour of a button; the other formats in this table keep the
        // normal background.
        EXPECT_EQ(base, d->palette().color(f.format == TdlgPdaPalmFileList::DT930 ? QPalette::Button : QPalette::Base));
    }

    // A delivery order lists its customer's files, or its store's without one.
    d.reset();
    auto withCustomer = std::make_unique<TdlgPdaPalmFileList>();
    // With a customer the prefix is C001, which matches C001-1.#dd and leaves out S01-2.#DD. The
    // empty customer further down falls back to the store and gives the reverse.
    withCustomer->SetDelivery("S01", "C001");
    withCustomer->show();
    EXPECT_EQ(withCustomer->listedFiles(), QStringList{"C001-1.#dd"});
    withCustomer.reset();
    auto withoutCustomer = std::make_unique<TdlgPdaPalmFileList>();
    withoutCustomer->SetDelivery("S01", "");
    withoutCustomer->show();
    EXPECT_EQ(withoutCustomer->listedFiles(), QStringList{"S01-2.#DD"});
}

TEST_F(HandheldChooser, TheSixthFormatChangesNothing)
{
    // Written before the dialog is opened, because the caption of the sixth button comes from this
    // setting.
    writePdaPalm("Nippon");
    touch("S01-1.#dt");
    touch("S01-1.#tt");
    auto d = open("T", "S01");
    ASSERT_NE(d->FormatGroup->button(TdlgPdaPalmFileList::Pattern), nullptr);
    EXPECT_EQ(d->FormatGroup->button(TdlgPdaPalmFileList::Pattern)->text(), "Nippon");
    // Moves away from the starting format first. If the sixth format fell back to the first one,
    // the list would show the #dt file and the comparison would fail.
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::InternalNote), Qt::LeftButton);
    const QStringList files = d->listedFiles();
    const QString status = d->StatusBar1->currentMessage();
    const QStringList buttons = enabledButtons(*d);
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Pattern), Qt::LeftButton);
    EXPECT_EQ(d->format(), TdlgPdaPalmFileList::Pattern);
    EXPECT_EQ(d->listedFiles(), files);
    EXPECT_EQ(d->StatusBar1->currentMessage(), status);
    EXPECT_EQ(enabledButtons(*d), buttons);
    // The format has changed but the mask is still the internal note's, so a later reading of the
    // folder would find the same files.
    EXPECT_EQ(d->listMask(), "S01*.#tt");
}

TEST_F(HandheldChooser, OkNeedsAFileAndRefusesDt930)
{
    touch("S01-1.#dt");
    touch("S01-2.#dt");
    auto d = open("T", "S01");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Please Select One From The List !"});
    EXPECT_TRUE(d->isVisible());

    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::DT930), Qt::LeftButton);
    // A file is selected here, so the refusal that follows comes from the format and not from an
    // empty selection.
    ASSERT_TRUE(d->selectFile("S01-2.#dt"));
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->PdaFileName, "");
    EXPECT_EQ(d->PdaFolder, "");
    // Still the single message from the first click: DT930 is refused without a word.
    EXPECT_EQ(env.dialogs().texts().size(), 1);

    // Through the document windows' entry: arrow down to the second file, Enter.
    d.reset();
    // The dialogs opened so far have logged too; this count lets the last check look at the new
    // entries alone.
    const int logged = testsupport::StockLogActions(AppPath).size();
    QString folder, file;
    // ChooseHandheldFile does not return until the dialog is closed, so the keys have to come from
    // a timer that fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *dialog = dlgPdaPalmFileList;
        ASSERT_NE(dialog, nullptr);
        dialog->FileListBox1->setFocus();
        // Nothing is selected at first, so the first Down goes to S01-1.#dt and the second to
        // S01-2.#dt.
        QTest::keyClick(dialog->FileListBox1, Qt::Key_Down);
        QTest::keyClick(dialog->FileListBox1, Qt::Key_Down);
        QTest::keyClick(dialog->FileListBox1, Qt::Key_Return);
    });
    EXPECT_TRUE(ChooseHandheldFile("T", "S01", nullptr, folder, file));
    EXPECT_EQ(folder, hand);
    EXPECT_EQ(file, "S01-2.#dt");
    // The global pointer is set while the dialog is open and cleared once the call has returned.
    EXPECT_EQ(dlgPdaPalmFileList, nullptr);

    QTimer::singleShot(0, [] { QTest::mouseClick(dlgPdaPalmFileList->BitBtn2, Qt::LeftButton); });
    EXPECT_FALSE(ChooseHandheldFile("T", "S01", nullptr, folder, file));
    EXPECT_EQ(testsupport::StockLogActions(AppPath).mid(logged),
              (QStringList{"Activate", "Close", "Activate", "Close"}));
}

TEST_F(HandheldChooser, ImportFromAndTheDialogsNotYetBuilt)
{
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::InternalNote), Qt::LeftButton);
    EXPECT_EQ(d->BitBtn3->toolTip(), "Import From /in");
    touch("S01-9.#tt"); // arrives while the dialog is open
    // The dialog does not watch the folder, so the new file stays out of the list until a command
    // reads it again.
    EXPECT_TRUE(d->listedFiles().isEmpty());
    QTest::mouseClick(d->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "Not Available !");
    // The list is read again even though the command ended in a message, and the chosen format is
    // kept.
    EXPECT_EQ(d->listedFiles(), QStringList{"S01-9.#tt"});
    EXPECT_EQ(d->format(), TdlgPdaPalmFileList::InternalNote);

    // Transfer out: the export dialog copies files in; without it, not yet.
    d.reset();
    env.dialogs().clear();
    auto o = open("O", "S01");
    QTest::mouseClick(o->FormatGroup->button(TdlgPdaPalmFileList::InternalNote), Qt::LeftButton);
    QTest::mouseClick(o->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "Not available yet");
    // With the hook set, the chooser calls it instead of showing the message, then reads the
    // folder again. For transfer out the internal note's extension is #TO.
    HandheldAcquisitionDialogs().importTransferOut = [this](QWidget *) { touch("S01#S02.#TO"); };
    QTest::mouseClick(o->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(o->listedFiles(), QStringList{"S01#S02.#TO"});
    // The one message is from the click made before the hook was set.
    EXPECT_EQ(env.dialogs().texts().size(), 1);

    QTest::mouseClick(o->cxButton2, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "Not available yet");
}

TEST_F(HandheldChooser, ZebexDownloadMergesCodesIntoOneNewFile)
{
    // The template holds no rows. A download cannot start without it, as the failure test below
    // shows.
    makeTable(QDir(hand).filePath("Template.DBF"), {});
    // The same code appears twice with 3 and 2, which has to become one record of 5. The blank
    // line at the end must be skipped without an error.
    auto driver = std::make_shared<TextDriver>("4901234567894,3\r\nA-07,1.5\r\n4901234567894,2\r\n\r\n");
    SetZebexDriver(driver);
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Zebex), Qt::LeftButton);

    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    EXPECT_EQ(driver->jobs, QStringList{"DOWNLOAD"});
    // The driver is given the program folder with a separator at its end.
    EXPECT_EQ(driver->folders, QStringList{AppPath + QDir::separator()});
    const ZebexJob job = ReadZebexDllIni(AppPath);
    EXPECT_EQ(job.fileData, QDir::toNativeSeparators(env.path("Data/Zebex/S01-DT-20141203-090507.TXT")));
    EXPECT_EQ(job.fileLog, QDir::toNativeSeparators(env.path("Log/Zebex/20141203.txt")));
    EXPECT_EQ(d->listedFiles(), QStringList{"S01-201412-090507.#dt"});

    const QString first = QDir(hand).filePath("S01-201412-090507.#dt");
    QJsonArray records = readTable(first);
    ASSERT_EQ(records.size(), 2);
    // Records keep the order in which the codes first appear, so the merged code stays ahead of
    // A-07.
    EXPECT_EQ(records[0].toObject()["CODE"].toString(), "4901234567894");
    EXPECT_DOUBLE_EQ(records[0].toObject()["QUANTITY"].toDouble(), 5);
    EXPECT_EQ(records[0].toObject()["UPDATED"].toString(), "N");
    EXPECT_EQ(records[1].toObject()["CODE"].toString(), "A-07");
    EXPECT_DOUBLE_EQ(records[1].toObject()["QUANTITY"].toDouble(), 1.5);

    // The same second again: the earlier file stays, the new one takes the next free second.
    const QByteArray before = fileHash(first);
    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    EXPECT_EQ(fileHash(first), before);
    EXPECT_EQ(d->listedFiles(), (QStringList{"S01-201412-090507.#dt", "S01-201412-090508.#dt"}));
    EXPECT_EQ(readTable(QDir(hand).filePath("S01-201412-090508.#dt")).size(), 2);
}

// Generated bad downloads through the chooser's Zebex button: the message
// names the file, the line and the field; the records written (none where
// the conversion stops) and the files left in the handheld folder.
TEST_F(HandheldChooser, ZebexBadTextsAreRefusedByLineOrReadWhole)
{
    makeTable(QDir(hand).filePath("Template.DBF"), {});
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Zebex), Qt::LeftButton);
    const QString text = QDir::toNativeSeparators(env.path("Data/Zebex/S01-DT-20141203-090507.TXT"));
    // At 300 characters this is far beyond the field's 40, and also beyond the 60 that the message
    // quotes before it cuts the code off.
    const QString longCode(300, '7');
    // the codes as a text editor saves them in "Unicode": UTF-16, low byte first
    const auto utf16 = [](const QString &t) {
        // Takes the string's 16-bit units as raw bytes, two for each. They are in the machine's
        // own order, so the low byte comes first on a little-endian machine.
        return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    };
    const QString asUtf16 = "File " + text + " is saved as UTF-16 (Unicode) text, which cannot be read. "
                            "Save it as plain text (UTF-8) and try again.";
    struct Case {
        const char *what;
        QByteArray text;
        // Compared with contains(), so a case may give just the part of the message that matters.
        QString message;         // empty: read without a word
        QStringList records;     // CODE:QUANTITY of the file written
    };
    // Literals are split after a hex escape, or a following digit would be read as part of it. The
    // NUL case states its length of 8, since the text would otherwise end at the NUL. In the last
    // case the byte-order mark is dropped and A1 is merged, 2 and 1 giving 3.
    const std::vector<Case> cases{
        {"nan", "A1,2\r\nB2,nan\r\n", "File " + text + ", line 2: the quantity \"nan\" is not a number.", {}},
        {"inf", "A1,inf\r\n", "line 1: the quantity \"inf\" is not a number.", {}},
        {"-inf", "A1,-inf\r\n", "line 1: the quantity \"-inf\" is not a number.", {}},
        {"a code longer than its field", "A1,2\r\n" + longCode.toLatin1() + ",1\r\n",
         "File " + text + ", line 2: the code \"" + longCode.left(60) +
             "...\" is longer than the field CODE (40 characters).",
         {}},
        {"a code the data file cannot store", "\xd0\x96" "1,2\r\n",
         "line 1: the code \"\u04161\" holds \"\u0416\", which the field CODE cannot store.", {}},
        {"bytes that are not UTF-8", "A1,2\r\nB\xff,1\r\n", "File " + text + ", line 2: the text is not valid UTF-8.", {}},
        {"a NUL inside a code", QByteArray("A1\0" "9,2\r\n", 8), "line 1: the text holds the control character 0x00", {}},
        {"UTF-16 with its byte-order mark", "\xff\xfe" + utf16("A1,2\r\nB2,1\r\n"), asUtf16, {}},
        {"UTF-16 without a byte-order mark", utf16("A1,2\r\nB2,1\r\n"), asUtf16, {}},
        {"UTF-16 high byte first", "\xfe\xff" + utf16("A1,2\r\n"), asUtf16, {}},
        {"a byte-order mark and UTF-8 codes", "\xef\xbb\xbf" "A1,2\r\n\xc3\x89" "1,1\r\nA1,1\r\n", "",
         {"A1:3", "\u00c91:1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.dialogs().clear();
        // A table left by an earlier case would push the next one to the following second, and the
        // check below would read the old file. The template stays, as each download needs it.
        for (const QString &f : QDir(hand).entryList(QDir::Files))
            if (f != "Template.DBF")
                QFile::remove(QDir(hand).filePath(f));
        SetZebexDriver(std::make_shared<TextDriver>(c.text));
        QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
        if (c.message.isEmpty()) {
            EXPECT_EQ(env.dialogs().texts(), QStringList());
        } else {
            ASSERT_EQ(env.dialogs().texts().size(), 1);
            EXPECT_TRUE(env.dialogs().last().contains(c.message)) << env.dialogs().last().toStdString();
        }
        QStringList written;
        const QStringList made = QDir(hand).entryList(QDir::Files);
        // Looks for the file before reading it, so that a refused text leaves the written list
        // empty.
        if (made.contains("S01-201412-090507.#dt"))
            for (const QJsonValue &v : readTable(QDir(hand).filePath("S01-201412-090507.#dt")))
                written << v.toObject()["CODE"].toString() + ":" + QString::number(v.toObject()["QUANTITY"].toDouble());
        EXPECT_EQ(written, c.records);
        // One file means the template alone; two means the template and the new table.
        EXPECT_EQ(made.size(), c.records.isEmpty() ? 1 : 2) << made.join(" ").toStdString();
    }
}

TEST_F(HandheldChooser, ZebexFailuresWriteNoDataFile)
{
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Zebex), Qt::LeftButton);
    auto driver = std::make_shared<TextDriver>("A1,2\r\nB2,x3\r\n");
    SetZebexDriver(driver);

    // No template: nothing is asked of the terminal.
    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "File Not File!\n\r" + hand + "\\Template.DBF");
    // The template is looked for before the driver is called, so no scans are fetched that could
    // not be converted.
    EXPECT_TRUE(driver->jobs.isEmpty());

    // A quantity that does not read: the message names file and line, no file is made.
    makeTable(QDir(hand).filePath("template.dbf"), {});
    // The template is found here as template.dbf, although the message above spells it
    // Template.DBF.
    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    const QString message = env.dialogs().last();
    EXPECT_TRUE(message.contains("S01-DT-20141203-090507.TXT")) << message.toStdString();
    EXPECT_TRUE(message.contains("line 2")) << message.toStdString();
    EXPECT_TRUE(message.contains("x3")) << message.toStdString();
    EXPECT_TRUE(d->listedFiles().isEmpty());
    // The first line, A1,2, was good, but the error on the second keeps the whole table from being
    // written.
    EXPECT_EQ(QDir(hand).entryList(QDir::Files), QStringList{"template.dbf"});

    // Z Delete reads no text and makes no file, even when a text is there.
    env.dialogs().clear();
    QTest::mouseClick(d->BitBtn6, Qt::LeftButton);
    // The driver has written its text for this job as well, so the unchanged folder shows that the
    // chooser does not convert after a delete.
    EXPECT_EQ(driver->jobs.last(), "DELETE");
    EXPECT_EQ(ReadZebexDllIni(AppPath).job, "DELETE");
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    EXPECT_EQ(QDir(hand).entryList(QDir::Files), QStringList{"template.dbf"});

    // The shipped driver only notes in the day's log that no terminal driver is there.
    SetZebexDriver(nullptr);
    // The fixed clock gives the next download the same text name, and the shipped driver writes no
    // text. The one from the earlier run has to go, or it would still be there to be read.
    QFile::remove(env.path("Data/Zebex/S01-DT-20141203-090507.TXT"));
    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    QFile log(env.path("Log/Zebex/20141203.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(NoZebexDriverText));
    EXPECT_EQ(QDir(hand).entryList(QDir::Files), QStringList{"template.dbf"});
}

TEST_F(HandheldChooser, Z9000RunsTheTransferProgramOnItsSettingsFile)
{
    makeTable(QDir(hand).filePath("Template.dbf"), {});
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Z9000), Qt::LeftButton);

    QTest::mouseClick(d->BitBtn9, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(),
              "File Not File!\n\r" + QDir::toNativeSeparators(env.path("Z9000/Data Transfer.ini")));

    // A stand-in transfer program writes a scan into the file the third line names.
    QDir().mkpath(env.path("Z9000"));
    // The third line is a bare path without a key. It is replaced by its position, so the lines
    // around it are there to show that they survive.
    env.writeFile("Z9000/Data Transfer.ini", "[Transfer]\r\nPort=1\r\nC:\\old.txt\r\nSpeed=9600\r\n");
    const QString program = env.path("Z9000/Data Transfer.exe");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nout=$(sed -n 3p \"$(dirname \"$0\")/Data Transfer.ini\" | tr -d '\\r')\n"
                "printf 'A1,4\\r\\n' > \"$out\"\n");
    }
    // A newly written file is not executable, and the script could not be started without this.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QStringList wizard;
    // Records the arguments in call order, with the template cut to its file name.
    HandheldAcquisitionDialogs().z9000Wizard = [&](QWidget *, const QString &prefix, const QString &folder,
                                                   const QString &templ, const QString &ext, const QString &shelf) {
        wizard << prefix << folder << QFileInfo(templ).fileName() << ext << shelf;
    };
    env.dialogs().clear();
    QTest::mouseClick(d->BitBtn10, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    const QString text = env.path("Data/Zebex/S01-DT-20141203-090507.TXT");
    QFile ini(env.path("Z9000/Data Transfer.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The whole file is compared, so line endings and the other settings have to come through
    // unchanged.
    EXPECT_EQ(ini.readAll(), ("[Transfer]\r\nPort=1\r\n" + QDir::toNativeSeparators(text) + "\r\nSpeed=9600\r\n").toLatin1());
    QFile scans(text);
    ASSERT_TRUE(scans.open(QIODevice::ReadOnly));
    // The scan is already complete when the click returns, which shows that the chooser waited for
    // the transfer program.
    EXPECT_EQ(scans.readAll(), "A1,4\r\n");
    // The last value is the shelf argument, T for the +SHELF button clicked above.
    EXPECT_EQ(wizard, (QStringList{"S01", env.path("Data/Zebex"), "Template.dbf", ".#DT", "T"}));
    EXPECT_TRUE(QFileInfo(env.path("Data/ZebexBkp")).isDir());
}

TEST_F(HandheldChooser, ConvertToStartsTheProgramWithoutWaitingAndFoldersThatCannotBeMade)
{
    touch("S01-1.#dt");
    auto d = open("T", "S01");
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::DT930), Qt::LeftButton);
    QTest::mouseClick(d->BitBtn4, Qt::LeftButton); // no conversion program: nothing happens
    EXPECT_EQ(env.dialogs().texts(), QStringList());

    const QString program = env.path(ConversionProgramName);
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Leaves one mark at the start and another three seconds later. Errors of the second touch
        // are discarded, because the temporary folder may be gone by then.
        f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nsleep 3\ntouch \"$(dirname \"$0\")/ended\" 2>/dev/null\n");
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QTest::mouseClick(d->BitBtn4, Qt::LeftButton);
    // Had the click waited for the program, its second mark would already be there.
    EXPECT_FALSE(QFile::exists(env.path("ended")));
    // The program starts on its own time, so its first mark is polled for up to ten seconds
    // instead of being expected at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env.path("started")), 10000);

    // "Data" taken by a file: the Zebex folders cannot be made.
    makeTable(QDir(hand).filePath("Template.dbf"), {});
    {
        // A folder cannot be made where a plain file has the same name, so creating Data/Zebex
        // fails on any account, even one with full rights.
        QFile f(env.path("Data"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SetZebexDriver(std::make_shared<TextDriver>("A1,1\r\n"));
    QTest::mouseClick(d->FormatGroup->button(TdlgPdaPalmFileList::Zebex), Qt::LeftButton);
    QTest::mouseClick(d->BitBtn5, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "Cannot create " + QDir::toNativeSeparators(env.path("Data/Zebex")));
    // The failed download adds nothing; the list still holds the one file made at the start.
    EXPECT_EQ(d->listedFiles(), QStringList{"S01-1.#dt"});
}
