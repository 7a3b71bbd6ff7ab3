// The data dialog over dBase files on real databases: validation of a stock
// take, OK by both paths, and a run that stops writing nothing.
#include "HandheldFixture.h"

#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QTableView>
#include <QTest>

using handheld::Record;

TEST_F(HandheldTest, ValidationGivesEveryRecordItsStateInTheFile)
{
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    prepared("A");
    addItem("OFF", "NM", 1, "F", "F");   // inactive and flagged "N": not prepared, never inactive
    setRow("OFF", 0, 0, 0, "N");
    // No setRow call for this one: an item without that row is taken as not prepared too, not as
    // inactive.
    addItem("NOROW", "NM", 1, "F", "F");
    openDocument();
    handheld_dbf::Row gone = scan("A", 9);
    gone.deleted = true;
    // A gives V, OFF and NOROW give N, the unknown NONE gives E, and the record that arrives as Y
    // keeps it. The deleted record is passed over, so six records give five states.
    const QString path = makeFile("S01.#dt", {scan("A", 1), gone, scan("OFF", 1), scan("NOROW", 1), scan("NONE", 1),
                                              scan("A", 2, "Y")});
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false)) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(states(path), QStringList({"V", "N", "N", "E", "Y"}));
    EXPECT_EQ(handheld_dbf::readTable(path).size(), 6) << "the deleted record stays in the file";
    // The empty state counts every record shown: 1 V + 2 N + 1 E + 1 Y + 0 I = 5.
    EXPECT_EQ(dialog.countText(""), "5");
    EXPECT_EQ(dialog.countText("V"), "1");
    EXPECT_EQ(dialog.countText("N"), "2");
    EXPECT_EQ(dialog.countText("E"), "1");
    EXPECT_EQ(dialog.countText("Y"), "1");
    EXPECT_EQ(dialog.countText("I"), "0");
    EXPECT_TRUE(dialog.counterShown("N"));
    EXPECT_TRUE(dialog.counterShown("I"));
    EXPECT_FALSE(dialog.counterShown("H"));
    EXPECT_EQ(dialog.windowTitle(), "Data Details [Stock Take] - S01.#dt");
    // The filter changes only what the grid shows; the empty state brings all five back.
    dialog.ShowState("N");
    EXPECT_EQ(dialog.shownRows(), 2);
    dialog.ShowState("");
    EXPECT_EQ(dialog.shownRows(), 5);
    dialog.reject();
}

TEST_F(HandheldTest, AMalformedFileGivesAMessageAndNothingIsWritten)
{
    prepared("A");
    openDocument();
    // Two ways to be unreadable: plain text under a handheld extension, and a proper table that
    // lacks the UPDATED field in which states are kept.
    QFile text(folder + "/S01-text.#dt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("A,1\r\nB,2\r\n");
    text.close();
    handheld_dbf::makeTable(folder + "/S01-noupd.#dt", {handheld_dbf::Row{QJsonObject{{"CODE", "A"}, {"QUANTITY", 1}}, false}},
                            "CODE C(40); QUANTITY N(15,3)");
    for (const QString name : {"S01-text.#dt", "S01-noupd.#dt"}) {
        const QByteArray before = bytes(folder + "/" + name);
        env.dialogs().clear();
        TdlgPdaPalm dialog;
        EXPECT_FALSE(dialog.Validate("T", folder, name, false)) << name.toStdString();
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().texts().front().contains(name, Qt::CaseInsensitive))
            << env.dialogs().texts().front().toStdString();
        EXPECT_EQ(bytes(folder + "/" + name), before) << name.toStdString();
        // A refused file must not leave a temporary copy behind in the folder.
        EXPECT_FALSE(QFile::exists(folder + "/~" + name + ".tmp"));
    }
    // The dialogs hold the last file's message, so S01-noupd has to stay last in the list.
    EXPECT_TRUE(env.dialogs().texts().front().contains("UPDATED")) << "the missing field named";
}

