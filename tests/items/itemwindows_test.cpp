// The item window's entry commands (fast search, automatic code, type
// drop-down, code completion, pictures, column filter) and the small item
// windows (extra barcodes, shelf catalogue, More Setting, new code).
#include "ItemFixture.h"

#include "items/ItemEntry.h"
#include "items/dlg_MoreSetting.h"
#include "items/dlg_NewStock.h"
#include "items/dlg_StockBarcode.h"
#include "items/frm_Shelf.h"
#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"
#include "shell/LookDlg.h"
#include "shell/UserLinkFilter.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QApplication>

namespace {
using Nav = TDBNavigator;
using State = db::Dataset::State;

// Reads the code from the record the window's table stands on, not from an edit box, so a check on
// it proves where a search or command left the cursor.
QString plucode(TfrmStock &f)
{
    return f.dm().tblStock->fieldByName("M_PLUCODE").asString();
}
} // namespace

// The flag passed to ToolButton2Click picks the source of the code: true takes it from Edit4,
// false asks for it in an input dialog.
TEST_F(ItemTest, FastSearchTrimsTheSearchBoxButNotTheInputBox)
{
    addItem("A1");
    addItem("C1");
    grant({"CHGMAS"});
    TfrmStock &f = open();
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.Edit4->setText(" C1 ");
    f.ToolButton2Click(true);
    EXPECT_EQ(plucode(f), "C1");
    // A successful search empties the box and moves from TabSheet1, set above, to TabSheet2.
    EXPECT_TRUE(f.Edit4->text().isEmpty());
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);

    // The leading blank is kept here, so " A1" matches nothing although A1 exists. The message
    // repeats the text with its blank, and the table stays on C1.
    env.dialogs().answerText(" A1");
    f.ToolButton2Click(false);
    EXPECT_EQ(env.dialogs().last(), "Code enter-ed not found !\n\r A1");
    EXPECT_EQ(plucode(f), "C1");
    env.dialogs().answerText("   ");   // blank answer: nothing happens
    // Drops the earlier messages so that the whole list can be compared: the prompt must be the
    // only dialog shown, with no "not found" after it.
    env.dialogs().clear();
    f.ToolButton2Click(false);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Please enter your code"});

    // A record in edit blocks the search. The typed code must survive the refusal, unlike after a
    // successful search, which empties the box.
    f.dm().tblStock->edit();
    f.Edit4->setText("A1");
    f.ToolButton2Click(true);
    EXPECT_EQ(env.dialogs().last(), "Please Save The Stock First !");
    EXPECT_EQ(f.Edit4->text(), "A1");
    f.dm().tblStock->cancel();
}

