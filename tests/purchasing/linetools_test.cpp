// The purchase order window's line tools and the rest of the window: the
// read-only refusals, the memo, the two Clear All commands, F.O.C., the
// currency "=", the order dialogs reached through their registry, printing
// through the kind's hook, GoToDocument, the position keys, the looked-up
// columns and colours, and the user-link restriction.
#include "tests/purchasing/PurchaseWindowFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/DocumentKind.h"
#include "documents/uni_StockW.h"
#include "tests/support/Races.h"

#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <thread>

using namespace purchasing;

namespace {

// Reads one grid cell through the model in the given role. The column is looked up by field name
// with columnOf, so callers need no column number; the role picks the text (default), the
// background colour or the font.
QVariant cell(const TfrmPurchase &form, int row, const QString &field, int role = Qt::DisplayRole)
{
    const QAbstractItemModel *model = form.wwDBGrid2->model();
    return model->index(row, columnOf(form, field)).data(role);
}

} // namespace

TEST_F(PurchaseWindowTest, ReadOnlyRefusesEveryChangingToolWhilePrintingWorks)
{
    addSupplier();
    addItem("P1");
    // The print at the end of the test depends on these rights: the next test opens the window
    // without any, and there a held order is refused.
    TfrmPurchase *form = open({"PURCHA", "READPO", "PRUNPS"});
    ASSERT_NE(form, nullptr);
    // the order is made by a module that may still write
    PurchaseSettings s = form->dmPurchase().Settings();
    // s is a local copy, so a change of readOnly reaches the module only with SetSettings. The
    // flag is off just long enough for order() to create the line that the refused commands must
    // then leave alone.
    s.readOnly = false;
    form->dmPurchase().SetSettings(s);
    const QString id = order(*form, {"P1"});
    s.readOnly = true;
    form->dmPurchase().SetSettings(s);
    PurchaseLineTools &tools = *form->lineTools;
    // Pairs a label with a call, so that one loop can check them all; the label is there to name
    // the failing command in the test output. The lambdas hold references to tools and form, which
    // outlive the loop.
    const std::vector<std::pair<const char *, std::function<void()>>> commands{
        {"F.O.C.", [&] { tools.FOCItem1Click(); }},
        {"memo", [&] { tools.PLUMemoEntry1Click(); }},
        {"Clear All Record", [&] { tools.ClearAllRecord1Click(); }},
        {"Clear All", [&] { tools.ClearAll1Click(); }},
        {"Item Entry Screen", [&] { tools.SuppliersItemEntry1Click(); }},
        {"Item Discount By %", [&] { tools.SubtotalDiscountBy1Click(false); }},
        {"Import Details From...", [&] { tools.RetrieveFromPDAPalm1Click(); }},
        {"Generate PO", [&] { tools.bbtnAutoGPOClick(); }},
        {"Purchase Adjustment", [&] { tools.PurchaseAdjustment1Click(); }},
        {"Change ETD/ETA/Quantity", [&] { tools.ChnageET1Click(); }},
        {"Paste", [&] { form->Paste1Click(); }},
    };
    // The dialogs are cleared before each command and the whole list is compared, not just the
    // last text. A command that asked its question or checked the supplier before refusing would
    // leave a second text and fail.
    for (const auto &[name, run] : commands) {
        env.dialogs().clear();
        run();
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Denied -> Purchase Order Read-Only."}) << name;
    }
    // Still the one line: neither of the Clear All commands removed it and Paste added none.
    EXPECT_EQ(lineCount(id), 1);
    // printing is no change: with the group's right a held order reaches the print hook
    int printed = 0;
    // Works on a copy of the registered kind and replaces the print dialog alone, so its other
    // members and the hooks are registered again as they were.
    documents::RegisteredKind kind = *documents::FindKind("P");
    kind.kind.printDialog = [&](const documents::PrintRequest &request) {
        EXPECT_EQ(request.document, &form->dmPurchase());
        EXPECT_FALSE(request.directPdfOnly);
        ++printed;
    };
    documents::RegisterKind(kind.kind, kind.hooks);
    env.dialogs().clear();
    form->bbtnPrintClick();
    // Exactly one call with no text shown: the read-only flag, still set here, neither blocks the
    // print nor adds a message.
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(PurchaseWindowTest, PrintingGoesThroughTheKindsHookAndLeavesClosedLinesOutOfAPostedOrder)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    // an installation without the order's print dialog
    const documents::RegisteredKind registered = *documents::FindKind("P");
    // The untouched copy in registered stays aside for the end of the test; the variants are made
    // from further copies.
    documents::RegisteredKind withoutDialog = registered;
    withoutDialog.kind.printDialog = nullptr;
    documents::RegisterKind(withoutDialog.kind, withoutDialog.hooks);
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1", "P2"});
    // a held order without the right to print held ones
    form->bbtnPrintClick();
    EXPECT_EQ(env.dialogs().last(), "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");
    // posted, with no print dialog registered
    setStatus(id, "P");
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'T' WHERE S_ID = ? AND S_SEQNO = 2", {id});
    // The status was changed by SQL behind the window's back, so the order is opened again in its
    // new folder before printing.
    ASSERT_TRUE(form->GoToDocument("P", id));
    env.dialogs().clear();
    form->bbtnPrintClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"});
    form->DirectPrintToPDF1Click();
    EXPECT_EQ(env.dialogs().last(), "Not available yet");

    QStringList seen;
    bool directOnly = false;
    documents::RegisteredKind kind = *documents::FindKind("P");
    // The hook walks the request's line table while the print call is still running. That is the
    // moment to see which lines are offered, because afterwards the grid has both rows again.
    kind.kind.printDialog = [&](const documents::PrintRequest &request) {
        db::Table &lines = request.document->tblSLedger();
        for (lines.first(); !lines.eof(); lines.next())
            seen << lines["S_PLUCODE"].asTrimmed();
        directOnly = request.directPdfOnly;
    };
    documents::RegisterKind(kind.kind, kind.hooks);
    form->bbtnPrintClick();
    EXPECT_EQ(seen, QStringList{"P1"});
    // the lines are whole again afterwards
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 2);
    // The hook appends to seen, so the P1 of the first print has to go before the second print is
    // counted.
    seen.clear();
    EXPECT_EQ(form->DirectPrintToPDF1->shortcut(), QKeySequence("Shift+P"));
    form->DirectPrintToPDF1Click();
    EXPECT_TRUE(directOnly);
    EXPECT_EQ(seen, (QStringList{"P1", "P2"}));
    // The registered hook refers to seen and directOnly, which end with this test, so the original
    // kind is put back.
    documents::RegisterKind(registered.kind, registered.hooks);
}

