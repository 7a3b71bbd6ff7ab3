// The contract the kinds post through: several open documents of one kind,
// each printing through its own module; the one PDF path rule; a header
// value a hook changes during a posting is written with the header; Back
// and Erase cover the databases the kind's posting covers; the common
// checks in the kind's order; the posting's settings reach the hooks.
#include "DocumentFixture.h"

#include "documents/OpenDocuments.h"
#include "documents/WindowCommands.h"
#include "documents/dlg_DocumentPrint.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

using namespace documents;

namespace {
// The DocumentTest fixture with the posting covering the application database too. It serves hooks
// that write there and need their write undone together with the stock database's.
class CoveringDocumentTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }
};
} // namespace

TEST_F(DocumentTest, EveryOpenDocumentOfAKindPrintsThroughItsOwnModule)
{
    const QString root = env.path("pdf");
    // The year folder is made beforehand, at the place where the path rule will put this kind's
    // copies.
    QDir().mkpath(root + "/Y" + QString::number(QDate::currentDate().year()) + "/Adjustment");
    PostingSettings s = settings();
    s.pdfFolder = root;

    auto second = std::make_unique<TdmStkMain>("A", sys(), app(), stk());
    // The list keeps the order of opening. Activating a module changes which one is current, as
    // the next checks show.
    EXPECT_EQ(OpenDocumentsOf("A"), (std::vector<TdmStkMain *>{dm.get(), second.get()}));
    EXPECT_EQ(OpenDocumentOf("A"), second.get()) << "the last opened is the current one";
    ActivateOpenDocument("A", dm.get());
    EXPECT_EQ(OpenDocumentOf("A"), dm.get()) << "the window worked in last is the current one";

    // each window posts its own document and its copy is printed through it
    const QString first = documentWith({1});
    const QString other = second->NewDocument();
    ASSERT_TRUE(second->AddLines(other, "H", {testkind::Line("P2", 2)}));
    // The second module posts first, so printedBy must read second, then dm. A print sent to
    // whichever window is current would give dm twice, as dm was activated above.
    ASSERT_EQ(DocumentPosting(*second, s).Update(other), PostingResult::Done);
    ASSERT_EQ(DocumentPosting(*dm, s).Update(first), PostingResult::Done);
    EXPECT_EQ(hooks->printedBy, (std::vector<TdmStkMain *>{second.get(), dm.get()}));

    // closing one leaves the other open and printing
    second.reset();
    // Destroying a module takes it off the list, so no pointer to a closed document is left and dm
    // remains the current one.
    EXPECT_EQ(OpenDocumentsOf("A"), std::vector<TdmStkMain *>{dm.get()});
    EXPECT_EQ(OpenDocumentOf("A"), dm.get());
    const QString third = documentWith({1});
    ASSERT_EQ(DocumentPosting(*dm, s).Update(third), PostingResult::Done);
    EXPECT_EQ(hooks->printedBy.back(), dm.get());
    EXPECT_TRUE(hooks->printed.back().endsWith(third + ".pdf"));
    dm.reset();
    EXPECT_EQ(OpenDocumentOf("A"), nullptr);
}

TEST(DocumentPdfPathTest, OneRuleForTheEngineAndThePrintDialogs)
{
    // The year and the kind's folder name form the fixed middle of each path: root, "/Y2026",
    // "/Adjustment/", then the id with ".pdf". Outer blanks of the root are dropped, inner ones
    // kept, and backslashes become slashes.
    const QString year = "/Y2026/Adjustment/";
    const struct {
        const char *root;
        QString file;   // for the id "S01-A-1"
    } cases[] = {
        {"/data/pdf", "/data/pdf" + year + "S01-A-1.pdf"},
        {"  /data/pdf  ", "/data/pdf" + year + "S01-A-1.pdf"},   // blanks around the root
        {"/data/my pdf", "/data/my pdf" + year + "S01-A-1.pdf"},  // a blank inside it
        {"C:\\Shop\\PDF ", "C:/Shop/PDF" + year + "S01-A-1.pdf"},
        {"   ", ""},   // blank: no copy, never a folder beside the program
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DocumentPdfFile(c.root, 2026, "Adjustment", "S01-A-1"), c.file) << c.root;
        // DocumentPdfPath must agree with DocumentPdfFile on each root. Its last argument is null
        // here, so the blank roots have to come back as an empty path without it.
        EXPECT_EQ(DocumentPdfPath(c.root, 2026, "Adjustment", "S01-A-1", nullptr), c.file) << c.root;
    }
    QString refusal;
    // An id that would climb out of the kind's folder gives an empty path, and the reason comes
    // back through the last argument.
    EXPECT_EQ(DocumentPdfFile("/data/pdf", 2026, "Adjustment", "../x", &refusal), "");
    EXPECT_TRUE(refusal.startsWith("PDF Not Created !")) << refusal.toStdString();
}

