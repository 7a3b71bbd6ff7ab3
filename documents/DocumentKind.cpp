/*
 * Keeps two program-wide registries: the document kinds by letter, and the one handler of handheld
 * files. Registering a kind also guards its tables and declares the columns only the program may
 * write, so this should happen before datasets are opened over them.
 */
#include "DocumentKind.h"
#include "dm_StkMain.h"

#include "platform/db/GuardedTables.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "shell/StateSnapshots.h"

#include <QHash>

namespace documents {

namespace {
// A static inside a function is made on first use, so registration also works while other files'
// globals are still being set up.
QHash<QString, RegisteredKind> &kinds()
{
    static QHash<QString, RegisteredKind> registry;
    return registry;
}
const bool kindsSnapshot = AddRegistrySnapshot(&kinds);
} // namespace

double PostingContext::unitCost(const QString &plulinkid) const
{
    return db::scalar(app, "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toDouble();
}

NewDocumentNumbering DocumentHooks::numbering(const TdmStkMain &document) const
{
    return {document.kind().letter, document.kind().letter, document.kind().defaultSubDocument};
}

void RegisterKind(const DocumentKind &kind, std::shared_ptr<DocumentHooks> hooks)
{
    // a table dataset over the kind's rows writes only when this layer made it
    for (const QString &table : {kind.headerTable, kind.lineTable, QStringLiteral("STK_MLEDGER"),
                                 QStringLiteral("STK_SLEDGER"), QStringLiteral("STK_SLEDGER_SN")})
        db::GuardTable(table);
    // what the kind says only the program changes, in the one registry every
    // dataset over its rows applies
    db::DeclareProgramColumns(kind.headerTable, kind.programColumns, kind.letter);
    db::DeclareProgramColumns(kind.lineTable, kind.lineProgramColumns, kind.letter);
    kinds().insert(kind.letter, RegisteredKind{kind, std::move(hooks)});
}

void UnregisterKind(const QString &letter)
{
    // Removes only the registry entry; the table guards and column declarations made by
    // RegisterKind stay.
    kinds().remove(letter);
}

// The pointer leads into the hash itself, so do not keep it across a later RegisterKind or
// UnregisterKind.
const RegisteredKind *FindKind(const QString &letter)
{
    const auto it = kinds().constFind(letter);
    return it == kinds().constEnd() ? nullptr : &it.value();
}

QStringList RegisteredLetters()
{
    QStringList letters = kinds().keys();
    // QHash gives its keys in no fixed order.
    letters.sort();
    return letters;
}

namespace {
std::shared_ptr<HandheldFiles> &handheldFiles()
{
    static std::shared_ptr<HandheldFiles> registered;
    return registered;
}
const bool handheldSnapshot = AddRegistrySnapshot(&handheldFiles);
} // namespace

void RegisterHandheldFiles(std::shared_ptr<HandheldFiles> files)
{
    handheldFiles() = std::move(files);
}

HandheldFiles *RegisteredHandheldFiles()
{
    return handheldFiles().get();
}

} // namespace documents