// Yes to the question after a posting prints the order as posted (from the
// "In Box"), then the clerk is back in the folder posted from; No prints nothing.
TEST_F(PurchaseWindowTest, YesToThePrintQuestionPrintsThePostedOrder)
{
    addSupplier();
    addItem("P1");
    // Switches on the question after posting; the loop below then answers it both ways.
    setup("PURCHASE_PROMT_PRINT_POSTED", "T");
    const documents::RegisteredKind registered = *documents::FindKind("P");
    QStringList printed;
    documents::RegisteredKind kind = registered;
    kind.kind.printDialog = [&](const documents::PrintRequest &request) {
        // Notes the order and its status at the moment of printing. An entry such as "id:P" shows
        // that the status was already P when the hook ran, so the posting comes before the print.
        const QString current = request.document->CurrentId;
        printed << current + ":" + request.document->Header(current).status.trimmed();
    };
    documents::RegisterKind(kind.kind, kind.hooks);
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    // No comes first, then Yes. Each pass needs an order of its own, since posting takes the
    // previous one out of hold.
    for (const ui::Button answer : {ui::No, ui::Yes}) {
        const QString id = order(*form, {"P1"});
        // Remembered before posting, because printing the posted order leads through another
        // folder and the row must be the same again at the end.
        const int folder = form->lvStockMainOL->currentRow();
        printed.clear();
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);   // the posting confirmed
        // Answers are used in the order they are queued: the Yes above goes to the posting's
        // confirmation, this one to the print question.
        env.dialogs().answer(answer);
        form->bbtnPost1Click();
        // Read after the click, so the expected text is built with the reference that the posted
        // header carries.
        const QString refNo = form->dmPurchase().Header(id).refNo.trimmed();
        // The posting has to succeed for the remaining checks to mean anything, so a failure stops
        // the test here and prints the dialogs that were shown.
        ASSERT_EQ(form->dmPurchase().Header(id).status.trimmed(), "P") << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_TRUE(env.dialogs().texts().contains("Do You Want to Print the Posted Purchase Order?\n\r\n\r"
                                                   "P.O Reference : " + refNo))
            << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(printed, answer == ui::Yes ? QStringList{id + ":P"} : QStringList{});
        EXPECT_EQ(form->lvStockMainOL->currentRow(), folder);
    }
    // The hook writes to the local list printed, so the original kind is registered again before
    // that list goes out of scope.
    documents::RegisterKind(registered.kind, registered.hooks);
}

