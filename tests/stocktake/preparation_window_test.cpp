// The preparation window, its previews and the batch window, used as a user
// uses them: typed months, ticked boxes, pressed buttons, the boxes shown.
#include "PreparationFixture.h"

#include "platform/ui/RunGuard.h"

#include "shell/FeatureRegistry.h"
#include "shell/StoreLock.h"
#include "stocktake/dlg_Preparation.h"
#include "stocktake/dlg_StkPreview.h"
#include "stocktake/dlg_StockTakeBatchPreparation.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

const QString Completed = "Processing Completed !\r\nAll records updated.\r\nElapsed Time : 00:00:00";

} // namespace

class PreparationWindowTest : public PreparationTest {
protected:
    void SetUp() override
    {
        PreparationTest::SetUp();
        MAIN_STORE = "Y";
        for (const char *table : {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF"})
            for (const char *code : {"B1", "B2", "B7"})
                db::exec(app(), QString("INSERT INTO %1 (M_CODE, M_DESC) VALUES (?, ?)").arg(table), {code, code});
        addItem("A1", "NM", 1, "B1");
        addItem("A2", "NM", 1, "B7");
        setRow("A1", 5, "N");
        setRow("A2", 3, "N");
    }
    void TearDown() override
    {
        window.reset();
        MAIN_STORE.clear();
        PreparationTest::TearDown();
    }
    TdlgPreparation &open()
    {
        window = std::make_unique<TdlgPreparation>(std::make_unique<TdmPreparation>(sys(), app(), stk(), his()));
        window->showPreview = [this](TdlgStkPreview &p) {
            previewCaption = p.windowTitle();
            previewCount = p.Label2->text();
            previewStatus = p.Label3->isHidden() ? QString() : p.Label3->text();
            previewRows = (p.PreviewMode == "V" ? p.wwDBGrid2 : p.wwDBGrid1)->rowCount();
        };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // Types a month into the month box as a user does, and leaves it.
    void typeMonth(const QString &mmyyyy)
    {
        QDateEdit *box = window->DateTimePicker2;
        box->setFocus();
        box->setSelectedSection(QDateTimeEdit::MonthSection);
        QTest::keyClicks(box, mmyyyy);
        QTest::keyClick(box, Qt::Key_Return);
    }

    std::unique_ptr<TdlgPreparation> window;
    QString previewCaption, previewCount, previewStatus;
    int previewRows = -1;
};

TEST_F(PreparationWindowTest, StartsOnTheDefaultStoreWithEveryCodeInRange)
{
    addPeriod(QDate(2026, 1, 31), "P");
    addPeriod(QDate(2026, 2, 28), "P");
    addPeriod(QDate(2026, 2, 28), "P", "", "S02");
    auto &w = open();
    EXPECT_EQ(w.Edit1->text(), "S01");
    EXPECT_EQ(w.DBEdit1->text(), "Store S01");
    EXPECT_EQ(w.wwDBDateTimePicker2->text(), "02/2026");
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 3, 31));
    EXPECT_TRUE(w.MonthReady);
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    EXPECT_EQ(w.RadioGroup1->currentText(), "Data New");
    for (QComboBox *to : {w.wwDBLookupCombo2, w.wwDBLookupCombo4, w.wwDBLookupCombo6, w.wwDBLookupCombo8,
                          w.wwDBLookupCombo10})
        EXPECT_EQ(to->currentText(), "B7") << to->objectName().toStdString();
    for (QComboBox *from : {w.wwDBLookupCombo1, w.wwDBLookupCombo3, w.wwDBLookupCombo5, w.wwDBLookupCombo7,
                            w.wwDBLookupCombo9})
        EXPECT_EQ(from->currentText(), "");
    EXPECT_FALSE(w.PanelFILTER->isVisible());
    EXPECT_TRUE(w.wwDBLookupComboDlg11->isVisible());

    // another store picked in the lookup shows its own last preparation
    w.wwDBLookupComboDlg11->setFocus();
    QTest::keyClick(w.wwDBLookupComboDlg11, Qt::Key_Down);
    EXPECT_EQ(w.Edit1->text(), "S02");
    EXPECT_EQ(w.StoreCode, "S02");
    EXPECT_EQ(w.wwDBDateTimePicker2->text(), "02/2026");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(PreparationWindowTest, WithoutMainStoreOnlyTheDefaultStore)
{
    MAIN_STORE = "N";
    auto &w = open();
    EXPECT_FALSE(w.wwDBLookupComboDlg11->isVisible());
    EXPECT_FALSE(w.Edit1->isEnabled());
}

TEST_F(PreparationWindowTest, MonthCheckAsTheMonthIsTyped)
{
    addPeriod(QDate(2026, 1, 31), "M");
    addPeriod(QDate(2024, 2, 29), "P");
    auto &w = open();

    typeMonth("012026");
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 1, 31));
    EXPECT_EQ(env.dialogs().last(),
              "Month Been Closed !\r\nStock take preparation cannot do for the month defined.");
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    EXPECT_FALSE(w.BitBtn3->isEnabled());
    EXPECT_FALSE(w.MonthReady);