TEST_F(HandheldTest, AllCodesNumbersEveryRecordFromTheLastLine)
{
    setCodeKind("Z");
    for (int i = 1; i <= 7; ++i)
        prepared("L" + QString::number(i));
    prepared("A");
    prepared("Q");
    // The quote in O'K would break a lookup that pasted the code into its SQL; EXTRA, added next,
    // is found through the table of additional barcodes for item A-1.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'O''K' WHERE M_PLUCODE = 'Q'");
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_BARCODE, M_PLULINKID) VALUES ('EXTRA', 'A-1')");
    std::vector<documents::LineInput> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(line("L" + QString::number(i), 1));
    const QString id = openDocument(seven, "COUNT");
    // The document has seven lines, and a record's line number is 7 plus its place in the file,
    // posted or not: EXTRA, second, becomes 9 and O'K, fourth, 11. Numbers 8, 10 and 12 stay
    // unused.
    const QString path = makeFile("S01#A07.#dt", {scan("A", 1, "Y"), scan("EXTRA", 2.5, "N", "SN1"), scan("NONE", 1),
                                                  scan("O'K", 4), scan("L1", 1, "E")});
    // L1 is then made unpostable: its state from the validation is "V" but it is gone from the items
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01#A07.#dt", false));
    // L1 came in marked E and is judged again, while the Y record is left as it is.
    EXPECT_EQ(states(path), QStringList({"Y", "V", "E", "V", "V"}));
    db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'L1'");
    env.dialogs().clear();
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "the all-codes path is silent";
    const QStringList l = lines(id);
    ASSERT_EQ(l.size(), 9);
    EXPECT_EQ(l.at(7), "9:A-1:2.5");
    EXPECT_EQ(l.at(8), "11:Q-1:4");
    // The name's code A07 replaces the remark COUNT and, on the all-codes path, is put in twice.
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "A07A07");
    // The record for EXTRA carried SN1, yet this path wrote no serial row.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 9", {id}).toDouble(),
                     6.25);
    // Seven lines of 1 plus 2.5 and 4.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 13.5);
    // moved to Trash with Delete ticked, its records marked
    EXPECT_FALSE(QFile::exists(path));
    // L1 passed validation but its item was gone at OK, so it stays V in the moved file.
    EXPECT_EQ(states(folder + "/Trash/S01#A07.#dt"), QStringList({"Y", "Y", "E", "Y", "V"}));
    // The file carries the Y marks itself by now, so no posted record remains noted in the
    // database.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
    EXPECT_TRUE(logActions().contains("Import"));
}

TEST_F(HandheldTest, CodeKindsPostThroughTheDataModule)
{
    SERIAL_NUMBER = "T";
    prepared("A");
    prepared("B");
    prepared("GONE");
    const QString id = openDocument({line("B", 1)}, "COUNT");
    struct Case {
        QString kind, a, b, gone, text;
    };
    const Case cases[] = {
        {"P", "A", "B", "GONE", "Sku Code Not Found !\r\nSku Code : GONE"},
        {"B", "BA", "BB", "BGONE", "Barcode Not Found !\r\nBarcode : BGONE"},
        {"A", "AA", "AB", "AGONE", "Alu Not Found !\r\nAlu : AGONE"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        setCodeKind(c.kind);
        // Each round deletes GONE after validation, so from the second round on it has to be
        // prepared again.
        if (round > 0)
            prepared("GONE");
        const QString name = "S01-" + c.kind + ".#dt";
        const QString path = makeFile(name, {scan(c.a, 2, "N", "SN-" + c.kind), scan(c.a, 3), scan(c.gone, 1), scan(c.b, 1)});
        TdlgPdaPalm dialog;
        // The second run needs the file, which OK would otherwise move to Trash.
        dialog.cbDelete->setChecked(false);
        ASSERT_TRUE(dialog.Validate("T", folder, name, false));
        db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'GONE'");
        db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_PLUCODE = 'GONE'");
        const int last = lines(id).size();
        env.dialogs().clear();
        dialog.BitBtn1Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(env.dialogs().texts(), QStringList({c.text}));
        const QStringList l = lines(id);
        // two scans of one item are two lines, numbered after the last
        ASSERT_EQ(l.size(), last + 3);
        // Unlike the all-codes path, the record not found leaves no gap: the next record takes
        // last + 3.
        EXPECT_EQ(l.mid(last), QStringList({QString("%1:A-1:2").arg(last + 1), QString("%1:A-1:3").arg(last + 2),
                                            QString("%1:B-1:1").arg(last + 3)}));
        EXPECT_EQ(db::scalar(stk(), "SELECT S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ?", {id, last + 1}).toString(),
                  "SN-" + c.kind);
        EXPECT_EQ(states(path), QStringList({"Y", "Y", "V", "Y"})) << "the record not found stays V";
        EXPECT_TRUE(QFile::exists(path)) << "Delete not ticked";

        // a second run posts nothing
        TdlgPdaPalm again;
        // The three Y records are passed over and the item of the fourth is gone, so OK has
        // nothing to take.
        ASSERT_TRUE(again.Validate("T", folder, name, false));
        EXPECT_EQ(again.countText("Y"), "3");
        env.dialogs().clear();
        again.BitBtn1Click();
        EXPECT_EQ(lines(id).size(), last + 3);
        ++round;
    }
}

TEST_F(HandheldTest, TrashAlreadyHoldingTheNameKeepsBothFiles)
{
    prepared("A");
    openDocument();
    QDir().mkpath(folder + "/Trash");
    makeFile("Trash/S01.#dt", {scan("OLD", 1)});
    const QByteArray older = bytes(folder + "/Trash/S01.#dt");
    const QString path = makeFile("S01.#dt", {scan("A", 1)});
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(bytes(folder + "/Trash/S01.#dt"), older);
    // The posting itself succeeds and marks the record Y; only the move is given up, since it
    // would overwrite the older file.
    EXPECT_EQ(states(path), QStringList({"Y"})) << "the original stays in its folder";
}

TEST_F(HandheldTest, ALineRefusedStopsTheRunAndWritesNothing)
{
    for (const QString c : {"A", "B", "C", "D", "E"})
        prepared(c);
    const QString id = openDocument({}, "COUNT");
    // A and B come before the refused C, with a serial and a new remark among them, so a complete
    // return to the old state can be checked.
    const QString path = makeFile("S01#A07.#dt", {scan("A", 1), scan("B", 1, "N", "SN1"), scan("C", 1), scan("D", 1), scan("E", 1)});
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01#A07.#dt", false));
    // Read after validation, which writes its states into the file; the refused OK must leave
    // exactly these bytes.
    const QByteArray before = bytes(path);
    // the third record's item loses its link code: the data module refuses that line
    db::exec(app(), "UPDATE MAS_STOCK SET M_LINKCODE = '' WHERE M_PLUCODE = 'C'");
    env.dialogs().clear();
    dialog.BitBtn1Click();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open";
    EXPECT_EQ(env.dialogs().texts(), QStringList({documents::SkuEmptyText}));
    EXPECT_TRUE(lines(id).isEmpty());
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "COUNT") << "the target code's remark went back too";
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN").toInt(), 0);
    EXPECT_EQ(bytes(path), before);
    EXPECT_FALSE(QDir(folder + "/Trash").exists("S01#A07.#dt"));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
    EXPECT_FALSE(logActions().contains("Import"));
    dialog.reject();
}

