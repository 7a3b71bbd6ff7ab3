// The Stock Receive window's bulk commands behind the main window: their
// menu entries, the handheld import through the documents' registry, and
// CONTAINER IN ending with the transit command once its lines are in.
#include "receiving/ReceivingImportCommands.h"
#include "receiving/dlg_ExcelContainerDESC.h"
#include "receiving/frm_Receiving.h"

#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "ReceivingWindowFixture.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace receiving;

class ReceivingImportsWindowTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_SN)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM',"
                 " 'T', 0, 0, 'F')");
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
        form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
        ASSERT_NE(form, nullptr);
        form->FormShow();
        TdmReceiving &dm = form->dmReceiving();
        id = dm.NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        dm.CurrentId = id;
    }
    void TearDown() override
    {
        UnregisterWindowCommand("SendTransit");
        ReceivingWindowFixture::TearDown();
    }
    int lineCount() { return form->dmReceiving().LineCount(id); }
    TfrmReceiving *form = nullptr;
    QString id;
};

TEST_F(ReceivingImportsWindowTest, TheMenuEntriesOfTheCommands)
{
    struct Case {
        const char *name;
        const char *keys;
    };
    for (const Case &c : {Case{"ImportDetailsFrom1", "F7"}, Case{"DetailsCurrTotal1", "Ctrl+Alt+T"},
                          Case{"RetrievePurchaseInvoice1", "Shift+F4"}, Case{"POInvoicesList1", ""}}) {
        auto *action = form->findChild<QAction *>(c.name);
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_TRUE(action->isVisible()) << c.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(c.keys)) << c.name;
    }
    EXPECT_TRUE(form->findChild<QMenu *>("ppmPurchaseInvoices")->actions().contains(
        form->findChild<QAction *>("POInvoicesList1")));
    // the invoice list's walk changes nothing and says nothing
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_PURCHASE = 'INV-1' WHERE S_ID = ?", {id});
    form->findChild<QAction *>("POInvoicesList1")->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_PURCHASE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(),
              "INV-1");
}

TEST_F(ReceivingImportsWindowTest, TheHandheldImportNeedsItsTargetAndItsDialogs)
{
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=PDA\r\n");
    form->findChild<QAction *>("ImportDetailsFrom1")->trigger();
    EXPECT_EQ(env.dialogs().last(), "PDA Data Not Found !");
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=POS\r\n");
    form->findChild<QAction *>("ImportDetailsFrom1")->trigger();
    EXPECT_EQ(env.dialogs().last(), "Not available yet");   // the handheld dialogs are not registered
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    form->findChild<QAction *>("ImportDetailsFrom1")->trigger();
    EXPECT_EQ(env.dialogs().last(), "Edit Denied !\r\nOnly Hold document can edit.");
}