TEST_F(PurchaseWindowTest, TheMemoAndFreeOfChargeWorkOnHeldLinesOnly)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1"});
    TdmPurchase &dm = form->dmPurchase();
    // With the item's cost of 3, quantity 10 and discount 1.5 give 10 x 3 - 1.5 = 28.5, the line
    // total checked after the memo.
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_QTY", 10));
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_COSTDISC", 1.5));
    // The figures were typed through the module, so the datasets are reloaded before the tools
    // work on the line.
    dm.RefreshDatasets();
    PurchaseLineTools &tools = *form->lineTools;
    // Takes the place of the memo dialog: the text is handed back through the reference, and true
    // means that the clerk accepted it.
    tools.memoEditor = [](QString &memo) {
        memo = "deliver before noon";
        return true;
    };
    tools.PLUMemoEntry1Click();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_MEMO FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString(), "deliver before noon");
    // the memo leaves the discounted total as it was
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 28.5);

    // F.O.C.: cost, discount and total 0, without a message
    env.dialogs().clear();
    tools.FOCItem1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    // The quantity is read along with the three amounts because F.O.C. must leave it at 10: the
    // goods still come, they just cost nothing.
    const db::Row line = db::rows(stk(), "SELECT S_COST, S_COSTDISC, S_COSTTOTAL, S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id})
                             .front();
    EXPECT_EQ(line.at(0).toDouble(), 0);
    EXPECT_EQ(line.at(1).toDouble(), 0);
    EXPECT_EQ(line.at(2).toDouble(), 0);
    EXPECT_EQ(line.at(3).toDouble(), 10);
    // The header total follows the line, from 28.5 down to 0.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 0);

    // in the Updated folder the memo names the folder
    setStatus(id, "P");
    // Row 2 is the Updated folder. The selection handler is called directly as well, so the test
    // does not rely on the row change to trigger it.
    form->lvStockMainOL->setCurrentRow(2);
    form->lvStockMainOLSelectItem(2);
    // The tools act on the current order, so the refusals below mean something only if the posted
    // order is the one selected.
    ASSERT_EQ(dm.CurrentId, id);
    env.dialogs().clear();
    tools.PLUMemoEntry1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid Hold Status !(Updated)"});
    // The same state is refused with a different text here: the memo names the folder, F.O.C. says
    // that only a held document can be edited.
    tools.FOCItem1Click();
    EXPECT_EQ(env.dialogs().last(), "Edit Denied !\r\nOnly Hold document can edit.");
}

