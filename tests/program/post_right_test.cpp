// The right to post ("Allow To [Post] Document") is the posting's own test.
// A clerk holding every right of the main window's commands but that one
// opens every document window, and with a held document of its kind shown
// in the Hold folder triggers every command the window offers him (its
// batch commands among them) and its Update, which the window hides from
// him: nothing is posted or locked anywhere, no balance moves, and the
// refusal is shown.
#include "documents/DocumentPosting.h"
#include "shell/Session.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/EveryWindow.h"

namespace {

using testsupport::AgreeingDialogs;

class PostRightTest : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        ASSERT_FALSE(CurrentSession().HasAccess(documents::PostRight));
        AddItemP1InBothStores(env, 5);
        db::exec(env.db("POSSTK"), "UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'Y'");
        showMainWindow(738);
    }

    // A held document of the window's kind with one line, its party,
    // destination and currency filled; empty when it could not be made.
    QString heldDocument(TdmStkMain &dm)
    {
        return heldDocumentWithP1(dm, {{"S_CURRENCY", "USD"}, {"S_LOCAL", 4.0}, {"S_FOREIGN", 1.0}, {"S_INVOICENO", "INV1"}});
    }
    static bool showHeld(TfrmStkMain &form, const QString &id) { return showDocument(form, documents::Folder::Hold, id); }
    // What a posting would change: every header no longer held (and not
    // erased) of the kind's table and of the ledger, and the balances.
    QStringList postedAndBalances(const documents::DocumentKind &kind)
    {
        QStringList out;
        db::Database stk = env.db("POSSTK");
        for (const QString &table : QStringList{kind.headerTable, "STK_MLEDGER"})
            for (const db::Row &r : db::rows(stk, "SELECT S_ID, S_STATUS FROM " + table +
                                                      " WHERE S_STATUS IN ('P', 'L') ORDER BY S_ID"))
                out << table + " " + r.at(0).toString().trimmed() + " " + r.at(1).toString();
        for (const db::Row &r : db::rows(stk, "SELECT S_STORE, S_BALANCE, S_AVGCOST FROM STK_MOVEMENT ORDER BY S_STORE, S_PLULINKID"))
            out << "balance " + r.at(0).toString() + " " + r.at(1).toString() + " " + r.at(2).toString();
        return out;
    }
};

} // namespace

TEST_F(PostRightTest, NoCommandOfAnyDocumentWindowPostsForAUserWithoutTheRight)
{
    QStringList faults;
    int windows = 0, triggered = 0;
    for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
        AgreeingDialogs answers(&env.dialogs());
        QPointer<TfrmStkMain> form = openDocumentWindow(*c);
        if (!form)
            continue;
        ++windows;
        const QString name = c->className;
        const documents::DocumentKind kind = form->dm().kind();
        const QString id = heldDocument(form->dm());
        if (id.isEmpty() || !showHeld(*form, id)) {
            faults << name + ": no held document to show";
            form->close();
            continue;
        }
        const QStringList before = postedAndBalances(kind);
        answers.shown.clear();
        for (const auto &[command, label] : commandsOf(*form)) {
            if (!form)
                break;
            if (!command || !showHeld(*form, id))
                continue;
            // the window's Update also where the window hides it from this
            // user, as a path around the hiding would reach it
            const bool update = command == form->Update1 || command == form->bbtnPost1;
            if (!runCommand([&] { return trigger(*form, command, update); }, name + " / " + label, faults))
                continue;
            ++triggered;
            const QStringList after = postedAndBalances(kind);
            if (after != before)
                faults << name + " / " + label + ": " + before.join(", ") + " -> " + after.join(", ");
            if (form)
                closeOthers(*form);
        }
        if (!answers.shown.contains(LevelDeniedText))
            faults << name + ": the refusal was never shown";
        if (form) {
            form->close();
            settle();
        }
        window->CloseAllForm1Click();
        settle();
    }
    EXPECT_GE(windows, 11) << "document windows opened";
    EXPECT_GT(triggered, windows * 10) << "commands triggered";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// With the right, the window's Update posts: the refusal above is the
// right's, not the fixture's.
TEST_F(PostRightTest, TheSameClerkWithTheRightPostsFromTheWindow)
{
    grant({documents::PostRight});
    auto *form = qobject_cast<TfrmStkMain *>(window->RunCommand("biStockTakeClick"));
    ASSERT_TRUE(form);
    const QString id = heldDocument(form->dm());
    ASSERT_TRUE(showHeld(*form, id));
    AgreeingDialogs answers(&env.dialogs());
    form->Update1->trigger();
    settle();
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "P")
        << answers.shown.join(" | ").toStdString();
}
