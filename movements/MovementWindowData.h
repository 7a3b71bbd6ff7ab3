#pragma once
// What the movement windows differ in beyond their descriptions and column
// tables, as data, and the small reads the windows make of the databases:
// the user part of the folder filters, the line-editability rule and the
// issue-tax setting shared by the returns.
#include "documents/LineItemBox.h"
#include "documents/dm_StkMain.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace movements {

enum class LineEditRule {
    Folder,     // the folder alone decides (Hold; Locked when stock is posted)
    Document,   // the folder, the document's approval and status, and its party
};

struct MovementWindowTraits {
    LineEditRule lineRule = LineEditRule::Document;
    // The header field a document needs before its lines may change (the
    // supplier of a return, the destination of a transfer); empty: none.
    QString partyField;
    QString partyCaption;
    // Whose documents a user with an item link sees: the preparing user, or
    // for the returns the salesperson.
    QString userField = QStringLiteral("S_User");
    bool issueTax = false;                // shows and keeps the returns' issue tax
    bool latestCostRetitles = false;      // COST_METHOD "LATEST" retitles the average cost column
    bool erasedFolderAfterErase = false;  // with a PDF folder, erase moves to the Erased folder
    bool showsStoreFrom = false;          // the header shows the document's store with its name
};

// The traits of a kind (letters A C E N O); a plain set for any other.
const MovementWindowTraits &WindowTraits(const QString &letter);

// The part a folder filter gets for a user with an item link (link type not
// 0): by the user's group when VIEW_DOCUMENT_BY_USERGROUP is exactly "T",
// otherwise by the user's code. Empty for a user without a link.
QString UserFilterPart(const MovementWindowTraits &traits, int userLinkType, const QString &viewByGroup,
                       const QString &userCode, const QString &userGroup);

// Whether a document's lines may change in a folder.
bool MovementLinesEditable(const MovementWindowTraits &traits, documents::Folder folder, const QString &askApprove,
                           const QString &status, const QString &party, const QString &stockPost);

// The returns' issue tax (code and percent) from the application's settings
// row "Stock_Return_Setting" / "Issue_Tax"; a missing row is created as
// "TX|6".
struct IssueTax {
    QString code;
    QString percent;
};
IssueTax LoadIssueTax(db::Database app);

// ---- the line's item list --------------------------------------------------------

// The statement of the item list a line picks from: one row per extra
// barcode of an item. C lists its countable packages only. The others list
// active items: with SEARCH_ITEM_BY_MASTER_CODE "T" (upper-cased) the parents
// of attribute-size families too, otherwise only plain items and family
// members. The user's link condition (empty when none) narrows the list.
QString ItemListSql(const QString &letter, const QString &searchByMasterCode, const QString &userLinkCondition);
// The list's search field and columns.
using documents::ItemListSearchField;
using documents::ItemListColumns;

// ---- what the line grid shows of an item -------------------------------------------

// The item's values the line grid looks up: unit of measure, ALU, other
// description and serial tracking.
struct LineItemFacts {
    QString stockPack, alu, otherDesc, serial;
};
// The facts of the items on a document's lines, read in one statement.
QHash<QString, LineItemFacts> LineItemsOf(db::Database app, db::Database stk, const QString &lineTable,
                                          const QString &id);
// The facts of one item (an item that has just entered a line).
LineItemFacts LineItemOf(db::Database app, const QString &plulinkid);

// The store's stock of an item as the line grid shows it: its balance and
// the part of it already on its way out.
struct LineBalance {
    double balance = 0, transitOut = 0;
};
// The store's stock of the items on a document's lines (key: plu code +
// "\t" + link code), read in one statement; an item without a stock row
// at the store is not in it.
QHash<QString, LineBalance> LineBalancesOf(db::Database stk, const QString &lineTable, const QString &store,
                                           const QString &id);
// The store's stock of one item (0 without a row).
LineBalance LineBalanceOf(db::Database stk, const QString &store, const QString &plucode, const QString &linkcode);

} // namespace movements