// Another workstation posts the order the window still shows held: Ctrl+M,
// F12 (the line in edit, the posting made while its save commits) and the
// currency "=" leave the posted order as it was posted, with the
// changed-by-another-user text.
TEST_F(PurchaseWindowTest, LineToolsLeaveAnOrderPostedByAnotherWorkstation)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    TdmPurchase &dm = form->dmPurchase();
    PurchaseLineTools &tools = *form->lineTools;
    // A non-empty memo, so that a wrongly saved one would show up in expectAsPosted, which wants
    // the field empty.
    tools.memoEditor = [](QString &memo) {
        memo = "deliver before noon";
        return true;
    };
    // Posts the order through a second workstation's own module, so this window's datasets are not
    // told of it. The confirmation is off, as nobody is there to answer it.
    const auto postedByOther = [&](const QString &id) {
        testsupport::Workstation<TdmPurchase> other(env, "Other");
        documents::PostingSettings p;
        p.stockPost = "Y";
        p.confirm = false;
        EXPECT_EQ(documents::DocumentPosting(*other.dm, p).Update(id, "H"), documents::PostingResult::Done);
    };
    // Makes a held order whose total is 21 x 3 = 63. The currency is written to the header alone,
    // so the line's own currency stays empty until a conversion fills it. The refresh and locate
    // then put the window on this order while it is still held.
    const auto newOrder = [&] {
        const QString id = order(*form, {"P1"});
        EXPECT_TRUE(TypeIntoLine(dm, id, 1, "S_QTY", 21));
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1 WHERE S_ID = ?", {id});
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 63);
        return id;
    };
    // Each tool would leave its own trace: F.O.C. a cost and total of 0, Ctrl+M a memo, the
    // currency "=" a USD on the line. Checking all of these fields lets one helper serve the three
    // cases, and the changed-by-another-user text shows that the tool did not just stay silent.
    const auto expectAsPosted = [&](const QString &id, const char *what) {
        SCOPED_TRACE(what);
        const db::Row l = db::rows(stk(), "SELECT S_COST, S_COSTTOTAL, S_MEMO, S_CURRENCY, S_STATUS FROM STK_SLEDGER"
                                          " WHERE S_ID = ?",
                                   {id})
                              .front();
        EXPECT_DOUBLE_EQ(l.at(0).toDouble(), 3);
        EXPECT_DOUBLE_EQ(l.at(1).toDouble(), 63);
        EXPECT_TRUE(l.at(2).toString().isEmpty());
        EXPECT_TRUE(l.at(3).toString().trimmed().isEmpty());
        EXPECT_EQ(l.at(4).toString(), "P");
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 63);
        EXPECT_TRUE(env.dialogs().texts().contains(documents::DocumentChangedText))
            << env.dialogs().texts().join(" | ").toStdString();
    };

    {
        const QString id = newOrder();
        // The thread is joined at once, so the order is fully posted before the tool starts. The
        // window is not refreshed in between and still takes it for a held one.
        std::thread(testsupport::guarded("posting", [&] { postedByOther(id); })).join();
        env.dialogs().clear();
        // Goes through the menu action rather than the method, so the shortcut and its connection
        // are tested too.
        ASSERT_EQ(tools.PLUMemoEntry1->shortcut(), QKeySequence("Ctrl+M"));
        tools.PLUMemoEntry1->trigger();
        expectAsPosted(id, "Ctrl+M");
    }
    {
        const QString id = newOrder();
        std::thread(testsupport::guarded("posting", [&] { postedByOther(id); })).join();
        env.dialogs().clear();
        tools.SpeedButton1Click();
        expectAsPosted(id, "currency =");
    }
    {
        const QString id = newOrder();
        env.dialogs().clear();
        db::Table &lines = dm.tblSLedger();
        // The unsaved S_LABELQTY gives F12 something to save before its own change. It does not
        // enter the amounts, so cost 3 and total 63 remain the expected figures.
        lines.edit();
        lines["S_LABELQTY"].setValue(5);
        // Has to be in place before the action is triggered: the other workstation posts right
        // after the next save of lines. The order is thus still held when F12 starts and already
        // posted when F12 comes to write its zeros.
        testsupport::RightAfterNextSave poster(lines, "posting", [&] { postedByOther(id); });
        ASSERT_TRUE(tools.FOCItem1->isEnabled());
        tools.FOCItem1->trigger();
        expectAsPosted(id, "F12");
    }
}

TEST_F(PurchaseWindowTest, TheTwoClearAllCommands)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    PurchaseLineTools &tools = *form->lineTools;
    const QString id = order(*form, {"P1", "P2"});
    // "Clear All Record" asks first; No keeps the lines
    env.dialogs().answer(ui::No);
    form->ClearAllRecord1Click();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Clear All ?");
    EXPECT_EQ(lineCount(id), 2);
    env.dialogs().answer(ui::Yes);
    form->ClearAllRecord1Click();
    EXPECT_EQ(lineCount(id), 0);
    // With the lines gone the header total must be 0 as well, not the sum of the lines that were
    // there.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 0);

    // on an order that is not on hold it does nothing, without asking
    const QString posted = order(*form, {"P1"});
    setStatus(posted, "P");
    env.dialogs().clear();
    form->ClearAllRecord1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(lineCount(posted), 1);
    // the hidden "Clear All" leaves a posted order's lines as they were posted
    env.dialogs().answer(ui::Yes);
    // Unlike "Clear All Record", this command asks first and checks the status after the Yes, so a
    // posted order gets two texts: the question and then the refusal.
    tools.ClearAll1Click();
    EXPECT_EQ(env.dialogs().texts(),
              (QStringList{"Are You Sure Want to [CLEAR] All ?", "Edit Denied !\r\nOnly Hold document can edit."}));
    EXPECT_EQ(lineCount(posted), 1);
    // on a held order it clears them
    const QString held = order(*form, {"P1"});
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    tools.ClearAll1Click();
    // Comparing the complete list also fixes the order: one question, then the closing message.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are You Sure Want to [CLEAR] All ?", "[CLEAR] All done !"}));
    EXPECT_EQ(lineCount(held), 0);
    // ... but wants the supplier
    const QString noSupplier = order(*form, {"P1"});
    // The supplier is removed directly in the table and no refresh follows, so the command must
    // not rely on the supplier the window loaded earlier.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = '' WHERE S_ID = ?", {noSupplier});
    tools.ClearAll1Click();
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    EXPECT_EQ(lineCount(noSupplier), 1);
}