TEST_F(ItemTest, AutoCodeSavesANewItemWithTheNextCodeOfThePrefix)
{
    // Two prefix digits and four running digits make six-digit codes: 12 followed by 0007 is in
    // use, so the next code for prefix 12 is 120008.
    setup("AUTO_PLUCODE_PREFIX=2\r\nAUTO_PLUCODE_CODE=4");
    addItem("120007");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    f.wwDBEditCd->setText("12");
    f.acAutoCodeExecute();
    db::Table &stock = *f.dm().tblStock;
    EXPECT_EQ(plucode(f), "120008");
    EXPECT_EQ(stock.state(), State::Edit);   // saved and back in edit
    // One save has to reach both databases, the item row in app and the movement row in stk, under
    // the same key. That key is the plain code and the link code joined by a hyphen, here the same
    // code twice.
    EXPECT_TRUE(db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_PLULINKID = '120008-120008'"));
    EXPECT_TRUE(db::exists(stk, "SELECT 1 FROM STK_MOVEMENT WHERE S_PLULINKID = '120008-120008'"));
    // Leaves the edit state, which the Browse check after the refused prefix depends on.
    stock.cancel();

    // a prefix of the wrong length: the message and no new record
    f.wwDBEditCd->setText("123");
    // Counted before the command, so that a record appended and left behind by the refusal would
    // show as a difference.
    const int before = stock.recordCount();
    f.acAutoCodeExecute();
    EXPECT_EQ(env.dialogs().last(), "Invalid Prefix !\r\nPrefix must be 2 digits.");
    EXPECT_EQ(stock.state(), State::Browse);
    EXPECT_EQ(stock.recordCount(), before);

    // the menu command needs a record being inserted
    f.AutoFormatPluCode1Click();
    // The table is in Browse at this point, so the menu command stops with its message before any
    // code is worked out.
    EXPECT_EQ(env.dialogs().last(), "Please Insert New Stock Record First !");
}

TEST_F(ItemTest, NewCodeDialogKeepsARefusedPrefixOpenAndWritesAFoundCode)
{
    setup("AUTO_PLUCODE_PREFIX=2\r\nAUTO_PLUCODE_CODE=4");
    // 9999 is the highest number four digits can hold, so prefix 12 has no next code left.
    addItem("129999");
    grant({"CHGMAS"});
    TfrmStock &f = open();
    QStringList written;
    // The dialog hands its code to this callback. Collecting the codes in a list shows exactly
    // what was handed over and how often.
    TdlgNewStock dialog(f.dm(), [&written](const QString &code) { written << code; }, &f);
    EXPECT_EQ(dialog.windowTitle(), "Auto Format Sku Code");
    EXPECT_EQ(dialog.edCode->maxLength(), 2);
    dialog.edCode->setText("12");
    // False means the dialog stays open. The same object is then used again with another prefix,
    // as a user would do after the message.
    EXPECT_FALSE(dialog.btnOKClick());
    EXPECT_EQ(env.dialogs().last(), "Sku Code Full !\r\nLast Plu Code : 129999");
    dialog.edCode->setText("13");
    EXPECT_TRUE(dialog.btnOKClick());
    // No item starts with 13, so numbering begins at 0001. The single entry also proves that the
    // refused prefix 12 wrote nothing.
    EXPECT_EQ(written, QStringList{"130001"});
}

TEST_F(ItemTest, ARefusedTypeChangeKeepsTheListClosed)
{
    addItem("A1");
    // This balance of 2 sits in store S002, not in S001, whose lines the purchase page lists by
    // default.
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE) "
                  "VALUES ('S002', 'A1', 'A1', 'A1-A1', 2)");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    // The answer has to be queued first, because the message comes up inside showPopup. The
    // refusal happens when the list is opened, before a type can be picked.
    env.dialogs().answer(ui::Cancel);
    f.wwDBComboBox1->showPopup();
    EXPECT_EQ(env.dialogs().last(), "Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to do Type change.");
    EXPECT_FALSE(f.wwDBComboBox1->view()->isVisible());
    EXPECT_EQ(f.dm().tblStock->fieldByName("M_TYPE").asString(), "NM");
}

TEST_F(ItemTest, LeavingTheBarcodeEditCompletesItsCheckDigit)
{
    setup("BARCODE_EAN_13=T");
    addItem("A1");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    stock.edit();
    // Twelve digits of an EAN-13 code. With weights 1 and 3 in turn, the digits add up to 20 + 3 *
    // 23 = 89, and 1 is missing to the next multiple of ten, so the check digit is 1.
    f.DBEdit3->setText("400638133393");
    // Called directly in place of a real focus change. The letter says which code is being left:
    // "B" for the barcode, "A" for the ALU.
    f.CodeEditExit(f.DBEdit3, "B");
    EXPECT_EQ(f.DBEdit3->text(), "4006381333931");
    EXPECT_EQ(stock.fieldByName("M_BARCODE").asString(), "4006381333931");
    // the ALU's own switch is off: the same digits stay
    f.DBEdit7->setText("400638133393");
    f.CodeEditExit(f.DBEdit7, "A");
    EXPECT_EQ(stock.fieldByName("M_ALU").asString(), "400638133393");
    stock.cancel();
}