TEST_F(HandheldTest, PostedRecordsCountOnlyForTheFileAsItWasPosted)
{
    prepared("A");
    prepared("B");
    const QString id = openDocument();
    QString path = makeFile("S01.#dt", {scan("A", 1), scan("B", 2)});
    // Notes both records as posted in the database while the file itself has no marks, as if the
    // marking had not been done. Indexes count from 0.
    handheld::RecordPostedRecords(stk(), path, {0, 1}, id);
    path = makeFile("S01.#dt", {scan("A", 1), scan("B", 5)});   // another file under the same name
    {
        TdlgPdaPalm dialog;
        ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
        // Record A is the same as before, yet it is not taken as posted, because the notes hold
        // for the file as a whole.
        EXPECT_EQ(states(path), QStringList({"V", "V"}));
        dialog.reject();
    }
    // Index 1 is B, so only that record is marked at the next validation, after which the notes
    // are gone from the table.
    handheld::RecordPostedRecords(stk(), path, {1}, id);
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    EXPECT_EQ(states(path), QStringList({"V", "Y"}));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
    dialog.reject();
}

TEST_F(HandheldTest, EnterInTheGridPressesOk)
{
    prepared("A");
    const QString id = openDocument();
    const QString path = makeFile("S01.#dt", {scan("A", 2)});
    TdlgPdaPalm dialog;
    dialog.cbDelete->setChecked(false);
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    dialog.show();
    // The arrow key and Return go to the grid, not to the button, so the grid itself has to hand
    // Return on to OK.
    QTest::keyClick(dialog.wwDBGrid1, Qt::Key_Down);
    EXPECT_TRUE(lines(id).isEmpty()) << "moving in the grid posts nothing";
    QTest::keyClick(dialog.wwDBGrid1, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lines(id), QStringList({"1:A-1:2"}));
    EXPECT_EQ(states(path), QStringList({"Y"}));
}

