// The stock transfer's window: the destination box over the chain's other
// stores (the destination's tax number, the re-pricing question, the lock
// once lines exist, the list following the window's store), the totals and
// the output-tax summary, "Excel In" beside the line navigator, and the
// clone list kept by the window across its documents.
#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "movements/TransferEntry.h"
#include "movements/TransferHooks.h"
#include "movements/TransferTools.h"
#include "movements/frm_Movement.h"

#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using documents::Folder;

namespace {

// Fixture for one transfer window at a time. The window lives in form, and transfer(), show(),
// destinationBox() and popupCommand() all work on it without a null test, so open() has to run
// first. headerValue() and lineDestinations() read the database directly, which lets a test
// compare what the window shows with what was really saved.
class TransferWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Set before a window is made, because the window takes its store from here: with S01 the
        // destination box lists S02 and S03 and leaves S01 out.
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        // S03 has no tax number. Its nullptr is bound below as an empty QVariant, so M_GST_NO is
        // stored as NULL, the case where choosing a destination must clear the header's number.
        const struct {
            const char *code, *desc, *gst;
        } stores[] = {{"S01", "Head Office", "GST-01"}, {"S02", "Riverside", "GST-02"}, {"S03", "Hilltop", nullptr}};
        for (const auto &s : stores)
            db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                            " M_DOCUMENT_UPDATE, M_GST_NO) VALUES (?, ?, 'P1', 'T', 'F', '', ?)",
                     {s.code, s.desc, s.gst ? QVariant(s.gst) : QVariant()});
        // The only item in the master. The lines that transfer() adds name it by code P1, link
        // code 1 and key P1-1, so those three values must match here and there.
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, ?, 0, 0, 0, 0, 'NM', 'F')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        // 2000 lies inside the user's hours 0 to 9999 set on the next two lines, so the time check
        // does not stand in a test's way.
        TimeNow = 2000;
        UserTimeFrom = 0;
        UserTimeTo = 9999;
        window->UserCode = "U1";
        window->UserGroup = "G1";
        grant({"POSTDC"});
    }
    void TearDown() override
    {
        // The window's data module works on the fixture's databases, so the window is destroyed
        // before the base class takes its own things down.
        form.reset();
        // A global that one test switches to "T". It is cleared here too, so a test that ends
        // early cannot lock the destination box for the next one.
        NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "";
        ProgramTest::TearDown();
        // Undoes RegisterMovementKinds() of SetUp letter by letter, so that each test registers
        // the kinds afresh.
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    TfrmMovement &open()
    {
        // The new window is built before the assignment destroys the one held so far. Tests that
        // open a second window therefore call form.reset() first, and references taken from the
        // old window must not be used after that.
        form = std::make_unique<TfrmMovement>(std::make_unique<TdmMovement>("O", sys(), app(), stk()));
        form->resize(1366, 700);
        form->show();
        return *form;
    }
    // A held transfer of the window's store to `destination` with `lines` lines of P1.
    QString transfer(const QString &destination, int lines)
    {
        TdmMovement &dm = form->dmMovement();
        const QString id = dm.NewDocument();
        // The destination is written by statement, past the window, so neither the store's tax
        // number is fetched nor the re-pricing question asked. An empty destination is stored as
        // NULL.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = ? WHERE S_ID = ?",
                 {destination.isEmpty() ? QVariant() : QVariant(destination), id});
        // Each line has quantity 1 at cost 2.5, so a document's quantity equals its line count.
        // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
        for (int i = 0; i < lines; ++i)
            EXPECT_GT(dm.AddLine(id, "H", {"P1", "1", "P1-1", "P1", 1, 2.5, 0, QString(), {}}), 0);
        return id;
    }
    // Shows the held document in the window.
    void show(const QString &id)
    {
        // Selecting the row that is already current emits no signal in Qt, so a document created
        // since the last listing would be missed. The handler is then called directly to read the
        // folder again.
        if (form->lvStockMainOL->currentRow() == int(Folder::Hold))
            form->lvStockMainOLSelectItem(int(Folder::Hold));   // listed again
        else
            form->lvStockMainOL->setCurrentRow(int(Folder::Hold));
        // A failed ASSERT leaves only this helper, not the test that called it, so CurrentId then
        // keeps its old value.
        ASSERT_TRUE(form->dmMovement().tblMLedger().locate("S_ID", id));
        form->dmMovement().CurrentId = id;
    }
    TLookupComboDg *destinationBox() const { return form->findChild<TLookupComboDg *>("wwDBLookupCombo16"); }
    // Drops the destination box down; lists its stores and chooses `code`
    // (nothing when empty).
    QStringList chooseDestination(const QString &code)
    {
        // Filled by the lambda below while DropDown() runs; it is complete only because DropDown()
        // returns after the dialog has closed.
        QStringList listed;
        TLookupComboDg *box = destinationBox();
        box->OnInitDialog = [&](TfrmLookupDlg &w) {
            // The zero timer puts the work off until the dialog's own event loop is running, when
            // its list is open and can be closed again. With the dialog as context the timer dies
            // with it.
            QTimer::singleShot(0, &w, [&] {
                db::Dataset &stores = w.dataset();
                for (stores.first(); !stores.eof(); stores.next())
                    listed << stores["M_CODE"].asTrimmed();
                // locate() also moves the list to the found row, which is the row OK takes. A code
                // that is not offered falls through to the reject below.
                if (!code.isEmpty() && stores.locate("M_CODE", code))
                    w.btnOKClick();
                // Still visible means that nothing was chosen or OK did not close the dialog.
                // Without this the drop-down would wait for a user who never comes.
                if (w.isVisible())
                    w.reject();
            });
        };
        box->DropDown();
        // The handler holds references to this call's locals, so it must not stay on the box after
        // the return.
        box->OnInitDialog = nullptr;
        return listed;
    }
    QString headerValue(const QString &id, const QString &field)
    {
        // The field name is joined into the statement, since a column cannot be a parameter; only
        // the id is bound. NULL comes back as an empty string, so a cleared value and a missing
        // one compare alike.
        return db::scalar(stk(), "SELECT " + field + " FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
    }
    QStringList lineDestinations(const QString &id)
    {
        // Ordered by line number, so the first entry belongs to the first line. The list's size
        // also serves as the document's line count.
        QStringList result;
        for (const db::Row &r : db::rows(stk(), "SELECT S_STORE_TO FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            result << r.at(0).toString().trimmed();
        return result;
    }
    QAction *popupCommand(const QString &caption)
    {
        // Compares the whole caption and gives nullptr when no command has it, so a renamed menu
        // entry fails in the caller.
        for (QAction *a : form->ppmCopyPaste->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    std::unique_ptr<TfrmMovement> form;
};

} // namespace

TEST_F(TransferWindowTest, TheDestinationBoxOffersTheOtherStoresAndBringsTheirTaxNumber)
{
    TfrmMovement &f = open();
    const QString id = transfer(QString(), 0);
    show(id);
    TLookupComboDg *box = destinationBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisibleTo(&f));
    // isVisibleTo() asks whether the control would show if the window did, so the result does not
    // depend on the window really being on the screen.
    EXPECT_FALSE(f.PartyEdit->isVisibleTo(&f)) << "the box stands in the plain edit's place";
    EXPECT_EQ(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers) << "no lines without a destination";

    EXPECT_EQ(chooseDestination("S02"), (QStringList{"S02", "S03"})) << "the window's own store is not offered";
    db::Table &header = f.dmMovement().tblMLedger();
    EXPECT_EQ(header["S_STORE_TO"].asTrimmed(), "S02");
    EXPECT_EQ(header["S_GST_NO"].asTrimmed(), "GST-02");
    // Emptied just before the save, so that whatever is found afterwards was said by post() and
    // not by the drop-down.
    env.dialogs().clear();
    header.post();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "a document without lines is not asked to re-price";
    EXPECT_EQ(headerValue(id, "S_GST_NO"), "GST-02");
    EXPECT_NE(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    // another destination for a document with lines: the question, and No
    // writes only the destination into the lines; a store without a number
    // clears the header's
    db::exec(stk(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    // This document already holds S02 and has two lines, the two conditions under which a new
    // destination raises the re-pricing question on saving.
    const QString withLines = transfer("S02", 2);
    show(withLines);
    chooseDestination("S03");
    EXPECT_EQ(header["S_GST_NO"].asTrimmed(), "");
    // Queued before the save because the question comes up inside post(), which does not return
    // until it has been answered.
    env.dialogs().answer(ui::No);
    header.post();
    EXPECT_EQ(env.dialogs().last(), movements::RefreshPriceQuestion);
    EXPECT_EQ(lineDestinations(withLines), (QStringList{"S03", "S03"}));

    // closing the list without a choice changes nothing
    chooseDestination(QString());
    EXPECT_FALSE(header.inEditMode());
    EXPECT_EQ(headerValue(withLines, "S_STORE_TO"), "S03");
}

TEST_F(TransferWindowTest, TheDestinationListFollowsTheWindowsStoreAndLocksOnceLinesExist)
{
    TfrmMovement &f = open();
    // Chosen before the document is made, so the transfer belongs to S02 and shows up in this
    // window's Hold folder. The box then leaves S02 out and offers S01 and S03.
    f.dmMovement().SelectStore("S02");
    f.lvStockMainOL->setCurrentRow(int(Folder::InBox));
    const QString id = transfer(QString(), 0);
    show(id);
    EXPECT_EQ(chooseDestination(QString()), (QStringList{"S01", "S03"}));

    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "T";
    const QString withLines = transfer("S01", 1);
    show(withLines);
    // The lock depends on the setting and on whether lines exist, so the lines are read again
    // after each change before the box is looked at.
    f.dmMovement().tblSLedger().refresh();
    // isEnabledTo(Panel4) leaves aside whether the panel itself or something above it is disabled,
    // so only the lock on the box counts.
    EXPECT_FALSE(destinationBox()->isEnabledTo(f.Panel4)) << "the installation forbids another destination once lines exist";
    show(id);
    f.dmMovement().tblSLedger().refresh();
    EXPECT_TRUE(destinationBox()->isEnabledTo(f.Panel4));
    NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER = "";
    show(withLines);
    f.dmMovement().tblSLedger().refresh();
    EXPECT_TRUE(destinationBox()->isEnabledTo(f.Panel4));
}

TEST_F(TransferWindowTest, TotalsAndTheOutputTaxSummaryShowTheHeadersSums)
{
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=t\r\n");
    TfrmMovement &f = open();
    const QString id = transfer("S02", 1);
    // The sums are picked to tell the boxes apart: the four amounts give 10 + 5 + 4 + 1 = 20.00,
    // the two taxes 0.6 + 0.6 = 1.20, and together they make the net total 21.2.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_COSTNETTTL = 12.5, S_NETTOTAL = 21.2, S_GST_AMT_S_O = 10, S_GST_AMT_Z_O = 5,"
                    " S_GST_AMT_E_O = 4, S_GST_AMT_O_O = 1, S_GST_TAX_S_O = 0.6, S_GST_TAX_Z_O = 0.6 WHERE S_ID = ?",
             {id});
    show(id);
    auto text = [&](const char *name) {
        auto *edit = f.findChild<QLineEdit *>(name);
        return edit ? edit->text().trimmed() : QString("(missing)");
    };
    EXPECT_EQ(f.GroupBox2->title(), "Total");
    EXPECT_EQ(text("dbEdit12").toDouble(), 12.5);
    EXPECT_EQ(text("dbEdit14").toDouble(), 21.2);
    EXPECT_TRUE(f.GroupBox6->isVisibleTo(&f)) << "SHOW_GST_ALL is upper-cased";
    EXPECT_EQ(f.GroupBox6->title(), "GST Output Tax");
    EXPECT_EQ(text("DBEditS_GST_AMT_S_O").toDouble(), 10);
    EXPECT_EQ(text("DBEditGstSubTotal"), "20.00");
    EXPECT_EQ(text("DBEditGstAmount"), "1.20");
    // The first window goes before the settings file is rewritten, since the second half needs a
    // window that opens with the new file. f is dead from here on.
    form.reset();

    env.writeFile("Setup.ini", "[GENERAL]\r\n");
    TfrmMovement &plain = open();
    EXPECT_FALSE(plain.GroupBox6->isVisibleTo(&plain)) << "no tax shown";
    EXPECT_TRUE(plain.GroupBox2->isVisibleTo(&plain));
}

TEST_F(TransferWindowTest, ExcelInStandsBesideTheLineNavigatorAndChecksBeforeTheReaderOpens)
{
    TfrmMovement &f = open();
    // Searched under GroupBox4 rather than in the whole window, so a button of the same name
    // elsewhere would not pass for it.
    auto *excelIn = f.GroupBox4->findChild<QPushButton *>("BitBtn1");
    ASSERT_NE(excelIn, nullptr);
    EXPECT_EQ(excelIn->text(), "Excel In");
    show(transfer(QString(), 0));
    excelIn->click();
    EXPECT_EQ(env.dialogs().last(), movements::StoreCodeEmptyText) << "no reader without a destination";
}

TEST_F(TransferWindowTest, TheCloneListLivesWithTheWindowAcrossItsDocuments)
{
    TfrmMovement &f = open();
    // Source and target differ in destination and line count on purpose. After the paste the
    // target has 1 + 3 = 4 lines, all with S03, which shows that copied lines take the target's
    // store and not the source's S02.
    const QString source = transfer("S02", 3);
    const QString target = transfer("S03", 1);
    QAction *copy = popupCommand("Clone Data - Copy");
    QAction *paste = popupCommand("Clone Data - Paste");
    ASSERT_TRUE(copy && paste) << "in the line grid's pop-up menu";

    show(source);
    copy->trigger();
    EXPECT_EQ(env.dialogs().last(), movements::CloneCopyDoneText);
    show(target);
    env.dialogs().answer(ui::Yes);
    paste->trigger();
    EXPECT_EQ(env.dialogs().last(), movements::ClonePasteQuestion);
    EXPECT_EQ(lineDestinations(target), (QStringList{"S03", "S03", "S03", "S03"})) << "after the target's own line";
    EXPECT_EQ(f.CEdit1->text(), "4");
    EXPECT_EQ(headerValue(target, "S_QTY").toDouble(), 4);

    // a new window starts with an empty list: the paste asks nothing
    form.reset();
    open();
    show(target);
    env.dialogs().clear();
    // Looked up again because the actions found earlier were destroyed with the first window.
    popupCommand("Clone Data - Paste")->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(lineDestinations(target).size(), 4);
}

TEST_F(TransferWindowTest, TheLinesOutputTaxBoxOffersTheActiveCodesAndTaxesTheLine)
{
    // All three codes are of the same system and transaction; only the last, OLD, is inactive and
    // must not be offered.
    for (const char *tax : {"'S001', 'SR', 'S', 6, 'T'", "'S002', 'ZR', 'Z', 0, 'T'", "'S009', 'OLD', 'S', 5, 'F'"})
        db::exec(app(), QString("INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_TAX_GROUP, M_RATE, M_ACTIVE, M_TAX_SYSTEM,"
                                " M_TAX_TRANSACTION) VALUES (%1, '1', 'O')").arg(tax));
    TfrmMovement &f = open();
    const QString id = transfer("S02", 1);
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_TOTAL = 50 WHERE S_ID = ?", {id});
    show(id);
    QAbstractItemModel *model = f.wwDBGrid2->model();
    // The column is found by its caption, so the test does not rest on the column order. When the
    // caption is missing, -1 stops the test at the ASSERT.
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "VAT/GST")
            column = c;
    ASSERT_GE(column, 0);
    const QModelIndex cell = model->index(0, column);
    QAbstractItemDelegate *delegate = f.wwDBGrid2->itemDelegateForColumn(column);
    ASSERT_NE(delegate, nullptr);
    // The editor is made through the delegate without opening the cell, so the test owns it and
    // the unique_ptr deletes it before the window goes.
    std::unique_ptr<QWidget> editor(delegate->createEditor(f.wwDBGrid2->viewport(), {}, cell));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    EXPECT_EQ(offered, (QStringList{"", "SR", "ZR"})) << "active output codes only";
    // Entry 0 is the blank one, so index 1 is SR at 6 percent. On the line total of 50 that gives
    // a tax of 3.0 and a price of 53.0.
    box->setCurrentIndex(1);
    delegate->setModelData(box, model, cell);
    f.dmMovement().tblSLedger().post();
    EXPECT_EQ(db::rows(stk(), "SELECT S_GST_CODE_O, S_GST_PCN_O, S_GST_TAX_O, S_GST_PRICE FROM STK_SLEDGER WHERE S_ID = ?",
                       {id}),
              (std::vector<db::Row>{{"SR", 6.0, 3.0, 53.0}}));
}

TEST_F(TransferWindowTest, APickedRowFillsTheLineWithItsOwnBarcode)
{
    TfrmMovement &f = open();
    const QString id = transfer("S02", 0);
    show(id);
    db::Table &lines = f.dmMovement().tblSLedger();
    lines.append();
    // Dropping down and closing up are called in the order of a real pick. The barcode ROWBC
    // belongs to no item, so it can only come from the picked row.
    f.LookupComboDg1DropDown();
    const movements::PickedListItem pick{"P1", "P1-1", "ROWBC", 0, 0};
    f.LookupComboDg1CloseUp(&pick);
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "P1");
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "ROWBC") << "the list's row, not the item's own barcode";
}

// Another workstation posts the transfer the moment the header's save of a
// new destination has committed: the lines took the store in that save, so
// the posted transfer never keeps the old destination on its lines.
TEST_F(TransferWindowTest, TheLinesTakeANewDestinationInTheHeadersOwnSave)
{
    TfrmMovement &f = open();
    const QString id = transfer("S02", 2);
    show(id);
    chooseDestination("S03");
    db::Table &header = f.dmMovement().tblMLedger();
    // A second data module on the same databases plays the other workstation. It has no window to
    // give it a store, so the store is set by hand.
    TdmMovement other("O", sys(), app(), stk());
    other.Store = "S01";
    bool posted = false;
    // The capture copies the handler in place before the assignment replaces it. The other
    // workstation thus posts first, straight after the save, and the window's own follow-up runs
    // afterwards on a document that is already posted.
    header.afterPost = [&, previous = header.afterPost](db::Dataset &ds) {
        documents::PostingSettings settings;
        // With "Y" the update posts the document, giving status P, and with confirm off it asks
        // nothing, so the only answer queued is the one for the re-pricing question.
        settings.stockPost = "Y";
        settings.confirm = false;
        posted = documents::DocumentPosting(other, settings).Update(id, "H") == documents::PostingResult::Done;
        if (previous)
            previous(ds);
    };
    env.dialogs().answer(ui::No);
    header.post();
    ASSERT_TRUE(posted) << env.dialogs().texts().join('|').toStdString();
    EXPECT_EQ(headerValue(id, "S_STATUS"), "P");
    EXPECT_EQ(headerValue(id, "S_STORE_TO"), "S03");
    EXPECT_EQ(lineDestinations(id), (QStringList{"S03", "S03"}));
    EXPECT_FALSE(env.dialogs().texts().contains(documents::DocumentChangedText));
}
