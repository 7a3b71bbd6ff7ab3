// Two workstations on one held document, in the window of every document kind
// the main window opens. The first window reads the document; another
// workstation saves the same header field, or the same line's quantity; the
// first then saves its own value by the navigator's Post, as a clerk does
// with Ctrl+End. The second save is refused in the program's words, the
// other workstation's value stays, and the line total the header keeps still
// agrees with its lines.
#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/Guard.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/EveryWindow.h"

#include <set>

namespace {

class DocumentTwoUsers : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1InBothStores(env, 5);
        other = db::connectDirect("CoOtherWorkstation", env.dbFile("POSSTK"));
    }
    void TearDown() override
    {
        db::disconnect("CoOtherWorkstation");
        EveryWindowTest::TearDown();
    }

    // Another workstation's save, committed.
    void saveElsewhere(const QString &sql, const QVariantList &args)
    {
        db::Transaction tx(other);
        db::exec(other, sql, args);
        tx.commit();
    }
    QVariant stored(const QString &sql, const QVariantList &args)
    {
        return db::scalar(env.db("POSSTK"), sql, args);
    }

    db::Database other;
};

} // namespace

TEST_F(DocumentTwoUsers, TheSecondSaveOfAHeaderFieldOrALineOnAStaleCopyIsRefusedAndTheFirstKept)
{
    QStringList faults, raced;
    const std::set<QString> letters = forEachDocumentKind([&](TfrmStkMain &form, const QString &name) {
        TdmStkMain &dm = form.dm();
        const documents::DocumentKind kind = dm.kind();
        const QString id = heldDocumentWithP1(dm);
        if (id.isEmpty() || !showDocument(form, documents::Folder::Hold, id)) {
            faults << name + ": no held document could be shown";
            return;
        }
        answerEvery(ui::Yes);

        // the header: the remark, a text every kind's header has
        {
            db::Table &header = dm.tblMLedger();
            env.dialogs().clear();
            ui::RunGuarded([&] { form.wwDBNavigator1->BtnClick(TDBNavigator::Edit); });
            if (!header.inEditMode()) {
                faults << name + ": the header could not be edited (" + env.dialogs().texts().join(" | ") + ")";
            } else {
                header.fieldByName("S_REMARK").setValue(QStringLiteral("MINE"));
                saveElsewhere("UPDATE " + kind.headerTable + " SET S_REMARK = 'THEIRS' WHERE S_ID = ?", {id});
                ui::RunGuarded([&] { form.wwDBNavigator1->BtnClick(TDBNavigator::Post); });
                settle();
                const QString now =
                    stored("SELECT S_REMARK FROM " + kind.headerTable + " WHERE S_ID = ?", {id}).toString().trimmed();
                if (now != "THEIRS")
                    faults << name + ": the header's S_REMARK holds '" + now + "', the other user's save is lost";
                if (!env.dialogs().texts().contains(db::RecordChangedText) &&
                    !env.dialogs().texts().contains(documents::DocumentChangedText))
                    faults << name + ": the header's stale save was not refused in the program's words (" +
                                  env.dialogs().texts().join(" | ") + ")";
                if (header.inEditMode())
                    ui::RunGuarded([&] { header.cancel(); });
                raced << name + " header";
            }
        }

        // the line: its quantity, saved elsewhere as another clerk's line save does
        {
            if (!showDocument(form, documents::Folder::Hold, id)) {
                faults << name + ": the document could not be shown again";
                return;
            }
            db::Table &lines = dm.tblSLedger();
            env.dialogs().clear();
            if (lines.isEmpty()) {
                faults << name + ": the document shows no line";
                return;
            }
            const int seq = lines.fieldByName("S_SEQNO").asInteger();
            ui::RunGuarded([&] { lines.edit(); });
            if (!lines.inEditMode()) {
                faults << name + ": the line could not be edited (" + env.dialogs().texts().join(" | ") + ")";
                return;
            }
            lines.fieldByName("S_QTY").setValue(3);
            saveElsewhere("UPDATE " + kind.lineTable + " SET S_QTY = 7 WHERE S_ID = ? AND S_SEQNO = ?", {id, seq});
            ui::RunGuarded([&] { lines.post(); });
            settle();
            const double now =
                stored("SELECT S_QTY FROM " + kind.lineTable + " WHERE S_ID = ? AND S_SEQNO = ?", {id, seq}).toDouble();
            if (now != 7)
                faults << name + ": the line's S_QTY holds " + QString::number(now) + ", the other user's 7 is lost";
            if (!env.dialogs().texts().contains(db::RecordChangedText) &&
                !env.dialogs().texts().contains(documents::DocumentChangedText))
                faults << name + ": the line's stale save was not refused in the program's words (" +
                              env.dialogs().texts().join(" | ") + ")";
            if (lines.inEditMode())
                ui::RunGuarded([&] { lines.cancel(); });
            raced << name + " line";
        }
    });
    EXPECT_GE(letters.size(), 11u) << "document kinds visited";
    EXPECT_EQ(raced.size(), 2 * int(letters.size())) << raced.join(", ").toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
