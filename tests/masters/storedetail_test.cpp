/*
 * Drives the store detail window as a user would: the tests build the form, call its click
 * handlers or press navigator buttons, then compare the form's dataset with what SQL reads from
 * POSSYS and POSAPP. SetUp fixes the clock and writes the attachment folder and counter settings
 * before a form exists. Rights are granted ahead of the form they are meant for. Answers to
 * questions and file choosers are queued in env.dialogs() before the click that needs them, and
 * the same object then holds the messages to check. Layout tests work on the stored layouts
 * directly through TdmGridLayout or answer the modal layout dialog from a timer.
 */
#include "MastersFixture.h"
#include "ListingOutput.h"

#include "masters/frm_StoreDetail.h"
#include "masters/StoreDetailSet.h"
#include "platform/files/Workbook.h"
#include "platform/os/OpenDocument.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayoutText.h"
#include "platform/ui/Guard.h"
#include "platform/ui/TreeGrid.h"
#include "shell/dlg_SaveLoadGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

using Nav = TDBNavigator;
using State = db::Dataset::State;
// The time the fixed clock returns, so the dates stamped on a new record can be compared exactly.
const QDateTime Now1(QDate(2024, 8, 15), QTime(11, 30, 0));

class StoreDetailTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        SetClockForTests([] { return Now1; });
        // The folder has to exist for a copy to succeed; the failing-copy test points the setting
        // at one that does not.
        QDir().mkpath(env.path("agreements"));
        // The stored path ends in a slash. The folder label shows it, and an attached file lands
        // at this path plus its bare name.
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYDESC) VALUES (?, ?, ?)",
                 {"STORE_DETAIL", "AGREEMENT_ATTACH", env.path("agreements") + "/"});
        // One setting holds two lines. The copy test uses the second, "4 counters", and expects
        // the combo box to show it.
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYDESC) VALUES (?, ?, ?)",
                 {"STORE_DETAIL", "CASHIER_COUNTER", "2 counters\r\n4 counters"});
    }

    db::Database sys() { return env.db("POSSYS"); }

    // Joins the record numbers in order, so one comparison checks both how many records there are
    // and how they are numbered. An empty table gives an empty string.
    QString ids()
    {
        QStringList out;
        for (const db::Row &r : db::rows(sys(), "SELECT M_ID FROM MAS_STORE_DETAIL ORDER BY M_ID"))
            out << r[0].toString();
        return out.join(",");
    }

    // A file to attach, outside the attachment folder.
    QString document(const QString &name)
    {
        QDir().mkpath(env.path("scans"));
        QFile f(env.path("scans/" + name));
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 agreement");
        // The file object closes when it goes out of scope here, so the content is on disk before
        // a caller hands the path to the form.
        return f.fileName();
    }

    // The width of a dashboard column.
    static int width(TfrmStoreDetail &frm, const QString &field)
    {
        ui::DatasetModel *m = ui::gridModel(frm.dbgDashboard);
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->column(c).field == field)
                return frm.dbgDashboard->horizontalHeader()->sectionSize(c);
        // A missing column must differ from a hidden one: sectionSize gives 0 for a hidden
        // section, so -1 means that no column has this field.
        return -1;
    }
    // An unknown field changes nothing and raises no failure, so a test has to read the width back
    // or look at the saved text.
    static void setWidth(TfrmStoreDetail &frm, const QString &field, int w)
    {
        ui::DatasetModel *m = ui::gridModel(frm.dbgDashboard);
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->column(c).field == field)
                frm.dbgDashboard->horizontalHeader()->resizeSection(c, w);
    }

    // Answers the modal layout dialog the window opens.
    void whenDialogOpens(const std::function<void(QWidget *)> &act)
    {
        // Must be called before the click that opens the dialog, because that click does not
        // return until the dialog closes. The zero timer fires inside the dialog's own event loop.
        // The action is captured by value since this function has returned by then, and it has to
        // close the dialog itself.
        QTimer::singleShot(0, [act] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            act(modal);
        });
    }
};

} // namespace