TEST_F(ItemTest, PicturesOverTheLimitAreRefusedAndCodesNeverLeaveThePictureFolder)
{
    const QString pictures = env.appPath() + "/pics";
    QDir().mkpath(pictures);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format argument overrides the suffix, so this is PNG data under a .jpg name. The picture
    // shown further down therefore has to be recognised by its content.
    ASSERT_TRUE(image.save(pictures + "/A1.jpg", "PNG"));
    // Lies one level above the picture folder, exactly where the code "../B1" plus ".jpg" leads
    // from there. Without this file an empty picture would prove nothing.
    ASSERT_TRUE(image.save(env.appPath() + "/B1.jpg", "PNG"));
    env.writeFile("Register.ini", "[DATABASE]\r\nSTOCK_PHOTO_PATH=" + pictures + "\r\n");
    addItem("A1");
    addItem("../B1");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    ASSERT_TRUE(stock.locate("M_PLUCODE", "A1"));

    // STOCK_FILESIZE left at 0: every picture is over size
    env.dialogs().answerPath(pictures + "/A1.jpg");
    env.dialogs().answer(ui::Cancel);
    f.BitBtn11Click();
    ASSERT_EQ(env.dialogs().shown().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("File Over Size !\r\nPlease reduce the file size.\r\n\r\n"));
    EXPECT_EQ(env.dialogs().shown().front().buttons, ui::Cancel);
    // The refusal must come before the record is touched: it is not even put into edit, and the
    // photo name stays null.
    EXPECT_EQ(stock.state(), State::Browse);
    EXPECT_TRUE(stock.fieldByName("M_PHOTO_NAME").isNull());

    // Fast load asks for no path but builds the file name from the item code, A1 giving A1.jpg. It
    // succeeds here with the size limit still at 0.
    f.acFastLoadExecute();
    EXPECT_EQ(stock.fieldByName("M_PHOTO_NAME").asString(), "A1.jpg");
    EXPECT_FALSE(f.Image10->pixmap().isNull());
    // Clears the field and the displayed image together; the record stays in edit until the cancel
    // below.
    f.BitBtn6Click();
    EXPECT_TRUE(stock.fieldByName("M_PHOTO_NAME").asString().isEmpty());
    EXPECT_TRUE(f.Image10->pixmap().isNull());
    stock.cancel();

    // a code that climbs out of the folder finds no picture, though the file is there
    ASSERT_TRUE(stock.locate("M_PLUCODE", "../B1"));
    f.acFastLoadExecute();
    // The name is still put into the field; it is the loading of the image that fails for such a
    // code.
    EXPECT_EQ(stock.fieldByName("M_PHOTO_NAME").asString(), "../B1.jpg");
    EXPECT_TRUE(f.Image10->pixmap().isNull());
    stock.cancel();
}

TEST_F(ItemTest, TickedColumnFilterLocksItsRecordListsAndFiltersTheBrowseList)
{
    addItem("A1");
    addItem("A2", "CP");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    // The value is chosen before the box is ticked, since ticking is what builds the filter from
    // the current choice.
    f.DBLookupCombo5->setCurrentIndex(f.DBLookupCombo5->findData("CP"));
    f.CheckBox5->setChecked(true);
    // While the list is filtered by type, the record's own type list is locked. Unticking below
    // unlocks it again.
    EXPECT_FALSE(f.wwDBComboBox1->isEnabled());
    // Compared as exact text, including the blank at the end.
    EXPECT_EQ(f.search().currentFilter(), "M_Type = 'CP' ");
    // Only A2 is of type CP; addItem without a type gives A1 the type NM.
    EXPECT_EQ(f.dm().tblStock->recordCount(), 1);
    f.CheckBox5->setChecked(false);
    EXPECT_TRUE(f.wwDBComboBox1->isEnabled());
    EXPECT_EQ(f.dm().tblStock->recordCount(), 2);
}

TEST_F(ItemTest, ExtraBarcodesStampTheItemAndReportADuplicateInTheirOwnWords)
{
    addItem("A1");
    addItem("B1");
    // 777 belongs to B1, so entering it under A1 below shows that a barcode must be unique across
    // items, not just within one.
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('B1-B1', '777')");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    // The dialog works on the item the window's table stands on, so the table has to be on A1
    // before it is built.
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "A1"));
    TdlgStockBarcode dialog(f.dm(), &f);
    EXPECT_EQ(dialog.windowTitle(), "Stock | Multiple Barcode ");
    db::Table &codes = dialog.table();
    codes.append();
    // Only the barcode is filled in. The item key A1-A1 checked below is supplied on the way to
    // the database.
    codes.fieldByName("M_BARCODE").setValue("888");
    codes.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = '888'").toString(), "A1-A1");
    // Posting a barcode also marks the item itself as changed, with the date alone and the time at
    // midnight.
    EXPECT_EQ(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = 'A1'").toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    codes.append();
    codes.fieldByName("M_BARCODE").setValue("777");
    // Posted through the navigator, which shows the message. The record stays in insert, so the
    // user can correct the code instead of typing it all again.
    dialog.navigator->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Barcode Found !\r\nCode already exist.");
    EXPECT_EQ(codes.state(), State::Insert);
    codes.cancel();
}

