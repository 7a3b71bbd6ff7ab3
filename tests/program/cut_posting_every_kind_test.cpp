// A posting whose commit is cut, for the kind of every document window the
// main window opens: cut before the commit is sent, the document stays held,
// nothing moves and the clerk is told it was not posted; cut after every
// database committed with only the answer lost, the document is posted, its
// stock moved exactly as a posting left alone moves it, and the clerk is
// told it was posted. Never the other way round, whatever databases the
// kind's transaction covers.
#include "documents/DocumentPosting.h"
#include "platform/db/Limbo.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "tests/support/EveryWindow.h"

#include <cmath>
#include <map>
#include <set>

namespace {

// The quantity counters of a balance row a posting moves.
const QStringList Counters{"S_BALANCE",  "S_COMMIT_IN", "S_COMMIT_OUT", "S_TRANSIT_IN", "S_TRANSIT_OUT",
                           "S_ADJUST",   "S_PROIN",     "S_PROOUT",     "S_RETURN",     "S_TRFIN",
                           "S_TRFOUT",   "S_RECEIVE",   "S_DELIVERY"};

using Counts = std::map<QString, double>;   // "store column" -> value

class CutPostingEveryKind : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"POSTDC"});
        AddItemP1InBothStores(env, 5);
        before = db::adminLogin();
        // the recovery reads the engine's own lists of the cut transaction
        db::setAdminLogin({"SYSDBA", QString()});
        db::setLockTimeout(2);
    }
    void TearDown() override
    {
        db::cutNextCommit(db::CommitCut::None, db::Database());
        db::setAdminLogin(before);
        db::setLockTimeout(10);
        EveryWindowTest::TearDown();
    }

    Counts counts()
    {
        Counts out;
        for (const db::Row &r : db::rows(env.db("POSSTK"), "SELECT S_STORE, " + Counters.join(", ") +
                                                               " FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'"))
            for (int i = 0; i < Counters.size(); ++i)
                out[r.at(0).toString().trimmed() + " " + Counters.at(i)] = r.at(i + 1).toDouble();
        return out;
    }
    static Counts moved(const Counts &from, const Counts &to)
    {
        Counts out;
        for (const auto &[key, value] : to) {
            const auto was = from.find(key);
            const double d = value - (was == from.end() ? 0.0 : was->second);
            if (std::abs(d) > 1e-9)
                out[key] = d;
        }
        for (const auto &[key, value] : from)
            if (!to.count(key) && std::abs(value) > 1e-9)
                out[key] = -value;
        return out;
    }
    static QString text(const Counts &c)
    {
        QStringList parts;
        for (const auto &[key, value] : c)
            parts << key + " " + QString::number(value);
        return parts.join(", ");
    }
    QString status(const documents::DocumentKind &kind, const QString &id)
    {
        return db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM " + kind.headerTable + " WHERE S_ID = ?", {id})
            .toString()
            .trimmed();
    }
    documents::PostingResult post(TdmStkMain &dm, const QString &id)
    {
        // the posting's question and any the kind asks on its way
        for (int i = 0; i < 4; ++i)
            env.dialogs().answer(ui::Yes);
        env.dialogs().clear();
        return documents::DocumentPosting(dm, documents::PostingSettings::ForSender(
                                                  documents::PostSender::UpdateButton,
                                                  documents::PostingSettings::FromProgram()))
            .Update(id, "H");
    }

    db::Login before;
};

} // namespace

TEST_F(CutPostingEveryKind, ACutPostingIsToldAsTheDatabasesHoldIt)
{
    QStringList faults;
    const std::set<QString> letters = forEachDocumentKind([&](TfrmStkMain &form, const QString &name) {
        TdmStkMain &dm = form.dm();
        const documents::DocumentKind kind = dm.kind();
        // what a posting left alone moves
        const QString alone = heldDocumentWithP1(dm, {{"S_CURRENCY", ""}});
        const Counts start = counts();
        if (alone.isEmpty() || post(dm, alone) != documents::PostingResult::Done || status(kind, alone) != "P") {
            faults << name + ": a document left alone is not posted (" + env.dialogs().texts().join(" | ") + ")";
        } else {
            const Counts expected = moved(start, counts());
            for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
                const bool made = cut == db::CommitCut::AfterAll;
                const QString what = name + (made ? " cut after its commit: " : " cut before its commit: ");
                const QString id = heldDocumentWithP1(dm, {{"S_CURRENCY", ""}});
                if (id.isEmpty()) {
                    faults << what + "no document could be made";
                    continue;
                }
                const Counts was = counts();
                db::cutNextCommit(cut, dm.stk());
                const documents::PostingResult result = post(dm, id);
                db::cutNextCommit(db::CommitCut::None, db::Database());
                const QString shown = env.dialogs().texts().join(" | ");
                const Counts now = moved(was, counts());
                if (made) {
                    if (result != documents::PostingResult::Done)
                        faults << what + "not told posted (" + shown + ")";
                    if (status(kind, id) != "P")
                        faults << what + "the document is " + status(kind, id);
                    if (now != expected)
                        faults << what + "moved " + text(now) + ", a posting moves " + text(expected);
                    if (!shown.contains("Document Posted !"))
                        faults << what + "\"Document Posted !\" not shown (" + shown + ")";
                } else {
                    if (result == documents::PostingResult::Done)
                        faults << what + "told posted (" + shown + ")";
                    if (status(kind, id) != "H")
                        faults << what + "the document is " + status(kind, id);
                    if (!now.empty())
                        faults << what + "moved " + text(now);
                    if (!shown.contains("Document Not Posted !"))
                        faults << what + "\"Document Not Posted !\" not shown (" + shown + ")";
                }
                if (shown.contains("roll back") && made)
                    faults << what + "a posting made told as rolled back (" + shown + ")";
            }
        }
    });
    EXPECT_GE(letters.size(), 11u) << "document kinds posted";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
