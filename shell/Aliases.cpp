/*
 * Goes through five fixed aliases: one already in the table is pointed at the value from the
 * settings without a file test, while a missing one is added only once its file has passed the
 * test, where one applies. The table is saved after each alias, and the menu caption is read back
 * from that same table.
 */
#include "Aliases.h"

#include "DatabaseSetup.h"
#include "Settings.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"

namespace {
struct AliasValues {
    QString alias;
    QString server;
    QString file;
};

// The lookup result is used unchecked, so the alias must be one that LogicalDatabases() lists.
QString missingFileMessage(const QString &alias, const QString &file)
{
    return "Cannot Locate Firebird Data File : " + FindLogicalDatabase(alias)->messageName + "\r\n" +
           file;
}
} // namespace

bool RegisterAliases(const StatusWriter &status)
{
    const auto say = [&](const QString &text) {
        if (status)
            status(text);
    };
    db::AliasTable &aliases = db::AliasTable::instance();
    const AliasValues values[] = {
        {"POSSYS", SysServer, SysFile},
        {"POSAPP", AppServer, AppFile},
        {"POSSTK", StkServer, StkFile},
        {"POSHIS", HisServer, HisFile},
        {"POSTMP", TmpFile, TmpFile},
    };
    try {
        for (const AliasValues &v : values) {
            const bool temporary = v.alias == "POSTMP";
            if (aliases.exists(v.alias)) {
                // value(0) yields an empty string when the alias has no parameter lines.
                const QString first = aliases.params(v.alias).value(0);
                say((v.alias == "POSSYS" ? "Loading ... " : "...Loading...\r") + first);
                // This only decides whether the change is announced; the alias is set and saved
                // either way.
                if (!temporary && aliases.serverName(v.alias) != v.server)
                    say("Re-Register [" + v.alias + "]");
                aliases.set(v.alias, v.server, "SYSDBA");
                aliases.save();
                continue;
            }
            // Only a file on this machine can be tested; the temporary
            // database must always be a file that exists.
            const bool testFile = temporary || DATABASE_SERVER == "LOCAL";
            if (testFile && (v.file.isEmpty() || !os::fileExists(v.file))) {
                ui::showError(missingFileMessage(v.alias, v.file));
                return false;
            }
            aliases.set(v.alias, v.server, "SYSDBA");
            aliases.save();
        }
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
    return true;
}

QString AliasMenuCaption(const QString &alias)
{
    const QString first = db::AliasTable::instance().params(alias).value(0);
    // A line "NAME=a=b" gives "a=b", since only the first "=" splits it.
    const int eq = first.indexOf('=');
    return eq < 0 ? QString() : first.mid(eq + 1);
}
