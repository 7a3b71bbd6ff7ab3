// Back and Erase ask their rights ("Allow To [Hold] Document" HOLDDC and
// "Allow To [Cancel] Document" CANCDC) in the posting engine itself, for
// every registered document kind: whatever calls the engine (the window's
// buttons, a batch, another window) a clerk without the right changes no
// status and is told why, asked a question or not. A kind the program's
// windows do not open is run on a plain document module of its letter, so
// that no registered kind goes unchecked.
#include "documents/DocumentPosting.h"
#include "shell/Session.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/EveryWindow.h"

namespace {

using documents::DocumentPosting;
using documents::PostingResult;
using documents::PostingSettings;
using documents::PostSender;
using testsupport::AgreeingDialogs;

class StatusRightsTest : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1InBothStores(env, 5);
    }

    void holdOnly(const QStringList &rights)
    {
        BeginSession(TSession(window->UserCode, window->UserGroup, QSet<QString>(rights.begin(), rights.end())));
    }
    QString status(const documents::DocumentKind &kind, const QString &id)
    {
        return db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM " + kind.headerTable + " WHERE S_ID = ?", {id})
            .toString()
            .trimmed();
    }

    // Erase and Back of a held document of the module's kind, each by a
    // clerk lacking its right and then by one holding it, from the window's
    // button (asked) and from a batch (quiet). Faults named by `name`.
    void checkKind(TdmStkMain &dm, const QString &name, QStringList &faults)
    {
        // the clerk's own rights come back after, for the next window
        const TSession clerk = CurrentSession();
        struct Restore {
            TSession session;
            ~Restore() { BeginSession(session); }
        } restore{clerk};
        const documents::DocumentKind kind = dm.kind();
        struct Change {
            const char *what;
            QString right;
            QString from, to;
        };
        const Change changes[] = {{"Erase", "CANCDC", "H", "T"}, {"Back", "HOLDDC", "T", "H"}};
        for (const PostSender sender : {PostSender::UpdateButton, PostSender::Batch}) {
            const PostingSettings settings = PostingSettings::ForSender(sender, PostingSettings::FromProgram());
            const QString by = sender == PostSender::Batch ? " from a batch" : " from the window";
            const QString id = heldDocumentWithP1(dm);
            if (id.isEmpty()) {
                faults << name + ": no held document could be made";
                return;
            }
            for (const Change &c : changes) {
                const QString what = name + " " + c.what + by;
                if (status(kind, id) != c.from) {
                    faults << what + ": the document is " + status(kind, id) + ", not " + c.from;
                    return;
                }
                const auto run = [&] {
                    return QString(c.what) == "Erase" ? DocumentPosting(dm, settings).Erase(id)
                                                      : DocumentPosting(dm, settings).Back(id);
                };
                QStringList every{"POSTDC", "HOLDDC", "CANCDC"};
                every.removeAll(c.right);
                {
                    AgreeingDialogs answers(&env.dialogs());
                    holdOnly(every);
                    const PostingResult result = run();
                    if (result != PostingResult::Refused)
                        faults << what + " without " + c.right + ": not refused (" + answers.shown.join(" | ") + ")";
                    if (status(kind, id) != c.from)
                        faults << what + " without " + c.right + ": the document became " + status(kind, id);
                    if (!answers.shown.contains(LevelDeniedText))
                        faults << what + " without " + c.right + ": the refusal was not shown (" +
                                      answers.shown.join(" | ") + ")";
                }
                {
                    // the refusal above is the right's: with it the same change runs
                    AgreeingDialogs answers(&env.dialogs());
                    holdOnly(every << c.right);
                    if (run() != PostingResult::Done || status(kind, id) != c.to)
                        faults << what + " with " + c.right + ": the document is " + status(kind, id) + " (" +
                                      answers.shown.join(" | ") + ")";
                }
            }
        }
    }
};

} // namespace

TEST_F(StatusRightsTest, BackAndEraseAskTheirRightsInTheEngineForEveryKind)
{
    QStringList faults;
    std::set<QString> letters = forEachDocumentKind([&](TfrmStkMain &form, const QString &name) {
        checkKind(form.dm(), name, faults);
    });
    const QStringList registered = documents::RegisteredLetters();
    for (const QString &letter : registered)
        if (!letters.count(letter)) {
            TdmStkMain dm(letter, env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            checkKind(dm, "kind " + letter + " (no window)", faults);
            letters.insert(letter);
        }
    EXPECT_GE(registered.size(), 11) << "registered document kinds";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