TEST_F(ItemTest, ExtraBarcodesAreReadOnlyWithoutChangeRight)
{
    addItem("A1");
    grant({"STKINF"});
    TfrmStock &f = open();
    TdlgStockBarcode dialog(f.dm(), &f);
    EXPECT_TRUE(dialog.navigator->readOnly());
    // The right is enforced on the table as well as on the navigator's buttons, so code that
    // appends directly is refused too.
    EXPECT_THROW(dialog.table().append(), db::DbError);
    // the ALU window has no rights check of its own
    TdlgStockAlu alu(f.dm(), &f);
    EXPECT_EQ(alu.windowTitle(), "Stock->Multiple ALU");
    alu.table().append();
    alu.table().fieldByName("M_ALU").setValue("X1");
    alu.table().post();
    EXPECT_TRUE(db::exists(app, "SELECT 1 FROM MAS_STOCK_ALU WHERE M_ALU = 'X1' AND M_PLULINKID = 'A1-A1'"));
}

TEST_F(ItemTest, ShelfCatalogueRefusesDeleteWithoutRightAndReportsADuplicate)
{
    db::exec(app, "INSERT INTO MAS_SHELF (M_CODE, M_DESC) VALUES ('A1', 'Aisle one')");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    TdlgShelfMain dialog(f.dm(), &f);
    EXPECT_EQ(dialog.windowTitle(), "Stock Shelf Maintenance");
    db::Table &shelf = dialog.tblShelf();
    // Two answers for two dialogs in order: Yes to the delete question, then Cancel to close the
    // denial. The right is thus checked only after the user has confirmed.
    env.dialogs().answer(ui::Yes);
    env.dialogs().answer(ui::Cancel);
    dialog.wwDBNavigator1->BtnClick(Nav::Delete);
    EXPECT_EQ(env.dialogs().last(), "Delete Denied !\n\rUser not allow delete record.");
    EXPECT_EQ(env.dialogs().shown().back().buttons, ui::Cancel);
    EXPECT_TRUE(db::exists(app, "SELECT 1 FROM MAS_SHELF WHERE M_CODE = 'A1'"));
    shelf.append();
    shelf.fieldByName("M_CODE").setValue("A1");
    dialog.wwDBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
    // The refused post left the insert open, so changing the code is enough to post the same
    // record.
    shelf.fieldByName("M_CODE").setValue("B2");
    shelf.post();
    // closing brings the new shelf to the item window's list
    dialog.reject();
    // This is the item window's own table, not the one the dialog edited, so it finds B2 only if
    // closing the dialog reloads it.
    EXPECT_TRUE(f.dm().tblShelf->locate("M_CODE", "B2"));
}

TEST_F(ItemTest, MoreSettingStoresScaleStatusAndOpenPriceFlags)
{
    setup("", "[POS]\r\nPLU_WITH_WEIGHT=t\r\n");
    addItem("W1", "PW");
    // The status is read by position: 1 is the sales mode (Fixed Price), 030 the shelf life in
    // three digits, and 4 the date flag (Pack + Expire). Zeros fill it up to 20 characters.
    db::exec(app, "INSERT INTO MAS_STOCK_WEIGHT (M_PLULINKID, M_STATUS) VALUES ('W1-W1', '10304000000000000000')");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "W1"));
    TdlgMoreSetting dialog(f.dm(), "F", "t", &f);
    EXPECT_EQ(dialog.windowTitle(), "Stock->More Setting");
    EXPECT_TRUE(dialog.gbScale->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.cbSalesMode->currentText(), "Fixed Price");
    EXPECT_EQ(dialog.seShelfLife->value(), 30);
    EXPECT_EQ(dialog.cbDateFlag->currentText(), "Pack + Expire");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.cbSalesMode->setCurrentIndex(0);
    dialog.seShelfLife->setValue(7);
    dialog.cbOpenPrice->setChecked(true);
    EXPECT_TRUE(dialog.btnOKClick());
    // Mode 0, shelf life 007 and the unchanged date flag 4 give 00074. The value is padded with
    // zeros, so later positions do not shift.
    EXPECT_EQ(db::scalar(app, "SELECT M_STATUS FROM MAS_STOCK_WEIGHT WHERE M_PLULINKID = 'W1-W1'").toString(),
              "00074000000000000000");
    EXPECT_EQ(db::scalar(app, "SELECT M_STATUS FROM MAS_STOCK WHERE M_PLULINKID = 'W1-W1'").toString().left(2), "10");

    // a normal item shows no scale settings
    addItem("N1");
    // N1 was inserted behind the open table's back, so locate needs a refresh to find it.
    f.dm().tblStock->refresh();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "N1"));
    TdlgMoreSetting normal(f.dm(), "T", "T", &f);
    EXPECT_FALSE(normal.gbScale->isVisibleTo(&normal));
}