// Insert saves the record at once and goes back to editing it, so the number is taken in the table
// before anything is typed.
TEST_F(StoreDetailTest, RecordsAreNumberedAndSavedTheMomentTheyAreMade)
{
    grant({"STORRE"});
    TfrmStoreDetail frm;
    db::Table &t = frm.tblStoreDetail();
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabDashboard);
    EXPECT_EQ(frm.PageControl2->currentWidget(), frm.TabGeneral);
    EXPECT_EQ(frm.lblFolder->text(), "<" + env.path("agreements") + "/>");

    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabRecord);
    // An assertion rather than an expectation, because the query below takes the first row and
    // needs one to exist.
    ASSERT_EQ(ids(), "0000000001") << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(t.state(), State::Edit);
    const db::Row row = db::rows(sys(), "SELECT M_STATUS, M_CONDITION, M_TYPE, M_SALARY_GROUP, M_DATE_START, "
                                        "M_RENEWAL_DATE, M_CREATE, M_RENTAL, M_MALL FROM MAS_STORE_DETAIL")[0];
    // These values come from the table, not from the dataset, which proves the defaults were
    // written by the save and not merely shown.
    EXPECT_EQ(row[0].toString(), "<New>");
    EXPECT_EQ(row[1].toString(), "1");
    EXPECT_EQ(row[2].toString(), "S");
    EXPECT_EQ(row[3].toString(), "A");
    EXPECT_EQ(row[4].toDate(), Now1.date());
    EXPECT_EQ(row[5].toDate(), Now1.date());
    EXPECT_EQ(row[6].toDateTime(), Now1);
    EXPECT_DOUBLE_EQ(row[7].toDouble(), 0);
    // Not all columns get a default: the rental is written as 0, while this one stays null.
    EXPECT_TRUE(row[8].isNull());

    // cancelling the typing leaves the record
    t["M_DESC"].setValue("Typed");
    // The row was already posted by Insert, so Cancel has only the typed description to throw
    // away.
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(ids(), "0000000001");

    // saving stamps the user and time
    frm.DBNavigator1->BtnClick(Nav::Insert);
    t["M_STORE"].setValue("S02");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(ids(), "0000000001,0000000002");
    // The stamp is checked in both places it appears, the saved row and the label on the window.
    EXPECT_EQ(db::scalar(sys(), "SELECT M_USER FROM MAS_STORE_DETAIL WHERE M_ID = '0000000002'").toString(), "ANN");
    EXPECT_EQ(frm.lblUser->text(), "ANN");

    // never deleted
    frm.DBNavigator1->BtnClick(Nav::Delete);
    // The refusal comes as a message, and the unchanged list of numbers shows that no row went
    // with it.
    EXPECT_EQ(env.dialogs().last(), "Access Denied.");
    EXPECT_EQ(ids(), "0000000001,0000000002");
}

// Replays a race in one process: the dataset's hook is wrapped so that a rival row appears after
// the form has chosen number 1 but before its own row is written.
TEST_F(StoreDetailTest, ANumberAnotherUserTookMeanwhileMovesToTheNextOne)
{
    TfrmStoreDetail frm;
    db::Table &t = frm.tblStoreDetail();
    // another user saves record 1 between our read of the highest number and our save
    auto original = t.beforePost;
    // Lets the rival row be inserted once. If the hook runs again for the next number, a second
    // insert of 0000000001 would collide with the first.
    bool raced = false;
    t.beforePost = [&](db::Dataset &ds) {
        if (!raced) {
            raced = true;
            db::exec(sys(), "INSERT INTO MAS_STORE_DETAIL (M_ID, M_STATUS) VALUES ('0000000001', 'Theirs')");
        }
        // The wrapper replaced the form's own handler, so it has to pass the call on. It does so
        // last, when the rival row is already in place.
        original(ds);
    };
    frm.InsertClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(ids(), "0000000001,0000000002");
    // The dataset must follow the move to the new number, or later edits would go to the other
    // user's record.
    EXPECT_EQ(t["M_ID"].asString(), "0000000002");
    EXPECT_EQ(db::scalar(sys(), "SELECT M_STATUS FROM MAS_STORE_DETAIL WHERE M_ID = '0000000001'").toString(), "Theirs");
}

