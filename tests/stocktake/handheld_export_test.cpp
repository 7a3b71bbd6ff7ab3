// A transfer out's and a delivery order's lines exported as handheld data
// files (read back by Python's dbf), and such files copied in from the import
// folder: the overwrite question, the log lines, the settings written, and
// the names and keys refused before anything is written.
#include "StockTakeFixture.h"

#include "stocktake/dlg_ExportPdaFormat.h"
#include "stocktake/dlg_PdaPalmFileList.h"

#include "platform/ini/IniFile.h"
#include "tests/support/HandheldDbf.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace stocktake;

namespace {

// Every test starts from a Templates folder holding an empty Template.dbf, an empty Export folder
// and a PdaPalm.ini that names both. A test puts its document in the database with ledger(), runs
// the dialog with runExport(), then judges the result from the files on disk, the dialog texts,
// the log and the ini.
class HandheldExport : public StockTakeTest {
protected:
    void SetUp() override
    {
        StockTakeTest::SetUp();
        templates = env.path("Templates");
        exportTo = env.path("Export");
        QDir().mkpath(templates);
        QDir().mkpath(exportTo);
        // The export needs this table in the template folder: in RefusedExportsWriteNothing a
        // folder without it ends in a message naming Template.dbf.
        handheld_dbf::makeTable(templates + "/Template.dbf", {});
        writeIni(templates, exportTo, QString());
    }
    // Truncates and rewrites the whole file, so settings saved by an earlier dialog are gone. An
    // empty argument leaves the key there with an empty value. The ASSERT leaves only this helper,
    // not the test that called it.
    void writeIni(const QString &templateFolder, const QString &exportFolder, const QString &importFolder)
    {
        QFile ini(env.path("PdaPalm.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(("[GENERAL]\r\nTEMPLATE_FILE_PATH=" + templateFolder + "\r\nEXPORT_TO=" + exportFolder +
                   "\r\nIMPORT_FROM=" + importFolder + "\r\n")
                      .toUtf8());
    }
    QString setting(const QString &key)
    {
        // Opens the file anew on each call, so it sees what the dialog wrote to disk. The default
        // "?" keeps a missing key apart from one that is present but empty.
        return ini::IniFile(env.path("PdaPalm.ini")).readString("GENERAL", key, "?");
    }
    // A document header and its lines: key, SKU, barcode (a null QVariant for
    // none), quantity, local cost, price.
    struct Line {
        QString key, sku;
        QVariant barcode;
        double qty, cost, price;
    };
    // The letter alone decides the id: "O" gives S01O0001. A second call with the same letter in
    // one test would therefore repeat the id. Lines are numbered from 1 in the order given, and
    // the tests find record i of the exported table at line i of that list.
    QString ledger(const QString &letter, const std::vector<Line> &lines, const QString &remark = "VAN 3")
    {
        const QString id = "S01" + letter + "0001";
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_STORE_FROM, S_REMARK) VALUES (?, ?, 'S01', ?)",
                 {id, letter, remark});
        int seq = 0;
        for (const Line &l : lines)
            db::exec(stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLULINKID, S_PLUCODE, S_BARCODE, S_QTY, S_LOCALCOST,"
                     " S_PRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {id, ++seq, l.key, l.sku, l.barcode, l.qty, l.cost, l.price});
        return id;
    }
    // The dialog as the document window opens it, with the OK pressed.
    void runExport(TdlgExportPdaFormat &dialog, const QString &kind, const QString &name, const QString &id)
    {
        // The document's databases are handed over before Prepare(). The import tests leave this
        // call out, as they only copy files and read no document.
        dialog.SetDocument(app(), stk());
        dialog.Prepare(kind, "EXPORT", name, id);
        // The click handler is called directly and no event loop runs, so result() and the dialog
        // texts can be checked as soon as this returns. Answers to questions must be queued before
        // it.
        dialog.BitBtn1Click();
    }
    QJsonArray read(const QString &path) { return handheld_dbf::readTable(path); }
    // Turns numbers and strings alike into text. A missing row or column also comes back as an
    // empty string, so a comparison with "" says nothing about whether the record exists; check
    // the table's size first.
    static QString field(const QJsonArray &t, int i, const char *name)
    {
        return t.at(i).toObject().value(name).toVariant().toString();
    }
    QStringList texts() { return env.dialogs().texts(); }

    QString templates, exportTo;
};