TEST_F(PurchaseWindowTest, OrderDialogsAreReachedThroughTheirRegistryAfterTheirChecks)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    PurchaseLineTools &tools = *form->lineTools;
    const QString id = order(*form, {"P1"});
    ASSERT_NE(tools.bbtnAutoGPO, nullptr);
    EXPECT_TRUE(tools.bbtnAutoGPO->isEnabled());

    // An empty function stands for a dialog that is not registered. The tool then answers "Not
    // available yet" instead of calling it.
    for (const QString &name : {GeneratePoTool, AdjustmentTool, ChangeEtdTool, StockHistoryTool})
        RegisterPurchaseTool(name, {});
    tools.bbtnAutoGPOClick();
    EXPECT_EQ(env.dialogs().last(), "Not available yet");
    QStringList opened;
    for (const QString &name : {GeneratePoTool, AdjustmentTool, ChangeEtdTool, StockHistoryTool})
        RegisterPurchaseTool(name, [&opened, name](const PurchaseToolRequest &request) {
            opened << name + ":" + request.id;
        });
    // Empties the registry again when the test ends, also when an ASSERT leaves it early. It is
    // declared after opened and therefore destroyed before it, so no handler is left pointing at a
    // dead list.
    struct Unregister {
        ~Unregister()
        {
            for (const QString &name : {GeneratePoTool, AdjustmentTool, ChangeEtdTool, StockHistoryTool})
                RegisterPurchaseTool(name, {});
        }
    } unregister;

    env.dialogs().clear();
    // Both of these work on a held order; the next two calls must not add to opened.
    tools.bbtnAutoGPOClick();
    tools.StockInformation1Click();
    // a held order is neither adjusted nor changed
    tools.PurchaseAdjustment1Click();
    tools.ChnageET1Click();
    EXPECT_EQ(opened, (QStringList{"Generate PO:" + id, "Stock Information:" + id}));
    // Two commands are refused but there is a single text, so one of them turns the held order
    // away without a message.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Denied."});

    // Posting turns the picture round: the adjustment and the change now open their dialogs, and
    // Generate PO is refused because it needs a held order.
    setStatus(id, "P");
    opened.clear();
    env.dialogs().clear();
    tools.PurchaseAdjustment1Click();
    tools.ChnageET1Click();
    tools.bbtnAutoGPOClick();
    EXPECT_EQ(opened, (QStringList{"Purchase Adjustment:" + id, "Change ETD/ETA/Quantity:" + id}));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});

    // an order without supplier is refused before the dialog
    const QString bare = form->dmPurchase().NewDocument();
    // NewDocument returns the id of a header without a supplier. It is made current by hand, since
    // the tools take their order from CurrentId.
    form->dmPurchase().CurrentId = bare;
    opened.clear();
    tools.bbtnAutoGPOClick();
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    tools.SuppliersItemEntry1Click();
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PurchaseWindowTest, TheCurrencyButtonConvertsEveryLineAtTheHeadersRates)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('USD', 'Dollar', 4.2, 1)");
    setup("SHOW_CURRENCY_DELIVERY", "T");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1", "P2"});
    TdmPurchase &dm = form->dmPurchase();
    ASSERT_TRUE(dm.FreeOfCharge(id, 2));
    // no local rate: nothing changes
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 0, S_FOREIGN = 4.2 WHERE S_ID = ?", {id});
    // Queries the table anew on each call, so the same helper serves before and after the button.
    // The order by S_SEQNO makes index 0 the P1 line and index 1 the free P2 line.
    const auto lines = [&] {
        return db::rows(stk(), "SELECT S_CURRENCY, S_LOCAL, S_FOREIGN, S_LOCALCOST, S_LOCALCOSTTOTAL FROM STK_SLEDGER"
                               " WHERE S_ID = ? ORDER BY S_SEQNO",
                        {id});
    };
    // Joins currency and local cost of each line into one text, so a single comparison shows that
    // neither changed on any line.
    const auto costs = [&] {
        QStringList values;
        for (const db::Row &r : lines())
            values << r.at(0).toString().trimmed() + "/" + QString::number(r.at(3).toDouble());
        return values;
    };
    const QStringList before = costs();
    // A local rate of 0 ends the conversion quietly: the values stay and no message appears.
    form->lineTools->SpeedButton1Click();
    EXPECT_EQ(costs(), before);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    db::exec(stk(), "UPDATE STK_MLEDGER SET S_LOCAL = 1 WHERE S_ID = ?", {id});
    // the button lies in the header, which takes input only while it is edited
    dm.RefreshDatasets();
    // Puts the header in edit so that the button is enabled, then uses a real click; the first
    // half of the test called the handler directly.
    dm.tblMLedger().edit();
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    form->SpeedButton1->click();
    // The button also ends the header's edit, so the clerk is not left with a half-open record
    // after the conversion.
    EXPECT_FALSE(dm.tblMLedger().inEditMode());
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    const auto after = lines();
    // Stops here if a line is missing, since the checks below index both rows.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].at(0).toString().trimmed(), "USD");
    EXPECT_DOUBLE_EQ(after[0].at(1).toDouble(), 1);
    EXPECT_DOUBLE_EQ(after[0].at(2).toDouble(), 4.2);
    EXPECT_NEAR(after[0].at(3).toDouble(), 12.6, 1e-9);   // 3 at 1 : 4.2
    // The line has a quantity of 1, so its local total equals the local unit cost: 3 x 4.2 / 1 =
    // 12.6.
    EXPECT_NEAR(after[0].at(4).toDouble(), 12.6, 1e-9);
    // a cost that converts to nothing is kept as 0.01
    EXPECT_DOUBLE_EQ(after[1].at(3).toDouble(), 0.01);
}

