#include "MovementWindowData.h"

#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "shell/uni_Common.h"

#include <map>

namespace movements {

const MovementWindowTraits &WindowTraits(const QString &letter)
{
    static const std::map<QString, MovementWindowTraits> traits = [] {
        std::map<QString, MovementWindowTraits> t;
        MovementWindowTraits a;
        a.latestCostRetitles = true;
        t["A"] = a;
        MovementWindowTraits c;
        c.lineRule = LineEditRule::Folder;
        t["C"] = c;
        MovementWindowTraits ret;
        ret.partyField = "S_SUPPLIER";
        ret.partyCaption = "Supplier";
        ret.userField = "S_SalesPerson";
        ret.issueTax = true;
        ret.erasedFolderAfterErase = true;
        t["E"] = ret;
        t["N"] = ret;
        MovementWindowTraits o;
        o.partyField = "S_STORE_TO";
        o.partyCaption = "Transfer To";
        t["O"] = o;
        return t;
    }();
    static const MovementWindowTraits plain;
    const auto it = traits.find(letter);
    return it == traits.end() ? plain : it->second;
}

QString UserFilterPart(const MovementWindowTraits &traits, int userLinkType, const QString &viewByGroup,
                       const QString &userCode, const QString &userGroup)
{
    if (userLinkType == 0)
        return QString();
    if (viewByGroup == "T")
        return " and S_APPROVE_NAME_1 = " + db::quoted(userGroup);
    return " and " + traits.userField + " = " + db::quoted(userCode);
}

bool MovementLinesEditable(const MovementWindowTraits &traits, documents::Folder folder, const QString &askApprove,
                           const QString &status, const QString &party, const QString &stockPost)
{
    if (traits.lineRule == LineEditRule::Folder)
        return CommandsOfFolder(folder, stockPost).linesEditable;
    if (!traits.partyField.isEmpty() && party.trimmed().isEmpty())
        return false;
    return LineGridEditable(folder, askApprove, status.trimmed(), stockPost);
}

IssueTax LoadIssueTax(db::Database app)
{
    const QString section = QStringLiteral("Stock_Return_Setting"), key = QStringLiteral("Issue_Tax");
    const std::vector<db::Row> found =
        db::rows(app, "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ?", {section, key});
    QString value = QStringLiteral("TX|6");
    if (found.empty())
        db::exec(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES (?, ?, ?)",
                 {section, key, value});
    else
        value = found.front().at(0).toString();
    return {GetField(value, "|", 0), GetField(value, "|", 1)};
}

} // namespace movements