TEST_F(HandheldExport, TransferOutWritesKeyQuantityBlankStateAndDescription)
{
    addItem("P1", "NM", 2);
    addItem("P2", "NM", 3);
    // The values are chosen to show which column is used. The first line has a barcode, BP1, yet
    // CODE must be the key P1-1; cost and price are 9, so the zeros expected below can't have come
    // from the lines; and DESCRIP must be the item's text, not the remark VAN 3.
    const QString id = ledger("O", {{"P1-1", "P1", "BP1", 2.5, 9, 9}, {"P2-1", "P2", QVariant(), 4, 9, 9}});
    TdlgExportPdaFormat dialog;
    runExport(dialog, "O", "S01#S02#R7.#TO", id);
    EXPECT_TRUE(texts().isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(dialog.windowTitle(), "Export To S01#S02#R7.#TO");
    // The mask carries the suffix of the file name passed in, .#TO here and .#DR for the delivery
    // order.
    EXPECT_EQ(dialog.listMask(), "*.#TO");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const QJsonArray t = read(exportTo + "/S01#S02#R7.#TO");
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(field(t, 0, "CODE"), "P1-1");
    EXPECT_DOUBLE_EQ(t.at(0).toObject().value("QUANTITY").toDouble(), 2.5);
    EXPECT_EQ(field(t, 0, "DESCRIP"), "Item P1");
    EXPECT_EQ(field(t, 1, "CODE"), "P2-1");
    EXPECT_EQ(field(t, 1, "DESCRIP"), "Item P2");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(field(t, i, "UPDATED"), "") << "one blank, stripped by the reader";
        EXPECT_DOUBLE_EQ(t.at(i).toObject().value("COST").toDouble(), 0) << "no cost on a transfer out";
        EXPECT_DOUBLE_EQ(t.at(i).toObject().value("PRICE").toDouble(), 0);
    }
    EXPECT_TRUE(QFile::exists(templates + "/Trash/S01#S02#R7.#TO")) << "the built file stays in Trash";
    EXPECT_EQ(setting("TEMPLATE_FILE_PATH"), templates);
    EXPECT_EQ(setting("EXPORT_TO"), exportTo);
    // The whole log is compared, so an extra, missing or reordered entry fails.
    EXPECT_EQ(logActions(), QStringList({"Activate", "Export", "Close"}));
}