TEST_F(ItemTest, IncomingPoPageListsTheItemsOpenPurchaseLinesOfTheDefaultStore)
{
    addItem("A1");
    // The first line passes the page's initial filters; each of the others is there to be kept out
    // by one of them.
    const struct {
        const char *id;
        const char *store, *document, *status, *date;
        double due;
    } lines[] = {{"S001-P-1", "S001", "P", "H", "2024-03-01", 5},   // shown
                 {"S002-P-1", "S002", "P", "H", "2024-03-01", 5},   // another store
                 {"S001-S-1", "S001", "S", "H", "2024-03-01", 5},   // a sales order
                 {"S001-P-2", "S001", "P", "P", "2024-03-02", 0},   // received in full
                 {"S001-P-3", "S001", "P", "T", "2023-12-31", 4}};  // last year
    for (const auto &l : lines)
        db::exec(stk,
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_DATE, S_PLULINKID, S_DUEQTY) "
                 "VALUES (?, 1, ?, ?, ?, ?, 'A1-A1', ?)",
                 {QString(l.id), QString(l.store), QString(l.document), QString(l.status),
                  QDateTime(QDate::fromString(l.date, Qt::ISODate), QTime(10, 0)), l.due});
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    db::Table &po = *f.dm().tblSPurchase;
    // Walks the whole table and leaves the cursor at the end, so a field read after a call belongs
    // to the last line listed.
    const auto ids = [&po] {
        QStringList list;
        for (po.first(); !po.eof(); po.next())
            list << po.fieldByName("S_ID").asString();
        return list;
    };
    EXPECT_EQ(ids(), QStringList{"S001-P-1"});
    EXPECT_EQ(po.fieldByName("StatusDesc").asString(), "Hold");
    // Unticking alone changes nothing in the list; the filter button applies it. P-2, with nothing
    // left due, then joins P-1, while last year's P-3 is still held back by the date range.
    f.findChild<QCheckBox *>("cbOpenPO")->setChecked(false);
    f.BtnPO_FilterClick();
    EXPECT_EQ(ids(), QStringList({"S001-P-1", "S001-P-2"}));
    f.findChild<QCheckBox *>("cbDocDate")->setChecked(false);
    // With the date range off, P-3 can appear, and its status T is the one shown as Erased. P-1
    // and P-2, with status H and P, drop out.
    f.findChild<QComboBox *>("cbPoStatus")->setCurrentText("Erased");
    f.BtnPO_FilterClick();
    EXPECT_EQ(ids(), QStringList{"S001-P-3"});
    EXPECT_EQ(po.fieldByName("StatusDesc").asString(), "Erased");
}

TEST_F(ItemTest, AUserRestrictedToOneBrandSeesEveryBrandOfATypeWhileTheTypeFilterIsOn)
{
    addItem("A1");
    addItem("A2", "CP");
    addItem("B2", "CP");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'BA' WHERE M_PLUCODE STARTING WITH 'A'");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'BB' WHERE M_PLUCODE = 'B2'");
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('BA', 'Brand A')");
    db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('BB', 'Brand B')");
    // The restriction lives in global variables. The destructor resets them even when a failed
    // ASSERT leaves the test early; otherwise later tests in the same process would run
    // restricted.
    struct Restriction {
        Restriction()
        {
            UserLinkType = 1;
            UserLinkSQL = "Select * From Mas_Brand Where M_Code In ('BA')";
            UserLinkFilter = "(M_Brand='BA')";
        }
        ~Restriction()
        {
            UserLinkType = 0;
            UserLinkSQL.clear();
            UserLinkFilter.clear();
        }
    } restriction;
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    EXPECT_EQ(f.DBLookupCombo1->count(), 1);
    // The brand restriction is in force from the start: A1 and A2 carry BA, and B2 is hidden.
    EXPECT_EQ(f.dm().tblStock->recordCount(), 2);
    auto *brandList = f.findChild<TDBCodeCombo *>("wwDBLookupCombo6");
    f.RefreshLinkageList(brandList, 1, true);
    EXPECT_EQ(brandList->count(), 1);
    f.DBLookupCombo5->setCurrentIndex(f.DBLookupCombo5->findData("CP"));
    f.CheckBox5->setChecked(true);
    EXPECT_EQ(f.dm().tblStock->recordCount(), 2);   // A2 and B2
    // The count is 2 with and without the type filter, so only looking for B2 tells the two lists
    // apart.
    EXPECT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "B2"));
    f.CheckBox5->setChecked(false);
    EXPECT_EQ(f.dm().tblStock->recordCount(), 2);   // A1 and A2
    EXPECT_FALSE(f.dm().tblStock->locate("M_PLUCODE", "B2"));
}