TEST_F(PurchaseWindowTest, GoToDocumentOpensTheFolderOfTheStatus)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString held = order(*form, {"P1"});
    const QString posted = order(*form, {"P1"});
    setStatus(posted, "P");
    // Starts in folder 0, so both later jumps, to row 2 for P and to row 1 for H, have to change
    // the folder themselves.
    form->lvStockMainOL->setCurrentRow(0);
    form->lvStockMainOLSelectItem(0);

    EXPECT_TRUE(form->GoToDocument("P", posted));
    EXPECT_EQ(form->lvStockMainOL->currentRow(), 2);
    EXPECT_EQ(form->dmPurchase().CurrentId, posted);
    EXPECT_TRUE(form->CancelDocument2->isEnabled());
    // the held order is not among the Updated folder's
    EXPECT_FALSE(form->GoToDocument("X", held));
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Not Found.");
    // The failed search has not moved the window away from the Updated folder.
    EXPECT_EQ(form->lvStockMainOL->currentRow(), 2);
    EXPECT_TRUE(form->GoToDocument("H", held));
    EXPECT_EQ(form->lvStockMainOL->currentRow(), 1);
    // It is not enough to open the right folder; the header table must also stand on the order
    // asked for.
    EXPECT_EQ(form->dmPurchase().tblMLedger()["S_ID"].asString(), held);
}

TEST_F(PurchaseWindowTest, MovingAColumnRecordsEveryPositionKey)
{
    addSupplier();
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    QHeaderView *header = form->wwDBGrid2->horizontalHeader();
    // Moving S_QTY to the front pushes the columns that stood before it one place to the right,
    // while those behind its old place stay put. Both effects are checked below.
    header->moveSection(columnOf(*form, "S_QTY"), 0);
    // Opened after the move, so it reads what the window wrote. Inside this test the name setup
    // hides the fixture's function of that name.
    ini::IniFile setup(env.path("Setup.ini"));
    const QStringList keys = setup.keys("PURCHASE_MODULE_POSITION");
    ASSERT_FALSE(keys.isEmpty());
    // One move records the whole layout, not just the moved column; otherwise S_PLUCODE, pushed
    // from 0 to 1, would return at its old place.
    EXPECT_EQ(keys.size(), 27);
    EXPECT_EQ(setup.readInteger("PURCHASE_MODULE_POSITION", "S_QTY", -1, -1, 1000), 0);
    EXPECT_EQ(setup.readInteger("PURCHASE_MODULE_POSITION", "S_PLUCODE", -1, -1, 1000), 1);
    // The key is in capitals although the field is called StockPack. The column lies behind the
    // old place of S_QTY, so its position is unchanged.
    EXPECT_EQ(setup.readInteger("PURCHASE_MODULE_POSITION", "STOCKPACK", -1, -1, 1000), columnOf(*form, "StockPack"));
}