TEST_F(HandheldTest, AKindWithoutItsPostingTakesNothingAndKeepsTheFile)
{
    // Without a branch for T, OK still closes the dialog as accepted; since nothing was posted,
    // the file must not go to Trash.
    handheld::RegisterPostingBranch("T", nullptr);
    prepared("A");
    const QString id = openDocument();
    const QString path = makeFile("S01.#dt", {scan("A", 2)});
    TdlgPdaPalm dialog;
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(lines(id).isEmpty());
    EXPECT_EQ(states(path), QStringList({"V"})) << "still in its folder, Delete ticked or not";
}

// A code in the file name longer than the 40-character remark is cut to it:
// the lines are posted and no database error is shown.
TEST_F(HandheldTest, ALongCodeInTheFileNameIsCutToTheRemark)
{
    prepared("A");
    // The 22-character code doubled is 44 and loses 4. The third code is 39 long, so one place is
    // left and the X that starts the second copy fills it, which shows that the copy is joined on
    // before the cut.
    const struct {
        QString kind, code, remark;
    } cases[] = {
        {"Z", QString(22, 'K'), QString(40, 'K')},                      // code + code appended: 44
        {"P", QString(45, 'M'), QString(40, 'M')},                      // the code alone: 45
        {"Z", "X" + QString(38, 'Y'), "X" + QString(38, 'Y') + "X"},    // 39 + 39
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + c.code.toStdString());
        setCodeKind(c.kind);
        const QString id = openDocument({}, "COUNT");
        const QString name = "S01#" + c.code + ".#dt";
        const QString path = makeFile(name, {scan("A", 2)});
        TdlgPdaPalm dialog;
        dialog.cbDelete->setChecked(false);
        ASSERT_TRUE(dialog.Validate("T", folder, name, false));
        env.dialogs().clear();
        dialog.BitBtn1Click();
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
        EXPECT_EQ(lines(id).size(), 1);
        EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), c.remark);
        EXPECT_EQ(states(path), QStringList({"Y"}));
    }
}

// The file being read: what the user sees meanwhile.
class WatchedFiles : public handheld::DataFileAccess {
public:
    // Looks at the visible windows at the moment the file is read, then passes the call to the
    // real dBase access, so the dialog works as usual.
    std::vector<handheld::Record> read(const QString &path) override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<ui::WaitWindow *>(w); wait && wait->isVisible())
                shown << wait->text();
        return m_files->read(path);
    }
    void writeStates(const QString &path, const std::vector<QString> &states) override
    {
        m_files->writeStates(path, states);
    }
    QStringList shown;

private:
    std::shared_ptr<handheld::DataFileAccess> m_files = handheld::DbaseFiles();
};

TEST_F(HandheldTest, TheFileIsCheckedUnderTheVerificationWindowWhichThenGoes)
{
    prepared("A");
    openDocument();
    makeFile("S01.#dt", {scan("A", 1)});
    auto files = std::make_shared<WatchedFiles>();
    TdlgPdaPalm dialog(nullptr, files);
    ASSERT_TRUE(dialog.Validate("T", folder, "S01.#dt", false));
    EXPECT_EQ(files->shown, QStringList{"Verification..."});
    // The widgets are walked again after Validate has returned, as a hidden window may still
    // exist.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ui::WaitWindow *>(w) && w->isVisible()) << "the wait window is gone";
    dialog.reject();
}

// A handheld's quantity beyond what a line takes (more than 9,999,999 either
// way) is refused with the file before anything is posted: such a count was
// once posted as a balance of -109,999,949.
TEST_F(HandheldTest, AQuantityBeyondALinesBoundsRefusesTheFileAndPostsNothing)
{
    prepared("A");
    const QString id = openDocument();
    // The first value is one beyond the limit of 9,999,999, the last one beyond it below zero.
    for (const double quantity : {10000000.0, 99999999.0, -10000000.0}) {
        SCOPED_TRACE(quantity);
        // The 1 added for the negative quantity gives S01-10000001, so its file does not share a
        // name with the first one, S01-10000000.
        const QString name = QStringLiteral("S01-%1.#dt").arg(qint64(std::abs(quantity)) + (quantity < 0 ? 1 : 0));
        // The first record is good, so the test also shows that the file is refused whole and that
        // no state is written even for that record.
        const QString path = makeFile(name, {scan("A", 1), scan("A", quantity)});
        const QByteArray before = bytes(path);
        env.dialogs().clear();
        TdlgPdaPalm dialog;
        EXPECT_FALSE(dialog.Validate("T", folder, name, false));
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().texts().front().contains("QUANTITY", Qt::CaseInsensitive))
            << env.dialogs().texts().front().toStdString();
        EXPECT_EQ(bytes(path), before);
        EXPECT_TRUE(lines(id).isEmpty());
    }
}