// Two windows are compared: one built with no rights granted by the test, and one built after both
// STORRO and STORRE are granted. Other tests insert records with STORRE alone, so it is STORRO
// that makes the second window read-only.
TEST_F(StoreDetailTest, RentalNeedsItsRightAndReadOnlyModeChangesNothing)
{
    TfrmStoreDetail frm;
    for (QWidget *w : frm.rentalControls)
        EXPECT_TRUE(w->isHidden());
    // Zero means that the column is there but hidden; a column missing from the grid would give
    // -1.
    EXPECT_EQ(width(frm, "M_RENTAL"), 0);
    // The tests that save or revert layouts grant SDEGRD first. Without it both actions are
    // disabled, while export remains available.
    EXPECT_FALSE(frm.actRevert->isEnabled());
    EXPECT_FALSE(frm.actSave->isEnabled());
    EXPECT_TRUE(frm.actExport->isEnabled());

    grant({"STORRO", "STORRE"});
    TfrmStoreDetail readOnly;
    for (QWidget *w : readOnly.rentalControls)
        EXPECT_FALSE(w->isHidden());
    readOnly.DBNavigator1->BtnClick(Nav::Insert);
    readOnly.InsertClick();
    EXPECT_EQ(ids(), "");
    // The window cannot add a record in this mode, so the row is written by SQL and the dataset
    // refreshed to see it.
    db::exec(sys(), "INSERT INTO MAS_STORE_DETAIL (M_ID, M_STORE, M_STATUS) VALUES ('0000000001', 'S1', 'Pending')");
    readOnly.tblStoreDetail().refresh();
    readOnly.tblStoreDetail().first();
    readOnly.DBNavigator1->BtnClick(Nav::Edit);
    EXPECT_EQ(readOnly.tblStoreDetail().state(), State::Browse);
    // The row has a store code and is not open yet, which is the state in which a writable window
    // would ask its question. The silence therefore comes from the mode and not from the data.
    readOnly.btnSetOpenClick();   // no question, nothing opened
    readOnly.bbtnCopyClick();
    // Even after a copy the paste button stays off, since pasting would change a record.
    EXPECT_FALSE(readOnly.bbtnPaste->isEnabled());
    readOnly.btnAttachClick();   // no file chooser
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(codes("POSSYS", "MAS_STORE"), QStringList{});
}

TEST_F(StoreDetailTest, SetOpenTurnsThePlannedShopIntoAStore)
{
    TfrmStoreDetail frm;
    db::Table &t = frm.tblStoreDetail();
    frm.InsertClick();
    // without a store code nothing happens
    frm.btnSetOpenClick();   // saves the record, asks nothing
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // Browse shows that the click saved the pending record first. That is why Edit is needed
    // before more fields are typed.
    EXPECT_EQ(t.state(), State::Browse);

    frm.DBNavigator1->BtnClick(Nav::Edit);
    t["M_STORE"].setValue("S10");
    t["M_DESC"].setValue("Sunway Mall");
    t["M_DESC2"].setValue("Sunway");
    t["M_SHORTDESC"].setValue("SUNWAY PYRAMID");
    t["M_MANAGER"].setValue("Mei Ling");
    t["M_REGION"].setValue("C");
    t["M_AREA"].setValue("PETALINGJY");   // ten characters: the store keeps six
    frm.DBNavigator1->BtnClick(Nav::Post);
    // The landlord is a separate dataset, yet its address and remark end up in the store row
    // checked below, so it has to be posted before the store is opened.
    db::Table &l = frm.data().tblLandlord();
    frm.navLandlord->BtnClick(Nav::Insert);
    l["M_LANDLORD"].setValue("Sunway REIT");
    l["M_ADDRESS1"].setValue("Jalan PJS 11/15");
    l["M_ADDRESS2"].setValue("Bandar Sunway");
    l["M_ADDRESS4"].setValue("47500");
    l["M_REMARK"].setValue("Lot G1.23");
    frm.navLandlord->BtnClick(Nav::Post);
    // Stops here if the landlord was not saved, because the address comparison further down would
    // then fail for a misleading reason.
    ASSERT_EQ(l.state(), State::Browse) << env.dialogs().last().toStdString();

    env.dialogs().answer(ui::No);
    frm.btnSetOpenClick();
    EXPECT_EQ(env.dialogs().last(), "Are Your Sure Want To [ OPEN ] Store ?");
    // Answering No must leave no trace: the question comes before the store row is written.
    EXPECT_TRUE(codes("POSSYS", "MAS_STORE").isEmpty());

    env.dialogs().answer(ui::Yes);
    frm.btnSetOpenClick();
    EXPECT_EQ(env.dialogs().last(), "Store [ OPEN ] Success.");
    EXPECT_EQ(t["M_STATUS"].asString(), "Open");
    const db::Row s = db::rows(sys(), "SELECT M_DESC, M_ODESC, M_SHORTDESC, M_PTC, M_REGION, M_TYPE, M_DEBTOR, "
                                      "M_ADDR1, M_ADDR2, M_POSTCODE, M_REMARK, M_DEFAULTPRICE, M_INVOICEPRICE, "
                                      "M_QUOTATION, M_ORDER, M_TRFIN, M_PRODUCE, M_LOCALCOST, M_DEFAULT, M_LEADTIME "
                                      "FROM MAS_STORE WHERE M_CODE = 'S10'")[0];
    QStringList values;
    for (const QVariant &v : s)
        values << v.toString();
    // Values are listed in the order of the SELECT. The area "PETALINGJY" is cut to six
    // characters, "PETALI", in M_TYPE. The short description goes whole into M_SHORTDESC but is
    // cut to ten, "SUNWAY PYR", for M_DEBTOR. The second description becomes M_ODESC, the manager
    // M_PTC and the fourth address line the postcode. The nine values from "NORM" on were not
    // typed in this test; opening the store supplies them.
    EXPECT_EQ(values, (QStringList{"Sunway Mall", "Sunway", "SUNWAY PYRAMID", "Mei Ling", "C", "PETALI", "SUNWAY PYR",
                                   "Jalan PJS 11/15", "Bandar Sunway", "47500", "Lot G1.23", "NORM", "W1", "1Q", "1S",
                                   "1I", "1C", "F", "T", "3"}));

    // an open record is not opened again
    env.dialogs().clear();
    frm.btnSetOpenClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // a second record of the same store: the store stays, the record is open all the same
    frm.InsertClick();
    t["M_STORE"].setValue("S10");
    env.dialogs().answer(ui::Yes);
    frm.btnSetOpenClick();
    // The first text is the question, so mid(1) leaves only the two messages that follow the
    // answer.
    EXPECT_EQ(env.dialogs().texts().mid(1), (QStringList{"Store Code Exists.", "Store [ OPEN ] Success."}));
    EXPECT_EQ(t["M_STATUS"].asString(), "Open");
    // The code still appears once, so the second opening changed the record's status without
    // adding a store.
    EXPECT_EQ(codes("POSSYS", "MAS_STORE"), QStringList{"S10"});
}

