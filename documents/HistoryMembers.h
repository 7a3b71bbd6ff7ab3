#pragma once
// The members of the stock-history dialogs ("Stock Information"): for each
// document kind with a history, its caption, the columns of its history
// grid and the rules in which the kinds differ (how the attribute-and-size
// switch reads, when a row's discount percent is worked out, the party the
// second tick narrows to). One table for every kind's dialog.
#include "platform/ui/DatasetModel.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace documents {

struct HistoryColumn {
    QString field;
    QString title;
    int width;                // characters
    bool sortable = true;
    bool ratio = false;       // shown in the installation's ratio picture
};

// How a kind reads SHOW_ATTR_SIZE.
enum class AttrSizeSwitch {
    ShownUnlessN,   // the movement documents
    ShownOnlyOnY,   // the supplier documents
};

// When a kind's history works out a row's discount percent.
enum class HistoryPercent {
    None,             // no percentage column
    Always,
    WithOtherCosts,   // only while other costs of receiving are shown
};

struct HistoryMember {
    QString letter;           // S_DOCUMENT of the posted lines
    QString dialogClass;      // TdlgAdjustmentInfo
    QString caption;          // "Adjustment - Stock History"
    QString word;             // the history grid's heading; empty: the window's own
    std::vector<HistoryColumn> columns;
    QString partyWord;        // second tick "Only <word> : [...]"; empty: hidden
    QString partyHeaderField; // S_SUPPLIER, S_STORE_TO
    QString partyLineField;   // S_Supplier, S_Store_To (as the filter writes it)
    AttrSizeSwitch attrSizeSwitch = AttrSizeSwitch::ShownUnlessN;
    bool showsAttrSize = true;      // the kind shows the item's attribute and size at all
    bool partsByQuantity = false;   // parts view chosen by the line's quantity (> 0), not the item's type
    bool bySubDocument = false;     // history split by quantity / cost adjustment
    HistoryPercent percent = HistoryPercent::None;
    bool sortMark = true;           // the ordering column's title carries the sort mark
    QString partyTable;             // where the party's name is read (MAS_CUSTOMER); empty: the kind's own
};

const std::vector<HistoryMember> &HistoryMembers();
// The kind's member; null for a kind without history.
const HistoryMember *HistoryMemberOf(const QString &letter);

// A value of Setup.ini's [GENERAL], trimmed and upper-cased.
QString HistorySetupValue(const QString &key);
// Whether the switch's value (as Setup.ini holds it) shows attribute and size
// for the kind.
bool HistoryAttrSizeShown(const HistoryMember &member, const QString &switchValue);
// The line's discount percent of a history row (0 without a discount).
double HistoryDiscountPercent(double costDisc, double costTotal);
// A history row's discount percent, or a null value where the kind leaves
// it empty.
QVariant HistoryPercentValue(const HistoryMember &member, bool otherCostsShown, double costDisc, double costTotal);
// The installation's picture of a history column (quantity, cost, amount);
// empty for the others.
QString HistoryColumnPicture(const QString &field);
// The position of a field among the member's columns; -1 when absent.
int HistoryColumnIndex(const HistoryMember &member, const QString &field);
// The fields a title click sorts by.
QStringList HistorySortableFields(const HistoryMember &member);
// The member's grid columns in the installation's pictures; a non-empty
// avgCostTitle replaces the title of S_AVGCOST.
std::vector<ui::GridColumn> HistoryGridColumns(const HistoryMember &member, const QString &avgCostTitle = QString());

} // namespace documents
