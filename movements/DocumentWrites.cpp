#include "DocumentWrites.h"

#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/db/Statements.h"

#include <map>
#include <mutex>
#include <optional>

namespace movements {

namespace {

bool sameTable(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The registered kind of the letter that keeps its headers in the table;
// else any registered kind that does; else (nothing registered, a tool run
// outside the program) a kind of those tables with the status test alone.
const documents::DocumentKind &kindOf(const QString &letter, const QString &headerTable, const QString &lineTable)
{
    if (const documents::RegisteredKind *k = documents::FindKind(letter);
        k && sameTable(k->kind.headerTable, headerTable))
        return k->kind;
    for (const QString &l : documents::RegisteredLetters())
        if (const documents::RegisteredKind *k = documents::FindKind(l); k && sameTable(k->kind.headerTable, headerTable))
            return k->kind;
    static std::mutex guard;
    static std::map<QString, documents::DocumentKind> plain;
    const std::lock_guard<std::mutex> lock(guard);
    documents::DocumentKind &kind = plain[headerTable.toUpper() + "\t" + lineTable.toUpper()];
    kind.headerTable = headerTable;
    kind.lineTable = lineTable;
    return kind;
}

} // namespace

QString ExpectedStatus(TdmStkMain &document, const QString &id)
{
    if (!id.trimmed().isEmpty() && id.trimmed() == document.CurrentId.trimmed())
        return document.ShownStatus();
    return QStringLiteral("H");
}

void SaveHeaderWith(TdmStkMain &document, const std::function<void()> &save,
                    const std::function<void(documents::DocumentWriter &)> &follow)
{
    std::optional<db::Transaction> tx;
    if (!db::detail::inTransaction(document.stk()))
        tx.emplace(document.stk());
    save();
    // the header is held by its save: the follow-up tests the status it was
    // saved with, in the same transaction
    db::Table &h = document.tblMLedger();
    if (!documents::WriteDocument(document, h["S_ID"].asString(), h["S_STATUS"].asTrimmed(), follow))
        throw db::Abort{};
    if (tx)
        tx->commit();
}

void WriteHeaderSums(db::Database stk, const QString &headerTable, const QString &lineTable, const QString &id,
                     const std::function<void(documents::DocumentWriter &)> &write)
{
    const auto run = [&] {
        // inside the transaction: under the caller's guarded write this is
        // the status it holds
        const std::vector<db::Row> found =
            db::rows(stk, "SELECT S_STATUS, S_DOCUMENT FROM " + headerTable + " WHERE S_ID = ?", {id});
        if (found.empty())
            return;
        const documents::DocumentKind &kind =
            kindOf(found.front().at(1).toString().trimmed(), headerTable, lineTable);
        documents::WriteDocument(stk, kind, id, found.front().at(0).toString().trimmed(), write, true);
    };
    if (db::detail::inTransaction(stk)) {
        run();
        return;
    }
    db::Transaction tx(stk);
    run();
    tx.commit();
}

} // namespace movements