// Follows two files through attaching, a refused repeat, opening and deleting, comparing the
// folder on disk with the rows of MAS_STORE_ATTACH.
TEST_F(StoreDetailTest, AttachmentsAreCopiedNumberedRefusedTwiceAndDeletedWithTheirFile)
{
    TfrmStoreDetail frm;
    frm.InsertClick();
    const QString scan = document("lease.pdf");
    env.dialogs().answerPath(scan);
    frm.btnAttachClick();
    const QString copy = env.path("agreements") + "/lease.pdf";
    EXPECT_TRUE(QFile::exists(copy));
    db::Table &a = frm.data().tblAttach();
    EXPECT_EQ(a.recordCount(), 1);
    EXPECT_EQ(a["M_SEQNO"].asInteger(), 1);
    EXPECT_EQ(a["M_ATTACHMENT"].asString(), copy);
    // The attachment's M_STORE holds the number of the detail record, not a store code; this
    // record has no store code at all.
    EXPECT_EQ(a["M_STORE"].asString(), "0000000001");

    env.dialogs().answerPath(scan);
    frm.btnAttachClick();
    // The message names the copy in the attachment folder, not the chosen file. Its line break is
    // "\n\r" in that order, and the comparison is exact.
    EXPECT_EQ(env.dialogs().last(), "File Exists. \n\r" + copy);
    env.dialogs().answerPath(document("renewal.pdf"));
    frm.btnAttachClick();
    EXPECT_EQ(a.recordCount(), 2);
    // The refused repeat used up no sequence number: the second file gets 2, not 3.
    EXPECT_EQ(db::scalar(sys(), "SELECT MAX(M_SEQNO) FROM MAS_STORE_ATTACH").toInt(), 2);

    // "Open" hands the copy to the desktop's program
    QStringList opened;
    // Replaces the launching of a program with a recorder of paths; returning true reports that
    // the document was opened.
    os::setDocumentOpener([&](const QString &p) {
        opened << p;
        return true;
    });
    // Attaching the second file may leave the cursor on it, so the test moves to lease.pdf. The
    // delete below acts on this same row.
    a.first();
    frm.btnAttachOpenClick();
    // The opener refers to a local list, so it must be taken out before the test ends and the list
    // is gone.
    os::setDocumentOpener({});
    EXPECT_EQ(opened, QStringList{copy});

    env.dialogs().answer(ui::Yes);
    frm.btnAttachDeleteClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to DELETE ?");
    EXPECT_FALSE(QFile::exists(copy));
    // One row remains, for renewal.pdf: the delete removed the current attachment and its file,
    // not the whole set.
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE_ATTACH").toInt(), 1);
}

