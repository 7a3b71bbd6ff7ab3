#pragma once
// The purchase orders a receiving note may be taken from (the Stock Receive
// window's ">>" list), with their own "Order By" chooser: choosing a user
// lists only the orders he placed, an empty chooser lists them all. A user
// with item links sees only his own orders, and the chooser shows him fixed.
#include "platform/db/Sql.h"
#include "platform/ui/ModalDialog.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QTableWidget;
class QWidget;
class TdmReceiving;
class TLookupComboDg;

namespace receiving {
// An "Order By" chooser over the program's users (code and name only); for a
// user with item links it is read-only, coloured as a button face and
// skipped by Tab.
TLookupComboDg *MakeOrderByChooser(QWidget *parent, const char *name, TdmReceiving &dm);
} // namespace receiving

class TdlgPurchaseOrderList : public ui::ModalDialog {
public:
    TdlgPurchaseOrderList(TdmReceiving &dm, const QDate &today, QWidget *parent = nullptr);

    // ---- controls ----
    TLookupComboDg *wwDBLookupCombo7 = nullptr;   // "Order By" of the list
    QLabel *LabelUserName = nullptr;               // the chosen user's name
    QTableWidget *PurchaseOrderList = nullptr;

    // ---- handlers ----
    // Lists the orders of the user in the chooser, or all when it is empty.
    void wwDBLookupCombo7CloseUp();

    // The reference number of the order chosen, empty when none.
    QString chosenRefNo() const;
    // The reference numbers listed, in their order.
    QStringList listedRefNos() const;

private:
    TdmReceiving &m_dm;
    std::vector<db::Row> m_orders;
};