TEST_F(ReceivingImportsWindowTest, ContainerInEndsWithTheTransitCommandOnceItsLinesAreIn)
{
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_QTY, S_DUEQTY,"
             " S_SENTQTY, S_INVOICENO) VALUES ('S01-P-0000000001-S01', 1, 'P', 'S01', 'P', 'P1', 10, 10, 0, 'INV-A')");
    QStringList seen;
    RegisterWindowCommand("SendTransit", [&](TfrmReceiving &w) {
        seen << QString::number(w.dmReceiving().LineCount(id)) + " " +
                    db::scalar(env.db("POSSTK"), "SELECT S_PURCHASE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    });
    const std::vector<documents::ImportRow> rows{documents::ImportRow::parse("1,SKU,QTY,INV,CONT,"),
                                                 documents::ImportRow::parse("2,P1,4,INV-A,BOX-7,")};
    // CANCEL: nothing imported, no transit
    ContainerInRows(*form, rows, [](TdlgExcelContainerDESC &check) {
        check.BitBtn3Click();
        return check.result();
    });
    EXPECT_EQ(lineCount(), 0);
    EXPECT_TRUE(seen.isEmpty());
    // the close box alone imports nothing either
    ContainerInRows(*form, rows, [](TdlgExcelContainerDESC &) { return int(QDialog::Rejected); });
    EXPECT_EQ(lineCount(), 0);
    // validated and PROCEED
    ContainerInRows(*form, rows, [](TdlgExcelContainerDESC &check) {
        check.BitBtn1Click();
        EXPECT_TRUE(check.BitBtn2->isEnabled());
        check.BitBtn2Click();
        return check.result();
    });
    EXPECT_EQ(seen, QStringList{"1 INV-A"});
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_SEQNO_CALL FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 9);
}

// Esc, the close and every command of the window fired while CONTAINER IN
// writes its lines are refused: the lines are written once and the transit
// command runs once, with the window and the main window alive and enabled;
// the all-code entry's hand-over file likewise.
TEST_F(ReceivingImportsWindowTest, ContainerInAndTheHandOverFileRefuseEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_QTY, S_DUEQTY,"
             " S_SENTQTY, S_INVOICENO) VALUES ('S01-P-0000000001-S01', 1, 'P', 'S01', 'P', 'P1', 10, 10, 0, 'INV-A')");
    int transits = 0;
    RegisterWindowCommand("SendTransit", [&](TfrmReceiving &) { ++transits; });
    const std::vector<documents::ImportRow> rows{documents::ImportRow::parse("1,SKU,QTY,INV,CONT,"),
                                                 documents::ImportRow::parse("2,P1,4,INV-A,BOX-7,")};
    {
        testsupport::RunProbe probe;
        ContainerInRows(*form, rows, [](TdlgExcelContainerDESC &check) {
            check.BitBtn1Click();
            check.BitBtn2Click();
            return check.result();
        });
        probe.expectRefused(env.dialogs());
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(transits, 1);
    EXPECT_TRUE(form->isVisible());

    // the all-code entry's hand-over file, the same way, into a new note
    TdmReceiving &dm = form->dmReceiving();
    id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    dm.CurrentId = id;
    env.writeFile("handover.csv", "0,P1,2,3.00,P1-1,\n0,P1,1,4.00,P1-1,\n");
    {
        testsupport::RunProbe probe;
        EXPECT_TRUE(ImportHandOverFile(*form, env.path("handover.csv"))) << env.dialogs().texts().join(" | ").toStdString();
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(lineCount(), 2);
    EXPECT_FALSE(QFile::exists(env.path("handover.csv"))) << "imported once, then gone";
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->findChild<QAction *>("ImportDetailsFrom1")->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}

// "Details+Curr.Total": the file list shows the supplier's comma files of
// the export folder and the one chosen (in the list, by a click on OK) is
// imported; Esc, the close and every command fired while its lines are
// written are refused: the lines come in once and the file goes.
TEST_F(ReceivingImportsWindowTest, DetailsCurrTotalImportsTheChosenFileOnceAndRefusesEscCloseAndASecondCommand)
{
    window->show();
    TdmReceiving &dm = form->dmReceiving();
    ReceivingSettings settings = dm.Settings();
    settings.setup["POSTING_EXPORT_FOLDERNAME"] = env.path("export");
    dm.SetSettings(settings);
    QDir().mkpath(env.path("export"));
    env.writeFile("export/D1-SUP1.csv", "P1,2,3.00\r\nP1,1,4.00\r\n");
    env.writeFile("export/D2-SUP2.csv", "P1,5,1.00\r\n");
    // the user in the list: the first file, then OK
    QStringList listed;
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *list = qobject_cast<TdlgExcelDocFileList *>(QApplication::activeModalWidget());
        if (!list)
            return;
        chooser.stop();
        for (int i = 0; i < list->ListBox1->count(); ++i)
            listed << list->ListBox1->item(i)->text();
        list->ListBox1->setCurrentRow(0);
        QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
    });
    chooser.start();
    {
        testsupport::RunProbe probe;
        form->findChild<QAction *>("DetailsCurrTotal1")->trigger();
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(listed, QStringList{"D1-SUP1.csv"}) << "only the note's supplier's files";
    EXPECT_EQ(lineCount(), 2);
    EXPECT_FALSE(QFile::exists(env.path("export/D1-SUP1.csv"))) << "imported once, then gone";
    EXPECT_TRUE(QFile::exists(env.path("export/D2-SUP2.csv")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->findChild<QAction *>("DetailsCurrTotal1")->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}