TEST_F(PurchaseWindowTest, LookedUpColumnsColoursAndStruckOutLines)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    // A small "t" must switch the balances on just as "T" does; windowSettings is checked for it
    // below.
    setup("SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE", "t");
    // The movement row is for P1 alone. P2 has none, which gives the second line its empty
    // balance.
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_COMMIT_IN,"
                    " S_COMMIT_OUT, S_LPCOST, S_LPDATE) VALUES ('S01', 'P1', '1', 'P1-00', 8, 5, 2, 2.75, ?)",
             {QDateTime(QDate(2026, 3, 4), QTime(0, 0))});
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowSettings().balances);
    const QString id = order(*form, {"P1", "P2"});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'T' WHERE S_ID = ? AND S_SEQNO = 2", {id});
    form->dmPurchase().RefreshDatasets();
    QTableView *grid = form->wwDBGrid2;
    EXPECT_FALSE(grid->isColumnHidden(columnOf(*form, "Balance")));
    // The row above holds a last cost of 2.75, yet that column stays hidden: showing the balances
    // does not bring the cost into view.
    EXPECT_TRUE(grid->isColumnHidden(columnOf(*form, "LPCost")));
    EXPECT_EQ(cell(*form, 0, "Balance").toString().toDouble(), 8);
    EXPECT_EQ(cell(*form, 0, "CommitIn").toString().toDouble(), 5);
    EXPECT_EQ(cell(*form, 0, "CommitOut").toString().toDouble(), 2);
    EXPECT_EQ(cell(*form, 0, "LPDate").toString(), "04/03/2026");
    EXPECT_EQ(cell(*form, 0, "Alu").toString(), "ALU-P1");
    EXPECT_EQ(cell(*form, 0, "StockPack").toString(), "PCS");
    EXPECT_EQ(cell(*form, 1, "Balance").toString(), QString());   // no balance row
    EXPECT_EQ(cell(*form, 0, "Balance", Qt::BackgroundRole).value<QColor>(), QColor(Qt::cyan));
    EXPECT_EQ(cell(*form, 0, "S_LOCALCOST", Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 0));
    // An invalid value means that the model sets no colour, so the grid paints its normal
    // background.
    EXPECT_FALSE(cell(*form, 0, "S_QTY", Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell(*form, 0, "S_QTY", Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_TRUE(cell(*form, 1, "S_QTY", Qt::FontRole).value<QFont>().strikeOut());
}

TEST_F(PurchaseWindowTest, AUserWithItemLinksSeesOnlyHisOrders)
{
    addSupplier();
    addItem("P1");
    // Runs the whole check twice: first the user decides which orders are listed, then the group.
    for (const bool byGroup : {false, true}) {
        setup("VIEW_DOCUMENT_BY_USERGROUP", byGroup ? "T" : "F");
        UserLinkType = 1;
        UserLinkFilter = "(M_Brand='B01')";
        UserLinkCodes = "('B01')";
        TfrmPurchase *form = open();
        ASSERT_NE(form, nullptr);
        TdmPurchase &dm = form->dmPurchase();
        const QString mine = order(*form, {"P1"});
        const QString other = order(*form, {"P1"});
        // The two orders mirror each other. By user, mine has U1 and other has U9 but carries G1
        // in the group column; by group it is the other way round. A filter on the wrong column
        // would therefore list exactly the wrong order.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SALESPERSON = ?, S_APPROVE_NAME_1 = ? WHERE S_ID = ?",
                 {byGroup ? "U9" : "U1", byGroup ? "G1" : "G9", mine});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SALESPERSON = ?, S_APPROVE_NAME_1 = ? WHERE S_ID = ?",
                 {byGroup ? "U1" : "U9", byGroup ? "G9" : "G1", other});
        form->lvStockMainOLSelectItem(1);
        QStringList listed;
        db::Table &headers = dm.tblMLedger();
        for (headers.first(); !headers.eof(); headers.next())
            listed << headers["S_ID"].asString();
        EXPECT_EQ(listed, QStringList{mine}) << byGroup;
        // The item list is restricted as well: the user's filter goes in brackets in front of the
        // two matrix conditions, so an "or" inside it could not weaken them.
        EXPECT_EQ(dm.tblStock().filter(), "((M_Brand='B01')) and (M_CS_Row >= 0) and (M_CS_Col >= 0)");
        window->CloseAllForm1Click();
        // Closed windows are deleted through a deferred event, and no event loop runs here to
        // deliver it. Sending it now removes the first form before the next pass opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both tables are emptied so that the second pass lists its own orders and not those of
        // the first.
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        db::exec(stk(), "DELETE FROM STK_MLEDGER");
    }
}

