// A posting posts the header as it stands inside its transaction. For the
// kind of every document window the main window opens, a held document with
// a line is posted from the Update path; while "Confirm To UPDATE The
// Document ?" is on screen another workstation saves the held header (its
// date; a transfer's destination, a return's credit-note number, an
// adjustment turned to "Avg. Cost"). The posting is refused with "Document
// Changed !": nothing is posted, the other user's header stays as saved, and
// no balance moves. The same document left alone posts, so the refusal is
// the other user's save and nothing else.
#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/EveryWindow.h"

#include <functional>
#include <set>

namespace {

// Answers every question Yes (or OK); the posting's own question first runs
// what another workstation does meanwhile.
class QuestionDialogs : public ui::Dialogs {
public:
    explicit QuestionDialogs(ui::Dialogs *previous) : m_previous(previous) { ui::Dialogs::install(this); }
    ~QuestionDialogs() override { ui::Dialogs::install(m_previous); }
    int message(const QString &text, ui::MsgType, ui::Buttons buttons, const QString &, ui::Button) override
    {
        shown << text;
        if (text == documents::ConfirmUpdateText && meanwhile) {
            const auto run = std::move(meanwhile);
            meanwhile = nullptr;
            run();
        }
        if (buttons & ui::Yes)
            return ui::Yes;
        return buttons & ui::Ok ? ui::Ok : ui::NoButton;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &value, bool) override
    {
        return value;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QStringList shown;
    std::function<void()> meanwhile;

private:
    ui::Dialogs *m_previous;
};

// What another workstation saves into the held header: a column and its new
// value, for the kinds whose header has it (empty letter: every kind).
struct OtherSave {
    QString letter;
    QString column;
    QVariant value;   // null: the date, one day on
};

class PostingHeaderRace : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"POSTDC"});   // the clerk posts
        AddItemP1InBothStores(env, 5);
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT,"
                                   " M_SALES_UPDATE, M_DOCUMENT_UPDATE) VALUES ('S03', 'Store S03', 'P1', 'T', 'F', '')");
        other = db::connectDirect("CoOtherWorkstation", env.dbFile("POSSTK"));
    }
    void TearDown() override
    {
        db::disconnect("CoOtherWorkstation");
        EveryWindowTest::TearDown();
    }

    // A held document of the module's kind with one line of P1, its party,
    // destination and currency filled (the credit-note number left empty).
    QString makeDocument(TdmStkMain &dm) { return heldDocumentWithP1(dm, {{"S_CURRENCY", ""}}); }

    // Every balance row of the item: store, balance, average cost.
    QStringList balances()
    {
        QStringList out;
        for (const db::Row &r : db::rows(env.db("POSSTK"), "SELECT S_STORE, S_BALANCE, S_AVGCOST FROM STK_MOVEMENT"
                                                           " WHERE S_PLULINKID = 'P1-1' ORDER BY S_STORE"))
            out << r.at(0).toString().trimmed() + " " + QString::number(r.at(1).toDouble()) + " " +
                       QString::number(r.at(2).toDouble());
        return out;
    }
    QString status(const documents::DocumentKind &kind, const QString &id)
    {
        return db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM " + kind.headerTable + " WHERE S_ID = ?", {id})
            .toString()
            .trimmed();
    }

    // Posts the document from the Update path; `meanwhile` runs while its
    // question is on screen.
    documents::PostingResult post(TdmStkMain &dm, const QString &id, QuestionDialogs &answers,
                                  std::function<void()> meanwhile)
    {
        answers.shown.clear();
        answers.meanwhile = std::move(meanwhile);
        return documents::DocumentPosting(dm, documents::PostingSettings::ForSender(
                                                  documents::PostSender::UpdateButton,
                                                  documents::PostingSettings::FromProgram()))
            .Update(id, "H");
    }

    // Another workstation's save of the held header, committed.
    void saveElsewhere(const documents::DocumentKind &kind, const QString &id, const OtherSave &save)
    {
        db::Transaction tx(other);
        if (save.value.isNull())
            db::exec(other, "UPDATE " + kind.headerTable + " SET S_DATE = DATEADD(1 DAY TO S_DATE) WHERE S_ID = ?",
                     {id});
        else
            db::exec(other, "UPDATE " + kind.headerTable + " SET " + save.column + " = ? WHERE S_ID = ?",
                     {save.value, id});
        tx.commit();
    }

    db::Database other;
};

} // namespace

TEST_F(PostingHeaderRace, AHeaderSavedElsewhereWhileThePostingAsksIsRefusedNotPostedFromTheOldCopy)
{
    const std::vector<OtherSave> saves{{"", "S_DATE", QVariant()},
                                       {"O", "S_STORE_TO", "S03"},
                                       {"E", "S_INVOICENO", "CN-OTHER"},
                                       {"A", "S_SUB_DOCUMENT", "AC"}};
    QStringList faults;
    int refused = 0;
    const std::set<QString> letters = forEachDocumentKind([&](TfrmStkMain &form, const QString &name) {
        QuestionDialogs answers(&env.dialogs());
        TdmStkMain &dm = form.dm();
        const documents::DocumentKind kind = dm.kind();
        // left alone, the document posts
        const QString alone = makeDocument(dm);
        if (alone.isEmpty()) {
            faults << name + ": no document could be made";
        } else {
            const documents::PostingResult result = post(dm, alone, answers, nullptr);
            if (result != documents::PostingResult::Done || status(kind, alone) != "P")
                faults << name + ": a document left alone is not posted (" + answers.shown.join(" | ") + ")";
        }
        const QStringList headerColumns = ColumnsOf(env.db("POSSTK"), kind.headerTable);
        for (const OtherSave &save : saves) {
            if ((!save.letter.isEmpty() && save.letter != kind.letter) || !headerColumns.contains(save.column))
                continue;
            const QString id = makeDocument(dm);
            if (id.isEmpty())
                continue;
            const QStringList before = balances();
            const documents::PostingResult result =
                post(dm, id, answers, [&] { saveElsewhere(kind, id, save); });
            const QString what = name + " / " + save.column + ": ";
            if (result != documents::PostingResult::Changed)
                faults << what + "the posting went on (" + answers.shown.join(" | ") + ")";
            if (!answers.shown.contains(documents::DocumentChangedText))
                faults << what + "\"Document Changed !\" not shown (" + answers.shown.join(" | ") + ")";
            if (status(kind, id) != "H")
                faults << what + "the document is " + status(kind, id);
            if (balances() != before)
                faults << what + "balances moved: " + before.join(", ") + " -> " + balances().join(", ");
            if (!save.value.isNull()) {
                const QString now = db::scalar(env.db("POSSTK"), "SELECT " + save.column + " FROM " +
                                                                     kind.headerTable + " WHERE S_ID = ?",
                                               {id})
                                        .toString()
                                        .trimmed();
                if (now != save.value.toString())
                    faults << what + "the other user's save was overwritten: " + now;
            }
            ++refused;
        }
    });
    EXPECT_GE(letters.size(), 11u) << "document kinds posted";
    EXPECT_GE(refused, int(letters.size()) + 3) << "races run";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
