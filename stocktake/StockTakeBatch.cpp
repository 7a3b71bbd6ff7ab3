/*
 * Lists the stores that have held stock takes and posts the held ones of a single store, one after
 * another, through DocumentPosting. ListedOwner turns the user's settings into a column and a
 * value, and that pair narrows both the store list and the documents posted, so the two agree when
 * given the same owner. BatchUpdateHold reads the held list again before each pass and records a
 * busy store through Write_Log, in a text file named by day.
 */
#include "StockTakeBatch.h"

#include "dm_StockTake.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <stdexcept>

namespace stocktake {

const QString BatchQuestionText = QStringLiteral("Are you sure want to Batch Update [Hold]?");
const QString ByStoreQuestionText = QStringLiteral("Are you sure want to Batch Update [Hold] by selected Store?");
const QString NoStoreTickedText = QStringLiteral("No record Specified !\r\nPlease select at least one store.");
const QString BatchDoneText = QStringLiteral("Document updated done!");

QString MassLogFile(const QDate &day)
{
    return QDir(os::joinPath(os::joinPath(AppPath, "Log"), "MassStockTake_Log")).filePath(day.toString("yyyyMMdd") + ".txt");
}

void Write_Log(const QString &text, const QDateTime &now)
{
    const QString file = MassLogFile(now.date());
    const QString folder = QFileInfo(file).path();
    // The folder is made on demand, so the first entry needs no setup. BatchUpdateHold does not
    // catch what is thrown here, so a log that cannot be written also ends a batch run.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    QFile f(file);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Cannot create " + file).toStdString());
    // The C locale keeps AM and PM in English whatever the system's language. With AP in the
    // format, hh counts to twelve: 14:05 is written as 02:05:00 PM.
    const QString stamp = QLocale::c().toString(now, "yyyy-MM-dd hh:mm:ss AP");
    f.write((stamp + " " + text + "\n").toUtf8());
}

DocumentOwner ListedOwner(int userLinkType, const QString &viewByGroup, const QString &user, const QString &group)
{
    // The empty field is the signal the queries test for: they then leave out the owner condition
    // altogether.
    if (userLinkType == 0)
        return {};
    if (viewByGroup == "T")
        return {QStringLiteral("S_APPROVE_NAME_1"), group};
    return {QStringLiteral("S_User"), user};
}

QStringList ListStore(db::Database stk, const DocumentOwner &owner)
{
    QStringList stores;
    // A column name cannot be bound as a parameter, so the field is joined into the statement
    // while its value is bound.
    const std::vector<db::Row> rows =
        owner.field.isEmpty()
            ? db::rows(stk, "Select distinct S_Store_from From Stk_MLedger Where S_Document = 'T'"
                            " And S_Status = 'H' Order by S_Store_from ")
            : db::rows(stk, "Select distinct S_Store_from From Stk_MLedger Where S_Document = 'T'"
                            " And S_Status = 'H' And " + owner.field + " = ? Order by S_Store_from ",
                       {owner.value});
    for (const db::Row &r : rows)
        stores << r.at(0).toString().trimmed();
    return stores;
}

namespace {

struct Held {
    QString id, refNo, remark;
};

// The held documents of the store that the owner's Hold list shows (the
// owner's field is one of ListedOwner's names, never input).
std::vector<Held> heldDocuments(TdmStockTake &dm, const DocumentOwner &owner)
{
    std::vector<Held> held;
    const std::vector<db::Row> rows =
        owner.field.isEmpty()
            ? db::rows(dm.stk(), "SELECT S_ID, S_REFNO, S_REMARK FROM STK_MLEDGER WHERE S_DOCUMENT = 'T'"
                                 " AND S_STATUS = 'H' AND S_STORE_FROM = ? ORDER BY S_REFNO",
                       {dm.Store})
            : db::rows(dm.stk(), "SELECT S_ID, S_REFNO, S_REMARK FROM STK_MLEDGER WHERE S_DOCUMENT = 'T'"
                                 " AND S_STATUS = 'H' AND S_STORE_FROM = ? AND " + owner.field + " = ? ORDER BY S_REFNO",
                       {dm.Store, owner.value});
    for (const db::Row &r : rows)
        held.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toString()});
    return held;
}

} // namespace

int BatchUpdateHold(TdmStockTake &dm, const std::function<void(const BatchDocument &)> &showDocument,
                    const std::function<bool(const QString &id)> &checkSerials, const DocumentOwner &owner)
{
    documents::PostingSettings settings =
        documents::PostingSettings::ForSender(documents::PostSender::Batch, documents::PostingSettings::FromProgram());
    // a rolled-back document reports itself in a box and the run goes on; a
    // busy store only goes to the log
    settings.tellsBusyStore = false;
    settings.testsLines = false;
    settings.pdfFolder.clear();
    // Tested before the held list is read. The zero returned here looks the same to the caller as
    // a run that found nothing to post.
    if (!documents::MayPost())
        return 0;
    // Fixes the number of passes and the total shown to the user, so documents put on hold during
    // the run do not lengthen it.
    const int n = int(heldDocuments(dm, owner).size());
    int posted = 0;
    for (int i = 1; i <= n; ++i) {
        // Read afresh, because a posted document drops out of the held ones. Of three held
        // documents, posting the first leaves two, and the former second is then at the front and
        // shown as "2 / 3".
        const std::vector<Held> held = heldDocuments(dm, owner);
        if (held.empty())
            break;
        const Held &current = held.front();
        // Called before the serial check, so the window already names the document when that check
        // has something to say.
        if (showDocument)
            showDocument({dm.Store, current.refNo, current.remark, QString::number(i) + " / " + QString::number(n)});
        if (checkSerials && !checkSerials(current.id))
            break;
        // A new engine for each pass, so the busy store read below belongs to this document and
        // not to an earlier one.
        documents::DocumentPosting engine(dm, settings);
        const documents::PostingResult result = engine.Update(current.id, "H");
        if (result == documents::PostingResult::Done) {
            // Results other than Done and Refused change nothing here: the run goes on with the
            // next pass and the document is not counted.
            ++posted;
        } else if (result == documents::PostingResult::Refused) {
            if (engine.BusyStore().isEmpty())
                break;   // a refusal before the transaction ends the run
            Write_Log("[" + engine.BusyStore() + "] - Store has been locked for other process");
        }
    }
    return posted;
}

} // namespace stocktake