TEST_F(DocumentTest, TheEnginesPdfFileFollowsTheSameRuleOnARootWithBlanks)
{
    PostingSettings s = settings();
    // Two blanks on each side of the root, which must not end up in the folder name.
    s.pdfFolder = "  " + env.path("pdf") + "  ";
    DocumentPosting posting(*dm, s);
    EXPECT_EQ(posting.PdfFile("S01-A-7", 2026), DocumentPdfPath(s.pdfFolder, 2026, "Adjustment", "S01-A-7", nullptr));
    EXPECT_EQ(posting.PdfFile("S01-A-7", 2026), env.path("pdf") + "/Y2026/Adjustment/S01-A-7.pdf");
    // and the posting writes its copy there
    const QString id = documentWith({1});
    // The checks above pass 2026 themselves, but the copy of a document made now is filed under
    // the current year, so the folder is made for that year.
    QDir().mkpath(env.path("pdf") + "/Y" + QString::number(QDate::currentDate().year()) + "/Adjustment");
    ASSERT_EQ(posting.Update(id), PostingResult::Done);
    EXPECT_EQ(hooks->printed, QStringList{posting.PdfFile(id, QDate::currentDate().year())});
}

namespace {
// Changes header values while posting, as a kind numbering its document or
// taking an account code would.
class HeaderChangingHooks : public testkind::AddQuantityHooks {
public:
    void beforePostingLines(PostingContext &context, bool) override
    {
        // The invoice number is built from the document's own number: a refNo of 0000000001 gives
        // INV-0000000001. The trim keeps padding out of the result.
        context.header.invoiceNo = "INV-" + context.header.refNo.trimmed();
        context.header.acctCode = "ACC9";
    }
    void postLine(PostingContext &context, const LedgerLine &line) override
    {
        AddQuantityHooks::postLine(context, line);
        // Set while a line is being posted, after the base hook has added the quantity. It reaches
        // the table only if the header is written after the lines, which the test below relies on.
        context.header.customer = "C-LAST";
    }
};
// Writes into the application database on Back and Erase, failing on demand.
class ApplicationOnBackHooks : public testkind::AddQuantityHooks {
public:
    // Switched between calls by the test, so one registered object serves both the failing and the
    // passing runs.
    bool fail = false;
    // Erase leaves "T" and Back leaves "H" in the item's remark, the same letters the document's
    // status takes, so the remark tells which of the two was committed last.
    void afterErase(PostingContext &context) override { write(context, "T"); }
    void afterBack(PostingContext &context) override { write(context, "H"); }

private:
    void write(PostingContext &context, const QString &mark)
    {
        // The update runs before the throw on purpose. A failure ahead of it would leave nothing
        // to roll back and the test would prove nothing.
        db::exec(context.app, "UPDATE MAS_STOCK SET M_REMARK = ? WHERE M_PLUCODE = 'P1'", {mark});
        if (fail)
            throw std::runtime_error("refused");
    }
};
} // namespace