    typeMonth("022024");   // leap February, prepared before
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2024, 2, 29));
    EXPECT_EQ(w.RadioGroup1->currentText(), "Add-On");
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    EXPECT_TRUE(w.MonthReady);

    typeMonth("122026");
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 12, 31));
    EXPECT_EQ(w.RadioGroup1->currentText(), "Data New");

    // the batch's month check shows no box
    env.dialogs().clear();
    w.BatchMode = true;
    w.DateTimePicker2->setDate(QDate(2026, 1, 10));
    w.wwDBLookupComboDlg11Exit();
    EXPECT_FALSE(w.MonthReady);
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(PreparationWindowTest, OkAsksRunsAndReports)
{
    auto &w = open();
    env.dialogs().answer(ui::No);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to Stock Take Preparation ?"}));
    EXPECT_EQ(row("A1").flag, "N");

    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to Stock Take Preparation ?", Completed}));
    EXPECT_EQ(row("A1").flag, "Y");
    EXPECT_DOUBLE_EQ(row("A1").previous, 5);
    EXPECT_TRUE(w.Memo_Log->toPlainText().contains("Option Data [Data New] [Normal End]\nBuild Completed"));
    EXPECT_EQ(w.Label14->text(), "Build Completed");
    EXPECT_EQ(w.wwDBDateTimePicker2->text(), "03/2026");
    EXPECT_EQ(w.RadioGroup1->currentText(), "Add-On") << "a second run adds on";
    EXPECT_TRUE(w.BitBtn2->isEnabled());

    // with the filter ticked and a range typed, the next run adds on for it
    QTest::mouseClick(w.cbFilterCriteria, Qt::LeftButton);
    EXPECT_TRUE(w.PanelFILTER->isVisible());
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), Completed);
    EXPECT_TRUE(periods().value(0).contains("Filteration :- No\r\n\r\nDate :- "));
    EXPECT_TRUE(periods().value(0).endsWith("Filteration : - Yes\r\n...Brand =  to B7\r\n...Category =  to B7\r\n"
                                            "...Group =  to B7\r\n...Department =  to B7\r\n...Shelf =  to B7\r\n\r\n"));
}

// The run shows each item as it reaches it: its log line, the gauge and the
// "i of n" counter, painted while the run goes on (seen from its pumps).
TEST_F(PreparationWindowTest, TheRunShowsEachItemItReaches)
{
    addItem("S9", "SI", 1, "B1");
    auto &w = open();
    QStringList shown;
    ui::RunGuard::setPumpHook([&](QWidget *) {
        const QString now = QString::number(w.Gauge1->value()) + " " + w.lblRecord->text();
        if (shown.isEmpty() || shown.last() != now)
            shown << now;
    });
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ui::RunGuard::setPumpHook({});
    EXPECT_EQ(env.dialogs().last(), Completed);
    for (const char *step : {"33 1 of 3", "100 3 of 3"})
        EXPECT_TRUE(shown.contains(step)) << step << " not among " << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains("50 3 of 3")) << "the gauge jumps back to the half after the items";
    EXPECT_TRUE(w.Memo_Log->toPlainText().contains(
        "Preparing...\nPreparing...[NM] A1-1...\nPreparing...[NM] A2-1...\nPreparing...[SI] S9-1...\n"
        "Preparing...Finally\nBuild Listing..."))
        << w.Memo_Log->toPlainText().toStdString();
    EXPECT_EQ(w.lblRecord->text(), "3 of 3");
    EXPECT_EQ(w.Gauge1->value(), 100);
}