TEST_F(HandheldExport, DeliveryUsesBarcodeElseSkuAndTheRemarkOnEveryRecord)
{
    // Three lines for the three ways to fill CODE: a real barcode, a null one, and one of three
    // blanks, which must count as none. The document is stored under the letter D, while the
    // dialog is given the kind R.
    const QString id = ledger("D", {{"P1-1", "P1", "8880001", 2, 4.5, 10},
                                    {"P2-1", "P2", QVariant(), 1, 3, 7.25},
                                    {"P3-1", "P3", "   ", 3, 1, 2}},
                              "TRUCK 9");
    TdlgExportPdaFormat dialog;
    runExport(dialog, "R", "C1#R9#S01.#DR", id);
    EXPECT_TRUE(texts().isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(dialog.listMask(), "*.#DR");
    const QJsonArray t = read(exportTo + "/C1#R9#S01.#DR");
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(field(t, 0, "CODE"), "8880001");
    EXPECT_EQ(field(t, 1, "CODE"), "P2") << "no barcode: the SKU code";
    EXPECT_EQ(field(t, 2, "CODE"), "P3") << "a barcode of blanks: the SKU code";
    // The remark belongs to the header, so the same text is repeated in each record in place of an
    // item description.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field(t, i, "DESCRIP"), "TRUCK 9");
    EXPECT_DOUBLE_EQ(t.at(1).toObject().value("COST").toDouble(), 3);
    EXPECT_DOUBLE_EQ(t.at(1).toObject().value("PRICE").toDouble(), 7.25);
    EXPECT_DOUBLE_EQ(t.at(2).toObject().value("QUANTITY").toDouble(), 3);
}

TEST_F(HandheldExport, AnExistingTargetIsReplacedOnlyWhenTheUserSaysYes)
{
    const QString id = ledger("O", {{"P1-1", "P1", QVariant(), 1, 0, 0}});
    const QString target = exportTo + "/S01#S02#R1.#TO";
    // The old file holds the code OLD, so reading CODE afterwards tells which of the two files is
    // there.
    handheld_dbf::makeTable(target, {handheld_dbf::row("OLD", 9)});
    {
        env.dialogs().answer(ui::No);
        TdlgExportPdaFormat dialog;
        runExport(dialog, "O", "S01#S02#R1.#TO", id);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_EQ(texts().at(0), QDir::toNativeSeparators(target) + " File Exists !\r\nWould you like to overwrite ?");
        EXPECT_EQ(field(read(target), 0, "CODE"), "OLD");
    }
    EXPECT_EQ(logActions().count("Export"), 1) << "logged whatever was answered";
    // Clears the recorded texts and answers before the second run; the target still holds OLD
    // because the first run was declined.
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    TdlgExportPdaFormat dialog;
    runExport(dialog, "O", "S01#S02#R1.#TO", id);
    const QJsonArray t = read(target);
    // One record shows the file was replaced. Had the line been added to the old table, there
    // would be two, OLD and P1-1.
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(field(t, 0, "CODE"), "P1-1");
}

TEST_F(HandheldExport, RefusedExportsWriteNothing)
{
    const QString ok = ledger("O", {{"P1-1", "P1", QVariant(), 1, 0, 0}});
    // One character too many for the CODE column. It sits on the second line, after a valid P1-1,
    // so the refusal must also leave no file holding just the first record.
    const QString longKey = QString(41, 'K');
    // Inserted by hand because ledger("O", ...) would build the id S01O0001 again, which the
    // document above already has.
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT) VALUES ('LONG', 'O')");
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLULINKID, S_QTY) VALUES ('LONG', 1, 'P1-1', 1)");
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLULINKID, S_QTY) VALUES ('LONG', 2, ?, 1)", {longKey});
    QFile::remove(env.path("Blocked"));
    QDir().mkpath(env.path("Blocked"));
    handheld_dbf::makeTable(env.path("Blocked") + "/Template.dbf", {});
    // A plain file named Trash stands where the export needs a folder of that name, so creating
    // the folder fails although the template itself is present.
    QFile blocker(env.path("Blocked") + "/Trash");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(env.path("Empty"));

    // The message is a fragment that must occur in the one text shown, not the full wording.
    struct Case {
        const char *what;
        QString templateFolder, name, id, message;
    };
    const std::vector<Case> cases{
        {"a name with a separator", templates, "S01#../R1.#TO", ok, "S01#../R1.#TO"},
        {"a name with a backslash", templates, "S01#a\\b.#TO", ok, "S01#a\\b.#TO"},
        {"a name climbing out", templates, "..#S02#R1.#TO", ok, "..#S02#R1.#TO"},
        {"a key longer than CODE", templates, "S01#S02#LONG.#TO", "LONG", longKey},
        {"no template", env.path("Empty"), "S01#S02#R1.#TO", ok, "Template.dbf"},
        {"Trash cannot be made", env.path("Blocked"), "S01#S02#R1.#TO", ok,
         "Cannot create " + env.path("Blocked") + "\\Trash\\"},
        {"no template folder set", QString(), "S01#S02#R1.#TO", ok, "TEMPLATE_FILE_PATH"},
    };
    for (const Case &c : cases) {
        env.dialogs().clear();
        // Each case brings its own template folder, so the ini is rewritten before the dialog is
        // made. The export folder stays valid, which leaves the case's own fault as the reason for
        // refusal.
        writeIni(c.templateFolder, exportTo, QString());
        TdlgExportPdaFormat dialog;
        runExport(dialog, "O", c.name, c.id);
        ASSERT_EQ(texts().size(), 1) << c.what;
        EXPECT_TRUE(texts().at(0).contains(c.message)) << c.what << ": " << texts().at(0).toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
        // The export folder is never emptied between cases: a file written by one case would make
        // the later ones fail as well, so look at the first failure.
        EXPECT_TRUE(QDir(exportTo).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(templates + "/Trash/" + QFileInfo(c.name).fileName())) << c.what;
    }
    EXPECT_TRUE(QFile::exists(env.path("Blocked") + "/Trash")) << "the file in the way is left";
    EXPECT_TRUE(QDir(env.path("")).entryList({"*.#TO"}, QDir::Files).isEmpty()) << "nothing escaped the folder";
}

