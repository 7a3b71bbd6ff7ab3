/*
 * Answers what differs between the movement windows by document letter, and makes the small
 * database reads behind their line grids. WindowTraits hands out the fixed set that UserFilterPart
 * and MovementLinesEditable are then given. Item facts come from MAS_STOCK through app, while
 * document lines and balances come through stk, so LineItemsOf collects the keys from one and
 * looks them up in the other. The document-wide reads and their single-item partners return the
 * same value types, so a grid can load everything and later refresh one line. LoadIssueTax is the
 * one function here that may also write.
 */
#include "MovementWindowData.h"

#include "documents/LineItemBox.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "shell/uni_Common.h"

#include <algorithm>
#include <map>

namespace movements {

const MovementWindowTraits &WindowTraits(const QString &letter)
{
    // Built once, at the first call, and not changed afterwards, so the references handed out stay
    // valid for the rest of the run.
    static const std::map<QString, MovementWindowTraits> traits = [] {
        std::map<QString, MovementWindowTraits> t;
        MovementWindowTraits a;
        a.latestCostRetitles = true;
        t["A"] = a;
        MovementWindowTraits c;
        c.lineRule = LineEditRule::Folder;
        c.showsStoreFrom = true;
        t["C"] = c;
        MovementWindowTraits ret;
        ret.partyField = "S_SUPPLIER";
        ret.partyCaption = "Supplier";
        ret.userField = "S_SalesPerson";
        ret.issueTax = true;
        ret.erasedFolderAfterErase = true;
        // E and N take copies of one set, so a change to ret reaches both kinds of return.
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
    // The lookup is exact: a lower-case or untrimmed letter gets the plain set, with Document as
    // its line rule and S_User as its user field.
    return it == traits.end() ? plain : it->second;
}

QString UserFilterPart(const MovementWindowTraits &traits, int userLinkType, const QString &viewByGroup,
                       const QString &userCode, const QString &userGroup)
{
    // The text begins with " and ", so it has to follow a condition that is already in the
    // statement. Values go in through db::quoted because the part is joined as text, not bound.
    if (userLinkType == 0)
        return QString();
    if (viewByGroup == "T")
        return " and S_APPROVE_NAME_1 = " + db::quoted(userGroup);
    return " and " + traits.userField + " = " + db::quoted(userCode);
}

bool MovementLinesEditable(const MovementWindowTraits &traits, documents::Folder folder, const QString &askApprove,
                           const QString &status, const QString &party, const QString &stockPost)
{
    // Under the Folder rule the approval, status and party arguments are ignored; only the folder
    // and the stock-post value count.
    if (traits.lineRule == LineEditRule::Folder)
        return CommandsOfFolder(folder, stockPost).linesEditable;
    // A kind with a party field keeps its lines closed while the party is blank, whatever the
    // folder says. A party of spaces counts as blank.
    if (!traits.partyField.isEmpty() && party.trimmed().isEmpty())
        return false;
    return LineGridEditable(folder, askApprove, status.trimmed(), stockPost);
}

IssueTax LoadIssueTax(db::Database app)
{
    const QString section = QStringLiteral("Stock_Return_Setting"), key = QStringLiteral("Issue_Tax");
    const std::vector<db::Row> found =
        db::rows(app, "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ?", {section, key});
    // The default is both stored and returned when the row is missing, so the first read and later
    // ones agree: "TX|6" splits at the bar into code "TX" and percent "6".
    QString value = QStringLiteral("TX|6");
    if (found.empty())
        db::exec(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES (?, ?, ?)",
                 {section, key, value});
    else
        value = found.front().at(0).toString();
    return {GetField(value, "|", 0), GetField(value, "|", 1)};
}

// ---- the line's item list --------------------------------------------------------

QString ItemListSql(const QString &letter, const QString &searchByMasterCode, const QString &userLinkCondition)
{
    // production lists its countable packages only
    return documents::ItemListSql(letter == "C" ? QStringLiteral("M_Type = 'CP'") : QString(), searchByMasterCode,
                                  userLinkCondition);
}

// ---- what the line grid shows of an item -------------------------------------------

namespace {
// Reads by position: column 0 is the item key and 1 to 4 fill LineItemFacts in its field order, so
// FactColumns and the struct must change together.
LineItemFacts factsOf(const db::Row &row)
{
    return {row.at(1).toString().trimmed(), row.at(2).toString().trimmed(), row.at(3).toString().trimmed(),
            row.at(4).toString().trimmed()};
}
const QString FactColumns = QStringLiteral("SELECT M_PLULINKID, M_STOCKPACK, M_ALU, M_ODESC, M_SN FROM MAS_STOCK");
} // namespace

QHash<QString, LineItemFacts> LineItemsOf(db::Database app, db::Database stk, const QString &lineTable,
                                          const QString &id)
{
    QHash<QString, LineItemFacts> facts;
    QVariantList keys;
    for (const db::Row &row :
         db::rows(stk, "SELECT DISTINCT S_PLULINKID FROM " + lineTable + " WHERE S_ID = ? AND S_PLULINKID IS NOT NULL",
                  {id}))
        keys << row.at(0);
    // a few statements of many keys each, not one per line
    constexpr int batch = 100;
    // With 250 keys this runs three statements, of 100, 100 and 50 keys; a document without item
    // keys runs none. Each statement gets as many marks as its slice has keys, so the last,
    // shorter one still binds correctly.
    for (int from = 0; from < keys.size(); from += batch) {
        const QVariantList part = keys.mid(from, batch);
        QStringList marks;
        for (int i = 0; i < part.size(); ++i)
            marks << QStringLiteral("?");
        for (const db::Row &row : db::rows(app, FactColumns + " WHERE M_PLULINKID IN (" + marks.join(',') + ")", part))
            facts.insert(row.at(0).toString(), factsOf(row));
    }
    return facts;
}

LineItemFacts LineItemOf(db::Database app, const QString &plulinkid)
{
    const std::vector<db::Row> rows = db::rows(app, FactColumns + " WHERE M_PLULINKID = ?", {plulinkid});
    // An item missing from MAS_STOCK gives empty facts, not an error.
    return rows.empty() ? LineItemFacts{} : factsOf(rows.front());
}

QHash<QString, LineBalance> LineBalancesOf(db::Database stk, const QString &lineTable, const QString &store,
                                           const QString &id)
{
    // EXISTS, unlike a join, keeps one result per stock row when an item stands on several lines
    // of the document. Callers must build the lookup key the same way, with the tab between the
    // two codes.
    QHash<QString, LineBalance> found;
    for (const db::Row &row :
         db::rows(stk,
                  "SELECT M.S_PLUCODE, M.S_LINKCODE, COALESCE(M.S_BALANCE, 0), COALESCE(M.S_TRANSIT_OUT, 0)"
                  " FROM STK_MOVEMENT M WHERE M.S_STORE = ? AND EXISTS (SELECT 1 FROM " + lineTable +
                      " L WHERE L.S_ID = ? AND L.S_PLUCODE = M.S_PLUCODE AND L.S_LINKCODE = M.S_LINKCODE)",
                  {store, id}))
        found.insert(row.at(0).toString() + "\t" + row.at(1).toString(),
                     LineBalance{row.at(2).toDouble(), row.at(3).toDouble()});
    return found;
}

LineBalance LineBalanceOf(db::Database stk, const QString &store, const QString &plucode, const QString &linkcode)
{
    const std::vector<db::Row> rows =
        db::rows(stk,
                 "SELECT COALESCE(S_BALANCE, 0), COALESCE(S_TRANSIT_OUT, 0) FROM STK_MOVEMENT"
                 " WHERE S_STORE = ? AND S_PLUCODE = ? AND S_LINKCODE = ?",
                 {store, plucode, linkcode});
    // A missing stock row and a row of zeros look the same to the caller here.
    return rows.empty() ? LineBalance{} : LineBalance{rows.front().at(0).toDouble(), rows.front().at(1).toDouble()};
}

} // namespace movements