TEST_F(PreparationWindowTest, RefusalsAreShownAndChangeNothing)
{
    auto &w = open();
    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "S").result, LockResult::Taken);
    env.dialogs().answer(ui::Yes);
    w.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "Store has been locked for other process");
    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "").result, LockResult::Taken);

    // a row held by another user: everything rolled back, the store free
    db::setLockTimeout(1);
    db::Database other = db::connectDirect("CoOtherStk", env.dbFile("POSSTK"));
    {
        db::Transaction holding(other);
        db::exec(other, "UPDATE STK_MOVEMENT SET S_AVGCOST = 2 WHERE S_PLULINKID = 'A2-1'");
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        w.BitBtn1Click();
        holding.rollback();
    }
    db::disconnect("CoOtherStk");
    db::setLockTimeout(10);
    ASSERT_EQ(env.dialogs().texts().size(), 2);
    EXPECT_TRUE(env.dialogs().last().startsWith("exception error\r"));
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back."));
    EXPECT_EQ(row("A1").flag, "N");
    EXPECT_EQ(storeMark(), "");
    EXPECT_TRUE(w.BitBtn2->isEnabled());

    // an item with an empty code: the error listing, nothing run
    addItem("BAD");
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = '' WHERE M_PLUCODE = 'BAD'");
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    w.BitBtn1Click();
    EXPECT_EQ(previewCaption, "Stock Error Listing");
    EXPECT_EQ(previewStatus, "Error Status : Barcode / Alu / Link Code Empty");
    EXPECT_EQ(previewCount, "1");
    EXPECT_EQ(previewRows, 1);
    EXPECT_EQ(row("A1").flag, "N");
    EXPECT_TRUE(periods().isEmpty());

    // a store that is not there
    w.Edit1->setText("ZZ");
    env.dialogs().clear();
    w.BitBtn3Click();
    EXPECT_EQ(env.dialogs().last(), "Store Code Empty !\r\nPlease key in the store code.");
}

TEST_F(PreparationWindowTest, PreviewListsTheRangesItems)
{
    auto &w = open();
    QTest::mouseClick(w.cbFilterCriteria, Qt::LeftButton);
    for (QComboBox *to : {w.wwDBLookupCombo4, w.wwDBLookupCombo6, w.wwDBLookupCombo8, w.wwDBLookupCombo10,
                          w.wwDBLookupCombo2}) {
        to->lineEdit()->selectAll();
        QTest::keyClicks(to->lineEdit(), "B2");
    }
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(previewCaption, "Stock Preparation List");
    EXPECT_EQ(previewCount, "1");
    EXPECT_EQ(previewRows, 1);
    EXPECT_EQ(previewStatus, "");

    QTest::mouseClick(w.cbFilterCriteria, Qt::LeftButton);   // off again: every item
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(previewCount, "2");
}

TEST_F(PreparationWindowTest, PreListingOfAClosedMonth)
{
    addPeriod(QDate(2026, 3, 31), "M");
    addItem("H1", "HM", 9);
    setRow("H1", 2, "N", 1);
    window = std::make_unique<TdlgPreparation>(std::make_unique<TdmPreparation>(sys(), app(), stk(), his()));
    window->PreparePreListing();
    window->show();
    auto &w = *window;
    EXPECT_FALSE(w.GroupMonth->isVisible());
    EXPECT_FALSE(w.BitBtn1->isVisible());
    EXPECT_TRUE(w.BitBtn1a->isVisible());
    EXPECT_TRUE(w.cbPREPrepare->isChecked());
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "no month check";

    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w.BitBtn1a, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to Stock Take PRE-Listing ?", Completed}));
    EXPECT_DOUBLE_EQ(row("A1").balance, 5);
    EXPECT_DOUBLE_EQ(row("H1").balance, 2);
    EXPECT_DOUBLE_EQ(row("H1").previous, 1);
    EXPECT_EQ(row("H1").flag, "Y");
    EXPECT_TRUE(periods().value(1).startsWith("2026-03-31|Q|Date :- "));
    EXPECT_TRUE(w.Memo_Log->toPlainText().contains("TakeLIST > MAS_STOCK_TAKE"));
    EXPECT_FALSE(w.Memo_Log->toPlainText().contains("Preparing"));
    EXPECT_EQ(w.wwDBDateTimePicker2->text(), "03/2026");
}