// Ctrl+A selects the text of the field being typed in; from the prefix box
// it is Auto Code.
TEST_F(ItemTest, CtrlASelectsTheTextOfTheFieldBeingEdited)
{
    setup("AUTO_PLUCODE_PREFIX=2\r\nAUTO_PLUCODE_CODE=4");
    addItem("A1");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    // A widget gets keyboard focus only in the active window, and activation arrives as an event.
    // Hence the event processing and the ASSERT before any key is sent.
    f.activateWindow();
    QLineEdit *desc = f.DBEdit2;
    desc->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(desc->hasFocus());
    // Setting the cursor also drops any selection, so the text selected afterwards can only come
    // from the key press.
    desc->setCursorPosition(0);
    QTest::keyClick(desc, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(desc->selectedText(), desc->text());
    // With an empty description the comparison above would pass without anything being selected.
    EXPECT_FALSE(desc->text().isEmpty());
    EXPECT_EQ(plucode(f), "A1") << "no new item";
    EXPECT_EQ(f.dm().tblStock->state(), State::Browse);
}

// Product Master's trimming search opens on the item list without columns of
// its own: its headers are the fields' captions, never their names.
TEST_F(ItemTest, TheTrimmingSearchHeadsItsColumnsWithCaptions)
{
    addItem("A1");
    TfrmStock &f = open();
    QStringList headers;
    // The click blocks while the dialog is open, so the headers are read from inside it. The zero
    // timer waits until the dialog's event loop runs and its columns are ready; without the reject
    // the click would never return.
    f.LDlgTrim->OnInitDialog = [&headers](TfrmLookupDlg &w) {
        QTimer::singleShot(0, &w, [&w, &headers] {
            const QAbstractItemModel *model = w.grdLookup->model();
            for (int c = 0; c < model->columnCount(); ++c)
                headers << model->headerData(c, Qt::Horizontal).toString();
            w.reject();
        });
    };
    f.bbtnTrimLookup->click();
    EXPECT_EQ(headers, QStringList({"Sku Code", "Description", "Other Desc.", "Short Desc.", "Attribute", "Size",
                                    "Barcode", "ALU", "Brand", "Category", "Department", "Group", "Type",
                                    "Item Key"}));
    // Runs even if the list comparison fails, and then names each header that still looks like a
    // field name.
    for (const QString &h : headers)
        EXPECT_FALSE(h.contains('_') || h.startsWith("M ") || h.startsWith("S ")) << h.toStdString();
}

// Product Master fits the main window's area beside the navigation bar on a
// 1366 x 768 screen, on every page: Close and Enquiry inside the window.
TEST_F(ItemTest, EveryPageFitsTheMainWindowsArea)
{
    addItem("A1");
    TfrmStock &f = open();
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.resize(1130, 620);
    for (int page = 0; page < f.PageControl3->count(); ++page) {
        f.PageControl3->setCurrentIndex(page);
        // Lets the pending layout work for the new page finish; otherwise the sizes measured would
        // be those of the page before.
        QApplication::processEvents();
        SCOPED_TRACE(f.PageControl3->tabText(page).toStdString());
        // Qt widens a window whose layout needs more room than it was given, so both the layout's
        // need and the width actually kept are checked.
        EXPECT_LE(f.minimumSizeHint().width(), 1130);
        EXPECT_EQ(f.width(), 1130);
        for (QWidget *w : {static_cast<QWidget *>(f.bbtnClose), static_cast<QWidget *>(f.btnEnquiry)}) {
            // The buttons may sit in nested containers, so their position is translated into the
            // window's coordinates before it is compared with its area.
            const QRect at(w->mapTo(&f, QPoint(0, 0)), w->size());
            EXPECT_TRUE(f.rect().contains(at)) << w->objectName().toStdString();
        }
    }
}
