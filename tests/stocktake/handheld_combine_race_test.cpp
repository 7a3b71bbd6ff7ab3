// Counts a combine brings against other users: a target open in a data
// dialog is refused, a file changed under a data dialog is never imported
// as it was validated, and two combines in one folder never lose or double a
// count. Real files (made and read back by Python's dbf), real databases.
#include "HandheldFixture.h"

#include "stocktake/dlg_PdaPalmCombine.h"
#include "shell/Clock.h"
#include "tests/support/Races.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>

using namespace stocktake;

namespace {

class CombineRaceTest : public HandheldTest {
protected:
    void SetUp() override
    {
        HandheldTest::SetUp();
        // the combine's folder is the handheld folder the chooser lists
        QFile ini(env.path("PdaPalm.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&ini) << "[GENERAL]\r\nSOURCE_ITEMS_OUTPUT=P\r\nDEFAULT_TARGET=SHOP\r\n[SHOP]\r\nDESTINATION_DIR="
                          << folder << "\r\n";
        ini.close();
        handheld_dbf::makeTable(folder + "/Template.dbf", {});
        SetClockForTests([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
    }
    void TearDown() override
    {
        SetClockForTests({});
        HandheldTest::TearDown();
    }

    // The quantity of each item in the document's lines.
    QMap<QString, double> counted(const QString &id)
    {
        QMap<QString, double> m;
        for (const db::Row &r : db::rows(stk(), "SELECT S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}))
            m[r.at(0).toString().trimmed()] += r.at(1).toDouble();
        return m;
    }
    // "Combine >>" of the combine dialog (a connection of its own), answered Yes.
    QStringList combineInDialog()
    {
        env.dialogs().clear();
        TdlgPdaPalmCombine combine;
        combine.Prepare("S01");
        EXPECT_EQ(combine.edtTarget->text(), Target);
        env.dialogs().answer(ui::Yes);
        combine.BitBtn6Click();
        return env.dialogs().texts();
    }

    const QString Target = QStringLiteral("S01-260309-(C).#dt");
};

// Another workstation, for the marks.
struct Station {
    Station(testsupport::TestEnv &env, const QString &name) : name("CoCombine" + name)
    {
        stk = db::connectDirect(this->name, env.dbFile("POSSTK"));
    }
    ~Station() { db::disconnect(name); }
    QString name;
    db::Database stk;
};

} // namespace

// The day's target open (validated) in a data dialog: the combine into it is
// refused with "File In Use !" and leaves target and sources; once the
// dialog has imported its counts and closed, the combine takes the new
// counts and the next import takes them: nothing lost.
TEST_F(CombineRaceTest, ACombineIntoAFileOpenInADataDialogIsRefusedAndNoCountIsLost)
{
    prepared("A");
    const QString id = openDocument();
    const QString target = makeFile(Target, {scan("A", 2)});
    makeFile("S01-2603-100000.#dc", {scan("A", 3)});
    auto dialog = std::make_unique<TdlgPdaPalm>();
    ASSERT_TRUE(dialog->Validate("T", folder, Target, false));
    const QByteArray validated = bytes(target);

    const QStringList said = combineInDialog();
    ASSERT_EQ(said.size(), 2) << said.join(" | ").toStdString();
    EXPECT_EQ(said.at(1), handheld::FileInUseText(target, dm->UserCode()));
    EXPECT_EQ(bytes(target), validated) << "the validated file untouched";
    EXPECT_TRUE(QFile::exists(folder + "/S01-2603-100000.#dc")) << "the source kept for later";

    env.dialogs().clear();
    dialog->BitBtn1Click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << env.dialogs().texts().join(" | ").toStdString();
    dialog.reset();
    EXPECT_EQ(counted(id).value("A-1"), 2);

    // the dialog has closed (its file in Trash): the counts combine now
    EXPECT_EQ(combineInDialog().value(1), "PdaPalm Combine Done !");
    EXPECT_EQ(records(target), QStringList{"A:3:N"});
    TdlgPdaPalm next;
    ASSERT_TRUE(next.Validate("T", folder, Target, false));
    next.BitBtn1Click();
    EXPECT_EQ(counted(id).value("A-1"), 5) << "every count imported once";
}

// The file changed under an open data dialog by a writer that took no mark
// (raised A to 5 and appended C): OK imports nothing, says so, and shows the
// file validated again; the next OK takes what it shows.
TEST_F(CombineRaceTest, AFileChangedSinceItWasValidatedIsRefusedAndShownAgain)
{
    prepared("A");
    prepared("C");
    const QString id = openDocument();
    const QString path = makeFile("S01-A.#dt", {scan("A", 2)});
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01-A.#dt", false));
    ASSERT_EQ(dialog.countText(handheld::StatePassed), "1");
    handheld_dbf::makeTable(path, {scan("A", 5), scan("C", 1)});

    env.dialogs().clear();
    dialog.BitBtn1Click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(env.dialogs().texts(), QStringList{handheld::FileChangedText(path)});
    EXPECT_TRUE(lines(id).isEmpty()) << "nothing imported";
    EXPECT_EQ(dialog.countText(handheld::StatePassed), "2") << "shown again as it stands";
    EXPECT_EQ(dialog.shownRows(), 2);
    EXPECT_EQ(states(path), QStringList({"V", "V"}));

    env.dialogs().clear();
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(counted(id), (QMap<QString, double>{{"A-1", 5}, {"C-1", 1}}));
}

// The same writer while the posting writes the lines: the check right
// before the commit refuses it, nothing written, the file as the writer left it.
TEST_F(CombineRaceTest, AFileChangedWhileTheLinesAreWrittenIsRefused)
{
    prepared("A");
    prepared("C");
    const QString id = openDocument();
    const QString path = makeFile("S01-A.#dt", {scan("A", 2), scan("C", 1)});
    handheld::ValidationSettings settings;
    settings.codeKind = "P";
    settings.extension = ".#DT";
    handheld::FileValidation v = handheld::ValidateFile(*handheld::FindValidationEntry("T"), app(), stk(), "S01", path,
                                                        settings, *handheld::DbaseFiles());
    handheld::PostingRun run;
    run.document = dm.get();
    run.id = id;
    run.letter = "T";
    run.path = path;
    run.fileName = "S01-A.#dt";
    run.extension = ".#DT";
    run.records = v.records;
    run.states = v.outcome.states;
    run.maps = &v.maps;
    run.validatedHash = v.contentHash;
    bool changed = false;
    run.progress = [&](int, int) {
        if (!changed) {
            changed = true;
            handheld_dbf::makeTable(path, {scan("A", 5), scan("C", 1)});
        }
    };
    const handheld::PostOutcome out = handheld::PostFile(run, *handheld::DbaseFiles(), "Data Details");
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.fileChanged);
    EXPECT_EQ(out.error, handheld::FileChangedText(path));
    EXPECT_TRUE(lines(id).isEmpty());
    EXPECT_EQ(records(path), QStringList({"A:5:N", "C:1:N"}));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
}

// Two users press "Combine >>" at once on one handheld folder, each from a
// workstation of its own, many rounds, into the same target or into two:
// every count reaches a target exactly once, the sources go, and the one
// that is held back is told so.
TEST_F(CombineRaceTest, TwoCombinesAtOnceInOneFolderNeverLoseOrDoubleACount)
{
    const QString pristine = env.path("Pristine");
    QDir().mkpath(pristine);
    const QStringList sources{"S01-2603-100000.#dc", "S01-2603-110000.#dc", "S01-2603-120000.#dc"};
    std::vector<handheld_dbf::Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(scan(QString("C%1").arg(i), 1 + i % 3));
    for (const QString &s : sources)
        handheld_dbf::makeTable(pristine + "/" + s, rows);
    double each = 0;
    for (int i = 0; i < 40; ++i)
        each += 1 + i % 3;
    const double total = each * double(sources.size());

    Station first(env, "First"), second(env, "Second");
    constexpr int Rounds = 30;
    int refusals = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        for (const QString &n : QDir(folder).entryList({"*.#dc", "*.#dt", "*.combining"}, QDir::Files))
            QFile::remove(folder + "/" + n);
        for (const QString &s : sources)
            ASSERT_TRUE(QFile::copy(pristine + "/" + s, folder + "/" + s));
        const QString targetA = "S01-A.#dt";
        const QString targetB = round % 2 ? "S01-B.#dt" : targetA;
        QString errorA, errorB;
        const auto combine = [&](Station &station, const QString &target, QString &error) {
            try {
                CombineCountFiles(station.stk, station.name, folder, sources, target);
            } catch (const CombineRefused &e) {
                error = QString::fromUtf8(e.what());
            } catch (const std::exception &e) {
                ADD_FAILURE() << "not a refusal: " << e.what();
                error = QString::fromUtf8(e.what());
            }
        };
        testsupport::together([&] { combine(first, targetA, errorA); }, [&] { combine(second, targetB, errorB); });

        EXPECT_TRUE(errorA.isEmpty() || errorB.isEmpty()) << "one of the two combines: " << errorA.toStdString();
        refusals += int(!errorA.isEmpty()) + int(!errorB.isEmpty());
        for (const QString &e : {errorA, errorB})
            if (!e.isEmpty())
                EXPECT_TRUE(e.startsWith("File In Use !\r\n") || e.startsWith("File Not Found !\r\n")) << e.toStdString();
        double combined = 0;
        QMap<QString, double> perCode;
        for (const QString &t : QDir(folder).entryList({"*.#dt"}, QDir::Files))
            for (const QJsonValue &v : handheld_dbf::readTable(folder + "/" + t)) {
                combined += v.toObject().value("QUANTITY").toDouble();
                perCode[v.toObject().value("CODE").toString()] += v.toObject().value("QUANTITY").toDouble();
            }
        EXPECT_DOUBLE_EQ(combined, total) << "every count once";
        EXPECT_DOUBLE_EQ(perCode.value("C4"), 2.0 * double(sources.size()));
        EXPECT_TRUE(QDir(folder).entryList({"*.#dc", "*.combining"}, QDir::Files).isEmpty())
            << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
        if (HasFailure())
            break;
    }
    RecordProperty("refusals", refusals);
}

// The open-file mark taken by two connections at once, many rounds: one
// holds it, the other is refused; never both.
TEST_F(CombineRaceTest, TheOpenFileMarkTakenAtOnceHasOneHolder)
{
    Station first(env, "MarkA"), second(env, "MarkB");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const QString path = folder + QString("/S01-%1.#dt").arg(round);
        std::unique_ptr<handheld::OpenFileLock> a, b;
        testsupport::together([&] { a = handheld::OpenFileLock::Acquire(first.stk, path, "USR1"); },
                              [&] { b = handheld::OpenFileLock::Acquire(second.stk, path, "USR2"); });
        EXPECT_EQ(int(a != nullptr) + int(b != nullptr), 1);
    }
}