TEST_F(PreparationWindowTest, BatchPreparesTheTickedStores)
{
    addStore("S03");
    addStore("S04");
    addStore("S05");
    setRow("A1", 4, "N", 0, 0, "S02");
    setRow("A1", 6, "N", 0, 0, "S03");
    addPeriod(QDate(2026, 3, 31), "P", "before\r\n", "S02");
    addPeriod(QDate(2026, 3, 31), "M", "", "S04");
    addPeriod(QDate(2026, 3, 31), "Y", "", "S05");
    addPeriod(QDate(2026, 3, 31), "P", "", "S05");
    auto &w = open();
    TdlgStockTakeBatchPreparation batch(w);
    EXPECT_EQ(batch.lblDisplay->text(), "0 store found");
    batch.btnSearchClick();
    EXPECT_EQ(batch.Listed(), QStringList({"S01", "S02 YES", "S03"}));
    EXPECT_EQ(batch.lblDisplay->text(), "3 store(s) found");
    EXPECT_EQ(batch.lvStore->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    QTest::mouseClick(batch.chkboxExclude, Qt::LeftButton);
    QTest::mouseClick(batch.btnSearch, Qt::LeftButton);
    EXPECT_EQ(batch.Listed(), QStringList({"S01", "S03"}));
    QTest::mouseClick(batch.chkboxExclude, Qt::LeftButton);
    QTest::mouseClick(batch.btnSearch, Qt::LeftButton);

    // nothing ticked
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(batch.cxButton_Ok, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to do batch preparation for selected Store?",
                                                  "No record Specified !\r\nPlease select at least one store."}));
    EXPECT_TRUE(periods().isEmpty());

    // S01 busy, S02 added on, S03 new
    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "S").result, LockResult::Taken);
    QTest::mouseClick(batch.BitBtn9, Qt::LeftButton);
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(batch.cxButton_Ok, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to do batch preparation for selected Store?",
                                                  "Processing Completed !\r\nAll records updated."}));
    EXPECT_EQ(row("A1").flag, "N");
    EXPECT_DOUBLE_EQ(row("A1", "S02").previous, 4);
    EXPECT_DOUBLE_EQ(row("A1", "S03").previous, 6);
    EXPECT_TRUE(periods("S02").value(0).startsWith("2026-03-31|P|before\r\nDate :- "));
    EXPECT_EQ(periods("S03").size(), 1);
    EXPECT_EQ(batch.Listed(), QStringList({"S01", "S02 YES", "S03 YES"})) << "searched again";
    QFile log(env.path("Log/MassPreparation_Log/20260314.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("[S01] - Store has been locked for other process"));
    EXPECT_TRUE(batch.cxButton_Ok->isEnabled());

    // the batch window closed: a run by hand asks and reports again
    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "").result, LockResult::Taken);
    w.showBatch = [](QDialog &) {};
    w.BatchMode = true;
    w.BitBtn_BatchClick();
    EXPECT_FALSE(w.BatchMode);
    w.wwDBLookupComboDlg11CloseUp("S01");
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    w.BitBtn1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to Stock Take Preparation ?", Completed}));
}

TEST_F(PreparationWindowTest, TheMainWindowsTwoCommandsOpenTheirModes)
{
    stocktake::RegisterPreparationWindows();
    std::unique_ptr<QWidget> preparation(CreateFeature("TdlgPreparation"));
    auto *p = dynamic_cast<TdlgPreparation *>(preparation.get());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->cbPrepare->isChecked());
    EXPECT_FALSE(p->BitBtn1a->isVisibleTo(p));
    std::unique_ptr<QWidget> listing(CreateFeature("TdlgPreparation.ShowPreListing"));
    auto *l = dynamic_cast<TdlgPreparation *>(listing.get());
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->cbPREPrepare->isChecked());
    EXPECT_TRUE(l->BitBtn1a->isVisibleTo(l));
    EXPECT_FALSE(l->GroupMonth->isVisibleTo(l));
    EXPECT_EQ(l->Edit1->text(), "S01");
}

// Esc, the close and a second click of OK and every other command fired while
// the preparation runs, and while the batch runs its stores, are refused: each
// store is prepared once and both windows work on afterwards.
TEST_F(PreparationWindowTest, PreparationAndBatchRefuseEscCloseAndASecondClick)
{
    auto &w = open();
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().last(), Completed);
    EXPECT_EQ(row("A1").flag, "Y");
    EXPECT_EQ(periods().size(), 1) << "one run";
    EXPECT_EQ(w.Memo_Log->toPlainText().count("Build Completed"), 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.BitBtn1->isEnabled());

    setRow("A1", 4, "N", 0, 0, "S02");
    TdlgStockTakeBatchPreparation batch(w);
    w.hide();   // the probe meets the batch window, not the one it drives
    batch.show();
    batch.btnSearchClick();
    ASSERT_EQ(batch.Listed(), QStringList({"S01 YES", "S02"}));
    batch.lvStore->topLevelItem(1)->setCheckState(0, Qt::Checked);
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        QTest::mouseClick(batch.cxButton_Ok, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        EXPECT_EQ(probe.window(), &batch);
    }
    EXPECT_EQ(env.dialogs().texts().last(), "Processing Completed !\r\nAll records updated.");
    EXPECT_DOUBLE_EQ(row("A1", "S02").previous, 4);
    EXPECT_EQ(periods("S02").size(), 1) << "one run";
    EXPECT_EQ(periods().size(), 1) << "the unticked store left alone";
    EXPECT_TRUE(batch.isVisible());
    EXPECT_TRUE(batch.cxButton_Ok->isEnabled());
    EXPECT_TRUE(batch.btnSearch->isEnabled());
}