TEST_F(StoreDetailTest, AnAttachmentWhoseCopyFailsIsNotRecorded)
{
    // SetUp has already inserted this setting, so it is updated, and before the form is built. The
    // folder named here is never created, which makes the copy fail.
    db::exec(env.db("POSAPP"), "UPDATE MAS_SETTINGS SET M_KEYDESC = ? WHERE M_KEYNAME = 'AGREEMENT_ATTACH'",
             {env.path("no/such/folder") + "/"});
    TfrmStoreDetail frm;
    frm.InsertClick();
    env.dialogs().answerPath(document("lease.pdf"));
    frm.btnAttachClick();
    EXPECT_TRUE(env.dialogs().last().startsWith("Cannot copy the file")) << env.dialogs().last().toStdString();
    // The row depends on the copy having succeeded; otherwise the list would name a file that does
    // not exist.
    EXPECT_EQ(db::scalar(sys(), "SELECT COUNT(*) FROM MAS_STORE_ATTACH").toInt(), 0);
}

TEST_F(StoreDetailTest, CopyPasteAndSearch)
{
    TfrmStoreDetail frm;
    db::Table &t = frm.tblStoreDetail();
    frm.InsertClick();
    t["M_STORE"].setValue("S01");
    t["M_DESC"].setValue("Mid Valley");
    t["M_COUNTER"].setValue("4 counters");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(frm.cbCounter->currentText(), "4 counters");
    frm.bbtnCopyClick();
    frm.bbtnPasteClick();   // browsing: a new record, then the copied values
    // The pasted record has a number of its own. The number and the store code are not carried
    // over, while the description and counter are.
    EXPECT_EQ(t["M_ID"].asString(), "0000000002");
    EXPECT_EQ(t["M_DESC"].asString(), "Mid Valley");
    EXPECT_TRUE(t["M_STORE"].asString().isEmpty());
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_COUNTER FROM MAS_STORE_DETAIL WHERE M_ID = '0000000002'").toString(),
              "4 counters");

    frm.edtSearch->setText("S01");
    frm.bbtnSearchClick();
    // The second record was current after its save, so arriving at the first one proves that the
    // search moved the cursor.
    EXPECT_EQ(t["M_ID"].asString(), "0000000001");
    frm.edtSearch->setText("ZZ");
    frm.bbtnSearchClick();
    EXPECT_EQ(env.dialogs().last(), "Store [ SEARCH ] Not Found.");

    // the code tables are the settings dialog's, reached through its hook
    QStringList edited;
    SetCodeTableEditor([&](const QString &table, QWidget *) { edited << table; });
    db::exec(sys(), "INSERT INTO SET_STORE_AREA (M_CODE, M_DESC) VALUES ('KL', 'Kuala Lumpur')");
    frm.btnAreaSet->click();
    // Removed for the same reason as the document opener: it holds a reference to a local list.
    SetCodeTableEditor({});
    EXPECT_EQ(edited, QStringList{"SET_STORE_AREA"});
    // The list is read again after the editor returns. An entry is the code, two spaces and the
    // description; findText gives -1 when there is none.
    EXPECT_GE(frm.cbArea->findText("KL  Kuala Lumpur"), 0);
}