// Adds an inbox with three transfer files and one .#DR file, and a handheld folder that already
// holds its own B. That gives one clash among the three files matching *.#TO.
class HandheldImport : public HandheldExport {
protected:
    void SetUp() override
    {
        HandheldExport::SetUp();
        source = env.path("Inbox");
        handheldFolder = env.path("Pda");
        QDir().mkpath(source);
        QDir().mkpath(handheldFolder);
        // The dialog takes its target folder from here, not from PdaPalm.ini; it appears in
        // DirectoryEdit1.
        CurrentPdaKind().HandheldFolder = handheldFolder;
        // Each table carries its own file name as CODE, so a copy can be traced to its source, and
        // MINE marks the B that was there before.
        for (const char *name : {"S02#S01#A.#TO", "S02#S01#B.#TO", "S02#S01#C.#TO"})
            handheld_dbf::makeTable(source + "/" + name, {handheld_dbf::row(name, 1)});
        handheld_dbf::makeTable(source + "/S02#S01#D.#DR", {});
        handheld_dbf::makeTable(handheldFolder + "/S02#S01#B.#TO", {handheld_dbf::row("MINE", 5)});
    }
    QString source, handheldFolder;
};

TEST_F(HandheldImport, ThreeFilesOneDeclinedCopiesTwoAndLogsThree)
{
    writeIni(templates, exportTo, source + "\\");
    TdlgExportPdaFormat dialog;
    dialog.Prepare("O", "IMPORT", "*.#TO", QString());
    EXPECT_EQ(dialog.windowTitle(), "Import From");
    EXPECT_EQ(dialog.Label2->text(), "Source Directory From");
    EXPECT_EQ(dialog.DirectoryEdit1->text(), handheldFolder);
    EXPECT_EQ(dialog.DirectoryEdit2->text(), source) << "the trailing \\ removed";
    ASSERT_EQ(dialog.listedFiles(), QStringList({"S02#S01#A.#TO", "S02#S01#B.#TO", "S02#S01#C.#TO"}));

    // Nothing is selected yet, so the click must only show the reminder and leave the dialog
    // unaccepted.
    dialog.BitBtn1Click();
    EXPECT_EQ(texts(), QStringList({"Please Select One From The List !"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    env.dialogs().clear();
    dialog.FileListBox1->selectAll();
    // One answer is enough: A and C have no counterpart in the handheld folder and are copied
    // without a question.
    env.dialogs().answer(ui::No);
    dialog.BitBtn1Click();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().at(0).endsWith("S02#S01#B.#TO File Exists !\r\nWould you like to overwrite ?"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(field(read(handheldFolder + "/S02#S01#A.#TO"), 0, "CODE"), "S02#S01#A.#TO");
    EXPECT_EQ(field(read(handheldFolder + "/S02#S01#B.#TO"), 0, "CODE"), "MINE") << "declined";
    EXPECT_EQ(field(read(handheldFolder + "/S02#S01#C.#TO"), 0, "CODE"), "S02#S01#C.#TO");
    EXPECT_FALSE(QFile::exists(handheldFolder + "/S02#S01#D.#DR"));
    // One entry for each selected file, the declined B included. The first click, with no
    // selection, adds none.
    EXPECT_EQ(logActions().count("Import"), 3);
    // The ini held the folder with a trailing backslash, so this also shows that the trimmed form
    // is saved.
    EXPECT_EQ(setting("IMPORT_FROM"), source);
}

TEST_F(HandheldImport, AFolderTypedWithATrailingBackslashIsUsedWithoutIt)
{
    const QString other = env.path("Other");
    QDir().mkpath(other);
    handheld_dbf::makeTable(other + "/S03#S01#Z.#TO", {handheld_dbf::row("Z", 1)});
    TdlgExportPdaFormat dialog;
    dialog.Prepare("O", "IMPORT", "*.#TO", QString());
    // Typed keys are inserted into the existing text, so the field is emptied first.
    dialog.DirectoryEdit2->clear();
    QTest::keyClicks(dialog.DirectoryEdit2, other + "\\");
    // The list follows the text while it is being typed, even with the backslash at its end;
    // Return then trims the field itself.
    EXPECT_EQ(dialog.listedFiles(), QStringList({"S03#S01#Z.#TO"})) << "listed as typed";
    QTest::keyClick(dialog.DirectoryEdit2, Qt::Key_Return);
    EXPECT_EQ(dialog.DirectoryEdit2->text(), other);
    dialog.FileListBox1->selectAll();
    dialog.BitBtn1Click();
    EXPECT_TRUE(QFile::exists(handheldFolder + "/S03#S01#Z.#TO"));
    EXPECT_EQ(setting("IMPORT_FROM"), other);
}

} // namespace
