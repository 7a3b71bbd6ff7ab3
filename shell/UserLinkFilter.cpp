/*
 * Turns the rows of the user-link query into SQL texts, with the link type choosing the table and
 * the column. dmMMGroupAccess must exist before the call. A valid type without link rows keeps its
 * number in UserLinkType while UserLinkFilter stays empty.
 */
#include "UserLinkFilter.h"

#include "dm_MMGroupAccess.h"
#include "platform/db/Connection.h"

int UserLinkType = 0;
QString UserLinkCodes;
QString UserLinkSQL;
QString UserLinkFilter;

void BuildUserLinkFilter()
{
    TdmMMGroupAccess &dm = *dmMMGroupAccess;
    dm.tblAccessLevel().refresh();

    db::Query &user = dm.qryUser();
    UserLinkType = 0;
    if (user.active() && !user.isEmpty())
        UserLinkType = user.fieldByName("M_LINK").asInteger();
    UserLinkSQL.clear();
    UserLinkFilter.clear();

    // Slot 0 is a placeholder so that the type indexes both arrays directly: type 3 gives
    // Mas_Group and M_Group.
    static const char *const tables[] = {"", "Mas_Brand", "Mas_Category", "Mas_Group", "Mas_Department"};
    static const char *const fields[] = {"", "M_Brand", "M_Category", "M_Group", "M_Department"};
    // Keeps the index inside the arrays, whatever number the user's row holds.
    if (UserLinkType < 1 || UserLinkType > 4)
        return;
    db::Query &links = dm.qryUserLink();
    if (!links.active() || links.isEmpty())
        return;

    // Codes are quoted with inner quotes doubled everywhere, so that a code
    // holding a quote cannot change what the texts select.
    QStringList codes;
    QStringList conditions;
    for (links.first(); !links.eof(); links.next()) {
        const QString code = db::quoted(links.fieldByName("M_CODE").asString());
        codes << code;
        conditions << QString("(%1=%2)").arg(fields[UserLinkType], code);
    }
    UserLinkCodes = "(" + codes.join(",") + ")";
    UserLinkSQL = QString("Select * From %1 Where M_Code In (").arg(tables[UserLinkType]) +
                  codes.join(",") + ")";
    UserLinkFilter = conditions.join(" or ");
}
