// The purchase order window behind the main window's command: one window,
// its header and line columns, and the read-only right.
#include "tests/purchasing/PurchaseWindowFixture.h"
#include "shell/FeatureRegistry.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace purchasing;

// Without a supplier the command returns no window and only explains why. Once one exists the
// window opens, and calling the command again returns the same object instead of a second window.
TEST_F(PurchaseWindowTest, TheCommandOpensOneWindowOnceASupplierExists)
{
    grant({"PURCHA"});
    EXPECT_EQ(window->RunCommand("biPurchaseOrderClick"), nullptr);
    EXPECT_EQ(env.dialogs().last(), "Access Document Denied !\r\nNo Supplier Master Record.");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
    QWidget *first = window->RunCommand("biPurchaseOrderClick");
    ASSERT_NE(first, nullptr);
    auto *form = dynamic_cast<TfrmPurchase *>(first);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->RunCommand("biPurchaseOrderClick"), first);
    EXPECT_EQ(form->windowTitle(), "Purchase Order");
    const auto *model = form->wwDBGrid2->model();
    QStringList captions;
    for (int i = 0; i < model->columnCount(); ++i)
        captions << model->headerData(i, Qt::Horizontal).toString();
    // Only the presence of these captions is checked, so columns may be moved or added without
    // breaking the test.
    for (const char *caption : {"Sku Code", "Ord.Cost", "Curr.Cost", "VAT/GST%", "Due Qty", "Sent Qty", "Balance",
                                "L.P.Cost"})
        EXPECT_TRUE(captions.contains(caption)) << caption;
    EXPECT_EQ(form->CancelDocument2->shortcut(), QKeySequence("Alt+A"));
    EXPECT_EQ(form->PurchaseSettlement1->shortcut(), QKeySequence("Ctrl+F12"));
}