// Gives each stored layout its own width for M_DESC, so the width on screen tells which one was
// chosen: 303 for the default, 301 for the group's and 302 for the user's.
TEST_F(StoreDetailTest, TheUsersLayoutComesFirstAndRevertRestoresTheOriginal)
{
    grant({"SDEGRD"});
    {
        TfrmStoreDetail designed;   // stores the built-in layout
    }
    TdmGridLayout layouts(env.db("POSAPP"));
    // The built-in layout is stored under the empty name, which is also how it is found again in
    // TBL_GRID below.
    auto builtIn = layouts.Read(TfrmStoreDetail::GridId(), QString(""));
    ASSERT_TRUE(builtIn);
    GridLayoutTexts group = *builtIn, mine = *builtIn, dflt = *builtIn;
    // The semicolon after the field name keeps the pattern from matching longer names such as
    // M_DESC2. Only the digits that follow, the width, are changed.
    group.grid.replace(QRegularExpression("COLUMN=M_DESC;\\d+;"), "COLUMN=M_DESC;301;");
    mine.grid.replace(QRegularExpression("COLUMN=M_DESC;\\d+;"), "COLUMN=M_DESC;302;");
    dflt.grid.replace(QRegularExpression("COLUMN=M_DESC;\\d+;"), "COLUMN=M_DESC;303;");
    layouts.Save(TfrmStoreDetail::GridId(), "Group", false, group, "ANN");
    layouts.Save(TfrmStoreDetail::GridId(), "Mine", false, mine, "ANN");
    layouts.Save(TfrmStoreDetail::GridId(), "Default", true, dflt, "ANN");
    {
        TfrmStoreDetail frm;
        // Nothing is assigned yet, so the layout saved with the default flag is used.
        EXPECT_EQ(width(frm, "M_DESC"), 303);
    }
    layouts.Assign("CLERK", TfrmStoreDetail::GridId(), "Group", "ANN");
    {
        TfrmStoreDetail frm;
        // An assignment to the group now outranks the default, though the flag is still on
        // "Default".
        EXPECT_EQ(width(frm, "M_DESC"), 301);
    }
    layouts.Assign("ANN", TfrmStoreDetail::GridId(), "Mine", "ANN");
    TfrmStoreDetail frm;
    EXPECT_EQ(width(frm, "M_DESC"), 302);
    EXPECT_EQ(frm.LayoutName(), "Mine");

    env.dialogs().answer(ui::Yes);
    frm.RevertToOriginalClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure confirm [ REVERT ] to original grid?");
    EXPECT_EQ(ui::SaveColumnLayout(frm.dbgDashboard), builtIn->grid);
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT T_DEFAULT FROM TBL_GRID WHERE T_NAME = ''").toString(), "T");
    // Exactly one layout may be the default, so reverting has to take the flag from "Default" as
    // well as give it to the built-in one.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM TBL_GRID WHERE T_DEFAULT = 'T'").toInt(), 1);
    // the work files are gone after every layout operation
    EXPECT_TRUE(QDir(env.path("Data/DBGridField")).entryList(QDir::Files).isEmpty());
}

// Three records in two regions give one group of two and one of one, so the captions and child
// counts can be told apart.
TEST_F(StoreDetailTest, FullExpandAndCollapseWorkOnTheGroupsOfTheDashboard)
{
    TfrmStoreDetail frm;
    db::Table &t = frm.tblStoreDetail();
    for (const char *region : {"NORTH", "SOUTH", "NORTH"}) {
        frm.InsertClick();
        t["M_REGION"].setValue(region);
        frm.DBNavigator1->BtnClick(Nav::Post);
    }
    // ungrouped there is nothing to expand
    EXPECT_FALSE(frm.actFullExpand->isEnabled());
    EXPECT_FALSE(frm.actFullCollapse->isEnabled());

    // grouped by the region, as a user chooses it in the group box
    frm.cbGroupBy->setCurrentIndex(frm.cbGroupBy->findData("M_REGION"));
    // Setting the index in code does not emit activated, which Qt sends only for a user's choice,
    // so the signal is emitted by hand.
    emit frm.cbGroupBy->activated(frm.cbGroupBy->currentIndex());
    EXPECT_FALSE(frm.tvGrouped->isHidden());
    EXPECT_TRUE(frm.dbgDashboard->isHidden());
    ui::TreeGridModel *model = frm.tvGroupedModel;
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Region Group : NORTH  (2)");
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);
    // Both groups must be open here and both shut in the next check. With one open and one shut,
    // neither holds, so a half-done command fails.
    const auto expanded = [&] {
        return frm.tvGrouped->isExpanded(model->index(0, 0)) && frm.tvGrouped->isExpanded(model->index(1, 0));
    };
    const auto collapsed = [&] {
        return !frm.tvGrouped->isExpanded(model->index(0, 0)) && !frm.tvGrouped->isExpanded(model->index(1, 0));
    };
    EXPECT_TRUE(expanded());
    ASSERT_TRUE(frm.actFullCollapse->isEnabled());
    frm.actFullCollapse->trigger();
    EXPECT_TRUE(collapsed());
    frm.actFullExpand->trigger();
    EXPECT_TRUE(expanded());

    // the grouping is part of the layout, and no groups hide the tree again
    const GridLayoutTexts grouped = frm.CurrentLayout();
    frm.GroupBy(QString());
    EXPECT_FALSE(frm.dbgDashboard->isHidden());
    EXPECT_FALSE(frm.actFullExpand->isEnabled());
    // The layout was captured while grouped, so applying it must bring back both the group field
    // and the tree.
    frm.ApplyLayout(grouped);
    EXPECT_EQ(frm.groupField(), "M_REGION");
    EXPECT_FALSE(frm.tvGrouped->isHidden());
}

