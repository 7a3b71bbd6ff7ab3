// The statements a document sends for each of its lines, when its lines are
// added and when it is posted, for the kind of every document window the
// main window opens: a document of many lines against one of few, the
// difference divided by the lines between them. A read or write added for
// each line (a header read again a line, an item looked up a line where one
// read of a slice serves) shows here as a count that grew; a kind whose
// count grew past its pinned one, a kind without a pinned count and a kind
// whose documents could not be made or posted are named.
// On the embedded engine the tests run on, most batches of rows run one row
// a statement, so a balance row written for each line mostly counts one a
// line (a receipt's balance rows go several a statement on every engine).
#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "platform/db/StatementLog.h"
#include "tests/support/EveryWindow.h"

#include <map>
#include <set>

namespace {

constexpr int FewLines = 4;
constexpr int ManyLines = 20;

// The statements a line may cost, by kind letter: adding it (its insert),
// and posting it (its balance rows and the rows a kind keeps beside them, a
// receipt's supplier rows, a transfer's two stores), mostly one statement a
// row on this engine; a read of a slice of sixteen items is 1/16 a line.
struct PerLine {
    double lines;
    double posting;
};
const std::map<QString, PerLine> Pinned{
    {"Q", {1.125, 0.0625}}, {"S", {1.125, 1.0625}}, {"D", {1.125, 1.0625}}, {"P", {4.125, 3.0625}},
    {"R", {1.125, 1.4375}}, {"E", {1.125, 5.0625}}, {"N", {1.125, 0.0625}}, {"A", {1.125, 1.125}},
    {"O", {1.125, 2.125}},  {"C", {1.125, 1.1875}}, {"T", {1.125, 1.125}},
};

QString itemCode(int i) { return QStringLiteral("Q%1").arg(i, 2, 10, QChar('0')); }

class PostingStatementsEveryKind : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"POSTDC"});
        AddItemP1InBothStores(env, 5);
        // items like P1, with a balance in both stores
        for (int i = 0; i < ManyLines; ++i) {
            const QString code = itemCode(i);
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                     " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                     " M_CS_ROW, M_CS_COL, M_ACTIVE) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0,"
                     " 0, 'NM', 'F', 0, 0, 'T')",
                     {code, code + "-1", "Item " + code, "B" + code, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
            for (const QString store : {"S01", "S02"})
                db::exec(env.db("POSSTK"),
                         "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                         " S_AVGCOST) VALUES (?, ?, '1', ?, 1000, 2)",
                         {store, code, code + "-1"});
        }
    }

    // A held document of `lines` lines, each of its own item, its header
    // filled as heldDocumentWithP1 fills it; empty when it could not be
    // made. `statements`: those its lines after the first sent.
    QString heldDocument(TdmStkMain &dm, int lines, qint64 *statements = nullptr)
    {
        const QString id = heldDocumentWithP1(dm, {{"S_CURRENCY", ""}});
        if (id.isEmpty())
            return id;
        std::vector<documents::LineInput> more;
        for (int i = 0; i < lines - 1; ++i) {
            const QString code = itemCode(i);
            more.push_back({code, "1", code + "-1", "B" + code, 2, 6, 10, QString(), {}});
        }
        const qint64 before = db::statementsRun();
        if (!dm.AddLines(id, "H", more))
            return QString();
        if (statements)
            *statements = db::statementsRun() - before;
        return id;
    }

    // The statements the posting of the document sent; -1 when it did not post.
    qint64 postingStatements(TdmStkMain &dm, const QString &id)
    {
        for (int i = 0; i < 4; ++i)
            env.dialogs().answer(ui::Yes);
        env.dialogs().clear();
        const qint64 before = db::statementsRun();
        const documents::PostingResult result =
            documents::DocumentPosting(dm, documents::PostingSettings::ForSender(documents::PostSender::UpdateButton,
                                                                                 documents::PostingSettings::FromProgram()))
                .Update(id, "H");
        return result == documents::PostingResult::Done ? db::statementsRun() - before : -1;
    }
};

} // namespace

TEST_F(PostingStatementsEveryKind, ALineCostsNoMoreStatementsThanPinned)
{
    QStringList faults, measured;
    const std::set<QString> letters = forEachDocumentKind([&](TfrmStkMain &form, const QString &name) {
        TdmStkMain &dm = form.dm();
        const QString letter = dm.kind().letter;
        // the first document of a kind reads what a connection keeps (column
        // lists, plans): made and posted first, counted by neither side
        qint64 fewLines = 0, manyLines = 0;
        const QString warm = heldDocument(dm, FewLines);
        const QString few = heldDocument(dm, FewLines, &fewLines);
        const QString many = heldDocument(dm, ManyLines, &manyLines);
        if (warm.isEmpty() || few.isEmpty() || many.isEmpty()) {
            faults << name + ": its documents could not be made (" + env.dialogs().texts().join(" | ") + ")";
            return;
        }
        postingStatements(dm, warm);
        const qint64 fewPosting = postingStatements(dm, few);
        const qint64 manyPosting = postingStatements(dm, many);
        if (fewPosting < 0 || manyPosting < 0) {
            faults << name + ": not posted (" + env.dialogs().texts().join(" | ") + ")";
            return;
        }
        const double lines = double(manyLines - fewLines) / double(ManyLines - FewLines);
        const double posting = double(manyPosting - fewPosting) / double(ManyLines - FewLines);
        measured << QStringLiteral("%1: adding %2 a line, posting %3 a line (posting %4 for %5 lines, %6 for %7)")
                        .arg(name)
                        .arg(lines, 0, 'f', 4)
                        .arg(posting, 0, 'f', 4)
                        .arg(manyPosting)
                        .arg(ManyLines)
                        .arg(fewPosting)
                        .arg(FewLines);
        const auto pinned = Pinned.find(letter);
        if (pinned == Pinned.end()) {
            faults << name + ": no pinned counts (" + measured.back() + ")";
            return;
        }
        if (lines > pinned->second.lines + 1e-9)
            faults << measured.back() + ": adding a line pinned at " + QString::number(pinned->second.lines);
        if (posting > pinned->second.posting + 1e-9)
            faults << measured.back() + ": posting a line pinned at " + QString::number(pinned->second.posting);
    });
    EXPECT_GE(letters.size(), 11u) << "document kinds posted";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << measured.join('\n').toStdString();
}