// READPO stops posting but not the cancellation of a posted order, which ends with "C" in
// S_SETTLE.
TEST_F(PurchaseWindowTest, ReadOnlyRefusesPostingWhileCancellationWorks)
{
    grant({"PURCHA", "READPO"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
    auto *form = dynamic_cast<TfrmPurchase *>(window->RunCommand("biPurchaseOrderClick"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Purchase Order (Read-Only)");
    TdmPurchase &dm = form->dmPurchase();
    const QString id = dm.NewDocument();
    // The status is set by SQL because this user cannot post, and the cancellation needs a posted
    // order to work on.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    dm.CurrentId = id;
    form->bbtnPost1Click();
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Purchase Order Read-Only.");
    // The answer has to be queued before the click, since the confirmation is asked while the
    // click is being handled.
    env.dialogs().answer(ui::Yes);
    form->CancelDocument2Click();
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "C");
}

TEST_F(PurchaseWindowTest, TheOrderDialogsAndFileCommandsAreReachedTheWaysTheFormOffersThem)
{
    grant({"PURCHA", "READPO"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
    auto *form = dynamic_cast<TfrmPurchase *>(window->RunCommand("biPurchaseOrderClick"));
    ASSERT_NE(form, nullptr);
    for (const QString &tool : {GeneratePoTool, AdjustmentTool, ChangeEtdTool, StockHistoryTool})
        EXPECT_NE(FindPurchaseTool(tool), nullptr) << tool.toStdString();

    // two "Excel In" buttons in one place: the mouse reaches the upper one,
    // the keyboard the four-column one first
    auto *excelIn = form->findChild<QPushButton *>("BtnExcel_In");
    auto *fourColumns = form->findChild<QPushButton *>("BitBtn1");
    ASSERT_NE(excelIn, nullptr);
    ASSERT_NE(fourColumns, nullptr);
    EXPECT_EQ(excelIn->text(), "Excel In");
    EXPECT_EQ(fourColumns->geometry(), excelIn->geometry());
    EXPECT_EQ(fourColumns->nextInFocusChain(), excelIn);
    const QList<QObject *> siblings = excelIn->parent()->children();
    // Of two overlapping siblings Qt paints the later child on top and gives it the mouse. The
    // focus chain checked above runs the other way, with the four-column button first.
    EXPECT_GT(siblings.indexOf(excelIn), siblings.indexOf(fourColumns)) << "BtnExcel_In lies on top";
    for (const char *hidden : {"cxButton1", "btnOutgoingPO"}) {
        auto *b = form->findChild<QPushButton *>(hidden);
        ASSERT_NE(b, nullptr) << hidden;
        // isHidden() looks at the button's own state. isVisible() would also be false just because
        // a parent is not shown.
        EXPECT_TRUE(b->isHidden()) << hidden;
    }
    // the read-only right refuses the import before anything is read
    TdmPurchase &dm = form->dmPurchase();
    // An order is made current first, so that the refusal comes from the right and not from a
    // missing order.
    dm.CurrentId = dm.NewDocument();
    excelIn->click();
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Purchase Order Read-Only.");

    // the main window's hidden "Store &Order Tools"
    auto *entry = window->findChild<QAction *>("StoreOrderTools1");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isVisible());
    // The menu entry is hidden, yet the feature itself must be registered.
    EXPECT_TRUE(bool(FindFeature("TdlgOrderTool")));
}

// A user with item links orders in his own name: "Order By" stays read-only
// whichever order the window stands on; a user without links types it.
TEST_F(PurchaseWindowTest, OrderByIsTypedOnlyByAUserWithoutItemLinks)
{
    addSupplier();
    // Runs once with item links and once without, each time in a freshly opened window.
    for (const int linkType : {1, 0}) {
        SCOPED_TRACE(linkType);
        // Set before the window opens, so that the window is built for this kind of user.
        UserLinkType = linkType;
        TfrmPurchase *form = open();
        ASSERT_NE(form, nullptr);
        order(*form, {});
        order(*form, {});   // moved on to another order
        auto *orderBy = form->findChild<QLineEdit *>("edS_SALESPERSON");
        ASSERT_NE(orderBy, nullptr);
        EXPECT_EQ(orderBy->isReadOnly(), linkType != 0);
        form->close();
        // Closing only schedules the deletion, and no event loop runs here to carry it out.
        // Sending the deferred deletes removes the window now, so that the next open() builds a
        // new one instead of finding the old.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A group holding READPO sees held orders and changes none of them, by any
// path: the navigators' new, edit and delete (buttons and menu entries),
// Erase and Back (buttons and menu entries), Paste. Each is refused with the
// right's words and the order, its lines and the numbering stay as they were.
TEST_F(PurchaseWindowTest, AReadOnlyWindowChangesNoOrderByAnyPath)
{
    addSupplier();
    addItem("A1");
    addItem("A2");
    // The orders are prepared with full rights. The window is then closed and truly deleted before
    // READPO is granted, so that the second one is opened under the read-only right.
    TfrmPurchase *form = open({"PURCHA", "HOLDDC", "CANCDC", "POSTDC"});
    ASSERT_NE(form, nullptr);
    const QString held = order(*form, {"A1", "A2"});
    const QString erased = order(*form, {"A1"});
    setStatus(erased, "T");
    window->CloseAllForm1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grant({"READPO"});
    form = open();
    ASSERT_NE(form, nullptr);
    // Puts the state that must not change into plain text: status, remark and supplier of each
    // order, the line counts of both test orders and the highest reference number. A new order, a
    // lost line or a number drawn for nothing shows up as a difference.
    const auto stored = [&] {
        QStringList rows;
        for (const db::Row &r : db::rows(stk(), "SELECT S_ID, S_STATUS, S_REMARK, S_SUPPLIER FROM STK_MLEDGER ORDER BY S_ID"))
            rows << r.at(0).toString().trimmed() + " " + r.at(1).toString() + " " + r.at(2).toString() + " " +
                        r.at(3).toString().trimmed();
        rows << "lines " + QString::number(lineCount(held)) + "/" + QString::number(lineCount(erased));
        rows << "reference " + db::scalar(stk(), "SELECT MAX(S_REFNO) FROM STK_MLEDGER").toString();
        return rows;
    };
    const QStringList before = stored();
    // Brings the window to an order as a user would: first its folder, then the record, then the
    // current id. The grid's editability is worked out last because it depends on the order now
    // shown.
    const auto show = [&](const QString &id, int folder) {
        form->lvStockMainOL->setCurrentRow(folder);
        form->lvStockMainOLSelectItem(folder);
        form->dmPurchase().tblMLedger().locate("S_ID", id);
        form->dmPurchase().CurrentId = id;
        form->ApplyLineGridEditability();
    };
    const auto action = [&](const char *name) { return form->findChild<QAction *>(name); };
    struct Path {
        const char *name;
        QString id;
        int folder;
        std::function<void()> run;
    };
    const int hold = int(documents::Folder::Hold), erasedFolder = int(documents::Folder::Erased);
    // Each path carries the order and folder it needs: Erase starts from a held order, Back from
    // an erased one. Paste2 is enabled by hand first, as trigger() does nothing on a disabled
    // action and the refusal would not be reached.
    const std::vector<Path> paths{
        {"navigator +", held, hold, [&] { form->wwDBNavigator1->BtnClick(TDBNavigator::Insert); }},
        {"Navigator > Insert", held, hold, [&] { action("Insert1")->trigger(); }},
        {"navigator edit", held, hold, [&] { form->wwDBNavigator1->BtnClick(TDBNavigator::Edit); }},
        {"Navigator > Edit", held, hold, [&] { action("Edit1")->trigger(); }},
        {"line navigator delete", held, hold, [&] { form->wwDBNavigator33->BtnClick(TDBNavigator::Delete); }},
        {"line navigator +", held, hold, [&] { form->wwDBNavigator33->BtnClick(TDBNavigator::Insert); }},
        {"Erase button", held, hold, [&] { form->bbtnTrash1->click(); }},
        {"Process > Erase", held, hold, [&] { form->Erase1->trigger(); }},
        {"Back button", erased, erasedFolder, [&] { form->bbtnHold1->click(); }},
        {"Process > Back", erased, erasedFolder, [&] { form->Back1->trigger(); }},
        {"Paste Details", held, hold, [&] { form->Paste2->setEnabled(true); form->Paste2->trigger(); }},
    };
    for (const Path &path : paths) {
        SCOPED_TRACE(path.name);
        show(path.id, path.folder);
        env.dialogs().clear();
        // Spare answers are queued so that a path that wrongly asks for confirmation would go on
        // and change data, which the comparison below then catches.
        for (int i = 0; i < 4; ++i)
            env.dialogs().answer(ui::Yes);
        path.run();
        QCoreApplication::processEvents();
        // The refusal must be the very first message, before any question. value(0) gives an empty
        // text if there was none, so the check fails instead of crashing.
        EXPECT_EQ(env.dialogs().texts().value(0), "Access Denied -> Purchase Order Read-Only.")
            << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(stored(), before);
        // A dataset left in edit mode would carry over into the next path, so both are put back to
        // browsing. The casts give the list one common element type.
        for (db::Dataset *ds : {static_cast<db::Dataset *>(&form->dmPurchase().tblMLedger()),
                                static_cast<db::Dataset *>(&form->dmPurchase().tblSLedger())})
            if (ds->active() && ds->inEditMode())
                ds->cancel();
    }
}