TEST_F(StoreDetailTest, LayoutsAreSavedAndLoadedThroughTheDialogs)
{
    grant({"SDEGRD"});
    TfrmStoreDetail frm;
    // The width is set before saving so that the same number can be looked for in the stored text.
    setWidth(frm, "M_DESC", 250);
    whenDialogOpens([](QWidget *w) {
        auto *d = qobject_cast<TdlgSaveLoadGrid *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Save Grid Layout");
        d->edtName->setText("Wide");
        d->cbDefault->setChecked(true);
        d->btnOKClick();
    });
    frm.SaveGridLayoutClick();
    EXPECT_EQ(frm.LayoutName(), "Wide");
    TdmGridLayout layouts(env.db("POSAPP"));
    ASSERT_TRUE(layouts.Read(TfrmStoreDetail::GridId(), "Wide"));
    EXPECT_TRUE(layouts.Read(TfrmStoreDetail::GridId(), "Wide")->grid.contains("COLUMN=M_DESC;250;0"));

    // Changed to another width first, so that 250 can come back only from the loaded layout.
    setWidth(frm, "M_DESC", 90);
    whenDialogOpens([](QWidget *w) {
        auto *d = qobject_cast<TdlgSaveLoadGrid *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Load Grid Layout");
        // The dialog loads the row its table stands on, so the right name has to be located before
        // OK.
        ASSERT_TRUE(d->tblGrid().locate("T_NAME", "Wide"));
        d->btnOKClick();
    });
    frm.LoadGridLayoutClick();
    EXPECT_EQ(width(frm, "M_DESC"), 250);
    EXPECT_TRUE(QDir(env.path("Data/DBGridField")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}

TEST_F(StoreDetailTest, TheDashboardIsExportedAndTheListingPrintsLandlords)
{
    // Without this right the rental column is hidden, and the export check below needs it.
    grant({"STORRE"});
    db::exec(sys(), "INSERT INTO MAS_STORE_DETAIL (M_ID, M_STORE, M_DESC, M_RENTAL) VALUES "
                    "('0000000001', 'S1', 'One Utama', 12500.5)");
    db::exec(sys(), "INSERT INTO MAS_STORE_LANDLORD (M_ID, M_LINE, M_LANDLORD, M_ADDRESS1) VALUES "
                    "('0000000001', 1, 'Bandar Utama Holdings', 'Lebuh Bandar Utama')");
    TfrmStoreDetail frm;
    env.dialogs().answerPath(env.path("dashboard.xlsx"));
    frm.GridExportClick();
    const files::Sheet sheet = files::readFirstSheet(env.path("dashboard.xlsx"));
    // Cells are addressed by row and then column, counted from 1; the headings take row 1 and the
    // first record row 2.
    EXPECT_EQ(sheet.cell(1, 1), "ID");
    EXPECT_EQ(sheet.cell(2, 1), "0000000001");
    EXPECT_EQ(sheet.cell(2, 3), "One Utama");
    EXPECT_EQ(sheet.cell(2, 13), "12500.5");   // a number cell read by its value

    // Created before the dialog prints, so that it can catch the preview and count it.
    PdfOutput pdf(env.path("detail.pdf"));
    TdlgStoreDetailDoc dlg(&frm.tblStoreDetail());
    EXPECT_EQ(dlg.windowTitle(), "Document");
    EXPECT_EQ(dlg.documentItems(), QStringList{"Store Detail"});
    dlg.BitBtn1->click();
    ASSERT_EQ(pdf.previews, 1) << env.dialogs().last().toStdString();
    const QString text = pdf.text();
    // The last two texts come from the landlord table, which shows that the listing joins it to
    // the store record.
    for (const char *expected : {"Store Detail Listing", "S1", "One Utama", "Bandar Utama Holdings",
                                 "Lebuh Bandar Utama"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}
