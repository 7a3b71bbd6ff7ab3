#pragma once
// The bulk tax flags of the item file: which combinations of the four item
// tax flags M_TAX1..M_TAX4 a tax system allows, the filter of the listed
// items, and the writes of the four bulk buttons.
//
// The tax system is the first character of M_STATUS of the tax master's
// first row: "3" (Singapore) lets flags 1 to 3 combine freely and has no
// flag 4; every other system (or none) keeps flags 2, 3 and 4 apart, flag 1
// going with any single one of them.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

namespace taxflags {

using Flags = std::array<bool, 4>;   // flags 1..4 at 0..3, true = "T"

struct TaxSystem {
    bool defined = false;   // the tax master has a row
    QString digit;          // first character of its M_STATUS
    bool fourFlags() const { return digit != "3"; }
};

// The tax system from the first row of MAS_TAX in key order.
TaxSystem ReadTaxSystem(db::Database app);
// " - Tax System Not Define", " - Canadian Tax System", " - Singapore Tax System" or empty.
QString CaptionSuffix(const TaxSystem &system);

// The value switching flag n (1..4) on gives a row of a four-flag system:
// flag 1 stays off where two of flags 2..4 are on, flag 2, 3 or 4 where
// either of the other two is on.
bool SwitchOnValue(int n, const Flags &flags);
// The message refusing a row of a four-flag system, empty when it is allowed.
QString RowRefusal(const Flags &flags);

// The brand, category, group and department codes of the filter boxes.
struct Linkage {
    QString brand, category, group, department;
};
// The item list's filter expression: "M_PLUCODE<>'0'", and while `ticked`
// the linkage conditions of the boxes that are not blank.
QString FilterExpression(bool ticked, const Linkage &linkage);

// Sets flag n to `on` on every item but item code "0" (narrowed by the
// linkage while `ticked`), stamping the server's time; gives the rows written.
int SetFlagForAll(db::Database app, int n, bool on, bool ticked, const Linkage &linkage);

// The keys of the items a list shows under its filter expression and key
// order, in that order, read in one statement.
QStringList ListedKeys(db::Database app, const QString &filter, const QString &indexFieldNames);

// The switch-on of flag n item by item over the listed items (their keys in
// the list's order), in one transaction: each row gets the rule's value and
// the workstation time `now` unless the result would be refused; the run
// stops at the first refused row and keeps the rows before it.
struct LoopResult {
    int written = 0;
    QString refusedKey;      // M_PLULINKID of the refused row, empty when none
    QString message;         // its refusal
};
LoopResult SwitchOnRowByRow(db::Database app, int n, const QStringList &keys, const QDateTime &now);

} // namespace taxflags