TEST_F(DocumentTest, AHeaderValueAHookChangesIsWrittenWithTheHeader)
{
    auto changing = std::make_shared<HeaderChangingHooks>();
    RegisterKind(testkind::Kind(), changing);
    // This module is opened after the changing hooks are registered, and the posting goes through
    // it and not through the fixture's dm.
    TdmStkMain posting("A", sys(), app(), stk());
    const QString id = documentWith({1, 2});
    ASSERT_EQ(DocumentPosting(posting, settings()).Update(id), PostingResult::Done);
    // Read from the table and not from the posting's context, so the values are known to be stored
    // and not merely changed in memory.
    const db::Row header =
        db::rows(stk(), "SELECT S_INVOICENO, S_ACCTCODE, S_CUSTOMER, S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id})
            .front();
    const QString refNo = posting.Header(id).refNo.trimmed();
    EXPECT_EQ(header.at(0).toString().trimmed(), "INV-" + refNo);
    EXPECT_EQ(header.at(1).toString().trimmed(), "ACC9");
    EXPECT_EQ(header.at(2).toString().trimmed(), "C-LAST");
    EXPECT_EQ(header.at(3).toString(), "P");
    // The registry outlives the test, so the fixture's hooks are put back in place of the local
    // ones.
    RegisterKind(testkind::Kind(), hooks);
}

TEST_F(CoveringDocumentTest, BackAndEraseCoverTheApplicationDatabaseWhereThePostingDoes)
{
    auto writing = std::make_shared<ApplicationOnBackHooks>();
    RegisterKind(testkind::Kind(true), writing);
    TdmStkMain module("P", sys(), app(), stk());
    const QString id = documentWith({1});
    // Queries the database at each call, so each check sees what was committed and no value kept
    // from before.
    const auto remark = [this] {
        return db::scalar(app(), "SELECT M_REMARK FROM MAS_STOCK WHERE M_PLUCODE = 'P1'").toString();
    };
    // a failing Erase takes its application write back with the status
    writing->fail = true;
    // The hook has already written "T" when it throws. An empty remark and status H afterwards
    // mean that both databases went back together.
    EXPECT_EQ(DocumentPosting(module, settings()).Erase(id), PostingResult::RolledBack);
    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(remark(), "") << "the application's write went back with the stock's";
    writing->fail = false;
    ASSERT_EQ(DocumentPosting(module, settings()).Erase(id), PostingResult::Done);
    EXPECT_EQ(remark(), "T");
    writing->fail = true;
    // The document is now erased, so Back has something to restore. Its "H" is rolled back, which
    // leaves both the status and the remark at the "T" of the successful Erase.
    EXPECT_EQ(DocumentPosting(module, settings()).Back(id), PostingResult::RolledBack);
    EXPECT_EQ(status(id), "T");
    EXPECT_EQ(remark(), "T");
    writing->fail = false;
    ASSERT_EQ(DocumentPosting(module, settings()).Back(id), PostingResult::Done);
    EXPECT_EQ(remark(), "H");
    RegisterKind(testkind::Kind(true), hooks);
}

namespace {
// A kind whose party must be set before its lines are tested; remembers
// how the posting runs.
class PartyHooks : public testkind::AddQuantityHooks {
public:
    // Copies of the settings, one for each call of the hook, so they can be examined after the
    // posting and its context are gone.
    std::vector<PostingSettings> seen;
    bool checkHeaderBeforeLines(const PostingContext &context) override
    {
        seen.push_back(context.settings);
        if (!context.header.supplier.trimmed().isEmpty())
            return true;
        // The refusal itself does not depend on quiet; only the message does. A batch run is still
        // stopped, but without a dialog.
        if (!context.settings.quiet)
            ui::showError("Supplier Code Empty !");
        return false;
    }
};
} // namespace

TEST_F(DocumentTest, TheCommonChecksRunInTheKindsOrderAndTheHooksSeeHowThePostingRuns)
{
    auto party = std::make_shared<PartyHooks>();
    DocumentKind kind = testkind::Kind();
    RegisterKind(kind, party);
    // It fails both the header check and the line check, so the one message shown tells which of
    // them ran first.
    const QString empty = dm->NewDocument();   // neither a supplier nor a line
    {
        TdmStkMain module("A", sys(), app(), stk());
        env.dialogs().clear();
        EXPECT_EQ(DocumentPosting(module, settings()).Update(empty), PostingResult::Refused);
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Supplier Code Empty !"}) << "the party comes before the lines";
        // One entry means the hook was asked once for this posting, and the next check reads the
        // settings of that call.
        ASSERT_EQ(party->seen.size(), 1u);
        EXPECT_EQ(party->seen.back().sender, PostSender::UpdateButton);

        // a batch run: the hooks are told through the posting, and say nothing
        PostingSettings batch = PostingSettings::ForSender(PostSender::Batch, settings());
        // Set on top of what ForSender gives for a batch, since this is the switch the hook looks
        // at before it shows a message.
        batch.quiet = true;
        env.dialogs().clear();
        EXPECT_EQ(DocumentPosting(module, batch).Update(empty), PostingResult::Refused);
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
        EXPECT_TRUE(party->seen.back().batch());
        EXPECT_FALSE(party->seen.back().confirm);
    }
    // a kind that places the test for lines first
    kind.updateChecks = {PostingCheck::Reference, PostingCheck::Lines, PostingCheck::Header};
    RegisterKind(kind, party);
    {
        TdmStkMain module("A", sys(), app(), stk());
        env.dialogs().clear();
        EXPECT_EQ(DocumentPosting(module, settings()).Update(empty), PostingResult::Refused);
        EXPECT_EQ(env.dialogs().texts(), QStringList{NoItemText});
    }
    RegisterKind(testkind::Kind(), hooks);
}

TEST(PostingSettingsTest, TheSendersSwitches)
{
    PostingSettings base;
    // Not one of the sender's switches, so ForSender must carry it over from the base settings
    // unchanged for each sender.
    base.stockPost = "Y";
    const struct {
        PostSender sender;
        bool confirm, dateMessage, stopAfterChecks;
    } cases[] = {
        {PostSender::UpdateButton, true, true, false},
        {PostSender::Batch, false, false, false},
        {PostSender::Other, false, false, true},
    };
    for (const auto &c : cases) {
        // UpdateButton asks and shows the date message, Batch does neither but still posts, and
        // Other goes no further than the checks.
        const PostingSettings s = PostingSettings::ForSender(c.sender, base);
        EXPECT_EQ(s.sender, c.sender);
        EXPECT_EQ(s.confirm, c.confirm);
        EXPECT_EQ(s.dateMessage, c.dateMessage);
        EXPECT_EQ(s.stopAfterChecks, c.stopAfterChecks);
        EXPECT_EQ(s.stockPost, "Y");
    }
}

TEST(WindowCommandsTest, OneRegistryKeyedByOwnerNameAndType)
{
    using Command = std::function<int(int)>;
    // Both owners use the name "Twice" with different factors, so 3 gives 6 for one and 60 for the
    // other. A registry keyed by name alone would return the same function for both.
    RegisterWindowCommand("TfrmOne", "Twice", Command([](int v) { return 2 * v; }));
    RegisterWindowCommand("TfrmTwo", "Twice", Command([](int v) { return 20 * v; }));
    ASSERT_TRUE(FindWindowCommand<Command>("TfrmOne", "Twice"));
    EXPECT_EQ((*FindWindowCommand<Command>("TfrmOne", "Twice"))(3), 6);
    EXPECT_EQ((*FindWindowCommand<Command>("TfrmTwo", "Twice"))(3), 60) << "owners are kept apart";
    // Asking with another signature finds nothing, so a caller never gets a function it would call
    // with the wrong arguments.
    EXPECT_EQ(FindWindowCommand<std::function<void()>>("TfrmOne", "Twice"), nullptr) << "found only with its type";
    // a name registered again is replaced; an empty function removes it
    RegisterWindowCommand("TfrmOne", "Twice", Command([](int v) { return v + v + 1; }));
    EXPECT_EQ((*FindWindowCommand<Command>("TfrmOne", "Twice"))(3), 7);
    // The registry outlives the test, so both commands are removed by its end: this one by an
    // empty function, the other by UnregisterWindowCommand.
    RegisterWindowCommand("TfrmOne", "Twice", Command());
    EXPECT_EQ(FindWindowCommand<Command>("TfrmOne", "Twice"), nullptr);
    UnregisterWindowCommand("TfrmTwo", "Twice");
    EXPECT_EQ(FindWindowCommand<Command>("TfrmTwo", "Twice"), nullptr);
}

TEST(WindowCommandsTest, PartsRunOnceEachInTheOrderFirstRegistered)
{
    QStringList ran;
    // The parts hold a reference to the local list ran. They must be taken out of the registry
    // before the test returns, or a later install would write to a dead object.
    RegisterWindowPart("TfrmParts", "Tools", [&](QWidget &) { ran << "tools"; });
    RegisterWindowPart("TfrmParts", "Imports", [&](QWidget &) { ran << "imports"; });
    RegisterWindowPart("TfrmParts", "Tools", [&](QWidget &) { ran << "tools again"; });   // replaces, keeps its place
    QWidget window;
    InstallWindowParts("TfrmParts", window);
    // The replaced "Tools" part runs once, with its new function, and still ahead of "Imports",
    // though it was registered last.
    EXPECT_EQ(ran, (QStringList{"tools again", "imports"}));
    // An empty function removes a part, as it does a command, so the second install runs nothing.
    RegisterWindowPart("TfrmParts", "Tools", {});
    RegisterWindowPart("TfrmParts", "Imports", {});
    ran.clear();
    InstallWindowParts("TfrmParts", window);
    EXPECT_TRUE(ran.isEmpty());
}