TEST_F(PurchaseWindowTest, PickingFromTheItemListAddsALineEachTimeAndAMatrixOpensItsDialog)
{
    addSupplier();
    addItem("P1");
    // Row and column -1 mark the head of a matrix, whose pick must open the matrix dialog instead
    // of adding a line.
    addItem("CS1", "CS", -1, -1);
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    PurchaseLineTools &tools = *form->lineTools;
    const QString id = order(*form, {});
    // the lines change on a held order with its supplier only
    form->ApplyLineGridEditability();
    EXPECT_TRUE(tools.LookupComboDg1->isEnabled());
    EXPECT_TRUE(form->wwDBNavigator33->isEnabled());
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = '' WHERE S_ID = ?", {id});
    // The supplier was removed by SQL, so the datasets are reloaded first;
    // ApplyLineGridEditability then works out the state of the controls anew.
    form->dmPurchase().RefreshDatasets();
    form->ApplyLineGridEditability();
    EXPECT_FALSE(tools.LookupComboDg1->isEnabled());
    EXPECT_FALSE(form->wwDBNavigator33->isEnabled());
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    EXPECT_EQ(tools.LookupComboDg1CloseUp("P1", 0, 0), 1);
    EXPECT_EQ(tools.LookupComboDg1CloseUp("P1", 0, 0), 2);
    EXPECT_EQ(lineCount(id), 2);
    QString matrixOf;
    // Stands for a matrix dialog that the clerk cancels: it notes which order and item it was
    // opened for and returns false. The pick then returns 0 and the order keeps its two lines.
    tools.matrixDialog = [&](const QString &doc, const QString &parent) {
        matrixOf = doc + "/" + parent;
        return false;
    };
    EXPECT_EQ(tools.LookupComboDg1CloseUp("CS1", -1, -1), 0);
    EXPECT_EQ(matrixOf, id + "/CS1");
    EXPECT_EQ(lineCount(id), 2);
}

TEST_F(PurchaseWindowTest, CopyAndPasteGoThroughTheLineClipboard)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString empty = order(*form, {});
    // An order without lines gives nothing to copy, so the command says so.
    form->Copy1Click();
    EXPECT_EQ(env.dialogs().last(), "Copy Record Not Available !");
    const QString source = order(*form, {"P1", "P2"});
    ASSERT_TRUE(TypeIntoLine(form->dmPurchase(), source, 2, "S_QTY", 4));
    form->Copy1Click();
    EXPECT_TRUE(form->Paste1->isEnabled());

    // the target must name its supplier first
    const QString target = form->dmPurchase().NewDocument();
    form->dmPurchase().CurrentId = target;
    form->Paste1Click();
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    EXPECT_EQ(lineCount(target), 0);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {target});
    // No second copy is made, so the refused paste above must have left the clipboard's lines in
    // place.
    form->Paste1Click();
    const auto lines =
        db::rows(stk(), "SELECT S_PLUCODE, S_QTY, S_COST, S_COSTTOTAL FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {target});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].at(0).toString().trimmed(), "P2");
    EXPECT_DOUBLE_EQ(lines[1].at(1).toDouble(), 4);
    EXPECT_DOUBLE_EQ(lines[1].at(2).toDouble(), 3);   // priced afresh: the item's order cost
    EXPECT_DOUBLE_EQ(lines[1].at(3).toDouble(), 12);
    // The first order is still empty: the paste went into the current order alone.
    EXPECT_EQ(lineCount(empty), 0);
}
